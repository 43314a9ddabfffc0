/*
 * Builds program inputs as raw bytes. le32 copies an int32's four bytes in memory order, and
 * record_of frames data between two copies of its byte count. reference_unf_of stacks such records
 * into a whole file. random_bases gives base text that depends only on its seed, and gzip_member
 * compresses text into a single gzip member.
 */
#include "binary_inputs.h"

#include <zlib.h>

namespace test_support {

std::string le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

std::string record_of(std::string_view data) {
    // For example, 6 bytes of data become 4 + 6 + 4 = 14 bytes, and a single int32 becomes a
    // 12-byte record.
    const std::string count = le32(static_cast<int32_t>(data.size()));
    return count + std::string(data) + count;
}

std::string int_record(int32_t v) { return record_of(le32(v)); }

std::string reference_unf_of(const std::vector<std::string>& chromosomes) {
    std::string out = int_record(static_cast<int32_t>(chromosomes.size()));
    for (const auto& c : chromosomes) out += int_record(static_cast<int32_t>(c.size()));
    for (const auto& c : chromosomes) out += record_of(c);
    return out;
}

std::string random_bases(size_t n, uint32_t seed) {
    std::string s(n, 'A');
    for (auto& ch : s) {
        seed = seed * 1664525u + 1013904223u;
        // Shifting right by 30 keeps the top two bits of the 32-bit state, 0 to 3, which index
        // "ACGT". The same seed and length always give the same text.
        ch = "ACGT"[seed >> 30];
    }
    return s;
}

std::string gzip_member(const std::string& text) {
    // compressBound bounds zlib-wrapped output; the 64 extra bytes cover the larger gzip header
    // and trailer, so one deflate call with Z_FINISH has room for everything.
    std::string out(compressBound(static_cast<uLong>(text.size())) + 64, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);  // window bits 15 + 16: gzip
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Shrinks the buffer to the bytes deflate actually wrote.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace test_support
