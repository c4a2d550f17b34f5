#include "game/menus/menu_seams.h"

int MenuShowroomSetInput(int)
{
    return 0;
}

int MenuShowroomHandleInput(int)
{
    return 0;
}

int RdrHide(BikeGfx*)
{
    return 0;
}

int RdrClearHidden(BikeGfx*)
{
    return 0;
}

int RdrUpdate(BikeGfx*, const BikeTelemetry*, int, const void*, int, int)
{
    return 0;
}

int RdrStartSounds(BikeGfx*, float, float)
{
    return 1;
}

int RdrStopSounds(BikeGfx*)
{
    return 1;
}

int RdrSetListener(const float*, const float*)
{
    return 0;
}

int RdrPlaceStand(StandModel*, const float*, const float*)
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
