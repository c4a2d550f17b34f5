// The in-process server with a transport-level stand-in for the race game:
// admission, the entering check, one entity per entered peer, a world-data
// grid that changes every step, and numbered streams both ways.
#include <cstdio>
#include <cstring>

#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_world.h"
#include "tools/netload/netload.h"

namespace {

constexpr int kGridSide = 256;
constexpr int kTileSide = 32;
// With these sides that is 8 x 8 = 64 tiles, numbered row by row.
constexpr int kTiles = (kGridSide / kTileSide) * (kGridSide / kTileSide);
// GAME_MESSAGE class of the numbered stream, and the DATA kind of the bots'.
constexpr int kStreamClass = 99;
constexpr int kStreamKind = 7;
const uint8_t kEntering[] = {1, 7, 'n', 'e', 't', 'l', 'o', 'a', 'd'};

// The whole state of one run. Zero is the start value throughout: key 0 means no entity, and
// heardSeq 0 makes 1 the first number expected.
struct StandIn {
    uint8_t grid[kGridSide * kGridSide];
    uint8_t live[kTiles];
    uint8_t taken[kTiles];
    int key[NET_FIRST_CLIENT_ID + 4096]; // by client id; ids past the table get none
    int sentSeq[NET_FIRST_CLIENT_ID + 4096];
    int heardSeq[NET_FIRST_CLIENT_ID + 4096];
    int stream;
    int step;
    int64_t lost, doubled;
};
StandIn* sStand;

int Known(int id)
{
    return id >= 0 && id < NET_FIRST_CLIENT_ID + 4096;
}

// Hands over the change flags for tiles range[0] up to but not including range[1]. They are moved
// to a second table, so clearing live doesn't wipe what the caller is about to read, and a tile
// shows as changed once per Paint that touched it or more. The table is indexed by tile number,
// not from the range's start.
int Query(int, int, uint8_t** out, const int* range)
{
    for (int t = range[0]; t < range[1]; ++t) {
        sStand->taken[t] = sStand->live[t];
        sStand->live[t] = 0;
    }
    *out = sStand->taken;
    return 0;
}

// A few tiles change every step, as tyres lay rubber.
void Paint()
{
    const int step = sStand->step++;
    for (int i = 0; i < 3; ++i) {
        // At step 10 with i = 1, t = (70 + 13) % 64 = 19, which is column 3, row 2; the cell is x
        // = 96 + 11 = 107, y = 64 + 31 = 95.
        const int t = (step * 7 + i * 13) % kTiles;
        const int x = (t % (kGridSide / kTileSide)) * kTileSide + (step + i) % kTileSide;
        const int y = (t / (kGridSide / kTileSide)) * kTileSide + (step * 3 + i) % kTileSide;
        sStand->grid[y * kGridSide + x] += 1;
        sStand->live[t] = 1;
    }
}

void Stream()
{
    for (int i = 0; i < NET_MAX_PEERS; ++i) {
        const NetPeer* p = NetServerGetPeer(i);
        if (!p || p->state != NET_PEER_ENTERED || !Known(p->clientId))
            continue;
        // Incremented before sending, so each client's numbers start at 1.
        const int32_t seq = ++sStand->sentSeq[p->clientId];
        NetServerSendGameMessage(p->clientId, kStreamClass, 0, &seq, 4);
    }
}

void HearData(int id)
{
    int kind = 0, length = 0;
    uint8_t bytes[NET_PEER_DATA_SIZE];
    if (NetServerGetPeerDataMsg(id, &kind, &length, bytes) != 0 || kind != kStreamKind || length != 4 || !Known(id))
        return;
    int32_t seq = 0;
    memcpy(&seq, bytes, 4);
    const int expected = sStand->heardSeq[id] + 1;
    // After 5, a 9 adds 3 to lost (6, 7 and 8) and becomes the last heard. A 7 arriving then
    // counts as doubled, and the last heard stays 9.
    if (seq > expected)
        sStand->lost += seq - expected;
    if (seq < expected)
        ++sStand->doubled;
    else
        sStand->heardSeq[id] = seq;
}

int OnServer(int type, int a, int, int)
{
    switch (type) {
    case NET_SRV_EV_SYNC:
        NetServerSetPeerInfo(a, kEntering, sizeof(kEntering));
        return 0;
    case NET_SRV_EV_ENTERING: {
        int key = 0;
        if (NetServerAllocEntity(&key, a) == 0 && Known(a))
            sStand->key[a] = key;
        return 0;
    }
    case NET_SRV_EV_DROP:
        // Clearing the key keeps a repeated drop from destroying the entity twice.
        if (Known(a) && sStand->key[a]) {
            NetServerDestroyEntity(sStand->key[a]);
            sStand->key[a] = 0;
        }
        return 0;
    case NET_SRV_EV_STEP:
        Paint();
        if (sStand->stream)
            Stream();
        return 0;
    case NET_SRV_EV_DATA:
        HearData(a);
        return 0;
    default:
        return 0; // admits, frames with no correction
    }
}

} // namespace

int NetloadServerStart(int maxClients, int rate, uint16_t* outPort)
{
    delete sStand;
    // Made before the server starts, because OnServer uses it without a null check; the
    // parentheses zero every field.
    sStand = new StandIn();
    ServerSettings s = {};
    snprintf(s.name, sizeof(s.name), "netload");
    s.maxClients = maxClients;
    s.rate = rate;
    NetServerClear(0);
    if (NetServerStart(&s, OnServer) != 0)
        return 1;
    NetAddress bound = {};
    // The settings above name no port, so it is read back from the bound socket.
    SockGetSender(NetServerGetUdpSocket(), &bound);
    *outPort = SockGetAddressPort(&bound);
    int words[NETLOAD_SCHEMA_FIELDS];
    float params[NETLOAD_SCHEMA_PARAMS];
    const float lo[3] = {-250, -10, -250}, hi[3] = {250, 40, 250};
    NetloadRiderSchema(lo, hi, words, params);
    NetServerSetStateSchema(lo, hi, words, params, NETLOAD_SCHEMA_FIELDS);
    NetServerSetWorldData(0, sStand->grid, kGridSide, kGridSide, 1, kTileSide, kTileSide, Query, 2, 0);
    sStand->stream = 1;
    return 0;
}

void NetloadServerStop()
{
    // The server stops first, since its callbacks still use sStand.
    NetStopServer();
    delete sStand;
    sStand = nullptr;
}

int NetloadServerEntityKey(int clientId)
{
    return sStand && Known(clientId) ? sStand->key[clientId] : 0;
}

// Takes effect at the next step event; numbering resumes where it paused.
void NetloadServerSetStream(int on)
{
    if (sStand)
        sStand->stream = on;
}

void NetloadServerStreamFaults(int64_t* outLost, int64_t* outDoubled)
{
    *outLost = sStand ? sStand->lost : 0;
    *outDoubled = sStand ? sStand->doubled : 0;
}
