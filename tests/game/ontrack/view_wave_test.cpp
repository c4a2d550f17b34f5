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

namespace {

constexpr int kFrameMs = 20;

// The left channel of the backend's float or 16-bit output, and its rate.
std::vector<float> ReadCapture(int* rate)
{
    *rate = 0;
    std::vector<float> out;
    const char* path = std::getenv("MORVALE_SND_WAVE_OUT");
    std::string bytes;
    if (FILE* f = path ? std::fopen(path, "rb") : nullptr) {
        char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            bytes.append(block, n);
        std::fclose(f);
    }
    auto u16 = [&](size_t at) { return static_cast<int>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    int tag = 0, bits = 0, channels = 0;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        size_t size = u32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            tag = u16(body);
            channels = u16(body + 2);
            *rate = static_cast<int>(u32(body + 4));
            bits = u16(body + 14);
            if (tag == 0xFFFE)
                tag = u16(body + 24);
        } else if (id == "data") {
            size = std::min(size, bytes.size() - body);
            const int frame = channels * bits / 8;
            for (size_t f = body; frame > 0 && f + frame <= body + size; f += frame) {
                float s = 0;
                if (tag == 3) {
                    const uint32_t raw = u32(f);
                    std::memcpy(&s, &raw, 4);
                } else {
                    s = static_cast<int16_t>(u16(f)) / 32768.0f;
                }
                out.push_back(s);
            }
        }
        at = body + size;
    }
    return out;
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
            gFrameMs = kFrameMs;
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
