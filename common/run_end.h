#pragma once
// The ways a run of kmerbank or fragsim ends. Every end completes every open
// file of the run and then the console (run_files.h) before the process
// exits, also when the end is called from a worker thread. A file that cannot
// be completed at the end is fatal error 38: it gives the status of every end
// but a fatal error, whose own number stands.
#include <string>
#include <string_view>

#include "common/free_format_writer.h"

namespace common {

/// Normal end: status 0, nothing printed.
[[noreturn]] void plain_end();

/// End with code c: the digits of c on their own line of standard error,
/// status c (the shell keeps the low 8 bits: 261 is seen as 5).
[[noreturn]] void end_with_code(int code);

/// Exit with status n, printing nothing.
[[noreturn]] void exit_with_status(int status);

/// End after a check of the program has printed its own message line:
/// exit status 1, so a failed run never reports success.
[[noreturn]] void stop_run();

/// A check that stops the run: one free-format line of the values on the
/// console, then the end with exit status 1.
template <typename... Values>
[[noreturn]] void stop_with(const Values&... values) {
    write_free(values...);
    stop_run();
}

/// Where the console line of stop_with_whole_line starts.
enum class line_start {
    blank,     // with the one blank of a free-format line (kmerbank's checks)
    as_given,  // with the message's first character, as a fixed-width line (fragsim's records)
};
/// A check that stops the run: one console line of the message, written
/// whole and never wrapped at 80 characters (for messages whose numbers can
/// make them longer than one free-format line), then the end with exit
/// status 1.
[[noreturn]] void stop_with_whole_line(std::string_view message, line_start start = line_start::blank);

/// Fatal error of a read, a write or an allocation: one line on standard
/// error, "Fatal error <number>: <message>", status the error number.
[[noreturn]] void fatal_error(int number, const std::string& message);

/// Fatal error whose message names a unit and its file, e.g.
/// fatal_io_error(24, "end-of-file during read", 9, "kmerbank.options").
[[noreturn]] void fatal_io_error(int number, const char* what, int unit, const std::string& path);

/// Fatal error 9 of a file that cannot be opened: its line, then a second
/// line of the file's path and the system's reason for error_number, e.g.
/// "kmerbank.options: Is a directory".
[[noreturn]] void fatal_open_error(int unit, const std::string& path, int error_number);

/// Fatal error 41 of memory that cannot be had.
[[noreturn]] void out_of_memory();

/// Makes every failed allocation of the run, not only those of the tables,
/// the fatal error 41 instead of an exception that would end the process.
void end_run_when_memory_runs_out();

/// A program that takes no arguments, given any (argc above 1), prints one
/// line on standard error that says so and where its options come from, and
/// ends with status 1 before it opens or prints anything else.
void refuse_arguments(int argc, const std::string& program, const std::string& options_file);

/// The last step of every end above, once the files are complete and the
/// messages written: the process ends with status, at once, running no
/// destructor or exit handler (a thread that ends the run never waits for the
/// others). The only definition the programs link is in process_exit.cpp.
[[noreturn]] void leave_process(int status);

// Error numbers of fatal_error.
inline constexpr int error_permission = 9;
inline constexpr int error_end_of_file = 24;
inline constexpr int error_write = 38;
inline constexpr int error_read = 39;
inline constexpr int error_memory = 41;
inline constexpr int error_conversion = 64;
inline constexpr int error_record_too_short = 67;

// Statuses of exit_with_status after a missing-file message: the unit number
// of the missing input.
inline constexpr int status_options_missing = 9;         // kmerbank.options, fragsim.options
inline constexpr int status_reference_map_missing = 10;  // fragsim's reference.unf
inline constexpr int status_seed_missing = 12;           // fragsim's simseed

}  // namespace common
