// A race weekend's practice ridden on screen: a dedicated server on
// loopback, two netload bots riding the demo bike (one line of chat each as
// they enter, after this rider), and the program in this process joining
// through the interface. From the race pit the track button enters the race
// screen at the pit stall; the bots' chat line reaches the log, shows in a
// chat item until it ages out and F5 shows and hides the history; standing
// beside the main straight the rider sees the bots' bikes pass with their
// name tags over them; a poll he starts with a "!" command in the chat
// input shows its panel with his yes; Escape and the pit button come back to
// the pit, still connected. In the race the same panel asks before the pit
// button retires the rider, and Enter leaves him racing.
#include "tests/support/ui_drive.h"

#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_view.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/osc_race.h"
#include "game/race/race_event.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>

int RaceHudSetHideNames(int hide);

namespace {

constexpr const char* kSay = "hello from the bots";

// A world point on the race screen's picture: pixels from the top left and
// the depth along the view (not above 0 behind the camera).
struct OnScreen {
    float x, y, depth;
};
OnScreen Project(const float p[3], int width, int height)
{
    SceneView v = gViews[gOscRace.view];
    if (!v.camera)
        return {0, 0, 0};
    v.frustumBuilt = 0;
    ScnBuildFrustumAspect(&v, static_cast<float>(width) / static_cast<float>(height));
    const float* m = v.worldToScreen;
    const float hx = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
    const float hy = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
    const float hz = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
    if (hz <= 0)
        return {0, 0, hz};
    return {hx / hz * static_cast<float>(width), (1 - hy / hz) * static_cast<float>(height), hz};
}

// The midpoint of a rider's wheel centres.
void WheelMidpoint(const RiderSlot& s, float at[3])
{
    at[0] = at[1] = at[2] = 0;
    for (const BikeTelemetryWheel& w : s.telemetry.wheels) {
        at[0] += w.pose[3] * 0.5f;
        at[1] += w.pose[7] * 0.5f;
        at[2] += w.pose[11] * 0.5f;
    }
}

// A rectangle of a picture (pixels, top left, right and bottom excluded)
// against the same one of a reference: the share of its pixels whose
// channels differ by more than 24 in all (a tag's backing darkens even the
// pit garages' doors that much), and how many are the bikes' livery red.
// Rectangles not wholly in the picture: -1.
struct Region {
    float changed;
    int red;
};
Region Compare(const std::vector<Rgba>& frame, const std::vector<Rgba>& reference, int width, int height, int x0,
               int y0, int x1, int y1)
{
    if (x0 < 0 || y0 < 0 || x1 > width || y1 > height || x1 <= x0 || y1 <= y0)
        return {-1, 0};
    int changed = 0, red = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgba& a = frame[static_cast<size_t>(y) * width + x];
            const Rgba& b = reference[static_cast<size_t>(y) * width + x];
            changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
            red += a.r > 100 && a.r > 2 * a.g && a.r > 2 * a.b;
        }
    return {static_cast<float>(changed) / static_cast<float>((x1 - x0) * (y1 - y0)), red};
}

class RaceHudTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        if (bots_ > 0)
            Stop(bots_);
        if (server_ > 0)
            Stop(server_);
        TempFolderTest::TearDown();
    }
    // A dedicated server of the shipped weekend (20 minutes of practice);
    // its address.
    std::string StartServer()
    {
        const std::string server = dir_ + "/server";
        MakeFolder(server);
        std::ofstream(server + "/server.ini") << ReadFile(MORVALE_SOURCE_DIR "/data/server.ini");
        const int port = FreePort();
        server_ = Start(server, {"-dedicated", std::to_string(port), "-log"});
        EXPECT_TRUE(ServerSays("Waiting - ", 60000)) << ReadFile(server + "/out.txt");
        return "127.0.0.1:" + std::to_string(port);
    }
    bool ServerSays(const std::string& text, int ms) const
    {
        for (int waited = 0; waited < ms; waited += 100) {
            if (ReadFile(dir_ + "/server/out.txt").find(text) != std::string::npos)
                return true;
            usleep(100 * 1000);
        }
        return ReadFile(dir_ + "/server/out.txt").find(text) != std::string::npos;
    }
    // The program started from a user's install (the track's scene, its
    // ambience and models, loads only from the whole folder), joining the
    // server at address.
    void Join(const std::string& address)
    {
        ASSERT_TRUE(LayOutInstall(Game(), 640, 360));
        ui_.onTrack = true;
        UiStart(&ui_, Game(), UiDefaultProfile() + "[gfx]\ndrawdistance=400\nanisotropic=0\n",
                "-directconnect " + address + " -clientport " + std::to_string(FreePort()) + " -log");
    }
    std::string Game() const { return dir_ + "/game"; }
    UiDrive ui_;
    pid_t server_ = 0;
    pid_t bots_ = 0;
};

TEST_F(RaceHudTest, PracticeOnTheRaceScreenWithChatAndAPoll)
{
    const std::string address = StartServer();
    ASSERT_FALSE(HasFatalFailure());
    Join(address);
    ASSERT_FALSE(HasFatalFailure());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (UiTopScreen() != "multi_pit" && std::chrono::steady_clock::now() < end)
        ASSERT_TRUE(UiStep(&ui_)) << ReadLog(Game());
    ASSERT_EQ(UiTopScreen(), "multi_pit") << ReadLog(Game());
    UiStep(&ui_, 5);
    // Onto the track from the pit stall.
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_pit", "ID_TOTRACK"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "mtrackm")) << UiTopScreen();
    UiStep(&ui_, 30);
    ASSERT_TRUE(UiVisible("idd_multi_hud"));
    EXPECT_FALSE(UiVisible("test_panel"));
    {
        // The track is drawn behind the HUD: most of the picture is lit.
        int width = 0, height = 0;
        const std::vector<Rgba> frame = UiScreenshot(&ui_, &width, &height);
        ASSERT_FALSE(frame.empty());
        size_t lit = 0;
        for (const Rgba& p : frame)
            lit += p.r + p.g + p.b > 60;
        EXPECT_GT(lit, frame.size() / 2) << lit << " of " << frame.size();
    }
    // The bots join now that the track is loaded, so that their line
    // reaches this client on the track and ages there.
    const std::string bots = dir_ + "/bots";
    std::filesystem::create_directory(bots);
    bots_ = Start(bots, {"-bots", "2", "-seconds", "900", "-server", address, "-race", dir_ + "/server", "-say", kSay},
                  false, NETLOAD_EXE);

    // The bots' line is in the log; F5 lists it in the history.
    bool said = false;
    for (int frame = 0; frame < 6000 && !said; ++frame) {
        UiStep(&ui_);
        for (int i = 0; i < gMessageLogState.count && !said; ++i)
            said = std::string(CliLogLine(i)->text) == kSay;
    }
    ASSERT_TRUE(said);

    // The line shows in a chat item and is gone once 5 s of the run clock
    // have passed since it came.
    int lineTime = 0;
    for (int i = 0; i < gMessageLogState.count; ++i)
        if (std::string(CliLogLine(i)->text) == kSay)
            lineTime = CliLogLine(i)->time;
    const auto chatShown = [] {
        for (const char* id : {"ID_CHAT1", "ID_CHAT2", "ID_CHAT3"}) {
            const Control* c = GuiItemFromHandle(UiItem("idd_multi_hud", id));
            if (c && !c->hidden && UiItemText("idd_multi_hud", id).find(kSay) != std::string::npos)
                return true;
        }
        return false;
    };
    UiStep(&ui_);
    ASSERT_TRUE(chatShown()) << [] {
        std::string s = "run " + std::to_string(gGameClocks.runMs) + " ms;";
        for (int i = 0; i < gMessageLogState.count; ++i)
            s += " [" + std::to_string(CliLogLine(i)->time) + "] " + CliLogLine(i)->text + ";";
        return s;
    }();
    for (int frame = 0; frame < 6000 && chatShown(); ++frame)
        UiStep(&ui_);
    EXPECT_FALSE(chatShown());
    EXPECT_GE(gGameClocks.runMs - lineTime, 5000);
    UiKey(&ui_, SDL_SCANCODE_F5);
    UiStep(&ui_, 3);
    EXPECT_TRUE(UiVisible("IDD_CHAT_HISTORY"));
    UiKey(&ui_, SDL_SCANCODE_F5);
    UiStep(&ui_, 3);
    EXPECT_FALSE(UiVisible("IDD_CHAT_HISTORY"));

    // The bots' bikes with their name tags: the rider stands beside the
    // main straight facing across it, where the bots pass 11 m away; frames
    // read back while one is in view, the tags shown and hidden in turn,
    // are compared with a frame of the empty straight.
    {
        const RiderSlot& me = CliSlots()[gLocalRiderSlot - 1];
        int width = 0, height = 0;
        // The demo circuit's main straight runs along z near x -5.5.
        float distance = 0, lateral = 0;
        ASSERT_EQ(EngPhyTrackContactQuery(CLIENT_WORLD, -5.5f, 350.0f, 0.3f, &distance, &lateral), 0);
        SurfaceContact line{}, side{};
        ASSERT_EQ(EngPhyTrackLayerQuery(CLIENT_WORLD, 0, distance, lateral, &line), 0);
        // The side away from the pit lane.
        for (const float offset : {11.0f, -11.0f})
            if (EngPhyTrackLayerQuery(CLIENT_WORLD, 0, distance, lateral + offset, &side) == 0 && side.x > line.x)
                break;
        ASSERT_GT(side.x, line.x);
        const float heading = std::atan2(line.x - side.x, line.z - side.z) / MTH_DEG_TO_RAD;
        ASSERT_EQ(EngBikePlace(me.physicsBike, side.x, side.z, heading, side.height), 0);
        UiStep(&ui_, 60);
        const auto nearest = [&] {
            float best = 1e9f;
            const float* eye = gViews[gOscRace.view].camera->cameraMatrix;
            for (const RiderSlot& s : CliSlots()) {
                if (!s.inUse || &s == &me || !s.telemetry.free)
                    continue;
                float at[3];
                WheelMidpoint(s, at);
                best = std::min(best, std::hypot(at[0] - eye[3], at[2] - eye[11]));
            }
            return best;
        };
        std::vector<Rgba> empty;
        for (int frame = 0; frame < 3000 && empty.empty(); ++frame)
            if (nearest() > 150)
                empty = UiScreenshot(&ui_, &width, &height);
            else
                UiStep(&ui_);
        ASSERT_FALSE(empty.empty());
        const int keepHidden = RaceHudSetHideNames(0);
        int shown = 0, hidden = 0, red = 0;
        // On a loaded machine each frame moves the riders further, so a pass
        // through reach gives fewer frames: room for several passes.
        for (int frame = 0; frame < 12000 && (shown < 2 || hidden < 1); ++frame) {
            if (nearest() > 60) {
                UiStep(&ui_);
                continue;
            }
            const int hide = frame % 2;
            RaceHudSetHideNames(hide);
            int w = 0, h = 0;
            const std::vector<Rgba> picture = UiScreenshot(&ui_, &w, &h);
            ASSERT_EQ(picture.size(), empty.size());
            for (const RiderSlot& s : CliSlots()) {
                if (!s.inUse || &s == &me || !s.telemetry.free)
                    continue;
                float wheels[3], top[3], tag[3], under[3];
                WheelMidpoint(s, wheels);
                std::copy(wheels, wheels + 3, top);
                std::copy(wheels, wheels + 3, tag);
                top[1] += 1.0f;
                tag[1] += 2.0f;
                std::copy(tag, tag + 3, under);
                under[1] -= 0.3f;
                const OnScreen b = Project(wheels, w, h), t = Project(tag, w, h), u = Project(under, w, h);
                const OnScreen r = Project(top, w, h);
                if (t.depth < 4 || t.depth > 25)
                    continue;
                // Metres to pixels at the rider.
                const float k = (u.y - t.y) / 0.3f;
                const Region label =
                    Compare(picture, empty, w, h, static_cast<int>(t.x - 0.3f * k), static_cast<int>(t.y + 0.05f * k),
                            static_cast<int>(t.x + 0.3f * k), static_cast<int>(t.y + 0.25f * k));
                const Region bike =
                    Compare(picture, empty, w, h, static_cast<int>(b.x - 0.4f * k), static_cast<int>(r.y),
                            static_cast<int>(b.x + 0.4f * k), static_cast<int>(b.y));
                if (label.changed < 0 || bike.changed < 0)
                    continue;
                EXPECT_GT(bike.changed, 0.3f) << frame;
                red += bike.red;
                if (hide) {
                    EXPECT_LT(label.changed, 0.1f) << frame;
                    ++hidden;
                } else {
                    EXPECT_GT(label.changed, 0.5f) << frame;
                    ++shown;
                    // The last such frame stays in the build folder to be looked at.
                    std::filesystem::create_directories(MORVALE_BINARY_DIR "/ui_drive");
                    std::filesystem::copy_file(Game() + "/uishots/screen000.tga",
                                               MORVALE_BINARY_DIR "/ui_drive/race_hud_name_tags.tga",
                                               std::filesystem::copy_options::overwrite_existing);
                }
            }
        }
        RaceHudSetHideNames(keepHidden);
        EXPECT_GE(shown, 2);
        EXPECT_GE(hidden, 1);
        EXPECT_GT(red, 0);
    }

    // The chat key opens the input; a "!" command without privileges is a
    // poll, whose panel shows it with no vote yet, then the yes after F2.
    UiKeyHold(&ui_, SDL_SCANCODE_T, true, 4);
    UiKeyHold(&ui_, SDL_SCANCODE_T, false, 2);
    ASSERT_EQ(gRaceHud.chatInputOpen, 1);
    UiText(&ui_, "!start qualify");
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    EXPECT_EQ(gRaceHud.chatInputOpen, 0);
    bool panel = false;
    for (int frame = 0; frame < 300 && !panel; ++frame) {
        UiStep(&ui_);
        panel = UiVisible("IDD_POLL_HUD");
    }
    ASSERT_TRUE(panel);
    EXPECT_EQ(UiItemText("IDD_POLL_HUD", "ID_POLLMESSAGE"), "Start the session: Qualify");
    // The poll's creator has voted yes with it; F2 says yes again.
    UiKey(&ui_, SDL_SCANCODE_F2);
    bool yes = false;
    for (int frame = 0; frame < 120 && !yes; ++frame) {
        UiStep(&ui_);
        yes = UiVisible("IDD_POLL_HUD") && UiItemText("IDD_POLL_HUD", "ID_VOTE") == "Yes";
    }
    EXPECT_TRUE(yes);

    // Escape frees the pointer over the panel, which says that the session
    // does not stop for it; the pit button goes back.
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("test_panel"));
    EXPECT_EQ(UiItemText("test_panel", "ID_TITLE"), "The race goes on");
    ASSERT_TRUE(UiClick(&ui_, "test_panel", "ID_TOPIT"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multi_pit")) << UiTopScreen();
    UiStep(&ui_, 30);
    EXPECT_EQ(UiTopScreen(), "multi_pit");
    EXPECT_FALSE(ServerSays("Disconnection: ", 100)) << ReadFile(dir_ + "/server/out.txt");
}

// In the race, going back to the pit retires the rider: Escape then Enter
// on the panel leaves him racing, "To the pit" asks first, Enter is no
// answer to the question, and only Yes takes him to the pit, retired.
// Practice's pit button leaves at once, and the race comes by the rider's
// own "!start race" from the pit's chat, typed as soon as it opens.
TEST_F(RaceHudTest, InTheRaceThePitButtonAsksBeforeRetiringAndEnterLeavesTheRiderRacing)
{
    const std::string address = StartServer();
    ASSERT_FALSE(HasFatalFailure());
    Join(address);
    ASSERT_FALSE(HasFatalFailure());
    const auto stepUntil = [&](int seconds, const auto& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end)
            if (!UiStep(&ui_))
                return false;
        return done();
    };
    const auto phase = [] {
        int session = 0, state = 0;
        RaceCliGetCurrentSession(&session, &state);
        return std::pair{session, state};
    };
    ASSERT_TRUE(stepUntil(400, [] { return UiTopScreen() == "multi_pit"; })) << ReadLog(Game());
    UiStep(&ui_, 5);

    // Practice: Escape, then Enter, back in the pit at once.
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_pit", "ID_TOTRACK"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "mtrackm")) << UiTopScreen();
    UiStep(&ui_, 30);
    UiKeyTap(&ui_, SDL_SCANCODE_ESCAPE, 3);
    ASSERT_TRUE(UiVisible("test_panel"));
    UiKeyTap(&ui_, SDL_SCANCODE_RETURN, 3);
    ASSERT_TRUE(UiWaitScreen(&ui_, "multi_pit", 60)) << UiTopScreen();
    UiStep(&ui_, 5);

    ASSERT_TRUE(UiClick(&ui_, "idd_chatswitch", "ID_CHAT"));
    UiStep(&ui_, 2);
    UiText(&ui_, "!start race");
    UiKeyTap(&ui_, SDL_SCANCODE_RETURN);
    // The poll of the only rider passes when it closes.
    ASSERT_TRUE(stepUntil(60, [&] { return phase().first == RACE_SESSION_RACE; }))
        << ReadFile(dir_ + "/server/out.txt");
    ASSERT_TRUE(UiClick(&ui_, "idd_chatswitch", "ID_CHAT"));
    UiStep(&ui_, 2);
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_pit", "ID_TOTRACK"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "mtrackm")) << UiTopScreen();
    const RiderSlot* me = CliLocalSlot();
    ASSERT_NE(me, nullptr);
    const int number = me->raceNumber;
    const auto status = [&] {
        int st = 0, reason = 0;
        RaceCliGetEntryStatus(number, RACE_SESSION_RACE, &st, &reason);
        return st;
    };
    // Standing in the grid slot, the rider is ready: the start sequence.
    ASSERT_TRUE(stepUntil(
        90, [&] { return phase().second == RACE_PHASE_START_SEQUENCE || phase().second == RACE_PHASE_RUNNING; }))
        << phase().second << "\n"
        << ReadFile(dir_ + "/server/out.txt");
    ASSERT_EQ(status(), 0);

    // Escape, then Enter as a person at a low frame rate presses it.
    UiKeyTap(&ui_, SDL_SCANCODE_ESCAPE, 3);
    ASSERT_TRUE(UiVisible("test_panel"));
    UiKeyTap(&ui_, SDL_SCANCODE_RETURN, 60);
    EXPECT_EQ(UiTopScreen(), "mtrackm");
    EXPECT_EQ(status(), 0);
    EXPECT_FALSE(UiVisible("retire_confirm"));

    // The pit button asks; Enter does not answer, Escape keeps him racing.
    ASSERT_TRUE(UiClick(&ui_, "test_panel", "ID_TOPIT"));
    ASSERT_TRUE(UiVisible("retire_confirm"));
    EXPECT_EQ(UiItemText("retire_confirm", "ID_QUESTION"), "Retire from the race?");
    {
        // The question as the rider sees it stays in the build folder.
        int width = 0, height = 0;
        ASSERT_FALSE(UiScreenshot(&ui_, &width, &height).empty());
        std::filesystem::create_directories(MORVALE_BINARY_DIR "/ui_drive");
        std::filesystem::copy_file(Game() + "/uishots/screen000.tga",
                                   MORVALE_BINARY_DIR "/ui_drive/race_retire_question.tga",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    UiKeyTap(&ui_, SDL_SCANCODE_RETURN, 30);
    EXPECT_TRUE(UiVisible("retire_confirm"));
    EXPECT_EQ(UiTopScreen(), "mtrackm");
    UiKeyTap(&ui_, SDL_SCANCODE_ESCAPE, 3);
    EXPECT_FALSE(UiVisible("retire_confirm"));
    EXPECT_TRUE(UiVisible("test_panel"));
    EXPECT_EQ(UiTopScreen(), "mtrackm");
    EXPECT_EQ(status(), 0);

    // Yes: in the pit, retired.
    ASSERT_TRUE(UiClick(&ui_, "test_panel", "ID_TOPIT"));
    ASSERT_TRUE(UiClick(&ui_, "retire_confirm", "ID_YES"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multi_pit", 60)) << UiTopScreen();
    EXPECT_TRUE(stepUntil(30, [&] { return status() == RIDER_STATUS_RET; })) << status();
}

} // namespace
