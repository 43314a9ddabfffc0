#pragma once
// Golden end-to-end cases. A case is a folder holding the program's input
// files, optional `args` (one argument per line) and `env` (NAME=value per
// line) files, and `expected/` with:
//   stdout   standard output, wall-time lines masked (always compared)
//   status   the exit status as decimal text (always compared)
//   stderr   standard error (always compared: empty when the file is absent)
//   absent   names of files that must not exist after the run (when present)
//   any other file: an output file compared byte for byte.
// The whole run directory is compared: after the run it holds the case's
// inputs unchanged (an input that expected/ also holds is the run's to
// rewrite) and the expected outputs, and nothing else, so a file the run
// newly writes fails the case. A difference is reported by its first
// differing line (text) or byte offset (binary data).
// With REDO=1 in the environment the driver rewrites the expected files from
// the run instead of comparing: every file the run wrote is added, and an
// output it no longer writes is removed. Review the rewritten files in the
// diff.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

using output_mask = std::function<std::string(std::string_view)>;

/// Case folder names below <tests source dir>/<relative_root>, sorted.
std::vector<std::string> golden_case_names(const std::string& relative_root);

/// Runs one case folder with the built program and checks it (gtest assertions).
void check_golden_case(const std::string& program, const std::string& relative_root, const std::string& case_name,
                       const output_mask& mask = nullptr);

/// Where actual first departs from expected, for a failure message; empty
/// when they are equal. Text is told by its line number and the two lines;
/// bytes holding a NUL are binary data, told by the offset and the two bytes.
std::string first_difference(std::string_view expected, std::string_view actual);

/// How the run directory scratch departs from what case_dir says it must
/// hold after the run: one line per entry (path relative to the directory)
/// that is unexpected, missing, changed or different; empty when it holds
/// exactly the inputs and the expected outputs.
std::vector<std::string> run_directory_differences(const std::filesystem::path& case_dir,
                                                   const std::filesystem::path& scratch);

/// Makes the output files of case_dir/expected those of the run directory
/// scratch: every file the run wrote or changed is copied there, and an
/// expected output that the run did not write is removed. The console and
/// status files are left to the caller.
void rewrite_expected_outputs(const std::filesystem::path& case_dir, const std::filesystem::path& scratch);

}  // namespace test_support
