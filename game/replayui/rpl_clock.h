// The replay screen's playback clock: the playback commands of the keys and
// the control bar, the advance of one frame with its clamps at the stream's
// ends and at the markers, and the slider's per mille. Plain integer
// arithmetic on a ReplayClock, so the screen and the bar share it exactly.
#pragma once

#include "game/replayui/replay_ui.h"

// The screen's argument: where it was entered from.
enum ReplayScreenMode {
    RPL_MODE_RECENT = 0,  // the recent part of the running session
    RPL_MODE_FILE = 1,    // a saved replay file (2 acts as 1)
    RPL_MODE_LIVE = 3,    // following the running session
    RPL_MODE_INTRO = 4,   // an intro file; the main menu at its end
    RPL_MODE_INSTANT = 5, // the on-track instant replay; back at its end
};

enum ReplayCommand {
    RPL_CMD_PLAY = 0,
    RPL_CMD_PLAY_PAUSE,
    RPL_CMD_STOP,
    RPL_CMD_STEP_BACK,
    RPL_CMD_STEP_FORWARD,
    RPL_CMD_TO_START,
    RPL_CMD_TO_END,
    RPL_CMD_REWIND,
    RPL_CMD_FAST_FORWARD,
    RPL_CMD_SLOW_BACKWARD,
    RPL_CMD_SLOW_FORWARD,
    RPL_CMD_COUNT
};

// What one frame's advance asks of the screen.
enum ReplayClockStep {
    RPL_STEP_PLAYING = 0, // the slider range was set
    RPL_STEP_LIVE = 1,    // following the stream's end; the range untouched
    RPL_STEP_LEAVE = 2,   // mode 4 or 5 reached the end: leave the screen
};

// The stream's clock advances this much per recorded frame.
constexpr int RPL_FRAME_CLOCK_MS = 30;

// Applies a playback command to the clock; it does not leave live following
// (the caller does, after). 1 for an unknown command, the clock unchanged.
int RplClockCommand(ReplayClock* clock, int command);
// speed 0, slow motion 0, remainder 0.
void RplClockStop(ReplayClock* clock);
// Moves the clock by one frame of frameMs after firstClock and lastClock were
// read, clamps it at the stream's ends and the markers (raised to firstClock)
// and gives the slider's allowed range in per mille; a ReplayClockStep.
int RplClockAdvance(ReplayClock* clock, int mode, int frameMs, int* rangeLo, int* rangeHi);
// Per mille of the stream at clock value v; 0 for a stream with no span.
int RplClockPerMille(const ReplayClock* clock, int v);
// The clock at a slider position of 0..1000.
int RplClockFromPerMille(const ReplayClock* clock, int value);
