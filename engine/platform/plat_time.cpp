// Monotonic clock and sleeping over clock_gettime and nanosleep. Linux already
// keeps its timers at a fine resolution, so there is no resolution to raise.
#include "engine/platform/plat_time.h"

#include <atomic>
#include <cerrno>
#include <ctime>

static struct {
    PlatClockHook clock;
    PlatSleepHook sleep;
    // The whole count behind the last 32-bit reading, so that a due time in
    // 32 bits finds its place on the system clock without reading it again.
    // Any thread may read the clock.
    std::atomic<uint64_t> lastMs;
} sTime;

static uint64_t SystemMilliseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

uint32_t PlatGetMilliseconds()
{
    if (sTime.clock)
        return sTime.clock();
    const uint64_t ms = SystemMilliseconds();
    sTime.lastMs.store(ms, std::memory_order_relaxed);
    return static_cast<uint32_t>(ms);
}

uint64_t PlatGetMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec / 1000);
}

uint64_t PlatGetThreadCpuMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec / 1000);
}

uint64_t PlatGetProcessCpuMicroseconds()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec / 1000);
}

void PlatSleep(int ms)
{
    if (ms <= 0)
        return;
    if (sTime.sleep) {
        sTime.sleep(ms);
        return;
    }
    timespec want{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    timespec left;
    while (nanosleep(&want, &left) != 0 && errno == EINTR)
        want = left;
}

void PlatSleepUntil(uint32_t dueMs)
{
    if (sTime.clock || sTime.sleep) {
        PlatSleep(static_cast<int32_t>(dueMs - PlatGetMilliseconds()));
        return;
    }
    uint64_t last = sTime.lastMs.load(std::memory_order_relaxed);
    if (last == 0)
        last = SystemMilliseconds();
    // Due times lie within some 24 days either side of the last reading.
    const int64_t ahead = static_cast<int32_t>(dueMs - static_cast<uint32_t>(last));
    const int64_t due = static_cast<int64_t>(last) + ahead;
    if (due <= 0)
        return;
    const timespec at{static_cast<time_t>(due / 1000), static_cast<long>(due % 1000) * 1000000L};
    // A due time already past returns at once.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

int64_t PlatGetCalendarTime()
{
    return static_cast<int64_t>(time(nullptr));
}

int PlatToLocalTime(int64_t time, PlatLocalTime* out)
{
    *out = PlatLocalTime{};
    const time_t t = static_cast<time_t>(time);
    tm parts;
    if (!localtime_r(&t, &parts))
        return 1;
    out->year = parts.tm_year + 1900;
    out->month = parts.tm_mon + 1;
    out->day = parts.tm_mday;
    out->hour = parts.tm_hour;
    out->minute = parts.tm_min;
    out->second = parts.tm_sec;
    return 0;
}

void PlatSetClockHook(PlatClockHook clock, PlatSleepHook sleep)
{
    sTime.clock = clock;
    sTime.sleep = sleep;
}
