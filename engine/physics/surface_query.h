// Questions asked of a loaded track surface: the ground under a point, where
// on the track a point lies, the bumps of the ground, and the drag boxes an
// oriented box overlaps.
#pragma once

#include "engine/physics/track_surface.h"

// Builds the prepared box (frame, extents, inverse, world half-extents) of a
// drag box.
void SrfBoxPrepare(DragBox* box);
