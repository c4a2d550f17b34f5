// Services the network layer calls whose own modules are not in the tree yet,
// under the names those modules give them. Each body in net_seams.cpp is the
// least that lets the network layer run; the owning module replaces it and
// takes the declaration into its own header.
#pragma once

#include "engine/net/sock.h"

// Live race-data link and remote administration: once per server receive
// step (1 while closed).
int LiveReceive();
int NetAdminReceive();
