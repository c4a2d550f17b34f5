#include "game/shell/start_seams.h"

PasswordPageServer gPasswordPageServer;

int HudBuildDashList()
{
    return 0;
}

int HudFreeDashList()
{
    return 0;
}

// No bike record caches a model or a sound until the presentation is built.
int BgfxReleaseCatalog(int, const char*, const char*)
{
    return 0;
}
