// Questions asked of a loaded track surface: the ground under a point
// (height, normal, surface class) for the vehicle models, where on the track
// a world point lies (section, centre distance, lateral offset), the ground
// at a track position, and the drag boxes an oriented box overlaps. Queries
// that find nothing leave their outputs as they were.
#pragma once

#include "engine/physics/track_surface.h"
#include "interface/world_records.h"

// What the box query reports for each drag box it overlaps.
struct BoxOverlap {
    uint64_t user; // the query box's user value
    int32_t kind;  // the drag box's kind and value
    float value;
    Mat4 frame;    // the query box's frame moved to the overlap's centre
    float size[3]; // overlap extent along the query box's local axes
};

// Called once per overlapped drag box with the overlap, the query box's frame
// and the overlap's centre in the world.
typedef void (*SrfBoxCallback)(const BoxOverlap* overlap, const Mat4* queryFrame, const Vec3* centre);

// Where (x, z) falls on the height grid: the sample corners (the second
// index stays on the last sample) and the bilinear weights between them.
// Shared by heights, ruts, ground classes and their slopes.
struct HeightGridCell {
    int ix, ix1, iz, iz1;
    float tx, tz;
    float w00, w10, w01, w11; // bilinear weights of the four corners

    // Bilinear sample of per-sample values given by at(column, row).
    template <typename At> float Sample(At at) const
    {
        return w00 * at(ix, iz) + w10 * at(ix1, iz) + w01 * at(ix, iz1) + w11 * at(ix1, iz1);
    }
};

// ---- Ground mesh and height grid ----

// Appends the mesh hits under (x, z) to the surface's hit scratch (at most
// SRF_MAX_HITS), walking the node tree from node (1-based).
// From the root it answers from the surface's cache of candidate triangles
// near recent points, with the same hits in the same order as the walk.
void SrfMeshCollectHits(TrackSurface* surface, int node, float x, float z);
// The same by walking the node tree, without the cache.
void SrfMeshWalkHits(TrackSurface* surface, int node, float x, float z);
// Appends a hit to the surface's hit scratch; dropped past SRF_MAX_HITS.
void SrfAddHit(TrackSurface* surface, float height, const float* normal, int32_t cls, SurfaceValue value);
// Whose ground queries follow: a vehicle's id (nonzero) gives it a cache slot
// of its own, 0 the shared slots. No effect without a cache.
void SrfCacheSetOwner(TrackSurface* surface, int key);
// Frees the cache and its owners' slots.
void SrfCacheFree(TrackSurface* surface);
// 1 with the mesh hit under (x, z) whose height is nearest to y (the later
// one on a tie); 0 when the surface has no node tree or nothing lies there.
int SrfMeshHitNearest(TrackSurface* surface, float* height, float* normal, int32_t* cls, SurfaceValue* value, float x,
                      float z, float y);
// 1 with the highest mesh hit under (x, z) at most 0.5 above y; else 0.
int SrfMeshHitBelow(TrackSurface* surface, float* height, float* normal, int32_t* cls, SurfaceValue* value, float x,
                    float z, float y);
// SrfMeshHitBelow for n points (x, reference height y, z) at once, asked by
// the cache's current owner: its box of candidate triangles is found (and
// refilled) once for them all, then each point is tested against its cell's
// candidates, with the same answers. found[i] is 1
// with hits[i] filled, or 0. Returns 1 without an owner's slot that holds
// every point (no cache, no owner, crowded ground), having answered nothing.
int SrfMeshHitsBelowMany(TrackSurface* surface, const Vec3* points, int n, SurfaceHit* hits, int* found);
// 0 with the height-grid cell of (x, z) and its fractions u, v across the
// grid; 1 without heights or outside the grid (a point that is not a number
// lies outside).
int SrfGridLocate(const TrackSurface* surface, float x, float z, HeightGridCell* cell, float* u, float* v);
// 1 with the height grid's height and (upward) normal at (x, z); 0 without a
// height grid or outside it.
int SrfHeightAt(const TrackSurface* surface, float* height, float* normal, float x, float z);
// Ground class (the ground patches, worn by the ruts) and, when value is not
// null, the value layers' amount of the height grid at (x, z): 0, or 1
// without a height grid or outside it.
int SrfGridQuery(const TrackSurface* surface, int32_t* cls, float* value, float x, float z);

// ---- Track positions ----

// Centre distance and lateral offset of (x, z) on one segment of line, and
// the fraction of the segment (null when not wanted): 0, or 1 when the point
// lies before or beyond the segment (accepted, extrapolated, only before the
// first and beyond the last segment of an open line).
int SrfSegmentProject(const CentreLine* line, int segment, float x, float z, float* distance, float* lateral,
                      float* fraction);
// Track position of the ground at (x, z): 0 with the section (0 main line,
// 1..3 the extra lines), distance and lateral offset of the best fit, or 1
// when no ground lies there or no line takes the point. With useHeight the
// ground nearest to y counts; flags bit 0: main line only, zones not checked.
int SrfLocate(TrackSurface* surface, float x, float z, int useHeight, float y, int flags, int* section, float* distance,
              float* lateral);
// The ground at a track position of centre line section (0..3), with the
// line's forward direction: 0, or 1 for another section, a line without
// segments or no ground there. The track-position fields are not written.
int SrfTrackPoint(TrackSurface* surface, int section, float distance, float lateral, SurfaceContact* contact);
// Track position of the ground near height y under (x, z) and the groove,
// marbles and wetness there: 0, or 1 when the point cannot be located.
int SrfQuery(TrackSurface* surface, float x, float z, float y, int* section, float* distance, float* lateral,
             float* groove, float* marbles, float* wetness);
// The ground a wheel at (x, z, y) stands on: the highest ground at most 0.5
// above y, with the material's bumps on mesh ground. Unless flags bit 0 is
// set the point is also located on the track and the conditions read there.
// 0, or 1 when no ground lies there (or, flags bit 0 clear, it cannot be
// located).
int SrfQueryRadius(TrackSurface* surface, float x, float z, float y, int flags, SurfaceContact* contact);

// SrfQueryRadius with flags bit 0 set for n points (x, reference height y,
// z): found[i] is 1 with contacts[i] filled, or 0 with it left as it was.
// A wheel's probes share one look-up of the mesh's candidate triangles.
void SrfQueryRadiusMany(TrackSurface* surface, const Vec3* points, int n, SurfaceContact* const* contacts, int* found);

// ---- Drag boxes ----

// Fills the world half-extents of box from its frame and local extents.
void SrfBoxTest(PreparedBox* box);
// Builds the prepared box (frame, extents, inverse, world half-extents) of a
// drag box.
void SrfBoxPrepare(DragBox* box);
// 0 with the overlap of other inside reference, as an interval in
// reference's frame; 1 when they do not overlap. reference's inverse frame
// must be set.
int SrfBoxOverlapLocal(const PreparedBox* reference, const PreparedBox* other, float* lo, float* hi);
// Calls callback for every drag box the query box overlaps, in drag-box
// order. The caller fills the query's user value, frame and local extents.
// Returns 0.
int SrfBoxQuery(TrackSurface* surface, PreparedBox* query, SrfBoxCallback callback);
