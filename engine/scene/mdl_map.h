// MAP track files ("MAP" and the version-stamped "MP2"): materials, the main
// mesh and its groups, the instance's material slots, vegetation, the flat
// pass, the ground tree, the second mesh, the light volume, the layer source
// mesh and, for "MP2", the terrain.
#pragma once

#include "engine/scene/mdl_file.h"
#include "engine/scene/mdl_records.h"

// Oldest "MP2" version read.
constexpr int MDL_MP2_MIN_VERSION = 288;

// 0, or 1 with what was read left in the instance for MdlFreeModel. The
// caller has set the instance kind to 1.
int MdlReadMap(ModelInstance* instance, const char* path, const PaintList* paints);
int MdlReadMp2(ModelInstance* instance, MdlFile* file, const PaintList* paints);
// Blocks 2 to 16, shared by both forms.
int MdlReadTrackBody(ModelInstance* instance, MdlFile* file, const PaintList* paints);
// The boxes of the track's flat triangles, MDL_FLAT_BLOCK_TRIANGLES at a
// time, from its positions and triangles (indices checked below the vertex
// count): 0, or 1 when memory runs out.
int MdlMakeFlatBlocks(MapTrack* track);

// The vegetation block at the file position into *out: 0 read, 1 no groups
// (no vegetation), 2 a block that cannot be read.
int MdlTrackReadVegetation(TrackVegetation** out, MdlFile* file);
void MdlTrackFreeVegetation(MapTrack* track);
// The terrain block of an "MP2" file of version: 0 read, 1 refused.
int MdlTerrainRead(ModelInstance* instance, MdlFile* file, int version);
void MdlTerrainFree(ModelInstance* instance);
// GL objects of the terrain (1 without terrain) and of the file
// vegetation: made after loading and at context re-creation, deleted at
// context loss.
int MdlTerrainCreateBuffers(TrackTerrain* terrain);
int MdlTerrainReleaseBuffers(TrackTerrain* terrain);
void MdlTrackCreateVegetationBuffers(MapTrack* track);
void MdlTrackReleaseVegetationBuffers(MapTrack* track);
