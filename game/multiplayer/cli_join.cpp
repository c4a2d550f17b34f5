// Joining an event as a rider or a spectator: the 300-byte request built from
// the profile, the network client started towards the chosen server, and
// the binding of the client's handlers, layer modes and connection page.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/brw_browser.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/mpd_chat.h"
#include "game/multiplayer/mpd_host_setup.h"
#include "game/shell/game_main.h"
#include "game/shell/profiles.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"

int gCliWorldEntered;

int CliFillJoinRequest(JoinRequest* j, int spectator)
{
    std::memset(j, 0, sizeof *j);
    const ProfileSettings& p = gProfileSettings;
    // No platform gives an online name here: the profile's name, cut to 31.
    StrCopy(j->name, sizeof j->name, p.name);
    std::memcpy(j->userId, gRiderId, sizeof j->userId);
    if (spectator) {
        j->spectator = 1;
        return 0;
    }
    StrCopy(j->bikeId, sizeof j->bikeId, p.bikeId);
    StrCopy(j->bikePaint, sizeof j->bikePaint, p.bikePaint);
    StrCopy(j->riderModel, sizeof j->riderModel, p.riderModel);
    StrCopy(j->helmet, sizeof j->helmet, p.helmet);
    StrCopy(j->helmetPaint, sizeof j->helmetPaint, p.helmetPaint);
    StrCopy(j->suitPaint, sizeof j->suitPaint, p.suitPaint);
    StrCopy(j->ridingStyle, sizeof j->ridingStyle, p.ridingStyle);
    j->raceNumber = p.raceNumber;
    return 0;
}

namespace {

int StartClient(int spectator)
{
    JoinRequest j;
    CliFillJoinRequest(&j, spectator);
    int rate = 0;
    MpdBandwidthFromPreset(gProfileSettings.connection, &rate);
    gCliWorldEntered = 0;
    EngNetClientStart(gJoinTarget.address, gJoinTarget.address2, &j, static_cast<int>(sizeof j), gCliJoinPassword,
                      rate);
    return 0;
}

bool OverExistingConnection()
{
    for (uint8_t byte : gJoinTarget.address)
        if (byte != 0xFF)
            return false;
    return true;
}

} // namespace

int CliStartRace()
{
    return StartClient(0);
}

int CliStartSpectate()
{
    return StartClient(1);
}

int CliStopJoin()
{
    EngNetClientDisconnect();
    EngNetStopServer();
    return 0;
}

// ---- The connection page's share of the join -----------------------------------

static int sFailureSaid;

int CliJoinBegin(int)
{
    // Back from the bike choice on a running connection: the next request
    // goes over it.
    if (OverExistingConnection()) {
        JoinRequest j;
        CliFillJoinRequest(&j, 0);
        EngNetClientSetData(&j, static_cast<int>(sizeof j));
    }
    CliBeginLoading();
    gCliWorldEntered = 0;
    sFailureSaid = 0;
    return 0;
}

int CliJoinBuild(int* a, int* b)
{
    const int stage = CliBuildWorld(a, b);
    if (gCliQueue.entered) {
        gCliWorldEntered = 1;
        gLocalClient.entered = 1;
    }
    return stage;
}

const char* CliJoinFailureText(int reason)
{
    switch (reason) {
    case 1:
        return "the server runs another game or data version";
    case 2:
        return "the server is full";
    case 3:
        return "the password is wrong";
    case 4:
        return "this rider is banned from the server";
    case 5:
        return "no answer within 5 seconds: no server runs at that address, or it uses another network key "
               "(-set netkey)";
    case 6:
        return "the server did not accept the challenge";
    case 7:
        return "the rider's files differ from the server's";
    default:
        return "the server refused the connection";
    }
}

int CliJoinFailed(int reason)
{
    if (OverExistingConnection())
        return 0;
    // Said once on the error output and in the log, with the address the
    // user typed when he typed one.
    if (!sFailureSaid) {
        sFailureSaid = 1;
        char address[100] = "";
        if (gGameRun.startMode == GAM_START_DIRECT_CONNECT) {
            char typed[1000] = "";
            EngSysGetConnectAddress(typed);
            typed[sizeof typed - 1] = '\0';
            StrCopy(address, sizeof address, typed);
        }
        char line[400];
        std::snprintf(line, sizeof line, "Client: no connection to the server%s%s%s: %s", address[0] ? " \"" : "",
                      address, address[0] ? "\"" : "", CliJoinFailureText(reason));
        std::fprintf(stderr, "%s\n", line);
    }
    // A join from the command line ends with it; one from the menus stays on
    // the connection page, which says why.
    return gGameRun.startMode == GAM_START_DIRECT_CONNECT || gGameRun.startMode == GAM_START_CONNECT;
}

int CliJoinScreenUpdate()
{
    if (gCliWorldEntered)
        return 0;
    int state = 0, reason = 0, detail1 = 0, detail2 = 0;
    EngNetClientGetState(&state, &reason, &detail1, &detail2);
    if (state == NET_SUMMARY_NONE && reason != 0 && !OverExistingConnection()) {
        CliJoinFailed(reason);
        GamScreenBack();
        return 0;
    }
    int a = 0, b = 0;
    CliJoinBuild(&a, &b);
    return 0;
}

static int CliJoinScreenLeave()
{
    return 0;
}

void CliBindEntries()
{
    GameEntryBind(GE_CLI_SYNC_DONE, [](int, int) { return CliOnSyncDone(); });
    GameEntryBind(GE_CLI_RIDER_CONNECTED, [](int a, int b) { return CliOnRiderConnected(a, b); });
    GameEntryBind(GE_CLI_CLIENT_MESSAGE, [](int a, int b) { return CliOnClientInfo(a, b); });
    GameEntryBind(GE_CLI_CHAT, [](int a, int) { return CliOnChat(a); });
    GameEntryBind(GE_CLI_SHARED_DATA, [](int a, int) { return CliOnSharedSetup(a); });
    GameEntryBind(GE_CLI_POLL, [](int a, int b) { return CliOnPoll(a, b); });
    GameEntryBind(GE_CLI_DISCONNECTED, [](int a, int b) { return CliOnDisconnected(a, b); });
    GameEntryBind(GE_CLI_SETUP_LOCAL_ENTRY, [](int, int) { return CliSetupLocalEntry(); });
    GameEntryBind(GE_CLI_LOCAL_NOT_READY, [](int, int) { return CliOnLocalEntryRemoved(); });
    GameEntryBind(GE_CLI_RIDER_JOINED, [](int a, int) { return CliOnRiderJoined(a); });
    GameEntryBind(GE_CLI_MAX_PING_WARNING, [](int, int) { return CliOnMaxPingWarning(); });
    GameEntryBind(GE_CLI_EJECTED, [](int, int) { return CliOnEjected(); });
    GameEntryBind(GE_CLI_BACK_TO_BIKE_CHOICE, [](int, int) { return CliReturnToBikeChoice(); });
    GameEntryBind(GE_CLI_ENTRY_DATA, [](int a, int) { return CliOnEntityDataMsg(a); });
    GameEntryBind(GE_CLI_ENTRY_REQUEST, [](int a, int b) { return CliOnWorldDataMsg(a, b); });
    GameEntryBind(GE_CLI_RACE_DATA, [](int, int) { return CliDispatchRaceData(); });
    GameEntryBind(GE_CLI_LEAVE_WORLD, [](int, int) { return CliLeaveWorld(); });
    GameEntryBind(GE_CLI_RIDER_AIDS, [](int a, int) { return CliApplyRiderAids(a); });
    GameEntryBind(GE_CLI_FRAME, [](int a, int b) { return CliUpdateFrame(a, b); });
    GameEntryBind(GE_CLI_POLL_REFUSED, [](int a, int b) { return CliShowPollRefused(a, b); });
    GamScreenBindLayerMode("race", CliStartRace, CliStopJoin);
    GamScreenBindLayerMode("spectate", CliStartSpectate, CliStopJoin);
    // The menus bind their connection page over this bare share of it.
    GamScreenBind("connection", CliJoinBegin, CliJoinScreenUpdate, CliJoinScreenLeave);
    BrwBindWorldConnection();
    MpdBindPages();
    BrwBindBrowser();
}
