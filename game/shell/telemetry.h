// The player's bike as plug-ins see it: on every vehicle tick the game takes
// a telemetry snapshot of the ticking bike, places it on the lap and hands
// the plug-in interface's 256-byte PluginRunTelemetry to the plug-in host,
// which thins it to each plug-in's rate.
#pragma once

#include "interface/plugin_api.h"

// The finish line's along-track position in the client's race event copy.
// The race model sits above the shell, so the program binds its query here
// at start-up; unbound, the line lies at 0.
typedef int (*GamFinishLineQuery)(float* position);
void GamBindFinishLineQuery(GamFinishLineQuery query);

// Told of a local bike the world stopped (VEH_TICK_BIKE_STOPPED): (world,
// bike id). Called inside the world's step: it notes the bike and leaves
// placing it to the frame. The on-track display binds it at start-up.
typedef void (*GamBikeStoppedFn)(int world, int bikeId);
void GamBindBikeStopped(GamBikeStoppedFn handler);

// GE_VEHICLE_TICK: a stopped bike's notice goes to the bound handler (0);
// otherwise reads the parked tick, snapshots that bike and sends the
// record with the bike's clock in seconds and its lap fraction. 0 when sent;
// 1, sending nothing, when the vehicle is no running local bike or no track
// surface lies under it.
int GamTelemetrySnapshot();
