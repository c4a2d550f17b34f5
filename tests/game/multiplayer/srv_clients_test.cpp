// Admission of the race server's clients against the real race model on the
// demo circuit: the verdicts in their order, returning users, the client
// table's rows, the published data and check blob, the bike report and
// departure.
#include "game/multiplayer/srv_clients.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log_once.h"
#include "game/multiplayer/srv_event.h"
#include "game/race/race_entries.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/race/race_timing.h"
#include "game/race/rider_lists.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/game_globals.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/race/race_driver.h"

namespace {

// What the fake network layer holds and was given.
struct Net {
    uint8_t data[JOIN_DATA_ROOM];   // the connecting client's data
    uint8_t change[JOIN_DATA_ROOM]; // a spectator's request to ride
    int ratingClass = 0;
    std::vector<uint8_t> published; // last client data set
    std::vector<uint8_t> checks;    // last check blob set
    std::vector<std::vector<uint8_t>> bikeBuffers;
    std::vector<std::vector<uint8_t>> sent; // class-18 payloads
    std::vector<std::string> console;
    int nextKey = 0;
    int nextHandle = 0;
    int destroyedRemote = 0;
};
Net gNet;

void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

void InstallNet()
{
    FakeEngineSetHandler(EC_NET_SERVER_GET_PEER_DATA, [](const FakeCall* c) {
        std::memcpy(Out(c, 1), gNet.data, JOIN_DATA_ROOM);
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_GET_PEER_INFO, [](const FakeCall* c) {
        std::memcpy(Out(c, 1), gNet.change, JOIN_DATA_ROOM);
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_GET_OPTION, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = gNet.ratingClass;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_SET_PEER_DATA, [](const FakeCall* c) {
        const uint8_t* p = static_cast<const uint8_t*>(c->slots[1].p);
        gNet.published.assign(p, p + c->slots[2].i);
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_SET_PEER_INFO, [](const FakeCall* c) {
        const uint8_t* p = static_cast<const uint8_t*>(c->slots[1].p);
        gNet.checks.assign(p, p + c->slots[2].i);
        return 0;
    });
    FakeEngineSetHandler(EC_PHY_TRACK_GET_CHECKSUMS, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = 0x11223344;
        *static_cast<int*>(Out(c, 2)) = -2;
        *static_cast<int*>(Out(c, 3)) = 7;
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_ALLOC_ENTITY, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = ++gNet.nextKey;
        return 0;
    });
    auto handle = [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = ++gNet.nextHandle;
        return 0;
    };
    FakeEngineSetHandler(EC_BIKE_STANDALONE_LOAD, handle);
    FakeEngineSetHandler(EC_BIKE_REMOTE_CREATE, handle);
    FakeEngineSetHandler(EC_BIKE_READ_DATA_IDS, [](const FakeCall* c) {
        std::strcpy(static_cast<char*>(Out(c, 1)), "demo_tyres");
        std::strcpy(static_cast<char*>(Out(c, 2)), "rider");
        return 0;
    });
    FakeEngineSetHandler(EC_BIKE_STANDALONE_GET_RANGES, [](const FakeCall* c) {
        BikeSetupRanges* r = static_cast<BikeSetupRanges*>(Out(c, 1));
        r->frontCompoundCount = 2;
        std::strcpy(r->frontCompoundNames[0], "Soft");
        std::strcpy(r->frontCompoundNames[1], "Hard");
        r->rearCompoundCount = 1;
        std::strcpy(r->rearCompoundNames[0], "Medium");
        return 0;
    });
    FakeEngineSetHandler(EC_BIKE_REMOTE_DESTROY, [](const FakeCall* c) {
        gNet.destroyedRemote = c->slots[0].i;
        return 0;
    });
    FakeEngineSetHandler(EC_SYS_CONSOLE_PRINT, [](const FakeCall* c) {
        gNet.console.emplace_back(static_cast<const char*>(c->slots[0].p));
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_COUNT_CHECK_BUFFERS, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = static_cast<int>(gNet.bikeBuffers.size());
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_GET_CHECK_BUFFER, [](const FakeCall* c) {
        const std::vector<uint8_t>& b = gNet.bikeBuffers[static_cast<size_t>(c->slots[1].i)];
        std::memcpy(Out(c, 2), b.data(), b.size());
        *static_cast<int*>(Out(c, 3)) = static_cast<int>(b.size());
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_SEND_GAME_MESSAGE, [](const FakeCall* c) {
        const uint8_t* p = static_cast<const uint8_t*>(c->slots[3].p);
        EXPECT_EQ(c->slots[1].i, 18);
        gNet.sent.emplace_back(p, p + c->slots[4].i);
        return 0;
    });
}

BikeInfo MakeBike(const char* folder, const char* name, const char* category, int checksum, int version)
{
    BikeInfo b{};
    std::snprintf(b.folder, sizeof b.folder, "%s", folder);
    std::snprintf(b.name, sizeof b.name, "%s", name);
    std::snprintf(b.shortName, sizeof b.shortName, "%.3s", name);
    b.categoryCount = 1;
    std::snprintf(b.categories[0], sizeof b.categories[0], "%s", category);
    b.checksumAll = checksum;
    b.version = version;
    return b;
}

struct Who {
    uint8_t id;
    const char* name;
    const char* bike; // null: spectator
    int rating = 0;
    int races = 0;
};

void Request(uint8_t* room, const Who& w)
{
    std::memset(room, 0, JOIN_DATA_ROOM);
    JoinRequest r{};
    std::snprintf(r.name, sizeof r.name, "%s", w.name);
    if (w.bike) {
        std::snprintf(r.bikeId, sizeof r.bikeId, "%s", w.bike);
        std::snprintf(r.bikePaint, sizeof r.bikePaint, "red");
        std::snprintf(r.ridingStyle, sizeof r.ridingStyle, "calm");
    } else {
        r.spectator = 1;
    }
    r.userId[0] = w.id;
    r.userId[8] = 0xA0;
    r.secondId[0] = w.id;
    r.secondId[1] = 0x55;
    r.rating = w.rating;
    r.ratedRaces = w.races;
    std::memcpy(room, &r, sizeof r);
}

class SrvClientsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceDriverStart();
        ASSERT_EQ(RaceDriverInitEvent(), 0);
        gNet = Net{};
        InstallNet();
        SrvClearClients();
        gSrvEvent = EventSettings{};
        std::snprintf(gSrvEvent.trackId, sizeof gSrvEvent.trackId, "demo_track");
        std::snprintf(gSrvEvent.categoryList, sizeof gSrvEvent.categoryList, "Sport");
        gSrvResume = ResumeData{};
        gSrvDedicated = 0;
        gWhitelist = Whitelist{};
        gBlacklist = Blacklist{};
        gSrvEventState.serverTime = 0;
        CatArrayAppend(&gBikes, MakeBike("demo1000", "Demo 1000", "Sport", 1000, 3));
        CatArrayAppend(&gBikes, MakeBike("demo600", "Demo 600", "Sport", 600, 2));
        CatArrayAppend(&gBikes, MakeBike("vintage", "Vintage", "Classic", 50, 1));
    }
    void TearDown() override
    {
        CatArrayFree(&gBikes);
        std::free(gBlacklist.ids);
        gBlacklist = Blacklist{};
        RaceDriverStop();
    }

    int Connect(int clientId, const Who& w)
    {
        Request(gNet.data, w);
        return SrvOnClientConnect(clientId, 0);
    }
    static const ServerClient* Row(int clientId)
    {
        for (const ServerClient& c : gSrvClients)
            if (c.inUse == 1 && c.clientId == clientId)
                return &c;
        return nullptr;
    }
    static int RowIndex(const ServerClient* c) { return c ? static_cast<int>(c - gSrvClients) : -1; }
};

// Every refusal is one console line naming the rider and why, up to the
// clock.
TEST_F(SrvClientsTest, VerdictsInTheirOrder)
{
    const struct {
        const char* what;
        int whitelisted; // -1 no list, 0 a list without the user, 1 the user listed
        bool blacklisted;
        int ratingClass;
        Who who;
        int verdict;
        const char* console; // the refusal's line without its clock
    } cases[] = {
        {"open server", -1, false, 0, {1, "Ann", "demo1000"}, 0, nullptr},
        {"whitelist before blacklist",
         0,
         true,
         0,
         {1, "Ann", "demo1000"},
         11,
         "Refused: Ann GUID: A00000000000000001 - not on the whitelist - "},
        {"listed but blacklisted",
         1,
         true,
         0,
         {1, "Ann", "demo1000"},
         12,
         "Refused: Ann GUID: A00000000000000001 - on the blacklist - "},
        {"blacklisted",
         -1,
         true,
         0,
         {1, "Ann", "demo1000"},
         12,
         "Refused: Ann GUID: A00000000000000001 - on the blacklist - "},
        {"unknown bike",
         -1,
         false,
         0,
         {1, "Ann", "nobike"},
         5,
         "Refused: Ann GUID: A00000000000000001 - unknown bike \"nobike\" - "},
        {"bike of another category",
         -1,
         false,
         0,
         {1, "Ann", "vintage"},
         6,
         "Refused: Ann GUID: A00000000000000001 - bike \"vintage\" not allowed in this event - "},
        {"class 2 top edge", -1, false, 2, {1, "Ann", "demo1000", 1599, 10}, 0, nullptr},
        {"class 2 past the top",
         -1,
         false,
         2,
         {1, "Ann", "demo1000", 1600, 10},
         10,
         "Refused: Ann GUID: A00000000000000001 - rating 1600 in 10 rated races is outside rating class C - "},
        {"class 2 too few races",
         -1,
         false,
         2,
         {1, "Ann", "demo1000", 1500, 9},
         10,
         "Refused: Ann GUID: A00000000000000001 - rating 1500 in 9 rated races is outside rating class C - "},
        {"class 2 bottom edge", -1, false, 2, {1, "Ann", "demo1000", 1200, 10}, 0, nullptr},
        {"class 4 open top", -1, false, 4, {1, "Ann", "demo1000", 9000, 10}, 0, nullptr},
        {"unknown class still wants races",
         -1,
         false,
         7,
         {1, "Ann", "demo1000", 5, 9},
         10,
         "Refused: Ann GUID: A00000000000000001 - rating 5 in 9 rated races is outside rating class 7 - "},
        {"class 0 takes anyone", -1, false, 0, {1, "Ann", "demo1000", -3, 0}, 0, nullptr},
        {"spectators have no bike to check", -1, false, 2, {1, "Ann", nullptr, 0, 0}, 0, nullptr},
        {"no name", -1, false, 0, {1, "", "demo1000"}, 13, "Refused: GUID: A00000000000000001 - no rider name - "},
        {"blanks alone",
         -1,
         false,
         0,
         {1, "   ", "demo1000"},
         13,
         "Refused: GUID: A00000000000000001 - no rider name - "},
        {"a spectator without a name",
         -1,
         false,
         0,
         {1, "", nullptr},
         13,
         "Refused: GUID: A00000000000000001 - no rider name - "},
        {"blacklist before the name",
         -1,
         true,
         0,
         {1, "", "demo1000"},
         12,
         "Refused: GUID: A00000000000000001 - on the blacklist - "},
        {"a blank inside a name", -1, false, 0, {1, " A", "demo1000"}, 0, nullptr},
    };
    uint8_t blocked[1][9] = {{1, 0, 0, 0, 0, 0, 0, 0, 0xA0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SrvClearClients();
        gWhitelist = Whitelist{};
        if (c.whitelisted >= 0) {
            gWhitelist.count = 1;
            gWhitelist.rows[0].raceNumber = -1;
            gWhitelist.rows[0].riderId[0] = c.whitelisted ? 1 : 2;
            gWhitelist.rows[0].riderId[8] = 0xA0;
        }
        gBlacklist.count = c.blacklisted ? 1 : 0;
        gBlacklist.ids = blocked;
        gNet.ratingClass = c.ratingClass;
        gNet.console.clear();
        EXPECT_EQ(Connect(11, c.who), c.verdict);
        EXPECT_EQ(Row(11) != nullptr, c.verdict == 0);
        if (c.console) {
            // No ASSERT: the blacklist points at this stack.
            EXPECT_EQ(gNet.console.size(), 1u);
            gNet.console.resize(1);
            EXPECT_EQ(gNet.console[0].rfind(c.console, 0), 0u) << gNet.console[0];
            EXPECT_EQ(gNet.console[0].find('[', std::strlen(c.console)), std::strlen(c.console)) << gNet.console[0];
        } else {
            for (const std::string& line : gNet.console)
                EXPECT_NE(line.rfind("Refused", 0), 0u) << line;
        }
        if (c.verdict == 0)
            SrvOnClientDisconnect(11, 0);
    }
    gBlacklist = Blacklist{};
}

TEST_F(SrvClientsTest, WhitelistPrefixFitsOrLeavesTheName)
{
    gWhitelist.count = 2;
    for (int i = 0; i < 2; ++i) {
        gWhitelist.rows[i].raceNumber = -1;
        gWhitelist.rows[i].riderId[0] = static_cast<uint8_t>(i + 1);
        gWhitelist.rows[i].riderId[8] = 0xA0;
    }
    std::strcpy(gWhitelist.rows[0].namePrefix, "TEAM");
    std::strcpy(gWhitelist.rows[1].namePrefix, "PRE");
    ASSERT_EQ(Connect(11, {1, "Alice", "demo1000"}), 0);
    EXPECT_STREQ(Row(11)->name, "TEAM Alice");
    ASSERT_EQ(Connect(12, {2, "abcdefghijklmnopqrstuvwxyz0123", "demo1000"}), 0);
    EXPECT_STREQ(Row(12)->name, "abcdefghijklmnopqrstuvwxyz0123"); // 3 + 1 + 30 + 1 > 32
}

// The published data carries the row, never the identifiers; the check blob
// holds the three surface values and, for a rider, the bike checksum.
TEST_F(SrvClientsTest, PublishedDataAndCheckBlobAsComputedByHand)
{
    ASSERT_EQ(Connect(11, {1, "Ann", "demo1000", 1500, 12}), 0);
    const ServerClient* row = Row(11);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(gNet.published.size(), 300u);
    std::vector<uint8_t> want(300, 0);
    std::memcpy(&want[0], "Ann", 3);
    std::memcpy(&want[32], "demo1000", 8);
    std::memcpy(&want[64], "red", 3);
    std::memcpy(&want[224], "calm", 4);
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            want[static_cast<size_t>(at + i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(256, static_cast<uint32_t>(row->raceNumber));
    put(260, 1); // the first entity key
    put(284, 1500);
    put(288, 12);
    put(292, 0);
    put(296, row->colour);
    EXPECT_EQ(gNet.published, want);
    EXPECT_GT(row->raceNumber, 0);
    EXPECT_EQ(row->colour >> 24, 0xFFu);
    const std::vector<uint8_t> checks = {2, 12, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF,
                                         7, 0,  0,    0,    4,    0xE8, 3,    0,    0};
    EXPECT_EQ(gNet.checks, checks);
    EXPECT_EQ(gNet.console.back(), "Clients: 1");

    ASSERT_EQ(Connect(12, {2, "Sam", nullptr}), 0);
    const std::vector<uint8_t> spectatorChecks = {1, 12, 0x44, 0x33, 0x22, 0x11, 0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0};
    EXPECT_EQ(gNet.checks, spectatorChecks);
    EXPECT_EQ(gNet.published[292], 1);
    EXPECT_EQ(gNet.published[260], 0);
    EXPECT_EQ(gNet.console.back(), "Clients: 1 (1)");
    EXPECT_EQ(gNet.console[gNet.console.size() - 2].rfind("Spectator: Sam GUID: A0", 0), 0u);
}

// Texts run to the end of their fields and carry control bytes: each is cut
// at its field and stripped, bytes from 128 kept.
TEST_F(SrvClientsTest, UnterminatedRequestIsCutAndStripped)
{
    Request(gNet.data, {1, "x", "demo1000"});
    std::memset(gNet.data, 'N', 32);
    gNet.data[3] = '\n';
    gNet.data[4] = 127;
    gNet.data[5] = static_cast<uint8_t>(0xE9);
    std::memset(gNet.data + 64, 'P', 192); // bike paint .. riding style
    std::memset(gNet.data + 300, 'Z', JOIN_DATA_ROOM - 300);
    ASSERT_EQ(SrvOnClientConnect(11, 0), 0);
    const ServerClient* row = Row(11);
    EXPECT_EQ(std::string(row->name), std::string("NNN\xE9") + std::string(25, 'N'));
    EXPECT_EQ(std::string(row->ridingStyle), std::string(31, 'P'));
    EXPECT_EQ(std::string(row->bikeId), "demo1000");
}

TEST_F(SrvClientsTest, ReturningUsers)
{
    ASSERT_EQ(Connect(11, {1, "Ann", "demo1000"}), 0);
    ServerClient* first = const_cast<ServerClient*>(Row(11));
    const int number = first->raceNumber;
    const uint32_t colour = first->colour;
    ASSERT_EQ(first->frontTyreSetCount, 2);
    first->frontTyreSets[1].wear[2] = 77;
    const int remote = first->remoteBike;
    EXPECT_EQ(SrvOnClientDisconnect(11, 0), 0);
    EXPECT_EQ(gNet.destroyedRemote, remote);
    EXPECT_EQ(first->state, SRV_CLIENT_LEFT);
    EXPECT_EQ(first->remoteBike, 0);
    EXPECT_EQ(SrvOnClientDisconnect(11, 0), 1) << "a stale departure frees nothing";

    // Same user, same bike: same row, number, colour and wear, stall again.
    ASSERT_EQ(Connect(21, {1, "Ann", "DEMO1000"}), 0);
    EXPECT_EQ(Row(21), first);
    EXPECT_EQ(first->raceNumber, number);
    EXPECT_EQ(first->colour, colour);
    EXPECT_EQ(first->frontTyreSets[1].wear[2], 77);
    int stall = -1;
    EXPECT_EQ(RaceSrvGetEntryPitStall(number, &stall), 0);
    EXPECT_GE(stall, 0);
    SrvOnClientDisconnect(21, 0);

    // Another bike: a new entry in a new row.
    ASSERT_EQ(Connect(22, {1, "Ann", "demo600"}), 0);
    EXPECT_NE(Row(22), first);
    SrvOnClientDisconnect(22, 0);

    // A spectator who comes back to ride takes his row, name and colour.
    ASSERT_EQ(Connect(23, {5, "Watcher", nullptr}), 0);
    ServerClient* watcher = const_cast<ServerClient*>(Row(23));
    const uint32_t watcherColour = watcher->colour;
    SrvOnClientDisconnect(23, 0);
    ASSERT_EQ(Connect(24, {5, "Renamed", "demo600"}), 0);
    EXPECT_EQ(Row(24), watcher);
    EXPECT_STREQ(watcher->name, "Watcher");
    EXPECT_EQ(watcher->colour, watcherColour);
    EXPECT_EQ(watcher->spectator, 0);
    EXPECT_GT(watcher->raceNumber, 0);
}

// Made-up ids fill the table: a newcomer takes the row gone longest that
// holds nothing results need, and is refused 4 only when none is left.
TEST_F(SrvClientsTest, FullTableReusesTheRowGoneLongest)
{
    for (int i = 0; i < SRV_CLIENTS_MAX; ++i)
        ASSERT_EQ(Connect(100 + i, {static_cast<uint8_t>(i + 1), "S", nullptr}), 0) << i;
    EXPECT_EQ(Connect(300, {200, "Late", nullptr}), SRV_REFUSE_NO_ROW);
    EXPECT_EQ(Row(300), nullptr);
    SrvOnClientDisconnect(100 + 40, 0);
    SrvOnClientDisconnect(100 + 7, 0);
    // A newcomer refused on his bike leaves the row he was given as it was.
    EXPECT_EQ(Connect(299, {199, "Bad", "nobike"}), SRV_REFUSE_BIKE_UNKNOWN);
    EXPECT_EQ(gSrvClients[40].inUse, 1);
    EXPECT_EQ(gSrvClients[40].clientId, 140);
    EXPECT_EQ(gSrvClients[40].userId[0], 41);
    ASSERT_EQ(Connect(301, {201, "New", nullptr}), 0);
    EXPECT_EQ(RowIndex(Row(301)), 40);
    EXPECT_STREQ(Row(301)->name, "New");
    ASSERT_EQ(Connect(302, {202, "New2", nullptr}), 0);
    EXPECT_EQ(RowIndex(Row(302)), 7);
    EXPECT_EQ(Connect(303, {203, "Late", nullptr}), SRV_REFUSE_NO_ROW);
}

TEST_F(SrvClientsTest, SpectatorAsksToRide)
{
    ASSERT_EQ(Connect(11, {3, "Sam", nullptr}), 0);
    Request(gNet.change, {3, "Sam", "vintage"});
    gNet.console.clear();
    EXPECT_EQ(SrvOnSpectatorJoin(11, 0), SRV_REFUSE_CATEGORY);
    EXPECT_EQ(Row(11)->spectator, 1);
    ASSERT_EQ(gNet.console.size(), 1u);
    EXPECT_EQ(gNet.console[0].rfind("Refused to ride: Sam GUID: A00000000000000003 - bike \"vintage\" not allowed", 0),
              0u)
        << gNet.console[0];
    gNet.ratingClass = 4;
    Request(gNet.change, {3, "Sam", "demo600", 1500, 20});
    EXPECT_EQ(SrvOnSpectatorJoin(11, 0), SRV_REFUSE_RATING);
    ASSERT_EQ(gNet.console.size(), 2u);
    EXPECT_NE(gNet.console[1].find(" - rating 1500 in 20 rated races is outside rating class A - "), std::string::npos)
        << gNet.console[1];
    gNet.ratingClass = 0;
    EXPECT_EQ(SrvOnSpectatorJoin(12, 0), SRV_REFUSE_ERROR);
    Request(gNet.change, {3, "", "demo600"});
    EXPECT_EQ(SrvOnSpectatorJoin(11, 0), SRV_REFUSE_NO_NAME);
    EXPECT_EQ(Row(11)->spectator, 1);
    Request(gNet.change, {3, "Sam", "demo600"});
    ASSERT_EQ(SrvOnSpectatorJoin(11, 0), 0);
    const ServerClient* row = Row(11);
    EXPECT_EQ(row->spectator, 0);
    EXPECT_GT(row->raceNumber, 0);
    EXPECT_GT(row->entityKey, 0);
    EXPECT_EQ(gNet.checks[0], 2);
    EXPECT_EQ(gNet.console.back(), "Clients: 1");
}

// A peer sending its request again and again (its captured datagram) is
// asked about and refused every time, but named once an episode: the repeats
// are counted and told in the next line, a minute on while they last or at
// the next episode. Another rider or another reason is named on its own, and
// a rider who mends his request is let in at once.
TEST_F(SrvClientsTest, ARepeatedRefusalIsNamedOnceAndItsRepeatsCounted)
{
    const std::string ann = "Refused: Ann GUID: A00000000000000001 - unknown bike \"nobike\"";
    int id = 100;
    auto repeat = [&](int from, int to, int every) {
        for (int t = from; t < to; t += every) {
            gSrvEventState.serverTime = t;
            ASSERT_EQ(Connect(id++, {1, "Ann", "nobike"}), SRV_REFUSE_BIKE_UNKNOWN) << t;
        }
    };
    auto line = [](size_t i) { return i < gNet.console.size() ? gNet.console[i] : std::string("(none)"); };
    repeat(1000, 11000, 5); // 200 a second for 10 s
    ASSERT_EQ(gNet.console.size(), 1u);
    EXPECT_EQ(line(0).rfind(ann + " - [", 0), 0u) << line(0);
    EXPECT_EQ(Connect(id++, {2, "Bob", "nobike"}), SRV_REFUSE_BIKE_UNKNOWN);
    EXPECT_EQ(Connect(id++, {1, "Ann", "vintage"}), SRV_REFUSE_CATEGORY);
    ASSERT_EQ(gNet.console.size(), 3u);
    EXPECT_EQ(line(1).rfind("Refused: Bob GUID: A00000000000000002 - unknown bike \"nobike\" - [", 0), 0u) << line(1);
    EXPECT_EQ(
        line(2).rfind("Refused: Ann GUID: A00000000000000001 - bike \"vintage\" not allowed in this event - [", 0), 0u)
        << line(2);
    // Still at it a minute after its line; then three more, 6 s of quiet and
    // back.
    repeat(11000, 61001, 1000);
    ASSERT_EQ(gNet.console.size(), 4u);
    EXPECT_EQ(line(3).rfind(ann + " (and 2049 times since the line before) - [", 0), 0u) << line(3);
    repeat(61100, 61400, 100);
    repeat(67300, 67301, 1);
    ASSERT_EQ(gNet.console.size(), 5u);
    EXPECT_EQ(line(4).rfind(ann + " (and 3 times since the line before) - [", 0), 0u) << line(4);
    EXPECT_EQ(Connect(id, {1, "Ann", "demo1000"}), 0);
    EXPECT_NE(Row(id), nullptr);

    // A spectator asking again and again to ride on a bike the event refuses.
    ASSERT_EQ(Connect(11, {3, "Sam", nullptr}), 0);
    Request(gNet.change, {3, "Sam", "vintage"});
    gNet.console.clear();
    for (int k = 0; k < 500; ++k)
        ASSERT_EQ(SrvOnSpectatorJoin(11, 0), SRV_REFUSE_CATEGORY);
    ASSERT_EQ(gNet.console.size(), 1u);
    EXPECT_EQ(line(0).rfind("Refused to ride: Sam GUID: A00000000000000003 - bike \"vintage\" not allowed", 0), 0u)
        << line(0);
    Request(gNet.change, {3, "Sam", "demo600"});
    EXPECT_EQ(SrvOnSpectatorJoin(11, 0), 0);
}

// Names and ids are the requests' own: a crowd of made-up riders gets the
// lines of a moment, the rest told as a count; the server frame tells the
// named riders' repeats and the count when they fall due, with no later
// refusal, and the end of the world what is still untold; a rider coming
// later is named at once.
TEST_F(SrvClientsTest, ACrowdOfRefusedRidersIsBoundedInLinesAndToldWhenDue)
{
    int id = 100;
    gSrvEventState.serverTime = 1000;
    for (int k = 0; k < 10; ++k)
        for (uint8_t who = 1; who <= 30; ++who)
            ASSERT_EQ(Connect(id++, {who, "Made", "nobike"}), SRV_REFUSE_BIKE_UNKNOWN);
    ASSERT_EQ(gNet.console.size(), static_cast<size_t>(LOG_ONCE_BURST));
    for (const std::string& line : gNet.console)
        EXPECT_EQ(line.rfind("Refused: Made GUID: A0000000000000", 0), 0u) << line;
    gSrvEventState.serverTime = 26000;
    EXPECT_EQ(Connect(id++, {31, "Made", "nobike"}), SRV_REFUSE_BIKE_UNKNOWN);
    ASSERT_EQ(gNet.console.size(), static_cast<size_t>(LOG_ONCE_BURST) + 1);
    EXPECT_EQ(gNet.console.back().rfind("Refused: Made GUID: A0000000000000001F - unknown bike \"nobike\" - [", 0), 0u)
        << gNet.console.back();
    // The frames alone, a minute on: each named rider's nine repeats and the
    // count of the rest.
    gNet.console.clear();
    for (int t = 26000; t <= 62000; t += 30)
        SrvTellDueRefusals(t, 0);
    SrvTellDueRefusals(62000, 1);
    int64_t told = 0;
    for (const std::string& line : gNet.console) {
        const std::string count = "Refused: ";
        if (line.find("more requests since the line before, their riders not named") != std::string::npos) {
            told += std::atoll(line.c_str() + count.size());
            continue;
        }
        EXPECT_EQ(line.rfind("Refused: Made GUID: A0000000000000", 0), 0u) << line;
        const size_t again = line.find("\" again, ");
        ASSERT_NE(again, std::string::npos) << line;
        told += std::atoll(line.c_str() + again + 9);
        EXPECT_NE(line.find("9 times since the line before - ["), std::string::npos) << line;
    }
    EXPECT_EQ(told, 300 - LOG_ONCE_BURST);
    EXPECT_LE(gNet.console.size(), static_cast<size_t>(LOG_ONCE_LINES) + 1);
}

// A bike the server's engine will not build is never a rider: the join, or a
// spectator's wish to ride, is refused with its own verdict (the client
// names it), before any entry is made, and what was built is given back.
TEST_F(SrvClientsTest, ABikeTheServerCannotBuildRefusesTheJoin)
{
    for (const int refused : {EC_BIKE_STANDALONE_LOAD, EC_BIKE_REMOTE_CREATE}) {
        static int failing;
        failing = refused;
        auto handle = [](const FakeCall* c) {
            *static_cast<int*>(Out(c, 0)) = c->opcode == failing ? 0 : ++gNet.nextHandle;
            return c->opcode == failing ? 1 : 0;
        };
        FakeEngineSetHandler(EC_BIKE_STANDALONE_LOAD, handle);
        FakeEngineSetHandler(EC_BIKE_REMOTE_CREATE, handle);
        gNet.console.clear();
        gSrvEventState.serverTime += 10000; // each round a refusal of its own
        const int entries = gRaceSrv.entryCount;
        const int freed = FakeEngineCountOf(EC_BIKE_STANDALONE_FREE);
        EXPECT_EQ(Connect(11, {1, "Ann", "demo1000"}), SRV_REFUSE_BIKE_NOT_BUILT);
        EXPECT_EQ(Row(11), nullptr);
        EXPECT_EQ(gRaceSrv.entryCount, entries);
        EXPECT_EQ(FakeEngineCountOf(EC_BIKE_STANDALONE_FREE), freed + (refused == EC_BIKE_REMOTE_CREATE ? 1 : 0));
        ASSERT_FALSE(gNet.console.empty());
        EXPECT_EQ(gNet.console[0].rfind("Refused: Ann GUID: A00000000000000001 - bike \"demo1000\" cannot be built "
                                        "from the server's files (the log names why) - ",
                                        0),
                  0u)
            << gNet.console[0];

        // A spectator asking to ride on it stays a spectator.
        FakeEngineSetHandler(EC_BIKE_STANDALONE_LOAD, [](const FakeCall* c) {
            *static_cast<int*>(Out(c, 0)) = ++gNet.nextHandle;
            return 0;
        });
        FakeEngineSetHandler(EC_BIKE_REMOTE_CREATE, [](const FakeCall* c) {
            *static_cast<int*>(Out(c, 0)) = ++gNet.nextHandle;
            return 0;
        });
        ASSERT_EQ(Connect(12, {3, "Sam", nullptr}), 0);
        FakeEngineSetHandler(EC_BIKE_STANDALONE_LOAD, handle);
        FakeEngineSetHandler(EC_BIKE_REMOTE_CREATE, handle);
        Request(gNet.change, {3, "Sam", "demo600"});
        EXPECT_EQ(SrvOnSpectatorJoin(12, 0), SRV_REFUSE_BIKE_NOT_BUILT);
        EXPECT_EQ(Row(12)->spectator, 1);
        EXPECT_EQ(Row(12)->remoteBike, 0);
        EXPECT_EQ(gRaceSrv.entryCount, entries);
        SrvOnClientDisconnect(12, 0);
    }
}

// A bike the server's catalogue left out, its engine refusing the server's
// copy, is refused as one the server cannot build, not as unknown: at the
// join and at a spectator's wish to ride.
TEST_F(SrvClientsTest, ABikeTheServerLeftOutIsRefusedAsOneItCannotBuild)
{
    ASSERT_EQ(CatAddUnbuiltBike("copy999"), 0);
    gNet.console.clear();
    EXPECT_EQ(Connect(11, {1, "Ann", "Copy999"}), SRV_REFUSE_BIKE_NOT_BUILT);
    EXPECT_EQ(Row(11), nullptr);
    ASSERT_FALSE(gNet.console.empty());
    EXPECT_EQ(gNet.console[0].rfind("Refused: Ann GUID: A00000000000000001 - bike \"Copy999\" cannot be built from "
                                    "the server's files (the log names why) - ",
                                    0),
              0u)
        << gNet.console[0];
    ASSERT_EQ(Connect(12, {3, "Sam", nullptr}), 0);
    Request(gNet.change, {3, "Sam", "copy999"});
    EXPECT_EQ(SrvOnSpectatorJoin(12, 0), SRV_REFUSE_BIKE_NOT_BUILT);
    EXPECT_EQ(Row(12)->spectator, 1);
    // A bike no catalogue ever saw stays unknown.
    EXPECT_EQ(Connect(13, {4, "Cy", "nobike"}), SRV_REFUSE_BIKE_UNKNOWN);
    CatFreeBikes();
}

TEST_F(SrvClientsTest, ResumedEntryTakesItsReservedNumberAndWear)
{
    gSrvDedicated = 1;
    gSrvResume.count = 1;
    ResumeEntry& e = gSrvResume.entries[0];
    e.userId[0] = 4;
    e.userId[8] = 0xA0;
    e.raceNumber = 42;
    std::strcpy(e.name, "Saved Name");
    std::strcpy(e.bikeId, "demo1000");
    e.rearSetCount = 1;
    std::strcpy(e.rearSets[0].name, "medium");
    e.rearSets[0].wear[0] = 9;
    // The event start reserves the resumed riders' numbers in the race model.
    gRaceSrv.resume.reservedCount = 1;
    gRaceSrv.resume.reservedNumbers[0] = 42;
    ASSERT_EQ(Connect(11, {4, "Fresh", "demo1000"}), 0);
    const ServerClient* row = Row(11);
    EXPECT_EQ(row->raceNumber, 42);
    EXPECT_STREQ(row->name, "Saved Name");
    EXPECT_EQ(row->rearTyreSets[0].wear[0], 9);
}

// One allowed bike missing and one of another version: two class-18 rows,
// the client does not enter, and the console names him and the first bike
// once, however often he is held back.
TEST_F(SrvClientsTest, BikeListReportsMissingAndChangedBikes)
{
    auto buffer = [](const char* name, int checksum) {
        std::vector<uint8_t> b(name, name + std::strlen(name));
        b.push_back('\n');
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(checksum) >> (8 * i)));
        b.push_back(1);
        b.push_back(0);
        return b;
    };
    ASSERT_EQ(Connect(11, {1, "Ann", "demo1000"}), 0);
    const int number = Row(11)->raceNumber;
    gNet.console.clear();
    gNet.bikeBuffers = {buffer("demo1000", 999), buffer("vintage", 50), {'x'}};
    EXPECT_EQ(SrvOnClientBikeList(11, 0), 1);
    ASSERT_EQ(gNet.console.size(), 1u);
    EXPECT_EQ(gNet.console[0].rfind("Refused to enter: " + std::to_string(number) + " Ann GUID: ", 0), 0u)
        << gNet.console[0];
    EXPECT_NE(gNet.console[0].find(" - another copy of the bike \"demo1000\" and 1 more of the event's bikes - ["),
              std::string::npos)
        << gNet.console[0];
    ASSERT_EQ(gNet.sent.size(), 2u);
    for (const auto& m : gNet.sent)
        ASSERT_EQ(m.size(), 40u);
    EXPECT_EQ(gNet.sent[0][0], 2); // demo1000 differs
    EXPECT_STREQ(reinterpret_cast<const char*>(&gNet.sent[0][4]), "demo1000");
    EXPECT_EQ(gNet.sent[0][36], 3);
    EXPECT_EQ(gNet.sent[1][0], 3); // demo600 missing
    EXPECT_STREQ(reinterpret_cast<const char*>(&gNet.sent[1][4]), "demo600");
    EXPECT_EQ(SrvOnClientBikeList(11, 0), 1);
    EXPECT_EQ(gNet.console.size(), 1u);

    gNet.sent.clear();
    gNet.bikeBuffers = {buffer("demo1000", 1000), buffer("demo600", 600)};
    EXPECT_EQ(SrvOnClientBikeList(11, 0), 0);
    EXPECT_TRUE(gNet.sent.empty());
    const FakeCall* stall = FakeEngineLastCall(EC_NET_SERVER_BROADCAST_GAME_MESSAGE);
    ASSERT_NE(stall, nullptr);
    EXPECT_EQ(stall->slots[0].i, 12);
}

TEST_F(SrvClientsTest, BannedDepartureDisqualifiesFirst)
{
    ASSERT_EQ(Connect(11, {1, "Ann", "demo1000"}), 0);
    const int number = Row(11)->raceNumber;
    const int entity = Row(11)->entityKey;
    EXPECT_EQ(SrvOnClientDisconnect(11, NET_DROP_BANNED), 0);
    EXPECT_EQ(gSrvClients[0].state, SRV_CLIENT_BANNED);
    const FakeCall* destroyed = FakeEngineLastCall(EC_NET_SERVER_DESTROY_ENTITY);
    ASSERT_NE(destroyed, nullptr);
    EXPECT_EQ(destroyed->slots[0].i, entity);
    EXPECT_EQ(gNet.console[gNet.console.size() - 2].rfind("Disconnection: " + std::to_string(number) + " Ann - [", 0),
              0u);
}

} // namespace

namespace {

// The race event takes no new entry once the race is on: the rider comes in
// as a spectator, without an entity, and counts among the spectators.
TEST_F(SrvClientsTest, ClosedRaceMakesASpectator)
{
    gRaceSrv.header.kind = RACE_KIND_RACE_WEEKEND;
    gRaceSrv.currentSession = RACE_SESSION_RACE;
    ASSERT_EQ(Connect(11, {1, "Ann", "demo1000"}), 0);
    const ServerClient* row = Row(11);
    EXPECT_EQ(row->spectator, 1);
    EXPECT_EQ(row->entityKey, 0);
    EXPECT_EQ(row->remoteBike, 0);
    EXPECT_EQ(gNet.published[292], 1);
    EXPECT_EQ(gNet.checks[0], 1);
    EXPECT_EQ(gNet.console.back(), "Clients: 0 (1)");
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_ALLOC_ENTITY), 0);

    // Asking to ride now is refused 7 and leaves the spectator as he was.
    Request(gNet.change, {1, "Ann", "demo1000"});
    EXPECT_EQ(SrvOnSpectatorJoin(11, 0), SRV_REFUSE_RACE_STARTED);
    EXPECT_EQ(Row(11)->spectator, 1);
}

} // namespace

namespace {

// A rider whose entry the race model keeps (here a reserved number) holds
// results: his row is never handed to a newcomer.
TEST_F(SrvClientsTest, RowsWithResultsAreNotReused)
{
    gSrvDedicated = 1;
    gSrvResume.count = 1;
    gSrvResume.entries[0].userId[0] = 250;
    gSrvResume.entries[0].userId[8] = 0xA0;
    gSrvResume.entries[0].raceNumber = 42;
    std::strcpy(gSrvResume.entries[0].bikeId, "demo1000");
    gRaceSrv.resume.reservedCount = 1;
    gRaceSrv.resume.reservedNumbers[0] = 42;
    ASSERT_EQ(Connect(99, {250, "Kept", "demo1000"}), 0);
    for (int i = 1; i < SRV_CLIENTS_MAX; ++i)
        ASSERT_EQ(Connect(100 + i, {static_cast<uint8_t>(i), "S", nullptr}), 0) << i;
    SrvOnClientDisconnect(99, 0);
    EXPECT_EQ(gSrvClients[0].raceNumber, 42);
    EXPECT_EQ(Connect(300, {251, "Late", nullptr}), SRV_REFUSE_NO_ROW);
    SrvOnClientDisconnect(100 + 60, 0);
    ASSERT_EQ(Connect(301, {252, "New", nullptr}), 0);
    EXPECT_EQ(RowIndex(Row(301)), 60);
    EXPECT_EQ(gSrvClients[0].inUse, 1);
    EXPECT_EQ(gSrvClients[0].userId[0], 250);
    EXPECT_EQ(gSrvClients[0].state, SRV_CLIENT_LEFT);
}

// Fifty riders who set a lap and left hold the event's entries for its
// results: a newcomer is answered as by a full server, and the console says
// why. Riders who leave without a lap free theirs: made-up ids riding
// through practice never lock newcomers out. A returning rider still gets in.
TEST_F(SrvClientsTest, AFullEventRefusesNewcomersAsFull)
{
    gRaceSrv.header.kind = RACE_KIND_RACE_WEEKEND;
    gRaceSrv.currentSession = RACE_SESSION_PRACTICE;
    gRaceSrv.sessions[RACE_SESSION_PRACTICE].active = 1;
    gRaceSrv.stallCount = RACE_MAX_ENTRIES;
    // Made-up ids: in and out with a lap in progress, twice over the entries.
    for (int i = 0; i < 2 * RACE_MAX_ENTRIES; ++i) {
        ASSERT_EQ(Connect(100 + i, {static_cast<uint8_t>(i + 1), "Made", "demo1000"}), 0) << i;
        ASSERT_EQ(RaceSetLapSpeed(&gRaceSrv, Row(100 + i)->raceNumber, RACE_SESSION_PRACTICE, 50.0f), 0);
        SrvOnClientDisconnect(100 + i, 0);
    }
    int entries = -1;
    RaceSrvGetEntryCount(&entries);
    EXPECT_EQ(entries, 0);
    // Fifty who set a lap.
    for (int i = 0; i < RACE_MAX_ENTRIES; ++i) {
        ASSERT_EQ(Connect(300 + i, {static_cast<uint8_t>(i + 1), "Lapper", "demo1000"}), 0) << i;
        ASSERT_EQ(RaceAddLap(&gRaceSrv, Row(300 + i)->raceNumber, RACE_SESSION_PRACTICE, 90.0f, 90.0f, 0), 0);
        SrvOnClientDisconnect(300 + i, 0);
    }
    RaceSrvGetEntryCount(&entries);
    EXPECT_EQ(entries, RACE_MAX_ENTRIES);
    gNet.console.clear();
    EXPECT_EQ(Connect(400, {200, "Late", "demo1000"}), SRV_REFUSE_FULL);
    EXPECT_EQ(SRV_REFUSE_FULL, NET_GAME_VERDICT_FULL);
    EXPECT_EQ(Row(400), nullptr);
    ASSERT_EQ(gNet.console.size(), 1u);
    EXPECT_EQ(gNet.console[0].rfind("Refused: Late GUID: A000000000000000C8 - the event's 50 entries are all held", 0),
              0u)
        << gNet.console[0];
    // His request sent again for 10 s is refused every time, in no new line.
    for (int t = 5; t < 10000; t += 5) {
        gSrvEventState.serverTime = t;
        ASSERT_EQ(Connect(1000 + t, {200, "Late", "demo1000"}), SRV_REFUSE_FULL) << t;
    }
    EXPECT_EQ(gNet.console.size(), 1u);
    // A returning rider takes his own entry again.
    EXPECT_EQ(Connect(401, {7, "Lapper", "demo1000"}), 0);
}

} // namespace

namespace {

// The network layer's commands reach the handlers through GameEntry.
TEST_F(SrvClientsTest, CommandsReachTheHandlers)
{
    SrvBindEntries();
    Request(gNet.data, {1, "Ann", "nobike"});
    EXPECT_EQ(GameEntry(GE_SRV_CLIENT_CONNECT, 11, 0), SRV_REFUSE_BIKE_UNKNOWN);
    Request(gNet.data, {1, "Ann", "demo1000"});
    EXPECT_EQ(GameEntry(GE_SRV_CLIENT_CONNECT, 11, 0), 0);
    EXPECT_EQ(GameEntry(GE_SRV_CLIENT_BIKES, 11, 0), 1); // reported no bikes
    EXPECT_EQ(GameEntry(GE_SRV_SPECTATOR_JOIN, 11, 0), SRV_REFUSE_ERROR);
    EXPECT_EQ(GameEntry(GE_SRV_CLIENT_DISCONNECT, 11, NET_DROP_BANNED), 0);
    EXPECT_EQ(Row(11)->state, SRV_CLIENT_BANNED);
    for (int command : {GE_SRV_CLIENT_CONNECT, GE_SRV_CLIENT_BIKES, GE_SRV_CLIENT_DISCONNECT, GE_SRV_SPECTATOR_JOIN})
        GameEntryBind(command, nullptr);
}

} // namespace

namespace {

// The demo content's own catalogue: the demo bike is admitted and its
// checksum is what the client must report; a client reporting it enters.
TEST_F(SrvClientsTest, DemoCatalogueAdmitsTheDemoBike)
{
    CatArrayFree(&gBikes);
    char tmpl[] = "/tmp/morvale_srv_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::filesystem::path dir = tmpl;
    for (const char* part : {"bikes", "tyres", "rider"})
        std::filesystem::copy(std::filesystem::path(MORVALE_SOURCE_DIR) / "data" / part, dir / part,
                              std::filesystem::copy_options::recursive);
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    gGameFolders.modsDir[0] = '\0';
    gGameFolders.cacheDir[0] = '\0';
    FakeEnginePassThroughFiles();
    FakeEnginePassThrough(EC_BIKE_FILES_CHECKSUM);
    FakeEngineSetHandler(EC_BIKE_READ_DATA_IDS, nullptr);
    FakeEnginePassThrough(EC_BIKE_READ_DATA_IDS);
    CatBuildTyres();
    CatBuildRiderSets();
    ASSERT_EQ(CatBuildBikes(), 0);
    int demo = -1;
    ASSERT_EQ(CatFindBike(&demo, "demo1000"), 0);
    std::strcpy(gSrvEvent.categoryList, "");
    // The file name lives in the caller's frame: it is read during the call.
    static std::string loadedFile;
    loadedFile.clear();
    FakeEngineSetHandler(EC_BIKE_STANDALONE_LOAD, [](const FakeCall* call) {
        loadedFile = static_cast<const char*>(call->slots[1].p);
        return 0;
    });

    ASSERT_EQ(Connect(11, {1, "Ann", "Demo1000"}), 0);
    const ServerClient* row = Row(11);
    EXPECT_STREQ(row->bikeId, "demo1000");
    EXPECT_EQ(row->bikeChecksum, gBikes.items[demo].checksumAll);
    EXPECT_NE(row->bikeChecksum, 0);
    EXPECT_EQ(loadedFile, "bikes\\demo1000\\demo1000.cfg");

    std::vector<uint8_t> report = {'d', 'e', 'm', 'o', '1', '0', '0', '0', '\n'};
    for (int i = 0; i < 4; ++i)
        report.push_back(static_cast<uint8_t>(static_cast<uint32_t>(row->bikeChecksum) >> (8 * i)));
    report.push_back(0);
    report.push_back(0);
    gNet.bikeBuffers = {report};
    EXPECT_EQ(SrvOnClientBikeList(11, 0), 0);
    EXPECT_TRUE(gNet.sent.empty());

    CatFreeBikes();
    CatFreeTyres();
    CatFreeRiderSets();
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

} // namespace
