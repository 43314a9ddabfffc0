// The read model: the integer thresholds of the error, replacement and
// missing tests, found once a run; a read's bases from the fragment; the
// planned changes put into a read, and its qualities.
#include "fragsim/read_model.h"

#include <algorithm>
#include <cstring>

#include "fragsim/random_stream.h"

namespace fragsim {

namespace {

// Complement of a fragment byte: A-T, C-G, N-N; any other byte stays itself.
struct complement_table {
    char of[256];
    constexpr complement_table() : of() {
        for (int i = 0; i < 256; ++i) of[i] = static_cast<char>(i);
        of[static_cast<unsigned char>('A')] = 'T';
        of[static_cast<unsigned char>('T')] = 'A';
        of[static_cast<unsigned char>('C')] = 'G';
        of[static_cast<unsigned char>('G')] = 'C';
    }
};
constexpr complement_table complement;

}  // namespace

read_model read_model_of(float errate, float missrate, char quality) {
    const double E = static_cast<double>(errate * 4.0f / 3.0f);
    const double miss = static_cast<double>(missrate);
    read_model rm{};
    // A draw hits when u < threshold: the lastouts from the first that does
    // not hit on miss.
    rm.error_below = first_out_passing([E](double u) { return !(u < E); });
    rm.missing_below = first_out_passing([miss](double u) { return !(u < miss); });
    for (int k = 0; k < 3; ++k)
        rm.base_from[k] = first_out_passing([k](double u) { return static_cast<int32_t>(u * 4.0 + 1.0) >= k + 2; });
    rm.quality = quality;
    return rm;
}

int32_t take_read_bases(const work_arrays& work, int dir, int32_t m, int32_t L, char* bases) {
    const char* SEQ = work.SEQUENCE.data();
    const int32_t* POS = work.POSITION.data();
    if (dir == 1) {
        std::memcpy(bases, SEQ, static_cast<size_t>(m));
        return POS[0];
    }
    for (int32_t i = 0; i < m; ++i) bases[i] = complement.of[static_cast<unsigned char>(SEQ[L - 1 - i])];
    return POS[L - m];
}

void finish_read(const read_model& rm, const base_change* changes, int32_t n, int32_t first, int32_t m, char* bases,
                 char* qual) {
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = changes[k].base - first;
        if (i >= 0 && i < m) bases[i] = changes[k].to;
    }
    const char quality = rm.quality;
    for (int32_t i = 0; i < m; ++i) qual[i] = bases[i] == 'N' ? '#' : quality;
}

}  // namespace fragsim
