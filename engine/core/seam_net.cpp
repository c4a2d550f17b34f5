// The network layer's game client and server until they are built: no ping
// history and no hosted server.
#include "engine/core/sys_seams.h"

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
