// The start of every run: the three standard descriptors made sure of, the
// file-size signal ignored, and no standard stream on a file of the run.
#include "common/run_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace common {

namespace {

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Opens /dev/null for reading as descriptor fd, the lowest free number once
// the lower ones are open. Without it no file of the run is safe from
// console text, so the run does not start.
void hold_closed_descriptor(int fd) {
    if (open("/dev/null", O_RDONLY) != fd) _exit(1);
}

// A standard stream, when it is a regular file.
struct console_stream {
    bool regular = false;
    struct stat st {};
    explicit console_stream(int fd) { regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode); }
    bool is(const struct stat& other) const {
        return regular && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
    }
};

// The file of the run that the stream is; nullptr when none.
const run_file_name* file_of_run(const console_stream& stream, std::span<const run_file_name> files) {
    if (!stream.regular) return nullptr;
    for (const run_file_name& f : files) {
        struct stat st {};
        if (stat(std::string(f.path).c_str(), &st) == 0 && stream.is(st)) return &f;
    }
    return nullptr;
}

}  // namespace

void prepare_process() {
    // In ascending order: the opening takes the lowest free number.
    for (int fd = 0; fd <= 2; ++fd)
        if (!is_open(fd)) hold_closed_descriptor(fd);
    signal(SIGXFSZ, SIG_IGN);
}

bool console_on_regular_file() { return console_stream(1).regular || console_stream(2).regular; }

void refuse_console_on_run_files(std::span<const run_file_name> files, std::string_view lead, std::string_view tail) {
    const run_file_name* out = file_of_run(console_stream(1), files);
    const run_file_name* err = file_of_run(console_stream(2), files);
    if (!out && !err) return;
    if (out && err) _exit(1);  // the message would land in a file of the run
    std::string message(lead);
    message += out ? "standard output" : "standard error";
    message += " is the same file as ";
    message += (out ? out : err)->role;
    message += ' ';
    message += (out ? out : err)->path;
    message += tail;
    const int fd = out ? 2 : 1;
    for (size_t done = 0; done < message.size();) {
        const ssize_t n = write(fd, message.data() + done, message.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    _exit(1);
}

}  // namespace common
