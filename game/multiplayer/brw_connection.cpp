// The "world_connection" page: the step through which a join started from
// the command line, the bike choice or the password page reaches the "race"
// layer. It shows nothing of its own; on its first frame it pushes the layer,
// whose entering starts the client with the connect target.
#include "game/multiplayer/cli_client.h"
#include "game/shell/screens.h"

namespace {

struct {
    int pending; // the layer is still to be pushed
} sWorld;

} // namespace

int BrwOpenWorldConnection(int)
{
    sWorld.pending = 1;
    return 0;
}

int BrwUpdateWorldConnection()
{
    if (!sWorld.pending)
        return 0;
    sWorld.pending = 0;
    GamScreenPushLayer("race", "connection", 0);
    return 0;
}

int BrwCloseWorldConnection()
{
    sWorld.pending = 0;
    return 0;
}

void BrwBindWorldConnection()
{
    GamScreenBind("world_connection", BrwOpenWorldConnection, BrwUpdateWorldConnection, BrwCloseWorldConnection);
}
