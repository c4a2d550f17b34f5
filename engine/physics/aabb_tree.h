// Axis-aligned bounding-box trees over indexed triangle meshes. The build
// sorts the triangles so that every node covers one contiguous run of them and
// returns the nodes in a flat array; each sorted triangle keeps its number in
// the caller's mesh so the caller can put its own per-triangle data into tree
// order. Built once per mesh and freed right after use.
#pragma once

#include <cstdint>

// One triangle of the tree, in tree order after the build.
struct BvhTriangle {
    int32_t index[3];     // vertex indices
    float centroid[3];    // mean of the three vertices
    int32_t side;         // scratch of the split: 0 or 1
    int32_t meshTriangle; // position of the triangle in the caller's mesh
};

struct BvhNode {
    float min[3];
    float max[3];
    int32_t first;  // index of the node's first sorted triangle
    int32_t count;  // triangles of a leaf; 0 for an inner node after the build
    int32_t leaf;   // 1 for a leaf
    int32_t child1; // 1-based node numbers, 0 for none
    int32_t child2;
};

// The caller zero-fills the record and sets the first four fields.
struct BvhTree {
    int maxPerLeaf;         // at least 1
    const float* vertices;  // x, y, z per vertex
    const int32_t* indices; // three vertex indices per triangle
    int triangleCount;
    BvhTriangle* triangles; // built: the sorted triangles
    int nodeCapacity;
    int nodeCount;
    BvhNode* nodes; // built: node 1 (the root) is nodes[0]
};

// Builds the sorted triangles and the nodes, depth first (child 1's subtree
// before child 2's). 0, or 1 with nothing built when maxPerLeaf is below 1,
// the triangle count is negative or memory runs out.
int BvhBuild(BvhTree* tree);

// Frees what the build made and zero-fills the record.
void BvhFree(BvhTree* tree);

// Internals of the build, exposed for the tests.
// New node over sorted triangles first .. first + count - 1, its box grown
// over their vertices; returns its 1-based number, 0 when memory runs out.
int BvhNewNode(BvhTree* tree, int first, int count);
// Splits node (1-based) until its leaves hold at most maxPerLeaf triangles;
// 1 when memory runs out.
int BvhSplitNode(BvhTree* tree, int node);
// Marks the node's triangles by their centroid on axis against the split
// value (side 1 above it); returns how many stay on side 0.
int BvhPartition(BvhTree* tree, int axis, float splitValue, int node);
// Marks the first half of the node's triangles side 0 and the rest side 1;
// returns the size of the first half.
int BvhSplitHalves(BvhTree* tree, int node);
// Sort order of the split: side 0 before side 1.
bool BvhCompareSide(const BvhTriangle& a, const BvhTriangle& b);
