#include "engine/core/log_once.h"

int32_t LogOnceElapsed(int32_t now, int32_t then)
{
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
    return d < 0 ? INT32_MAX : d;
}

// One line of the log's burst; keep of them stay for things not yet named.
// The burst refills one line every LOG_ONCE_REFILL_MS, so that lines given
// to a crowd at one moment are back for whoever comes later.
static int LogOnceSpendLine(LogOnceLines* all, int32_t now, int keep)
{
    if (all->spent > 0) {
        const int32_t back = LogOnceElapsed(now, all->refilled) / LOG_ONCE_REFILL_MS;
        if (back >= all->spent) {
            all->spent = 0;
        } else {
            all->spent -= back;
            all->refilled += back * LOG_ONCE_REFILL_MS;
        }
    }
    if (all->spent + keep >= LOG_ONCE_BURST)
        return 0;
    if (all->spent <= 0)
        all->refilled = now;
    ++all->spent;
    return 1;
}

int LogOnceMet(LogOnce* once, LogOnceLines* all, int32_t now, int* unsaid)
{
    *unsaid = 0;
    all->lastMet = now;
    all->active = 1;
    if (once && once->open && LogOnceElapsed(now, once->last) <= LOG_ONCE_QUIET_MS) {
        once->last = now;
        if (!once->named) {
            ++all->unnamed;
            return 0;
        }
        // A line of repeats leaves one for a newcomer.
        if (LogOnceElapsed(now, once->told) >= LOG_ONCE_TELL_MS && LogOnceSpendLine(all, now, 1)) {
            *unsaid = once->repeats;
            once->told = now;
            once->repeats = 0;
            return 1;
        }
        ++once->repeats;
        return 0;
    }
    // A new episode; the one before may have repeats no sweep told.
    int before = 0;
    if (once && once->open)
        before = once->repeats;
    if (LogOnceSpendLine(all, now, 0)) {
        *unsaid = before;
        if (once)
            *once = LogOnce{1, now, now, 0, 1};
        return 1;
    }
    // One of a crowd: counted, and its repeats with it, so that they never
    // take a line from a thing not yet named.
    all->unnamed += 1 + before;
    if (once)
        *once = LogOnce{1, now, now, 0, 0};
    return 0;
}

void LogOnceSweepBegin(LogOnceLines* all, int32_t now, int last)
{
    all->swept = now;
    if (last)
        all->spent = LOG_ONCE_BURST - LOG_ONCE_LINES;
}

int LogOnceDue(LogOnce* once, LogOnceLines* all, int32_t now, int last, int* unsaid)
{
    *unsaid = 0;
    if (!once->open || once->repeats == 0)
        return 0;
    const bool ended = LogOnceElapsed(now, once->last) > LOG_ONCE_QUIET_MS;
    if (!last && !ended && LogOnceElapsed(now, once->told) < LOG_ONCE_TELL_MS)
        return 0;
    if (LogOnceSpendLine(all, now, last ? 0 : 1)) {
        *unsaid = once->repeats;
        once->repeats = 0;
        once->told = now;
        return 1;
    }
    if (ended || last) {
        all->unnamed += once->repeats;
        once->repeats = 0;
    }
    return 0;
}

int64_t LogOnceSweepEnd(LogOnceLines* all, int32_t now, int last)
{
    int64_t due = 0;
    if (all->unnamed > 0 && (last || LogOnceElapsed(now, all->counted) >= LOG_ONCE_TELL_MS)) {
        due = all->unnamed;
        all->unnamed = 0;
        all->counted = now;
    }
    // Past the quiet spell every episode has ended and this sweep dealt
    // with it: only the count can still fall due.
    if (all->spent < 0)
        all->spent = 0;
    all->active = !last && (LogOnceElapsed(now, all->lastMet) <= LOG_ONCE_QUIET_MS || all->unnamed > 0);
    return due;
}

void LogOnceForget(const LogOnce* once, LogOnceLines* all)
{
    if (once->open)
        all->unnamed += once->repeats;
}
