// Building the client's race world from the event queue: the connection page
// calls CliBuildWorld once a frame; each call works on one entry (load and
// check the track, initialise, create the local bike, preload, scenery, the
// rest, the local bike's graphics, and the race data and client events that
// arrived meanwhile) and the client enters the world once the queue is
// consumed and the engine has finished the synchronisation.
#include "game/multiplayer/cli_world.h"

#include <cstdio>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_client.h"
#include "game/race/race_gates.h"
#include "game/race/track_markers.h"
#include "game/race/track_scene.h"
#include "game/race/race_queries.h"
#include "game/race/race_timing.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "game/multiplayer/mp_records.h"
#include "interface/engine_call.h"
#include "interface/plugin_api.h"
#include "interface/worlds.h"

namespace {

struct {
    MismatchRow* rows;
    int count;
} sMismatch;

// Per catalogue bike: its installed files matched the server's check.
bool* sVerified;

const DeferredMessage& Entry(int position)
{
    return gCliQueue.entries[position - 1];
}

int FindServerTrack()
{
    int index = -1;
    if (CatFindTrack(&index, gCliServerData.trackId, gCliServerData.layoutId) != 0)
        return -1;
    return index;
}

// A failing step is retried every frame: its reason is logged once per load.
void LogOnce(const char* line)
{
    static const DeferredMessage* entries;
    static int position;
    if (entries == gCliQueue.entries && position == gCliQueue.position)
        return;
    entries = gCliQueue.entries;
    position = gCliQueue.position;
    EngSysLogWrite(line);
}

// "%stracks\<group><id>\<layout>\<layout>.<ext>", or without a layout
// "%stracks\<group><id>\<id>.<ext>".
int TrackFile(char* path, const TrackInfo& t, const char* ext)
{
    if (t.layout[0])
        return CatFormatPath(path, "%stracks\\%s%s\\%s\\%s.%s", t.root, t.group, t.id, t.layout, t.layout, ext);
    return CatFormatPath(path, "%stracks\\%s%s\\%s.%s", t.root, t.group, t.id, t.id, ext);
}

void AddMismatch(int kind, const char* name, int version)
{
    MismatchRow row{};
    row.kind = kind;
    StrCopy(row.name, sizeof row.name, name);
    row.version = version;
    CliAddMismatch(&row);
}

bool MismatchNamed(int kind, const char* name)
{
    for (int i = 0; i < sMismatch.count; ++i)
        if (sMismatch.rows[i].kind == kind && StrICmp1252(sMismatch.rows[i].name, name) == 0)
            return true;
    return false;
}

// Compares the server's check buffers with what is installed here; true
// when everything matched.
bool CheckServerBuffers()
{
    MemFree(sVerified);
    sVerified = static_cast<bool*>(MemAlloc(gBikes.count > 0 ? gBikes.count : 1));
    if (sVerified)
        std::memset(sVerified, 0, static_cast<size_t>(gBikes.count > 0 ? gBikes.count : 1));
    const int before = sMismatch.count;
    int count = 0;
    EngNetClientCountCheckBuffers(&count);
    for (int i = 0; i < count; ++i) {
        // The network layer copies a buffer whole, at most a datagram.
        static uint8_t bytes[2048];
        std::memset(bytes, 0, sizeof bytes);
        int length = 0;
        if (EngNetClientGetCheckBuffer(i, bytes, &length) != 0 || length < 1)
            continue;
        if (length > static_cast<int>(sizeof bytes))
            length = sizeof bytes;
        BinBuffer b;
        BufReaderInit(&b, bytes, length);
        const int kind = BufReadU8(&b);
        if (kind == CHECK_BUFFER_TRACK) {
            int32_t server[3], here[3] = {};
            for (int32_t& v : server)
                v = BufReadS32(&b);
            if (b.pos > b.length)
                continue;
            EngPhyTrackGetChecksums(CLIENT_WORLD, &here[0], &here[1], &here[2]);
            if (server[0] != here[0] || server[1] != here[1] || server[2] != here[2])
                AddMismatch(MISMATCH_TRACK, "", 0);
        } else if (kind == CHECK_BUFFER_BIKE) {
            char name[CAT_NAME_SIZE] = "";
            if (BufReadLine(&b, name, sizeof name) != 0)
                continue;
            const int bikeSum = BufReadS32(&b), tyreSum = BufReadS32(&b), riderSum = BufReadS32(&b);
            const int version = BufReadS32(&b);
            if (b.pos > b.length)
                continue;
            int bike = -1;
            if (CatFindBike(&bike, name) != 0) {
                AddMismatch(CatFindUnbuiltBike(name) == 0 ? MISMATCH_BIKE_NOT_BUILT : MISMATCH_BIKE_MISSING, name,
                            version);
                continue;
            }
            const BikeInfo& info = gBikes.items[bike];
            if (bikeSum != info.checksumBike) {
                AddMismatch(MISMATCH_BIKE, name, version);
                continue;
            }
            if (sVerified)
                sVerified[bike] = true;
            CliBikeFiles f;
            CliGetBikeFiles(&f, bike);
            // A differing tyre set is what the rider must mend first; the
            // rider set is named only when the tyres agree.
            if (tyreSum != info.checksumTyres) {
                if (!MismatchNamed(4, f.tyreId))
                    AddMismatch(MISMATCH_TYRES, f.tyreId, 0);
            } else if (riderSum != info.checksumRider) {
                if (!MismatchNamed(5, f.riderSet))
                    AddMismatch(MISMATCH_RIDER, f.riderSet, 0);
            }
        }
    }
    return sMismatch.count == before;
}

void SendRaceEventAndCentreLine(const TrackInfo& t)
{
    RaceEventHeader header{};
    RaceCliGetHeader(&header);
    PluginRaceEvent ev{};
    ev.eventKind = header.kind;
    StrCopy(ev.eventName, sizeof ev.eventName, header.name);
    RaceCliGetTrackName(ev.trackName);
    RaceCliGetTrackLength(&ev.trackLength);
    EngPlgSendRaceEvent(&ev, static_cast<int>(sizeof ev));

    int segments = 0, stride = 0, rows = 0, perTile = 0;
    const CentreSummary* summary = nullptr;
    float latMin = 0, latMax = 0;
    EngPhyTrackGetLayerInfo(CLIENT_WORLD, 0, &segments, &summary, &latMin, &latMax, &stride, &rows, &perTile);
    PluginTrackSegment* out = nullptr;
    if (segments > 0 && summary)
        out = static_cast<PluginTrackSegment*>(MemAlloc(segments * static_cast<int>(sizeof(PluginTrackSegment))));
    for (int i = 0; out && i < segments; ++i) {
        const CentreSummary& s = summary[i];
        out[i] = {static_cast<int32_t>(s.kind), s.length, s.radius, s.heading, {s.startX, s.startZ}, s.endHeight};
    }
    // The race copy was just cleared and the server's lines come later with
    // the race data: the distances come from the track's own timing file,
    // the one the server reads them from.
    PluginTrackTimingLines timing{};
    char rdf[CAT_PATH_SIZE];
    if (TrackFile(rdf, t, "rdf") != 0 ||
        RaceReadTimingDistances(rdf, &timing.finish, timing.split, &timing.speedTrap) != 0)
        LogOnce("Client: the track's timing file did not open; plug-ins get its lines at 0 m");
    EngPlgSendTrackCenterline(out ? segments : 0, out, &timing);
    MemFree(out);
}

// Type 1: the track, checked against the server's.
int StepTrack(const DeferredMessage& e)
{
    // After a failed check the join is over; the page shows the rows.
    if (gCliQueue.aborted)
        return 1;
    const int index = FindServerTrack();
    if (index < 0) {
        LogOnce("Client: the server's track is not installed");
        return 1;
    }
    const TrackInfo& t = gTracks.items[index];
    char roc[CAT_PATH_SIZE], lyt[CAT_PATH_SIZE], trp[CAT_PATH_SIZE];
    if (CatFormatPath(roc, "%stracks\\%s%s\\%s.roc", t.root, t.group, t.id, t.id) || TrackFile(lyt, t, "lyt") ||
        TrackFile(trp, t, "trp"))
        return 1;
    if (EngPhyWorldLoadTrack(CLIENT_WORLD, trp, nullptr, nullptr, nullptr, nullptr, lyt, "misc\\objs\\objs.cfg", roc, 1,
                             gCliServerData.dynamicSurfaceDisabled) != 0) {
        LogOnce("Client: the server's track did not load");
        return 1;
    }
    float length = 0;
    EngPhyTrackGetCentreLength(CLIENT_WORLD, &length);
    RaceCliInit(CLIENT_WORLD, t.name, length);
    RaceEventHeader header;
    std::memcpy(&header, e.payload, sizeof header);
    header.name[sizeof header.name - 1] = '\0';
    RaceCliSetHeader(&header);
    if (!CheckServerBuffers()) {
        static const char* const kinds[] = {
            "", "track differs", "bike differs", "bike missing", "tyres differ", "rider differs"};
        for (int i = 0; i < sMismatch.count; ++i) {
            const MismatchRow& r = sMismatch.rows[i];
            char line[160];
            if (r.kind == MISMATCH_BIKE_NOT_BUILT)
                std::snprintf(line, sizeof line,
                              "Client: your copy of the server's bike \"%s\" cannot be built (the start's lines name "
                              "why)",
                              r.name);
            else
                std::snprintf(line, sizeof line, "Client: the server's data differs: %s %s",
                              r.kind >= MISMATCH_TRACK && r.kind <= MISMATCH_RIDER ? kinds[r.kind] : "", r.name);
            EngSysLogWrite(line);
        }
        EngNetClientAbortMismatch();
        gCliQueue.aborted = 1;
        return 1;
    }
    SendRaceEventAndCentreLine(t);
    return 0;
}

// Type 2: the local slot, the local record, the schema and the world rows.
int StepInit()
{
    // Slots filled from race data before this step stay; the world's leave
    // zeroed the rest.
    for (ClientListEntry& r : gClientList)
        r = ClientListEntry{};
    gViewHeadYaw = 0.0f;
    static uint8_t room[JOIN_DATA_ROOM];
    std::memset(room, 0, sizeof room);
    EngNetClientGetOwnData(room);
    JoinRequest j;
    std::memcpy(&j, room, sizeof j);
    if (!CliJoinTextsEnded(j))
        return 1;
    if (!j.spectator) {
        int bike = -1;
        if (CatFindBike(&bike, j.bikeId) != 0)
            return 1;
        const int index = CliFirstFreeSlot();
        if (index < 0)
            return 1;
        RiderSlot* s = &gRiderSlots[index];
        CliOpenSlot(s, j);
        s->entityKey = j.entityKey;
        s->inUse = 1;
        gLocalRiderSlot = index + 1;
    }
    LocalClient& me = gLocalClient;
    EngNetClientGetSlot(&me.clientId);
    StrCopy(me.name, sizeof me.name, j.name);
    me.entered = 0;
    me.spectator = j.spectator != 0;
    me.rating = j.rating;
    me.ratedRaces = j.ratedRaces;
    me.colour = j.colour;
    me.inUse = 1;

    Vec3 bmin{}, bmax{};
    EngPhyTrackGetBounds(CLIENT_WORLD, &bmin, &bmax);
    float lo[3] = {bmin.x, bmin.y, bmin.z}, hi[3] = {bmax.x, bmax.y, bmax.z};
    int count = 0;
    int words[SYNC_RIDER_FIELDS] = {};
    float params[SYNC_RIDER_PARAMS] = {};
    SyncInitRiderSchema(&count, words, params, lo, hi);
    EngNetClientSetStateSchema(lo, hi, words, params, count);

    int d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    EngPhyTrackGetLayerSize(CLIENT_WORLD, 0, &d1, &d2, &d3, &d4);
    int32_t* groove = nullptr;
    int32_t* marbles = nullptr;
    int32_t* level = nullptr;
    int32_t* wet = nullptr;
    EngPhyTrackGrooveGetBuffer2(CLIENT_WORLD, 0, &groove);
    EngPhyTrackMarblesGetBuffer2(CLIENT_WORLD, 0, &marbles);
    EngPhyTrackWetGetLayer(CLIENT_WORLD, 0, &level, &wet);
    EngNetClientSetWorldData(0, groove, d1, d2, d3, d1, d4, CLIENT_WORLD, 0x100);
    EngNetClientSetWorldData(1, marbles, d1, d2, d3, d1, d4, CLIENT_WORLD, 0x101);
    EngNetClientSetWorldData(2, nullptr, 1, 1, 4, 0, 0, CLIENT_WORLD, 2);
    EngNetClientSetWorldData(3, wet, d1, d2, d3, d1, d4, CLIENT_WORLD, 0x103);
    return 0;
}

RiderSlot* LocalSlot()
{
    return gLocalRiderSlot > 0 && gLocalRiderSlot <= CLI_SLOTS ? &gRiderSlots[gLocalRiderSlot - 1] : nullptr;
}

// Type 3: the local bike, the entering data and the installed bikes.
int StepBikeData()
{
    RiderSlot* s = LocalSlot();
    if (s) {
        if (CliCreateLocalBike(s, 0) != 0)
            return 1;
    } else {
        CliCreateLocalBike(nullptr, 1);
    }
    for (int i = 0; i < gBikes.count; ++i) {
        if (CatBikeMatches(i, gCliServerData.categories, gCliServerData.allowedBikes) != 0)
            continue;
        const BikeInfo& b = gBikes.items[i];
        uint8_t bytes[100];
        BinBuffer w;
        BufWriterInit(&w, bytes, sizeof bytes);
        BufWriteLine(&w, b.folder);
        // The server compares it with its sum over all the bike's files.
        BufWriteS32(&w, b.checksumAll);
        BufWriteU16(&w, i);
        EngNetClientQueueCheckBuffer(bytes, w.length);
    }
    if (s)
        CliSendEventInit(s);
    return 0;
}

// Type 5: what the presentation and the bike database keep ready.
int StepPreload(int what, int index)
{
    switch (what) {
    case CLI_PRELOAD_BIKE:
    case CLI_PRELOAD_STAND_BIKE: {
        if (index < 0 || index >= gBikes.count)
            return 0;
        if (what == CLI_PRELOAD_BIKE) {
            BikeInfo& b = gBikes.items[index];
            CliBikeFiles f;
            CliGetBikeFiles(&f, index);
            if (b.bikeData == 0)
                EngBikeInfoLoad(&b.bikeData, f.bikeFile);
            // Its tyre and rider sets too, so remote riders on it are made
            // from the loaded entries.
            int tyre = -1, rider = -1;
            if (CatFindTyre(&tyre, f.tyreId) == 0 && gTyres.items[tyre].tyreData == 0)
                EngBikeTyreSetLoad(&gTyres.items[tyre].tyreData, f.tyreFile);
            if (CatFindRiderSet(&rider, f.riderSet) == 0 && gRiderSets.items[rider].riderData == 0)
                EngBikeRiderInfoLoad(&gRiderSets.items[rider].riderData, f.riderFile);
            BgfxPreloadBike(index, 0);
            RdrPreloadExhaust(index);
            if (!b.camerasLoaded) {
                char path[CAT_PATH_SIZE];
                if (CatFormatPath(path, "%sbikes\\%s\\cameras.cfg", b.root, b.folder) == 0)
                    EngCamLoadVehicleFile(&b.camerasFile, path);
                b.camerasLoaded = 1;
            }
        } else {
            BgfxPreloadBike(index, 1);
        }
        CliReadShowroom(index);
        return 0;
    }
    case CLI_PRELOAD_RIDER:
        return BgfxPreloadRider(index, 0);
    case CLI_PRELOAD_ANIMATION:
        return BgfxPreloadAnimations(index);
    case CLI_PRELOAD_HELMET:
        CliHelmetCameras(index);
        return BgfxPreloadHelmet(index);
    case CLI_PRELOAD_STAND:
        return BgfxPreloadStand(index);
    default:
        return 0;
    }
}

// Type 6: the track scene for the current session's weather.
int StepTrackGraphics()
{
    int session = 0, state = 0, condition = 0;
    float air = 0, track = 0, wind = 0, direction = 0;
    RaceCliGetCurrentSession(&session, &state);
    RaceCliGetSessionConditions(session, &condition, &air, &track, &wind, &direction);
    RaceGridSlotsRecord grid{};
    RaceCliGetGridSlots(&grid);
    TscLoad(FindServerTrack(), 0.0f, condition, grid.count, &grid.slots[0][0], gCliServerData.trackPaint);
    return 0;
}

// Type 7: the racing line, gates and markers, cameras, name tags, replay.
int StepMisc()
{
    if (RiderSlot* s = LocalSlot())
        EngBikeSetTrackLine(s->physicsBike, TscGetRacingLine());
    GateBuild();
    if (gCliServerData.eventKind == EVENT_OFFLINE_TESTING)
        MrkLoad();
    Vec3 bmin{}, bmax{};
    EngPhyTrackGetBounds(CLIENT_WORLD, &bmin, &bmax);
    float lo[3] = {bmin.x, bmin.y, bmin.z}, hi[3] = {bmax.x, bmax.y, bmax.z};
    PfxLoadAll(lo, hi, 0);
    CliHooter& h = gCliHooter;
    if (h.sample == 0 && EngSndCreateSamples(1, &h.sample) == 0) {
        EngSndLoadWav("effects\\sounds\\Hooter_Go_Loud.wav", h.sample, 0);
        EngSndCreateVoices(1, &h.voice);
        EngSndVoiceSetSample(h.voice, h.sample);
    }
    const int index = FindServerTrack();
    if (index >= 0) {
        char tsc[CAT_PATH_SIZE];
        int segments = 0, stride = 0, rows = 0, perTile = 0;
        const CentreSummary* summary = nullptr;
        float latMin = 0, latMax = 0;
        EngPhyTrackGetLayerInfo(CLIENT_WORLD, 0, &segments, &summary, &latMin, &latMax, &stride, &rows, &perTile);
        // The cameras read the summaries as seven floats each.
        if (TrackFile(tsc, gTracks.items[index], "tsc") == 0)
            EngCamLoadTrackCameras(tsc, segments, summary ? &summary->kind : nullptr);
    }
    int tagSet = 0;
    EngFxTagSetCreate(&tagSet, "misc\\helpers\\name3d.fnt", 0.0f, 0.0f, 200.0f, 50.0f);
    gCliNameTagSet = tagSet;
    // Riders who connected while the world was loading, before the set
    // (the local rider's tag comes with his graphics).
    for (RiderSlot& s : gRiderSlots)
        if (s.inUse && s.remote && s.nameTag == 0 && s.loadLevel != 3)
            EngFxTagAdd(tagSet, &s.nameTag);
    // The setting as the start read it: its default when global.ini has
    // none (a fresh install recorded nothing) and at most 512.
    const int megabytes = gGlobalSettings.replay;
    int checks[3] = {};
    EngPhyTrackGetChecksums(CLIENT_WORLD, &checks[0], &checks[1], &checks[2]);
    int d1 = 0, d2 = 0, d3 = 0, d4 = 0;
    EngPhyTrackGetLayerSize(CLIENT_WORLD, 0, &d1, &d2, &d3, &d4);
    // Every tile of the recorded layers is one band of full rows.
    RplDefine(megabytes * 1000000, lo, hi, gCliServerData.trackId, gCliServerData.layoutId, checks[0], checks[1], d1,
              d2, d1, d4, gCliServerData.trackPaint, 0.0f);
    RacePitStallsRecord stalls{};
    RaceCliGetPitStalls(&stalls);
    RplSetPitStalls(stalls.count, &stalls.stalls[0][0]);
    RaceGridSlotsRecord grid{};
    RaceCliGetGridSlots(&grid);
    RplSetStartGrid(grid.count, &grid.slots[0][0]);
    RaceTimingLinesRecord lines{};
    RaceCliGetTimingLines(&lines);
    const float splits[3] = {lines.splits[0][0], lines.splits[1][0], lines.splits[2][0]};
    RplSetTrackValues(lines.finish[0], splits, lines.speedTrap[0]);
    RaceEventHeader header{};
    RaceCliGetHeader(&header);
    RplPutEventKind(header.kind);
    EngPhyEventBufferEnable(CLIENT_WORLD, 1);
    return 0;
}

// Type 8: the local slot's bike in the world and its graphics.
int StepBikeGraphics()
{
    RiderSlot* s = LocalSlot();
    if (!s)
        return 0;
    return CliLoadLocalGraphics(s);
}

int WorkOn(const DeferredMessage& e)
{
    switch (e.type) {
    case CLI_Q_TRACK:
        return StepTrack(e);
    case CLI_Q_INIT:
        return StepInit();
    case CLI_Q_BIKE_DATA:
        return StepBikeData();
    case CLI_Q_TYRE_WEAR:
        return CliOnTyreSetWear(e.a, e.b, e.payload);
    case CLI_Q_PRELOAD:
        return StepPreload(e.a, e.b);
    case CLI_Q_TRACK_GRAPHICS:
        return StepTrackGraphics();
    case CLI_Q_MISC:
        return StepMisc();
    case CLI_Q_BIKE_GRAPHICS:
        return StepBikeGraphics();
    case CLI_Q_RACE_DATA:
        return CliApplyQueuedRaceData(e.a, e.payload);
    case CLI_Q_CHAT:
        CliShowChat(e.a);
        return 0;
    case CLI_Q_SHARED_DATA:
        CliStoreSharedSetup(e.a);
        return 0;
    case CLI_Q_POLL:
        CliShowPoll(e.a, e.b);
        return 0;
    case CLI_Q_RIDER_CONNECTED:
        CliLoadRemoteRider(e.a, e.b);
        return 0;
    case CLI_Q_CLIENT_MESSAGE:
        CliFindClient(e.a);
        return 0;
    case CLI_Q_RIDER_JOINED:
        CliLoadJoinedRider(e.a);
        return 0;
    case CLI_Q_DISCONNECTED:
        CliHandleDisconnect(e.a, e.b);
        return 0;
    case CLI_Q_PING_WARNING:
        CliShowMaxPingWarning();
        return 0;
    case CLI_Q_ENTITY_DATA:
        CliOnEntityData(e.a);
        return 0;
    case CLI_Q_WORLD_TILE:
        CliOnWorldDataTile(e.a, e.b);
        return 0;
    default:
        return 0;
    }
}

} // namespace

int CliAddMismatch(const void* row)
{
    // A join's checks give a handful of rows; a server sending more would
    // only grow the list without end.
    if (sMismatch.count >= CLI_MISMATCH_MAX)
        return 1;
    void* grown = MemRealloc(sMismatch.rows, (sMismatch.count + 1) * static_cast<int>(sizeof(MismatchRow)));
    if (!grown) {
        EngSysLogWrite("Client: no memory for a data-mismatch row");
        return 1;
    }
    sMismatch.rows = static_cast<MismatchRow*>(grown);
    MismatchRow& r = sMismatch.rows[sMismatch.count++];
    std::memcpy(&r, row, sizeof r);
    r.name[sizeof r.name - 1] = '\0';
    return 0;
}

void CliFreeMismatches()
{
    MemFree(sMismatch.rows);
    sMismatch.rows = nullptr;
    sMismatch.count = 0;
    MemFree(sVerified);
    sVerified = nullptr;
}

int CliMismatchCount()
{
    return sMismatch.count;
}

const uint8_t* CliMismatchRow(int index)
{
    if (index < 0 || index >= sMismatch.count)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(&sMismatch.rows[index]);
}

int CliBuildWorld(int* a, int* b)
{
    *a = 0;
    *b = 0;
    // A start refused for its bike builds no further: its failed step is not
    // tried again.
    if (gCliBikeRefused[0])
        return 0;
    CliQueue& q = gCliQueue;
    if (q.position > 0 && !q.idle) {
        // A step may queue more, which moves the entries: work on a copy.
        static DeferredMessage current;
        current = Entry(q.position);
        if (WorkOn(current) != 0)
            return 1;
    }
    if (q.position < q.count) {
        q.position++;
        q.idle = 0;
    } else {
        if (q.syncDone && q.loading) {
            int remote = 0, bikes = 0;
            for (const RiderSlot& s : gRiderSlots) {
                remote += s.inUse && s.remote && s.bikePresent;
                bikes += s.inUse && s.remote && s.remoteBike != 0;
            }
            char line[120];
            std::snprintf(line, sizeof line,
                          "Client: the race world is built with %d remote riders (%d remote bikes); entering", remote,
                          bikes);
            EngSysLogWrite(line);
            EngNetClientEnter();
            q.loading = 0;
            q.entered = 1;
        }
        q.idle = 1;
    }
    if (q.position == 0 || q.idle)
        return 0;
    const DeferredMessage& next = Entry(q.position);
    *a = next.a;
    *b = next.b;
    return next.type;
}
