// Rider ids from their two written forms, and the server's whitelist and
// blacklist read from real INI files.
#include "game/race/rider_lists.h"

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "game/shell/server_data.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using Id = std::array<uint8_t, RIDER_ID_SIZE>;

Id IdOf(const uint8_t* bytes)
{
    Id id;
    std::memcpy(id.data(), bytes, RIDER_ID_SIZE);
    return id;
}

} // namespace

TEST(RiderIds, GuidTextsReadMostSignificantPairFirst)
{
    struct Case {
        const char* text;
        int result;
        Id id;
    };
    const Id zero{};
    const Case cases[] = {
        {"0102030405060708FF", 0, {255, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"0102030405060708ff", 0, {255, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"ABcd", 0, {0xcd, 0xab, 0, 0, 0, 0, 0, 0, 0}},
        {"7f", 0, {0x7f, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"", 1, zero},
        {"abc", 1, zero},                  // odd length
        {"0102030405060708F", 1, zero},    // odd, 17 digits
        {"01020304050607080910", 1, zero}, // 20 digits: more than an id holds
        {"zz", 1, zero},
        {"01g2", 1, zero}, // one pair not hexadecimal rejects the whole id
        {"0x12", 1, zero},
        {"12 4", 1, zero},
    };
    for (const Case& c : cases) {
        uint8_t id[RIDER_ID_SIZE];
        std::memset(id, 0xEE, sizeof(id));
        EXPECT_EQ(EntParseGuid(id, c.text), c.result) << c.text;
        EXPECT_EQ(IdOf(id), c.id) << c.text;
    }
}

TEST(RiderIds, AccountNumbersAreLittleEndianWithAMark)
{
    struct Case {
        uint64_t account;
        Id id;
    };
    const Case cases[] = {
        {258, {2, 1, 0, 0, 0, 0, 0, 0, 255}},
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 255}},
        {76561197960287930ull, {0xBA, 0x56, 0, 0, 0x01, 0, 0x10, 0x01, 255}},
        {~0ull, {255, 255, 255, 255, 255, 255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        uint8_t id[RIDER_ID_SIZE] = {};
        EXPECT_EQ(EntIdFromSteam(id, c.account), 0);
        EXPECT_EQ(IdOf(id), c.id) << c.account;
    }
}

namespace {

class RiderLists : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        gWhitelist.count = 0;
        gServerWhitelistFile[0] = '\0';
        gServerBlacklistFile[0] = '\0';
    }
    void TearDown() override
    {
        MemFailAfter(-1);
        EntFreeBlacklist();
        gWhitelist = Whitelist{};
        gServerWhitelistFile[0] = '\0';
        gServerBlacklistFile[0] = '\0';
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    static void UseWhitelist(const std::string& text)
    {
        Write("white list.ini", text);
        StrCopy(gServerWhitelistFile, sizeof(gServerWhitelistFile), "white list.ini");
    }
    static void UseBlacklist(const std::string& text)
    {
        Write("black.ini", text);
        StrCopy(gServerBlacklistFile, sizeof(gServerBlacklistFile), "black.ini");
    }
    // The ids of the blacklist by their first byte.
    static std::string FirstBytes()
    {
        std::string out;
        for (int i = 0; i < gBlacklist.count; i++)
            out += std::to_string(gBlacklist.ids[i][0]) + (gBlacklist.ids[i][8] == 255 ? "s " : " ");
        return out;
    }
};

} // namespace

TEST_F(RiderLists, WhitelistRowsComeFromNumberedSectionsWithGaps)
{
    const std::string longName(40, 'n');
    UseWhitelist("[entry0]\nguid=0A\nrace_number=7\nname=" + longName +
                 "\nname_prefix=Dr\nbike_id=DEMO1000\nspectator=1\nextra=0123456789abcdefghij\n"
                 "[entry3]\nguid=ABC\nsteamid=258\n"        // odd guid: steamid instead
                 "[entry4]\nguid=0G\nsteamid=259\n"         // non-hex guid: steamid instead
                 "[entry5]\nsteamid= 260xyz\n"              // read as "%llu" reads it
                 "[entry6]\nguid=0102030405060708090A\n"    // too long, and no steamid: no row
                 "[entry7]\nsteamid=-1\n"                   // not an account number
                 "[entry8]\nsteamid=99999999999999999999\n" // beyond 64 bits
                 "[entry9]\nname=no id\n"
                 "[entry99]\nguid=63\n"
                 "[entry100]\nguid=64\n"); // never read
    ASSERT_EQ(EntReadWhitelist(), 0);
    ASSERT_EQ(gWhitelist.count, 5);

    const WhitelistEntry& first = gWhitelist.rows[0];
    EXPECT_EQ(IdOf(first.riderId), (Id{0x0A, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(first.raceNumber, 7);
    EXPECT_EQ(std::string(first.name), longName.substr(0, 31));
    EXPECT_STREQ(first.namePrefix, "Dr");
    EXPECT_STREQ(first.bikeId, "DEMO1000");
    EXPECT_EQ(first.spectator, 1);
    EXPECT_STREQ(first.extra, "0123456789abcdefgh"); // 18 characters

    const struct {
        Id id;
    } rest[] = {
        {{2, 1, 0, 0, 0, 0, 0, 0, 255}},
        {{3, 1, 0, 0, 0, 0, 0, 0, 255}},
        {{4, 1, 0, 0, 0, 0, 0, 0, 255}},
        {{0x63, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (int i = 0; i < 4; i++) {
        const WhitelistEntry& row = gWhitelist.rows[i + 1];
        EXPECT_EQ(IdOf(row.riderId), rest[i].id) << i;
        EXPECT_EQ(row.raceNumber, -1);
        EXPECT_STREQ(row.name, "");
        EXPECT_EQ(row.spectator, 0);
    }

    // Reading again starts from an empty list; without a file named there is
    // no list and nothing is read.
    ASSERT_EQ(EntReadWhitelist(), 0);
    EXPECT_EQ(gWhitelist.count, 5);
    gServerWhitelistFile[0] = '\0';
    const int calls = FakeEngineCallCount();
    ASSERT_EQ(EntReadWhitelist(), 0);
    EXPECT_EQ(gWhitelist.count, 0);
    EXPECT_EQ(FakeEngineCallCount(), calls);
}

TEST_F(RiderLists, BlacklistReadsUpToTheFirstMissingEntry)
{
    struct Case {
        const char* text;
        const char* ids; // first bytes, "s" for an account number
    };
    const Case cases[] = {
        {"[entry1]\nguid=01\n[entry2]\nguid=02\n[entry3]\nsteamid=3\n", "1 2 3s "}, // no entry0
        {"[entry0]\nguid=00\n[entry1]\nguid=01\n[entry3]\nguid=03\n", "0 1 "},      // stops at entry2
        // An unreadable guid adds nothing, never falls back, and reading goes on.
        {"[entry0]\nguid=ABC\nsteamid=9\n[entry1]\nguid=zz\n[entry2]\nguid=02\n", "2 "},
        {"[entry0]\nsteamid=x\n[entry1]\nguid=\n[entry2]\nsteamid=7\n", "7s "},
        {"[entry0]\nname=no id\n[entry1]\nguid=01\n", "1 "},
        {"[entry2]\nguid=02\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        UseBlacklist(c.text);
        ASSERT_EQ(EntReadBlacklist(), 0);
        EXPECT_EQ(FirstBytes(), c.ids) << c.text;
    }
    gServerBlacklistFile[0] = '\0';
    ASSERT_EQ(EntReadBlacklist(), 0);
    EXPECT_EQ(gBlacklist.count, 0);
}

TEST_F(RiderLists, BlacklistGrowsByDoubling)
{
    std::string text;
    for (int n = 0; n < 25; n++) {
        char section[64];
        std::snprintf(section, sizeof(section), "[entry%d]\nguid=%02X\n", n, n);
        text += section;
    }
    UseBlacklist(text);
    ASSERT_EQ(EntReadBlacklist(), 0);
    ASSERT_EQ(gBlacklist.count, 25);
    EXPECT_EQ(gBlacklist.capacity, 40); // 10, 20, 40
    for (int i = 0; i < 25; i++)
        EXPECT_EQ(gBlacklist.ids[i][0], i);
    EntFreeBlacklist();
    EXPECT_EQ(gBlacklist.count, 0);
    EXPECT_EQ(gBlacklist.ids, nullptr);
}

namespace {

// Twelve scripted entries, answered without touching the allocator.
int TwelveEntries(const FakeCall* call)
{
    const char* section = static_cast<const char*>(call->slots[1].p);
    const char* key = static_cast<const char*>(call->slots[2].p);
    char* text = static_cast<char*>(const_cast<void*>(call->slots[3].p));
    int n = -1;
    if (std::sscanf(section, "entry%d", &n) != 1 || n >= 12 || std::strcmp(key, "guid") != 0)
        return 1;
    std::snprintf(text, static_cast<size_t>(call->slots[4].i), "%02X", n);
    return 0;
}

} // namespace

TEST_F(RiderLists, AFailedGrowthKeepsWhatWasReadAndSaysSo)
{
    FakeEngineSetHandler(EC_INI_READ_STRING, TwelveEntries);
    // The line is read while it is written: it may live on the caller's stack.
    static std::string line;
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* c) {
        line = static_cast<const char*>(c->slots[0].p);
        return 0;
    });
    StrCopy(gServerBlacklistFile, sizeof(gServerBlacklistFile), "black.ini");
    MemFailAfter(1); // room for the first ten, not for twenty
    ASSERT_EQ(EntReadBlacklist(), 0);
    MemFailAfter(-1);
    EXPECT_EQ(gBlacklist.count, 10);
    EXPECT_EQ(gBlacklist.capacity, 10);
    EXPECT_EQ(gBlacklist.ids[9][0], 9);
    EXPECT_NE(line.find("black.ini"), std::string::npos);
    EXPECT_EQ(FakeEngineCountOf(EC_SYS_LOG_WRITE), 1);
    // Read again with memory to spare: the whole list.
    ASSERT_EQ(EntReadBlacklist(), 0);
    EXPECT_EQ(gBlacklist.count, 12);
}
