// The demo circuit's track lines as the build generated them, loaded by the
// engine and held against the circuit's description: the racing line on the
// asphalt and at the inside of every corner, the pit line through the lane,
// the racing area's edges and the check lines that bound the track.
#include "engine/core/vfs.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_line.h"
#include "tests/tools/trackgen/demo_fixture.h"
#include "tools/trackgen/description.h"
#include "tools/trackgen/track_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

enum { kAsphalt = 0, kKerb = 6, kPaint = 8 };

class DemoTrackLines : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        LoadDemo(&sDesc, &sSurface);
        if (HasFatalFailure())
            return;
        for (int i = 0; i < kLines; i++)
            ASSERT_EQ(TlnLoad(&sSurface, &sHandle[i], (kTrackDir + kNames[i]).c_str(), 0, 0), 0) << kNames[i];
    }
    static void TearDownTestSuite()
    {
        for (int h : sHandle)
            TlnFree(h);
        SrfFreeDeform(&sSurface);
        VfsCacheFree();
    }
    static float Offset(int line, float d)
    {
        float offset = 0;
        EXPECT_EQ(TlnEval(sHandle[line], d, &offset), 0);
        return offset;
    }
    // The ground at a track position of the main line.
    static SurfaceContact Ground(float d, float lateral)
    {
        SurfaceContact c{};
        EXPECT_EQ(SrfTrackPoint(&sSurface, 0, d, lateral, &c), 0) << d << " " << lateral;
        return c;
    }

    enum { kBest, kPit, kMin, kMax, kLeft, kRight, kLines };
    static constexpr const char* kNames[kLines] = {"bestline.tl", "pitlane.tl",   "minrace.tl",
                                                   "maxrace.tl",  "checkleft.tl", "checkright.tl"};
    static TgnDescription sDesc;
    static TrackSurface sSurface;
    static int sHandle[kLines];
};

TgnDescription DemoTrackLines::sDesc;
TrackSurface DemoTrackLines::sSurface;
int DemoTrackLines::sHandle[kLines];

TEST_F(DemoTrackLines, LinesCoverTheLapAndNestInsideEachOther)
{
    const float L = sSurface.main.length;
    for (int i = 0; i < kLines; i++) {
        const TrackLine* line = TlnGet(sHandle[i]);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->points[0], 0.0f) << kNames[i];
        EXPECT_GT(line->points[2 * (line->pointCount - 1)], L - 5) << kNames[i];
        for (int j = 1; j < line->pointCount; j++)
            ASSERT_GT(line->points[2 * j], line->points[2 * j - 2]) << kNames[i];
        // The fit follows the line: its pieces add up to the line's length.
        float fitted = 0;
        for (int k = 0; k < line->segmentCount; k++)
            fitted += line->segments[k].length;
        EXPECT_NEAR(fitted, line->totalLength, 0.01f * line->totalLength) << kNames[i];
    }
    for (float d = 0; d < L; d += 1.3f) {
        const float best = Offset(kBest, d);
        EXPECT_FLOAT_EQ(Offset(kMin, d), -sDesc.asphalt[0]);
        EXPECT_FLOAT_EQ(Offset(kMax, d), sDesc.asphalt[1]);
        EXPECT_GE(best, -sDesc.asphalt[0] + 1 - 1e-4f) << d;
        EXPECT_LE(best, sDesc.asphalt[1] - 1 + 1e-4f) << d;
        EXPECT_LE(Offset(kLeft, d), -sDesc.asphalt[0]) << d;
        EXPECT_GE(Offset(kRight, d), sDesc.asphalt[1]) << d;
    }
}

TEST_F(DemoTrackLines, RacingLineTakesEveryApexOnTheAsphalt)
{
    const CentreLine& m = sSurface.main;
    for (int i = 0; i < m.segmentCount; i++) {
        const CentreSegment& s = m.segments[i];
        if (s.kind != CENTRE_SEG_ARC)
            continue;
        const float apex = Offset(kBest, s.startDistance + s.length / 2);
        const float inside = s.radius > 0 ? sDesc.asphalt[1] - 1 : -(sDesc.asphalt[0] - 1);
        EXPECT_NEAR(apex, inside, 0.05f) << "corner " << i; // points lie 4 m apart
    }
    for (float d = 0; d < m.length; d += 3.1f) {
        const float best = Offset(kBest, d);
        EXPECT_EQ(Ground(d, best).cls, kAsphalt) << d;
        // The fitted pieces run along the line: a point of the line projects
        // onto the piece that holds it.
        Vec3 p;
        TlnPointAt(TlnGet(sHandle[kBest]), d, &p);
        int index = -1;
        TrackLineSummary sum;
        ASSERT_EQ(TlnProject(sHandle[kBest], p.x, p.z, &index, &sum), 0);
        EXPECT_GE(sum.distance, -1e-3f);
        EXPECT_LE(sum.distance, sum.length + 1e-3f);
    }
}

// The timing lines reach past the asphalt: a rider a little wide of the
// edge (the pilot rides up to about 1.5 m off the racing line) still crosses
// them, or his lap would not count.
TEST_F(DemoTrackLines, TimingLinesSpanTheTrackBeyondItsEdges)
{
    ASSERT_TRUE(sDesc.timing.present);
    std::vector<TgnTimingLine> lines = sDesc.timing.splits;
    lines.push_back(sDesc.timing.finish);
    lines.push_back(sDesc.timing.speedTrap);
    for (const TgnTimingLine& t : lines) {
        const float best = Offset(kBest, t.distance);
        EXPECT_LE(t.left, std::fmin(best - 3, -sDesc.asphalt[0] - 2)) << t.distance;
        EXPECT_GE(t.right, std::fmax(best + 3, sDesc.asphalt[1] + 2)) << t.distance;
    }
}

TEST_F(DemoTrackLines, PitLineRunsThroughTheLane)
{
    const TgnPitLane& pit = sDesc.pit;
    ASSERT_TRUE(pit.present);
    // Along the lane the line keeps to its middle: on the pit section's line.
    for (float d = pit.entryEnd; d <= pit.exitStart; d += 10) {
        const float offset = Offset(kPit, d);
        SurfaceContact c = Ground(d, offset);
        SurfaceContact located{};
        ASSERT_EQ(SrfQueryRadius(&sSurface, c.x, c.z, c.height + 0.2f, 0, &located), 0) << d;
        EXPECT_EQ(located.section, 1) << d;
        EXPECT_NEAR(located.lateral, 0, 0.05f) << d;
        EXPECT_EQ(located.cls, kAsphalt);
    }
    // On its way in and out it crosses only asphalt and the painted edge,
    // and far from the lane it is the racing line.
    for (float d = pit.leave - 120; d <= pit.rejoin + 120; d += 1) {
        const int cls = Ground(d, Offset(kPit, d)).cls;
        EXPECT_TRUE(cls == kAsphalt || cls == kPaint) << d << " class " << cls;
    }
    const float far = (pit.rejoin + pit.leave + sSurface.main.length) / 2;
    EXPECT_EQ(Offset(kPit, far), Offset(kBest, far));
}

TEST_F(DemoTrackLines, CheckLinesFollowTheTrackEdges)
{
    const CentreLine& m = sSurface.main;
    for (float d = 0; d < m.length; d += 2.7f) {
        for (int side : {kLeft, kRight}) {
            const float edge = Offset(side, d);
            // Just inside the edge: asphalt, kerb or paint.
            const float in = edge + (side == kLeft ? 0.05f : -0.05f);
            const int cls = Ground(d, in).cls;
            EXPECT_TRUE(cls == kAsphalt || cls == kKerb || cls == kPaint) << d << " " << in << " class " << cls;
        }
    }
}

TEST(TrackLineFile, BytesOfTheFormat)
{
    TgnTrackLine line{"x.tl", {0.0f, 1.5f, 10.0f, -2.0f}};
    const std::vector<uint8_t> bytes = TgnTrackLineBytes(line);
    ASSERT_EQ(bytes.size(), 24u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), std::string("TL \0", 4));
    EXPECT_EQ(bytes[4], 2);
    float f;
    std::memcpy(&f, &bytes[20], 4);
    EXPECT_EQ(f, -2.0f);
}

} // namespace
