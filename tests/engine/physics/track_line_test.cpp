// Track lines: the "TL " file and its refusals, offsets across the finish of
// closed circuits and at the ends of open lines, the fit into straights and
// arcs, projection onto the fitted segments, and the 100 slots.
#include "engine/physics/track_line.h"

#include "engine/core/vfs.h"
#include "tests/engine/physics/surface_builder.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

constexpr int kCounted = std::numeric_limits<int>::min();

// A line file; count, when given, replaces the number of points written.
std::string LineFile(const std::vector<std::pair<float, float>>& points, int count = kCounted,
                     const char* magic = "TL ")
{
    std::string bytes(4, '\0');
    bytes.replace(0, std::strlen(magic), magic);
    const int32_t n = count == kCounted ? static_cast<int32_t>(points.size()) : count;
    bytes.append(reinterpret_cast<const char*>(&n), 4);
    for (const auto& [d, l] : points) {
        bytes.append(reinterpret_cast<const char*>(&d), 4);
        bytes.append(reinterpret_cast<const char*>(&l), 4);
    }
    return bytes;
}

class TrackLineTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        for (int h = 1; h <= TLN_MAX_LINES; h++)
            TlnFree(h);
        VfsCacheFree();
        TempFolderTest::TearDown();
    }
    // A main line of one straight of the given length along +z, open.
    static void StraightSurface(TrackSurface* s, float length)
    {
        SurfaceBuilder f;
        f.Straight(0, length);
        f.BuildLines(s);
    }
    // A closed circle of the given length in one arc.
    static void CircleSurface(TrackSurface* s, float length, float radiusSign)
    {
        SurfaceBuilder f;
        f.Arc(0, length, radiusSign * length / (2 * kPi));
        f.BuildLines(s);
    }
    int Load(const TrackSurface* s, const std::string& bytes, int allowMissing = 0, int noSegments = 0)
    {
        Write("line.tl", bytes);
        VfsCacheFree(); // the same name is written again by later loads
        int handle = -1;
        const int status = TlnLoad(s, &handle, "line.tl", allowMissing, noSegments);
        EXPECT_EQ(status == 0, handle > 0);
        return handle;
    }
};

TEST_F(TrackLineTest, MissingFileFollowsTheCentreLineEveryFourMetres)
{
    ScopedSurface s;
    CircleSurface(&s.s, 4000, 1);
    ASSERT_EQ(s.s.main.open, 0);
    int h = -1;
    EXPECT_EQ(TlnLoad(&s.s, &h, "bestline.tl", 0, 0), 1);
    EXPECT_EQ(h, 0);
    ASSERT_EQ(TlnLoad(&s.s, &h, "bestline.tl", 1, 0), 0);
    const TrackLine* line = TlnGet(h);
    ASSERT_EQ(line->pointCount, 1000);
    for (int j = 0; j < 1000; j += 111) {
        EXPECT_FLOAT_EQ(line->points[2 * j], 4.0f * j);
        EXPECT_EQ(line->points[2 * j + 1], 0.0f);
    }
    EXPECT_EQ(line->centreLength, 4000.0f);
    // A polygon of 1000 chords round the circle, a little shorter than it.
    EXPECT_NEAR(line->totalLength, 4000, 0.05f);
    EXPECT_NEAR(line->arcLengths[500], 2000, 0.05f);

    // Too short for two points: refused.
    ScopedSurface tiny;
    StraightSurface(&tiny.s, 3);
    EXPECT_EQ(TlnLoad(&tiny.s, &h, "bestline.tl", 1, 0), 1);
    EXPECT_EQ(h, 0);
}

TEST_F(TrackLineTest, OffsetsWrapAcrossTheFinishOrStopAtTheEnds)
{
    ScopedSurface closed;
    CircleSurface(&closed.s, 4000, 1);
    const int h = Load(&closed.s, LineFile({{10, 1}, {3990, 3}}), 0, 1);
    ASSERT_GT(h, 0);
    const struct {
        float distance, offset;
    } loop[] = {
        {5, 1 - 5.0f / 3980 * 2}, // before point 0: along the first pair
        {2000, 2},
        {3995, 2}, // last point to point 0 over the finish
        {-5, 2},   // wraps to 3995
        {4005, 1 - 5.0f / 3980 * 2},
    };
    for (const auto& c : loop) {
        float offset = -99;
        ASSERT_EQ(TlnEval(h, c.distance, &offset), 0);
        EXPECT_NEAR(offset, c.offset, 1e-5f) << c.distance;
    }

    ScopedSurface open;
    StraightSurface(&open.s, 100);
    const int g = Load(&open.s, LineFile({{10, 1}, {90, 3}}), 0, 1);
    const struct {
        float distance, offset;
    } ends[] = {{-5, 0.75f}, {0, 0.75f}, {50, 2}, {95, 3}, {200, 3}};
    for (const auto& c : ends) {
        float offset = -99;
        ASSERT_EQ(TlnEval(g, c.distance, &offset), 0);
        EXPECT_NEAR(offset, c.offset, 1e-5f) << c.distance;
    }
}

TEST_F(TrackLineTest, ConstantOffsetOnAStraightFitsOneStraight)
{
    ScopedSurface s;
    StraightSurface(&s.s, 1000);
    std::vector<std::pair<float, float>> pts;
    for (int d = 0; d <= 1000; d += 50)
        pts.push_back({static_cast<float>(d), 2.5f});
    const int h = Load(&s.s, LineFile(pts));
    ASSERT_GT(h, 0);
    int count = -1;
    ASSERT_EQ(TlnGetSegmentCount(h, &count), 0);
    ASSERT_EQ(count, 1);
    TrackLineSegmentInfo info;
    ASSERT_EQ(TlnGetSegment(h, 0, &info), 0);
    EXPECT_EQ(info.kind, 0);
    EXPECT_NEAR(info.length, 1000, 1e-3f);
    EXPECT_EQ(info.radius, 0.0f);
    EXPECT_NEAR(info.heading, 0, 1e-4f);
    EXPECT_NEAR(info.startX, 2.5f, 1e-5f);
    EXPECT_NEAR(info.startZ, 0, 1e-5f);
    EXPECT_EQ(info.zero, 0);
    EXPECT_NEAR(TlnGet(h)->totalLength, 1000, 1e-3f);

    int index = -1;
    TrackLineSummary sum;
    std::memset(&sum, 0x5a, sizeof(sum));
    ASSERT_EQ(TlnProject(h, 3.5f, 300, &index, &sum), 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(sum.kind, 0);
    EXPECT_EQ(sum.radius, 0.0f);
    EXPECT_EQ(sum.reserved, 0);
    EXPECT_NEAR(sum.distance, 300, 1e-3f);
    ASSERT_EQ(TlnProject(h, 3.5f, -20, &index, &sum), 0); // before the start: the start
    EXPECT_EQ(sum.distance, 0.0f);
}

TEST_F(TrackLineTest, ConstantOffsetOnACircleFitsArcsOfTheOffsetRadius)
{
    for (float sign : {1.0f, -1.0f}) {
        ScopedSurface s;
        CircleSurface(&s.s, 4000, sign);
        const float radius = 4000 / (2 * kPi);
        std::vector<std::pair<float, float>> pts;
        for (int d = 0; d < 4000; d += 20)
            pts.push_back({static_cast<float>(d), 3});
        const int h = Load(&s.s, LineFile(pts));
        ASSERT_GT(h, 0);
        const TrackLine* line = TlnGet(h);
        ASSERT_GE(line->segmentCount, 2);
        // The centre on the positive side: 3 m towards it; on the negative, away.
        const float expect = radius - sign * 3;
        float along = 0;
        for (int k = 0; k < line->segmentCount; k++) {
            TrackLineSegmentInfo info;
            ASSERT_EQ(TlnGetSegment(h, k, &info), 0);
            ASSERT_EQ(info.kind, 1) << k;
            EXPECT_NEAR(info.radius, sign * expect, 0.1f) << k;
            EXPECT_EQ(line->segments[k].turn, sign < 0 ? 1 : 0);
            along += info.length;
        }
        EXPECT_NEAR(along, 2 * kPi * expect, 1.0f);

        // A point 1 m outside the line a third of the way round.
        const float a = 2 * kPi / 3;
        const float r = expect + 1;
        const float x = sign * (radius - r * std::cos(a)), z = r * std::sin(a);
        int index = -1;
        TrackLineSummary sum;
        ASSERT_EQ(TlnProject(h, x, z, &index, &sum), 0);
        const TrackLineSegment& seg = line->segments[index];
        float before = 0;
        for (int k = 0; k < index; k++)
            before += line->segments[k].length;
        EXPECT_NEAR(before + sum.distance, a * expect, 0.05f) << sign;
        EXPECT_EQ(sum.radius, sign * seg.radius);

        // The segment after the last is the first.
        int next = -1;
        ASSERT_EQ(TlnGetNextSegment(h, line->segmentCount - 1, &next, &sum), 0);
        EXPECT_EQ(next, 0);
        ASSERT_EQ(TlnGetNextSegment(h, 0, &next, &sum), 0);
        EXPECT_EQ(next, 1);
        EXPECT_EQ(TlnGetNextSegment(h, line->segmentCount, &next, &sum), 1);
        EXPECT_EQ(TlnGetNextSegment(h, -1, &next, &sum), 1);
    }
}

TEST_F(TrackLineTest, AJumpInTheOffsetEndsTheFit)
{
    ScopedSurface s;
    StraightSurface(&s.s, 100);
    const int h = Load(&s.s, LineFile({{0, 0}, {50, 0}, {50, 5}, {100, 5}}));
    ASSERT_GT(h, 0);
    const TrackLine* line = TlnGet(h);
    ASSERT_GT(line->segmentCount, 2);
    EXPECT_LT(line->segmentCount, 100);
    // The pieces follow each other from the start to the end.
    EXPECT_NEAR(line->segments[0].startZ, 0, 1e-4f);
    EXPECT_NEAR(line->segments[line->segmentCount - 1].endZ, 100, 1e-4f);
    EXPECT_NEAR(line->segments[line->segmentCount - 1].endX, 5, 1e-4f);
    for (int k = 1; k < line->segmentCount; k++) {
        EXPECT_EQ(line->segments[k].startX, line->segments[k - 1].endX);
        EXPECT_EQ(line->segments[k].startZ, line->segments[k - 1].endZ);
        EXPECT_TRUE(std::isfinite(line->segments[k].length));
    }
}

TEST_F(TrackLineTest, RefusedFiles)
{
    ScopedSurface s;
    StraightSurface(&s.s, 100);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::string refused[] = {
        LineFile({{0, 1}}),             // one point
        LineFile({}),                   // none
        LineFile({{0, 1}, {50, 1}}, 3), // fewer points than stated
        LineFile({{0, 1}, {50, 1}}, -2),
        LineFile({{0, 1}, {50, 1}}, 0x7fffffff),
        LineFile({{0, 1}, {50, 1}}, kCounted, "TL"), // "TL\0\0"
        LineFile({{0, 1}, {50, 1}}, kCounted, "TRP"),
        LineFile({{0, 1}, {nan, 1}}),
        LineFile({{0, std::numeric_limits<float>::infinity()}, {50, 1}}),
        std::string("TL \0", 4), // cut in the count
    };
    for (const std::string& bytes : refused) {
        EXPECT_EQ(Load(&s.s, bytes), 0) << &bytes - refused;
        // With a fallback the line follows the centre line instead.
        const int h = Load(&s.s, bytes, 1);
        ASSERT_GT(h, 0);
        EXPECT_EQ(TlnGet(h)->pointCount, 25);
        TlnFree(h);
    }
    EXPECT_GT(Load(&s.s, LineFile({{0, 1}, {50, 1}})), 0);
}

TEST_F(TrackLineTest, HundredSlotsAndBadHandles)
{
    ScopedSurface s;
    StraightSurface(&s.s, 40);
    Write("line.tl", LineFile({{0, 1}, {40, 1}}));
    std::vector<int> handles;
    for (int i = 0; i < TLN_MAX_LINES; i++) {
        int h = 0;
        ASSERT_EQ(TlnLoad(&s.s, &h, "line.tl", 0, 0), 0);
        EXPECT_EQ(h, i + 1);
        handles.push_back(h);
    }
    int h = -1;
    EXPECT_EQ(TlnLoad(&s.s, &h, "line.tl", 0, 0), 1);
    EXPECT_EQ(h, 0);
    ASSERT_EQ(TlnFree(37), 0);
    EXPECT_EQ(TlnFree(37), 1);
    ASSERT_EQ(TlnLoad(&s.s, &h, "line.tl", 0, 0), 0);
    EXPECT_EQ(h, 37);

    ASSERT_EQ(TlnFree(5), 0);
    float f;
    int i;
    TrackLineSummary sum;
    TrackLineSegmentInfo info;
    for (int bad : {0, -1, 5, 101}) {
        EXPECT_EQ(TlnEval(bad, 1, &f), 1);
        EXPECT_EQ(TlnFree(bad), 1);
        EXPECT_EQ(TlnProject(bad, 0, 0, &i, &sum), 1);
        EXPECT_EQ(TlnGetNextSegment(bad, 0, &i, &sum), 1);
        EXPECT_EQ(TlnGetSegmentCount(bad, &i), 1);
        EXPECT_EQ(TlnGetSegment(bad, 0, &info), 1);
        EXPECT_EQ(TlnGet(bad), nullptr);
    }
    EXPECT_EQ(TlnGetSegment(1, 1, &info), 1);
    EXPECT_EQ(TlnGetSegment(1, -1, &info), 1);

    // Without segments a projection finds none.
    TlnFree(1);
    ASSERT_EQ(TlnLoad(&s.s, &h, "line.tl", 0, 1), 0);
    EXPECT_EQ(TlnProject(h, 0, 0, &i, &sum), 1);
    EXPECT_EQ(i, -1);
}

} // namespace
