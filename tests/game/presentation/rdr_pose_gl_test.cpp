// The demo bike and rider posed through the real engine: loaded by the
// model loaders, posed from telemetry and brought up to date by the scene's
// instance update (animation tracks, then the links). Whatever the body
// does, the wrists end on the grips; a pulled lever comes back to its grip.
#include "engine/core/maths.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/mdl_nodes.h"
#include "game/presentation/rdr_visual.h"
#include "tests/engine/render/gl_fixture.h"
#include "tests/game/presentation/bgfx_fixture.h"

#include <cmath>

namespace {

constexpr Vec3 kHeadJoint = {0, 0.820f, 1.13564f};
constexpr Vec3 kRiderPoint = {0, 0.830f, 0.460f};
constexpr float kRake = 24;

class RdrPoseEngine : public GlLayerTest {
protected:
    void SetUp() override
    {
        GlLayerTest::SetUp();
        Open(64, 64);
        MdlInit();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        for (int op = EC_MDL_CREATE_FROM_FILE_SIMPLE; op <= EC_SHW_SINGLE_ADD_CASTER_ANIMATED; op++)
            FakeEnginePassThroughUnrecorded(op);
        bgfxfix::MakeDemoTree();
        bgfxfix::AddBike("demo1000");
        bgfxfix::AddTyre("demo_slicks");
        bgfxfix::AddRider("demo_racer");
        bgfxfix::AddHelmet("demo_helmet");
        bgfxfix::AddAnimation("demo_road");
        int cfg = 0;
        ASSERT_EQ(EngCfgOpen(&cfg, "bikes\\demo1000\\gfx.cfg"), 0);
        char tyres[ENG_CFG_TEXT_SIZE] = {};
        EngCfgReadString(cfg, tyres, "tyres");
        BgfxLoadBikeModel(&gfx_, &gfx_.external.parts, cfg, "", "", tyres, "demo_racer", "demo_helmet", "", "",
                          "demo_road", "bikes\\demo1000", BGFX_NO_SHADOWS);
        EngCfgClose(cfg);
        ASSERT_EQ(gfx_.external.parts.riderLoaded, 1) << "build the modelgen_content target";
    }
    void TearDown() override
    {
        BgfxFreeModels(&gfx_.external.parts);
        FakeEngineStop();
        bgfxfix::FreeCatalogues();
        MdlShutdown();
        GlLayerTest::TearDown();
    }

    // The bike at rest at the origin, the steering raked about its head
    // joint and turned by steer degrees about the raked axis.
    static BikeTelemetry Standing(float steer)
    {
        BikeTelemetry t = {};
        Mat4 m;
        Mat4Identity(&m);
        std::copy(m.m, m.m + 16, t.chassisPose);
        // Head joint x turn about the axis x rake back, about the joint.
        Mat4 s, r;
        Mat4Identity(&s);
        Mat4Identity(&r);
        Mat4RotateX(&r, -kRake);
        Mat4RotateY(&r, steer);
        s = r;
        const Vec3 h = kHeadJoint;
        Vec3 turned;
        Mat4RotateVec(&turned, &r, &h);
        s.m[3] = h.x - turned.x, s.m[7] = h.y - turned.y, s.m[11] = h.z - turned.z;
        std::copy(s.m, s.m + 16, t.steerPose);
        Mat4 rider;
        Mat4Identity(&rider);
        rider.m[3] = kRiderPoint.x, rider.m[7] = kRiderPoint.y, rider.m[11] = kRiderPoint.z;
        std::copy(rider.m, rider.m + 16, t.riderPose);
        for (auto& w : t.wheels)
            std::copy(m.m, m.m + 16, w.pose);
        std::copy(m.m, m.m + 16, t.swingarmPose);
        std::copy(m.m, m.m + 16, t.frontSuspensionPose);
        t.stopRatio = 1;
        return t;
    }

    // Where a point of a node lies as the frame draws it (the node query
    // would pass the body through its tracks again, without the links).
    static Vec3 Drawn(int instance, const char* node, const Vec3& at)
    {
        int index = 0;
        MdlFindNode(&index, instance, node);
        EXPECT_NE(index, 0) << node;
        if (index == 0)
            return at;
        Vec3 out;
        Mat4TransformPoint(
            &out, reinterpret_cast<const Mat4*>(MdlFindInstance(instance)->lods[0]->nodes[index - 1].draw.world), &at);
        return out;
    }
    static float Distance(const Vec3& a, const Vec3& b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }
    // Posed and brought up to date as the frame render does.
    void Pose(const BikeTelemetry& t)
    {
        RdrPose(&gfx_, &gfx_.external.parts, &t, 0);
        MdlUpdateAllInstances();
    }
    Vec3 Grip(const BikeTelemetry& t, const BgfxHold& g)
    {
        Vec3 grip;
        Mat4TransformPoint(&grip, reinterpret_cast<const Mat4*>(t.steerPose), &g.pos);
        return grip;
    }
    // Each wrist's distance from its grip after the pose and the update.
    void Gaps(const BikeTelemetry& t, float* left, float* right)
    {
        const BgfxParts& p = gfx_.external.parts;
        Pose(t);
        const Vec3 wrist = {0, 0, 0};
        *left = Distance(Drawn(p.rider, "l_hand", wrist), Grip(t, p.leftGrip));
        *right = Distance(Drawn(p.rider, "r_hand", wrist), Grip(t, p.rightGrip));
    }

    BikeGfx gfx_{};
};

// The body sits up under braking, tucks in, hangs off either side and the
// bars turn: the arms bend and reach, and the wrists stay within a couple
// of centimetres of the grips.
TEST_F(RdrPoseEngine, TheWristsStayOnTheGrips)
{
    struct Case {
        const char* name;
        float steer, lateral, foreAft;
    } cases[] = {
        {"upright", 0, 0, 0},
        {"tucked", 0, 0, 1.5f},
        {"braking", 0, 0, -1},
        {"hung left", 0, -1, 0.5f},
        {"hung right", 0, 1, 0.5f},
        {"steered", 10, 0, 0},
        {"braking, leaned", 5, 0.8f, -0.8f},
    };
    for (const Case& c : cases) {
        BikeTelemetry t = Standing(c.steer);
        t.riderLean = c.lateral;
        t.riderPitch = c.foreAft;
        float left = 0, right = 0;
        Gaps(t, &left, &right);
        EXPECT_LT(left, 0.025f) << c.name;
        EXPECT_LT(right, 0.025f) << c.name;
    }
}

// The brake and clutch levers pivot at their inner ends: pulled, their tips
// come back towards the grips instead of swinging away from them.
TEST_F(RdrPoseEngine, PulledLeversComeBackToTheGrips)
{
    const BgfxParts& p = gfx_.external.parts;
    BikeTelemetry t = Standing(0);
    // The tips, 0.145 m out from the pivots.
    const Vec3 rightTip = {-0.145f, 0, 0}, leftTip = {0.145f, 0, 0};
    Pose(t);
    const float brakeOff = Distance(Drawn(p.steer, "brake_lever", rightTip), Grip(t, p.rightGrip));
    const float clutchOff = Distance(Drawn(p.steer, "clutch_lever", leftTip), Grip(t, p.leftGrip));
    t.frontBrakeInput = 1;
    t.clutchInput = 1;
    Pose(t);
    const float brakeOn = Distance(Drawn(p.steer, "brake_lever", rightTip), Grip(t, p.rightGrip));
    const float clutchOn = Distance(Drawn(p.steer, "clutch_lever", leftTip), Grip(t, p.leftGrip));
    EXPECT_LT(brakeOn, brakeOff - 0.01f);
    EXPECT_LT(clutchOn, clutchOff - 0.01f);
}

} // namespace
