// Loading a model file into an instance (MAP track, EDF scene or HRC level
// list, with paint files), finishing it, and freeing what it holds.
#pragma once

#include "engine/scene/mdl_records.h"

// 0, or 1 with what was read left in the instance for MdlFreeModel. paints
// is a '|'-separated list of paint files (may be null).
int MdlLoadFile(ModelInstance* instance, const char* path, const char* scene, const char* paints, int noLayers);
// Finishes a loaded instance (bounds, mirrors, buffers): the instances' part.
void MdlPostLoad(ModelInstance* instance);
// Frees the slots, levels and track data of an instance and zeroes them.
void MdlFreeModel(ModelInstance* instance);
// Frees the flat-pass part of a track record.
void MdlTrackFree(MapTrack* track);
// The HRC level list of path: up to MDL_MAX_LODS (file path, scene, switch)
// triples; 1 when the list does not open.
struct MdlHrcLevel {
    char path[MDL_PATH_SIZE];
    char scene[MDL_PATH_SIZE];
    float switchDistance;
};
int MdlReadHrc(const char* path, MdlHrcLevel* levels, int* count);
// Maps each node of a later level to the 0-based level-0 node of its name.
void MdlBuildNodeMap(const ModelLod* level0, ModelLod* lod);
// The text after the last '.', or "".
const char* MdlExtension(const char* path);
