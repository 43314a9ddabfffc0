// Byte sources and their lines: whole lines of any length, plain files, and
// gzip files of several members, cut short, damaged, or followed by bytes
// that begin no member.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "binary_inputs.h"
#include "common/byte_source.h"
#include "common/line_reader.h"
#include "program_run.h"

namespace {

[[noreturn]] void no_memory() { std::abort(); }

struct whole_read {
    std::vector<std::string> lines;
    common::read_fault fault;
};

// Every whole line of the file, and the fault the source ended with.
whole_read read_whole_file(const std::string& path, common::source_form form, size_t block) {
    common::byte_source source(no_memory);
    EXPECT_TRUE(source.open(path.c_str(), form, block));
    common::line_buffer line = common::make_line_buffer(8, no_memory);
    whole_read r;
    while (common::read_whole_line(source, line)) r.lines.emplace_back(line.data, line.length);
    r.fault = source.fault();
    common::free_line_buffer(line);
    EXPECT_TRUE(source.close());
    return r;
}

TEST(read_whole_line, reads_long_lines_whole_and_drops_line_ends) {
    const auto dir = test_support::make_scratch_dir("common.read_whole_line");
    // Longer than the buffer and than a read block, with NUL bytes inside:
    // still one line.
    std::string long_line(600000, 'x');
    long_line[3] = '\0';
    long_line[300000] = '\0';
    test_support::write_file(dir / "t", "a b\r\n" + long_line + "\n\nlast\r");
    const whole_read r = read_whole_file((dir / "t").string(), common::source_form::plain, 4096);
    EXPECT_EQ(r.fault, common::read_fault::none);
    EXPECT_EQ((std::vector<std::string>{"a b", long_line, "", "last"}), r.lines);
}

TEST(byte_source, gzip_members_are_checked_and_trailing_bytes_refused) {
    const auto dir = test_support::make_scratch_dir("common.byte_source_gzip");
    const std::string text = "first line\nsecond line\n";
    const std::string gz = test_support::gzip_member(text);
    std::string bad_check = gz;
    bad_check[gz.size() - 8] ^= 1;  // the first byte of the CRC-32 trailer
    using common::read_fault;
    const std::vector<std::string> all = {"first line", "second line"};
    const struct {
        const char* label;
        std::string bytes;
        std::vector<std::string> lines;
        read_fault fault;
    } cases[] = {
        {"one member", gz, all, read_fault::none},
        {"three members, a line across two",
         test_support::gzip_member("first ") + test_support::gzip_member("line\nsecond") +
             test_support::gzip_member(" line\n"),
         all, read_fault::none},
        {"plain text", text, all, read_fault::none},
        {"empty", "", {}, read_fault::none},
        {"one byte of the magic alone", "\x1f", {"\x1f"}, read_fault::none},
        {"trailing text", gz + "garbage\n", all, read_fault::trailing_bytes},
        {"trailing zero bytes", gz + std::string(512, '\0'), all, read_fault::trailing_bytes},
        {"one byte of a second header", gz + "\x1f", all, read_fault::trailing_bytes},
        {"no trailer", gz.substr(0, gz.size() - 8), all, read_fault::read_error},
        {"a check value that fails", bad_check, all, read_fault::read_error},
    };
    for (const auto& c : cases) {
        test_support::write_file(dir / "t.gz", c.bytes);
        const whole_read r = read_whole_file((dir / "t.gz").string(), common::source_form::gzip_when_marked, 4096);
        EXPECT_EQ(r.lines, c.lines) << c.label;
        EXPECT_EQ(r.fault, c.fault) << c.label;
    }
    // A directory opens and cannot be read.
    EXPECT_EQ(read_whole_file(dir.string(), common::source_form::plain, 4096).fault, read_fault::read_error);
}

}  // namespace
