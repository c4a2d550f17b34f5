// Read-only queries on a loaded track that the renderer makes without the
// physics: the ground under a point (the MAP file's ground tree, else the
// terrain) and the shade of the light volume's octree at a point.
#pragma once

#include "engine/core/maths.h"
#include "engine/scene/mdl_records.h"

// The ground nearest in height to y under (x, z): 1 with the surface point
// and its unit normal, 0 when there is none (outputs untouched). The terrain
// (may be null) is the last candidate and wins a tie.
int MdlGroundQuery(const MapTrack* track, const TrackTerrain* terrain, Vec3* outPoint, Vec3* outNormal, float x,
                   float y, float z);

// Shade in [0, 1] at a point: 0 without a light volume or outside its box.
float MdlLightVolumeSample(const LightVolume* volume, float x, float y, float z);

// Whether a light volume as read from a file can be sampled safely: cell
// counts and sizes positive, every child code within the nodes or the data,
// every node reached once from the root, every leaf's runs inside the data.
// A volume without nodes is valid.
bool MdlLightVolumeValid(const LightVolume* volume);

// Height of the terrain at (x, z): 0 inside its extent, 1 outside.
int MdlTerrainHeight(const TrackTerrain* terrain, float x, float z, float* outHeight);
