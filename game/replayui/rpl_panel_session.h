// What the replay panels read of the session and of a rider's timing, from
// the recording or, while following live, the client's race copy.
#pragma once

constexpr int RPL_PANEL_TEXT_SIZE = 128;

struct RplPanelSession {
    int kind; // RaceEventKind; others carry no timing
    int session;
    int state;
    int clockMs;
    int leaderLaps;
    int raceLaps;
};

struct RplRiderTiming {
    float lastLap, bestLap, raceTime, gap;
    int lapCount, bestLapNumber, position, lapsBehind, status, offTrack, finished;
};

// Clear the record, then the session as the recording or the live race has it.
void RplReadPanelSession(RplPanelSession* s);
// A testing day or race weekend: the kinds with timing.
bool RplTimedSession(const RplPanelSession& s);
// The recorded timing of the replay row into t (cleared first); 1 for a
// row below 0 or one the recording lacks.
int RplRecordedTiming(int row, RplRiderTiming* t);
