// The golden-case driver itself: where a difference is said to start, what
// it notices in a run's directory, and that REDO's rewrite leaves a case
// that then passes.
#include "golden_cases.h"

#include <gtest/gtest.h>

#include <functional>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using test_support::write_file;

// Each row pairs two byte strings with the exact message. Rows cover equality, a changed
// character, a missing final line feed, a missing line, a carriage return, a cut long line, and
// two inputs that hold NUL and are told by offset.
TEST(first_difference, names_the_line_or_the_byte_where_the_run_departs) {
    const std::string long_line = std::string(200, 'A');
    const struct {
        std::string expected, actual, told;
    } cases[] = {
        {"same\n", "same\n", ""},
        {"one\ntwo\nthree\n", "one\ntwX\nthree\n",
         R"(line 2, column 3: expected "two\n", the run wrote "twX\n" (expected 14 bytes, the run wrote 14))"},
        {"ab\n", "ab", R"(line 1, column 3: expected "ab\n", the run wrote "ab" (expected 3 bytes, the run wrote 2))"},
        {"a\nb\n", "a\n",
         R"(line 2, column 1: expected "b\n", the run wrote the end of the text (expected 4 bytes, the run wrote 2))"},
        {"x\r\n", "x\n",
         R"(line 1, column 2: expected "x\r\n", the run wrote "x\n" (expected 3 bytes, the run wrote 2))"},
        {long_line + "\n", long_line + "B\n",
         "line 1, column 201: expected ...\"" + std::string(40, 'A') + "\\n\", the run wrote ...\"" +
             std::string(40, 'A') + "B\\n\" (expected 201 bytes, the run wrote 202)"},
        {std::string("\0\1\2\3", 4), std::string("\0\1\7\3", 4),
         "byte offset 2: expected 0x02, the run wrote 0x07 (expected 4 bytes, the run wrote 4)"},
        {std::string("\0\1", 2), std::string("\0\1\0", 3),
         "byte offset 2: expected the end of the data, the run wrote 0x00 (expected 2 bytes, the run wrote 3)"},
    };
    for (const auto& c : cases) EXPECT_EQ(test_support::first_difference(c.expected, c.actual), c.told);
}

// A case folder of two inputs (one of them a directory) and two expected
// outputs, and a run directory as a sound run leaves it.
struct case_and_run {
    // case_dir is the case folder and scratch the run directory, both under one fresh scratch root
    // named after the case.
    fs::path case_dir, scratch;
    // scratch gets options and inputs/keep unchanged plus both outputs. It gets no stdout or
    // status, since console records are compared separately, and no args, since that is a control.
    explicit case_and_run(const std::string& name) {
        const fs::path root = test_support::make_scratch_dir("golden_driver." + name);
        case_dir = root / "case";
        scratch = root / "run";
        for (const fs::path& dir : {case_dir / "expected", case_dir / "inputs", scratch / "inputs"})
            fs::create_directories(dir);
        write_file(case_dir / "args", "--flag\n");
        write_file(case_dir / "options", "4 5\n");
        write_file(case_dir / "inputs" / "keep", "");
        write_file(case_dir / "expected" / "stdout", " console\n");
        write_file(case_dir / "expected" / "status", "0\n");
        write_file(case_dir / "expected" / "out.txt", "line 1\nline 2\n");
        write_file(case_dir / "expected" / "out.bin", std::string("\0\1\2", 3));
        write_file(scratch / "options", "4 5\n");
        write_file(scratch / "inputs" / "keep", "");
        write_file(scratch / "out.txt", "line 1\nline 2\n");
        write_file(scratch / "out.bin", std::string("\0\1\2", 3));
    }
};

// Each row starts from a sound run, applies one change, and lists the differences in the order the
// driver reports them.
TEST(run_directory_differences, every_entry_of_the_run_directory_is_accounted_for) {
    const struct {
        const char* label;
        // Applied to a freshly built case before comparing; it may alter either the run directory
        // or the case folder.
        std::function<void(const case_and_run&)> change;
        std::vector<std::string> told;
    } cases[] = {
        {"sound", [](const case_and_run&) {}, {}},
        {"new file",
         [](const case_and_run& c) { write_file(c.scratch / "new.log", "x"); },
         {"new.log: written by the run, not expected"}},
        {"new directory, named once",
         [](const case_and_run& c) {
             // Only tmp is reported, because its contents sort right after it and are skipped.
             fs::create_directories(c.scratch / "tmp" / "deep");
             write_file(c.scratch / "tmp" / "deep" / "a", "");
         },
         {"tmp: written by the run, not expected"}},
        {"new file inside an input directory",
         [](const case_and_run& c) { write_file(c.scratch / "inputs" / "stray", ""); },
         {"inputs/stray: written by the run, not expected"}},
        {"output differs",
         [](const case_and_run& c) { write_file(c.scratch / "out.txt", "line 1\nline 3\n"); },
         {R"(out.txt: differs from expected at line 2, column 6: expected "line 2\n", the run wrote "line 3\n" (expected 14 bytes, the run wrote 14))"}},
        {"output missing",
         [](const case_and_run& c) { fs::remove(c.scratch / "out.bin"); },
         {"out.bin: expected, not written by the run"}},
        {"input changed",
         [](const case_and_run& c) { write_file(c.scratch / "options", "4 6\n"); },
         {R"(options: input changed by the run at line 1, column 3: expected "4 5\n", the run wrote "4 6\n" (expected 4 bytes, the run wrote 4))"}},
        {"input gone",
         [](const case_and_run& c) { fs::remove(c.scratch / "options"); },
         {"options: input gone after the run"}},
        {"input directory replaced by a file",
         [](const case_and_run& c) {
             // Replacing the directory with a file gives two reports: the change of kind for
             // inputs, and inputs/keep missing.
             fs::remove_all(c.scratch / "inputs");
             write_file(c.scratch / "inputs", "");
         },
         {"inputs: input replaced by the run", "inputs/keep: input gone after the run"}},
        {"a file named absent exists",
         [](const case_and_run& c) { write_file(c.case_dir / "expected" / "absent", "out.bin\n"); },
         {"out.bin: must not exist after the run"}},
    };
    // Each row builds its own case folder named by its label, so one row's change cannot leak into
    // the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const case_and_run run(c.label);
        c.change(run);
        EXPECT_EQ(test_support::run_directory_differences(run.case_dir, run.scratch), c.told);
    }
}

// Rewrites expected/ after a run that changed an output, dropped one, added one and rewrote an
// input, then checks that the same run directory now passes.
TEST(rewrite_expected_outputs, leaves_a_case_that_the_run_passes) {
    const case_and_run run("rewrite");
    write_file(run.scratch / "out.txt", "line 1\nchanged\n");
    fs::remove(run.scratch / "out.bin");               // no longer written
    write_file(run.scratch / "new.txt", "new\n");      // newly written
    write_file(run.scratch / "options", "rewritten");  // an input the run now rewrites
    test_support::rewrite_expected_outputs(run.case_dir, run.scratch);

    EXPECT_TRUE(test_support::run_directory_differences(run.case_dir, run.scratch).empty());
    // list_files names only regular files directly in expected/: out.bin is removed, new.txt and
    // options are added, and stdout and status are kept.
    EXPECT_EQ(test_support::list_files(run.case_dir / "expected"),
              (std::vector<std::string>{"new.txt", "options", "out.txt", "status", "stdout"}))
        << "the console records kept";
    // inputs/keep matched the case's input, so no inputs directory was created under expected/.
    EXPECT_FALSE(fs::exists(run.case_dir / "expected" / "inputs")) << "no copy of an unchanged input";
    EXPECT_EQ(test_support::read_file(run.case_dir / "expected" / "out.txt"), "line 1\nchanged\n");
}

}  // namespace
