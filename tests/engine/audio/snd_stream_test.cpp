// The streamed voice on the null backend: how buffers are filled, when the
// stream counts as playing, the reserved source and a device re-open.
#include "engine/audio/snd_stream.h"

#include <chrono>
#include <thread>

#include "tests/engine/audio/snd_fixture.h"

namespace {

// A callback serving `total` bytes in pieces of at most `piece`, recording
// what each call was offered.
struct Feed {
    int total = 0;
    int piece = 0;
    // Runs on across buffers and device opens, so a test can tell how much the stream has taken in
    // all.
    int served = 0;
    std::vector<int> offers;
};
Feed gFeed;

int FeedCallback(void* buffer, int maxBytes, int)
{
    gFeed.offers.push_back(maxBytes);
    // The smallest of the three limits wins. With a total of 4410 and pieces of 4096 the calls
    // return 4096, then 314, then 0, which tells the stream that the data has ended.
    int n = std::min({gFeed.piece, maxBytes, gFeed.total - gFeed.served});
    if (n <= 0)
        return 0;
    std::memset(buffer, 0x10, n);
    gFeed.served += n;
    return n;
}

ALint SourceInt(ALuint source, ALenum what)
{
    ALint v = 0;
    gSndAl.alGetSourcei(source, what, &v);
    return v;
}

class SndStream : public SndTest {
protected:
    void SetUp() override
    {
        SndTest::SetUp();
        // The feed is a global, so each test has to start it from zero.
        gFeed = Feed{};
    }
    void TearDown() override
    {
        // Comes before the unload in the base class. A test that has closed the stream itself only
        // gets a refusal here.
        SndStreamClose();
        SndTest::TearDown();
    }
    // The stream takes the last source of the device. It is looked up afresh on each call, so the
    // result is right after a re-open as well.
    static HardwareSource& Last() { return gSndDevice.sources[gSndDevice.sourceCount - 1]; }
    // Updates until the stream stops counting as playing, in bounded polls.
    static void PlayOut()
    {
        // At most 300 polls of 10 ms, about 3 s, so a stream that never ends fails the test
        // instead of hanging it. The sleep is needed because the library plays in real time,
        // whatever number SndUpdate is given.
        for (int i = 0; i < 300 && SndStreamIsPlaying(); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            SndUpdate(10);
        }
    }
};

TEST_F(SndStream, CallbackOfThousandBytesFillsABufferIn33Calls)
{
    gFeed.total = 1 << 20;
    gFeed.piece = 1000;
    ASSERT_EQ(SndStreamOpen(2, 22050, FeedCallback, 0), 0);
    // The buffer is 32768 bytes. After 32 calls of 1000 bytes 768 are left, so call 33 is offered
    // 768 and call 34 starts the next buffer at full size. The ASSERT guards the indexing below.
    ASSERT_GE(gFeed.offers.size(), 34u);
    EXPECT_EQ(gFeed.offers[0], kSndStreamBufferSize);
    EXPECT_EQ(gFeed.offers[32], 768);
    EXPECT_EQ(gFeed.offers[33], kSndStreamBufferSize); // the next buffer
    EXPECT_EQ(SourceInt(Last().source, AL_BUFFERS_QUEUED), kSndStreamBufferCount);
    EXPECT_EQ(Last().reserved, 1);
}

TEST_F(SndStream, PausedCountsAsPlayingUntilAllDataHasPlayed)
{
    gFeed.total = 22050 * 2 / 10; // 0.1 s of mono
    gFeed.piece = 4096;
    ASSERT_EQ(SndStreamOpen(1, 22050, FeedCallback, 0), 0);
    // The stream opens paused. Updates alone neither start it nor move its position, yet it
    // already counts as playing.
    for (int i = 0; i < 5; i++)
        SndUpdate(10);
    EXPECT_EQ(SndStreamIsPlaying(), 1);
    float at = -1;
    EXPECT_EQ(SndStreamGetPosition(&at), 0);
    EXPECT_EQ(at, 0.0f);
    EXPECT_EQ(SndStreamPlay(), 0);
    PlayOut();
    EXPECT_EQ(SndStreamIsPlaying(), 0);
    EXPECT_EQ(SndStreamGetPosition(&at), 0);
    // 4410 bytes are 2205 mono frames, 0.1 s at 22050 Hz. The position can still be read after the
    // end because the stream stays open.
    EXPECT_NEAR(at, 0.1f, 0.01f);
}

// The feed is left at zero, so the very first call returns no data. The open still succeeds, and
// the end is only noticed by the next update.
TEST_F(SndStream, NothingAtTheFirstFillOpensAndFinishesAtTheNextUpdate)
{
    ASSERT_EQ(SndStreamOpen(2, 44100, FeedCallback, 0), 0);
    EXPECT_EQ(SndStreamIsPlaying(), 1);
    SndUpdate(0);
    EXPECT_EQ(SndStreamIsPlaying(), 0);
}

TEST_F(SndStream, RefusalsLeaveTheOpenStreamAlone)
{
    for (int channels : {0, 3, 6})
        EXPECT_EQ(SndStreamOpen(channels, 22050, FeedCallback, 0), 1) << channels;
    gFeed.total = 1 << 20;
    gFeed.piece = 1 << 20;
    ASSERT_EQ(SndStreamOpen(1, 22050, FeedCallback, 0), 0);
    ASSERT_EQ(SndStreamPlay(), 0);
    EXPECT_EQ(SndStreamOpen(1, 22050, FeedCallback, 0), 1);
    // The second open was refused, and the first stream must still be playing with its queue full.
    EXPECT_EQ(SourceInt(Last().source, AL_SOURCE_STATE), AL_PLAYING);
    EXPECT_EQ(SourceInt(Last().source, AL_BUFFERS_QUEUED), kSndStreamBufferCount);
    EXPECT_EQ(SndStreamClose(), 0);
    EXPECT_EQ(Last().reserved, 0);
    // With nothing open every call but the volume fails.
    EXPECT_EQ(SndStreamPlay(), 1);
    EXPECT_EQ(SndStreamStop(), 1);
    EXPECT_EQ(SndStreamClose(), 1);
    EXPECT_EQ(SndStreamUpdate(), 1);
    float at = 5;
    EXPECT_EQ(SndStreamGetPosition(&at), 1);
    // The position is set to 0 even when the call fails.
    EXPECT_EQ(at, 0.0f);
}

TEST_F(SndStream, MasterVolumeReachesTheStreamAtTheNextUpdate)
{
    gFeed.total = 1 << 20;
    gFeed.piece = 1 << 20;
    SndStreamSetVolume(2.0f); // clamped to 1
    ASSERT_EQ(SndStreamOpen(1, 22050, FeedCallback, 0), 0);
    SndStreamSetVolume(0.5f);
    SndSetMasterVolume(0.4f);
    SndUpdate(0);
    ALfloat gain = 0;
    gSndAl.alGetSourcef(Last().source, AL_GAIN, &gain);
    // The stream's 0.5 times the master's 0.4 gives 0.2.
    EXPECT_NEAR(gain, 0.2f, 1e-4f);
}

TEST_F(SndStream, VoicesNeverTakeTheStreamsSource)
{
    gFeed.total = 1 << 20;
    gFeed.piece = 1 << 20;
    const int sample = MakeSample(SND_SAMPLE_2D, 22050);
    auto voices = MakeVoices(gSndDevice.sourceCount, sample, 1, [](int) { return 1.0f; });
    SndUpdate(0);
    // Makes sure that a voice holds the last source, so that the open has to take it away.
    ASSERT_NE(Last().voice, nullptr); // the loudest voices hold every source
    ASSERT_EQ(SndStreamOpen(2, 22050, FeedCallback, 0), 0);
    EXPECT_EQ(Last().voice, nullptr);
    // Further updates rank the voices again and must not hand the reserved source back.
    for (int i = 0; i < 3; i++)
        SndUpdate(10);
    EXPECT_EQ(Last().voice, nullptr);
    EXPECT_EQ(Last().reserved, 1);
    int held = 0;
    for (int id : voices)
        held += Voice(id)->source != nullptr;
    EXPECT_EQ(held, gSndDevice.sourceCount - 1);
    SndDeleteVoices(static_cast<int>(voices.size()), voices.data());
}

TEST_F(SndStream, DeviceReopenRefillsAndAnExhaustedStreamFinishes)
{
    // An ASSERT in here leaves only the lambda, so the test body goes on after a failure.
    auto reopen = [] {
        SndReleaseAll();
        ASSERT_EQ(SndCloseDevice(), 0);
        ASSERT_EQ(SndOpenDevice(0, 22050, 16, 32, 1), 0);
        SndRecreateAll();
    };
    gFeed.total = 1 << 20;
    gFeed.piece = 1 << 20;
    ASSERT_EQ(SndStreamOpen(2, 22050, FeedCallback, 0), 0);
    reopen();
    EXPECT_EQ(SndStreamIsPlaying(), 1);
    EXPECT_EQ(Last().reserved, 1);
    EXPECT_EQ(SourceInt(Last().source, AL_BUFFERS_QUEUED), kSndStreamBufferCount);
    // Two fills of 7 buffers, one at the open and one after the re-open: 14 x 32768 is 458752
    // bytes, well under the 1048576 on offer.
    EXPECT_EQ(gFeed.served, 14 * kSndStreamBufferSize);
    SndStreamClose();
    // Exhausted before the re-open: its queued data is lost with the old
    // source and nothing more will come, so it must not stay playing.
    gFeed = Feed{};
    gFeed.total = 1000;
    gFeed.piece = 1000;
    ASSERT_EQ(SndStreamOpen(2, 22050, FeedCallback, 0), 0);
    reopen();
    // The re-open got no data from the feed, so it reserved no source; the next update then ends
    // the stream.
    EXPECT_EQ(Last().reserved, 0);
    SndUpdate(0);
    EXPECT_EQ(SndStreamIsPlaying(), 0);
}

} // namespace
