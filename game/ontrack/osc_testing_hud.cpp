// The frame of the testing screen, drawn when the covering "testing_hud"
// dialog is asked to draw: force feedback, camera and light, visor, the
// local rider's visual and sounds, impacts and listener, pitboard and
// trackside boards, the scene render, the HUD with the reset ring, the
// plug-ins' race data and drawing, and the groove editor's note.
#include "game/ontrack/osc_screens.h"

#include <cmath>
#include <cstring>

#include "engine/core/maths.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_plugin_positions.h"
#include "game/multiplayer/sync_rider.h"
#include "game/ontrack/dashboard.h"
#include "game/ontrack/hud.h"
#include "game/ontrack/osc_overlay.h"
#include "game/ontrack/osc_trainers.h"
#include "game/ontrack/pitboard.h"
#include "game/ontrack/tsc_furniture.h"
#include "game/ontrack/tsc_scene.h"
#include "game/ontrack/view.h"
#include "game/ontrack/visor.h"
#include "game/presentation/pfx.h"
#include "game/presentation/rdr_visual.h"
#include "game/race/race_queries.h"
#include "game/race/track_markers.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"
#include "interface/fx_records.h"
#include "interface/input_records.h"
#include "interface/plugin_api.h"
#include "interface/worlds.h"

namespace {

// Draws one frame on each draw message of the HUD dialog and passes its results to the speakers,
// the plug-ins and the network viewpoint. The camera is worked out early because the visor, the
// rider's visual, the listener and the HUD all depend on it, and the scene is rendered before the
// text and overlays that lie over it. The drawing reads gOscTesting, whose timers OscTestingUpdate
// runs down, and keeps its own small state in sHud for as long as the dialog is open.
constexpr int IMPACTS_MAX = 20;
constexpr int IMPACT_READER = 1; // the client frame reads with 0
constexpr float PRESSED = 0.5f;
constexpr float NEAR_PLANE = 0.1f;
constexpr float GROOVE_TEXT_SIZE = 0.02f;
constexpr int GROOVE_TEXT_COLOUR = static_cast<int>(0xff00ffffu);

struct HudFrame {
    int messageFont;
    float lastChangeView; // the view changes once a press
};
HudFrame sHud;

// Remote riders are judged by entityPresent and others by bikePresent; a slot can be in use before
// either is set.
bool StateReceived(const RiderSlot& s)
{
    return (s.remote ? s.entityPresent : s.bikePresent) != 0;
}

// Does nothing without a local rider, as the camera, dashboard and sounds are all taken from his
// slot.
void DrawFrame(int dialog)
{
    OnTrackScreenState& s = gOscTesting;
    const RiderSlot* local = CliLocalSlot();
    if (!local)
        return;
    const BikeTelemetry& t = local->telemetry;
    const bool paused = EngNetIsPaused() == 1;

    const int marker = GamDialogItem(dialog, "ID_TRACKMARKER");
    // OscTestingUpdate runs this time down through MrkTickMessage; the item is shown or hidden
    // anew in each frame to match.
    if (MrkGetMessageTime() > 0) {
        EngGuiSetItemTextId(marker, "cc_trackmarkerset");
        EngGuiShowItem(marker);
    } else {
        EngGuiHideItem(marker);
    }
    const float far = gProfileSettings.drawDistance > 0.0f ? gProfileSettings.drawDistance : 1000.0f;
    // Repeated each frame so that a new draw distance shows at once; zero or less falls back to
    // 1000.
    EngScnViewSetViewport(s.view, 0.0f, 1.0f, 0.0f, 1.0f, NEAR_PLANE, far);
    TscShowRaceLine(gProfileSettings.bestline ? 1 : 0);
    SyncUpdateRemoteRiders(1);
    // Under pause the effect itself has been paused by PauseRiding, so no new force is sent. A
    // fallen rider gets zero force instead of the last steering torque.
    if (!paused) {
        const float force[2] = {t.riderFallen ? 0.0f : t.steerTorqueMean, 0.0f};
        EngFfbSetForce(gRidingControlIds[CTRL_LEAN], force);
    }

    ViewSetPaused(paused ? 1 : 0);
    DashboardData dash{};
    ViewCamera camera{};
    // Fills both dash and camera, so it has to run before the visor, visual, sound and HUD calls
    // below. The view control is ignored while paused.
    OscFrameCamera(s, *local, !paused, &sHud.lastChangeView, &dash, &camera);

    int session = 0, state = 0, weather = 0;
    float air = 0.0f, ground = 0.0f, windSpeed = 0.0f, windDirection = 0.0f;
    RaceCliGetCurrentSession(&session, &state);
    RaceCliGetSessionConditions(session, &weather, &air, &ground, &windSpeed, &windDirection);
    ViewUpdateVisor(s.view, weather, &t, camera.kind);
    BikeGfx* visual = CliSlotVisual(gLocalRiderSlot - 1);
    RdrClearHidden(visual);
    // The view index counts from 0, and this call gets one more: view 0 is passed as 1.
    RdrUpdate(visual, &t, camera.kind, &dash, weather, s.view + 1);
    OscUpdateTrainers();

    OscFrameSounds(camera);

    HudDrawPitboard();
    TscUpdateBoards();
    // Boards and visuals are updated above so that this picture includes them; what is drawn below
    // comes on top of it.
    EngScnRenderFrame(gGameClocks.clientDrawTimeMs);

    // The showHud setting matters for onboard cameras alone: from any other camera the HUD is
    // drawn even when the setting is off.
    if (!camera.onboard || gProfileSettings.showHud)
        HudDraw(&t, &dash);
    HudDrawSeatAdjust();
    ViewDrawViewName();
    if (gProfileSettings.trackHelp != 0) {
        HudDrawPitboardOverlay();
        if (s.resetMessageMs > 0)
            HudDrawResetMessages(s.resetRingMs, s.resetMessage);
    }
    OscSendPluginRecords(*local);
    if (gGameOverlays.debugPhysics && gGameOverlays.physicsDebugPage != 0)
        OscDrawBikeOverlay(*local, gGameOverlays.physicsDebugPage);

    OscDrawBreakdownMessage(&s);
    // The font is loaded the first time the note is needed and then kept, with handle 0 meaning
    // not loaded yet. The dialog's close message releases it.
    if (s.grooveMessageMs > 0) {
        if (!sHud.messageFont)
            EngFntLoad(&sHud.messageFont, "misc\\misc.fnt");
        EngFntDrawTextJustified(sHud.messageFont, 0.01f, 0.01f, GROOVE_TEXT_SIZE, GROOVE_TEXT_COLOUR,
                                "Track groove saved to file temp.grv", 0);
    }
}

} // namespace

void OscSendPluginRecords(const RiderSlot& local)
{
    float finish = 0.0f, length = 0.0f;
    RaceCliGetFinishLinePos(&finish);
    EngPhyTrackGetCentreLength(CLIENT_WORLD, &length);
    PluginRaceTrackPosition positions[CLI_SLOTS] = {};
    int count = 0;
    // Records are packed without gaps: count moves on only when a position was produced, so a
    // failed slot's place is reused. If slots 0, 3 and 5 qualify but 3 fails, slots 0 and 5 end up
    // at indices 0 and 1 and count is 2. There is one place per slot, so the array cannot
    // overflow.
    for (const RiderSlot& s : CliSlots()) {
        if (!s.inUse || !StateReceived(s) || !s.telemetry.free)
            continue;
        if (CliPluginTrackPosition(CLIENT_WORLD, s, finish, length, &positions[count]))
            ++count;
    }
    // The size passed is that of one record, not of the whole array; count says how many are
    // filled.
    EngPlgSendRaceTrackPosition(count, positions, static_cast<int>(sizeof(PluginRaceTrackPosition)));
    const BikeTelemetry& t = local.telemetry;
    PluginRaceVehicleData data{};
    data.raceNumber = local.raceNumber;
    data.active = t.free;
    // Scaled by 60 and cut to a whole number: 150.51 gives 9030.6 and is sent as 9030.
    data.engineSpeed = static_cast<int>(t.engineSpeed * 60.0f);
    data.gear = t.gear;
    data.speed = t.speed;
    data.throttle = t.throttleInput;
    data.frontBrake = t.frontBrakeInput;
    data.lean = t.riderFallen ? 0.0f : t.contactLineLean;
    EngPlgSendRaceVehicleData(&data, static_cast<int>(sizeof data));
    // Comes after both records, so the plug-ins draw with this frame's data.
    EngPlgDraw(0);
}

void OscFrameCamera(const OnTrackScreenState& s, const RiderSlot& local, bool viewChangeAllowed, float* lastChangeView,
                    DashboardData* dash, ViewCamera* camera)
{
    // The control stays above the threshold for a whole network tick, which
    // may span frames: one press, one view.
    const float change = gRidingInput[CTRL_CHANGEVIEW];
    // Changes view on the rise through the threshold: readings of 0.2, 0.9, 0.8 and 0.1 switch
    // once, at 0.9. The last value is stored even when changing is not allowed, so a control
    // pressed during a pause and still held afterwards does not switch the view.
    if (change > PRESSED && *lastChangeView <= PRESSED && viewChangeAllowed)
        ViewNextView();
    *lastChangeView = change;
    // Asked after the possible change, so the dashboard and seat position belong to the view now
    // shown.
    int code = 0;
    ViewGetViewCode(&code);
    *dash = DashboardData{};
    HudGetDashboardData(code, dash);
    const float seat[2] = {dash->seatHorizontal, dash->seatVertical};
    *camera = ViewCamera{};
    // Gives the camera a valid matrix before the update fills it in.
    Mat4Identity(&camera->matrix);
    ViewUpdateCamera(&local.telemetry, seat, gRidingInput[CTRL_LOOKBACK] > PRESSED ? 1 : 0, gRidingInput[CTRL_HEADING],
                     camera);
    EngLgtGroupSetMatrix(s.lightGroup, camera->matrix.m);
    EngLgtGroupSetValue(s.lightGroup, camera->fov);
    // Cleared before it is filled, so no field keeps a value from the frame before.
    gCliViewpoint = CliViewpoint{};
    gCliViewpoint.followedEntity = local.entityKey;
    std::memcpy(gCliViewpoint.matrix, camera->matrix.m, sizeof gCliViewpoint.matrix);
    gCliViewpoint.velocity[0] = camera->velocity.x;
    gCliViewpoint.velocity[1] = camera->velocity.y;
    gCliViewpoint.velocity[2] = camera->velocity.z;
}

void OscFrameSounds(const ViewCamera& camera)
{
    static CollisionEvent impacts[IMPACTS_MAX];
    int impactCount = 0;
    EngPhyWorldGetCollisions(CLIENT_WORLD, impacts, &impactCount, IMPACTS_MAX, IMPACT_READER);
    // A count outside 0 to 20 is treated as no impacts, which keeps the sound code from reading
    // past the buffer.
    if (impactCount < 0 || impactCount > IMPACTS_MAX)
        impactCount = 0;
    BsndUpdateImpacts(impactCount, impacts);
    // Uses the same camera as the picture, so sound directions agree with what is seen.
    RdrSetListener(&camera.matrix, &camera.velocity);
}

int OscTestingHudProc(int dialog, int message, int, const char*)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // Also clears the last control reading, so a press from an earlier ride cannot affect the
        // first frame.
        sHud = HudFrame{};
        return 0;
    case GUI_MSG_CLOSE:
        // Both fonts are loaded on demand, so this one may never have been loaded and is tested
        // first. Clearing sHud afterwards drops the released handle.
        if (sHud.messageFont)
            EngFntRelease(sHud.messageFont);
        OscReleaseOverlayFont();
        sHud = HudFrame{};
        return 0;
    case GUI_MSG_ACTIVATE:
        EngGuiHideItem(GamDialogItem(dialog, "ID_MESSAGE"));
        EngGuiHideItem(GamDialogItem(dialog, "ID_TRACKMARKER"));
        return 1;
    // Takes down what the frames had put up. Nothing needs restoring on the way back, because
    // DrawFrame sets the race line and updates the trainers again in every frame.
    case GUI_MSG_DEACTIVATE:
        HudHidePitboard();
        TscShowRaceLine(0);
        OscHideTrainers();
        return 1;
    case GUI_MSG_DRAW:
        DrawFrame(dialog);
        return 0;
    case GUI_MSG_ESCAPE:
        // Showing the panel is enough to stop the ride, as the panel's own activate message calls
        // PauseRiding.
        EngGuiDialogShow(gOscTesting.panelDialog, 1, 0);
        return 1;
    default:
        return 0;
    }
}
