// The pictures rendered from inside the demo scene, made through EngineCall
// as the game makes them: the bike's and rider's projected shadows on the
// road, a mirror on a turned node, the circuit's video wall, a cube render
// texture on the bike, and the view's post effects (sprite quads and
// rain-drop refraction) with their checksums. MORVALE_UPDATE_GOLDEN=1 (never
// set in CI) rewrites the stored pictures on purpose: look at them before
// committing.
#include "tools/scenerender/scene_render.h"

#include "tests/engine/scene/mdl_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/scenerender/golden_frame.h"

#include "engine/physics/track_surface.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_stack.h"
#include "engine/render/rt_target.h"
#include "engine/render/tex_object.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_terrain.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_effects.h"
#include "engine/scene/scn_mask_box.h"
#include "engine/scene/scn_mirrors.h"
#include "engine/scene/shw_shadows.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"
#include "tools/modelgen/description.h"
#include "tools/modelgen/model_writer.h"
#include "tools/modelgen/track_model.h"
#include "tools/trackgen/circuit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kGenerated = std::string(MORVALE_BINARY_DIR) + "/generated/";
const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/views_";
constexpr int kW = 320, kH = 240;
constexpr int kTolerance = 8;
constexpr double kShare = 0.01;

using Frame = std::vector<uint8_t>;

using Change = SrChange;

Change Compare(const Frame& before, const Frame& after)
{
    return SrCompare(before, after, kW, kH, kTolerance);
}

std::vector<uint8_t> ReadTexture(GLenum target, GLuint texture, GLenum face, int width, int height)
{
    std::vector<uint8_t> px(size_t(width) * height * 4);
    if (target == GL_TEXTURE_2D) {
        GlBindTexture(static_cast<int>(texture));
        gGlProcs.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        GlBindTexture(0);
    } else {
        gGlProcs.glBindTexture(target, texture);
        gGlProcs.glGetTexImage(face, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        gGlProcs.glBindTexture(target, 0);
    }
    return px;
}

// Pixels of a picture whose colour is clearly the given primary (0 red,
// 1 green, 2 blue).
int CountPrimary(const std::vector<uint8_t>& px, int channel)
{
    int n = 0;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const int v = px[i + channel], o1 = px[i + (channel + 1) % 3], o2 = px[i + (channel + 2) % 3];
        n += v > 60 && v > 2 * o1 && v > 2 * o2;
    }
    return n;
}

// Clears the current face of a target set's main target to a marker
// colour.
void Mark(TargetSet* set, int face, float r, float g, float b)
{
    ASSERT_EQ(RtPushRenderTexture(set), 0);
    RtSelectFace(face);
    GlSetClearColor(r, g, b);
    GlClearColorDepth();
    RtResolveCurrent();
    RtUnbind();
}

constexpr auto& Edf = MdlFixtureEdf;

// A flat 30 m square of grey road around (x, y, z) whose chunks take the
// projected shadows.
std::string ShadowGround(float x, float y, float z)
{
    const std::string desc = "map ground.map\ntexture road 8 8 solid 120 120 125\nmaterial road road 1 1 1\n"
                             "scene objects\n" +
                             MdlFixtureSurfaces("road static");
    return MdlFixtureGround(x, y, z, 30, desc);
}

// A solid square image (RGBA) for sprites.
void WriteImage(const std::string& path, int size, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    std::vector<uint8_t> px(size_t(size) * size * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    ASSERT_EQ(SrWriteTga(path.c_str(), px, size, size), 0);
}

class SceneViewsTest : public SrSceneTest {
protected:
    SceneViewsTest() : SrSceneTest(kW, kH, kGenerated) {}
    void TearDown() override
    {
        int handle = 0;
        while (HndGetAt(gShadows, 0, &handle))
            EngShwDelete(handle);
        while (HndGetAt(gShadowsSingle, 0, &handle))
            EngShwDeleteSingle(handle);
        int words[RENDER_OPTION_WORDS] = {};
        EngGlSetRenderOptions(words);
        if (rider_)
            EngMdlDelete(rider_);
        if (ground_)
            EngMdlDelete(ground_);
        SrSceneTest::TearDown();
    }
    void Option(int word, int value)
    {
        words_[word] = value;
        EngGlSetRenderOptions(words_);
    }
    // The demo rider seated on the bike.
    void SeatRider()
    {
        const std::string path = kGenerated + "rider/riders/demo_racer/demo_racer.edf";
        ASSERT_EQ(EngMdlCreateFromFileSimple(&rider_, path.c_str(), nullptr, 0), 0);
        const float at[16] = {1, 0, 0, scene_.spot[0],         0, 1, 0, scene_.spot[1] + 0.83f,
                              0, 0, 1, scene_.spot[2] + 0.46f, 0, 0, 0, 1};
        EngMdlSetMatrix(rider_, at);
    }
    // A flat road of static chunks under the bike in place of the circuit,
    // for heights above the ground that are known exactly.
    void UseShadowGround()
    {
        Write("ground.map", ShadowGround(scene_.spot[0], scene_.spot[1], scene_.spot[2]));
        ASSERT_EQ(EngMdlCreateFromFileSimple(&ground_, "ground.map", nullptr, 0), 0);
        EngMdlSetHidden(scene_.track, 1);
    }
    std::string BikePath() const { return kGenerated + "bikes/demo1000/demo1000.edf"; }
    std::string RiderPath() const { return kGenerated + "rider/riders/demo_racer/demo_racer.edf"; }
    int rider_ = 0, ground_ = 0;
    int words_[RENDER_OPTION_WORDS] = {};
};

// Off the circuit the bike stands on the land, which the terrain draws: its
// two-level shadow darkens the grass there and nothing else.
TEST_F(SceneViewsTest, TheBikesShadowFallsOnTheGrass)
{
    const ModelInstance* track = MdlFindInstance(scene_.track);
    ASSERT_TRUE(track && track->terrain);
    float spot[3] = {-90, 0, 120};
    ASSERT_EQ(MdlTerrainHeight(track->terrain, spot[0], spot[2], &spot[1]), 0);
    const float at[16] = {1, 0, 0, spot[0], 0, 1, 0, spot[1], 0, 0, 1, spot[2], 0, 0, 0, 1};
    EngMdlSetMatrix(scene_.bike, at);
    int two = 0;
    ASSERT_EQ(EngShwCreate(&two, 256), 0);
    ASSERT_EQ(EngShwAddCaster(two, scene_.bike, BikePath().c_str()), 0);
    SrCamera camera = SrDefaultCamera(&scene_);
    for (int k = 0; k < 3; k++) {
        camera.eye[k] += spot[k] - scene_.spot[k];
        camera.target[k] += spot[k] - scene_.spot[k];
    }
    Option(10, 1);
    const Frame plain = Render(camera);
    Option(10, 0);
    const Frame shaded = Render(camera);
    const Change c = Compare(plain, shaded);
    EXPECT_GT(c.pixels, 200) << "a shadow on the grass";
    EXPECT_GT(c.darker, 50 * c.brighter) << "shadows only darken";
    int seen = 0, near = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
            int d = 0;
            for (int k = 0; k < 3; k++)
                d = std::max(d, std::abs(shaded[i + k] - plain[i + k]));
            float gx = 0, gz = 0;
            if (d <= kTolerance || !SrGroundSeen(camera, x, y, spot[1], kW, kH, &gx, &gz))
                continue;
            seen++;
            near += std::hypot(gx - spot[0], gz - spot[2]) < 4;
        }
    ASSERT_GT(seen, 0);
    EXPECT_GT(near, seen * 9 / 10) << "around the bike";
    SrExpectGolden(shaded, kW, kH, "shadow_grass.tga", kOut, kTolerance, kShare);
    // A new GL context remakes the terrain's buffers and textures.
    ASSERT_EQ(SrChangeContext(kW, kH), 0);
    SrExpectGolden(Render(camera), kW, kH, "shadow_grass.tga", kOut, kTolerance, kShare);
}

// The bike's and rider's shadows, a two-level and a single-level object as
// the game gives each rider, darken the demo circuit's road (its layer mesh)
// under the bike and nothing else; one image per object and frame. Standing
// upright, the bike's parts are too high above the road for the
// single-level image to draw them.
TEST_F(SceneViewsTest, CastersDarkenTheRoadUnderTheBike)
{
    SeatRider();
    int two = 0, one = 0;
    ASSERT_EQ(EngShwCreate(&two, 256), 0);
    ASSERT_EQ(EngShwCreateSingle(&one, 128), 0);
    for (int h : {scene_.bike, rider_}) {
        const std::string path = h == rider_ ? RiderPath() : BikePath();
        ASSERT_EQ(EngShwAddCaster(two, h, path.c_str()), 0);
        ASSERT_EQ(EngShwSingleAddCaster(one, h, path.c_str()), 0);
    }
    const auto* s2 = static_cast<ShadowObject*>(HndFind(gShadows, two));
    const auto* s1 = static_cast<ShadowObject*>(HndFind(gShadowsSingle, one));
    ASSERT_EQ(s2->valid, 1);
    ASSERT_EQ(s1->valid, 1);
    const SrCamera camera = SrDefaultCamera(&scene_);
    Option(10, 1);
    const Frame plain = Render(camera);
    Option(10, 0);
    const Frame shaded = Render(camera);
    EXPECT_EQ(s2->detail, 0) << "the bike is near";
    EXPECT_EQ(s2->rendered, 1);
    EXPECT_EQ(s1->rendered, 1);
    const Change c = Compare(plain, shaded);
    EXPECT_GT(c.pixels, 300) << "a shadow on the road";
    EXPECT_GT(c.darker, 50 * c.brighter) << "shadows only darken";
    EXPECT_LT(c.maxY, kH / 2 + 20) << "on the road, below the horizon";
    // Every darkened pixel shows the road (grid 0 reaches 7.2 m each side)
    // within the shadow's reach of the bike, on the side away from the sun,
    // and clearly darker.
    const Light* sun = LgtGet(scene_.sun);
    ASSERT_TRUE(sun);
    double sunward = 0, before = 0, after = 0;
    int seen = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
            int d = 0, a = 0, b = 0;
            for (int k = 0; k < 3; k++) {
                d = std::max(d, std::abs(shaded[i + k] - plain[i + k]));
                a += plain[i + k];
                b += shaded[i + k];
            }
            if (d <= kTolerance)
                continue;
            float gx = 0, gz = 0;
            ASSERT_TRUE(SrGroundSeen(camera, x, y, scene_.spot[1], kW, kH, &gx, &gz)) << x << " " << y;
            const float dx = gx - scene_.spot[0], dz = gz - scene_.spot[2];
            EXPECT_LT(std::fabs(gx), 7.2f) << x << " " << y;
            EXPECT_LT(std::sqrt(dx * dx + dz * dz), 3.5f) << x << " " << y;
            sunward += dx * sun->direction.x + dz * sun->direction.z;
            before += a;
            after += b;
            seen++;
        }
    ASSERT_GT(seen, 0);
    EXPECT_LT(sunward / seen, -0.3) << "cast away from the sun";
    EXPECT_LT(after, 0.8 * before) << "a clear shadow";
    SrExpectGolden(shaded, kW, kH, "shadow_frame.tga", kOut, kTolerance, kShare);
    // A new GL context remakes the targets and the casters' buffers.
    ASSERT_EQ(SrChangeContext(kW, kH), 0);
    ASSERT_EQ(s2->valid, 1);
    SrExpectGolden(Render(camera), kW, kH, "shadow_frame.tga", kOut, kTolerance, kShare);

    // Turned away, no view sees the receiver box: near as the casters are,
    // no image is made this frame.
    SrCamera away = camera;
    for (int k : {0, 2})
        away.target[k] = 2 * camera.eye[k] - camera.target[k];
    Render(away);
    EXPECT_EQ(s2->detail, 0);
    EXPECT_EQ(s2->hasCasters, 1);
    EXPECT_EQ(s2->rendered, 0);

    // Middle detail renders the half size directly.
    for (int h : {scene_.bike, rider_}) {
        float at[16];
        std::memcpy(at, MdlFindInstance(h)->draw.world, sizeof(at));
        at[11] += 20;
        EngMdlSetMatrix(h, at);
    }
    Render(camera);
    EXPECT_EQ(s2->detail, 1);
    EXPECT_EQ(s2->rendered, 1);
    // Far off, nothing is updated or drawn.
    for (int h : {scene_.bike, rider_}) {
        float at[16];
        std::memcpy(at, MdlFindInstance(h)->draw.world, sizeof(at));
        at[11] += 200;
        EngMdlSetMatrix(h, at);
    }
    Render(camera);
    EXPECT_EQ(s2->detail, 2);
    EXPECT_EQ(s2->hasCasters, 0);
}

// At the edge of the start-finish line, lit as the game lights it, the bike
// casts what the game gives it: its parts and the rider into the two-level
// object and its ambient-shadow plate into the single-level one. The plate
// alone darkens the ground right under the bike; with the sun's shadow the
// picture is stored, dark on the asphalt and on the grass verge beyond it.
TEST_F(SceneViewsTest, TheBikesShadowLiesOnTheRoadAndTheGrassAtTheEdge)
{
    const Light* sun = LgtGet(scene_.sun);
    ASSERT_TRUE(sun);
    // Astride the finish line (760 m down the straight), on the asphalt
    // 0.2 m inside its edge (6 m out, then 0.3 m of paint and the grass),
    // on the side the sun casts towards.
    const float side = sun->direction.x > 0 ? -1.0f : 1.0f;
    float spot[3] = {side * 5.8f, 0, 760 - 0.7f};
    SurfaceContact ground{};
    ASSERT_EQ(EngPhyWorldGroundQuery(CLIENT_WORLD, spot[0], spot[2], 10.0f, &ground), 0);
    spot[1] = ground.height;
    const float at[16] = {1, 0, 0, spot[0], 0, 1, 0, spot[1], 0, 0, 1, spot[2], 0, 0, 0, 1};
    EngMdlSetMatrix(scene_.bike, at);
    SeatRider();
    const float seat[16] = {1, 0, 0, spot[0], 0, 1, 0, spot[1] + 0.83f, 0, 0, 1, spot[2] + 0.46f, 0, 0, 0, 1};
    EngMdlSetMatrix(rider_, seat);
    SrCamera camera = SrDefaultCamera(&scene_);
    for (int k = 0; k < 3; k++) {
        camera.eye[k] += spot[k] - scene_.spot[k];
        camera.target[k] += spot[k] - scene_.spot[k];
    }
    // Where the darkened pixels of a frame lie: on the asphalt or beyond it,
    // and how far from the bike.
    struct Where {
        int road = 0, grass = 0, far = 0, brighter = 0;
    };
    const auto where = [&](const Frame& plain, const Frame& shaded, float reach) {
        Where w;
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++) {
                const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
                int d = 0, a = 0, b = 0;
                for (int k = 0; k < 3; k++) {
                    d = std::max(d, std::abs(shaded[i + k] - plain[i + k]));
                    a += plain[i + k];
                    b += shaded[i + k];
                }
                float gx = 0, gz = 0;
                if (d <= kTolerance || !SrGroundSeen(camera, x, y, spot[1], kW, kH, &gx, &gz))
                    continue;
                w.brighter += b > a;
                w.far += std::hypot(gx - spot[0], gz - (spot[2] + 0.7f)) > reach;
                if (std::fabs(gx) < 5.95f)
                    w.road++;
                else if (std::fabs(gx) > 6.35f)
                    w.grass++;
            }
        return w;
    };

    int one = 0, plate = 0;
    ASSERT_EQ(EngShwCreateSingle(&one, 256), 0);
    const std::string bike = BikePath();
    ASSERT_EQ(EngMdlLoadResource(&plate, bike.c_str(), "chassis_ambient", nullptr), 0);
    ASSERT_EQ(EngShwSingleAddCasterAnimated(one, scene_.bike, plate), 0);
    const auto* s1 = static_cast<ShadowObject*>(HndFind(gShadowsSingle, one));
    ASSERT_EQ(s1->casterCount, 1);
    Option(10, 1);
    const Frame plain = Render(camera);
    Option(10, 0);
    const Frame under = Render(camera);
    EXPECT_EQ(s1->rendered, 1);
    const Where u = where(plain, under, 1.3f);
    EXPECT_GT(u.road, 100) << "the plate's shade under the bike";
    EXPECT_EQ(u.far, 0) << "no further than the plate";
    EXPECT_EQ(u.brighter, 0);

    int two = 0;
    ASSERT_EQ(EngShwCreate(&two, 512), 0);
    ASSERT_EQ(EngShwAddCaster(two, scene_.bike, bike.c_str()), 0);
    ASSERT_EQ(EngShwAddCaster(two, rider_, RiderPath().c_str()), 0);
    const Frame shaded = Render(camera);
    const Where w = where(plain, shaded, 3.5f);
    EXPECT_GT(w.road, 300) << "on the asphalt";
    EXPECT_GT(w.grass, 100) << "on the grass";
    EXPECT_EQ(w.far, 0);
    EXPECT_EQ(w.brighter, 0) << "shadows only darken";
    SrExpectGolden(shaded, kW, kH, "shadow_edge.tga", kOut, kTolerance, kShare);
    // The caster made from the resource goes before the resource.
    EngShwDeleteSingle(one);
    EngMdlFreeResource(plate);
}

// On a road of its own, without the circuit's lightmapped land, the mask is
// drawn only in a box around the shadows on the road: the shade lies inside
// it and clear of its edges (nothing cut off, and the flat pass leaves the
// road lit though the last caster drawn was grey), the rest of the mask says
// "lit", and the picture shows the shadow.
TEST_F(SceneViewsTest, TheMaskIsDrawnOnlyAroundTheShadowsOnTheRoad)
{
    UseShadowGround();
    int two = 0, one = 0, plate = 0;
    ASSERT_EQ(EngShwCreate(&two, 256), 0);
    ASSERT_EQ(EngShwAddCaster(two, scene_.bike, BikePath().c_str()), 0);
    // A plate 10 cm over the road beside the bike: grey in its single-level
    // image.
    Write("plate.edf", Edf("edf plate.edf\ntexture t 8 8 solid 200 200 200\nmaterial m t 1 1 1\n"
                           "scene s\nnode p - 0 0 0\nquad p m 0 0 0 1 1 -90 0 0\n"));
    ASSERT_EQ(EngMdlCreateFromFileSimple(&plate, "plate.edf", nullptr, 0), 0);
    const float at[16] = {1, 0, 0, scene_.spot[0] + 1, 0, 1, 0, scene_.spot[1] + 0.1f,
                          0, 0, 1, scene_.spot[2] - 1, 0, 0, 0, 1};
    EngMdlSetMatrix(plate, at);
    ASSERT_EQ(EngShwCreateSingle(&one, 64), 0);
    ASSERT_EQ(EngShwSingleAddCaster(one, plate, "plate.edf"), 0);
    const SrCamera camera = SrDefaultCamera(&scene_);
    Option(10, 1);
    const Frame plain = Render(camera);
    Option(10, 0);
    const Frame shaded = Render(camera);
    EXPECT_GT(Compare(plain, shaded).darker, 300) << "a shadow on the road";
    // The frame renders a copy of the view: its frustum, made again.
    SceneView view = gViews[scene_.view];
    view.frustumBuilt = 0;
    ScnBuildFrustumAspect(&view, static_cast<float>(kW) / kH);
    const ScreenBox box = ScnShadowMaskBox(&view, 1, kW, kH);
    ASSERT_LT(box.x0, box.x1);
    ASSERT_LT(box.y0, box.y1);
    EXPECT_LT((box.x1 - box.x0) * (box.y1 - box.y0), kW * kH / 2) << "a part of the view";
    const std::vector<uint8_t> mask = ReadTexture(GL_TEXTURE_2D, RtGetSecondaryTexture(), 0, kW, kH);
    int inside = 0, outside = 0, edge = 0;
    for (int y = 0; y < kH; y++)
        for (int x = 0; x < kW; x++) {
            if (mask[(size_t(y) * kW + x) * 4] == 0)
                continue;
            const bool in = x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1;
            inside += in;
            outside += !in;
            // The box's own edges, not the picture's.
            edge += in && ((x == box.x0 && x > 0) || (x == box.x1 - 1 && x < kW - 1) || (y == box.y0 && y > 0) ||
                           (y == box.y1 - 1 && y < kH - 1));
        }
    EXPECT_GT(inside, 300);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(edge, 0);
    // Each pixel reads its own texel of the mask: the picture darkens only
    // where the mask under that very pixel says shade, so the shadow's edge
    // is the mask's and not a pixel beside it.
    int darkened = 0, misplaced = 0;
    for (size_t i = 0; i < size_t(kW) * kH; i++) {
        int d = 0;
        for (int k = 0; k < 3; k++)
            d = std::max(d, plain[i * 4 + k] - shaded[i * 4 + k]);
        if (d <= kTolerance)
            continue;
        darkened++;
        misplaced += mask[i * 4] == 0;
    }
    EXPECT_GT(darkened, 300);
    EXPECT_EQ(misplaced, 0);
    EngMdlDelete(plate);
}

// Straight down onto the road a single-level image holds a part lying on
// the ground; lifted by more than a quarter of its box diagonal it is not
// drawn, though the object still renders.
TEST_F(SceneViewsTest, ASingleLevelCasterHighAboveTheGroundDrawsNothing)
{
    UseShadowGround();
    Write("plate.edf", Edf("edf plate.edf\ntexture t 8 8 solid 200 200 200\nmaterial m t 1 1 1\n"
                           "scene s\nnode p - 0 0 0\nquad p m 0 0 0 1 1 -90 0 0\n"));
    int plate = 0, one = 0;
    ASSERT_EQ(EngMdlCreateFromFileSimple(&plate, "plate.edf", nullptr, 0), 0);
    ASSERT_EQ(EngShwCreateSingle(&one, 64), 0);
    ASSERT_EQ(EngShwSingleAddCaster(one, plate, "plate.edf"), 0);
    const auto* s = static_cast<ShadowObject*>(HndFind(gShadowsSingle, one));
    const SrCamera camera = SrDefaultCamera(&scene_);
    const float quarter = std::sqrt(2.0f) / 4;
    for (float lift : {0.01f, quarter / 2, quarter + 0.01f, 2.0f}) {
        const float at[16] = {1, 0, 0, scene_.spot[0] + 1, 0, 1, 0, scene_.spot[1] + lift,
                              0, 0, 1, scene_.spot[2] - 1, 0, 0, 0, 1};
        EngMdlSetMatrix(plate, at);
        Render(camera);
        ASSERT_EQ(s->rendered, 1) << "lift " << lift;
        const std::vector<uint8_t> px = ReadTexture(GL_TEXTURE_2D, s->shadowTexture, 0, 64, 64);
        int lit = 0, top = 0;
        for (size_t i = 0; i < px.size(); i += 4) {
            lit += px[i] > 0;
            top = std::max<int>(top, px[i]);
        }
        // Intensity 1 - 2 sqrt(height / diagonal): about 0.83 at 1 cm,
        // 0.29 at an eighth of the diagonal, nothing from a quarter up.
        const float expected = lift < quarter ? 255 * (1 - 2 * std::sqrt(lift / std::sqrt(2.0f))) : 0;
        EXPECT_NEAR(top, expected, 6) << "lift " << lift;
        if (lift < quarter)
            EXPECT_GT(lit, 64 * 64 / 8) << "lift " << lift;
        else
            EXPECT_EQ(lit, 0) << "lift " << lift;
    }
    EngMdlDelete(plate);
}

// A mirror on a turned node of an instance facing the camera shows what
// stands behind the camera; turned away with its node, it is not rendered.
TEST_F(SceneViewsTest, AMirrorShowsTheSceneBehindTheCameraAndFollowsItsNode)
{
    Write("mirror.edf", Edf("edf mirror.edf\ntexture mirror 64 32 solid 1 1 1\nmaterial m mirror 1 1 1\n"
                            "scene s\nnode root - 0 0 0\nnode arm root 0 0 0 0 90 0\nquad arm m 0 0 0 2 1\n"));
    Write("red.edf", Edf("edf red.edf\ntexture red 8 8 solid 255 0 0\nmaterial r red 1 1 1\n"
                         "scene s\nnode b - 0 0 0\nbox b r 0 0 0 1.5 1.5 1.5\n"));
    int mirror = 0, red = 0, arm = 0;
    ASSERT_EQ(EngMdlCreateFromFileSimple(&mirror, "mirror.edf", nullptr, 0), 0);
    ASSERT_EQ(EngMdlCreateFromFileSimple(&red, "red.edf", nullptr, 0), 0);
    ASSERT_EQ(EngMdlFindNode(&arm, mirror, "arm"), 0);
    ModelInstance* inst = MdlFindInstance(mirror);
    ASSERT_EQ(inst->mirrorCount, 1);
    // The mirror's normal as loaded, and the turn that points it back at
    // the camera along the straight.
    MdlUpdateAllInstances();
    ScnPlaceMirror(inst, 0);
    const Vec3 n0 = {inst->mirrors[0].world.m[2], 0, inst->mirrors[0].world.m[10]};
    SrCamera camera = SrDefaultCamera(&scene_);
    Vec3 f = {camera.target[0] - camera.eye[0], 0, camera.target[2] - camera.eye[2]};
    Vec3Normalize(&f, &f);
    const double turn = (std::atan2(-f.x, -f.z) - std::atan2(n0.x, n0.z)) * MTH_RAD_TO_DEG;
    Mat4 place;
    Mat4Identity(&place);
    Mat4RotateY(&place, static_cast<float>(turn));
    Vec3 check;
    Mat4RotateVec(&check, &place, &n0);
    if (check.x * -f.x + check.z * -f.z < 0.99f) {
        Mat4Identity(&place);
        Mat4RotateY(&place, static_cast<float>(-turn));
    }
    place.m[3] = camera.eye[0] + 4 * f.x, place.m[7] = camera.eye[1], place.m[11] = camera.eye[2] + 4 * f.z;
    EngMdlSetMatrix(mirror, place.m);
    const float behind[16] = {1, 0, 0, camera.eye[0] - 3 * f.x, 0, 1, 0, camera.eye[1],
                              0, 0, 1, camera.eye[2] - 3 * f.z, 0, 0, 0, 1};
    EngMdlSetMatrix(red, behind);
    camera.target[0] = camera.eye[0] + f.x, camera.target[1] = camera.eye[1], camera.target[2] = camera.eye[2] + f.z;
    // The mirror stands where the demo bike does, whose red livery would
    // count with the box.
    EngMdlSetHidden(scene_.bike, 1);
    for (int tyre : scene_.tyres)
        EngMdlSetHidden(tyre, 1);

    InstanceMirror* m = &inst->mirrors[0];
    const auto picture = [&] { return ReadTexture(GL_TEXTURE_2D, m->target.main.texture, 0, m->width, m->height); };
    const Frame withRed = Render(camera);
    EXPECT_GT(CountPrimary(picture(), 0), 20) << "the red box behind the camera shows in the mirror";
    EXPECT_EQ(CountPrimary(withRed, 0) > 0, CountPrimary(picture(), 0) > 0) << "and the mirror in the frame";
    EngMdlSetHidden(red, 1);
    Render(camera, 1016);
    EXPECT_EQ(CountPrimary(picture(), 0), 0) << "gone with the box";
    EngMdlSetHidden(red, 0);

    // The node turned half round: the mirror's face looks away and its
    // picture is left as it was (marked green here).
    ASSERT_EQ(EngMdlSetNodeRotation(mirror, arm, 0, 180, 0), 0);
    Mark(&m->target, -1, 0, 1, 0);
    Render(camera, 1032);
    EXPECT_EQ(CountPrimary(picture(), 1), m->width * m->height) << "not rendered while turned away";
    ASSERT_EQ(EngMdlSetNodeRotation(mirror, arm, 0, 0, 0), 0);
    Render(camera, 1048);
    EXPECT_EQ(CountPrimary(picture(), 1), 0) << "rendered again";
    EXPECT_GT(CountPrimary(picture(), 0), 20);
    // Mirrors off: nothing rendered.
    Mark(&m->target, -1, 0, 1, 0);
    Option(6, 1);
    Render(camera, 1064);
    EXPECT_EQ(CountPrimary(picture(), 1), m->width * m->height);
    EngMdlDelete(red);
    EngMdlDelete(mirror);
}

// The video wall shows its camera, a new image only when the rate's image
// index moves on; switched off, it gets its own image back.
TEST_F(SceneViewsTest, TheVideoWallShowsItsCameraAtItsRate)
{
    ModelInstance* track = MdlFindInstance(scene_.track);
    ASSERT_TRUE(track && track->screenCount > 0);
    LiveScreen* screen = &track->screens[0];
    ASSERT_GT(screen->rectCount, 0);
    const float* r = screen->rects[0].matrix;
    // Look at the wall's face from 15 m.
    SrCamera camera{};
    for (int k = 0; k < 3; k++) {
        const float centre = r[4 * k + 3], normal = r[4 * k + 2];
        camera.eye[k] = centre + 15 * normal;
        camera.target[k] = centre;
    }
    camera.fov = 60;
    // The wall's camera looks at the bike from above the straight.
    float look[16] = {1, 0, 0, scene_.spot[0], 0, 0, 1, scene_.spot[1] + 20, 0, -1, 0, scene_.spot[2], 0, 0, 0, 1};
    ASSERT_EQ(EngMdlSetLiveScreens(scene_.track, 50, look, 1, 500, 10, 1, 1, 1), 0);
    const TextureEntry* e = track->slots[screen->slot - 1].texture;
    ASSERT_TRUE(e && e->gl.texture);
    const auto picture = [&] { return ReadTexture(GL_TEXTURE_2D, e->gl.texture, 0, e->width, e->height); };
    Render(camera, 1000);
    EXPECT_EQ(screen->lastImage, 10);
    EXPECT_EQ(screen->due, 1);
    // 10 images a second: at 1050 ms the image is still number 10.
    Mark(&screen->target, -1, 0, 1, 0);
    Render(camera, 1050);
    EXPECT_EQ(screen->due, 0);
    EXPECT_EQ(CountPrimary(picture(), 1), e->width * e->height) << "no new image before it is due";
    Render(camera, 1100);
    EXPECT_EQ(screen->lastImage, 11);
    EXPECT_EQ(CountPrimary(picture(), 1), 0) << "the next image";
    // Seen from behind: not visible, not rendered.
    for (int k = 0; k < 3; k++)
        camera.eye[k] = r[4 * k + 3] - 15 * r[4 * k + 2];
    Mark(&screen->target, -1, 0, 1, 0);
    Render(camera, 1200);
    EXPECT_EQ(screen->due, 0);
    EXPECT_EQ(CountPrimary(picture(), 1), e->width * e->height);
    // Switched off: its own picture back.
    Option(7, 1);
    Render(camera, 1300);
    EXPECT_EQ(screen->lastImage, 0);
    EXPECT_EQ(CountPrimary(picture(), 1), 0);
}

// A cube texture on the bike is rendered when first seen, kept in use while
// the bike stands, and rendered again once it moved past the threshold.
TEST_F(SceneViewsTest, ACubeTextureRendersAgainOnlyWhenItsOwnerMoved)
{
    int handle = 0;
    ASSERT_EQ(EngRtCreateRenderTextureObj(&handle, 64), 0);
    ASSERT_EQ(EngRtSetRenderTextureFlag(handle, scene_.bike), 0);
    ASSERT_EQ(EngMdlSetRenderTexture(scene_.bike, handle), 0);
    RenderTexture* t = RtFindRenderTexture(handle);
    ASSERT_TRUE(t && t->set.main.texture);
    const SrCamera camera = SrDefaultCamera(&scene_);
    const auto face = [&](int f) {
        return ReadTexture(GL_TEXTURE_CUBE_MAP, t->set.main.texture, GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 64, 64);
    };
    Render(camera, 1000);
    EXPECT_EQ(t->rendered, 1);
    EXPECT_EQ(t->keep, 1);
    EXPECT_EQ(std::memcmp(t->lastPosition, t->position, sizeof(t->position)), 0);
    for (int f = 0; f < 6; f++)
        Mark(&t->set, f, 0, 1, 0);
    // Standing still: the last image stays in use.
    Render(camera, 1016);
    EXPECT_EQ(t->refresh, 0);
    EXPECT_EQ(t->keep, 1);
    EXPECT_EQ(CountPrimary(face(0), 1), 64 * 64);
    // Moved by 2 m it stands 5.9 m from the camera: nearness about 0.012,
    // so it must move 2.2 m before it is rendered again; by 3 m it is.
    for (float step : {2.0f, 3.0f}) {
        const float at[16] = {1, 0, 0, scene_.spot[0],        0, 1, 0, scene_.spot[1],
                              0, 0, 1, scene_.spot[2] + step, 0, 0, 0, 1};
        EngMdlSetMatrix(scene_.bike, at);
        Render(camera, 1032);
        EXPECT_EQ(t->refresh, step > 2) << step;
    }
    EXPECT_EQ(t->keep, 1);
    EXPECT_FLOAT_EQ(t->lastPosition[2], t->position[2]);
    for (int f = 0; f < 6; f++)
        EXPECT_LT(CountPrimary(face(f), 1), 64 * 64) << "face " << f;
    EngMdlSetRenderTexture(scene_.bike, 0);
    EngRtDeleteRenderTextureObj(handle);
}

class PostEffectsTest : public SceneViewsTest {
protected:
    void SetUp() override
    {
        SceneViewsTest::SetUp();
        std::system("mkdir -p fx");
        WriteImage("fx/quad.tga", 16, 250, 20, 240, 255);
        WriteImage("fx/base.tga", 8, 10, 20, 250, 255);
        WriteImage("fx/drop.tga", 32, 255, 255, 255, 255);
        Write("fx/quads.cfg", "type = 1\nbase = base.tga\ntex0 = quad.tga\ntex1 = missing.tga\n");
        Write("fx/rain.cfg", "type = 2\nthreshold = 0.1\nfactormin = 0.3\nfactormax = 0.6\nfactorexp = 1\n"
                             "tex0 = drop.tga\ntrail = drop.tga\n");
    }
};

TEST_F(PostEffectsTest, SpriteQuadsDrawOverTheView)
{
    const SrCamera camera = SrDefaultCamera(&scene_);
    const Frame plain = Render(camera);
    ASSERT_EQ(EngScnEffectLoad(scene_.view, 0, "fx/quads.cfg"), 0);
    EXPECT_EQ(EngScnEffectLoad(scene_.view, 0, "fx/rain.cfg"), 1) << "the slot holds an effect";
    EXPECT_TRUE(Render(camera) == plain) << "not drawn until the game sends its quads";
    // One quad in the middle, 0.2 high (half as wide: x is halved), and the
    // base sprite below 1/255 of opacity: only the quad shows.
    const float quad[6] = {0.5f, 0.5f, 0, 0.2f, 1.0f, 0};
    ASSERT_EQ(EngScnEffectSetTrail(scene_.view, 0, 0.003f, 1, quad, 0, nullptr), 0);
    const Change c = Compare(plain, Render(camera));
    EXPECT_GT(c.pixels, 32 * 48 * 9 / 10);
    EXPECT_GE(c.minX, kW * 45 / 100 - 1);
    EXPECT_LE(c.maxX, kW * 55 / 100 + 1);
    EXPECT_GE(c.minY, kH * 40 / 100 - 1);
    EXPECT_LE(c.maxY, kH * 60 / 100 + 1);
    // The base sprite at full opacity covers the view.
    ASSERT_EQ(EngScnEffectSetTrail(scene_.view, 0, 1.0f, 0, nullptr, 0, nullptr), 0);
    EXPECT_GT(CountPrimary(Render(camera), 2), kW * kH * 99 / 100);
    ASSERT_EQ(EngScnEffectDisable(scene_.view, 0), 0);
    EXPECT_TRUE(Render(camera) == plain);
}

TEST_F(PostEffectsTest, RainDropsRefractTheView)
{
    if (!gGlCaps.glsl)
        GTEST_SKIP() << "drops refract through GLSL programs";
    const SrCamera camera = SrDefaultCamera(&scene_);
    const Frame plain = Render(camera);
    ASSERT_EQ(EngScnEffectLoad(scene_.view, 1, "fx/rain.cfg"), 0);
    float quads[4 * 6];
    for (int i = 0; i < 4; i++) {
        const float q[6] = {0.2f + 0.2f * i, 0.3f + 0.1f * i, 0.3f * i, 0.15f, 0, 1};
        std::memcpy(&quads[6 * i], q, sizeof(q));
    }
    ASSERT_EQ(EngScnEffectSetTrail(scene_.view, 1, 0, 4, quads, 0, nullptr), 0);
    const Frame drops = Render(camera);
    EXPECT_GT(Compare(plain, drops).pixels, 200) << "the drops bend the picture";
    SrExpectGolden(drops, kW, kH, "views_drops.tga", kOut, kTolerance, kShare);
    // A context change keeps the effect and draws it the same.
    ASSERT_EQ(SrChangeContext(kW, kH), 0);
    SrExpectGolden(Render(camera), kW, kH, "views_drops.tga", kOut, kTolerance, kShare);

    // Trail segments draw in batches of 500 quads.
    PostEffect* e = &gViews[scene_.view].effects[1];
    const std::vector<float> segments(1001 * 12, 0.5f);
    for (int count : {0, 1, 500, 501, 1000, 1001}) {
        ASSERT_EQ(EngScnEffectSetTrail(scene_.view, 1, 0, 0, nullptr, count, segments.data()), 0);
        EXPECT_EQ(ScnEffectDrawTrail(e), count == 0 ? 0 : (count - 1) / 500 + 1) << count;
    }
}

// The checksum of an effect file's images and that of the sprites a loaded
// effect holds agree, a missing image counting in neither.
TEST_F(PostEffectsTest, BothChecksumsAgreeForTheSameFiles)
{
    int file = 0, loaded = 0;
    ASSERT_EQ(gEngineCall(EC_SCN_EFFECT_LOAD_TEXTURES, "fx/quads.cfg", &file), 0);
    EXPECT_NE(file, 0);
    EXPECT_EQ(gEngineCall(EC_SCN_EFFECT_QUERY, scene_.view, 0, &loaded), 1) << "nothing loaded yet";
    ASSERT_EQ(EngScnEffectLoad(scene_.view, 0, "fx/quads.cfg"), 0);
    ASSERT_EQ(gEngineCall(EC_SCN_EFFECT_QUERY, scene_.view, 0, &loaded), 0);
    EXPECT_EQ(loaded, file);
    // Another image changes both.
    WriteImage("fx/quad.tga", 16, 20, 250, 10, 255);
    int other = 0;
    ASSERT_EQ(gEngineCall(EC_SCN_EFFECT_LOAD_TEXTURES, "fx/quads.cfg", &other), 0);
    EXPECT_NE(other, file);
    Write("fx/bad.cfg", "type = 0\n");
    EXPECT_EQ(gEngineCall(EC_SCN_EFFECT_LOAD_TEXTURES, "fx/bad.cfg", &other), 1);
    EXPECT_EQ(other, 0);
}

} // namespace
