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

// The search that refuses far segments by a bound must give the full scan's
// index and summary bit for bit, ties and all.
void ExpectSameProjection(const TrackLine* line, float x, float z)
{
    TrackLineSummary fast, full;
    std::memset(&fast, 0x5a, sizeof(fast));
    std::memset(&full, 0x5a, sizeof(full));
    const int a = TlnFindSegment(line, x, z, &fast);
    const int b = TlnFindSegmentFull(line, x, z, &full);
    ASSERT_EQ(a, b) << x << " " << z;
    if (b >= 0) {
        ASSERT_EQ(std::memcmp(&fast, &full, sizeof(fast)), 0) << x << " " << z;
    }
}

TrackLineSegment Piece(int kind, float x, float z, float heading, float radius, float angle, int turn, float length = 0)
{
    TrackLineSegment seg;
    std::memset(&seg, 0, sizeof(seg));
    const float dx = std::sin(heading), dz = std::cos(heading);
    seg.frame = Mat2D{{dz, dx, x, -dx, dz, z, 0, 0, 1}};
    seg.kind = kind;
    seg.startX = x;
    seg.startZ = z;
    seg.turn = turn;
    if (kind == 0) {
        seg.length = length;
        seg.endX = x + dx * length;
        seg.endZ = z + dz * length;
        return seg;
    }
    seg.radius = radius;
    seg.angle = angle;
    seg.length = radius * angle;
    const float side = turn ? -1.0f : 1.0f; // lateral side of the centre
    seg.centreX = x + side * dz * radius;
    seg.centreZ = z - side * dx * radius;
    return seg;
}

TEST_F(TrackLineTest, FastProjectionMatchesTheFullScan)
{
    // Fitted lines: a weave of arcs and straights on an open straight, and
    // a closed circle of arcs; points over them, beyond both ends and at
    // the circle's centre, where every arc is as far as the next.
    ScopedSurface open, closed;
    StraightSurface(&open.s, 600);
    CircleSurface(&closed.s, 1500, -1);
    std::vector<std::pair<float, float>> weave, ring;
    for (int d = 0; d <= 600; d += 10)
        weave.push_back({static_cast<float>(d), 12 * std::sin(d / 60.0f) * (d > 300 ? 0.0f : 1.0f)});
    for (int d = 0; d < 1500; d += 25)
        ring.push_back({static_cast<float>(d), 4});
    const float radius = 1500 / (2 * kPi);
    for (const auto* pts : {&weave, &ring}) {
        const int h = Load(pts == &weave ? &open.s : &closed.s, LineFile(*pts));
        ASSERT_GT(h, 0);
        const TrackLine* line = TlnGet(h);
        ASSERT_GE(line->segmentCount, 3);
        for (float x = -520; x <= 320; x += 9.1f)
            for (float z = -280; z <= 680; z += 8.3f)
                ExpectSameProjection(line, x, z);
        ExpectSameProjection(line, -radius, 0);
        for (int k = 0; k < line->segmentCount; k++) {
            const TrackLineSegment& seg = line->segments[k];
            ExpectSameProjection(line, seg.startX, seg.startZ);
            ExpectSameProjection(line, seg.endX, seg.endZ);
        }
    }

    // Made pieces: every arc twice (exact ties), turns both ways, angles up
    // to a whole circle, radii from 1 m to 100 km, straights of no length,
    // far from the origin; points on and around the pieces and their centres.
    std::vector<TrackLineSegment> pieces;
    uint32_t seed = 12345;
    const auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 60; i++) {
        const float x = next(-5000, 5000), z = next(-5000, 5000), heading = next(-kPi, kPi);
        if (i % 5 == 0) {
            pieces.push_back(Piece(0, x, z, heading, 0, 0, 0, i % 10 == 0 ? 0.0f : next(0, 300)));
            continue;
        }
        const float r = std::pow(10.0f, next(0, 5));
        pieces.push_back(Piece(1, x, z, heading, r, next(0, 2 * kPi), i % 2));
        pieces.push_back(pieces.back());
    }
    pieces.push_back(Piece(1, 0, 0, 0, 50, 0, 0)); // an arc of no angle
    TrackLine line;
    std::memset(&line, 0, sizeof(line));
    line.segments = pieces.data();
    line.segmentCount = static_cast<int32_t>(pieces.size());
    for (int i = 0; i < 4000; i++)
        ExpectSameProjection(&line, next(-6000, 6000), next(-6000, 6000));
    for (const TrackLineSegment& seg : pieces) {
        for (float f : {0.0f, 0.5f, 1.0f, 1.001f}) {
            const float a = seg.kind ? seg.angle * f : 0;
            const float t = seg.kind ? 0 : seg.length * f;
            // The point at fraction f of the piece, then 1 m to either side.
            const float c = std::cos(a), s = std::sin(a), r = seg.radius;
            const float u = seg.kind ? (seg.turn ? -(r - r * c) : r - r * c) : 0, v = seg.kind ? r * s : t;
            for (float off : {0.0f, -1.0f, 1.0f}) {
                float local[2] = {u + off, v}, world[2];
                Mth2DTransformPoint(world, &seg.frame, local);
                ExpectSameProjection(&line, world[0], world[1]);
            }
        }
        ExpectSameProjection(&line, seg.centreX, seg.centreZ);
    }

    // Numbers that are not: a point of NaN, a first piece of NaN (the full
    // scan then never moves from it), a later one, an infinite point.
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    ExpectSameProjection(&line, nan, 10);
    ExpectSameProjection(&line, 10, inf);
    ExpectSameProjection(&line, -inf, inf);
    pieces[7].frame.m[2] = nan;
    ExpectSameProjection(&line, pieces[7].startX, pieces[7].startZ);
    pieces[0].radius = nan;
    pieces[0].kind = 1;
    ExpectSameProjection(&line, pieces[3].startX, pieces[3].startZ);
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
