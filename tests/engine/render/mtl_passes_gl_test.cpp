// Every draw pass on a real context: a quad into a small frame-buffer
// target with 1x1 textures of known colours, light 0 and the front material
// at simple values; the read-back must equal the pass program's formula
// worked out here, within 1 per channel. Then the shadow operations' blend
// equations and the passes' own edge cases.
#include "engine/render/mtl_passes.h"
#include "engine/render/rt_glow.h"
#include "engine/render/rt_target.h"
#include "tests/engine/render/mtl_fixture.h"

#include "engine/render/tex_object.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The target is small but has a pixel whose centre is easy to work out: pixel (4, 4) of 8 lies at
// (4.5 / 8) * 2 - 1 = 0.125 on both axes. Terms takes its eye position from that, so a new size
// changes those numbers too.
constexpr int kSize = 8;

// Doubles with no clamping, so rounding to a byte happens once, in Byte, and not at each step of a
// formula.
struct Rgb {
    double r, g, b;
};
Rgb operator*(Rgb a, Rgb b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b};
}
Rgb operator*(Rgb a, double k)
{
    return {a.r * k, a.g * k, a.b * k};
}
Rgb operator+(Rgb a, Rgb b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
// Same argument order as the GLSL mix: t = 0 gives a and t = 1 gives b. In the terrain rows the
// mask therefore leads from terrainBase towards base.
Rgb Mix(Rgb a, Rgb b, double t)
{
    return a * (1 - t) + b * t;
}
// Turns bytes into the values a program samples from an 8-bit texture, for example 204 / 255 =
// 0.8.
Rgb Texel(int r, int g, int b)
{
    return {r / 255.0, g / 255.0, b / 255.0};
}

// The inputs, as bytes and as the values the programs see.
struct Colours {
    // These bytes repeat the MtlTexel calls in SetUp. Change one side and the other must follow,
    // or the formulas describe textures that are not bound.
    Rgb base = Texel(204, 102, 51), extra = Texel(128, 255, 64), planar = Texel(0, 255, 0), cube = Texel(0, 0, 255),
        terrainBase = Texel(51, 204, 102);
    // Single-channel inputs. SetUp stores the shadow in the colour channels and the others in
    // alpha.
    double shadow = 128 / 255.0, gloss = 128 / 255.0, refmask = 191 / 255.0, groove = 128 / 255.0,
           wetness = 191 / 255.0, mask1 = 128 / 255.0, mask2 = 191 / 255.0;
    // Ambient and diffuse match light 0 in SetUp, whose material is 1. The two factors match
    // a_.refFactor and a_.wetFactor.
    double ambient = 0.2, diffuse = 0.6, refFactor = 0.5, wetFactor = 0.5;
};

// Light and eye terms at the pixel read back: the eye-space position of its
// centre is (0.125, 0.125, 0.5) under identity matrices.
struct Terms {
    Colours c;
    double wet;
    double dBump, lit, litS, litBump, litSBump, grooveMul, fresPlanar;
    // Only the wetness varies between test cases; everything else follows from Colours, so the
    // terms are worked out once here and shared by the formulas.
    explicit Terms(double w) : wet(w)
    {
        // The bump texel 128 is not quite the midpoint of a byte: it decodes to n = 0.0039, not 0.
        // The bump normal is then (n, n, 1) before normalising.
        const double n = 2 * (128 / 255.0 - 0.5);
        // The light points along +z, so the dot product with the normalised bump normal is just
        // its z, about 0.99998.
        dBump = 1 / std::sqrt(1 + 2 * n * n);
        // The shadow texel holds darkness, so 128 leaves S = 127 / 255 = 0.498 of the diffuse
        // light.
        const double S = 1 - c.shadow;
        lit = std::min(1.0, c.ambient + c.diffuse);
        // Shadow dims the diffuse part and leaves the ambient alone: 0.2 + 0.498 * 0.6 = 0.4988.
        litS = c.ambient + S * c.diffuse;
        litBump = c.ambient + c.diffuse * dBump;
        litSBump = c.ambient + S * c.diffuse * dBump;
        // The groove mask darkens by a fifth at most; at 128 / 255 it gives 1 - 0.2 * 0.502 =
        // 0.8996.
        grooveMul = 1 - 0.2 * c.groove;
        const double p[3] = {0.125, 0.125, 0.5};
        const double len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // Cosine between the view ray and the bump normal. Dividing by len normalises the position
        // and dBump normalises (n, n, 1), giving about 0.9446 here.
        const double en = (p[0] * n + p[1] * n + p[2] * 1) / len * dBump;
        // The reflection grows towards grazing angles. At this nearly head-on pixel it is 0.5 *
        // 0.0554^1.5, about 0.0065, so the bumped planar rows show mainly the wet darkening and
        // very little of the planar texture.
        fresPlanar = c.refFactor * std::pow(1 - std::fabs(en), 1.5);
    }
    // Wetness acts in two stages that meet at 0.5, with k the full strength of the reflection. The
    // argument w is separate from the member wet because the masked passes take their wetness from
    // a texture.
    Rgb WetBlend(Rgb col, double w, double k) const
    {
        // The first half of the range darkens: w = 0.25 scales by 1 - 0.5 * 0.25 / 0.5 = 0.75, and
        // from 0.5 upwards the scale stays at 0.5.
        col = col * (1 - c.wetFactor * std::min(w, 0.5) / 0.5);
        // The second half fades in the planar reflection. With w = 0.75 and k = 0.251 the weight
        // is 0.1255, so the base green 0.4 becomes 0.2 * 0.8745 + 0.1255 = 0.3004, or byte 77. At
        // w = 0.25 the weight is 0.
        return Mix(col, c.planar, k * std::max(w - 0.5, 0.0) / 0.5);
    }
    // The extra pair: Mix takes the extra texture (alpha 1), Mul multiplies.
    Rgb Pair(int decal) const { return decal ? c.extra : c.base * c.extra; }
};

using Formula = std::function<Rgb(const Terms&, int decal)>;
// One row for each pass under test. The formula gets the decal value as well, and rows with pair
// false are run with 0 alone.
struct PassCase {
    int pass;
    bool pair; // also run with decal 1 (Mix)
    Formula want;
};

// Each row restates its pass program's arithmetic independently of the shader, so a change to a
// program needs the same change here. Rows that use c.wetness in place of wet expect the same
// colour at both wetness values of the loop.
const PassCase kCases[] = {
    {MTL_PASS_PLAIN, false, [](const Terms& t, int) { return t.c.base; }},
    {MTL_PASS_UV_OFFSET, false, [](const Terms& t, int) { return t.c.base; }},
    {MTL_PASS_COLORED_TEXTURED, false, [](const Terms& t, int) { return t.c.base; }},
    {MTL_PASS_NORMALS_ONLY, false,
     [](const Terms&, int) {
         // No texture enters the result. The current colour set by the test and the quad's vertex
         // colours are both white.
         return Rgb{1, 1, 1};
     }},
    {MTL_PASS_SHADOW, false, [](const Terms& t, int) { return t.c.base * t.litS; }},
    {MTL_PASS_SHADOW_EXTRA, true, [](const Terms& t, int d) { return t.Pair(d) * t.litS; }},
    {MTL_PASS_SHADOW_MASK, false, [](const Terms& t, int) { return t.c.base * t.grooveMul * t.litS; }},
    {MTL_PASS_UNLIT_EXTRA, true, [](const Terms& t, int d) { return t.Pair(d); }},
    {MTL_PASS_PLANAR, false,
     [](const Terms& t, int) { return t.WetBlend(t.c.base, t.wet, t.c.refFactor * t.c.gloss); }},
    {MTL_PASS_PLANAR_SHADOW, false,
     [](const Terms& t, int) { return t.WetBlend(t.c.base * t.litS, t.wet, t.c.refFactor * t.c.gloss); }},
    {MTL_PASS_PLANAR_SHADOW_MASK, false,
     [](const Terms& t, int) {
         // Worked for red: 0.8 * 0.8996 * 0.4988 = 0.359, halved by the wetness 191 / 255 to
         // 0.1795, then mixed with a planar red of 0 at weight 0.125 to give 0.157, byte 40.
         return t.WetBlend(t.c.base * t.grooveMul * t.litS, t.c.wetness, t.c.refFactor * t.c.gloss);
     }},
    {MTL_PASS_PLANAR_BUMP_SHADOW, false,
     [](const Terms& t, int) { return t.WetBlend(t.c.base * t.litSBump, t.wet, t.fresPlanar * t.c.gloss); }},
    {MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA, true,
     [](const Terms& t, int d) { return t.WetBlend(t.Pair(d) * t.litSBump, t.wet, t.fresPlanar * t.c.gloss); }},
    {MTL_PASS_PLANAR_BUMP_SHADOW_MASK, false,
     [](const Terms& t, int) {
         // The groove scales the lit colour before the wet blend, so it does not dim the planar
         // reflection.
         return t.WetBlend(t.c.base * t.grooveMul * t.litSBump, t.c.wetness, t.fresPlanar * t.c.gloss);
     }},
    {MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA_MASK, true,
     [](const Terms& t, int d) {
         // Decal picks the pair first and the groove follows, so with Mix the groove darkens the
         // extra texture as well.
         return t.WetBlend(t.Pair(d) * t.grooveMul * t.litSBump, t.c.wetness, t.fresPlanar * t.c.gloss);
     }},
    {MTL_PASS_BUMP, false, [](const Terms& t, int) { return t.c.base * t.litBump; }},
    {MTL_PASS_BUMP_SHADOW, false, [](const Terms& t, int) { return t.c.base * t.litSBump; }},
    {MTL_PASS_BUMP_EXTRA, true, [](const Terms& t, int d) { return t.Pair(d) * t.litBump; }},
    {MTL_PASS_BUMP_SHADOW_EXTRA, true, [](const Terms& t, int d) { return t.Pair(d) * t.litSBump; }},
    {MTL_PASS_BUMP_SHADOW_MASK, false, [](const Terms& t, int) { return t.c.base * t.grooveMul * t.litSBump; }},
    {MTL_PASS_BUMP_SHADOW_EXTRA_MASK, true, [](const Terms& t, int d) { return t.Pair(d) * t.grooveMul * t.litSBump; }},
    // Fresnel minimum = maximum makes the reflection weight constant.
    {MTL_PASS_BUMP_REFLECT, false,
     [](const Terms& t, int) { return Mix(t.c.base * t.litBump, t.c.cube, t.c.refFactor * t.c.refmask); }},
    {MTL_PASS_BUMP_REFLECT2, false,
     [](const Terms& t, int) { return t.c.base * t.litBump + t.c.cube * (t.c.refFactor * t.c.refmask); }},
    // Light 0 has no specular colour: the specular terms are 0.
    {MTL_PASS_SPECULAR, false, [](const Terms& t, int) { return t.c.base * t.lit; }},
    {MTL_PASS_SPECULAR_ALT, false, [](const Terms& t, int) { return t.c.base * t.lit; }},
    {MTL_PASS_SPECULAR_SHADOW, false, [](const Terms& t, int) { return t.c.base * t.litS; }},
    {MTL_PASS_SPECULAR_BLEND, false, [](const Terms& t, int) { return t.c.base; }},
    {MTL_PASS_REFLECT_SPECULAR, false,
     [](const Terms& t, int) { return Mix(t.c.base * t.lit, t.c.cube, t.c.refFactor * t.c.refmask); }},
    {MTL_PASS_REFLECT_SPECULAR_ALT, false,
     [](const Terms& t, int) { return Mix(t.c.base * t.lit, t.c.cube, t.c.refFactor * t.c.refmask); }},
    {MTL_PASS_REFLECT_SPECULAR_BLEND, false,
     [](const Terms& t, int) { return Mix(t.c.base, t.c.cube, t.c.refFactor * t.c.refmask); }},
    {MTL_PASS_TRACK, false, [](const Terms& t, int) { return t.c.base * t.lit; }},
    {MTL_PASS_TRACK_SHADOW, false, [](const Terms& t, int) { return t.c.base * t.litS; }},
    {MTL_PASS_TRACK_LAYER1, false, [](const Terms& t, int) { return t.c.base * t.lit; }},
    {MTL_PASS_TRACK_LAYER2, false, [](const Terms& t, int) { return t.c.base * t.lit; }},
    {MTL_PASS_TRACK_SHADOW_LAYER1, false, [](const Terms& t, int) { return t.c.base * t.litS; }},
    {MTL_PASS_TRACK_SHADOW_LAYER2, false, [](const Terms& t, int) { return t.c.base * t.litS; }},
    {MTL_PASS_TRACK_EXTRA, false,
     [](const Terms& t, int) { return Mix(t.c.terrainBase, t.c.base, t.c.mask1) * t.lit; }},
    {MTL_PASS_TRACK_EXTRA_LAYER2, false,
     [](const Terms& t, int) { return Mix(t.c.terrainBase, t.c.base, t.c.mask1 * t.c.mask2) * t.lit; }},
    {MTL_PASS_TRACK_EXTRA_SHADOW, false,
     [](const Terms& t, int) { return Mix(t.c.terrainBase, t.c.base, t.c.mask1) * t.litS; }},
    {MTL_PASS_TRACK_EXTRA_SHADOW_LAYER2, false,
     [](const Terms& t, int) { return Mix(t.c.terrainBase, t.c.base, t.c.mask1 * t.c.mask2) * t.litS; }},
    {MTL_PASS_TRACK_BUMP_SHADOW, false, [](const Terms& t, int) { return t.c.base * t.litSBump; }},
    {MTL_PASS_TRACK_BUMP_SHADOW_LAYER1, false, [](const Terms& t, int) { return t.c.base * t.litSBump; }},
    {MTL_PASS_TRACK_BUMP_SHADOW_LAYER2, false, [](const Terms& t, int) { return t.c.base * t.litSBump; }},
    {MTL_PASS_TRACK_BUMP_REFL_SHADOW, false,
     [](const Terms& t, int) { return t.c.base * t.litSBump + t.c.cube * (t.c.refFactor * t.c.refmask); }},
    {MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER1, false,
     [](const Terms& t, int) { return t.c.base * t.litSBump + t.c.cube * (t.c.refFactor * t.c.refmask); }},
    {MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER2, false,
     [](const Terms& t, int) { return t.c.base * t.litSBump + t.c.cube * (t.c.refFactor * t.c.refmask); }},
};

// Used both as an input matrix and as the expected texture matrix after a UV offset pass.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Projects every vertex to (x, y, 1, 1): the 1x1 shadow and planar
// textures are read at any finite place.
const float kProj[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};

// Clamps as the 8-bit target does, then rounds to the nearest byte. For the red of a shadowed
// base, 0.8 * 0.4988 = 0.399 becomes 102.
int Byte(double v)
{
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

} // namespace

// Gives each test a fresh window, target, quad and argument block, since googletest builds a new
// fixture object per test. Tests may therefore change a_ freely, but changes to globals such as
// gGlCaps must be undone by the test itself.
class Passes : public GlLayerTest {
protected:
    // A failed ASSERT returns from here at once; googletest then skips the test body but still
    // runs TearDown.
    void SetUp() override
    {
        GlLayerTest::SetUp();
        Open(16, 16);
        ASSERT_EQ(RtCreateTarget(&target_, 0, kSize, kSize, 0, 0, 0, 1, 0), 0);
        // From here on draws and read-backs use the small target and not the 16 x 16 window. RtPop
        // in TearDown is the counterpart.
        ASSERT_EQ(RtPushTarget(&target_), 0);
        // A pass draws nothing unless its program family is held, so both families are acquired
        // before any test runs. Each acquire is balanced by a release in TearDown.
        ASSERT_EQ(ShdAcquireBumpPrograms(), 0);
        ASSERT_EQ(ShdAcquireShadowPrograms(), 0);
        GlExtProcs& gl = gGlProcs;
        // The viewport must cover the target exactly for the pixel centre to land on the 0.125
        // that Terms assumes.
        gl.glViewport(0, 0, kSize, kSize);
        // A material of 1 passes the light colours through unchanged, so the lit sum is simply 0.2
        // + 0.6. These values must agree with Colours.
        const float amb[4] = {0.2f, 0.2f, 0.2f, 1}, dif[4] = {0.6f, 0.6f, 0.6f, 1}, none[4] = {0, 0, 0, 1},
                    one[4] = {1, 1, 1, 1};
        gl.glLightfv(GL_LIGHT0, GL_AMBIENT, amb);
        gl.glLightfv(GL_LIGHT0, GL_DIFFUSE, dif);
        gl.glLightfv(GL_LIGHT0, GL_SPECULAR, none);
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, one);
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, one);
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, none);
        gl.glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, none);
        // With exponential fog, density 0 gives a fog factor of 1, which leaves the colours
        // unfogged.
        gl.glFogf(GL_FOG_DENSITY, 0);
        // Clear resets colour but not depth, and the tests draw the same quad repeatedly at one
        // depth, so a depth test could reject later draws.
        GlSetDepthTestOff(1);
        GlSetLighting(0);

        // The block keeps pointers to other members (the mesh, light_ and reps_), which live
        // exactly as long as it does.
        a_.buffer = &quad_.mesh;
        a_.range = quad_.Range();
        a_.base = MtlTexel(204, 102, 51, 255);
        a_.extra = MtlTexel(128, 255, 64, 255);
        a_.shadow = MtlTexel(128, 128, 128, 255);
        // From here on the masks carry their value in alpha and keep the colour at 255, so a
        // program that read red instead would see 1 and miss the expected value.
        a_.gloss = MtlTexel(255, 255, 255, 128);
        a_.planar = MtlTexel(0, 255, 0, 255);
        // The usual encoding of a flat normal. Because 128 is slightly above the midpoint, Terms
        // carries the small tilt n.
        a_.bump = MtlTexel(128, 128, 255, 255);
        a_.cube = MtlTexel(0, 0, 255, 255, true);
        a_.refmask = MtlTexel(255, 255, 255, 191);
        a_.specularMap = MtlTexel(255, 255, 255, 255);
        a_.groove = MtlTexel(255, 255, 255, 128);
        a_.wetness = MtlTexel(255, 255, 255, 191);
        a_.mask1 = MtlTexel(255, 255, 255, 128);
        a_.mask2 = MtlTexel(255, 255, 255, 191);
        a_.terrainBase = MtlTexel(51, 204, 102, 255);
        a_.light = light_;
        a_.texCoordProj = kProj;
        a_.objToCube = kIdentity;
        a_.viewMatrix = kIdentity;
        a_.wetFactor = 0.5f;
        a_.refFactor = 0.5f;
        a_.refFactorMin = 0.5f;
        a_.fresExp = 2;
        a_.bumpRepetition = 1;
        a_.repetitions = reps_;
        a_.baseRepetitions = reps_;
        a_.bumpRepetitions = reps_;
    }
    // The target is popped before it is deleted, so it is not destroyed while current. The base
    // class comes last because the steps before it still need the renderer.
    void TearDown() override
    {
        ShdReleaseBumpPrograms();
        ShdReleaseShadowPrograms();
        RtPop();
        RtDeleteTarget(&target_);
        GlLayerTest::TearDown();
    }
    // Fills colour alone, with alpha 1; depth and the blend state stay as they were.
    void Clear(float v)
    {
        GlSetClearColorA(v, v, v, 1);
        gGlProcs.glClear(GL_COLOR_BUFFER_BIT);
    }
    // Index 4 * 8 + 4 = 36 is column 4 of row 4, the pixel Terms is worked out for.
    Rgba Centre() { return ReadBytes(kSize, kSize)[4 * kSize + 4]; }

    RenderTarget target_{};
    MtlQuad quad_;
    MtlPassArgs a_{};
    // Parallel to the quad's normal, so the diffuse term without a bump map is exactly 1.
    float light_[3] = {0, 0, 1};
    // Two unequal repetitions that cannot alter the expected colours, since a 1x1 texture reads
    // the same everywhere.
    float reps_[2] = {2, 3};
};

TEST_F(Passes, EveryPassReadsBackItsFormula)
{
    // One value on each side of the 0.5 threshold in WetBlend: 0.25 only darkens, while 0.75 also
    // lets the planar reflection in.
    for (double wet : {0.25, 0.75}) {
        const Terms t(wet);
        a_.wet = static_cast<float>(wet);
        for (const PassCase& pc : kCases)
            for (int decal = 0; decal <= (pc.pair ? 1 : 0); decal++) {
                SCOPED_TRACE(::testing::Message() << MtlPassName(pc.pass) << " decal " << decal << " wet " << wet);
                Clear(0);
                // The specular blend pass leaves blending on, which would otherwise carry over
                // into the next row.
                GlSetBlend(0);
                // The quad has a colour array, and OpenGL leaves the current colour undefined
                // after drawing with one, so it is set again before each pass.
                gGlProcs.glColor4f(1, 1, 1, 1);
                a_.decal = decal;
                MtlRunPass(pc.pass, &a_);
                const Rgba got = Centre();
                const Rgb want = pc.want(t, decal);
                // One step of tolerance covers the difference between the GPU's float precision
                // and rounding and the doubles used here.
                EXPECT_NEAR(got.r, Byte(want.r), 1);
                EXPECT_NEAR(got.g, Byte(want.g), 1);
                EXPECT_NEAR(got.b, Byte(want.b), 1);
            }
    }
}

TEST_F(Passes, NamedMembersMatchTheTable)
{
    // A few members by name against the same members through the table.
    const Terms t(0.75);
    Clear(0);
    // The direct call spells out arguments that the table run takes from a_, so a mix-up in their
    // order shows as a wrong colour.
    MtlPassShadowExtra(&quad_.mesh, quad_.Range(), a_.base, a_.extra, 0, light_, a_.shadow, kProj);
    Rgba got = Centre();
    Rgb want = t.Pair(0) * t.litS;
    EXPECT_NEAR(got.r, Byte(want.r), 1);
    EXPECT_NEAR(got.b, Byte(want.b), 1);
    Clear(0);
    MtlPassPlanar(&quad_.mesh, quad_.Range(), a_.base, 0.75f, 0.5f, a_.planar, kProj, 0.5f, a_.gloss);
    got = Centre();
    // Expected bytes are 89 for red and 77 for green. Red shows the darkening, and green also
    // contains the planar texture.
    want = t.WetBlend(t.c.base, 0.75, 0.5 * t.c.gloss);
    EXPECT_NEAR(got.r, Byte(want.r), 1);
    EXPECT_NEAR(got.g, Byte(want.g), 1);
    Clear(0);
    MtlPassTrackExtraLayer2(&quad_.mesh, quad_.Range(), a_.base, a_.terrainBase, reps_, reps_, a_.mask1, a_.mask2,
                            light_);
    got = Centre();
    // The masks multiply to 0.376, so green is (0.8 - 0.4 * 0.376) * 0.8 = 0.52, byte 133.
    // Swapping base and terrainBase would give 112, which is why green is the channel checked.
    want = Mix(t.c.terrainBase, t.c.base, t.c.mask1 * t.c.mask2) * t.lit;
    EXPECT_NEAR(got.g, Byte(want.g), 1);
}

TEST_F(Passes, TooFewTextureUnitsDrawNothing)
{
    const struct {
        int pass, needs;
    } cases[] = {
        {MTL_PASS_UNLIT_EXTRA, 2}, {MTL_PASS_SHADOW_EXTRA, 3}, {MTL_PASS_PLANAR, 3}, {MTL_PASS_PLANAR_SHADOW, 4}};
    const int units = gGlCaps.textureUnits;
    // Each pass is tried one unit short, where the black clear must survive, and then with exactly
    // enough, where red must appear. The second draw shows that the limit is not set too high.
    for (const auto& c : cases) {
        SCOPED_TRACE(MtlPassName(c.pass));
        gGlCaps.textureUnits = c.needs - 1;
        Clear(0);
        MtlRunPass(c.pass, &a_);
        EXPECT_EQ(Centre().r, 0);
        gGlCaps.textureUnits = c.needs;
        MtlRunPass(c.pass, &a_);
        EXPECT_NE(Centre().r, 0);
    }
    // The capability count is global and outlives this test. The checks are EXPECTs, which do not
    // return early, so this line is reached even when one fails.
    gGlCaps.textureUnits = units;
}

TEST_F(Passes, UvOffsetOfZeroDrawsLikePlainAndLeavesTheIdentity)
{
    // A 2 x 2 checker shows any shift.
    const uint8_t texels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    GLuint checker = 0;
    gGlProcs.glGenTextures(1, &checker);
    gGlProcs.glBindTexture(GL_TEXTURE_2D, checker);
    gGlProcs.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    gGlProcs.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gGlProcs.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gGlProcs.glBindTexture(GL_TEXTURE_2D, 0);
    // The raw binds above bypass the renderer's record of what unit 0 holds, so the record is
    // reset to match the unbound texture.
    gGlState->units[0].bound2d = 0;
    gGlProcs.glColor4f(1, 1, 1, 1);

    Clear(0);
    MtlPassPlain(&quad_.mesh, quad_.Range(), checker);
    const std::vector<Rgba> plain = ReadBytes(kSize, kSize);
    Clear(0);
    MtlPassUvOffset(&quad_.mesh, quad_.Range(), checker, 0, 0);
    EXPECT_EQ(ReadBytes(kSize, kSize), plain);
    float m[16];
    // Reads back the texture matrix the pass has used; anything but the identity would shift the
    // texture of later draws.
    gGlProcs.glGetFloatv(GL_TEXTURE_MATRIX, m);
    for (int i = 0; i < 16; i++)
        EXPECT_FLOAT_EQ(m[i], kIdentity[i]) << i;
    Clear(0);
    MtlPassUvOffset(&quad_.mesh, quad_.Range(), checker, 0.5f, 0);
    const std::vector<Rgba> shifted = ReadBytes(kSize, kSize);
    // An offset of 0.5 is one texel of the 2 x 2 checker, or 4 pixels, so the first pixel now
    // shows what stood at x = 4: green in place of red.
    EXPECT_EQ(shifted[0], plain[kSize / 2]);
    gGlProcs.glGetFloatv(GL_TEXTURE_MATRIX, m);
    // Element 12 is the x translation in OpenGL's column order, so this is where a leftover 0.5
    // would show.
    EXPECT_FLOAT_EQ(m[12], 0);
    gGlProcs.glMatrixMode(GL_MODELVIEW);
    TexDelete(checker);
}

TEST_F(Passes, SpecularBlendLeavesTheStandardBlend)
{
    // Starts once with blending off and once in the shadow multiply blend, so the final state
    // cannot be merely inherited from the caller.
    for (int before : {0, 1}) {
        SCOPED_TRACE(before);
        if (before)
            MtlSetShadowMultiplyBlend();
        else
            GlSetBlend(0);
        MtlPassSpecularBlend(&quad_.mesh, quad_.Range(), a_.base, a_.specularMap, light_);
        GLint src = 0, dst = 0;
        gGlProcs.glGetIntegerv(GL_BLEND_SRC, &src);
        gGlProcs.glGetIntegerv(GL_BLEND_DST, &dst);
        EXPECT_EQ(src, GL_SRC_ALPHA);
        EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);
        EXPECT_TRUE(gGlProcs.glIsEnabled(GL_BLEND));
        // Checks the renderer's own record as well as GL itself, since the two must agree for
        // later state changes to work from the right starting point.
        EXPECT_EQ(gGlState->blendMode, 1);
    }
}

TEST_F(Passes, ShadowOperationsBlend)
{
    // Two planes of four coefficients, giving s = x and t = y. The exact coordinates do not matter
    // with a 1x1 texture.
    const float planes[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    const GLuint grey = MtlTexel(128, 128, 128, 255);
    const double s = 128 / 255.0;
    {
        SCOPED_TRACE("multiply darkens by 1 - intensity x texture");
        Clear(0.8f);
        MtlBeginShadowMultiply(&quad_.mesh, grey, planes, 0.5f);
        MtlDrawRange(&quad_.mesh, quad_.Range());
        MtlEndShadowBlend();
        // Worked out: 0.8 * (1 - 0.5 * 0.502) = 0.599, byte 153.
        EXPECT_NEAR(Centre().r, Byte(0.8 * (1 - 0.5 * s)), 1);
        EXPECT_EQ(gGlState->blendMode, 0);
        EXPECT_FALSE(gGlProcs.glIsEnabled(GL_BLEND));
    }
    {
        SCOPED_TRACE("on a mask written inverted, the multiply gives the same mask inverted");
        for (float lit : {0.8f, 0.3f}) {
            // The mask stores 1 - lit. For lit = 0.8 it starts at 0.2, and the shadow must raise
            // it to 1 - 0.599 = 0.401, byte 102, where the plain multiply would lower it.
            Clear(1 - lit);
            MtlSetShadowMaskInverted(1);
            MtlBeginShadowMultiply(&quad_.mesh, grey, planes, 0.5f);
            MtlDrawRange(&quad_.mesh, quad_.Range());
            MtlEndShadowBlend();
            // The inversion is a lasting mode, so it is switched off before the next round clears
            // and draws.
            MtlSetShadowMaskInverted(0);
            EXPECT_NEAR(Centre().r, Byte(1 - lit * (1 - 0.5 * s)), 1) << lit;
        }
        SCOPED_TRACE("and off again it multiplies");
        Clear(0.8f);
        // MtlDrawTrackShadow relies on the caller's blend, unlike MtlBeginShadowMultiply, so the
        // blend has to be set first.
        MtlSetShadowMultiplyBlend();
        MtlDrawTrackShadow(&quad_.mesh, quad_.Range(), grey, planes, 0.5f);
        MtlEndShadowBlend();
        EXPECT_NEAR(Centre().r, Byte(0.8 * (1 - 0.5 * s)), 1);
        gGlProcs.glMatrixMode(GL_MODELVIEW);
    }
    {
        SCOPED_TRACE("max keeps the strongest");
        // One background on each side of the grey 0.502: 0.25 is replaced by 128, while 0.75 stays
        // at 191.
        for (float clear : {0.25f, 0.75f}) {
            Clear(clear);
            MtlBeginShadowMax(&quad_.mesh, grey, planes, 1);
            MtlDrawRange(&quad_.mesh, quad_.Range());
            MtlEndShadowMax();
            EXPECT_NEAR(Centre().r, Byte(std::max<double>(clear, s)), 1);
        }
        // The blend equation is separate from the blend factors and from the enable switch. Left
        // at MAX it would change later blended draws, so ending the operation has to restore ADD.
        GLint eq = 0;
        gGlProcs.glGetIntegerv(GL_BLEND_EQUATION_EXT, &eq);
        EXPECT_EQ(eq, GL_FUNC_ADD_EXT);
    }
    {
        SCOPED_TRACE("the ADD equation comes back even with blending already off");
        MtlSetShadowMaxBlend();
        // Turning blending off first means the restore cannot depend on blending still being
        // enabled.
        GlSetBlend(0);
        MtlEndShadowMax();
        GLint eq = 0;
        gGlProcs.glGetIntegerv(GL_BLEND_EQUATION_EXT, &eq);
        EXPECT_EQ(eq, GL_FUNC_ADD_EXT);
    }
    {
        SCOPED_TRACE("track shadow under the caller's multiply blend");
        Clear(1);
        MtlSetShadowMultiplyBlend();
        MtlDrawTrackShadow(&quad_.mesh, quad_.Range(), grey, planes, 1);
        MtlEndShadowBlend();
        // On white at full intensity this leaves 1 - 128 / 255, byte 127.
        EXPECT_NEAR(Centre().r, Byte(1 - s), 1);
        gGlProcs.glMatrixMode(GL_MODELVIEW);
    }
    {
        SCOPED_TRACE("flat pass and vegetation");
        // Puts blend, alpha test and depth writes into the states the flat pass must undo, so that
        // the checks after it prove a change.
        MtlSetShadowMultiplyBlend();
        GlSetAlphaTest(1, 0.5f);
        GlSetDepthWriteOff(1);
        MtlBeginFlatPass(&quad_.mesh);
        EXPECT_EQ(gGlState->blendMode, 0);
        EXPECT_EQ(gGlState->alphaTest, 0);
        EXPECT_EQ(gGlState->depthWritesOff, 0);
        Clear(0);
        MtlBeginVegetation(&quad_.mesh, a_.base);
        MtlDrawRange(&quad_.mesh, quad_.Range());
        // The green of the base texture comes back as it is, so the vegetation draw applies no
        // light or shadow.
        EXPECT_NEAR(Centre().g, 102, 1);
    }
    TexDelete(grey);
}

// Draws that switch the texture matrix or texture units put back the
// modelview and unit 0, and a new cube map does not replace the cube a
// material left bound on another unit: each of these once shifted a later
// draw's matrix or texture.
TEST_F(Passes, StateIsLeftAsTheNextDrawExpects)
{
    const float planes[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    const GLuint grey = MtlTexel(128, 128, 128, 255);
    MeshBuffer* quad = &quad_.mesh;
    const MtlRange range = quad_.Range();
    // The lambdas capture locals by reference, which works because they are run inside this
    // function while those locals are alive.
    const struct {
        const char* what;
        std::function<void()> draw;
    } cases[] = {
        {"track shadow", [&] { MtlDrawTrackShadow(quad, range, grey, planes, 1); }},
        {"uv offset", [&] { MtlPassUvOffset(quad, range, grey, 0.25f, 0); }},
        {"textured quad", [&] { RtDrawTexturedQuad(static_cast<int>(grey)); }},
        {"scaled textured quad", [&] { RtDrawTexturedQuadMatrix(static_cast<int>(grey), 0, 0.5f, 0.5f); }},
        {"every unit set up",
         [&] {
             // Fills each unit and then applies an empty setup, so both switching units on and
             // switching them off are covered before the state is read.
             TexUnitSetup all{};
             for (auto& u : all.units)
                 u = TexUnitDesc{1, grey, 0, 1};
             GlSetupTexUnits(quad, &all);
             TexUnitSetup none{};
             GlSetupTexUnits(quad, &none);
         }},
        {"units switched off", [&] { GlDisableTexUnits(1); }},
    };
    for (const auto& c : cases) {
        c.draw();
        GLint mode = 0, active = 0, client = 0;
        gGlProcs.glGetIntegerv(GL_MATRIX_MODE, &mode);
        gGlProcs.glGetIntegerv(GL_ACTIVE_TEXTURE_ARB, &active);
        gGlProcs.glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE_ARB, &client);
        EXPECT_EQ(mode, GL_MODELVIEW) << c.what;
        EXPECT_EQ(active, GL_TEXTURE0_ARB) << c.what;
        EXPECT_EQ(client, GL_TEXTURE0_ARB) << c.what;
        // Sets the expected state by hand after checking it, so that one failing case does not
        // make the following ones fail too.
        gGlProcs.glMatrixMode(GL_MODELVIEW);
        gGlProcs.glActiveTextureARB(GL_TEXTURE0_ARB);
        gGlProcs.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    // A reflection cube on unit 1, that unit still selected: making another
    // cube map leaves it bound there.
    GLuint reflection = 0, made = 0;
    ASSERT_EQ(TexCreateCubeMap(&reflection, 4, 0), 0);
    GlSelectUnit(1);
    gGlProcs.glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, reflection);
    ASSERT_EQ(TexCreateCubeMap(&made, 4, 0), 0);
    // Selects unit 1 again because the binding query reads the active unit, and creating the cube
    // map may have changed which one that is.
    GlSelectUnit(1);
    GLint bound = 0;
    gGlProcs.glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP_ARB, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), reflection);
    gGlProcs.glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
    GlSelectUnit(0);
    gGlProcs.glDeleteTextures(1, &reflection);
    gGlProcs.glDeleteTextures(1, &made);
    TexDelete(grey);
}

TEST_F(Passes, ShadowedTrailsAndLayers)
{
    // Wetness plays no part in litS, so 0 is as good as another value.
    const Terms t(0);
    // The vertex colour (white) stands in for the material here.
    Clear(0);
    MtlDrawTrailShadowed(&quad_.mesh, quad_.Range(), a_.base, light_, a_.shadow, kProj);
    Rgba got = Centre();
    Rgb want = t.c.base * t.litS;
    EXPECT_NEAR(got.r, Byte(want.r), 1);
    Clear(0);
    MtlBeginLayerShadowed(&quad_.mesh, a_.base, light_, a_.shadow, kProj);
    MtlDrawRange(&quad_.mesh, quad_.Range());
    got = Centre();
    // Compared with the same want as the trail: both must give the base at 0.4988 of its
    // brightness, with red at byte 102.
    EXPECT_NEAR(got.r, Byte(want.r), 1);
    EXPECT_NEAR(got.b, Byte(want.b), 1);
}

TEST_F(Passes, BadInputsDrawNothing)
{
    Clear(0);
    // A program family nobody holds: no draw under whatever program is
    // current.
    ShdReleaseBumpPrograms();
    MtlRunPass(MTL_PASS_BUMP, &a_);
    EXPECT_EQ(Centre().r, 0);
    ASSERT_EQ(ShdAcquireBumpPrograms(), 0);
    // The two indices just outside the valid range, which runs from 0 to MTL_PASS_COUNT - 1.
    MtlRunPass(-1, &a_);
    MtlRunPass(MTL_PASS_COUNT, &a_);
    MtlRunPass(MTL_PASS_PLAIN, nullptr);
    MtlPassArgs none = a_;
    none.buffer = nullptr;
    MtlRunPass(MTL_PASS_PLAIN, &none);
    // Missing matrices and repetitions leave those uniforms alone.
    none = a_;
    none.light = none.texCoordProj = none.repetitions = none.bumpRepetitions = nullptr;
    MtlRunPass(MTL_PASS_TRACK_BUMP_SHADOW, &none);
    // The calls from here to the blend reset have nothing to draw; the test is that they return
    // without crashing.
    MtlDrawChunk(nullptr, nullptr, nullptr, 0, 0);
    MtlChunk chunk{};
    DrawMaterial mat{};
    MtlView view{};
    MtlDrawChunk(&chunk, &mat, &view, 0, 0); // no instance, no buffer
    MtlDrawRange(nullptr, quad_.Range());
    MtlBeginShadowMultiply(nullptr, 0, nullptr, 1);
    MtlSetShadowMultiplyBlend();
    MtlEndShadowBlend();
    // Wipes whatever the calls above drew, then a plain draw shows that the renderer still works
    // after them.
    Clear(0);
    MtlRunPass(MTL_PASS_PLAIN, &a_);
    EXPECT_NE(Centre().r, 0);
}

namespace {
GLuint gExtraTexture;
// A scene hook that knows one slot: slot 1 yields the extra texture and returns 0, and other slots
// yield texture 0 and return 1.
int ExtraSlot(const MtlInstance*, int slot, GLuint* texture, int* flags)
{
    *texture = slot == 1 ? gExtraTexture : 0;
    *flags = 0;
    return slot == 1 ? 0 : 1;
}
} // namespace

TEST_F(Passes, MendedRowsDrawThroughTheDispatcher)
{
    // The dispatcher's own material (tint 1, ambient and diffuse 1, light
    // sample 0) matches the one set up above.
    gExtraTexture = a_.extra;
    MtlSceneHooks hooks{};
    hooks.slotTexture = ExtraSlot;
    // The hooks are a local, so they are taken out again at the end of the test, before the local
    // goes out of scope.
    MtlSetSceneHooks(&hooks);
    MtlTexture base{0, a_.base, 0, nullptr, 0}, refMap{0, a_.refmask, 0, nullptr, 0}, cube{0, a_.cube, 0, nullptr, 0};
    MtlMaterialDef def{0, {1, 1, 1}, {1, 1, 1}, 0, 0};
    MtlInstance inst{};
    std::memcpy(inst.world, kIdentity, sizeof kIdentity);
    inst.lightDir[2] = 1;
    inst.alpha = 1;
    MtlChunk chunk{};
    chunk.instance = &inst;
    chunk.buffer = &quad_.mesh;
    chunk.range = quad_.Range();
    DrawMaterial mat{};
    mat.def = &def;
    mat.texture = &base;
    mat.tint[0] = mat.tint[1] = mat.tint[2] = 1;
    mat.emission[0] = 0.5f; // lit, not pre-lit
    MtlView view{};
    std::memcpy(view.viewMatrix, kIdentity, sizeof kIdentity);
    std::memcpy(view.worldToScreen, kProj, sizeof kProj);
    const Terms t(0);
    {
        SCOPED_TRACE("a lit, unshadowed extra texture is drawn, not shaded");
        inst.kind = MTL_KIND_TRACK;
        // Slot 1 is the one ExtraSlot answers for, so the dispatcher finds an extra texture for
        // this material.
        def.extraSlot = 1;
        Clear(0);
        MtlDrawChunk(&chunk, &mat, &view, 0, 0);
        const Rgba got = Centre();
        // Base times extra times 0.8 gives bytes 82, 82 and 10. Without the extra texture red
        // would be 163, and without the light 102.
        const Rgb want = t.Pair(0) * t.lit;
        EXPECT_NEAR(got.r, Byte(want.r), 1);
        EXPECT_NEAR(got.g, Byte(want.g), 1);
        EXPECT_NEAR(got.b, Byte(want.b), 1);
    }
    {
        SCOPED_TRACE("a reflection without specular shows the reflection over the lit colour");
        inst.kind = MTL_KIND_MESH;
        // Slot 0 has no texture in ExtraSlot, so the extra pair drops out and the reflection is
        // tested alone.
        def.extraSlot = 0;
        mat.emission[0] = 0;
        // The shading lives only in this block; mat keeps a pointer to it and must not be drawn
        // with after the block ends.
        MaterialShading sh{};
        sh.flags = SHD_REFLECT | SHD_REFLECT_MIX | SHD_REFMAP;
        sh.reflection = &cube;
        sh.refMap = &refMap;
        sh.refFactor = sh.refFactorMin = 0.5f;
        sh.fresExp = 1;
        mat.shading = &sh;
        Clear(0);
        MtlDrawChunk(&chunk, &mat, &view, 0, 0);
        const Rgba got = Centre();
        // The weight is 0.5 * 0.749 = 0.3745. Blue rises from 0.16 to 0.4746, byte 121, while red
        // falls from 0.64 to 0.4, byte 102.
        const Rgb want = Mix(t.c.base * t.lit, t.c.cube, 0.5 * t.c.refmask);
        EXPECT_NEAR(got.r, Byte(want.r), 1);
        EXPECT_NEAR(got.g, Byte(want.g), 1);
        EXPECT_NEAR(got.b, Byte(want.b), 1);
    }
    MtlSetSceneHooks(nullptr);
}
