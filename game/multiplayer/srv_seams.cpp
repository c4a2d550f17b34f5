#include "game/multiplayer/srv_seams.h"

#include <cstring>

#include "game/race/race_session.h"

// The race-data stream is written by the running server; nothing to send yet.
void SrvLiveEmitEntry(int) {}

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

// No replay recorder yet: no row.
int RplAddRider(int* row, const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                const char*, int)
{
    *row = -1;
    return 1;
}

int RplPutRiderStatus(int, int)
{
    return 0;
}

// No race notifications reach clients or the stream yet.
int SrvOnEventNotification(int, const void*)
{
    return 0;
}

void SrvLiveEmitEvent(const char*) {}

int SrvIsEventOver()
{
    return RaceSrvIsEventOver();
}
