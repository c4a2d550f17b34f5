// The two pictures a track's INI names for the menus, drawn from the
// circuit's ground: "pic", a plan of the surfaces coloured by class, and
// "pic_info", the map: the track and the pit lane over a plain ground with
// the start line across. Both are seen from above, north (+z) up, the
// circuit's asphalt fitted with a margin; written as uncompressed TGA.
#pragma once

#include "tools/trackgen/circuit.h"

#include <cstdint>
#include <vector>

// RGB rows from the top, width x height x 3 bytes.
struct TgnPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// The plan of the ground's surfaces.
TgnPicture TgnPlanPicture(const TgnSurface& surface, int width, int height);
// The map: track asphalt light, the pit lane amber, the start line red
// across the main line at startDistance (the timing line's).
TgnPicture TgnMapPicture(const TgnSurface& surface, float startDistance, int width, int height);
// A 24-bit uncompressed TGA of the picture (rows stored bottom up).
std::vector<uint8_t> TgnTgaBytes(const TgnPicture& picture);
