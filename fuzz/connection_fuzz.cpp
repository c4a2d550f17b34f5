// Datagrams from outside to a running server and to a handshaking client.
// The input is a list of datagrams, each a selector byte, a length byte and
// that many bytes: an even selector goes to the server as if from a stranger
// (connectionless requests, master words) or, with bit 1 set, from the
// admitted local player, who owns an entity; an odd one reaches the client
// as if from its server, through real UDP on 127.0.0.1, or with bit 1 set
// the admitted local client's message handler as if from the in-program
// server.
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/state_codec.h"
#include "engine/net/net.h"
#include "engine/net/net_client.h"
#include "engine/net/net_server.h"
#include "fuzz/fuzz_util.h"

namespace {

struct Setup {
    int fake = -1;    // plays the client's server
    NetClient local;  // admitted through the loopback slot
    NetClient remote; // handshaking with the fake server
    NetAddress stranger;
    NetAddress player;
    uint8_t packed[NET_PACKED_ADDRESS_SIZE];
};
Setup* gSetup;

void StartRemote(Setup* s)
{
    NetClientStartOn(&s->remote, s->packed, nullptr, "fz", 2, "", 0, nullptr);
}

Setup* Init()
{
    Setup* s = new Setup();
    NetInit(NET_BASE_PORT, 0);
    NetSetGameIdentity("morvale-fuzz", 1);
    NetServerClear(0);
    NetClientSetPort(0, 0);
    ServerSettings settings = {};
    settings.maxClients = 4;
    NetServerStart(&settings, nullptr);
    // An entity of the player's, so that every step samples the table.
    const int words[] = {SCH_FLOAT, SCH_FLOAT, SCH_FLOAT};
    const float params[] = {-100, 100, 0.01f, -100, 100, 0.01f, -100, 100, 0.01f};
    NetServerSetStateSchema(nullptr, nullptr, words, params, 3);
    int key = 0;
    NetServerAllocEntity(&key, NET_FIRST_CLIENT_ID);
    uint8_t zero[NET_PACKED_ADDRESS_SIZE] = {};
    NetClientStartOn(&s->local, zero, nullptr, "lp", 2, "", 0, nullptr);
    for (int i = 0; i < 200 && s->local.state != NET_CLIENT_ENTERING; ++i) {
        NetServerTick(30);
        NetClientTickOn(&s->local, 30);
    }
    s->fake = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    NetAddress bound = {};
    SockGetSender(s->fake, &bound);
    char text[32];
    snprintf(text, sizeof(text), "127.0.0.1:%u", static_cast<unsigned>(SockGetAddressPort(&bound)));
    NetAddress fakeAddress = {};
    SockParseAddress(text, &fakeAddress);
    SockPackAddress(s->packed, &fakeAddress);
    SockParseAddress("127.0.0.1:9", &s->stranger);
    s->player.loopback = SOCK_KIND_LOOPBACK;
    s->player.family = 1;
    StartRemote(s);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gSetup)
        gSetup = Init();
    Setup* s = gSetup;
    if (s->remote.state <= NET_CLIENT_CLOSED)
        StartRemote(s);
    size_t at = 0;
    int selector = 0, length = 0;
    const uint8_t* bytes = nullptr;
    while (FuzzTakeChunk(data, size, &at, &selector, &bytes, &length)) {
        if ((selector & 3) == 3) {
            BinBuffer r;
            BufReaderInit(&r, bytes, length);
            NetClientHandleMessage(&s->local, &r);
        } else if (selector & 1) {
            NetAddress to = {};
            SockUnpackAddress(&to, s->packed);
            NetAddress client = to;
            SockSetAddressPort(&client, s->remote.ownPort);
            SockSetPeer(s->fake, &client);
            SockSend(s->fake, bytes, length);
            NetClientTickOn(&s->remote, 0);
        } else {
            const int socket = NetServerGetUdpSocket();
            SockSetSender(socket, (selector & 2) ? &s->player : &s->stranger);
            NetServerHandleMaster(socket, bytes, length);
        }
    }
    NetServerTick(30);
    NetClientTickOn(&s->local, 30);
    NetClientTickOn(&s->remote, 30);
    // The server must stay up and the player admitted for the next input.
    if (!NetServerIsRunning() || s->local.state <= NET_CLIENT_CLOSED) {
        NetStopServer();
        NetClientDisconnectOn(&s->local);
        NetClientDisconnectOn(&s->remote);
        SockClose(s->fake);
        NetShutdown();
        delete s;
        gSetup = nullptr;
    }
    return 0;
}
