// The unit file: opening with its check among the run's files, the writes
// under the file's lock, the reads, the completion of a file at the end of
// the run, and the fatal errors of each; the console as unit 6.
#include "common/unit_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace common {

namespace {

class console_unit : public unit_file {
public:
    console_unit() : unit_file(6, "stdout", 1) {}
};

}  // namespace

unit_file& console_file() {
    static console_unit console;
    return console;
}

unit_file::unit_file(int unit, std::string path, int fd) : run_file(unit, std::move(path)), fd_(fd) {
    is_console_ = true;
    out_.attach(fd, false);
    register_console(*this);
}

unit_file::~unit_file() {
    if (is_console_) return;
    // Out of the registry first, so that an end of the run on another thread
    // never completes the file while it is being taken apart.
    leave_run_file(*this);
    if (fd_ >= 0) {
        out_.flush();
        ::close(fd_);
    }
}

void unit_file::open(file_use use) {
    struct stat st {};
    int fd;
    int reason = 0;  // errno of the refused opening
    if (stat(path().c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        // Held open for both directions, a pipe would count this run as one
        // of its own writers and never show its end: an input reads from it
        // alone, an output writes to it alone.
        fd = ::open(path().c_str(), (use == file_use::input ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        reason = errno;
    } else {
        fd = ::open(path().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        reason = errno;
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR))
            fd = ::open(path().c_str(), O_RDONLY | O_CLOEXEC);
    }
    const bool have_st = fd >= 0 && fstat(fd, &st) == 0;
    if (have_st && S_ISDIR(st.st_mode)) {
        ::close(fd);
        fd = -1;
        reason = EISDIR;
    }
    if (fd < 0) fatal_open_error(unit(), path(), reason);
    fd_ = fd;
    out_.attach(fd, true);
    // Small inputs get a small read buffer; the buffers are allocated at the
    // first read and the first write.
    size_t block = read_buffer_size;
    if (have_st && S_ISREG(st.st_mode) && st.st_size < static_cast<off_t>(read_buffer_size))
        block = std::max<size_t>(4096, static_cast<size_t>(st.st_size) + 1);
    in_.attach(fd, source_form::plain, block);
    // Opening changes no file that exists; the check comes before anything
    // is read, written or cut.
    enter_run_file(*this, identity_of(fd), use == file_use::input);
}

void unit_file::close() {
    if (fd_ < 0) return;
    flush();
    close_run_file(*this);
    // Some file systems report a failed write only here. The descriptor is
    // gone whatever the result; an interrupted close has done its work.
    const int fd = fd_;
    fd_ = -1;
    out_.detach();
    in_.close();
    if (::close(fd) != 0 && errno != EINTR) write_failed();
}

void unit_file::empty() {
    bool ok;
    {
        std::lock_guard<std::mutex> g(lock_);
        ok = out_.empty_now();  // a failure is told once, by the end
    }
    if (!ok) write_failed();
}

void unit_file::write_failed() { fatal_io_error(error_write, "error during write", unit(), path()); }

void unit_file::read_failed() { fatal_io_error(error_read, "error during read", unit(), path()); }

void unit_file::flush() {
    bool ok;
    {
        std::lock_guard<std::mutex> g(lock_);
        ok = out_.flush();
    }
    if (!ok) write_failed();
}

// The bytes of one call, under the lock; the console hands every call on at
// once. The lock goes before the run ends, since the end completes this file
// too.
void unit_file::append(std::string_view head, std::string_view tail) {
    bool ok, no_memory = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        ok = out_.append(head, tail);
        if (!ok) no_memory = !out_.failed();
        if (ok && is_console_) ok = out_.flush();
    }
    if (no_memory) out_of_memory();
    if (!ok) write_failed();
}

void unit_file::write_bytes(const void* data, size_t size) {
    append(std::string_view(static_cast<const char*>(data), size));
}

void unit_file::write_line(std::string_view text) { append(text, "\n"); }

void unit_file::write_text(std::string_view text) { append(text); }

bool unit_file::complete_at_end() {
    if (fd_ < 0) return true;
    // The end may come while another thread holds the lock for one record;
    // that record is finished quickly, so waiting for the lock is safe. A
    // file whose write failed earlier is not complete either, also when the
    // thread that met the failure is still on its way to its own end.
    std::lock_guard<std::mutex> g(lock_);
    return out_.complete();
}

record_room::record_room(unit_file& file, size_t size) : file_(file), used_(size) {
    file.lock_.lock();
    begin_ = file.out_.room(size);
    if (begin_) return;
    // No room: the lock goes before the run ends, since the end completes
    // this file too.
    const bool write_error = file.out_.failed();
    file.lock_.unlock();
    if (write_error) file.write_failed();
    out_of_memory();
}

record_room::~record_room() {
    file_.out_.commit(used_);
    const bool ok = !file_.is_console_ || file_.out_.flush();
    file_.lock_.unlock();
    if (!ok) file_.write_failed();
}

void fatal_end_of_file(const unit_file& file) {
    fatal_io_error(error_end_of_file, "end-of-file during read", file.unit(), file.path());
}

void fatal_conversion_error(const unit_file& file) {
    fatal_io_error(error_conversion, "input conversion error", file.unit(), file.path());
}

}  // namespace common
