// The local rider's dashboard and cockpit seats: lap data fed by the rider's
// race notifications, the screen the rider selects, and the eye offsets of
// the three onboard seats, kept per bike in the profile's cockpit file and
// handed each frame to the cockpit instruments and the camera.
#pragma once

#include "game/presentation/dashboard_data.h"

// Screens a cockpit display can have; a dashboard screen count is held to it.
constexpr int DASH_MAX_SCREENS = 5;
constexpr float DASH_SEAT_LIMIT_H = 0.075f;
constexpr float DASH_SEAT_LIMIT_V = 0.045f;

struct Dashboard {
    int screenCount; // "num_screens" of the bike's dashboard.cfg
    int clock;       // ms, given each frame
    float blinkRate; // Hz, 2 for type 1
    float lastLap;
    float bestLap;
    float delta;
    int laps;
    int timingStarted;
    int splitIndex;
    float splitDelta;
    int splitShown;
    int lapShown;
    int eventClock; // ms, when lapShown was last set
    int type;       // 0 plain, 1 with the lap screens
    int currentScreen;
    int lastIsBest;
    float seats[3][2]; // horizontal, vertical
    float seatLimitH;
    float seatLimitV;
    int adjustMode; // 0 none, 1 horizontal, 2 vertical
    int font;
    int bike; // physics handle of the local bike
    char bikeId[64];
};
extern Dashboard gDashboard;

// Loads the dashboard of the local rider's bike: 1 when it is not in the
// catalogue (nothing loaded), else 0. bike is its physics handle.
int HudLoadCockpitSettings(int bike);
// Writes the selected screen and the seats into the cockpit file; 0.
int HudSaveCockpitSettings();
// One frame of seat adjusting and screen changing; viewCode 0 has no seat,
// 1..3 use seats 0..2. 0.
int HudAdjustSeat(int viewCode, int clockMs);
// The adjuster's caption ("Seat H" / "Seat V"). 0.
int HudDrawSeatAdjust();
// The frame's dashboard values for the view. 0.
int HudGetDashboardData(int viewCode, DashboardData* out);

// The local rider's race notifications, bound as the client's HudOnLap,
// HudOnSplit and HudOnLapStart.
int DashOnLap();
int DashOnSplit(int split, float time);
int DashOnLapStart();
