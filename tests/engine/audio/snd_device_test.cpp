// Loading the library, the device list and the log, opening and closing the
// device, a missing library, a low source limit and a display change.
#include "tests/engine/audio/snd_fixture.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using SndOutput = SndTest;

// The fixture has already loaded the library and opened device 0 with 32 sources and effects on,
// so the log is complete when it is read here.
TEST_F(SndOutput, LogListsDevicesVersionAndChannels)
{
    const std::string log = Read("sllog.txt");
    ASSERT_GT(SndDeviceCount(), 0);
    EXPECT_NE(log.find(std::string(SndDeviceAt(0)->name) + "\n"), std::string::npos) << log;
    // A leading line break ties a label to the start of a line, and the one after 32 keeps a
    // longer number such as 320 from matching.
    for (const char* line : {"\nVersion: ", "\nRenderer: ", "\nVendor: ", "\nExtensions: ", "\nALC Version ",
                             "EFX supported. Max aux sends: ", "Channels: 32\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
    EXPECT_EQ(gSndDevice.sourceCount, 32);
    EXPECT_EQ(gSndDevice.efx, 1);
    EXPECT_NE(gSndDevice.effectSlot, 0u);
}

TEST_F(SndOutput, OpenTakesNumberedOrDefaultDeviceAndRefusesASecondOpen)
{
    EXPECT_EQ(SndOpenDevice(0, 22050, 16, 32, 0), 1); // already open
    // The refused call asked for no effects, so a value still at 1 shows that it left the open
    // device as it was.
    EXPECT_EQ(gSndDevice.efx, 1);
    // Each pass closes first, because an open device refuses another open. A number past the end
    // of the list or below zero still opens a device instead of failing, and the last pass leaves
    // one open for TearDown.
    for (int number : {0, 1, SndDeviceCount() + 1, -3}) {
        ASSERT_EQ(SndCloseDevice(), 0);
        EXPECT_EQ(SndOpenDevice(number, 22050, 16, 4, 0), 0) << number;
        EXPECT_EQ(gSndDevice.sourceCount, 4);
        EXPECT_EQ(gSndDevice.efx, 0);
    }
}

// Stands in for the library's string query. A device list is a run of names, each ended by a zero
// byte, with an empty name closing the run; the literal's own terminator supplies that last zero.
const ALCchar* TwelveDevices(ALCdevice*, ALCenum what)
{
    static const char kList[] = "one\0two\0three\0four\0five\0six\0seven\0eight\0nine\0"
                                "a device name well past sixty-three characters long, cut where it must be\0"
                                "eleven\0twelve\0";
    return what == ALC_DEFAULT_DEVICE_SPECIFIER ? "three" : kList;
}

TEST_F(SndOutput, DeviceListKeepsTenCutNamesAndMarksTheDefault)
{
    const auto real = gSndAl.alcGetString;
    gSndAl.alcGetString = TwelveDevices;
    const int count = SndEnumerateDevices();
    // The real entry goes back before the first ASSERT, which would leave the test at once and let
    // TearDown run on the fake.
    gSndAl.alcGetString = real;
    ASSERT_EQ(count, 10);
    EXPECT_STREQ(SndDeviceAt(0)->name, "one");
    // Index 9 is the long name, cut to 63 characters. It is the tenth and last one kept, so eleven
    // and twelve are dropped.
    EXPECT_EQ(std::strlen(SndDeviceAt(9)->name), 63u);
    EXPECT_EQ(SndDeviceAt(2)->isDefault, 1);
    EXPECT_EQ(SndDeviceAt(0)->isDefault + SndDeviceAt(3)->isDefault, 0);
    EXPECT_EQ(SndDeviceAt(10), nullptr);
}

TEST_F(SndOutput, LoopingVoiceAndItsBufferSurviveADisplayChange)
{
    const int sample = MakeSample(0);
    const std::vector<int> ids = MakeVoices(2, sample, 1, [](int) { return 1.0f; });
    SndVoiceSetLoop(ids[1], 0);
    SndUpdate(0);
    ASSERT_NE(Voice(ids[0])->source, nullptr);

    // The order matters: release while the old device is open, close, open, recreate, then update.
    // The records outlive the device; only the library's own objects are dropped and made again,
    // which is why the handles still work afterwards.
    SndReleaseAll();
    EXPECT_EQ(BufferOfSample(sample)->alBuffer, 0u);
    EXPECT_EQ(Voice(ids[0])->source, nullptr);
    EXPECT_EQ(SndVoiceIsPlaying(ids[0]), 1);
    EXPECT_EQ(SndVoiceIsPlaying(ids[1]), 0); // a one-shot is over
    ASSERT_EQ(SndCloseDevice(), 0);
    ASSERT_EQ(SndOpenDevice(0, 22050, 16, 32, 1), 0);
    SndRecreateAll();
    ASSERT_NE(BufferOfSample(sample)->alBuffer, 0u);
    SndUpdate(0);
    ASSERT_NE(Voice(ids[0])->source, nullptr);
    EXPECT_EQ(SourceState(Voice(ids[0])), AL_PLAYING);
}

TEST_F(SndOutput, CloseWithBoundVoicesLeavesNoDanglingSource)
{
    const int sample = MakeSample(0);
    const std::vector<int> ids = MakeVoices(3, sample, 1, [](int) { return 1.0f; });
    SndUpdate(0);
    // SndReleaseAll is not called first, so closing must itself clear the source pointers in the
    // voices, which would otherwise point at sources that are gone.
    ASSERT_EQ(SndCloseDevice(), 0);
    for (int id : ids)
        EXPECT_EQ(Voice(id)->source, nullptr);
    EXPECT_EQ(SndUpdate(16), 1);
    EXPECT_EQ(SndCreateSamples(1, std::vector<int>(1).data()), 1);
}

// Derives from TempFolderTest and not from SndTest, whose SetUp asserts that the library loads.
class SndMissingLibrary : public TempFolderTest {
protected:
    void TearDown() override
    {
        SndUnload();
        // The names are globals that outlive the test, so they are put back for later tests in the
        // same process.
        gSndLibraryNames[0] = "soft_oal.dll";
        gSndLibraryNames[1] = "openal32.dll";
        TempFolderTest::TearDown();
    }
};

TEST_F(SndMissingLibrary, EveryServiceAnswersAndTheRunStaysSilent)
{
    gSndLibraryNames[0] = "no_such_library.dll";
    gSndLibraryNames[1] = "nor_this.dll";
    EXPECT_EQ(SndLoad(), 1);
    EXPECT_EQ(Read("sllog.txt"), "");
    EXPECT_EQ(SndOpenDevice(0, 22050, 16, 32, 1), 1);
    EXPECT_EQ(SndCloseDevice(), 1);
    EXPECT_EQ(SndUpdate(16), 1);
    int sample = -1;
    EXPECT_EQ(SndCreateSamples(1, &sample), 1);
    int voice = 0;
    SndCreateVoices(1, &voice);
    ASSERT_NE(voice, 0);
    // Sample 1 does not exist, yet the call succeeds: the voice records work without a library,
    // and playing is only a state kept in them.
    EXPECT_EQ(SndVoiceSetSample(voice, 1), 0);
    EXPECT_EQ(SndVoicePlay(voice), 0);
    EXPECT_EQ(SndVoiceIsPlaying(voice), 1);
    EXPECT_EQ(SndLoadWav("missing.wav", 1, 0), 1);
    SndReleaseAll();
    SndRecreateAll();
    EXPECT_EQ(SndDeleteVoices(1, &voice), 0);
}

// Another instance in this folder holds its sound log: this one runs
// without it and leaves it whole.
TEST_F(SndMissingLibrary, ALogAnotherInstanceHoldsIsLeftWhole)
{
    Write("sllog.txt", "the first instance's log\n");
    const int held = open("sllog.txt", O_WRONLY);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file, not to the process, so this descriptor shuts out a
    // second open of the log even from the same process.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    gSndLibraryNames[0] = "no_such_library.dll";
    gSndLibraryNames[1] = "nor_this.dll";
    // The load fails because of the library names, so its result says nothing about the log; the
    // text read back is the real check.
    EXPECT_EQ(SndLoad(), 1);
    EXPECT_EQ(Read("sllog.txt"), "the first instance's log\n");
    close(held);
}

using SndFewSources = SndTest;

// Needs a library set up to give 8 sources although the fixture asks for 32, so it cannot pass
// under the same settings as the test that expects 32.
TEST_F(SndFewSources, DeviceWorksWithTheSourcesTheLibraryGives)
{
    EXPECT_EQ(gSndDevice.sourceCount, 8);
    EXPECT_NE(Read("sllog.txt").find("Channels: 8\n"), std::string::npos);
    const int sample = MakeSample(0);
    const std::vector<int> ids = MakeVoices(10, sample, 1, [](int i) { return 1.0f + i; });
    SndUpdate(0);
    // The gains run from 1 to 10 and 8 sources are there, so the two quietest voices, 0 and 1, go
    // without.
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(Voice(ids[i])->source != nullptr, i >= 2) << i;
}

} // namespace
