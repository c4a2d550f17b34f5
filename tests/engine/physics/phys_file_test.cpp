// Pose and distance helpers, the packed pose, and the double and curve
// readers with the curves a file can get wrong.
#include "engine/physics/phys_file.h"

#include "engine/core/mem.h"
#include "engine/core/rotation.h"
#include "tests/engine/core/maths_expect.h"
#include "tests/engine/physics/cfg_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Gives each test its own ODE world on top of the config folder set up by the base fixture. The
// library must be initialised before the world is created, and teardown runs in reverse: world,
// library, base. Destroying the world also destroys the bodies and joints in it, so the tests free
// neither.
class PhysFileTest : public CfgFolderTest {
protected:
    void SetUp() override
    {
        CfgFolderTest::SetUp();
        dInitODE2(0);
        world_ = dWorldCreate();
    }
    void TearDown() override
    {
        dWorldDestroy(world_);
        dCloseODE();
        CfgFolderTest::TearDown();
    }
    // The body belongs to world_ and starts unrotated and at rest, as ODE creates it.
    dBodyID Body(float x, float y, float z)
    {
        dBodyID b = dBodyCreate(world_);
        dBodySetPosition(b, x, y, z);
        return b;
    }
    dWorldID world_ = nullptr;
};

TEST_F(PhysFileTest, BodyPoseWithOffsetRoundTrips)
{
    Mat4 pose;
    Mat4FromEuler(&pose, 10.0f, 30.0f, -20.0f);
    Mat4AddTranslation(&pose, 1.0f, 2.0f, 3.0f);
    const Vec3 offset{0.1f, 0.2f, -0.5f};
    dBodyID b = Body(0, 0, 0);
    // The velocities start non-zero so that the zero sum checked below shows that placing the body
    // also stops it; left alone they would add up to 21.
    dBodySetLinearVel(b, 1, 2, 3);
    dBodySetAngularVel(b, 4, 5, 6);

    PhySetBodyPose(b, &pose, &offset);
    // The body origin lies at the offset point of the pose.
    Vec3 want;
    Mat4TransformPoint(&want, &pose, &offset);
    const dReal* p = dBodyGetPosition(b);
    ExpectVecNear(Vec3{p[0], p[1], p[2]}, want.x, want.y, want.z);
    const dReal* v = dBodyGetLinearVel(b);
    const dReal* w = dBodyGetAngularVel(b);
    EXPECT_EQ(v[0] + v[1] + v[2] + w[0] + w[1] + w[2], 0.0f);

    Mat4 back;
    PhyGetBodyMatrix(b, &back, &offset);
    ExpectMatNear(back, pose);
    // Without an offset the matrix carries the body's own origin, so its x translation, m[3], is
    // the transformed offset point and not the pose's 1.0.
    PhyGetBodyMatrix(b, &back, nullptr);
    EXPECT_NEAR(back.m[3], want.x, 1e-5f);
    EXPECT_EQ(back.m[15], 1.0f);
}

TEST_F(PhysFileTest, BodyPoseWithOffsetIsTheGeneralProductToTheBit)
{
    // Signed zeros in the rotation and the offset, and a far position: the
    // shortcut must give what the full product with the shift gives.
    dBodyID b = Body(1e6f, -0.0f, 3.25f);
    const dReal q[4] = {0.0f, -0.0f, 1.0f, -0.0f}; // half a turn about y
    dBodySetQuaternion(b, q);
    // The last offset dwarfs the position: the half turn gives x = 1e30 + 1e6, which rounds to
    // 1e30 in a float, so the shortcut has to round as the full product does.
    for (const Vec3& offset : {Vec3{0.0f, -0.0f, 0.0f}, Vec3{-0.0f, 0.5f, -1e-7f}, Vec3{1e30f, -3.0f, 7.5f}}) {
        Mat4 plain, shift, want, got;
        // The expected matrix is the body's plain pose times a translation by the negated offset,
        // worked out through the general multiply.
        PhyGetBodyMatrix(b, &plain, nullptr);
        Mat4Identity(&shift);
        Mat4AddTranslation(&shift, -offset.x, -offset.y, -offset.z);
        Mat4Mul(&want, &plain, &shift);
        PhyGetBodyMatrix(b, &got, &offset);
        // Comparing with == would treat 0.0 and -0.0 as equal. The sign loop reports which element
        // differs; the memcmp after it covers the remaining bits.
        for (int i = 0; i < 16; i++)
            EXPECT_EQ(std::signbit(got.m[i]), std::signbit(want.m[i])) << i;
        EXPECT_EQ(memcmp(&got, &want, sizeof(Mat4)), 0);
    }
}

TEST_F(PhysFileTest, CompactPoseKeepsForeignFloats)
{
    Mat4 m;
    Mat4FromEuler(&m, 0.0f, 90.0f, 0.0f);
    Mat4AddTranslation(&m, 4.0f, 5.0f, 6.0f);
    CompactPose pose;
    // Element 0 of each group belongs to someone else, so it gets a distinct marker, 100 to 103,
    // that packing the pose must leave in place.
    for (int g = 0; g < 4; g++)
        pose.group[g][0] = 100.0f + g; // e.g. a mass record's mass and pads
    PhyMatrixToPose(&pose, &m);
    for (int g = 0; g < 4; g++)
        EXPECT_EQ(pose.group[g][0], 100.0f + g);
    EXPECT_EQ(pose.group[0][1], 4.0f);
    EXPECT_EQ(pose.group[0][3], 6.0f);
    EXPECT_EQ(pose.group[1][3], m.m[2]);
    Mat4 back;
    PhyPoseToMatrix(&pose, &back);
    // The tolerance is zero because packing and unpacking must carry the floats over unchanged,
    // with no rounding.
    ExpectMatNear(back, m, 0.0f);
}

TEST_F(PhysFileTest, AnchorGapsAndStretch)
{
    dBodyID a = Body(0, 0, 0);
    dBodyID b = Body(1, 0, 0);
    dJointID ball = dJointCreateBall(world_, nullptr);
    dJointAttach(ball, a, b);
    // Attach before setting the anchor: ODE stores it relative to both bodies at their current
    // places, so the two anchor points coincide until a body moves.
    dJointSetBallAnchor(ball, 0.5f, 0, 0);
    dJointID hinge = dJointCreateHinge(world_, nullptr);
    dJointAttach(hinge, a, b);
    dJointSetHingeAnchor(hinge, 0.5f, 0, 0);
    dJointID dball = dJointCreateDBall(world_, nullptr);
    dJointAttach(dball, a, b);
    // The anchors sit on the two body centres, 1 apart, and that distance becomes the joint's rest
    // length.
    dJointSetDBallAnchor1(dball, 0, 0, 0);
    dJointSetDBallAnchor2(dball, 1, 0, 0);
    dJointID slider = dJointCreateSlider(world_, nullptr);
    dJointAttach(slider, a, b);
    EXPECT_NEAR(PhyJointAnchorGap(ball), 0.0f, 1e-6f);
    EXPECT_NEAR(PhyDBallStretch(dball), 0.0f, 1e-6f);

    // Moving b by (0, 0.3, 0.4) carries its anchor along, so the gap is sqrt(0.09 + 0.16) = 0.5.
    // The double ball's anchors are now sqrt(1 + 0.25) = 1.118 apart, a stretch of about 0.118.
    dBodySetPosition(b, 1.0f, 0.3f, 0.4f); // pulled 0.5 away from where the anchors met
    EXPECT_NEAR(PhyJointAnchorGap(ball), 0.5f, 1e-5f);
    EXPECT_NEAR(PhyJointAnchorGap(hinge), 0.5f, 1e-5f);
    EXPECT_NEAR(PhyDBallStretch(dball), std::sqrt(1.25f) - 1.0f, 1e-5f);
    // A slider has no anchor points, so its gap is 0 even though b has moved.
    EXPECT_EQ(PhyJointAnchorGap(slider), 0.0f);
    const Vec3 p{0, 0, 0}, q{3, 4, 0};
    EXPECT_FLOAT_EQ(PhyPointDistance(&p, &q), 5.0f);
}

TEST_F(PhysFileTest, ReadDouble)
{
    const int h = OpenCfg("d.cfg", {"Chassis/Mass = 180.5", "x = junk"});
    double d = -1.0;
    // The key is built printf-style, here "Chassis/Mass".
    EXPECT_EQ(PhyCfgReadDouble(h, &d, "%s/Mass", "Chassis"), 0);
    EXPECT_EQ(d, 180.5);
    // A key that exists with unreadable text still counts as found: status 0, value 0.0.
    EXPECT_EQ(PhyCfgReadDouble(h, &d, "x"), 0);
    EXPECT_EQ(d, 0.0);
    d = -1.0;
    // A missing key returns 1 and still writes 0.0; d is reset to -1 beforehand so that the write
    // shows.
    EXPECT_EQ(PhyCfgReadDouble(h, &d, "Chassis/Missing"), 1);
    EXPECT_EQ(d, 0.0);
    d = -1.0;
    // A 200-character key that the file lacks ends the same way as a short missing one.
    EXPECT_EQ(PhyCfgReadDouble(h, &d, "%s", std::string(200, 'k').c_str()), 1);
    EXPECT_EQ(d, 0.0);
}

// One curve to read and its expected outcome. The points are listed in ascending x, and are empty
// for a refused curve; a null named means the read must log nothing.
struct CurveCase {
    const char* prefix;
    int status;
    std::vector<CurvePoint> points;
    const char* named; // what the refusal's line says, from its key on
};

TEST_F(PhysFileTest, ReadCurve)
{
    const int h = OpenCfg("e.cfg", {
                                       "torque/numpoints = 3",
                                       "torque/point0 = 100, 10",
                                       "torque/point1 = 200, 30",
                                       "torque/point2 = 300, 20",
                                       // Written out of order: read sorted.
                                       "brake/numpoints = 3",
                                       "brake/point0 = 50, -1",
                                       "brake/point1 = 10, -5",
                                       "brake/point2 = 30, -2",
                                       // A point that is not there reads 0, 0.
                                       "gap/numpoints = 2",
                                       "gap/point1 = 5, 1",
                                       "twice/numpoints = 3",
                                       "twice/point0 = 1, 1",
                                       "twice/point1 = 4, 1",
                                       "twice/point2 = 1.0, 2",
                                       "neg/numpoints = -1",
                                       "many/numpoints = 1001",
                                       "one/numpoints = 1",
                                       "one/point0 = 7, 8",
                                   });
    // A prefix without numpoints is an empty curve, not an error. The x values 1 and 1.0 clash
    // because they are compared as numbers, while the message quotes the file's text. The count
    // 1001 is one past the limit.
    const CurveCase cases[] = {
        {"torque", 0, {{100, 10}, {200, 30}, {300, 20}}, nullptr},
        {"brake", 0, {{10, -5}, {30, -2}, {50, -1}}, nullptr},
        {"gap", 0, {{0, 0}, {5, 1}}, nullptr},
        {"one", 0, {{7, 8}}, nullptr},
        {"missing", 0, {}, nullptr},
        // The reader names what it refuses, the value as the file writes it.
        {"twice", 1, {}, "twice/point2 = 1.0, 2: shares its x with twice/point0 = 1, 1;"},
        {"neg", 1, {}, "neg/numpoints = -1: must lie between 0 and 1000;"},
        {"many", 1, {}, "many/numpoints = 1001: must lie between 0 and 1000;"},
    };
    for (const CurveCase& c : cases) {
        // The table starts with junk counts and a pointer that was never allocated, so the reader
        // must overwrite all three fields without freeing or following the old pointer.
        CurveTable curve{99, 99, reinterpret_cast<CurvePoint*>(&curve)};
        testing::internal::CaptureStderr();
        EXPECT_EQ(PhyCfgReadCurve(&curve, h, "%s", c.prefix), c.status) << c.prefix;
        const std::string log = testing::internal::GetCapturedStderr();
        if (c.named)
            EXPECT_NE(log.find(std::string("e.cfg: ") + c.named), std::string::npos) << c.prefix << "\n" << log;
        else
            EXPECT_EQ(log, "") << c.prefix;
        // The flags are set on refused and empty curves too.
        EXPECT_EQ(curve.flags, CURVE_CUBIC | CURVE_EXTRAPOLATE) << c.prefix;
        // This has to be an ASSERT: the loop below indexes the expected points by curve.count.
        ASSERT_EQ(curve.count, static_cast<int>(c.points.size())) << c.prefix;
        EXPECT_EQ(curve.points == nullptr, c.points.empty()) << c.prefix;
        for (int i = 0; i < curve.count; i++) {
            EXPECT_EQ(curve.points[i].x, c.points[i].x) << c.prefix << i;
            EXPECT_EQ(curve.points[i].y, c.points[i].y) << c.prefix << i;
        }
        // The caller owns the points and releases them through the engine's allocator.
        MemFree(curve.points);
    }
    // Memory running out leaves an empty table, and says so.
    CurveTable curve{};
    testing::internal::CaptureStderr();
    // The torque curve read successfully above, so the forced allocation failure is what makes it
    // fail here. The -1 afterwards lifts the failure again before other code allocates.
    MemFailAfter(0);
    EXPECT_EQ(PhyCfgReadCurve(&curve, h, "torque"), 1);
    MemFailAfter(-1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("e.cfg: torque/numpoints = 3: no memory for the curve's points"), std::string::npos) << log;
    EXPECT_EQ(curve.count, 0);
    EXPECT_EQ(curve.points, nullptr);
}

} // namespace
