// Calls the race server makes into modules not built yet (the rider
// presentation's particles), by the names their owners give them. The
// bodies in srv_seams.cpp do nothing; the owning modules replace them.
#pragma once

#include <cstdint>

#include "game/multiplayer/srv_records.h"
#include "game/replay/rpl_stream.h"

// A rider's wheel and exhaust particle emitters (rider presentation).
struct RiderEmitters {
    int32_t handles[8];
};
// 0, or 1 when the catalogue gives the bike no emitters of its own.
int RdrInitEmitters(RiderEmitters* emitters, int bikeIndex);
int RdrLoadExhaust(RiderEmitters* emitters, const char* bikeFolder);
int RdrRemoveEmitters(RiderEmitters* emitters);

// Particles of a dedicated server's recording (rider presentation).
int PfxUpdateSlot(RiderEmitters* emitters, const void* riderState, float seconds);
int PfxUpdateContacts(int count, const void* summaries);
int PfxUpdateAll(float seconds);

int PfxFreeAll();
