// The replay's cameras and panels driven as a user drives them, on a lap the
// headless pilot rode on the demo bike: the program started with "-testing"
// (a small window, the test's clock) records the ride, which is saved; a
// second start opens it from the replay list. There the camera keys step
// the camera pull-down and change the picture, the orbit camera moves with
// the default replay keys, the free-roam camera looks with the mouse and
// stays above the track's surface, Tab and Ctrl+Tab show and hide the
// panels, the lap pull-down jumps the clock, the throttle bar follows the
// recorded throttle and each panel matches its golden.
#include "tests/support/ui_drive.h"
#include "tests/support/ui_texts.h"

#include "engine/bike/bike_place.h"
#include "engine/gui/gui_runtime.h"
#include "game/race/race_event.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/rpl_cameras.h"
#include "game/replayui/rpl_clock.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/time_text.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/world_records.h"
#include "interface/worlds.h"
#include "tests/support/temp_folder.h"
#include "tools/pilot/pilot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Drawn on the processor: no reflection cube or shadow map, a nearer
// horizon, and no anisotropic filtering (llvmpipe stalls on it).
const char* const kDrawnOnTheProcessor = "[core]\nbike_shadow=0\nbike_reflections=0\n";
const char* const kNoAnisotropic = "[gfx]\ndrawdistance=400\nanisotropic=0\n";

Pilot sPilot;
int sPiloting;

int PilotedAids(int a, int)
{
    CliApplyRiderAids(a);
    if (sPiloting)
        PilotTick(&sPilot);
    return 0;
}

std::string LapText(float seconds)
{
    char text[TXT_TIME_TEXT_SIZE] = "";
    TxtFormatLapTime(text, seconds);
    return text;
}

// The ridden lap as the recording keeps it.
struct RiddenLap {
    int number = 0;    // the rider's race number
    int lapMs = 0;     // the lap mark's time
    int lapClock = 0;  // the clock the lap started at
    float lapTime = 0; // the race copy's time
};

class ReplayCamerasTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        sPiloting = 0;
        PilotStop(&sPilot);
        UiStop(&ui_);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    void SetWindow(const char* from, const char* to)
    {
        std::string ini = ReadFile(Game() + "/morvale.ini");
        const size_t mode = ini.find(from);
        ASSERT_NE(mode, std::string::npos) << ini;
        ini.replace(mode, std::strlen(from), to);
        std::ofstream(Game() + "/morvale.ini") << ini;
    }
    // One timed lap and a second more ridden by the pilot in a small window
    // from the main straight, saved as replays/Lap.rpy.
    void RideAndSave(RiddenLap* lap)
    {
        // The whole install: the track's ambience and the bike's and
        // rider's models are what the replay's scene is drawn from.
        ASSERT_TRUE(LayOutInstall(Game(), 1280, 720));
        // The clock seeds the program's random start: from the same time
        // the pilot rides the same lap whichever tests ran before.
        gUiClockMs = 1000;
        SetWindow("\nx=1280\ny=720\n", "\nx=320\ny=180\n");
        ui_ = UiDrive{};
        ui_.frameMs = 30;
        ui_.onTrack = true;
        ui_.globalIni = kDrawnOnTheProcessor;
        UiStart(&ui_, Game(), UiDefaultProfile() + kNoAnisotropic + "[aids]\nbrakehelp=0\nleanhelp=0\n",
                "-testing -log");
        ASSERT_FALSE(HasFatalFailure());
        GameEntryBind(GE_CLI_RIDER_AIDS, PilotedAids);
        ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 20000)) << ReadLog(Game());
        UiStep(&ui_, 5);
        ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_START"));
        ASSERT_TRUE(UiWaitScreen(&ui_, "mtrack", 30));
        const RiderSlot* local = CliLocalSlot();
        ASSERT_NE(local, nullptr);
        ASSERT_EQ(BikeRespawn(local->physicsBike, 0.0f, 120.0f, 0.0f, 0.0f), 0);
        ASSERT_EQ(
            PilotStart(&sPilot, CLIENT_WORLD, local->physicsBike, "tracks/morvalepark/bestline.tl", PilotLimits{}), 0);
        sPiloting = 1;
        int session = 0, state = 0, laps = 0, after = 0;
        RaceCliGetCurrentSession(&session, &state);
        for (int frame = 0; frame < 8000 && after < 40; ++frame) {
            ASSERT_TRUE(UiStep(&ui_));
            RaceCliGetLapCount(local->raceNumber, session, &laps);
            after += laps > 0;
        }
        sPiloting = 0;
        PilotStop(&sPilot);
        ASSERT_EQ(laps, 1) << ReadLog(Game());
        lap->number = local->raceNumber;
        LapRecord best{};
        int bestNumber = 0;
        ASSERT_EQ(RaceCliGetBestLap(local->raceNumber, session, &best, &bestNumber), 0);
        lap->lapTime = best.lapTime;
        int marks = 0;
        RplCountLapMarks(&marks, session, local->replayRow);
        bool found = false;
        for (int n = 0; n < marks && !found; ++n) {
            int number = 0;
            ASSERT_EQ(RplGetLapMark(n, session, local->replayRow, &number, &lap->lapMs, &lap->lapClock), 0);
            found = number == 1;
        }
        ASSERT_TRUE(found) << marks << " lap marks";
        std::filesystem::create_directories(Game() + "/replays");
        ASSERT_EQ(RplSave((std::string(gGameFolders.userDir) + "replays\\Lap.rpy").c_str(), -1, -1), 0);
        UiStop(&ui_);
        SetWindow("\nx=320\ny=180\n", "\nx=1280\ny=720\n");
    }
    // The program started again and the saved lap opened from the list.
    void OpenReplay()
    {
        ui_ = UiDrive{};
        ui_.frameMs = 30;
        ui_.onTrack = true;
        ui_.globalIni = kDrawnOnTheProcessor;
        UiStart(&ui_, Game(), UiDefaultProfile() + kNoAnisotropic);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
        UiStep(&ui_, 30);
        ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_VIEWREPLAYS"));
        ASSERT_TRUE(UiWaitScreen(&ui_, "view_replay")) << UiTopScreen() << Shown();
        ASSERT_TRUE(UiClickRow(&ui_, "idd_viewreplays", "ID_REPLAYLIST", 0));
        ASSERT_TRUE(UiClick(&ui_, "idd_viewreplays", "ID_VIEW"));
        ASSERT_TRUE(UiWaitScreen(&ui_, "replay")) << UiTopScreen();
        UiStep(&ui_, 3);
        ASSERT_TRUE(UiVisible("idd_replay")) << "the replay was refused";
    }
    static std::string Entries(const std::string& dialog, const std::string& item)
    {
        const Control* c = GuiItemFromHandle(UiItem(dialog, item));
        if (!c || c->kind != WIDGET_PULL || !c->state)
            return "no pull";
        const PullItem* p = static_cast<const PullItem*>(c->state);
        std::string out = "open " + std::to_string(p->open) + ":";
        for (int i = 0; i < p->entryCount; ++i)
            out += std::string(" [") + reinterpret_cast<const char*>(p->entryBytes + p->entryOffset[i] + 4) + "]";
        return out;
    }
    static std::string Shown()
    {
        std::string out;
        for (int i = 0; i < gUi.visibleCount; ++i) {
            const Dialog* d = GuiDialogFromHandle(gUi.visible[i].handle);
            out += std::string(" ") + (d ? d->name : "?");
        }
        return out;
    }
    static const RiderSlot& Target() { return CliSlots()[gReplayView.targetSlot]; }
    static ReplayCameraList Cameras()
    {
        ReplayCameraList list{};
        RplCameraListRead(&list);
        return list;
    }
    // A key pressed while Right Alt is held (held over frames as a hand
    // holds it).
    void CameraKey(SDL_Scancode key)
    {
        UiKeyHold(&ui_, SDL_SCANCODE_RALT, true, 1);
        UiKey(&ui_, key);
        UiKeyHold(&ui_, SDL_SCANCODE_RALT, false, 2);
    }
    void KeyWith(SDL_Scancode modifier, SDL_Scancode key)
    {
        UiKeyHold(&ui_, modifier, true, 1);
        UiKey(&ui_, key);
        UiKeyHold(&ui_, modifier, false, 2);
    }
    std::vector<Rgba> Frame()
    {
        int w = 0, h = 0;
        return UiScreenshot(&ui_, &w, &h);
    }
    // A dialog's background rectangle compared with its golden.
    void ComparePanel(float x1, float y1, float x2, float y2, const std::string& name)
    {
        int a = 0, b = 0, c = 0, d = 0;
        UiToWindow(x1, y1, &a, &b);
        UiToWindow(x2, y2, &c, &d);
        UiCompareRect(&ui_, a, b, c - a, d - b, name);
    }
    // Pixels of the throttle's fill colour along the middle row of the bar.
    int ThrottleFill(const std::vector<Rgba>& frame, int* barWidth)
    {
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        GuiGetItemRect(UiItem("idd_replay_telemetry", "ID_THROTTLE"), &x1, &x2, &y1, &y2);
        int left = 0, top = 0, right = 0, bottom = 0;
        UiToWindow(x1, y1, &left, &top);
        UiToWindow(x2, y2, &right, &bottom);
        *barWidth = right - left;
        int width = 0, height = 0;
        SysGetClientSize(&width, &height);
        const int row = (top + bottom) / 2;
        int fill = 0;
        for (int x = left; x < right; ++x) {
            const Rgba& p = frame[static_cast<size_t>(row) * width + x];
            fill += std::abs(p.r - 0x32) < 16 && std::abs(p.g - 0xf0) < 16 && std::abs(p.b - 0x28) < 16;
        }
        return fill;
    }
    UiDrive ui_;
};

void PushMouseLook(int dx, int dy)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    e.motion.windowID = window ? SDL_GetWindowID(window) : 0;
    e.motion.x = 1000 + dx;
    e.motion.y = 300 + dy;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

TEST_F(ReplayCamerasTest, ARiddenLapSeenThroughTheCamerasAndPanels)
{
    RiddenLap lap;
    RideAndSave(&lap);
    if (HasFatalFailure())
        return;
    OpenReplay();
    if (HasFatalFailure())
        return;
    ASSERT_EQ(Target().loadLevel, 1);
    const ReplayCameraList list = Cameras();
    ASSERT_EQ(list.b, 2);
    ASSERT_GE(list.n, 2) << "the track sets and the bike's own cameras";
    const int n = list.n;

    // The lap panel's pull-down jumps to the start of the lap.
    UiKey(&ui_, SDL_SCANCODE_KP_5);
    UiStep(&ui_, 60);
    UiKey(&ui_, SDL_SCANCODE_KP_0);
    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_INFO"));
    UiStep(&ui_, 2);
    ASSERT_TRUE(UiVisible("idd_replay_info"));
    // Every pull-down and text of the bar and the lap panel has its text.
    EXPECT_EQ(UiMissingTexts(), "");
    ASSERT_TRUE(UiChoose(&ui_, "idd_replay_info", "ID_JUMPTOLAP", "1 - " + LapText(lap.lapMs / 1000.0f)))
        << Entries("idd_replay_info", "ID_JUMPTOLAP") << " clock " << lap.lapClock << " ms " << lap.lapMs;
    UiStep(&ui_, 2);
    EXPECT_EQ(gReplayClock.clockMs, lap.lapClock);
    EXPECT_EQ(gReplayClock.speed, 0);

    // Seven seconds into the lap, paused: the bike at speed on the track.
    UiKey(&ui_, SDL_SCANCODE_KP_5);
    UiStep(&ui_, 230);
    UiKey(&ui_, SDL_SCANCODE_KP_0);
    ASSERT_EQ(gReplayClock.speed, 0);
    ASSERT_GT(Target().telemetry.speed, 10.0f);
    UiPushMouse(SDL_MOUSEMOTION, 1275, 5);
    UiStep(&ui_, 3);

    // Right Alt with the keypad steps the camera pull-down; each camera
    // shows another picture.
    const std::vector<Rgba> automatic = Frame();
    char own[RPL_CAMERA_NAME_SIZE] = "";
    RplCameraName(&list, 1, own, sizeof own);
    // clang-format off
    const struct { SDL_Scancode key; int camera; std::string name; } steps[] = {
        {SDL_SCANCODE_KP_2,     n + 1, "Orbit"},
        {SDL_SCANCODE_KP_3,     n + 2, "Free"},
        {SDL_SCANCODE_KP_MINUS, n + 1, "Orbit"},
        {SDL_SCANCODE_KP_0,     n + 3, "Free roam"},
        {SDL_SCANCODE_KP_PLUS,  n + 3, "Free roam"}, // no headset: free roam is the last
        {SDL_SCANCODE_KP_1,     0,     "Track cameras"},
        {SDL_SCANCODE_KP_PLUS,  1,     own},
        {SDL_SCANCODE_KP_5,     2,     ""},          // the second of the target's own
        {SDL_SCANCODE_KP_MINUS, 1,     own},
    };
    // clang-format on
    for (const auto& s : steps) {
        CameraKey(s.key);
        EXPECT_EQ(gReplayView.camera, s.camera) << s.key;
        if (!s.name.empty()) {
            EXPECT_EQ(UiPullText("idd_replay", "ID_CHANGE_CAMERA"), s.name) << s.key;
        }
    }
    EXPECT_EQ(gReplayClock.speed, 0) << "keypad keys under Right Alt leave the playback alone";
    const std::vector<Rgba> onboard = Frame();
    EXPECT_GT(golden::DifferentShare(automatic, onboard, 24, nullptr), 0.2);

    // The orbit camera turns, comes closer and shows the bike from elsewhere.
    CameraKey(SDL_SCANCODE_KP_2);
    const std::vector<Rgba> orbit = Frame();
    EXPECT_GT(golden::DifferentShare(orbit, onboard, 24, nullptr), 0.2);
    const ReplayOrbitCamera before = gReplayCameras.orbit;
    UiKeyHold(&ui_, SDL_SCANCODE_LEFT, true, 30);
    UiKeyHold(&ui_, SDL_SCANCODE_LEFT, false, 1);
    UiKeyHold(&ui_, SDL_SCANCODE_W, true, 30);
    UiKeyHold(&ui_, SDL_SCANCODE_W, false, 40);
    const ReplayOrbitCamera& after = gReplayCameras.orbit;
    EXPECT_GT(std::fmod(after.yaw - before.yaw + 360.0f, 360.0f), 20.0f);
    EXPECT_LT(after.distance, before.distance - 0.3f);
    EXPECT_GE(after.distance, 1.5f);
    EXPECT_GT(golden::DifferentShare(orbit, Frame(), 24, nullptr), 0.1);

    // Free roam: the keypad's decimal point turns mouse look on, "ML" shows
    // and the pointer hides; the mouse turns the camera.
    CameraKey(SDL_SCANCODE_KP_0);
    ASSERT_EQ(gReplayView.camera, n + 3);
    UiKey(&ui_, SDL_SCANCODE_KP_PERIOD);
    EXPECT_EQ(gReplayCameras.freeRoam.mouseMode, 1);
    EXPECT_EQ(UiItemText("idd_replay", "ID_CAMERAMODE"), "ML");
    EXPECT_EQ(gGuiFrame.pointerOff, 1);
    const float yaw = gReplayCameras.freeRoam.yaw, pitch = gReplayCameras.freeRoam.pitch;
    PushMouseLook(60, 0);
    UiStep(&ui_, 2);
    EXPECT_GT(gReplayCameras.freeRoam.yaw - yaw, 1.0f);
    EXPECT_NEAR(gReplayCameras.freeRoam.pitch, pitch, 1e-3f);
    UiKey(&ui_, SDL_SCANCODE_KP_PERIOD);
    EXPECT_EQ(UiItemText("idd_replay", "ID_CAMERAMODE"), "TR");
    UiKey(&ui_, SDL_SCANCODE_KP_PERIOD);
    EXPECT_EQ(UiItemText("idd_replay", "ID_CAMERAMODE"), "");

    // Down as far as it goes: a tenth above the track's surface.
    UiKeyHold(&ui_, SDL_SCANCODE_Z, true, 150);
    UiKeyHold(&ui_, SDL_SCANCODE_Z, false, 2);
    const float* p = gReplayCameras.freeRoam.position;
    float distance = 0, lateral = 0;
    ASSERT_EQ(EngPhyTrackContactQuery(CLIENT_WORLD, p[0], p[2], p[1], &distance, &lateral), 0);
    SurfaceContact surface{};
    ASSERT_EQ(EngPhyTrackLayerQuery(CLIENT_WORLD, 0, distance, lateral, &surface), 0);
    EXPECT_NEAR(p[1], surface.height + 0.1f, 2e-3f);

    // Tab hides and shows the classification, Ctrl+Tab the input bars.
    CameraKey(SDL_SCANCODE_KP_1);
    EXPECT_TRUE(UiVisible("idd_replay_classification"));
    EXPECT_TRUE(UiVisible("idd_replay_telemetry"));
    UiKey(&ui_, SDL_SCANCODE_TAB);
    EXPECT_FALSE(UiVisible("idd_replay_classification"));
    UiKey(&ui_, SDL_SCANCODE_TAB);
    EXPECT_TRUE(UiVisible("idd_replay_classification"));
    KeyWith(SDL_SCANCODE_LCTRL, SDL_SCANCODE_TAB);
    EXPECT_FALSE(UiVisible("idd_replay_telemetry"));
    KeyWith(SDL_SCANCODE_RCTRL, SDL_SCANCODE_TAB);
    EXPECT_TRUE(UiVisible("idd_replay_telemetry"));
    EXPECT_TRUE(UiVisible("idd_replay_classification"));

    // The throttle bar's fill follows the recorded throttle as the lap plays,
    // sampled every three seconds of the lap (the clock moved on between
    // samples, as the lap pull-down moves it, rather than a hundred frames
    // drawn for each).
    UiPushMouse(SDL_MOUSEMOTION, 1275, 5);
    UiKey(&ui_, SDL_SCANCODE_KP_5);
    float least = 1.0f, most = 0.0f;
    for (int sample = 0; sample < 12; ++sample) {
        gReplayClock.clockMs += 2910;
        UiStep(&ui_, 4);
        const std::vector<Rgba> frame = Frame();
        const float throttle = std::clamp(Target().telemetry.throttleInput, 0.0f, 1.0f);
        int width = 0;
        const int fill = ThrottleFill(frame, &width);
        EXPECT_NEAR(fill, throttle * static_cast<float>(width), 2.0f) << throttle << " at " << gReplayClock.clockMs;
        least = std::min(least, throttle);
        most = std::max(most, throttle);
    }
    EXPECT_GT(most - least, 0.3f) << "the lap's throttle varies";

    // The end of the lap: the panels' texts and frames.
    UiKey(&ui_, SDL_SCANCODE_KP_0);
    const int clock = lap.lapClock + lap.lapMs + 600;
    ASSERT_LT(clock, gReplayClock.lastClock);
    gReplayClock.clockMs = clock;
    UiStep(&ui_, 3);
    EXPECT_EQ(UiItemText("idd_replay_info", "ID_LASTLAP"), LapText(lap.lapTime));
    EXPECT_EQ(UiItemText("idd_replay_info", "ID_LASTLAPNUM"), "1");
    EXPECT_EQ(UiItemText("idd_replay_info", "ID_BESTLAPNUM"), "1");
    EXPECT_EQ(UiItemText("idd_replay_info", "ID_BLACKFLAG"), std::to_string(lap.number));
    ASSERT_NE(UiList("idd_replay_classification", "ID_LIST"), nullptr);
    EXPECT_EQ(UiList("idd_replay_classification", "ID_LIST")->rowCount, 1);
    EXPECT_EQ(UiCell("idd_replay_classification", "ID_LIST", 0, 1), std::to_string(lap.number));
    EXPECT_EQ(UiCell("idd_replay_classification", "ID_LIST", 0, 3), "Tester");
    EXPECT_EQ(UiCell("idd_replay_classification", "ID_LIST", 0, 4), LapText(lap.lapTime));
    ComparePanel(0.01f, 0.53f, 0.3f, 0.78f, "replay_info");
    ComparePanel(0.01f, 0.02f, 0.33f, 0.5f, "replay_classification");
    ComparePanel(0.74f, 0.64f, 0.99f, 0.78f, "replay_telemetry");

    // The clean view: the classification hidden until Tab; Ctrl+Tab steps
    // through the input bars with the rider label, the label alone, neither.
    UiKey(&ui_, SDL_SCANCODE_SPACE);
    UiStep(&ui_, 2);
    ASSERT_TRUE(UiVisible("idd_dummy"));
    EXPECT_FALSE(UiVisible("idd_replay_classification"));
    EXPECT_FALSE(UiVisible("idd_replay_name"));
    UiKey(&ui_, SDL_SCANCODE_TAB);
    EXPECT_TRUE(UiVisible("idd_replay_classification"));
    // clang-format off
    const struct { bool telemetry, name; } clean[] = {{true, true}, {false, true}, {false, false}, {true, true}};
    // clang-format on
    for (const auto& c : clean) {
        KeyWith(SDL_SCANCODE_LCTRL, SDL_SCANCODE_TAB);
        EXPECT_EQ(UiVisible("idd_replay_telemetry"), c.telemetry);
        EXPECT_EQ(UiVisible("idd_replay_name"), c.name);
    }
    EXPECT_EQ(UiCell("idd_replay_name", "ID_NAME", 0, 1), std::to_string(lap.number));
    EXPECT_EQ(UiCell("idd_replay_name", "ID_NAME", 0, 2), "Tester");
    ComparePanel(0.35f, 0.02f, 0.65f, 0.065f, "replay_name");
}

} // namespace
