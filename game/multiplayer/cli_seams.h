// What the multiplayer client calls in modules not built yet, by the names
// their owners give them: the rider and bike presentation (Bgfx, Rdr), the
// on-track display (Tsc, Hud) and particles (Pfx). The bodies in
// cli_seams.cpp are the least that lets the client run; the owners replace
// them and take the declarations.
#pragma once

#include <cstdint>

#include "game/multiplayer/mp_records.h"
#include "game/multiplayer/srv_records.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/pfx.h"
#include "game/presentation/preload.h"
#include "game/replay/rpl_stream.h"
#include "game/shell/start_seams.h"

// ---- Rider and bike presentation ----------------------------------------------

int BgfxCreateBike(BikeGfx* gfx, int bikeIndex, const char* bikePaint, const char* rider, const char* helmet,
                   const char* helmetPaint, const char* suitPaint, const char* ridingStyle, int partMask);
int RdrCreateSlotVisual(BikeGfx* gfx, int bikeIndex, const char* rider, const char* helmet, const char* ridingStyle,
                        int partMask);
int RdrCreateStandFromCache(StandModel* stand, int standIndex, int bikeIndex);
int RdrFree(BikeGfx* gfx);

// ---- On-track display -----------------------------------------------------------

int TscLoad(int trackIndex, int flags, int condition, int gridCount, const void* gridSlots, const char* trackPaint);
int TscApplyAmbience(int trackIndex, int condition);
int TscSetSceneParams(float windSpeed, float windDirection);
// The view the on-track display shows: the viewed rider's entity key and the
// on-board camera's head yaw in degrees.
struct TscView {
    float cameraPose[16];
    int32_t viewedEntity;
    float headYaw;
};
extern TscView gTscView;
int TscFree();
// The exported surface layers for the scene's groove, marbles and wet look.
int TscSetSceneValueA(const uint8_t* bytes, const uint8_t* rowFlags);
int TscSetSceneValueB(const uint8_t* bytes, const uint8_t* rowFlags);
int TscSetRainEffect(float level, const uint8_t* bytes, const uint8_t* rowFlags);
// The fraction (0..1) of the sky covered above a point.
float TscIsUnderCover(const float* position);
int HudFreeDashboard();
// The racing line the local bike follows for its aids; 0 none.
int TscGetRacingLine();
int HudLoadPitboard();
// The local rider's dashboard events.
int HudOnLapStart();
int HudOnLap();
int HudOnSplit(int split, float time);
