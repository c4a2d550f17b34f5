// The bike's half of the pose against the recording engine: shock and
// clutch, the tyres' shadow helpers, the tread's dirt layers, the pedal,
// shock and chain links, the chain's scroll and the physics debug shapes.
#include <cmath>

#include "game/presentation/rdr_visual.h"
#include "game/shell/settings.h"
#include "tests/game/presentation/pose_fixture.h"

namespace {

using namespace posefix;

class RdrPoseBike : public ::testing::Test {
protected:
    void SetUp() override
    {
        gGlobalSettings.debugLinks = 0;
        gGlobalSettings.debugPhysics = 0;
        parts_ = FullParts();
        parts_.riderLoaded = 0;
        tel_ = UprightTelemetry();
    }
    void TearDown() override
    {
        gGlobalSettings.debugLinks = 0;
        gGlobalSettings.debugPhysics = 0;
        FakeEngineStop();
    }
    void Pose()
    {
        StartPoseLog();
        EXPECT_EQ(RdrPose(&owner_, &parts_, &tel_, 0), 0);
    }
    BikeGfx owner_ = {};
    BgfxParts parts_ = {};
    BikeTelemetry tel_ = {};
};

TEST_F(RdrPoseBike, TheShockSlidesAlongItsAxisAndTheClutchTurnsWholeTurns)
{
    // Mounts 0.4 apart against a reference of 0.3, scaled by 2.
    tel_.linkagePoints[1][1] = 0.4f;
    tel_.drivelineSpeeds[1] = 10.25f;
    struct Case {
        int axis;
        const char* offset;
    } cases[] = {
        {BGFX_AXIS_Y | BGFX_AXIS_NEG, "NodeOffset 1 31 0.0000 -0.2000 0.0000"},
        {BGFX_AXIS_X, "NodeOffset 1 31 0.2000 0.0000 0.0000"},
        {BGFX_AXIS_Z, "NodeOffset 1 31 0.0000 0.0000 0.2000"},
        {3, nullptr},
    };
    for (const Case& c : cases) {
        parts_.shockSlideAxis = c.axis;
        Pose();
        EXPECT_EQ(LinesOf("NodeOffset"), c.offset ? std::vector<std::string>{c.offset} : std::vector<std::string>{});
    }
    EXPECT_EQ(LinesOf("NodeRotation 1 30"), std::vector<std::string>{"NodeRotation 1 30 3690.0000 0.0000 0.0000"});
}

TEST_F(RdrPoseBike, ShadowHelpersStandUprightUnderTheTyre)
{
    // A wheel leaned by 30 degrees about its forward axis, centre 0.3 up.
    const float c = std::cos(static_cast<float>(M_PI) / 6), s = std::sin(static_cast<float>(M_PI) / 6);
    const float lean[16] = {c, -s, 0, 0, s, c, 0, 0.3f, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(tel_.wheels[0].pose, lean, sizeof lean);
    tel_.wheels[1].pose[7] = 0.3f;
    for (BikeTelemetryWheel& w : tel_.wheels) {
        w.loadedRadius = 0.28f;
        w.torusRadius = 0.06f;
    }
    Pose();
    // 0.22 in from the centre along the tilted up axis, then lowered by the
    // section radius.
    EXPECT_EQ(LinesOf("SetMatrix 6"), std::vector<std::string>{"SetMatrix 6 [1.0000 0.0000 0.0000 0.1100 0.0000 "
                                                               "1.0000 0.0000 0.0495 0.0000 0.0000 1.0000 0.0000]"});
    EXPECT_EQ(LinesOf("SetMatrix 7"), std::vector<std::string>{"SetMatrix 7 [1.0000 0.0000 0.0000 0.0000 0.0000 "
                                                               "1.0000 0.0000 0.0200 0.0000 0.0000 1.0000 0.0000]"});
    // A wheel lying flat has no upright frame: its helper stays where it was.
    const float flat[16] = {0, -1, 0, 0, 1, 0, 0, 0.3f, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(tel_.wheels[0].pose, flat, sizeof flat);
    Pose();
    EXPECT_TRUE(LinesOf("SetMatrix 6").empty());
}

TEST_F(RdrPoseBike, TreadLayersShowDirtAboveTheirThresholds)
{
    tel_.wheels[1].spin = 30; // blur step 1
    const float layers[][3] = {{0.1f, 0.11f, 0.7f}, {0.71f, 0, 1}};
    const std::vector<std::string> expected[] = {
        {"LayerFrame 5 43 0 0", "LayerFrame 5 43 1 2", "LayerFrame 5 43 2 2"},
        {"LayerFrame 5 43 0 5", "LayerFrame 5 43 1 0", "LayerFrame 5 43 2 5"},
    };
    for (int n = 0; n < 2; n++) {
        // Grass, sand and soil; the marbles show nothing.
        tel_.wheels[1].tyrePickups[0] = 1;
        for (int k = 0; k < 3; k++)
            tel_.wheels[1].tyrePickups[1 + k] = layers[n][k];
        Pose();
        EXPECT_EQ(LinesOf("LayerFrame 5"), expected[n]);
    }
}

TEST_F(RdrPoseBike, PedalShockAndChainLinksFollowTheirCarriers)
{
    tel_.chassisPose[3] = 1; // the chassis 1 m along x
    tel_.swingarmPose[7] = 2;
    tel_.linkagePose1[11] = 3;
    struct Case {
        int linkage, noRot;
        const char* shock;
        const char* chain;
    } cases[] = {
        {0, 0, "Link 1 61 1 (0.0000 2.1000 0.0500) (1.0000 0.0000 0.0000) (1.0000 0.0000 0.0000) 0.0000",
         "Link 3 62 1 (1.0000 0.3500 0.1000) (-1.0000 0.0000 0.0000) (-1.0000 0.0000 0.0000) 0.0000"},
        {3, 1, "Link 1 61 1 (0.0000 0.1000 3.0500) (1.0000 0.0000 0.0000) (1.0000 0.0000 0.0000) 0.0000",
         "Link 3 62 1 (1.0000 0.3500 0.1000) - - 0.0000"},
        {5, 1, nullptr, "Link 3 62 1 (1.0000 0.3500 0.1000) - - 0.0000"},
    };
    for (const Case& c : cases) {
        tel_.rearSuspensionType = c.linkage;
        parts_.chainNoRot = c.noRot;
        Pose();
        EXPECT_EQ(LinesOf("Link 1 60"), std::vector<std::string>{"Link 1 60 1 (1.0000 0.3000 -0.2000) - - 0.0000"});
        EXPECT_EQ(LinesOf("Link 1 61"), c.shock ? std::vector<std::string>{c.shock} : std::vector<std::string>{});
        EXPECT_EQ(LinesOf("Link 3 62"), std::vector<std::string>{c.chain});
    }
}

TEST_F(RdrPoseBike, TheChainScrollsByTheWheelsTurnOnTheSwingArm)
{
    // The swing arm turned by 10 degrees, the wheel by 50 more on it.
    Mat4 arm, wheel;
    Mat4Identity(&arm);
    Mat4RotateX(&arm, 10);
    wheel = arm;
    Mat4RotateX(&wheel, 50);
    std::memcpy(tel_.swingarmPose, arm.m, sizeof arm.m);
    std::memcpy(tel_.wheels[1].pose, wheel.m, sizeof wheel.m);
    tel_.wheels[1].spin = -70;
    struct Case {
        int axis;
        const char* offset;
    } cases[] = {
        {0, "UvOffset 3 44 25.0000 0.0000"},
        {1, "UvOffset 3 44 0.0000 25.0000"},
        {2, "UvOffset 3 44 -25.0000 0.0000"},
        {3, "UvOffset 3 44 0.0000 -25.0000"},
    };
    for (const Case& c : cases) {
        parts_.chainAxis = c.axis;
        Pose();
        EXPECT_EQ(LinesOf("UvOffset"), std::vector<std::string>{c.offset});
        EXPECT_EQ(LinesOf("MatFrame 3 44"), std::vector<std::string>{"MatFrame 3 44 2"});
    }
}

TEST_F(RdrPoseBike, DebugShapesAreMadeOnceAndTheShockReshapedEveryFrame)
{
    gGlobalSettings.debugPhysics = 1;
    tel_.rearSuspensionType = 2;
    tel_.linkagePoints[1][1] = 0.4f;
    tel_.linkagePoints[2][2] = 0.1f;
    Pose();
    EXPECT_EQ(LinesOf("Sphere").size(), 5u);
    EXPECT_EQ(LinesOf("Cylinder"), std::vector<std::string>{"Cylinder -> 203 0.0050 0.4000 16 -65536 [1.0000 0.0000 "
                                                            "0.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 0.0000 "
                                                            "1.0000 0.0000]"});
    EXPECT_EQ(LinesOf("Box").size(), 2u);
    // The cylinder spans from the first mount to the second.
    // The cylinder's axis (its y) along the span, centred between the mounts.
    EXPECT_EQ(LinesOf("SetMatrix 203"), std::vector<std::string>{"SetMatrix 203 [0.0000 0.0000 1.0000 0.0000 0.0000 "
                                                                 "1.0000 0.0000 0.2000 -1.0000 0.0000 0.0000 0.0000]"});
    for (int model = 1; model <= 8; model++)
        EXPECT_EQ(owner_.debugModels[model - 1], 200 + model);

    tel_.linkagePoints[1][1] = 0.5f;
    Pose();
    EXPECT_TRUE(LinesOf("Sphere").empty());
    EXPECT_TRUE(LinesOf("Box").empty());
    EXPECT_EQ(LinesOf("EditPrimitive"), std::vector<std::string>{"EditPrimitive 203 0.0050 0.5000"});
}

TEST_F(RdrPoseBike, WithLinkMarkersShownTheLinksAreLeftAloneSaveTheOnesSwitchedOff)
{
    gGlobalSettings.debugLinks = 1;
    parts_ = FullParts();
    Pose();
    EXPECT_TRUE(LinesOf("Link").empty());
    // A fallen rider's links go off all the same.
    tel_.riderFallen = 1;
    Pose();
    EXPECT_EQ(LinesOf("Link").size(), 6u);
}

} // namespace
