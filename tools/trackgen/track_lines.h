// Track lines of a generated circuit: lateral offsets from its main line at
// increasing centre distances, written as "TL " files into the track folder.
// The racing line, the way through the pit lane, the two edges of the racing
// area and the two edges of the track that the reset gates span.
#pragma once

#include "tools/trackgen/circuit.h"
#include "tools/trackgen/description.h"

#include <cstdint>
#include <string>
#include <vector>

struct TgnTrackLine {
    std::string file;          // "bestline.tl" ...
    std::vector<float> points; // pairs (centre distance, lateral offset)
};

// The six lines of a circuit that TgnBuildCircuit built from desc:
// "bestline.tl", "pitlane.tl" (the racing line where there is no pit lane),
// "minrace.tl", "maxrace.tl", "checkleft.tl" (negative side) and
// "checkright.tl". 0, or 1 with a message when the main line is empty.
int TgnBuildTrackLines(const TgnDescription& desc, const TgnSurface& surface, std::vector<TgnTrackLine>* out,
                       std::string* error);

// The racing line's offset at a centre distance: outside, apex, outside
// through every corner, held 1 m inside the asphalt.
float TgnRacingOffset(const TgnDescription& desc, const TgnSurface& surface, float distance);

// The track's edge on side 0 (negative, returned negative) or 1 at a centre
// distance in [0, lap): the asphalt and a kerb or painted band along it, as
// "checkleft.tl" and "checkright.tl" follow it.
float TgnTrackEdge(const TgnDescription& desc, const TgnSurface& surface, float distance, int side);

// The bytes of a "TL " file: "TL \0", int count, count x (float distance,
// float offset), little-endian.
std::vector<uint8_t> TgnTrackLineBytes(const TgnTrackLine& line);
