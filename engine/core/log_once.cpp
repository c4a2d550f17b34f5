#include "engine/core/log_once.h"

int32_t LogOnceElapsed(int32_t now, int32_t then)
{
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
    return d < 0 ? INT32_MAX : d;
}

// One of the minute's lines; 0 when they are all written. The first of a
// minute hands over the count no line named since the last such count.
static int LogOnceSpendLine(LogOnceLines* all, int32_t now, int64_t* unnamed)
{
    if (LogOnceElapsed(now, all->minute) >= LOG_ONCE_TELL_MS) {
        all->minute = now;
        all->lines = 0;
        *unnamed = all->unnamed;
        all->unnamed = 0;
    }
    if (all->lines >= LOG_ONCE_LINES)
        return 0;
    ++all->lines;
    return 1;
}

int LogOnceMet(LogOnce* once, LogOnceLines* all, int32_t now, int* unsaid, int64_t* unnamed)
{
    *unsaid = 0;
    *unnamed = 0;
    if (once && once->open && LogOnceElapsed(now, once->last) <= LOG_ONCE_QUIET_MS) {
        once->last = now;
        if (LogOnceElapsed(now, once->told) < LOG_ONCE_TELL_MS || !LogOnceSpendLine(all, now, unnamed)) {
            ++once->repeats;
            return 0;
        }
        *unsaid = once->repeats;
        once->told = now;
        once->repeats = 0;
        return 1;
    }
    // A new episode; the one before may have repeats no line told.
    if (!LogOnceSpendLine(all, now, unnamed)) {
        ++all->unnamed;
        return 0;
    }
    *unsaid = once && once->open ? once->repeats : 0;
    if (once)
        *once = LogOnce{1, now, now, 0};
    return 1;
}

void LogOnceForget(const LogOnce* once, LogOnceLines* all)
{
    if (once->open)
        all->unnamed += once->repeats;
}
