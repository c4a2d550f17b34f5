// The replay clock's arithmetic. Slow motion divides the frame time by the
// speed and carries what is left, so at 1/4 a 10 ms frame moves 2, 3, 2, 3.
#include "game/replayui/rpl_clock.h"

// Moves a playback position in whole milliseconds. RplClockCommand turns a command into speed and
// slowMotion, or moves clockMs outright; RplClockAdvance then applies that state to the frame and
// clamps the result, so a step past either end is corrected there. With slowMotion 0 the speed
// multiplies the frame time, with 1 it divides it; the sign gives the direction and the commands
// take it no further than 16. Both functions stop through RplClockStop, which drops the carried
// remainder and leaves clockMs where it is.
void RplClockStop(ReplayClock* clock)
{
    clock->speed = 0;
    clock->slowMotion = 0;
    clock->remainderMs = 0;
}

int RplClockCommand(ReplayClock* clock, int command)
{
    ReplayClock& c = *clock;
    switch (command) {
    case RPL_CMD_PLAY:
        // slowMotion may still be 1 here; dividing by 1 moves the same whole frame as multiplying
        // by 1.
        c.speed = 1;
        break;
    case RPL_CMD_PLAY_PAUSE:
        if (c.speed != 0)
            RplClockStop(clock);
        else
            c.speed = 1;
        break;
    case RPL_CMD_STOP:
        RplClockStop(clock);
        break;
    case RPL_CMD_STEP_BACK:
    case RPL_CMD_STEP_FORWARD:
        // A step lands exactly one recorded frame away: nothing carried.
        RplClockStop(clock);
        c.clockMs += command == RPL_CMD_STEP_BACK ? -RPL_FRAME_CLOCK_MS : RPL_FRAME_CLOCK_MS;
        break;
    case RPL_CMD_TO_START:
        RplClockStop(clock);
        c.clockMs = c.firstClock;
        break;
    case RPL_CMD_TO_END:
        if (!c.live) {
            RplClockStop(clock);
            c.clockMs = c.lastClock;
        }
        break;
    case RPL_CMD_REWIND:
        // Repeated presses go down to -16 and then change nothing; forward or slow playback turns
        // to -1 first.
        if (c.speed >= -15 && c.speed <= 0 && c.slowMotion == 0)
            c.speed -= 1;
        else if (c.speed > 0 || c.slowMotion == 1) {
            c.speed = -1;
            c.slowMotion = 0;
        }
        break;
    case RPL_CMD_FAST_FORWARD:
        if (c.live)
            break;
        if (c.speed >= 1 && c.speed <= 15 && c.slowMotion == 0)
            c.speed += 1;
        else if (c.speed < 1 || c.slowMotion == 1) {
            // From a stop, reverse or slow motion the first press gives 2, not normal speed.
            c.speed = 2;
            c.slowMotion = 0;
        }
        break;
    case RPL_CMD_SLOW_BACKWARD:
        // Slow reverse begins at half speed, -2; further presses take the divisor down to -16.
        if (c.slowMotion == 0 || c.speed >= 0) {
            c.speed = -2;
            c.slowMotion = 1;
        } else if (c.speed >= -15)
            c.speed -= 1;
        break;
    case RPL_CMD_SLOW_FORWARD:
        if (c.slowMotion == 0 || c.speed < 1) {
            c.speed = 2;
            c.slowMotion = 1;
        } else if (c.speed < 16)
            c.speed += 1;
        break;
    default:
        return 1;
    }
    return 0;
}

int RplClockPerMille(const ReplayClock* clock, int v)
{
    const int span = clock->lastClock - clock->firstClock;
    if (span <= 0)
        return 0;
    // In a stream from 1000 to 5000, v = 2000 gives 1000 / 4000 * 1000 = 250.
    return (int)((float)(v - clock->firstClock) / (float)span * 1000.0f);
}

int RplClockFromPerMille(const ReplayClock* clock, int value)
{
    const int span = clock->lastClock - clock->firstClock;
    return clock->firstClock + (int)((float)value / 1000.0f * (float)span);
}

int RplClockAdvance(ReplayClock* clock, int mode, int frameMs, int* rangeLo, int* rangeHi)
{
    ReplayClock& c = *clock;
    *rangeLo = 0;
    *rangeHi = 0;
    if (c.live) {
        c.clockMs = c.lastClock;
        return RPL_STEP_LIVE;
    }
    if (c.slowMotion) {
        // Truncating toward zero with the remainder signed like the dividend
        // is C++'s own / and %; backward slow motion carries a negative part.
        if (c.speed != 0) {
            // At -4 with 10 ms frames, due 10 moves the clock by -2 and carries 2; the next due,
            // 12, moves it by -3 and carries 0.
            const int due = c.remainderMs + frameMs;
            c.clockMs += due / c.speed;
            c.remainderMs = due % c.speed;
        }
    } else {
        c.clockMs += frameMs * c.speed + c.remainderMs;
        c.remainderMs = 0;
    }
    if (c.clockMs >= c.lastClock) {
        // These modes return before the clamp, so clockMs may lie past lastClock and the range
        // stays 0 to 0.
        if (mode == RPL_MODE_INTRO || mode == RPL_MODE_INSTANT)
            return RPL_STEP_LEAVE;
        c.clockMs = c.lastClock;
        RplClockStop(clock);
    }
    if (c.clockMs <= c.firstClock) {
        c.clockMs = c.firstClock;
        RplClockStop(clock);
    }
    int lo = c.firstClock;
    int hi = c.lastClock;
    // A negative marker is unset. The start marker is tested last, so it wins if it lies beyond
    // the end marker.
    if (c.endMarker >= 0) {
        if (c.endMarker < c.firstClock)
            c.endMarker = c.firstClock;
        if (c.clockMs >= c.endMarker) {
            c.clockMs = c.endMarker;
            RplClockStop(clock);
        }
        hi = c.endMarker;
    }
    if (c.startMarker >= 0) {
        if (c.startMarker < c.firstClock)
            c.startMarker = c.firstClock;
        if (c.clockMs <= c.startMarker) {
            c.clockMs = c.startMarker;
            RplClockStop(clock);
        }
        lo = c.startMarker;
    }
    *rangeLo = RplClockPerMille(clock, lo);
    *rangeHi = RplClockPerMille(clock, hi);
    return RPL_STEP_PLAYING;
}
