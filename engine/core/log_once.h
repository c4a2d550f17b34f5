// A condition a peer can repeat at will, named in a log once an episode:
// the first time it is met, its repeats counted and told at most once a
// minute, and all such lines of one log bounded to a number a minute
// whatever the senders say. A crowd (more new things at once than the log
// has lines for) is told as a count, and the lines its repeats may take
// always leave one for a thing not yet named. What falls due is told by the
// caller's sweep (its own tick), not only with a later line. The caller keeps
// an episode with what it names and writes the lines; this decides when.
#pragma once

#include <cstdint>

// An episode ends after LOG_ONCE_QUIET_MS of the caller's clock without a
// repeat; its repeats are told at most once every LOG_ONCE_TELL_MS; one log
// writes at most LOG_ONCE_LINES such lines in any minute: LOG_ONCE_BURST at
// once, then one every LOG_ONCE_REFILL_MS.
constexpr int32_t LOG_ONCE_QUIET_MS = 5000;
constexpr int32_t LOG_ONCE_TELL_MS = 60000;
constexpr int LOG_ONCE_LINES = 20;
constexpr int LOG_ONCE_BURST = 5;
constexpr int32_t LOG_ONCE_REFILL_MS = LOG_ONCE_TELL_MS / (LOG_ONCE_LINES - LOG_ONCE_BURST);
// How often a sweep looks for what fell due.
constexpr int32_t LOG_ONCE_SWEEP_MS = 1000;

// One named thing's episode. Zero is none begun.
struct LogOnce {
    int32_t open;
    int32_t last;    // clock of the latest time met
    int32_t told;    // clock of the episode's latest line
    int32_t repeats; // met since that line, not told
    int32_t named;   // 0: begun in a crowd, its times go to the count
};

// The lines of one log as a whole. Zero to begin.
struct LogOnceLines {
    int32_t spent;    // of the burst; may go below 0 for the last sweep
    int32_t refilled; // clock of the latest line given back
    int32_t counted;  // clock of the latest count line
    int32_t lastMet;  // clock of the latest time anything was met
    int32_t swept;    // clock of the latest sweep
    int32_t active;   // something kept may still fall due
    int64_t unnamed;  // times no line named, not yet told
};

// Wrap-safe ms from then to now; a clock that went back reads as long ago.
int32_t LogOnceElapsed(int32_t now, int32_t then);

// The condition of once met at now (once null: none kept, each time a new
// episode). 1 when a line naming it is to be written, *unsaid then holding
// the repeats before this time that it tells; 0 when counted.
int LogOnceMet(LogOnce* once, LogOnceLines* all, int32_t now, int* unsaid);

// 1 when the caller's tick should sweep its episodes now (at most once every
// LOG_ONCE_SWEEP_MS, and only while something may fall due); cheap enough
// for every tick.
inline int LogOnceSweepDue(const LogOnceLines* all, int32_t now)
{
    return all->active && LogOnceElapsed(now, all->swept) >= LOG_ONCE_SWEEP_MS;
}

// Begins a sweep at now; last: the log closes (the server stops), so every
// untold count is told now, in at most LOG_ONCE_LINES more lines.
void LogOnceSweepBegin(LogOnceLines* all, int32_t now, int last);

// One kept episode in a sweep: 1 when a line telling its untold repeats is
// due now (*unsaid of them, none met at this time); an episode that ended
// with no line left for it goes to the count.
int LogOnceDue(LogOnce* once, LogOnceLines* all, int32_t now, int last, int* unsaid);

// Ends a sweep: the count of times no line named when its line is due (once
// a minute, or at the last sweep), else 0.
int64_t LogOnceSweepEnd(LogOnceLines* all, int32_t now, int last);

// once is given to another thing: its untold repeats join the unnamed count.
void LogOnceForget(const LogOnce* once, LogOnceLines* all);
