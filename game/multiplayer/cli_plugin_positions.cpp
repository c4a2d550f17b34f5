#include "game/multiplayer/cli_plugin_positions.h"

#include <cmath>

#include "engine/core/maths.h"
#include "interface/engine_call.h"

bool CliPluginTrackPosition(int world, const RiderSlot& s, float finish, float length, PluginRaceTrackPosition* out)
{
    const float* pose = s.telemetry.chassisPose;
    float distance = 0.0f, lateral = 0.0f;
    if (EngPhyTrackContactQuery(world, pose[3], pose[11], pose[7], &distance, &lateral) != 0)
        return false;
    *out = PluginRaceTrackPosition{};
    out->raceNumber = s.raceNumber;
    out->position[0] = pose[3];
    out->position[1] = pose[7];
    out->position[2] = pose[11];
    // The forward axis is the pose applied to (0, 0, 1): its third column.
    out->heading = std::atan2(pose[2], pose[10]) * MTH_RAD_TO_DEG_F;
    float along = distance - finish;
    if (along < 0.0f)
        along += length;
    // A track without a centre line has no lap to be a fraction of.
    out->lapFraction = length > 0.0f ? along / length : 0.0f;
    out->crashed = s.telemetry.riderFallen;
    return true;
}
