// 3D scene as the engine's start-up, main loop, frame tick and shutdown
// call it, by the names the subsystem gives them. Until the subsystem is
// built these land on the least bodies beside this header, which do just
// enough for the engine to start, run and stop; the subsystem's own sources
// replace both.
#pragma once

#include "engine/scene/scn_cull.h"

struct MapTrack;
struct ModelInstance;
struct SceneView;
struct TrackTerrain;
// The ground of a track (or its terrain, when given) under (x, z), nearest
// to the reference height y: 1 with the point and its normal, 0 when there
// is none (outputs untouched).
int MdlGroundQuery(const MapTrack* track, const TrackTerrain* terrain, Vec3* outPoint, Vec3* outNormal, float x,
                   float y, float z);
// Rotating and wind-animated track objects of an instance at frame time t.
void MdlUpdateTrackObjects(ModelInstance* instance, int timeMs);
// Cube render textures: renders those marked for refresh.
void ScnRenderCubeTexture(int index);
