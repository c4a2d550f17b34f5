// What a bike can hit beside the circuit: the boxes of the track's scene
// description (its modelgen.txt) that stand on the ground, at the sites the
// scene model places them, entered into the surface's object mesh so that
// the physics meets the same walls, posts and tyre stacks the picture shows.
#pragma once

#include "engine/core/maths.h"
#include "tools/trackgen/circuit.h"

#include <string>

// The frame of a site along the main line: x towards the positive lateral
// side, y up, at the main line's height plus height. False without a line.
bool TgnSiteFrame(const TgnSurface& surface, float distance, float lateral, float height, Mat4* out);

// Boxes whose bottom lies at most this high above their site reach a bike.
constexpr float TGN_SOLID_REACH = 1.5f;

// Reads the site and box lines of the scene description at path and adds
// every box a bike can reach to the object mesh (tyre stacks as tyres, the
// rest hard). A missing file adds nothing; 0, or 1 with a message for a
// line that does not read.
int TgnAddSolids(const std::string& path, TgnSurface* surface, std::string* error);
