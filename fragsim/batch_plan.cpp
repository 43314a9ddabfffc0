// The planner of a source's batches: fragment by fragment in draw order, the
// draws of each fragment's reads, the re-seed of READSTREAM, and a look ahead
// that asks for the memory of the fragments to come and finds their reads'
// draws.
#include <algorithm>

#include "common/prefetch.h"
#include "fragsim/read_batch.h"

namespace fragsim {

namespace {

using expected = plan_lookahead::fragment;

// The tape past the look ahead's newest fragment, which other threads
// produced: the lines of its tests' bits are asked for tape_bits_ahead draws
// ahead, and, once they are at hand, tape_hits_ahead draws ahead, the values
// of the draws whose tests hit, which the reads' draws read one by one.
void prefetch_tape(plan_lookahead& la, const tape_view& v, int64_t read) {
    constexpr int64_t tape_bits_ahead = 3072, tape_hits_ahead = 1024;
    const int64_t end = read + v.size;  // the view's stream positions are read..end-1
    const int64_t bits_to = std::min(la.next_read + tape_bits_ahead, end - 1);
    for (int64_t q = std::max(la.bits_asked, la.next_read); q <= bits_to; q += 512) {
        common::prefetch(v.error_hits + ((v.place + q - read) >> 6));
        common::prefetch(v.missing_hits + ((v.place + q - read) >> 6));
    }
    la.bits_asked = std::max(la.bits_asked, bits_to + 1);
    // Whole words of bits from the first not yet scanned: a word's bits
    // cover 64 draws.
    const int64_t hits_to = std::min(la.next_read + tape_hits_ahead, end);
    int64_t q = std::max(la.hits_scanned, la.next_read);
    for (; q + 64 <= hits_to; q += 64) {
        const int64_t place = v.place + q - read;
        uint64_t hits = bits_from(v.error_hits, place) | bits_from(v.missing_hits, place);
        for (; hits != 0; hits &= hits - 1) common::prefetch(v.values + (q - read) + __builtin_ctzll(hits));
    }
    la.hits_scanned = q;
}

// Brings the look ahead to the planner's next fragment, and on to
// plan_lookahead::depth fragments ahead. Each fragment it adds has its
// variant bits asked for; half the depth later, when the bits are at hand,
// a fragment that meets a variant (and will be walked) has the directory of
// its variant slots asked for, and the next but one the slots themselves;
// the map's lines too where the planner builds the reads. A next fragment
// where the look ahead did not expect it (an allele was drawn, an attempt
// was dropped for its 'N') starts it again from there. Returns the look
// ahead's account of the next fragment, or nullptr.
const expected* look_ahead(const fragment_inputs& in, const loop_constants& lc, fragment_planner& pl,
                           plan_lookahead& la, bool every_map_line) {
    constexpr int depth = plan_lookahead::depth, slots_ahead = 1;
    const int64_t read = pl.READSTREAM.position(), site = pl.site_draws;
    if (la.count > 0 && (la.ahead[la.first].read != read || la.ahead[la.first].site != site)) la.count = 0;
    if (la.count == 0) {
        la.next_read = read;
        la.next_site = site;
        la.bits_asked = la.hits_scanned = read;
    }
    const tape_view v = pl.READSTREAM.view(read_tape::max_ahead);
    const int32_t* sites = pl.SITESTREAM.ahead(stream_ahead::max_ahead);
    const int64_t most_draws = 2 + 6 * int64_t{lc.m};  // a fragment's draws, allele draws aside
    const auto never_n = [](int, int32_t) { return false; };
    while (la.count < depth) {
        int64_t r = la.next_read - read, s = la.next_site - site;
        expected& e = la.ahead[(la.first + la.count) % depth];
        e.read = la.next_read;
        e.site = la.next_site;
        bool placed = false;
        while (!placed && r + most_draws <= v.size && s + 2 <= stream_ahead::max_ahead) {
            e.placed_read = read + r;
            e.placed_site = site + s;
            placed = attempt_place(in, v.values[r], value_of(sites[s]), e.c, e.start);
            ++r;
            s += 2;
        }
        if (!placed) break;  // past what the buffers show
        prefetch_bits_tested(in, e.c, e.start);
        e.meets_variant = -1;
        tape_cursor cursor{v, static_cast<int32_t>(r)};
        int32_t n = 0;
        e.strand = plan_read_draws(lc.model, cursor, lc.m, never_n, la.changes.data(), n, &e.error_hits);
        e.nchanges = n <= plan_lookahead::most_changes ? n : -1;  // more are not kept
        if (e.nchanges > 0) std::copy(la.changes.data(), la.changes.data() + n, e.changes);
        e.read_draws = cursor.at - static_cast<int32_t>(r);
        ++la.count;
        la.next_read = read + cursor.at;
        la.next_site = site + s;
        common::prefetch(v.values + std::min(cursor.at, v.size - 1));  // the next fragment's first draws
    }
    prefetch_tape(la, v, read);
    // Half the depth behind the newest and closer to the planner: their bits
    // are at hand by now (after a start again, every one placed at once is
    // tested at once).
    for (int k = la.count - 1 - depth / 2; k >= 0; --k) {
        expected& e = la.ahead[(la.first + k) % depth];
        if (e.meets_variant >= 0) break;  // and so every one before it
        e.meets_variant = meets_no_variant(in, e.c, e.start) ? 0 : 1;
        // The directory of a walk's variant slots; the map's lines only
        // where the reads are built here.
        if (e.meets_variant) prefetch_variant_bits(in, e.c, e.start);
        if (every_map_line) prefetch_reference_lines(in, e.c, e.start);
    }
    // The fragment after the next: the slots of the variants its walk will
    // meet, their bits and directory at hand by now.
    if (la.count > slots_ahead) {
        const expected& e = la.ahead[(la.first + slots_ahead) % depth];
        if (e.meets_variant == 1) prefetch_variant_slots(in, e.c, e.start);
    }
    if (la.count == 0) return nullptr;
    const expected* next = &la.ahead[la.first];
    la.first = (la.first + 1) % depth;
    --la.count;
    return next;
}

// Tells the tape how far the planner will read READSTREAM, with planned
// fragments of the source done: the rest of the source's fragments or of the
// stream's (it starts again after every 1,000,000 reads), at the draws a
// fragment takes without allele draws, errors or dropped attempts, and a
// tenth more.
void expect_draws(const loop_constants& lc, fragment_planner& pl, int64_t planned) {
    const int64_t per_stream = reads_per_read_stream / 2;
    const int64_t left = std::min(lc.fragments - planned, per_stream - planned % per_stream);
    pl.READSTREAM.expect(left * (2 + 4 * int64_t{lc.m}) * 11 / 10);
}

}  // namespace

int64_t plan_batch(const fragment_inputs& in, const loop_constants& lc, const batch_sizes& sizes, fragment_planner& pl,
                   plan_lookahead& la, int64_t first, fragment_batch& b, batch_worker* builder,
                   const std::string& base) {
    const int32_t m = lc.m, L = lc.L;
    const int32_t steps = walk_steps(in);
    b.first = first;
    b.nfrag = 0;
    b.gave_up = false;
    b.console.clear();
    batch_ends out = ends_of(b, lc.outformat);
    expect_draws(lc, pl, first - 1);
    int32_t nchoices = 0, nchanges = 0;
    int64_t planned = first - 1;
    while (planned < lc.fragments && b.nfrag < sizes.fragments && sizes.choices - nchoices >= steps &&
           static_cast<int64_t>(sizes.changes) - nchanges >= 2 * int64_t{m}) {
        const expected* e = look_ahead(in, lc, pl, la, builder != nullptr);
        planned_fragment& f = b.FRAGMENTS[b.nfrag];
        int32_t n = 0;
        const bool foreseen = e && pl.READSTREAM.position() == e->read && pl.site_draws == e->site;
        const place_hint hint{foreseen ? e->placed_read : 0, foreseen ? e->placed_site : 0, foreseen ? e->c : int8_t{0},
                              foreseen ? e->start : 0, foreseen ? e->meets_variant : int8_t{-1}};
        const planned_as how = plan_fragment(in, pl, f, b.CHOICES.data() + nchoices, n, foreseen ? &hint : nullptr);
        if (how == planned_as::gave_up) {
            b.gave_up = true;
            break;
        }
        const int8_t* choices = b.CHOICES.data() + nchoices;
        const int32_t fragment_choices = n;
        nchoices += n;
        // The bases of the fragment, built the first time they are wanted:
        // from the map, or from its plan.
        bool built = false;
        const auto build = [&] {
            if (how == planned_as::map_copy)
                copy_map_fragment(in, f, pl.scratch);
            else
                build_planned_fragment(in, pl.source, f, choices, fragment_choices, pl.scratch);
            built = true;
        };
        // Whether a base of the reads is 'N' decides whether an error hit
        // takes a replacement draw: from the map, or from the built bases.
        const char* SEQ = pl.scratch.SEQUENCE.data();
        const auto is_n = [&](int dir, int32_t i) {
            if (how == planned_as::map_copy) return map_copy_base_is_n(in, f, dir, i);
            if (how == planned_as::walked_without_n) return false;
            if (!built) build();
            return SEQ[dir == 1 ? i : L - 1 - i] == 'N';
        };
        // The look ahead's draws of the reads hold when the fragment was the
        // attempt it placed, with no allele drawn, and no error hit is on an
        // 'N'.
        bool kept = foreseen && e->nchanges >= 0 && pl.READSTREAM.position() == e->placed_read + 1 &&
                    pl.site_draws == e->placed_site + 2;
        for (int32_t k = 0; kept && k < e->nchanges; ++k) {
            if ((e->error_hits >> k & 1) == 0) continue;
            const int32_t at = e->changes[k].base;
            const int dir = at < m ? e->strand : 3 - e->strand;
            kept = !is_n(dir, at < m ? at : at - m);
        }
        if (kept) {
            f.strand = e->strand;
            std::copy(e->changes, e->changes + e->nchanges, b.CHANGES.data() + nchanges);
            n = e->nchanges;
            pl.READSTREAM.take(e->read_draws);
        } else {
            f.strand = plan_read_draws(lc.model, pl.READSTREAM, m, is_n, b.CHANGES.data() + nchanges, n);
        }
        if (builder) {  // the reads from the planner's own build
            if (!built) build();
            add_fragment_reads(in, lc, pl.source, base, pl.scratch, f, b.CHANGES.data() + nchanges, n,
                               static_cast<int32_t>(2 * planned), *builder, out, b.console);
        }
        nchanges += n;
        b.CHOICES_END[b.nfrag] = nchoices;
        b.CHANGES_END[b.nfrag] = nchanges;
        ++b.nfrag;
        ++planned;
        // After every 1,000,000 reads READSTREAM starts again; a fragment's
        // two reads never lie on both sides of that.
        if (planned < lc.fragments && reseed_after_read(pl.READSTREAM, lc.seed, pl.source, lc.sources, 2 * planned)) {
            la.count = 0;  // its places were on the stream before
            expect_draws(lc, pl, planned);
        }
    }
    if (builder) finish_ends(b, out);
    return planned;
}

}  // namespace fragsim
