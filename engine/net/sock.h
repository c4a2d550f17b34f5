// The socket layer: the only place where the engine reaches the machine's
// network. A table of 100 sockets (handles 1..100) of UDP over IPv4, UDP over
// dual-stack IPv6, each plain or enciphered, and an in-process loopback that
// joins the in-program server and the local client; the address record, its
// text and its 19-byte wire form; the local addresses and the byte totals.
// Results follow this layer's own rule: 1 success, 0 failure, except where a
// line says otherwise (opens, sends and receives return -1 on failure).
#pragma once

#include <cstdint>

constexpr int SOCK_MAX = 100;
// Every datagram of the program is at most this long, sent and received.
constexpr int NET_MAX_DATAGRAM = 1400;
constexpr int NET_PACKED_ADDRESS_SIZE = 19;
// Room SockFormatAddress needs for the longest address text.
constexpr int NET_ADDRESS_TEXT_SIZE = 64;
constexpr int SOCK_MAX_LOCAL_ADDRESSES = 10;
// The receive buffer every UDP socket asks for: a second of a flood of
// small datagrams, or bursts of thousands. Linux grants twice what is asked
// when its limit allows; less than this as granted is told once.
constexpr int SOCK_RECEIVE_BUFFER = 4 << 20;

enum SockKind {
    SOCK_KIND_UDP6 = 17,        // dual-stack IPv6, plain
    SOCK_KIND_UDP4 = 19,        // IPv4 with broadcast, plain
    SOCK_KIND_LOOPBACK = 21,    // in-process queue
    SOCK_KIND_UDP6_CIPHER = 23, // dual-stack IPv6, enciphered
    SOCK_KIND_UDP4_CIPHER = 25, // IPv4 with broadcast, enciphered
};

// The layer's last error, for diagnostics.
enum SockError {
    SOCK_ERR_NONE = 0,
    SOCK_ERR_BAD_KIND = 258,
    SOCK_ERR_BAD_HANDLE = 259,
    SOCK_ERR_SOCKET = 262,
    SOCK_ERR_ADDRESS = 267,
    SOCK_ERR_NULL = 269,
};

enum NetFamily {
    NET_FAMILY_IPV4 = 2,
    NET_FAMILY_IPV6 = 23,
};

// An endpoint as the engine keeps it; copied whole, never sent as it is.
struct NetAddress {
    // NET_FAMILY_*; for an in-process loopback address the loopback slot
    // (0 server, 1 local client) instead.
    uint16_t family;
    uint16_t port;     // host byte order
    uint32_t flowInfo; // IPv6 only
    uint8_t ip[16];    // network byte order; IPv4 in bytes 0..3, the rest 0
    uint32_t scopeId;  // IPv6 only
    int32_t loopback;  // SOCK_KIND_LOOPBACK for an in-process address, else 0
    uint8_t valid;     // 1 when parsed, resolved, unpacked or a local address
};

// ---- Layer ----------------------------------------------------------------

// Prepares the cipher (reading its key setting), clears the table, the
// loopback slots and the lag simulation, collects the local addresses and
// zeroes the byte totals. Returns 1.
int SockInit();
// Closes every open socket and releases what the layer holds.
void SockShutdown();
// The last SockError recorded.
int SockGetError();

// ---- Sockets --------------------------------------------------------------

// Opens a socket of that kind; UDP kinds bind the any address on port (0: the
// system picks; SockGetSender then gives the bound port). The handle, or -1.
int SockOpen(uint16_t port, int kind);
// Closes the socket and frees its entry; 1, or 0 for a bad handle.
int SockClose(int handle);
// Sends one datagram of at most NET_MAX_DATAGRAM bytes to the socket's
// destination, enciphered (and padded to whole 8-byte blocks) on the cipher
// kinds. The length given, or -1 when it was not handed over whole.
int SockSend(int handle, const void* data, int length);
// What a receive answers when it hands over no datagram. A receive loop
// goes on past every one of them but SOCK_RECV_NOTHING: each empty, malformed
// or lost datagram costs one read, never the rest of the pass.
enum SockRecvResult {
    SOCK_RECV_NOTHING = -1,   // nothing waits (or a bad argument)
    SOCK_RECV_SIM_LOST = 0,   // the lag simulation lost this one, or holds it back
    SOCK_RECV_MALFORMED = -2, // only malformed ones came, as many as one call passes over
};

// Takes one waiting datagram into buffer (at most capacity bytes) and records
// its sender. UDP sockets take what waits in batches, one system call for
// many datagrams, and hand them out one per call, each with its own sender.
// Empty datagrams, those longer than NET_MAX_DATAGRAM and on cipher kinds
// those that are not whole 8-byte blocks are dropped, counted and passed
// over. The length (above 0), or a SockRecvResult.
int SockRecv(int handle, void* buffer, int capacity);
// 0 when the socket's last batch came back short and is handed out: the
// socket was empty then, and a receive now would only ask the system again
// to hear so. 1 otherwise (also for a loopback socket or a bad handle). A
// loop taking what waits stops on it and saves one system call a pass.
int SockRecvPending(int handle);

// Takes what waits in the system for a UDP socket into the socket's own
// room (up to 1024 well-formed datagrams), malformed ones passed over and
// counted there, so that the system's buffer cannot overflow while the
// caller is busy between two receive loops; SockRecv hands them out first,
// in the order they came. How many were taken (0 for a loopback socket or
// a bad handle).
int SockDrain(int handle);

// From SockHoldSends on, the socket's sends are checked, enciphered and
// addressed as usual, and SockSend answers with their length, but they wait
// (in order) to go out together at SockFlushSends, in as few system calls as
// the system takes: a server's network step hands over its datagrams at once.
// Sixty-four waiting go out without waiting for the flush. SockClose sends
// what waits first. No effect on a loopback socket. 1, or 0 for a bad handle.
int SockHoldSends(int handle);
// Sends what the socket holds and ends the hold. A datagram the system
// refuses is lost alone, as a single send's would be, and the rest still go:
// how many were lost (0 for a bad handle or a socket not holding).
int SockFlushSends(int handle);

// Destination of the next send.
int SockSetPeer(int handle, const NetAddress* address);
int SockGetPeer(int handle, NetAddress* outAddress);
// Sets the destination's port (host order) when it is an IPv4 or IPv6 address.
int SockSetPeerPort(int handle, uint16_t port);
// Sender of the last datagram received (after an open: any address and the
// bound port).
int SockGetSender(int handle, NetAddress* outAddress);
int SockSetSender(int handle, const NetAddress* address);

// Byte totals since SockInit: received lengths as they came off the wire
// (padded on cipher kinds), sent lengths as handed over (padded). 64-bit so
// that a long-running server's totals never wrap.
void SockGetTraffic(int64_t* outReceived, int64_t* outSent);
// One socket's part of those totals and the longest datagram it sent
// (padded). 1, or 0 (all zero) for a bad handle.
int SockGetSocketTraffic(int handle, int64_t* outReceived, int64_t* outSent, int* outLargestSent);
// The receive buffer the system granted a UDP socket (as it reports it;
// Linux counts its bookkeeping in), 0 for a loopback one, -1 for a bad handle.
int SockGetReceiveBuffer(int handle);
// Number of received datagrams dropped as malformed since SockInit.
int64_t SockGetDroppedCount();

// This machine's addresses, collected by SockInit (at least 127.0.0.1).
const NetAddress* SockGetLocalAddresses(int* outCount);

// ---- Addresses ------------------------------------------------------------

// Sets the port (host order) of an IPv4 or IPv6 address.
void SockSetAddressPort(NetAddress* address, uint16_t port);
// Port in host order; 0 for a loopback address or another family.
uint16_t SockGetAddressPort(const NetAddress* address);
// 1 when both name the same endpoint: loopback addresses by slot, IPv4 and its
// IPv4-mapped IPv6 form alike, then the ports; else 0.
int SockAddressEquals(const NetAddress* a, const NetAddress* b);
// Numeric text ("10.0.0.1:54300", "10.0.0.1", "[2001:db8::1]:54300",
// "2001:db8::1") to an address; 1, or 0 with the failure address
// (255.255.255.255, port 0, not valid).
int SockParseAddress(const char* text, NetAddress* outAddress);
// A host name or numeric text with an optional ":port" through the system
// resolver; 1, or 0 with the failure address. May block on the resolver.
int SockResolveName(const char* text, NetAddress* outAddress);
// Address text into text (size bytes, NET_ADDRESS_TEXT_SIZE is enough):
// "a.b.c.d:port", "[ipv6]:port", without ":port" when the port is 0. A
// loopback address leaves the buffer as it is. Returns text.
char* SockFormatAddress(const NetAddress* address, char* text, int size);
// The 19-byte wire form; 1, or 0 (nothing written) for a loopback address or
// another family.
int SockPackAddress(uint8_t* outPacked, const NetAddress* address);
// From the 19-byte wire form; 1, or 0 with the record zeroed when the type
// byte is neither 0 (IPv4) nor 1 (IPv6).
int SockUnpackAddress(NetAddress* outAddress, const uint8_t* packed);

// EC_NET_ADDRESS_EQUALS: the packed form of numeric address text; 0, or 1 when
// the text does not parse. (The game module stores server addresses packed.)
int NetAddressEquals(uint8_t* outPacked, const char* text);
