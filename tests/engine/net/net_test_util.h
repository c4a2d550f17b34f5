// Helpers shared by the network tests.
#pragma once

#include <chrono>
#include <thread>

#include "engine/net/sock.h"

// Polls the socket until a datagram arrives: its length, or -1 after about
// two seconds. Loopback UDP needs no more than a moment.
inline int RecvWait(int handle, void* buffer, int capacity) {
    for (int i = 0; i < 2000; ++i) {
        int n = SockRecv(handle, buffer, capacity);
        if (n > 0) return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
}
