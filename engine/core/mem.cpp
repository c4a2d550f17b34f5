// Allocation wrappers over the C heap.
#include "engine/core/mem.h"

#include <cstdlib>

void* MemAlloc(int size)
{
    if (size < 0)
        return nullptr;
    // malloc(0) may give null; a zero-sized request still yields a distinct
    // block so callers can tell success from failure.
    return std::malloc(size == 0 ? 1 : static_cast<size_t>(size));
}

void* MemRealloc(void* block, int size)
{
    if (size < 0)
        return nullptr;
    return std::realloc(block, size == 0 ? 1 : static_cast<size_t>(size));
}

void MemFree(void* block)
{
    std::free(block);
}
