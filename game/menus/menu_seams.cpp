#include "game/menus/menu_seams.h"

int MenuShowroomSetInput(int)
{
    return 0;
}

int MenuShowroomHandleInput(int)
{
    return 0;
}

int RsuTrackInfoPitProc(int, int, int, const char*)
{
    return 0;
}

int RsuFillTrackInfo(int, const char*, const char*)
{
    return 0;
}
