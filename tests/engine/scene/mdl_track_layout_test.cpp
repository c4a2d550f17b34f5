// The layer mesh build over small source meshes: centre-line projection as
// the physics lays the line, cuts at block borders and at the start/finish
// seam with exact crossing distances, vertices duplicated per block, blocks
// and tiles, the all-zero call, the refused layouts and a second build.
#include "engine/scene/mdl_track_layout.h"
#include "engine/core/long_work.h"

#include "engine/physics/centre_line.h"
#include "engine/scene/mdl_instance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.1415927f;

// A track instance with a layer source mesh made of quads, each quad
// [x0, x1] x [z0, z1] two triangles with the given flags and material.
struct LayerFixture {
    std::vector<float> positions, uv[3], colours, normals, tangents;
    std::vector<int32_t> triangles, flags, materials;
    MaterialDef defs[2]{};
    MapTrack track{};
    ModelInstance inst{};

    void Quad(float x0, float x1, float z0, float z1, int flag = 1, int material = 0)
    {
        const auto base = static_cast<int32_t>(positions.size() / 3);
        for (float z : {z0, z1})
            for (float x : {x0, x1}) {
                positions.insert(positions.end(), {x, 0, z});
                for (auto& u : uv)
                    u.insert(u.end(), {x, z});
                colours.insert(colours.end(), {1, 1, 1, 1});
                normals.insert(normals.end(), {0, 1, 0});
                tangents.insert(tangents.end(), {1, 0, 0, 1});
            }
        triangles.insert(triangles.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
        flags.insert(flags.end(), {flag, flag});
        materials.insert(materials.end(), {material, material});
    }
    ModelInstance* Instance()
    {
        LayerSourceMesh& l = track.layerSource;
        l.vertexCount = static_cast<int32_t>(positions.size() / 3);
        l.positions = positions.data();
        for (int s = 0; s < 3; s++)
            l.uv[s] = uv[s].data();
        l.colours = colours.data();
        l.normals = normals.data();
        l.tangents = tangents.data();
        l.triangleCount = static_cast<int32_t>(triangles.size() / 3);
        l.triangles = triangles.data();
        l.triangleWords[0] = flags.data();
        l.triangleWords[1] = materials.data();
        track.materialCount = 2;
        track.materials = defs;
        inst.track = &track;
        return &inst;
    }
    ~LayerFixture() { MdlTrackLayersFree(&track); }
    const MeshData& Mesh() const { return track.layers->mesh; }
};

// A straight of length along +z from the origin, as the physics hands it.
std::vector<float> Straight(float length)
{
    return {0, length, 0, 0, 0, 0, 0};
}

// A closed circle of length 200 from the origin heading +z, turning towards
// +x: two half arcs.
std::vector<float> Circle()
{
    const float r = 100 / kPi;
    return {1, 100, r, 0, 0, 0, 0, 1, 100, r, 180, 2 * r, 0, 0};
}

TEST(LayoutTest, ProjectionAgreesWithThePhysicsLine)
{
    // Straights and arcs turning both ways, laid by the physics.
    CentreSegment segs[4]{};
    const float kind[4] = {0, 1, 1, 0}, length[4] = {50, 40, 30, 20}, radius[4] = {0, 30, -20, 0};
    for (int i = 0; i < 4; i++) {
        segs[i].kind = kind[i] == 1 ? CENTRE_SEG_ARC : 0;
        segs[i].length = length[i];
        segs[i].radius = radius[i];
    }
    CentreLine line{};
    line.segments = segs;
    line.segmentCount = line.storedCount = 4;
    line.startX = 3;
    line.startZ = -7;
    line.startHeading = 25;
    SrfCentreBuild(&line);
    std::vector<float> list;
    float heading = line.startHeading;
    for (const CentreSegment& s : segs) {
        list.insert(list.end(),
                    {s.kind == CENTRE_SEG_ARC ? 1.0f : 0.0f, s.length, s.radius, heading, s.startX, s.startZ, 0});
        if (s.kind == CENTRE_SEG_ARC)
            heading += s.radius > 0 ? s.arcAngle : -s.arcAngle;
    }
    LayoutSegment out[4];
    float total = 0;
    ASSERT_EQ(MdlLayoutSegmentsBuild(out, &total, 4, list.data()), 0);
    EXPECT_FLOAT_EQ(total, 140);
    for (float d = 0.5f; d < 140; d += 1.7f)
        for (float lateral : {-4.0f, -1.0f, 0.0f, 2.5f, 6.0f}) {
            float x, z, gotD, gotL;
            SrfCentreFindSegment(&line, d, lateral, &x, &z);
            ASSERT_EQ(MdlLayoutPosition(out, 4, x, z, &gotD, &gotL), 0) << d << " " << lateral;
            EXPECT_NEAR(gotD, d, 0.01f) << lateral;
            EXPECT_NEAR(gotL, lateral, 0.01f) << d << " the same side as the physics";
        }
    float d = 1, l = 1;
    EXPECT_EQ(MdlLayoutPosition(out, 4, 500, 500, &d, &l), 1);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(l, 0);
}

TEST(LayoutTest, WrapKeepsTheShortWayRound)
{
    const struct {
        float a, b, want;
    } cases[] = {{10, 5, 5}, {5, 10, -5}, {199, 1, -2}, {1, 199, 2}, {100, 0, 100}, {350, 10, -60}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(MdlLayoutWrap(c.a, c.b, 200), c.want) << c.a << " " << c.b;
}

TEST(LayoutTest, BlocksSplitRowsAndCutAtTheirBordersExactly)
{
    // 5000 rows over 100 m: blocks of 1666, 1666 and 1668 rows. A quad from
    // 30 m to 36 m straddles the first border at 33.32 m.
    LayerFixture f;
    f.Quad(-2, 2, 30, 36);
    const std::vector<float> line = Straight(100);
    ASSERT_EQ(MdlTrackBuildLayoutOn(f.Instance(), 1, line.data(), -5, 5, 12, 5000, 0), 0);
    const TrackLayers* l = f.track.layers;
    ASSERT_EQ(l->blockCount, 3);
    const int rows[3] = {1666, 1666, 1668};
    for (int b = 0; b < 3; b++) {
        EXPECT_EQ(l->blocks[b].rowCount, rows[b]);
        EXPECT_EQ(l->blocks[b].textureHeight, 2048);
        EXPECT_EQ(l->blocks[b].textureWidth, 16);
    }
    EXPECT_EQ(l->tileCount, 1) << "tile rows 0 means rows";
    const float border = l->blocks[0].endDistance;
    EXPECT_FLOAT_EQ(border, 1666.0f / 5000 * 100);

    // Every vertex on the border is there twice: the end of block 0's rows
    // and the start of block 1's. No triangle spans both.
    const MeshData& m = f.Mesh();
    const float endV = 1666.0f / 2048;
    int atEnd = 0, atStart = 0;
    for (int v = 0; v < m.vertexCount; v++) {
        if (std::fabs(m.positions[3 * v + 2] - border) > 1e-4f)
            continue;
        const float vv = m.uv[3][2 * v + 1];
        atEnd += std::fabs(vv - endV) < 1e-5f;
        atStart += std::fabs(vv) < 1e-5f;
    }
    EXPECT_GE(atEnd, 2);
    EXPECT_GE(atStart, 2);
    for (int t = 0; t < m.triangleCount; t++) {
        float lo = 1, hi = 0;
        for (int k = 0; k < 3; k++) {
            const float vv = m.uv[3][2 * m.triangles[3 * t + k] + 1];
            lo = std::min(lo, vv), hi = std::max(hi, vv);
        }
        EXPECT_LT(hi - lo, 0.2f) << "triangle " << t << " spans blocks";
    }
    // U: lateral -2 and 2 of [-5, 5] over the 10 inner columns, past the
    // first column.
    for (int v = 0; v < m.vertexCount; v++) {
        const float x = m.positions[3 * v];
        EXPECT_NEAR(m.uv[3][2 * v], ((x + 5) / 10 * 10 + 1) / 16, 1e-5f);
    }
}

namespace {
int gSteps;
}

// Placing a large track on its centre line takes seconds: the start-up is
// given a step every 1024 vertices, every block and every 1024 triangles to
// notice a quit.
TEST(LayoutTest, LongWorkStepsThroughALargeTrack)
{
    LayerFixture f;
    for (int q = 0; q < 600; q++)
        f.Quad(-2, 2, 0.1f * q, 0.1f * q + 0.1f);
    const std::vector<float> line = Straight(100);
    LongWorkSetHook([] { ++gSteps; });
    gSteps = 0;
    ASSERT_EQ(MdlTrackBuildLayoutOn(f.Instance(), 1, line.data(), -5, 5, 12, 5000, 0), 0);
    LongWorkSetHook(nullptr);
    // 2400 vertices, three blocks, at least 1200 triangles.
    EXPECT_GE(gSteps, 3 + 3 + 2);
}

TEST(LayoutTest, TheSeamCutsATriangleAtTheLapsEnd)
{
    // One block of 200 rows on a 200 m circle; a quad from 2 m before the
    // line to 2 m after it, wider than the 4 m lateral range.
    LayerFixture f;
    f.Quad(-3, 3, -2, 2);
    const std::vector<float> line = Circle();
    ASSERT_EQ(MdlTrackBuildLayoutOn(f.Instance(), 2, line.data(), -2, 2, 10, 200, 50), 0);
    const TrackLayers* l = f.track.layers;
    ASSERT_EQ(l->blockCount, 1);
    EXPECT_EQ(l->tileCount, 4);
    const MeshData& m = f.Mesh();
    const float endV = 200.0f / 256;
    bool before = false, after = false;
    for (int t = 0; t < m.triangleCount; t++) {
        float lo = 1, hi = 0;
        for (int k = 0; k < 3; k++) {
            const float vv = m.uv[3][2 * m.triangles[3 * t + k] + 1];
            lo = std::min(lo, vv), hi = std::max(hi, vv);
        }
        EXPECT_LT(hi - lo, 0.05f) << "triangle " << t << " spans the lap";
        before = before || std::fabs(hi - endV) < 1e-4f;
        after = after || std::fabs(lo) < 1e-4f;
    }
    EXPECT_TRUE(before) << "a piece ends at the last row";
    EXPECT_TRUE(after) << "a piece starts at row 0";
    // Lateral 3 and -3 lie past the range: the outermost columns' centres.
    for (int v = 0; v < m.vertexCount; v++) {
        const float x = m.positions[3 * v];
        if (std::fabs(std::fabs(x) - 3) < 1e-4f) {
            EXPECT_FLOAT_EQ(m.uv[3][2 * v], (x > 0 ? 9.5f : 0.5f) / 16) << x;
        }
    }
}

TEST(LayoutTest, TilesMapOntoBlockRows)
{
    LayerFixture f;
    f.Quad(-1, 1, 10, 12);
    const std::vector<float> line = Straight(100);
    ASSERT_EQ(MdlTrackBuildLayoutOn(f.Instance(), 1, line.data(), -5, 5, 8, 5000, 1000), 0);
    const TrackLayers* l = f.track.layers;
    ASSERT_EQ(l->tileCount, 5);
    LayerWrite w[16];
    ASSERT_EQ(MdlLayerTileWrites(l, nullptr, w, 16), 7) << "tiles 1 and 3 span a block border";
    const uint8_t one[5] = {0, 1, 0, 0, 0};
    ASSERT_EQ(MdlLayerTileWrites(l, one, w, 16), 2);
    EXPECT_EQ(w[0].block, 0);
    EXPECT_EQ(w[0].firstRow, 1000);
    EXPECT_EQ(w[0].rowCount, 666);
    EXPECT_EQ(w[0].y, 1000);
    EXPECT_EQ(w[1].block, 1);
    EXPECT_EQ(w[1].firstRow, 1666);
    EXPECT_EQ(w[1].rowCount, 334);
    EXPECT_EQ(w[1].y, 0);
    const uint8_t last[5] = {0, 0, 0, 0, 1};
    ASSERT_EQ(MdlLayerTileWrites(l, last, w, 16), 1);
    EXPECT_EQ(w[0].block, 2);
    EXPECT_EQ(w[0].firstRow, 4000);
    EXPECT_EQ(w[0].rowCount, 1000);
    EXPECT_EQ(w[0].y, 4000 - 3332);
    const uint8_t none[5] = {};
    EXPECT_EQ(MdlLayerTileWrites(l, none, w, 16), 0);
}

TEST(LayoutTest, ChunksRunByFlagsMaterialAndBlock)
{
    // Flags 2 (wet) before 1 (static); material ascending; and the quad on
    // the block border gives a chunk in each block.
    LayerFixture f;
    f.Quad(-1, 1, 10, 12, 1, 1);
    f.Quad(-1, 1, 12, 14, 1, 0);
    f.Quad(-1, 1, 14, 16, 2, 0);
    f.Quad(-1, 1, 48, 52, 1, 0);
    const std::vector<float> line = Straight(100);
    ASSERT_EQ(MdlTrackBuildLayoutOn(f.Instance(), 1, line.data(), -5, 5, 8, 4096, 0), 0);
    const TrackLayers* l = f.track.layers;
    ASSERT_EQ(l->groupCount, 1);
    const TrackGroup& g = l->groups[0];
    ASSERT_EQ(g.itemCount, 4);
    const struct {
        int flags, material, block;
    } want[] = {{MTL_CHUNK_WET | MTL_CHUNK_LAYERS, 0, 0},
                {MTL_CHUNK_STATIC | MTL_CHUNK_LAYERS, 0, 0},
                {MTL_CHUNK_STATIC | MTL_CHUNK_LAYERS, 0, 1},
                {MTL_CHUNK_STATIC | MTL_CHUNK_LAYERS, 1, 0}};
    int next = 0;
    for (int c = 0; c < 4; c++) {
        const MeshChunk& ch = g.chunks[c];
        EXPECT_EQ(ch.draw.flags, want[c].flags) << c;
        EXPECT_EQ(ch.material, want[c].material) << c;
        EXPECT_EQ(ch.draw.layers, &l->blocks[want[c].block].textures) << c;
        EXPECT_EQ(ch.draw.range.firstTriangle, next) << c;
        EXPECT_EQ(ch.draw.range.vertexCount, f.Mesh().vertexCount);
        next += ch.draw.range.triangleCount;
    }
    EXPECT_EQ(next, f.Mesh().triangleCount);
}

TEST(LayoutTest, TheAllZeroCallBuildsWithoutALayoutAndOnlyOnce)
{
    LayerFixture f;
    f.Quad(-1, 1, 10, 12, 8, 0);
    f.Quad(-1, 1, 12, 14, 0, 1);
    ASSERT_EQ(MdlTrackBuildLayoutOn(f.Instance(), 0, nullptr, 0, 0, 0, 0, 0), 0);
    const TrackLayers* l = f.track.layers;
    EXPECT_EQ(l->built, 1);
    EXPECT_EQ(l->blockCount, 0);
    const MeshData& m = f.Mesh();
    EXPECT_EQ(m.vertexCount, 8);
    EXPECT_EQ(m.triangleCount, 4);
    EXPECT_EQ(m.layout, VERTEX_LAYOUT_FOUR_UV);
    for (int v = 0; v < 2 * m.vertexCount; v++)
        EXPECT_EQ(m.uv[3][v], 0);
    for (int g = 0; g < l->groupCount; g++)
        for (int c = 0; c < l->groups[g].itemCount; c++)
            EXPECT_EQ(l->groups[g].chunks[c].draw.flags & MTL_CHUNK_LAYERS, 0);
    EXPECT_EQ(l->groups[0].chunks[0].draw.flags, MTL_CHUNK_STATIC) << "flag 8 is static too";
    const std::vector<float> line = Straight(100);
    EXPECT_EQ(MdlTrackBuildLayoutOn(&f.inst, 1, line.data(), -5, 5, 8, 100, 0), 1) << "built already";
    EXPECT_EQ(MdlTrackBuildLayoutOn(nullptr, 0, nullptr, 0, 0, 0, 0, 0), 1);
    ModelInstance plain{};
    EXPECT_EQ(MdlTrackBuildLayoutOn(&plain, 0, nullptr, 0, 0, 0, 0, 0), 1) << "no track";
}

TEST(LayoutTest, LayoutsThatCannotBeLaidAreRefused)
{
    const std::vector<float> good = Straight(100);
    std::vector<float> nan = good, zeroArc = {1, 10, 0, 0, 0, 0, 0};
    nan[4] = NAN;
    const struct {
        const char* what;
        int segments;
        const float* list;
        float min, max;
        int columns, rows, tileRows;
    } cases[] = {
        {"negative segment count", -1, good.data(), -5, 5, 8, 100, 0},
        {"negative rows", 1, good.data(), -5, 5, 8, -100, 0},
        {"negative columns", 1, good.data(), -5, 5, -8, 100, 0},
        {"zero lateral range", 1, good.data(), 5, 5, 8, 100, 0},
        {"reversed lateral range", 1, good.data(), 5, -5, 8, 100, 0},
        {"two columns", 1, good.data(), -5, 5, 2, 100, 0},
        {"negative tile rows", 1, good.data(), -5, 5, 8, 100, -1},
        {"a segment not finite", 1, nan.data(), -5, 5, 8, 100, 0},
        {"an arc without radius", 1, zeroArc.data(), -5, 5, 8, 100, 0},
        {"no segment list", 1, nullptr, -5, 5, 8, 100, 0},
    };
    for (const auto& c : cases) {
        LayerFixture f;
        f.Quad(-1, 1, 10, 12);
        EXPECT_EQ(MdlTrackBuildLayoutOn(f.Instance(), c.segments, c.list, c.min, c.max, c.columns, c.rows, c.tileRows),
                  1)
            << c.what;
        EXPECT_TRUE(!f.track.layers || !f.track.layers->built) << c.what;
        EXPECT_EQ(MdlTrackBuildLayoutOn(&f.inst, 1, good.data(), -5, 5, 8, 100, 0), 0) << "then " << c.what;
    }
}

} // namespace
