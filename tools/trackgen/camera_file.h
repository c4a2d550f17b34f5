// The trackside camera file of a generated circuit ("<id>.tsc"): the camera
// sets of the description, each camera placed from its centre distance,
// lateral offset and height and aimed at the track, in the slash-key format
// the engine's cameras read.
#pragma once

#include "tools/trackgen/circuit.h"
#include "tools/trackgen/description.h"

#include <string>

// The text of "<id>.tsc"; empty when the description has no camera sets.
// 1 with a message when an arc camera does not start on an arc.
int TgnCameraText(const TgnDescription& desc, const TgnSurface& surface, std::string* text, std::string* error);
