// Model files read back what modelgen writes, and damaged ones are refused
// with nothing left registered.
#include "engine/render/gl_front.h"
#include "engine/render/gl_log.h"
#include "engine/render/mtl_shading.h"
#include "engine/render/tex_cache.h"
#include "engine/render/tex_packed.h"
#include "engine/scene/mdl_edf.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_map.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_resource.h"
#include "engine/scene/mdl_terrain.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/mdl_track_query.h"
#include "engine/scene/model_paint.h"
#include "tests/support/temp_folder.h"
#include "tools/modelgen/description.h"
#include "tools/modelgen/model_writer.h"
#include "tools/modelgen/seeds.h"
#include "tools/modelgen/track_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

class ModelFileTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MdlInit();
        std::string error;
        ASSERT_EQ(MdgWriteSeeds("seeds", &error), 0) << error;
        edf_ = Read("seeds/edf/modelgen_scenes");
        map_ = Read("seeds/map/modelgen_patch");
        anm_ = Read("seeds/anm/modelgen_swing");
        pnt_ = Read("seeds/paint/modelgen_paint");
        Write("m.edf", edf_);
        Write("t.map", map_);
        Write("a.anm", anm_);
        Write("p.pnt", pnt_);
        // Damaged copies are thousands of small writes: folder "x" keeps
        // them in memory where it can.
        char shm[] = "/dev/shm/morvale_mdl_XXXXXX";
        if (mkdtemp(shm) && symlink(shm, "x") == 0)
            shm_ = shm;
        else
            ASSERT_EQ(mkdir("x", 0700), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(MdlTexCount(), 0) << "textures left registered";
        EXPECT_EQ(MdlMeshDataCount(), 0) << "mesh data left";
        if (!shm_.empty())
            std::filesystem::remove_all(shm_);
        TempFolderTest::TearDown();
    }
    std::string shm_;
    // Loads into a fresh instance; the instance is freed by Free.
    int Load(ModelInstance* inst, const char* path, const char* scene = "", const char* paints = nullptr)
    {
        std::memset(inst, 0, sizeof(*inst));
        return MdlLoadFile(inst, path, scene, paints, 0);
    }
    // Where each scene of the seed EDF starts and ends (the next scene or
    // the index behind them), by its index.
    struct Span {
        std::string name;
        size_t start, end;
    };
    std::vector<Span> Scenes() const
    {
        int32_t size = 0, count = 0;
        std::memcpy(&size, &edf_[edf_.size() - 4], 4);
        const size_t index = edf_.size() - static_cast<size_t>(size);
        std::memcpy(&count, &edf_[index + 4], 4);
        std::vector<Span> spans;
        for (int32_t i = 0; i < count; i++) {
            const char* entry = &edf_[index + 8 + 104 * static_cast<size_t>(i)];
            int32_t offset = 0;
            std::memcpy(&offset, entry + 100, 4);
            if (!spans.empty())
                spans.back().end = static_cast<size_t>(offset);
            spans.push_back(Span{entry, static_cast<size_t>(offset), index});
        }
        return spans;
    }
    // Scene k alone, as the first scene of a file without an index.
    std::string SceneFile(size_t k) const
    {
        const Span s = Scenes()[k];
        return std::string("EDF\0", 4) + edf_.substr(s.start, s.end - s.start);
    }
    std::string edf_, map_, anm_, pnt_;
};

TEST_F(ModelFileTest, EdfScenesReadBack)
{
    ModelInstance a, b, c;
    ASSERT_EQ(Load(&a, "m.edf"), 0);
    ASSERT_EQ(a.lodCount, 1);
    const ModelLod* box = a.lods[0];
    ASSERT_EQ(box->nodeCount, 2);
    EXPECT_STREQ(box->nodes[0].name, "a");
    EXPECT_STREQ(box->nodes[1].name, "b");
    EXPECT_EQ(box->nodes[1].parent, 1);
    ASSERT_EQ(box->nodes[0].childCount, 1);
    EXPECT_EQ(box->nodes[0].children[0], 1);
    ASSERT_GT(box->mesh->vertexCount, 0);
    EXPECT_EQ(box->mesh->lit[0], 0xFFFFFFFFu);
    // Two materials on two textures: two slots, references rewritten.
    ASSERT_EQ(a.slotCount, 2);
    EXPECT_STREQ(a.slots[0].texture->name, "t");
    EXPECT_EQ(a.slots[0].texture->gl.frameCount, 1);
    ASSERT_NE(a.slots[0].shading, nullptr);
    EXPECT_TRUE(a.slots[0].shading->flags & SHD_SPECMAP);
    EXPECT_TRUE(a.slots[0].shading->flags & SHD_EMISSION);
    for (int i = 0; i < box->materialCount; i++)
        EXPECT_EQ(box->materials[i].texture, i + 1);

    // The same pair again shares its mesh data and textures; a scene by
    // name (any case) gets its own, with its skin.
    ASSERT_EQ(Load(&b, "M.EDF"), 0);
    EXPECT_EQ(b.lods[0]->mesh, box->mesh);
    EXPECT_EQ(box->mesh->refCount, 2);
    EXPECT_EQ(b.slots[0].texture, a.slots[0].texture);
    ASSERT_EQ(Load(&c, "m.edf", "SKINNED"), 0);
    EXPECT_NE(c.lods[0]->mesh, box->mesh);
    bool skinned = false;
    for (int i = 0; i < c.lods[0]->nodeCount; i++)
        skinned = skinned || (c.lods[0]->nodes[i].draw.flags & MTL_NODE_SKINNED);
    EXPECT_TRUE(skinned);
    EXPECT_NE(c.lods[0]->mesh->skinBlock, nullptr);
    EXPECT_EQ(MdlMeshDataCount(), 2);
    MdlFreeModel(&a);
    EXPECT_EQ(b.lods[0]->mesh->refCount, 1);
    MdlFreeModel(&b);
    MdlFreeModel(&c);
}

// The waving scene's cloth holds two morph targets (two keys, then one); the
// new mesh data gets a morph block of the cloth's vertices and no skin
// block, and a resource keeps the targets as well.
TEST_F(ModelFileTest, MorphTargetsReadBack)
{
    auto check = [](const ModelNode* nodes, int count, const char* what) {
        ASSERT_EQ(count, 2) << what;
        const ModelNode& cloth = nodes[1];
        EXPECT_STREQ(cloth.name, "cloth");
        EXPECT_TRUE(cloth.draw.flags & MTL_NODE_MORPHED) << what;
        EXPECT_FALSE(nodes[0].draw.flags & MTL_NODE_MORPHED) << what;
        ASSERT_EQ(cloth.chunkCount, 1);
        EXPECT_EQ(cloth.deformFirst, cloth.chunks[0].draw.range.firstVertex);
        EXPECT_EQ(cloth.deformCount, cloth.chunks[0].draw.range.vertexCount);
        ASSERT_EQ(cloth.morphCount, 2) << what;
        ASSERT_EQ(cloth.morphs[0].keyCount, 2);
        ASSERT_EQ(cloth.morphs[1].keyCount, 1);
        EXPECT_EQ(cloth.morphs[0].times[0], 0.0f);
        EXPECT_EQ(cloth.morphs[0].times[1], 0.5f);
        // Key 0 of the first wave leaves the hoist (vertex 0, at the
        // smallest x) where it rests, and the second key differs.
        const int d = cloth.deformCount;
        EXPECT_NE(std::memcmp(cloth.morphs[0].positions, cloth.morphs[0].positions + 3 * d, 12 * size_t(d)), 0);
        EXPECT_FLOAT_EQ(cloth.morphs[1].tangents[3], 1.0f);
    };
    ModelInstance inst;
    ASSERT_EQ(Load(&inst, "m.edf", "Waving"), 0);
    const ModelLod* lod = inst.lods[0];
    check(lod->nodes, lod->nodeCount, "model");
    const MeshData* mesh = lod->mesh;
    EXPECT_EQ(mesh->skinBlock, nullptr);
    ASSERT_NE(mesh->morphBlock, nullptr);
    const int d = lod->nodes[1].deformCount;
    EXPECT_EQ(mesh->morphNormals - mesh->morphPositions, 3 * d);
    EXPECT_EQ(mesh->morphTangents - mesh->morphNormals, 3 * d);
    EXPECT_EQ(reinterpret_cast<float*>(mesh->morphStarts) - mesh->morphTangents, 4 * d);
    EXPECT_EQ(mesh->morphStarts[1], 0);
    MdlFreeModel(&inst);

    int handle = 0;
    ASSERT_EQ(MdlLoadResource(&handle, "m.edf", "waving", nullptr), 0);
    const ResourceLevel* level = MdlFindResource(handle)->levels[0];
    check(level->nodes, level->nodeCount, "resource");
    EXPECT_EQ(MdlFreeResource(handle), 0);
}

TEST_F(ModelFileTest, SceneLookupFailures)
{
    // The scene index is 8 + 104 per scene long behind the scenes.
    std::string noTrailer = edf_.substr(0, edf_.size() - 8);
    Write("n.edf", noTrailer);
    struct Case {
        const char* what;
        const char* path;
        const char* scene;
        int result;
    } cases[] = {
        {"unknown scene", "m.edf", "nothing", 1},
        {"scene name without trailer", "n.edf", "box", 1},
        {"no name without trailer reads the first", "n.edf", "", 0},
        {"missing file", "x.edf", "", 1},
        {"unknown extension", "m.xyz", "", 1},
        {"extension in mixed case", "m.Edf", "", 0},
    };
    Write("m.xyz", edf_);
    Write("m.Edf", edf_);
    for (const Case& c : cases) {
        ModelInstance inst;
        EXPECT_EQ(Load(&inst, c.path, c.scene), c.result) << c.what;
        MdlFreeModel(&inst);
    }
}

TEST_F(ModelFileTest, HrcLevelsShareSlots)
{
    Write("two.hrc", "level0\n{\nscene = m.edf\nname = box\nswitch = 0\n}\n"
                     "level1\n{\nscene = m.edf\nname = skinned\nswitch = 40\n}\n");
    Write("none.hrc", "level1\n{\nscene = m.edf\n}\n");
    std::string six;
    for (int n = 0; n < 6; n++)
        six += "level" + std::to_string(n) + "\n{\nscene = m.edf\n}\n";
    Write("six.hrc", six);
    Write("bad.hrc", "level0\n{\nscene = m.edf\n}\nlevel1\n{\nscene = cut.edf\n}\n");
    Write("cut.edf", edf_.substr(0, 200));

    ModelInstance inst;
    ASSERT_EQ(Load(&inst, "two.hrc"), 0);
    ASSERT_EQ(inst.lodCount, 2);
    EXPECT_FLOAT_EQ(inst.lods[1]->switchDistance, 40);
    // The skinned scene uses texture t too: one slot for both levels.
    EXPECT_EQ(inst.slotCount, 2);
    ASSERT_NE(inst.lods[1]->nodeMap, nullptr);
    EXPECT_EQ(inst.lods[1]->nodeMap[0], -1);
    MdlFreeModel(&inst);

    ASSERT_EQ(Load(&inst, "none.hrc"), 0) << "no level 0 makes no levels";
    EXPECT_EQ(inst.lodCount, 0);
    MdlFreeModel(&inst);
    ASSERT_EQ(Load(&inst, "six.hrc"), 0);
    EXPECT_EQ(inst.lodCount, 5);
    EXPECT_EQ(MdlMeshDataCount(), 1);
    EXPECT_EQ(inst.lods[4]->mesh->refCount, 5);
    MdlFreeModel(&inst);
    ASSERT_EQ(Load(&inst, "bad.hrc"), 0) << "a level that fails stays empty";
    EXPECT_EQ(inst.lodCount, 2);
    EXPECT_EQ(inst.lods[1]->nodeCount, 0);
    EXPECT_EQ(inst.lods[1]->mesh, nullptr);
    MdlFreeModel(&inst);
}

// Level two's first texture takes level one's second slot and its second
// texture a new third one: the material rewritten to slot 2 is not matched
// again as texture 2.
TEST_F(ModelFileTest, RewrittenReferencesAreNotMatchedAgain)
{
    const char text[] = "edf r.edf\n"
                        "texture x 2 2 solid 1 1 1\ntexture y 2 2 solid 2 2 2\ntexture z 2 2 solid 3 3 3\n"
                        "material mx x 1 1 1\nmaterial my y 1 1 1\nmaterial mz z 1 1 1\n"
                        "scene one\nnode a - 0 0 0\nbox a mx 0 0 0 1 1 1\nbox a my 0 0 0 1 1 1\n"
                        "scene two\nnode a - 0 0 0\nbox a my 0 0 0 1 1 1\nbox a mz 0 0 0 1 1 1\n";
    MdgItem item;
    std::string error;
    ASSERT_EQ(MdgParseItem(text, "", &item, &error), 0) << error;
    const std::vector<uint8_t> bytes = MdgEdfBytes(item.edfs[0].scenes);
    Write("r.edf", std::string(bytes.begin(), bytes.end()));
    Write("r.hrc", "level0\n{\nscene = r.edf\nname = one\n}\nlevel1\n{\nscene = r.edf\nname = two\n}\n");
    ModelInstance inst;
    ASSERT_EQ(Load(&inst, "r.hrc"), 0);
    ASSERT_EQ(inst.slotCount, 3);
    EXPECT_STREQ(inst.slots[2].texture->name, "z");
    ASSERT_EQ(inst.lods[1]->materialCount, 2);
    EXPECT_EQ(inst.lods[1]->materials[0].texture, 2);
    EXPECT_EQ(inst.lods[1]->materials[1].texture, 3);
    MdlFreeModel(&inst);
}

// A pair loaded again steps over the file's arrays and keeps the shared
// mesh: a file that changed its counts since is refused, not read against
// arrays it does not match.
TEST_F(ModelFileTest, ASharedMeshHoldsTheFileToItsCounts)
{
    const char head[] = "edf s.edf\ntexture t 2 2 solid 1 1 1\nmaterial m t 1 1 1\nscene s\nnode a - 0 0 0\n";
    MdgItem one, two;
    std::string error;
    ASSERT_EQ(MdgParseItem(std::string(head) + "box a m 0 0 0 1 1 1\n", "", &one, &error), 0) << error;
    ASSERT_EQ(MdgParseItem(std::string(head) + "box a m 0 0 0 1 1 1\nbox a m 2 0 0 1 1 1\n", "", &two, &error), 0)
        << error;
    const std::vector<uint8_t> small = MdgEdfBytes(one.edfs[0].scenes), grown = MdgEdfBytes(two.edfs[0].scenes);
    Write("s.edf", std::string(small.begin(), small.end()));
    ModelInstance first, second;
    ASSERT_EQ(Load(&first, "s.edf"), 0);
    Write("s.edf", std::string(grown.begin(), grown.end()));
    EXPECT_EQ(Load(&second, "s.edf"), 1);
    MdlFreeModel(&second);
    EXPECT_EQ(first.lods[0]->mesh->refCount, 1);
    EXPECT_EQ(MdlMeshDataCount(), 1);
    MdlFreeModel(&first);
}

TEST_F(ModelFileTest, TrackReadsBack)
{
    ModelInstance inst;
    ASSERT_EQ(Load(&inst, "t.map"), 0);
    ASSERT_NE(inst.track, nullptr);
    EXPECT_EQ(inst.draw.kind, MTL_KIND_TRACK);
    const MapTrack* t = inst.track;
    EXPECT_GT(t->main.vertexCount, 0);
    EXPECT_EQ(t->main.layout, VERTEX_LAYOUT_MAP);
    EXPECT_GT(t->groupCount, 0);
    EXPECT_EQ(inst.slotCount, 1);
    EXPECT_EQ(t->cellCount, 1);
    EXPECT_EQ(t->groundTriangleCount, 2);
    EXPECT_GT(t->flatTriangleCount, 0);
    EXPECT_EQ(t->layerSource.vertexCount, 0) << "no trailer: empty layer source";
    MdlFreeModel(&inst);
}

// The light volume is the MAP body's last block: the seed's (60 bytes of
// header, two nodes, 7 bytes of runs) replaced by damaged ones.
TEST_F(ModelFileTest, TrackLightVolumeIsCheckedOnReading)
{
    const size_t seedVolume = 60 + 2 * 32 + 7;
    const std::string body = map_.substr(0, map_.size() - seedVolume);
    ModelInstance inst;
    ASSERT_EQ(Load(&inst, "t.map"), 0);
    EXPECT_EQ(inst.track->light.nodeCount, 2);
    EXPECT_FLOAT_EQ(MdlLightVolumeSample(&inst.track->light, -4, 1, 1), 200 / 255.0f);
    MdlFreeModel(&inst);

    MdgLightVolume v;
    for (int a = 0; a < 3; a++) {
        v.boxMax[a] = 4;
        v.cells[a] = 1;
        v.cellSize[a] = 1;
    }
    v.root = 1;
    v.data = {0x80, 9};
    const struct {
        const char* what;
        std::array<int32_t, 8> node;
        int result;
    } cases[] = {
        {"a leaf", {1 + 0x1000000, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"a cycle", {1, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"a data offset past the data", {1 + (0x1000000 | 2), 0, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        v.nodes = {c.node};
        const std::vector<uint8_t> volume = MdgLightVolumeBytes(v);
        Write("v.map", body + std::string(volume.begin(), volume.end()));
        EXPECT_EQ(Load(&inst, "v.map"), c.result) << c.what;
        MdlFreeModel(&inst);
    }
}

// An "MP2" file from the MAP's body: magic, version, the body, the layer
// source mesh (the MAP's behind its trailer, else an empty one) and no
// terrain.
static std::string Mp2(const std::string& map, int32_t version)
{
    std::string b("MP2\0", 4);
    b.append(reinterpret_cast<const char*>(&version), 4);
    int32_t trailer = 0;
    if (map.size() >= 12 && map.compare(map.size() - 8, 4, std::string("EXT\0", 4)) == 0)
        std::memcpy(&trailer, &map[map.size() - 4], 4);
    if (trailer > 8) {
        b += map.substr(4, map.size() - static_cast<size_t>(trailer) - 4);
        b += map.substr(map.size() - static_cast<size_t>(trailer), static_cast<size_t>(trailer) - 8);
    } else {
        b += map.substr(4);
        b.append(8, '\0');
    }
    return b;
}

// "MP2" files: below 288 refused before anything is made; from 288 the body
// and layer source are read and a missing terrain block fails the load. The
// demo circuit is an "MP2" that carries its land as a terrain.
TEST_F(ModelFileTest, Mp2Versions)
{
    Write("plain.map", map_);
    ModelInstance plain;
    ASSERT_EQ(Load(&plain, "plain.map"), 0);
    for (int32_t version : {287, 288, 289}) {
        Write("two.map", Mp2(map_, version));
        ModelInstance inst;
        EXPECT_EQ(Load(&inst, "two.map"), 1) << version;
        EXPECT_EQ(inst.terrain, nullptr);
        if (version < 288) {
            EXPECT_EQ(inst.track, nullptr) << "refused before anything is made";
        } else {
            ASSERT_NE(inst.track, nullptr);
            EXPECT_EQ(inst.track->cellCount, plain.track->cellCount);
            EXPECT_EQ(inst.track->main.vertexCount, plain.track->main.vertexCount);
            EXPECT_EQ(inst.slotCount, plain.slotCount);
        }
        MdlFreeModel(&inst);
    }
    MdlFreeModel(&plain);

    const std::string circuit = Read(std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/morvalepark.map");
    ASSERT_EQ(circuit.compare(0, 4, std::string("MP2\0", 4)), 0) << "run the modelgen_content target";
    Write("circuit.map", circuit);
    ModelInstance inst;
    ASSERT_EQ(Load(&inst, "circuit.map"), 0);
    ASSERT_NE(inst.terrain, nullptr);
    EXPECT_GT(inst.terrain->columns, 100);
    EXPECT_EQ(inst.terrain->layerCount, 3);
    EXPECT_GT(inst.track->layerSource.triangleCount, 0);
    MdlFreeModel(&inst);
}

TEST_F(ModelFileTest, AnimationsReadBack)
{
    int h = 0;
    ASSERT_EQ(MdlLoadAnimations(&h, "a.anm"), 0);
    const AnimationSet* set = MdlFindAnimations(h);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->count, 1);
    EXPECT_STREQ(set->animations[0].name, "swing");
    EXPECT_EQ(set->animations[0].frameCount, 2);
    ASSERT_EQ(set->animations[0].trackCount, 1);
    EXPECT_STREQ(set->animations[0].tracks[0].node, "lower");
    EXPECT_EQ(MdlFreeAnimations(h), 0);
    EXPECT_EQ(MdlFreeAnimations(h), 1);
    // Counts past the file, and frame and track counts whose product
    // overflows.
    std::string huge("ANM\0\1\0\0\0", 8);
    huge += std::string(100, 'a') + std::string("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8) + std::string(200, '\0');
    for (const std::string& bytes : {std::string("ANM\0\1\0\0\0", 8), huge}) {
        Write("b.anm", bytes);
        EXPECT_EQ(MdlLoadAnimations(&h, "b.anm"), 1);
        EXPECT_EQ(h, 0);
    }
}

TEST_F(ModelFileTest, Resources)
{
    int r1 = 0, r2 = 0, r3 = 0;
    ASSERT_EQ(MdlLoadResourceSimple(&r1, "m.edf", nullptr), 0);
    const int textures = MdlTexCount();
    ASSERT_EQ(MdlLoadResource(&r2, "m.edf", "box", nullptr), 0);
    EXPECT_EQ(MdlTexCount(), textures) << "two resources of one file register once";
    const ModelResource* res = MdlFindResource(r2);
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(res->levelCount, 1);
    EXPECT_EQ(res->textureCount, 2);
    EXPECT_EQ(res->textures[0].entry->refCount, 2);
    EXPECT_GT(res->levels[0]->mesh.vertexCount, 0);
    EXPECT_EQ(MdlMeshDataCount(), 0) << "resource levels keep their own arrays";
    EXPECT_EQ(MdlLoadResourceSimple(&r3, "t.map", nullptr), 1);
    EXPECT_EQ(r3, 0);
    EXPECT_EQ(MdlFreeResource(r1), 0);
    EXPECT_EQ(MdlFreeResource(r2), 0);
    EXPECT_EQ(MdlFreeResource(r2), 1);
}

// Words a damaged file may hold in place of a count, size, offset or index:
// past anything, negative, and large yet plausible. Each word of a file
// takes one of them in turn.
constexpr int32_t kFlips[] = {int32_t(0x7fffffff), int32_t(-1), int32_t(0x10000)};

std::string Flipped(const std::string& bytes, size_t at)
{
    std::string b = bytes;
    std::memcpy(&b[at], &kFlips[at / 4 % 3], 4);
    return b;
}

// Every scene of the EDF on its own cut at every offset is refused; with any
// word flipped it is refused or read whole. Flipped words of the scene index
// are refused or find a scene whole. Either way freeing leaves nothing.
TEST_F(ModelFileTest, DamagedScenesLeaveNothing)
{
    const std::vector<Span> scenes = Scenes();
    ASSERT_EQ(scenes.size(), 3u);
    for (size_t k = 0; k < scenes.size(); k++) {
        const std::string file = SceneFile(k);
        for (size_t cut = 0; cut < file.size(); cut++) {
            Write("x/d.edf", file.substr(0, cut));
            ModelInstance inst;
            ASSERT_EQ(Load(&inst, "x/d.edf"), 1) << scenes[k].name << " cut at " << cut;
            MdlFreeModel(&inst);
            ASSERT_EQ(MdlTexCount(), 0) << scenes[k].name << " cut at " << cut;
            ASSERT_EQ(MdlMeshDataCount(), 0);
        }
        for (size_t at = 4; at + 4 <= file.size(); at += 4) {
            Write("x/d.edf", Flipped(file, at));
            ModelInstance inst;
            Load(&inst, "x/d.edf");
            MdlFreeModel(&inst);
            ASSERT_EQ(MdlTexCount(), 0) << scenes[k].name << " word at " << at;
            ASSERT_EQ(MdlMeshDataCount(), 0);
        }
    }
    for (size_t at = scenes.back().end; at + 4 <= edf_.size(); at += 4) {
        Write("x/d.edf", Flipped(edf_, at));
        for (const Span& scene : scenes) {
            ModelInstance inst;
            Load(&inst, "x/d.edf", scene.name.c_str());
            MdlFreeModel(&inst);
            ASSERT_EQ(MdlTexCount(), 0) << scene.name << " index word at " << at;
            ASSERT_EQ(MdlMeshDataCount(), 0);
        }
    }
}

TEST_F(ModelFileTest, DamagedTrackLeavesNothing)
{
    // A MAP without its tail ends on the light volume: every cut shorter than
    // the file loses a block.
    for (size_t cut = 0; cut < map_.size(); cut++) {
        Write("x/d.map", map_.substr(0, cut));
        ModelInstance inst;
        ASSERT_EQ(Load(&inst, "x/d.map"), 1) << "cut at " << cut;
        MdlFreeModel(&inst);
        ASSERT_EQ(MdlTexCount(), 0) << "cut at " << cut;
    }
    for (size_t at = 4; at + 4 <= map_.size(); at += 4) {
        Write("x/d.map", Flipped(map_, at));
        ModelInstance inst;
        Load(&inst, "x/d.map");
        MdlFreeModel(&inst);
        ASSERT_EQ(MdlTexCount(), 0) << "word at " << at;
    }
}

TEST_F(ModelFileTest, DamagedAnimationsAndPaintsLeaveNothing)
{
    for (size_t cut = 0; cut < anm_.size(); cut++) {
        Write("x/d.anm", anm_.substr(0, cut));
        int h = 0;
        ASSERT_EQ(MdlLoadAnimations(&h, "x/d.anm"), 1) << cut;
        EXPECT_EQ(h, 0);
    }
    // A flipped word is refused or read whole; the set frees (LSan checks).
    for (size_t at = 4; at + 4 <= anm_.size(); at += 4) {
        Write("x/d.anm", Flipped(anm_, at));
        int h = 0;
        if (MdlLoadAnimations(&h, "x/d.anm") == 0)
            EXPECT_EQ(MdlFreeAnimations(h), 0);
        else
            EXPECT_EQ(h, 0) << at;
    }
    // A paint list keeps a file whole or not at all.
    auto addPaint = [](size_t where) {
        PaintList list;
        MdlPaintListInit(&list);
        const int result = MdlPaintListAdd(&list, "x/d.pnt");
        EXPECT_EQ(list.fileCount, result == 0 ? 1 : 0) << where;
        if (result != 0) {
            EXPECT_EQ(list.entryCount, 0) << where;
        }
        MdlPaintListFree(&list);
        return result;
    };
    for (size_t cut = 0; cut < pnt_.size(); cut++) {
        Write("x/d.pnt", pnt_.substr(0, cut));
        char name[100];
        ASSERT_EQ(MdlGetPaintModel(name, "x/d.pnt"), 1) << cut;
        EXPECT_EQ(addPaint(cut), 1) << cut;
    }
    for (size_t at = 104; at + 4 <= pnt_.size(); at += 4) {
        Write("x/d.pnt", Flipped(pnt_, at));
        char name[100];
        MdlGetPaintModel(name, "x/d.pnt");
        addPaint(at);
    }
}

// A level list whose second level is the box scene cut at every offset: the
// load goes on with that level empty, and neither the level nor a material
// slot it made holds a texture. The list itself cut anywhere loads what it
// still names.
TEST_F(ModelFileTest, CutsThroughHrcLeaveTheLevelEmpty)
{
    Write("x/m.edf", edf_);
    Write("x/one.hrc", "level0\n{\nscene = m.edf\nname = skinned\n}\n");
    ModelInstance inst;
    ASSERT_EQ(Load(&inst, "x/one.hrc"), 0);
    const int slots = inst.slotCount, textures = MdlTexCount(), nodes = inst.lods[0]->nodeCount;
    MdlFreeModel(&inst);
    ASSERT_EQ(slots, 1);

    const std::string list = "level0\n{\nscene = m.edf\nname = skinned\n}\nlevel1\n{\nscene = d.edf\n}\n";
    Write("x/h.hrc", list);
    const std::string box = SceneFile(0);
    for (size_t cut = 0; cut < box.size(); cut++) {
        Write("x/d.edf", box.substr(0, cut));
        ASSERT_EQ(Load(&inst, "x/h.hrc"), 0) << cut;
        ASSERT_EQ(inst.lodCount, 2);
        EXPECT_EQ(inst.lods[0]->nodeCount, nodes) << cut;
        EXPECT_EQ(inst.lods[1]->nodeCount, 0) << cut;
        EXPECT_EQ(inst.lods[1]->mesh, nullptr) << cut;
        EXPECT_EQ(inst.slotCount, slots) << cut;
        EXPECT_EQ(MdlTexCount(), textures) << cut;
        MdlFreeModel(&inst);
        ASSERT_EQ(MdlTexCount(), 0) << cut;
        ASSERT_EQ(MdlMeshDataCount(), 0);
    }
    Write("x/d.edf", box);
    for (size_t cut = 0; cut < list.size(); cut++) {
        Write("x/h.hrc", list.substr(0, cut));
        ASSERT_EQ(Load(&inst, "x/h.hrc"), 0) << cut;
        EXPECT_LE(inst.lodCount, 2);
        MdlFreeModel(&inst);
        ASSERT_EQ(MdlTexCount(), 0) << cut;
    }
}

// A 4 x 4 sub-texture of a shading block; with frames, one extra frame.
void PutSubTexture(MdgOut* o, const char* name, bool frames)
{
    MdgImage image, frame;
    image.pixels.assign(48, 99);
    frame.pixels.assign(48, 7);
    o->Name(name);
    o->Int(4);
    o->Int(4);
    const MdgStamp stamp = MdgImageStamp(image, 4, 4), frameStamp = MdgImageStamp(frame, 4, 4);
    o->Raw(stamp.data(), 16);
    if (frames) {
        o->Int(1);
        o->Raw(frameStamp.data(), 16);
    }
    MdgPutPackedBlock(o, image);
    if (frames)
        MdgPutPackedBlock(o, frame);
}

// A texture's shading block of each version, everything switched on: only
// version 2 gives the mask and specular map frame parts, the bump map has
// them in both; version 3 is no version. Every cut inside the block fails.
TEST_F(ModelFileTest, ShadingBlocksOfEachVersion)
{
    MdgItem item;
    std::string error;
    ASSERT_EQ(MdgParseItem("edf s.edf\ntexture t 4 4 solid 1 2 3\nmaterial m t 1 1 1\nscene s\nnode n - 0 0 0\n"
                           "quad n m 0 0 0 1 1\n",
                           "", &item, &error),
              0)
        << error;
    const std::vector<uint8_t> plain = MdgEdfBytes(item.edfs[0].scenes);
    int32_t indexSize = 0;
    std::memcpy(&indexSize, &plain[plain.size() - 4], 4);
    // The scene ends on its texture's shading version 0 and layer count 0.
    const size_t head = plain.size() - static_cast<size_t>(indexSize) - 8;
    ASSERT_EQ(std::vector<uint8_t>(plain.begin() + long(head), plain.begin() + long(head) + 8),
              std::vector<uint8_t>(8, 0));
    for (int32_t version : {1, 2, 3}) {
        MdgOut o;
        o.Raw(plain.data(), head);
        o.Int(version);
        o.Int(1); // reflection
        o.Floats(std::array<float, 3>{0.1f, 0.9f, 5}.data(), 3);
        o.Int(1);
        PutSubTexture(&o, "gloss", version == 2);
        o.Int(2); // the cube map adds
        PutSubTexture(&o, "cube", false);
        o.Int(1); // specular
        o.Float(20);
        o.Int(1);
        PutSubTexture(&o, "specular", version == 2);
        o.Int(1); // bump
        o.Float(2);
        PutSubTexture(&o, "bump", true);
        if (version == 2) {
            o.Int(1);
            o.Floats(std::array<float, 3>{1, 0.5f, 0}.data(), 3);
            o.Int(1);
        }
        o.Int(0); // no layers
        const std::string file(o.bytes.begin(), o.bytes.end());
        Write("x/s.edf", file);
        ModelInstance inst;
        ASSERT_EQ(Load(&inst, "x/s.edf"), version == 3 ? 1 : 0) << version;
        if (version != 3) {
            ASSERT_EQ(inst.slotCount, 1);
            const MaterialShading* sh = inst.slots[0].shading;
            ASSERT_NE(sh, nullptr);
            int want = SHD_REFLECT | SHD_REFMAP | SHD_REFLECT_ADD | SHD_SPECULAR | SHD_SPECMAP | SHD_BUMP;
            if (version == 2)
                want |= SHD_EMISSION | SHD_ALT_SPECULAR;
            EXPECT_EQ(sh->flags, want) << version;
            EXPECT_FLOAT_EQ(sh->fresExp, 5);
            EXPECT_FLOAT_EQ(sh->shininess, 20);
            EXPECT_FLOAT_EQ(sh->bumpRepetition, 2);
            EXPECT_EQ(sh->refMap->flags, 0x82);
            EXPECT_EQ(sh->reflection->flags, 0x880);
            EXPECT_EQ(sh->refMap->frameCount, version == 2 ? 1 : 0);
            EXPECT_EQ(sh->specMap->frameCount, version == 2 ? 1 : 0);
            EXPECT_EQ(sh->bumpMap->frameCount, 1) << "the bump map always has its frame parts";
            EXPECT_EQ(MdlTexCount(), 5);
        }
        MdlFreeModel(&inst);
        ASSERT_EQ(MdlTexCount(), 0);
        for (size_t cut = head; cut < file.size(); cut++) {
            Write("x/s.edf", file.substr(0, cut));
            ASSERT_EQ(Load(&inst, "x/s.edf"), 1) << version << " cut at " << cut;
            MdlFreeModel(&inst);
            ASSERT_EQ(MdlTexCount(), 0) << version << " cut at " << cut;
        }
    }
}

MdgNode& Flag(MdgScene& s)
{
    return s.nodes[static_cast<size_t>(MdgFindNode(s, "flag"))];
}

// Records that index outside their tables: the reader refuses each.
TEST_F(ModelFileTest, IndicesOutsideTheirTablesAreRefused)
{
    const char text[] = "edf bad.edf\n"
                        "texture t 4 4 solid 1 2 3\n"
                        "material m t 1 1 1\n"
                        "scene s\n"
                        "skin body\n"
                        "joint upper - 0 1 0\n"
                        "joint lower upper 0 0.5 0\n"
                        "limb lower m 0 0 0 0 -0.3 0 0.05 0.04 3\n"
                        "node flag - 0 0 0\n"
                        "cloth flag m 0 0 0 1 1 2 1\n"
                        "wave flag 2 0.1 1\n";
    MdgItem item;
    std::string error;
    ASSERT_EQ(MdgParseItem(text, "", &item, &error), 0) << error;
    const MdgScene good = item.edfs[0].scenes[0];
    int skinned = -1;
    for (size_t i = 0; i < good.nodes.size(); i++)
        if (!good.nodes[i].skin.empty())
            skinned = static_cast<int>(i);
    ASSERT_GE(skinned, 0);
    struct Case {
        const char* what;
        void (*spoil)(MdgScene&, int skinned);
    } cases[] = {
        {"nothing spoilt", [](MdgScene&, int) {}},
        {"a child listed twice",
         [](MdgScene& s, int) {
             s.nodes[0].children = {1, 1};
         }},
        {"a cycle",
         [](MdgScene& s, int) {
             // The last node takes its own root as a child.
             int root = static_cast<int>(s.nodes.size()) - 1;
             while (s.nodes[size_t(root)].parent >= 0)
                 root = s.nodes[size_t(root)].parent;
             s.nodes.back().children.push_back(root);
         }},
        {"a child past the nodes", [](MdgScene& s, int) { s.nodes[0].children.push_back(99); }},
        {"an influence naming no node", [](MdgScene& s, int k) { s.nodes[size_t(k)].skin[0].node[0] = 99; }},
        {"no influences", [](MdgScene& s, int k) { s.nodes[size_t(k)].skin[0].influences = 0; }},
        {"eleven influences", [](MdgScene& s, int k) { s.nodes[size_t(k)].skin[0].influences = 11; }},
        {"a chunk's material past the list",
         [](MdgScene& s, int) {
             for (MdgNode& n : s.nodes)
                 for (MdgChunk& c : n.chunks)
                     c.material = 5;
         }},
        {"a chunk past the triangles",
         [](MdgScene& s, int) {
             for (MdgNode& n : s.nodes)
                 for (MdgChunk& c : n.chunks)
                     c.triangleCount += 1000;
         }},
        {"a triangle past the vertices", [](MdgScene& s, int) { s.mesh.triangles[0] = 100000; }},
        {"a texture reference past the list", [](MdgScene& s, int) { s.materials[0].texture = 2; }},
        {"deformed vertices past the mesh", [](MdgScene& s, int k) { s.nodes[size_t(k)].deformFirst = 100000; }},
        {"morphed vertices past the mesh", [](MdgScene& s, int) { Flag(s).deformFirst += 3; }},
        {"six morph targets",
         [](MdgScene& s, int) {
             MdgNode& f = Flag(s);
             while (f.morphs.size() < 6)
                 f.morphs.push_back(f.morphs[0]);
         }},
        {"a morph target without keys",
         [](MdgScene& s, int) {
             MdgNode& f = Flag(s);
             f.morphs.push_back(MdgMorphTarget{});
         }},
    };
    for (const Case& c : cases) {
        MdgScene scene = good;
        c.spoil(scene, skinned);
        const std::vector<uint8_t> bytes = MdgEdfBytes({scene});
        Write("bad.edf", std::string(bytes.begin(), bytes.end()));
        ModelInstance inst;
        EXPECT_EQ(Load(&inst, "bad.edf"), std::strcmp(c.what, "nothing spoilt") == 0 ? 0 : 1) << c.what;
        MdlFreeModel(&inst);
        EXPECT_EQ(MdlTexCount(), 0) << c.what;
    }
}

TEST_F(ModelFileTest, SecondStartAtQuality4CompressesNothing)
{
    const RenderOptions saved = gRenderOptions;
    const int savedS3tc = gGlCaps.s3tc;
    gRenderOptions.words[0].i = 4;
    gGlCaps.s3tc = 1;
    ASSERT_EQ(mkdir("cache", 0700), 0);
    for (int start = 0; start < 2; start++) {
        TexCacheOpen("cache/");
        const int before = TexPackedCompressions();
        ModelInstance inst;
        ASSERT_EQ(Load(&inst, "m.edf"), 0);
        MdlFreeModel(&inst);
        TexCacheWriteIndex();
        if (start == 0)
            EXPECT_GT(TexPackedCompressions(), before);
        else
            EXPECT_EQ(TexPackedCompressions(), before) << "the second start reads the cache";
    }
    gRenderOptions = saved;
    gGlCaps.s3tc = savedS3tc;
}

} // namespace
