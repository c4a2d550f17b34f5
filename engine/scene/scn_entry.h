// The 3D scene as the engine's start-up, main loop, frame tick and shutdown
// call it.
#pragma once

#include "engine/scene/scn_cull.h"

struct MapTrack;
struct ModelInstance;
struct SceneView;
