/*
 * Feeds short circuit descriptions through the track generator and checks both what it builds and
 * what it refuses. Text goes through TgnParseDescription into a TgnDescription, which
 * TgnBuildCircuit turns into a TgnSurface; the ground query, camera text and timing check then
 * work on that surface. The parsing and building steps return 0 on success and 1 on failure, with
 * the reason in the error string. Faults in the text surface while parsing, faults of geometry
 * only while building, so a test must stop at the first failed step before reading later results.
 */
#include "tools/trackgen/camera_file.h"
#include "tools/trackgen/circuit.h"
#include "tools/trackgen/description.h"
#include "tools/trackgen/timing_file.h"

#include "engine/physics/centre_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kHead = R"(track test_1
name Test Ring
short_name Test
pic a.jpg
pic_info b.jpg
material asphalt 0.001 5 0 1 0 1 0 1
profile p  grass:10 | kerb:1 grass:10
)";

// A rounded square: two straights at right angles solved to close it.
const char* const kLoop = R"(straight 100 0 p
arc 90 30 0 p
straight auto 0 p
arc 90 30 0 p
straight auto 0 p
arc 90 30 0 p
straight 100 0 p
arc 90 30 0 p
)";

// Returns 0 when the text is accepted, or 1 with the reason in error.
int Parse(const std::string& text, TgnDescription* d, std::string* error)
{
    return TgnParseDescription(text, d, error);
}

} // namespace

// Follows one valid description through both steps: first the parsed values, then the solved
// lengths and the sizes of the built arrays.
TEST(TrackDescription, ParsesAndClosesALoop)
{
    TgnDescription d;
    std::string error;
    ASSERT_EQ(Parse(std::string(kHead) + kLoop + "pitlane pos 4 3 10 40 60 90\n", &d, &error), 0) << error;
    EXPECT_EQ(d.id, "test_1");
    EXPECT_EQ(d.name, "Test Ring");
    // Side 1 is the part right of the bar, listed from the asphalt outwards, so its first band is
    // the kerb, class 6.
    EXPECT_EQ(d.profiles[0].side[1][0].cls, 6);
    EXPECT_FLOAT_EQ(d.profiles[0].side[1][0].width, 1);
    // An assertion, because the indexing that follows needs the segments to be there.
    ASSERT_EQ(d.segments.size(), 8u);
    EXPECT_TRUE(d.segments[2].autoLength);
    EXPECT_EQ(d.segments[3].line, 11);
    EXPECT_TRUE(d.pit.present);
    EXPECT_EQ(d.pit.side, 1);

    TgnSurface s;
    ASSERT_EQ(TgnBuildCircuit(d, &s, &error), 0) << error;
    // The solved straights equal the given ones: the loop is symmetric.
    EXPECT_NEAR(s.lines[0].segments[2].length, 100, 1e-3);
    // Opposite sides of the square must match: the first auto straight balances the last 100 m
    // one, and the second balances the first.
    EXPECT_NEAR(s.lines[0].segments[4].length, 100, 1e-3);
    EXPECT_TRUE(s.lines[1].present);
    EXPECT_EQ(s.lines[1].segments.size(), 5u);
    // Classes and zones hold one entry per triangle, while triangles holds three vertex indices
    // for each.
    EXPECT_EQ(s.classes.size(), s.zones.size());
    EXPECT_EQ(s.triangles.size(), 3 * s.classes.size());
}

// Compares TgnGroundTop with a plain search through the whole triangle list, which is slow but
// does not depend on the node tree.
TEST(TrackDescription, GroundTopIsTheHighestTriangleThere)
{
    // Through the node tree as over every triangle: the ribbon where it
    // lies over the land, the land elsewhere, nothing beyond the land.
    TgnDescription d;
    std::string error;
    ASSERT_EQ(Parse(std::string(kHead) + kLoop, &d, &error), 0) << error;
    TgnSurface s;
    ASSERT_EQ(TgnBuildCircuit(d, &s, &error), 0) << error;
    const auto& v = s.vertices;
    // Counts samples on the track itself. Without it the comparison could pass on land alone.
    int ribbon = 0;
    // Over the ribbon and the land near it; the land's far margin is plain.
    const float m = TGN_LAND_MARGIN - 20;
    for (float x = s.bounds[0] + m; x < s.bounds[3] - m; x += 6.3f) {
        for (float z = s.bounds[2] + m; z < s.bounds[5] - m; z += 5.9f) {
            bool want = false;
            float top = 0;
            int32_t topClass = -1;
            for (size_t t = 0; t < s.classes.size(); t++) {
                // The triangle list holds vertex numbers, and each vertex is three floats x, y, z,
                // hence the factor 3.
                const float* a = &v[3 * static_cast<size_t>(s.triangles[3 * t])];
                const float* b = &v[3 * static_cast<size_t>(s.triangles[3 * t + 1])];
                const float* c = &v[3 * static_cast<size_t>(s.triangles[3 * t + 2])];
                // Twice the triangle's signed area seen from above. At zero it covers no ground in
                // plan, and the divisions below would fail.
                const float det = (b[2] - c[2]) * (a[0] - c[0]) + (c[0] - b[0]) * (a[2] - c[2]);
                if (det == 0)
                    continue;
                // The weights of corners a and b at this point; c takes the rest, 1 - l1 - l2. The
                // point is inside when none of the three is negative, and the same weights then
                // give its height.
                const float l1 = ((b[2] - c[2]) * (x - c[0]) + (c[0] - b[0]) * (z - c[2])) / det;
                const float l2 = ((c[2] - a[2]) * (x - c[0]) + (a[0] - c[0]) * (z - c[2])) / det;
                // Shared edges count for both triangles.
                if (l1 < -1e-5f || l2 < -1e-5f || l1 + l2 > 1 + 1e-5f)
                    continue;
                const float y = l1 * a[1] + l2 * b[1] + (1 - l1 - l2) * c[1];
                // At equal heights the earlier triangle keeps the class, so the result depends on
                // triangle order where surfaces of different class meet.
                if (!want || y > top) {
                    top = y;
                    topClass = s.classes[t];
                }
                want = true;
            }
            float y = 0;
            int32_t cls = -1;
            ASSERT_EQ(TgnGroundTop(s, x, z, &y, &cls), want) << x << " " << z;
            if (want) {
                EXPECT_NEAR(y, top, 1e-4f) << x << " " << z;
                EXPECT_EQ(cls, topClass) << x << " " << z;
                // Adds 1 for a point at most 5 cm below the centre line's starting height whose
                // class is not 4.
                ribbon += top > TgnCentreHeight(s, 0) - 0.05f && cls != 4;
            }
        }
    }
    EXPECT_GT(ribbon, 10) << "some points on the asphalt or kerbs";
    float y = 0;
    int32_t cls = -1;
    EXPECT_FALSE(TgnGroundTop(s, s.bounds[3] + 1, s.bounds[5] + 1, &y, &cls));
    // A surface without triangles has no ground, and the query has to say so rather than fail.
    EXPECT_FALSE(TgnGroundTop(TgnSurface{}, 0, 0, &y, &cls));
}

TEST(TrackDescription, MistakesAreReportedWithTheirLine)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"wobble 3\n", "line 8: unknown statement 'wobble'"},
        {"straight 10 0 nowhere\n", "line 8: unknown profile 'nowhere'"},
        {"profile q grass:1\n", "line 8: a profile lists bands for both sides"},
        {"profile q sand:-1 | grass:2\n", "line 8: bands are written class:width"},
        {"profile q mud:1 | grass:2\n", "line 8: bands are written class:width"},
        {"profile p grass:1 | grass:2\n", "line 8: profile 'p' is defined twice"},
        {"arc 0 10 0 p\n", "line 8: arcs turn by 0 to 360 degrees"},
        {"arc 90 12 0 p\n", "line 8: the inner side of the arc reaches its centre"},
        {"straight -4 0 p\n", "line 8: straights have a positive length"},
        {"straight 1e999 0 p\n", "line 8: expected a number as word 2"},
        {"straight auto 0 p\n", "either no straight or exactly two are 'auto'"},
        {"material x 1 2 3\n", "line 8: 'material' takes 9 values"},
        {"material averyveryverylongname 0 1 0 1 0 1 0 1\n", "line 8: material names have at most 15"},
        {"pitlane left 8 5 10 40 60 90\n", "line 8: the pit lane lies on side"},
        {"pitlane neg 8 5 40 10 60 90\n", "line 8: pit lane: positive width"},
        {"finish 100 6 -6\n", "line 8: a timing line runs from the lower lateral offset"},
        {"checkpoint 100 -6 6\n", "line 8: 'checkpoint' takes 4 values"},
        {"grid 51 3 100 9 3 1\n", "line 8: a grid has 0 to 50 slots"},
        {"stalls 60 10 8 -20 0\n", "line 8: a pit lane has 0 to 50 stalls"},
        {"split 10 -6 6\nsplit 20 -6 6\nsplit 30 -6 6\nsplit 40 -6 6\n", "line 11: a lap has three splits"},
        {"split 10 -6 6\n", "timing needs three split lines"},
        {"split 10 -6 6\nsplit 20 -6 6\nsplit 30 -6 6\nstalls 2 10 8 -20 0\n", "pit stalls need a pit lane"},
        {"camera free 10 5 3 40 - -\n", "line 8: a camera belongs to a 'camset' above it"},
        {"camset s 1\ncamera crane 10 5 3 40 - -\n", "line 9: cameras are free, fixed, rail or arc"},
        {"camset s 1\ncamera free 10 5 3 40 0\n", "line 9: a free camera takes other values"},
        {"camset s 1\ncamera fixed 10 5 3 40 0 20 aim\n", "line 9: a fixed camera takes other values"},
        {"camset s 1\ncamera free 10 5 3 40 - 20\n", "line 9: limits are two numbers or '- -'"},
        {"camset s 1\ncamera free 10 5 3 180 - -\n", "line 9: a camera's field of view lies between"},
        {"camset s 1\ncamera rail 10 x 5 3 40 - -\n", "line 9: expected a number as word 4"},
        {"camset s\n", "line 8: 'camset' takes 2 values"},
    };
    for (const Case& c : cases) {
        TgnDescription d;
        std::string error;
        // A case that brings no segment gets a straight, so that a lack of segments is not what
        // gets reported. It goes after the case's text and leaves the line numbers alone.
        const std::string text =
            std::string(kHead) + c.text +
            (std::string(c.text).find("straight") == 0 || std::string(c.text).find("arc") == 0 ? ""
                                                                                               : "straight 10 0 p\n");
        EXPECT_EQ(Parse(text, &d, &error), 1) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " gave: " << error;
    }

    // The id names a folder: nothing that would lead out of it.
    for (const char* id : {"../up", "a/b", "Caps", ""}) {
        TgnDescription d;
        std::string error;
        EXPECT_EQ(Parse(std::string("track ") + id + "\n", &d, &error), 1) << id;
    }
    TgnDescription d;
    std::string error;
    // Each statement here is valid by itself; the fault is in those left out, so no line number is
    // expected.
    EXPECT_EQ(Parse("name only\nprofile p grass:1 | grass:1\nstraight 10 0 p\n", &d, &error), 1);
    EXPECT_NE(error.find("are all required"), std::string::npos) << error;
}

TEST(TrackDescription, CamerasAndTheirFile)
{
    TgnDescription d;
    std::string error;
    // The first arc runs from 100 m to about 147 m. The arc camera at 110 m therefore lies on it,
    // while the one at 20 m is still on the opening straight.
    const std::string cams = "camset track 1\n"
                             "camera free 50 8 4 40 -20 120 zoom 0.2 10 50\n"
                             "camera fixed 90 -9 3 30 60 130 aim 70\n"
                             "camera rail 10 90 12 2 45 - -\n"
                             "camera arc 110 140 20 4 60 100 150\n"
                             "camset off 0\n"
                             "camera arc 20 40 5 4 60 - -\n";
    ASSERT_EQ(Parse(std::string(kHead) + kLoop + cams, &d, &error), 0) << error;
    ASSERT_EQ(d.cameraSets.size(), 2u);
    const TgnCamera& free = d.cameraSets[0].cameras[0];
    // Both are optional parts of a camera: limits are absent when written as '- -', zoom when the
    // word is left out.
    EXPECT_TRUE(free.limits && free.zoom);
    EXPECT_EQ(free.start, -20);
    EXPECT_EQ(free.zoomMax, 50);
    // The second distance serves two kinds: a fixed camera's aim, and the far end of a rail.
    EXPECT_EQ(d.cameraSets[0].cameras[1].distance2, 70);
    const TgnCamera& rail = d.cameraSets[0].cameras[2];
    EXPECT_FALSE(rail.limits);
    EXPECT_EQ(rail.distance2, 90);
    EXPECT_EQ(rail.lateral, 12);
    EXPECT_EQ(rail.height, 2);

    TgnSurface s;
    ASSERT_EQ(TgnBuildCircuit(d, &s, &error), 0) << error;
    std::string text;
    // The second set's arc camera starts on a straight: it has no centre.
    EXPECT_EQ(TgnCameraText(d, s, &text, &error), 1);
    EXPECT_NE(error.find("not on an arc"), std::string::npos) << error;
    // Only the set with the misplaced arc camera goes; the remaining one must now be written.
    d.cameraSets.pop_back();
    ASSERT_EQ(TgnCameraText(d, s, &text, &error), 0) << error;
    // The first arc (radius 30, from 100 m) turns about (30, 100), 4 m up.
    EXPECT_NE(text.find("numcamset = 1"), std::string::npos);
    EXPECT_NE(text.find("center = 30.000, 4.000, 100.000"), std::string::npos) << text;
    // No camera sets is not an error: the call succeeds and replaces the earlier text with an
    // empty one.
    d.cameraSets.clear();
    ASSERT_EQ(TgnCameraText(d, s, &text, &error), 0);
    EXPECT_EQ(text, "");
}

TEST(TrackDescription, LoopsThatCannotCloseOrHoldTheirPitLane)
{
    struct Case {
        const char* body;
        const char* message;
    };
    // With two half turns both auto straights point along the same line, so they cannot be solved
    // separately. In the second case the 500 m straight and the auto one after it both run against
    // the first 100 m, which needs 100 - 500 = -400 m. The first pit lane ends at 130 m, past the
    // end of its 100 m straight; the second lies on the side with only 10 m of grass.
    const Case cases[] = {
        {"straight auto 0 p\narc 180 30 0 p\nstraight auto 0 p\narc 180 30 0 p\n", "parallel"},
        {"straight 100 0 p\narc 90 30 0 p\nstraight auto 0 p\narc 90 30 0 p\nstraight 500 0 p\n"
         "straight auto 0 p\narc 90 30 0 p\nstraight 100 0 p\narc 90 30 0 p\n",
         "comes out at"},
        {"straight 100 0 p\narc 360 30 0 p\npitlane pos 8 5 50 90 100 130\n", "beside one straight"},
        {"straight 100 0 p\narc 360 30 0 p\npitlane neg 8 5 10 40 60 90\n", "land wide enough"},
    };
    for (const Case& c : cases) {
        TgnDescription d;
        std::string error;
        // Parsing must succeed, because these faults show only once the segments are laid out.
        ASSERT_EQ(Parse(std::string(kHead) + c.body, &d, &error), 0) << error;
        TgnSurface s;
        EXPECT_EQ(TgnBuildCircuit(d, &s, &error), 1) << c.body;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// Timing lines and checkpoints must take the kerb as track, as the check
// lines do: one that stops on the asphalt or the kerb is refused by name.
TEST(TrackDescription, TimingLinesReachTheTrackEdges)
{
    // With 5 m of asphalt each way and a 1 m kerb on the right only, the track reaches from -5 to
    // 6 m. The speed trap and splits span exactly that, leaving the finish line and checkpoint as
    // the ones under test.
    const std::string timing = "asphalt 5 5\n"
                               "speedtrap 50 -5 6\nsplit 60 -5 6\nsplit 70 -5 6\nsplit 80 -5 6\n";
    struct Case {
        const char* lines;
        const char* message; // nullptr: accepted
    };
    const Case cases[] = {
        {"finish 10 -5 6\ncheckpoint 90 -5 6 2\n", nullptr},
        {"finish 10 -5 5.9\ncheckpoint 90 -5 6 2\n", "the finish line at 10 m spans -5 to 5.9 m"},
        {"finish 10 -4.9 6\ncheckpoint 90 -5 6 2\n", "the finish line at 10 m spans -4.9 to 6 m"},
        {"finish 10 -5 6\ncheckpoint 90 -5 5.5 2\n", "the checkpoint at 90 m spans -5 to 5.5 m"},
    };
    for (const Case& c : cases) {
        TgnDescription d;
        TgnSurface s;
        std::string error;
        ASSERT_EQ(Parse(std::string(kHead) + timing + c.lines + kLoop, &d, &error), 0) << error;
        // Building accepts a line that is too short; the spans are checked by a separate call on
        // the finished surface.
        ASSERT_EQ(TgnBuildCircuit(d, &s, &error), 0) << error;
        // Cleared so that a message found below can only come from the span check.
        error.clear();
        EXPECT_EQ(TgnCheckTimingSpans(d, s, &error), c.message ? 1 : 0) << c.lines;
        if (c.message) {
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
        }
    }
}
