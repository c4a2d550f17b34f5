// Remote administration of a dedicated server: one administrator at a time
// connects over plain UDP with a password and sends numbered command
// datagrams (console lines and a quit request), which run as if typed into
// the server's console. Nothing of this link is written to the traffic log,
// and the password travels in clear: reach it through a tunnel or from
// trusted addresses only.
//
// Datagrams are text lines, each ended by a byte 10:
//   from the tool    CONNECT password | CMD number, then commands: QUIT,
//                    DISCONNECT, MSG console-line | KEEPALIVE
//   from the server  OK game-id data-version | WRONGPASSWORD | FULL |
//                    ACK number (as received) | ALIVE
#pragma once

#include <cstdint>

// The console: code 0 asks the program to quit, code 1 runs the text as a
// typed console line.
using NetAdminCallback = int (*)(int code, const char* text);

constexpr int NET_ADMIN_SILENCE_MS = 60000;

// EC_NET_ADMIN_OPEN: listens on port (0: the server's port + 20) for an
// administrator with that password. 0; 1 when the link is open already or
// the socket does not open (a busy port); 2, with nothing opened and a log
// line saying why, for an empty password: an open console for anyone.
int NetAdminOpen(int port, const char* password, NetAdminCallback callback);
// Forgets the administrator. Returns 0.
int NetAdminDisconnect();
// First in every server receive step: the waiting datagrams and the silence
// limit. 1 while closed.
int NetAdminReceive();
// One datagram from the socket's last sender. Returns 0.
int NetAdminHandle(int socket, const void* data, int length);
// The server stops: the socket closed, the link closed.
void NetAdminClose();
// The bound port while open, else 0.
int NetAdminGetPort();
