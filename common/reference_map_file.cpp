// reference.unf: the chromosome count, the lengths and the bases of each
// chromosome as records, written and read back.
#include "common/reference_map_file.h"

#include <algorithm>

#include "common/record_file.h"

namespace common {

void write_reference_map(unit_file& file, int32_t nchrom, const table<int32_t>& CHROLEN, const matrix<char>& REFERENCE,
                         int64_t piece_limit) {
    // Each chromosome straight from its column of the map, in writes of 4 MiB.
    constexpr int64_t step = int64_t{4} << 20;
    write_record(file, {bytes_of(nchrom)});
    for (int32_t i = 1; i <= nchrom; ++i) write_record(file, {bytes_of(CHROLEN[i])});
    for (int32_t i = 1; i <= nchrom; ++i) {
        const int64_t n = std::max(CHROLEN[i], 0);
        record_stream record(file, n, piece_limit);
        for (int64_t at = 0; at < n; at += step)
            record.write(REFERENCE.column(i) + at, static_cast<size_t>(std::min(step, n - at)));
        record.finish();
    }
}

int32_t read_map_number(unit_file& file) {
    int32_t n = 0;
    read_record(file, {into(n)});
    return n;
}

void read_map_chromosome(unit_file& file, char* dest, int32_t length) { read_record(file, {into(dest, length)}); }

}  // namespace common
