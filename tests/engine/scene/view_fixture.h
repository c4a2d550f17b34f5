// A scene view as the game sets one up, for the frame and overlay tests.
#pragma once

#include "engine/scene/scn_view.h"

#include <gtest/gtest.h>

// A full-window view through a new 60-degree camera (at the origin looking
// along +z until moved); the camera's handle.
inline int AddFullView(float nearDistance, float farDistance)
{
    int v = -1, c = 0;
    EXPECT_EQ(ScnViewCreate(&v), 0);
    EXPECT_EQ(ScnCameraCreate(&c), 0);
    ScnViewSetCamera(v, c);
    ScnViewSetViewport(v, 0, 1, 0, 1, nearDistance, farDistance);
    ScnCameraSetFov(c, 60);
    return c;
}
