// The frame's views: main slots with keep-aspect and VR eyes, extra-monitor
// slots, the slot cap, and the frame-time rules of live screens and cube
// render textures that need no picture.
#include "engine/scene/scn_frame.h"

#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_primitives.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_render_parts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Builds frame slot lists from global views and cameras, then checks which slots come out and what
// their copied views hold. Each test makes views through View(), fills in the VR or monitor
// settings it needs, and calls ScnBuildMainSlots, which starts the list over. ScnBuildMonitorSlots
// and ScnAddSlot then append to that list. Views and cameras are global, so they are reset before
// and after each fixture test. The two plain tests at the end need none of this state and check
// arithmetic alone.
class FrameSlotTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScnViewsInit();
        ScnCamerasInit();
        // These structs have no initialisers, so without clearing them a test would read leftover
        // counts, modes and sizes from memory.
        std::memset(&frame, 0, sizeof(frame));
        std::memset(&vr, 0, sizeof(vr));
        std::memset(&monitors, 0, sizeof(monitors));
    }
    void TearDown() override
    {
        ScnViewsInit();
        ScnCamerasInit();
    }
    // A drawable view over (x0..x1, y0..y1) with a 60-degree camera.
    int View(float x0 = 0, float x1 = 1, float y0 = 0, float y1 = 1)
    {
        // Each call makes its own camera, so after a reset the nth view goes with the nth camera.
        // The creation checks are EXPECT because ASSERT can't be used in a function that returns a
        // value.
        int v = -1, c = 0;
        EXPECT_EQ(ScnViewCreate(&v), 0);
        EXPECT_EQ(ScnCameraCreate(&c), 0);
        ScnCameraSetFov(c, 60);
        ScnViewSetCamera(v, c);
        ScnViewSetViewport(v, x0, x1, y0, y1, 1, 1000);
        return v;
    }
    FrameSlots frame;
    VrFrameInfo vr;
    MonitorConfig monitors;
};

// The disabled view sits between two drawable ones, so the expected ids 1 and 3 show that a
// skipped view leaves no empty slot and that ids are not renumbered.
TEST_F(FrameSlotTest, DrawableViewsInIndexOrderLaterOnesClearTheirOwnViewport)
{
    View(0, 0.5f);
    const int skipped = View();
    ScnViewSetDisabled(skipped, 1);
    View(0.5f, 1);
    ScnBuildMainSlots(&frame, VR_FRAME_NONE, &vr, &monitors, 4.0f / 3.0f);
    ASSERT_EQ(frame.count, 2);
    EXPECT_EQ(frame.mainCount, 2);
    EXPECT_EQ(frame.slots[0].view.id, 1);
    EXPECT_EQ(frame.slots[1].view.id, 3);
    EXPECT_EQ(frame.slots[0].clearOwnViewport, 0);
    EXPECT_EQ(frame.slots[1].clearOwnViewport, 1);
    // The slot's view looks through its own copy of the camera.
    EXPECT_EQ(frame.slots[0].view.camera, &frame.slots[0].camera);
    // With neither VR nor a monitor-frustum view there is no eye view, and -1 says so; 0 would be
    // a valid view index.
    EXPECT_EQ(frame.eyeView, -1);

    ScnViewsInit();
    ScnBuildMainSlots(&frame, VR_FRAME_NONE, &vr, &monitors, 4.0f / 3.0f);
    EXPECT_EQ(frame.count, 0) << "no view: nothing to draw";
}

// The picture keeps 4:3 inside the window. At 16:9 it takes (4/3) / (16/9) = 0.75 of the width,
// leaving 0.125 on each side; at 1:1 it takes 1 / (4/3) = 0.75 of the height.
TEST_F(FrameSlotTest, KeepAspectCentresAFourByThreePicture)
{
    const int v = View();
    ScnViewSetKeepAspect(v, 1);
    struct Case {
        float aspect;
        float x0, x1, bottom, top;
    } cases[] = {
        {16.0f / 9.0f, 0.125f, 0.875f, 0, 1}, // a centred column
        {1.0f, 0, 1, 0.125f, 0.875f},         // a centred band
        {4.0f / 3.0f, 0, 1, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.aspect);
        ScnBuildMainSlots(&frame, VR_FRAME_NONE, &vr, &monitors, k.aspect);
        ASSERT_EQ(frame.count, 1);
        const SceneView& s = frame.slots[0].view;
        EXPECT_NEAR(s.x0, k.x0, 1e-5);
        EXPECT_NEAR(s.x1, k.x1, 1e-5);
        EXPECT_NEAR(s.bottom, k.bottom, 1e-5);
        EXPECT_NEAR(s.top, k.top, 1e-5);
        EXPECT_NEAR(s.width, k.x1 - k.x0, 1e-5);
        EXPECT_NEAR(s.height, k.top - k.bottom, 1e-5);
    }
    EXPECT_EQ(gViews[v].x0, 0) << "the stored view is never changed";
}

// Packs one eye as six floats. The kind is copied as raw integer bits, since assigning it would
// convert 1 to the float 1.0, whose bits read back as a different integer.
void Eye(float* e, int kind, float up, float down, float left, float right, float offset)
{
    std::memcpy(&e[0], &kind, sizeof(kind));
    e[1] = up;
    e[2] = down;
    e[3] = left;
    e[4] = right;
    e[5] = offset;
}

TEST_F(FrameSlotTest, VrModesMakeEyeSlotsFromTheFirstDrawableView)
{
    const int disabled = View();
    ScnViewSetDisabled(disabled, 1);
    const int v = View();
    float m[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Camera handles count from 1 while gViewCameras counts from 0: handle 2, the second view's
    // camera, is the gViewCameras[1] checked below. Element 3 of the matrix is the x position,
    // here 10.
    ScnCameraSetMatrix(2, m);
    vr.eyeCount = 2;
    Eye(vr.eyes[0], 0, 1.0f, 0.9f, 0.8f, 0.7f, -0.03f);
    Eye(vr.eyes[1], 1, 1.0f, 0.9f, 0.7f, 0.8f, 0.03f);
    // Modes 0 and 2 give one slot, mode 1 gives one per eye, and mode 3 gives none. The eye view
    // is still recorded in mode 3, so an empty list doesn't mean that no view was found.
    struct Case {
        int mode, slots;
    } cases[] = {{0, 1}, {1, 2}, {2, 1}, {3, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        vr.mode = k.mode;
        ScnBuildMainSlots(&frame, VR_FRAME_OPENVR, &vr, &monitors, 4.0f / 3.0f);
        ASSERT_EQ(frame.count, k.slots);
        EXPECT_EQ(frame.eyeView, v);
    }
    // The loop ended on mode 3, which makes no slots, so the mode must be set again before slot 0
    // is read. Eye values are given as positive extents; left and down come out negative in the
    // slot.
    vr.mode = 0;
    ScnBuildMainSlots(&frame, VR_FRAME_OPENVR, &vr, &monitors, 4.0f / 3.0f);
    const SceneView& one = frame.slots[0].view;
    EXPECT_EQ(one.frustumKind, FRUSTUM_TANGENTS);
    EXPECT_FLOAT_EQ(one.vrLeft, -0.8f);
    EXPECT_FLOAT_EQ(one.vrRight, 0.7f);
    EXPECT_FLOAT_EQ(one.vrTop, 1.0f);
    EXPECT_FLOAT_EQ(one.vrBottom, -0.9f);

    // Side by side, each eye gets half the width, and its offset moves only the slot's own camera:
    // 10 - 0.03 and 10 + 0.03. The stored camera must stay at 10, or the offsets would add up
    // frame after frame.
    vr.mode = 1;
    ScnBuildMainSlots(&frame, VR_FRAME_OPENVR, &vr, &monitors, 4.0f / 3.0f);
    const ViewSlot& left = frame.slots[0];
    const ViewSlot& right = frame.slots[1];
    EXPECT_FLOAT_EQ(left.view.x0, 0);
    EXPECT_FLOAT_EQ(left.view.x1, 0.5f);
    EXPECT_FLOAT_EQ(right.view.x0, 0.5f);
    EXPECT_FLOAT_EQ(right.view.width, 0.5f);
    EXPECT_FLOAT_EQ(left.camera.cameraMatrix[3], 10 - 0.03f);
    EXPECT_FLOAT_EQ(right.camera.cameraMatrix[3], 10 + 0.03f);
    EXPECT_FLOAT_EQ(gViewCameras[1].cameraMatrix[3], 10);

    ScnViewsInit();
    ScnBuildMainSlots(&frame, VR_FRAME_OPENVR, &vr, &monitors, 4.0f / 3.0f);
    EXPECT_EQ(frame.count, 0) << "VR without a usable view draws nothing";
}

// View() sets the near distance to 1, equal to the screen distance here, so near-plane extents
// equal the screen's own sizes: half of 0.5 is 0.25 and half of 0.3 is 0.15.
TEST_F(FrameSlotTest, MonitorsKeepTheirOwnSlotsWhenOneIsBehindItsEye)
{
    const int v = View();
    ScnViewSetMonitorFrustum(v, 1);
    monitors.count = 3;
    monitors.screenDistance = 1;
    monitors.primaryWidth = 0.5f;
    monitors.primaryHeight = 0.3f;
    for (int m = 0; m < 3; m++) {
        monitors.monitors[m].width = 0.5f;
        monitors.monitors[m].height = 0.3f;
    }
    monitors.monitors[0].posX = 1;
    // The distance becomes 1 - 2 = -1, which no frustum can show. That monitor gets -1 in
    // monitorSlot, and the next one takes slot 2, so the map must be used to go from monitor to
    // slot.
    monitors.monitors[1].shiftZ = -2; // screen centre behind the eye
    monitors.monitors[2].posX = -1;
    ScnBuildMainSlots(&frame, VR_FRAME_NONE, &vr, &monitors, 4.0f / 3.0f);
    ASSERT_EQ(frame.count, 1);
    EXPECT_EQ(frame.eyeView, v);
    const SceneView& main = frame.slots[0].view;
    EXPECT_EQ(main.frustumKind, FRUSTUM_EXPLICIT);
    EXPECT_FLOAT_EQ(main.nearRight, 0.25f);
    EXPECT_FLOAT_EQ(main.nearTop, 0.15f);

    ScnBuildMonitorSlots(&frame, &monitors);
    ASSERT_EQ(frame.count, 3);
    EXPECT_EQ(frame.monitorSlot[0], 1);
    EXPECT_EQ(frame.monitorSlot[1], -1);
    EXPECT_EQ(frame.monitorSlot[2], 2);
    const SceneView& right = frame.slots[1].view;
    EXPECT_EQ(frame.slots[1].kind, SLOT_MONITOR);
    EXPECT_FLOAT_EQ(right.nearLeft, 0.25f); // (0.5 - 0.25) x near / 1
    EXPECT_FLOAT_EQ(right.nearRight, 0.75f);
    EXPECT_FLOAT_EQ(frame.slots[2].view.nearRight, -0.25f);

    ScnViewSetMonitorFrustum(v, 0);
    // Rebuilding drops the two monitor slots from the earlier pass, so the count of 1 shows that
    // none were added this time.
    ScnBuildMainSlots(&frame, VR_FRAME_NONE, &vr, &monitors, 4.0f / 3.0f);
    ScnBuildMonitorSlots(&frame, &monitors);
    EXPECT_EQ(frame.count, 1) << "monitors follow a monitor-frustum view only";
}

TEST_F(FrameSlotTest, TheListNeverHoldsMoreThan42Slots)
{
    const int v = View();
    for (int i = 0; i < SCN_MAX_SLOTS; i++)
        ASSERT_NE(ScnAddSlot(&frame, &gViews[v], SLOT_MIRROR), nullptr);
    // A full list returns null and leaves the count alone, so callers must check the result before
    // writing to the slot.
    EXPECT_EQ(ScnAddSlot(&frame, &gViews[v], SLOT_MIRROR), nullptr);
    EXPECT_EQ(frame.count, SCN_MAX_SLOTS);
}

// The index is milliseconds x rate / 1000, rounded down for the positive cases: 1500 x 10 / 1000 =
// 15, and 999 x 1 / 1000 gives 0. Converting an out-of-range or NaN float to int is undefined in
// C++, so large products stop at the int limits and NaN gives 0.
TEST(LiveScreenImage, IndexSaturates)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int t;
        float rate;
        int index;
    } cases[] = {
        {1500, 10, 15},
        {999, 1, 0},
        {1000, 1, 1},
        {2000000000, 1e9f, 2147483647},
        {2000000000, -1e9f, -2147483647 - 1},
        {5, nan, 0},
        {5, std::numeric_limits<float>::infinity(), 2147483647},
    };
    for (const Case& k : cases)
        EXPECT_EQ(ScnLiveScreenImageIndex(k.t, k.rate), k.index) << k.t << " " << k.rate;
}

TEST(NearRadius, FollowsFieldOfViewAndViewportWidth)
{
    ViewSlot slot{};
    slot.camera.fov = 60;
    slot.view.width = 1;
    EXPECT_NEAR(ScnNearRadius(&slot, 10), 10, 1e-4); // tan 30 / tan 30
    // Half the width doubles the radius: 10 / 0.5 = 20.
    slot.view.width = 0.5f;
    EXPECT_NEAR(ScnNearRadius(&slot, 10), 20, 1e-4);
}

// Shadow detail: 0 within R(10) of a slot that sees a caster, 1 within
// R(100) (two-level) or R(30) (single-level), else 2; a skipped slot and a
// caster whose instance is gone do not count.
TEST_F(FrameSlotTest, ShadowDetailFollowsTheNearestCasterOfAnyDrawnSlot)
{
    MdlInit();
    View(); // camera at the origin, fov 60, full width: R(k) = k
    ScnBuildMainSlots(&frame, VR_FRAME_NONE, &vr, &monitors, 4.0f / 3.0f);
    int caster = 0;
    ASSERT_EQ(MdlCreateHelper(&caster), 0);
    // Distance 50 tells the two kinds apart: level 1 for two-level shadows, 2 for single-level.
    // The last two cases would be level 0 at distance 5 if the skipped slot or the missing caster
    // counted.
    struct Case {
        bool single;
        float distance;
        bool skipped, gone;
        int level;
    } cases[] = {
        {false, 5, false, false, 0}, {false, 50, false, false, 1}, {false, 150, false, false, 2},
        {true, 5, false, false, 0},  {true, 20, false, false, 1},  {true, 50, false, false, 2},
        {false, 5, true, false, 2},  {false, 5, false, true, 2},
    };
    for (const Case& k : cases) {
        // A reference, so the calls below work on the global table itself; ScnDecideShadowDetail
        // is given only the frame and finds the shadows through the globals.
        HandleTable*& table = k.single ? gShadowsSingle : gShadows;
        int handle = 0;
        auto* shadow = static_cast<ShadowObject*>(HndAdd(table, &handle, sizeof(ShadowObject)));
        ASSERT_NE(shadow, nullptr);
        // No case expects -1, so a shadow the decision never reached fails the check.
        shadow->detail = -1;
        shadow->casterCount = 1;
        shadow->casters[0].sceneInstance = k.gone ? caster + 100 : caster;
        MdlSetPosition(caster, 0, 0, k.distance);
        // The frame is shared by all cases, so skip is written each time; otherwise the skipped
        // case would carry over into the next.
        frame.slots[0].skip = k.skipped;
        ScnDecideShadowDetail(&frame);
        EXPECT_EQ(static_cast<ShadowObject*>(HndFind(table, handle))->detail, k.level)
            << (k.single ? "single " : "two-level ") << k.distance << (k.skipped ? " skipped" : "")
            << (k.gone ? " gone" : "");
        HndFreeAll(table);
    }
    MdlShutdown();
}

} // namespace
