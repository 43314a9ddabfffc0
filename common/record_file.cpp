// Binary record files: each record framed by its byte count before and
// after, a long one split into signed subrecords; the writer and the reader
// with its fatal ends.
#include "common/record_file.h"

#include <algorithm>
#include <cstring>

#include "common/run_end.h"
#include "common/unit_file.h"

namespace common {

namespace {
// The count as 4 little-endian bytes of an int32; callers pass at most the piece limit, so it
// fits.
void put_count(unit_file& file, int64_t count) {
    char c[4];
    put_le(c, static_cast<int32_t>(count));
    file.write_bytes(c, 4);
}
}  // namespace

// Writes the first leading count at once. A size of 0 gives one empty piece whose leading count is
// 0.
record_stream::record_stream(unit_file& file, int64_t size, int64_t piece_limit)
    : file_(file), limit_(piece_limit), left_(size) {
    start_piece();
}

// A negative leading count: another piece of the record follows.
void record_stream::start_piece() {
    // For example, 10 bytes left and a limit of 4 gives a piece of 4 with leading count -4, since
    // more follows; a last piece of 2 gets +2.
    piece_ = in_piece_ = std::min(left_, limit_);
    put_count(file_, piece_ == left_ ? piece_ : -piece_);
}

void record_stream::write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // Takes no more than both the rest of the current piece and the caller's bytes allow.
        const size_t take = static_cast<size_t>(std::min<int64_t>(in_piece_, static_cast<int64_t>(size)));
        file_.write_bytes(p, take);
        p += take;
        size -= take;
        in_piece_ -= static_cast<int64_t>(take);
        left_ -= static_cast<int64_t>(take);
        // The check on left_ keeps the last piece open, so no empty piece is started; the caller's
        // finish writes its trailing count.
        if (in_piece_ == 0 && left_ > 0) {
            finish();
            start_piece();
        }
    }
}

// A negative trailing count: the piece continues an earlier one.
void record_stream::finish() {
    // Only the first piece has a positive trailing count.
    put_count(file_, first_ ? piece_ : -piece_);
    first_ = false;
}

void write_record(unit_file& file, std::span<const out_bytes> parts, int64_t piece_limit) {
    int64_t total = 0;
    for (const auto& p : parts) total += static_cast<int64_t>(p.size);
    // A record that fits the file's buffer is laid out whole in one reserved room. Any other
    // record is streamed count by count.
    if (total <= piece_limit && framed_size(static_cast<size_t>(total)) <= unit_file::buffer_size) {
        record_room room(file, framed_size(static_cast<size_t>(total)));
        put_record(room.data(), parts);
        return;
    }
    record_stream record(file, total, piece_limit);
    for (const auto& p : parts) record.write(p.data, p.size);
    record.finish();
}

char* put_chained_record(char* out, const char* data, int64_t n, int64_t piece_limit) {
    int64_t left = n;
    bool first = true;
    // The do-while writes one piece even for n of 0, giving 8 bytes as chained_size says. With n
    // 10 and a limit of 4, the leading counts are -4, -4, 2 and the trailing counts 4, -4, -2.
    do {
        const int64_t piece = std::min(left, piece_limit);
        const bool last = piece == left;
        out = put_le(out, static_cast<int32_t>(last ? piece : -piece));
        if (piece > 0) std::memcpy(out, data, static_cast<size_t>(piece));
        out += piece;
        data += piece;
        out = put_le(out, static_cast<int32_t>(first ? piece : -piece));
        first = false;
        left -= piece;
    } while (left > 0);
    return out;
}

void read_record(unit_file& file, std::span<const in_bytes> items) {
    // Zero-size items are passed over here and after each filled item, so offset never rests at an
    // item's end.
    size_t item = 0, offset = 0;
    while (item < items.size() && items[item].size == 0) ++item;
    for (;;) {
        int32_t lead = 0;
        const size_t got = file.read_bytes(&lead, 4);
        if (got < 4) fatal_end_of_file(file);
        int64_t size = lead < 0 ? -static_cast<int64_t>(lead) : lead;
        // Hand the piece to the items in order.
        while (size > 0 && item < items.size()) {
            const in_bytes& it = items[item];
            const size_t take = static_cast<size_t>(std::min<int64_t>(size, static_cast<int64_t>(it.size - offset)));
            if (file.read_bytes(static_cast<char*>(it.data) + offset, take) < take) fatal_end_of_file(file);
            offset += take;
            size -= static_cast<int64_t>(take);
            if (offset == it.size) {
                ++item;
                offset = 0;
                while (item < items.size() && items[item].size == 0) ++item;
            }
        }
        // Piece bytes beyond the last item are skipped, not read.
        if (size > 0 && file.skip_bytes(static_cast<size_t>(size)) < static_cast<size_t>(size)) fatal_end_of_file(file);
        int32_t trail = 0;
        // The trailing count is only read past; the leading count alone decides whether the chain
        // goes on.
        if (file.read_bytes(&trail, 4) < 4) fatal_end_of_file(file);
        if (lead >= 0) break;
    }
    // The chain ended before every item was filled.
    if (item < items.size())
        fatal_io_error(error_record_too_short, "input statement requires too much data", file.unit(), file.path());
}

}  // namespace common
