// Allocation wrappers over the C heap.
#include "engine/core/mem.h"

#include <cstdlib>

static struct {
    int failAfter = -1; // allocations left before injected failures; -1 never
    long allocations;
} sMem;

static bool InjectFailure()
{
    sMem.allocations++;
    if (sMem.failAfter < 0)
        return false;
    if (sMem.failAfter == 0)
        return true;
    sMem.failAfter--;
    return false;
}

void MemFailAfter(int count)
{
    sMem.failAfter = count < 0 ? -1 : count;
}

void* MemAlloc(int size)
{
    if (size < 0 || InjectFailure())
        return nullptr;
    // malloc(0) may give null; a zero-sized request still yields a distinct
    // block so callers can tell success from failure.
    return std::malloc(size == 0 ? 1 : static_cast<size_t>(size));
}

void* MemRealloc(void* block, int size)
{
    if (size < 0 || InjectFailure())
        return nullptr;
    return std::realloc(block, size == 0 ? 1 : static_cast<size_t>(size));
}

long MemAllocCount()
{
    return sMem.allocations;
}

void MemFree(void* block)
{
    std::free(block);
}
