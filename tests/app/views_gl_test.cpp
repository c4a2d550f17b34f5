// The on-track views in the program as a rider sees them: "-testing" in this
// process from a folder beside the demo content, Start in the pit, then on
// Morvale Park's straight the static onboard view with a visor made dirty by
// the distance ridden and cleaned by a tear-off (X), and the headless pilot
// riding the best line, seen from the external view (V) and the dynamic
// onboard view (V again). The frames are read back after the GUI drew them
// and measured by region; each is written beside the build to look at.
#include "tests/support/ui_drive.h"

#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "game/ontrack/view.h"
#include "interface/game_entry.h"
#include "interface/worlds.h"
#include "tests/support/temp_folder.h"
#include "tools/pilot/pilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 180;

Pilot sPilot;
int sPiloting;

int PilotedAids(int a, int)
{
    CliApplyRiderAids(a);
    if (sPiloting)
        PilotTick(&sPilot);
    return 0;
}

struct Frame {
    std::vector<Rgba> px;
    int w = 0, h = 0;
    const Rgba& At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// A box of the frame in shares of its width and height.
struct Box {
    float x0, y0, x1, y1;
};

// Pixels of a box for which the test holds, as a share of the box.
template <typename Test> double Share(const Frame& f, const Box& b, Test test)
{
    const int x0 = static_cast<int>(b.x0 * f.w), x1 = static_cast<int>(b.x1 * f.w);
    const int y0 = static_cast<int>(b.y0 * f.h), y1 = static_cast<int>(b.y1 * f.h);
    int n = 0, all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all)
            n += test(f.At(x, y)) ? 1 : 0;
    return all ? static_cast<double>(n) / all : 0.0;
}

// Mean difference of the channels over a box, 0..255.
double MeanDifference(const Frame& a, const Frame& b, const Box& box)
{
    const int x0 = static_cast<int>(box.x0 * a.w), x1 = static_cast<int>(box.x1 * a.w);
    const int y0 = static_cast<int>(box.y0 * a.h), y1 = static_cast<int>(box.y1 * a.h);
    double sum = 0;
    int all = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++all) {
            const Rgba &p = a.At(x, y), &q = b.At(x, y);
            sum += (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b)) / 3.0;
        }
    return all ? sum / all : 0.0;
}

class ViewsGlTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        if (sPiloting) {
            sPiloting = 0;
            PilotStop(&sPilot);
        }
        UiStop(&ui_);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    // The program beside the authored and the generated content, its window
    // small enough for the processor's renderer.
    void LayOut()
    {
        fs::create_directories(Game() + "/home");
        fs::copy_file(MORVALE_EXE, Game() + "/morvale");
        std::string ini = ReadFile(MORVALE_SOURCE_DIR "/data/morvale.ini");
        const size_t mode = ini.find("\nx=1280\ny=720\n");
        ASSERT_NE(mode, std::string::npos) << ini;
        ini.replace(mode, 16, "\nx=" + std::to_string(kWidth) + "\ny=" + std::to_string(kHeight) + "\n");
        Write(Game() + "/morvale.ini", ini);
        LinkTree(MORVALE_SOURCE_DIR "/data", Game());
        LinkTree(MORVALE_BINARY_DIR "/generated", Game());
    }
    // The next frame, also written to ui_drive/views_<name>.tga.
    Frame Shot(const std::string& name)
    {
        Frame f;
        f.px = UiScreenshot(&ui_, &f.w, &f.h);
        if (!f.px.empty()) {
            std::vector<Rgba> bottomUp;
            for (int y = f.h - 1; y >= 0; --y)
                bottomUp.insert(bottomUp.end(), f.px.begin() + y * f.w, f.px.begin() + (y + 1) * f.w);
            fs::create_directories(MORVALE_BINARY_DIR "/ui_drive");
            golden::WriteTga(MORVALE_BINARY_DIR "/ui_drive/views_" + name + ".tga", bottomUp, f.w, f.h);
        }
        return f;
    }
    UiDrive ui_;
};

TEST_F(ViewsGlTest, VisorTearOffExternalAndOnboardPictures)
{
    LayOut();
    ASSERT_FALSE(HasFatalFailure());
    ui_.frameMs = 30;
    ui_.onTrack = true;
    // Drawn on the processor: no reflection cube or shadow map, a nearer
    // horizon, and no anisotropic filtering (llvmpipe stalls on it).
    ui_.globalIni = "[core]\nbike_shadow=0\nbike_reflections=0\n";
    UiStart(&ui_, Game(), UiDefaultProfile() + "[gfx]\ndrawdistance=400\nanisotropic=0\n[view]\ncurview=1\n",
            "-testing -log");
    ASSERT_FALSE(HasFatalFailure());
    GameEntryBind(GE_CLI_RIDER_AIDS, PilotedAids);
    ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 20000)) << ReadLog(Game());
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_START"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "mtrack", 3000));
    const RiderSlot* local = CliLocalSlot();
    ASSERT_NE(local, nullptr);
    int code = -1;
    ViewGetViewCode(&code);
    EXPECT_EQ(code, 2) << "the saved static onboard view";

    // On the straight, standing.
    ASSERT_EQ(BikeRespawn(local->physicsBike, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    UiStep(&ui_, 40);
    const Frame clean = Shot("clean");
    LocalBike* bike = PhyWorldFindBikeLocal(local->physicsBike);
    ASSERT_NE(bike, nullptr);
    bike->run.distanceRidden += 150000.0f;
    UiStep(&ui_, 3);
    const Frame dirty = Shot("dirty");
    UiKey(&ui_, SDL_SCANCODE_X);
    UiStep(&ui_, 20);
    const Frame torn = Shot("torn_off");

    UiKey(&ui_, SDL_SCANCODE_V);
    UiStep(&ui_, 5);
    ViewGetViewCode(&code);
    EXPECT_EQ(code, 0) << "V: the external view";
    ASSERT_EQ(PilotStart(&sPilot, CLIENT_WORLD, local->physicsBike, "tracks/morvalepark/bestline.tl", PilotLimits{}),
              0);
    sPiloting = 1;
    for (int frame = 0; frame < 300 && local->telemetry.speed < 20.0f; ++frame)
        UiStep(&ui_, 1);
    EXPECT_GE(local->telemetry.speed, 20.0f) << "the pilot rides";
    EXPECT_EQ(local->telemetry.riderFallen, 0);
    const Frame external = Shot("external");
    UiKey(&ui_, SDL_SCANCODE_V);
    UiStep(&ui_, 5);
    ViewGetViewCode(&code);
    EXPECT_EQ(code, 1) << "V again: the dynamic onboard view";
    const Frame onboard = Shot("onboard");

    // ---- The frames --------------------------------------------------------
    for (const Frame* f : {&clean, &dirty, &torn, &external, &onboard}) {
        ASSERT_EQ(f->w, kWidth);
        ASSERT_EQ(f->h, kHeight);
    }
    // Standing still the scene holds: only the visor changes the picture.
    const Box whole{0, 0, 1, 1};
    const double dirtied = MeanDifference(clean, dirty, whole), cleaned = MeanDifference(clean, torn, whole);
    printf("visor: %.2f of 255 from the clean frame when dirty, %.2f after the tear-off\n", dirtied, cleaned);
    EXPECT_GT(dirtied, 15.0) << "the dirt on the visor";
    EXPECT_LT(cleaned, 3.0) << "the tear-off leaves a clean visor";

    // The bike from behind: its dark tyres and rider in the lower middle,
    // none in the lower left (the lower right holds the HUD's dial).
    auto dark = [](const Rgba& c) { return std::max({c.r, c.g, c.b}) < 45; };
    const double middle = Share(external, {0.42f, 0.7f, 0.58f, 0.95f}, dark);
    const double left = Share(external, {0.1f, 0.7f, 0.26f, 0.95f}, dark);
    printf("external: dark %.3f in the lower middle, %.3f in the lower left\n", middle, left);
    EXPECT_GT(middle, 0.04) << "the bike in the lower middle";
    EXPECT_LT(left, 0.02);
    // At speed the chase view keeps its sky along the top.
    auto sky = [](const Rgba& c) { return c.b > c.r + 20 && c.b > 150; };
    EXPECT_GT(Share(external, {0, 0, 1, 0.15f}, sky), 0.9) << "sky above the chased bike";

    // Onboard the bottom of the picture is the cockpit: the black dash and
    // the red tank, where the external view shows road and kerb.
    auto cockpit = [&](const Rgba& c) { return dark(c) || (c.r > c.g + 80 && c.r > c.b + 80); };
    const Box bottom{0.0f, 0.8f, 0.55f, 1.0f};
    const double onboardCockpit = Share(onboard, bottom, cockpit), staticCockpit = Share(clean, bottom, cockpit);
    const double externalCockpit = Share(external, bottom, cockpit);
    printf("cockpit: %.3f of the bottom onboard, %.3f static, %.3f external\n", onboardCockpit, staticCockpit,
           externalCockpit);
    EXPECT_GT(onboardCockpit, 0.4);
    EXPECT_GT(staticCockpit, 0.4);
    EXPECT_LT(externalCockpit, 0.15);
}

} // namespace

namespace {

// The display's clean face (modelgen.txt's W_lcd), drawn at its own colour.
bool LcdFace(const Rgba& c)
{
    return std::abs(c.r - 150) <= 12 && std::abs(c.g - 168) <= 12 && std::abs(c.b - 140) <= 12;
}

// A fresh profile with the shipped view settings: the default onboard view
// (dynamic) and the static one, standing on the straight, show the
// instrument panel's display in the lower half of the picture, and sky above.
TEST_F(ViewsGlTest, TheShippedOnboardViewsShowTheDash)
{
    LayOut();
    ASSERT_FALSE(HasFatalFailure());
    ui_.frameMs = 30;
    ui_.onTrack = true;
    // Anisotropic filtering off only: llvmpipe stalls on it, and it moves
    // nothing in the picture.
    UiStart(&ui_, Game(), UiDefaultProfile() + "[gfx]\nanisotropic=0\n", "-testing -log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 20000)) << ReadLog(Game());
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_START"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "mtrack", 3000));
    const RiderSlot* local = CliLocalSlot();
    ASSERT_NE(local, nullptr);
    ASSERT_EQ(BikeRespawn(local->physicsBike, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    UiStep(&ui_, 40);
    int code = -1;
    ViewGetViewCode(&code);
    EXPECT_EQ(code, 1) << "the default: the dynamic onboard view";
    const Frame dynamic = Shot("dash_dynamic");
    for (int press = 0; press < 3 && code != 2; ++press) {
        UiKey(&ui_, SDL_SCANCODE_V);
        UiStep(&ui_, 5);
        ViewGetViewCode(&code);
    }
    ASSERT_EQ(code, 2) << "the static onboard view";
    const Frame fixed = Shot("dash_static");
    auto sky = [](const Rgba& c) { return c.b > c.r + 20 && c.b > 150; };
    for (const auto& [name, f] : {std::pair<const char*, const Frame*>{"dynamic", &dynamic}, {"static", &fixed}}) {
        ASSERT_EQ(f->w, kWidth) << name;
        const double lower = Share(*f, {0.25f, 0.5f, 0.75f, 1.0f}, LcdFace);
        const double upper = Share(*f, {0, 0, 1, 0.5f}, LcdFace);
        printf("%s onboard: display face %.4f of the lower middle, %.4f of the upper half\n", name, lower, upper);
        EXPECT_GT(lower, 0.01) << name << ": the display in the lower middle";
        EXPECT_EQ(upper, 0.0) << name;
        EXPECT_GT(Share(*f, {0, 0, 1, 0.15f}, sky), 0.9) << name << ": sky along the top";
    }
}

} // namespace
