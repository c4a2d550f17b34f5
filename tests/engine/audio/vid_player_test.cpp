// The Ogg stream player on the null backend, over files encoded in the test:
// which files open, the sample rounding, the play state, cut files and the
// video clock.
#include "engine/audio/vid_player.h"

#include "engine/audio/snd_stream.h"
#include "tests/engine/audio/ogg_fixture.h"
#include "tests/engine/audio/snd_fixture.h"

// libvorbisenc keeps a block of its setup for more than two channels.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_encode_setup_init\n";
}

namespace {

class VidPlayer : public SndTest {
protected:
    void TearDown() override
    {
        // The player goes first, while the sound device its audio stream plays on is still there.
        VidShutdown();
        SndTest::TearDown();
    }
    // Pulls the audio out through the callback; the bytes, or -1 when it
    // did not end within bound calls.
    static long Drain(int player, int bound = 20000)
    {
        // Takes the place of the sound stream by calling its callback directly. What it takes is
        // gone from the player, so a second drain would start where this one stopped.
        std::vector<char> buffer(kSndStreamBufferSize);
        long total = 0;
        for (int i = 0; i < bound; i++) {
            const int n = VidAudioCallback(buffer.data(), kSndStreamBufferSize, player);
            if (n <= 0)
                return total;
            total += n;
        }
        return -1;
    }
};

TEST(VidSample, RoundsAndClamps)
{
    // The values fit a scale of 32767 with halves rounded up: 0.5 gives 16383.5 and so 16384, -0.5
    // gives -16383.5 and so -16383. Only input beyond full scale reaches -32768.
    const struct {
        float in;
        int16_t out;
    } cases[] = {{0.5f, 16384}, {1.2f, 32767},   {-1.2f, -32768}, {1.0f, 32767},   {-1.0f, -32767},
                 {0.0f, 0},     {-0.5f, -16383}, {1e30f, 32767},  {-1e30f, -32768}};
    for (const auto& c : cases)
        EXPECT_EQ(VidSampleToPcm(c.in), c.out) << c.in;
    EXPECT_EQ(VidSampleToPcm(std::nanf("")), 0);
}

TEST_F(VidPlayer, OpensMonoAndStereoAndRefusesMoreChannels)
{
    const struct {
        int channels;
        int result;
    } cases[] = {{1, 0}, {2, 0}, {3, 1}, {6, 1}};
    for (const auto& c : cases) {
        Write("c.ogg", VorbisTone(c.channels, 44100, 3.0));
        int player = -1;
        EXPECT_EQ(VidOpen(&player, "c.ogg", 0), c.result) << c.channels;
        // The handle starts at -1, so a refused open must have written 0 to it.
        EXPECT_EQ(player != 0, c.result == 0) << c.channels;
        EXPECT_EQ(SndStreamIsPlaying(), 1 - c.result) << c.channels;
        if (c.result == 0) {
            // 3 s of 16-bit frames, less what the open queued.
            const double left = 3.0 * 44100 * 2 * c.channels - kSndStreamBufferCount * kSndStreamBufferSize;
            // For mono, 3 s is 264600 bytes before the queued part is taken off; the tolerance is
            // 1024 frames of 16-bit samples.
            EXPECT_NEAR(Drain(player), left, 2048 * c.channels) << c.channels;
            EXPECT_EQ(VidClose(player), 0);
        }
        EXPECT_EQ(SndStreamIsPlaying(), 0);
    }
}

TEST_F(VidPlayer, BadFilesAndHandlesFailCleanly)
{
    Write("empty.ogg", "");
    Write("text.ogg", std::string(10000, 'x'));
    for (const char* path : {"missing.ogg", "empty.ogg", "text.ogg"}) {
        int player = -1;
        EXPECT_EQ(VidOpen(&player, path, 0), 1) << path;
        EXPECT_EQ(player, 0) << path;
    }
    EXPECT_EQ(VidOpen(nullptr, "x", 0), 1);
    // The null handle, one that was not opened here and a negative one.
    for (int handle : {0, 7, -1}) {
        EXPECT_EQ(VidPlay(handle), 1);
        EXPECT_EQ(VidStop(handle), 1);
        EXPECT_EQ(VidSetVolume(handle, 1.0f), 1);
        EXPECT_EQ(VidIsPlaying(handle), 0);
        EXPECT_EQ(VidClose(handle), 1);
        // With a null buffer and a size of 100, the handle has to be checked before anything is
        // written.
        EXPECT_EQ(VidAudioCallback(nullptr, 100, handle), -1);
    }
}

TEST_F(VidPlayer, SecondAudioFileIsRefusedAndTheFirstPlaysOn)
{
    Write("a.ogg", VorbisTone(2, 44100, 2.0));
    int first = 0, second = -1;
    ASSERT_EQ(VidOpen(&first, "a.ogg", 0), 0);
    EXPECT_EQ(VidIsPlaying(first), 1); // paused counts as playing
    EXPECT_EQ(VidPlay(first), 0);
    EXPECT_EQ(VidOpen(&second, "a.ogg", 0), 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(VidIsPlaying(first), 1);
    EXPECT_EQ(VidStop(first), 0);
    EXPECT_EQ(VidIsPlaying(first), 1);
    // Stopping does not discard the stream: the audio not yet played can still be pulled.
    EXPECT_GT(Drain(first), 0);
    EXPECT_EQ(VidClose(first), 0);
    // Closing the first player frees the one audio stream. This second player is left open for
    // TearDown to shut down.
    EXPECT_EQ(VidOpen(&second, "a.ogg", 0), 0);
}

TEST_F(VidPlayer, MusicSurvivesADeviceReopen)
{
    Write("long.ogg", VorbisTone(2, 44100, 3.0));
    int player = 0;
    ASSERT_EQ(VidOpen(&player, "long.ogg", 0), 0);
    ASSERT_EQ(VidPlay(player), 0);
    // What a display change does to the sound device.
    SndReleaseAll();
    ASSERT_EQ(SndCloseDevice(), 0);
    ASSERT_EQ(SndOpenDevice(0, 22050, 16, 32, 1), 0);
    SndRecreateAll();
    SndUpdate(10);
    VidUpdateAll(10);
    EXPECT_EQ(VidIsPlaying(player), 1);
    // The stream's source is looked up as the last one in the device's table, and only after the
    // reopen, since the old sources went with the old device.
    const ALuint source = gSndDevice.sources[gSndDevice.sourceCount - 1].source;
    ALint queued = 0, state = 0;
    gSndAl.alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    gSndAl.alGetSourcei(source, AL_SOURCE_STATE, &state);
    EXPECT_EQ(queued, kSndStreamBufferCount);
    EXPECT_EQ(state, AL_PLAYING);
}

TEST_F(VidPlayer, CutFileFailsOrEndsInBoundedTime)
{
    const std::string whole = TheoraClip(4, true);
    // Steps of 97 bytes put the cuts at many different places in headers and pages, starting with
    // an empty file. A cut that fails to open is a good result too.
    for (size_t cut = 0; cut < whole.size(); cut += 97) {
        Write("cut.ogg", whole.substr(0, cut));
        int player = 0;
        if (VidOpen(&player, "cut.ogg", 0) != 0)
            continue;
        // Drain gives -1 when the callback is still delivering after 20000 calls.
        EXPECT_GE(Drain(player), 0) << cut;
        // Up to 10 s of clock, far more than the clip of four frames needs.
        for (int i = 0; i < 100 && VidIsPlaying(player); i++) {
            SndUpdate(100);
            VidUpdateAll(100);
        }
        EXPECT_EQ(VidClose(player), 0);
    }
}

TEST_F(VidPlayer, VideoAloneRunsOnTheFrameClockAndFinishes)
{
    Write("v.ogv", TheoraClip(5, false)); // 0.5 s
    int player = 0;
    ASSERT_EQ(VidOpen(&player, "v.ogv", 0), 0);
    EXPECT_EQ(SndStreamIsPlaying(), 0);
    EXPECT_EQ(VidPlay(player), 0);
    EXPECT_EQ(VidSetVolume(player, 0.5f), 0);
    // 100 ms into a clip of 0.5 s it must still be playing; the loop below then allows up to 2 s
    // more.
    VidUpdateAll(100);
    EXPECT_EQ(VidIsPlaying(player), 1);
    for (int i = 0; i < 20 && VidIsPlaying(player); i++)
        VidUpdateAll(100);
    EXPECT_EQ(VidIsPlaying(player), 0);
    EXPECT_EQ(VidClose(player), 0);
}

TEST_F(VidPlayer, MuxedFileOpensAudioAndVideo)
{
    Write("m.ogv", TheoraClip(5, true));
    int player = 0;
    ASSERT_EQ(VidOpen(&player, "m.ogv", 0), 0);
    EXPECT_EQ(SndStreamIsPlaying(), 1);
    VidUpdateAll(10);
    EXPECT_EQ(VidIsPlaying(player), 1);
    ALint queued = 0;
    gSndAl.alGetSourcei(gSndDevice.sources[gSndDevice.sourceCount - 1].source, AL_BUFFERS_QUEUED, &queued);
    // That is 4000 frames of 2 bytes, 8000 bytes in all, which a single buffer takes.
    EXPECT_EQ(queued, 1); // 0.5 s of 8 kHz mono
}

} // namespace
