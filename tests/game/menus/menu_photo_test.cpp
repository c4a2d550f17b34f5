/*
 * Tests the photo page: where it places the bike, and how its interface and guide come and go.
 * SetUp builds a race with one entry in one stall and a track folder, from which
 * MenuPhotoReadPoint takes its point. The second test walks through the page's two dialogs, one
 * with the interface and one that takes the input while the interface is hidden, and ends by
 * opening the page again to see what was kept.
 */
#include "tests/support/rider_slots.h"
#include "tests/game/menus/front_fixture.h"

#include "game/multiplayer/cli_client.h"
#include "game/race/race_client.h"
#include "game/shell/server_data.h"

namespace front_test {
namespace {

// The photo page over a race copy where the local rider (7) has the stall
// at (50, 8, 90), on the track "park" whose ini the test writes.
class PhotoTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        RaceCliInit(1, "park", 4000.0f);
        ASSERT_EQ(RaceCliSetEntry(7, "Ann", "Alpha 1000", "A1000", "Superbike", 0), 0);
        // Position and angle in the same order as long, lat and angle in the track's ini, so both
        // sources fill the point alike.
        const float stalls[1][3] = {{50, 8, 90}};
        ASSERT_EQ(RaceCliSetPitStalls(1, stalls), 0);
        // Needs both the entry and the stall list from the calls above; stall 0 is the one just
        // set.
        ASSERT_EQ(RaceCliSetEntryPitStall(7, 0), 0);
        CliClearSlots();
        // The local slot counts from 1 while EditSlot counts from 0, so 1 here means the slot
        // edited below. Its race number 7 leads on to the entry and its stall.
        gLocalRiderSlot = 1;
        EditSlot(0, [&](RiderSlot& slot) {
            slot.inUse = 1;
            slot.raceNumber = 7;
        });
        TrackInfo t{};
        StrCopy(t.id, sizeof t.id, "park");
        StrCopy(t.root, sizeof t.root, (dir_ + "/").c_str());
        CatArrayAppend(&gTracks, t);
        std::filesystem::create_directories("tracks/park");
        gCliServerData = ServerData{};
        // The same id as the track added above; it ties the server's event to that track's folder.
        StrCopy(gCliServerData.trackId, sizeof gCliServerData.trackId, "park");
        GamScreenReset();
        MenuBindEntries();
    }
    void TearDown() override
    {
        GamScreenLeaveAll();
        GamScreenReset();
        RaceCliClear();
        CliClearSlots();
        gCliServerData = ServerData{};
        FrontTest::TearDown();
    }
    static std::vector<float> Point()
    {
        // The vector lets a test compare the three values at once.
        float p[3];
        MenuPhotoReadPoint(p);
        return {p[0], p[1], p[2]};
    }
};

TEST_F(PhotoTest, ThePhotoPointIsTheTracksWhenWholeElseTheStall)
{
    struct Case {
        const char* ini;
        std::vector<float> point;
    };
    // The ini counts only when all three keys are there. Without the angle the result is the whole
    // stall, {50, 8, 90}, and not a mix such as {120.5, -2, 90}.
    const Case cases[] = {
        {"[photo]\nlong=120.5\nlat=-2\nangle=45\n", {120.5f, -2, 45}},
        {"[photo]\nlong=120.5\nlat=-2\n", {50, 8, 90}},
        {"", {50, 8, 90}},
    };
    for (const Case& c : cases) {
        Write("tracks/park/park.ini", c.ini);
        EXPECT_EQ(Point(), c.point) << c.ini;
    }
}

TEST_F(PhotoTest, SpaceHidesTheInterfaceAndTheGuideStaysDismissed)
{
    ASSERT_EQ(GamScreenPushLayer("race", "photo", 0), 0);
    // Opening the page switches the pit box view on; leaving it has to switch it off again, as
    // checked after Escape.
    EXPECT_EQ(gPitBoxViewMode, 1);
    const int photo = DialogOf("idd_photo"), dummy = DialogOf("idd_dummy");
    EXPECT_EQ(TheExtra().shown.count(photo), 1u);
    // The guide has the focus until it is clicked.
    MenuPhotoProc(photo, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(TheExtra().focus, (std::vector<std::string>{"+ID_GUIDE"}));
    EXPECT_EQ(MenuPhotoProc(photo, GUI_MSG_GUIDE_CLICK, 0, "ID_GUIDE"), 1);
    // The record is not cleared in between, so this also shows that a later draw does not give the
    // guide the focus a second time.
    MenuPhotoProc(photo, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(TheExtra().focus, (std::vector<std::string>{"+ID_GUIDE", "-ID_GUIDE"}));

    EXPECT_EQ(MenuPhotoProc(photo, GUI_MSG_SPACE, 0, ""), 1);
    EXPECT_EQ(TheExtra().shown.count(photo), 0u);
    EXPECT_EQ(TheExtra().shown.count(dummy), 1u);
    EXPECT_EQ(MenuPhotoInputProc(dummy, GUI_MSG_ACTIVATE, 0, ""), 1);
    // 0 in the first slot hides the pointer, which would otherwise stay in the picture.
    EXPECT_EQ(FakeEngineLastCall(EC_GUI_SHOW_POINTER)->slots[0].i, 0);
    EXPECT_EQ(MenuPhotoInputProc(dummy, GUI_MSG_SPACE, 0, ""), 1);
    EXPECT_EQ(TheExtra().shown.count(photo), 1u);
    // With the interface hidden a click is not handled; Space and Escape are the ways on.
    EXPECT_EQ(MenuPhotoInputProc(dummy, GUI_MSG_CLICK, 0, "ID_BACK"), 0);

    // Escape leaves; the closing switches the pit box back and keeps the
    // guide dismissed in the profile.
    EXPECT_EQ(MenuPhotoInputProc(dummy, GUI_MSG_ESCAPE, 0, ""), 1);
    EXPECT_EQ(gPitBoxViewMode, 0);
    EXPECT_NE(Profile().find("photo=1"), std::string::npos) << Profile();
    // Opened a second time to see that the dismissal still holds for a new visit.
    ASSERT_EQ(GamScreenPushLayer("race", "photo", 0), 0);
    EXPECT_EQ(gPhotoGuideSeen, 1);
}

} // namespace
} // namespace front_test
