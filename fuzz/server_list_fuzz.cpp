// Server lists from outside the program: the first byte picks the reader.
// Even: the rest is one datagram reaching the master-server client from its
// master (LIST pages, ECHO); the list it builds is read back whole. Odd: the
// rest is a LAN answer read by the SERVERINFO reader, then the LIST entry
// reader over the same bytes until it stops.
#include "engine/core/bin_buffer.h"
#include "engine/net/net.h"
#include "engine/net/net_lan.h"
#include "engine/net/net_master.h"
#include "engine/net/sock.h"
#include "fuzz/fuzz_util.h"

#include <cstdlib>
#include <vector>

namespace {
NetAddress gMaster;
std::vector<ServerListEntry> gOut;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NetInit(47280, 0);
    MstAddServer("127.0.0.1:47280");
    SockParseAddress("127.0.0.1:47280", &gMaster);
    gOut.resize(MST_MAX_ENTRIES);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t mode = FuzzTakeByte(&data, &size);
    if (size > NET_MAX_DATAGRAM)
        size = NET_MAX_DATAGRAM;
    if ((mode & 1) == 0) {
        MstHandleDatagram(data, static_cast<int>(size), &gMaster);
        int copied = 0;
        MstGetServers(0, gOut.data(), MST_MAX_ENTRIES, &copied);
        if (copied > MST_MAX_ENTRIES)
            std::abort();
        if (copied >= 64) { // room for the pages of later inputs
            MstSetBasePort(47280);
            MstAddServer("127.0.0.1:47280");
        }
        for (int i = 0; i < copied; ++i) {
            if (std::strlen(gOut[static_cast<size_t>(i)].name) >= SERVER_LIST_NAME_SIZE)
                std::abort();
        }
        return 0;
    }
    BinBuffer r;
    BufReaderInit(&r, data, static_cast<int>(size));
    ServerListEntry e;
    int32_t echo = 0;
    LanReadServerInfo(&r, &e, &echo);
    BufRewind(&r);
    for (int i = 0; i < 64 && MstReadListEntry(&r, &e) == 0; ++i) {
    }
    return 0;
}
