// Which k-mers a pass takes and the key of each, one block of a chromosome at
// a time: the state of the sampling rule after a block, the sampling of a
// block, and the sampling of a block of the alternate map beside the
// reference map.
#include "kmerbank/kmer_sampling.h"

#include <algorithm>
#include <array>

namespace kmerbank {

namespace {

// Per byte: the base code 0..3 of A, C, G, T; -1 for a break byte ('N' and
// every byte above 'Z'); -2 for any other byte, neither base nor break.
constexpr int8_t not_base = -2, break_byte = -1;
constexpr std::array<int8_t, 256> byte_classes() {
    std::array<int8_t, 256> k{};
    for (int b = 0; b < 256; ++b) k[b] = b > 'Z' ? break_byte : not_base;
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

// One map walked position by position through a block.
class map_walk {
public:
    map_walk(const unsigned char* col, const map_block& b, const sampling_state& st, const options& opt)
        : col_(col), st_(st), opt_(opt), mask_(window_mask(opt.hashlen)) {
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
        return R >= opt_.mingap && R <= opt_.maxgap && p - st_.lastn > opt_.hashlen && last > st_.lastn;
    }

    // The key of the k-mer taken at p: hashlen base codes, the first most
    // significant, plus 1, wrapping modulo 2^64. A byte that is neither base
    // nor break takes the code register, the code of the letter before it,
    // carried from window to window across the whole pass. leading gets how
    // many of the window's first bytes take the register as the pass left it
    // before the block (they count as code 0), 0 when it is known.
    int64_t key(int64_t p, int32_t& leading) {
        leading = 0;
        uint64_t U;
        if (byte_class[col_[p - opt_.hashlen]] >= 0) {
            // The window starts with a base: every other byte in it takes a
            // code from within it, the one the walk pushed.
            U = codes_ & mask_;
        } else {
            int32_t reg = code_ < 0 ? 0 : code_;
            bool base_seen = false;
            U = 0;
            for (int64_t j = p - opt_.hashlen + 1; j <= p; ++j) {
                const int8_t d = byte_class[col_[j - 1]];
                if (d >= 0) {
                    reg = d;
                    base_seen = true;
                } else if (!base_seen && code_ < 0) {
                    ++leading;
                }
                U = 4 * U + static_cast<uint64_t>(reg);
            }
        }
        took(p);
        return static_cast<int64_t>(U + 1);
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
    const options& opt_;
    uint64_t mask_;
    uint64_t codes_ = 0;
    int32_t latest_ = 0;  // code of the latest base walked
    int32_t code_ = -1;   // the code register once a k-mer is taken in the block
};

// One k-mer to the store step; the home slot where its key is complete.
void add(taken_kmers& out, int64_t V, int64_t p, int32_t leading, const options& opt) {
    const int64_t n = out.count++;
    if (n == 0) out.leading = leading;
    out.key[n] = V;
    out.position[n] = static_cast<int32_t>(p);
    out.home[n] = V > 0 && leading == 0 && opt.maxhash > 0 ? home_slot(V, opt.maxhash) : 1;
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
        bool any = false;
        for (int64_t p = lo; p <= hi; ++p) any |= (col[p - 1] == 'N') | (col[p - 1] > 'Z');
        if (any) {
            int64_t p = hi;
            while (byte_class[col[p - 1]] != break_byte) --p;
            st.lastn = p;
            break;
        }
        hi = lo - 1;
    }
    return st;
}

void sample_block(const unsigned char* col, const map_block& b, const sampling_state& st, const options& opt,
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

void sample_block_beside(const unsigned char* alt, const unsigned char* ref, const map_block& b,
                         const sampling_state& alt_st, const sampling_state& ref_st, const options& opt,
                         taken_kmers& out) {
    out.count = 0;
    out.leading = 0;
    map_walk a(alt, b, alt_st, opt), r(ref, b, ref_st, opt);
    for (int64_t p = b.first; p <= b.last; ++p) {
        const bool alt_takes = a.step(p), ref_takes = r.step(p);
        if (!alt_takes) {
            if (ref_takes) r.took(p);
            continue;
        }
        int32_t leading, ref_leading = 0;
        const int64_t V = a.key(p, leading);
        const bool same = ref_takes && r.key(p, ref_leading) == V && leading == 0 && ref_leading == 0;
        if (!same && (V != 0 || leading > 0)) add(out, V, p, leading, opt);
    }
    out.last_code = a.code();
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
