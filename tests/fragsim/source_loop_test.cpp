// The source loop in-process on small maps: its read files against a model
// written from the read description, read counts, outformat, an earlier run's
// files, thread counts, re-seeding, progress and pair lines, and read files
// that cannot be written.
#include <gtest/gtest.h>
#include <omp.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "binary_inputs.h"
#include "fragsim/fragment.h"
#include "fragsim/random_stream.h"
#include "fragsim/source_loop.h"
#include "program_run.h"
#include "simulation_fixture.h"

namespace {

using namespace fragsim;
using test_fixture::sim_world;
using test_support::le32;
using test_support::random_bases;
using test_support::record_of;
namespace fs = std::filesystem;

// Only the four upper-case bases are swapped, so lower-case letters pass through unchanged as well
// as 'N'.
char complement_of(char b) {
    switch (b) {
        case 'A': return 'T';
        case 'T': return 'A';
        case 'C': return 'G';
        case 'G': return 'C';
        default: return b;  // N and any other byte stay as they are
    }
}

// Whole contents of one source's unformatted file and its two FASTQ files, compared byte for byte
// against what the run writes.
struct source_files {
    std::string unf, fq1, fq2;
};

// The files of source K written straight from the description of the read
// model, on fragments from the (separately tested) fragment builder.
source_files expected_source(const sim_world& w, int32_t K) {
    const int32_t m = w.opt.maxlngth, L = w.opt.fraglen, seed = w.der.seed, sources = w.opt.sources;
    // The product is taken in float and only then widened, so values at the threshold compare the
    // same way as in the read model's own threshold tests; widening first could round differently.
    const double E = static_cast<double>(w.opt.errate * 4.0f / 3.0f);
    auto fp = std::make_unique<fragment_source>();
    fragment_source& f = *fp;
    f.source = K;
    // Seeds the source's two streams from seed, K and sources, so the expected reads start from
    // the same values as source K in the loop.
    set_up_source_streams(f.streams.READSTREAM, f.streams.SITESTREAM, seed, K, sources);
    // Every R.next() below consumes one value, so the order of calls must be the loop's: one
    // strand draw per fragment, then for each base an error test, a replacement draw only on a
    // hit, and a missing test.
    stream_ahead& R = f.streams.READSTREAM;  // the values of unif2, in order
    work_arrays work;
    work.allocate(w.opt);
    source_files out;
    int32_t nseg = 0;
    const int32_t id = w.src.SOURCEID[K];
    // A do-while, so one fragment is built even when nreads is zero or negative; each fragment
    // adds two segments, so nseg ends at nreads rounded up to even, at least 2: nreads 5 gives 6,
    // 0 or -3 give 2.
    do {
        // Fills work.SEQUENCE and work.POSITION for offsets 1..L and returns the fragment's
        // chromosome.
        const int8_t c = build_fragment({w.opt, w.map, w.var, w.src}, f, work);
        // A value above 0.5 makes read 1 the reverse read (dir 2); read 2 then takes the other
        // strand.
        const int dir1 = R.next() > 0.5 ? 2 : 1;
        for (int readno = 1; readno <= 2; ++readno) {
            const int dir = readno == 1 ? dir1 : 3 - dir1;
            std::string bases, qual;
            int32_t pos;
            // Forward reads take offsets 1..m with the position of offset 1; reverse reads take
            // offsets L down to L-m+1, complemented, with the position of L-m+1: for L 300 and m
            // 100 that is offsets 300..201 and the position of offset 201.
            if (dir == 1) {
                for (int32_t off = 1; off <= m; ++off) bases += work.SEQUENCE[off];
                pos = work.POSITION[1];
            } else {
                for (int32_t off = L; off >= L - m + 1; --off) bases += complement_of(work.SEQUENCE[off]);
                pos = work.POSITION[L - m + 1];
            }
            for (char& b : bases) {
                // The error test is drawn for every base, but the replacement draw only when it
                // hits and the base is not 'N'; value*4+1 truncated, minus 1, indexes "ACGTT", so
                // 0.6 gives 3.4, index 2, 'G', and the fifth letter is reached only if value*4
                // rounds up to 4. Lower-case 'n' is not 'N' and can be replaced.
                if (R.next() < E && b != 'N') b = "ACGTT"[static_cast<int>(R.next() * 4.0 + 1.0) - 1];
                if (R.next() < static_cast<double>(w.opt.missrate)) b = 'N';
                // Only 'N' gets '#'; every other byte, lower-case 'n' included, gets the run's
                // quality.
                qual += b == 'N' ? '#' : w.der.quality;
            }
            ++nseg;
            // Multiples of 1,000,000 are even, so the re-seed falls after read 2 of a fragment;
            // with seed 5, K 2 and two sources the first re-seed sets up -(5+2+2), as the re-seed
            // test checks.
            if (nseg % 1000000 == 0) R.set_up(-(seed + K + sources * (nseg / 1000000)));
            const char strand = dir == 1 ? 'F' : 'R';
            // A chromosome of 3 digits is kept apart from the read number by a blank.
            char header[128];
            // (nseg+1)/2 numbers the pair, so segments 1 and 2 both print 1; with %3d a chromosome
            // of 100 or more fills all three columns, hence the extra blank.
            std::snprintf(header, sizeof header,
                          c >= 100 ? "@%d/%1d %3d%10d%10d%12d%6d %c\n" : "@%d/%1d%3d%10d%10d%12d%6d %c\n",
                          (nseg + 1) / 2, readno, c, pos, id, (nseg + 1) / 2, m, strand);
            (readno == 1 ? out.fq1 : out.fq2) += header + bases + "\n+\n" + qual + "\n";
            // The header record holds id, nseg, read number, m, chromosome, position and strand,
            // 19 bytes; record_of puts a 4-byte length before and after it, giving 27, and 108 for
            // a read of 100 bases.
            out.unf += record_of(le32(id) + le32(nseg) + char(readno) + le32(m) + char(c) + le32(pos) + strand) +
                       record_of(bases);
        }
    } while (nseg < w.der.nreads);
    return out;
}

// Runs the source loop in a fresh directory with the given thread count;
// returns standard output.
std::string run_loop(const sim_world& w, const fs::path& dir, int threads = 1) {
    const fs::path back = fs::current_path();
    // The loop writes its files by bare name into the current directory, so the test moves into
    // dir and restores the old directory after.
    fs::current_path(dir);
    // Sets the thread count for the loop's parallel regions.
    omp_set_num_threads(threads);
    testing::internal::CaptureStdout();
    simulate_sources(w.opt, w.der, w.map, w.var, w.src);
    std::string out = testing::internal::GetCapturedStdout();
    fs::current_path(back);
    return out;
}

std::string file(const fs::path& dir, const std::string& name) { return test_support::read_file(dir / name); }

// The reverse read's bases as the loop builds them: the fragment's end read backwards and
// complemented.
std::string reverse_complement(const std::string& s) {
    std::string r;
    for (auto it = s.rbegin(); it != s.rend(); ++it) r += complement_of(*it);
    return r;
}

TEST(simulate_sources, worked_check_as_whole_records) {
    const std::string ref = random_bases(1000, 31);
    sim_world w({ref}, 100, 300);
    w.opt.outformat = 2;
    const auto dir = test_support::make_scratch_dir("loop_worked");
    const std::string out = run_loop(w, dir);

    const std::string K100(100, 'K');
    // With seed 0 the fragment spans positions 292..591: read 2 is forward from 292, and read 1 is
    // reverse with the position of offset L-m+1 = 201, which is 292 + 200 = 492.
    EXPECT_EQ(file(dir, "source1.1.fq"), "@1/1  1       492     10001           1   100 R\n" +
                                             reverse_complement(ref.substr(491, 100)) + "\n+\n" + K100 + "\n");
    EXPECT_EQ(file(dir, "source1.2.fq"),
              "@1/2  1       292     10001           1   100 F\n" + ref.substr(291, 100) + "\n+\n" + K100 + "\n");
    // Little-endian fields: length 19, id 10001, segment 1, read 1, m 100, chromosome 1, position
    // 492, 'R', length 19; the explicit length 27 keeps the embedded zero bytes.
    const std::string record_a = std::string(
        "\x13\0\0\0"
        "\x11\x27\0\0"
        "\x01\0\0\0"
        "\x01"
        "\x64\0\0\0"
        "\x01"
        "\xEC\x01\0\0"
        "R"
        "\x13\0\0\0",
        27);
    const std::string unf = file(dir, "source1.unf");
    // Two reads, each a 27-byte header record and a 100-base record with its two 4-byte lengths.
    ASSERT_EQ(unf.size(), 2u * (27 + 108));
    EXPECT_EQ(unf.substr(0, 27), record_a);
    EXPECT_EQ(unf.substr(27, 108), record_of(reverse_complement(ref.substr(491, 100))));
    // 200 bases are two reads of 100, and 200 over a map of 1000 gives coverage 0.2.
    EXPECT_EQ(out,
              "           200 total bases of sequence generated for sourceID     10001\n"
              "             2 sequence segments written to fastQ file source1\n"
              "             2 records written, X coverage =    0.2000\n"
              " \n");
}

TEST(simulate_sources, files_follow_the_read_model) {
    struct row {
        const char* name;
        int32_t m, L, nreads;
        float errate, missrate;
        bool variants;
    };
    const row rows[] = {
        {"errors and missing bases", 100, 300, 60, 0.02f, 0.01f, false},
        {"every base replaced (errate 0.75)", 30, 80, 20, 0.75f, 0.0f, false},
        {"paired: L = m", 50, 50, 30, 0.1f, 0.1f, false},
        {"odd nreads", 20, 45, 7, 0.05f, 0.05f, false},
        {"variants and genotype rows", 25, 90, 80, 0.01f, 0.01f, true},
    };
    // Two chromosomes with N runs and lower-case letters.
    std::string chr1 = random_bases(400, 37), chr2 = random_bases(250, 41);
    // A run of 30 'N' bases inside chromosome 1, and mixed lower-case letters with 'n' in
    // chromosome 2.
    for (int p = 100; p < 130; ++p) chr1[static_cast<size_t>(p)] = 'N';
    for (int p = 10; p < 20; ++p) chr2[static_cast<size_t>(p)] = "acgtn"[p % 5];
    for (const row& r : rows) {
        sim_world w({chr1, chr2}, r.m, r.L, 3);
        w.opt.outformat = 2;
        w.opt.errate = r.errate;
        w.opt.missrate = r.missrate;
        w.der.nreads = r.nreads;
        w.der.seed = 4242;
        if (r.variants) {
            // Variants every 13 positions alternate between the chromosomes; chromosome 2 stops at
            // 240 to stay inside its 250 bases.
            for (int32_t p = 5; p < 395; p += 13) {
                const int8_t c = p % 2 ? 1 : 2;
                if (p >= 240 && c == 2) continue;
                const char* type = p % 3 == 0 ? "SNP" : p % 3 == 1 ? "INS" : "DEL";
                w.add_variant(c, p, type, p % 3 == 0 ? "t" : "acg");
            }
            std::string row1, row2;
            for (int32_t v = 1; v <= w.var.nvar; ++v) {
                // Row 1 cycles through '0', '1', '2' and blank by slot; row 2 is all '1'.
                row1 += "012 "[v % 4];
                row2 += "1"[0];
            }
            w.set_genotypes({row1, row2});  // source 3 has no row: '\0' keeps the last choice
        }
        const auto dir = test_support::make_scratch_dir("loop_model");
        run_loop(w, dir, 2);
        for (int32_t K = 1; K <= 3; ++K) {
            const source_files e = expected_source(w, K);
            const std::string base = "source" + std::to_string(K);
            EXPECT_EQ(file(dir, base + ".unf"), e.unf) << r.name << " source " << K;
            EXPECT_EQ(file(dir, base + ".1.fq"), e.fq1) << r.name << " source " << K;
            EXPECT_EQ(file(dir, base + ".2.fq"), e.fq2) << r.name << " source " << K;
        }
    }
}

// 127 chromosomes: 1 to 99 are too short for a fragment, so every read lies
// on chromosomes 100 to 127, and the first word of each header pairs the two
// mates.
TEST(simulate_sources, mates_on_chromosomes_100_and_above_have_names_that_pair) {
    // Chromosomes 1 to 99 hold one base each, shorter than L 60.
    std::vector<std::string> chromosomes(99, "A");
    for (int i = 100; i <= 127; ++i) chromosomes.push_back(random_bases(300, 80 + i));
    sim_world w(chromosomes, 30, 60);
    w.opt.outformat = 2;
    w.der.nreads = 400;
    const auto dir = test_support::make_scratch_dir("loop_chromosome_100");
    run_loop(w, dir);
    const source_files e = expected_source(w, 1);
    EXPECT_EQ(file(dir, "source1.1.fq"), e.fq1);
    EXPECT_EQ(file(dir, "source1.2.fq"), e.fq2);
    EXPECT_EQ(file(dir, "source1.unf"), e.unf);
    std::istringstream fq1(file(dir, "source1.1.fq")), fq2(file(dir, "source1.2.fq"));
    std::string h1, h2, line;
    int pairs = 0, pairno = 0;
    std::set<int> chromosomes_seen;
    while (std::getline(fq1, h1) && std::getline(fq2, h2)) {
        ++pairs;
        const std::string w1 = h1.substr(0, h1.find(' ')), w2 = h2.substr(0, h2.find(' '));
        EXPECT_EQ(w1, "@" + std::to_string(pairs) + "/1");
        EXPECT_EQ(w2, "@" + std::to_string(pairs) + "/2");
        // Each header has one blank after the first word and then the fixed widths of the format,
        // so a 3-digit chromosome must not change its length.
        EXPECT_EQ(h1.size(), w1.size() + 1 + 3 + 10 + 10 + 12 + 6 + 2) << h1;
        chromosomes_seen.insert(std::stoi(h1.substr(w1.size() + 1, 3)));
        // Skips the sequence, '+' and quality lines of both records.
        for (int i = 0; i < 3; ++i) std::getline(fq1, line), std::getline(fq2, line);
        pairno = pairs;
    }
    // 400 reads make 200 pairs.
    EXPECT_EQ(pairno, 200);
    EXPECT_EQ(*chromosomes_seen.begin(), 100);
    EXPECT_EQ(*chromosomes_seen.rbegin(), 127);
}

TEST(simulate_sources, read_count_by_nreads) {
    struct row {
        int32_t nreads, reads;
    };
    // Each row gives nreads and the reads written: rounded up to even, never below 2.
    const row rows[] = {{5, 6}, {4, 4}, {1, 2}, {0, 2}, {-3, 2}};
    for (const row& r : rows) {
        sim_world w({random_bases(100, 43)}, 10, 30);
        w.der.nreads = r.nreads;
        const auto dir = test_support::make_scratch_dir("loop_count");
        const std::string out = run_loop(w, dir);
        char line[80];
        std::snprintf(line, sizeof line, "%14d sequence segments written to fastQ file source1\n", r.reads);
        EXPECT_NE(out.find(line), std::string::npos) << r.nreads;
        const std::string fq1 = file(dir, "source1.1.fq");
        // Each pair writes one four-line record to the first FASTQ file.
        EXPECT_EQ(std::count(fq1.begin(), fq1.end(), '\n'), 4 * r.reads / 2) << r.nreads;
    }
}

TEST(simulate_sources, outformat_chooses_the_read_files) {
    struct row {
        int32_t outformat;
        std::vector<std::string> files;
    };
    // 0 writes only unformatted files, 1 only FASTQ, 2 both, and 3 or -1 none.
    const row rows[] = {
        {0, {"source1.unf", "source2.unf"}},
        {1, {"source1.1.fq", "source1.2.fq", "source2.1.fq", "source2.2.fq"}},
        {2, {"source1.1.fq", "source1.2.fq", "source1.unf", "source2.1.fq", "source2.2.fq", "source2.unf"}},
        {3, {}},
        {-1, {}}};
    std::string console;
    for (const row& r : rows) {
        sim_world w({random_bases(100, 47)}, 10, 30, 2);
        w.opt.outformat = r.outformat;
        w.der.nreads = 6;
        const auto dir = test_support::make_scratch_dir("loop_outformat");
        const std::string out = run_loop(w, dir);
        EXPECT_EQ(test_support::list_files(dir), r.files) << r.outformat;
        // The console text of the first row is the reference for all the others.
        if (console.empty()) console = out;
        EXPECT_EQ(out, console) << "the end lines do not depend on outformat " << r.outformat;
    }
    EXPECT_NE(console.find("             6 sequence segments written to fastQ file source2\n"), std::string::npos);
}

TEST(simulate_sources, read_files_of_an_earlier_run_are_replaced) {
    sim_world w({random_bases(100, 53)}, 10, 30);
    const auto dir = test_support::make_scratch_dir("loop_rewrite");
    // The stale file is much longer than the new one, so any leftover byte would break the
    // equality below.
    test_support::write_file(dir / "source1.1.fq", std::string(100000, 'x'));
    run_loop(w, dir);
    EXPECT_EQ(file(dir, "source1.1.fq"), expected_source(w, 1).fq1);
}

// Sixteen sources on a map with N runs, SNPs and insertions, genotype rows
// with heterozygous and blank cells for ten of them, errors and missing bases.
std::unique_ptr<sim_world> sixteen_sources() {
    std::string chr1 = random_bases(3000, 59), chr2 = random_bases(2000, 61);
    for (int p = 500; p < 700; ++p) chr1[static_cast<size_t>(p)] = 'N';
    auto wp = std::make_unique<sim_world>(std::vector<std::string>{chr1, chr2}, 40, 150, 16);
    sim_world& w = *wp;
    w.opt.outformat = 2;
    w.opt.errate = 0.01f;
    w.opt.missrate = 0.01f;
    w.der.nreads = 101;
    w.der.seed = -77;
    // Every 7 positions from 3, on alternating chromosomes: an SNP of 'g', or an insertion of "tt"
    // where p is a multiple of 3.
    for (int32_t p = 3; p < 1990; p += 7) w.add_variant(p % 2 ? 1 : 2, p, p % 3 ? "SNP" : "INS", p % 3 ? "g" : "tt");
    // Genotype rows for the first ten sources with heterozygous and blank cells.
    std::vector<std::string> rows;
    for (int32_t k = 1; k <= 10; ++k) {
        std::string row;
        // The cycle "0121 " is shifted by the source number, so the ten rows differ; sources 11 to
        // 16 get rows of zero bytes.
        for (int32_t v = 1; v <= w.var.nvar; ++v) row += "0121 "[(v + k) % 5];
        rows.push_back(row);
    }
    w.set_genotypes(rows);
    return wp;
}

TEST(simulate_sources, sixteen_sources_on_eight_threads_follow_the_read_model) {
    // One parallel region only, so that a thread-sanitizer build can run this
    // test alone without the reports of a reused thread pool.
    const auto w = sixteen_sources();
    const auto dir = test_support::make_scratch_dir("loop_eight");
    run_loop(*w, dir, 8);
    for (int32_t K = 1; K <= 16; ++K) {
        const source_files e = expected_source(*w, K);
        const std::string base = "source" + std::to_string(K);
        // Compared with == so a failure reports the file's name, not its whole contents.
        EXPECT_TRUE(file(dir, base + ".unf") == e.unf) << base;
        EXPECT_TRUE(file(dir, base + ".1.fq") == e.fq1) << base;
        EXPECT_TRUE(file(dir, base + ".2.fq") == e.fq2) << base;
    }
}

TEST(simulate_sources, same_files_for_any_number_of_threads) {
    const auto wp = sixteen_sources();
    const sim_world& w = *wp;
    std::vector<std::string> reference_files;
    for (int threads : {1, 3, 8}) {
        const auto dir = test_support::make_scratch_dir("loop_threads");
        run_loop(w, dir, threads);
        const auto names = test_support::list_files(dir);
        // 16 sources, three files each under outformat 2.
        ASSERT_EQ(names.size(), 48u);
        std::vector<std::string> contents;
        for (const auto& n : names) contents.push_back(file(dir, n));
        if (reference_files.empty()) reference_files = contents;
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(contents[i], reference_files[i]) << names[i] << " with " << threads << " threads";
    }
}

// One source on any number of threads: its fragments are planned in draw
// order and built on every thread, across the re-seed after 1,000,000 reads.
// N runs longer than a read reject whole fragments, the error rate makes the
// tests hit 'N' bases (no replacement draw), those of an insertion too, and
// others, and heterozygous variants draw alleles; lower-case 'n' is not 'N'.
TEST(simulate_sources, one_source_on_any_number_of_threads_across_a_re_seed) {
    std::string chr1 = random_bases(5000, 83), chr2 = random_bases(3000, 89);
    // A run of 40 'N' bases, longer than a read of 6, then isolated 'N' bases every 9 positions.
    for (int p = 1000; p < 1040; ++p) chr1[static_cast<size_t>(p)] = 'N';
    for (int p = 2000; p < 2400; p += 9) chr1[static_cast<size_t>(p)] = 'N';
    // Odd positions get 'N' and even ones 'n', which the error test does not treat as 'N'.
    for (int p = 100; p < 300; p += 7) chr2[static_cast<size_t>(p)] = p % 2 ? 'N' : 'n';
    sim_world w({chr1, chr2}, 6, 25);
    w.opt.outformat = 2;
    w.opt.errate = 0.3f;
    w.opt.missrate = 0.05f;
    // 1,000,010 reads cross one re-seed, at segment 1,000,000.
    w.der.nreads = 1000010;
    w.der.seed = 2026;
    for (int32_t p = 11; p < 2990; p += 37) {
        if (p % 5 == 0)
            w.add_variant(p % 2 ? 1 : 2, p, "INS", "gNa");  // an 'N' the tests may hit inside an insertion
        else
            w.add_variant(p % 2 ? 1 : 2, p, p % 3 ? "SNP" : "DEL", p % 3 ? "c" : "gg");
    }
    std::string row;
    for (int32_t v = 1; v <= w.var.nvar; ++v) row += "0112"[v % 4];
    w.set_genotypes({row});
    // Built once and compared against the run for each thread count.
    const source_files e = expected_source(w, 1);
    for (int threads : {1, 2, 3, 8}) {
        const auto dir = test_support::make_scratch_dir("loop_one_source");
        run_loop(w, dir, threads);
        EXPECT_TRUE(file(dir, "source1.unf") == e.unf) << threads << " threads";
        EXPECT_TRUE(file(dir, "source1.1.fq") == e.fq1) << threads << " threads";
        EXPECT_TRUE(file(dir, "source1.2.fq") == e.fq2) << threads << " threads";
    }
}

TEST(simulate_sources, re_seeding_after_read_one_million) {
    // Reads of one base; the reads around 1,000,000 are compared whole.
    sim_world w({random_bases(1000, 67)}, 1, 1, 2);
    w.opt.outformat = 0;
    w.opt.errate = 0.5f;
    w.opt.missrate = 0.1f;
    w.der.nreads = 1000004;
    w.der.seed = 5;
    const auto dir = test_support::make_scratch_dir("loop_reseed");
    run_loop(w, dir, 2);
    const std::string got = file(dir, "source2.unf");
    const std::string expected = expected_source(w, 2).unf;
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    // Read 1,000,001 starts a fragment whose chromosome draw is the first value
    // of the re-seeded stream; its strand is that stream's second value.
    unif2_state fresh;
    // The first re-seed of source 2 with seed 5 and two sources: -(seed + K + sources*1).
    fresh.set_up(-(5 + 2 + 2));
    unif2(fresh);
    const char strand = unif2(fresh) > 0.5 ? 'R' : 'F';
    // A 27-byte header record plus a base record of 1 + 8 bytes.
    const size_t read_size = 27 + 9;
    // Read 1,000,001 starts at index 1,000,000; within its header record, byte 22 follows length,
    // id, segment, read number, m, chromosome and position (4+4+4+1+4+1+4) and is the strand.
    EXPECT_EQ(got[1000000 * read_size + 22], strand);
}

TEST(simulate_sources, progress_line_every_ten_million_reads) {
    sim_world w({random_bases(1000, 71)}, 1, 1);
    // Outformat 3 writes no files, but the console lines still appear.
    w.opt.outformat = 3;
    w.der.nreads = 10000000;
    const auto dir = test_support::make_scratch_dir("loop_progress");
    const std::string out = run_loop(w, dir);
    // 10,000,000 one-base reads on a map of 1000 give coverage 10000.
    EXPECT_EQ(out,
              "      10000000 records written, X coverage =10000.0000   source1\n"
              "      10000000 total bases of sequence generated for sourceID     10001\n"
              "      10000000 sequence segments written to fastQ file source1\n"
              "      10000000 records written, X coverage =10000.0000\n"
              " \n");
}

TEST(simulate_sources, pair_too_far_apart_is_reported) {
    // Chromosome of 60, L 36, m 10, a deletion of 15 at 25: only starts 1..10
    // reach offset 36 before the chromosome's end, and each meets the deletion
    // before offset 27, so the reverse read lies 41 positions after the forward.
    const std::string ref = random_bases(60, 73);
    sim_world w({ref}, 10, 36);
    // The allele is the reference base at 25 and 14 more bytes, a deletion of length 15.
    w.add_variant(1, 25, "DEL", std::string(1, ref[24]) + std::string(14, 'x'));
    w.set_genotypes({"2"});
    const auto dir = test_support::make_scratch_dir("loop_conflict");
    const std::string out = run_loop(w, dir);
    const std::string fq1 = file(dir, "source1.1.fq"), fq2 = file(dir, "source1.2.fq");
    // "@1/1" and the 3-wide chromosome take 7 characters; the position follows in 10 columns.
    const int32_t pos1 = std::stoi(fq1.substr(7, 10)), pos2 = std::stoi(fq2.substr(7, 10));
    EXPECT_EQ(std::abs(pos1 - pos2), 41);
    char expected[200];
    std::snprintf(expected, sizeof expected,
                  " Conflicting locations for pair %12d%5d%12d\n"
                  "                           pair %12d%5d%12d\n",
                  1, 1, pos1, 2, 1, pos2);
    EXPECT_EQ(out.substr(0, std::strlen(expected)), expected);
}

TEST(simulate_sources, read_file_that_cannot_be_created_or_written_stops_the_run) {
    // The threadsafe style runs the death test in a re-executed child, which suits a loop running
    // eight threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    sim_world w({random_bases(100, 79)}, 10, 30, 4);
    {
        const auto dir = test_support::make_scratch_dir("loop_cannot_create");
        // A directory where the first FASTQ file of source 1 should be makes its creation fail.
        fs::create_directory(dir / "source1.1.fq");
        EXPECT_EXIT(run_loop(w, dir, 8), testing::ExitedWithCode(9),
                    "permission to access file denied, unit 16, file source1.1.fq");
    }
    {
        const auto dir = test_support::make_scratch_dir("loop_full_disk");
        // Writes to /dev/full fail for lack of space, so creating the file succeeds and writing it
        // stops the run.
        fs::create_symlink("/dev/full", dir / "source3.2.fq");
        EXPECT_EXIT(run_loop(w, dir, 8), testing::ExitedWithCode(38), "error during write, unit 23, file source3.2.fq");
    }
}

}  // namespace
