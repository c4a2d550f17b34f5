// The demo circuit and the height-grid patch as the build generated them,
// read back through the engine and held against their description.
#include "engine/physics/centre_line.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_surface.h"
#include "tests/tools/trackgen/demo_fixture.h"
#include "tools/trackgen/description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum { kAsphalt = 0, kGrass = 4, kKerb = 6, kPaint = 8, kGravel = 12 };

class DemoCircuit : public ::testing::Test {
protected:
    static void SetUpTestSuite() { LoadDemo(&sDesc, &sSurface); }
    static void TearDownTestSuite() { SrfFreeDeform(&sSurface); }

    struct Ground {
        int count = 0; // triangles under the point
        int cls = -1;
        int zone = -1;
        float height = 0;
    };

    // The ground triangles on top at the point, found through the node tree:
    // the land lies under the ribbon a little below it, so only the hits
    // within a millimetre of the highest count. The class, zone and height
    // are the last of those.
    static Ground GroundAt(float x, float z)
    {
        Ground g;
        sSurface.hitCount = 0;
        SrfMeshWalkHits(&sSurface, 1, x, z);
        float top = -1e30f;
        for (int i = 0; i < sSurface.hitCount; i++)
            top = std::max(top, sSurface.hits[i].height);
        for (int i = 0; i < sSurface.hitCount; i++) {
            const SurfaceHit& h = sSurface.hits[i];
            if (h.height < top - 0.001f)
                continue;
            g.count++;
            g.cls = h.cls;
            g.zone = h.value.zone;
            g.height = h.height;
        }
        return g;
    }

    static Ground GroundOnLine(const CentreLine& line, float distance, float lateral)
    {
        float x = 0, z = 0;
        EXPECT_EQ(SrfCentreFindSegment(&line, distance, lateral, &x, &z), 0);
        return GroundAt(x, z);
    }

    // Height of the main line as the description states it: linear along
    // each segment from the previous segment's end height.
    static float DescribedHeight(float distance)
    {
        const CentreLine& m = sSurface.main;
        int i = 0;
        while (i + 1 < m.segmentCount && distance > m.segments[i].startDistance + m.segments[i].length)
            i++;
        const size_t n = sDesc.segments.size();
        const float prev = sDesc.segments[i == 0 ? n - 1 : i - 1].endHeight;
        const float f = (distance - m.segments[i].startDistance) / m.segments[i].length;
        return prev + (sDesc.segments[i].endHeight - prev) * f;
    }

    static TgnDescription sDesc;
    static TrackSurface sSurface;
};

TgnDescription DemoCircuit::sDesc;
TrackSurface DemoCircuit::sSurface;

} // namespace

TEST_F(DemoCircuit, IsTheTestBedItIsMeantToBe)
{
    // Closed, about 3 km, a straight of at least 600 m, a hairpin, a fast
    // sweeper, an S-bend and at least 10 m between its lowest and highest
    // points, all as the description has it.
    const CentreLine& m = sSurface.main;
    EXPECT_EQ(m.open, 0);
    EXPECT_EQ(m.segmentCount, static_cast<int>(sDesc.segments.size()));
    EXPECT_GT(m.length, 2800);
    EXPECT_LT(m.length, 3200);
    bool longStraight = false, hairpin = false, sweeper = false, sBend = false;
    float low = 1e9f, high = -1e9f;
    for (size_t i = 0; i < sDesc.segments.size(); i++) {
        const TgnSegment& s = sDesc.segments[i];
        const CentreSegment& c = m.segments[i];
        longStraight |= s.kind == TGN_STRAIGHT && c.length >= 600;
        hairpin |= s.kind == TGN_ARC && std::fabs(s.angle) >= 150 && s.radius <= 30;
        sweeper |= s.kind == TGN_ARC && s.radius >= 150;
        if (i > 0 && s.kind == TGN_ARC && sDesc.segments[i - 1].kind == TGN_ARC)
            sBend |= (s.angle > 0) != (sDesc.segments[i - 1].angle > 0);
        low = std::min(low, s.endHeight);
        high = std::max(high, s.endHeight);
        // The file's segments are the description's.
        EXPECT_EQ(c.kind, s.kind == TGN_ARC ? CENTRE_SEG_ARC : CENTRE_SEG_STRAIGHT);
        if (s.kind == TGN_ARC) {
            EXPECT_NEAR(c.arcAngle, std::fabs(s.angle), 1e-3);
            EXPECT_FLOAT_EQ(c.radius, static_cast<float>(s.angle > 0 ? s.radius : -s.radius));
        } else if (!s.autoLength) {
            EXPECT_FLOAT_EQ(c.length, static_cast<float>(s.length));
        }
    }
    EXPECT_TRUE(longStraight && hairpin && sweeper && sBend);
    EXPECT_GE(high - low, 10);

    // It starts where the description says, running along +z.
    float x, z;
    ASSERT_EQ(SrfCentreFindSegment(&m, 0, 0, &x, &z), 0);
    EXPECT_FLOAT_EQ(x, sDesc.startX);
    EXPECT_FLOAT_EQ(z, sDesc.startZ);
    ASSERT_EQ(SrfCentreFindSegment(&m, 400, -6, &x, &z), 0);
    EXPECT_NEAR(x, -6, 1e-4);
    EXPECT_NEAR(z, 400, 1e-4);
    // A whole lap further is the same point.
    float x2, z2;
    SrfCentreFindSegment(&m, 400 + m.length, -6, &x2, &z2);
    EXPECT_NEAR(x2, x, 1e-3);
    EXPECT_NEAR(z2, z, 1e-3);
}

TEST_F(DemoCircuit, AnswersTheSurfaceQueries)
{
    float length = 0;
    ASSERT_EQ(SrfCentreLength(&sSurface, &length), 0);
    EXPECT_FLOAT_EQ(length, sSurface.main.length);
    int count = 0, a = 0, b = 0;
    SrfGetChecksums(&sSurface, &count, &a, &b);
    // Every vertex, triangle index, class and zone is counted, and the
    // object mesh's vertices, triangles and materials.
    EXPECT_EQ(count, sSurface.vertexCount * 12 + sSurface.triangleCount * 20 + sSurface.objectVertexCount * 12 +
                         sSurface.objectTriangleCount * 16);
    // The pit building's walls, floor and glass, the stand's lower tiers, the
    // gantry's and the video wall's posts and five tyre walls: 34 boxes; the
    // layout's objects with a collision box add four.
    EXPECT_EQ(sSurface.objectTriangleCount, 38 * 12);
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    // The bounds are the ground's own.
    for (int i = 0; i < sSurface.vertexCount * 3; i++) {
        EXPECT_GE(sSurface.vertices[i], sSurface.bounds[i % 3]);
        EXPECT_LE(sSurface.vertices[i], sSurface.bounds[3 + i % 3]);
    }
    EXPECT_LT(sSurface.bounds[1], 1);
    EXPECT_GT(sSurface.bounds[4], 13);

    // A second load gives the same check values: every machine agrees.
    TrackSurface again{};
    ASSERT_EQ(SrfReadFile(&again, (kTrackDir + "morvalepark.trp").c_str()), 0);
    int count2 = 0, a2 = 0, b2 = 0;
    SrfGetChecksums(&again, &count2, &a2, &b2);
    EXPECT_EQ(count2, count);
    EXPECT_EQ(a2, a);
    EXPECT_EQ(b2, b);
    SrfFreeDeform(&again);

    // The track catalogue's keys.
    std::ifstream ini(kTrackDir + "morvalepark.ini");
    std::stringstream text;
    text << ini.rdbuf();
    for (const char* line : {"[info]", "name=Morvale Park", "short_name=Morvale", "[ui]", "pic=morvalepark.tga",
                             "pic_info=morvalepark_map.tga"})
        EXPECT_NE(text.str().find(std::string(line) + "\n"), std::string::npos) << line;
    char lengthLine[64];
    std::snprintf(lengthLine, sizeof(lengthLine), "length=%.1f\n", static_cast<double>(length));
    EXPECT_NE(text.str().find(lengthLine), std::string::npos);
}

TEST_F(DemoCircuit, GroundFollowsTheDescription)
{
    // All round the lap: one asphalt triangle under the track, at the
    // described height, on the main line's zone.
    const CentreLine& m = sSurface.main;
    for (float d = 0; d < m.length; d += 23.7f) {
        for (float l : {-5.5f, 0.3f, 5.5f}) {
            const Ground g = GroundOnLine(m, d, l);
            ASSERT_EQ(g.count, 1) << "distance " << d << " lateral " << l;
            EXPECT_EQ(g.cls, kAsphalt) << d;
            EXPECT_EQ(g.zone, 0) << d;
            EXPECT_NEAR(g.height, DescribedHeight(d), 0.02) << "distance " << d;
        }
    }
    // The bands of the profiles: paint beside the straights, kerbs and
    // gravel round the hairpin (outside on the negative side), grass beyond.
    const CentreSegment& hairpin = m.segments[1];
    const float mid = hairpin.startDistance + hairpin.length / 2;
    struct Case {
        float distance, lateral;
        int cls;
    };
    const Case bands[] = {
        {403, 6.15f, kPaint},   {403, 15, kGrass},     {mid, 6.6f, kKerb}, {mid, -6.6f, kKerb},
        {mid, -25.2f, kGravel}, {mid, -41.5f, kGrass}, {mid, 15, kGrass},
    };
    for (const Case& c : bands) {
        const Ground g = GroundOnLine(m, c.distance, c.lateral);
        EXPECT_EQ(g.count, 1) << c.distance << " " << c.lateral;
        EXPECT_EQ(g.cls, c.cls) << c.distance << " " << c.lateral;
    }
}

TEST_F(DemoCircuit, PitLaneIsItsOwnSection)
{
    const CentreLine& pit = sSurface.extra[0];
    ASSERT_GT(pit.segmentCount, 0);
    EXPECT_EQ(pit.open, 1);
    EXPECT_EQ(sSurface.extra[1].segmentCount, 0);
    EXPECT_EQ(sSurface.extra[2].segmentCount, 0);
    const TgnPitLane& d = sDesc.pit;
    ASSERT_TRUE(d.present);
    // Beside the main straight it runs parallel at the gap, on its side.
    EXPECT_NEAR(pit.length, d.rejoin - d.leave, 2);
    const float sign = d.side == 1 ? 1.0f : -1.0f;
    const float centre = sDesc.asphalt[d.side] + 0.3f + d.gap + d.width / 2;
    const CentreSegment* parallel = nullptr;
    for (int i = 0; i < pit.segmentCount; i++) {
        if (pit.segments[i].kind == CENTRE_SEG_STRAIGHT)
            parallel = &pit.segments[i];
    }
    ASSERT_NE(parallel, nullptr);
    float mx, mz;
    SrfCentreFindSegment(&sSurface.main, d.entryEnd, sign * centre, &mx, &mz);
    EXPECT_NEAR(parallel->startX, mx, 0.02);
    EXPECT_NEAR(parallel->startZ, mz, 0.02);
    SrfCentreFindSegment(&sSurface.main, d.exitStart, sign * centre, &mx, &mz);
    EXPECT_NEAR(parallel->endX, mx, 0.02);
    EXPECT_NEAR(parallel->endZ, mz, 0.02);
    SrfCentreFindSegment(&pit, 0, 0, &mx, &mz);
    float tx, tz;
    SrfCentreFindSegment(&sSurface.main, d.leave, sign * (centre - d.gap), &tx, &tz);
    EXPECT_NEAR(mx, tx, 0.02);
    EXPECT_NEAR(mz, tz, 0.02);
    // Its ground is asphalt of zone 1 (section 1) all along; it starts and
    // ends beside the track.
    for (float s = 1; s < pit.length; s += 9.3f) {
        for (float l : {-4.0f, 0.0f, 4.0f}) {
            const Ground g = GroundOnLine(pit, s, l);
            ASSERT_EQ(g.count, 1) << s << " " << l;
            EXPECT_EQ(g.cls, kAsphalt) << s << " " << l;
            EXPECT_EQ(g.zone, 1) << s << " " << l;
        }
    }
    // Between the lane and the track, grass of the main line.
    const Ground wall = GroundOnLine(sSurface.main, (d.exitStart + d.entryEnd) / 2, sign * (centre - d.width / 2 - 2));
    EXPECT_EQ(wall.cls, kGrass);
    EXPECT_EQ(wall.zone, 0);

    // Its grid covers the lane.
    EXPECT_FLOAT_EQ(sSurface.grids[1].lateralMin, -d.width / 2);
    EXPECT_FLOAT_EQ(sSurface.grids[1].lateralMax, d.width / 2);
    EXPECT_GT(sSurface.grids[1].rows, 0);
}

TEST_F(DemoCircuit, GridsAndNodeTree)
{
    // The main grid spans the asphalt and the kerbs, in rows of about the
    // described length.
    const SurfaceGrid& g = sSurface.grids[0];
    EXPECT_NEAR(g.rowLength, sDesc.gridRow, 0.01);
    EXPECT_FLOAT_EQ(g.lateralMin, -(sDesc.asphalt[0] + 1.2f));
    EXPECT_FLOAT_EQ(g.lateralMax, sDesc.asphalt[1] + 1.2f);
    EXPECT_EQ(g.columns, 48);
    EXPECT_GT(g.tileCount, 1);

    // Leaves of the node tree hold every triangle once, in runs of a few.
    std::vector<int> covered(sSurface.triangleCount, 0);
    for (int i = 0; i < sSurface.nodeCount; i++) {
        const MeshNode& n = sSurface.nodes[i];
        if (n.child1 == 0 && n.child2 == 0) {
            EXPECT_LE(n.triangleCount, 8);
            for (int t = n.firstTriangle; t < n.firstTriangle + n.triangleCount; t++)
                covered[t]++;
        } else {
            EXPECT_EQ(n.triangleCount, 0);
        }
    }
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), sSurface.triangleCount);
}

TEST(TestPatch, IsAHeightGridWithAGravelArea)
{
    TrackSurface s{};
    ASSERT_EQ(SrfOpen(&s, (std::string(MORVALE_BINARY_DIR) + "/testdata/gravel_patch.trh").c_str(), nullptr, nullptr,
                      nullptr, nullptr, 1, 0),
              0);
    EXPECT_EQ(s.kind, SURF_HEIGHT_GRID);
    EXPECT_EQ(s.columns, 41);
    EXPECT_EQ(s.rows, 31);
    EXPECT_FLOAT_EQ(s.sizeX, 20);
    EXPECT_FLOAT_EQ(s.sizeZ, 15);
    // Heights stay inside the range with room to be pressed down.
    for (int i = 0; i < s.columns * s.rows; i++) {
        const float h = s.originY + (s.heights[i] + 32768.0f) * s.heightRange / 65535;
        EXPECT_GT(h, 0.5f);
        EXPECT_LT(h, 2.5f);
    }
    ASSERT_EQ(s.patchCount, 2);
    EXPECT_EQ(s.patches[0].cls, kGrass);
    EXPECT_EQ(s.patches[1].cls, kGravel);
    ASSERT_EQ(s.patches[1].maskWidth, 41);
    EXPECT_EQ(s.patches[1].mask[15 * 41 + 24], 255); // (12 m, 7.5 m): inside
    EXPECT_EQ(s.patches[1].mask[0], 0);
    EXPECT_EQ(s.classBinding[kGravel], 3);
    EXPECT_EQ(s.main.segmentCount, 1);
    EXPECT_EQ(s.grids[0].rows, 15);
    EXPECT_EQ(s.triangleCount, 0);
    SrfFreeDeform(&s);
}

TEST_F(DemoCircuit, GrassCoversTheWholeArea)
{
    // Every point of the area, infield and margin included, has ground under
    // it: no crack where the grass meets the verges. (The ribbon's own verges
    // overlap where two strips meet inside a bend, so a point may have two.)
    const TrackSurface& s = sSurface;
    const float x0 = s.bounds[0] + 1.3f, x1 = s.bounds[3] - 1.3f;
    const float z0 = s.bounds[2] + 1.3f, z1 = s.bounds[5] - 1.3f;
    EXPECT_GT(x1 - x0, 600.0f);
    int grass = 0, points = 0;
    for (float x = x0; x < x1; x += 53.1f) {
        for (float z = z0; z < z1; z += 47.3f) {
            const Ground g = GroundAt(x, z);
            ASSERT_GE(g.count, 1) << x << " " << z;
            ASSERT_TRUE(std::isfinite(g.height));
            grass += g.cls == kGrass;
            points++;
        }
    }
    EXPECT_GT(grass, points * 9 / 10);

    // Just beyond the verges, on both sides all round the lap, the grass
    // starts at the verge's own height.
    const CentreLine& m = sSurface.main;
    for (float d = 1.7f; d < m.length; d += 31.3f) {
        for (float side : {-1.0f, 1.0f}) {
            float last = 0;
            bool seen = false;
            for (float l = 20; l < 120; l += 0.5f) {
                const Ground g = GroundOnLine(m, d, side * l);
                ASSERT_GE(g.count, 1) << d << " " << side * l;
                if (seen) {
                    ASSERT_LT(std::fabs(g.height - last), 1.5f) << d << " " << side * l;
                }
                last = g.height;
                seen = true;
            }
        }
    }
}
