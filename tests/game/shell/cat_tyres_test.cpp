/*
 * Builds the tyre catalogue from small folder trees written per test and checks which folders
 * become items, which root wins and what a failed find does. Each build fills the shared gTyres,
 * which has to be freed before the fake engine stops. The last test does the same over the shipped
 * content.
 */
#include "game/shell/cat_tyres.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/game/shell/catalogue_fixture.h"

namespace {

class TyreCatalogue : public CatalogueTest {
protected:
    void TearDown() override
    {
        CatFreeTyres();
        CatalogueTest::TearDown();
    }
};

TEST_F(TyreCatalogue, FoldersOfBothRootsTheLaterReplacing)
{
    Put("tyres/soft/soft.cfg", "");
    Put("tyres/hard/hard.cfg", "");
    MakeFolder("tyres/" + std::string(32, 'x'));
    MakeFolder("tyres/" + std::string(31, 'y'));
    ASSERT_EQ(CatBuildTyres(), 0);
    // Four folders exist but only three count: the name of 32 characters is left out, while the
    // one of 31 is kept.
    ASSERT_EQ(gTyres.count, 3);
    int before = -1;
    ASSERT_EQ(CatFindTyre(&before, "soft"), 0);

    UseMods();
    MakeFolder("mods/tyres/SOFT");
    PutArchive("mods/tyres/wet.pkz", {{"wet/wet.cfg", "x"}});
    ASSERT_EQ(CatBuildTyres(), 0);
    ASSERT_EQ(gTyres.count, 4);
    int after = -1;
    ASSERT_EQ(CatFindTyre(&after, "Soft"), 0);
    EXPECT_EQ(after, before);
    EXPECT_STREQ(gTyres.items[after].folder, "SOFT");
    EXPECT_EQ(std::string(gTyres.items[after].root), gGameFolders.modsDir);
    EXPECT_EQ(gTyres.items[after].tyreData, 0);
    EXPECT_EQ(CatFindTyre(&after, "wet"), 0);
    EXPECT_EQ(CatFindTyre(&after, std::string(31, 'y').c_str()), 0);
    int index = 7;
    EXPECT_EQ(CatFindTyre(&index, std::string(32, 'x').c_str()), 1);
    // A failed find leaves the caller's index as it was, so the 7 survives.
    EXPECT_EQ(index, 7);
}

TEST_F(TyreCatalogue, NoTyresFolderGivesAnEmptyCatalogue)
{
    EXPECT_EQ(CatBuildTyres(), 0);
    EXPECT_EQ(gTyres.count, 0);
    EXPECT_EQ(CatScanTyres(""), 1);
}

} // namespace

namespace {

TEST_F(ContentTreeTest, TyresOfTheDemoContent)
{
    EnterShippedContent();
    CatBuildTyres();
    int index = -1;
    ASSERT_EQ(CatFindTyre(&index, "demo_slicks"), 0);
    EXPECT_STREQ(gTyres.items[index].root, "");
    CatFreeTyres();
}

} // namespace
