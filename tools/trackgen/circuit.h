// Builds the content of a track surface file from a description: the main
// centre line closed by its two solved straights, a ribbon of ground along it
// with a class and a zone per triangle, the pit lane as an extra centre line,
// the condition grid definitions and the ground's node tree. Also builds the
// small height-grid patch that the deformation tests ride on.
#pragma once

#include "engine/physics/track_surface.h"
#include "tools/trackgen/description.h"
#include "tools/trackgen/land.h"

#include <cstdint>
#include <string>
#include <vector>

struct TgnLine {
    bool present;
    float startX, startZ, startHeading;
    std::vector<CentreSegment> segments; // laid out by the engine's build
};

struct TgnGrid {
    float lateralMin, lateralMax;
    std::vector<float> rowLimits; // per row: min, max
};

struct TgnPatch {
    int32_t cls;
    float opacity;
    int32_t maskWidth, maskHeight;
    std::vector<uint8_t> mask;
};

// Everything a "TRP" or "TRH" file holds.
struct TgnSurface {
    float bounds[6];
    float mainFileLength;
    std::vector<TgnMaterial> materials;
    TgnLine lines[4]; // main line, sections 1..3
    TgnGrid grids[4];
    std::vector<float> vertices;    // x, y, z
    std::vector<int32_t> triangles; // three indices each
    std::vector<int32_t> classes;
    std::vector<int32_t> zones;
    std::vector<MeshNode> nodes;
    // Height grid ("TRH" only).
    int32_t columns, rows;
    std::vector<int16_t> heights;
    float sizeX, heightRange, sizeZ;
    float originX, originY, originZ;
    std::vector<TgnPatch> patches;
    // The land around a circuit, also in the ground mesh ("TRP" only).
    TgnLand land;
    // What a bike can hit beside the ground: three indices and a material
    // (0 hard, 2 tyres) per triangle.
    std::vector<float> objectVertices;
    std::vector<int32_t> objectTriangles;
    std::vector<int32_t> objectMaterials;
};

// Triangles per leaf of the ground's node tree.
constexpr int TGN_LEAF_TRIANGLES = 8;

// The built main line as the engine reads it, over a copy of its segments
// kept in storage (which must outlive the line).
CentreLine TgnLaidMainLine(const TgnSurface& surface, std::vector<CentreSegment>* storage);

// Builds the circuit; 0, or 1 with a message.
int TgnBuildCircuit(const TgnDescription& desc, TgnSurface* out, std::string* error);

// Signed lateral offset from the main line of the pit lane's middle at a
// main-line distance inside [leave, rejoin] (the lane beside its track edge
// at both ends); 0 without a pit lane.
float TgnPitLaneMiddle(const TgnDescription& desc, const TgnSurface& surface, float distance);

// Height of the main line at a centre distance as the description gives it:
// linear within each segment from the previous segment's end height.
float TgnCentreHeight(const TgnSurface& surface, float distance);

// The top of the ground at (x, z), walked through the node tree: the height
// and class of the highest ground triangle over that point (the ribbon where
// it lies, the land below it elsewhere). false where no ground lies there.
bool TgnGroundTop(const TgnSurface& surface, float x, float z, float* height, int32_t* cls);

// A 20 m x 15 m height grid, grass with a gravel area, crossed by a straight
// main line with a condition grid.
void TgnBuildTestPatch(TgnSurface* out);
