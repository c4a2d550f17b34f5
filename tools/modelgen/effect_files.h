// Files of the effects that modelgen writes beside the models: WSS rain-drop
// surfaces cut from a scene's nodes, and plain TGA images for the effect
// textures (skid marks, smoke, flares, drops).
#pragma once

#include "tools/modelgen/model.h"

#include <cstdint>
#include <string>
#include <vector>

// A WSS file of one part per node, named after it: the node's triangles in
// the scene's model frame. The models face outward by (p2 - p0) x (p1 - p0);
// a WSS points (P1 - P0) x (P2 - P0) out of its rain side, so every triangle
// is written the other way round. 0, or 1 with a message for an unknown node.
int MdgWssBytes(const MdgScene& scene, const std::vector<std::string>& nodes, std::vector<uint8_t>* out,
                std::string* error);

// An uncompressed TGA of the image (24 or 32 bits, rows from the top).
std::vector<uint8_t> MdgTgaBytes(const MdgImage& image, int width, int height);
