// The track picture and information dialogs against the fake engine over a
// small catalogue: a track of the data root, one with two layouts in a group
// of the mods root (one layout borrowing its track's picture), and a track
// without a location.
#include "tests/game/menus/front_fixture.h"

namespace front_test {
namespace {

// Opens the picture dialog and the pit's information dialog over four catalogue entries. Tests
// name entries by index, so the order of the Track calls in SetUp is part of their data: 0 park, 1
// hills short, 2 hills long, 3 flat.
class RsuTrackTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        // A show call clears the control's hidden flag, so a location hidden for one track can
        // read as visible again once a track with a location is filled. Handles without a control
        // are passed over.
        FakeEngineSetHandler(EC_GUI_SHOW_ITEM, [](const FakeCall* c) {
            if (garage_test::Control* p = garage_test::ControlOf(c->slots[0].i))
                p->hidden = false;
            return 0;
        });
        Track("park", "", "", "", "park.jpg", "park_map.jpg", "Lakeside", 5800, 100);
        // The star marks a picture borrowed from the track: it resolves to hills\hills.jpg, with
        // the star dropped and the layout's folder left out. The map has no star and stays under
        // hills\short.
        Track("hills", "short", "club/", "mods/", "*hills.jpg", "short_map.jpg", "Upland", 2000, 350);
        // These fractions tell cutting from rounding: 4500.9 must show as 4500 m and 350.7 as 350
        // m, where rounding would give 4501 and 351.
        Track("hills", "long", "club/", "mods/", "long.jpg", "long_map.jpg", "Upland", 4500.9f, 350.7f);
        Track("flat", "", "", "", "flat.jpg", "flat_map.jpg", "", 1000, 0);
        GamOpenDialog(&image_, "idd_track_image", RsuTrackImageProc);
        info_ = DialogOf("idd_track_info");
        GamOpenDialog(&pit_, "idd_track_info_pit", RsuTrackInfoPitProc);
        ASSERT_NE(info_, 0);
    }
    void TearDown() override
    {
        GamCloseDialog(pit_);
        GamCloseDialog(image_);
        FrontTest::TearDown();
    }
    static void Track(const char* id, const char* layout, const char* group, const char* root, const char* pic,
                      const char* map, const char* location, float length, float altitude)
    {
        TrackInfo t{};
        StrCopy(t.id, sizeof t.id, id);
        StrCopy(t.layout, sizeof t.layout, layout);
        StrCopy(t.group, sizeof t.group, group);
        StrCopy(t.root, sizeof t.root, root);
        StrCopy(t.pic, sizeof t.pic, pic);
        StrCopy(t.picInfo, sizeof t.picInfo, map);
        StrCopy(t.author, sizeof t.author, "Morvale");
        StrCopy(t.location, sizeof t.location, location);
        t.length = length;
        t.altitude = altitude;
        CatArrayAppend(&gTracks, t);
    }
    static std::string Text(const char* dialog, const char* item) { return Ctl(dialog, item).text; }
    int image_ = 0, info_ = 0, pit_ = 0;
};

TEST_F(RsuTrackTest, PicturePathsAndRepeatedRequests)
{
    const struct {
        int index;
        const char* path;
    } cases[] = {
        {0, "tracks\\park\\park.jpg"},
        {1, "mods/tracks\\club/hills\\hills.jpg"}, // the layout borrows its track's picture
        {2, "mods/tracks\\club/hills\\long\\long.jpg"},
        {3, "tracks\\flat\\flat.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RsuLoadTrackPicture(image_, c.index), 0);
        EXPECT_EQ(TheExtra().image, c.path) << c.index;
        EXPECT_EQ(TheExtra().imageExtra, "");
    }
    // The loop ended on entry 3, so a further request for 3 must be recognised as already shown
    // and send no bitmap call.
    const int before = FakeEngineCountOf(EC_GUI_BITMAP_SET_IMAGE);
    RsuLoadTrackPicture(image_, 3);
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_BITMAP_SET_IMAGE), before) << "the same entry again";
    // The information button shows the modal information of that entry.
    EXPECT_EQ(RsuTrackImageProc(image_, GUI_MSG_CLICK, 0, "ID_TRACK_INFO"), 1);
    EXPECT_EQ(TheExtra().shown[info_], 1);
    // Entry 3 has no location, so the hidden field shows that the dialog was filled from the
    // picture's entry.
    EXPECT_TRUE(Ctl("idd_track_info", "ID_TRACK_LOCATION").hidden);
    EXPECT_EQ(RsuTrackInfoProc(info_, GUI_MSG_ESCAPE, 0, ""), 1);
    EXPECT_EQ(TheExtra().shown.count(info_), 0u);
    EXPECT_EQ(RsuTrackImageProc(image_, GUI_MSG_CLICK, 0, "ID_TRACK_INFO"), 1);
    EXPECT_EQ(RsuTrackInfoProc(info_, GUI_MSG_CLICK, 0, "ID_CLOSE"), 1);
    EXPECT_EQ(TheExtra().shown.count(info_), 0u);
    EXPECT_EQ(RsuTrackInfoProc(info_, GUI_MSG_CLICK, 0, "ID_OTHER"), 0);
    EXPECT_EQ(RsuTrackImageProc(image_, GUI_MSG_CLICK, 0, "ID_OTHER"), 0);
}

TEST_F(RsuTrackTest, InformationButtonWaitsForAPicture)
{
    // No picture has been requested in this test, so there is no entry to describe: the click
    // still counts as handled, but the dialog stays closed and its author text unset.
    EXPECT_EQ(RsuTrackImageProc(image_, GUI_MSG_CLICK, 0, "ID_TRACK_INFO"), 1);
    EXPECT_EQ(TheExtra().shown.count(info_), 0u);
    EXPECT_FALSE(Ctl("idd_track_info", "ID_TRACK_AUTHOR").textSet);
}

TEST_F(RsuTrackTest, InformationByUnitsAndLayouts)
{
    // Units 1 gives miles with two decimals and whole feet: 5800 / 1609.344 is 3.604, shown as
    // 3.60 mi, and 100 m is 328.08 ft, shown as 328 ft. Units 0 and 2 both give metres.
    const struct {
        int units;
        const char* track;
        const char* layout;
        const char* length;
        const char* altitude;
        const char* map;
    } cases[] = {
        {0, "park", "", "5800 m", "100 m", "tracks\\park\\park_map.jpg"},
        {2, "PARK", "", "5800 m", "100 m", "tracks\\park\\park_map.jpg"},
        {1, "park", "", "3.60 mi", "328 ft", "tracks\\park\\park_map.jpg"},
        {0, "hills", "long", "4500 m", "350 m", "mods/tracks\\club/hills\\long\\long_map.jpg"},
        {1, "hills", "short", "1.24 mi", "1148 ft", "mods/tracks\\club/hills\\short\\short_map.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.track) + "/" + c.layout);
        gProfileSettings.units = c.units;
        // Opening forgets the last pair. Without it the second row, PARK after park, and the
        // third, which changes nothing but the units, would count as repeats and leave the old
        // text.
        RsuTrackInfoPitProc(pit_, GUI_MSG_OPEN, 0, "");
        EXPECT_EQ(RsuFillTrackInfo(pit_, c.track, c.layout), 0);
        EXPECT_EQ(Text("idd_track_info_pit", "ID_TRACKLENGTH"), c.length);
        EXPECT_EQ(Text("idd_track_info_pit", "ID_TRACKALTITUDE"), c.altitude);
        EXPECT_EQ(Text("idd_track_info_pit", "ID_TRACK_AUTHOR"), "Morvale");
        EXPECT_EQ(TheExtra().image, c.map);
    }
}

TEST_F(RsuTrackTest, FilledOnceUntilADialogOpensAndUnknownPairsEmpty)
{
    RsuTrackInfoPitProc(pit_, GUI_MSG_OPEN, 0, "");
    RsuFillTrackInfo(pit_, "park", "");
    EXPECT_EQ(Text("idd_track_info_pit", "ID_TRACK_LOCATION"), "Lakeside");
    EXPECT_FALSE(Ctl("idd_track_info_pit", "ID_TRACK_LOCATION").hidden);
    const int writes = FakeEngineCountOf(EC_GUI_SET_ITEM_TEXT);
    // Case is ignored and a null layout equals an empty one, so this matches the pair just filled.
    RsuFillTrackInfo(pit_, "Park", nullptr);
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_SET_ITEM_TEXT), writes) << "the same pair again";
    // Either information dialog opening empties the memory.
    RsuTrackInfoProc(info_, GUI_MSG_OPEN, 0, "");
    RsuFillTrackInfo(pit_, "park", "");
    EXPECT_GT(FakeEngineCountOf(EC_GUI_SET_ITEM_TEXT), writes);

    // A track without location hides the caption and the text.
    RsuFillTrackInfo(pit_, "flat", "");
    EXPECT_TRUE(Ctl("idd_track_info_pit", "ID_LOCATION_TEXT").hidden);
    EXPECT_TRUE(Ctl("idd_track_info_pit", "ID_TRACK_LOCATION").hidden);

    // A pair the catalogue lacks: no text, no location, no map.
    for (const auto& pair :
         {std::make_pair("hills", "middle"), std::make_pair("nowhere", ""), std::make_pair("hills", "")}) {
        // Filling park first puts text, a location and a map in place, so the blanks below prove
        // clearing and not a dialog that was empty already. The last pair shows that an empty
        // layout does not fall back to one of hills' two layouts.
        RsuFillTrackInfo(pit_, "park", "");
        RsuFillTrackInfo(pit_, pair.first, pair.second);
        for (const char* item : {"ID_TRACK_AUTHOR", "ID_TRACK_LOCATION", "ID_TRACKLENGTH", "ID_TRACKALTITUDE"})
            EXPECT_EQ(Text("idd_track_info_pit", item), "") << pair.first << " " << item;
        EXPECT_TRUE(Ctl("idd_track_info_pit", "ID_TRACK_LOCATION").hidden);
        EXPECT_EQ(TheExtra().image, "");
    }
}

} // namespace
} // namespace front_test
