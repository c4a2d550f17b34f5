// Descriptions: small fixtures written in the test and read back from the
// bytes of the files they give, and the messages that bad lines get.
#include "tests/tools/modelgen/model_reader.h"
#include "tests/support/temp_folder.h"
#include "tools/modelgen/description.h"
#include "tools/modelgen/seeds.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>

namespace {

// Parses a fixture that is expected to be good. The expectation prints the parser's message but
// does not stop the test, so the item is returned either way. The empty second argument is the
// folder, which these fixtures do not need because they name no other input files.
MdgItem Parse(const std::string& text)
{
    MdgItem item;
    std::string error;
    EXPECT_EQ(MdgParseItem(text, "", &item, &error), 0) << error;
    return item;
}

// Signed volume of a run of triangles: the sum of a . (c x b) / 6, each term being the tetrahedron
// between a triangle and the origin. For a closed surface the parts outside the body cancel, so
// its place does not matter. The result is positive when the corners run clockwise seen from
// outside. With a = (1,0,0), b = (0,0,1) and c = (0,1,0), c x b is (1,0,0) and the term is 1/6.
double Volume(const RdMesh& m, int32_t first, int32_t count)
{
    double v = 0;
    for (int32_t t = first; t < first + count; t++) {
        // The range counts triangles, so triangle t has its indices at 3t, 3t+1 and 3t+2, and each
        // index is again times three to reach a position's floats.
        const float* a = &m.positions[static_cast<size_t>(3 * m.triangles[static_cast<size_t>(3 * t)])];
        const float* b = &m.positions[static_cast<size_t>(3 * m.triangles[static_cast<size_t>(3 * t + 1)])];
        const float* c = &m.positions[static_cast<size_t>(3 * m.triangles[static_cast<size_t>(3 * t + 2)])];
        // The products are taken in double because the terms of a body far from the origin are
        // large and nearly cancel; in float their rounding could exceed the tolerances of the
        // tests.
        v += (a[0] * (static_cast<double>(c[1]) * b[2] - static_cast<double>(c[2]) * b[1]) +
              a[1] * (static_cast<double>(c[2]) * b[0] - static_cast<double>(c[0]) * b[2]) +
              a[2] * (static_cast<double>(c[0]) * b[1] - static_cast<double>(c[1]) * b[0])) /
             6;
    }
    return v;
}

TEST(ModelDescription, PrimitivesAreClosedAndFaceOutward)
{
    // Each primitive alone, placed off the origin and turned, against its
    // exact volume (the round ones a little under it, by their facets).
    struct Case {
        const char* line;
        // The tolerance is a fraction of the volume, not an absolute amount.
        double volume, tolerance;
    };
    const double pi = 3.14159265358979;
    // The expected values come from the solids' formulas. The tapered cylinder is a frustum, pi h
    // / 3 (r1² + r1 r2 + r2²), where radii 0.2 and 0.1 give 0.04 + 0.02 + 0.01. The torus is 2 pi²
    // R r² with r² = 0.0025. A 64-sided section has about 0.16% less area than its circle, which
    // the 0.003 and 0.002 leave room for.
    const Case cases[] = {
        {"box n m 1 2 3 0.5 0.4 0.3 10 20 30", 0.06, 1e-6},
        {"cylinder n m 1 2 3 0.2 0.2 0.5 64 0 90 0", pi * 0.04 * 0.5, 0.003},
        {"cylinder n m 0 0 0 0.2 0.1 0.5 64", pi * 0.5 / 3 * (0.04 + 0.02 + 0.01), 0.002},
        {"torus n m 0 1 0 0.3 0.05 64 32", 2 * pi * pi * 0.3 * 0.0025, 0.01},
        {"ellipsoid n m 0 0 5 0.3 0.2 0.1 64 32", 4.0 / 3 * pi * 0.006, 0.01},
    };
    for (const Case& c : cases) {
        // The shared lines give the least a primitive needs: a file, a texture, a material, a
        // scene and a node. The case's line is then the only geometry in the scene.
        const MdgItem item =
            Parse(std::string("edf a.edf\ntexture t 4 4 solid 1 2 3\nmaterial m t 1 1 1\nscene s\nnode n - 0 0 0\n") +
                  c.line + "\n");
        std::vector<RdScene> scenes;
        ASSERT_TRUE(RdEdf(MdgEdfBytes(item.edfs[0].scenes), &scenes)) << c.line;
        ASSERT_EQ(scenes[0].nodes[0].chunks.size(), 1u);
        // In a chunk, entries 2 and 3 are the first triangle and the triangle count, and entries 4
        // and 5 the first vertex and the vertex count.
        const auto& chunk = scenes[0].nodes[0].chunks[0];
        // Volume is signed, so a primitive wound inside out fails here too, not only one of the
        // wrong size.
        EXPECT_NEAR(Volume(scenes[0].mesh, chunk[2], chunk[3]), c.volume, c.volume * c.tolerance + 1e-9) << c.line;
        // With one primitive in the scene, its chunk has to start at vertex 0 and cover the whole
        // mesh.
        EXPECT_EQ(chunk[4], 0);
        EXPECT_EQ(chunk[5], static_cast<int32_t>(scenes[0].mesh.positions.size() / 3));
    }
}

// A loft's mesh read back: welded by place, every edge joins two triangles
// running opposite ways (closed and consistently wound), the volume is the
// sections' within the facets, normals are unit and lie on the outer side of
// every face they touch, and vertices at one place (the seam, a cap's rim)
// share one normal unless a crease lies between them.
TEST(ModelDescription, LoftsAreClosedSmoothAndFaceOutward)
{
    struct Case {
        const char* lines;
        // A volume that is not positive marks a case without an exact value; it only has to come
        // out above 1e-4.
        double volume, tolerance;
    };
    const double pi = 3.14159265358979;
    const Case cases[] = {
        // A cylinder of radius 0.2 and length 1, off the origin and turned.
        {"loft n m 64 1 2 3 0 30 0\nsection 0 0 0.2 0.2\nsection 1 0 0.2 0.2\n", pi * 0.04, 0.003},
        // Squarer towards a 0.4 x 0.2 box.
        {"loft n m 64\nsection 0 0.5 0.2 0.1 0.1 16\nsection 1 0.5 0.2 0.1 0.1 16\n", 0.08 * 0.9965, 0.03},
        // A cone to a point: a third of the base times the height.
        {"loft n m 64\nsection 0 0 0.2 0.2\nsection 0.6 0 0 0\n", pi * 0.04 * 0.6 / 3, 0.005},
        // A tank-like body of three sections, flat below, rising along z;
        // its volume only positive.
        {"loft n m 24 0 0.8 0.6\nsection -0.3 0 0.1 0.05 0.02 3\nsection 0 0.05 0.16 0.1 0.04 3\n"
         "section 0.25 0.02 0.12 0.06 0.03 3\n",
         -1, 0},
    };
    for (const Case& c : cases) {
        // The box after the loft shows that an ordinary line closes a loft. It gets a chunk of its
        // own, so chunk 0 still holds the loft alone.
        const MdgItem item =
            Parse(std::string("edf a.edf\ntexture t 4 4 solid 1 2 3\nmaterial m t 1 1 1\nscene s\nnode n - 0 0 0\n") +
                  c.lines + "box n m 5 5 5 0.1 0.1 0.1\n");
        std::vector<RdScene> scenes;
        ASSERT_TRUE(RdEdf(MdgEdfBytes(item.edfs[0].scenes), &scenes)) << c.lines;
        const RdMesh& m = scenes[0].mesh;
        ASSERT_EQ(scenes[0].nodes[0].chunks.size(), 2u) << "the loft ends at the next line";
        const auto& chunk = scenes[0].nodes[0].chunks[0];
        const double v = Volume(m, chunk[2], chunk[3]);
        if (c.volume > 0) {
            EXPECT_NEAR(v, c.volume, c.volume * c.tolerance) << c.lines;
        } else {
            EXPECT_GT(v, 1e-4) << c.lines;
        }

        // Welds vertices by position: coordinates are rounded to steps of 1e-5, so 0.2 becomes
        // 20000, and equal keys get the same number. Without this the seam and the cap rims, where
        // vertices are doubled, would look like open edges.
        std::map<std::array<long long, 3>, int> places;
        std::vector<int> place;
        for (int32_t i = 0; i < chunk[5]; i++) {
            const float* p = &m.positions[static_cast<size_t>(3 * (chunk[4] + i))];
            const std::array<long long, 3> key = {std::llround(p[0] * 1e5), std::llround(p[1] * 1e5),
                                                  std::llround(p[2] * 1e5)};
            // emplace leaves an existing key alone and returns its entry, so a repeated position
            // gets its first number back and a new one gets the next, from 0. The list is indexed
            // by the vertex's number within the chunk, hence the chunk[4] subtracted below.
            place.push_back(places.emplace(key, static_cast<int>(places.size())).first->second);
        }
        std::map<std::pair<int, int>, int> edges; // directed, by place
        for (int32_t t = chunk[2]; t < chunk[2] + chunk[3]; t++) {
            const int32_t* tri = &m.triangles[static_cast<size_t>(3 * t)];
            const float* p[3];
            const float* n[3];
            for (int k = 0; k < 3; k++) {
                p[k] = &m.positions[static_cast<size_t>(3 * tri[k])];
                n[k] = &m.normals[static_cast<size_t>(3 * tri[k])];
                // Counts each side of the triangle in its running direction, 0-1, 1-2, 2-0,
                // between welded places instead of vertex indices.
                edges[{place[static_cast<size_t>(tri[k] - chunk[4])],
                       place[static_cast<size_t>(tri[(k + 1) % 3] - chunk[4])]}]++;
            }
            // e1 goes to the third corner and e2 to the second, so e1 x e2 points outward for the
            // same winding that makes Volume positive. The product is left unnormalised since only
            // the sign of its dot with the normals counts. A triangle without area gives zero and
            // fails as well.
            const double e1[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
            const double e2[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
            const double f[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
            for (int k = 0; k < 3; k++)
                EXPECT_GT(f[0] * n[k][0] + f[1] * n[k][1] + f[2] * n[k][2], 0) << c.lines << " triangle " << t;
        }
        // A count of 2 means that two triangles run along an edge the same way, so one is flipped
        // or doubled. A missing reverse edge means a hole.
        for (const auto& [e, count] : edges) {
            EXPECT_EQ(count, 1) << c.lines << " edge " << e.first << "-" << e.second;
            EXPECT_EQ(edges.count({e.second, e.first}), 1u) << c.lines << " open edge";
        }

        // (A pinched end is the exception: a cone's tip keeps one normal per
        // slope around it.)
        std::map<int, int> atPlace;
        // Counts the vertices at each place. More than three is taken as a pinched end and left
        // out of the pair check below, whose normals are meant to differ.
        for (int pl : place)
            atPlace[pl]++;
        int shared = 0, creased = 0;
        for (int32_t i = 0; i < chunk[5]; i++) {
            const float* a = &m.normals[static_cast<size_t>(3 * (chunk[4] + i))];
            // This compares the squared length, which is 1 exactly when the length is.
            EXPECT_NEAR(a[0] * a[0] + a[1] * a[1] + a[2] * a[2], 1, 1e-5);
            // Starting at i + 1 takes each pair once and never compares a vertex with itself.
            for (int32_t j = i + 1; j < chunk[5]; j++) {
                if (place[static_cast<size_t>(i)] != place[static_cast<size_t>(j)] ||
                    atPlace[place[static_cast<size_t>(i)]] > 3)
                    continue;
                const float* b = &m.normals[static_cast<size_t>(3 * (chunk[4] + j))];
                const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
                // The dot of two unit normals is the cosine of their angle, so 0.5 splits the
                // pairs at 60 degrees. Closer pairs must agree almost exactly: a dot of 0.9 fails
                // as a seam that should be smooth. Wider ones count as a crease.
                if (d > 0.5f) {
                    EXPECT_NEAR(d, 1, 1e-5) << c.lines << " vertices " << i << ", " << j;
                    shared++;
                } else {
                    creased++;
                }
            }
        }
        // Both counts must be above zero, or the loop could pass without having met a seam or a
        // rim.
        EXPECT_GT(shared, 0) << "the seam is smooth";
        EXPECT_GT(creased, 0) << "a cap's rim stays sharp";
    }
}

TEST(ModelDescription, LimbsFollowTheirParentBoneByHalfAtTheNearEnd)
{
    const MdgItem item = Parse("edf a.edf\ntexture t 4 4 solid 1 2 3\nmaterial m t 1 1 1\nscene s\nskin body\n"
                               "joint upper - 0 1 0\njoint lower upper 0 0.5 0.2\n"
                               "limb lower m 0 0 0 0 -0.4 0 0.05 0.04 8\n");
    std::vector<RdScene> scenes;
    ASSERT_TRUE(RdEdf(MdgEdfBytes(item.edfs[0].scenes), &scenes));
    const RdScene& s = scenes[0];
    ASSERT_EQ(s.nodes.size(), 3u);
    const RdNode& skin = s.nodes[0];
    ASSERT_TRUE(skin.flags & 0x2000);
    // The limb is the only geometry, so each mesh vertex has exactly one skin entry.
    ASSERT_EQ(skin.skin.size(), s.mesh.positions.size() / 3);
    int blended = 0;
    for (size_t i = 0; i < skin.skin.size(); i++) {
        const RdNode::Skin& v = skin.skin[i];
        // Built in model space: the limb hangs from the lower joint.
        EXPECT_LE(v.position[1], 0.5f + 1e-5f);
        EXPECT_GE(v.position[1], 0.1f - 0.06f);
        // Skin influences name nodes by their place in the scene's list: 0 is the skin "body", 1
        // "upper" and 2 "lower". The limb's own joint comes first on every vertex, and the parent
        // second on the blended ones.
        EXPECT_EQ(v.node[0], 2);
        if (v.influences == 2) {
            blended++;
            EXPECT_EQ(v.node[1], 1);
            EXPECT_FLOAT_EQ(v.weight[0], 0.5f);
            EXPECT_NEAR(v.position[1], 0.5f, 0.06f); // at the near end only
        } else {
            EXPECT_EQ(v.influences, 1);
        }
    }
    // Without this the test would also pass if no vertex were blended at all.
    EXPECT_GT(blended, 0);
    // Joints are placed in model space: "lower" sits 0.5 below "upper".
    EXPECT_FLOAT_EQ(s.nodes[2].local[7], -0.5f);
    EXPECT_FLOAT_EQ(s.nodes[2].local[11], 0.2f);
}

TEST(ModelDescription, PartsCopyAScenesNodesMeshAndTexturesUnderANewNode)
{
    const MdgItem item = Parse("edf a.edf\ntexture t 4 4 solid 1 2 3\ntexture u 8 8 checker 0 0 0 9 9 9 2\n"
                               "material m t 1 1 1\nmaterial k u 1 1 1\n"
                               "scene wheel\nnode rim - 0 0 0\ntorus rim m 0 0 0 0.3 0.02 16 8\n"
                               "scene bike\nnode body - 0 0 0\nbox body k 0 0.5 0 1 0.2 0.3\n"
                               "part wheel front body 0 0.3 0.7 -24 0 0\n"
                               "part wheel rear body 0 0.3 -0.7\n");
    std::vector<RdScene> scenes;
    ASSERT_TRUE(RdEdf(MdgEdfBytes(item.edfs[0].scenes), &scenes));
    const RdScene& bike = scenes[1];
    ASSERT_EQ(bike.nodes.size(), 5u); // body, front, rim, rear, rim
    EXPECT_EQ(bike.nodes[2].name, "rim");
    // Parents count from 1 while the list counts from 0, so parent 2 is nodes[1], and parent 4
    // below is nodes[3], "rear". The children checked further down count from 0.
    EXPECT_EQ(bike.nodes[2].parent, 2); // 1-based: "front"
    EXPECT_EQ(bike.nodes[4].parent, 4);
    // The wheel is placed twice, yet its texture and material are added to the bike's own only
    // once, making two of each and not three.
    ASSERT_EQ(bike.textures.size(), 2u);
    ASSERT_EQ(bike.materials.size(), 2u);
    // The copies draw their own vertices with the shared material.
    const auto& a = bike.nodes[2].chunks[0];
    const auto& b = bike.nodes[4].chunks[0];
    EXPECT_EQ(a[1], b[1]);
    EXPECT_EQ(a[5], b[5]);
    // The second copy's vertices follow directly on the first's, so each part has its own stretch
    // of the mesh.
    EXPECT_EQ(b[4], a[4] + a[5]);
    EXPECT_EQ(bike.materials[static_cast<size_t>(a[1])][11], 2); // texture "t", second in this scene
    EXPECT_EQ(bike.textures[1].name, "t");
    EXPECT_EQ(bike.nodes[0].children, (std::vector<int32_t>{1, 3}));
    // The scene's box is in model space: the wheels reach 0.32 m past their
    // axles, 0.7 m ahead and behind (the turned one to its nearest facet).
    EXPECT_NEAR(bike.box[2], -1.02f, 1e-4f);
    EXPECT_NEAR(bike.box[5], 1.02f, 1e-3f);
    EXPECT_NEAR(bike.box[4], 0.62f, 1e-3f);
}

TEST(ModelDescription, TexturesCarryFramesShadingAndPaintsTheSameSize)
{
    const MdgItem item =
        Parse("edf a.edf\ntexture light 16 8 alpha 200 flags 1 solid 90 10 10\nframe solid 255 40 40\n"
              "specular 20 8 8 solid 200 200 200\nemission 1 0.5 0.5\nmaterial m light 1 1 1\n"
              "scene s\nnode n - 0 0 0\nbox n m 0 0 0 1 1 1\npnt p.pnt model\npaint light solid 0 0 255\n");
    std::vector<RdScene> scenes;
    ASSERT_TRUE(RdEdf(MdgEdfBytes(item.edfs[0].scenes), &scenes));
    const RdTexture& t = scenes[0].textures[0];
    EXPECT_EQ(t.flags, 1);
    // The first picture is the base and is not counted among the frames, so one frame line gives
    // one entry.
    ASSERT_EQ(t.frames.size(), 1u);
    EXPECT_EQ(t.base.format, 0); // RGBA: it has an alpha
    EXPECT_EQ(t.base.pixels[3], 200);
    EXPECT_EQ(t.frames[0].pixels[0], 255);
    EXPECT_EQ(t.shading, 2);
    EXPECT_TRUE(t.specular && t.specularMap && t.emission);

    std::string model;
    std::vector<RdPaintEntry> entries;
    // The paint line names only the texture and a pattern. Its size has to come from the texture
    // "light", which is why a width of 16 is expected below.
    ASSERT_TRUE(RdPnt(MdgPntBytes(item.pnts[0].model, item.pnts[0].textures), &model, &entries));
    EXPECT_EQ(model, "model");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "light");
    EXPECT_EQ(entries[0].width, 16);
    // Byte 2 of the first pixel is blue, from the paint's 0 0 255.
    EXPECT_EQ(entries[0].image.pixels[2], 255);
}

// Joins n copies of a line, each bringing its own line break, so that a case can go over a limit
// without being written out in full.
std::string Repeat(const std::string& line, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += line;
    return out;
}

TEST(ModelDescription, BadLinesAreRefusedWithTheirLineNumber)
{
    const std::string head = "edf a.edf\ntexture t 4 4 solid 1 2 3\nmaterial m t 1 1 1\nscene s\nnode n - 0 0 0\n";
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {head + "sphere n m 0 0 0 1\n", "line 6: unknown command sphere"},
        {head + "box n nope 0 0 0 1 1 1\n", "line 6: unknown material nope"},
        {head + "box x m 0 0 0 1 1 1\n", "line 6: unknown node x"},
        {head + "box n m 0 0 0 1 0 1\n", "line 6: sizes must be positive"},
        {head + "box n m 0 0 0 1 1\n", "line 6: box NODE"},
        {head + "cylinder n m 0 0 0 0.1 0.1 1 2\n", "line 6: segments must be 3..256"},
        {head + "node n - 0 0 0\n", "line 6: node n defined twice"},
        {head + "box n m 0 0 x 1 1 1\n", "line 6: expected a number: x"},
        {"texture big 1024 4 solid 1 2 3\n", "line 1: texture sides must be 1..512"},
        {"texture t 4 4 plaid 1 2 3\n", "line 1: unknown pattern plaid"},
        {"edf ../escape.edf\n", "line 1: edf FILE"},
        {"edf /tmp/x.edf\n", "line 1: edf FILE"},
        {"scene s\n", "line 1: scene NAME after an edf line"},
        {head + "part nope p - 0 0 0\n", "line 6: unknown scene nope"},
        {head + "site here 10 0 0\n", "line 6: site without a track"},
        {"anm a.anm missing.txt:rider\n", "line 1: skeleton: cannot open"},
        {"edf a.edf\n", "a.edf has no scene"},
        {head + "wave n 2 0.1 1\n", "line 6: a waving node needs its primitives first"},
        {head + "cloth n m 0 0 0 1 1 2 2\nwave n 2 0.1 1\nbox n m 0 0 0 1 1 1\n",
         "line 8: a waving node's primitives come before its waves"},
        {head + "cloth n m 0 0 0 1 1 2 2\n" + Repeat("wave n 2 0.1 1\n", 6), "line 12: a node holds at most 5 waves"},
        {head + "cloth n m 0 0 0 1 1 0 2\n", "line 6: columns and rows must be 1..256"},
        {head + "cloth n m 0 0 0 1 1 2 2\nwave n 0 0.1 1\n", "line 7: keys must be 1..64"},
        {"wss w.wss s n\n", "line 1: wss FILE SCENE NODE... after an edf line"},
        {head + "wss ../w.wss s n\n", "line 6: wss FILE"},
        {"image a.tga 4 4 spot 1 2\n", "line 1: spot takes 3 values"},
        {"image a.tga 4 4 alpha 300 spot 1 2 3\n", "line 1: alpha must be 0..255"},
        {"image a.tga 6 4 plants grass 1\n", "line 1: four pictures side by side need a width divisible by 4"},
        {"image a.tga 8 4 plants trees 1\n", "line 1: plants grass|bush|marbles SEED"},
        {head + "plants grass 1 0.5 0.2 0.4 0.1 1 -1\n", "line 6: plants inside a map's scene"},
        {"map m.map\nscene o\nplants moss 1 0.5 0.2 0.4 0.1 1 -1\n", "line 3: plants grass|bush"},
        {"map m.map\nscene o\nplants grass 1 0.5 0.2 0.4 0.1 1\n", "line 3: plants grass|bush"},
        {"map m.map\nscene o\nplants grass 1 0.5 0.2 0.4 x 1 -1\n", "line 3: not a number: x"},
        {"map m.map\nscene o\nplants grass 0 0.5 0.2 0.4 0.1 1 -1\n", "line 3: plants need a density"},
        {"map m.map\nscene o\nplants bush 1 0.5 0.2 0.4 0.1 1 -1 mapz\n", "line 3: plants grass|bush"},
        {head + "section 0 0 1 1\n", "line 6: section outside a loft"},
        {head + "loft n m 2\n", "line 6: segments must be 3..256"},
        {head + "loft n m 8 0 0\n", "line 6: loft NODE MATERIAL SEGMENTS"},
        {head + "loft n m 8\nsection 0 0 1 1\nbox n m 0 0 0 1 1 1\n", "line 8: the loft of line 6 needs two sections"},
        {head + "loft n m 8\nsection 0 0 1 1\n", "line 7: the loft of line 6 needs two sections"},
        {head + "loft n m 8\nsection 0 0 1 1\nsection 0 0 1 1\n", "line 8: sections must follow one another"},
        {head + "loft n m 8\nsection 0 0 -1 1\n", "line 7: section sizes must not be negative"},
        {head + "loft n m 8\nsection 0 0 1 1 1 0.5\n", "line 7: a section's power must be 1..16"},
    };
    for (const Case& c : cases) {
        MdgItem item;
        std::string error;
        EXPECT_EQ(MdgParseItem(c.text, "/nonexistent", &item, &error), 1) << c.text;
        // The expected message only has to occur somewhere in the error, so many cases give just
        // its beginning.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

class ModelSeeds : public TempFolderTest {};

// Writes the seeds and reads each kind back with the reader the other tests use, so a seed that is
// cut short or out of step with its format shows up here.
TEST_F(ModelSeeds, AreWholeFilesOfEveryKind)
{
    std::string error;
    ASSERT_EQ(MdgWriteSeeds("seeds", &error), 0) << error;
    // Reads a whole file in binary mode, so that no byte is changed on the way. A file that cannot
    // be opened gives an empty vector.
    auto bytes = [&](const char* name) {
        std::ifstream in(std::string("seeds/") + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::vector<RdScene> scenes;
    EXPECT_TRUE(RdEdf(bytes("edf/modelgen_scenes"), &scenes));
    ASSERT_EQ(scenes.size(), 3u);
    EXPECT_EQ(scenes[2].nodes[1].morphs.size(), 2u);
    std::vector<RdAnimation> animations;
    EXPECT_TRUE(RdAnm(bytes("anm/modelgen_swing"), &animations));
    std::string model;
    std::vector<RdPaintEntry> entries;
    EXPECT_TRUE(RdPnt(bytes("paint/modelgen_paint"), &model, &entries));
    RdMap map;
    EXPECT_TRUE(RdMapFile(bytes("map/modelgen_patch"), &map));
    EXPECT_FALSE(map.cells.empty());
    RdMap terrain;
    const std::vector<uint8_t> mp2 = bytes("map/modelgen_terrain");
    ASSERT_TRUE(RdMapFile(mp2, &terrain));
    EXPECT_EQ(terrain.version, 289);
    EXPECT_EQ(terrain.layerSourceBytes, 8) << "the seed has no layer source mesh: two empty counts";
    // Makes sure that the eight bytes copied next lie inside the file; as an ASSERT it ends the
    // test before an out of range read.
    ASSERT_LT(terrain.terrainAt + 8, mp2.size());
    int32_t grid[2];
    // The two grid sizes are copied out because their offset in the byte vector need not be
    // aligned for an int32_t.
    std::memcpy(grid, &mp2[terrain.terrainAt], 8);
    EXPECT_EQ(grid[0], 9);
    EXPECT_EQ(grid[1], 9);
}

class EffectFiles : public TempFolderTest {};

TEST_F(EffectFiles, WssAndImagesAreWritten)
{
    // The second wss line names a node that does not exist. Parsing accepts it, and only
    // MdgWriteItem looks the node up.
    const char kText[] = "edf a.edf\ntexture t 4 4 solid 1 2 3\nmaterial m t 1 1 1\nscene s\nnode n - 0 0 1\n"
                         "quad n m 0 0 0 2 1\nwss w.wss s n\nwss bad.wss s nope\nimage e/spot.tga 8 8 spot 10 20 30\n";
    MdgItem item;
    std::string error;
    ASSERT_EQ(MdgParseItem(kText, "", &item, &error), 0) << error;
    // An unknown node is found when the file is written.
    EXPECT_EQ(MdgWriteItem(item, "out", &error), 1);
    EXPECT_NE(error.find("no node nope"), std::string::npos) << error;
    // The bad entry was the last wss line, so removing the last one leaves a good item, which is
    // then written to the same folder.
    item.wsss.pop_back();
    ASSERT_EQ(MdgWriteItem(item, "out", &error), 0) << error;
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // One part of the quad's two triangles, placed by the node, wound so
    // that (P1 - P0) x (P2 - P0) points out of the side the quad faces.
    const std::vector<uint8_t> wss = bytes("out/w.wss");
    // The file is 8 bytes, then 104 for the part, then 36 for each of the two triangles, nine
    // floats of corner positions: 184 in all. The first triangle therefore starts at 8 + 104 =
    // 112.
    ASSERT_EQ(wss.size(), 8u + 104 + 2 * 36);
    // Four bytes are compared, so the zero that ends the string literal is part of the check.
    EXPECT_EQ(std::memcmp(wss.data(), "WSS", 4), 0);
    float v[9];
    std::memcpy(v, wss.data() + 112, sizeof(v));
    // Here e1 goes to the second corner and e2 to the third, the reverse of the loft test:
    // triangles in this file are wound the other way round from those of the mesh.
    const float e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]}, e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
    EXPECT_GT(e1[0] * e2[1] - e1[1] * e2[0], 0) << "towards +z";
    // The quad itself lies at z 0 and its node at z 1, so a 1 here shows that the node's placement
    // was applied to the corners.
    EXPECT_FLOAT_EQ(v[2], 1);
    // The spot: opaque in the middle, clear in the corners.
    const std::vector<uint8_t> tga = bytes("out/e/spot.tga");
    // A TGA header takes 18 bytes and each pixel four, so 8 by 8 gives 274. Byte 16 of the header
    // is the number of bits per pixel.
    ASSERT_EQ(tga.size(), 18u + 8 * 8 * 4);
    EXPECT_EQ(tga[16], 32);
    const uint8_t* corner = &tga[18];
    // Row 4, column 4 is pixel 36, at byte 18 + 144 = 162. The true centre of an even-sized
    // picture lies between pixels, so the alpha there is only expected to be above 230, not full.
    const uint8_t* middle = &tga[18 + (4 * 8 + 4) * 4];
    EXPECT_EQ(corner[3], 0);
    EXPECT_GT(middle[3], 230);
    EXPECT_EQ(middle[0], 30) << "stored blue, green, red";
    EXPECT_EQ(middle[2], 10);
}

} // namespace
