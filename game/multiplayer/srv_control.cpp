// Race control on the server: one set of actions for administrators and
// polls that passed, the gate a new poll passes first, and the console's
// commands. Race numbers and sessions come from clients and typed lines;
// anything that names no entry or session does nothing.
#include "game/multiplayer/srv_control.h"

#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cmd_tokens.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/race/race_event.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

namespace {

// The network layer's room for an admin command's or a poll's bytes.
constexpr int COMMAND_ROOM = 1400;
constexpr int WORD_SIZE = 80;

// PollKind is the kind the network layer reports for a poll. RaceControl is the value of a
// POLL_RACE_CONTROL poll and also the command that Perform carries out.
enum PollKind { POLL_EJECT = 1, POLL_KICK = 2, POLL_RACE_CONTROL = 10 };
enum RaceControl { RC_GO_TO_SESSION = 1, RC_DISQUALIFY = 2, RC_RESET_TRACK = 3 };

// Reads four bytes as a little-endian number, so 03 00 00 00 gives 3. Going byte by byte needs no
// alignment, and the unsigned shifts keep a high top byte from overflowing a signed int.
int32_t LoadS32(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void ResetTrack()
{
    EngPhyTrackResetGroove(SERVER_WORLD);
    EngPhyTrackResetMarbles(SERVER_WORLD);
}

// hasArgument: the command came with its four bytes.
void Perform(int command, int argument, bool hasArgument)
{
    switch (command) {
    case RC_GO_TO_SESSION:
        // Sessions are numbered 1 to 4 in the order SessionWord lists them. Anything else is
        // dropped here, including the 0 read from missing bytes.
        if (hasArgument && argument >= 1 && argument <= 4)
            RaceSrvSkipToSession(argument, gSrvEventState.serverTime);
        break;
    case RC_DISQUALIFY:
        if (hasArgument)
            RaceSrvDisqualify(argument);
        break;
    case RC_RESET_TRACK:
        ResetTrack();
        break;
    default:
        break;
    }
}

// Looks at rows in use whatever their state, so a client that has left can still be found. Null
// when no row has the id.
const ServerClient* FindRow(int clientId)
{
    for (const ServerClient& c : gSrvClients)
        if (c.inUse == 1 && c.clientId == clientId)
            return &c;
    return nullptr;
}

// name starts with word, case-insensitively.
bool StartsWith(const char* name, const char* word)
{
    // The test for the end of the name comes first, so a name shorter than the word fails instead
    // of being read past its terminator. An empty word would match every name, which is why
    // CmdFindRiderServer rejects it beforehand.
    for (; *word; ++word, ++name)
        if (*name == '\0' || StrFoldAZ(*name) != StrFoldAZ(*word))
            return false;
    return true;
}

// Turns a typed session name into the number RaceSrvSkipToSession takes: "practice" is 1, "race"
// is 4, and an unknown or empty word is 0.
int SessionWord(const char* word)
{
    static const char* const names[] = {"practice", "qualify", "warmup", "race"};
    for (int i = 0; i < 4; ++i)
        if (StrICmp1252(word, names[i]) == 0)
            return i + 1;
    return 0;
}

} // namespace

// Reads the pending poll and the current session, works out which groups may take part, then walks
// the connected clients. The poll is refused only when the client it is barred for is its creator;
// for others the walk just adjusts their vote or passes on.
int SrvOnPollCreate()
{
    int creator = 0, kind = 0, value = 0, length = 0;
    static uint8_t bytes[COMMAND_ROOM];
    EngNetServerGetPoll(&creator, &kind, &value, &length, bytes);
    int session = 0, phase = 0;
    RaceSrvGetCurrentSession(&session, &phase);
    const int raceKind = gRaceSrv.header.kind;
    const bool eventRuns = raceKind == RACE_KIND_TESTING_DAY || raceKind == RACE_KIND_RACE_WEEKEND;
    // Spectators may take part in eject and kick polls at any time, but in race-control polls only
    // while a testing day or race weekend is waiting between sessions.
    const bool spectatorsMay = kind == POLL_EJECT || kind == POLL_KICK ||
                               (kind == POLL_RACE_CONTROL && eventRuns && session == RACE_SESSION_WAITING);
    // The sighting lap and the time after the race is over do not count as the race running, so
    // noPollsDuringRaces does not block polls then.
    const bool raceRuns = kind == POLL_RACE_CONTROL && raceKind == RACE_KIND_RACE_WEEKEND &&
                          session == RACE_SESSION_RACE && phase != RACE_PHASE_SIGHTING_LAP &&
                          phase != RACE_PHASE_RACE_OVER;
    // A disqualification poll is left out, so for it neither the race-time refusal nor the
    // on-track vote below applies to riders.
    const bool sessionOrTrack = kind == POLL_RACE_CONTROL && (value == RC_GO_TO_SESSION || value == RC_RESET_TRACK);
    for (const ServerClient& c : gSrvClients) {
        if (c.inUse != 1 || c.state != SRV_CLIENT_CONNECTED)
            continue;
        if (c.spectator) {
            if (spectatorsMay)
                continue;
            if (c.clientId == creator)
                return 1;
            EngNetServerSetPeerVote(c.clientId, 0, 0);
        } else if (sessionOrTrack) {
            if (raceRuns && gSrvEvent.noPollsDuringRaces) {
                if (c.clientId == creator)
                    return 2;
                continue;
            }
            // Starts as off track, and the query must also return 0, so a rider whose position
            // cannot be told is left alone.
            int offTrack = 1;
            if (RaceSrvIsEntryOffTrack(c.raceNumber, &offTrack) == 0 && offTrack == 0)
                EngNetServerSetPeerVote(c.clientId, 1, 1);
        }
    }
    return 0;
}

int SrvOnRaceControlRequest(int clientId)
{
    int command = 0;
    static uint8_t bytes[COMMAND_ROOM];
    std::memset(bytes, 0, sizeof bytes);
    bool hasArgument = true;
    // For a passed poll the length tells whether an argument came. The command itself is filled in
    // by EngNetServerGetAdminCommand below, which serves both cases; if it stays 0, Perform does
    // nothing.
    if (clientId == -1) {
        int creator = 0, kind = 0, value = 0, length = 0;
        EngNetServerGetPoll(&creator, &kind, &value, &length, bytes);
        hasArgument = length >= 4;
    }
    // An administrator's command without its bytes reads them as zeros,
    // which name no session and no entry.
    EngNetServerGetAdminCommand(clientId, &command, bytes);
    Perform(command, LoadS32(bytes), hasArgument);
    return 0;
}

// Success is told by the returned pointer, not by the id: *clientId is 0 on failure, while 0 is
// also accepted as a found client id.
const char* CmdFindRiderServer(int* clientId, const char* text)
{
    *clientId = 0;
    char first = 0;
    const char* after = CmdReadChar(&first, text);
    if (!after)
        return nullptr;
    int found = -1;
    const char* rest = nullptr;
    if (first == '#') {
        int number = 0;
        rest = CmdReadNumber(&number, after);
        if (!rest)
            return nullptr;
        // Spectators and number 0 are excluded, since 0 is what a client without an entry holds
        // and "#0" would otherwise match one.
        for (const ServerClient& c : gSrvClients)
            if (c.inUse == 1 && !c.spectator && c.raceNumber == number && number > 0) {
                found = c.clientId;
                break;
            }
    } else {
        char word[WORD_SIZE];
        // Reads from text rather than after, because the character already taken is the first
        // letter of the name.
        rest = CmdReadWord(word, sizeof word, text);
        const size_t n = std::strlen(word);
        if (!rest || n == 0)
            return nullptr;
        for (const ServerClient& c : gSrvClients) {
            if (c.inUse != 1 || !StartsWith(c.name, word))
                continue;
            // With riders John and Joan, "jo" matches both and gives null, while "joh" finds John.
            if (found >= 0)
                return nullptr; // ambiguous
            found = c.clientId;
        }
    }
    if (found < 0)
        return nullptr;
    *clientId = found;
    return CmdSkipBlanks(rest);
}

// The first character picks the path: "!" a command, "@" a private message, anything else chat. An
// unknown "!" word returns 1 instead of falling through to chat, so a mistyped command is not sent
// to the players.
int CmdConsoleCommand(const char* line)
{
    char first = 0;
    const char* after = CmdReadChar(&first, line);
    if (!after)
        return 1;
    if (first == '!') {
        char word[WORD_SIZE];
        const char* rest = CmdReadWord(word, sizeof word, after);
        if (!rest || !word[0])
            return 1;
        int id = 0;
        // Both words share the rider lookup and differ only in the flag passed on, 1 for eject and
        // 0 for kick.
        if (StrICmp1252(word, "eject") == 0 || StrICmp1252(word, "kick") == 0) {
            if (!CmdFindRiderServer(&id, rest))
                return 1;
            EngNetServerEjectOrBan(id, StrICmp1252(word, "eject") == 0 ? 1 : 0);
        } else if (StrICmp1252(word, "admin") == 0) {
            if (!CmdFindRiderServer(&id, rest))
                return 1;
            EngNetServerGrantAdmin(id);
        } else if (StrICmp1252(word, "black") == 0) {
            if (!CmdFindRiderServer(&id, rest))
                return 1;
            const ServerClient* row = FindRow(id);
            // A spectator has no entry to disqualify, so the command is refused.
            if (!row || row->spectator)
                return 1;
            RaceSrvDisqualify(row->raceNumber);
        } else if (StrICmp1252(word, "start") == 0) {
            // The named sessions are accepted only for a race weekend. There "!start qualify" goes
            // to session 2.
            if (gSrvEvent.eventKind != EVENT_RACE_WEEKEND)
                return 1;
            char name[WORD_SIZE];
            CmdReadWord(name, sizeof name, rest);
            const int session = SessionWord(name);
            if (session == 0)
                return 1;
            RaceSrvSkipToSession(session, gSrvEventState.serverTime);
        } else if (StrICmp1252(word, "track") == 0) {
            // "track" does nothing alone: the next word must be "reset".
            char next[WORD_SIZE];
            CmdReadWord(next, sizeof next, rest);
            if (StrICmp1252(next, "reset") != 0)
                return 1;
            ResetTrack();
        } else {
            return 1;
        }
        return 0;
    }
    if (first == '@') {
        int id = 0;
        // In "@#12 hello" the lookup takes "#12" and returns "hello", which is sent to that rider
        // alone.
        const char* text = CmdFindRiderServer(&id, after);
        if (!text)
            return 1;
        return EngNetServerSendChatInfo(text, id) != 0 ? 1 : 0;
    }
    // The whole line is sent, first character included, and -1 addresses everybody.
    return EngNetServerSendChatInfo(line, -1) != 0 ? 1 : 0;
}
