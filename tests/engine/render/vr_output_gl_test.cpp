// VR output against a fake wrapper library whose answers the tests script:
// the window, the eye targets, frames, the mirror copy, the head pose, and
// the answers without any wrapper.
#include "engine/render/dsp_display.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/rt_target.h"
#include "engine/render/vr_output.h"
#include "tests/engine/render/fake_vr_wrapper.h"
#include "tests/engine/render/test_window.h"
#include "tests/support/temp_folder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Runs the renderer's VR path against a fake wrapper that is copied into a temporary folder and
// answers from a script in its own memory. A test gets that script from Install, fills in sizes
// and results, loads the wrapper, and where it needs pictures calls Start for the renderer and the
// window. Loading comes before Start, because creating the window is what takes the wrapper's size
// and sets up the eyes. The script's counters and this hook counter show which calls arrived;
// pixels read back show what was drawn or copied.
static int gEyeDraws;

// Paints a band of rows in the current render target, y counted from the bottom as GL does. It
// leaves the scissor test off and the clear colour changed, so a caller that depends on either
// must set it again.
static void ClearRows(int y, int rows, int width, Rgba c)
{
    // glClear honours the scissor box, so two calls can paint two bands; without it the second
    // would wipe the first.
    gGlProcs.glEnable(GL_SCISSOR_TEST);
    gGlProcs.glScissor(0, y, width, rows);
    gGlProcs.glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    gGlProcs.glClear(GL_COLOR_BUFFER_BIT);
    gGlProcs.glDisable(GL_SCISSOR_TEST);
}

static std::vector<Rgba> Window(int width, int height)
{
    std::vector<Rgba> px(static_cast<size_t>(width) * height);
    // EXPECT, because ASSERT does not compile in a function that returns a value. The pixels go
    // over as raw bytes, so Rgba has to stay four packed bytes.
    EXPECT_EQ(GlReadBackBuffer(width, height, reinterpret_cast<uint8_t*>(px.data())), 0);
    return px;
}

static const Rgba kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};

class VrGl : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        VrSetLibraryFolder(dir_.c_str());
        VrSetTrackingOption(0);
        gEyeDraws = 0;
        GlHooks h{};
        h.scnRenderVrEyes = [] { gEyeDraws++; };
        GlSetHooks(&h);
    }
    void TearDown() override
    {
        // The window goes while the renderer and the wrapper still exist, then the renderer, then
        // the wrappers. A test may already have done some of this itself; the results are ignored
        // here. The offsets are taken again once nothing is loaded, as the pose test counts on
        // starting without a reference.
        DspDestroyWindow(TestDestroyWindow);
        GlRendererShutdown();
        VrOculusUnload();
        VrOpenVrUnload();
        VrSetTrackingOption(0);
        VrOculusGetOffsets();
        VrOpenVrGetOffsets();
        for (void* m : own_)
            dlclose(m);
        VrSetLibraryFolder(nullptr);
        GlSetHooks(nullptr);
        TempFolderTest::TearDown();
    }
    // Puts the fake into the folder under name; its script, zeroed.
    FakeVrScript* Install(const char* name)
    {
        // The file name decides which loader finds the fake: Oculus.so and OpenVR.so are looked
        // for, other names are not.
        const fs::path path = fs::path(dir_) / name;
        fs::copy_file(FAKE_VR_WRAPPER, path, fs::copy_options::overwrite_existing);
        // When the VR code later opens the same file, dlopen gives it this already loaded image,
        // so the script set here is the one the wrapper calls read. RTLD_LOCAL keeps the equal
        // symbol names of two installed copies apart.
        void* m = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(m, nullptr) << dlerror();
        // The script lies inside the library. This extra reference keeps it mapped after
        // VrOculusUnload, so a test can still read counters such as deinit.
        own_.push_back(m);
        auto get = reinterpret_cast<FakeVrGetScriptFn>(dlsym(m, "FakeVrGetScript"));
        // A zeroed result means success to the VR code, so a test sets just the answers that
        // should fail.
        FakeVrScript* s = get();
        *s = FakeVrScript{};
        return s;
    }
    // The renderer started and a window asked for at 320 x 240 with 4 samples.
    void Start(FakeVrScript* s)
    {
        GlRendererInit(nullptr);
        ASSERT_EQ(DspInit(0, ""), 0);
        // The fake makes its textures with these while the window is being created, so they must
        // be in the script before DspCreateWindow. A failed ASSERT in here leaves Start, not the
        // test that called it.
        s->genTextures = gGlProcs.glGenTextures;
        s->bindTexture = gGlProcs.glBindTexture;
        s->texImage2D = gGlProcs.glTexImage2D;
        ASSERT_EQ(DspCreateWindow(320, 240, 32, WINDOW_MODE_WINDOWED, 0, 4, TestCreateWindow), 0);
    }
    std::vector<void*> own_;
};

// One session from load to unload. The script's counters run on through it: the end count is 1
// after the first present, 2 after the mirror and 3 after the bad eye index.
TEST_F(VrGl, OculusWindowEyesFramesAndMirror)
{
    FakeVrScript* s = Install("Oculus.so");
    s->renderWidth = 480;
    s->renderHeight = 240;
    s->eyeWidth = 200;
    s->eyeHeight = 100;
    s->eyeCount = 2;
    s->mirrorFlag = 1;
    ASSERT_EQ(VrOculusLoad(), 0);
    EXPECT_EQ(VrOpenVrLoad(), 1);
    EXPECT_EQ(s->init, 1);
    Start(s);

    // The wrapper sizes the window, borderless and without multisampling.
    EXPECT_EQ(gTestWindowAsked.width, 480);
    EXPECT_EQ(gTestWindowAsked.height, 240);
    EXPECT_EQ(gTestWindowAsked.mode, WINDOW_MODE_BORDERLESS);
    // Starting at -1 makes the 0 expected for samples prove that it was written.
    int samples = -1, mode = -1;
    DspGetMode(nullptr, nullptr, &samples, &mode);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(mode, WINDOW_MODE_BORDERLESS);
    EXPECT_EQ(s->windowWidth, 480);
    // Its textures became the eye targets; the mirror too.
    ASSERT_EQ(gVrEyes.eyeCount, 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_NE(gVrEyes.sets[i].main.id, 0);
        EXPECT_EQ(gVrEyes.sets[i].main.texture, s->textures[i]);
        EXPECT_NE(gVrEyes.sets[i].secondary.id, 0);
        EXPECT_FLOAT_EQ(gVrEyes.sets[i].main.aspect, 2.0f);
    }
    EXPECT_EQ(gVrEyes.mirror.texture, s->mirrorTexture);
    // No screen copy under VR; a screen target of the interface's shape.
    EXPECT_EQ(gWindowTargets.secondary.id, 0);
    ASSERT_EQ(gScreenTarget.exists, 1);
    // This is the size asked of DspCreateWindow, not the 480 x 240 the wrapper forced on the
    // window.
    EXPECT_EQ(gScreenTarget.target.width, 320);
    EXPECT_EQ(gScreenTarget.target.height, 240);

    EXPECT_EQ(GlSetStereo(1), 0);
    EXPECT_EQ(s->stereo, 1);
    EXPECT_EQ(gScreenTarget.stereoOverlay, 1);
    float m[16] = {};
    m[3] = 5;
    EXPECT_EQ(GlSetHeadMatrix(m, 2.5f), 0);
    EXPECT_EQ(gScreenTarget.placementSet, 1);
    EXPECT_FLOAT_EQ(gScreenTarget.placement[3], 5);
    EXPECT_FLOAT_EQ(gScreenTarget.placementWidth, 2.5f);

    // A frame: the eye set the wrapper names is drawn into, the interface
    // into the screen target; the present resolves, shows the overlay and
    // ends the wrapper's frame.
    s->eyeIndex = 1;
    s->mode = 1;
    s->frameEyeCount = 2;
    GlBeginFrame();
    EXPECT_EQ(gVrFrameState, VR_FRAME_OCULUS);
    EXPECT_EQ(RtCurrent(), &gVrEyes.sets[1].main);
    EXPECT_EQ(gVrFrameInfo.mode, 1);
    EXPECT_EQ(gVrFrameInfo.eyeCount, 2);
    EXPECT_FLOAT_EQ(gVrFrameInfo.eyes[1][2], 10.0f);
    ClearRows(0, 100, 200, kGreen);
    // A screenshot's picture begun inside the frame begins no second one.
    ASSERT_EQ(RtCreateOffscreen(64, 32, 0), 0);
    RtBindOffscreen();
    GlBeginFrame();
    EXPECT_EQ(s->begin, 1);
    EXPECT_EQ(RtCurrent(), &gOffscreenTargets.main);
    RtUnbind();
    RtDeleteOffscreen();
    // The eye stayed on the target stack below the offscreen target, so unbinding uncovers it
    // again.
    EXPECT_EQ(RtCurrent(), &gVrEyes.sets[1].main);
    // Leaves the interface target on top of the eye with its flag set, so the present has to take
    // both off by itself. A depth of 1 afterwards is the window alone.
    RtPushTarget(&gScreenTarget.target);
    gScreenTarget.pushed = 1;
    DspPresent();
    EXPECT_EQ(gEyeDraws, 1);
    EXPECT_EQ(gScreenTarget.pushed, 0);
    EXPECT_EQ(s->end, 1);
    EXPECT_EQ(gVrFrameState, VR_FRAME_NONE);
    EXPECT_EQ(RtStackDepth(), 1);
    std::vector<Rgba> eye(200 * 100);
    gGlProcs.glBindTexture(GL_TEXTURE_2D, s->textures[1]);
    gGlProcs.glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, eye.data());
    gGlProcs.glBindTexture(GL_TEXTURE_2D, 0);
    // The raw binds above bypass the renderer's record of bound textures. The record is set to
    // match GL, or a later bind could be skipped as already done.
    gGlState->units[0].bound2d = 0;
    EXPECT_TRUE(eye[0] == kGreen && eye.back() == kGreen);

    // The mirror arrives with its rows reversed.
    std::vector<Rgba> mirror(480 * 240, kBlue);
    std::fill(mirror.begin(), mirror.begin() + 480 * 120, kRed); // bottom rows red
    gGlProcs.glBindTexture(GL_TEXTURE_2D, s->mirrorTexture);
    gGlProcs.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 480, 240, GL_RGBA, GL_UNSIGNED_BYTE, mirror.data());
    gGlProcs.glBindTexture(GL_TEXTURE_2D, 0);
    s->blit = 1;
    s->x1 = 480;
    s->y1 = 240;
    GlBeginFrame();
    // Called without DspPresent, so no buffer swap comes between the copy and the read of the back
    // buffer.
    VrFramePresent();
    std::vector<Rgba> px = Window(480, 240);
    // Reversing 240 rows brings mirror row 229, which is blue, to row 10, and row 9, which is red,
    // to row 230.
    EXPECT_TRUE(px[10 * 480] == kBlue);
    EXPECT_TRUE(px[230 * 480] == kRed);

    // An eye index that names no eye set: the frame goes to the window and
    // the wrapper's frame still ends, copying nothing.
    s->eyeIndex = 3;
    GlBeginFrame();
    EXPECT_EQ(RtCurrent(), &gWindowTarget);
    // The copy is still switched on and the mirror's row for this place is still blue, so finding
    // green afterwards shows that nothing was copied.
    ClearRows(0, 240, 480, kGreen);
    VrFramePresent();
    EXPECT_EQ(s->end, 3);
    EXPECT_TRUE(Window(480, 240)[10 * 480] == kGreen);

    // No frame begun: the window as without VR.
    s->beginResult = 1;
    GlBeginFrame();
    EXPECT_EQ(gVrFrameState, VR_FRAME_NONE);
    DspPresent();
    EXPECT_EQ(s->end, 3);

    EXPECT_EQ(GlSetStereo(0), 0);
    EXPECT_EQ(s->twoD, 1);
    EXPECT_EQ(gScreenTarget.stereoOverlay, 0);
    // Destroying the window ends the wrapper's output and drops the eyes, but the library stays
    // loaded until the unload.
    DspDestroyWindow(TestDestroyWindow);
    EXPECT_EQ(s->shutdown, 1);
    EXPECT_EQ(gVrEyes.eyeCount, 0);
    EXPECT_EQ(VrOculusUnload(), 0);
    EXPECT_EQ(s->deinit, 1);
    EXPECT_EQ(VrOculusUnload(), 1);
}

TEST_F(VrGl, OculusSetupWithoutUsableEyes)
{
    FakeVrScript* s = Install("Oculus.so");
    s->renderWidth = 320;
    s->renderHeight = 240;
    s->eyeWidth = 64;
    s->eyeHeight = 64;
    ASSERT_EQ(VrOculusLoad(), 0);
    struct Case {
        int setupResult, eyeCount;
    };
    bool started = false;
    // Too many eyes, none at all, and a failed setup that still reports two. Five eyes are not cut
    // down to a smaller number: no eye set is kept.
    for (Case c : {Case{0, 5}, Case{0, 0}, Case{1, 2}}) {
        s->setupResult = c.setupResult;
        s->eyeCount = c.eyeCount;
        // The eyes are set up as part of creating the window, so the later cases need a new window
        // but not a new renderer.
        if (!started) {
            Start(s);
            started = true;
        } else {
            DspDestroyWindow(TestDestroyWindow);
            ASSERT_EQ(DspCreateWindow(320, 240, 32, WINDOW_MODE_WINDOWED, 0, 0, TestCreateWindow), 0);
        }
        EXPECT_EQ(gVrEyes.eyeCount, 0) << c.eyeCount;
        EXPECT_EQ(gScreenTarget.exists, 0) << c.eyeCount;
        EXPECT_EQ(GlSetHeadMatrix(std::vector<float>(16).data(), 1), 1);
        // A begun frame has no eye to push and draws into the window.
        GlBeginFrame();
        // The wrapper did begin its frame, so the state says so although there is no eye, and the
        // present has to cope with an unchanged target stack.
        EXPECT_EQ(gVrFrameState, VR_FRAME_OCULUS);
        EXPECT_EQ(RtCurrent(), &gWindowTarget);
        DspPresent();
        EXPECT_EQ(RtStackDepth(), 1);
    }
}

TEST_F(VrGl, OpenVrEyeAndStraightCopy)
{
    FakeVrScript* s = Install("OpenVR.so");
    s->renderWidth = 400;
    s->renderHeight = 200;
    s->eyeWidth = 100;
    s->eyeHeight = 100;
    EXPECT_EQ(VrOculusLoad(), 1);
    ASSERT_EQ(VrOpenVrLoad(), 0);
    Start(s);
    EXPECT_EQ(gTestWindowAsked.width, 400);
    EXPECT_EQ(gTestWindowAsked.mode, WINDOW_MODE_BORDERLESS);
    ASSERT_EQ(gVrEyes.eyeCount, 1);
    ASSERT_NE(gVrEyes.sets[0].main.id, 0);
    // Here the renderer makes the eye texture and hands it to the wrapper, the reverse of the
    // Oculus path.
    EXPECT_EQ(s->openVrTexture, gVrEyes.sets[0].main.texture);
    // The aspect comes from the render size, 400 / 200, not from the square 100 x 100 eye.
    EXPECT_FLOAT_EQ(gVrEyes.sets[0].main.aspect, 2.0f);
    EXPECT_EQ(gScreenTarget.exists, 1);

    s->blit = 1;
    s->x1 = 100;
    s->y1 = 100;
    GlBeginFrame();
    EXPECT_EQ(gVrFrameState, VR_FRAME_OPENVR);
    ASSERT_EQ(RtCurrent(), &gVrEyes.sets[0].main);
    // The eye's 100 rows are stretched over 200 window rows, so the red half fills rows 0 to 99
    // and the blue half 100 to 199, without reversal.
    ClearRows(0, 50, 100, kRed);
    ClearRows(50, 50, 100, kBlue);
    VrFramePresent();
    EXPECT_EQ(s->end, 1);
    std::vector<Rgba> px = Window(400, 200);
    EXPECT_TRUE(px[10 * 400] == kRed);
    EXPECT_TRUE(px[190 * 400] == kBlue);
}

TEST_F(VrGl, HeadPoseRecentreAndHold)
{
    FakeVrScript* s = Install("Oculus.so");
    ASSERT_EQ(VrOculusLoad(), 0);
    const float a0[3] = {0.3f, 0.2f, 0.1f}, p0[3] = {1, 2, 3};
    std::memcpy(s->angles, a0, sizeof(a0));
    std::memcpy(s->position, p0, sizeof(p0));
    float a[3], p[3];
    ASSERT_EQ(VrOculusGetHeadPose(a, p), 0);
    // All three angles change sign, but of the position just the third value does.
    EXPECT_FLOAT_EQ(a[0], -0.3f);
    EXPECT_FLOAT_EQ(a[1], -0.2f);
    EXPECT_FLOAT_EQ(a[2], -0.1f);
    EXPECT_FLOAT_EQ(p[0], 1);
    EXPECT_FLOAT_EQ(p[1], 2);
    EXPECT_FLOAT_EQ(p[2], -3);
    // Recentred, the unchanged head is the origin looking ahead.
    EXPECT_EQ(VrOculusGetOffsets(), 0);
    ASSERT_EQ(VrOculusGetHeadPose(a, p), 0);
    EXPECT_NEAR(a[0], 0, 1e-6);
    EXPECT_FLOAT_EQ(a[1], -0.2f);
    EXPECT_FLOAT_EQ(a[2], -0.1f);
    for (float v : p)
        EXPECT_NEAR(v, 0, 1e-6);
    // A step sideways is seen in the recentred frame: turned by the
    // reference yaw, its length kept.
    s->angles[0] = 0.5f;
    s->position[0] = 2;
    ASSERT_EQ(VrOculusGetHeadPose(a, p), 0);
    EXPECT_NEAR(a[0], -0.2f, 1e-6);
    // The head moved by (1, 0, 0) against a reference yaw of 0.3, which gives about 0.955 and
    // 0.296 along the two level axes. The first angle is -(0.5 - 0.3) = -0.2.
    EXPECT_NEAR(p[0], std::cos(0.3f), 1e-5);
    EXPECT_NEAR(p[1], 0, 1e-6);
    EXPECT_NEAR(std::fabs(p[2]), std::sin(0.3f), 1e-5);
    // Held, the pose stays although tracking is still read.
    VrSetTrackingOption(1);
    const int reads = s->tracking;
    s->angles[0] = 1.5f;
    s->position[1] = 9;
    float held[3], heldPos[3];
    ASSERT_EQ(VrOculusGetHeadPose(held, heldPos), 0);
    EXPECT_EQ(s->tracking, reads + 1);
    EXPECT_FLOAT_EQ(held[0], a[0]);
    EXPECT_FLOAT_EQ(heldPos[1], p[1]);
    VrSetTrackingOption(0);
    ASSERT_EQ(VrOculusGetHeadPose(held, heldPos), 0);
    // Released, the pose catches up with what tracking reports against the same reference: -(1.5 -
    // 0.3) = -1.2, and 9 - 2 = 7.
    EXPECT_NEAR(held[0], -1.2f, 1e-6);
    EXPECT_NEAR(heldPos[1], 7, 1e-5);
    s->resetResult = 0;
    EXPECT_EQ(VrOculusReset(), 0);
    EXPECT_EQ(s->reset, 1);
}

TEST_F(VrGl, WithoutAWrapper)
{
    FakeVrScript* s = Install("Broken.so");
    (void)s;
    EXPECT_EQ(VrOculusLoad(), 1);
    EXPECT_EQ(VrOpenVrLoad(), 1);
    // One that fails Init is not kept.
    FakeVrScript* failing = Install("Oculus.so");
    failing->initResult = 1;
    EXPECT_EQ(VrOculusLoad(), 1);
    EXPECT_EQ(failing->init, 1);
    // Init failed, so there is nothing to deinitialise; the library is dropped without that call.
    EXPECT_EQ(failing->deinit, 0);
    float a[3], p[3];
    int w = -1, h = -1;
    EXPECT_EQ(VrOculusGetRenderSize(&w, &h), 1);
    EXPECT_EQ(VrOculusGetHeadPose(a, p), 1);
    EXPECT_EQ(VrOpenVrGetHeadPose(a, p), 1);
    EXPECT_EQ(VrOculusGetOffsets(), 0);
    EXPECT_EQ(VrOculusReset(), 1);
    EXPECT_EQ(VrOculusUnload(), 1);
    int eye = 0;
    EXPECT_EQ(VrOculusBeginFrame(nullptr, nullptr, nullptr, &eye), 1);
    // The renderer runs as without VR.
    Start(failing);
    EXPECT_EQ(gTestWindowAsked.width, 320);
    EXPECT_EQ(gTestWindowAsked.mode, WINDOW_MODE_WINDOWED);
    EXPECT_EQ(gVrEyes.eyeCount, 0);
    EXPECT_EQ(gScreenTarget.exists, 0);
    EXPECT_NE(gWindowTargets.secondary.id, 0);
    // Asking for stereo succeeds even with no wrapper to pass it to, but switches no overlay on.
    EXPECT_EQ(GlSetStereo(1), 0);
    EXPECT_EQ(gScreenTarget.stereoOverlay, 0);
    EXPECT_EQ(GlSetHeadMatrix(std::vector<float>(16).data(), 1), 1);
    GlBeginFrame();
    EXPECT_EQ(gVrFrameState, VR_FRAME_NONE);
    DspPresent();
    EXPECT_EQ(failing->begin, 0);
}
