#pragma once
// A batch of one source's reads: consecutive fragments fixed by the source's
// planner (their places, allele draws, strands and the bases the read model
// changes), then built on any thread into the bytes the read files and the
// console take, then written in order.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/tables.h"
#include "fragsim/fragment.h"
#include "fragsim/read_files.h"
#include "fragsim/read_model.h"

namespace fragsim {

/// Constants of the source loop, derived once.
struct loop_constants {
    int32_t m, L, outformat, sources, seed, nreads;
    read_model model;
    float totlen;
    int64_t fragments;  // per source: a source always makes whole fragments, at least one
};

loop_constants loop_constants_of(const options& opt, const derived& der, const reference_map& map);

/// How much one batch holds, from the options: fragments, allele draws,
/// changed bases, and the bytes of its reads.
struct batch_sizes {
    int32_t fragments, choices, changes;
    int64_t fastq_bytes, binary_bytes;  // of each FASTQ file, of sourceK.unf
};
batch_sizes batch_sizes_of(const fragment_inputs& in, const loop_constants& lc);

struct fragment_batch {
    // The plan: fragments first..first + nfrag - 1 of the source.
    int64_t first = 1;
    int32_t nfrag = 0;
    bool gave_up = false;                             // after them the planner met max_failed_attempts
    common::table<planned_fragment> FRAGMENTS;        // 0..fragments-1
    common::table<int32_t> CHOICES_END, CHANGES_END;  // 0..fragments-1: where each fragment's end
    common::table<int8_t> CHOICES;                    // allele draws of the fragments' walks, in order
    common::table<base_change> CHANGES;               // bases the read model changes, in order
    // The reads, as the files take them, and the batch's console lines.
    common::table<char> FASTQ[2];  // sourceK.1.fq, sourceK.2.fq
    common::table<char> BINARY;    // sourceK.unf
    size_t fastq_used[2] = {0, 0}, binary_used = 0;
    std::string console;

    /// Room at the given sizes, once.
    void allocate(const batch_sizes& sizes, int32_t outformat);
};

/// What a worker thread builds reads in: the fragment's work arrays, and room
/// for one read's bases and qualities where no FASTQ record holds them.
struct batch_worker {
    work_arrays arrays;
    common::table<char> BASES, QUALS;
    explicit batch_worker(const options& o) {
        arrays.allocate(o);
        BASES.allocate(1, o.maxlngth);
        QUALS.allocate(1, o.maxlngth);
    }
};

/// The planner's look ahead of one source: its next fragments as they would
/// be if each were accepted at its first attempt, drew no allele and met no
/// 'N' where an error test hits, found from the draws without taking them,
/// so that the memory they need is asked for long before they are planned,
/// and their reads' draws are known when the guess holds.
struct plan_lookahead {
    // About one fragment in ten draws an allele, and every guess after it
    // is lost: a short look ahead loses little and still asks early enough.
    static constexpr int depth = 5;
    static constexpr int most_changes = 8;
    struct fragment {
        int64_t read, site;                // where its first attempt draws from READSTREAM and SITESTREAM
        int64_t placed_read, placed_site;  // where the attempt that has a place does
        int32_t start;
        int8_t c;
        int8_t strand;
        int8_t meets_variant;  // 1 or 0 once its bits were tested (its map lines then asked for), -1 before
        int32_t read_draws;    // draws of its reads, the strand's included
        int32_t nchanges;      // bases the reads' tests change, kept up to most_changes; -1 when more
        uint64_t error_hits;   // changes that an error test's hit made: their bases must not be 'N'
        base_change changes[most_changes];
    };
    fragment ahead[depth];
    int first = 0, count = 0;
    int64_t next_read = 0, next_site = 0;      // after the last of them
    int64_t bits_asked = 0, hits_scanned = 0;  // READSTREAM's draws from which the tape is not yet asked for
    common::table<base_change> changes;        // 0..2m-1: the changes of the fragment being looked at
};

/// The planner's side: plans the next fragments of the planner's source into
/// the batch, from fragment number first on, until it is full or the source
/// has lc.fragments, with its look ahead (empty at the source's start);
/// READSTREAM starts again after every 1,000,000 reads. With a worker, the
/// batch's reads are built as well, fragment by fragment from the planner's
/// own walk, as build_batch would build them (base: the source's base
/// name). Returns the fragments planned so far in all.
int64_t plan_batch(const fragment_inputs& in, const loop_constants& lc, const batch_sizes& sizes, fragment_planner& pl,
                   plan_lookahead& la, int64_t first, fragment_batch& b, batch_worker* builder = nullptr,
                   const std::string& base = {});

/// Where a batch's reads go as they are built: its buffers' ends, null for
/// the files that outformat does not write.
struct batch_ends {
    char* fq[2];
    char* bin;
};
/// The ends of the batch's empty buffers.
batch_ends ends_of(fragment_batch& b, int32_t outformat);
/// The bytes used up to the ends, into the batch.
void finish_ends(fragment_batch& b, const batch_ends& e);

/// The two reads of a planned fragment whose bases are in work, the read
/// model's changes put in: their records at out's ends (moved on), their
/// progress and pair lines onto console. nseg0: reads of the source before
/// them.
void add_fragment_reads(const fragment_inputs& in, const loop_constants& lc, int32_t K, const std::string& base,
                        const work_arrays& work, const planned_fragment& f, const base_change* changes,
                        int32_t nchanges, int32_t nseg0, batch_worker& w, batch_ends& out, std::string& console);

/// A worker's side: the batch's reads into its bytes and console lines.
void build_batch(const fragment_inputs& in, const loop_constants& lc, int32_t K, const std::string& base,
                 batch_worker& w, fragment_batch& b);

/// The writer's side: the batch's bytes appended to the source's files and
/// its console lines printed.
void write_batch(source_files& files, const fragment_batch& b);

}  // namespace fragsim
