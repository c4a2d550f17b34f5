/*
 * Tests the main menu: the guide that leads a new profile to its first pages, the buttons, the
 * question before quitting and the list of unreadable paints. Messages are handed straight to the
 * dialog procedures, and the outcome is read from the recorded focus changes and shown dialogs,
 * the top screen and the saved profile. The menu does much of its work on activation, so Open and
 * Back send that message themselves after the screen change.
 */
#include "tests/game/menus/front_fixture.h"

#include "game/shell/profiles.h"

namespace front_test {
namespace {

class MainMenuTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        GamScreenReset();
        MenuBindEntries();
        // One test ends with the quit request set, so it is cleared on both sides of each test.
        gGameRun.quitRequested = 0;
    }
    void TearDown() override
    {
        GamScreenLeaveAll();
        GamScreenReset();
        gGameRun.quitRequested = 0;
        FrontTest::TearDown();
    }
    // The main menu as the start opens it, with the activation the GUI
    // sends when it shows.
    void Open()
    {
        ASSERT_EQ(GamScreenPushLayer("ui", "home/main_menu", 0), 0);
        main_ = DialogOf("main_menu");
        MenuMainProc(main_, GUI_MSG_ACTIVATE, 0, "");
    }
    // The dialog is looked up again, since its number need not be the same after the way back.
    // Without the activation the menu would not move its guide on.
    void Back()
    {
        GamScreenBack();
        main_ = DialogOf("main_menu");
        MenuMainProc(main_, GUI_MSG_ACTIVATE, 0, "");
    }
    static void AddCorrupt(int kind, const char* owner, const char* file)
    {
        // Zeroing the entry leaves its reported mark at 0, so an added paint counts as not yet
        // told to the player.
        CorruptPaint p{};
        p.kind = kind;
        StrCopy(p.owner, sizeof p.owner, owner);
        StrCopy(p.file, sizeof p.file, file);
        CatArrayAppend(&gCorruptPaints, p);
    }
    int main_ = 0;
};

TEST_F(MainMenuTest, ANewProfileIsGuidedToProfilesThenSettingsOnce)
{
    Open();
    // In the record "+" is the guide taking the focus on an item and "-" is letting it go.
    EXPECT_EQ(TheExtra().focus, std::vector<std::string>{"+ID_PROFILES"});
    // Visiting the profiles page ends its guide.
    EXPECT_EQ(MenuMainProc(main_, GUI_MSG_CLICK, 0, "ID_PROFILES"), 1);
    EXPECT_STREQ(GamScreenTopName(), "profiles");
    // The record only grows, so it is emptied before each step whose effect is compared on its
    // own.
    TheExtra().focus.clear();
    Back();
    EXPECT_EQ(TheExtra().focus, std::vector<std::string>{"+ID_SETTINGS"});
    // The settings guide shown ends it too.
    TheExtra().focus.clear();
    EXPECT_EQ(MenuMainProc(main_, GUI_MSG_GUIDE_CLICK, 0, "ID_SETTINGS"), 1);
    EXPECT_EQ(TheExtra().focus, std::vector<std::string>{"-ID_SETTINGS"});
    GamScreenLeaveAll();
    // Both steps have to be in the saved profile. The opening below then shows no guide, although
    // the screens were reset in between.
    EXPECT_NE(Profile().find("[guide]\nprofiles=1\nsettings=1"), std::string::npos) << Profile();

    GamScreenReset();
    TheExtra().focus.clear();
    Open();
    EXPECT_TRUE(TheExtra().focus.empty());
}

// The first guide leads a new player to make a profile of their own: the
// one made there has been shown that page, and home guides it on to the
// settings at once.
TEST_F(MainMenuTest, AProfileMadeOnTheProfilesPageIsGuidedOnToSettings)
{
    Open();
    EXPECT_EQ(MenuMainProc(main_, GUI_MSG_CLICK, 0, "ID_PROFILES"), 1);
    ASSERT_STREQ(GamScreenTopName(), "profiles");
    const int profiles = DialogOf("idd_profiles");
    EXPECT_EQ(PrfEditDialogProc(profiles, GUI_MSG_CLICK, 0, "ID_NEW"), 1);
    // Stands for typing the name; it has to be in place before OK is clicked, which makes the
    // profile from it.
    StrCopy(gProfileScreen.editName, sizeof gProfileScreen.editName, "Bea");
    EXPECT_EQ(PrfNewDialogProc(DialogOf("idd_profilemodify"), GUI_MSG_CLICK, 0, "ID_OK"), 1);
    TheExtra().focus.clear();
    EXPECT_EQ(PrfEditDialogProc(profiles, GUI_MSG_CLICK, 0, "ID_DONE"), 1);
    ASSERT_STREQ(GamScreenTopName(), "main_menu");
    EXPECT_STREQ(gGameFolders.profileName, "Bea");
    // Done has gone back to the menu without the Back helper, so the lookup and the activation are
    // done here. The new profile starts at the settings step, not at profiles.
    main_ = DialogOf("main_menu");
    MenuMainProc(main_, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(TheExtra().focus, std::vector<std::string>{"+ID_SETTINGS"});
}

TEST_F(MainMenuTest, TheProfilesGuideShownMovesTheFocusOn)
{
    Open();
    TheExtra().focus.clear();
    // A click on the guide itself, unlike one on the button, ends this step without leaving the
    // menu, so one message both drops the old focus and sets the next.
    MenuMainProc(main_, GUI_MSG_GUIDE_CLICK, 0, "ID_PROFILES");
    EXPECT_EQ(TheExtra().focus, (std::vector<std::string>{"-ID_PROFILES", "+ID_SETTINGS"}));
    EXPECT_STREQ(GamScreenTopName(), "main_menu");
}

TEST_F(MainMenuTest, ButtonsGoToTheirPages)
{
    // With both steps marked done, no guide takes part in the clicks below.
    PutProfile("[guide]\nprofiles=1\nsettings=1\n");
    struct Case {
        const char* button;
        const char* screen;
        int arg;
    };
    const Case cases[] = {
        {"ID_TESTING", "testing_setup", 0}, {"ID_MULTIPLAYER", "multisetup", 0},
        {"ID_PROFILES", "profiles", 0},     {"ID_VIEWREPLAYS", "view_replay", 0},
        {"ID_BESTLAPS", "best_laps", 0},    {"ID_SETTINGS", "settings", 0},
        {"ID_HOME", "viewer", 0},
    };
    Open();
    for (const Case& c : cases) {
        EXPECT_EQ(MenuMainProc(main_, GUI_MSG_CLICK, 0, c.button), 1) << c.button;
        EXPECT_STREQ(GamScreenTopName(), c.screen);
        // Each button has opened a page over the menu; the next click needs the menu back on top.
        Back();
        EXPECT_STREQ(GamScreenTopName(), "main_menu");
    }
    // The garage lifts any event's restrictions.
    StrCopy(gBikeChoiceFilter.categoryList, sizeof gBikeChoiceFilter.categoryList, "Moto3");
    StrCopy(gBikeChoiceFilter.bikeList, sizeof gBikeChoiceFilter.bikeList, "beta");
    MenuMainProc(main_, GUI_MSG_CLICK, 0, "ID_BIKE");
    EXPECT_STREQ(GamScreenTopName(), "bike_choose");
    EXPECT_EQ(gBikeChoiceMode, BIKE_CHOICE_GARAGE);
    EXPECT_STREQ(gBikeChoiceFilter.categoryList, "");
    EXPECT_STREQ(gBikeChoiceFilter.bikeList, "");
    // 0 tells the caller that the click was not handled.
    EXPECT_EQ(MenuMainProc(main_, GUI_MSG_CLICK, 0, "ID_UNKNOWN"), 0);
}

TEST_F(MainMenuTest, BackAsksAndEnterQuits)
{
    Open();
    const int exit = DialogOf("exit_confirm");
    EXPECT_EQ(MenuMainProc(main_, GUI_MSG_ESCAPE, 0, ""), 1);
    EXPECT_EQ(TheExtra().shown[exit], 1);
    // No leaves the menu as it was.
    EXPECT_EQ(MenuExitConfirmProc(exit, GUI_MSG_CLICK, 0, "ID_NO"), 1);
    // Hiding a dialog removes its entry. Asking with count matters, since [] would add the missing
    // entry and so change the record.
    EXPECT_EQ(TheExtra().shown.count(exit), 0u);
    EXPECT_EQ(gGameRun.quitRequested, 0);
    // The Exit button leads to the same question as Escape, and Enter there counts as yes.
    MenuMainProc(main_, GUI_MSG_CLICK, 0, "ID_EXIT");
    EXPECT_EQ(MenuExitConfirmProc(exit, GUI_MSG_ENTER, 0, ""), 1);
    EXPECT_EQ(gGameRun.quitRequested, 1);
}

TEST_F(MainMenuTest, UnreadablePaintsAreListedOnceAndOnRequest)
{
    // None: the button is hidden and the list never opens.
    Open();
    EXPECT_TRUE(Ctl("main_menu", "ID_ERROR").hidden);
    EXPECT_EQ(DialogOf("idd_corruptedpaints"), 0);
    GamScreenLeaveAll();
    GamScreenReset();

    AddCorrupt(PAINT_BIKE, "alpha", "broken");
    AddCorrupt(PAINT_SUIT, "road", "torn");
    gCorruptPaints.items[1].reported = 1; // told at an earlier start
    // Set back by hand after the first half hid it, so the check after Open shows whether the menu
    // hides the button again.
    Ctl("main_menu", "ID_ERROR").hidden = false;
    Open();
    const int paints = DialogOf("idd_corruptedpaints");
    ASSERT_NE(paints, 0);
    EXPECT_FALSE(Ctl("main_menu", "ID_ERROR").hidden);
    EXPECT_EQ(TheExtra().shown[paints], 1);
    // The list is filled on this activation. Of the two paints the one already reported is left
    // out, which leaves a single row.
    MenuCorruptedPaintsProc(paints, GUI_MSG_ACTIVATE, 0, "");
    // A reference to the control, not a copy: the second filling further down is read through it
    // too.
    const garage_test::Control& list = Ctl("idd_corruptedpaints", "ID_LIST");
    ASSERT_EQ(list.entries.size(), 1u);
    // The cells are the kind as a word, the owner, and the file with ".pnt" added to the stored
    // name.
    EXPECT_EQ(CellText(list, 0, 0) + " " + CellText(list, 0, 1) + " " + CellText(list, 0, 2), "Bike alpha broken.pnt");
    MenuCorruptedPaintsProc(paints, GUI_MSG_CLICK, 0, "ID_CLOSE");
    EXPECT_EQ(TheExtra().shown.count(paints), 0u);

    // Shown once: the menu's next activation does not open it again.
    MenuMainProc(main_, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_EQ(TheExtra().shown.count(paints), 0u);
    // Asked for, it lists every entry.
    MenuMainProc(main_, GUI_MSG_CLICK, 0, "ID_ERROR");
    EXPECT_EQ(TheExtra().shown[paints], 1);
    MenuCorruptedPaintsProc(paints, GUI_MSG_ACTIVATE, 0, "");
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(CellText(list, 1, 0) + " " + CellText(list, 1, 1) + " " + CellText(list, 1, 2), "Suit road torn.pnt");
}

} // namespace
} // namespace front_test
