#pragma once
// The read model: the bases of a read taken from the fragment (a reverse read
// complemented), then per base the sequencing error, the missing call and the
// quality character. The planner takes the model's draws from READSTREAM
// and keeps the bases they change; a worker puts those into the read.
#include <algorithm>
#include <cstdint>

#include "fragsim/fragsim.h"
#include "fragsim/read_tape.h"

namespace fragsim {

/// Constants of the read model, derived once per run. Every test of a draw is
/// an integer comparison of its lastout, with the outcome of the test on its
/// value (first_out_passing).
struct read_model {
    int32_t error_below;    // lastout below it: u < E, E = errate * 4 / 3 in single precision
    int32_t missing_below;  // lastout below it: u < missrate widened to double
    int32_t base_from[3];   // lastout from base_from[k]: trunc(u * 4 + 1) >= k + 2
    char quality;           // quality character of a base that is not 'N'
};

/// The model of a run's errate, missrate and quality character.
read_model read_model_of(float errate, float missrate, char quality);

/// The replacement base of a hit, from the lastout of its draw: ACGT(i) with
/// i = trunc(u * 4 + 1).
inline char replacement_base(const read_model& rm, int32_t out) {
    const int i = (out >= rm.base_from[0]) + (out >= rm.base_from[1]) + (out >= rm.base_from[2]);
    return "ACGT"[i];
}

/// The bases of one read, in the order written, into bases: a forward read
/// (dir 1) takes fragment offsets 1..m of SEQUENCE, a reverse one (dir 2)
/// offsets L..L-m+1, each complemented (A-T, C-G, N-N; any other byte stays
/// itself). Returns the read position, POSITION at the leftmost offset the
/// read covers.
int32_t take_read_bases(const work_arrays& work, int dir, int32_t m, int32_t L, char* bases);

/// A base of a fragment's two reads that the read model changes: its place
/// among the 2m bases in the order written (read 1's first), and the letter
/// it becomes.
struct base_change {
    int32_t base;
    char to;
};

/// 64 bits of a bit array from bit q on (the array has a word past q + 63).
inline uint64_t bits_from(const uint64_t* bits, int64_t q) {
    const uint64_t lo = bits[q >> 6];
    const int shift = static_cast<int>(q & 63);
    return shift == 0 ? lo : lo >> shift | bits[(q >> 6) + 1] << (64 - shift);
}

/// Bases from the view's first draw on whose two draws (error test, then
/// missing test) both miss, by the view's bits: up to the first base with a
/// hit, at most n (2n draws in view).
inline int32_t bases_without_hit(const tape_view& v, int32_t n) {
    constexpr uint64_t error_tests = 0x5555555555555555;  // base k's error test at bit 2k
    for (int32_t j = 0; j < n; j += 32) {
        const int64_t q = v.place + 2 * int64_t{j};
        uint64_t hits = (bits_from(v.error_hits, q) | bits_from(v.missing_hits, q + 1)) & error_tests;
        if (n - j < 32) hits &= (uint64_t{1} << (2 * (n - j))) - 1;
        if (hits != 0) return j + __builtin_ctzll(hits) / 2;
    }
    return n;
}

/// A reader of the draws in a view, to look ahead of a tape without taking
/// its draws; it must not be asked for draws past the view.
struct tape_cursor {
    tape_view v;
    int32_t at = 0;
    int32_t next_out() { return v.values[at++]; }
    double next() { return value_of(next_out()); }
    tape_view view(int32_t) const { return {v.values + at, v.error_hits, v.missing_hits, v.place + at, v.size - at}; }
    void take(int32_t n) { at += n; }
};

/// The draws of a fragment's two reads, in the order the model takes them,
/// with no base at hand, from a tape or a cursor: the strand draw, then per base
/// in the order written the error test, a replacement when the test hits a
/// base that is_n(dir, i) (read strand dir, base i of the read) says is not
/// 'N', and the missing test. Each base the tests change goes into changes
/// (when not null), in order (at most 2m), and is counted in nchanges; a
/// change that an error test's hit made sets its bit in error_hits (bit k
/// for the k-th change, when not null, for the first 64). Returns the strand
/// number of read 1 (1 forward, 2 reverse).
template <typename Reader, typename IsN>
int8_t plan_read_draws(const read_model& rm, Reader& R, int32_t m, const IsN& is_n, base_change* changes,
                       int32_t& nchanges, uint64_t* error_hits = nullptr) {
    const int8_t strand = R.next() > 0.5 ? 2 : 1;
    nchanges = 0;
    if (error_hits) *error_hits = 0;
    const int64_t bases = 2 * int64_t{m};
    for (int64_t b = 0; b < bases;) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(bases - b, read_tape::max_ahead / 2));
        const int32_t run = bases_without_hit(R.view(2 * n), n);
        R.take(2 * run);
        b += run;
        if (run == n) continue;
        // The base with a hit, draw by draw.
        const int readno = b < m ? 1 : 2;
        const int dir = readno == 1 ? strand : 3 - strand;
        const int32_t i = static_cast<int32_t>(readno == 1 ? b : b - m);
        char to = 0;
        const bool error_hit = R.next_out() < rm.error_below && !is_n(dir, i);
        if (error_hit) to = replacement_base(rm, R.next_out());
        if (R.next_out() < rm.missing_below) to = 'N';
        if (to != 0) {
            if (changes) changes[nchanges] = {static_cast<int32_t>(b), to};
            if (error_hits && error_hit && nchanges < 64) *error_hits |= uint64_t{1} << nchanges;
            ++nchanges;
        }
        ++b;
    }
    return strand;
}

/// The changes planned for one read (those of changes[0..n) whose place lies
/// in first..first + m - 1) put into its m bases, and its qualities: '#' for
/// an 'N', else the quality character.
void finish_read(const read_model& rm, const base_change* changes, int32_t n, int32_t first, int32_t m, char* bases,
                 char* qual);

}  // namespace fragsim
