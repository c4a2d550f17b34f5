// The replay list driven as a user drives it: the whole program in this
// process, replays the recorder wrote in its replays folder, the list
// reached from the main menu, sorted by a header, a replay deleted and one
// opened in the replay screen.
#include "tests/support/ui_drive.h"

#include "game/replay/rpl_stream.h"
#include "game/replayui/replay_ui.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/game_globals.h"
#include "game/shell/screen_seams.h"
#include "interface/bike_records.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <fstream>

namespace {

int sReplayArg = -1;
int ReplayEnter(int arg)
{
    sReplayArg = arg;
    return 0;
}

class ReplayListTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        GamScreenBind("replay", RplScreenEnter, RplScreenUpdate, RplScreenLeave);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    // frames recorded of riders on Morvale Park, saved as name; the time
    // stamp is set to 2026-03-04 12:00 UTC, so that the picture keeps its date.
    static void Record(const std::string& name, int riders, int frames)
    {
        const float lo[3] = {-500, -50, -500}, hi[3] = {500, 50, 500};
        ASSERT_EQ(RplDefine(4000000, lo, hi, "morvalepark", "", 1, 2, 0, 0, 0, 0, "", 0.25f), 0);
        std::vector<int> rows(static_cast<size_t>(riders));
        for (int i = 0; i < riders; ++i)
            RplAddRider(&rows[static_cast<size_t>(i)], "Rider", "demo1000", "", "demo_racer", "demo_helmet", "", "",
                        "demo_road", 10 + i);
        BikeTelemetry t{};
        t.free = 1;
        for (int f = 0; f < frames; ++f) {
            for (int row : rows)
                RplEncodeRider(row, 0, &t);
            RplFlushRiders();
        }
        const std::string path = std::string(gGameUserDir) + "replays\\" + name + ".rpy";
        std::filesystem::create_directories(std::string(gGameUserDir) + "replays");
        ASSERT_EQ(RplSave(path.c_str(), -1, -1), 0);
        RplReset();
        std::fstream f(std::string(gGameUserDir) + "replays/" + name + ".rpy",
                       std::ios::in | std::ios::out | std::ios::binary);
        const int32_t created = 1772625600;
        f.seekp(22);
        f.write(reinterpret_cast<const char*>(&created), 4);
    }
    // The names in the order the list shows them.
    static std::vector<std::string> Listed()
    {
        std::vector<std::string> out;
        const Control* c = GuiItemFromHandle(UiItem("idd_viewreplays", "ID_REPLAYLIST"));
        if (!c || !c->state)
            return out;
        const ListState& l = static_cast<const ListItem*>(c->state)->list;
        for (int i = 0; i < l.rowCount; ++i)
            out.push_back(UiCell("idd_viewreplays", "ID_REPLAYLIST", l.order[i], 0));
        return out;
    }
    // A press and release at a point of the UI (0..1 both ways).
    void ClickAt(float ux, float uy)
    {
        int x = 0, y = 0;
        UiToWindow(ux, uy, &x, &y);
        UiPushMouse(SDL_MOUSEMOTION, x, y);
        UiStep(&ui_, 2);
        UiPushMouse(SDL_MOUSEBUTTONDOWN, x, y);
        UiStep(&ui_, 2);
        UiPushMouse(SDL_MOUSEBUTTONUP, x, y);
        UiStep(&ui_, 3);
    }
    UiDrive ui_;
};

using Names = std::vector<std::string>;

TEST_F(ReplayListTest, TheListShowsSortsDeletesAndOpensTheReplays)
{
    setenv("TZ", "UTC", 1);
    UiStart(&ui_, Game(), UiDefaultProfile("", "date=2\n"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    GamScreenBind("replay", ReplayEnter, RplScreenUpdate, RplScreenLeave);
    Record("Morning", 2, 100);     // 2.97 s
    Record("Evening", 1, 200);     // 5.97 s
    Record("another.take", 1, 50); // 1.47 s
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_VIEWREPLAYS"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "view_replay")) << UiTopScreen();
    ASSERT_TRUE(UiVisible("idd_viewreplays"));
    EXPECT_EQ(Listed(), (Names{"another.take", "Evening", "Morning"}));
    EXPECT_EQ(UiCell("idd_viewreplays", "ID_REPLAYLIST", 1, 1), "Morvale Park");
    EXPECT_EQ(UiCell("idd_viewreplays", "ID_REPLAYLIST", 1, 2), "00:05");
    EXPECT_EQ(UiCell("idd_viewreplays", "ID_REPLAYLIST", 1, 3), "2026/3/4");
    // The pointer away from the list, so that nothing is hovered.
    UiPushMouse(SDL_MOUSEMOTION, 1275, 715);
    UiStep(&ui_, 3);
    // The panel's upper part with the title, the headers and the rows: x
    // 0.1..0.9, y 0.05..0.33 of the 1280x720 window.
    UiCompareRect(&ui_, 128, 36, 1024, 200, "replay_list");

    // The length header sorts by seconds.
    ClickAt(0.66f, 0.176f);
    EXPECT_EQ(Listed(), (Names{"another.take", "Morning", "Evening"}));

    // The second row (Morning) deleted after the question.
    ClickAt(0.3f, 0.192f + 0.032f * 1.5f);
    ASSERT_TRUE(UiClick(&ui_, "idd_viewreplays", "ID_DELETE"));
    ASSERT_TRUE(UiVisible("idd_confirm_replay_delete"));
    ASSERT_TRUE(UiClick(&ui_, "idd_confirm_replay_delete", "ID_YES"));
    UiStep(&ui_, 2);
    EXPECT_FALSE(UiVisible("idd_confirm_replay_delete"));
    EXPECT_FALSE(std::filesystem::exists(Game() + "/replays/Morning.rpy"));
    EXPECT_EQ(Listed(), (Names{"another.take", "Evening"}));

    // The first row opened in the replay screen.
    ClickAt(0.3f, 0.192f + 0.032f * 0.5f);
    ASSERT_TRUE(UiClick(&ui_, "idd_viewreplays", "ID_VIEW"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "replay")) << UiTopScreen();
    EXPECT_EQ(sReplayArg, 1);
    EXPECT_EQ(std::string(gRplFilePath), std::string(gGameUserDir) + "replays\\another.take.rpy");
}

} // namespace
