// Which k-mers a pass takes and the key of each, one block of a chromosome at
// a time: the state of the sampling rule after a block, and the sampling of
// a block, alone or (the alternate map) beside the reference map: 64
// positions at a time sorted into bit masks, only positions whose base has
// not occurred within mingap - 1 positions before examined further; and
// position by position, the plain walk that those are checked against.
#include "kmerbank/kmer_sampling.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>

namespace kmerbank {

namespace {

// Per byte: the base code 0..3 of A, C, G, T; -1 for a break byte ('N' and
// every byte above 'Z'); -2 for any other byte, neither base nor break.
constexpr int8_t not_base = -2, break_byte = -1;
constexpr std::array<int8_t, 256> byte_classes() {
    std::array<int8_t, 256> k{};
    for (size_t b = 0; b < 256; ++b) k[b] = b > 'Z' ? break_byte : not_base;
    k['N'] = break_byte;
    k['A'] = 0;
    k['C'] = 1;
    k['G'] = 2;
    k['T'] = 3;
    return k;
}
constexpr std::array<int8_t, 256> byte_class = byte_classes();

// The low 2 * hashlen bits: the codes of one window.
uint64_t window_mask(int32_t hashlen) { return hashlen >= 32 ? ~uint64_t{0} : (uint64_t{1} << (2 * hashlen)) - 1; }

// The key of the k-mer of col ending at p (its window p - hashlen + 1..p):
// hashlen base codes, the first most significant, plus 1, wrapping modulo
// 2^64. A byte that is neither base nor break takes the code register, the
// code of the letter before it, carried from window to window across the
// whole pass: code, or, when code is -1 (no k-mer taken yet in the block),
// the register as the pass left it before the block. leading gets how many
// of the window's first bytes take that register (they count as code 0).
int64_t window_key(const unsigned char* col, int64_t p, int64_t hashlen, int32_t code, int32_t& leading) {
    leading = 0;
    int32_t reg = code < 0 ? 0 : code;
    bool base_seen = false;
    uint64_t U = 0;
    for (int64_t j = p - hashlen + 1; j <= p; ++j) {
        const int8_t d = byte_class[col[j - 1]];
        if (d >= 0) {
            reg = d;
            base_seen = true;
        } else if (!base_seen && code < 0) {
            ++leading;
        }
        U = 4 * U + static_cast<uint64_t>(reg);
    }
    return static_cast<int64_t>(U + 1);
}

// One map walked position by position through a block.
class map_walk {
public:
    map_walk(const unsigned char* col, const map_block& b, const sampling_state& st, const options& opt)
        : col_(col),
          st_(st),
          mingap_(opt.mingap),
          maxgap_(opt.maxgap),
          hashlen_(opt.hashlen),
          mask_(window_mask(opt.hashlen)) {
        // The codes of the positions before the block that the first windows
        // reach back to.
        for (int64_t q = std::max<int64_t>(1, b.first - opt.hashlen); q < b.first; ++q) push(byte_class[col[q - 1]]);
    }

    // Walks position p: true when the sampling rule takes the k-mer ending
    // there.
    bool step(int64_t p) {
        const int8_t k = byte_class[col_[p - 1]];
        push(k);
        if (k < 0) {
            if (k == break_byte) st_.lastn = p;
            return false;
        }
        const int64_t last = st_.lastbase[k];
        st_.lastbase[k] = p;
        const int64_t R = p - last;
        return R >= mingap_ && R <= maxgap_ && p - st_.lastn > hashlen_ && last > st_.lastn;
    }

    // The key of the k-mer taken at p (window_key).
    int64_t key(int64_t p, int32_t& leading) {
        int64_t V;
        if (byte_class[col_[p - hashlen_]] >= 0) {
            // The window starts with a base: every other byte in it takes a
            // code from within it, the one the walk pushed.
            leading = 0;
            V = static_cast<int64_t>((codes_ & mask_) + 1);
        } else {
            V = window_key(col_, p, hashlen_, code_, leading);
        }
        took(p);
        return V;
    }

    // A k-mer taken at p whose key is not wanted: the register still moves.
    void took(int64_t p) { code_ = byte_class[col_[p - 1]]; }

    int8_t code() const { return static_cast<int8_t>(code_); }

private:
    // The codes of the positions walked, two bits each, the latest lowest: a
    // byte that is neither base nor break takes the latest base's code. A
    // window never holds a break byte, so a break pushes nothing.
    void push(int8_t k) {
        if (k >= 0) {
            codes_ = codes_ << 2 | static_cast<uint64_t>(k);
            latest_ = k;
        } else if (k == not_base) {
            codes_ = codes_ << 2 | static_cast<uint64_t>(latest_);
        }
    }

    const unsigned char* col_;
    sampling_state st_;
    // The options of the rule, copied: the walk's own stores cannot change them.
    int64_t mingap_, maxgap_, hashlen_;
    uint64_t mask_;
    uint64_t codes_ = 0;
    int32_t latest_ = 0;  // code of the latest base walked
    int32_t code_ = -1;   // the code register once a k-mer is taken in the block
};

// The bytes of up to 64 positions sorted by class: bit t of each mask stands
// for the t-th position.
struct byte_masks {
    uint64_t base[4];  // A, C, G, T
    uint64_t brk;      // break bytes
};

// The plain sorting, on every processor.
byte_masks sort_bytes_portably(const unsigned char* bytes, int n) {
    uint64_t m[4] = {0, 0, 0, 0}, brk = 0;
    for (int t = 0; t < n; ++t) {
        const int8_t k = byte_class[bytes[t]];
        const uint64_t bit = uint64_t{1} << t;
        if (k >= 0) m[k] |= bit;
        brk |= k == break_byte ? bit : 0;
    }
    return {{m[0], m[1], m[2], m[3]}, brk};
}

#if defined(__x86_64__)
// 64 bytes compared at once; the bytes past n are neither read nor set.
__attribute__((target("avx512bw"))) byte_masks sort_bytes_avx512bw(const unsigned char* bytes, int n) {
    const __mmask64 valid = n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1;
    const __m512i v = _mm512_maskz_loadu_epi8(valid, bytes);
    return {{_mm512_mask_cmpeq_epi8_mask(valid, v, _mm512_set1_epi8('A')),
             _mm512_mask_cmpeq_epi8_mask(valid, v, _mm512_set1_epi8('C')),
             _mm512_mask_cmpeq_epi8_mask(valid, v, _mm512_set1_epi8('G')),
             _mm512_mask_cmpeq_epi8_mask(valid, v, _mm512_set1_epi8('T'))},
            _mm512_mask_cmpeq_epi8_mask(valid, v, _mm512_set1_epi8('N')) |
                _mm512_mask_cmpgt_epu8_mask(valid, v, _mm512_set1_epi8('Z'))};
}
#endif

using byte_sorter = byte_masks (*)(const unsigned char*, int);

byte_sorter sorter_of(byte_sorting how) {
#if defined(__x86_64__)
    if (how == byte_sorting::avx512bw) return sort_bytes_avx512bw;
#endif
    (void)how;
    return sort_bytes_portably;
}

// The highest set bit of m below bit t, -1 when there is none.
int highest_below(uint64_t m, int t) {
    m &= (uint64_t{1} << t) - 1;
    return m == 0 ? -1 : 63 - __builtin_clzll(m);
}

// One map walked through a block 64 positions at a time. Within a word the
// state before a position comes from the masks below its bit, or from the
// state before the word.
class mask_walk {
public:
    mask_walk(const unsigned char* col, const sampling_state& st, const options& opt, byte_sorter sort)
        : col_(col), st_(st), sort_(sort), mingap_(opt.mingap), maxgap_(opt.maxgap), hashlen_(opt.hashlen) {}

    // Sorts the positions at..at + n - 1 (n at most 64); returns the
    // candidates among them: the bases whose last occurrence lies at least
    // mingap positions back (or nowhere). Every other base is too close to
    // its last occurrence to be taken.
    uint64_t load(int64_t at, int n) {
        at_ = at;
        const byte_masks m = sort_(col_ + (at - 1), n);
        uint64_t candidates = 0;
        bases_before_ = bases_;
        bases_ = m.base[0] | m.base[1] | m.base[2] | m.base[3];
        for (int k = 0; k < 4; ++k) {
            cur_[k] = m.base[k];
            // The occurrences within the mingap - 1 positions before each
            // position: the word with the one before it, shifted by 1 up to
            // mingap - 1, in doubling steps.
            const int within = mingap_ - 1;
            uint64_t recent = 0;
            if (within > 0) {
                const unsigned __int128 both = static_cast<unsigned __int128>(cur_[k]) << 64 | prev_[k];
                unsigned __int128 spread = both << 1;
                for (int covered = 1; covered < within;) {
                    const int more = std::min(covered, within - covered);
                    spread |= spread << more;
                    covered += more;
                }
                recent = static_cast<uint64_t>(spread >> 64);
            }
            candidates |= cur_[k] & ~recent;
            prev_[k] = cur_[k];
        }
        brk_ = m.brk;
        return candidates;
    }

    // The sampling rule at bit t of the word, a base.
    bool takes(int t) const {
        const int64_t p = at_ + t;
        const int k = byte_class[col_[p - 1]];
        const int below = highest_below(cur_[k], t), below_break = highest_below(brk_, t);
        const int64_t last = below >= 0 ? at_ + below : st_.lastbase[k];
        const int64_t lastn = below_break >= 0 ? at_ + below_break : st_.lastn;
        const int64_t R = p - last;
        return R >= mingap_ && R <= maxgap_ && p - lastn > hashlen_ && last > lastn;
    }

    // Ends the word: the state before the next one.
    void next_word() {
        for (int k = 0; k < 4; ++k)
            if (cur_[k] != 0) st_.lastbase[k] = at_ + 63 - __builtin_clzll(cur_[k]);
        if (brk_ != 0) st_.lastn = at_ + 63 - __builtin_clzll(brk_);
    }

    // The window of the k-mer ending at bit t holds bases only (as far as
    // the words of the block tell: false when it reaches before them).
    bool bases_only(int t) const {
        const unsigned __int128 both = static_cast<unsigned __int128>(bases_) << 64 | bases_before_;
        const int first = 64 + t - static_cast<int>(hashlen_) + 1;
        if (hashlen_ > 64 || first < 0) return false;
        const uint64_t window = static_cast<uint64_t>(both >> first);
        const uint64_t all = hashlen_ >= 64 ? ~uint64_t{0} : (uint64_t{1} << hashlen_) - 1;
        return (window & all) == all;
    }

    // The key of the k-mer taken at p (window_key), from its bytes.
    int64_t key(int64_t p, int32_t& leading) {
        uint64_t U = 0;
        for (int64_t j = p - hashlen_ + 1; j <= p; ++j) {
            const int8_t d = byte_class[col_[j - 1]];
            if (d < 0) {
                // A byte that takes the code register.
                const int64_t V = window_key(col_, p, hashlen_, code_, leading);
                took(p);
                return V;
            }
            U = 4 * U + static_cast<uint64_t>(d);
        }
        leading = 0;
        took(p);
        return static_cast<int64_t>(U + 1);
    }

    // A k-mer taken at p whose key is not wanted: the register still moves.
    void took(int64_t p) { code_ = byte_class[col_[p - 1]]; }

    int8_t code() const { return static_cast<int8_t>(code_); }

private:
    const unsigned char* col_;
    sampling_state st_;  // before the word
    byte_sorter sort_;
    int mingap_;
    int64_t maxgap_, hashlen_;
    int64_t at_ = 0;                         // the word's first position
    uint64_t cur_[4] = {0, 0, 0, 0};         // the word's bases
    uint64_t prev_[4] = {0, 0, 0, 0};        // the word before's bases (none before the block: more candidates)
    uint64_t brk_ = 0;                       // the word's break bytes
    uint64_t bases_ = 0, bases_before_ = 0;  // the bases of the word and of the one before (none before the block)
    int32_t code_ = -1;                      // the code register once a k-mer is taken in the block
};

// A word and the one before it tell whether a base occurred within the
// mingap - 1 positions before it for mingap up to 64; above, a block is
// walked position by position.
constexpr int32_t widest_mingap = 64;

// One k-mer to the store step; the home slot where its key is complete.
void add(taken_kmers& out, int64_t V, int64_t p, int32_t leading, const options& opt) {
    const int64_t n = out.count++;
    if (n == 0) out.leading = leading;
    out.key[n] = V;
    out.position[n] = static_cast<int32_t>(p);
    out.home[n] = V > 0 && leading == 0 ? home_slot(V, opt.maxhash) : 1;
}

}  // namespace

int32_t basenum(char letter) {
    switch (letter) {
        case 'A': return 0;
        case 'C': return 1;
        case 'G': return 2;
        case 'T': return 3;
        default: return 0;
    }
}

sampling_state state_after(const unsigned char* col, const map_block& b, const sampling_state& before) {
    sampling_state st = before;
    // Walking back from the block's end, the first of each base met is its
    // last one; the bases are met within a few positions.
    bool have[4] = {false, false, false, false};
    int found = 0;
    for (int64_t p = b.last; p >= b.first && found < 4; --p) {
        const int8_t k = byte_class[col[p - 1]];
        if (k >= 0 && !have[k]) {
            have[k] = true;
            ++found;
            st.lastbase[k] = p;
        }
    }
    // A break byte may lie anywhere or nowhere: whole pieces of 64 bytes are
    // tested at once, from the end.
    constexpr int64_t piece = 64;
    int64_t hi = b.last;  // positions first..hi are left to search
    while (hi >= b.first) {
        const int64_t lo = std::max(b.first, hi - piece + 1);
        unsigned any = 0;
        for (int64_t p = lo; p <= hi; ++p) any |= static_cast<unsigned>(col[p - 1] == 'N') | (col[p - 1] > 'Z');
        if (any != 0) {
            int64_t p = hi;
            while (byte_class[col[p - 1]] != break_byte) --p;
            st.lastn = p;
            break;
        }
        hi = lo - 1;
    }
    return st;
}

void sample_block_plainly(const unsigned char* col, const map_block& b, const sampling_state& st, const options& opt,
                          taken_kmers& out) {
    out.count = 0;
    out.leading = 0;
    map_walk walk(col, b, st, opt);
    for (int64_t p = b.first; p <= b.last; ++p) {
        if (!walk.step(p)) continue;
        int32_t leading;
        const int64_t V = walk.key(p, leading);
        if (V != 0 || leading > 0) add(out, V, p, leading, opt);
    }
    out.last_code = walk.code();
}

void sample_block(const unsigned char* col, const map_block& b, const sampling_state& st, const options& opt,
                  taken_kmers& out, byte_sorting how) {
    if (opt.mingap > widest_mingap) return sample_block_plainly(col, b, st, opt, out);
    out.count = 0;
    out.leading = 0;
    mask_walk walk(col, st, opt, sorter_of(how));
    for (int64_t at = b.first; at <= b.last; at += 64) {
        for (uint64_t c = walk.load(at, static_cast<int>(std::min<int64_t>(64, b.last - at + 1))); c != 0; c &= c - 1) {
            const int t = __builtin_ctzll(c);
            if (!walk.takes(t)) continue;
            int32_t leading;
            const int64_t V = walk.key(at + t, leading);
            if (V != 0 || leading > 0) add(out, V, at + t, leading, opt);
        }
        walk.next_word();
    }
    out.last_code = walk.code();
}

namespace {

// The k-mer the alternate pass takes at p with key V, beside the reference
// pass: kept unless the reference pass takes the same key there (both keys
// known, not left to complete).
template <typename Walk>
void keep_unless_same(taken_kmers& out, Walk& alt, Walk& ref, bool ref_takes, int64_t p, const options& opt) {
    int32_t leading, ref_leading = 0;
    const int64_t V = alt.key(p, leading);
    const bool same = ref_takes && ref.key(p, ref_leading) == V && leading == 0 && ref_leading == 0;
    if (!same && (V != 0 || leading > 0)) add(out, V, p, leading, opt);
}

}  // namespace

void sample_block_beside_plainly(const unsigned char* alt, const unsigned char* ref, const map_block& b,
                                 const sampling_state& alt_st, const sampling_state& ref_st, const options& opt,
                                 taken_kmers& out) {
    out.count = 0;
    out.leading = 0;
    map_walk a(alt, b, alt_st, opt), r(ref, b, ref_st, opt);
    for (int64_t p = b.first; p <= b.last; ++p) {
        const bool alt_takes = a.step(p), ref_takes = r.step(p);
        if (alt_takes)
            keep_unless_same(out, a, r, ref_takes, p, opt);
        else if (ref_takes)
            r.took(p);
    }
    out.last_code = a.code();
}

void sample_block_beside(const unsigned char* alt, const unsigned char* ref, const map_block& b,
                         const sampling_state& alt_st, const sampling_state& ref_st, const options& opt,
                         taken_kmers& out, byte_sorting how) {
    if (opt.mingap > widest_mingap) return sample_block_beside_plainly(alt, ref, b, alt_st, ref_st, opt, out);
    out.count = 0;
    out.leading = 0;
    const byte_sorter sort = sorter_of(how);
    mask_walk a(alt, alt_st, opt, sort), r(ref, ref_st, opt, sort);
    for (int64_t at = b.first; at <= b.last; at += 64) {
        const int n = static_cast<int>(std::min<int64_t>(64, b.last - at + 1));
        const uint64_t alt_candidates = a.load(at, n), ref_candidates = r.load(at, n);
        for (uint64_t c = alt_candidates | ref_candidates; c != 0; c &= c - 1) {
            const int t = __builtin_ctzll(c);
            const bool alt_takes = (alt_candidates >> t & 1) != 0 && a.takes(t);
            const bool ref_takes = (ref_candidates >> t & 1) != 0 && r.takes(t);
            const int64_t p = at + t;
            if (alt_takes && ref_takes && a.bases_only(t) &&
                std::memcmp(alt + (p - opt.hashlen), ref + (p - opt.hashlen), static_cast<size_t>(opt.hashlen)) == 0) {
                // The same bases in both windows: the same key, kept from the
                // reference pass.
                a.took(p);
                r.took(p);
            } else if (alt_takes) {
                keep_unless_same(out, a, r, ref_takes, p, opt);
            } else if (ref_takes) {
                r.took(p);
            }
        }
        a.next_word();
        r.next_word();
    }
    out.last_code = a.code();
}

bool can_sort_bytes(byte_sorting how) {
#if defined(__x86_64__)
    if (how == byte_sorting::avx512bw) return __builtin_cpu_supports("avx512bw");
#endif
    return how == byte_sorting::portable;
}

byte_sorting fastest_byte_sorting() {
    static const byte_sorting fastest =
        can_sort_bytes(byte_sorting::avx512bw) ? byte_sorting::avx512bw : byte_sorting::portable;
    return fastest;
}

int64_t complete_first_key(int64_t key, int32_t leading, int32_t code, int32_t hashlen) {
    // Each leading byte adds code times the weight of its place in the
    // window, the first place 4^(hashlen - 1), all wrapping modulo 2^64.
    uint64_t weight = 0;
    for (int32_t t = 0; t < leading; ++t) weight = 4 * weight + 1;
    for (int32_t t = leading; t < hashlen; ++t) weight *= 4;
    return static_cast<int64_t>(static_cast<uint64_t>(key) + static_cast<uint64_t>(code) * weight);
}

}  // namespace kmerbank
