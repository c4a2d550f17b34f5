// The scene model of a track: a "MAP" file whose main mesh is the track's
// ground ribbon as trackgen builds it for the physics (so what is seen is what
// is ridden on), textured by surface class, plus the trackside objects of the
// track's description; the ribbon again as the untextured flat-pass mesh; and
// the ground tree the renderer's height query walks.
#pragma once

#include "tools/modelgen/description.h"
#include "tools/trackgen/circuit.h"

#include <cstdint>
#include <string>
#include <vector>

// Main and flat groups hold sections of at most this many ribbon triangles.
constexpr int MDG_SECTION_TRIANGLES = 1024;

// The site frame of MdgSiteFn for a circuit: context is the TgnSurface.
bool MdgTrackSite(const void* surface, float distance, float lateral, float height, Mat4* out);

// Builds the bytes of the MAP file from the circuit and the map's scene of
// the item (materials, textures, objects; the item's surface materials).
// 0, or 1 with a message (a surface class without a material).
int MdgMapBytes(const TgnSurface& surface, const MdgItem& item, const MdgEdfFile& map, std::vector<uint8_t>* out,
                std::string* error);
