#pragma once
// READSTREAM of a source as a tape: the values of the stream, from its set-up
// at the source's start or at a re-seed, in chunks that any thread produces
// ahead of the one reader, each value with the outcome of the read model's
// two tests as bits beside it. A chunk after the second is produced from a
// guessed lastout (the stream jumped ahead and warmed up from the guess) and
// made exact when the reader reaches it: two runs that pick the same table
// entry at the same place agree from there on, so a chunk is redone only
// where the warm-up did not meet the true run, and only until it meets it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "common/tables.h"
#include "fragsim/stream_ahead.h"

namespace fragsim {

/// Values of the stream in one chunk.
inline constexpr int32_t tape_chunk = 1 << 16;
/// The longest run a view shows at least: a chunk keeps that many values of
/// the next one after its own, so that every such run is contiguous.
inline constexpr int32_t tape_tail = 8192;
/// Steps a guessed chunk runs before its first value.
inline constexpr int32_t tape_warm_up = 256;

/// Chunk 0 of the stream set up with lcg1, exact: tape_chunk values into out;
/// the stream's state after them into after_first.
void produce_first_chunk(int32_t lcg1, int32_t* out, unif2_state& after_first);
/// Chunk n >= 1 of the stream whose chunk 0 left after_first: tape_chunk
/// values into out. Chunk 1 is exact; a later one is produced after a lastout
/// guessed by warm_up steps from a made-up start. Returns the lastout it was
/// produced after.
int32_t produce_later_chunk(const unif2_state& after_first, int64_t n, int32_t* out, int32_t warm_up = tape_warm_up);
/// Makes chunk n (n >= 1), produced after the lastout guessed, exact, given
/// the true lastout of the value before it.
void correct_chunk(const unif2_state& after_first, int64_t n, int32_t guessed, int32_t true_before, int32_t* chunk);

/// The read model's two tests of a draw, on its lastout: the error test hits
/// below error_below, the missing test below missing_below.
struct hit_tests {
    int32_t error_below = 0, missing_below = 0;
};

/// The outcomes of both tests of n values (n a multiple of 64) as bits: bit i
/// of error_hits and of missing_hits for values[i].
void mark_hits(const int32_t* values, int32_t n, const hit_tests& tests, uint64_t* error_hits, uint64_t* missing_hits);

/// The values ahead and the bits of their tests: values[i] is the draw at
/// place + i of the bits, for i below size.
struct tape_view {
    const int32_t* values;
    const uint64_t* error_hits;
    const uint64_t* missing_hits;
    int64_t place;
    int32_t size;
};

/// The lock that guards the state of the source loop and of its tapes, and
/// what its threads wait on: a free thread for a job, a planner for a chunk
/// of its tape. Each kind of change is counted; a waiting thread watches its
/// count for a short while before it sleeps, and only sleeping threads are
/// woken: waking one costs the waker more than most jobs take.
class loop_signal {
public:
    std::mutex lock;
    /// With lock held by g: watches, with the lock released, for a short
    /// while for a job to come, and takes the lock again. The waiter looks at
    /// the state again before it sleeps: a job may have come since the watch
    /// looked last.
    void watch_for_job(std::unique_lock<std::mutex>& g) { watch(g, job_changes_); }
    /// The same for a change of a tape's chunks or slots.
    void watch_for_chunk(std::unique_lock<std::mutex>& g) { watch(g, chunk_changes_); }
    /// With lock held by g: sleeps until a job may have come.
    void wait_for_job(std::unique_lock<std::mutex>& g) {
        ++sleeping_threads_;
        jobs_.wait(g);
        --sleeping_threads_;
    }
    /// With lock held by g: sleeps until a chunk or a slot of a tape may be
    /// ready.
    void wait_for_chunk(std::unique_lock<std::mutex>& g) {
        ++sleeping_planners_;
        chunks_.wait(g);
        --sleeping_planners_;
    }
    /// After a change under the lock that made a job: one sleeping thread
    /// takes it.
    void job_added() {
        job_changes_.fetch_add(1);
        if (sleeping_threads_.load() > 0) jobs_.notify_one();
    }
    /// After a change under the lock to a tape's chunks or slots.
    void chunk_changed() {
        chunk_changes_.fetch_add(1);
        if (sleeping_planners_.load() > 0) chunks_.notify_all();
    }

private:
    static void watch(std::unique_lock<std::mutex>& g, const std::atomic<uint64_t>& changes);

    std::condition_variable jobs_, chunks_;
    std::atomic<int> sleeping_threads_{0}, sleeping_planners_{0};
    std::atomic<uint64_t> job_changes_{0}, chunk_changes_{0};
};

/// A chunk a producer has claimed: where it goes and what it is.
struct tape_job {
    int32_t slot = -1;
    int64_t chunk = -1;
    int64_t stream = 0;  // the reader's stream it belongs to
    int32_t lcg1 = 0;    // chunk 0: the stream's set-up
    unif2_state after_first;
};

/// The tape of one source. One thread at a time reads it (the source's
/// planner); any thread may produce the chunks it will read. Its slots are
/// allocated once and reused from source to source. Its state is guarded by
/// a lock it shares with whoever hands out its chunks to producers, and every
/// change of it is told through that lock's condition.
class read_tape {
public:
    static constexpr int32_t max_ahead = tape_tail;

    read_tape() = default;
    read_tape(const read_tape&) = delete;
    read_tape& operator=(const read_tape&) = delete;

    /// Room for the given number of chunks (at least 2), before any use; the
    /// tests kept as bits; the signal whose lock guards the tape's state.
    void allocate(int32_t slots, const hit_tests& tests, loop_signal& signal);

    // The reader's side.

    /// Starts the stream set up with lcg1 (a source's start, a re-seed): the
    /// chunks of the stream before are dropped.
    void set_up(int32_t lcg1);
    /// Ends the reading: no chunk is wanted any more.
    void finish_reading();
    /// The reader will take about this many more draws of the stream: no
    /// producer makes chunks past them (the reader makes one itself if it
    /// goes further).
    void expect(int64_t draws);
    /// The lastout of the next draw; the draw is taken.
    int32_t next_out() {
        if (next_ >= limit_) advance(1);
        return *next_++;
    }
    double next() { return value_of(next_out()); }
    /// The lastouts of the next n draws (n <= max_ahead), without taking them.
    const int32_t* ahead(int32_t n) {
        if (limit_ - next_ < n) advance(n);
        return next_;
    }
    /// At least the next n draws (n <= max_ahead) and their tests, without
    /// taking them.
    tape_view view(int32_t n) {
        ahead(n);
        return {next_, error_hits_.data(), missing_hits_.data(), next_ - values_.data(),
                static_cast<int32_t>(limit_ - next_)};
    }
    /// Takes n draws that ahead() or view() has shown.
    void take(int32_t n) { next_ += n; }
    /// Draws taken from the stream since its set-up.
    int64_t position() const { return chunk_ * tape_chunk + (next_ - base_); }

    // The producers' side, from any thread.

    /// With the lock held: claims the next chunk the reader will want that
    /// nobody produces yet, when a slot is free for it; false when none.
    /// Without a job, only tells whether there is one to claim.
    bool claim_locked(tape_job* job);
    /// Fills the claimed chunk (no lock held).
    void produce(const tape_job& job);
    /// Hands the chunk over: ready for the reader, or dropped when the reader
    /// has moved to another stream meanwhile.
    void hand_over(const tape_job& job);

private:
    enum class slot_state : uint8_t { empty, producing, ready };
    struct slot {  // chunk c lies in slot c % nslots, one after the other in memory
        int64_t stream = -1, chunk = -1;
        slot_state state = slot_state::empty;
        int32_t guessed = 0;  // the lastout it was produced after
    };

    slot& slot_at(int64_t s) { return slots_[static_cast<size_t>(s)]; }
    void advance(int32_t n);                           // into the next chunk, or its first values shown
    void acquire(int64_t chunk);                       // the chunk ready in its slot and exact
    int32_t* values_of(int32_t s);                     // the first value of slot s
    void mark(int32_t s);                              // the bits of slot s's values
    tape_job job_for(int32_t s, int64_t chunk) const;  // under the lock

    loop_signal* signal_ = nullptr;
    hit_tests tests_;
    common::table<int32_t> values_;
    common::table<uint64_t> error_hits_, missing_hits_;
    std::unique_ptr<slot[]> slots_;
    int32_t nslots_ = 0;
    // Under the lock: the reader's stream and chunk.
    int64_t stream_ = 0;  // counts the set-ups
    bool reading_ = false;
    int32_t lcg1_ = 0;
    bool have_first_ = false;
    unif2_state after_first_;
    int64_t chunk_ = -1;        // the chunk the reader is in
    int64_t expected_end_ = 0;  // no chunk from this place on is claimed
    // The reader's own.
    const int32_t* base_ = nullptr;
    const int32_t* next_ = nullptr;
    const int32_t* limit_ = nullptr;
};

}  // namespace fragsim
