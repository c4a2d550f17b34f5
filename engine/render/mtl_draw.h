// The draw-pass dispatcher: the one place where a material's description
// turns into GL state. For one mesh chunk it works out the texture of the
// current animation frame, counts the render statistics, decides shadow,
// wet reflection, groove, terrain layers, extra texture, bump, specular and
// reflection, sets the lighting material and the blend, alpha-test and depth
// state, and calls exactly one draw pass through gMtlPassTable.
//
// The records here hold what the dispatcher reads of the scene's chunks,
// materials, instances, nodes, tracks and views; the scene carries or fills
// them.
#pragma once

#include "engine/render/mtl_passes.h"
#include "engine/render/mtl_shading.h"

// The material record of model files, as far as lighting needs it.
constexpr int MTL_DEF_LIGHT_DIR_ONLY = 0x1;
constexpr int MTL_DEF_NOT_LIT = 0x2;
struct MtlMaterialDef {
    int flags;
    float ambient[3];
    float diffuse[3];
    int extraSlot; // 1-based material slot of the extra texture; 0 none
    int glossSlot; // 1-based material slot of the wet gloss texture; 0 none
};

// The per-draw material inputs the view render and the terrain build.
struct DrawMaterial {
    int frame; // texture animation frame, 1-based; 0 or less: the entry's own
    const MtlMaterialDef* def;
    const MtlTexture* texture;      // may be null
    const MaterialShading* shading; // may be null
    float emission[3];
    int uvOffset;
    float u, v;
    float terrainRepetitions[2];
    const MtlTexture* terrainBase; // the lower layer drawn in the same pass
    float baseRepetitions[2];
    float tint[3];
};

// A track's wetness as set by the game.
struct MtlTrackWet {
    int wetPass;
    int wetTargets;
    float refFactor; // reflection strength
    float wetFactor; // darkening strength
    float wet;       // wetness
    GLuint reflectionTexture;
};

// Instance flags (MtlInstance::flags). The draw reads sky, parallax sky,
// transparent and static; the other bits are the scene's own, kept in the
// same word, which the draw leaves alone.
constexpr unsigned MTL_INST_SKY = 0x20;
constexpr unsigned MTL_INST_SKY_PARALLAX = 0x40;
constexpr unsigned MTL_INST_TRANSPARENT = 0x80;
constexpr unsigned MTL_INST_HIDDEN = 0x100;
constexpr unsigned MTL_INST_SKINNED = 0x200;
constexpr unsigned MTL_INST_STATIC = 0x400;
constexpr unsigned MTL_INST_MOVED_NODES = 0x800;
constexpr unsigned MTL_INST_LOCKED_NODES = 0x1000;
constexpr unsigned MTL_INST_MORPH = 0x2000;
// What an instance draws: a mesh model or a track model (MAP).
enum MtlInstanceKind {
    MTL_KIND_MESH = 0,
    MTL_KIND_TRACK = 1,
};
struct MtlInstance {
    int kind; // MtlInstanceKind
    unsigned flags;
    float world[16];
    const MtlTrackWet* track;
    void* owner; // the scene's instance, for its hooks
    float alpha;
    int alphaDepthWrite;
    float lightDir[3];
    float lightSample;
    int renderTexture; // 1-based cube render texture; 0 none
    int envMap;        // 1-based environment map; 0 none
};

constexpr unsigned MTL_NODE_SKINNED = 0x2000;
constexpr unsigned MTL_NODE_MORPHED = 0x10000;
struct MtlNode {
    unsigned flags;
    float world[16];
};

// The groove and wetness alpha textures of a track layer block.
struct MtlTrackLayers {
    GLuint groove;
    GLuint wetness;
};

constexpr int MTL_CHUNK_STATIC = 0x1;
constexpr int MTL_CHUNK_WET = 0x2;
constexpr int MTL_CHUNK_LAYERS = 0x4;
constexpr int MTL_CHUNK_TERRAIN = 0x8;
// The view's shadow mask is known to hold "lit" wherever the chunk shows:
// its shadowed passes would multiply by one.
constexpr int MTL_CHUNK_MASK_LIT = 0x10;
struct MtlChunk {
    const MtlInstance* instance;
    int flags;
    const MtlMaterialDef* def;
    const MtlNode* node;          // may be null
    const MtlTrackLayers* layers; // with MTL_CHUNK_LAYERS
    GLuint maskTexture;           // terrain layer mask
    GLuint coverageTexture;       // terrain deformation coverage
    int drawClass;                // 0 opaque, 1 alpha-tested, 2 blended
    const MeshBuffer* buffer;
    MtlRange range;
};

struct MtlView {
    float viewMatrix[16];
    float worldToScreen[16];
    int noWetReflection;
};

// The render statistics the dispatcher counts; the frame render resets the
// counters, the distinct-texture array stays between frames.
struct RenderStats {
    int enabled;
    int batches[3]; // opaque, alpha-tested, blended
    int heightmapBatches;
    int textureSwitches;
    GLuint lastTexture;
    int distinctCount;
    int distinctCapacity;
    GLuint* distinct;
    int textures[3];
};
extern RenderStats gRenderStats;
// Zeroes the counters and empties the list, keeping its array.
void MtlResetStats();
void MtlFreeStats();

// View-render flags the dispatcher takes.
constexpr int RVF_NO_SHADOW_MASK = 1;
constexpr int RVF_SIMPLE_MATERIALS = 8;

// Draws one chunk. The caller has loaded the modelview matrix and GL light 0
// for it and turns the depth test back on afterwards.
void MtlDrawChunk(const MtlChunk* chunk, const DrawMaterial* material, const MtlView* view, int noShadowMask,
                  int simpleMaterials);
