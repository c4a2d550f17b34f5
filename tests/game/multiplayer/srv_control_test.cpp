// Race control of the server against the recording fake engine: the command
// tokenizer, the console's commands over a small client table, the poll gate
// in each session and phase, and the actions of admins and passed polls.
#include "game/multiplayer/srv_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/multiplayer/cmd_tokens.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/race/race_event.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

// Each reader returns a pointer to the text it has not consumed, or null when it found nothing to
// read, so calls can be chained over one command line.
TEST(CmdTokens, ReadersStopWhereTheySay)
{
    char c = 0;
    EXPECT_STREQ(CmdReadChar(&c, " \t!kick"), "kick");
    EXPECT_EQ(c, '!');
    EXPECT_EQ(CmdReadChar(&c, " \t\n"), nullptr);
    // The control byte 1 counts as a blank just like the space after it, while the blank behind
    // the x is kept.
    EXPECT_STREQ(CmdSkipBlanks("\x01 x "), "x ");

    int n = -5;
    EXPECT_STREQ(CmdReadNumber(&n, "  12ab"), "ab");
    EXPECT_EQ(n, 12);
    EXPECT_EQ(CmdReadNumber(&n, " x1"), nullptr);
    // Past int: a number that names nobody, never an overflow.
    EXPECT_STREQ(CmdReadNumber(&n, "99999999999999999999 z"), " z");
    EXPECT_EQ(n, -1);
    // The reader takes a bounded run of digits: of 85 sevens it consumes 79 and leaves 6 in the
    // text, and the value is still reported as -1.
    const std::string digits(85, '7');
    const char* rest = CmdReadNumber(&n, digits.c_str());
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(std::strlen(rest), 6u); // 79 digits taken
    EXPECT_EQ(n, -1);
    // The largest int is still read exactly; the -1 answer is for numbers beyond it.
    EXPECT_STREQ(CmdReadNumber(&n, "2147483647"), "");
    EXPECT_EQ(n, 2147483647);

    // Eight bytes hold seven characters and the terminator. A longer word is split rather than
    // skipped: "abcdefghij k" gives "abcdefg" and the next read would start at "hij k".
    char word[8];
    EXPECT_STREQ(CmdReadWord(word, sizeof word, "  start race"), " race");
    EXPECT_STREQ(word, "start");
    EXPECT_STREQ(CmdReadWord(word, sizeof word, "abcdefghij k"), "hij k");
    EXPECT_STREQ(word, "abcdefg");
    // Blank input is not a failure here: the word becomes empty and the rest is an empty string,
    // unlike the null of the character and number readers. Null comes back for a buffer of size
    // zero.
    EXPECT_STREQ(CmdReadWord(word, sizeof word, "   "), "");
    EXPECT_STREQ(word, "");
    EXPECT_EQ(CmdReadWord(word, 0, "x"), nullptr);
}

// The code under test works on global tables, so each test starts from the same four clients,
// three race entries and waiting session. Expected ids, entry indexes and vote orders in the tests
// depend on the order in which these are added.
class SrvControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngineStart();
        SrvClearClients();
        // Zeroing also sets entryCount to 0, which the loop below relies on when it appends the
        // entries.
        std::memset(&gRaceSrv, 0, sizeof gRaceSrv);
        gSrvEvent = EventSettings{};
        gSrvEvent.eventKind = EVENT_RACE_WEEKEND;
        gSrvEventState = SrvEventState{};
        gSrvEventState.serverTime = 777;
        // Client ids 11.. : Joe #12, John #7, spectator Sam, Ann #3 who left.
        Add(11, "Joe", 12, false, SRV_CLIENT_CONNECTED);
        Add(12, "John", 7, false, SRV_CLIENT_CONNECTED);
        Add(13, "Sam", 0, true, SRV_CLIENT_CONNECTED);
        Add(14, "Ann", 3, false, SRV_CLIENT_LEFT);
        gRaceSrv.header.kind = RACE_KIND_RACE_WEEKEND;
        // Entry order fixes the timing indexes used later: 0 is Joe, 1 is John, 2 is Ann. Sam, a
        // spectator, has no entry. John alone is marked off the track, which the vote lists of the
        // poll gate depend on.
        for (int number : {12, 7, 3}) {
            RaceEntry& e = gRaceSrv.entries[gRaceSrv.entryCount++];
            e.raceNumber = number;
            e.pos.offTrack = number == 7 ? 1 : 0;
        }
        Session(RACE_SESSION_WAITING, RACE_PHASE_WAITING);
    }
    void TearDown() override
    {
        SrvClearClients();
        std::memset(&gRaceSrv, 0, sizeof gRaceSrv);
        FakeEngineStop();
    }
    static void Add(int id, const char* name, int number, bool spectator, int state)
    {
        // Takes the first free slot, so clients stand in the table in the order they were added.
        // With no slot free, nothing is added and no failure is reported.
        for (ServerClient& c : gSrvClients)
            if (!c.inUse) {
                c.inUse = 1;
                c.clientId = id;
                StrCopy(c.name, sizeof c.name, name);
                c.raceNumber = number;
                c.spectator = spectator;
                c.state = state;
                return;
            }
    }
    // Makes a session current and active in the given phase. The session that was current before
    // keeps its own active flag and state, so a test needing a clean set must clear the sessions
    // first.
    static void Session(int session, int phase)
    {
        gRaceSrv.currentSession = session;
        gRaceSrv.sessions[session].active = 1;
        gRaceSrv.sessions[session].state = phase;
    }
    // The poll the network layer holds.
    static void Poll(int creator, int kind, int value, std::vector<uint8_t> bytes = {})
    {
        // The handlers capture nothing and read this static when the engine call arrives, so the
        // poll data has to live outside the function.
        sPoll = {creator, kind, value, bytes};
        FakeEngineSetHandler(EC_NET_SERVER_GET_POLL, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = sPoll.creator;
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = sPoll.kind;
            *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = sPoll.value;
            *static_cast<int*>(const_cast<void*>(c->slots[3].p)) = static_cast<int>(sPoll.bytes.size());
            // An empty vector may give a null data pointer, which memcpy must not receive even for
            // zero bytes.
            if (!sPoll.bytes.empty())
                std::memcpy(const_cast<void*>(c->slots[4].p), sPoll.bytes.data(), sPoll.bytes.size());
            return 0;
        });
        // Slot 0 is an input here, the number of the asking client or -1, so the answers start at
        // slot 1. Unlike the poll call, this one reports no byte count.
        FakeEngineSetHandler(EC_NET_SERVER_GET_ADMIN_COMMAND, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = sPoll.value;
            if (!sPoll.bytes.empty())
                std::memcpy(const_cast<void*>(c->slots[2].p), sPoll.bytes.data(), sPoll.bytes.size());
            return 0;
        });
    }
    // "client:mayVote:vote" of every vote set, in order.
    static std::string Votes()
    {
        // Reads the whole call log, so it covers one poll only if the fake engine was restarted
        // before it. Two votes give "11:1:1 13:0:0 ", with a space after the last one too.
        std::string out;
        for (int i = 0; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == EC_NET_SERVER_SET_PEER_VOTE)
                out += std::to_string(c->slots[0].i) + ":" + std::to_string(c->slots[1].i) + ":" +
                       std::to_string(c->slots[2].i) + " ";
        }
        return out;
    }
    struct PollData {
        int creator, kind, value;
        std::vector<uint8_t> bytes;
    };
    static PollData sPoll;
};
SrvControlTest::PollData SrvControlTest::sPoll;

// A rider is named by "#" and race number, or by the start of a name in any letter case. The
// reference must fit exactly one client: "jo" fits Joe and John and fails, "joh" finds John, and
// "Joey" is longer than any name. "#0" finds nobody although Sam's number is 0.
TEST_F(SrvControlTest, RiderReferences)
{
    const struct {
        const char* text;
        int id; // 0: none
        const char* rest;
    } cases[] = {
        {"#12 go", 11, "go"},       {" # 7", 12, ""},
        {"#3 x", 14, "x"}, // left, still holds the number
        {"#0", 0, nullptr},         {"#99999999999", 0, nullptr},
        {"#", 0, nullptr},          {"jo hi", 0, nullptr},
        {"JOE hi", 11, "hi"},       {"joh", 12, ""},
        {"sa  there", 13, "there"}, {"Joey", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int id = -1;
        const char* rest = CmdFindRiderServer(&id, c.text);
        // Null is the sign of failure; the id is then not checked.
        if (!c.rest) {
            EXPECT_EQ(rest, nullptr);
            continue;
        }
        ASSERT_NE(rest, nullptr);
        EXPECT_EQ(id, c.id);
        EXPECT_STREQ(rest, c.rest);
    }
}

// The rows run in order on one shared state, so an effect of an early row is still there for later
// ones. Result 0 means the command was accepted and 1 that it was refused.
TEST_F(SrvControlTest, ConsoleCommands)
{
    Session(RACE_SESSION_RACE, RACE_PHASE_RUNNING);
    const struct {
        const char* line;
        int result;
        int opcode; // the call made, 0 none
        int a;
        int b;
    } cases[] = {
        {"!kick #12", 0, EC_NET_SERVER_EJECT_OR_BAN, 11, 0},
        {"!KICK jo", 1, 0, 0, 0}, // ambiguous
        {"!kick john", 0, EC_NET_SERVER_EJECT_OR_BAN, 12, 0},
        {"!eject #3", 0, EC_NET_SERVER_EJECT_OR_BAN, 14, 1},
        {"!admin sam", 0, EC_NET_SERVER_GRANT_ADMIN, 13, 0},
        {"!black sam", 1, 0, 0, 0}, // a spectator
        {"!black #7", 0, 0, 0, 0},  // the race model disqualifies
        {"!start race", 0, 0, 0, 0},
        {"!start lunch", 1, 0, 0, 0},
        {"!track reset", 0, EC_PHY_TRACK_RESET_MARBLES, 2, 0},
        {"!track", 1, 0, 0, 0},
        {"!dance", 1, 0, 0, 0},
        {"!", 1, 0, 0, 0},
        {"!kick", 1, 0, 0, 0},
        {"!kick #55", 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Remembering the count keeps a call made by an earlier row from being taken for this
        // row's.
        const int before = FakeEngineCallCount();
        EXPECT_EQ(CmdConsoleCommand(c.line), c.result);
        const FakeCall* last = FakeEngineCallCount() > before ? FakeEngineGetCall(FakeEngineCallCount() - 1) : nullptr;
        if (c.opcode == 0) {
            // Both sides are true when no call was made and both are false when the last call was
            // of another kind; they differ, and the check fails, only for an eject, ban or admin
            // grant. Rows with opcode 0 may therefore make other engine calls.
            EXPECT_EQ(last == nullptr || last->opcode == EC_NET_SERVER_EJECT_OR_BAN ||
                          last->opcode == EC_NET_SERVER_GRANT_ADMIN,
                      last == nullptr);
            continue;
        }
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(last->opcode, c.opcode);
        EXPECT_EQ(last->slots[0].i, c.a);
        // The second slot tells the two commands apart: "!kick" sends 0 and "!eject" sends 1.
        if (c.opcode == EC_NET_SERVER_EJECT_OR_BAN) {
            EXPECT_EQ(last->slots[1].i, c.b);
        }
    }
    // "!black #7" disqualified John.
    EXPECT_EQ(gRaceSrv.sessions[RACE_SESSION_RACE].timing[1].status, RIDER_STATUS_DSQ);
}

TEST_F(SrvControlTest, StartRaceOnlyInARaceWeekend)
{
    gSrvEvent.eventKind = EVENT_TESTING_DAY;
    EXPECT_EQ(CmdConsoleCommand("!start race"), 1);
    gSrvEvent.eventKind = EVENT_RACE_WEEKEND;
    EXPECT_EQ(CmdConsoleCommand("!START Race"), 0);
}

// A line starting with "@" goes to one rider, with the blanks after the name dropped. A line
// without a command sign goes out unchanged, outer blanks included, with -1 in place of a client
// id; the "#12" inside it is plain text.
TEST_F(SrvControlTest, ChatAndPrivateMessages)
{
    EXPECT_EQ(CmdConsoleCommand("@john  see you"), 0);
    const FakeCall* chat = FakeEngineLastCall(EC_NET_SERVER_SEND_CHAT_INFO);
    ASSERT_NE(chat, nullptr);
    EXPECT_STREQ(static_cast<const char*>(chat->slots[0].p), "see you");
    EXPECT_EQ(chat->slots[1].i, 12);
    EXPECT_EQ(CmdConsoleCommand("@nobody hi"), 1);
    EXPECT_EQ(CmdConsoleCommand("  welcome, #12 "), 0);
    chat = FakeEngineLastCall(EC_NET_SERVER_SEND_CHAT_INFO);
    EXPECT_STREQ(static_cast<const char*>(chat->slots[0].p), "  welcome, #12 ");
    EXPECT_EQ(chat->slots[1].i, -1);
    // The count of two shows that "@nobody hi" sent nothing, neither privately nor to everyone.
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_SEND_CHAT_INFO), 2);
}

// Answer 0 lets the poll through, 1 refuses a spectator's session poll while racing, and 2 refuses
// a poll because race polls are off. Answer 1 still leaves Joe's vote set, whereas answer 2
// expects no votes at all, wherever the creator stands in the table.
TEST_F(SrvControlTest, PollGate)
{
    const std::vector<uint8_t> race = {4, 0, 0, 0};
    const struct {
        const char* what;
        int session;
        int phase;
        int noPollsInRace;
        int creator;
        int kind;
        int value;
        int answer;
        const char* votes;
    } cases[] = {
        {"a spectator may ask for a kick", 4, 16, 0, 13, 2, 11, 0, ""},
        {"a spectator's session poll while racing", 4, 16, 0, 13, 10, 1, 1, "11:1:1 "},
        {"a spectator's session poll while waiting", 0, 0, 0, 13, 10, 1, 0, "11:1:1 "},
        {"riders on the track vote no", 4, 16, 0, 12, 10, 3, 0, "11:1:1 13:0:0 "},
        {"race polls off during the race", 4, 16, 1, 12, 10, 3, 2, ""},
        {"the creator first in the table", 4, 16, 1, 11, 10, 1, 2, ""},
        {"the sighting lap is not the race", 4, 64, 1, 12, 10, 3, 0, "11:1:1 13:0:0 "},
        {"after race over", 4, 512, 1, 12, 10, 1, 0, "11:1:1 13:0:0 "},
        {"a disqualification poll", 4, 16, 1, 12, 10, 2, 0, "13:0:0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A restart gives each row its own call log, and Poll below then installs the handlers
        // again. Only the sessions are cleared, so the entries and John's off-track mark stay.
        FakeEngineStart();
        std::memset(gRaceSrv.sessions, 0, sizeof gRaceSrv.sessions);
        Session(c.session, c.phase);
        gSrvEvent.noPollsDuringRaces = c.noPollsInRace;
        Poll(c.creator, c.kind, c.value, race);
        EXPECT_EQ(SrvOnPollCreate(), c.answer);
        EXPECT_EQ(Votes(), c.votes);
    }
}

TEST_F(SrvControlTest, RaceControlOfAdminsAndPolls)
{
    Session(RACE_SESSION_RACE, RACE_PHASE_RUNNING);
    // The index is that of the race entry, not a client id or race number.
    auto status = [](int index) { return gRaceSrv.sessions[RACE_SESSION_RACE].timing[index].status; };
    // A passed disqualification poll names the race number in its bytes.
    Poll(11, 10, 2, {12, 0, 0, 0});
    // The argument -1 asks for the passed poll; a client id asks for that administrator's command.
    // Bytes 12, 0, 0, 0 are the number 12 with the lowest byte first, which is Joe.
    EXPECT_EQ(SrvOnRaceControlRequest(-1), 0);
    EXPECT_EQ(FakeEngineLastCall(EC_NET_SERVER_GET_ADMIN_COMMAND)->slots[0].i, -1);
    EXPECT_EQ(status(0), RIDER_STATUS_DSQ);
    // A poll without its four bytes does nothing.
    Poll(11, 10, 2, {7});
    SrvOnRaceControlRequest(-1);
    // The single byte 7 would have named John, so his unchanged status shows that a short poll is
    // ignored.
    EXPECT_EQ(status(1), RIDER_STATUS_RUNNING);
    // An administrator's command: its bytes follow the number.
    Poll(0, 0, 2, {3, 0, 0, 0});
    SrvOnRaceControlRequest(12);
    EXPECT_EQ(FakeEngineLastCall(EC_NET_SERVER_GET_ADMIN_COMMAND)->slots[0].i, 12);
    // Ann has left the server, but her entry can still be disqualified.
    EXPECT_EQ(status(2), RIDER_STATUS_DSQ);
    Poll(0, 0, 3);
    SrvOnRaceControlRequest(11);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_RESET_GROOVE), 1);
    EXPECT_EQ(FakeEngineLastCall(EC_PHY_TRACK_RESET_MARBLES)->slots[0].i, 2);
    // Unknown commands and sessions outside 1..4 change nothing.
    for (const PollData& p :
         {PollData{0, 0, 42, {1, 0, 0, 0}}, PollData{0, 0, 1, {9, 0, 0, 0}}, PollData{0, 0, 1, {0, 0, 0, 0}}}) {
        Poll(p.creator, p.kind, p.value, p.bytes);
        SrvOnRaceControlRequest(11);
    }
    // The count is still the 1 from the earlier reset, so none of the three ignored commands
    // touched the track.
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_RESET_GROOVE), 1);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_RACE);
    EXPECT_EQ(gRaceSrv.sessions[RACE_SESSION_RACE].state, RACE_PHASE_RUNNING);
}

} // namespace
