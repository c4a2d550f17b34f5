// Least bodies of the services named in net_seams.h, until their modules
// arrive.
#include "engine/net/net_seams.h"

int NetServerSendServerData(NetPeer*)
{
    return 0;
}
int NetServerSendWorldData()
{
    return 0;
}
int NetServerClosePoll()
{
    return 1;
}
int LiveReceive()
{
    return 1;
}
int NetAdminReceive()
{
    return 1;
}

int NetClientGetPing(int id, int* ping)
{
    *ping = 0;
    return id < 0 ? 0 : 1;
}
