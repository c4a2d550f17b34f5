// A material's optional shading block (reflection, specular, bump and
// emission), the render-level view of a registered model texture that the
// draw passes read, and the hooks through which the scene releases its
// textures and answers what only it knows (environment maps, material
// slots). An unset hook releases nothing and finds nothing.
#pragma once

#include "engine/render/gl_procs.h"

// What the draw passes need of a registered model texture. The scene's
// texture entry carries one and hands its address to the renderer.
struct MtlTexture {
    int flags;            // MTL_TEX_*
    GLuint texture;       // the base image
    int frameCount;       // extra animation frames
    const GLuint* frames; // GL name of the first extra frame
    int frameStride;      // bytes from one frame's name to the next; 0 = packed names
};

constexpr int MTL_TEX_ALPHA_TEST = 0x1;
constexpr int MTL_TEX_BLENDED = 0x2;
constexpr int MTL_TEX_NO_DEPTH_TEST = 0x4;
constexpr int MTL_TEX_MIRROR = 0x20;

// The GL name for animation frame f (1-based; 0 or less: the entry's own
// image); frames past the count show the last one. 0 for a null entry.
GLuint MtlTextureFrame(const MtlTexture* entry, int frame);

constexpr int SHD_REFLECT = 0x1;
constexpr int SHD_REFMAP = 0x2;
constexpr int SHD_SPECULAR = 0x4;
constexpr int SHD_SPECMAP = 0x8;
constexpr int SHD_BUMP = 0x10;
constexpr int SHD_REFLECT_MIX = 0x20;
constexpr int SHD_REFLECT_ADD = 0x40;
constexpr int SHD_EMISSION = 0x80;
constexpr int SHD_ALT_SPECULAR = 0x100;

struct MaterialShading {
    int flags;
    float refFactorMin;
    float refFactor;
    float fresExp;
    MtlTexture* refMap;     // reflection gloss mask (SHD_REFMAP)
    MtlTexture* reflection; // own cube map (SHD_REFLECT_MIX or SHD_REFLECT_ADD)
    float shininess;
    MtlTexture* specMap; // SHD_SPECMAP
    MtlTexture* bumpMap; // SHD_BUMP
    float bumpRepetition;
    float emission[3]; // SHD_EMISSION
    int shared;        // the textures belong to another record
};

// What an environment map serves: maps loaded through the engine call are
// reflection cubes; a map of the specular kind feeds the specular pass.
enum EnvMapKind {
    ENV_MAP_REFLECTION = 0,
    ENV_MAP_SPECULAR = 1,
};

struct MtlInstance;
struct MtlSceneHooks {
    // Drops one reference to a registry texture.
    void (*texRelease)(MtlTexture* entry);
    // An environment map by 1-based handle: 0 with its kind and cube
    // texture, 1 when there is none.
    int (*envMapGet)(int handle, int* kind, GLuint* texture);
    // The instance's 1-based material slot: 0 with the slot texture's own
    // GL name and flags, 1 when there is no such slot or texture.
    int (*slotTexture)(const MtlInstance* instance, int slot, GLuint* texture, int* flags);
};
// Copies the table; null empties every slot.
void MtlSetSceneHooks(const MtlSceneHooks* hooks);
const MtlSceneHooks& MtlGetSceneHooks();

// Take or drop the record's reference on the bump programs (only with
// SHD_BUMP). Both return 0.
int ShdAcquireMaterialBump(const MaterialShading* shading);
int ShdReleaseMaterialBump(const MaterialShading* shading);
// Releases the record's own textures (not when shared) and its bump
// reference, then zeroes it. 0.
int MtlFreeShading(MaterialShading* shading);
