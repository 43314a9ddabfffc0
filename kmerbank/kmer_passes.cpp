// The hash table phase: the k-mer passes over the maps and their count
// lines. The blocks of a pass are sampled ahead by a team of threads while
// the calling thread stores their k-mers in the order of the pass:
// chromosome by chromosome, position ascending. The alternate pass is sampled
// beside the reference map before the reference pass stores anything, so
// that the alternate map is gone before the table fills.
#include <omp.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "common/free_format_writer.h"
#include "common/run_end.h"
#include "common/thread_team.h"
#include "kmerbank/kmer_sampling.h"
#include "kmerbank/ordered_work.h"

namespace kmerbank {

namespace {

// K-mers ahead of the store step whose slots are fetched into the cache.
constexpr int64_t lookahead = 32;

const unsigned char* column_of(const common::matrix<char>& map, int32_t i) {
    return reinterpret_cast<const unsigned char*>(map.column(i));
}

// The blocks of a pass in store order.
struct block_plan {
    std::vector<map_block> blocks;
};

block_plan plan_blocks(int32_t chromes, const common::table<int32_t>& CHROLEN, int64_t length) {
    block_plan plan;
    const int32_t n = std::max(chromes, 0);
    int64_t count = 0;
    for (int32_t i = 1; i <= n; ++i) count += (std::max(CHROLEN[i], 0) + length - 1) / length;
    plan.blocks.reserve(static_cast<size_t>(count));
    for (int32_t i = 1; i <= n; ++i) {
        const int64_t len = std::max(CHROLEN[i], 0);
        for (int64_t p = 1; p <= len; p += length) plan.blocks.push_back({i, p, std::min(p + length - 1, len)});
    }
    return plan;
}

// The exact state of the sampling rule before each block: each block's own
// last break and bases found in parallel, then carried along its chromosome.
std::vector<sampling_state> start_states(const common::matrix<char>& map, const block_plan& plan, int team) {
    const int64_t n = static_cast<int64_t>(plan.blocks.size());
    std::vector<sampling_state> own(static_cast<size_t>(n)), start(static_cast<size_t>(n));
#pragma omp parallel for schedule(dynamic, 8) num_threads(team)
    for (int64_t b = 0; b < n; ++b) {
        const map_block& block = plan.blocks[static_cast<size_t>(b)];
        own[static_cast<size_t>(b)] = state_after(column_of(map, block.chromosome), block, sampling_state{});
    }
    for (int64_t b = 1; b < n; ++b) {
        const size_t k = static_cast<size_t>(b);
        if (plan.blocks[k].chromosome != plan.blocks[k - 1].chromosome) continue;  // a chromosome starts afresh
        sampling_state& s = start[k];
        const sampling_state &before = start[k - 1], &mine = own[k - 1];
        s.lastn = std::max(before.lastn, mine.lastn);
        for (int c = 0; c < 4; ++c) s.lastbase[c] = std::max(before.lastbase[c], mine.lastbase[c]);
    }
    return start;
}

// Room for the k-mers of some blocks, each of block_length entries: their
// keys, positions and home slots side by side.
class kmer_room {
public:
    kmer_room(int64_t blocks, int64_t block_length) : blocks_(blocks), length_(block_length) {
        key_.allocate(0, blocks * block_length - 1);
        position_.allocate(0, blocks * block_length - 1);
        home_.allocate(0, blocks * block_length - 1);
    }
    int64_t blocks() const { return blocks_; }
    // The room of block k, empty.
    taken_kmers at(int64_t k) {
        taken_kmers t;
        t.key = key_.at(k * length_);
        t.position = position_.at(k * length_);
        t.home = home_.at(k * length_);
        return t;
    }

private:
    int64_t blocks_, length_;
    common::table<int64_t> key_;
    common::table<int32_t> position_, home_;
};

// The store step of one block's k-mers in the order taken, the slots of the
// next ones fetched ahead. code is the pass's code register.
void store_block(const taken_kmers& t, int32_t chromosome, map_kind kind, const options& opt, hash_tables& hash,
                 int32_t& code) {
    for (int64_t k = 0; k < std::min(lookahead, t.count); ++k) prefetch_slot(hash, t.home[k]);
    for (int64_t k = 0; k < t.count; ++k) {
        if (k + lookahead < t.count) prefetch_slot(hash, t.home[k + lookahead]);
        int64_t V = t.key[k];
        int32_t home = t.home[k];
        if (k == 0 && t.leading > 0) {
            V = complete_first_key(V, t.leading, code, opt.hashlen);
            if (V > 0) home = home_slot(V, opt.maxhash);
        }
        // The k-mers taken before it are stored, whatever they end in.
        if (V < 0) common::stop_with("Hash number exceeded integer*8, decrease k-mer length");
        if (V == 0) continue;
        store_kmer_at(V, home, chromosome, t.position[k], kind, opt, hash);
    }
    if (t.last_code >= 0) code = t.last_code;
}

// The pages of the table's slots, made resident by the sampling threads
// for the k-mers they hand on: the system clears a page at its first write,
// which then does not hold up the store step. Only the regions of 2 MiB in
// which a k-mer's home slot lies are asked for, the pages the store step
// would write anyway; the slots' contents do not change.
class slot_pages {
public:
    explicit slot_pages(const hash_tables& hash) {
        if (hash.SLOTS.size() == 0) return;
        const common::page_range pages = common::pages_around(hash.SLOTS.data(), hash.SLOTS.data() + hash.SLOTS.size());
        begin_ = reinterpret_cast<uintptr_t>(pages.from);
        end_ = reinterpret_cast<uintptr_t>(pages.to);
        const size_t regions = ((end_ - 1) >> region_bits) - (begin_ >> region_bits) + 1;
        asked_ = std::make_unique<std::atomic<bool>[]>(regions);
    }

    // Makes the region of slot h resident unless it was asked for before.
    void touch(const hash_tables& hash, int32_t h) {
#ifdef MADV_POPULATE_WRITE
        if (!asked_) return;
        const uintptr_t at = reinterpret_cast<uintptr_t>(hash.SLOTS.at(h));
        std::atomic<bool>& asked = asked_[(at >> region_bits) - (begin_ >> region_bits)];
        if (asked.load(std::memory_order_relaxed) || asked.exchange(true)) return;
        if (!works_.load(std::memory_order_relaxed)) return;
        const uintptr_t lo = std::max(begin_, at >> region_bits << region_bits);
        const uintptr_t hi = std::min(end_, ((at >> region_bits) + 1) << region_bits);
        // A system without the request says so once; the store step then
        // clears the pages itself as before.
        if (madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
            works_.store(false);
#else
        (void)hash;
        (void)h;
#endif
    }

private:
    static constexpr int region_bits = 21;
    uintptr_t begin_ = 0, end_ = 0;  // the whole pages of the slots
    std::unique_ptr<std::atomic<bool>[]> asked_;
    std::atomic<bool> works_{true};
};

// The chromosome lines of a pass, each printed before the first k-mer of its
// chromosome is stored, and those of chromosomes without any in between.
class pass_lines {
public:
    explicit pass_lines(map_kind kind) : kind_(kind) {}
    void up_to(int32_t i) {
        const char* heading = kind_ == map_kind::ref ? "Processing reference alleles, chromosome"
                                                     : "Processing alternate alleles, chromosome";
        while (printed_ < i) common::write_free(heading, ++printed_);
    }

private:
    map_kind kind_;
    int32_t printed_ = 0;
};

// One pass over map: the other threads of the team sample blocks ahead, at
// most as many as room holds, and make the table's pages of their k-mers
// resident, while the calling thread stores them in order with the
// chromosome lines of the pass.
void run_pass(const common::matrix<char>& map, map_kind kind, const block_plan& plan,
              const std::vector<sampling_state>& start, const options& opt, hash_tables& hash, int team,
              kmer_room& room) {
    std::vector<taken_kmers> results(static_cast<size_t>(room.blocks()));
    slot_pages pages(hash);
    int32_t code = 0;  // the code register, kept from chromosome to chromosome
    pass_lines lines(kind);
    ordered_work(
        static_cast<int64_t>(plan.blocks.size()), room.blocks(), team,
        [&](int64_t b, int64_t r) {
            const map_block& block = plan.blocks[static_cast<size_t>(b)];
            taken_kmers& out = results[static_cast<size_t>(r)];
            out = room.at(r);
            sample_block(column_of(map, block.chromosome), block, start[static_cast<size_t>(b)], opt, out);
            for (int64_t k = 0; k < out.count; ++k) pages.touch(hash, out.home[k]);
        },
        [&](int64_t b, int64_t r) {
            const int32_t i = plan.blocks[static_cast<size_t>(b)].chromosome;
            lines.up_to(i);
            store_block(results[static_cast<size_t>(r)], i, kind, opt, hash, code);
        });
    lines.up_to(opt.chromes);
}

int team_size() { return common::usable_team_size(omp_get_max_threads()); }

// Blocks sampled ahead by each thread of a team (and held by the pass).
int64_t room_blocks_of(int team) { return 2 * static_cast<int64_t>(team) + 2; }

// The alternate pass sampled ahead, beside the reference map: what it has to
// store, block by block, its k-mers one after the other in one list.
struct alternate_ahead {
    std::optional<kmer_room> list;  // blocks of one k-mer each
    std::vector<taken_kmers> blocks;
};

// Samples every block of the alternate map beside the reference map on the
// team; false when what the pass has to store does not fit in a list of a
// 64th of the map's positions.
bool sample_alternate_ahead(const reference_map& map, const block_plan& plan,
                            const std::vector<sampling_state>& ref_start, const options& opt, int team,
                            int64_t block_length, alternate_ahead& ahead) {
    const std::vector<sampling_state> alt_start = start_states(map.ALTERNATE, plan, team);
    const int64_t n = static_cast<int64_t>(plan.blocks.size());
    int64_t positions = 0;
    for (const map_block& b : plan.blocks) positions += b.last - b.first + 1;
    const int64_t capacity = std::max(block_length, positions / 64);
    ahead.list.emplace(capacity, 1);
    ahead.blocks.assign(static_cast<size_t>(n), taken_kmers{});
    kmer_room scratch(team, block_length);  // one block's k-mers for each thread
    std::atomic<int64_t> used{0};
    std::atomic<bool> overflow{false};
#pragma omp parallel num_threads(team)
    {
        taken_kmers mine = scratch.at(omp_get_thread_num());
#pragma omp for schedule(dynamic)
        for (int64_t b = 0; b < n; ++b) {
            if (overflow.load(std::memory_order_relaxed)) continue;
            const map_block& block = plan.blocks[static_cast<size_t>(b)];
            sample_block_beside(column_of(map.ALTERNATE, block.chromosome), column_of(map.REFERENCE, block.chromosome),
                                block, alt_start[static_cast<size_t>(b)], ref_start[static_cast<size_t>(b)], opt, mine);
            const int64_t at = used.fetch_add(mine.count);
            if (at + mine.count > capacity) {
                overflow.store(true);
                continue;
            }
            taken_kmers& kept = ahead.blocks[static_cast<size_t>(b)];
            kept = mine;
            const taken_kmers room = ahead.list->at(at);
            kept.key = room.key;
            kept.position = room.position;
            kept.home = room.home;
            const size_t count = static_cast<size_t>(mine.count);
            if (count > 0) {
                std::memcpy(kept.key, mine.key, count * sizeof(int64_t));
                std::memcpy(kept.position, mine.position, count * sizeof(int32_t));
                std::memcpy(kept.home, mine.home, count * sizeof(int32_t));
            }
        }
    }
    if (!overflow.load()) return true;
    // The list goes: the pass samples the alternate map again after the
    // reference pass.
    ahead.list.reset();
    return false;
}

// The alternate pass from what was sampled ahead: its chromosome lines, and
// the store step of its k-mers in order.
void store_alternate_ahead(const alternate_ahead& ahead, const block_plan& plan, const options& opt,
                           hash_tables& hash) {
    int32_t code = 0;
    pass_lines lines(map_kind::alt);
    for (size_t b = 0; b < plan.blocks.size(); ++b) {
        const int32_t i = plan.blocks[b].chromosome;
        lines.up_to(i);
        store_block(ahead.blocks[b], i, map_kind::alt, opt, hash, code);
    }
    lines.up_to(opt.chromes);
}

}  // namespace

void mapstore(const common::matrix<char>& map, map_kind kind, const options& opt, const common::table<int32_t>& CHROLEN,
              hash_tables& hash, int64_t block_length) {
    const int team = team_size();
    const block_plan plan = plan_blocks(opt.chromes, CHROLEN, block_length);
    const std::vector<sampling_state> start = start_states(map, plan, team);
    kmer_room room(room_blocks_of(team), block_length);
    run_pass(map, kind, plan, start, opt, hash, team, room);
}

void fill_hash_table(const options& opt, reference_map& map, hash_tables& hash, int32_t accepted_variants,
                     int64_t block_length) {
    // The table starts empty as allocated, every entry and both counters 0:
    // clearing it again would only make every page of it resident at once.
    const int team = team_size();
    const block_plan plan = plan_blocks(opt.chromes, map.CHROLEN, block_length);
    const std::vector<sampling_state> ref_start = start_states(map.REFERENCE, plan, team);
    alternate_ahead ahead;
    const bool alternate_pass = accepted_variants >= 1;
    const bool sampled_ahead =
        alternate_pass && sample_alternate_ahead(map, plan, ref_start, opt, team, block_length, ahead);
    if (!alternate_pass || sampled_ahead) map.ALTERNATE.release();  // nothing reads it any more

    kmer_room room(room_blocks_of(team), block_length);
    run_pass(map.REFERENCE, map_kind::ref, plan, ref_start, opt, hash, team, room);
    common::write_empty_line();
    common::write_free(hash.nhash, "k-mers stored in hash table from reference map");
    common::write_free(hash.ndup, "duplicate k-mers stored as negatives in hash table");

    if (alternate_pass) {
        if (sampled_ahead) {
            store_alternate_ahead(ahead, plan, opt, hash);
        } else {
            const std::vector<sampling_state> alt_start = start_states(map.ALTERNATE, plan, team);
            run_pass(map.ALTERNATE, map_kind::alt, plan, alt_start, opt, hash, team, room);
        }
        common::write_empty_line();
        common::write_free(hash.nhash, "k-mers stored in hash table after adding alternate alleles");
        common::write_empty_line();
    }
}

}  // namespace kmerbank
