// The testing screen "mtrack": a rider alone on the track of the in-program
// server. Entering puts the bike at its pit stall (unless the session was
// only paused for a page the pause panel opened), loads the HUD, views and
// cockpit, creates the scene view and opens the HUD dialog that draws the
// frame and the pause panel. Each frame runs the instant replay key, the
// reset guide and button, the track marker, tear-offs, the seat adjuster and
// the groove editor keys. The panel pauses the session by pausing the
// network tick.
#include "game/ontrack/osc_screens.h"

#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/dashboard.h"
#include "game/ontrack/hud.h"
#include "game/ontrack/osc_race.h"
#include "game/ontrack/pitboard.h"
#include "game/ontrack/tsc_scene.h"
#include "game/ontrack/view.h"
#include "game/ontrack/visor.h"
#include "game/presentation/pfx.h"
#include "game/presentation/rdr_visual.h"
#include "game/race/race_gates.h"
#include "game/race/race_queries.h"
#include "game/race/track_markers.h"
#include "game/shell/control_actions.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/game_start.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/key_codes.h"
#include "interface/plugin_api.h"
#include "interface/worlds.h"

// Runs one rider's test ride as a screen with enter, update and leave steps, all sharing
// gOscTesting with the HUD dialog that draws it. The network pause flag decides the flow: entering
// unpaused places the bike and starts the ride, while entering paused keeps the bike where it is
// and reopens the panel. PauseRiding and ResumeRiding are mirror images, so a system added to one
// needs its counterpart in the other. The panel pauses when it is activated, but its deactivation
// does not resume riding; ContinueRiding does that.
OnTrackScreenState gOscTesting;

namespace {

// Set by OscLoadScreen and handed back to OscFreeScreen, which clears it, so a view the screen did
// not make is never deleted.
bool sViewMade;

// Holds until the first drawn frame, when OscFrameCamera replaces it with the camera's fov.
constexpr float LIGHT_VALUE = 80.0f;
constexpr float NEAR_PLANE = 0.1f;
constexpr int GROOVE_MESSAGE_MS = 5000;
constexpr float PRESSED = 0.5f;

// Looked up at each call rather than stored, so the force feedback calls follow the id now held
// for lean.
int LeanControl()
{
    return gRidingControlIds[CTRL_LEAN];
}

// A draw distance of zero or less counts as unset and gives 1000; a setting of 600 is used as it
// is.
float FarPlane()
{
    return gProfileSettings.drawDistance > 0.0f ? gProfileSettings.drawDistance : 1000.0f;
}

void GuideFile(char* path)
{
    GamProfilePath(path, "profile.ini");
}

} // namespace

// Turns the stall's track coordinates into a world pose through OscTrackPointPose and passes its
// result on. Callers place the bike on 0 alone, since on 1 the pose is all zeros.
int OscStallPose(int raceNumber, float pos[3], float* heading)
{
    float along = 0.0f, lateral = 0.0f, angle = 0.0f;
    RaceCliGetEntryStallPos(raceNumber, &along, &lateral, &angle);
    return OscTrackPointPose(along, lateral, angle, pos, heading);
}

void OscSendRunInit()
{
    PluginRunInit init{};
    int session = 0, state = 0;
    RaceCliGetCurrentSession(&session, &state);
    int weather = 0;
    float air = 0.0f, ground = 0.0f, windSpeed = 0.0f, windDirection = 0.0f;
    // The query returns all the conditions together; the two wind values are read but not passed
    // to the plug-ins.
    RaceCliGetSessionConditions(session, &weather, &air, &ground, &windSpeed, &windDirection);
    init.session = session;
    init.weather = weather;
    init.airTemperature = air;
    init.trackTemperature = ground;
    StrCopy(init.setupName, sizeof init.setupName, gLocalSetup.name);
    EngPlgSendRunInit(&init, static_cast<int>(sizeof init));
}

void OscLoadScreen(OnTrackScreenState* s, bool* viewMade, int forceCockpit, int bike)
{
    HudLoad();
    HudLoadMessageFont();
    EngLgtGroupCreate(&s->lightGroup);
    EngLgtGroupSetValue(s->lightGroup, LIGHT_VALUE);
    // Index 0 is a real view: only the one made here is deleted.
    *viewMade = EngScnViewCreate(&s->view) == 0;
    // DrawFrame sets the same viewport again each frame, so this far plane covers the time before
    // the first draw.
    EngScnViewSetViewport(s->view, 0.0f, 1.0f, 0.0f, 1.0f, NEAR_PLANE, FarPlane());
    EngScnViewSetLightGroup(s->view, s->lightGroup);
    EngScnViewSetMonitorFrustum(s->view, 1);
    ViewLoad(s->view, forceCockpit);
    HudLoadCockpitSettings(bike);
    char path[STR_PATH_SIZE];
    GuideFile(path);
    // The flag outlives the screen: it is read here, may be set by a long press of the reset
    // button, and is written back by OscFreeScreen under the same section and key. With it set,
    // OscUpdateResetGuide no longer shows the guide.
    EngIniReadInt(path, "guide", "reset", &s->guideLearnt);
    s->downMs = 0;
    s->guideActive = 0;
}

void OscFreeScreen(OnTrackScreenState* s, bool* viewMade)
{
    char path[STR_PATH_SIZE];
    GuideFile(path);
    // The flag and the cockpit and view settings are written first, while everything they may
    // depend on still exists; the view and dialogs go afterwards.
    EngIniWriteInt(path, "guide", "reset", s->guideLearnt);
    HudSaveCockpitSettings();
    ViewSave();
    if (s->lightGroup)
        EngLgtGroupDelete(s->lightGroup);
    if (*viewMade)
        EngScnViewDelete(s->view);
    *viewMade = false;
    HudFree();
    HudFreeMessageFont();
    OscFreeBreakdownFont();
    // Closing the HUD dialog makes OscTestingHudProc release the fonts it loaded itself, so they
    // are not freed here.
    GamCloseDialog(s->hudDialog);
    GamCloseDialog(s->panelDialog);
    s->hudDialog = s->panelDialog = s->lightGroup = 0;
}

namespace {

// Riding goes on: picture in stereo, sounds, force feedback and plug-ins
// running, the pointer out of the way.
void ResumeRiding()
{
    // Undoes PauseRiding step by step except for the network pause, which the caller must already
    // have lifted: ContinueRiding clears it first, and OscTestingEnter comes here when it was not
    // set.
    EngGlSetStereo(1);
    EngSysVrFreezePose(0);
    // gLocalRiderSlot counts from 1 while the visuals count from 0: local slot 1 uses visual 0.
    // The check for a local rider comes first, as without one there is no visual to name.
    if (CliLocalSlot())
        RdrStartSounds(CliSlotVisual(gLocalRiderSlot - 1), 0.0f, gProfileSettings.brakesVolume);
    BsndEnableImpacts();
    TscStartAmbientSounds();
    EngFfbPlay(LeanControl());
    EngPlgSendRunStart();
    EngGuiShowPointer(0);
}

// The session stops under the pause panel or an instant replay.
void PauseRiding()
{
    // Can run twice for one stop. The replay key calls it directly, and on the way back the
    // reopened panel calls it again when activated, so each step here has to bear repeating.
    EngNetSetPaused(1);
    EngGlSetStereo(0);
    EngSysVrFreezePose(1);
    if (CliLocalSlot())
        RdrStopSounds(CliSlotVisual(gLocalRiderSlot - 1));
    BsndDisableImpacts();
    TscStopAmbientSounds();
    EngFfbPause(LeanControl());
    EngPlgSendRunStop();
    EngGuiShowPointer(1);
}

bool Ctrl()
{
    return EngInpIsKeyDown(KEY_LCTRL) != 0 || EngInpIsKeyDown(KEY_RCTRL) != 0;
}

// Declared early because OscTestingUpdate needs it for a bike taken out, while its body stands
// with the pause panel's other actions.
int BackToPit();

// Leaves the bike alone when the stall gives no pose, so it is never sent to the zeroed position.
void RespawnAtStall(const RiderSlot& s, int hold)
{
    float pos[3], heading = 0.0f;
    if (OscStallPose(s.raceNumber, pos, &heading) == 0)
        EngBikeRespawnHeld(s.physicsBike, pos[0], pos[2], heading, pos[1], hold);
}

} // namespace

int OscTestingEnter(int)
{
    OnTrackScreenState& s = gOscTesting;
    // Everything starts at zero, including any message or half-finished button press from the last
    // ride; the learnt flag is read again by OscLoadScreen.
    s = OnTrackScreenState{};
    const RiderSlot* local = CliLocalSlot();
    // Read once, before anything is changed, because it selects both the placing of the bike and
    // the dialog shown at the end.
    const bool paused = EngNetIsPaused() != 0;
    // Coming back from a replay or settings page finds the session still paused, and the rider
    // must continue from where he stopped. Respawning, clearing the gates and announcing a new run
    // therefore belong to a fresh entry alone.
    if (!paused && local) {
        OscClearTakenOutMessage();
        float pos[3], heading = 0.0f;
        if (OscStallPose(local->raceNumber, pos, &heading) == 0)
            EngBikeRespawn(local->physicsBike, pos[0], pos[2], heading, pos[1]);
        GateReset();
        EngFfbPrepareConstant(LeanControl(), 0);
        HudSetupPitboard();
        OscSendRunInit();
    }
    // Without a local rider, bike 0 is passed for the cockpit settings.
    OscLoadScreen(&s, &sViewMade, 0, local ? local->physicsBike : 0);
    GamOpenDialog(&s.hudDialog, "testing_hud", OscTestingHudProc);
    GamOpenDialog(&s.panelDialog, "test_panel", OscTestPanelProc);
    EngGuiDialogShow(s.hudDialog, 2, 0);
    // The panel's activate message runs PauseRiding, so no pause call is needed here.
    if (paused)
        EngGuiDialogShow(s.panelDialog, 1, 0);
    else
        ResumeRiding();
    return 0;
}

int OscTestingUpdate()
{
    OnTrackScreenState& s = gOscTesting;
    const RiderSlot* local = CliLocalSlot();
    if (!local)
        return 0;
    const int slot = gLocalRiderSlot - 1;
    const bool paused = EngNetIsPaused() != 0;
    const BikeTelemetry& t = local->telemetry;

    // A bike whose values break the physics goes back to the pit.
    if (OscHandleBreakdown(&s, slot) != 0) {
        // The panel's way to the pit comes after PauseRiding, which has already dropped stereo and
        // frozen the headset pose. Here the ride was still running, so both are done by hand. The
        // sounds are left to OscTestingLeave, which stops them when the session is not paused.
        EngGlSetStereo(0);
        EngSysVrFreezePose(1);
        BackToPit();
        return 0;
    }

    if (gSystemInput[SYST_INSTANTREPLAY] > PRESSED && !paused) {
        // Pausing before the change of screen makes the later return enter as a paused session,
        // with the bike untouched and the panel open.
        PauseRiding();
        GamScreenGoTo("replay", 5);
        return 0;
    }

    OscUpdateResetGuide(&s, &t, gGameClocks.frameMs);
    // Gate tracking and resets need a valid track position and a running session. GateTrack comes
    // first so that a reset in the same frame works from this frame's position.
    if (t.free && local->trackValid && !paused) {
        const Vec3 at = {t.chassisPose[3], t.chassisPose[7], t.chassisPose[11]};
        // The last argument is 0 while the rider is down, which lets the gate code tell a rider on
        // the bike from one who has fallen.
        GateTrack(&at, local->trackAlong, local->trackLateral, t.riderFallen ? 0 : 1);
        // The result is ignored on purpose: when another rider blocks the point, nothing moves,
        // and the next frame tries again as long as the bike is still down and below 3.0.
        if (gProfileSettings.autoBikeReset && (t.riderFallen || t.engineStopped) && t.speed < 3.0f)
            OscComputeGuidePoint(slot);
        OscUpdateResetButton(&s, slot, gRidingInput[CTRL_RESET] > PRESSED, gGameClocks.frameMs);
    }

    // Held, the control passes the current pose on every frame. Once it is up, MrkRelease is asked
    // each frame and the bike is placed only when it answers 1.
    if (gRidingInput[CTRL_TRACKMARKER] > PRESSED) {
        Mat4 pose;
        std::memcpy(pose.m, t.chassisPose, sizeof pose.m);
        MrkHold(&pose);
    } else {
        float x = 0.0f, y = 0.0f, z = 0.0f, angle = 0.0f;
        if (MrkRelease(&x, &y, &z, &angle) == 1)
            EngBikePlace(local->physicsBike, x, z, angle, y);
    }
    MrkTickMessage();

    if (gGameOverlays.debugPhysics) {
        if (EngInpWasKeyPressed(KEY_1))
            RespawnAtStall(*local, 1);
        if (EngInpWasKeyPressed(KEY_2))
            RespawnAtStall(*local, 2);
    }

    if (gRidingInput[CTRL_TEAROFF] > PRESSED && !paused)
        ViewStartTearOff();
    if (!paused) {
        ViewUpdateTearOff(gGameClocks.frameMs);
        int code = 0;
        ViewGetViewCode(&code);
        HudAdjustSeat(code, gGameClocks.clientDrawTimeMs);
    }

    // The tests run left to right, so the file is written just on the frame G is pressed with Ctrl
    // down and editing enabled, and the message starts only if the save returned 0.
    if (gGlobalSettings.editGroove && Ctrl() && EngInpWasKeyPressed(KEY_G) &&
        EngPhyTrackSaveGroove(CLIENT_WORLD, "temp.grv") == 0)
        s.grooveMessageMs = GROOVE_MESSAGE_MS;
    // Stops at zero instead of going negative. With 16 ms frames, 5000 becomes 4984 in the very
    // frame that set it, and the 313th frame turns the last 8 into 0.
    s.grooveMessageMs = s.grooveMessageMs > gGameClocks.frameMs ? s.grooveMessageMs - gGameClocks.frameMs : 0;

    // Sent every frame, so a changed multiplier takes effect without entering the screen again.
    EngPhyTrackSetGrooveRate(CLIENT_WORLD, gProfileSettings.grooveMultiplier);
    EngPhyTrackSetWetRate(CLIENT_WORLD, gProfileSettings.wetMultiplier);
    return 0;
}

int OscTestingLeave()
{
    // Whatever way the screen is left, nothing of the ride plays on.
    if (EngNetIsPaused() == 0) {
        // A paused session was already silenced by PauseRiding, hence the test above.
        if (CliLocalSlot())
            RdrStopSounds(CliSlotVisual(gLocalRiderSlot - 1));
        BsndDisableImpacts();
        TscStopAmbientSounds();
    }
    EngGuiShowPointer(1);
    OscFreeScreen(&gOscTesting, &sViewMade);
    return 0;
}

void OscBindScreens()
{
    GamScreenBind("mtrack", OscTestingEnter, OscTestingUpdate, OscTestingLeave);
    GamScreenBind("mtrackm", OscRaceEnter, OscRaceUpdate, OscRaceLeave);
}

// ---- The pause panel --------------------------------------------------------

namespace {

int ContinueRiding(int panel)
{
    // The pause is lifted before the sounds and feedback restart. Hiding the panel then brings its
    // deactivate message, which makes input active again.
    EngNetSetPaused(0);
    ResumeRiding();
    EngGuiDialogHide(panel);
    return 1;
}

int BackToPit()
{
    EngFfbClear(LeanControl());
    EngPlgSendRunDeinit();
    if (const RiderSlot* local = CliLocalSlot())
        EngBikeDisable(local->physicsBike);
    // Must be lifted before leaving: the flag outlives the screen, and the next entry would
    // otherwise take the ride for a paused one and skip placing the bike at its stall.
    EngNetSetPaused(0);
    GamScreenBack();
    return 1;
}

bool Is(const char* item, const char* name)
{
    // Messages may come without an item name, so null is tested before the comparison, which
    // ignores case.
    return item != nullptr && StrICmp1252(item, name) == 0;
}

} // namespace

int OscTestPanelProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_ACTIVATE:
        // Pausing here covers every way the panel opens: Escape on the HUD as well as a return to
        // a paused session.
        PauseRiding();
        EngInpSetInactive(1);
        return 1;
    // Gives input back but leaves the session paused, so opening a page from the panel does not
    // set the bike moving.
    case GUI_MSG_DEACTIVATE:
        EngInpSetInactive(0);
        return 1;
    case GUI_MSG_ESCAPE:
        return ContinueRiding(dialog);
    case GUI_MSG_ENTER:
        return BackToPit();
    case GUI_MSG_CLICK:
        if (Is(item, "ID_CONTINUE"))
            return ContinueRiding(dialog);
        if (Is(item, "ID_TOPIT"))
            return BackToPit();
        // The pages under the panel keep the session paused.
        if (Is(item, "ID_REPLAY"))
            return GamScreenGoTo("replay", 0), 1;
        if (Is(item, "ID_SETTINGS"))
            return GamScreenGoTo("background/settings", 0), 1;
        return 0;
    default:
        return 0;
    }
}
