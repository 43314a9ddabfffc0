#pragma once
// A file written through one buffer, every write of the system checked.
//
// The writer reports a failure (false) and leaves the consequence to its
// owner. Once a write has failed the file counts as failed for good; once it
// is completed at the end of a run, what is still written to it is dropped,
// so that the end never cuts a record. The writer takes no lock: an owner
// whose file other threads write holds its own around every call.
#include <cstddef>
#include <string_view>

namespace common {

/// Writes size bytes from data to fd whole, again where a write was
/// interrupted or took only part; false when the system refuses.
bool write_all(int fd, const char* data, size_t size);

class file_writer {
public:
    file_writer() = default;
    ~file_writer();
    file_writer(const file_writer&) = delete;
    file_writer& operator=(const file_writer&) = delete;

    /// Opens path for writing, made when missing and emptied now; false, with
    /// errno set, when it cannot be opened. The writer closes the file.
    bool create(const char* path);
    /// Writes to fd, a file its owner keeps open and closes. With
    /// cut_at_first_write a regular file is emptied by the first write, so a
    /// file the run never writes keeps what it held.
    void attach(int fd, bool cut_at_first_write);
    /// Writes what is buffered and lets go of the file, closing it when the
    /// writer opened it; false when either fails.
    bool close();
    /// Lets go of the file without writing what is buffered.
    void detach();

    bool failed() const { return failed_; }

    /// Appends the bytes of head and tail whole to the buffer, or, when they
    /// are larger than the whole buffer, writes them after the buffered bytes
    /// straight to the file. False when a write failed (failed()) or no
    /// buffer could be had.
    bool append(std::string_view head, std::string_view tail = {});
    /// Room for size more bytes at the end of the buffer, the buffered bytes
    /// written first when they leave too little; a room larger than the
    /// buffer gets a buffer of its size. nullptr as append gives false.
    char* room(size_t size);
    /// The first n bytes of the last room hold what is to be written.
    void commit(size_t n) { used_ += n; }
    /// Hands the buffered bytes to the operating system.
    bool flush();
    /// Empties a regular file now, as its first write would; devices and
    /// pipes are left as they are.
    bool empty_now();
    /// Writes what is buffered for the last time: from now on what is written
    /// is dropped. False when the file could not be completed (an earlier
    /// failure included).
    bool complete();

    /// Size of the buffer.
    static constexpr size_t buffer_size = size_t{1} << 20;

private:
    int fd_ = -1;
    bool owns_fd_ = false;
    bool cut_pending_ = false;  // first write still has to cut the file
    bool written_ = false;      // something was written since the file was taken on
    bool failed_ = false;       // a write was refused
    bool completed_ = false;    // complete() was called: later bytes are dropped
    char* out_ = nullptr;       // allocated at the first write
    size_t capacity_ = 0, used_ = 0;
};

}  // namespace common
