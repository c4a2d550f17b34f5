// Counts every malloc, calloc and realloc of the benchmark's process, so a
// benchmark can report allocations per frame. Include it in one source of a
// benchmark program only. Replacing malloc clashes with the sanitizers'
// allocator, so such benchmarks give figures from Release builds.
//
// gOwnAllocations counts those the program's own code makes (a caller inside
// the executable, where every library of ours is linked) apart from a shared
// library's: Mesa's llvmpipe allocates in its draw calls whatever the
// program does, and only the program's own can be made zero.
#pragma once

#include <cstddef>
#include <new>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
// The executable's code, as the linker bounds it.
extern char __executable_start, etext;
static long gAllocations;
static long gOwnAllocations;
static inline void CountAllocation(const void* caller)
{
    ++gAllocations;
    if (caller >= &__executable_start && caller < &etext)
        ++gOwnAllocations;
}
void* malloc(size_t n)
{
    CountAllocation(__builtin_return_address(0));
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size)
{
    CountAllocation(__builtin_return_address(0));
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n)
{
    CountAllocation(__builtin_return_address(0));
    return __libc_realloc(p, n);
}
}

// The standard library's operator new calls malloc from its own code: ours
// counts by its own caller, so the program's containers are its own and the
// driver's compiler (LLVM, calling the process's operator new) is not. The
// library's operator delete frees it with free. A benchmark that replaces
// operator new itself (bench/bike_bench.h) defines MALLOC_COUNT_OWN_NEW first;
// its operator new calls malloc from the executable, so it counts as own.
#ifndef MALLOC_COUNT_OWN_NEW
void* operator new(size_t n)
{
    CountAllocation(__builtin_return_address(0));
    if (void* p = __libc_malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
#endif
