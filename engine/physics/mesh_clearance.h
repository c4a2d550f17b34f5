// Clearance of small geometries from the track's ground and object meshes: a
// box, known to hold no triangle of the mesh, that a geometry keeps from step
// to step. While the geometry stays inside it the mesh collider would find
// nothing, so the collision pass skips the pair; the contacts it makes are
// unchanged.
#pragma once

#include <ode/ode.h>

#include <cstdint>

struct TrackSurface;
struct TrackPhysics;
struct PhysWorld;

enum {
    // A slot per geometry of fifty remote bikes against the object mesh,
    // placed by the geometry's address; a power of two.
    PHY_CLEARANCE_SLOTS = 2048,
    // Slots a geometry may take from its address on.
    PHY_CLEARANCE_WAYS = 4,
};

// A box (min x, y, z, max x, y, z) that no ground triangle meets, or, after
// a geometry was found touching, the triangle that touched it: a wheel on the
// road meets the same triangle step after step, and testing that one first
// spares the walks that would only find it again.
struct MeshClearance {
    dGeomID geom;    // whose box it was made for; any geometry inside it may use it
    float box[6];    // empty (nothing inside) while the geometry touches
    int32_t witness; // 1-based triangle that met the geometry's bounds, 0 none
    int32_t wait;    // passes a vehicle found touching as a whole waits before asking again
};

// A bounding-box tree of our own over a mesh that comes without one (the
// object mesh), built when the track loads.
struct MeshBoxNode {
    float box[6];           // min x, y, z, max x, y, z of its triangles
    int32_t first, count;   // its triangles: order[first .. first + count - 1]
    int32_t child1, child2; // 1-based node numbers, 0 for none
};

struct MeshBoxTree {
    const float* vertices;    // x, y, z per vertex (the mesh's own arrays)
    const int32_t* triangles; // three vertex indices per triangle
    int32_t triangleCount;
    int32_t nodeCount;
    MeshBoxNode* nodes; // node 1 is the root
    int32_t* order;     // triangle numbers, grouped by leaf
};

struct MeshClearanceCache {
    dGeomID mesh;            // the mesh geometry, null when there is none
    int32_t bounded;         // the tree bounds every triangle of the mesh
    const MeshBoxTree* tree; // the mesh's tree; null: the surface's ground tree
    int32_t next;            // turns over which of its ways a geometry without a slot takes
    MeshClearance slots[PHY_CLEARANCE_SLOTS];
};

// Whether boxes a and b (min x, y, z, max x, y, z) share a point.
bool PhyBoxesMeet(const float a[6], const float b[6]);
// Whether box inner lies wholly in box outer.
bool PhyBoxInside(const float inner[6], const float outer[6]);

// 1 when nothing of the world's track geometry that a geometry of these
// category and collide bits could meet lies in box (min x, y, z, max x, y, z):
// the meshes looked up in their trees, boxes by their bounds; anything else
// counts as met, as does a world without the trees.
int PhyTrackBoxClear(const PhysWorld* world, unsigned category, unsigned collide, const float box[6]);

// 1 when the surface's node tree, walked from its root, reaches every ground
// triangle and every node's box holds its own triangles and its children's
// boxes: only then may an empty walk stand for an empty mesh region.
int PhyMeshTreeBounds(const TrackSurface* s);

// 1 when no ground triangle meets the box (min x, y, z, max x, y, z).
// Needs a tree that PhyMeshTreeBounds accepted.
int PhyMeshBoxClear(const TrackSurface* s, const float box[6]);

// Builds the tree over triangleCount triangles whose vertex indices the caller
// has checked; 0, or 1 (tree left empty) when the memory cannot be had.
int PhyMeshBoxTreeBuild(MeshBoxTree* tree, const float* vertices, const int32_t* triangles, int triangleCount);
void PhyMeshBoxTreeFree(MeshBoxTree* tree);

// 1 when no triangle of the tree meets the box.
int PhyMeshBoxTreeClear(const MeshBoxTree* tree, const float box[6]);

// 1 when g1 against g2 is a sphere, a box or a cylinder against the cache's
// mesh and the geometry's bounds are at least a centimetre clear of every
// triangle of it, so that the mesh collider could make no contact (each takes
// its candidate triangles from a volume inside those bounds); 0 otherwise.
// Either side may also be a space: the mesh's own space when it holds the
// mesh alone, and on the other side a space holding only such geometries
// (at any depth), whose bounds hold all of theirs.
int PhyMeshPairClear(MeshClearanceCache* cache, const TrackSurface* s, dGeomID g1, dGeomID g2);

// 1 when g1 against g2 is the world's track space against a vehicle's space
// beside it and every pair of their children that the collision pass could
// call back about is one that PhyMeshPairClear finds clear: each track child
// a space holding one of the two meshes alone, and the bounds of the
// vehicle's children its bits let meet it clear of that mesh together. The
// pass may then take the two spaces without a single pair test. Cleans the
// vehicle's space, as the pass does first, when it goes as far as its bounds.
// A vehicle found touching is not asked about again for the next 256 calls.
int PhyTrackSpaceClear(PhysWorld* world, dGeomID g1, dGeomID g2);
