// The join record a client sends with its connection, read by the server's
// admission: the first input byte picks the way in (bit 0: a spectator's
// join, bit 1: a whitelist holding the rider id 01 01 ..., bit 2: that id
// blacklisted instead), the rest is the peer data the network layer holds.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/game_fuzz.h"
#include "game/multiplayer/mp_records.h"
#include "game/multiplayer/srv_clients.h"
#include "game/race/rider_lists.h"
#include "game/shell/cat_bikes.h"

namespace {

const uint8_t* gPeer;
size_t gPeerSize;
uint8_t gListedId[RIDER_ID_SIZE];

int Service(int opcode, va_list args)
{
    if (opcode != EC_NET_SERVER_GET_PEER_DATA)
        return -1;
    va_arg(args, int);
    auto* room = static_cast<uint8_t*>(va_arg(args, void*));
    std::memcpy(room, gPeer, gPeerSize < JOIN_DATA_ROOM ? gPeerSize : JOIN_DATA_ROOM);
    return 0;
}

void AddBike(const char* folder, const char* category)
{
    BikeInfo b{};
    std::snprintf(b.folder, sizeof b.folder, "%s", folder);
    std::snprintf(b.name, sizeof b.name, "%s", folder);
    b.categoryCount = 1;
    std::snprintf(b.categories[0], sizeof b.categories[0], "%s", category);
    CatArrayAppend(&gBikes, b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (gBikes.count == 0) {
        AddBike("demo1000", "Sport");
        AddBike("vintage", "Classic");
        std::memset(gListedId, 1, sizeof gListedId);
    }
    GameFuzzEngine(Service);
    const int way = data[0];
    gPeer = data + 1;
    gPeerSize = size - 1;
    SrvClearClients();
    gSrvEvent = EventSettings{};
    std::snprintf(gSrvEvent.categoryList, sizeof gSrvEvent.categoryList, "Sport");
    gWhitelist = Whitelist{};
    if (way & 2) {
        WhitelistEntry& e = gWhitelist.rows[gWhitelist.count++];
        std::memcpy(e.riderId, gListedId, sizeof e.riderId);
        e.raceNumber = 3;
        std::snprintf(e.namePrefix, sizeof e.namePrefix, "Dr");
        std::snprintf(e.bikeId, sizeof e.bikeId, "vintage");
    }
    static uint8_t blacklisted[1][RIDER_ID_SIZE];
    std::memcpy(blacklisted[0], gListedId, sizeof gListedId);
    gBlacklist = Blacklist{};
    if (way & 4) {
        gBlacklist.ids = blacklisted;
        gBlacklist.count = gBlacklist.capacity = 1;
    }
    // Twice: the second finds the first's row, as a returning rider does.
    for (int i = 0; i < 2; ++i) {
        if (way & 1)
            SrvOnSpectatorJoin(11, 0);
        else
            SrvOnClientConnect(11, 0);
    }
    SrvOnClientDisconnect(11, 0);
    return 0;
}
