#include "game/menus/menu_seams.h"

int MenuShowroomSetInput(int)
{
    return 0;
}

int MenuShowroomHandleInput(int)
{
    return 0;
}

int TscStartAmbientSounds()
{
    return 0;
}

int TscStopAmbientSounds()
{
    return 0;
}

int TscUpdateBoards()
{
    return 0;
}

int TscUpdateFlagPostsFromRiders()
{
    return 0;
}
