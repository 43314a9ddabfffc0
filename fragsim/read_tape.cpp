// The chunks of a read stream: produced exactly from the set-up or from a
// guessed lastout, made exact when the reader reaches them; the tape's slots
// between its producers and its reader.
#include "fragsim/read_tape.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "fragsim/stream_blocks.h"

namespace fragsim {

namespace {

using stream_blocks::jump;

constexpr uint32_t m1 = static_cast<uint32_t>(unif2_constants::m1);
constexpr uint32_t m2 = static_cast<uint32_t>(unif2_constants::m2);
constexpr uint32_t a1 = static_cast<uint32_t>(unif2_constants::a1);
constexpr uint32_t a2 = static_cast<uint32_t>(unif2_constants::a2);

// The stream after the last value of chunk n - 1 (n >= 1), but for its
// lastout: chunk 0's end state jumped on by (n - 1) chunks.
unif2_state before_chunk(const unif2_state& after_first, int64_t n) {
    unif2_state s = after_first;
    const uint64_t steps = static_cast<uint64_t>(n - 1) * tape_chunk;
    s.lcg1 = static_cast<int32_t>(jump(static_cast<uint32_t>(s.lcg1), a1, steps, m1));
    s.lcg2 = static_cast<int32_t>(jump(static_cast<uint32_t>(s.lcg2), a2, steps, m2));
    return s;
}

}  // namespace

void produce_first_chunk(int32_t lcg1, int32_t* out, unif2_state& after_first) {
    // Seeding happens only in a stream's first two calls: a chunk later the
    // stream is steady, and every later chunk is found by jumps from here.
    after_first.set_up(lcg1);
    produce_block(after_first, out, tape_chunk);
}

int32_t produce_later_chunk(const unif2_state& after_first, int64_t n, int32_t* out, int32_t warm_up) {
    unif2_state s = before_chunk(after_first, n);
    if (n >= 2) {
        // From warm_up places before the chunk, a made-up lastout (chunk 0's
        // last) stepped forward: most often it has met the true run by then.
        uint32_t lcg2 = jump(static_cast<uint32_t>(s.lcg2), a2, m2 - 1 - static_cast<uint32_t>(warm_up), m2);
        int32_t prev = after_first.lastout;
        for (int32_t i = 0; i < warm_up; ++i) {
            lcg2 = stream_blocks::lcg2_step(lcg2);
            prev = stream_blocks::next_lastout(s.shuffle, prev, lcg2);
        }
        s.lastout = prev;
    }
    const int32_t guessed = s.lastout;
    produce_block(s, out, tape_chunk);
    return guessed;
}

void correct_chunk(const unif2_state& after_first, int64_t n, int32_t guessed, int32_t true_before, int32_t* chunk) {
    if (stream_blocks::table_index(guessed) == stream_blocks::table_index(true_before)) return;
    const unif2_state s = before_chunk(after_first, n);
    stream_blocks::redo_chunk(s.shuffle, static_cast<uint32_t>(s.lcg2), true_before, chunk, tape_chunk);
}

void mark_hits(const int32_t* values, int32_t n, const hit_tests& tests, uint64_t* error_hits, uint64_t* missing_hits) {
    mark_below_on(chosen_stream_path(), values, n, tests.error_below, tests.missing_below, error_hits, missing_hits);
}

namespace {
// A pause in a loop that waits for another core: the processor's own hint
// where it has one.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#else
    std::this_thread::yield();
#endif
}
}  // namespace

void loop_signal::watch(std::unique_lock<std::mutex>& g, const std::atomic<uint64_t>& changes) {
    const uint64_t seen = changes.load();
    g.unlock();
    // About 50 microseconds: a thread free for a moment is not put to sleep
    // and woken again, and no core is held long from other work.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    while (changes.load(std::memory_order_relaxed) == seen && std::chrono::steady_clock::now() < until)
        for (int i = 0; i < 64 && changes.load(std::memory_order_relaxed) == seen; ++i) spin_pause();
    g.lock();
}

void read_tape::allocate(int32_t slots, const hit_tests& tests, loop_signal& signal) {
    signal_ = &signal;
    tests_ = tests;
    nslots_ = slots < 2 ? 2 : slots;
    // The slots one after the other, and after the last room for the first
    // values of the first slot's chunk: any run of up to tape_tail values
    // from a chunk on is contiguous. One word more of bits: a window of 64
    // bits may reach past the last value.
    const int64_t values = int64_t{nslots_} * tape_chunk + tape_tail;
    values_.allocate(0, values - 1);
    error_hits_.allocate(0, values / 64);
    missing_hits_.allocate(0, values / 64);
    slots_ = std::make_unique<slot[]>(static_cast<size_t>(nslots_));
}

int32_t* read_tape::values_of(int32_t s) { return values_.at(int64_t{s} * tape_chunk); }

void read_tape::mark(int32_t s) {
    const int64_t first = int64_t{s} * tape_chunk;
    mark_hits(values_.at(first), tape_chunk, tests_, error_hits_.at(first / 64), missing_hits_.at(first / 64));
}

tape_job read_tape::job_for(int32_t s, int64_t chunk) const {
    tape_job job;
    job.slot = s;
    job.chunk = chunk;
    job.stream = stream_;
    job.lcg1 = lcg1_;
    job.after_first = after_first_;
    return job;
}

void read_tape::set_up(int32_t lcg1) {
    {
        std::lock_guard<std::mutex> g(signal_->lock);
        ++stream_;  // chunks still being produced for the stream before are dropped when handed over
        for (int32_t s = 0; s < nslots_; ++s)
            if (slot_at(s).state == slot_state::ready) slot_at(s).state = slot_state::empty;
        reading_ = true;
        lcg1_ = lcg1;
        have_first_ = false;
        chunk_ = -1;
        expected_end_ = 0;  // the reader says how far it reads once it has begun
    }
    signal_->job_added();
    acquire(0);
    std::lock_guard<std::mutex> g(signal_->lock);
    chunk_ = 0;
    base_ = next_ = values_of(0);
    limit_ = base_ + tape_chunk;
}

void read_tape::expect(int64_t draws) {
    const int64_t end = position() + draws;
    std::lock_guard<std::mutex> g(signal_->lock);
    expected_end_ = end;
}

void read_tape::finish_reading() {
    {
        std::lock_guard<std::mutex> g(signal_->lock);
        ++stream_;
        reading_ = false;
        chunk_ = -1;
        for (int32_t s = 0; s < nslots_; ++s)
            if (slot_at(s).state == slot_state::ready) slot_at(s).state = slot_state::empty;
    }
    base_ = next_ = limit_ = nullptr;
}

bool read_tape::claim_locked(tape_job* job) {
    if (!reading_) return false;
    // The chunks after the reader's, in order, each in its slot of the ring
    // once that is free; a chunk after the first needs the first's end state.
    for (int64_t c = chunk_ + 1; c < chunk_ + nslots_ && c * tape_chunk < expected_end_; ++c) {
        slot& s = slot_at(c % nslots_);
        if (s.state != slot_state::empty) {
            if (s.stream == stream_ && s.chunk == c) continue;  // on its way or ready
            return false;                                       // still taken by a chunk of the stream before
        }
        if (c >= 1 && !have_first_) return false;
        if (!job) return true;
        s.state = slot_state::producing;
        s.stream = stream_;
        s.chunk = c;
        *job = job_for(static_cast<int32_t>(c % nslots_), c);
        return true;
    }
    return false;
}

void read_tape::produce(const tape_job& job) {
    slot& s = slot_at(job.slot);
    int32_t* values = values_of(job.slot);
    if (job.chunk == 0) {
        unif2_state after;
        produce_first_chunk(job.lcg1, values, after);
        mark(job.slot);
        s.guessed = 0;
        std::lock_guard<std::mutex> g(signal_->lock);
        if (job.stream == stream_) {
            after_first_ = after;
            have_first_ = true;
        }
        return;
    }
    s.guessed = produce_later_chunk(job.after_first, job.chunk, values);
    mark(job.slot);
}

void read_tape::hand_over(const tape_job& job) {
    {
        std::lock_guard<std::mutex> g(signal_->lock);
        slot& s = slot_at(job.slot);
        s.state = job.stream == stream_ ? slot_state::ready : slot_state::empty;
    }
    signal_->chunk_changed();
}

void read_tape::acquire(int64_t chunk) {
    const int32_t at = static_cast<int32_t>(chunk % nslots_);
    slot& s = slot_at(at);
    std::unique_lock<std::mutex> g(signal_->lock);
    // Waits for another thread: first watching, then, when the state is the
    // same after the watch, asleep.
    bool watched = false;
    const auto wait = [&] {
        if (!watched)
            signal_->watch_for_chunk(g);
        else
            signal_->wait_for_chunk(g);
        watched = !watched;
    };
    for (;;) {
        const bool ours = s.state != slot_state::empty && s.stream == stream_ && s.chunk == chunk;
        if (ours && s.state == slot_state::ready) break;
        if (s.state != slot_state::empty) {  // on its way, or a chunk of the stream before still is
            wait();
            continue;
        }
        // Nobody produces it yet: the reader does, rather than wait.
        s.state = slot_state::producing;
        s.stream = stream_;
        s.chunk = chunk;
        const tape_job job = job_for(at, chunk);
        g.unlock();
        produce(job);
        hand_over(job);
        g.lock();
    }
    const int32_t true_before = chunk >= 1 ? values_of(static_cast<int32_t>((chunk - 1) % nslots_))[tape_chunk - 1] : 0;
    if (chunk >= 1 && s.guessed != true_before) {
        // Exact from the true value before it; kept, so it is not redone.
        correct_chunk(after_first_, chunk, s.guessed, true_before, values_of(at));
        mark(at);
        s.guessed = true_before;
    }
}

void read_tape::advance(int32_t n) {
    const int64_t last = int64_t{nslots_} - 1;
    if (next_ >= base_ + tape_chunk) {
        // Past this chunk's own values: on in the next one, this one's slot
        // free for a chunk further on. The next slot follows in memory but
        // for the first after the last, whose first values the reader read
        // from their copy after the last slot.
        const int64_t offset = next_ - (base_ + tape_chunk);
        acquire(chunk_ + 1);
        {
            // The freed slot is a job for a producer, but no sleeping thread
            // is woken for it here: the planner that wakes one waits as long
            // as the chunk takes. The threads that come free take it, and the
            // end of each planned batch wakes the sleeping ones.
            std::lock_guard<std::mutex> g(signal_->lock);
            slot_at(chunk_ % nslots_).state = slot_state::empty;
            ++chunk_;
        }
        base_ = values_of(static_cast<int32_t>(chunk_ % nslots_));
        next_ = base_ + offset;
        limit_ = base_ + tape_chunk;
    }
    if (limit_ - next_ < n) {
        // The next chunk's first values, after this one's: in place but
        // after the last slot, where they are copied with their bits.
        acquire(chunk_ + 1);
        if (chunk_ % nslots_ == last) {
            const int64_t end = int64_t{nslots_} * tape_chunk;
            std::memcpy(values_.at(end), values_of(0), sizeof(int32_t) * tape_tail);
            std::memcpy(error_hits_.at(end / 64), error_hits_.data(), sizeof(uint64_t) * tape_tail / 64);
            std::memcpy(missing_hits_.at(end / 64), missing_hits_.data(), sizeof(uint64_t) * tape_tail / 64);
        }
        limit_ = base_ + tape_chunk + tape_tail;
    }
}

}  // namespace fragsim
