// Model instances without a display: sharing, attachment, the node
// hierarchy and its operations, primitives, mirrors and live screens found
// at load, the baked track lighting, vertex marking and the index width.
#include "engine/render/gl_front.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_buffers.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_postload.h"
#include "engine/scene/mdl_primitives.h"
#include "engine/scene/mdl_resource.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/mdl_track_layout.h"
#include "tests/engine/scene/mdl_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/modelgen/model_writer.h"
#include "tools/modelgen/seeds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the model subsystem on generated files in a temporary folder, with no display, and checks
// the results by reading the instance structures directly. Most tests load m.edf, a seed model of
// two nodes with b placed under a, change it through handle calls and use MdlUpdateAllInstances as
// the frame that turns settings into world matrices. Node numbers start at 1 here, as in the calls
// under test. Teardown counts what is left after shutdown, so every test is a check for leaks as
// well.
class InstanceTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The settings are a global that several tests change, so they are reset on both sides of
        // a test to keep one from affecting the next.
        gRendererSettings = RendererSettings{};
        MdlInit();
        std::string error;
        ASSERT_EQ(MdgWriteSeeds("seeds", &error), 0) << error;
        Write("m.edf", Read("seeds/edf/modelgen_scenes"));
    }
    void TearDown() override
    {
        // The counts below are taken after shutdown, which must clear whatever instances a test
        // left behind, together with their textures and meshes.
        MdlShutdown();
        EXPECT_EQ(MdlInstanceCount(), 0);
        EXPECT_EQ(MdlTexCount(), 0) << "textures left registered";
        EXPECT_EQ(MdlMeshDataCount(), 0) << "mesh data left";
        gRendererSettings = RendererSettings{};
        TempFolderTest::TearDown();
    }
    // A failed load is reported but does not stop the test, so a caller that would go on to use a
    // bad handle has to check it.
    static int Make(const char* file = "m.edf")
    {
        int h = 0;
        EXPECT_EQ(MdlCreateFromFileSimple(&h, file, nullptr, 0), 0) << file;
        return h;
    }
    // Turns the 1-based node number into an array index and looks at level 0 only. Neither the
    // handle nor the node is checked, so both must exist.
    static ModelNode& Node(int handle, int node) { return MdlFindInstance(handle)->lods[0]->nodes[node - 1]; }
    static const float* World(int handle, int node) { return Node(handle, node).draw.world; }
};

TEST_F(InstanceTest, InstancesOfOnePairShareMeshData)
{
    const int a = Make(), b = Make();
    ASSERT_NE(a, b);
    MeshData* m = MdlFindInstance(a)->lods[0]->mesh;
    EXPECT_EQ(MdlFindInstance(b)->lods[0]->mesh, m);
    EXPECT_EQ(m->refCount, 2);
    EXPECT_EQ(MdlMeshDataCount(), 1);
    EXPECT_EQ(MdlDelete(a), 0);
    EXPECT_EQ(MdlMeshDataCount(), 1);
    // Reading m after the first delete is valid because the second instance still holds a
    // reference. After the next delete the pointer must not be used.
    EXPECT_EQ(m->refCount, 1);
    EXPECT_GT(MdlFindInstance(b)->lods[0]->mesh->vertexCount, 0);
    EXPECT_EQ(MdlDelete(b), 0);
    EXPECT_EQ(MdlMeshDataCount(), 0);
    // A second delete of the same handle is refused with 1, not treated as done.
    EXPECT_EQ(MdlDelete(b), 1);
}

TEST_F(InstanceTest, FailedLoadsLeaveNothing)
{
    // Starting from 7 makes the 0 below meaningful: a failed load clears the caller's handle.
    int h = 7;
    EXPECT_EQ(MdlCreateFromFileSimple(&h, "missing.edf", nullptr, 0), 1);
    EXPECT_EQ(h, 0);
    const std::string longName(256, 'a');
    EXPECT_EQ(MdlCreateFromFileSimple(&h, (longName + ".edf").c_str(), nullptr, 0), 1);
    // A list without level 0 loads a model with no levels: nothing to draw
    // and no node to address.
    Write("empty.hrc", "other/x=1\n");
    ASSERT_EQ(MdlCreateFromFileSimple(&h, "empty.hrc", nullptr, 0), 0);
    // The load succeeds with no levels at all, so the calls below must check for level 0 before
    // they look for a node in it.
    EXPECT_EQ(MdlFindInstance(h)->lodCount, 0);
    float m[16];
    int index = 0;
    EXPECT_EQ(MdlGetNodeWorldMatrix(h, 1, m), 1);
    EXPECT_EQ(MdlSetNodeRotation(h, 1, 1, 2, 3), 1);
    EXPECT_EQ(MdlFindNode(&index, h, "a"), 1);
    MdlUpdateAllInstances();
    EXPECT_EQ(MdlInstanceCount(), 1);
    EXPECT_EQ(MdlBuildLiveScreens(MdlFindInstance(h)), 1) << "live screens are for tracks";

    // A track without main groups has nothing to bound.
    int t = 0;
    ModelInstance* track = MdlAddInstance(&t, "t.map");
    ASSERT_NE(track, nullptr);
    track->draw.kind = MTL_KIND_TRACK;
    // The zeroed track has no groups, so there is no root group from which to take a box.
    track->track = static_cast<MapTrack*>(std::calloc(1, sizeof(MapTrack)));
    track->draw.track = &track->track->wet;
    // The box is given a size first, so that the zeros expected afterwards can only come from
    // MdlPostLoad.
    track->boxMin = {-1, -1, -1};
    track->boxMax = {1, 1, 1};
    MdlPostLoad(track);
    EXPECT_EQ(track->boxMin.x, 0);
    EXPECT_EQ(track->boxMax.x, 0);
    EXPECT_EQ(track->screenCount, 0);
    EXPECT_EQ(MdlDelete(t), 0);
}

TEST_F(InstanceTest, BadHandlesAndNodesChangeNothing)
{
    const int h = Make();
    const ModelLod* lod = MdlFindInstance(h)->lods[0];
    ASSERT_EQ(lod->nodeCount, 2);
    // Copies of the nodes and the instance are kept for a byte comparison at the end, which
    // catches a refused call that changed something before it returned 1.
    const std::vector<ModelNode> before(lod->nodes, lod->nodes + lod->nodeCount);
    const ModelInstance instBefore = *MdlFindInstance(h);
    const float m[16] = {1, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float out[16];
    int index = 0;
    // Each entry wraps one call so that the same bad handles can be passed to all of them. The
    // other arguments are harmless, which leaves the handle as the reason for the refusal.
    const std::vector<std::function<int(int)>> byHandle = {
        [](int x) { return MdlSetHidden(x, 1); },
        [](int x) { return MdlSetHiddenInView(x, 2); },
        [](int x) { return MdlSetOnlyInView(x, 2); },
        [](int x) { return MdlSetAlpha(x, 0.5f, 1); },
        [&](int x) { return MdlSetMatrix(x, m); },
        [](int x) { return MdlSetPosition(x, 1, 2, 3); },
        [](int x) { return MdlSetStatic(x); },
        [](int x) { return MdlSetRenderTexture(x, 1); },
        [](int x) { return MdlSetEnvMap(x, 1); },
        [](int x) { return MdlEditPrimitive(x, 1, 1); },
        [](int x) { return MdlMarkVertices(x, 0, nullptr); },
        [&](int x) { return MdlFindNode(&index, x, "a"); },
    };
    for (int bad : {0, h + 1, -1})
        for (size_t i = 0; i < byHandle.size(); i++)
            EXPECT_EQ(byHandle[i](bad), 1) << "call " << i << " handle " << bad;
    const std::vector<std::function<int(int)>> byNode = {
        [&](int n) { return MdlSetNodeHidden(h, n, 1); },
        [&](int n) { return MdlSetNodeRotation(h, n, 10, 0, 0); },
        [&](int n) { return MdlSetNodeOffset(h, n, 1, 0, 0); },
        [&](int n) { return MdlLockNode(h, n, m, m); },
        [&](int n) { return MdlUnlockNode(h, n); },
        [&](int n) { return MdlSetNodeValue(h, n, 1, 9); },
        [&](int n) { return MdlGetNodeWorldMatrix(h, n, out); },
    };
    // The model has two nodes, so 0 and 3 are the numbers just outside the valid range.
    for (int bad : {0, 3, -1})
        for (size_t i = 0; i < byNode.size(); i++)
            EXPECT_EQ(byNode[i](bad), 1) << "node call " << i << " node " << bad;
    // A node's values are numbered 1 to 3, so 0 and 4 are refused even though the node itself
    // exists.
    EXPECT_EQ(MdlSetNodeValue(h, 1, 0, 9), 1);
    EXPECT_EQ(MdlSetNodeValue(h, 1, 4, 9), 1);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(std::memcmp(&before[i], &lod->nodes[i], sizeof(ModelNode)), 0) << "node " << i + 1;
    EXPECT_EQ(std::memcmp(&instBefore.draw, &MdlFindInstance(h)->draw, sizeof(MtlInstance)), 0);
    // The node is called b; finding it as B shows that the search ignores case. The failed search
    // that follows sets the index back to 0, so an old result cannot be taken for a new one.
    EXPECT_EQ(MdlFindNode(&index, h, "B"), 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(MdlFindNode(&index, h, "zz"), 1);
    EXPECT_EQ(index, 0);
}

TEST_F(InstanceTest, SimpleSettings)
{
    const int h = Make();
    ModelInstance* inst = MdlFindInstance(h);
    // The first two values close in on the cut: 0.996 still counts as transparent and 0.9961 as
    // solid. Whatever the flag says, the alpha is stored unchanged.
    const struct {
        float alpha;
        bool transparent;
    } cases[] = {{0.996f, true}, {0.9961f, false}, {0.0f, true}, {1.0f, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(MdlSetAlpha(h, c.alpha, 1), 0);
        EXPECT_EQ((inst->draw.flags & MTL_INST_TRANSPARENT) != 0, c.transparent) << c.alpha;
        EXPECT_EQ(inst->draw.alpha, c.alpha);
    }
    ASSERT_EQ(MdlSetPosition(h, 1, 2, 3), 0);
    EXPECT_EQ(inst->draw.world[3], 1);
    EXPECT_EQ(inst->draw.world[7], 2);
    EXPECT_EQ(inst->draw.world[11], 3);
    // The rotation part must survive, since setting a position writes the translation alone.
    EXPECT_EQ(inst->draw.world[0], 1);
    ASSERT_EQ(MdlSetSkyLayer(h, 15, 2), 0);
    EXPECT_TRUE(inst->draw.flags & MTL_INST_SKY);
    EXPECT_EQ(inst->skyYaw, 15);
    // The depth test is turned off through a flag on the textures in the instance's slots, so
    // marking the instance alone would not be enough.
    for (int i = 0; i < inst->slotCount; i++)
        EXPECT_TRUE(inst->slots[i].texture->gl.flags & MTL_TEX_NO_DEPTH_TEST);
    ASSERT_EQ(MdlSetSkyRotation(h, 5, 1, 3), 0);
    EXPECT_TRUE(inst->draw.flags & MTL_INST_SKY_PARALLAX);
    EXPECT_EQ(inst->skyParallax, 3);
    EXPECT_EQ(MdlSetSkyLayer(0, 1, 1), 1);
    ASSERT_EQ(MdlSetStatic(h), 0);
    EXPECT_TRUE(inst->draw.flags & MTL_INST_STATIC);
    // The static mark has to reach every chunk of the level as well as the instance.
    for (int i = 0; i < inst->lods[0]->nodeCount; i++)
        for (int c = 0; c < inst->lods[0]->nodes[i].chunkCount; c++)
            EXPECT_TRUE(inst->lods[0]->nodes[i].chunks[c].draw.flags & MTL_CHUNK_STATIC);
    // Hidden: neither updated nor drawn.
    ASSERT_EQ(MdlSetNodeRotation(h, 1, 0, 30, 0), 0);
    ASSERT_EQ(MdlSetHidden(h, 1), 0);
    // The rotation set just above is still waiting for a frame. A hidden instance must leave it
    // waiting, and the first frame after showing it must apply it: element 0 then becomes cos 30,
    // about 0.866.
    const float before = World(h, 1)[0];
    MdlUpdateAllInstances();
    EXPECT_EQ(World(h, 1)[0], before);
    ASSERT_EQ(MdlSetHidden(h, 0), 0);
    MdlUpdateAllInstances();
    EXPECT_NEAR(World(h, 1)[0], std::cos(30 * M_PI / 180), 1e-5);
}

TEST_F(InstanceTest, AttachmentFollowsParentNodeAndDetachesOnDelete)
{
    const int parent = Make();
    int child = 0;
    EXPECT_EQ(MdlCreateFromNodeSimple(&child, "m.edf", nullptr, parent, "nope", 0), 1);
    EXPECT_EQ(MdlCreateFromNodeSimple(&child, "m.edf", nullptr, parent + 5, "b", 0), 1);
    EXPECT_EQ(MdlInstanceCount(), 1) << "nothing created for a missing node or parent";
    // The parent's node is looked up without regard to case too, and is stored by number: b is 2.
    ASSERT_EQ(MdlCreateFromNodeSimple(&child, "m.edf", nullptr, parent, "B", 0), 0);
    EXPECT_EQ(MdlFindInstance(child)->parent, parent);
    EXPECT_EQ(MdlFindInstance(child)->parentNode, 2);

    // The query before any frame: the child's node relative to the parent's
    // node as it stands now.
    const float place[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(MdlSetMatrix(parent, place), 0);
    ASSERT_EQ(MdlSetMatrix(child, place), 0); // overwritten: it follows the node
    float q[16];
    // No frame has run since the matrices were set, so the query has to work out the parent's
    // node, the child's world and the child's node by itself. The height adds up as 1 for the
    // parent's b plus 1 for the child's b, giving 2, and x is the parent's 10.
    ASSERT_EQ(MdlGetNodeWorldMatrix(child, 2, q), 0);
    // Parent node b sits at (0, 1, 0) under a; the child's b again 1 up.
    EXPECT_NEAR(q[3], 10, 1e-5);
    EXPECT_NEAR(q[7], 2, 1e-5);
    EXPECT_EQ(MdlFindInstance(child)->currentLod, 0);
    EXPECT_NEAR(MdlFindInstance(child)->draw.world[7], 1, 1e-5) << "the query sets the attached world";

    // The frame: parents first, then the children with the parent's node.
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 20, 0, 0, 0, 1};
    ASSERT_EQ(MdlSetMatrix(parent, moved), 0);
    // The child was last placed at x = 10 by the query. Ending at x = 0 and z = 20 shows that the
    // frame replaces its world matrix with the parent node's current one and does not add to it.
    MdlUpdateAllInstances();
    EXPECT_NEAR(MdlFindInstance(child)->draw.world[11], 20, 1e-5);
    EXPECT_NEAR(MdlFindInstance(child)->draw.world[3], 0, 1e-5);

    float last[16];
    // The bytes are kept because deleting the parent must detach the child without moving it, both
    // at once and in the next frame.
    std::memcpy(last, MdlFindInstance(child)->draw.world, 64);
    ASSERT_EQ(MdlDelete(parent), 0);
    EXPECT_EQ(MdlFindInstance(child)->parent, 0);
    EXPECT_EQ(std::memcmp(MdlFindInstance(child)->draw.world, last, 64), 0);
    MdlUpdateAllInstances();
    EXPECT_EQ(std::memcmp(MdlFindInstance(child)->draw.world, last, 64), 0);
    // A free-standing instance keeps what the game sets.
    ASSERT_EQ(MdlSetMatrix(child, place), 0);
    MdlUpdateAllInstances();
    EXPECT_EQ(MdlFindInstance(child)->draw.world[3], 10);
}

TEST_F(InstanceTest, MotionHidingLocksAndValues)
{
    const int h = Make();
    ModelInstance* inst = MdlFindInstance(h);
    MdlUpdateAllInstances();
    EXPECT_FALSE(inst->draw.flags & MTL_INST_MOVED_NODES);
    // World() points into the live node, so the rest pose has to be copied before later frames
    // overwrite it.
    const std::vector<float> restB(World(h, 2), World(h, 2) + 16);

    // Zero motion: the same matrices, but the instance counts as moved.
    ASSERT_EQ(MdlSetNodeRotation(h, 1, 0, 0, 0), 0);
    ASSERT_EQ(MdlSetNodeOffset(h, 1, 0, 0, 0), 0);
    MdlUpdateAllInstances();
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(World(h, 2)[i], restB[i], 1e-6);
    // The flag records that a rotation or offset was set, not that the result differs from the
    // rest pose.
    EXPECT_TRUE(inst->draw.flags & MTL_INST_MOVED_NODES);
    // This box is taken once the nodes count as moved, so the comparison further down is between
    // two boxes from frames of the same kind.
    const Vec3 lo = inst->boxMin, hi = inst->boxMax;
    EXPECT_LT(lo.x, hi.x);

    // Offset on a: b follows by the same step.
    ASSERT_EQ(MdlSetNodeOffset(h, 1, 0, 0, 2), 0);
    MdlUpdateAllInstances();
    // Only a was given the offset. Node b shows it because its matrix is built on its parent's.
    EXPECT_NEAR(World(h, 2)[11], restB[11] + 2, 1e-5);
    EXPECT_NEAR(inst->boxMin.z, lo.z + 2, 1e-5) << "box recomputed from the moved nodes";
    EXPECT_NEAR(inst->boxMax.z, hi.z + 2, 1e-5);
    EXPECT_NEAR(inst->boxMax.x, hi.x, 1e-5);

    // Hiding a root hides its tree; showing a child shows its own subtree.
    ASSERT_EQ(MdlSetNodeHidden(h, 1, 1), 0);
    EXPECT_TRUE(Node(h, 1).draw.flags & MDL_NODE_HIDDEN);
    EXPECT_TRUE(Node(h, 2).draw.flags & MDL_NODE_HIDDEN);
    // Hiding is stored on every node of the subtree, not looked up through the parents, so a child
    // can be shown while its root stays hidden.
    ASSERT_EQ(MdlSetNodeHidden(h, 2, 0), 0);
    EXPECT_TRUE(Node(h, 1).draw.flags & MDL_NODE_HIDDEN);
    EXPECT_FALSE(Node(h, 2).draw.flags & MDL_NODE_HIDDEN);

    // A lock with L = R keeps the full pass's matrix.
    const std::vector<float> full(World(h, 2), World(h, 2) + 16);
    // A quarter turn about y with a step of (4, 5, 6). Being far from the identity, it proves that
    // the two lock matrices really cancel out.
    const float l[16] = {0, 0, 1, 4, 0, 1, 0, 5, -1, 0, 0, 6, 0, 0, 0, 1};
    ASSERT_EQ(MdlLockNode(h, 2, l, l), 0);
    MdlUpdateAllInstances();
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(World(h, 2)[i], full[i], 1e-5);
    EXPECT_TRUE(inst->draw.flags & MTL_INST_LOCKED_NODES);
    // The fast pass keeps a locked node where it was though the instance moved.
    const float moved[16] = {1, 0, 0, 30, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(MdlSetMatrix(h, moved), 0);
    // Clearing the mark makes MdlEnsureNodeMatrices compute the nodes again; otherwise it could
    // keep the results of the last frame. Node a then moves to x = 30 with the instance, while the
    // locked b stays.
    inst->lods[0]->matricesDone = 0;
    MdlEnsureNodeMatrices(inst);
    EXPECT_NEAR(World(h, 1)[3], 30, 1e-5);
    EXPECT_NEAR(World(h, 2)[3], full[3], 1e-5);
    ASSERT_EQ(MdlUnlockNode(h, 2), 0);
    MdlUpdateAllInstances();
    EXPECT_FALSE(inst->draw.flags & MTL_INST_LOCKED_NODES);
    EXPECT_TRUE(inst->draw.flags & MTL_INST_MOVED_NODES) << "never cleared";

    ASSERT_EQ(MdlSetNodeValue(h, 2, 3, 42), 0);
    // Value 3 is stored at index 2, because the call counts from 1.
    EXPECT_EQ(Node(h, 2).values[2], 42);
}

TEST_F(InstanceTest, AllSkinnedKeepsLoadBox)
{
    const int h = Make();
    ModelInstance* inst = MdlFindInstance(h);
    const Vec3 lo = inst->boxMin, hi = inst->boxMax;
    // The flag is set by hand on every node, which leaves no rigid node from which a new box could
    // be taken. The box from loading must then stay, although the nodes have turned.
    for (int i = 0; i < inst->lods[0]->nodeCount; i++)
        inst->lods[0]->nodes[i].draw.flags |= MDL_NODE_SKINNED;
    ASSERT_EQ(MdlSetNodeRotation(h, 1, 0, 10, 0), 0);
    MdlUpdateAllInstances();
    EXPECT_EQ(inst->boxMin.x, lo.x);
    EXPECT_EQ(inst->boxMax.y, hi.y);
    // A box started inside out for growing, and never grown, would fail this check.
    EXPECT_LE(inst->boxMin.x, inst->boxMax.x);
    // Takes back the flag set by hand, so that shutdown meets the nodes as they were loaded.
    for (int i = 0; i < inst->lods[0]->nodeCount; i++)
        inst->lods[0]->nodes[i].draw.flags &= ~MDL_NODE_SKINNED;
}

TEST_F(InstanceTest, SkinnedLevelAloneIsDynamic)
{
    // The list gives a rigid box as the first level and a skinned scene, with the value 10, as the
    // second, so one instance holds both kinds.
    Write("m.hrc", MdgHrcText({{"m.edf", "box", 0}, {"m.edf", "skinned", 10}}));
    const int h = Make("m.hrc");
    const ModelInstance* inst = MdlFindInstance(h);
    ASSERT_EQ(inst->lodCount, 2);
    // One skinned level is enough to flag the whole instance, while the dynamic mark below stays
    // with the level's own mesh.
    EXPECT_TRUE(inst->draw.flags & MTL_INST_SKINNED);
    EXPECT_FALSE(inst->lods[0]->mesh->dynamic);
    EXPECT_EQ(inst->lods[0]->deformBuffer, nullptr);
    EXPECT_TRUE(inst->lods[1]->mesh->dynamic);
    // A deforming level needs its own vertices, since other instances may share the mesh but be
    // posed differently. The rigid level goes on drawing from the mesh's shared buffer.
    EXPECT_EQ(inst->lods[1]->deformBuffer, &inst->lods[1]->ownBuffer);
    // Chunks draw from the buffer their level uses.
    for (int n = 0; n < 2; n++)
        for (int i = 0; i < inst->lods[n]->nodeCount; i++)
            for (int c = 0; c < inst->lods[n]->nodes[i].chunkCount; c++) {
                const MtlChunk& d = inst->lods[n]->nodes[i].chunks[c].draw;
                EXPECT_EQ(d.buffer, n ? &inst->lods[1]->ownBuffer : &inst->lods[0]->mesh->buffer);
                EXPECT_EQ(d.node, &inst->lods[n]->nodes[i].draw);
                EXPECT_EQ(d.instance, &inst->draw);
            }
}

TEST_F(InstanceTest, ResourceInstancesShareMeshAndOutliveTheResource)
{
    int r = 0;
    ASSERT_EQ(MdlLoadResourceSimple(&r, "m.edf", nullptr), 0);
    int a = 0, b = 0;
    EXPECT_EQ(MdlCreateFromResource(&a, r + 1), 1);
    EXPECT_EQ(a, 0);
    ASSERT_EQ(MdlCreateFromResource(&a, r), 0);
    const MeshData* m = MdlFindInstance(a)->lods[0]->mesh;
    // Comparing the array pointer as well as the mesh shows that making another instance reuses
    // the vertex data in place.
    const float* positions = m->positions;
    ASSERT_EQ(MdlCreateFromResource(&b, r), 0);
    EXPECT_EQ(MdlFindInstance(b)->lods[0]->mesh, m);
    EXPECT_EQ(m->positions, positions) << "the arrays are not copied again";
    EXPECT_STREQ(MdlFindInstance(b)->name, "m.edf");
    int child = 0;
    EXPECT_EQ(MdlCreateFromResourceNode(&child, r, a, "none"), 1);
    ASSERT_EQ(MdlCreateFromResourceNode(&child, r, a, "a"), 0);
    EXPECT_EQ(MdlFindInstance(child)->parentNode, 1);

    // Freeing the resource first: the instances keep their textures.
    const int slots = MdlFindInstance(a)->slotCount;
    ASSERT_GT(slots, 0);
    ASSERT_EQ(MdlFreeResource(r), 0);
    for (int i = 0; i < slots; i++) {
        const TextureEntry* e = MdlFindInstance(a)->slots[i].texture;
        ASSERT_NE(e, nullptr);
        // The three references are those of a, b and child. The resource held its own until it was
        // freed, and the texture data must not go with it.
        EXPECT_EQ(e->refCount, 3) << e->name;
        EXPECT_GT(e->dataSize, 0);
        const MaterialShading* s = MdlFindInstance(a)->slots[i].shading;
        if (s && (s->flags & SHD_SPECMAP)) {
            // The specular map is counted like the slot textures. The cast relies on specMap
            // pointing at the start of a TextureEntry.
            EXPECT_EQ(reinterpret_cast<const TextureEntry*>(s->specMap)->refCount, 3);
        }
    }
    ASSERT_EQ(MdlDelete(a), 0);
    ASSERT_EQ(MdlDelete(child), 0);
    // The last instance, b, still keeps the textures registered; they go only when it is deleted
    // too.
    EXPECT_GT(MdlTexCount(), 0);
    ASSERT_EQ(MdlDelete(b), 0);
    EXPECT_EQ(MdlTexCount(), 0);
}

TEST_F(InstanceTest, IndexWidthFollowsVertexCount)
{
    // The width follows the vertex count. 65535 vertices, with 65534 as the last index, use 16
    // bits; 65536 switch to 32 bits although the index 65535 would still fit. The last case forces
    // 32 bits on a mesh of three vertices.
    const struct {
        int vertices;
        int force32;
        int indices16;
    } cases[] = {{65535, 0, 1}, {65536, 0, 0}, {3, 1, 0}};
    for (const auto& c : cases) {
        gRendererSettings.force32ib = c.force32;
        MeshData* m = nullptr;
        ASSERT_EQ(MdlMeshDataGet(&m, "", ""), 0);
        m->vertexCount = c.vertices;
        // These arrays come from the C allocator and are not freed by the test: they belong to the
        // mesh data and go with it in MdlMeshDataRelease.
        m->positions = static_cast<float*>(std::calloc(size_t(c.vertices) * 3, 4));
        m->triangleCount = 1;
        m->triangles = static_cast<int32_t*>(std::malloc(12));
        // The third index names the last vertex, the largest value possible, so an index cut to
        // too few bits would show up when it is read back.
        m->triangles[0] = 0, m->triangles[1] = 1, m->triangles[2] = c.vertices - 1;
        ASSERT_EQ(MdlBuildMeshBuffer(m, nullptr, 0), 0);
        EXPECT_EQ(m->buffer.indices16, c.indices16) << c.vertices;
        uint32_t last = c.indices16 ? reinterpret_cast<uint16_t*>(m->buffer.indexData)[2]
                                    : reinterpret_cast<uint32_t*>(m->buffer.indexData)[2];
        EXPECT_EQ(last, uint32_t(c.vertices - 1));
        EXPECT_EQ(m->buffer.vertexSize, 60);
        // A dynamic mesh has no shared buffer to build.
        m->dynamic = 1;
        EXPECT_EQ(MdlBuildMeshBuffer(m, nullptr, 0), 1);
        m->dynamic = 0;
        MdlMeshDataRelease(m);
    }
}

TEST_F(InstanceTest, InterleavedLayoutsAndPadding)
{
    // Padding takes effect only with interleaving. There 60 bytes grow to 64, and both padded
    // sizes are multiples of 32; separate arrays keep their 76 bytes even with padding switched
    // on. A stride of 0 marks separate arrays.
    const struct {
        int layout, interleaved, padding, size, stride;
    } cases[] = {{0, 0, 0, 60, 0}, {0, 1, 0, 60, 60}, {0, 1, 1, 64, 64}, {5, 1, 1, 96, 96}, {6, 0, 1, 76, 0}};
    for (const auto& c : cases) {
        gRendererSettings.interleavedvb = c.interleaved;
        gRendererSettings.interleavedvbpadding = c.padding;
        MeshData m{};
        m.layout = c.layout;
        m.vertexCount = 2;
        float pos[6] = {1, 2, 3, 4, 5, 6};
        uint32_t lit[2] = {0x11223344u, 0x55667788u};
        m.positions = pos;
        m.lit = lit;
        MeshBuffer b{};
        ASSERT_EQ(MdlBuildMeshBuffer(&m, &b, 1), 0);
        EXPECT_EQ(b.vertexSize, c.size);
        EXPECT_EQ(b.stride, c.stride);
        // The second vertex's position and colour where the layout puts them.
        const uint8_t* second = c.stride ? b.positions + c.stride : b.positions + 12;
        EXPECT_EQ(std::memcmp(second, pos + 3, 12), 0) << c.layout;
        const uint8_t* colour = c.stride ? b.colours + c.stride : b.colours + 4;
        EXPECT_EQ(std::memcmp(colour, &lit[1], 4), 0) << c.layout;
        EXPECT_EQ(b.indexData, nullptr);
        // The buffer belongs to no mesh data here, so the test frees its block itself.
        std::free(b.clientBlock);
    }
}

TEST_F(InstanceTest, PrimitiveShapes)
{
    const float ident[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A full cylinder of n sides has 4n + 2 vertices and 4n triangles, so 14 and 12 mean that the
    // 2 asked for was raised to 3. A sector has 4n + 14 and 4n + 4: a quarter of 24 sides is 6,
    // giving 38 and 28. Empty and reversed sectors come out with n = 0, and a huge request stops
    // at MDL_MAX_SEGMENTS. Both spheres satisfy T = 2V - 4, the count for a closed surface whose
    // triangles share their vertices.
    const struct {
        const char* what;
        std::function<int(int*)> make;
        int vertices, triangles;
    } cases[] = {
        {"sphere 3", [](int* h) { return MdlCreateSphere(h, 1, 3, 0xFF0000); }, 6, 8},
        {"sphere 7", [](int* h) { return MdlCreateSphere(h, 1, 7, 0xFF0000); }, 16, 28},
        {"cylinder 2", [&](int* h) { return MdlCreateCylinder(h, 1, 2, 2, 0, ident); }, 14, 12},
        {"box", [&](int* h) { return MdlCreateBox(h, 1, 2, 3, 0, ident); }, 24, 12},
        {"sector 0..90", [&](int* h) { return MdlBuildCylinder(h, 1, 1, 24, 0, 90, 0, ident); }, 38, 28},
        {"sector empty", [&](int* h) { return MdlBuildCylinder(h, 1, 1, 24, 45, 45, 0, ident); }, 14, 4},
        {"sector reversed", [&](int* h) { return MdlBuildCylinder(h, 1, 1, 24, 90, 0, 0, ident); }, 14, 4},
        {"sector huge", [&](int* h) { return MdlBuildCylinder(h, 1, 1, 1 << 30, 0, 1e9f, 0, ident); },
         4 * MDL_MAX_SEGMENTS + 14, 4 * MDL_MAX_SEGMENTS + 4},
    };
    for (const auto& c : cases) {
        int h = 0;
        ASSERT_EQ(c.make(&h), 0) << c.what;
        const ModelInstance* inst = MdlFindInstance(h);
        ASSERT_EQ(inst->lodCount, 1);
        const MeshData* m = inst->lods[0]->mesh;
        EXPECT_EQ(m->vertexCount, c.vertices) << c.what;
        EXPECT_EQ(m->triangleCount, c.triangles) << c.what;
        for (int i = 0; i < m->triangleCount * 3; i++)
            ASSERT_TRUE(m->triangles[i] >= 0 && m->triangles[i] < m->vertexCount) << c.what;
        // The single chunk must cover the whole mesh, or part of the shape would not be drawn.
        EXPECT_EQ(inst->lods[0]->nodes[0].chunks[0].draw.range.triangleCount, c.triangles);
        MdlDelete(h);
    }
    int h = 0;
    ASSERT_EQ(MdlCreateSphere(&h, 2, 8, 0x336699), 0);
    const ModelInstance* s = MdlFindInstance(h);
    EXPECT_STREQ(s->name, "Sphere");
    EXPECT_EQ(s->boxMin.x, -2);
    EXPECT_EQ(s->boxMax.y, 2);
    // The colour is packed as 0xRRGGBB: 0x33 is the red part, 51 / 255 = 0.2, and 0x99 the blue
    // part, 0.6. The same colour goes into both diffuse and ambient.
    EXPECT_NEAR(s->lods[0]->materials[0].draw.diffuse[0], 0x33 / 255.0, 1e-6);
    EXPECT_NEAR(s->lods[0]->materials[0].draw.ambient[2], 0x99 / 255.0, 1e-6);
    // Every sphere vertex lies on the radius.
    for (int v = 0; v < s->lods[0]->mesh->vertexCount; v++) {
        const float* p = &s->lods[0]->mesh->positions[v * 3];
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2, 1e-5);
    }
    MdlDelete(h);
}

TEST_F(InstanceTest, OnlyCylindersReshape)
{
    // Raises the shapes by 5, so that the boxes below tell whether the placing matrix is still
    // applied after a reshape.
    const float lift[16] = {1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1};
    int cyl = 0, box = 0, helper = 0, sector = 0;
    ASSERT_EQ(MdlCreateCylinder(&cyl, 1, 2, 8, 0, lift), 0);
    ASSERT_EQ(MdlCreateBox(&box, 1, 1, 1, 0, lift), 0);
    ASSERT_EQ(MdlCreateHelper(&helper), 0);
    ASSERT_EQ(MdlBuildCylinder(&sector, 1, 1, 8, 0, 180, 0, lift), 0);
    // The sector bears the same name as a full cylinder and is still refused below, so the name
    // cannot be what decides whether a shape may be edited.
    EXPECT_STREQ(MdlFindInstance(sector)->name, "Cylinder");
    EXPECT_STREQ(MdlFindInstance(helper)->name, "Helper");
    EXPECT_EQ(MdlFindInstance(helper)->lods[0]->nodeCount, 1);
    for (int h : {box, helper, sector})
        EXPECT_EQ(MdlEditPrimitive(h, 3, 4), 1);
    // Height 2 reaches 1 to either side of the centre at 5, so the top is at 6.
    EXPECT_NEAR(MdlFindInstance(cyl)->boxMax.y, 6, 1e-5);
    ASSERT_EQ(MdlEditPrimitive(cyl, 3, 4), 0);
    const ModelInstance* c = MdlFindInstance(cyl);
    // The eight sides are kept, 4 * 8 + 2 = 34 vertices. The new height 4 around the centre at 5
    // gives 3 to 7, and the new radius 3 gives the x extent.
    EXPECT_EQ(c->lods[0]->mesh->vertexCount, 34);
    EXPECT_NEAR(c->boxMax.y, 7, 1e-5);
    EXPECT_NEAR(c->boxMin.y, 3, 1e-5);
    EXPECT_NEAR(c->boxMax.x, 3, 1e-5);
    EXPECT_EQ(MdlMarkVertices(cyl, 1, lift), 1) << "marking needs a track";
}

// Five mirror textures on quads of a node turned and placed; a sixth
// texture plain.
const char kMirrors[] = "edf mirrors.edf\n"
                        "texture MirrorA 64 32 solid 1 1 1\n"
                        "texture rearmirrorB 64 32 solid 1 1 1\n"
                        "texture mirrorC 64 32 solid 1 1 1\n"
                        "texture MIRROR_D 64 32 solid 1 1 1\n"
                        "texture e_mirror 64 32 solid 1 1 1\n"
                        "texture paint 8 8 solid 9 9 9\n"
                        "material a MirrorA 1 1 1\n"
                        "material b rearmirrorB 1 1 1\n"
                        "material c mirrorC 1 1 1\n"
                        "material d MIRROR_D 1 1 1\n"
                        "material e e_mirror 1 1 1\n"
                        "material p paint 1 1 1\n"
                        "scene s\n"
                        "node root - 0 0 0\n"
                        "node arm root 1 2 3 0 90 0\n"
                        "box root p 0 0 0 1 1 1\n"
                        "quad arm a 0 0 0.5 0.2 0.1\n"
                        "quad arm b 1 0 0.5 0.2 0.1\n"
                        "quad arm c 2 0 0.5 0.2 0.1\n"
                        "quad arm d 3 0 0.5 0.2 0.1\n"
                        "quad arm e 4 0 0.5 0.2 0.1\n";

TEST_F(InstanceTest, MirrorsFoundFromTextures)
{
    Write("mirrors.edf", MdlFixtureEdf(kMirrors));
    // The scale is a power of two applied to the texture's 64 by 32: 1 doubles both sides and -1
    // halves them.
    const struct {
        int scale;
        int width, height;
    } cases[] = {{0, 64, 32}, {1, 128, 64}, {-1, 32, 16}};
    for (const auto& c : cases) {
        // Has to be set before the model is made, because the mirrors get their size while it
        // loads.
        gRendererSettings.mirrors_scale = c.scale;
        const int h = Make("mirrors.edf");
        ModelInstance* inst = MdlFindInstance(h);
        ASSERT_EQ(inst->mirrorCount, 4) << "a fifth mirror texture makes no mirror";
        int node = 0;
        ASSERT_EQ(MdlFindNode(&node, h, "arm"), 0);
        for (int i = 0; i < 4; i++) {
            const InstanceMirror& m = inst->mirrors[i];
            EXPECT_EQ(m.width, c.width);
            EXPECT_EQ(m.height, c.height);
            EXPECT_EQ(m.node, node);
            // The extent is the first of the quad's two sizes, 0.2 by 0.1.
            EXPECT_NEAR(m.extent, 0.2f, 1e-5);
            // Relative to its node: the quad's centre, facing the node's z.
            EXPECT_NEAR(m.matrix.m[3], float(i), 1e-5);
            EXPECT_NEAR(m.matrix.m[7], 0, 1e-5);
            EXPECT_NEAR(m.matrix.m[11], 0.5f, 1e-5);
            // The absolute value accepts a mirror matrix facing either way along the node's z
            // axis.
            EXPECT_NEAR(std::fabs(m.matrix.m[10]), 1, 1e-5);
            // Slots are numbered from 1, so 1 is taken off to index the array. The masked value is
            // compared with the whole mask, so every bit of it must be set.
            EXPECT_EQ(inst->slots[m.slot - 1].texture->gl.flags & MDL_TEX_MIRROR, MDL_TEX_MIRROR);
        }
        // The first four mirror slots in slot order.
        std::vector<int> mirrorSlots;
        for (int i = 0; i < inst->slotCount; i++)
            if (inst->slots[i].texture->gl.flags & MDL_TEX_MIRROR)
                mirrorSlots.push_back(i + 1);
        // All five textures are marked as mirrors, including the one that gets no mirror of its
        // own because the limit of four is reached.
        ASSERT_EQ(mirrorSlots.size(), 5u);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(inst->mirrors[i].slot, mirrorSlots[static_cast<size_t>(i)]);
        // World matrix untouched by the search.
        EXPECT_EQ(inst->draw.world[3], 0);
        // Placed and turned, the mirror follows its node: its world centre
        // is the centre of its quad's vertices as the node carries them.
        const float place[16] = {0, 0, 1, 10, 0, 1, 0, -2, -1, 0, 0, 7, 0, 0, 0, 1};
        ASSERT_EQ(MdlSetMatrix(h, place), 0);
        // The node is turned about z on top of its own 90 degrees about y, and the instance is
        // turned and moved as well, so a mistake in the order of the matrices cannot cancel out.
        ASSERT_EQ(MdlSetNodeRotation(h, node, 0, 0, 25), 0);
        MdlUpdateAllInstances();
        const ModelLod* lod = inst->lods[0];
        const Mat4* nodeWorld = reinterpret_cast<const Mat4*>(lod->nodes[node - 1].draw.world);
        Mat4 mirrorWorld;
        // The mirror's matrix is relative to its node, so the node's world matrix goes on the
        // left.
        Mat4Mul(&mirrorWorld, nodeWorld, &inst->mirrors[2].matrix);
        Vec3 sum = {0, 0, 0};
        int count = 0;
        for (int k = 0; k < lod->nodes[node - 1].chunkCount; k++) {
            const MeshChunk& ch = lod->nodes[node - 1].chunks[k];
            // The arm node carries five quads. A material stores its texture as a slot number,
            // which picks out the chunks that belong to the third mirror.
            if (lod->materials[ch.material].texture != inst->mirrors[2].slot)
                continue;
            for (int v = ch.draw.range.firstVertex; v < ch.draw.range.firstVertex + ch.draw.range.vertexCount; v++) {
                Vec3 p = {lod->mesh->positions[v * 3], lod->mesh->positions[v * 3 + 1],
                          lod->mesh->positions[v * 3 + 2]};
                // Vertex positions are stored relative to the node, so they need the same world
                // matrix as the mirror before the two can be compared.
                Mat4TransformPoint(&p, nodeWorld, &p);
                Vec3Add(&sum, &sum, &p);
                count++;
            }
        }
        // Guards the divisions below and also fails when no chunk matched the mirror's slot, which
        // would otherwise leave nothing compared.
        ASSERT_GT(count, 0);
        // The average of a quad's corners is its centre, which is where the mirror should sit.
        EXPECT_NEAR(mirrorWorld.m[3], sum.x / count, 1e-4);
        EXPECT_NEAR(mirrorWorld.m[7], sum.y / count, 1e-4);
        EXPECT_NEAR(mirrorWorld.m[11], sum.z / count, 1e-4);
        MdlDelete(h);
    }
}

// Gives each screen its own texture and a material s0, s1 and so on, the names that the quad lines
// of the test use. The 32 by 16 pixels are the size that the test expects back.
std::string ScreensHead(int count)
{
    std::string s;
    for (int i = 0; i < count; i++) {
        s += "texture screen_live_" + std::to_string(i) + " 32 16 solid 1 1 1\n";
        s += "material s" + std::to_string(i) + " screen_live_" + std::to_string(i) + " 1 1 1\n";
    }
    return s;
}

TEST_F(InstanceTest, LiveScreensOfTracks)
{
    std::string objects = "site wall 5 3 0\n";
    // The quads stand 2 apart and are 1.5 wide, so neighbours never touch and each remains a
    // rectangle of its own.
    for (int i = 0; i < 12; i++)
        objects += "quad wall s" + std::to_string(i) + " " + std::to_string(i * 2) + " 1 0 1.5 0.5\n";
    // Screen 0 gets a second, separate quad.
    objects += "quad wall s0 0 3 0 1 0.5\n";
    Write("screens.map", MdlFixtureMap(ScreensHead(12), objects));

    const int h = Make("screens.map");
    ASSERT_NE(h, 0);
    ModelInstance* inst = MdlFindInstance(h);
    EXPECT_EQ(inst->draw.kind, MTL_KIND_TRACK);
    // Twelve textures qualify, but the track keeps the first ten.
    ASSERT_EQ(inst->screenCount, 10);
    for (int i = 0; i < 10; i++) {
        const LiveScreen& s = inst->screens[i];
        EXPECT_EQ(s.width, 32);
        EXPECT_EQ(s.height, 16);
        EXPECT_EQ(s.display, -1);
        ASSERT_EQ(s.rectCount, i == 0 ? 2 : 1) << "screen " << i;
        const DisplayRect& r = s.rects[0];
        // The area is compared, not the two sides, so the test does not depend on which side
        // counts as the width.
        EXPECT_NEAR(r.width * r.height, 1.5f * 0.5f, 1e-4);
        EXPECT_LE(r.uMin, r.uMax);
        // The centre of the quad in world space: the site frame places x
        // along the lateral side, so only the height is fixed.
        EXPECT_NEAR(r.matrix[7], 1, 1e-4);
    }
    // The second quad of screen 0 hangs 2 above the first, and the two must be kept as rectangles
    // of different groups.
    EXPECT_NE(inst->screens[0].rects[0].group, inst->screens[0].rects[1].group);
    EXPECT_NEAR(inst->screens[0].rects[1].width * inst->screens[0].rects[1].height, 0.5f, 1e-4);
    // A box of the track's root group.
    EXPECT_LT(inst->boxMin.x, inst->boxMax.x);
    int index = 0;
    EXPECT_EQ(MdlFindNode(&index, h, "wall"), 1) << "tracks have no nodes";
    // Screen 0's material drawn by no chunk: a screen without rectangles.
    MapTrack* t = inst->track;
    // Looks for the material through its texture, since a screen remembers the slot and not the
    // material.
    int s0 = -1;
    for (int i = 0; i < t->materialCount; i++)
        if (t->materials[i].texture == inst->screens[0].slot)
            s0 = i;
    ASSERT_GE(s0, 0);
    // Hands every chunk of that material to another one. The texture stays in its slot, so the
    // screen must still be found, now with nothing to show it on.
    for (int g = 0; g < t->groupCount; g++)
        for (int c = 0; c < t->groups[g].itemCount; c++)
            if (t->groups[g].chunks[c].material == s0)
                t->groups[g].chunks[c].material = s0 == 0 ? 1 : 0;
    // The runtime data from loading is released first, so that the second build does not run on
    // top of the first.
    MdlFreeRuntime(inst);
    ASSERT_EQ(MdlBuildLiveScreens(inst), 0);
    ASSERT_EQ(inst->screenCount, 10);
    EXPECT_EQ(inst->screens[0].rectCount, 0);
    EXPECT_EQ(inst->screens[1].rectCount, 1);
    MdlDelete(h);
}

// A small track mesh: two chunks of two materials sharing vertices 1 and 2.
TEST_F(InstanceTest, BakeKeepsFirstChunkAndClamps)
{
    // The light points straight along the normals used below, so its full strength of 3 reaches
    // every vertex.
    int light = -1;
    ASSERT_EQ(LgtCreate(&light, LGT_DIRECTIONAL), 0);
    LgtSetDirection(light, 0, 1, 0);
    LgtSetColour(light, 3, 3, 3);
    float positions[12] = {0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    float normals[12] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
    // Colour word 0 is not a colour; 2.0 must saturate.
    float colours[16] = {1, 2.0f, 0.5f, 0.25f, 1, 0.4f, 0.4f, 0.4f, 1, 0.4f, 0.4f, 0.4f, 1, 0.8f, 0.8f, 0.8f};
    // The alpha bytes differ between vertices, so the bake can be seen to keep them while it
    // replaces the colours.
    uint32_t lit[4] = {0xFF000000u, 0x7F000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int32_t tris[6] = {0, 1, 2, 1, 3, 2};
    MeshData m{};
    m.vertexCount = 4;
    m.positions = positions;
    m.normals = normals;
    m.colours = colours;
    m.lit = lit;
    m.triangles = tris;
    m.triangleCount = 2;
    MaterialDef materials[2] = {};
    // The first material passes the vertex colours through unlit and the second is lit, so a
    // shared vertex shows by its value which of the two chunks wrote it.
    materials[0].draw.flags = MTL_DEF_NOT_LIT;
    materials[1].draw.flags = 0;
    for (int i = 0; i < 3; i++)
        materials[1].draw.diffuse[i] = 0.1f, materials[1].draw.ambient[i] = 0.2f;
    MeshChunk chunks[2] = {};
    chunks[0].material = 0;
    chunks[0].draw.range = {0, 1, 0, 3};
    chunks[1].material = 1;
    // This chunk covers vertices 1 to 3 and the first covers 0 to 2, so both reach 1 and 2.
    chunks[1].draw.range = {1, 1, 1, 3};
    TrackGroup groups[2] = {};
    groups[0].itemCount = 1, groups[0].chunks = &chunks[0];
    groups[1].itemCount = 1, groups[1].chunks = &chunks[1];
    for (float& a : gSceneEnvironment.ambient)
        a = 0.5f;
    MdlBuildLighting(&m, 2, groups, materials);
    // Red is the lowest byte, and fractions are cut off: 0.5 * 255 = 127.5 gives 127, and 0.25 *
    // 255 = 63.75 gives 63.
    EXPECT_EQ(lit[0], 0xFF000000u | 255u | 127u << 8 | 63u << 16) << "flag 2 keeps the colour, saturated";
    // Unlit, 0.4 * 255 = 102. Had the second chunk written it, the light factor of 0.4 would have
    // left 40.
    EXPECT_EQ(lit[1] & 0xFFu, 102u) << "the first chunk wins";
    EXPECT_EQ(lit[1] >> 24, 0x7Fu) << "alpha kept";
    // Light 3 x 0.1 + 0.2 x 0.5 = 0.4 of 0.8.
    EXPECT_EQ(lit[3] & 0xFFu, static_cast<uint32_t>(0.8f * 0.4f * 255.0f));

    // Colours a damaged file gives: not a number and negative are black,
    // infinity saturates.
    colours[1] = std::nanf(""), colours[2] = -3.0f, colours[3] = INFINITY;
    // Puts back the starting value, so that the result cannot be left over from the first bake.
    lit[0] = 0xFF000000u;
    MdlBuildLighting(&m, 2, groups, materials);
    EXPECT_EQ(lit[0], 0xFF000000u | 255u << 16);
    // The bake takes the scene's lights from outside the mesh, so this light is removed before
    // another test bakes.
    LgtDelete(light);
}

TEST_F(InstanceTest, DemoTrackBakesAgainstLights)
{
    const std::string map = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/morvalepark.map";
    int h = 0;
    ASSERT_EQ(MdlCreateFromFileSimple(&h, map.c_str(), nullptr, 0), 0) << "run the modelgen_content target";
    ModelInstance* inst = MdlFindInstance(h);
    MapTrack* t = inst->track;
    ASSERT_NE(t, nullptr);
    ASSERT_GT(t->groupCount, 0);
    // The instance's box is that of group 0, the root of the track's groups.
    EXPECT_EQ(inst->boxMin.x, t->groups[0].boxMin[0]);
    // The road is the layer mesh: it is relit with the main mesh.
    ASSERT_EQ(MdlTrackBuildLayout(h, 0, nullptr, 0, 0, 0, 0, 0), 0);
    ASSERT_GT(t->layers->mesh.vertexCount, 0);
    for (MeshData* m : {&t->main, &t->layers->mesh}) {
        SCOPED_TRACE(m == &t->main ? "main mesh" : "layer mesh");
        // The colours baked at load, before the test adds its light, are the baseline for both
        // comparisons below.
        const std::vector<uint32_t> dark(m->lit, m->lit + m->vertexCount);
        int light = -1;
        ASSERT_EQ(LgtCreate(&light, LGT_DIRECTIONAL), 0);
        LgtSetDirection(light, 0, 1, 0);
        LgtSetColour(light, 1, 1, 1);
        EXPECT_EQ(MdlRebuildTrackModels(), 0);
        int brighter = 0;
        for (int v = 0; v < m->vertexCount; v++) {
            // Every channel is checked for every vertex: adding a light may brighten a colour or
            // leave it alone, but must not darken it.
            for (int c = 0; c < 3; c++)
                ASSERT_GE((m->lit[v] >> (8 * c)) & 255, (dark[static_cast<size_t>(v)] >> (8 * c)) & 255) << v;
            // Counts the changed vertices, because the check above would also pass if nothing had
            // been relit.
            brighter += m->lit[v] != dark[static_cast<size_t>(v)];
        }
        EXPECT_GT(brighter, 0);
        LgtDelete(light);
        // The colours must come back exactly. That holds only if each bake starts from the track's
        // source colours and not from the last result.
        MdlRelightTrack(inst);
        for (int v = 0; v < m->vertexCount; v++)
            ASSERT_EQ(m->lit[v], dark[static_cast<size_t>(v)]) << v;
    }
}

TEST_F(InstanceTest, MarkingUnderBoxesOnly)
{
    Write("flat.map", MdlFixtureMap("", ""));
    const int h = Make("flat.map");
    ModelInstance* inst = MdlFindInstance(h);
    MeshData& m = inst->track->main;
    // The ribbon's chunks carry flag 2 on the ground; mark them so.
    for (int g = 0; g < inst->track->groupCount; g++)
        for (int c = 0; c < inst->track->groups[g].itemCount; c++)
            inst->track->groups[g].chunks[c].draw.flags |= 2;
    // The ground is 10 wide around (0, 5) in x and z, so its corners lie at x = -5 and 5 and at z
    // = 0 and 10. These are exact as floats, which allows the comparison with ==.
    int corner = -1, far = -1;
    for (int v = 0; v < m.vertexCount; v++) {
        if (m.positions[v * 3] == -5 && m.positions[v * 3 + 2] == 0)
            corner = v;
        if (m.positions[v * 3] == 5 && m.positions[v * 3 + 2] == 10)
            far = v;
    }
    ASSERT_GE(corner, 0);
    ASSERT_GE(far, 0);
    const float y = m.positions[corner * 3 + 1];
    // Box 1: corner exactly on its side (not marked); box 2: above the
    // corner (local y >= 0, not marked); box 3 turned 90 degrees, over far.
    const float boxes[18] = {-4, y + 1, 0, 0, 2, 2, -5, y - 1, 0, 0, 1, 1, 5, y + 1, 10, 90, 1, 0.5f};
    // Six floats describe a box: its position, its turn in degrees and two full side lengths. Box
    // 1 is centred at x = -4 and 2 wide, so its side is at -5, just where the corner is. Box 2
    // lies 1 below the corner, which puts the corner at a local y of +1. Only box 3, 1 above the
    // far corner, has a vertex inside its outline and beneath it.
    ASSERT_EQ(MdlMarkVertices(h, 3, boxes), 0);
    EXPECT_EQ(m.lit[corner] >> 24, 0xFFu);
    // Marking clears the alpha byte; the untouched corner above keeps 0xFF.
    EXPECT_EQ(m.lit[far] >> 24, 0u);
    // With no boxes the list may be null, and the call still succeeds on a track.
    EXPECT_EQ(MdlMarkVertices(h, 0, nullptr), 0);
    MdlDelete(h);
}

} // namespace
