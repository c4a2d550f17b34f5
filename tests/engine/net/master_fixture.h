// The rig of the master-server and LAN tests: the network started on a base
// port of the test's own (never 54300: cases of one program may run side by
// side, and the master client binds the base exactly), the master doubles,
// frames driven through NetTick, and raw enciphered sockets standing in for
// further servers.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "engine/net/net.h"
#include "engine/net/net_lan.h"
#include "engine/net/net_log.h"
#include "engine/net/net_master.h"
#include "engine/net/net_server.h"
#include "engine/net/sock.h"
#include "engine/net/sock_sim.h"
#include "tests/engine/net/net_test_util.h"
#include "tests/support/master_double.h"
#include "tests/support/test_ports.h"

inline int MasterTestServerEvents(int, int, int, int)
{
    return 0;
}

class MasterRig : public testing::Test {
protected:
    // The network on a base of a port block of this case's own (the master
    // client binds the base, the LAN search base + 10, the rig's server
    // base + 11 and its stand-ins base + 12 ..).
    void Init()
    {
        base = TestPortBlock();
        ASSERT_GT(base, 0);
        NetInit(base, 0);
        NetSetGameIdentity("morvale-test", 7);
    }
    void TearDown() override
    {
        NetStopServer();
        for (auto& md : doubles)
            MasterDoubleClose(md.get());
        for (int s : raws)
            SockClose(s);
        SockSetSimulation(0, 0);
        NetShutdown();
    }
    // A double on a port of the system's choosing, registered as the next
    // master.
    MasterDouble* AddDouble()
    {
        doubles.push_back(std::make_unique<MasterDouble>());
        MasterDouble* md = doubles.back().get();
        EXPECT_EQ(MasterDoubleOpen(md, 0), 0);
        EXPECT_EQ(MstAddServer(MasterDoubleAddressText(md).c_str()), 0);
        return md;
    }
    // An enciphered socket on port (0: any) standing in for another program.
    int Raw(uint16_t port = 0)
    {
        const int s = SockOpen(port, SOCK_KIND_UDP6_CIPHER);
        EXPECT_GE(s, 0) << port;
        raws.push_back(s);
        return s;
    }
    static void SendTo(int socket, uint16_t port, const std::vector<uint8_t>& bytes)
    {
        NetAddress to = NetTestLocalAddress(port);
        SockSetPeer(socket, &to);
        SockSend(socket, bytes.data(), static_cast<int>(bytes.size()));
    }
    // The game server of this program on base + 11, hosting or not.
    void StartServer(bool hosting, const char* name = "Rig")
    {
        ServerSettings s = {};
        s.port = base + 11;
        StrCopy(s.name, sizeof(s.name), name);
        s.maxClients = 8;
        ASSERT_EQ(NetServerStart(&s, MasterTestServerEvents), 0);
        if (hosting)
            MstEnableHosting();
    }
    // Lets loopback deliver, then every double takes what waits.
    void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            for (auto& md : doubles)
                MasterDoublePoll(md.get());
        }
    }
    // Polls the doubles until done() holds; false after about two seconds.
    // Loopback delivery is quick, but a loaded machine may defer it.
    template <class Done> bool WaitFor(Done done)
    {
        for (int i = 0; i < 2000; ++i) {
            for (auto& md : doubles)
                MasterDoublePoll(md.get());
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Frames of step ms, each followed by a settle, count times.
    void Frames(int count, int step)
    {
        for (int i = 0; i < count; ++i) {
            NetTick(step);
            Settle();
        }
    }
    int base = 0;
    std::vector<std::unique_ptr<MasterDouble>> doubles;
    std::vector<int> raws;
};

// Bytes of a master datagram: lines, then raw bytes appended by the caller.
inline std::vector<uint8_t> MasterLines(std::initializer_list<const char*> lines)
{
    std::vector<uint8_t> out;
    for (const char* l : lines) {
        out.insert(out.end(), l, l + strlen(l));
        out.push_back('\n');
    }
    return out;
}
