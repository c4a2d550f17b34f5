// The replay list driven as a user drives it: the whole program in this
// process, replays the recorder wrote in its replays folder, the list
// reached from the main menu, sorted by a header, a replay deleted and one
// opened in the replay screen; then a replay played through its control
// bar, cut between two markers and saved; a replay cut short named as
// damaged in the list and when opened; and the timing lines the plug-ins
// get, on a testing day and from the replay recorded there; a rider's long
// name in the bar's pull-down.
#include "tests/support/ui_drive.h"

#include "engine/gui/gui_runtime.h"
#include "engine/record/plg_host.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/replay_ui.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_globals.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "interface/plugin_api.h"
#include "interface/worlds.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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
    // names are the riders' (each "Rider" when there are fewer).
    static void Record(const std::string& name, int riders, int frames, int check1 = 1, int check2 = 2,
                       const std::vector<std::string>& names = {})
    {
        const float lo[3] = {-500, -50, -500}, hi[3] = {500, 50, 500};
        ASSERT_EQ(RplDefine(4000000, lo, hi, "morvalepark", "", check1, check2, 0, 0, 0, 0, "", 0.25f), 0);
        std::vector<int> rows(static_cast<size_t>(riders));
        for (int i = 0; i < riders; ++i)
            RplAddRider(&rows[static_cast<size_t>(i)],
                        i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)].c_str() : "Rider",
                        "demo1000", "", "demo_racer", "demo_helmet", "", "", "demo_road", 10 + i);
        BikeTelemetry t{};
        t.free = 1;
        for (int f = 0; f < frames; ++f) {
            for (int row : rows)
                RplEncodeRider(row, 0, &t);
            RplFlushRiders();
        }
        const std::string path = std::string(gGameFolders.userDir) + "replays\\" + name + ".rpy";
        std::filesystem::create_directories(std::string(gGameFolders.userDir) + "replays");
        ASSERT_EQ(RplSave(path.c_str(), -1, -1), 0);
        RplReset();
        std::fstream f(std::string(gGameFolders.userDir) + "replays/" + name + ".rpy",
                       std::ios::in | std::ios::out | std::ios::binary);
        const int32_t created = 1772625600;
        f.seekp(22);
        f.write(reinterpret_cast<const char*>(&created), 4);
    }
    // Morvale Park's checksums, as a replay of it must carry them to play.
    static void TrackChecks(int* a, int* b)
    {
        int track = -1, c = 0;
        ASSERT_EQ(CatFindTrack(&track, "morvalepark", ""), 0);
        const TrackInfo& t = gTracks.items[track];
        char trp[CAT_PATH_SIZE], lyt[CAT_PATH_SIZE];
        CatFormatPath(trp, "%stracks\\%s%s\\%s.trp", t.root, t.group, t.id, t.id);
        CatFormatPath(lyt, "%stracks\\%s%s\\%s.lyt", t.root, t.group, t.id, t.id);
        ASSERT_EQ(EngPhyWorldLoadTrack(CLIENT_WORLD, trp, nullptr, nullptr, nullptr, nullptr, lyt,
                                       "misc\\objs\\objs.cfg", nullptr, 1, 0),
                  0);
        EngPhyTrackGetChecksums(CLIENT_WORLD, a, b, &c);
        EngPhyWorldUnloadTrack(CLIENT_WORLD);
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
        UiPressAt(&ui_, x, y);
    }
    // The window from the UI's height uy down, written into the build folder
    // as name.tga to look at.
    static void KeepForALook(const std::vector<Rgba>& frame, int width, int height, float uy, const char* name)
    {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        UiToWindow(0.0f, uy, &x0, &y0);
        UiToWindow(1.0f, 1.0f, &x1, &y1);
        y1 = std::min(y1, height);
        x1 = std::min(x1, width);
        std::vector<Rgba> kept;
        for (int r = y1 - 1; r >= y0; --r)
            for (int col = x0; col < x1; ++col)
                kept.push_back(frame[static_cast<size_t>(r) * width + col]);
        golden::WriteTga(std::string(MORVALE_BINARY_DIR "/") + name + ".tga", kept, x1 - x0, y1 - y0);
    }
    // The list's first row chosen and viewed: the replay screen.
    void OpenTopReplay()
    {
        ClickAt(0.3f, 0.192f + 0.032f * 0.5f);
        ASSERT_TRUE(UiClick(&ui_, "idd_viewreplays", "ID_VIEW"));
        ASSERT_TRUE(UiWaitScreen(&ui_, "replay")) << UiTopScreen();
    }
    // The program started, frames of riders on Morvale Park recorded as
    // name (with the track's checksums, so that it plays) and opened from
    // the list: the replay screen with its bar.
    void PlayRecorded(const std::string& name, int riders, int frames, const std::vector<std::string>& names = {})
    {
        UiStart(&ui_, Game(), UiDefaultProfile());
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
        int check1 = 0, check2 = 0;
        TrackChecks(&check1, &check2);
        ASSERT_FALSE(HasFatalFailure());
        Record(name, riders, frames, check1, check2, names);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_VIEWREPLAYS"));
        ASSERT_TRUE(UiWaitScreen(&ui_, "view_replay")) << UiTopScreen();
        OpenTopReplay();
        ASSERT_FALSE(HasFatalFailure());
        UiStep(&ui_, 3);
        ASSERT_TRUE(UiVisible("idd_replay"));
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
    Record("Morning", 2, 99);      // 2.97 s
    Record("Evening", 1, 199);     // 5.97 s
    Record("another.take", 1, 49); // 1.47 s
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
    OpenTopReplay();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(sReplayArg, 1);
    EXPECT_EQ(std::string(gRplFilePath), std::string(gGameFolders.userDir) + "replays\\another.take.rpy");
}

TEST_F(ReplayListTest, TheBarPlaysStepsMarksSavesAndLeaves)
{
    // Thirty seconds, so that slow frames on a loaded machine cannot play it
    // to its end, which stops it, between the speed buttons below.
    PlayRecorded("Lap", 1, 999);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(UiItemText("idd_replay", "ID_REPLAYSPEED"), "0x") << "a file waits for Play";

    // clang-format off
    const struct { const char* button; const char* speed; } steps[] = {
        {"ID_PLAY_PAUSE", "1x"}, {"ID_FAST_FORWARD", "2x"}, {"ID_SLOW_MOTION", "1/2x"},
        {"ID_REWIND_SLOW", "-1/2x"}, {"ID_PLAY_PAUSE", "0x"},
    };
    // clang-format on
    for (const auto& s : steps) {
        ASSERT_TRUE(UiClick(&ui_, "idd_replay", s.button)) << s.button;
        UiStep(&ui_, 2);
        EXPECT_EQ(UiItemText("idd_replay", "ID_REPLAYSPEED"), s.speed) << s.button;
    }

    // Frame steps by button and keypad, 30 ms each.
    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_START"));
    UiStep(&ui_, 2);
    EXPECT_EQ(gReplayClock.clockMs, 0);
    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_ADVANCE_FRAME"));
    UiStep(&ui_, 2);
    EXPECT_EQ(gReplayClock.clockMs, 30);
    for (int i = 0; i < 33; ++i)
        UiKey(&ui_, SDL_SCANCODE_KP_6);
    UiKey(&ui_, SDL_SCANCODE_KP_4);
    UiKey(&ui_, SDL_SCANCODE_KP_6);
    UiStep(&ui_, 2);
    EXPECT_EQ(gReplayClock.clockMs, 1020);

    // Marked from here to the end, saved under a typed name.
    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_SPLIT_START"));
    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_END"));
    UiStep(&ui_, 2);
    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_SPLIT_END"));
    UiStep(&ui_, 2);
    EXPECT_EQ(gReplayClock.startMarker, 1020);
    EXPECT_EQ(gReplayClock.endMarker, gReplayClock.lastClock);
    ASSERT_TRUE(UiVisible("idd_replay"));
    // The pointer away from the bar, so that nothing is hovered.
    UiPushMouse(SDL_MOUSEMOTION, 1275, 5);
    UiStep(&ui_, 3);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    UiToWindow(0.01f, 0.79f, &x0, &y0);
    UiToWindow(0.99f, 0.99f, &x1, &y1);
    UiCompareRect(&ui_, x0, y0, x1 - x0, y1 - y0, "replay_bar");

    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_SAVE"));
    UiStep(&ui_, 2);
    ASSERT_TRUE(UiVisible("idd_replay_save"));
    ASSERT_TRUE(UiClick(&ui_, "idd_replay_save", "ID_REPLAYNAME"));
    UiText(&ui_, "Cut");
    ASSERT_TRUE(UiClick(&ui_, "idd_replay_save", "ID_OK"));
    UiStep(&ui_, 3);
    const std::string saved = std::string(gGameFolders.userDir) + "replays\\Cut.rpy";
    ReplaySummary whole{}, cut{};
    ASSERT_EQ(RplReadHeader((std::string(gGameFolders.userDir) + "replays\\Lap.rpy").c_str(), &whole), 0);
    ASSERT_EQ(RplReadHeader(saved.c_str(), &cut), 0) << "the marked part saved";
    EXPECT_EQ(whole.lengthSeconds, 29);
    EXPECT_EQ(cut.lengthSeconds, 28);

    // Space switches to the clean view and back; Escape returns to the list.
    UiStep(&ui_, 2);
    UiKey(&ui_, SDL_SCANCODE_SPACE);
    UiStep(&ui_, 2);
    EXPECT_TRUE(UiVisible("idd_dummy"));
    EXPECT_FALSE(UiVisible("idd_replay"));
    UiKey(&ui_, SDL_SCANCODE_SPACE);
    UiStep(&ui_, 2);
    EXPECT_TRUE(UiVisible("idd_replay"));
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(UiWaitScreen(&ui_, "view_replay")) << UiTopScreen();
}

TEST_F(ReplayListTest, ADamagedReplayIsNamedInTheListAndWhenOpened)
{
    setenv("TZ", "UTC", 1);
    UiStart(&ui_, Game(), UiDefaultProfile("", "date=2\n"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    Record("Morning", 2, 99);
    Record("Broken", 1, 199);
    ASSERT_FALSE(HasFatalFailure());
    // Cut inside its frames, as a full disk or a stop part-way leaves it.
    const std::string broken = Game() + "/replays/Broken.rpy";
    std::filesystem::resize_file(broken, std::filesystem::file_size(broken) * 3 / 4);

    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_VIEWREPLAYS"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "view_replay")) << UiTopScreen();
    EXPECT_EQ(Listed(), (Names{"Broken", "Morning"}));
    EXPECT_EQ(UiCell("idd_viewreplays", "ID_REPLAYLIST", 0, 1), "Damaged file");
    EXPECT_EQ(UiCell("idd_viewreplays", "ID_REPLAYLIST", 0, 2), "");
    EXPECT_EQ(UiCell("idd_viewreplays", "ID_REPLAYLIST", 0, 3), "");
    UiPushMouse(SDL_MOUSEMOTION, 1275, 715);
    UiStep(&ui_, 3);
    UiCompareRect(&ui_, 128, 36, 1024, 200, "replay_list_damaged");

    OpenTopReplay();
    ASSERT_FALSE(HasFatalFailure());
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_datamismatch"));
    EXPECT_EQ(UiItemText("idd_datamismatch", "ID_TITLE"), "This replay file is damaged");
    EXPECT_EQ(UiCell("idd_datamismatch", "ID_LIST", 0, 0), "Damaged file");
    EXPECT_EQ(UiCell("idd_datamismatch", "ID_LIST", 0, 1), "Broken.rpy");
    UiPushMouse(SDL_MOUSEMOTION, 1275, 715);
    UiStep(&ui_, 3);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    UiToWindow(0.2f, 0.2f, &x0, &y0);
    UiToWindow(0.8f, 0.8f, &x1, &y1);
    UiCompareRect(&ui_, x0, y0, x1 - x0, y1 - y0, "replay_damaged_message");
    ASSERT_TRUE(UiClick(&ui_, "idd_datamismatch", "ID_CLOSE"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "view_replay")) << UiTopScreen();
    EXPECT_TRUE(std::filesystem::exists(broken)) << "nothing deletes it but the user";
}

// The finish line, splits and speed trap of the logged TrackCenterline
// calls, in order.
std::vector<std::vector<float>> TimingLinesLogged(const std::string& log)
{
    std::vector<std::vector<float>> out;
    std::istringstream lines(ReadFile(log));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string file, entry, segments;
        int count = 0, n = 0;
        if (!(in >> file >> entry >> count >> n >> segments) || entry != "TrackCenterline")
            continue;
        std::vector<float> v(5);
        for (float& x : v)
            in >> x;
        out.push_back(v);
    }
    return out;
}

// The plug-ins get the timing lines at the track's own distances: once at
// the track of a testing day, though the server's lines reach the client
// only later, and again from the header of the replay recorded there when
// it is opened from the list.
TEST_F(ReplayListTest, PluginsGetTheTimingLinesLiveAndFromTheReplay)
{
    std::filesystem::create_directories(Game());
    std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/testing.ini", Game() + "/testing.ini");
    UiStart(&ui_, Game(), UiDefaultProfile(), "-testing -log");
    ASSERT_FALSE(HasFatalFailure());
    // In this process the program's own folder is the test's: the host
    // loads the test plug-in from the game's folder by its full path.
    std::filesystem::create_directories(Game() + "/plugins");
    std::filesystem::copy_file(MORVALE_BINARY_DIR "/test_dlo/full.dlo", Game() + "/plugins/log.dlo");
    PlgUnloadAll();
    PlgLoadAll((Game() + "/plugins/").c_str(), PLUGIN_MOD_ID, PLUGIN_DATA_VERSION, "");
    ASSERT_EQ(PlgCount(), 1);
    ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 20000)) << ReadLog(Game());

    // The track's own distances, from its timing file.
    std::vector<float> want(5);
    int cfg = 0;
    ASSERT_EQ(EngCfgOpen(&cfg, "tracks\\morvalepark\\morvalepark.rdf"), 0);
    const char* keys[] = {"finish_line/long", "split1/long", "split2/long", "split3/long", "speedtrap_line/long"};
    for (int i = 0; i < 5; ++i)
        EngCfgReadFloat(cfg, &want[static_cast<size_t>(i)], keys[i]);
    EngCfgClose(cfg);
    ASSERT_GT(want[0], 100.0f);

    const std::string log = Game() + "/plugins.log";
    std::vector<std::vector<float>> sent = TimingLinesLogged(log);
    ASSERT_EQ(sent.size(), 1u) << ReadFile(log);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(sent[0][static_cast<size_t>(i)], want[static_cast<size_t>(i)], 1e-3) << keys[i];
    // What the recording keeps for its replays.
    float finish = 0, splits[3] = {}, trap = 0;
    RplGetTrackValues(&finish, splits, &trap);
    EXPECT_FLOAT_EQ(finish, want[0]);
    EXPECT_FLOAT_EQ(trap, want[4]);

    // Saved as the save dialog saves; the program started again from its
    // menus, the replay opened from the list.
    UiStep(&ui_, 30);
    std::filesystem::create_directories(Game() + "/replays");
    ASSERT_EQ(RplSave((std::string(gGameFolders.userDir) + "replays\\Live.rpy").c_str(), -1, -1), 0);
    UiStop(&ui_);
    ui_ = UiDrive{};
    UiStart(&ui_, Game(), UiDefaultProfile());
    ASSERT_FALSE(HasFatalFailure());
    PlgUnloadAll();
    PlgLoadAll((Game() + "/plugins/").c_str(), PLUGIN_MOD_ID, PLUGIN_DATA_VERSION, "");
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_VIEWREPLAYS"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "view_replay")) << UiTopScreen();
    ASSERT_EQ(Listed(), (Names{"Live"}));
    OpenTopReplay();
    ASSERT_FALSE(HasFatalFailure());
    UiStep(&ui_, 3);
    EXPECT_FALSE(UiVisible("idd_datamismatch"));
    sent = TimingLinesLogged(log);
    ASSERT_EQ(sent.size(), 2u) << ReadFile(log);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(sent[1][static_cast<size_t>(i)], want[static_cast<size_t>(i)], 1e-3) << keys[i];
}

// A rider's name may have 31 characters: the rider pull-down has the room
// for its race number and such a name, and one that still does not fit (31
// of the widest letter) is drawn smaller in the closed item and whole in the
// open list, which grows for it within the window: neither runs past its own
// edge over the items beside it. No item of the bar lies over another.
TEST_F(ReplayListTest, TheRiderPullDownHoldsALongNameAndFitsOneTooWide)
{
    const std::string name = "Maximilian Alexander Vanderberg", wide(31, 'W');
    ASSERT_EQ(name.size(), 31u);
    PlayRecorded("Names", 2, 99, {name, wide});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(UiPullText("idd_replay", "ID_CHANGE_DRIVER"), "10 " + name);

    // The bar's items side by side, none over another (the background
    // under them all).
    const char* const items[] = {"ID_JUMPTOSESSION", "ID_JUMPTOCONTACT", "ID_INFO",        "ID_CHANGE_DRIVER",
                                 "ID_HELP",          "ID_MARKER_START",  "ID_MARKER_END",  "ID_REPLAY_SLIDER",
                                 "ID_START",         "ID_REWIND",        "ID_REWIND_SLOW", "ID_REWIND_FRAME",
                                 "ID_PLAY_PAUSE",    "ID_ADVANCE_FRAME", "ID_SLOW_MOTION", "ID_FAST_FORWARD",
                                 "ID_END",           "ID_SPLIT_START",   "ID_SPLIT_END",   "ID_REPLAYSPEED",
                                 "ID_CHANGE_CAMERA", "ID_CAMERAMODE",    "ID_LIVE",        "ID_SAVE",
                                 "ID_SETTINGS",      "ID_DONE"};
    struct Box {
        const char* item;
        float x1, x2, y1, y2;
    };
    std::vector<Box> boxes;
    for (const char* item : items) {
        Box b{item, 0, 0, 0, 0};
        ASSERT_EQ(GuiGetItemRect(UiItem("idd_replay", item), &b.x1, &b.x2, &b.y1, &b.y2), 0) << item;
        boxes.push_back(b);
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box &a = boxes[i], &b = boxes[j];
            EXPECT_FALSE(a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2) << a.item << " over " << b.item;
        }

    // The race number and the 31 characters fit the text area as they are.
    const Control* c = GuiItemFromHandle(UiItem("idd_replay", "ID_CHANGE_DRIVER"));
    ASSERT_TRUE(c && c->kind == WIDGET_PULL && c->state);
    const PullItem* p = static_cast<const PullItem*>(c->state);
    const float room = p->textRect.x2 - p->textRect.x1 - 2.0f * p->text.posX;
    EXPECT_LE(GuiMeasureWidgetText(p->text.fontHandle, p->text.fontSize, ("10 " + name).c_str()), room);
    EXPECT_GT(GuiMeasureWidgetText(p->text.fontHandle, p->text.fontSize, ("11 " + wide).c_str()), room);

    // The list open with both riders, the pointer away from it on the
    // slider row.
    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_CHANGE_DRIVER"));
    ASSERT_TRUE(p->open);
    int x = 0, y = 0;
    UiToWindow(0.3f, 0.895f, &x, &y);
    UiPushMouse(SDL_MOUSEMOTION, x, y);
    UiStep(&ui_, 3);
    int width = 0, height = 0;
    const std::vector<Rgba> frame = UiScreenshot(&ui_, &width, &height);
    ASSERT_FALSE(frame.empty());
    // Text is light on the pull-down's dark fill: none in the margin at the
    // right end of the closed item's text area, nor at the right end of the
    // list's two rows (a text running on would cross them).
    const auto inked = [&](float ux1, float ux2, float uy1, float uy2) {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0, n = 0;
        UiToWindow(ux1, uy1, &x1, &y1);
        UiToWindow(ux2, uy2, &x2, &y2);
        for (int py = y1; py < y2 && py < height; ++py)
            for (int px = x1; px < x2 && px < width; ++px) {
                const Rgba& q = frame[static_cast<size_t>(py) * width + px];
                n += q.r > 150 || q.g > 150 || q.b > 150;
            }
        return n;
    };
    const Rect& t = p->textRect;
    EXPECT_EQ(inked(t.x2 - p->text.posX / 2, t.x2, t.y1, t.y2), 0) << "text in the item's margin";
    const Rect area = GuiPullListArea(p);
    EXPECT_LE(area.x2, 1.0f);
    EXPECT_GE(area.x2 - area.x1 - 2.0f * p->text.posX,
              GuiMeasureWidgetText(p->text.fontHandle, p->text.fontSize, ("11 " + wide).c_str()));
    EXPECT_EQ(inked(area.x2 - p->text.posX / 2, area.x2, area.y1, area.y2), 0) << "text in the list's margin";
    KeepForALook(frame, width, height, 0.78f, "replay_bar_long_names");

    // The name is only drawn smaller: choosing it follows that rider.
    UiPressAt(&ui_, x, y); // closes the list
    UiStep(&ui_, 2);
    ASSERT_FALSE(p->open);
    ASSERT_TRUE(UiChoose(&ui_, "idd_replay", "ID_CHANGE_DRIVER", "11 " + wide));
    UiStep(&ui_, 3);
    EXPECT_EQ(UiPullText("idd_replay", "ID_CHANGE_DRIVER"), "11 " + wide);
}

TEST_F(ReplayListTest, EveryCameraIsChosenWithTheMouseFromAListThatOpensAboveTheBar)
{
    PlayRecorded("Cameras", 1, 99);
    ASSERT_FALSE(HasFatalFailure());

    // The demo bike's and helmet's cameras between the track's and the
    // replay's own: more than the list's eight rows.
    const Control* c = GuiItemFromHandle(UiItem("idd_replay", "ID_CHANGE_CAMERA"));
    ASSERT_TRUE(c && c->kind == WIDGET_PULL && c->state);
    const PullItem* p = static_cast<const PullItem*>(c->state);
    const Names cameras{"Track cameras", "circuit", "runoff", "Chase", "Tank",     "Front wheel",
                        "Rear wheel",    "Helmet",  "Orbit",  "Free",  "Free roam"};
    Names entries;
    for (int i = 0; i < p->entryCount; ++i)
        entries.push_back(reinterpret_cast<const char*>(p->entryBytes + p->entryOffset[i] + 4));
    ASSERT_EQ(entries, cameras);
    ASSERT_EQ(gReplayView.camera, 0);
    // Each in turn, the track's last (choosing the chosen one does nothing);
    // the wheel scrolls to those below the eighth.
    for (size_t i = 1; i <= cameras.size(); ++i) {
        const std::string& camera = cameras[i % cameras.size()];
        ASSERT_TRUE(UiChoose(&ui_, "idd_replay", "ID_CHANGE_CAMERA", camera)) << camera << " out of reach";
        UiStep(&ui_, 2);
        EXPECT_FALSE(p->open) << camera;
        EXPECT_EQ(gReplayView.camera, static_cast<int>(i % cameras.size())) << camera;
        EXPECT_EQ(UiPullText("idd_replay", "ID_CHANGE_CAMERA"), camera);
    }

    // Kept for a look: the list open above the bar, the pointer on "Tank".
    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_CHANGE_CAMERA"));
    ASSERT_TRUE(p->open);
    const Rect area = GuiPullListArea(p);
    int x = 0, y = 0;
    UiToWindow((area.x1 + area.x2) / 2, area.y1 + p->spacing * 2.5f, &x, &y);
    UiPushMouse(SDL_MOUSEMOTION, x, y);
    UiStep(&ui_, 3);
    int width = 0, height = 0;
    const std::vector<Rgba> frame = UiScreenshot(&ui_, &width, &height);
    ASSERT_EQ(height, 720);
    KeepForALook(frame, width, height, 0.55f, "replay_camera_list");
}

} // namespace
