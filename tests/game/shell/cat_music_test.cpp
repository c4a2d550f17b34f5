/*
 * Checks how the music list is built from the music folder: which files enter it, in what order,
 * and how many random draws that costs. A handler stands in for the engine's random call and deals
 * keys from a shared list, so a test sets the keys first, builds, then compares the global list
 * and the draw counter. Setup resets keys and counter, since both outlive a single test.
 */
#include "game/shell/cat_music.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "interface/engine_call.h"
#include "tests/game/shell/catalogue_fixture.h"

namespace {

// Keys the scripted generator hands out, one per draw.
std::vector<float> sKeys;
size_t sNextKey;

// Writes the next key through the pointer in slot 0. Past the end of the keys it gives 0.5 but
// still counts the draw, so a surplus draw shows in sNextKey.
int ScriptedRandomUnit(const FakeCall* call)
{
    float* out = static_cast<float*>(const_cast<void*>(call->slots[0].p));
    *out = sNextKey < sKeys.size() ? sKeys[sNextKey] : 0.5f;
    sNextKey++;
    return 0;
}

class MusicCatalogue : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        sKeys.clear();
        sNextKey = 0;
        FakeEngineSetHandler(EC_MTH_RANDOM_UNIT, ScriptedRandomUnit);
    }
    std::set<std::string> Names()
    {
        std::set<std::string> names;
        for (int i = 0; i < gMusic.count; i++)
            names.insert(gMusic.entries[i].name);
        return names;
    }
};

TEST_F(MusicCatalogue, EntriesAreShuffledByTheirDrawnKeys)
{
    Put("music/a.ogg", "");
    Put("music/b.OGG", "");
    Put("music/c.ogg", "");
    Put("music/notes.txt", "");
    // The keys go to the entries in listing order, which the folder decides;
    // equal keys show the exchange loop.
    sKeys = {0.7f, 0.2f, 0.7f};
    // A stale position, to show that the build sets it back to 0.
    gMusic.position = 2;
    ASSERT_EQ(CatBuildMusic(), 0);
    ASSERT_EQ(gMusic.count, 3);
    EXPECT_EQ(gMusic.position, 0);
    EXPECT_EQ(sNextKey, 3u);
    EXPECT_EQ(Names(), (std::set<std::string>{"a.ogg", "b.OGG", "c.ogg"}));
    EXPECT_FLOAT_EQ(gMusic.entries[0].orderKey, 0.2f);
    EXPECT_FLOAT_EQ(gMusic.entries[1].orderKey, 0.7f);
    EXPECT_FLOAT_EQ(gMusic.entries[2].orderKey, 0.7f);
}

TEST_F(MusicCatalogue, DrawsComeFromTheEngine)
{
    FakeEnginePassThrough(EC_MTH_RANDOM_UNIT);
    Put("music/only.ogg", "");
    ASSERT_EQ(CatBuildMusic(), 0);
    ASSERT_EQ(gMusic.count, 1);
    EXPECT_STREQ(gMusic.entries[0].name, "only.ogg");
    EXPECT_EQ(FakeEngineCountOf(EC_MTH_RANDOM_UNIT), 1);
    EXPECT_GE(gMusic.entries[0].orderKey, 0.0f);
    EXPECT_LE(gMusic.entries[0].orderKey, 1.0f);
}

TEST_F(MusicCatalogue, StopsAtItsHundredEntries)
{
    for (int i = 0; i < 130; i++) {
        char name[32];
        std::snprintf(name, sizeof(name), "music/track%03d.ogg", i);
        Put(name, "");
    }
    ASSERT_EQ(CatBuildMusic(), 0);
    EXPECT_EQ(gMusic.count, CAT_MUSIC_MAX);
    EXPECT_EQ(Names().size(), 100u);
    // The 30 files past the limit cost no draw.
    EXPECT_EQ(FakeEngineCountOf(EC_MTH_RANDOM_UNIT), 100);
}

TEST_F(MusicCatalogue, MissingFolderGivesAnEmptyList)
{
    // A leftover count, which a build without a music folder must bring to 0 while still returning
    // 0.
    gMusic.count = 4;
    ASSERT_EQ(CatBuildMusic(), 0);
    EXPECT_EQ(gMusic.count, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_MTH_RANDOM_UNIT), 0);
}

} // namespace
