// Parts of the 3D scene not built yet: cube render textures, particles, rain
// and flares.
#include "engine/scene/scene_seams.h"

void ScnRenderCubeTexture(int) {}

void FxPartUpdateAll(int) {}

void RainUpdateAll(int) {}

// Flare sets: only their slots, so that light files take and give them back;
// nothing is drawn.
static struct {
    int used[100];
} sFlareSeam;

int FxFlareCreate(int* outSet, int pointCount, const char*)
{
    *outSet = 0;
    if (pointCount < 0)
        return 1;
    for (int i = 0; i < 100; i++) {
        if (!sFlareSeam.used[i]) {
            sFlareSeam.used[i] = 1;
            *outSet = i + 1;
            return 0;
        }
    }
    return 1;
}

int FxFlareSetPoints(int set, const FlarePoint*)
{
    return set >= 1 && set <= 100 && sFlareSeam.used[set - 1] ? 0 : 1;
}

int FxFlareDelete(int set)
{
    if (set < 1 || set > 100 || !sFlareSeam.used[set - 1])
        return 1;
    sFlareSeam.used[set - 1] = 0;
    return 0;
}
