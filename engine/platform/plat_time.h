// Time services of the Linux platform layer: the monotonic millisecond clock
// that paces the main loop, sleeping, and the calendar clock. Tests put a clock
// of their own in place of the system's, so pacing is checked without timing.
#pragma once

#include <cstdint>

// Milliseconds of the monotonic clock; wraps around like any 32-bit counter.
uint32_t PlatGetMilliseconds();

// Microseconds of the monotonic clock, for timing work within a frame; the
// test clock hook does not reach it.
uint64_t PlatGetMicroseconds();
// Microseconds of processor time the calling thread has used: its own cost,
// without the time other programs held the processor.
uint64_t PlatGetThreadCpuMicroseconds();
// Microseconds of processor time the whole process has used, all threads
// and the system's work on its behalf: what /proc shows of it.
uint64_t PlatGetProcessCpuMicroseconds();

// Gives up the processor for about ms milliseconds; nothing for ms <= 0.
void PlatSleep(int ms);
// Gives up the processor until PlatGetMilliseconds reaches dueMs (within
// 24 days of the last reading); at once when it already has. Costs no clock
// reading of its own: a paced loop reads the clock once a pass.
void PlatSleepUntil(uint32_t dueMs);

// Seconds since 1970 UTC.
int64_t PlatGetCalendarTime();

// A local calendar time broken into its parts.
struct PlatLocalTime {
    int year;   // full year, e.g. 2026
    int month;  // 1..12
    int day;    // 1..31
    int hour;   // 0..23
    int minute; // 0..59
    int second; // 0..60
};

// Converts seconds since 1970 UTC to local time; 0, or 1 (all fields 0) when
// the system cannot represent the time.
int PlatToLocalTime(int64_t time, PlatLocalTime* out);

// Test hooks: a clock and a sleep of the test's own in place of the system's;
// null puts the system's back.
typedef uint32_t (*PlatClockHook)();
typedef void (*PlatSleepHook)(int ms);
void PlatSetClockHook(PlatClockHook clock, PlatSleepHook sleep);
