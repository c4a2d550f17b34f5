// The glow chain on a real context: sizes by integer division, what is made
// without float support, the state RtApplyGlow leaves, the picture it
// composes and the chain made again after a display change.
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/rt_fbo.h"
#include "engine/render/rt_glow.h"
#include "engine/render/shd_programs.h"
#include "engine/render/tex_object.h"
#include "tests/engine/render/gl_fixture.h"

// Renders the glow chain in a real GL context and checks target sizes, program reference counts,
// the state left behind and the pixels that come out. Tests open a window first and then work on
// gWindowTargets or on a set of their own. For a picture, RtBeginGlow pushes the full-size glow
// target, and RtApplyGlow pops it and composes the result into the window. Capabilities, reference
// counts and cached GL state are shared globals, so checks compare them before and after a step.
class Glow : public GlLayerTest {};

// Looks each target up by its id and compares its record with w and h divided as integers: 1366 x
// 100 must give 1366 x 100, 683 x 50 and twice 341 x 25.
static void ExpectSizes(const TargetSet& s, int w, int h)
{
    const struct {
        const RenderTarget* t;
        int w, h;
    } kCases[] = {{&s.glowFull, w, h},
                  {&s.glowHalf, w / 2, h / 2},
                  {&s.glowQuarterA, w / 4, h / 4},
                  {&s.glowQuarterB, w / 4, h / 4}};
    for (const auto& c : kCases) {
        // The record is dereferenced next, so a target without an id has to stop the helper here.
        ASSERT_NE(c.t->id, 0);
        EXPECT_EQ(RtFboFind(c.t->id)->width, c.w);
        EXPECT_EQ(RtFboFind(c.t->id)->height, c.h);
        // The aspect is carried over from the main target, not worked out from rounded sizes: 341
        // / 25 would be 13.64 instead of 13.66.
        EXPECT_EQ(c.t->aspect, s.main.aspect);
    }
}

TEST_F(Glow, ChainSizesAndPrograms)
{
    Open(1280, 720, 1);
    ASSERT_TRUE(RtGlowUsable());
    ASSERT_EQ(gWindowTargets.glowPresent, 1);
    ExpectSizes(gWindowTargets, 1280, 720);
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BRIGHT), 1);
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BLUR), 1);
    // An odd width halves and quarters downwards.
    TargetSet set{};
    ASSERT_EQ(RtCreateRenderTexture(&set, 0, 1366, 100, 0, 0, 1), 0);
    ASSERT_EQ(set.glowPresent, 1);
    ExpectSizes(set, 1366, 100);
    EXPECT_EQ(RtFboFind(set.glowHalf.id)->width, 683);
    EXPECT_EQ(RtFboFind(set.glowQuarterA.id)->width, 341);
    // A second chain adds a reference to the same programs; deleting the set below takes the count
    // back to 1.
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BRIGHT), 2);
    RtDeleteRenderTexture(&set);
    EXPECT_EQ(set.glowPresent, 0);
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BRIGHT), 1);
    EXPECT_EQ(RtDeleteGlowChain(&set), 1);
}

TEST_F(Glow, NoChainWithoutFloatColour)
{
    Open(320, 240, 1);
    // Dropped after the window was opened, so the calls below must read the flag when they run.
    gGlCaps.colorBufferFloat = 0;
    TargetSet set{};
    ASSERT_EQ(RtCreateRenderTexture(&set, 0, 64, 64, 0, 4, 1), 0);
    EXPECT_EQ(set.glowPresent, 0);
    EXPECT_EQ(set.glowFull.id, 0);
    // The main target keeps its samples when no chain takes them.
    EXPECT_EQ(RtFboFind(set.main.id)->msFrameBuffer != 0, gGlCaps.maxSamples > 1);
    EXPECT_EQ(RtBeginGlow(0, 0, 0), nullptr);
    EXPECT_EQ(RtApplyGlow(&set), 1);
    RtDeleteRenderTexture(&set);
}

TEST_F(Glow, AChainThatCannotBeMadeWhollyIsAbsent)
{
    Open(320, 240, 1);
    const int before = RtFboCount();
    TargetSet set{};
    set.main.width = 64;
    set.main.height = 2; // the quarters would be 16 x 0
    // Full and half sizes, 64 x 2 and 32 x 1, are still valid. Any target made before the failure
    // must be deleted again, which the unchanged count shows.
    EXPECT_EQ(RtCreateGlowChain(&set), 1);
    EXPECT_EQ(set.glowPresent, 0);
    EXPECT_EQ(RtFboCount(), before);
}

TEST_F(Glow, ApplyComposesTheGlowAndLeavesFlatState)
{
    Open(256, 128, 1);
    ASSERT_EQ(gWindowTargets.glowPresent, 1);
    const int depth = RtStackDepth();
    // A dim clear passes untouched; a colour brighter than white spreads
    // its glow and saturates.
    const struct {
        float c;
        uint8_t want;
    } kCases[] = {{0.4f, 102}, {2.0f, 255}};
    // 0.4 x 255 is 102 with no glow added, while 2.0 is above what a byte can hold and reads back
    // as 255.
    for (const auto& k : kCases) {
        TargetSet* set = RtBeginGlow(k.c, k.c, k.c);
        ASSERT_EQ(set, &gWindowTargets);
        EXPECT_EQ(RtStackDepth(), depth + 1);
        EXPECT_EQ(RtCurrent(), &gWindowTargets.glowFull);
        // The state is set to the opposite of what is expected afterwards, so the checks cannot
        // pass on leftovers.
        GlSetDepthTestOff(0);
        GlSetDepthWriteOff(0);
        GlSetBlend(1);
        ASSERT_EQ(RtApplyGlow(set), 0);
        EXPECT_EQ(RtStackDepth(), depth);
        EXPECT_EQ(RtCurrent(), &gWindowTarget);
        EXPECT_EQ(gGlState->depthTestOff, 1);
        EXPECT_EQ(gGlState->depthWritesOff, 1);
        EXPECT_EQ(gGlState->blendMode, 0);
        // The driver is asked as well, since the cached state alone could disagree with it.
        EXPECT_FALSE(gGlProcs.glIsEnabled(GL_BLEND));
        EXPECT_FALSE(gGlProcs.glIsEnabled(GL_DEPTH_TEST));
        const std::vector<Rgba> px = ReadBytes(256, 128);
        EXPECT_NEAR(px[64 * 256 + 128].g, k.want, 1) << k.c;
    }
}

// The quads sample with linear filters, yet a mipmapped texture drawn through
// them (a terrain layer baked into its far texture) is still read through its
// mipmaps afterwards.
TEST_F(Glow, QuadsLeaveTheTexturesOwnFilters)
{
    Open(64, 64, 1);
    // White at each level keeps the expected pixel at 255 whichever mipmap is sampled.
    const std::vector<uint8_t> white(8 * 8 * 4, 255);
    GLuint tex = 0;
    ASSERT_EQ(TexCreateRgbaMipmapped(&tex, 8, 8, white.data(), 0, TEX_MIP_CHAIN), 0);
    GLint before = 0;
    gGlProcs.glBindTexture(GL_TEXTURE_2D, tex);
    gGlProcs.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &before);
    // If the texture started with GL_LINEAR, an overwritten filter could not be told from a kept
    // one.
    ASSERT_NE(before, GL_LINEAR);
    for (int matrix = 0; matrix < 2; matrix++) {
        RenderTarget t{};
        ASSERT_EQ(RtCreateTarget(&t, 0, 2, 2, 0, 0, 0, 0, 0), 0);
        RtPushTarget(&t);
        gGlProcs.glViewport(0, 0, 2, 2);
        GlSetDepthTestOff(1);
        gGlProcs.glColor4f(1, 1, 1, 1);
        if (matrix)
            RtDrawTexturedQuadMatrix(static_cast<int>(tex), 0, 1, 1);
        else
            RtDrawTexturedQuad(static_cast<int>(tex));
        gGlProcs.glMatrixMode(GL_MODELVIEW);
        EXPECT_EQ(ReadBytes(2, 2)[0].r, 255) << matrix;
        RtPop();
        RtDeleteTarget(&t);
        GLint min = 0, mag = 0;
        gGlProcs.glBindTexture(GL_TEXTURE_2D, tex);
        // The raw bind above does not go through the cached state, so the cache is matched by
        // hand.
        gGlState->units[0].bound2d = tex;
        gGlProcs.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
        gGlProcs.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
        EXPECT_EQ(min, before) << matrix;
        EXPECT_EQ(mag, GL_LINEAR) << matrix;
    }
    gGlProcs.glDeleteTextures(1, &tex);
}

TEST_F(Glow, ChainsAndProgramsComeBackAfterADisplayChange)
{
    Open(320, 240, 1);
    for (int change = 0; change < 2; change++) {
        // The GL objects are released while their context still exists, and uploaded only once the
        // next window has one.
        GlReleaseAll();
        DspDestroyWindow(TestDestroyWindow);
        EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BRIGHT), 0);
        EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BASE), 0);
        ASSERT_EQ(DspCreateWindow(320 + 64 * change, 240, 32, WINDOW_MODE_WINDOWED, 0, 0, TestCreateWindow), 0);
        GlUploadAll();
        ASSERT_EQ(gWindowTargets.glowPresent, 1);
        ExpectSizes(gWindowTargets, 320 + 64 * change, 240);
        EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BRIGHT), 1);
        EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BASE), 1);
        EXPECT_NE(PrgTrack.gl.program, 0u);
        EXPECT_NE(PrgEnvSpec.gl.program, 0u);
    }
}
