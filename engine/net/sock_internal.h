// Pieces the socket layer's own files share: conversions between the engine's
// address record and the platform layer's, the IPv4-mapped form, the cipher
// and the lag simulation's hooks into SockRecv. Nothing outside engine/net
// includes this.
#pragma once

#include "engine/net/sock.h"
#include "engine/platform/plat_socket.h"

// Engine address to platform endpoint; 1, or 0 for a loopback address or
// another family.
int SockToPlat(const NetAddress* address, PlatSockAddr* out);
// Platform endpoint to a valid engine address (zeroed for an unknown family).
void SockFromPlat(const PlatSockAddr* plat, NetAddress* out);
// The IPv4-mapped IPv6 form (::ffff:a.b.c.d) of an IPv4 address; any other
// address is copied as it is.
void SockMapToIpv6(const NetAddress* address, NetAddress* out);
// Fills an address with the failure form and records SOCK_ERR_ADDRESS.
void SockSetFailureAddress(NetAddress* out);
void SockSetError(int error);

// Cipher: reads the key setting and prepares the tables (SockInit).
void SockCipherInit();
// Enciphers or deciphers whole 8-byte blocks in place (length rounded down).
void SockEncipher(uint8_t* data, int length);
void SockDecipher(uint8_t* data, int length);

// Lag simulation: forgets everything (SockInit, SockShutdown).
void SockSimReset();
// The receive loss draw of SockRecv: 1 when the simulation is on and drops
// this datagram, else 0 (no draw when it is off).
int SockSimDropReceived();
// A socket being closed: the datagrams it was still holding back go out now,
// as a real socket's sends are on the wire once made (a rider's goodbye
// followed by the close was otherwise always lost), and those it had received
// are forgotten, so that a later socket on the same handle never hands them
// out. Call before the socket closes.
void SockSimRelease(int handle);
