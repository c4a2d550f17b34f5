/*
 * Checks which pit stands the catalogue takes from their ini files and what it stores for each.
 * Height is required, and the type decides whether a front height is required as well or ignored.
 * Each test writes the files, builds the global list and looks entries up by folder name, and the
 * teardown frees that list.
 */
#include "game/shell/cat_stands.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/shell/catalogue_fixture.h"

namespace {

class StandCatalogue : public CatalogueTest {
protected:
    void TearDown() override
    {
        CatFreeStands();
        CatalogueTest::TearDown();
    }
    // The pointer leads into gStands, so it holds only until the stands are freed.
    const StandInfo* Find(const char* folder)
    {
        int index = -1;
        return CatFindStand(&index, folder) == 0 ? &gStands.items[index] : nullptr;
    }
};

TEST_F(StandCatalogue, HeightIsRequiredAndTypeOneNeedsItsFrontHeight)
{
    struct Case {
        const char* folder;
        const char* data;
        bool listed;
        int type;
        float height;
        float frontHeight;
    };
    const Case cases[] = {
        {"plain", "height=0.3", true, 0, 0.3f, 0},
        {"front", "type=1\nheight=0.3\nfront_height=0.25", true, 1, 0.3f, 0.25f},
        {"frontless", "type=1\nheight=0.3", false, 0, 0, 0},
        {"other", "type=2\nheight=0.4\nfront_height=0.9", true, 2, 0.4f, 0}, // read for type 1 only
        {"typetwo", "type=2\nheight=0.5", true, 2, 0.5f, 0},
        {"noheight", "type=0\nfront_height=0.2", false, 0, 0, 0},
    };
    for (const Case& c : cases)
        Put(std::string("misc/stands/") + c.folder + "/" + c.folder + ".ini", std::string("[data]\n") + c.data + "\n");
    ASSERT_EQ(CatBuildStands(), 0);
    EXPECT_EQ(gStands.count, 4);
    ASSERT_NE(gStandOrder, nullptr);
    // For a stand that is not listed only its absence is checked; the numbers in its row are
    // fillers.
    for (const Case& c : cases) {
        const StandInfo* stand = Find(c.folder);
        ASSERT_EQ(stand != nullptr, c.listed) << c.folder;
        if (stand == nullptr)
            continue;
        EXPECT_EQ(stand->type, c.type) << c.folder;
        EXPECT_FLOAT_EQ(stand->height, c.height) << c.folder;
        EXPECT_FLOAT_EQ(stand->frontHeight, c.frontHeight) << c.folder;
        EXPECT_EQ(stand->usage, 0);
        EXPECT_STREQ(stand->root, "");
    }
}

TEST_F(StandCatalogue, ModsRootReplacesAStandOfTheSameName)
{
    Put("misc/stands/rear/rear.ini", "[data]\nheight=0.3\n");
    UseMods();
    Put("mods/misc/stands/REAR/REAR.ini", "[data]\nheight=0.35\n");
    // A type 1 stand without front_height is left out in the mods root as well, so the count stays
    // at 1.
    Put("mods/misc/stands/bad/bad.ini", "[data]\ntype=1\nheight=0.35\n");
    ASSERT_EQ(CatBuildStands(), 0);
    ASSERT_EQ(gStands.count, 1);
    // The record of the mods root has taken the place of the first one, 0.35 for 0.3.
    EXPECT_FLOAT_EQ(gStands.items[0].height, 0.35f);
    EXPECT_EQ(std::string(gStands.items[0].root), gGameFolders.modsDir);
}

} // namespace
