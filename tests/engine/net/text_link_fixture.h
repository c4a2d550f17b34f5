// A program of ours on the far end of the server's text links (the live
// race-data link, remote administration): a plain UDP socket on 127.0.0.1
// that sends lines and reads the server's answers, with the server's receive
// step driven by hand.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/net_server.h"
#include "engine/net/sock.h"
#include "tests/engine/net/net_test_util.h"

struct TextPeer {
    int socket = -1;
    NetAddress server = {};

    void Open(int port)
    {
        socket = SockOpen(0, SOCK_KIND_UDP6);
        ASSERT_GE(socket, 0);
        server = NetTestLocalAddress(static_cast<uint16_t>(port));
    }
    void Close()
    {
        if (socket >= 0)
            SockClose(socket);
        socket = -1;
    }
    // Sends the text as one datagram (lines ended by "\n" in the text).
    void SendRaw(const std::string& text)
    {
        SockSetPeer(socket, &server);
        ASSERT_EQ(SockSend(socket, text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
    }
    // Each line followed by a line feed.
    void Send(std::initializer_list<const char*> lines)
    {
        std::string text;
        for (const char* l : lines)
            text += std::string(l) + "\n";
        SendRaw(text);
    }
    // Every datagram waiting for this peer after the server's clock moved on
    // by elapsedMs and its receive step ran at the new time (a datagram sent
    // before is already in the server's queue on loopback and is handled at
    // the old time; the short waits only give the kernel room).
    std::vector<std::string> Tick(int elapsedMs = 0)
    {
        NetServerTick(elapsedMs);
        NetServerTick(0);
        return Take();
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i) {
            for (const NetTestBytes& d : NetTestTake(socket))
                out.emplace_back(d.begin(), d.end());
            if (!out.empty())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return out;
    }
    // The server's one answer to what was just sent, after a receive step.
    std::string Answer()
    {
        std::vector<std::string> got = Tick(0);
        return got.size() == 1 ? got[0] : (got.empty() ? "(none)" : "(several)");
    }
};

// The text of "OK" with this test program's identity.
inline std::string TextOk()
{
    return "OK\nmorvale-test\n7\n";
}
