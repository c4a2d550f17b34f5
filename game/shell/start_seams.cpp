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
