#pragma once
// Lines of a byte source: read up to a length the caller holds, the rest of
// a longer line left unread for a later look; or read whole, of any length
// and NUL bytes included, into one reused buffer.
#include <cstddef>
#include <string>

#include "common/allocation.h"
#include "common/byte_source.h"

namespace common {

/// Lines of at most a given length, read from a byte source.
class line_reader {
public:
    explicit line_reader(byte_source& source) : source_(source) {}

    /// Next line without its line feed, at most capacity characters of it;
    /// false at the end of the source. The rest of a longer line stays unread
    /// (line_was_cut() tells) until the next read_line passes over it, so a
    /// caller may still look at it through the source's window.
    bool read_line(std::string& line, size_t capacity);
    bool line_was_cut() const { return cut_; }
    /// Passes over what is left of the current line, its line feed included
    /// (after a read_line that cut its line: the rest of that line); false
    /// when the source ends first.
    bool skip_rest_of_line();
    /// After a read_line that cut its line: up to size further characters of
    /// that line into dest; returns how many (fewer where the line ends).
    size_t read_more_of_line(char* dest, size_t size);

private:
    byte_source& source_;
    bool cut_ = false;  // the last read_line left the rest of its line unread
};

/// One buffer reused for every whole line of an input. It starts at the size
/// the caller gives and grows only when a line longer than it arrives.
struct line_buffer {
    char* data = nullptr;
    size_t capacity = 0;
    size_t length = 0;      // of the last line read, its line end removed
    bool complete = false;  // the last line read ended with a line feed
    memory_end out_of_memory = nullptr;
};

/// A line buffer of the given size; it ends the run through out_of_memory
/// when it cannot be had or grown.
line_buffer make_line_buffer(size_t size, memory_end out_of_memory);
void free_line_buffer(line_buffer& line);

/// Reads the next whole line, however long and whatever bytes it holds, into
/// line; its line feed and a carriage return before it are removed, and a
/// zero byte follows it. false at the end of the source, or at a fault with
/// nothing read; a line cut short by a fault comes back incomplete.
bool read_whole_line(byte_source& source, line_buffer& line);

}  // namespace common
