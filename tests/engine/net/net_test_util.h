// Helpers shared by the network tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

#include "engine/net/net_channel.h"
#include "engine/net/sock.h"

// Polls the socket until a datagram arrives: its length, or -1 after about
// two seconds. Loopback UDP needs no more than a moment.
inline int RecvWait(int handle, void* buffer, int capacity)
{
    for (int i = 0; i < 2000; ++i) {
        int n = SockRecv(handle, buffer, capacity);
        if (n > 0)
            return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}

// ---- datagrams as byte lists ----------------------------------------------

using NetTestBytes = std::vector<uint8_t>;

// The values as consecutive little-endian int32 fields.
inline NetTestBytes NetTestInts(std::initializer_list<int32_t> values)
{
    NetTestBytes out;
    for (int32_t v : values) {
        uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
    return out;
}

// The least whole SERVER_DATA: base step, no server value, no states, no
// stateless keys.
inline NetTestBytes NetTestServerData(int32_t baseStep)
{
    NetTestBytes out = NetTestInts({41, baseStep});
    out.push_back(0);
    out.push_back(0);
    const NetTestBytes end = NetTestInts({-1});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

inline int32_t NetTestIntAt(const NetTestBytes& b, size_t offset)
{
    int32_t v;
    memcpy(&v, b.data() + offset, 4);
    return v;
}

// Every datagram waiting at the socket, taken off it without the simulation.
inline std::vector<NetTestBytes> NetTestTake(int socket)
{
    std::vector<NetTestBytes> out;
    uint8_t buf[NET_MAX_DATAGRAM];
    int n;
    while ((n = SockRecv(socket, buf, sizeof(buf))) > 0)
        out.emplace_back(buf, buf + n);
    return out;
}

// The port a UDP socket was bound to.
inline uint16_t NetTestBoundPort(int socket)
{
    NetAddress a = {};
    SockGetSender(socket, &a);
    return SockGetAddressPort(&a);
}

// 127.0.0.1 on that port.
inline NetAddress NetTestLocalAddress(uint16_t port)
{
    NetAddress a = {};
    char text[32];
    snprintf(text, sizeof(text), "127.0.0.1:%u", static_cast<unsigned>(port));
    SockParseAddress(text, &a);
    return a;
}

// The in-process loopback address of slot 0 (the in-program server) or 1
// (the local client).
inline NetAddress NetTestLoopbackAddress(int slot)
{
    NetAddress a = {};
    a.loopback = SOCK_KIND_LOOPBACK;
    a.family = static_cast<uint16_t>(slot); // the slot sits in the first byte
    return a;
}

// The messages queued on a channel and not yet sent: each block is
// {payload length, number, last send} and its payload of {length, bytes}.
inline std::vector<std::vector<int>> NetTestQueued(const ReliableChannel& ch, int ints = 3)
{
    std::vector<std::vector<int>> out;
    const uint8_t* d = ch.outgoing.data;
    for (int at = 0; at + 12 <= ch.outgoing.length;) {
        int32_t payload = 0;
        memcpy(&payload, d + at, 4);
        for (int m = at + 12; m + 4 <= at + 12 + payload;) {
            int32_t n = 0;
            memcpy(&n, d + m, 4);
            std::vector<int> msg;
            for (int k = 0; k < ints && k * 4 + 4 <= n; ++k) {
                int32_t v = 0;
                memcpy(&v, d + m + 4 + k * 4, 4);
                msg.push_back(v);
            }
            out.push_back(msg);
            m += 4 + n;
        }
        at += 12 + payload;
    }
    return out;
}
