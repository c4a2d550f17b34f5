// Trails: fixed-capacity sets of textured quads laid on the ground along a
// path (skid marks, wakes, the racing-line guide). The game owns the order
// of the segments and writes slots by index; each segment joins the
// cross-sections of its two ends, so neighbours meet without gaps. Given the
// track's box, a set files its segments into a tree of cells and draws only
// the cells inside the view.
#pragma once

#include "engine/render/gl_buffers.h"
#include "interface/fx_records.h"

#include <cstdint>

constexpr int FX_TRAIL_SETS = 10;
// A tree of more nodes than this is refused: its cell size is far too small
// for its box (or the split would never end).
constexpr int FX_TRAIL_MAX_NODES = 1 << 20;

// The game's record for one segment: TrailPoint of interface/fx_records.h.
static_assert(sizeof(TrailPoint) == 88, "trail point record");

struct TrailQuad {
    int used;
    float corners[4][3]; // start + side, start - side, end + side, end - side
    uint32_t startColour, endColour;
    float startUp[3], endUp[3];
    float uv[4][2];
    int prev, next; // cell list, -1 at the ends
    int cell;       // node filed in, -1 for none
};

struct TrailNode {
    int leaf;
    float corners[8][3]; // min to max, x fastest
    int children[8];     // slot 4i + 2j + k; -1 empty
    int parent;
    int count; // segments filed in the subtree
    int head;  // first segment of a leaf's list, -1 for none
};

struct TrailSet {
    int used;
    int capacity;
    TrailQuad* segments;
    int width, height;
    uint8_t* pixels; // RGBA rows bottom first
    GLuint texture;
    int overrideOn;
    uint32_t overrideColour;
    float textureLength;
    int disabled;
    int skip;
    int hasBox;
    float boxMin[3], boxMax[3];
    float cellSize;
    TrailNode* nodes;
    int nodeCount;
    MeshBuffer buffer;
    int drawnVertices, drawnTriangles;
};

struct SceneView;

// 0 with set number 1..10; 1 when all are used, the capacity is below 1,
// the image cannot be read, the cell size is not positive and finite or the
// tree would pass FX_TRAIL_MAX_NODES. boxMin and boxMax are both given or
// both null.
int FxTrailCreate(int* outSet, int capacity, const char* texturePath, float textureLength, const float* boxMin,
                  const float* boxMax, float cellSize, int skip);
int FxTrailDelete(int set);
// Writes slot 0..capacity - 1 from point, or clears it when point is null.
// 1 for a slot outside, or a segment whose midpoint lies in no cell (it is
// then not drawn).
int FxTrailAddPoint(int set, int slot, const TrailPoint* points);
// Clears every slot and writes 0..count - 1 (count cut to the capacity).
int FxTrailSetPoints(int set, int count, const TrailPoint* points);
int FxTrailEnable(int set, int enable);
int FxTrailSetColour(int set, uint32_t colour);
// The set of a number; null for none.
const TrailSet* FxTrailGet(int set);
// Slot indices the draw would append for the view, in order; the count.
int FxTrailCollect(int set, const SceneView* view, int* slots, int capacity);
// Draws every enabled set; skip-flagged sets stay out when passFlag is set.
void FxTrailDrawAll(const SceneView* view, GLuint shadowTexture, int passFlag);
void FxTrailReleaseAll();
void FxTrailRecreateAll();
void FxTrailDeleteAll();
