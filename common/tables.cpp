// The allocation of the fixed tables (zero-filled, fatal 41 on failure) and
// the huge-page hint for the tables read at random places.
#include "common/tables.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "common/allocation.h"
#include "common/run_end.h"

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a table too large to allocate must still reach the
// program's own "insufficient virtual memory" end instead of a sanitizer abort.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace common {

void* allocate_table(int64_t count, size_t size) {
    if (count <= 0) return nullptr;
    if (static_cast<uint64_t>(count) > SIZE_MAX / size) out_of_memory();
    // Zero pages are handed out lazily, so a large table costs memory only
    // where it is used.
    return allocate_or_end(static_cast<size_t>(count), size, out_of_memory);
}

void release_table(void* p) { std::free(p); }

namespace {
uintptr_t page_size() { return static_cast<uintptr_t>(sysconf(_SC_PAGESIZE)); }
uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
char* pointer(uintptr_t a) { return reinterpret_cast<char*>(a); }
}  // namespace

page_range pages_inside(const void* begin, const void* end) {
    const uintptr_t page = page_size();
    return {pointer((address(begin) + page - 1) / page * page), pointer(address(end) / page * page)};
}

page_range pages_around(const void* begin, const void* end) {
    const uintptr_t page = page_size();
    return {pointer(address(begin) / page * page), pointer((address(end) + page - 1) / page * page)};
}

void prefer_huge_pages(void* p, size_t bytes) {
    if (!p || bytes == 0) return;
    // The whole pages inside the table; the advice is a hint, its result is
    // of no consequence.
    const page_range r = pages_inside(p, static_cast<char*>(p) + bytes);
    if (r.to > r.from) madvise(r.from, static_cast<size_t>(r.to - r.from), MADV_HUGEPAGE);
}

}  // namespace common
