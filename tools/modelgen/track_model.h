// The scene model of a track: a "MAP" file whose main mesh is the track's
// ground ribbon as trackgen builds it for the physics (so what is seen is what
// is ridden on), textured by surface class, plus the trackside objects of the
// track's description; the ribbon again as the untextured flat-pass mesh; and
// the ground tree the renderer's height query walks.
#pragma once

#include "tools/modelgen/description.h"
#include "tools/trackgen/circuit.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Main and flat groups hold sections of at most this many ribbon triangles.
constexpr int MDG_SECTION_TRIANGLES = 1024;

// The site frame of MdgSiteFn for a circuit: context is the TgnSurface.
bool MdgTrackSite(const void* surface, float distance, float lateral, float height, Mat4* out);

// The light volume block: an octree over the box whose leaves hold
// run-length-coded shade bytes (child codes: 0 none, 1 + node index, or
// 1 + (0x1000000 | data offset) for a leaf). No nodes: full light.
struct MdgLightVolume {
    float boxMin[3] = {}, boxMax[3] = {};
    int32_t cells[3] = {};
    float cellSize[3] = {};
    std::vector<std::array<int32_t, 8>> nodes;
    int32_t root = 0;
    std::vector<uint8_t> data;
};
std::vector<uint8_t> MdgLightVolumeBytes(const MdgLightVolume& volume);

// The track's object list (".scr"): its objects at their nodes' origins and
// its texture animations; empty when the item has neither.
std::string MdgObjectListText(const MdgItem& item, const MdgEdfFile& map);

// Builds the bytes of the MAP file from the circuit and the map's scene of
// the item (materials, textures, objects; the item's surface materials).
// 0, or 1 with a message (a surface class without a material). The
// vegetation block goes in as given (MdgVegetationBytes); none without.
int MdgMapBytes(const TgnSurface& surface, const MdgItem& item, const MdgEdfFile& map, std::vector<uint8_t>* out,
                std::string* error, const MdgLightVolume* light = nullptr,
                const std::vector<uint8_t>* vegetation = nullptr);
