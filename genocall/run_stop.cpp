// The error messages of a genocall run, the status of a run that stops after
// one, the check of the console, and the end of a run whose memory ran out.
#include "genocall/run_stop.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace genocall {

bool console_written() {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (flushed && !std::ferror(stdout)) return true;
    // A failure met by an earlier write leaves its reason unknown here.
    if (!flushed && reason != 0)
        std::fprintf(stderr, "\nERROR: standard output cannot be written: %s\n", std::strerror(reason));
    else
        std::fprintf(stderr, "\nERROR: standard output cannot be written\n");
    return false;
}

bool fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    return false;
}

bool fail_on_stderr(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    return false;
}

int stopped() {
    // The exit that follows flushes every open stdio file, so the lines
    // already written stay.
    (void)console_written();
    return 1;
}

void stop_insufficient_memory() {
    std::printf("\nInsufficient memory \n");
    std::exit(stopped());
}

}  // namespace genocall
