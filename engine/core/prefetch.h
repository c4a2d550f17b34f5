// Asking for memory ahead of reading it, for data known to be cold.
#pragma once

// Asks for every cache line of the bytes at p, none waited for.
inline void MemPrefetch(const void* p, int bytes)
{
    const char* c = static_cast<const char*>(p);
    for (int at = 0; at < bytes; at += 64)
        __builtin_prefetch(c + at);
    if (bytes > 0)
        __builtin_prefetch(c + bytes - 1);
}
