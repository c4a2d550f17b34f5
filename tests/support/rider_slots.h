// Rider slots set up by a test through the client's own calls: the slot is
// copied, changed and handed back whole, as a replay fills its riders.
#pragma once

#include "game/multiplayer/cli_client.h"

template <typename Change> void EditSlot(int index, Change change)
{
    RiderSlot s = CliSlots()[index];
    change(s);
    CliSetSlot(index, s);
}
