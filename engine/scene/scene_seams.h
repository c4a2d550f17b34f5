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
