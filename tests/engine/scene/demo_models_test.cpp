// The demo models modelgen writes in the build load back whole: the bike's
// level list, the rider's skin, the flag's morph targets, the paints and the
// circuit's track.
#include "engine/physics/surface_layers.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_surface.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/mdl_track_layout.h"
#include "engine/scene/mdl_track_query.h"
#include "engine/scene/model_paint.h"
#include "tests/tools/modelgen/model_reader.h"
#include "tools/modelgen/description.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kGen = std::string(MORVALE_BINARY_DIR) + "/generated/";
const std::string kData = std::string(MORVALE_SOURCE_DIR) + "/data/";

// Each test starts from MdlInit and must free every model it loaded, because TearDown expects no
// texture or mesh data to be left. A fatal assertion that leaves a test before its MdlFreeModel
// calls can therefore make these counts fail as well; the first failure is the one to look at.
class DemoModelTest : public ::testing::Test {
protected:
    void SetUp() override { MdlInit(); }
    void TearDown() override
    {
        EXPECT_EQ(MdlTexCount(), 0);
        EXPECT_EQ(MdlMeshDataCount(), 0);
    }
    // Clears the instance, then loads a file named relative to the generated directory and passes
    // on the loader's result, 0 for success. The caller owns the model and frees it; the paints
    // string has to stay alive for the length of the call.
    int Load(ModelInstance* inst, const std::string& file, const char* scene = "", const char* paints = nullptr)
    {
        std::memset(inst, 0, sizeof(*inst));
        return MdlLoadFile(inst, (kGen + file).c_str(), scene, paints, 0);
    }
};

TEST_F(DemoModelTest, BikeLevelsShareSlotsAndMesh)
{
    ModelInstance a, b;
    ASSERT_EQ(Load(&a, "bikes/demo1000/chassis.hrc"), 0) << "run the modelgen_content target";
    // Near, middle from about 6 m, and the light level.
    ASSERT_EQ(a.lodCount, 3);
    EXPECT_FLOAT_EQ(a.lods[1]->switchDistance, 4);
    EXPECT_FLOAT_EQ(a.lods[2]->switchDistance, 60);
    for (int n = 0; n < a.lodCount; n++)
        ASSERT_GT(a.lods[n]->nodeCount, 0) << n;
    // Every material of every level points at a slot of the one list.
    for (int n = 0; n < a.lodCount; n++)
        for (int i = 0; i < a.lods[n]->materialCount; i++) {
            // Texture numbers count from 1 and 0 stands for no texture, so slotCount itself is
            // still a valid number.
            EXPECT_GE(a.lods[n]->materials[i].texture, 0);
            EXPECT_LE(a.lods[n]->materials[i].texture, a.slotCount);
        }
    // The forest holds every node once.
    int listed = 0, roots = 0;
    for (int i = 0; i < a.lods[0]->nodeCount; i++) {
        // A node is either a root, with parent 0, or stands in one parent's child list. Ten nodes
        // with two roots must give eight child entries; a single node lost or listed twice upsets
        // the sum.
        listed += a.lods[0]->nodes[i].childCount;
        roots += a.lods[0]->nodes[i].parent == 0;
    }
    EXPECT_EQ(listed + roots, a.lods[0]->nodeCount);
    // Loaded while the first model is still alive, so the same scene reached through another file
    // has to find the existing mesh and raise its count to 2 instead of making a second one.
    ASSERT_EQ(Load(&b, "bikes/demo1000/demo1000.edf", "chassis"), 0);
    EXPECT_EQ(b.lods[0]->mesh, a.lods[0]->mesh);
    EXPECT_EQ(a.lods[0]->mesh->refCount, 2);
    MdlFreeModel(&a);
    MdlFreeModel(&b);
}

TEST_F(DemoModelTest, PaintsReplaceTextures)
{
    char model[MDL_PAINT_NAME_SIZE];
    ASSERT_EQ(MdlGetPaintModel(model, (kGen + "rider/helmets/demo_helmet/paints/silver.pnt").c_str()), 0);
    ModelInstance plain, painted;
    ASSERT_EQ(Load(&plain, "rider/helmets/demo_helmet/demo_helmet.edf"), 0);
    const std::string paint = kGen + "rider/helmets/demo_helmet/paints/silver.pnt";
    ASSERT_EQ(Load(&painted, "rider/helmets/demo_helmet/demo_helmet.edf", "", paint.c_str()), 0);
    ASSERT_EQ(plain.slotCount, painted.slotCount);
    int replaced = 0;
    // Textures are compared by pointer, slot by slot. That works because both models are loaded at
    // the same time and the slot counts were found equal: a paint swaps the texture within a slot
    // and adds no slots.
    for (int i = 0; i < plain.slotCount; i++)
        replaced += plain.slots[i].texture != painted.slots[i].texture;
    EXPECT_GT(replaced, 0);
    MdlFreeModel(&plain);
    MdlFreeModel(&painted);
}

TEST_F(DemoModelTest, RiderIsSkinned)
{
    ModelInstance rider;
    ASSERT_EQ(Load(&rider, "rider/riders/demo_racer/demo_racer.edf"), 0);
    int skinned = 0;
    for (int i = 0; i < rider.lods[0]->nodeCount; i++)
        skinned += (rider.lods[0]->nodes[i].draw.flags & MTL_NODE_SKINNED) != 0;
    EXPECT_GT(skinned, 0);
    // The flag belongs to a node but the skin block to the mesh, so both are looked at: a skinned
    // node without the block would have nowhere to put its vertices.
    EXPECT_NE(rider.lods[0]->mesh->skinBlock, nullptr);
    MdlFreeModel(&rider);
}

// Every scene of every demo EDF reads back as modelgen built it: the node
// trees with their matrices, chunks, skins, morph targets and boxes, the
// mesh arrays, and each material pointing at the slot of its texture.
TEST_F(DemoModelTest, EveryDemoSceneReadsBackAsWritten)
{
    const char* const items[] = {
        "bikes/demo1000", "tyres/demo_slicks",     "rider/riders/demo_racer", "rider/helmets/demo_helmet",
        "misc/flags",     "misc/stands/demo_stand"};
    int scenes = 0;
    for (const char* name : items) {
        // The expected data is built afresh in memory from the item's description, while the
        // loaded file comes from the build. Generated files older than their descriptions
        // therefore fail here too.
        MdgItem item;
        std::string error;
        ASSERT_EQ(MdgLoadItem(kData + name + "/modelgen.txt", kData, &item, &error), 0) << error;
        for (const MdgEdfFile& edf : item.edfs)
            for (const MdgScene& want : edf.scenes) {
                const std::string where = std::string(name) + "/" + edf.file + ":" + want.name;
                ModelInstance inst;
                ASSERT_EQ(Load(&inst, std::string(name) + "/" + edf.file, want.name.c_str()), 0) << where;
                scenes++;
                const ModelLod* lod = inst.lods[0];
                const MeshData* mesh = lod->mesh;
                ASSERT_EQ(mesh->vertexCount, want.mesh.VertexCount()) << where;
                ASSERT_EQ(mesh->triangleCount, want.mesh.TriangleCount()) << where;
                // Floats are compared bit for bit, as nothing should be computed between writing
                // and loading. The counts are asserted first so that memcmp stays within both
                // arrays; the elements take 4 bytes each.
                EXPECT_EQ(std::memcmp(mesh->positions, want.mesh.positions.data(), want.mesh.positions.size() * 4), 0);
                EXPECT_EQ(std::memcmp(mesh->tangents, want.mesh.tangents.data(), want.mesh.tangents.size() * 4), 0);
                EXPECT_EQ(std::memcmp(mesh->triangles, want.mesh.triangles.data(), want.mesh.triangles.size() * 4), 0);
                ASSERT_EQ(lod->materialCount, static_cast<int>(want.materials.size())) << where;
                for (int i = 0; i < lod->materialCount; i++) {
                    // The file's number indexes the scene's own texture list and the slot number
                    // indexes the instance's list, both from 1. The two may differ, so only their
                    // being zero together is compared directly; after that the texture names must
                    // agree.
                    const int file = want.materials[static_cast<size_t>(i)].texture, slot = lod->materials[i].texture;
                    ASSERT_EQ(slot > 0, file > 0) << where;
                    if (file > 0) {
                        ASSERT_LE(slot, inst.slotCount);
                        EXPECT_STREQ(inst.slots[slot - 1].texture->name,
                                     want.textures[static_cast<size_t>(file - 1)].name.c_str())
                            << where;
                    }
                }
                ASSERT_EQ(lod->nodeCount, static_cast<int>(want.nodes.size())) << where;
                for (int i = 0; i < lod->nodeCount; i++) {
                    const ModelNode& n = lod->nodes[i];
                    const MdgNode& w = want.nodes[static_cast<size_t>(i)];
                    EXPECT_EQ(n.name, w.name) << where;
                    EXPECT_EQ(static_cast<int32_t>(n.draw.flags), w.flags) << where << " " << w.name;
                    // The generator counts parents from 0 and uses -1 for a root, while the loaded
                    // node counts from 1 and uses 0. So -1 becomes 0 and 3 becomes 4. The child
                    // lists are compared without such a shift.
                    EXPECT_EQ(n.parent, w.parent + 1) << where << " " << w.name;
                    EXPECT_EQ(std::vector<int32_t>(n.children, n.children + n.childCount), w.children) << w.name;
                    // 64 bytes are the sixteen floats of a matrix, and the 24 below are the six of
                    // a box.
                    EXPECT_EQ(std::memcmp(n.local.m, w.local.m, 64), 0) << where << " " << w.name;
                    EXPECT_EQ(std::memcmp(n.bind.m, w.bind.m, 64), 0) << where << " " << w.name;
                    EXPECT_EQ(std::memcmp(n.box, w.box, 24), 0) << where << " " << w.name;
                    ASSERT_EQ(n.chunkCount, static_cast<int>(w.chunks.size())) << where << " " << w.name;
                    for (int c = 0; c < n.chunkCount; c++) {
                        const MdgChunk& wc = w.chunks[static_cast<size_t>(c)];
                        const MtlRange& r = n.chunks[c].draw.range;
                        EXPECT_EQ(n.chunks[c].material, wc.material);
                        EXPECT_EQ(r.firstTriangle, wc.firstTriangle);
                        EXPECT_EQ(r.triangleCount, wc.triangleCount);
                        EXPECT_EQ(r.firstVertex, wc.firstVertex);
                        EXPECT_EQ(r.vertexCount, wc.vertexCount);
                    }
                    EXPECT_EQ(n.deformFirst, w.deformFirst) << where << " " << w.name;
                    ASSERT_EQ(n.deformCount, w.deformCount) << where << " " << w.name;
                    if (!w.skin.empty()) {
                        EXPECT_EQ(std::memcmp(n.skin, w.skin.data(), w.skin.size() * sizeof(SkinVertex)), 0)
                            << where << " " << w.name;
                    }
                    // Only the number of targets is compared here; their keys are gone through in
                    // FlagMorphTargetsReadBack.
                    EXPECT_EQ(n.morphCount, static_cast<int>(w.morphs.size())) << where << " " << w.name;
                }
                MdlFreeModel(&inst);
            }
    }
    // Keeps the test from passing on descriptions that yield few scenes or none, where the loops
    // above would compare next to nothing.
    EXPECT_GT(scenes, 10);
}

// Every morph target of the flag reads back as modelgen made it, key for key;
// the new mesh data gets the morph block of the waving node.
TEST_F(DemoModelTest, FlagMorphTargetsReadBack)
{
    MdgItem item;
    std::string error;
    ASSERT_EQ(MdgLoadItem(kData + "misc/flags/modelgen.txt", kData, &item, &error), 0) << error;
    const MdgScene& want = item.edfs[0].scenes[0];
    ModelInstance flag;
    ASSERT_EQ(Load(&flag, "misc/flags/flag.edf"), 0) << "run the modelgen_content target";
    const ModelLod* lod = flag.lods[0];
    ASSERT_EQ(lod->nodeCount, static_cast<int>(want.nodes.size()));
    int waving = -1;
    for (int i = 0; i < lod->nodeCount; i++) {
        const ModelNode& n = lod->nodes[i];
        const MdgNode& w = want.nodes[static_cast<size_t>(i)];
        // The flag and the presence of targets must agree in both directions, so a still node
        // marked as morphed fails as well.
        EXPECT_EQ((n.draw.flags & MTL_NODE_MORPHED) != 0, !w.morphs.empty()) << w.name;
        ASSERT_EQ(n.morphCount, static_cast<int>(w.morphs.size())) << w.name;
        if (w.morphs.empty())
            continue;
        // Remembers the index of the morphed node for the checks of the mesh's block after the
        // loop.
        waving = i;
        EXPECT_EQ(n.deformFirst, w.deformFirst);
        ASSERT_EQ(n.deformCount, w.deformCount);
        for (int t = 0; t < n.morphCount; t++) {
            const MorphTarget& m = n.morphs[t];
            const MdgMorphTarget& mw = w.morphs[static_cast<size_t>(t)];
            ASSERT_EQ(m.keyCount, mw.KeyCount());
            // A target holds one entry for each deformed vertex in each key. With 8 keys and 100
            // vertices that is 800 entries: 9600 bytes at 12 each for positions and for normals,
            // and 12800 at 16 each for the four-float tangents. Times have one float for each key.
            const size_t dq = static_cast<size_t>(m.keyCount) * static_cast<size_t>(n.deformCount);
            EXPECT_EQ(std::memcmp(m.positions, mw.positions.data(), dq * 12), 0) << "target " << t;
            EXPECT_EQ(std::memcmp(m.normals, mw.normals.data(), dq * 12), 0) << "target " << t;
            EXPECT_EQ(std::memcmp(m.tangents, mw.tangents.data(), dq * 16), 0) << "target " << t;
            EXPECT_EQ(std::memcmp(m.times, mw.times.data(), size_t(m.keyCount) * 4), 0) << "target " << t;
        }
    }
    ASSERT_GE(waving, 0);
    const MeshData* mesh = lod->mesh;
    ASSERT_NE(mesh->morphBlock, nullptr);
    EXPECT_EQ(mesh->skinBlock, nullptr);
    // The normals start right behind the positions, and the gap is three floats for each deformed
    // vertex: the block has room for one blended pose, not for every key.
    EXPECT_EQ(mesh->morphNormals - mesh->morphPositions, 3 * lod->nodes[waving].deformCount);
    EXPECT_EQ(mesh->morphStarts[waving], 0);
    MdlFreeModel(&flag);
}

// The circuit's trees read back as the tests' own reader finds them in the
// file: main and flat groups with their children and items, and the ground
// cells; one material slot per texture block, in order.
TEST_F(DemoModelTest, CircuitTrackTrees)
{
    const std::string path = kGen + "tracks/morvalepark/morvalepark.map";
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RdMap want;
    ASSERT_TRUE(RdMapFile(bytes, &want)) << "run the modelgen_content target";
    ModelInstance track;
    ASSERT_EQ(Load(&track, "tracks/morvalepark/morvalepark.map"), 0);
    const MapTrack* t = track.track;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->main.triangleCount * 3, static_cast<int>(want.main.triangles.size()));
    // Compares one list of groups, in order, with what the reader found. The assertions inside
    // leave only this lambda, so after a failure in the main groups the flat groups and the cells
    // are still checked.
    auto sameGroups = [](const TrackGroup* groups, int count, const std::vector<RdGroup>& w, bool flat) {
        ASSERT_EQ(count, static_cast<int>(w.size()));
        ASSERT_GT(count, 0);
        for (int i = 0; i < count; i++) {
            const TrackGroup& g = groups[i];
            const RdGroup& r = w[static_cast<size_t>(i)];
            EXPECT_EQ(std::memcmp(g.boxMin, r.box, 12), 0) << i;
            EXPECT_EQ(std::memcmp(g.boxMax, r.box + 3, 12), 0) << i;
            EXPECT_EQ(g.child[0], r.child[0]) << i;
            EXPECT_EQ(g.child[1], r.child[1]) << i;
            EXPECT_EQ(g.words[0], r.words[0]) << i;
            EXPECT_EQ(g.words[1], r.words[1]) << i;
            ASSERT_EQ(g.itemCount, static_cast<int>(r.items.size())) << i;
            for (int k = 0; k < g.itemCount; k++) {
                const std::vector<int32_t>& item = r.items[static_cast<size_t>(k)];
                // The flag decides which item array of the group is read. Both kinds are turned
                // into a plain list of integers in the order the reader keeps them: five for a
                // flat item, six for a mesh chunk, which also has its draw flags.
                if (flat) {
                    const FlatItem& f = g.flats[k];
                    EXPECT_EQ((std::vector<int32_t>{f.texture, f.firstTriangle, f.triangleCount, f.firstVertex,
                                                    f.vertexCount}),
                              item);
                } else {
                    const MeshChunk& c = g.chunks[k];
                    EXPECT_EQ((std::vector<int32_t>{c.draw.flags, c.material, c.draw.range.firstTriangle,
                                                    c.draw.range.triangleCount, c.draw.range.firstVertex,
                                                    c.draw.range.vertexCount}),
                              item);
                }
            }
        }
    };
    sameGroups(t->groups, t->groupCount, want.groups, false);
    sameGroups(t->flatGroups, t->flatGroupCount, want.flatGroups, true);
    ASSERT_EQ(t->cellCount, static_cast<int>(want.cells.size()));
    ASSERT_GT(t->cellCount, 0);
    for (int i = 0; i < t->cellCount; i++) {
        const GroundCell& c = t->cells[i];
        const RdCell& r = want.cells[static_cast<size_t>(i)];
        // Compares six floats from boxMin on, which relies on the upper corner following the lower
        // one directly in GroundCell.
        EXPECT_EQ(std::memcmp(c.boxMin, r.box, 24), 0) << i;
        EXPECT_EQ(c.child[0], r.child[0]) << i;
        EXPECT_EQ(c.child[1], r.child[1]) << i;
        EXPECT_EQ(c.triangleCount, r.count) << i;
        EXPECT_EQ(c.firstTriangle, r.first) << i;
    }
    EXPECT_EQ(t->groundTriangleCount * 3, static_cast<int>(want.groundTriangles.size()));
    ASSERT_EQ(track.slotCount, static_cast<int>(want.textures.size()));
    EXPECT_GT(track.slotCount, 0);
    // Equal names at equal positions also show that no texture was merged or moved, so the numbers
    // stored in the file can serve as slot numbers.
    for (int i = 0; i < track.slotCount; i++)
        EXPECT_EQ(want.textures[static_cast<size_t>(i)].name, track.slots[i].texture->name);
    MdlFreeModel(&track);
}

// The circuit's group, flat-group and cell trees spoilt one child number at
// a time: a leaf pointing back at the root, a child listed twice, a child
// past the list. Each is refused with nothing left.
TEST_F(DemoModelTest, CircuitTreesThatAreNotTreesAreRefused)
{
    std::ifstream in(kGen + "tracks/morvalepark/morvalepark.map", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RdMap map;
    ASSERT_TRUE(RdMapFile(bytes, &map)) << "run the modelgen_content target";
    // What is needed to spoil one tree: the byte offset of each record in the file and its two
    // child numbers, held in parallel so that an index into one serves the other.
    struct Tree {
        const char* what;
        std::vector<size_t> at;
        std::vector<std::array<int32_t, 2>> children;
    } trees[3] = {{"groups", {}, {}}, {"flat groups", {}, {}}, {"cells", {}, {}}};
    for (const RdGroup& g : map.groups) {
        trees[0].at.push_back(g.at);
        trees[0].children.push_back({g.child[0], g.child[1]});
    }
    for (const RdGroup& g : map.flatGroups) {
        trees[1].at.push_back(g.at);
        trees[1].children.push_back({g.child[0], g.child[1]});
    }
    for (const RdCell& c : map.cells) {
        trees[2].at.push_back(c.at);
        trees[2].children.push_back({c.child[0], c.child[1]});
    }
    const std::string path = testing::TempDir() + "morvale_spoilt.map";
    for (const Tree& t : trees) {
        ASSERT_GT(t.children.size(), 1u) << t.what;
        ASSERT_NE(t.children[0][0], 0) << t.what << ": the first is the root";
        size_t leaf = 0;
        // Looks for a record with both children 0, which stands for no child. A leaf is used so
        // that the new link adds a fault without cutting off an existing branch.
        while (leaf < t.children.size() && (t.children[leaf][0] != 0 || t.children[leaf][1] != 0))
            leaf++;
        ASSERT_LT(leaf, t.children.size()) << t.what;
        const int32_t count = static_cast<int32_t>(t.children.size());
        // Child numbers count from 1. In a tree of 7 records whose root has 2 as its first child,
        // the values are 1, a loop back to the root; 2, a record with two parents; and 8, one past
        // the last record.
        const int32_t spoilt[] = {1, t.children[0][0], count + 1};
        for (int32_t child : spoilt) {
            // Starts from the unspoilt bytes each time, so a refusal can only come from the one
            // number changed.
            std::vector<uint8_t> b = bytes;
            std::memcpy(&b[t.at[leaf] + 24], &child, 4); // both records hold their children after the box
            // The stream is a temporary that ends with this statement, which flushes and closes
            // the file before the loader opens it.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
            ModelInstance track;
            // The Load helper is not used because the spoilt file lies outside the generated
            // directory, so the clearing it does is repeated here.
            std::memset(&track, 0, sizeof(track));
            EXPECT_EQ(MdlLoadFile(&track, path.c_str(), "", nullptr, 0), 1) << t.what << " child " << child;
            // Freed after a refusal as well, so this also tries the free on a model whose load
            // failed.
            MdlFreeModel(&track);
            EXPECT_EQ(MdlTexCount(), 0);
        }
    }
    std::remove(path.c_str());
}

// The renderer's ground under hundreds of points strewn over the ribbon is
// the physics' mesh (its bumps aside), its normal the physics' and facing
// up: the ground tree keeps the surface file's winding.
TEST_F(DemoModelTest, CircuitGroundMatchesThePhysicsMesh)
{
    ModelInstance map;
    ASSERT_EQ(Load(&map, "tracks/morvalepark/morvalepark.map"), 0) << "run the modelgen_content target";
    TrackSurface s{};
    ASSERT_EQ(SrfReadTrp(&s, (kGen + "tracks/morvalepark/morvalepark.trp").c_str()), 0);
    ASSERT_GT(s.triangleCount, 0);
    // A fixed seed gives the same points in each run, so a failure can be repeated. The unsigned
    // arithmetic wraps round by definition.
    uint32_t seed = 777;
    auto unit = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping 8 bits leaves 24, which a float holds exactly. Divided by 2 to the 24th they
        // give values from 0 up to but not including 1.
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    const auto* v = reinterpret_cast<const Vec3*>(s.vertices);
    int checked = 0;
    for (int i = 0; i < 400; i++) {
        // Picks a triangle and steps three indices for each; the remainder keeps the pick below
        // the count.
        const int32_t* tri = s.triangles + 3 * (static_cast<int>(unit() * s.triangleCount) % s.triangleCount);
        float a = unit(), b = unit();
        // Two free numbers cover a parallelogram; folding the far half back puts the point in the
        // triangle. For example a 0.7 and b 0.6 add up to 1.3 and become 0.3 and 0.4.
        if (a + b > 1)
            a = 1 - a, b = 1 - b;
        // Only the plan position is taken from the triangle. The height comes from the physics
        // query, so both sides answer for the same x and z.
        const float x = v[tri[0]].x + a * (v[tri[1]].x - v[tri[0]].x) + b * (v[tri[2]].x - v[tri[0]].x);
        const float z = v[tri[0]].z + a * (v[tri[1]].z - v[tri[0]].z) + b * (v[tri[2]].z - v[tri[0]].z);
        float height = 0, normal[3];
        int32_t cls = 0;
        SurfaceValue value{};
        if (!SrfMeshHitNearest(&s, &height, normal, &cls, &value, x, z, 1000))
            continue;
        Vec3 point{}, up{};
        // Asked from 0.3 above the physics' height: a query that merely handed its input back
        // would miss the 0.01 tolerance below.
        ASSERT_EQ(MdlGroundQuery(map.track, nullptr, &point, &up, x, height + 0.3f, z), 1) << x << " " << z;
        EXPECT_NEAR(point.y, height, 0.01f) << x << " " << z;
        EXPECT_GT(up.y, 0) << x << " " << z;
        // For unit normals a dot product above 0.999 means they are less than about 2.6 degrees
        // apart.
        EXPECT_GT(up.x * normal[0] + up.y * normal[1] + up.z * normal[2], 0.999f) << x << " " << z;
        checked++;
    }
    // Points the physics finds no ground for are skipped, so at least 301 of the 400 must really
    // have been compared.
    EXPECT_GT(checked, 300);
    // The light volume shades the pit building's garages and nothing in the
    // open.
    const LightVolume& light = map.track->light;
    ASSERT_GT(light.nodeCount, 0);
    // The middle of the volume's box in plan, at height 1. The sample there is 170 / 255, about
    // 0.667; the points 20 higher up and at the origin must give 0, no shade.
    const Vec3 garage = {(light.boxMin[0] + light.boxMax[0]) / 2, 1, (light.boxMin[2] + light.boxMax[2]) / 2};
    EXPECT_FLOAT_EQ(MdlLightVolumeSample(&light, garage.x, garage.y, garage.z), 170 / 255.0f);
    EXPECT_EQ(MdlLightVolumeSample(&light, garage.x, garage.y + 20, garage.z), 0);
    EXPECT_EQ(MdlLightVolumeSample(&light, 0, 1, 0), 0);
    SrfClose(&s);
    MdlFreeModel(&map);
}

// The circuit's layer mesh laid out with grid 0 as the physics describes it:
// a point the physics places at (distance, lateral) carries the grid
// coordinate of that row and column, on the same side.
TEST_F(DemoModelTest, CircuitLayerCoordinatesFollowThePhysicsGrid)
{
    ModelInstance map;
    ASSERT_EQ(Load(&map, "tracks/morvalepark/morvalepark.map"), 0) << "run the modelgen_content target";
    ASSERT_GT(map.track->layerSource.triangleCount, 0);
    TrackSurface s{};
    ASSERT_EQ(
        SrfOpen(&s, (kGen + "tracks/morvalepark/morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0),
        0);
    int count = 0, columns = 0, rows = 0, tileRows = 0;
    const CentreSummary* summary = nullptr;
    float lo = 0, hi = 0;
    ASSERT_EQ(SrfGetLayerInfo(&s, 0, &count, &summary, &lo, &hi, &columns, &rows, &tileRows), 0);
    ASSERT_GT(rows, 0);
    // Makes the layers read below, from the physics' own centre line records, lateral range and
    // grid size. Both sides thus start from the same numbers, and only the coordinates worked out
    // from them are under test.
    ASSERT_EQ(MdlTrackBuildLayoutOn(&map, count, &summary[0].kind, lo, hi, columns, rows, tileRows), 0);
    const TrackLayers* l = map.track->layers;
    const MeshData& m = l->mesh;
    // Block of each triangle, from its chunk.
    std::vector<int> block(static_cast<size_t>(m.triangleCount), -1);
    for (int g = 0; g < l->groupCount; g++)
        for (int c = 0; c < l->groups[g].itemCount; c++) {
            const MeshChunk& ch = l->groups[g].chunks[c];
            int b = 0;
            // A chunk names its block only by pointing at the block's textures, so the block is
            // found by comparing addresses. The search stops at the last block at the latest,
            // which keeps the index in range.
            while (b + 1 < l->blockCount && ch.draw.layers != &l->blocks[b].textures)
                b++;
            for (int t = ch.draw.range.firstTriangle; t < ch.draw.range.firstTriangle + ch.draw.range.triangleCount;
                 t++)
                block[static_cast<size_t>(t)] = b;
        }
    const float length = s.main.length;
    int checked = 0;
    // Some 97 stations round the lap with two points each. The points lie at 0.4 and 0.8 of the
    // width, not evenly about the middle, so a mirrored layout would give 0.6 and 0.2 and fail.
    for (float d = 13; d < length; d += length / 97)
        for (float lateral : {lo + 0.4f * (hi - lo), lo + 0.8f * (hi - lo)}) {
            SurfaceContact c{};
            if (SrfTrackPoint(&s, 0, d, lateral, &c) != 0)
                continue;
            for (int t = 0; t < m.triangleCount; t++) {
                const int32_t* v = &m.triangles[3 * t];
                const float* p0 = &m.positions[3 * v[0]];
                const float* p1 = &m.positions[3 * v[1]];
                const float* p2 = &m.positions[3 * v[2]];
                // Twice the signed area of the triangle seen from above. A triangle that is
                // upright or has no area gives nearly 0 and is passed over, since the weights are
                // divided by this value. Its sign cancels in the division, so either winding
                // works.
                const float det = (p1[0] - p0[0]) * (p2[2] - p0[2]) - (p2[0] - p0[0]) * (p1[2] - p0[2]);
                if (std::fabs(det) < 1e-6f)
                    continue;
                const float a = ((c.x - p0[0]) * (p2[2] - p0[2]) - (p2[0] - p0[0]) * (c.z - p0[2])) / det;
                const float b = ((p1[0] - p0[0]) * (c.z - p0[2]) - (c.x - p0[0]) * (p1[2] - p0[2])) / det;
                // The weights of the second and third corner, and what they leave for the first,
                // must not be negative; otherwise the point lies outside this triangle.
                if (a < 0 || b < 0 || a + b > 1)
                    continue;
                const TrackLayerBlock& k = l->blocks[block[static_cast<size_t>(t)]];
                // Blends the fourth texture coordinate pair of the three corners with those
                // weights; set 0 is the one across the track and 1 the one along it.
                auto at = [&](int set) {
                    return m.uv[3][2 * v[0] + set] + a * (m.uv[3][2 * v[1] + set] - m.uv[3][2 * v[0] + set]) +
                           b * (m.uv[3][2 * v[2] + set] - m.uv[3][2 * v[0] + set]);
                };
                // The width is spread over columns - 2 with one column kept free at the edge. With
                // 34 columns, a point at 0.4 of the width belongs at 0.4 * 32 + 1 = 13.8.
                EXPECT_NEAR(at(0) * k.textureWidth, (lateral - lo) / (hi - lo) * (columns - 2) + 1, 0.05f)
                    << d << " " << lateral;
                // The coordinate along the track counts within its block, so the block's first row
                // is added. With 8000 rows on a 4000 m lap, 1000 m is row 2000; in a block
                // starting at row 1536 that is 464 rows in.
                EXPECT_NEAR(k.startRow + at(1) * k.textureHeight, d / length * rows, 0.05f) << d << " " << lateral;
                checked++;
                // The first triangle that holds the point settles it, so a point on a shared edge
                // is not counted twice.
                break;
            }
        }
    // About 194 points are tried. Those the physics cannot place or no triangle holds are left
    // out, and this limit keeps such gaps from hiding a failure.
    EXPECT_GT(checked, 150);
    SrfFreeDeform(&s);
    MdlFreeModel(&map);
}

} // namespace
