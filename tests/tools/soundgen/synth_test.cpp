// The demo sound description and what soundgen makes of it: every sound
// synthesises, the same bytes each time, loops join without a click, the
// files read back as PCM WAV, and bad descriptions say where they fail.
#include "tools/soundgen/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/audio/sound.h"
#include "tests/support/temp_folder.h"

namespace {

// Parses sound descriptions, synthesises their sounds into 16-bit samples and measures those
// samples: peak, largest step, loudness and strength at one frequency. This helper loads a
// description from disk for the test that renders the shipped sounds, while the other tests build
// a sound or a description text in place. Parser and synthesiser both return 0 on success and
// otherwise fill an error string, which the last test checks.
SgnDescription DemoDescription(const char* path = MORVALE_SOURCE_DIR "/data/effects/sounds/soundgen.txt")
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    SgnDescription desc;
    std::string error;
    EXPECT_EQ(SgnParseDescription(text.str(), &desc, &error), 0) << error;
    return desc;
}

// One term of a Fourier transform: correlating with both cosine and sine makes the result
// independent of phase. It is not divided by the sample count, so only compare results taken from
// recordings of equal length.
double Power(const std::vector<int16_t>& s, double hz, int rate)
{
    double re = 0, im = 0;
    for (size_t i = 0; i < s.size(); i++) {
        re += s[i] * std::cos(2 * 3.14159265358979 * hz * i / rate);
        im += s[i] * std::sin(2 * 3.14159265358979 * hz * i / rate);
    }
    return re * re + im * im;
}

TEST(SoundGen, DemoSoundsAreMadeTheSameEachTimeAndLoopWithoutAClick)
{
    SgnDescription desc = DemoDescription();
    ASSERT_GE(desc.sounds.size(), 20u);
    // The demo bike's engine recordings, made into its own folder.
    const SgnDescription bike = DemoDescription(MORVALE_SOURCE_DIR "/data/bikes/demo1000/soundgen.txt");
    ASSERT_GE(bike.sounds.size(), 10u);
    // Both lists are rendered at desc.rate below, so joining them is only right while the rates
    // match.
    ASSERT_EQ(bike.rate, desc.rate);
    desc.sounds.insert(desc.sounds.end(), bike.sounds.begin(), bike.sounds.end());
    bool hooter = false;
    for (const SgnSound& s : desc.sounds) {
        std::vector<int16_t> a, b;
        std::string error;
        ASSERT_EQ(SgnSynthesise(s, desc.rate, &a, &error), 0) << s.file << ": " << error;
        ASSERT_EQ(SgnSynthesise(s, desc.rate, &b, &error), 0);
        EXPECT_EQ(a, b) << s.file;
        int peak = 0, step = 0;
        // Besides the peak, this finds the largest jump between neighbouring samples, the
        // yardstick for the loop join below.
        for (size_t i = 0; i < a.size(); i++) {
            peak = std::max(peak, std::abs(int(a[i])));
            if (i > 0)
                step = std::max(step, std::abs(a[i] - a[i - 1]));
        }
        EXPECT_GT(peak, 20000) << s.file;
        // An explicit loop value wins, even a zero; without one, engine and limiter sounds count
        // as loops.
        const bool loops =
            s.values.count("loop") ? s.values.at("loop") != 0 : s.kind == "engine" || s.kind == "limiter";
        if (loops) {
            // On repeat the last sample is followed by the first, so that jump may be no larger
            // than one already found inside the sound.
            EXPECT_LE(std::abs(a.back() - a.front()), step) << s.file;
        }
        hooter |= s.file == "Hooter_Go_Loud.wav";
    }
    EXPECT_TRUE(hooter);
}

TEST(SoundGen, EngineSoundsAtTheFiringFrequency)
{
    SgnSound s{"e.wav", "engine", {{"rpm", 6000}, {"load", 1}, {"cylinders", 4}}};
    std::vector<int16_t> pcm;
    std::string error;
    ASSERT_EQ(SgnSynthesise(s, 22050, &pcm, &error), 0);
    // A four-stroke cylinder fires every second revolution: 6000 rpm is 100 turns a second, times
    // 4 cylinders, halved, gives 200 Hz. The frequencies compared with it are not multiples of
    // 200.
    const double firing = Power(pcm, 200, 22050);
    for (double other : {150.0, 260.0, 330.0})
        EXPECT_GT(firing, 5 * Power(pcm, other, 22050)) << other;
}

// A driven engine is heard louder than the same engine off the throttle, as
// recordings at one microphone gain are, and its peaks are saturated
// rather than clipped.
TEST(SoundGen, EngineUnderLoadIsLouderThanOffLoad)
{
    // Root mean square follows the loudness of the whole sound, where a peak would reflect a
    // single sample.
    auto rms = [](const std::vector<int16_t>& s) {
        double sum = 0;
        for (int16_t v : s)
            sum += double(v) * v;
        return std::sqrt(sum / double(s.size()));
    };
    for (double rpm : {1800.0, 7000.0, 13000.0}) {
        SCOPED_TRACE(rpm);
        std::vector<int16_t> on, off;
        std::string error;
        ASSERT_EQ(SgnSynthesise({"on.wav", "engine", {{"rpm", rpm}, {"load", 1}}}, 22050, &on, &error), 0);
        ASSERT_EQ(SgnSynthesise({"off.wav", "engine", {{"rpm", rpm}, {"load", 0}}}, 22050, &off, &error), 0);
        EXPECT_GT(rms(on), 1.2 * rms(off));
        int peak = 0, full = 0;
        for (int16_t v : on) {
            peak = std::max(peak, std::abs(int(v)));
            // Counts samples at full scale. Together the two checks below want peaks above 25000
            // that still never reach 32767.
            full += std::abs(int(v)) >= 32767;
        }
        EXPECT_GT(peak, 25000);
        EXPECT_EQ(full, 0);
    }
}

class SoundGenFile : public TempFolderTest {};

TEST_F(SoundGenFile, WavBytesLoadAsPcm)
{
    const std::vector<int16_t> pcm = {0, 1000, -1000, 32767, -32767};
    const std::vector<uint8_t> bytes = SgnWavBytes(pcm, 22050);
    Write("s.wav", std::string(bytes.begin(), bytes.end()));
    int wav = 0;
    ASSERT_EQ(SndLoadWavData("s.wav", &wav), 0);
    EXPECT_EQ(SndFreeWavData(wav), 0);
    // A 44-byte header, then two bytes a sample: 54 bytes for these five.
    EXPECT_EQ(bytes.size(), 44 + pcm.size() * 2);
}

TEST(SoundGen, BadDescriptionsNameTheirLine)
{
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"a.wav engine\nb.wav whistle\n", "unknown kind"},
        {"\n\nc.wav noise low_hz\n", "line 3:"},
        {"c.wav noise low_hz=abc\n", "no key=number"},
        {"../c.wav noise\n", "plain name"},
        {"sub/c.wav noise\n", "plain name"},
        {"rate 5\n", "rate must"},
        {"c.wav\n", "needs a kind"},
        {"c.wav burst seconds=0\n", "seconds"},
        {"c.wav burst seconds=nan\n", "no key=number"},
    };
    for (const auto& c : cases) {
        SgnDescription desc;
        std::string error;
        int result = SgnParseDescription(c.text, &desc, &error);
        // A bad description may be refused by the parser or only when a sound is made, so
        // synthesis runs only after a clean parse and stops at the first failure. Either way
        // result and error come from the stage that refused.
        for (size_t i = 0; result == 0 && i < desc.sounds.size(); i++) {
            std::vector<int16_t> pcm;
            result = SgnSynthesise(desc.sounds[i], desc.rate, &pcm, &error);
        }
        EXPECT_EQ(result, 1) << c.text;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave " << error;
    }
}

} // namespace
