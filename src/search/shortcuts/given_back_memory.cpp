// Memory given back to the system; see given_back_memory.h.
#include "search/shortcuts/given_back_memory.h"

// Any header of the C library tells whether it is glibc's.
#include <cstdlib>

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

void give_back_large_blocks() {
#if defined(__GLIBC__)
    // Blocks of this many bytes or more: glibc's own first threshold, which
    // it otherwise raises up to 32 MiB as it sees large blocks freed.
    constexpr int kLargeBlock = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kLargeBlock);
#endif
}

void give_back_freed_memory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::size_t bytes_in_use() {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#else
    return 0;
#endif
}

namespace {

bool pages_given_back = true;

}  // namespace

void allow_giving_back_pages(bool allow) {
    pages_given_back = allow;
}

void give_back_pages(const void* begin, const void* end) {
#if defined(__linux__)
    if (!pages_given_back) {
        return;
    }
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) / page * page;
    const auto last = reinterpret_cast<std::uintptr_t>(end) / page * page;
    if (first < last) {
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
    }
#else
    (void)begin;
    (void)end;
#endif
}
