// The k-mer hash table's own operations, n8hash and the store step of one
// taken k-mer, on the slots as they sit while the table fills, and the hash
// table file kmerbank.unf, whose six arrays are laid out from the slots as
// they are written.
#include <omp.h>

#include <algorithm>

#include "common/free_format_writer.h"
#include "common/record_file.h"
#include "common/run_end.h"
#include "common/thread_team.h"
#include "kmerbank/kmerbank.h"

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
// the duplicate entries, by a team of threads: chunks large enough that the
// team is started a few dozen times for the whole file.
constexpr int64_t chunk_elements = int64_t{1} << 22;

// Writes count elements of type T, element k being value(first + k), by
// chunks laid out in buffer.
template <typename T, typename Value>
void stream_array(common::record_stream& record, int64_t first, int64_t count, T* buffer, int team, Value value) {
    for (int64_t done = 0; done < count; done += chunk_elements) {
        const int64_t n = std::min(chunk_elements, count - done);
        const int64_t base = first + done;
#pragma omp parallel for schedule(static) num_threads(team)
        for (int64_t k = 0; k < n; ++k) buffer[k] = value(base + k);
        record.write(buffer, static_cast<size_t>(n) * sizeof(T));
    }
}

}  // namespace

void write_hash_table(common::unit_file& file, const options& opt, const hash_tables& hash) {
    const int32_t head[9] = {opt.chromes, opt.maplngth, hash.nhash,  hash.ndup, opt.hashlen,
                             opt.mingap,  opt.maxgap,   opt.maxhash, opt.maxdup};
    common::write_record(file, {common::bytes_of(head, 9)});
    // The six arrays whole, lowest index first: GAPS (1..m), STORELOC and
    // STORECHRO (-d..m), LASTLOC and LASTCHRO (-d..0), STORENUM (1..m).
    const common::table<hash_slot>& S = hash.SLOTS;
    const common::table<duplicate_entry>& D = hash.DUPLICATES;
    const int64_t m = S.size(), d = D.size() - 1;  // S holds 1..m, D holds -d..0
    // STORELOC and STORECHRO take the duplicate entries -d..maxhash when
    // maxhash is below 1, and then no slot.
    const int64_t below = std::max<int64_t>(0, std::min<int64_t>(opt.maxhash, 0) + d + 1);
    common::record_stream record(file, 14 * m + 5 * below + 5 * (d + 1));
    common::table<int64_t> buffer;  // one chunk of the widest array
    buffer.allocate(1, std::min(chunk_elements, std::max<int64_t>(m, d + 1)));
    int64_t* const wide = buffer.data();
    int32_t* const word = reinterpret_cast<int32_t*>(wide);
    int8_t* const byte = reinterpret_cast<int8_t*>(wide);
    const int team = common::usable_team_size(omp_get_max_threads());
    stream_array(record, 1, m, wide, team, [&](int64_t h) { return S[h].key; });
    stream_array(record, -d, below, word, team, [&](int64_t e) { return D[e].loc; });
    stream_array(record, 1, m, word, team, [&](int64_t h) { return S[h].loc; });
    stream_array(record, -d, below, byte, team, [&](int64_t e) { return D[e].chro; });
    stream_array(record, 1, m, byte, team, [&](int64_t h) { return S[h].chro; });
    stream_array(record, -d, d + 1, word, team, [&](int64_t e) { return D[e].lastloc; });
    stream_array(record, -d, d + 1, byte, team, [&](int64_t e) { return D[e].lastchro; });
    stream_array(record, 1, m, byte, team, [&](int64_t h) { return S[h].num; });
    record.finish();
}

}  // namespace kmerbank
