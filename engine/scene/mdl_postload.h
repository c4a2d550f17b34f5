// Finishing a loaded instance: bounds, flags, root lists, planar mirrors
// and live screens found from their textures, uploads, baked lighting,
// buffers and the run-time fields of every chunk; and what the instance owns
// beyond what the readers filled.
#pragma once

#include "engine/scene/mdl_records.h"

void MdlBuildRootLists(ModelInstance* instance);
void MdlBuildMirrors(ModelInstance* instance);
// 1 for an instance without track data.
int MdlBuildLiveScreens(ModelInstance* instance);
// Sets instance, material, node, buffer, centre and facing of every chunk.
void MdlSetChunkFields(ModelInstance* instance);
// Frees what post-load made: render textures, own buffers, bump programs,
// live-screen rectangles, root lists.
void MdlFreeRuntime(ModelInstance* instance);
// Chunks the scene's draw list must hold for the instances made so far.
int MdlDrawListSize();
// Room for chunks made after loading (a track's layer mesh).
void MdlGrowDrawList(int chunks);
