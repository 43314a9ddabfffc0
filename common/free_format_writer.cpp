// Free-format console lines: integer fields, texts and their blanks, and the
// wrap at 80 characters.
#include "common/free_format_writer.h"

#include <charconv>

#include "common/unit_file.h"

namespace common {

namespace {
// Both add_number and add wrap against this count, which leaves out the line feed.
constexpr size_t line_limit = 80;
}

// Back to a line with no values, which text() turns into a single blank line; the constructor
// relies on this.
void free_format_line::clear() {
    done_.clear();
    line_.clear();
    last_was_text_ = false;
    any_value_ = false;
    finished_ = false;
}

// Clearing last_was_text_ here means a text that opens the next line gets its leading blank.
void free_format_line::end_line() {
    done_ += line_;
    done_ += '\n';
    line_.clear();
    last_was_text_ = false;
}

// The widths the header passes (5, 12, 22) are never below the characters of their type's longest
// value ("-128" is 4), so w - n does not wrap. A field moves to a new line only when the current
// one is not empty: 70 characters plus a 12-wide field is 82, so it starts the next line.
free_format_line& free_format_line::add_number(int64_t v, int width) {
    char digits[24];
    auto r = std::to_chars(digits, digits + sizeof digits, v);
    size_t n = static_cast<size_t>(r.ptr - digits);
    size_t w = static_cast<size_t>(width);
    if (!line_.empty() && line_.size() + w > line_limit) end_line();
    line_.append(w - n, ' ');
    line_.append(digits, n);
    last_was_text_ = false;
    any_value_ = true;
    return *this;
}

free_format_line& free_format_line::add(std::string_view text) {
    // Example: 75 characters after a number and a 10-character text give 75 + 1 + 10 = 86 > 80,
    // but 11 fits, so the text opens a new line as " " plus the text.
    size_t blank = (line_.empty() || !last_was_text_) ? 1 : 0;
    if (line_.size() + blank + text.size() > line_limit) {
        if (blank + text.size() <= line_limit) {
            // Fits on a line of its own: start a new one with the leading blank.
            if (!line_.empty()) end_line();
            blank = 1;
        } else {
            // Longer than any line: fill this one, continue in pieces.
            if (line_.size() + blank >= line_limit) {
                end_line();
                blank = 1;
            }
            line_.append(blank, ' ');
            while (!text.empty()) {
                size_t room = line_limit - line_.size();
                size_t take = std::min(room, text.size());
                line_.append(text.substr(0, take));
                text.remove_prefix(take);
                if (!text.empty()) end_line();
            }
            last_was_text_ = true;
            any_value_ = true;
            return *this;
        }
    }
    line_.append(blank, ' ');
    line_.append(text);
    last_was_text_ = true;
    any_value_ = true;
    return *this;
}

free_format_line& free_format_line::add_chars(std::string_view chars) {
    // Every character after the first joins the one before it with no blank, because
    // last_was_text_ is then set.
    for (char c : chars) add(std::string_view(&c, 1));
    return *this;
}

std::string_view free_format_line::text() {
    // The text is finished only once; later calls give the same done_.
    if (!finished_) {
        if (!any_value_) line_.assign(1, ' ');
        if (!line_.empty() || done_.empty()) end_line();
        finished_ = true;
    }
    return done_;
}

void write_free_line(free_format_line& line) { console_file().write_text(line.text()); }

void write_whole_line(std::string_view text) { console_file().write_line(text); }

}  // namespace common
