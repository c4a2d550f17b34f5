// Curve tables: interpolation and extrapolation modes, their precedence, and
// tables that are empty or have one point.
#include "engine/vehicles/curve_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Ties a point list to the table that refers to it. The table holds a raw pointer into this
// object's own vector, so a copied Curve would still point at the points of the one it was copied
// from.
struct Curve {
    Curve(int flags, std::vector<CurvePoint> pts) : points(std::move(pts))
    {
        table.flags = flags;
        table.count = static_cast<int32_t>(points.size());
        table.points = points.empty() ? nullptr : points.data();
    }
    float At(float x) const
    {
        // An unlikely start value, so that a call that returns 0 without writing y shows up in the
        // comparison.
        float y = -12345.0f;
        EXPECT_EQ(VehCurveEval(&table, x, &y), 0);
        return y;
    }
    std::vector<CurvePoint> points;
    CurveTable table;
};

constexpr int kCubicExtrapolate = CURVE_CUBIC | CURVE_EXTRAPOLATE;

TEST(CurveEval, EmptyTableLeavesOutputAndOnePointIsConstant)
{
    // With no points the call returns 1 and y keeps its 7.
    Curve empty(kCubicExtrapolate, {});
    float y = 7.0f;
    EXPECT_EQ(VehCurveEval(&empty.table, 1.0f, &y), 1);
    EXPECT_EQ(y, 7.0f);
    for (int flags : {0, int{CURVE_STEP}, kCubicExtrapolate, int{CURVE_CLAMP}}) {
        Curve one(flags, {{2.0f, 5.0f}});
        for (float x : {-10.0f, 2.0f, 30.0f})
            EXPECT_EQ(one.At(x), 5.0f);
    }
}

TEST(CurveEval, ExtrapolatesTheEndSegments)
{
    // The segment slopes 2, 0.5 and 4 all differ, so using the wrong segment shows: 0 - 1 * 2 = -2
    // and 7 + 1 * 4 = 11.
    const Curve c(kCubicExtrapolate, {{0, 0}, {1, 2}, {3, 3}, {4, 7}});
    EXPECT_FLOAT_EQ(c.At(-1.0f), -2.0f); // first segment, slope 2
    EXPECT_FLOAT_EQ(c.At(5.0f), 11.0f);  // last segment, slope 4
}

TEST(CurveEval, CubicReproducesALineAndHitsEveryPoint)
{
    // With two points both end slopes equal the secant, 2, and the cubic collapses to y = 2x + 1.
    const Curve line(kCubicExtrapolate, {{1, 3}, {5, 11}});
    for (float x : {1.0f, 2.0f, 3.5f, 5.0f})
        EXPECT_NEAR(line.At(x), 2 * x + 1, 1e-5f);
    const Curve c(kCubicExtrapolate, {{0, 1}, {0.5f, 4}, {2, -1}, {2.5f, 0}, {6, 8}});
    for (const CurvePoint& p : c.points)
        EXPECT_NEAR(c.At(p.x), p.y, 1e-5f) << p.x;
}

TEST(CurveEval, CubicTakesSlopesFromNeighbouringPoints)
{
    // Slopes 1 at the first point (its own segment) and 0 at the second
    // (secant from 0 to 2): y(0.5) = ((-0.5 + 1) 0.5 + 1) 0.5 = 0.625.
    const Curve c(kCubicExtrapolate, {{0, 0}, {1, 1}, {2, 0}});
    EXPECT_FLOAT_EQ(c.At(0.5f), 0.625f);
    // The mirror case: slope 0 at the middle point and -1 at the last.
    EXPECT_FLOAT_EQ(c.At(1.5f), 0.625f);
}

TEST(CurveEval, ModeBitsDecideInsideAndOutside)
{
    const std::vector<CurvePoint> pts = {{0, 0}, {2, 4}, {4, 0}};
    EXPECT_FLOAT_EQ(Curve(CURVE_STEP | CURVE_LINEAR, pts).At(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Curve(CURVE_STEP, pts).At(2.0f), 0.0f); // x on a point uses the segment left of it
    // Linear wins over cubic, which would give 2.5 here.
    EXPECT_FLOAT_EQ(Curve(CURVE_LINEAR | CURVE_CUBIC, pts).At(1.0f), 2.0f);
    EXPECT_FLOAT_EQ(Curve(CURVE_EXTRAPOLATE, pts).At(1.0f), 0.0f); // no inside mode
    // Extrapolating would give -6 at -3 and -10 at 9.
    const Curve clampWins(CURVE_LINEAR | CURVE_EXTRAPOLATE | CURVE_CLAMP, pts);
    EXPECT_FLOAT_EQ(clampWins.At(-3.0f), 0.0f);
    EXPECT_FLOAT_EQ(clampWins.At(9.0f), 0.0f);
    // Both ends of pts are 0; an end value of 2 tells clamping from a plain zero.
    EXPECT_FLOAT_EQ(Curve(CURVE_LINEAR | CURVE_CLAMP, {{0, 1}, {1, 2}}).At(9.0f), 2.0f);
    EXPECT_FLOAT_EQ(Curve(CURVE_LINEAR, pts).At(-1.0f), 0.0f); // no outside mode
}

TEST(CurveEval, NanInputStaysInsideTheTable)
{
    // NaN compares false with every point's x; only the status is checked, not y.
    const Curve c(kCubicExtrapolate, {{0, 0}, {1, 1}, {2, 0}});
    float y = 0.0f;
    EXPECT_EQ(VehCurveEval(&c.table, std::nanf(""), &y), 0);
}

} // namespace
