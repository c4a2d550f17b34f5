// keyrider's way back to the track: when it holds the game's reset key and
// when a reset is over, so that it finds the bike on the line afresh and
// rides on. Kept apart from the plug-in's keys and telemetry so that the
// states can be stepped through without a game.
#pragma once

// A standstill, as the game takes it for a reset (under 3 m/s).
constexpr float KR_STOPPED = 2.5f; // m/s
// The game moves the bike after 3 s held; a little more for slow frames.
constexpr float KR_RESET_HOLD = 4.5f; // s

// What of one telemetry record the reset reads.
struct KrSample {
    float time; // s
    // m, where the bike is: not read, since a reset may put the bike back
    // where it stood and no distance tells that it is over.
    float x, z;
    float speed; // m/s
    int crashed; // the rider off the bike
};

struct KrReset {
    int active;   // a reset is asked for
    float since;  // s, when the present hold began
    int sawCrash; // the rider was off the bike during this reset
};

// A reset asked for at time.
void KrResetStart(KrReset* r, float time);
// Each telemetry record, resetting or not: 1 when the reset it ends is over.
int KrResetSee(KrReset* r, const KrSample& sample);
// Whether the reset key is down at time with the bike at speed.
int KrResetKey(const KrReset* r, float time, float speed);
