// Condition grid definitions: the geometry derived from a block, tiles of
// whole rows however wide a row is, and every block that cannot be laid out
// refused with the grid left empty.
#include "engine/physics/layer_def.h"

#include "engine/core/mem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A definition block: lateral min and max, a row count, and the row limits
// given (all of them unless cut short).
std::vector<uint8_t> DefBlock(float latMin, float latMax, int32_t rows, int limitsGiven = -1)
{
    // Layout: 12 bytes of header (two floats, one int), then two floats per row. Ten rows with all
    // their limits make 12 + 10 * 8 = 92 bytes.
    std::vector<uint8_t> out;
    // Grown by resize and filled by memcpy: GCC 12's optimiser warns, wrongly,
    // on a four-byte range insert here.
    auto put = [&out](const void* p) {
        const size_t at = out.size();
        out.resize(at + 4);
        std::memcpy(out.data() + at, p, 4);
    };
    put(&latMin);
    put(&latMax);
    put(&rows);
    // A negative limitsGiven means one pair per row. Passing 0 or a smaller number than rows keeps
    // the stated row count but ends the block early.
    const int given = limitsGiven < 0 ? rows : limitsGiven;
    for (int r = 0; r < given; r++) {
        // The right limit steps back by 0, 1 or 2 in turn, so a row read from the wrong place
        // tends to show: with latMax 6, row 299 gets 6 - 299 % 3 = 4.
        const float limits[2] = {latMin + 0.5f, latMax - static_cast<float>(r % 3)};
        put(&limits[0]);
        put(&limits[1]);
    }
    return out;
}

// Owns one grid for the length of a test. It starts zeroed because reading a definition frees the
// limits already there, so rowLimits must be null or a live block. Don't copy a Grid: both
// destructors would free the same rowLimits.
struct Grid {
    Grid() { std::memset(&g, 0, sizeof(g)); }
    ~Grid() { MemFree(g.rowLimits); }
    int Read(const std::vector<uint8_t>& block, float lineLength)
    {
        // A new reader on each call starts at byte 0 and ends at the block's size, so a shortened
        // vector is what makes a block cut short.
        SrfReader r = SrfReaderSpan(block.data(), 0, static_cast<int>(block.size()));
        return SrfReadLayerDef(&g, &r, lineLength);
    }
    SurfaceGrid g;
};

TEST(LayerDefTest, GeometryFollowsTheBlock)
{
    struct Case {
        const char* name;
        float latMin, latMax;
        int rows;
        float lineLength;
        int columns, rowsPerTile, cellsPerTile, tileCount;
    };
    // Stride is columns + 2, and a tile is rowsPerTile * stride cells. A width of 12 gives 40
    // columns and stride 42, so 119 rows make 4998 cells, while 120 would make 5040. 300 rows then
    // fill two tiles of 119 and leave 62 for a third. The first case has fewer rows than that, so
    // its single tile shrinks to the grid's 100.
    const Case cases[] = {
        {"one tile", -6, 6, 100, 1000, 40, 100, 4200, 1},
        {"tiles of whole rows, the last one part full", -6, 6, 300, 1500, 40, 119, 4998, 3},
        {"a row wider than a tile is a tile of its own", -1500, 1500, 3, 30, 10000, 1, 10002, 3},
    };
    for (const Case& c : cases) {
        Grid grid;
        ASSERT_EQ(grid.Read(DefBlock(c.latMin, c.latMax, c.rows), c.lineLength), 0) << c.name;
        const SurfaceGrid& g = grid.g;
        EXPECT_EQ(g.rows, c.rows) << c.name;
        EXPECT_EQ(g.columns, c.columns) << c.name;
        EXPECT_EQ(g.stride, c.columns + 2) << c.name;
        EXPECT_EQ(g.cellCount, c.rows * (c.columns + 2)) << c.name;
        EXPECT_EQ(g.rowsPerTile, c.rowsPerTile) << c.name;
        EXPECT_EQ(g.cellsPerTile, c.cellsPerTile) << c.name;
        EXPECT_EQ(g.tileCount, c.tileCount) << c.name;
        EXPECT_FLOAT_EQ(g.rowLength, c.lineLength / static_cast<float>(c.rows)) << c.name;
        EXPECT_FLOAT_EQ(g.columnWidth, (c.latMax - c.latMin) / static_cast<float>(c.columns)) << c.name;
        EXPECT_FLOAT_EQ(g.lateralMin, c.latMin) << c.name;
        ASSERT_NE(g.rowLimits, nullptr) << c.name;
        EXPECT_FLOAT_EQ(g.rowLimits[0], c.latMin + 0.5f) << c.name;
        // Limits lie in pairs, left then right, so the last row's right limit is at 2 * (rows - 1)
        // + 1, the final float of the block.
        EXPECT_FLOAT_EQ(g.rowLimits[2 * (c.rows - 1) + 1], c.latMax - static_cast<float>((c.rows - 1) % 3)) << c.name;
    }
}

TEST(LayerDefTest, NoRowsIsAnEmptyGridWithItsLateralRange)
{
    Grid grid;
    ASSERT_EQ(grid.Read(DefBlock(-6, 6, 100), 1000), 0);
    // Read again over a grid that had rows: the old limits are freed.
    ASSERT_EQ(grid.Read(DefBlock(-4, 5, 0), 1000), 0);
    EXPECT_EQ(grid.g.rows, 0);
    EXPECT_EQ(grid.g.cellCount, 0);
    EXPECT_EQ(grid.g.tileCount, 0);
    // Null here also shows that the pointer from the 100-row read was not left dangling, which the
    // destructor would free again.
    EXPECT_EQ(grid.g.rowLimits, nullptr);
    EXPECT_FLOAT_EQ(grid.g.lateralMin, -4);
    EXPECT_FLOAT_EQ(grid.g.lateralMax, 5);
}

TEST(LayerDefTest, BlocksThatCannotBeLaidOutLeaveTheGridEmpty)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<uint8_t> header = DefBlock(-6, 6, 10);
    // Ten bytes end inside the row count, which takes bytes 8 to 11.
    header.resize(10);
    struct Case {
        const char* name;
        std::vector<uint8_t> block;
        float lineLength;
    };
    // Line length is an argument and not part of the block, so the two length cases pair a good
    // block with a bad length. The last case has a finite width and a single row; only the number
    // of columns is too large.
    const Case cases[] = {
        {"header cut short", header, 1000},
        {"row limits cut short", DefBlock(-6, 6, 10, 9), 1000},
        {"negative row count", DefBlock(-6, 6, -1, 0), 1000},
        {"no width", DefBlock(3, 3, 10), 1000},
        {"negative width", DefBlock(6, -6, 10), 1000},
        {"lateral not a number", DefBlock(nan, 6, 10), 1000},
        {"infinite width", DefBlock(-inf, 6, 10), 1000},
        {"no length", DefBlock(-6, 6, 10), 0},
        {"length not a number", DefBlock(-6, 6, 10), nan},
        {"more cells than an int of bytes", DefBlock(-1e30f, 1e30f, 1), 1000},
    };
    for (const Case& c : cases) {
        Grid grid;
        // A good read comes first, so the refused one has real counts and limits to clear. On a
        // zeroed grid the checks below would pass even if a refusal left the grid untouched.
        ASSERT_EQ(grid.Read(DefBlock(-6, 6, 100), 1000), 0) << c.name;
        EXPECT_EQ(grid.Read(c.block, c.lineLength), 1) << c.name;
        EXPECT_EQ(grid.g.rows, 0) << c.name;
        EXPECT_EQ(grid.g.cellCount, 0) << c.name;
        EXPECT_EQ(grid.g.tileCount, 0) << c.name;
        EXPECT_EQ(grid.g.rowLimits, nullptr) << c.name;
    }
}

TEST(LayerDefTest, FreeLayersReleasesEveryGrid)
{
    auto s = std::make_unique<TrackSurface>();
    std::memset(s.get(), 0, sizeof(TrackSurface));
    // These grids are not wrapped in Grid, so nothing but SrfFreeLayers releases their limits. The
    // surface is zeroed first for the same reason as in Grid.
    for (SurfaceGrid& g : s->grids) {
        const std::vector<uint8_t> block = DefBlock(-6, 6, 20);
        SrfReader r = SrfReaderSpan(block.data(), 0, static_cast<int>(block.size()));
        ASSERT_EQ(SrfReadLayerDef(&g, &r, 200), 0);
    }
    SrfFreeLayers(s.get());
    for (const SurfaceGrid& g : s->grids)
        EXPECT_EQ(g.rowLimits, nullptr);
    SrfFreeLayers(s.get()); // twice is harmless
}

} // namespace
