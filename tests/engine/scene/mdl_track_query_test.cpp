// The ground query over hand-made ground trees and the light volume's octree
// over hand-made leaves: nearest surface, cell borders, octree faces, short
// run lists, and the checks that keep a damaged volume from being sampled.
#include "engine/scene/mdl_track_query.h"

#include "engine/scene/mdl_terrain.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

// A ground tree in vectors; quads are two triangles in the track file's
// winding, (a, c, b) of a quad a-b-c-d laid out anticlockwise from above.
struct Ground {
    std::vector<float> vertices;
    std::vector<int32_t> triangles;
    std::vector<GroundCell> cells;
    MapTrack track{};

    // A flat quad [x0, x1] x [z0, z1] at height y; returns its first triangle.
    int32_t Quad(float x0, float x1, float z0, float z1, float y)
    {
        const auto base = static_cast<int32_t>(vertices.size() / 3);
        vertices.insert(vertices.end(), {x0, y, z0, x1, y, z0, x0, y, z1, x1, y, z1});
        const auto first = static_cast<int32_t>(triangles.size() / 3);
        triangles.insert(triangles.end(), {base, base + 2, base + 1, base + 1, base + 2, base + 3});
        return first;
    }
    void Cell(float x0, float x1, float z0, float z1, int32_t first, int32_t count, int32_t c1 = 0, int32_t c2 = 0)
    {
        GroundCell c{};
        c.boxMin[0] = x0;
        c.boxMin[2] = z0;
        c.boxMax[0] = x1;
        c.boxMax[2] = z1;
        c.firstTriangle = first;
        c.triangleCount = count;
        c.child[0] = c1;
        c.child[1] = c2;
        cells.push_back(c);
    }
    const MapTrack* Track()
    {
        track.groundVertices = vertices.data();
        track.groundVertexCount = static_cast<int32_t>(vertices.size() / 3);
        track.groundTriangles = triangles.data();
        track.groundTriangleCount = static_cast<int32_t>(triangles.size() / 3);
        track.cells = cells.data();
        track.cellCount = static_cast<int32_t>(cells.size());
        return &track;
    }
};

TEST(GroundQueryTest, TheSurfaceNearestTheReferenceHeightWins)
{
    // A bridge: the road at 0 and a deck at 5 over the same square.
    Ground g;
    const int32_t road = g.Quad(0, 10, 0, 10, 0);
    g.Quad(0, 10, 0, 10, 5);
    g.Cell(0, 10, 0, 10, road, 4);
    const MapTrack* t = g.Track();
    const struct {
        float reference, height;
    } cases[] = {{1, 0}, {-3, 0}, {2.4f, 0}, {2.6f, 5}, {4, 5}, {40, 5}};
    for (const auto& c : cases) {
        Vec3 p{}, n{};
        ASSERT_EQ(MdlGroundQuery(t, nullptr, &p, &n, 3, c.reference, 7), 1) << c.reference;
        EXPECT_FLOAT_EQ(p.y, c.height) << c.reference;
        EXPECT_FLOAT_EQ(p.x, 3);
        EXPECT_FLOAT_EQ(p.z, 7);
        EXPECT_FLOAT_EQ(n.y, 1) << "the file's winding faces up";
    }
}

TEST(GroundQueryTest, APointOnACellBorderSearchesBothCells)
{
    // Root over two children that share the border x = 5: the left at 0, the
    // right at 1. Either answers, whichever is nearer the reference.
    Ground g;
    const int32_t left = g.Quad(0, 5, 0, 10, 0);
    const int32_t right = g.Quad(5, 10, 0, 10, 1);
    g.Cell(0, 10, 0, 10, 0, 0, 2, 3);
    g.Cell(0, 5, 0, 10, left, 2);
    g.Cell(5, 10, 0, 10, right, 2);
    const MapTrack* t = g.Track();
    Vec3 p{}, n{};
    ASSERT_EQ(MdlGroundQuery(t, nullptr, &p, &n, 5, 0.2f, 3), 1);
    EXPECT_FLOAT_EQ(p.y, 0);
    ASSERT_EQ(MdlGroundQuery(t, nullptr, &p, &n, 5, 0.8f, 3), 1);
    EXPECT_FLOAT_EQ(p.y, 1);
    // Inside one child only the other is not searched.
    ASSERT_EQ(MdlGroundQuery(t, nullptr, &p, &n, 4, 0.8f, 3), 1);
    EXPECT_FLOAT_EQ(p.y, 0);
}

TEST(GroundQueryTest, NoGroundLeavesTheOutputsAlone)
{
    Ground g;
    g.Cell(0, 10, 0, 10, g.Quad(0, 10, 0, 10, 0), 2);
    const MapTrack* t = g.Track();
    const Vec3 mark = {9, 9, 9};
    for (const Vec3& q : {Vec3{11, 0, 5}, Vec3{5, 0, -0.1f}, Vec3{NAN, 0, 5}}) {
        Vec3 p = mark, n = mark;
        EXPECT_EQ(MdlGroundQuery(t, nullptr, &p, &n, q.x, q.y, q.z), 0) << q.x << " " << q.z;
        EXPECT_EQ(p.x, 9);
        EXPECT_EQ(n.y, 9);
    }
    MapTrack empty{};
    Vec3 p = mark, n = mark;
    EXPECT_EQ(MdlGroundQuery(&empty, nullptr, &p, &n, 5, 0, 5), 0) << "a track without a ground tree";
}

// A terrain of 2 x 2 samples over [0, 10] x [0, 10], all at height y.
struct FlatTerrain {
    uint16_t heights[4];
    TrackTerrain t{};
    explicit FlatTerrain(float y)
    {
        for (uint16_t& h : heights)
            h = 32768;
        t.columns = 2;
        t.rows = 2;
        t.baseHeights = heights;
        t.heights = heights;
        t.sizeX = 10;
        t.sizeZ = 10;
        t.heightScale = 2;
        t.originY = y - 32768 * 2.0f / 65535;
    }
};

TEST(GroundQueryTest, TheTerrainIsTheLastCandidateAndWinsATie)
{
    // A tilted triangle crossing the terrain's height at x = 5.
    Ground g;
    g.vertices = {0, -1, 0, 10, 1, 0, 0, -1, 10};
    g.triangles = {0, 2, 1};
    g.Cell(0, 10, 0, 10, 0, 1);
    const MapTrack* track = g.Track();
    FlatTerrain terrain(0);
    const struct {
        float x, reference;
        float height;
        bool terrain;
    } cases[] = {
        {5, 0, 0, true},          // the same distance: the terrain
        {5, 3, 0, true},          // both 3 away
        {2, -0.6f, -0.6f, false}, // the triangle is nearer
        {2, 0.1f, 0, true},       // the terrain is nearer
        {12, 0, 0, false},        // off both: nothing
    };
    for (const auto& c : cases) {
        Vec3 p{}, n{};
        const int found = MdlGroundQuery(track, &terrain.t, &p, &n, c.x, c.reference, 1);
        if (c.x > 10) {
            EXPECT_EQ(found, 0);
            continue;
        }
        ASSERT_EQ(found, 1) << c.x << " " << c.reference;
        EXPECT_NEAR(p.y, c.height, 1e-4f) << c.x << " " << c.reference;
        if (c.terrain) {
            EXPECT_EQ(n.x, 0) << c.x << " " << c.reference;
            EXPECT_EQ(n.y, 1);
        } else {
            EXPECT_LT(n.y, 1) << "the triangle's own tilted normal";
        }
    }
    // Without a track the terrain alone answers.
    Vec3 p{}, n{};
    ASSERT_EQ(MdlGroundQuery(nullptr, &terrain.t, &p, &n, 3, 40, 3), 1);
    EXPECT_NEAR(p.y, 0, 1e-4f);
}

// A light volume in vectors.
struct Volume {
    std::vector<std::array<int32_t, 8>> nodes;
    std::vector<uint8_t> data;
    LightVolume v{};

    Volume(float size, int32_t cells, float cellSize)
    {
        for (int a = 0; a < 3; a++) {
            v.boxMax[a] = size;
            v.cells[a] = cells;
            v.cellSize[a] = cellSize;
        }
    }
    static int32_t Leaf(size_t offset) { return 1 + (0x1000000 | static_cast<int32_t>(offset)); }
    const LightVolume* Get()
    {
        v.nodeCount = static_cast<int32_t>(nodes.size());
        v.nodes = reinterpret_cast<int32_t(*)[8]>(nodes.data());
        v.dataSize = static_cast<int32_t>(data.size());
        v.data = data.data();
        return &v;
    }
};

TEST(LightVolumeTest, LeafCellsDecodeFromRuns)
{
    // One node over a 2 m box whose child 0 (the lower 1 m octant) is a leaf
    // of 2 x 2 x 2 cells of 0.5 m: a literal run of two (cells 0, 1), then a
    // repeated run of six.
    Volume vol(2, 2, 0.5f);
    vol.data = {0x01, 51, 102, 0x85, 255};
    vol.nodes.push_back({Volume::Leaf(0), 0, 0, 0, 0, 0, 0, 0});
    vol.v.root = 1;
    const LightVolume* v = vol.Get();
    ASSERT_TRUE(MdlLightVolumeValid(v));
    const struct {
        float x, y, z, shade;
    } cases[] = {
        {0.1f, 0.1f, 0.1f, 0.2f}, // cell 0
        {0.6f, 0.1f, 0.1f, 0.4f}, // cell 1
        {0.1f, 0.6f, 0.1f, 1.0f}, // cell 2, in the repeated run
        {0.9f, 0.9f, 0.9f, 1.0f}, // cell 7
        {1.0f, 0.1f, 0.1f, 0.4f}, // the leaf's upper face: its last cell, not the next row's
        {1.5f, 0.1f, 0.1f, 0.0f}, // an octant without a child
        {2.5f, 0.1f, 0.1f, 0.0f}, // outside the box
        {-0.01f, 0.1f, 0.1f, 0.0f}, {NAN, 0.1f, 0.1f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(MdlLightVolumeSample(v, c.x, c.y, c.z), c.shade) << c.x << " " << c.y << " " << c.z;
}

TEST(LightVolumeTest, SharedFacesShortRunsAndNoVolume)
{
    // Children 0 and 1 meet at x = 1: the lower index answers. Leaf 1's runs
    // stop at the data's end after one cell.
    Volume vol(2, 1, 1);
    vol.data = {0x80, 200, 0x80, 100};
    vol.nodes.push_back({Volume::Leaf(0), Volume::Leaf(2), 0, 0, 0, 0, 0, 0});
    vol.v.root = 1;
    const LightVolume* v = vol.Get();
    ASSERT_TRUE(MdlLightVolumeValid(v));
    EXPECT_FLOAT_EQ(MdlLightVolumeSample(v, 1, 0.5f, 0.5f), 200 / 255.0f);
    EXPECT_FLOAT_EQ(MdlLightVolumeSample(v, 1.5f, 0.5f, 0.5f), 100 / 255.0f);

    Volume shortRuns(2, 2, 0.5f);
    shortRuns.data = {0x81, 77}; // two of eight cells
    shortRuns.nodes.push_back({Volume::Leaf(0), 0, 0, 0, 0, 0, 0, 0});
    shortRuns.v.root = 1;
    ASSERT_TRUE(MdlLightVolumeValid(shortRuns.Get()));
    EXPECT_FLOAT_EQ(MdlLightVolumeSample(shortRuns.Get(), 0.7f, 0.2f, 0.2f), 77 / 255.0f);
    EXPECT_FLOAT_EQ(MdlLightVolumeSample(shortRuns.Get(), 0.2f, 0.7f, 0.2f), 0) << "past the runs";

    LightVolume none{};
    EXPECT_TRUE(MdlLightVolumeValid(&none));
    EXPECT_EQ(MdlLightVolumeSample(&none, 0, 0, 0), 0);
    EXPECT_EQ(MdlLightVolumeSample(nullptr, 0, 0, 0), 0);
}

TEST(LightVolumeTest, DamagedVolumesAreRefused)
{
    struct Case {
        const char* what;
        void (*spoil)(Volume*);
    };
    const Case cases[] = {
        {"a node its own child", [](Volume* w) { w->nodes[0][3] = 1; }},
        {"a node reached twice", [](Volume* w) { w->nodes[1][2] = 3; }},
        {"a child past the nodes", [](Volume* w) { w->nodes[0][5] = 9; }},
        {"a negative code", [](Volume* w) { w->nodes[0][5] = -4; }},
        {"a root past the nodes", [](Volume* w) { w->v.root = 4; }},
        {"a leaf offset past the data", [](Volume* w) { w->nodes[1][0] = Volume::Leaf(w->data.size()); }},
        {"a literal run past the data", [](Volume* w) { w->data[2] = 0x03; }},
        {"a repeated run without its value",
         [](Volume* w) {
             w->data.push_back(0x80);
             w->nodes[1][1] = Volume::Leaf(4);
         }},
        {"bits above the leaf flag", [](Volume* w) { w->nodes[1][0] |= 0x4000000; }},
        {"a zero cell size", [](Volume* w) { w->v.cellSize[1] = 0; }},
        {"a NaN cell size", [](Volume* w) { w->v.cellSize[2] = NAN; }},
        {"no cells per leaf", [](Volume* w) { w->v.cells[0] = 0; }},
        {"negative cells per leaf", [](Volume* w) { w->v.cells[2] = -2; }},
    };
    for (const Case& c : cases) {
        Volume vol(4, 1, 1);
        vol.nodes.push_back({2, 3, 0, 0, 0, 0, 0, 0});
        vol.nodes.push_back({Volume::Leaf(0), 0, 0, 0, 0, 0, 0, 0});
        vol.nodes.push_back({0, 0, 0, 0, 0, 0, 0, Volume::Leaf(2)});
        vol.data = {0x80, 10, 0x00};
        vol.v.root = 1;
        vol.data.push_back(20);
        ASSERT_TRUE(MdlLightVolumeValid(vol.Get())) << "before " << c.what;
        c.spoil(&vol);
        EXPECT_FALSE(MdlLightVolumeValid(vol.Get())) << c.what;
    }
}

} // namespace
