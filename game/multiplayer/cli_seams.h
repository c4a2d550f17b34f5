// What the multiplayer client calls in modules not built yet, by the names
// their owners give them: the rider and bike presentation (Bgfx, Rdr), the
// on-track display (Tsc, Hud), particles (Pfx), replays and trainers (Rpl,
// Trr). The bodies in cli_seams.cpp are the least that lets the client run;
// the owners replace them and take the declarations. The client's own race
// data, log, chat and poll entries are declared here too, beside the join's.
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
// 1 while particles stand still (a paused replay).
int PfxIsFrozen();
int HudFreeDashboard();
// The racing line the local bike follows for its aids; 0 none.
int TscGetRacingLine();
int HudLoadPitboard();
// The local rider's dashboard events.
int HudOnLapStart();
int HudOnLap();
int HudOnSplit(int split, float time);

// ---- Replays and trainers ----------------------------------------------------------

// 1 when the recording no longer needs the rider's row (stage 0 or 1).
int RplRiderEnded(int row, int stage);
// A completed lap of the local rider for a running trainer recording.
int TrrTakeLap(float lapTime);
int TrrSave();
int TrrStart();
int TrrRecordFrame();
int TrrStop();

// ---- The client frame, race data, log, chat and polls ------------------------------

// The client's copy of the event weather (race-data class 9).
extern EventWeather gCliEventWeather;

// Appends a line to the message log; a system line has an empty name. 0.
int CliLogMessage(const char* name, const char* text, int colour);
int CliLeaveWorld();
// Handler of a race-data game message: queued while the world loads, else
// applied. 0.
int CliDispatchRaceData();
// The weather of a session (negative: the current one) of a testing day or
// race weekend; null for any other event kind.
const SessionWeather* CliWeatherForSession(int session);
// Race notifications, each on its payload record. 0.
int CliOnLap(const void* payload);
int CliOnLapStart(const void* payload);
int CliOnSplit(const void* payload);
int CliOnSpeed(const void* payload);
int CliOnSession(const void* payload);
int CliOnSessionState(const void* payload);
int CliOnCommunication(const void* payload);
int CliOnEntryRemoved(const void* payload);
int CliOnEntryPitStall(const void* payload);
// Wheel 0 front, 1 rear; index 0..24 (others ignored); three wear bytes. 0.
int CliOnTyreSetWear(int wheel, int index, const uint8_t* bytes);
// Client id -1 is the server; 1 for an id not in the client list.
int CliHandleDisconnect(int clientId, int reason);
int CliShowMaxPingWarning();
int CliShowEjected();
int CliOnEntityData(int key);
int CliOnWorldDataTile(int row, int tile);
// The local rider's working setup (gLocalSetup) from a stored setup name,
// through the garage's name rules; the bike and the server get it. 0.
int CliLoadSessionSetup(const char* name);
// The default setup of the current session and its weather, loaded; clears
// the session-changed flag of gLocalSetup. 0.
int CliSwitchSessionSetup();
// Chat and shared-data ring entries (1 when the sender is not listed or the
// ring no longer holds the entry) and poll events (opened 1, closed 0).
int CliShowChat(int sequence);
int CliStoreSharedSetup(int sequence);
int CliShowPoll(int pollId, int opened);
