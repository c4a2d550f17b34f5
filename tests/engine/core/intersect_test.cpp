/*
 * Checks the ray, line, circle and point queries against answers worked by hand, including what
 * they report when there is no answer. Results come back through pointers, and the return codes
 * differ between queries: ray-sphere and the 2D line test give 0 for success and 1 for refusal,
 * ray-triangle gives 1 for a hit, and the circle test gives a case number from 0 to 2. Several
 * tests first seed an output with an odd value such as 77, then look for it after a refused call
 * to show that it was not overwritten.
 */
#include "engine/core/intersect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/core/maths_expect.h"

TEST(RaySphere, RootsAndMisses)
{
    const Vec3 centre = {0, 0, 0};
    // From z = -10 the unit direction enters the sphere at t = 9 and leaves at 11. From the centre
    // the roots are -1 and 1, so the negative one is passed over.
    const struct {
        Vec3 origin, dir;
        int result;
        float t;
    } cases[] = {
        {{0, 0, -10}, {0, 0, 1}, 0, 9},    // near side
        {{0, 0, 0}, {0, 0, 1}, 0, 1},      // from inside: the far root
        {{0, 0, 10}, {0, 0, 1}, 1, -1},    // sphere behind
        {{0, 0, -10}, {0, 0, 2}, 0, 4.5f}, // t in units of |dir|
        {{0, 2, -10}, {0, 0, 1}, 1, -1},   // passes beside it
        {{0, 0, -10}, {0, 0, 0}, 1, -1},   // no direction
    };
    for (const auto& c : cases) {
        // Seeded afresh for each row, so a miss must end with -1 and cannot pass or fail on the t
        // of the row before.
        float t = -1;
        EXPECT_EQ(MthRaySphere(&c.origin, &c.dir, &centre, 1, &t), c.result);
        EXPECT_FLOAT_EQ(t, c.t);
    }
}

TEST(RayTriangle, HitsWeightsAndMisses)
{
    const Vec3 p0 = {0, 0, 0}, p1 = {2, 0, 0}, p2 = {0, 0, 2};
    float w0, w1, w2, t;
    const Vec3 down = {0, -1, 0};

    const Vec3 above = {0.5f, 3, 0.5f};
    // The ray lands at (0.5, 0, 0.5), which is 0.5 p0 + 0.25 p1 + 0.25 p2.
    ASSERT_EQ(MthRayTriangle(&above, &down, &p0, &p1, &p2, &w0, &w1, &w2, &t), 1);
    EXPECT_FLOAT_EQ(t, 3);
    EXPECT_FLOAT_EQ(w0, 0.5f);
    EXPECT_FLOAT_EQ(w1, 0.25f);
    EXPECT_FLOAT_EQ(w2, 0.25f);

    // Behind the origin still counts, with negative t; corners count.
    const Vec3 below = {2, -4, 0};
    // Height -4 - t reaches 0 at t = -4, and the point met is p1 itself, so w1 carries the whole
    // weight.
    ASSERT_EQ(MthRayTriangle(&below, &down, &p0, &p1, &p2, &w0, &w1, &w2, &t), 1);
    EXPECT_FLOAT_EQ(t, -4);
    EXPECT_FLOAT_EQ(w1, 1);

    // Misses write nothing: outside, in the plane, or a degenerate triangle.
    const Vec3 outside = {1.5f, 3, 1.5f}, inPlane = {-1, 0, 0.5f}, along = {1, 0, 0};
    // The outside ray lands where x + z = 3, beyond the edge x + z = 2. These three corners lie on
    // one line and so span no plane to hit.
    const Vec3 q0 = {0, 0, 0}, q1 = {1, 0, 0}, q2 = {2, 0, 0};
    t = 77;
    EXPECT_EQ(MthRayTriangle(&outside, &down, &p0, &p1, &p2, &w0, &w1, &w2, &t), 0);
    EXPECT_EQ(MthRayTriangle(&inPlane, &along, &p0, &p1, &p2, &w0, &w1, &w2, &t), 0);
    EXPECT_EQ(MthRayTriangle(&above, &down, &q0, &q1, &q2, &w0, &w1, &w2, &t), 0);
    EXPECT_EQ(t, 77);
}

TEST(TriangleArea, Figure)
{
    const Vec3 p0 = {0, 0, 0}, p1 = {2, 0, 0}, p2 = {0, 0, 2};
    EXPECT_DOUBLE_EQ(MthTriangleArea(&p0, &p1, &p2), 2);
    EXPECT_DOUBLE_EQ(MthTriangleArea(&p0, &p1, &p1), 0);
}

TEST(LineIntersect2D, IgnoresHeightAndRefusesNearParallel)
{
    // In x and z the lines are (s, 0) and (2, -1 + t), which meet at s = 2, t = 1. Their heights
    // there are 5 and 10, so a 3D test would find no crossing.
    const Vec3 p = {0, 5, 0}, dp = {1, 0, 0}, q = {2, 7, -1}, dq = {0, 3, 1};
    float s = 0, t = 0;
    ASSERT_EQ(MthLineIntersect2D(&p, &dp, &q, &dq, &s, &t), 0);
    EXPECT_FLOAT_EQ(s, 2);
    EXPECT_FLOAT_EQ(t, 1);

    // The x-z cross product of dp and nearly is only 0.001, which already counts as parallel; for
    // zero it is exactly 0.
    const Vec3 nearly = {2, 0, 0.001f}, zero = {0, 9, 0};
    s = t = 55;
    EXPECT_EQ(MthLineIntersect2D(&p, &dp, &q, &nearly, &s, &t), 1);
    EXPECT_EQ(MthLineIntersect2D(&p, &dp, &q, &zero, &s, &t), 1);
    EXPECT_EQ(s, 55);
    EXPECT_EQ(t, 55);
}

TEST(SegIntersect2D, ParametersAreNotClamped)
{
    float s, t;
    // Crossing segments: both in [0, 1].
    const Vec3 a0 = {0, 0, 0}, a1 = {4, 0, 0}, b0 = {1, 0, -1}, b1 = {1, 0, 1};
    ASSERT_EQ(MthSegIntersect2D(&a0, &a1, &b0, &b1, &s, &t), 0);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_FLOAT_EQ(t, 0.5f);
    // Only the extensions cross.
    const Vec3 c0 = {6, 0, -1}, c1 = {6, 0, 1};
    // The crossing at x = 6 lies at 6 / 4 = 1.5 along the first segment. The call still returns 0,
    // so a caller who needs a true segment hit must check s and t against [0, 1].
    ASSERT_EQ(MthSegIntersect2D(&a0, &a1, &c0, &c1, &s, &t), 0);
    EXPECT_FLOAT_EQ(s, 1.5f);
}

TEST(CircleIntersect2D, Cases)
{
    float out[4];
    // Circles too far apart give case 1 and the two facing points, (2, 0) on the first rim and 10
    // - 3 = 7 on the second.
    EXPECT_EQ(MthCircleIntersect2D(0, 0, 2, 10, 0, 3, out), 1);
    EXPECT_FLOAT_EQ(out[0], 2);
    EXPECT_FLOAT_EQ(out[1], 0);
    EXPECT_FLOAT_EQ(out[2], 7);
    EXPECT_FLOAT_EQ(out[3], 0);

    EXPECT_EQ(MthCircleIntersect2D(0, 0, 6, 10, 0, 6, out), 2);
    // Equal radii put the chord midway at x = 5, with half-length sqrt(36 - 25). The point with
    // the negative y comes first here.
    const float r = std::sqrt(11.0f);
    EXPECT_FLOAT_EQ(out[0], 5);
    EXPECT_NEAR(out[1], -r, 1e-5f);
    EXPECT_FLOAT_EQ(out[2], 5);
    EXPECT_NEAR(out[3], r, 1e-5f);

    out[0] = 123;
    // One circle inside the other, identical circles and concentric circles share case 0.
    EXPECT_EQ(MthCircleIntersect2D(0, 0, 1, 10, 0, 20, out), 0);
    EXPECT_EQ(MthCircleIntersect2D(3, 4, 5, 3, 4, 5, out), 0);
    EXPECT_EQ(MthCircleIntersect2D(3, 4, 5, 3, 4, 2, out), 0);
    EXPECT_EQ(out[0], 123);
}

TEST(CircleIntersect2D, TouchingGivesOnePointTwiceNotNaN)
{
    // Here rounding leaves r1^2 - a^2 just below zero.
    const float r1 = 0.25f, r2 = 0.9f;
    float out[4];
    // Touching circles still count as case 2. A square root of that slightly negative number would
    // be NaN, so the half-chord has to come out as a real number.
    ASSERT_EQ(MthCircleIntersect2D(0, 0, r1, r1 + r2, 0, r2, out), 2);
    for (float f : out)
        EXPECT_FALSE(std::isnan(f));
    EXPECT_FLOAT_EQ(out[0], 0.25f);
    EXPECT_FLOAT_EQ(out[2], 0.25f);
    EXPECT_EQ(out[1], out[3]);
}

TEST(PointQueries, SegmentAndLines)
{
    const Vec3 a = {0, 0, 0}, b = {2, 0, 0}, beyond = {5, 4, 0}, mid = {1, 3, 0};
    float dist, t;
    Vec3 closest;
    // The projection falls past b, so the closest point is held at b and the distance is the 3-4-5
    // hypotenuse.
    MthPointSegmentClosest(&beyond, &a, &b, &dist, &closest);
    ExpectVecNear(closest, 2, 0, 0, 0);
    EXPECT_FLOAT_EQ(dist, 5);
    MthPointSegmentClosest(&mid, &a, &b, &dist, &closest);
    ExpectVecNear(closest, 1, 0, 0, 0);
    EXPECT_FLOAT_EQ(dist, 3);

    // The same point against the unbounded line is not held at the end: t = 5 / 2 and the distance
    // is the bare height 4.
    MthPointLineParam(&beyond, &a, &b, &dist, &t);
    EXPECT_FLOAT_EQ(t, 2.5f);
    EXPECT_FLOAT_EQ(dist, 4);

    const Vec3 o = {1, 1, 1}, d = {0, 0, 4}, p = {1, 4, 3};
    // This form takes an origin and a direction, not two points; t = (3 - 1) / 4 counts in lengths
    // of d.
    MthPointLineDistance(&p, &o, &d, &dist, &t);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(dist, 3);
}

TEST(PointQueries, DegenerateSegmentsAndLinesMeasureToTheirPoint)
{
    const Vec3 a = {1, 2, 3}, p = {1, 2, 7}, zero = {0, 0, 0};
    float dist = -1, t = -1;
    Vec3 closest;
    // With both ends equal the squared length is 0, and projecting would divide 0 by 0. The -1
    // seeds show that dist and t really get written.
    MthPointSegmentClosest(&p, &a, &a, &dist, &closest);
    ExpectVecNear(closest, 1, 2, 3, 0);
    EXPECT_FLOAT_EQ(dist, 4);
    MthPointLineParam(&p, &a, &a, &dist, &t);
    EXPECT_EQ(t, 0);
    EXPECT_FLOAT_EQ(dist, 4);
    MthPointLineDistance(&p, &a, &zero, &dist, &t);
    EXPECT_EQ(t, 0);
    EXPECT_FLOAT_EQ(dist, 4);
}
