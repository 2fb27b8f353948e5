// How freed pictures are given back to the system instead of staying in the heap.
#pragma once

// Has every large block of memory (a decoded picture, a full-size decode shrunk at once) mapped
// on its own and given back to the system when it is freed. The GNU C library otherwise learns
// from the first large block freed to serve all blocks up to that size from its heap, where a
// freed picture stays resident for the rest of the run. Elsewhere the allocator already works
// this way, and this does nothing.
void keepLargeBlocksOutOfTheHeap();
