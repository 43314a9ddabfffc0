#pragma once
// The fragment builder: draws a fragment of one source and walks it along the
// reference map with the source's alleles of the true variants put in. The
// draws and the walk happen in two places: the planner of a source draws
// every attempt in order and keeps what each accepted fragment needs (its
// place, its haplotype, its allele draws), and a worker on any thread walks
// the planned fragment again to build its bases. build_fragment does both at
// once, the rule in its plainest form.
#include <cstdint>

#include "fragsim/fragsim.h"
#include "fragsim/random_stream.h"
#include "fragsim/read_tape.h"
#include "fragsim/stream_ahead.h"

namespace fragsim {

/// The read-only tables the builder works on, shared by every thread.
struct fragment_inputs {
    const options& opt;
    const reference_map& map;
    const variant_tables& var;
    const source_tables& src;
};

/// The two streams of one source, each produced ahead into its buffer.
struct streams_ahead {
    stream_ahead READSTREAM;
    stream_ahead SITESTREAM;
};

/// Builder state of one source, kept from fragment to fragment.
struct fragment_source {
    int32_t source = 0;         // s, the source number
    streams_ahead streams;      // READSTREAM and SITESTREAM
    int32_t allele_choice = 1;  // choice at the last variant met; 1 (reference) at the source's start
};

/// Consecutive rejected attempts after which the run stops.
inline constexpr int32_t max_failed_attempts = 1000000;

/// Builds one accepted fragment into work.SEQUENCE and work.POSITION
/// (offsets 1..m and L-m+1..L always built) and returns its chromosome.
/// Attempts are drawn again when the chromosome is shorter than fraglen, the
/// walk reaches the chromosome's end before offset fraglen, or more than
/// maxlngth 'N' are counted; after max_failed_attempts rejections in a row
/// the run stops with a message (status 1).
int8_t build_fragment(const fragment_inputs& in, fragment_source& fs, work_arrays& work);

/// Stops the run after max_failed_attempts rejected attempts in a row of
/// source s: one message line, status 1.
[[noreturn]] void stop_on_failed_attempts(int32_t source);

/// The lines of the map that the fragment from start on chromosome c walks
/// first at both its ends (REFERENCE and VARNUM), asked for ahead of the walk.
void prefetch_fragment(const fragment_inputs& in, int8_t c, int32_t start);
/// Only the lines of VARNUM's bits of those ends, with their directory.
void prefetch_variant_bits(const fragment_inputs& in, int8_t c, int32_t start);
/// The slots of the variants at those ends, once their bits are at hand.
void prefetch_variant_slots(const fragment_inputs& in, int8_t c, int32_t start);
/// Only the bits that meets_no_variant tests.
void prefetch_bits_tested(const fragment_inputs& in, int8_t c, int32_t start);
/// Only the lines of REFERENCE of those ends.
void prefetch_reference_lines(const fragment_inputs& in, int8_t c, int32_t start);

/// Whether the walk of the fragment from start on chromosome c visits no
/// position that holds a variant: then it copies the map and draws nothing.
bool meets_no_variant(const fragment_inputs& in, int8_t c, int32_t start);

/// What fixes the bases of an accepted fragment, besides the allele draws of
/// its walk: its place, its haplotype, and the allele choice its walk starts
/// from; with the strand of its first read once its reads are planned.
struct planned_fragment {
    int32_t start = 0;
    int8_t c = 0;
    int8_t haplotype = 0;
    int8_t allele_choice = 0;  // the choice left by the variants met before
    int8_t strand = 0;         // of read 1: 1 forward, 2 reverse
};

/// The planner's state of one source: its streams, READSTREAM from the tape,
/// and its allele choice as the fragments before left them, with arrays to
/// walk an attempt in.
struct fragment_planner {
    int32_t source = 0;
    read_tape READSTREAM;
    stream_ahead SITESTREAM;
    int64_t site_draws = 0;  // taken from SITESTREAM
    int32_t allele_choice = 1;
    work_arrays scratch;
};

/// How the planner fixed a fragment.
enum class planned_as {
    map_copy,          // it meets no variant: its bases are the map's, and it made no allele draw
    walked,            // it was walked, counting its 'N'; its bases are built where they are wanted
    walked_without_n,  // the same, and no base of it is 'N'
    gave_up,           // max_failed_attempts attempts in a row were rejected
};

/// The place of an attempt whose chromosome draw has the lastout out and
/// whose start draw the value u: false when the chromosome is shorter than
/// fraglen, and the attempt is dropped.
bool attempt_place(const fragment_inputs& in, int32_t out, double u, int8_t& c, int32_t& start);

/// What is known ahead of an attempt whose draws are at read and site of the
/// two streams: the place its draws give, and whether its walk meets a
/// variant (1, 0; -1 not known).
struct place_hint {
    int64_t read, site;
    int8_t c;
    int32_t start;
    int8_t meets_variant;
};

/// Draws the planner's next fragment, attempt by attempt, exactly as
/// build_fragment does, into out; the allele draws of the accepted attempt
/// go into choices (its count into nchoices; at most the fragment's
/// walk_steps of them). An attempt that meets no variant is decided from the
/// map's blocks of 'N', unwalked. A hint, when given, tells the place of
/// the attempt it names.
planned_as plan_fragment(const fragment_inputs& in, fragment_planner& pl, planned_fragment& out, int8_t* choices,
                         int32_t& nchoices, const place_hint* hint = nullptr);

/// Most offsets one walk visits, so most allele draws it makes.
int32_t walk_steps(const fragment_inputs& in);

/// Whether base i (0-based, in the order written) of read dir (1 forward, 2
/// reverse) of a fragment that meets no variant is the letter 'N'.
bool map_copy_base_is_n(const fragment_inputs& in, const planned_fragment& f, int dir, int32_t i);

/// The read offsets of a planned fragment that meets no variant (1..m and
/// L-m+1..L, with their positions) straight from the map into work: what its
/// walk would put there.
void copy_map_fragment(const fragment_inputs& in, const planned_fragment& f, work_arrays& work);

/// Builds the planned fragment into work.SEQUENCE and work.POSITION, its
/// allele draws taken from choices: the fragment build_fragment built. A
/// fragment that does not build again as planned stops the run (status 1).
void build_planned_fragment(const fragment_inputs& in, int32_t source, const planned_fragment& f, const int8_t* choices,
                            int32_t nchoices, work_arrays& work);

}  // namespace fragsim
