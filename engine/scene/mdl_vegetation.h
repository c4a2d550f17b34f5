// Vegetation sprites: small billboards scattered over triangles and drawn
// anew every frame from two seeds per triangle, so nothing is stored per
// sprite and each one comes back in the same place with the same size and
// picture. The generator, the sprite routine and the quad batches here serve
// the MAP file's vegetation groups (below), the generated vegetation on the
// track surface (mdl_vegetation_gen.h) and the terrain's cells.
#pragma once

#include "engine/render/gl_buffers.h"
#include "engine/scene/mdl_file.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/scn_view.h"

#include <cstdint>

// One source triangle of sprites.
struct VegetationTriangle {
    float corners[3][3];
    float u[3], v[3]; // map coordinates of the corners
    float area;       // half the cross-product length
    float normal[3];  // (c2 - c0) x (c1 - c0), normalised
    float centroid[3];
    uint32_t seed1, seed2;
    float distance; // to the camera, set while drawing
};

// A node of a triangle tree: node 0 is the root, children are 1-based.
struct VegetationNode {
    float boxMin[3], boxMax[3];
    int32_t child[2];
    int32_t firstTriangle, triangleCount;
};

// ---- The generator (multiply-with-carry) ----

struct VegRandom {
    uint32_t z, w;
};
inline void VegRandomSeed(VegRandom* r, uint32_t seed1, uint32_t seed2)
{
    r->z = seed1;
    r->w = seed2;
}
inline uint32_t VegRandomNext(VegRandom* r)
{
    r->z = 36969u * (r->z & 0xFFFFu) + (r->z >> 16);
    r->w = 18000u * (r->w & 0xFFFFu) + (r->w >> 16);
    return (r->z << 16) + r->w;
}
inline float VegFraction(uint32_t value)
{
    return static_cast<float>(value) * 2.328306437e-10f;
}

// A triangle never gets more sprites than this, whatever its area and the
// density say: a damaged or careless file would otherwise stall a frame.
constexpr int VEG_MAX_SPRITES_PER_TRIANGLE = 4096;

// Sprites of one triangle at distance d: ceil(area x density x fade), the
// fade running from 1 below near to 0 at far; 0 when below 1 or not a number.
int VegSpriteCount(float area, float density, float distance, float nearDistance, float farDistance);

// int(size x coordinate); 0 for a coordinate no int can hold (a damaged
// file's), which would not convert.
inline int VegTexel(float coordinate, int size)
{
    const float f = static_cast<float>(size) * coordinate;
    return f > -1.0e9f && f < 1.0e9f ? static_cast<int>(f) : 0;
}
// Map lookup, repeating outside [0, 1): width and height are powers of two.
inline int VegMapIndex(int width, int height, int widthShift, float u, float v)
{
    return ((VegTexel(v, height) & (height - 1)) << widthShift) + (VegTexel(u, width) & (width - 1));
}
// log2 of a power of two.
int VegLog2(int powerOfTwo);

// One sprite that passed the far test (and the density test of its user).
struct VegSprite {
    float point[3];
    float u, v; // map coordinate at the point
    float height, halfWidth;
    int picture; // 0..3
};

struct VegSpriteShape {
    float nearDistance, farDistance;
    float density;
    float height, heightVariation, width, widthVariation;
    float camera[3];
    // Each user's own density test, only where it has a map or grid: it
    // takes its steps from the generator itself (a random byte is the top 8
    // bits of one) and says whether the sprite stays. Null keeps every one
    // and spends no step.
    int (*keep)(const void* context, float u, float v, VegRandom* random);
    const void* context;
};

// Where the two fractions of a sprite's first two steps put it: its point
// and map coordinate. A triangle folds them into barycentric weights; the
// terrain's cells spread them over the cell's rectangle.
using VegPlaceFn = void (*)(const void* source, float a, float b, VegSprite* sprite);

// count sprites from the seeds in the fixed step order: two steps placed by
// place, then the height fraction, the width fraction and the picture (the
// top two bits); a sprite beyond far is skipped with those steps spent; then
// the user's density test. emit is called for every survivor.
void VegSprites(uint32_t seed1, uint32_t seed2, int count, const VegSpriteShape* shape, VegPlaceFn place,
                const void* source, void (*emit)(void* context, const VegSprite* sprite), void* emitContext);

// The triangle's sprites: count by its area, density and distance, placed
// at a x c0 + b x c1 + (1 - a - b) x c2 after folding a + b > 1. Returns the
// candidate count.
int VegTriangleSprites(const VegetationTriangle* triangle, const VegSpriteShape* shape,
                       void (*emit)(void* context, const VegSprite* sprite), void* emitContext);

// The random byte of a density step: the top 8 bits of the next value.
inline uint32_t VegRandomByte(VegRandom* r)
{
    return VegRandomNext(r) >> 24;
}

// Fills area, normal and centroid from the corners.
void VegTriangleFinish(VegetationTriangle* triangle);

// ---- Quad batches in a dynamic buffer of 1000 quads ----

constexpr int VEG_BATCH_QUADS = 1000;

// What a quad carries besides its corners: colour (RGBA bytes), normal and
// the two foot points, in the 48-byte layout; the 20-byte one takes only
// positions and texture coordinates.
struct VegQuad {
    float corners[4][3]; // bottom-left, top-left, top-right, bottom-right
    int picture;
    uint8_t colour[4];
    float normal[3];
    float footLeft[3], footRight[3];
};

struct VegBatch {
    MeshBuffer* buffer;
    uint8_t* base; // mapped or client block; null while nothing is queued
    int quads;
    int drawnQuads; // over the whole draw, for tests and statistics
};

// Makes the shared buffer of the layout (VERTEX_LAYOUT_TRACK_LAYER or
// VERTEX_LAYOUT_DYNAMIC_20) and its fixed quad indices; 1 when it cannot.
int VegBufferCreate(MeshBuffer* buffer, int layout);
void VegBufferCreateGl(MeshBuffer* buffer);
void VegBufferReleaseGl(MeshBuffer* buffer);
void VegBufferFree(MeshBuffer* buffer);
// A group's four-picture texture (packed, kind 0) made once as a GL texture;
// released by VegPicturesRelease.
void VegPicturesCreate(unsigned int* texture, int32_t width, int32_t height, const uint8_t* data, int32_t length);
void VegPicturesRelease(unsigned int* texture);

void VegBatchBegin(VegBatch* batch, MeshBuffer* buffer);
// Queues a quad; a full batch is uploaded and drawn first.
void VegBatchAdd(VegBatch* batch, const VegQuad* quad);
// Uploads and draws what is queued.
void VegBatchFlush(VegBatch* batch);

// A hook the tests set to see every quad as it is written.
extern void (*gVegQuadHook)(const VegQuad* quad);

// ---- The MAP file's vegetation groups ----

struct VegetationGroup {
    int32_t triangleCount;
    VegetationTriangle* triangles;
    int32_t nodeCount;
    VegetationNode* nodes;
    float density, height, heightVariation, width, widthVariation;
    int32_t textureWidth, textureHeight, textureLength;
    uint8_t* textureData; // packed, kind 0
    unsigned int texture;
    int32_t colourWidth, colourHeight, colourShift;
    uint8_t* colourMap; // RGBA bytes per texel; null without
    int32_t densityWidth, densityHeight, densityShift;
    uint8_t* densityMap; // null without
};

struct TrackVegetation {
    int32_t groupCount;
    VegetationGroup* groups;
    MeshBuffer buffer; // 4000 vertices of 48 bytes, shared by the groups
    int32_t listSize;  // the largest group's triangle count
    VegetationTriangle** list;
};

// The vegetation block at the file position into *out: 0 read, 1 no groups
// (no vegetation), 2 a block that cannot be read (the load fails).
int MdlTrackReadVegetation(TrackVegetation** out, MdlFile* file);
void MdlTrackFreeVegetation(MapTrack* track);
// Textures and the shared buffer: after loading and at context re-creation;
// deleted at context loss.
void MdlTrackCreateVegetationBuffers(MapTrack* track);
void MdlTrackReleaseVegetationBuffers(MapTrack* track);
// Draws the groups in the view: 0, or 1 without groups.
int MdlTrackDrawVegetation(TrackVegetation* vegetation, SceneView* view, unsigned int shadowTexture);

// The groups' density test: the map at (u, v) lets the sprite through when
// it is at least the random byte.
int VegGroupKeeps(const VegetationGroup* group, float u, float v, uint32_t randomByte);

// Near and far of the file groups for a field of view in degrees.
void VegGroupDistances(float fovDegrees, float height, float heightVariation, float* outNear, float* outFar);
