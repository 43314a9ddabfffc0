// READSTREAM as a tape: chunks produced exactly or from a guessed lastout and
// made exact, against plain unif2 calls from the seeding edge cases; a
// reader across chunks, re-seeds and the bits of the two tests, alone and
// with a producer on another thread; the test bits of every path.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "fragsim/read_tape.h"
#include "fragsim/stream_blocks.h"

namespace {

using namespace fragsim;

constexpr int32_t int_min = std::numeric_limits<int32_t>::min();
constexpr int32_t int_max = std::numeric_limits<int32_t>::max();

// The first n lastouts of the stream set up with lcg1, by plain calls.
std::vector<int32_t> plain_values(int32_t lcg1, int64_t n) {
    unif2_state s;
    s.set_up(lcg1);
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (int32_t& x : v) {
        unif2(s);
        x = s.lastout;
    }
    return v;
}

// Set-ups through every way in and out of seeding (those of the block
// generator's tests) and ordinary ones.
const int32_t set_ups[] = {0, int_min, -12345, 7, 2147483563, int_max, -49309100, -592169879, -1, -20260428};

TEST(read_tape, chunks_guessed_and_made_exact_are_the_stream) {
    constexpr int64_t chunks = 5;
    for (const int32_t lcg1 : set_ups) {
        const std::vector<int32_t> want = plain_values(lcg1, chunks * tape_chunk);
        std::vector<int32_t> chunk(tape_chunk);
        unif2_state after_first;
        produce_first_chunk(lcg1, chunk.data(), after_first);
        ASSERT_TRUE(std::equal(chunk.begin(), chunk.end(), want.begin())) << "chunk 0 of " << lcg1;
        // Warm-ups of no step (the made-up lastout itself), one, and the
        // usual: most guesses of the short ones are wrong and made exact.
        for (const int32_t warm_up : {0, 1, tape_warm_up}) {
            for (int64_t n = 1; n < chunks; ++n) {
                const int32_t guessed = produce_later_chunk(after_first, n, chunk.data(), warm_up);
                const int32_t true_before = want[static_cast<size_t>(n * tape_chunk - 1)];
                if (n == 1) {
                    EXPECT_EQ(guessed, true_before) << "chunk 1 is exact";
                }
                correct_chunk(after_first, n, guessed, true_before, chunk.data());
                ASSERT_TRUE(std::equal(chunk.begin(), chunk.end(), want.begin() + n * tape_chunk))
                    << "chunk " << n << " of " << lcg1 << " after a warm-up of " << warm_up;
            }
        }
    }
}

// Reads n values from the tape by a mix of single draws, runs shown ahead
// and views, checking each against want from place at on, and the bits of
// each view against the tests.
void read_and_check(read_tape& tape, const std::vector<int32_t>& want, int64_t at, int64_t n, const hit_tests& tests,
                    std::mt19937& random) {
    const int64_t end = at + n;
    while (at < end) {
        ASSERT_EQ(tape.position(), at);
        const int32_t k = static_cast<int32_t>(std::min<int64_t>(end - at, 1 + random() % read_tape::max_ahead));
        switch (random() % 3) {
            case 0:
                for (int32_t i = 0; i < std::min(k, 50); ++i)
                    ASSERT_EQ(tape.next_out(), want[static_cast<size_t>(at++)]);
                break;
            case 1: {
                const int32_t* v = tape.ahead(k);
                for (int32_t i = 0; i < k; ++i) ASSERT_EQ(v[i], want[static_cast<size_t>(at + i)]) << at + i;
                tape.take(k);
                at += k;
                break;
            }
            default: {
                const tape_view v = tape.view(k);
                ASSERT_GE(v.size, k);
                for (int32_t i = 0; i < k; ++i) {
                    const int64_t bit = v.place + i;
                    const int32_t x = want[static_cast<size_t>(at + i)];
                    ASSERT_EQ(v.values[i], x) << at + i;
                    ASSERT_EQ((v.error_hits[bit >> 6] >> (bit & 63)) & 1, uint64_t{x < tests.error_below}) << at + i;
                    ASSERT_EQ((v.missing_hits[bit >> 6] >> (bit & 63)) & 1, uint64_t{x < tests.missing_below})
                        << at + i;
                }
                tape.take(k);
                at += k;
            }
        }
    }
}

// Chunks claimed by another thread, as the source loop's producers do,
// until told to stop.
void produce_until(read_tape& tape, loop_signal& signal, const bool& stop) {
    for (;;) {
        tape_job job;
        {
            std::lock_guard<std::mutex> g(signal.lock);
            if (stop) return;
            if (!tape.claim_locked(&job)) job.slot = -1;
        }
        if (job.slot < 0) {
            std::this_thread::yield();
            continue;
        }
        tape.produce(job);
        tape.hand_over(job);
    }
}

TEST(read_tape, the_reader_sees_the_streams_across_chunks_with_the_bits_of_their_tests) {
    const hit_tests tests{1 << 28, 1 << 30};
    for (const bool with_producer : {false, true}) {
        loop_signal signal;
        auto tape = std::make_unique<read_tape>();
        tape->allocate(3, tests, signal);
        bool stop = false;
        std::thread producer;
        if (with_producer) producer = std::thread(produce_until, std::ref(*tape), std::ref(signal), std::cref(stop));
        std::mt19937 random(with_producer ? 5 : 3);
        // Two streams one after the other, the first left part-way, as a
        // re-seed leaves it.
        for (const int32_t lcg1 : {-77, -78}) {
            const int64_t n = 4 * int64_t{tape_chunk} + 1234;
            const std::vector<int32_t> want = plain_values(lcg1, n);
            tape->set_up(lcg1);
            read_and_check(*tape, want, 0, lcg1 == -77 ? n - 5000 : n, tests, random);
        }
        tape->finish_reading();
        if (with_producer) {
            {
                std::lock_guard<std::mutex> g(signal.lock);
                stop = true;
            }
            producer.join();
        }
    }
}

TEST(read_tape, test_bits_of_every_path_are_the_plain_comparisons) {
    std::mt19937 random(17);
    std::vector<int32_t> values(64 * 40);
    for (int32_t& v : values) v = static_cast<int32_t>(random() % 2147483646u) + 1;
    values[3] = 1;
    values[4] = 2147483646;
    const int32_t thresholds[][2] = {{1, 1}, {1 << 30, 12345}, {2147483647, 0}, {values[7], values[8] + 1}};
    for (const auto& t : thresholds) {
        std::vector<uint64_t> want_a(40), want_b(40);
        mark_below_on(stream_path::portable, values.data(), 64 * 40, t[0], t[1], want_a.data(), want_b.data());
        for (size_t i = 0; i < values.size(); ++i) {
            ASSERT_EQ((want_a[i / 64] >> (i % 64)) & 1, uint64_t{values[i] < t[0]});
            ASSERT_EQ((want_b[i / 64] >> (i % 64)) & 1, uint64_t{values[i] < t[1]});
        }
        for (const stream_path path : all_stream_paths) {
            if (!stream_path_supported(path)) continue;
            std::vector<uint64_t> a(40), b(40);
            mark_below_on(path, values.data(), 64 * 40, t[0], t[1], a.data(), b.data());
            EXPECT_EQ(a, want_a) << stream_path_name(path);
            EXPECT_EQ(b, want_b) << stream_path_name(path);
        }
    }
}

}  // namespace
