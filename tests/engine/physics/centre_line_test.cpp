#include "engine/physics/centre_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

struct Line {
    std::vector<CentreSegment> segs;
    CentreLine line{};

    Line(float x, float z, float heading, std::initializer_list<CentreSegment> s) : segs(s)
    {
        line.startX = x;
        line.startZ = z;
        line.startHeading = heading;
        line.segments = segs.data();
        line.segmentCount = static_cast<int32_t>(segs.size());
        line.storedCount = line.segmentCount;
        SrfCentreBuild(&line);
    }
};

CentreSegment Straight(float length)
{
    CentreSegment s{};
    s.kind = CENTRE_SEG_STRAIGHT;
    s.length = length;
    return s;
}

CentreSegment Arc(float length, float radius)
{
    CentreSegment s{};
    s.kind = CENTRE_SEG_ARC;
    s.length = length;
    s.radius = radius;
    return s;
}

void ExpectPoint(const CentreLine& line, float d, float l, float x, float z)
{
    float px = 0, pz = 0;
    ASSERT_EQ(SrfCentreFindSegment(&line, d, l, &px, &pz), 0);
    EXPECT_NEAR(px, x, 2e-4) << "distance " << d << " lateral " << l;
    EXPECT_NEAR(pz, z, 2e-4) << "distance " << d << " lateral " << l;
}

} // namespace

TEST(CentreLine, ArcAngle)
{
    float a = 0;
    SrfArcAngle(&a, 2 * kPi * 50 / 4, 50);
    EXPECT_NEAR(a, 90, 1e-4);
    SrfArcAngle(&a, 2 * kPi * 50 / 4, -50);
    EXPECT_NEAR(a, 90, 1e-4);
}

TEST(CentreLine, SegmentsFollowEachOther)
{
    // Heading 0 runs along +z; positive lateral offsets lie towards +x.
    Line l(1, 2, 0, {Straight(10), Arc(2 * kPi * 50 / 4, 50), Straight(5), Arc(2 * kPi * 20 / 4, -20)});
    const CentreLine& c = l.line;
    EXPECT_NEAR(c.length, 15 + 25 * kPi + 10 * kPi, 1e-3);
    EXPECT_EQ(c.open, 1);
    ExpectPoint(c, 0, 0, 1, 2);
    ExpectPoint(c, 5, 3, 4, 7);
    // A positive radius turns towards positive offsets: its centre lies at
    // lateral +50 from the arc's start (51, 12); the arc ends heading +x.
    const CentreSegment& arc = c.segments[1];
    EXPECT_FLOAT_EQ(arc.startDistance, 10);
    EXPECT_NEAR(arc.arcAngle, 90, 1e-4);
    EXPECT_NEAR(arc.endX, 51, 2e-4);
    EXPECT_NEAR(arc.endZ, 62, 2e-4);
    // Half way, 45 degrees round; a lateral offset moves towards the centre.
    const float s45 = std::sqrt(0.5f);
    ExpectPoint(c, 10 + 25 * kPi / 2, 0, 51 - 50 * s45, 12 + 50 * s45);
    ExpectPoint(c, 10 + 25 * kPi / 2, 10, 51 - 40 * s45, 12 + 40 * s45);
    // Then 5 m along +x, and a left turn of radius -20 back to +z: its
    // centre lies at lateral -20 (towards +z here), so it ends at (76, 82).
    EXPECT_NEAR(c.segments[2].endX, 56, 2e-4);
    EXPECT_NEAR(c.segments[3].endX, 76, 3e-4);
    EXPECT_NEAR(c.segments[3].endZ, 82, 3e-4);
    // Its end heading is the start heading minus its arc angle: +z again.
    float p[2];
    SrfCentreArcPoint(&c, p, 3, c.segments[3].length, 1);
    EXPECT_NEAR(p[0], 77, 3e-4);
    EXPECT_NEAR(p[1], 82, 3e-4);
}

TEST(CentreLine, OpenOrClosed)
{
    // A single full circle returns to its start.
    Line circle(0, 0, 30, {Arc(2 * kPi * 10, 10)});
    EXPECT_EQ(circle.line.open, 0);
    // A last segment ending 0.02 from the start.
    Line gap(0, 0, 0, {Straight(50), Arc(10 * kPi, 10), Straight(49.98f), Arc(10 * kPi, 10)});
    EXPECT_EQ(gap.line.open, 1);
    Line shut(0, 0, 0, {Straight(50), Arc(10 * kPi, 10), Straight(50), Arc(10 * kPi, 10)});
    EXPECT_EQ(shut.line.open, 0);
    // Anything shorter than 0.1 is open, and so is a line without segments.
    Line tiny(0, 0, 0, {Arc(0.05f, 0.005f)});
    EXPECT_EQ(tiny.line.open, 1);
    Line none(0, 0, 0, {});
    EXPECT_EQ(none.line.open, 0);
    float x = 1, z = 1;
    EXPECT_EQ(SrfCentreFindSegment(&none.line, 0, 0, &x, &z), 1);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(z, 0);
}

TEST(CentreLine, DistancesWrapOnClosedLinesAndClampOnOpenOnes)
{
    // Closed: a 100 m loop of two straights and two half circles.
    const float r = 25 / kPi;
    Line loop(0, 0, 0, {Straight(25), Arc(25, r), Straight(25), Arc(25, r)});
    ASSERT_EQ(loop.line.open, 0);
    ASSERT_NEAR(loop.line.length, 100, 1e-4);
    struct Case {
        float distance, same;
    };
    const Case closed[] = {{-10, 90}, {250, 50}, {100, 0}, {-250, 50}, {-100, 0}};
    for (const Case& c : closed) {
        float x1, z1, x2, z2;
        SrfCentreFindSegment(&loop.line, c.distance, 1, &x1, &z1);
        SrfCentreFindSegment(&loop.line, c.same, 1, &x2, &z2);
        EXPECT_NEAR(x1, x2, 1e-3) << c.distance;
        EXPECT_NEAR(z1, z2, 1e-3) << c.distance;
    }
    // Open: a straight of 100.
    Line open(0, 0, 0, {Straight(60), Straight(40)});
    ASSERT_EQ(open.line.open, 1);
    ExpectPoint(open.line, -10, 0, 0, 0);
    ExpectPoint(open.line, 250, 0, 0, 100);
    ExpectPoint(open.line, 60, 2, 2, 60);
}
