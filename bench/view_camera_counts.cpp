// What the scene view's rain slot holds after the visor's frame, for the
// view camera benchmark; apart because the engine's scene view header names
// its own camera record as the game's does.
#include "engine/scene/scn_view.h"

int BenchEffectCounts(int view, int slot, int* quads, int* segments)
{
    *quads = *segments = 0;
    if (view < 0 || view >= SCN_VIEW_COUNT || slot < 0 || slot > 1)
        return 1;
    *quads = gViews[view].effects[slot].quadCount;
    *segments = gViews[view].effects[slot].segmentCount;
    return 0;
}
