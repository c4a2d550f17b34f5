// Condition layers: the cell encoding, deposits and reads on a small strip
// whose positions are exact in float, and the tile exchange, exports, resets,
// flags and layer files on the demo circuit.
#include "engine/physics/surface_layers.h"

#include "engine/physics/phys_layers.h"
#include "engine/physics/phys_world.h"
#include "engine/platform/plat_file.h"
#include "surface_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Loaded {
    TrackSurface s{};
    ~Loaded() { SrfFreeDeform(&s); }
};

// A straight open line of 64 m with a 32-row grid 1.25 m wide: rows of 2 m,
// five columns of 0.25 m (stride 7), one tile. Row 20 is narrower (+-0.25),
// the last row wider than the grid (+-1).
FixtureBytes BuildStrip(float half = 0.625f)
{
    FixtureBytes f;
    f.Raw("TRP", 4);
    f.Fs({0, 0, 0, 64});
    f.Fs({-1, 0, 0, 1, 0, 64});
    f.I(0); // materials
    f.I(1);
    f.Segment(0, 64, 0, 0, 0);
    f.Is({0, 0, 0, 0, 0}); // ground, object mesh, nodes
    const size_t start = f.b.size();
    f.Fs({-half, half});
    f.I(32);
    for (int r = 0; r < 32; r++)
        f.Fs({r == 20 ? -0.25f : r == 31 ? -1.6f * half : -half, r == 20 ? 0.25f : r == 31 ? 1.6f * half : half});
    f.Footer(start, "EXT");
    return f;
}

std::string TempPath(const std::string& name)
{
    return ::testing::TempDir() + "morvale_" + std::to_string(getpid()) + "_" + name;
}

void OpenStrip(TrackSurface* s, int withDelta)
{
    const FixtureBytes f = BuildStrip();
    const std::string path = WriteFixture("strip.trp", f.b, f.b.size());
    ASSERT_EQ(SrfOpen(s, path.c_str(), nullptr, nullptr, nullptr, nullptr, withDelta, 0), 0);
    std::remove(path.c_str());
    ASSERT_EQ(s->grids[0].stride, 7);
    ASSERT_EQ(s->grids[0].tileCount, 1);
}

int Cell(const SurfaceGrid& g, const int32_t* cells, int row, int col)
{
    return cells[row * g.stride + col];
}

bool AllZero(const int32_t* cells, int n)
{
    for (int i = 0; i < n; i++) {
        if (cells[i] != 0)
            return false;
    }
    return true;
}

std::string DemoPath()
{
    return std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
}

// The demo circuit with layers and delta buffers, its main grid at hand.
class DemoLayers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SrfOpen(&l.s, DemoPath().c_str(), nullptr, nullptr, nullptr, nullptr, 1, 0), 0);
        g = &l.s.grids[0];
        ASSERT_GT(g->tileCount, 3);
        ASSERT_NE(g->groove.cells, nullptr);
    }
    // A point on the racing surface of row r.
    float RowDistance(int r) const { return (static_cast<float>(r) + 0.5f) * g->rowLength; }
    std::vector<int32_t> Cells(const int32_t* cells) const { return {cells, cells + g->cellCount}; }
    int TileCells(int t) const
    {
        const int left = g->cellCount - t * g->cellsPerTile;
        return left < g->cellsPerTile ? left : g->cellsPerTile;
    }

    Loaded l;
    SurfaceGrid* g = nullptr;
};

} // namespace

TEST(SurfaceLayers, CellEncoding)
{
    const struct {
        double fraction;
        int32_t cell;
    } cases[] = {
        {0.5, 1073741823},   {1.0, 2147483647}, {1.5, 2147483647},      {-2, -2147483647}, {0, 0},
        {-0.5, -1073741823}, {NAN, 0},          {INFINITY, 2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SrfFractionToCell(c.fraction), c.cell) << c.fraction;
    EXPECT_DOUBLE_EQ(SrfCellToFraction(2147483647), 1.0);

    // Adding 0.6 twice to 0.5 holds at the top instead of wrapping.
    int32_t c = SrfFractionToCell(0.5);
    c = SrfSatAdd(c, SrfFractionToCell(0.6));
    c = SrfSatAdd(c, SrfFractionToCell(0.6));
    EXPECT_EQ(c, INT32_MAX);
    EXPECT_EQ(SrfSatAdd(INT32_MIN + 5, -10), INT32_MIN);
    EXPECT_EQ(SrfSatAdd(-5, 3), -2);
}

TEST(SurfaceLayers, SplatSharesAmountBetweenTwoRowsAndTwoColumns)
{
    Loaded l;
    OpenStrip(&l.s, 1);
    const SurfaceGrid& g = l.s.grids[0];
    // Row 5 a quarter in (row weight 0.75), column 3 a quarter in (0.75).
    ASSERT_EQ(SrfGrooveDeposit(&l.s, 0, 10.5f, -0.0625f, 0.5), 0);
    const int32_t* d = g.groove.delta;
    EXPECT_EQ(Cell(g, d, 5, 3), SrfFractionToCell(0.28125));
    EXPECT_EQ(Cell(g, d, 6, 3), SrfFractionToCell(0.09375));
    EXPECT_EQ(Cell(g, d, 5, 4), SrfFractionToCell(0.09375));
    EXPECT_EQ(Cell(g, d, 6, 4), SrfFractionToCell(0.03125));
    EXPECT_EQ(g.groove.deltaDirty[0], 1);
    // Readers see only the cells, which the deltas reach by a tile add.
    EXPECT_EQ(SrfGrooveRead(&l.s, 0, 10.5f, -0.0625f), 0);
    ASSERT_EQ(SrfGrooveAddRows(&l.s, d, 0), 0);
    EXPECT_NEAR(SrfGrooveRead(&l.s, 0, 10.5f, -0.0625f), 0.5 * 0.390625, 1e-8);

    // One lap on (the located distance comes unwrapped) lands in the same cells.
    ASSERT_EQ(SrfGrooveDeposit(&l.s, 0, 64 + 10.5f, -0.0625f, 0.5), 0);
    EXPECT_EQ(Cell(g, d, 5, 3), 2 * SrfFractionToCell(0.28125));

    // The rate scales the deposit; without delta buffers nothing is written.
    l.s.grooveRate = 0.5f;
    ASSERT_EQ(SrfGrooveDeposit(&l.s, 0, 2.0f, 0.375f, 1.0), 0);
    EXPECT_EQ(Cell(g, d, 1, 5), SrfFractionToCell(0.5));
    Loaded bare;
    OpenStrip(&bare.s, 0);
    EXPECT_EQ(SrfGrooveDeposit(&bare.s, 0, 10.5f, 0, 0.5), 1);
    EXPECT_EQ(SrfWetRemove(&bare.s, 0, 10.5f, 0, 0.5), 1);
    EXPECT_TRUE(AllZero(bare.s.grids[0].groove.cells, bare.s.grids[0].cellCount));
}

TEST(SurfaceLayers, EdgesOfTheGrid)
{
    Loaded l;
    OpenStrip(&l.s, 1);
    const SurfaceGrid& g = l.s.grids[0];
    const int32_t* d = g.marbles.delta;
    // In the last interior column the whole column share stays there (two
    // halves, each cut to a whole cell on its own).
    ASSERT_EQ(SrfMarblesRemove(&l.s, 0, 4.0f, 0.5f, 0.25), 0);
    EXPECT_EQ(Cell(g, d, 2, 5), 2 * SrfFractionToCell(-0.125));
    EXPECT_EQ(Cell(g, d, 2, 6), 0);
    // Exactly on the far edge: still the last interior column, never the
    // border or the next row.
    ASSERT_EQ(SrfMarblesRemove(&l.s, 0, 6.0f, 0.625f, 0.25), 0);
    EXPECT_EQ(Cell(g, d, 3, 5), SrfFractionToCell(-0.25));
    EXPECT_EQ(Cell(g, d, 3, 6), 0);
    EXPECT_EQ(Cell(g, d, 4, 0), 0);
    // The last row pairs with row 0 of an open line too.
    ASSERT_EQ(SrfMarblesRemove(&l.s, 0, 63.0f, -0.125f, 0.5), 0);
    EXPECT_EQ(Cell(g, d, 31, 3), SrfFractionToCell(-0.25));
    EXPECT_EQ(Cell(g, d, 0, 3), SrfFractionToCell(-0.25));

    // Outside: beyond the row limits or the grid, below 0 or a second lap on,
    // not a number, another section or an empty grid. Nothing is written.
    const std::vector<int32_t> before(d, d + g.cellCount);
    const struct {
        int section;
        float distance, lateral;
    } outside[] = {
        {0, 10, 0.7f},    {0, 10, -0.7f}, {0, -0.5f, 0}, {0, 128, 0}, {0, 1e30f, 0},    {0, NAN, 0},
        {0, 10, NAN},     {4, 10, 0},     {-1, 10, 0},   {1, 10, 0},  {0, 41.9f, 0.5f}, // row 20's narrower limits
        {0, 62.5f, 0.7f}, // inside the last row's limits, beyond the columns
    };
    for (const auto& o : outside) {
        EXPECT_EQ(SrfMarblesRemove(&l.s, o.section, o.distance, o.lateral, 0.5), 1)
            << o.section << " " << o.distance << " " << o.lateral;
        EXPECT_EQ(SrfMarblesDepositSpan(&l.s, o.section, o.distance, o.lateral + 5, 0.5, 0.1f), 1);
    }
    EXPECT_EQ(std::vector<int32_t>(d, d + g.cellCount), before);

    // Reads outside give 0, and for wetness the global level.
    SrfWetSetAll(&l.s, 0.25f);
    EXPECT_EQ(SrfGrooveRead(&l.s, 0, 41.9f, 0.5f), 0);
    EXPECT_NEAR(SrfWetRead(&l.s, 0, 41.9f, 0.5f), 0.25, 1e-8);
    EXPECT_EQ(SrfWetRead(&l.s, 4, 10, 0), 0);
    EXPECT_EQ(SrfWetRead(&l.s, 2, 10, 0), 0); // no line there
    // Reads bring the distance onto the open line first.
    std::vector<int32_t> half(static_cast<size_t>(g.cellCount), SrfFractionToCell(0.5));
    ASSERT_EQ(SrfGrooveCopyRows(&l.s, half.data(), 0), 0);
    EXPECT_NEAR(SrfGrooveRead(&l.s, 0, -50, 0), 0.5, 1e-8);
    EXPECT_NEAR(SrfGrooveRead(&l.s, 0, 1000, 0), 0.5, 1e-8);
}

TEST(SurfaceLayers, ReadingAllThreeAtOnceGivesEachRead)
{
    Loaded l;
    OpenStrip(&l.s, 0);
    const SurfaceGrid& g = l.s.grids[0];
    // Three unlike patterns, so that a value read from the wrong layer or
    // cell shows.
    std::vector<int32_t> groove(static_cast<size_t>(g.cellCount)), marbles(groove.size()), wet(groove.size());
    for (size_t i = 0; i < groove.size(); i++) {
        groove[i] = SrfFractionToCell(static_cast<double>(i % 7) / 7.0);
        marbles[i] = SrfFractionToCell(static_cast<double>(i % 11) / 13.0);
        wet[i] = SrfFractionToCell(static_cast<double>(i % 5) / 9.0);
    }
    const int32_t level = SrfFractionToCell(0.3);
    ASSERT_EQ(SrfGrooveCopyRows(&l.s, groove.data(), 0), 0);
    ASSERT_EQ(SrfMarblesCopyRows(&l.s, marbles.data(), 0), 0);
    ASSERT_EQ(SrfWetCopyRows(&l.s, &level, wet.data(), 0), 0);
    // Inside, on the edges, outside the row limits and the grid, beyond the
    // open line's ends, not a number, and sections without a line or none.
    const struct {
        int section;
        float distance, lateral;
    } spots[] = {
        {0, 10.5f, -0.0625f}, {0, 3.3f, 0.4f}, {0, 6.0f, 0.625f}, {0, 63.0f, -0.125f}, {0, 62.5f, 0.7f},
        {0, 41.9f, 0.5f},     {0, 10, 0.7f},   {0, -50, 0},       {0, 1000, 0.2f},     {0, NAN, 0},
        {0, 10, NAN},         {1, 10, 0},      {2, 10, 0},        {4, 10, 0},          {-1, 10, 0},
    };
    for (const auto& p : spots) {
        double gr, ma, we;
        SrfLayersRead(&l.s, p.section, p.distance, p.lateral, &gr, &ma, &we);
        EXPECT_EQ(gr, SrfGrooveRead(&l.s, p.section, p.distance, p.lateral)) << p.section << " " << p.distance;
        EXPECT_EQ(ma, SrfMarblesRead(&l.s, p.section, p.distance, p.lateral)) << p.section << " " << p.distance;
        EXPECT_EQ(we, SrfWetRead(&l.s, p.section, p.distance, p.lateral)) << p.section << " " << p.distance;
    }
    // Layers without cells (here the marbles and wetness) read as the three
    // reads do: nothing, and the global wetness.
    SurfaceGrid& grid = l.s.grids[0];
    int32_t* const keptMarbles = grid.marbles.cells;
    int32_t* const keptWet = grid.wetness.cells;
    grid.marbles.cells = grid.wetness.cells = nullptr;
    for (const auto& p : spots) {
        double gr, ma, we;
        SrfLayersRead(&l.s, p.section, p.distance, p.lateral, &gr, &ma, &we);
        EXPECT_EQ(gr, SrfGrooveRead(&l.s, p.section, p.distance, p.lateral)) << p.section << " " << p.distance;
        EXPECT_EQ(ma, 0);
        EXPECT_EQ(we, SrfWetRead(&l.s, p.section, p.distance, p.lateral)) << p.section << " " << p.distance;
    }
    grid.marbles.cells = keptMarbles;
    grid.wetness.cells = keptWet;
    // A surface without lines reads nothing, not even the global wetness.
    TrackSurface empty{};
    double gr = 1, ma = 1, we = 1;
    SrfLayersRead(&empty, 0, 10, 0, &gr, &ma, &we);
    EXPECT_EQ(gr, 0);
    EXPECT_EQ(ma, 0);
    EXPECT_EQ(we, 0);
}

TEST(SurfaceLayers, SpanDepositPutsTheWholeAmountInEveryColumn)
{
    Loaded l;
    OpenStrip(&l.s, 1);
    const SurfaceGrid& g = l.s.grids[0];
    const struct {
        float lateral, halfWidth;
        int first, last; // columns that receive the deposit
    } cases[] = {
        {0, 0.3f, 2, 3},
        {-0.6f, 0.3f, 1, 1}, // reaches past the near side
        {0.6f, 0.3f, 4, 5},  // past the far side
        {0, 0.1f, 0, -1},    // narrower than a column
    };
    for (const auto& c : cases) {
        std::memset(g.marbles.delta, 0, static_cast<size_t>(g.cellCount) * 4);
        // Row 7 at its very start: the whole amount in row 7.
        ASSERT_EQ(SrfMarblesDepositSpan(&l.s, 0, 14.0f, c.lateral, 0.5, c.halfWidth), 0) << c.lateral;
        for (int col = 0; col < g.stride; col++) {
            const bool in = col >= c.first && col <= c.last;
            EXPECT_EQ(Cell(g, g.marbles.delta, 7, col), in ? SrfFractionToCell(0.5) : 0)
                << c.lateral << " " << c.halfWidth << " column " << col;
        }
    }
    EXPECT_EQ(SrfMarblesDepositSpan(&l.s, 0, 14.0f, 2.0f, 0.5, 0.3f), 1);
    EXPECT_EQ(SrfMarblesDepositSpan(&l.s, 0, 14.0f, 0, 0.5, -1), 1); // a negative span covers nothing
}

TEST(SurfaceLayers, GridsWiderThanATileFlagOneRowATile)
{
    // 1600 m across: 5334 columns, more than 5000 cells a row.
    const FixtureBytes f = BuildStrip(800);
    const std::string path = WriteFixture("wide.trp", f.b, f.b.size());
    Loaded l;
    ASSERT_EQ(SrfOpen(&l.s, path.c_str(), nullptr, nullptr, nullptr, nullptr, 1, 0), 0);
    std::remove(path.c_str());
    const SurfaceGrid& g = l.s.grids[0];
    ASSERT_EQ(g.rowsPerTile, 1);
    ASSERT_EQ(g.tileCount, 32);
    ASSERT_EQ(SrfGrooveDeposit(&l.s, 0, 10.5f, 100, 0.5), 0);
    for (int t = 0; t < g.tileCount; t++)
        EXPECT_EQ(g.groove.deltaDirty[t], t == 5 || t == 6 ? 1 : 0) << t;
    std::vector<int32_t> row(static_cast<size_t>(g.stride), 1);
    EXPECT_EQ(SrfGrooveAddRows(&l.s, row.data(), 31), 0);
    EXPECT_EQ(g.groove.cells[g.cellCount - 1], 1);
}

TEST_F(DemoLayers, DepositsReachTheCellsThroughTileAdds)
{
    const int r = g->rowsPerTile + 3; // in tile 1
    const float distance = RowDistance(r);
    ASSERT_EQ(SrfGrooveDeposit(&l.s, 0, distance, 0.1f, 0.3), 0);
    ASSERT_EQ(SrfMarblesDepositSpan(&l.s, 0, distance, -2, 0.2, 1.0f), 0);
    ASSERT_EQ(SrfWetRemove(&l.s, 0, distance, 0.1f, 0.4), 0);
    // The deltas mark their tile for the network service to take.
    uint8_t* taken = nullptr;
    const int range[2] = {0, g->tileCount};
    ASSERT_EQ(SrfGetGridPointer(&l.s, SGC_GROOVE | SGC_DELTA, &taken, range), 0);
    EXPECT_EQ(taken, g->groove.deltaDirtyTaken);
    for (int t = 0; t < g->tileCount; t++)
        EXPECT_EQ(taken[t], t == 1 ? 1 : 0) << t;
    EXPECT_EQ(g->groove.deltaDirty[1], 0);
    ASSERT_EQ(SrfGetGridPointer(&l.s, SGC_GROOVE | SGC_DELTA, &taken, nullptr), 0);
    EXPECT_EQ(taken[1], 0);

    // The server adds the client's tile of deltas into its cells.
    const int first = g->cellsPerTile;
    ASSERT_EQ(SrfGrooveAddRows(&l.s, g->groove.delta + first, 1), 0);
    ASSERT_EQ(SrfMarblesAddRows(&l.s, g->marbles.delta + first, 1), 0);
    EXPECT_GT(SrfGrooveRead(&l.s, 0, distance, 0.1f), 0.05);
    EXPECT_NEAR(SrfMarblesRead(&l.s, 0, distance, -2), 0.1, 1e-6); // half in each of the two rows
    // Wetness cells stop at 0: removing water from a dry track leaves it dry.
    ASSERT_EQ(SrfWetAddRows(&l.s, nullptr, g->wetness.delta + first, 1), 0);
    EXPECT_EQ(SrfWetRead(&l.s, 0, distance, 0.1f), 0);
    ASSERT_EQ(SrfGetGridPointer(&l.s, SGC_GROOVE, &taken, nullptr), 0);
    EXPECT_EQ(taken[1], 1);
    EXPECT_EQ(taken[0], 0);
}

TEST_F(DemoLayers, TileCopiesAndAdds)
{
    const int last = g->tileCount - 1;
    std::vector<int32_t> whole(static_cast<size_t>(g->cellCount));
    for (int i = 0; i < g->cellCount; i++)
        whole[i] = i * 1000;

    // A copy takes the tile's own cells from a whole-grid source.
    ASSERT_EQ(SrfMarblesCopyRows(&l.s, whole.data(), 2), 0);
    for (int i = 0; i < g->cellCount; i++) {
        const bool in = i >= 2 * g->cellsPerTile && i < 3 * g->cellsPerTile;
        ASSERT_EQ(g->marbles.cells[i], in ? whole[i] : 0) << i;
    }
    EXPECT_EQ(g->marbles.dirty[2], 1);
    EXPECT_EQ(g->marbles.exportDirty[2], 1);
    EXPECT_EQ(g->marbles.dirty[1], 0);

    // The last tile is short; one-tile sources hold just its cells.
    std::vector<int32_t> tail(static_cast<size_t>(TileCells(last)), -7);
    ASSERT_EQ(SrfGrooveAddRows(&l.s, tail.data(), last), 0);
    ASSERT_EQ(SrfMarblesAddRows(&l.s, tail.data(), last), 0);
    EXPECT_EQ(g->groove.cells[g->cellCount - 1], -7); // groove may go negative
    EXPECT_EQ(g->marbles.cells[g->cellCount - 1], 0); // marbles stop at 0
    std::vector<int32_t> big(static_cast<size_t>(TileCells(last)), INT32_MAX);
    ASSERT_EQ(SrfGrooveAddRows(&l.s, big.data(), last), 0);
    ASSERT_EQ(SrfGrooveAddRows(&l.s, big.data(), last), 0);
    EXPECT_EQ(g->groove.cells[g->cellCount - 1], INT32_MAX);
    ASSERT_EQ(SrfGrooveCopyRows(&l.s, whole.data(), last), 0);
    EXPECT_EQ(g->groove.cells[g->cellCount - 1], whole.back());

    // Into the saved copy, without flags; a reset brings it into the cells.
    std::memset(g->groove.dirty, 0, static_cast<size_t>(g->tileCount));
    ASSERT_EQ(SrfGrooveCopyRows2(&l.s, tail.data(), last), 0);
    EXPECT_EQ(g->groove.saved[g->cellCount - 1], -7);
    EXPECT_EQ(g->groove.dirty[last], 0);
    ASSERT_EQ(SrfGrooveReset(&l.s), 0);
    EXPECT_EQ(Cells(g->groove.cells), Cells(g->groove.saved));
    for (int t = 0; t < g->tileCount; t++)
        EXPECT_EQ(g->groove.dirty[t] & g->groove.exportDirty[t], 1);
}

TEST_F(DemoLayers, HostileTilesAndSourcesChangeNothing)
{
    std::vector<int32_t> whole(static_cast<size_t>(g->cellCount), 5);
    const int32_t level = SrfFractionToCell(0.5);
    const int tiles[] = {-1, g->tileCount, g->tileCount + 1, INT_MAX, INT_MIN};
    const auto groove = Cells(g->groove.cells), marbles = Cells(g->marbles.cells);
    for (int t : tiles) {
        EXPECT_EQ(SrfGrooveCopyRows(&l.s, whole.data(), t), 1) << t;
        EXPECT_EQ(SrfGrooveCopyRows2(&l.s, whole.data(), t), 1);
        EXPECT_EQ(SrfGrooveAddRows(&l.s, whole.data(), t), 1);
        EXPECT_EQ(SrfMarblesCopyRows(&l.s, whole.data(), t), 1);
        EXPECT_EQ(SrfMarblesCopyRows2(&l.s, whole.data(), t), 1);
        EXPECT_EQ(SrfMarblesAddRows(&l.s, whole.data(), t), 1);
        EXPECT_EQ(SrfWetCopyRows(&l.s, nullptr, whole.data(), t), 1);
        EXPECT_EQ(SrfWetCopyRows2(&l.s, nullptr, whole.data(), t), 1);
        EXPECT_EQ(SrfWetAddRows(&l.s, nullptr, whole.data(), t), 1);
    }
    EXPECT_EQ(SrfGrooveCopyRows(&l.s, nullptr, 0), 1);
    EXPECT_EQ(SrfMarblesAddRows(&l.s, nullptr, 0), 1);
    EXPECT_EQ(Cells(g->groove.cells), groove);
    EXPECT_EQ(Cells(g->marbles.cells), marbles);
    EXPECT_TRUE(AllZero(g->groove.saved, g->cellCount));
    for (int t = 0; t < g->tileCount; t++)
        EXPECT_EQ(g->groove.dirty[t] | g->marbles.dirty[t] | g->wetness.dirty[t], 0);

    // The level travels with the wetness tiles and is taken even when the
    // tile is not: a level alone may come without a source.
    EXPECT_EQ(SrfWetCopyRows(&l.s, &level, nullptr, 0), 1);
    EXPECT_EQ(l.s.wetLevel, level);
    EXPECT_EQ(SrfWetCopyRows2(&l.s, &level, nullptr, 0), 1);
    EXPECT_EQ(l.s.wetResetLevel, level);
    const int32_t minus = SrfFractionToCell(-0.8);
    EXPECT_EQ(SrfWetAddRows(&l.s, &minus, nullptr, 0), 1);
    EXPECT_EQ(l.s.wetLevel, 0);

    // Flag ranges from the network are held inside the tiles.
    uint8_t* taken = nullptr;
    const int wild[2] = {-100, INT_MAX};
    g->marbles.dirty[0] = 1;
    EXPECT_EQ(SrfGetGridPointer(&l.s, SGC_MARBLES, &taken, wild), 0);
    EXPECT_EQ(taken[0], 1);
    const int reversed[2] = {5, 2};
    EXPECT_EQ(SrfGetGridPointer(&l.s, SGC_MARBLES, &taken, reversed), 0);
    EXPECT_EQ(SrfGetGridPointer(&l.s, 7, &taken, nullptr), 1);
    EXPECT_EQ(taken, nullptr);
}

TEST_F(DemoLayers, ExportsReportChangedTilesOnce)
{
    uint8_t* bytes = nullptr;
    uint8_t* changed = nullptr;
    std::vector<int32_t> tile(static_cast<size_t>(g->cellsPerTile), SrfFractionToCell(0.5));
    ASSERT_EQ(SrfGrooveAddRows(&l.s, tile.data(), 1), 0);
    ASSERT_EQ(SrfGrooveExport(&l.s, &bytes, &changed), 0);
    EXPECT_EQ(bytes[g->cellsPerTile], 127);
    EXPECT_EQ(bytes[0], 0);
    for (int t = 0; t < g->tileCount; t++)
        EXPECT_EQ(changed[t], t == 1 ? 1 : 0) << t;
    ASSERT_EQ(SrfGrooveExport(&l.s, &bytes, nullptr), 0);
    for (int t = 0; t < g->tileCount; t++)
        EXPECT_EQ(changed[t], 0);

    // A tile marked but with no byte changed reports unchanged; the full
    // fraction exports as 255.
    ASSERT_EQ(SrfGrooveAddRows(&l.s, std::vector<int32_t>(tile.size(), 0).data(), 1), 0);
    ASSERT_EQ(SrfGrooveExport(&l.s, &bytes, &changed), 0);
    EXPECT_EQ(changed[1], 0);
    SrfWetSetAll(&l.s, 1.0f);
    float* level = nullptr;
    ASSERT_EQ(SrfWetExport(&l.s, &level, &bytes, &changed), 0);
    EXPECT_EQ(*level, 1.0f);
    EXPECT_EQ(bytes[g->cellCount - 1], 255);
    for (int t = 0; t < g->tileCount; t++)
        EXPECT_EQ(changed[t], 1);
    // Without a byte pointer only the level is given.
    SrfWetAddAll(&l.s, -0.75f);
    ASSERT_EQ(SrfWetExport(&l.s, &level, nullptr, nullptr), 0);
    EXPECT_NEAR(*level, 0.25f, 1e-6);
    EXPECT_EQ(g->wetness.exportDirty[0], 1);
}

TEST_F(DemoLayers, GlobalWetness)
{
    uint8_t* taken = nullptr;
    SrfWetSetAll(&l.s, 0.3f);
    for (const SurfaceGrid& grid : l.s.grids) {
        for (int i = 0; i < grid.cellCount; i++)
            ASSERT_EQ(grid.wetness.cells[i], SrfFractionToCell(0.3f));
    }
    ASSERT_EQ(SrfGetGridPointer(&l.s, SGC_WET_LEVEL, &taken, nullptr), 0);
    EXPECT_EQ(*taken, 1);
    ASSERT_EQ(SrfGetGridPointer(&l.s, SGC_WET_LEVEL, &taken, nullptr), 0);
    EXPECT_EQ(*taken, 0);

    // Drying past zero stops at zero; drying a dry track changes nothing.
    std::memset(g->wetness.dirty, 0, static_cast<size_t>(g->tileCount));
    SrfWetAddAll(&l.s, -1.0f);
    EXPECT_EQ(l.s.wetLevel, 0);
    EXPECT_EQ(g->wetness.cells[0], 0);
    EXPECT_EQ(g->wetness.dirty[0], 1);
    SrfGetGridPointer(&l.s, SGC_WET_LEVEL, &taken, nullptr);
    EXPECT_EQ(*taken, 1);
    std::memset(g->wetness.dirty, 0, static_cast<size_t>(g->tileCount));
    SrfWetAddAll(&l.s, -0.1f);
    SrfGetGridPointer(&l.s, SGC_WET_LEVEL, &taken, nullptr);
    EXPECT_EQ(*taken, 0);
    EXPECT_EQ(g->wetness.dirty[0], 0);

    // Rain on a dry line where a tyre took water: only changed tiles mark.
    g->wetness.cells[g->cellsPerTile] = INT32_MAX;
    SrfWetAddAll(&l.s, 0.5f);
    EXPECT_EQ(g->wetness.cells[g->cellsPerTile], INT32_MAX);
    EXPECT_NEAR(SrfWetRead(&l.s, 0, RowDistance(0), 0), 0.5, 1e-6);

    // A reset returns to the reset level and the saved cells.
    const int32_t reset = SrfFractionToCell(0.2);
    SrfWetCopyRows2(&l.s, &reset, nullptr, 0);
    ASSERT_EQ(SrfWetReset(&l.s), 0);
    EXPECT_EQ(l.s.wetLevel, reset);
    EXPECT_EQ(g->wetness.cells[0], 0);
    Loaded bare;
    ASSERT_EQ(SrfOpen(&bare.s, DemoPath().c_str(), nullptr, nullptr, nullptr, nullptr, 0, 1), 0);
    bare.s.wetResetLevel = reset;
    EXPECT_EQ(SrfWetReset(&bare.s), 0);
    EXPECT_EQ(bare.s.wetLevel, reset);
    EXPECT_EQ(SrfGrooveReset(&bare.s), 1);
}

TEST_F(DemoLayers, LayerFilesRoundTrip)
{
    for (int i = 0; i < g->cellCount; i++) {
        g->groove.cells[i] = i * 7 - 1000;
        g->marbles.cells[i] = i * 3;
        g->wetness.cells[i] = INT32_MAX - i;
    }
    SrfWetSetAll(&l.s, 0.5f);
    for (int i = 0; i < g->cellCount; i += 2)
        g->wetness.cells[i] = i;
    const std::string grv = TempPath("layers.GRV"), mrb = TempPath("layers.mrb"), wet = TempPath("layers.wet");
    ASSERT_EQ(SrfWriteGroove(&l.s, grv.c_str()), 0);
    ASSERT_EQ(SrfWriteMarbles(&l.s, mrb.c_str()), 0);
    ASSERT_EQ(SrfWriteWet(&l.s, wet.c_str()), 0);

    // Read at open into the saved copies and the cells; the file's level is
    // not applied.
    Loaded back;
    ASSERT_EQ(SrfOpen(&back.s, DemoPath().c_str(), grv.c_str(), mrb.c_str(), wet.c_str(), nullptr, 0, 0), 0);
    const SurfaceGrid& b = back.s.grids[0];
    EXPECT_EQ(std::vector<int32_t>(b.groove.saved, b.groove.saved + b.cellCount), Cells(g->groove.cells));
    EXPECT_EQ(std::vector<int32_t>(b.groove.cells, b.groove.cells + b.cellCount), Cells(g->groove.cells));
    EXPECT_EQ(std::vector<int32_t>(b.marbles.cells, b.marbles.cells + b.cellCount), Cells(g->marbles.cells));
    EXPECT_EQ(std::vector<int32_t>(b.wetness.cells, b.wetness.cells + b.cellCount), Cells(g->wetness.cells));
    EXPECT_EQ(back.s.wetLevel, 0);
    EXPECT_EQ(back.s.wetResetLevel, 0);

    // Loaded later: straight into the cells, the saved copy kept, every tile
    // changed.
    Loaded later;
    ASSERT_EQ(SrfOpen(&later.s, DemoPath().c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    const SurfaceGrid& lg = later.s.grids[0];
    ASSERT_EQ(SrfLoadGroove(&later.s, grv.c_str()), 0);
    ASSERT_EQ(SrfLoadMarbles(&later.s, mrb.c_str()), 0);
    EXPECT_EQ(std::vector<int32_t>(lg.groove.cells, lg.groove.cells + lg.cellCount), Cells(g->groove.cells));
    EXPECT_TRUE(AllZero(lg.groove.saved, lg.cellCount));
    EXPECT_EQ(lg.marbles.exportDirty[lg.tileCount - 1], 1);
    // A file of one layer is no file of another.
    EXPECT_EQ(SrfLoadGroove(&later.s, mrb.c_str()), 1);
    EXPECT_EQ(SrfLoadMarbles(&later.s, wet.c_str()), 1);
    for (const std::string& p : {grv, mrb, wet})
        std::remove(p.c_str());
}

TEST_F(DemoLayers, MismatchedShortAndLongFilesAreRefusedWhole)
{
    for (int i = 0; i < g->cellCount; i++)
        g->groove.cells[i] = i + 1;
    const std::string good = TempPath("good.grv");
    ASSERT_EQ(SrfWriteGroove(&l.s, good.c_str()), 0);
    std::vector<uint8_t> bytes;
    {
        FILE* f = std::fopen(good.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        uint8_t buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
            bytes.insert(bytes.end(), buf, buf + n);
        std::fclose(f);
    }
    ASSERT_EQ(bytes.size(), 12 + 4 * static_cast<size_t>(g->cellCount));

    auto variant = [&](const char* name, auto change) {
        std::vector<uint8_t> b = bytes;
        change(b);
        return WriteFixture(name, b, b.size());
    };
    auto putInt = [](std::vector<uint8_t>& b, size_t at, int32_t v) { std::memcpy(&b[at], &v, 4); };
    const std::string bad[] = {
        variant("rows.grv", [&](auto& b) { putInt(b, 4, g->rows + 1); }),
        variant("stride.grv", [&](auto& b) { putInt(b, 8, g->stride - 1); }),
        variant("magic.grv", [&](auto& b) { b[0] = 'M'; }),
        variant("short.grv", [&](auto& b) { b.resize(b.size() - 4); }),
        variant("ragged.grv", [&](auto& b) { b.resize(b.size() - 1); }),
        variant("long.grv", [&](auto& b) { b.insert(b.end(), 4, 0); }),
        variant("header.grv", [&](auto& b) { b.resize(10); }),
        TempPath("missing.grv"),
    };
    Loaded other;
    ASSERT_EQ(SrfOpen(&other.s, DemoPath().c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    const SurfaceGrid& og = other.s.grids[0];
    og.groove.cells[3] = 99;
    for (const std::string& p : bad) {
        EXPECT_EQ(SrfReadGroove(&other.s, p.c_str()), 1) << p;
        EXPECT_EQ(SrfLoadGroove(&other.s, p.c_str()), 1) << p;
        std::remove(p.c_str());
    }
    EXPECT_EQ(og.groove.cells[3], 99);
    EXPECT_TRUE(AllZero(og.groove.saved, og.cellCount));
    EXPECT_EQ(og.groove.dirty[0], 0);

    // A grid of other dimensions refuses the demo circuit's file.
    Loaded strip;
    OpenStrip(&strip.s, 0);
    EXPECT_EQ(SrfReadGroove(&strip.s, good.c_str()), 1);
    EXPECT_TRUE(AllZero(strip.s.grids[0].groove.saved, strip.s.grids[0].cellCount));
    std::remove(good.c_str());
}

namespace {

const char* gFailPath = nullptr;

int FailWrites(int op, const char* path)
{
    return op == PLAT_FILE_WRITE && std::strstr(path, gFailPath) != nullptr;
}

} // namespace

TEST_F(DemoLayers, AFailedWriteKeepsTheOldFile)
{
    const std::string path = TempPath("kept.mrb");
    g->marbles.cells[0] = 1234;
    ASSERT_EQ(SrfWriteMarbles(&l.s, path.c_str()), 0);
    g->marbles.cells[0] = 5678;
    gFailPath = "kept.mrb";
    PlatFileSetFailHook(FailWrites);
    EXPECT_EQ(SrfWriteMarbles(&l.s, path.c_str()), 1);
    PlatFileSetFailHook(nullptr);

    Loaded back;
    ASSERT_EQ(SrfOpen(&back.s, DemoPath().c_str(), nullptr, path.c_str(), nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(back.s.grids[0].marbles.cells[0], 1234);
    std::remove(path.c_str());

    // Nothing to write without cells.
    Loaded bare;
    ASSERT_EQ(SrfOpen(&bare.s, DemoPath().c_str(), nullptr, nullptr, nullptr, nullptr, 0, 1), 0);
    EXPECT_EQ(SrfWriteGroove(&bare.s, path.c_str()), 1);
    EXPECT_EQ(SrfWriteWet(&bare.s, path.c_str()), 1);
}

TEST_F(DemoLayers, LayerInfoAndSize)
{
    int count = 0, stride = 0, rows = 0, perTile = 0, bytes = 0;
    const CentreSummary* summary = nullptr;
    float lo = 0, hi = 0;
    ASSERT_EQ(SrfGetLayerInfo(&l.s, 0, &count, &summary, &lo, &hi, &stride, &rows, &perTile), 0);
    const CentreLine& line = l.s.main;
    ASSERT_EQ(count, line.segmentCount);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary, line.summary); // kept for the next request
    EXPECT_EQ(lo, g->lateralMin);
    EXPECT_EQ(stride, g->stride);
    EXPECT_EQ(rows, g->rows);
    EXPECT_EQ(perTile, g->rowsPerTile);
    // Headings follow the arcs; a closed loop comes back round to its start
    // heading plus or minus whole turns.
    float heading = summary[0].heading;
    for (int i = 0; i < count; i++) {
        EXPECT_EQ(summary[i].heading, heading) << i;
        EXPECT_EQ(summary[i].startX, line.segments[i].startX);
        EXPECT_EQ(summary[i].kind, line.segments[i].kind == CENTRE_SEG_ARC ? 1.0f : 0.0f);
        if (line.segments[i].kind == CENTRE_SEG_ARC)
            heading += line.segments[i].radius > 0 ? line.segments[i].arcAngle : -line.segments[i].arcAngle;
    }
    EXPECT_NEAR(std::remainder(heading - line.startHeading, 360.0f), 0, 0.01);

    ASSERT_EQ(SrfGetLayerSize(&l.s, 0, &stride, &rows, &bytes, &perTile), 0);
    EXPECT_EQ(bytes, 4);
    EXPECT_EQ(SrfGetLayerSize(&l.s, 4, &stride, &rows, &bytes, &perTile), 1);
    EXPECT_EQ(stride, 0);
    EXPECT_EQ(SrfGetLayerInfo(&l.s, -1, &count, &summary, &lo, &hi, &stride, &rows, &perTile), 1);
    EXPECT_EQ(summary, nullptr);

    Loaded bare;
    ASSERT_EQ(SrfOpen(&bare.s, DemoPath().c_str(), nullptr, nullptr, nullptr, nullptr, 0, 1), 0);
    ASSERT_EQ(SrfGetLayerSize(&bare.s, 0, &stride, &rows, &bytes, &perTile), 0);
    EXPECT_EQ(stride + rows + bytes + perTile, 0);
    ASSERT_EQ(SrfGetLayerInfo(&bare.s, 0, &count, &summary, &lo, &hi, &stride, &rows, &perTile), 0);
    EXPECT_EQ(count, bare.s.main.segmentCount);
    EXPECT_EQ(stride + rows + perTile, 0);
}

TEST(PhysLayers, WorldOperationsCheckTheIndex)
{
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    ASSERT_EQ(SrfOpen(&PhyWorldGet(2)->surface, DemoPath().c_str(), nullptr, nullptr, nullptr, nullptr, 1, 0), 0);
    PhysWorld* w = PhyWorldGet(2);
    const SurfaceGrid& g = w->surface.grids[0];

    int32_t* buffer = nullptr;
    EXPECT_EQ(PhyTrackGrooveGetBuffer1(2, 0, &buffer), 0);
    EXPECT_EQ(buffer, g.groove.delta);
    EXPECT_EQ(PhyTrackMarblesGetBuffer2(2, 0, &buffer), 0);
    EXPECT_EQ(buffer, g.marbles.cells);
    EXPECT_EQ(PhyTrackWetGetBuffer1(4, 0, &buffer), 1);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(PhyTrackGrooveGetBuffer1(1, 0, &buffer), 1); // nothing loaded in world 1
    int32_t* level = nullptr;
    EXPECT_EQ(PhyTrackWetGetLayer(2, 0, &level, &buffer), 0);
    EXPECT_EQ(level, &w->surface.wetLevel);
    EXPECT_EQ(buffer, g.wetness.cells);

    // The tyre effects go through the world record.
    ASSERT_EQ(PhyTrackSetGrooveRate(2, 2.0f), 0);
    ASSERT_EQ(PhyTrackGrooveDeposit(w, 0, 1.0f, 0, 0.25), 0);
    int64_t sum = 0;
    for (int i = 0; i < g.cellCount; i++)
        sum += g.groove.delta[i];
    EXPECT_NEAR(static_cast<double>(sum), 0.5 * INT32_MAX, 4);
    EXPECT_EQ(PhyTrackGrooveDeposit(nullptr, 0, 1.0f, 0, 0.25), 1);
    EXPECT_EQ(PhyTrackWetRemove(w, 5, 1.0f, 0, 0.25), 1);

    ASSERT_EQ(PhyTrackSetWetLevel(2, 0.5f), 0);
    float* fraction = nullptr;
    uint8_t* bytes = nullptr;
    uint8_t* changed = nullptr;
    ASSERT_EQ(PhyTrackWetExport(2, 0, &fraction, &bytes, &changed), 0);
    EXPECT_EQ(bytes[0], 127);
    EXPECT_EQ(PhyTrackWetExport(0, 0, &fraction, &bytes, &changed), 1);
    EXPECT_EQ(fraction, nullptr);
    EXPECT_EQ(bytes, nullptr);
    uint8_t* taken = nullptr;
    EXPECT_EQ(PhyTrackGetGridPointer(2, SGC_WET_LEVEL, &taken, nullptr), 0);
    EXPECT_EQ(*taken, 1);
    EXPECT_EQ(PhyTrackGetGridPointer(4, SGC_WET_LEVEL, &taken, nullptr), 1);
    EXPECT_EQ(taken, nullptr);

    int stride = 9, rows = 9, bytesPerCell = 9, perTile = 9;
    EXPECT_EQ(PhyTrackGetLayerSize(2, 0, &stride, &rows, &bytesPerCell, &perTile), 0);
    EXPECT_EQ(stride, g.stride);
    EXPECT_EQ(PhyTrackGetLayerSize(7, 0, &stride, &rows, &bytesPerCell, &perTile), 1);
    EXPECT_EQ(stride + rows + bytesPerCell + perTile, 0);
    EXPECT_EQ(PhyTrackResetGroove(3), 1); // a world without cells
    EXPECT_EQ(PhyTrackResetGroove(2), 0);
    EXPECT_EQ(PhyTrackSetWetRate(-1, 1.0f), 1);
    PhyShutdown();
}
