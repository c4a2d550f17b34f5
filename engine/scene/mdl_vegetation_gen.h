// Generated vegetation: sprites scattered at run time over the track's layer
// source mesh, thinned by a byte grid aligned with the centre line that the
// game refreshes while riding. The game uses it for the marbles, the rubber
// debris off the racing line. The sprites face the camera, are unlit and
// alpha-blended, and come from the shared generation of mdl_vegetation.h.
#pragma once

#include "engine/scene/mdl_vegetation.h"

#include <cstdint>

struct GeneratedVegetation {
    int built;
    int32_t triangleCount;
    VegetationTriangle* triangles; // in tree order; U across, V along the line
    int32_t nodeCount;
    VegetationNode* nodes; // one triangle a leaf
    float maxDensity, height, heightVariation, width, widthVariation;
    int32_t textureWidth, textureHeight;
    uint8_t* pixels; // RGBA, rows bottom first
    unsigned int texture;
    int32_t innerColumns, columns, rows, tileRows, tileCount;
    uint8_t* grid;     // rows x columns, row = a slice of the centre line
    MeshBuffer buffer; // 4000 vertices of position and UV
};

// EC_MDL_TRACK_GENERATE_VEGETATION: builds the instance's generated
// vegetation over its layer source mesh with the grid description the layer
// mesh got. 1 when the instance has no track, or as MdlVegetationBuild.
int MdlTrackGenerateVegetation(int instance, int segmentCount, const float* segments, float lateralMin,
                               float lateralMax, int columns, int rows, int tileRows, const char* path);
// 0 built; 1 when built already, for a segment, column or row count of 0,
// a layout that cannot be laid (as the layer mesh refuses it) or a parameter
// file that does not open (the vegetation stays off).
int MdlVegetationBuild(GeneratedVegetation* vegetation, int vertexCount, const float* positions, int triangleCount,
                       const int32_t* triangles, int segmentCount, const float* segments, float lateralMin,
                       float lateralMax, int columns, int rows, int tileRows, const char* path);
// EC_MDL_TRACK_SET_WORLD_DATA: rows x columns bytes of density (the
// physics' marbles grid); flags one byte per tile, null for every tile. 1
// when the instance has no track or nothing is built.
int MdlTrackSetWorldData(int instance, const uint8_t* grid, const uint8_t* tileFlags);
int MdlVegetationSetGrid(GeneratedVegetation* vegetation, const uint8_t* grid, const uint8_t* tileFlags);

// Buffer and texture: made at build and at context re-creation, deleted at
// context loss; everything freed with the track.
void MdlVegetationCreateBuffers(GeneratedVegetation* vegetation);
void MdlVegetationReleaseBuffers(GeneratedVegetation* vegetation);
void MdlVegetationFree(MapTrack* track);

// Draws the sprites in the view: 0, or 1 when not built.
int MdlVegetationDraw(GeneratedVegetation* vegetation, SceneView* view);
// The density test: the grid at the sprite's row and column lets it through
// when the random byte is below it.
int VegGridKeeps(const GeneratedVegetation* vegetation, float u, float v, uint32_t randomByte);
// Near and far for a field of view in degrees.
void VegGeneratedDistances(float fovDegrees, float* outNear, float* outFar);
