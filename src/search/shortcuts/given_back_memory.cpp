// Memory given back to the system; see given_back_memory.h.
#include "search/shortcuts/given_back_memory.h"

// Any header of the C library tells whether it is glibc's.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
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
