// Allocations that end the run when they fail.
#include "common/allocation.h"

#include <cstdlib>

namespace common {

namespace {
void* or_end(void* p, memory_end out_of_memory) {
    if (p == nullptr) {
        out_of_memory();
        std::abort();  // an end returned: never reached
    }
    return p;
}
}  // namespace

void* allocate_or_end(size_t count, size_t size, memory_end out_of_memory) {
    return or_end(std::calloc(count > 0 ? count : 1, size), out_of_memory);
}

void* allocate_unfilled_or_end(size_t bytes, memory_end out_of_memory) {
    return or_end(std::malloc(bytes > 0 ? bytes : 1), out_of_memory);
}

void* reallocate_or_end(void* p, size_t bytes, memory_end out_of_memory) {
    return or_end(std::realloc(p, bytes > 0 ? bytes : 1), out_of_memory);
}

}  // namespace common
