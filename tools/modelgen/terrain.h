// The terrain block of a track's scene model: the land's 16-bit samples as
// trackgen computes them (the physics has the same samples as triangles), cut
// into patches with a quadtree, and painted with soil, grass (off at the
// gravel traps) and sand layers. Also the small terrain over trackgen's
// height-grid test patch, on which the dig overlay is tested with the
// physics' own ruts.
#pragma once

#include "tools/trackgen/circuit.h"

#include <cstdint>
#include <string>
#include <vector>

// Version of the "MP2" files modelgen writes (repeat v present).
constexpr int32_t MDG_MP2_VERSION = 289;
// Levels of detail of the terrain's patches.
constexpr int32_t MDG_TERRAIN_LEVELS = 4;

struct MdgTerrainLayer {
    std::string name;
    std::vector<std::string> pattern; // texture words of MdgMakeImage
    std::vector<std::string> wet;     // a second frame for the wet track; empty: none
    float repeat;                     // over the whole terrain
    float thickness;
    std::vector<uint8_t> mask; // columns x rows, empty: none
};

// Plants of the terrain's own on one layer: sprites over square cells of
// cellSamples grid cells a side, thinned by a density map over the grid's
// cells (columns - 1 by rows - 1).
struct MdgTerrainPlants {
    int32_t layer = 0;
    float params[5] = {};              // density, height, height variation, width, width variation
    std::vector<std::string> pictures; // MdgDrawSpriteStrip's words
    int32_t cellSamples = 2;
    std::vector<uint8_t> density;
};

struct MdgTerrain {
    int32_t columns = 0, rows = 0;
    std::vector<uint16_t> samples;
    float sizeX = 0, sizeZ = 0, heightScale = 0;
    float originX = 0, originY = 0, originZ = 0;
    int32_t patchSize = 0, levels = 0;
    std::vector<MdgTerrainLayer> layers;
    int32_t version = MDG_MP2_VERSION; // 288 leaves out repeat v
    int32_t textureSize = 128;         // of the layers' textures
    std::vector<MdgTerrainPlants> plants;
    // Lightmaps baked from the sun (the direction towards it) for the patch
    // rows before lightmapRows, one DXT1 picture of a texel per cell each.
    int32_t lightmapRows = 0;
    float sun[3] = {0, 1, 0};
};

// A small terrain of 2 x 2 patches, two layers and a mask: the fuzz seed.
MdgTerrain MdgSeedTerrain();

// The land of a circuit as a terrain: soil, grass masked off at the gravel
// traps, sand there; tufts on the grass in clumps, off the gravel and away
// from under the ground mesh's ribbon (the land lies just below it).
MdgTerrain MdgLandTerrain(const TgnSurface& ground);
// The test patch's height grid as a terrain (samples + 32768): gravel under
// grass, the grass off where the gravel patch shows.
MdgTerrain MdgPatchTerrain(const TgnSurface& patch);

// The terrain block; 0, or 1 with a message.
int MdgTerrainBlock(const MdgTerrain& terrain, std::vector<uint8_t>* out, std::string* error);
// An "MP2" file made of a "MAP" file's bytes (body and, behind its "EXT"
// trailer, the layer source mesh) and a terrain block.
std::vector<uint8_t> MdgMp2Bytes(const std::vector<uint8_t>& map, const std::vector<uint8_t>& terrain);
// An "MP2" file of an empty track with only a terrain.
std::vector<uint8_t> MdgTerrainOnlyMp2(const std::vector<uint8_t>& terrain, int32_t version = MDG_MP2_VERSION);
