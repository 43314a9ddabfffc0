#pragma once
// How a genocall run says that it cannot go on, and how it ends then. A phase
// that meets an error writes its message (fail) and gives false back to main,
// which ends the run with status 1 (stopped); only memory that cannot be had
// ends the run where it is met.
#include <cstddef>

#include "common/allocation.h"

namespace genocall {

/// Writes the message, formatted as printf formats it, to standard output
/// and gives false: the phase that calls it has failed and the run stops.
/// Every error of the run is told so, but for the one message that goes to
/// standard error (fail_on_stderr).
[[nodiscard]] bool fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The same with the message on standard error, written at once, before
/// what standard output still holds.
[[nodiscard]] bool fail_on_stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The status of a run whose phase failed, once what was written to standard
/// output is handed on: 1. When standard output cannot be written, so that
/// the message is lost, the line of console_written goes to standard error.
[[nodiscard]] int stopped();

/// Hands what was written to standard output on, and checks that it could
/// be written: when not (a closed console, a full disk, a file-size limit),
/// writes "\nERROR: standard output cannot be written: " and the system's
/// reason, then "\n", to standard error and gives false.
[[nodiscard]] bool console_written();

/// The end of a run whose memory ran out: writes "\nInsufficient memory \n"
/// and ends the run with exit status 1.
[[noreturn]] void stop_insufficient_memory();

/// A new zero-filled array of count entries of size bytes (one entry when
/// count is 0); failure ends the run as stop_insufficient_memory does.
inline void* allocate_or_stop(size_t count, size_t size) {
    return common::allocate_or_end(count, size, stop_insufficient_memory);
}

/// Room for bytes bytes (at least one) that the caller fills before it
/// reads them, so they are not cleared; failure ends the run as
/// stop_insufficient_memory does.
inline void* allocate_unfilled_or_stop(size_t bytes) {
    return common::allocate_unfilled_or_end(bytes, stop_insufficient_memory);
}

}  // namespace genocall
