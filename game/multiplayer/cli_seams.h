// What the multiplayer client calls in modules not built yet, by the names
// their owners give them: the rider and bike presentation (Bgfx, Rdr), the
// on-track display (Tsc, Hud), replays and trainers (Rpl, Trr), and the
// client's frame, race data, message log, chat and polls that come next.
// The bodies in cli_seams.cpp are the least that lets the client join and
// build its world; the owners replace them and take the declarations.
#pragma once

#include <cstdint>

#include "game/multiplayer/mp_records.h"
#include "game/multiplayer/srv_seams.h"
#include "game/shell/start_seams.h"

// ---- Rider and bike presentation ----------------------------------------------

// A rider's visual instance; its handles belong to the presentation.
struct BikeGfx {
    int32_t handles[8];
    int32_t rainEffect;
};
// A paddock stand's visual instance.
struct StandGfx {
    int32_t handles[2];
};

int BgfxPreloadBike(int bikeIndex, int forStand);
int BgfxPreloadRider(int index, int flags);
int BgfxPreloadAnimations(int index);
int BgfxPreloadHelmet(int index);
int BgfxPreloadStand(int index);
int BgfxCreateBike(BikeGfx* gfx, int bikeIndex, const char* bikePaint, const char* rider, const char* helmet,
                   const char* helmetPaint, const char* suitPaint, const char* ridingStyle, int partMask);
int BgfxCreateStand(StandGfx* gfx, int standIndex, int bikeIndex, const char* bikePaint);
int BgfxFreeModelPair(BikeGfx* gfx);
int RdrCreateSlotVisual(BikeGfx* gfx, int bikeIndex, const char* rider, const char* helmet, const char* ridingStyle,
                        int partMask);
int RdrApplyPaints(BikeGfx* gfx, const char* bikePaint, const char* helmetPaint, const char* suitPaint);
int RdrApplyStaticPaint(StandGfx* gfx, const char* bikePaint);
int RdrCreateStandFromCache(StandGfx* gfx, int standIndex, int bikeIndex);
int RdrLoadExhaustStatic(int bikeIndex);
int RdrFree(BikeGfx* gfx);

// ---- On-track display -----------------------------------------------------------

int TscLoad(int trackIndex, int flags, int condition, int gridCount, const void* gridSlots, const char* trackPaint);
int TscApplyAmbience(int trackIndex, int condition);
int TscSetSceneParams(float windSpeed, float windDirection);
// The racing line the local bike follows for its aids; 0 none.
int TscGetRacingLine();
int HudLoadPitboard();

// ---- Replays and trainers ----------------------------------------------------------

// 1 when the recording no longer needs the rider's row (stage 0 or 1).
int RplRiderEnded(int row, int stage);

// ---- The client frame, race data, log, chat and polls ------------------------------

// The client's copy of the event weather (race-data class 9).
extern EventWeather gCliEventWeather;
// Set when a session begins, cleared when its default setup was considered.
extern int gCliSessionSetupPending;
// The setup now loaded and the six session defaults, 100 bytes each.
extern char gSessionSetupNames[7][100];

int CliLogMessage(const char* name, const char* text, int colour);
int CliLeaveWorld();
int CliDispatchRaceData();
const SessionWeather* CliWeatherForSession(int session);
int CliOnTyreSetWear(int wheel, int index, const uint8_t* bytes);
int CliOnEntryPitStall(const void* payload);
int CliOnLap(const void* payload);
int CliOnLapStart(const void* payload);
int CliOnSplit(const void* payload);
int CliOnSpeed(const void* payload);
int CliOnSession(const void* payload);
int CliOnSessionState(const void* payload);
int CliOnCommunication(const void* payload);
int CliOnEntryRemoved(const void* payload);
int CliHandleDisconnect(int clientId, int reason);
int CliShowMaxPingWarning();
int CliShowEjected();
int CliOnEntityData(int key);
int CliOnWorldDataTile(int row, int tile);
int CliShowChat(int sequence);
int CliStoreSharedSetup(int sequence);
int CliShowPoll(int pollId, int opened);
