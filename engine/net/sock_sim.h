// Lag and loss simulation in front of every send and receive of the network
// layer. Off, SockSendDelayed and SockRecvDelayed are SockSend and SockRecv;
// on, each datagram may be lost and is otherwise held back by a random delay
// around half the configured latency, on the way out and again on the way in.
// Its clock advances only through SockFlushDelayed, so a paused network
// tick holds everything in place.
#pragma once

// Sends through the simulation: off, SockSend's result; on, the datagram is
// lost or queued and the length is returned either way. -1 for a bad handle,
// a null or over-long datagram.
int SockSendDelayed(int handle, const void* data, int length);
// Receives through the simulation: off, SockRecv's result; on, takes at most
// one datagram from the socket into the queue and hands back the first one of
// this socket that is due: its length; when none is, SOCK_RECV_SIM_LOST or
// SOCK_RECV_MALFORMED while the socket still gives something (a receive loop
// goes on), SOCK_RECV_NOTHING once it is empty.
int SockRecvDelayed(int handle, void* buffer, int capacity);
// SockRecvPending through the simulation: on, always 1.
int SockRecvDelayedPending(int handle);
// Advances the simulation clock and sends every queued datagram that is due.
void SockFlushDelayed(int elapsedMs);
// Latency 0 and loss 0 switch the simulation off; anything else on, with
// latency (ms, negative read as 0) and loss (percent, clamped to 0..100).
void SockSetSimulation(int latencyMs, int lossPercent);
