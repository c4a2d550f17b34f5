// Ports for the socket tests that cannot take one of the system's choosing:
// a port another program must be told before it starts, or ports a protocol
// fixes from a base (the master client binds the base itself, the LAN search
// broadcasts to base + 10). Each call reserves a block of ports below the
// system's ephemeral range, which binds to port 0 never reach, with a lock
// file per block held until the process ends: test programs running side by
// side, from any build tree, never share a block. A block of which some
// other program holds a port is passed over.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

// Ports in a block: a dedicated server takes its game port, + 10 and + 20;
// the master and LAN rigs use base .. base + 14.
constexpr int TEST_PORT_BLOCK = 30;
constexpr int TEST_PORT_FIRST = 20000;
constexpr int TEST_PORT_BLOCKS = (32768 - TEST_PORT_FIRST) / TEST_PORT_BLOCK;

// 1 when nothing holds the port for UDP on any address, IPv4 or IPv6.
inline int TestPortIsFree(int port)
{
    const int s = socket(AF_INET6, SOCK_DGRAM, 0);
    if (s < 0)
        return 0;
    int off = 0;
    setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    const int ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

// The first port of a block of TEST_PORT_BLOCK reserved for this process;
// 0 when every block is taken.
inline int TestPortBlock()
{
    // Start at a place of this process's own, so that programs started
    // together do not all contend for the first blocks.
    const int start = static_cast<int>(getpid()) % TEST_PORT_BLOCKS;
    for (int i = 0; i < TEST_PORT_BLOCKS; ++i) {
        const int block = (start + i) % TEST_PORT_BLOCKS;
        char path[64];
        std::snprintf(path, sizeof path, "/tmp/morvale-test-ports-%d.lock", block);
        const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        const int base = TEST_PORT_FIRST + block * TEST_PORT_BLOCK;
        int free = 1;
        for (int p = base; p < base + TEST_PORT_BLOCK && free; ++p)
            free = TestPortIsFree(p);
        if (free)
            return base; // the lock stays held: fd is kept open on purpose
        close(fd);
    }
    return 0;
}
