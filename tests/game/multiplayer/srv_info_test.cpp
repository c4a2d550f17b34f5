// The server's three descriptions as bytes computed by hand, the rider ids
// that follow admissions and departures, the entry colours' luminance and
// the console clock's form.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/multiplayer/srv_clients.h"
#include "game/race/race_event.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

std::vector<uint8_t> gServerData, gServerInfo, gHostData;

// Keeps a copy of the last buffer published: assign replaces what an earlier call left, so a test
// can publish again and look at the new bytes alone.
int Keep(std::vector<uint8_t>* into, const FakeCall* c)
{
    const uint8_t* p = static_cast<const uint8_t*>(c->slots[0].p);
    into->assign(p, p + c->slots[1].i);
    return 0;
}

class SrvInfoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngineStart();
        FakeEngineSetHandler(EC_NET_SERVER_SET_SERVER_DATA, [](const FakeCall* c) { return Keep(&gServerData, c); });
        FakeEngineSetHandler(EC_NET_SERVER_SET_SERVER_INFO, [](const FakeCall* c) { return Keep(&gServerInfo, c); });
        FakeEngineSetHandler(EC_NET_SERVER_SET_HOST_DATA, [](const FakeCall* c) { return Keep(&gHostData, c); });
        // The three checksums are 0x100, 0x200 and 0x300, whose low byte is zero. The
        // linesChecksum of 5 then shows in the third one, which is sent as 0x305.
        FakeEngineSetHandler(EC_PHY_TRACK_GET_CHECKSUMS, [](const FakeCall* c) {
            for (int i = 1; i <= 3; ++i)
                *static_cast<int*>(const_cast<void*>(c->slots[i].p)) = i * 0x100;
            return 0;
        });
        SrvClearClients();
        gSrvEvent = EventSettings{};
        std::strcpy(gSrvEvent.trackId, "park");
        std::strcpy(gSrvEvent.layoutId, "short");
        std::strcpy(gSrvEvent.trackPaint, "dusk");
        std::strcpy(gSrvEvent.categoryList, "Sport");
        std::strcpy(gSrvEvent.allowedBikes, "demo1000");
        gSrvEvent.damage = 1;
        gSrvEvent.realisticWeather = 1;
        gSrvEvent.fixedCondition = 2;
        gSrvEvent.noAids = 1;
        gSrvEvent.eventKind = 1;
        gSrvEvent.practiceMinutes = 20;
        gSrvEvent.qualifyMinutes = 300; // 255 in the host data
        gSrvEvent.warmupMinutes = 5;
        gSrvEvent.sightingLap = 1;
        gSrvEvent.warmupLap = 1;
        gSrvEvent.raceLength = 12;
        gSrvEvent.raceLengthInLaps = 1;
        gSrvDedicated = 1;
        gRaceSrv.linesChecksum = 5;
        gRaceSrv.currentSession = 2;
    }
    void TearDown() override
    {
        gRaceSrv.linesChecksum = 0;
        gRaceSrv.currentSession = 0;
        FakeEngineStop();
    }
    // A row with an id whose first and last of nine bytes are set. The last byte keeps the id from
    // being all zero even when the first is 0.
    static void Rider(int row, uint8_t id, int state = SRV_CLIENT_CONNECTED, int spectator = 0)
    {
        ServerClient& c = gSrvClients[row];
        c.inUse = 1;
        c.state = state;
        c.spectator = spectator;
        c.secondId[0] = id;
        c.secondId[8] = 0x99;
    }
};

// Joins the pieces. Those with zero bytes inside are built with an explicit length, since a plain
// literal would end at the first zero.
std::vector<uint8_t> Bytes(std::initializer_list<std::string> parts)
{
    std::vector<uint8_t> out;
    for (const std::string& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Five rows are filled and two reach the server info: a rider who left, a spectator and a rider
// whose nine id bytes are zero are passed over.
TEST_F(SrvInfoTest, ThreeBlobsByHand)
{
    Rider(0, 1);
    Rider(3, 2);
    Rider(4, 3, SRV_CLIENT_LEFT);
    Rider(5, 4, SRV_CLIENT_CONNECTED, 1);
    Rider(6, 0); // no second id
    gSrvClients[6].secondId[8] = 0;
    ASSERT_EQ(SrvPublishServerInfo(), 0);

    ASSERT_EQ(gServerData.size(), 324u);
    // The first three texts have 32 bytes, the two lists 100, and the numbers four each from
    // offset 296. Bytes not set here must be zero: beside realistic weather the fixedCondition of
    // 2 does not appear in this blob.
    std::vector<uint8_t> data(324, 0);
    std::memcpy(&data[0], "park", 4);
    std::memcpy(&data[32], "short", 5);
    std::memcpy(&data[64], "dusk", 4);
    std::memcpy(&data[96], "Sport", 5);
    std::memcpy(&data[196], "demo1000", 8);
    data[296] = 1; // damage
    data[304] = 1; // realistic weather
    data[312] = 1; // no aids
    data[320] = 1; // event kind
    EXPECT_EQ(gServerData, data);

    const std::string id1("\x01\0\0\0\0\0\0\0\x99", 9), id2("\x02\0\0\0\0\0\0\0\x99", 9);
    // Track and layout, three checksums, the rider count and then nine bytes for an id.
    EXPECT_EQ(gServerInfo, Bytes({"park\nshort\n", std::string("\x00\x01\0\0", 4), std::string("\x00\x02\0\0", 4),
                                  std::string("\x05\x03\0\0", 4), std::string("\x02\0\0\0", 4), id1, id2}));

    // 28 bytes of texts and flags, then 20 minutes of practice, 300 held at 255, 5 of warm-up, 3
    // for both extra laps, the race length 12, 1 for laps and the current session 2.
    const std::vector<uint8_t> host =
        Bytes({std::string("\x01park\0short\0Sport\0demo1000\0\x01", 28),
               std::string("\x14\xFF\x05\x03\x0C\x01\x02", 7), std::string("\x01\x02\x00\x01\x00", 5)});
    EXPECT_EQ(gHostData, host);
}

TEST_F(SrvInfoTest, QuickRaceAndTestingDayHostData)
{
    gSrvEvent.quickRace = 1;
    SrvPublishServerInfo();
    ASSERT_EQ(gHostData.size(), 40u);
    // Practice and warm-up minutes 0, the sighting-lap bit never set.
    EXPECT_EQ(std::vector<uint8_t>(gHostData.begin() + 28, gHostData.begin() + 35),
              std::vector<uint8_t>({0, 0xFF, 0, 1, 0x0C, 1, 2}));
    // A testing day has the kind byte 0 at index 27 and, instead of the seven bytes of a weekend,
    // just the session: 40 - 6 = 34.
    gSrvEvent.eventKind = 0;
    gRaceSrv.currentSession = 1;
    SrvPublishServerInfo();
    ASSERT_EQ(gHostData.size(), 34u);
    EXPECT_EQ(gHostData[27], 0);
    EXPECT_EQ(gHostData[28], 1);
}

// A session longer than its byte holds is listed at 255 minutes (or laps,
// or percent), never wrapped to a short one.
TEST_F(SrvInfoTest, LongSessionsAreHeldAt255InTheHostData)
{
    const struct {
        int value;
        uint8_t sent;
    } cases[] = {{0, 0}, {254, 254}, {255, 255}, {256, 255}, {300, 255}, {511, 255}, {INT_MAX, 255}};
    // Cut to a byte, 256 would read 0 and 300 would read 44. The values 254 and 255 show that the
    // limit starts no earlier.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        gSrvEvent.quickRace = 0;
        gSrvEvent.practiceMinutes = gSrvEvent.qualifyMinutes = gSrvEvent.warmupMinutes = c.value;
        gSrvEvent.raceLength = c.value;
        SrvPublishServerInfo();
        ASSERT_EQ(gHostData.size(), 40u);
        EXPECT_EQ(std::vector<uint8_t>(gHostData.begin() + 28, gHostData.begin() + 35),
                  std::vector<uint8_t>({c.sent, c.sent, c.sent, 3, c.sent, 1, 2}));
        gSrvEvent.quickRace = 1;
        SrvPublishServerInfo();
        ASSERT_EQ(gHostData.size(), 40u);
        EXPECT_EQ(std::vector<uint8_t>(gHostData.begin() + 28, gHostData.begin() + 35),
                  std::vector<uint8_t>({0, c.sent, 0, 1, c.sent, 1, 2}));
    }
}

// Each connected rider adds nine bytes; the count holds the ids written
// when they run past the 300 bytes.
TEST_F(SrvInfoTest, RiderIdsFollowTheTableAndStayWithinTheBlob)
{
    SrvPublishServerInfo();
    const size_t empty = gServerInfo.size();
    Rider(0, 1);
    SrvPublishServerInfo();
    EXPECT_EQ(gServerInfo.size(), empty + 9);
    gSrvClients[0].state = SRV_CLIENT_LEFT;
    SrvPublishServerInfo();
    EXPECT_EQ(gServerInfo.size(), empty);
    for (int i = 0; i < SRV_CLIENTS_MAX; ++i)
        Rider(i, static_cast<uint8_t>(i + 1));
    SrvPublishServerInfo();
    ASSERT_LE(gServerInfo.size(), 300u);
    // Without riders the blob has 11 bytes of names, 12 of checksums and 4 of count, 27 in all.
    // That leaves (300 - 27) / 9 = 30 whole ids, and the count's low byte, four before the first
    // id, must say 30 as well.
    const int written = static_cast<int>((gServerInfo.size() - empty) / 9);
    EXPECT_EQ(gServerInfo[empty - 4], written);
    EXPECT_EQ(written, (300 - static_cast<int>(empty)) / 9);
}

TEST_F(SrvInfoTest, EntryColoursHaveTheirLuminance)
{
    FakeEnginePassThrough(EC_MTH_RANDOM_UNIT);
    for (float l : {0.7f, 0.85f, 1.0f}) {
        for (int i = 0; i < 200; ++i) {
            const uint32_t c = SrvRandomEntryColour(l);
            EXPECT_EQ(c >> 24, 0xFFu);
            // The lowest byte is red, then green, then blue, with the usual luma weights. Rounding
            // a channel to a byte stays inside the tolerance of 0.01, since one step is 1 / 255,
            // about 0.004.
            const float y = (0.299f * (c & 0xFF) + 0.587f * ((c >> 8) & 0xFF) + 0.114f * ((c >> 16) & 0xFF)) / 255.0f;
            EXPECT_NEAR(y, l, 0.01f) << std::hex << c;
        }
    }
}

TEST_F(SrvInfoTest, ClockForm)
{
    int hour = -1, minute = -1, day = -1, month = -1;
    char end = 0;
    const std::string text = CliFormatClock();
    ASSERT_EQ(std::sscanf(text.c_str(), "[%d:%d %d/%d%c", &hour, &minute, &day, &month, &end), 5) << text;
    EXPECT_EQ(end, ']');
    EXPECT_TRUE(hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && day >= 1 && day <= 31 && month >= 1 &&
                month <= 12)
        << text;
    // The %d above would take a single digit for the minutes, so their width is checked apart:
    // three places after the colon must be the space.
    EXPECT_EQ(text[text.find(':') + 3], ' ') << "minutes in two digits";
}

} // namespace
