// Invariant checks for places where a broken invariant would corrupt memory
// without a sound: a handle table out of order, a length past its capacity,
// a slot index outside its fixed table. Compiled out of a release build; on
// where NDEBUG is unset or MORVALE_DEBUG_ASSERT is defined (the sanitized
// test build), where a failed check names itself on the log and aborts.
#pragma once

#if !defined(NDEBUG) || defined(MORVALE_DEBUG_ASSERT)
#define MRV_ASSERT(condition) ((condition) ? (void)0 : CoreAssertFail(#condition, __FILE__, __LINE__))
#else
// sizeof keeps the names used without evaluating anything.
#define MRV_ASSERT(condition) ((void)sizeof(!(condition)))
#endif

// Writes "file:line: check failed: condition" to the log and aborts.
[[noreturn]] void CoreAssertFail(const char* condition, const char* file, int line);
