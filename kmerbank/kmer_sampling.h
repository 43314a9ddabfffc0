#pragma once
// K-mer sampling by blocks: a chromosome is cut into blocks of positions that
// threads sample apart from one another, each from the exact state the
// sampling rule has at its first position, while the store step takes their
// k-mers in the order of the pass (kmer_passes.cpp).
#include <cstdint>

#include "kmerbank/kmerbank.h"

namespace kmerbank {

/// Where the sampling rule stands before a position of a chromosome: its
/// last break byte and its last position of A, C, G and T (0 for none).
struct sampling_state {
    int64_t lastn = 0;
    int64_t lastbase[4] = {0, 0, 0, 0};
};

/// Positions first..last (1-based) of one chromosome.
struct map_block {
    int32_t chromosome;
    int64_t first, last;
};

/// The state after a block, from the state before it: the block's last break
/// byte and its last position of each base where it has them.
sampling_state state_after(const unsigned char* col, const map_block& b, const sampling_state& before);

/// The k-mers one block hands to the store step, in the order taken; the
/// arrays hold as many entries as the block has positions.
struct taken_kmers {
    int64_t* key = nullptr;
    int32_t* position = nullptr;
    int32_t* home = nullptr;  // home slot of key, where key > 0 and maxhash > 0
    int64_t count = 0;
    /// The first k-mer's window begins with this many bytes that are neither
    /// base nor break: they take the code register as the pass left it
    /// before the block. Its key counts them as A (code 0) and its home is
    /// not set: the store side completes both (complete_first_key).
    int32_t leading = 0;
    /// The code register after the block: the base code that ends the last
    /// k-mer taken in it; -1 when it took none.
    int8_t last_code = -1;
};

/// How the bytes of 64 positions are sorted into bases and breaks at once:
/// plain code on every processor, or AVX-512BW where the processor has it.
enum class byte_sorting { portable, avx512bw };
bool can_sort_bytes(byte_sorting how);
/// The fastest way this processor has, chosen once.
byte_sorting fastest_byte_sorting();

/// Samples block b of the chromosome whose bytes are col, from state st: every
/// k-mer taken but those whose key is 0 (and not left to complete). Words of
/// 64 positions are sorted at once, how says how; with mingap above 64 the
/// block is walked position by position.
void sample_block(const unsigned char* col, const map_block& b, const sampling_state& st, const options& opt,
                  taken_kmers& out, byte_sorting how = fastest_byte_sorting());
/// The same, position by position: the plain walk of the rule.
void sample_block_plainly(const unsigned char* col, const map_block& b, const sampling_state& st, const options& opt,
                          taken_kmers& out);

/// Samples block b of the alternate map alt beside the same block of the
/// reference map ref, from their states: the k-mers the alternate pass takes,
/// but for those the reference pass takes at the same position with the same
/// key. Those are in the table once the reference pass is over, and storing
/// them again on the alternate map would change nothing.
void sample_block_beside(const unsigned char* alt, const unsigned char* ref, const map_block& b,
                         const sampling_state& alt_st, const sampling_state& ref_st, const options& opt,
                         taken_kmers& out, byte_sorting how = fastest_byte_sorting());
/// The same, position by position.
void sample_block_beside_plainly(const unsigned char* alt, const unsigned char* ref, const map_block& b,
                                 const sampling_state& alt_st, const sampling_state& ref_st, const options& opt,
                                 taken_kmers& out);

/// The key of the first k-mer of a block with leading bytes, once the code
/// register before the block is known.
int64_t complete_first_key(int64_t key, int32_t leading, int32_t code, int32_t hashlen);

}  // namespace kmerbank
