// The replay's player-driven cameras against the fake engine: scripted
// replay actions over frames give the angles, distances, positions and
// fields of view with every bound held, the ground floor, the roll's double
// press, the heading kept for a bike pointing straight up, what each rider's
// camera slot is told, and the free-roam camera waiting where the view was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/maths.h"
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
#include "tests/support/rider_slots.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

int sPressedKey = 0;
float sMouse[2] = {};
float sHeadAngles[3] = {};

void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

class RplCamerasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngineStart();
        CliClearSlots();
        sPressedKey = 0;
        sMouse[0] = sMouse[1] = 0.0f;
        std::memset(sHeadAngles, 0, sizeof sHeadAngles);
        std::memset(gReplayInput, 0, sizeof(float) * CTL_REPLAY_COUNT);
        gReplayView = ReplayView{};
        gReplayClock = ReplayClock{};
        gGameClocks.frameMs = 10;
        gGameClocks.runMs = 100000;
        // Track bounds x and z -100..100, y 0..20; the track is found within
        // 50 of the origin, its surface at height 3.
        FakeEngineSetHandler(EC_PHY_TRACK_GET_BOUNDS, [](const FakeCall* c) {
            *static_cast<Vec3*>(Out(c, 1)) = {-100, 0, -100};
            *static_cast<Vec3*>(Out(c, 2)) = {100, 20, 100};
            return 0;
        });
        FakeEngineSetHandler(EC_PHY_TRACK_CONTACT_QUERY, [](const FakeCall* c) {
            if (std::fabs(c->slots[1].f) > 50.0f || std::fabs(c->slots[2].f) > 50.0f)
                return 1;
            *static_cast<float*>(Out(c, 4)) = c->slots[2].f;
            *static_cast<float*>(Out(c, 5)) = c->slots[1].f;
            return 0;
        });
        FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, [](const FakeCall* c) {
            SurfaceContact* s = static_cast<SurfaceContact*>(Out(c, 4));
            *s = SurfaceContact{};
            s->height = 3.0f;
            s->direction[2] = 1.0f;
            s->value.zone = 2;
            return 0;
        });
        FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED,
                             [](const FakeCall* c) { return c->slots[0].i == sPressedKey ? 1 : 0; });
        FakeEngineSetHandler(EC_INP_GET_MOUSE_DELTA, [](const FakeCall* c) {
            *static_cast<float*>(Out(c, 0)) = sMouse[0];
            *static_cast<float*>(Out(c, 1)) = sMouse[1];
            return 0;
        });
        FakeEngineSetHandler(EC_SYS_VR_GET_HEAD_POSE, [](const FakeCall* c) {
            std::memcpy(Out(c, 0), sHeadAngles, sizeof sHeadAngles);
            std::memset(Out(c, 1), 0, 3 * sizeof(float));
            return 0;
        });
        RplCamerasReset();
        // A loaded target with a sample, level at the origin, wheels at
        // heights 0.3, pointing along +z; two cameras of its own.
        RiderSlot s = CliSlots()[0];
        s.inUse = 1;
        s.loadLevel = 1;
        s.cameraSlot = 5;
        s.telemetry.free = 1;
        Mat4 identity;
        Mat4Identity(&identity);
        std::memcpy(s.telemetry.chassisPose, identity.m, sizeof identity.m);
        for (int w = 0; w < 2; ++w) {
            std::memcpy(s.telemetry.wheels[w].pose, identity.m, sizeof identity.m);
            s.telemetry.wheels[w].pose[7] = 0.3f;
            s.telemetry.wheels[w].pose[11] = w == 0 ? 0.7f : -0.7f;
        }
        s.telemetry.velocity[2] = 30.0f;
        gReplayView.targetSlot = 0;
        list_ = {2, 2, 0};
        CliSetSlot(0, s);
    }
    void TearDown() override
    {
        CliClearSlots();
        FakeEngineStop();
    }
    // frames frames with one action at value; the last view.
    CameraView Run(int camera, int action, float value, int frames)
    {
        gReplayView.camera = camera;
        CameraView view{};
        for (int f = 0; f < frames; ++f) {
            if (action >= 0)
                gReplayInput[action] = value;
            RplCameraOutput(&list_, &view);
            gGameClocks.runMs += gGameClocks.frameMs;
        }
        if (action >= 0)
            gReplayInput[action] = 0.0f;
        return view;
    }
    static bool Finite(const CameraView& v)
    {
        for (float e : v.matrix.m)
            if (!std::isfinite(e))
                return false;
        return std::isfinite(v.fov);
    }

    ReplayCameraList list_{};
};

constexpr int ORBIT = 3, FREE = 4, FREE_ROAM = 5;

TEST_F(RplCamerasTest, OrbitMovesByItsRatesAndKeepsItsBounds)
{
    // At rest: 4.5 behind and 20 degrees above the wheel centre raised by 0.1.
    CameraView v = Run(ORBIT, -1, 0.0f, 1);
    const float p20 = 20.0f * MTH_DEG_TO_RAD_F;
    EXPECT_NEAR(v.matrix.m[3], 0.0f, 1e-4f);
    EXPECT_NEAR(v.matrix.m[7], 0.4f + 4.5f * std::sin(p20), 1e-4f);
    EXPECT_NEAR(v.matrix.m[11], -4.5f * std::cos(p20), 1e-4f);
    EXPECT_FLOAT_EQ(v.velocity.z, 30.0f);
    EXPECT_FLOAT_EQ(v.fov, 60.0f);

    const ReplayOrbitCamera& o = gReplayCameras.orbit;
    // clang-format off
    const struct { int action; int frames; const float* field; float expected; } table[] = {
        {RPLY_ROTATELEFT,  10,   &o.yaw,      16.0f}, // 2^4 x 10 degrees a second for 0.1 s
        {RPLY_ROTATERIGHT, 10,   &o.yaw,       0.0f},
        {RPLY_ROTATEUP,    100,  &o.pitch,    40.0f},
        {RPLY_ROTATEDOWN,  100,  &o.pitch,     5.0f},
        {RPLY_FORWARD,     1000, &o.distance,  1.5f},
        {RPLY_BACKWARD,    1000, &o.distance,  5.5f},
        {RPLY_FOVCLOSE,    1000, &o.fov,      40.0f},
        {RPLY_FOVOPEN,     1000, &o.fov,      80.0f},
    };
    // clang-format on
    for (const auto& row : table) {
        Run(ORBIT, row.action, 1.0f, row.frames);
        EXPECT_NEAR(*row.field, row.expected, 1e-3f) << row.action;
    }
    // A speed action held raises or lowers a level every frame, within 1..6.
    Run(ORBIT, RPLY_SPEEDUP, 0.2f, 1);
    EXPECT_EQ(o.speedLevel, 5);
    Run(ORBIT, RPLY_SPEEDUP, 0.2f, 5);
    EXPECT_EQ(o.speedLevel, 6);
    Run(ORBIT, RPLY_SPEEDDOWN, 1.0f, 9);
    EXPECT_EQ(o.speedLevel, 1);
}

TEST_F(RplCamerasTest, RollDoublePressLevelsAndASinglePressOnlyRolls)
{
    for (int camera : {ORBIT, FREE, FREE_ROAM}) {
        RplCamerasReset();
        gGameClocks.runMs = 100000;
        float* roll = camera == ORBIT  ? &gReplayCameras.orbit.roll
                      : camera == FREE ? &gReplayCameras.free.roll
                                       : &gReplayCameras.freeRoam.roll;
        float* yaw = camera == ORBIT  ? &gReplayCameras.orbit.yaw
                     : camera == FREE ? &gReplayCameras.free.yaw
                                      : &gReplayCameras.freeRoam.yaw;
        gReplayInput[RPLY_ROLL] = 1.0f;
        Run(camera, RPLY_ROTATELEFT, 1.0f, 40); // 25 degrees a second for 0.4 s
        EXPECT_NEAR(*roll, 10.0f, 1e-3f) << camera;
        EXPECT_NEAR(*yaw, 0.0f, 1e-3f) << camera;
        gReplayInput[RPLY_ROLL] = 0.0f;
        Run(camera, -1, 0.0f, 1);
        gReplayInput[RPLY_ROLL] = 1.0f;
        Run(camera, -1, 0.0f, 1); // a second press 410 ms after the first
        EXPECT_NEAR(*roll, 10.0f, 1e-3f) << camera;
        gReplayInput[RPLY_ROLL] = 0.0f;
        Run(camera, -1, 0.0f, 5);
        gReplayInput[RPLY_ROLL] = 1.0f;
        Run(camera, -1, 0.0f, 1); // 60 ms later
        EXPECT_EQ(*roll, 0.0f) << camera;
        gReplayInput[RPLY_ROLL] = 0.0f;
    }
}

TEST_F(RplCamerasTest, FreeRoamStaysInTheTrackBoxAndAboveTheSurface)
{
    ReplayFreeRoamCamera& f = gReplayCameras.freeRoam;
    f.position[0] = f.position[2] = 0.0f;
    f.position[1] = 10.0f;
    f.yaw = f.pitch = 0.0f;
    // 2^4 x 1.25 = 20 m/s forward for one second.
    Run(FREE_ROAM, RPLY_FORWARD, 1.0f, 100);
    EXPECT_NEAR(f.position[2], 20.0f, 1e-2f);
    // clang-format off
    const struct { int action; int index; float expected; } table[] = {
        {RPLY_FORWARD,  2, 110.0f}, // bounds + 10
        {RPLY_BACKWARD, 2, -110.0f},
        {RPLY_RIGHT,    0, 110.0f},
        {RPLY_UP,       1, 120.0f}, // bounds + 100
    };
    // clang-format on
    for (const auto& row : table) {
        Run(FREE_ROAM, RPLY_SPEEDUP, 1.0f, 2);
        Run(FREE_ROAM, row.action, 1.0f, 3000);
        EXPECT_NEAR(f.position[row.index], row.expected, 1e-3f) << row.action;
    }
    // Off the track the floor is the box's; over it, 0.1 above the surface.
    Run(FREE_ROAM, RPLY_DOWN, 1.0f, 3000);
    EXPECT_NEAR(f.position[1], 0.0f, 1e-3f);
    f.position[0] = f.position[2] = 0.0f;
    Run(FREE_ROAM, RPLY_DOWN, 1.0f, 10);
    EXPECT_NEAR(f.position[1], 3.1f, 1e-4f);
    // Pitch and field of view bounds.
    Run(FREE_ROAM, RPLY_ROTATEDOWN, 1.0f, 5000);
    EXPECT_NEAR(f.pitch, 80.0f, 1e-3f);
    Run(FREE_ROAM, RPLY_ROTATEUP, 1.0f, 5000);
    EXPECT_NEAR(f.pitch, -80.0f, 1e-3f);
    Run(FREE_ROAM, RPLY_FOVCLOSE, 1.0f, 5000);
    EXPECT_NEAR(f.fov, 1.5f, 1e-4f);
    Run(FREE_ROAM, RPLY_FOVOPEN, 1.0f, 5000);
    EXPECT_NEAR(f.fov, 90.0f, 1e-4f);
}

TEST_F(RplCamerasTest, FreeRoamMouseModesLookAndTrack)
{
    ReplayFreeRoamCamera& f = gReplayCameras.freeRoam;
    gReplayView.camera = FREE_ROAM;
    EXPECT_EQ(RplCameraMouseLook(&list_), 0);
    sPressedKey = KEY_NUMPADPERIOD;
    Run(FREE_ROAM, -1, 0.0f, 1);
    sPressedKey = 0;
    EXPECT_EQ(f.mouseMode, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_RECENTER_MOUSE_LOOK), 1);
    EXPECT_EQ(RplCameraMouseLook(&list_), 1);
    const float yaw = f.yaw, t = std::tan(30.0f * MTH_DEG_TO_RAD_F);
    sMouse[0] = 14.0f;
    sMouse[1] = 1e6f;
    Run(FREE_ROAM, -1, 0.0f, 1);
    EXPECT_NEAR(f.yaw, std::fmod(yaw + 2.0f * t, 360.0f), 1e-3f);
    EXPECT_FLOAT_EQ(f.pitch, 80.0f);
    sMouse[0] = sMouse[1] = 0.0f;

    // Tracking: looks at the target's wheel centre raised by 0.1.
    sPressedKey = KEY_NUMPADPERIOD;
    Run(FREE_ROAM, -1, 0.0f, 1);
    sPressedKey = 0;
    ASSERT_EQ(f.mouseMode, 2);
    EXPECT_EQ(RplCameraMouseLook(&list_), 0);
    f.position[0] = 10.0f;
    f.position[1] = 0.4f;
    f.position[2] = 0.0f;
    Run(FREE_ROAM, -1, 0.0f, 1);
    EXPECT_NEAR(f.yaw, -90.0f, 1e-3f);
    EXPECT_NEAR(f.pitch, 0.0f, 1e-3f);
    // Without a target the angles stay.
    gReplayView.targetSlot = -1;
    f.yaw = 12.0f;
    Run(FREE_ROAM, -1, 0.0f, 1);
    EXPECT_FLOAT_EQ(f.yaw, 12.0f);
}

TEST_F(RplCamerasTest, FreeCameraOffsetBoxAndMouseLook)
{
    ReplayFreeCamera& f = gReplayCameras.free;
    // clang-format off
    const struct { int action; int index; float expected; } table[] = {
        {RPLY_FORWARD,  2, 5.0f}, {RPLY_BACKWARD, 2, -5.0f}, {RPLY_LEFT, 0, -5.0f},
        {RPLY_RIGHT,    0, 5.0f}, {RPLY_UP,       1, 5.0f},  {RPLY_DOWN, 1, 0.0f},
    };
    // clang-format on
    for (const auto& row : table) {
        Run(FREE, row.action, 1.0f, 3000);
        EXPECT_NEAR(f.offset[row.index], row.expected, 1e-4f) << row.action;
    }
    Run(FREE, RPLY_ROTATEDOWN, 1.0f, 5000);
    EXPECT_NEAR(f.pitch, 40.0f, 1e-3f);
    // The view rides the heading frame: the offset is in the bike's frame.
    const CameraView v = Run(FREE, -1, 0.0f, 1);
    EXPECT_NEAR(v.matrix.m[3], 5.0f, 1e-4f);
    EXPECT_NEAR(v.matrix.m[7], 0.4f, 1e-4f);
    sPressedKey = KEY_NUMPADPERIOD;
    gReplayView.camera = FREE;
    Run(FREE, -1, 0.0f, 1);
    sPressedKey = 0;
    EXPECT_EQ(RplCameraMouseLook(&list_), 1);
    // Without a sample the view is the track cameras' and mouse look is off.
    CliSlotTelemetry(0)->free = 0;
    Run(FREE, -1, 0.0f, 1);
    EXPECT_EQ(RplCameraMouseLook(&list_), 0);
    const FakeCall* c = FakeEngineLastCall(EC_CAM_UPDATE);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->slots[0].i, 0);
    EXPECT_EQ(c->slots[1].i, 5);
}

TEST_F(RplCamerasTest, ABikePointingStraightUpKeepsTheLastHeading)
{
    // Heading along +x first.
    Mat4 pose;
    Mat4Identity(&pose);
    Mat4RotateY(&pose, 90.0f);
    std::memcpy(CliSlotTelemetry(0)->chassisPose, pose.m, sizeof pose.m);
    const CameraView along = Run(ORBIT, -1, 0.0f, 1);
    Mat4Identity(&pose);
    Mat4RotateX(&pose, -90.0f); // forward is now straight up
    std::memcpy(CliSlotTelemetry(0)->chassisPose, pose.m, sizeof pose.m);
    const CameraView up = Run(ORBIT, -1, 0.0f, 1);
    ASSERT_TRUE(Finite(up));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(up.matrix.m[i], along.matrix.m[i], 1e-5f) << i;
    // Straight up from the first frame: a finite level frame.
    RplCamerasReset();
    EXPECT_TRUE(Finite(Run(FREE, -1, 0.0f, 1)));
}

TEST_F(RplCamerasTest, CameraSlotsAreToldWhereEachRiderIs)
{
    RiderSlot s = CliSlots()[0];
    s.visual.external.parts.rider = 9;
    s.telemetry.swingarmPose[3] = 2.0f;
    s.telemetry.frontSuspensionPose[3] = 1.0f;
    s.telemetry.chassisPose[3] = 4.0f;
    CliSetSlot(0, s);
    FakeEngineSetHandler(EC_MDL_FIND_NODE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = 3;
        return 0;
    });
    FakeEngineSetHandler(EC_MDL_GET_NODE_WORLD_MATRIX, [](const FakeCall* c) {
        static_cast<float*>(Out(c, 2))[3] = 7.0f;
        return 0;
    });
    // The second rider: loaded on track but not followed; the third parked
    // far off the track; the fourth only drawn (no camera slot fed).
    CliSetSlot(1, s);
    EditSlot(1, [&](RiderSlot& slot) { slot.cameraSlot = 6; });
    CliSetSlot(2, s);
    EditSlot(2, [&](RiderSlot& slot) { slot.cameraSlot = 7; });
    CliSlotTelemetry(2)->chassisPose[3] = 400.0f;
    CliSetSlot(3, s);
    EditSlot(3, [&](RiderSlot& slot) { slot.loadLevel = 2; });
    // The slot's state as it was handed over: the pointers are the caller's.
    static std::vector<std::vector<float>> told;
    told.clear();
    FakeEngineSetHandler(EC_CAM_SET_SLOT, [](const FakeCall* c) {
        const auto* third = static_cast<const Mat4*>(c->slots[6].p);
        told.push_back({float(c->slots[0].i), float(c->slots[1].i), float(c->slots[3].i),
                        static_cast<const Vec3*>(c->slots[2].p)->x, static_cast<const Mat4*>(c->slots[5].p)->m[3],
                        third ? third->m[3] : -1.0f, static_cast<const Vec3*>(c->slots[7].p)->z, c->slots[8].f,
                        c->slots[9].f});
        return 0;
    });
    RplCameraFeedSlots();
    // slot, type, surface, x, second matrix's x, helmet's x (-1 none),
    // velocity z, distance, lateral
    const std::vector<std::vector<float>> want = {
        {5, 1, 1, 4.0f, 2.0f, 7.0f, 30.0f, 0.0f, 4.0f},
        {6, 1, 1, 4.0f, 2.0f, -1.0f, 30.0f, 0.0f, 4.0f},
        {7, 0, 0, 400.0f, 1.0f, -1.0f, 30.0f, 0.0f, 0.0f},
    };
    EXPECT_EQ(told, want);
}

TEST_F(RplCamerasTest, HeadTrackedAndFollowingViews)
{
    // The track cameras' view becomes the free roam's start.
    FakeEngineSetHandler(EC_CAM_UPDATE, [](const FakeCall* c) {
        CameraView* v = static_cast<CameraView*>(Out(c, 2));
        Mat4Identity(&v->matrix);
        Mat4RotateY(&v->matrix, 90.0f);
        v->matrix.m[3] = 1.0f;
        v->matrix.m[7] = 2.0f;
        v->matrix.m[11] = 3.0f;
        v->fov = 50.0f;
        return 0;
    });
    Run(1, -1, 0.0f, 1);
    const ReplayFreeRoamCamera& f = gReplayCameras.freeRoam;
    EXPECT_FLOAT_EQ(f.position[0], 1.0f);
    EXPECT_FLOAT_EQ(f.position[2], 3.0f);
    EXPECT_NEAR(f.yaw, 90.0f, 1e-3f);
    EXPECT_EQ(FakeEngineLastCall(EC_GL_SET_STEREO)->slots[0].i, 0);
    EXPECT_EQ(FakeEngineLastCall(EC_SYS_VR_FREEZE_POSE)->slots[0].i, 1);

    // With a headset: the sixth entry, in stereo, turned by the head's yaw.
    list_.vr = 1;
    sHeadAngles[0] = MTH_HALF_PI_F;
    const CameraView v = Run(6, RPLY_ROTATERIGHT, 0.0f, 1);
    EXPECT_EQ(FakeEngineLastCall(EC_GL_SET_STEREO)->slots[0].i, 1);
    EXPECT_EQ(FakeEngineLastCall(EC_SYS_VR_FREEZE_POSE)->slots[0].i, 0);
    EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_GL_SET_HEAD_MATRIX)->slots[1].f, 1.4f);
    // Free-roam yaw 90 and head yaw 90: looking along -z.
    EXPECT_NEAR(v.matrix.m[10], -1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(v.fov, f.fov);
}

} // namespace
