// The draw-pass dispatcher on a real context with the passes swapped for a
// recorder: the 41-row choice as one table (each row's least inputs and the
// pass it must pick), the arguments it hands on, the lighting material, the
// blend, alpha and depth state, the statistics over a frame, and the
// shading records' release.
#include "engine/render/mtl_draw.h"
#include "engine/render/rt_stack.h"
#include "engine/render/rt_target.h"
#include "tests/engine/render/mtl_fixture.h"

#include <functional>

namespace {

// Slot textures the hooks answer: slot 1 the extra texture, slot 2 the
// gloss texture; environment map 1 is of kind 0, map 2 of kind 1.
int gSlotFlags[3];
// Returns 0 and fills both outputs for slots 1 and 2, giving textures 31 and 32; other slots
// return 1 and leave the outputs alone. Tests change gSlotFlags to make a slot blended.
int SlotTexture(const MtlInstance*, int slot, GLuint* texture, int* flags)
{
    if (slot < 1 || slot > 2)
        return 1;
    *texture = 30 + slot;
    *flags = gSlotFlags[slot];
    return 0;
}
// Handle 1 gives kind 0 and texture 41, handle 2 kind 1 and texture 42. Any other handle returns
// 1, which is how a missing map is tested.
int EnvMapGet(int handle, int* kind, GLuint* texture)
{
    if (handle < 1 || handle > 2)
        return 1;
    *kind = handle - 1;
    *texture = 40 + handle;
    return 0;
}
// Keeps the order of the releases as well as the textures, since FreeingShadingRecords compares
// the whole list.
std::vector<MtlTexture*> gReleased;
void TexRelease(MtlTexture* t)
{
    gReleased.push_back(t);
}

const float kRotZ[16] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// The matrices are stored by rows, with the translation at indices 3, 7 and 11. Scaling after
// moving doubles the translation 1, 2, 3 to 2, 4, 6, while the other order would leave it as it
// was, so kP1 also fixes the order of the product.
const float kScale2[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
const float kMove[16] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
// kScale2 x kMove.
const float kP1[16] = {2, 0, 0, 2, 0, 2, 0, 4, 0, 0, 2, 6, 0, 0, 0, 1};

// One chunk with everything it needs, and as built it takes the plain pass. The constructor stores
// pointers to the members in other members, so a Scene must stay where it was made and not be
// copied. The texture names are different numbers, so an argument shows which field it came from.
struct Scene {
    MtlQuad quad;
    GLuint frameNames[3] = {51, 52, 53};
    MtlTexture entry{0, 11, 0, nullptr, 0};
    MtlTexture bumpMap{0, 12, 0, nullptr, 0};
    MtlTexture refMap{0, 13, 0, nullptr, 0};
    MtlTexture specMap{0, 14, 0, nullptr, 0};
    MtlTexture cube{0, 15, 0, nullptr, 0};
    MtlTexture terrainBase{0, 16, 0, nullptr, 0};
    MtlMaterialDef def{0, {0.5f, 0.25f, 1.0f}, {0.5f, 1.0f, 0.25f}, 0, 0};
    // As the wet case below reads them, 0.8 is the reflection factor, 0.5 the wet factor, 0.75 the
    // wetness and 77 the planar texture.
    MtlTrackWet track{1, 1, 0.8f, 0.5f, 0.75f, 77};
    MtlTrackLayers layers{21, 22};
    MtlNode node{};
    MtlInstance inst{};
    MaterialShading shading{};
    MtlChunk chunk{};
    DrawMaterial mat{};
    MtlView view{};
    int noShadowMask = 0, simple = 0;

    Scene()
    {
        // The instance moves and the node scales, so element 0 of a matrix handed on tells them
        // apart: 1 from kMove, 2 from kScale2.
        std::memcpy(inst.world, kMove, sizeof kMove);
        inst.alpha = 1;
        // The light points along +x in the world, which kRotZ in the view turns into +y for the
        // check on each row.
        inst.lightDir[0] = 1;
        inst.track = &track;
        std::memcpy(node.world, kScale2, sizeof kScale2);
        shading.bumpMap = &bumpMap;
        shading.refMap = &refMap;
        shading.specMap = &specMap;
        shading.reflection = &cube;
        shading.refFactor = 0.9f;
        shading.refFactorMin = 0.1f;
        shading.fresExp = 2.0f;
        shading.shininess = 20;
        shading.bumpRepetition = 3;
        chunk.instance = &inst;
        chunk.buffer = &quad.mesh;
        chunk.range = quad.Range();
        chunk.layers = &layers;
        mat.def = &def;
        mat.texture = &entry;
        mat.shading = &shading;
        // Emission well above the threshold of track chunks keeps the scene lit unless Unlit
        // clears it.
        for (float& e : mat.emission)
            e = 0.5f;
        for (float& t : mat.tint)
            t = 1;
        // The terrain, base layer and bump repetitions all differ, so a value taken from the wrong
        // field is noticed.
        mat.terrainRepetitions[0] = 4;
        mat.terrainRepetitions[1] = 5;
        mat.baseRepetitions[0] = 6;
        mat.baseRepetitions[1] = 7;
        std::memcpy(view.viewMatrix, kRotZ, sizeof kRotZ);
        std::memcpy(view.worldToScreen, kScale2, sizeof kScale2);
    }
    void Draw() { MtlDrawChunk(&chunk, &mat, &view, noShadowMask, simple); }
};

// Inputs, one each.
void Track(Scene& s)
{
    s.inst.kind = MTL_KIND_TRACK;
}
// Both the instance and the chunk must be static for an ordinary instance to take a shadow; the
// table in EdgeCases checks each alone.
void Static(Scene& s)
{
    s.inst.flags |= MTL_INST_STATIC;
    s.chunk.flags |= MTL_CHUNK_STATIC;
}
// Marks the chunk alone, which is enough for a shadow when the instance is a track.
void Shadow(Scene& s)
{
    s.chunk.flags |= MTL_CHUNK_STATIC;
}
void Terrain(Scene& s)
{
    Track(s);
    s.chunk.flags |= MTL_CHUNK_TERRAIN;
}
// 0 gives no mask, 1 the mask texture and 2 the coverage texture as well. Both fields are written
// each time, so a later call replaces an earlier one.
void Masks(Scene& s, int n)
{
    s.chunk.maskTexture = n >= 1 ? 61 : 0;
    s.chunk.coverageTexture = n >= 2 ? 62 : 0;
}
void Base(Scene& s)
{
    s.mat.terrainBase = &s.terrainBase;
}
// The flag needs a track instance, so Track is applied first; Terrain, Groove and Extra do the
// same.
void Wet(Scene& s)
{
    Track(s);
    s.chunk.flags |= MTL_CHUNK_WET;
}
void Groove(Scene& s)
{
    Track(s);
    s.chunk.flags |= MTL_CHUNK_LAYERS;
}
void Extra(Scene& s)
{
    Track(s);
    s.def.extraSlot = 1;
}
void Bump(Scene& s)
{
    s.shading.flags |= SHD_BUMP;
}
// Sets the map flag too, so the specular map is texture 14. Clearing that flag later gives the
// white texture.
void Spec(Scene& s)
{
    s.shading.flags |= SHD_SPECULAR | SHD_SPECMAP;
}
void ReflMix(Scene& s)
{
    s.shading.flags |= SHD_REFLECT | SHD_REFLECT_MIX;
}
void ReflAdd(Scene& s)
{
    s.shading.flags |= SHD_REFLECT | SHD_REFLECT_ADD;
}
// The view's mask is known lit over the chunk.
void MaskLit(Scene& s)
{
    s.chunk.flags |= MTL_CHUNK_MASK_LIT;
}
void Blended(Scene& s)
{
    s.entry.flags |= MTL_TEX_BLENDED;
}
void Unlit(Scene& s)
{
    for (float& e : s.mat.emission)
        e = 0;
}

using Prep = std::function<void(Scene&)>;
// Joins steps into one that runs them in the order given. They are copied into a vector held by
// the lambda, because the array behind an initializer list is gone once the statement that made it
// ends.
Prep All(std::initializer_list<Prep> parts)
{
    std::vector<Prep> v(parts);
    return [v](Scene& s) {
        for (const Prep& f : v)
            f(s);
    };
}
Prep Layers(int n)
{
    return [n](Scene& s) { Masks(s, n); };
}

// Where the shadow projection comes from: -1 none, 0 the view's, 1 the
// view's times the instance's world matrix.
struct Row {
    // The label is used in the traces, and rows 17 and 38 are picked out by it for their shadow
    // texture. Renaming those two would change what is checked.
    const char* row;
    Prep setup;
    int pass;
    int proj;
};

} // namespace

// Gives the dispatcher a real context and the scene hooks above. Tests draw through Run, which
// records the pass, or call Scene::Draw themselves when they need another recorder or the real
// passes.
class Dispatch : public GlLayerTest {
protected:
    void SetUp() override
    {
        GlLayerTest::SetUp();
        Open(16, 16);
        MtlSceneHooks h{TexRelease, EnvMapGet, SlotTexture};
        MtlSetSceneHooks(&h);
        gSlotFlags[1] = gSlotFlags[2] = 0;
        gReleased.clear();
        // The shadowed rows must hand on this texture. The check that it is not 0 keeps it
        // distinct from row 17, which expects 0.
        shadow_ = RtGetSecondaryTexture();
        ASSERT_NE(shadow_, 0u);
    }
    void TearDown() override
    {
        MtlSetSceneHooks(nullptr);
        MtlResetStats();
        // Some tests finish with counting switched on, and a failed ASSERT leaves one early.
        // Clearing it here keeps the next test from counting its draws.
        gRenderStats.enabled = 0;
        MtlFreeStats();
        GlLayerTest::TearDown();
    }
    // Draws the scene once and gives the one pass it called (-1 for none).
    int Run(Scene& s)
    {
        // The recorder lasts for this one draw. The call is copied to call_, so the arguments can
        // still be read after the recorder is gone.
        MtlPassRecorder rec;
        s.Draw();
        EXPECT_LE(gMtlCalls.size(), 1u);
        if (gMtlCalls.empty())
            return -1;
        call_ = gMtlCalls[0];
        return call_.pass;
    }
    GLuint shadow_ = 0;
    MtlCall call_{};
};

TEST_F(Dispatch, TheFortyOneRowsPickTheirPass)
{
    // Every row sets its own least inputs and some of the later rows', so
    // the earlier row must win.
    const Row rows[] = {
        {"1", [](Scene& s) { s.mat.texture = nullptr; }, MTL_PASS_NORMALS_ONLY, -1},
        {"2", All({Wet, Bump, Shadow, [](Scene& s) { s.mat.uvOffset = 1; }}), MTL_PASS_UV_OFFSET, -1},
        {"3", All({Terrain, Shadow, Base, Layers(2), Bump}), MTL_PASS_TRACK_EXTRA_SHADOW_LAYER2, 0},
        {"4", All({Terrain, Shadow, Base, Layers(1)}), MTL_PASS_TRACK_EXTRA_SHADOW, 0},
        {"5", All({Terrain, Base, Layers(2), Bump}), MTL_PASS_TRACK_EXTRA_LAYER2, -1},
        {"6", All({Terrain, Base}), MTL_PASS_TRACK_EXTRA, -1},
        {"7", All({Terrain, Shadow, Layers(1), Bump, ReflAdd}), MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER1, 0},
        {"7 n=0", All({Terrain, Shadow, Bump, ReflAdd}), MTL_PASS_TRACK_BUMP_REFL_SHADOW, 0},
        {"7 n=2", All({Terrain, Shadow, Layers(2), Bump, ReflAdd}), MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER2, 0},
        {"8", All({Terrain, Shadow, Bump, ReflMix}), MTL_PASS_TRACK_BUMP_SHADOW, 0},
        {"8 n=1", All({Terrain, Shadow, Bump, Layers(1)}), MTL_PASS_TRACK_BUMP_SHADOW_LAYER1, 0},
        {"8 n=2", All({Terrain, Shadow, Bump, Layers(2)}), MTL_PASS_TRACK_BUMP_SHADOW_LAYER2, 0},
        {"9", All({Terrain, Shadow, Layers(2)}), MTL_PASS_TRACK_SHADOW_LAYER2, 0},
        {"9 n=1", All({Terrain, Shadow, Layers(1)}), MTL_PASS_TRACK_SHADOW_LAYER1, 0},
        {"9 n=0", All({Terrain, Shadow}), MTL_PASS_TRACK_SHADOW, 0},
        {"10", All({Terrain, Layers(2), Bump}), MTL_PASS_TRACK_LAYER2, -1},
        {"10 n=1", All({Terrain, Layers(1)}), MTL_PASS_TRACK_LAYER1, -1},
        {"10 n=0", All({Terrain}), MTL_PASS_TRACK, -1},
        // A terrain patch under a lit mask takes the unshadowed twin; bumped
        // it keeps the shadowed pass, which has no unbumped equal. Other
        // chunks ignore the mark.
        {"lit 4", All({Terrain, Shadow, Base, Layers(1), MaskLit}), MTL_PASS_TRACK_EXTRA, -1},
        {"lit 3", All({Terrain, Shadow, Base, Layers(2), MaskLit}), MTL_PASS_TRACK_EXTRA_LAYER2, -1},
        {"lit 9", All({Terrain, Shadow, Layers(2), MaskLit}), MTL_PASS_TRACK_LAYER2, -1},
        {"lit 9 n=1", All({Terrain, Shadow, Layers(1), MaskLit}), MTL_PASS_TRACK_LAYER1, -1},
        {"lit 9 n=0", All({Terrain, Shadow, MaskLit}), MTL_PASS_TRACK, -1},
        {"lit 8", All({Terrain, Shadow, Bump, ReflMix, MaskLit}), MTL_PASS_TRACK_BUMP_SHADOW, 0},
        {"lit 39", All({Track, Shadow, Groove, MaskLit}), MTL_PASS_SHADOW_MASK, 1},
        {"11", All({Wet, Bump, Shadow, Groove, Extra, Spec}), MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA_MASK, 0},
        {"12", All({Wet, Bump, Shadow, Groove}), MTL_PASS_PLANAR_BUMP_SHADOW_MASK, 0},
        {"13", All({Wet, Bump, Shadow, Extra}), MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA, 0},
        {"14", All({Wet, Bump, Shadow, ReflMix}), MTL_PASS_PLANAR_BUMP_SHADOW, 0},
        {"15", All({Wet, Shadow, Groove, Extra}), MTL_PASS_PLANAR_SHADOW_MASK, 0},
        {"16", All({Wet, Shadow, Extra}), MTL_PASS_PLANAR_SHADOW, 0},
        {"17", All({Wet, Bump, Groove, Extra}), MTL_PASS_PLANAR, 0},
        {"18", All({Track, Bump, Shadow, Extra, Groove, ReflMix, Spec}), MTL_PASS_BUMP_SHADOW_EXTRA_MASK, 1},
        {"19", All({Track, Bump, Shadow, Extra}), MTL_PASS_BUMP_SHADOW_EXTRA, 1},
        {"20", All({Track, Bump, Shadow, Groove}), MTL_PASS_BUMP_SHADOW_MASK, 1},
        {"21", All({Static, Bump, ReflAdd}), MTL_PASS_BUMP_SHADOW, 1},
        {"22", All({Bump, ReflAdd, Spec, Extra}), MTL_PASS_BUMP_REFLECT2, -1},
        {"23", All({Bump, ReflMix, Spec}), MTL_PASS_BUMP_REFLECT, -1},
        {"24", All({Track, Bump, Extra, Spec}), MTL_PASS_BUMP_EXTRA, -1},
        {"25", All({Bump, Spec, Static, [](Scene& s) { s.noShadowMask = 1; }}), MTL_PASS_BUMP, -1},
        {"26", All({ReflMix, Spec, Blended, Static, [](Scene& s) { s.shading.flags |= SHD_ALT_SPECULAR; }}),
         MTL_PASS_REFLECT_SPECULAR_ALT, -1},
        {"27", All({ReflMix, Spec, Blended, Static}), MTL_PASS_REFLECT_SPECULAR_BLEND, -1},
        {"28", All({ReflMix, Spec, Static}), MTL_PASS_REFLECT_SPECULAR, -1},
        {"29", All({ReflAdd, Static}), MTL_PASS_REFLECT_SPECULAR, -1},
        {"29 blended", All({ReflMix, Blended}), MTL_PASS_REFLECT_SPECULAR_BLEND, -1},
        {"30", All({Spec, Static, [](Scene& s) { s.inst.envMap = 2; }}), MTL_PASS_SPECULAR_SHADOW, 1},
        {"31", All({Spec, Blended, Static, [](Scene& s) { s.shading.flags |= SHD_ALT_SPECULAR; }}),
         MTL_PASS_SPECULAR_ALT, -1},
        {"32", All({Spec, Blended, Static}), MTL_PASS_SPECULAR_BLEND, -1},
        {"33", All({Spec, Static}), MTL_PASS_SPECULAR_SHADOW, 1},
        {"34", All({Spec}), MTL_PASS_SPECULAR, -1},
        {"35", All({Track, Unlit, Extra}), MTL_PASS_UNLIT_EXTRA, -1},
        {"36", All({Track, Unlit, Groove}), MTL_PASS_COLORED_TEXTURED, -1},
        {"37", All({Track, Shadow, Extra, Groove}), MTL_PASS_SHADOW_EXTRA, 1},
        {"38", All({Track, Extra}), MTL_PASS_SHADOW_EXTRA, 1},
        {"39", All({Track, Shadow, Groove}), MTL_PASS_SHADOW_MASK, 1},
        {"40", All({Static}), MTL_PASS_SHADOW, 1},
        {"41", [](Scene&) {}, MTL_PASS_PLAIN, -1},
    };
    // Each row starts from a fresh Scene, so nothing carries over from the row before.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        Scene s;
        r.setup(s);
        // Compares the names and not the numbers, so a failure prints both passes in words.
        ASSERT_EQ(MtlPassName(Run(s)), std::string(MtlPassName(r.pass)));
        const MtlPassArgs& a = call_.args;
        EXPECT_EQ(a.buffer, &s.quad.mesh);
        EXPECT_EQ(a.range.triangleCount, 2);
        if (r.pass != MTL_PASS_NORMALS_ONLY) {
            EXPECT_EQ(a.base, 11u);
        }
        // The light in eye space: the view turns +x into +y.
        EXPECT_FLOAT_EQ(call_.light[0], 0);
        EXPECT_FLOAT_EQ(call_.light[1], 1);
        // Rows with -1 have no projection to check. For the others the expected matrix is the
        // view's own for terrain and wet track, and kP1, the view's times the instance's world,
        // for the rest.
        if (r.proj >= 0) {
            const float* want = r.proj == 0 ? kScale2 : kP1;
            for (int i = 0; i < 16; i++)
                ASSERT_FLOAT_EQ(call_.proj[i], want[i]) << i;
            // Row 38 draws with the shadow that darkens nothing; row 17 has
            // none.
            const std::string row = r.row;
            // Row 38 has no shadow of its own but shares its pass with row 37, so it gets the
            // black texture.
            EXPECT_EQ(a.shadow, row == "38" ? gBlackTexture : row == "17" ? 0u : shadow_);
        }
    }
}

TEST_F(Dispatch, ArgumentsComeFromTheirOwners)
{
    {
        SCOPED_TRACE("uv offset");
        Scene s;
        s.mat.uvOffset = 1;
        s.mat.u = 0.25f;
        s.mat.v = 0.5f;
        ASSERT_EQ(Run(s), MTL_PASS_UV_OFFSET);
        EXPECT_FLOAT_EQ(call_.args.u, 0.25f);
        EXPECT_FLOAT_EQ(call_.args.v, 0.5f);
    }
    {
        SCOPED_TRACE("terrain with a base layer");
        Scene s;
        All({Terrain, Shadow, Base, Layers(2)})(s);
        ASSERT_EQ(Run(s), MTL_PASS_TRACK_EXTRA_SHADOW_LAYER2);
        const MtlPassArgs& a = call_.args;
        EXPECT_EQ(a.terrainBase, 16u);
        EXPECT_EQ(a.mask1, 61u);
        EXPECT_EQ(a.mask2, 62u);
        EXPECT_FLOAT_EQ(call_.reps[0], 4);
        EXPECT_FLOAT_EQ(call_.reps[1], 5);
        EXPECT_FLOAT_EQ(call_.baseReps[0], 6);
        EXPECT_FLOAT_EQ(call_.baseReps[1], 7);
    }
    {
        SCOPED_TRACE("only the coverage: it is the first mask");
        Scene s;
        All({Terrain, Shadow})(s);
        // With no first mask, the coverage moves into its place and counts as one layer, so the
        // pass is the one for a single layer and mask1 is 62.
        s.chunk.coverageTexture = 62;
        ASSERT_EQ(Run(s), MTL_PASS_TRACK_SHADOW_LAYER1);
        EXPECT_EQ(call_.args.mask1, 62u);
    }
    // A repetition of 3 is used for both directions. 0.005 counts as unset, and the terrain's own
    // 4 and 5 are used instead.
    for (float r : {3.0f, 0.005f}) {
        SCOPED_TRACE("terrain bump repetition");
        Scene s;
        All({Terrain, Shadow, Bump, ReflAdd})(s);
        s.shading.bumpRepetition = r;
        ASSERT_EQ(Run(s), MTL_PASS_TRACK_BUMP_REFL_SHADOW);
        const MtlPassArgs& a = call_.args;
        EXPECT_EQ(a.bump, 12u);
        EXPECT_FLOAT_EQ(call_.bumpReps[0], r == 3.0f ? 3.0f : 4.0f);
        EXPECT_FLOAT_EQ(call_.bumpReps[1], r == 3.0f ? 3.0f : 5.0f);
        EXPECT_EQ(a.cube, 15u);
        EXPECT_EQ(a.refmask, gWhiteTexture); // no gloss mask flag
        ASSERT_TRUE(call_.hasObjToCube);
        EXPECT_FLOAT_EQ(call_.objToCube[0], 1);
        // kMove has 1 at index 3, so a 0 here shows that the translation is not handed on.
        EXPECT_FLOAT_EQ(call_.objToCube[3], 0);
        EXPECT_FLOAT_EQ(a.refFactor, 0.9f);
        EXPECT_FLOAT_EQ(a.refFactorMin, 0.1f);
        EXPECT_FLOAT_EQ(a.fresExp, 2.0f);
    }
    {
        SCOPED_TRACE("wet: the track's factors, the gloss slot, the decal from the base entry");
        Scene s;
        All({Wet, Bump, Shadow, Groove, Extra})(s);
        s.def.glossSlot = 2;
        // The alpha-test flag of the base texture is what makes the decal argument 1 in the wet
        // passes.
        s.entry.flags |= MTL_TEX_ALPHA_TEST;
        ASSERT_EQ(Run(s), MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA_MASK);
        const MtlPassArgs& a = call_.args;
        EXPECT_FLOAT_EQ(a.wet, 0.75f);
        EXPECT_FLOAT_EQ(a.wetFactor, 0.5f);
        EXPECT_FLOAT_EQ(a.refFactor, 0.8f);
        EXPECT_EQ(a.planar, 77u);
        EXPECT_EQ(a.gloss, 32u);
        EXPECT_EQ(a.extra, 31u);
        EXPECT_EQ(a.decal, 1);
        EXPECT_EQ(a.groove, 21u);
        EXPECT_EQ(a.wetness, 22u);
        EXPECT_FLOAT_EQ(a.bumpRepetition, 3);
    }
    {
        SCOPED_TRACE("wet without a gloss slot, and wet switched off three ways");
        Scene s;
        All({Wet, Shadow})(s);
        ASSERT_EQ(Run(s), MTL_PASS_PLANAR_SHADOW);
        EXPECT_EQ(call_.args.gloss, gWhiteTexture);
        // Each switch is set alone and put back before the next, so each is shown to be enough.
        // The chunk remains a shadowed track chunk, so it falls to the plain shadow pass.
        s.view.noWetReflection = 1;
        EXPECT_EQ(Run(s), MTL_PASS_SHADOW);
        s.view.noWetReflection = 0;
        s.track.wetTargets = 0;
        EXPECT_EQ(Run(s), MTL_PASS_SHADOW);
        s.track.wetTargets = 1;
        // The options are global and are not reset by the fixture, so the word has to go back to 0
        // here.
        gRenderOptions.words[12].i = 1;
        EXPECT_EQ(Run(s), MTL_PASS_SHADOW);
        gRenderOptions.words[12].i = 0;
    }
    {
        SCOPED_TRACE("bump reflection: the node's world matrix unless skinned");
        Scene s;
        All({Bump, ReflMix})(s);
        s.chunk.node = &s.node;
        ASSERT_EQ(Run(s), MTL_PASS_BUMP_REFLECT);
        EXPECT_FLOAT_EQ(call_.objToCube[0], 2);
        // A skinned chunk does not take its node's matrix: the value goes from 2, the node's
        // scale, to 1.
        s.node.flags = MTL_NODE_SKINNED;
        ASSERT_EQ(Run(s), MTL_PASS_BUMP_REFLECT);
        EXPECT_FLOAT_EQ(call_.objToCube[0], 1);
    }
    {
        SCOPED_TRACE("reflection sources");
        Scene s;
        All({Bump})(s);
        // Neither the mix nor the add flag is set, and the reflection map flag is, so the mask is
        // texture 13 and not white.
        s.shading.flags |= SHD_REFLECT | SHD_REFMAP;
        s.inst.envMap = 1; // kind 0
        ASSERT_EQ(Run(s), MTL_PASS_BUMP_REFLECT);
        EXPECT_EQ(call_.args.cube, 41u);
        EXPECT_EQ(call_.args.refmask, 13u);
        s.inst.envMap = 2; // kind 1: no reflection
        // The shading still has its own cube, 15, yet a map of the wrong kind, and a missing one
        // on the next check, switch the reflection off.
        EXPECT_EQ(Run(s), MTL_PASS_BUMP);
        s.inst.envMap = 3; // missing
        EXPECT_EQ(Run(s), MTL_PASS_BUMP);
        s.inst.envMap = 1;
        gRenderOptions.words[8].i = 1;
        EXPECT_EQ(Run(s), MTL_PASS_BUMP);
        gRenderOptions.words[8].i = 0;
        s.inst.envMap = 0;
        s.inst.renderTexture = 5; // no such render texture
        EXPECT_EQ(Run(s), MTL_PASS_BUMP);
        int handle = 0;
        // A render texture counts as a source only once it exists and has its keep mark. The three
        // draws check a missing handle, an unmarked one and a marked one.
        ASSERT_EQ(RtCreateRenderTextureObj(&handle, 16), 0);
        s.inst.renderTexture = handle;
        EXPECT_EQ(Run(s), MTL_PASS_BUMP); // not kept this frame
        RtFindRenderTexture(handle)->keep = 1;
        ASSERT_EQ(Run(s), MTL_PASS_BUMP_REFLECT);
        EXPECT_EQ(call_.args.cube, RtFindRenderTexture(handle)->set.main.texture);
        EXPECT_NE(call_.args.cube, 0u);
        // The render texture outlives the Scene, so it is deleted by hand.
        RtDeleteRenderTextureObj(handle);
    }
    {
        SCOPED_TRACE("specular maps: own, white, and the mended reflection without one");
        Scene s;
        Spec(s);
        ASSERT_EQ(Run(s), MTL_PASS_SPECULAR);
        EXPECT_EQ(call_.args.specularMap, 14u);
        s.shading.flags &= ~SHD_SPECMAP;
        ASSERT_EQ(Run(s), MTL_PASS_SPECULAR);
        EXPECT_EQ(call_.args.specularMap, gWhiteTexture);
        // No specular flag is set here, yet the pass is the one that also adds specular, so it
        // needs a map and gets the white one.
        Scene r;
        ReflMix(r);
        ASSERT_EQ(Run(r), MTL_PASS_REFLECT_SPECULAR);
        EXPECT_EQ(call_.args.specularMap, gWhiteTexture);
        EXPECT_EQ(call_.args.cube, 15u);
    }
    {
        SCOPED_TRACE("unlit extra takes only the extra slot's blend flag as decal");
        Scene s;
        All({Track, Unlit, Extra})(s);
        s.entry.flags |= MTL_TEX_ALPHA_TEST;
        ASSERT_EQ(Run(s), MTL_PASS_UNLIT_EXTRA);
        EXPECT_EQ(call_.args.decal, 0);
        // The flag of the extra texture decides here, where the wet passes looked at the base
        // texture. It stays set until the next SetUp clears it.
        gSlotFlags[1] = MTL_TEX_BLENDED;
        ASSERT_EQ(Run(s), MTL_PASS_UNLIT_EXTRA);
        EXPECT_EQ(call_.args.decal, 1);
    }
    {
        SCOPED_TRACE("shading switched off by options word 9 and by simple materials");
        Scene s;
        All({Bump, Spec})(s);
        // With bump and specular off nothing else is left on this chunk, which is not static, so
        // it ends in the plain pass.
        gRenderOptions.words[9].i = 1;
        EXPECT_EQ(Run(s), MTL_PASS_PLAIN);
        gRenderOptions.words[9].i = 0;
        s.simple = 1;
        EXPECT_EQ(Run(s), MTL_PASS_PLAIN);
    }
}

TEST_F(Dispatch, EdgeCases)
{
    {
        SCOPED_TRACE("a sky chunk is drawn unlit whatever its shading says, unless it has a UV offset");
        Scene s;
        All({Bump, Spec, ReflMix, Static})(s);
        s.inst.flags |= MTL_INST_SKY;
        EXPECT_EQ(Run(s), MTL_PASS_COLORED_TEXTURED);
        // Run leaves the state of the draw in place, so the cache can be read after it.
        EXPECT_EQ(gGlState->lighting, 0);
        s.mat.uvOffset = 1;
        EXPECT_EQ(Run(s), MTL_PASS_UV_OFFSET);
    }
    {
        SCOPED_TRACE("the emission threshold of unshadowed track chunks");
        Scene s;
        Track(s);
        // 0.005 counts as no emission and 0.01 as some, and the last three cases show that one
        // channel is enough, whichever it is.
        const float cases[][3] = {{0.005f, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}, {0, 0, 0.01f}};
        const int want[] = {MTL_PASS_COLORED_TEXTURED, MTL_PASS_PLAIN, MTL_PASS_PLAIN, MTL_PASS_PLAIN};
        for (int i = 0; i < 4; i++) {
            std::memcpy(s.mat.emission, cases[i], sizeof cases[i]);
            EXPECT_EQ(Run(s), want[i]) << i;
            EXPECT_EQ(gGlState->lighting, want[i] == MTL_PASS_PLAIN ? 1 : 0);
        }
        // Shadowed, it is lit unless its definition says not lit.
        Unlit(s);
        // The emission is now zero, which would make an unshadowed track chunk unlit; with a
        // shadow it stays lit. Only the definition's flag takes the light away.
        Shadow(s);
        EXPECT_EQ(Run(s), MTL_PASS_SHADOW);
        s.def.flags = MTL_DEF_NOT_LIT;
        EXPECT_EQ(Run(s), MTL_PASS_COLORED_TEXTURED);
    }
    {
        SCOPED_TRACE("static against non-static shadows");
        // A chunk is shadowed when it is static and its instance is static or a track. Options
        // word 10 and the caller's noShadowMask each turn that off; the last two cases set one of
        // them on a chunk that otherwise takes the shadow.
        struct {
            int staticInstance, staticChunk, track, word10, noMask, want;
        } cases[] = {
            {1, 1, 0, 0, 0, MTL_PASS_SHADOW}, {1, 0, 0, 0, 0, MTL_PASS_PLAIN}, {0, 1, 0, 0, 0, MTL_PASS_PLAIN},
            {0, 1, 1, 0, 0, MTL_PASS_SHADOW}, {1, 1, 0, 1, 0, MTL_PASS_PLAIN}, {1, 1, 0, 0, 1, MTL_PASS_PLAIN},
        };
        for (const auto& c : cases) {
            Scene s;
            s.inst.flags = c.staticInstance ? MTL_INST_STATIC : 0;
            s.chunk.flags = c.staticChunk ? MTL_CHUNK_STATIC : 0;
            s.inst.kind = c.track;
            gRenderOptions.words[10].i = c.word10;
            s.noShadowMask = c.noMask;
            EXPECT_EQ(Run(s), c.want) << c.staticInstance << c.staticChunk << c.track << c.word10 << c.noMask;
        }
        // Put back because the options outlive the test.
        gRenderOptions.words[10].i = 0;
    }
    {
        SCOPED_TRACE("animation frames");
        Scene s;
        s.entry.frameCount = 3;
        s.entry.frames = s.frameNames;
        // Frames count from 1: frame 1 is the first name, 51. Zero and below give the entry's own
        // texture, 11, and a number past the end stays on the last frame, so 9 of 3 gives 53.
        const struct {
            int frame;
            GLuint want;
        } cases[] = {{0, 11}, {-2, 11}, {1, 51}, {2, 52}, {3, 53}, {9, 53}};
        for (const auto& c : cases) {
            s.mat.frame = c.frame;
            ASSERT_EQ(Run(s), MTL_PASS_PLAIN);
            EXPECT_EQ(call_.args.base, c.want) << c.frame;
        }
        // A frame not uploaded yet is skipped, statistics included.
        s.frameNames[1] = 0;
        s.mat.frame = 2;
        // Switched on so that the zero batch count means the draw was skipped and not just that
        // nothing was being counted.
        gRenderStats.enabled = 1;
        EXPECT_EQ(Run(s), -1);
        EXPECT_EQ(gRenderStats.batches[0], 0);
    }
}

TEST_F(Dispatch, BlendAlphaAndDepthThroughTheStateCache)
{
    // A blended texture wins over its own alpha test and turns depth writes off. A terrain layer
    // blends only when no base layer is drawn with it. A transparent instance blends but keeps the
    // alpha test of its texture, and writes depth only if alphaDepthWrite is set.
    struct {
        const char* name;
        Prep setup;
        int blend, alpha, depthWritesOff, depthTestOff;
    } cases[] = {
        {"plain", [](Scene&) {}, 0, 0, 0, 0},
        {"alpha-tested", [](Scene& s) { s.entry.flags = MTL_TEX_ALPHA_TEST; }, 0, 1, 0, 0},
        {"blended", [](Scene& s) { s.entry.flags = MTL_TEX_BLENDED | MTL_TEX_ALPHA_TEST; }, 1, 0, 1, 0},
        {"no depth test", [](Scene& s) { s.entry.flags = MTL_TEX_NO_DEPTH_TEST; }, 0, 0, 0, 1},
        {"terrain layer without a base", All({Terrain, Layers(1)}), 1, 0, 1, 0},
        {"terrain layer over a base", All({Terrain, Layers(1), Base}), 0, 0, 0, 0},
        {"no texture", [](Scene& s) { s.mat.texture = nullptr; }, 0, 0, 0, 0},
        {"transparent, alpha-tested, no depth writes",
         [](Scene& s) {
             s.entry.flags = MTL_TEX_ALPHA_TEST;
             s.inst.flags |= MTL_INST_TRANSPARENT;
             s.inst.alpha = 0.5f;
         },
         1, 1, 1, 0},
        {"transparent with depth writes",
         [](Scene& s) {
             s.inst.flags |= MTL_INST_TRANSPARENT;
             s.inst.alphaDepthWrite = 1;
         },
         1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.setup(s);
        Run(s);
        EXPECT_EQ(gGlState->blendMode, c.blend);
        EXPECT_EQ(gGlState->alphaTest, c.alpha);
        EXPECT_EQ(gGlState->depthWritesOff, c.depthWritesOff);
        EXPECT_EQ(gGlState->depthTestOff, c.depthTestOff);
        GLint mask = 0;
        // Asks GL as well as the cache, so the cached value is shown to have reached the context.
        gGlProcs.glGetIntegerv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask != 0, c.depthWritesOff == 0);
        // The case without a depth test leaves it off; it is put back so that no later draw
        // inherits that.
        GlSetDepthTestOff(0);
    }
}

namespace {
struct MaterialCall {
    GLenum name;
    float v[4];
};
std::vector<MaterialCall> gMaterial;
float gShininess;
// Takes the place of the GL entry, so values are noted and not passed on. It reads four floats for
// any name, so it serves only the colour parameters.
void RecordMaterial(GLenum, GLenum name, const GLfloat* v)
{
    gMaterial.push_back({name, {v[0], v[1], v[2], v[3]}});
}
void RecordShininess(GLenum, GLenum, GLfloat v)
{
    gShininess = v;
}
// Gives the first value recorded under the name, or null if there was none. The pointer goes into
// gMaterial and is good only until that list is changed.
const float* Find(GLenum name)
{
    for (const MaterialCall& c : gMaterial)
        if (c.name == name)
            return c.v;
    return nullptr;
}
} // namespace

TEST_F(Dispatch, LightingMaterial)
{
    gGlProcs.glMaterialfv = RecordMaterial;
    gGlProcs.glMaterialf = RecordShininess;
    // The ASSERT inside returns from the lambda alone, so the checks after a missing value still
    // run.
    auto expect4 = [](GLenum name, float r, float g, float b, float a) {
        const float* v = Find(name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_NEAR(v[0], r, 1e-6f);
        EXPECT_NEAR(v[1], g, 1e-6f);
        EXPECT_NEAR(v[2], b, 1e-6f);
        EXPECT_NEAR(v[3], a, 1e-6f);
    };
    {
        SCOPED_TRACE("lit: ambient t x a, diffuse (1 - k) x t x d, alpha of a transparent instance");
        Scene s;
        s.mat.tint[0] = 0.5f;
        s.inst.lightSample = 0.25f;
        s.inst.flags |= MTL_INST_TRANSPARENT;
        s.inst.alpha = 0.5f;
        s.mat.emission[2] = 0.125f;
        gMaterial.clear();
        // Clears what the cache remembers of the material, so that values equal to those set last
        // are issued again and reach the recorder. The list is emptied as well, because Find
        // returns the first match.
        GlForgetMaterial();
        Run(s);
        EXPECT_EQ(gGlState->lighting, 1);
        expect4(GL_AMBIENT, 0.25f, 0.25f, 1.0f, 1);
        // Here k is 0.25, so red is 0.75 x 0.5 x 0.5 = 0.1875 and green 0.75 x 1 x 1 = 0.75. The
        // instance's alpha appears in the diffuse colour only.
        expect4(GL_DIFFUSE, 0.1875f, 0.75f, 0.1875f, 0.5f);
        expect4(GL_SPECULAR, 0, 0, 0, 1);
        expect4(GL_EMISSION, 0.5f, 0.5f, 0.125f, 1);
    }
    {
        SCOPED_TRACE("lit by direction only, with specular");
        Scene s;
        s.def.flags = MTL_DEF_LIGHT_DIR_ONLY;
        // With k = 0.5 the added part is 0.5 x 0.5 = 0.25 times the diffuse colour: red is 0.5 +
        // 0.125 = 0.625. Blue comes to 1.0625 and is not cut to 1.
        s.inst.lightSample = 0.5f;
        Spec(s);
        gMaterial.clear();
        GlForgetMaterial();
        Run(s);
        // a + 0.5 x (1 - k) x d
        expect4(GL_AMBIENT, 0.625f, 0.5f, 1.0625f, 1);
        expect4(GL_DIFFUSE, 0, 0, 0, 1);
        expect4(GL_SPECULAR, 1, 1, 1, 1);
        EXPECT_FLOAT_EQ(gShininess, 20);
    }
    {
        SCOPED_TRACE("mirror");
        Scene s;
        // A mirror ignores the definition and the scene's emission and takes fixed values. No
        // specular value is issued at all, which is why Find gives null.
        s.entry.flags = MTL_TEX_MIRROR;
        gMaterial.clear();
        GlForgetMaterial();
        Run(s);
        EXPECT_EQ(gGlState->lighting, 1);
        expect4(GL_AMBIENT, 0, 0, 0, 1);
        expect4(GL_DIFFUSE, 0, 0, 0, 1);
        expect4(GL_EMISSION, 0.78f, 0.78f, 0.84f, 1);
        EXPECT_EQ(Find(GL_SPECULAR), nullptr);
    }
    {
        SCOPED_TRACE("unlit changes no material value");
        Scene s;
        All({Track, Unlit})(s);
        gMaterial.clear();
        GlForgetMaterial();
        EXPECT_EQ(Run(s), MTL_PASS_COLORED_TEXTURED);
        EXPECT_TRUE(gMaterial.empty());
    }
    {
        SCOPED_TRACE("the wet grooved program gets the lit material, lighting staying off");
        Scene s;
        All({Wet, Shadow, Groove})(s);
        // The material is the usual lit one, with diffuse 0.75 times the definition's colour, so
        // the values must be set even though the fixed lighting is off.
        s.inst.lightSample = 0.25f;
        gMaterial.clear();
        GlForgetMaterial();
        EXPECT_EQ(Run(s), MTL_PASS_PLANAR_SHADOW_MASK);
        EXPECT_EQ(gGlState->lighting, 0);
        expect4(GL_AMBIENT, 0.5f, 0.25f, 1.0f, 1);
        expect4(GL_DIFFUSE, 0.375f, 0.75f, 0.1875f, 1);
    }
}

TEST_F(Dispatch, NormalsAreRescaledOrNormalisedOnlyAroundTheDraw)
{
    // Static, so the probe can write them without capturing; a lambda with captures could not be
    // stored in the pass table.
    static GLboolean sRescale, sNormalize;
    auto probe = [](int, const MtlPassArgs*) {
        sRescale = gGlProcs.glIsEnabled(GL_RESCALE_NORMAL);
        sNormalize = gGlProcs.glIsEnabled(GL_NORMALIZE);
    };
    MtlPassRecorder rec;
    // Fills the whole table, so whichever pass is chosen reads the two switches while the draw is
    // under way.
    for (MtlPassFn& f : gMtlPassTable)
        f = probe;
    Scene sky;
    sky.inst.flags = MTL_INST_SKY_PARALLAX;
    sky.Draw();
    // A parallax sky needs its normals put back to unit length. It uses the cheaper rescale where
    // the context has it and full normalising otherwise, never both.
    EXPECT_EQ(sRescale != 0, gGlCaps.rescaleNormal != 0);
    EXPECT_EQ(sNormalize != 0, gGlCaps.rescaleNormal == 0);
    Scene skinned;
    skinned.chunk.node = &skinned.node;
    skinned.node.flags = MTL_NODE_MORPHED;
    skinned.Draw();
    // A morphed node takes full normalising even where rescaling exists.
    EXPECT_TRUE(sNormalize);
    EXPECT_FALSE(gGlProcs.glIsEnabled(GL_RESCALE_NORMAL));
    EXPECT_FALSE(gGlProcs.glIsEnabled(GL_NORMALIZE));
}

TEST_F(Dispatch, StatisticsOverAFrame)
{
    MtlPassRecorder rec;
    gRenderStats.enabled = 1;
    MtlResetStats();
    struct {
        // The sequence repeats texture 11 in a second class and after other textures, to tell
        // switches from distinct textures. The static chunk of class 2 counts with class 0, and
        // the terrain chunk goes to its own counter and touches no texture count.
        GLuint texture;
        int drawClass, flags;
    } chunks[] = {
        {11, 0, 0}, {11, 0, 0}, {12, 1, 0}, {12, 2, MTL_CHUNK_STATIC}, {13, 2, 0}, {14, 0, MTL_CHUNK_TERRAIN},
        {11, 1, 0}, {15, 2, 0},
    };
    for (const auto& c : chunks) {
        Scene s;
        s.entry.texture = c.texture;
        s.chunk.drawClass = c.drawClass;
        s.chunk.flags = c.flags;
        s.Draw();
    }
    // Untextured chunks count their batch and a switch to 0, no texture.
    Scene none;
    none.mat.texture = nullptr;
    none.Draw();
    // A reference, so the checks after MtlResetStats read the live counters and not an old copy.
    const RenderStats& st = gRenderStats;
    EXPECT_EQ(st.heightmapBatches, 1);
    EXPECT_EQ(st.batches[0], 4); // two opaque, one static blended, none untextured
    EXPECT_EQ(st.batches[1], 2);
    EXPECT_EQ(st.batches[2], 2);
    EXPECT_EQ(st.textureSwitches, 6); // to 11 12 13 11 15 0
    // Textures 11, 12, 13 and 15. Each is counted once, under the class that first drew it: 11
    // stays with class 0 though class 1 draws it later. Texture 14 belongs to the terrain chunk
    // and is left out.
    ASSERT_EQ(st.distinctCount, 4);
    EXPECT_EQ(st.distinct[3], 15u);
    EXPECT_EQ(st.distinctCapacity, 4);
    EXPECT_EQ(st.textures[0], 1); // 11
    EXPECT_EQ(st.textures[1], 1); // 12
    EXPECT_EQ(st.textures[2], 2); // 13, 15
    // The next frame starts from zero with the array kept.
    const GLuint* kept = st.distinct;
    MtlResetStats();
    EXPECT_EQ(st.distinctCount, 0);
    EXPECT_EQ(st.distinct, kept);
    EXPECT_EQ(st.batches[0], 0);
    gRenderStats.enabled = 0;
    // With counting off, a draw must leave the counters alone.
    Scene s;
    s.Draw();
    EXPECT_EQ(st.batches[0], 0);
}

TEST_F(Dispatch, FreeingShadingRecords)
{
    ASSERT_EQ(ShdAcquireBumpPrograms(), 0);
    // The count while this test holds the programs itself; later checks are relative to it, so
    // other holders do not matter.
    const int held = ShdReferenceCount(SHD_FAMILY_BUMP);
    Scene s;
    // Three records that point at the same textures of the scene and differ only in their flags,
    // so any difference in what is freed comes from the flags.
    MaterialShading own = s.shading;
    own.flags = SHD_REFLECT | SHD_REFLECT_ADD | SHD_REFMAP | SHD_SPECULAR | SHD_SPECMAP | SHD_BUMP;
    MaterialShading shared = own;
    shared.shared = 1;
    MaterialShading noBump = own;
    noBump.flags &= ~SHD_BUMP;
    noBump.flags &= ~SHD_REFMAP;
    for (MaterialShading* m : {&own, &shared})
        EXPECT_EQ(ShdAcquireMaterialBump(m), 0);
    EXPECT_EQ(ShdAcquireMaterialBump(&noBump), 0);
    // Three records asked and only two references were taken: one without the bump flag returns 0
    // and takes none.
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BUMP), held + 2);

    // A shared record does not own its textures, so none is released, but its program reference is
    // given back and the record is cleared.
    EXPECT_EQ(MtlFreeShading(&shared), 0);
    EXPECT_TRUE(gReleased.empty());
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BUMP), held + 1);
    EXPECT_EQ(shared.flags, 0);
    EXPECT_EQ(shared.bumpMap, nullptr);

    EXPECT_EQ(MtlFreeShading(&own), 0);
    // The order is part of the check: reflection, reflection map, specular map, then bump map.
    EXPECT_EQ(gReleased, (std::vector<MtlTexture*>{&s.cube, &s.refMap, &s.specMap, &s.bumpMap}));
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BUMP), held);
    EXPECT_EQ(own.flags, 0);

    gReleased.clear();
    EXPECT_EQ(MtlFreeShading(&noBump), 0);
    // The pointers to the reflection map and bump map are set, but their flags are not, so those
    // textures stay. The flags and not the pointers decide what is released.
    EXPECT_EQ(gReleased, (std::vector<MtlTexture*>{&s.cube, &s.specMap}));
    EXPECT_EQ(ShdReferenceCount(SHD_FAMILY_BUMP), held);
    EXPECT_EQ(MtlFreeShading(nullptr), 0);
    // Gives back the reference taken at the start of the test.
    ShdReleaseBumpPrograms();
}

namespace {
int gStateCalls;
// The real table, saved by the count lambda. The counting functions call through it, so each call
// still takes effect and the cache and the context stay in step.
GlExtProcs gReal;
void CountEnable(GLenum c)
{
    gStateCalls++;
    gReal.glEnable(c);
}
void CountDisable(GLenum c)
{
    gStateCalls++;
    gReal.glDisable(c);
}
void CountBlendFunc(GLenum s, GLenum d)
{
    gStateCalls++;
    gReal.glBlendFunc(s, d);
}
void CountAlphaFunc(GLenum f, GLfloat r)
{
    gStateCalls++;
    gReal.glAlphaFunc(f, r);
}
void CountDepthMask(GLboolean m)
{
    gStateCalls++;
    gReal.glDepthMask(m);
}
void CountUseProgram(GLhandleARB p)
{
    gStateCalls++;
    gReal.glUseProgramObjectARB(p);
}
// Cube bindings are re-issued by design; 2D ones are cached.
void CountBind(GLenum target, GLuint t)
{
    // Only 2D bindings enter the count, but both sorts are passed on.
    if (target == GL_TEXTURE_2D)
        gStateCalls++;
    gReal.glBindTexture(target, t);
}
} // namespace

TEST_F(Dispatch, ConsecutiveChunksOfOneMaterialMakeNoRepeatedStateCall)
{
    // No recorder is used in this test, so the real passes run and need their programs.
    ASSERT_EQ(ShdAcquireBumpPrograms(), 0);
    ASSERT_EQ(ShdAcquireShadowPrograms(), 0);
    const struct {
        const char* name;
        Prep prep;
    } materials[] = {
        {"plain", [](Scene&) {}},
        {"no texture", [](Scene& s) { s.mat.texture = nullptr; }},
        {"shadowed", Static},
        {"alpha-tested", [](Scene& s) { s.entry.flags = MTL_TEX_ALPHA_TEST; }},
        {"bump with shadow", All({Static, Bump})},
        {"specular", Spec},
        {"reflection", All({ReflMix, Spec})},
        {"wet grooved track", All({Wet, Shadow, Groove})},
        {"wet bump extra track", All({Wet, Shadow, Groove, Bump, Extra})},
        {"lit extra texture", All({Track, Extra})},
        {"unlit track", All({Track, Unlit})},
        {"terrain layers", All({Terrain, Layers(2)})},
        {"terrain bump reflection", All({Terrain, Shadow, Layers(1), Bump, ReflAdd})},
        {"transparent", [](Scene& s) { s.inst.flags |= MTL_INST_TRANSPARENT; }},
    };
    // Saves the current table and puts the counters in. The table must be restored before this
    // runs again; otherwise gReal would hold the counters themselves, and CountEnable would call
    // itself without end.
    auto count = [] {
        gReal = gGlProcs;
        gGlProcs.glEnable = CountEnable;
        gGlProcs.glDisable = CountDisable;
        gGlProcs.glBlendFunc = CountBlendFunc;
        gGlProcs.glAlphaFunc = CountAlphaFunc;
        gGlProcs.glDepthMask = CountDepthMask;
        gGlProcs.glUseProgramObjectARB = CountUseProgram;
        gGlProcs.glBindTexture = CountBind;
        gStateCalls = 0;
    };
    // The counters see a change of material.
    Scene plain, shadowed;
    Static(shadowed);
    // Sets the state of the plain material first, so the calls counted for the shadowed scene are
    // those of a real change. Without this check a counter that never fires would pass the loop
    // below.
    plain.Draw();
    count();
    shadowed.Draw();
    gGlProcs = gReal;
    EXPECT_GT(gStateCalls, 0);
    for (const auto& m : materials) {
        SCOPED_TRACE(m.name);
        Scene s;
        m.prep(s);
        // The first draw brings in the material's state and is not counted. The second has the
        // same needs, so a single call there means some state was set again without cause or
        // undone after the draw.
        s.Draw();
        count();
        s.Draw();
        // Restores the table before the checks and before the next round saves it.
        gGlProcs = gReal;
        EXPECT_EQ(gStateCalls, 0);
        // Turns the depth test back on through the cache, so one material cannot pass its setting
        // to the next.
        GlSetDepthTestOff(0);
    }
    ShdReleaseShadowPrograms();
    ShdReleaseBumpPrograms();
}
