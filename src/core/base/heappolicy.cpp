// The GNU C library's mmap threshold held fixed, so that large freed blocks go back to the system.
#include "core/base/heappolicy.h"

// Any C library header tells which library this is.
#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

void keepLargeBlocksOutOfTheHeap()
{
#ifdef __GLIBC__
    // The library's own starting threshold, kept fixed.
    constexpr int startingMmapThreshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, startingMmapThreshold);
#endif
}
