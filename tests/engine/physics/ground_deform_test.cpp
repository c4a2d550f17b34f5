// Ground deformation: tiling, ruts by ground class and wetness, tile copies
// and adds into the current heights, exports, and the "DFM" file on
// trackgen's height-grid test patch.
#include "engine/physics/ground_deform.h"

#include "engine/physics/surface_layers.h"
#include "engine/physics/surface_query.h"
#include "surface_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Loaded {
    TrackSurface s{};
    ~Loaded() { SrfFreeDeform(&s); }
};

// A "TRH" file of nc x nr samples 1 m apart, all at height h, one patch of
// class cls, no lines and no grids.
FixtureBytes BuildGround(int nc, int nr, int cls, float range, int16_t h = 0)
{
    FixtureBytes f;
    f.Raw("TRH", 4);
    f.Is({nc, nr});
    for (int i = 0; i < nc * nr; i++)
        f.Raw(&h, 2);
    f.Fs({static_cast<float>(nc - 1), range, static_cast<float>(nr - 1), 0, 0, 0});
    f.I(1);
    f.I(cls);
    f.F(1);
    f.Is({0, 0});
    f.I(0);                      // value layers
    f.Fs({0, 0, 0, 0});          // main line start and length
    f.Fs({0, 0, 0, 0, 0, 0});    // bounds
    f.Is({0, 0, 0, 0, 0, 0, 0}); // materials, segments, ground, object mesh, nodes
    f.Fs({0, 0});
    f.I(0); // no grid rows
    return f;
}

void OpenGround(TrackSurface* s, const FixtureBytes& f, int withDelta, int noLayers = 0)
{
    const std::string path = WriteFixture("ground.trh", f.b, f.b.size());
    ASSERT_EQ(SrfOpen(s, path.c_str(), nullptr, nullptr, nullptr, nullptr, withDelta, noLayers), 0);
    std::remove(path.c_str());
}

std::string PatchPath()
{
    return std::string(MORVALE_BINARY_DIR "/testdata/gravel_patch.trh");
}

std::string TempPath(const std::string& name)
{
    return ::testing::TempDir() + "morvale_" + std::to_string(getpid()) + "_" + name;
}

int32_t DepthCell(int depth)
{
    return static_cast<int32_t>(static_cast<uint32_t>(depth) << 16);
}

} // namespace

TEST(GroundDeform, TilesOfUpTo64Samples)
{
    Loaded l;
    OpenGround(&l.s, BuildGround(100, 150, 4, 10), 1);
    const SurfaceDeform& d = l.s.deform;
    EXPECT_EQ(d.tileWidth, 64);
    EXPECT_EQ(d.tileHeight, 64);
    EXPECT_EQ(d.tilesAcross, 2);
    EXPECT_EQ(d.tilesDown, 3);
    EXPECT_EQ(d.tileCount, 6);
    EXPECT_FLOAT_EQ(d.rate, 1);
    int nc = 0, nr = 0, bytes = 0, tw = 0, th = 0;
    SrfGetHeightGridSize(&l.s, &nc, &nr, &bytes, &tw, &th);
    EXPECT_EQ(nc * 1000 + nr, 100150);
    EXPECT_EQ(bytes, 4);
    EXPECT_EQ(tw * 100 + th, 6464);

    // Tile 5 covers columns 64..99 and rows 128..149; its one-tile source is
    // 36 x 22 values.
    std::vector<int32_t> whole(100 * 150, DepthCell(3));
    ASSERT_EQ(SrfDeformWriteBlock(&l.s, whole.data(), 5), 0);
    std::vector<int32_t> tile(36 * 22, DepthCell(2));
    ASSERT_EQ(SrfDeformWriteBlock2(&l.s, tile.data(), 5), 0);
    for (int r = 0; r < 150; r++) {
        for (int c = 0; c < 100; c++) {
            const bool in = c >= 64 && r >= 128;
            ASSERT_EQ(l.s.deform.cells[r * 100 + c], in ? DepthCell(5) : 0) << c << " " << r;
            ASSERT_EQ(l.s.heights[r * 100 + c], in ? -5 : 0);
        }
    }
    EXPECT_EQ(d.dirty[5] + d.exportDirty[5], 2);
    EXPECT_EQ(d.dirty[4], 0);

    // Small grids take one tile of their own size.
    Loaded small;
    OpenGround(&small.s, BuildGround(9, 5, 4, 10), 0);
    EXPECT_EQ(small.s.deform.tileWidth * 10 + small.s.deform.tileHeight, 95);
    EXPECT_EQ(small.s.deform.tileCount, 1);
    EXPECT_EQ(small.s.deform.delta, nullptr);
    Loaded none;
    OpenGround(&none.s, BuildGround(9, 5, 4, 10), 1, 1);
    EXPECT_EQ(none.s.deform.cells, nullptr);
}

TEST(GroundDeform, RutsFollowTheGroundClassAndTheWetness)
{
    const struct {
        int cls;
        double dry, wet; // factor on the amount; 0: no rut
    } cases[] = {
        {4, 2, 3}, {10, 2, 3}, {5, 2.5, 2}, {7, 1, 1.5}, {11, 0, 0}, {12, 1.4, 1.4}, {0, 0, 0}, {3, 0, 0}, {13, 0, 0},
    };
    for (const auto& c : cases) {
        for (float wet : {0.0f, 1.0f}) {
            Loaded l;
            OpenGround(&l.s, BuildGround(9, 9, c.cls, 4), 1);
            SrfWetSetAll(&l.s, wet);
            // On sample (4, 3) the whole rut lands on that one sample.
            EXPECT_EQ(SrfDeformAdd(&l.s, 4, 3, 0.01), 0);
            const double factor = wet > 0 ? c.wet : c.dry;
            const int32_t expected = factor > 0 ? SrfFractionToCell((0.01 * factor - 0.0001) / 4) : 0;
            EXPECT_EQ(l.s.deform.delta[3 * 9 + 4], expected) << c.cls << " wet " << wet;
            EXPECT_EQ(l.s.deform.deltaDirty[0], factor > 0 ? 1 : 0);
            // Ruts stay in the delta until a tile brings them to the ground.
            EXPECT_EQ(l.s.deform.cells[3 * 9 + 4], 0);
            EXPECT_EQ(l.s.heights[3 * 9 + 4], 0);
        }
    }
}

TEST(GroundDeform, RutsBetweenSamplesAndTheirLimits)
{
    Loaded l;
    OpenGround(&l.s, BuildGround(9, 9, 7, 2), 1);
    const int32_t* delta = l.s.deform.delta;
    // The rut of 0.2001 on class 7 dry ground over a range of 2, shared out.
    auto rut = [](double weight) { return SrfFractionToCell((0.2001 - 0.0001) / 2 * weight); };
    // A quarter of the way to the next column, half way to the next row.
    ASSERT_EQ(SrfDeformAdd(&l.s, 2.25f, 5.5f, 0.2001), 0);
    EXPECT_EQ(delta[5 * 9 + 2], rut(0.375));
    EXPECT_EQ(delta[5 * 9 + 3], rut(0.125));
    EXPECT_EQ(delta[6 * 9 + 2], rut(0.375));
    EXPECT_EQ(delta[6 * 9 + 3], rut(0.125));
    // On the far corner the second sample is the same sample.
    ASSERT_EQ(SrfDeformAdd(&l.s, 8, 8, 0.2001), 0);
    EXPECT_EQ(delta[80], rut(1));
    // The rate scales the rut.
    l.s.deform.rate = 0.5f;
    ASSERT_EQ(SrfDeformAdd(&l.s, 0, 0, 0.2001), 0);
    EXPECT_EQ(delta[0], SrfFractionToCell(0.5 * ((0.2001 - 0.0001) / 2)));

    const std::vector<int32_t> before(delta, delta + 81);
    // Amounts that scale to 0.0001 or less leave no mark.
    EXPECT_EQ(SrfDeformAdd(&l.s, 1, 1, 0.0001), 0);
    // Off the grid, or on ground too shallow to hold a rut: 1.
    EXPECT_EQ(SrfDeformAdd(&l.s, -0.5f, 1, 1), 1);
    EXPECT_EQ(SrfDeformAdd(&l.s, 1, 8.5f, 1), 1);
    EXPECT_EQ(std::vector<int32_t>(delta, delta + 81), before);
    Loaded shallow;
    OpenGround(&shallow.s, BuildGround(9, 9, 7, 0.5f), 1);
    EXPECT_EQ(SrfDeformAdd(&shallow.s, 1, 1, 1), 1);
    // Without a delta buffer nothing happens.
    Loaded server;
    OpenGround(&server.s, BuildGround(9, 9, 7, 2), 0);
    EXPECT_EQ(SrfDeformAdd(&server.s, 1, 1, 1), 0);
}

TEST(GroundDeform, TileAddsNeverGoBelowTheLowestHeight)
{
    Loaded l;
    OpenGround(&l.s, BuildGround(9, 9, 7, 2, -32000), 1);
    std::vector<int32_t> tile(81, DepthCell(500));
    ASSERT_EQ(SrfDeformWriteBlock2(&l.s, tile.data(), 0), 0);
    EXPECT_EQ(l.s.heights[0], -32500);
    ASSERT_EQ(SrfDeformWriteBlock2(&l.s, tile.data(), 0), 0);
    EXPECT_EQ(l.s.heights[0], -32768);
    EXPECT_EQ(l.s.deform.cells[0], DepthCell(768));
    // The sum holds at the top of the cell range.
    std::vector<int32_t> huge(81, INT32_MAX);
    ASSERT_EQ(SrfDeformWriteBlock2(&l.s, huge.data(), 0), 0);
    EXPECT_EQ(l.s.heights[40], -32768);

    // A copied cell that would lift or sink a sample past the range holds at
    // the range's end instead of wrapping round.
    Loaded high;
    OpenGround(&high.s, BuildGround(9, 9, 7, 2, 32000), 1);
    std::vector<int32_t> whole(81, DepthCell(-1000));
    ASSERT_EQ(SrfDeformWriteBlock(&high.s, whole.data(), 0), 0);
    EXPECT_EQ(high.s.heights[10], 32767);

    // Tiles and sources from the network are checked.
    const std::vector<int32_t> cells(l.s.deform.cells, l.s.deform.cells + 81);
    for (int t : {-1, 1, INT_MAX, INT_MIN}) {
        EXPECT_EQ(SrfDeformWriteBlock(&l.s, whole.data(), t), 1) << t;
        EXPECT_EQ(SrfDeformWriteBlock2(&l.s, whole.data(), t), 1) << t;
    }
    EXPECT_EQ(SrfDeformWriteBlock(&l.s, nullptr, 0), 1);
    EXPECT_EQ(SrfDeformWriteBlock2(&l.s, nullptr, 0), 1);
    EXPECT_EQ(std::vector<int32_t>(l.s.deform.cells, l.s.deform.cells + 81), cells);
    Loaded flat;
    OpenGround(&flat.s, BuildGround(9, 9, 7, 2), 1, 1);
    EXPECT_EQ(SrfDeformWriteBlock(&flat.s, whole.data(), 0), 1);
    EXPECT_EQ(SrfDeformApply(&flat.s), 1);
}

TEST(GroundDeform, ExportsAndFlags)
{
    Loaded l;
    OpenGround(&l.s, BuildGround(100, 70, 4, 10), 1);
    std::vector<int32_t> whole(100 * 70, DepthCell(7) + 12345);
    ASSERT_EQ(SrfDeformWriteBlock(&l.s, whole.data(), 3), 0);
    int16_t* depths = nullptr;
    uint8_t* changed = nullptr;
    ASSERT_EQ(SrfDeformExport(&l.s, &depths, &changed), 0);
    EXPECT_EQ(depths[69 * 100 + 99], 7);
    EXPECT_EQ(depths[0], 0);
    for (int t = 0; t < 4; t++)
        EXPECT_EQ(changed[t], t == 3 ? 1 : 0) << t;
    ASSERT_EQ(SrfDeformExport(&l.s, &depths, nullptr), 0);
    for (int t = 0; t < 4; t++)
        EXPECT_EQ(changed[t], 0);

    // The network service takes the flags of the tiles the ruts touched.
    ASSERT_EQ(SrfDeformAdd(&l.s, 70, 65, 0.5), 0);
    uint8_t* taken = nullptr;
    ASSERT_EQ(SrfGetGridPointer(&l.s, SGC_DEFORM | SGC_DELTA, &taken, nullptr), 0);
    EXPECT_EQ(taken[3], 1);
    EXPECT_EQ(taken[0] + taken[1] + taken[2], 0);
    ASSERT_EQ(SrfGetGridPointer(&l.s, SGC_DEFORM, &taken, nullptr), 0);
    EXPECT_EQ(taken[3], 1);
    Loaded none;
    OpenGround(&none.s, BuildGround(9, 9, 7, 2), 0, 1);
    EXPECT_EQ(SrfDeformExport(&none.s, &depths, &changed), 1);
    EXPECT_EQ(depths, nullptr);
    EXPECT_EQ(SrfGetGridPointer(&none.s, SGC_DEFORM, &taken, nullptr), 1);
}

TEST(GroundDeform, RutsAndTheDeformationFileOnTheTestPatch)
{
    const std::string patch = PatchPath();
    Loaded l;
    ASSERT_EQ(SrfOpen(&l.s, patch.c_str(), nullptr, nullptr, nullptr, nullptr, 1, 0), 0);
    ASSERT_EQ(l.s.kind, SURF_HEIGHT_GRID);
    const int n = l.s.columns * l.s.rows;
    const std::vector<int16_t> base(l.s.heights, l.s.heights + n);
    // Two wheels ride across the grass beside the gravel.
    for (float z = 0.5f; z < 14; z += 0.25f) {
        ASSERT_EQ(SrfDeformAdd(&l.s, 4.1f, z, 0.02), 0);
        ASSERT_EQ(SrfDeformAdd(&l.s, 5.6f, z, 0.02), 0);
    }
    ASSERT_EQ(l.s.deform.tileCount, 1);
    ASSERT_EQ(SrfDeformWriteBlock2(&l.s, l.s.deform.delta, 0), 0);
    // Lower in the ruts than beside them.
    const int inRut = 15 * l.s.columns + 8;   // x 4, z 7.5
    const int beside = 15 * l.s.columns + 14; // x 7
    EXPECT_LT(l.s.heights[inRut], base[inRut] - 100);
    EXPECT_EQ(l.s.heights[beside], base[beside]);
    const std::vector<int32_t> cells(l.s.deform.cells, l.s.deform.cells + n);
    const std::vector<int16_t> rutted(l.s.heights, l.s.heights + n);

    // Read at open into the saved copy and applied to the ground.
    const std::string dfm = TempPath("ruts.dfm");
    ASSERT_EQ(SrfWriteDeform(&l.s, dfm.c_str()), 0);
    Loaded back;
    ASSERT_EQ(SrfOpen(&back.s, patch.c_str(), nullptr, nullptr, nullptr, dfm.c_str(), 0, 0), 0);
    const SurfaceDeform& b = back.s.deform;
    EXPECT_EQ(std::vector<int32_t>(b.saved, b.saved + n), cells);
    EXPECT_EQ(std::vector<int32_t>(b.cells, b.cells + n), cells);
    EXPECT_EQ(std::vector<int16_t>(back.s.heights, back.s.heights + n), rutted);
    EXPECT_EQ(b.exportDirty[0], 1);
    // Flattened, then reset to the saved ruts.
    const std::vector<int32_t> flat(static_cast<size_t>(n), 0);
    ASSERT_EQ(SrfDeformWriteBlock(&back.s, flat.data(), 0), 0);
    EXPECT_EQ(std::vector<int16_t>(back.s.heights, back.s.heights + n), base);
    ASSERT_EQ(SrfDeformApply(&back.s), 0);
    EXPECT_EQ(std::vector<int16_t>(back.s.heights, back.s.heights + n), rutted);

    // Loaded later: into the cells and the ground, the saved copy kept.
    Loaded later;
    ASSERT_EQ(SrfOpen(&later.s, patch.c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    ASSERT_EQ(SrfLoadDeform(&later.s, dfm.c_str()), 0);
    const SurfaceDeform& d = later.s.deform;
    EXPECT_EQ(std::vector<int32_t>(d.cells, d.cells + n), cells);
    EXPECT_EQ(std::vector<int16_t>(later.s.heights, later.s.heights + n), rutted);
    EXPECT_EQ(std::vector<int32_t>(d.saved, d.saved + n), flat);
    EXPECT_EQ(d.dirty[0], 1);

    // Refused whole: other dimensions, cut or padded files, another magic,
    // no file, no path, no height grid.
    Loaded small;
    OpenGround(&small.s, BuildGround(9, 9, 7, 2), 0);
    const std::string other = TempPath("small.dfm");
    ASSERT_EQ(SrfWriteDeform(&small.s, other.c_str()), 0);
    std::vector<uint8_t> bytes;
    {
        FILE* f = std::fopen(dfm.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        int c;
        while ((c = std::fgetc(f)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    }
    ASSERT_EQ(bytes.size(), 12 + 4 * static_cast<size_t>(n));
    std::vector<uint8_t> longer = bytes;
    longer.insert(longer.end(), 4, 0);
    std::vector<uint8_t> magic = bytes;
    magic[0] = 'G';
    const std::string refused[] = {
        other,
        WriteFixture("short.dfm", bytes, bytes.size() - 4),
        WriteFixture("header.dfm", bytes, 11),
        WriteFixture("long.dfm", longer, longer.size()),
        WriteFixture("magic.dfm", magic, magic.size()),
        TempPath("missing.dfm"),
    };
    Loaded fresh;
    ASSERT_EQ(SrfOpen(&fresh.s, patch.c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    for (const std::string& p : refused) {
        EXPECT_EQ(SrfReadDeform(&fresh.s, p.c_str()), 1) << p;
        EXPECT_EQ(SrfLoadDeform(&fresh.s, p.c_str()), 1) << p;
        std::remove(p.c_str());
    }
    EXPECT_EQ(SrfReadDeform(&fresh.s, nullptr), 1);
    EXPECT_EQ(std::vector<int32_t>(fresh.s.deform.cells, fresh.s.deform.cells + n), flat);
    EXPECT_EQ(std::vector<int16_t>(fresh.s.heights, fresh.s.heights + n), base);
    EXPECT_EQ(fresh.s.deform.dirty[0], 0);
    TrackSurface mesh{};
    EXPECT_EQ(SrfReadDeform(&mesh, dfm.c_str()), 1);
    EXPECT_EQ(SrfWriteDeform(&mesh, dfm.c_str()), 1);
    std::remove(dfm.c_str());
}
