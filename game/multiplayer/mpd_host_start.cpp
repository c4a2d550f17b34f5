/*
 * Starts the server from the stored host choices and, only once it runs, sends this player to join
 * it through the connection layer.
 */
#include "game/multiplayer/mpd_host_setup.h"

#include <cstring>

#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "interface/engine_call.h"

HostSettings gHostSettings;

int MpdStartHostedServer()
{
    const HostSettings& h = gHostSettings;
    if (EngNetServerStart(h.sessionName, h.passwordFlag, h.password, 0, "", h.maxClients, h.bandwidth, h.maxPing,
                          h.pollsDisabled, h.location, &gSessionSetup, static_cast<int>(sizeof gSessionSetup),
                          h.ratingClass, "", 0, nullptr, nullptr, nullptr, nullptr, 0) != 0)
        return 1;
    EngMstEnableHosting();
    // Cleared before the layer is pushed, so no address from an earlier join remains when it
    // opens.
    std::memset(gJoinTarget.address, 0, sizeof gJoinTarget.address);
    GamScreenPushLayer("race", "connection", 0);
    return 0;
}
