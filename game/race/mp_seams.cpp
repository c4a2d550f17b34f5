// Stand-in for the client's server data until the multiplayer client sets it.
#include "game/race/mp_seams.h"

ServerData gCliServerData;
