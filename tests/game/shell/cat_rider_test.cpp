/*
 * Checks the catalogues of helmets, rider models, animations and rider sets, each scanned from the
 * data root and then the mods root. Helmets of the mods root replace those of the same folder
 * name, while rider models and rider sets keep both and a find gives the first. The resolve calls
 * work on the built lists and turn a wanted name into one that exists, with a result that tells a
 * match, a substitute and a failure apart. A last test runs the same builds over the demo content.
 */
#include "game/shell/cat_rider.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/game/shell/catalogue_fixture.h"

namespace {

// Leaves the [data] section out when there is no data, which gives the tests items that lack their
// required type.
std::string Named(const std::string& name, const std::string& data = "")
{
    return "[info]\nname=" + name + "\n" + (data.empty() ? "" : "[data]\n" + data + "\n");
}

class RiderCatalogue : public CatalogueTest {
protected:
    // The catalogues are globals, so they are freed here to keep entries from reaching the next
    // test.
    void TearDown() override
    {
        CatFreeHelmets();
        CatFreeRiderModels();
        CatFreeAnimations();
        CatFreeRiderSets();
        CatalogueTest::TearDown();
    }
};

TEST_F(RiderCatalogue, HelmetsOfTheModsRootReplaceInPlace)
{
    Put("rider/helmets/h1/h1.ini", Named("Helmet One"));
    Put("rider/helmets/h2/h2.ini", Named("Helmet Two"));
    // Has an [info] section but no name key, so it is left out and the count below is 2.
    Put("rider/helmets/h3/h3.ini", "[info]\ntitle=No name\n");
    ASSERT_EQ(CatBuildHelmets(), 0);
    ASSERT_EQ(gHelmets.count, 2);
    int before = -1;
    ASSERT_EQ(CatFindHelmet(&before, "H2"), 0);

    UseMods();
    // Matches h2 without regard to case. The entry keeps its index but takes the folder spelling,
    // name and root of the mods root.
    Put("mods/rider/helmets/H2/H2.ini", Named("Helmet Two Mod"));
    // Packed: an archive of the helmets folder in the data root.
    PutArchive("rider/helmets.pkz", {{"helmets/packed/packed.ini", Named("Packed Helmet")}});
    ASSERT_EQ(CatBuildHelmets(), 0);
    ASSERT_EQ(gHelmets.count, 3);
    int after = -1;
    ASSERT_EQ(CatFindHelmet(&after, "h2"), 0);
    EXPECT_EQ(after, before);
    EXPECT_STREQ(gHelmets.items[after].folder, "H2");
    EXPECT_STREQ(gHelmets.items[after].name, "Helmet Two Mod");
    EXPECT_EQ(std::string(gHelmets.items[after].root), gGameFolders.modsDir);
    int packed = -1;
    ASSERT_EQ(CatFindHelmet(&packed, "packed"), 0);
    EXPECT_STREQ(gHelmets.items[packed].name, "Packed Helmet");
    EXPECT_STREQ(gHelmets.items[packed].root, "");
}

TEST_F(RiderCatalogue, ResolvesHelmetsAndRiderModels)
{
    // Result 2 means the catalogue is empty, and the text in out stays as it was.
    char out[CAT_NAME_SIZE] = "kept";
    EXPECT_EQ(CatResolveHelmet("h1", out), 2);
    EXPECT_EQ(CatResolveRiderModel("r1", out), 2);
    EXPECT_STREQ(out, "kept");

    Put("rider/helmets/h1/h1.ini", Named("Helmet One"));
    Put("rider/riders/racer/racer.ini", Named("Racer", "type=standard"));
    UseMods();
    Put("mods/rider/riders/RACER/RACER.ini", Named("Racer Mod", "type=standard"));
    CatBuildHelmets();
    CatBuildRiderModels();

    // A match in another case gives the catalogue's own spelling back.
    EXPECT_EQ(CatResolveHelmet("H1", out), 0);
    EXPECT_STREQ(out, "h1");
    // An unknown name gives 1 and no longer 2 once there is an entry; out then holds h1, the one
    // helmet listed.
    EXPECT_EQ(CatResolveHelmet("missing", out), 1);
    EXPECT_STREQ(out, "h1");

    // Both rider models are kept; finds and resolves give the data root's.
    ASSERT_EQ(gRiderModels.count, 2);
    int index = -1;
    ASSERT_EQ(CatFindRiderModel(&index, "Racer"), 0);
    EXPECT_EQ(index, 0);
    EXPECT_STREQ(gRiderModels.items[0].name, "Racer");
    EXPECT_STREQ(gRiderModels.items[1].name, "Racer Mod");
    EXPECT_EQ(CatResolveRiderModel("RACER", out), 0);
    EXPECT_STREQ(out, "racer");
}

TEST_F(RiderCatalogue, AnimationSetsFitRiderModelsByType)
{
    // The three spellings Standard, standard and STANDARD count as one type.
    Put("rider/riders/racer/racer.ini", Named("Racer", "type=Standard"));
    Put("rider/riders/tall/tall.ini", Named("Tall", "type=long_legs"));
    Put("rider/riders/odd/odd.ini", Named("Odd", "type=nobody"));
    // Scan order decides the first fitting set: one set per root.
    Put("rider/animations/tuck/tuck.ini", Named("Tucked", "rider_type=standard"));
    UseMods();
    Put("mods/rider/animations/hang/hang.ini", Named("Hanging off", "rider_type=STANDARD"));
    Put("mods/rider/animations/stretch/stretch.ini", Named("Stretched", "rider_type=long_legs"));
    CatBuildRiderModels();
    CatBuildAnimations();
    ASSERT_EQ(gAnimations.count, 3);
    EXPECT_STREQ(gAnimations.items[0].folder, "tuck");

    struct Case {
        const char* model;
        const char* wanted;
        int result;
        const char* out;
    };
    // Result 0 is the wanted set, 1 the first set of the model's type in place of the wanted one,
    // and 2 none at all. For example, racer asking for stretch finds a set for long_legs, so it
    // gets tuck, the first of its own type.
    const Case cases[] = {
        {"racer", "HANG", 0, "hang"},  {"racer", "stretch", 1, "tuck"}, // a set of another type
        {"racer", "none", 1, "tuck"},  {"tall", "tuck", 1, "stretch"},  {"odd", "tuck", 2, "kept"}, // no set fits
        {"nobody", "tuck", 2, "kept"}, // no such rider model
    };
    for (const Case& c : cases) {
        // Filled anew for each case, so "kept" proves that a failed resolve wrote nothing.
        char out[CAT_NAME_SIZE] = "kept";
        EXPECT_EQ(CatResolveAnimation(c.model, c.wanted, out), c.result) << c.model << " " << c.wanted;
        EXPECT_STREQ(out, c.out) << c.model << " " << c.wanted;
    }
}

TEST_F(RiderCatalogue, ItemsWithoutRequiredKeysOrWithOverlongTypesAreLeftOut)
{
    // With the terminator 31 characters make 32, the longest type that is kept; one more and the
    // item is left out rather than cut short.
    const std::string type31(31, 't'), type32(32, 'u');
    Put("rider/riders/a/a.ini", Named("Fits", "type=" + type31));
    Put("rider/riders/b/b.ini", Named("Too long", "type=" + type32));
    Put("rider/riders/c/c.ini", Named("No type"));
    Put("rider/riders/d/d.ini", "[data]\ntype=standard\n");
    // Here the folder name is too long, while name and type are in order.
    Put("rider/riders/" + std::string(32, 'r') + "/" + std::string(32, 'r') + ".ini", Named("Long", "type=x"));
    Put("rider/animations/a/a.ini", Named("Fits", "rider_type=" + type31));
    Put("rider/animations/b/b.ini", Named("Too long", "rider_type=" + type32));
    Put("rider/animations/c/c.ini", "[data]\nrider_type=standard\n");
    CatBuildRiderModels();
    CatBuildAnimations();
    ASSERT_EQ(gRiderModels.count, 1);
    EXPECT_EQ(gRiderModels.items[0].type, type31);
    ASSERT_EQ(gAnimations.count, 1);
    EXPECT_EQ(gAnimations.items[0].riderType, type31);
    char out[CAT_NAME_SIZE] = "";
    // The two 31-character types match, so both sides keep the full text.
    EXPECT_EQ(CatResolveAnimation("a", "a", out), 0);
}

TEST_F(RiderCatalogue, RiderSetsAreTheCfgFilesOfBothRoots)
{
    Put("rider/standard.cfg", "");
    Put("rider/Heavy.rider.CFG", "");
    Put("rider/notes.txt", "");
    // Names follow the same limit as types: this one of 32 characters is dropped, and the next of
    // 31 is kept.
    Put("rider/" + std::string(32, 'x') + ".cfg", "");
    Put("rider/" + std::string(31, 'y') + ".cfg", "");
    UseMods();
    Put("mods/rider/STANDARD.cfg", "");
    ASSERT_EQ(CatBuildRiderSets(), 0);
    // The sets standard, Heavy.rider, the 31 y's and STANDARD of the mods root, which is added at
    // the end and does not replace the first.
    ASSERT_EQ(gRiderSets.count, 4);
    int index = -1;
    ASSERT_EQ(CatFindRiderSet(&index, "standard"), 0);
    EXPECT_STREQ(gRiderSets.items[index].root, "");
    EXPECT_EQ(gRiderSets.items[3].name, std::string("STANDARD"));
    EXPECT_EQ(gRiderSets.items[3].root, std::string(gGameFolders.modsDir));
    EXPECT_EQ(CatFindRiderSet(&index, "heavy.rider"), 0); // cut at the last '.'
    EXPECT_EQ(CatFindRiderSet(&index, std::string(31, 'y').c_str()), 0);
    EXPECT_EQ(gRiderSets.items[index].riderData, 0);
}

TEST_F(RiderCatalogue, MissingFoldersLeaveEmptyCatalogues)
{
    // A build takes a missing folder as an empty catalogue and returns 0, while a single scan
    // reports it with 1.
    EXPECT_EQ(CatBuildHelmets(), 0);
    EXPECT_EQ(CatBuildRiderModels(), 0);
    EXPECT_EQ(CatBuildAnimations(), 0);
    EXPECT_EQ(CatBuildRiderSets(), 0);
    EXPECT_EQ(gHelmets.count + gRiderModels.count + gAnimations.count + gRiderSets.count, 0);
    EXPECT_EQ(CatScanHelmets(""), 1);
    EXPECT_EQ(CatScanRiderSets(""), 1);
    int index = 3;
    EXPECT_EQ(CatFindHelmet(&index, "h"), 1);
    // A failed find leaves the caller's index alone.
    EXPECT_EQ(index, 3);
}

} // namespace

namespace {

TEST_F(ContentTreeTest, RiderEquipmentOfTheDemoContent)
{
    EnterShippedContent();
    CatBuildRiderSets();
    CatBuildHelmets();
    CatBuildRiderModels();
    int index = -1;
    EXPECT_EQ(CatFindRiderSet(&index, "racer"), 0);
    EXPECT_EQ(CatFindHelmet(&index, "demo_helmet"), 0);
    EXPECT_STREQ(gHelmets.items[index].name, "Morvale Demo Helmet");
    ASSERT_EQ(CatFindRiderModel(&index, "demo_racer"), 0);
    EXPECT_STREQ(gRiderModels.items[index].name, "Morvale Racer");
    EXPECT_STREQ(gRiderModels.items[index].type, "road");
    // This test uses another fixture, without the teardown above, so it frees its catalogues
    // itself.
    CatFreeRiderSets();
    CatFreeHelmets();
    CatFreeRiderModels();
}

} // namespace
