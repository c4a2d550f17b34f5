// The client's message log and what feeds it: chat from the network, shared
// setups, poll announcements, results and refusals; and the line the rider
// types, sent as chat, as private chat ("@rider") or as a race-control
// command ("!") that a client without privileges turns into a poll.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/cmd_tokens.h"
#include "game/race/race_queries.h"
#include "game/shell/game_main.h"
#include "game/shell/server_data.h"
#include "game/multiplayer/mp_records.h"
#include "interface/engine_call.h"
#include "interface/net_records.h"
#include "interface/game_entry.h"

// Keeps a ring of recent lines that the network handlers and the rider's own typing both write
// through CliLogMessage. Incoming chat, setups and polls are fetched by sequence or poll id,
// checked against the client list, turned into text and logged; polls also update gPollNotice. A
// typed line goes through CmdHandleChatLine, which echoes it and then sends either a command or
// chat, the chat within an allowance. Riders are named by client id, so gClientList, gRiderSlots
// and gLocalClient must be filled before names or rider tokens resolve. CliClearMessageLog starts
// the log, the poll notice and the allowance afresh together.
MessageLogLine gMessageLog[CLI_LOG_LINES];
MessageLogState gMessageLogState;
SharedSetupSlot gSharedSetups[CLI_SHARED_SETUPS];
int gLastShownChatSeq;
PollNotice gPollNotice;

namespace {

// Holds any listed name whole, since those have at most 31 characters, as well as every command
// word.
constexpr int WORD_SIZE = 80;

// The rider's own lines keep to the server's chat allowance, a line short
// of its burst: a line sent again after a loss reaches the server late,
// closer to the next, and must still find room there. Lines owed in
// thousandths at the game clock's ms at; told 1 once the spell's notice
// that lines were not sent is in the log, until the allowance is whole
// again (the rider paused).
struct {
    int64_t owed;
    int64_t at;
    int told;
} sOwnChat;

// A leaky bucket: what is owed drains with time, and each accepted line adds 1000. Were the burst
// 4, the limit would be 3000, so three lines pass at once and a fourth, which would make 4000, is
// refused.
bool OwnChatAllowed(int64_t now)
{
    // A clock that has gone back counts as no time passed, so the debt can't grow from a negative
    // elapsed time.
    const int64_t elapsed = now > sOwnChat.at ? now - sOwnChat.at : 0;
    // Milliseconds times lines per second are already thousandths of a line, so no division is
    // needed: 500 ms at 2 lines a second drains 1000, one line.
    const int64_t left = std::max<int64_t>(sOwnChat.owed - elapsed * NET_CHAT_ALLOWANCE_PER_S, 0);
    sOwnChat.at = now;
    // The drained debt is stored before the test, so a refused line costs nothing and trying again
    // does not lengthen the wait.
    sOwnChat.owed = left;
    if (left == 0)
        sOwnChat.told = 0;
    if (left + 1000 > (NET_CHAT_ALLOWANCE_BURST - 1) * 1000)
        return false;
    sOwnChat.owed = left + 1000;
    return true;
}

void LogSystem(const char* line, uint32_t colour = CLI_RED)
{
    CliLogMessage("", line, static_cast<int>(colour));
}

void LogUnknownRider()
{
    char text[256];
    CliText("CC_unabletoidentifyuser", text, sizeof text);
    LogSystem(text);
}

// A listed rider's race number; -1 for a spectator or a rider without a slot.
int RaceNumberOf(const ClientListEntry& c)
{
    if (c.spectator || c.slot < 1 || c.slot > CLI_SLOTS)
        return -1;
    // Slots are numbered from 1 and the array from 0, so slot 1 reads entry 0.
    return gRiderSlots[c.slot - 1].raceNumber;
}

// On false, out is left as it was; callers that go on to use it must empty it themselves.
bool DisplayName(int clientId, char* out, int size)
{
    // The local client is tried first, from its own record, so its name resolves without a row in
    // gClientList.
    if (gLocalClient.inUse && clientId == gLocalClient.clientId) {
        const RiderSlot* s = CliLocalSlot();
        if (s)
            std::snprintf(out, static_cast<size_t>(size), "%d %s", s->raceNumber, gLocalClient.name);
        else
            StrCopy(out, size, gLocalClient.name);
        return true;
    }
    const ClientListEntry* c = CliFindListed(clientId);
    if (!c)
        return false;
    const int n = RaceNumberOf(*c);
    if (n >= 0)
        std::snprintf(out, static_cast<size_t>(size), "%d %s", n, c->name);
    else
        StrCopy(out, size, c->name);
    return true;
}

bool PollText(int kind, int value, const uint8_t* bytes, char* out, int size)
{
    char key[256], name[128];
    int32_t v;
    // Copied before the kind is looked at, so bytes must hold at least 4 bytes even for an eject
    // or kick poll, which doesn't use them. The copy also avoids an unaligned read.
    std::memcpy(&v, bytes, 4);
    if (kind == NET_POLL_BAN || kind == NET_POLL_KICK) {
        if (!DisplayName(value, name, sizeof name))
            return false;
        CliText(kind == NET_POLL_BAN ? "CC_PollEject" : "CC_PollKick", key, sizeof key);
        std::snprintf(out, static_cast<size_t>(size), "%s %s", key, name);
        return true;
    }
    if (kind != NET_POLL_COMMAND)
        return false;
    if (value == 1) {
        static const char* const sessions[] = {"CC_Practice", "CC_Qualify", "CC_Warmup", "CC_Race"};
        // Session numbers start at 1 here: v 3 takes sessions[2], the warm-up, matching index 3 of
        // the names in Command. Anything outside 1 to 4 must stop before it indexes the table.
        if (v < 1 || v > 4)
            return false;
        char session[256];
        CliText("CC_PollStartSession", key, sizeof key);
        CliText(sessions[v - 1], session, sizeof session);
        std::snprintf(out, static_cast<size_t>(size), "%s %s", key, session);
        return true;
    }
    if (value == 2) {
        char rider[RACE_NAME_SIZE] = "", bike[RACE_BIKE_SIZE], bikeShort[RACE_BIKE_SHORT_SIZE],
             category[RACE_CATEGORY_SIZE];
        // v is a race number here, not a client id as in the eject and kick polls.
        RaceCliGetEntryInfo(v, rider, bike, bikeShort, category);
        rider[sizeof rider - 1] = '\0';
        CliText("CC_PollDisqualify", key, sizeof key);
        std::snprintf(out, static_cast<size_t>(size), "%s %d %s", key, v, rider);
        return true;
    }
    if (value == 3) {
        CliText("CC_ResetTrack", out, size);
        return true;
    }
    return false;
}

int Privileges()
{
    int p = 0;
    EngNetClientGetPrivileges(&p);
    return p;
}

// A race-control command: sent as it is with privileges, else a poll.
int RaceControl(int what, int percent, const int32_t* value)
{
    // A command without a value, such as the track reset, goes out with a null pointer and length
    // 0.
    const int length = value ? 4 : 0;
    if (Privileges() > 0)
        EngNetClientSendBossMessage(what, value, length);
    else
        EngNetClientSendPollCreate(10, what, percent, value, length);
    return 0;
}

// Returns 0 once a request, poll or vote has been handed to the network, and 1 when the words make
// no command or the rider is unknown.
int Command(const char* rest)
{
    char word[WORD_SIZE] = "";
    rest = CmdReadWord(word, sizeof word, rest);
    if (!strcasecmp(word, "start")) {
        if (gCliServerData.eventKind != EVENT_RACE_WEEKEND)
            return 1;
        static const char* const names[] = {"waiting", "practice", "qualify", "warmup", "race"};
        // The argument replaces the command word in the same buffer, so this branch must return
        // rather than fall through to the later comparisons.
        CmdReadWord(word, sizeof word, rest);
        // The index itself is the value sent: "warmup" sends 3. An unknown session name sends
        // nothing.
        for (int32_t session = 0; session < 5; ++session)
            if (!strcasecmp(word, names[session]))
                return RaceControl(1, 50, &session);
        return 1;
    }
    if (!strcasecmp(word, "eject") || !strcasecmp(word, "kick")) {
        // The word is already known to be one of the two, in any case, so its first letter tells
        // them apart.
        const bool eject = word[0] == 'e' || word[0] == 'E';
        int id = 0;
        if (!CmdFindRider(&id, rest) || !CliFindListed(id)) {
            LogUnknownRider();
            return 1;
        }
        if (Privileges() > 0)
            EngNetClientSendEjectRequest(id, eject ? 1 : 0);
        else
            EngNetClientSendPollCreate(eject ? 1 : 2, id, 60, nullptr, 0);
        return 0;
    }
    if (!strcasecmp(word, "black")) {
        int id = 0;
        const ClientListEntry* c = CmdFindRider(&id, rest) ? CliFindListed(id) : nullptr;
        if (!c) {
            LogUnknownRider();
            return 1;
        }
        // A spectator, or a rider without a slot, has no race number to black-flag.
        const int32_t raceNumber = RaceNumberOf(*c);
        if (raceNumber < 0)
            return 1;
        // The value is the race number, which PollText reads back: for rider 12 the poll carries
        // command 2 with 12 in its bytes.
        return RaceControl(2, 60, &raceNumber);
    }
    if (!strcasecmp(word, "track")) {
        CmdReadWord(word, sizeof word, rest);
        if (strcasecmp(word, "reset") != 0)
            return 1;
        return RaceControl(3, 50, nullptr);
    }
    if (!strcasecmp(word, "yes") || !strcasecmp(word, "no")) {
        EngNetClientSendVote(word[0] == 'y' || word[0] == 'Y' ? 2 : 1);
        return 0;
    }
    return 1;
}

} // namespace

// Turns DisplayName's true into 0, and makes sure a failed lookup leaves an empty string instead
// of old text.
int CliPollDisplayName(int clientId, char* out, int size)
{
    if (size > 0)
        out[0] = '\0';
    if (DisplayName(clientId, out, size))
        return 0;
    if (size > 0)
        out[0] = '\0';
    return 1;
}

int CliPollText(int kind, int value, const uint8_t* bytes, char* out, int size)
{
    if (PollText(kind, value, bytes, out, size))
        return 0;
    if (size > 0)
        out[0] = '\0';
    return 1;
}

// ---- The log --------------------------------------------------------------------

int CliLogMessage(const char* name, const char* text, int colour)
{
    MessageLogState& st = gMessageLogState;
    int at;
    if (st.count < CLI_LOG_LINES) {
        at = st.count++;
    } else {
        at = st.writeIndex;
        st.writeIndex = (st.writeIndex + 1) % CLI_LOG_LINES;
    }
    MessageLogLine& l = gMessageLog[at];
    StrCopy(l.name, sizeof l.name, name ? name : "");
    StrCopy(l.text, sizeof l.text, text ? text : "");
    // The colour constants carry no alpha, so it is forced on: CLI_RED becomes 0xFF0000FF.
    l.colour = static_cast<uint32_t>(colour) | 0xFF000000u;
    l.time = gGameClocks.runMs;
    // Numbers start at 1 and keep rising when entries are reused, so a viewer can compare them
    // with lastSeen, where 0 means nothing seen.
    l.sequence = ++st.sequence;
    return 0;
}

void CliClearMessageLog()
{
    sOwnChat = {};
    std::memset(gMessageLog, 0, sizeof gMessageLog);
    // Numbering restarts as well, and lastSeen and mustShow go back to 0 with it, so old marks
    // don't hide new lines.
    gMessageLogState = MessageLogState{};
    gPollNotice = PollNotice{};
}

const MessageLogLine* CliLogLine(int index)
{
    const MessageLogState& st = gMessageLogState;
    if (index < 0 || index >= st.count)
        return nullptr;
    // Works for both states of the ring: before it is full writeIndex is 0 and index is used
    // directly; when full with writeIndex 3, index 0 reads entry 3 and index 99 reads entry 2.
    return &gMessageLog[(st.writeIndex + index) % CLI_LOG_LINES];
}

RiderSlot* CliOwnLocalSlot()
{
    // gLocalRiderSlot is 0 when there is no slot, so the range test must come before the
    // subtraction.
    if (gLocalClient.spectator || gLocalRiderSlot < 1 || gLocalRiderSlot > CLI_SLOTS)
        return nullptr;
    RiderSlot* s = &gRiderSlots[gLocalRiderSlot - 1];
    return s->inUse ? s : nullptr;
}

const RiderSlot* CliLocalSlot()
{
    return CliOwnLocalSlot();
}

ClientListEntry* CliFindListed(int clientId)
{
    // inUse is tested first so that an id left in a freed row does not match.
    for (ClientListEntry& c : gClientList)
        if (c.inUse && c.clientId == clientId)
            return &c;
    return nullptr;
}

// ---- From the network ---------------------------------------------------------------

int CliShowChat(int sequence)
{
    int sender = 0, privateFlag = 0;
    char text[MOD_CHAT_TEXT_SIZE] = "";
    // An entry the ring no longer holds shows nothing rather than stale text.
    if (EngModGetChatMessage(sequence, &sender, &privateFlag, text) != 0)
        return 1;
    text[sizeof text - 1] = '\0';
    // Sender -1 is the server, which has no row in the client list, so it is handled before the
    // lookup. Its private flag only picks the lighter red.
    if (sender == -1) {
        LogSystem(text, privateFlag ? CLI_LIGHT_RED : CLI_RED);
        EngSysAddTitleNotification();
        return 0;
    }
    const ClientListEntry* c = CliFindListed(sender);
    if (!c)
        return 1;
    if (privateFlag) {
        // Two more than a name field for the brackets: 31 characters, two brackets and the
        // terminator make 34.
        char name[CLI_TEXT_SIZE + 2];
        std::snprintf(name, sizeof name, "[%s]", c->name);
        CliLogMessage(name, text, static_cast<int>(CLI_GREY));
    } else {
        CliLogMessage(c->name, text, static_cast<int>(c->colour));
    }
    return 0;
}

int CliStoreSharedSetup(int sequence)
{
    int sender = 0, kind = 0, length = 0;
    // Static to keep the buffer off the stack; each call overwrites it, so nothing may hold on to
    // it afterwards.
    static uint8_t data[MOD_DATA_SIZE];
    if (EngModGetDataMessage(sequence, &sender, &kind, &length, data) != 0)
        return 1;
    const ClientListEntry* c = CliFindListed(sender);
    if (!c)
        return 1;
    const RiderSlot* local = CliLocalSlot();
    // Only a whole record is a setup; its texts must end in their fields.
    if (kind != DATA_SHARED_SETUP || !local || length != static_cast<int>(sizeof(SharedSetupMessage)))
        return 0;
    SharedSetupMessage m;
    std::memcpy(&m, data, sizeof m);
    // Both terminators are proved first, because the comparison and the later copies read these
    // fields as strings. A setup for another bike is passed over without a log line.
    if (!std::memchr(m.bikeId, 0, sizeof m.bikeId) || !std::memchr(m.setupName, 0, sizeof m.setupName) ||
        strcasecmp(m.bikeId, local->bikeId) != 0)
        return 0;
    // Takes the first free entry. When all are in use the setup is not stored and no line is
    // logged, and the result is still 0.
    for (SharedSetupSlot& s : gSharedSetups) {
        if (s.inUse)
            continue;
        s.inUse = 1;
        s.setup = m.setup;
        StrCopy(s.setupName, sizeof s.setupName, m.setupName);
        StrCopy(s.senderName, sizeof s.senderName, c->name);
        char key[256], line[512];
        CliText("CC_sharedsetup", key, sizeof key);
        std::snprintf(line, sizeof line, "%s %s %s", c->name, key, m.setupName);
        LogSystem(line, CLI_GREY);
        return 0;
    }
    return 0;
}

int CliShowPoll(int pollId, int opened)
{
    char line[1024] = "";
    if (opened) {
        int creator = 0, kind = 0, value = 0;
        static uint8_t bytes[1000];
        // The buffer outlives the call, so it is cleared to keep a poll with few or no bytes from
        // showing the previous poll's value.
        std::memset(bytes, 0, sizeof bytes);
        if (EngNetClientGetPoll(pollId, &creator, &kind, &value, bytes) != 0)
            return 0;
        char who[128] = "", what[700];
        if (!DisplayName(creator, who, sizeof who))
            who[0] = '\0';
        // A poll without a text is not announced, and gPollNotice keeps what it had.
        if (!PollText(kind, value, bytes, what, sizeof what))
            return 0;
        if (who[0])
            std::snprintf(line, sizeof line, "%s: %s", who, what);
        else
            StrCopy(line, sizeof line, what);
    } else {
        int yes = 0, no = 0, passed = 0;
        if (EngNetClientGetPollResult(pollId, &yes, &no, &passed) != 0)
            return 0;
        char results[128], y[128], n[128], verdict[128];
        CliText("CC_PollResults", results, sizeof results);
        CliText("CC_Yes", y, sizeof y);
        CliText("CC_No", n, sizeof n);
        CliText(passed ? "CC_PollApproved" : "CC_PollRejected", verdict, sizeof verdict);
        std::snprintf(line, sizeof line, "%s. %s: %d %s: %d; %s", results, y, yes, n, no, verdict);
    }
    if (opened) {
        StrCopy(gPollNotice.asked, sizeof gPollNotice.asked, line);
        // A new question clears the last outcome, so an old result is never paired with it.
        gPollNotice.outcome[0] = '\0';
    } else {
        StrCopy(gPollNotice.outcome, sizeof gPollNotice.outcome, line);
    }
    LogSystem(line);
    EngSysAddTitleNotification();
    return 0;
}

int CliShowPollRefused(int reason, int detail)
{
    const char* key = nullptr;
    if (reason == 1)
        key = "CC_PollInProgress";
    else if (reason == 2)
        key = "CC_PollWait";
    else if (reason == 3)
        key = "CC_PollsDisabled";
    else if (reason == 4 && detail == 1)
        key = "CC_PollSpectators";
    else if (reason == 4 && detail == 2)
        key = "CC_PollRaces";
    // Reason 4 with another detail, or an unknown reason, logs nothing and leaves the notice
    // alone.
    if (!key)
        return 0;
    char text[256];
    CliText(key, text, sizeof text);
    // The refused poll never opened: what an earlier one asked is no longer
    // the news, unless that one is still open and its result to come.
    int pollId = 0, open = 0;
    if (EngNetClientGetPollState(&pollId, &open) != 0 || !open)
        gPollNotice.asked[0] = '\0';
    StrCopy(gPollNotice.outcome, sizeof gPollNotice.outcome, text);
    LogSystem(text);
    return 0;
}

// ---- The typed line -------------------------------------------------------------------

const char* CmdFindRider(int* id, const char* text)
{
    *id = 0;
    char c = 0;
    const char* after = CmdReadChar(&c, text);
    if (!after)
        return nullptr;
    if (c == '#') {
        int n = 0;
        after = CmdReadNumber(&n, after);
        if (!after)
            return nullptr;
        // A spectator's race number is -1, so n must not be negative or "#-1" would pick one.
        for (const ClientListEntry& e : gClientList)
            if (e.inUse && RaceNumberOf(e) == n && n >= 0) {
                *id = e.clientId;
                return CmdSkipBlanks(after);
            }
        return nullptr;
    }
    char word[WORD_SIZE] = "";
    // Reads from text again, not from after, because the character already taken is the first
    // letter of the name.
    after = CmdReadWord(word, sizeof word, text);
    const size_t length = std::strlen(word);
    if (!after || length == 0)
        return nullptr;
    const ClientListEntry* match = nullptr;
    for (const ClientListEntry& e : gClientList) {
        if (!e.inUse || strncasecmp(e.name, word, length) != 0)
            continue;
        // A second match makes the token ambiguous, even if one name fits exactly: with Ann and
        // Anna listed, "Ann" finds nobody while "Anna" works. Ann can still be reached by race
        // number.
        if (match)
            return nullptr;
        match = &e;
    }
    if (!match)
        return nullptr;
    *id = match->clientId;
    return CmdSkipBlanks(after);
}

int CmdHandleChatLine(const char* line)
{
    if (!line || !line[0])
        return 1;
    const auto logOwn = [line] { CliLogMessage(gLocalClient.name, line, static_cast<int>(gLocalClient.colour)); };
    char first = 0;
    const char* rest = CmdReadChar(&first, line);
    // Commands leave here, before the allowance is checked, so they use none of it. They are
    // echoed in the log but not sent as chat.
    if (!rest || first == '!') {
        logOwn();
        return rest ? Command(rest) : 1;
    }
    // An id of -1 addresses no single rider; it stays so unless the line starts with "@".
    int id = -1;
    const char* text = line;
    if (first == '@') {
        text = CmdFindRider(&id, rest);
        if (!text) {
            logOwn();
            LogUnknownRider();
            return 1;
        }
    }
    // A line the server would drop is not shown as said: one notice a
    // spell tells that lines were not sent.
    if (!OwnChatAllowed(gGameClocks.runMs)) {
        if (!sOwnChat.told) {
            char notice[256];
            CliText("CC_ChatNotSent", notice, sizeof notice);
            LogSystem(notice);
            sOwnChat.told = 1;
        }
        return 1;
    }
    // The log shows the line as typed, while only the text after the rider token is sent: "@#12
    // hi" is logged whole and "hi" goes to the client with race number 12.
    logOwn();
    EngNetClientSendChat(text, id);
    return 0;
}
