// Rider profiles: a profile is one rider's named identity with a folder of
// its own under "profiles" in the user-data root. This module turns display
// names into folder names, shows the rider id, and runs the "profiles"
// screen that creates, renames, deletes and chooses profiles.
#pragma once

#include <cstdint>

// The local rider's id as servers' entry lists name it; all zero when none
// is known.
extern uint8_t gRiderId[9];

// Clears all 256 bytes of folder, then writes the folder name of a display
// name. 0.
int PrfFolderName(char* folder, const char* name);
// Upper-case hex of the 9-byte id from its last byte down, leading zero
// bytes dropped; text holds at least 19 bytes. 0.
int PrfFormatGuid(char* text, const uint8_t* id);
