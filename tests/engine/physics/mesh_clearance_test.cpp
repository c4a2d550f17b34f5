#include "engine/physics/mesh_clearance.h"

#include "engine/core/mem.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Mesh;
void CollideAlongTheRamp(Mesh& m, MeshClearanceCache* cache);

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

// The mesh as the collider sees it, in a space of its own, for the cache.
struct MeshWorld {
    dSpaceID space;
    dTriMeshDataID data;
    MeshWorld(Mesh& m, MeshClearanceCache* cache)
    {
        dInitODE2(0);
        space = dSimpleSpaceCreate(nullptr);
        data = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(data, m.vertices, 12, 6, m.triangles, 6, 12);
        cache->mesh = dCreateTriMesh(space, data, nullptr, nullptr, nullptr);
    }
    ~MeshWorld()
    {
        dSpaceDestroy(space);
        dGeomTriMeshDataDestroy(data);
        dCloseODE();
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
    MeshBoxTree tree;
    ASSERT_EQ(PhyMeshBoxTreeBuild(&tree, m.vertices, m.triangles, 2), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(PhyMeshBoxClear(&m.s, c.box), c.clear) << c.box[0] << " " << c.box[1];
        EXPECT_EQ(PhyMeshBoxTreeClear(&tree, c.box), c.clear) << c.box[0] << " " << c.box[1];
    }
    PhyMeshBoxTreeFree(&tree);
}

// A tree over many triangles finds exactly the boxes that one triangle of
// them meets, and an allocation failure leaves no tree.
TEST(MeshClearanceTest, OwnTreeAgreesWithEveryTriangle)
{
    // A 12 x 12 grid of small tilted triangles, 2 m apart.
    std::vector<float> v;
    std::vector<int32_t> t;
    for (int i = 0; i < 12; i++) {
        for (int j = 0; j < 12; j++) {
            const float x = 2.0f * i, z = 2.0f * j, y = 0.1f * (i + j);
            const int32_t base = static_cast<int32_t>(v.size() / 3);
            for (float p : {x, y, z, x + 0.5f, y + 0.3f, z, x, y, z + 0.5f})
                v.push_back(p);
            for (int32_t k = 0; k < 3; k++)
                t.push_back(base + k);
        }
    }
    const int n = static_cast<int>(t.size() / 3);
    MeshBoxTree tree;
    ASSERT_EQ(PhyMeshBoxTreeBuild(&tree, v.data(), t.data(), n), 0);
    EXPECT_GT(tree.nodeCount, 1);
    for (int i = 0; i < 400; i++) {
        const float x = 0.37f * (i % 67) - 0.5f, z = 0.29f * (i % 89) - 0.5f, y = 0.011f * (i % 251) - 0.2f;
        const float box[6] = {x, y, z, x + 0.3f, y + 0.2f, z + 0.4f};
        MeshBoxTree one; // each triangle on its own
        int meets = 0;
        for (int k = 0; k < n && !meets; k++) {
            ASSERT_EQ(PhyMeshBoxTreeBuild(&one, v.data(), &t[3 * static_cast<size_t>(k)], 1), 0);
            meets = PhyMeshBoxTreeClear(&one, box) ? 0 : 1;
            PhyMeshBoxTreeFree(&one);
        }
        EXPECT_EQ(PhyMeshBoxTreeClear(&tree, box), meets ? 0 : 1) << i;
    }
    PhyMeshBoxTreeFree(&tree);

    MemFailAfter(1);
    EXPECT_EQ(PhyMeshBoxTreeBuild(&tree, v.data(), t.data(), n), 1);
    MemFailAfter(-1);
    EXPECT_EQ(tree.nodeCount, 0);
    EXPECT_EQ(tree.nodes, nullptr);
    EXPECT_EQ(PhyMeshBoxTreeBuild(&tree, v.data(), t.data(), 0), 1);
}

// Wherever the pair counts as clear, the mesh collider finds no contact: with
// the surface's tree and with one of our own.
TEST(MeshClearanceTest, ClearPairsMakeNoContact)
{
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "own tree" : "surface tree");
        Mesh m;
        MeshBoxTree tree = {};
        MeshClearanceCache cache = {};
        if (own) {
            ASSERT_EQ(PhyMeshBoxTreeBuild(&tree, m.vertices, m.triangles, 2), 0);
            cache.tree = &tree;
            cache.bounded = 1;
            m.s.nodes = nullptr; // the surface's tree must not be read
        } else {
            cache.bounded = PhyMeshTreeBounds(&m.s);
        }
        CollideAlongTheRamp(m, &cache);
        PhyMeshBoxTreeFree(&tree);
    }
}

// Far more geometries than one way's worth of slots share the cache: each
// keeps finding its own clearance, and none takes another's. Every second
// sphere moves from clear air into the ramp, stays there a pass, and rises
// out of it again: the triangle it touched no longer counts against it.
TEST(MeshClearanceTest, ManyGeometriesKeepTheirOwnClearance)
{
    Mesh m;
    MeshClearanceCache cache = {};
    cache.bounded = PhyMeshTreeBounds(&m.s);
    MeshWorld world(m, &cache);
    dSpaceID space = world.space;
    constexpr int kSpheres = 600;
    std::vector<dGeomID> spheres;
    for (int i = 0; i < kSpheres; i++)
        spheres.push_back(dCreateSphere(space, 0.1f));
    for (int pass = 0; pass < 5; pass++) {
        const bool inPass = pass == 2 || pass == 3;
        for (int i = 0; i < kSpheres; i++) {
            const float x = -9.0f + 18.0f * static_cast<float>(i) / kSpheres;
            const float ramp = (x + 10.0f) * 0.1f;
            const bool into = inPass && i % 2 == 1;
            dGeomSetPosition(spheres[i], x, ramp + (into ? 0.0f : 1.0f), -9.5f);
        }
        dSpaceCollide(space, nullptr, [](void*, dGeomID, dGeomID) {}); // refreshes the bounds
        int clear = 0;
        for (int i = 0; i < kSpheres; i++) {
            dContactGeom contacts[4];
            const int n = dCollide(cache.mesh, spheres[i], 4, contacts, sizeof(dContactGeom));
            const int c = PhyMeshPairClear(&cache, &m.s, spheres[i], cache.mesh);
            clear += c;
            if (c) {
                EXPECT_EQ(n, 0) << "pass " << pass << " sphere " << i;
            }
        }
        EXPECT_EQ(clear, inPass ? kSpheres / 2 : kSpheres) << "pass " << pass;
    }
}

// A flat box gliding over the flat triangle a few centimetres above it,
// sinking a millimetre a step until it cuts in: clear while the collider
// finds nothing, and no longer once it would.
TEST(MeshClearanceTest, LowBoxGlidingIntoTheGround)
{
    Mesh m;
    MeshClearanceCache cache = {};
    cache.bounded = PhyMeshTreeBounds(&m.s);
    MeshWorld world(m, &cache);
    dSpaceID space = world.space;
    dGeomID box = dCreateBox(space, 0.2f, 0.02f, 0.2f);
    int clear = 0, touching = 0;
    for (int i = 0; i < 60; i++) {
        const float gap = 0.04f - 0.001f * i;
        dGeomSetPosition(box, 50.15f + 0.01f * i, 0.01f + gap, 50.2f);
        dSpaceCollide(space, nullptr, [](void*, dGeomID, dGeomID) {}); // refreshes the bounds
        dContactGeom contacts[8];
        const int n = dCollide(cache.mesh, box, 8, contacts, sizeof(dContactGeom));
        const int c = PhyMeshPairClear(&cache, &m.s, box, cache.mesh);
        clear += c;
        touching += n > 0 ? 1 : 0;
        if (c) {
            EXPECT_EQ(n, 0) << i;
        }
        if (gap < 0.0f) {
            EXPECT_EQ(c, 0) << i;
        }
    }
    EXPECT_GT(clear, 20);
    EXPECT_GT(touching, 10);
}

// A space of bike parts against the space holding the mesh alone: clear only
// while every part is, and never for a space holding a kind the box test does
// not answer for, or a mesh space holding more than the mesh.
TEST(MeshClearanceTest, SpacesOfPartsAgainstTheMeshSpace)
{
    Mesh m;
    MeshClearanceCache cache = {};
    cache.bounded = PhyMeshTreeBounds(&m.s);
    MeshWorld world(m, &cache);
    dSpaceID parts = dSimpleSpaceCreate(nullptr);
    dSpaceID inner = dSimpleSpaceCreate(parts);
    dGeomID sphere = dCreateSphere(parts, 0.3f);
    dGeomID box = dCreateBox(inner, 0.4f, 0.2f, 0.6f);
    dSpaceID empty = dSimpleSpaceCreate(nullptr);
    auto pose = [&](float sphereY, float boxY) {
        dGeomSetPosition(sphere, 0.0f, sphereY, -5.0f);                // the ramp is 1 m high at x = 0
        dGeomSetPosition(box, 1.0f, boxY, -5.0f);                      // and 1.1 m at x = 1
        dSpaceCollide(parts, nullptr, [](void*, dGeomID, dGeomID) {}); // refreshes the bounds
    };
    const dGeomID partsGeom = reinterpret_cast<dGeomID>(parts);
    const dGeomID meshSpace = reinterpret_cast<dGeomID>(world.space);
    struct Case {
        float sphereY, boxY;
        int clear;
    } cases[] = {{2.0f, 2.0f, 1}, {1.1f, 2.0f, 0}, {2.0f, 1.15f, 0}, {3.0f, 3.0f, 1}};
    for (const Case& c : cases) {
        pose(c.sphereY, c.boxY);
        EXPECT_EQ(PhyMeshPairClear(&cache, &m.s, partsGeom, meshSpace), c.clear) << c.sphereY << " " << c.boxY;
        EXPECT_EQ(PhyMeshPairClear(&cache, &m.s, meshSpace, partsGeom), c.clear) << c.sphereY << " " << c.boxY;
        int contacts = 0;
        for (dGeomID g : {sphere, box}) {
            dContactGeom found[8];
            contacts += dCollide(cache.mesh, g, 8, found, sizeof(dContactGeom));
        }
        if (c.clear) {
            EXPECT_EQ(contacts, 0) << c.sphereY << " " << c.boxY;
        }
    }
    EXPECT_EQ(PhyMeshPairClear(&cache, &m.s, reinterpret_cast<dGeomID>(empty), meshSpace), 0);
    dGeomID capsule = dCreateCapsule(inner, 0.1f, 0.3f);
    dGeomSetPosition(capsule, 0.0f, 3.0f, -5.0f);
    pose(3.0f, 3.0f);
    EXPECT_EQ(PhyMeshPairClear(&cache, &m.s, partsGeom, meshSpace), 0);
    dGeomDestroy(capsule);
    dGeomID extra = dCreateSphere(world.space, 0.1f);
    dGeomSetPosition(extra, 40.0f, 0.0f, 40.0f);
    pose(3.0f, 3.0f);
    EXPECT_EQ(PhyMeshPairClear(&cache, &m.s, partsGeom, meshSpace), 0);
    EXPECT_EQ(PhyMeshPairClear(&cache, &m.s, partsGeom, cache.mesh), 1);
    dSpaceDestroy(parts);
    dSpaceDestroy(empty);
}

// A vehicle's space beside the track's, which holds the ramp's space: clear
// exactly while every child whose bits meet the track is clear on its own,
// and only in the pairing where the pass walks the track's children against
// the vehicle's space, which it cleans.
TEST(MeshClearanceTest, WholeVehicleAgainstTheTrackSpace)
{
    Mesh m;
    static PhysWorld w;
    std::memset(&w, 0, sizeof(w));
    w.surface = m.s;
    MeshClearanceCache& cache = w.track.clearance;
    cache.bounded = PhyMeshTreeBounds(&m.s);
    MeshWorld mesh(m, &cache);
    dSpaceID root = dSimpleSpaceCreate(nullptr);
    w.track.trackSpace = dSimpleSpaceCreate(root);
    dSpaceRemove(dGeomGetSpace(cache.mesh), cache.mesh); // the mesh alone in a space of the track's
    dSpaceID meshSpace = dSimpleSpaceCreate(w.track.trackSpace);
    dSpaceAdd(meshSpace, cache.mesh);
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(meshSpace), COLL_CAT_TRACK);
    dGeomSetCollideBits(reinterpret_cast<dGeomID>(meshSpace), 0);
    dSpaceID vehicle = dSimpleSpaceCreate(root);
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(vehicle), COLL_CAT_BIKE_BODY);
    dSpaceID part = dSimpleSpaceCreate(vehicle);
    dGeomID body = dCreateBox(part, 0.4f, 0.2f, 0.6f);
    dGeomID wheel = dCreateSphere(vehicle, 0.3f);
    for (dGeomID g : {reinterpret_cast<dGeomID>(part), body, wheel}) {
        dGeomSetCategoryBits(g, COLL_CAT_BIKE_BODY);
        dGeomSetCollideBits(g, COLL_CAT_TRACK);
    }
    const dGeomID track = reinterpret_cast<dGeomID>(w.track.trackSpace), car = reinterpret_cast<dGeomID>(vehicle);
    struct Case {
        const char* what;
        float bodyY, wheelY; // the ramp is 1 m high at x = 0 and 1.1 m at x = 1
        unsigned wheelCollide;
        bool wheelOn;
        int clear;
    } cases[] = {
        {"both above", 2.0f, 2.0f, COLL_CAT_TRACK, true, 1},
        {"body in the ramp", 1.05f, 2.0f, COLL_CAT_TRACK, true, 0},
        {"wheel in the ramp", 2.0f, 1.1f, COLL_CAT_TRACK, true, 0},
        {"wheel in it, meeting nothing of the track", 2.0f, 1.1f, COLL_CAT_OBJECTS, true, 1},
        {"wheel in it, disabled", 2.0f, 1.1f, COLL_CAT_TRACK, false, 1},
    };
    for (const Case& c : cases) {
        dGeomSetPosition(body, 1.0f, c.bodyY, -5.0f);
        dGeomSetPosition(wheel, 0.0f, c.wheelY, -5.0f);
        dGeomSetCollideBits(wheel, c.wheelCollide);
        c.wheelOn ? dGeomEnable(wheel) : dGeomDisable(wheel);
        dSpaceCollide(root, nullptr, [](void*, dGeomID, dGeomID) {}); // refreshes the bounds
        for (MeshClearance& slot : cache.slots)
            slot.wait = 0; // each case asked afresh
        EXPECT_EQ(PhyTrackSpaceClear(&w, track, car), c.clear) << c.what;
        EXPECT_EQ(PhyTrackSpaceClear(&w, car, track), c.clear) << c.what;
        if (c.clear) {
            for (dGeomID g : {reinterpret_cast<dGeomID>(part), wheel})
                if (dGeomIsEnabled(g) && (dGeomGetCollideBits(g) & COLL_CAT_TRACK)) {
                    EXPECT_EQ(PhyMeshPairClear(&cache, &w.surface, g, reinterpret_cast<dGeomID>(meshSpace)), 1)
                        << c.what;
                }
            dContactGeom found[8];
            EXPECT_EQ(dCollide(cache.mesh, body, 8, found, sizeof(dContactGeom)), 0) << c.what;
        }
    }
    dGeomEnable(wheel);
    dGeomSetCollideBits(wheel, COLL_CAT_TRACK);
    // Found touching, the vehicle is left to the pair tests for 256 calls,
    // also once it is clear again.
    dGeomSetPosition(wheel, 0.0f, 1.1f, -5.0f);
    dSpaceCollide(root, nullptr, [](void*, dGeomID, dGeomID) {});
    EXPECT_EQ(PhyTrackSpaceClear(&w, track, car), 0);
    dGeomSetPosition(wheel, 0.0f, 2.0f, -5.0f);
    dSpaceCollide(root, nullptr, [](void*, dGeomID, dGeomID) {});
    int waited = 0;
    while (waited < 300 && !PhyTrackSpaceClear(&w, track, car))
        waited++;
    EXPECT_EQ(waited, 256);
    // With as many children as the track's, the pass walks the vehicle's
    // against the track space when the vehicle comes first.
    dGeomDestroy(wheel);
    EXPECT_EQ(PhyTrackSpaceClear(&w, track, car), 0);
    EXPECT_EQ(PhyTrackSpaceClear(&w, car, track), 1);
    // Neither a track child holding more than the mesh, nor a pair without
    // the track space, is answered for.
    EXPECT_EQ(PhyTrackSpaceClear(&w, car, reinterpret_cast<dGeomID>(meshSpace)), 0);
    dGeomID post = dCreateBox(meshSpace, 0.1f, 0.1f, 0.1f);
    dGeomSetPosition(post, 40.0f, 0.0f, 40.0f);
    EXPECT_EQ(PhyTrackSpaceClear(&w, car, track), 0);
    dSpaceDestroy(root);
}

void CollideAlongTheRamp(Mesh& m, MeshClearanceCache* cacheIn)
{
    MeshClearanceCache& cache = *cacheIn;
    MeshWorld world(m, &cache);
    dSpaceID space = world.space;
    dGeomID sphere = dCreateSphere(space, 0.3f);
    dGeomID box = dCreateBox(space, 0.4f, 0.2f, 0.6f);
    dGeomID cylinder = dCreateCylinder(space, 0.3f, 0.15f);
    dMatrix3 r;
    dRFromAxisAndAngle(r, 1, 1, 0, 0.7);
    dGeomSetRotation(box, r);
    dRFromAxisAndAngle(r, 0, 1, 0, 1.5707963);
    dGeomSetRotation(cylinder, r);
    int clear = 0, touching = 0;
    for (dGeomID g : {sphere, box, cylinder}) {
        for (int i = 0; i < 60; i++) {
            dGeomSetPosition(g, -2.0f + 0.05f * i, 0.2f + 0.03f * i, 0.5f);
            dSpaceCollide(space, nullptr, [](void*, dGeomID, dGeomID) {}); // refreshes the bounds
            dContactGeom contacts[8];
            const int n = dCollide(cache.mesh, g, 8, contacts, sizeof(dContactGeom));
            if (PhyMeshPairClear(&cache, &m.s, g, cache.mesh)) {
                clear++;
                EXPECT_EQ(n, 0) << i;
            } else if (n > 0) {
                touching++;
            }
        }
    }
    EXPECT_GT(clear, 0);
    EXPECT_GT(touching, 0);
}

} // namespace
