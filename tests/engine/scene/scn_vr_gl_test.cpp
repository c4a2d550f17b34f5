// The VR screen overlay: the screen target drawn as a virtual screen into
// every eye view, read back from a 320 x 240 window.
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/rt_target.h"
#include "engine/render/vr_output.h"
#include "engine/scene/scn_frame.h"
#include "engine/scene/scn_vr.h"
#include "tests/engine/render/gl_fixture.h"

#include <cstring>

namespace {

// Each test puts a green texture in the global gScreenTarget, sets up views and the VR frame
// state, and lets ScnRenderVrEyes draw over a black window. A pixel's colour then tells whether
// the virtual screen covers that point. The last test checks the computed corners instead of
// pixels.
constexpr int kW = 320, kH = 240;
const Rgba kGreen{0, 255, 0, 255}, kBlack{0, 0, 0, 255};

class VrOverlayTest : public GlLayerTest {
protected:
    void SetUp() override
    {
        GlLayerTest::SetUp();
        // The window must be open before FloatTexture, which needs a GL context.
        Open(kW, kH);
        ScnViewsInit();
        ScnCamerasInit();
        saved_ = gScreenTarget;
        const float green[4 * 4] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
        gScreenTarget.target.texture = FloatTexture(2, 2, green);
        // With no placement set, the screen is positioned from the view; the last test sets one.
        gScreenTarget.placementSet = 0;
    }
    void TearDown() override
    {
        // The delete comes before the restore, which overwrites the only copy of the test
        // texture's name.
        gGlProcs.glDeleteTextures(1, &gScreenTarget.target.texture);
        gScreenTarget = saved_;
        gVrFrameState = VR_FRAME_NONE;
        std::memset(&gVrFrameInfo, 0, sizeof(gVrFrameInfo));
        ScnViewsInit();
        ScnCamerasInit();
        GlLayerTest::TearDown();
    }
    // A full-window view through a camera at the origin looking along +z.
    void AddView()
    {
        // In empty tables this makes view 0 and camera 1, the numbers the tests below pass
        // directly.
        int v = -1, c = 0;
        ASSERT_EQ(ScnViewCreate(&v), 0);
        ASSERT_EQ(ScnCameraCreate(&c), 0);
        ScnViewSetCamera(v, c);
        ScnViewSetViewport(v, 0, 1, 0, 1, 0.5f, 100);
        ScnCameraSetFov(c, 60);
    }
    // The expected value is what ScnRenderVrEyes returns: 1 when no view is usable, 0 otherwise,
    // even if the VR mode has no eyes to draw.
    std::vector<Rgba> Draw(int expected)
    {
        GlSetClearColor(0, 0, 0);
        GlClearColorDepth();
        EXPECT_EQ(ScnRenderVrEyes(), expected);
        return ReadBytes(kW, kH);
    }
    static Rgba At(const std::vector<Rgba>& px, int x, int y) { return px[static_cast<size_t>(y) * kW + x]; }
    ScreenTarget saved_{};
};

TEST_F(VrOverlayTest, OutsideVrTheScreenFloatsInTheMiddleOfThePicture)
{
    AddView();
    const std::vector<Rgba> px = Draw(0);
    // Half the view's width and height, centred: [80, 240] x [60, 180].
    struct Probe {
        int x, y;
        Rgba want;
    };
    // The probes lie 10 pixels to either side of each edge, such as x 90 and 70 around the left
    // edge at 80, so rounding at the border cannot decide the result.
    const Probe probes[] = {{160, 120, kGreen}, {90, 120, kGreen},  {230, 120, kGreen},
                            {160, 70, kGreen},  {160, 170, kGreen}, {70, 120, kBlack},
                            {250, 120, kBlack}, {160, 50, kBlack},  {160, 190, kBlack}};
    for (const Probe& p : probes)
        EXPECT_EQ(At(px, p.x, p.y), p.want) << p.x << "," << p.y;
}

TEST_F(VrOverlayTest, NoUsableViewDrawsNothing)
{
    const std::vector<Rgba> px = Draw(1);
    EXPECT_EQ(At(px, 160, 120), kBlack);
    AddView();
    ScnViewSetDisabled(0, 1);
    EXPECT_EQ(At(Draw(1), 160, 120), kBlack);
}

TEST_F(VrOverlayTest, EachEyeOfModeOneShowsTheScreenInItsHalf)
{
    AddView();
    gVrFrameState = VR_FRAME_OPENVR;
    gVrFrameInfo.mode = 1;
    gVrFrameInfo.eyeCount = 2;
    for (int k = 0; k < 2; k++) {
        // The kind is an integer whose bits sit in the eye's first slot, so it is copied as bytes;
        // a plain assignment would convert 1 to 1.0f.
        std::memcpy(&gVrFrameInfo.eyes[k][0], &k, sizeof(k)); // kind: 0 left, 1 right
        for (int t = 1; t <= 4; t++)
            gVrFrameInfo.eyes[k][t] = 1; // 90 degrees each way
    }
    // A tangent of 1 each way gives 80 pixels per unit across and 120 per unit up. Half the view's
    // width is 1 unit, or 80 pixels; at 4:3 the height is 0.75 units, or 90 pixels, hence y 120 -
    // 45 = 75 to 165.
    const std::vector<Rgba> px = Draw(0);
    // Each eye is 160 wide; its screen spans the middle half: x 40..120 and
    // 200..280, y 75..165.
    EXPECT_EQ(At(px, 80, 120), kGreen);
    EXPECT_EQ(At(px, 240, 120), kGreen);
    EXPECT_EQ(At(px, 160, 120), kBlack);
    EXPECT_EQ(At(px, 20, 120), kBlack);
    EXPECT_EQ(At(px, 80, 60), kBlack);
}

TEST_F(VrOverlayTest, AnotherVrModeHasNoEyes)
{
    AddView();
    gVrFrameState = VR_FRAME_OPENVR;
    gVrFrameInfo.mode = 3;
    EXPECT_EQ(At(Draw(0), 160, 120), kBlack);
}

TEST_F(VrOverlayTest, APlacedScreenIgnoresTheCamera)
{
    AddView();
    // The fourth column holds the position, so the camera stands at (40, -3, 7). Any use of it
    // would shift the corners far from the expected ones.
    const float away[16] = {1, 0, 0, 40, 0, 1, 0, -3, 0, 0, 1, 7, 0, 0, 0, 1};
    ScnCameraSetMatrix(1, away);
    const float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 5, 0, 0, 0, 1};
    std::memcpy(gScreenTarget.placement, placement, sizeof(placement));
    gScreenTarget.placementWidth = 2;
    gScreenTarget.placementSet = 1;
    FrameSlots eyes;
    ScnBuildEyeSlots(&eyes, 0, VR_FRAME_NONE, &gVrFrameInfo, &gMonitorConfig, 4.0f / 3.0f);
    float c[4][3];
    ScnVrScreenCorners(&eyes, c);
    // Width 2 at 4:3 gives height 1.5, so the corners lie 1 and 0.75 from the centre at z 5. They
    // run from (-1, +y) down, across and up again.
    const float want[4][3] = {{-1, 0.75f, 5}, {-1, -0.75f, 5}, {1, -0.75f, 5}, {1, 0.75f, 5}};
    for (int k = 0; k < 4; k++)
        for (int a = 0; a < 3; a++)
            EXPECT_FLOAT_EQ(c[k][a], want[k][a]) << k << "," << a;
}

} // namespace
