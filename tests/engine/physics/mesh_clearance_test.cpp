#include "engine/physics/mesh_clearance.h"

#include "engine/physics/track_surface.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Two triangles: a 20 m ramp rising 2 m along x, and a small flat one far off.
struct Mesh {
    float vertices[18] = {-10, 0, -10, 10, 2, -10, -10, 0, 10, 50, 0, 50, 51, 0, 50, 50, 0, 51};
    int32_t triangles[6] = {0, 1, 2, 3, 4, 5};
    MeshNode nodes[3] = {
        {-10, 0, -10, 51, 2, 51, 0, 0, 2, 3}, {-10, 0, -10, 10, 2, 10, 0, 1, 0, 0}, {50, 0, 50, 51, 0, 51, 1, 1, 0, 0}};
    TrackSurface s;
    Mesh()
    {
        std::memset(&s, 0, sizeof(s));
        s.vertexCount = 6;
        s.vertices = vertices;
        s.triangleCount = 2;
        s.triangles = triangles;
        s.nodeCount = 3;
        s.nodes = nodes;
    }
};

TEST(MeshClearanceTest, TreeMustBoundEveryTriangle)
{
    Mesh m;
    EXPECT_EQ(PhyMeshTreeBounds(&m.s), 1);
    Mesh low; // a leaf box below its ramp's top
    low.nodes[1].maxY = 1.0f;
    EXPECT_EQ(PhyMeshTreeBounds(&low.s), 0);
    Mesh child; // a child box reaching past its parent's
    child.nodes[0].maxX = 50.5f;
    EXPECT_EQ(PhyMeshTreeBounds(&child.s), 0);
    Mesh lost; // the far triangle hangs from no node
    lost.nodes[0].child2 = 0;
    EXPECT_EQ(PhyMeshTreeBounds(&lost.s), 0);
}

TEST(MeshClearanceTest, BoxesAgainstTheRamp)
{
    Mesh m;
    struct Case {
        float box[6];
        int clear;
    } cases[] = {
        {{-1, 1.5f, -1, 1, 2, 1}, 1},                   // above the ramp, inside its bounds
        {{-1, 0.5f, -1, 1, 1.5f, 1}, 0},                // through the ramp (height 1 at x = 0)
        {{-1, -1, -1, 1, 0.5f, 1}, 1},                  // under it
        {{20, 0, 20, 30, 5, 30}, 1},                    // beside both
        {{50.2f, -0.1f, 50.2f, 50.3f, 0.1f, 50.3f}, 0}, // on the far one
    };
    for (const Case& c : cases)
        EXPECT_EQ(PhyMeshBoxClear(&m.s, c.box), c.clear) << c.box[0] << " " << c.box[1];
}

// Wherever the pair counts as clear, the mesh collider finds no contact.
TEST(MeshClearanceTest, ClearPairsMakeNoContact)
{
    Mesh m;
    dInitODE2(0);
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dTriMeshDataID data = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(data, m.vertices, 12, 6, m.triangles, 6, 12);
    MeshClearanceCache cache = {};
    cache.mesh = dCreateTriMesh(space, data, nullptr, nullptr, nullptr);
    cache.bounded = PhyMeshTreeBounds(&m.s);
    dGeomID sphere = dCreateSphere(space, 0.3f);
    dGeomID box = dCreateBox(space, 0.4f, 0.2f, 0.6f);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 1, 1, 0, 0.7);
    dGeomSetRotation(box, r);
    int clear = 0, touching = 0;
    for (dGeomID g : {sphere, box}) {
        for (int i = 0; i < 60; i++) {
            dGeomSetPosition(g, -2.0f + 0.05f * i, 0.2f + 0.03f * i, 0.5f);
            dSpaceCollide(space, nullptr, [](void*, dGeomID, dGeomID) {}); // refreshes the bounds
            dContactGeom contacts[8];
            const int n = dCollide(cache.mesh, g, 8, contacts, sizeof(dContactGeom));
            if (PhyMeshPairClear(&cache, &m.s, cache.mesh, g)) {
                clear++;
                EXPECT_EQ(n, 0) << i;
            } else if (n > 0) {
                touching++;
            }
        }
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(touching, 0);
    dSpaceDestroy(space);
    dGeomTriMeshDataDestroy(data);
    dCloseODE();
}

} // namespace
