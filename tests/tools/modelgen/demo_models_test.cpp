// The demo models as the build generated them, read back by the tests' own
// reader: every file walks to its end, the meshes are closed and face out,
// the bike matches its geometry data, the rider sits with his hands on the
// grips and his own view's model leaves the road in sight, every name the
// gfx.cfg files give exists, the track's ribbon is the physics surface, and
// writing again gives the same bytes.
#include "engine/core/cfg_file.h"
#include "engine/core/ini_file.h"
#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/physics/centre_line.h"
#include "tests/tools/modelgen/model_reader.h"
#include "tools/modelgen/description.h"
#include "tools/modelgen/terrain.h"
#include "tools/modelgen/track_model.h"
#include "tools/trackgen/circuit.h"
#include "tools/trackgen/description.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <strings.h>

namespace {

const std::string kGen = std::string(MORVALE_BINARY_DIR) + "/generated/";
const std::string kData = std::string(MORVALE_SOURCE_DIR) + "/data/";

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each file is read once; the checks look at it many times.
std::vector<RdScene> Edf(const std::string& path)
{
    static std::map<std::string, std::vector<RdScene>> read;
    const auto found = read.find(path);
    if (found != read.end())
        return found->second;
    std::vector<RdScene> scenes;
    EXPECT_TRUE(RdEdf(ReadBytes(path), &scenes)) << path;
    read[path] = scenes;
    return scenes;
}

const RdScene* FindScene(const std::vector<RdScene>& scenes, const std::string& name)
{
    if (name.empty())
        return scenes.empty() ? nullptr : &scenes[0];
    for (const RdScene& s : scenes)
        if (strcasecmp(s.name.c_str(), name.c_str()) == 0)
            return &s;
    return nullptr;
}

int FindNode(const RdScene& s, const std::string& name)
{
    for (size_t i = 0; i < s.nodes.size(); i++)
        if (strcasecmp(s.nodes[i].name.c_str(), name.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

const RdTexture* FindTexture(const RdScene& s, const std::string& name)
{
    for (const RdTexture& t : s.textures)
        if (strcasecmp(t.name.c_str(), name.c_str()) == 0)
            return &t;
    return nullptr;
}

Mat4 World(const RdScene& s, int node)
{
    Mat4 m;
    Mat4Identity(&m);
    for (int n = node; n >= 0; n = s.nodes[static_cast<size_t>(n)].parent - 1) {
        Mat4 local;
        std::memcpy(local.m, s.nodes[static_cast<size_t>(n)].local, 64);
        Mat4Mul(&m, &local, &m);
    }
    return m;
}

Vec3 Origin(const Mat4& m)
{
    return Vec3{m.m[3], m.m[7], m.m[11]};
}

Vec3 At(const std::vector<float>& p, int32_t i)
{
    return Vec3{p[static_cast<size_t>(3 * i)], p[static_cast<size_t>(3 * i + 1)], p[static_cast<size_t>(3 * i + 2)]};
}

// Signed volume of triangles [first, first + count), outward by
// (p2 - p0) x (p1 - p0).
double Volume(const RdMesh& m, int32_t first, int32_t count)
{
    double v = 0;
    for (int32_t t = first; t < first + count; t++) {
        const Vec3 a = At(m.positions, m.triangles[static_cast<size_t>(3 * t)]),
                   b = At(m.positions, m.triangles[static_cast<size_t>(3 * t + 1)]),
                   c = At(m.positions, m.triangles[static_cast<size_t>(3 * t + 2)]);
        // a . (c x b) / 6
        v += (a.x * (static_cast<double>(c.y) * b.z - static_cast<double>(c.z) * b.y) +
              a.y * (static_cast<double>(c.z) * b.x - static_cast<double>(c.x) * b.z) +
              a.z * (static_cast<double>(c.x) * b.y - static_cast<double>(c.y) * b.x)) /
             6;
    }
    return v;
}

// A configuration file of the data tree, closed again by the fixture.
struct Cfg {
    int h = 0;
    explicit Cfg(const std::string& path) { EXPECT_EQ(CfgOpen(&h, path.c_str()), 0) << path; }
    ~Cfg() { CfgClose(h); }
    std::string Text(const std::string& key) const
    {
        char text[CFG_LINE_SIZE];
        CfgReadString(h, text, sizeof(text), "%s", key.c_str());
        return text;
    }
    Vec3 Point(const std::string& key) const
    {
        float v[3] = {};
        EXPECT_EQ(CfgReadFloats(h, v, 3, "%s", key.c_str()), 0) << key;
        return Vec3{v[0], v[1], v[2]};
    }
    Vec3 Xyz(const std::string& key) const
    {
        float v[3] = {};
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(CfgReadFloat(h, &v[k], "%s/%c", key.c_str(), "xyz"[k]), 0) << key;
        return Vec3{v[0], v[1], v[2]};
    }
    float Value(const std::string& key) const
    {
        float v = 0;
        EXPECT_EQ(CfgReadFloat(h, &v, "%s", key.c_str()), 0) << key;
        return v;
    }
};

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// The scenes a model reference of a gfx.cfg names: one EDF scene, or every
// level of an HRC list.
std::vector<RdScene> ModelScenes(const std::string& folder, const std::string& file, const std::string& scene)
{
    std::vector<RdScene> out;
    const std::string ext = file.size() > 4 ? file.substr(file.size() - 4) : "";
    if (strcasecmp(ext.c_str(), ".hrc") == 0) {
        Cfg hrc(folder + file);
        for (int n = 0;; n++) {
            const std::string f = hrc.Text("level" + std::to_string(n) + "/scene");
            if (f.empty())
                break;
            for (RdScene& s : ModelScenes(folder, f, hrc.Text("level" + std::to_string(n) + "/name")))
                out.push_back(s);
        }
        EXPECT_FALSE(out.empty()) << file;
        return out;
    }
    const std::vector<RdScene> scenes = Edf(folder + file);
    const RdScene* s = FindScene(scenes, scene);
    EXPECT_NE(s, nullptr) << file << " has no scene " << scene;
    if (s)
        out.push_back(*s);
    return out;
}

// The generated files of every kind.
const char* const kEdfFiles[] = {"bikes/demo1000/demo1000.edf",
                                 "tyres/demo_slicks/demo_slicks.edf",
                                 "rider/riders/demo_racer/demo_racer.edf",
                                 "rider/helmets/demo_helmet/demo_helmet.edf",
                                 "tracks/morvalepark/sky.edf",
                                 "misc/flags/flag.edf",
                                 "misc/stands/demo_stand/rear_stand.edf",
                                 "misc/stands/demo_stand/front_stand.edf"};

TEST(DemoModels, EveryFileWalksToItsEndWithTexturesItCanInflate)
{
    for (const char* f : kEdfFiles) {
        const std::vector<RdScene> scenes = Edf(kGen + f);
        ASSERT_FALSE(scenes.empty()) << f;
        for (const RdScene& s : scenes) {
            for (const RdTexture& t : s.textures) {
                EXPECT_LE(std::max(t.width, t.height), 512) << t.name;
                // Distinct pictures have distinct stamps: the texture cache
                // keys its compressed copies by them.
                for (size_t k = 0; k < t.frames.size(); k++) {
                    if (t.frames[k].pixels != t.base.pixels) {
                        EXPECT_NE(std::memcmp(t.frameStamps[k].data(), t.stamp, 16), 0) << t.name;
                    }
                }
            }
            for (const auto& m : s.materials)
                EXPECT_TRUE(m[11] >= 0 && m[11] <= static_cast<int32_t>(s.textures.size())) << s.name;
        }
    }
    std::vector<RdAnimation> anims;
    EXPECT_TRUE(RdAnm(ReadBytes(kGen + "rider/animations/demo_road/demo_road.anm"), &anims));
    for (const char* f : {"bikes/demo1000/paints/blue.pnt", "rider/helmets/demo_helmet/paints/silver.pnt"}) {
        std::string model;
        std::vector<RdPaintEntry> entries;
        EXPECT_TRUE(RdPnt(ReadBytes(kGen + f), &model, &entries)) << f;
        EXPECT_FALSE(entries.empty()) << f;
    }
    RdMap map;
    EXPECT_TRUE(RdMapFile(ReadBytes(kGen + "tracks/morvalepark/morvalepark.map"), &map));
}

TEST(DemoModels, ClosedMeshesEncloseAPositiveVolume)
{
    for (const char* f : kEdfFiles) {
        if (std::string(f).find("sky") != std::string::npos)
            continue; // the sky dome is open and faces in
        for (const RdScene& s : Edf(kGen + f))
            for (const RdNode& n : s.nodes)
                for (const auto& c : n.chunks) {
                    if (n.flags & 0x10000)
                        continue; // a waving cloth is a sheet seen from both sides
                    const double v = Volume(s.mesh, c[2], c[3]);
                    EXPECT_GT(v, 1e-8) << f << " " << s.name << " " << n.name;
                }
    }
    // The sky is seen from inside: its faces point in.
    for (const RdScene& s : Edf(kGen + "tracks/morvalepark/sky.edf"))
        for (const RdNode& n : s.nodes)
            for (const auto& c : n.chunks)
                EXPECT_LT(Volume(s.mesh, c[2], c[3]), 0);
}

// The demo flag's morph targets: each one cycle of evenly timed keys, the
// cloth moving only across its plane and not at all at the hoist, unit
// normals across unit tangents, every shape within the node's box and every
// triangle facing along its vertices' normals (the winding rule the engine
// lights and culls by); each wind channel waves harder than the one before.
TEST(DemoModels, FlagWavesFromItsHoist)
{
    const std::vector<RdScene> scenes = Edf(kGen + "misc/flags/flag.edf");
    ASSERT_EQ(scenes.size(), 1u);
    const RdScene& s = scenes[0];
    const int index = FindNode(s, "cloth");
    ASSERT_GE(index, 0);
    const RdNode& n = s.nodes[static_cast<size_t>(index)];
    ASSERT_EQ(n.morphs.size(), 3u) << "one target per wind channel";
    ASSERT_EQ(n.chunks.size(), 1u);
    const auto& chunk = n.chunks[0];
    ASSERT_EQ(n.deformFirst, chunk[4]);
    ASSERT_EQ(n.deformCount, chunk[5]);
    const auto first = static_cast<size_t>(n.deformFirst), d = static_cast<size_t>(n.deformCount);
    float hoist = s.mesh.positions[3 * first];
    for (size_t v = 0; v < d; v++)
        hoist = std::min(hoist, s.mesh.positions[3 * (first + v)]);
    float reachBefore = 0;
    for (const RdNode::Morph& m : n.morphs) {
        const size_t q = m.times.size();
        ASSERT_GT(q, 1u);
        float reach = 0;
        for (size_t k = 0; k < q; k++) {
            EXPECT_FLOAT_EQ(m.times[k], static_cast<float>(k) / static_cast<float>(q));
            for (size_t v = 0; v < d; v++) {
                const float* p = &m.positions[3 * (k * d + v)];
                const float* rest = &s.mesh.positions[3 * (first + v)];
                const float* nn = &m.normals[3 * (k * d + v)];
                const float* t = &m.tangents[4 * (k * d + v)];
                EXPECT_EQ(p[0], rest[0]);
                EXPECT_EQ(p[1], rest[1]);
                if (rest[0] == hoist) {
                    EXPECT_EQ(p[2], rest[2]) << "the hoist stays at the pole";
                }
                reach = std::max(reach, std::fabs(p[2] - rest[2]));
                for (int a = 0; a < 3; a++) {
                    EXPECT_GE(p[a], n.box[a]);
                    EXPECT_LE(p[a], n.box[3 + a]);
                }
                EXPECT_NEAR(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2], 1, 1e-5);
                EXPECT_NEAR(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 1, 1e-5);
                EXPECT_NEAR(nn[0] * t[0] + nn[1] * t[1] + nn[2] * t[2], 0, 1e-5);
            }
            for (int32_t i = chunk[2]; i < chunk[2] + chunk[3]; i++) {
                Vec3 p[3], sum = {0, 0, 0};
                for (int c = 0; c < 3; c++) {
                    const size_t v = static_cast<size_t>(s.mesh.triangles[static_cast<size_t>(3 * i + c)]) - first;
                    p[c] = {m.positions[3 * (k * d + v)], m.positions[3 * (k * d + v) + 1],
                            m.positions[3 * (k * d + v) + 2]};
                    sum.x += m.normals[3 * (k * d + v)];
                    sum.y += m.normals[3 * (k * d + v) + 1];
                    sum.z += m.normals[3 * (k * d + v) + 2];
                }
                Vec3 e1, e2, face;
                Vec3Sub(&e1, &p[2], &p[0]);
                Vec3Sub(&e2, &p[1], &p[0]);
                Vec3Cross(&face, &e1, &e2);
                EXPECT_GT(face.x * sum.x + face.y * sum.y + face.z * sum.z, 0) << "triangle " << i << " key " << k;
            }
        }
        EXPECT_GT(reach, reachBefore);
        reachBefore = reach;
    }
}

// The rest geometry of the demo bike from its data files.
struct BikeGeometry {
    Vec3 chassisSteer, steerJoint, pivot, frontWheel, rearWheel;
    float rake, forkOffset, steerOffset, frontLength;
};

float Setting(const Cfg& cfg, const std::string& key)
{
    float range[3] = {};
    EXPECT_EQ(CfgReadFloats(cfg.h, range, 3, "%s/Range", key.c_str()), 0) << key;
    return range[0] + range[1] * cfg.Value(key + "/Setting");
}

BikeGeometry DemoGeometry()
{
    BikeGeometry g{};
    Cfg geo(kData + "bikes/demo1000/geometry.cfg");
    Cfg data(kData + "bikes/demo1000/demo1000.cfg");
    g.chassisSteer = geo.Point("chassis_steer");
    g.steerJoint = geo.Point("steer_joint");
    g.pivot = geo.Point("rsusp_joint");
    g.frontWheel = geo.Point("fwheel");
    const Vec3 a = geo.Point("rwheel_min"), b = geo.Point("rwheel_max");
    Vec3Lerp(&g.rearWheel, &a, &b, 0.5f);
    g.frontLength = geo.Value("front_length");
    g.rake = geo.Value("rakeangle_offset") + geo.Value("rakeangle_min") +
             (geo.Value("rakeangle_max") - geo.Value("rakeangle_min")) / geo.Value("rakeangle_steps") *
                 data.Value("Steer/RakeAngleSetting");
    g.forkOffset = Setting(data, "Steer/ForkOffset");
    g.steerOffset = Setting(data, "Steer/Offset");
    return g;
}

// A point of the unraked steering frame where the raked steering head puts it.
Vec3 Raked(const BikeGeometry& g, const Vec3& p)
{
    Mat4 head;
    Mat4Identity(&head);
    Mat4RotateX(&head, -g.rake);
    Mat4AddTranslation(&head, g.chassisSteer.x, g.chassisSteer.y, g.chassisSteer.z + g.steerOffset);
    Vec3 d, out;
    Vec3Sub(&d, &p, &g.steerJoint);
    Mat4TransformPoint(&out, &head, &d);
    return out;
}

TEST(DemoModels, BikeMatchesItsGeometryAndTyres)
{
    const BikeGeometry g = DemoGeometry();
    const std::vector<RdScene> scenes = Edf(kGen + "bikes/demo1000/demo1000.edf");
    const RdScene* bike = FindScene(scenes, "bike");
    ASSERT_NE(bike, nullptr);
    for (const char* part : {"body", "steer", "fork", "swingarm", "front_wheel", "rear_wheel"})
        ASSERT_GE(FindNode(*bike, part), 0) << part;

    // Front axle: down the fork topped out, ahead by the fork offset, raked.
    const Vec3 axleInSteer = {g.frontWheel.x, g.frontWheel.y - g.frontLength, g.frontWheel.z + g.forkOffset};
    const Vec3 front = Raked(g, axleInSteer);
    const Vec3 frontGot = Origin(World(*bike, FindNode(*bike, "front_wheel")));
    const Vec3 rearGot = Origin(World(*bike, FindNode(*bike, "rear_wheel")));
    ExpectNear(frontGot, front, 0.001f, "front axle");
    ExpectNear(rearGot, g.rearWheel, 0.001f, "rear axle");
    ExpectNear(Origin(World(*bike, FindNode(*bike, "swingarm"))), g.pivot, 0.001f, "swing-arm pivot");
    EXPECT_NEAR(frontGot.z - rearGot.z, front.z - g.rearWheel.z, 0.001f) << "wheelbase";

    // Rake: the steering node's axis against the vertical.
    const Mat4 steer = World(*bike, FindNode(*bike, "steer"));
    const Vec3 up = {0, 1, 0};
    Vec3 axis;
    Mat4RotateVec(&axis, &steer, &up);
    EXPECT_NEAR(std::atan2(-axis.z, axis.y) * 180 / 3.14159265f, g.rake, 0.1f);

    // The part models sit where their poses carry them: the offsets of the
    // gfx.cfg are the geometry's joints.
    Cfg gfx(kData + "bikes/demo1000/gfx.cfg");
    ExpectNear(gfx.Xyz("steer/xform"), g.steerJoint, 1e-5f, "steer offset");
    ExpectNear(gfx.Xyz("front_susp/xform"), g.frontWheel, 1e-5f, "fork offset");
    ExpectNear(gfx.Xyz("rear_susp/xform"), g.pivot, 1e-5f, "swing-arm offset");

    // Tyres: the outer radius of each tyre model is its unloaded radius.
    const std::vector<RdScene> tyres = Edf(kGen + "tyres/demo_slicks/demo_slicks.edf");
    const std::pair<const char*, const char*> wheels[] = {{"front", "front.cfg"}, {"rear", "rear.cfg"}};
    for (const auto& [scene, cfg] : wheels) {
        const RdScene* s = FindScene(tyres, scene);
        ASSERT_NE(s, nullptr) << scene;
        float radius = 0;
        for (size_t i = 0; i < s->mesh.positions.size(); i += 3)
            radius = std::max(radius, std::hypot(s->mesh.positions[i + 1], s->mesh.positions[i + 2]));
        EXPECT_NEAR(radius, Cfg(kData + "tyres/demo_slicks/" + cfg).Value("R0"), 0.001f) << scene;
    }
}

// Where the rider model's origin sits on the bike: the geometry's rider
// point moved by the bike's rider xform.
Vec3 RiderSeat(const Cfg& geo, const Cfg& bike)
{
    Vec3 seat = geo.Point("rider");
    const Vec3 xform = bike.Xyz("rider/xform");
    Vec3Add(&seat, &seat, &xform);
    return seat;
}

TEST(DemoModels, RiderSitsWithHandsOnTheGripsAndFeetOnThePegs)
{
    const BikeGeometry g = DemoGeometry();
    const std::vector<RdScene> scenes = Edf(kGen + "rider/riders/demo_racer/demo_racer.edf");
    ASSERT_EQ(scenes.size(), 1u);
    const RdScene& r = scenes[0];
    Cfg geo(kData + "bikes/demo1000/geometry.cfg");
    Cfg bike(kData + "bikes/demo1000/gfx.cfg");
    Cfg rider(kData + "rider/riders/demo_racer/gfx.cfg");
    const Vec3 seat = RiderSeat(geo, bike);

    for (const char* side : {"left", "right"}) {
        const std::string hand = rider.Text(std::string(side) + "hand/refobj");
        ASSERT_GE(FindNode(r, hand), 0) << hand;
        Vec3 at = Origin(World(r, FindNode(r, hand)));
        Vec3Add(&at, &at, &seat);
        ExpectNear(at, Raked(g, bike.Xyz(std::string("steer/") + side + "grip/pos")), 0.003f, hand);

        const std::string boot = rider.Text(std::string(side) + "boot/refobj");
        ASSERT_GE(FindNode(r, boot), 0) << boot;
        Vec3 foot = Origin(World(r, FindNode(r, boot)));
        const Vec3 ball = rider.Xyz(std::string(side) + "boot/pos");
        Vec3Add(&foot, &foot, &ball);
        Vec3Add(&foot, &foot, &seat);
        ExpectNear(foot, bike.Xyz(std::string("chassis/") + side + "peg/pos"), 0.01f, boot);
    }

    // The skin follows at most four bones, weighted to 1, and rests where
    // the mesh has it; bones keep the inverse of their rest frame.
    int skins = 0;
    for (const RdNode& n : r.nodes) {
        if (n.flags & 0x800) {
            Mat4 bind, product;
            std::memcpy(bind.m, n.bind, 64);
            const Mat4 w = World(r, static_cast<int>(&n - r.nodes.data()));
            Mat4Mul(&product, &w, &bind);
            for (int k = 0; k < 16; k++)
                EXPECT_NEAR(product.m[k], k % 5 == 0 ? 1.0f : 0.0f, 1e-5f) << n.name;
        }
        if (!(n.flags & 0x2000))
            continue;
        skins++;
        ASSERT_EQ(static_cast<int32_t>(n.skin.size()), n.deformCount);
        for (size_t i = 0; i < n.skin.size(); i++) {
            const RdNode::Skin& s = n.skin[i];
            ASSERT_GE(s.influences, 1);
            ASSERT_LE(s.influences, 4);
            float sum = 0;
            for (int k = 0; k < s.influences; k++) {
                ASSERT_GE(s.node[k], 0);
                ASSERT_LT(s.node[k], static_cast<int32_t>(r.nodes.size()));
                EXPECT_TRUE(r.nodes[static_cast<size_t>(s.node[k])].flags & 0x800);
                sum += s.weight[k];
            }
            EXPECT_NEAR(sum, 1.0f, 1e-6f);
            const Vec3 rest = At(r.mesh.positions, n.deformFirst + static_cast<int32_t>(i));
            ExpectNear(Vec3{s.position[0], s.position[1], s.position[2]}, rest, 1e-6f, "skin vertex");
        }
    }
    EXPECT_EQ(skins, 1);
    EXPECT_GE(FindNode(r, rider.Text("helmetlinkobj")), 0);
    EXPECT_STRCASEEQ(rider.Text("helmetlinkobj").c_str(), "helmet");
}

// The world frame of every node of s posed by the given animation frames:
// a bone with a track takes its key's turn and place, the others rest.
std::vector<Mat4> Posed(const RdScene& s, const std::vector<std::pair<const RdAnimation*, int32_t>>& frames)
{
    std::vector<Mat4> local(s.nodes.size()), world(s.nodes.size());
    for (size_t n = 0; n < s.nodes.size(); n++) {
        std::memcpy(local[n].m, s.nodes[n].local, 64);
        for (const auto& [a, f] : frames)
            for (const RdTrack& t : a->tracks) {
                if (strcasecmp(t.node.c_str(), s.nodes[n].name.c_str()) != 0)
                    continue;
                const RdKey& k = t.keys[static_cast<size_t>(f)];
                const Quat q = {k.q[0], k.q[1], k.q[2], k.q[3]};
                QuatToMat4(&local[n], &q);
                local[n].m[3] = k.p[0];
                local[n].m[7] = k.p[1];
                local[n].m[11] = k.p[2];
            }
    }
    for (size_t n = 0; n < s.nodes.size(); n++) {
        Mat4Identity(&world[n]);
        for (int i = static_cast<int>(n); i >= 0; i = s.nodes[static_cast<size_t>(i)].parent - 1)
            Mat4Mul(&world[n], &local[static_cast<size_t>(i)], &world[n]);
    }
    return world;
}

TEST(DemoModels, RoadAnimationsHoldTheNamedTracksOfTheRidersBones)
{
    std::vector<RdAnimation> anims;
    ASSERT_TRUE(RdAnm(ReadBytes(kGen + "rider/animations/demo_road/demo_road.anm"), &anims));
    const std::vector<RdScene> rider = Edf(kGen + "rider/riders/demo_racer/demo_racer.edf");
    ASSERT_EQ(rider.size(), 1u);
    for (const char* name : {"leaning", "leaning braking", "leaning accelerating", "headlean", "headlean braking",
                             "headlean accelerating", "Throttle", "Front Brake", "Clutch"}) {
        bool found = false;
        for (const RdAnimation& a : anims)
            found = found || a.name == name;
        EXPECT_TRUE(found) << name;
    }
    for (const RdAnimation& a : anims) {
        EXPECT_FALSE(a.tracks.empty()) << a.name;
        for (const RdTrack& t : a.tracks) {
            const int node = FindNode(rider[0], t.node);
            ASSERT_GE(node, 0) << t.node;
            const RdNode& n = rider[0].nodes[static_cast<size_t>(node)];
            EXPECT_EQ(t.weight, 1.0f) << "a track of weight 0 would never move its bone";
            for (const RdKey& k : t.keys) {
                EXPECT_NEAR(k.q[0] * k.q[0] + k.q[1] * k.q[1] + k.q[2] * k.q[2] + k.q[3] * k.q[3], 1.0f, 1e-5f);
                // Tracks turn bones; they keep them where they rest.
                ExpectNear(Vec3{k.p[0], k.p[1], k.p[2]}, Vec3{n.local[3], n.local[7], n.local[11]}, 1e-6f, t.node);
            }
        }
    }
}

// The rider's own view draws the cockpit rider: whatever the riding
// animations do with his body (upright, sat up under braking, tucked, leaned
// to either side, his head turned into the lean), nothing of it may stand
// between the onboard eyes and the road, which fills the upper half of the
// picture. Both eyes with the shipped view settings (pitch 0.5, fov 65, no
// seat offsets): the static one at the bike's t-cam point, the dynamic one
// at its neck's reach from the rider_view point for the body's fore-aft
// position that the animation pair shows (-1 braking, 0, 2 tucked). The
// limbs that the links hold to grips and pegs (every bone from a link's root
// to its end effector) are drawn where the links put them, not where these
// turns alone would: a vertex that only they carry is left out.
TEST(DemoModels, TheCockpitRiderLeavesTheOnboardEyesTheRoad)
{
    Cfg geo(kData + "bikes/demo1000/geometry.cfg");
    Cfg bike(kData + "bikes/demo1000/gfx.cfg");
    Cfg rider(kData + "rider/riders/demo_racer/gfx.cfg");
    const Vec3 seat = RiderSeat(geo, bike);
    const std::vector<RdScene> levels = ModelScenes(kGen + "rider/riders/demo_racer/", rider.Text("cockpit/model/file"),
                                                    rider.Text("cockpit/model/name"));
    // Per level, the bones of the link chains.
    std::vector<std::vector<char>> held;
    for (const RdScene& s : levels) {
        std::vector<char> h(s.nodes.size(), 0);
        for (const char* link : {"lefthand", "righthand", "leftknee", "rightknee", "leftboot", "rightboot"}) {
            const int root = FindNode(s, rider.Text(std::string(link) + "/root"));
            ASSERT_GE(root, 0) << link;
            for (int n = FindNode(s, rider.Text(std::string(link) + "/endeffector")); n >= 0;
                 n = n == root ? -1 : s.nodes[static_cast<size_t>(n)].parent - 1)
                h[static_cast<size_t>(n)] = 1;
        }
        held.push_back(h);
    }
    std::vector<RdAnimation> anims;
    ASSERT_TRUE(RdAnm(ReadBytes(kGen + "rider/animations/demo_road/demo_road.anm"), &anims));
    auto anim = [&](const std::string& name) {
        for (const RdAnimation& a : anims)
            if (a.name == name)
                return &a;
        ADD_FAILURE() << "no animation " << name;
        return static_cast<const RdAnimation*>(nullptr);
    };

    constexpr float kPitch = 0.5f, kFov = 65.0f;
    // The picture's half tangents: the fov spans a 4:3 width, a wider
    // picture widens.
    const float tanV = std::tan(kFov / 2 * MTH_DEG_TO_RAD_F) / 1.3333f, tanH = tanV * 16 / 9;
    struct Eye {
        Vec3 at;
        float pitch; // degrees down
    };
    const Vec3 view = geo.Point("rider_view");
    auto dynamicEye = [&](float fa) {
        const float back = fa > 1 ? (fa - 1) * 0.15f * 0.7333f : 0.0f;
        const float neck = (fa >= 0 ? 45 - 10 * fa : 45 - 5 * fa) * MTH_DEG_TO_RAD_F, reach = 0.68f * 0.7333f;
        return Eye{Vec3{view.x, view.y + reach * std::sin(neck), view.z - back + reach * std::cos(neck)},
                   kPitch * (25 - 5 * std::fabs(fa))};
    };
    const Eye fixedEye{geo.Point("t-cam"), kPitch * 25};

    const struct {
        const char *body, *head;
        float foreAft;
    } pairs[] = {{"leaning braking", "headlean braking", -1},
                 {"leaning", "headlean", 0},
                 {"leaning accelerating", "headlean accelerating", 2}};
    for (size_t level = 0; level < levels.size(); level++)
        for (const auto& pair : pairs)
            for (int32_t bodyFrame = 0; bodyFrame < 3; bodyFrame++)
                for (int32_t headFrame = 0; headFrame < 3; headFrame++) {
                    const RdScene& s = levels[level];
                    const RdAnimation *body = anim(pair.body), *head = anim(pair.head);
                    ASSERT_TRUE(body && head);
                    const std::vector<Mat4> world = Posed(s, {{body, bodyFrame}, {head, headFrame}});
                    int seen = 0;
                    for (const RdNode& n : s.nodes) {
                        if (!(n.flags & 0x2000))
                            continue;
                        for (const RdNode::Skin& v : n.skin) {
                            bool free = false;
                            for (int k = 0; k < v.influences; k++)
                                free = free || !held[level][static_cast<size_t>(v.node[k])];
                            if (!free)
                                continue;
                            // The skinned vertex in the bike's frame.
                            Vec3 at = {0, 0, 0};
                            for (int k = 0; k < v.influences; k++) {
                                const size_t bone = static_cast<size_t>(v.node[k]);
                                Mat4 bind, m;
                                std::memcpy(bind.m, s.nodes[bone].bind, 64);
                                Mat4Mul(&m, &world[bone], &bind);
                                Vec3 p = {v.position[0], v.position[1], v.position[2]};
                                Mat4TransformPoint(&p, &m, &p);
                                Vec3Scale(&p, &p, v.weight[k]);
                                Vec3Add(&at, &at, &p);
                            }
                            Vec3Add(&at, &at, &seat);
                            for (const Eye& eye : {fixedEye, dynamicEye(pair.foreAft)}) {
                                const float c = std::cos(eye.pitch * MTH_DEG_TO_RAD_F),
                                            sn = std::sin(eye.pitch * MTH_DEG_TO_RAD_F);
                                const Vec3 d = {at.x - eye.at.x, at.y - eye.at.y, at.z - eye.at.z};
                                const float ahead = d.z * c - d.y * sn, up = d.y * c + d.z * sn;
                                if (ahead > 0 && std::fabs(d.x) < ahead * tanH && up > 0 && up < ahead * tanV)
                                    seen++;
                            }
                        }
                    }
                    EXPECT_EQ(seen, 0) << s.name << ": " << pair.body << " frame " << bodyFrame << ", " << pair.head
                                       << " frame " << headFrame;
                }
}

// The showroom's idles stand the rider on the floor beside the bike in
// every frame: the soles at the floor that rider.ini's pos puts under the
// model's origin, the hips off the bike's side, the head a standing man's
// height up. Every idle the style's gfx.cfg names is in its file.
TEST(DemoModels, StandIdlesKeepTheRiderOnTheFloorBesideTheBike)
{
    const std::string style = kGen + "rider/animations/demo_road/";
    Cfg gfx(kData + "rider/animations/demo_road/gfx.cfg");
    std::vector<RdAnimation> anims;
    ASSERT_TRUE(RdAnm(ReadBytes(style + gfx.Text("anim_stand")), &anims));
    const std::vector<RdScene> rider = Edf(kGen + "rider/riders/demo_racer/demo_racer.edf");
    ASSERT_EQ(rider.size(), 1u);
    const RdScene& sk = rider[0];
    float pos = 0;
    ASSERT_EQ(IniReadFloat((kData + "rider/riders/demo_racer/rider.ini").c_str(), "ui", "pos", &pos), 0);
    int named = 0;
    for (int n = 0; n < 10; n++) {
        const std::string name = gfx.Text("stand_anim" + std::to_string(n) + "/name");
        if (name.empty())
            break;
        named++;
        const RdAnimation* a = nullptr;
        for (const RdAnimation& x : anims)
            a = x.name == name ? &x : a;
        ASSERT_NE(a, nullptr) << name;
        for (int32_t f = 0; f < a->frames; f++) {
            const std::vector<Mat4> posed = Posed(sk, {{a, f}});
            auto world = [&](const char* bone) { return Origin(posed[static_cast<size_t>(FindNode(sk, bone))]); };
            const std::string at = name + " frame " + std::to_string(f);
            // The boots' soles lie 8.5 cm under the ankles.
            const float floor = -pos;
            EXPECT_NEAR(world("l_foot").y - 0.085f, floor, 0.015f) << at;
            EXPECT_NEAR(world("r_foot").y - 0.085f, floor, 0.015f) << at;
            EXPECT_GT(world("pelvis").x, 0.6f) << at << ": clear of the bike's left side";
            EXPECT_GT(world("helmet").y - floor, 1.55f) << at;
        }
    }
    EXPECT_EQ(named, 3);
}

// Node and texture names a gfx.cfg gives, with the scenes they must be in.
void ExpectNodes(const std::vector<RdScene>& scenes, const std::vector<std::string>& names, const std::string& what)
{
    for (const RdScene& s : scenes)
        for (const std::string& n : names)
            EXPECT_GE(FindNode(s, n), 0) << what << ": no node " << n << " in " << s.name;
}

void ExpectTexture(const std::vector<RdScene>& scenes, const std::string& name, size_t frames, const std::string& what)
{
    for (const RdScene& s : scenes) {
        const RdTexture* t = FindTexture(s, name);
        EXPECT_NE(t, nullptr) << what << ": no material " << name << " in " << s.name;
        if (t) {
            EXPECT_GE(t->frames.size() + 1, frames) << name;
        }
    }
}

TEST(DemoModels, EveryNameTheGfxFilesGiveIsInTheModels)
{
    const std::string bikeDir = kGen + "bikes/demo1000/";
    Cfg bike(kData + "bikes/demo1000/gfx.cfg");
    for (const std::string p : {"", "cockpit/"}) {
        for (const std::string level : {"model", "temporary"}) {
            auto model = [&](const std::string& key) {
                const std::string file = bike.Text(p + key + "/" + level + "/file");
                EXPECT_FALSE(file.empty()) << p << key;
                return ModelScenes(bikeDir, file, bike.Text(p + key + "/" + level + "/name"));
            };
            const auto chassis = model("chassis");
            ExpectNodes(chassis, {bike.Text(p + "chassis/rearbrakepedal/name"), bike.Text(p + "chassis/shifter/name")},
                        "chassis");
            ExpectTexture(chassis, bike.Text(p + "chassis/brakelight"), 2, "chassis");
            for (const std::string w : {"front", "rear"})
                ExpectNodes(model(w + "_wheel"),
                            {bike.Text(p + w + "_wheel/rim"), bike.Text(p + w + "_wheel/rim_blur")}, w);
            ExpectTexture(model("rear_wheel"), bike.Text(p + "chassis/chain/texture"), 3, "rear wheel");
            ExpectNodes(model("steer"),
                        {bike.Text(p + "steer/throttlegrip/name"), bike.Text(p + "steer/brakelever/name"),
                         bike.Text(p + "steer/clutchlever/name")},
                        "steer");
            model("front_susp");
            model("rear_susp");
        }
        for (const char* part : {"chassis/shadow", "chassis/ambientshadow", "front_wheel/shadow", "rear_wheel/shadow",
                                 "steer/shadow", "front_susp/shadow", "rear_susp/shadow"})
            ModelScenes(bikeDir, bike.Text(p + part + "/file"), bike.Text(p + part + "/name"));
    }
    // The brake light glows through its version 2 shading block.
    const std::vector<RdScene> bikeScenes = Edf(bikeDir + "demo1000.edf");
    const RdTexture* light = FindTexture(*FindScene(bikeScenes, "chassis"), "brakelight");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->shading, 2);
    EXPECT_TRUE(light->emission && light->specularMap);

    // Tyres: the frames the pose picks must exist (3 a compound on the side,
    // 12 on the tread).
    const std::string tyreDir = kGen + "tyres/" + bike.Text("tyres") + "/";
    Cfg tyre(kData + "tyres/" + bike.Text("tyres") + "/gfx.cfg");
    for (const std::string w : {"front", "rear"}) {
        const auto scenes =
            ModelScenes(tyreDir, tyre.Text(w + "_wheel/model/file"), tyre.Text(w + "_wheel/model/name"));
        const float side = tyre.Value(w + "_wheel/side_frame/compound0");
        const float tread = tyre.Value(w + "_wheel/tyre_frame/compound0");
        ExpectTexture(scenes, tyre.Text(w + "_wheel/side_texture"), static_cast<size_t>(side * 3 + 3), w);
        ExpectTexture(scenes, tyre.Text(w + "_wheel/tyre_texture"), static_cast<size_t>(tread * 12 + 12), w);
        for (const std::string key : {"_wheel/temporary", "_wheel/shadow"})
            ModelScenes(tyreDir, tyre.Text(w + key + "/file"), tyre.Text(w + key + "/name"));
    }

    // Rider: model, helmet node, link nodes and suit.
    const std::string riderDir = kGen + "rider/riders/demo_racer/";
    Cfg rider(kData + "rider/riders/demo_racer/gfx.cfg");
    const auto body = ModelScenes(riderDir, rider.Text("model/file"), rider.Text("model/name"));
    ModelScenes(riderDir, rider.Text("temporary/file"), rider.Text("temporary/name"));
    ModelScenes(riderDir, rider.Text("shadow/file"), "");
    std::vector<std::string> nodes = {rider.Text("helmetlinkobj")};
    for (const char* link : {"lefthand", "righthand", "leftknee", "rightknee", "leftboot", "rightboot"})
        for (const char* key : {"/refobj", "/endeffector", "/root"})
            nodes.push_back(rider.Text(std::string(link) + key));
    ExpectNodes(body, nodes, "rider");
    ExpectTexture(body, rider.Text("suit"), 1, "rider");

    Cfg helmet(kData + "rider/helmets/demo_helmet/gfx.cfg");
    const auto shell = ModelScenes(kGen + "rider/helmets/demo_helmet/", helmet.Text("model"), "");
    ExpectTexture(shell, helmet.Text("visor"), 1, "helmet");
    ModelScenes(kGen + "rider/helmets/demo_helmet/", helmet.Text("shadow"), "");

    Cfg anims(kData + "rider/animations/demo_road/gfx.cfg");
    std::vector<RdAnimation> set;
    EXPECT_TRUE(RdAnm(ReadBytes(kGen + "rider/animations/demo_road/" + anims.Text("anim")), &set));

    // The paints are made for these models and replace textures they have;
    // a bike's paint also repaints its stands (and may carry the suit the
    // rider wears when he has no paint of his own).
    const std::string stand = "misc/stands/demo_stand/";
    const std::vector<std::string> bikeWorn = {"bikes/demo1000/demo1000.edf", stand + "rear_stand.edf",
                                               stand + "front_stand.edf", "rider/riders/demo_racer/demo_racer.edf"};
    const std::pair<std::string, std::vector<std::string>> paints[] = {
        {"bikes/demo1000/paints/blue.pnt", bikeWorn},
        {"rider/riders/demo_racer/paints/white_blue.pnt", {"rider/riders/demo_racer/demo_racer.edf"}},
        {"rider/helmets/demo_helmet/paints/silver.pnt", {"rider/helmets/demo_helmet/demo_helmet.edf"}},
        {"rider/helmets/demo_helmet/paints/blue.pnt", {"rider/helmets/demo_helmet/demo_helmet.edf"}}};
    for (const auto& [pnt, edfs] : paints) {
        std::string model;
        std::vector<RdPaintEntry> entries;
        ASSERT_TRUE(RdPnt(ReadBytes(kGen + pnt), &model, &entries));
        EXPECT_NE(edfs[0].find(model), std::string::npos) << pnt;
        for (const RdPaintEntry& e : entries) {
            bool found = false;
            for (const std::string& edf : edfs)
                for (const RdScene& sc : Edf(kGen + edf)) {
                    const RdTexture* t = FindTexture(sc, e.name);
                    if (!t || found)
                        continue;
                    found = true;
                    EXPECT_EQ(e.width, t->width);
                    EXPECT_EQ(e.height, t->height);
                    EXPECT_NE(e.image.pixels, t->base.pixels) << e.name;
                }
            EXPECT_TRUE(found) << pnt << ": " << e.name;
        }
    }

    // Stands: a type-1 stand has both heights and both parts, each a model,
    // a shadow caster and an ambient-shadow caster.
    Cfg standGfx(kData + stand + "gfx.cfg");
    for (const std::string p : {"", "front/"})
        for (const char* key : {"model", "shadow", "ambientshadow"})
            ModelScenes(kGen + stand, standGfx.Text(p + key), "");
}

// The pose hides, turns and pages nodes and texture frames by name in level
// 0, and the engine carries them by name to the level it draws: a far level
// missing one would show both rims, or a tyre that never blurs.
TEST(DemoModels, FarLevelsKeepTheNearLevelsNodesAndTextures)
{
    const std::pair<std::string, std::vector<std::string>> lists[] = {
        {"bikes/demo1000/", {"chassis.hrc", "front_wheel.hrc", "rear_wheel.hrc"}},
        {"tyres/demo_slicks/", {"front.hrc", "rear.hrc"}},
        {"rider/riders/demo_racer/", {"demo_racer.hrc"}},
        {"rider/helmets/demo_helmet/", {"demo_helmet.hrc"}}};
    for (const auto& [folder, files] : lists)
        for (const std::string& file : files) {
            const std::vector<RdScene> levels = ModelScenes(kGen + folder, file, "");
            ASSERT_GE(levels.size(), 2u) << file;
            for (size_t n = 1; n < levels.size(); n++) {
                EXPECT_LT(levels[n].mesh.triangles.size(), levels[n - 1].mesh.triangles.size()) << file;
                for (const RdNode& node : levels[0].nodes)
                    EXPECT_GE(FindNode(levels[n], node.name), 0) << file << ": " << node.name;
                for (const RdTexture& t : levels[n].textures)
                    EXPECT_NE(FindTexture(levels[0], t.name), nullptr) << file << ": " << t.name;
            }
        }
}

// ---- The track ----

struct Circuit {
    TgnSurface surface;
    std::vector<CentreSegment> segments;
    CentreLine line{};
};

const Circuit& DemoCircuit()
{
    static Circuit c = [] {
        Circuit out;
        TgnDescription desc;
        std::string error;
        EXPECT_EQ(TgnLoadDescription((kData + "tracks/morvalepark/trackgen.txt").c_str(), &desc, &error), 0) << error;
        EXPECT_EQ(TgnBuildCircuit(desc, &out.surface, &error), 0) << error;
        return out;
    }();
    if (!c.line.segments) {
        c.segments = c.surface.lines[0].segments;
        c.line.startX = c.surface.lines[0].startX;
        c.line.startZ = c.surface.lines[0].startZ;
        c.line.startHeading = c.surface.lines[0].startHeading;
        c.line.segments = c.segments.data();
        c.line.segmentCount = static_cast<int32_t>(c.segments.size());
        c.line.storedCount = c.line.segmentCount;
        SrfCentreBuild(&c.line);
    }
    return c;
}

// Height of the vertical through (x, z) on a triangle, or false.
bool HeightOn(const Vec3& a, const Vec3& b, const Vec3& c, float x, float z, float* y)
{
    const float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
    if (std::fabs(d) < 1e-12f)
        return false;
    const float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
    const float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
    const float l3 = 1 - l1 - l2;
    const float e = -1e-5f;
    if (l1 < e || l2 < e || l3 < e)
        return false;
    *y = l1 * a.y + l2 * b.y + l3 * c.y;
    return true;
}

// The renderer's ground query: cells from 1, tested on x and z only, every
// triangle of a cell holding the point, the height nearest to ref wins.
bool GroundQuery(const RdMap& m, float x, float z, float ref, float* height, Vec3* normal)
{
    bool hit = false;
    float best = 0;
    std::vector<int32_t> stack = {1};
    while (!stack.empty()) {
        const int32_t i = stack.back();
        stack.pop_back();
        if (i < 1 || i > static_cast<int32_t>(m.cells.size()))
            continue;
        const RdCell& c = m.cells[static_cast<size_t>(i - 1)];
        if (x < c.box[0] || x > c.box[3] || z < c.box[2] || z > c.box[5])
            continue;
        for (int32_t t = c.first; t < c.first + c.count; t++) {
            const Vec3 a = At(m.groundVertices, m.groundTriangles[static_cast<size_t>(3 * t)]),
                       b = At(m.groundVertices, m.groundTriangles[static_cast<size_t>(3 * t + 1)]),
                       cc = At(m.groundVertices, m.groundTriangles[static_cast<size_t>(3 * t + 2)]);
            float y;
            if (!HeightOn(a, b, cc, x, z, &y) || (hit && std::fabs(y - ref) > best))
                continue;
            hit = true;
            best = std::fabs(y - ref);
            *height = y;
            Vec3 e1, e2;
            Vec3Sub(&e1, &b, &a);
            Vec3Sub(&e2, &cc, &a);
            Vec3Cross(normal, &e1, &e2);
        }
        stack.push_back(c.child[1]);
        stack.push_back(c.child[0]);
    }
    return hit;
}

TEST(DemoTrackModel, RibbonIsThePhysicsSurfaceAndFacesUp)
{
    const Circuit& c = DemoCircuit();
    RdMap m;
    ASSERT_TRUE(RdMapFile(ReadBytes(kGen + "tracks/morvalepark/morvalepark.map"), &m));
    const TgnSurface& s = c.surface;
    const auto ribbon = static_cast<int32_t>(s.classes.size());
    // The road within grid 0's lateral range is drawn from the layer source
    // mesh alone; the main mesh holds the rest of the ribbon, then objects.
    const auto layerTriangles = static_cast<int32_t>(m.layer.triangles.size() / 3);
    ASSERT_GT(layerTriangles, 0);
    // The land is the terrain's to draw: the main mesh leaves it out.
    ASSERT_GE(s.land.firstVertex, 0);
    int32_t land = 0;
    for (int32_t t = 0; t < ribbon; t++)
        land += s.triangles[static_cast<size_t>(3 * t)] >= s.land.firstVertex;
    EXPECT_EQ(land, 2 * (s.land.columns - 1) * (s.land.rows - 1));
    ASSERT_GE(m.main.triangles.size() / 3, static_cast<size_t>(ribbon - land - layerTriangles));
    const int32_t mainRibbon = ribbon - land - layerTriangles;
    struct Drawn {
        const RdMesh* mesh;
        int32_t triangles;
    };

    int samples = 0;
    for (float d = 5; d < c.line.length; d += 97) {
        for (float lateral : {-5.9f, -2.5f, 0.3f, 3.7f, 5.9f, 12.0f}) {
            float x, z;
            SrfCentreFindSegment(&c.line, d, lateral, &x, &z);
            const float ref = TgnCentreHeight(s, d);
            // Expected: the trackgen surface itself, on top of the land.
            bool found = false;
            float expected = -1e30f;
            for (int32_t t = 0; t < ribbon; t++) {
                float h;
                if (HeightOn(At(s.vertices, s.triangles[static_cast<size_t>(3 * t)]),
                             At(s.vertices, s.triangles[static_cast<size_t>(3 * t + 1)]),
                             At(s.vertices, s.triangles[static_cast<size_t>(3 * t + 2)]), x, z, &h)) {
                    found = true;
                    expected = std::max(expected, h);
                }
            }
            if (!found)
                continue; // beyond the ribbon's edge here
            samples++;
            float y = 0;
            Vec3 n{};
            ASSERT_TRUE(GroundQuery(m, x, z, ref, &y, &n)) << d << " " << lateral;
            EXPECT_NEAR(y, expected, 0.001f) << d << " " << lateral;
            EXPECT_GT(n.y, 0) << "ground normal up at " << d;
            // The drawn ribbon: on top, facing up by (p2 - p0) x (p1 - p0), and
            // drawn once: by the main mesh or by the layer mesh.
            int drawn[2] = {0, 0}; // by the main mesh, by the layer mesh
            float top = -1e30f;
            for (const Drawn& k : {Drawn{&m.main, mainRibbon}, Drawn{&m.layer, layerTriangles}})
                for (int32_t t = 0; t < k.triangles; t++) {
                    const std::vector<int32_t>& tri = k.mesh->triangles;
                    const Vec3 a = At(k.mesh->positions, tri[static_cast<size_t>(3 * t)]),
                               b = At(k.mesh->positions, tri[static_cast<size_t>(3 * t + 1)]),
                               cc = At(k.mesh->positions, tri[static_cast<size_t>(3 * t + 2)]);
                    float h;
                    if (!HeightOn(a, b, cc, x, z, &h))
                        continue;
                    top = std::max(top, h);
                    if (std::fabs(h - expected) < 0.001f)
                        drawn[k.mesh == &m.layer]++;
                    Vec3 e1, e2, f;
                    Vec3Sub(&e1, &cc, &a);
                    Vec3Sub(&e2, &b, &a);
                    Vec3Cross(&f, &e1, &e2);
                    EXPECT_GT(f.y, 0) << "drawn ribbon faces up at " << d;
                }
            EXPECT_NEAR(top, expected, 0.001f) << d << " " << lateral;
            EXPECT_TRUE((drawn[0] > 0) != (drawn[1] > 0)) << d << " " << lateral;
            EXPECT_EQ(drawn[1] > 0, std::fabs(lateral) < 7) << "the road is the layer mesh's " << d << " " << lateral;
        }
    }
    EXPECT_GT(samples, 100);
}

// Walks a group tree from group 1; every group is reached once.
void WalkGroups(const std::vector<RdGroup>& groups, int32_t i, std::vector<int>* seen)
{
    ASSERT_GE(i, 1);
    ASSERT_LE(i, static_cast<int32_t>(groups.size()));
    (*seen)[static_cast<size_t>(i - 1)]++;
    const RdGroup& g = groups[static_cast<size_t>(i - 1)];
    EXPECT_EQ(g.child[0] == 0, g.child[1] == 0);
    for (int32_t child : g.child)
        if (child) {
            const RdGroup& k = groups[static_cast<size_t>(child - 1)];
            for (int a = 0; a < 3; a++) {
                EXPECT_LE(g.box[a], k.box[a]);
                EXPECT_GE(g.box[3 + a], k.box[3 + a]);
            }
            WalkGroups(groups, child, seen);
        }
}

TEST(DemoTrackModel, GroupsDrawEveryTriangleOnceAndFlatLeavesKeepTheirRange)
{
    RdMap m;
    ASSERT_TRUE(RdMapFile(ReadBytes(kGen + "tracks/morvalepark/morvalepark.map"), &m));
    for (const std::vector<RdGroup>* groups : {&m.groups, &m.flatGroups}) {
        std::vector<int> seen(groups->size(), 0);
        WalkGroups(*groups, 1, &seen);
        for (int s : seen)
            EXPECT_EQ(s, 1);
    }
    std::vector<int> drawn(m.main.triangles.size() / 3, 0);
    for (const RdGroup& g : m.groups) {
        EXPECT_TRUE(g.items.empty() || g.child[0] == 0);
        for (const auto& it : g.items) {
            ASSERT_LT(it[1], static_cast<int32_t>(m.materials.size()));
            for (int32_t t = it[2]; t < it[2] + it[3]; t++) {
                drawn[static_cast<size_t>(t)]++;
                for (int k = 0; k < 3; k++) {
                    const int32_t v = m.main.triangles[static_cast<size_t>(3 * t + k)];
                    EXPECT_TRUE(v >= it[4] && v < it[4] + it[5]);
                }
            }
        }
    }
    for (int d : drawn)
        ASSERT_EQ(d, 1);
    std::vector<int> flat(m.flatTriangles.size() / 3, 0);
    for (const RdGroup& g : m.flatGroups) {
        if (g.child[0]) {
            EXPECT_EQ(g.words[1], 0); // inner groups hold no range
            continue;
        }
        ASSERT_EQ(g.items.size(), 1u);
        EXPECT_EQ(g.items[0][0], 0); // untextured
        EXPECT_EQ(g.words[0], g.items[0][1]);
        EXPECT_EQ(g.words[1], g.items[0][2]);
        for (int32_t t = g.words[0]; t < g.words[0] + g.words[1]; t++)
            flat[static_cast<size_t>(t)]++;
    }
    for (int f : flat)
        ASSERT_EQ(f, 1);
    // One live screen, textures for every surface, nothing in the later blocks.
    int screens = 0;
    for (const RdTexture& t : m.textures) {
        std::string upper = t.name;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (upper.find("SCREEN_LIVE") != std::string::npos) {
            screens++;
            EXPECT_TRUE(t.flags & 0x1000);
        }
    }
    EXPECT_EQ(screens, 1);
    for (const char* name : {"asphalt", "paint", "kerb", "grass", "gravel", "pit_concrete"}) {
        bool found = false;
        for (const RdTexture& t : m.textures)
            found = found || t.name == name;
        EXPECT_TRUE(found) << name;
    }
    EXPECT_EQ(m.flatTextures, 0);
    EXPECT_EQ(m.secondVertices, 0);
    EXPECT_EQ(m.secondGroups, 0);
    EXPECT_EQ(m.lightNodes, 1) << "the shade under the pit building's roof";
    EXPECT_GT(m.layerSourceBytes, 0) << "asphalt and kerbs carry the groove and wetness";
}

// The demo's plants: grass tufts with their colour and density maps and low
// bushes, on the circuit's grass only (never asphalt, kerbs or gravel), on
// the ground and wound so that their up is up, every triangle reached once
// through its tree, the pictures packed as RGBA.
TEST(DemoTrackModel, PlantsStandOnTheGrassVergesFacingUp)
{
    const Circuit& c = DemoCircuit();
    RdMap m;
    ASSERT_TRUE(RdMapFile(ReadBytes(kGen + "tracks/morvalepark/morvalepark.map"), &m));
    ASSERT_EQ(m.vegetation, 2);
    const TgnSurface& s = c.surface;
    const int grass = TgnClassFromName("grass");
    for (size_t gi = 0; gi < m.vegetationGroups.size(); gi++) {
        const RdVegGroup& g = m.vegetationGroups[gi];
        SCOPED_TRACE(gi);
        ASSERT_GT(g.triangles.size(), 1000u);
        EXPECT_EQ(g.texture.format, 0);
        EXPECT_EQ(g.texture.pixels.size(), static_cast<size_t>(g.textureWidth) * g.textureHeight * 4);
        EXPECT_EQ(g.densityWidth != 0, gi == 0) << "the grass has the maps";
        EXPECT_EQ(g.colourWidth != 0, gi == 0);
        // Every triangle once through the tree from node 0.
        std::vector<int> reached(g.triangles.size(), 0);
        std::vector<int32_t> stack = {0};
        while (!stack.empty()) {
            const size_t n = static_cast<size_t>(stack.back());
            stack.pop_back();
            ASSERT_LT(n, g.links.size());
            const auto& l = g.links[n];
            for (int32_t t = l[3]; t < l[3] + l[2]; t++)
                reached[static_cast<size_t>(t)]++;
            for (int k = 0; k < 2; k++)
                if (l[k])
                    stack.push_back(l[k] - 1);
        }
        for (int r : reached)
            ASSERT_EQ(r, 1);
        for (size_t i = 0; i < g.triangles.size(); i += 97) {
            const auto& t = g.triangles[i];
            const Vec3 p0 = {t[0], t[1], t[2]}, p1 = {t[3], t[4], t[5]}, p2 = {t[6], t[7], t[8]};
            Vec3 e1, e2, f;
            Vec3Sub(&e1, &p2, &p0);
            Vec3Sub(&e2, &p1, &p0);
            Vec3Cross(&f, &e1, &e2);
            EXPECT_GT(f.y, 0) << "plants' up is up";
            for (const Vec3& p : {p0, p1, p2, Vec3{(p0.x + p1.x + p2.x) / 3, 0, (p0.z + p1.z + p2.z) / 3}}) {
                // The top of the ground: the ribbon where it lies, the land
                // below it elsewhere.
                int32_t cls = -1;
                float y = 0;
                EXPECT_TRUE(TgnGroundTop(s, p.x, p.z, &y, &cls)) << p.x << " " << p.z;
                EXPECT_EQ(cls, grass) << p.x << " " << p.z;
                if (p.y != 0) {
                    EXPECT_NEAR(p.y, y, 0.02f) << "on the ground";
                }
            }
        }
    }
}

TEST(DemoModels, WritingAgainGivesTheSameBytes)
{
    std::string error;
    MdgItem item;
    ASSERT_EQ(MdgLoadItem(kData + "bikes/demo1000/modelgen.txt", kData, &item, &error), 0) << error;
    EXPECT_EQ(MdgEdfBytes(item.edfs[0].scenes), ReadBytes(kGen + "bikes/demo1000/demo1000.edf"));
    ASSERT_EQ(MdgLoadItem(kData + "rider/animations/demo_road/modelgen.txt", kData, &item, &error), 0) << error;
    EXPECT_EQ(MdgAnmBytes(item.anms[0].animations), ReadBytes(kGen + "rider/animations/demo_road/demo_road.anm"));

    const Circuit& c = DemoCircuit();
    ASSERT_EQ(MdgLoadItem(kData + "tracks/morvalepark/modelgen.txt", kData, &item, &error, MdgTrackSite, &c.surface), 0)
        << error;
    TgnDescription desc;
    ASSERT_EQ(TgnLoadDescription((kData + "tracks/morvalepark/trackgen.txt").c_str(), &desc, &error), 0) << error;
    std::vector<MdgVegGroup> plants;
    ASSERT_EQ(MdgVegetationGroups(desc, c.surface, item, item.edfs[0], &plants, &error), 0) << error;
    const std::vector<uint8_t> vegetation = MdgVegetationBytes(plants);
    std::vector<uint8_t> map, terrain;
    ASSERT_EQ(MdgMapBytes(c.surface, item, item.edfs[0], &map, &error, nullptr, &vegetation), 0) << error;
    ASSERT_EQ(MdgTerrainBlock(MdgLandTerrain(c.surface), &terrain, &error), 0) << error;
    EXPECT_EQ(MdgMp2Bytes(map, terrain), ReadBytes(kGen + "tracks/morvalepark/morvalepark.map"));
}

} // namespace
