// Vegetation sprites: the generator against a table worked by hand, the
// fade distances and sprite counts, the density tests of the file groups and
// of the generated vegetation, the vegetation block refused when it is cut
// or its links are damaged, and the generated vegetation's build over a
// small ring (cut at the start line, built once, off without its file).
#include "engine/scene/mdl_vegetation.h"
#include "engine/scene/mdl_vegetation_gen.h"
#include "tests/support/temp_folder.h"
#include "tools/modelgen/vegetation_content.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(VegetationSprites, GeneratorFollowsTheHandWorkedTable)
{
    // z = 36969 (z & 0xFFFF) + (z >> 16), w = 18000 (w & 0xFFFF) + (w >> 16),
    // value (z << 16) + w, all in 32 bits.
    struct Case {
        uint32_t seed1, seed2;
        uint32_t values[3];
    };
    const Case cases[] = {
        {1, 2, {2422836384u, 1907405312u, 3696412319u}},
        {0x12345678u, 0x9ABCDEF0u, {1185408444u, 221016059u, 1507647369u}},
    };
    for (const Case& c : cases) {
        VegRandom r;
        VegRandomSeed(&r, c.seed1, c.seed2);
        for (uint32_t v : c.values)
            EXPECT_EQ(VegRandomNext(&r), v) << c.seed1;
    }
    EXPECT_FLOAT_EQ(VegFraction(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(VegFraction(0), 0.0f);
}

TEST(VegetationSprites, NearAndFarFollowTheFieldOfView)
{
    float nearD = 0, farD = 0;
    VegGroupDistances(90, 0.5f, 0.2f, &nearD, &farD);
    EXPECT_NEAR(nearD, 7.07f, 0.01f);
    EXPECT_NEAR(farD, 103.9f, 0.1f);
    VegGeneratedDistances(90, &nearD, &farD);
    EXPECT_NEAR(nearD, 7.07f, 0.01f);
    EXPECT_NEAR(farD, 34.64f, 0.01f);
}

TEST(VegetationSprites, CountsFadeBetweenNearAndFarAndAreCapped)
{
    struct Case {
        float area, density, distance;
        int count;
    } const cases[] = {
        {2, 3, 5, 6},    // below near
        {2, 3, 55, 3},   // half way from 10 to 100
        {2, 3, 100, 0},  // at far
        {2, 3, 150, 0},  // beyond
        {0.1f, 1, 5, 1}, // a part of one is one
        {0, 3, 5, 0},    // no area
        {1e9f, 1e9f, 5, VEG_MAX_SPRITES_PER_TRIANGLE},
        {NAN, 3, 5, 0}, // damaged corners
        {2, INFINITY, 5, VEG_MAX_SPRITES_PER_TRIANGLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VegSpriteCount(c.area, c.density, c.distance, 10, 100), c.count)
            << c.area << " " << c.density << " " << c.distance;
}

VegetationTriangle Triangle(float size)
{
    VegetationTriangle t{};
    const float corners[3][3] = {{0, 0, 0}, {size, 0, 0}, {0, 0, size}};
    std::memcpy(t.corners, corners, sizeof(corners));
    const float u[3] = {0, 1, 0}, v[3] = {0, 0, 1};
    std::memcpy(t.u, u, sizeof(u));
    std::memcpy(t.v, v, sizeof(v));
    t.seed1 = 1;
    t.seed2 = 2;
    VegTriangleFinish(&t);
    return t;
}

void Collect(void* context, const VegSprite* s)
{
    static_cast<std::vector<VegSprite>*>(context)->push_back(*s);
}

TEST(VegetationSprites, StepsComeInTheirOrderAndFarSpritesSpendThem)
{
    // Area 2, normal up by (c2 - c0) x (c1 - c0), centroid in the middle.
    VegetationTriangle t = Triangle(2);
    EXPECT_FLOAT_EQ(t.area, 2);
    EXPECT_FLOAT_EQ(t.normal[1], 1);
    EXPECT_FLOAT_EQ(t.centroid[0], 2.0f / 3);
    VegSpriteShape shape{};
    shape.nearDistance = 10;
    shape.farDistance = 100;
    shape.density = 3;
    shape.height = 0.5f;
    shape.heightVariation = 0.2f;
    shape.width = 0.4f;
    shape.widthVariation = 0.1f;
    std::vector<VegSprite> sprites;
    EXPECT_EQ(VegTriangleSprites(&t, &shape, Collect, &sprites), 6);
    ASSERT_EQ(sprites.size(), 6u);
    // The first sprite from the generator's first five values.
    VegRandom r;
    VegRandomSeed(&r, 1, 2);
    float a = VegFraction(VegRandomNext(&r)), b = VegFraction(VegRandomNext(&r));
    if (a + b > 1) {
        a = 1 - a;
        b = 1 - b;
    }
    const float hf = VegFraction(VegRandomNext(&r)), wf = VegFraction(VegRandomNext(&r));
    const int picture = static_cast<int>(VegRandomNext(&r) >> 30);
    EXPECT_FLOAT_EQ(sprites[0].point[0], b * 2);
    EXPECT_FLOAT_EQ(sprites[0].point[2], (1 - a - b) * 2);
    EXPECT_FLOAT_EQ(sprites[0].u, b);
    EXPECT_FLOAT_EQ(sprites[0].height, hf * 0.2f + 0.5f);
    EXPECT_FLOAT_EQ(sprites[0].halfWidth, (wf * 0.1f + 0.4f) / 2);
    EXPECT_EQ(sprites[0].picture, picture);
    // The same triangle again: the same sprites.
    std::vector<VegSprite> again;
    VegTriangleSprites(&t, &shape, Collect, &again);
    ASSERT_EQ(again.size(), sprites.size());
    EXPECT_EQ(std::memcmp(again.data(), sprites.data(), sizeof(VegSprite) * sprites.size()), 0);
    // A camera placed so that only some sprites lie within far: those kept
    // are the same sprites, in place, since the skipped ones spent their
    // steps all the same.
    shape.farDistance = 1.2f;
    shape.nearDistance = 1.1f;
    shape.camera[0] = 2;
    t.distance = 0; // the count stays 6
    std::vector<VegSprite> near;
    EXPECT_EQ(VegTriangleSprites(&t, &shape, Collect, &near), 6);
    ASSERT_GT(near.size(), 0u);
    ASSERT_LT(near.size(), 6u);
    for (const VegSprite& s : near) {
        bool found = false;
        for (const VegSprite& o : sprites)
            found = found || (o.point[0] == s.point[0] && o.point[2] == s.point[2] && o.picture == s.picture);
        EXPECT_TRUE(found);
    }
}

// The same generation over a rectangle, as the terrain's cells use it: the
// first two steps spread over the cell unfolded, a density test of the
// user's own that spends its step only where it wants one.
TEST(VegetationSprites, CellsPlaceTheirSpritesWithTheSameSteps)
{
    struct Cell {
        float x, z, size;
    } const cell{10, 20, 4};
    const VegPlaceFn place = [](const void* source, float a, float b, VegSprite* s) {
        const auto* c = static_cast<const Cell*>(source);
        s->point[0] = c->x + a * c->size;
        s->point[1] = 0;
        s->point[2] = c->z + b * c->size;
        s->u = a;
        s->v = b;
    };
    VegSpriteShape shape{};
    shape.farDistance = 1000;
    shape.height = 1;
    shape.width = 1;
    static int steps = 0;
    shape.keep = [](const void*, float u, float, VegRandom* r) {
        if (u < 0.5f)
            return 0; // dropped without a step
        steps++;
        return VegRandomByte(r) < 128 ? 1 : 0;
    };
    std::vector<VegSprite> sprites;
    VegSprites(1, 2, 50, &shape, place, &cell, Collect, &sprites);
    VegRandom r;
    VegRandomSeed(&r, 1, 2);
    std::vector<VegSprite> expected;
    int expectedSteps = 0;
    for (int i = 0; i < 50; i++) {
        const float a = VegFraction(VegRandomNext(&r)), b = VegFraction(VegRandomNext(&r));
        VegRandomNext(&r);
        VegRandomNext(&r);
        VegRandomNext(&r);
        if (a < 0.5f)
            continue;
        expectedSteps++;
        if (VegRandomByte(&r) < 128) {
            VegSprite s{};
            place(&cell, a, b, &s);
            expected.push_back(s);
        }
    }
    EXPECT_EQ(steps, expectedSteps);
    ASSERT_EQ(sprites.size(), expected.size());
    ASSERT_GT(sprites.size(), 5u);
    for (size_t i = 0; i < sprites.size(); i++) {
        EXPECT_EQ(sprites[i].point[0], expected[i].point[0]);
        EXPECT_EQ(sprites[i].point[2], expected[i].point[2]);
    }
}

TEST(VegetationSprites, DensityTestsOfMapAndGrid)
{
    // A 2 x 1 map: 0 on the left half, 200 on the right.
    uint8_t map[2] = {0, 200};
    VegetationGroup g{};
    g.densityWidth = 2;
    g.densityHeight = 1;
    g.densityShift = VegLog2(2);
    g.densityMap = map;
    EXPECT_TRUE(VegGroupKeeps(&g, 0.25f, 0, 0)) << "a map value of 0 lets a random byte of 0 through";
    EXPECT_FALSE(VegGroupKeeps(&g, 0.25f, 0, 1));
    EXPECT_TRUE(VegGroupKeeps(&g, 0.75f, 0, 200));
    EXPECT_FALSE(VegGroupKeeps(&g, 0.75f, 0, 201));
    EXPECT_TRUE(VegGroupKeeps(&g, 1.25f, 3.5f, 0)) << "the map repeats";
    EXPECT_TRUE(VegGroupKeeps(&g, -0.75f, 0, 200)) << "texel -1 is the right one";
    EXPECT_FALSE(VegGroupKeeps(&g, NAN, 1e30f, 1)) << "a damaged coordinate reads texel 0";

    // A grid of 2 rows x 4 columns: zeros, then 255.
    uint8_t grid[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    GeneratedVegetation gv{};
    gv.rows = 2;
    gv.columns = 4;
    gv.grid = grid;
    for (uint32_t byte : {0u, 100u, 255u})
        EXPECT_FALSE(VegGridKeeps(&gv, 0.3f, 0.25f, byte)) << "no sprite on zeros";
    EXPECT_TRUE(VegGridKeeps(&gv, 0.3f, 0.75f, 0));
    EXPECT_TRUE(VegGridKeeps(&gv, 0.3f, 0.75f, 254));
    EXPECT_FALSE(VegGridKeeps(&gv, 0.3f, 0.75f, 255)) << "255 lets through bytes below it";
    EXPECT_FALSE(VegGridKeeps(&gv, 0.3f, 1.25f, 0)) << "row 2 wraps to row 0";
}

// ---- The MAP file's vegetation block ----

class VegetationBlockTest : public TempFolderTest {
protected:
    // A valid group over two triangles, its tree of three nodes, a 4 x 2
    // picture strip and 2 x 2 maps.
    MdgVegGroup Group()
    {
        MdgVegGroup g;
        for (int i = 0; i < 2; i++) {
            MdgVegTriangle t{};
            const float c[3][3] = {{0, 0, 10.0f * i}, {1, 0, 10.0f * i}, {0, 0, 10.0f * i + 1}};
            std::memcpy(t.corners, c, sizeof(c));
            t.seed1 = static_cast<uint32_t>(i) + 1;
            t.seed2 = 5;
            g.triangles.push_back(t);
        }
        MdgVegetationTree(&g, 1);
        const float p[5] = {3, 0.5f, 0.2f, 0.4f, 0.1f};
        std::memcpy(g.params, p, sizeof(p));
        g.textureWidth = 4;
        g.textureHeight = 2;
        std::string error;
        EXPECT_EQ(MdgDrawSpriteStrip(&g.texture, 4, 2, {"plants", "grass", "1"}, &error), 0) << error;
        g.colourWidth = g.colourHeight = g.densityWidth = g.densityHeight = 2;
        g.colourMap.assign(16, 255);
        g.densityMap = {0, 64, 128, 255};
        return g;
    }
    int Read(const std::vector<uint8_t>& bytes, TrackVegetation** out)
    {
        Write("v.bin", std::string(bytes.begin(), bytes.end()));
        MdlFile f{};
        EXPECT_EQ(MdlFileOpen(&f, "v.bin"), 0);
        const int rc = MdlTrackReadVegetation(out, &f);
        MdlFileClose(&f);
        return rc;
    }
    // Reads and frees; the result code.
    int ReadCode(const std::vector<uint8_t>& bytes)
    {
        MapTrack track{};
        const int rc = Read(bytes, &track.vegetation);
        if (rc != 0) {
            EXPECT_EQ(track.vegetation, nullptr);
        }
        MdlTrackFreeVegetation(&track);
        return rc;
    }
};

TEST_F(VegetationBlockTest, AGroupReadsBack)
{
    MdgVegGroup g = Group();
    MapTrack track{};
    ASSERT_EQ(Read(MdgVegetationBytes({g, g}), &track.vegetation), 0);
    const TrackVegetation* v = track.vegetation;
    ASSERT_EQ(v->groupCount, 2);
    EXPECT_EQ(v->listSize, 2);
    const VegetationGroup& r = v->groups[1];
    EXPECT_EQ(r.triangleCount, 2);
    EXPECT_EQ(r.nodeCount, 3);
    EXPECT_FLOAT_EQ(r.triangles[0].area, 0.5f);
    EXPECT_FLOAT_EQ(r.triangles[0].normal[1], 1) << "wound so that its up is up";
    EXPECT_FLOAT_EQ(r.density, 3);
    EXPECT_FLOAT_EQ(r.widthVariation, 0.1f);
    EXPECT_EQ(r.textureWidth, 4);
    EXPECT_GT(r.textureLength, 8);
    EXPECT_EQ(r.densityShift, 1);
    EXPECT_EQ(r.densityMap[3], 255);
    MdlTrackFreeVegetation(&track);
    EXPECT_EQ(track.vegetation, nullptr);
    // No groups: no vegetation, not a bad file.
    EXPECT_EQ(ReadCode(MdgVegetationBytes({})), 1);
    // Maps may be left out.
    g.colourWidth = g.densityHeight = 0;
    g.colourMap.clear();
    g.densityMap.clear();
    EXPECT_EQ(ReadCode(MdgVegetationBytes({g})), 0);
}

TEST_F(VegetationBlockTest, DamagedBlocksAreRefused)
{
    const MdgVegGroup good = Group();
    const std::vector<uint8_t> bytes = MdgVegetationBytes({good});
    for (size_t cut = 0; cut < bytes.size(); cut++)
        ASSERT_EQ(ReadCode(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(cut))), 2)
            << "cut at " << cut;
    // Counts flipped to negatives and to more than the file holds: the group,
    // triangle and node counts and the texture length.
    const size_t nodes = 4 + 4 + 2 * 68, texture = nodes + 4 + 3 * 40 + 20 + 8;
    for (size_t at : {size_t{0}, size_t{4}, nodes, texture})
        for (int32_t value : {-1, 0x7FFFFFFF, 1000}) {
            std::vector<uint8_t> b = bytes;
            std::memcpy(&b[at], &value, 4);
            EXPECT_EQ(ReadCode(b), 2) << "word at " << at << " = " << value;
        }
    std::vector<uint8_t> negative = bytes;
    const int32_t minus = -4;
    std::memcpy(&negative[texture - 8], &minus, 4);
    EXPECT_EQ(ReadCode(negative), 2) << "a negative texture width";
    struct Case {
        const char* what;
        void (*damage)(MdgVegGroup*);
    } const cases[] = {
        {"a density map of 100 x 64",
         [](MdgVegGroup* g) {
             g->densityWidth = 100;
             g->densityHeight = 64;
             g->densityMap.assign(6400, 1);
         }},
        {"a colour map of 2 x 3",
         [](MdgVegGroup* g) {
             g->colourHeight = 3;
             g->colourMap.assign(24, 1);
         }},
        {"a negative map size", [](MdgVegGroup* g) { g->densityWidth = -2; }},
        {"a child out of range", [](MdgVegGroup* g) { g->nodes[0].child2 = 4; }},
        {"a negative child", [](MdgVegGroup* g) { g->nodes[0].child1 = -1; }},
        {"a node cycle", [](MdgVegGroup* g) { g->nodes[1].child1 = 1; }},
        {"a node reached twice", [](MdgVegGroup* g) { g->nodes[0].child2 = g->nodes[0].child1; }},
        {"a triangle range beyond the table", [](MdgVegGroup* g) { g->nodes[2].firstTriangle = 2; }},
        {"a negative triangle count", [](MdgVegGroup* g) { g->nodes[2].triangleCount = -1; }},
    };
    for (const Case& c : cases) {
        MdgVegGroup g = good;
        c.damage(&g);
        EXPECT_EQ(ReadCode(MdgVegetationBytes({good, g})), 2) << c.what;
    }
}

// ---- Generated vegetation ----

// A closed line of two half circles of radius R (100 m long) starting at
// the origin heading +z, and a ring of quads 3 m either side of it.
constexpr float kLength = 100;
constexpr int kSteps = 40;
const float kRadius = kLength / (2 * 3.14159265f);

struct Ring {
    std::vector<float> positions;
    std::vector<int32_t> triangles;
    float segments[14];
};

Ring MakeRing()
{
    Ring r;
    // Kind, length, radius, heading, start x, start z, end height.
    const float s[14] = {1, kLength / 2, kRadius, 0, 0, 0, 0, 1, kLength / 2, kRadius, 180, 2 * kRadius, 0, 0};
    std::memcpy(r.segments, s, sizeof(s));
    // Angles about the centre (R, 0): the start lies at pi, and distance
    // grows as the angle falls; the seam falls in the middle of a quad.
    for (int k = 0; k < kSteps; k++) {
        const float a = 3.14159265f - 2 * 3.14159265f * (static_cast<float>(k) + 0.5f) / kSteps;
        for (float rr : {kRadius - 3, kRadius + 3})
            r.positions.insert(r.positions.end(), {kRadius + rr * std::cos(a), 0, rr * std::sin(a)});
    }
    for (int k = 0; k < kSteps; k++) {
        const int a = 2 * k, b = 2 * ((k + 1) % kSteps);
        r.triangles.insert(r.triangles.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
    return r;
}

class GeneratedVegetationTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        Write("marbles.cfg", "max_density = 10\nheight = 0.05\nheight_diff = 0.02\nwidth = 0.1\nwidth_diff = 0.05\n"
                             "texture = missing.tga\n");
    }
    int Build(GeneratedVegetation* gv, const char* cfg = "marbles.cfg", int columns = 8, float lo = -3, float hi = 3,
              int rows = 50, int tileRows = 20)
    {
        return MdlVegetationBuild(gv, static_cast<int>(ring_.positions.size() / 3), ring_.positions.data(),
                                  static_cast<int>(ring_.triangles.size() / 3), ring_.triangles.data(), 2,
                                  ring_.segments, lo, hi, columns, rows, tileRows, cfg);
    }
    Ring ring_ = MakeRing();
};

TEST_F(GeneratedVegetationTest, TrianglesAreCutAtTheStartLine)
{
    MapTrack track{};
    track.generated = static_cast<GeneratedVegetation*>(std::calloc(1, sizeof(GeneratedVegetation)));
    GeneratedVegetation* gv = track.generated;
    ASSERT_EQ(Build(gv), 0);
    EXPECT_EQ(gv->built, 1);
    EXPECT_FLOAT_EQ(gv->maxDensity, 10);
    EXPECT_FLOAT_EQ(gv->widthVariation, 0.05f);
    EXPECT_EQ(gv->textureWidth, 0) << "a texture that does not open stays empty";
    EXPECT_EQ(gv->tileCount, 3);
    EXPECT_EQ(gv->innerColumns, 6);
    ASSERT_GT(gv->triangleCount, 2 * kSteps) << "the quad across the seam is cut";
    EXPECT_EQ(gv->nodeCount, 2 * gv->triangleCount - 1) << "one triangle a leaf";
    // Seeds from the generator restarted at 12345, in tree order.
    EXPECT_EQ(gv->triangles[0].seed1, 1406932607u);
    EXPECT_EQ(gv->triangles[0].seed2, 654583776u);
    int nearOne = 0, nearZero = 0;
    for (int i = 0; i < gv->triangleCount; i++) {
        const VegetationTriangle& t = gv->triangles[i];
        float lo = 1, hi = 0;
        for (int k = 0; k < 3; k++) {
            lo = std::min(lo, t.v[k]);
            hi = std::max(hi, t.v[k]);
            EXPECT_GE(t.u[k], 0.5f / 8 - 1e-6f);
            EXPECT_LE(t.u[k], 7.5f / 8 + 1e-6f);
        }
        EXPECT_LT(hi - lo, 0.05f) << "no triangle spans the lap";
        if (std::hypot(t.centroid[0], t.centroid[2]) < 3) {
            nearOne += lo > 0.95f && hi > 0.999f;
            nearZero += hi < 0.05f && lo < 0.001f;
        }
    }
    EXPECT_GT(nearOne, 0) << "pieces before the line end at V 1";
    EXPECT_GT(nearZero, 0) << "pieces after it start at V 0";
    // Lateral -3 gets the first inner column's edge, +3 the last one's.
    EXPECT_EQ(Build(gv), 1) << "built once";

    // The density grid: only the flagged tiles change, the last one short.
    std::vector<uint8_t> grid(50 * 8, 7);
    const uint8_t flags[3] = {0, 0, 1};
    ASSERT_EQ(MdlVegetationSetGrid(gv, grid.data(), flags), 0);
    EXPECT_EQ(gv->grid[40 * 8 - 1], 0);
    EXPECT_EQ(gv->grid[40 * 8], 7);
    EXPECT_EQ(gv->grid[50 * 8 - 1], 7);
    ASSERT_EQ(MdlVegetationSetGrid(gv, grid.data(), nullptr), 0);
    EXPECT_EQ(gv->grid[0], 7);
    EXPECT_EQ(MdlVegetationSetGrid(gv, nullptr, nullptr), 0);
    MdlVegetationFree(&track);
    EXPECT_EQ(track.generated, nullptr);
}

TEST_F(GeneratedVegetationTest, RefusedBuildsLeaveItOff)
{
    struct Case {
        const char* what;
        const char* cfg;
        int columns;
        float lo, hi;
        int rows;
    } const cases[] = {
        {"no parameter file", "effects/marbles/marbles.cfg", 8, -3, 3, 50},
        {"no columns", "marbles.cfg", 0, -3, 3, 50},
        {"no rows", "marbles.cfg", 8, -3, 3, 0},
        {"lateral max at min", "marbles.cfg", 8, 3, 3, 50},
        {"lateral max below min", "marbles.cfg", 8, 3, -3, 50},
        {"two columns", "marbles.cfg", 2, -3, 3, 50},
        {"negative rows", "marbles.cfg", 8, -3, 3, -5},
    };
    for (const Case& c : cases) {
        GeneratedVegetation gv{};
        EXPECT_EQ(Build(&gv, c.cfg, c.columns, c.lo, c.hi, c.rows), 1) << c.what;
        EXPECT_EQ(gv.built, 0) << c.what;
        EXPECT_EQ(MdlVegetationDraw(&gv, nullptr), 1) << c.what;
        const uint8_t grid[8] = {};
        EXPECT_EQ(MdlVegetationSetGrid(&gv, grid, nullptr), 1) << c.what;
    }
    GeneratedVegetation gv{};
    EXPECT_EQ(MdlVegetationBuild(&gv, 0, nullptr, 0, nullptr, 0, ring_.segments, -3, 3, 8, 50, 0, "marbles.cfg"), 1)
        << "no segments";
    // Corner indices beyond the vertices.
    std::vector<int32_t> bad = ring_.triangles;
    bad[5] = static_cast<int32_t>(ring_.positions.size() / 3);
    EXPECT_EQ(MdlVegetationBuild(&gv, static_cast<int>(ring_.positions.size() / 3), ring_.positions.data(),
                                 static_cast<int>(bad.size() / 3), bad.data(), 2, ring_.segments, -3, 3, 8, 50, 0,
                                 "marbles.cfg"),
              1);
    EXPECT_EQ(gv.built, 0);
}

} // namespace
