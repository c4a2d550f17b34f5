/*
 * Starts, ticks and stops the network services from one place and keeps a little state beside
 * them: the game identity, the pause flag, the local addresses and the frame clock. NetInit must
 * run first, since it clears that state and hands out the ports. NetTick then drives the services
 * once a frame, until NetShutdown closes the links before the socket layer under them.
 */
#include "engine/net/net.h"

#include <cstring>

#include "engine/core/str.h"
#include "engine/net/net_admin.h"
#include "engine/net/net_client.h"
#include "engine/net/net_lan.h"
#include "engine/net/net_live.h"
#include "engine/net/net_log.h"
#include "engine/net/net_master.h"
#include "engine/net/net_server.h"
#include "engine/net/sock_sim.h"

namespace {

struct NetState {
    char gameId[NET_GAME_ID_SIZE];
    int dataVersion;
    int paused;
    NetAddress local[SOCK_MAX_LOCAL_ADDRESSES];
    int localCount;
    int64_t time;
};
NetState sNet;

} // namespace

int NetInit(int basePort, int clientOption)
{
    SockInit();
    // Clears the game identity and the pause flag too, so NetSetGameIdentity has to be called
    // after NetInit.
    memset(&sNet, 0, sizeof(sNet));
    int count = 0;
    const NetAddress* local = SockGetLocalAddresses(&count);
    if (count > SOCK_MAX_LOCAL_ADDRESSES)
        count = SOCK_MAX_LOCAL_ADDRESSES;
    memcpy(sNet.local, local, static_cast<size_t>(count) * sizeof(NetAddress));
    sNet.localCount = count;
    LanSetBasePort(basePort + 10);
    MstSetBasePort(basePort);
    NetServerClear(basePort + 10);
    NetClientSetPort(basePort + 10, clientOption);
    return 0;
}

int NetShutdown()
{
    // Links opened without a server (or left by one never stopped) close here.
    LiveClose();
    NetAdminClose();
    SockShutdown();
    NetLogRelease();
    return 0;
}

int NetTick(int elapsedMs)
{
    // Counted before the pause check, so the clock runs on while the services stand still.
    sNet.time += elapsedMs;
    if (sNet.paused)
        return 0;
    SockFlushDelayed(elapsedMs);
    LanTick(elapsedMs);
    MstTick(elapsedMs);
    NetServerTick(elapsedMs);
    NetClientTick(elapsedMs);
    return 0;
}

int NetSetPausedFlag(int flag)
{
    sNet.paused = flag != 0;
    return 0;
}

int NetGetPausedFlag()
{
    return sNet.paused;
}

int NetSetGameIdentity(const char* id, int dataVersion)
{
    StrCopy(sNet.gameId, sizeof(sNet.gameId), id ? id : "");
    sNet.dataVersion = dataVersion;
    return 0;
}

int NetGetGameIdentity(char* outId, int* outDataVersion)
{
    if (outId)
        StrCopy(outId, NET_GAME_ID_SIZE, sNet.gameId);
    if (outDataVersion)
        *outDataVersion = sNet.dataVersion;
    return 0;
}

int NetGetLocalAddress(NetAddress* outAddress)
{
    if (!outAddress)
        return 0;
    memset(outAddress, 0, sizeof(*outAddress));
    // Without a known local address the caller gets the zeroed record, still with result 0.
    if (sNet.localCount > 0) {
        *outAddress = sNet.local[0];
        SockSetAddressPort(outAddress, 0);
    }
    return 0;
}

int64_t NetGetTime()
{
    return sNet.time;
}
