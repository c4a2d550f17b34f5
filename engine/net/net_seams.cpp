// Least bodies of the services named in net_seams.h, until their modules
// arrive.
#include "engine/net/net_seams.h"

int LanSetBasePort(int)
{
    return 0;
}
int LanTick(int)
{
    return 1;
}
int MstSetBasePort(int)
{
    return 0;
}
int MstTick(int)
{
    return 1;
}
int NetServerClear(int)
{
    return 0;
}
int NetServerTick(int)
{
    return 1;
}
int NetClientSetPort(int, int)
{
    return 0;
}
int NetClientTick(int)
{
    return 1;
}

// No ping history and no hosted server yet.
void NetClientGetPingHistory(float ratios[10], int roundTrips[10], int offsets[10], int corrections[10])
{
    for (int i = 0; i < 10; i++) {
        ratios[i] = 0;
        roundTrips[i] = offsets[i] = corrections[i] = 0;
    }
}

int NetClientGetPing(int id, int* ping)
{
    *ping = 0;
    return id < 0 ? 0 : 1;
}

void NetServerGetName(char* out)
{
    out[0] = 0;
}
