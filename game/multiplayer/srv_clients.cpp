// Bookkeeping of the race server's clients: the table, departures, the
// count on the console, entry colours and the entry points' binding
// (admission is in srv_admission.cpp, the installed bikes' check in
// srv_bike_list.cpp).
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_frame.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "game/multiplayer/ded_server.h"
#include "game/multiplayer/srv_records.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "game/race/race_entries.h"
#include "game/race/race_event.h"
#include "game/race/race_penalties.h"
#include "game/shell/game_random.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"

// Keeps the clients in a fixed table whose rows change state instead of being erased. A disconnect
// finds its row by client id, withdraws the race entry, releases the engine objects and marks the
// row left or banned, with its identity still in it. The console count and the published server
// info are then refreshed from the table. Clearing the table also resets the departure counter and
// the refusals, so all three start an event together.
ServerClient gSrvClients[SRV_CLIENTS_MAX];
EventSettings gSrvEvent;
ResumeData gSrvResume;
int gSrvDedicated;
int gSrvRecordReplay;

namespace {

struct {
    int departures; // running count, stamped into each row that leaves
} sClients;

} // namespace

void SrvPrintClientCount()
{
    int riders = 0, spectators = 0;
    for (const ServerClient& c : gSrvClients) {
        // Departed clients keep inUse at 1, so the state has to be tested too or they would still
        // be counted.
        if (c.inUse != 1 || c.state != SRV_CLIENT_CONNECTED)
            continue;
        (c.spectator ? spectators : riders)++;
    }
    char line[64];
    if (spectators > 0)
        std::snprintf(line, sizeof line, "Clients: %d (%d)", riders, spectators);
    else
        std::snprintf(line, sizeof line, "Clients: %d", riders);
    EngSysConsolePrint(line);
}

void SrvClearClients()
{
    // An all-zero row reads as SRV_CLIENT_CONNECTED, because that state is 0. Code that looks for
    // live clients must therefore test inUse as well as state.
    std::memset(gSrvClients, 0, sizeof gSrvClients);
    sClients = {};
    SrvClearRefusals();
}

int SrvOnClientDisconnect(int clientId, int reason)
{
    int rowIndex = -1;
    for (int i = 0; i < SRV_CLIENTS_MAX && rowIndex < 0; ++i)
        if (gSrvClients[i].inUse == 1 && gSrvClients[i].clientId == clientId)
            rowIndex = i;
    if (rowIndex < 0)
        return 1;
    ServerClient* row = &gSrvClients[rowIndex];
    // A second departure of the same connection frees nothing twice.
    if (row->state != SRV_CLIENT_CONNECTED)
        return 1;
    char line[160];
    if (row->spectator)
        std::snprintf(line, sizeof line, "Disconnection: %s - %s", row->name, CliFormatClock());
    else
        std::snprintf(line, sizeof line, "Disconnection: %d %s - %s", row->raceNumber, row->name, CliFormatClock());
    EngSysConsolePrint(line);
    if (!row->spectator && row->raceNumber != 0) {
        // The disqualification uses the race number, so it comes before the entry is removed and
        // the number possibly zeroed.
        if (reason == NET_DROP_BANNED)
            RaceSrvDisqualify(row->raceNumber);
        RaceSrvRemoveEntry(row->raceNumber);
        // The race model drops an entry that holds nothing results need.
        if (!RaceIsNumberTaken(&gRaceSrv, row->raceNumber))
            row->raceNumber = 0;
    }
    if (gSrvRecordReplay)
        RdrRemoveEmitters(&row->emitters);
    if (row->remoteBike)
        EngBikeRemoteDestroy(row->remoteBike);
    if (row->bikeRecord)
        EngBikeStandaloneFree(row->bikeRecord);
    if (row->entityKey)
        EngNetServerDestroyEntity(row->entityKey);
    // The row outlives the objects released above, so their handles are zeroed to keep later code
    // from using or freeing them again.
    row->remoteBike = row->bikeRecord = row->entityKey = 0;
    std::memset(&row->riderState, 0, sizeof row->riderState);
    row->state = reason == NET_DROP_BANNED ? SRV_CLIENT_BANNED : SRV_CLIENT_LEFT;
    // The counter is raised before it is stored, so the first departure of an event gets 1 and 0
    // means the row has not left.
    row->departureNo = ++sClients.departures;
    // Runs after the state change, so the printed count no longer includes this client.
    SrvPrintClientCount();
    SrvPublishServerInfo();
    return 0;
}

uint32_t SrvRandomEntryColour(float luminance)
{
    const float l = luminance;
    auto between = [](float lo, float hi) { return lo + (hi - lo) * GamRandomFloat(); };
    auto clamp01lo = [](float v) { return v < 0.0f ? 0.0f : v; };
    auto clamp01hi = [](float v) { return v > 1.0f ? 1.0f : v; };
    // Red and green are drawn from the range that still leaves the remaining channels a solution
    // within 0 to 1, and blue is then solved for. With luminance 0.5 red may be anything; if red
    // is 0.5, green lies between about 0.403 and 0.597; if green is 0.5 too, blue comes out as
    // 0.057 / 0.114 = 0.5.
    const float red = between(clamp01lo((l - 0.587f - 0.114f) / 0.299f), clamp01hi(l / 0.299f));
    const float green =
        between(clamp01lo((l - 0.299f * red - 0.114f) / 0.587f), clamp01hi((l - 0.299f * red) / 0.587f));
    const float blue = (l - 0.299f * red - 0.587f * green) / 0.114f;
    auto channel = [](float v) {
        // Rounding, or a luminance outside 0 to 1, can push a channel past its range, and an
        // unclamped value would spill into the neighbouring byte.
        int c = static_cast<int>(v * 255.0f);
        if (c > 255)
            c = 255;
        if (c < 0)
            c = 0;
        return static_cast<uint32_t>(c);
    };
    return channel(red) | channel(green) << 8 | channel(blue) << 16 | 0xFF000000u;
}

const char* CliFormatClock()
{
    static char text[48];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0, hence the + 1.
    std::snprintf(text, sizeof text, "[%d:%02d %d/%d]", local.tm_hour, local.tm_min, local.tm_mday, local.tm_mon + 1);
    return text;
}

void SrvBindEntries()
{
    GameEntryBind(GE_SRV_CLIENT_CONNECT, SrvOnClientConnect);
    GameEntryBind(GE_SRV_CLIENT_BIKES, SrvOnClientBikeList);
    GameEntryBind(GE_SRV_CLIENT_DISCONNECT, SrvOnClientDisconnect);
    GameEntryBind(GE_SRV_SPECTATOR_JOIN, SrvOnSpectatorJoin);
    DedBindEntries();
    SrvBindRaceEntries();
}
