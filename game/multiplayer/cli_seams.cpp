/*
 * Gives the multiplayer client empty bodies for its presentation and on-track display calls. Those
 * that create or free a visual or stand clear the caller's record to zeros, so it never holds
 * stale fields, and the rest do nothing. The int results are all 0, which the slot loading in
 * cli_slots.cpp takes as success.
 */
#include "game/multiplayer/cli_seams.h"

#include <cstring>

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_world.h"
#include "game/shell/server_data.h"
#include "interface/engine_call.h"

// ---- Presentation: nothing is drawn yet, so nothing is created or freed. ----

int BgfxCreateBike(BikeGfx* gfx, int, const char*, const char*, const char*, const char*, const char*, const char*, int)
{
    std::memset(gfx, 0, sizeof *gfx);
    return 0;
}
int RdrCreateSlotVisual(BikeGfx* gfx, int, const char*, const char*, const char*, int)
{
    // With 0 returned, LoadSlotVisual takes its first branch, so visualState ends as 1 for a light
    // load and 0 otherwise.
    std::memset(gfx, 0, sizeof *gfx);
    return 0;
}
int RdrCreateStandFromCache(StandModel* stand, int, int)
{
    std::memset(stand, 0, sizeof *stand);
    return 0;
}
int RdrFree(BikeGfx* gfx)
{
    std::memset(gfx, 0, sizeof *gfx);
    return 0;
}

// ---- On-track display: no scene, no racing line, no pit board. ----

int TscLoad(int, int, int, int, const void*, const char*)
{
    return 0;
}
int TscApplyAmbience(int, int)
{
    return 0;
}
int TscSetSceneParams(float, float)
{
    return 0;
}
TscView gTscView;
int TscSetSceneValueA(const uint8_t*, const uint8_t*)
{
    return 0;
}
int TscSetSceneValueB(const uint8_t*, const uint8_t*)
{
    return 0;
}
int TscSetRainEffect(float, const uint8_t*, const uint8_t*)
{
    return 0;
}
float TscIsUnderCover(const float*)
{
    return 0.0f;
}
int TscFree()
{
    return 0;
}
int HudFreeDashboard()
{
    return 0;
}
int TscGetRacingLine()
{
    return 0;
}
int HudLoadPitboard()
{
    return 0;
}

int HudOnLapStart()
{
    return 0;
}
int HudOnLap()
{
    return 0;
}
int HudOnSplit(int, float)
{
    return 0;
}
