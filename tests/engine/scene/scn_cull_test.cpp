// Culling and the draw list: frustums of the three kinds, box tests, the
// projected-size and LOD choice of collection, the two orders and the sort,
// and the statistics query.
#include "engine/render/gl_front.h"
#include "engine/render/mtl_draw.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_primitives.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_render.h"
#include "tests/support/draw_order_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double kDeg = 3.141592654 / 180.0;

class CullTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&view, 0, sizeof(view));
        std::memset(&camera, 0, sizeof(camera));
        camera.used = 1;
        camera.fov = 60;
        Mat4Identity(reinterpret_cast<Mat4*>(camera.cameraMatrix));
        view.used = 1;
        view.id = 1;
        view.camera = &camera;
        view.width = view.height = 1;
        view.x1 = view.top = 1;
        view.nearDistance = 1;
        view.farDistance = 1000;
    }
    void Build(float aspect = 4.0f / 3.0f)
    {
        view.frustumBuilt = 0;
        ScnBuildFrustumAspect(&view, aspect);
    }
    SceneView view;
    ViewCamera camera;
};

TEST_F(CullTest, FieldOfViewFrustumsWidenBeyondFourByThree)
{
    struct Case {
        float aspect;
        double tH, tV;
    } cases[] = {
        // 4/3 in float lies just above 1.3333: widened by a hair.
        {4.0f / 3.0f, std::tan(30 * kDeg) * (4.0 / 3.0) / 1.3333, std::tan(30 * kDeg) / 1.3333},
        // 16:9: wider than the 4:3 picture, the same vertical extent.
        {16.0f / 9.0f, std::tan(30 * kDeg) * (16.0 / 9.0) / 1.3333, std::tan(30 * kDeg) / 1.3333},
        // Narrower than 4:3: the horizontal extent stays, the vertical grows.
        {1.0f, std::tan(30 * kDeg), std::tan(30 * kDeg)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.aspect);
        Build(k.aspect);
        const float n = view.nearUsed;
        EXPECT_NEAR(n, std::tan(10 * kDeg) / k.tH, 1e-5);
        EXPECT_NEAR(view.nearRight / n, k.tH, 1e-5);
        EXPECT_NEAR(view.nearLeft / n, -k.tH, 1e-5);
        EXPECT_NEAR(view.nearTop / n, k.tV, 1e-5);
        EXPECT_NEAR(view.farRight / view.farDistance, k.tH, 1e-5);
        EXPECT_NEAR(view.farBottom / view.farDistance, -k.tV, 1e-5);
    }
}

TEST_F(CullTest, BuildHappensOnceUntilCleared)
{
    Build();
    const float before = view.farRight;
    camera.fov = 90;
    ScnBuildFrustumAspect(&view, 4.0f / 3.0f);
    EXPECT_EQ(view.farRight, before);
    Build();
    EXPECT_NE(view.farRight, before);
}

TEST_F(CullTest, WorldToScreenMapsTheViewportAndTheCameraMoves)
{
    // A camera 5 m up the x axis, turned to look down +x (its +z).
    const float m[16] = {0, 0, 1, 5, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1};
    std::memcpy(camera.cameraMatrix, m, sizeof(m));
    view.x0 = 0.5f; // the right half
    view.width = 0.5f;
    Build(2.0f); // a = 0.5 x 2 = 1
    const float* s = view.worldToScreen;
    auto screen = [&](float x, float y, float z, float* u, float* v) {
        const float w = s[8] * x + s[9] * y + s[10] * z + s[11];
        *u = (s[0] * x + s[1] * y + s[2] * z + s[3]) / w;
        *v = (s[4] * x + s[5] * y + s[6] * z + s[7]) / w;
    };
    float u, v;
    screen(25, 0, 0, &u, &v); // on the line of sight
    EXPECT_NEAR(u, 0.75f, 1e-5);
    EXPECT_NEAR(v, 0.5f, 1e-5);
    // At the right edge of the frustum at 20 m: the right edge of the view.
    screen(25, 0, -20 * view.nearRight / view.nearUsed, &u, &v);
    EXPECT_NEAR(u, 1.0f, 1e-4);
    EXPECT_NEAR(camera.viewMatrix[3], 0, 1e-5);   // view matrix = inverse
    EXPECT_NEAR(camera.viewMatrix[11], -5, 1e-5); // the eye 5 m behind the origin's depth
}

TEST_F(CullTest, ExplicitAndTangentFrustums)
{
    view.frustumKind = FRUSTUM_EXPLICIT;
    view.nearLeft = -0.2f;
    view.nearRight = 0.4f;
    view.nearBottom = -0.1f;
    view.nearTop = 0.3f;
    view.nearDistance = 2;
    view.farDistance = 100;
    Build();
    EXPECT_FLOAT_EQ(view.nearUsed, 2);
    EXPECT_FLOAT_EQ(view.farRight, 0.4f * 50);
    EXPECT_FLOAT_EQ(view.farBottom, -0.1f * 50);

    view.frustumKind = FRUSTUM_TANGENTS;
    view.vrLeft = -1;
    view.vrRight = 1;
    view.vrTop = 1;
    view.vrBottom = -1;
    view.nearDistance = 1;
    Build();
    EXPECT_NEAR(view.nearUsed, std::tan(10 * kDeg), 1e-6);
    EXPECT_FLOAT_EQ(view.farLeft, -100);
}

TEST_F(CullTest, BoxesOutsideOnePlaneAreCulledInPlainAndMirroredViews)
{
    struct Case {
        const char* name;
        Vec3 at;
        int outside;
    } cases[] = {
        {"ahead", {0, 0, 50}, 0},
        {"behind", {0, 0, -5}, 1},
        {"beyond far", {0, 0, 1010}, 1},
        {"far left", {-200, 0, 50}, 1},
        {"straddling the left edge", {-29, 0, 50}, 0},
        {"above", {0, 100, 50}, 1},
    };
    for (int mirrored = 0; mirrored < 2; mirrored++) {
        SCOPED_TRACE(mirrored);
        view.mirrored = mirrored;
        // The mirror turns the camera's x axis over, as mirror views do.
        camera.cameraMatrix[0] = mirrored ? -1.0f : 1.0f;
        Build();
        const Vec3 inside = {0, 0, 50};
        for (const Plane& p : view.planes)
            EXPECT_GT(p.a * inside.x + p.b * inside.y + p.c * inside.z + p.d, 0) << "normal points out";
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            const Vec3 lo = {-1, -1, -1}, hi = {1, 1, 1};
            float world[16] = {1, 0, 0, k.at.x, 0, 1, 0, k.at.y, 0, 0, 1, k.at.z, 0, 0, 0, 1};
            EXPECT_EQ(ScnBoxOutsideFrustum(world, &lo, &hi, &view), k.outside);
            const Vec3 wlo = {k.at.x - 1, k.at.y - 1, k.at.z - 1}, whi = {k.at.x + 1, k.at.y + 1, k.at.z + 1};
            EXPECT_EQ(ScnAabbOutsideFrustum(&wlo, &whi, &view), k.outside);
        }
    }
}

TEST_F(CullTest, RotatedBoxesUseTheirLocalFrame)
{
    Build();
    // A long thin box at 50 m, 100 m along its local x, turned so that its
    // long axis points along the line of sight: it reaches into the view
    // from behind the camera.
    const Vec3 lo = {-100, -0.1f, -0.1f}, hi = {100, 0.1f, 0.1f};
    const float turned[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, -60, 0, 0, 0, 1};
    EXPECT_EQ(ScnBoxOutsideFrustum(turned, &lo, &hi, &view), 0);
    const float flat[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -60, 0, 0, 0, 1};
    EXPECT_EQ(ScnBoxOutsideFrustum(flat, &lo, &hi, &view), 1);
}

TEST_F(CullTest, ProjectionMapsTheFrustumOntoClipSpaceLookingAlongPlusZ)
{
    Build(16.0f / 9.0f);
    float p[16];
    ScnProjectionMatrix(&view, p); // column-major, as GL loads it
    auto ndc = [&](float x, float y, float z, float* out) {
        const float w = p[3] * x + p[7] * y + p[11] * z + p[15];
        for (int r = 0; r < 3; r++)
            out[r] = (p[r] * x + p[4 + r] * y + p[8 + r] * z + p[12 + r]) / w;
    };
    float o[3];
    const float n = view.nearUsed, f = view.farDistance;
    ndc(view.nearRight, view.nearTop, n, o); // near top-right corner
    EXPECT_NEAR(o[0], 1, 1e-4);
    EXPECT_NEAR(o[1], 1, 1e-4);
    EXPECT_NEAR(o[2], -1, 1e-4);
    ndc(view.farLeft, view.farBottom, f, o); // far bottom-left corner
    EXPECT_NEAR(o[0], -1, 1e-3);
    EXPECT_NEAR(o[1], -1, 1e-3);
    EXPECT_NEAR(o[2], 1, 1e-3);
}

TEST(ProjectedSize, MeasureAndLevelChoice)
{
    gRenderOptions = RenderOptions{};
    // detail 0, lodScale 0: m = 0.5 x 2 x 0.5 x 2 x s = s.
    const float r = 1.0f, fov = 90.0f; // tan(45) = 1: s = d
    EXPECT_NEAR(ScnProjectedMeasure(400, r, fov, 0), 400, 1e-3);
    EXPECT_GT(ScnProjectedMeasure(400.01f, r, fov, 0), 400);
    EXPECT_EQ(ScnProjectedMeasure(0, r, fov, 0), 0);
    EXPECT_NEAR(ScnProjectedMeasure(10, r, fov, 0.5f), 30, 1e-4);
    gRenderOptions.words[4].f = 1.0f;
    EXPECT_NEAR(ScnProjectedMeasure(10, r, fov, 0), 50, 1e-4);
    gRenderOptions = RenderOptions{};

    ModelLod lods[4]{};
    ModelInstance inst{};
    inst.lodCount = 4;
    for (int i = 0; i < 4; i++)
        inst.lods[i] = &lods[i];
    // Not increasing: the last level whose switch is below m wins.
    lods[1].switchDistance = 50;
    lods[2].switchDistance = 10;
    lods[3].switchDistance = 200;
    struct Case {
        float m;
        int lod;
    } cases[] = {{5, 0}, {10, 0}, {20, 2}, {60, 2}, {250, 3}};
    for (const Case& k : cases)
        EXPECT_EQ(ScnSelectLod(&inst, k.m), k.lod) << k.m;
}

// Collection of one box straight ahead under a 90-degree camera, where the
// projected-size measure m is distance / radius: at most 400 is drawn, as is
// a transparent instance from alpha 0.004; radius 0 never is. Each drawn
// instance takes its light-volume shade once, unless shadows are off.
TEST_F(CullTest, CollectionDropsTinyFarAndNearlyInvisibleInstances)
{
    MdlInit();
    camera.fov = 90;
    int box = 0;
    ASSERT_EQ(MdlCreateBox(&box, 1, 1, 1, 0, nullptr), 0);
    ModelInstance* inst = MdlFindInstance(box);
    const float r = inst->radius;
    ASSERT_GT(r, 0);
    struct Case {
        float measure, alpha, radius;
        bool drawn;
    } cases[] = {
        {400, 1, r, true},      {401, 1, r, false}, {100, 0.003f, r, false},
        {100, 0.004f, r, true}, {100, 1, 0, false}, {1, 1, r, true},
    };
    for (const Case& k : cases) {
        inst->radius = k.radius;
        MdlSetAlpha(box, k.alpha, 1);
        // The box's centre sits at its origin.
        MdlSetPosition(box, 0, 0, k.measure * r);
        inst->lightSampleTaken = 0;
        Build();
        ScnClearDrawList();
        ScnCollectInstances(&view, 0, 0, 0, 0);
        EXPECT_EQ(gDrawList.count > 0, k.drawn) << k.measure << " " << k.alpha << " " << k.radius;
        EXPECT_EQ(inst->lightSampleTaken != 0, k.drawn);
    }
    inst->radius = r;
    MdlSetAlpha(box, 1, 1);
    MdlSetPosition(box, 0, 0, 10);
    inst->lightSampleTaken = 0;
    gRenderOptions.words[10].i = 1;
    ScnClearDrawList();
    ScnCollectInstances(&view, 0, 0, 0, 0);
    EXPECT_GT(gDrawList.count, 0);
    EXPECT_EQ(inst->lightSampleTaken, 0) << "no shadows, no shade";
    gRenderOptions = RenderOptions{};
    MdlShutdown();
    ScnFreeDrawList();
}

// Draw-order fixtures: chunks with a key, class, depth and flags.
MeshChunk Chunk(int key, int drawClass, float depth, int flags = 0)
{
    MeshChunk c{};
    c.textureKey = key;
    c.draw.drawClass = drawClass;
    c.depth = depth;
    c.draw.flags = flags;
    return c;
}

TEST(DrawOrder, ComparatorsNeverSayEqual)
{
    MeshChunk a = Chunk(3, 0, 10), b = Chunk(3, 0, 10);
    MeshChunk *pa = &a, *pb = &b;
    EXPECT_EQ(ScnCompareByKeyDepth(&pa, &pb), 1);
    EXPECT_EQ(ScnCompareDrawOrder(&pa, &pb), 1);
    MeshChunk near = Chunk(3, 0, 1), far = Chunk(3, 0, 9), lowKey = Chunk(1, 0, 100);
    MeshChunk *pn = &near, *pf = &far, *pl = &lowKey;
    EXPECT_EQ(ScnCompareByKeyDepth(&pn, &pf), -1);
    EXPECT_EQ(ScnCompareByKeyDepth(&pl, &pn), -1);
}

TEST(DrawOrder, ListOrderedByClassGroupAndBlendDepth)
{
    std::vector<MeshChunk> chunks = {
        Chunk(7, 2, 5),                   // blended, near
        Chunk(7, 2, 50),                  // blended, far: before the near one
        Chunk(4, 0, 30),                  // opaque group of key 4 (nearest 20)
        Chunk(4, 0, 20),                  //
        Chunk(9, 0, 10),                  // opaque group of key 9 (nearest 10): first
        Chunk(5, 1, 1),                   // alpha-tested, after every opaque
        Chunk(6, 2, 2, MTL_CHUNK_STATIC), // static blended counts with alpha-tested
        Chunk(8, 0, 1, 0x10),             // flag bit 4: after the other opaque groups
    };
    ScnClearDrawList();
    for (MeshChunk& c : chunks)
        ASSERT_EQ(ScnAppendChunk(&c), 0);
    ScnSortDrawList();
    std::vector<MeshChunk*> want = {&chunks[4], &chunks[3], &chunks[2], &chunks[7],
                                    &chunks[6], &chunks[5], &chunks[1], &chunks[0]};
    ASSERT_EQ(gDrawList.count, 8);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(gDrawList.chunks[i], want[i]) << i;
    // Every chunk of a key run takes the depth of its nearest one.
    EXPECT_FLOAT_EQ(chunks[2].groupDepth, 20);
    EXPECT_FLOAT_EQ(chunks[3].groupDepth, 20);
    ScnFreeDrawList();
}

// The draw list must come out exactly as the two public comparators order it
// through ScnSortList, ties and equal depths included.
TEST(DrawOrder, LayersGoBeforeTheFirstBlendedEntryOrLast)
{
    struct Case {
        std::vector<int> classes;
        int at;
    } cases[] = {{{2, 2}, 0}, {{0, 1, 2}, 2}, {{0, 1, 1}, 3}, {{}, 0}};
    for (const Case& k : cases) {
        std::vector<MeshChunk> chunks;
        for (int c : k.classes)
            chunks.push_back(Chunk(1, c, 1));
        std::vector<MeshChunk*> list;
        for (MeshChunk& c : chunks)
            list.push_back(&c);
        const DrawList l = {list.data(), static_cast<int>(list.size()), static_cast<int>(list.size())};
        EXPECT_EQ(ScnLayersPosition(&l), k.at) << k.classes.size();
    }
}

TEST(DrawOrder, ListSortMatchesTheComparatorsOnTiedInput)
{
    std::mt19937 rng(11);
    const int flagChoices[] = {0, 1, 3, 7, 0x10, 0x11, MTL_CHUNK_STATIC, MTL_CHUNK_STATIC | 2};
    // Both zeros compare equal; negative keys and depths order below the rest.
    const float depthChoices[] = {0.0f, -0.0f, 1, 2, 3, 4, -1.5f};
    const int keyChoices[] = {0, 1, 2, 3, 4, 5, -7, 1 << 30};
    // Lists that mix the layer bit within a key, lists whose keys each keep
    // one, as a scene's do, and lists with a NaN depth among them.
    struct Case {
        int size;
        bool mixed, nan;
    } cases[] = {{2, true, false},     {3, true, false},   {17, true, false},  {300, true, false},
                 {3000, true, false},  {2, false, false},  {17, false, false}, {300, false, false},
                 {3000, false, false}, {300, false, true}, {300, true, true}};
    for (const Case& k : cases) {
        const int size = k.size;
        std::vector<MeshChunk> chunks;
        for (int i = 0; i < size; i++) {
            const int key = keyChoices[rng() % 8];
            int flags = flagChoices[rng() % 8];
            if (!k.mixed)
                flags = (flags & ~0x10) | (key & 1 ? 0x10 : 0);
            const float depth = k.nan && i % 50 == 7 ? std::nanf("") : depthChoices[rng() % 7];
            chunks.push_back(Chunk(key, static_cast<int>(rng() % 3), depth, flags));
        }
        std::vector<MeshChunk*> want;
        for (MeshChunk& c : chunks)
            want.push_back(&c);
        ReferenceDrawOrder(want);

        ScnClearDrawList();
        for (MeshChunk& c : chunks)
            ASSERT_EQ(ScnAppendChunk(&c), 0);
        ScnSortDrawList();
        ASSERT_EQ(gDrawList.count, size);
        for (int i = 0; i < size; i++)
            ASSERT_EQ(gDrawList.chunks[i], want[i])
                << size << (k.mixed ? " mixed" : "") << (k.nan ? " nan" : "") << " at " << i;
    }
    ScnFreeDrawList();
}

int CompareInts(const void* a, const void* b)
{
    return *static_cast<const int*>(a) < *static_cast<const int*>(b) ? -1 : 1;
}

TEST(DrawOrder, SortRangeSortsGroupedAndOddInputs)
{
    std::mt19937 rng(7);
    std::vector<std::vector<int>> inputs = {{}, {1}, {2, 1}, {3, 3, 3}};
    std::vector<int> grouped(20000); // long runs of equal keys, as the lists have
    for (size_t i = 0; i < grouped.size(); i++)
        grouped[i] = static_cast<int>(i / 1000);
    inputs.push_back(grouped);
    std::vector<int> reversed(grouped.rbegin(), grouped.rend());
    inputs.push_back(reversed);
    std::vector<int> random(5000);
    for (int& v : random)
        v = static_cast<int>(rng() % 50);
    inputs.push_back(random);
    for (std::vector<int> v : inputs) {
        std::vector<int> want = v;
        std::sort(want.begin(), want.end());
        ScnSortList(v.data(), v.size(), sizeof(int), CompareInts);
        EXPECT_EQ(v, want);
    }
}

TEST(DrawList, GrowsPastItsReserveAndKeepsEntries)
{
    ScnFreeDrawList();
    std::vector<MeshChunk> chunks(1000);
    ASSERT_EQ(ScnReserveDrawList(10), 0);
    for (MeshChunk& c : chunks)
        ASSERT_EQ(ScnAppendChunk(&c), 0);
    ASSERT_EQ(gDrawList.count, 1000);
    for (int i = 0; i < 1000; i++)
        ASSERT_EQ(gDrawList.chunks[i], &chunks[i]);
    ScnFreeDrawList();
}

TEST(Stats, QueryOnlyWhileOnAndWhenTheSplitAddsUp)
{
    ScnEnableStats(0);
    ScnResetStats();
    int tris = -1, batches[3] = {-1, -1, -1}, hm = -1, sw = -1, tex[3] = {-1, -1, -1};
    EXPECT_EQ(ScnQueryStats(&tris, batches, &hm, &sw, tex), 1);
    EXPECT_EQ(tris, -1) << "nothing written while off";
    ScnEnableStats(1);
    gRenderTriangles = 12;
    gRenderStats.batches[0] = 3;
    gRenderStats.textures[0] = 2;
    gRenderStats.distinctCount = 2;
    EXPECT_EQ(ScnQueryStats(&tris, batches, &hm, &sw, tex), 0);
    EXPECT_EQ(tris, 12);
    EXPECT_EQ(batches[0], 3);
    EXPECT_EQ(tex[0], 2);
    tex[0] = -1;
    gRenderStats.distinctCount = 3;
    EXPECT_EQ(ScnQueryStats(&tris, batches, &hm, &sw, tex), 1);
    EXPECT_EQ(tex[0], -1);
    ScnResetStats();
    EXPECT_EQ(gRenderTriangles, 0);
    EXPECT_EQ(gRenderStats.batches[0], 0);
    ScnEnableStats(0);
    MtlFreeStats();
}

} // namespace
