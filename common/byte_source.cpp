// The read-ahead of an input file: plain blocks, or gzip data decoded with
// zlib's inflate member by member, each member checked against its trailer
// and anything after the last one refused.
#include "common/byte_source.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace common {

namespace {

constexpr size_t raw_size = size_t{1} << 17;  // compressed bytes read at a time

bool begins_gzip_member(const z_stream& z) { return z.avail_in >= 2 && z.next_in[0] == 0x1f && z.next_in[1] == 0x8b; }

}  // namespace

byte_source::~byte_source() { close(); }

bool byte_source::open(const char* path, source_form form, size_t block) {
    close();
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    attach(fd, form, block);
    owns_fd_ = true;
    return true;
}

void byte_source::attach(int fd, source_form form, size_t block) {
    close();
    fd_ = fd;
    form_ = form;
    block_ = block;
}

bool byte_source::close() {
    if (inflater_ != nullptr) {
        inflateEnd(inflater_);
        std::free(inflater_);
        inflater_ = nullptr;
    }
    std::free(raw_);
    std::free(data_);
    raw_ = nullptr;
    data_ = nullptr;
    // An interrupted close has done its work.
    const bool closed = !owns_fd_ || ::close(fd_) == 0 || errno == EINTR;
    fd_ = -1;
    owns_fd_ = false;
    pos_ = end_ = 0;
    file_ended_ = looked_ = in_member_ = false;
    fault_ = read_fault::none;
    return closed;
}

// One read of the system, retried when interrupted. A failure that follows
// bytes already read is left for the next read to meet, so that those bytes
// are taken first.
size_t byte_source::read_some(void* into, size_t size, bool after_bytes) {
    for (;;) {
        const ssize_t n = ::read(fd_, into, size);
        if (n > 0) return static_cast<size_t>(n);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || !after_bytes) {
            file_ended_ = true;
            if (n < 0) fault_ = read_fault::read_error;
        }
        return 0;
    }
}

size_t byte_source::read_file(void* into, size_t size) {
    char* p = static_cast<char*>(into);
    size_t got = 0;
    while (got < size && !file_ended_) {
        const size_t n = read_some(p + got, size - got, got > 0);
        if (n == 0) break;
        got += n;
    }
    return got;
}

// At least two compressed bytes in the input, unless the file ends first:
// enough to tell whether a gzip member begins there.
void byte_source::want_two_raw_bytes() {
    z_stream& z = *inflater_;
    if (z.avail_in >= 2 || file_ended_) return;
    if (z.avail_in == 1) raw_[0] = z.next_in[0];
    z.next_in = raw_;
    while (z.avail_in < 2 && !file_ended_)
        z.avail_in += static_cast<uInt>(read_file(raw_ + z.avail_in, raw_size - z.avail_in));
}

// Decodes from here on when the file begins with a gzip member; otherwise
// hands on the bytes read to look as they stand. True when bytes are ready.
bool byte_source::look_at_start() {
    looked_ = true;
    raw_ = static_cast<unsigned char*>(allocate_unfilled_or_end(raw_size, out_of_memory_));
    inflater_ = static_cast<z_stream*>(allocate_or_end(1, sizeof(z_stream), out_of_memory_));
    // Gzip members only (window bits 15 + 16), each checked against its trailer.
    if (inflateInit2(inflater_, 15 + 16) != Z_OK) out_of_memory_();
    want_two_raw_bytes();
    z_stream& z = *inflater_;
    if (begins_gzip_member(z)) {
        in_member_ = true;
        return false;
    }
    std::memcpy(data_, z.next_in, z.avail_in);
    end_ = z.avail_in;
    inflateEnd(inflater_);
    std::free(inflater_);
    inflater_ = nullptr;
    return end_ > 0;
}

// Decodes gzip data into the buffer until some bytes are there, the data
// ends or a fault is met.
size_t byte_source::decode() {
    z_stream& z = *inflater_;
    z.next_out = reinterpret_cast<Bytef*>(data_);
    z.avail_out = static_cast<uInt>(block_);
    while (z.avail_out == block_ && fault_ == read_fault::none) {
        if (!in_member_) {
            // After a member the file ends, or another member begins.
            want_two_raw_bytes();
            if (fault_ != read_fault::none || z.avail_in == 0) break;
            if (!begins_gzip_member(z)) {
                fault_ = read_fault::trailing_bytes;
                break;
            }
            inflateReset(&z);
            in_member_ = true;
        }
        if (z.avail_in == 0) {
            if (file_ended_) {
                fault_ = read_fault::read_error;  // cut short inside a member
                break;
            }
            z.next_in = raw_;
            z.avail_in = static_cast<uInt>(read_file(raw_, raw_size));
            continue;
        }
        const int status = inflate(&z, Z_NO_FLUSH);
        if (status == Z_STREAM_END)
            in_member_ = false;
        else if (status == Z_MEM_ERROR)
            out_of_memory_();
        else if (status != Z_OK)
            fault_ = read_fault::read_error;  // damaged data, or a check value that fails
    }
    return block_ - z.avail_out;
}

bool byte_source::refill() {
    pos_ = end_ = 0;
    if (fd_ < 0 || fault_ != read_fault::none) return false;
    if (data_ == nullptr) data_ = static_cast<char*>(allocate_unfilled_or_end(block_, out_of_memory_));
    if (form_ == source_form::gzip_when_marked && !looked_ && look_at_start()) return true;
    if (inflater_ != nullptr)
        end_ = decode();
    else if (!file_ended_)
        end_ = read_some(data_, block_, false);
    return end_ > 0;
}

size_t byte_source::read_bytes(void* data, size_t size) {
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < size) {
        if (pos_ == end_) {
            // Large reads of a plain file go straight into the caller's memory.
            if (size - done >= block_ && form_ == source_form::plain && !file_ended_ && fault_ == read_fault::none &&
                fd_ >= 0) {
                const size_t n = read_some(p + done, size - done, false);
                done += n;
                if (n == 0) break;
                continue;
            }
            if (!refill()) break;
        }
        const size_t n = std::min(size - done, end_ - pos_);
        std::memcpy(p + done, data_ + pos_, n);
        pos_ += n;
        done += n;
    }
    return done;
}

size_t byte_source::skip_bytes(size_t size) {
    size_t done = 0;
    while (done < size) {
        if (pos_ == end_ && !refill()) break;
        const size_t n = std::min(size - done, end_ - pos_);
        pos_ += n;
        done += n;
    }
    return done;
}

}  // namespace common
