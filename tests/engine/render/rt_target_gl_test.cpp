// Render targets on a real context (Xvfb with Mesa): every kind read back
// after a clear, the stack's rules, copies into the window, the screen
// target's size, frame buffers the driver refuses and the cube render
// textures across a display change.
#include "engine/render/dsp_display.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_fbo.h"
#include "engine/render/rt_target.h"
#include "tests/engine/render/test_window.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

// Clears the whole current target to a colour of whole bytes.
static void Clear(Rgba c)
{
    // glClear respects the scissor box, so one left enabled would leave part of the target in its
    // old colour.
    gGlProcs.glDisable(GL_SCISSOR_TEST);
    // Whole bytes over 255 come back as the same bytes from an 8 bit target: 51 becomes 0.2 and
    // reads as 51.
    gGlProcs.glClearColor(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    gGlProcs.glClear(GL_COLOR_BUFFER_BIT);
}

// Pixels of a texture level (2D, or a cube face) that differ from c.
static int CountOff(GLenum target, GLuint texture, int width, int height, Rgba c)
{
    // The odd filler makes a failed glGetTexImage visible: if nothing is written, the pixels
    // differ from the colours tested here and are counted as off.
    std::vector<Rgba> px(static_cast<size_t>(width) * height, Rgba{1, 2, 3, 4});
    // A cube face names an image but cannot be bound, so the bind takes GL_TEXTURE_CUBE_MAP while
    // the read takes the face.
    gGlProcs.glBindTexture(target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, texture);
    gGlProcs.glGetTexImage(target, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gGlProcs.glBindTexture(target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, 0);
    // gGlState is null when the target stack is empty. Otherwise its note of unit 0 must follow
    // the raw bind to 0, or a later bind could trust a stale texture.
    if (gGlState)
        gGlState->units[0].bound2d = 0;
    int off = 0;
    for (const Rgba& p : px)
        off += !(p == c);
    return off;
}

static std::vector<Rgba> ReadCurrent(int width, int height)
{
    // The pixels come from whatever target is current, so callers bind or push theirs first. A
    // failed read is reported but does not stop the test.
    std::vector<Rgba> px(static_cast<size_t>(width) * height);
    EXPECT_EQ(RtReadPixels(width, height, reinterpret_cast<uint8_t*>(px.data())), 0);
    return px;
}

static GLint Bound()
{
    // Starting at -1 keeps a failed query from looking like 0, which is the window's own binding.
    GLint fb = -1;
    gGlProcs.glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
    return fb;
}

// Gives each test a 320 x 240 window and restores the capability and procedure tables afterwards,
// so a test may switch off a feature or replace a GL function without touching the next one.
class RtGl : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        GlRendererInit(nullptr);
        ASSERT_EQ(DspInit(0, ""), 0);
        ASSERT_EQ(DspCreateWindow(320, 240, 32, WINDOW_MODE_WINDOWED, 0, 0, TestCreateWindow), 0);
        ASSERT_TRUE(gGlCaps.fbo);
        // Copied only now that the window and its context exist, so the copies hold the values for
        // this context.
        caps_ = gGlCaps;
        procs_ = gGlProcs;
    }
    void TearDown() override
    {
        // Put back before the window goes, so that the teardown runs through the real functions
        // and capabilities even when a test ended early.
        gGlCaps = caps_;
        gGlProcs = procs_;
        DspDestroyWindow(TestDestroyWindow);
        GlRendererShutdown();
        TempFolderTest::TearDown();
    }
    // Also used inside tests to restore a single flag or the whole procedure table midway.
    GlCaps caps_;
    GlExtProcs procs_;
};

TEST_F(RtGl, EveryKindReadsBackItsClearColour)
{
    const Rgba c{51, 102, 153, 255};
    // The count is compared with this start value, not with zero, because the window may own frame
    // buffers of its own.
    const int before = RtFboCount();
    // 2D at a size that is no power of two, single and multisampled.
    for (int samples : {0, 4}) {
        RenderTarget t{};
        ASSERT_EQ(RtCreateTarget(&t, 0, 300, 200, 0, samples, 0, 1, 0), 0) << samples;
        EXPECT_EQ(RtFboFind(t.id)->width, 300);
        // A separate multisampled buffer is expected only if more than one sample is asked for and
        // the driver offers more than one.
        EXPECT_EQ(RtFboFind(t.id)->msFrameBuffer != 0, samples > 1 && gGlCaps.maxSamples > 1);
        RtPushTarget(&t);
        Clear(c);
        // Multisampled drawing lands in msFrameBuffer; the texture read next holds the picture
        // only after the resolve.
        RtResolveAndPop();
        EXPECT_EQ(CountOff(GL_TEXTURE_2D, t.texture, 300, 200, c), 0) << samples;
        RtDeleteTarget(&t);
    }
    // The six faces of a cube, each its own colour.
    TargetSet cube{};
    ASSERT_EQ(RtCreateRenderTexture(&cube, 0, 32, 32, 1, 0, 0), 0);
    RtPushRenderTexture(&cube);
    for (int face = 0; face < 6; face++) {
        ASSERT_EQ(RtSelectFace(face), 0);
        // Red runs 0, 40, 80 up to 200, so a clear that hits the wrong face or overwrites another
        // one shows up in the comparison below.
        Clear(Rgba{static_cast<uint8_t>(40 * face), 7, 9, 255});
    }
    RtResolveAndPop();
    // The six face constants of GL are consecutive from positive X, which lets the face number be
    // added to the first.
    for (int face = 0; face < 6; face++)
        EXPECT_EQ(CountOff(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, cube.main.texture, 32, 32,
                           Rgba{static_cast<uint8_t>(40 * face), 7, 9, 255}),
                  0)
            << face;
    RtDeleteRenderTexture(&cube);
    // Renderbuffer-only, single and multisampled, read after the resolve.
    for (int samples : {0, 4}) {
        ASSERT_EQ(RtCreateOffscreen(96, 64, samples), 0);
        EXPECT_EQ(gOffscreenTargets.main.texture, 0u);
        EXPECT_NE(gOffscreenTargets.secondary.id, 0);
        RtBindOffscreen();
        Clear(c);
        // ASSERT stops at the first wrong pixel; EXPECT could print up to 96 x 64 = 6144 failures.
        for (const Rgba& p : ReadCurrent(96, 64))
            ASSERT_EQ(p, c) << samples;
        RtUnbind();
        RtDeleteOffscreen();
    }
    EXPECT_EQ(RtFboCount(), before);
}

TEST_F(RtGl, SampleCountsAndSizes)
{
    auto getRb =
        reinterpret_cast<void (*)(GLenum, GLenum, GLint*)>(PlatGlGetProcAddress("glGetRenderbufferParameterivEXT"));
    ASSERT_NE(getRb, nullptr);
    ASSERT_GT(gGlCaps.maxSamples, 1);
    struct Case {
        int asked, expected;
    };
    // A request for 64 is limited to what the driver allows and 2 is kept, while 1 and 0 make no
    // multisampled buffer at all.
    for (Case k : {Case{64, gGlCaps.maxSamples}, Case{2, 2}, Case{1, 0}, Case{0, 0}}) {
        int h = 0;
        GLuint tex = 0;
        ASSERT_EQ(RtCreateFbo(&h, &tex, 0, 64, 64, 0, k.asked, 0, 1, 0), 0);
        const FboRecord* r = RtFboFind(h);
        if (k.expected == 0) {
            EXPECT_EQ(r->msFrameBuffer, 0u) << k.asked;
        } else {
            GLint samples = 0;
            gGlProcs.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, r->colourRenderbuffer);
            getRb(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &samples);
            gGlProcs.glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
            // GL may give more samples than were asked for, so the count is checked as a range: at
            // least the expected number and never above the driver's limit.
            EXPECT_GE(samples, k.expected) << k.asked;
            EXPECT_LE(samples, gGlCaps.maxSamples) << k.asked;
        }
        RtDeleteFbo(h);
    }
    // Without non-power-of-two textures the texture grows, the target keeps
    // the size asked for.
    gGlCaps.nonPowerOfTwo = 0;
    RenderTarget t{};
    ASSERT_EQ(RtCreateTarget(&t, 0, 300, 200, 0, 0, 0, 0, 0), 0);
    // 300 grows to 512 and 200 to 256, the next powers of two. The aspect must still be 300 / 200
    // = 1.5, where the texture's own size would give 2.
    EXPECT_EQ(RtFboFind(t.id)->width, 512);
    EXPECT_EQ(RtFboFind(t.id)->height, 256);
    EXPECT_EQ(t.width, 300);
    EXPECT_EQ(t.height, 200);
    EXPECT_FLOAT_EQ(t.aspect, 1.5f);
    RtDeleteTarget(&t);
    // Faces only for cubes; a bad face or handle is refused.
    TargetSet cube{};
    ASSERT_EQ(RtCreateRenderTexture(&cube, 0, 16, 16, 1, 0, 0), 0);
    // Faces run from 0 to 5, so 6 and -1 are the nearest values outside on both sides.
    EXPECT_EQ(RtFboSelectFace(cube.main.id, 6), 1);
    EXPECT_EQ(RtFboSelectFace(cube.main.id, -1), 1);
    // The secondary target of a cube set is a cube too and accepts a face.
    EXPECT_EQ(RtFboSelectFace(cube.secondary.id, 3), 0);
    EXPECT_EQ(RtFboSelectFace(999, 0), 1);
    RtDeleteRenderTexture(&cube);
    // A texture given by the caller outlives its target.
    GLuint given = 0;
    gGlProcs.glGenTextures(1, &given);
    // A generated name becomes a texture object only when first bound; before that glIsTexture
    // would say no.
    gGlProcs.glBindTexture(GL_TEXTURE_2D, given);
    gGlProcs.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ASSERT_EQ(RtCreateTarget(&t, given, 8, 8, 0, 0, 0, 1, 0), 0);
    EXPECT_EQ(t.texture, given);
    RtDeleteTarget(&t);
    auto isTexture = reinterpret_cast<GLboolean (*)(GLuint)>(PlatGlGetProcAddress("glIsTexture"));
    EXPECT_EQ(isTexture(given), GL_TRUE);
    gGlProcs.glDeleteTextures(1, &given);
}

TEST_F(RtGl, StackRules)
{
    // The window lies at the bottom of the stack from the start, so depth 1 means nothing else is
    // pushed.
    ASSERT_EQ(RtStackDepth(), 1);
    RenderTarget a{}, b{};
    TargetSet set{};
    ASSERT_EQ(RtCreateTarget(&a, 0, 64, 64, 0, 0, 0, 1, 0), 0);
    ASSERT_EQ(RtCreateTarget(&b, 0, 64, 64, 0, 4, 0, 1, 0), 0);
    ASSERT_EQ(RtCreateRenderTexture(&set, 0, 32, 32, 0, 0, 0), 0);
    const FboRecord* ra = RtFboFind(a.id);
    const FboRecord* rb = RtFboFind(b.id);

    // Right above the window: same context and state, only the binding moves.
    EXPECT_EQ(Bound(), 0);
    RtPushTarget(&a);
    EXPECT_EQ(Bound(), static_cast<GLint>(ra->frameBuffer));
    EXPECT_EQ(gGlState, &gWindowGlState);
    RtPushTarget(&b);
    // Drawing goes to the multisampled buffer if there is one. With a driver that offers no
    // samples the plain buffer is bound instead.
    EXPECT_EQ(Bound(), static_cast<GLint>(rb->msFrameBuffer ? rb->msFrameBuffer : rb->frameBuffer));
    // The window above a frame buffer draws into the window.
    RtPushTarget(&gWindowTarget);
    EXPECT_EQ(Bound(), 0);
    RtPop();
    EXPECT_EQ(Bound(), static_cast<GLint>(rb->msFrameBuffer ? rb->msFrameBuffer : rb->frameBuffer));
    RtPop();
    EXPECT_EQ(Bound(), static_cast<GLint>(ra->frameBuffer));
    // A target pushed alone has no secondary; a set's has one.
    EXPECT_EQ(RtPushSecondary(), 1);
    EXPECT_EQ(RtGetSecondaryTexture(), 0u);
    RtPop();
    EXPECT_EQ(Bound(), 0);
    RtPushRenderTexture(&set);
    EXPECT_EQ(RtGetSecondaryTexture(), set.secondary.texture);
    ASSERT_EQ(RtPushSecondary(), 0);
    EXPECT_EQ(RtCurrent(), &set.secondary);
    // Two pops, one for the secondary and one for the set beneath it.
    RtPop();
    RtPop();

    // Ten deep at most: the window and nine more.
    for (int i = 1; i < RT_STACK_SIZE; i++)
        ASSERT_EQ(RtPushTarget(i % 2 ? &a : &b), 0) << i;
    // A push on a full stack is refused and leaves the depth as it was.
    EXPECT_EQ(RtPushTarget(&a), 1);
    EXPECT_EQ(RtStackDepth(), RT_STACK_SIZE);
    // This also pops the window's own entry, after which no GL state is current and a further pop
    // returns 1.
    while (RtStackDepth() > 0)
        ASSERT_EQ(RtPop(), 0);
    EXPECT_EQ(gGlState, nullptr);
    EXPECT_EQ(RtPop(), 1);
    // Back to the window as GlInit left it, for the shutdown.
    const RtStackEntry bottom{&gWindowTarget, &gWindowTargets.secondary, &gWindowTargets};
    ASSERT_EQ(RtPush(&bottom), 0);
    EXPECT_EQ(gGlState, &gWindowGlState);
    RtDeleteTarget(&a);
    RtDeleteTarget(&b);
    RtDeleteRenderTexture(&set);
}

TEST_F(RtGl, BlitToWindowRowOrder)
{
    RenderTarget t{};
    // The same size as the window, so the copy needs no scaling and rows can be compared one to
    // one.
    ASSERT_EQ(RtCreateTarget(&t, 0, 320, 240, 0, 0, 0, 0, 0), 0);
    RtPushTarget(&t);
    // Bottom half (GL rows 0..119) red, top half blue.
    Clear(Rgba{0, 0, 255, 255});
    gGlProcs.glEnable(GL_SCISSOR_TEST);
    gGlProcs.glScissor(0, 0, 320, 120);
    gGlProcs.glClearColor(1, 0, 0, 1);
    gGlProcs.glClear(GL_COLOR_BUFFER_BIT);
    // Left on, the box would also clip the later drawing to the window to its lower 120 rows.
    gGlProcs.glDisable(GL_SCISSOR_TEST);
    RtResolveAndPop();
    for (int straight : {1, 0}) {
        ASSERT_EQ(RtBlitToWindow(&t, 0, 0, 320, 240, straight), 0);
        std::vector<Rgba> px(320 * 240);
        ASSERT_EQ(GlReadBackBuffer(320, 240, reinterpret_cast<uint8_t*>(px.data())), 0);
        // With straight at 1 the rows keep their order and row 10 stays red; with 0 the picture is
        // turned over and row 10 is blue.
        const Rgba bottom = straight ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
        EXPECT_EQ(px[10 * 320 + 5], bottom) << straight;
        // Row 230 lies in the other half and must differ, so a window filled with one colour
        // cannot pass.
        EXPECT_FALSE(px[230 * 320 + 5] == bottom) << straight;
    }
    // Windows copy nothing; a deleted frame buffer is an error.
    EXPECT_EQ(RtBlitToWindow(&gWindowTarget, 0, 0, 1, 1, 1), 0);
    // The copy keeps the id of a frame buffer that is about to be deleted.
    RenderTarget gone = t;
    RtDeleteTarget(&t);
    EXPECT_EQ(RtBlitToWindow(&gone, 0, 0, 1, 1, 1), 1);
}

TEST_F(RtGl, ScreenTargetTakesTheInterfaceShape)
{
    struct Case {
        int width, height;
        float ui;
        int expectedWidth, expectedHeight;
    };
    // A window wider than the interface keeps its height: 1080 x 4 / 3 = 1440. A narrower one
    // keeps its width: 1280 x 3 / 4 = 960, and 800 x 9 / 16 = 450.
    const Case cases[] = {
        {1920, 1080, 4.0f / 3.0f, 1440, 1080},
        {1280, 1024, 4.0f / 3.0f, 1280, 960},
        {640, 480, 4.0f / 3.0f, 640, 480},
        {800, 600, 16.0f / 9.0f, 800, 450},
    };
    const RenderTarget saved = gWindowTarget;
    for (const Case& c : cases) {
        // Only the record changes while the real window stays 320 x 240. Width, height and aspect
        // are set together so that they agree.
        gWindowTarget.width = c.width;
        gWindowTarget.height = c.height;
        gWindowTarget.aspect = static_cast<float>(c.width) / c.height;
        GlSetUiAspect(c.ui);
        ASSERT_EQ(RtCreateScreenTarget(1), 0);
        EXPECT_EQ(gScreenTarget.exists, 1);
        EXPECT_EQ(gScreenTarget.target.width, c.expectedWidth) << c.width;
        EXPECT_EQ(gScreenTarget.target.height, c.expectedHeight) << c.width;
        RtDeleteScreenTarget();
    }
    // TearDown does not restore the window record or the interface aspect, so both are put back
    // here.
    gWindowTarget = saved;
    GlSetUiAspect(4.0f / 3.0f);
    // One that cannot be made is absent, and so is one switched off.
    gGlCaps.fbo = 0;
    EXPECT_EQ(RtCreateScreenTarget(1), 1);
    EXPECT_EQ(gScreenTarget.exists, 0);
    gGlCaps.fbo = caps_.fbo;
    // Switched off is no failure and returns 0, while the missing capability above returns 1; in
    // both cases exists is 0.
    EXPECT_EQ(RtCreateScreenTarget(0), 0);
    EXPECT_EQ(gScreenTarget.exists, 0);
}

// GL objects made and deleted while the driver refuses every frame buffer.
static int gMade, gDeleted;
// Kept at file level because the replacement functions are plain function pointers and cannot
// capture locals. They count, then call the real functions through this table.
static GlExtProcs gReal;

TEST_F(RtGl, RefusedFrameBufferGivesOneAndLeavesNothing)
{
    gReal = gGlProcs;
    gMade = gDeleted = 0;
    // Creation runs up to the completeness check and fails there, when objects already exist and
    // have to be undone.
    gGlProcs.glCheckFramebufferStatusEXT = [](GLenum) -> GLenum { return GL_FRAMEBUFFER_UNSUPPORTED_EXT; };
    gGlProcs.glGenFramebuffersEXT = [](GLsizei n, GLuint* ids) { gMade += n, gReal.glGenFramebuffersEXT(n, ids); };
    gGlProcs.glDeleteFramebuffersEXT = [](GLsizei n, const GLuint* ids) {
        gDeleted += n, gReal.glDeleteFramebuffersEXT(n, ids);
    };
    gGlProcs.glGenRenderbuffersEXT = [](GLsizei n, GLuint* ids) { gMade += n, gReal.glGenRenderbuffersEXT(n, ids); };
    gGlProcs.glDeleteRenderbuffersEXT = [](GLsizei n, const GLuint* ids) {
        gDeleted += n, gReal.glDeleteRenderbuffersEXT(n, ids);
    };
    gGlProcs.glGenTextures = [](GLsizei n, GLuint* ids) { gMade += n, gReal.glGenTextures(n, ids); };
    gGlProcs.glDeleteTextures = [](GLsizei n, const GLuint* ids) { gDeleted += n, gReal.glDeleteTextures(n, ids); };
    const int before = RtFboCount();
    struct Case {
        int cube, samples, depth;
    };
    // Covers a plain texture, one with samples and depth, and a cube with depth, without and with
    // samples.
    for (Case c : {Case{0, 0, 0}, Case{0, 4, 1}, Case{1, 0, 1}, Case{1, 4, 1}}) {
        RenderTarget t{};
        // A mark that no successful call would leave: it shows that a failed creation does not
        // write into the caller's target.
        t.width = -7;
        EXPECT_EQ(RtCreateTarget(&t, 0, 64, 64, c.cube, c.samples, 0, c.depth, 0), 1);
        EXPECT_EQ(t.width, -7);
        EXPECT_EQ(t.id, 0);
    }
    TargetSet set{};
    EXPECT_EQ(RtCreateOffscreenTarget(&set, 64, 48, 4), 1);
    int handle = 0;
    EXPECT_EQ(RtCreateRenderTextureObj(&handle, 32), 1);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(RtRenderTextureCount(), 0);
    // Without this the equality below would also hold at 0 = 0, when nothing had been attempted.
    EXPECT_GT(gMade, 0);
    EXPECT_EQ(gMade, gDeleted);
    EXPECT_EQ(RtFboCount(), before);
    EXPECT_EQ(Bound(), 0);
    // Made for real, a renderbuffer-only set deleted target by target (as
    // the extra monitors' are) gives back every object as well.
    gGlProcs.glCheckFramebufferStatusEXT = gReal.glCheckFramebufferStatusEXT;
    gMade = gDeleted = 0;
    ASSERT_EQ(RtCreateOffscreenTarget(&set, 64, 48, 4), 0);
    RtDeleteTarget(&set.main);
    RtDeleteTarget(&set.secondary);
    EXPECT_GT(gMade, 0);
    EXPECT_EQ(gMade, gDeleted);
    // The later failure comes from the size, not from a replaced function.
    gGlProcs = procs_;
    // A cube beyond the driver's largest makes nothing either.
    EXPECT_EQ(RtCreateRenderTextureObj(&handle, gGlCaps.maxCubeSize * 2), 1);
    EXPECT_EQ(RtRenderTextureCount(), 0);
    EXPECT_EQ(RtFboCount(), before);
}

TEST_F(RtGl, RenderTexturesOutliveADisplayChange)
{
    int a = 0, b = 0;
    ASSERT_EQ(RtCreateRenderTextureObj(&a, 64), 0);
    ASSERT_EQ(RtCreateRenderTextureObj(&b, 32), 0);
    EXPECT_EQ(RtSetRenderTextureFlag(a, 7), 0);
    EXPECT_EQ(RtSetRenderTextureFlag(99, 7), 1);
    EXPECT_EQ(RtDeleteRenderTextureObj(b), 0);
    // A handle works once: the second delete finds nothing and returns 1.
    EXPECT_EQ(RtDeleteRenderTextureObj(b), 1);
    for (int change = 0; change < 2; change++) {
        GlReleaseAll();
        // The release drops the GL objects but keeps the entry, so size and owner are still there
        // to rebuild from.
        EXPECT_EQ(RtFindRenderTexture(a)->set.main.id, 0);
        DspDestroyWindow(TestDestroyWindow);
        // The width goes from 320 to 336 in the second round, and the same entry must survive both
        // changes.
        ASSERT_EQ(DspCreateWindow(320 + 16 * change, 240, 32, WINDOW_MODE_WINDOWED, 0, 0, TestCreateWindow), 0);
        GlUploadAll();
        RenderTexture* r = RtFindRenderTexture(a);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->owner, 7);
        EXPECT_EQ(r->size, 64);
        ASSERT_NE(r->set.main.id, 0);
        EXPECT_NE(r->set.secondary.id, 0);
        // The remade cube takes a picture again.
        RtPushRenderTexture(&r->set);
        // Face 2 is positive Y, counting from positive X as 0, and that face is read back below.
        RtSelectFace(2);
        Clear(Rgba{9, 8, 7, 255});
        RtResolveAndPop();
        EXPECT_EQ(CountOff(GL_TEXTURE_CUBE_MAP_POSITIVE_Y, r->set.main.texture, 64, 64, Rgba{9, 8, 7, 255}), 0);
    }
    EXPECT_EQ(RtRenderTextureCount(), 1);
    EXPECT_EQ(RtDeleteRenderTextureObj(a), 0);
    EXPECT_EQ(RtRenderTextureCount(), 0);
}
