// The local rider's dashboard values of one frame, as the on-track display
// hands them to the cockpit instruments: the clock that drives blinking, the
// screen of the first display, the lap data and the eye offsets of the seat.
#pragma once

struct DashboardData {
    int clock;  // ms
    int screen; // of the first cockpit display
    int laps;
    float lastLap; // s
    float bestLap; // s
    int lastIsBest;
    float delta;      // last lap minus the best lap as it stood before it, s
    float splitDelta; // split time minus the best lap's same split, s
    int splitIndex;
    int splitShown;
    float seatHorizontal; // m, fore-aft; 0 when the view has no seat
    float seatVertical;   // m
};
