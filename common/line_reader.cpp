// Lines of a byte source: the line feeds found in its window, a line cut at
// the caller's length or gathered whole into a buffer that grows only for a
// line longer than every earlier one.
#include "common/line_reader.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace common {

bool line_reader::skip_rest_of_line() {
    // cut_ is cleared before the loop, so the cut state is gone even when the source ends first
    // and false is returned.
    cut_ = false;
    for (;;) {
        const std::string_view w = source_.window();
        if (w.empty()) return false;
        const void* nl = std::memchr(w.data(), '\n', w.size());
        if (nl) {
            source_.take(static_cast<size_t>(static_cast<const char*>(nl) - w.data()) + 1);
            return true;
        }
        source_.take(w.size());
    }
}

// A line that an earlier call cut short is passed over first, so each call starts on a new line.
// any makes a last line with no line feed still count, and a bare "\n" gives true with an empty
// line.
bool line_reader::read_line(std::string& line, size_t capacity) {
    line.clear();
    if (cut_) skip_rest_of_line();
    bool any = false;
    for (;;) {
        const std::string_view w = source_.window();
        if (w.empty()) return any;
        any = true;
        const void* found = std::memchr(w.data(), '\n', w.size());
        const size_t length = found ? static_cast<size_t>(static_cast<const char*>(found) - w.data()) : w.size();
        const size_t room = capacity - line.size();
        // Example: capacity 4 and "abcdef\n" give length 6 > room 4, so "abcd" is kept and "ef\n"
        // stays in the source.
        if (length > room) {
            // Longer than the caller holds: keep its head, leave the rest.
            line.append(w.data(), room);
            source_.take(room);
            cut_ = true;
            return true;
        }
        line.append(w.data(), length);
        if (found) {
            source_.take(length + 1);
            return true;
        }
        source_.take(length);
    }
}

// Continuing the example with size 10: "ef" is copied, the feed is taken, cut_ is cleared, and 2
// is returned. The search for the feed is limited to n bytes, so a feed beyond size waits for the
// next call.
size_t line_reader::read_more_of_line(char* dest, size_t size) {
    size_t done = 0;
    while (cut_ && done < size) {
        const std::string_view w = source_.window();
        if (w.empty()) {
            cut_ = false;
            break;
        }
        const size_t n = std::min(w.size(), size - done);
        const void* nl = std::memchr(w.data(), '\n', n);
        const size_t copy = nl ? static_cast<size_t>(static_cast<const char*>(nl) - w.data()) : n;
        std::memcpy(dest + done, w.data(), copy);
        done += copy;
        source_.take(copy);
        if (nl) {
            source_.take(1);
            cut_ = false;
        }
    }
    return done;
}

namespace {

void make_room(line_buffer& line, size_t needed) {
    if (line.capacity >= needed) return;
    // Only a line longer than every earlier one gets here.
    const size_t grown = std::max(line.capacity * 2, needed);
    line.data = static_cast<char*>(reallocate_or_end(line.data, grown, line.out_of_memory));
    line.capacity = grown;
}

}  // namespace

line_buffer make_line_buffer(size_t size, memory_end out_of_memory) {
    line_buffer line;
    line.data = static_cast<char*>(allocate_or_end(size, 1, out_of_memory));
    line.capacity = size;
    line.out_of_memory = out_of_memory;
    return line;
}

void free_line_buffer(line_buffer& line) {
    std::free(line.data);
    line = line_buffer{};
}

bool read_whole_line(byte_source& source, line_buffer& line) {
    size_t length = 0;
    bool ended = false;  // a line feed was met
    for (;;) {
        const std::string_view w = source.window();
        if (w.empty()) break;
        const char* feed = static_cast<const char*>(std::memchr(w.data(), '\n', w.size()));
        const size_t take = feed != nullptr ? static_cast<size_t>(feed - w.data()) + 1 : w.size();
        // The extra byte keeps room for the terminating zero.
        make_room(line, length + take + 1);
        std::memcpy(line.data + length, w.data(), take);
        length += take;
        source.take(take);
        if (feed != nullptr) {
            ended = true;
            break;
        }
    }
    if (length == 0) return false;
    line.complete = ended;
    if (ended) --length;
    // Example: "ab\r\n" takes 4 bytes, drops the feed (3) and the carriage return (2), then writes
    // the zero at index 2. A last line with no feed loses its carriage return too.
    if (length > 0 && line.data[length - 1] == '\r') --length;
    line.data[length] = '\0';
    line.length = length;
    return true;
}

}  // namespace common
