// The front end driven as a user drives it: the whole program in this
// process, clicked and keyed through its own interface.
#include "tests/support/ui_drive.h"

#include "engine/input/inp_joystick.h"

#include "tests/engine/scene/paint_fixture.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <fstream>

namespace {

class FrontEndTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    UiDrive ui_;
};

// Each main-menu button and the screen it puts on top; the pages that are
// not built yet are gone back from by the test itself.
struct Target {
    const char* button;
    const char* screen;
    const char* backDialog; // the page's own back: dialog and button, or null
    const char* backItem;
};

TEST_F(FrontEndTest, TheMainMenuLeadsToEveryPageAndAsksBeforeQuitting)
{
    UiStart(&ui_, Game());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    ASSERT_TRUE(UiVisible("main_menu"));
    // Without unreadable paints the report button is hidden and its list
    // does not exist.
    EXPECT_EQ(UiItem("idd_corruptedpaints", "ID_LIST"), 0);
    UiStep(&ui_, 5);
    // The menu's panel: x 0.03..0.3, y 0.06..0.94 of the 1280x720 window.
    UiCompareRect(&ui_, 38, 43, 346, 634, "main_menu");

    const Target targets[] = {
        {"ID_TESTING", "testing_setup", nullptr, nullptr},
        {"ID_MULTIPLAYER", "multisetup", nullptr, nullptr},
        {"ID_BIKE", "bike_choose", "idd_bikechoose2", "ID_DONE"},
        {"ID_PROFILES", "profiles", nullptr, nullptr},
        {"ID_SETTINGS", "settings", nullptr, nullptr},
        {"ID_VIEWREPLAYS", "view_replay", nullptr, nullptr},
        {"ID_BESTLAPS", "best_laps", "idd_bestlaps", "ID_BACK"},
        {"ID_HOME", "viewer", nullptr, nullptr},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.button);
        ASSERT_TRUE(UiClick(&ui_, "main_menu", t.button));
        ASSERT_TRUE(UiWaitScreen(&ui_, t.screen)) << UiTopScreen();
        if (t.backDialog)
            ASSERT_TRUE(UiClick(&ui_, t.backDialog, t.backItem));
        else
            GamScreenBack();
        ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    }

    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(UiVisible("exit_confirm"));
    EXPECT_FALSE(ui_.quit);
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    UiStep(&ui_, 3);
    EXPECT_TRUE(ui_.quit);
}

// Enter on an empty name in Profiles -> New is refused, and the field still
// takes the keys: the name typed next and Enter make the profile. Keys come
// as a person's at a low frame rate, each press and release in one frame.
TEST_F(FrontEndTest, TheNewProfilesNameFieldTakesTheKeysAfterARefusedEnter)
{
    UiStart(&ui_, Game());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_PROFILES"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "profiles")) << UiTopScreen();
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiClick(&ui_, "idd_profiles", "ID_NEW"));
    ASSERT_TRUE(UiVisible("idd_profilemodify"));
    UiKeyTap(&ui_, SDL_SCANCODE_RETURN);
    EXPECT_TRUE(UiVisible("idd_profilemodify"));
    UiText(&ui_, "Ann");
    EXPECT_EQ(UiItemText("idd_profilemodify", "ID_NAME"), "Ann");
    UiKeyTap(&ui_, SDL_SCANCODE_RETURN, 3);
    EXPECT_FALSE(UiVisible("idd_profilemodify"));
    EXPECT_EQ(UiPullText("idd_profiles", "ID_CURPROFILE"), "Ann");
    EXPECT_TRUE(std::filesystem::exists(Game() + "/profiles/Ann/profile.ini"));
}

// The demo bike copied under another folder and category, with a paint.
void AddSecondBike(const std::string& game)
{
    namespace fs = std::filesystem;
    fs::remove(game + "/bikes");
    fs::create_directories(game + "/bikes");
    const std::string demo = MORVALE_SOURCE_DIR "/data/bikes/demo1000";
    fs::create_directory_symlink(demo, game + "/bikes/demo1000");
    const std::string second = game + "/bikes/demo600";
    fs::create_directories(second + "/paints");
    for (const auto& entry : fs::directory_iterator(demo)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("demo1000.", 0) == 0)
            continue;
        fs::copy(entry.path(), second + "/" + name, fs::copy_options::recursive);
    }
    // A copy of a bike names its own folder as its ID, or it is left out.
    std::string data = ReadFile(demo + "/demo1000.cfg");
    data.replace(data.find("ID = demo1000\n"), 13, "ID = demo600");
    std::ofstream(second + "/demo600.cfg") << data;
    std::string ini = ReadFile(demo + "/demo1000.ini");
    ini.replace(ini.find("cat=Superbike"), 13, "cat=Supersport");
    ini.replace(ini.find("name=Morvale Demo 1000"), 22, "name=Morvale Demo 600");
    std::ofstream(second + "/demo600.ini") << ini;
    std::ofstream(second + "/paints/green.pnt", std::ios::binary) << paintfix::Paint("Lime Green");
}

TEST_F(FrontEndTest, TheGarageChangesBikeAndPaintAndKeepsThemInTheProfile)
{
    MakeFolder(Game());
    AddSecondBike(Game());
    UiStart(&ui_, Game(), UiDefaultProfile("bikeid=demo1000\n"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu"));
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_BIKE"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "bike_choose"));
    EXPECT_EQ(UiPullText("idd_bikechoose2", "ID_CURBIKE"), "Morvale Demo 1000");

    // Another category shows its own bike, which brings its paints.
    ASSERT_TRUE(UiChoose(&ui_, "idd_bikechoose2", "ID_CURCATEGORY", "Supersport"));
    EXPECT_EQ(UiPullText("idd_bikechoose2", "ID_CURCATEGORY"), "Supersport");
    EXPECT_EQ(UiPullText("idd_bikechoose2", "ID_CURBIKE"), "Morvale Demo 600");
    EXPECT_EQ(UiPullText("idd_bikechoose2", "ID_CURPAINT"), "-Base-");
    ASSERT_TRUE(UiChoose(&ui_, "idd_bikechoose2", "ID_CURPAINT", "Lime Green"));
    EXPECT_EQ(UiPullText("idd_bikechoose2", "ID_CURPAINT"), "Lime Green");

    ASSERT_TRUE(UiClick(&ui_, "idd_bikechoose2", "ID_DONE"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu"));
    const std::string profile = ReadFile(Game() + "/profiles/Tester/profile.ini");
    EXPECT_NE(profile.find("bikeid=demo600"), std::string::npos) << profile;
    EXPECT_NE(profile.find("[bike_paint]\ndemo1000=\ndemo600=green"), std::string::npos) << profile;
}

TEST_F(FrontEndTest, TheBestLapsPageShowsTheRecordsAndExportsThem)
{
    std::filesystem::create_directories(Game() + "/profiles/Tester");
    // 2026-03-04 12:00 UTC.
    std::ofstream(Game() + "/profiles/Tester/records.ini") << "[morvalepark]\ndemo1000=95.25 1772625600\n";
    UiStart(&ui_, Game(), UiDefaultProfile("", "date=2\n"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu"));
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_BESTLAPS"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "best_laps"));
    UiStep(&ui_, 3);
    EXPECT_EQ(UiItemText("idd_bestlaps", "ID_CURBIKE"), "All bikes");
    EXPECT_EQ(UiCell("idd_bestoverall", "ID_TABLE", 0, 0), "Morvale");
    EXPECT_EQ(UiCell("idd_bestoverall", "ID_TABLE", 0, 1), "1'35.250");
    EXPECT_EQ(UiCell("idd_bestoverall", "ID_TABLE", 0, 2).rfind("2026/3/", 0), 0u);
    EXPECT_EQ(UiCell("idd_bestoverall", "ID_TABLE", 0, 3), "Morvale Demo 1000");

    ASSERT_TRUE(UiClick(&ui_, "idd_bestlaps", "ID_EXPORT"));
    ASSERT_TRUE(UiVisible("idd_export_save"));
    ASSERT_TRUE(UiClick(&ui_, "idd_export_save", "ID_EXPORTNAME"));
    UiText(&ui_, "mylaps");
    ASSERT_TRUE(UiClick(&ui_, "idd_export_save", "ID_OK"));
    UiStep(&ui_, 3);
    const std::string page = ReadFile(Game() + "/exports/mylaps.html");
    EXPECT_NE(page.find("Morvale Demo 1000"), std::string::npos) << page;
}

TEST_F(FrontEndTest, AVirtualControllerReachesTheProgram)
{
    ui_.joysticks = {{"Morvale Test Pad", 4, 8, 1}};
    UiStart(&ui_, Game());
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu"));
    int count = 0;
    InpGetJoystickCount(&count);
    ASSERT_EQ(count, 1);
    char name[256] = "";
    InpGetJoystickName(0, name);
    EXPECT_STREQ(name, "Morvale Test Pad");
    UiJoystickAxis(&ui_, 0, 1, 32767);
    int raw = 0;
    InpGetJoystickAxisRaw(0, 1, &raw);
    EXPECT_GT(raw, 0);
}

// The program binds every row of the screen table: a row left empty is a
// screen the screen manager would enter without a page.
TEST(ScreenRows, EveryRowIsBoundOnceTheGameModuleIs)
{
    BindGameModule(true);
    for (const ScreenDef* d = gScreenDefs; d->name; d++)
        EXPECT_TRUE(d->enter && d->update && d->leave) << d->name;
}

} // namespace
