// The local rider's controls on the client: his aids and riding inputs into
// his bike before the world steps, with the tracked lean and the gestures.
#include <cmath>
#include <cstring>

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/shell/control_actions.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"

// Written outside the code here; ApplyGestures reads it once per call, and its sign picks the side
// the head turns to.
float gViewHeadYaw;

namespace {

// Inputs are analogue values, so a button counts as held only above half travel; exactly 0.5 is
// not pressed. This tests the current level, not a change, so a held control stays true on every
// call.
bool Pressed(int action)
{
    return gRidingInput[action] > 0.5f;
}

// The tracked rider lean (fore/back, lateral) from a VR head, else TrackIR.
void TrackedLean(float* fore, float* lateral)
{
    *fore = *lateral = 0.0f;
    float angles[3] = {}, position[3] = {};
    // Zero means a head pose was delivered. Each gain step halves the travel needed for full lean:
    // gain 0 divides by 0.4, so 0.4 of movement gives 1.0, while gain 1 divides by 0.2, so 0.2 is
    // enough. With neither tracker active both leans stay 0.
    if (EngSysVrGetHeadPose(angles, position) == 0) {
        *fore = position[2] / (0.4f / std::exp2(gProfileSettings.riderTrackingFbGain));
        *lateral = position[0] / (0.4f / std::exp2(gProfileSettings.riderTrackingLrGain));
    } else if (gProfileSettings.freeLookInput == 4) {
        // Only the position is used, and without the gain applied to a VR pose; the rotation is
        // there because the call fills both.
        float rotation[3] = {};
        EngHtrGetTrackIRPose(position, rotation);
        *fore = position[2];
        *lateral = position[0];
    }
}

// Sends the gesture, arm and head requests on every call, with zero for whatever is not asked for,
// so releasing a control is passed on as well.
void ApplyGestures(int bike)
{
    const float yaw = gViewHeadYaw;
    // One gesture goes out per call and the first match wins: looking back, by head or by button,
    // beats complain, then win, angry and tear-off.
    int kind = 0;
    if (yaw < -90.0f || yaw > 90.0f || Pressed(CTRL_LOOKBACK))
        kind = 1;
    else if (Pressed(CTRL_COMPLAIN))
        kind = 2;
    else if (Pressed(CTRL_WINGESTURE))
        kind = 3;
    else if (Pressed(CTRL_ANGRYGESTURE))
        kind = 4;
    else if (Pressed(CTRL_TEAROFF))
        kind = 5;
    EngBikeRiderGesture(bike, RIDER_REQUEST_GESTURE, kind, 0.0f);
    EngBikeRiderGesture(bike, RIDER_REQUEST_ARM, Pressed(CTRL_RAISEARM) ? RIDER_ARM_RAISE : 0, 0.0f);
    // Scales yaw to -1..1, full at 60 either way. The engine takes a side and a positive amount:
    // yaw 30 gives t = 0.5 and sends side 2 with 0.5, yaw -90 clamps to -1 and sends side 1 with
    // 1.0. Within 0.1, a yaw of 6, the head is centred.
    const float t = yaw < -60.0f ? -1.0f : yaw > 60.0f ? 1.0f : yaw / 60.0f;
    if (t < -0.1f)
        EngBikeRiderGesture(bike, RIDER_REQUEST_HEAD, 1, -t);
    else if (t > 0.1f)
        EngBikeRiderGesture(bike, RIDER_REQUEST_HEAD, 2, t);
    else
        EngBikeRiderGesture(bike, RIDER_REQUEST_HEAD, 0, 0.0f);
}

} // namespace

// Pushes the profile's aids first, then the polled riding inputs, then the gestures, all to the
// local rider's own physics bike. Without a slot or a bike it does nothing, not even poll. The
// argument is ignored and the result is 0 on every path.
int CliApplyRiderAids(int)
{
    RiderSlot* s = CliOwnLocalSlot();
    if (!s || !s->physicsBike)
        return 0;
    const int bike = s->physicsBike;
    const ProfileSettings& p = gProfileSettings;
    // When the server bars aids, the guarded setters below are skipped rather than called with
    // zero, so this function leaves those settings on the bike as they were.
    const bool noAids = gCliServerData.noAids != 0;
    static BikeSetupRanges ranges;
    // The struct is static, so it is cleared on each call to keep an earlier bike's ranges from
    // deciding which controls work further down.
    std::memset(&ranges, 0, sizeof ranges);
    EngBikeGetSetupRanges(bike, nullptr, &ranges);
    // Polled before the first read of gRidingInput below, so that steering, pedals and buttons all
    // work from the same poll.
    CtlPollRiding(gRidingControlIds);
    if (!noAids) {
        EngBikeSetAutoShift(bike, p.autoshift);
        EngBikeSetThrottleHelp(bike, p.tractionhelp);
    }
    if (p.leanhelp)
        EngBikeSetSteerAssist(bike, 1, p.leanhelpScale);
    else
        EngBikeSetSteerAssist(bike, 0, 0.0f);
    EngBikeSetWheelingHelp(bike, p.wheelinghelp);
    if (!noAids) {
        EngBikeSetBrakeHelp(bike, p.brakehelp);
        // Automatic shifting forces shift help on, whatever the profile's own shift help says.
        EngBikeSetShiftHelp(bike, p.autoshift ? 1 : p.shifthelp);
    }
    EngBikeSetRiderForeLimit(bike, p.riderfbleanlimit);
    EngBikeSetAutoRiderLean(bike, (p.autoriderfblean ? RIDER_AUTO_FORE_AFT_LEAN : 0) |
                                      (p.autoriderlrlean ? RIDER_AUTO_LATERAL_LEAN : 0));
    EngBikeSetAutoClutch(bike, p.autoclutch);
    EngBikeSetRespawnOption(bike, p.autotyreschange);
    if (!noAids)
        EngBikeSetSlideAssist(bike, 2, p.stabilityhelp ? 1.0f : 0.0f);

    const float lean = gRidingInput[CTRL_LEAN];
    EngBikeSetSteerMode(bike, p.directsteer);
    // Mode 0 steers by lean alone, mode 1 adds a steering torque to the lean, and modes 2 and 3
    // send a bar angle instead. Any other value sends no steering input.
    switch (p.directsteer) {
    case 0:
        EngBikeSetLean(bike, lean);
        break;
    case 1: {
        // Speed counts only while the telemetry is marked free; otherwise it is 0 and just the
        // base torque remains. With a base of 10, a speed factor of 0.5, speed 20 and lean 0.5,
        // the torque is 0.5 * (10 + 10) = 10.
        const float speed = s->telemetry.free ? s->telemetry.speed : 0.0f;
        EngBikeSetLean(bike, lean);
        EngBikeSetSteerTorque(bike, lean * (p.directsteerMaxTorque + p.directsteerMaxTorque2 * speed));
        break;
    }
    case 2:
    case 3:
        EngBikeSetSteerAngle(bike, lean * p.directsteerMaxAngle);
        break;
    default:
        break;
    }
    EngBikeSetThrottle(bike, gRidingInput[CTRL_THROTTLE]);
    EngBikeSetFrontBrake(bike, gRidingInput[CTRL_BRAKE]);
    EngBikeSetRearBrake(bike, gRidingInput[CTRL_REARBRAKE]);
    EngBikeSetClutch(bike, gRidingInput[CTRL_CLUTCH]);

    // With gearbox preload on, the two preload controls set a direction and up wins if both are
    // held; the plain shift controls are then not read. With it off, preload is sent as 0.
    int preload = 0;
    if (gProfileSettings.gearboxPreload) {
        preload = Pressed(CTRL_SHIFTUPPL) ? 1 : Pressed(CTRL_SHIFTDOWNPL) ? -1 : 0;
    } else {
        if (Pressed(CTRL_SHIFTUP))
            EngBikeShiftUp(bike);
        if (Pressed(CTRL_SHIFTDOWN))
            EngBikeShiftDown(bike);
    }
    EngBikeSetShiftPreload(bike, preload);

    float fore = gRidingInput[CTRL_FBLEAN], lateral = gRidingInput[CTRL_LRLEAN];
    // Tracking replaces the stick value rather than adding to it: 2 takes over fore/back only, 3
    // lateral only, and any other non-zero setting both.
    if (const int tracking = gProfileSettings.riderTracking) {
        float trackedFore, trackedLateral;
        TrackedLean(&trackedFore, &trackedLateral);
        if (tracking == 2) {
            fore = trackedFore;
        } else if (tracking == 3) {
            lateral = trackedLateral;
        } else {
            fore = trackedFore;
            lateral = trackedLateral;
        }
    }
    EngBikeSetRiderFore(bike, fore);
    EngBikeSetRiderLateral(bike, lateral);

    // The electronics controls act only where the bike's setup ranges report the matching feature.
    if (ranges.ecuValid) {
        if (Pressed(CTRL_ECUMODE))
            EngBikeCycleEcuPage(bike);
        if (Pressed(CTRL_ECUCHANGEUP))
            EngBikeChangeEcuSetting(bike, 1);
        if (Pressed(CTRL_ECUCHANGEDOWN))
            EngBikeChangeEcuSetting(bike, -1);
    }
    if (ranges.pitLimiter && Pressed(CTRL_PITLIMITER))
        EngBikeTogglePitLimiter(bike, 80.0f);
    if (ranges.launchRpm.count && Pressed(CTRL_LAUNCHCONTROL))
        EngBikeToggleLaunchControl(bike);
    if (!noAids)
        EngBikeSetAutoDab(bike, p.autoriderdab);
    const float low = gRidingInput[CTRL_LOWSPEED];
    // The sign of the input is passed on, so both directions work. An input of -0.8 at throttle
    // 0.2 is sent as -0.8; at throttle 0.6 the mode is switched off.
    if (std::fabs(low) > 0.5f && gRidingInput[CTRL_THROTTLE] <= 0.5f)
        EngBikeSetLowSpeed(bike, 1, low);
    else
        EngBikeSetLowSpeed(bike, 0, 0.0f);
    ApplyGestures(bike);
    return 0;
}
