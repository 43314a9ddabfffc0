// The ends of a run: the one place where every end completes the run's files
// and the console before the process exits, the one composition of a fatal
// error's line, and the ends built on them (plain, coded, status, stops,
// fatal errors, memory).
#include "common/run_end.h"

#include <unistd.h>

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/file_writer.h"
#include "common/run_files.h"

namespace common {

namespace {

std::mutex& end_lock() {
    static std::mutex m;
    return m;
}

void write_stderr(const std::string& text) { write_all(2, text.data(), text.size()); }

// The line of fatal error number on standard error.
std::string fatal_line(int number, const std::string& message) {
    return "Fatal error " + std::to_string(number) + ": " + message + "\n";
}

std::string io_message(const char* what, int unit, const std::string& path) {
    return std::string(what) + ", unit " + std::to_string(unit) + ", file " + path;
}

// Completes every open file, then the console, writes error_text and the
// lines of the files that could not be completed, and leaves with status.
// Only one thread ever gets past the end's lock; a second thread ending at
// the same time waits there until the process is gone. Both locks are held
// until then: the other threads go on running, and a file that one of them
// closes or destroys meanwhile waits, so no file is completed after its end.
[[noreturn]] void finish(int status, const std::string& error_text, bool fatal = false) {
    std::unique_lock<std::mutex> ending(end_lock());
    std::vector<const run_file*> failed;
    const std::unique_lock<std::mutex> files = complete_open_files(failed);
    std::string failures;
    for (const run_file* f : failed) {
        // A write error that is this very end is told once.
        const std::string failure = fatal_line(error_write, io_message("error during write", f->unit(), f->path()));
        if (failure != error_text) failures += failure;
    }
    if (!error_text.empty()) write_stderr(error_text);
    // A file that could not be completed is the write error it is, whatever
    // the end: a normal one, or a check's stop that came after the records
    // were written. Only a fatal error keeps its own number.
    if (!failures.empty()) {
        write_stderr(failures);
        if (!fatal) status = error_write;
    }
    leave_process(status);
}

}  // namespace

void plain_end() { finish(0, ""); }

void end_with_code(int code) { finish(code & 0xff, std::to_string(code) + "\n"); }

void exit_with_status(int status) { finish(status, ""); }

void stop_run() { finish(1, ""); }

void stop_with_whole_line(std::string_view message, line_start start) {
    std::string line;
    if (start == line_start::blank) line += ' ';
    line += message;
    write_whole_line(line);
    stop_run();
}

void fatal_error(int number, const std::string& message) { finish(number, fatal_line(number, message), true); }

void fatal_io_error(int number, const char* what, int unit, const std::string& path) {
    fatal_error(number, io_message(what, unit, path));
}

void fatal_open_error(int unit, const std::string& path, int error_number) {
    finish(error_permission,
           fatal_line(error_permission, io_message("permission to access file denied", unit, path)) + path + ": " +
               std::strerror(error_number) + "\n",
           true);
}

void out_of_memory() { fatal_error(error_memory, "insufficient virtual memory"); }

namespace {
// The handler of a failed allocation. The end itself allocates a little; a
// second failure on the same thread on its way out ends at once, with a text
// that needs no memory.
void memory_ran_out() {
    thread_local bool ending = false;
    if (ending) {
        static const char text[] = "Fatal error 41: insufficient virtual memory\n";
        [[maybe_unused]] ssize_t n = ::write(2, text, sizeof text - 1);
        leave_process(error_memory);
    }
    ending = true;
    out_of_memory();
}
}  // namespace

void end_run_when_memory_runs_out() { std::set_new_handler(memory_ran_out); }

void refuse_arguments(int argc, const std::string& program, const std::string& options_file) {
    if (argc <= 1) return;
    write_stderr(program + " takes no arguments: it reads its options from " + options_file +
                 " in the working directory\n");
    leave_process(1);
}

}  // namespace common
