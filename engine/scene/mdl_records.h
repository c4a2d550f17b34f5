// The records the model readers fill: registered textures and paint lists,
// shared mesh data, materials, levels with their node trees and chunks,
// material slots, track data, model instances, resources and animation sets.
// Each builds on the renderer's own view of it (MtlTexture, MtlMaterialDef,
// MtlChunk, MtlNode, MtlInstance, MtlTrackWet) so that a field lives once.
#pragma once

#include "engine/core/maths.h"
#include "engine/render/gl_buffers.h"
#include "engine/render/mtl_draw.h"
#include "engine/render/rt_stack.h"

#include <cstdint>

constexpr int MDL_NAME_SIZE = 100;
constexpr int MDL_PATH_SIZE = 260;
constexpr int MDL_MAX_LODS = 5;
constexpr int MDL_MAX_MORPHS = 5;
constexpr int MDL_MAX_INFLUENCES = 10;
constexpr int MDL_MAX_PAINT_FILES = 10;

// Texture flags.
constexpr int MDL_TEX_NO_BUDGET = 0x10;
constexpr int MDL_TEX_MIRROR = 0x20;
constexpr int MDL_TEX_EDITABLE = 0x40;
constexpr int MDL_TEX_NO_COMPRESS = 0x80;
constexpr int MDL_TEX_NO_COMPRESS2 = 0x100;
constexpr int MDL_TEX_CLAMP_S = 0x200;
constexpr int MDL_TEX_CLAMP_T = 0x400;
constexpr int MDL_TEX_REFLECTION = 0x800;
constexpr int MDL_TEX_SCREEN_LIVE = 0x1000;

struct TextureFrame {
    GLuint texture; // first: MtlTexture steps through frames by stride
    int32_t dataSize;
    uint8_t* data;
    int32_t kind; // TexPackedKind
    uint8_t stamp[16];
    int32_t paintSource; // 1-based PaintEntry, 0 = the model file
};

// A stamp of an editable texture: a picture cut into frames side by side,
// or the positioned patches of a frame file.
struct StampImage {
    int32_t kind; // STAMP_IMAGE 0, STAMP_FRAMES 1
    int32_t frameCount;
    int32_t width, height; // image kind
    int32_t frameWidth;    // image kind
    int32_t dataSize;      // bytes of data
    uint8_t* data;         // image: pixels, rows bottom-up; frame file: the records
};

// One registered texture; gl is what the draw passes read (flags, base
// texture, frames).
struct TextureEntry {
    MtlTexture gl;
    char name[MDL_NAME_SIZE];
    int32_t width, height;
    int32_t dataSize;
    uint8_t* data;
    int32_t kind;
    uint8_t stamp[16];
    TextureFrame* frames; // gl.frameCount of them
    GLuint pixelBuffer;
    uint32_t* basePixels;
    uint32_t* workPixels;
    // What the GL texture holds of workPixels, so that stamps laid again
    // with the same result send nothing (null until the first upload).
    uint32_t* sentPixels;
    int32_t changed;
    int32_t stampCount;
    StampImage* stamps;
    int32_t uploaded;
    int32_t budgetWidth, budgetHeight;
    int32_t refCount;
    TextureEntry* prev;
    TextureEntry* next;
};

struct TextureDescFrame {
    uint8_t stamp[16];
    int32_t paintSource;
};

struct TextureDesc {
    int32_t flags;
    char name[MDL_NAME_SIZE];
    int32_t width, height;
    uint8_t stamp[16];
    int32_t frameCount;
    TextureDescFrame* frames;
};

struct PaintEntry {
    char name[MDL_NAME_SIZE];
    int32_t width, height;
    uint8_t stamp[16];
    int32_t file;     // 0-based file number in the list
    int32_t position; // of the entry's size word
};

struct PaintList {
    int32_t fileCount;
    int files[MDL_MAX_PAINT_FILES];
    int cacheIndex[MDL_MAX_PAINT_FILES];
    int32_t entryCount;
    PaintEntry* entries;
};

// Shared vertex and triangle data of one (file, scene) pair.
struct MeshData {
    char file[MDL_PATH_SIZE];
    char scene[MDL_NAME_SIZE];
    int32_t refCount;
    int32_t layout;
    int32_t vertexCount;
    float* positions;   // 3 per vertex
    float* colours;     // 4
    uint32_t* lit;      // 1
    float* uv[4];       // 2 each; sets 3 and 4 for the track layouts only
    float* normals;     // 3
    float* tangents;    // 4
    uint8_t* skinBlock; // deformed positions, normals, tangents, node starts
    float* skinPositions;
    float* skinNormals;
    float* skinTangents;
    int32_t* skinStarts;
    uint8_t* morphBlock;
    float* morphPositions;
    float* morphNormals;
    float* morphTangents;
    int32_t* morphStarts;
    int32_t triangleCount;
    int32_t* triangles; // 3 per triangle
    int32_t created;
    int32_t dynamic;
    MeshBuffer buffer;
    MeshData* prev;
    MeshData* next;
};

// The 56-byte material record of model and track files.
struct MaterialDef {
    MtlMaterialDef draw; // flags, ambient, diffuse, extra and gloss slots
    int32_t words[4];    // stored as read
    int32_t texture;     // file: 1-based texture; loaded: 1-based slot
};
constexpr int MDL_MATERIAL_FILE_SIZE = 56;

struct MeshChunk {
    MtlChunk draw;                      // flags (as read), range and the run-time fields
    int32_t material;                   // 0-based into the level's or track's materials
    int32_t firstTriangle, firstVertex; // working copies
    float centre[3];
    float facing[3];
    // Draw-list order, written by collection for each pass.
    int32_t textureKey;
    float depth;      // squared distance of the centre from the camera
    float groupDepth; // depth of the nearest chunk with the same key
    int32_t groupNumber;
};
constexpr int MDL_CHUNK_FILE_SIZE = 24;

struct SkinVertex {
    float position[3];
    float normal[3];
    float tangent[4];
    int32_t influences;
    int32_t node[MDL_MAX_INFLUENCES];
    float weight[MDL_MAX_INFLUENCES];
};
static_assert(sizeof(SkinVertex) == 124, "skin vertex record of the model file");

struct MorphTarget {
    int32_t keyCount;
    float* positions; // keyCount x deformed vertices x 3
    float* normals;
    float* tangents; // x 4
    float* times;    // keyCount
};

constexpr unsigned MDL_NODE_BIND = 0x800;

struct ModelNode {
    MtlNode draw; // flags, world matrix
    char name[MDL_NAME_SIZE];
    Mat4 local;
    Mat4 bind;
    int32_t parent; // 1-based, 0 root
    int32_t childCount;
    int32_t* children; // 0-based
    int32_t chunkCount;
    MeshChunk* chunks;
    int32_t deformCount;
    int32_t deformFirst;
    SkinVertex* skin;
    int32_t morphCount;
    MorphTarget morphs[MDL_MAX_MORPHS];
    float morphValue;
    int32_t morphCurrent;
    float box[6];
    // Run-time node state of the per-frame update.
    float angles[3]; // degrees about X, Y, Z with MDL_NODE_MOTION
    float offset[3]; // added to the translation with MDL_NODE_MOTION
    Mat4 work;       // working local matrix the world matrix is built from
    Mat4 drawMatrix;
    Mat4 bone; // world x bind with MDL_NODE_BIND
    Mat4 lockMatrix;
    Mat4 lockReference;
    int32_t values[3];
    int32_t morphCyclic;
    int32_t limitsOn;
    float limits[6];
};

struct ModelLod {
    float switchDistance;
    int32_t materialCount;
    MaterialDef* materials;
    int32_t nodeCount;
    ModelNode* nodes;
    MeshData* mesh;
    int cacheIndex;
    int32_t rootCount;
    int32_t* roots;
    int32_t* nodeMap; // later levels: 0-based level-0 node, -1 none
    MeshBuffer ownBuffer;
    MeshBuffer* deformBuffer;                       // &ownBuffer when the level deforms, else null
    int32_t matricesDone, skinnedDone, morphedDone; // per-frame marks
};

struct MaterialLayer {
    MaterialShading* shading;
    MaterialDef def;
    TextureEntry* texture;
    int32_t borrowed;
    int32_t frame;
    float colour[3];
};

struct MaterialSlot {
    TextureEntry* texture;
    int32_t borrowed;
    int32_t frame;
    MaterialShading* shading;
    float emission[3];
    int32_t uvOffsetOn;
    float uvOffset[2];
    int32_t layerCount;
    MaterialLayer* layers;
};

// One chunk or flat group of a track's group trees.
struct TrackGroup {
    float boxMin[3], boxMax[3];
    int32_t child[2]; // 1-based in the same list, 0 none
    int32_t words[2];
    int32_t itemCount;
    MeshChunk* chunks;      // chunk groups
    struct FlatItem* flats; // flat groups
};
constexpr int MDL_GROUP_FILE_SIZE = 44;

struct FlatItem {
    int32_t texture; // 1-based flat texture, 0 none
    int32_t firstTriangle, triangleCount, firstVertex, vertexCount;
};

struct FlatTexture {
    GLuint texture;
    int32_t width, height, size;
    uint8_t* data;
};

struct GroundCell {
    float boxMin[3], boxMax[3];
    int32_t child[2];
    int32_t triangleCount, firstTriangle;
};
static_assert(sizeof(GroundCell) == 40, "ground cell record of the track file");

struct LightVolume {
    float boxMin[3], boxMax[3];
    int32_t cells[3];
    float cellSize[3];
    int32_t nodeCount;
    int32_t (*nodes)[8];
    int32_t root;
    int32_t dataSize;
    uint8_t* data;
};

struct LayerSourceMesh {
    int32_t vertexCount;
    float* positions;
    float* uv[3];
    float* colours;
    float* normals;
    float* tangents;
    int32_t triangleCount;
    int32_t* triangles;
    int32_t* triangleWords[2];
};

struct TrackTerrain;
struct TrackVegetation;
struct GeneratedVegetation;
struct TrackLayers;
struct TrackObjects;

constexpr int MDL_FLAT_BLOCK_TRIANGLES = 32;

struct MapTrack {
    MtlTrackWet wet;
    int32_t materialCount;
    MaterialDef* materials;
    MeshData main;
    int32_t groupCount;
    TrackGroup* groups;
    TrackVegetation* vegetation;
    int32_t flatVertexCount;
    float* flatPositions;
    float* flatUvs;
    int32_t flatTriangleCount;
    int32_t* flatTriangles;
    int32_t flatTextureCount;
    FlatTexture* flatTextures;
    int32_t flatGroupCount;
    TrackGroup* flatGroups;
    // The box of each run of MDL_FLAT_BLOCK_TRIANGLES flat triangles (min
    // then max), for drawing only the few runs of a group a shadow reaches.
    int32_t flatBlockCount;
    float* flatBlockBoxes;
    MeshBuffer flatBuffer;
    int32_t groundVertexCount;
    float* groundVertices;
    int32_t groundTriangleCount;
    int32_t* groundTriangles;
    int32_t cellCount;
    GroundCell* cells;
    MeshData second;
    int32_t secondGroupCount;
    TrackGroup* secondGroups;
    LightVolume light;
    LayerSourceMesh layerSource;
    TrackLayers* layers;           // the layer mesh and blocks once built
    TrackObjects* objects;         // animated scenery and the wind
    RenderTarget wetReflection[2]; // 512 x 256 with depth, 256 x 128 without
    // Sprites over the layer source mesh: the marbles.
    GeneratedVegetation* generated;
};

struct InstanceMirror {
    TargetSet target; // the render texture
    int32_t width, height;
    float extent;
    Mat4 matrix; // in its node's frame
    int32_t slot;
    int32_t node;
    // Placed by the frame render: node world x matrix, and its inverse.
    Mat4 world, worldInverse;
};

struct DisplayRect {
    float width, height;
    float matrix[16];
    float uMin, uMax, vMin, vMax;
    int32_t group;
};

struct LiveScreen {
    TargetSet target; // the render texture
    int32_t width, height;
    int32_t rectCount;
    DisplayRect* rects;
    int32_t slot;
    int32_t display;
    float fov;
    Mat4 camera;
    float nearDistance, farDistance;
    float refreshRate;
    int32_t lastImage; // the image shown, 0 for the embedded one
    int32_t due;       // a new image is due this frame
};

struct InstanceAnimation;
struct IkAttachment;

constexpr int MDL_MAX_MIRRORS = 4;
constexpr int MDL_MAX_SCREENS = 10;

struct ModelInstance {
    MtlInstance draw; // kind, flags, world, track wetness, alpha, light, textures
    // What collection reads of every instance each view stays together here,
    // ahead of the rarely read name and tables.
    float skyYaw, skyHeight, skyParallax;
    int32_t parent;
    int32_t parentNode;
    Vec3 boxMin, boxMax;
    Vec3 centre;
    float radius;
    int32_t hiddenInView;
    int32_t onlyInView;
    MapTrack* track;
    int32_t currentLod;
    int32_t lodCount;
    ModelLod* lods[MDL_MAX_LODS];
    int32_t slotCount;
    MaterialSlot* slots;
    int32_t animCount;
    InstanceAnimation* anims;
    int32_t blendSlotCount;
    float* blendWeights;
    int32_t activeCount;
    InstanceAnimation** active;
    int32_t ikFar;
    int32_t attachCount;
    IkAttachment* attachments;
    Vec3 lightColour;
    Mat4 lightMatrix;
    int32_t lightSampleTaken;
    int32_t mirrorCount;
    InstanceMirror mirrors[MDL_MAX_MIRRORS];
    int32_t screenCount;
    LiveScreen screens[MDL_MAX_SCREENS];
    TrackTerrain* terrain;
    char name[256];
    int trackCacheIndex;
    int32_t primitive; // 1: a cylinder of MdlCreateCylinder (reshapable)
    int32_t bumpHeld;  // the slots' bump programs are taken in this context
};

// Animation sets (ANM).
struct AnimKey {
    float rotation[4];
    float position[3];
};
static_assert(sizeof(AnimKey) == 28, "key record of the animation file");

struct AnimTrack {
    char node[MDL_NAME_SIZE];
    AnimKey* keys; // frameCount of them
    float trackWeight;
};

struct Animation {
    char name[MDL_NAME_SIZE];
    int32_t frameCount;
    int32_t trackCount;
    AnimTrack* tracks;
};

struct AnimationSet {
    int32_t count;
    Animation* animations;
};

// Model resources.
struct ResourceTexture {
    MaterialDef layerDef;
    int32_t isPrivate;
    TextureDesc desc; // private copies
    int32_t dataSize;
    uint8_t* data;
    int32_t* frameSizes;
    uint8_t** frameData;
    TextureEntry* entry; // registered
    MaterialShading* shading;
    int32_t layerCount;
    ResourceTexture* layers;
};

struct ResourceLevel {
    char scene[MDL_PATH_SIZE];
    float switchDistance;
    int32_t nodeCount;
    ModelNode* nodes;
    int32_t materialCount;
    MaterialDef* materials;
    MeshData mesh; // own arrays; never in the shared list
};

struct ModelResource {
    char path[MDL_PATH_SIZE];
    char path2[MDL_PATH_SIZE];
    int32_t word;
    float box[6];
    int32_t levelCount;
    ResourceLevel* levels[MDL_MAX_LODS];
    int32_t textureCount;
    ResourceTexture* textures;
};
