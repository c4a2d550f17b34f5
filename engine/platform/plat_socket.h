// UDP services of the Linux platform layer, over POSIX sockets: non-blocking
// datagram sockets over IPv4 (with broadcast) and IPv6 (dual stack), address
// text conversion, name resolution and the machine's interface addresses.
// Addresses cross this layer in a plain record; nothing above it sees a
// sockaddr.
#pragma once

#include <cstdint>

// An IP endpoint: family 4 or 6 (0 none), the address bytes in network order
// (IPv4 in bytes 0..3), the port in host order, and the IPv6 extras.
struct PlatSockAddr {
    int32_t family;
    uint16_t port;
    uint8_t ip[16];
    uint32_t flowInfo;
    uint32_t scopeId;
};

// Opens a non-blocking UDP socket of that family (4 or 6) bound to the any
// address and port (0: the system picks). IPv6 sockets also take IPv4 peers
// (dual stack); IPv4 sockets may broadcast. 0 with the descriptor and the
// bound port, or 1 (nothing left open).
int PlatSockOpenUdp(int family, uint16_t port, int* outFd, uint16_t* outPort);

// Asks for a receive buffer of bytes for the socket (the system may clamp
// it, at net.core.rmem_max on Linux; as root the clamp is tried past once).
// Returns the size granted as the system reports it (Linux counts its own
// bookkeeping in, about twice what was asked), or -1.
int PlatSockSetReceiveBuffer(int fd, int bytes);

// Closes a descriptor from PlatSockOpenUdp.
void PlatSockClose(int fd);

// Sends one datagram to that endpoint, which must be of the socket's family.
// The number of bytes handed over, or -1.
int PlatSockSendTo(int fd, const void* data, int length, const PlatSockAddr* to);

// Takes one waiting datagram without blocking: at most capacity bytes go to
// buffer and its sender to from. Returns the datagram's full length, which is
// larger than capacity when it was cut (0 for an empty one); -1 when nothing
// waits or on error.
int PlatSockRecvFrom(int fd, void* buffer, int capacity, PlatSockAddr* from);

// One datagram of a batch. Sending: data and length are the datagram, addr
// its destination. Receiving: data has room for capacity bytes; the call sets
// length to the datagram's full length (larger than capacity when it was cut)
// and addr to its sender.
struct PlatSockDatagram {
    void* data;
    int32_t length;
    int32_t capacity;
    PlatSockAddr addr;
};

// Sends count datagrams in order, in as few system calls as the system takes
// them (sendmmsg). Returns how many from the first were handed over whole;
// when that is short of count, the caller sends on from the next one. -1
// (errno set) when the first one failed: the caller drops it or retries.
int PlatSockSendMany(int fd, PlatSockDatagram* datagrams, int count);

// Takes up to count waiting datagrams without blocking in one system call
// (recvmmsg), each with its own sender and full length. How many were
// taken, or -1 when nothing waits or on error.
int PlatSockRecvMany(int fd, PlatSockDatagram* datagrams, int count);

// Test hook for what loopback never does (a full send buffer, a signal, a
// short batch), asked at every PlatSockSendMany with the number of datagrams
// about to be offered: 0 lets the call go on, n > 0 lets the system take at
// most the first n, a negative value fails the call with errno -value before
// anything goes out. Null: no hook.
typedef int (*PlatSockSendHook)(int fd, int count);
void PlatSockSetSendHook(PlatSockSendHook hook);

// Numeric address text of that family to its bytes (4 or 16); 0, or 1.
int PlatSockTextToIp(int family, const char* text, uint8_t* outIp);

// Address bytes of that family as numeric text into out (size bytes); 0, or 1
// with out "".
int PlatSockIpToText(int family, const uint8_t* ip, char* out, int size);

// Resolves a host name or numeric text through the system resolver; the
// first IPv4 or IPv6 result, port 0. 0, or 1 (out zeroed).
int PlatSockResolve(const char* host, PlatSockAddr* out);

// The addresses of this machine's interfaces that are up and reachable from
// other machines: IPv4 first, then global IPv6, loopback and link-local ones
// left out. Returns how many were written (at most max).
int PlatSockLocalAddresses(PlatSockAddr* out, int max);
