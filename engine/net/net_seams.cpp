// Least bodies of the services named in net_seams.h, until their modules
// arrive.
#include "engine/net/net_seams.h"

int LiveReceive()
{
    return 1;
}
int NetAdminReceive()
{
    return 1;
}
