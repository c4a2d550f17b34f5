#include "game/multiplayer/srv_seams.h"

#include <cstring>

// No particle systems yet: a rider has no emitters to set up or remove.
int RdrInitEmitters(RiderEmitters* emitters, int)
{
    std::memset(emitters, 0, sizeof *emitters);
    return 1;
}

int RdrLoadExhaust(RiderEmitters*, const char*)
{
    return 0;
}

int RdrRemoveEmitters(RiderEmitters* emitters)
{
    std::memset(emitters, 0, sizeof *emitters);
    return 0;
}

int PfxUpdateSlot(RiderEmitters*, const void*, float)
{
    return 0;
}
int PfxUpdateContacts(int, const void*)
{
    return 0;
}
int PfxUpdateAll(float)
{
    return 0;
}

int PfxFreeAll()
{
    return 0;
}
