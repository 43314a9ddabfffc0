// Tokens, line counts and depth characters; the readers' failures given
// back to their caller.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "binary_inputs.h"
#include "genocall/marker_input.h"
#include "genocall/readdepth_input.h"
#include "genocall/text_fields.h"
#include "program_run.h"

namespace {

// The text is taken by value because split_tokens writes into its buffer. The expectations show
// that each token ends where its run of blanks begins, so the first n pointers read back as
// separate strings.
std::vector<std::string> tokens_of(std::string text, int max) {
    std::vector<char*> tokens(static_cast<size_t>(max));
    const int n = genocall::split_tokens(text.data(), tokens.data(), max);
    return std::vector<std::string>(tokens.begin(), tokens.begin() + n);
}

TEST(split_tokens, splits_at_blanks_and_tabs_only) {
    using v = std::vector<std::string>;
    // At max 7 the eighth field, rest, is left out and G is returned alone.
    EXPECT_EQ((v{"1", "1000", "m1", "0", "x", "A", "G"}), tokens_of("1 1000 m1 0 x A G rest", 7));
    // Leading blanks and mixed runs of blanks and tabs produce no empty tokens.
    EXPECT_EQ((v{"1", "1000", "m1", "0", "x", "A", "G"}), tokens_of(" \t 1\t\t1000  m1 \t0 x A G", 7));
    // Commas, semicolons and a carriage return stay inside their tokens.
    EXPECT_EQ((v{"a,b", "c;d\r", "e"}), tokens_of("a,b c;d\r e", 7));
    EXPECT_EQ((v{}), tokens_of(" \t ", 7));
    EXPECT_EQ((v{"S1", "P1"}), tokens_of("S1 P1", 4));
}

// Digits map to their code minus '0', and 'A' upward to their code minus 55, so 'a' gives 97 - 55
// = 42. The characters ':' and '@' follow the letter rule (58 - 55 = 3). Bytes 0x80 and 0xFF
// expect their value minus '0', so 0x80 gives 128 - 48 = 80.
TEST(decode_depth_char, follows_both_arms) {
    const std::string chars = "09AZ:@az";
    const int expected[] = {0, 9, 10, 35, 3, 9, 42, 67};
    for (size_t i = 0; i < chars.size(); ++i) EXPECT_EQ(expected[i], genocall::decode_depth_char(chars[i])) << chars[i];
    EXPECT_EQ(80, genocall::decode_depth_char(static_cast<char>(0x80)));
    EXPECT_EQ(207, genocall::decode_depth_char(static_cast<char>(0xFF)));
}

// A last line without a newline still counts and a trailing newline adds none. A lone carriage
// return ends no line, and lines of 30000 and 200000 bytes each count as one.
TEST(count_lines, counts_lines_of_any_length) {
    const auto dir = test_support::make_scratch_dir("genocall.count_lines");
    const std::vector<std::pair<std::string, int>> cases = {{"", 0},
                                                            {"\n", 1},
                                                            {"a", 1},
                                                            {"a\nb", 2},
                                                            {"a\nb\n", 2},
                                                            {std::string(30000, 'y') + "\nz\n", 2},
                                                            {std::string(200000, 'y') + "\r\n\nlast\r", 3}};
    for (const auto& [text, lines] : cases) {
        test_support::write_file(dir / "c", text);
        // Preset to -1 so that a count which was never written shows up as a mismatch.
        int32_t counted = -1;
        EXPECT_TRUE(genocall::count_lines((dir / "c").c_str(), counted));
        EXPECT_EQ(lines, counted) << text.size() << " bytes";
    }
}

// Counts the entries of /proc/self/fd, which include the directory's own descriptor and its dot
// entries. Only the difference between two calls is used, so those extra entries cancel.
int open_descriptors() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (readdir(d) != nullptr) ++n;
    closedir(d);
    return n;
}

// The marker, frequency and read-depth readers end no run: a failure comes
// back as false, after its message, with the reader's files closed.
TEST(readers, give_their_failures_back_with_their_files_closed) {
    const auto dir = test_support::make_scratch_dir("genocall.reader_failures");
    const std::string variants = "h\n1 1000 m1 0 x A G\n1 2000 m2 0 x C T\n";
    const std::string frequencies = "1 1000 0.3\n1 2000 0.6\n";
    const std::string depth = "S1 P Q 0A1B\nS2 P Q 1A1B\n";
    const struct {
        const char* label;
        std::string variants, frequencies, depth_name, depth;
        const char* message;  // the last line written; empty when the reading succeeds
    } cases[] = {
        {"sound", variants, frequencies, "d.txt", depth, ""},
        {"variant line short", "h\n1 1000 m1 0 x A\n1 2000 m2 0 x C T\n", frequencies, "d.txt", depth,
         "ERROR: variant_file v.txt line 2 has fewer than 7 columns"},
        {"position past 32 bits", "h\n1 4294967297 m1 0 x A G\n1 2000 m2 0 x C T\n", frequencies, "d.txt", depth,
         "ERROR: variant_file v.txt line 2: position 4294967297 does not fit in 32 bits"},
        {"frequency a word", variants, "1 1000 0.3\n1 2000 abc\n", "d.txt", depth,
         "ERROR: frequency file f.txt line 2: abc is not a number"},
        {"counts differ", variants, "1 1000 0.3\n", "d.txt", depth, "ERROR: variant_file 2 frequency file 1 "},
        {"sample twice", variants, frequencies, "d.txt", depth + "S1 P Q 2A1B\n",
         "ERROR: readdepth d.txt line 3: sample S1 is already on line 1"},
        {"depth code short", variants, frequencies, "d.txt", "S1 P Q 0A1\n",
         "ERROR: readdepth d.txt line 1: depth code of 3 characters, 4 expected"},
        {"gzip and trailing text", variants, frequencies, "d.txt.gz", test_support::gzip_member(depth) + "x",
         "ERROR: readdepth d.txt.gz read error after line 2: trailing bytes are not gzip data"},
        {"no sample", variants, frequencies, "d.txt", "", "ERROR: readdepth d.txt holds no sample"},
    };
    const std::string v = (dir / "v.txt").string(), f = (dir / "f.txt").string();
    for (const auto& c : cases) {
        // All three files are rewritten for each case, so one case's bad input does not carry into
        // the next.
        test_support::write_file(v, c.variants);
        test_support::write_file(f, c.frequencies);
        const std::string d = (dir / c.depth_name).string();
        test_support::write_file(d, c.depth);
        // The messages name the files as given: run from the scratch directory.
        genocall::runtime_options opt;
        // The options hold plain char pointers, hence the casts on the relative names.
        opt.variant_input_filename = const_cast<char*>("v.txt");
        opt.frequency_input_filename = const_cast<char*>("f.txt");
        opt.readdepth_input_filename = const_cast<char*>(c.depth_name.c_str());
        const auto here = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        // Counted after the directory change and before the readers run, so only descriptors the
        // readers leave open change the count.
        const int descriptors = open_descriptors();
        testing::internal::CaptureStdout();
        genocall::marker_table markers;
        genocall::sample_table samples;
        bool read = genocall::read_markers(opt, markers);
        // The depth file is opened only after the markers are read, and its lines are read only if
        // it opened.
        if (read) read = genocall::open_depth_file(opt, samples) && genocall::read_depth_lines(opt, 3, samples);
        // Closed on every path, including a skipped or failed open, before the descriptors are
        // counted again.
        genocall::close_depth_file(samples);
        // Flushed so that text still buffered by stdio reaches the capture.
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        genocall::release_markers(markers);
        genocall::release_samples(samples);
        std::filesystem::current_path(here);
        // The reading succeeds exactly when the case expects no message.
        EXPECT_EQ(read, std::string(c.message).empty()) << c.label;
        if (!read) {
            // The message must be the whole last line, including the trailing space of the counts
            // case.
            EXPECT_TRUE(out.ends_with(std::string("\n") + c.message + "\n")) << c.label << ": " << out;
        }
        // Equal counts show that neither the success nor any failure left a file open.
        EXPECT_EQ(open_descriptors(), descriptors) << c.label;
    }
}

}  // namespace
