// The head pieces the camera rigs compose: the acceleration shift, the
// free-look devices, the onboard head matrix and the racing-line aim of the
// corner anticipation.
#include <cmath>

#include "game/ontrack/view_rig.h"
#include "engine/core/maths_inline.h"
#include "game/race/track_scene.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"
#include "interface/world_records.h"

namespace {

// The free-look inputs of the profile.
enum FreeLookInput {
    FREE_LOOK_MOUSE = 0,
    FREE_LOOK_FREETRACK = 1,
    FREE_LOOK_KINECT = 2,
    FREE_LOOK_JOYSTICK = 3,
    FREE_LOOK_TRACKIR = 4,
};

// Works in place on a tracker pose, so it must run once per pose, before any limit in degrees is
// applied.
void ToDegrees(float angles[3])
{
    for (int i = 0; i < 3; i++)
        angles[i] *= MTH_RAD_TO_DEG_F;
}

// The angle of v in the frame whose Y and Z axes are given (X = Y x Z),
// degrees in -180..180.
float AngleInFrame(const Vec3* v, const Vec3* y, const Vec3* z)
{
    // The part of v along y never enters the result, so only the turn about y counts. With unit
    // axes, a v of 1 along X and 1 along Z gives atan2(1, 1), which is 45 degrees, positive
    // towards X.
    Vec3 x;
    Vec3Cross(&x, y, z);
    float vx = 0, vz = 0;
    Vec3Dot(&vx, v, &x);
    Vec3Dot(&vz, v, z);
    float a = static_cast<float>(std::atan2(vx, vz)) * MTH_RAD_TO_DEG_F;
    if (a > 180.0f)
        a -= 360.0f;
    return a;
}

// The best line's surface point and the track direction at distance d.
int LinePoint(int line, float d, Vec3* point, Vec3* direction)
{
    // The line gives only a sideways position at d; the track query then turns it into a world
    // point on the surface. A nonzero return means either lookup failed and leaves point and
    // direction unwritten, so callers must check it first.
    float lateral = 0;
    if (EngTlnEval(line, d, &lateral) != 0)
        return 1;
    SurfaceContact c{};
    if (EngPhyTrackLayerQuery(1, 0, d, lateral, &c) != 0)
        return 1;
    Vec3Set(point, c.x, c.height, c.z);
    Vec3Set(direction, c.direction[0], c.direction[1], c.direction[2]);
    return 0;
}

} // namespace

// Overwrites offset instead of adding to it, so it has to run before anything that adds to the
// offsets. The vertical and fore-aft parts are negated: speeding up moves the head back, braking
// moves it forward.
void ViewAccelerationShift(const ViewFrame* frame, float offset[3])
{
    const ViewTuning* t = frame->tuning;
    const ProfileSettings& p = gProfileSettings;
    const float* a = TelMotionSlot(frame->state, 2);
    offset[0] = MthClamp(a[0] * t->shiftLatFactor * p.shiftMulLat, -t->shiftLatLimit, t->shiftLatLimit);
    offset[1] = MthClamp(-a[1] * t->shiftVertFactor * p.shiftMulVert, -t->shiftVertLimit, t->shiftVertLimit);
    offset[2] = MthClamp(-a[2] * t->shiftLongFactor * p.shiftMulLong, -t->shiftLongLimit, t->shiftLongLimit);
}

// Angles come out as yaw, pitch, roll. Only the TrackIR case touches offset; the others leave the
// acceleration shift as it was.
int ViewFreeLookDevice(float angles[3], float offset[3])
{
    angles[0] = angles[1] = angles[2] = 0.0f;
    float pose[3] = {}, position[3] = {};
    switch (gProfileSettings.freeLookInput) {
    case FREE_LOOK_MOUSE: {
        float x = 0, y = 0;
        int buttons[3] = {};
        EngInpGetMouseLook(&x, &y, buttons);
        if (buttons[1] != 0) {
            // The second button holds the look straight ahead.
            EngInpRecenterMouseLook();
            // Reads again so that this frame does not use the x and y from before the recentring.
            EngInpGetMouseLook(&x, &y, buttons);
        }
        angles[0] = x * 60.0f;
        angles[1] = y * 20.0f;
        return 0;
    }
    case FREE_LOOK_FREETRACK:
    case FREE_LOOK_KINECT:
        if (gProfileSettings.freeLookInput == FREE_LOOK_FREETRACK)
            EngHtrGetFreeTrackPose(pose, position);
        else
            EngHtrGetKinectPose(pose, position);
        // The position these two trackers report is dropped; they turn the head but do not move
        // the eye.
        ToDegrees(pose);
        angles[0] = pose[0];
        angles[1] = pose[1];
        angles[2] = pose[2];
        return 0;
    case FREE_LOOK_JOYSTICK: {
        const int stick = gGameView.freeLookJoystick, center = gGameView.freeLookCenter,
                  range = gGameView.freeLookRange;
        // A negative stick means none is chosen, and a zero range would divide by zero below. The
        // angles are still 0 here, so the limits the caller applies on 1 change nothing.
        if (stick < 0 || range == 0)
            return 1;
        int raw[3] = {};
        for (int i = 0; i < 3; i++)
            EngInpGetJoystickAxisRaw(stick, i, &raw[i]);
        // With center 0 and range 32767, a raw value of 16384 gives about 90 degrees. Values
        // beyond the range pass 180 here; ViewHeadFor limits them.
        angles[0] = static_cast<float>(raw[0] - center) / static_cast<float>(range) * 180.0f;
        angles[1] = static_cast<float>(raw[1] - center) / static_cast<float>(range) * -180.0f;
        angles[2] = static_cast<float>(raw[2] - center) / static_cast<float>(range) * 180.0f;
        return 1;
    }
    case FREE_LOOK_TRACKIR:
        EngHtrGetTrackIRPose(pose, position);
        ToDegrees(pose);
        angles[0] = MthClamp(pose[0], -134.0f, 134.0f);
        angles[1] = MthClamp(pose[1], -93.0f, 82.0f);
        angles[2] = MthClamp(pose[2], -75.0f, 75.0f);
        offset[0] += position[0] * 0.4f;
        // The limits hold for the sum of shift and tracker, not the tracker alone. A fore-aft
        // shift of -0.05 with a tracker part of -0.08 stops at -0.1, and an upward sum is cut to
        // 0.
        offset[1] = MthClamp(offset[1] + position[1] * 0.4f, -0.3f, 0.0f);
        offset[2] = std::fmax(offset[2] + position[2] * 0.4f, -0.1f);
        return 0;
    default:
        // An input the profile does not know gives no device.
        return 0;
    }
}

void ViewHeadFor(const ViewFrame* frame, int useShift, int freeLookAllowed, int platform, ViewHead* head)
{
    *head = ViewHead{};
    // The headset pose replaces everything: no shift, no device and no limits apply.
    if (frame->vr) {
        head->yaw = frame->vrAngles[0];
        head->pitch = frame->vrAngles[1];
        head->roll = frame->vrAngles[2];
        for (int i = 0; i < 3; i++)
            head->offset[i] = frame->vrPosition[i];
        if (frame->used)
            *frame->used = *head;
        return;
    }
    if (useShift)
        ViewAccelerationShift(frame, head->offset);
    float angles[3] = {};
    // The call also moves the offsets for TrackIR, so it must follow the shift. Only a result of
    // 1, the joystick, needs the limits below.
    if (freeLookAllowed && ViewFreeLookDevice(angles, head->offset) == 1) {
        if (!platform) {
            angles[0] = MthClamp(angles[0], -180.0f, 180.0f);
            angles[1] = MthClamp(angles[1], -180.0f, 180.0f);
        }
        angles[2] = MthClamp(angles[2], -180.0f, 180.0f);
    }
    head->yaw = angles[0];
    head->pitch = angles[1];
    head->roll = angles[2];
    if (frame->used)
        *frame->used = *head;
}

void ViewOnboardHead(const ViewFrame* frame, const ViewHead* head, float p0, Mat4* out)
{
    Mat4Identity(out);
    // Looking back ignores the base pitch and the head angles, but the head offsets still apply.
    if (!frame->vr && frame->lookBack) {
        Mat4RotateY(out, 180.0f);
    } else {
        // Yaw, then pitch, then roll: another order gives another view. On a VR frame the smoothed
        // look angle is left out, since the headset already carries the rider's own turn.
        Mat4RotateY(out, frame->vr ? head->yaw : frame->lookYaw + head->yaw);
        Mat4RotateX(out, p0 + head->pitch);
        Mat4RotateZ(out, -head->roll);
    }
    Mat4AddTranslation(out, head->offset[0], head->offset[1], head->offset[2]);
}

float ViewRacingLineAim(const BikeTelemetry* state, const ViewTuning* tuning)
{
    const int line = gTrackSceneState.lines[TSC_LINE_BEST];
    const Mat4* pose = reinterpret_cast<const Mat4*>(TelChassisPose(state));
    const Vec3 above = {0.0f, 0.5f, 0.0f};
    Vec3 p0;
    Mat4TransformPoint(&p0, pose, &above);
    // The matrix keeps its axes in columns, so up is elements 1, 5, 9 and forward is 2, 6, 10.
    const Vec3 up = {pose->m[1], pose->m[5], pose->m[9]};
    const Vec3 forward = {pose->m[2], pose->m[6], pose->m[10]};

    float d0 = 0, lateral = 0;
    if (EngPhyTrackContactQuery(1, p0.x, p0.z, p0.y, &d0, &lateral) != 0)
        return 0.0f;
    Vec3 q0, t0, q1, t1;
    if (LinePoint(line, d0, &q0, &t0) != 0)
        return 0.0f;
    const float speed = TelSpeed(state);
    float ahead = tuning->anticipationFactor * std::pow(speed, tuning->anticipationSpeedExponent);
    // Written as a negated test so that a NaN from pow also falls back to the minimum distance.
    if (!(ahead >= tuning->anticipationMinDistance))
        ahead = tuning->anticipationMinDistance;
    if (LinePoint(line, d0 + ahead, &q1, &t1) != 0)
        return 0.0f;

    // The bend of the line ahead bounds the aim: never look past the bend,
    // nor the other way.
    const Vec3 worldUp = {0.0f, 1.0f, 0.0f};
    Vec3 chord;
    Vec3Sub(&chord, &q1, &q0);
    const float bend = AngleInFrame(&chord, &worldUp, &t0);
    // A bend of 20 degrees allows an aim of 0 to 20: 35 becomes 20 and -5 becomes 0. A bend of -20
    // allows -20 to 0.
    const float lo = bend < 0 ? bend : 0.0f;
    const float hi = bend < 0 ? 0.0f : bend;
    Vec3 sight;
    Vec3Sub(&sight, &q1, &p0);
    // Measured in the bike's own axes, unlike the bend, so the bike's lean and heading change the
    // aim while the limits stay tied to the track.
    float aim = AngleInFrame(&sight, &up, &forward);
    if (aim < lo)
        aim = lo;
    if (aim > hi)
        aim = hi;
    return aim;
}
