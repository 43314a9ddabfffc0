// The k-mer hash table's own operations, n8hash and the store step of one
// taken k-mer, on the slots as they sit while the table fills, and the hash
// table file kmerbank.unf, whose six arrays are laid out from the slots as
// they are written.
#include <omp.h>

#include <algorithm>
#include <vector>

#include "common/free_format_writer.h"
#include "common/record_file.h"
#include "common/run_end.h"
#include "common/thread_team.h"
#include "kmerbank/kmerbank.h"
#include "kmerbank/ordered_work.h"

namespace kmerbank {

namespace {

constexpr int32_t NPRIME = 1;  // multiplier of the home slot
constexpr int32_t IE = 1;      // probe increment

[[noreturn]] void dropped_out() {
    common::write_free("Function N8HASH dropped out of the loop");
    common::end_with_code(code_probing_gave_up);
}

// The probe sequence of key from its home slot h: the slot that holds key,
// or the empty slot where it goes (mode 1 inserts it there).
int32_t probe(int64_t key, int32_t h, int32_t mode, common::table<hash_slot>& SLOTS, int32_t size, int32_t& count) {
    for (int32_t n = 0; n < size; ++n) {
        hash_slot& s = SLOTS[h];
        if (s.key == 0) {
            if (mode != 1) return 0;
            s.key = key;
            ++count;
            // Both sides in single precision, as the limit has always been.
            const float held = static_cast<float>(count);
            const float limit = static_cast<float>(size) * 0.9f;
            if (held > limit) {
                common::write_free("hash table size", size, "  is too small, increase it");
                common::end_with_code(code_table_too_small);
            }
            return h;
        }
        if (s.key == key) return h;
        // Two slots on: 0-based s is followed by (s + 2) mod size. The
        // remainder only where the sum reaches size.
        int32_t next = h + IE;
        if (next >= size) next %= size;
        h = next + 1;
    }
    dropped_out();
}

}  // namespace

// The product wraps; the remainder takes the sign of the dividend.
int32_t home_slot(int64_t key, int32_t size) {
    const int64_t product = static_cast<int64_t>(static_cast<uint64_t>(NPRIME) * static_cast<uint64_t>(key));
    int64_t r = product % size;
    if (r < 0) r = -r;
    return static_cast<int32_t>(r) + 1;
}

int32_t n8hash(int64_t key, int32_t mode, common::table<hash_slot>& SLOTS, int32_t size, int32_t& count) {
    if (mode == -1) {
        count = 0;
        const int64_t n = std::min<int64_t>(size, SLOTS.size());
        for (int64_t h = 1; h <= n; ++h) SLOTS[h].key = 0;
        return -1;
    }
    if (key == 0) return 0;
    if (size <= 0) dropped_out();
    return probe(key, home_slot(key, size), mode, SLOTS, size, count);
}

void store_kmer(int64_t V, int32_t i, int32_t p, map_kind kind, const options& opt, hash_tables& hash) {
    if (opt.maxhash <= 0) dropped_out();
    store_kmer_at(V, home_slot(V, opt.maxhash), i, p, kind, opt, hash);
}

void store_kmer_at(int64_t V, int32_t home, int32_t i, int32_t p, map_kind kind, const options& opt,
                   hash_tables& hash) {
    const int32_t before = hash.nhash;
    const int32_t h = probe(V, home, 1, hash.SLOTS, opt.maxhash, hash.nhash);
    hash_slot& slot = hash.SLOTS[h];
    if (hash.nhash > before) {
        slot.loc = p;
        slot.chro = static_cast<int8_t>(i);
        slot.num = 1;
        const float held = static_cast<float>(hash.nhash);
        const float limit = static_cast<float>(opt.maxhash) * 0.5f;
        if (held > limit) common::stop_with("Hash table too full, increase maxhash", opt.maxhash);
        return;
    }
    if (kind == map_kind::alt) return;  // only keys new to the table count on the alternate map
    if (hash.ndup >= opt.maxdup) common::stop_with("Too many duplicates, increase maxdup", opt.maxdup);
    ++hash.ndup;
    // The new entry takes over the slot's chain: it keeps what the slot held.
    duplicate_entry& e = hash.DUPLICATES[-hash.ndup];
    e.loc = p;
    e.chro = static_cast<int8_t>(i);
    e.lastloc = slot.loc;
    e.lastchro = slot.chro;
    slot.loc = -hash.ndup;
    if (slot.num < 127) ++slot.num;
}

namespace {

// Elements of one array of the file laid out at a time, from the slots or
// the duplicate entries, and chunks laid out ahead of the writing.
constexpr int64_t chunk_elements = int64_t{1} << 20;
constexpr int64_t chunks_ahead = 4;

// One of the six arrays of the file, or the part of one that comes from the
// slots or from the duplicate entries: elements first..first + count - 1 of
// the slots or entries, width bytes each, laid out by fill.
struct array_part {
    int64_t first, count;
    size_t width;
    void (*fill)(const hash_tables& hash, int64_t first, int64_t n, char* out);
};

template <typename T, T hash_slot::*field>
void from_slots(const hash_tables& hash, int64_t first, int64_t n, char* out) {
    T* o = reinterpret_cast<T*>(out);
    for (int64_t k = 0; k < n; ++k) o[k] = hash.SLOTS[first + k].*field;
}

template <typename T, T duplicate_entry::*field>
void from_entries(const hash_tables& hash, int64_t first, int64_t n, char* out) {
    T* o = reinterpret_cast<T*>(out);
    for (int64_t k = 0; k < n; ++k) o[k] = hash.DUPLICATES[first + k].*field;
}

}  // namespace

void write_hash_table(common::unit_file& file, const options& opt, const hash_tables& hash) {
    const int32_t head[9] = {opt.chromes, opt.maplngth, hash.nhash,  hash.ndup, opt.hashlen,
                             opt.mingap,  opt.maxgap,   opt.maxhash, opt.maxdup};
    common::write_record(file, {common::bytes_of(head, 9)});
    // The six arrays whole, lowest index first: GAPS (1..m), STORELOC and
    // STORECHRO (-d..m), LASTLOC and LASTCHRO (-d..0), STORENUM (1..m).
    // STORELOC and STORECHRO take the duplicate entries -d..maxhash when
    // maxhash is below 1, and then no slot.
    const int64_t m = hash.SLOTS.size(), d = hash.DUPLICATES.size() - 1;
    const int64_t below = std::max<int64_t>(0, std::min<int64_t>(opt.maxhash, 0) + d + 1);
    const array_part parts[] = {
        {1, m, 8, from_slots<int64_t, &hash_slot::key>},
        {-d, below, 4, from_entries<int32_t, &duplicate_entry::loc>},
        {1, m, 4, from_slots<int32_t, &hash_slot::loc>},
        {-d, below, 1, from_entries<int8_t, &duplicate_entry::chro>},
        {1, m, 1, from_slots<int8_t, &hash_slot::chro>},
        {-d, d + 1, 4, from_entries<int32_t, &duplicate_entry::lastloc>},
        {-d, d + 1, 1, from_entries<int8_t, &duplicate_entry::lastchro>},
        {1, m, 1, from_slots<int8_t, &hash_slot::num>},
    };
    // The chunks of every part in order: the team lays them out ahead while
    // this thread writes them.
    struct chunk {
        const array_part* part;
        int64_t first, count;
    };
    std::vector<chunk> chunks;
    int64_t size = 0;
    for (const array_part& p : parts) {
        size += p.count * static_cast<int64_t>(p.width);
        for (int64_t k = 0; k < p.count; k += chunk_elements)
            chunks.push_back({&p, p.first + k, std::min(chunk_elements, p.count - k)});
    }
    common::table<int64_t> rooms;  // chunks_ahead chunks of the widest array
    rooms.allocate(0, chunks_ahead * chunk_elements - 1);
    common::record_stream record(file, size);
    ordered_work(
        static_cast<int64_t>(chunks.size()), chunks_ahead, common::usable_team_size(omp_get_max_threads()),
        [&](int64_t c, int64_t r) {
            const chunk& k = chunks[static_cast<size_t>(c)];
            k.part->fill(hash, k.first, k.count, reinterpret_cast<char*>(rooms.at(r * chunk_elements)));
        },
        [&](int64_t c, int64_t r) {
            const chunk& k = chunks[static_cast<size_t>(c)];
            record.write(rooms.at(r * chunk_elements), static_cast<size_t>(k.count) * k.part->width);
        });
    record.finish();
}

}  // namespace kmerbank
