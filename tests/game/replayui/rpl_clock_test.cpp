// The replay clock: every playback command from the states that tell them
// apart, slow motion's carried remainder both ways, the clamps at the
// stream's ends and markers per mode, and the slider's per mille.
#include "game/replayui/rpl_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a clock over a fixed stream from 1000 to 31000 ms with no markers set (-1 for both). The
// span is therefore 30000 ms, so one per mille of the slider is 30 ms, and the per mille figures
// expected further down follow from that. A stream that starts at 1000 rather than 0 also shows up
// code that forgets to subtract the first clock.
ReplayClock Clock(int clockMs, int speed, int slow, int rem = 0, int live = 0)
{
    return ReplayClock{clockMs, speed, slow, rem, live, 1000, 31000, -1, -1};
}

// One command applied to one starting clock, with the four fields it may change. While slow is 1,
// the size of speed is a divisor (4 means a quarter of normal speed) and its sign the direction;
// while slow is 0 it is a multiplier. The same speed therefore means different things in different
// rows.
struct CommandCase {
    const char* name;
    int command;
    ReplayClock before;
    int clockMs, speed, slow, rem;
};

// The rows show which state each command keeps. A stop, a step or a jump clears speed, slow motion
// and the remainder together, while play and rewind carry the remainder on: rewind from slow -3
// with -1 left gives normal -1 with -1 still left. Speeds hold at 16 either way. Fast forward
// starts at 2, because 1 is plain play, but rewind starts at -1. A step moves the clock 30 ms, and
// jumping to the end or fast forward changes nothing while live.
TEST(RplClockTest, PlaybackCommandsFromEveryState)
{
    // clang-format off
    const CommandCase cases[] = {
        {"play from stop",          RPL_CMD_PLAY,          Clock(5000, 0, 0),        5000, 1, 0, 0},
        {"play keeps slow",         RPL_CMD_PLAY,          Clock(5000, 4, 1, 3),     5000, 1, 1, 3},
        {"pause while running",     RPL_CMD_PLAY_PAUSE,    Clock(5000, -3, 1, -2),   5000, 0, 0, 0},
        {"play when paused",        RPL_CMD_PLAY_PAUSE,    Clock(5000, 0, 0),        5000, 1, 0, 0},
        {"stop",                    RPL_CMD_STOP,          Clock(5000, 5, 1, 4),     5000, 0, 0, 0},
        {"step back",               RPL_CMD_STEP_BACK,     Clock(5000, 3, 1, 2),     4970, 0, 0, 0},
        {"step forward",            RPL_CMD_STEP_FORWARD,  Clock(5000, -2, 1, -1),   5030, 0, 0, 0},
        {"to start",                RPL_CMD_TO_START,      Clock(5000, 2, 1, 1),     1000, 0, 0, 0},
        {"to end",                  RPL_CMD_TO_END,        Clock(5000, 2, 1, 1),     31000, 0, 0, 0},
        {"to end while live",       RPL_CMD_TO_END,        Clock(5000, 1, 0, 0, 1),  5000, 1, 0, 0},
        {"rewind from stop",        RPL_CMD_REWIND,        Clock(5000, 0, 0),        5000, -1, 0, 0},
        {"rewind faster",           RPL_CMD_REWIND,        Clock(5000, -15, 0),      5000, -16, 0, 0},
        {"rewind at -16 holds",     RPL_CMD_REWIND,        Clock(5000, -16, 0),      5000, -16, 0, 0},
        {"rewind from forward",     RPL_CMD_REWIND,        Clock(5000, 7, 0),        5000, -1, 0, 0},
        {"rewind from slow back",   RPL_CMD_REWIND,        Clock(5000, -3, 1, -1),   5000, -1, 0, -1},
        {"ff from stop",            RPL_CMD_FAST_FORWARD,  Clock(5000, 0, 0),        5000, 2, 0, 0},
        {"ff faster",               RPL_CMD_FAST_FORWARD,  Clock(5000, 15, 0),       5000, 16, 0, 0},
        {"ff at 16 holds",          RPL_CMD_FAST_FORWARD,  Clock(5000, 16, 0),       5000, 16, 0, 0},
        {"ff from backward",        RPL_CMD_FAST_FORWARD,  Clock(5000, -4, 0),       5000, 2, 0, 0},
        {"ff from slow forward",    RPL_CMD_FAST_FORWARD,  Clock(5000, 5, 1),        5000, 2, 0, 0},
        {"ff while live",           RPL_CMD_FAST_FORWARD,  Clock(5000, 1, 0, 0, 1),  5000, 1, 0, 0},
        {"slow back from normal",   RPL_CMD_SLOW_BACKWARD, Clock(5000, -3, 0),       5000, -2, 1, 0},
        {"slow back from slow fwd", RPL_CMD_SLOW_BACKWARD, Clock(5000, 3, 1),        5000, -2, 1, 0},
        {"slow back slower",        RPL_CMD_SLOW_BACKWARD, Clock(5000, -15, 1),      5000, -16, 1, 0},
        {"slow back at 1/16 holds", RPL_CMD_SLOW_BACKWARD, Clock(5000, -16, 1),      5000, -16, 1, 0},
        {"slow fwd from normal",    RPL_CMD_SLOW_FORWARD,  Clock(5000, 8, 0),        5000, 2, 1, 0},
        {"slow fwd from slow back", RPL_CMD_SLOW_FORWARD,  Clock(5000, -5, 1),       5000, 2, 1, 0},
        {"slow fwd slower",         RPL_CMD_SLOW_FORWARD,  Clock(5000, 15, 1),       5000, 16, 1, 0},
        {"slow fwd at 1/16 holds",  RPL_CMD_SLOW_FORWARD,  Clock(5000, 16, 1),       5000, 16, 1, 0},
    };
    // clang-format on
    for (const CommandCase& k : cases) {
        // Each row works on its own copy, so k.before still holds the starting live flag for the
        // last comparison.
        ReplayClock c = k.before;
        ASSERT_EQ(RplClockCommand(&c, k.command), 0) << k.name;
        EXPECT_EQ(c.clockMs, k.clockMs) << k.name;
        EXPECT_EQ(c.speed, k.speed) << k.name;
        EXPECT_EQ(c.slowMotion, k.slow) << k.name;
        EXPECT_EQ(c.remainderMs, k.rem) << k.name;
        EXPECT_EQ(c.live, k.before.live) << k.name << ": leaving live is the screen's";
    }
    // An unknown command, whether one past the last or negative, returns 1 and leaves the speed as
    // it was.
    ReplayClock c = Clock(5000, 3, 0);
    EXPECT_EQ(RplClockCommand(&c, RPL_CMD_COUNT), 1);
    EXPECT_EQ(RplClockCommand(&c, -1), 1);
    EXPECT_EQ(c.speed, 3);
}

// Advances a clock by 10 ms frames and returns how far it moved in each. The clock is taken by
// value, so the remainder carries over from frame to frame inside this call but not into the next
// one. The check inside is EXPECT because googletest's ASSERT macros need a function that returns
// void.
std::vector<int> Steps(ReplayClock c, int frames)
{
    std::vector<int> moved;
    int lo = 0, hi = 0;
    for (int i = 0; i < frames; ++i) {
        const int before = c.clockMs;
        EXPECT_EQ(RplClockAdvance(&c, RPL_MODE_FILE, 10, &lo, &hi), RPL_STEP_PLAYING);
        moved.push_back(c.clockMs - before);
    }
    return moved;
}

TEST(RplClockTest, SlowMotionCarriesTheRemainderBothWays)
{
    // At a quarter speed 10 / 4 moves 2 ms and leaves 2, then (2 + 10) / 4 moves 3 and leaves 0.
    // Without the remainder each frame would move 2 ms and playback would run slow by a fifth.
    EXPECT_EQ(Steps(Clock(5000, 4, 1), 6), (std::vector<int>{2, 3, 2, 3, 2, 3}));
    // Backward the remainder is negative too: -10 / 4 gives -2 and leaves -2, then -12 / 4 gives
    // -3. Both directions thus cover the same distance.
    EXPECT_EQ(Steps(Clock(5000, -4, 1), 6), (std::vector<int>{-2, -3, -2, -3, -2, -3}));
    // At a sixteenth one frame is less than a millisecond: 10 is carried, then 20 / 16 moves 1 and
    // leaves 4, then 14 is carried, then 24 / 16 moves 1.
    EXPECT_EQ(Steps(Clock(5000, 16, 1), 4), (std::vector<int>{0, 1, 0, 1}));
    // Normal speed multiplies, and takes up what slow motion left over.
    EXPECT_EQ(Steps(Clock(5000, -3, 0, -2), 2), (std::vector<int>{-32, -30}));
    EXPECT_EQ(Steps(Clock(5000, 0, 0), 2), (std::vector<int>{0, 0}));
}

// One 10 ms advance. lo and hi are the markers' places on the slider in per mille, and a marker of
// -1 means it isn't set.
struct AdvanceCase {
    const char* name;
    int mode;
    ReplayClock before;
    int step, clockMs, speed, slow, startMarker, endMarker, lo, hi;
};

// The recorded and recent modes clamp to the stream and stop, while intro and instant replay
// return RPL_STEP_LEAVE with the clock left past the end: 30999 with 2 carried gives 12 / 4 = 3,
// so 31002. An end marker at 21000 reads (21000 - 1000) * 1000 / 30000 = 666. When the start
// marker lies after the end marker the start wins, and markers older than the first clock are
// raised to it.
TEST(RplClockTest, ClampsAtTheEndsAndMarkersPerMode)
{
    auto marked = [](ReplayClock c, int start, int end) {
        c.startMarker = start;
        c.endMarker = end;
        return c;
    };
    auto window = [](ReplayClock c, int first, int last) {
        c.firstClock = first;
        c.lastClock = last;
        return c;
    };
    // clang-format off
    const AdvanceCase cases[] = {
        {"plays inside",             RPL_MODE_FILE,    Clock(5000, 2, 0),       RPL_STEP_PLAYING, 5020, 2, 0, -1, -1, 0, 1000},
        {"stops at the end",         RPL_MODE_FILE,    Clock(30995, 1, 0),      RPL_STEP_PLAYING, 31000, 0, 0, -1, -1, 0, 1000},
        {"recent stops at the end",  RPL_MODE_RECENT,  Clock(30995, 16, 0),     RPL_STEP_PLAYING, 31000, 0, 0, -1, -1, 0, 1000},
        {"stops at the start",       RPL_MODE_FILE,    Clock(1005, -1, 0),      RPL_STEP_PLAYING, 1000, 0, 0, -1, -1, 0, 1000},
        {"intro leaves at the end",  RPL_MODE_INTRO,   Clock(30995, 1, 0),      RPL_STEP_LEAVE, 31005, 1, 0, -1, -1, 0, 0},
        {"instant leaves from slow", RPL_MODE_INSTANT, Clock(30999, 4, 1, 2),   RPL_STEP_LEAVE, 31002, 4, 1, -1, -1, 0, 0},
        {"instant end marker stops", RPL_MODE_INSTANT, marked(Clock(20995, 1, 0), -1, 21000),
                                                                               RPL_STEP_PLAYING, 21000, 0, 0, -1, 21000, 0, 666},
        {"start marker stops back",  RPL_MODE_FILE,    marked(Clock(4005, -2, 0), 4000, -1),
                                                                               RPL_STEP_PLAYING, 4000, 0, 0, 4000, -1, 100, 1000},
        {"start marker after clock", RPL_MODE_FILE,    marked(Clock(2000, 0, 0), 4000, -1),
                                                                               RPL_STEP_PLAYING, 4000, 0, 0, 4000, -1, 100, 1000},
        {"start after end",          RPL_MODE_FILE,    marked(Clock(5000, 1, 0), 7000, 4000),
                                                                               RPL_STEP_PLAYING, 7000, 0, 0, 7000, 4000, 200, 100},
        {"markers rise with first",  RPL_MODE_RECENT,  marked(window(Clock(4000, 1, 0), 3000, 33000), 1500, 2000),
                                                                               RPL_STEP_PLAYING, 3000, 0, 0, 3000, 3000, 0, 0},
        {"no span gives bounds 0",   RPL_MODE_FILE,    window(Clock(1000, 0, 0), 1000, 1000),
                                                                               RPL_STEP_PLAYING, 1000, 0, 0, -1, -1, 0, 0},
        {"live follows the end",     RPL_MODE_LIVE,    Clock(5000, 1, 0, 0, 1), RPL_STEP_LIVE, 31000, 1, 0, -1, -1, 0, 0},
    };
    // clang-format on
    for (const AdvanceCase& k : cases) {
        ReplayClock c = k.before;
        // Both bounds start at a value no row expects, so a row that wants 0 passes only if the
        // advance really wrote it.
        int lo = -7, hi = -7;
        EXPECT_EQ(RplClockAdvance(&c, k.mode, 10, &lo, &hi), k.step) << k.name;
        EXPECT_EQ(c.clockMs, k.clockMs) << k.name;
        EXPECT_EQ(c.speed, k.speed) << k.name;
        EXPECT_EQ(c.slowMotion, k.slow) << k.name;
        EXPECT_EQ(c.startMarker, k.startMarker) << k.name;
        EXPECT_EQ(c.endMarker, k.endMarker) << k.name;
        EXPECT_EQ(lo, k.lo) << k.name;
        EXPECT_EQ(hi, k.hi) << k.name;
    }
}

// The command itself goes to the first clock, 1000, and knows nothing of markers. It is the next
// advance that raises the clock to the start marker, so the two have to run in this order to land
// on 6000.
TEST(RplClockTest, ToStartThenLandsOnTheStartMarker)
{
    ReplayClock c = Clock(9000, -4, 0);
    c.startMarker = 6000;
    RplClockCommand(&c, RPL_CMD_TO_START);
    int lo = 0, hi = 0;
    RplClockAdvance(&c, RPL_MODE_FILE, 10, &lo, &hi);
    EXPECT_EQ(c.clockMs, 6000);
    EXPECT_EQ(c.speed, 0);
    // A stop clears what slow motion carried, so a stopped clock stays put.
    c = Clock(9000, 4, 1, 3);
    // Normal speed adds whatever is carried, so a remainder of 3 surviving the stop would move the
    // clock to 9003 on the next advance.
    RplClockCommand(&c, RPL_CMD_STOP);
    RplClockAdvance(&c, RPL_MODE_FILE, 10, &lo, &hi);
    EXPECT_EQ(c.clockMs, 9000);
}

TEST(RplClockTest, SliderPerMilleAndItsInverse)
{
    // Only the first and last clock matter here. The division truncates toward zero: 29 ms into
    // the stream is still 0 and 30 ms is 1, while 500 ms before the start is -16.67 and reads -16.
    // Values outside the stream are not clamped.
    ReplayClock c = Clock(0, 0, 0);
    // clang-format off
    const struct { int v, perMille; } marks[] = {
        {1000, 0}, {31000, 1000}, {16000, 500}, {1029, 0}, {1030, 1}, {500, -16}, {2000, 33},
    };
    // clang-format on
    for (const auto& m : marks)
        EXPECT_EQ(RplClockPerMille(&c, m.v), m.perMille) << m.v;
    EXPECT_EQ(RplClockFromPerMille(&c, 0), 1000);
    EXPECT_EQ(RplClockFromPerMille(&c, 1000), 31000);
    // A quarter of the 30000 ms span is 7500, added to the first clock of 1000.
    EXPECT_EQ(RplClockFromPerMille(&c, 250), 8500);
    // With an empty span there is nothing to divide by, so every clock reads 0 and every slider
    // position gives the first clock.
    c.lastClock = c.firstClock;
    EXPECT_EQ(RplClockPerMille(&c, 5000), 0);
    EXPECT_EQ(RplClockFromPerMille(&c, 700), 1000);
}

} // namespace
