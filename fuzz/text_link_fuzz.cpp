// Datagrams from outside to the server's two text links, the live race-data
// link and remote administration. The input is a list of datagrams, each a
// selector byte, a length byte and that many bytes: bit 0 picks the link,
// bit 1 one of two senders (127.0.0.1 and ::1), bit 2 queues a record on the
// live link first, and the bits above move the server's clock on by that
// many half seconds after the datagram, so the silence limits, the resends
// and the password brake all run.
#include <cstring>

#include "engine/net/net.h"
#include "engine/net/net_admin.h"
#include "engine/net/net_live.h"
#include "engine/net/net_server.h"
#include "fuzz/fuzz_util.h"

namespace {

struct Setup {
    int sender = -1; // stands in for the links' sockets as the datagrams' source
    NetAddress from[2];
};
Setup* gSetup;

// The console gets whole lines: the text must be a terminated string.
size_t gConsoleBytes;
int OnConsole(int code, const char* text)
{
    if (code == 1 && text)
        gConsoleBytes += strlen(text);
    return 0;
}

Setup* Init()
{
    Setup* s = new Setup();
    NetInit(NET_BASE_PORT, 0);
    NetSetGameIdentity("morvale-fuzz", 1);
    NetServerClear(0);
    ServerSettings settings = {};
    settings.maxClients = 4;
    NetServerStart(&settings, nullptr);
    LiveOpen(0, 0, "pw");
    NetAdminOpen(0, "pw", OnConsole);
    s->sender = SockOpen(0, SOCK_KIND_UDP6);
    SockParseAddress("127.0.0.1:9", &s->from[0]);
    SockParseAddress("[::1]:9", &s->from[1]);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!gSetup)
        gSetup = Init();
    Setup* s = gSetup;
    size_t at = 0;
    int selector = 0, length = 0;
    const uint8_t* bytes = nullptr;
    while (FuzzTakeChunk(data, size, &at, &selector, &bytes, &length)) {
        if (selector & 4) {
            LiveSend(bytes, length);
            LiveSendPeriodic(bytes, length);
        }
        SockSetSender(s->sender, &s->from[(selector >> 1) & 1]);
        if (selector & 1)
            NetAdminHandle(s->sender, bytes, length);
        else
            LiveHandle(s->sender, bytes, length);
        NetServerTick((selector >> 3) * 500);
    }
    NetServerTick(30);
    return 0;
}
