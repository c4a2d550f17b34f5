// The effects without a GL context: the WSS reader against every cut of the
// demo windscreen, trail cells and slots, flare facing, name-tag fades
// through a recorder of the GUI's raw calls, and the quads of the draw
// systems.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/maths.h"
#include "engine/core/random.h"
#include "engine/render/img_file.h"
#include "engine/scene/fx_flares.h"
#include "engine/scene/fx_rain.h"
#include "engine/scene/fx_sprites.h"
#include "engine/scene/fx_trails.h"
#include "engine/scene/scn_view.h"
#include "tests/support/temp_folder.h"
#include "tools/modelgen/description.h"
#include "tools/modelgen/effect_files.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class FxEffects : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MthRandomSeed(5);
        // A small texture for trails and draw systems: 4 x 2, every texel
        // its own colour.
        uint8_t px[4 * 2 * 4];
        for (int i = 0; i < 32; i++)
            px[i] = static_cast<uint8_t>(i * 8);
        ASSERT_EQ(ImgWrite("tex.tga", IMG_WRITE_TGA, 32, px, 4, 2, 0, IMG_ORDER_RGBA, 0), 0);
    }
    void TearDown() override
    {
        RainDestroyAll();
        FxTrailDeleteAll();
        FxFlareDeleteAll();
        FxTagDeleteAll();
        FxSpriteDeleteAll();
        FxTagSetDrawHooks(nullptr);
        TempFolderTest::TearDown();
    }
};

// The demo bike's windscreen as modelgen writes it.
std::vector<uint8_t> DemoWss()
{
    MdgItem item;
    std::string error;
    EXPECT_EQ(
        MdgLoadItem(MORVALE_SOURCE_DIR "/data/bikes/demo1000/modelgen.txt", MORVALE_SOURCE_DIR "/data", &item, &error),
        0)
        << error;
    std::vector<uint8_t> bytes;
    for (const MdgWssFile& f : item.wsss)
        for (const MdgScene& s : item.edfs[f.edf].scenes)
            if (s.name == f.scene) {
                EXPECT_EQ(MdgWssBytes(s, f.nodes, &bytes, &error), 0) << error;
            }
    return bytes;
}

TEST_F(FxEffects, TheDemoWindscreenReadsWholeAndNoCutOfIt)
{
    const std::vector<uint8_t> wss = DemoWss();
    ASSERT_GT(wss.size(), 8u);
    RainPart* parts = nullptr;
    int count = 0;
    ASSERT_EQ(RainReadWss(wss.data(), static_cast<int>(wss.size()), &parts, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(parts[0].name, "screen");
    ASSERT_EQ(parts[0].triangleCount, 2);
    // Its drops gather on the side facing forward and up.
    for (int t = 0; t < 2; t++) {
        EXPECT_LT(parts[0].triangles[t].normal[1], -0.5f);
        EXPECT_LT(parts[0].triangles[t].normal[2], -0.3f);
    }
    RainFreeParts(parts, count);
    for (size_t cut = 0; cut < wss.size(); cut++) {
        // A copy of exactly the cut bytes, so that a read past them trips
        // the address sanitizer.
        std::vector<uint8_t> head(wss.begin(), wss.begin() + static_cast<long>(cut));
        ASSERT_EQ(RainReadWss(head.data(), static_cast<int>(cut), &parts, &count), 1) << cut;
        EXPECT_EQ(parts, nullptr);
        EXPECT_EQ(count, 0);
        std::ofstream(("cut.wss")).write(reinterpret_cast<const char*>(head.data()), static_cast<long>(cut));
        int h = -1;
        ASSERT_EQ(RainLoad(&h, "cut.wss", "", 0, nullptr), 1) << cut;
        EXPECT_EQ(h, 0);
    }
    // Counts that overrun the bytes, one way or another.
    std::vector<uint8_t> bad = wss;
    const int32_t huge = 0x7FFFFFFF, negative = -1;
    std::memcpy(&bad[4], &huge, 4);
    EXPECT_EQ(RainReadWss(bad.data(), static_cast<int>(bad.size()), &parts, &count), 1);
    std::memcpy(&bad[4], &negative, 4);
    EXPECT_EQ(RainReadWss(bad.data(), static_cast<int>(bad.size()), &parts, &count), 1);
    bad = wss;
    std::memcpy(&bad[108], &huge, 4);
    EXPECT_EQ(RainReadWss(bad.data(), static_cast<int>(bad.size()), &parts, &count), 1);
}

TEST_F(FxEffects, TheDemoWindscreenGetsWetRidingForward)
{
    const std::vector<uint8_t> wss = DemoWss();
    std::ofstream("screen.wss").write(reinterpret_cast<const char*>(wss.data()), static_cast<long>(wss.size()));
    int h = 0;
    ASSERT_EQ(RainLoad(&h, "screen.wss", "", 0, nullptr), 0);
    const float riding[3] = {0, 0, 15}, wind[3] = {0, 0, 0};
    RainSetState(h, kIdentity, riding, 0, 1, wind);
    for (int i = 0; i < 60; i++)
        RainUpdateAll(30);
    int alive = 0;
    for (int i = 0; i < RAIN_DROPS; i++)
        alive += RainGetDrops(h)[i].alive;
    EXPECT_GT(alive, 20);
    // Riding backwards the screen stays dry.
    RainClear(h);
    const float reversing[3] = {0, 0, -15};
    RainSetState(h, kIdentity, reversing, 0, 1, wind);
    for (int i = 0; i < 30; i++)
        RainUpdateAll(30);
    alive = 0;
    for (int i = 0; i < RAIN_DROPS; i++)
        alive += RainGetDrops(h)[i].alive;
    EXPECT_EQ(alive, 0);
}

// ---- Trails -------------------------------------------------------------------

TrailPoint Segment(float x0, float z0, float x1, float z1)
{
    TrailPoint p{};
    p.start[0] = x0;
    p.start[2] = z0;
    p.end[0] = x1;
    p.end[2] = z1;
    p.startWidth = p.endWidth = 0.2f;
    p.startUp[1] = p.endUp[1] = 1;
    p.startColour = 0xFF0000FFu;
    p.endColour = 0xFF00FF00u;
    p.length = std::hypot(x1 - x0, z1 - z0);
    return p;
}

// Leaf count and segment counts up the tree agree with the lists.
void ExpectCountsConsistent(const TrailSet* t)
{
    for (int n = 0; n < t->nodeCount; n++) {
        const TrailNode& node = t->nodes[n];
        int sum = 0;
        if (node.leaf) {
            for (int s = node.head; s >= 0; s = t->segments[s].next)
                sum++;
        } else {
            for (int c : node.children)
                if (c >= 0)
                    sum += t->nodes[c].count;
        }
        EXPECT_EQ(node.count, sum) << "node " << n;
    }
}

TEST_F(FxEffects, TrailCellsFollowTheirSegments)
{
    const float lo[3] = {0, 0, 0}, hi[3] = {4000, 100, 3000};
    int set = 0;
    ASSERT_EQ(FxTrailCreate(&set, 4000, "tex.tga", 2, lo, hi, 100, 0), 0);
    const TrailSet* t = FxTrailGet(set);
    // x splits 6 times, z 5, y never: leaves of 62.5 x 100 x 93.75.
    int leaves = 0;
    for (int n = 0; n < t->nodeCount; n++) {
        const TrailNode& node = t->nodes[n];
        if (!node.leaf)
            continue;
        leaves++;
        EXPECT_FLOAT_EQ(node.corners[7][0] - node.corners[0][0], 62.5f);
        EXPECT_FLOAT_EQ(node.corners[7][1] - node.corners[0][1], 100);
        EXPECT_FLOAT_EQ(node.corners[7][2] - node.corners[0][2], 93.75f);
    }
    EXPECT_EQ(leaves, 64 * 32);

    // Slot 5 written twice in different cells moves between their lists.
    TrailPoint a = Segment(10, 10, 12, 10), b = Segment(3000, 2000, 3001, 2000);
    ASSERT_EQ(FxTrailAddPoint(set, 5, &a), 0);
    const int first = t->segments[5].cell;
    ASSERT_EQ(FxTrailAddPoint(set, 5, &b), 0);
    EXPECT_NE(t->segments[5].cell, first);
    EXPECT_EQ(t->nodes[first].count, 0);
    EXPECT_EQ(t->nodes[0].count, 1);
    ExpectCountsConsistent(t);
    // A midpoint on the boundary x = 62.5 goes to the lower slot's child.
    TrailPoint edge = Segment(62, 10, 63, 10);
    ASSERT_EQ(FxTrailAddPoint(set, 6, &edge), 0);
    EXPECT_FLOAT_EQ(t->nodes[t->segments[6].cell].corners[7][0], 62.5f);
    // Outside every cell: not filed, 1.
    TrailPoint away = Segment(5000, 10, 5001, 10);
    EXPECT_EQ(FxTrailAddPoint(set, 7, &away), 1);
    EXPECT_EQ(t->segments[7].cell, -1);
    // Clearing: a written slot leaves its cell, a never-written one is
    // only zeroed.
    EXPECT_EQ(FxTrailAddPoint(set, 5, nullptr), 0);
    EXPECT_EQ(FxTrailAddPoint(set, 9, nullptr), 0);
    EXPECT_EQ(t->segments[5].used, 0);
    EXPECT_EQ(t->nodes[0].count, 1);
    ExpectCountsConsistent(t);

    // Only cells inside the view: a plane keeping x >= 1000 drops slot 6.
    ASSERT_EQ(FxTrailAddPoint(set, 5, &b), 0);
    SceneView v{};
    int slots[8];
    EXPECT_EQ(FxTrailCollect(set, &v, slots, 8), 2);
    v.planes[0] = Plane{1, 0, 0, -1000};
    ASSERT_EQ(FxTrailCollect(set, &v, slots, 8), 1);
    EXPECT_EQ(slots[0], 5);
}

TEST_F(FxEffects, TrailSlotsAndSetsOutsideTheirRangeAreRefused)
{
    int set = 0;
    ASSERT_EQ(FxTrailCreate(&set, 8, "tex.tga", 1, nullptr, nullptr, 0, 0), 0);
    TrailPoint p = Segment(0, 0, 1, 0);
    EXPECT_EQ(FxTrailAddPoint(set, -1, &p), 1);
    EXPECT_EQ(FxTrailAddPoint(set, 8, &p), 1);
    EXPECT_EQ(FxTrailAddPoint(set, 7, &p), 0);
    // Without a box every used segment is drawn, in slot order, whatever
    // the view.
    EXPECT_EQ(FxTrailAddPoint(set, 2, &p), 0);
    SceneView v{};
    v.planes[0] = Plane{1, 0, 0, -1000};
    int slots[8];
    ASSERT_EQ(FxTrailCollect(set, &v, slots, 8), 2);
    EXPECT_EQ(slots[0], 2);
    EXPECT_EQ(slots[1], 7);
    // Replacing all: the count cut to the capacity.
    std::vector<TrailPoint> many(20, p);
    EXPECT_EQ(FxTrailSetPoints(set, 20, many.data()), 0);
    EXPECT_EQ(FxTrailCollect(set, &v, slots, 8), 8);

    const float lo[3] = {0, 0, 0}, hi[3] = {100, 100, 100};
    int refused = -1;
    struct Case {
        const char* what;
        int capacity;
        const char* texture;
        float cell;
    } cases[] = {{"capacity 0", 0, "tex.tga", 10},
                 {"cell size 0", 8, "tex.tga", 0},
                 {"cell size not finite", 8, "tex.tga", NAN},
                 {"a tree past the node cap", 8, "tex.tga", 0.001f},
                 {"no image", 8, "missing.tga", 10}};
    for (const Case& c : cases) {
        refused = -1;
        EXPECT_EQ(FxTrailCreate(&refused, c.capacity, c.texture, 1, lo, hi, c.cell, 0), 1) << c.what;
        EXPECT_EQ(refused, 0) << c.what;
    }
    // Ten sets at most.
    int made = 1;
    for (int i = 0; i < 9; i++)
        made &= FxTrailCreate(&refused, 4, "tex.tga", 1, nullptr, nullptr, 0, 0) == 0;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(FxTrailCreate(&refused, 4, "tex.tga", 1, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(refused, 0);
}

TEST_F(FxEffects, TrailCornersAndTextureCoordinates)
{
    int set = 0;
    ASSERT_EQ(FxTrailCreate(&set, 4, "tex.tga", 2, nullptr, nullptr, 0, 0), 0);
    // Along +x with up +y: the side is up x d = -z.
    TrailPoint p = Segment(0, 0, 1, 0);
    p.distance = 3;
    p.length = 1;
    ASSERT_EQ(FxTrailAddPoint(set, 0, &p), 0);
    const TrailQuad& s = FxTrailGet(set)->segments[0];
    EXPECT_FLOAT_EQ(s.corners[0][2], -0.1f);
    EXPECT_FLOAT_EQ(s.corners[1][2], 0.1f);
    EXPECT_FLOAT_EQ(s.corners[2][0], 1);
    EXPECT_FLOAT_EQ(s.uv[0][1], 1.5f);
    EXPECT_FLOAT_EQ(s.uv[2][1], 2.0f);
    // A previous centre turns the start's cross-section.
    p.hasPrevious = 1;
    p.previous[2] = -1;
    ASSERT_EQ(FxTrailAddPoint(set, 1, &p), 0);
    const TrailQuad& turned = FxTrailGet(set)->segments[1];
    EXPECT_FLOAT_EQ(turned.corners[0][0], 0.1f);
    EXPECT_NEAR(turned.corners[0][2], 0, 1e-7f);
}

// ---- Flares ---------------------------------------------------------------------

// A view from the camera at eye looking along +z.
struct CameraView {
    ViewCamera camera{};
    SceneView view{};
    explicit CameraView(Vec3 eye, float fov = 60)
    {
        Mat4Identity(reinterpret_cast<Mat4*>(camera.cameraMatrix));
        camera.cameraMatrix[3] = eye.x;
        camera.cameraMatrix[7] = eye.y;
        camera.cameraMatrix[11] = eye.z;
        Mat4InverseRigid(reinterpret_cast<Mat4*>(camera.viewMatrix), reinterpret_cast<Mat4*>(camera.cameraMatrix));
        camera.fov = fov;
        camera.used = 1;
        view.camera = &camera;
    }
};

TEST_F(FxEffects, FlaresShowOnlyFacingTheCamera)
{
    // Twelve points: the set keeps them all.
    std::vector<FlarePoint> points(12);
    for (int i = 0; i < 12; i++)
        points[static_cast<size_t>(i)] = FlarePoint{{static_cast<float>(i), 0, 10}, {0, 0, -1}, 2};
    int set = 0;
    ASSERT_EQ(FxFlareCreate(&set, 12, "tex.tga"), 0);
    ASSERT_EQ(FxFlareSetPoints(set, points.data()), 0);
    CameraView cam({0, 0, 0});
    FxFlareDraw(&cam.view);
    const SpriteSystem* s = FxSpriteFind(FxFlareSpriteSystem(set));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 12);
    // Point 0 faces the camera at 60 degrees, point 1 away, point 2 side-on
    // (dot below 0.1), point 3 is closer than 0.6.
    const float c60 = 0.5f, s60 = std::sqrt(3.0f) / 2;
    points[0] = FlarePoint{{0, 0, 10}, {s60, 0, -c60}, 2};
    points[1] = FlarePoint{{1, 0, 10}, {0, 0, 1}, 2};
    points[2] = FlarePoint{{2, 0, 10}, {1, 0, 0}, 2};
    points[3] = FlarePoint{{0, 0, 0.5f}, {0, 0, -1}, 2};
    ASSERT_EQ(FxFlareSetPoints(set, points.data()), 0);
    FxFlareDraw(&cam.view);
    EXPECT_TRUE(s->flags & FX_SPRITE_UNLIT);
    // 12 - 3 turned away or too near; the rest all drawn.
    ASSERT_EQ(s->count, 9);
    EXPECT_NEAR(s->particles[0].size, 1.0f, 1e-5f);
    EXPECT_NEAR(s->particles[0].position[2], 10 - 0.6f, 1e-5f);
    EXPECT_EQ(s->particles[0].colour, 0xFFFFFFFFu);
    // Hidden: nothing drawn, points kept.
    ASSERT_EQ(FxFlareSetHidden(set, 1), 0);
    FxFlareDraw(&cam.view);
    EXPECT_EQ(s->count, 0);
    FxFlareSetHidden(set, 0);
    FxFlareDraw(&cam.view);
    EXPECT_EQ(s->count, 9);
    EXPECT_EQ(FxFlareSetHidden(set + 1, 1), 1);
    EXPECT_EQ(FxFlareDelete(set), 0);
    EXPECT_EQ(FxFlareDelete(set), 1);
}

// ---- Name tags ------------------------------------------------------------------

struct TagCall {
    char kind; // 't' text, 'r' rectangle
    uint32_t colour;
    std::string text;
    float x1, x2;
};
std::vector<TagCall> gTagCalls;
int gFontRefs;

const FxTagDrawHooks kRecorder = {
    [](int* h, const char* file) {
        *h = 0;
        if (std::strcmp(file, "missing.fnt") == 0)
            return 1;
        gFontRefs++;
        *h = 3;
        return 0;
    },
    [](int) {
        gFontRefs--;
        return 0;
    },
    [](float* w, int, float height, float, const char* text) {
        *w = height * 0.5f * static_cast<float>(std::strlen(text));
        return 0;
    },
    [](int, float x, float, float, float, float, float, uint32_t colour, const char* text) {
        gTagCalls.push_back({'t', colour, text, x, 0});
        return 0;
    },
    [](float x1, float, float x2, float, float, uint32_t colour) {
        gTagCalls.push_back({'r', colour, "", x1, x2});
        return 0;
    },
};

TEST_F(FxEffects, NameTagsFadeWithDistance)
{
    FxTagSetDrawHooks(&kRecorder);
    gFontRefs = 0;
    int refused = -1;
    EXPECT_EQ(FxTagSetCreate(&refused, "missing.fnt", 0, 0, 0, 0), 1);
    EXPECT_EQ(refused, 0);
    // Near 10, fade-in 5, no far: hidden below 10 f, fading in to 15 f.
    int set = 0, tag = 0;
    ASSERT_EQ(FxTagSetCreate(&set, "tag.fnt", 10, 5, 0, 0), 0);
    ASSERT_EQ(FxTagAdd(set, &tag), 0);
    struct Case {
        float distance, fov;
        int alpha; // -1: not drawn
    } cases[] = {{9.9f, 60, -1},
                 {12.5f, 60, 127},
                 {15.5f, 60, 255},
                 {1000, 60, 255},
                 // Zoomed in: f grows, so a tag stays fully visible farther.
                 {20, 30, -1}};
    for (const Case& c : cases) {
        gTagCalls.clear();
        const float at[3] = {0, 0, c.distance};
        ASSERT_EQ(FxTagSet(set, tag, at, 1, "Rider", 0xFFFFFFFFu, 0x80000000u), 0);
        CameraView cam({0, 0, 0}, c.fov);
        FxTagDraw(&cam.view);
        if (c.alpha < 0) {
            EXPECT_TRUE(gTagCalls.empty()) << c.distance;
            continue;
        }
        ASSERT_EQ(gTagCalls.size(), 2u) << c.distance;
        EXPECT_EQ(gTagCalls[0].kind, 'r');
        EXPECT_EQ(gTagCalls[1].kind, 't');
        EXPECT_NEAR(static_cast<int>(gTagCalls[1].colour >> 24), c.alpha, 1) << c.distance;
        EXPECT_NEAR(static_cast<int>(gTagCalls[0].colour >> 24), c.alpha * 128 / 255, 1) << c.distance;
        // Centred: text from -w / 2, the box a quarter size wider each side.
        EXPECT_FLOAT_EQ(gTagCalls[1].x1, -1.25f);
        EXPECT_FLOAT_EQ(gTagCalls[0].x1, -1.5f);
    }
    // Far 100 with fade-out 20: fading out beyond 80, gone past 100.
    int far = 0, ftag = 0;
    ASSERT_EQ(FxTagSetCreate(&far, "tag.fnt", 0, 0, 100, 20), 0);
    ASSERT_EQ(FxTagAdd(far, &ftag), 0);
    FxTagSetShow(set, 0);
    for (const auto& [d, alpha] : {std::pair{50.0f, 255}, {90.0f, 127}, {101.0f, -1}}) {
        gTagCalls.clear();
        const float at[3] = {0, 0, d};
        FxTagSet(far, ftag, at, 1, "Far", 0xFF00FF00u, 0);
        CameraView cam({0, 0, 0});
        FxTagDraw(&cam.view);
        if (alpha < 0) {
            EXPECT_TRUE(gTagCalls.empty()) << d;
            continue;
        }
        // A background of alpha 0: the text alone.
        ASSERT_EQ(gTagCalls.size(), 1u) << d;
        EXPECT_NEAR(static_cast<int>(gTagCalls[0].colour >> 24), alpha, 1) << d;
    }
    // An empty text draws nothing; a long one is cut at 99 characters.
    gTagCalls.clear();
    const float at[3] = {0, 0, 50};
    FxTagSet(far, ftag, at, 1, "", 0xFFFFFFFFu, 0xFFFFFFFFu);
    CameraView cam({0, 0, 0});
    FxTagDraw(&cam.view);
    EXPECT_TRUE(gTagCalls.empty());
    const std::string longText(150, 'x');
    FxTagSet(far, ftag, at, 1, longText.c_str(), 0xFFFFFFFFu, 0);
    FxTagDraw(&cam.view);
    ASSERT_EQ(gTagCalls.size(), 1u);
    EXPECT_EQ(gTagCalls[0].text.size(), 99u);
    // Bad handles, and the fonts given back.
    EXPECT_EQ(FxTagSet(far, ftag + 1, at, 1, "x", 0, 0), 1);
    EXPECT_EQ(FxTagRemove(far, ftag), 0);
    EXPECT_EQ(FxTagRemove(far, ftag), 1);
    EXPECT_EQ(FxTagSetDelete(far), 0);
    EXPECT_EQ(FxTagSetDelete(set), 0);
    EXPECT_EQ(FxTagSetDelete(set), 1);
    EXPECT_EQ(gFontRefs, 0);
}

// ---- Draw-system quads --------------------------------------------------------------

TEST_F(FxEffects, DrawSystemQuadsAndSlots)
{
    int h = -1;
    EXPECT_EQ(FxSpriteCreate(&h, 0), 1);
    EXPECT_EQ(h, 0);
    ASSERT_EQ(FxSpriteCreate(&h, 1000), 0);
    std::vector<SpriteParticle> many(1500);
    ASSERT_EQ(FxSpriteSetParticles(h, many.data(), 1500), 0);
    SpriteSystem* s = FxSpriteFind(h);
    EXPECT_EQ(s->count, 1000);
    EXPECT_EQ(FxSpriteSetTexture(h, "missing.tga", 2), 1);
    EXPECT_FALSE(s->flags & FX_SPRITE_TEXTURED);

    SpriteParticle p{};
    p.position[0] = 1;
    p.size = 2;
    p.textureSlot = 200;
    float c[12], uv[8];
    // Facing an unturned camera: corners at -x+y, -x-y, +x-y, +x+y.
    FxSpriteCorners(s, &p, kIdentity, c, uv);
    const float facing[12] = {0, 1, 0, 0, -1, 0, 2, -1, 0, 2, 1, 0};
    for (int i = 0; i < 12; i++)
        EXPECT_FLOAT_EQ(c[i], facing[i]) << i;
    // Slot count 2: byte 200 picks variant 3, u from 0.75 to 1.
    ASSERT_EQ(FxSpriteSetTexture(h, "tex.tga", 2), 0);
    FxSpriteCorners(s, &p, kIdentity, c, uv);
    const float quarter[8] = {0.75f, 0, 0.75f, 1, 1, 1, 1, 0};
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(uv[i], quarter[i]) << i;
    // Slot count 0: the whole texture.
    ASSERT_EQ(FxSpriteSetTexture(h, "tex.tga", 0), 0);
    FxSpriteCorners(s, &p, kIdentity, c, uv);
    const float whole[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    for (int i = 0; i < 8; i++)
        EXPECT_FLOAT_EQ(uv[i], whole[i]) << i;
    // Oriented across +y: the quad lies flat.
    FxSpriteSetOriented(h);
    p.direction[1] = 1;
    FxSpriteCorners(s, &p, kIdentity, c, uv);
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(c[3 * k + 1], 0, 1e-6f) << k;
    // Stretched (winning over oriented) along +x with scale 0.5: from the
    // tail half a unit behind to half a size ahead of P; without motion
    // the corners stay finite.
    FxSpriteSetFacing(h, 0.5f);
    p.direction[0] = 1;
    p.direction[1] = 0;
    FxSpriteCorners(s, &p, kIdentity, c, uv);
    EXPECT_FLOAT_EQ(c[0], 2);
    EXPECT_FLOAT_EQ(c[3], -0.5f);
    EXPECT_FLOAT_EQ(c[1] - c[10], 2);
    p.direction[0] = 0;
    FxSpriteCorners(s, &p, kIdentity, c, uv);
    for (float v : c)
        EXPECT_TRUE(std::isfinite(v));

    // Checksums: from the system and from the file agree.
    int fromSystem = 0, fromFile = 0, plain = -1, nothing = -1;
    ASSERT_EQ(FxSpriteTextureChecksum(h, &fromSystem), 0);
    ASSERT_EQ(FxSpriteFileChecksum("tex.tga", 0, 1, 0.5f, &fromFile), 0);
    EXPECT_EQ(fromSystem, fromFile);
    EXPECT_NE(fromFile, 0);
    int untextured = 0;
    ASSERT_EQ(FxSpriteCreate(&untextured, 4), 0);
    FxSpriteTextureChecksum(untextured, &plain);
    EXPECT_EQ(plain, 0);
    FxSpriteFileChecksum("", 3, 0, 0, &nothing);
    EXPECT_EQ(nothing, 0);
    EXPECT_EQ(FxSpriteTextureChecksum(99, &plain), 1);
    EXPECT_EQ(FxSpriteDelete(untextured), 0);
    EXPECT_EQ(FxSpriteDelete(untextured), 1);
}

} // namespace
