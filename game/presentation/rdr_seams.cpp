// What the visual instance calls of the catalogue part builder, not built
// yet: the least body, a set without parts. Its owner replaces it here.
#include "game/presentation/rdr_visual.h"

int RdrBuildPartsFromCatalog(BikeGfx*, BgfxParts*, const BikeModelDesc*, const TyreModelDesc*, const char*, const char*,
                             const char*, int)
{
    return 0;
}
