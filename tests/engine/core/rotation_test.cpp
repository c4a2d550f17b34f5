/*
 * Checks the rotation, quaternion, plane and 2D matrix maths against hand-worked turns, round
 * trips and independently computed results. Where several angle triples or either quaternion sign
 * describe one rotation, the tests rebuild a matrix and compare that instead. Random cases come
 * from the shared generator, so each such test seeds it first to get the same poses on every run.
 * A tolerance of 0 or a memcmp marks a result that must be exact, because other code relies on the
 * very bits or on a buffer being left untouched.
 */
#include "engine/core/rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/random.h"
#include "tests/engine/core/maths_expect.h"

// The rotation part of two matrices agrees.
static void ExpectRotationNear(const Mat4& got, const Mat4& want, float tol)
{
    // Matrices are stored row by row. Elements 3, 7 and 11 hold the translation and 12 to 15 the
    // bottom row, so these are left out.
    for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10})
        EXPECT_NEAR(got.m[i], want.m[i], tol) << "element " << i;
}

// p is a by-value copy, so transforming it in place leaves the caller's point alone.
static Vec3 Apply(const Mat4& m, Vec3 p)
{
    Mat4TransformPoint(&p, &m, &p);
    return p;
}

TEST(Euler, OrderOfTheTwoBuilders)
{
    Mat4 m;
    Mat4FromEuler(&m, 0, 90, 0);
    // Yaw of 90 takes +Z to +X, and the pitch below takes +Y to +Z. These two fix the turning
    // directions the rest of the tests build on.
    ExpectVecNear(Apply(m, {0, 0, 1}), 1, 0, 0);
    Mat4FromEuler(&m, 90, 0, 0);
    ExpectVecNear(Apply(m, {0, 1, 0}), 0, 0, 1);
    // Rolled first, then turned by yaw: X rolls onto Y, which yaw keeps.
    Mat4FromEuler(&m, 0, 90, 90);
    // In the other order X would first yaw to -Z, which the roll keeps, giving (0, 0, -1).
    ExpectVecNear(Apply(m, {1, 0, 0}), 0, 1, 0);
    // Pitched first, then rolled: Y goes to Z, which the roll keeps.
    Mat4FromEulerXYZ(&m, 90, 0, 90);
    // Rolled first, Y would go to -X and stay there under the pitch.
    ExpectVecNear(Apply(m, {0, 1, 0}), 0, 0, 1);
    EXPECT_EQ(m.m[3], 0);
    EXPECT_EQ(m.m[15], 1);
}

TEST(Euler, RoundTripsAwayFromTheVertical)
{
    // Pitch stays within 83 degrees of level, where yaw and roll can still be told apart.
    const Vec3 cases[] = {{10, 20, 30}, {-45, 170, -120}, {80, -179, 179}, {0, 0, 0}, {-83, 5, 90}};
    for (const Vec3& a : cases) {
        Mat4 m;
        Vec3 e;
        Mat4FromEuler(&m, a.x, a.y, a.z);
        Mat4ToEuler(&e, &m);
        // The tolerance is in degrees and fairly loose: at a pitch of 83 the terms that give yaw
        // and roll shrink to cos 83, about 0.12, which magnifies rounding.
        ExpectVecNear(e, a.x, a.y, a.z, 2e-3f);

        Mat4FromEulerXYZ(&m, a.x, a.y, a.z);
        Mat4ToEulerAlt(&e, &m);
        // Alt keeps y in [-90, 90]: compare the rotations instead.
        Mat4 back;
        Mat4FromEulerXYZ(&back, e.x, e.y, e.z);
        ExpectRotationNear(back, m, 1e-5f);
    }
}

TEST(Euler, RandomRotationsStayInRangeAndRebuild)
{
    MthRandomSeed(12345);
    for (int i = 0; i < 500; i++) {
        Mat4 m;
        // Pitch runs from -84 to 84, short of the near-vertical case where the roll is folded away
        // and the angles no longer come back.
        Mat4FromEuler(&m, static_cast<float>(MthRandomUnit() * 168 - 84),
                      static_cast<float>(MthRandomUnit() * 360 - 180), static_cast<float>(MthRandomUnit() * 360 - 180));
        Vec3 e;
        Mat4ToEuler(&e, &m);
        EXPECT_GE(e.x, -90);
        EXPECT_LE(e.x, 90);
        EXPECT_GE(e.y, -180);
        EXPECT_LE(e.y, 180);
        EXPECT_GE(e.z, -180);
        EXPECT_LE(e.z, 180);
        Mat4 back;
        Mat4FromEuler(&back, e.x, e.y, e.z);
        ExpectRotationNear(back, m, 1e-5f);
    }
}

TEST(Euler, GimbalCasesFoldTheRollIntoTheYaw)
{
    Mat4 m, back;
    Vec3 e;
    Mat4FromEuler(&m, 89, 20, 30);
    Mat4ToEuler(&e, &m);
    // Near a pitch of 90 yaw and roll turn about almost the same axis, so only their difference
    // counts: 20 - 30 = -10, with the roll given as 0. At 89 this is an approximation, hence the
    // wide tolerance.
    ExpectVecNear(e, 89, -10, 0, 0.01f);

    // Straight up or down the fold is exact.
    for (float pitch : {90.0f, -90.0f}) {
        // Looking straight up the two angles subtract, straight down they add. The rebuilt matrix
        // checks both without naming the angles.
        Mat4FromEuler(&m, pitch, 20, 30);
        Mat4ToEuler(&e, &m);
        EXPECT_NEAR(e.x, pitch, 1e-4f);
        Mat4FromEuler(&back, e.x, e.y, e.z);
        ExpectRotationNear(back, m, 1e-5f);
    }

    // In this builder the middle angle is the one that locks, and the 45 of z moves into x with
    // its sign turned.
    Mat4FromEulerXYZ(&m, 0, 90, 45);
    Mat4ToEulerAlt(&e, &m);
    ExpectVecNear(e, -45, 90, 0, 1e-4f);
    Mat4FromEulerXYZ(&m, 0, -90, 45);
    Mat4ToEulerAlt(&e, &m);
    Mat4FromEulerXYZ(&back, e.x, e.y, e.z);
    ExpectRotationNear(back, m, 1e-5f);
}

TEST(Euler, DriftPastVerticalGivesAnAngleNotNaN)
{
    // Repeated products can push a unit element a hair past 1.
    Mat4 m;
    Mat4FromEuler(&m, 90, 20, 0);
    // This element is minus the sine of the pitch. The next float beyond -1 lies outside the
    // domain of asin, which would return NaN unless the value is clamped or handled apart.
    m.m[6] = std::nextafter(-1.0f, -2.0f);
    Vec3 e;
    Mat4ToEuler(&e, &m);
    EXPECT_FLOAT_EQ(e.x, 90);
    EXPECT_FALSE(std::isnan(e.y) || std::isnan(e.z));

    Mat4FromEulerXYZ(&m, 0, 90, 0);
    // For the XYZ form element 8 holds minus the sine of the middle angle.
    m.m[8] = std::nextafter(-1.0f, -2.0f);
    Mat4ToEulerAlt(&e, &m);
    EXPECT_FLOAT_EQ(e.y, 90);
    EXPECT_FALSE(std::isnan(e.x) || std::isnan(e.z));
}

// Hamilton product a * b of (x, y, z, w) quaternions.
static Quat Hamilton(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

static void ExpectQuatNear(const Quat& q, float x, float y, float z, float w, float tol = 1e-5f)
{
    EXPECT_NEAR(q.x, x, tol);
    EXPECT_NEAR(q.y, y, tol);
    EXPECT_NEAR(q.z, z, tol);
    EXPECT_NEAR(q.w, w, tol);
}

TEST(Quat, LayoutAndHandedness)
{
    Mat4 m = Identity();
    Mat4RotateX(&m, 90);
    Quat q;
    QuatFromMat4(&q, &m);
    // The x part is negative for a positive turn: the quaternion is the conjugate of the usual
    // one, so its matrix must be applied as q* v q.
    ExpectQuatNear(q, -0.7071068f, 0, 0, 0.7071068f);

    // QuatToMat4 writes only the rotation part.
    Mat4 back;
    // A marker value, so that any element written outside the rotation part is noticed.
    for (float& f : back.m)
        f = 42;
    QuatToMat4(&back, &q);
    ExpectRotationNear(back, m, 1e-6f);
    for (int i : {3, 7, 11, 12, 13, 14, 15})
        EXPECT_EQ(back.m[i], 42);

    // Its matrix applies q* v q.
    Mat4FromEuler(&m, 25, -60, 110);
    QuatFromMat4(&q, &m);
    const Vec3 v = {0.3f, -1.2f, 2};
    // For a unit quaternion the conjugate is also the inverse.
    const Quat conj = {-q.x, -q.y, -q.z, q.w};
    const Quat r = Hamilton(Hamilton(conj, {v.x, v.y, v.z, 0}), q);
    ExpectVecNear(Apply(m, v), r.x, r.y, r.z);
}

TEST(Quat, EveryBranchOfFromMat4)
{
    // A half turn has w = 0, so w cannot serve as the divisor. Each axis makes a different
    // diagonal element the largest and so needs its own way of extraction.
    const struct {
        void (*rotate)(Mat4*, float);
        Quat want;
    } halfTurns[] = {{Mat4RotateX, {1, 0, 0, 0}}, {Mat4RotateY, {0, 1, 0, 0}}, {Mat4RotateZ, {0, 0, 1, 0}}};
    for (const auto& c : halfTurns) {
        Mat4 m = Identity();
        c.rotate(&m, 180);
        Quat q;
        QuatFromMat4(&q, &m);
        ExpectQuatNear(q, c.want.x, c.want.y, c.want.z, c.want.w);
    }

    // The sign follows the largest diagonal element: m5 here, although m10
    // also exceeds m0.
    Mat4 tilted = Identity();
    // The diagonal becomes -1, 0.985, -0.985. The expected parts are the cosine and sine of 5
    // degrees, half the tilt.
    Mat4RotateY(&tilted, 180);
    Mat4RotateX(&tilted, 10);
    Quat q;
    QuatFromMat4(&q, &tilted);
    ExpectQuatNear(q, 0, 0.9961947f, -0.0871557f, 0);

    MthRandomSeed(777);
    for (int i = 0; i < 300; i++) {
        Mat4 m, back;
        // Pitch may cover the full range here, since no angles are read back.
        Mat4FromEuler(&m, static_cast<float>(MthRandomUnit() * 180 - 90),
                      static_cast<float>(MthRandomUnit() * 360 - 180), static_cast<float>(MthRandomUnit() * 360 - 180));
        Quat q;
        QuatFromMat4(&q, &m);
        EXPECT_NEAR(QuatDot(&q, &q), 1.0f, 1e-5f);
        // q and -q give the same matrix, so the round trip holds whichever sign was chosen.
        QuatToMat4(&back, &q);
        ExpectRotationNear(back, m, 1e-5f);
    }
}

TEST(Quat, SlerpFollowsTheShortArc)
{
    Mat4 m = Identity();
    Mat4RotateX(&m, 90);
    Quat a = {0, 0, 0, 1}, b, out;
    QuatFromMat4(&b, &m);

    // t is not clamped: 2 carries the 90 degree turn on to 180, and -1 runs it backwards.
    const struct {
        float t, degrees;
    } cases[] = {{0.5f, 45}, {0.25f, 22.5f}, {2.0f, 180}, {-1.0f, -90}};
    for (const auto& c : cases) {
        QuatSlerp(&out, &a, &b, c.t);
        // Quaternions hold half the angle: for t = 0.5 the turn is 45 degrees and h 22.5, with a
        // sine of 0.3826834.
        const double h = c.degrees * MTH_DEG_TO_RAD / 2;
        ExpectQuatNear(out, static_cast<float>(-std::sin(h)), 0, 0, static_cast<float>(std::cos(h)));
    }

    // The same rotation given as -b still blends along the short arc; the
    // caller's b is flipped.
    Quat negB = {-b.x, -b.y, -b.z, -b.w};
    QuatSlerp(&out, &a, &negB, 0.5f);
    ExpectQuatNear(negB, b.x, b.y, b.z, b.w, 0);
    ExpectQuatNear(out, -0.3826834f, 0, 0, 0.9238795f);

    // out may be a.
    Quat x = a;
    // A blend that wrote out before it had finished reading a would go wrong here.
    QuatSlerp(&x, &x, &b, 0.5f);
    ExpectQuatNear(x, -0.3826834f, 0, 0, 0.9238795f);
}

TEST(Quat, SlerpOfNearlyEqualQuaternions)
{
    Quat a = {0, 0, 0, 1}, b = {0, 0, 0, -1}, out;
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f}) {
        // Set again in each round because the call flips b in place; otherwise only the first t
        // would meet the opposite sign.
        b = {0, 0, 0, -1};
        QuatSlerp(&out, &a, &b, t);
        ExpectQuatNear(b, 0, 0, 0, 1, 0);
        ExpectQuatNear(out, 0, 0, 0, 1, 0);
    }
    // Inside the flat branch the blend is linear and not normalised.
    b = {0.002f, 0, 0, 1};
    // Halfway between 0 and 0.002 is 0.001, and w stays exactly 1. Normalising would bring w just
    // below 1 and fail the zero tolerance.
    QuatSlerp(&out, &a, &b, 0.5f);
    ExpectQuatNear(out, 0.001f, 0, 0, 1, 0);
}

TEST(Quat, NormalizeRefusesZeroAndNaN)
{
    Quat dst = {1, 2, 3, 4};
    const Quat zero = {0, 0, 0, 0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Quat bad = {nan, 0, 0, 1};
    EXPECT_EQ(QuatNormalize(&dst, &zero), 1);
    EXPECT_EQ(QuatNormalize(&dst, &bad), 1);
    // Both refusals must leave the destination as it was.
    ExpectQuatNear(dst, 1, 2, 3, 4, 0);
    EXPECT_EQ(QuatNormalize(&dst, &dst), 0);
    // 1 + 4 + 9 + 16 = 30, normalised in place.
    const float n = std::sqrt(30.0f);
    ExpectQuatNear(dst, 1 / n, 2 / n, 3 / n, 4 / n, 1e-6f);
    Quat c;
    QuatCopy(&c, &dst);
    ExpectQuatNear(c, dst.x, dst.y, dst.z, dst.w, 0);
}

TEST(Quat, DerivativeMatchesTheTurningMatrix)
{
    // The matrix turns with omega about a world axis: pre-rotating it by
    // omega*dt must move its quaternion by derivative*dt.
    Mat4 m;
    Mat4FromEuler(&m, 20, 30, 40);
    Quat q0;
    QuatFromMat4(&q0, &m);
    const float omega = 2.0f, dt = 1e-3f;
    void (*turn[3])(Mat4*, float) = {Mat4PreRotateX, Mat4PreRotateY, Mat4PreRotateZ};
    for (int axis = 0; axis < 3; axis++) {
        Mat4 m1 = m;
        // The turn is 0.002 radians, passed in degrees as the matrix functions expect.
        turn[axis](&m1, static_cast<float>(omega * dt * MTH_RAD_TO_DEG));
        Quat q1;
        QuatFromMat4(&q1, &m1);
        // The conversion may give either sign. With opposite signs the difference would be about
        // twice the quaternion, and dividing by dt would swamp the derivative.
        if (QuatDot(&q0, &q1) < 0)
            q1 = {-q1.x, -q1.y, -q1.z, -q1.w};
        Vec3 w = {0, 0, 0};
        (axis == 0 ? w.x : axis == 1 ? w.y : w.z) = omega;
        Quat d;
        QuatDerivative(&d, &q0, &w);
        // A forward difference is off by about dt/2 times the second derivative, here (omega/2)^2
        // = 1, so some 5e-4. The tolerance leaves room for that and for float rounding.
        ExpectQuatNear(d, (q1.x - q0.x) / dt, (q1.y - q0.y) / dt, (q1.z - q0.z) / dt, (q1.w - q0.w) / dt, 2e-3f);
    }
}

TEST(Plane, FromPoints)
{
    const Vec3 p0 = {0, 0, 0}, p1 = {1, 0, 0}, p2 = {0, 0, 1};
    Plane pl;
    MthPlaneFrom3Points(&pl, &p0, &p1, &p2);
    // The normal follows (p1 - p0) x (p2 - p0): X cross Z is -Y.
    EXPECT_FLOAT_EQ(pl.a, 0);
    EXPECT_FLOAT_EQ(pl.b, -1);
    EXPECT_FLOAT_EQ(pl.c, 0);
    EXPECT_FLOAT_EQ(pl.d, 0);

    // Shifted up by 2 and counter-clockwise seen from above: normal +Y.
    const Vec3 q0 = {0, 2, 0}, q1 = {0, 2, 5}, q2 = {5, 2, 0};
    MthPlaneFrom3Points(&pl, &q0, &q1, &q2);
    EXPECT_FLOAT_EQ(pl.b, 1);
    // Points on the plane satisfy n.p + d = 0, so a plane at y = 2 facing up has d = -2.
    EXPECT_FLOAT_EQ(pl.d, -2);

    const Vec3 c0 = {1, 1, 1}, c1 = {2, 2, 2}, c2 = {4, 4, 4};
    // Points on one line have a zero cross product; the call reports 0 and leaves a zero normal
    // instead of dividing by its length.
    EXPECT_EQ(MthPlaneFrom3Points(&pl, &c0, &c1, &c2), 0);
    EXPECT_EQ(pl.a, 0);
    EXPECT_EQ(pl.b, 0);
    EXPECT_EQ(pl.c, 0);

    const Vec3 point = {1, 2, 3}, normal = {0, 0, 2};
    MthPlaneFromPointNormal(&pl, &point, &normal);
    EXPECT_EQ(pl.c, 2); // not normalised
    // d = -(2 * 3), scaled along with the unnormalised normal.
    EXPECT_EQ(pl.d, -6);
}

TEST(Plane, DistanceProjectAndReflect)
{
    const Plane ground = {0, 1, 0, -2}; // y = 2, normal up
    const Vec3 above = {1, 5, 3};
    EXPECT_FLOAT_EQ(MthPlaneDistance(&above, &ground), 3);
    Vec3 proj;
    EXPECT_DOUBLE_EQ(MthPlaneProject(&ground, &above, &proj), 3);
    ExpectVecNear(proj, 1, 2, 3, 0);
    // The projected point is optional.
    EXPECT_DOUBLE_EQ(MthPlaneProject(&ground, &above, nullptr), 3);

    Mat4 m;
    Mat4Reflect(&m, &ground);
    // Height 5 is 3 above the plane and is mirrored to 3 below it, at -1.
    ExpectVecNear(Apply(m, above), 1, -1, 3, 0);
    EXPECT_EQ(m.m[15], 1);
}

TEST(Plane, RayPlane)
{
    const Plane ground = {0, 1, 0, -2};
    // flat does climb a little, but with a slope of 0.0005 it must count as parallel.
    const Vec3 o = {1, 5, 3}, down = {0, -2, 0}, up = {0, 1, 0}, flat = {1, 0.0005f, 0};
    float t = 99;
    Vec3 hit;
    EXPECT_EQ(MthRayPlane(&ground, &o, &down, &t, &hit), 0);
    // The origin is 3 above the plane and each unit of t drops 2, so t counts in lengths of the
    // direction, not in distance.
    EXPECT_FLOAT_EQ(t, 1.5f);
    ExpectVecNear(hit, 1, 2, 3, 0);

    EXPECT_EQ(MthRayPlane(&ground, &o, &up, &t, nullptr), 0); // behind counts
    EXPECT_FLOAT_EQ(t, -3);

    t = 99;
    EXPECT_EQ(MthRayPlane(&ground, &o, &flat, &t, &hit), 1);
    // A refused ray leaves t untouched.
    EXPECT_EQ(t, 99);
}

TEST(Mat2D, RotateTransformAndInvert)
{
    Mat2D m;
    Mth2DIdentity(&m);
    Mth2DRotate(&m, 90);
    float p[2] = {1, 0};
    Mth2DTransformPoint(p, &m, p);
    EXPECT_NEAR(p[0], 0, 1e-6f);
    // The pair stands for (x, z), and a yaw of 90 takes +X to -Z.
    EXPECT_NEAR(p[1], -1, 1e-6f);
    Mth2DInvTransformPoint(p, &m, p);
    EXPECT_NEAR(p[0], 1, 1e-6f);
    EXPECT_NEAR(p[1], 0, 1e-6f);

    // On (x, z) pairs the turn is Mat4RotateY's, and the translation is
    // removed before the inverse rotation.
    Mth2DIdentity(&m);
    Mth2DSetTranslation(&m, 4, -1);
    Mth2DRotate(&m, 30);
    Mat4 r = Identity();
    Mat4RotateY(&r, 30);
    // The 3D matrix gets the same shift with 0 in the middle, and v likewise is the pair (2, 3)
    // with y = 0.
    Mat4AddTranslation(&r, 4, 0, -1);
    const Vec3 v = {2, 0, 3};
    const Vec3 want = Apply(r, v);
    const float in[2] = {2, 3};
    float out[2], again[2];
    Mth2DTransformPoint(out, &m, in);
    EXPECT_NEAR(out[0], want.x, 1e-5f);
    EXPECT_NEAR(out[1], want.z, 1e-5f);
    Mth2DInvTransformPoint(again, &m, out);
    EXPECT_NEAR(again[0], 2, 1e-5f);
    EXPECT_NEAR(again[1], 3, 1e-5f);
}

TEST(Mat2D, MulWithDestinationEqualToAnOperand)
{
    Mat2D a, b, want, x;
    Mth2DIdentity(&a);
    Mth2DRotate(&a, 40);
    Mth2DSetTranslation(&a, 1, 2);
    Mth2DIdentity(&b);
    Mth2DRotate(&b, -15);
    Mth2DSetTranslation(&b, -3, 5);
    Mth2DMul(&want, &a, &b);
    Mth2DCopy(&x, &a);
    // Writing the product straight into an operand would spoil elements still to be read. The left
    // operand is tried here and the right one below, both compared exactly since the arithmetic is
    // the same.
    Mth2DMul(&x, &x, &b);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(x.m[i], want.m[i]);
    Mth2DCopy(&x, &b);
    Mth2DMul(&x, &a, &x);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(x.m[i], want.m[i]);
}

// A wheel turned by a known angle about its axle against its carrier gives
// that angle, whatever the carrier's own pose.
TEST(Rotation, OrientationDeltaIsTheTurnAboutTheAxle)
{
    const struct {
        float carrier[3];
        float turn;
    } cases[] = {{{0, 0, 0}, 30.0f}, {{10, 40, -20}, -75.0f}, {{-30, 170, 5}, 120.0f}, {{0, 0, 0}, 0.0f}};
    for (const auto& c : cases) {
        Mat4 carrier, wheel;
        Mat4FromEuler(&carrier, c.carrier[0], c.carrier[1], c.carrier[2]);
        // The carrier's position must have no effect on the angle, nor must the axle's offset
        // added below.
        carrier.m[3] = 5.0f;
        carrier.m[7] = 1.0f;
        Mat4Copy(&wheel, &carrier);
        Mat4AddTranslation(&wheel, 0.0f, -0.3f, 0.6f);
        Mat4RotateX(&wheel, c.turn);
        EXPECT_NEAR(SyncOrientationDelta(&carrier, &wheel), c.turn, 0.01f) << c.turn;
    }
}

// Rider states carry these angles quantised, so the short ways of computing
// them must give the long forms' floats exactly: poses in general, at the
// vertical, wheels a quarter turn off their axle, and matrices of noise.
TEST(Rotation, ShortFormsMatchTheLongFormsBitForBit)
{
    MthRandomSeed(93);
    // Maps a draw from [0, 1) onto the range from lo to hi.
    auto unit = [](float lo, float hi) { return static_cast<float>(MthRandomUnit() * (hi - lo) + lo); };
    for (int i = 0; i < 600; i++) {
        Mat4 mount, part;
        // i % 5 picks the kind of case, 120 of each: 1 is vertical, with i = 1 pointing to 90 and
        // i = 6 to -90; 0 and 4 stay general.
        const float pitch = i % 5 == 1 ? (i % 2 ? 90.0f : -90.0f) : unit(-90, 90);
        Mat4FromEuler(&mount, pitch, unit(-180, 180), unit(-180, 180));
        Mat4AddTranslation(&mount, unit(-900, 900), unit(-50, 50), unit(-900, 900));
        Mat4Copy(&part, &mount);
        // i = 2, 12, ... put the wheel a quarter turn off its axle; i = 7, 17, ... tilt it by up
        // to 5 degrees.
        if (i % 5 == 2)
            Mat4RotateY(&part, i % 10 == 2 ? 90.0f : unit(-5, 5));
        Mat4RotateX(&part, unit(-400, 400));
        // All sixteen elements become noise, so the part is no longer a rotation and the two forms
        // must agree even there.
        if (i % 5 == 3)
            for (float& v : part.m)
                v = unit(-1.5f, 1.5f);

        // The long form: the part's pose is expressed relative to the mount, and the x angle is
        // read from the result.
        Mat4 inverse, relative;
        Mat4InverseRigid(&inverse, &mount);
        Mat4Mul(&relative, &inverse, &part);
        Vec3 alt;
        Mat4ToEulerAlt(&alt, &relative);
        const float delta = SyncOrientationDelta(&mount, &part);
        // Comparing bytes is stricter than ==: it tells 0 from -0 and accepts a NaN only if its
        // bits are the same.
        EXPECT_EQ(std::memcmp(&delta, &alt.x, 4), 0) << i << ": " << delta << " against " << alt.x;

        for (const Mat4* m : {&mount, &part}) {
            Vec3 e, framed;
            Mat4 yaw, yawPitch, turned, b;
            Mat4ToEuler(&e, m);
            Mat4ToEulerFrames(&framed, m, &yaw, &yawPitch);
            // The transpose undoes yaw and pitch, so for a rotation b keeps only the roll, with
            // minus its sine in element 1 and its cosine in element 5.
            Mat4Transpose(&turned, &yawPitch);
            Mat4Mul(&b, &turned, m);
            const float roll = static_cast<float>(
                -std::atan2(static_cast<double>(b.m[1]), static_cast<double>(b.m[5])) * MTH_RAD_TO_DEG);
            EXPECT_EQ(std::memcmp(&e, &framed, sizeof e), 0) << i;
            EXPECT_EQ(std::memcmp(&e.z, &roll, 4), 0) << i << ": " << e.z << " against " << roll;
        }
    }
}
