// unif2's seeding warm-up, a stream's set-up and the seeds of a source's
// two streams.
#include "fragsim/random_stream.h"

namespace fragsim {

namespace {
// -(a + b + c), every step wrapped in 32 bits.
int32_t wrap_negate_sum(uint32_t a, uint32_t b, uint32_t c) { return static_cast<int32_t>(0u - (a + b + c)); }
}  // namespace

void unif2_seed(unif2_state& s) {
    using namespace unif2_constants;
    int32_t v = static_cast<int32_t>(0u - static_cast<uint32_t>(s.lcg1));  // -lcg1, wrapped
    if (v <= 0) v = 1;                                                     // 0 and -2^31 both start from 1
    s.lcg2 = v;
    for (int j = 40; j >= 1; --j) {
        const int32_t k = v / q1;
        // The warm-up takes r1 * k inside the bracket; the product wraps.
        v = static_cast<int32_t>(static_cast<uint32_t>(a1) * static_cast<uint32_t>(v - r1 * k));
        if (v < 0) v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(m1));
        if (j <= 32) s.shuffle[j - 1] = v;
    }
    s.lcg1 = v;
    s.lastout = s.shuffle[0];
}

void unif2_state::set_up(int32_t seed_lcg1) {
    lcg1 = seed_lcg1;
    lcg2 = unif2_constants::initial_lcg2;
    for (int32_t& e : shuffle) e = 0;
    lastout = 0;
}

int32_t read_stream_seed(int32_t seed, int32_t source, int32_t sources, int32_t e) {
    return wrap_negate_sum(static_cast<uint32_t>(seed), static_cast<uint32_t>(source),
                           static_cast<uint32_t>(sources) * static_cast<uint32_t>(e));
}

int32_t site_stream_seed(int32_t seed, int32_t source, int32_t sources) {
    return wrap_negate_sum(static_cast<uint32_t>(seed), static_cast<uint32_t>(source), static_cast<uint32_t>(sources));
}

}  // namespace fragsim
