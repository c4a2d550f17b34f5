// The bots of the race game: they join a race-game server (a dedicated
// server) as a player's game would, from an installed program folder. Each
// bot asks to ride one of the folder's bikes; at FINISH it loads the track
// the server data names into a physics world of its own process (once for
// all bots), builds the rider-state schema and the dynamic-surface rows from
// it, and answers the entering check with the track's check values and the
// bike's data checksum, and the installed-bike check with every bike of the
// folder. It logs the race messages each bot receives. Riding is not theirs
// yet: the bots own no rider state.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <vector>

#include "engine/bike/bike_checksum.h"
#include "engine/bike/bike_standalone.h"
#include "engine/core/bin_buffer.h"
#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "engine/physics/phys_layers.h"
#include "engine/physics/phys_track.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "interface/game_module.h"
#include "tools/netload/netload.h"

namespace {

constexpr int kWorld = 1;
// The join request's layout (a player's game sends the same 300 bytes).
constexpr int kJoinSize = 300;
constexpr int kJoinBike = 32, kJoinPaint = 64, kJoinRider = 96, kJoinHelmet = 128, kJoinHelmetPaint = 160,
              kJoinSuitPaint = 192, kJoinStyle = 224, kJoinUserId = 264, kJoinSecondId = 273, kJoinSpectator = 292;
// Server data: track id at 0, layout id at 32, 32 bytes each.
constexpr int kIdSize = 32;
constexpr int kLogCap = 4096;

struct InstalledBike {
    std::string folder;
    int checksum; // over the bike, tyre and rider files, as the server's catalogue sums them
};

struct RaceBot {
    std::vector<NetloadRaceMessage> log;
    std::vector<int32_t> rows[4]; // groove, marbles, the global wetness level, the wetness grid
};

struct Race {
    std::string folder; // ends with '/'
    std::vector<InstalledBike> bikes;
    std::vector<RaceBot> bots;
    std::string track; // "id/layout" of the loaded track; empty: none
    int physics;       // PhyInit done
    int sums[3];
    float lo[3], hi[3];
    int stride, rows, cellBytes, rowsPerTile;
};
Race* sRace;

void PutText(uint8_t* out, const char* text)
{
    snprintf(reinterpret_cast<char*>(out), kIdSize, "%s", text);
}

RaceBot* Bot(int bot)
{
    if (bot < 0)
        return nullptr;
    if (static_cast<size_t>(bot) >= sRace->bots.size())
        sRace->bots.resize(static_cast<size_t>(bot) + 1);
    return &sRace->bots[static_cast<size_t>(bot)];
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
        InstalledBike b{name, 0};
        if (BikeFilesChecksum(&b.checksum, nullptr, nullptr, nullptr, data.c_str(), tyres.c_str(), riders.c_str()) == 0)
            sRace->bikes.push_back(b);
    }
    closedir(d);
    std::sort(sRace->bikes.begin(), sRace->bikes.end(),
              [](const InstalledBike& a, const InstalledBike& b) { return a.folder < b.folder; });
}

// The server's track, loaded as a player's game loads it: the same files the
// server loads, so that the check values agree when the installations do.
int LoadTrack(const char* id, const char* layout)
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
    if (sRace->track == key)
        return 0;
    if (!sRace->physics) {
        PhyInit(2, nullptr);
        sRace->physics = 1;
    }
    const std::string base = sRace->folder + "tracks/" + id + "/";
    const std::string stem = layout[0] ? base + layout + "/" + layout : base + id;
    const std::string surface = stem + ".trp", lines = stem + ".lyt";
    const std::string rocks = base + id + ".roc", objects = sRace->folder + "misc/objs/objs.cfg";
    if (PhyWorldLoadTrack(kWorld, surface.c_str(), nullptr, nullptr, nullptr, nullptr, lines.c_str(), objects.c_str(),
                          rocks.c_str(), 1, 0) != 0) {
        fprintf(stderr, "netload: the race bots cannot load the track \"%s\"\n", surface.c_str());
        sRace->track.clear();
        return 1;
    }
    sRace->track = key;
    PhyTrackGetChecksums(kWorld, &sRace->sums[0], &sRace->sums[1], &sRace->sums[2]);
    Vec3 lo{}, hi{};
    PhyTrackGetBounds(kWorld, &lo, &hi);
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    memcpy(sRace->lo, l, sizeof l);
    memcpy(sRace->hi, h, sizeof h);
    sRace->stride = sRace->rows = sRace->cellBytes = sRace->rowsPerTile = 0;
    PhyTrackGetLayerSize(kWorld, 0, &sRace->stride, &sRace->rows, &sRace->cellBytes, &sRace->rowsPerTile);
    return 0;
}

int JoinData(int bot, uint8_t* out)
{
    memset(out, 0, kJoinSize);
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
    // row back.
    memcpy(out + kJoinUserId, "netload", 7);
    out[kJoinUserId + 7] = static_cast<uint8_t>(bot & 0xff);
    out[kJoinUserId + 8] = static_cast<uint8_t>((bot >> 8) & 0xff);
    memcpy(out + kJoinSecondId, out + kJoinUserId, 9);
    return kJoinSize;
}

void BuildWorld(int bot, NetClient* c)
{
    RaceBot* b = Bot(bot);
    char id[kIdSize + 1] = "", layout[kIdSize + 1] = "";
    memcpy(id, c->serverData, kIdSize);
    memcpy(layout, c->serverData + kIdSize, kIdSize);
    if (LoadTrack(id, layout) != 0)
        return; // no entering data: the server's check refuses the bot
    int words[NETLOAD_SCHEMA_FIELDS];
    float params[NETLOAD_SCHEMA_PARAMS];
    NetloadRiderSchema(sRace->lo, sRace->hi, words, params);
    NetClientSetStateSchemaOn(c, words, params, NETLOAD_SCHEMA_FIELDS);
    const Race& r = *sRace;
    const size_t cells =
        static_cast<size_t>(r.stride) * static_cast<size_t>(r.rows) * static_cast<size_t>(r.cellBytes) / 4;
    for (int row : {0, 1, 3}) {
        b->rows[row].assign(cells, 0);
        NetClientSetWorldDataOn(c, row, b->rows[row].data(), r.stride, r.rows, r.cellBytes, r.stride, r.rowsPerTile,
                                nullptr, kWorld, row);
    }
    b->rows[2].assign(1, 0);
    NetClientSetWorldDataOn(c, 2, b->rows[2].data(), 1, 1, 4, 0, 0, nullptr, kWorld, 2);

    // Entering data: the track's three check values, and a rider's bike
    // data checksum.
    int32_t spectator = 0;
    memcpy(&spectator, c->ownData + kJoinSpectator, 4);
    char bike[kIdSize + 1] = "";
    memcpy(bike, c->ownData + kJoinBike, kIdSize);
    const InstalledBike* mine = nullptr;
    for (const InstalledBike& i : r.bikes)
        if (strcasecmp(i.folder.c_str(), bike) == 0)
            mine = &i;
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
    for (size_t i = 0; i < r.bikes.size(); ++i) {
        uint8_t check[NET_ENTERING_DATA_SIZE];
        BufWriterInit(&w, check, sizeof check);
        BufWriteLine(&w, r.bikes[i].folder.c_str());
        BufWriteS32(&w, r.bikes[i].checksum);
        BufWriteU16(&w, static_cast<int>(i));
        NetClientQueueCheckBufferOn(c, check, w.length);
    }
}

int OwnState(int, NetClient*, int, int*, uint8_t*, void*)
{
    return 0;
}

void GameMessage(int bot, NetClient*, int cls, int subtype, const uint8_t* payload, int length)
{
    RaceBot* b = Bot(bot);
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
    for (RaceBot& b : sRace->bots)
        for (std::vector<int32_t>& row : b.rows)
            std::vector<int32_t>().swap(row);
}

NetloadBotGame sGame = {JoinData, BuildWorld, OwnState, "morvale", 0, 0, GameMessage, End};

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
    if (sRace->physics)
        PhyShutdown();
    delete sRace;
    sRace = nullptr;
}
