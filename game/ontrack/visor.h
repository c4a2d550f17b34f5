// The helmet visor of the onboard views: dirt that gathers with the distance
// ridden, rain drops that land, run under the air flow and gravity and leave
// fading trails, and the five tear-offs that clean it. Both are handed to the
// scene view's post effects each frame (slot 0 dirt, slot 1 rain).
#pragma once

#include "interface/bike_records.h"

constexpr int VISOR_DIRT_SPOTS = 50;
constexpr int VISOR_DROPS = 50;
constexpr int VISOR_TRAIL_SEGMENTS = 8;
// An open piece and the stored segments of every drop.
constexpr int VISOR_TRAIL_QUADS = VISOR_DROPS * (VISOR_TRAIL_SEGMENTS + 1);
constexpr int VISOR_TEAR_OFFS = 5;
constexpr int VISOR_WEATHER_RAIN = 2;

// The frame's visor: weather is the current weather code (2 rain),
// cameraKind the kind of the frame's camera (VIEW_KIND_EXTERNAL shows no dirt). 0.
int ViewUpdateVisor(int view, int weather, const BikeTelemetry* state, int cameraKind);
// Pulls a tear-off when one is left and none is under way. 0.
int ViewStartTearOff();
// Runs the tear-off under way by the elapsed milliseconds. 0.
int ViewUpdateTearOff(int elapsedMs);
// Clears the dirt spots, every drop and the spawn carry. 0.
int ViewResetVisor();

// Steps of ViewLoad and ViewSave: the effects into scene view `view`, the
// rain parameters and the lists; and their release.
int VisorLoad(int view);
int VisorFree();
