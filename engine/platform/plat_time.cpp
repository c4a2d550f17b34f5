// Monotonic clock and sleeping over clock_gettime and nanosleep. Linux already
// keeps its timers at a fine resolution, so there is no resolution to raise.
#include "engine/platform/plat_time.h"

#include <cerrno>
#include <ctime>

static struct {
    PlatClockHook clock;
    PlatSleepHook sleep;
} sTime;

uint32_t PlatGetMilliseconds()
{
    if (sTime.clock)
        return sTime.clock();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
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
