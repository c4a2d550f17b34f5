// The shadow mask's box: which lightmap texels can darken the mask, how far
// a shadow image reaches over a receiver box, and a world box on screen with
// the part behind the camera cut away.
#include "engine/scene/scn_mask_box.h"

#include "engine/scene/scn_cull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One DXT1 block: two RGB565 ends and sixteen 2-bit indices.
void Block(uint8_t* p, unsigned c0, unsigned c1, uint32_t bits)
{
    const uint8_t b[8] = {uint8_t(c0),   uint8_t(c0 >> 8),   uint8_t(c1),         uint8_t(c1 >> 8),
                          uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    std::memcpy(p, b, 8);
}

TEST(ScnMaskBox, OnlyTexelsThatAreNotWhiteMakeTheDarkBox)
{
    constexpr unsigned kWhite = 0xFFFF, kGrey = 0x7BEF;
    struct Case {
        const char* name;
        unsigned c0, c1;
        uint32_t bits;
        bool dark;
    } cases[] = {
        {"white end 0", kWhite, kGrey, 0x00000000u, false},
        {"white end 1", kGrey, kWhite, 0x55555555u, false},
        {"a grey end used once", kWhite, kGrey, 0x00000004u, true},
        {"a blend of two different ends", kWhite, kGrey, 0xAAAAAAAAu, true},
        {"the middle of two white ends", kWhite, kWhite, 0xAAAAAAAAu, false},
        {"transparent black of equal ends", kWhite, kWhite, 0xC0000000u, true},
    };
    for (const Case& c : cases) {
        // 8 x 8 texels: the case in the block at (1, 0), white elsewhere.
        std::vector<uint8_t> data(4 * 8);
        for (int b = 0; b < 4; b++)
            Block(&data[size_t(b) * 8], kWhite, kWhite, 0);
        Block(&data[8], c.c0, c.c1, c.bits);
        float box[4];
        ScnDxt1DarkBox(data.data(), 8, 8, box);
        if (!c.dark) {
            EXPECT_GE(box[0], box[2]) << c.name;
            continue;
        }
        // Texels 4..7 across and 0..3 down, a texel wider each side.
        EXPECT_FLOAT_EQ(box[0], 3.0f / 8) << c.name;
        EXPECT_FLOAT_EQ(box[2], 9.0f / 8) << c.name;
        EXPECT_FLOAT_EQ(box[1], -1.0f / 8) << c.name;
        EXPECT_FLOAT_EQ(box[3], 5.0f / 8) << c.name;
    }
    float box[4];
    ScnDxt1DarkBox(nullptr, 8, 8, box);
    EXPECT_GE(box[0], box[2]) << "no data, nothing dark";
}

// An image whose square covers x 9..11, z 19..21: straight down it reaches
// that square of a receiver box (with the filtering edge), slanted it moves
// with the height, lying flat along the ground it narrows nothing, and a box
// beside it is out of reach.
TEST(ScnMaskBox, AShadowReachesItsSquareAlongTheLight)
{
    ShadowObject s{};
    auto project = [&](float sy, float ty, float tz) {
        const float p[16] = {0.5f, sy, 0, -4.5f, 0, ty, tz, -9.5f, 0, 1, 0, 0, 0, 0, 0, 1};
        std::memcpy(s.projection, p, sizeof(p));
    };
    project(0, 0, 0.5f);
    Vec3 lo = {-100, 0, -100}, hi = {100, 0.1f, 100};
    ASSERT_EQ(ShwFootprint(&s, &lo, &hi), 0);
    EXPECT_NEAR(lo.x, 9 - 0.04f, 1e-4f);
    EXPECT_NEAR(hi.x, 11 + 0.04f, 1e-4f);
    EXPECT_NEAR(lo.z, 19 - 0.04f, 1e-4f);
    EXPECT_NEAR(hi.z, 21 + 0.04f, 1e-4f);
    EXPECT_EQ(lo.y, 0);
    EXPECT_FLOAT_EQ(hi.y, 0.1f);

    project(0.5f, 0, 0.5f);
    lo = {-100, 0, -100};
    hi = {100, 0.1f, 100};
    ASSERT_EQ(ShwFootprint(&s, &lo, &hi), 0);
    EXPECT_NEAR(lo.x, 9 - 0.1f - 0.04f, 1e-4f);
    EXPECT_NEAR(hi.x, 11 + 0.04f, 1e-4f);

    project(0, 0.5f, 0);
    lo = {-100, 0, -100};
    hi = {100, 0.1f, 100};
    ASSERT_EQ(ShwFootprint(&s, &lo, &hi), 0);
    EXPECT_EQ(lo.x, -100) << "a light along the ground";
    EXPECT_EQ(hi.z, 100) << "a light along the ground";

    project(0, 0, 0.5f);
    lo = {30, 0, -100};
    hi = {40, 0.1f, 100};
    EXPECT_EQ(ShwFootprint(&s, &lo, &hi), 1) << "beside the square";
}

// A camera at the origin looking along +z with a 90-degree view: a box ahead
// lands in the middle, one behind nowhere, one reaching behind the camera is
// cut at the near plane and spreads to the picture's edge.
TEST(ScnMaskBox, AWorldBoxOnScreenIsCutAtTheNearPlane)
{
    SceneView view{};
    view.nearUsed = 0.5f;
    // u = 0.5 x / z + 0.5, v = 0.5 y / z + 0.5 (target fractions).
    const float m[16] = {0.5f, 0, 0.5f, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(view.worldToScreen, m, sizeof(m));
    struct Case {
        const char* name;
        Vec3 lo, hi;
        ScreenBox expected; // with the box's deepest depth
    } cases[] = {
        {"ahead", {-2, -2, 8}, {2, 2, 16}, {36, 36, 64, 64, 16}},
        {"behind", {-1, -1, -12}, {1, 1, -10}, {0, 0, 0, 0, 0}},
        {"through the near plane", {-1, -1, -5}, {1, 1, 5}, {0, 0, 100, 100, 5}},
        {"beside the picture", {40, -1, 8}, {42, 1, 9}, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ScreenBox box = {0, 0, 0, 0};
        ScnScreenBoxAdd(&box, &view, &c.lo, &c.hi, 100, 100);
        EXPECT_EQ(box.x0, c.expected.x0) << c.name;
        EXPECT_EQ(box.y0, c.expected.y0) << c.name;
        EXPECT_EQ(box.x1, c.expected.x1) << c.name;
        EXPECT_EQ(box.y1, c.expected.y1) << c.name;
        EXPECT_EQ(box.depth, c.expected.depth) << c.name;
    }
    // Boxes add up.
    ScreenBox box = {0, 0, 0, 0};
    const Vec3 a = {-2, -2, 8}, b = {2, 2, 16}, c = {3, 3, 8}, d = {4, 4, 8};
    ScnScreenBoxAdd(&box, &view, &a, &b, 100, 100);
    ScnScreenBoxAdd(&box, &view, &c, &d, 100, 100);
    EXPECT_EQ(box.x0, 36);
    EXPECT_EQ(box.x1, 76);
    EXPECT_EQ(box.depth, 16);
}

// The mask pass culls with the view narrowed to its box: nothing whose
// picture reaches into the box may be culled (its shade would be lost), and
// what lands well clear of it is. Over a grid of small boxes in front of a
// camera, for a full-target view, a view on the target's right half (the
// box is in target pixels, the frustum in the view's own fractions) and a
// mirrored camera.
// A view of a camera somewhat turned and raised, as a chase camera over the
// road, on the part [x0, x0 + width] of a kW x kH target.
SceneView ChaseView(ViewCamera* camera, float x0, float width, int mirrored, int kW, int kH)
{
    *camera = ViewCamera{};
    camera->used = 1;
    camera->fov = 70;
    const float a = 0.4f, k = mirrored ? -1.0f : 1.0f;
    const float m[16] = {k * std::cos(a),  0, std::sin(a), 3,  0, 1, 0, 2,
                         -k * std::sin(a), 0, std::cos(a), -4, 0, 0, 0, 1};
    std::memcpy(camera->cameraMatrix, m, sizeof(m));
    SceneView view{};
    view.used = view.id = 1;
    view.camera = camera;
    view.mirrored = mirrored;
    view.x0 = x0;
    view.x1 = x0 + width;
    view.width = width;
    view.height = view.top = 1;
    view.nearDistance = 0.3f;
    view.farDistance = 500;
    ScnBuildFrustumAspect(&view, float(kW) / float(kH));
    return view;
}

// The world box of half-size half around the point p of the camera's frame.
void BoxAround(const ViewCamera& camera, const Vec3& p, float half, Vec3* lo, Vec3* hi)
{
    Vec3 w;
    Mat4TransformPoint(&w, reinterpret_cast<const Mat4*>(camera.cameraMatrix), &p);
    *lo = {w.x - half, w.y - half, w.z - half};
    *hi = {w.x + half, w.y + half, w.z + half};
}

TEST(ScnMaskBox, TheNarrowedViewCullsOnlyWhatLandsOutsideTheBox)
{
    constexpr int kW = 200, kH = 100;
    struct Case {
        const char* name;
        float x0, width;
        int mirrored;
        ScreenBox box;
    } cases[] = {
        {"whole target", 0, 1, 0, {60, 20, 130, 70}},
        {"right half", 0.5f, 0.5f, 0, {120, 10, 170, 45}},
        {"mirrored", 0, 1, 1, {20, 50, 90, 95}},
        {"box past the view's edges", 0, 1, 0, {-10, -5, 90, 140}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewCamera camera;
        const SceneView view = ChaseView(&camera, c.x0, c.width, c.mirrored, kW, kH);
        SceneView narrow = view;
        ScnNarrowFrustum(&narrow, c.box, kW, kH);
        int culled = 0, kept = 0;
        for (float x = -60; x <= 60; x += 3)
            for (float y = -10; y <= 20; y += 3)
                for (float z = 1; z <= 80; z += 4) {
                    Vec3 lo, hi;
                    BoxAround(camera, {x, y, z}, 0.5f, &lo, &hi);
                    if (ScnAabbOutsideFrustum(&lo, &hi, &view))
                        continue;
                    ScreenBox on = {0, 0, 0, 0};
                    ScnScreenBoxAdd(&on, &view, &lo, &hi, kW, kH);
                    // The screen box has a pixel of margin; two more keep
                    // the test off the edges' rounding.
                    const bool into =
                        on.x0 + 1 < c.box.x1 && on.x1 - 1 > c.box.x0 && on.y0 + 1 < c.box.y1 && on.y1 - 1 > c.box.y0;
                    const bool clear =
                        on.x0 > c.box.x1 + 2 || on.x1 < c.box.x0 - 2 || on.y0 > c.box.y1 + 2 || on.y1 < c.box.y0 - 2;
                    const bool out = ScnAabbOutsideFrustum(&lo, &hi, &narrow) != 0;
                    if (into) {
                        ASSERT_FALSE(out) << "a box reaching in at " << x << " " << y << " " << z;
                    }
                    if (clear) {
                        EXPECT_TRUE(out) << "a box well clear at " << x << " " << y << " " << z;
                    }
                    culled += out;
                    kept += !out;
                }
        EXPECT_GT(kept, 0);
        if (c.box.x0 > 0) {
            EXPECT_GT(culled, 0);
        }
    }
}

// The mask pass leaves out what lies wholly behind its deepest shade: a box
// reaching in front of the limit is kept, one wholly behind it culled; a
// limit at or past the far plane, none at all, or a broken one leave the view
// as it was.
TEST(ScnMaskBox, TheDepthLimitCullsOnlyWhatLiesWhollyBehindIt)
{
    constexpr int kW = 200, kH = 100;
    for (int mirrored : {0, 1}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "plain");
        ViewCamera camera;
        const SceneView view = ChaseView(&camera, 0, 1, mirrored, kW, kH);
        constexpr float kLimit = 40;
        SceneView limited = view;
        ScnLimitFrustumDepth(&limited, kLimit);
        int culled = 0, kept = 0;
        for (float x = -30; x <= 30; x += 5)
            for (float y = -5; y <= 10; y += 5)
                for (float z = 1; z <= 120; z += std::fabs(z - 42) < 6 ? 0.05f : 1.0f) {
                    Vec3 lo, hi;
                    BoxAround(camera, {x, y, z}, 1, &lo, &hi);
                    if (ScnAabbOutsideFrustum(&lo, &hi, &view))
                        continue;
                    // The box's depths along the view, as the mask's box
                    // takes them.
                    float nearest = INFINITY, deepest = -INFINITY;
                    for (int k = 0; k < 8; k++) {
                        const Vec3 c = {(k & 1) ? hi.x : lo.x, (k & 2) ? hi.y : lo.y, (k & 4) ? hi.z : lo.z};
                        Vec3 h;
                        Mat4TransformPoint(&h, reinterpret_cast<const Mat4*>(view.worldToScreen), &c);
                        nearest = std::min(nearest, h.z);
                        deepest = std::max(deepest, h.z);
                    }
                    ScreenBox on = {0, 0, 0, 0};
                    ScnScreenBoxAdd(&on, &view, &lo, &hi, kW, kH);
                    if (on.x0 < on.x1) {
                        EXPECT_NEAR(on.depth, deepest, 1e-3f);
                    }
                    const bool out = ScnAabbOutsideFrustum(&lo, &hi, &limited) != 0;
                    if (nearest <= kLimit) {
                        ASSERT_FALSE(out) << "a box reaching in front at " << x << " " << y << " " << z;
                    }
                    if (nearest > kLimit + 0.2f) {
                        EXPECT_TRUE(out) << "a box behind at " << x << " " << y << " " << z;
                    }
                    culled += out;
                    kept += !out;
                }
        EXPECT_GT(culled, 0);
        EXPECT_GT(kept, 0);
        for (float depth : {500.0f, 800.0f, 0.0f, INFINITY, NAN}) {
            SceneView same = view;
            ScnLimitFrustumDepth(&same, depth);
            EXPECT_EQ(std::memcmp(same.planes, view.planes, sizeof(view.planes)), 0) << depth;
        }
    }
}

} // namespace
