#include "game/multiplayer/cli_seams.h"

#include <cstring>

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_world.h"
#include "game/shell/server_data.h"
#include "interface/engine_call.h"

// ---- Presentation: nothing is drawn yet, so nothing is created or freed. ----

int BgfxPreloadBike(int, int)
{
    return 0;
}
int BgfxPreloadRider(int, int)
{
    return 0;
}
int BgfxPreloadAnimations(int)
{
    return 0;
}
int BgfxPreloadHelmet(int)
{
    return 0;
}
int BgfxPreloadStand(int)
{
    return 0;
}
int BgfxCreateBike(BikeGfx* gfx, int, const char*, const char*, const char*, const char*, const char*, const char*, int)
{
    std::memset(gfx, 0, sizeof *gfx);
    return 0;
}
int BgfxCreateStand(StandGfx* gfx, int, int, const char*)
{
    std::memset(gfx, 0, sizeof *gfx);
    return 0;
}
int BgfxFreeModelPair(BikeGfx*)
{
    return 0;
}
int RdrCreateSlotVisual(BikeGfx* gfx, int, const char*, const char*, const char*, int)
{
    std::memset(gfx, 0, sizeof *gfx);
    return 0;
}
int RdrApplyPaints(BikeGfx*, const char*, const char*, const char*)
{
    return 0;
}
int RdrApplyStaticPaint(StandGfx*, const char*)
{
    return 0;
}
int RdrCreateStandFromCache(StandGfx* gfx, int, int)
{
    std::memset(gfx, 0, sizeof *gfx);
    return 0;
}
int RdrLoadExhaustStatic(int)
{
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
int TscGetRacingLine()
{
    return 0;
}
int HudLoadPitboard()
{
    return 0;
}

// ---- Replays: nothing is recorded, so a departed rider's rows end at once. ----

int RplRiderEnded(int, int)
{
    return 1;
}

// ---- The client frame, race data, log, chat and polls. ----

EventWeather gCliEventWeather;
int gCliSessionSetupPending;
char gSessionSetupNames[7][100];

int CliLogMessage(const char*, const char*, int)
{
    return 0;
}

// The world's engine objects go with their slots; the rest waits for the
// client frame's own leave.
int CliLeaveWorld()
{
    for (RiderSlot& s : gRiderSlots) {
        if (!s.inUse)
            continue;
        if (!s.remote && s.physicsBike)
            EngBikeDestroy(s.physicsBike);
        if (s.remote && s.bikePresent && s.remoteBike)
            EngBikeRemoteDestroy(s.remoteBike);
        if (s.standaloneBike)
            EngBikeStandaloneFree(s.standaloneBike);
    }
    CliClearSlots();
    CliFreeMismatches();
    CliFreeQueue();
    if (gCliHooter.voice)
        EngSndDeleteVoices(1, &gCliHooter.voice);
    if (gCliHooter.sample)
        EngSndDeleteSamples(1, &gCliHooter.sample);
    gCliHooter = CliHooter{};
    if (gCliGarageBike)
        EngBikeDestroy(gCliGarageBike);
    gCliGarageBike = 0;
    EngPhyWorldUnloadTrack(1);
    return 0;
}

// Routing only: what the world build needs queued, the weather and the
// mismatch rows; the immediate handlers are the client frame's.
int CliDispatchRaceData()
{
    int cls = 0, subtype = 0;
    static uint8_t payload[CLI_PAYLOAD_SIZE];
    std::memset(payload, 0, sizeof payload);
    if (EngNetClientGetGameMessage(&cls, &subtype, payload) != 0)
        return 0;
    const bool loading = gCliQueue.loading != 0;
    switch (cls) {
    case 1:
        CliReadServerData();
        CliQueueMessage(CLI_Q_TRACK, 0, 0, payload, 128);
        break;
    case 2:
        CliQueueMessage(CLI_Q_RACE_DATA, 0, 0, payload, 228);
        break;
    case 3:
        CliQueueMessage(CLI_Q_RACE_DATA, 1, 0, payload, 4);
        CliAppendLoadingPlan();
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
        static const int kinds[] = {2, 3, 4, 16, 5};
        CliQueueMessage(CLI_Q_RACE_DATA, kinds[cls - 4], subtype, payload, CLI_PAYLOAD_SIZE);
        break;
    }
    case 9:
        std::memcpy(&gCliEventWeather, payload, sizeof gCliEventWeather);
        break;
    case 10: {
        static const int kinds[] = {11, 10, 12, 13, 8, 9, 14, 15};
        static const int sizes[] = {40, 20, 20, 16, 228, 228, 40, 4};
        if (loading && subtype >= 1 && subtype <= 8)
            CliQueueMessage(CLI_Q_RACE_DATA, kinds[subtype - 1], 0, payload, sizes[subtype - 1]);
        break;
    }
    case 11:
        CliQueueMessage(CLI_Q_RACE_DATA, 33, 0, payload, 604);
        break;
    case 13:
        CliQueueMessage(CLI_Q_RACE_DATA, 34, 0, payload, 404);
        break;
    case 14:
        CliQueueMessage(CLI_Q_RACE_DATA, 31, 0, payload, 60);
        break;
    case 15:
        CliQueueMessage(CLI_Q_RACE_DATA, 32, 0, payload, 404);
        break;
    case 12:
        if (loading)
            CliQueueMessage(CLI_Q_RACE_DATA, 30, 0, payload, 8);
        break;
    case 16:
    case 17:
        if (loading)
            CliQueueMessage(CLI_Q_TYRE_WEAR, cls - 16, subtype, payload, 3);
        break;
    case 18:
        CliAddMismatch(payload);
        break;
    default:
        break;
    }
    return 0;
}

const SessionWeather* CliWeatherForSession(int)
{
    return nullptr;
}
int CliOnTyreSetWear(int wheel, int index, const uint8_t* bytes)
{
    if (wheel >= 0 && wheel < 2 && index >= 0 && index < 25)
        std::memcpy(gTyreSetWear[wheel][index], bytes, 3);
    return 0;
}
int CliOnEntryPitStall(const void*)
{
    return 0;
}
int CliOnLap(const void*)
{
    return 0;
}
int CliOnLapStart(const void*)
{
    return 0;
}
int CliOnSplit(const void*)
{
    return 0;
}
int CliOnSpeed(const void*)
{
    return 0;
}
int CliOnSession(const void*)
{
    return 0;
}
int CliOnSessionState(const void*)
{
    return 0;
}
int CliOnCommunication(const void*)
{
    return 0;
}
int CliOnEntryRemoved(const void*)
{
    return 0;
}
int CliHandleDisconnect(int, int)
{
    return 0;
}
int CliShowMaxPingWarning()
{
    return 0;
}
int CliShowEjected()
{
    return 0;
}
int CliOnEntityData(int)
{
    return 0;
}
int CliOnWorldDataTile(int, int)
{
    return 0;
}
int CliShowChat(int)
{
    return 0;
}
int CliStoreSharedSetup(int)
{
    return 0;
}
int CliShowPoll(int, int)
{
    return 0;
}
