/*
 * Checks where each camera rig puts the eye and which way it looks: static and dynamic onboard,
 * external, motion platform, and the views after a fall or with a headset. A test sets profile
 * settings and bike telemetry, selects a view with LoadAt or ViewLoad, and compares the camera
 * that Frame() returns with values worked out by hand. Settings and telemetry are changed between
 * frames without loading again, so the rigs have to read them afresh on each frame. Each load is
 * matched by a ViewSave before the next load or the end of the test.
 */
#include "tests/game/ontrack/view_fixture.h"

namespace {

class ViewRigsTest : public ViewTestBase {};

TEST_F(ViewRigsTest, TravelBasisTurnsFromHeadingToTravelBetweenFiveAndTenMetresPerSecond)
{
    gProfileSettings.viewMode = 1;
    // Without pitch the forward axis stays level, so only the turn of the basis shows in it.
    gProfileSettings.pitch = 0;
    LoadAt(VIEW_STATIC_ONBOARD);
    struct Case {
        float speed; // sideways along +X; the bike heads +Z
        Vec3 forward;
    };
    // The sine and cosine of 45 degrees. At 7.5 m/s the basis is halfway between 5 and 10, so it
    // has turned half of the 90 degrees from heading to travel.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {{3, {0, 0, 1}}, {7.5f, {h, 0, h}}, {10, {1, 0, 0}}, {20, {1, 0, 0}}};
    for (const Case& c : cases) {
        bike.motionHistory[4][0] = c.speed;
        EXPECT_VEC3_NEAR(Axis(Frame().matrix, 2), c.forward.x, c.forward.y, c.forward.z, 1e-5) << c.speed;
    }
    // Vertical travel is no direction of travel.
    bike.motionHistory[4][0] = 0;
    bike.motionHistory[4][1] = 30;
    EXPECT_VEC3_NEAR(Axis(Frame().matrix, 2), 0, 0, 1, 1e-5);
    ViewSave();
}

TEST_F(ViewRigsTest, TiltDecidesWhetherTheHorizonRollsWithTheBike)
{
    gProfileSettings.pitch = 0;
    // Both poses lean alike because the rigs read different ones: the static rig the camera pose,
    // the dynamic one the rider's view pose.
    SetPose(bike.tCamPose, 0, 1, 0, 0, 30); // leaning 30 degrees
    SetPose(bike.riderViewPose, 0, 1, 0, 0, 30);
    for (int view : {VIEW_DYNAMIC_ONBOARD, VIEW_STATIC_ONBOARD}) {
        LoadAt(view);
        // Tilt is the share of the lean that reaches the image: 0 keeps the horizon level, 1
        // passes on all 30 degrees and 0.5 gives 15.
        gProfileSettings.tilt = 0;
        EXPECT_VEC3_NEAR(Axis(Frame().matrix, 0), 1, 0, 0, 1e-5) << view;
        gProfileSettings.tilt = 1;
        EXPECT_VEC3_NEAR(Axis(Frame().matrix, 0), std::cos(30 * kDeg), std::sin(30 * kDeg), 0, 1e-5) << view;
        gProfileSettings.tilt = 0.5f;
        EXPECT_VEC3_NEAR(Axis(Frame().matrix, 0), std::cos(15 * kDeg), std::sin(15 * kDeg), 0, 1e-5) << view;
        ViewSave();
    }
}

TEST_F(ViewRigsTest, DynamicOnboardEyeFollowsTheRidersBody)
{
    gProfileSettings.pitch = 1;
    // The eye is at the end of a neck about 0.499 m long, hinged at the seat point. Upright at 45
    // degrees it is about 0.353 m above and 0.353 m ahead of that point.
    const float neck = 0.68f * 0.7333f;
    struct Case {
        float foreAft;
        float neckDeg;
        float back; // seat point moved back
        float pitch;
    };
    const Case cases[] = {
        {0, 45, 0, 25},               // upright
        {2, 25, 0.15f * 0.7333f, 15}, // crouched: about 0.11 m back
        {-1, 50, 0, 20},              // braking
        {1, 35, 0, 20},               //
    };
    LoadAt(VIEW_DYNAMIC_ONBOARD);
    // The first value moves the seat point forward and the second up, so the eye's height starts
    // from -0.01 and its z from 0.02.
    const float seat[2] = {0.02f, -0.01f};
    for (const Case& c : cases) {
        bike.riderPitch = c.foreAft;
        const ViewCamera cam = Frame(0, 0, seat);
        const float n = c.neckDeg * kDeg;
        EXPECT_VEC3_NEAR(Position(cam.matrix), 0, -0.01f + neck * std::sin(n), 0.02f - c.back + neck * std::cos(n),
                         1e-5)
            << c.foreAft;
        EXPECT_VEC3_NEAR(Axis(cam.matrix, 2), 0, -std::sin(c.pitch * kDeg), std::cos(c.pitch * kDeg), 1e-5);
        EXPECT_EQ(cam.kind, VIEW_KIND_ONBOARD);
        EXPECT_FLOAT_EQ(cam.fov, 65.0f);
    }
    // Looking back: the seat 0.3 m back, the neck at 45 and the eye turned round.
    bike.riderPitch = 2;
    // The rider is still crouched, so the crouch's 0.11 m back remains and the 0.3 m is added to
    // it: z is about 0.02 - 0.11 - 0.3 + 0.353 = -0.037. The view direction is level although
    // pitch is 1.
    const ViewCamera back = Frame(1, 0, seat);
    EXPECT_VEC3_NEAR(Position(back.matrix), 0, -0.01f + neck * std::sin(45 * kDeg),
                     0.02f - 0.15f * 0.7333f - 0.3f + neck * std::cos(45 * kDeg), 1e-5);
    EXPECT_VEC3_NEAR(Axis(back.matrix, 2), 0, 0, -1, 1e-5);
    // The braking shift only with "dynamic_shift": 1 g of deceleration moves
    // the eye 0.025 m forward.
    bike.riderPitch = 0;
    bike.motionHistory[2][2] = -1;
    // Taken with the deceleration already set but the shift still off, so the difference below is
    // the shift alone.
    const float z0 = Position(Frame(0, 0, seat).matrix).z;
    gProfileSettings.dynamicShift = 1;
    EXPECT_NEAR(Position(Frame(0, 0, seat).matrix).z - z0, 0.025f, 1e-5);
    ViewSave();
}

TEST_F(ViewRigsTest, StaticOnboardEyeSitsOnTheCameraPoint)
{
    gProfileSettings.pitch = 0.5f;
    SetPose(bike.tCamPose, 0.1f, 1.0f, 0.3f, 0, 0);
    LoadAt(VIEW_STATIC_ONBOARD);
    const float seat[2] = {0.05f, 0.02f};
    ViewCamera cam = Frame(0, 0, seat);
    // The seat offset is added to the camera point: 1.0 + 0.02 up and 0.3 + 0.05 forward. The view
    // pitch is 25 degrees times the setting of 0.5.
    EXPECT_VEC3_NEAR(Position(cam.matrix), 0.1f, 1.02f, 0.35f, 1e-5);
    EXPECT_VEC3_NEAR(Axis(cam.matrix, 2), 0, -std::sin(12.5f * kDeg), std::cos(12.5f * kDeg), 1e-5);
    // This setting raises the eye by 0.035 m and moves it 0.05 m back from the position checked
    // above.
    gProfileSettings.staticOffset = 1;
    EXPECT_VEC3_NEAR(Position(Frame(0, 0, seat).matrix), 0.1f, 1.055f, 0.30f, 1e-5);
    // The acceleration shift always, held to its limits.
    bike.motionHistory[2][0] = 10;
    bike.motionHistory[2][1] = -1;
    // The offsets move the eye in the camera base, unturned by the head.
    EXPECT_VEC3_NEAR(Position(Frame(0, 0, seat).matrix), 0.1f + 0.045f, 1.055f + 0.015f, 0.30f, 1e-5);
    ViewSave();
}

TEST_F(ViewRigsTest, ExternalRigDefaultsAndDynamicDistance)
{
    LoadAt(VIEW_EXTERNAL);
    bike.wheels[0].contactPoint[0] = bike.wheels[1].contactPoint[0] = 2.0f;
    gProfileSettings.extDynamic = 0;
    const ViewCamera cam = Frame();
    EXPECT_FLOAT_EQ(cam.fov, 75.0f);
    EXPECT_EQ(cam.kind, VIEW_KIND_EXTERNAL);
    EXPECT_EQ(cam.onboard, 0);
    EXPECT_VEC3_NEAR(Position(cam.matrix), 2, 1.65f, -3.3f, 1e-5);
    // The eye is 3.3 m behind the wheels' midpoint and looks down by this angle, so its line of
    // sight passes over the midpoint 0.3 m below eye height, at 1.35 m.
    const float p0 = std::atan2(0.3f, 3.3f); // about 5.19 degrees
    EXPECT_NEAR(p0 / kDeg, 5.194f, 1e-3);
    EXPECT_VEC3_NEAR(Axis(cam.matrix, 2), 0, -std::sin(p0), std::cos(p0), 1e-5);

    gProfileSettings.extDynamic = 1;
    struct Case {
        float speed;
        float braking; // slot-2 longitudinal acceleration, g
        float z;
    };
    // The camera stands 3.1 m back at rest and 3.3 m at 15 m/s. Braking draws it in, to 3.0 m, and
    // speed with acceleration lets it out to 3.6 m.
    const Case cases[] = {{0, 0, -3.1f}, {15, 0, -3.3f}, {0, -0.9f, -3.0f}, {30, 0.9f, -3.6f}};
    for (const Case& c : cases) {
        bike.speed = c.speed;
        // The speed is given both as a number and as forward travel, so the two agree whichever
        // the rig reads.
        bike.motionHistory[4][2] = c.speed;
        bike.motionHistory[2][2] = c.braking;
        const Vec3 at = Position(Frame().matrix);
        EXPECT_NEAR(at.z, c.z, 1e-5) << c.speed;
    }
    // Looking back turns the basis round and keeps the head's pitch.
    bike.speed = 0;
    bike.motionHistory[4][2] = 0;
    bike.motionHistory[2][2] = 0;
    gProfileSettings.extDynamic = 0;
    // The eye is 3.5 m ahead, not the mirror image of 3.3 m behind. A pitch worked out for that
    // distance would be smaller than p0, so keeping p0 is a rule of its own.
    const ViewCamera back = Frame(1);
    EXPECT_VEC3_NEAR(Position(back.matrix), 2, 1.65f, 3.5f, 1e-5);
    EXPECT_VEC3_NEAR(Axis(back.matrix, 2), 0, -std::sin(p0), -std::cos(p0), 1e-5);
    ViewSave();
}

TEST_F(ViewRigsTest, PlatformLevelImageWhileTheEyeSwings)
{
    gProfileSettings.pitch = 0;
    gProfileSettings.simPlatform = 1;
    // The platform scale of 0.5 makes a base roll of 20 degrees from this lean. The eye is 1.15 m
    // up the tilted base, at y of about 1.081; the chassis height of 0.5 does not enter.
    SetPose(bike.chassisPose, 0, 0.5f, 0, 0, 40);
    ViewLoad(1, 0);
    const float seat[2] = {0.0f, 0.0f};
    ViewCamera cam = Frame(0, 0, seat);
    EXPECT_EQ(cam.kind, VIEW_KIND_PLATFORM);
    // The base rolls by half the lean; the eye frame rolls back.
    EXPECT_VEC3_NEAR(Axis(cam.matrix, 0), 1, 0, 0, 1e-5);
    EXPECT_VEC3_NEAR(Position(cam.matrix), -1.15f * std::sin(20 * kDeg), 1.15f * std::cos(20 * kDeg), 0, 1e-5);
    // With full tilt the eye frame no longer rolls back, so the image shows the base's 20 degrees
    // while the eye stays where it was.
    gProfileSettings.tilt = 1;
    cam = Frame(0, 0, seat);
    EXPECT_VEC3_NEAR(Axis(cam.matrix, 0), std::cos(20 * kDeg), std::sin(20 * kDeg), 0, 1e-5);
    ViewSave();
}

// A headset whose pose the test scripts.
float gVrAngles[3];
float gVrPosition[3];
int gVrPresent;
// Replaces the fixture's fixed answer of no headset. The script lives in globals that keep their
// values from test to test, so each test using it sets gVrPresent, and the angles and position
// when a headset is present.
void ScriptHeadset()
{
    FakeEngineSetHandler(EC_SYS_VR_GET_HEAD_POSE, [](const FakeCall* c) {
        if (!gVrPresent)
            return 1;
        std::memcpy(const_cast<void*>(c->slots[0].p), gVrAngles, sizeof gVrAngles);
        std::memcpy(const_cast<void*>(c->slots[1].p), gVrPosition, sizeof gVrPosition);
        return 0;
    });
}

TEST_F(ViewRigsTest, FallGlideSlidesOnAndStops)
{
    ScriptHeadset();
    gVrPresent = 1;
    gVrAngles[0] = gVrAngles[1] = gVrAngles[2] = 0;
    gVrPosition[0] = gVrPosition[1] = gVrPosition[2] = 0;
    gProfileSettings.fov = 80;
    LoadAt(VIEW_DYNAMIC_ONBOARD);
    bike.velocity[2] = 20;
    bike.velocity[1] = -3; // the vertical part does not glide
    // The glide starts from the last eye position on the bike, so one frame has to run before the
    // fall.
    const Vec3 start = Position(Frame().matrix);

    bike.riderFallen = 1;
    SetPose(bike.riderViewPose, 5, -2, 9, 90, 60); // the tumbling rider is not followed
    struct Step {
        int ms;
        float distance;
        float speed;
    };
    // Twice 9.81 m/s2. From 20 m/s that stops the eye after 20 / 19.62 = 1.02 s.
    const float a = 19.62f;
    // Distances are totals from the start, not per step: 7.55 m after 0.5 s and 10.19 m after 1 s.
    // The third step runs past the stopping time and must hold the end point instead of sliding
    // backwards.
    const Step steps[] = {
        {500, 20 * 0.5f - 0.5f * a * 0.25f, 20 - a * 0.5f},
        {500, 20 * 1.0f - 0.5f * a * 1.0f, 20 - a * 1.0f},
        {500, 400 / (2 * a), 0}, // stopped after about 1.02 s, 10.19 m on
        {1000, 400 / (2 * a), 0},
    };
    for (const Step& s : steps) {
        gGameClocks.frameMs = s.ms;
        const ViewCamera cam = Frame();
        EXPECT_EQ(cam.kind, VIEW_KIND_EXTERNAL);
        // The glide keeps the onboard field of view from the profile, although its kind is
        // external; the external view proper has 75.
        EXPECT_FLOAT_EQ(cam.fov, 80.0f);
        EXPECT_EQ(cam.onboard, 1);
        EXPECT_VEC3_NEAR(Position(cam.matrix), start.x, start.y, start.z + s.distance, 1e-3);
        EXPECT_VEC3_NEAR(cam.velocity, 0, 0, s.speed, 1e-3);
    }
    EXPECT_NEAR(400 / (2 * a), 10.19f, 0.01f);
    // Back on the bike the glide starts again from its new base.
    bike.riderFallen = 0;
    SetIdentity(bike.riderViewPose);
    // This frame on the bike ends the old glide and records the new base; without it the next fall
    // would have no fresh start. After 100 ms at 20 m/s the eye is 2 - 0.098 = 1.902 m on.
    Frame();
    bike.riderFallen = 1;
    gGameClocks.frameMs = 100;
    EXPECT_NEAR(Position(Frame().matrix).z, start.z + 2 - 0.5f * a * 0.01f, 1e-3);
    ViewSave();
}

// The glide belongs to the headset. Without one, a fall from an onboard view gives the same eye
// and field of view as the external rig.
TEST_F(ViewRigsTest, FallenWithoutHeadsetIsTheExternalView)
{
    ScriptHeadset();
    gVrPresent = 0;
    LoadAt(VIEW_STATIC_ONBOARD);
    gProfileSettings.extDynamic = 0;
    bike.riderFallen = 1;
    const ViewCamera cam = Frame();
    EXPECT_EQ(cam.kind, VIEW_KIND_EXTERNAL);
    EXPECT_FLOAT_EQ(cam.fov, 75.0f);
    EXPECT_VEC3_NEAR(Position(cam.matrix), 0, 1.65f, -3.3f, 1e-5);
    ViewSave();
}

TEST_F(ViewRigsTest, HeadsetPoseTurnsTheOnboardHeadAndSetsTheReference)
{
    ScriptHeadset();
    gVrPresent = 1;
    gProfileSettings.pitch = 0.5f; // the static rig's base pitch 12.5 stays under the headset's
    // A quarter turn takes the view from +Z to +X, while the rig's 12.5 degrees downward stay as
    // they were.
    gVrAngles[0] = 90 * kDeg;
    gVrAngles[1] = gVrAngles[2] = 0;
    gVrPosition[0] = 0.1f;
    gVrPosition[1] = gVrPosition[2] = 0;
    static float sReference[16];
    static float sValue;
    FakeEngineSetHandler(EC_GL_SET_HEAD_MATRIX, [](const FakeCall* c) {
        std::memcpy(sReference, c->slots[0].p, sizeof sReference);
        sValue = c->slots[1].f;
        return 1; // no runtime takes it
    });
    LoadAt(VIEW_STATIC_ONBOARD);
    // Counted after loading, so exactly one reference matrix must come from the single frame that
    // follows.
    const int refs = FakeEngineCountOf(EC_GL_SET_HEAD_MATRIX);
    const ViewCamera cam = Frame(1); // look-back plays no part with a headset
    EXPECT_VEC3_NEAR(Axis(cam.matrix, 2), std::cos(12.5f * kDeg), -std::sin(12.5f * kDeg), 0, 1e-5);
    // The head's 0.1 m sideways is applied in the camera base; if the head's own turn were applied
    // to it, it would point along z.
    EXPECT_VEC3_NEAR(Position(cam.matrix), 0.1f, 0, 0, 1e-5);
    ASSERT_EQ(FakeEngineCountOf(EC_GL_SET_HEAD_MATRIX), refs + 1);
    EXPECT_NEAR(sReference[7], -0.15f, 1e-6);
    EXPECT_NEAR(sReference[11], 1.1f, 1e-6);
    EXPECT_FLOAT_EQ(sValue, 1.5f);
    ViewSave();
}

} // namespace
