// The bots of the race game: they join a race-game server (a dedicated
// server) as a player's game would, from an installed program folder. Each
// bot asks to ride one of the folder's bikes; at FINISH it loads the track
// the server data names into a physics world of its own process (once for
// all bots), builds the rider-state schema and the dynamic-surface rows from
// it, and answers the entering check with the track's check values and the
// bike's data checksum, and the installed-bike check with every bike of the
// folder. It logs the race messages each bot receives.
// With the game's rider-state codec bound, each bot rides: the bike it asked
// for, in a physics world of this process (bots take worlds 1..3 in turn, so
// that three of them never meet), driven by the headless pilot through the
// bike's input operations and stepped 15 x 2 ms per 30 ms frame, its
// telemetry packed as its entity's state. It follows the race data: out of
// its pit stall while a timed session runs (back in when its time is up), on
// its grid slot, held, from the pre-start through the lights, away when the
// race runs, off the track between sessions.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/bike/bike_checksum.h"
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_standalone.h"
#include "engine/bike/bike_telemetry.h"
#include "engine/core/bin_buffer.h"
#include "engine/net/net_server.h"
#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "engine/physics/phys_layers.h"
#include "engine/physics/phys_track.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "interface/game_module.h"
#include "tools/netload/netload.h"
#include "tools/pilot/pilot.h"

namespace {

constexpr int kWorlds = 3;
// The join request's layout (a player's game sends the same 300 bytes; the
// server hands it back with the race number and entity key filled in).
constexpr int kJoinSize = 300;
constexpr int kJoinBike = 32, kJoinPaint = 64, kJoinRider = 96, kJoinHelmet = 128, kJoinHelmetPaint = 160,
              kJoinSuitPaint = 192, kJoinStyle = 224, kJoinRaceNumber = 256, kJoinEntityKey = 260, kJoinUserId = 264,
              kJoinSecondId = 273, kJoinSpectator = 292;
// Server data: track id at 0, layout id at 32, 32 bytes each.
constexpr int kIdSize = 32;
constexpr int kLogCap = 4096;
// Race data the riders follow: the session records and index, the pit
// stalls, an entry's stall, the grid, and the notices of session changes.
constexpr int kClassHeader = 1, kClassSession = 2, kClassSessionIndex = 3, kClassNotice = 10, kClassPitStalls = 11,
              kClassEntryStall = 12, kClassGrid = 15, kNoticeSession = 5, kNoticeSessionState = 6;
constexpr int kSessions = 5, kSessionRace = 4, kSlots = 50;
// Event header: its kind at 0.
constexpr int kKindTestingDay = 1;
// Session record: 0 session, 4 state, 12 lengthMs, 20 startingOrder[50].
constexpr int kInfoState = 4, kInfoLength = 12, kInfoOrder = 20, kInfoSize = 228;
constexpr int kRunning = 16, kStartSequence = 32, kSightingLap = 64, kWarmupLap = 128, kPreStart = 256, kRaceOver = 512;
// A rider down this many frames, or this far off the line, is put back on it.
constexpr int kFallenFrames = 100;
constexpr int kStartMarginMs = 300;
constexpr float kLostMetres = 25.0f;
// Put back this often without riding kRiddenMetres along the line between, a
// bike cannot be ridden (its files break its physics, or its world's guard
// stopped it): it goes to the pit, as a player's does after a breakdown, and
// is neither stepped nor put back again until the session's next phase.
// Put back at every frame, it would cost its world a whole rider's physics
// at every step for nothing.
constexpr int kUnriddenPutBacks = 3;
constexpr float kRiddenMetres = 50.0f;

struct InstalledBike {
    std::string folder;
    std::string tyre, rider;
    int checksum; // over the bike, tyre and rider files, as the server's catalogue sums them
};

// What a bot knows of the event from the race data.
struct RaceView {
    int session;
    int state[kSessions];
    int lengthMs[kSessions];
    int order[kSlots]; // the race's starting order
    int frames;        // since the current session started (or the bot learnt of it)
    int stateFrames;   // since its phase last changed
    float stalls[kSlots][3];
    int stallCount;
    float grid[kSlots][2];
    int gridCount;
    int stall; // this rider's pit stall, -1 unknown
    int testingDay;
};

enum RiderMode { kOff, kGrid, kRide };

struct RaceBot {
    std::vector<NetloadRaceMessage> log;
    std::vector<int32_t> rows[4]; // groove, marbles, the global wetness level, the wetness grid
    NetClient* client;
    RaceView view;
    int world;
    int bikeId;
    int mode;
    int fallenFrames;
    float lastAlong;
    Pilot pilot;
    int piloting;
    int joins;
    int said; // the chat line went out in this connection's world
    // -sayrate: when the line began going out in this world, and how often.
    std::chrono::steady_clock::time_point sayFrom;
    int64_t sayings;
    int votedPoll; // the last poll answered
    NetloadRaceRiding riding;
    int32_t replaced; // the placement byte a hostile bot sent last (-replace)
    int unridden;     // put back since it last rode kRiddenMetres
    float riddenFrom; // its distance ridden at the last put back
    int stopped;      // in the pit: its bike cannot be ridden
};

struct WorldTrack {
    std::string track; // "id/layout" of the loaded track; empty: none
    std::string line;  // the racing line the pilots ride
    int sums[3];
    float lo[3], hi[3];
    int stride, rows, cellBytes, rowsPerTile;
};

struct Race {
    std::string folder; // ends with '/'
    std::vector<InstalledBike> bikes;
    std::vector<RaceBot> bots;
    WorldTrack worlds[kWorlds + 1];
    int physics; // PhyInit done
};
Race* sRace;
NetloadRiderCodec sCodec;
int sFreshIds;
std::string sSay, sVotes;
int sSayRate; // the -say line this many times a second; 0: once a world
int sFirstBot;
float sClaimSpeed; // m/s a hostile bot claims; 0: its bike's own
int sReplace;      // nonzero: every state says its bike was put back anew

void PutText(uint8_t* out, const char* text)
{
    snprintf(reinterpret_cast<char*>(out), kIdSize, "%s", text);
}

RaceBot* Bot(int bot)
{
    if (bot < 0)
        return nullptr;
    if (static_cast<size_t>(bot) >= sRace->bots.size()) {
        const size_t from = sRace->bots.size();
        sRace->bots.resize(static_cast<size_t>(bot) + 1);
        for (size_t i = from; i < sRace->bots.size(); ++i) {
            sRace->bots[i].world = static_cast<int>(i % kWorlds) + 1;
            sRace->bots[i].view.stall = -1;
        }
    }
    return &sRace->bots[static_cast<size_t>(bot)];
}

void StopPilot(RaceBot* b)
{
    if (b->piloting)
        PilotStop(&b->pilot);
    b->piloting = 0;
}

void DropBike(RaceBot* b)
{
    StopPilot(b);
    if (b->bikeId)
        BikeDestroy(b->bikeId);
    b->bikeId = 0;
    b->stopped = 0;
    b->mode = kOff;
    b->riding.world = 0;
}

// Takes a bot's bike that cannot be ridden to the pit.
void TakeOut(RaceBot* b)
{
    StopPilot(b);
    BikeDisable(b->bikeId);
    b->stopped = 1;
    ++b->riding.stops;
}

// The world's report of a vehicle its guard stopped: the bot riding it.
int NoteStopped(int, int notice, int vehicleId, int)
{
    if (notice < PHY_TICK_STOPPED || !sRace || vehicleId == 0)
        return 0;
    for (RaceBot& b : sRace->bots)
        if (b.bikeId == vehicleId && !b.stopped)
            TakeOut(&b);
    return 0;
}

// The bikes of the folder whose data file and the tyre and rider files it
// names can be summed: what a player's catalogue would list.
void FindBikes()
{
    const std::string root = sRace->folder + "bikes";
    DIR* d = opendir(root.c_str());
    if (!d)
        return;
    while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string name = e->d_name;
        const std::string data = root + "/" + name + "/" + name + ".cfg";
        char tyre[BIKE_DATA_ID_SIZE] = "", rider[BIKE_DATA_ID_SIZE] = "";
        if (BikeReadDataIds(data.c_str(), tyre, rider) != 0 || !tyre[0])
            continue;
        const std::string tyres = sRace->folder + "tyres/" + tyre + "/" + tyre + ".cfg";
        const std::string riders = sRace->folder + "rider/" + rider + ".cfg";
        InstalledBike b{name, tyre, rider, 0};
        if (BikeFilesChecksum(&b.checksum, nullptr, nullptr, nullptr, data.c_str(), tyres.c_str(), riders.c_str()) == 0)
            sRace->bikes.push_back(b);
    }
    closedir(d);
    std::sort(sRace->bikes.begin(), sRace->bikes.end(),
              [](const InstalledBike& a, const InstalledBike& b) { return a.folder < b.folder; });
}

// The server's track, loaded into one world as a player's game loads it:
// the same files the server loads, so that the check values agree when the
// installations do.
int LoadTrack(int world, const char* id, const char* layout)
{
    // The ids come from the server: folder names, never a way out of the
    // program folder.
    const auto plain = [](const char* name) {
        return !strchr(name, '/') && !strchr(name, '\\') && !strstr(name, "..");
    };
    if (!id[0] || !plain(id) || !plain(layout)) {
        fprintf(stderr, "netload: the server names no track folder: \"%s\" \"%s\"\n", id, layout);
        return 1;
    }
    const std::string key = std::string(id) + "/" + layout;
    WorldTrack& w = sRace->worlds[world];
    if (w.track == key)
        return 0;
    if (!sRace->physics) {
        PhyInit(PHY_STEP_MS, NoteStopped);
        BikeRegisterModel();
        sRace->physics = 1;
    }
    // The world's bikes go with its track; their bots build again at their
    // own FINISH.
    for (RaceBot& b : sRace->bots)
        if (b.world == world)
            DropBike(&b);
    const std::string base = sRace->folder + "tracks/" + id + "/";
    const std::string folder = layout[0] ? base + layout + "/" : base;
    const std::string stem = layout[0] ? folder + layout : base + id;
    const std::string surface = stem + ".trp", lines = stem + ".lyt";
    const std::string rocks = base + id + ".roc", objects = sRace->folder + "misc/objs/objs.cfg";
    if (PhyWorldLoadTrack(world, surface.c_str(), nullptr, nullptr, nullptr, nullptr, lines.c_str(), objects.c_str(),
                          rocks.c_str(), 1, 0) != 0) {
        fprintf(stderr, "netload: the race bots cannot load the track \"%s\"\n", surface.c_str());
        w.track.clear();
        return 1;
    }
    w.track = key;
    w.line = folder + "bestline.tl";
    PhyTrackGetChecksums(world, &w.sums[0], &w.sums[1], &w.sums[2]);
    Vec3 lo{}, hi{};
    PhyTrackGetBounds(world, &lo, &hi);
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    memcpy(w.lo, l, sizeof l);
    memcpy(w.hi, h, sizeof h);
    w.stride = w.rows = w.cellBytes = w.rowsPerTile = 0;
    PhyTrackGetLayerSize(world, 0, &w.stride, &w.rows, &w.cellBytes, &w.rowsPerTile);
    return 0;
}

const InstalledBike* FindBike(const char* folder)
{
    for (const InstalledBike& i : sRace->bikes)
        if (strcasecmp(i.folder.c_str(), folder) == 0)
            return &i;
    return nullptr;
}

// The bot's bike in its world, disabled until placed. 1 when it cannot be had.
int CreateBike(RaceBot* b, const InstalledBike& bike)
{
    const std::string& f = sRace->folder;
    const std::string data = f + "bikes/" + bike.folder + "/" + bike.folder + ".cfg";
    const std::string tyres = f + "tyres/" + bike.tyre + "/" + bike.tyre + ".cfg";
    const std::string rider = f + "rider/" + bike.rider + ".cfg";
    if (BikeCreate(&b->bikeId, b->world, data.c_str(), tyres.c_str(), bike.folder.c_str(), rider.c_str(), 0, 0, 1) !=
        0) {
        fprintf(stderr, "netload: the race bots cannot build the bike \"%s\"\n", data.c_str());
        b->bikeId = 0;
        return 1;
    }
    ++b->riding.builds;
    return 0;
}

int JoinData(int bot, uint8_t* out)
{
    memset(out, 0, kJoinSize);
    RaceBot* b = Bot(bot);
    bot += sFirstBot;
    snprintf(reinterpret_cast<char*>(out), kIdSize, "Bot %d", bot);
    const char* bike =
        sRace->bikes.empty() ? "" : sRace->bikes[static_cast<size_t>(bot) % sRace->bikes.size()].folder.c_str();
    PutText(out + kJoinBike, bike);
    PutText(out + kJoinPaint, "default");
    PutText(out + kJoinRider, "demo_racer");
    PutText(out + kJoinHelmet, "demo_helmet");
    PutText(out + kJoinHelmetPaint, "default");
    PutText(out + kJoinSuitPaint, "default");
    PutText(out + kJoinStyle, "default");
    // Each bot is a user of its own: the server gives a returning user its
    // row back. With fresh ids on, every second join of a bot comes as a
    // newcomer (a user id never seen), the others as the bot's own user.
    const int join = b->joins++;
    const int generation = sFreshIds && join % 2 == 1 ? join / 2 + 1 : 0;
    memcpy(out + kJoinUserId, "netload", 7);
    if (generation) {
        out[kJoinUserId + 5] = static_cast<uint8_t>(generation & 0xff);
        out[kJoinUserId + 6] = static_cast<uint8_t>((generation >> 8) & 0xff);
    }
    out[kJoinUserId + 7] = static_cast<uint8_t>(bot & 0xff);
    out[kJoinUserId + 8] = static_cast<uint8_t>((bot >> 8) & 0xff);
    memcpy(out + kJoinSecondId, out + kJoinUserId, 9);
    return kJoinSize;
}

void BuildWorld(int bot, NetClient* c)
{
    RaceBot* b = Bot(bot);
    b->client = c;
    b->said = 0;
    // A new world (or the same one synchronised again): the bike is built
    // again and waits for the race data to place it.
    DropBike(b);
    char id[kIdSize + 1] = "", layout[kIdSize + 1] = "";
    memcpy(id, c->serverData, kIdSize);
    memcpy(layout, c->serverData + kIdSize, kIdSize);
    if (LoadTrack(b->world, id, layout) != 0)
        return; // no entering data: the server's check refuses the bot
    const WorldTrack& r = sRace->worlds[b->world];
    int words[NETLOAD_SCHEMA_FIELDS + 8];
    float params[NETLOAD_SCHEMA_PARAMS + 8];
    int fields = NETLOAD_SCHEMA_FIELDS;
    if (sCodec.initSchema)
        sCodec.initSchema(&fields, words, params, r.lo, r.hi);
    else
        NetloadRiderSchema(r.lo, r.hi, words, params);
    NetClientSetStateSchemaOn(c, words, params, fields);
    const size_t cells =
        static_cast<size_t>(r.stride) * static_cast<size_t>(r.rows) * static_cast<size_t>(r.cellBytes) / 4;
    for (int row : {0, 1, 3}) {
        b->rows[row].assign(cells, 0);
        NetClientSetWorldDataOn(c, row, b->rows[row].data(), r.stride, r.rows, r.cellBytes, r.stride, r.rowsPerTile,
                                nullptr, b->world, row);
    }
    b->rows[2].assign(1, 0);
    NetClientSetWorldDataOn(c, 2, b->rows[2].data(), 1, 1, 4, 0, 0, nullptr, b->world, 2);

    // Entering data: the track's three check values, and a rider's bike
    // data checksum.
    int32_t spectator = 0;
    memcpy(&spectator, c->ownData + kJoinSpectator, 4);
    char bike[kIdSize + 1] = "";
    memcpy(bike, c->ownData + kJoinBike, kIdSize);
    const InstalledBike* mine = FindBike(bike);
    uint8_t entering[NET_ENTERING_DATA_SIZE] = {};
    BinBuffer w;
    BufWriterInit(&w, entering, sizeof entering);
    BufWriteU8(&w, spectator || !mine ? 1 : 2);
    BufWriteU8(&w, 12);
    for (int s : r.sums)
        BufWriteS32(&w, s);
    if (!spectator && mine) {
        BufWriteU8(&w, 4);
        BufWriteS32(&w, mine->checksum);
    }
    NetClientSetEnteringDataOn(c, entering, w.length);
    // One installed-bike check buffer per bike; the server looks only at
    // those its event admits.
    for (size_t i = 0; i < sRace->bikes.size(); ++i) {
        uint8_t check[NET_ENTERING_DATA_SIZE];
        BufWriterInit(&w, check, sizeof check);
        BufWriteLine(&w, sRace->bikes[i].folder.c_str());
        BufWriteS32(&w, sRace->bikes[i].checksum);
        BufWriteU16(&w, static_cast<int>(i));
        NetClientQueueCheckBufferOn(c, check, w.length);
    }
    if (sCodec.pack && !spectator && mine && !b->bikeId)
        CreateBike(b, *mine);
}

int32_t ReadS32(const uint8_t* p, int at)
{
    int32_t v = 0;
    memcpy(&v, p + at, 4);
    return v;
}

// The session record of a sync or notice: its state, length and, for the
// race, the starting order.
void TakeSessionInfo(RaceView* v, const uint8_t* payload, int length)
{
    if (length < kInfoSize)
        return;
    const int session = ReadS32(payload, 0);
    if (session < 0 || session >= kSessions)
        return;
    v->state[session] = ReadS32(payload, kInfoState);
    v->lengthMs[session] = ReadS32(payload, kInfoLength);
    if (session == kSessionRace)
        for (int i = 0; i < kSlots; ++i)
            v->order[i] = ReadS32(payload, kInfoOrder + 4 * i);
}

void FollowRaceData(RaceBot* b, int cls, int subtype, const uint8_t* payload, int length)
{
    RaceView& v = b->view;
    if (cls == kClassHeader) {
        // The race data of a world starts here: what the bot knew of the
        // last one's event goes.
        v = RaceView{};
        v.stall = -1;
        v.testingDay = length >= 4 && ReadS32(payload, 0) == kKindTestingDay;
    } else if (cls == kClassSession) {
        TakeSessionInfo(&v, payload, length);
    } else if (cls == kClassSessionIndex && length >= 4) {
        const int session = ReadS32(payload, 0);
        if (session >= 0 && session < kSessions && session != v.session) {
            v.session = session;
            v.frames = 0;
            // Joined during the start sequence: its clock is unknown, so
            // the bot waits a whole sequence from here.
            v.stateFrames = 0;
        }
    } else if (cls == kClassNotice && (subtype == kNoticeSession || subtype == kNoticeSessionState)) {
        TakeSessionInfo(&v, payload, length);
        v.stateFrames = 0;
        if (subtype == kNoticeSession && length >= 4) {
            const int session = ReadS32(payload, 0);
            if (session >= 0 && session < kSessions) {
                v.session = session;
                v.frames = 0;
            }
        }
    } else if (cls == kClassPitStalls && length >= 4) {
        v.stallCount = std::clamp(ReadS32(payload, 0), 0, std::min(kSlots, (length - 4) / 12));
        memcpy(v.stalls, payload + 4, static_cast<size_t>(v.stallCount) * 12);
    } else if (cls == kClassGrid && length >= 4) {
        v.gridCount = std::clamp(ReadS32(payload, 0), 0, std::min(kSlots, (length - 4) / 8));
        memcpy(v.grid, payload + 4, static_cast<size_t>(v.gridCount) * 8);
    } else if (cls == kClassEntryStall && length >= 8 && b->client &&
               ReadS32(payload, 0) == ReadS32(b->client->ownData, kJoinRaceNumber)) {
        v.stall = ReadS32(payload, 4);
    }
}

// Where the bike belongs now.
int WantedMode(const RaceBot& b)
{
    const RaceView& v = b.view;
    const int state = v.state[v.session];
    if (v.session == kSessionRace) {
        // The lights go out when the start sequence's length has run (no
        // notice marks it); the bot goes a little after, never before.
        if (state == kStartSequence &&
            static_cast<int64_t>(v.stateFrames) * NET_STEP_MS >= v.lengthMs[kSessionRace] + kStartMarginMs)
            return kRide;
        if (state == kPreStart || state == kStartSequence)
            return kGrid;
        return state == kRunning || state == kRaceOver || state == kSightingLap || state == kWarmupLap ? kRide : kOff;
    }
    // A testing day's one session has no clock and never runs as a timed
    // one does: out as soon as it has begun.
    if (v.testingDay)
        return v.session > 0 ? kRide : kOff;
    // A timed session: out while it runs, in once its time is up (the lap
    // under way would hold the session open).
    const bool timeUp =
        v.lengthMs[v.session] > 0 && static_cast<int64_t>(v.frames) * NET_STEP_MS >= v.lengthMs[v.session];
    return v.session > 0 && state == kRunning && !timeUp ? kRide : kOff;
}

// The ground at a track position of the main line, with the line's heading
// in degrees. 1 when the track has no ground there.
int TrackPoint(int world, float along, float lat, float* x, float* y, float* z, float* heading)
{
    SurfaceContact g{};
    if (PhyTrackLayerQuery(world, 0, along, lat, &g) != 0 || (g.direction[0] == 0 && g.direction[2] == 0))
        return 1;
    *x = g.x;
    *y = g.height;
    *z = g.z;
    *heading = MthRadToDegF(std::atan2(g.direction[0], g.direction[2]));
    return 0;
}

void StartPilot(RaceBot* b)
{
    StopPilot(b);
    if (PilotStart(&b->pilot, b->world, b->bikeId, sRace->worlds[b->world].line.c_str(), PilotLimits{}) != 0)
        return;
    // The rider leans and tucks by himself, as a player's automatic rider
    // options have him.
    BikeSetAutoRiderLean(b->bikeId, 3);
    b->piloting = 1;
    b->lastAlong = -1;
    b->fallenFrames = 0;
}

// Out of the pit stall (the stalls lie on the main line as the race data
// gives them), or onto the racing line when the stall is unknown.
void PlaceRiding(RaceBot* b)
{
    const RaceView& v = b->view;
    float x = 0, y = 0, z = 0, heading = 0;
    int placed = 1;
    if (v.stall >= 0 && v.stall < v.stallCount)
        placed = TrackPoint(b->world, v.stalls[v.stall][0], v.stalls[v.stall][1], &x, &y, &z, &heading);
    if (placed == 0) {
        heading += v.stalls[v.stall][2];
        BikeRespawn(b->bikeId, x, z, heading, y + 1.0f);
    } else {
        // No stall: the start of the racing line.
        StartPilot(b);
        if (!b->piloting)
            return;
        const PilotLinePoint& p = b->pilot.line.front();
        BikeRespawn(b->bikeId, p.x, p.z, MthRadToDegF(p.heading), 50.0f);
    }
    StartPilot(b);
}

// Held in the slot of its place in the starting order: the front wheel a
// little behind the slot's front edge, which is the slot's track position.
void PlaceOnGrid(RaceBot* b)
{
    const RaceView& v = b->view;
    const int number = ReadS32(b->client->ownData, kJoinRaceNumber);
    int place = -1;
    for (int i = 0; i < kSlots && place < 0; ++i)
        if (v.order[i] == number && number != 0)
            place = i;
    float x = 0, y = 0, z = 0, heading = 0;
    if (place < 0 || place >= v.gridCount ||
        TrackPoint(b->world, v.grid[place][0] - 0.4f, v.grid[place][1], &x, &y, &z, &heading) != 0) {
        PlaceRiding(b); // nowhere on the grid: the pit lane start
        return;
    }
    StopPilot(b);
    BikeRespawnHeld(b->bikeId, x, z, heading, y + 1.0f, 0);
    ++b->riding.gridPlacements;
}

// The bot's rider for the next frame: placed or taken off as the race data
// says, and the pilot's inputs when it rides.
void UpdateRider(RaceBot* b)
{
    if (!b->bikeId || !b->client || b->client->state != NET_CLIENT_IN_WORLD)
        return;
    ++b->view.frames;
    ++b->view.stateFrames;
    const int want = WantedMode(*b);
    if (want != b->mode) {
        // Placed anew for the session's new phase: a bike taken out gets its
        // chance again, as a new session clears a player's breakdowns.
        b->stopped = 0;
        b->unridden = 0;
        if (want == kOff) {
            StopPilot(b);
            BikeDisable(b->bikeId);
        } else if (want == kGrid) {
            PlaceOnGrid(b);
        } else if (b->mode == kGrid) {
            // Away from the grid: the held bike is let go where it stands.
            LocalBike* bike = PhyWorldFindBikeLocal(b->bikeId);
            if (bike) {
                const Mat4& m = bike->step.chassisPose;
                BikeRespawn(b->bikeId, bike->step.origin.x, bike->step.origin.z,
                            MthRadToDegF(std::atan2(m.m[2], m.m[10])), bike->step.origin.y + 1.0f);
            }
            StartPilot(b);
        } else {
            PlaceRiding(b);
        }
        b->mode = want;
    }
    b->riding.world = b->mode == kOff || b->stopped ? 0 : b->world;
    if (b->mode == kOff || b->stopped)
        return;
    ++b->riding.framesOnTrack;
    if (!b->piloting)
        return;
    ++b->riding.framesRiding;
    Pilot& p = b->pilot;
    const LocalBike* bike = PhyWorldFindBikeLocal(b->bikeId);
    b->fallenFrames = bike && bike->rider.fallen ? b->fallenFrames + 1 : 0;
    if (p.located && (b->fallenFrames > kFallenFrames || std::fabs(p.lateral) > kLostMetres)) {
        // Back where it last rode on the line, as a player's reset would: a
        // bike that slid on past a timing line or checkpoint off the track
        // crosses it again, and its lap counts.
        b->unridden = b->riding.distance - b->riddenFrom < kRiddenMetres ? b->unridden + 1 : 1;
        b->riddenFrom = b->riding.distance;
        if (b->unridden >= kUnriddenPutBacks) {
            TakeOut(b);
            return;
        }
        PilotPutBack(&p);
        StartPilot(b);
        return;
    }
    PilotTick(&p);
    if (p.located) {
        if (b->lastAlong >= 0) {
            const float d = PilotLineAhead(&p, b->lastAlong, p.along);
            if (d < 100.0f)
                b->riding.distance += d;
        }
        b->lastAlong = p.along;
    }
}

// What a bot says and votes as a player would type it: its line once in
// each world it enters, and its answer to every poll it may vote on.
void Talk(RaceBot* b, int bot)
{
    NetClient* c = b->client;
    if (!c || c->state != NET_CLIENT_IN_WORLD)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!sSay.empty() && !b->said) {
        NetClientSendChatOn(c, sSay.c_str(), -1);
        b->said = 1;
        b->sayFrom = now;
        b->sayings = 1;
    }
    // A flood at a steady rate, whatever the frame rate: the lines due by now.
    const double due = std::chrono::duration<double>(now - b->sayFrom).count() * sSayRate;
    for (; sSayRate > 0 && static_cast<double>(b->sayings) < due; ++b->sayings)
        NetClientSendChatOn(c, sSay.c_str(), -1);
    const char answer = static_cast<size_t>(bot) < sVotes.size() ? sVotes[static_cast<size_t>(bot)] : '-';
    int id = 0, open = 0, may = 0, own = 0;
    if ((answer != 'y' && answer != 'n') || NetClientGetPollStateOn(c, &id, &open) != 0 || !open ||
        id == b->votedPoll || NetClientGetPollVotesOn(c, &may, &own) != 0 || !may)
        return;
    NetClientSendVoteOn(c, answer == 'y' ? 2 : 1);
    b->votedPoll = id;
}

// Once per frame: every rider's inputs, then each world with a rider on it
// steps 15 x 2 ms, as a client's network tick steps its world.
void Frame()
{
    if (!sRace)
        return;
    for (size_t i = 0; i < sRace->bots.size(); ++i)
        Talk(&sRace->bots[i], static_cast<int>(i));
    if (!sRace->physics)
        return;
    int stepping[kWorlds + 1] = {};
    for (RaceBot& b : sRace->bots) {
        UpdateRider(&b);
        if (b.mode != kOff && !b.stopped)
            stepping[b.world] = 1;
    }
    for (int w = 1; w <= kWorlds; ++w)
        for (int k = 0; stepping[w] && k < NET_STEP_MS / 2; ++k)
            PhyWorldStep(w, PhyStepMs());
}

int OwnState(int bot, NetClient* c, int, int* outKey, uint8_t* outFlag, void* outState)
{
    RaceBot* b = Bot(bot);
    *outKey = ReadS32(c->ownData, kJoinEntityKey);
    *outFlag = 0;
    if (*outKey == 0)
        return 0;
    if (!b->bikeId || b->mode == kOff || b->stopped || !sCodec.pack) {
        // In the pits: the entity carries no state, and the server counts the
        // rider off the track.
        NetClientSetOwnEntityOn(c, *outKey, 0, 0, nullptr);
        return 0;
    }
    // A bike just placed may not read back for a step: the last state
    // stands, as the rider has not left the track.
    BikeTelemetry t;
    if (BikeGetTelemetry(b->bikeId, &t, 0) != 0)
        return 0;
    if (sClaimSpeed > 0.0f) {
        // Along the way it moves; straight down the z axis from rest.
        const float v = std::sqrt(t.velocity[0] * t.velocity[0] + t.velocity[2] * t.velocity[2]);
        const float x = v > 0.1f ? t.velocity[0] / v : 0.0f, z = v > 0.1f ? t.velocity[2] / v : 1.0f;
        t.velocity[0] = sClaimSpeed * x;
        t.velocity[1] = 0.0f;
        t.velocity[2] = sClaimSpeed * z;
        t.speed = sClaimSpeed;
    }
    if (sReplace)
        t.placeSequence = ++b->replaced;
    // The placement byte travels as the entity's flag, as the game sends it.
    *outFlag = static_cast<uint8_t>(t.placeSequence & 0xFF);
    sCodec.pack(static_cast<uint8_t*>(outState), &t);
    return 1;
}

void GameMessage(int bot, NetClient* c, int cls, int subtype, const uint8_t* payload, int length)
{
    RaceBot* b = Bot(bot);
    b->client = c;
    FollowRaceData(b, cls, subtype, payload, length);
    int32_t first = 0;
    if (length >= 4)
        memcpy(&first, payload, 4);
    if (b && b->log.size() < kLogCap)
        b->log.push_back({cls, subtype, first});
}

void End()
{
    if (!sRace)
        return;
    for (RaceBot& b : sRace->bots) {
        for (std::vector<int32_t>& row : b.rows)
            std::vector<int32_t>().swap(row);
        // The run's clients are gone.
        b.client = nullptr;
    }
}

NetloadBotGame sGame = {JoinData, BuildWorld, OwnState, "morvale", 0, 0, GameMessage, End, Frame};

} // namespace

const NetloadBotGame* NetloadRaceGame(const char* folder)
{
    NetloadRaceRelease();
    sRace = new Race();
    sRace->folder = folder;
    if (sRace->folder.empty() || sRace->folder.back() != '/')
        sRace->folder += '/';
    FindBikes();
    if (sRace->bikes.empty()) {
        fprintf(stderr, "netload: no bike of \"%s\" can be summed\n", folder);
        NetloadRaceRelease();
        return nullptr;
    }
    sGame.gameId = ModGetModId();
    sGame.dataVersion = ModGetDataVersion();
    return &sGame;
}

int NetloadRaceLog(int bot, const NetloadRaceMessage** outMessages)
{
    *outMessages = nullptr;
    if (!sRace || bot < 0 || static_cast<size_t>(bot) >= sRace->bots.size())
        return 0;
    const std::vector<NetloadRaceMessage>& log = sRace->bots[static_cast<size_t>(bot)].log;
    *outMessages = log.data();
    return static_cast<int>(log.size());
}

void NetloadRaceRelease()
{
    if (!sRace)
        return;
    for (RaceBot& b : sRace->bots)
        StopPilot(&b);
    if (sRace->physics)
        PhyShutdown();
    delete sRace;
    sRace = nullptr;
}

void NetloadRaceSetCodec(const NetloadRiderCodec* codec)
{
    sCodec = codec ? *codec : NetloadRiderCodec{};
}

int NetloadRaceRider(int bot, NetloadRaceRiding* out)
{
    *out = NetloadRaceRiding{};
    if (!sRace || bot < 0 || static_cast<size_t>(bot) >= sRace->bots.size())
        return 1;
    *out = sRace->bots[static_cast<size_t>(bot)].riding;
    return 0;
}

void NetloadRaceSetFreshIds(int on)
{
    sFreshIds = on;
}

void NetloadRaceSetTalk(const char* say, const char* votes, int sayRate)
{
    sSay = say ? say : "";
    sVotes = votes ? votes : "";
    sSayRate = sayRate;
}

void NetloadRaceSetFirstBot(int first)
{
    sFirstBot = first;
}

void NetloadRaceSetClaimSpeed(float metresPerSecond)
{
    sClaimSpeed = metresPerSecond;
}

void NetloadRaceSetReplace(int everyState)
{
    sReplace = everyState;
}
