// The client's race data, notifications and client events, its message log,
// chat line, shared setups and polls, against the recording stand-in for the
// engine: language keys come back as themselves, so a logged line shows
// which texts it was made of.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/multiplayer/cli_world.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/replay/rpl_stream.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/server_data.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/plugin_api.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

// The fake keeps each call's slots read-only, yet an engine call returns its results through
// pointers held in them. The cast lets a handler write to the caller's variable, so it may be used
// only on slots that the client passes as output.
void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

// What the fake engine hands out.
struct Script {
    // The class, subtype and payload are handed out together by the game message handler, so a
    // test sets all three before it dispatches; Message does this.
    int cls = 0, subtype = 0;
    std::vector<uint8_t> payload;
    int chatSender = 0, chatPrivate = 0;
    std::string chatText;
    int dataSender = 0, dataKind = 0;
    std::vector<uint8_t> data;
    int privileges = 0;
    // The four bytes of pollBytes are copied out raw. PollTexts uses them as a session number or
    // as a race number, depending on the poll.
    int pollCreator = 0, pollKind = 0, pollValue = 0, pollBytes = 0;
    // While pollOpen is nonzero the result handler returns 1 and writes nothing, so a test has to
    // clear it before the counts can be seen.
    int pollOpen = 1, pollYes = 0, pollNo = 0, pollPassed = 0;
    // 716 bytes is the one length the client takes as a whole setup. BadServerDataChangesNothing
    // tries 715, 717 and 2000 and expects each to be dropped.
    int entityLength = 716;
    // Zero makes the chat, data and poll handlers return 1 before they write any output, as for an
    // entry that has already been overwritten.
    int ringHolds = 1;
};
// The handlers are lambdas without captures, so what they serve has to be a global. They read it
// when called, so a test may change a field after Install and the next call sees it.
Script gScript;

// Returns the log from the oldest line to the newest, so back() is the latest message. A line with
// a sender reads "name: text" and one without is the bare text, which lets a single string
// comparison cover both fields.
std::vector<std::string> LogLines()
{
    std::vector<std::string> out;
    for (int i = 0; i < gMessageLogState.count; ++i) {
        const MessageLogLine* l = CliLogLine(i);
        out.push_back(l->name[0] ? std::string(l->name) + ": " + l->text : std::string(l->text));
    }
    return out;
}

// The handlers hold no state of their own apart from gScript. ChatCommandTable restarts the fake
// for each row and calls this again every time, because the client needs these answers in place
// before it handles a line.
void Install()
{
    // The key is copied unchanged into the output slot, so expected lines contain keys such as
    // CC_Retired and do not depend on a language file.
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        std::strcpy(static_cast<char*>(Out(c, 1)), static_cast<const char*>(c->slots[0].p));
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_GAME_MESSAGE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = gScript.cls;
        *static_cast<int*>(Out(c, 1)) = gScript.subtype;
        // Copies as many bytes as the payload holds. Message has already brought it to
        // CLI_PAYLOAD_SIZE, so the client's buffer is filled whole and never past that size.
        std::memcpy(Out(c, 2), gScript.payload.data(), gScript.payload.size());
        return 0;
    });
    FakeEngineSetHandler(EC_MOD_GET_CHAT_MESSAGE, [](const FakeCall* c) {
        if (!gScript.ringHolds)
            return 1;
        *static_cast<int*>(Out(c, 1)) = gScript.chatSender;
        *static_cast<int*>(Out(c, 2)) = gScript.chatPrivate;
        std::strcpy(static_cast<char*>(Out(c, 3)), gScript.chatText.c_str());
        return 0;
    });
    FakeEngineSetHandler(EC_MOD_GET_DATA_MESSAGE, [](const FakeCall* c) {
        if (!gScript.ringHolds)
            return 1;
        *static_cast<int*>(Out(c, 1)) = gScript.dataSender;
        *static_cast<int*>(Out(c, 2)) = gScript.dataKind;
        *static_cast<int*>(Out(c, 3)) = static_cast<int>(gScript.data.size());
        std::memcpy(Out(c, 4), gScript.data.data(), gScript.data.size());
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_PRIVILEGES, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = gScript.privileges;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL, [](const FakeCall* c) {
        if (!gScript.ringHolds)
            return 1;
        *static_cast<int*>(Out(c, 1)) = gScript.pollCreator;
        *static_cast<int*>(Out(c, 2)) = gScript.pollKind;
        *static_cast<int*>(Out(c, 3)) = gScript.pollValue;
        std::memcpy(Out(c, 4), &gScript.pollBytes, 4);
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL_RESULT, [](const FakeCall* c) {
        if (gScript.pollOpen)
            return 1;
        *static_cast<int*>(Out(c, 1)) = gScript.pollYes;
        *static_cast<int*>(Out(c, 2)) = gScript.pollNo;
        *static_cast<int*>(Out(c, 3)) = gScript.pollPassed;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_ENTITY_DATA, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = gScript.entityLength;
        // Writes the full scripted length, even a wrong one. The caller's buffer must therefore
        // hold the longest length a test sets, which is 2000 bytes, and the client has to judge
        // the length after the copy.
        std::memset(Out(c, 2), 7, static_cast<size_t>(gScript.entityLength));
        return 0;
    });
}

// A listed client; riding ones take the next slot with their race number.
void List(int id, const char* name, int raceNumber, uint32_t colour = 0x123456)
{
    // The first unused entry is taken and the function returns. With a full list nothing is added
    // and nothing is reported.
    for (ClientListEntry& c : gClientList) {
        if (c.inUse)
            continue;
        c.inUse = 1;
        c.clientId = id;
        std::snprintf(c.name, sizeof c.name, "%s", name);
        c.colour = colour;
        c.spectator = raceNumber < 0;
        if (raceNumber >= 0) {
            // The slot number is used as an index without a check, so a test must leave a slot
            // free. Slots go out in the order of the calls: a rider listed first in a test gets
            // index 0, which some tests rely on when they read gRiderSlots[0].
            const int slot = CliFirstFreeSlot();
            RiderSlot& s = gRiderSlots[slot];
            s.inUse = 1;
            s.remote = 1;
            s.bikePresent = 1;
            // Gives each remote bike a handle of its own, 500 for slot 0, 501 for slot 1 and so
            // on.
            s.remoteBike = 500 + slot;
            s.raceNumber = raceNumber;
            // The list stores the slot counted from one, so a rider in gRiderSlots[0] has slot 1
            // here. A spectator never reaches this line.
            c.slot = slot + 1;
        }
        return;
    }
}

// Makes the local player a rider with a physics bike, where List gives remote ones a remote bike
// handle. He is put in gLocalClient and not in gClientList, and he uses up a slot, so calling this
// before or after List changes who has index 0.
void SetLocalRider(int id, const char* name, int raceNumber, const char* bike)
{
    gLocalClient.inUse = 1;
    gLocalClient.clientId = id;
    std::snprintf(gLocalClient.name, sizeof gLocalClient.name, "%s", name);
    gLocalClient.colour = 0xABCDEF;
    const int slot = CliFirstFreeSlot();
    RiderSlot& s = gRiderSlots[slot];
    s.inUse = 1;
    s.physicsBike = 9;
    s.raceNumber = raceNumber;
    s.entityKey = 77;
    std::snprintf(s.bikeId, sizeof s.bikeId, "%s", bike);
    // Counted from one like the list's slot field, so the rider in gRiderSlots[0] is stored as 1.
    gLocalRiderSlot = slot + 1;
}

class CliMessagesTest : public ::testing::Test {
protected:
    // The client's state is global and would carry over from test to test, so it is emptied here.
    // The fake and its handlers come first so that engine calls made by the clearing and by
    // RaceCliInit are answered, and the header is set only after RaceCliInit has set up the race
    // data.
    void SetUp() override
    {
        FakeEngineStart();
        gScript = Script{};
        Install();
        CliClearSlots();
        CliFreeQueue();
        CliFreeMismatches();
        CliClearMessageLog();
        std::memset(gSharedSetups, 0, sizeof gSharedSetups);
        std::memset(gTyreSetWear, 0, sizeof gTyreSetWear);
        gCliEventWeather = EventWeather{};
        gLocalSetup = SetupSelection{};
        gCliServerData = ServerData{};
        // Under event kind 2 the chat line "!start race" is accepted; ChatCommandTable switches to
        // kind 3 to see it refused.
        gCliServerData.eventKind = 2;
        std::snprintf(gCliServerData.trackId, sizeof gCliServerData.trackId, "demo_track");
        RaceCliInit(1, "Demo Park", 2000.0f);
        RaceEventHeader h{};
        h.kind = 2;
        h.practiceMinutes = 10;
        h.qualifyMinutes = 10;
        h.warmupMinutes = 5;
        h.raceLaps = 3;
        RaceCliSetHeader(&h);
    }
    // The client's data is released while the fake still runs, so that an engine call made on the
    // way still has something to answer it. Stopping the fake has to stay last.
    void TearDown() override
    {
        CliFreeQueue();
        CliFreeMismatches();
        CliClearSlots();
        RaceCliClear();
        FakeEngineStop();
    }
    // Stages one message and lets the client fetch it: CliDispatchRaceData asks the engine for the
    // message and gets the class, subtype and payload from gScript. Whether it is then queued or
    // applied depends on whether CliBeginLoading was called before.
    static void Message(int cls, int subtype, std::vector<uint8_t> payload = {})
    {
        gScript.cls = cls;
        gScript.subtype = subtype;
        // Pads a short payload with zero bytes, so fields a test leaves out read as 0. A longer
        // one would be cut.
        payload.resize(CLI_PAYLOAD_SIZE);
        gScript.payload = payload;
        CliDispatchRaceData();
    }
    // Lays the numbers out as consecutive 32-bit values in the machine's own byte order: Ints({5,
    // 70}) gives eight bytes, the 5 in the first four.
    static std::vector<uint8_t> Ints(std::initializer_list<int32_t> v)
    {
        std::vector<uint8_t> p(v.size() * 4);
        std::memcpy(p.data(), v.begin(), p.size());
        return p;
    }
};

// ---- Race data ---------------------------------------------------------------------

TEST_F(CliMessagesTest, WhileLoadingEveryClassGoesToItsQueueEntry)
{
    // From here on the dispatcher defers messages. Tests that leave this call out see the same
    // messages take effect at once.
    CliBeginLoading();
    struct Row {
        int cls, subtype, type, a, b;
    };
    // In class 10 the subtype decides a, and not in order: subtype 1 gives 11, subtype 2 gives 10.
    // For the two tyre wear classes a tells 16 from 17 as 0 and 1, and the subtype is carried in b
    // as the set number.
    const Row rows[] = {
        {2, 0, CLI_Q_RACE_DATA, 0, 0},   {4, 0, CLI_Q_RACE_DATA, 2, 0},   {5, 0, CLI_Q_RACE_DATA, 3, 0},
        {6, 0, CLI_Q_RACE_DATA, 4, 0},   {7, 9, CLI_Q_RACE_DATA, 16, 0},  {8, 0, CLI_Q_RACE_DATA, 5, 0},
        {10, 1, CLI_Q_RACE_DATA, 11, 0}, {10, 2, CLI_Q_RACE_DATA, 10, 0}, {10, 3, CLI_Q_RACE_DATA, 12, 0},
        {10, 4, CLI_Q_RACE_DATA, 13, 0}, {10, 5, CLI_Q_RACE_DATA, 8, 0},  {10, 6, CLI_Q_RACE_DATA, 9, 0},
        {10, 7, CLI_Q_RACE_DATA, 14, 0}, {10, 8, CLI_Q_RACE_DATA, 15, 0}, {11, 0, CLI_Q_RACE_DATA, 33, 0},
        {12, 0, CLI_Q_RACE_DATA, 30, 0}, {13, 0, CLI_Q_RACE_DATA, 34, 0}, {14, 0, CLI_Q_RACE_DATA, 31, 0},
        {15, 0, CLI_Q_RACE_DATA, 32, 0}, {16, 4, CLI_Q_TYRE_WEAR, 0, 4},  {17, 24, CLI_Q_TYRE_WEAR, 1, 24},
    };
    for (const Row& r : rows) {
        // Names the failing row as one number: class 10 with subtype 5 shows as 1005.
        SCOPED_TRACE(r.cls * 100 + r.subtype);
        const int before = gCliQueue.count;
        Message(r.cls, r.subtype);
        // This must stop the test on failure, because the next line indexes the queue with count -
        // 1, which is -1 for an empty queue.
        ASSERT_EQ(gCliQueue.count, before + 1);
        const DeferredMessage& e = gCliQueue.entries[gCliQueue.count - 1];
        EXPECT_EQ(e.type, r.type);
        EXPECT_EQ(e.a, r.a);
        EXPECT_EQ(e.b, r.b);
    }
    // Weather, mismatch rows, unknown classes and subtypes, and tyre sets
    // outside the table are not queued.
    const int before = gCliQueue.count;
    // Weather is stored straight away even during loading. The payload's first int lands in the
    // first session's condition.
    Message(9, 0, Ints({2}));
    EXPECT_EQ(gCliEventWeather.sessions[0].condition, 2);
    Message(18, 0, Ints({3}));
    EXPECT_EQ(CliMismatchCount(), 1);
    // Set 24 was accepted in the table above, so 25 is the first number past the end and -1 the
    // first before the start.
    const int odd[][2] = {{10, 0}, {10, 9}, {16, 25}, {17, -1}, {19, 0}, {0, 0}};
    for (const auto& r : odd)
        Message(r[0], r[1]);
    EXPECT_EQ(gCliQueue.count, before);
    // The {10, 1} row above was a lap, and it must not have reached the plug-ins while it only
    // waits in the queue.
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_LAP), 0);
    // Mismatch rows stop at their cap.
    for (int i = 0; i < CLI_MISMATCH_MAX + 5; ++i)
        Message(18, 0, Ints({3}));
    // One row was there already, so the loop offers six more than fit, and the count has to stay
    // at the cap.
    EXPECT_EQ(CliMismatchCount(), CLI_MISMATCH_MAX);
}

// The plug-ins' new-session record holds the length in an int of ms: more
// minutes than it holds (a server.ini may set them) end where the session's
// clock stops, and a server's negative count gives no length; both wrapped.
TEST_F(CliMessagesTest, SessionLengthForPlugInsIsHeldWithinItsField)
{
    // The record is read after Message has returned, when the memory the client passed may be
    // gone. The fake is told to keep a copy of that many bytes from slot 0.
    FakeEngineKeepSlot(EC_PLG_SEND_RACE_SESSION, 0, sizeof(PluginRaceSession));
    // One minute is 60,000 ms. 35,791 minutes make 2,147,460,000 ms, just under the int's limit of
    // 2,147,483,647, and one minute more would pass it. 40,000 minutes would be 2,400,000,000 and
    // are held at INT_MAX, while INT_MIN gives 0.
    const struct {
        int minutes;
        int32_t length;
    } cases[] = {{10, 600000}, {35791, 2147460000}, {40000, INT_MAX}, {INT_MAX, INT_MAX}, {INT_MIN, 0}};
    for (const auto& c : cases) {
        RaceEventHeader h{};
        h.kind = RACE_KIND_RACE_WEEKEND;
        h.practiceMinutes = c.minutes;
        // The length comes from the event header and not from the message, which names only the
        // session. The header is therefore set again for each case before the message goes out.
        RaceCliSetHeader(&h);
        RaceSessionInfo session{};
        session.session = RACE_SESSION_PRACTICE;
        std::vector<uint8_t> p(sizeof session);
        std::memcpy(p.data(), &session, sizeof session);
        Message(10, 5, p);
        const FakeCall* sent = FakeEngineLastCall(EC_PLG_SEND_RACE_SESSION);
        ASSERT_NE(sent, nullptr);
        PluginRaceSession r;
        std::memcpy(&r, sent->slots[0].p, sizeof r);
        EXPECT_EQ(r.session, RACE_SESSION_PRACTICE);
        EXPECT_EQ(r.length, c.length) << c.minutes;
    }
}

// Without CliBeginLoading each message acts inside the Message call, so the engine calls can be
// counted right after it. The queue is checked at the end to be still empty.
TEST_F(CliMessagesTest, InTheWorldNotificationsApplyAtOnce)
{
    // The laps below carry race number 5 and session 1. The entry, the current session and the
    // local rider are set to match, so that the laps count and count as his own.
    RaceCliSetEntry(5, "Ann", "Demo 600", "D6", "Sport", 0);
    RaceCliSetSessionIndex(1);
    SetLocalRider(1, "Me", 5, "demo600");
    RaceSessionInfo session{};
    session.session = 1;
    session.startTime = 1234;
    std::vector<uint8_t> p(sizeof session);
    std::memcpy(p.data(), &session, sizeof session);
    Message(10, 5, p);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_SESSION), 1);
    ASSERT_EQ(FakeEngineCountOf(EC_PHY_EVENT_BUFFER_RESET), 1);
    // The session's start time is handed on unchanged to the physics, whose event buffer is
    // emptied when the session changes.
    EXPECT_EQ(FakeEngineLastCall(EC_PHY_EVENT_BUFFER_RESET)->slots[1].i, 1234);
    EXPECT_EQ(gLocalSetup.sessionChanged, 1);

    // A lap start then a lap of the local rider: race and run records.
    uint8_t start[20] = {};
    const int32_t startInts[4] = {5, 1, 0, 0};
    std::memcpy(start, startInts, 16);
    Message(10, 2, std::vector<uint8_t>(start, start + 20));
    // A lap message is 40 bytes: three ints from offset 0, floats from offset 12 and the lap
    // number at offset 36. Bytes that are not filled in stay zero.
    uint8_t lap[40] = {};
    const int32_t head[3] = {5, 1, 0};
    const float times[2] = {62.5f, 62.5f};
    const int32_t lapNumber = 1;
    std::memcpy(lap, head, 12);
    std::memcpy(lap + 12, times, 8);
    std::memcpy(lap + 36, &lapNumber, 4);
    // Static so that the handler, which cannot capture, can reach it. The record is copied during
    // the call because its memory belongs to the caller.
    static PluginRaceLap raceLap;
    FakeEngineSetHandler(EC_PLG_SEND_RACE_LAP, [](const FakeCall* c) {
        std::memcpy(&raceLap, c->slots[0].p, sizeof raceLap);
        return 0;
    });
    Message(10, 1, std::vector<uint8_t>(lap, lap + 40));
    ASSERT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_LAP), 1);
    // The message carries seconds and the plug-ins get milliseconds: 62.5 becomes 62500.
    EXPECT_EQ(raceLap.lapTime, 62500);
    // His only lap is his best; alone he also leads.
    EXPECT_EQ(raceLap.best, 2);
    ASSERT_EQ(FakeEngineCountOf(EC_PLG_SEND_RUN_LAP), 1);
    int laps = 0;
    RaceCliGetLapCount(5, 1, &laps);
    EXPECT_EQ(laps, 1);

    // Pit stall and tyre wear outside loading go straight to their handlers.
    Message(12, 0, Ints({5, 70}));
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_SET_TYRE_WEAR), 0);
    // Class 17 with subtype 3 is rear tyre set 3. The pit stall before it must not have caused a
    // tyre wear call, so this one is the first.
    Message(17, 3, {255, 0, 128});
    ASSERT_EQ(FakeEngineCountOf(EC_BIKE_SET_TYRE_WEAR), 1);
    EXPECT_EQ(gCliQueue.count, 0);
}

// Times a server sends that no lap can have reach the plug-ins held at the
// int's ends (0 for not a number), never converted out of range.
TEST_F(CliMessagesTest, LapTimesBeyondAnyIntAreHeldAtItsEnds)
{
    RaceCliSetEntry(5, "Ann", "Demo 600", "D6", "Sport", 0);
    RaceCliSetSessionIndex(1);
    static PluginRaceLap raceLap;
    FakeEngineSetHandler(EC_PLG_SEND_RACE_LAP, [](const FakeCall* c) {
        std::memcpy(&raceLap, c->slots[0].p, sizeof raceLap);
        return 0;
    });
    // The limit is 2,147,483,520 and not INT_MAX because it is held as a float: the largest float
    // below 2^31 is 2^31 - 128. INT_MAX itself would round up to 2^31, which no int holds. The
    // lower end mirrors it, and 62.5 shows that ordinary times pass unchanged.
    const struct {
        float seconds;
        int ms;
    } cases[] = {{1e32f, 2147483520}, {-1e32f, -2147483520}, {NAN, 0}, {INFINITY, 2147483520}, {62.5f, 62500}};
    int lapNumber = 0;
    for (const auto& c : cases) {
        uint8_t lap[40] = {};
        const int32_t head[3] = {5, 1, 0};
        const float times[5] = {c.seconds, c.seconds, c.seconds, c.seconds, c.seconds};
        // Each case is sent as a new lap, so none of them repeats a lap number the client already
        // has.
        ++lapNumber;
        std::memcpy(lap, head, 12);
        std::memcpy(lap + 12, times, 20);
        std::memcpy(lap + 36, &lapNumber, 4);
        Message(10, 1, std::vector<uint8_t>(lap, lap + 40));
        EXPECT_EQ(raceLap.lapTime, c.ms) << c.seconds;
        EXPECT_EQ(raceLap.split[0], c.ms) << c.seconds;
    }
}

// A lap's mark keeps its time to the nearest millisecond: the float of
// 83.944 s lies just below 83,944 ms.
TEST_F(CliMessagesTest, LapMarksKeepTheNearestMillisecond)
{
    SetLocalRider(1, "Me", 5, "demo600");
    RaceCliSetSessionIndex(1);
    // Gives the replay a recording handle to write to, which RplDefine needs before lap marks can
    // reach the engine.
    FakeEngineSetHandler(EC_REC_CREATE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = 3;
        return 0;
    });
    const float lo[3] = {-10, -10, -10}, hi[3] = {10, 10, 10};
    ASSERT_EQ(RplDefine(1000000, lo, hi, "t", "", 0, 0, 0, 0, 0, 0, "", 0.0f), 0);
    // Cutting off instead of rounding would give 83943, 599 and 119999 for the first, second and
    // last case. 62.5 is exact in a float and comes out the same either way.
    const struct {
        float seconds;
        int ms;
    } cases[] = {{83.944f, 83944}, {0.5999f, 600}, {62.5f, 62500}, {119.9996f, 120000}};
    int lapNumber = 0;
    for (const auto& c : cases) {
        uint8_t lap[40] = {};
        const int32_t head[3] = {5, 1, 0};
        const float times[2] = {c.seconds, c.seconds};
        ++lapNumber;
        std::memcpy(lap, head, 12);
        std::memcpy(lap + 12, times, 8);
        std::memcpy(lap + 36, &lapNumber, 4);
        Message(10, 1, std::vector<uint8_t>(lap, lap + 40));
        const FakeCall* close = FakeEngineLastCall(EC_REC_CLOSE_MARK);
        ASSERT_NE(close, nullptr);
        // Slot 2 of the closing call holds the lap number and slot 3 the time in milliseconds.
        EXPECT_EQ(close->slots[2].i, lapNumber);
        EXPECT_EQ(close->slots[3].i, c.ms) << c.seconds;
    }
    // The fixture does not reset the replay, so the test that defined it clears it for those that
    // follow.
    RplReset();
}

// The engine call has a pair of slots for each wheel, 1 and 2 for the front, 3 and 4 for the rear:
// a set number counted from one, then the wear. A set number of 0 leaves that wheel alone.
TEST_F(CliMessagesTest, TyreWearReachesTheRightWheelAndSet)
{
    SetLocalRider(1, "Me", 5, "demo600");
    static float front[3], rear[3];
    FakeEngineSetHandler(EC_BIKE_SET_TYRE_WEAR, [](const FakeCall* c) {
        // Each wear pointer is tested before the copy, as an update concerns one wheel and the
        // other's pointer may be null.
        if (c->slots[2].p)
            std::memcpy(front, c->slots[2].p, sizeof front);
        if (c->slots[4].p)
            std::memcpy(rear, c->slots[4].p, sizeof rear);
        return 0;
    });
    // A byte stands for wear in steps of 1/255: 255 gives 1.0, 0 gives 0.0 and 51 gives 0.2.
    const uint8_t bytes[3] = {255, 0, 51};
    CliOnTyreSetWear(0, 2, bytes);
    const FakeCall* c = FakeEngineLastCall(EC_BIKE_SET_TYRE_WEAR);
    // Set 2 counted from zero goes out as 3 for the front wheel, and the rear gets 0.
    EXPECT_EQ(c->slots[1].i, 3);
    EXPECT_EQ(c->slots[3].i, 0);
    EXPECT_EQ(front[0], 1.0f);
    EXPECT_EQ(front[1], 0.0f);
    EXPECT_FLOAT_EQ(front[2], 0.2f);
    CliOnTyreSetWear(1, 0, bytes);
    c = FakeEngineLastCall(EC_BIKE_SET_TYRE_WEAR);
    EXPECT_EQ(c->slots[1].i, 0);
    EXPECT_EQ(c->slots[3].i, 1);
    EXPECT_EQ(rear[0], 1.0f);
    // The table keeps the bytes as received, by wheel and then by set; the floats are made only
    // for the engine call.
    EXPECT_EQ(std::memcmp(gTyreSetWear[1][0], bytes, 3), 0);
    // Outside the table: nothing stored, nothing sent.
    CliOnTyreSetWear(0, 25, bytes);
    CliOnTyreSetWear(2, 0, bytes);
    // Still the two calls from the valid updates above.
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_SET_TYRE_WEAR), 2);
}

// A server's weather is held to what the worlds take before the physics, the
// sky or the pit pages read it.
TEST_F(CliMessagesTest, ServerWeatherIsHeldToWhatTheWorldsTake)
{
    const float nan = std::nanf("");
    EventWeather sent{};
    // Every field is wrong in at least one of the two rows, by being too high, too low or not a
    // number. The 90 degree wind direction is the one value within range, and has to come through
    // untouched.
    sent.sessions[0] = {7, 1000.0f, nan, -13.4f, 100000.0f, nan};
    sent.sessions[1] = {-1, -300.0f, 1e30f, nan, -5.0f, 90.0f};
    std::vector<uint8_t> p(sizeof sent);
    std::memcpy(p.data(), &sent, sizeof sent);
    Message(9, 0, p);
    // Finite numbers stop at the nearer end of their range: 1000 degrees of air becomes 300, -300
    // becomes -273, and a track of 1e30 becomes 530. A value that is not a number takes a fixed
    // one instead: 30 for the track, 1.225 for the density, 0 for the direction. An unknown
    // condition becomes 0.
    const SessionWeather kept[] = {{0, 300.0f, 30.0f, 0.3f, 100.0f, 0.0f}, {0, -273.0f, 530.0f, 1.225f, 0.0f, 90.0f}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const SessionWeather& w = gCliEventWeather.sessions[i];
        EXPECT_EQ(w.condition, kept[i].condition);
        EXPECT_EQ(w.airTemperature, kept[i].airTemperature);
        EXPECT_EQ(w.trackTemperature, kept[i].trackTemperature);
        EXPECT_EQ(w.airDensity, kept[i].airDensity);
        EXPECT_EQ(w.windSpeed, kept[i].windSpeed);
        EXPECT_EQ(w.windDirection, kept[i].windDirection);
    }
}

TEST_F(CliMessagesTest, BadServerDataChangesNothing)
{
    RaceCliSetEntry(5, "Ann", "Demo 600", "D6", "Sport", 0);
    RaceCliSetSessionIndex(1);
    // A session notice for session 7.
    RaceSessionInfo session{};
    // No session 7 exists in this event, so the notice must neither move the current session from
    // 1 nor reach the plug-ins or the physics.
    session.session = 7;
    std::vector<uint8_t> p(sizeof session);
    std::memcpy(p.data(), &session, sizeof session);
    Message(10, 5, p);
    int current = -1, state = 0;
    RaceCliGetCurrentSession(&current, &state);
    EXPECT_EQ(current, 1);
    EXPECT_EQ(gLocalSetup.sessionChanged, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_SESSION), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_EVENT_BUFFER_RESET), 0);
    // A pit stall the copy does not have reaches no replay row.
    Message(12, 0, Ints({5, 60}));
    // Entity data that is not one whole setup.
    List(30, "Bob", 8);
    // Bob is the first to take a slot here, so his is index 0. The key ties the entity data for 41
    // to his bike.
    gRiderSlots[0].entityKey = 41;
    for (int length : {715, 717, 2000}) {
        gScript.entityLength = length;
        CliOnEntityData(41);
    }
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_REMOTE_SET_SETUP), 0);
    gScript.entityLength = 716;
    // The same key with the right length now goes through, which shows that the earlier calls were
    // dropped for their length alone.
    CliOnEntityData(41);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_REMOTE_SET_SETUP), 1);
    // World tiles of rows the client does not have.
    CliOnWorldDataTile(4, 0);
    CliOnWorldDataTile(-1, 0);
    CliOnWorldDataTile(0, -1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_GET_WORLD_TILE), 0);
}

TEST_F(CliMessagesTest, WorldTilesGoToTheirLayer)
{
    static uint8_t copy[16];
    FakeEngineSetHandler(EC_NET_CLIENT_GET_WORLD_TILE, [](const FakeCall* c) {
        *static_cast<uint8_t**>(Out(c, 1)) = copy;
        return 0;
    });
    // Row 0 or 1 goes to the groove or the marbles, one call each, and the remaining two both go
    // to the wet layer, where they are told apart by which pointer is set.
    for (int row = 0; row < 4; ++row)
        CliOnWorldDataTile(row, 3);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_GROOVE_COPY_ROWS), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_MARBLES_COPY_ROWS), 1);
    ASSERT_EQ(FakeEngineCountOf(EC_PHY_TRACK_WET_COPY_ROWS), 2);
    const FakeCall* wet = FakeEngineLastCall(EC_PHY_TRACK_WET_COPY_ROWS);
    // The last call comes from row 3: it fills the second wet pointer, leaves the first null and
    // passes on the tile number 3.
    EXPECT_EQ(wet->slots[2].p, nullptr);
    EXPECT_EQ(wet->slots[3].p, copy);
    EXPECT_EQ(wet->slots[4].i, 3);
}

TEST_F(CliMessagesTest, DisconnectionsByReason)
{
    List(300, "Ann", 5);
    List(301, "Bob", -1);
    // A disconnect removes the client from the list, so each reason needs a newly listed one with
    // an id of his own.
    for (int reason : {0, 1, 2, 3, 4, 5}) {
        List(400 + reason, "Cy", -1);
        EXPECT_EQ(CliHandleDisconnect(400 + reason, reason), 0);
    }
    std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), 6u);
    for (int reason = 0; reason < 6; ++reason)
        EXPECT_EQ(lines[static_cast<size_t>(reason)], reason == 3 ? "Cy CC_Ejected" : "Cy CC_Disconnected");

    // An id that is not listed returns 1 and logs nothing.
    EXPECT_EQ(CliHandleDisconnect(999, 0), 1);
    EXPECT_EQ(gMessageLogState.count, 6);
    // A rider: his remote bike goes now, his slot later.
    EXPECT_EQ(CliHandleDisconnect(300, 0), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_REMOTE_DESTROY), 1);
    // The slot stays in use after the bike is gone, so code that walks the slots has to test
    // bikePresent as well as inUse.
    EXPECT_EQ(gRiderSlots[0].inUse, 1);
    EXPECT_EQ(gRiderSlots[0].bikePresent, 0);
    EXPECT_EQ(CliFindListed(300), nullptr);
    // Id -1 stands for the server itself, and its line has no name in front.
    CliHandleDisconnect(-1, 0);
    EXPECT_EQ(LogLines().back(), "CC_ServerDisco");
    CliShowMaxPingWarning();
    CliShowEjected();
    EXPECT_EQ(LogLines().back(), "CC_Ejected");
    // Reads the array directly and not through CliLogLine. Index 0 is the oldest line only as long
    // as the log has not wrapped.
    EXPECT_EQ(gMessageLog[0].colour, 0xFF0000FFu);
}

TEST_F(CliMessagesTest, RaceDirectorLinesAndTheStartSequenceState)
{
    RaceCliSetEntry(5, "Ann", "Demo 600", "D6", "Sport", 0);
    RaceCliSetSessionIndex(4);
    // Builds a 40-byte record with the given ints at the front and zeros behind. Ten ints fill it,
    // so a longer list would write past its end.
    auto comm = [](std::initializer_list<int32_t> v) {
        std::vector<uint8_t> p(40);
        std::memcpy(p.data(), v.begin(), v.size() * 4);
        CliOnCommunication(p.data());
    };
    // In a message of type 1 the fourth int is the rider's state and the fifth the reason: 3 with
    // 1 gives a disqualification for too many offences, and 2 gives a retirement.
    comm({1, 5, 4, 3, 1});
    comm({1, 5, 4, 2, 0});
    // State 0 writes no line, which is why six messages leave five lines.
    comm({1, 5, 4, 0, 0});
    // In a message of type 2 the seventh int picks the penalty: 2 is a time penalty, shown here
    // with its 5, and 3 in the next message is a ride-through.
    comm({2, 5, 4, 0, 0, 0, 2, 3, 1, 5});
    comm({2, 5, 4, 0, 0, 0, 3, 3, 0, 0});
    comm({9, 5, 4});
    const std::vector<std::string> expected = {"5 Ann CC_Disqualified - CC_TooManyOffences", "5 Ann CC_Retired",
                                               "5 Ann CC_TimePenalty: 5 - CC_PitlaneSpeeding",
                                               "5 Ann CC_RideThrough - CC_Cutting", "Unknown communication"};
    EXPECT_EQ(LogLines(), expected);
    // The plug-ins get each of the six messages, including the one that logs nothing and the
    // unknown type.
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_COMMUNICATION), 6);

    // The race's start sequence reaches the plug-ins as running.
    static PluginRaceSessionState sent;
    FakeEngineSetHandler(EC_PLG_SEND_RACE_SESSION_STATE, [](const FakeCall* c) {
        std::memcpy(&sent, c->slots[0].p, sizeof sent);
        return 0;
    });
    RaceSessionInfo info{};
    info.session = 4;
    info.state = 32;
    CliOnSessionState(&info);
    ASSERT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_SESSION_STATE), 1);
    EXPECT_EQ(sent.session, 4);
    // State 32 is turned into 16 for the plug-ins, while the session number goes through as it is.
    EXPECT_EQ(sent.state, 16);
}

TEST_F(CliMessagesTest, SessionDefaultSetupsByWeather)
{
    SetLocalRider(1, "Me", 5, "demo600");
    SetupSelection& local = gLocalSetup;
    // The order has to match the list of names below, as both are walked with the same index.
    char* const names[6] = {local.testing, local.wetTesting, local.qualify,
                            local.race,    local.wetQualify, local.wetRace};
    for (int i = 0; i < 6; ++i)
        std::snprintf(names[i], 100, "%s",
                      (const char*[]){"testing", "wet_testing", "qualify", "race", "wet_qualify", "*wet_race"}[i]);
    static std::string path;
    FakeEngineSetHandler(EC_BIKE_LOAD_SETUP, [](const FakeCall* c) {
        path = static_cast<const char*>(c->slots[2].p);
        return 0;
    });
    struct Row {
        int session, condition;
        const char* name;
    };
    // Only condition 2 picks a wet setup, since condition 1 in session 2 still gives "qualify".
    // Session 3 uses the race setup, as session 4 does.
    for (const Row& r : {Row{2, 2, "wet_qualify"}, Row{3, 0, "race"}, Row{2, 1, "qualify"}, Row{4, 2, "*wet_race"}}) {
        RaceCliSetSessionIndex(r.session);
        // Sessions count from one and the weather array from zero, so session 2 reads entry 1.
        gCliEventWeather.sessions[r.session - 1].condition = r.condition;
        // The flag asks for the switch, and CliSwitchSessionSetup clears it once done. It is set
        // again for every row.
        local.sessionChanged = 1;
        CliSwitchSessionSetup();
        EXPECT_EQ(local.sessionChanged, 0);
        EXPECT_STREQ(local.name, r.name);
    }
    // The leading star sends the name to the folder of the track and bike, and it is dropped from
    // the file name, which ends in .stt. The last row was "*wet_race", so that is the path kept.
    EXPECT_NE(path.find("demo_track\\demo600\\wet_race.stt"), std::string::npos) << path;
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_ENTERING_INFO), 4);
    // A setup that does not load leaves the name empty but still goes out.
    FakeEngineSetResult(EC_BIKE_LOAD_SETUP, 1);
    CliLoadSessionSetup("gone");
    EXPECT_STREQ(local.name, "");
    // Four from the rows above and one for "gone": the bike is given a setup even when the file
    // could not be loaded.
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_SET_SETUP), 5);

    // A backslash names a setup of the bike's own folder, as the garage
    // stores it; a name the rules refuse loads the defaults from no file.
    FakeEngineSetResult(EC_BIKE_LOAD_SETUP, 0);
    // Fails the load for an empty path, so a refused name takes the same course as a missing file.
    FakeEngineSetHandler(EC_BIKE_LOAD_SETUP, [](const FakeCall* c) {
        path = static_cast<const char*>(c->slots[2].p);
        return path.empty() ? 1 : 0;
    });
    // The path of a bike's own setup is built from its catalogue entry, so the entry must exist
    // before the backslash name is loaded.
    BikeInfo bike{};
    std::snprintf(bike.folder, sizeof bike.folder, "demo600");
    std::snprintf(bike.root, sizeof bike.root, "content/");
    CatArrayAppend(&gBikes, bike);
    CliLoadSessionSetup("\\factory");
    EXPECT_EQ(path, "content/bikes\\demo600\\setups\\factory.stp");
    EXPECT_STREQ(local.name, "\\factory");
    // Refused are a step up the folders, the same behind a star, a backslash that is not at the
    // start, and a lone backslash with no name after it. Each must reach the engine as an empty
    // path and leave no name selected.
    for (const char* bad : {"..", "*../x", "a\\b", "\\"}) {
        CliLoadSessionSetup(bad);
        EXPECT_EQ(path, "") << bad;
        EXPECT_STREQ(local.name, "") << bad;
    }
    // The fixture does not touch the bike catalogue, so the entry added above is removed here.
    CatArrayFree(&gBikes);
}

// ---- The message log ------------------------------------------------------------------

TEST_F(CliMessagesTest, TheHundredAndFirstLineOverwritesTheFirst)
{
    for (int i = 1; i <= 101; ++i)
        CliLogMessage("n", std::to_string(i).c_str(), 0x10);
    // The count stops at the size of the log while the sequence runs on, so the sequence is what
    // shows that a new line arrived once the log is full.
    EXPECT_EQ(gMessageLogState.count, 100);
    EXPECT_EQ(gMessageLogState.sequence, 101);
    EXPECT_STREQ(CliLogLine(0)->text, "2");
    EXPECT_STREQ(CliLogLine(99)->text, "101");
    EXPECT_EQ(CliLogLine(99)->sequence, 101);
    // The colour is passed without its top byte and stored with it set to FF: 0x10 becomes
    // 0xFF000010.
    EXPECT_EQ(CliLogLine(99)->colour, 0xFF000010u);
    EXPECT_EQ(CliLogLine(100), nullptr);
    // Long names and texts are cut to their fields.
    CliLogMessage(std::string(300, 'a').c_str(), std::string(300, 'b').c_str(), 0);
    // The fields hold 100 and 152 bytes with the closing zero, so 99 and 151 characters remain.
    EXPECT_EQ(std::strlen(CliLogLine(99)->name), 99u);
    EXPECT_EQ(std::strlen(CliLogLine(99)->text), 151u);
}

// ---- Chat --------------------------------------------------------------------------

TEST_F(CliMessagesTest, ChatCommandTable)
{
    // The names are chosen for the prefix search: "jo" fits both Joe and John and is refused,
    // "joh" fits only John. Watcher has no race number, so he can be written to but not
    // disqualified.
    SetLocalRider(1, "Me", 3, "demo600");
    List(300, "Joe", 7);
    List(301, "John", 8);
    List(302, "Watcher", -1);
    struct Row {
        const char* line;
        int privileges, eventKind, result;
        int opcode; // the call made, 0 none
        int a, b;   // its first two int slots where they matter
        const char* lastLog;
    };
    // Without privileges a command opens a poll; with enough of them it goes straight to the
    // server, as "!start race" does at 3 and "!eject" at 5. A chat line carries -1 for everyone or
    // the client id of the one addressed. Commands and names ignore case, and "#8" finds a rider
    // by race number.
    const Row rows[] = {
        {"hello all", 0, 2, 0, EC_NET_CLIENT_SEND_CHAT, 0, -1, "Me: hello all"},
        {"@jo hi", 0, 2, 1, 0, 0, 0, "CC_unabletoidentifyuser"},
        {"@joh hi there", 0, 2, 0, EC_NET_CLIENT_SEND_CHAT, 0, 301, "Me: @joh hi there"},
        {"@#7 hi", 0, 2, 0, EC_NET_CLIENT_SEND_CHAT, 0, 300, "Me: @#7 hi"},
        {"@#9 hi", 0, 2, 1, 0, 0, 0, "CC_unabletoidentifyuser"},
        {"@watch hi", 0, 2, 0, EC_NET_CLIENT_SEND_CHAT, 0, 302, "Me: @watch hi"},
        {"!START RACE", 0, 2, 0, EC_NET_CLIENT_SEND_POLL_CREATE, 10, 1, "Me: !START RACE"},
        {"!start race", 3, 2, 0, EC_NET_CLIENT_SEND_BOSS_MESSAGE, 1, 0, "Me: !start race"},
        {"!start race", 0, 3, 1, 0, 0, 0, "Me: !start race"},
        {"!start lunch", 0, 2, 1, 0, 0, 0, "Me: !start lunch"},
        {"!black watcher", 0, 2, 1, 0, 0, 0, "Me: !black watcher"},
        {"!black #8", 0, 2, 0, EC_NET_CLIENT_SEND_POLL_CREATE, 10, 2, "Me: !black #8"},
        {"!kick john", 0, 2, 0, EC_NET_CLIENT_SEND_POLL_CREATE, 2, 301, "Me: !kick john"},
        {"!eject joe", 5, 2, 0, EC_NET_CLIENT_SEND_EJECT_REQUEST, 300, 1, "Me: !eject joe"},
        {"!eject nobody", 0, 2, 1, 0, 0, 0, "CC_unabletoidentifyuser"},
        {"!track reset", 0, 2, 0, EC_NET_CLIENT_SEND_POLL_CREATE, 10, 3, "Me: !track reset"},
        {"!track clean", 0, 2, 1, 0, 0, 0, "Me: !track clean"},
        {"!yes", 0, 2, 0, EC_NET_CLIENT_SEND_VOTE, 2, 0, "Me: !yes"},
        {"!NO", 0, 2, 0, EC_NET_CLIENT_SEND_VOTE, 1, 0, "Me: !NO"},
        {"!dance", 0, 2, 1, 0, 0, 0, "Me: !dance"},
    };
    const int sends[] = {EC_NET_CLIENT_SEND_CHAT, EC_NET_CLIENT_SEND_POLL_CREATE, EC_NET_CLIENT_SEND_BOSS_MESSAGE,
                         EC_NET_CLIENT_SEND_EJECT_REQUEST, EC_NET_CLIENT_SEND_VOTE};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        // Restarting the fake sets its call counts back to zero for each row. The message log is
        // not cleared, so only its last line is compared.
        FakeEngineStart();
        Install();
        gScript.privileges = r.privileges;
        gCliServerData.eventKind = r.eventKind;
        EXPECT_EQ(CmdHandleChatLine(r.line), r.result);
        // Counts all five kinds of send together, so a line that makes the right call and also
        // goes out as plain chat would fail.
        int made = 0;
        for (int op : sends)
            made += FakeEngineCountOf(op);
        EXPECT_EQ(made, r.opcode ? 1 : 0);
        if (r.opcode) {
            ASSERT_EQ(FakeEngineCountOf(r.opcode), 1);
            const FakeCall* c = FakeEngineLastCall(r.opcode);
            if (r.opcode == EC_NET_CLIENT_SEND_CHAT) {
                // Slot 0 of a chat call is the text pointer, so only the receiver in slot 1 is
                // compared.
                EXPECT_EQ(c->slots[1].i, r.b);
            } else {
                EXPECT_EQ(c->slots[0].i, r.a);
                if (r.opcode != EC_NET_CLIENT_SEND_VOTE && r.opcode != EC_NET_CLIENT_SEND_BOSS_MESSAGE) {
                    EXPECT_EQ(c->slots[1].i, r.b);
                }
            }
        }
        EXPECT_EQ(LogLines().back(), r.lastLog);
    }
    // The private text is the rest of the line; polls carry their share.
    // Both are read while the call is made: they may live on the caller's
    // stack.
    FakeEngineStart();
    Install();
    static std::string sent;
    static int32_t session = 0;
    FakeEngineSetHandler(EC_NET_CLIENT_SEND_CHAT, [](const FakeCall* c) {
        sent = static_cast<const char*>(c->slots[0].p);
        return 0;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_SEND_POLL_CREATE, [](const FakeCall* c) {
        std::memcpy(&session, c->slots[3].p, 4);
        return 0;
    });
    // All spaces after the name are skipped, so two of them still give "hi there". The line shown
    // in the sender's own log keeps the "@" part, but the text sent does not.
    CmdHandleChatLine("@joh  hi there");
    EXPECT_EQ(sent, "hi there");
    gCliServerData.eventKind = 2;
    CmdHandleChatLine("!start race");
    const FakeCall* poll = FakeEngineLastCall(EC_NET_CLIENT_SEND_POLL_CREATE);
    ASSERT_NE(poll, nullptr);
    // The poll asks for a share of 50, and the word "race" travels as session number 4.
    EXPECT_EQ(poll->slots[2].i, 50);
    EXPECT_EQ(session, 4);
    EXPECT_EQ(CmdHandleChatLine(""), 1);
}

// Lines typed faster than the server's allowance: those past it are not
// sent nor shown as said, and one notice a spell says so. A second later the
// allowance has room for a few more, in the same spell; after a pause it is
// whole again, and a new spell has a notice of its own.
TEST_F(CliMessagesTest, ChatPastTheServersAllowanceIsNotShownAsSaid)
{
    gLocalClient.inUse = 1;
    std::snprintf(gLocalClient.name, sizeof gLocalClient.name, "Me");
    // The client stops one line short of NET_CHAT_ALLOWANCE_BURST, so this is the number of lines
    // accepted from a full allowance.
    const int burst = NET_CHAT_ALLOWANCE_BURST - 1;
    // The allowance is measured on this clock. It moves only where the test changes it, so each
    // loop below happens within one instant.
    gGameClocks.runMs = 50000;
    for (int i = 0; i < burst + 5; ++i)
        EXPECT_EQ(CmdHandleChatLine(("line " + std::to_string(i)).c_str()), i < burst ? 0 : 1);
    gGameClocks.runMs += 1000;
    // One second gives back NET_CHAT_ALLOWANCE_PER_S lines. The two beyond that are refused
    // without a second notice, as the spell has not ended.
    for (int i = 0; i < NET_CHAT_ALLOWANCE_PER_S + 2; ++i)
        CmdHandleChatLine("later");
    gGameClocks.runMs += 10000;
    for (int i = 0; i < burst + 1; ++i)
        CmdHandleChatLine("again");
    // A full allowance at the start, one second's worth, and a full one again after the ten second
    // pause.
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_CHAT), 2 * burst + NET_CHAT_ALLOWANCE_PER_S);
    std::vector<std::string> expected;
    for (int i = 0; i < burst; ++i)
        expected.push_back("Me: line " + std::to_string(i));
    expected.push_back("CC_ChatNotSent");
    expected.insert(expected.end(), NET_CHAT_ALLOWANCE_PER_S, "Me: later");
    expected.insert(expected.end(), burst, "Me: again");
    expected.push_back("CC_ChatNotSent");
    EXPECT_EQ(LogLines(), expected);
}

TEST_F(CliMessagesTest, ReceivedChatByItsSender)
{
    List(300, "Joe", 7, 0x00FF00);
    struct Row {
        int sender, isPrivate;
        int result;
        const char* line;
        uint32_t colour;
    };
    // Sender -1 is the server, whose lines carry no name. A private line puts the sender in
    // brackets and is shown in a fixed colour instead of his own. A sender who is not listed
    // returns 1 and adds no line.
    const Row rows[] = {
        {300, 0, 0, "Joe: hi", 0xFF00FF00u},
        {300, 1, 0, "[Joe]: hi", 0xFF7F7F7Fu},
        {-1, 0, 0, "hi", 0xFF0000FFu},
        {-1, 1, 0, "hi", 0xFF7F7FFFu},
        {301, 0, 1, nullptr, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sender * 10 + r.isPrivate);
        const int before = gMessageLogState.count;
        gScript.chatSender = r.sender;
        gScript.chatPrivate = r.isPrivate;
        gScript.chatText = "hi";
        // The handler ignores the entry number, so 5 is as good as any other.
        EXPECT_EQ(CliShowChat(5), r.result);
        if (!r.line) {
            EXPECT_EQ(gMessageLogState.count, before);
            continue;
        }
        EXPECT_EQ(LogLines().back(), r.line);
        EXPECT_EQ(CliLogLine(gMessageLogState.count - 1)->colour, r.colour);
    }
    // An entry the ring lost shows nothing.
    gScript.ringHolds = 0;
    // All three ways of reading the ring are tried, and none may log a line from outputs that were
    // never written.
    const int before = gMessageLogState.count;
    CliShowChat(6);
    CliStoreSharedSetup(6);
    CliShowPoll(6, 1);
    EXPECT_EQ(gMessageLogState.count, before);
}

TEST_F(CliMessagesTest, SharedSetupsForOurBikeOnlyAndTenAtMost)
{
    SetLocalRider(1, "Me", 3, "demo600");
    List(300, "Joe", 7);
    auto message = [](const char* bike, const char* name) {
        // A shared setup is 848 bytes: 32 for the bike, 100 for the name and 716 for the setup
        // itself, which therefore starts at byte 132.
        std::vector<uint8_t> m(848, 0);
        std::snprintf(reinterpret_cast<char*>(m.data()), 32, "%s", bike);
        std::snprintf(reinterpret_cast<char*>(m.data()) + 32, 100, "%s", name);
        // Marks the first byte of the setup, so the check below shows that it was copied from the
        // right offset.
        m[132] = 42;
        return m;
    };
    gScript.dataSender = 300;
    // The bike's name is in capitals here and in small letters in the local rider's slot, so the
    // comparison has to ignore case.
    gScript.data = message("DEMO600", "fast");
    EXPECT_EQ(CliStoreSharedSetup(1), 0);
    EXPECT_EQ(gSharedSetups[0].inUse, 1);
    EXPECT_STREQ(gSharedSetups[0].senderName, "Joe");
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&gSharedSetups[0].setup)[0], 42);
    EXPECT_EQ(LogLines().back(), "Joe CC_sharedsetup fast");
    EXPECT_EQ(CliLogLine(0)->colour, 0xFF7F7F7Fu);
    // Another bike, another kind, a short record, an unknown sender.
    gScript.data = message("vintage", "x");
    // A setup that does not suit returns 0 and leaves no line. Only an unknown sender, further
    // down, returns 1.
    EXPECT_EQ(CliStoreSharedSetup(2), 0);
    gScript.data = message("demo600", "x");
    gScript.dataKind = 1;
    EXPECT_EQ(CliStoreSharedSetup(3), 0);
    gScript.dataKind = 0;
    gScript.data.resize(847);
    EXPECT_EQ(CliStoreSharedSetup(4), 0);
    gScript.data = message("demo600", "x");
    gScript.dataSender = 301;
    EXPECT_EQ(CliStoreSharedSetup(5), 1);
    EXPECT_EQ(gMessageLogState.count, 1);
    // Nine more fill the slots; the eleventh is dropped silently.
    gScript.dataSender = 300;
    // One slot was filled above, so nine of these ten fit and the last is dropped. Each stored
    // setup logs one line, which makes ten in all.
    for (int i = 0; i < 10; ++i)
        CliStoreSharedSetup(10 + i);
    EXPECT_EQ(gMessageLogState.count, 10);
    // A spectator takes none.
    std::memset(gSharedSetups, 0, sizeof gSharedSetups);
    gLocalClient.spectator = 1;
    CliStoreSharedSetup(30);
    EXPECT_EQ(gSharedSetups[0].inUse, 0);
}

// ---- Polls ------------------------------------------------------------------------

TEST_F(CliMessagesTest, PollTexts)
{
    SetLocalRider(1, "Me", 3, "demo600");
    List(300, "Joe", 7);
    List(302, "Watcher", -1);
    // The disqualification poll names its rider by race number, so number 7 needs an entry.
    RaceCliSetEntry(7, "Joe", "Demo 600", "D6", "Sport", 0);
    struct Row {
        int creator, kind, value, bytes;
        const char* line; // null: nothing logged
    };
    // Kinds 1 and 2 name a client by his id. In kind 10 the value picks the action: 1 starts the
    // session held in the extra bytes, where 2 is qualifying, 2 disqualifies the race number held
    // there, and 3 resets the track. A creator who is not listed, such as 999, is left out of the
    // line; an unknown target, session or action logs nothing.
    const Row rows[] = {
        {300, 1, 302, 0, "7 Joe: CC_PollEject Watcher"},
        {1, 2, 300, 0, "3 Me: CC_PollKick 7 Joe"},
        {302, 10, 1, 2, "Watcher: CC_PollStartSession CC_Qualify"},
        {999, 10, 2, 7, "CC_PollDisqualify 7 Joe"},
        {300, 10, 3, 0, "7 Joe: CC_ResetTrack"},
        {300, 10, 1, 0, nullptr},
        {300, 1, 999, 0, nullptr},
        {300, 3, 0, 0, nullptr},
        {300, 10, 4, 0, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind * 1000 + r.value);
        const int before = gMessageLogState.count;
        gScript.pollCreator = r.creator;
        gScript.pollKind = r.kind;
        gScript.pollValue = r.value;
        gScript.pollBytes = r.bytes;
        // The second argument chooses what is shown: 1 the question, 0 the result.
        EXPECT_EQ(CliShowPoll(1, 1), 0);
        if (r.line) {
            EXPECT_EQ(LogLines().back(), r.line);
        } else {
            EXPECT_EQ(gMessageLogState.count, before);
        }
    }
    // Results only once the poll closed.
    const int before = gMessageLogState.count;
    // pollOpen is still 1 here, so the engine gives no result and no line may appear.
    CliShowPoll(1, 0);
    EXPECT_EQ(gMessageLogState.count, before);
    gScript.pollOpen = 0;
    gScript.pollYes = 3;
    gScript.pollNo = 2;
    gScript.pollPassed = 1;
    CliShowPoll(1, 0);
    EXPECT_EQ(LogLines().back(), "CC_PollResults. CC_Yes: 3 CC_No: 2; CC_PollApproved");

    // The refusals arrive through GameEntry, which can reach the client's function only after it
    // has been bound.
    CliBindEntries();
    struct Refusal {
        int reason, detail;
        const char* line;
    };
    // Reason 4 needs the detail to choose its text: 1 is for spectators, 2 for races. Any other
    // detail, like an unknown reason, logs nothing, and the entry still returns 0.
    for (const Refusal& r : {Refusal{1, 0, "CC_PollInProgress"}, Refusal{2, 0, "CC_PollWait"},
                             Refusal{3, 0, "CC_PollsDisabled"}, Refusal{4, 1, "CC_PollSpectators"},
                             Refusal{4, 2, "CC_PollRaces"}, Refusal{4, 3, nullptr}, Refusal{5, 0, nullptr}}) {
        const int n = gMessageLogState.count;
        EXPECT_EQ(GameEntry(GE_CLI_POLL_REFUSED, r.reason, r.detail), 0);
        if (r.line) {
            EXPECT_EQ(LogLines().back(), r.line);
        } else {
            EXPECT_EQ(gMessageLogState.count, n);
        }
    }
}

} // namespace
