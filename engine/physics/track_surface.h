// The track's physical ground as one physics world holds it: materials and
// their bumps, up to four centre lines (the main line and three extra
// sections), the ground and object meshes with their node tree, an optional
// height grid with ground patches, the condition grids, drag boxes and the
// three data check values that prove two machines loaded the same surface.
// Read from a "TRP" (triangle mesh) or "TRH" (height grid) file.
#pragma once

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "interface/world_records.h"

#include <cstdint>

enum SurfaceKind {
    SURF_NONE = 0,        // nothing read
    SURF_MESH = 1,        // "TRP" file
    SURF_HEIGHT_GRID = 2, // "TRH" file
};

constexpr int SRF_CLASS_COUNT = 15; // surface classes 0..14
constexpr int SRF_LINE_COUNT = 4;   // main line and sections 1..3
constexpr int SRF_MAX_HITS = 10;
// Deepest node tree a surface file may carry: the queries walk it with a
// stack of this depth.
constexpr int SRF_MAX_NODE_DEPTH = 1024;

struct SurfaceMaterial {
    char name[16];       // NUL-padded, not always terminated
    float amplitude[4];  // bump amplitude per noise octave (m)
    float wavelength[4]; // octave wavelengths (m)
    uint32_t extra;      // kept and counted in the check values only
};

enum { CENTRE_SEG_STRAIGHT = 0, CENTRE_SEG_ARC = 1 };

struct CentreSegment {
    float length;    // centre distance the segment covers
    int32_t kind;    // CENTRE_SEG_ARC, anything else a straight
    float radius;    // arcs: > 0 bends towards positive lateral offsets
    float arcAngle;  // degrees; recomputed at load for arcs
    float endHeight; // centre-line height (y) at the segment's end
    float startX, startZ;
    float endX, endZ;
    float startDistance;
    // Segment-local (lateral offset, distance into the segment) to world (x, z).
    Mat2D startFrame;
    // Laid by the build for the locate's quick refusal of far segments: 1 when
    // the start frame turns without stretching, and how far beyond the lateral
    // bound from the segment's middle (reachX, reachZ) a point it takes can
    // lie.
    int32_t reachable;
    double reach;
    float reachX, reachZ;
};

struct CentreLine {
    int32_t storedCount; // both counts are the number of segments
    int32_t segmentCount;
    CentreSegment* segments;
    float startX, startZ;
    float startHeading;     // degrees; 0 runs along +z, positive turns to +x
    float length;           // the sum of the segment lengths after the build
    int32_t open;           // 1: ends do not meet, distances clamp; 0: closed loop
    CentreSummary* summary; // built on first request, null until then
};

// Node of the ground mesh's bounding-box tree; 40 bytes in the file.
struct MeshNode {
    float minX, minY, minZ;
    float maxX, maxY, maxZ;
    int32_t firstTriangle;
    int32_t triangleCount;
    int32_t child1, child2; // 1-based, 0 for none; node 1 is the root
};
static_assert(sizeof(MeshNode) == 40, "node record of the surface file");

struct GroundPatch {
    int32_t cls; // ground class reported for this patch
    int32_t maskWidth;
    int32_t maskHeight;
    uint8_t* mask; // width x height, 0 absent .. 255 full; null when empty
    float opacity;
};

struct ValueLayer {
    float value;
    int32_t maskWidth;
    int32_t maskHeight;
    uint8_t* mask;
};

// An oriented box ready for overlap tests.
struct PreparedBox {
    uint64_t user;
    Mat4 frame; // rotation columns are the local axes
    float localMin[3];
    float localMax[3];
    Mat4 inverse;
    float halfExtents[3]; // world half-extents
};

struct DragBox {
    int32_t kind;
    float value;
    float centre[3];
    float axisA[3]; // local x
    float axisB[3]; // local y
    float size[3];  // full extents along the local axes
    PreparedBox prepared;
};

// The 4-byte value of a hit: an int zone for mesh hits, a float for the
// height grid's value layers.
struct SurfaceHit {
    float height;
    float normal[3];
    int32_t cls;
    SurfaceValue value;
};

// One condition layer of a grid: the authoritative cells, their reset copy,
// the local tyre deltas and the flags that carry changed tiles.
struct SurfaceLayer {
    int32_t* cells;
    uint8_t* dirty;
    uint8_t* dirtyTaken;
    int32_t* saved;
    int32_t* delta;
    uint8_t* deltaDirty;
    uint8_t* deltaDirtyTaken;
    uint8_t* exportBytes;
    uint8_t* exportDirty;
    uint8_t* exportChanged;
};

// Track-aligned condition grid of one centre line: rows follow the centre
// distance, columns run across the track.
struct SurfaceGrid {
    float rowLength;
    float columnWidth;
    float lateralMin, lateralMax;
    int32_t rows;
    int32_t columns;  // interior columns
    int32_t stride;   // columns + 2 border cells
    float* rowLimits; // per row: lateral min, lateral max
    int32_t cellCount;
    int32_t rowsPerTile;
    int32_t cellsPerTile;
    int32_t tileCount;
    SurfaceLayer groove;
    SurfaceLayer marbles;
    SurfaceLayer wetness;
};

// Ruts over the height grid's samples, in square tiles.
struct SurfaceDeform {
    int32_t tileWidth, tileHeight;
    int32_t tilesAcross, tilesDown;
    int32_t tileCount;
    int32_t* cells; // upper 16 bits: depth in height units
    uint8_t* dirty;
    uint8_t* dirtyTaken;
    int32_t* saved;
    int32_t* delta;
    uint8_t* deltaDirty;
    uint8_t* deltaDirtyTaken;
    int16_t* exportDepths;
    uint8_t* exportDirty;
    uint8_t* exportChanged;
    float rate;
};

// Candidate ground triangles of one plan-view box, kept so that repeated
// ground queries near one spot (a wheel's probes, step after step) need not
// walk the whole node tree. The candidates are the triangles the walk can
// test for some point of the box, in the walk's order, each with the box of
// points for which the walk tests it (the bounds of the nodes above it and
// its own plan-view test). A grid of cells over the box lists, per cell and
// in the same order, the candidates whose box meets the cell. Where that
// would overflow the lists, candidates meeting more than SRF_CACHE_WIDE cells
// are listed once, apart, for every cell. A box that
// overflows the arrays is remembered as such and answered by the full walk.
// The cache lives on the heap with the mesh; a surface without one walks the
// tree every time. A vehicle's queries during its own step go to a slot of
// its own (allocated on its first query, handed on to a newcomer when the
// owners' table is full, least recently used first), so a bike's probes find
// the box they filled in the step before whatever the other bikes asked; a
// refill covers the points the vehicle asked in its last two steps, with the
// box's spare room on the side the leaving point went, so that a kart's four
// wheels share one box instead of taking it from each other every step, and
// the box reaches ahead the way the vehicle went; other queries share the round-robin slots. Filling a slot costs several
// walks, so a shared slot is filled only where a recent miss was close by:
// a query that is not repeated nearby (a server placing fifty riders once a
// frame) walks the tree and leaves the slots to the places asked again.
constexpr int SRF_CACHE_SLOTS = 4;
constexpr int SRF_CACHE_OWNERS = 64;
constexpr int SRF_CACHE_MISSES = 8;
constexpr int SRF_CACHE_TRIANGLES = 1024;
constexpr int SRF_CACHE_SCAN_NODES = 1024;
constexpr int SRF_CACHE_CELLS = 16; // cells along each side of a box
constexpr int SRF_CACHE_WIDE = 16;
constexpr int SRF_CACHE_ENTRIES = SRF_CACHE_TRIANGLES * SRF_CACHE_WIDE; // candidate numbers over all cells
// A candidate triangle with what its ground test needs that does not depend
// on the point: the box of points it is tested for, the ray test's terms,
// and the hit it gives.
struct SurfaceCacheTriangle {
    float loX, hiX, loZ, hiZ;
    Vec3 p0, e1, e2, pv; // first vertex, the edges from it, up x e2
    float inv;           // 1 / (e1 . pv)
    float normal[3];
    int32_t cls;
    int32_t zone;
};
enum SurfaceCacheSlotState {
    SRF_CACHE_EMPTY = 0,
    SRF_CACHE_FILLED = 1,
    SRF_CACHE_OVERFLOWED = 2, // too many triangles: walk the tree
};

struct SurfaceCacheSlot {
    int32_t state; // SurfaceCacheSlotState
    float minX, maxX, minZ, maxZ;
    float fillX, fillZ;           // the point the box was filled around
    float cellScaleX, cellScaleZ; // cells per metre along each side
    int32_t triangleCount;
    int32_t wideCount;
    SurfaceCacheTriangle triangles[SRF_CACHE_TRIANGLES];
    int16_t wide[SRF_CACHE_TRIANGLES];                        // candidates of every cell, in order
    int32_t cellFirst[SRF_CACHE_CELLS * SRF_CACHE_CELLS + 1]; // row-major (z, x) ranges in entries
    int16_t entries[SRF_CACHE_ENTRIES];
};
// Points for which the walk enters a node met while filling a slot: the
// bounds of the node and of every node above it.
struct SurfaceCacheScan {
    float minX, maxX, minZ, maxZ;
};
struct SurfaceCacheOwner {
    int32_t key;   // the querier's id; 0 a free row
    uint32_t used; // the cache's clock at its last query
    SurfaceCacheSlot* slot;
    // Plan-view bounds (min x, max x, min z, max z) of the points it asked in
    // its current step and in the one before, where it asked any: a refill
    // places the box over all of them, with the room ahead.
    int32_t asked[2];
    float bounds[2][4];
};
// Mesh ground's bumps lately worked out for the wheels' probes, found by the
// exact bits of their point and the material's number: a wheel standing still
// asks the same points step after step, and the noise is a pure function of
// them.
constexpr int SRF_BUMP_MEMO = 128;
struct SurfaceBumpMemo {
    int32_t material; // 1-based; 0 an empty entry
    uint32_t xBits, zBits;
    float bump;
};
struct SurfaceWalkCache {
    int32_t next;  // slot refilled next
    int32_t owner; // key of the querier asking now; 0 the shared slots
    int32_t fresh; // the owner has just been set: its next query starts a step
    uint32_t clock;
    SurfaceCacheOwner owners[SRF_CACHE_OWNERS];
    int32_t missCount; // recent misses of the shared slots, a ring
    int32_t missNext;
    float misses[SRF_CACHE_MISSES][2];
    SurfaceCacheSlot slots[SRF_CACHE_SLOTS];
    SurfaceCacheScan scan[SRF_CACHE_SCAN_NODES];
    SurfaceBumpMemo bumps[SRF_BUMP_MEMO];
};

struct TrackSurface {
    int32_t kind; // SurfaceKind
    int32_t materialCount;
    SurfaceMaterial* materials;
    // Per surface class the 1-based number of its bound material, 0 = none.
    int32_t classBinding[SRF_CLASS_COUNT];
    int32_t noLayers; // nonzero: no condition or deformation grids
    CentreLine main;
    CentreLine extra[3]; // sections 1..3
    float bounds[6];     // two corners as stored in the file

    // Global wetness, in cell encoding.
    int32_t wetLevel;
    uint8_t wetLevelChanged;
    uint8_t wetLevelTaken;
    int32_t wetResetLevel;
    float wetLevelFraction;

    SurfaceGrid grids[SRF_LINE_COUNT]; // one per centre line
    float grooveRate;
    float wetnessRate;

    // Ground mesh.
    int32_t vertexCount;
    float* vertices; // x, y, z
    int32_t triangleCount;
    int32_t* triangles; // three 0-based vertex indices each
    int32_t* triangleClasses;
    int32_t* triangleZones;

    // Object mesh.
    int32_t objectVertexCount;
    float* objectVertices;
    int32_t objectTriangleCount;
    int32_t* objectTriangles;
    int32_t* objectMaterials;

    int32_t nodeCount;
    MeshNode* nodes;

    int32_t hitCount;
    SurfaceHit hits[SRF_MAX_HITS];
    // Where the last location was found (line, segment): only a place to
    // start looking, checked against the lines before use.
    int32_t locateLine;
    int32_t locateSegment;
    SurfaceWalkCache* walkCache; // freed with the mesh; null: no cache

    // Height grid: a sample h stands for originY + (h + 32768) * heightRange / 65535.
    int32_t columns;
    int32_t rows;
    int16_t* baseHeights; // as in the file, row-major
    int16_t* heights;     // base minus the deformation depth
    float sizeX, sizeZ;
    float heightRange;
    float originX, originY, originZ;

    int32_t patchCount;
    GroundPatch* patches;
    int32_t valueLayerCount;
    ValueLayer* valueLayers;

    SurfaceDeform deform;

    int32_t dragCount;
    int32_t dragCapacity;
    DragBox* drags;
    int32_t dragInitial; // boxes read from the file

    // Data check values: byte count, byte sum A, byte sum B.
    int32_t checkCount;
    int32_t checkSumA;
    int32_t checkSumB;
};

// Reads the surface file and sets up the layers. With noLayers 0 it creates
// the condition grids (their delta buffers when withDelta is set), reads the
// groove, marbles and wetness files and, over a height grid, creates the
// deformation grid and reads its file; null paths and failing layer files
// are passed over. 1 when the surface file cannot be read, the surface then
// left as it was; a surface that was loaded is released first on success.
int SrfOpen(TrackSurface* surface, const char* surfacePath, const char* groovePath, const char* marblesPath,
            const char* wetnessPath, const char* deformPath, int withDelta, int noLayers);

// Reads the file chosen by its extension ("trp" or "trh", any case), builds
// the centre lines, prepares the drag boxes and computes the check values.
// Another extension gives an empty surface (SURF_NONE) and 0. 1 when the
// file cannot be opened or is not a sound surface file, the surface then
// left as it was.
int SrfReadFile(TrackSurface* surface, const char* path);
// The two readers behind SrfReadFile; same results, no centre-line build.
int SrfReadTrp(TrackSurface* surface, const char* path);
int SrfReadTrh(TrackSurface* surface, const char* path);

// Blocks of a surface file, read from a reader over the file's bytes; 1 when
// a block is cut short or its counts do not fit.
struct SrfReader;
// An extra centre-line block: int present, then start x, z, heading, int
// count and the segments; the length is the last segment's start distance
// plus its length as stored.
int SrfReadCentreLine(CentreLine* line, SrfReader* file);
// The drag-box block: int count and 56-byte boxes.
int SrfReadEx3(TrackSurface* surface, SrfReader* file);

// Appends a drag box and prepares it; 1 when memory runs out.
int SrfAddObject(TrackSurface* surface, int kind, float value, const Vec3* size, const Vec3* centre, const Vec3* axisA,
                 const Vec3* axisB);

// Length of the main centre line: 0, or 1 and 0.0 when it has no segments.
int SrfCentreLength(const TrackSurface* surface, float* length);

// The three stored check values; returns 0.
int SrfGetChecksums(const TrackSurface* surface, int* count, int* sumA, int* sumB);

// Releases everything (deformation, condition grids, the rest) and zero-fills
// the record.
void SrfFreeDeform(TrackSurface* surface);
// Releases the file's data (not the condition grids' or deformation buffers)
// and zero-fills the record.
void SrfClose(TrackSurface* surface);
// Frees the meshes and the node tree.
void SrfFreeGeometry(TrackSurface* surface);
