// Tokens of a text line and their numbers, and the line count of a file.
#include "genocall/text_fields.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/byte_source.h"
#include "genocall/run_stop.h"

namespace genocall {

namespace {

// The digits that atol takes are read by strtoll in base 10: a value beyond
// 64 bits comes back as LLONG_MIN or LLONG_MAX, outside 32 bits as well.
bool fits_int32(long long v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

int split_tokens(char* text, char** tokens, int max) {
    int count = 0;
    char* c = text;
    while (count < max) {
        while (*c == ' ' || *c == '\t') ++c;
        if (*c == '\0') break;
        tokens[count++] = c;
        c += std::strcspn(c, " \t");  // to the next blank, tab or the end
        if (*c == '\0') break;
        *c++ = '\0';
    }
    return count;
}

bool count_lines(const char* path, int32_t& lines) {
    common::byte_source file(stop_insufficient_memory);
    if (!file.open(path, common::source_form::plain, size_t{1} << 16))
        return fail("\nERROR: input_file %s failed to open\n", path);
    // Lines of any length count once: the line feeds, plus a last line without one.
    int64_t count = 0;
    char last = '\n';
    for (std::string_view w; !(w = file.window()).empty(); file.take(w.size())) {
        const char* const end = w.data() + w.size();
        for (const char* c = w.data();
             (c = static_cast<const char*>(std::memchr(c, '\n', static_cast<size_t>(end - c)))) != nullptr; ++c)
            ++count;
        last = w.back();
    }
    if (last != '\n') ++count;
    if (file.failed()) return fail("\nERROR: input_file %s read error\n", path);
    lines = static_cast<int32_t>(count);
    return true;
}

bool read_leading_int32(const char* token, int32_t& value) {
    const long long v = std::strtoll(token, nullptr, 10);
    value = fits_int32(v) ? static_cast<int32_t>(v) : 0;
    return fits_int32(v);
}

bool read_whole_int32(const char* text, int32_t& value) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    const bool whole = end != text && *end == '\0' && fits_int32(v);
    value = whole ? static_cast<int32_t>(v) : 0;
    return whole;
}

bool read_whole_real(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0';
}

}  // namespace genocall
