// World-data chunks from outside, to both ends: the input is a list of
// messages, each a selector byte, a 2-byte length and that many bytes (the
// chunk after its id). An even selector reaches the client (rows 0 and 2
// registered, 1 and 3 not: their chunks wait), an odd one the server as
// CLIENT_WORLDDATA from an entered peer; selector 4 registers client row 1
// again, replaying what waited for it, and selector 6 reaches the server as
// SERVER_WORLDDATA from its hub.
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/net/net.h"
#include "engine/net/net_client.h"
#include "engine/net/net_server.h"
#include "engine/net/net_world.h"

namespace {

struct Setup {
    NetClient client;
    uint8_t serverGrid[100 * 70 * 2];
};
Setup* gSetup;

Setup* Init()
{
    Setup* s = new Setup();
    NetInit(NET_BASE_PORT, 0);
    NetServerClear(0);
    ServerSettings settings = {};
    settings.maxClients = 2;
    NetServerStart(&settings, nullptr);
    NetServerSetWorldData(0, s->serverGrid, 100, 70, 2, 16, 16, nullptr, 0, 0);
    NetPeer* p = NetServerGetPeer(0);
    p->clientId = NET_FIRST_CLIENT_ID;
    p->state = NET_PEER_ENTERED;
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gSetup)
        gSetup = Init();
    NetClient* c = &gSetup->client;
    NetClientSetWorldDataOn(c, 0, nullptr, 100, 70, 1, 64, 64, nullptr, 0, 0);
    NetClientSetWorldDataOn(c, 2, nullptr, 33, 5, 3, 0, 0, nullptr, 0, 0);
    uint8_t message[4 + 65536];
    for (size_t at = 0; at + 3 <= size;) {
        const int selector = data[at];
        const size_t n = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
        at += 3;
        const size_t take = n < size - at ? n : size - at;
        memset(message, 0, 4);
        memcpy(message + 4, data + at, take);
        at += take;
        BinBuffer r;
        BufReaderInit(&r, message, static_cast<int>(4 + take));
        BufReadS32(&r);
        if (selector == 4)
            NetClientSetWorldDataOn(c, 1, nullptr, 40, 40, 1, 8, 8, nullptr, 0, 0);
        else if (selector == 6)
            NetServerReadHubWorldData(&r);
        else if (selector % 2 == 0)
            NetClientReadWorldData(c, &r);
        else
            NetServerReadClientWorldData(NetServerGetPeer(0), &r);
    }
    NetClientFreeWorldData(c);
    return 0;
}
