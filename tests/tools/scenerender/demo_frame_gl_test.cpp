// The demo frame as the game makes it through EngineCall: Morvale Park, the
// demo bike on the main straight, sky, fog and sun, one view and its camera,
// op 62. Compared with the stored picture within a per-channel tolerance and
// a share of pixels; a failure writes the actual and difference pictures into
// the build folder. MORVALE_UPDATE_GOLDEN=1 (never set in CI) rewrites the
// stored one on purpose: look at it before committing.
#include "tools/scenerender/scene_render.h"

#include "tests/tools/scenerender/golden_frame.h"

#include "engine/physics/ground_deform.h"
#include "engine/physics/track_surface.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/tex_object.h"
#include "engine/render/rt_stack.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_materials.h"
#include "engine/scene/mdl_terrain.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_frame.h"
#include "interface/engine_call.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string kGenerated = std::string(MORVALE_BINARY_DIR) + "/generated";
const std::string kGolden = std::string(MORVALE_SOURCE_DIR) + "/tests/tools/scenerender/golden/demo_frame.tga";
const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/demo_frame_";
constexpr int kW = 320, kH = 240;
// llvmpipe is exact from run to run; the slack covers rounding of another
// Mesa release, not a changed picture.
constexpr int kTolerance = 8;
constexpr double kShare = 0.01;

class DemoFrameTest : public SrSceneTest {
protected:
    DemoFrameTest() : SrSceneTest(kW, kH, kGenerated) {}
    std::vector<uint8_t> Frame(const SrCamera& camera, int timeMs) { return Render(camera, timeMs); }
};

TEST_F(DemoFrameTest, MatchesTheStoredPicture)
{
    const std::vector<uint8_t> px = Frame(SrDefaultCamera(&scene_), 1000);
    ASSERT_EQ(px.size(), size_t(kW) * kH * 4);
    if (const char* u = std::getenv("MORVALE_UPDATE_GOLDEN"); u && std::string(u) == "1") {
        ASSERT_EQ(SrWriteTga(kGolden.c_str(), px, kW, kH), 0);
    }
    std::vector<uint8_t> golden;
    ASSERT_EQ(SrReadTga(kGolden.c_str(), kW, kH, &golden), 0) << "no stored picture at " << kGolden;
    std::vector<uint8_t> diff;
    const double share = SrDifferentShare(px, golden, kTolerance, &diff);
    if (share > kShare) {
        SrWriteTga((kOut + "actual.tga").c_str(), px, kW, kH);
        SrWriteTga((kOut + "diff.tga").c_str(), diff, kW, kH);
        ADD_FAILURE() << share * 100 << "% of pixels differ; see " << kOut << "actual.tga and diff.tga";
    }
    int last = 0;
    ScnGetLastFrameTime(&last);
    EXPECT_EQ(last, 1000);
}

// The comparison is tight enough to notice a camera half a metre off, sideways
// or lifted.

// The land's tufts grow on the grass layer; dug through the grass
// everywhere, the ground shows none.
TEST_F(DemoFrameTest, TuftsGrowOnTheGrassUntilItIsDugAway)
{
    ModelInstance* track = MdlFindInstance(scene_.track);
    ASSERT_TRUE(track && track->terrain);
    TrackTerrain* t = track->terrain;
    ASSERT_EQ(t->plantGroupCount, 1);
    SrCamera camera = SrDefaultCamera(&scene_);
    camera.eye[0] -= 12;
    camera.target[0] -= 12;
    Frame(camera, 1000);
    EXPECT_GT(t->plantsDrawn, 20);
    ASSERT_EQ(MdlTerrainCreateOverlay(t, t->columns, t->rows, 32, 32), 0);
    const auto depth = static_cast<uint16_t>(std::lround(0.2 * 65535 / t->heightScale) + 1);
    std::vector<uint16_t> dig(size_t(t->columns) * size_t(t->rows), depth);
    ASSERT_EQ(MdlTerrainUpdateOverlay(t, dig.data(), nullptr), 0);
    Frame(camera, 1000);
    EXPECT_EQ(t->plantsDrawn, 0);
}

// A layer texture that failed to load (no GL texture behind the grass's
// pictures) draws untextured: the near land loses its grass green, the far
// textures bake it white, and GL reports no error.
TEST_F(DemoFrameTest, ALayerTextureThatFailedToLoadDrawsUntextured)
{
    ModelInstance* track = MdlFindInstance(scene_.track);
    ASSERT_TRUE(track && track->terrain);
    TrackTerrain* t = track->terrain;
    // Down at the land beyond the track's own ribbon.
    SrCamera camera = SrDefaultCamera(&scene_);
    float y = 0;
    ASSERT_EQ(MdlTerrainHeight(t, -90, 120, &y), 0);
    const float eye[3] = {-90, y + 6, 120}, target[3] = {-80, y, 120};
    std::copy(eye, eye + 3, camera.eye);
    std::copy(target, target + 3, camera.target);
    auto green = [](const std::vector<uint8_t>& px) {
        int n = 0;
        for (size_t i = 0; i < px.size(); i += 4)
            n += px[i + 1] > px[i] + 20 && px[i + 1] > px[i + 2] + 20;
        return n;
    };
    const int before = green(Frame(camera, 1000));
    TerrainLayer& grass = t->layers[1];
    std::vector<GLuint> names;
    for (int32_t k = 0; k < grass.frameCount; k++) {
        ASSERT_NE(grass.textures[k], nullptr);
        names.push_back(grass.textures[k]->gl.texture);
        grass.textures[k]->gl.texture = 0;
    }
    while (gGlProcs.glGetError() != GL_NO_ERROR) {
    }
    MdlTerrainCreateFarTextures(t);
    EXPECT_EQ(t->farCount, 2);
    const int after = green(Frame(camera, 1000));
    EXPECT_EQ(gGlProcs.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (int32_t k = 0; k < grass.frameCount; k++)
        grass.textures[k]->gl.texture = names[size_t(k)];
    MdlTerrainCreateFarTextures(t);
    EXPECT_GT(before, 1000);
    EXPECT_LT(after, before / 2) << "the grass shows untextured";
}

// Ruts pressed through the physics into the height-grid test patch's land
// bare the gravel under its thin grass: the physics' depths go to the
// picture through the overlay, as the game hands them over each step.
TEST_F(DemoFrameTest, RutsThroughTheGrassBareTheGravel)
{
    const std::string patch = std::string(MORVALE_BINARY_DIR) + "/testdata/gravel_patch";
    TrackSurface phys{};
    ASSERT_EQ(SrfOpen(&phys, (patch + ".trh").c_str(), nullptr, nullptr, nullptr, nullptr, 1, 0), 0);
    Write("patch.map", Read(patch + ".mp2"));
    int land = 0;
    ASSERT_EQ(EngMdlCreateFromFileSimple(&land, "patch.map", nullptr, 0), 0);
    ASSERT_EQ(MdlSetHidden(scene_.track, 1), 0);
    ASSERT_EQ(MdlSetHidden(scene_.bike, 1), 0);
    int columns, rows, bytes, tw, th;
    SrfGetHeightGridSize(&phys, &columns, &rows, &bytes, &tw, &th);
    ASSERT_EQ(MdlTrackCreateOverlay(land, columns, rows, tw, th), 0);
    // Straight down over the grass beside the gravel.
    SrCamera camera = SrDefaultCamera(&scene_);
    const float eye[3] = {5, 9, 7.5f}, target[3] = {5, 0, 7.51f};
    std::copy(eye, eye + 3, camera.eye);
    std::copy(target, target + 3, camera.target);
    auto at = [&](const std::vector<uint8_t>& px, int col, int row) { return &px[(size_t(row) * kW + col) * 4]; };
    auto gravel = [](const uint8_t* p) { return p[0] > p[1] && p[0] > p[2] + 20; };
    auto grass = [](const uint8_t* p) { return p[1] > p[0] + 20 && p[1] > p[2] + 20; };
    const std::vector<uint8_t> before = Frame(camera, 1000);
    for (float z = 0.5f; z < 14; z += 0.25f)
        ASSERT_EQ(SrfDeformAdd(&phys, 4.1f, z, 0.2), 0);
    ASSERT_EQ(SrfDeformWriteBlock2(&phys, phys.deform.delta, 0), 0);
    int16_t* depths = nullptr;
    uint8_t* changed = nullptr;
    ASSERT_EQ(SrfDeformExport(&phys, &depths, &changed), 0);
    ASSERT_EQ(MdlTrackUpdateOverlay(land, reinterpret_cast<const uint16_t*>(depths), changed), 0);
    const std::vector<uint8_t> after = Frame(camera, 1000);
    // Rows bottom first; the rut runs up the picture left of the middle,
    // the patch's gravel trap along its right edge.
    int rutBefore = 0, rutAfter = 0, grassAfter = 0;
    for (int row = 20; row < kH - 20; row += 10) {
        for (int col = 100; col < 200; col++) {
            rutBefore += gravel(at(before, col, row));
            rutAfter += gravel(at(after, col, row));
        }
        EXPECT_TRUE(grass(at(before, 140, row))) << row;
        EXPECT_TRUE(gravel(at(after, 142, row))) << row;
        EXPECT_TRUE(gravel(at(after, kW - 10, row))) << row;
        for (int col : {20, 60, 220})
            grassAfter += grass(at(after, col, row));
    }
    EXPECT_EQ(rutBefore, 0);
    EXPECT_GT(rutAfter, 20 * 20) << "a rut about 20 pixels wide";
    EXPECT_EQ(grassAfter, 3 * 20) << "grass beside the rut";
    SrfFreeDeform(&phys);
    MdlSetHidden(scene_.track, 0);
    MdlSetHidden(scene_.bike, 0);
    EngMdlDelete(land);
}

// A camera low over the land, looking across patches at different levels
// out to the land's margin: the skirts leave no crack, so nothing below the
// horizon shows the sky.
TEST_F(DemoFrameTest, NoSkyBelowTheHorizonAcrossTheLand)
{
    ModelInstance* track = MdlFindInstance(scene_.track);
    ASSERT_TRUE(track && track->terrain);
    SrCamera camera = SrDefaultCamera(&scene_);
    for (float angle : {0.0f, 1.2f, 2.5f, 4.0f}) {
        const float x = -90, z = 120;
        float y = 0;
        ASSERT_EQ(MdlTerrainHeight(track->terrain, x, z, &y), 0);
        const float eye[3] = {x, y + 1.2f, z},
                    target[3] = {x + 100 * std::cos(angle), y + 1.2f, z + 100 * std::sin(angle)};
        std::copy(eye, eye + 3, camera.eye);
        std::copy(target, target + 3, camera.target);
        const std::vector<uint8_t> px = Frame(camera, 1000);
        // The sky is what the top row shows.
        const uint8_t* sky = &px[(size_t(kH - 1) * kW + kW / 2) * 4];
        ASSERT_GT(sky[2], sky[0] + 30) << "rows bottom first: the top row is blue sky";
        int skyBelow = 0;
        for (int row = 0; row < kH / 2 - 4; row++)
            for (int col = 0; col < kW; col++) {
                const uint8_t* p = &px[(size_t(row) * kW + col) * 4];
                skyBelow += std::abs(p[0] - sky[0]) + std::abs(p[1] - sky[1]) + std::abs(p[2] - sky[2]) < 12;
            }
        EXPECT_EQ(skyBelow, 0) << angle;
    }
}

// Cameras high over the circuit, looking out over the land's far edge: the
// sky dome's skirt fills what lies between that edge and the horizon, where
// the frame's cleared black showed as a band.
TEST_F(DemoFrameTest, NoBlackBandBetweenTheLandAndTheSkyFromHigh)
{
    SrCamera camera = SrDefaultCamera(&scene_);
    for (float height : {40.0f, 80.0f, 200.0f})
        for (float angle : {0.8f, 2.4f, 4.0f}) {
            const float eye[3] = {0, height, 0};
            const float target[3] = {400 * std::cos(angle), 0, 400 * std::sin(angle)};
            std::copy(eye, eye + 3, camera.eye);
            std::copy(target, target + 3, camera.target);
            const std::vector<uint8_t> px = Frame(camera, 1000);
            int black = 0;
            for (size_t i = 0; i < px.size(); i += 4)
                black += px[i] < 24 && px[i + 1] < 24 && px[i + 2] < 24;
            EXPECT_EQ(black, 0) << "height " << height << ", angle " << angle;
        }
}

// The land's far textures: every layer baked at load into one opaque
// picture per frame (soil and grass have a wet frame, so two), made again
// with a new context. Seen from high above every patch is far and takes the
// dry one; the wet track takes the wet one except where only the sand, with
// no wet picture, shows. The wet frame changes the near land too.
TEST_F(DemoFrameTest, FarPatchesTakeTheBakedLandOfTheirFrame)
{
    ModelInstance* track = MdlFindInstance(scene_.track);
    ASSERT_TRUE(track && track->terrain);
    TrackTerrain* t = track->terrain;
    const GlExtProcs& gl = gGlProcs;
    // Half the patches carry a DXT1 lightmap, so the base pass runs both ways.
    int lit = 0;
    for (int32_t p = 0; p < t->patchCount; p++)
        lit += t->patches[p].lightmap > 0;
    EXPECT_EQ(lit, t->lightmapCount);
    EXPECT_GT(lit, 0);
    EXPECT_LT(lit, t->patchCount);
    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(t->farCount, 2) << round;
        EXPECT_NE(t->lightmaps[0].texture, 0u) << round;
        double green[2] = {};
        for (int k = 0; k < 2; k++) {
            ASSERT_NE(t->far[k].texture, 0u);
            gl.glBindTexture(GL_TEXTURE_2D, t->far[k].texture);
            GLint w = 0, h = 0;
            gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
            gl.glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
            EXPECT_EQ(w, t->columns - 1);
            EXPECT_EQ(h, t->rows - 1);
            std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
            gl.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            double sum[3] = {};
            int opaque = 0;
            for (size_t i = 0; i < px.size(); i += 4) {
                for (int c = 0; c < 3; c++)
                    sum[c] += px[i + c];
                opaque += px[i + 3] == 255;
            }
            EXPECT_EQ(opaque, w * h);
            EXPECT_GT(sum[1], 1.2 * sum[0]) << "mostly grass";
            EXPECT_GT(sum[1], 1.2 * sum[2]) << "mostly grass";
            green[k] = sum[1];
        }
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        GlBindTexture(0);
        EXPECT_LT(green[1], 0.85 * green[0]) << "the wet land is darker";
        if (round == 0) {
            ASSERT_EQ(SrChangeContext(kW, kH), 0);
        }
    }
    ViewCamera camera{};
    camera.used = 1;
    camera.fov = 60;
    for (int i = 0; i < 16; i++)
        camera.cameraMatrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
    camera.cameraMatrix[7] = 3000;
    SceneView view{};
    view.used = 1;
    view.camera = &camera;
    for (int frame : {0, 1}) {
        ASSERT_EQ(MdlSetFrameAll(scene_.track, frame), 0);
        EXPECT_EQ(t->layers[2].currentFrame, 0) << "the sand has no wet picture";
        const int n = MdlTerrainBuildItems(t, &view);
        ASSERT_GT(n, 0);
        int far[2] = {};
        for (int i = 0; i < n; i++)
            if (t->items[i].kind == TERRAIN_ITEM_FAR)
                far[t->items[i].frame]++;
        EXPECT_EQ(far[0] + far[1], n) << frame;
        if (frame == 0) {
            EXPECT_EQ(far[1], 0);
        } else {
            EXPECT_GT(far[1], far[0]);
        }
    }
    const std::vector<uint8_t> wet = Frame(SrDefaultCamera(&scene_), 1000);
    MdlSetFrameAll(scene_.track, 0);
    const std::vector<uint8_t> dry = Frame(SrDefaultCamera(&scene_), 1000);
    std::vector<uint8_t> diff;
    // Most of the near ground is the ribbon's own grass: the land beyond it changes.
    EXPECT_GT(SrDifferentShare(wet, dry, kTolerance, &diff), 0.02) << "the wet land looks different";
}

TEST_F(DemoFrameTest, CameraHalfAMetreOffFailsTheComparison)
{
    std::vector<uint8_t> golden;
    ASSERT_EQ(SrReadTga(kGolden.c_str(), kW, kH, &golden), 0);
    const SrCamera home = SrDefaultCamera(&scene_);
    EXPECT_LE(SrDifferentShare(Frame(home, 1000), golden, kTolerance, nullptr), kShare);
    for (int axis : {0, 1}) {
        SrCamera moved = home;
        moved.eye[axis] += 0.5f;
        moved.target[axis] += 0.5f;
        EXPECT_GT(SrDifferentShare(Frame(moved, 1016), golden, kTolerance, nullptr), kShare) << "axis " << axis;
    }
}

TEST_F(DemoFrameTest, StatisticsCountTheFrameOnlyWhileOn)
{
    const SrCamera camera = SrDefaultCamera(&scene_);
    int tris = -1, batches[3] = {-1, -1, -1}, heightmap = -1, switches = -1, textures[3] = {-1, -1, -1};
    Frame(camera, 1000);
    EXPECT_EQ(ScnQueryStats(&tris, batches, &heightmap, &switches, textures), 1);
    EXPECT_EQ(tris, -1) << "nothing is written while statistics are off";

    ASSERT_EQ(EngSysSetRenderStats(1, 0), 0);
    Frame(camera, 1016);
    ASSERT_EQ(ScnQueryStats(&tris, batches, &heightmap, &switches, textures), 0);
    EXPECT_GT(tris, 0);
    EXPECT_GT(batches[0] + batches[1] + batches[2], 0);
    EXPECT_GT(textures[0] + textures[1] + textures[2], 0);
    EXPECT_GT(switches, 0);
    // Each frame starts its counts afresh.
    const int first = tris;
    Frame(camera, 1032);
    ASSERT_EQ(ScnQueryStats(&tris, batches, &heightmap, &switches, textures), 0);
    EXPECT_EQ(tris, first);
    EngSysSetRenderStats(0, 0);
}

// The window's secondary target, which holds the views' shadow masks.
void FillSecondary(float r, float g, float b)
{
    ASSERT_EQ(RtPushSecondary(), 0);
    GlSetClearColor(r, g, b);
    GlClearColorDepth();
    RtResolveAndPop();
}

std::vector<uint8_t> ReadSecondary()
{
    std::vector<uint8_t> px(size_t(kW) * kH * 4);
    GlBindTexture(static_cast<int>(RtGetSecondaryTexture()));
    gGlProcs.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    GlBindTexture(0);
    return px;
}

// A track in the scene makes the mask (cleared white, inverted to the shadow
// amount: 0 where lit, as nothing casts a shadow yet); without one the
// secondary target is never touched.
TEST_F(DemoFrameTest, OnlyATrackMakesTheShadowMask)
{
    const SrCamera camera = SrDefaultCamera(&scene_);
    for (bool track : {true, false}) {
        EngMdlSetHidden(scene_.track, track ? 0 : 1);
        FillSecondary(1, 0, 0);
        Frame(camera, 1000);
        const std::vector<uint8_t> px = ReadSecondary();
        const uint8_t* centre = &px[(size_t(kH / 2) * kW + kW / 2) * 4];
        if (track)
            EXPECT_EQ(centre[0] + centre[1] + centre[2], 0) << "the mask: no shadow amount anywhere";
        else
            EXPECT_EQ(centre[0], 255) << "no track, no mask";
    }
}

// The wet track mirrors every instance about the ground under it: the bike
// on the straight shows in the reflection; moved far off the track, where
// no ground lies under it, it stays out and the reflection holds only the
// background. Either way the bike comes back unchanged.
TEST_F(DemoFrameTest, WetReflectionLeavesOutWhatHasNoGroundAndRestoresIt)
{
    ModelInstance* track = MdlFindInstance(scene_.track);
    ModelInstance* bike = MdlFindInstance(scene_.bike);
    ASSERT_TRUE(track && track->track && bike);
    ASSERT_NE(track->track->wetReflection[1].id, 0);
    for (bool onTrack : {true, false}) {
        SCOPED_TRACE(onTrack ? "on the straight" : "far off the track");
        const float offset = onTrack ? 0.0f : 5000.0f;
        const float at[16] = {1, 0, 0, scene_.spot[0] + offset, 0, 1, 0, scene_.spot[1],
                              0, 0, 1, scene_.spot[2],          0, 0, 0, 1};
        EngMdlSetMatrix(scene_.bike, at);
        track->track->wet.wetPass = 1;
        Frame(SrDefaultCamera(&scene_), 1000);
        float world[16];
        std::memcpy(world, bike->draw.world, sizeof(world));
        const unsigned flags = bike->draw.flags;
        Frame(SrDefaultCamera(&scene_), 1000);
        track->track->wet.wetPass = 0;
        EXPECT_EQ(bike->draw.flags, flags);
        EXPECT_EQ(std::memcmp(world, bike->draw.world, sizeof(world)), 0);
        const RenderTarget& half = track->track->wetReflection[1];
        ASSERT_EQ(track->track->wet.reflectionTexture, half.texture);
        std::vector<uint8_t> px(size_t(half.width) * half.height * 4);
        GlBindTexture(static_cast<int>(half.texture));
        gGlProcs.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        GlBindTexture(0);
        const float* bg = gSceneEnvironment.backgroundColor;
        int other = 0;
        for (size_t i = 0; i < px.size(); i += 4)
            other += std::abs(px[i] - int(bg[0] * 255 + 0.5f)) > 2 || std::abs(px[i + 1] - int(bg[1] * 255 + 0.5f)) > 2;
        if (onTrack)
            EXPECT_GT(other, 0) << "the bike shows in the reflection";
        else
            EXPECT_EQ(other, 0) << "the reflection holds only the background";
    }
}

std::vector<uint8_t> ReadTexture(GLuint texture, int width, int height)
{
    std::vector<uint8_t> px(size_t(width) * height * 4);
    GlBindTexture(static_cast<int>(texture));
    gGlProcs.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    GlBindTexture(0);
    return px;
}

// With live screens switched off (render option word 7), the video wall that
// showed camera pictures gets its own picture back, once.
TEST_F(DemoFrameTest, LiveScreensOffGiveTheirOwnPictureBackOnce)
{
    ModelInstance* track = MdlFindInstance(scene_.track);
    ASSERT_TRUE(track);
    ASSERT_GT(track->screenCount, 0) << "Morvale Park has a video wall";
    LiveScreen* screen = &track->screens[0];
    ASSERT_GE(screen->slot, 1);
    const TextureEntry* e = track->slots[screen->slot - 1].texture;
    ASSERT_TRUE(e && e->gl.texture);
    // The wall's own picture is a plain dark blue-grey (16, 16, 20).
    std::vector<uint8_t> own(size_t(e->width) * e->height * 4), red(own.size());
    for (size_t i = 0; i < own.size(); i += 4) {
        own[i] = own[i + 1] = 16, own[i + 2] = 20, own[i + 3] = 255;
        red[i] = red[i + 3] = 255;
    }
    int words[RENDER_OPTION_WORDS] = {};
    words[7] = 1;
    EngGlSetRenderOptions(words);
    const SrCamera camera = SrDefaultCamera(&scene_);
    // A camera picture on the wall, then the option: the own picture again.
    TexUpdateRgba(e->gl.texture, e->pixelBuffer, e->width, e->height, red.data());
    screen->lastImage = 3;
    Frame(camera, 1000);
    EXPECT_EQ(screen->lastImage, 0);
    EXPECT_TRUE(ReadTexture(e->gl.texture, e->width, e->height) == own);
    // Only once: a later frame leaves the texture alone.
    TexUpdateRgba(e->gl.texture, e->pixelBuffer, e->width, e->height, red.data());
    Frame(camera, 1016);
    EXPECT_TRUE(ReadTexture(e->gl.texture, e->width, e->height) == red);
    words[7] = 0;
    EngGlSetRenderOptions(words);
}

} // namespace
