// The k-mer passes by blocks against a plain pass that walks every position
// of every chromosome in order and stores each k-mer as it is taken.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "kmerbank/kmer_sampling.h"
#include "map_setup.h"

namespace {

using kmerbank::map_kind;

// The plain pass: the sampling rule, the key from the window's bytes and the
// code register carried across the pass, each k-mer stored when taken.
void plain_pass(const common::matrix<char>& map, map_kind kind, const kmerbank::options& o,
                const common::table<int32_t>& CHROLEN, kmerbank::hash_tables& hash) {
    auto code_of = [](unsigned char c) -> int {
        return c == 'A' ? 0 : c == 'C' ? 1 : c == 'G' ? 2 : c == 'T' ? 3 : -1;
    };
    auto is_break = [](unsigned char c) { return c == 'N' || c > 'Z'; };
    int reg = 0;
    for (int32_t i = 1; i <= o.chromes; ++i) {
        const unsigned char* col = reinterpret_cast<const unsigned char*>(map.column(i));
        int64_t lastn = 0, lastbase[4] = {0, 0, 0, 0};
        for (int64_t p = 1; p <= CHROLEN[i]; ++p) {
            const unsigned char c = col[p - 1];
            if (is_break(c)) {
                lastn = p;
                continue;
            }
            const int k = code_of(c);
            if (k < 0) continue;
            const int64_t R = p - lastbase[k];
            if (R >= o.mingap && R <= o.maxgap && p - lastn > o.hashlen && lastbase[k] > lastn) {
                uint64_t U = 0;
                for (int64_t j = p - o.hashlen + 1; j <= p; ++j) {
                    const int d = code_of(col[j - 1]);
                    if (d >= 0) reg = d;
                    U = 4 * U + static_cast<uint64_t>(reg);
                }
                const int64_t V = static_cast<int64_t>(U + 1);
                if (V < 0) ADD_FAILURE() << "negative key: the maps of these tests give none";
                if (V > 0) kmerbank::store_kmer(V, i, static_cast<int32_t>(p), kind, o, hash);
            }
            lastbase[k] = p;
        }
    }
}

void expect_same_tables(const kmerbank::hash_tables& want, const kmerbank::hash_tables& got) {
    ASSERT_EQ(want.nhash, got.nhash);
    ASSERT_EQ(want.ndup, got.ndup);
    ASSERT_EQ(want.SLOTS.size(), got.SLOTS.size());
    ASSERT_EQ(0, std::memcmp(want.SLOTS.data(), got.SLOTS.data(), sizeof(kmerbank::hash_slot) * want.SLOTS.size()))
        << "slots differ";
    ASSERT_EQ(want.DUPLICATES.size(), got.DUPLICATES.size());
    ASSERT_EQ(0, std::memcmp(want.DUPLICATES.data(), got.DUPLICATES.data(),
                             sizeof(kmerbank::duplicate_entry) * want.DUPLICATES.size()))
        << "duplicate entries differ";
}

// Chromosomes of mostly bases, with lower-case stretches, N runs, bytes that
// are neither base nor break (others in a hundred: often where a window or a
// block begins) and one empty chromosome; bases drawn from letters.
std::vector<std::string> random_chromosomes(std::mt19937& rng, const std::string& letters, int count, int length,
                                            unsigned others = 5) {
    std::vector<std::string> out;
    for (int c = 0; c < count; ++c) {
        std::string s;
        const int n = c == 1 ? 0 : length - c * 37;
        while (static_cast<int>(s.size()) < n) {
            const unsigned r = rng() % 100;
            if (r < 2) {
                s += std::string(1 + rng() % 40, 'N');
            } else if (r < 4) {
                for (unsigned k = 1 + rng() % 30; k > 0; --k)
                    s += static_cast<char>(letters[rng() % letters.size()] | 0x20);
            } else if (r < 4 + others) {
                s += "R1-*Y"[rng() % 5];
            } else {
                s += letters[rng() % letters.size()];
            }
        }
        s.resize(static_cast<size_t>(std::max(n, 0)));
        out.push_back(s);
    }
    return out;
}

struct pass_case {
    std::string name;
    std::string letters;  // the bases drawn
    int32_t hashlen, mingap, maxgap;
};
void PrintTo(const pass_case& c, std::ostream* os) { *os << c.name; }

class block_passes : public testing::TestWithParam<pass_case> {};

// Every block length, from one position up, gives the table of the plain
// pass: the state before each block, the code register across blocks and
// chromosomes, the order of the store step.
TEST_P(block_passes, give_the_table_of_the_plain_pass) {
    const pass_case& c = GetParam();
    std::mt19937 rng(7);
    const std::vector<std::string> chromosomes = random_chromosomes(rng, c.letters, 4, 3000);
    kmerbank::options o = kmerbank_test::make_options(c.hashlen, c.mingap, c.maxgap, 20011, 20000);
    o.maplngth = 3000;
    kmerbank_test::run_tables plain;
    kmerbank_test::load_maps(o, plain, chromosomes);
    plain_pass(plain.map.REFERENCE, map_kind::ref, o, plain.map.CHROLEN, plain.hash);
    ASSERT_GT(plain.hash.nhash + plain.hash.ndup, 100) << "too few k-mers to tell";
    for (int64_t length : {1, 3, 31, 32, 33, 1000, 5000}) {
        SCOPED_TRACE("block length " + std::to_string(length));
        kmerbank::options ob = o;
        kmerbank_test::run_tables blocks;
        kmerbank_test::load_maps(ob, blocks, chromosomes);
        kmerbank::mapstore(blocks.map.REFERENCE, map_kind::ref, ob, blocks.map.CHROLEN, blocks.hash, length);
        expect_same_tables(plain.hash, blocks.hash);
    }
}

INSTANTIATE_TEST_SUITE_P(rules, block_passes,
                         testing::Values(pass_case{"window_3", "ACGT", 3, 1, 10},
                                         pass_case{"window_31", "ACGT", 31, 14, 40},
                                         pass_case{"window_8_wide_gaps", "ACGT", 8, 2, 200},
                                         // Keys of 32 letters from A and C only: never negative.
                                         pass_case{"window_32", "AC", 32, 1, 30}),
                         [](const auto& info) { return info.param.name; });

// The alternate map with prior SNP alleles of any byte, lower-case letters
// that are breaks on it, and a case that differs from the reference map.
void put_alleles(std::mt19937& rng, kmerbank_test::run_tables& t, int32_t chromes, int per_chromosome) {
    for (int32_t i = 1; i <= chromes; ++i)
        for (int k = 0; k < per_chromosome && t.map.CHROLEN[i] > 0; ++k)
            t.map.ALTERNATE(1 + rng() % t.map.CHROLEN[i], i) = "ACGTacgtNnR"[rng() % 11];
}

// What a block hands on, for comparison.
struct block_result {
    std::vector<int64_t> key;
    std::vector<int32_t> position, home;
    int32_t leading;
    int8_t last_code;
    bool operator==(const block_result&) const = default;
};

template <typename Sample>
block_result sampled(int64_t length, Sample sample) {
    std::vector<int64_t> key(static_cast<size_t>(length));
    std::vector<int32_t> position(static_cast<size_t>(length)), home(static_cast<size_t>(length));
    kmerbank::taken_kmers t;
    t.key = key.data();
    t.position = position.data();
    t.home = home.data();
    sample(t);
    key.resize(static_cast<size_t>(t.count));
    position.resize(static_cast<size_t>(t.count));
    home.resize(static_cast<size_t>(t.count));
    return {key, position, home, t.leading, t.last_code};
}

// Words of 64 positions sorted at once, every way this processor has, hand
// on what the plain walk does, for the whole range of mingap (above 64 the
// words give way to the walk) and blocks that start anywhere, from any state.
TEST(word_sampling, hands_on_what_the_plain_walk_does) {
    std::mt19937 rng(23);
    std::vector<std::string> maps = random_chromosomes(rng, "ACGT", 1, 5000, 10);
    // A run of A first: the first C, G and T come late, with no occurrence
    // before them on the chromosome, and no break.
    maps[0].replace(0, 53, std::string(50, 'A') + "CGT");
    std::string alternate = maps[0];
    for (int k = 0; k < 300; ++k) alternate[rng() % alternate.size()] = "ACGTacgtNR"[rng() % 10];
    const auto* ref = reinterpret_cast<const unsigned char*>(maps[0].data());
    const auto* alt = reinterpret_cast<const unsigned char*>(alternate.data());
    for (const kmerbank::byte_sorting how : {kmerbank::byte_sorting::portable, kmerbank::byte_sorting::avx512bw}) {
        if (!kmerbank::can_sort_bytes(how)) continue;
        for (const int32_t mingap : {0, 1, 2, 5, 14, 63, 64, 65, 100}) {
            kmerbank::options o = kmerbank_test::make_options(mingap > 31 ? 31 : 8, mingap, mingap + 60);
            for (const kmerbank::map_block b :
                 {kmerbank::map_block{1, 1, 5000}, kmerbank::map_block{1, 1, 63}, kmerbank::map_block{1, 700, 2345},
                  kmerbank::map_block{1, 4990, 5000}}) {
                SCOPED_TRACE("sorting " + std::to_string(static_cast<int>(how)) + ", mingap " + std::to_string(mingap) +
                             ", block " + std::to_string(b.first) + ".." + std::to_string(b.last));
                // The state before the block, position by position.
                kmerbank::sampling_state ref_st, alt_st;
                if (b.first > 1) {
                    ref_st = kmerbank::state_after(ref, {1, 1, b.first - 1}, {});
                    alt_st = kmerbank::state_after(alt, {1, 1, b.first - 1}, {});
                }
                const int64_t n = b.last - b.first + 1;
                EXPECT_EQ(sampled(n, [&](auto& t) { kmerbank::sample_block_plainly(ref, b, ref_st, o, t); }),
                          sampled(n, [&](auto& t) { kmerbank::sample_block(ref, b, ref_st, o, t, how); }));
                const block_result beside = sampled(
                    n, [&](auto& t) { kmerbank::sample_block_beside_plainly(alt, ref, b, alt_st, ref_st, o, t); });
                EXPECT_EQ(beside, sampled(n, [&](auto& t) {
                              kmerbank::sample_block_beside(alt, ref, b, alt_st, ref_st, o, t, how);
                          }));
            }
        }
    }
}

// The last break byte before a block decides far into it: the C at 1050
// follows a C at 850 within maxgap, but an N at 900 lies between them, so
// it is not taken; it would be with any earlier break taken for the last.
TEST(block_passes_state, last_break_far_back_in_the_block_before) {
    std::string c = std::string(1200, 'A');
    c[849] = 'C';
    c[899] = 'N';
    c[699] = 'N';
    c[1049] = 'C';
    for (int64_t length : {1000, 1050, 100, 64, 7}) {
        SCOPED_TRACE("block length " + std::to_string(length));
        kmerbank::options o = kmerbank_test::make_options(8, 2, 300);
        o.maplngth = 1200;
        kmerbank_test::run_tables plain, blocks;
        kmerbank::options ob = o;
        kmerbank_test::load_maps(o, plain, {c});
        kmerbank_test::load_maps(ob, blocks, {c});
        plain_pass(plain.map.REFERENCE, map_kind::ref, o, plain.map.CHROLEN, plain.hash);
        kmerbank::mapstore(blocks.map.REFERENCE, map_kind::ref, ob, blocks.map.CHROLEN, blocks.hash, length);
        expect_same_tables(plain.hash, blocks.hash);
        for (int64_t h = 1; h <= blocks.hash.SLOTS.size(); ++h) EXPECT_NE(1050, blocks.hash.SLOTS[h].loc);
    }
}

// The alternate pass sampled ahead beside the reference map, and stored
// after the reference pass, gives the table of the two plain passes, with
// the same console, whether its list of k-mers to store holds them all (the
// alternate map is then released before the reference pass) or not (it is
// sampled again after it). Many bytes that are neither base nor break make
// the first keys of blocks wait for the code register of the blocks before,
// which differs between the maps after their differences.
TEST(alternate_pass, sampled_ahead_gives_the_table_of_the_plain_passes) {
    struct run {
        int alleles;     // per chromosome
        int64_t length;  // of a block
        int released;    // the list holds what the pass has to store: 1, it does not: 0, either: -1
    };
    std::string console;
    for (const run& c :
         {run{30, 4000, 1}, run{30, 1, -1}, run{30, 7, 1}, run{30, 50, 1}, run{250, 4000, 1}, run{250, 50, 0}}) {
        SCOPED_TRACE(std::to_string(c.alleles) + " alleles, block length " + std::to_string(c.length));
        std::mt19937 rng(11);
        const std::vector<std::string> chromosomes = random_chromosomes(rng, "ACGT", 4, 4000, 15);
        kmerbank::options o = kmerbank_test::make_options(8, 2, 30, 40009, 40000);
        o.maplngth = 4000;
        kmerbank_test::run_tables plain, ahead;
        kmerbank::options ob = o;
        kmerbank_test::load_maps(o, plain, chromosomes);
        kmerbank_test::load_maps(ob, ahead, chromosomes);
        std::mt19937 alleles(5), same_alleles(5);
        put_alleles(alleles, plain, o.chromes, c.alleles);
        put_alleles(same_alleles, ahead, ob.chromes, c.alleles);
        plain_pass(plain.map.REFERENCE, map_kind::ref, o, plain.map.CHROLEN, plain.hash);
        const int32_t after_reference = plain.hash.nhash;
        plain_pass(plain.map.ALTERNATE, map_kind::alt, o, plain.map.CHROLEN, plain.hash);
        ASSERT_GT(plain.hash.nhash, after_reference) << "the alleles add no key";

        testing::internal::CaptureStdout();
        kmerbank::fill_hash_table(ob, ahead.map, ahead.hash, 1, c.length);
        const std::string out = testing::internal::GetCapturedStdout();
        expect_same_tables(plain.hash, ahead.hash);
        if (c.released >= 0) {
            EXPECT_EQ(c.released == 1, ahead.map.ALTERNATE.data() == nullptr);
        }
        if (c.alleles == 30) {
            if (console.empty()) console = out;
            EXPECT_EQ(console, out) << "the same console for every block length";
        }
        EXPECT_NE(std::string::npos, out.find("Processing alternate alleles, chromosome"));
    }
}

// A block whose first k-mer begins with bytes that take the code register
// as the blocks before left it: R after the T that ends chromosome 1's last
// k-mer keys as T.
TEST(code_register, first_key_of_a_block_takes_the_register_of_the_blocks_before) {
    kmerbank::options o = kmerbank_test::make_options(3, 1, 10);
    kmerbank_test::run_tables t;
    kmerbank_test::load_maps(o, t, {"ACGTAT", "ACRTA"});
    kmerbank::mapstore(t.map.REFERENCE, map_kind::ref, o, t.map.CHROLEN, t.hash, 1);
    kmerbank_test::run_tables plain;
    kmerbank::options op = kmerbank_test::make_options(3, 1, 10);
    kmerbank_test::load_maps(op, plain, {"ACGTAT", "ACRTA"});
    plain_pass(plain.map.REFERENCE, map_kind::ref, op, plain.map.CHROLEN, plain.hash);
    expect_same_tables(plain.hash, t.hash);
    EXPECT_EQ(61, t.hash.SLOTS[kmerbank::home_slot(61, o.maxhash)].key) << "TTA: 3*16 + 3*4 + 0 + 1";
}

TEST(code_register, complete_first_key_adds_the_register_at_the_leading_places) {
    // hashlen 3, two leading bytes: code * (16 + 4).
    EXPECT_EQ(1 + 3 * 20, kmerbank::complete_first_key(1, 2, 3, 3));
    EXPECT_EQ(7, kmerbank::complete_first_key(7, 0, 2, 3));
    // hashlen 32, one leading byte: 4^31 wraps with code 2 to the sign bit.
    EXPECT_EQ(INT64_MIN + 1, kmerbank::complete_first_key(1, 1, 2, 32));
}

}  // namespace
