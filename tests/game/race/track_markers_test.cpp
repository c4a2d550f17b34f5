// Track marker presses timed by the frame time, and the marker's round trip
// through a real "marker.ini" in a temporary profile.
#include "game/race/track_markers.h"

#include "engine/core/str.h"
#include "game/shell/server_data.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class TrackMarkers : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        StrCopy(gGameFolders.userDir, sizeof(gGameFolders.userDir), (dir_ + "/").c_str());
        StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), "rider");
        std::filesystem::create_directories("profiles/rider");
        UseTrack("morvalepark", "");
        gGameClocks.frameMs = 16;
        MrkLoad(); // a clean state with no marker
    }
    void TearDown() override
    {
        gCliServerData = ServerData{};
        gGameFolders.userDir[0] = '\0';
        gGameFolders.profileName[0] = '\0';
        gGameClocks.frameMs = 0;
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    static void UseTrack(const char* track, const char* layout)
    {
        StrCopy(gCliServerData.trackId, sizeof(gCliServerData.trackId), track);
        StrCopy(gCliServerData.layoutId, sizeof(gCliServerData.layoutId), layout);
    }
    // A pose facing +x (heading 90 degrees) at (x, y, z).
    static Mat4 FacingX(float x, float y, float z) { return Mat4{{0, 0, 1, x, 0, 1, 0, y, -1, 0, 0, z, 0, 0, 0, 1}}; }
    // Holds the control for frames of frameMs each, then lets go: the
    // release's result.
    static int Press(int frames, int frameMs, const Mat4& pose, float out[4])
    {
        gGameClocks.frameMs = frameMs;
        for (int i = 0; i < frames; i++)
            MrkHold(&pose);
        return MrkRelease(&out[0], &out[1], &out[2], &out[3]);
    }
    static std::string MarkerIni() { return Read("profiles/rider/marker.ini"); }
};

} // namespace

TEST_F(TrackMarkers, PressLengthDecidesBetweenRecallAndSet)
{
    const Mat4 home = FacingX(10, 2, -30), elsewhere = FacingX(50, 0, 50);
    float out[4] = {};
    ASSERT_EQ(Press(1, 1001, home, out), 0); // a long press sets, it never recalls
    ASSERT_EQ(MrkGet()->set, 1);
    EXPECT_EQ(MrkGetMessageTime(), 3000);

    struct Case {
        int frames, frameMs;
        int result;
        float markerX; // where the marker is after the press
    };
    const Case cases[] = {
        {1, 499, 1, 10}, {3, 166, 1, 10},  // 498 ms
        {1, 500, 0, 10}, {10, 100, 0, 10}, // 500 and exactly 1000 ms: nothing
        {11, 91, 0, 50},                   // 1001 ms: the marker moves
    };
    for (const Case& c : cases) {
        float got[4] = {-1, -1, -1, -1};
        EXPECT_EQ(Press(c.frames, c.frameMs, elsewhere, got), c.result) << c.frames << "x" << c.frameMs;
        if (c.result == 1) {
            EXPECT_EQ(got[0], 10);
            EXPECT_EQ(got[1], 2);
            EXPECT_EQ(got[2], -30);
            EXPECT_FLOAT_EQ(got[3], 90);
        } else {
            EXPECT_EQ(got[0], -1); // untouched
        }
        EXPECT_EQ(MrkGet()->x, c.markerX) << c.frames << "x" << c.frameMs;
    }
    // Releases while the control stays up return nothing.
    EXPECT_EQ(MrkRelease(&out[0], &out[1], &out[2], &out[3]), 0);
}

TEST_F(TrackMarkers, ALongHoldSetsOnceAtOneSecond)
{
    const Mat4 first = FacingX(1, 2, 3), later = FacingX(7, 8, 9);
    gGameClocks.frameMs = 16;
    int frames = 0;
    while (!MrkGet()->set) {
        MrkHold(&first);
        frames++;
    }
    EXPECT_EQ(frames, 63); // 1008 ms > 1000
    EXPECT_EQ(MrkGetMessageTime(), 3000);
    // The rest of a five-second hold changes nothing, and the release recalls
    // nothing.
    for (int i = frames; i < 5000 / 16; i++)
        MrkHold(&later);
    EXPECT_EQ(MrkGet()->x, 1);
    EXPECT_EQ(MrkGetMessageTime(), 3000); // only MrkTickMessage counts down
    float out[4] = {};
    EXPECT_EQ(MrkRelease(&out[0], &out[1], &out[2], &out[3]), 0);

    // The message counts down by the frame time and stops at 0.
    gGameClocks.frameMs = 700;
    const int left[] = {2300, 1600, 900, 200, 0, 0};
    for (int expected : left) {
        MrkTickMessage();
        EXPECT_EQ(MrkGetMessageTime(), expected);
    }
}

TEST_F(TrackMarkers, AShortPressWithoutAMarkerRecallsNothing)
{
    float out[4] = {};
    EXPECT_EQ(Press(1, 100, FacingX(0, 0, 0), out), 0);
    EXPECT_EQ(MrkGet()->set, 0);
    // Nothing set, nothing saved.
    MrkSave();
    EXPECT_EQ(MarkerIni(), "<missing>");
    EXPECT_EQ(FakeEngineCountOf(EC_INI_WRITE_FLOAT), 0);
}

TEST_F(TrackMarkers, EachTrackAndLayoutKeepsItsOwnMarker)
{
    float out[4] = {};
    Press(1, 1001, FacingX(10.5f, 2, -30.25f), out);
    ASSERT_EQ(MrkSave(), 0);
    UseTrack("morvalepark", "short");
    MrkLoad();
    EXPECT_EQ(MrkGet()->set, 0); // the layout has none yet
    Press(1, 1001, FacingX(-4, 1, 8), out);
    MrkSave();

    const std::string ini = MarkerIni();
    EXPECT_NE(ini.find("[morvalepark]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("[morvalepark/short]"), std::string::npos) << ini;
    EXPECT_NE(ini.find("x=10.500000"), std::string::npos) << ini;
    EXPECT_NE(ini.find("angle=90.000000"), std::string::npos) << ini;

    struct Case {
        const char* layout;
        float x, y, z;
    };
    const Case cases[] = {{"", 10.5f, 2, -30.25f}, {"short", -4, 1, 8}, {"SHORT", -4, 1, 8}};
    for (const Case& c : cases) {
        UseTrack("morvalepark", c.layout);
        ASSERT_EQ(MrkLoad(), 0);
        const TrackMarker* m = MrkGet();
        ASSERT_EQ(m->set, 1) << c.layout;
        EXPECT_EQ(m->x, c.x);
        EXPECT_EQ(m->y, c.y);
        EXPECT_EQ(m->z, c.z);
        EXPECT_EQ(m->angle, 90);
        EXPECT_EQ(m->messageMs, 0);
        EXPECT_EQ(Press(1, 100, FacingX(0, 0, 0), out), 1) << c.layout;
        EXPECT_EQ(out[0], c.x);
    }
    // Without a race world there is no section to keep it in.
    UseTrack("", "");
    const int writes = FakeEngineCountOf(EC_INI_WRITE_FLOAT);
    MrkSave();
    EXPECT_EQ(FakeEngineCountOf(EC_INI_WRITE_FLOAT), writes);
}

TEST_F(TrackMarkers, AMarkerNeedsAllFourKeys)
{
    Write("profiles/rider/marker.ini", "[morvalepark]\nx=1\ny=2\nz=3\n[other]\nx=1\ny=2\nz=3\nangle=45\n");
    ASSERT_EQ(MrkLoad(), 0);
    EXPECT_EQ(MrkGet()->set, 0);
    UseTrack("other", "");
    ASSERT_EQ(MrkLoad(), 0);
    EXPECT_EQ(MrkGet()->set, 1);
    EXPECT_EQ(MrkGet()->angle, 45);
    // Loading clears a press in progress and the message.
    float out[4] = {};
    gGameClocks.frameMs = 1001;
    const Mat4 pose = FacingX(0, 0, 0);
    MrkHold(&pose);
    ASSERT_EQ(MrkGetMessageTime(), 3000);
    UseTrack("nowhere", "");
    MrkLoad();
    EXPECT_EQ(MrkGet()->set, 0);
    EXPECT_EQ(MrkGetMessageTime(), 0);
    EXPECT_EQ(MrkGet()->controlWasDown, 0);
    EXPECT_EQ(MrkRelease(&out[0], &out[1], &out[2], &out[3]), 0);
}
