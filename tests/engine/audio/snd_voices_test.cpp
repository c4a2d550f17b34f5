// Voices over the hardware sources: ranking and stealing, one-shots,
// immediate voices, clamps, the listener handed to the library, reaping.
#include "tests/engine/audio/snd_fixture.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

using SndVoices = SndTest;

TEST_F(SndVoices, AudibleGainFollowsDistanceAndCountsBadGainsAsSilence)
{
    const int positioned = MakeSample(0);
    const int flat = MakeSample(SND_SAMPLE_2D);
    // Comparisons with NaN are false, so a plain test for a gain below zero would let it through.
    // The 0/0 row reaches the same value by way of the distance.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int sample;
        float gain, distance, reference, rolloff;
        int playing;
        float expected;
    } cases[] = {
        {positioned, 1.0f, 10.0f, 2.0f, 1.0f, 1, 0.2f}, // gain x 2 / 10
        {positioned, 0.5f, 1.0f, 2.0f, 1.0f, 1, 0.5f},  // inside the reference distance
        {positioned, 1.0f, 10.0f, 2.0f, 0.0f, 1, 1.0f}, // no rolloff
        {flat, 0.7f, 1000.0f, 1.0f, 1.0f, 1, 0.7f},     // 2D ignores distance
        {positioned, 1.0f, 0.0f, 0.0f, 1.0f, 1, 0.0f},  // 0/0
        {flat, nan, 0.0f, 1.0f, 1.0f, 1, 0.0f},         {flat, -2.0f, 0.0f, 1.0f, 1.0f, 1, 0.0f},
        {flat, 1.0f, 0.0f, 1.0f, 1.0f, 0, 0.0f}, // not playing
        {99, 1.0f, 0.0f, 1.0f, 1.0f, 1, 0.0f},   // no such sample
    };
    // The listener stands away from the origin, so a distance measured from the origin would give
    // wrong gains.
    SndSetListenerPos(0, 0, 5);
    for (const Case& c : cases) {
        // The record lives on the stack and never enters the voice table; its gain is worked out
        // from its own fields, the sample's flags and the listener.
        SoundVoice v{};
        v.sample = c.sample;
        v.gain = c.gain;
        // Only z differs from the listener's place, so the distance is exactly the number in the
        // row.
        v.position[2] = 5 + c.distance;
        v.referenceDistance = c.reference;
        v.rolloff = c.rolloff;
        v.playing = c.playing;
        EXPECT_NEAR(SndVoiceAudibleGain(&v), c.expected, 1e-6) << c.gain << " " << c.distance;
    }
}

TEST_F(SndVoices, FortyLoopingVoicesShareThirtyTwoSourcesByLoudness)
{
    const int sample = MakeSample(SND_SAMPLE_2D);
    // Gains run from 0.01 to 0.40. The 32 loudest are voices 8 to 39, and the first eight wait
    // without a source while still counting as playing.
    const std::vector<int> ids = MakeVoices(40, sample, 1, [](int i) { return 0.01f * (i + 1); });
    SndUpdate(0);
    for (int i = 0; i < 40; i++) {
        EXPECT_EQ(Voice(ids[i])->source != nullptr, i >= 8) << i;
        EXPECT_EQ(SndVoiceIsPlaying(ids[i]), 1);
    }
    // The quietest sounding voice loses its source to a louder one.
    SndVoiceSetGain(ids[0], 0.5f);
    SndUpdate(0);
    // Voice 0 is now the loudest at 0.5, which pushes out voice 8 at 0.09, the quietest that had a
    // source.
    EXPECT_EQ(Voice(ids[8])->source, nullptr);
    EXPECT_EQ(SndVoiceIsPlaying(ids[8]), 1);
    ASSERT_NE(Voice(ids[0])->source, nullptr);
    EXPECT_EQ(SourceState(Voice(ids[0])), AL_PLAYING);
    ALfloat offset = -1;
    gSndAl.alGetSourcef(Voice(ids[0])->source->source, AL_SEC_OFFSET, &offset);
    EXPECT_LT(offset, 0.05f); // started from the beginning
    // Source and voice point at each other, and both ends must agree after a steal.
    for (int id : ids) {
        if (Voice(id)->source) {
            EXPECT_EQ(Voice(id)->source->voice, Voice(id));
        }
    }
}

TEST_F(SndVoices, OneShotThatFallsOutIsOverAndPlayDoesNotRestartABoundVoice)
{
    // One second of sound, so that the one-shot does not reach its own end while the test looks at
    // it.
    const int sample = MakeSample(SND_SAMPLE_2D, 22050);
    const std::vector<int> loops = MakeVoices(32, sample, 1, [](int) { return 0.5f; });
    // 33 voices want 32 sources. The one-shot is the loudest at 0.9, so a loop has to wait
    // instead.
    const std::vector<int> shot = MakeVoices(1, sample, 0, [](int) { return 0.9f; });
    SndUpdate(0);
    HardwareSource* held = Voice(shot[0])->source;
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(SndVoicePlay(shot[0]), 0);
    EXPECT_EQ(Voice(shot[0])->source, held);

    // At 0.1 it is quieter than all 32 loops and loses its source. A loop would stay in the
    // playing state and come back, but a one-shot is over, and raising the gain later does not
    // revive it.
    SndVoiceSetGain(shot[0], 0.1f);
    SndUpdate(0);
    EXPECT_EQ(Voice(shot[0])->source, nullptr);
    EXPECT_EQ(SndVoiceIsPlaying(shot[0]), 0);
    SndVoiceSetGain(shot[0], 0.9f);
    SndUpdate(0);
    EXPECT_EQ(Voice(shot[0])->source, nullptr);
}

TEST_F(SndVoices, ImmediateVoiceTakesAFreeSourceOrStealsOnlyWhenLouder)
{
    const int click = MakeSample(SND_SAMPLE_2D | SND_SAMPLE_IMMEDIATE);
    const int loop = MakeSample(SND_SAMPLE_2D, 4410);
    const std::vector<int> now = MakeVoices(1, click, 0, [](int) { return 0.5f; });
    ASSERT_NE(Voice(now[0])->source, nullptr); // before any update
    EXPECT_EQ(SourceState(Voice(now[0])), AL_PLAYING);
    SndVoiceStop(now[0]);
    EXPECT_EQ(Voice(now[0])->source, nullptr); // an immediate voice stops at once

    // The loops run from 0.30 to 0.61 and take all the sources.
    const std::vector<int> busy = MakeVoices(32, loop, 1, [](int i) { return 0.3f + 0.01f * i; });
    SndUpdate(0);
    int quiet = 0;
    SndCreateVoices(1, &quiet);
    SndVoiceSetSample(quiet, click);
    SndVoiceSetGain(quiet, 0.2f);
    // Play returns 0 although 0.2 is too quiet to steal from the loops. With no source to be had
    // at once, the immediate one-shot is simply over.
    EXPECT_EQ(SndVoicePlay(quiet), 0);
    EXPECT_EQ(Voice(quiet)->source, nullptr);
    EXPECT_EQ(SndVoiceIsPlaying(quiet), 0);

    // Noted before the steal, which clears the pointer in the voice that loses. At 0.5, now[0] is
    // louder than the 0.30 of busy[0].
    HardwareSource* quietest = Voice(busy[0])->source;
    EXPECT_EQ(SndVoicePlay(now[0]), 0);
    EXPECT_EQ(Voice(now[0])->source, quietest);
    EXPECT_EQ(Voice(busy[0])->source, nullptr);
    EXPECT_EQ(SndVoiceIsPlaying(busy[0]), 1); // it loops: back when loud enough

    // The streamed voice holds the last source: nothing else is taken.
    SndVoiceStop(now[0]);
    // Hands the source just freed back to the waiting loop, so that the loops hold all 32 again.
    SndUpdate(0);
    HardwareSource& last = gSndDevice.sources[gSndDevice.sourceCount - 1];
    if (last.voice)
        SndVoiceUnbind(last.voice);
    // Reserves the source by hand, as an open stream would, after the voice on it has been
    // unbound.
    last.reserved = 1;
    for (HardwareSource* s = gSndDevice.sources; s != &last; s++)
        ASSERT_NE(s->voice, nullptr);
    // Several loops are quieter than 0.5, but none of them loses its source and the voice is over
    // at once.
    EXPECT_EQ(SndVoicePlay(now[0]), 0);
    EXPECT_EQ(Voice(now[0])->source, nullptr);
    EXPECT_EQ(SndVoiceIsPlaying(now[0]), 0);
    // No stream is open to clear the mark, so the test does it.
    last.reserved = 0;
}

TEST_F(SndVoices, TooQuietVoicesNeverHoldASource)
{
    const int click = MakeSample(SND_SAMPLE_2D | SND_SAMPLE_IMMEDIATE);
    const int plain = MakeSample(SND_SAMPLE_2D);
    const std::vector<int> a = MakeVoices(1, click, 0, [](int) { return 0.0005f; });
    // Played again because MakeVoices drops the result of its own call. Sources are free, so the
    // refusal comes from the gain alone.
    EXPECT_EQ(SndVoicePlay(a[0]), 1);
    EXPECT_EQ(SndVoiceIsPlaying(a[0]), 0);
    EXPECT_EQ(Voice(a[0])->source, nullptr);
    const std::vector<int> b = MakeVoices(1, plain, 1, [](int) { return 0.0005f; });
    SndUpdate(0);
    EXPECT_EQ(Voice(b[0])->source, nullptr);
    // A loop that is too quiet goes on counting as playing, in case its gain rises.
    EXPECT_EQ(SndVoiceIsPlaying(b[0]), 1);
}

TEST_F(SndVoices, StopAndSettersReachTheSourceAtTheNextUpdate)
{
    const int sample = MakeSample(0);
    const std::vector<int> ids = MakeVoices(1, sample, 1, [](int) { return 0.5f; });
    SndUpdate(0);
    SoundVoice* v = Voice(ids[0]);
    ASSERT_NE(v->source, nullptr);
    // The library's name for the source is kept apart, so it can be queried without going through
    // the voice.
    const ALuint s = v->source->source;
    ALfloat gain = 0;
    // The master volume is held between 0 and 1: 1.5 acts as 1 and leaves 0.5, -0.2 acts as 0, and
    // 0.5 halves the gain to 0.25. The first pair fixes the type for the bare braces after it.
    for (auto [master, heard] : {std::pair{1.5f, 0.5f}, {-0.2f, 0.0f}, {0.5f, 0.25f}}) {
        SndSetMasterVolume(master);
        SndUpdate(0);
        gSndAl.alGetSourcef(s, AL_GAIN, &gain);
        EXPECT_FLOAT_EQ(gain, heard) << master;
    }
    SndSetMasterVolume(1.0f);
    SndVoiceSetPos(ids[0], 1, 2, 3);
    SndSetListenerPos(0, 0, 5);
    // The z axis is mirrored on the way to the library: 3 becomes -3, 5 becomes -5, and the
    // forward direction turns from 1 to -1. Voices, listener and orientation must all be flipped
    // together, or sounds would come from the wrong side.
    SndSetListenerOrient(0, 0, 1, 0, 1, 0);
    SndUpdate(0);
    ALfloat p[3] = {};
    gSndAl.alGetSourcef(s, AL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.5f);
    LibraryEntry<void (*)(ALuint, ALenum, ALfloat*, ALfloat*, ALfloat*)>("alGetSource3f")(s, AL_POSITION, &p[0], &p[1],
                                                                                          &p[2]);
    EXPECT_FLOAT_EQ(p[2], -3.0f);
    LibraryEntry<void (*)(ALenum, ALfloat*, ALfloat*, ALfloat*)>("alGetListener3f")(AL_POSITION, &p[0], &p[1], &p[2]);
    EXPECT_FLOAT_EQ(p[2], -5.0f);
    // Three numbers for forward, then three for up, so index 2 is the forward z.
    ALfloat orient[6] = {};
    LibraryEntry<void (*)(ALenum, ALfloat*)>("alGetListenerfv")(AL_ORIENTATION, orient);
    EXPECT_FLOAT_EQ(orient[2], -1.0f);

    SndVoiceStop(ids[0]);
    EXPECT_EQ(SourceState(v), AL_PLAYING); // not immediate: sounds until the update
    SndUpdate(0);
    EXPECT_EQ(v->source, nullptr);
}

TEST_F(SndVoices, FinishedOneShotsAreReapedEveryThirtyMilliseconds)
{
    // 16 frames at 22050 Hz last under a millisecond.
    const int sample = MakeSample(SND_SAMPLE_2D, 16);
    const std::vector<int> ids = MakeVoices(1, sample, 0, [](int) { return 1.0f; });
    SndUpdate(0);
    ASSERT_EQ(SndReapTimer(), 0);
    ASSERT_NE(Voice(ids[0])->source, nullptr);
    // Waits on the library alone, since an update with a time would move the reap timer. It gives
    // up after 300 tries of 5 ms, about 1.5 s.
    for (int i = 0; i < 300 && SourceState(Voice(ids[0])) == AL_PLAYING; i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(SourceState(Voice(ids[0])), AL_PLAYING);
    SndUpdate(16);
    EXPECT_EQ(SndReapTimer(), 16);
    // The source has finished, but the voice counts as playing until the timer comes round.
    EXPECT_EQ(SndVoiceIsPlaying(ids[0]), 1);
    // Each update adds 16, and on reaching 30 the timer loses 30 and the finished voices are
    // reaped: 16 + 16 = 32 leaves 2, then 18, then 34 leaves 4, then 20, then 36 leaves 6. Keeping
    // the remainder holds the average at 30 ms.
    const int timers[] = {2, 18, 4, 20, 6};
    for (int i = 0; i < 5; i++) {
        SndUpdate(16);
        EXPECT_EQ(SndReapTimer(), timers[i]);
        if (i == 0) {
            EXPECT_EQ(SndVoiceIsPlaying(ids[0]), 0);
        }
    }
}

TEST_F(SndVoices, UnknownIdsChangeNothingAndDeletedVoicesFreeTheirSource)
{
    for (int id : {0, -1, 77}) {
        EXPECT_EQ(SndVoicePlay(id), 1);
        EXPECT_EQ(SndVoiceSetGain(id, 1), 1);
        EXPECT_EQ(SndVoiceSetLoop(id, 1), 1);
        EXPECT_EQ(SndVoiceSetSample(id, 1), 1);
        EXPECT_EQ(SndVoiceSetPos(id, 1, 1, 1), 1);
        EXPECT_EQ(SndVoiceStop(id), 1);
        // The 0 here means not playing, while the 1 from the calls above means failure.
        EXPECT_EQ(SndVoiceIsPlaying(id), 0);
    }
    const int sample = MakeSample(0);
    std::vector<int> ids = MakeVoices(3, sample, 1, [](int) { return 1.0f; });
    SndUpdate(0);
    // Kept because the voice record cannot be looked up once it is deleted.
    HardwareSource* s = Voice(ids[1])->source;
    // An unknown id in the list neither stops the deletion of the others nor makes the call fail.
    ids.push_back(1234);
    EXPECT_EQ(SndDeleteVoices(4, ids.data()), 0);
    // A source still pointing at a deleted voice would lead the next update to a record that is
    // gone.
    EXPECT_EQ(s->voice, nullptr);
    EXPECT_EQ(HndCount(gSndVoices), 0);
    EXPECT_EQ(SndUpdate(16), 0);
}

} // namespace
