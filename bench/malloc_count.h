// Counts every malloc, calloc and realloc of the benchmark's process, so a
// benchmark can report allocations per frame. Include it in one source of a
// benchmark program only. Replacing malloc clashes with the sanitizers'
// allocator, so such benchmarks give figures from Release builds.
#pragma once

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
static long gAllocations;
void* malloc(size_t n)
{
    ++gAllocations;
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size)
{
    ++gAllocations;
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n)
{
    ++gAllocations;
    return __libc_realloc(p, n);
}
}
