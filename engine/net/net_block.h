// Pieces the two reliable layers share: little-endian int32 fields in place,
// sending a datagram to a peer through the lag simulation, and logging a
// sent block with each message inside it.
#pragma once

#include <cstdint>

#include "engine/net/sock.h"

int32_t NetLoadS32(const uint8_t* p);
void NetStoreS32(uint8_t* p, int32_t value);

// Aims the socket at peer and sends the datagram through the lag simulation.
void NetSendToPeer(int socket, const NetAddress* peer, const void* data, int length);

// Logs a sent block datagram (kind, number, {length, bytes}..., -1) on the
// reliable layers' channel with value and state -1: first whole, then each
// message inside it as a record of its own.
void NetLogSentBlock(int socket, const uint8_t* datagram, int length, int value);
