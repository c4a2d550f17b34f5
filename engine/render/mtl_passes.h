// The draw passes: one fixed combination each of texture units, coordinate
// sources, program and uniforms that turns one range of a mesh buffer into
// pixels, plus the state operations of the shadow, track, trail, particle
// and vegetation code. Passes decide nothing; the dispatcher (mtl_draw.h)
// picks one and hands it its textures and values. Light directions are three
// floats in eye space; matrices are 16 floats in the engine's row-major
// order.
#pragma once

#include "engine/render/gl_buffers.h"

#include <cstring>
#include <type_traits>

// Clears a record in pieces of at most 64 bytes: the compiler turns one
// larger clear into string stores whose start-up cost was a sixth of the
// whole dispatch, which runs once per chunk and view.
template <class T> inline void MtlZero(T* record)
{
    // Clearing bytes skips constructors and assignment, so the type has to be plain data. The
    // check still admits a struct with default member initializers; those defaults end up as zero
    // here.
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char* p = reinterpret_cast<unsigned char*>(record);
    size_t done = 0;
    // Takes whole 64-byte pieces only. For a 176-byte record it clears the pieces at offsets 0 and
    // 64 and stops with done at 128, because a third piece would end at 192, past the record.
    for (; done + 64 <= sizeof(T); done += 64)
        std::memset(p + done, 0, 64);
    // Clears the remaining 0 to 63 bytes, 48 of them for a 176-byte record. When the size is a
    // multiple of 64 the length is zero and the pointer sits one past the record, which is valid
    // because nothing is written.
    std::memset(p + done, 0, sizeof(T) - done);
}

// One draw range of a mesh buffer.
struct MtlRange {
    // Counted in triangles, not in indices: in a triangle list, triangle 10 begins at index 30.
    int firstTriangle;
    int triangleCount;
    // The vertex span is separate from the triangle span and counted in vertices: a first vertex
    // of 100 with a count of 50 covers vertices 100 to 149.
    int firstVertex;
    int vertexCount;
};

// The values double as indices into gMtlPassTable and travel as plain int, so the compiler does
// not catch a value outside the enum. Inserting an entry in the middle renumbers those after it,
// so code that depends on the numbers must be rebuilt or adjusted with it.
enum MtlPassId {
    MTL_PASS_PLAIN,
    MTL_PASS_UV_OFFSET,
    MTL_PASS_SHADOW,
    MTL_PASS_SHADOW_EXTRA,
    // The mask variants without a planar texture take a groove texture but no wetness texture; the
    // planar mask variants take both.
    MTL_PASS_SHADOW_MASK,
    MTL_PASS_UNLIT_EXTRA,
    MTL_PASS_PLANAR,
    MTL_PASS_PLANAR_SHADOW,
    MTL_PASS_PLANAR_SHADOW_MASK,
    MTL_PASS_PLANAR_BUMP_SHADOW,
    MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA,
    MTL_PASS_PLANAR_BUMP_SHADOW_MASK,
    MTL_PASS_PLANAR_BUMP_SHADOW_EXTRA_MASK,
    MTL_PASS_BUMP,
    MTL_PASS_BUMP_SHADOW,
    MTL_PASS_BUMP_EXTRA,
    MTL_PASS_BUMP_SHADOW_EXTRA,
    MTL_PASS_BUMP_SHADOW_MASK,
    MTL_PASS_BUMP_SHADOW_EXTRA_MASK,
    // The two bump reflection passes take the same parameters in the same order, so a caller can
    // switch between them without preparing other values. Neither takes a shadow texture.
    MTL_PASS_BUMP_REFLECT,
    MTL_PASS_BUMP_REFLECT2,
    MTL_PASS_SPECULAR,
    MTL_PASS_SPECULAR_ALT,
    MTL_PASS_SPECULAR_SHADOW,
    MTL_PASS_SPECULAR_BLEND,
    MTL_PASS_REFLECT_SPECULAR,
    MTL_PASS_REFLECT_SPECULAR_ALT,
    MTL_PASS_REFLECT_SPECULAR_BLEND,
    // In the terrain group a name without a layer suffix normally takes no mask, LAYER1 takes
    // mask1, and LAYER2 takes mask1 and mask2.
    MTL_PASS_TRACK,
    MTL_PASS_TRACK_SHADOW,
    MTL_PASS_TRACK_LAYER1,
    MTL_PASS_TRACK_LAYER2,
    MTL_PASS_TRACK_SHADOW_LAYER1,
    MTL_PASS_TRACK_SHADOW_LAYER2,
    // The extra terrain passes break that pattern: the name without a suffix already takes mask1,
    // which is why there is no LAYER1 entry here.
    MTL_PASS_TRACK_EXTRA,
    MTL_PASS_TRACK_EXTRA_LAYER2,
    MTL_PASS_TRACK_EXTRA_SHADOW,
    MTL_PASS_TRACK_EXTRA_SHADOW_LAYER2,
    MTL_PASS_TRACK_BUMP_SHADOW,
    MTL_PASS_TRACK_BUMP_SHADOW_LAYER1,
    MTL_PASS_TRACK_BUMP_SHADOW_LAYER2,
    MTL_PASS_TRACK_BUMP_REFL_SHADOW,
    MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER1,
    MTL_PASS_TRACK_BUMP_REFL_SHADOW_LAYER2,
    MTL_PASS_NORMALS_ONLY,
    MTL_PASS_COLORED_TEXTURED,
    // Not a pass but the table size. Numbering starts at 0 and 46 passes precede it, so its value
    // is 46 and valid indices run from 0 to 45. New passes belong above this line.
    MTL_PASS_COUNT,
};

// Everything any pass takes; each pass reads the members its signature
// names. Textures are GL names (0 = none).
struct MtlPassArgs {
    // The record holds pointers, not copies: the buffer and the float arrays below have to stay
    // valid until the pass has returned.
    const MeshBuffer* buffer;
    MtlRange range;
    GLuint base, extra, shadow, gloss, planar, bump, cube, refmask, specularMap, groove, wetness, mask1, mask2,
        terrainBase;
    // Goes with the extra texture: the pass signatures that take extra take decal right after it.
    // The terrain extra passes use terrainBase instead and have no decal.
    int decal;
    const float* light;
    // One matrix per record. The passes with both a planar and a shadow texture take a single
    // projection too, so there is no way to hand them a separate one for the shadow.
    const float* texCoordProj;
    // The cube map passes need one of two matrices: the bump reflection passes, terrain included,
    // take objToCube, while the specular reflection passes take viewMatrix.
    const float* objToCube;
    const float* viewMatrix;
    // The value wet is a single wetness for the whole draw. Planar mask passes leave it out and
    // take the wetness texture instead, but still need wetFactor. The planar passes take refFactor
    // alone; the cube map passes also take refFactorMin and fresExp.
    float wet, wetFactor, refFactor, refFactorMin, fresExp;
    float bumpRepetition;         // non-terrain bump passes
    const float* repetitions;     // terrain: vec2
    const float* baseRepetitions; // terrain: vec2
    const float* bumpRepetitions; // terrain: vec2
    float u, v;
};

// Runs one pass with its arguments.
void MtlRunPass(int pass, const MtlPassArgs* args);
const char* MtlPassName(int pass);

// The dispatcher calls passes through this table (every entry MtlRunPass at
// start); a test may put a recorder in its place.
typedef void (*MtlPassFn)(int pass, const MtlPassArgs* args);
// Shared by the whole program and writable. Since every entry starts as the same function, that
// function learns which pass is meant from its pass argument, not from the slot. Replacing one
// slot therefore diverts one pass, and the old pointer has to be put back afterwards.
extern MtlPassFn gMtlPassTable[MTL_PASS_COUNT];

// The pass family by name.
void MtlPassPlain(const MeshBuffer* b, MtlRange r, GLuint base);
void MtlPassUvOffset(const MeshBuffer* b, MtlRange r, GLuint base, float u, float v);
// Shadow passes need the texture and its projection together; the matrix is 16 floats, and the
// light is 3.
void MtlPassShadow(const MeshBuffer* b, MtlRange r, GLuint base, const float* light, GLuint shadow, const float* proj);
void MtlPassShadowExtra(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal, const float* light,
                        GLuint shadow, const float* proj);
void MtlPassShadowMask(const MeshBuffer* b, MtlRange r, GLuint base, GLuint groove, const float* light, GLuint shadow,
                       const float* proj);
void MtlPassUnlitExtra(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal);
// Takes no light. Texture names are plain unsigned integers and a float converts to one silently,
// so swapped arguments can still compile: check the order, here planar, proj, refFactor, gloss.
void MtlPassPlanar(const MeshBuffer* b, MtlRange r, GLuint base, float wet, float wetFactor, GLuint planar,
                   const float* proj, float refFactor, GLuint gloss);
// The light stands before the wetness values here, but after the bump texture in the planar bump
// passes. The single proj accompanies both the planar and the shadow texture.
void MtlPassPlanarShadow(const MeshBuffer* b, MtlRange r, GLuint base, const float* light, float wet, float wetFactor,
                         GLuint planar, const float* proj, float refFactor, GLuint gloss, GLuint shadow);
// Wetness comes from a texture here, so the parameter list has wetFactor without wet. Passing the
// scalar variant's arguments in order would shift everything after light.
void MtlPassPlanarShadowMask(const MeshBuffer* b, MtlRange r, GLuint base, const float* light, float wetFactor,
                             GLuint groove, GLuint wetness, GLuint planar, const float* proj, float refFactor,
                             GLuint gloss, GLuint shadow);
void MtlPassPlanarBumpShadow(const MeshBuffer* b, MtlRange r, GLuint base, float wet, float wetFactor, GLuint planar,
                             const float* proj, float refFactor, GLuint gloss, GLuint bump, const float* light,
                             float bumpRepetition, GLuint shadow);
void MtlPassPlanarBumpShadowExtra(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal, float wet,
                                  float wetFactor, GLuint planar, const float* proj, float refFactor, GLuint gloss,
                                  GLuint bump, const float* light, float bumpRepetition, GLuint shadow);
void MtlPassPlanarBumpShadowMask(const MeshBuffer* b, MtlRange r, GLuint base, float wetFactor, GLuint groove,
                                 GLuint wetness, GLuint planar, const float* proj, float refFactor, GLuint gloss,
                                 GLuint bump, const float* light, float bumpRepetition, GLuint shadow);
// The fullest planar combination: extra and decal follow base, and groove and wetness replace the
// scalar wet.
void MtlPassPlanarBumpShadowExtraMask(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal,
                                      float wetFactor, GLuint groove, GLuint wetness, GLuint planar, const float* proj,
                                      float refFactor, GLuint gloss, GLuint bump, const float* light,
                                      float bumpRepetition, GLuint shadow);
// A single float repetition, unlike the terrain bump passes, which take a pointer to two floats.
void MtlPassBump(const MeshBuffer* b, MtlRange r, GLuint base, GLuint bump, const float* light, float bumpRepetition);
void MtlPassBumpShadow(const MeshBuffer* b, MtlRange r, GLuint base, GLuint bump, const float* light,
                       float bumpRepetition, GLuint shadow, const float* proj);
void MtlPassBumpExtra(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal, GLuint bump,
                      const float* light, float bumpRepetition);
void MtlPassBumpShadowExtra(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal, GLuint bump,
                            const float* light, float bumpRepetition, GLuint shadow, const float* proj);
void MtlPassBumpShadowMask(const MeshBuffer* b, MtlRange r, GLuint base, GLuint groove, GLuint bump, const float* light,
                           float bumpRepetition, GLuint shadow, const float* proj);
void MtlPassBumpShadowExtraMask(const MeshBuffer* b, MtlRange r, GLuint base, GLuint extra, int decal, GLuint groove,
                                GLuint bump, const float* light, float bumpRepetition, GLuint shadow,
                                const float* proj);
void MtlPassBumpReflect(const MeshBuffer* b, MtlRange r, GLuint base, GLuint bump, const float* light,
                        float bumpRepetition, GLuint cube, const float* objToCube, float refFactor, float refFactorMin,
                        float fresExp, GLuint refmask);
void MtlPassBumpReflect2(const MeshBuffer* b, MtlRange r, GLuint base, GLuint bump, const float* light,
                         float bumpRepetition, GLuint cube, const float* objToCube, float refFactor, float refFactorMin,
                         float fresExp, GLuint refmask);
void MtlPassSpecular(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light);
void MtlPassSpecularAlt(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light);
// Of the specular passes, this is the one that takes a shadow; the alternate, blending and
// reflecting ones have no shadow parameter.
void MtlPassSpecularShadow(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light,
                           GLuint shadow, const float* proj);
void MtlPassSpecularBlend(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light);
// Takes the view matrix last and no object-to-cube matrix, the reverse of the bump reflection
// passes.
void MtlPassReflectSpecular(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light,
                            GLuint cube, float refFactor, float refFactorMin, float fresExp, GLuint refmask,
                            const float* viewMatrix);
void MtlPassReflectSpecularAlt(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light,
                               GLuint cube, float refFactor, float refFactorMin, float fresExp, GLuint refmask,
                               const float* viewMatrix);
void MtlPassReflectSpecularBlend(const MeshBuffer* b, MtlRange r, GLuint base, GLuint specularMap, const float* light,
                                 GLuint cube, float refFactor, float refFactorMin, float fresExp, GLuint refmask,
                                 const float* viewMatrix);
// Terrain passes: repetitions, base and bump repetitions are two floats.
void MtlPassTrack(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, const float* light);
void MtlPassTrackShadow(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, const float* light,
                        GLuint shadow, const float* proj);
void MtlPassTrackLayer1(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                        const float* light);
void MtlPassTrackLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1, GLuint mask2,
                        const float* light);
void MtlPassTrackShadowLayer1(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                              const float* light, GLuint shadow, const float* proj);
void MtlPassTrackShadowLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                              GLuint mask2, const float* light, GLuint shadow, const float* proj);
// The layer and the terrain base are repeated independently, through rep and baseRep. Both are
// pointers to two floats, so swapping them compiles.
void MtlPassTrackExtra(const MeshBuffer* b, MtlRange r, GLuint layer, GLuint terrainBase, const float* rep,
                       const float* baseRep, GLuint mask1, const float* light);
void MtlPassTrackExtraLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, GLuint terrainBase, const float* rep,
                             const float* baseRep, GLuint mask1, GLuint mask2, const float* light);
void MtlPassTrackExtraShadow(const MeshBuffer* b, MtlRange r, GLuint layer, GLuint terrainBase, const float* rep,
                             const float* baseRep, GLuint mask1, const float* light, GLuint shadow, const float* proj);
void MtlPassTrackExtraShadowLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, GLuint terrainBase, const float* rep,
                                   const float* baseRep, GLuint mask1, GLuint mask2, const float* light, GLuint shadow,
                                   const float* proj);
void MtlPassTrackBumpShadow(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint bump,
                            const float* light, const float* bumpRep, GLuint shadow, const float* proj);
void MtlPassTrackBumpShadowLayer1(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                                  GLuint bump, const float* light, const float* bumpRep, GLuint shadow,
                                  const float* proj);
void MtlPassTrackBumpShadowLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                                  GLuint mask2, GLuint bump, const float* light, const float* bumpRep, GLuint shadow,
                                  const float* proj);
// Needs two matrices with different roles: objToCube belongs to the cube map and proj, at the end,
// to the shadow. Both are const float pointers, so the compiler cannot tell them apart.
void MtlPassTrackBumpReflShadow(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint bump,
                                const float* light, const float* bumpRep, GLuint cube, const float* objToCube,
                                float refFactor, float refFactorMin, float fresExp, GLuint refmask, GLuint shadow,
                                const float* proj);
void MtlPassTrackBumpReflShadowLayer1(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                                      GLuint bump, const float* light, const float* bumpRep, GLuint cube,
                                      const float* objToCube, float refFactor, float refFactorMin, float fresExp,
                                      GLuint refmask, GLuint shadow, const float* proj);
void MtlPassTrackBumpReflShadowLayer2(const MeshBuffer* b, MtlRange r, GLuint layer, const float* rep, GLuint mask1,
                                      GLuint mask2, GLuint bump, const float* light, const float* bumpRep, GLuint cube,
                                      const float* objToCube, float refFactor, float refFactorMin, float fresExp,
                                      GLuint refmask, GLuint shadow, const float* proj);

// State operations. Planes are 8 floats: the S plane, then the T plane.
void MtlBeginShadowMultiply(const MeshBuffer* b, GLuint texture, const float* planes, float intensity);
// The S plane occupies planes[0] to planes[3] and the T plane planes[4] to planes[7]; a caller
// with separate planes has to join them first.
void MtlBeginShadowMax(const MeshBuffer* b, GLuint texture, const float* planes, float intensity);
// What this blend does depends on the inverted mode set below. With a mask value of 0.25 and a
// shadow of 0.5, inverted blending gives 0.25 + 0.5 * (1 - 0.25) = 0.625, the same as halving the
// lit part from 0.75 to 0.375. The mode lasts until it is switched off, so each switch on needs
// its switch off.
void MtlSetShadowMultiplyBlend();
// While on, the multiplying blend darkens a mask that is being written
// inverted (0 lit, 1 shaded): the shadow is added over what is still lit.
void MtlSetShadowMaskInverted(int on);
void MtlSetShadowMaxBlend();
void MtlEndShadowBlend();
void MtlEndShadowMax();
void MtlDrawTrackShadow(const MeshBuffer* b, MtlRange r, GLuint texture, const float* planes, float intensity);
void MtlBeginFlatPass(const MeshBuffer* b);
void MtlBeginSortedLayer();
void MtlDrawUntextured(const MeshBuffer* b, MtlRange r);
void MtlDrawTextured(const MeshBuffer* b, MtlRange r, GLuint texture);
void MtlDrawPositionsOnly(const MeshBuffer* b, MtlRange r);
void MtlDrawTexturedUv1(const MeshBuffer* b, MtlRange r, GLuint texture);
void MtlDrawTexturedUv2(const MeshBuffer* b, MtlRange r, GLuint texture);
void MtlDrawNormalsOnly(const MeshBuffer* b, MtlRange r);
void MtlDrawColored(const MeshBuffer* b, MtlRange r);
void MtlDrawColoredTextured(const MeshBuffer* b, MtlRange r, GLuint texture);
void MtlDrawTrailShadowed(const MeshBuffer* b, MtlRange r, GLuint texture, const float* light, GLuint shadow,
                          const float* proj);
// Takes the inputs of MtlDrawTrailShadowed without a range, so one setup can serve several ranges.
void MtlBeginLayerShadowed(const MeshBuffer* b, GLuint texture, const float* light, GLuint shadow, const float* proj);
void MtlBeginVegetation(const MeshBuffer* b, GLuint texture);
// Receives neither texture nor light, so those come from the state set up beforehand; call it
// after the matching begin operation.
void MtlDrawRange(const MeshBuffer* b, MtlRange r);
