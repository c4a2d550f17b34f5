// Terrains read from blocks that modelgen's writer makes: level sizes and
// slot shares, level choice and patch filling (skirts, reuse, coarser levels
// when fine slots run out), the height query, the dig overlay, and blocks
// damaged every way the reader must refuse.
#include "engine/physics/ground_deform.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_surface.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_track_query.h"
#include "engine/scene/mdl_terrain.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/shw_shadows.h"
#include "tests/support/temp_folder.h"
#include "tools/modelgen/terrain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// A terrain of px x pz patches of n samples a side, 1 m apart, heights from
// f(column, row) in metres over a 0..64 m range.
template <typename F> MdgTerrain Grid(int px, int pz, int n, int levels, F f)
{
    MdgTerrain t;
    t.patchSize = n;
    t.levels = levels;
    t.columns = px * (n - 1) + 1;
    t.rows = pz * (n - 1) + 1;
    t.sizeX = float(t.columns - 1);
    t.sizeZ = float(t.rows - 1);
    t.heightScale = 64;
    t.originX = 100;
    t.originY = -10;
    t.originZ = 200;
    for (int r = 0; r < t.rows; r++)
        for (int c = 0; c < t.columns; c++)
            t.samples.push_back(static_cast<uint16_t>(std::lround(f(c, r) / 64.0 * 65535)));
    return t;
}

MdgTerrain Flat(int px, int pz, int n, int levels)
{
    return Grid(px, pz, n, levels, [](int, int) { return 5.0; });
}

MdgTerrainLayer PlainLayer(const std::string& name, float thickness)
{
    MdgTerrainLayer l;
    l.name = name;
    l.pattern = {"solid", "100", "100", "100"};
    l.repeat = 4;
    l.thickness = thickness;
    return l;
}

class TerrainTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MdlInit();
    }
    void TearDown() override
    {
        for (ModelInstance& i : loaded_)
            MdlFreeModel(&i);
        EXPECT_EQ(MdlTexCount(), 0) << "textures left registered";
        TempFolderTest::TearDown();
    }
    static std::string Bytes(const MdgTerrain& t)
    {
        std::vector<uint8_t> block;
        std::string error;
        EXPECT_EQ(MdgTerrainBlock(t, &block, &error), 0) << error;
        const std::vector<uint8_t> file = MdgTerrainOnlyMp2(block, t.version);
        return std::string(file.begin(), file.end());
    }
    // Loads a file's bytes as a track model: its terrain, or null.
    TrackTerrain* Load(const std::string& bytes, int* result = nullptr)
    {
        Write("t.map", bytes);
        loaded_.emplace_back();
        ModelInstance& inst = loaded_.back();
        std::memset(&inst, 0, sizeof(inst));
        const int r = MdlLoadFile(&inst, "t.map", "", nullptr, 0);
        if (result)
            *result = r;
        if (r == 0)
            return inst.terrain;
        MdlFreeModel(&inst);
        loaded_.pop_back();
        return nullptr;
    }
    std::deque<ModelInstance> loaded_;
};

// A camera at p looking along -z with a 90 degree field of view and no
// frustum: every patch is in view.
struct Camera {
    ViewCamera camera{};
    SceneView view{};
    Camera(float x, float y, float z)
    {
        camera.used = 1;
        camera.fov = 90;
        for (int i = 0; i < 16; i++)
            camera.cameraMatrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
        camera.cameraMatrix[3] = x;
        camera.cameraMatrix[7] = y;
        camera.cameraMatrix[11] = z;
        view.used = 1;
        view.camera = &camera;
    }
};

void Frame(TrackTerrain* t, Camera& c)
{
    MdlTerrainResetLod(t);
    MdlTerrainSelectLod(t, nullptr, &c.view, 0);
    MdlTerrainPreparePatches(t);
}

TEST_F(TerrainTest, ReadsTheBlockAsWritten)
{
    // Version 288 has no repeat v: it takes repeat u's value.
    for (int32_t version : {288, 289}) {
        MdgTerrain m = Grid(3, 2, 9, 3, [](int c, int r) { return c * 0.25 + r * 0.5; });
        m.version = version;
        m.layers = {PlainLayer("soil", 1), PlainLayer("grass", 0.1f)};
        m.layers[0].repeat = 7;
        m.layers[1].mask.assign(size_t(m.columns) * size_t(m.rows), 0);
        m.layers[1].mask[5] = 200;
        TrackTerrain* t = Load(Bytes(m));
        ASSERT_NE(t, nullptr) << version;
        EXPECT_EQ(t->columns, 25);
        EXPECT_EQ(t->rows, 17);
        EXPECT_EQ(t->patchCount, 6);
        EXPECT_EQ(t->nodeCount > 6, true);
        ASSERT_EQ(t->layerCount, 2);
        EXPECT_FLOAT_EQ(t->layers[0].repeatU, 7);
        EXPECT_FLOAT_EQ(t->layers[0].repeatV, 7);
        EXPECT_EQ(t->layers[0].frameCount, 1);
        EXPECT_EQ(t->layers[0].mask, nullptr);
        ASSERT_NE(t->layers[1].mask, nullptr);
        EXPECT_EQ(t->layers[1].mask[5], 200);
        EXPECT_EQ(t->layers[1].mask[6], 0);
        EXPECT_FLOAT_EQ(t->layers[1].thickness, 0.1f);
        // Patch 5 (second row, second column) starts at sample (8, 8).
        EXPECT_EQ(t->patches[4].startColumn, 8);
        EXPECT_EQ(t->patches[4].startRow, 8);
        EXPECT_NEAR(t->patches[4].minY, -10 + 2 + 4, 0.01f);
    }
}

TEST_F(TerrainTest, LevelSizesAndSlotShares)
{
    // 33 samples a side, 4 levels: level 0 draws 33 x 37 vertices and
    // 2 x 32 x 36 triangles, level 3 5 x 9 and 2 x 4 x 8.
    TrackTerrain* t = Load(Bytes(Flat(2, 2, 33, 4)));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->levels[0].triangleCount, 2 * 32 * 36);
    EXPECT_EQ(t->levels[3].triangleCount, 2 * 4 * 8);
    EXPECT_EQ(t->levels[1].firstTriangle, t->levels[0].triangleCount);
    EXPECT_EQ(t->slots[0].baseLevel, 0);
    // Four patches: one slot of level 0, one of level 1, two of level 2.
    EXPECT_EQ(t->slots[0].buffer.vertexCount, 33 * 37);
    EXPECT_EQ(t->slots[1].buffer.vertexCount, 17 * 21);
    EXPECT_EQ(t->slots[3].baseLevel, 2);
    EXPECT_EQ(t->slots[3].buffer.vertexCount, 9 * 13);
    EXPECT_EQ(t->indexCount, 3 * (2 * 32 * 36 + 2 * 16 * 20 + 2 * 8 * 12 + 2 * 4 * 8));

    // 100 patches over 4 levels: 7, 19, 32 and 42 slots.
    TrackTerrain* many = Load(Bytes(Flat(10, 10, 9, 4)));
    ASSERT_NE(many, nullptr);
    int per[4] = {};
    for (int i = 0; i < many->patchCount; i++)
        per[many->slots[i].baseLevel]++;
    EXPECT_EQ(per[0], 7);
    EXPECT_EQ(per[1], 19);
    EXPECT_EQ(per[2], 32);
    EXPECT_EQ(per[3], 42);
}

TEST_F(TerrainTest, HeightsBilinearToTheFarEdge)
{
    TrackTerrain* t = Load(Bytes(Grid(2, 1, 5, 2, [](int c, int r) { return c + 10.0 * r; })));
    ASSERT_NE(t, nullptr);
    const float unit = 64.0f / 65535;
    const struct {
        float x, z, want;
    } cases[] = {
        {100, 200, 0},
        {101.5f, 200, 1.5f},
        {101, 201.5f, 16},
        {108, 204, 8 + 40}, // the far corner samples the last column and row
        {108, 202, 8 + 20}, // on the far edge the clamped neighbour weighs nothing
        {100.25f, 203.5f, 35.25f},
    };
    for (const auto& c : cases) {
        float h = 0;
        ASSERT_EQ(MdlTerrainHeight(t, c.x, c.z, &h), 0) << c.x << " " << c.z;
        EXPECT_NEAR(h, -10 + c.want, 40 * unit) << c.x << " " << c.z;
    }
    float h = 1;
    for (const auto& p : {std::pair<float, float>{99.99f, 201}, {108.01f, 201}, {104, 199.99f}, {104, 204.01f}}) {
        EXPECT_EQ(MdlTerrainHeight(t, p.first, p.second, &h), 1);
        EXPECT_EQ(h, 0);
    }
    EXPECT_EQ(MdlTerrainHeight(nullptr, 104, 201, &h), 1);
}

TEST_F(TerrainTest, PatchesFillWithSkirtsAndStayForAStillCamera)
{
    // A slope so that borders differ; patches of 9 samples, 3 levels.
    TrackTerrain* t = Load(Bytes(Grid(4, 4, 9, 3, [](int c, int r) { return 0.02 * c * c + 0.3 * r; })));
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < t->patchCount; i++)
        t->patches[i].heightError = 0.5f;
    Camera cam(102, -8, 202); // inside patch 1's box
    Frame(t, cam);
    const int first = t->fills;
    EXPECT_EQ(first, 16) << "every patch is in view";
    // The patch under the camera is the nearest and takes the finest slot.
    const TerrainPatch& near = t->patches[0];
    ASSERT_GT(near.slot, 0);
    const TerrainSlot& s = t->slots[near.slot - 1];
    EXPECT_EQ(s.baseLevel, 0);
    EXPECT_EQ(s.level, near.level);
    const int h = 8 >> s.level, n = h + 1;
    ASSERT_EQ(s.vertexCount, n * (n + 4));
    const auto* pos = reinterpret_cast<const float*>(s.buffer.positions);
    // Surface vertices lie on the height query; skirts hang to the lowest
    // height of their border.
    for (int j = 0; j <= h; j++) {
        const int column = n + j * (n + 2);
        const float* top = pos + 3 * column;
        EXPECT_FLOAT_EQ(top[1], near.borderLow[1]);
        EXPECT_FLOAT_EQ(pos[3 * (column + n + 1) + 1], near.borderLow[2]);
        for (int k = 0; k < n; k++) {
            const float* v = pos + 3 * (column + 1 + k);
            float y = 0;
            ASSERT_EQ(MdlTerrainHeight(t, v[0], v[2], &y), 0);
            EXPECT_NEAR(v[1], y, 1e-3f) << j << " " << k;
        }
    }
    for (int k = 0; k < n; k++) {
        EXPECT_FLOAT_EQ(pos[3 * k + 1], near.borderLow[0]);
        EXPECT_FLOAT_EQ(pos[3 * (n + n * (n + 2) + k) + 1], near.borderLow[3]);
    }
    EXPECT_FLOAT_EQ(near.borderLow[0], -10 + 0.0f) << "the first column at the first row";

    // The same camera again refills nothing; moving far away changes levels.
    Frame(t, cam);
    EXPECT_EQ(t->fills, first);
    Camera far(102, 5, 2000);
    Frame(t, far);
    EXPECT_GT(t->fills, first);
    for (int i = 0; i < t->patchCount; i++)
        EXPECT_EQ(t->patches[i].level, 2) << "far away every patch is coarsest";
}

TEST_F(TerrainTest, PatchesGetCoarserLevelsWhenFineSlotsRunOut)
{
    // 100 patches all wanting level 0 from right above: 7 fine slots.
    TrackTerrain* t = Load(Bytes(Flat(10, 10, 9, 4)));
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < t->patchCount; i++)
        t->patches[i].heightError = 1000;
    Camera cam(140, 30, 240);
    Frame(t, cam);
    int per[4] = {};
    for (int i = 0; i < t->patchCount; i++) {
        ASSERT_GT(t->patches[i].slot, 0);
        per[t->patches[i].level]++;
    }
    EXPECT_EQ(per[0], 7);
    EXPECT_EQ(per[1], 19);
    EXPECT_EQ(per[2], 32);
    EXPECT_EQ(per[3], 42);
    // The nearest patch is among the finest.
    EXPECT_EQ(t->patches[4 * 10 + 5].level, 0);
}

// Layers 1 and 2 of 0.2 m each; depth units of 1 mm (scale 65.535).
MdgTerrain Diggable(int px, int pz)
{
    MdgTerrain m = Grid(px, pz, 9, 2, [](int, int) { return 30.0; });
    m.heightScale = 65.535f;
    for (uint16_t& s : m.samples)
        s = 30000;
    m.layers = {PlainLayer("soil", 1), PlainLayer("grass", 0.2f), PlainLayer("turf", 0.2f)};
    return m;
}

TEST_F(TerrainTest, OverlayThinsTheLayersWithTheDepth)
{
    TrackTerrain* t = Load(Bytes(Diggable(2, 2)));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(MdlTerrainCreateOverlay(t, 17, 17, 8, 8), 0);
    EXPECT_EQ(t->tilesAcross, 3) << "the last tile is one column wide";
    std::vector<uint16_t> depth(17 * 17, 0);
    depth[3 * 17 + 3] = 300;    // 0.3 m: the top layer gone, the next half
    depth[5 * 17 + 5] = 900;    // deeper than both: both gone
    depth[4 * 17 + 16] = 100;   // the last column: the narrow last tile
    depth[16 * 17 + 2] = 40000; // deeper than the sample: stops at 0
    ASSERT_EQ(MdlTerrainUpdateOverlay(t, depth.data(), nullptr), 0);
    EXPECT_EQ(t->layers[2].coverage[3 * 16 + 3], 0);
    EXPECT_EQ(t->layers[1].coverage[3 * 16 + 3], 127);
    EXPECT_EQ(t->layers[2].coverage[5 * 16 + 5], 0);
    EXPECT_EQ(t->layers[1].coverage[5 * 16 + 5], 0);
    EXPECT_EQ(t->layers[1].coverage[0], 255);
    EXPECT_EQ(t->heights[3 * 17 + 3], 30000 - 300);
    EXPECT_EQ(t->heights[4 * 17 + 16], 30000 - 100);
    EXPECT_EQ(t->heights[16 * 17 + 2], 0) << "no wrap into a spike";
    EXPECT_EQ(t->baseHeights[3 * 17 + 3], 30000);
    EXPECT_NEAR(t->tiles[2].largestDepth, 0.1f, 1e-4f);
    float h = 0;
    ASSERT_EQ(MdlTerrainHeight(t, 103, 203, &h), 0);
    EXPECT_NEAR(h, -10 + 30 - 0.3f, 1e-3f);
    // Patches over changed tiles are dirty and dug; layer flags follow.
    for (int p = 0; p < 4; p++)
        EXPECT_EQ(t->patches[p].dirty, 1) << p;
    EXPECT_NEAR(t->patches[0].dugDepth, 0.9f, 1e-4f);
    EXPECT_EQ(t->dug[0 * 3 + 2], 1);

    // Only flagged tiles change: tile 0 keeps its depth from before.
    std::vector<uint16_t> none(17 * 17, 0);
    std::vector<uint8_t> flags(9, 0);
    flags[2] = 1;
    ASSERT_EQ(MdlTerrainUpdateOverlay(t, none.data(), flags.data()), 0);
    EXPECT_NEAR(t->tiles[0].largestDepth, 0.9f, 1e-4f);
    EXPECT_EQ(t->tiles[0].changed, 0);
    EXPECT_EQ(t->tiles[2].largestDepth, 0);
    EXPECT_EQ(t->heights[4 * 17 + 16], 30000);
    EXPECT_EQ(t->heights[3 * 17 + 3], 30000 - 300);
}

TEST_F(TerrainTest, OverlayRefusals)
{
    TrackTerrain* t = Load(Bytes(Diggable(2, 2)));
    ASSERT_NE(t, nullptr);
    std::vector<uint16_t> depth(17 * 17, 0);
    EXPECT_EQ(MdlTerrainUpdateOverlay(t, depth.data(), nullptr), 1) << "not set up";
    const int bad[][4] = {{16, 17, 8, 8}, {17, 18, 8, 8}, {17, 17, 0, 8}, {17, 17, 8, 0}, {17, 17, -1, 8}};
    for (const auto& b : bad)
        EXPECT_EQ(MdlTerrainCreateOverlay(t, b[0], b[1], b[2], b[3]), 1) << b[0] << " " << b[2];
    EXPECT_EQ(t->overlay, 0);
    EXPECT_EQ(t->heights, t->baseHeights) << "nothing changes";
    ASSERT_EQ(MdlTerrainCreateOverlay(t, 17, 17, 8, 8), 0);
    EXPECT_EQ(MdlTerrainCreateOverlay(t, 17, 17, 8, 8), 1) << "twice";
    EXPECT_EQ(MdlTerrainUpdateOverlay(t, nullptr, nullptr), 1);
    EXPECT_EQ(MdlTerrainCreateOverlay(nullptr, 17, 17, 8, 8), 1);
    EXPECT_EQ(MdlTrackCreateOverlay(9999, 17, 17, 8, 8), 1);
    EXPECT_EQ(MdlTrackUpdateOverlay(9999, depth.data(), nullptr), 1);
}

// Offsets in the block of a terrain without layers: the fields after the
// heights sit at fixed places.
struct Plain {
    std::string file;
    size_t block, afterHeights, patchSize, patches, nodes;
};

Plain PlainBlock(int px, int pz, int n, int levels)
{
    MdgTerrain m = Flat(px, pz, n, levels);
    std::vector<uint8_t> block;
    std::string error;
    EXPECT_EQ(MdgTerrainBlock(m, &block, &error), 0);
    const std::vector<uint8_t> file = MdgTerrainOnlyMp2(block);
    Plain p;
    p.file.assign(file.begin(), file.end());
    p.block = file.size() - block.size();
    p.afterHeights = p.block + 8 + size_t(m.columns) * size_t(m.rows) * 2;
    p.patchSize = p.afterHeights + 24 + 4 + 4;
    p.patches = p.patchSize + 16 + 4;
    p.nodes = p.patches + size_t(px * pz) * 52;
    return p;
}

void Put(std::string* s, size_t at, int32_t v)
{
    std::memcpy(&(*s)[at], &v, 4);
}

TEST_F(TerrainTest, DamagedBlocksFailTheLoad)
{
    const Plain p = PlainBlock(2, 2, 5, 2);
    ASSERT_NE(Load(p.file), nullptr);
    int32_t nodes = 0;
    std::memcpy(&nodes, &p.file[p.nodes], 4);
    ASSERT_EQ(nodes, 5);
    const size_t node1 = p.nodes + 4, node2 = node1 + 44;
    struct Edit {
        const char* what;
        size_t at;
        int32_t value;
    } edits[] = {
        {"columns flipped", p.block, -9},
        {"rows flipped", p.block + 4, -9},
        {"one column", p.block, 1},
        {"layer count flipped", p.afterHeights + 24, -1},
        {"plant group count flipped", p.afterHeights + 28, -3},
        {"N of 1", p.patchSize, 1},
        {"too many levels", p.patchSize + 4, 13},
        {"a level without a cell", p.patchSize + 4, 4},
        {"no level", p.patchSize + 4, 0},
        {"patch count flipped", p.patchSize + 16, -4},
        {"patch off the grid", p.patches + 4, 5},
        {"patch before the grid", p.patches + 8, -1},
        {"lightmap that is not there", p.patches + 20, 1},
        {"node count flipped", p.nodes, -5},
        {"child out of range", node1 + 4, 6},
        {"leaf out of range", node2, 5},
        {"quadtree cycle", node2 + 4, 1},
        {"node reached twice", node2 + 4, 3},
        {"lightmap count flipped", p.file.size() - 4, -1},
    };
    for (const Edit& e : edits) {
        std::string bad = p.file;
        Put(&bad, e.at, e.value);
        int result = 0;
        EXPECT_EQ(Load(bad, &result), nullptr) << e.what;
        EXPECT_EQ(result, 1) << e.what;
    }
    // A lightmap whose DXT1 length does not match its size.
    std::string lm = p.file;
    Put(&lm, lm.size() - 4, 1);
    for (int32_t v : {4, 4, 9})
        lm.append(reinterpret_cast<const char*>(&v), 4);
    lm.append(9, '\0');
    EXPECT_EQ(Load(lm), nullptr);
    // A patch size wider than the grid, in a terrain without patches: no
    // patch could lie in it, and the index lists would be sized from it alone.
    for (int32_t n : {9, 10, 1025}) {
        std::string wide = p.file.substr(0, p.patchSize);
        for (int32_t v : {n, 2})
            wide.append(reinterpret_cast<const char*>(&v), 4);
        wide.append(p.file, p.patchSize + 8, 8);
        for (int32_t v : {0, 0, 0}) // patches, nodes, lightmaps
            wide.append(reinterpret_cast<const char*>(&v), 4);
        if (n == 9)
            EXPECT_NE(Load(wide), nullptr) << "a patch as wide as the grid";
        else
            EXPECT_EQ(Load(wide), nullptr) << n;
    }
    // Cut at every offset inside the block.
    for (size_t cut = p.block; cut < p.file.size(); cut += cut < p.afterHeights ? 7 : 1)
        EXPECT_EQ(Load(p.file.substr(0, cut)), nullptr) << cut;
}

TEST_F(TerrainTest, MasksMustInflateToTheirSize)
{
    MdgTerrain m = Flat(1, 1, 5, 2);
    m.layers = {PlainLayer("soil", 1), PlainLayer("grass", 0.1f)};
    m.layers[1].mask.assign(25, 255);
    const std::string good = Bytes(m);
    ASSERT_NE(Load(good), nullptr);
    // Cut anywhere in the layers and what follows them: refused, nothing
    // left registered.
    const size_t block = good.find(std::string("\x05\0\0\0\x05\0\0\0", 8));
    for (size_t cut = block; cut < good.size(); cut += 3)
        EXPECT_EQ(Load(good.substr(0, cut)), nullptr) << cut;
    // The mask's width field sits right after the packed texture block and
    // the two repeats; find it by its values (5, 5, length).
    const std::string probe = std::string("\x05\0\0\0\x05\0\0\0", 8);
    const size_t at = good.rfind(probe);
    ASSERT_NE(at, std::string::npos);
    for (int32_t w : {4, 6, 0, -5}) {
        std::string bad = good;
        Put(&bad, at, w);
        EXPECT_EQ(Load(bad), nullptr) << w;
    }
}

const std::string kGen = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";

struct Surface {
    TrackSurface s{};
    ~Surface() { SrfFreeDeform(&s); }
};

TEST_F(TerrainTest, DemoLandIsOneForThePictureAndThePhysics)
{
    Surface phys;
    ASSERT_EQ(SrfReadFile(&phys.s, (kGen + "morvalepark.trp").c_str()), 0) << "run the trackgen_content target";
    loaded_.emplace_back();
    ModelInstance& map = loaded_.back();
    std::memset(&map, 0, sizeof(map));
    ASSERT_EQ(MdlLoadFile(&map, (kGen + "morvalepark.map").c_str(), "", nullptr, 0), 0);
    const TrackTerrain* t = map.terrain;
    ASSERT_NE(t, nullptr);
    // The land's vertices follow the ribbon's in the physics' ground.
    const int land = phys.s.vertexCount - t->columns * t->rows;
    ASSERT_GT(land, 0);
    EXPECT_FLOAT_EQ(phys.s.vertices[3 * land], t->originX);
    EXPECT_FLOAT_EQ(phys.s.vertices[3 * land + 2], t->originZ);

    // Every way of asking agrees over the infield, the margin and under the
    // ribbon (the reference height picks the land there): only the terrain's
    // bilinear blend differs from the triangles' plane inside a cell.
    const float tolerance = 0.05f;
    // Where the land meets the ribbon's edge: a few centimetres, a little
    // more only where the outline steps between two profiles at the line.
    const float step = 0.12f;
    int points = 0;
    auto agree = [&](float x, float z, float reference, const char* where) {
        float h = 0, ph = 0, n[3];
        int32_t cls = 0;
        SurfaceValue value{};
        ASSERT_EQ(MdlTerrainHeight(t, x, z, &h), 0) << where << " " << x << " " << z;
        if (reference > 1e29f)
            reference = h;
        ASSERT_EQ(SrfMeshHitNearest(&phys.s, &ph, n, &cls, &value, x, z, reference), 1)
            << where << " " << x << " " << z;
        Vec3 p{}, normal{};
        ASSERT_EQ(MdlGroundQuery(map.track, t, &p, &normal, x, reference, z), 1);
        EXPECT_NEAR(ph, reference, tolerance) << where << " " << x << " " << z;
        EXPECT_NEAR(p.y, reference, tolerance) << where << " " << x << " " << z;
        points++;
    };
    for (float x = t->originX + 0.3f; x < t->originX + t->sizeX; x += 23.3f)
        for (float z = t->originZ + 0.7f; z < t->originZ + t->sizeZ; z += 21.9f)
            agree(x, z, 1e30f, "land");
    // The ribbon's outer edges (edges of one ribbon triangle only, matched by
    // place: strips repeat the rows where they meet): the land meets them
    // without a step.
    using Place = std::pair<long, long>;
    auto place = [&](int32_t v) {
        return Place{std::lround(phys.s.vertices[3 * v] * 1000), std::lround(phys.s.vertices[3 * v + 2] * 1000)};
    };
    std::map<std::pair<Place, Place>, int> uses;
    std::vector<std::pair<int32_t, int32_t>> ribbonEdges;
    for (int i = 0; i < phys.s.triangleCount; i++) {
        const int32_t* v = &phys.s.triangles[3 * i];
        if (v[0] >= land || v[1] >= land || v[2] >= land)
            continue;
        for (int k = 0; k < 3; k++) {
            uses[std::minmax(place(v[k]), place(v[(k + 1) % 3]))]++;
            ribbonEdges.emplace_back(v[k], v[(k + 1) % 3]);
        }
    }
    // Edges inside the ribbon (where rows of two profiles meet) have ribbon
    // just beyond them too.
    std::map<Place, std::vector<int>> buckets;
    auto bucket = [](float x, float z) {
        return Place{std::lround(std::floor(x / 16)), std::lround(std::floor(z / 16))};
    };
    for (int i = 0; i < phys.s.triangleCount; i++) {
        const int32_t* v = &phys.s.triangles[3 * i];
        if (v[0] >= land || v[1] >= land || v[2] >= land)
            continue;
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 3; k++)
            for (int a = 0; a < 2; a++) {
                lo[a] = std::min(lo[a], phys.s.vertices[3 * v[k] + 2 * a]);
                hi[a] = std::max(hi[a], phys.s.vertices[3 * v[k] + 2 * a]);
            }
        for (long bx = std::lround(std::floor(lo[0] / 16)); bx <= std::lround(std::floor(hi[0] / 16)); bx++)
            for (long bz = std::lround(std::floor(lo[1] / 16)); bz <= std::lround(std::floor(hi[1] / 16)); bz++)
                buckets[{bx, bz}].push_back(i);
    }
    auto onRibbon = [&](float x, float z) {
        for (int i : buckets[bucket(x, z)]) {
            const int32_t* v = &phys.s.triangles[3 * i];
            const float* p0 = &phys.s.vertices[3 * v[0]];
            const float* p1 = &phys.s.vertices[3 * v[1]];
            const float* p2 = &phys.s.vertices[3 * v[2]];
            const float d = (p1[0] - p0[0]) * (p2[2] - p0[2]) - (p2[0] - p0[0]) * (p1[2] - p0[2]);
            if (std::fabs(d) < 1e-9f)
                continue;
            const float u = ((x - p0[0]) * (p2[2] - p0[2]) - (p2[0] - p0[0]) * (z - p0[2])) / d;
            const float w = ((p1[0] - p0[0]) * (z - p0[2]) - (x - p0[0]) * (p1[2] - p0[2])) / d;
            if (u >= 0 && w >= 0 && u + w <= 1)
                return true;
        }
        return false;
    };
    int edgePoints = 0;
    float worst = 0;
    for (const auto& [ia, ib] : ribbonEdges) {
        if (uses[std::minmax(place(ia), place(ib))] != 1)
            continue;
        {
            const float* a = &phys.s.vertices[3 * ia];
            const float* b = &phys.s.vertices[3 * ib];
            const float mx = (a[0] + b[0]) / 2, mz = (a[2] + b[2]) / 2;
            float nx = b[2] - a[2], nz = a[0] - b[0];
            const float len = std::hypot(nx, nz);
            if (len < 1e-4f)
                continue;
            nx *= 0.3f / len;
            nz *= 0.3f / len;
            // One side is the edge's own triangle: an outer edge has no
            // ribbon on the other.
            if (onRibbon(mx + nx, mz + nz) && onRibbon(mx - nx, mz - nz))
                continue;
        }
        const float* a = &phys.s.vertices[3 * ia];
        const float* b = &phys.s.vertices[3 * ib];
        for (float f : {0.0f, 0.5f}) {
            const float x = a[0] + f * (b[0] - a[0]), y = a[1] + f * (b[1] - a[1]), z = a[2] + f * (b[2] - a[2]);
            float h = 0;
            ASSERT_EQ(MdlTerrainHeight(t, x, z, &h), 0);
            EXPECT_NEAR(h, y, step) << "edge " << x << " " << z;
            agree(x, z, h, "edge");
            float ph = 0, n[3];
            int32_t cls = 0;
            SurfaceValue value{};
            ASSERT_EQ(SrfMeshHitNearest(&phys.s, &ph, n, &cls, &value, x, z, y), 1);
            EXPECT_NEAR(ph, y, step) << "edge " << x << " " << z;
            worst = std::max(worst, std::fabs(h - y));
            edgePoints++;
        }
    }
    EXPECT_GT(points, 5000);
    EXPECT_GT(edgePoints, 1000);
    EXPECT_LT(worst, step);
    // A tie goes to the terrain: its normal is straight up.
    float h = 0;
    const float x = t->originX + 10, z = t->originZ + 10;
    ASSERT_EQ(MdlTerrainHeight(t, x, z, &h), 0);
    Vec3 p{}, normal{};
    ASSERT_EQ(MdlGroundQuery(nullptr, t, &p, &normal, x, h, z), 1);
    EXPECT_EQ(normal.y, 1);
    EXPECT_EQ(p.y, h);
}

TEST_F(TerrainTest, PhysicsRutsDigTheTerrain)
{
    Surface phys;
    const std::string patch = std::string(MORVALE_BINARY_DIR) + "/testdata/gravel_patch";
    ASSERT_EQ(SrfOpen(&phys.s, (patch + ".trh").c_str(), nullptr, nullptr, nullptr, nullptr, 1, 0), 0);
    Write("patch.map", Read(patch + ".mp2"));
    loaded_.emplace_back();
    ModelInstance& map = loaded_.back();
    std::memset(&map, 0, sizeof(map));
    ASSERT_EQ(MdlLoadFile(&map, "patch.map", "", nullptr, 0), 0) << "run the modelgen_content target";
    TrackTerrain* t = map.terrain;
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->layerCount, 2);
    auto same = [&](float x, float z) {
        float h = 0, ph = 0, n[3];
        ASSERT_EQ(MdlTerrainHeight(t, x, z, &h), 0);
        ASSERT_EQ(SrfHeightAt(&phys.s, &ph, n, x, z), 1);
        EXPECT_NEAR(h, ph, 0.002f) << x << " " << z;
    };
    for (float x = 0.1f; x < 20; x += 1.3f)
        for (float z = 0.2f; z < 15; z += 1.1f)
            same(x, z);

    // The overlay on the physics' own tiles; a frame fills every patch.
    int columns, rows, bytes, tw, th;
    SrfGetHeightGridSize(&phys.s, &columns, &rows, &bytes, &tw, &th);
    ASSERT_EQ(MdlTerrainCreateOverlay(t, columns, rows, tw, th), 0);
    Camera cam(10, 3, 7);
    Frame(t, cam);
    const int filled = t->fills;
    EXPECT_EQ(filled, t->patchCount);

    // Two wheels ride across the grass beside the gravel.
    for (float z = 0.5f; z < 14; z += 0.25f) {
        ASSERT_EQ(SrfDeformAdd(&phys.s, 4.1f, z, 0.02), 0);
        ASSERT_EQ(SrfDeformAdd(&phys.s, 5.6f, z, 0.02), 0);
    }
    ASSERT_EQ(SrfDeformWriteBlock2(&phys.s, phys.s.deform.delta, 0), 0);
    int16_t* depths = nullptr;
    uint8_t* changed = nullptr;
    ASSERT_EQ(SrfDeformExport(&phys.s, &depths, &changed), 0);
    ASSERT_EQ(MdlTerrainUpdateOverlay(t, reinterpret_cast<const uint16_t*>(depths), changed), 0);
    for (float z = 0.5f; z < 14; z += 0.7f)
        for (float x : {4.0f, 4.1f, 5.6f, 7.0f})
            same(x, z);
    float rut = 0, beside = 0;
    MdlTerrainHeight(t, 4, 7.5f, &rut);
    MdlTerrainHeight(t, 7, 7.5f, &beside);
    const uint16_t* base = t->baseHeights;
    EXPECT_LT(t->heights[15 * columns + 8], base[15 * columns + 8]) << "lower in the rut";
    EXPECT_EQ(t->heights[15 * columns + 14], base[15 * columns + 14]);
    // The grass thins in the ruts and stays whole beside them.
    const uint8_t* grass = t->layers[1].coverage;
    EXPECT_LT(grass[15 * (columns - 1) + 8], 255);
    EXPECT_EQ(grass[15 * (columns - 1) + 14], 255);

    // The next frame refills the dirty patches only, then nothing.
    int dirty = 0;
    for (int i = 0; i < t->patchCount; i++)
        dirty += t->patches[i].dirty;
    EXPECT_GT(dirty, 0);
    Frame(t, cam);
    EXPECT_EQ(t->fills, filled + dirty);
    Frame(t, cam);
    EXPECT_EQ(t->fills, filled + dirty);
}

} // namespace

// --- Drawing: the items of the layer passes and what the dispatcher gets.

struct Drawn {
    MtlChunk chunk;
    DrawMaterial material;
    int noShadowMask, simple;
};
std::vector<Drawn> gDrawn;

void RecordChunk(const MtlChunk* c, const DrawMaterial* m, const MtlView*, int noShadowMask, int simple)
{
    gDrawn.push_back({*c, *m, noShadowMask, simple});
}

struct RecordingDispatch {
    RecordingDispatch()
    {
        gDrawn.clear();
        gTerrainDispatch = RecordChunk;
    }
    ~RecordingDispatch() { gTerrainDispatch = MtlDrawChunk; }
};

// Soil under grass and sand: grass and sand masked so that each only partly
// covers every patch (one sample of each patch bare), sand also bare at the
// first column.
MdgTerrain ThreeLayers(int px, int pz)
{
    MdgTerrain m = Flat(px, pz, 5, 2);
    m.layers = {PlainLayer("soil", 1), PlainLayer("grass", 0.2f), PlainLayer("sand", 0.1f)};
    for (int l = 1; l < 3; l++) {
        m.layers[l].mask.assign(size_t(m.columns) * size_t(m.rows), 255);
        for (int r = 1; r < m.rows; r += 4)
            for (int c = 1; c < m.columns; c += 4)
                m.layers[l].mask[size_t(r * m.columns + c + l - 1)] = 0;
    }
    return m;
}

// Fake GL names stand for the masks and coverage maps: the dispatcher is
// a recorder here.
void NameMasks(TrackTerrain* t)
{
    for (int l = 0; l < t->layerCount; l++) {
        t->layers[l].maskTexture = 100 + l;
        t->layers[l].coverageTexture = 200 + l;
    }
}

// Heights are 5 m over -10: a camera at y sees every patch from y + 5.
TEST_F(TerrainTest, DetailClassesChooseTheLayerPasses)
{
    TrackTerrain* t = Load(Bytes(ThreeLayers(2, 1)));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->presence[1], 1);
    ASSERT_EQ(t->presence[2], 1);
    NameMasks(t);
    struct Case {
        float y;
        int detail;
        std::vector<std::array<int, 4>> items; // kind, first layer, layer, position (patch 0)
    } cases[] = {
        {0, 0, {{0, 0, 0, 0}, {0, 1, 1, 1}, {0, 2, 2, 2}}},
        {95, 1, {{1, 0, 1, 0}, {0, 2, 2, 2}}},
        // Far without far textures: the two layers showing most, one pass.
        {195, 2, {{1, 1, 2, 0}}},
    };
    for (const Case& c : cases) {
        Camera cam(102, c.y, 202);
        Frame(t, cam);
        const int n = MdlTerrainBuildItems(t, &cam.view);
        std::vector<std::array<int, 4>> got;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(t->items[i].detail, c.detail) << c.y;
            if (t->items[i].patch == 0)
                got.push_back({t->items[i].kind, t->items[i].firstLayer, t->items[i].layer, t->items[i].position});
        }
        std::sort(got.begin(), got.end(), [](auto& a, auto& b) { return a[1] < b[1]; });
        EXPECT_EQ(got, c.items) << c.y;
        EXPECT_EQ(n, 2 * int(c.items.size())) << "both patches alike";
        for (int i = 1; i < n; i++) {
            const TerrainDrawItem &a = t->items[i - 1], &b = t->items[i];
            EXPECT_TRUE(a.firstLayer < b.firstLayer || (a.firstLayer == b.firstLayer && a.kind <= b.kind))
                << "sorted by layer, then kind";
        }
    }

    // At class 1 the dispatcher gets the two-layer pass with the grass's mask
    // over the soil as base, then the sand alone with its mask.
    RecordingDispatch rec;
    Camera cam(102, 95, 202);
    Frame(t, cam);
    ModelInstance inst{};
    inst.draw.kind = MTL_KIND_TRACK;
    ASSERT_EQ(MdlTerrainDraw(t, &inst, &cam.view, cam.camera.viewMatrix, RVF_NO_SHADOW_MASK), 0);
    ASSERT_EQ(gDrawn.size(), 4u);
    const Drawn& two = gDrawn[0];
    EXPECT_EQ(two.chunk.flags, MTL_CHUNK_STATIC | MTL_CHUNK_TERRAIN);
    EXPECT_EQ(two.chunk.instance, &inst.draw);
    EXPECT_EQ(two.chunk.maskTexture, 101u);
    EXPECT_EQ(two.chunk.coverageTexture, 0u) << "not dug";
    EXPECT_EQ(two.material.texture, &t->layers[1].textures[0]->gl);
    EXPECT_EQ(two.material.terrainBase, &t->layers[0].textures[0]->gl);
    EXPECT_EQ(two.material.shading, nullptr);
    EXPECT_EQ(two.material.terrainRepetitions[0], 4);
    EXPECT_EQ(two.material.baseRepetitions[1], 4);
    EXPECT_EQ(two.material.tint[2], 1);
    EXPECT_EQ(two.noShadowMask, 1);
    EXPECT_EQ(two.simple, 0);
    const TerrainSlot& s = t->slots[t->patches[two.chunk.buffer == &t->slots[0].buffer ? 0 : 1].slot - 1];
    EXPECT_EQ(two.chunk.range.triangleCount, t->levels[s.level].triangleCount);
    EXPECT_EQ(two.chunk.range.firstTriangle, t->levels[s.level].firstTriangle);
    EXPECT_EQ(two.chunk.range.vertexCount, s.vertexCount);
    const Drawn& sand = gDrawn[2];
    EXPECT_EQ(sand.chunk.maskTexture, 102u);
    EXPECT_EQ(sand.material.terrainBase, nullptr);
    EXPECT_EQ(sand.material.texture, &t->layers[2].textures[0]->gl);
}

TEST_F(TerrainTest, ACoveringUndugTopLayerIsDrawnAloneUntilDugThrough)
{
    TrackTerrain* t = Load(Bytes(Diggable(2, 2)));
    ASSERT_NE(t, nullptr);
    NameMasks(t);
    RecordingDispatch rec;
    ModelInstance inst{};
    inst.draw.kind = MTL_KIND_TRACK;
    Camera cam(104, 25, 204);
    Frame(t, cam);
    ASSERT_EQ(MdlTerrainDraw(t, &inst, &cam.view, cam.camera.viewMatrix, 8), 0);
    ASSERT_EQ(gDrawn.size(), 4u) << "one pass per patch";
    for (const Drawn& d : gDrawn) {
        EXPECT_EQ(d.material.texture, &t->layers[2].textures[0]->gl);
        EXPECT_EQ(d.chunk.maskTexture, 0u);
        EXPECT_EQ(d.chunk.coverageTexture, 0u);
        EXPECT_EQ(d.simple, 8);
    }
    // Dig through the turf of patch 0 into the grass: the scan passes the
    // dug turf and stops at the grass, which covers; the turf above it
    // takes its mask and coverage map.
    for (int l = 0; l < 3; l++)
        t->layers[l].maskTexture = t->layers[l].coverageTexture = 0;
    ASSERT_EQ(MdlTerrainCreateOverlay(t, 17, 17, 8, 8), 0);
    std::vector<uint16_t> depth(17 * 17, 0);
    depth[3 * 17 + 3] = 100;
    ASSERT_EQ(MdlTerrainUpdateOverlay(t, depth.data(), nullptr), 0);
    ASSERT_EQ(t->dug[2], 1);
    ASSERT_EQ(t->dug[1], 0);
    NameMasks(t);
    gDrawn.clear();
    Frame(t, cam);
    MdlTerrainDraw(t, &inst, &cam.view, cam.camera.viewMatrix, 0);
    std::vector<const Drawn*> first;
    for (const Drawn& d : gDrawn)
        if (d.chunk.buffer == &t->slots[t->patches[0].slot - 1].buffer)
            first.push_back(&d);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->material.texture, &t->layers[1].textures[0]->gl);
    EXPECT_EQ(first[0]->chunk.maskTexture, 0u) << "the lowest drawn layer covers";
    EXPECT_EQ(first[1]->material.texture, &t->layers[2].textures[0]->gl);
    EXPECT_EQ(first[1]->chunk.maskTexture, 102u);
    EXPECT_EQ(first[1]->chunk.coverageTexture, 202u);
    for (int l = 0; l < 3; l++)
        t->layers[l].maskTexture = t->layers[l].coverageTexture = 0;
}

// The layer passes learn where the view's mask can only be lit: over a
// patch without a lightmap, or with a white one, that no drawn shadow can
// reach. The front row (z 200..204) has lightmaps, white under a sun
// straight up and grey under a low one; a shadow's reach covers the back
// row only.
TEST_F(TerrainTest, PatchesUnderALitMaskAreMarkedForTheUnshadowedPasses)
{
    struct Case {
        const char* name;
        float sunX;
        int shadow; // 0 none, 1 drawn this frame, 2 not drawn this frame
        int flags;
        bool front, back; // marked lit
    } cases[] = {
        {"white lightmaps", 0, 0, 0, true, true},
        {"grey lightmaps", 1, 0, 0, false, true},
        {"a shadow in reach of the back row", 0, 1, 0, true, false},
        {"a shadow not drawn this frame", 1, 2, 0, false, true},
        {"no mask read", 0, 0, RVF_NO_SHADOW_MASK, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MdgTerrain m = Flat(2, 2, 5, 2);
        m.layers = {PlainLayer("soil", 1)};
        m.lightmapRows = 1;
        m.sun[0] = c.sunX;
        TrackTerrain* t = Load(Bytes(m));
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->lightmapCount, 2);
        ShwInit();
        if (c.shadow) {
            int h = 0;
            auto* s = static_cast<ShadowObject*>(HndAdd(gShadows, &h, sizeof(ShadowObject)));
            ASSERT_NE(s, nullptr);
            s->valid = s->hasCasters = 1;
            s->rendered = c.shadow == 1;
            for (int k = 0; k < 8; k++)
                s->receiverCorners[k] = {(k & 1) ? 108.0f : 100.0f, (k & 2) ? 10.0f : -20.0f,
                                         (k & 4) ? 207.0f : 205.0f};
        }
        RecordingDispatch rec;
        ModelInstance inst{};
        inst.draw.kind = MTL_KIND_TRACK;
        Camera cam(104, 25, 204);
        Frame(t, cam);
        ASSERT_EQ(MdlTerrainDraw(t, &inst, &cam.view, cam.camera.viewMatrix, c.flags), 0);
        ASSERT_EQ(gDrawn.size(), 4u);
        for (int p = 0; p < 4; p++) {
            const MeshBuffer* buffer = &t->slots[t->patches[p].slot - 1].buffer;
            const bool front = t->patches[p].originZ < 204;
            for (const Drawn& d : gDrawn) {
                if (d.chunk.buffer == buffer) {
                    EXPECT_EQ((d.chunk.flags & MTL_CHUNK_MASK_LIT) != 0, front ? c.front : c.back) << p;
                }
            }
        }
        while (HndCount(gShadows) > 0) {
            int h = 0;
            HndGetAt(gShadows, 0, &h);
            HndRemove(gShadows, h);
        }
        ShwInit();
    }
}

// Far patches take the far texture of the frame their layers show: the wet
// frame 1 selects far texture 1 where a layer has wet pictures, and 0 where
// every layer holds a single frame. Fake names stand for the baked textures.
TEST_F(TerrainTest, WetFramesChooseTheFarTexture)
{
    struct Case {
        bool wet;
        int frame, farCount, far;
    } cases[] = {{false, 1, 1, 0}, {true, 1, 2, 1}, {true, 0, 2, 0}};
    for (const Case& c : cases) {
        MdgTerrain m = ThreeLayers(2, 1);
        if (c.wet)
            m.layers[1].wet = {"solid", "40", "60", "40"};
        TrackTerrain* t = Load(Bytes(m));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->layers[1].frameCount, c.wet ? 2 : 1);
        NameMasks(t);
        // As the wet track's frame reaches the layers.
        for (int32_t l = 0; l < t->layerCount; l++)
            t->layers[l].currentFrame = std::max(std::min(c.frame, t->layers[l].frameCount - 1), 0);
        t->farCount = c.farCount;
        for (int k = 0; k < c.farCount; k++)
            t->far[k].texture = 300 + k;
        RecordingDispatch rec;
        ModelInstance inst{};
        inst.draw.kind = MTL_KIND_TRACK;
        Camera cam(102, 195, 202);
        Frame(t, cam);
        ASSERT_EQ(MdlTerrainDraw(t, &inst, &cam.view, cam.camera.viewMatrix, 0), 0);
        ASSERT_EQ(gDrawn.size(), 2u) << "one far pass per patch";
        for (const Drawn& d : gDrawn) {
            EXPECT_EQ(d.material.texture, &t->far[c.far]) << c.wet << " " << c.frame;
            EXPECT_EQ(d.material.terrainBase, nullptr);
            EXPECT_EQ(d.chunk.maskTexture, 0u);
        }
        for (int l = 0; l < t->layerCount; l++)
            t->layers[l].maskTexture = t->layers[l].coverageTexture = 0;
        for (MtlTexture& f : t->far)
            f = MtlTexture{};
        t->farCount = 0;
    }
}

// The plants' density rule: a density map below 100 drops a plant before
// any step; from 100 the random byte decides; a layer dug away (coverage 0)
// keeps none; without maps every plant stays and no step is spent.
TEST(TerrainPlants, DensityRule)
{
    uint8_t coverage[4] = {255, 0, 255, 255}; // 3 x 3 samples: 2 x 2 cells
    uint8_t density[1] = {0};
    TerrainLayer layer{};
    TrackTerrain t{};
    t.columns = t.rows = 3;
    t.layers = &layer;
    t.layerCount = 1;
    TerrainPlantGroup g{};
    g.densityWidth = g.densityHeight = 1;
    struct Case {
        int density; // -1: no map
        bool covered;
        float u;
        uint32_t byte;
        int keeps, steps;
    } cases[] = {
        {-1, false, 0.1f, 0, 1, 0},    {99, false, 0.1f, 0, 0, 0},    {100, false, 0.1f, 100, 1, 1},
        {100, false, 0.1f, 101, 0, 1}, {255, false, 0.1f, 255, 1, 1}, {255, true, 0.1f, 200, 1, 1},
        {255, true, 0.6f, 0, 0, 1},    {-1, true, 0.6f, 0, 0, 1},     {150, true, 0.1f, 150, 1, 1},
    };
    for (const Case& c : cases) {
        g.densityMap = c.density >= 0 ? density : nullptr;
        density[0] = static_cast<uint8_t>(std::max(c.density, 0));
        layer.coverage = c.covered ? coverage : nullptr;
        struct Random {
            uint32_t byte;
            int steps;
        } r{c.byte, 0};
        auto next = [](void* p) {
            auto* rr = static_cast<Random*>(p);
            rr->steps++;
            return rr->byte;
        };
        EXPECT_EQ(MdlTerrainPlantKeeps(&t, &g, c.u, 0.1f, next, &r), c.keeps) << c.density << " " << c.u;
        EXPECT_EQ(r.steps, c.steps) << c.density << " " << c.u;
    }
}
