/*
 * Checks the helpers that the catalogues share: slash-separated lists, the sort, and the usage
 * counts kept in cache/usage.ini. The list and sort tests call plain functions. The usage tests
 * build catalogues from small folder trees, which reads the counts, change them in the items and
 * free the catalogues, which writes them back. A second build then shows what the file kept.
 */
#include "game/shell/catalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game/shell/cat_rider.h"
#include "interface/engine_call.h"
#include "tests/game/shell/catalogue_fixture.h"

namespace {

TEST(CatalogueList, ContainsSplitsAtEverySlash)
{
    struct Case {
        const char* list;
        const char* name;
        int result;
    };
    const Case cases[] = {
        {"", "anything", 0},
        {"", "", 0},
        {"a/b", "B", 0},
        {"a/b", "c", 1},
        {"a/b", "", 1},
        {"a/", "", 1},   // a trailing slash adds no item
        {"a//b", "", 0}, // two slashes enclose an empty item
        {"/", "", 0},
        {"superbike", "SuperBike", 0},
        {"superbike", "super", 1},
        {"[x]/a", "{X}", 1}, // only A-Z fold
        // An item longer than a name field names nothing.
        {"abcdefghijklmnopqrstuvwxyz012345/b", "abcdefghijklmnopqrstuvwxyz012345", 1},
        {"abcdefghijklmnopqrstuvwxyz01234/b", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CatListContains(c.list, c.name), c.result) << "'" << c.list << "' '" << c.name << "'";
}

TEST(CatalogueList, DisplayTextJoinsWithCommas)
{
    struct Case {
        const char* list;
        int size;
        const char* text;
    };
    const Case cases[] = {
        {"a/b", 64, "a, b"},
        {"", 64, ""},
        {"a/", 64, "a"},
        {"a//b", 64, "a, , b"},
        {"superbike/supersport/open", 64, "superbike, supersport, open"},
        {"abcdefghijklmnopqrstuvwxyz012345/b", 64, "b"},
        {"superbike/supersport", 12, "superbike, "}, // cut to the buffer
        {"superbike/supersport", 1, ""},
    };
    for (const Case& c : cases) {
        char text[80];
        // The array is longer than the largest size passed, 64, and filled with 'x', so the
        // character at text[c.size] shows whether the call wrote one place too far.
        std::memset(text, 'x', sizeof(text));
        EXPECT_EQ(CatListToDisplayText(c.list, text, c.size), 0);
        EXPECT_STREQ(text, c.text) << c.list;
        EXPECT_EQ(text[c.size], 'x') << "wrote past the buffer for " << c.list;
    }
}

struct Named {
    char name[8];
    // Index before the sort; it tells apart items whose names compare equal.
    int origin;
};

TEST(CatalogueSort, ExchangeLoopDecidesEqualNames)
{
    const auto greater = [](const Named& x, const Named& y) { return StrICmp1252(x.name, y.name) > 0; };
    // "b" and "B" are equal to the comparison; the exchange of "b" with "a"
    // puts "b" behind "B", which a stable sort would not.
    Named items[] = {{"b", 0}, {"B", 1}, {"a", 2}, {"Z", 3}};
    CatSort(items, 4, greater);
    // The order reads a, B, b, Z. Swapping the first item, "b", with "a" moves it to the third
    // place, behind "B", and nothing later swaps two equal names back.
    const int expected[] = {2, 1, 0, 3};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(items[i].origin, expected[i]) << i;
    // The underscore lies between 'Z' and 'a': folded letters come after it.
    Named under[] = {{"Alpha", 0}, {"_under", 1}};
    // This depends on folding to lower case: '_' is 0x5F, below 'a' at 0x61 but above 'A' at 0x41,
    // so folding to capitals would turn the pair round.
    CatSort(under, 2, greater);
    EXPECT_EQ(under[0].origin, 1);
}

class CatalogueUsage : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        Put("rider/helmets/open/open.ini", "[info]\nname=Open face\n");
        Put("rider/helmets/full/full.ini", "[info]\nname=Full face\n");
        Put("rider/riders/racer/racer.ini", "[info]\nname=Racer\n[data]\ntype=standard\n");
        Put("rider/animations/tuck/tuck.ini", "[info]\nname=Tucked\n[data]\nrider_type=standard\n");
        // One section per catalogue, with folder names as keys. FULL differs in case from its
        // folder, and "gone" has no folder at all.
        Put("cache/usage.ini", "[helmet]\nopen=3\nFULL=0\ngone=9\n[rider]\nracer=5\n[animation]\ntuck=2\n");
        // Has to follow the base SetUp, which empties cacheDir.
        StrCopy(gGameFolders.cacheDir, sizeof(gGameFolders.cacheDir), "cache/");
    }
    int Usage(const CatArray<HelmetInfo>& cat, const char* folder)
    {
        int index = -1;
        EXPECT_EQ(CatArrayFind(cat, &HelmetInfo::folder, &index, folder), 0) << folder;
        // EXPECT_EQ does not stop the test, so a missing folder yields -1 here instead of indexing
        // the array with it.
        return index < 0 ? -1 : cat.items[index].usage;
    }
};

TEST_F(CatalogueUsage, CountsRoundTripAndZeroKeepsTheOldKey)
{
    CatBuildHelmets();
    CatBuildRiderModels();
    CatBuildAnimations();
    ASSERT_EQ(gHelmets.count, 2);
    EXPECT_EQ(Usage(gHelmets, "open"), 3);
    EXPECT_EQ(Usage(gHelmets, "full"), 0); // the key matches whatever its case
    EXPECT_EQ(gRiderModels.items[0].usage, 5);
    EXPECT_EQ(gAnimations.items[0].usage, 2);
    ASSERT_NE(gHelmetOrder, nullptr);

    int open = 0;
    ASSERT_EQ(CatFindHelmet(&open, "open"), 0);
    gHelmets.items[open].usage = 0; // not written: the file's 3 stays
    // With exactly two helmets, 1 - open is the index of the other one, "full".
    gHelmets.items[1 - open].usage = 7;
    gRiderModels.items[0].usage = 6;
    CatFreeHelmets();
    CatFreeRiderModels();
    CatFreeAnimations();
    EXPECT_EQ(gHelmets.count, 0);
    EXPECT_EQ(gHelmetOrder, nullptr);

    CatBuildHelmets();
    CatBuildRiderModels();
    CatBuildAnimations();
    EXPECT_EQ(Usage(gHelmets, "open"), 3);
    EXPECT_EQ(Usage(gHelmets, "full"), 7);
    EXPECT_EQ(gRiderModels.items[0].usage, 6);
    EXPECT_EQ(gAnimations.items[0].usage, 2);
    const std::string text = Read("cache/usage.ini");
    // Writing the counts changes single keys and keeps the rest, so the entry without a folder
    // survives.
    EXPECT_NE(text.find("gone=9"), std::string::npos) << text;
    CatFreeHelmets();
    CatFreeRiderModels();
    CatFreeAnimations();
}

TEST_F(CatalogueUsage, MissingFileGivesZero)
{
    std::remove("cache/usage.ini");
    CatBuildHelmets();
    EXPECT_EQ(gHelmets.items[0].usage, 0);
    EXPECT_EQ(gHelmets.items[1].usage, 0);
    CatFreeHelmets();
    EXPECT_EQ(Read("cache/usage.ini"), "<missing>"); // nothing used, nothing written
}

TEST_F(CatalogueUsage, DedicatedServerNeitherReadsNorWrites)
{
    gGameRun.dedicated = 1;
    const std::string before = Read("cache/usage.ini");
    CatBuildHelmets();
    EXPECT_EQ(gHelmets.items[0].usage, 0);
    EXPECT_EQ(gHelmets.items[1].usage, 0);
    // A count other than zero is what a normal free writes back, so the unchanged file shows that
    // the dedicated flag held it off.
    gHelmets.items[0].usage = 4;
    CatFreeHelmets();
    EXPECT_EQ(FakeEngineCountOf(EC_INI_READ_INT), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_INI_WRITE_INT), 0);
    EXPECT_EQ(Read("cache/usage.ini"), before);
}

} // namespace
