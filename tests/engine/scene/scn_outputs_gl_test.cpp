// The frame's other outputs with the demo bike in view: VR eyes in modes 0
// to 2 (the frame state set by the test, as a VR wrapper would) and extra
// monitors from a multi-monitor set-up, one of them behind its eye.
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/render.h"
#include "engine/render/vr_output.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_frame.h"
#include "tests/engine/render/gl_fixture.h"

#include <cstring>
#include <string>

namespace {

constexpr int kW = 320, kH = 240;
const std::string kBike = std::string(MORVALE_BINARY_DIR) + "/generated/bikes/demo1000/chassis.hrc";

class FrameOutputsTest : public GlLayerTest {
protected:
    // The window, with a set-up of two extra 64 x 48 monitors on Xvfb's one
    // display: the first looks where the primary screen does, the second's
    // screen lies behind its eye.
    void OpenWithMonitors()
    {
        Write("setup.cfg", "primary\n{\n screen_distance = 0.6\n width = 0.4\n height = 0.3\n}\n"
                           "monitor0\n{\n display = 0\n res_x = 64\n res_y = 48\n width = 0.4\n height = 0.3\n}\n"
                           "monitor1\n{\n display = 0\n res_x = 64\n res_y = 48\n shift_z = -2\n}\n");
        ASSERT_EQ(DspInit(0, "setup.cfg"), 0);
        ASSERT_EQ(DspCreateWindow(kW, kH, 32, WINDOW_MODE_WINDOWED, 0, 0, TestCreateWindow), 0);
        caps_ = gGlCaps;
        procs_ = gGlProcs;
        open_ = true;
        ASSERT_EQ(gMonitorConfig.count, 2);
    }
    void Scene()
    {
        MdlInit();
        ScnViewsInit();
        ScnCamerasInit();
        int sun = -1;
        ASSERT_EQ(LgtCreate(&sun, 0), 0);
        LgtSetDirection(sun, -0.4f, -1, 0.5f);
        GlSetAmbient(0.4f, 0.4f, 0.4f);
        ASSERT_EQ(MdlCreateFromFileSimple(&bike_, kBike.c_str(), nullptr, 0), 0) << "build modelgen_content";
        int v = -1, c = 0;
        ASSERT_EQ(ScnViewCreate(&v), 0);
        ASSERT_EQ(ScnCameraCreate(&c), 0);
        ScnViewSetCamera(v, c);
        ScnViewSetViewport(v, 0, 1, 0, 1, 0.5f, 500);
        ScnCameraSetFov(c, 60);
        // Side on to the bike, 6 m away, looking at its middle.
        const float m[16] = {0, 0, -1, 6, 0, 1, 0, 0.6f, 1, 0, 0, 0.7f, 0, 0, 0, 1};
        ScnCameraSetMatrix(c, m);
    }
    void TearDown() override
    {
        gVrFrameState = VR_FRAME_NONE;
        std::memset(&gVrFrameInfo, 0, sizeof(gVrFrameInfo));
        MdlShutdown();
        ScnFreeDrawList();
        ScnFreeFlatList();
        for (int i = 0; i < 100; i++)
            LgtDelete(i);
        ScnViewsInit();
        ScnCamerasInit();
        GlLayerTest::TearDown();
    }
    // Lit pixels in columns [x0, x1) of the window.
    static int Lit(const std::vector<Rgba>& px, int x0, int x1)
    {
        int n = 0;
        for (int y = 0; y < kH; y++)
            for (int x = x0; x < x1; x++) {
                const Rgba& p = px[static_cast<size_t>(y) * kW + x];
                n += p.r + p.g + p.b > 30;
            }
        return n;
    }
    std::vector<Rgba> Frame()
    {
        GlSetClearColor(0, 0, 0);
        GlClearColorDepth();
        EXPECT_EQ(ScnRenderFrame(1000), 0);
        return ReadBytes(kW, kH);
    }
    int bike_ = 0;
};

TEST_F(FrameOutputsTest, VrModesDrawTheEyesTheyDescribe)
{
    Open(kW, kH);
    Scene();
    gVrFrameState = VR_FRAME_OPENVR;
    for (int k = 0; k < 2; k++) {
        std::memcpy(&gVrFrameInfo.eyes[k][0], &k, sizeof(k)); // 0 left half, 1 right half
        gVrFrameInfo.eyes[k][1] = gVrFrameInfo.eyes[k][2] = 0.75f;
        gVrFrameInfo.eyes[k][3] = gVrFrameInfo.eyes[k][4] = 1.0f;
    }
    gVrFrameInfo.eyeCount = 2;
    const int band = kW / 16;
    struct Case {
        int mode;
        int slots;
        bool left, middle, right; // bike seen around x = 80, 160, 240
    } cases[] = {
        {0, 1, false, true, false},
        {1, 2, true, false, true},
        {2, 1, false, true, false},
        {3, 0, false, false, false},
    };
    for (const Case& k : cases) {
        gVrFrameInfo.mode = k.mode;
        const std::vector<Rgba> px = Frame();
        EXPECT_EQ(ScnLastFrameSlots()->mainCount, k.slots) << "mode " << k.mode;
        EXPECT_EQ(Lit(px, 80 - band, 80 + band) > 0, k.left) << "mode " << k.mode;
        EXPECT_EQ(Lit(px, 160 - band, 160 + band) > 0, k.middle) << "mode " << k.mode;
        EXPECT_EQ(Lit(px, 240 - band, 240 + band) > 0, k.right) << "mode " << k.mode;
    }
}

TEST_F(FrameOutputsTest, MonitorsShowTheirViewAndOneBehindItsEyeStaysBlack)
{
    OpenWithMonitors();
    Scene();
    ScnViewSetMonitorFrustum(0, 1);
    Frame();
    const FrameSlots* f = ScnLastFrameSlots();
    EXPECT_EQ(f->eyeView, 0);
    EXPECT_GE(f->monitorSlot[0], 0);
    EXPECT_EQ(f->monitorSlot[1], -1);
    int lit[2] = {};
    for (int m = 0; m < 2; m++) {
        uint8_t* bits = nullptr;
        ASSERT_EQ(DspGetExtraMonitorSize(gMonitorConfig.monitors[m].extraIndex, &bits), 0);
        ASSERT_NE(bits, nullptr);
        for (int i = 0; i < 64 * 48; i++)
            lit[m] += bits[i * 4] + bits[i * 4 + 1] + bits[i * 4 + 2] > 30;
    }
    EXPECT_GT(lit[0], 0) << "the first monitor shows the bike";
    EXPECT_EQ(lit[1], 0) << "the second has no view: black";
}

} // namespace
