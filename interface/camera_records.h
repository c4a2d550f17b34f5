// What the engine's camera update gives the game module: the camera matrix
// (third axis = viewing direction, translation = position), field of view in
// degrees and velocity.
#pragma once

#include "engine/core/maths.h"

struct CameraView {
    Mat4 matrix;
    float fov;
    Vec3 velocity;
};
static_assert(sizeof(CameraView) == 80, "the game module's view record");
