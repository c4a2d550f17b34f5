// The client's results documents from the scripted weekend of the server's
// results tests, carried into the client's copy as a joining client
// receives it (the server's race data messages through the client's
// dispatch and queue): every document the server wrote reads back byte for
// byte from the client family, and the client's own state lines and test
// heading show where the families differ.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_world.h"
#include "game/race/race_client.h"
#include "tests/game/multiplayer/results_weekend.h"

namespace {

struct SentMessage {
    int cls;
    int subtype;
    std::vector<uint8_t> bytes;
};
std::deque<SentMessage> gWire;

// The server's session conditions as the event's weather table it sends:
// index 0 practice (and the testing day), 1 qualify, 2 warm-up, 3 race.
EventWeather WeatherOfConditions()
{
    EventWeather w{};
    for (int i = 0; i < 4; ++i) {
        SessionWeather& s = w.sessions[i];
        RaceSrvGetSessionConditions(i + 1, &s.condition, &s.airTemperature, &s.trackTemperature, &s.windSpeed,
                                    &s.windDirection);
    }
    return w;
}

class CliResultsTest : public SrvResultsTest {
protected:
    void TearDown() override
    {
        CliFreeQueue();
        SrvResultsTest::TearDown();
    }

    // Joins the event as a spectator would: the server's race data go over
    // the wire, the client queues them while it loads and applies them in
    // order. The track message is taken as the world builder takes it.
    static void CarryToClient()
    {
        gWire.clear();
        SrvClearClients();
        gSrvClients[0].inUse = 1;
        gSrvClients[0].clientId = 5;
        gSrvClients[0].spectator = 1;
        FakeEngineSetHandler(EC_NET_SERVER_SEND_GAME_MESSAGE, [](const FakeCall* c) {
            const auto* p = static_cast<const uint8_t*>(c->slots[3].p);
            SentMessage m{c->slots[1].i, c->slots[2].i, std::vector<uint8_t>(p, p + c->slots[4].i)};
            if (m.cls == 9) {
                const EventWeather w = WeatherOfConditions();
                const auto* q = reinterpret_cast<const uint8_t*>(&w);
                m.bytes.assign(q, q + sizeof w);
            }
            gWire.push_back(m);
            return 0;
        });
        FakeEngineSetHandler(EC_NET_CLIENT_GET_GAME_MESSAGE, [](const FakeCall* c) {
            if (gWire.empty())
                return 1;
            *static_cast<int*>(Out(c, 0)) = gWire.front().cls;
            *static_cast<int*>(Out(c, 1)) = gWire.front().subtype;
            std::memcpy(Out(c, 2), gWire.front().bytes.data(), gWire.front().bytes.size());
            gWire.pop_front();
            return 0;
        });
        ASSERT_EQ(SrvSendRaceDataToClient(5), 0);
        ASSERT_FALSE(gWire.empty());
        CliBeginLoading();
        while (!gWire.empty())
            CliDispatchRaceData();
        RaceCliInit(gRaceSrv.track, gRaceSrv.trackName, gRaceSrv.trackLength);
        for (int i = 0; i < gCliQueue.count; ++i) {
            const DeferredMessage& e = gCliQueue.entries[i];
            if (e.type == CLI_Q_TRACK) {
                RaceEventHeader header;
                std::memcpy(&header, e.payload, sizeof header);
                RaceCliSetHeader(&header);
            } else if (e.type == CLI_Q_RACE_DATA) {
                CliApplyQueuedRaceData(e.a, e.payload);
            }
        }
    }

    static std::string Client(int kind, int session, const char* name)
    {
        EXPECT_EQ(ExpHtmlWrite(kind, session, name, UNITS_METRIC), 0) << name;
        return Read(std::string("exports/") + name + ".html");
    }
};

TEST_F(CliResultsTest, FinishedWeekendGivesTheServerDocuments)
{
    Entries();
    Practice();
    Qualify();
    Race();
    CarryToClient();
    const struct {
        int kind;
        int session;
        const char* fixture;
    } docs[] = {
        {EXPORT_DOC_ENTRY_LIST, 4, "weekend-entries.html"},
        {EXPORT_DOC_CLASSIFICATION, 1, "weekend-practice_classification.html"},
        {EXPORT_DOC_ANALYSIS, 1, "weekend-practice_analysis.html"},
        // The test heading is the testing day's only.
        {EXPORT_DOC_TEST_ANALYSIS, 1, "weekend-practice_analysis.html"},
        {EXPORT_DOC_IDEAL_LAP, 1, "weekend-practice_ideallaptime.html"},
        {EXPORT_DOC_CLASSIFICATION, 2, "weekend-qualify_classification.html"},
        {EXPORT_DOC_ANALYSIS, 2, "weekend-qualify_analysis.html"},
        {EXPORT_DOC_IDEAL_LAP, 2, "weekend-qualify_ideallaptime.html"},
        {EXPORT_DOC_STARTING_GRID, 4, "weekend-race_startinggrid.html"},
        {EXPORT_DOC_RACE_CLASSIFICATION, 4, "weekend-race_classification.html"},
        {EXPORT_DOC_CLASSIFICATION, 4, "weekend-race_fastestlap.html"},
        {EXPORT_DOC_ANALYSIS, 4, "weekend-race_analysis.html"},
        {EXPORT_DOC_PENALTIES, 4, "weekend-race_penalties.html"},
    };
    for (const auto& d : docs)
        ExpectFixture(d.fixture, Client(d.kind, d.session, "doc"));
}

// Riders who left the race read retired on the client as on the server:
// the client's copy has their statuses and laps from the notices.
TEST_F(CliResultsTest, RidersWhoLeftTheRaceAreRetired)
{
    Entries();
    RaceWithDepartures();
    ASSERT_EQ(ExpSrvHtmlRaceClassification(4, "server.html", UNITS_METRIC), 0);
    CarryToClient();
    const std::string client = Client(EXPORT_DOC_RACE_CLASSIFICATION, 4, "race");
    EXPECT_EQ(client, Read("server.html"));
    const std::vector<std::string> rows = HtmlRows(client);
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[2], "2 | 7 | Ann &amp; &lt;Bee&gt;, &quot;Cee&quot; | D1000 | 1 | RET |  | ");
    EXPECT_EQ(rows[3], "3 | 33 | Cid | D1000 | -- | RET |  | ");
}

// While a session runs the client says so; the server never does.
TEST_F(CliResultsTest, RunningSessionsAreInProgress)
{
    Entries();
    Practice();
    End(1, RACE_PHASE_RUNNING);
    CarryToClient();
    // The client's clock runs from the network time.
    RaceCliUpdate(gRaceCli.sessions[1].startTime + 754000);
    const std::string practice = Client(EXPORT_DOC_CLASSIFICATION, 1, "practice");
    EXPECT_NE(practice.find("<p style=\"font-size : 120%\">In Progress: 12:34</p>"), std::string::npos) << practice;
    EXPECT_EQ(practice.find("Red Flag"), std::string::npos);
    ASSERT_EQ(SrvSaveResults(0), 0); // nothing: the weekend is not over
    EXPECT_EQ(ExpSrvHtmlClassification(1, "server.html", UNITS_METRIC), 0);
    EXPECT_EQ(Read("server.html").find("In Progress"), std::string::npos);

    Qualify();
    Race();
    End(4, RACE_PHASE_RUNNING);
    CarryToClient();
    const std::string race = Client(EXPORT_DOC_RACE_CLASSIFICATION, 4, "race");
    EXPECT_NE(race.find("<p style=\"font-size : 120%\">In Progress</p>\n\t<BR>"), std::string::npos) << race;
    EXPECT_EQ(Client(EXPORT_DOC_CLASSIFICATION, 4, "fastest").find("In Progress"), std::string::npos)
        << "the fastest lap has no state line";
}

// A session of more minutes than an int of ms holds, as a server.ini may
// set, stopped early still says so on both sides: the line vanished when
// its length wrapped negative.
TEST_F(CliResultsTest, ALongSessionStoppedEarlyKeepsItsRedFlag)
{
    Entries();
    gRaceSrv.header.practiceMinutes = 40000;
    Practice();
    ASSERT_EQ(ExpSrvHtmlClassification(1, "server.html", UNITS_METRIC), 0);
    const std::string server = Read("server.html");
    EXPECT_NE(server.find("Practice Session Classification - 40000 Minutes"), std::string::npos);
    EXPECT_NE(server.find("<p style=\"font-size : 120%\">Red Flag: 12:30</p>"), std::string::npos) << server;
    CarryToClient();
    const std::string client = Client(EXPORT_DOC_CLASSIFICATION, 1, "practice");
    EXPECT_NE(client.find("<p style=\"font-size : 120%\">Red Flag: 12:30</p>"), std::string::npos) << client;
}

// A testing day: the client's classification always runs, and the time
// trial's analysis has its own heading.
TEST_F(CliResultsTest, TestingDayOnTheClient)
{
    gSrvEvent.eventKind = EVENT_TESTING_DAY;
    Entries();
    RaceSrvInitTestingDay("Open Test", 0);
    RaceSrvUpdate(0, 0); // riders are there: the testing begins
    ASSERT_EQ(gRaceSrv.currentSession, RACE_SESSION_TESTING);
    Conditions(1, 1, 18.0f, 24.5f);
    const float s[3] = {30.0f, 60.0f, 80.0f}, t[3] = {29.0f, 0.0f, 0.0f};
    Lap(7, 1, 99.0f, 99.0f, s, 70.0f);
    Lap(7, 1, 97.5f, 196.5f, t, 71.0f); // splits missing past the first
    Lap(12, 1, 98.0f, 98.0f, s, 69.5f);
    CarryToClient();
    RaceCliUpdate(gRaceCli.sessions[1].startTime + 3723000);
    ExpectFixture("client-testingday_classification.html", Client(EXPORT_DOC_CLASSIFICATION, 1, "c"));
    ExpectFixture("client-testingday_testanalysis.html", Client(EXPORT_DOC_TEST_ANALYSIS, 1, "t"));
    EXPECT_NE(Client(EXPORT_DOC_ANALYSIS, 1, "a").find("<B>Testing Day Chronological Analysis</B>"), std::string::npos);
}

} // namespace
