// The draw passes by name: each fills the arguments its signature names and
// runs its pass through the table-driven routine.
#include "engine/render/mtl_passes.h"

namespace {

// Common start of the passes in these wrappers. A field that no caller sets stays 0 or null, and
// MtlRunPass counts on that: a null light or matrix pointer is skipped when uniforms are set, and
// a zero decal picks the Mul program where a pass has two.
MtlPassArgs Args(const MeshBuffer* b, const MtlRange& r)
{
    MtlPassArgs a;
    // Has to come before the two assignments, since it would wipe them. It also keeps
    // indeterminate stack values out of the pointers that SetUniforms tests for null.
    MtlZero(&a);
    a.buffer = b;
    a.range = r;
    return a;
}

} // namespace

// Has no row in kPasses: MtlRunPass draws it in a switch case of its own with the fixed-function
// setup, so only the buffer, the range and the base texture matter.
void MtlPassPlain(const MeshBuffer* b, MtlRange r, GLuint base)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    MtlRunPass(MTL_PASS_PLAIN, &a);
}

// Also outside kPasses. RunUvOffset turns u and v into a texture-matrix translation that lasts for
// this one draw; with both at 0 the matrix is the identity and the result equals MtlPassPlain.
void MtlPassUvOffset(const MeshBuffer* b, MtlRange r, GLuint base, float u, float v)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.u = u;
    a.v = v;
    MtlRunPass(MTL_PASS_UV_OFFSET, &a);
}

// The light is read as three floats and proj as a 4x4 matrix of sixteen. Either may be null, in
// which case the program keeps the value it was last given. The pointers are only read during the
// call, so they need not outlive it.
void MtlPassShadow(const MeshBuffer* b, MtlRange r, GLuint base, const float* light, GLuint shadow, const float* proj)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.light = light;
    a.shadow = shadow;
    a.texCoordProj = proj;
    MtlRunPass(MTL_PASS_SHADOW, &a);
}

// A nonzero decal draws with PrgShadowExtraMix, zero with PrgShadowExtraMul. The table row asks
// for three texture units, so with only two the call returns without drawing.
void MtlPassShadowExtra(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal, const float* light,
                        GLuint shadow, const float* proj)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.extra = extra;
    a.decal = decal;
    a.light = light;
    a.shadow = shadow;
    a.texCoordProj = proj;
    MtlRunPass(MTL_PASS_SHADOW_EXTRA, &a);
}

// The groove texture sits on unit 1, between base and shadow, and takes coordinate source 4. The
// row has a single program, so there is no decal choice here.
void MtlPassShadowMask(const MeshBuffer* b, MtlRange r, GLuint base, GLuint groove, const float* light, GLuint shadow,
                       const float* proj)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.groove = groove;
    a.light = light;
    a.shadow = shadow;
    a.texCoordProj = proj;
    MtlRunPass(MTL_PASS_SHADOW_MASK, &a);
}

// The row's uniform set is empty, so this pass takes no light and no projection; only the two
// samplers are set. It needs two texture units and draws nothing with fewer.
void MtlPassUnlitExtra(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.extra = extra;
    a.decal = decal;
    MtlRunPass(MTL_PASS_UNLIT_EXTRA, &a);
}

// Here proj goes with the planar texture, although it travels in the same texCoordProj field that
// the shadow passes use. The three floats are sent as they are, zero included. Fewer than three
// texture units means no draw.
void MtlPassPlanar(const MeshBuffer* b, MtlRange r, GLuint base, float wet, float wetFactor, GLuint planar,
                   const float* proj, float refFactor, GLuint gloss)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.wet = wet;
    a.wetFactor = wetFactor;
    a.planar = planar;
    a.texCoordProj = proj;
    a.refFactor = refFactor;
    a.gloss = gloss;
    MtlRunPass(MTL_PASS_PLANAR, &a);
}

// Shadow and planar texture are both bound, but there is one projection matrix for the whole pass,
// so the two must have been rendered to fit the same proj. This row has the highest unit
// requirement in the table, four.
void MtlPassPlanarShadow(const MeshBuffer* b, MtlRange r, GLuint base, const float* light, float wet, float wetFactor,
                         GLuint planar, const float* proj, float refFactor, GLuint gloss, GLuint shadow)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.light = light;
    a.wet = wet;
    a.wetFactor = wetFactor;
    a.planar = planar;
    a.texCoordProj = proj;
    a.refFactor = refFactor;
    a.gloss = gloss;
    a.shadow = shadow;
    MtlRunPass(MTL_PASS_PLANAR_SHADOW, &a);
}

// Takes a wetness texture where MtlPassPlanarShadow takes the wet float. The field a.wet stays 0
// and does no harm, because the row leaves U_WET out and the value is not sent.
void MtlPassPlanarShadowMask(const MeshBuffer* b, MtlRange r, GLuint base, const float* light, float wetFactor,
                             GLuint groove, GLuint wetness, GLuint planar, const float* proj, float refFactor,
                             GLuint gloss, GLuint shadow)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.light = light;
    a.wetFactor = wetFactor;
    a.groove = groove;
    a.wetness = wetness;
    a.planar = planar;
    a.texCoordProj = proj;
    a.refFactor = refFactor;
    a.gloss = gloss;
    a.shadow = shadow;
    MtlRunPass(MTL_PASS_PLANAR_SHADOW_MASK, &a);
}

// Arguments shared by the four planar bump passes. It leaves out wet, which only two of them take,
// and each caller adds its own extras before running the pass. refFactorMin and fresExp stay 0 on
// purpose: the rows carry PF_PLANAR_FRES, which makes SetUniforms send 0.0 and 1.5 in their place.
static MtlPassArgs PlanarBump(const MeshBuffer* b, MtlRange r, GLuint base, float wetFactor, GLuint planar,
                              const float* proj, float refFactor, GLuint gloss, GLuint bump, const float* light,
                              float bumpRepetition, GLuint shadow)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.wetFactor = wetFactor;
    a.planar = planar;
    a.texCoordProj = proj;
    a.refFactor = refFactor;
    a.gloss = gloss;
    a.bump = bump;
    a.light = light;
    a.bumpRepetition = bumpRepetition;
    a.shadow = shadow;
    return a;
}

// The plainest of the four: wet is the one value that PlanarBump does not already fill. Its row
// has U_WET, so forgetting the assignment would send 0.
void MtlPassPlanarBumpShadow(const MeshBuffer* b, MtlRange r, GLuint base, float wet, float wetFactor, GLuint planar,
                             const float* proj, float refFactor, GLuint gloss, GLuint bump, const float* light,
                             float bumpRepetition, GLuint shadow)
{
    MtlPassArgs a =
        PlanarBump(b, r, base, wetFactor, planar, proj, refFactor, gloss, bump, light, bumpRepetition, shadow);
    a.wet = wet;
    MtlRunPass(MTL_PASS_PLANAR_BUMP_SHADOW, &a);
}

// Adds the second texture and the decal choice to MtlPassPlanarBumpShadow. The extra texture takes
// unit 1 and pushes shadow, gloss, planar and bump up by one, which the table row handles.
void MtlPassPlanarBumpShadowExtra(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal, float wet,
                                  float wetFactor, GLuint planar, const float* proj, float refFactor, GLuint gloss,
                                  GLuint bump, const float* light, float bumpRepetition, GLuint shadow)
{
    MtlPassArgs a =
        PlanarBump(b, r, base, wetFactor, planar, proj, refFactor, gloss, bump, light, bumpRepetition, shadow);
    a.extra = extra;
    a.decal = decal;
    a.wet = wet;
    MtlRunPass(MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA, &a);
}

// Has groove and wetness textures and no wet float, so a.wet remains 0 and is not sent. Seven
// texture units are used, from base on 0 to planar on 6.
void MtlPassPlanarBumpShadowMask(const MeshBuffer* b, MtlRange r, GLuint base, float wetFactor, GLuint groove,
                                 GLuint wetness, GLuint planar, const float* proj, float refFactor, GLuint gloss,
                                 GLuint bump, const float* light, float bumpRepetition, GLuint shadow)
{
    MtlPassArgs a =
        PlanarBump(b, r, base, wetFactor, planar, proj, refFactor, gloss, bump, light, bumpRepetition, shadow);
    a.groove = groove;
    a.wetness = wetness;
    MtlRunPass(MTL_PASS_PLANAR_BUMP_SHADOW_MASK, &a);
}

// The widest pass of the family with eight textures, so GL_STATE_UNITS can't be less than eight.
// The decal flag again selects between a Mix and a Mul program.
void MtlPassPlanarBumpShadowExtraMask(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal,
                                      float wetFactor, GLuint groove, GLuint wetness, GLuint planar, const float* proj,
                                      float refFactor, GLuint gloss, GLuint bump, const float* light,
                                      float bumpRepetition, GLuint shadow)
{
    MtlPassArgs a =
        PlanarBump(b, r, base, wetFactor, planar, proj, refFactor, gloss, bump, light, bumpRepetition, shadow);
    a.extra = extra;
    a.decal = decal;
    a.groove = groove;
    a.wetness = wetness;
    MtlRunPass(MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA_MASK, &a);
}

// Arguments shared by the six bump passes without reflection. The repetition is one float, sent as
// "repetitions"; the track passes use the same uniform name for a pair of floats and keep theirs
// in another field.
static MtlPassArgs Bump(const MeshBuffer* b, MtlRange r, GLuint base, GLuint bump, const float* light,
                        float bumpRepetition)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.bump = bump;
    a.light = light;
    a.bumpRepetition = bumpRepetition;
    return a;
}

// Needs nothing beyond the shared arguments. Shadow and matrix stay empty, and the row names
// neither a shadow unit nor U_PROJ.
void MtlPassBump(const MeshBuffer* b, MtlRange r, GLuint base, GLuint bump, const float* light, float bumpRepetition)
{
    MtlPassArgs a = Bump(b, r, base, bump, light, bumpRepetition);
    MtlRunPass(MTL_PASS_BUMP, &a);
}

// The shadow texture and its matrix belong together: without proj the program would go on using
// the matrix from an earlier draw.
void MtlPassBumpShadow(const MeshBuffer* b, MtlRange r, GLuint base, GLuint bump, const float* light,
                       float bumpRepetition, GLuint shadow, const float* proj)
{
    MtlPassArgs a = Bump(b, r, base, bump, light, bumpRepetition);
    a.shadow = shadow;
    a.texCoordProj = proj;
    MtlRunPass(MTL_PASS_BUMP_SHADOW, &a);
}

// Unshadowed, with the decal flag choosing between PrgBumpExtraMix and PrgBumpExtraMul. Note that
// extra and decal come before bump in the signature, while bump sits after extra on the texture
// units too.
void MtlPassBumpExtra(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal, GLuint bump,
                      const float* light, float bumpRepetition)
{
    MtlPassArgs a = Bump(b, r, base, bump, light, bumpRepetition);
    a.extra = extra;
    a.decal = decal;
    MtlRunPass(MTL_PASS_BUMP_EXTRA, &a);
}

// MtlPassBumpExtra with a shadow on unit 3, after base, extra and bump.
void MtlPassBumpShadowExtra(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal, GLuint bump,
                            const float* light, float bumpRepetition, GLuint shadow, const float* proj)
{
    MtlPassArgs a = Bump(b, r, base, bump, light, bumpRepetition);
    a.extra = extra;
    a.decal = decal;
    a.shadow = shadow;
    a.texCoordProj = proj;
    MtlRunPass(MTL_PASS_BUMP_SHADOW_EXTRA, &a);
}

// The groove takes unit 1, where the extra passes keep their second texture, so bump and shadow
// land on units 2 and 3.
void MtlPassBumpShadowMask(const MeshBuffer* b, MtlRange r, GLuint base, GLuint groove, GLuint bump, const float* light,
                           float bumpRepetition, GLuint shadow, const float* proj)
{
    MtlPassArgs a = Bump(b, r, base, bump, light, bumpRepetition);
    a.groove = groove;
    a.shadow = shadow;
    a.texCoordProj = proj;
    MtlRunPass(MTL_PASS_BUMP_SHADOW_MASK, &a);
}

// Extra and groove together: base, extra, groove, bump and shadow fill units 0 to 4. Several
// neighbouring parameters are plain GLuint names, so a swapped pair compiles without a word and
// shows only on screen.
void MtlPassBumpShadowExtraMask(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal, GLuint groove,
                                GLuint bump, const float* light, float bumpRepetition, GLuint shadow, const float* proj)
{
    MtlPassArgs a = Bump(b, r, base, bump, light, bumpRepetition);
    a.extra = extra;
    a.decal = decal;
    a.groove = groove;
    a.shadow = shadow;
    a.texCoordProj = proj;
    MtlRunPass(MTL_PASS_BUMP_SHADOW_EXTRA_MASK, &a);
}

// The cube map, its mask and the Fresnel numbers, shared by BumpReflect and ReflectSpecular. It
// does not set the base texture, so each of those two has to do so.
static MtlPassArgs Reflect(const MeshBuffer* b, MtlRange r, GLuint cube, float refFactor, float refFactorMin,
                           float fresExp, GLuint refmask)
{
    MtlPassArgs a = Args(b, r);
    a.cube = cube;
    a.refFactor = refFactor;
    a.refFactorMin = refFactorMin;
    a.fresExp = fresExp;
    a.refmask = refmask;
    return a;
}

// Body of the two bump reflection passes. Their table rows agree in arrays, uniforms and units and
// differ only in the program, so the id is all that separates them.
static void BumpReflect(int id, const MeshBuffer* b, MtlRange r, GLuint base, GLuint bump, const float* light,
                        float bumpRepetition, GLuint cube, const float* objToCube, float refFactor, float refFactorMin,
                        float fresExp, GLuint refmask)
{
    MtlPassArgs a = Reflect(b, r, cube, refFactor, refFactorMin, fresExp, refmask);
    a.base = base;
    a.bump = bump;
    a.light = light;
    a.bumpRepetition = bumpRepetition;
    // Sent to GL untransposed, unlike the shadow matrix, so it must already be stored in column
    // order.
    a.objToCube = objToCube;
    MtlRunPass(id, &a);
}

// Draws with PrgBumpReflect.
void MtlPassBumpReflect(const MeshBuffer* b, MtlRange r, GLuint base, GLuint bump, const float* light,
                        float bumpRepetition, GLuint cube, const float* objToCube, float refFactor, float refFactorMin,
                        float fresExp, GLuint refmask)
{
    BumpReflect(MTL_PASS_BUMP_REFLECT, b, r, base, bump, light, bumpRepetition, cube, objToCube, refFactor,
                refFactorMin, fresExp, refmask);
}

// Draws with PrgBumpReflectAdd. No blending is set up by this call or by RunDef, so the blend
// state is whatever the caller left.
void MtlPassBumpReflect2(const MeshBuffer* b, MtlRange r, GLuint base, GLuint bump, const float* light,
                         float bumpRepetition, GLuint cube, const float* objToCube, float refFactor, float refFactorMin,
                         float fresExp, GLuint refmask)
{
    BumpReflect(MTL_PASS_BUMP_REFLECT2, b, r, base, bump, light, bumpRepetition, cube, objToCube, refFactor,
                refFactorMin, fresExp, refmask);
}

// Body of the four specular passes. Three of them hand in 0 and null for the shadow, which is
// harmless since their paths bind no shadow unit and send no projection.
static void Specular(int id, const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light,
                     GLuint shadow, const float* proj)
{
    MtlPassArgs a = Args(b, r);
    a.base = base;
    a.specularMap = specularMap;
    a.light = light;
    a.shadow = shadow;
    a.texCoordProj = proj;
    MtlRunPass(id, &a);
}

// Runs the PrgEnvSpec row: base on unit 0, specular map on unit 1, and the light as the only
// uniform besides the samplers.
void MtlPassSpecular(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light)
{
    Specular(MTL_PASS_SPECULAR, b, r, base, specularMap, light, 0, nullptr);
}

// Same textures and uniforms as MtlPassSpecular, with PrgEnvSpecAlt as the program.
void MtlPassSpecularAlt(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light)
{
    Specular(MTL_PASS_SPECULAR_ALT, b, r, base, specularMap, light, 0, nullptr);
}

// The one caller that passes a real shadow and matrix on; the shadow goes to unit 2.
void MtlPassSpecularShadow(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light,
                           GLuint shadow, const float* proj)
{
    Specular(MTL_PASS_SPECULAR_SHADOW, b, r, base, specularMap, light, shadow, proj);
}

// Not a table pass: RunSpecularBlend draws the base with fixed function and then adds the specular
// term in a second draw. The base therefore appears even where the specular program was not built.
void MtlPassSpecularBlend(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light)
{
    Specular(MTL_PASS_SPECULAR_BLEND, b, r, base, specularMap, light, 0, nullptr);
}

// Body of the three passes that combine a cube reflection with a specular map. It takes the whole
// view matrix, of which CameraRot uses only the 3x3 part.
static void ReflectSpecular(int id, const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap,
                            const float* light, GLuint cube, float refFactor, float refFactorMin, float fresExp,
                            GLuint refmask, const float* viewMatrix)
{
    MtlPassArgs a = Reflect(b, r, cube, refFactor, refFactorMin, fresExp, refmask);
    a.base = base;
    a.specularMap = specularMap;
    a.light = light;
    a.viewMatrix = viewMatrix;
    MtlRunPass(id, &a);
}

// One draw with PrgEnvReflectSpec; base, specular map, cube and mask take units 0 to 3.
void MtlPassReflectSpecular(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light,
                            GLuint cube, float refFactor, float refFactorMin, float fresExp, GLuint refmask,
                            const float* viewMatrix)
{
    ReflectSpecular(MTL_PASS_REFLECT_SPECULAR, b, r, base, specularMap, light, cube, refFactor, refFactorMin, fresExp,
                    refmask, viewMatrix);
}

// Differs from MtlPassReflectSpecular in the program alone.
void MtlPassReflectSpecularAlt(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light,
                               GLuint cube, float refFactor, float refFactorMin, float fresExp, GLuint refmask,
                               const float* viewMatrix)
{
    ReflectSpecular(MTL_PASS_REFLECT_SPECULAR_ALT, b, r, base, specularMap, light, cube, refFactor, refFactorMin,
                    fresExp, refmask, viewMatrix);
}

// Takes the same arguments but reaches the result in up to three draws over the same range: base,
// reflection blended over it, specular added. RunReflectSpecularBlend holds that order.
void MtlPassReflectSpecularBlend(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light,
                                 GLuint cube, float refFactor, float refFactorMin, float fresExp, GLuint refmask,
                                 const float* viewMatrix)
{
    ReflectSpecular(MTL_PASS_REFLECT_SPECULAR_BLEND, b, r, base, specularMap, light, cube, refFactor, refFactorMin,
                    fresExp, refmask, viewMatrix);
}

// Arguments shared by all the track passes. The layer texture goes into the base field, so the
// table's BASE unit serves it. rep is read as two floats, and a pass without masks or shadow hands
// in 0 and null for them.
static MtlPassArgs Track(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1, GLuint mask2,
                         const float* light, GLuint shadow, const float* proj)
{
    MtlPassArgs a = Args(b, r);
    a.base = layer;
    a.repetitions = rep;
    a.mask1 = mask1;
    a.mask2 = mask2;
    a.light = light;
    a.shadow = shadow;
    a.texCoordProj = proj;
    return a;
}

// No masks and no shadow: the row binds the layer texture only.
void MtlPassTrack(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, const float* light)
{
    MtlPassArgs a = Track(b, r, layer, rep, 0, 0, light, 0, nullptr);
    MtlRunPass(MTL_PASS_TRACK, &a);
}

// MtlPassTrack plus a shadow on unit 1 and its projection.
void MtlPassTrackShadow(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, const float* light,
                        GLuint shadow, const float* proj)
{
    MtlPassArgs a = Track(b, r, layer, rep, 0, 0, light, shadow, proj);
    MtlRunPass(MTL_PASS_TRACK_SHADOW, &a);
}

// One mask on unit 1; mask2 stays 0 and the row has no unit for it.
void MtlPassTrackLayer1(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                        const float* light)
{
    MtlPassArgs a = Track(b, r, layer, rep, mask1, 0, light, 0, nullptr);
    MtlRunPass(MTL_PASS_TRACK_LAYER1, &a);
}

// Two masks, on units 1 and 2, both sampled through their own names, "mask" and "mask2".
void MtlPassTrackLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1, GLuint mask2,
                        const float* light)
{
    MtlPassArgs a = Track(b, r, layer, rep, mask1, mask2, light, 0, nullptr);
    MtlRunPass(MTL_PASS_TRACK_LAYER2, &a);
}

// With one mask the shadow moves up to unit 2.
void MtlPassTrackShadowLayer1(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                              const float* light, GLuint shadow, const float* proj)
{
    MtlPassArgs a = Track(b, r, layer, rep, mask1, 0, light, shadow, proj);
    MtlRunPass(MTL_PASS_TRACK_SHADOW_LAYER1, &a);
}

// With two masks the shadow is on unit 3.
void MtlPassTrackShadowLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                              GLuint mask2, const float* light, GLuint shadow, const float* proj)
{
    MtlPassArgs a = Track(b, r, layer, rep, mask1, mask2, light, shadow, proj);
    MtlRunPass(MTL_PASS_TRACK_SHADOW_LAYER2, &a);
}

// Body of the four passes that bring in a second ground texture with a repetition pair of its own.
// terrainBase takes unit 1, so the masks start at unit 2 here.
static void TrackExtra(int id, const MeshBuffer* b, MtlRange r, GLuint layer, GLuint terrainBase, const float* rep,
                       const float* baseRep, GLuint mask1, GLuint mask2, const float* light, GLuint shadow,
                       const float* proj)
{
    MtlPassArgs a = Track(b, r, layer, rep, mask1, mask2, light, shadow, proj);
    a.terrainBase = terrainBase;
    a.baseRepetitions = baseRep;
    MtlRunPass(id, &a);
}

// Even the smallest member of this group has mask1; there is no variant without a mask.
void MtlPassTrackExtra(const MeshBuffer* b, MtlRange r, GLuint layer, GLuint terrainBase, const float* rep,
                       const float* baseRep, GLuint mask1, const float* light)
{
    TrackExtra(MTL_PASS_TRACK_EXTRA, b, r, layer, terrainBase, rep, baseRep, mask1, 0, light, 0, nullptr);
}

// mask2 goes to unit 3, and no shadow is used.
void MtlPassTrackExtraLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, GLuint terrainBase, const float* rep,
                             const float* baseRep, GLuint mask1, GLuint mask2, const float* light)
{
    TrackExtra(MTL_PASS_TRACK_EXTRA_LAYER2, b, r, layer, terrainBase, rep, baseRep, mask1, mask2, light, 0, nullptr);
}

// One mask on unit 2, the shadow on unit 3.
void MtlPassTrackExtraShadow(const MeshBuffer* b, MtlRange r, GLuint layer, GLuint terrainBase, const float* rep,
                             const float* baseRep, GLuint mask1, const float* light, GLuint shadow, const float* proj)
{
    TrackExtra(MTL_PASS_TRACK_EXTRA_SHADOW, b, r, layer, terrainBase, rep, baseRep, mask1, 0, light, shadow, proj);
}

// All five textures of the group: layer, terrain base, two masks and the shadow on unit 4.
void MtlPassTrackExtraShadowLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, GLuint terrainBase, const float* rep,
                                   const float* baseRep, GLuint mask1, GLuint mask2, const float* light, GLuint shadow,
                                   const float* proj)
{
    TrackExtra(MTL_PASS_TRACK_EXTRA_SHADOW_LAYER2, b, r, layer, terrainBase, rep, baseRep, mask1, mask2, light, shadow,
               proj);
}

// Body of the three bump track passes, all of them shadowed. bumpRep is a pair of floats in
// bumpRepetitions, not the single float bumpRepetition of the other bump passes; mixing up the two
// fields would leave the pair null and the uniform unsent.
static void TrackBump(int id, const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                      GLuint mask2, GLuint bump, const float* light, const float* bumpRep, GLuint shadow,
                      const float* proj)
{
    MtlPassArgs a = Track(b, r, layer, rep, mask1, mask2, light, shadow, proj);
    a.bump = bump;
    a.bumpRepetitions = bumpRep;
    MtlRunPass(id, &a);
}

// Without masks the bump texture sits on unit 1.
void MtlPassTrackBumpShadow(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint bump,
                            const float* light, const float* bumpRep, GLuint shadow, const float* proj)
{
    TrackBump(MTL_PASS_TRACK_BUMP_SHADOW, b, r, layer, rep, 0, 0, bump, light, bumpRep, shadow, proj);
}

// mask1 takes unit 1 and moves bump and shadow to units 2 and 3.
void MtlPassTrackBumpShadowLayer1(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                                  GLuint bump, const float* light, const float* bumpRep, GLuint shadow,
                                  const float* proj)
{
    TrackBump(MTL_PASS_TRACK_BUMP_SHADOW_LAYER1, b, r, layer, rep, mask1, 0, bump, light, bumpRep, shadow, proj);
}

// Two masks move bump and shadow to units 3 and 4.
void MtlPassTrackBumpShadowLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                                  GLuint mask2, GLuint bump, const float* light, const float* bumpRep, GLuint shadow,
                                  const float* proj)
{
    TrackBump(MTL_PASS_TRACK_BUMP_SHADOW_LAYER2, b, r, layer, rep, mask1, mask2, bump, light, bumpRep, shadow, proj);
}

// Body of the three bump track passes with reflection. It starts from Track and therefore fills
// the reflection fields itself instead of calling Reflect, which would start a fresh set of
// arguments.
static void TrackBumpRefl(int id, const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                          GLuint mask2, GLuint bump, const float* light, const float* bumpRep, GLuint cube,
                          const float* objToCube, float refFactor, float refFactorMin, float fresExp, GLuint refmask,
                          GLuint shadow, const float* proj)
{
    MtlPassArgs a = Track(b, r, layer, rep, mask1, mask2, light, shadow, proj);
    a.bump = bump;
    a.bumpRepetitions = bumpRep;
    a.cube = cube;
    a.objToCube = objToCube;
    a.refFactor = refFactor;
    a.refFactorMin = refFactorMin;
    a.fresExp = fresExp;
    a.refmask = refmask;
    MtlRunPass(id, &a);
}

// No masks; bump, cube, mask of the reflection and shadow follow the layer on units 1 to 4.
void MtlPassTrackBumpReflShadow(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint bump,
                                const float* light, const float* bumpRep, GLuint cube, const float* objToCube,
                                float refFactor, float refFactorMin, float fresExp, GLuint refmask, GLuint shadow,
                                const float* proj)
{
    TrackBumpRefl(MTL_PASS_TRACK_BUMP_REFL_SHADOW, b, r, layer, rep, 0, 0, bump, light, bumpRep, cube, objToCube,
                  refFactor, refFactorMin, fresExp, refmask, shadow, proj);
}

// refmask weighs the reflection and is separate from mask1, the layer mask; both are GLuint, so
// keep the order of the arguments in view.
void MtlPassTrackBumpReflShadowLayer1(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                                      GLuint bump, const float* light, const float* bumpRep, GLuint cube,
                                      const float* objToCube, float refFactor, float refFactorMin, float fresExp,
                                      GLuint refmask, GLuint shadow, const float* proj)
{
    TrackBumpRefl(MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER1, b, r, layer, rep, mask1, 0, bump, light, bumpRep, cube,
                  objToCube, refFactor, refFactorMin, fresExp, refmask, shadow, proj);
}

// Uses seven units, with the shadow last on unit 6. No minimum is given in the row, so the unit
// count is not checked before drawing.
void MtlPassTrackBumpReflShadowLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                                      GLuint mask2, GLuint bump, const float* light, const float* bumpRep, GLuint cube,
                                      const float* objToCube, float refFactor, float refFactorMin, float fresExp,
                                      GLuint refmask, GLuint shadow, const float* proj)
{
    TrackBumpRefl(MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER2, b, r, layer, rep, mask1, mask2, bump, light, bumpRep, cube,
                  objToCube, refFactor, refFactorMin, fresExp, refmask, shadow, proj);
}
