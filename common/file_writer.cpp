// The checked buffered writer: the cut at the first write, the buffer and
// its flushes, writes larger than the buffer, and the completion at the end.
#include "common/file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace common {

bool write_all(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

namespace {
bool is_regular(int fd) {
    struct stat st {};
    return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

file_writer::~file_writer() {
    if (owns_fd_) ::close(fd_);
    std::free(out_);
}

bool file_writer::create(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    attach(fd, false);
    owns_fd_ = true;
    return true;
}

void file_writer::attach(int fd, bool cut_at_first_write) {
    fd_ = fd;
    owns_fd_ = false;
    cut_pending_ = cut_at_first_write;
    written_ = false;
    failed_ = false;
    completed_ = false;
    used_ = 0;
}

void file_writer::detach() {
    fd_ = -1;
    owns_fd_ = false;
    used_ = 0;
}

bool file_writer::close() {
    bool ok = flush();
    if (owns_fd_) {
        // Some file systems report a failed write only here. The descriptor
        // is gone whatever the result; an interrupted close has done its work.
        if (::close(fd_) != 0 && errno != EINTR) ok = false;
    }
    detach();
    return ok;
}

bool file_writer::flush() {
    if (failed_) return false;
    if (completed_) {
        used_ = 0;
        return true;
    }
    if (!written_) return true;  // a file the run never writes keeps its contents
    if (cut_pending_) {
        // The first write replaces what an earlier run left. Devices and pipes
        // cannot be cut and need not be.
        if (is_regular(fd_) && ftruncate(fd_, 0) != 0) {
            failed_ = true;
            return false;
        }
        cut_pending_ = false;
    }
    const size_t n = used_;
    used_ = 0;
    if (n > 0 && !write_all(fd_, out_, n)) {
        failed_ = true;
        return false;
    }
    return true;
}

char* file_writer::room(size_t size) {
    written_ = true;
    if (out_ && capacity_ - used_ >= size) return out_ + used_;
    if (used_ > 0 && !flush()) return nullptr;
    if (!out_ || capacity_ < size) {
        // Once; the file keeps the larger buffer.
        const size_t capacity = std::max(buffer_size, size);
        char* p = static_cast<char*>(std::realloc(out_, capacity));
        if (!p) return nullptr;
        out_ = p;
        capacity_ = capacity;
    }
    return out_ + used_;
}

bool file_writer::append(std::string_view head, std::string_view tail) {
    const size_t size = head.size() + tail.size();
    if (size > buffer_size) {
        // A copy would gain nothing.
        written_ = true;
        const bool ok =
            flush() &&
            (completed_ || (write_all(fd_, head.data(), head.size()) && write_all(fd_, tail.data(), tail.size())));
        if (!ok) failed_ = true;
        return ok;
    }
    char* out = room(size);
    if (!out) return false;
    if (!head.empty()) std::memcpy(out, head.data(), head.size());
    if (!tail.empty()) std::memcpy(out + head.size(), tail.data(), tail.size());
    used_ += size;
    return true;
}

bool file_writer::empty_now() {
    if (!is_regular(fd_) || ftruncate(fd_, 0) == 0) return true;
    failed_ = true;
    return false;
}

bool file_writer::complete() {
    if (fd_ < 0) return true;
    const bool ok = flush();
    completed_ = true;
    return ok;
}

}  // namespace common
