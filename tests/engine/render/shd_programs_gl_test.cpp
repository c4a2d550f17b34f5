// The shader catalogue on llvmpipe: every program compiles, links and finds
// each uniform its entry names; the reference counts of the families; a
// broken source; and pictures of the bright pass, the blur, fog and the
// drop refraction against values worked out here.
#include "engine/render/rt_glow.h"
#include "engine/render/shd_programs.h"
#include "tests/engine/render/gl_fixture.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Gathers the result of one walk over a family: how many programs were visited and what each one
// lacks, so that a test can report everything at once.
struct Missing {
    std::vector<std::string> names;
    int programs = 0;
};

// Called once for each program of a family, with user pointing to the Missing that collects the
// results. The uniforms are separated by spaces, and anything from a colon on is cut: "tex:0 tex2"
// would be looked up as tex and tex2.
void Collect(const char* name, const ShdProgram* p, const char* uniforms, void* user)
{
    Missing& m = *static_cast<Missing*>(user);
    // Counted before the build check, so a program that failed to build still belongs to the
    // family's total.
    m.programs++;
    if (!p->gl.program) {
        m.names.push_back(std::string(name) + " (not built)");
        return;
    }
    // Programs picked out by these name patterns need the Tangent attribute as well; a negative
    // location means that the linked program does not have it.
    if (std::strncmp(name, "PrgBump", 7) == 0 || std::strstr(name, "BumpShadow") || std::strstr(name, "BumpRefl")) {
        if (p->tangent < 0)
            m.names.push_back(std::string(name) + ".Tangent");
    }
    // A program may come without a list; null is read as an empty one and the loop is skipped.
    std::string list = uniforms ? uniforms : "";
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(' ', at);
        if (end == std::string::npos)
            end = list.size();
        const std::string token = list.substr(at, end - at);
        const std::string u = token.substr(0, token.find(':'));
        // Two spaces in a row give an empty token, which is passed over. ShdLocation reports an
        // unknown name with a negative value.
        if (!u.empty() && ShdLocation(p, u.c_str()) < 0)
            m.names.push_back(std::string(name) + "." + u);
        // After the last token end equals the list's size, so this steps past it and ends the
        // loop.
        at = end + 1;
    }
}

Missing Check(int family)
{
    Missing m;
    ShdForEachProgram(family, Collect, &m);
    return m;
}

const char* gBreak;
// Swaps in text that cannot compile for stage 1 of the program named in gBreak and hands other
// sources through unchanged. gBreak must be set before the hook is installed, because strcmp reads
// it on each call.
const char* BreakOne(const char* name, int stage, const char* source)
{
    return std::strcmp(name, gBreak) == 0 && stage == 1 ? "void main() { this does not compile; }" : source;
}

} // namespace

class Shd : public GlLayerTest {};

TEST_F(Shd, EveryProgramBuildsAndFindsItsLocations)
{
    Open(64, 64);
    // The base and environment sets come with the renderer.
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BASE), 1);
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_ENV), 1);
    ASSERT_EQ(ShdAcquireBumpPrograms(), 0);
    ASSERT_EQ(ShdAcquireShadowPrograms(), 0);
    // This also brings in the blur pair, which is why the blur family can be checked below without
    // an acquire of its own.
    ASSERT_EQ(ShdAcquireBrightPass(), 0);
    ASSERT_EQ(ShdAcquireDropProgram(), 0);
    const struct {
        int family, programs;
    } kFamilies[] = {{SHD_FAMILY_BASE, 19}, {SHD_FAMILY_ENV, 7},    {SHD_FAMILY_SHADOW, 2}, {SHD_FAMILY_BUMP, 23},
                     {SHD_FAMILY_BLUR, 2},  {SHD_FAMILY_BRIGHT, 1}, {SHD_FAMILY_DROP, 2}};
    for (const auto& f : kFamilies) {
        const Missing m = Check(f.family);
        // The totals are fixed here, so a program added to a family or taken from it needs its
        // number changed as well.
        EXPECT_EQ(m.programs, f.programs) << f.family;
        for (const std::string& n : m.names)
            ADD_FAILURE() << n;
    }
    // The drop programs keep no locations; their users look the names up.
    for (const char* u : {"drop", "background", "threshold", "RefFactorMin", "RefFactor", "FresExp"})
        EXPECT_GE(gGlProcs.glGetUniformLocationARB(PrgDropRefraction.gl.program, u), 0) << u;
    EXPECT_GE(gGlProcs.glGetUniformLocationARB(PrgBrightPass.gl.program, "baseImage"), 0);
    EXPECT_EQ(ShdReleaseDropProgram(), 0);
    EXPECT_EQ(ShdReleaseBrightPass(), 0);
    EXPECT_EQ(ShdReleaseShadowPrograms(), 0);
    EXPECT_EQ(ShdReleaseBumpPrograms(), 0);
}

TEST_F(Shd, FamiliesAreCounted)
{
    Open(64, 64);
    ASSERT_EQ(ShdAcquireBumpPrograms(), 0);
    ASSERT_EQ(ShdAcquireBumpPrograms(), 0);
    EXPECT_EQ(ShdReleaseBumpPrograms(), 0);
    // The first of two releases only lowers the count, so the programs stay built; the second
    // deletes them and a third has nothing to release.
    EXPECT_NE(PrgPlanarBumpShadowExtraMaskMix.gl.program, 0u);
    EXPECT_EQ(ShdReleaseBumpPrograms(), 0);
    EXPECT_EQ(PrgBump.gl.program, 0u);
    EXPECT_EQ(ShdReleaseBumpPrograms(), 1);
    ASSERT_EQ(ShdAcquireShadowPrograms(), 0);
    ASSERT_EQ(ShdAcquireShadowPrograms(), 0);
    // Remembered to show that the first release keeps the very same program object instead of
    // building another.
    const GLuint kept = PrgShadowMask.gl.program;
    EXPECT_EQ(ShdReleaseShadowPrograms(), 0);
    EXPECT_EQ(PrgShadowMask.gl.program, kept);
    EXPECT_NE(kept, 0u);
    EXPECT_EQ(ShdReleaseShadowPrograms(), 0);
    EXPECT_EQ(PrgShadowMask.gl.program, 0u);
    EXPECT_EQ(ShdReleaseShadowPrograms(), 1);

    // The bright pass holds the blur pair while it lives.
    const int blur = ShdReferenceCount(SHD_FAMILY_BLUR);
    ASSERT_EQ(ShdAcquireBrightPass(), 0);
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BLUR), blur + 1);
    EXPECT_EQ(ShdReleaseBrightPass(), 0);
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BLUR), blur);
    EXPECT_EQ(ShdReleaseBrightPass(), 1);
    // The refused release above must not take a blur reference away from someone else.
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BLUR), blur);

    // Without GLSL nothing is acquired and the drop calls refuse.
    gGlCaps.glsl = 0;
    EXPECT_EQ(ShdAcquireShadowPrograms(), 1);
    EXPECT_EQ(ShdBeginDropMask(), 1);
    EXPECT_EQ(ShdEndDrops(), 1);
    // Put back so that the closing work sees the capability the programs were built with.
    gGlCaps.glsl = 1;
}

TEST_F(Shd, ABrokenSourceLeavesTheFamilyUnbuilt)
{
    Open(64, 64);
    // Breaking each of the two in turn covers a failure before and after the other program has
    // been built; in both cases the family must hold no reference.
    for (const char* name : {"PrgShadowMask", "PrgPlanarShadowMask"}) {
        gBreak = name;
        ShdSetSourceHook(BreakOne);
        EXPECT_EQ(ShdAcquireShadowPrograms(), 1) << name;
        EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_SHADOW), 0) << name;
        // The hook is removed first, or the acquire below would be given the broken source again.
        ShdSetSourceHook(nullptr);
        // The next acquire starts again from the first program.
        ASSERT_EQ(ShdAcquireShadowPrograms(), 0) << name;
        EXPECT_NE(PrgPlanarShadowMask.gl.program, 0u);
        EXPECT_EQ(ShdReleaseShadowPrograms(), 0);
    }
}

// Draws a texture over the whole current target through the program.
static void DrawThrough(const ShdProgram& p, const char* sampler, GLuint texture)
{
    // Uniforms are written to the program in use, so it has to be selected before the sampler is
    // set. The sampler reads unit 0, where the quad puts its texture.
    GlUseProgram(static_cast<int>(p.gl.program));
    gGlProcs.glUniform1iARB(gGlProcs.glGetUniformLocationARB(p.gl.program, sampler), 0);
    RtDrawTexturedQuad(static_cast<int>(texture));
    GlUseProgram(0);
}

TEST_F(Shd, BrightPassKeepsOnlyWhatIsBrighterThanWhite)
{
    Open(64, 64);
    ASSERT_EQ(ShdAcquireBrightPass(), 0);
    // White sums the weights in single precision to just under 1; 1.05
    // grey is plainly above; a saturated red of 3 has Y = 0.6375.
    const float texels[4][4] = {{1, 1, 1, 1}, {1.05f, 1.05f, 1.05f, 1}, {3, 0, 0, 1}, {2, 2, 0, 0.5f}};
    const GLuint tex = FloatTexture(4, 1, &texels[0][0]);
    RenderTarget t{};
    // The target has to store floats, because 3 and 2 are expected back without being cut to 1.
    ASSERT_EQ(RtCreateTarget(&t, 0, 4, 1, 0, 0, 1, 0, 0), 0);
    RtPushTarget(&t);
    gGlProcs.glViewport(0, 0, 4, 1);
    gGlProcs.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    DrawThrough(PrgBrightPass, "baseImage", tex);
    const std::vector<float> px = ReadFloats(4, 1);
    for (int i = 0; i < 4; i++) {
        const float* in = texels[i];
        const float y = 0.2125f * in[0] + 0.7154f * in[1] + 0.0721f * in[2];
        // The comparison is strict: a brightness of exactly 1 is dropped. The last texel gives 2 x
        // 0.2125 + 2 x 0.7154 = 1.8558 and is kept.
        const float keep = y > 1.0f ? 1.0f : 0.0f;
        for (int c = 0; c < 3; c++)
            EXPECT_NEAR(px[i * 4 + c], in[c] * keep, 0.01f) << i << "," << c;
        // Alpha comes out as 1 for dropped and kept texels alike, even for the last one, which
        // went in with 0.5.
        EXPECT_EQ(px[i * 4 + 3], 1.0f) << i;
    }
    RtPop();
    RtDeleteTarget(&t);
    gGlProcs.glDeleteTextures(1, &tex);
    ShdReleaseBrightPass();
}

TEST_F(Shd, BlurSpreadsOneTexelByTheWeights)
{
    Open(64, 64);
    ASSERT_EQ(ShdAcquireBlurProgram(), 0);
    // With the lit texel at 8 and a reach of 4, the blur covers 4 to 12 and stays clear of the
    // edges of the 17 texels.
    const int n = 17;
    std::vector<float> in(n * n * 4, 0.0f);
    in[(8 * n + 8) * 4 + 0] = 1.0f;
    const GLuint tex = FloatTexture(n, n, in.data());
    RenderTarget tmp{}, dst{};
    ASSERT_EQ(RtCreateTarget(&tmp, 0, n, n, 0, 0, 1, 0, 0), 0);
    ASSERT_EQ(RtCreateTarget(&dst, 0, n, n, 0, 0, 1, 0, 0), 0);
    // The blur goes through tmp on its way to dst, so the result is a product of a weight across
    // and a weight down.
    ASSERT_EQ(RtBlurTarget(tex, &tmp, &dst), 0);
    const float w[9] = {0.023f, 0.061f, 0.123f, 0.186f, 0.214f, 0.186f, 0.123f, 0.061f, 0.023f};
    float weightSum = 0;
    for (float x : w)
        weightSum += x;
    // Weights that add up to 1 keep the total brightness, which the sum over the whole picture
    // confirms at the end.
    EXPECT_NEAR(weightSum, 1.0f, 1e-6f);
    RtPushTarget(&dst);
    const std::vector<float> px = ReadFloats(n, n);
    RtPop();
    float sum = 0;
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            const float v = px[(y * n + x) * 4];
            sum += v;
            const int dx = x - 8, dy = y - 8;
            // The centre gets 0.214 x 0.214 = 0.0458, the corner at distance 4, 4 gets 0.023 x
            // 0.023 = 0.00053, and anything farther away gets nothing.
            const float want = (std::abs(dx) <= 4 && std::abs(dy) <= 4) ? w[dx + 4] * w[dy + 4] : 0.0f;
            // The fixed part covers the tiny outer values, the 0.4 percent part grows with the
            // larger ones.
            EXPECT_NEAR(v, want, 2e-4f + want * 0.004f) << x << "," << y;
            // Symmetric across both axes.
            EXPECT_NEAR(v, px[((16 - y) * n + (16 - x)) * 4], 1e-4f) << x << "," << y;
        }
    EXPECT_NEAR(sum, 1.0f, 0.01f);
    RtDeleteTarget(&tmp);
    RtDeleteTarget(&dst);
    gGlProcs.glDeleteTextures(1, &tex);
    ShdReleaseBlurProgram();
}

TEST_F(Shd, FogFollowsTheClipSpaceDepth)
{
    Open(64, 64);
    // Two white textures and white vertices leave fog alone to colour the
    // quad, drawn at clip z 0.5: exp2(-density x 0.5 x 1.442695).
    const float white[4] = {1, 1, 1, 1};
    const GLuint tex = FloatTexture(1, 1, white);
    // Blue fog over white makes red show the fog factor alone, while blue stays at 1 whatever the
    // density.
    const float fogColour[4] = {0, 0, 1, 1};
    gGlProcs.glFogfv(GL_FOG_COLOR, fogColour);
    for (float density : {0.0f, 1.0f, 2.0f}) {
        gGlProcs.glFogf(GL_FOG_DENSITY, density);
        RenderTarget t{};
        ASSERT_EQ(RtCreateTarget(&t, 0, 8, 8, 0, 0, 1, 1, 0), 0);
        RtPushTarget(&t);
        gGlProcs.glViewport(0, 0, 8, 8);
        // The target's depth buffer is not cleared here, so a depth test could reject the quad.
        GlSetDepthTestOff(1);
        gGlProcs.glColor3f(1, 1, 1);
        GlUseProgram(static_cast<int>(PrgExtraMul.gl.program));
        // Both samplers read the same white texture from unit 0, and white times white leaves the
        // colour alone.
        gGlProcs.glUniform1iARB(ShdLocation(&PrgExtraMul, "tex"), 0);
        gGlProcs.glUniform1iARB(ShdLocation(&PrgExtraMul, "tex2"), 0);
        RtDrawTexturedQuad(static_cast<int>(tex));
        GlUseProgram(0);
        const std::vector<float> px = ReadFloats(8, 8);
        // Density 0 gives 1, density 1 gives 0.607 and density 2 gives 0.368.
        const float f = std::exp2(-density * 0.5f * 1.442695f);
        EXPECT_NEAR(px[0], f, 0.005f) << density;
        EXPECT_NEAR(px[2], 1.0f, 0.005f) << density;
        RtPop();
        RtDeleteTarget(&t);
    }
    gGlProcs.glDeleteTextures(1, &tex);
}

TEST_F(Shd, DropRefractionIsClearBelowTheThreshold)
{
    Open(64, 64);
    ASSERT_EQ(ShdAcquireDropProgram(), 0);
    const float bg[4] = {0.25f, 0.5f, 0.75f, 1};
    const GLuint background = FloatTexture(1, 1, bg);
    // Flat heights: the normal is (0, 0, 1), so the Fresnel term is its
    // minimum and the background is read unbent.
    for (float h : {0.2f, 0.49f, 0.5f, 0.8f}) {
        std::vector<float> drop(8 * 8 * 4, 0.0f);
        for (int i = 0; i < 64; i++)
            drop[i * 4] = h;
        const GLuint dropTex = FloatTexture(8, 8, drop.data());
        RenderTarget t{};
        ASSERT_EQ(RtCreateTarget(&t, 0, 8, 8, 0, 0, 1, 0, 0), 0);
        RtPushTarget(&t);
        gGlProcs.glViewport(0, 0, 8, 8);
        ASSERT_EQ(ShdBeginDropRefraction(background, 0.5f, 0.3f, 0.9f, 2.0f), 0);
        // Unit 0 carries the drop heights.
        gGlProcs.glActiveTextureARB(GL_TEXTURE0_ARB);
        gGlProcs.glBindTexture(GL_TEXTURE_2D, dropTex);
        gGlState->units[0].bound2d = dropTex;
        // With -1 the quad brings no texture of its own and draws with the one just bound.
        RtDrawTexturedQuad(-1);
        ASSERT_EQ(ShdEndDrops(), 0);
        const std::vector<float> px = ReadFloats(8, 8);
        // Texel 27 is row 3, column 3 of the 8 x 8 picture, away from the edges. Its alpha is the
        // minimum factor 0.3 on a drop and 0 below the threshold.
        EXPECT_NEAR(px[4 * 27 + 3], h >= 0.5f ? 0.3f : 0.0f, 0.005f) << h;
        // Green must be the background's 0.5 at each height, including those where alpha is 0.
        EXPECT_NEAR(px[4 * 27 + 1], 0.5f, 0.005f) << h;
        RtPop();
        RtDeleteTarget(&t);
        gGlProcs.glDeleteTextures(1, &dropTex);
    }
    gGlProcs.glDeleteTextures(1, &background);
    ShdReleaseDropProgram();
}

TEST_F(Shd, DenseFogTakesTheFogColourSaveWhereTheCatalogueSaysOtherwise)
{
    Open(64, 64);
    ASSERT_EQ(ShdAcquireBumpPrograms(), 0);
    const float white[4] = {1, 1, 1, 1};
    const GLuint tex = FloatTexture(1, 1, white);
    // Fog colour with alpha 0: programs that fog all four channels end
    // transparent; PrgBump writes its alpha after fog; PrgEnvSpecOnly fades
    // towards nothing.
    const float fogColour[4] = {0.5f, 0.5f, 0.5f, 0};
    gGlProcs.glFogfv(GL_FOG_COLOR, fogColour);
    // At depth 0.5 the factor is about 2 to the power of -72, so nothing of a program's own colour
    // is left.
    gGlProcs.glFogf(GL_FOG_DENSITY, 100.0f);
    // An rgb of -1 marks a colour that is not checked.
    const struct {
        const ShdProgram* p;
        float rgb, alpha;
    } kCases[] = {{&PrgEnvSpec, 0.5f, 0}, {&PrgTrack, 0.5f, 0}, {&PrgEnvSpecOnly, 0, 0}, {&PrgBump, -1, 1}};
    for (const auto& c : kCases) {
        RenderTarget t{};
        ASSERT_EQ(RtCreateTarget(&t, 0, 4, 4, 0, 0, 1, 0, 0), 0);
        RtPushTarget(&t);
        gGlProcs.glViewport(0, 0, 4, 4);
        GlUseProgram(static_cast<int>(c.p->gl.program));
        // One list serves all four programs, since GL ignores a uniform call with location -1.
        for (const char* s : {"tex", "specMap", "bumpMap"})
            gGlProcs.glUniform1iARB(ShdLocation(c.p, s), 0);
        const float one[2] = {1, 1};
        // PrgTrack declares repetitions as a pair and the others as a single float; the wrong call
        // would raise a GL error and leave the value unset.
        if (c.p == &PrgTrack)
            gGlProcs.glUniform2fvARB(ShdLocation(c.p, "repetitions"), 1, one);
        else
            gGlProcs.glUniform1fARB(ShdLocation(c.p, "repetitions"), 1);
        RtDrawTexturedQuad(static_cast<int>(tex));
        GlUseProgram(0);
        const std::vector<float> px = ReadFloats(4, 4);
        // No Tangent attribute is given here, so PrgBump's colour is left
        // unchecked; its alpha does not depend on it.
        if (c.rgb >= 0) {
            EXPECT_NEAR(px[0], c.rgb, 0.01f) << (c.p == &PrgBump ? "PrgBump" : "");
        }
        EXPECT_NEAR(px[3], c.alpha, 0.01f) << (c.p == &PrgBump ? "PrgBump" : "");
        RtPop();
        RtDeleteTarget(&t);
    }
    gGlProcs.glDeleteTextures(1, &tex);
    ShdReleaseBumpPrograms();
}
