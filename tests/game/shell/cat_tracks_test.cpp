/*
 * Checks the track catalogue, in which a track and each of its layouts are separate records, found
 * by track folder plus layout folder. A scan of a root goes through track folders, their layouts
 * and one level of groups; the mods root comes second and replaces records with the same pair of
 * names, and the result is sorted by name. Groups are kept in a list of their own. The fixture
 * writes two folder trees that the larger tests share, and frees the global lists afterwards.
 */
#include "game/shell/cat_tracks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/shell/catalogue_fixture.h"

namespace {

// The extra text follows length while [info] is still open, so keys such as altitude can come
// first in it, before the [ui] section starts.
std::string TrackIni(const std::string& name, const std::string& shortName, const std::string& extra)
{
    return "[info]\nname=" + name + "\nshort_name=" + shortName + "\nlength=1000\n" + extra;
}

class TrackCatalogue : public CatalogueTest {
protected:
    void TearDown() override
    {
        CatFreeTracks();
        CatalogueTest::TearDown();
    }
    // The data root: a track with three layout folders (one lacks a required
    // key) and a folder of pictures, a group of two tracks and a folder that
    // is no track, an empty folder.
    void WriteDataRoot()
    {
        // Sets the optional keys too, so that a layout can be seen to take them over.
        Put("tracks/alpha/alpha.ini",
            "[info]\nname=Alpha Ring\nshort_name=Alpha\nlength=3000.5\naltitude=120\n"
            "[ui]\npic=alpha.jpg\npic_info=alpha_map.jpg\nauthor=A. Author\nlocation=Nowhere\n"
            "[paint]\ntesting=dry\nrace=sunny\n");
        // Has no pic and no altitude of its own; both come from the track, the picture as
        // "*alpha.jpg".
        Put("tracks/alpha/short/short.ini",
            "[info]\nname=Alpha Short\nshort_name=Short\nlength=1500\n[ui]\npic_info=short_map.jpg\n");
        Put("tracks/alpha/long/long.ini",
            TrackIni("Alpha Long", "Long", "[ui]\npic=long.jpg\npic_info=long_map.jpg\n"));
        Put("tracks/alpha/broken/broken.ini",
            "[info]\nname=Broken\nshort_name=B\n[ui]\npic=b.jpg\npic_info=b_map.jpg\n");
        MakeFolder("tracks/alpha/textures");
        Put("tracks/club/c1/c1.ini", TrackIni("Club One", "C1", "[ui]\npic=c1.jpg\npic_info=c1_map.jpg\n"));
        // The underscore sorts after 'A' but before 'a', so its first place in the expected order
        // shows that names are compared in lower case.
        Put("tracks/club/c2/c2.ini", TrackIni("_Club Two", "C2", "[ui]\npic=c2.jpg\npic_info=c2_map.jpg\n"));
        // Groups nest one level only.
        Put("tracks/club/deeper/x/x.ini", TrackIni("Too Deep", "X", "[ui]\npic=x.jpg\npic_info=x_map.jpg\n"));
        MakeFolder("tracks/empty");
    }
    // The mods root: the same track in a group of its own with one of its
    // layouts, and a packed track with a packed layout.
    void WriteModsRoot()
    {
        UseMods();
        // Gives no author, which shows later that nothing of the data root's record is left after
        // a replacement.
        Put("mods/tracks/extra/alpha/alpha.ini",
            TrackIni("Alpha Ring Mod", "AlphaM", "altitude=7\n[ui]\npic=am.jpg\npic_info=am_map.jpg\n"));
        // The upper-case folder still counts as the data root's layout "long".
        Put("mods/tracks/extra/alpha/LONG/LONG.ini",
            TrackIni("Alpha Long Mod", "LongM", "[ui]\npic=lm.jpg\npic_info=lm_map.jpg\n"));
        PutArchive("mods/tracks/packed.pkz",
                   {{"packed/packed.ini", TrackIni("Packed Park", "Packed", "[ui]\npic=p.jpg\npic_info=p_map.jpg\n")},
                    {"packed/wet/wet.ini", TrackIni("Packed Wet", "Wet", "[ui]\npic_info=w_map.jpg\n")}});
    }
    // An empty layout asks for the track itself. Null means that no record has this pair of names.
    const TrackInfo* Find(const char* id, const char* layout)
    {
        int index = -1;
        if (CatFindTrack(&index, id, layout) != 0)
            return nullptr;
        return &gTracks.items[index];
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < gTracks.count; i++)
            names.push_back(gTracks.items[i].name);
        return names;
    }
};

TEST_F(TrackCatalogue, DataRootGivesTracksLayoutsAndGroups)
{
    WriteDataRoot();
    ASSERT_EQ(CatBuildTracks(), 0);
    // Three records for alpha and two for the club group. The layout without a length, the
    // pictures, the deeper group and the empty folder add none.
    EXPECT_EQ(Names(), (std::vector<std::string>{"_Club Two", "Alpha Long", "Alpha Ring", "Alpha Short", "Club One"}));

    const TrackInfo* alpha = Find("ALPHA", "");
    ASSERT_NE(alpha, nullptr);
    EXPECT_STREQ(alpha->layout, "");
    EXPECT_STREQ(alpha->shortName, "Alpha");
    EXPECT_FLOAT_EQ(alpha->length, 3000.5f);
    EXPECT_FLOAT_EQ(alpha->altitude, 120);
    EXPECT_STREQ(alpha->pic, "alpha.jpg");
    EXPECT_STREQ(alpha->picInfo, "alpha_map.jpg");
    EXPECT_STREQ(alpha->author, "A. Author");
    EXPECT_STREQ(alpha->location, "Nowhere");
    EXPECT_STREQ(alpha->paintTesting, "dry");
    EXPECT_STREQ(alpha->paintRace, "sunny");
    EXPECT_STREQ(alpha->group, "");
    EXPECT_STREQ(alpha->root, "");

    // A layout repeats the track's own fields; without its own picture it
    // shows the track's, named from the track folder by the '*'.
    const TrackInfo* shortLayout = Find("alpha", "SHORT");
    ASSERT_NE(shortLayout, nullptr);
    EXPECT_STREQ(shortLayout->layout, "short");
    EXPECT_STREQ(shortLayout->pic, "*alpha.jpg");
    EXPECT_STREQ(shortLayout->picInfo, "short_map.jpg");
    EXPECT_FLOAT_EQ(shortLayout->length, 1500);
    EXPECT_FLOAT_EQ(shortLayout->altitude, 120);
    EXPECT_STREQ(shortLayout->author, "A. Author");
    EXPECT_STREQ(shortLayout->paintRace, "sunny");
    EXPECT_STREQ(Find("alpha", "long")->pic, "long.jpg");
    EXPECT_EQ(Find("alpha", "broken"), nullptr); // no length
    EXPECT_EQ(Find("alpha", "textures"), nullptr);
    EXPECT_EQ(Find("x", ""), nullptr);
    EXPECT_EQ(Find("deeper", ""), nullptr);

    // Optional keys of the track take their defaults.
    const TrackInfo* c1 = Find("c1", "");
    ASSERT_NE(c1, nullptr);
    // A group is stored with its closing slash, which counts toward the length of the field.
    EXPECT_STREQ(c1->group, "club/");
    EXPECT_FLOAT_EQ(c1->altitude, 0);
    EXPECT_STREQ(c1->author, "");
    EXPECT_STREQ(c1->paintTesting, "");

    // The empty folder does not become a group, and neither does the one inside club.
    ASSERT_EQ(gTrackGroups.count, 1);
    EXPECT_STREQ(gTrackGroups.items[0].prefix, "club/");
    EXPECT_NE(gTrackPick, nullptr);
    EXPECT_NE(gTrackGroupPick, nullptr);
}

TEST_F(TrackCatalogue, ModsRootReplacesByTrackAndLayoutWhateverTheGroup)
{
    WriteDataRoot();
    WriteModsRoot();
    ASSERT_EQ(CatBuildTracks(), 0);
    // Seven names: of the five from the data root two are replaced, and the packed track and its
    // layout are new.
    EXPECT_EQ(Names(), (std::vector<std::string>{"_Club Two", "Alpha Long Mod", "Alpha Ring Mod", "Alpha Short",
                                                 "Club One", "Packed Park", "Packed Wet"}));
    const std::string mods = gGameFolders.modsDir;

    const TrackInfo* alpha = Find("alpha", "");
    EXPECT_EQ(alpha->root, mods);
    EXPECT_STREQ(alpha->group, "extra/");
    EXPECT_FLOAT_EQ(alpha->altitude, 7);
    EXPECT_STREQ(alpha->author, ""); // the whole record is the mods root's

    const TrackInfo* longLayout = Find("alpha", "long");
    EXPECT_STREQ(longLayout->name, "Alpha Long Mod");
    EXPECT_EQ(longLayout->root, mods);
    EXPECT_STREQ(longLayout->group, "extra/");
    // The layout's ini has no altitude, so the 7 comes from the track beside it in the mods root,
    // not the 120 of the data root.
    EXPECT_FLOAT_EQ(longLayout->altitude, 7);

    // A layout only the data root has stays the data root's.
    const TrackInfo* shortLayout = Find("alpha", "short");
    EXPECT_STREQ(shortLayout->root, "");
    EXPECT_STREQ(shortLayout->group, "");
    // Still the altitude of the data root's track, although that track's own record has been
    // replaced: a layout copies the fields when it is scanned.
    EXPECT_FLOAT_EQ(shortLayout->altitude, 120);

    // Packed: the track from an archive beside the folders, its layout from
    // inside the same archive.
    const TrackInfo* wet = Find("packed", "wet");
    ASSERT_NE(wet, nullptr);
    // The archived layout has no picture either and refers to its track's in the same way.
    EXPECT_STREQ(wet->pic, "*p.jpg");
    EXPECT_EQ(wet->root, mods);

    ASSERT_EQ(gTrackGroups.count, 2);
    EXPECT_STREQ(gTrackGroups.items[0].prefix, "club/");
    EXPECT_STREQ(gTrackGroups.items[1].prefix, "extra/");
}

TEST_F(TrackCatalogue, EmptyModsSettingScansTheDataRootOnly)
{
    WriteDataRoot();
    // The folder exists on disk, but without UseMods() the setting is empty and the folder is not
    // scanned.
    Put("mods/tracks/m1/m1.ini", TrackIni("Mod One", "M", "[ui]\npic=m.jpg\npic_info=m_map.jpg\n"));
    ASSERT_EQ(CatBuildTracks(), 0);
    EXPECT_EQ(gTracks.count, 5);
    EXPECT_EQ(Find("m1", ""), nullptr);
}

TEST_F(TrackCatalogue, EqualNamesEndWhereTheExchangeLoopPutsThem)
{
    // Scan order: the track, its layout, then the mods root's track.
    Put("tracks/bb/bb.ini", TrackIni("Beta", "B", "[ui]\npic=b.jpg\npic_info=b_map.jpg\n"));
    Put("tracks/bb/l/l.ini", TrackIni("BETA", "BL", "[ui]\npic_info=l_map.jpg\n"));
    UseMods();
    Put("mods/tracks/aa/aa.ini", TrackIni("alpha", "A", "[ui]\npic=a.jpg\npic_info=a_map.jpg\n"));
    ASSERT_EQ(CatBuildTracks(), 0);
    // The scan gives Beta, BETA, alpha. Exchanging the first with the last gives alpha, BETA,
    // Beta, and as the last two are equal without case they stay so. A stable sort would have Beta
    // before BETA.
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "BETA", "Beta"}));
}

TEST_F(TrackCatalogue, NamesLongerThanTheirFieldsAreLeftOut)
{
    const std::string ui = "[ui]\npic=p.jpg\npic_info=p_map.jpg\n";
    // An id may have 31 characters, which with the terminator make 32. A group may have only 30,
    // because its slash takes one more place.
    const std::string id31(31, 'a'), id32(32, 'b'), group30(30, 'g'), group31(31, 'h');
    Put("tracks/" + id31 + "/" + id31 + ".ini", TrackIni("Long Id", "L", ui));
    Put("tracks/" + id31 + "/" + id32 + "/" + id32 + ".ini", TrackIni("Long Layout", "LL", ui));
    // Not a track, so a group, whose name does not fit the group field.
    Put("tracks/" + id32 + "/" + id32 + ".ini", TrackIni("Too Long", "T", ui));
    Put("tracks/" + id32 + "/t/t.ini", TrackIni("In Long Group", "T", ui));
    Put("tracks/" + group30 + "/t30/t30.ini", TrackIni("Group 30", "G", ui));
    Put("tracks/" + group31 + "/t31/t31.ini", TrackIni("Group 31", "H", ui));
    ASSERT_EQ(CatBuildTracks(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Group 30", "Long Id"}));
    // The 30 characters and the slash are stored whole.
    EXPECT_EQ(gTracks.items[0].group, group30 + "/");
    // A group path of 100 characters is refused with 1.
    EXPECT_EQ(CatScanTracks("", std::string(100, 'x').c_str()), 1);
}

TEST_F(TrackCatalogue, NoTracksFolderGivesAnEmptyCatalogue)
{
    // The build succeeds without a tracks folder, whereas the direct scan below returns 1.
    ASSERT_EQ(CatBuildTracks(), 0);
    EXPECT_EQ(gTracks.count, 0);
    EXPECT_EQ(gTrackGroups.count, 0);
    EXPECT_EQ(CatScanTracks("", ""), 1);
    int index = 5;
    EXPECT_EQ(CatFindTrack(&index, "alpha", ""), 1);
    // A failed find does not write the index.
    EXPECT_EQ(index, 5);
}

TEST_F(TrackCatalogue, AddTrackNameKeepsGroupsDistinct)
{
    // An empty prefix is refused. A group that is already known, in whatever case, is accepted
    // with 0 but not added again, so the count stays at 1.
    EXPECT_EQ(CatAddTrackName(""), 1);
    EXPECT_EQ(CatAddTrackName("club/"), 0);
    EXPECT_EQ(CatAddTrackName("CLUB/"), 0);
    EXPECT_EQ(gTrackGroups.count, 1);
}

// The demo circuit as the build generates it.
TEST_F(ContentTreeTest, CataloguesTheDemoCircuit)
{
    EnterGeneratedContent();
    CatBuildTracks();
    int index = -1;
    ASSERT_EQ(CatFindTrack(&index, "morvalepark", ""), 0);
    const TrackInfo& track = gTracks.items[index];
    EXPECT_STREQ(track.name, "Morvale Park");
    EXPECT_STREQ(track.shortName, "Morvale");
    EXPECT_STREQ(track.pic, "morvalepark.tga");
    EXPECT_STREQ(track.picInfo, "morvalepark_map.tga");
    // The length comes from generated content, so it is held to a range and not to an exact value.
    EXPECT_GT(track.length, 2000);
    EXPECT_LT(track.length, 4000);
    EXPECT_STREQ(track.group, "");
    // This fixture does not free the tracks for the test, unlike TrackCatalogue.
    CatFreeTracks();
}

} // namespace
