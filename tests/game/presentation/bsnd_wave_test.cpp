// The demo bike heard through the real sound engine on OpenAL Soft's wave
// backend, which writes what it plays into the file MORVALE_SND_WAVE_OUT:
// the engine swept from idle to the limiter under load, then the wind
// played and stopped.
#include "game/presentation/bike_gfx.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/audio/snd_internal.h"
#include "engine/audio/sound.h"
#include "engine/core/handle_table.h"
#include "game/presentation/bsnd_samples.h"
#include "tests/game/presentation/bsnd_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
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

// The strongest frequency between 20 and 2000 Hz of a stretch, by 5 Hz.
double PeakHz(const std::vector<float>& s, size_t first, size_t last, int rate)
{
    double best = 0, bestHz = 0;
    for (double hz = 20; hz <= 2000; hz += 5) {
        double re = 0, im = 0;
        const double w = 2 * kPi * hz / rate;
        for (size_t i = first; i < last; i++) {
            re += s[i] * std::cos(w * double(i - first));
            im += s[i] * std::sin(w * double(i - first));
        }
        if (re * re + im * im > best) {
            best = re * re + im * im;
            bestHz = hz;
        }
    }
    return bestHz;
}

struct Clock {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
};

class BsndWave : public BsndTest {
protected:
    void SetUp() override
    {
        BsndTest::SetUp();
        ASSERT_EQ(SndLoad(), 0);
        ASSERT_EQ(SndOpenDevice(0, 22050, 16, 32, 1), 0);
        for (int op = EC_SND_SET_MASTER_VOLUME; op <= EC_SND_FREE_ENVIRONMENTS; op++)
            FakeEnginePassThroughUnrecorded(op);
        MakeDemoTree();
    }
    void TearDown() override
    {
        SndUnload();
        BsndTest::TearDown();
    }
    // One sound frame of the engine's, in real time.
    static void Frame()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(kFrameMs));
        SndUpdate(kFrameMs);
    }
};

TEST_F(BsndWave, EngineRisesWithTheRevsAndTheWindStopsWhenStopped)
{
    BikeGfx gfx = {};
    ASSERT_EQ(BsndLoadBikeSfx(&gfx, "bikes\\demo1000", BGFX_NO_COCKPIT), 0);
    ASSERT_GE(gfx.engineSound.layer0Count, 3);
    BikeTelemetry t = Still();
    SndSetListenerPos(0, 0.5f, -3);
    // Idle to the limiter in three seconds by the clock, full throttle; the
    // limiter cuts in over the last quarter second.
    for (Clock c; c.Seconds() < 3;) {
        const float f = static_cast<float>(c.Seconds() / 3);
        const float rpm = 1350 + (14200 - 1350) * f;
        BsndUpdateBikeSound(&gfx.engineSound, &t, rpm, 1, f > 2.75f / 3 ? 1.0f : 0.0f, 0, 0, 1);
        BsndPlayBikeSound(&gfx.engineSound);
        Frame();
    }
    BsndStopBikeSound(&gfx.engineSound);
    for (Clock c; c.Seconds() < 0.3;)
        Frame();

    int view = 0;
    ASSERT_EQ(EngCfgOpen(&view, "misc\\view.cfg"), 0);
    WindSound wind = {};
    BsndLoadWind(view, &wind, "aerodynamic");
    EngCfgClose(view);
    ASSERT_GE(wind.layer0Count, 1);
    t.speed = 50;
    for (Clock c; c.Seconds() < 1;) {
        BsndUpdateWind(&wind, &t, 1);
        BsndPlayWind(&wind);
        Frame();
    }
    BsndStopWind(&wind);
    for (Clock c; c.Seconds() < 0.5;)
        Frame();
    BsndFreeWind(&wind);
    for (BikeSound* s : {&gfx.engineSound, &gfx.transmissionSound})
        BsndFreeBikeSound(s);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_EQ(SndCloseDevice(), 0);

    int rate = 0;
    const std::vector<float> out = ReadCapture(&rate);
    ASSERT_GT(rate, 0);
    const auto bursts = Bursts(out, rate);
    ASSERT_GE(bursts.size(), 2u);
    const auto engine = bursts.front(), windBurst = bursts.back();
    const double engineSeconds = double(engine.second - engine.first) / rate;
    EXPECT_GT(engineSeconds, 2.5);
    const double windSeconds = double(windBurst.second - windBurst.first) / rate;
    EXPECT_GT(windSeconds, 0.8);
    EXPECT_LT(windSeconds, 1.4); // and nothing once it was stopped
    EXPECT_GT(out.size() - windBurst.second, size_t(rate) / 4);

    // The strongest tone climbs with the revs: a quarter second early,
    // in the middle and before the limiter.
    const size_t span = rate / 4;
    const double seconds[] = {0.3, 1.4, 2.5};
    double last = 0;
    for (double at : seconds) {
        const size_t first = engine.first + size_t(at * rate);
        const double hz = PeakHz(out, first, first + span, rate);
        EXPECT_GT(hz, last * 1.3) << "at " << at << " s";
        last = hz;
    }
}

// Two instances cloned from one preloaded engine set: slots of their own,
// one PCM buffer per recording in the real engine.
TEST_F(BsndWave, ClonesOfAPreloadShareThePcm)
{
    SoundSample desc[BSND_ENGINE_SAMPLES] = {}, a[BSND_ENGINE_SAMPLES] = {}, b[BSND_ENGINE_SAMPLES] = {};
    int n = 0, na = 0, nb = 0;
    ASSERT_EQ(BsndPreloadSampleSet("bikes\\demo1000\\engine.scl", 0, &n, desc, BSND_ENGINE_SAMPLES, "bikes\\demo1000"),
              0);
    ASSERT_GE(n, 3);
    BsndCloneSampleSet(n, desc, &na, a, BSND_ENGINE_SAMPLES, 0);
    BsndCloneSampleSet(n, desc, &nb, b, BSND_ENGINE_SAMPLES, 0);
    ASSERT_EQ(na, n);
    ASSERT_EQ(nb, n);
    for (int i = 0; i < n; i++) {
        ASSERT_NE(desc[i].sound, 0) << i;
        EXPECT_NE(a[i].sound, b[i].sound) << i;
        const auto* slotA = static_cast<const SampleSlot*>(HndFind(gSndSamples, a[i].sound));
        const auto* slotB = static_cast<const SampleSlot*>(HndFind(gSndSamples, b[i].sound));
        ASSERT_TRUE(slotA && slotB) << i;
        EXPECT_NE(slotA->buffer, 0) << i;
        EXPECT_EQ(slotA->buffer, slotB->buffer) << i;
    }
    BsndFreeSampleSet(na, a);
    BsndFreeSampleSet(nb, b);
    ASSERT_EQ(SndCloseDevice(), 0);
}

} // namespace
