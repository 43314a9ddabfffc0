// The fragment builder: an attempt's three draws, the walk along the map
// with the source's alleles put in (offsets without a variant copied as
// runs), the prefetch of a fragment's two ends; the planner's attempts,
// decided unwalked where they meet no variant, and the walk of a planned
// fragment again from its recorded allele draws.
#include "fragsim/fragment.h"

#include <algorithm>
#include <cstring>

#include "common/prefetch.h"
#include "common/run_end.h"

namespace fragsim {

namespace {

enum class walk_end { accepted, too_many_n, chromosome_end };

// The allele of a draw for a variant whose genotype is '1': the reference
// (1) when its value is above 0.5, else the alternate (2).
inline int32_t allele_of(double u) { return u > 0.5 ? 1 : 2; }

// Where a walk takes the allele of a variant whose genotype is '1'.
struct draws_from_stream {  // drawn from READSTREAM
    stream_ahead& R;
    int32_t operator()() { return allele_of(R.next()); }
};
struct draws_from_tape {  // drawn from the tape, each kept in order
    read_tape& R;
    int8_t* kept;
    int32_t n = 0;
    int32_t operator()() {
        const int32_t a = allele_of(R.next());
        kept[n++] = static_cast<int8_t>(a);
        return a;
    }
};
struct draws_kept {  // the draws a planner kept, in order
    const int8_t* kept;
    int32_t n, used = 0;
    int32_t operator()() { return used < n ? kept[used++] : (++used, 1); }
};

// Allele of variant v for the attempt: 1 the reference, anything else the
// alternate. Without genotype rows a fixed pattern by slot number; with them
// the source's genotype character, '1' drawn afresh.
template <typename Draw>
inline void choose_allele(const fragment_inputs& in, genotype_cells::row_view genotypes, int32_t v, int32_t haplotype,
                          int32_t& allele_choice, Draw& draw) {
    if (in.src.ngeno < 1) {
        if (v % 4 == 0)
            allele_choice = 1;
        else if (v % 2 != 0)
            allele_choice = haplotype;
        else
            allele_choice = 2;
        return;
    }
    switch (genotypes(v)) {
        case '1': allele_choice = draw(); break;
        case '0': allele_choice = 1; break;
        case '2': allele_choice = 2; break;
        default: break;  // the last choice stays in force
    }
}

// The alternate allele of variant v at offset off, position p, by its kind:
// an SNP's base from its slot's ALTBASE; the reference base followed by an
// insertion's text (bases past offset L dropped; off moves to the last one
// filled); the base VARLEN positions on for a deletion (p moves on, and the
// walk ends when that passes the chromosome's end: false); the reference base
// for another type, which has no allele to put in.
inline bool put_alternate(const variant_tables& var, int32_t v, const char* REF, int32_t len, int32_t L, int32_t& off,
                          int32_t& p, char* SEQ, int32_t* POS) {
    switch (var.VARTYPE[v]) {
        case common::variant_kind::snp: SEQ[off - 1] = var.ALTBASE[v]; break;
        case common::variant_kind::ins: {
            SEQ[off - 1] = REF[p - 1];
            const int32_t k = var.VARLEN[v];
            const char* text = var.INSERT.at(var.INSPOS[v]);
            const int32_t room = L - off;
            const int32_t n = k < room ? k : room;
            for (int32_t j = 1; j <= n; ++j) {
                SEQ[off + j - 1] = text[j - 1];
                POS[off + j - 1] = p;
            }
            off += n > 0 ? n : 0;
            break;
        }
        case common::variant_kind::del:
            if (var.VARLEN[v] > len - p) return false;
            p += var.VARLEN[v];
            SEQ[off - 1] = REF[p - 1];  // the deletion's own position stays in POS
            break;
        case common::variant_kind::other: SEQ[off - 1] = REF[p - 1]; break;
    }
    return true;
}

}  // namespace

namespace {

// The stretches of both ends of a fragment from start on chromosome c whose
// lines are asked for ahead of the walk: they lie apart in the map, so both
// are asked for at once rather than missed one after the other. Of each end
// the first m + 64 positions the walk visits: past them, the walk's own
// sequential reads are fetched ahead anyway.
struct fragment_ends {
    int32_t near_from, near_to, far_from, far_to;  // empty when to < from
};
fragment_ends ends_to_fetch(const fragment_inputs& in, int8_t c, int32_t start) {
    const int32_t L = in.opt.fraglen, m = in.opt.maxlngth, d = in.var.maxindel;
    const int32_t len = in.map.CHROLEN[c];
    const int64_t span = int64_t{m} + std::min(d, 64);
    const int32_t near_end = static_cast<int32_t>(std::min<int64_t>(len, start + span));
    const int32_t far_start = std::max(start, start + L - m - d - 1);
    const int32_t far_end = static_cast<int32_t>(std::min<int64_t>({len, int64_t{start} + L - 1, far_start + span}));
    return {start, near_end, far_start, far_end};
}

// The positions of the two ends of a fragment from start that meets no
// variant: the first maxlngth from start, and the last maxindel + maxlngth
// up to start + fraglen - 1 (one stretch when the middle is not skipped).
struct map_copy_ends {
    int32_t near_to, far_from;  // near: start..near_to; far: far_from..start + L - 1
};
inline map_copy_ends ends_of(const fragment_inputs& in, int32_t start) {
    const int32_t L = in.opt.fraglen, m = in.opt.maxlngth, d = in.var.maxindel;
    if (L - d - 2 * m <= 1) return {start + L - 1, start + L};  // no skip: all of it is the near end
    return {start + m - 1, start + L - d - m};
}

}  // namespace

void prefetch_fragment(const fragment_inputs& in, int8_t c, int32_t start) {
    prefetch_variant_bits(in, c, start);
    prefetch_reference_lines(in, c, start);
}

void prefetch_reference_lines(const fragment_inputs& in, int8_t c, int32_t start) {
    const fragment_ends e = ends_to_fetch(in, c, start);
    const char* REF = in.map.REFERENCE.column(c);
    const auto lines = [](const char* a, const char* b) {  // every cache line from a to b
        for (; a < b; a += 64) common::prefetch(a);
        common::prefetch(b);
    };
    if (e.near_to >= e.near_from) lines(REF + e.near_from - 1, REF + e.near_to - 1);
    if (e.far_to >= e.far_from) lines(REF + e.far_from - 1, REF + e.far_to - 1);
}

void prefetch_variant_bits(const fragment_inputs& in, int8_t c, int32_t start) {
    const fragment_ends e = ends_to_fetch(in, c, start);
    const variant_positions::column_view VARNUM = in.map.VARNUM.column(c);
    if (e.near_to >= e.near_from) VARNUM.prefetch(e.near_from, e.near_to);
    if (e.far_to >= e.far_from) VARNUM.prefetch(e.far_from, e.far_to);
}

void prefetch_variant_slots(const fragment_inputs& in, int8_t c, int32_t start) {
    const fragment_ends e = ends_to_fetch(in, c, start);
    const variant_positions::column_view VARNUM = in.map.VARNUM.column(c);
    if (e.near_to >= e.near_from) VARNUM.prefetch_slots(e.near_from, e.near_to);
    if (e.far_to >= e.far_from) VARNUM.prefetch_slots(std::max(e.far_from, e.near_to + 1), e.far_to);
}

void prefetch_bits_tested(const fragment_inputs& in, int8_t c, int32_t start) {
    // The stretches meets_no_variant tests, each a line or two of bits.
    const variant_positions::column_view VARNUM = in.map.VARNUM.column(c);
    const map_copy_ends e = ends_of(in, start);
    const int32_t end = start + in.opt.fraglen - 1;
    VARNUM.prefetch_bits(start, e.near_to);
    if (e.far_from <= end) VARNUM.prefetch_bits(e.far_from, end);
}

namespace {

// The start of an attempt on a chromosome of length len from its draw.
inline int32_t start_of(int32_t len, int32_t L, double u) {
    return static_cast<int32_t>(static_cast<double>(len - L + 1) * u + 1.0);
}

// The offsets after off (position p) up to the first position that holds a
// variant, as long as no skip of the middle and no end comes between:
// SEQUENCE from REFERENCE, POSITION counting up, and the 'N' among them
// counted. Returns how many offsets were built.
inline int32_t plain_run(int32_t off, int32_t p, int32_t limit, const char* REF,
                         const variant_positions::column_view& VARNUM, char* SEQ, int32_t* POS, int32_t& n_count) {
    const int32_t k = VARNUM.free_after(p, limit);
    int32_t n = 0;
    for (int32_t j = 0; j < k; ++j) {
        const char b = REF[p + j];
        SEQ[off + j] = b;
        POS[off + j] = p + 1 + j;
        n += b == 'N';
    }
    n_count += n;
    return k;
}

// What a walk does with its bases. build_bases puts them into SEQUENCE and
// POSITION; count_bases only tells which are 'N', from the map's blocks of
// 'N', reading the map only inside one, for a walk that decides an attempt
// without building it. The walk's steps are the same for both.
struct build_bases {
    const char* REF;
    char* SEQ;
    int32_t* POS;
    int32_t run(int32_t off, int32_t p, int32_t limit, const variant_positions::column_view& VARNUM, int32_t& n_count) {
        return plain_run(off, p, limit, REF, VARNUM, SEQ, POS, n_count);
    }
    void at(int32_t off, int32_t p) { POS[off - 1] = p; }
    void reference(int32_t off, int32_t p) { SEQ[off - 1] = REF[p - 1]; }
    bool alternate(const variant_tables& var, int32_t v, int32_t len, int32_t L, int32_t& off, int32_t& p) {
        return put_alternate(var, v, REF, len, L, off, p, SEQ, POS);
    }
    bool last_is_n(int32_t off) const { return SEQ[off - 1] == 'N'; }
};

struct count_bases {
    const char* REF;
    const n_blocks& NBLOCKS;
    int8_t c;
    bool last_n = false;  // the base the step ended on is 'N'
    bool any_n = false;   // a base the walk put is 'N'
    bool is_n(int32_t p) const { return NBLOCKS.any(c, p, p) && REF[p - 1] == 'N'; }
    int32_t run(int32_t, int32_t p, int32_t limit, const variant_positions::column_view& VARNUM, int32_t& n_count) {
        const int32_t k = VARNUM.free_after(p, limit);
        if (k > 0 && NBLOCKS.any(c, p + 1, p + k)) {
            const auto n = static_cast<int32_t>(std::count(REF + p, REF + p + k, 'N'));
            n_count += n;
            any_n = any_n || n > 0;
        }
        return k;
    }
    void at(int32_t, int32_t) {}
    void reference(int32_t, int32_t p) {
        last_n = is_n(p);
        any_n = any_n || last_n;
    }
    // As put_alternate, with the base the step ends on told, not written.
    bool alternate(const variant_tables& var, int32_t v, int32_t len, int32_t L, int32_t& off, int32_t& p) {
        switch (var.VARTYPE[v]) {
            case common::variant_kind::snp: last_n = var.ALTBASE[v] == 'N'; break;
            case common::variant_kind::ins: {
                const int32_t k = var.VARLEN[v], room = L - off;
                const int32_t n = k < room ? k : room;
                last_n = n > 0 ? var.INSERT[var.INSPOS[v] + n - 1] == 'N' : is_n(p);
                // The reference base at the step's offset, then the text.
                const char* text = var.INSERT.at(var.INSPOS[v]);
                any_n = any_n || is_n(p) || (n > 0 && std::find(text, text + n, 'N') != text + n);
                off += n > 0 ? n : 0;
                break;
            }
            case common::variant_kind::del:
                if (var.VARLEN[v] > len - p) return false;
                p += var.VARLEN[v];
                last_n = is_n(p);
                break;
            case common::variant_kind::other: last_n = is_n(p); break;
        }
        any_n = any_n || last_n;
        return true;
    }
    bool last_is_n(int32_t) const { return last_n; }
};

// One walk of fraglen offsets from start on chromosome c for source s, the
// allele choice carried in and out, its bases to bases. The arrays are
// indexed from 0 (offset 1 at [0]).
template <typename Draw, typename Bases>
walk_end walk(const fragment_inputs& in, int32_t s, int32_t& allele_choice, Draw& draw, int8_t c, int32_t start,
              int32_t haplotype, Bases& bases) {
    const int32_t L = in.opt.fraglen, m = in.opt.maxlngth, d = in.var.maxindel;
    const int32_t len = in.map.CHROLEN[c];
    const variant_positions::column_view VARNUM = in.map.VARNUM.column(c);
    const genotype_cells::row_view genotypes = in.src.ngeno >= 1 ? in.src.GENOROW.row(s) : genotype_cells::row_view{};
    const int32_t skip_from = L - d - m;  // the middle is skipped from offsets m+1..skip_from-1
    const int32_t skip = L - d - 2 * m;
    int32_t off = 0, p = start - 1, n_count = 0;
    for (;;) {
        // The offsets without a variant go as one run, up to where the next
        // step could skip the middle (offset m + 1) or end the walk.
        const int32_t segment_end = std::min(off < m ? m : (off + 1 < skip_from ? off : L), L);
        const int32_t limit = std::min(segment_end - off, len - p);
        if (limit > 0) {
            const int32_t k = bases.run(off, p, limit, VARNUM, n_count);
            off += k;
            p += k;
        }
        // One step by the rule: the skip, the ends, a variant.
        ++off;
        ++p;
        if (off > m && off < skip_from) {  // never built: no read covers it
            off += skip;
            p += skip;
        }
        if (off > L) break;
        if (p > len) return walk_end::chromosome_end;
        bases.at(off, p);
        const int32_t v = VARNUM(p);
        if (v == 0) {
            bases.reference(off, p);
        } else {
            choose_allele(in, genotypes, v, haplotype, allele_choice, draw);
            if (allele_choice == 1) {
                bases.reference(off, p);
            } else if (!bases.alternate(in.var, v, len, L, off, p)) {
                return walk_end::chromosome_end;
            }
        }
        if (bases.last_is_n(off)) ++n_count;
    }
    return n_count <= m ? walk_end::accepted : walk_end::too_many_n;
}

// The 'N' the walk from start would count when it meets no variant, read
// from the map only where a block of it holds one.
int32_t map_copy_n_count(const fragment_inputs& in, int8_t c, int32_t start) {
    const map_copy_ends e = ends_of(in, start);
    const int32_t end = start + in.opt.fraglen - 1;
    const char* REF = in.map.REFERENCE.column(c);
    int32_t n = 0;
    if (in.map.NBLOCKS.any(c, start, e.near_to))
        n += static_cast<int32_t>(std::count(REF + start - 1, REF + e.near_to, 'N'));
    if (e.far_from <= end && in.map.NBLOCKS.any(c, e.far_from, end))
        n += static_cast<int32_t>(std::count(REF + e.far_from - 1, REF + end, 'N'));
    return n;
}

}  // namespace

// Kept out of line, so that the message's formatting stays out of the
// builder's loop.
[[gnu::noinline, gnu::cold]] void stop_on_failed_attempts(int32_t source) {
    common::stop_with(max_failed_attempts, "fragment attempts in a row rejected for source", source);
}

int8_t build_fragment(const fragment_inputs& in, fragment_source& fs, work_arrays& work) {
    char* SEQ = work.SEQUENCE.data();
    int32_t* POS = work.POSITION.data();
    draws_from_stream draw{fs.streams.READSTREAM};
    for (int32_t failed = 0;; ++failed) {
        if (failed == max_failed_attempts) stop_on_failed_attempts(fs.source);
        const int32_t out_c = fs.streams.READSTREAM.next_out();
        const double u_start = fs.streams.SITESTREAM.next();
        const int32_t haplotype = fs.streams.SITESTREAM.next() > 0.5 ? 2 : 1;
        // A chromosome shorter than the fragment has no start; the attempt is
        // dropped after its three draws, like any rejected attempt.
        int8_t c;
        int32_t start;
        if (!attempt_place(in, out_c, u_start, c, start)) continue;
        build_bases bases{in.map.REFERENCE.column(c), SEQ, POS};
        if (walk(in, fs.source, fs.allele_choice, draw, c, start, haplotype, bases) == walk_end::accepted) return c;
    }
}

int32_t walk_steps(const fragment_inputs& in) {
    // One step a visited position: offsets 1..m and the far end's d + m
    // when the middle is skipped (an insertion past m shifts, not adds),
    // all L otherwise.
    const int64_t L = in.opt.fraglen, m = in.opt.maxlngth, d = in.var.maxindel;
    return static_cast<int32_t>(std::max<int64_t>(0, std::min(L, 2 * m + d + 2)));
}

bool meets_no_variant(const fragment_inputs& in, int8_t c, int32_t start) {
    const variant_positions::column_view VARNUM = in.map.VARNUM.column(c);
    const map_copy_ends e = ends_of(in, start);
    const int32_t near = e.near_to - start + 1, far = start + in.opt.fraglen - e.far_from;
    return VARNUM.free_after(start - 1, near) == near && (far == 0 || VARNUM.free_after(e.far_from - 1, far) == far);
}

bool attempt_place(const fragment_inputs& in, int32_t out, double u, int8_t& c, int32_t& start) {
    c = draw_chromosome_of_out(in.map, out);
    const int32_t len = in.map.CHROLEN[c];
    if (len < in.opt.fraglen) return false;
    start = start_of(len, in.opt.fraglen, u);
    return true;
}

planned_as plan_fragment(const fragment_inputs& in, fragment_planner& pl, planned_fragment& out, int8_t* choices,
                         int32_t& nchoices, const place_hint* hint) {
    const int32_t m = in.opt.maxlngth;
    for (int32_t failed = 0; failed < max_failed_attempts; ++failed) {
        if (hint && (hint->read != pl.READSTREAM.position() || hint->site != pl.site_draws)) hint = nullptr;
        const int32_t out_c = pl.READSTREAM.next_out();
        const double u_start = pl.SITESTREAM.next();
        const int32_t haplotype = pl.SITESTREAM.next() > 0.5 ? 2 : 1;
        pl.site_draws += 2;
        int8_t c;
        int32_t start;
        if (hint) {
            c = hint->c;
            start = hint->start;
        } else if (!attempt_place(in, out_c, u_start, c, start)) {
            continue;
        }
        const int8_t meets = hint ? hint->meets_variant : int8_t{-1};
        hint = nullptr;
        out = {start, c, static_cast<int8_t>(haplotype), static_cast<int8_t>(pl.allele_choice), 0};
        if (meets >= 0 ? meets == 0 : meets_no_variant(in, c, start)) {
            nchoices = 0;
            if (map_copy_n_count(in, c, start) <= m) return planned_as::map_copy;
            continue;
        }
        // Decided by a walk that counts the 'N' but builds nothing: the
        // fragment's bases are built from its plan where they are wanted.
        draws_from_tape draw{pl.READSTREAM, choices};
        count_bases bases{in.map.REFERENCE.column(c), in.map.NBLOCKS, c};
        const walk_end e = walk(in, pl.source, pl.allele_choice, draw, c, start, haplotype, bases);
        nchoices = draw.n;
        if (e == walk_end::accepted) return bases.any_n ? planned_as::walked : planned_as::walked_without_n;
    }
    return planned_as::gave_up;
}

bool map_copy_base_is_n(const fragment_inputs& in, const planned_fragment& f, int dir, int32_t i) {
    // Base i of a forward read is offset i + 1, of a reverse read offset
    // L - i; a fragment without variants holds position start + offset - 1
    // there (the skip moves offset and position alike).
    const int32_t offset = dir == 1 ? i + 1 : in.opt.fraglen - i;
    const int32_t p = f.start + offset - 1;
    return in.map.NBLOCKS.any(f.c, p, p) && in.map.REFERENCE(p, f.c) == 'N';
}

void copy_map_fragment(const fragment_inputs& in, const planned_fragment& f, work_arrays& work) {
    // Without a variant, offset k holds position start + k - 1 (the skip of
    // the middle moves both alike).
    const int32_t L = in.opt.fraglen, m = in.opt.maxlngth;
    const char* REF = in.map.REFERENCE.column(f.c) + (f.start - 1);
    char* SEQ = work.SEQUENCE.data();
    int32_t* POS = work.POSITION.data();
    std::memcpy(SEQ, REF, static_cast<size_t>(m));
    std::memcpy(SEQ + (L - m), REF + (L - m), static_cast<size_t>(m));
    POS[0] = f.start;
    POS[L - m] = f.start + L - m;
}

void build_planned_fragment(const fragment_inputs& in, int32_t source, const planned_fragment& f, const int8_t* choices,
                            int32_t nchoices, work_arrays& work) {
    int32_t allele_choice = f.allele_choice;
    draws_kept draw{choices, nchoices};
    build_bases bases{in.map.REFERENCE.column(f.c), work.SEQUENCE.data(), work.POSITION.data()};
    const walk_end e = walk(in, source, allele_choice, draw, f.c, f.start, f.haplotype, bases);
    // The walk is the planner's again: the same attempt, the same draws.
    if (e != walk_end::accepted || draw.used != nchoices)
        common::stop_with("fragsim: a planned fragment of source", source, "did not build as planned");
}

}  // namespace fragsim
