// The replay cameras' motion: every loaded rider's engine camera slot gets
// its target for the frame, the orbit, free, free-roam and head-tracked
// cameras steer from the replay actions, and the frame's camera view is
// produced, with the free-roam camera waiting wherever the view last was.
#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/core/maths_inline.h"
#include "game/multiplayer/cli_client.h"
#include "game/replayui/rpl_cameras.h"
#include "game/replayui/rpl_clock.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_main.h"
#include "interface/camera_records.h"
#include "interface/engine_call.h"
#include "interface/key_codes.h"
#include "interface/world_records.h"

// The two body matrices the camera slots take besides the pose: the front
// suspension's (words 163..178 of the read-back) and the swingarm's (183..198).
static_assert(offsetof(BikeTelemetry, frontSuspensionPose) == 163 * 4, "body matrix A");
static_assert(offsetof(BikeTelemetry, swingarmPose) == 183 * 4, "body matrix B");

namespace {

constexpr int TRACK_WORLD = 1;
constexpr int ROLL_RESET_MS = 300; // a second roll press within this resets the roll
constexpr float VR_HEAD_OFFSET = 1.4f;
constexpr float HEADING_MIN = 1e-4f; // the forward axis's least horizontal length

float In(int action)
{
    return gReplayInput[action];
}

float HalfFovTan(float fov)
{
    return std::tan(fov * 0.5f * MTH_DEG_TO_RAD_F);
}

float Dt()
{
    return static_cast<float>(gGameClocks.frameMs) / 1000.0f;
}

const RiderSlot* Target()
{
    const int t = gReplayView.targetSlot;
    if (t < 0 || t >= CLI_SLOTS || !CliSlots()[t].inUse)
        return nullptr;
    return &CliSlots()[t];
}

// Rotation about y by yaw, then x by pitch, then z by roll (degrees).
Mat4 Rotation(float yaw, float pitch, float roll)
{
    Mat4 r;
    Mat4Identity(&r);
    Mat4RotateY(&r, yaw);
    Mat4RotateX(&r, pitch);
    Mat4RotateZ(&r, roll);
    return r;
}

void SetTranslation(Mat4* m, float x, float y, float z)
{
    m->m[3] = x;
    m->m[7] = y;
    m->m[11] = z;
}

// A new press of the roll action; a second one close behind puts the camera
// level again. The rotate actions roll rather than turn while it is held.
void RollPress(int* held, int* lastPressMs, float* roll)
{
    const bool down = In(RPLY_ROLL) > 0.5f;
    if (down && !*held) {
        if (gGameClocks.runMs - *lastPressMs < ROLL_RESET_MS)
            *roll = 0.0f;
        *lastPressMs = gGameClocks.runMs;
    }
    *held = down ? 1 : 0;
}

// Turning by the rotate actions at rates scaled by the camera's own field of
// view, so a narrow view turns finely; with the roll action held they roll
// it instead. The pitch stays within plus or minus pitchLimit.
void Steer(float* yaw, float* pitch, float* roll, bool rolling, float t, float pitchLimit)
{
    const float dt = Dt();
    if (!rolling) {
        *yaw -= t * dt * 150.0f * In(RPLY_ROTATELEFT);
        *yaw += t * dt * 150.0f * In(RPLY_ROTATERIGHT);
        *yaw = std::fmod(*yaw, 360.0f);
    } else
        *roll = std::fmod(*roll + dt * 25.0f * (In(RPLY_ROTATELEFT) - In(RPLY_ROTATERIGHT)), 360.0f);
    *pitch = std::fmin(*pitch + t * dt * 100.0f * In(RPLY_ROTATEDOWN), pitchLimit);
    *pitch = std::fmax(*pitch - t * dt * 100.0f * In(RPLY_ROTATEUP), -pitchLimit);
}

void StepSpeed(int* level, float threshold)
{
    if (In(RPLY_SPEEDUP) > threshold && *level < 6)
        ++*level;
    if (In(RPLY_SPEEDDOWN) > threshold && *level > 1)
        --*level;
}

// Flying over the track: sideways at half and upward at a quarter of the
// forward speed, kept in a box around the track and above its surface.
void Fly(float* p, const Mat4& r, int speedLevel)
{
    const float dt = Dt();
    const float v = std::ldexp(1.25f, speedLevel);
    const Vec3 right = Mat4Column(r, 0), up = Mat4Column(r, 1), forward = Mat4Column(r, 2);
    const float side = (In(RPLY_RIGHT) - In(RPLY_LEFT)) * 0.5f * dt * v;
    const float ahead = (In(RPLY_FORWARD) - In(RPLY_BACKWARD)) * dt * v;
    const float rise = (In(RPLY_UP) - In(RPLY_DOWN)) * 0.25f * dt * v;
    p[0] += right.x * side + forward.x * ahead + up.x * rise;
    p[1] += right.y * side + forward.y * ahead + up.y * rise;
    p[2] += right.z * side + forward.z * ahead + up.z * rise;
    Vec3 lo{}, hi{};
    if (EngPhyTrackGetBounds(TRACK_WORLD, &lo, &hi) == 0) {
        p[0] = MthClamp(p[0], lo.x - 10.0f, hi.x + 10.0f);
        p[1] = MthClamp(p[1], lo.y, hi.y + 100.0f);
        p[2] = MthClamp(p[2], lo.z - 10.0f, hi.z + 10.0f);
    }
    float distance = 0.0f, lateral = 0.0f;
    SurfaceContact c{};
    if (EngPhyTrackContactQuery(TRACK_WORLD, p[0], p[2], p[1], &distance, &lateral) == 0 &&
        EngPhyTrackLayerQuery(TRACK_WORLD, 0, distance, lateral, &c) == 0 && p[1] < c.height + 0.1f)
        p[1] = c.height + 0.1f;
}

Vec3 WheelCentre(const BikeTelemetry& t)
{
    Vec3 c{};
    for (const BikeTelemetryWheel& w : t.wheels) {
        c.x += w.pose[3] * 0.5f;
        c.y += w.pose[7] * 0.5f;
        c.z += w.pose[11] * 0.5f;
    }
    return c;
}

// The target's heading with its height dropped, at the wheel centre. A bike
// pointing straight up or down has no heading: the last one stays, so the
// camera never takes an undefined matrix.
Mat4 HeadingFrame(const BikeTelemetry& t)
{
    ReplayCameras& c = gReplayCameras;
    const Vec3 forward = {t.chassisPose[2], 0.0f, t.chassisPose[10]};
    // Rounding leaves a few 1e-8 of a vertical axis: that is no heading.
    const float level = std::hypot(forward.x, forward.z);
    Mat4 r;
    if (std::isfinite(level) && level > HEADING_MIN && Mat4FromDirection(&r, &forward, 0.0f) == 0) {
        Mat4 h;
        Mat4Transpose(&h, &r);
        std::memcpy(c.heading, h.m, sizeof c.heading);
        c.headingValid = 1;
    }
    Mat4 h;
    if (c.headingValid)
        std::memcpy(h.m, c.heading, sizeof h.m);
    else
        Mat4Identity(&h);
    const Vec3 at = WheelCentre(t);
    SetTranslation(&h, at.x, at.y + 0.1f, at.z);
    return h;
}

void MouseDelta(float* dx, float* dy)
{
    *dx = *dy = 0.0f;
    EngInpGetMouseDelta(dx, dy);
    if (!std::isfinite(*dx) || !std::isfinite(*dy))
        *dx = *dy = 0.0f;
}

void HeadTracked(CameraView* view)
{
    ReplayFreeRoamCamera& f = gReplayCameras.freeRoam;
    const float dt = Dt(), t = HalfFovTan(f.fov);
    f.yaw -= t * dt * 200.0f * In(RPLY_ROTATELEFT);
    f.yaw += t * dt * 200.0f * In(RPLY_ROTATERIGHT);
    f.yaw = std::fmod(f.yaw, 360.0f);
    StepSpeed(&f.speedLevel, 0.5f);
    Mat4 m = Rotation(f.yaw, 0.0f, 0.0f);
    Fly(f.position, m, f.speedLevel);
    SetTranslation(&m, f.position[0], f.position[1], f.position[2]);
    Mat4 shift, head;
    Mat4Identity(&shift);
    SetTranslation(&shift, 0.0f, 0.0f, VR_HEAD_OFFSET);
    Mat4Mul(&head, &m, &shift);
    EngGlSetHeadMatrix(head.m, VR_HEAD_OFFSET);
    float angles[3] = {}, position[3] = {};
    EngSysVrGetHeadPose(angles, position);
    Mat4 pose = Rotation(angles[0] * MTH_RAD_TO_DEG_F, angles[1] * MTH_RAD_TO_DEG_F, -angles[2] * MTH_RAD_TO_DEG_F);
    SetTranslation(&pose, position[0], position[1], position[2]);
    Mat4Mul(&view->matrix, &m, &pose);
    view->fov = f.fov;
}

void FreeRoam(const RiderSlot* target, CameraView* view)
{
    ReplayFreeRoamCamera& f = gReplayCameras.freeRoam;
    const float dt = Dt(), t = HalfFovTan(f.fov);
    RollPress(&f.rollHeld, &f.lastRollPressMs, &f.roll);
    Steer(&f.yaw, &f.pitch, &f.roll, f.rollHeld != 0, t, 80.0f);
    if (In(RPLY_FOVCLOSE) > 0.1f)
        f.fov = std::fmax(f.fov / (In(RPLY_FOVCLOSE) * 1.3f * dt + 1.0f), 1.5f);
    if (In(RPLY_FOVOPEN) > 0.1f)
        f.fov = std::fmin(f.fov * (In(RPLY_FOVOPEN) * 1.3f * dt + 1.0f), 90.0f);
    StepSpeed(&f.speedLevel, 0.5f);
    if (EngInpWasKeyPressed(KEY_NUMPADPERIOD)) {
        f.mouseMode = (f.mouseMode + 1) % 3;
        if (f.mouseMode == 1)
            EngInpRecenterMouseLook();
    }
    if (f.mouseMode == 2 && target) {
        Vec3 aim = WheelCentre(target->telemetry);
        aim.y += 0.1f;
        Vec3 d = {aim.x - f.position[0], aim.y - f.position[1], aim.z - f.position[2]};
        if (Vec3Normalize(&d, &d) != 0)
            d = {0.0f, 0.0f, 1.0f};
        // The level frame looking along d: no roll, yaw and pitch of d.
        f.yaw = std::atan2(d.x, d.z) * MTH_RAD_TO_DEG_F;
        f.pitch = -std::asin(MthClamp(d.y, -1.0f, 1.0f)) * MTH_RAD_TO_DEG_F;
        f.roll = 0.0f;
    } else if (f.mouseMode == 1) {
        float dx = 0.0f, dy = 0.0f;
        MouseDelta(&dx, &dy);
        f.yaw = std::fmod(f.yaw + dx * t / 7.0f, 360.0f);
        f.pitch = MthClamp(f.pitch + dy * t / 7.0f, -80.0f, 80.0f);
    }
    Mat4 r = Rotation(f.yaw, f.pitch, f.roll);
    Fly(f.position, r, f.speedLevel);
    SetTranslation(&r, f.position[0], f.position[1], f.position[2]);
    view->matrix = r;
    view->fov = f.fov;
}

void Orbit(const RiderSlot& target, CameraView* view)
{
    ReplayOrbitCamera& o = gReplayCameras.orbit;
    const float dt = Dt();
    RollPress(&o.rollHeld, &o.lastRollPressMs, &o.roll);
    const float rate = std::ldexp(10.0f, o.speedLevel);
    const float turn = In(RPLY_ROTATELEFT) - In(RPLY_ROTATERIGHT);
    if (In(RPLY_ROLL) == 0.0f)
        o.yaw = std::fmod(o.yaw + dt * rate * turn, 360.0f);
    else
        o.roll = std::fmod(o.roll + dt * 25.0f * turn, 360.0f);
    o.pitch = std::fmax(o.pitch - dt * rate * In(RPLY_ROTATEDOWN), 5.0f);
    o.pitch = std::fmin(o.pitch + dt * rate * In(RPLY_ROTATEUP), 40.0f);
    o.distance = std::fmax(o.distance - dt * 2.0f * In(RPLY_FORWARD), 1.5f);
    o.distance = std::fmin(o.distance + dt * 2.0f * In(RPLY_BACKWARD), 5.5f);
    o.fov = std::fmax(o.fov - dt * 20.0f * In(RPLY_FOVCLOSE), 40.0f);
    o.fov = std::fmin(o.fov + dt * 20.0f * In(RPLY_FOVOPEN), 80.0f);
    StepSpeed(&o.speedLevel, 0.0f);
    const Mat4 h = HeadingFrame(target.telemetry);
    Mat4 local = Rotation(o.yaw, o.pitch, o.roll), back;
    Mat4Identity(&back);
    SetTranslation(&back, 0.0f, 0.0f, -o.distance);
    Mat4Mul(&local, &local, &back);
    Mat4Mul(&view->matrix, &h, &local);
    view->fov = o.fov;
    view->velocity = {target.telemetry.velocity[0], target.telemetry.velocity[1], target.telemetry.velocity[2]};
}

void Free(const RiderSlot& target, CameraView* view)
{
    ReplayFreeCamera& f = gReplayCameras.free;
    const float dt = Dt(), t = HalfFovTan(f.fov);
    RollPress(&f.rollHeld, &f.lastRollPressMs, &f.roll);
    Steer(&f.yaw, &f.pitch, &f.roll, f.rollHeld != 0, t, 40.0f);
    f.fov = std::fmax(f.fov - dt * 20.0f * In(RPLY_FOVCLOSE), 40.0f);
    f.fov = std::fmin(f.fov + dt * 20.0f * In(RPLY_FOVOPEN), 80.0f);
    StepSpeed(&f.speedLevel, 0.0f);
    if (EngInpWasKeyPressed(KEY_NUMPADPERIOD)) {
        f.mouseLook = (f.mouseLook + 1) % 2;
        if (f.mouseLook == 1)
            EngInpRecenterMouseLook();
    }
    if (f.mouseLook) {
        float dx = 0.0f, dy = 0.0f;
        MouseDelta(&dx, &dy);
        f.yaw = std::fmod(f.yaw + dx * t / 5.0f, 360.0f);
        f.pitch = MthClamp(f.pitch + dy * t / 5.0f, -40.0f, 40.0f);
    }
    Mat4 r = Rotation(f.yaw, f.pitch, f.roll);
    // Moves keep level whatever the camera looks at; straight down leaves
    // no level forward and only the height moves.
    Vec3 forward = Mat4Column(r, 2);
    forward.y = 0.0f;
    if (Vec3Normalize(&forward, &forward) != 0)
        forward = {0.0f, 0.0f, 0.0f};
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    Vec3 side;
    Vec3Cross(&side, &up, &forward);
    const float v = std::ldexp(0.08f, f.speedLevel);
    const float across = (In(RPLY_RIGHT) - In(RPLY_LEFT)) * dt * v;
    const float ahead = (In(RPLY_FORWARD) - In(RPLY_BACKWARD)) * dt * v;
    const float rise = (In(RPLY_UP) - In(RPLY_DOWN)) * dt * v;
    f.offset[0] = MthClamp(f.offset[0] + side.x * across + forward.x * ahead, -5.0f, 5.0f);
    f.offset[1] = MthClamp(f.offset[1] + side.y * across + forward.y * ahead + rise, 0.0f, 5.0f);
    f.offset[2] = MthClamp(f.offset[2] + side.z * across + forward.z * ahead, -5.0f, 5.0f);
    SetTranslation(&r, f.offset[0], f.offset[1], f.offset[2]);
    const Mat4 h = HeadingFrame(target.telemetry);
    Mat4Mul(&view->matrix, &h, &r);
    view->fov = f.fov;
    view->velocity = {target.telemetry.velocity[0], target.telemetry.velocity[1], target.telemetry.velocity[2]};
}

// The free-roam camera starts from wherever the view is when switched to.
void FollowView(const Mat4& m)
{
    ReplayFreeRoamCamera& f = gReplayCameras.freeRoam;
    const Vec3 d = Mat4Column(m, 2);
    if (!std::isfinite(m.m[3]) || !std::isfinite(m.m[7]) || !std::isfinite(m.m[11]) || !std::isfinite(d.x) ||
        !std::isfinite(d.y) || !std::isfinite(d.z))
        return;
    f.position[0] = m.m[3];
    f.position[1] = m.m[7];
    f.position[2] = m.m[11];
    f.yaw = std::atan2(d.x, d.z) * MTH_RAD_TO_DEG_F;
    f.pitch = -std::asin(MthClamp(d.y, -1.0f, 1.0f)) * MTH_RAD_TO_DEG_F;
    f.roll = 0.0f;
}

} // namespace

int RplHasSample(const RiderSlot* s)
{
    if (!s || !s->inUse || s->telemetry.free != 1)
        return 0;
    if (!gReplayClock.live)
        return 1;
    return (s->remote ? s->entityPresent : s->bikePresent) != 0 ? 1 : 0;
}

void RplCameraFeedSlots()
{
    const RiderSlot* target = Target();
    for (const RiderSlot& s : CliSlots()) {
        if (!s.inUse || s.loadLevel >= 2)
            continue;
        const BikeTelemetry& t = s.telemetry;
        const Vec3 position = {t.chassisPose[3], t.chassisPose[7], t.chassisPose[11]};
        const Vec3 velocity = {t.velocity[0], t.velocity[1], t.velocity[2]};
        Mat4 pose, second;
        std::memcpy(pose.m, t.chassisPose, sizeof pose.m);
        float distance = 0.0f, lateral = 0.0f;
        const bool onTrack =
            s.loadLevel == 1 && RplHasSample(&s) &&
            EngPhyTrackContactQuery(TRACK_WORLD, position.x, position.z, position.y, &distance, &lateral) == 0;
        if (!onTrack) {
            std::memcpy(second.m, t.frontSuspensionPose, sizeof second.m);
            EngCamSetSlot(s.cameraSlot, 0, &position, 0, &pose, &second, nullptr, &velocity, 0.0f, 0.0f);
            continue;
        }
        SurfaceContact c{};
        const int surface =
            EngPhyTrackLayerQuery(TRACK_WORLD, 0, distance, lateral, &c) == 0 && c.value.zone >= 1 && c.value.zone <= 3
                ? 1
                : 0;
        std::memcpy(second.m, t.swingarmPose, sizeof second.m);
        // The helmet cameras hang on the followed rider's helmet node.
        Mat4 helmet;
        const Mat4* third = nullptr;
        const int rider = s.visual.external.parts.rider;
        int node = 0;
        if (&s == target && rider > 0 && EngMdlFindNode(&node, rider, "helmet") == 0 && node > 0 &&
            EngMdlGetNodeWorldMatrix(rider, node, helmet.m) == 0)
            third = &helmet;
        EngCamSetSlot(s.cameraSlot, 1, &position, surface, &pose, &second, third, &velocity, distance, lateral);
    }
}

void RplCameraOutput(const ReplayCameraList* list, CameraView* view)
{
    *view = CameraView{};
    Mat4Identity(&view->matrix);
    const int n = list->n, b = list->b, camera = gReplayView.camera;
    const RiderSlot* target = Target();
    const bool sample = RplHasSample(target) != 0;
    const bool vr = list->vr && camera == n + 2 + b;
    const bool freeRoam = camera == n + 1 + b;
    if (vr)
        HeadTracked(view);
    else if (freeRoam)
        FreeRoam(target, view);
    else if (!sample)
        EngCamUpdate(0, target && target->loadLevel == 1 ? target->cameraSlot : -1, view);
    else if (b == 2 && camera == n + 1)
        Orbit(*target, view);
    else if (b == 2 && camera == n + 2)
        Free(*target, view);
    else
        EngCamUpdate(camera, target->loadLevel == 1 ? target->cameraSlot : -1, view);
    EngGlSetStereo(vr ? 1 : 0);
    EngSysVrFreezePose(vr ? 0 : 1);
    if (!vr && !freeRoam)
        FollowView(view->matrix);
}

int RplCameraMouseLook(const ReplayCameraList* list)
{
    const int camera = gReplayView.camera;
    if (camera == list->n + 1 + list->b && gReplayCameras.freeRoam.mouseMode == 1)
        return 1;
    return list->b == 2 && camera == list->n + 2 && gReplayCameras.free.mouseLook && RplHasSample(Target()) ? 1 : 0;
}
