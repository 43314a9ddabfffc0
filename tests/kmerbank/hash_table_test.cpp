// n8hash, the store step and the hash table file.
#include <gtest/gtest.h>

#include <cstring>

#include "common/unit_file.h"
#include "map_setup.h"
#include "program_run.h"

namespace {

using kmerbank::map_kind;
using kmerbank_test::occurrence;

// One probe sequence. For key 45 and maxhash 10 the home slot is 45 mod 10 + 1 = 6, and the visits
// go 6, 8, 10, then wrap to 2 and 4. With maxhash 5 the home is 1, and the odd size lets the
// sequence reach every slot: 1, 3, 5, 2, 4.
struct probe_case {
    int32_t maxhash;
    int64_t key;
    std::vector<int32_t> order;  // the slots of the probe sequence, first visit
};
// Names the case in gtest's output for a failing parameter.
void PrintTo(const probe_case& c, std::ostream* os) { *os << "maxhash " << c.maxhash << ", key " << c.key; }

class probe_order : public testing::TestWithParam<probe_case> {};

// With the first k slots of the sequence taken, the key goes to slot k + 1.
TEST_P(probe_order, key_takes_the_next_free_slot_of_its_sequence) {
    const probe_case& c = GetParam();
    common::table<kmerbank::hash_slot> SLOTS;
    SLOTS.allocate(1, c.maxhash);
    for (size_t k = 0; k < c.order.size(); ++k) {
        int32_t count = 0;
        // Mode -1 empties the table and resets count, so each round starts with no slot taken; the
        // same table is reused across rounds.
        kmerbank::n8hash(0, -1, SLOTS, c.maxhash, count);
        // Any nonzero key marks a slot as taken. 999 differs from c.key, so the probe must pass
        // over these k slots.
        for (size_t j = 0; j < k; ++j) SLOTS[c.order[j]].key = 999;
        EXPECT_EQ(0, kmerbank::n8hash(c.key, 0, SLOTS, c.maxhash, count)) << "absent key, find mode";
        // Mode 1 stores the key in the first free slot of its sequence and raises count by one.
        EXPECT_EQ(c.order[k], kmerbank::n8hash(c.key, 1, SLOTS, c.maxhash, count)) << k << " slots taken";
        EXPECT_EQ(1, count);
        // Mode 0 finds the stored key at the same slot and leaves count as it was.
        EXPECT_EQ(c.order[k], kmerbank::n8hash(c.key, 0, SLOTS, c.maxhash, count)) << "found again";
        EXPECT_EQ(1, count);
    }
}

// Key 44 with maxhash 10 starts at 5 and stays on odd slots. Only five slots are listed for a
// table of 10 because steps of 2 on an even size visit just half of it.
INSTANTIATE_TEST_SUITE_P(maxhash, probe_order,
                         testing::Values(probe_case{10, 45, {6, 8, 10, 2, 4}}, probe_case{5, 45, {1, 3, 5, 2, 4}},
                                         probe_case{10, 44, {5, 7, 9, 1, 3}}));

TEST(n8hash, clear_mode_and_key_zero) {
    common::table<kmerbank::hash_slot> SLOTS;
    SLOTS.allocate(1, 5);
    int32_t count = 0;
    kmerbank::n8hash(45, 1, SLOTS, 5, count);
    // Key 0 in insert mode returns 0 and leaves count at the 1 from key 45.
    EXPECT_EQ(0, kmerbank::n8hash(0, 1, SLOTS, 5, count));
    EXPECT_EQ(1, count);
    // Clear mode returns -1 whatever the key, resets count and zeroes the key of every slot.
    EXPECT_EQ(-1, kmerbank::n8hash(45, -1, SLOTS, 5, count));
    EXPECT_EQ(0, count);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(0, SLOTS[i].key);
    // A negative key: the remainder takes its sign and is made positive.
    EXPECT_EQ(2, kmerbank::n8hash(-6, 1, SLOTS, 5, count));
}

// Slots 6, 8, 10, 2 and 4 are the whole probe sequence of key 45 in a table of 10. With all of
// them taken, neither inserting nor finding can end, and the process exits with status 41 and
// prints 41.
TEST(n8hash, sequence_of_even_size_exhausted_in_every_mode) {
    common::table<kmerbank::hash_slot> SLOTS;
    SLOTS.allocate(1, 10);
    for (int32_t s : {6, 8, 10, 2, 4}) SLOTS[s].key = 999;
    int32_t count = 0;
    EXPECT_EXIT(kmerbank::n8hash(45, 1, SLOTS, 10, count), testing::ExitedWithCode(41), "41");
    EXPECT_EXIT(kmerbank::n8hash(45, 0, SLOTS, 10, count), testing::ExitedWithCode(41), "41");
}

struct outcome_case {
    std::string name;
    int32_t maxhash;
    std::vector<int64_t> keys;  // stored in this order, each once
    // The exit code the run must end with, or -1 when every key is stored.
    int status;                 // -1: the run goes on
};
void PrintTo(const outcome_case& c, std::ostream* os) { *os << c.name; }

class fill_outcomes : public testing::TestWithParam<outcome_case> {};

// In ten_one_parity_full the keys 1, 3, 5, 7, 9 and 11 have home slots 2, 4, 6, 8, 10 and 2, all
// even, so the sixth key finds its whole sequence taken and the run ends with 41.
TEST_P(fill_outcomes, end_of_the_run) {
    const outcome_case& c = GetParam();
    kmerbank::options o = kmerbank_test::make_options(3, 1, 10, c.maxhash, 10);
    kmerbank_test::run_tables r;
    kmerbank_test::load_maps(o, r, {"A"});
    kmerbank::hash_tables& t = r.hash;
    // Each key goes in once on the reference map at chromosome 1, positions 1, 2, 3 and so on.
    // Each store therefore makes a new slot, and nhash should equal the number of keys.
    auto store_all = [&] {
        int32_t p = 1;
        for (int64_t key : c.keys) kmerbank::store_kmer(key, 1, p++, map_kind::ref, o, t);
    };
    if (c.status < 0) {
        store_all();
        EXPECT_EQ(static_cast<int32_t>(c.keys.size()), t.nhash);
    } else {
        // EXPECT_EXIT runs store_all in a child process, so a stop in any store ends the child
        // with the case's status.
        EXPECT_EXIT(store_all(), testing::ExitedWithCode(c.status), "");
    }
}

// Odd keys have even home slots and the other way round.
INSTANTIATE_TEST_SUITE_P(maxhash, fill_outcomes,
                         testing::Values(outcome_case{"one_first_key", 1, {45}, 5},
                                         outcome_case{"two_other_parity", 2, {45, 50}, 5},
                                         outcome_case{"two_same_parity", 2, {45, 51}, 41},
                                         outcome_case{"two_one_key", 2, {45}, -1},
                                         outcome_case{"three_second_key", 3, {45, 50}, 1},
                                         outcome_case{"eleven_five_keys", 11, {1, 2, 3, 4, 5}, -1},
                                         outcome_case{"eleven_sixth_key", 11, {1, 2, 3, 4, 5, 6}, 1},
                                         outcome_case{"ten_one_parity_full", 10, {1, 3, 5, 7, 9, 11}, 41},
                                         outcome_case{"zero", 0, {45}, 41}),
                         [](const auto& info) { return info.param.name; });

TEST(store_step, three_occurrences_chain) {
    kmerbank::options o = kmerbank_test::make_options(3, 1, 10, 101, 10);
    kmerbank_test::run_tables r;
    kmerbank_test::load_maps(o, r, {"A"});
    kmerbank::hash_tables& t = r.hash;
    kmerbank::store_kmer(45, 1, 10, map_kind::ref, o, t);
    kmerbank::store_kmer(45, 1, 20, map_kind::ref, o, t);
    kmerbank::store_kmer(45, 2, 5, map_kind::ref, o, t);
    // Key 45 in a table of 101 has home slot 45 mod 101 + 1 = 46.
    const int32_t h = 46;
    EXPECT_EQ(45, t.SLOTS[h].key);
    // The slot keeps the chromosome of its first occurrence. Its loc turns negative and names the
    // newest duplicate entry, and num counts all three occurrences.
    EXPECT_EQ(-2, t.SLOTS[h].loc);
    EXPECT_EQ(1, t.SLOTS[h].chro);
    EXPECT_EQ(3, t.SLOTS[h].num);
    // Entries grow downward from -1 and each holds one occurrence. Its lastloc points to the entry
    // before it (-1), or, in the oldest entry, holds the position kept in the slot (10). lastchro
    // gives that earlier occurrence's chromosome.
    EXPECT_EQ(2, t.DUPLICATES[-2].chro);
    EXPECT_EQ(5, t.DUPLICATES[-2].loc);
    EXPECT_EQ(-1, t.DUPLICATES[-2].lastloc);
    EXPECT_EQ(1, t.DUPLICATES[-2].lastchro);
    EXPECT_EQ(1, t.DUPLICATES[-1].chro);
    EXPECT_EQ(20, t.DUPLICATES[-1].loc);
    EXPECT_EQ(10, t.DUPLICATES[-1].lastloc);
    EXPECT_EQ(1, t.DUPLICATES[-1].lastchro);
    EXPECT_EQ(1, t.nhash);
    EXPECT_EQ(2, t.ndup);
    // chain_of follows loc, then each lastloc in turn, listing the occurrences newest first.
    EXPECT_EQ((std::vector<occurrence>{{2, 5}, {1, 20}, {1, 10}}), kmerbank_test::chain_of(t, h));
    // Index 0 and the unused entries stay 0.
    for (int32_t e : {0, -3}) {
        const kmerbank::duplicate_entry& d = t.DUPLICATES[e];
        EXPECT_EQ(0, d.loc);
        EXPECT_EQ(0, d.chro);
        EXPECT_EQ(0, d.lastloc);
        EXPECT_EQ(0, d.lastchro);
    }

    // Found again on the alternate map: nothing changes.
    kmerbank::store_kmer(45, 1, 30, map_kind::alt, o, t);
    EXPECT_EQ(-2, t.SLOTS[h].loc);
    EXPECT_EQ(3, t.SLOTS[h].num);
    EXPECT_EQ(2, t.ndup);
    // A new key on the alternate map is added with one occurrence.
    kmerbank::store_kmer(50, 1, 31, map_kind::alt, o, t);
    // Key 50 has home slot 51.
    EXPECT_EQ(31, t.SLOTS[51].loc);
    EXPECT_EQ(1, t.SLOTS[51].num);
    EXPECT_EQ(2, t.nhash);
}

TEST(store_step, two_hundred_occurrences_count_to_127) {
    kmerbank::options o = kmerbank_test::make_options(3, 1, 10, 101, 300);
    kmerbank_test::run_tables r;
    kmerbank_test::load_maps(o, r, {"A"});
    kmerbank::hash_tables& t = r.hash;
    for (int32_t p = 1; p <= 200; ++p) kmerbank::store_kmer(45, 1, p, map_kind::ref, o, t);
    // num stops at 127 although the chain goes on. ndup counts 199 entries, one for each
    // occurrence after the first, and all 200 positions come back newest first.
    EXPECT_EQ(127, t.SLOTS[46].num);
    EXPECT_EQ(199, t.ndup);
    const auto chain = kmerbank_test::chain_of(t, 46);
    ASSERT_EQ(200u, chain.size());
    for (int32_t k = 0; k < 200; ++k) EXPECT_EQ((occurrence{1, 200 - k}), chain[static_cast<size_t>(k)]);
}

TEST(store_step, first_repeat_with_maxdup_0_stops) {
    kmerbank::options o = kmerbank_test::make_options(3, 1, 10, 101, 0);
    kmerbank_test::run_tables r;
    kmerbank_test::load_maps(o, r, {"A"});
    kmerbank::hash_tables& t = r.hash;
    kmerbank::store_kmer(45, 1, 5, map_kind::ref, o, t);
    kmerbank::store_kmer(45, 1, 6, map_kind::alt, o, t);  // the alternate pass makes no entry
    // maxdup 0 leaves no room for a duplicate entry, so the first repeat on the reference map ends
    // the run with status 1. The earlier repeat on the alternate map stored nothing and went on.
    EXPECT_EXIT(kmerbank::store_kmer(45, 1, 7, map_kind::ref, o, t), testing::ExitedWithCode(1), "");
}

TEST(hash_table_file, record_sizes_and_layout) {
    kmerbank::options o = kmerbank_test::make_options(3, 1, 10, 4, 2);
    kmerbank_test::run_tables r;
    kmerbank_test::load_maps(o, r, {"A"});
    kmerbank::hash_tables& t = r.hash;
    kmerbank::store_kmer(5, 1, 7, map_kind::ref, o, t);  // slot 2
    kmerbank::store_kmer(5, 1, 9, map_kind::ref, o, t);  // entry -1
    const auto dir = test_support::make_scratch_dir("hash_table_file");
    {
        common::unit_file file(20, (dir / "kmerbank.unf").string());
        file.open();
        kmerbank::write_hash_table(file, o, t);
        file.close();
    }
    const std::string b = test_support::read_file(dir / "kmerbank.unf");
    // There are two records, each framed by a 4-byte length before and after: 36 bytes of header
    // and 86 bytes of tables.
    ASSERT_EQ(8u + 36 + 8 + 86, b.size());
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    EXPECT_EQ(36, i32(0));
    EXPECT_EQ(36, i32(40));
    // The header's nine 32-bit values; the last five match the arguments given to make_options.
    const int32_t head[9] = {1, 256, 1, 1, 3, 1, 10, 4, 2};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(head[k], i32(4 + 4 * static_cast<size_t>(k))) << "value " << k + 1;
    EXPECT_EQ(86, i32(44));
    EXPECT_EQ(86, i32(48 + 86));
    // Record 2 starts at byte 48. GAPS holds 4 eight-byte keys for slots 1..4 (32 bytes), STORELOC
    // 7 ints for -2..4 (28), STORECHRO 7 bytes, LASTLOC 3 ints for entries -2..0 (12), LASTCHRO 3
    // bytes and STORENUM 4 bytes for slots 1..4: 86 in all.
    const size_t gaps = 48, storeloc = gaps + 32, storechro = storeloc + 4 * 7, lastloc = storechro + 7,
                 lastchro = lastloc + 12, storenum = lastchro + 3;
    int64_t key;
    std::memcpy(&key, b.data() + gaps + 8, 8);
    EXPECT_EQ(5, key);                     // GAPS(2)
    // In the arrays starting at -2, index i sits at element i + 2, so -1 is element 1 and slot 2
    // is element 4.
    EXPECT_EQ(9, i32(storeloc + 4 * 1));   // STORELOC(-1)
    EXPECT_EQ(-1, i32(storeloc + 4 * 4));  // STORELOC(2)
    EXPECT_EQ(1, b[storechro + 1]);        // STORECHRO(-1)
    EXPECT_EQ(1, b[storechro + 4]);        // STORECHRO(2)
    EXPECT_EQ(7, i32(lastloc + 4 * 1));    // LASTLOC(-1)
    EXPECT_EQ(1, b[lastchro + 1]);         // LASTCHRO(-1)
    EXPECT_EQ(2, b[storenum + 1]);         // STORENUM(2)
    // After STORENUM's four bytes only the closing length marker remains.
    EXPECT_EQ(storenum + 4 + 4, b.size());
}

// Without a slot, STORELOC and STORECHRO run from -maxdup to maxhash:
// fewer entries than the duplicate area when maxhash is negative.
TEST(hash_table_file, arrays_of_a_table_without_slots) {
    // With maxdup 2, LASTLOC and LASTCHRO always span -2..0 (15 bytes). STORELOC and STORECHRO add
    // 5 bytes for each index from -2 to maxhash, and GAPS and STORENUM are empty. So maxhash 0
    // gives 15 + 15 = 30, -1 gives 25, -2 gives 20, and -5 leaves 15.
    struct size_case {
        int32_t maxhash, maxdup;
        int32_t bytes;  // of record 2
    };
    for (const size_case c : {size_case{0, 2, 30}, size_case{-1, 2, 25}, size_case{-2, 2, 20}, size_case{-5, 2, 15}}) {
        kmerbank::options o = kmerbank_test::make_options(3, 1, 10, c.maxhash, c.maxdup);
        kmerbank_test::run_tables r;
        kmerbank_test::load_maps(o, r, {"A"});
        const auto dir = test_support::make_scratch_dir("hash_table_file_without_slots");
        {
            common::unit_file file(20, (dir / "kmerbank.unf").string());
            file.open();
            kmerbank::write_hash_table(file, o, r.hash);
            file.close();
        }
        const std::string b = test_support::read_file(dir / "kmerbank.unf");
        ASSERT_EQ(8u + 36 + 8 + static_cast<size_t>(c.bytes), b.size()) << "maxhash " << c.maxhash;
        // With nothing stored, every byte of record 2 is zero.
        EXPECT_EQ(std::string(static_cast<size_t>(c.bytes), '\0'), b.substr(48, static_cast<size_t>(c.bytes)));
    }
}

}  // namespace
