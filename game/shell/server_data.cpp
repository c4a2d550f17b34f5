/*
 * Gives the shared server data record its storage.
 */
#include "game/shell/server_data.h"

// Zeroed at program start, so every string begins empty.
ServerData gCliServerData;
