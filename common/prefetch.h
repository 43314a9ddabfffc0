#pragma once
// A hint that a cache line will be read soon.

namespace common {

/// Asks for the cache line that holds p ahead of its use. g++ counts a
/// function whose only effect is a prefetch as one without effects and drops
/// every call of it, so a prefetch written in a function of its own, or in
/// one that only asks for lines, would never be made; the empty assembler
/// statement that takes p is an effect the compiler keeps, and it costs
/// nothing when the program runs.
inline void prefetch(const void* p) {
    __builtin_prefetch(p);
    asm volatile("" : : "r"(p));
}

}  // namespace common
