// The draw-pass family as one table-driven routine: each entry names the
// program (a Mix and a Mul program where the decal flag chooses), the vertex
// arrays, the least number of texture units, the unit of every texture role
// with its coordinate source and sampler, and the uniforms. The multi-draw
// and fixed-function members are written out; the passes by name are in
// mtl_pass_calls.cpp, the state operations in mtl_draw_states.cpp.
#include "engine/render/mtl_passes.h"

#include "engine/render/mtl_passes_detail.h"
#include "engine/render/shd_programs.h"

#include <cstring>
#include <string_view>

using mtl_passes_detail::Draw;
using mtl_passes_detail::SelectUnit0;
using mtl_passes_detail::SetupFixed;

// One function per pass id. InitModule fills only the entries that are still null, so a function
// installed here before the first pass stays in place.
MtlPassFn gMtlPassTable[MTL_PASS_COUNT];

namespace {

// R_NONE has to stay 0: units that a PassDef leaves out are zero-initialised, and RunDef skips
// them by that value.
enum Role : uint8_t {
    R_NONE,
    R_BASE,
    R_EXTRA,
    R_SHADOW,
    R_GLOSS,
    R_PLANAR,
    R_BUMP,
    R_CUBE,
    R_REFMASK,
    R_SPEC,
    R_GROOVE,
    R_WETNESS,
    R_MASK1,
    R_MASK2,
    R_TBASE,
};

// Uniforms other than samplers.
enum Uniform {
    // The order must match kUniformNames entry for entry, since these values index both that array
    // and Slots::uniform. They are also bit positions in a uint32_t, so at most 32 fit.
    U_LIGHT,
    U_PROJ,
    U_OBJCUBE,
    U_CAMROT,
    U_WET,
    U_WETFACTOR,
    U_REFFACTOR,
    U_REFMIN,
    U_FRESEXP,
    U_REP_F, // the bump repetition as a float "repetitions"
    U_REP_V, // the terrain repetitions as a vec2
    U_BASEREP,
    U_BUMPREP,
    U_COUNT,
};
// "repetitions" appears twice because the programs use one name for two types: a float for
// U_REP_F, a vec2 for U_REP_V. No table row sets both bits, so a location never gets the wrong
// kind of call.
const char* const kUniformNames[U_COUNT] = {
    "LightPosition", "TexCoordProj",    "ObjToCubeSpace",  "CameraRot", "Wet",
    "WetFactor",     "RefFactor",       "RefFactorMin",    "FresExp",   "repetitions",
    "repetitions",   "baserepetitions", "bumpRepetitions",
};

// Turns a uniform's number into its bit, for example B(U_WET) = 1 << 4 = 16.
#define B(u) (1u << (u))
// Light and projection, the pair that the shadowed rows share: 1 | 2 = 3.
constexpr uint32_t LP = B(U_LIGHT) | B(U_PROJ);
// Overlaps FRES in U_REFFACTOR; since the sets are joined with OR, a row may name both and still
// send the factor once.
constexpr uint32_t WETS = B(U_WET) | B(U_WETFACTOR) | B(U_REFFACTOR);
constexpr uint32_t FRES = B(U_REFFACTOR) | B(U_REFMIN) | B(U_FRESEXP);
// U_WET is left out because the two mask rows take wetness from a texture; the other two rows add
// the bit themselves.
constexpr uint32_t PLANAR_BUMP = LP | B(U_REP_F) | B(U_WETFACTOR) | FRES;
constexpr uint32_t TRACK_BUMP = LP | B(U_REP_V) | B(U_BUMPREP);

// The planar bump programs take fixed Fresnel terms.
constexpr int PF_PLANAR_FRES = 1;

// The position of an entry in PassDef::units is the texture unit it is bound to, so reordering a
// row also changes its sampler values. The sampler string must equal the catalogue name exactly,
// or the sampler is left unset.
struct PassUnit {
    uint8_t role;
    uint8_t source; // coordinate source of the unit (0 none, 1..4 UV sets)
    const char* sampler;
};

// One row per single-program draw. To add a pass, add its row and its id; the location slots and
// the name lookup follow from the row in InitModule.
struct PassDef {
    int id;
    const char* name;
    ShdProgram* mix; // the program; with decal set where there are two
    ShdProgram* mul; // the program without decal; null where there is one
    // Handed to GlSetupVertexArrays unchanged.
    int arrays;
    // Least number of texture units; 0 means that no check is made.
    int needs;
    int flags;
    // Bits built with B(); a uniform whose bit is missing is not sent even if the caller filled
    // its field.
    uint32_t uniforms;
    PassUnit units[GL_STATE_UNITS];
};

// Ready-made units for the rows. GROOVE takes coordinate source 4 and GLOSS source 3 wherever they
// sit, because the source goes with the role and not with the unit number.
constexpr PassUnit BASE{R_BASE, 1, "tex"}, EXTRA{R_EXTRA, 2, "tex2"}, SHADOW{R_SHADOW, 0, "shadowMap"},
    GLOSS{R_GLOSS, 3, "glossMap"}, PLANAR{R_PLANAR, 0, "reflectionMap"}, BUMP{R_BUMP, 0, "bumpMap"},
    CUBE{R_CUBE, 0, "cubeMap"}, REFMASK{R_REFMASK, 0, "RefMap"}, SPEC{R_SPEC, 0, "specMap"},
    GROOVE{R_GROOVE, 4, "alphaMul"}, WETNESS{R_WETNESS, 0, "WetMap"}, MASK1{R_MASK1, 0, "mask"},
    MASK2{R_MASK2, 0, "mask2"}, TBASE{R_TBASE, 0, "basetex"};

// clang-format off
const PassDef kPasses[] = {
    {MTL_PASS_SHADOW, "MtlPassShadow", &PrgShadow, nullptr, 2, 0, 0, LP, {BASE, SHADOW}},
    {MTL_PASS_SHADOW_EXTRA, "MtlPassShadowExtra", &PrgShadowExtraMix, &PrgShadowExtraMul, 2, 3, 0, LP,
     {BASE, EXTRA, SHADOW}},
    {MTL_PASS_SHADOW_MASK, "MtlPassShadowMask", &PrgShadowMask, nullptr, 2, 0, 0, LP, {BASE, GROOVE, SHADOW}},
    {MTL_PASS_UNLIT_EXTRA, "MtlPassUnlitExtra", &PrgExtraMix, &PrgExtraMul, 1, 2, 0, 0, {BASE, EXTRA}},
    {MTL_PASS_PLANAR, "MtlPassPlanar", &PrgPlanar, nullptr, 1, 3, 0, B(U_PROJ) | WETS, {BASE, GLOSS, PLANAR}},
    {MTL_PASS_PLANAR_SHADOW, "MtlPassPlanarShadow", &PrgPlanarShadow, nullptr, 0, 4, 0, LP | WETS,
     {BASE, SHADOW, GLOSS, PLANAR}},
    {MTL_PASS_PLANAR_SHADOW_MASK, "MtlPassPlanarShadowMask", &PrgPlanarShadowMask, nullptr, 0, 0, 0,
     LP | B(U_WETFACTOR) | B(U_REFFACTOR), {BASE, GROOVE, SHADOW, GLOSS, WETNESS, PLANAR}},
    {MTL_PASS_PLANAR_BUMP_SHADOW, "MtlPassPlanarBumpShadow", &PrgPlanarBumpShadow, nullptr, 0, 0, PF_PLANAR_FRES,
     PLANAR_BUMP | B(U_WET), {BASE, SHADOW, GLOSS, PLANAR, BUMP}},
    {MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA, "MtlPassPlanarBumpShadowExtra", &PrgPlanarBumpShadowExtraMix,
     &PrgPlanarBumpShadowExtraMul, 0, 0, PF_PLANAR_FRES, PLANAR_BUMP | B(U_WET),
     {BASE, EXTRA, SHADOW, GLOSS, PLANAR, BUMP}},
    {MTL_PASS_PLANAR_BUMP_SHADOW_MASK, "MtlPassPlanarBumpShadowMask", &PrgPlanarBumpShadowMask, nullptr, 0, 0,
     PF_PLANAR_FRES, PLANAR_BUMP, {BASE, GROOVE, BUMP, SHADOW, GLOSS, WETNESS, PLANAR}},
    {MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA_MASK, "MtlPassPlanarBumpShadowExtraMask", &PrgPlanarBumpShadowExtraMaskMix,
     &PrgPlanarBumpShadowExtraMaskMul, 0, 0, PF_PLANAR_FRES, PLANAR_BUMP,
     {BASE, EXTRA, GROOVE, BUMP, SHADOW, GLOSS, WETNESS, PLANAR}},
    {MTL_PASS_BUMP, "MtlPassBump", &PrgBump, nullptr, 2, 0, 0, B(U_LIGHT) | B(U_REP_F), {BASE, BUMP}},
    {MTL_PASS_BUMP_SHADOW, "MtlPassBumpShadow", &PrgBumpShadow, nullptr, 2, 0, 0, LP | B(U_REP_F),
     {BASE, BUMP, SHADOW}},
    {MTL_PASS_BUMP_EXTRA, "MtlPassBumpExtra", &PrgBumpExtraMix, &PrgBumpExtraMul, 2, 0, 0,
     B(U_LIGHT) | B(U_REP_F), {BASE, EXTRA, BUMP}},
    {MTL_PASS_BUMP_SHADOW_EXTRA, "MtlPassBumpShadowExtra", &PrgBumpShadowExtraMix, &PrgBumpShadowExtraMul, 2, 0, 0,
     LP | B(U_REP_F), {BASE, EXTRA, BUMP, SHADOW}},
    {MTL_PASS_BUMP_SHADOW_MASK, "MtlPassBumpShadowMask", &PrgBumpShadowMask, nullptr, 2, 0, 0, LP | B(U_REP_F),
     {BASE, GROOVE, BUMP, SHADOW}},
    {MTL_PASS_BUMP_SHADOW_EXTRA_MASK, "MtlPassBumpShadowExtraMask", &PrgBumpShadowExtraMaskMix,
     &PrgBumpShadowExtraMaskMul, 2, 0, 0, LP | B(U_REP_F), {BASE, EXTRA, GROOVE, BUMP, SHADOW}},
    {MTL_PASS_BUMP_REFLECT, "MtlPassBumpReflect", &PrgBumpReflect, nullptr, 2, 0, 0,
     B(U_LIGHT) | B(U_REP_F) | FRES | B(U_OBJCUBE), {BASE, BUMP, CUBE, REFMASK}},
    {MTL_PASS_BUMP_REFLECT2, "MtlPassBumpReflect2", &PrgBumpReflectAdd, nullptr, 2, 0, 0,
     B(U_LIGHT) | B(U_REP_F) | FRES | B(U_OBJCUBE), {BASE, BUMP, CUBE, REFMASK}},
    {MTL_PASS_SPECULAR, "MtlPassSpecular", &PrgEnvSpec, nullptr, 2, 0, 0, B(U_LIGHT), {BASE, SPEC}},
    {MTL_PASS_SPECULAR_ALT, "MtlPassSpecularAlt", &PrgEnvSpecAlt, nullptr, 2, 0, 0, B(U_LIGHT), {BASE, SPEC}},
    {MTL_PASS_SPECULAR_SHADOW, "MtlPassSpecularShadow", &PrgEnvSpecShadow, nullptr, 2, 0, 0, LP,
     {BASE, SPEC, SHADOW}},
    {MTL_PASS_REFLECT_SPECULAR, "MtlPassReflectSpecular", &PrgEnvReflectSpec, nullptr, 2, 0, 0,
     B(U_CAMROT) | B(U_LIGHT) | FRES, {BASE, SPEC, CUBE, REFMASK}},
    {MTL_PASS_REFLECT_SPECULAR_ALT, "MtlPassReflectSpecularAlt", &PrgEnvReflectSpecAlt, nullptr, 2, 0, 0,
     B(U_CAMROT) | B(U_LIGHT) | FRES, {BASE, SPEC, CUBE, REFMASK}},
    {MTL_PASS_TRACK, "MtlPassTrack", &PrgTrack, nullptr, 2, 0, 0, B(U_REP_V) | B(U_LIGHT), {BASE}},
    {MTL_PASS_TRACK_SHADOW, "MtlPassTrackShadow", &PrgTrackShadow, nullptr, 2, 0, 0, B(U_REP_V) | LP,
     {BASE, SHADOW}},
    {MTL_PASS_TRACK_LAYER1, "MtlPassTrackLayer1", &PrgTrackLayer1, nullptr, 2, 0, 0, B(U_REP_V) | B(U_LIGHT),
     {BASE, MASK1}},
    {MTL_PASS_TRACK_LAYER2, "MtlPassTrackLayer2", &PrgTrackLayer2, nullptr, 2, 0, 0, B(U_REP_V) | B(U_LIGHT),
     {BASE, MASK1, MASK2}},
    {MTL_PASS_TRACK_SHADOW_LAYER1, "MtlPassTrackShadowLayer1", &PrgTrackShadowLayer1, nullptr, 2, 0, 0,
     B(U_REP_V) | LP, {BASE, MASK1, SHADOW}},
    {MTL_PASS_TRACK_SHADOW_LAYER2, "MtlPassTrackShadowLayer2", &PrgTrackShadowLayer2, nullptr, 2, 0, 0,
     B(U_REP_V) | LP, {BASE, MASK1, MASK2, SHADOW}},
    {MTL_PASS_TRACK_EXTRA, "MtlPassTrackExtra", &PrgTrackBase, nullptr, 2, 0, 0,
     B(U_REP_V) | B(U_BASEREP) | B(U_LIGHT), {BASE, TBASE, MASK1}},
    {MTL_PASS_TRACK_EXTRA_LAYER2, "MtlPassTrackExtraLayer2", &PrgTrackBaseLayer2, nullptr, 2, 0, 0,
     B(U_REP_V) | B(U_BASEREP) | B(U_LIGHT), {BASE, TBASE, MASK1, MASK2}},
    {MTL_PASS_TRACK_EXTRA_SHADOW, "MtlPassTrackExtraShadow", &PrgTrackBaseShadow, nullptr, 2, 0, 0,
     B(U_REP_V) | B(U_BASEREP) | LP, {BASE, TBASE, MASK1, SHADOW}},
    {MTL_PASS_TRACK_EXTRA_SHADOW_LAYER2, "MtlPassTrackExtraShadowLayer2", &PrgTrackBaseShadowLayer2, nullptr, 2, 0,
     0, B(U_REP_V) | B(U_BASEREP) | LP, {BASE, TBASE, MASK1, MASK2, SHADOW}},
    {MTL_PASS_TRACK_BUMP_SHADOW, "MtlPassTrackBumpShadow", &PrgTrackBumpShadow, nullptr, 2, 0, 0, TRACK_BUMP,
     {BASE, BUMP, SHADOW}},
    {MTL_PASS_TRACK_BUMP_SHADOW_LAYER1, "MtlPassTrackBumpShadowLayer1", &PrgTrackBumpShadowLayer1, nullptr, 2, 0, 0,
     TRACK_BUMP, {BASE, MASK1, BUMP, SHADOW}},
    {MTL_PASS_TRACK_BUMP_SHADOW_LAYER2, "MtlPassTrackBumpShadowLayer2", &PrgTrackBumpShadowLayer2, nullptr, 2, 0, 0,
     TRACK_BUMP, {BASE, MASK1, MASK2, BUMP, SHADOW}},
    {MTL_PASS_TRACK_BUMP_REFL_SHADOW, "MtlPassTrackBumpReflShadow", &PrgTrackBumpReflShadow, nullptr, 2, 0, 0,
     TRACK_BUMP | FRES | B(U_OBJCUBE), {BASE, BUMP, CUBE, REFMASK, SHADOW}},
    {MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER1, "MtlPassTrackBumpReflShadowLayer1", &PrgTrackBumpReflShadowLayer1,
     nullptr, 2, 0, 0, TRACK_BUMP | FRES | B(U_OBJCUBE), {BASE, MASK1, BUMP, CUBE, REFMASK, SHADOW}},
    {MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER2, "MtlPassTrackBumpReflShadowLayer2", &PrgTrackBumpReflShadowLayer2,
     nullptr, 2, 0, 0, TRACK_BUMP | FRES | B(U_OBJCUBE), {BASE, MASK1, MASK2, BUMP, CUBE, REFMASK, SHADOW}},
};
// clang-format on
constexpr int kPassDefCount = static_cast<int>(sizeof kPasses / sizeof kPasses[0]);

// Where each name sits in a program's catalogue list: the index into its
// stored locations, found once.
struct Slots {
    // Indexed by texture unit; -1 where the pass uses no unit or the program lacks the name.
    int8_t sampler[GL_STATE_UNITS];
    int8_t uniform[U_COUNT];
};
// Holds indices into ShdProgram::locations and not the GL locations themselves, so it can be
// filled before any program is built.
struct LocationCache {
    int ready;
    // Second index: 0 for the mix program, 1 for the mul program, matching the variant that RunDef
    // computes.
    Slots pass[kPassDefCount][2];
    Slots envSpecOnly, envReflectOnly, trailShadow, layerShadow;
};

// Static storage, so it starts out all zero. byId stays null for the passes that have no row in
// kPasses.
struct PassModule {
    const PassDef* byId[MTL_PASS_COUNT];
    const char* names[MTL_PASS_COUNT];
    LocationCache cache;
    int init;
};
PassModule sPass;

// Carries the search into the callback and the answer back out; the lambda captures nothing and
// sees only its user pointer.
struct Lookup {
    const ShdProgram* program;
    std::string_view name;
    int index;
};

// Position of a name in the program's space-separated uniform list, or -1. A name may carry a
// suffix after a colon, which is not compared. In "tex LightPosition:x specMap" the name
// "LightPosition" gives 1 and "specMap" gives 2.
int CatalogueIndex(const ShdProgram* program, const char* name)
{
    Lookup l{program, name, -1};
    // Families are searched until one yields the name, as the caller knows only the program and
    // not where it is listed.
    for (int f = 0; f < SHD_FAMILY_COUNT && l.index < 0; f++)
        ShdForEachProgram(
            f,
            [](const char*, const ShdProgram* p, const char* uniforms, void* user) {
                Lookup& l = *static_cast<Lookup*>(user);
                if (p != l.program || !uniforms)
                    return;
                int i = 0;
                for (const char* s = uniforms; *s;) {
                    while (*s == ' ')
                        s++;
                    const char* e = s;
                    while (*e && *e != ' ' && *e != ':')
                        e++;
                    // The whole name must match, so "tex" does not hit "tex2"; the lengths are
                    // compared along with the characters.
                    if (e > s && std::string_view(s, static_cast<size_t>(e - s)) == l.name) {
                        l.index = i;
                        return;
                    }
                    while (*e && *e != ' ')
                        e++;
                    // Counts real tokens only. Trailing spaces leave e equal to s, so they do not
                    // advance the index.
                    if (e > s)
                        i++;
                    s = e;
                }
            },
            &l);
    // Past SHD_MAX_LOCATIONS an index would read beyond the program's stored locations, so such a
    // name counts as missing.
    return l.index < SHD_MAX_LOCATIONS ? l.index : -1;
}

// Takes the sampler names either from a row's units or, when units is null, from a plain list with
// one entry per texture unit; the list is then required.
void FillSlots(Slots& s, const ShdProgram* program, const PassUnit* units, const char* const* samplers)
{
    for (int i = 0; i < GL_STATE_UNITS; i++) {
        const char* name = units ? (units[i].role ? units[i].sampler : nullptr) : samplers[i];
        s.sampler[i] = static_cast<int8_t>(name ? CatalogueIndex(program, name) : -1);
    }
    // Looks up all the uniforms whether the pass uses them or not; the bits in SetUniforms decide
    // later what is sent.
    for (int u = 0; u < U_COUNT; u++)
        s.uniform[u] = static_cast<int8_t>(CatalogueIndex(program, kUniformNames[u]));
}

// Builds the lookup tables on the first call and returns at once afterwards. It makes no GL calls
// and reads no locations, so it does not matter whether the programs exist yet.
void InitModule()
{
    if (sPass.init)
        return;
    for (const PassDef& d : kPasses) {
        sPass.byId[d.id] = &d;
        sPass.names[d.id] = d.name;
    }
    // These six are drawn by hand-written code and have no row to take a name from.
    sPass.names[MTL_PASS_PLAIN] = "MtlPassPlain";
    sPass.names[MTL_PASS_UV_OFFSET] = "MtlPassUvOffset";
    sPass.names[MTL_PASS_SPECULAR_BLEND] = "MtlPassSpecularBlend";
    sPass.names[MTL_PASS_REFLECT_SPECULAR_BLEND] = "MtlPassReflectSpecularBlend";
    sPass.names[MTL_PASS_NORMALS_ONLY] = "MtlDrawNormalsOnly";
    sPass.names[MTL_PASS_COLORED_TEXTURED] = "MtlDrawColoredTextured";
    LocationCache& c = sPass.cache;
    for (int i = 0; i < kPassDefCount; i++) {
        const PassDef& d = kPasses[i];
        FillSlots(c.pass[i][0], d.mix, d.units, nullptr);
        // Rows with one program get a copy of the mix slots here, so both variants are always
        // filled, though RunDef picks variant 1 only when there is a mul program.
        FillSlots(c.pass[i][1], d.mul ? d.mul : d.mix, d.units, nullptr);
    }
    // The specular sampler is stored under index 1 even though SpecOnly may bind the map to unit
    // 0; that is why SpecOnly reads the slot itself.
    static const char* const kSpecOnly[GL_STATE_UNITS] = {nullptr, "specMap"};
    static const char* const kReflectOnly[GL_STATE_UNITS] = {"cubeMap", "RefMap"};
    static const char* const kTexShadow[GL_STATE_UNITS] = {"tex", "shadowMap"};
    FillSlots(c.envSpecOnly, &PrgEnvSpecOnly, nullptr, kSpecOnly);
    FillSlots(c.envReflectOnly, &PrgEnvReflectOnly, nullptr, kReflectOnly);
    FillSlots(c.trailShadow, &PrgTrailShadow, nullptr, kTexShadow);
    FillSlots(c.layerShadow, &PrgLayerShadow, nullptr, kTexShadow);
    for (MtlPassFn& fn : gMtlPassTable)
        if (!fn)
            fn = MtlRunPass;
    sPass.init = 1;
}

// Fills the table before main so that the dispatcher never meets an empty
// entry.
struct PassTableInit {
    PassTableInit()
    {
        for (MtlPassFn& fn : gMtlPassTable)
            fn = MtlRunPass;
    }
} sPassTableInit;

// Maps a role from the table to the matching argument. A new role needs a case here, or its unit
// is bound with texture 0.
GLuint RoleTexture(int role, const MtlPassArgs& a)
{
    switch (role) {
    case R_BASE:
        return a.base;
    case R_EXTRA:
        return a.extra;
    case R_SHADOW:
        return a.shadow;
    case R_GLOSS:
        return a.gloss;
    case R_PLANAR:
        return a.planar;
    case R_BUMP:
        return a.bump;
    case R_CUBE:
        return a.cube;
    case R_REFMASK:
        return a.refmask;
    case R_SPEC:
        return a.specularMap;
    case R_GROOVE:
        return a.groove;
    case R_WETNESS:
        return a.wetness;
    case R_MASK1:
        return a.mask1;
    case R_MASK2:
        return a.mask2;
    case R_TBASE:
        return a.terrainBase;
    default:
        return 0;
    }
}

// Two ways to get a negative answer: the catalogue has no such name, or the location stored for it
// is itself negative, as GL reports for a uniform the linker dropped. Callers treat both alike and
// send nothing.
int Loc(const ShdProgram* p, int8_t index)
{
    return index >= 0 ? p->locations[index] : -1;
}

// Sends the value even when it is 0, since a float has no "not given" state as the pointers have.
void Uniform1f(const ShdProgram* p, int8_t index, float v)
{
    const int l = Loc(p, index);
    if (l >= 0)
        gGlProcs.glUniform1fARB(l, v);
}

// The 3x3 rotation of a row-major matrix, packed row after row and given to
// GL untransposed.
void CameraRot(int location, const float* m)
{
    // Elements 3, 7 and 11 and the last row are left out, which drops any translation. As GL reads
    // the nine values column by column, the shader sees the transpose, which for a pure rotation
    // is the inverse.
    const float r[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
    gGlProcs.glUniformMatrix3fvARB(location, 1, GL_FALSE, r);
}

// Gives each sampler the number of its unit. glUniform calls act on the program in use, so this
// must follow GlSetupTexUnits, which receives the program.
void SetSamplers(const ShdProgram* p, const Slots& s)
{
    for (int i = 0; i < GL_STATE_UNITS; i++) {
        const int l = Loc(p, s.sampler[i]);
        if (l >= 0)
            gGlProcs.glUniform1iARB(l, i);
    }
}

// Sends what the row asks for and the program has. Vectors and matrices with a null pointer are
// skipped and keep their earlier value, because uniforms persist in the program object; the floats
// are always sent.
void SetUniforms(const ShdProgram* p, const Slots& s, uint32_t bits, int flags, const MtlPassArgs& a)
{
    GlExtProcs& gl = gGlProcs;
    int l;
    if ((bits & B(U_LIGHT)) && a.light && (l = Loc(p, s.uniform[U_LIGHT])) >= 0)
        gl.glUniform3fARB(l, a.light[0], a.light[1], a.light[2]);
    // GL_TRUE makes GL transpose on upload, so the projection is expected row by row, in contrast
    // to objToCube below.
    if ((bits & B(U_PROJ)) && a.texCoordProj && (l = Loc(p, s.uniform[U_PROJ])) >= 0)
        gl.glUniformMatrix4fvARB(l, 1, GL_TRUE, a.texCoordProj);
    if ((bits & B(U_OBJCUBE)) && a.objToCube && (l = Loc(p, s.uniform[U_OBJCUBE])) >= 0)
        gl.glUniformMatrix4fvARB(l, 1, GL_FALSE, a.objToCube);
    if ((bits & B(U_CAMROT)) && a.viewMatrix && (l = Loc(p, s.uniform[U_CAMROT])) >= 0)
        CameraRot(l, a.viewMatrix);
    if (bits & B(U_WET))
        Uniform1f(p, s.uniform[U_WET], a.wet);
    if (bits & B(U_WETFACTOR))
        Uniform1f(p, s.uniform[U_WETFACTOR], a.wetFactor);
    if (bits & B(U_REFFACTOR))
        Uniform1f(p, s.uniform[U_REFFACTOR], a.refFactor);
    // The planar bump signatures have no minimum or exponent, so the fixed pair 0.0 and 1.5
    // replaces fields that were never filled.
    if (bits & B(U_REFMIN))
        Uniform1f(p, s.uniform[U_REFMIN], (flags & PF_PLANAR_FRES) ? 0.0f : a.refFactorMin);
    if (bits & B(U_FRESEXP))
        Uniform1f(p, s.uniform[U_FRESEXP], (flags & PF_PLANAR_FRES) ? 1.5f : a.fresExp);
    if (bits & B(U_REP_F))
        Uniform1f(p, s.uniform[U_REP_F], a.bumpRepetition);
    // Each of the three repetition pairs is one vec2, so the caller's array needs two floats.
    if ((bits & B(U_REP_V)) && a.repetitions && (l = Loc(p, s.uniform[U_REP_V])) >= 0)
        gl.glUniform2fvARB(l, 1, a.repetitions);
    if ((bits & B(U_BASEREP)) && a.baseRepetitions && (l = Loc(p, s.uniform[U_BASEREP])) >= 0)
        gl.glUniform2fvARB(l, 1, a.baseRepetitions);
    if ((bits & B(U_BUMPREP)) && a.bumpRepetitions && (l = Loc(p, s.uniform[U_BUMPREP])) >= 0)
        gl.glUniform2fvARB(l, 1, a.bumpRepetitions);
}

// The Tangent attribute is the one piece of state a pass undoes.
void DrawWithTangents(const ShdProgram* p, const MeshBuffer* b, const MtlRange& r)
{
    GlExtProcs& gl = gGlProcs;
    // Negative when the program has no Tangent attribute. Such programs, and buffers without
    // tangents, take the plain draw with no attribute array touched.
    const int t = p->tangent;
    if (t < 0 || !b->tangents) {
        Draw(b, r);
        return;
    }
    gl.glEnableVertexAttribArrayARB(static_cast<GLuint>(t));
    gl.glVertexAttribPointerARB(static_cast<GLuint>(t), 4, GL_FLOAT, GL_FALSE, b->stride, b->tangents);
    Draw(b, r);
    // Left enabled, the array would still be read by a later draw, with a pointer that belongs to
    // this buffer.
    gl.glDisableVertexAttribArrayARB(static_cast<GLuint>(t));
}

// Runs one table row in a fixed order: checks, vertex arrays, textures and program, samplers,
// uniforms, draw. It returns early without touching GL state when the units are too few or the
// program is missing.
void RunDef(int index, const MtlPassArgs& a)
{
    const PassDef& d = kPasses[index];
    if (d.needs && gGlCaps.textureUnits < d.needs)
        return;
    // 1 only if the row has a mul program and decal is 0. MTL_PASS_BUMP_EXTRA with decal 1 gives
    // variant 0, PrgBumpExtraMix; a single-program row gives 0 for any decal.
    const int variant = d.mul && !a.decal ? 1 : 0;
    const ShdProgram* p = variant ? d.mul : d.mix;
    // A program that was never built (no GLSL, family not held) draws
    // nothing rather than falling back to whatever is current.
    if (!p->gl.program)
        return;
    GlSetupVertexArrays(a.buffer, d.arrays);
    TexUnitSetup s;
    MtlZero(&s);
    s.program = static_cast<int>(p->gl.program);
    for (int i = 0; i < GL_STATE_UNITS; i++) {
        const PassUnit& u = d.units[i];
        if (!u.role)
            continue;
        // Only the cube role sets the third field. Units skipped above keep the zeros from
        // MtlZero, so the setup call gets a full description of all of them.
        s.units[i] = TexUnitDesc{1, RoleTexture(u.role, a), u.role == R_CUBE, u.source};
    }
    GlSetupTexUnits(a.buffer, &s);
    // The index is the row's place in kPasses, not its pass id, and the variant must be the one
    // the program was chosen by.
    const Slots& slots = sPass.cache.pass[index][variant];
    SetSamplers(p, slots);
    SetUniforms(p, slots, d.uniforms, d.flags, a);
    DrawWithTangents(p, a.buffer, a.range);
}

// Adds the draw to what is in the frame buffer, source and destination both at full weight.
void Additive(const ShdProgram* p, const MeshBuffer* b, const MtlRange& r)
{
    GlSetBlend(1);
    gGlProcs.glBlendFunc(GL_ONE, GL_ONE);
    DrawWithTangents(p, b, r);
    // Alpha blending is the resting state: RunReflectSpecularBlend turns blending on without
    // setting a function and depends on finding this one. Blending itself stays enabled.
    gGlProcs.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Draw 2 or 3 of the blended members: the specular term alone, added.
void SpecOnly(const MtlPassArgs& a, int specUnit)
{
    const ShdProgram* p = &PrgEnvSpecOnly;
    if (!p->gl.program)
        return;
    TexUnitSetup s;
    MtlZero(&s);
    s.program = static_cast<int>(p->gl.program);
    // Coordinate source 1 goes on unit 0 in both cases: with the base texture when the map is on
    // unit 1, otherwise with the specular map itself.
    if (specUnit == 1)
        s.units[0] = TexUnitDesc{1, a.base, 0, 1};
    s.units[specUnit] = TexUnitDesc{1, a.specularMap, 0, specUnit == 0 ? 1 : 0};
    GlSetupTexUnits(a.buffer, &s);
    const Slots& slots = sPass.cache.envSpecOnly;
    // Reads the slot directly because SetSamplers would send the slot's own index, 1, which is
    // wrong when the map is bound to unit 0.
    const int l = Loc(p, slots.sampler[1]);
    if (l >= 0)
        gGlProcs.glUniform1iARB(l, specUnit);
    SetUniforms(p, slots, B(U_LIGHT), 0, a);
    Additive(p, a.buffer, a.range);
}

// The base goes first, since the second draw adds to the colour already there.
void RunSpecularBlend(const MtlPassArgs& a)
{
    GlSetupVertexArrays(a.buffer, 2);
    SetupFixed(a.buffer, a.base, 1);
    Draw(a.buffer, a.range);
    SpecOnly(a, 1);
}

void RunReflectSpecularBlend(const MtlPassArgs& a)
{
    GlSetupVertexArrays(a.buffer, 2);
    SetupFixed(a.buffer, a.base, 1);
    Draw(a.buffer, a.range);
    // The reflection step is optional: if its program is missing, base and specular are still
    // drawn.
    const ShdProgram* p = &PrgEnvReflectOnly;
    if (p->gl.program) {
        TexUnitSetup s;
        MtlZero(&s);
        s.program = static_cast<int>(p->gl.program);
        // The 1 in the third place marks the cube map, as RunDef does for R_CUBE; the order cube,
        // mask must match kReflectOnly.
        s.units[0] = TexUnitDesc{1, a.cube, 1, 1};
        s.units[1] = TexUnitDesc{1, a.refmask, 0, 0};
        GlSetupTexUnits(a.buffer, &s);
        const Slots& slots = sPass.cache.envReflectOnly;
        SetSamplers(p, slots);
        SetUniforms(p, slots, B(U_CAMROT) | FRES, 0, a);
        // Laid over the base with alpha = Fresnel x mask.
        GlSetBlend(1);
        Draw(a.buffer, a.range);
    }
    SpecOnly(a, 0);
}

// Shifts the texture coordinates for one draw through the fixed-function texture matrix.
void RunUvOffset(const MtlPassArgs& a)
{
    GlSetupVertexArrays(a.buffer, 2);
    SetupFixed(a.buffer, a.base, 1);
    // Each texture unit has its own texture matrix, so unit 0 must be the active one before the
    // matrix is loaded.
    SelectUnit0();
    GlExtProcs& gl = gGlProcs;
    // Written in GL's column order, with the translation in elements 12 and 13. With a.u = 0.25 a
    // coordinate of 0.5 becomes 0.75.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, a.u, a.v, 0, 1};
    gl.glMatrixMode(GL_TEXTURE);
    gl.glLoadMatrixf(m);
    Draw(a.buffer, a.range);
    // Puts the identity back, or later draws on this unit would be shifted too, and then returns
    // to the modelview mode.
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
}

} // namespace

// Entry point for all the passes. An id out of range, null arguments, a null buffer or absent GL
// state make it return without drawing.
void MtlRunPass(int pass, const MtlPassArgs* args)
{
    InitModule();
    if (pass < 0 || pass >= MTL_PASS_COUNT || !args || !args->buffer || !gGlState)
        return;
    const MtlPassArgs& a = *args;
    // These ids need more than one draw, the fixed-function setup or a routine of their own, so
    // they are handled before the table is consulted.
    switch (pass) {
    case MTL_PASS_PLAIN:
        GlSetupVertexArrays(a.buffer, 2);
        SetupFixed(a.buffer, a.base, 1);
        Draw(a.buffer, a.range);
        return;
    case MTL_PASS_UV_OFFSET:
        RunUvOffset(a);
        return;
    case MTL_PASS_SPECULAR_BLEND:
        RunSpecularBlend(a);
        return;
    case MTL_PASS_REFLECT_SPECULAR_BLEND:
        RunReflectSpecularBlend(a);
        return;
    case MTL_PASS_NORMALS_ONLY:
        MtlDrawNormalsOnly(a.buffer, a.range);
        return;
    case MTL_PASS_COLORED_TEXTURED:
        MtlDrawColoredTextured(a.buffer, a.range, a.base);
        return;
    default:
        break;
    }
    // An id with neither a case above nor a row has a null entry and draws nothing.
    const PassDef* d = sPass.byId[pass];
    if (d)
        RunDef(static_cast<int>(d - kPasses), a);
}

// The result is never null: an unknown or unnamed id gives an empty string, so it can go straight
// into a log line.
const char* MtlPassName(int pass)
{
    InitModule();
    return pass >= 0 && pass < MTL_PASS_COUNT && sPass.names[pass] ? sPass.names[pass] : "";
}

// PrgTrailShadow or PrgLayerShadow with the texture on unit 0 and the
// shadow on unit 1; 1 when the program does not exist.
static int BeginTexShadow(const ShdProgram* p, const Slots& slots, const MeshBuffer* b, GLuint texture,
                          const float* light, GLuint shadow, const float* proj, int shadowSource)
{
    // Fills the slots that the caller passed by reference, so it must run before they are used
    // below.
    InitModule();
    if (!b || !gGlState || !p->gl.program)
        return 1;
    GlSetupVertexArrays(b, 0);
    TexUnitSetup s;
    MtlZero(&s);
    s.program = static_cast<int>(p->gl.program);
    s.units[0] = TexUnitDesc{1, texture, 0, 1};
    s.units[1] = TexUnitDesc{1, shadow, 0, shadowSource};
    GlSetupTexUnits(b, &s);
    SetSamplers(p, slots);
    // A second argument set just for SetUniforms; LP asks only for light and projection, so the
    // remaining fields go unread.
    MtlPassArgs a;
    MtlZero(&a);
    a.light = light;
    a.texCoordProj = proj;
    SetUniforms(p, slots, LP, 0, a);
    return 0;
}

void MtlDrawTrailShadowed(const MeshBuffer* b, MtlRange r, GLuint texture, const float* light, GLuint shadow,
                          const float* proj)
{
    // The slots go in by reference although they may not be filled yet: InitModule does that
    // inside. A copy taken here on the first call would hold zeros, sending every lookup to
    // location index 0.
    if (BeginTexShadow(&PrgTrailShadow, sPass.cache.trailShadow, b, texture, light, shadow, proj, 6) == 0)
        Draw(b, r);
}

// Sets up program, textures and uniforms but draws nothing. The result is dropped, so a caller
// cannot tell from this call whether the setup took place.
void MtlBeginLayerShadowed(const MeshBuffer* b, GLuint texture, const float* light, GLuint shadow, const float* proj)
{
    BeginTexShadow(&PrgLayerShadow, sPass.cache.layerShadow, b, texture, light, shadow, proj, 5);
}
