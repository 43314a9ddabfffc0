// The marker list and the prior frequencies: both files counted, then read
// marker by marker into the marker table.
#include "genocall/marker_input.h"

#include <cstdio>
#include <cstdlib>

#include "common/byte_source.h"
#include "common/line_reader.h"
#include "genocall/run_stop.h"
#include "genocall/text_fields.h"

namespace genocall {

namespace {

constexpr size_t text_line_size = 10000;

template <typename T>
T* allocate_entries(int32_t count) {
    return static_cast<T*>(allocate_or_stop(count > 0 ? static_cast<size_t>(count) : 0, sizeof(T)));
}

// One of the two files read marker by marker: its line k (after its
// header) is marker k's, with at least `columns` tokens.
struct marker_file {
    const char* open_name;  // how the open failure names the file
    const char* name;       // how the other failures name it
    int header_lines;
    int columns;
};

constexpr marker_file variant_file{"variant_file", "variant_file", 1, 7};
constexpr marker_file frequency_file{"input_file", "frequency file", 0, 3};

// The file being read and its line buffer, while the marker table is filled;
// both let go of on every way out.
struct marker_reader {
    common::byte_source source{stop_insufficient_memory};
    common::line_buffer line = common::make_line_buffer(text_line_size, stop_insufficient_memory);
    marker_reader() = default;
    marker_reader(const marker_reader&) = delete;
    marker_reader& operator=(const marker_reader&) = delete;
    ~marker_reader() { common::free_line_buffer(line); }
};

// The file has not the lines it had when it was counted.
bool file_changed(const marker_file& file, const char* path) {
    return fail("\nERROR: %s %s changed while it was read\n", file.name, path);
}

// Opens the file and passes over its header, which is not looked at.
bool open_marker_lines(const marker_file& file, const char* path, marker_reader& reader) {
    if (!reader.source.open(path)) return fail("\nERROR: %s %s failed to open\n", file.open_name, path);
    for (int h = 0; h < file.header_lines; ++h) common::read_whole_line(reader.source, reader.line);
    return true;
}

// What next_marker_line found.
enum class marker_line { read, none_left, failed };

// Splits the line of marker k into tokens. A line beyond the counted
// markers, or of too few columns, fails.
marker_line next_marker_line(const marker_file& file, const char* path, int32_t k, const marker_table& markers,
                             marker_reader& reader, char** tokens) {
    if (!common::read_whole_line(reader.source, reader.line)) return marker_line::none_left;
    if (k >= markers.markers) {
        (void)file_changed(file, path);
        return marker_line::failed;
    }
    if (split_tokens(reader.line.data, tokens, file.columns) < file.columns) {
        (void)fail("\nERROR: %s %s line %d has fewer than %d columns\n", file.name, path, k + 1 + file.header_lines,
                   file.columns);
        return marker_line::failed;
    }
    return marker_line::read;
}

// Closes the file after its lines of markers 0 to lines - 1; a read error
// or fewer lines than markers fails.
bool close_marker_lines(const marker_file& file, const char* path, int32_t lines, const marker_table& markers,
                        marker_reader& reader) {
    const bool failed = reader.source.failed();
    reader.source.close();
    if (failed || lines < markers.markers) return file_changed(file, path);
    return true;
}

// The chromosome or position of marker k, read as atol reads it; a value
// that a 32-bit field would change (4294967297 into 1) fails.
bool marker_number(const char* path, int32_t k, const char* what, const char* token, int32_t& value) {
    if (!read_leading_int32(token, value))
        return fail("\nERROR: %s %s line %d: %s %s does not fit in 32 bits\n", variant_file.name, path,
                    k + 1 + variant_file.header_lines, what, token);
    return true;
}

// Token 1 chromosome, token 2 position, tokens 6 and 7 REF and ALT.
bool read_variant_lines(const char* path, marker_table& markers, marker_reader& reader) {
    if (!open_marker_lines(variant_file, path, reader)) return false;
    char* tokens[7];
    int32_t k = 0;
    for (marker_line m;
         (m = next_marker_line(variant_file, path, k, markers, reader, tokens)) != marker_line::none_left; ++k) {
        if (m == marker_line::failed || !marker_number(path, k, "chromosome", tokens[0], markers.chromosome[k]) ||
            !marker_number(path, k, "position", tokens[1], markers.position[k]))
            return false;
        markers.ref[k] = copy_text(tokens[5]);
        markers.alt[k] = copy_text(tokens[6]);
    }
    return close_marker_lines(variant_file, path, k, markers, reader);
}

// The frequency is token 3, a number written whole (a decimal comma or a
// word would read as 0 and call every genotype from a wrong prior) from 0
// to 1 (outside, the posteriors and dosages leave their own ranges).
bool read_frequency_lines(const char* path, marker_table& markers, marker_reader& reader) {
    if (!open_marker_lines(frequency_file, path, reader)) return false;
    char* tokens[3];
    int32_t k = 0;
    for (marker_line m;
         (m = next_marker_line(frequency_file, path, k, markers, reader, tokens)) != marker_line::none_left; ++k) {
        if (m == marker_line::failed) return false;
        double& p = markers.frequency[k];
        if (!read_whole_real(tokens[2], p))
            return fail("\nERROR: frequency file %s line %d: %s is not a number\n", path, k + 1, tokens[2]);
        if (!(p >= 0 && p <= 1))  // not-a-number too
            return fail("\nERROR: frequency file %s line %d: %s is not a frequency from 0 to 1\n", path, k + 1,
                        tokens[2]);
    }
    return close_marker_lines(frequency_file, path, k, markers, reader);
}

// L and M from the variant file's lines; a frequency file must have M
// lines. Then the marker-count line.
bool count_markers(const runtime_options& opt, marker_table& markers) {
    if (!count_lines(opt.variant_input_filename, markers.line_count)) return false;
    markers.markers = markers.line_count - 1;
    if (opt.frequency_input_filename != nullptr) {
        int32_t frequency_lines = 0;
        if (!count_lines(opt.frequency_input_filename, frequency_lines)) return false;
        if (frequency_lines != markers.markers)
            return fail("\nERROR: variant_file %d frequency file %d \n", markers.markers, frequency_lines);
    }
    std::printf("\nNum markers %d \n", markers.markers);
    return true;
}

}  // namespace

bool read_markers(const runtime_options& opt, marker_table& markers) {
    marker_reader reader;
    if (!count_markers(opt, markers)) return false;
    markers.chromosome = allocate_entries<int32_t>(markers.line_count);
    markers.position = allocate_entries<int32_t>(markers.line_count);
    markers.ref = allocate_entries<char*>(markers.line_count);
    markers.alt = allocate_entries<char*>(markers.line_count);
    if (!read_variant_lines(opt.variant_input_filename, markers, reader)) return false;

    markers.frequency = allocate_entries<double>(markers.line_count);
    if (opt.frequency_input_filename == nullptr) {
        for (int32_t k = 0; k < markers.markers; ++k) markers.frequency[k] = 0.5;
        return true;
    }
    return read_frequency_lines(opt.frequency_input_filename, markers, reader);
}

void release_markers(marker_table& markers) {
    for (int32_t k = 0; k < markers.markers; ++k) {
        if (markers.ref != nullptr) std::free(markers.ref[k]);
        if (markers.alt != nullptr) std::free(markers.alt[k]);
    }
    std::free(markers.chromosome);
    std::free(markers.position);
    std::free(markers.ref);
    std::free(markers.alt);
    std::free(markers.frequency);
    markers = marker_table{};
}

}  // namespace genocall
