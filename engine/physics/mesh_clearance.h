// Clearance of small geometries from the track's ground mesh: a box, known to
// hold no ground triangle, that a geometry keeps from step to step. While the
// geometry stays inside it the mesh collider would find nothing, so the
// collision pass skips the pair; the contacts it makes are unchanged.
#pragma once

#include <ode/ode.h>

#include <cstdint>

struct TrackSurface;
struct TrackPhysics;

enum {
    PHY_CLEARANCE_SLOTS = 32,
};

// A box (min x, y, z, max x, y, z) that no ground triangle meets.
struct MeshClearance {
    dGeomID geom; // whose box it was made for; any geometry inside it may use it
    float box[6];
};

struct MeshClearanceCache {
    dGeomID mesh;    // the ground mesh geometry, null when there is none
    int32_t bounded; // the node tree bounds every ground triangle
    int32_t next;    // slot taken by the next geometry without one
    MeshClearance slots[PHY_CLEARANCE_SLOTS];
};

// 1 when the surface's node tree, walked from its root, reaches every ground
// triangle and every node's box holds its own triangles and its children's
// boxes: only then may an empty walk stand for an empty mesh region.
int PhyMeshTreeBounds(const TrackSurface* s);

// 1 when no ground triangle meets the box (min x, y, z, max x, y, z).
// Needs a tree that PhyMeshTreeBounds accepted.
int PhyMeshBoxClear(const TrackSurface* s, const float box[6]);

// 1 when g1 against g2 is a sphere or a box against the ground mesh and the
// geometry's bounds are at least a centimetre clear of every ground triangle,
// so that the mesh collider could make no contact; 0 otherwise.
int PhyMeshPairClear(MeshClearanceCache* cache, const TrackSurface* s, dGeomID g1, dGeomID g2);
