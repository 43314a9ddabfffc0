#pragma once
// Memory that a run cannot go on without: a failed allocation ends the run,
// through the end that the program gives (each program says in its own way
// that memory ran out).
#include <cstddef>

namespace common {

/// The end of a run whose memory ran out; it does not return.
using memory_end = void (*)();

/// Zero-filled memory for count elements of size bytes (one element when
/// count is 0); ends the run through out_of_memory when it cannot be had.
void* allocate_or_end(size_t count, size_t size, memory_end out_of_memory);

/// Room for bytes bytes (at least one) that the caller fills before it reads
/// them, so they are not cleared; ends the run as allocate_or_end does.
void* allocate_unfilled_or_end(size_t bytes, memory_end out_of_memory);

/// p grown or shrunk to bytes bytes, its contents kept; ends the run as
/// allocate_or_end does.
void* reallocate_or_end(void* p, size_t bytes, memory_end out_of_memory);

}  // namespace common
