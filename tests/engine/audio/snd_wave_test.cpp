// What the device actually plays, captured by the library's wave backend into
// the file MORVALE_SND_WAVE_OUT: length, level, pitch and side of a tone.
#include "engine/audio/snd_reverb.h"
#include "engine/audio/vid_player.h"
#include "tests/engine/audio/ogg_fixture.h"
#include "tests/engine/audio/snd_fixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Plays tones through the sound library and the stream player, closes the device, then parses the
// captured file and measures what was heard. Tone builds a sine sample, PlayOut runs a voice to
// its end, and Finish closes the device before ReadCapture opens the file, so a test makes all its
// sound first and measures afterwards. Bursts cuts the capture into sounds at the silences, and
// Peak and Power measure level and pitch inside one such span. The sleeps between two sounds put
// the silence into the capture that Bursts needs to tell them apart.
constexpr double kPi = 3.14159265358979323846;

// Left and right have the same length, one entry per frame; a rate of 0 means that no format was
// read.
struct Capture {
    int channels = 0;
    int rate = 0;
    std::vector<float> left, right;
};

// The backend's output: float or 16-bit PCM, plain or extensible.
Capture ReadCapture()
{
    Capture c;
    const char* path = std::getenv("MORVALE_SND_WAVE_OUT");
    std::string bytes;
    if (FILE* f = path ? std::fopen(path, "rb") : nullptr) {
        char block[65536];
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            bytes.append(block, n);
        std::fclose(f);
    }
    if (bytes.size() < 12)
        return c;
    // WAV numbers are little-endian. The uint8_t casts stop a byte such as 0x80 from being
    // sign-extended and spoiling the upper bits.
    auto u16 = [&](size_t at) { return static_cast<int>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    int tag = 0, bits = 0;
    // Walks the chunks that follow the 12-byte RIFF header; each has a 4-byte id and a 4-byte size
    // before its body.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        size_t size = u32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt ") {
            tag = u16(body);
            c.channels = u16(body + 2);
            c.rate = static_cast<int>(u32(body + 4));
            bits = u16(body + 14);
            // In the extensible format the real tag is the first two bytes of the sub-format GUID,
            // 24 bytes into the body.
            if (tag == 0xFFFE)
                tag = u16(body + 24);
        } else if (id == "data") {
            // A header may state more data than the file holds; the clamp keeps the reads inside
            // the bytes and ends the walk at their end.
            size = std::min(size, bytes.size() - body);
            // Two 16-bit channels give 4 bytes. Without an earlier fmt chunk this is 0 and the
            // loop takes nothing, rather than running forever.
            const int frame = c.channels * bits / 8;
            for (size_t f = body; frame > 0 && f + frame <= body + size; f += frame) {
                float s[2] = {};
                for (int ch = 0; ch < std::min(c.channels, 2); ch++) {
                    const size_t p = f + ch * bits / 8;
                    if (tag == 3) {
                        const uint32_t raw = u32(p);
                        std::memcpy(&s[ch], &raw, 4);
                    } else {
                        s[ch] = static_cast<int16_t>(u16(p)) / 32768.0f;
                    }
                }
                c.left.push_back(s[0]);
                c.right.push_back(c.channels > 1 ? s[1] : s[0]);
            }
        }
        at = body + size;
    }
    return c;
}

// Runs of sound separated by at least 50 ms of silence: [first, last) frames.
std::vector<std::pair<size_t, size_t>> Bursts(const Capture& c)
{
    std::vector<std::pair<size_t, size_t>> out;
    // A twentieth of a second: 2400 frames at 48000 Hz.
    const size_t gap = c.rate / 20;
    for (size_t i = 0; i < c.left.size(); i++) {
        // A frame is silent only when both sides are. The zero crossings of a tone count as silent
        // too, but are far shorter than the gap and split nothing.
        if (std::fabs(c.left[i]) < 1e-3f && std::fabs(c.right[i]) < 1e-3f)
            continue;
        if (out.empty() || i - out.back().second > gap)
            out.push_back({i, i + 1});
        else
            out.back().second = i + 1;
    }
    return out;
}

float Peak(const std::vector<float>& s, std::pair<size_t, size_t> span)
{
    float peak = 0;
    for (size_t i = span.first; i < span.second; i++)
        peak = std::max(peak, std::fabs(s[i]));
    return peak;
}

// Correlates the span with a cosine and a sine, so the phase of the tone does not matter. The sum
// is not divided by the length, so compare results only over the same span.
double Power(const std::vector<float>& s, std::pair<size_t, size_t> span, double hz, int rate)
{
    double re = 0, im = 0;
    for (size_t i = span.first; i < span.second; i++) {
        re += s[i] * std::cos(2 * kPi * hz * i / rate);
        im += s[i] * std::sin(2 * kPi * hz * i / rate);
    }
    return re * re + im * im;
}

class SndWave : public SndTest {
protected:
    int Tone(int flags, double seconds, double hz = 440)
    {
        const int rate = 22050;
        const int frames = static_cast<int>(seconds * rate);
        std::vector<int16_t> pcm(frames);
        // A peak of 26000 out of 32767 leaves headroom below full scale.
        for (int i = 0; i < frames; i++)
            pcm[i] = static_cast<int16_t>(std::lround(26000 * std::sin(2 * kPi * hz * i / rate)));
        int id = 0;
        SndCreateSamples(1, &id);
        EXPECT_EQ(SndSampleSetData(id, 1, 16, pcm.data(), frames * 2, rate, flags), 0);
        return id;
    }
    // Plays voice until the reaper finds it over, in bounded polls.
    static void PlayOut(int voice)
    {
        SndVoicePlay(voice);
        SndUpdate(0);
        // At most 500 polls of 10 ms, about 5 s, so a voice that never ends fails the check below
        // instead of hanging the test.
        for (int i = 0; i < 500 && SndVoiceIsPlaying(voice); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            SndUpdate(10);
        }
        EXPECT_EQ(SndVoiceIsPlaying(voice), 0);
    }
    static Capture Finish()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(SndCloseDevice(), 0);
        return ReadCapture();
    }
};

TEST_F(SndWave, ToneComesOutAtItsLengthLevelAndPitch)
{
    const int tone = Tone(SND_SAMPLE_2D, 1.0);
    int voice = 0;
    SndCreateVoices(1, &voice);
    SndVoiceSetSample(voice, tone);
    SndVoiceSetGain(voice, 0.6f);
    SndSetMasterVolume(0.5f);
    PlayOut(voice);
    // 150 ms of silence is three times the gap Bursts looks for, so the two plays count as two
    // bursts.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    SndSetMasterVolume(1.0f);
    PlayOut(voice);
    const Capture c = Finish();
    ASSERT_GT(c.rate, 0);
    const auto bursts = Bursts(c);
    ASSERT_EQ(bursts.size(), 2u);
    const double seconds = double(bursts[0].second - bursts[0].first) / c.rate;
    EXPECT_NEAR(seconds, 1.0, 0.05);
    const float quiet = Peak(c.left, bursts[0]), loud = Peak(c.left, bursts[1]);
    // Keeps the ratio below from being taken over a burst that is nearly silent.
    EXPECT_GT(quiet, 0.05f);
    EXPECT_NEAR(loud / quiet, 2.0f, 0.2f); // gain x master: 0.3 then 0.6
    const double at440 = Power(c.left, bursts[0], 440, c.rate);
    for (double other : {400.0, 480.0, 220.0, 880.0})
        EXPECT_GT(at440, 20 * Power(c.left, bursts[0], other, c.rate)) << other;
}

TEST_F(SndWave, VoiceToTheRightOfTheListenerIsLouderOnTheRight)
{
    const int tone = Tone(0, 0.3);
    int voice = 0;
    SndCreateVoices(1, &voice);
    SndVoiceSetSample(voice, tone);
    SndSetListenerPos(0, 0, 0);
    // Facing +z with +y up, the listener is expected to have +x on the right: a left-handed frame.
    SndSetListenerOrient(0, 0, 1, 0, 1, 0);
    SndVoiceSetPos(voice, 3, 0, 0);
    PlayOut(voice);
    const Capture c = Finish();
    const auto bursts = Bursts(c);
    ASSERT_FALSE(bursts.empty());
    EXPECT_GT(Peak(c.right, bursts[0]), 2 * Peak(c.left, bursts[0]));
}

TEST_F(SndWave, BurstInALongDecaySpaceLeavesATailAbsentOutside)
{
    Write("hall.env", "numenvironments = 1\nenvironment0\n{\nID = hall\nDecayTime = 8\nGain = 1\n"
                      "LateReverbGain = 5\n}\nnumspaces = 1\nspace0\n{\nenvironment = hall\nsize = 50, 50, 50\n}\n");
    ASSERT_EQ(SndLoadEnvironments("hall.env"), 0);
    const int burst = Tone(0, 0.1);
    int voice = 0;
    SndCreateVoices(1, &voice);
    SndVoiceSetSample(voice, burst);
    SndVoiceSetPos(voice, 0, 0, 2);
    // Outside every space, then inside the hall: the same dry burst, but only
    // the second leaves a tail after it.
    SndSetListenerPos(100, 0, 0);
    // The voice moves with the listener and stays 2 units ahead, so distance and direction are
    // equal in both plays and only the space differs.
    SndVoiceSetPos(voice, 100, 0, 2);
    PlayOut(voice);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    SndSetListenerPos(0, 0, 0);
    SndVoiceSetPos(voice, 0, 0, 2);
    PlayOut(voice);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    SndFreeEnvironments();
    const Capture c = Finish();
    const auto bursts = Bursts(c);
    ASSERT_EQ(bursts.size(), 2u);
    const double dry = double(bursts[0].second - bursts[0].first) / c.rate;
    const double wet = double(bursts[1].second - bursts[1].first) / c.rate;
    EXPECT_LT(dry, 0.15);
    // A tail that stays above the silence threshold is counted into its burst, so reverb shows as
    // extra length.
    EXPECT_GT(wet, dry + 0.2);
}

TEST_F(SndWave, VorbisToneThroughThePlayerComesOutAtItsLengthAndPitch)
{
    Write("tone.ogg", VorbisTone(1, 22050, 1.0));
    int player = 0;
    ASSERT_EQ(VidOpen(&player, "tone.ogg", 0), 0);
    EXPECT_EQ(VidPlay(player), 0);
    for (int i = 0; i < 300 && VidIsPlaying(player); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        SndUpdate(10);
        VidUpdateAll(10);
    }
    EXPECT_EQ(VidIsPlaying(player), 0);
    EXPECT_EQ(VidClose(player), 0);
    const Capture c = Finish();
    ASSERT_GT(c.rate, 0);
    const auto bursts = Bursts(c);
    // A dropout of more than 50 ms between stream buffers would show here as a second burst.
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_NEAR(double(bursts[0].second - bursts[0].first) / c.rate, 1.0, 0.05);
    const double at440 = Power(c.left, bursts[0], 440, c.rate);
    for (double other : {400.0, 480.0, 220.0, 880.0})
        EXPECT_GT(at440, 20 * Power(c.left, bursts[0], other, c.rate)) << other;
}

} // namespace
