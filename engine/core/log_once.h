// A condition a peer can repeat at will, named in a log once an episode:
// the first time it is met, its repeats counted and told in a later line at
// most once a minute, and all such lines of one log bounded to a number a
// minute whatever the senders say, the rest counted and told in one line a
// minute. The caller keeps an episode with what it names and writes the
// lines; this decides when.
#pragma once

#include <cstdint>

// An episode ends after LOG_ONCE_QUIET_MS of the caller's clock without a
// repeat; its repeats are told at most once every LOG_ONCE_TELL_MS; one log
// writes at most LOG_ONCE_LINES such lines a minute.
constexpr int32_t LOG_ONCE_QUIET_MS = 5000;
constexpr int32_t LOG_ONCE_TELL_MS = 60000;
constexpr int LOG_ONCE_LINES = 20;

// One named thing's episode. Zero is none begun.
struct LogOnce {
    int32_t open;
    int32_t last;    // clock of the latest time met
    int32_t told;    // clock of the episode's latest line
    int32_t repeats; // met since that line, not told
};

// The lines of one log as a whole. Zero to begin.
struct LogOnceLines {
    int32_t minute; // clock the minute began
    int32_t lines;  // written in it
    int64_t unnamed;
};

// Wrap-safe ms from then to now; a clock that went back reads as long ago.
int32_t LogOnceElapsed(int32_t now, int32_t then);

// The condition of once met at now (once null: none kept, each time a new
// episode). 1 when a line is to be written, *unsaid then holding the repeats
// it tells; 0 when counted. *unnamed is set above 0 when the minute's count
// of lines not written is due: the caller writes that line first, whatever
// the result. Past the minute's lines a new episode is not begun, so a later
// time may still name it.
int LogOnceMet(LogOnce* once, LogOnceLines* all, int32_t now, int* unsaid, int64_t* unnamed);

// once is given to another thing: its untold repeats join the unnamed count.
void LogOnceForget(const LogOnce* once, LogOnceLines* all);
