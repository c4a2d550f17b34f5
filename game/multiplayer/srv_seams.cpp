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

// No replay recording yet: marks, frames and particles go nowhere.
int RplOpenLapMark(int* mark, int, int)
{
    *mark = -1;
    return 0;
}
int RplCloseMark(int, int, int)
{
    return 0;
}
int RplMarkSession(int)
{
    return 0;
}
int RplGetClock(int* first, int* current)
{
    *first = *current = 0;
    return 0;
}
// Nothing recorded: a departed rider's timing rows have ended at once, so
// the client frees his slot.
int RplRiderTimingEnded(int)
{
    return 1;
}
int RplClearRider(int)
{
    return 0;
}
int RplPutGroove(const uint8_t*, const uint8_t*)
{
    return 0;
}
int RplPutMarbles(const uint8_t*, const uint8_t*)
{
    return 0;
}
int RplPutWetness(float, const uint8_t*, const uint8_t*)
{
    return 0;
}
int RplPutSession(int, int, int, int, int, int)
{
    return 0;
}
int RplPutSessionData(int, int, const int32_t*)
{
    return 0;
}
int RplPutValue7(int)
{
    return 0;
}
int RplPutWeather(int, float, float)
{
    return 0;
}
int RplPutRiderTiming(int, float, int, float, int, int, float, float, int, int, int, int)
{
    return 0;
}
int RplPutRiderValue(int, int)
{
    return 0;
}
int RplEncodeRider(int, int, const void*)
{
    return 0;
}
int RplPutRiderExtra(int, const void*)
{
    return 0;
}
int RplPutArray21(const void*, int)
{
    return 0;
}
int RplMarkSpan(int, int, int, int)
{
    return 0;
}
int RplFlushRiders()
{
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

// No replay recorder yet: no stream to define, fill, save or drop.
int RplDefine(int, const float*, const float*, const char*, const char*, int, int, int, int, int, int, const char*,
              float)
{
    return 0;
}
int RplSetGridSlots(int, const float*)
{
    return 0;
}
int RplSetPitBoardSlots(int, const float*)
{
    return 0;
}
int RplSetTrackValues(float, const float*, float)
{
    return 0;
}
int RplPutEventKind(int)
{
    return 0;
}
int RplReset()
{
    return 0;
}
int RplSave(const char*, int, int)
{
    return 0;
}
int PfxFreeAll()
{
    return 0;
}
