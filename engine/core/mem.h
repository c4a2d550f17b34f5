// The one allocator of the whole program. Both the engine and the game module
// take and return all heap memory through these wrappers, so a block may be
// freed on either side of the module seam.
#pragma once

#include <cstddef>

// A new block of size bytes, content undefined; null when it cannot be had or
// size is negative.
void* MemAlloc(int size);

// block grown or shrunk to size bytes, content kept up to the smaller size;
// null when it cannot be had, the old block then staying valid. A null block
// makes it an allocation.
void* MemRealloc(void* block, int size);

// Returns a block from any of these allocators; null does nothing.
void MemFree(void* block);

// Arrays of count items of size bytes, for counts read from files and sizes
// from sizeof: null when the product overflows or passes what MemAlloc can
// give, so a huge count fails instead of wrapping into a short block.
// MemAllocZero clears the block; MemReallocArray keeps the old block valid
// when it fails, as MemRealloc does.
void* MemAllocArray(size_t count, size_t size);
void* MemAllocZero(size_t count, size_t size);
void* MemReallocArray(void* block, size_t count, size_t size);

// Fault injection for tests: the next `count` allocations succeed, then every
// one fails until called again with -1 (the default, never fail).
void MemFailAfter(int count);
// Allocations and reallocations made so far (successful or not): a
// benchmark's check that a steady frame allocates nothing.
long MemAllocCount();
