// Writes what trackgen builds: "TRP" and "TRH" surface files with their
// trailers, and the track folder's INI that the track catalogue reads.
#pragma once

#include "tools/trackgen/circuit.h"
#include "tools/trackgen/description.h"

#include <cstdint>
#include <string>
#include <vector>

// The bytes of a "TRP" file: body, then an "EXT" trailer with the extra
// centre lines and their grids when any extra line is present, then an "EXT"
// trailer with the main grid.
std::vector<uint8_t> TgnTrpBytes(const TgnSurface& surface);
// The bytes of a "TRH" file: height grid, patches, the mesh part, the main
// grid, and an "EXT" trailer when any extra line is present.
std::vector<uint8_t> TgnTrhBytes(const TgnSurface& surface);

// The track INI: [info] name, short_name, length; [ui] pic, pic_info.
std::string TgnIniText(const TgnDescription& desc, float length);

// Writes bytes to a file, creating its folder; 0, or 1 with a message.
int TgnWriteFile(const std::string& path, const void* data, size_t size, std::string* error);
