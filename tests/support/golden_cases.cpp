/*
 * Drives golden end-to-end cases. check_golden_case copies a case folder's inputs into a fresh
 * scratch directory and runs the built program there. It then either compares the console, the
 * status and the whole directory against expected/, or, under REDO=1, rewrites expected/ from the
 * run. run_directory_differences and rewrite_expected_outputs share entries_below and the two name
 * tables, so they agree on which top-level names are controls and which are console records.
 * first_difference turns the first mismatch between two byte strings into a message: a line and
 * column for text, or a byte offset when either side holds a NUL.
 */
#include "golden_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>
#include <sstream>

#include "program_run.h"

namespace test_support {

namespace fs = std::filesystem;

namespace {

// Files of expected/ that record the console and the status, not an output.
constexpr std::string_view console_records[] = {"stdout", "status", "stderr", "absent"};
// Files of a case folder that are not inputs of the run.
constexpr std::string_view case_controls[] = {"expected", "args", "env"};

// True only when relative is a single top-level name listed in names. "expected" matches, but
// "expected/out.txt" and "inputs/expected" do not, since the whole path must equal its first
// element.
bool named_among(const fs::path& relative, std::span<const std::string_view> names) {
    const std::string first = relative.begin()->string();
    return relative == first && std::find(names.begin(), names.end(), first) != names.end();
}

// Splits a file into lines without their line feeds. A missing file gives no lines, and a final
// line feed adds no empty line. Empty lines in the middle are kept, so an empty line of args is
// passed as an empty argument.
std::vector<std::string> read_lines(const fs::path& path) {
    std::vector<std::string> lines;
    if (!fs::exists(path)) return lines;
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Rewrite mode is on only when REDO is exactly "1"; unset, empty or any other value compares as
// usual.
bool redo() {
    const char* r = std::getenv("REDO");
    return r && std::string(r) == "1";
}

// Every file and directory below dir (links not followed), relative to it
// and sorted, leaving out the top-level names given.
std::vector<fs::path> entries_below(const fs::path& dir, std::span<const std::string_view> left_out = {}) {
    std::vector<fs::path> entries;
    if (!fs::is_directory(dir)) return entries;
    // A left-out name stops the walk from entering it, so a left-out directory such as expected/
    // contributes neither itself nor anything below it.
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path relative = it->path().lexically_relative(dir);
        if (named_among(relative, left_out)) {
            it.disable_recursion_pending();
            continue;
        }
        entries.push_back(relative);
    }
    // fs::path orders element by element, so a directory sorts directly before its own entries
    // (tmp, tmp/deep, tmp/deep/a, then tmp.x). run_directory_differences relies on this to skip an
    // unexpected directory's contents.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Both look at the entry itself rather than what a symbolic link points to, so a link counts as
// neither a file nor a directory here.
bool file_at(const fs::path& path) { return fs::is_regular_file(fs::symlink_status(path)); }
bool directory_at(const fs::path& path) { return fs::is_directory(fs::symlink_status(path)); }

// The output files that expected/ holds, relative to it.
std::set<fs::path> expected_outputs(const fs::path& expected) {
    std::set<fs::path> outputs;
    // Only regular files count as outputs. Subdirectories of expected/ are walked but not added,
    // and the top-level console records, absent included, are left out.
    for (const fs::path& relative : entries_below(expected, console_records))
        if (file_at(expected / relative)) outputs.insert(relative);
    return outputs;
}

// A line of text as a message shows it: the characters around column (at
// most 100), quoted, with control characters and the line feed escaped.
std::string shown_line(std::string_view text, size_t line_start, size_t column) {
    // Reached when a line begins at or past the end of one side, as when the other side holds more
    // lines.
    if (line_start >= text.size()) return "the end of the text";
    const size_t feed = text.find('\n', line_start);
    const size_t line_end = feed == std::string_view::npos ? text.size() : feed + 1;
    // The window starts 40 characters before the difference. With column 200 of a 200-character
    // line it shows characters 160 to 200, the line feed included, and marks the cut with a
    // leading ...
    const size_t from = line_start + (column > 40 ? column - 40 : 0);
    const size_t to = std::min(line_end, from + 100);
    std::string shown = from > line_start ? "...\"" : "\"";
    for (size_t i = from; i < to; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '"' || c == '\\') {
            shown += '\\';
            shown += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7e) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
        } else {
            shown += static_cast<char>(c);
        }
    }
    // A trailing ... marks a line cut at 100 characters.
    return shown + (to < line_end ? "\"..." : "\"");
}

std::string shown_byte(std::string_view bytes, size_t offset) {
    // The offset equals the size when one side is a prefix of the other, hence the end-of-data
    // wording.
    if (offset >= bytes.size()) return "the end of the data";
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned char>(bytes[offset]));
    return hex;
}

}  // namespace

std::string first_difference(std::string_view expected, std::string_view actual) {
    // Equal inputs give an empty string, which callers take as no difference.
    if (expected == actual) return "";
    const size_t common = std::min(expected.size(), actual.size());
    // std::mismatch over the common length finds the first differing byte. When one side is a
    // prefix of the other, it returns common itself, so "ab\n" against "ab" gives 2.
    const size_t at = static_cast<size_t>(
        std::mismatch(expected.begin(), expected.begin() + static_cast<ptrdiff_t>(common), actual.begin()).first -
        expected.begin());
    const std::string sizes = " (expected " + std::to_string(expected.size()) + " bytes, the run wrote " +
                              std::to_string(actual.size()) + ")";
    // A NUL on either side switches both sides to byte reporting.
    if (expected.find('\0') != std::string_view::npos || actual.find('\0') != std::string_view::npos)
        return "byte offset " + std::to_string(at) + ": expected " + shown_byte(expected, at) + ", the run wrote " +
               shown_byte(actual, at) + sizes;
    // The bytes before the difference are the same in both: so is the line.
    const std::string_view before = expected.substr(0, at);
    const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
    const size_t feed = before.rfind('\n');
    const size_t line_start = feed == std::string_view::npos ? 0 : feed + 1;
    const size_t column = at - line_start;
    return "line " + std::to_string(line) + ", column " + std::to_string(column + 1) + ": expected " +
           shown_line(expected, line_start, column) + ", the run wrote " + shown_line(actual, line_start, column) +
           sizes;
}

std::vector<std::string> run_directory_differences(const fs::path& case_dir, const fs::path& scratch) {
    const fs::path expected = case_dir / "expected";
    const std::set<fs::path> outputs = expected_outputs(expected);
    std::set<fs::path> inputs;
    // Inputs are every file and directory of the case folder except args, env and expected/, so
    // input directories are themselves checked as entries.
    for (const fs::path& relative : entries_below(case_dir, case_controls)) inputs.insert(relative);

    std::vector<std::string> differences;
    std::set<fs::path> seen;
    std::string unexpected_directory;  // its entries are not listed again
    for (const fs::path& relative : entries_below(scratch)) {
        const std::string name = relative.string();
        // Relies on the sort of entries_below, which places a directory's contents straight after
        // it. Skipped entries are not added to seen.
        if (!unexpected_directory.empty() && name.starts_with(unexpected_directory + "/")) continue;
        seen.insert(relative);
        const fs::path made = scratch / relative;
        // Outputs are checked before inputs, so an input that expected/ also holds is compared
        // with the expected copy, not with the case's input.
        if (outputs.contains(relative)) {
            if (!file_at(made)) {
                differences.push_back(name + ": not a file after the run");
                continue;
            }
            const std::string difference = first_difference(read_file(expected / relative), read_file(made));
            if (!difference.empty()) differences.push_back(name + ": differs from expected at " + difference);
        } else if (inputs.contains(relative)) {
            const fs::path given = case_dir / relative;
            // A change of kind, such as a directory turned into a file, is reported once here.
            // Matching directories need no content check because their entries are visited on
            // their own.
            if (directory_at(given) != directory_at(made) || file_at(given) != file_at(made)) {
                differences.push_back(name + ": input replaced by the run");
            } else if (file_at(given)) {
                const std::string difference = first_difference(read_file(given), read_file(made));
                if (!difference.empty()) differences.push_back(name + ": input changed by the run at " + difference);
            }
        } else {
            differences.push_back(name + ": written by the run, not expected");
            if (directory_at(made)) unexpected_directory = name;
        }
    }
    // Reports come in a fixed order: entries of the run directory in sorted order, then missing
    // outputs, then missing inputs, then names listed in absent.
    for (const fs::path& relative : outputs)
        if (!seen.contains(relative)) differences.push_back(relative.string() + ": expected, not written by the run");
    // An input that is also an expected output was already reported as not written.
    for (const fs::path& relative : inputs)
        if (!seen.contains(relative) && !outputs.contains(relative))
            differences.push_back(relative.string() + ": input gone after the run");
    for (const std::string& name : read_lines(expected / "absent"))
        if (file_exists(scratch / name)) differences.push_back(name + ": must not exist after the run");
    return differences;
}

void rewrite_expected_outputs(const fs::path& case_dir, const fs::path& scratch) {
    const fs::path expected = case_dir / "expected";
    // Removal goes first, so an output the run stopped writing, or wrote as something other than a
    // regular file, leaves expected/.
    for (const fs::path& relative : expected_outputs(expected))
        if (!file_at(scratch / relative)) fs::remove(expected / relative);
    for (const fs::path& relative : entries_below(scratch)) {
        const fs::path made = scratch / relative;
        const fs::path given = case_dir / relative;
        // Only regular files are copied. Top-level names matching the console records are skipped,
        // so the stdout, status and stderr the caller writes are not overwritten by run files of
        // those names.
        if (!file_at(made) || named_among(relative, console_records)) continue;
        // A file identical to the case's own input is left out, unless expected/ already holds it,
        // in which case it is refreshed. So an unchanged inputs/keep is never copied, while a
        // rewritten options file is.
        const bool unchanged_input = !named_among(relative, case_controls) && file_at(given) &&
                                     !fs::exists(expected / relative) && read_file(given) == read_file(made);
        if (unchanged_input) continue;
        fs::create_directories((expected / relative).parent_path());
        fs::copy_file(made, expected / relative, fs::copy_options::overwrite_existing);
    }
}

// Lists only the immediate subdirectories of the root, ignoring plain files beside them. A missing
// root gives no cases rather than an error.
std::vector<std::string> golden_case_names(const std::string& relative_root) {
    std::vector<std::string> names;
    fs::path root = tests_source_dir() / relative_root;
    if (!fs::exists(root)) return names;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void check_golden_case(const std::string& program, const std::string& relative_root, const std::string& case_name,
                       const output_mask& mask) {
    const fs::path case_dir = tests_source_dir() / relative_root / case_name;
    const fs::path expected = case_dir / "expected";
    // make_scratch_dir returns an empty directory, so leftovers of an earlier run of the same case
    // cannot reach this one.
    const fs::path scratch = make_scratch_dir(program + "." + case_name);
    for (const auto& entry : fs::directory_iterator(case_dir)) {
        const std::string name = entry.path().filename().string();
        // Controls stay out of the run directory, matching the inputs that
        // run_directory_differences expects back.
        if (named_among(name, case_controls)) continue;
        fs::copy(entry.path(), scratch / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    const run_result result =
        run_program(program_path(program), scratch, read_lines(case_dir / "args"), read_lines(case_dir / "env"));
    // A caller's mask replaces the wall-time masking rather than adding to it.
    const std::string out = mask ? mask(result.out) : mask_wall_time(result.out);

    // In rewrite mode nothing is asserted.
    if (redo()) {
        fs::create_directories(expected);
        write_file(expected / "stdout", out);
        write_file(expected / "status", std::to_string(result.status) + "\n");
        // stderr is written only when the file existed or the run wrote to it, so a case that
        // stays quiet on standard error keeps no empty stderr file.
        if (fs::exists(expected / "stderr") || !result.err.empty()) write_file(expected / "stderr", result.err);
        rewrite_expected_outputs(case_dir, scratch);
        return;
    }

    SCOPED_TRACE(program + " case " + case_name);
    // A missing stderr file means empty standard error is expected.
    const std::string want_err = fs::exists(expected / "stderr") ? read_file(expected / "stderr") : "";
    const std::pair<const char*, std::string> console[] = {
        {"standard output", first_difference(read_file(expected / "stdout"), out)},
        {"standard error", first_difference(want_err, result.err)},
    };
    for (const auto& [stream, difference] : console)
        if (!difference.empty()) ADD_FAILURE() << stream << " differs from expected at " << difference;
    // std::stoi stops at the trailing line feed of the status text. A missing status file makes
    // read_file throw.
    EXPECT_EQ(std::stoi(read_file(expected / "status")), result.status) << "exit status";
    for (const std::string& difference : run_directory_differences(case_dir, scratch)) ADD_FAILURE() << difference;
}

}  // namespace test_support
