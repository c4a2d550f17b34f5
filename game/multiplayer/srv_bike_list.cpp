// The race server's check of a client's installed bikes: the report of the
// bikes his installation holds against the event's, each one he lacks or holds
// in another copy told to him, and his pit stall told to all once he may enter.
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"

#include <cstdio>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "game/race/race_entries.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/profiles.h"
#include "interface/engine_call.h"

namespace {

constexpr int CHECK_BUFFER_ROOM = 1400;

// A rider held back at entering for the event's bikes he lacks or holds in
// another copy: the first of them named, the rest counted.
void PrintHeldBack(int clientId, const char* bike, bool differs, int more)
{
    const ServerClient* row = nullptr;
    for (const ServerClient& c : gSrvClients)
        if (c.inUse == 1 && c.clientId == clientId)
            row = &c;
    char guid[24] = "", who[80] = "", others[48] = "", head[260];
    if (row) {
        PrfFormatGuid(guid, row->userId);
        if (row->spectator)
            std::snprintf(who, sizeof who, "%s GUID: %s", row->name, guid);
        else
            std::snprintf(who, sizeof who, "%d %s GUID: %s", row->raceNumber, row->name, guid);
    } else {
        std::snprintf(who, sizeof who, "a client the event does not list");
    }
    if (more > 0)
        std::snprintf(others, sizeof others, " and %d more of the event's bikes", more);
    std::snprintf(head, sizeof head, "Refused to enter: %s - %s \"%s\"%s", who,
                  differs ? "another copy of the bike" : "lacks the bike", bike, others);
    SrvTellRefusal(head, gSrvEventState.serverTime);
}

} // namespace

int SrvOnClientBikeList(int clientId, int)
{
    const int bikeCount = gBikes.count;
    std::vector<uint8_t> status(static_cast<size_t>(bikeCount), 0);
    int buffers = 0;
    EngNetServerCountCheckBuffers(clientId, &buffers);
    static uint8_t bytes[CHECK_BUFFER_ROOM];
    for (int i = 0; i < buffers; ++i) {
        int length = 0;
        if (EngNetServerGetCheckBuffer(clientId, i, bytes, &length) != 0)
            continue;
        if (length < 0 || length > CHECK_BUFFER_ROOM)
            continue;
        BinBuffer b;
        BufReaderInit(&b, bytes, length);
        char name[CAT_NAME_SIZE];
        BufReadLine(&b, name, sizeof name);
        const int checksum = BufReadS32(&b);
        BufReadS16(&b);
        if (b.pos > b.length)
            continue; // a short buffer says nothing
        int index = -1;
        if (CatFindBike(&index, name) == 0)
            status[static_cast<size_t>(index)] = checksum == gBikes.items[index].checksumAll ? 1 : 2;
    }
    int lacking = 0, first = -1;
    for (int i = 0; i < bikeCount; ++i) {
        if (status[static_cast<size_t>(i)] == 1 ||
            CatBikeMatches(i, gSrvEvent.categoryList, gSrvEvent.allowedBikes) != 0)
            continue;
        uint8_t message[40] = {};
        BinBuffer m;
        BufWriterInit(&m, message, sizeof message);
        BufWriteS32(&m, status[static_cast<size_t>(i)] == 0 ? 3 : 2);
        char folder[32] = {};
        StrCopy(folder, sizeof folder, gBikes.items[i].folder);
        BufWriteBytes(&m, folder, 32);
        BufWriteS32(&m, gBikes.items[i].version);
        EngNetServerSendGameMessage(clientId, 18, 0, message, 40);
        if (lacking++ == 0)
            first = i;
    }
    if (lacking) {
        // The network layer lets the client go: the operator learns who and
        // why once, as for a refusal at the door.
        PrintHeldBack(clientId, gBikes.items[first].folder, status[static_cast<size_t>(first)] == 2, lacking - 1);
        return 1;
    }
    for (const ServerClient& c : gSrvClients) {
        if (c.inUse != 1 || c.clientId != clientId || c.spectator)
            continue;
        int stall = 0;
        RaceSrvGetEntryPitStall(c.raceNumber, &stall);
        uint8_t message[8];
        BinBuffer m;
        BufWriterInit(&m, message, sizeof message);
        BufWriteS32(&m, c.raceNumber);
        BufWriteS32(&m, stall);
        EngNetServerBroadcastGameMessage(12, 0, message, 8);
        break;
    }
    return 0;
}
