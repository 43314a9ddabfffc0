#pragma once
// The per-source random streams: unif2, a combined congruential generator
// with a 32-entry shuffle table, working on a state its caller holds; the
// seeds a source's two streams are set up with, at its start and every
// 1,000,000 reads; and a draw's value and its tests, from its integer.
#include <bit>
#include <cstdint>

namespace fragsim {

/// State of one stream. lcg1 <= 0 asks for (re)seeding on the next call.
struct unif2_state {
    int32_t lcg1 = 0;
    int32_t lcg2 = 123456789;
    int32_t shuffle[32] = {};  // entries 1..32 of the table at [0..31]
    int32_t lastout = 0;

    /// Stream set-up: lcg1 := the given value, lcg2 123456789, table and
    /// lastout 0.
    void set_up(int32_t seed_lcg1);
};

namespace unif2_constants {
inline constexpr int32_t m1 = 2147483563, a1 = 40014, q1 = 53668, r1 = 12211;
inline constexpr int32_t m2 = 2147483399, a2 = 40692, q2 = 52774, r2 = 3791;
inline constexpr int32_t added = 2147483562;  // m1 - 1
inline constexpr int32_t divisor = 67108862;  // 1 + (m1 - 1) / 32
inline constexpr int32_t initial_lcg2 = 123456789;
inline const double scale = std::bit_cast<double>(uint64_t{0x3E0000000AA00007});  // nearest to 1/m1
inline const double cap = std::bit_cast<double>(uint64_t{0x3FEFFFFFBF935380});    // 1 - float(1.2e-7)
}  // namespace unif2_constants

/// The value unif2 returns for the integer lastout = out.
inline double value_of(int32_t out) {
    const double u = static_cast<double>(out) * unif2_constants::scale;
    return u < unif2_constants::cap ? u : unif2_constants::cap;
}

/// Fills the table from -lcg1 by the warm-up of 40 steps (wrapped arithmetic).
void unif2_seed(unif2_state& s);

/// Advances the stream and returns u with scale <= u <= cap (never 0 or 1).
inline double unif2(unif2_state& s) {
    using namespace unif2_constants;
    if (s.lcg1 <= 0) unif2_seed(s);
    int32_t k = s.lcg1 / q1;
    s.lcg1 = a1 * (s.lcg1 - q1 * k) - r1 * k;  // no overflow for 0 < lcg1 < 2^31
    if (s.lcg1 < 0) s.lcg1 += m1;
    k = s.lcg2 / q2;
    s.lcg2 = a2 * (s.lcg2 - q2 * k) - r2 * k;
    if (s.lcg2 < 0) s.lcg2 += m2;
    // Entry lastout / divisor + 1; a lastout of 0 or less (only right after
    // seeding) truncates to entry 1. 33 can come only from a wrapped table
    // entry and does not exist: entry 32 is taken.
    uint32_t i = static_cast<uint32_t>(s.lastout > 0 ? s.lastout : 0) / static_cast<uint32_t>(divisor);
    if (i > 31) i = 31;
    int32_t out = static_cast<int32_t>(static_cast<uint32_t>(s.shuffle[i]) - static_cast<uint32_t>(s.lcg2));
    if (out <= 0) out += added;
    s.lastout = out;
    return value_of(out);
}

/// Reads of a source between two set-ups of its READSTREAM.
inline constexpr int32_t reads_per_read_stream = 1000000;

/// The lcg1 READSTREAM of source K is set up with after e x 1,000,000 of its
/// reads (e = 0: at the source's start): -(seed + K + sources * e), the sum
/// wrapped in 32 bits.
int32_t read_stream_seed(int32_t seed, int32_t source, int32_t sources, int32_t e);
/// The lcg1 SITESTREAM of source K is set up with at the source's start:
/// -(seed + K + sources), wrapped in 32 bits.
int32_t site_stream_seed(int32_t seed, int32_t source, int32_t sources);

/// Set-up at the start of source K of its two streams, of any kind that is
/// set up from an lcg1 (a plain state, a stream produced ahead, a tape).
template <typename Read, typename Site>
void set_up_source_streams(Read& READSTREAM, Site& SITESTREAM, int32_t seed, int32_t source, int32_t sources) {
    READSTREAM.set_up(read_stream_seed(seed, source, sources, 0));
    SITESTREAM.set_up(site_stream_seed(seed, source, sources));
}

/// After the n-th read of source K (n >= 1): at every multiple of 1,000,000
/// READSTREAM starts again from read_stream_seed of n / 1,000,000. Returns
/// whether it did.
template <typename Read>
bool reseed_after_read(Read& READSTREAM, int32_t seed, int32_t source, int32_t sources, int64_t n) {
    if (n % reads_per_read_stream != 0) return false;
    READSTREAM.set_up(read_stream_seed(seed, source, sources, static_cast<int32_t>(n / reads_per_read_stream)));
    return true;
}

/// The two streams of one source, as unif2 draws them one by one.
struct source_streams {
    unif2_state READSTREAM;
    unif2_state SITESTREAM;
};

/// Largest lastout unif2 can give: a table entry of at most 2^31 - 1 less an
/// lcg2 of at least 1. The smallest is 1.
inline constexpr int32_t largest_out = 2147483646;

/// Tests of a draw on its integer: unif2's value grows with lastout, so a
/// test that holds for the values from some point on holds for the lastouts
/// from some integer on. That integer is found once, and the draw is then
/// tested by one integer comparison with the same outcome as the test on its
/// value. Returns the smallest lastout v in 1..largest_out whose value_of(v)
/// passes the test, or largest_out + 1 when none does. The test must hold for
/// every value above one that passes it (false for all values is allowed).
template <typename Test>
int32_t first_out_passing(const Test& test) {
    int32_t lo = 1, hi = largest_out + 1;  // the answer lies in lo..hi
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (test(value_of(mid)))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

}  // namespace fragsim
