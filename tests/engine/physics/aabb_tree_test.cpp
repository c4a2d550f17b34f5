/*
 * Builds trees of bounding boxes over small generated meshes and checks their structure, leaf
 * counts and error results. A test fills a Mesh, wraps it in a BvhTree through Tree, calls
 * BvhBuild, inspects the nodes and releases them with BvhFree. The tree points into the mesh's
 * vectors, so the mesh must outlive it and stay unchanged from Tree onwards.
 */
#include "engine/physics/aabb_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

struct Mesh {
    std::vector<float> vertices;
    std::vector<int32_t> indices;

    // Adds a right triangle in the plane of constant y with its own three vertices. The base is
    // read before the insertion, so a second triangle gets indices 3, 4 and 5.
    void Add(float x, float y, float z, float size)
    {
        const auto base = static_cast<int32_t>(vertices.size() / 3);
        vertices.insert(vertices.end(), {x, y, z, x + size, y, z, x, y, z + size});
        indices.insert(indices.end(), {base, base + 1, base + 2});
    }
};

// Every sorted triangle lies in exactly one leaf, leaves hold contiguous
// runs of at most the maximum, inner nodes have count 0 and two children
// numbered depth first, and every box holds its triangles.
int CheckTree(const BvhTree& t, const Mesh& m)
{
    std::vector<int> covered(t.triangleCount, 0);
    int leaves = 0;
    for (int i = 0; i < t.nodeCount; i++) {
        const BvhNode& n = t.nodes[i];
        if (n.leaf) {
            leaves++;
            EXPECT_LE(n.count, t.maxPerLeaf);
            EXPECT_EQ(n.child1, 0);
            for (int k = n.first; k < n.first + n.count; k++) {
                covered[k]++;
                for (int v = 0; v < 3; v++) {
                    // The stored index counts vertices of three floats each, hence the factor 3.
                    const float* p = &m.vertices[3 * t.triangles[k].index[v]];
                    for (int a = 0; a < 3; a++) {
                        EXPECT_GE(p[a], n.min[a]);
                        EXPECT_LE(p[a], n.max[a]);
                    }
                }
            }
        } else {
            EXPECT_EQ(n.count, 0);
            // Child numbers start at one: the root, i = 0, has child1 = 2, which is nodes[1],
            // directly after its parent. That leaves 0 free to mean no child in a leaf.
            EXPECT_EQ(n.child1, i + 2);
            EXPECT_GT(n.child2, n.child1);
        }
    }
    for (int c : covered)
        EXPECT_EQ(c, 1);
    // The coverage counts only concern sorted slots. Sorting the original triangle numbers and
    // expecting 0, 1, 2 and so on shows that none was lost or duplicated.
    std::vector<int> order;
    for (int i = 0; i < t.triangleCount; i++)
        order.push_back(t.triangles[i].meshTriangle);
    std::sort(order.begin(), order.end());
    for (int i = 0; i < t.triangleCount; i++)
        EXPECT_EQ(order[i], i);
    return leaves;
}

BvhTree Tree(const Mesh& m, int maxPerLeaf)
{
    BvhTree t{};
    t.maxPerLeaf = maxPerLeaf;
    t.vertices = m.vertices.data();
    t.indices = m.indices.data();
    t.triangleCount = static_cast<int>(m.indices.size() / 3);
    return t;
}

} // namespace

TEST(AabbTree, SingleTriangleIsOneLeaf)
{
    Mesh m;
    m.Add(1, 2, 3, 1);
    BvhTree t = Tree(m, 1);
    ASSERT_EQ(BvhBuild(&t), 0);
    ASSERT_EQ(t.nodeCount, 1);
    EXPECT_EQ(t.nodes[0].leaf, 1);
    EXPECT_EQ(t.nodes[0].count, 1);
    EXPECT_FLOAT_EQ(t.nodes[0].min[0], 1);
    EXPECT_FLOAT_EQ(t.nodes[0].max[2], 4);
    BvhFree(&t);
    EXPECT_EQ(t.nodes, nullptr);
    EXPECT_EQ(t.triangleCount, 0);
}

TEST(AabbTree, SharedCentroidsSplitByHalves)
{
    Mesh m;
    // Identical triangles give no position to split on. Each 9 ends as leaves of 4, 2 and 3, and
    // the 10 as two fives making four leaves: 3 * 3 + 4 = 13.
    for (int i = 0; i < 37; i++)
        m.Add(0, 0, 0, 1);
    BvhTree t = Tree(m, 4);
    ASSERT_EQ(BvhBuild(&t), 0);
    // 37 -> 18 + 19 -> 9, 9, 9, 10 -> runs of 4 and 5, the fives halved again.
    EXPECT_EQ(CheckTree(t, m), 13);
    BvhFree(&t);
}

TEST(AabbTree, LargeLeavesAndNodeGrowth)
{
    // 12,000 triangles in leaves of up to 5000.
    Mesh big;
    for (int i = 0; i < 12000; i++)
        big.Add(static_cast<float>(i % 120), 0, static_cast<float>(i / 120), 0.5f);
    BvhTree t = Tree(big, 5000);
    ASSERT_EQ(BvhBuild(&t), 0);
    // Two leaves hold at most 10,000 triangles, so 12,000 need at least three.
    EXPECT_GE(CheckTree(t, big), 3);
    EXPECT_EQ(t.nodes[0].count, 0);
    BvhFree(&t);

    // 75 leaves of one triangle make 149 nodes: the array of 100 grows
    // once, to 200.
    Mesh row;
    for (int i = 0; i < 75; i++)
        row.Add(static_cast<float>(3 * i), 0, 0, 1);
    BvhTree r = Tree(row, 1);
    ASSERT_EQ(BvhBuild(&r), 0);
    EXPECT_EQ(r.nodeCount, 149);
    EXPECT_EQ(r.nodeCapacity, 200);
    EXPECT_EQ(CheckTree(r, row), 75);
    BvhFree(&r);
}

TEST(AabbTree, LeafLimitBelowOneIsRefused)
{
    // Halving one triangle into empty children would never end.
    Mesh m;
    m.Add(0, 0, 0, 1);
    m.Add(5, 0, 0, 1);
    BvhTree t = Tree(m, 0);
    EXPECT_EQ(BvhBuild(&t), 1);
    // A refused build leaves no nodes and keeps the limit as given, so the same tree can be built
    // after correcting maxPerLeaf alone.
    EXPECT_EQ(t.nodes, nullptr);
    EXPECT_EQ(t.maxPerLeaf, 0);
    t.maxPerLeaf = 1;
    ASSERT_EQ(BvhBuild(&t), 0);
    EXPECT_EQ(t.nodeCount, 3);
    BvhFree(&t);
}
