#include "engine/physics/track_surface.h"

#include "engine/physics/centre_line.h"
#include "surface_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct TrpParts {
    bool drags = true;
    bool extras = true;
    bool mainGrid = true;
    int mainRows = 50;
};

// A small "TRP" file: a stadium-shaped main line (straight 30, half circle of
// radius 10, straight 30, half circle), two ground triangles, one object
// triangle, three nodes, and the three trailers.
FixtureBytes BuildTrp(const TrpParts& parts = {})
{
    FixtureBytes f;
    f.Raw("TRP", 4);
    f.Fs({0, 0, 0, 100});        // start x, z, heading; the length as stored
    f.Fs({-1, -2, -3, 4, 5, 6}); // bounds
    f.Mark("materials");
    f.I(4);
    const char* names[4] = {"ASPHALT", "grass", "asphalt", ""};
    for (int i = 0; i < 4; i++) {
        f.Name(names[i]);
        f.Fs({0.01f * (i + 1), 5, 0.002f, 1, 0, 1, 0, 1});
        f.I(7 + i);
    }
    f.Mark("segments");
    f.I(4);
    const float half = 31.4159265f;
    f.Segment(0, 30, 0, 1, 0);
    f.Segment(1, half, 10, 2, 0);
    f.Segment(0, 30, 0, 3, 0);
    f.Segment(1, half, 10, 0, 0);
    f.Mark("vertices");
    f.I(4);
    f.Fs({0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10});
    f.Mark("triangles");
    f.I(2);
    f.Mark("index");
    f.Is({0, 3, 1, 1, 3, 2});
    f.Is({0, 6}); // classes
    f.Is({0, 4}); // zones
    f.Mark("objectVertices");
    f.I(3);
    f.Fs({0, 1, 0, 1, 1, 0, 0, 1, 1});
    f.I(1);
    f.Mark("objectIndex");
    f.Is({0, 1, 2});
    f.I(2);
    f.Mark("nodes");
    f.I(3);
    f.Mark("node1");
    f.Fs({0, 0, 0, 10, 0, 10});
    f.Is({0, 0, 2, 3});
    f.Mark("node2");
    f.Fs({0, 0, 0, 10, 0, 10});
    f.Is({0, 1, 0, 0});
    f.Mark("node3");
    f.Fs({0, 0, 0, 10, 0, 10});
    f.Is({1, 1, 0, 0});
    f.Mark("bodyEnd");
    if (parts.drags) {
        const size_t start = f.b.size();
        f.I(1);
        f.I(4);                         // kind
        f.Fs({0.5f, 1, 2, 3, 4, 5, 6}); // value, size, centre
        f.Fs({1, 0, 0, 0, 1, 0});       // axis A, axis B
        f.Footer(start, "EX3");
    }
    f.Mark("afterDrags");
    if (parts.extras) {
        const size_t start = f.b.size();
        f.I(1);
        f.Fs({5, 5, 90});
        f.Mark("extraSegments");
        f.I(1);
        f.Segment(0, 20, 0, 4, 5); // stored start distance 5: the line's stated length is 25
        f.I(0);
        f.I(0);
        f.Mark("grid1");
        f.Fs({-5, 5});
        f.I(2);
        f.Fs({-4, 4, -5, 5});
        f.Fs({0, 0});
        f.I(0);
        f.Fs({0, 0});
        f.I(0);
        f.Mark("extrasFooter");
        f.Footer(start, "EXT");
    }
    f.Mark("afterExtras");
    if (parts.mainGrid) {
        const size_t start = f.b.size();
        f.Mark("mainGrid");
        f.Fs({-6, 6});
        f.Mark("mainRows");
        f.I(parts.mainRows);
        for (int r = 0; r < parts.mainRows; r++)
            f.Fs({-6, 6});
        f.Mark("mainFooter");
        f.Footer(start, "EXT");
    }
    return f;
}

// A small "TRH" file: a 3 x 2 height grid, two patches, one value layer, a
// straight main line and a one-row main grid.
FixtureBytes BuildTrh()
{
    FixtureBytes f;
    f.Raw("TRH", 4);
    f.Mark("columns");
    f.Is({3, 2});
    const int16_t heights[6] = {-32768, 0, 32767, 100, 200, 300};
    f.Raw(heights, sizeof(heights));
    f.Mark("grid");
    f.Fs({10, 20, 5, 1, 2, 3}); // size x, range, size z, origin x, y, z
    f.I(2);
    f.I(4);
    f.F(1);
    f.Is({0, 0});
    f.I(12);
    f.F(0.5f);
    f.Mark("patchMask");
    f.Is({2, 2});
    f.Raw("\x00\xff\x80\x40", 4);
    f.I(1);
    f.F(0.25f);
    f.Is({1, 1});
    f.Raw("\xc8", 1);
    f.Fs({0, 0, 0, 10});
    f.Fs({0, 0, 0, 10, 5, 5});
    f.I(1);
    f.Name("grass");
    f.Fs({0.02f, 7, 0, 1, 0, 1, 0, 1});
    f.I(0);
    f.I(1);
    f.Segment(0, 10, 0, 2, 0);
    f.Is({0, 0, 0, 0, 0}); // ground, object mesh, nodes
    f.Fs({-2, 2});
    f.I(1);
    f.Fs({-2, 2});
    return f;
}

struct Loaded {
    TrackSurface s{};
    ~Loaded() { SrfFreeDeform(&s); }
};

uint32_t ByteSum(const void* p, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < n; i++)
        sum += static_cast<const uint8_t*>(p)[i];
    return sum;
}

template <typename T> uint32_t SumOf(std::initializer_list<T> values)
{
    uint32_t sum = 0;
    for (const T& v : values)
        sum += ByteSum(&v, sizeof(v));
    return sum;
}

int ReadBytes(TrackSurface* s, const char* name, const std::vector<uint8_t>& bytes, size_t size)
{
    const std::string path = WriteFixture(name, bytes, size);
    const int status = SrfReadFile(s, path.c_str());
    std::remove(path.c_str());
    return status;
}

} // namespace

TEST(TrackSurface, ReadsTheHandMadeMeshFile)
{
    const FixtureBytes f = BuildTrp();
    Loaded l;
    ASSERT_EQ(ReadBytes(&l.s, "hand.trp", f.b, f.b.size()), 0);
    const TrackSurface& s = l.s;
    EXPECT_EQ(s.kind, SURF_MESH);
    EXPECT_EQ(s.materialCount, 4);
    EXPECT_STREQ(s.materials[1].name, "grass");
    EXPECT_FLOAT_EQ(s.materials[0].amplitude[0], 0.01f);
    EXPECT_FLOAT_EQ(s.materials[0].wavelength[0], 5);
    EXPECT_EQ(s.materials[3].extra, 10u);

    // Classes bind to the last material of their name, any case; the
    // loose classes 10..14 to the empty name.
    const int expected[SRF_CLASS_COUNT] = {3, 3, 3, 0, 2, 0, 0, 0, 3, 2, 4, 4, 4, 4, 4};
    for (int c = 0; c < SRF_CLASS_COUNT; c++)
        EXPECT_EQ(s.classBinding[c], expected[c]) << "class " << c;

    const float bounds[6] = {-1, -2, -3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(s.bounds, bounds, sizeof(bounds)), 0);
    EXPECT_EQ(s.vertexCount, 4);
    EXPECT_EQ(s.triangleCount, 2);
    EXPECT_EQ(s.triangles[5], 2);
    EXPECT_EQ(s.triangleClasses[1], 6);
    EXPECT_EQ(s.triangleZones[1], 4);
    EXPECT_EQ(s.objectTriangleCount, 1);
    EXPECT_EQ(s.objectMaterials[0], 2);
    EXPECT_EQ(s.nodeCount, 3);
    EXPECT_EQ(s.nodes[0].child2, 3);

    // The main line is built: a closed stadium of 60 + 20 pi metres.
    float length = 0;
    EXPECT_EQ(SrfCentreLength(&s, &length), 0);
    EXPECT_NEAR(length, 60 + 20 * 3.14159265f, 1e-3);
    EXPECT_EQ(s.main.open, 0);
    EXPECT_NEAR(s.main.segments[1].arcAngle, 180, 1e-3);
    EXPECT_NEAR(s.main.segments[2].startDistance, 30 + 31.4159265f, 1e-4);

    // The main grid takes the length as stored (100), not the built one.
    const SurfaceGrid& g = s.grids[0];
    EXPECT_EQ(g.rows, 50);
    EXPECT_FLOAT_EQ(g.rowLength, 2);
    EXPECT_EQ(g.columns, 40);
    EXPECT_EQ(g.stride, 42);
    EXPECT_EQ(g.rowsPerTile, 50);
    EXPECT_EQ(g.cellCount, 2100);
    EXPECT_EQ(g.tileCount, 1);

    // Extra line 1 has the length its last stored start distance gives for
    // its grid (25: rows of 12.5), and 20 once built.
    EXPECT_EQ(s.extra[0].segmentCount, 1);
    EXPECT_FLOAT_EQ(s.extra[0].length, 20);
    EXPECT_EQ(s.extra[0].open, 1);
    EXPECT_EQ(s.grids[1].rows, 2);
    EXPECT_FLOAT_EQ(s.grids[1].rowLength, 12.5f);
    EXPECT_EQ(s.grids[1].columns, 34);
    EXPECT_NEAR(s.grids[1].columnWidth, 0.2941f, 1e-4);
    EXPECT_FLOAT_EQ(s.grids[1].rowLimits[2], -5);
    EXPECT_EQ(s.extra[1].segmentCount, 0);
    EXPECT_EQ(s.grids[2].rows, 0);

    ASSERT_EQ(s.dragCount, 1);
    EXPECT_EQ(s.dragCapacity, 1);
    EXPECT_EQ(s.drags[0].kind, 4);
    EXPECT_FLOAT_EQ(s.drags[0].size[2], 3);
    EXPECT_FLOAT_EQ(s.drags[0].centre[0], 4);
    EXPECT_FLOAT_EQ(s.drags[0].axisB[1], 1);
}

TEST(TrackSurface, CheckValuesCoverWhatTheyShould)
{
    const FixtureBytes f = BuildTrp();
    Loaded l;
    ASSERT_EQ(ReadBytes(&l.s, "sums.trp", f.b, f.b.size()), 0);
    int count = 0, a = 0, b = 0;
    EXPECT_EQ(SrfGetChecksums(&l.s, &count, &a, &b), 0);

    // A: vertices, triangle indices, classes and zones, the object mesh, and
    // the file's drag boxes (kind, value, centre, axes, size).
    EXPECT_EQ(count, 4 * 12 + 2 * 12 + 8 + 8 + 3 * 12 + 12 + 4 + 56);
    const uint32_t sumA = SumOf<float>({0, 0, 0, 10, 0, 0, 10, 0, 10, 0, 0, 10}) +
                          SumOf<int32_t>({0, 3, 1, 1, 3, 2, 0, 6, 0, 4}) + SumOf<float>({0, 1, 0, 1, 1, 0, 0, 1, 1}) +
                          SumOf<int32_t>({0, 1, 2, 2}) + SumOf<int32_t>({4}) +
                          SumOf<float>({0.5f, 1, 2, 3, 4, 5, 6, 1, 0, 0, 0, 1, 0});
    EXPECT_EQ(static_cast<uint32_t>(a), sumA);

    // B: the built lines (start, heading, built length, segments with the
    // recomputed arc angles), the materials, the grids with rows.
    float arc = 0;
    SrfArcAngle(&arc, 31.4159265f, 10);
    uint32_t sumB = SumOf<float>({0, 0, 0, l.s.main.length}) + SumOf<float>({30, 0, 0, 1, 31.4159265f, 10, arc, 2}) +
                    SumOf<float>({30, 0, 0, 3, 31.4159265f, 10, arc, 0}) + SumOf<int32_t>({0, 1, 0, 1});
    sumB += SumOf<float>({5, 5, 90, 20, 20, 0, 0, 4}) + SumOf<int32_t>({0});
    const char* names[4] = {"ASPHALT", "grass", "asphalt", ""};
    for (int i = 0; i < 4; i++) {
        char n[16] = {};
        std::memcpy(n, names[i], std::strlen(names[i]));
        sumB += ByteSum(n, 16) + SumOf<float>({0.01f * (i + 1), 5, 0.002f, 1, 0, 1, 0, 1}) + SumOf<int32_t>({7 + i});
    }
    for (int r = 0; r < 50 + 1; r++)
        sumB += SumOf<float>({-6, 6});
    sumB += SumOf<float>({-5, 5, -4, 4, -5, 5});
    EXPECT_EQ(static_cast<uint32_t>(b), sumB);
}

TEST(TrackSurface, CheckValuesFollowTheRightChanges)
{
    FixtureBytes f = BuildTrp();
    Loaded base;
    ASSERT_EQ(ReadBytes(&base.s, "base.trp", f.b, f.b.size()), 0);

    // One byte of a vertex: sum A moves, sum B stays.
    FixtureBytes vertex = f;
    vertex.b[f.at["vertices"] + 4 + 5] ^= 0x10;
    Loaded v;
    ASSERT_EQ(ReadBytes(&v.s, "vertex.trp", vertex.b, vertex.b.size()), 0);
    EXPECT_NE(v.s.checkSumA, base.s.checkSumA);
    EXPECT_EQ(v.s.checkSumB, base.s.checkSumB);

    // A node's bounds: neither.
    FixtureBytes node = f;
    node.PutF(f.at["node2"] + 12, 99);
    Loaded n;
    ASSERT_EQ(ReadBytes(&n.s, "node.trp", node.b, node.b.size()), 0);
    EXPECT_EQ(n.s.checkSumA, base.s.checkSumA);
    EXPECT_EQ(n.s.checkSumB, base.s.checkSumB);
    EXPECT_EQ(n.s.checkCount, base.s.checkCount);

    // Track objects added as drag boxes after loading: neither. The room
    // beyond the file's one box grows by one, then doubles.
    const int before[3] = {base.s.checkCount, base.s.checkSumA, base.s.checkSumB};
    const Vec3 size{1, 1, 1}, centre{0, 0, 0}, ax{1, 0, 0}, ay{0, 1, 0};
    const int capacities[5] = {2, 3, 5, 5, 9};
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(SrfAddObject(&base.s, 2, 1.0f, &size, &centre, &ax, &ay), 0);
        EXPECT_EQ(base.s.dragCapacity, capacities[i]) << "add " << i;
    }
    EXPECT_EQ(base.s.dragCount, 6);
    EXPECT_EQ(base.s.drags[5].kind, 2);
    int count = 0, a = 0, b = 0;
    SrfGetChecksums(&base.s, &count, &a, &b);
    EXPECT_EQ(count, before[0]);
    EXPECT_EQ(a, before[1]);
    EXPECT_EQ(b, before[2]);
}

TEST(TrackSurface, LargeGridsTileByWholeRows)
{
    // 12 m wide, 200 rows: 40 columns, stride 42, 119 rows (4998 cells) a tile.
    TrpParts parts;
    parts.mainRows = 200;
    const FixtureBytes f = BuildTrp(parts);
    Loaded l;
    ASSERT_EQ(ReadBytes(&l.s, "tiles.trp", f.b, f.b.size()), 0);
    const SurfaceGrid& g = l.s.grids[0];
    EXPECT_EQ(g.rowsPerTile, 119);
    EXPECT_EQ(g.cellsPerTile, 4998);
    EXPECT_EQ(g.cellCount, 8400);
    EXPECT_EQ(g.tileCount, 2);
    EXPECT_FLOAT_EQ(g.rowLength, 0.5f);

    // Over 4998 columns a row no longer fits 5000 cells: a tile is one row.
    FixtureBytes wide = BuildTrp();
    wide.PutF(wide.at["mainGrid"], -800);
    wide.PutF(wide.at["mainGrid"] + 4, 800);
    Loaded w;
    ASSERT_EQ(ReadBytes(&w.s, "wide.trp", wide.b, wide.b.size()), 0);
    EXPECT_EQ(w.s.grids[0].columns, 5334);
    EXPECT_EQ(w.s.grids[0].rowsPerTile, 1);
    EXPECT_EQ(w.s.grids[0].tileCount, 50);
}

TEST(TrackSurface, TrailersAreOptional)
{
    TrpParts bare;
    bare.drags = bare.extras = bare.mainGrid = false;
    const FixtureBytes f = BuildTrp(bare);
    Loaded l;
    ASSERT_EQ(ReadBytes(&l.s, "bare.trp", f.b, f.b.size()), 0);
    EXPECT_EQ(l.s.grids[0].rows, 0);
    EXPECT_EQ(l.s.grids[0].cellCount, 0);
    EXPECT_EQ(l.s.dragCount, 0);
    EXPECT_EQ(l.s.extra[0].segmentCount, 0);
    EXPECT_EQ(l.s.main.segmentCount, 4);

    // Drag boxes alone, and the main grid without extra lines.
    TrpParts dragsOnly = bare;
    dragsOnly.drags = true;
    const FixtureBytes d = BuildTrp(dragsOnly);
    Loaded ld;
    ASSERT_EQ(ReadBytes(&ld.s, "drags.trp", d.b, d.b.size()), 0);
    EXPECT_EQ(ld.s.dragCount, 1);
    EXPECT_EQ(ld.s.grids[0].rows, 0);

    TrpParts gridOnly = bare;
    gridOnly.mainGrid = true;
    const FixtureBytes g = BuildTrp(gridOnly);
    Loaded lg;
    ASSERT_EQ(ReadBytes(&lg.s, "grid.trp", g.b, g.b.size()), 0);
    EXPECT_EQ(lg.s.grids[0].rows, 50);
    EXPECT_EQ(lg.s.extra[0].segmentCount, 0);
    EXPECT_EQ(lg.s.dragCount, 0);
}

TEST(TrackSurface, EveryTruncationIsRefusedOrAFileWithFewerTrailers)
{
    const FixtureBytes f = BuildTrp();
    const size_t bodyEnd = f.at.at("bodyEnd");
    const size_t afterDrags = f.at.at("afterDrags");
    for (size_t n = 0; n <= f.b.size(); n++) {
        Loaded l;
        const int status = ReadBytes(&l.s, "cut.trp", f.b, n);
        if (n == bodyEnd || n == afterDrags || n == f.b.size()) {
            EXPECT_EQ(status, 0) << "cut at " << n;
            EXPECT_EQ(l.s.dragCount, n == bodyEnd ? 0 : 1);
            EXPECT_EQ(l.s.main.segmentCount, 4);
        } else {
            // Cut inside a block, or behind the extra lines, whose trailer
            // then reads as a main grid that does not fit.
            EXPECT_EQ(status, 1) << "cut at " << n;
            EXPECT_EQ(l.s.kind, SURF_NONE);
            EXPECT_EQ(l.s.vertices, nullptr);
        }
    }
}

TEST(TrackSurface, BadCountsIndicesAndSizesAreRefused)
{
    struct Case {
        const char* what;
        const char* field;
        size_t plus;
        int32_t value;
    };
    const Case cases[] = {
        {"more vertices than the file holds", "vertices", 0, 1000},
        {"negative vertex count", "vertices", 0, -1},
        {"one triangle too many", "triangles", 0, 3},
        {"huge triangle count", "triangles", 0, 0x7fffffff},
        {"index past the vertices", "index", 8, 4},
        {"negative index", "index", 0, -1},
        {"object index past its vertices", "objectIndex", 4, 3},
        {"huge material count", "materials", 0, 0x7fffffff},
        {"negative segment count", "segments", 0, -5},
        {"node count past the records", "nodes", 0, 4},
        {"child past the nodes", "node1", 28, 4},
        {"child pointing back at the root", "node2", 32, 1},
        {"child shared by two parents", "node2", 32, 3},
        {"node triangles past the mesh", "node3", 24, 2},
        {"negative node triangle count", "node3", 28, -1},
        {"main grid rows past the trailer", "mainRows", 0, 51},
        {"negative main grid rows", "mainRows", 0, -1},
        {"trailer size below its footer", "mainFooter", 4, 4},
        {"trailer size past the file", "mainFooter", 4, 100000},
        {"extra segments past the trailer", "extraSegments", 0, 1000},
        {"grid rows past the trailer", "grid1", 8, 3},
    };
    const FixtureBytes f = BuildTrp();
    Loaded good;
    ASSERT_EQ(ReadBytes(&good.s, "good.trp", f.b, f.b.size()), 0);
    const int sumA = good.s.checkSumA;
    for (const Case& c : cases) {
        FixtureBytes bad = f;
        bad.PutI(f.at.at(c.field) + c.plus, c.value);
        // A failing read leaves a loaded surface as it was.
        EXPECT_EQ(ReadBytes(&good.s, "bad.trp", bad.b, bad.b.size()), 1) << c.what;
        EXPECT_EQ(good.s.checkSumA, sumA) << c.what;
        EXPECT_EQ(good.s.triangleCount, 2) << c.what;
    }
}

TEST(TrackSurface, GridsThatCannotBeLaidOutAreRefused)
{
    const float lateral[][2] = {{6, -6}, {3, 3}, {NAN, 6}, {-6, INFINITY}, {-3e38f, 3e38f}};
    for (const auto& lm : lateral) {
        FixtureBytes bad = BuildTrp();
        bad.PutF(bad.at["mainGrid"], lm[0]);
        bad.PutF(bad.at["mainGrid"] + 4, lm[1]);
        TrackSurface s{};
        EXPECT_EQ(ReadBytes(&s, "lateral.trp", bad.b, bad.b.size()), 1) << lm[0] << " " << lm[1];
    }
    // A grid with rows on a line of no length has no rows to lay.
    FixtureBytes flat = BuildTrp();
    flat.PutF(12 + 4, 0);
    TrackSurface s{};
    EXPECT_EQ(ReadBytes(&s, "nolength.trp", flat.b, flat.b.size()), 1);
    // Without rows the width does not matter.
    TrpParts none;
    none.mainRows = 0;
    FixtureBytes empty = BuildTrp(none);
    empty.PutF(empty.at["mainGrid"], 6);
    empty.PutF(empty.at["mainGrid"] + 4, -6);
    Loaded l;
    EXPECT_EQ(ReadBytes(&l.s, "norows.trp", empty.b, empty.b.size()), 0);
    EXPECT_EQ(l.s.grids[0].rows, 0);
}

TEST(TrackSurface, ReadsTheHandMadeHeightGridFile)
{
    const FixtureBytes f = BuildTrh();
    Loaded l;
    // The extension picks the reader whatever its case.
    ASSERT_EQ(ReadBytes(&l.s, "hand.TrH", f.b, f.b.size()), 0);
    const TrackSurface& s = l.s;
    EXPECT_EQ(s.kind, SURF_HEIGHT_GRID);
    EXPECT_EQ(s.columns, 3);
    EXPECT_EQ(s.rows, 2);
    EXPECT_EQ(s.baseHeights[2], 32767);
    EXPECT_EQ(std::memcmp(s.heights, s.baseHeights, 12), 0);
    EXPECT_FLOAT_EQ(s.sizeX, 10);
    EXPECT_FLOAT_EQ(s.heightRange, 20);
    EXPECT_FLOAT_EQ(s.sizeZ, 5);
    EXPECT_FLOAT_EQ(s.originZ, 3);
    ASSERT_EQ(s.patchCount, 2);
    EXPECT_EQ(s.patches[0].mask, nullptr);
    EXPECT_EQ(s.patches[1].cls, 12);
    EXPECT_FLOAT_EQ(s.patches[1].opacity, 0.5f);
    EXPECT_EQ(s.patches[1].mask[1], 255);
    ASSERT_EQ(s.valueLayerCount, 1);
    EXPECT_FLOAT_EQ(s.valueLayers[0].value, 0.25f);
    EXPECT_EQ(s.valueLayers[0].mask[0], 200);
    EXPECT_EQ(s.classBinding[4], 1);
    EXPECT_EQ(s.main.segmentCount, 1);
    EXPECT_EQ(s.main.open, 1);
    EXPECT_EQ(s.grids[0].rows, 1);
    EXPECT_FLOAT_EQ(s.grids[0].rowLength, 10);

    // Sum A: heights, each patch's class, mask and opacity, each value
    // layer's value and mask.
    const int16_t heights[6] = {-32768, 0, 32767, 100, 200, 300};
    const uint32_t a = ByteSum(heights, 12) + SumOf<int32_t>({4, 12}) + SumOf<float>({1, 0.5f}) + 0xff + 0x80 + 0x40 +
                       SumOf<float>({0.25f}) + 0xc8;
    EXPECT_EQ(static_cast<uint32_t>(s.checkSumA), a);
    EXPECT_EQ(s.checkCount, 12 + 8 + 4 + 8 + 4 + 1);

    // Cut anywhere, the file is refused (it has no trailers to lose).
    for (size_t n = 0; n < f.b.size(); n++) {
        TrackSurface cut{};
        EXPECT_EQ(ReadBytes(&cut, "cut.trh", f.b, n), 1) << "cut at " << n;
    }
}

TEST(TrackSurface, BadHeightGridsAreRefused)
{
    struct Case {
        const char* what;
        const char* field;
        size_t plus;
        int32_t value;
    };
    const Case ints[] = {
        {"negative columns", "columns", 0, -3},
        {"sample count past any file", "columns", 0, 0x40000000},
        {"negative mask width", "patchMask", 0, -2},
        {"mask past the file", "patchMask", 4, 0x10000},
    };
    for (const Case& c : ints) {
        FixtureBytes bad = BuildTrh();
        bad.PutI(bad.at.at(c.field) + c.plus, c.value);
        TrackSurface s{};
        EXPECT_EQ(ReadBytes(&s, "bad.trh", bad.b, bad.b.size()), 1) << c.what;
    }
    // A grid with samples needs a real extent to be looked up in.
    const size_t fields[] = {0, 8, 12};
    const float values[] = {0, -1, NAN, INFINITY};
    for (size_t field : fields) {
        for (float v : values) {
            FixtureBytes bad = BuildTrh();
            bad.PutF(bad.at["grid"] + field, v);
            TrackSurface s{};
            // The origin may lie anywhere, as long as it is a number.
            const int expected = field == 12 && std::isfinite(v) ? 0 : 1;
            EXPECT_EQ(ReadBytes(&s, "extent.trh", bad.b, bad.b.size()), expected) << field << " " << v;
            SrfFreeDeform(&s);
        }
    }
}

TEST(TrackSurface, OpeningAndTheOtherExtensions)
{
    const FixtureBytes f = BuildTrp();
    const FixtureBytes trh = BuildTrh();
    const std::string trp = WriteFixture("open.trp", f.b, f.b.size());
    const std::string magic = WriteFixture("magic.trp", trh.b, trh.b.size());
    const std::string other = WriteFixture("other.trh", trh.b, trh.b.size());
    const std::string dat = WriteFixture("surface.dat", f.b, f.b.size());
    auto open = [](TrackSurface* s, const std::string& path, int noLayers) {
        return SrfOpen(s, path.c_str(), nullptr, nullptr, nullptr, nullptr, 0, noLayers);
    };
    Loaded l;
    ASSERT_EQ(open(&l.s, trp, 0), 0);
    EXPECT_EQ(l.s.noLayers, 0);
    EXPECT_FLOAT_EQ(l.s.grooveRate, 1);
    EXPECT_FLOAT_EQ(l.s.wetnessRate, 1);
    EXPECT_FLOAT_EQ(l.s.deform.rate, 1);

    // A missing file or a wrong magic: 1, and the surface stays as it was.
    EXPECT_EQ(open(&l.s, ::testing::TempDir() + "missing.trp", 1), 1);
    EXPECT_EQ(open(&l.s, magic, 1), 1);
    EXPECT_EQ(l.s.kind, SURF_MESH);
    EXPECT_EQ(l.s.noLayers, 0);

    // Opening over a loaded surface replaces it (the old one is released).
    ASSERT_EQ(open(&l.s, other, 1), 0);
    EXPECT_EQ(l.s.kind, SURF_HEIGHT_GRID);
    EXPECT_EQ(l.s.noLayers, 1);

    // Any other extension gives an empty surface and still opens.
    ASSERT_EQ(open(&l.s, dat, 0), 0);
    EXPECT_EQ(l.s.kind, SURF_NONE);
    EXPECT_EQ(l.s.triangleCount, 0);
    float length = 5;
    EXPECT_EQ(SrfCentreLength(&l.s, &length), 1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(l.s.checkCount, 0);
    for (const std::string& p : {trp, magic, other, dat})
        std::remove(p.c_str());
}
