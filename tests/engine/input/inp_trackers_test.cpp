// Head trackers over fake tracker libraries in a temporary program folder:
// the poses as each tracker's conversion gives them, frozen while inactive,
// TrackIR's calls at window attach and detach, and libraries that are
// missing, lack an entry or sign wrongly left unloaded.
#include "engine/input/head_tracker.h"
#include "engine/input/inp_trackers.h"
#include "engine/input/input.h"
#include "engine/platform/plat_library.h"
#include "engine/platform/plat_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Drives the head tracker code against fake shared libraries that each test copies into its own
// folder before the input module starts and looks for them. The test then opens the same library
// file itself, so a block it writes through SetBlock is what the engine reads at the next
// InpUpdate, and the pose getters report what that update stored. The order is therefore Install,
// Start, Fake, SetBlock, InpUpdate, then the getter. TearDown undoes this from the handles back to
// the folder.
class TrackersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL picks its video driver while video starts, so this has to come before PlatVideoInit.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(PlatVideoInit(), 0);
        folder_ = fs::path(::testing::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // An aborted run may have left files behind, and copy_file in Install throws when its
        // target already exists.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        HtrSetLibraryFolder(folder_.c_str());
    }
    void TearDown() override
    {
        // This gives back only the references Fake took; the engine holds its own until it lets go
        // of the library.
        for (void* l : libraries_)
            PlatLibClose(l);
        InpShutdown();
        HtrSetLibraryFolder(nullptr);
        PlatVideoShutdown();
        fs::remove_all(folder_);
    }
    // Puts the fake of that folder ("good" or "bad") into the program folder.
    void Install(const char* which, const char* file)
    {
        fs::copy_file(fs::path(MORVALE_BINARY_DIR) / "test_trackers" / which / file, folder_ / file);
    }
    void Start()
    {
        InpInit(10, 30, 0, nullptr);
        InpAttachWindow(0);
    }
    // The test's own look at a loaded fake (the same library, not a copy).
    void* Fake(const char* file)
    {
        void* l = PlatLibOpen((folder_ / file).c_str());
        libraries_.push_back(l);
        return l;
    }
    // offset is in bytes, and offset plus four bytes per value must stay within the 64 of the
    // block. Everything outside the values is sent as zero, so each call replaces the whole
    // earlier block.
    static void SetBlock(void* fake, const float* values, int count, int offset)
    {
        uint8_t block[64] = {};
        std::memcpy(block + offset, values, sizeof(float) * static_cast<size_t>(count));
        reinterpret_cast<void (*)(const void*, int)>(PlatLibSymbol(fake, "TestSetBlock"))(block, sizeof(block));
    }
    static std::string Calls(void* fake)
    {
        return reinterpret_cast<const char* (*)()>(PlatLibSymbol(fake, "TestCalls"))();
    }
    static int Polls(void* fake) { return reinterpret_cast<int (*)()>(PlatLibSymbol(fake, "TestPolls"))(); }
    fs::path folder_;
    std::vector<void*> libraries_;
};

void ExpectPose(int (*get)(float*, float*), const float (&rotation)[3], const float (&position)[3], const char* what)
{
    // Starting from 9 makes a getter that returns 0 without writing its outputs fail.
    float r[3] = {9, 9, 9}, p[3] = {9, 9, 9};
    EXPECT_EQ(get(r, p), 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(r[i], rotation[i], 1e-4) << what << " rotation " << i;
        EXPECT_NEAR(p[i], position[i], 1e-4) << what << " position " << i;
    }
}

TEST_F(TrackersTest, PosesConvertAsEachTrackerGives)
{
    Install("good", HTR_FREETRACK_LIBRARY);
    Install("good", HTR_KINECT_LIBRARY);
    Install("good", HTR_TRACKIR_LIBRARY);
    Start();
    ASSERT_TRUE(HtrIsFreeTrackLoaded() && HtrIsKinectLoaded() && HtrIsTrackIRLoaded());
    void* ft = Fake(HTR_FREETRACK_LIBRARY);
    void* kinect = Fake(HTR_KINECT_LIBRARY);
    void* np = Fake(HTR_TRACKIR_LIBRARY);
    EXPECT_EQ(Calls(ft), "inputlib");
    EXPECT_EQ(Calls(kinect), "init");

    const float ftPose[6] = {0.1f, -0.2f, 0.3f, 4, 5, -6};
    SetBlock(ft, ftPose, 6, HTR_FREETRACK_POSE_OFFSET);
    const float angles[3] = {10, 20, 30};
    SetBlock(kinect, angles, 3, 0);
    const float s = HTR_TRACKIR_FULL_SCALE;
    // Each magnitude occurs once among the angles and once among the positions, so a swapped axis
    // shows up below.
    const float npPose[6] = {s / 2, s / 4, -s, s, s / 2, -s / 4}; // roll, pitch, yaw, x, y, z
    SetBlock(np, npPose, 6, HTR_TRACKIR_POSE_OFFSET);
    InpUpdate(10);

    ExpectPose(HtrGetFreeTrackPose, {0.1f, -0.2f, 0.3f}, {4, 5, -6}, "FreeTrack");
    // Degrees become radians and the first two angles change sign: 10 gives -0.1745, while 30
    // stays positive at 0.5236.
    ExpectPose(HtrGetKinectPose, {-0.1745f, -0.3491f, 0.5236f}, {0, 0, 0}, "Kinect");
    const float pi = static_cast<float>(M_PI);
    // Full scale is half a turn for angles and 1 for positions. The rotation comes out as yaw,
    // pitch, roll with yaw and roll negated: yaw -s gives pi, roll s/2 gives -pi/2. Of the
    // positions x and z are negated.
    ExpectPose(HtrGetTrackIRPose, {pi, pi / 4, -pi / 2}, {-1, 0.5f, 0.25f}, "TrackIR");
}

TEST_F(TrackersTest, PosesFreezeWhileInactiveButTrackersArePolled)
{
    Install("good", HTR_KINECT_LIBRARY);
    Start();
    void* kinect = Fake(HTR_KINECT_LIBRARY);
    const float first[3] = {90, 0, 0};
    SetBlock(kinect, first, 3, 0);
    InpUpdate(10);
    InpSetInactive(1);
    const float second[3] = {0, 0, 180};
    SetBlock(kinect, second, 3, 0);
    // Counted just before the update, so polls made earlier don't matter and exactly one more is
    // expected.
    const int polls = Polls(kinect);
    InpUpdate(10);
    EXPECT_EQ(Polls(kinect), polls + 1);
    const float pi = static_cast<float>(M_PI);
    ExpectPose(HtrGetKinectPose, {-pi / 2, 0, 0}, {0, 0, 0}, "frozen");
    InpSetInactive(0);
    // The block still holds the second pose, so the first active update picks it up without
    // another SetBlock.
    InpUpdate(10);
    ExpectPose(HtrGetKinectPose, {0, 0, pi}, {0, 0, 0}, "live");
}

TEST_F(TrackersTest, TrackIRFollowsTheWindow)
{
    Install("good", HTR_TRACKIR_LIBRARY);
    // Init and attach are called apart, not through Start, so that the call log can be read
    // between them.
    InpInit(10, 30, 0, nullptr);
    void* np = Fake(HTR_TRACKIR_LIBRARY);
    EXPECT_EQ(Calls(np), "");
    InpAttachWindow(3);
    EXPECT_EQ(Calls(np), "register 3 request 119 profile 7301 stopcursor start");
    InpDetachWindow();
    // The log keeps growing, so the calls made at attach are expected again in front of the two
    // from detach.
    EXPECT_EQ(Calls(np), "register 3 request 119 profile 7301 stopcursor start stop unregister");
}

TEST_F(TrackersTest, FaultyOrMissingLibrariesStayUnloaded)
{
    Install("bad", HTR_FREETRACK_LIBRARY);
    Install("bad", HTR_KINECT_LIBRARY);
    Install("bad", HTR_TRACKIR_LIBRARY);
    // The messages are printed while Start loads the libraries, so capturing has to begin before
    // it.
    testing::internal::CaptureStderr();
    Start();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(HtrIsFreeTrackLoaded());
    EXPECT_FALSE(HtrIsKinectLoaded());
    EXPECT_FALSE(HtrIsTrackIRLoaded());
    EXPECT_NE(log.find("FreeTrack: an entry is missing, not used"), std::string::npos) << log;
    EXPECT_NE(log.find("Kinect: an entry is missing, not used"), std::string::npos) << log;
    EXPECT_NE(log.find("TrackIR: the signature does not match, not used"), std::string::npos) << log;
    InpUpdate(10);
    ExpectPose(HtrGetTrackIRPose, {0, 0, 0}, {0, 0, 0}, "unloaded");
    InpShutdown();

    // Nothing in the folder: one line each, poses 0.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    testing::internal::CaptureStderr();
    Start();
    const std::string none = testing::internal::GetCapturedStderr();
    // The whole text is compared, so any additional line on stderr or another loading order fails
    // here.
    EXPECT_EQ(none, "FreeTrack: no FreeTrackClient64.so in the program folder, no head tracking from it\n"
                    "TrackIR: no NPClient64.so in the program folder, no head tracking from it\n"
                    "Kinect: no kinect.so in the program folder, no head tracking from it\n");
    InpUpdate(10);
    ExpectPose(HtrGetFreeTrackPose, {0, 0, 0}, {0, 0, 0}, "missing");
}

} // namespace
