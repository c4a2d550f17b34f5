// The rider slot table itself, for the client's own files only: the other
// folders read it through CliSlots and change it through the named calls of
// cli_client.h.
#pragma once

#include "game/multiplayer/cli_client.h"

extern RiderSlot gRiderSlots[CLI_SLOTS];

// The local rider's slot as the client changes it; null as CliLocalSlot.
RiderSlot* CliOwnLocalSlot();
