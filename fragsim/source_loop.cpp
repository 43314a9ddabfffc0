// The source loop: the sources' work cut into jobs that a team of threads
// takes as they come. A source is opened when a thread is free for it; its
// planner fixes its fragments batch by batch in draw order, reading
// READSTREAM from a tape whose chunks any thread produces ahead; any thread
// builds a planned batch's reads; the source's batches are written in order,
// and after the last its files are closed and its end lines printed.
#include "fragsim/source_loop.h"

#include <omp.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/fixed_width.h"
#include "common/free_format_writer.h"
#include "common/run_end.h"
#include "common/thread_team.h"
#include "fragsim/read_batch.h"

namespace fragsim {

namespace {

// A source in production.
struct source_run {
    fragment_planner planner;  // its streams, kept for every source the run takes on
    plan_lookahead lookahead;
    int32_t K = 0;
    std::string base;
    std::unique_ptr<source_files> files;
    int64_t planned = 0;  // fragments planned (the planner's own)
    // Under the loop's lock.
    bool active = false, planning = false, writing = false, all_planned = false;
    int64_t batches_planned = 0, batches_written = 0;
};

enum class batch_state : uint8_t { free, planning, planned, building, built, writing };

struct batch_slot {
    fragment_batch batch;
    // Under the loop's lock.
    batch_state state = batch_state::free;
    source_run* run = nullptr;
    int64_t number = 0;  // its place among its source's batches
};

enum class job_kind { none, open, plan, produce, build, write };

struct job {
    job_kind kind = job_kind::none;
    source_run* run = nullptr;
    batch_slot* slot = nullptr;
    tape_job chunk;
    bool builds = false;  // a plan job that builds its batch's reads too
};

// Console lines of a source's end, written together once its files are
// complete.
void print_end_lines(const loop_constants& lc, int32_t id, const std::string& base) {
    const int32_t nseg = static_cast<int32_t>(2 * lc.fragments);
    std::string text;
    common::append_fixed_int(text, int64_t{nseg} * lc.m, 14);
    text += " total bases of sequence generated for sourceID";
    common::append_fixed_int(text, id, 10);
    text += '\n';
    common::append_fixed_int(text, nseg, 14);
    text += " sequence segments written to fastQ file ";
    text += base;
    text += '\n';
    common::append_fixed_int(text, nseg, 14);
    text += " records written, X coverage =";
    common::append_fixed_real(
        text, static_cast<double>(static_cast<float>(lc.m) * static_cast<float>(nseg) / lc.totlen), 10, 4);
    text += '\n';
    common::free_format_line empty;
    text += empty.text();
    common::console_file().write_text(text);
}

// The loop's jobs and the state they share, guarded by one lock.
class production {
public:
    production(const fragment_inputs& in, const loop_constants& lc, int team)
        : in_(in), lc_(lc), sizes_(batch_sizes_of(in, lc)), team_(team) {
        const int32_t open = static_cast<int32_t>(std::min<int64_t>(lc.sources, team + 1));
        // Chunks of READSTREAM ahead of each planner: enough for the threads
        // that are free to produce them, fewer when many sources share them.
        const int32_t chunks = std::clamp(2 + (3 * team + open - 1) / open, 3, 16);
        runs_ = std::vector<source_run>(static_cast<size_t>(open));
        for (source_run& r : runs_) {
            r.planner.READSTREAM.allocate(chunks, {lc.model.error_below, lc.model.missing_below}, signal_);
            r.planner.scratch.allocate(in.opt);
            r.lookahead.changes.allocate(0, 2 * int64_t{lc.m} - 1);
        }
        // Batches in flight: enough to keep every thread building while the
        // planners plan and the writers write, within a bound on memory.
        const int64_t batch_memory = std::max<int64_t>(1, 2 * sizes_.fastq_bytes + sizes_.binary_bytes);
        const int64_t count = std::clamp<int64_t>(batches_memory / batch_memory, 2, 2 * int64_t{team} + 2);
        slots_ = std::vector<batch_slot>(static_cast<size_t>(count));
        for (batch_slot& s : slots_) s.batch.allocate(sizes_, lc.outformat);
    }

    // One thread of the team: jobs until every source is done.
    void work(batch_worker& w) {
        std::unique_lock<std::mutex> g(signal_.lock);
        for (bool watched = false;;) {
            job j = next_job(true);
            if (j.kind == job_kind::none) {
                if (done_ == lc_.sources) break;
                // A job comes soon more often than not: watch for one first,
                // look again, and sleep only when none has come.
                if (!watched)
                    signal_.watch_for_job(g);
                else
                    signal_.wait_for_job(g);
                watched = !watched;
                continue;
            }
            watched = false;
            // One more free thread for the next job there is, which wakes
            // the next in turn.
            if (next_job(false).kind != job_kind::none) signal_.job_added();
            g.unlock();
            run_job(j, w);
            g.lock();
            finish_job(j);
        }
        signal_.job_added();  // the end reaches every thread
    }

private:
    static constexpr int64_t batches_memory = int64_t{192} << 20;

    // Under the lock: the most urgent job there is, taken, or only found
    // when take is false. A planner is kept busy: it alone fixes where its
    // source's draws go, and every other job waits on it; of several, the
    // one furthest behind goes first, so that sources that share the threads
    // advance together and none is left to finish alone. A source's next
    // batch is written as soon as it is built (it frees a slot and keeps the
    // files in step); a new source is opened as soon as there is room for it
    // (one opened only when nothing else is left would start late, and finish
    // alone); chunks are produced ahead of the planners; then batches are
    // built.
    job next_job(bool take) {
        job j;
        if (batch_slot* free = free_slot()) {
            source_run* best = nullptr;
            int planners = 0;
            for (source_run& r : runs_) {
                if (!r.active || r.all_planned) continue;
                ++planners;
                if (!r.planning && (!best || r.batches_planned < best->batches_planned)) best = &r;
            }
            if (best) {
                if (take) {
                    free->state = batch_state::planning;
                    free->run = best;
                    free->number = best->batches_planned;
                    best->planning = true;
                }
                // With a planner for every thread, each builds its own reads
                // from its own walk; with fewer, the free threads build them.
                return {job_kind::plan, best, free, {}, planners >= team_};
            }
        }
        for (source_run& r : runs_) {
            if (!r.active || r.writing) continue;
            for (batch_slot& s : slots_)
                if (s.run == &r && s.state == batch_state::built && s.number == r.batches_written) {
                    if (take) {
                        s.state = batch_state::writing;
                        r.writing = true;
                    }
                    return {job_kind::write, &r, &s, {}};
                }
        }
        if (next_source_ <= lc_.sources)
            for (source_run& r : runs_)
                if (!r.active) {
                    if (take) {
                        reset(r);
                        r.K = next_source_++;
                        r.active = true;
                        r.planning = true;  // the opening sets up its planner
                    }
                    return {job_kind::open, &r, nullptr, {}};
                }
        for (source_run& r : runs_)
            if (r.active && r.planner.READSTREAM.claim_locked(take ? &j.chunk : nullptr)) {
                j.kind = job_kind::produce;
                j.run = &r;
                return j;
            }
        batch_slot* oldest = nullptr;
        for (batch_slot& s : slots_)
            if (s.state == batch_state::planned && (!oldest || s.number < oldest->number)) oldest = &s;
        if (oldest) {
            if (take) oldest->state = batch_state::building;
            return {job_kind::build, oldest->run, oldest, {}};
        }
        return j;
    }

    // Clears the per-source state of a run slot for the next source; the
    // planner's allocations stay.
    static void reset(source_run& r) {
        r.files.reset();
        r.planned = 0;
        r.planning = r.writing = r.all_planned = false;
        r.batches_planned = r.batches_written = 0;
    }

    batch_slot* free_slot() {
        for (batch_slot& s : slots_)
            if (s.state == batch_state::free) return &s;
        return nullptr;
    }

    // Without the lock: the job's work.
    void run_job(job& j, batch_worker& w) {
        source_run& r = *j.run;
        switch (j.kind) {
            case job_kind::open: open_source(r); break;
            case job_kind::plan: {
                fragment_batch& b = j.slot->batch;
                r.planned = plan_batch(in_, lc_, sizes_, r.planner, r.lookahead, r.planned + 1, b,
                                       j.builds ? &w : nullptr, r.base);
                if (b.gave_up || r.planned == lc_.fragments) r.planner.READSTREAM.finish_reading();
                break;
            }
            case job_kind::produce:
                r.planner.READSTREAM.produce(j.chunk);
                r.planner.READSTREAM.hand_over(j.chunk);
                break;
            case job_kind::build: build_batch(in_, lc_, r.K, r.base, w, j.slot->batch); break;
            case job_kind::write: {
                const fragment_batch& b = j.slot->batch;
                write_batch(*r.files, b);
                if (b.gave_up) stop_on_failed_attempts(r.K);
                if (b.first + b.nfrag - 1 == lc_.fragments) {
                    // The end lines tell of files that are complete.
                    r.files->close();
                    print_end_lines(lc_, in_.src.SOURCEID[r.K], r.base);
                }
                break;
            }
            case job_kind::none: break;
        }
    }

    // Under the lock: what the job's end changes.
    void finish_job(const job& j) {
        source_run& r = *j.run;
        switch (j.kind) {
            case job_kind::open: r.planning = false; break;
            case job_kind::plan:
                j.slot->state = j.builds ? batch_state::built : batch_state::planned;
                ++r.batches_planned;
                r.planning = false;
                r.all_planned = j.slot->batch.gave_up || r.planned == lc_.fragments;
                break;
            case job_kind::build: j.slot->state = batch_state::built; break;
            case job_kind::write:
                j.slot->state = batch_state::free;
                j.slot->run = nullptr;
                ++r.batches_written;
                r.writing = false;
                if (r.all_planned && r.batches_written == r.batches_planned) {
                    r.active = false;
                    ++done_;
                }
                break;
            case job_kind::produce:
            case job_kind::none: break;
        }
    }

    // A source's files, opened as outformat asks, and its planner's streams
    // set up.
    void open_source(source_run& r) {
        r.base = base_name(r.K);
        r.files = std::make_unique<source_files>(lc_.outformat, r.K, read_file_names(r.base));
        fragment_planner& pl = r.planner;
        pl.source = r.K;
        pl.allele_choice = 1;
        pl.site_draws = 0;
        r.lookahead.count = 0;
        set_up_source_streams(pl.READSTREAM, pl.SITESTREAM, lc_.seed, r.K, lc_.sources);
    }

    const fragment_inputs& in_;
    const loop_constants lc_;
    const batch_sizes sizes_;
    const int team_;
    loop_signal signal_;
    std::vector<source_run> runs_;
    std::vector<batch_slot> slots_;
    int32_t next_source_ = 1;
    int32_t done_ = 0;
};

}  // namespace

void check_fragment_fits(const options& opt, const reference_map& map) {
    if (opt.sources < 1) return;  // a run that simulates nothing draws no fragment
    for (int32_t i = 1; i <= map.nchrom; ++i)
        if (map.CHROLEN[i] >= opt.fraglen) return;
    common::stop_with("No chromosome of the reference map is as long as fraglen =", opt.fraglen);
}

void simulate_sources(const options& opt, const derived& der, const reference_map& map, const variant_tables& var,
                      const source_tables& src) {
    if (opt.sources < 1) return;
    const fragment_inputs in{opt, map, var, src};
    const loop_constants lc = loop_constants_of(opt, der, map);
    cut_earlier_read_files(opt.outformat, opt.sources);
    const int team = common::usable_team_size(omp_get_max_threads());
    production p(in, lc, team);
#pragma omp parallel num_threads(team)
    {
        batch_worker w(opt);
        p.work(w);
    }
}

}  // namespace fragsim
