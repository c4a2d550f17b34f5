// The vegetation of the demo content: picture strips of four sprites (grass
// tufts, low bushes, rubber marbles) drawn by hand in code, and the MAP
// file's vegetation groups laid on a circuit's grass verges from the
// description's "plants" lines. The writer of the vegetation block and the
// tree builder serve the fuzz seeds too.
#pragma once

#include "tools/modelgen/model.h"
#include "tools/trackgen/circuit.h"

#include <cstdint>
#include <string>
#include <vector>

struct MdgItem;
struct MdgEdfFile;

// A "plants" line of a track's description:
//   plants PICTURES DENSITY HEIGHT HEIGHT_DIFF WIDTH WIDTH_DIFF FROM TO [maps]
// PICTURES is a strip kind ("grass" or "bush"); FROM and TO are metres
// across each grass verge from its track-side edge, negative ones from its
// outer edge; "maps" adds a colour map and a density map.
struct MdgPlants {
    std::string pictures;
    float density = 0, height = 0, heightDiff = 0, width = 0, widthDiff = 0;
    float from = 0, to = 0;
    bool maps = false;
};
// 0, or 1 with a message.
int MdgParsePlants(const std::vector<std::string>& words, MdgPlants* out, std::string* error);

// Four pictures side by side (width x height, RGBA, rows from the top, the
// plants' feet on the bottom row): "plants KIND SEED" with KIND grass, bush
// or marbles. 0, or 1 with a message.
int MdgDrawSpriteStrip(MdgImage* image, int width, int height, const std::vector<std::string>& words,
                       std::string* error);

struct MdgVegTriangle {
    float corners[3][3]; // wound so that (c2 - c0) x (c1 - c0) points up
    float u[3], v[3];
    uint32_t seed1, seed2;
};

struct MdgVegGroup {
    std::vector<MdgVegTriangle> triangles;
    std::vector<MeshNode> nodes; // node 0 the root, children 1-based
    float params[5] = {};        // density, height, height diff, width, width diff
    int32_t textureWidth = 0, textureHeight = 0;
    MdgImage texture; // RGBA, rows from the top
    int32_t colourWidth = 0, colourHeight = 0;
    std::vector<uint8_t> colourMap; // RGBA
    int32_t densityWidth = 0, densityHeight = 0;
    std::vector<uint8_t> densityMap;
};

// Puts the group's triangles into tree order and builds the nodes over them
// (at most leafTriangles a leaf).
void MdgVegetationTree(MdgVegGroup* group, int leafTriangles);

// The vegetation block: group count, then each group as the MAP reader
// takes it (the texture packed, its rows turned bottom first).
std::vector<uint8_t> MdgVegetationBytes(const std::vector<MdgVegGroup>& groups);

// The groups of the item's "plants" lines over the circuit's grass verges,
// clear of the map's objects and the pit lane's side of its segment.
// 0, or 1 with a message.
int MdgVegetationGroups(const TgnDescription& desc, const TgnSurface& surface, const MdgItem& item,
                        const MdgEdfFile& map, std::vector<MdgVegGroup>* out, std::string* error);
