// The plug-ins' view of where a rider is on the lap, shared by the on-track
// screens and the replay screen, which both send it each frame.
#pragma once

#include "game/multiplayer/cli_client.h"
#include "interface/plugin_api.h"

// Fills `out` for the rider in `s`, posed by its telemetry, on the centre line
// of `world` whose finish lies at `finish` along a lap of `length`; false when
// the pose is off the line (no record then).
bool CliPluginTrackPosition(int world, const RiderSlot& s, float finish, float length, PluginRaceTrackPosition* out);
