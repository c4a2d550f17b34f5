// The start of an event on the server and the per-step copy of the riders'
// states into the server world. An event starts whenever the network layer
// starts or changes its world; everything of the previous event is rebuilt.
#include "game/multiplayer/srv_event.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/core/str.h"
#include "game/multiplayer/ded_server.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/srv_records.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/multiplayer/srv_weather.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_event.h"
#include "game/race/race_session.h"
#include "game/race/race_timing.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/cat_tyres.h"
#include "game/multiplayer/mp_records.h"
#include "interface/engine_call.h"
#include "interface/net_records.h"
#include "interface/worlds.h"

// Rebuilds the server's event from the settings blob of the network layer. SrvStartEvent copies
// the settings, empties the client table, finds the track and loads it into the server world. From
// that world come the state schema, the shared surface layers and the checksums clients are
// compared with. The race model is then set up for the event kind, with weather, race laps and any
// resumed state, and the result is published last. If the track cannot be found or loaded, the
// start stops early with trackFailed set and the race cleared.
SrvEventState gSrvEventState = {0, 0, 0, 0, 0, -1, 0};

namespace {

// The network layer's session blob; the event settings are its start.
constexpr int SERVER_DATA_ROOM = 1000;
// Room for one tagged record. The writers below start again at the front of such an array for each
// record and send only the length written.
constexpr int BUFFER_ROOM = 100;
// Race distance used by SrvRaceLaps when no installed bike is allowed by the event.
constexpr float NO_BIKE_RACE_KM = 15.0f;

void Print(const char* text)
{
    DedConsolePrint(text);
}

// The track's files, with or without a layout folder.
struct TrackFiles {
    // MakeTrackFiles writes the first four paths through plain pointers with a literal 600, so
    // these sizes and that number must change together.
    char surface[600];
    char groove[600];
    char layout[600];
    char lines[600];
    char rocks[600];
};

void MakeTrackFiles(TrackFiles* f, const TrackInfo& t)
{
    // The two arrays are paired by index: "trp" goes to surface, "grv" to groove, "lyt" to layout
    // and "rdf" to lines. Reordering one without the other would load the wrong files.
    const char* ext[] = {"trp", "grv", "lyt", "rdf"};
    char* out[] = {f->surface, f->groove, f->layout, f->lines};
    for (int i = 0; i < 4; ++i) {
        // A layout has its own folder and its files carry its name: layout "short" of track "hill"
        // has its surface in hill\short\short.trp, and without a layout it is hill\hill.trp. No
        // separator is added after root or group, so they have to bring their own.
        if (t.layout[0])
            std::snprintf(out[i], 600, "%stracks\\%s%s\\%s\\%s.%s", t.root, t.group, t.id, t.layout, t.layout, ext[i]);
        else
            std::snprintf(out[i], 600, "%stracks\\%s%s\\%s.%s", t.root, t.group, t.id, t.id, ext[i]);
    }
    // The rocks file is named after the track and lies in its main folder, so all layouts of a
    // track share it.
    std::snprintf(f->rocks, sizeof f->rocks, "%stracks\\%s%s\\%s.roc", t.root, t.group, t.id, t.id);
}

// Takes the bounds from the loaded track, so it must run after EngPhyWorldLoadTrack. The same
// bounds go into the rider schema and to the network layer, which keeps the two in agreement about
// the range of positions.
void InstallSchema()
{
    Vec3 lo{}, hi{};
    EngPhyTrackGetBounds(SERVER_WORLD, &lo, &hi);
    const float min[3] = {lo.x, lo.y, lo.z};
    const float max[3] = {hi.x, hi.y, hi.z};
    int count = 0;
    int words[SYNC_RIDER_FIELDS] = {};
    float params[SYNC_RIDER_PARAMS] = {};
    SyncInitRiderSchema(&count, words, params, min, max);
    EngNetServerSetStateSchema(min, max, words, params, count);
}

// Groove, marbles, the global wetness and the wetness grid as world-data
// rows 0..3 of the server world's grid section 0.
void InstallWorldData()
{
    int width = 0, height = 0, cellBytes = 0, tileHeight = 0;
    EngPhyTrackGetLayerSize(SERVER_WORLD, 0, &width, &height, &cellBytes, &tileHeight);
    int32_t* groove = nullptr;
    int32_t* marbles = nullptr;
    int32_t* level = nullptr;
    int32_t* wet = nullptr;
    EngPhyTrackGrooveGetBuffer2(SERVER_WORLD, 0, &groove);
    EngPhyTrackMarblesGetBuffer2(SERVER_WORLD, 0, &marbles);
    EngPhyTrackWetGetLayer(SERVER_WORLD, 0, &level, &wet);
    EngNetServerSetWorldData(0, groove, width, height, cellBytes, width, tileHeight, SERVER_WORLD, 0);
    EngNetServerSetWorldData(1, marbles, width, height, cellBytes, width, tileHeight, SERVER_WORLD, 1);
    // The global wetness is a single 4-byte value, so it is described as a 1 by 1 grid, while the
    // other three rows share the size of the track's layer.
    EngNetServerSetWorldData(2, level, 1, 1, 4, 0, 0, SERVER_WORLD, 2);
    EngNetServerSetWorldData(3, wet, width, height, cellBytes, width, tileHeight, SERVER_WORLD, 3);
}

// The first buffer is the raw settings structure without a tag. The later ones open with a tag
// byte: 1 for a track's id and layout, 2 for a category name.
void QueueAdminBuffers()
{
    EngNetServerQueueAdminBuffer(&gSrvEvent, static_cast<int>(sizeof gSrvEvent));
    uint8_t bytes[BUFFER_ROOM];
    BinBuffer b;
    for (int i = 0; i < gTracks.count; ++i) {
        BufWriterInit(&b, bytes, sizeof bytes);
        BufWriteU8(&b, 1);
        BufWriteLine(&b, gTracks.items[i].id);
        BufWriteLine(&b, gTracks.items[i].layout);
        EngNetServerQueueAdminBuffer(bytes, b.length);
    }
    for (int i = 0; i < gBikeCategories.count; ++i) {
        BufWriterInit(&b, bytes, sizeof bytes);
        BufWriteU8(&b, 2);
        BufWriteLine(&b, gBikeCategories.items[i].name);
        EngNetServerQueueAdminBuffer(bytes, b.length);
    }
}

bool Allowed(int bike)
{
    // CatBikeMatches returns 0 for a match, so the result is turned round here. Preloading, the
    // check records and the race length all use this one test and so agree on which bikes count.
    return CatBikeMatches(bike, gSrvEvent.categoryList, gSrvEvent.allowedBikes) == 0;
}

// The database entries of the bikes the event allows, with their tyre and
// rider sets, so that admission finds them loaded.
void PreloadBikes()
{
    for (int i = 0; i < gBikes.count; ++i) {
        if (!Allowed(i))
            continue;
        BikeInfo& bike = gBikes.items[i];
        // A handle that is already set is kept, so bikes loaded for an earlier event are not
        // loaded again.
        if (bike.bikeData == 0) {
            char path[600];
            std::snprintf(path, sizeof path, "%sbikes\\%s\\%s.cfg", bike.root, bike.folder, bike.folder);
            EngBikeInfoLoad(&bike.bikeData, path);
        }
        // A server recording a replay simulates every rider's exhaust.
        if (gSrvDedicated && gSrvRecordReplay)
            RdrPreloadExhaust(i);
        // The load may have failed, and without the bike's data there are no tyre and rider names
        // to look up.
        if (bike.bikeData == 0)
            continue;
        char tyreId[ENG_CFG_TEXT_SIZE] = {}, riderSet[ENG_CFG_TEXT_SIZE] = {};
        EngBikeGetNames(bike.bikeData, tyreId, riderSet);
        int index = -1;
        // The lookup has to succeed before index is used; the && ensures that, and so index can be
        // shared with the rider set lookup below. Bikes naming the same tyres load them once.
        if (CatFindTyre(&index, tyreId) == 0 && gTyres.items[index].tyreData == 0) {
            TyreInfo& t = gTyres.items[index];
            char path[600];
            std::snprintf(path, sizeof path, "%styres\\%s\\%s.cfg", t.root, t.folder, t.folder);
            EngBikeTyreSetLoad(&t.tyreData, path);
        }
        if (CatFindRiderSet(&index, riderSet) == 0 && gRiderSets.items[index].riderData == 0) {
            RiderSetInfo& r = gRiderSets.items[index];
            char path[600];
            std::snprintf(path, sizeof path, "%srider\\%s.cfg", r.root, r.name);
            EngBikeRiderInfoLoad(&r.riderData, path);
        }
    }
}

// Queues one record with the track's three checksums, then one for each allowed bike with its
// folder, three checksums and version. It needs the track loaded, since the track sums are read
// from the server world.
void QueueCheckBuffers()
{
    uint8_t bytes[BUFFER_ROOM];
    BinBuffer b;
    BufWriterInit(&b, bytes, sizeof bytes);
    int sums[3] = {};
    EngPhyTrackGetChecksums(SERVER_WORLD, &sums[0], &sums[1], &sums[2]);
    BufWriteU8(&b, CHECK_BUFFER_TRACK);
    for (int s : sums)
        BufWriteS32(&b, s);
    EngNetServerQueueCheckBuffer(bytes, b.length);
    for (int i = 0; i < gBikes.count; ++i) {
        if (!Allowed(i))
            continue;
        const BikeInfo& bike = gBikes.items[i];
        BufWriterInit(&b, bytes, sizeof bytes);
        BufWriteU8(&b, CHECK_BUFFER_BIKE);
        BufWriteLine(&b, bike.folder);
        BufWriteS32(&b, bike.checksumBike);
        BufWriteS32(&b, bike.checksumTyres);
        BufWriteS32(&b, bike.checksumRider);
        BufWriteS32(&b, bike.version);
        EngNetServerQueueCheckBuffer(bytes, b.length);
    }
}

void FillResume(RaceResumeInfo* info)
{
    // The caller's structure is static and keeps the last event's values, so it is zeroed first.
    // On a server that is not dedicated it stays all zero, with nothing reserved or resumed.
    std::memset(info, 0, sizeof *info);
    if (!gSrvDedicated)
        return;
    if (gDedResume.active) {
        // Both lists are cut at 50 before copying, so 60 saved entries reserve the first 50
        // numbers and reservedCount says 50.
        const int count = gSrvResume.count < 50 ? gSrvResume.count : 50;
        for (int i = 0; i < count; ++i)
            info->reservedNumbers[i] = gSrvResume.entries[i].raceNumber;
        info->reservedCount = count;
        info->resumeSession = gDedResume.latestSession;
        info->qualifyValid = gDedResume.qualifyValid;
        // The order is copied only when it is marked valid; otherwise qualifyCount stays 0.
        if (gDedResume.qualifyValid) {
            const int n = gDedResume.qualifyCount < 50 ? gDedResume.qualifyCount : 50;
            for (int i = 0; i < n; ++i)
                info->qualifyOrder[i] = gDedResume.qualifyOrder[i];
            info->qualifyCount = n;
        }
    }
    // Stands outside the resume block, so the pause setting also applies to an event that starts
    // afresh.
    if (gDedSettings.pause)
        info->lastSession = gDedSettings.pauseSession;
}

// "Open", the category list, the bike list, or both joined by " + ".
void PrintEventSummary()
{
    RaceEventHeader h{};
    std::memcpy(&h, &gRaceSrv.header, sizeof h);
    const EventSettings& e = gSrvEvent;
    char line[300];
    Print("==============================");
    if (h.name[0]) {
        std::snprintf(line, sizeof line, "Name: %.99s", h.name);
        Print(line);
    }
    std::snprintf(line, sizeof line, "Track: %s", gRaceSrv.trackName);
    Print(line);
    char category[210];
    SrvCategoryText(category, sizeof category, "Open");
    std::snprintf(line, sizeof line, "Category: %s", category);
    Print(line);
    if (e.eventKind == EVENT_RACE_WEEKEND) {
        // A quick race lists only qualifying and the race, because SrvStartEvent passes 0 for its
        // practice and warmup.
        if (e.quickRace) {
            Print("Quick Race");
            std::snprintf(line, sizeof line, "Qualify: %d min", h.qualifyMinutes);
            Print(line);
        } else {
            std::snprintf(line, sizeof line, "Practice: %d min", h.practiceMinutes);
            Print(line);
            std::snprintf(line, sizeof line, "Qualify: %d min", h.qualifyMinutes);
            Print(line);
            std::snprintf(line, sizeof line, "Warmup: %d min", h.warmupMinutes);
            Print(line);
            if (h.sightingLap)
                Print("Sighting Lap");
            if (h.warmupLap)
                Print("Warmup Lap");
        }
        std::snprintf(line, sizeof line, "Race: %d laps", h.raceLaps);
        Print(line);
    } else if (e.eventKind == EVENT_TESTING_DAY) {
        Print("Testing Day");
    }
    // Realistic weather takes precedence over the fixed condition, and any fixed value other than
    // 1 or 2 is shown as sunny.
    if (e.realisticWeather)
        Print("Realistic weather");
    else if (e.fixedCondition == 1)
        Print("Cloudy conditions");
    else if (e.fixedCondition == 2)
        Print("Rainy conditions");
    else
        Print("Sunny conditions");
    if (e.forceCockpit)
        Print("Force cockpit");
    if (e.noAids)
        Print("No aids");
    if (e.limitedTyreSets)
        Print("Limited Tyre Sets");
}

// Takes the highest mode that any consumer asks for, so each gets at least the detail it needs. A
// replay asks for 1, so with contacts exported at 2 the result is 2.
void ChooseCollisionMode()
{
    int mode = 0;
    if (gSrvDedicated) {
        if (gSrvRecordReplay)
            mode = 1;
        const int contacts = gDedSettings.exportContacts;
        // A contacts setting other than 1 or 2 is ignored, as is any setting while export is off.
        if (gDedSettings.exportMode != DED_EXPORT_NONE && (contacts == 1 || contacts == 2) && contacts > mode)
            mode = contacts;
    }
    int state = 0, options = 0;
    EngLiveGetState(&state, &options);
    // The live peer's wish sits in bits 1 and 2 of its options: options of 4 give (4 >> 1) & 3 =
    // 2. It can raise the mode but not lower it.
    if (state != LIVE_PEER_NONE && ((options >> 1) & 3) > mode)
        mode = (options >> 1) & 3;
    gSrvEventState.collisionMode = mode;
    if (mode > 0)
        EngPhyEventBufferEnable(SERVER_WORLD, mode);
}

} // namespace

// Returns the set length directly when it is given in laps. Otherwise raceLength is a percentage
// of the shortest race distance among the allowed bikes, converted to laps of this track.
int SrvRaceLaps(int trackLengthM, int fallbackLaps)
{
    const EventSettings& e = gSrvEvent;
    if (e.raceLengthInLaps)
        return e.raceLength;
    float km = 0.0f;
    bool any = false;
    for (int i = 0; i < gBikes.count; ++i) {
        if (!Allowed(i))
            continue;
        const float d = static_cast<float>(gBikes.items[i].raceLength);
        // The any flag lets the first allowed bike set the distance; comparing with the initial 0
        // alone would never take one.
        if (!any || d < km)
            km = d;
        any = true;
    }
    if (!any)
        km = NO_BIKE_RACE_KM;
    // Keeps the division below from dividing by zero or giving a negative lap count.
    if (trackLengthM <= 0) {
        char line[120];
        std::snprintf(line, sizeof line, "The track has no length: the race runs %d laps", fallbackLaps);
        Print(line);
        return fallbackLaps;
    }
    // Adds one lap to the whole laps that fit. 20 km at 50 percent on a 1500 m track is 10000 /
    // 1500 = 6.67, so 7 laps; on 2000 m the division is exactly 5 and the race runs 6.
    const double laps = std::floor(static_cast<double>(km) * (e.raceLength / 100.0) * 1000.0 / trackLengthM) + 1.0;
    // The limit is applied while the value is still a double, because casting one too large for an
    // int is undefined.
    return laps > 1e6 ? 1000000 : static_cast<int>(laps);
}

// Each list is cut at 99 characters, so the joined text needs at most 99 + 3 + 99 characters and a
// terminator, 202 bytes, which fits the callers' 210.
void SrvCategoryText(char* out, int size, const char* open)
{
    const EventSettings& e = gSrvEvent;
    if (e.categoryList[0] && e.allowedBikes[0])
        std::snprintf(out, static_cast<size_t>(size), "%.99s + %.99s", e.categoryList, e.allowedBikes);
    else if (e.categoryList[0])
        std::snprintf(out, static_cast<size_t>(size), "%.99s", e.categoryList);
    else if (e.allowedBikes[0])
        std::snprintf(out, static_cast<size_t>(size), "%.99s", e.allowedBikes);
    else
        std::snprintf(out, static_cast<size_t>(size), "%s", open);
}

// The order matters: the settings decide the track, the loaded track feeds the schema, world data,
// race model and checksums, and the preloaded bikes must be ready before clients are admitted.
void SrvStartEvent(int serverTimeMs)
{
    SrvEventState& st = gSrvEventState;
    static uint8_t data[SERVER_DATA_ROOM];
    std::memset(data, 0, sizeof data);
    EngNetServerGetServerData(data);
    // Copies the start of the blob, so EventSettings must not grow beyond SERVER_DATA_ROOM or this
    // would read past the array.
    std::memcpy(&gSrvEvent, data, sizeof gSrvEvent);
    // The blob's texts are not assumed to be terminated. Each gets a closing zero here, before the
    // lookups and prints that read them as strings.
    gSrvEvent.trackId[sizeof gSrvEvent.trackId - 1] = '\0';
    gSrvEvent.layoutId[sizeof gSrvEvent.layoutId - 1] = '\0';
    gSrvEvent.eventName[sizeof gSrvEvent.eventName - 1] = '\0';
    gSrvEvent.categoryList[sizeof gSrvEvent.categoryList - 1] = '\0';
    gSrvEvent.allowedBikes[sizeof gSrvEvent.allowedBikes - 1] = '\0';
    // Done before the track is looked up, so a start that fails also leaves an empty client table.
    SrvClearClients();
    st.serverTime = serverTimeMs;
    st.trackFailed = 0;

    int trackIndex = -1;
    if (CatFindTrack(&trackIndex, gSrvEvent.trackId, gSrvEvent.layoutId) != 0) {
        char line[160];
        if (gSrvEvent.trackId[0] == '\0')
            std::snprintf(line, sizeof line, "Track not installed: the tracks folder holds no track that loads");
        else
            std::snprintf(line, sizeof line, "Track not installed: \"%s\" \"%s\"", gSrvEvent.trackId,
                          gSrvEvent.layoutId);
        // Why a start fails is never held back.
        EngSysConsolePrint(line);
        // Here no catalogue entry exists, hence -1. When the load fails further down, trackIndex
        // keeps the found track and only trackFailed tells of the failure.
        st.trackIndex = -1;
        st.trackFailed = 1;
        RaceSrvClear();
        return;
    }
    st.trackIndex = trackIndex;
    const TrackInfo& track = gTracks.items[trackIndex];
    TrackFiles files;
    MakeTrackFiles(&files, track);
    const bool resumed = gSrvDedicated && gDedResume.active;
    const char* groove = files.groove;
    const char* marbles = nullptr;
    const char* wet = nullptr;
    // A resumed event takes saved surface files where it has them. Without one the groove falls
    // back to the track's own file, while marbles and wetness stay null.
    if (resumed) {
        if (gDedResume.groovePath[0])
            groove = gDedResume.groovePath;
        if (gDedResume.marblesPath[0])
            marbles = gDedResume.marblesPath;
        if (gDedResume.wetPath[0])
            wet = gDedResume.wetPath;
    }
    if (EngPhyWorldLoadTrack(SERVER_WORLD, files.surface, groove, marbles, wet, nullptr, files.layout,
                             "misc\\objs\\objs.cfg", files.rocks, 0, gSrvEvent.dynamicSurfaceDisabled) != 0) {
        char line[700];
        std::snprintf(line, sizeof line, "Track not loaded: %s (%s)", track.name, files.surface);
        EngSysConsolePrint(line);
        st.trackFailed = 1;
        RaceSrvClear();
        return;
    }
    // Both installers read the server world, so they can run only once the load has succeeded.
    InstallSchema();
    InstallWorldData();
    // A recorded replay includes effects, so they are loaded for the track's bounds. The calls
    // pass the address of x as an array of three, which relies on Vec3 holding x, y and z in a
    // row.
    if (gSrvDedicated && gSrvRecordReplay) {
        Vec3 lo{}, hi{};
        EngPhyTrackGetBounds(SERVER_WORLD, &lo, &hi);
        PfxLoadAll(&lo.x, &hi.x, 1);
    }
    QueueAdminBuffers();
    const int kind = gSrvEvent.eventKind;
    // Bikes are preloaded for these two kinds only; the other kinds go on without it.
    if (kind == EVENT_RACE_WEEKEND || kind == EVENT_TESTING_DAY)
        PreloadBikes();
    st.firstSession = 1;

    float length = 0.0f;
    EngPhyTrackGetCentreLength(SERVER_WORLD, &length);
    // Sets up the race model with the track and the notification handler before the calls below
    // add the testing day or the race weekend.
    RaceSrvInit(SERVER_WORLD, track.name, length, files.lines, SrvOnEventNotification);
    if (kind == EVENT_OFFLINE_TESTING || kind == EVENT_TESTING_DAY) {
        SrvBuildEventWeather(trackIndex, 0);
        RaceSrvInitTestingDay(gSrvEvent.eventName, serverTimeMs);
    } else if (kind == EVENT_RACE_WEEKEND_ALIAS || kind == EVENT_RACE_WEEKEND) {
        // The flag is 1 only when a saved wetness file was loaded with the track, which tells the
        // weather builder that the surface is already restored.
        SrvBuildEventWeather(trackIndex, resumed && gDedResume.wetPath[0] ? 1 : 0);
        static RaceResumeInfo resume;
        FillResume(&resume);
        // Used by SrvRaceLaps when the track has no usable length: the dedicated server's own
        // setting, or 10 laps.
        const int fallback = gSrvDedicated ? gDedSettings.raceLaps : 10;
        const int laps = SrvRaceLaps(static_cast<int>(length), fallback);
        const EventSettings& e = gSrvEvent;
        // A quick race passes 0 for practice, warmup and the sighting lap, whatever the settings
        // hold, but keeps the warmup lap.
        if (e.quickRace)
            RaceSrvInitRaceWeekend(e.eventName, 0, e.qualifyMinutes, 0, 0, e.warmupLap, laps, serverTimeMs, &resume);
        else
            RaceSrvInitRaceWeekend(e.eventName, e.practiceMinutes, e.qualifyMinutes, e.warmupMinutes, e.sightingLap,
                                   e.warmupLap, laps, serverTimeMs, &resume);
    }
    QueueCheckBuffers();
    ChooseCollisionMode();
    st.classTimerMs = 2000;
    st.trackPosTimerMs = 1000;
    if (gSrvDedicated)
        PrintEventSummary();
    int state = 0, options = 0;
    EngLiveGetState(&state, &options);
    // The event is emitted only to a peer that has started; other states get nothing from here.
    if (state == LIVE_PEER_STARTED) {
        char category[210];
        SrvCategoryText(category, sizeof category, "OPEN");
        SrvLiveEmitEvent(category);
    }
    // Comes last so that the description sent out reflects the finished event. The failed starts
    // above return before reaching it.
    SrvPublishServerInfo();
}
