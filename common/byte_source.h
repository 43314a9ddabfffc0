#pragma once
// The bytes of an input file, read ahead in blocks: as they stand, or, for a
// file that begins with the gzip magic bytes, decoded member by member. zlib's
// inflate is driven here directly, not through gzopen and gzgets: the gz
// layer passes over trailing data that is not a gzip member and reports a
// clean end, whereas a file with such bytes after its last member is damaged
// or not what it claims, and must be refused. Every member is checked against
// its trailer.
//
// A source reports what went wrong with the reading (fault()) and leaves the
// consequence to its owner; memory it cannot have ends the run through the
// end its owner gives.
#include <cstddef>
#include <string_view>

#include "common/allocation.h"

struct z_stream_s;

namespace common {

/// Why a source stopped before the end of its file.
enum class read_fault {
    none,
    read_error,      // the file could not be read, or its gzip data is damaged or cut short
    trailing_bytes,  // bytes after the last gzip member that do not begin another member
};

/// How the bytes of the file are taken.
enum class source_form {
    plain,             // as they stand
    gzip_when_marked,  // decoded when the file begins with the gzip magic bytes, else as they stand
};

class byte_source {
public:
    explicit byte_source(memory_end out_of_memory) : out_of_memory_(out_of_memory) {}
    ~byte_source();
    byte_source(const byte_source&) = delete;
    byte_source& operator=(const byte_source&) = delete;

    /// Opens path for reading; false, with errno set, when it cannot be
    /// opened. The source closes the file.
    bool open(const char* path, source_form form = source_form::plain, size_t block = default_block);
    /// Reads from fd, a file its owner keeps open and closes; block is the
    /// size of the read-ahead buffer.
    void attach(int fd, source_form form = source_form::plain, size_t block = default_block);
    /// Releases the buffers and, when the source opened the file, closes it;
    /// false when that closing failed. A source never opened closes as true.
    bool close();
    bool is_open() const { return fd_ >= 0; }

    /// The bytes read ahead and not yet taken, filled from the file when none
    /// are left; empty at the end of the file or at a fault.
    std::string_view window() {
        if (pos_ == end_ && !refill()) return {};
        return std::string_view(data_ + pos_, end_ - pos_);
    }
    /// Takes the first n bytes of window().
    void take(size_t n) { pos_ += n; }
    /// Up to size bytes; fewer only at the end of the file or at a fault.
    /// A large read of a plain file goes straight into the caller's memory.
    size_t read_bytes(void* data, size_t size);
    /// Passes over size bytes; returns how many there were.
    size_t skip_bytes(size_t size);

    read_fault fault() const { return fault_; }
    bool failed() const { return fault_ != read_fault::none; }

    /// Size of the read-ahead buffer unless the owner asks for another.
    static constexpr size_t default_block = size_t{1} << 20;

private:
    bool refill();
    size_t read_some(void* into, size_t size, bool after_bytes);
    size_t read_file(void* into, size_t size);  // the whole request unless the file ends or fails first
    void want_two_raw_bytes();
    bool look_at_start();  // decoding from here on when a gzip member begins the file
    size_t decode();

    memory_end out_of_memory_;
    int fd_ = -1;
    bool owns_fd_ = false;
    source_form form_ = source_form::plain;
    size_t block_ = default_block;
    char* data_ = nullptr;  // bytes ready for the owner, allocated at the first read
    size_t pos_ = 0, end_ = 0;
    bool file_ended_ = false;         // the file's last byte has been read
    bool looked_ = false;             // the start of a gzip_when_marked file was examined
    z_stream_s* inflater_ = nullptr;  // while gzip data is decoded
    unsigned char* raw_ = nullptr;    // compressed bytes read from the file
    bool in_member_ = false;          // inside a gzip member (header to trailer)
    read_fault fault_ = read_fault::none;
};

}  // namespace common
