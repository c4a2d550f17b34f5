// Scene views and view cameras: the records the game fills through engine
// calls, and which views the frame can draw.
#include "engine/scene/scn_view.h"

#include <gtest/gtest.h>

namespace {

// ScnViewsInit and ScnCamerasInit run before and after each test because gViews and gViewCameras
// are global tables that would carry records from one test to the next. The tests create and
// change records through the engine calls, then read the tables directly to see what was stored.
// Views are named by a zero-based index, cameras by a handle one above their slot.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ScnViewsInit();
        ScnCamerasInit();
    }
    void TearDown() override
    {
        ScnViewsInit();
        ScnCamerasInit();
    }
};

TEST_F(ViewTest, CreateFillsDefaultsAndTheTableRunsFull)
{
    // From an empty table the slots are handed out in order, and the stored id is one above the
    // index: slot 0 has id 1.
    for (int i = 0; i < SCN_VIEW_COUNT; i++) {
        int index = -1;
        ASSERT_EQ(ScnViewCreate(&index), 0);
        EXPECT_EQ(index, i);
        EXPECT_EQ(gViews[i].id, i + 1);
        EXPECT_FLOAT_EQ(gViews[i].nearDistance, 1.0f);
        EXPECT_FLOAT_EQ(gViews[i].farDistance, 1000.0f);
    }
    // Starting from -1 shows that a failed create still writes 0. As 0 is also a real view index,
    // only the return value tells failure from success.
    int index = -1;
    EXPECT_EQ(ScnViewCreate(&index), 1);
    EXPECT_EQ(index, 0);
    // Freeing slot 3 of a full table leaves one place, so the next create must return 3.
    EXPECT_EQ(ScnViewDelete(3), 0);
    EXPECT_EQ(ScnViewCreate(&index), 0);
    EXPECT_EQ(index, 3);
}

TEST_F(ViewTest, ViewportIsStoredBottomUp)
{
    int v;
    ASSERT_EQ(ScnViewCreate(&v), 0);
    // The y values count down from the top: 0 to 0.5 is stored as bottom 1 - 0.5 = 0.5 and top 1 -
    // 0 = 1.
    ASSERT_EQ(ScnViewSetViewport(v, 0, 1, 0, 0.5f, 0.5f, 800), 0); // the top half
    EXPECT_FLOAT_EQ(gViews[v].bottom, 0.5f);
    EXPECT_FLOAT_EQ(gViews[v].top, 1.0f);
    EXPECT_FLOAT_EQ(gViews[v].height, 0.5f);
    EXPECT_FLOAT_EQ(gViews[v].width, 1.0f);
    EXPECT_FLOAT_EQ(gViews[v].nearDistance, 0.5f);
    EXPECT_FLOAT_EQ(gViews[v].farDistance, 800.0f);
}

TEST_F(ViewTest, CallsRefuseIndicesAndHandlesOutsideTheirTables)
{
    int v, c;
    ASSERT_EQ(ScnViewCreate(&v), 0);
    ASSERT_EQ(ScnCameraCreate(&c), 0);
    EXPECT_EQ(c, 1);
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int bad : {-1, 10, 5}) { // 5: a view never created
        SCOPED_TRACE(bad);
        EXPECT_EQ(ScnViewSetViewport(bad, 0, 1, 0, 1, 1, 100), 1);
        EXPECT_EQ(ScnViewSetCamera(bad, c), 1);
        EXPECT_EQ(ScnViewSetMonitorFrustum(bad, 1), 1);
        EXPECT_EQ(ScnViewSetMirrored(bad, 1), 1);
        EXPECT_EQ(ScnViewSetKeepAspect(bad, 1), 1);
        EXPECT_EQ(ScnViewSetDisabled(bad, 1), 1);
        EXPECT_EQ(ScnViewSetVector(bad, 1, 1, 1), 1);
        EXPECT_EQ(ScnViewDelete(bad), 1);
    }
    for (int bad : {0, 13, 2}) { // 2: a camera never created
        SCOPED_TRACE(bad);
        EXPECT_EQ(ScnCameraSetFov(bad, 60), 1);
        EXPECT_EQ(ScnCameraSetMatrix(bad, m), 1);
        EXPECT_EQ(ScnCameraDelete(bad), 1);
    }
    // The view is valid here, so the refusal comes from the camera handle alone. Handle 1 then
    // resolves to a pointer to slot 0.
    EXPECT_EQ(ScnViewSetCamera(v, 13), 1);
    EXPECT_EQ(ScnViewSetCamera(v, -1), 1);
    EXPECT_EQ(ScnViewSetCamera(v, c), 0);
    EXPECT_EQ(gViews[v].camera, &gViewCameras[0]);
    EXPECT_EQ(ScnCameraSetMatrix(c, nullptr), 1);
    // One camera exists already, so the loop starts at 1 to fill the table. The create after it
    // fails and gives 0, which is no camera's handle.
    for (int i = 1; i < SCN_CAMERA_COUNT; i++)
        ASSERT_EQ(ScnCameraCreate(&c), 0);
    EXPECT_EQ(ScnCameraCreate(&c), 1);
    EXPECT_EQ(c, 0);
}

TEST_F(ViewTest, OnlyViewsWithACameraAFieldOfViewAndAnAreaAreDrawable)
{
    struct Case {
        const char* name;
        bool camera, deleteCamera;
        float fov;
        float y1;
        int disabled, explicitFrustum;
        int drawable;
    } cases[] = {
        {"complete", true, false, 60, 1, 0, 0, 1},
        {"no camera", false, false, 60, 1, 0, 0, 0},
        {"camera deleted", true, true, 60, 1, 0, 0, 0},
        {"no field of view", true, false, 0, 1, 0, 0, 0},
        {"explicit frustum needs none", true, false, 0, 1, 0, 1, 1},
        {"empty viewport", true, false, 60, 0, 0, 0, 0},
        {"disabled", true, false, 60, 1, 1, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Emptying the tables for each case keeps a disabled flag or explicit frustum from
        // reaching the next one.
        ScnViewsInit();
        ScnCamerasInit();
        int v, c;
        ASSERT_EQ(ScnViewCreate(&v), 0);
        ASSERT_EQ(ScnCameraCreate(&c), 0);
        ASSERT_EQ(ScnViewSetViewport(v, 0, 1, 0, k.y1, 1, 100), 0);
        ASSERT_EQ(ScnCameraSetFov(c, k.fov), 0);
        if (k.camera) {
            ASSERT_EQ(ScnViewSetCamera(v, c), 0);
        }
        // The camera goes after the view was given it, unlike the case where the view never had
        // one.
        if (k.deleteCamera) {
            ASSERT_EQ(ScnCameraDelete(c), 0);
        }
        ScnViewSetDisabled(v, k.disabled);
        // The near rectangle is written straight into the record and takes the place of the field
        // of view, so a fov of 0 is still drawable.
        if (k.explicitFrustum) {
            gViews[v].frustumKind = FRUSTUM_EXPLICIT;
            gViews[v].nearLeft = gViews[v].nearBottom = -0.5f;
            gViews[v].nearRight = gViews[v].nearTop = 0.5f;
        }
        EXPECT_EQ(ScnViewDrawable(&gViews[v]), k.drawable);
    }
    EXPECT_EQ(ScnViewDrawable(nullptr), 0);
}

} // namespace
