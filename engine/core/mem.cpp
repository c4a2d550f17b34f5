// Allocation wrappers over the C heap.
#include "engine/core/mem.h"

#include <climits>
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

// The byte count of count items, or -1 when it is no int.
static int ArrayBytes(size_t count, size_t size)
{
    if (size != 0 && count > static_cast<size_t>(INT_MAX) / size)
        return -1;
    return static_cast<int>(count * size);
}

void* MemAllocArray(size_t count, size_t size)
{
    return MemAlloc(ArrayBytes(count, size));
}

void* MemAllocZero(size_t count, size_t size)
{
    const int bytes = ArrayBytes(count, size);
    if (bytes < 0 || InjectFailure())
        return nullptr;
    // calloc, not malloc and memset: a large block comes fresh from the
    // system already zero, and its pages are then touched only when used
    // (opening a replay zeroed megabytes of buffers it filled again).
    return std::calloc(bytes == 0 ? 1 : static_cast<size_t>(bytes), 1);
}

void* MemReallocArray(void* block, size_t count, size_t size)
{
    return MemRealloc(block, ArrayBytes(count, size));
}

long MemAllocCount()
{
    return sMem.allocations;
}

void MemFree(void* block)
{
    std::free(block);
}
