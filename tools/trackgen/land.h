// The land around a circuit: one height grid that both the physics and the
// picture use. It covers the ribbon's bounds plus a margin, infield included;
// it meets the ribbon's outer edges without a step, lies a little below the
// ribbon beneath it and eases into low hills away from it. The physics gets
// it as grass triangles of the ground mesh, the scene model as a terrain of
// the same 16-bit samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TgnSurface;

// The ribbon's two outer edges, one vertex index per row, in the order of
// the rows around the circuit.
struct TgnRibbonEdges {
    std::vector<int32_t> side[2];
};

struct TgnLand {
    int32_t columns = 0, rows = 0;
    float originX = 0, originY = 0, originZ = 0;
    float sizeX = 0, sizeZ = 0;
    float heightScale = 0; // a sample s lies at s x scale / 65535 + origin y
    int32_t patchSize = 0; // samples per patch side
    int32_t patchesX = 0, patchesZ = 0;
    std::vector<uint16_t> samples; // rows x columns, row-major
    std::vector<uint8_t> gravel;   // per sample: under a gravel trap
    // Where TgnAddLand put the land's vertices in the ground mesh (its
    // triangles use those alone), -1 before.
    int32_t firstVertex = -1;
};

// Land cells per patch side and metres per cell.
constexpr int TGN_LAND_PATCH_CELLS = 32;
constexpr float TGN_LAND_CELL = 8;
// Grass beyond the ribbon's bounds (m).
constexpr float TGN_LAND_MARGIN = 300;
// How far below the ribbon the land lies under its middle (m).
constexpr float TGN_LAND_BELOW = 0.15f;

// Computes the land of the ribbon in surface (its triangles and the rows'
// outer edges); 0, or 1 with a message.
int TgnBuildLand(const TgnSurface& surface, const TgnRibbonEdges& edges, TgnLand* out, std::string* error);

// Height of sample (column, row), decoded as the terrain decodes it.
float TgnLandSample(const TgnLand& land, int32_t column, int32_t row);

// Adds the land's cells to the ground mesh as two triangles each of class
// cls and zone, split along the terrain's diagonal (from (column, row + 1)
// to (column + 1, row)), and records in land where its vertices went.
void TgnAddLand(TgnLand& land, int32_t cls, int32_t zone, TgnSurface* out);
