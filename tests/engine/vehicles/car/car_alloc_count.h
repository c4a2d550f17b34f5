// Counts the program's allocations (through the sanitizer's hooks), so that a
// test can show a stretch of code allocates nothing. One counter and one
// hook for the whole test program.
#pragma once

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's hook interface (its header is not always installed).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
#define CAR_COUNT_ALLOCATIONS 1
#endif

inline std::atomic<long> gAllocations{0};

#ifdef CAR_COUNT_ALLOCATIONS
inline void CountMalloc(const volatile void*, size_t)
{
    gAllocations++;
}

inline void CountFree(const volatile void*) {}

inline bool CountAllocations()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) != 0;
    return installed;
}
#else
inline bool CountAllocations()
{
    return false;
}
#endif
