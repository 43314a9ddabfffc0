// Reading reference.fa into the reference map against a plain reading of
// its lines, on a file of several read buffers whose lines end in every way,
// with threads making the maps' pages resident ahead of the reading.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "common/unit_file.h"
#include "map_setup.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;

struct plain_map {
    std::vector<std::string> chromosomes;  // as stored, trimmed
    int64_t nlines = 0;
};

// Line by line: a carriage return before the line end dropped, the segment
// up to the first blank, headers opening chromosomes, trailing 'N' trimmed.
plain_map read_plainly(const std::string& text, int32_t chromes) {
    plain_map m;
    size_t at = 0;
    const auto trim = [&m] {
        if (m.chromosomes.empty()) return;
        std::string& c = m.chromosomes.back();
        while (!c.empty() && c.back() == 'N') c.pop_back();
    };
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '>') {
            trim();
            if (static_cast<int32_t>(m.chromosomes.size()) == chromes) break;
            m.chromosomes.emplace_back();
            continue;
        }
        ++m.nlines;
        m.chromosomes.back() += line.substr(0, line.find(' '));
    }
    trim();
    return m;
}

// Lines of 60 bases mostly, and now and then a short, long, empty, blank-first,
// blank-holding or carriage-return line, a run of 'N', or a header.
std::string random_fasta(std::mt19937& rng, size_t size) {
    std::string s = ">one\n";
    while (s.size() < size) {
        const unsigned r = rng() % 1000;
        std::string line;
        const size_t n = r < 950 ? 60 : rng() % 300;
        for (size_t k = 0; k < n; ++k) line += "ACGTacgtnR"[rng() % 10];
        if (r >= 950 && r < 960) line = "";
        if (r >= 960 && r < 970) line[0] = ' ';
        if (r >= 970 && r < 980 && !line.empty()) line[rng() % line.size()] = ' ';
        if (r >= 980 && r < 990) line += '\r';
        if (r >= 990 && r < 995) line = std::string(rng() % 200, 'N');
        if (r >= 995 && r < 997) line = ">next chromosome";
        s += line + "\n";
    }
    return s + "ACGTNNNN";  // the last line without its line feed
}

TEST(reference_reading, lines_across_read_buffers_are_stored_as_read_line_by_line) {
    std::mt19937 rng(3);
    const std::string text = random_fasta(rng, 3 * common::unit_file::read_buffer_size + 777);
    const plain_map want = read_plainly(text, 6);
    ASSERT_GE(want.chromosomes.size(), 4u);

    const fs::path dir = test_support::make_scratch_dir("reference_reading");
    test_support::write_file(dir / "reference.fa", text);
    kmerbank::options o = kmerbank_test::make_options(8, 2, 20);
    o.chromes = 6;
    // Room for 12 MB a chromosome: maps this large are read with helpers
    // that make their pages resident ahead.
    o.maplngth = 12'000'000;
    kmerbank_test::run_tables t;
    kmerbank::allocate_tables(o, t.map, t.var, t.hash);
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    {
        kmerbank::files f;
        f.reference_fa.open(common::file_use::input);
        testing::internal::CaptureStdout();
        kmerbank::read_reference(f.reference_fa, o, t.map);
        const std::string console = testing::internal::GetCapturedStdout();
        const size_t text = console.find(" sections of reference read from reference.fa");
        ASSERT_NE(std::string::npos, text);
        const size_t line = console.rfind('\n', text) + 1;
        EXPECT_EQ(want.nlines - 1, std::stoll(console.substr(line, text - line)));
    }
    fs::current_path(before);
    ASSERT_EQ(static_cast<int32_t>(want.chromosomes.size()), o.chromes);
    for (int32_t i = 1; i <= o.chromes; ++i) {
        const std::string& c = want.chromosomes[static_cast<size_t>(i - 1)];
        ASSERT_EQ(static_cast<int32_t>(c.size()), t.map.CHROLEN[i]) << "chromosome " << i;
        EXPECT_EQ(c, std::string(t.map.REFERENCE.column(i), c.size())) << "chromosome " << i;
    }
}

}  // namespace
