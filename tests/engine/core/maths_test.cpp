/*
 * Checks the vector, matrix and scalar maths against worked figures and against identities such as
 * a pose times its inverse. Matrices are 16 floats in row order acting on column vectors, so the
 * translation sits in elements 3, 7 and 11 and a product applies its right-hand operand first.
 * Many cases pass the destination as a source too, because callers may rely on working in place.
 * Where a tolerance of 0 or a memcmp appears, the exact result is part of the contract, so a
 * rewrite that is merely close will fail.
 */
#include "engine/core/maths.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "tests/engine/core/maths_expect.h"

TEST(Vec3, NormalizeRefusesShortVectorsAndLeavesDst)
{
    Vec3 dst = {7, 8, 9};
    const Vec3 zero = {0, 0, 0};
    EXPECT_EQ(Vec3Normalize(&dst, &zero), 1);
    ExpectVecNear(dst, 7, 8, 9, 0);

    // The float nearest 0.000001 lies just below it.
    const Vec3 tiny = {0.000001f, 0, 0};
    // Returning 1 means refused, and dst must still hold its earlier 7, 8, 9.
    EXPECT_EQ(Vec3Normalize(&dst, &tiny), 1);
    ExpectVecNear(dst, 7, 8, 9, 0);

    const Vec3 nan = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
    Vec3Normalize(&dst, &nan); // no crash, whatever it writes

    Vec3 v = {0.3f, 0, -0.4f}; // length 0.5, normalised in place
    EXPECT_EQ(Vec3Normalize(&v, &v), 0);
    ExpectVecNear(v, 0.6f, 0, -0.8f);
}

TEST(Vec3, ArithmeticFigures)
{
    const Vec3 a = {1, 2, 3}, b = {1, 0, 0};
    Vec3 r;
    // Adds the scaled second operand to the first: 1 + 1 * 2 = 3 in x.
    Vec3MulAdd(&r, &a, &b, 2);
    ExpectVecNear(r, 3, 2, 3, 0);
    Vec3Scale(&r, &a, 2);
    ExpectVecNear(r, 2, 4, 6, 0);

    const Vec3 lo = {0, 0, 0}, hi = {4, 8, -4};
    // t is clamped to [0, 1], so -0.5 gives lo exactly and 2 gives hi.
    const struct {
        float t;
        Vec3 want;
    } lerps[] = {{-0.5f, lo}, {2.0f, hi}, {0.25f, {1, 2, -1}}};
    for (const auto& c : lerps) {
        Vec3Lerp(&r, &lo, &hi, c.t);
        ExpectVecNear(r, c.want.x, c.want.y, c.want.z, 0);
    }

    float d;
    // The squared differences are 16 + 64 + 16 = 96; the second form is asked with the points
    // swapped and must agree.
    Vec3Distance(&d, &lo, &hi);
    EXPECT_FLOAT_EQ(d, std::sqrt(96.0f));
    EXPECT_FLOAT_EQ(Vec3DistanceF(&hi, &lo), d);
}

TEST(Vec3, CrossAndLerpMayWriteOverTheirSources)
{
    const Vec3 a0 = {1, 2, 3}, b0 = {-4, 5, 0.5f};
    Vec3 want;
    Vec3Cross(&want, &a0, &b0);
    Vec3 a = a0, b = b0;
    // Writing x before y and z have been computed would feed the new x into them, so both operand
    // positions are tried as destination.
    Vec3Cross(&a, &a, &b);
    ExpectVecNear(a, want.x, want.y, want.z, 0);
    a = a0;
    Vec3Cross(&b, &a, &b);
    ExpectVecNear(b, want.x, want.y, want.z, 0);

    a = a0;
    b = b0;
    // Halfway values such as (1 - 4) / 2 = -1.5 are exact in float, hence no tolerance.
    Vec3Lerp(&b, &a, &b, 0.5f);
    ExpectVecNear(b, -1.5f, 3.5f, 1.75f, 0);
}

// A rigid transform with every element busy.
static Mat4 SomePose()
{
    Mat4 m = Identity();
    Mat4RotateY(&m, 30);
    Mat4RotateX(&m, -20);
    Mat4RotateZ(&m, 75);
    Mat4AddTranslation(&m, 3, -2, 5);
    return m;
}

TEST(Mat4, MulWithDestinationEqualToAnOperand)
{
    const Mat4 a = SomePose();
    Mat4 b = Identity();
    Mat4RotateX(&b, 50);
    Mat4AddTranslation(&b, 1, 2, 3);
    b.m[12] = 0.5f; // a caller's own row 3 takes part in products
    Mat4 want;
    Mat4Mul(&want, &a, &b);

    Mat4 x = a;
    // Each product element needs a whole row of the left operand and a column of the right, so
    // storing results early would spoil later sums on either side.
    Mat4Mul(&x, &x, &b);
    ExpectMatNear(x, want, 0);
    Mat4 y = b;
    Mat4Mul(&y, &a, &y);
    ExpectMatNear(y, want, 0);
}

TEST(Mat4, ElementaryRotationsTurnTheRightWay)
{
    // A positive quarter turn takes +Y to +Z about X, +Z to +X about Y, and +X to +Y about Z.
    // Starting from the identity, the pre and post forms must agree.
    const struct {
        void (*rotate)(Mat4*, float);
        Vec3 in, out;
    } cases[] = {
        {Mat4RotateX, {0, 1, 0}, {0, 0, 1}},    {Mat4RotateY, {0, 0, 1}, {1, 0, 0}},
        {Mat4RotateZ, {1, 0, 0}, {0, 1, 0}},    {Mat4PreRotateX, {0, 1, 0}, {0, 0, 1}},
        {Mat4PreRotateY, {0, 0, 1}, {1, 0, 0}}, {Mat4PreRotateZ, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        Mat4 m = Identity();
        c.rotate(&m, 90);
        Vec3 p;
        Mat4TransformPoint(&p, &m, &c.in);
        ExpectVecNear(p, c.out.x, c.out.y, c.out.z);
    }
}

TEST(Mat4, RotationsAskedAgainKeepTheLibrarysBits)
{
    // Angles kept from before, angles crowding them out and zeros of either
    // sign: every turn is the product with cos and sin of the angle worked
    // in double, to the bit.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float angles[] = {7.5f, -3.25f, 0.0f, -0.0f, 90.0f, 1e-30f, -179.9f, 33.3f, nan, 7.5f, -3.25f, 1234.5f};
    for (int pass = 0; pass < 3; pass++) {
        for (int i = 0; i < 40; i++) {
            // The first 12 angles return on every pass, while the other 28 change with the pass: i
            // = 12 gives 8.772, then 17.544. Repeats are thus asked for both soon after and long
            // after their first use.
            const float a = i < 12 ? angles[i] : static_cast<float>(i) * 0.731f * static_cast<float>(pass + 1);
            Mat4 m = Identity();
            Mat4RotateZ(&m, -20);
            Mat4 want = m;
            Mat4RotateZ(&m, a);
            const double rad = static_cast<double>(a) * MTH_DEG_TO_RAD;
            const float c = static_cast<float>(std::cos(rad)), s = static_cast<float>(std::sin(rad));
            Mat4 r = Identity();
            r.m[0] = c;
            r.m[1] = -s;
            r.m[4] = s;
            r.m[5] = c;
            Mat4Mul(&want, &want, &r);
            // Comparing bytes tells -0 from 0 and lets a NaN match an identical NaN, neither of
            // which == would do.
            EXPECT_EQ(std::memcmp(&m, &want, sizeof(m)), 0) << a;
        }
    }
}

TEST(Mat4, PiIsTheLibrarysOwn)
{
    // cos(90 degrees) with pi = 3.141592654 is about -2.05e-10; the full
    // double pi would give +6e-17 and the float pi -4.4e-8.
    Mat4 m = Identity();
    Mat4RotateZ(&m, 90);
    // That pi is about 4.1e-10 too large, so half of it overshoots the right angle by 2.05e-10 and
    // the cosine turns slightly negative. The tolerance is tight enough to reject another pi.
    EXPECT_NEAR(m.m[0], -2.0510e-10f, 1e-13f);
    EXPECT_EQ(m.m[1], -1.0f);
}

TEST(Mat4, PostMultiplyActsLocallyPreMultiplyOutside)
{
    const Vec3 origin = {0, 0, 0};
    Vec3 p;
    Mat4 post = Identity();
    Mat4AddTranslation(&post, 10, 0, 0);
    Mat4 pre = post;

    // Turning locally spins the frame about its own origin, which stays at (10, 0, 0).
    Mat4RotateY(&post, 90);
    Mat4TransformPoint(&p, &post, &origin);
    ExpectVecNear(p, 10, 0, 0);

    // Turning from outside swings the translation too, and a quarter turn about Y carries +X to
    // -Z.
    Mat4PreRotateY(&pre, 90);
    Mat4TransformPoint(&p, &pre, &origin);
    ExpectVecNear(p, 0, 0, -10);
}

TEST(Mat4, TranslationLivesInElements3_7_11)
{
    Mat4 m = Identity();
    Mat4AddTranslation(&m, 1, 2, 3);
    EXPECT_EQ(m.m[3], 1);
    EXPECT_EQ(m.m[7], 2);
    EXPECT_EQ(m.m[11], 3);

    Mat4 s;
    // The scale acts before the translation, which therefore stays 1, 2, 3; applied from outside
    // it would become 2, 6, 12.
    Mat4Scale(&s, &m, 2, 3, 4);
    EXPECT_EQ(s.m[3], 1);
    EXPECT_EQ(s.m[7], 2);
    EXPECT_EQ(s.m[11], 3);
    Mat4Scale(&m, &m, 2, 3, 4);
    ExpectMatNear(m, s, 0);
    EXPECT_EQ(m.m[0], 2);
    EXPECT_EQ(m.m[5], 3);
    EXPECT_EQ(m.m[10], 4);

    // Directions ignore the translation.
    const Vec3 x = {1, 0, 0};
    Vec3 d;
    Mat4RotateVec(&d, &m, &x);
    ExpectVecNear(d, 2, 0, 0, 0);
}

TEST(Mat4, InverseRigidInPlaceUndoesThePose)
{
    const Mat4 pose = SomePose();
    Mat4 inv = pose;
    Mat4InverseRigid(&inv, &inv);
    Mat4 prod;
    // Multiplying in both orders checks the inverse's translation as well as its rotation.
    Mat4Mul(&prod, &pose, &inv);
    ExpectMatNear(prod, Identity());
    Mat4Mul(&prod, &inv, &pose);
    ExpectMatNear(prod, Identity());

    // RotateVecInv is the rotation half of the inverse, in place.
    Vec3 v = {1, 2, 3}, w;
    Mat4RotateVec(&w, &pose, &v);
    Mat4RotateVecInv(&w, &pose, &w);
    ExpectVecNear(w, 1, 2, 3);

    Mat4 t;
    Mat4Transpose(&t, &pose);
    Mat4Transpose(&t, &t);
    ExpectMatNear(t, pose, 0);
}

TEST(Mat4, FromDirectionFigures)
{
    // The bottom row is the direction at unit length, so (0, 0, 5) and (0, 0, 1) would give the
    // same matrix. Straight up and down need another reference, because +Y crossed with a parallel
    // direction is zero.
    const struct {
        Vec3 dir;
        float rows[9];
    } cases[] = {
        {{0, 0, 5}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
        {{1, 0, 0}, {0, 0, -1, 0, 1, 0, 1, 0, 0}},
        {{0, 1, 0}, {0, 0, -1, -1, 0, 0, 0, 1, 0}}, // second up reference
        {{0, -3, 0}, {0, 0, -1, 1, 0, 0, 0, -1, 0}},
    };
    for (const auto& c : cases) {
        Mat4 m;
        ASSERT_EQ(Mat4FromDirection(&m, &c.dir, 0), 0);
        Mat4 want = Identity();
        // Spreads the nine figures over the 4x4 layout: rows[6], the start of the third row, goes
        // to element 8.
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++)
                want.m[4 * r + k] = c.rows[3 * r + k];
        ExpectMatNear(m, want);
    }
}

TEST(Mat4, FromDirectionMapsTheDirectionOntoZ)
{
    // Includes a direction almost straight down and one pointing backwards. The roll of 35 must
    // not disturb the mapping, since it turns about the very axis the direction lands on.
    const Vec3 dirs[] = {{3, 4, -2}, {-1, 0.05f, 0.02f}, {0.01f, -1, 0.02f}, {0, 0, -1}};
    for (const Vec3& d : dirs) {
        Mat4 m;
        ASSERT_EQ(Mat4FromDirection(&m, &d, 35), 0);
        Vec3 n = d, p;
        Vec3Normalize(&n, &n);
        Mat4RotateVec(&p, &m, &n);
        ExpectVecNear(p, 0, 0, 1);
        // A rotation: its transpose is its inverse.
        Mat4 t, prod;
        Mat4Transpose(&t, &m);
        Mat4Mul(&prod, &t, &m);
        ExpectMatNear(prod, Identity());
    }

    // The roll turns about the local Z.
    Mat4 m, want = Identity();
    const Vec3 z = {0, 0, 1};
    Mat4FromDirection(&m, &z, 90);
    Mat4RotateZ(&want, 90);
    ExpectMatNear(m, want, 0);
}

TEST(Mat4, DegenerateDirectionsLeaveTheMatrix)
{
    const Mat4 before = SomePose();
    Mat4 m = before;
    const Vec3 zero = {0, 0, 0}, p = {1, 2, 3};
    EXPECT_EQ(Mat4FromDirection(&m, &zero, 10), 1);
    // Looking from a point to itself leaves a zero direction, refused in the same way.
    EXPECT_EQ(Mat4LookAt(&m, &p, &p, 0), 1);
    ExpectMatNear(m, before, 0);

    const Vec3 to = {1, 2, 13};
    // The direction is (0, 0, 10), giving the identity. The old translation is cleared and the eye
    // position is not stored.
    EXPECT_EQ(Mat4LookAt(&m, &p, &to, 0), 0);
    ExpectMatNear(m, Identity(), 0);
}

TEST(Mat4, AxesBuilders)
{
    const Vec3 y = {0, 1, 0}, z = {0, 0, 1}, x = {1, 0, 0};
    Mat4 m = SomePose();
    // The missing X axis is the cross product of Y and Z, and everything SomePose left in m must
    // be replaced.
    EXPECT_EQ(Mat4FromTwoAxes(&m, &y, &z), 0);
    ExpectMatNear(m, Identity(), 0);

    const Vec3 a = {2, 0, 0}, b = {0, 3, 0}, c = {0, 0, 4};
    Mat4FromAxes(&m, &b, &c, &a); // columns, not normalised
    const Vec3 ex = x;
    Vec3 out;
    // Multiplying by the X axis picks out the first column, which is b with its length of 3
    // intact.
    Mat4RotateVec(&out, &m, &ex);
    ExpectVecNear(out, 0, 3, 0, 0);
    EXPECT_EQ(m.m[15], 1);
    EXPECT_EQ(m.m[3], 0);
}

TEST(Mat4, OrthonormalizeRepairsDriftAndKeepsTranslation)
{
    Mat4 m = SomePose();
    // Elements 5 and 8 are left out, so the damage is uneven and cannot be undone by one overall
    // scale.
    for (int i : {0, 1, 2, 4, 6, 9, 10})
        m.m[i] *= 1.01f;
    m.m[1] += 0.02f;
    Mat4Orthonormalize(&m);
    Mat4 t, prod;
    Mat4Transpose(&t, &m);
    // Transposing moves the translation into row 3. It is cleared here and in r so that the
    // product tests the rotation alone.
    t.m[12] = t.m[13] = t.m[14] = 0;
    t.m[3] = t.m[7] = t.m[11] = 0;
    Mat4 r = m;
    r.m[3] = r.m[7] = r.m[11] = 0;
    Mat4Mul(&prod, &r, &t);
    ExpectMatNear(prod, Identity());
    EXPECT_EQ(m.m[3], 3);
    EXPECT_EQ(m.m[7], -2);
    EXPECT_EQ(m.m[11], 5);
    // The first row keeps its direction.
    const Mat4 pose = SomePose();
    // The 0.02 added to one element tilts the row by at most about 0.02 radians, which costs the
    // cosine only about 0.0002.
    EXPECT_NEAR(m.m[0] * pose.m[0] + m.m[1] * pose.m[1] + m.m[2] * pose.m[2], 1.0f, 1e-3f);
}

TEST(Scalar, Rounding)
{
    // Halves go upwards, so 2.5 gives 3 but -2.5 gives -2. Values outside int are held at its
    // limits and NaN becomes 0, because a plain cast of either would be undefined.
    const struct {
        double x;
        int want;
    } cases[] = {{2.5, 3},
                 {-2.5, -2},
                 {-2.6, -3},
                 {0.49, 0},
                 {1e12, INT_MAX},
                 {-1e12, INT_MIN},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MthRoundInt(c.x), c.want) << c.x;
    EXPECT_EQ(MthRound(-2.5), -2.0);

    EXPECT_EQ(MthSign(-3), -1.0);
    EXPECT_EQ(MthSign(2), 1.0);
    EXPECT_EQ(MthSign(std::numeric_limits<double>::quiet_NaN()), 1.0);
    const double s = MthSign(-0.0);
    EXPECT_EQ(s, 0.0);
    // -0.0 == 0.0 holds, so only the sign bit shows that a negative zero came back as a positive
    // one.
    EXPECT_FALSE(std::signbit(s));
}

TEST(Scalar, AngleDifferencesCorrectOnce)
{
    // 170 - -170 = 340, and taking off one full turn gives -20.
    EXPECT_DOUBLE_EQ(MthAngleDiffDeg(170, -170), -20);
    EXPECT_DOUBLE_EQ(MthAngleDiffDeg(-170, 170), 20);
    // Only one turn is taken off, so 720 ends at 360 and not 0; callers must pass angles already
    // near the usual range.
    EXPECT_DOUBLE_EQ(MthAngleDiffDeg(720, 0), 360);
    EXPECT_DOUBLE_EQ(MthAngleDiffDeg(180, 0), 180);
    // The full turn is twice the short pi. Using the exact 2 pi would miss by about 8e-10, far
    // over the tolerance.
    EXPECT_NEAR(MthAngleDiffRad(3.0, -3.0), 6.0 - 6.283185308, 1e-12);
    EXPECT_NEAR(MthAngleDiffRad(-3.0, 3.0), 6.283185308 - 6.0, 1e-12);
}

TEST(Scalar, PowersOfTwo)
{
    // Logs round up, so 1025 gives 11 and 2048. Zero and negatives give -1 for both. Just above
    // 2^30 the log is still 31, but 2^31 does not fit an int, so the power reports -1.
    const struct {
        int n, log, pow;
    } cases[] = {{1, 0, 1},
                 {2, 1, 2},
                 {3, 2, 4},
                 {1024, 10, 1024},
                 {1025, 11, 2048},
                 {0, -1, -1},
                 {-5, -1, -1},
                 {1 << 30, 30, 1 << 30},
                 {(1 << 30) + 1, 31, -1},
                 {INT_MAX, 31, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(MthCeilLog2(c.n), c.log) << c.n;
        EXPECT_EQ(MthNextPow2(c.n), c.pow) << c.n;
    }
}

TEST(Scalar, GaussianDensity)
{
    EXPECT_NEAR(MthGaussian(0, 1), 0.3989423f, 1e-6f);
    // The second argument is the standard deviation, not the variance: the peak is divided by 2
    // and the exponent is -(2 * 2) / (2 * 2 * 2) = -0.5.
    EXPECT_NEAR(MthGaussian(2, 2), 0.3989423f / 2 * std::exp(-0.5f), 1e-6f);
    EXPECT_FLOAT_EQ(MthGaussian(-1.5f, 0.5f), MthGaussian(1.5f, 0.5f));
}
