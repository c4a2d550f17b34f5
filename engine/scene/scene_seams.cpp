// 3D scene until it is built: nothing to render, no statistics.
#include "engine/scene/scene_seams.h"

void CamInit() {}

void CamShutdown() {}

int ScnGetMainView(int* timeMs)
{
    *timeMs = 0;
    return 0;
}

void ScnRenderFrame(int) {}

int ScnEnableStats(int)
{
    return 0;
}

int ScnQueryStats(int*, int[3], int*, int*, int[3])
{
    return 1;
}

void FxPartUpdateAll(int) {}

void RainUpdateAll(int) {}
