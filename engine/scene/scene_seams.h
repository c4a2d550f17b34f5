// 3D scene as the engine's start-up, main loop, frame tick and shutdown
// call it, by the names the subsystem gives them. Until the subsystem is
// built these land on the least bodies beside this header, which do just
// enough for the engine to start, run and stop; the subsystem's own sources
// replace both.
#pragma once

#include "engine/scene/scn_cull.h"

// The network adapters advance every particle system and rain surface by ms
// with each network tick.
void FxPartUpdateAll(int ms);
void RainUpdateAll(int ms);

// Flare sets of the effects, created by light files for their spot lights.
// A point: position, unit facing normal, size (28 bytes, as the effects keep
// it).
struct FlarePoint {
    float position[3];
    float normal[3];
    float size;
};
static_assert(sizeof(FlarePoint) == 28, "flare point record");
int FxFlareCreate(int* outSet, int pointCount, const char* texturePath);
int FxFlareSetPoints(int set, const FlarePoint* points);
int FxFlareDelete(int set);

struct MapTrack;
struct ModelInstance;
struct SceneView;
// Cube render textures: renders those marked for refresh.
void ScnRenderCubeTexture(int index);
