// The one allocator of the whole program. Both the engine and the game module
// take and return all heap memory through these wrappers, so a block may be
// freed on either side of the module seam.
#pragma once

// A new block of size bytes, content undefined; null when it cannot be had or
// size is negative.
void* MemAlloc(int size);

// block grown or shrunk to size bytes, content kept up to the smaller size;
// null when it cannot be had, the old block then staying valid. A null block
// makes it an allocation.
void* MemRealloc(void* block, int size);

// Returns a block from MemAlloc or MemRealloc; null does nothing.
void MemFree(void* block);

// Fault injection for tests: the next `count` allocations succeed, then every
// one fails until called again with -1 (the default, never fail).
void MemFailAfter(int count);
// Allocations and reallocations made so far (successful or not): a
// benchmark's check that a steady frame allocates nothing.
long MemAllocCount();
