// Ground beyond the ribbon: the infield inside the circuit and a wide margin
// around it, so that a bike or rider leaving the verges still finds grass.
#pragma once

#include "tools/trackgen/circuit.h"

#include <string>
#include <vector>

// The ribbon's two outer edges, one vertex index per row, in the order of
// the rows around the circuit.
struct TgnRibbonEdges {
    std::vector<int32_t> side[2];
};

// Fills the area inside the ribbon and between it and a rectangle margin
// metres beyond it with grass triangles built on the ribbon's own edge
// vertices (no new vertex along the seam). 0, or 1 with a message when an
// edge does not close into a simple loop.
int TgnFillGround(const TgnRibbonEdges& edges, float margin, int32_t cls, int32_t zone, TgnSurface* out,
                  std::string* error);
