#pragma once
// A file of kmerbank or fragsim with its unit number, for reading or writing.
//
// Opening creates a missing file empty and never empties an existing one. The
// first write cuts the file: from then on it holds only what this run wrote,
// while a file the run never writes keeps its earlier contents. Writes are
// buffered in the file's own buffer; each call appends its bytes whole under
// the file's lock, so an end of the run from any thread completes every call
// made before it and none in part. A line or record that another thread's
// end must never cut is therefore written by one call (write_line,
// write_text, or formatted in a record_room); write_record of record_file.h
// writes a record that fits in the buffer by one call, a larger one by one
// call for each count and each part, which suits files whose writer is also
// the thread that may end the run. Every failure
// of the operating system is the fatal error of the unit (38 on writing, 39
// on reading, 9 when the file cannot be opened), so callers do no checking of
// their own. The reading and the writing are those of byte_source.h,
// line_reader.h and file_writer.h; a unit file adds its unit, its lock, its
// place among the run's files (run_files.h) and its fatal errors.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "common/byte_source.h"
#include "common/distinct_files.h"
#include "common/file_writer.h"
#include "common/line_reader.h"
#include "common/run_end.h"
#include "common/run_files.h"

namespace common {

/// What the program does with a file; it matters only for a named pipe.
enum class file_use { input, output };

class unit_file : public run_file {
public:
    unit_file(int unit, std::string path) : run_file(unit, std::move(path)) {}
    ~unit_file();
    unit_file(const unit_file&) = delete;
    unit_file& operator=(const unit_file&) = delete;

    /// Opens for reading and writing, or for reading only where writing is
    /// refused; creates the file empty when missing. Fatal 9 on failure, with
    /// the system's reason on a second line. Stops the run when the file is
    /// the same file as another file of the run and one of them is an output
    /// (distinct_files.h).
    void open(file_use use = file_use::output);
    /// Completes the file and closes it. Fatal 38 when the completion or the
    /// closing fails. A closed output still counts as a file of the run for
    /// the check of distinct_files.h until the unit file is destroyed.
    void close();
    /// Empties an open regular file now, as its first write would; devices
    /// and pipes are left as they are. Fatal 38 when it cannot be emptied.
    void empty();

    // Writing. Each call appends its bytes whole under the file's lock.
    void write_bytes(const void* data, size_t size);
    /// Writes text followed by one line feed.
    void write_line(std::string_view text);
    /// Writes text as it stands (it carries its own line ends).
    void write_text(std::string_view text);
    /// Hands the buffered bytes to the operating system. Fatal 38 on failure.
    void flush();

    // Reading (line_reader and byte_source), fatal 39 when the file cannot
    // be read.
    bool read_line(std::string& line, size_t capacity) { return checked(lines_.read_line(line, capacity)); }
    bool line_was_cut() const { return lines_.line_was_cut(); }
    std::string_view window() { return checked(in_.window()); }
    void take(size_t n) { in_.take(n); }
    bool skip_rest_of_line() { return checked(lines_.skip_rest_of_line()); }
    size_t read_more_of_line(char* dest, size_t size) { return checked(lines_.read_more_of_line(dest, size)); }
    size_t read_bytes(void* data, size_t size) { return checked(in_.read_bytes(data, size)); }
    size_t skip_bytes(size_t size) { return checked(in_.skip_bytes(size)); }

    /// Used by the run end, which may come from any thread.
    bool complete_at_end() override;

    /// Size of the write buffer; a larger record formatted in place gets a
    /// buffer of its size, and larger bytes of one call go straight to the
    /// file.
    static constexpr size_t buffer_size = file_writer::buffer_size;
    /// Size of the read buffer (a smaller regular file gets one of its size);
    /// a larger read goes straight into the caller's memory.
    static constexpr size_t read_buffer_size = byte_source::default_block;

protected:
    unit_file(int unit, std::string path, int fd);  // an already open descriptor (the console)

private:
    friend class record_room;
    void append(std::string_view head, std::string_view tail = {});  // one call's bytes, whole
    [[noreturn]] void write_failed();
    [[noreturn]] void read_failed();
    template <typename T>
    T checked(T result) {
        if (in_.failed()) read_failed();
        return result;
    }

    int fd_ = -1;
    bool is_console_ = false;
    std::mutex lock_;  // held around every use of out_
    file_writer out_;
    byte_source in_{out_of_memory};
    line_reader lines_{in_};
};

/// Fatal error 24 of a read that meets the end of the file where the caller
/// has no end branch.
[[noreturn]] void fatal_end_of_file(const unit_file& file);

/// Fatal error 64 of a value that cannot be converted to its item (a
/// free-format value, a column of genotypes.true).
[[noreturn]] void fatal_conversion_error(const unit_file& file);

/// Room for one whole line or record of at most size bytes, formatted in
/// place in the file's buffer. The file's lock is held for as long as the room
/// lives, so an end of the run from another thread sees the whole record or
/// none of it: only formatting may happen while it lives. When it goes, the
/// file keeps the bytes up to the end given to finish(), or the whole room
/// when finish() was not called; a console room is handed on at once. Fatal
/// 38 when the file's writing failed, 41 when the room cannot be had.
class record_room {
public:
    record_room(unit_file& file, size_t size);
    ~record_room();
    record_room(const record_room&) = delete;
    record_room& operator=(const record_room&) = delete;

    char* data() const { return begin_; }
    /// The record ends at end, within the room.
    void finish(const char* end) { used_ = static_cast<size_t>(end - begin_); }

private:
    unit_file& file_;
    char* begin_;
    size_t used_;
};

/// Standard output: the console stream of the program, unit 6. Every line
/// written to it is written whole under its lock and handed on at once.
unit_file& console_file();

}  // namespace common
