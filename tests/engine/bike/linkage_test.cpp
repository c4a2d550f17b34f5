// Linkage geometry: every rear kind posed at known swingarm angles solves its
// measured shock length back to the angle; linkages that cannot close give 1
// and leave the angle; the motion-ratio table is finite and non-zero however
// the stroke goes; the arm front's angle round-trips likewise.
#include "engine/bike/linkage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Vec3 V(float y, float z)
{
    return {0.0f, y, z};
}

// A pivot 0.42 m up and 0.575 m ahead of the rear axle, as on the demo bike.
BikeGeometry Base(int kind)
{
    BikeGeometry g = {};
    g.rearKind = kind;
    g.chassisRsuspMin = V(0.415f, 0.575f);
    g.chassisRsuspMax = V(0.425f, 0.575f);
    g.rsuspJoint = V(0.42f, 0.575f);
    g.rearLength = 0.05f;
    return g;
}

// The demo bike's direct shock.
BikeGeometry Classic()
{
    BikeGeometry g = Base(BIKE_REAR_CLASSIC);
    g.shockChassis = V(0.6837f, 0.3350f);
    g.shockSwingarm = V(0.3686f, 0.2794f);
    g.shockMinLength = 0.255f;
    g.rearLength = 0.065f;
    return g;
}

// Rocker under the pivot, pulled by a rod from the swingarm's underside; the
// shock lies between the rocker and a frame lug behind it.
BikeGeometry RockerChassis()
{
    BikeGeometry g = Base(BIKE_REAR_ROCKER_CHASSIS);
    g.link1Point = V(0.30f, 0.50f);
    g.link1Length = 0.076f;
    g.link2Point = V(0.30f, 0.36f);
    g.link2Length = 0.10f;
    g.shockLinkPoint = V(0.03f, 0.04f);
    g.shockChassis = V(0.30f, 0.20f);
    g.refAngle = -136.0f;
    g.shockMinLength = 0.25f;
    return g;
}

// The same rocker and rod; the shock between the rocker and a swingarm lug.
BikeGeometry RockerSwingarm()
{
    BikeGeometry g = RockerChassis();
    g.rearKind = BIKE_REAR_ROCKER_SWINGARM;
    g.shockLinkPoint = V(0.08f, -0.08f);
    g.shockSwingarm = V(-0.05f, 0.70f);
    g.shockMinLength = 0.12f;
    return g;
}

// Rocker on the swingarm, its rod to a frame lug under the pivot; the shock
// stands between the frame and the rocker.
BikeGeometry RodChassis()
{
    BikeGeometry g = Base(BIKE_REAR_ROD_CHASSIS);
    g.link1Point = V(0.33f, 0.35f);
    g.link1Length = 0.078f;
    g.link2Point = V(0.30f, 0.45f);
    g.link2Length = 0.09f;
    g.shockLinkPoint = V(0.03f, 0.02f);
    g.shockChassis = V(0.62f, 0.45f);
    g.refAngle = -150.0f;
    g.shockMinLength = 0.22f;
    return g;
}

// Rocker on the swingarm ahead of the pivot, its rod to a frame lug under
// the pivot; the shock between the rocker and the swingarm.
BikeGeometry RodSwingarm()
{
    BikeGeometry g = Base(BIKE_REAR_ROD_SWINGARM);
    g.link1Point = V(0.25f, 0.635f);
    g.link1Length = 0.078f;
    g.link2Point = V(0.30f, 0.575f);
    g.link2Length = 0.12f;
    g.shockLinkPoint = V(0.03f, 0.02f);
    g.refAngle = 0.0f;
    g.shockSwingarm = V(0.45f, 0.15f);
    g.shockMinLength = 0.40f;
    return g;
}

struct Posed {
    LinkageFrames lf;
    float length;
};

// The linkage posed with the swingarm at theta; the shock's length measured.
bool PoseAt(const BikeGeometry& g, float fraction, float rod, float theta, Posed* out)
{
    Mat4 chassis, swingarm;
    Mat4Identity(&chassis);
    VehLinkageSwingarmPose(&swingarm, &g, fraction, theta);
    if (g.rearKind == BIKE_REAR_CLASSIC) {
        Vec3 a;
        Mat4TransformPoint(&a, &swingarm, &g.shockSwingarm);
        out->length = Vec3DistanceF(&a, &g.shockChassis);
        return true;
    }
    if (VehLinkageIntersect(&g, rod, &chassis, &swingarm, &out->lf.rocker, &out->lf.rod, &out->lf.shockPoint,
                            &out->lf.fixedPoint, &out->lf.joint) != 0)
        return false;
    out->length = Vec3DistanceF(&out->lf.shockPoint, &out->lf.fixedPoint);
    return true;
}

struct Fixture {
    const char* name;
    BikeGeometry g;
    double tolerance; // degrees
};

std::vector<Fixture> Fixtures()
{
    return {{"classic", Classic(), 1e-3},
            {"rocker chassis", RockerChassis(), 1e-3},
            {"rod chassis", RodChassis(), 0.1},
            {"rocker swingarm", RockerSwingarm(), 1e-3},
            {"rod swingarm", RodSwingarm(), 1e-3}};
}

TEST(Linkage, EveryKindSolvesItsPoseBack)
{
    for (const Fixture& f : Fixtures()) {
        for (float fraction : {0.0f, 0.5f, 1.0f}) {
            for (float rod : {0.0f, 0.002f}) {
                for (float theta : {-8.0f, -4.0f, -1.0f, 0.0f, 2.5f, 6.0f, 10.0f}) {
                    SCOPED_TRACE(testing::Message()
                                 << f.name << " pivot " << fraction << " rod " << rod << " at " << theta);
                    Posed posed;
                    ASSERT_TRUE(PoseAt(f.g, fraction, rod, theta, &posed));
                    float angle = 1234.0f;
                    ASSERT_EQ(VehLinkageSolve(&f.g, fraction, posed.length - f.g.shockMinLength, rod, &angle), 0);
                    EXPECT_NEAR(angle, theta, f.tolerance);
                }
            }
        }
    }
}

// Each fixture's shock length runs one way over the whole range tested, or a
// round trip could pass on a linkage folded through its dead point. (The rod
// on the swingarm shortens its shock as the wheel drops: every such layout
// tried that suits the solver's fixed choices of closure did.)
TEST(Linkage, FixturesHaveNoDeadPointInRange)
{
    for (const Fixture& f : Fixtures()) {
        Posed prev;
        ASSERT_TRUE(PoseAt(f.g, 0.5f, 0, -9.0f, &prev)) << f.name;
        Posed last = prev;
        ASSERT_TRUE(PoseAt(f.g, 0.5f, 0, 11.0f, &last)) << f.name;
        const float sense = last.length > prev.length ? 1.0f : -1.0f;
        EXPECT_GT(std::fabs(last.length - prev.length), 0.01f) << f.name;
        for (float theta = -8.0f; theta <= 11.0f; theta += 1.0f) {
            Posed p;
            ASSERT_TRUE(PoseAt(f.g, 0.5f, 0, theta, &p)) << f.name;
            EXPECT_GT(sense * (p.length - prev.length), 0.0f) << f.name << " at " << theta;
            prev = p;
        }
    }
}

// Two closures mirror each other about the pivots' line: the reference angle
// chooses; turned round it takes the other one.
TEST(Linkage, ReferenceAngleChoosesTheClosure)
{
    for (BikeGeometry g : {RockerChassis(), RodChassis()}) {
        Posed near, far;
        ASSERT_TRUE(PoseAt(g, 0.5f, 0, 0, &near));
        g.refAngle += 180.0f;
        ASSERT_TRUE(PoseAt(g, 0.5f, 0, 0, &far));
        EXPECT_GT(Vec3DistanceF(&near.lf.joint, &far.lf.joint), 0.01f);
        // Each joint lies at the links' lengths from both pivots.
        for (const Posed* p : {&near, &far}) {
            const Vec3 rockerPivot = {p->lf.rocker.m[3], p->lf.rocker.m[7], p->lf.rocker.m[11]};
            const Vec3 rodPivot = {p->lf.rod.m[3], p->lf.rod.m[7], p->lf.rod.m[11]};
            EXPECT_NEAR(Vec3DistanceF(&rockerPivot, &p->lf.joint), g.link1Length, 1e-5);
            EXPECT_NEAR(Vec3DistanceF(&rodPivot, &p->lf.joint), g.link2Length, 1e-5);
        }
    }
}

// Posed frames follow the chassis: the same linkage under a moved and turned
// chassis gives the same points carried by that pose.
TEST(Linkage, IntersectFollowsTheChassisPose)
{
    const BikeGeometry g = RockerSwingarm();
    Mat4 chassis, swingarm, moved, movedArm;
    Mat4Identity(&chassis);
    VehLinkageSwingarmPose(&swingarm, &g, 0.5f, 3.0f);
    Mat4Identity(&moved);
    Mat4RotateY(&moved, 35.0f);
    Mat4RotateX(&moved, -12.0f);
    Mat4AddTranslation(&moved, 4, 1, -7);
    Mat4Mul(&movedArm, &moved, &swingarm);
    LinkageFrames a, b;
    ASSERT_EQ(VehLinkageIntersect(&g, 0, &chassis, &swingarm, &a.rocker, &a.rod, &a.shockPoint, &a.fixedPoint, nullptr),
              0);
    ASSERT_EQ(VehLinkageIntersect(&g, 0, &moved, &movedArm, &b.rocker, &b.rod, &b.shockPoint, &b.fixedPoint, &b.joint),
              0);
    Vec3 expect;
    Mat4TransformPoint(&expect, &moved, &a.shockPoint);
    EXPECT_NEAR(Vec3DistanceF(&expect, &b.shockPoint), 0, 1e-5);
    Mat4TransformPoint(&expect, &moved, &a.fixedPoint);
    EXPECT_NEAR(Vec3DistanceF(&expect, &b.fixedPoint), 0, 1e-5);
}

TEST(Linkage, ThatCannotCloseReturnsOne)
{
    const float untouched = 77.0f;
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        float angle = untouched;
        // A shock far too long for its mounts: the kinds that place it by
        // circles find no point. (The two that search over swingarm angles
        // stop at their last estimate.)
        const int kind = f.g.rearKind;
        if (kind != BIKE_REAR_ROD_CHASSIS && kind != BIKE_REAR_ROCKER_SWINGARM) {
            EXPECT_EQ(VehLinkageSolve(&f.g, 0.5f, 5.0f, 0, &angle), 1);
            EXPECT_EQ(angle, untouched);
        }
        if (kind == BIKE_REAR_CLASSIC)
            continue;
        // A rod so short one link's circle lies inside the other's.
        BikeGeometry g = f.g;
        g.link2Length = 0.001f;
        g.link1Length = 0.5f;
        EXPECT_EQ(VehLinkageSolve(&g, 0.5f, 0.03f, 0, &angle), 1);
        EXPECT_EQ(angle, untouched);
        Mat4 chassis, swingarm, r1, r2;
        Vec3 p1 = {}, p2 = {};
        Mat4Identity(&chassis);
        VehLinkageSwingarmPose(&swingarm, &g, 0.5f, 0);
        EXPECT_EQ(VehLinkageIntersect(&g, 0, &chassis, &swingarm, &r1, &r2, &p1, &p2, nullptr), 1);
    }
    BikeGeometry hardtail = Base(BIKE_REAR_HARDTAIL);
    float angle = untouched;
    EXPECT_EQ(VehLinkageSolve(&hardtail, 0, 0.02f, 0, &angle), 1);
    EXPECT_EQ(angle, untouched);
}

// ---- motion-ratio table ----

TEST(LinkageRatio, DemoShockMovesTheWheelAboutTwice)
{
    const BikeGeometry g = Classic();
    float t[LINKAGE_RATIO_STEPS];
    EXPECT_EQ(VehLinkageRatioTable(&g, 0.5f, 0.584f, 0.0f, 0.0f, t), 0);
    for (int i = 0; i < LINKAGE_RATIO_STEPS; i++) {
        EXPECT_GT(t[i], 1.8f) << i;
        EXPECT_LT(t[i], 2.3f) << i;
    }
    // Entry i is the swingarm's turn over the i-th hundredth of the stroke.
    float a0 = 0, a1 = 0;
    ASSERT_EQ(VehLinkageSolve(&g, 0.5f, g.rearLength * 0.60f, 0, &a0), 0);
    ASSERT_EQ(VehLinkageSolve(&g, 0.5f, g.rearLength * 0.59f, 0, &a1), 0);
    EXPECT_NEAR(t[40], (a0 - a1) * 3.141592654 / 180 * 0.584 / (g.rearLength / 100), 1e-3);
}

TEST(LinkageRatio, LinkagesGiveFiniteTables)
{
    for (const Fixture& f : Fixtures()) {
        float t[LINKAGE_RATIO_STEPS];
        VehLinkageRatioTable(&f.g, 0.5f, 0.58f, 0.01f, 0.0f, t);
        for (int i = 0; i < LINKAGE_RATIO_STEPS; i++) {
            EXPECT_TRUE(std::isfinite(t[i])) << f.name << " " << i;
            EXPECT_GT(t[i], 0.2f) << f.name << " " << i;
        }
    }
}

// Part of the stroke beyond reach takes the ratio of the nearest hundredth
// that can be reached; a stroke with none gives a table of 1.
TEST(LinkageRatio, UnreachableHundredthsTakeTheirNeighbours)
{
    BikeGeometry g = Classic();
    Vec3 q;
    Vec3 shift = {0, 0, 0};
    Vec3Add(&q, &g.shockSwingarm, &shift);
    const float longest = Vec3DistanceF(&g.rsuspJoint, &g.shockChassis) + Vec3DistanceF(&g.rsuspJoint, &q);
    // Start 30 % of the stroke beyond the longest the mounts allow.
    const float offset = longest - g.shockMinLength - g.rearLength * 0.7f;
    float t[LINKAGE_RATIO_STEPS];
    VehLinkageRatioTable(&g, 0.5f, 0.584f, offset, 0, t);
    int first = -1;
    for (int i = 0; i < LINKAGE_RATIO_STEPS; i++) {
        ASSERT_TRUE(std::isfinite(t[i])) << i;
        ASSERT_NE(t[i], 0.0f) << i;
    }
    for (int i = 1; i < LINKAGE_RATIO_STEPS && first < 0; i++) {
        if (t[i] != t[0])
            first = i;
    }
    EXPECT_GE(first, 29);
    EXPECT_LE(first, 33);

    // Nothing reachable, a stroke of 0, a linkage that never closes: all 1.
    float ones[LINKAGE_RATIO_STEPS];
    VehLinkageRatioTable(&g, 0.5f, 0.584f, 3.0f, 0, ones);
    BikeGeometry still = Classic();
    still.rearLength = 0;
    float zeros[LINKAGE_RATIO_STEPS];
    VehLinkageRatioTable(&still, 0.5f, 0.584f, 0, 0, zeros);
    BikeGeometry open = RockerChassis();
    open.link2Length = 0.001f;
    open.link1Length = 0.5f;
    float never[LINKAGE_RATIO_STEPS];
    VehLinkageRatioTable(&open, 0.5f, 0.584f, 0.01f, 0, never);
    for (int i = 0; i < LINKAGE_RATIO_STEPS; i++) {
        EXPECT_EQ(ones[i], 1.0f);
        EXPECT_EQ(zeros[i], 1.0f);
        EXPECT_EQ(never[i], 1.0f);
    }
}

TEST(LinkageRatio, LookupReadsEndsOutsideTheStroke)
{
    float t[LINKAGE_RATIO_STEPS];
    for (int i = 0; i < LINKAGE_RATIO_STEPS; i++)
        t[i] = 2.0f + 0.01f * i;
    const struct {
        float f, ratio;
    } cases[] = {{-0.5f, 2.0f},         {0.0f, 2.0f},     {1.0f, 2.99f},         {7.0f, 2.99f},
                 {0.5f, 2.0f + 0.495f}, {0.25f, 2.2475f}, {1.0f - 1e-7f, 2.99f}, {std::nanf(""), 2.0f},
                 {-INFINITY, 2.0f},     {INFINITY, 2.99f}};
    for (auto c : cases)
        EXPECT_NEAR(BikeLinkageRatioAt(t, c.f), c.ratio, 1e-5) << c.f;
}

// ---- arm fronts ----

BikeGeometry PushArm()
{
    BikeGeometry g = {};
    g.frontKind = BIKE_FRONT_PUSH_ARM;
    g.steerFsusp = V(0.40f, 1.20f);
    g.fsuspJoint = V(0.38f, 1.22f);
    g.frontUpper = V(0.70f, 1.10f);
    g.frontLower = V(0.42f, 1.02f);
    g.frontMinLength = 0.20f;
    return g;
}

TEST(LinkageAngle, ArmFrontRoundTrips)
{
    for (int kind : {BIKE_FRONT_PUSH_ARM, BIKE_FRONT_TRAIL_ARM}) {
        BikeGeometry g = PushArm();
        g.frontKind = kind;
        // The lower mount in the arm's place, turned about the arm pivot away
        // from the upper mount: the opening angle at the pivot grows by turn.
        const double uy = g.frontUpper.y - g.steerFsusp.y, uz = g.frontUpper.z - g.steerFsusp.z;
        const double ly = g.frontLower.y - g.fsuspJoint.y, lz = g.frontLower.z - g.fsuspJoint.z;
        const double away = std::atan2(ly, lz) > std::atan2(uy, uz) ? 1.0 : -1.0;
        for (double turn : {-10.0, -2.0, 0.0, 5.0, 15.0}) {
            const double r = away * turn * 3.141592654 / 180;
            const double z = lz * std::cos(r) - ly * std::sin(r), y = lz * std::sin(r) + ly * std::cos(r);
            const double length = std::hypot(uy - y, uz - z);
            float angle = 0;
            ASSERT_EQ(VehLinkageAngle(&g, static_cast<float>(length) - g.frontMinLength, &angle), 0);
            EXPECT_NEAR(angle, turn, 1e-3) << kind << " " << turn;
        }
        float angle = 55.0f;
        EXPECT_EQ(VehLinkageAngle(&g, 3.0f, &angle), 1);
        EXPECT_EQ(angle, 55.0f);
    }
    BikeGeometry tele = PushArm();
    tele.frontKind = BIKE_FRONT_TELESCOPIC;
    float angle = 55.0f;
    EXPECT_EQ(VehLinkageAngle(&tele, 0.01f, &angle), 1);
    EXPECT_EQ(angle, 55.0f);
}

} // namespace
