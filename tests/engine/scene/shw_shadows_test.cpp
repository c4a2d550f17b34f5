// Shadow objects without a display: adding, enabling and deleting casters,
// the per-frame placement of the casters in light space and the receiver
// box, node maps that outlive their instance, the single-level fade of
// caster parts with their height above the ground, and the receivers' draws.
#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_map.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/shw_shadows.h"
#include "tests/engine/scene/mdl_fixture.h"
#include "tests/support/gl_noop.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A flat part 1 x 1 facing up at the node's origin, on two nodes.
const char kCaster[] = "edf caster.edf\n"
                       "texture skin 8 8 solid 200 200 200\n"
                       "material s skin 1 1 1\n"
                       "scene s\n"
                       "node root - 0 0 0\n"
                       "node low root 0 0 0\n"
                       "node high root 3 0 0\n"
                       "quad low s 0 0 0 1 1 -90 0 0\n"
                       "quad high s 0 0 0 1 1 -90 0 0\n";

class ShadowTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        gRendererSettings = RendererSettings{};
        MdlInit();
        ShwInit();
        Write("caster.edf", MdlFixtureEdf(kCaster));
        Write("small.edf", MdlFixtureEdf("edf small.edf\ntexture t 8 8 solid 1 1 1\nmaterial m t 1 1 1\n"
                                         "scene s\nnode only - 0 0 0\nbox only m 0 0 0 1 1 1\n"));
    }
    void TearDown() override
    {
        int handle = 0;
        while (HndGetAt(gShadows, 0, &handle))
            ShwDelete(handle);
        while (HndGetAt(gShadowsSingle, 0, &handle))
            ShwDeleteSingle(handle);
        HndFreeAll(gShadows);
        HndFreeAll(gShadowsSingle);
        MdlShutdown();
        TempFolderTest::TearDown();
    }
    static int Make(const char* file)
    {
        int h = 0;
        EXPECT_EQ(MdlCreateFromFileSimple(&h, file, nullptr, 0), 0) << file;
        return h;
    }
    static void Place(int handle, float x, float y, float z)
    {
        const float m[16] = {1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1};
        MdlSetMatrix(handle, m);
        MdlUpdateAllInstances();
    }
};

TEST_F(ShadowTest, AddingCastersReportsWhatWasNotAdded)
{
    const int scene = Make("caster.edf");
    int two = 0, one = 0;
    ASSERT_EQ(ShwCreate(&two, 128), 0);
    ASSERT_EQ(ShwCreateSingle(&one, 64), 0);
    EXPECT_EQ(static_cast<ShadowObject*>(HndFind(gShadows, two))->valid, 0) << "no targets without a display";
    const struct {
        const char* what;
        int (*add)(int, int, const char*);
        int shadow, instance;
        const char* path;
        int result;
    } cases[] = {
        {"two-level", ShwAddCaster, two, scene, "caster.edf", 0},
        {"single-level", ShwSingleAddCaster, one, scene, "caster.edf", 0},
        {"unknown shadow", ShwAddCaster, two + 5, scene, "caster.edf", 1},
        {"a single-level handle in the two-level table", ShwAddCaster, one + 1, scene, "caster.edf", 1},
        {"unknown scene instance", ShwAddCaster, two, scene + 9, "caster.edf", 1},
        {"a model that does not load", ShwAddCaster, two, scene, "missing.edf", 1},
        {"no path", ShwAddCaster, two, scene, nullptr, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.add(c.shadow, c.instance, c.path), c.result) << c.what;
    const auto* s = static_cast<ShadowObject*>(HndFind(gShadows, two));
    EXPECT_EQ(s->casterCount, 1) << "only the good caster was added";
    // Twenty casters fit, the 21st is not added.
    for (int i = 1; i < SHW_MAX_CASTERS; i++)
        ASSERT_EQ(ShwAddCasterFolders(two, scene, "caster.edf", nullptr), 0) << i;
    EXPECT_EQ(ShwAddCaster(two, scene, "caster.edf"), 1);
    EXPECT_EQ(s->casterCount, SHW_MAX_CASTERS);
    EXPECT_EQ(ShwAddCasterAnimated(two, scene, 1), 1);

    EXPECT_EQ(ShwEnableCaster(two, scene, 0), 0);
    EXPECT_EQ(ShwEnableCaster(two, scene + 9, 0), 1) << "no caster of that instance";
    EXPECT_EQ(ShwEnableCaster(two + 1, scene, 0), 1) << "no such shadow";
    EXPECT_EQ(ShwDelete(two), 0);
    EXPECT_EQ(ShwDelete(two), 1);
    EXPECT_EQ(ShwDeleteSingle(one + 1), 1);
    EXPECT_EQ(ShwDeleteSingle(one), 0);
}

// A file holding several parts' scenes: the Folders forms load the scene
// they name, so each part casts its own shape and not the file's first.
TEST_F(ShadowTest, AFoldersCasterIsTheSceneItNames)
{
    Write("parts.edf", MdlFixtureEdf("edf parts.edf\ntexture t 8 8 solid 1 1 1\nmaterial m t 1 1 1\n"
                                     "scene chassis\nnode frame - 0 0 0\nnode tank frame 0 1 0\n"
                                     "box frame m 0 0 0 2 1 1\nbox tank m 0 0 0 1 1 1\n"
                                     "scene wheel\nnode hub - 0 0 0\nbox hub m 0 0 0 1 1 0.2\n"));
    const int bike = Make("caster.edf");
    int two = 0, one = 0;
    ASSERT_EQ(ShwCreate(&two, 128), 0);
    ASSERT_EQ(ShwCreateSingle(&one, 64), 0);
    const struct {
        const char* what;
        int (*add)(int, int, const char*, const char*);
        int shadow;
        const char* scene;
        int result;
        const char* firstNode; // of the caster's model, when added
    } cases[] = {
        {"a later scene", ShwAddCasterFolders, two, "wheel", 0, "hub"},
        {"case ignored", ShwAddCasterFolders, two, "WHEEL", 0, "hub"},
        {"no scene name: the first", ShwAddCasterFolders, two, "", 0, "frame"},
        {"null: the first", ShwAddCasterFolders, two, nullptr, 0, "frame"},
        {"single-level", ShwSingleAddCasterFolders, one, "wheel", 0, "hub"},
        {"a scene the file lacks", ShwAddCasterFolders, two, "fork", 1, nullptr},
    };
    for (const auto& c : cases) {
        const HandleTable* table = c.add == ShwSingleAddCasterFolders ? gShadowsSingle : gShadows;
        const auto* s = static_cast<ShadowObject*>(HndFind(table, c.shadow));
        const int before = s->casterCount;
        EXPECT_EQ(c.add(c.shadow, bike, "parts.edf", c.scene), c.result) << c.what;
        if (c.result != 0) {
            EXPECT_EQ(s->casterCount, before) << c.what;
            continue;
        }
        ASSERT_EQ(s->casterCount, before + 1) << c.what;
        const ModelLod* lod = s->casters[before].model->lods[0];
        ASSERT_NE(lod, nullptr) << c.what;
        EXPECT_STREQ(lod->nodes[0].name, c.firstNode) << c.what;
    }
}

// Hidden, disabled or far: no casters, nothing to render or receive. A
// visible caster's box is measured along the light and the receiver box
// reaches 100 beyond it.
TEST_F(ShadowTest, OnlyVisibleEnabledCastersOfANearObjectCast)
{
    const int a = Make("caster.edf"), b = Make("caster.edf");
    Place(a, 10, 0, 20);
    Place(b, 10, 0, 20);
    int h = 0;
    ASSERT_EQ(ShwCreate(&h, 128), 0);
    ASSERT_EQ(ShwAddCaster(h, a, "caster.edf"), 0);
    ASSERT_EQ(ShwAddCaster(h, b, "caster.edf"), 0);
    auto* s = static_cast<ShadowObject*>(HndFind(gShadows, h));
    const Vec3 down = {0, -1, 0};
    const struct {
        const char* what;
        int hiddenA, hiddenB, enabledA, enabledB, detail;
        int casts;
    } cases[] = {
        {"both shown", 0, 0, 1, 1, 0, 1},    {"both hidden", 1, 1, 1, 1, 0, 0},
        {"both disabled", 0, 0, 0, 0, 0, 0}, {"one hidden, one disabled", 1, 0, 1, 0, 1, 0},
        {"one shown", 1, 0, 1, 1, 1, 1},     {"far", 0, 0, 1, 1, 2, 0},
    };
    for (const auto& c : cases) {
        MdlSetHidden(a, c.hiddenA);
        MdlSetHidden(b, c.hiddenB);
        ShwEnableCaster(h, a, c.enabledA);
        ShwEnableCaster(h, b, c.enabledB);
        s->detail = c.detail;
        s->rendered = 1;
        ShwUpdate(s, &down);
        EXPECT_EQ(s->hasCasters, c.casts) << c.what;
        EXPECT_EQ(s->rendered, 0) << c.what << ": a new frame renders again";
    }
    // Light from straight above (a light's direction points towards it):
    // the receiver box spans the caster in x and z and reaches 100 down.
    const Vec3 sun = {0, 1, 0};
    MdlSetHidden(a, 0);
    MdlSetHidden(b, 0);
    s->detail = 0;
    ShwUpdate(s, &sun);
    ASSERT_EQ(s->hasCasters, 1);
    Vec3 lo = s->receiverCorners[0], hi = lo;
    for (const Vec3& p : s->receiverCorners) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    const ModelInstance* inst = MdlFindInstance(a);
    EXPECT_NEAR(lo.x, 10 + inst->boxMin.x, 1e-3);
    EXPECT_NEAR(hi.x, 10 + inst->boxMax.x, 1e-3);
    EXPECT_NEAR(lo.z, 20 + inst->boxMin.z, 1e-3);
    EXPECT_NEAR(hi.z, 20 + inst->boxMax.z, 1e-3);
    // The flat caster lies at height 0; the box starts at the light's eye,
    // one above it.
    EXPECT_NEAR(hi.y, 1, 1e-3);
    EXPECT_NEAR(lo.y, -99, 1e-3);
    // The light-space box is centred.
    EXPECT_NEAR(s->boxMin.x, -s->boxMax.x, 1e-4);
    EXPECT_NEAR(s->boxMin.y, -s->boxMax.y, 1e-4);
    EXPECT_NEAR(s->boxMin.z, -s->boxMax.z, 1e-4);
}

// The node map indexes the instance the caster was made for. That
// instance deleted and its handle reused by a model with fewer nodes, the
// caster reads nothing beyond the new one's nodes.
TEST_F(ShadowTest, ANodeMapOutlivesItsInstance)
{
    const int scene = Make("caster.edf");
    int h = 0;
    ASSERT_EQ(ShwCreateSingle(&h, 64), 0);
    ASSERT_EQ(ShwSingleAddCaster(h, scene, "caster.edf"), 0);
    auto* s = static_cast<ShadowObject*>(HndFind(gShadowsSingle, h));
    ASSERT_EQ(s->casters[0].nodeCount, 3);
    EXPECT_EQ(s->casters[0].nodeMap[2], 2);
    ASSERT_EQ(MdlDelete(scene), 0);
    ASSERT_EQ(Make("small.edf"), scene) << "the handle is reused";
    MdlSetNodeRotation(scene, 1, 0, 30, 0);
    MdlUpdateAllInstances();
    s->detail = 0;
    ShwUpdate(s, nullptr);
    EXPECT_EQ(s->hasCasters, 1);
}

// Straight down onto flat ground, each part fades with its height: full on
// the ground, gone from a quarter of its node box's diagonal up, and gone
// where no ground lies under it.
TEST_F(ShadowTest, SingleLevelPartsFadeWithTheirHeightAboveTheGround)
{
    Write("ground.map", MdlFixtureMap("", ""));
    const int ground = Make("ground.map");
    ASSERT_NE(MdlFindInstance(ground)->track, nullptr);
    const int scene = Make("caster.edf");
    int h = 0;
    ASSERT_EQ(ShwCreateSingle(&h, 64), 0);
    ASSERT_EQ(ShwSingleAddCaster(h, scene, "caster.edf"), 0);
    auto* s = static_cast<ShadowObject*>(HndFind(gShadowsSingle, h));
    s->detail = 0;
    const ModelLod* lod = s->casters[0].model->lods[0];
    const float diagonal = std::sqrt(2.0f); // a flat 1 x 1 part
    const struct {
        const char* what;
        float x, y;
        float lowMin, lowMax; // the ratio kept for the "low" part
    } cases[] = {
        {"on the ground", -3, 0, 0, 0},
        {"a sixteenth of the diagonal up", -3, diagonal / 16, 0.25f - 1e-3f, 0.25f + 1e-3f},
        {"at a quarter of the diagonal", -3, diagonal / 4, 0.5f - 1e-4f, 0.5f + 1e-4f},
        {"no ground under it", 40, 0, 1e30f, 3.4e38f},
    };
    for (const auto& c : cases) {
        Place(scene, c.x, c.y, 5);
        ShwUpdate(s, nullptr);
        ASSERT_EQ(s->hasCasters, 1) << c.what;
        const float ratio = lod->nodes[1].chunks[0].depth;
        EXPECT_GE(ratio, c.lowMin) << c.what;
        EXPECT_LE(ratio, c.lowMax) << c.what;
    }
    EXPECT_EQ(MdlDelete(ground), 0);
}

// The receivers' pass draws of a group's range only the blocks of
// triangles that can take a shadow's image, in their order, neighbours
// joined: four blocks side by side along x (5 m each), an image square
// 2 m wide straight down.
TEST_F(ShadowTest, ReceiversDrawOnlyTheBlocksTheImageReaches)
{
    constexpr int kBlocks = 4, kTriangles = kBlocks * MDL_FLAT_BLOCK_TRIANGLES;
    std::vector<float> positions;
    std::vector<int32_t> triangles;
    for (int b = 0; b < kBlocks; b++) {
        const float x = 5.0f * static_cast<float>(b);
        positions.insert(positions.end(), {x, 0, 0, x + 5, 0, 0, x, 0, 5});
        for (int t = 0; t < MDL_FLAT_BLOCK_TRIANGLES; t++)
            triangles.insert(triangles.end(), {3 * b, 3 * b + 1, 3 * b + 2});
    }
    MapTrack track{};
    track.flatVertexCount = 3 * kBlocks;
    track.flatPositions = positions.data();
    track.flatTriangleCount = kTriangles;
    track.flatTriangles = triangles.data();
    TrackGroup group{};
    const float groupMin[3] = {0, 0, 0}, groupMax[3] = {20, 1, 5};
    std::copy(groupMin, groupMin + 3, group.boxMin);
    std::copy(groupMax, groupMax + 3, group.boxMax);
    track.flatGroupCount = 1;
    track.flatGroups = &group;
    track.flatBuffer.vertexCount = track.flatVertexCount;
    track.flatBuffer.triangleCount = kTriangles;
    ASSERT_EQ(MdlMakeFlatBlocks(&track), 0);

    GlUseNoopProcs();
    static std::vector<std::pair<int, int>> drawn; // first triangle, count
    gGlProcs.glDrawRangeElementsEXT = [](GLenum, GLuint, GLuint, GLsizei count, GLenum, const void* at) {
        drawn.push_back({static_cast<int>(reinterpret_cast<uintptr_t>(at) / 12), count / 3});
    };
    int h = 0;
    ASSERT_EQ(ShwCreate(&h, 64), 0);
    auto* s = static_cast<ShadowObject*>(HndFind(gShadows, h));
    s->valid = s->hasCasters = s->rendered = 1;
    for (int k = 0; k < 8; k++)
        s->receiverCorners[k] = {k & 1 ? 30.0f : -10.0f, k & 2 ? 10.0f : -10.0f, k & 4 ? 30.0f : -10.0f};
    SceneView view{};
    using Runs = std::vector<std::pair<int, int>>;
    const struct {
        const char* what;
        float x0;         // the square's left edge
        int first, count; // the group's range
        bool boxes;       // the track has its block boxes
        Runs runs;
    } cases[] = {
        {"inside one block", 1, 0, kTriangles, true, {{0, 32}}},
        {"across two blocks, joined", 9, 0, kTriangles, true, {{32, 64}}},
        {"in the last block", 16, 0, kTriangles, true, {{96, 32}}},
        {"beside every block", 30, 0, kTriangles, true, {}},
        {"a range starting inside a block", 1, 16, 96, true, {{16, 16}}},
        {"a range ending inside a block", 16, 16, 96, true, {{96, 16}}},
        {"no block boxes: the whole range", 30, 16, 96, false, {{16, 96}}},
    };
    float* boxes = track.flatBlockBoxes;
    for (const auto& c : cases) {
        // s = (x - x0) / 2 and t = z / 5: the square x0..x0 + 2 by 0..5.
        const float p[16] = {0.5f, 0, 0, -c.x0 / 2, 0, 0, 0.2f, 0, 0, 1, 0, 0, 0, 0, 0, 1};
        std::memcpy(s->projection, p, sizeof(p));
        group.words[0] = c.first;
        group.words[1] = c.count;
        track.flatBlockBoxes = c.boxes ? boxes : nullptr;
        drawn.clear();
        ScnDrawShadowReceivers(&track, &view);
        EXPECT_EQ(drawn, c.runs) << c.what;
    }
    MemFree(boxes);
    EXPECT_EQ(ShwDelete(h), 0);
    GlDropNoopProcs();
}

} // namespace
