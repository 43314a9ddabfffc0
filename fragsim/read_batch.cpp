// A batch of reads: planned fragment by fragment from the source's streams,
// built into the bytes of the read files and the console lines, written in
// order.
#include "fragsim/read_batch.h"

#include <algorithm>
#include <cstring>

#include "common/fixed_width.h"
#include "common/free_format_writer.h"
#include "common/record_file.h"

namespace fragsim {

namespace {

// Indexed by dir, which is always 1 or 2, so the blank at index 0 is never read.
constexpr char strand_letter[3] = {' ', 'F', 'R'};  // by strand number: 1 forward, 2 reverse

// The bytes of the reads a batch aims at: large enough that a batch is
// worth a hand-over between threads, small enough to stay in the caches.
constexpr int64_t batch_bytes = 1 << 20;
// Caps the fragment count when reads are short or no read file is written: with a per-fragment
// size of 1, the 1 MiB aim alone would allow 1,048,576 fragments.
constexpr int32_t most_fragments = 4096;
// Fragments ahead whose map lines a worker asks for while it builds one.
constexpr int32_t prefetch_distance = 4;

// Read length times reads, over the map's total length, all in single precision and only then
// widened. For example, m = 100, nseg = 2,000,000 and totlen = 1e8 give 2.0.
double coverage_of(const loop_constants& lc, int32_t nseg) {
    return static_cast<double>(static_cast<float>(lc.m) * static_cast<float>(nseg) / lc.totlen);
}

// Appends one progress line: the read count right-aligned in 14 columns, the coverage in 10
// columns with 4 decimals, then the source's base name.
void add_progress_line(std::string& console, const loop_constants& lc, const std::string& base, int32_t nseg) {
    common::append_fixed_int(console, nseg, 14);
    console += " records written, X coverage =";
    common::append_fixed_real(console, coverage_of(lc, nseg), 10, 4);
    console += "   ";
    console += base;
    console += '\n';
}

// nseg is the pair's second read, so the two lines name reads nseg - 1 and nseg with the same
// chromosome and their two positions.
void add_conflict_lines(std::string& console, int32_t nseg, int8_t c, int32_t pos1, int32_t pos2) {
    common::free_format_line first, second;
    first.add("Conflicting locations for pair ").add(static_cast<int32_t>(nseg - 1)).add(c).add(pos1);
    second.add("                          pair ").add(nseg).add(c).add(pos2);
    console += first.text();
    console += second.text();
}

}  // namespace

// The last field is fragments per source, rounded up so an odd nreads still gets whole pairs.
// nreads = 7 gives 4 fragments and 8 reads; nreads of 0 or less gives 1.
loop_constants loop_constants_of(const options& opt, const derived& der, const reference_map& map) {
    return {opt.maxlngth,
            opt.fraglen,
            opt.outformat,
            opt.sources,
            der.seed,
            der.nreads,
            read_model_of(opt.errate, opt.missrate, der.quality),
            static_cast<float>(map.totlen),
            der.nreads < 1 ? 1 : (int64_t{der.nreads} + 1) / 2};
}

batch_sizes batch_sizes_of(const fragment_inputs& in, const loop_constants& lc) {
    const int64_t fastq = writes_fastq(lc.outformat) ? fastq_read_room(lc.m) : 0;
    const int64_t binary = writes_binary(lc.outformat) ? 2 * binary_read_size(lc.m) : 0;
    // Each fragment writes one record to each FASTQ file and two binary reads. The floor of 1
    // keeps the division defined when outformat writes neither.
    const int64_t per_fragment = std::max<int64_t>(1, 2 * fastq + binary);
    batch_sizes s{};
    // For example, 512 bytes per fragment gives 1 MiB / 512 = 2048 fragments.
    s.fragments = static_cast<int32_t>(std::clamp<int64_t>(batch_bytes / per_fragment, 1, most_fragments));
    // Room for a few draws and changes a fragment on average, and for the
    // most one fragment can have: a fuller batch ends early.
    s.choices = 4 * s.fragments + walk_steps(in);
    // 2m is room for every base of both reads of one fragment changing.
    s.changes = static_cast<int32_t>(std::min<int64_t>(8 * int64_t{s.fragments} + 2 * int64_t{lc.m}, INT32_MAX));
    // fastq_bytes is the size of each of the two FASTQ buffers, since each file takes one record
    // per fragment.
    s.fastq_bytes = s.fragments * fastq;
    s.binary_bytes = s.fragments * binary;
    return s;
}

// Buffers for files that outformat does not write stay unallocated; ends_of then hands out null
// ends for them.
void fragment_batch::allocate(const batch_sizes& sizes, int32_t outformat) {
    FRAGMENTS.allocate(0, sizes.fragments - 1);
    CHOICES_END.allocate(0, sizes.fragments - 1);
    CHANGES_END.allocate(0, sizes.fragments - 1);
    CHOICES.allocate(0, sizes.choices - 1);
    CHANGES.allocate(0, sizes.changes - 1);
    if (writes_fastq(outformat))
        for (auto& t : FASTQ) t.allocate(0, sizes.fastq_bytes - 1);
    if (writes_binary(outformat)) BINARY.allocate(0, sizes.binary_bytes - 1);
}

// Where a batch's reads go as they are built: its buffers' ends.
batch_ends ends_of(fragment_batch& b, int32_t outformat) {
    const bool fastq = writes_fastq(outformat), binary = writes_binary(outformat);
    return {{fastq ? b.FASTQ[0].data() : nullptr, fastq ? b.FASTQ[1].data() : nullptr},
            binary ? b.BINARY.data() : nullptr};
}

void finish_ends(fragment_batch& b, const batch_ends& e) {
    // ends_of sets both FASTQ ends together, so testing the first one covers both.
    if (e.fq[0]) {
        b.fastq_used[0] = static_cast<size_t>(e.fq[0] - b.FASTQ[0].data());
        b.fastq_used[1] = static_cast<size_t>(e.fq[1] - b.FASTQ[1].data());
    }
    if (e.bin) b.binary_used = static_cast<size_t>(e.bin - b.BINARY.data());
}

void add_fragment_reads(const fragment_inputs& in, const loop_constants& lc, int32_t K, const std::string& base,
                        const work_arrays& work, const planned_fragment& f, const base_change* changes,
                        int32_t nchanges, int32_t nseg0, batch_worker& w, batch_ends& out, std::string& console) {
    const int32_t m = lc.m, L = lc.L;
    const int32_t id = in.src.SOURCEID[K];
    int32_t pos[2];
    for (int r = 0; r < 2; ++r) {
        // Read 1 takes the fragment's strand and read 2 the other one (3 - strand), so strand 1
        // gives read 2 direction 2.
        const int dir = r == 0 ? f.strand : 3 - f.strand;
        const int32_t nseg = nseg0 + r + 1;
        // A reverse read covers the fragment's last m bases. For example, L = 300 and m = 100
        // start it at POSITION index 200.
        pos[r] = dir == 1 ? work.POSITION.data()[0] : work.POSITION.data()[L - m];
        const read_fields fields{id,  nseg, (nseg + 1) / 2, static_cast<int8_t>(r + 1),
                                 f.c, m,    pos[r],         strand_letter[dir]};
        // With FASTQ output the bases are built inside the record itself, and the binary read is
        // copied from there; otherwise the worker's scratch arrays hold them.
        if (out.fq[0]) {
            // The record in place: header, bases, "+", qualities.
            char* o = put_fastq_header(out.fq[r], fields);
            char* bases = o;
            take_read_bases(work, dir, m, L, bases);
            o += m;
            *o++ = '\n';
            *o++ = '+';
            *o++ = '\n';
            // Offset r * m, because the fragment's changes are numbered over both reads' 2m bases.
            finish_read(lc.model, changes, nchanges, r * m, m, bases, o);
            o += m;
            *o++ = '\n';
            out.fq[r] = o;
            if (out.bin) out.bin = put_binary_read(out.bin, fields, bases);
        } else if (out.bin) {
            take_read_bases(work, dir, m, L, w.BASES.data());
            finish_read(lc.model, changes, nchanges, r * m, m, w.BASES.data(), w.QUALS.data());
            out.bin = put_binary_read(out.bin, fields, w.BASES.data());
        }
        // A progress line after every 10,000,000 reads of the source.
        if (nseg % 10000000 == 0) add_progress_line(console, lc, base, nseg);
    }
    const int64_t apart = static_cast<int64_t>(pos[0]) - pos[1];
    // The pair is reported when its two read positions lie more than the fragment length apart.
    if ((apart < 0 ? -apart : apart) > L) add_conflict_lines(console, nseg0 + 2, f.c, pos[0], pos[1]);
}

void build_batch(const fragment_inputs& in, const loop_constants& lc, int32_t K, const std::string& base,
                 batch_worker& w, fragment_batch& b) {
    batch_ends out = ends_of(b, lc.outformat);
    // The batch's tables are reused from batch to batch, so old console lines must go before new
    // ones are added.
    b.console.clear();
    int32_t choices_from = 0, changes_from = 0;
    for (int32_t i = 0; i < b.nfrag; ++i) {
        // Asks for the map lines of the fragment four ahead, so they arrive while this fragment is
        // built.
        if (i + prefetch_distance < b.nfrag) {
            const planned_fragment& ahead = b.FRAGMENTS[i + prefetch_distance];
            prefetch_fragment(in, ahead.c, ahead.start);
        }
        const planned_fragment& f = b.FRAGMENTS[i];
        // The END tables hold exclusive ends into the shared arrays, so fragment i's slice runs
        // from the previous fragment's end to its own.
        build_planned_fragment(in, K, f, b.CHOICES.data() + choices_from, b.CHOICES_END[i] - choices_from, w.arrays);
        choices_from = b.CHOICES_END[i];
        // The k-th fragment of the source gives reads 2k - 1 and 2k.
        add_fragment_reads(in, lc, K, base, w.arrays, f, b.CHANGES.data() + changes_from,
                           b.CHANGES_END[i] - changes_from, static_cast<int32_t>(2 * (b.first + i - 1)), w, out,
                           b.console);
        changes_from = b.CHANGES_END[i];
    }
    finish_ends(b, out);
}

void write_batch(source_files& files, const fragment_batch& b) {
    files.append({b.BINARY.data(), b.binary_used}, {b.FASTQ[0].data(), b.fastq_used[0]},
                 {b.FASTQ[1].data(), b.fastq_used[1]});
    // Console lines go out in the same call as the batch's bytes, so they keep the order in which
    // the batches are written.
    if (!b.console.empty()) common::console_file().write_text(b.console);
}

}  // namespace fragsim
