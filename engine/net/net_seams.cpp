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

int NetServerSendWorldSnapshots(NetPeer*)
{
    return 0;
}
int NetServerReadClientWorldData(NetPeer*, BinBuffer*)
{
    return 1;
}
int NetClientReadWorldData(NetClient*, BinBuffer*)
{
    return 1;
}
int NetClientClearWorldData(NetClient*)
{
    return 0;
}
int NetServerReadHubWorldData(BinBuffer*)
{
    return 1;
}
