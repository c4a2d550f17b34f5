// Lights and engine cameras as the game module reaches them: through its
// stubs and EngineCall, floats narrowed and pointers passed on.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/runtime/engine_dispatch.h"
#include "engine/scene/cameras.h"
#include "engine/scene/lights.h"
#include "engine/scene/scn_view.h"
#include "interface/engine_call.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks lights, cameras, views and track layers mostly against the engine's own global tables: a
// stub is called, then the effect is read straight from LgtGet, CamGetSlot, gViews or
// gViewCameras. Config files are written to the temporary folder first, since the loaders take
// paths. Teardown empties the light slots and restarts the cameras, so that one test's objects do
// not reach the next. The view test initialises its own tables.
class EngineCallScene : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ModStoreEngineCall(EngineCall);
        CamInit();
    }
    void TearDown() override
    {
        for (int i = 0; i < LGT_COUNT; i++)
            LgtDelete(i);
        // The cameras are started again after the shutdown, so code that runs later in this
        // process does not meet them shut down.
        CamShutdown();
        CamInit();
        ModStoreEngineCall(nullptr);
        TempFolderTest::TearDown();
    }
};

TEST_F(EngineCallScene, LightsThroughTheirStubs)
{
    int sun = -2;
    ASSERT_EQ(EngLgtCreate(&sun, 0), 0);
    EXPECT_EQ(sun, 0);
    EXPECT_EQ(EngLgtSetColour(sun, 1.25f, 1, 0.5f), 0);
    // The vector (0, -4, 3) has length 5, so it is stored normalised as (0, -0.8, 0.6).
    EXPECT_EQ(EngLgtSetDirection(sun, 0, -4, 3), 0);
    // The pointer refers to the slot itself, which is why it also shows used dropping to 0 after
    // the delete below.
    const Light* l = LgtGet(sun);
    EXPECT_EQ(l->colour.x, 1.25f);
    EXPECT_FLOAT_EQ(l->direction.y, -0.8f);
    EXPECT_FLOAT_EQ(l->direction.z, 0.6f);
    EXPECT_EQ(EngLgtSetColour(LGT_COUNT, 1, 1, 1), 1);
    EXPECT_EQ(EngLgtDelete(sun), 0);
    EXPECT_EQ(l->used, 0);

    // The light files have no stub: their slots are passed by hand.
    Write("lights.cfg", "num_lights = 1\nlight0\n{\ntype = 1\n}\n");
    int handle = 0;
    EXPECT_EQ(gEngineCall(EC_LGT_LOAD_FILE, &handle, "lights.cfg", static_cast<const char*>(nullptr)), 0);
    // The file handle is 1 while the light it created sits in slot 0, so the two numbers must not
    // be mixed up. Freeing the file also releases that light.
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(LgtGet(0)->type, LGT_POINT);
    EXPECT_EQ(gEngineCall(EC_LGT_FREE_FILE, handle), 0);
    EXPECT_EQ(LgtGet(0)->used, 0);
}

TEST_F(EngineCallScene, CamerasThroughTheirStubs)
{
    Write("bike.cfg", "camera0\n{\nname = chase\nposition = 0, 2, -4\nfov = 55\n}\n");
    Write("helmet.cfg", "camera0\n{\nname = eyes\nfov = 70\n}\n");
    Write("track.tsc", "numcamset = 1\ncamset0\n{\nname = main\nsurface = 1\nnumcameras = 1\ncamera0\n{\ntype = 1\n"
                       "pos = 1, 2, 3\nfov = 33\n}\n}\n");
    // Seven floats describe one segment; the second is its length, which becomes the track length
    // of 500.
    const float segments[7] = {0, 500, 0, 0, 0, 0, 0};
    ASSERT_EQ(EngCamLoadTrackCameras("track.tsc", 1, segments), 0);
    EXPECT_EQ(CamTrackLength(), 500);

    int slot = -2, bike = 0, helmet = 0, applied = -2;
    ASSERT_EQ(EngCamLoadVehicleCameras(&slot, "bike.cfg", "helmet.cfg"), 0);
    EXPECT_EQ(slot, 0);
    ASSERT_EQ(EngCamLoadVehicleFile(&bike, "bike.cfg"), 0);
    ASSERT_EQ(EngCamLoadHelmetFile(&helmet, "helmet.cfg"), 0);
    ASSERT_EQ(EngCamApplyFile(&applied, bike, helmet), 0);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(EngCamFreeFile(bike), 0);
    EXPECT_EQ(EngCamFreeFile(helmet), 0);

    int count = 0;
    ASSERT_EQ(EngCamGetCount(slot, &count), 0);
    // The two files define one camera each, yet the set holds 3 and the bike's camera is at index
    // 1, so an index into the set is not an index into a file.
    EXPECT_EQ(count, 3);
    char name[CAM_SET_NAME_SIZE];
    ASSERT_EQ(EngCamGetName(slot, 1, name), 0);
    EXPECT_STREQ(name, "chase");

    Mat4 body;
    Mat4Identity(&body);
    // Elements 3 and 7 hold the x and y translation. The body at x = 10 with the camera offset (0,
    // 2, -4) therefore gives 10 and 2 in the view matrix.
    body.m[3] = 10;
    const Vec3 position = {10, 0, 0}, velocity = {0, 0, 7};
    ASSERT_EQ(EngCamSetSlot(slot, 1, &position, 1, &body, nullptr, nullptr, &velocity, 123.5f, -2.25f), 0);
    EXPECT_EQ(CamGetSlot(slot)->trackDistance, 123.5f);
    EXPECT_EQ(CamGetSlot(slot)->lateralOffset, -2.25f);
    CameraView view;
    ASSERT_EQ(EngCamUpdate(2, slot, &view), 0);
    EXPECT_EQ(view.matrix.m[3], 10);
    EXPECT_EQ(view.matrix.m[7], 2);
    EXPECT_EQ(view.fov, 55);
    EXPECT_EQ(view.velocity.z, 7);
    // Slot -1 names no vehicle; the track file's camera answers instead, with its fov of 33.
    ASSERT_EQ(EngCamUpdate(1, -1, &view), 0);
    EXPECT_EQ(view.fov, 33);

    EXPECT_EQ(EngCamClearSlot(slot), 0);
    EXPECT_EQ(EngCamClearSlot(CAM_SLOT_COUNT), 1);
    EXPECT_EQ(EngCamFreeTrackCameras(), 0);
    EXPECT_EQ(CamTrackSetCount(), 0);
}

TEST_F(EngineCallScene, ViewsAndViewCamerasThroughTheirStubs)
{
    ScnViewsInit();
    ScnCamerasInit();
    int v = -1, c = 0;
    ASSERT_EQ(EngScnViewCreate(&v), 0);
    ASSERT_EQ(EngLgtGroupCreate(&c), 0);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(EngScnViewSetLightGroup(v, c), 0);
    // Group handles are one-based, so handle 1 is entry 0 of gViewCameras, while a view handle
    // indexes gViews directly.
    EXPECT_EQ(gViews[v].camera, &gViewCameras[0]);
    EXPECT_EQ(EngScnViewSetViewport(v, 0.25f, 0.75f, 0, 0.5f, 0.5f, 800), 0);
    EXPECT_FLOAT_EQ(gViews[v].width, 0.5f);
    EXPECT_FLOAT_EQ(gViews[v].bottom, 0.5f);
    EXPECT_FLOAT_EQ(gViews[v].farDistance, 800);
    EXPECT_EQ(EngLgtGroupSetValue(c, 60), 0);
    EXPECT_FLOAT_EQ(gViewCameras[0].fov, 60);
    float m[16] = {1, 0, 0, 3, 0, 1, 0, 2, 0, 0, 1, 1, 0, 0, 0, 1};
    EXPECT_EQ(EngLgtGroupSetMatrix(c, m), 0);
    EXPECT_EQ(gViewCameras[0].cameraMatrix[3], 3);
    EXPECT_EQ(EngLgtGroupSetValue(13, 60), 1);
    EXPECT_EQ(EngScnViewSetDisabled(10, 1), 1);
    EXPECT_EQ(EngScnViewSetMonitorFrustum(v, 1), 0);
    EXPECT_EQ(gViews[v].monitorFrustum, 1);
    EXPECT_EQ(EngScnViewDelete(v), 0);
    EXPECT_EQ(EngLgtGroupDelete(c), 0);
    EXPECT_EQ(gViews[v].used, 0);
    EXPECT_EQ(gViewCameras[0].used, 0);
}

// Track layers and objects answer through their stubs: without a track
// instance every one of them refuses.
TEST_F(EngineCallScene, TrackLayersAndObjectsThroughTheirStubs)
{
    const float segment[7] = {0, 100, 0, 0, 0, 0, 0};
    const uint8_t grid[4] = {};
    // The expected 1 also proves that the service was reached, since an opcode without a service
    // answers 0.
    EXPECT_EQ(EngMdlTrackBuildLayout(7, 1, segment, -5, 5, 8, 100, 0), 1);
    EXPECT_EQ(EngMdlTrackBuildLayout(7, 0, nullptr, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(EngMdlTrackUploadLayerMap1(7, grid, nullptr), 1);
    EXPECT_EQ(EngMdlTrackUploadWetMap(7, grid, nullptr), 1);
    EXPECT_EQ(EngMdlTrackGenerateVegetation(7, 1, segment, -5, 5, 8, 100, 0, "effects\\marbles\\marbles.cfg"), 1);
    EXPECT_EQ(EngMdlTrackSetWorldData(7, grid, nullptr), 1);
    EXPECT_EQ(EngMdlTrackLoadObjects(7, "list.scr", "misc\\flags\\"), 1);
    EXPECT_EQ(EngMdlTrackSetWind(7, 3.5f, 90), 1);
}

} // namespace
