// The running race server against the recording fake engine and the real
// race model on the demo circuit: the race-data records the notices give,
// the console's session lines, the periodic records of the frame, contacts,
// the synchronisation of a new client and what riders send back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/multiplayer/ded_server.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/srv_records.h"
#include "game/multiplayer/srv_weather.h"
#include "game/race/race_event.h"
#include "game/race/race_classify.h"
#include "game/race/race_entries.h"
#include "game/race/race_notices.h"
#include "game/race/race_queries.h"
#include "game/race/race_penalties.h"
#include "game/race/race_session.h"
#include "game/race/race_timing.h"
#include "game/shell/cat_bikes.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/race/race_driver.h"

namespace {

// One game message as the server sent it. The single-client and the broadcast call both end up
// here in the order of sending, which the synchronisation test relies on.
struct Msg {
    int client; // -1 broadcast
    int cls;
    int subtype;
    std::vector<uint8_t> bytes;
};

// What the handlers answer with and what they record, replaced before each test. The default
// liveState 2 is an open stream; with 1 the records are not sent. The lists keep the order of the
// calls.
struct Wire {
    int liveState = 2;
    int liveOptions = 0;
    std::vector<std::string> live;
    std::vector<std::string> periodic;
    std::vector<std::string> console;
    std::vector<Msg> msgs;
    std::vector<std::vector<uint8_t>> masters;
    std::vector<SrvCollisionEvent> events;
    std::vector<uint8_t> entityData;
    int peerKind = 0;
    std::vector<uint8_t> peerData;
    int32_t tile[64] = {};
};
Wire gW;

std::vector<uint8_t> Bytes(const void* p, int n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return std::vector<uint8_t>(b, b + n);
}

void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

// Connects the live link, console, messages, master servers, contact buffer and track layers to
// gW. The handlers have no captures and read gW when called, so a test can change an answer
// between two frames.
void Install()
{
    FakeEngineSetHandler(EC_LIVE_GET_STATE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = gW.liveState;
        *static_cast<int*>(Out(c, 1)) = gW.liveOptions;
        return 0;
    });
    FakeEngineSetHandler(EC_LIVE_SEND, [](const FakeCall* c) {
        gW.live.emplace_back(static_cast<const char*>(c->slots[0].p), c->slots[1].i);
        return 0;
    });
    FakeEngineSetHandler(EC_LIVE_SEND_PERIODIC, [](const FakeCall* c) {
        gW.periodic.emplace_back(static_cast<const char*>(c->slots[0].p), c->slots[1].i);
        return 0;
    });
    FakeEngineSetHandler(EC_SYS_CONSOLE_PRINT, [](const FakeCall* c) {
        gW.console.emplace_back(static_cast<const char*>(c->slots[0].p));
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_SEND_GAME_MESSAGE, [](const FakeCall* c) {
        gW.msgs.push_back({c->slots[0].i, c->slots[1].i, c->slots[2].i, Bytes(c->slots[3].p, c->slots[4].i)});
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_BROADCAST_GAME_MESSAGE, [](const FakeCall* c) {
        gW.msgs.push_back({-1, c->slots[0].i, c->slots[1].i, Bytes(c->slots[2].p, c->slots[3].i)});
        return 0;
    });
    FakeEngineSetHandler(EC_MST_SEND_TO_MASTERS, [](const FakeCall* c) {
        gW.masters.push_back(Bytes(c->slots[0].p, c->slots[1].i));
        return 0;
    });
    // The position belongs to the caller and moves by one with each event handed out; 1 marks the
    // end or a position out of range. The list itself is not used up, so a caller that starts at 0
    // again sees the same events again, as the contact test needs.
    FakeEngineSetHandler(EC_PHY_EVENT_BUFFER_NEXT, [](const FakeCall* c) {
        int* position = static_cast<int*>(Out(c, 1));
        if (*position < 0 || *position >= static_cast<int>(gW.events.size()))
            return 1;
        *static_cast<SrvCollisionEvent*>(Out(c, 2)) = gW.events[*position];
        ++*position;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_GET_ENTITY_DATA, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = static_cast<int>(gW.entityData.size());
        std::memcpy(Out(c, 2), gW.entityData.data(), gW.entityData.size());
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_GET_PEER_DATA_MSG, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = gW.peerKind;
        *static_cast<int*>(Out(c, 2)) = static_cast<int>(gW.peerData.size());
        std::memcpy(Out(c, 3), gW.peerData.data(), gW.peerData.size());
        return gW.peerData.empty() ? 1 : 0;
    });
    // 100 rows in tiles of 10.
    FakeEngineSetHandler(EC_PHY_TRACK_GET_LAYER_SIZE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 2)) = 64;
        *static_cast<int*>(Out(c, 3)) = 100;
        *static_cast<int*>(Out(c, 4)) = 4;
        *static_cast<int*>(Out(c, 5)) = 10;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_GET_WORLD_TILE, [](const FakeCall* c) {
        *static_cast<const int32_t**>(Out(c, 1)) = gW.tile;
        return 0;
    });
}

// A record written with '|' in place of its line feeds.
std::string Bars(std::string s)
{
    for (char& ch : s)
        if (ch == '\n')
            ch = '|';
    return s;
}

// Splits at the line feeds, so a finished record, which ends in two of them, gives an empty last
// field. The text has to end in a line feed: with none left, find gives npos, npos + 1 wraps to 0
// and the loop would begin again at the front.
std::vector<std::string> Fields(const std::string& record)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < record.size()) {
        const size_t end = record.find('\n', at);
        out.push_back(record.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

// A race model on the demo circuit with an empty client table, blank event settings and a server
// that is not dedicated. Tests call Weekend for the event and Row for the connected riders; a race
// entry without a row is a rider who is not connected.
class SrvRaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceDriverStart();
        gW = Wire{};
        Install();
        SrvClearClients();
        gSrvEvent = EventSettings{};
        // The timers of the periodic records start at 2000 and 1000 ms, their full periods, so the
        // first frame sends at once.
        gSrvEventState = SrvEventState{0, 0, 2000, 1000, 0, -1, 0};
        gSrvDedicated = 0;
        gSrvRecordReplay = 0;
        gDedSettings = DedSettings{};
        ASSERT_EQ(RaceDriverInitEvent(), 0);
    }
    void TearDown() override
    {
        gSrvDedicated = 0;
        RaceDriverStop();
    }
    // A race weekend with entries numbered from 1, the hook ours.
    void Weekend(int entries, int session, int phase)
    {
        RaceSrvInitRaceWeekend("Cup", 5, 10, 3, 1, 1, 7, 0, nullptr);
        gRaceNotifyHook = SrvOnEventNotification;
        for (int i = 1; i <= entries; ++i) {
            int number = 0;
            char name[16];
            std::snprintf(name, sizeof name, "Rider %d", i);
            ASSERT_EQ(RaceSrvAddEntry(&number, name, "Demo 1000", "D1", "Superbike", nullptr, "", i, i), 0);
        }
        gRaceSrv.currentSession = session;
        // The session is put straight into its phase, without the model's own way there, so no
        // frames have to run before a test can begin.
        gRaceSrv.sessions[session].active = 1;
        gRaceSrv.sessions[session].state = phase;
        gRaceSrv.sessions[RACE_SESSION_RACE].raceLaps = 7;
        // What the setup itself caused is dropped, so the tests see the live records and messages
        // from here on.
        gW.live.clear();
        gW.msgs.clear();
    }
    // Fills a client row. The bike handle is 100 and the entity key 200 plus the race number, so
    // contact events can name rider 1 as 101 and a lookup by the wrong one of the three numbers
    // finds nothing.
    static ServerClient& Row(int i, int clientId, int raceNumber)
    {
        ServerClient& c = gSrvClients[i];
        c.inUse = 1;
        c.clientId = clientId;
        c.raceNumber = raceNumber;
        c.remoteBike = 100 + raceNumber;
        c.entityKey = 200 + raceNumber;
        StrCopy(c.name, sizeof c.name, "Ann");
        StrCopy(c.bikeId, sizeof c.bikeId, "demo1000");
        return c;
    }
};

// Code 5 is a session that begins, code 6 a change of its phase. The phase word depends on the
// session: 32 is complete in qualifying and the start sequence in the race. A phase unknown to a
// session drops the word from the record and leaves the console line open after the colon.
TEST_F(SrvRaceTest, SessionNoticesGiveRecordsAndConsoleLines)
{
    Weekend(2, RACE_SESSION_PRACTICE, RACE_PHASE_RUNNING);
    gRaceSrv.sessions[RACE_SESSION_RACE].active = 1;
    gSrvEventState.firstSession = 0;
    const struct {
        const char* what;
        int code, session, phase;
        const char* record;
        std::string line; // "" : the clock follows "...- "
    } cases[] = {
        {"practice in progress", 5, 1, 16, "SESSION|PRACTICE|INPROGRESS|5||", "Practice: In Progress - "},
        {"qualify complete", 6, 2, 32, "SESSION|QUALIFY|COMPLETE|10||", "Qualify: Complete"},
        {"start sequence", 6, 4, 32, "SESSION|RACE|STARTSEQUENCE|7||", "Race: Start Sequence"},
        {"race over", 6, 4, 512, "SESSION|RACE|RACEOVER|7||", "Race: Race Over - "},
        {"waiting", 5, 0, 0, "SESSION|WAITING|--|0||", "Waiting - "},
        {"warm-up phase not in the table", 6, 3, 64, "SESSION|WARMUP|3||", "Warmup: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gW.live.clear();
        gW.console.clear();
        gW.msgs.clear();
        const int hostData = FakeEngineCountOf(EC_NET_SERVER_SET_HOST_DATA);
        RaceSessionInfo info{};
        info.session = c.session;
        info.state = c.phase;
        SrvOnEventNotification(c.code, &info);
        ASSERT_FALSE(gW.live.empty());
        EXPECT_EQ(Bars(gW.live[0]), c.record);
        ASSERT_FALSE(gW.console.empty());
        // A line that ends in "- " is completed with the clock at the time of the check, since the
        // server prints the real time there.
        std::string want = c.line;
        if (want.size() > 2 && want.compare(want.size() - 2, 2, "- ") == 0)
            want += CliFormatClock();
        EXPECT_EQ(gW.console[0], want);
        // The master servers hear of every session that begins.
        EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_SET_HOST_DATA) - hostData, c.code == 5 ? 1 : 0);
        ASSERT_FALSE(gW.msgs.empty());
        EXPECT_EQ(gW.msgs[0].cls, 10);
        EXPECT_EQ(gW.msgs[0].subtype, c.code);
        EXPECT_EQ(gW.msgs[0].bytes.size(), 228u);
    }
}

TEST_F(SrvRaceTest, TimingAndDirectorNoticesByteForByte)
{
    Weekend(3, RACE_SESSION_RACE, RACE_PHASE_RUNNING);
    Row(0, 11, 1).secondId[0] = 0xAB;
    // Times go out in whole milliseconds, cut and not rounded: 0.5999 s becomes 599 and the split
    // of 41.2345 s becomes 41234. Speeds have one decimal, so 70.04 reads 70.0.
    RaceLapNotice lap{1, 4, 0, 100.5f, 0.5999f, {10.0f, 20.25f, 30.0f}, 55.55f, 3};
    RaceLapNotice invalid = lap;
    invalid.lapFlags = 1;
    SrvOnEventNotification(RACE_NOTIFY_LAP, &lap);
    SrvOnEventNotification(RACE_NOTIFY_LAP, &invalid);
    RaceSplitNotice split{2, 4, 1, 1, 41.2345f};
    SrvOnEventNotification(RACE_NOTIFY_SPLIT, &split);
    RaceSpeedNotice speed{2, 4, 1, 70.04f};
    SrvOnEventNotification(RACE_NOTIFY_SPEED, &speed);
    // From here the model itself is changed and sends the notices through the hook, unlike the
    // direct calls above.
    ASSERT_EQ(RaceSetEntryStatus(&gRaceSrv, 1, RIDER_STATUS_DSQ, DSQ_DIRECTOR), 0);
    ASSERT_EQ(RaceSetEntryStatus(&gRaceSrv, 2, RIDER_STATUS_RET, 0), 0);
    ASSERT_EQ(RaceAddTimePenalty(&gRaceSrv, 3, PENALTY_REASON_CUTTING, 5.0f), 0);
    int32_t removed = 3;
    SrvOnEventNotification(RACE_NOTIFY_ENTRY_REMOVED, &removed);
    EXPECT_EQ(gW.live, (std::vector<std::string>{
                           "LAP\n1\n0\n100500\n599\n10000\n20250\n30000\n55.5\n\n",
                           "LAP\n1\n1\n100500\n599\n10000\n20250\n30000\n55.5\n\n",
                           "SPLIT\n2\n1\n41234\n\n",
                           "SPEED\n2\n70.0\n\n",
                           "DRIVERSTATUS\n1\nDSQ\nDIRECTOR\n\n",
                           "DRIVERSTATUS\n2\nRET\n\n\n",
                           "PENALTY\n3\n0\nTIME\n5\nCUTTING\n\n",
                           "ENTRYREMOVE\n3\n\n",
                       }));
    // Every notice went to the clients as class 10 with its record's size.
    std::vector<int> sizes;
    for (const Msg& m : gW.msgs)
        if (m.cls == 10)
            sizes.push_back(static_cast<int>(m.bytes.size()));
    EXPECT_EQ(sizes, (std::vector<int>{40, 40, 20, 16, 40, 40, 40, 4}));
    // Only the valid lap of a connected rider reaches the master servers.
    ASSERT_EQ(gW.masters.size(), 1u);
    const std::vector<uint8_t>& m = gW.masters[0];
    // The command, the nine id bytes, the bike, its checksum, the lap time, the split count, three
    // splits, the speed and the flags: 52 bytes. The split count is at 8 + 9 + 9 + 4 + 4 = 34.
    ASSERT_EQ(m.size(), 8u + 9 + 9 + 4 + 4 + 1 + 12 + 4 + 1);
    EXPECT_EQ(std::string(m.begin(), m.begin() + 8), "LAPDATA\n");
    EXPECT_EQ(m[8], 0xAB);
    EXPECT_EQ(std::string(m.begin() + 17, m.begin() + 26), "demo1000\n");
    EXPECT_EQ(m[34], 3);    // split count
    EXPECT_EQ(m.back(), 3); // aids and free view allowed
}

// Little-endian pieces of an expected master-server message.
struct Expect {
    // The bytes so far. The pieces return the object itself, so a message can be written as one
    // chain in the order it is sent.
    std::vector<uint8_t> b;
    Expect& Line(const std::string& t)
    {
        b.insert(b.end(), t.begin(), t.end());
        b.push_back('\n');
        return *this;
    }
    Expect& U8(int v)
    {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Expect& S32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Expect& F(float v)
    {
        int32_t i;
        std::memcpy(&i, &v, 4);
        return S32(i);
    }
    Expect& Id(uint8_t first)
    {
        b.push_back(first);
        b.insert(b.end(), 8, 0);
        return *this;
    }
};

// Rider 2 is connected and has one lap of 90.5 s; rider 1 has no row and no lap. That gives both
// forms of a rider's block in the race message: one with id, bike and checksum, one with zeros and
// an empty bike name.
TEST_F(SrvRaceTest, MasterMessagesByteForByte)
{
    Weekend(2, RACE_SESSION_RACE, RACE_PHASE_RUNNING);
    ServerClient& c = Row(0, 11, 2);
    c.secondId[0] = 0x42;
    c.bikeChecksum = 0x01020304;
    // With aids forbidden the last byte of the lap message is 2 for the free view alone; with both
    // allowed it is 3.
    gSrvEvent.noAids = 1;
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 2, RACE_SESSION_RACE, 90.5f, 90.5f, 0), 0);
    // The message takes the lap from the race event, not from the notice.
    const RaceLapNotice lap{2, RACE_SESSION_RACE, 0, 1.0f, 1.0f, {1.0f, 1.0f, 1.0f}, 1.0f, 1};
    SrvOnEventNotification(RACE_NOTIFY_LAP, &lap);
    ASSERT_EQ(gW.masters.size(), 1u);
    EXPECT_EQ(gW.masters[0], Expect()
                                 .Line("LAPDATA")
                                 .Id(0x42)
                                 .Line("demo1000")
                                 .S32(0x01020304)
                                 .F(90.5f)
                                 .U8(3)
                                 .F(0)
                                 .F(0)
                                 .F(0)
                                 .F(0)
                                 .U8(2) // free view, no aids
                                 .b);

    gSrvEvent.eventKind = EVENT_RACE_WEEKEND;
    gSrvEvent.fixedCondition = 1;
    SrvBuildEventWeather(-1, 0);
    gW.masters.clear();
    RaceSessionInfo over{};
    over.session = RACE_SESSION_RACE;
    over.state = RACE_PHASE_RACE_OVER;
    SrvOnEventNotification(RACE_NOTIFY_SESSION_STATE, &over);
    ASSERT_EQ(gW.masters.size(), 1u);
    // Classification and grid are asked from the model and not written down, so the test checks
    // the layout of the message and leaves the ranking to the model.
    int first = 0, second = 0, grid1 = -1, grid2 = -1, fast = -1;
    RaceSrvGetClassifiedEntry(RACE_SESSION_RACE, 0, &first);
    RaceSrvGetClassifiedEntry(RACE_SESSION_RACE, 1, &second);
    RaceSrvFindGridPosition(first, &grid1);
    RaceSrvFindGridPosition(second, &grid2);
    Expect want;
    want.Line("RACEDATA").U8(7).U8(1).U8(2);
    for (int n : {first, second}) {
        float time = 0;
        int laps = 0;
        RaceSrvGetRaceTime(n, RACE_SESSION_RACE, &time, &laps);
        RaceSrvFindFastestLapPosition(n, RACE_SESSION_RACE, &fast);
        if (n == 2)
            want.Id(0x42).Line("demo1000").S32(0x01020304);
        else
            want.Id(0).Line("").S32(0); // no connected rider
        want.U8(n == first ? grid1 : grid2).U8(laps).F(time);
        want.F(n == 2 ? 90.5f : 0.0f).U8(n == 2 ? 1 : 0).U8(fast).U8(0).U8(0);
    }
    EXPECT_EQ(gW.masters[0], want.b);
}

// The row's bikeId is looked up as the folder in the catalogue, which supplies name, short name
// and categories; the categories are joined with a slash. The user id reads from its highest byte
// down without leading zeros: 0A B0 becomes B00A.
TEST_F(SrvRaceTest, AdmissionEntryRecord)
{
    BikeInfo b{};
    StrCopy(b.folder, sizeof b.folder, "demo1000");
    StrCopy(b.name, sizeof b.name, "Demo 1000");
    StrCopy(b.shortName, sizeof b.shortName, "D1K");
    b.categoryCount = 2;
    StrCopy(b.categories[0], sizeof b.categories[0], "Superbike");
    StrCopy(b.categories[1], sizeof b.categories[1], "Open");
    CatArrayAppend(&gBikes, b);
    ServerClient& c = Row(3, 11, 7);
    c.userId[0] = 0x0A;
    c.userId[1] = 0xB0;
    StrCopy(c.extraText, sizeof c.extraText, "team");
    SrvLiveEmitEntry(3);
    // With state 1 the stream is not open, so the second call must add nothing: one record is
    // expected.
    gW.liveState = 1;
    SrvLiveEmitEntry(3);
    CatArrayFree(&gBikes);
    EXPECT_EQ(gW.live, (std::vector<std::string>{"ENTRY\n7\nAnn\nDemo 1000\nD1K\nSuperbike/Open\nB00A\nteam\n\n"}));
}

// A record holds at most 1000 bytes, so fifty riders need several. Each carries the full header
// with its own first position and breaks between riders, not inside one. Together the records list
// the fifty in order without a gap or a repeat.
TEST_F(SrvRaceTest, ClassificationOfFiftySplitsAcrossRecords)
{
    Weekend(50, RACE_SESSION_RACE, RACE_PHASE_RUNNING);
    // The slowest lap ends at 10,000 + 1.25 * 50 = 10,062.5 s, so the session clock is put behind
    // it, at 10,100 s.
    gRaceSrv.sessions[RACE_SESSION_RACE].clockMs = 10100000; // every lap counts
    for (int n = 1; n <= 50; ++n)
        ASSERT_EQ(RaceAddLap(&gRaceSrv, n, RACE_SESSION_RACE, 10000.0f + 1.25f * n, 10000.0f + 1.25f * n, 0), 0);
    gW.periodic.clear();
    SrvLiveEmitClassification();
    ASSERT_GE(gW.periodic.size(), 2u);
    int expectFirst = 1;
    std::vector<std::string> numbers;
    for (const std::string& rec : gW.periodic) {
        ASSERT_LE(rec.size(), 1000u);
        ASSERT_EQ(rec.substr(rec.size() - 2), "\n\n");
        const std::vector<std::string> f = Fields(rec);
        ASSERT_GE(f.size(), 10u);
        EXPECT_EQ(f[0], "CLASSIFICATION");
        EXPECT_EQ(f[1], "RACE");
        EXPECT_EQ(f[2], "INPROGRESS");
        EXPECT_EQ(f[7], "2"); // mode
        EXPECT_EQ(f[8], std::to_string(expectFirst));
        EXPECT_EQ(f[9], "50");
        // Groups of race number, time, laps, gap, penalty.
        const size_t groups = (f.size() - 11) / 5;
        ASSERT_EQ((f.size() - 11) % 5, 0u) << Bars(rec);
        for (size_t g = 0; g < groups; ++g)
            numbers.push_back(f[10 + g * 5]);
        expectFirst += static_cast<int>(groups);
    }
    ASSERT_EQ(numbers.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(numbers[static_cast<size_t>(i)], std::to_string(i + 1));
    // The leader: race time, laps, no gap to itself.
    const std::vector<std::string> f = Fields(gW.periodic[0]);
    EXPECT_EQ(std::vector<std::string>(f.begin() + 10, f.begin() + 14),
              (std::vector<std::string>{"1", "10001250", "1", "--"}));
}

// Two laps into the race: the leader has no gap, the others their gap on
// the same lap or the laps they are down; a rider with no time penalty
// reads 0 seconds, the penalised one his seconds.
TEST_F(SrvRaceTest, RaceGroupsGiveGapsAndPenaltiesAfterTwoLaps)
{
    Weekend(3, RACE_SESSION_RACE, RACE_PHASE_RUNNING);
    RaceSession& r = gRaceSrv.sessions[RACE_SESSION_RACE];
    ASSERT_EQ(RaceAddTimePenalty(&gRaceSrv, 2, PENALTY_REASON_JUMP_START, 3), 0);
    // Laps of 80 s; rider 2 crosses 1.5 s after the leader (plus his 3 s);
    // rider 3, 90 s a lap, is on his second lap 10 s behind at the line:
    // without split times the lines measure him.
    for (int lap = 1; lap <= 2; ++lap) {
        const float at = 80.0f * static_cast<float>(lap);
        ASSERT_EQ(RaceAddLap(&gRaceSrv, 1, RACE_SESSION_RACE, 80.0f, at, 0), 0);
        ASSERT_EQ(RaceAddLap(&gRaceSrv, 2, RACE_SESSION_RACE, 80.0f, at + 1.5f, 0), 0);
    }
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 3, RACE_SESSION_RACE, 90.0f, 90.0f, 0), 0);
    // The clock stands after the last crossing, at 161.5 s, or 164.5 s with the penalty. The race
    // is then ranked anew before the record is built.
    r.clockMs = 170000;
    RaceClassifyRace(&gRaceSrv, RACE_SESSION_RACE);
    gW.periodic.clear();
    SrvLiveEmitClassification();
    ASSERT_EQ(gW.periodic.size(), 1u);
    const std::vector<std::string> f = Fields(gW.periodic[0]);
    ASSERT_EQ(f.size(), 26u) << Bars(gW.periodic[0]);
    // Rider 2: 161.5 s and 3 s of penalty give 164500, which is 4500 behind 160000. Rider 3: 90000
    // after one lap, and 90 - 80 = 10 s behind the leader's first crossing of the line.
    EXPECT_EQ(std::vector<std::string>(f.begin() + 10, f.end() - 1),
              (std::vector<std::string>{"1", "160000", "2", "--", "0",      //
                                        "2", "164500", "2", "4500", "3",    //
                                        "3", "90000", "1", "10000", "0"})); //
}

// The timer starts at its period, takes on 30 ms a frame and gives back 2000 when it sends,
// keeping the rest. Frame 0: 2030, rest 30. After 66 frames it is 30 + 1980 = 2010, rest 10, and
// the next time needs 67 frames: 10 + 2010 = 2020. Clearing the timer to zero instead would put
// the second record at frame 67.
TEST_F(SrvRaceTest, FrameSendsClassificationEvery66Or67Frames)
{
    Weekend(1, RACE_SESSION_PRACTICE, RACE_PHASE_RUNNING);
    // Bit 0 of the options asks for track positions, which come twice as often: 1030 at frame 0,
    // rest 30, then 30 + 33 * 30 = 1020 at frame 33.
    gW.liveOptions = 1;
    std::vector<int> classFrames, positionFrames;
    for (int frame = 0; frame < 140; ++frame) {
        const size_t before = gW.periodic.size();
        SrvUpdateFrame(30, 30 * frame);
        for (size_t i = before; i < gW.periodic.size(); ++i)
            (gW.periodic[i].rfind("CLASSIFICATION", 0) == 0 ? classFrames : positionFrames).push_back(frame);
    }
    EXPECT_EQ(classFrames, (std::vector<int>{0, 66, 133}));
    ASSERT_GE(positionFrames.size(), 4u);
    EXPECT_EQ(positionFrames[0], 0);
    EXPECT_EQ(positionFrames[1], 33);
    // With the stream closed nothing is built.
    gW.liveState = 1;
    gW.periodic.clear();
    // 70 frames are 2100 ms, more than the longer period, so a record would have been due.
    for (int frame = 0; frame < 70; ++frame)
        SrvUpdateFrame(30, 0);
    EXPECT_TRUE(gW.periodic.empty());
}

TEST_F(SrvRaceTest, RiderStatesDecideTheSampleKind)
{
    Weekend(1, RACE_SESSION_PRACTICE, RACE_PHASE_RUNNING);
    ServerClient& c = Row(0, 11, 1);
    // Static, so that lambdas without captures can use them; the cases set them before the frame
    // runs.
    static int active, hasState, model;
    FakeEngineSetHandler(EC_NET_SERVER_GET_ENTITY, [](const FakeCall* call) {
        *static_cast<int*>(Out(call, 1)) = active;
        *static_cast<int*>(Out(call, 2)) = hasState;
        return 0;
    });
    FakeEngineSetHandler(EC_BIKE_REMOTE_GET_STATE, [](const FakeCall* call) {
        auto* s = static_cast<RemoteBikeState*>(Out(call, 1));
        s->active = model;
        s->pose[0] = s->pose[5] = s->pose[10] = s->pose[15] = 1.0f;
        return 0;
    });
    // A valid state needs both the entity's and the model's. If one is missing while the entity is
    // active, the rider is held; an inactive entity takes him off the track even with a good state
    // at hand.
    const struct {
        const char* what;
        int active, hasState, model;
        int valid, onTrack, held, offTrack;
    } cases[] = {
        {"a state and a model state: a position", 1, 1, 1, 1, 1, 0, 0},
        {"no model state: held on track", 1, 1, 0, 0, 1, 1, 0},
        {"no state: held on track", 1, 0, 1, 0, 1, 1, 0},
        {"inactive entity: off the track", 0, 1, 1, 1, 0, 0, 1},
    };
    const RacePositionState& pos = gRaceSrv.entries[0].pos;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        active = k.active;
        hasState = k.hasState;
        model = k.model;
        gRaceSrv.entries[0].pos.held = 0;
        gRaceSrv.entries[0].pos.offTrack = 0;
        SrvUpdateFrame(30, 0);
        EXPECT_EQ(c.riderState.free, k.valid);
        EXPECT_EQ(c.onTrack, k.onTrack);
        EXPECT_EQ(pos.held, k.held);
        EXPECT_EQ(pos.offTrack, k.offTrack);
    }
}

// A hole in a rider's states (his client still says he rides; nothing the
// server can blend) holds him where he was last seen, keeping his race and
// laps, and a hold is no reset of the lap in progress; only a silence past
// the grace, or his client's word that no rider is on the track, takes him
// off it, which in the race retires him.
struct StateHole {
    const char* what;
    int session;
    int holeMs;
    int riderActive; // what his client says during the hole
    // Whether he is still on the track, with his race and his running lap, when the hole ends.
    bool kept;
};

// Googletest finds this function by the type's namespace and prints the case's name in a failure
// instead of the raw bytes.
void PrintTo(const StateHole& k, std::ostream* os)
{
    *os << k.what;
}

class SrvHoleTest : public SrvRaceTest, public ::testing::WithParamInterface<StateHole> {};

TEST_P(SrvHoleTest, AHoleIsAHoldUntilTheGrace)
{
    const StateHole& k = GetParam();
    Weekend(1, k.session, RACE_PHASE_RUNNING);
    ServerClient& c = Row(0, 11, 1);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 1, k.session, 80.0f, 80.0f, 0), 0);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 1, k.session, 80.0f, 160.0f, 0), 0);
    static int active, hasState;
    FakeEngineSetHandler(EC_NET_SERVER_GET_ENTITY, [](const FakeCall* call) {
        *static_cast<int*>(Out(call, 1)) = active;
        *static_cast<int*>(Out(call, 2)) = hasState;
        return 0;
    });
    FakeEngineSetHandler(EC_BIKE_REMOTE_GET_STATE, [](const FakeCall* call) {
        auto* s = static_cast<RemoteBikeState*>(Out(call, 1));
        s->active = hasState;
        s->pose[0] = s->pose[5] = s->pose[10] = s->pose[15] = 1.0f;
        return 0;
    });
    const RaceSession& session = gRaceSrv.sessions[k.session];
    const RacePositionState& pos = gRaceSrv.entries[0].pos;
    int time = 0;
    // Runs frames of 30 ms for the given time, rounded up: 250 ms are 9 frames, 270 ms. The server
    // time goes on from one call to the next, so the hole and what follows it lie on one clock.
    auto frames = [&](int ms, int riding, int states) {
        active = riding;
        hasState = states;
        for (int t = 0; t < ms; t += 30)
            SrvUpdateFrame(30, time += 30);
    };
    frames(300, 1, 1);
    ASSERT_EQ(pos.offTrack, 0);
    // Cleared once the rider is on the track, so a later 1 comes from the hole.
    gRaceSrv.entries[0].pos.resetThisLap = 0;
    frames(k.holeMs, k.riderActive, 0);
    EXPECT_EQ(pos.offTrack, k.kept ? 0 : 1);
    EXPECT_EQ(c.onTrack, k.kept ? 1 : 0);
    // The states come back. A rider who was kept has lost nothing; one who was taken off is on the
    // track again with his running lap marked as reset, and in the race he stays retired.
    frames(300, 1, 1);
    EXPECT_EQ(pos.held, 0);
    EXPECT_EQ(pos.offTrack, 0);
    EXPECT_EQ(pos.resetThisLap, k.kept ? 0 : 1); // the lap in progress still counts
    EXPECT_EQ(session.timing[0].laps, 2);
    if (k.session == RACE_SESSION_RACE) {
        EXPECT_EQ(session.timing[0].status, k.kept ? RIDER_STATUS_RUNNING : RIDER_STATUS_RET);
    }
}

// The limits lie one frame inside the grace and two frames past it. A client who says that no
// rider is there gets no grace: one frame of 30 ms is enough. The tests are named by their index,
// since the texts have blanks that a test name cannot have.
INSTANTIATE_TEST_SUITE_P(
    Holes, SrvHoleTest,
    ::testing::Values(StateHole{"0.25 s mid-race", RACE_SESSION_RACE, 250, 1, true},
                      StateHole{"0.6 s mid-race", RACE_SESSION_RACE, 600, 1, true},
                      StateHole{"1 s mid-race", RACE_SESSION_RACE, 1000, 1, true},
                      StateHole{"2 s mid-race", RACE_SESSION_RACE, 2000, 1, true},
                      StateHole{"to the end of the grace", RACE_SESSION_RACE, SRV_HOLD_GRACE_MS - 30, 1, true},
                      StateHole{"past the grace", RACE_SESSION_RACE, SRV_HOLD_GRACE_MS + 60, 1, false},
                      StateHole{"his client says no rider", RACE_SESSION_RACE, 30, 0, false},
                      StateHole{"2 s in qualifying", RACE_SESSION_QUALIFY, 2000, 1, true},
                      StateHole{"past the grace in qualifying", RACE_SESSION_QUALIFY, SRV_HOLD_GRACE_MS + 60, 1,
                                false}),
    [](const ::testing::TestParamInfo<StateHole>& info) { return std::to_string(info.index); });

// The placement byte a rider's client sends with his state reaches the
// remote model; a change of it is a reset of the running lap, outside the
// race, and the rider stays on the track either way.
TEST_F(SrvRaceTest, ANewPlacementByteIsAResetOutsideTheRace)
{
    Weekend(1, RACE_SESSION_PRACTICE, RACE_PHASE_RUNNING);
    Row(0, 11, 1);
    gRaceSrv.sessions[RACE_SESSION_RACE].active = 1;
    gRaceSrv.sessions[RACE_SESSION_RACE].state = RACE_PHASE_RUNNING;
    static int active, sequence;
    FakeEngineSetHandler(EC_NET_SERVER_GET_ENTITY, [](const FakeCall* call) {
        *static_cast<int*>(Out(call, 1)) = active;
        *static_cast<int*>(Out(call, 2)) = 1;
        *static_cast<uint8_t*>(Out(call, 3)) = static_cast<uint8_t>(sequence);
        return 0;
    });
    FakeEngineSetHandler(EC_BIKE_REMOTE_GET_STATE, [](const FakeCall* call) {
        auto* s = static_cast<RemoteBikeState*>(Out(call, 1));
        s->active = 1;
        s->sequence = static_cast<uint8_t>(sequence);
        s->pose[0] = s->pose[5] = s->pose[10] = s->pose[15] = 1.0f;
        return 0;
    });
    // The byte is compared with the one before as long as the rider stays on the track. Leaving is
    // a reset in itself; when he comes out again the first state sets the byte anew, so 42 after
    // 41 does not count.
    const struct {
        const char* what;
        int session, active, sequence, reset, offTrack;
    } steps[] = {
        {"first state", RACE_SESSION_PRACTICE, 1, 40, 0, 0},
        {"the same byte", RACE_SESSION_PRACTICE, 1, 40, 0, 0},
        {"a new byte", RACE_SESSION_PRACTICE, 1, 41, 1, 0},
        {"gone to the pits", RACE_SESSION_PRACTICE, 0, 41, 1, 1},
        {"out again with a new byte: only the first state", RACE_SESSION_PRACTICE, 1, 42, 0, 0},
        {"the race keeps its own rules", RACE_SESSION_RACE, 1, 43, 0, 0},
    };
    RacePositionState& pos = gRaceSrv.entries[0].pos;
    for (const auto& k : steps) {
        SCOPED_TRACE(k.what);
        gRaceSrv.currentSession = k.session;
        active = k.active;
        sequence = k.sequence;
        // Cleared in each step, so the mark tells of this frame alone; otherwise the reset of the
        // new byte could still show in the later steps.
        pos.resetThisLap = 0;
        SrvUpdateFrame(30, 0);
        EXPECT_EQ(pos.resetThisLap, k.reset);
        EXPECT_EQ(pos.offTrack, k.offTrack);
    }
    EXPECT_EQ(gRaceSrv.sessions[RACE_SESSION_RACE].timing[0].status, RIDER_STATUS_RUNNING);
}

TEST_F(SrvRaceTest, ContactsByMode)
{
    Weekend(2, RACE_SESSION_RACE, RACE_PHASE_RUNNING);
    Row(0, 11, 1);
    Row(1, 12, 2);
    // The bikes are named by the handle in the row's remoteBike, so 101 and 102 turn into the race
    // numbers 1 and 2.
    gW.events = {
        {5, 101, 5, 102, 3.25f, 1500, 10}, // two riders
        {5, 102, 2, 7, 8.0f, 1600, 20},    // a rider and a wall
        {3, 1, 2, 7, 1.0f, 1700, 30},      // nobody
    };
    // The options hold the mode from bit 1 up: 2 gives mode 1, contacts between riders; 4 gives
    // mode 2, which adds a rider against something else, with -1 in place of the second number.
    // Modes 0 and 3 report nothing, and the event without a rider is left out in the modes tried.
    const struct {
        int options;
        std::vector<std::string> want;
    } cases[] = {
        {0, {}},
        {2, {"CONTACT\n1500\n1\n2\n3.2\n\n"}},
        {4, {"CONTACT\n1500\n1\n2\n3.2\n\n", "CONTACT\n1600\n2\n-1\n8.0\n\n"}},
        {6, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        gW.liveOptions = c.options;
        gW.live.clear();
        SrvUpdateFrame(30, 0);
        std::vector<std::string> contacts;
        for (const std::string& r : gW.live)
            if (r.rfind("CONTACT", 0) == 0)
                contacts.push_back(r);
        EXPECT_EQ(contacts, c.want);
    }
    // Results export under setting 2 keeps the wall contact with B = -1.
    gSrvDedicated = 1;
    gDedSettings.exportContacts = 2;
    gW.liveOptions = 0;
    SrvUpdateFrame(30, 0);
    int count = 0, t = 0, a = 0, b = 0;
    float speed = 0;
    ASSERT_EQ(RaceSrvGetContactCount(RACE_SESSION_RACE, &count), 0);
    // The frames above ran on a server that is not dedicated and stored nothing, so the two
    // contacts come from the last frame alone.
    ASSERT_EQ(count, 2);
    RaceSrvGetContact(RACE_SESSION_RACE, 1, &t, &a, &b, &speed);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, -1);
}

// The dump gives the state so far: event, entries, session and weather, then for each entry its
// laps and, unless he is running, his status. Rider 1 has no lap and still gets both lap records.
TEST_F(SrvRaceTest, StatusDumpForANewPeer)
{
    Weekend(2, RACE_SESSION_RACE, RACE_PHASE_RUNNING);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 2, RACE_SESSION_RACE, 95.0f, 95.0f, 0), 0);
    ASSERT_EQ(RaceSetEntryStatus(&gRaceSrv, 1, RIDER_STATUS_RET, 0), 0);
    StrCopy(gSrvEvent.categoryList, sizeof gSrvEvent.categoryList, "Superbike");
    gSrvEvent.eventKind = EVENT_RACE_WEEKEND;
    gSrvEvent.fixedCondition = 2;
    gSrvEvent.fixedTemperature = 12;
    SrvBuildEventWeather(-1, 0);
    // The retirement above sent a record of its own through the hook; the dump is read without it.
    gW.live.clear();
    SrvDumpStatus();
    std::vector<std::string> words;
    for (const std::string& r : gW.live)
        words.push_back(Bars(r.substr(0, r.find('\n', r.find('\n') + 1))));
    EXPECT_EQ(words, (std::vector<std::string>{"EVENT|RACE", "ENTRY|1", "ENTRY|2", "SESSION|RACE", "WEATHER|RAIN",
                                               "BESTLAP|1", "LASTLAP|1", "DRIVERSTATUS|1", "BESTLAP|2", "LASTLAP|2"}));
    // Field 4 is taken from the record itself, so the rest of the line is checked and this value
    // is not.
    EXPECT_EQ(Bars(gW.live[0]), "EVENT|RACE|Cup|morvalepark|" + Fields(gW.live[0])[4] + "|Superbike||");
    EXPECT_EQ(Bars(gW.live[1]), "ENTRY|1|Rider 1|Demo 1000|D1|Superbike||||");
    EXPECT_EQ(Bars(gW.live[3]), "SESSION|RACE|INPROGRESS|7||");
    EXPECT_EQ(Bars(gW.live[4]).substr(0, 18), "WEATHER|RAIN|12.0|");
    EXPECT_EQ(Bars(gW.live[7]), "DRIVERSTATUS|1|RET|||");
    EXPECT_EQ(Bars(gW.live[8]), "BESTLAP|2|95000|95000|1|0|0|0|0.0||");
    EXPECT_EQ(Bars(gW.live[9]), "LASTLAP|2|95000|95000|1|0|0|0|0.0||");
}

// ---- Synchronisation -------------------------------------------------------

TEST_F(SrvRaceTest, NewClientSyncOrder)
{
    Weekend(2, RACE_SESSION_PRACTICE, RACE_PHASE_RUNNING);
    // 45 laps go out in messages of at most 20, so three are needed: 20, 20 and 5.
    for (int i = 0; i < 45; ++i)
        ASSERT_EQ(RaceAddLap(&gRaceSrv, 1, RACE_SESSION_PRACTICE, 90.0f, 90.0f * (i + 1), 0), 0);
    ServerClient& rider = Row(0, 11, 1);
    rider.frontTyreSetCount = 2;
    // Two front sets, of which the second is worn in one place. The first has no wear and gets no
    // message, so a single class 16 is expected, with the set's index 1 as its subtype.
    rider.frontTyreSets[1].wear[2] = 9;
    rider.rearTyreSetCount = 1;
    rider.rearTyreSets[0].wear[0] = 4;
    ServerClient& banned = Row(1, 12, 2);
    banned.state = SRV_CLIENT_BANNED;
    ServerClient& spectator = Row(2, 13, 0);
    spectator.spectator = 1;
    // The spectator has a worn set too; no tyre message is expected in his sync all the same.
    spectator.frontTyreSetCount = 1;
    spectator.frontTyreSets[0].wear[0] = 1;

    // Lines at distances of their own, to see where each lands.
    gRaceSrv.finishLine.along = 760.0f;
    for (int k = 0; k < 3; ++k)
        gRaceSrv.splitLines[k].along = 1200.0f + 100.0f * static_cast<float>(k);
    gRaceSrv.speedTrap.along = 2560.0f;

    const struct {
        int client;
        bool tyres;
    } cases[] = {{11, true}, {13, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.client);
        gW.msgs.clear();
        ASSERT_EQ(SrvSendRaceDataToClient(c.client), 0);
        std::vector<int> classes;
        std::vector<int> lapChunks;
        for (const Msg& m : gW.msgs) {
            EXPECT_EQ(m.client, c.client);
            classes.push_back(m.cls);
            // A lap message has the entry's number at byte 4 and the count of laps in it at byte
            // 8.
            if (m.cls == 6 && m.bytes[4] == 1)
                lapChunks.push_back(m.bytes[8]);
        }
        // Only the sessions the event can describe: waiting and practice.
        std::vector<int> want = {1, 14, 11, 13, 15, 9, 4, 12, 4, 12, 2, 2, 3};
        // Practice: status, laps of entry 1 in three chunks, status of 2.
        want.insert(want.end(), {5, 6, 6, 6, 5});
        // One class 7 message, for the spectator in row 2: the row is the subtype.
        want.push_back(7);
        if (c.tyres)
            want.insert(want.end(), {16, 17});
        EXPECT_EQ(classes, want);
        EXPECT_EQ(lapChunks, (std::vector<int>{20, 20, 5}));
        for (const Msg& m : gW.msgs) {
            if (m.cls == 7) {
                ASSERT_EQ(m.bytes.size(), 300u);
                EXPECT_EQ(m.subtype, 2);
                EXPECT_EQ(m.bytes[256], 2);
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.bytes.data())), "Ann");
            }
            if (m.cls == 14) {
                // The finish line, splits 1 to 3, the speed trap: three
                // floats each, as the client reads them.
                ASSERT_EQ(m.bytes.size(), 60u);
                // The first of a line's three floats is its distance along the track, hence the
                // step of 12 bytes.
                float along[5];
                for (int i = 0; i < 5; ++i)
                    std::memcpy(&along[i], m.bytes.data() + 12 * i, 4);
                EXPECT_EQ(std::vector<float>(along, along + 5),
                          (std::vector<float>{760.0f, 1200.0f, 1300.0f, 1400.0f, 2560.0f}));
            }
            if (m.cls == 16) {
                EXPECT_EQ(m.subtype, 1);
                EXPECT_EQ(m.bytes, (std::vector<uint8_t>{0, 0, 9}));
            }
        }
    }
    EXPECT_EQ(SrvSendRaceDataToClient(99), 1);
}

// A testing day has two sessions, waiting and the day itself. Both are described, and class 5, the
// timing status, comes for the second alone.
TEST_F(SrvRaceTest, TestingDaySyncSendsItsTwoSessions)
{
    RaceSrvInitTestingDay("Open day", 0);
    gRaceSrv.testing.active = 1;
    gRaceSrv.currentSession = RACE_SESSION_TESTING;
    int number = 0;
    ASSERT_EQ(RaceSrvAddEntry(&number, "A", "", "", "", nullptr, "", 5, 1), 0);
    Row(0, 11, 5);
    gW.msgs.clear();
    ASSERT_EQ(SrvSendRaceDataToClient(11), 0);
    std::vector<int> sessions, timed;
    for (const Msg& m : gW.msgs) {
        if (m.cls == 2)
            sessions.push_back(m.bytes[0]);
        if (m.cls == 5)
            timed.push_back(m.bytes[0]);
    }
    EXPECT_EQ(sessions, (std::vector<int>{0, 1}));
    EXPECT_EQ(timed, (std::vector<int>{1}));
}

// Row 0 is groove, 1 marbles and 3 wetness, and 0x103 is taken as 3. Rows 2 and 4 have no target.
// With 100 rows in tiles of 10 the tiles run from 0 to 9, so 10 and -1 must not reach the track.
// Opcode 0 in the table means that no call is expected.
TEST_F(SrvRaceTest, WorldTilesOnlyIntoKnownRowsAndTiles)
{
    const struct {
        int row, tile, opcode;
    } cases[] = {
        {0, 3, EC_PHY_TRACK_GROOVE_ADD_ROWS},
        {1, 9, EC_PHY_TRACK_MARBLES_ADD_ROWS},
        {3, 0, EC_PHY_TRACK_WET_ADD_ROWS},
        {0x103, 0, EC_PHY_TRACK_WET_ADD_ROWS},
        {2, 0, 0},
        {4, 0, 0},
        {3, 10, 0},
        {0, -1, 0},
    };
    const int ops[] = {EC_PHY_TRACK_GROOVE_ADD_ROWS, EC_PHY_TRACK_MARBLES_ADD_ROWS, EC_PHY_TRACK_WET_ADD_ROWS};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.tile);
        int before[3];
        for (int i = 0; i < 3; ++i)
            before[i] = FakeEngineCountOf(ops[i]);
        SrvOnWorldDataTile(c.row, c.tile);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(FakeEngineCountOf(ops[i]) - before[i], ops[i] == c.opcode ? 1 : 0);
        if (c.opcode == EC_PHY_TRACK_WET_ADD_ROWS) {
            const FakeCall* call = FakeEngineLastCall(EC_PHY_TRACK_WET_ADD_ROWS);
            EXPECT_EQ(call->slots[2].p, nullptr); // the global level stays
            EXPECT_EQ(call->slots[3].p, gW.tile);
            EXPECT_EQ(call->slots[4].i, c.tile);
        }
    }
}

TEST_F(SrvRaceTest, TyreReportsAndSetups)
{
    ServerClient& c = Row(0, 11, 1);
    c.frontTyreSetCount = 3;
    c.rearTyreSetCount = 1;
    // A report is the set's index in four bytes, lowest first, and three bytes of wear; kind 1 is
    // front and 2 rear. If it is too short, of another kind or has an index outside the rider's
    // sets it is ignored, yet the call still returns 0. The 1 is kept for a client id without a
    // row.
    const struct {
        const char* what;
        int kind;
        std::vector<uint8_t> data;
        int front2, rear0;
    } cases[] = {
        {"front set 2", 1, {2, 0, 0, 0, 7, 8, 9}, 7, 0},
        {"rear set 0", 2, {0, 0, 0, 0, 5, 6, 7}, 0, 5},
        {"index 30", 1, {30, 0, 0, 0, 1, 1, 1}, 0, 0},
        {"past the rear count", 2, {1, 0, 0, 0, 1, 1, 1}, 0, 0},
        {"negative index", 1, {0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 1}, 0, 0},
        {"short report", 1, {2, 0, 0, 0, 3, 3}, 0, 0},
        {"other kind", 3, {2, 0, 0, 0, 3, 3, 3}, 0, 0},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // Both sets start a case without wear, so a report stored against the rules would show.
        // The last cases store nothing, which leaves these sets unworn for the check at the end.
        std::memset(c.frontTyreSets[2].wear, 0, 3);
        std::memset(c.rearTyreSets[0].wear, 0, 3);
        gW.peerKind = t.kind;
        gW.peerData = t.data;
        EXPECT_EQ(SrvStoreTyreSet(11), 0);
        EXPECT_EQ(c.frontTyreSets[2].wear[0], t.front2);
        EXPECT_EQ(c.rearTyreSets[0].wear[0], t.rear0);
    }
    EXPECT_EQ(SrvStoreTyreSet(77), 1);

    // Setups: at most 716 bytes kept; a shorter one clears the rest.
    gW.entityData.assign(900, 0x5A);
    SrvOnEntityData(c.entityKey);
    EXPECT_EQ(c.setup[715], 0x5A);
    gW.entityData.assign(10, 0x11);
    SrvOnEntityData(c.entityKey);
    EXPECT_EQ(c.setup[9], 0x11);
    EXPECT_EQ(c.setup[10], 0);
    EXPECT_EQ(c.setup[715], 0);

    // A spectator who starts to ride gets its worn sets; everyone its stall.
    c.frontTyreSets[1].wear[1] = 3;
    gW.msgs.clear();
    ASSERT_EQ(SrvSendTyreSets(11), 0);
    ASSERT_EQ(gW.msgs.size(), 2u);
    EXPECT_EQ(gW.msgs[0].cls, 16);
    EXPECT_EQ(gW.msgs[1].cls, 12);
    EXPECT_EQ(gW.msgs[1].client, -1);
}

// The record holds 1000 bytes, and one is kept for the closing line feed. A field goes in whole or
// not at all: after "X" and "a b" 6 bytes are used, and 995 more with a line feed would make 1002.
// A refused field returns 1 and the record stays usable.
TEST(SrvRecordTest, FieldsAndWords)
{
    LiveRecord r;
    LiveRecordBegin(&r, "X");
    EXPECT_EQ(LiveRecordField(&r, "a\nb"), 0);
    const std::string big(995, 'z');
    EXPECT_EQ(LiveRecordField(&r, big.c_str()), 1); // dropped
    EXPECT_EQ(LiveRecordInt(&r, -12), 0);
    LiveRecordEnd(&r);
    EXPECT_EQ(std::string(r.bytes, static_cast<size_t>(r.length)), "X\na b\n-12\n\n");
    // The last room: a field that just fits still leaves the closing field.
    LiveRecordBegin(&r, std::string(998, 'q').c_str());
    EXPECT_EQ(LiveRecordField(&r, ""), 1);
    EXPECT_EQ(LiveRecordEnd(&r), 1000);

    // Milliseconds are cut towards zero: 599.9 gives 599 and -1.5 gives -1.
    const struct {
        float seconds;
        int ms;
    } times[] = {{0.5999f, 599}, {1.0f, 1000}, {-0.0015f, -1}, {0.0f, 0}};
    for (const auto& t : times)
        EXPECT_EQ(LiveTimeMs(t.seconds), t.ms) << t.seconds;

    const uint8_t id[9] = {0x0A, 0xB0, 0x01, 0, 0, 0, 0, 0, 0};
    // Nine bytes in two digits each and the terminator. The number is written highest byte first
    // without its leading zero bytes, so an id of zeros gives an empty text.
    char hex[19];
    LiveRiderIdHex(id, hex);
    EXPECT_STREQ(hex, "01B00A");
    const uint8_t zero[9] = {};
    LiveRiderIdHex(zero, hex);
    EXPECT_STREQ(hex, "");
    // A code without a word gives UNKNOWN for disqualifications and penalties; a status without
    // one gives an empty text.
    EXPECT_STREQ(LiveDsqWord(7), "UNKNOWN");
    EXPECT_STREQ(LivePenaltyWord(0), "UNKNOWN");
    EXPECT_STREQ(LiveStatusWord(0), "");
}

} // namespace

namespace {

// The clock is passed in, so the lines do not depend on the hour. Whether it is printed depends on
// session and phase together: phase 16 has it in practice and not in the race. Qualifying has no
// word for phase 512, and its line ends after the colon.
TEST(SrvSessionLineTest, NamesAndStates)
{
    const char* clock = "[9:05 1/2]";
    const struct {
        int kind, session, phase;
        const char* want;
    } cases[] = {
        {RACE_KIND_TESTING_DAY, 0, 0, "Waiting - [9:05 1/2]"},
        {RACE_KIND_TESTING_DAY, 1, 16, "Testing Day - [9:05 1/2]"},
        {RACE_KIND_RACE_WEEKEND, 1, 16, "Practice: In Progress - [9:05 1/2]"},
        {RACE_KIND_RACE_WEEKEND, 3, 32, "Warmup: Complete"},
        {RACE_KIND_RACE_WEEKEND, 4, 64, "Race: Sighting Lap - [9:05 1/2]"},
        {RACE_KIND_RACE_WEEKEND, 4, 128, "Race: Warmup Lap"},
        {RACE_KIND_RACE_WEEKEND, 4, 256, "Race: Pre-Start - [9:05 1/2]"},
        {RACE_KIND_RACE_WEEKEND, 4, 16, "Race: In Progress"},
        {RACE_KIND_RACE_WEEKEND, 4, 1024, "Race: Complete"},
        {RACE_KIND_RACE_WEEKEND, 2, 512, "Qualify: "},
    };
    for (const auto& c : cases) {
        char line[120];
        SrvFormatSessionLine(line, sizeof line, c.kind, c.session, c.phase, clock);
        EXPECT_STREQ(line, c.want);
    }
}

} // namespace
