// The start of every run: the three standard descriptors made sure of, the
// file-size signal ignored, and no standard stream on a file of the run.
#include "common/run_start.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "common/file_identity.h"
#include "common/file_writer.h"

namespace common {

namespace {

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Opens /dev/null for reading as descriptor fd, the lowest free number once
// the lower ones are open. Without it no file of the run is safe from
// console text, so the run does not start.
void hold_closed_descriptor(int fd) {
    if (open("/dev/null", O_RDONLY) != fd) _exit(1);
}

// The file of the run that a standard stream is, when the stream is a
// regular file; nullptr when none.
const run_file_name* file_of_run(int fd, std::span<const run_file_name> files) {
    const std::optional<file_identity> stream = identity_of(fd);
    if (!stream || !stream->regular) return nullptr;
    for (const run_file_name& f : files)
        if (identity_of(std::string(f.path).c_str()) == stream) return &f;
    return nullptr;
}

}  // namespace

void prepare_process() {
    // In ascending order: the opening takes the lowest free number.
    for (int fd = 0; fd <= 2; ++fd)
        if (!is_open(fd)) hold_closed_descriptor(fd);
    signal(SIGXFSZ, SIG_IGN);
}

bool console_on_regular_file() {
    const auto regular = [](int fd) {
        const std::optional<file_identity> id = identity_of(fd);
        return id && id->regular;
    };
    return regular(1) || regular(2);
}

void refuse_console_on_run_files(std::span<const run_file_name> files, std::string_view lead, std::string_view tail) {
    const run_file_name* out = file_of_run(1, files);
    const run_file_name* err = file_of_run(2, files);
    if (!out && !err) return;
    if (out && err) _exit(1);  // the message would land in a file of the run
    std::string message(lead);
    message += out ? "standard output" : "standard error";
    message += " is the same file as ";
    message += (out ? out : err)->role;
    message += ' ';
    message += (out ? out : err)->path;
    message += tail;
    write_all(out ? 2 : 1, message.data(), message.size());  // nothing more can be told when it fails
    _exit(1);
}

}  // namespace common
