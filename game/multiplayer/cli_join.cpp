// Joining an event as a rider or a spectator: the 300-byte request built from
// the profile, the network client started towards the chosen server, and
// the binding of the client's handlers, layer modes and connection page.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/brw_browser.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_world.h"
#include "game/multiplayer/mpd_chat.h"
#include "game/multiplayer/mpd_host_setup.h"
#include "game/multiplayer/srv_clients.h"
#include "game/shell/game_main.h"
#include "game/shell/profiles.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/net_records.h"

// Takes a join from the profile to the race world, or to a message saying why it failed.
// CliStartRace and CliStartSpectate send the request and start the network client; the connection
// page then polls from CliJoinScreenUpdate, which either reports a refusal through CliJoinFailed
// or builds the world a stage at a time. gCliWorldEntered is cleared when a join starts and set
// once the queue reports entry, which ends the polling. A target address of 0xFF bytes means that
// a running connection is used again. CliBindEntries ties these functions and the other client
// handlers to the engine and the screens.
int gCliWorldEntered;

// Expects the profile's choices to be final, since they are copied as they stand. A spectator's
// request ends after the name and id, leaving the bike, rider and number fields zero.
int CliFillJoinRequest(JoinRequest* j, int spectator)
{
    // The whole record goes over the network, so the bytes behind each text and the fields a
    // spectator skips must be zero, not stack contents.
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

// Shared by both ways of joining. It returns 0 whatever comes of the start: a failure shows up
// later in the network state that CliJoinScreenUpdate polls.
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

// True when each byte of the target is 0xFF, the mark for joining again over the connection
// already open. Callers then send new data instead of reporting a lost connection.
bool OverExistingConnection()
{
    for (uint8_t byte : gJoinTarget.address)
        if (byte != 0xFF)
            return false;
    return true;
}

// A packed address as an address is typed: "a.b.c.d:port", or "[v6]:port"
// with the first longest run of zero groups as "::"; without ":port" for
// port 0. "" for the in-program server.
void FormatPackedAddress(const uint8_t* p, char* out, size_t size)
{
    out[0] = '\0';
    static const uint8_t kInProgram[GAM_ADDRESS_SIZE] = {};
    // Leaves out empty, which CliJoinFailed takes as a sign to print no address or quotes.
    if (std::memcmp(p, kInProgram, sizeof kInProgram) == 0)
        return;
    char port[8] = "";
    // Byte 0 tells the family: 0 is followed by four address bytes and the port, 1 by sixteen and
    // the port. Anything else leaves out empty.
    if (p[0] == 0) {
        // The port is stored high byte first: bytes 1 and 2 give 1 * 256 + 2, printed as ":258".
        // The longest, ":65535", fits the 8 bytes with its end.
        if (p[5] | p[6])
            std::snprintf(port, sizeof port, ":%u", static_cast<unsigned>(p[5] << 8 | p[6]));
        std::snprintf(out, size, "%u.%u.%u.%u%s", p[1], p[2], p[3], p[4], port);
        return;
    }
    if (p[0] != 1)
        return;
    if (p[17] | p[18])
        std::snprintf(port, sizeof port, ":%u", static_cast<unsigned>(p[17] << 8 | p[18]));
    const uint8_t* ip = p + 1;
    static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    // An IPv4 address carried inside IPv6 is printed with its last four bytes in dotted form.
    if (std::memcmp(ip, kMapped, sizeof kMapped) == 0) {
        std::snprintf(out, size, "[::ffff:%u.%u.%u.%u]%s", ip[12], ip[13], ip[14], ip[15], port);
        return;
    }
    unsigned groups[8];
    for (int g = 0; g < 8; ++g)
        groups[g] = static_cast<unsigned>(ip[2 * g] << 8 | ip[2 * g + 1]);
    // Starting the length at 1 means that a single zero group is never shortened; it takes two or
    // more to become "::".
    int runStart = -1, runLength = 1;
    for (int g = 0; g < 8;) {
        int end = g;
        while (end < 8 && groups[end] == 0)
            ++end;
        // Strictly longer, so the first of two equal runs wins. For groups 1 0 0 2 0 0 0 3 the run
        // at 1 has length 2, then the one at 4 with length 3 replaces it.
        if (end - g > runLength) {
            runStart = g;
            runLength = end - g;
        }
        // Jumps past a run of zeros, or one group on when there was none, so the loop always moves
        // forward.
        g = end > g ? end : g + 1;
    }
    char text[48] = "[";
    size_t at = 1;
    for (int g = 0; g < 8; ++g) {
        if (g == runStart) {
            at += static_cast<size_t>(std::snprintf(text + at, sizeof text - at, "::"));
            // Skips the rest of the run; the loop's own increment passes its last group.
            g += runLength - 1;
            continue;
        }
        // The "::" already separates the group right after the run, so that one gets no colon of
        // its own. Without a run the sum is 0, which g > 0 has ruled out.
        const bool joined = g > 0 && g != runStart + runLength;
        at += static_cast<size_t>(std::snprintf(text + at, sizeof text - at, "%s%x", joined ? ":" : "", groups[g]));
    }
    std::snprintf(out, size, "%s]%s", text, port);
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

// The layer mode's way out for riders and spectators alike: the client leaves first, then the
// server in this program is told to stop.
int CliStopJoin()
{
    EngNetClientDisconnect();
    EngNetStopServer();
    return 0;
}

// ---- The connection page's share of the join -----------------------------------

static int sFailureSaid;

// The page's entry step. It resets the loading, the entered flag and the refused bike, so nothing
// of an earlier attempt carries over. Only a reused connection sends its request here; otherwise
// StartClient has passed it on.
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
    gCliBikeRefused[0] = '\0';
    sFailureSaid = 0;
    return 0;
}

// Runs one step of the world's building and passes its stage and progress values through. The
// entered flags follow the queue, not the stage returned.
int CliJoinBuild(int* a, int* b)
{
    const int stage = CliBuildWorld(a, b);
    if (gCliQueue.entered) {
        gCliWorldEntered = 1;
        gLocalClient.entered = 1;
    }
    return stage;
}

// Each text follows the server's own verdict, as the connection page's
// does: a refused user must learn what to change.
int CliJoinFailureText(int reason, int detail, int extra, char* out, int size)
{
    // Without room for even the terminator nothing is written, and 1 tells the caller that out is
    // unset; the other paths return 0.
    if (size <= 0)
        return 1;
    static const struct {
        int verdict;
        const char* text;
    } kVerdicts[] = {
        {SRV_REFUSE_ERROR, "the server could not enter the rider (an error on the server)"},
        {SRV_REFUSE_NO_ROW, "the server has no room for another rider (internal error 1)"},
        {SRV_REFUSE_BIKE_UNKNOWN, "the server does not know the rider's bike"},
        {SRV_REFUSE_CATEGORY, "the rider's bike is not allowed in this event"},
        {SRV_REFUSE_RACE_STARTED, "the race has started"},
        {SRV_REFUSE_PITS_FULL, "the pit lane is full"},
        {SRV_REFUSE_NO_NUMBER, "the server has no race number for the rider (internal error 2)"},
        {SRV_REFUSE_RATING, "the rider's rating does not fit the server's rating class"},
        {SRV_REFUSE_NOT_WHITELISTED, "the server admits only the riders on its list"},
        {SRV_REFUSE_BLACKLISTED, "the server does not admit this rider (its blacklist)"},
        {SRV_REFUSE_NO_NAME, "the rider has no name: set one in the profile"},
        {SRV_REFUSE_BIKE_NOT_BUILT, "the server cannot build the rider's bike from its files (its log names why)"},
    };
    static const char* const kBans[] = {" by an administrator", " by a vote", " for a high ping",
                                        " by a content check"};
    static const char* const kMismatches[] = {"track", "bike", "tyres", "rider"};
    const size_t room = static_cast<size_t>(size);
    switch (reason) {
    case NET_REFUSE_GAME:
        for (const auto& v : kVerdicts) {
            if (v.verdict == extra) {
                StrCopy(out, size, v.text);
                return 0;
            }
        }
        // A verdict the table lacks still gets a text, with its number, so a server that knows
        // more verdicts leaves a trace the user can report.
        std::snprintf(out, room, "the server refused the rider (verdict %d)", extra);
        return 0;
    case NET_REFUSE_FULL:
        StrCopy(out, size, "the server is full");
        return 0;
    case NET_REFUSE_PASSWORD:
        StrCopy(out, size, "the password is wrong");
        return 0;
    case NET_REFUSE_BANNED:
        // A ban kind outside 0 to 3 must not index the table; the sentence then ends without a
        // cause.
        std::snprintf(out, room, "this rider is banned from the server%s",
                      extra >= 0 && extra <= 3 ? kBans[extra] : "");
        return 0;
    case NET_REFUSE_TIMEOUT:
        // A server of another game or data version stays silent, as does
        // one under another key.
        StrCopy(out, size,
                "no answer within 5 seconds: no server runs at that address, or it runs another game or data "
                "version or uses another network key (-set netkey)");
        return 0;
    case NET_REFUSE_CHALLENGE:
        StrCopy(out, size, "the server did not accept the challenge");
        return 0;
    case NET_REFUSE_NO_SOCKET:
        // Most often a server on this machine on the default game port.
        if (extra > 0)
            std::snprintf(out, room,
                          "the client's game port %d is taken by another program (a server on this machine?): "
                          "-clientport <port> moves it",
                          extra);
        else
            StrCopy(out, size, "the client could not open its network socket");
        return 0;
    case NET_REFUSE_MISMATCH:
        // A copy here the engine would not build is named before what
        // differs: the rider must mend his own files first.
        for (int i = 0; detail == 2 && i < CliMismatchCount(); ++i) {
            // A local copy of the row lets the name be terminated before it is printed, without
            // touching the stored list.
            MismatchRow r;
            std::memcpy(&r, CliMismatchRow(i), sizeof r);
            r.name[sizeof r.name - 1] = '\0';
            if (r.kind == MISMATCH_BIKE_NOT_BUILT) {
                std::snprintf(out, room, "the rider's copy of the bike \"%s\" cannot be built (log.txt names why)",
                              r.name);
                return 0;
            }
        }
        // With detail 1, extra picks the kind of file: 2 gives "the rider's tyres files differ
        // from the server's". Other details, or an extra outside the table, get the general text.
        if (detail == 1 && extra >= 0 && extra <= 3)
            std::snprintf(out, room, "the rider's %s files differ from the server's", kMismatches[extra]);
        else
            StrCopy(out, size, "the rider's files differ from the server's");
        return 0;
    default:
        std::snprintf(out, room, "the server refused the connection (reason %d)", reason);
        return 0;
    }
}

// Returns nonzero when the program should end with the failed join, 0 when it goes on. A failure
// over a running connection is not reported here and gives 0.
int CliJoinFailed(int reason, int detail, int extra)
{
    if (OverExistingConnection())
        return 0;
    // Said once on the error output and in the log, with the address the
    // user typed when he typed one, else the one dialled.
    if (!sFailureSaid) {
        sFailureSaid = 1;
        char address[100] = "";
        if (gGameRun.startMode == GAM_START_DIRECT_CONNECT) {
            char typed[1000] = "";
            EngSysGetConnectAddress(typed);
            typed[sizeof typed - 1] = '\0';
            StrCopy(address, sizeof address, typed);
        } else {
            FormatPackedAddress(gJoinTarget.address, address, sizeof address);
        }
        char why[200];
        CliJoinFailureText(reason, detail, extra, why, sizeof why);
        // Room for the longest parts: 99 characters of address and 199 of reason, plus some 40 of
        // fixed text, stay under 400.
        char line[400];
        std::snprintf(line, sizeof line, "Client: no connection to the server%s%s%s: %s", address[0] ? " \"" : "",
                      address, address[0] ? "\"" : "", why);
        std::fprintf(stderr, "%s\n", line);
    }
    // A join from the command line ends with it; one from the menus stays on
    // the connection page, which says why.
    return gGameRun.startMode == GAM_START_DIRECT_CONNECT || gGameRun.startMode == GAM_START_CONNECT;
}

// Polled while the page is open. It does nothing after entry, goes back a screen on a failure, and
// otherwise advances the world's building by one step.
int CliJoinScreenUpdate()
{
    if (gCliWorldEntered)
        return 0;
    int state = 0, reason = 0, detail1 = 0, detail2 = 0;
    EngNetClientGetState(&state, &reason, &detail1, &detail2);
    // An idle client alone is no failure, as it may not have started yet; a reason must be set
    // too. A reused connection is left out because CliJoinFailed would ignore it.
    if (state == NET_SUMMARY_NONE && reason != 0 && !OverExistingConnection()) {
        CliJoinFailed(reason, detail1, detail2);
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

// Has to run before the engine or the screens call a client handler. The lambdas capture nothing
// and fit handlers with fewer arguments to the common two-integer form, dropping what a handler
// does not take.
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
    // Riding and watching differ only in how they start; both are left through CliStopJoin.
    GamScreenBindLayerMode("race", CliStartRace, CliStopJoin);
    GamScreenBindLayerMode("spectate", CliStartSpectate, CliStopJoin);
    // The menus bind their connection page over this bare share of it.
    GamScreenBind("connection", CliJoinBegin, CliJoinScreenUpdate, CliJoinScreenLeave);
    BrwBindWorldConnection();
    MpdBindPages();
    BrwBindBrowser();
}
