// A track's terrain: a grid of 16-bit height samples around the circuit,
// painted with stacked material layers, cut into square patches that each
// view draws at a level of detail of its own. This module reads the terrain
// block of an "MP2" file, chooses the patches' levels per view, fills the
// pool of patch vertex buffers once per frame, answers height queries and
// owns the GPU buffers. A caller may dig into the heights through the
// deformation overlay (mdl_terrain_overlay.cpp).
#pragma once

#include "engine/render/mtl_draw.h"
#include "engine/scene/mdl_file.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/scn_view.h"

#include <cstdint>

// Levels of detail a terrain block may ask for: level L - 1 halves the
// samples per side L - 1 times.
constexpr int TERRAIN_MAX_LEVELS = 12;
// Deepest patch quadtree taken; deeper ones are damage.
constexpr int TERRAIN_MAX_TREE_DEPTH = 64;
// Vertex layout 0 (position, two UV sets, colour, normal, tangent).
constexpr int TERRAIN_VERTEX_BYTES = 60;

struct TerrainLayer {
    MaterialDef material;
    int32_t frameCount;
    TextureEntry** textures;    // per frame
    MaterialShading** shadings; // per frame, may be null
    float repeatU, repeatV;     // repetitions over the whole terrain
    int32_t maskWidth, maskHeight;
    uint8_t* mask;   // one byte per texel, null without a mask
    float thickness; // depth of material the layer stands for
    int32_t currentFrame;
    GLuint maskTexture;
    // Deformation overlay: one byte per grid cell, 255 intact.
    uint8_t* coverage;
    GLuint coverageTexture;
};

struct TerrainPatch {
    int32_t id;
    int32_t startColumn, startRow;
    float originX, originZ;
    int32_t lightmap; // 1-based, 0 none
    float lightmapU, lightmapV, lightmapUSize, lightmapVSize;
    float minY, maxY, heightError;
    // Run-time.
    float borderLow[4]; // first column, first row, last row, last column
    float dugDepth;
    float levelValue;
    int32_t needed;
    int32_t level;
    int32_t dirty;
    int32_t slot; // 1-based, 0 none
};
constexpr int TERRAIN_PATCH_FILE_SIZE = 52;

struct TerrainNode {
    int32_t leaf;     // 1-based patch, 0 inner node
    int32_t child[4]; // 1-based, 0 none
    float boxMin[3], boxMax[3];
};
static_assert(sizeof(TerrainNode) == 44, "quadtree node record of the terrain block");

struct TerrainLightmap {
    int32_t width, height, length;
    uint8_t* data; // DXT1
    GLuint texture;
    // Texture coordinates (u0, v0, u1, v1) of the box around its texels
    // that are not white, a texel of filtering added; u0 >= u1 when all are
    // white: only those can leave the shadow mask anything but lit.
    float dark[4];
};

// The terrain's own plants: sprites of the shared generation over cells of
// the grid, on one layer.
struct TerrainPlantCell {
    float rect[9]; // x start, z start, x size, z size, u start, v start, u size, v size, area
    float centroid[3];
    uint32_t seed[2];
};
static_assert(sizeof(TerrainPlantCell) == 56, "plant cell record of the terrain block");

struct TerrainPlantGroup {
    int32_t layer;
    float shape[5]; // density, height, height variation, width, width variation
    int32_t textureWidth, textureHeight, textureLength;
    uint8_t* texture; // packed, kind 0
    int32_t colourWidth, colourHeight;
    uint8_t* colourMap;
    int32_t densityWidth, densityHeight;
    uint8_t* densityMap;
    int32_t cellCount;
    TerrainPlantCell* cells;
    int32_t nodeCount;
    TerrainNode* nodes; // leaf = 1-based cell
    int32_t root;
    unsigned int glTexture;
};

enum TerrainSlotState {
    TERRAIN_SLOT_FREE = 0,
    TERRAIN_SLOT_TO_FILL = 1,
    TERRAIN_SLOT_KEEP = 2,
};

struct TerrainSlot {
    int32_t baseLevel; // the finest level its buffer holds
    int32_t patch;     // 1-based, 0 empty
    int32_t level;
    int32_t state;     // TerrainSlotState
    MeshBuffer buffer; // layout 0, client block always kept
    int32_t vertexCount;
};

struct TerrainLevel {
    int32_t firstTriangle;
    int32_t triangleCount;
};

// One pass of one patch, collected per view by the layer drawing.
constexpr int TERRAIN_ITEM_ONE = 0;
constexpr int TERRAIN_ITEM_TWO = 1;
constexpr int TERRAIN_ITEM_FAR = 2;
struct TerrainDrawItem {
    int32_t patch;      // 0-based
    int32_t kind;       // TERRAIN_ITEM_*
    int32_t firstLayer; // the lower layer of a two-layer pass
    int32_t layer;      // the upper one for a two-layer pass
    int32_t position;   // in the patch's list, 0 = lowest drawn
    int32_t detail;     // 0 near, 1 middle, 2 far
    int32_t frame;      // texture frame (the far texture's index)
};

// Far textures: every layer baked over the whole terrain, one per frame.
constexpr int TERRAIN_MAX_FAR = 2;

struct TerrainTile {
    int32_t changed;
    float largestDepth;
};

struct TrackTerrain {
    int32_t columns, rows;
    uint16_t* baseHeights;
    uint16_t* heights; // the base heights, or the overlay's working copy
    float sizeX, sizeZ;
    float heightScale;
    float originX, originY, originZ;
    int32_t layerCount;
    TerrainLayer* layers;
    int32_t plantGroupCount;
    TerrainPlantGroup* plantGroups;
    int32_t patchSize; // N
    int32_t levelCount;
    float patchExtentX, patchExtentZ;
    int32_t patchCount;
    TerrainPatch* patches;
    uint8_t* presence; // [patch x layers + layer]
    uint8_t* coverage;
    int32_t nodeCount;
    TerrainNode* nodes;
    int32_t lightmapCount;
    TerrainLightmap* lightmaps;
    TerrainSlot* slots; // one per patch
    TerrainLevel levels[TERRAIN_MAX_LEVELS];
    int32_t indexCount;
    void* indices; // 16- or 32-bit
    int32_t indices16;
    GLuint indexBuffer;
    int32_t buffersMade;
    int32_t prepared;
    int32_t fills; // slots filled since load: what the tests and the bench watch
    // Deformation overlay.
    int32_t overlay;
    int32_t tileWidth, tileHeight, tilesAcross, tilesDown;
    TerrainTile* tiles;
    uint8_t* tileLayers; // [tile x layers + layer]
    uint8_t* dug;        // [patch x layers + layer]
    // Scratch of the preparation.
    int32_t* order;
    // Layer drawing: items of the last call (layers x patches at most).
    TerrainDrawItem* items;
    int32_t itemCount;
    int32_t farCount; // F
    MtlTexture far[TERRAIN_MAX_FAR];
    MeshBuffer plantBuffer; // 4000 vertices of 48 bytes, shared by the groups
    int32_t plantsDrawn;    // sprites of the last vegetation draw, for the tests
};

// Reads the terrain block at the file position into instance->terrain; 0,
// or 1 (nothing kept) for a block that does not check out.
int MdlTerrainRead(ModelInstance* instance, MdlFile* file, int version);
// The same from a terrain of its own (tests, tools): 0 or 1.
int MdlTerrainReadBlock(TrackTerrain** out, MdlFile* file, int version, int cacheIndex);
void MdlTerrainFree(ModelInstance* instance);
void MdlTerrainFreeTerrain(TrackTerrain* terrain);
int MdlTerrainCreateBuffers(TrackTerrain* terrain);
int MdlTerrainReleaseBuffers(TrackTerrain* terrain);

void MdlTerrainResetLod(TrackTerrain* terrain);
void MdlTerrainSelectLod(TrackTerrain* terrain, ModelInstance* instance, SceneView* view, float bias);
void MdlTerrainPreparePatches(TrackTerrain* terrain);

// Height of the terrain's working heights at (x, z): 0 inside its extent
// (bounds included), 1 outside or without terrain.
int MdlTerrainHeight(const TrackTerrain* terrain, float x, float z, float* outHeight);

// Drawing (mdl_terrain_draw.cpp). The base pass: depth, with the patch's
// lightmap where it has one. unlitLaid: the target holds everywhere what a
// patch without a lightmap draws, so those (drawn first) lay depth only.
void MdlTerrainDrawDepth(TrackTerrain* terrain, SceneView* view, const float* modelview, int unlitLaid);
// The layer passes of the main scene pass; flags 1 and 8 of the view render
// go on to the dispatcher.
int MdlTerrainDraw(TrackTerrain* terrain, ModelInstance* instance, SceneView* view, const float* modelview, int flags);
// Whether the eight corners of a shadow's reach all lie on one side of the
// node's box on some axis: the shadow cannot reach into it.
bool MdlTerrainOutOfReach(const TerrainNode& node, const Vec3* corners);
// Projected shadows on the terrain: the two-level objects multiplied, the
// single-level ones by the maximum.
void MdlTerrainDrawShadows(TrackTerrain* terrain, SceneView* view);
void MdlTerrainDrawShadowsMax(TrackTerrain* terrain, SceneView* view);
// The plants (mdl_terrain_plants.cpp).
int MdlTerrainDrawVegetation(TrackTerrain* terrain, SceneView* view, const float* lightDirection,
                             unsigned int shadowTexture);
// Far textures, made and deleted with the GPU resources.
void MdlTerrainCreateFarTextures(TrackTerrain* terrain);
void MdlTerrainReleaseFarTextures(TrackTerrain* terrain);
// The plants' textures and shared buffer.
void MdlTerrainCreateVegetationBuffers(TrackTerrain* terrain);
void MdlTerrainReleaseVegetationBuffers(TrackTerrain* terrain);
// The plants' density test at map coordinate (u, v): 1 keeps the sprite.
// Steps the generator only when a map asks for the random byte.
int MdlTerrainPlantKeeps(const TrackTerrain* terrain, const TerrainPlantGroup* group, float u, float v,
                         uint32_t (*next)(void*), void* random);
// The items of the patches in view, sorted as they are drawn; their count.
int MdlTerrainBuildItems(TrackTerrain* terrain, const SceneView* view);
// Where the layer passes hand their chunks: the dispatcher, or a test's
// recorder.
using TerrainChunkDispatch = void (*)(const MtlChunk*, const DrawMaterial*, const MtlView*, int, int);
extern TerrainChunkDispatch gTerrainDispatch;

// Deformation overlay, served as engine calls 142 and 143.
int MdlTrackCreateOverlay(int instance, int columns, int rows, int tileWidth, int tileHeight);
int MdlTrackUpdateOverlay(int instance, const uint16_t* depths, const uint8_t* changed);
int MdlTerrainCreateOverlay(TrackTerrain* terrain, int columns, int rows, int tileWidth, int tileHeight);
int MdlTerrainUpdateOverlay(TrackTerrain* terrain, const uint16_t* depths, const uint8_t* changed);
void MdlTerrainFreeOverlay(TrackTerrain* terrain);

// Distance from p to the box lo..hi (0 inside).
float MdlTerrainBoxDistance(const float* p, const float* lo, const float* hi);
