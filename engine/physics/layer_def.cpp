// Condition grid definitions. Stored files and peers size their exchange
// buffers from this geometry, so it is derived exactly as they do.
#include "engine/physics/layer_def.h"

#include "engine/core/mem.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

constexpr double kColumnWidth = 0.3;
constexpr int kCellsPerTile = 5000;

void ClearGeometry(SurfaceGrid* grid)
{
    MemFree(grid->rowLimits);
    grid->rowLimits = nullptr;
    grid->rowLength = 0;
    grid->columnWidth = 0;
    grid->rows = 0;
    grid->columns = 0;
    grid->stride = 0;
    grid->cellCount = 0;
    grid->rowsPerTile = 0;
    grid->cellsPerTile = 0;
    grid->tileCount = 0;
}

} // namespace

int SrfReadLayerDef(SurfaceGrid* grid, SrfReader* file, float lineLength)
{
    ClearGeometry(grid);
    float lateral[2];
    int32_t rows = 0;
    if (SrfReadBytes(file, lateral, 2, 4) || SrfReadInt(file, &rows))
        return 1;
    grid->lateralMin = lateral[0];
    grid->lateralMax = lateral[1];
    if (rows == 0)
        return 0;
    const uint8_t* limits = SrfReaderTake(file, rows, 8);
    if (!limits)
        return 1;

    // A grid with rows needs a width and a length to lay its cells on;
    // anything else would turn into a column or row index that is no number.
    const float width = lateral[1] - lateral[0];
    if (!std::isfinite(width) || !(width > 0) || !std::isfinite(lineLength) || !(lineLength > 0))
        return 1;
    const double columns = std::ceil(width / kColumnWidth);
    const double cells = static_cast<double>(rows) * (columns + 2);
    if (cells * 4 > INT_MAX)
        return 1;

    grid->rowLimits = static_cast<float*>(MemAlloc(rows * 8));
    if (!grid->rowLimits)
        return 1;
    std::memcpy(grid->rowLimits, limits, static_cast<size_t>(rows) * 8);
    grid->rows = rows;
    grid->rowLength = lineLength / rows;
    grid->columns = static_cast<int32_t>(columns);
    grid->stride = grid->columns + 2;
    grid->columnWidth = width / grid->columns;
    // Over 5000 cells a row, a tile still holds one whole row.
    int perTile = kCellsPerTile / grid->stride;
    if (perTile < 1)
        perTile = 1;
    grid->rowsPerTile = perTile < rows ? perTile : rows;
    grid->cellCount = rows * grid->stride;
    grid->cellsPerTile = grid->stride * grid->rowsPerTile;
    grid->tileCount = (grid->cellCount + grid->cellsPerTile - 1) / grid->cellsPerTile;
    return 0;
}

void SrfFreeLayers(TrackSurface* surface)
{
    for (SurfaceGrid& grid : surface->grids) {
        MemFree(grid.rowLimits);
        grid.rowLimits = nullptr;
    }
}
