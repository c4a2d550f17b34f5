// The server's entity updates: each entered peer's SERVER_DATA of one
// network step, the other riders' states chosen by distance from the peer's
// viewpoint, thinned by tiers that follow the peer's rate and cut to one
// datagram.
//
// SERVER_DATA (unreliable, at most 1400 bytes):
//   41, tick S32, has value U8, [value S32], count U8,
//   count x (key S32, tick delta S32, flags U8, length U8, packed state),
//   keys of the entities without a state S32..., -1
#pragma once

struct NetPeer;

// Builds and sends the peer's SERVER_DATA of this step. 0.
int NetServerSendServerData(NetPeer* peer);
// How many of the nearest candidates fall in tiers 0 to 3 at a rate (bytes
// per second, above 0): tier k is sent every k + 1 steps.
void NetServerTierCounts(int rate, int outCounts[4]);
