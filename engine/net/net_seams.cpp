// Least bodies of the services named in net_seams.h, until their modules
// arrive.
#include "engine/net/net_seams.h"

int LanSetBasePort(int) { return 0; }
int LanTick(int) { return 1; }
int MstSetBasePort(int) { return 0; }
int MstTick(int) { return 1; }
int NetServerClear(int) { return 0; }
int NetServerTick(int) { return 1; }
int NetClientSetPort(int, int) { return 0; }
int NetClientTick(int) { return 1; }
