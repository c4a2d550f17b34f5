// The rider slot table itself, for the client's own files only: the other
// folders read it through CliSlots and change it through the named calls of
// cli_client.h.
#pragma once

#include "game/multiplayer/cli_client.h"

extern RiderSlot gRiderSlots[CLI_SLOTS];

// The local rider's slot as the client changes it; null as CliLocalSlot.
RiderSlot* CliOwnLocalSlot();

// ---- What a slot's loading shares (cli_slots.cpp, cli_local_rider.cpp) ----------

// The standalone record, its ranges, the showroom lengths and the stand;
// light takes the stand from the cache without its paint.
void CliLoadSlotStandalone(RiderSlot* s, int bike, bool light);
// The bike's cameras for the slot, and its name tag in the world's tag set.
void CliLoadSlotCameras(RiderSlot* s, int bike);
// Tells the plug-ins of the slot's entry.
void CliSendRaceAddEntry(const RiderSlot* s, const char* name, int bike);
// The slot's rider row in the replay being recorded.
void CliAddReplayRow(RiderSlot* s, const char* name);
