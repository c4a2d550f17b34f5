#include "tests/support/rider_slots.h"
#include "tests/game/menus/front_fixture.h"

#include <cmath>

#include "game/menus/showroom.h"
#include "game/presentation/prv_camera.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_client.h"
#include "game/race/race_track.h"
#include "game/shell/cat_stands.h"
#include "game/shell/settings.h"
#include "interface/camera_records.h"

namespace front_test {
namespace {

constexpr float kTol = 1e-4f;

// A race copy with four entries in stalls 0..2 (entry 4 has none), the
// local rider (7) in slot 1 and three others; the track query puts a point
// at (along, 0, lateral) on level ground facing +z, so a placement's
// translation shows where it was asked for.
class PitBoxTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        RaceCliInit(1, "park", 4000.0f);
        const int numbers[] = {7, 2, 3, 4};
        for (int n : numbers)
            ASSERT_EQ(RaceCliSetEntry(n, "Ann", "Alpha 1000", "A1000", "Superbike", 0), 0);
        const float stalls[3][3] = {{50, 8, 0}, {60, 8, 0}, {70, 8, 0}};
        ASSERT_EQ(RaceCliSetPitStalls(3, stalls), 0);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(RaceCliSetEntryPitStall(numbers[i], i), 0);
        StandInfo stand{};
        StrCopy(stand.folder, sizeof stand.folder, "paddock");
        CatArrayAppend(&gStands, stand);
        CliClearSlots();
        gLocalClient = LocalClient{};
        gLocalRiderSlot = 1;
        for (int i = 0; i < 4; ++i) {
            RiderSlot s = CliSlots()[i];
            s.inUse = 1;
            s.raceNumber = numbers[i];
            s.standIndex = 0;
            s.standVisual = StandModel{10 + 2 * i, 11 + 2 * i, 1};
            s.parkedRun = 1.4f;
            CliSetSlot(i, s);
        }
        FakeEngineSetHandler(EC_PHY_TRACK_LAYER_QUERY, [](const FakeCall* c) {
            RaceGround* g = static_cast<RaceGround*>(const_cast<void*>(c->slots[4].p));
            *g = RaceGround{};
            g->x = c->slots[2].f;
            g->z = c->slots[3].f;
            g->normal[1] = 1;
            g->direction[2] = 1;
            return 0;
        });
        GamScreenReset();
        MenuBindEntries();
    }
    void TearDown() override
    {
        GamScreenLeaveAll();
        GamScreenReset();
        RaceCliClear();
        CliClearSlots();
        gLocalClient = LocalClient{};
        gCliViewpoint = CliViewpoint{};
        CatArrayFree(&gStands);
        gPitBoxViewMode = 0;
        FrontTest::TearDown();
    }
    static int Draw() { return PitBoxProc(DialogOf("idd_home"), GUI_MSG_DRAW, 0, ""); }
    static std::vector<float> Matrix(const float* m) { return std::vector<float>(m, m + 16); }
};

void ExpectNear(const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], kTol) << "element " << i;
}

TEST_F(PitBoxTest, EnterMakesTheLitViewAndLeaveTakesItDown)
{
    FakeEngineSetHandler(EC_LGT_GROUP_CREATE, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 5;
        return 0;
    });
    FakeEngineSetHandler(EC_SCN_VIEW_CREATE, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 3;
        return 0;
    });
    ASSERT_EQ(GamScreenPushLayer("race", "pit", 0), 0);
    EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_LGT_GROUP_SET_VALUE)->slots[1].f, 60.0f);
    const FakeCall* viewport = FakeEngineLastCall(EC_SCN_VIEW_SET_VIEWPORT);
    ASSERT_NE(viewport, nullptr);
    std::vector<float> slots;
    for (int i = 1; i < 7; ++i)
        slots.push_back(viewport->slots[i].f);
    EXPECT_EQ(slots, (std::vector<float>{0, 1, 0, 1, 0.1f, 1000}));
    EXPECT_EQ(FakeEngineLastCall(EC_SCN_VIEW_SET_LIGHT_GROUP)->slots[1].i, 5);
    EXPECT_EQ(TheExtra().shown[DialogOf("idd_home")], 2);

    // A parked bike's stands are hidden again when the pit box goes.
    EditSlot(1, [&](RiderSlot& slot) { slot.standVisual.parked = 0; });
    GamScreenLeaveAll();
    EXPECT_EQ(CliSlots()[1].standVisual.parked, 1);
    EXPECT_EQ(FakeEngineLastCall(EC_LGT_GROUP_DELETE)->slots[0].i, 5);
    EXPECT_EQ(FakeEngineLastCall(EC_SCN_VIEW_DELETE)->slots[0].i, 3);
    EXPECT_EQ(FakeEngineCountOf(EC_SCN_RENDER_FRAME), 0);
}

TEST_F(PitBoxTest, TheStallCameraLooksAtTheBikeFromBehindItsShoulder)
{
    // Hand-computed: T(0, 0.6, -0.7) then Ry(30) Rx(10) carrying
    // (-0.1, 0, -2.4): Rx gives (-0.1, 0.416756, -2.363538), Ry gives
    // (-1.268372, 0.416756, -1.996894).
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float camera[16];
    PitBoxStallCamera(identity, 1.4f, camera);
    EXPECT_NEAR(camera[3], -1.268372f, kTol);
    EXPECT_NEAR(camera[7], 1.016756f, kTol);
    EXPECT_NEAR(camera[11], -2.696894f, kTol);
    // The viewing axis is the rotated z: Ry(30) Rx(10) (0, 0, 1).
    EXPECT_NEAR(camera[2], 0.492404f, kTol);
    EXPECT_NEAR(camera[6], -0.173648f, kTol);
    EXPECT_NEAR(camera[10], 0.852869f, kTol);

    // The placement applies last: a bike turned half round at (5, 1, 9).
    float turned[16] = {-1, 0, 0, 5, 0, 1, 0, 1, 0, 0, -1, 9, 0, 0, 0, 1};
    PitBoxStallCamera(turned, 1.4f, camera);
    EXPECT_NEAR(camera[3], 5 + 1.268372f, kTol);
    EXPECT_NEAR(camera[7], 1 + 1.016756f, kTol);
    EXPECT_NEAR(camera[11], 9 + 2.696894f, kTol);
}

TEST_F(PitBoxTest, EachOtherRiderIsParkedHiddenOrShownByItsState)
{
    ASSERT_EQ(GamScreenPushLayer("race", "pit", 0), 0);
    // Slot 1 rides (a remote state), slot 2 is active without a state, slot
    // 3 (entry 4) has no stall.
    for (int i = 1; i < 4; ++i)
        EditSlot(i, [&](RiderSlot& slot) { slot.remote = 1; });
    EditSlot(2, [&](RiderSlot& slot) { slot.bikePresent = 1; });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_ENTITY, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = 1;
        return 0;
    });
    ASSERT_EQ(Draw(), 1);
    EXPECT_EQ(CliSlots()[1].standVisual.parked, 0) << "parked in its stall";
    EXPECT_EQ(CliSlots()[2].standVisual.parked, 1) << "active without a state";
    EXPECT_EQ(CliSlots()[3].standVisual.parked, 1) << "no stall";

    // Out on the track: the stands go.
    EditSlot(1, [&](RiderSlot& slot) {
        slot.standVisual.parked = 0;
        slot.remote = 0;
    });
    FakeEngineSetHandler(EC_BIKE_GET_TELEMETRY, [](const FakeCall* c) {
        static_cast<BikeTelemetry*>(const_cast<void*>(c->slots[1].p))->free = 1;
        return 0;
    });
    Draw();
    EXPECT_EQ(CliSlots()[1].standVisual.parked, 1);
    EXPECT_EQ(FakeEngineLastCall(EC_SCN_RENDER_FRAME)->slots[0].i, gGameClocks.clientDrawTimeMs);
}

TEST_F(PitBoxTest, TheCameraGoesToTheLightsTheServerAndTheStallOrPhotoPoint)
{
    static std::vector<float> lights;
    lights.clear();
    FakeEngineSetHandler(EC_LGT_GROUP_SET_MATRIX, [](const FakeCall* c) {
        lights = Matrix(static_cast<const float*>(c->slots[1].p));
        return 0;
    });
    ASSERT_EQ(GamScreenPushLayer("race", "pit", 0), 0);
    Draw();
    // The local bike parked at its stall (along 50, lateral 8), with the
    // length on its stand that the placement left in the slot.
    float placement[16] = {1, 0, 0, 50, 0, 1, 0, 0, 0, 0, 1, 8, 0, 0, 0, 1};
    float expected[16];
    PitBoxStallCamera(placement, CliSlots()[0].parkedRun, expected);
    ExpectNear(Matrix(gCliViewpoint.matrix), Matrix(expected));
    EXPECT_EQ(gCliViewpoint.followedEntity, 0);
    ExpectNear(lights, Matrix(expected));

    // The photo view parks the bike at the photo point instead.
    PitBoxSetViewMode(1);
    gPhotoPoint[0] = 120;
    gPhotoPoint[1] = -2;
    gPhotoPoint[2] = 0;
    Draw();
    Mat4 photoPlace = {{1, 0, 0, 120, 0, 1, 0, 0, 0, 0, 1, -2, 0, 0, 0, 1}};
    Mat4 photoCamera;
    PrvComputeTransform(&gPhotoCamera, &CliSlots()[0].telemetry, 2, &photoPlace, &photoCamera);
    ExpectNear(Matrix(gCliViewpoint.matrix), Matrix(photoCamera.m));
}

TEST_F(PitBoxTest, ASpectatorTakesTheTrackCameraAndSeesEverySlot)
{
    gLocalClient.spectator = 1;
    gLocalRiderSlot = 0;
    FakeEngineSetHandler(EC_CAM_UPDATE, [](const FakeCall* c) {
        CameraView* view = static_cast<CameraView*>(const_cast<void*>(c->slots[2].p));
        Mat4Identity(&view->matrix);
        view->matrix.m[3] = 42;
        return 0;
    });
    ASSERT_EQ(GamScreenPushLayer("race", "pit", 0), 0);
    Draw();
    const FakeCall* cam = FakeEngineLastCall(EC_CAM_UPDATE);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->slots[0].i, 0);
    EXPECT_EQ(cam->slots[1].i, 0);
    EXPECT_FLOAT_EQ(gCliViewpoint.matrix[3], 42);
    // Slot 0 is not the spectator's own: it is parked like the others.
    EXPECT_EQ(CliSlots()[0].standVisual.parked, 0);
}

TEST_F(PitBoxTest, PitSoundsFollowTheProfileSetting)
{
    ASSERT_EQ(GamScreenPushLayer("race", "pit", 0), 0);
    gProfileSettings.pitEnvironmentSounds = 0;
    Draw();
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_GET_COLLISIONS), 0);
    gProfileSettings.pitEnvironmentSounds = 1;
    Draw();
    const FakeCall* c = FakeEngineLastCall(EC_PHY_WORLD_GET_COLLISIONS);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->slots[3].i, 20);
    // The pit reads its own copy: the client frame's particles read the
    // other reader.
    EXPECT_EQ(c->slots[4].i, 1);
}

} // namespace
} // namespace front_test
