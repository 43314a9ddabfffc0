#pragma once
// Fixed-width lines: fields back to back with no separator, no leading blank.
// An integer is right-aligned with a minus sign when negative; a real has the
// given number of decimals, rounded, with a "0" before the point when its
// magnitude is below 1; a value too wide for its field fills it with '*'.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace common {

class unit_file;

/// |value|, also of the most negative one.
inline uint64_t magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

/// Decimal digits of a magnitude.
inline int decimal_digits(uint64_t v) {
    int n = 1;
    for (; v >= 10000; v /= 10000) n += 4;
    return n + (v >= 10) + (v >= 100) + (v >= 1000);
}

/// The two digits of 0..99, one pair after the other.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

/// The decimal digits of v, two at a time, ending just before end; returns
/// where they begin.
inline char* put_digits_before(char* end, uint64_t v) {
    for (; v >= 100; v /= 100) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * (v % 100), 2);  // one two-byte store
    }
    if (v >= 10) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * v, 2);
    } else {
        *--end = static_cast<char>('0' + v);
    }
    return end;
}

/// An integer in as many characters as it needs, a minus sign when negative,
/// into a char buffer (at most 20 characters); returns the end. The digits go
/// straight to their places, with no call of the library.
inline char* put_int(char* out, int64_t value) {
    const uint64_t mag = magnitude(value);
    char* const end = out + decimal_digits(mag) + (value < 0);
    if (value < 0) *out = '-';
    put_digits_before(end, mag);
    return end;
}

/// The fixed-width field of an integer into a char buffer: exactly width
/// characters (none when width is below 1), right-aligned and blank-filled,
/// all '*' when the value does not fit; returns the end. The field is filled
/// in place, from its right end.
inline char* put_fixed_int(char* out, int64_t value, int width) {
    if (width < 1) return out;
    const size_t w = static_cast<size_t>(width);
    const uint64_t mag = magnitude(value);
    const size_t n = static_cast<size_t>(decimal_digits(mag) + (value < 0));
    if (n > w) return static_cast<char*>(std::memset(out, '*', w)) + w;
    std::memset(out, ' ', w);  // whole: a width known where it is called makes this a store or two
    char* const first = put_digits_before(out + w, mag);
    if (value < 0) first[-1] = '-';
    return out + w;
}

/// The fixed-width field of an integer appended to a string.
void append_fixed_int(std::string& out, int64_t value, int width);
void append_fixed_real(std::string& out, double value, int width, int decimals);

class fixed_line {
public:
    fixed_line& integer(int64_t value, int width) {
        append_fixed_int(text_, value, width);
        return *this;
    }
    fixed_line& real(double value, int width, int decimals) {
        append_fixed_real(text_, value, width, decimals);
        return *this;
    }
    fixed_line& text(std::string_view t) {
        text_.append(t);
        return *this;
    }
    /// Writes the line and its line feed to the console.
    void write_console() const;
    /// Writes the line and its line feed to a file.
    void write_to(unit_file& file) const;

private:
    std::string text_;
};

}  // namespace common
