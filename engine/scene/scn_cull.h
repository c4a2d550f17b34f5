// Culling and the draw list: a view's frustum (planes, corners and the
// world-to-screen matrix), box tests against it, the collection of visible
// chunks into the one global draw list with each instance's LOD chosen by its
// projected size, the draw-list order and the render statistics.
#pragma once

#include "engine/scene/mdl_records.h"
#include "engine/scene/scn_view.h"

#include <cstddef>

// Builds the view's frustum once (returns at once when built), with the
// aspect of the current render target.
void ScnBuildFrustum(SceneView* view);
// The same with an explicit target aspect (width / height).
void ScnBuildFrustumAspect(SceneView* view, float targetAspect);
// Width / height of the current render target; 4/3 without one.
float ScnTargetAspect();

// 1 when the box (local coordinates under the row-major world matrix) lies
// wholly outside one plane of the view's frustum.
int ScnBoxOutsideFrustum(const float* worldMatrix, const Vec3* boxMin, const Vec3* boxMax, const SceneView* view);
int ScnAabbOutsideFrustum(const Vec3* boxMin, const Vec3* boxMax, const SceneView* view);

// The global draw list. Appends grow it (amortised) when it is full.
struct DrawList {
    MeshChunk** chunks;
    int count;
    int capacity;
};
extern DrawList gDrawList;
// Makes room for at least extra more entries; 1 when memory runs out.
int ScnReserveDrawList(int extra);
void ScnClearDrawList();
void ScnFreeDrawList();
int ScnAppendChunk(MeshChunk* chunk);

// The flat items a track's shadow-mask pass draws, collected per view.
struct FlatList {
    FlatItem** items;
    int count;
    int capacity;
};
extern FlatList gFlatList;
void ScnClearFlatList();
void ScnFreeFlatList();
// Appends the flat items of the visible flat groups of the track's flat-pass
// mesh, from 1-based group; 1 when that group is outside.
int ScnCollectTree(MapTrack* track, int group, const SceneView* view);
// Order of flat items by flat texture number: -1, 0 or 1.
int ScnCompareByTexture(const FlatItem* a, const FlatItem* b);

// The chunk's texture key and class (0 opaque, 1 alpha-tested, 2 blended).
void ScnChunkSortKey(const MeshChunk* chunk, int* key, int* drawClass);
// The dispatcher's hook: the texture and flags of an instance's 1-based
// material slot; 1 when it has none.
int ScnSlotTexture(const MtlInstance* instance, int slot, GLuint* texture, int* flags);
// Appends the chunks of visible groups of a track group tree, from 1-based
// group; 1 when that group is outside.
int ScnCollectNode(TrackGroup* groups, int groupCount, int group, const SceneView* view);
// Sends the working pixels of the instance's changed editable textures. The
// frame sends them all before it draws; collection sends what changed since.
void ScnSendEditable(ModelInstance* instance);
// Appends the chunks of every instance of the class (0 plain, 1 first
// background layer, 2 second background layer) and picks their LODs.
void ScnCollectInstances(SceneView* view, int environmentOnly, int instanceClass, int mirrorKey, float lodScale);
// The projected-size measure m of an instance at distance d with bounding
// radius r under a camera of fov degrees; collection skips m > 400.
float ScnProjectedMeasure(float d, float r, float fov, float lodScale);
// The LOD index for measure m: the last level whose switch value is below m.
int ScnSelectLod(const ModelInstance* instance, float m);

// Comparators over draw-list entries: -1 when a goes first, else 1.
int ScnCompareByKeyDepth(const void* a, const void* b);
int ScnCompareDrawOrder(const void* a, const void* b);
using ScnComparator = int (*)(const void*, const void*);
// Quicksort over [first, end) of elements of size bytes; not stable.
void ScnSortRange(void* first, void* end, size_t size, ScnComparator cmp);
void ScnSortList(void* array, size_t count, size_t size, ScnComparator cmp);
// Sorts the draw list by key then depth, sets the group depths and sorts it
// again in draw order.
void ScnSortDrawList();

// Render statistics: the overlay switch, and its query. The query returns 1
// with nothing written while statistics are off, and 1 without the texture
// split when the split does not add up to the distinct-texture count.
int ScnEnableStats(int on);
int ScnQueryStats(int* triangles, int batches[3], int* heightmapBatches, int* textureSwitches, int textures[3]);
// Zeroes the counters at the start of a frame.
void ScnResetStats();
// Adds the triangle counts of every draw-list entry.
void ScnCountListTriangles();
extern int gRenderTriangles;
