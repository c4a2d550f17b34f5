// Riding a testing day on screen: the whole program in this process,
// started with "-testing" from a folder laid out as a user's install, with
// the test plug-in in its plugins folder and OpenAL Soft writing what it
// plays into a WAV file. Start takes the rider from the time-trial pit to
// the track; V twice gives the external view; the rider rides out of the pit
// stall on the keyboard, leans left and right, brakes to a stop; Escape
// pauses under the panel and resumes; Escape and Enter go back to the pit.
// The frames show sky, road, the bike in its livery and the HUD; the
// plug-in's log and the sound follow the ride, louder under throttle.
#include "tests/support/ui_drive.h"

#include "engine/record/plg_host.h"
#include "game/ontrack/hud.h"
#include "game/ontrack/view.h"
#include "interface/plugin_api.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wave_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320, kHeight = 180;

// One logged call of the plug-in: its entry, the first number after it and
// the extra numbers behind the pointer.
struct Call {
    std::string entry;
    int size;
    std::vector<float> extra;
};

std::vector<Call> ReadCalls(const std::string& path, size_t from = 0)
{
    std::vector<Call> calls;
    std::string text = ReadFile(path);
    std::istringstream lines(text.substr(std::min(from, text.size())));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string file, pointer;
        Call c;
        int n = 0;
        if (!(in >> file >> c.entry >> c.size >> n >> pointer))
            continue;
        for (float v; in >> v;)
            c.extra.push_back(v);
        calls.push_back(c);
    }
    return calls;
}

int Count(const std::vector<Call>& calls, const std::string& entry)
{
    int n = 0;
    for (const Call& c : calls)
        n += c.entry == entry;
    return n;
}

double Rms(const std::vector<float>& s, size_t from, size_t to)
{
    to = std::min(to, s.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

struct Picture {
    std::vector<Rgba> px;
    int w = 0, h = 0;
    const Rgba& At(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

// Writes a frame as TGA for a look at it.
void SaveTga(const Picture& p, const std::string& path)
{
    std::ofstream f(path, std::ios::binary);
    uint8_t header[18] = {};
    header[2] = 2;
    header[12] = static_cast<uint8_t>(p.w);
    header[13] = static_cast<uint8_t>(p.w >> 8);
    header[14] = static_cast<uint8_t>(p.h);
    header[15] = static_cast<uint8_t>(p.h >> 8);
    header[16] = 24;
    header[17] = 0x20;
    f.write(reinterpret_cast<const char*>(header), 18);
    for (const Rgba& c : p.px) {
        const char bgr[3] = {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
        f.write(bgr, 3);
    }
}

class MtrackTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        unsetenv("ALSOFT_CONF");
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    std::string PluginLog() const { return Game() + "/plugins.log"; }
    std::string Wave() const { return dir_ + "/ride.wav"; }
    // The folder as a user's install lays it out: the program, the contents
    // of data/ and what the tools generate, with the test plug-in.
    void LayOut()
    {
        ASSERT_TRUE(LayOutInstall(Game(), kWidth, kHeight));
        fs::create_directories(Game() + "/plugins");
        fs::copy_file(MORVALE_BINARY_DIR "/test_dlo/full.dlo", Game() + "/plugins/log.dlo");
        std::ofstream(dir_ + "/wave.conf") << "[general]\ndrivers = wave\nchannels = stereo\nsample-type = "
                                              "float32\nfrequency = 44100\n[wave]\nfile = "
                                           << Wave() << "\n";
        setenv("ALSOFT_CONF", (dir_ + "/wave.conf").c_str(), 1);
    }
    Picture Shot(const std::string& name)
    {
        Picture p;
        p.px = UiScreenshot(&ui_, &p.w, &p.h);
        if (!p.px.empty()) {
            fs::create_directories(MORVALE_BINARY_DIR "/ui_drive");
            SaveTga(p, MORVALE_BINARY_DIR "/ui_drive/mtrack_" + name + ".tga");
        }
        return p;
    }
    float Speed() const
    {
        const RiderSlot* s = CliLocalSlot();
        return s ? s->telemetry.speed : 0.0f;
    }
    size_t LogSize() const { return ReadFile(PluginLog()).size(); }
    size_t WaveSize() const
    {
        std::error_code ec;
        const auto n = fs::file_size(Wave(), ec);
        return ec ? 0 : static_cast<size_t>(n);
    }
    UiDrive ui_;
};

// Pixels of a band that are sky: blue above red and bright.
int SkyPixels(const Picture& p, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.w; ++x) {
            const Rgba& c = p.At(x, y);
            n += c.b > c.r + 20 && c.b > 120;
        }
    return n;
}

// Pixels of a band that are asphalt: grey, neither dark nor bright.
int RoadPixels(const Picture& p, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.w; ++x) {
            const Rgba& c = p.At(x, y);
            const int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
            n += hi - lo < 20 && hi > 50 && hi < 170;
        }
    return n;
}

// Pixels of the mid lower half in the demo livery's red, whose blue stands
// above its green: the pit sign's red behind the bike has them equal.
int LiveryPixels(const Picture& p)
{
    int n = 0;
    for (int y = p.h / 2; y < p.h; ++y)
        for (int x = p.w * 7 / 20; x < p.w * 13 / 20; ++x) {
            const Rgba& c = p.At(x, y);
            n += c.r > 120 && c.r - c.g > 90 && c.b - c.g >= 5;
        }
    return n;
}

// Pixels of the HUD's speed element, a box around where its text is drawn,
// that differ between two frames.
int SpeedElementChanges(const Picture& a, const Picture& b)
{
    const HudElement& e = gHud.speed;
    const float cx = e.x + gHud.offsetX, top = e.y + gHud.offsetY;
    const int x0 = std::max(0, static_cast<int>((cx - 0.08f) * a.w));
    const int x1 = std::min(a.w, static_cast<int>((cx + 0.08f) * a.w));
    const int y0 = std::max(0, static_cast<int>((top - e.fontSize) * a.h));
    const int y1 = std::min(a.h, static_cast<int>((top + 2.0f * e.fontSize) * a.h));
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgba &p = a.At(x, y), &q = b.At(x, y);
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 90;
        }
    return n;
}

TEST_F(MtrackTest, RideOutOfThePitLeanBothWaysStopPauseAndGoBack)
{
    LayOut();
    ASSERT_FALSE(HasFatalFailure());
    ui_.frameMs = 30;
    ui_.audio = "wave";
    ui_.onTrack = true;
    // Drawn on the processor: no reflection cube or shadow map, a nearer
    // horizon, and no anisotropic filtering, whose elliptical filter in
    // llvmpipe spends minutes on a single pixel of a grazing surface.
    ui_.globalIni = "[core]\nbike_shadow=0\nbike_reflections=0\n";
    UiStart(&ui_, Game(), UiDefaultProfile() + "[gfx]\ndrawdistance=400\nanisotropic=0\n", "-testing -log");
    ASSERT_FALSE(HasFatalFailure());
    // In this process the program's own folder is the test's, whose plugins
    // folder is not this one: the host loads this one by its full path.
    PlgUnloadAll();
    PlgLoadAll((Game() + "/plugins/").c_str(), PLUGIN_MOD_ID, PLUGIN_DATA_VERSION, "");
    ASSERT_EQ(PlgCount(), 1);
    ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 20000)) << ReadLog(Game());
    std::fprintf(stderr, "in the pit at %u ms of the test clock\n", gUiClockMs);
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_START"));
    // The track's scene may still be loading: the pit waits for it.
    ASSERT_TRUE(UiWaitScreen(&ui_, "mtrack", 3000));
    ASSERT_TRUE(UiVisible("testing_hud"));
    EXPECT_FALSE(UiVisible("test_panel"));
    ASSERT_NE(CliLocalSlot(), nullptr);
    std::fprintf(stderr, "on the track at %u ms of the test clock\n", gUiClockMs);

    // Standing at the stall, the engine idling, for a second or two.
    UiStep(&ui_, 40);
    UiKey(&ui_, SDL_SCANCODE_V);
    UiKey(&ui_, SDL_SCANCODE_V);
    UiStep(&ui_, 10);
    int code = -1;
    ViewGetViewCode(&code);
    EXPECT_EQ(code, 0) << "V twice: the external view";
    const Picture standing = Shot("standing");
    const size_t idleWave = WaveSize();

    // Out of the stall: throttle on, first gear and up.
    const size_t rideLog = LogSize();
    UiKeyHold(&ui_, SDL_SCANCODE_UP, true);
    float top = 0.0f;
    size_t throttleWave = 0;
    for (int frame = 0; frame < 400 && top < 14.0f; ++frame) {
        if (frame % 50 == 0)
            UiKey(&ui_, SDL_SCANCODE_Q);
        UiStep(&ui_, 1);
        top = std::max(top, Speed());
        // High in first gear, the camera still close behind.
        if (frame == 40)
            throttleWave = WaveSize();
    }
    if (throttleWave == 0)
        throttleWave = WaveSize();
    EXPECT_GT(top, 10.0f);
    const Picture riding = Shot("riding");
    const int speedElement = SpeedElementChanges(standing, riding);

    const size_t leftLog = LogSize();
    UiKeyHold(&ui_, SDL_SCANCODE_LEFT, true);
    UiStep(&ui_, 8);
    UiKeyHold(&ui_, SDL_SCANCODE_LEFT, false);
    UiStep(&ui_, 25);
    const size_t rightLog = LogSize();
    // Longer: the lean to the left is taken back first.
    UiKeyHold(&ui_, SDL_SCANCODE_RIGHT, true);
    UiStep(&ui_, 20);
    UiKeyHold(&ui_, SDL_SCANCODE_RIGHT, false);
    UiStep(&ui_, 25);
    const size_t brakeLog = LogSize();
    UiKeyHold(&ui_, SDL_SCANCODE_UP, false);
    UiKeyHold(&ui_, SDL_SCANCODE_DOWN, true);
    for (int frame = 0; frame < 400 && Speed() > 0.5f; ++frame)
        UiStep(&ui_, 1);
    UiStep(&ui_, 10);
    UiKeyHold(&ui_, SDL_SCANCODE_DOWN, false);

    // Paused under the panel, as it says: the bike stands still, then rides on.
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    EXPECT_TRUE(UiVisible("test_panel"));
    EXPECT_EQ(UiItemText("test_panel", "ID_TITLE"), "Paused");
    const size_t pausedLog = LogSize();
    UiStep(&ui_, 30);
    const size_t resumeLog = LogSize();
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    EXPECT_FALSE(UiVisible("test_panel"));
    UiStep(&ui_, 10);
    // Escape and Enter: back in the pit.
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("test_panel"));
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    EXPECT_TRUE(UiWaitScreen(&ui_, "time_trial", 30));
    UiStop(&ui_);

    // ---- The frames --------------------------------------------------------
    for (const Picture* p : {&standing, &riding}) {
        ASSERT_EQ(p->w, kWidth);
        ASSERT_EQ(p->h, kHeight);
        EXPECT_GT(SkyPixels(*p, 0, kHeight / 6), kWidth * kHeight / 6 / 2) << "sky in the top band";
        EXPECT_GT(RoadPixels(*p, kHeight / 2, kHeight), kWidth * kHeight / 2 / 20) << "road below";
        EXPECT_GT(LiveryPixels(*p), 30) << "the bike's paint";
    }
    // The box also sees the scene through the dial's backdrop: the digits
    // alone change some dozens of pixels at this size.
    EXPECT_GT(speedElement, 20) << "the HUD's speed";

    // ---- The plug-in's log -------------------------------------------------
    const std::vector<Call> all = ReadCalls(PluginLog());
    EXPECT_EQ(Count(all, "RunInit"), 1);
    EXPECT_GE(Count(all, "RunStart"), 2);
    EXPECT_GE(Count(all, "RunStop"), 1);
    EXPECT_EQ(Count(all, "RunDeinit"), 1);
    float fastest = 0.0f;
    for (const Call& c : ReadCalls(PluginLog(), rideLog))
        if (c.entry == "RaceVehicleData" && !c.extra.empty())
            fastest = std::max(fastest, c.extra[0]);
    EXPECT_GT(fastest, 10.0f);
    float last = -1.0f;
    for (const Call& c : ReadCalls(PluginLog(), brakeLog))
        if (c.entry == "RaceVehicleData" && !c.extra.empty())
            last = c.extra[0];
    EXPECT_GE(last, 0.0f);
    EXPECT_LT(last, 1.0f);

    // The heading turns one way after Left and the other after Right.
    std::vector<float> left, right;
    {
        const std::string text = ReadFile(PluginLog());
        std::ofstream(dir_ + "/left.log") << text.substr(leftLog, rightLog - leftLog);
        std::ofstream(dir_ + "/right.log") << text.substr(rightLog, brakeLog - rightLog);
        for (const Call& c : ReadCalls(dir_ + "/left.log"))
            if (c.entry == "RaceTrackPosition" && c.extra.size() == 5)
                left.push_back(c.extra[4]);
        for (const Call& c : ReadCalls(dir_ + "/right.log"))
            if (c.entry == "RaceTrackPosition" && c.extra.size() == 5)
                right.push_back(c.extra[4]);
    }
    ASSERT_GT(left.size(), 2u);
    ASSERT_GT(right.size(), 2u);
    auto turn = [](const std::vector<float>& h) {
        float d = h.back() - h.front();
        while (d > 180.0f)
            d -= 360.0f;
        while (d < -180.0f)
            d += 360.0f;
        return d;
    };
    printf("heading turn after Left %.2f, after Right %.2f\n", turn(left), turn(right));
    EXPECT_GT(std::fabs(turn(left)), 1.0f);
    EXPECT_GT(std::fabs(turn(right)), 1.0f);
    EXPECT_LT(turn(left) * turn(right), 0.0f);

    // Paused: every position logged the same, and RunStop at the pause.
    {
        const std::string text = ReadFile(PluginLog());
        std::ofstream(dir_ + "/paused.log") << text.substr(pausedLog, resumeLog - pausedLog);
        std::vector<std::vector<float>> at;
        for (const Call& c : ReadCalls(dir_ + "/paused.log"))
            if (c.entry == "RaceTrackPosition" && c.extra.size() == 5)
                at.push_back(c.extra);
        ASSERT_GT(at.size(), 10u);
        for (const auto& p : at)
            EXPECT_EQ(p, at.front());
    }

    // ---- The sound ---------------------------------------------------------
    int rate = 0;
    const std::vector<float> wave = ReadWaveLeft(Wave().c_str(), &rate);
    ASSERT_GT(rate, 0);
    ASSERT_FALSE(wave.empty());
    // Bytes to frames of the float stereo output, behind a header of at
    // most a few dozen bytes.
    const size_t idleEnd = idleWave / 8, throttleEnd = throttleWave / 8;
    ASSERT_GT(idleEnd, static_cast<size_t>(rate / 2));
    const double idle = Rms(wave, idleEnd - rate / 2, idleEnd);
    const double throttle = Rms(wave, throttleEnd - rate / 2, throttleEnd);
    printf("sound rms idle %.5f, throttle %.5f\n", idle, throttle);
    EXPECT_GT(idle, 1e-4);
    // The driven engine is louder than the idling one (some 1.5 times here;
    // a gear change in the window takes a little off).
    EXPECT_GT(throttle, 1.2 * idle);
}

} // namespace
