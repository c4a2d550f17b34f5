// The wind of the on-track view through the real sound engine on OpenAL
// Soft's wave backend, which writes what it plays into the file
// MORVALE_SND_WAVE_OUT: heard at speed in the onboard view, silent while
// paused and in the external view.
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/audio/sound.h"
#include "tests/game/ontrack/view_fixture.h"
#include "tests/support/wave_file.h"

namespace {

constexpr int kFrameMs = 20;

std::vector<float> ReadCapture(int* rate)
{
    return ReadWaveLeft(std::getenv("MORVALE_SND_WAVE_OUT"), rate);
}

// Runs of sound at least 50 ms apart: [first, last) frames.
std::vector<std::pair<size_t, size_t>> Bursts(const std::vector<float>& s, int rate)
{
    std::vector<std::pair<size_t, size_t>> out;
    const size_t gap = rate / 20;
    for (size_t i = 0; i < s.size(); i++) {
        if (std::fabs(s[i]) < 1e-3f)
            continue;
        if (out.empty() || i - out.back().second > gap)
            out.push_back({i, i + 1});
        else
            out.back().second = i + 1;
    }
    return out;
}

class ViewWave : public ViewTestBase {
protected:
    void SetUp() override
    {
        ViewTestBase::SetUp();
        ASSERT_EQ(SndLoad(), 0);
        ASSERT_EQ(SndOpenDevice(0, 22050, 16, 32, 1), 0);
        for (int op = EC_SND_SET_MASTER_VOLUME; op <= EC_SND_FREE_ENVIRONMENTS; op++)
            FakeEnginePassThroughUnrecorded(op);
        namespace fs = std::filesystem;
        const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::create_directories("effects/sounds");
        fs::copy(MORVALE_SOURCE_DIR "/data/effects/sounds", "effects/sounds", opts);
        fs::copy(MORVALE_BINARY_DIR "/generated/effects/sounds", "effects/sounds", opts);
        fs::copy(MORVALE_SOURCE_DIR "/data/misc/view.cfg", "misc/view.cfg", opts);
    }
    void TearDown() override
    {
        SndUnload();
        ViewTestBase::TearDown();
    }
    // The camera's frames for a while, each with the engine's sound frame,
    // in real time.
    void Ride(double seconds)
    {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
            gGameClocks.frameMs = kFrameMs;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
            SndUpdate(kFrameMs);
        }
    }
};

TEST_F(ViewWave, WindIsHeardAtSpeedAndSilentWhilePausedOrOutside)
{
    LoadAt(VIEW_DYNAMIC_ONBOARD);
    bike.speed = 50;
    Ride(1.0);
    ViewSetPaused(1);
    Ride(0.8);
    ViewSetPaused(0);
    ViewNextView();
    ViewNextView(); // external
    Ride(0.5);
    ViewSave();
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(SndCloseDevice(), 0);

    int rate = 0;
    const std::vector<float> out = ReadCapture(&rate);
    ASSERT_GT(rate, 0);
    const auto bursts = Bursts(out, rate);
    ASSERT_EQ(bursts.size(), 1u);
    const double seconds = double(bursts[0].second - bursts[0].first) / rate;
    EXPECT_GT(seconds, 0.8);
    EXPECT_LT(seconds, 1.4);
    EXPECT_GT(out.size() - bursts[0].second, size_t(rate)); // paused, then outside
}

} // namespace
