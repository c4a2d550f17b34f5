// The pit box: the live 3D view behind an event's pit, garage and settings
// pages. The local rider's bike stands in its stall under a fixed camera (or
// at the track's photo point while the photo page is open), the others are
// parked in their stalls or shown riding past, and the pit's sounds play
// when the profile wants them.
#include <cstring>

#include "engine/core/maths.h"
#include "game/menus/showroom.h"
#include "game/menus/menus.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/sync_rider.h"
#include "game/ontrack/tsc_furniture.h"
#include "game/ontrack/tsc_scene.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/pfx.h"
#include "game/presentation/prv_camera.h"
#include "game/presentation/rdr_visual.h"
#include "game/race/race_queries.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "interface/camera_records.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

int gPitBoxViewMode;

namespace {

// The light group's value, as the scene services read it.
constexpr float PIT_LIGHT_VALUE = 60.0f;
// Collision summaries fed to the impact sounds per frame.
constexpr int PIT_IMPACTS_MAX = 20;
// The client frame reads the collision summaries through reader 0 for its
// particles; the pit box's sounds read their own copy.
constexpr int PIT_COLLISION_READER = 1;

struct PitBox {
    int dialog;
    int lightGroup;
    int view;
};
PitBox sPit;

int Weather()
{
    const SessionWeather* w = CliWeatherForSession(-1);
    return w ? w->condition : 0;
}

void ShowRiding(int slotIndex)
{
    BikeGfx* visual = CliSlotVisual(slotIndex);
    RdrClearHidden(visual);
    RdrUpdate(visual, &CliSlots()[slotIndex].telemetry, 0, nullptr, Weather(), 0);
}

// Parks the slot's bike at a track position (along, lateral, heading): its
// stand pair appears there when the bike could be placed, and the instance
// shows the parked pose either way. placement gets the placement frame.
void ParkAt(int slotIndex, const float* position, Mat4* placement)
{
    Mat4Identity(placement);
    CliParkSlot(slotIndex, position, placement->m);
    ShowRiding(slotIndex);
}

void DrawOthers()
{
    const int local = gLocalClient.spectator ? -1 : gLocalRiderSlot - 1;
    for (int i = 0; i < CLI_SLOTS; ++i) {
        const RiderSlot& s = CliSlots()[i];
        if (!s.inUse || i == local)
            continue;
        BikeGfx* visual = CliSlotVisual(i);
        if (s.telemetry.free) {
            // Out on the track: drawn as it rides.
            ShowRiding(i);
            BgfxHideModelPair(CliSlotStand(i));
            if (gProfileSettings.pitEnvironmentSounds)
                RdrStartSounds(visual, gProfileSettings.remoteBikesVolume, 0);
            else
                RdrStopSounds(visual);
            continue;
        }
        float stall[3] = {};
        if (s.entityPresent || RaceCliGetEntryStallPos(s.raceNumber, &stall[0], &stall[1], &stall[2]) != 0) {
            RdrHide(visual);
            BgfxHideModelPair(CliSlotStand(i));
            continue;
        }
        Mat4 placement;
        ParkAt(i, stall, &placement);
        RdrStopSounds(visual);
    }
}

void PitSounds()
{
    if (!gProfileSettings.pitEnvironmentSounds) {
        BsndDisableImpacts();
        TscStopAmbientSounds();
        return;
    }
    BsndEnableImpacts();
    static CollisionEvent events[PIT_IMPACTS_MAX];
    int count = 0;
    EngPhyWorldGetCollisions(CLIENT_WORLD, events, &count, PIT_IMPACTS_MAX, PIT_COLLISION_READER);
    if (count < 0 || count > PIT_IMPACTS_MAX)
        count = 0;
    BsndUpdateImpacts(count, events);
    TscStartAmbientSounds();
}

} // namespace

int PitBoxSetViewMode(int mode)
{
    gPitBoxViewMode = mode;
    return 0;
}

int PitBoxStallCamera(const float* placement, float bikeLength, float* camera)
{
    // S x T(0, 0.6, -L/2) x Ry(30) x Rx(10) x T(-0.1, 0, -2.4).
    Mat4 m;
    std::memcpy(m.m, placement, sizeof m.m);
    Mat4 t;
    Mat4Identity(&t);
    Mat4AddTranslation(&t, 0, 0.6f, -bikeLength / 2);
    Mat4Mul(&m, &m, &t);
    Mat4RotateY(&m, 30);
    Mat4RotateX(&m, 10);
    Mat4Identity(&t);
    Mat4AddTranslation(&t, -0.1f, 0, -2.4f);
    Mat4Mul(&m, &m, &t);
    std::memcpy(camera, m.m, sizeof m.m);
    return 0;
}

int PitBoxViewUpdate()
{
    Mat4 camera;
    Mat4Identity(&camera);
    const RiderSlot* local = gLocalClient.spectator ? nullptr : CliLocalSlot();
    if (gLocalClient.spectator) {
        CameraView view{};
        EngCamUpdate(0, 0, &view);
        camera = view.matrix;
    } else if (local) {
        float position[3] = {};
        if (gPitBoxViewMode == 1)
            std::memcpy(position, gPhotoPoint, sizeof position);
        else
            RaceCliGetEntryStallPos(local->raceNumber, &position[0], &position[1], &position[2]);
        Mat4 placement;
        ParkAt(gLocalRiderSlot - 1, position, &placement);
        if (gPitBoxViewMode == 1)
            PrvComputeTransform(&gPhotoCamera, &local->telemetry, 2, &placement, &camera);
        else
            PitBoxStallCamera(placement.m, local->parkedRun, camera.m);
    }
    EngLgtGroupSetMatrix(sPit.lightGroup, camera.m);
    gCliViewpoint = CliViewpoint{};
    std::memcpy(gCliViewpoint.matrix, camera.m, sizeof camera.m);
    const Vec3 still = {0, 0, 0};
    RdrSetListener(&camera, &still);
    return 0;
}

int PitBoxScreenEnter(int)
{
    sPit = PitBox{};
    EngLgtGroupCreate(&sPit.lightGroup);
    EngLgtGroupSetValue(sPit.lightGroup, PIT_LIGHT_VALUE);
    EngScnViewCreate(&sPit.view);
    EngScnViewSetViewport(sPit.view, 0, 1, 0, 1, 0.1f, 1000.0f);
    EngScnViewSetLightGroup(sPit.view, sPit.lightGroup);
    GamOpenDialog(&sPit.dialog, "idd_home", PitBoxProc);
    EngGuiDialogShow(sPit.dialog, 2, 0);
    return 0;
}

int PitBoxScreenUpdate()
{
    return 0;
}

int PitBoxScreenLeave()
{
    GamCloseDialog(sPit.dialog);
    for (int i = 0; i < CLI_SLOTS; ++i) {
        if (!CliSlots()[i].inUse)
            continue;
        RdrHide(CliSlotVisual(i));
        BgfxHideModelPair(CliSlotStand(i));
    }
    EngLgtGroupDelete(sPit.lightGroup);
    EngScnViewDelete(sPit.view);
    sPit = PitBox{};
    return 0;
}

int PitBoxProc(int, int message, int, const char*)
{
    if (message != GUI_MSG_DRAW)
        return 0;
    SyncUpdateRemoteRiders(1);
    DrawOthers();
    PitBoxViewUpdate();
    PitSounds();
    TscUpdateBoards();
    TscUpdateFlagPostsFromRiders();
    EngScnRenderFrame(gGameClocks.clientDrawTimeMs);
    return 1;
}
