// Bounding-box tree builder: median-of-extent splits on the longest axis,
// triangles sorted in place per node, nodes in one array grown by doubling.
#include "engine/physics/aabb_tree.h"

#include "engine/core/mem.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kFirstNodeCapacity = 100;
constexpr float kFloatMax = 3.4028235e38f;

// Node numbers start at 1 so that 0 can mean no child or failure. The pointer holds only until the
// next BvhNewNode, which may move the array.
BvhNode* NodeAt(BvhTree* tree, int node)
{
    return &tree->nodes[node - 1];
}

// Releases what the build made; the caller's fields stay.
void ReleaseBuilt(BvhTree* tree)
{
    MemFree(tree->nodes);
    MemFree(tree->triangles);
    tree->nodes = nullptr;
    tree->triangles = nullptr;
    tree->nodeCapacity = 0;
    tree->nodeCount = 0;
}

} // namespace

// Triangles on the same side compare equal and may end up in any order among themselves; the split
// needs only the two runs.
bool BvhCompareSide(const BvhTriangle& a, const BvhTriangle& b)
{
    return a.side < b.side;
}

int BvhNewNode(BvhTree* tree, int first, int count)
{
    if (tree->nodeCount == tree->nodeCapacity) {
        const int capacity = tree->nodeCapacity * 2;
        // The first test also refuses a capacity of 0, which doubling cannot grow; the second
        // keeps the byte size within an int.
        if (capacity <= tree->nodeCapacity || capacity > 0x7fffffff / static_cast<int>(sizeof(BvhNode)))
            return 0;
        auto* nodes = static_cast<BvhNode*>(MemRealloc(tree->nodes, capacity * static_cast<int>(sizeof(BvhNode))));
        if (!nodes)
            return 0;
        // Only the box, first and count are set below, so leaf and the child numbers rely on this
        // zeroing.
        std::memset(nodes + tree->nodeCapacity, 0,
                    static_cast<size_t>(capacity - tree->nodeCapacity) * sizeof(BvhNode));
        tree->nodes = nodes;
        tree->nodeCapacity = capacity;
    }
    BvhNode* n = &tree->nodes[tree->nodeCount];
    // An inside-out box, so the first vertex sets both bounds; a node without triangles keeps it.
    for (int a = 0; a < 3; a++) {
        n->min[a] = kFloatMax;
        n->max[a] = -kFloatMax;
    }
    for (int t = first; t < first + count; t++) {
        for (int k = 0; k < 3; k++) {
            const float* v = &tree->vertices[3 * tree->triangles[t].index[k]];
            for (int a = 0; a < 3; a++) {
                n->min[a] = std::min(n->min[a], v[a]);
                n->max[a] = std::max(n->max[a], v[a]);
            }
        }
    }
    n->first = first;
    n->count = count;
    tree->nodeCount++;
    return tree->nodeCount;
}

int BvhPartition(BvhTree* tree, int axis, float splitValue, int node)
{
    const BvhNode* n = NodeAt(tree, node);
    int below = 0;
    for (int t = n->first; t < n->first + n->count; t++) {
        BvhTriangle& tri = tree->triangles[t];
        // A centroid exactly on the split value stays on side 0: centroids 3, 5 and 8 against 5
        // give sides 0, 0, 1 and a result of 2.
        tri.side = splitValue < tri.centroid[axis] ? 1 : 0;
        if (tri.side == 0)
            below++;
    }
    return below;
}

int BvhSplitHalves(BvhTree* tree, int node)
{
    const BvhNode* n = NodeAt(tree, node);
    // Five triangles split into 2 and 3; from two up, neither half is empty.
    const int half = n->count / 2;
    for (int i = 0; i < n->count; i++)
        tree->triangles[n->first + i].side = i < half ? 0 : 1;
    return half;
}

int BvhSplitNode(BvhTree* tree, int node)
{
    BvhNode* n = NodeAt(tree, node);
    if (tree->maxPerLeaf >= n->count) {
        n->leaf = 1;
        return 0;
    }
    const float ex = n->max[0] - n->min[0];
    const float ey = n->max[1] - n->min[1];
    const float ez = n->max[2] - n->min[2];
    // Ties go to the later axis: extents 4, 4, 1 choose y, and a cube chooses z.
    int axis = 2;
    if (ex > ey && ex > ez)
        axis = 0;
    else if (ey > ez)
        axis = 1;
    const float split = (n->min[axis] + n->max[axis]) / 2;
    int k = BvhPartition(tree, axis, split, node);
    // The box spans vertices but the marking goes by centroid, so all triangles can fall on one
    // side, as when their centroids coincide. A child would then cover the same run again and the
    // recursion would not end; halving by count always makes progress.
    if (k == 0 || k == n->count)
        k = BvhSplitHalves(tree, node);
    BvhTriangle* run = tree->triangles + n->first;
    // Side 0 moves to the front, so the first k triangles are child 1's run and the rest child
    // 2's.
    std::sort(run, run + n->count, BvhCompareSide);

    // Copied because BvhNewNode may move the array and leave n dangling.
    const int first = n->first;
    const int count = n->count;
    const int c1 = BvhNewNode(tree, first, k);
    if (c1 == 0)
        return 1;
    NodeAt(tree, node)->child1 = c1; // the array may have moved
    if (BvhSplitNode(tree, c1))
        return 1;
    // With first 10, count 7 and k 3, child 1 covers 10 to 12 and child 2 covers 13 to 16.
    // Splitting child 1 reordered only its own run, so this one is untouched.
    const int c2 = BvhNewNode(tree, first + k, count - k);
    if (c2 == 0)
        return 1;
    NodeAt(tree, node)->child2 = c2;
    return BvhSplitNode(tree, c2);
}

int BvhBuild(BvhTree* tree)
{
    // A leaf limit below 1 would halve a single triangle into empty children
    // for ever.
    if (tree->maxPerLeaf < 1 || tree->triangleCount < 0 ||
        tree->triangleCount > 0x7fffffff / static_cast<int>(sizeof(BvhTriangle)))
        return 1;
    tree->triangles = static_cast<BvhTriangle*>(MemAlloc(tree->triangleCount * static_cast<int>(sizeof(BvhTriangle))));
    tree->nodes = static_cast<BvhNode*>(MemAlloc(kFirstNodeCapacity * static_cast<int>(sizeof(BvhNode))));
    if (!tree->triangles || !tree->nodes) {
        ReleaseBuilt(tree);
        return 1;
    }
    std::memset(tree->nodes, 0, kFirstNodeCapacity * sizeof(BvhNode));
    tree->nodeCapacity = kFirstNodeCapacity;
    tree->nodeCount = 0;
    for (int i = 0; i < tree->triangleCount; i++) {
        BvhTriangle& t = tree->triangles[i];
        for (int a = 0; a < 3; a++)
            t.centroid[a] = 0;
        for (int k = 0; k < 3; k++) {
            t.index[k] = tree->indices[3 * i + k];
            const float* v = &tree->vertices[3 * t.index[k]];
            for (int a = 0; a < 3; a++)
                t.centroid[a] += v[a];
        }
        for (int a = 0; a < 3; a++)
            t.centroid[a] /= 3;
        t.side = 0;
        // The sorts move whole records, so this is the way back to the caller's mesh.
        t.meshTriangle = i;
    }
    const int root = BvhNewNode(tree, 0, tree->triangleCount);
    if (root == 0 || BvhSplitNode(tree, root)) {
        ReleaseBuilt(tree);
        return 1;
    }
    // Splitting needs the count of every node, so inner nodes lose theirs only once the tree is
    // complete.
    for (int i = 0; i < tree->nodeCount; i++) {
        if (!tree->nodes[i].leaf)
            tree->nodes[i].count = 0;
    }
    return 0;
}

void BvhFree(BvhTree* tree)
{
    ReleaseBuilt(tree);
    // This also clears the caller's vertices and indices pointers, whose arrays are not freed
    // here.
    std::memset(tree, 0, sizeof(*tree));
}
