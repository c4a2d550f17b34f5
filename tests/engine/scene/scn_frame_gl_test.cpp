// The demo frame: the demo bike under a sun, drawn by the frame render into
// a 320 x 240 window, compared with a stored picture within a small
// per-channel tolerance and share of pixels. A failure writes the actual and
// difference pictures into the build folder; MORVALE_UPDATE_GOLDEN=1
// (never set in CI) rewrites the stored one on purpose.
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/mtl_draw.h"
#include "engine/render/render.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_materials.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_frame.h"
#include "tests/engine/scene/golden_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kGen = std::string(MORVALE_BINARY_DIR) + "/generated/";
const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/demo_frame_";
const std::string kGolden = std::string(MORVALE_SOURCE_DIR) + "/tests/engine/scene/golden/demo_frame.tga";
constexpr int kW = 320, kH = 240;

class DemoFrameTest : public GlLayerTest {
protected:
    void SetUp() override
    {
        GlLayerTest::SetUp();
        Open(kW, kH);
        MdlInit();
        ScnViewsInit();
        ScnCamerasInit();
        for (int i = 0; i < 100; i++)
            LgtDelete(i);
    }
    void TearDown() override
    {
        ScnEnableStats(0);
        MdlShutdown();
        ScnFreeDrawList();
        MtlFreeStats();
        for (int i = 0; i < 100; i++)
            LgtDelete(i);
        ScnViewsInit();
        ScnCamerasInit();
        GlLayerTest::TearDown();
    }
    // The scene as the game builds it: sun, ambient, the bike, a view and
    // its camera at the given position, looking along +z.
    void BuildScene(float cameraX)
    {
        int sun = -1;
        ASSERT_EQ(LgtCreate(&sun, 0), 0);
        LgtSetDirection(sun, -0.4f, -1, 0.5f);
        LgtSetColour(sun, 1, 0.95f, 0.9f);
        GlSetAmbient(0.35f, 0.35f, 0.4f);
        int bike = 0;
        ASSERT_EQ(MdlCreateFromFileSimple(&bike, (kGen + "bikes/demo1000/chassis.hrc").c_str(), nullptr, 0), 0)
            << "build the modelgen_content target";
        const float at[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}; // side on to the camera
        MdlSetMatrix(bike, at);
        bike_ = bike;
        int v = -1, c = 0;
        ASSERT_EQ(ScnViewCreate(&v), 0);
        ASSERT_EQ(ScnCameraCreate(&c), 0);
        ScnViewSetCamera(v, c);
        ScnViewSetViewport(v, 0, 1, 0, 1, 0.5f, 500);
        ScnCameraSetFov(c, 60);
        camera_ = c;
        MoveCamera(cameraX);
    }
    void MoveCamera(float x)
    {
        const float m[16] = {1, 0, 0, 0.7f + x, 0, 1, 0, 0.6f, 0, 0, 1, -3.2f, 0, 0, 0, 1};
        ScnCameraSetMatrix(camera_, m);
    }
    std::vector<Rgba> Frame(int timeMs)
    {
        GlBeginFrame();
        EXPECT_EQ(ScnRenderFrame(timeMs), 0);
        return ReadBytes(kW, kH);
    }
    int camera_ = 0, bike_ = 0;
};

TEST_F(DemoFrameTest, MatchesTheStoredPictureAndCountsStatistics)
{
    BuildScene(0);
    ScnEnableStats(1);
    const std::vector<Rgba> px = Frame(1000);
    int tris = 0, batches[3] = {}, hm = 0, sw = 0, tex[3] = {};
    EXPECT_EQ(ScnQueryStats(&tris, batches, &hm, &sw, tex), 0);
    EXPECT_GT(tris, 0);
    EXPECT_GT(batches[0] + batches[1] + batches[2], 0);
    EXPECT_GT(tex[0] + tex[1] + tex[2], 0);
    int lit = 0;
    for (const Rgba& p : px)
        lit += p.r + p.g + p.b > 30;
    EXPECT_GT(lit, kW * kH / 50) << "the bike covers part of the picture";
    int last = 0;
    ScnGetLastFrameTime(&last);
    EXPECT_EQ(last, 1000);

    golden::Compare(px, kW, kH, kGolden, kOut);
}

TEST_F(DemoFrameTest, HalfAMetreOfCameraMoveChangesThePicture)
{
    BuildScene(0);
    const std::vector<Rgba> a = Frame(1000);
    MoveCamera(0.5f);
    const std::vector<Rgba> b = Frame(1016);
    EXPECT_GT(golden::DifferentShare(a, b, 8, nullptr), 0.01);
}

// A scrolling material (a chain) is drawn through the texture matrix, and
// its pass leaves that matrix selected: at a zero offset every part must
// still be drawn where it was, each in its own place, and the frame must
// leave the texture matrix as it found it.
TEST_F(DemoFrameTest, ScrollingMaterialsAtRestDrawAsPlainOnes)
{
    BuildScene(0);
    const std::vector<Rgba> plain = Frame(1000);
    const ModelInstance* inst = MdlFindInstance(bike_);
    ASSERT_NE(inst, nullptr);
    ASSERT_GT(inst->slotCount, 1);
    for (int slot = 1; slot <= inst->slotCount; slot++)
        ASSERT_EQ(MdlMatSetUvOffset(bike_, slot, 0, 0), 0);
    const std::vector<Rgba> scrolled = Frame(1000);
    EXPECT_LT(golden::DifferentShare(plain, scrolled, 8, nullptr), 0.001);
    GLint mode = 0;
    gGlProcs.glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(DemoFrameTest, NoViewDrawsNothingButStillClearsStatistics)
{
    BuildScene(0);
    ScnViewDelete(0);
    ScnEnableStats(1);
    gRenderStats.batches[0] = 7;
    const std::vector<Rgba> px = Frame(5);
    EXPECT_EQ(gRenderStats.batches[0], 0);
    int lit = 0;
    for (const Rgba& p : px)
        lit += p.r + p.g + p.b > 0;
    EXPECT_EQ(lit, 0);
}

} // namespace
