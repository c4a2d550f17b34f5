// Shared by the view and visor tests: a profile folder over the fake engine,
// a bike standing at the origin facing +Z, and pose helpers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_display.h"
#include "game/ontrack/view.h"
#include "game/ontrack/visor.h"
#include "game/race/track_scene.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

// Multiplying turns degrees into radians; the tests also divide by it to turn an angle back into
// degrees.
constexpr float kDeg = static_cast<float>(MTH_DEG_TO_RAD);

// Copies a whole Mat4, so m must have room for all its floats, as the pose arrays of the bike do.
inline void SetIdentity(float* m)
{
    Mat4 id;
    Mat4Identity(&id);
    std::memcpy(m, id.m, sizeof id.m);
}

// A pose turned by yaw about Y, then rolled about its own Z, at (x, y, z).
inline void SetPose(float* m, float x, float y, float z, float yawDeg, float rollDeg)
{
    Mat4 p;
    Mat4Identity(&p);
    Mat4RotateY(&p, yawDeg);
    Mat4RotateZ(&p, rollDeg);
    Mat4AddTranslation(&p, x, y, z);
    std::memcpy(m, p.m, sizeof p.m);
}

// Axes are the columns of a matrix stored row by row: c = 2, the forward axis, reads elements 2, 6
// and 10. c must be 0, 1 or 2.
inline Vec3 Axis(const Mat4& m, int c)
{
    return Vec3{m.m[c], m.m[4 + c], m.m[8 + c]};
}

// The translation is the fourth column, so it sits in elements 3, 7 and 11 and not at the end of
// the array.
inline Vec3 Position(const Mat4& m)
{
    return Vec3{m.m[3], m.m[7], m.m[11]};
}

// Each component may be off by exactly tol. A NaN makes its comparison false and so counts as a
// failure. Both vectors go into the message.
inline ::testing::AssertionResult Near3(Vec3 v, float x, float y, float z, float tol)
{
    if (std::fabs(v.x - x) <= tol && std::fabs(v.y - y) <= tol && std::fabs(v.z - z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ") is not (" << x << ", " << y
                                         << ", " << z << ")";
}
// Built on EXPECT_TRUE, so a test may stream its case value after it and carries on after a
// failure.
#define EXPECT_VEC3_NEAR(v, x, y, z, tol) EXPECT_TRUE(Near3((v), (x), (y), (z), (tol)))

class ViewTestBase : public TempFolderTest {
protected:
    BikeTelemetry bike{};

    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        // No headset and no head tracker on this machine.
        FakeEngineSetResult(EC_SYS_VR_GET_HEAD_POSE, 1);
        FakeEngineSetResult(EC_GL_SET_HEAD_MATRIX, 1);
        std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "%s", "rider");
        gGameFolders.userDir[0] = '\0';
        ASSERT_EQ(std::system("mkdir -p profiles/rider misc effects/visor"), 0);
        // Settings, clocks and view state are globals that outlive a test, so they are set anew
        // here; tests then change only the fields they are about.
        gProfileSettings = ProfileSettings{};
        ProfileSettings& p = gProfileSettings;
        p.fov = 65;
        p.pitch = 0.5f;
        p.shiftMulLat = p.shiftMulVert = p.shiftMulLong = 1;
        p.cornerAnticipationScale = 0.5f;
        p.leanHeadingScale = 20;
        p.simPlatformHeight = 1.15f;
        p.simPlatformScale = 0.5f;
        p.extMode = p.extDynamic = p.extFreeLook = 1;
        p.extDistance = -0.2f;
        p.extHeight = 0.3f;
        p.aeroVolume = 0.75f;
        gGameView.freeLookJoystick = -1;
        gGameView.freeLookCenter = 0;
        gGameView.freeLookRange = 32767;
        gGameClocks.frameMs = 20;
        gViewHeadYaw = 0.0f;
        gTrackSceneState = TrackSceneState{};
        CliBindDisplayEntries(nullptr);

        SetIdentity(bike.chassisPose);
        SetIdentity(bike.riderViewPose);
        SetIdentity(bike.tCamPose);
        // The contact points lie 0.7 m ahead of and behind the origin, so their midpoint, which
        // the external view is placed from, is the origin itself.
        bike.wheels[0].contactPoint[2] = 0.7f;
        bike.wheels[1].contactPoint[2] = -0.7f;
        bike.motionHistory[0][2] = 1.0f; // forward
        bike.motionHistory[1][1] = 1.0f; // up
    }
    void TearDown() override
    {
        CliBindDisplayEntries(nullptr);
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    static void SaveCurview(int view)
    {
        Write("profiles/rider/profile.ini", "[view]\ncurview=" + std::to_string(view) + "\n");
    }
    // The camera of one frame.
    ViewCamera Frame(int lookBack = 0, float heading = 0.0f, const float* seat = nullptr)
    {
        static const float kNoSeat[2] = {0.0f, 0.0f};
        ViewCamera c;
        // A failed update is reported but does not stop the test; the camera is returned either
        // way.
        EXPECT_EQ(ViewUpdateCamera(&bike, seat ? seat : kNoSeat, lookBack, heading, &c), 0);
        return c;
    }
    // Loads with the given saved view and cycles to index `view`.
    static void LoadAt(int view, int onboardOnly = 0)
    {
        ViewLoad(1, onboardOnly);
        // Three views mean at most three looks. The view codes are numbered differently from the
        // indices: index 0 has code 1, index 1 has code 2 and index 2 has code 0. The start value
        // -1 matches none of them.
        for (int i = 0, code = -1; i < 3; i++) {
            ViewGetViewCode(&code);
            if ((view == 0 && code == 1) || (view == 1 && code == 2) || (view == 2 && code == 0))
                return;
            ViewNextView();
        }
        // Leaves only this helper; the calling test goes on with whatever view is current.
        FAIL() << "view " << view << " not reached";
    }
};
