// Stand-ins for the server settings and the client's server data until the
// multiplayer server and client set them.
#include "game/race/mp_seams.h"

char gServerWhitelistFile[260];
char gServerBlacklistFile[260];
ServerData gCliServerData;
