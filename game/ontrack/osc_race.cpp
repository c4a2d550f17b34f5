// The race screen "mtrackm": entering puts the bike on its grid slot when
// the race is about to start, else in its pit stall (unless the screen comes
// back from a page its panel opened), and opens the HUD dialog that draws
// the frame and the pause panel. Each frame leaves the track when the rider
// is no longer in the session, runs the reset guide and button, tear-offs,
// the seat adjuster and the poll's vote keys. Nothing here pauses the event.
#include "game/ontrack/osc_race.h"

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/dashboard.h"
#include "game/ontrack/hud.h"
#include "game/ontrack/pitboard.h"
#include "game/ontrack/tsc_scene.h"
#include "game/ontrack/view.h"
#include "game/ontrack/visor.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/pfx.h"
#include "game/presentation/rdr_visual.h"
#include "game/race/race_event.h"
#include "game/race/race_gates.h"
#include "game/race/race_queries.h"
#include "game/race/race_slots.h"
#include "game/shell/control_actions.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/game_start.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/key_codes.h"

OnTrackScreenState gOscRace;
RaceStartHelp gRaceStartHelp;

namespace {

bool sViewMade;
int sRetireDialog; // "retire_confirm", over the pause panel

constexpr float PRESSED = 0.5f;
constexpr int VOTE_YES = 2, VOTE_NO = 1;

int LeanControl()
{
    return gRidingControlIds[CTRL_LEAN];
}

bool RaceAboutToStart()
{
    int session = 0, state = 0;
    RaceCliGetCurrentSession(&session, &state);
    return gRaceCli.header.kind == RACE_KIND_RACE_WEEKEND && session == RACE_SESSION_RACE &&
           state == RACE_PHASE_PRE_START;
}

// The grid slot before the start, else the pit stall.
int StartPose(const RiderSlot& s, float pos[3], float* heading)
{
    if (!RaceAboutToStart())
        return OscStallPose(s.raceNumber, pos, heading);
    float along = 0.0f, lateral = 0.0f, angle = 0.0f;
    RaceCliGetEntryGridSlot(s.raceNumber, &along, &lateral, &angle);
    return OscTrackPointPose(along, lateral, angle, pos, heading);
}

// Every rider's sounds play again: the local one at full volume with the
// brakes setting, the others at the remote-bikes volume.
void StartAllSounds()
{
    for (int i = 0; i < CLI_SLOTS; ++i) {
        if (!CliSlots()[i].inUse)
            continue;
        if (i == gLocalRiderSlot - 1)
            RdrStartSounds(CliSlotVisual(i), 0.0f, gProfileSettings.brakesVolume);
        else
            RdrStartSounds(CliSlotVisual(i), gProfileSettings.remoteBikesVolume, 0.0f);
    }
}

void ResumeRiding()
{
    EngGlSetStereo(1);
    EngSysVrFreezePose(0);
    StartAllSounds();
    BsndEnableImpacts();
    TscStartAmbientSounds();
    EngFfbPlay(LeanControl());
    EngPlgSendRunStart();
}

// Off the track, back to the pit: nothing of the ride is seen or heard.
void LeaveTrack()
{
    EngFfbClear(LeanControl());
    EngPlgSendRunDeinit();
    if (const RiderSlot* local = CliLocalSlot())
        EngBikeDisable(local->physicsBike);
    for (int i = 0; i < CLI_SLOTS; ++i) {
        if (!CliSlots()[i].inUse)
            continue;
        RdrHide(CliSlotVisual(i));
        BgfxHideModelPair(CliSlotStand(i));
        RdrStopSounds(CliSlotVisual(i));
    }
    BsndDisableImpacts();
    TscStopAmbientSounds();
}

// The rider's session is over for him, or he has left it.
bool OutOfSession(const RiderSlot* local)
{
    int summary = 0, result = 0, detail = 0, extra = 0;
    EngNetClientGetState(&summary, &result, &detail, &extra);
    if (summary != NET_SUMMARY_IN_WORLD || !local)
        return true;
    int session = 0, state = 0;
    RaceCliGetCurrentSession(&session, &state);
    int status = 0, reason = 0;
    RaceCliGetEntryStatus(local->raceNumber, session, &status, &reason);
    if (status != 0)
        return true;
    const int kind = gRaceCli.header.kind;
    if (kind == RACE_KIND_TESTING_DAY)
        return session == RACE_SESSION_WAITING;
    if (kind != RACE_KIND_RACE_WEEKEND)
        return false;
    if (session == RACE_SESSION_WAITING)
        return true;
    if (session >= RACE_SESSION_PRACTICE && session <= RACE_SESSION_WARMUP)
        return state == RACE_PHASE_SESSION_COMPLETE;
    return session == RACE_SESSION_RACE && state == RACE_PHASE_COMPLETE;
}

} // namespace

int OscRaceEnter(int)
{
    OscClearTakenOutMessage();
    OnTrackScreenState& s = gOscRace;
    s = OnTrackScreenState{};
    const RiderSlot* local = CliLocalSlot();
    const bool paused = EngNetIsPaused() != 0;
    if (!paused && local) {
        float pos[3], heading = 0.0f;
        if (StartPose(*local, pos, &heading) == 0)
            EngBikeRespawn(local->physicsBike, pos[0], pos[2], heading, pos[1]);
        GateReset();
        EngFfbPrepareConstant(LeanControl(), 0);
        HudSetupPitboard();
        OscSendRunInit();
    }
    OscLoadScreen(&s, &sViewMade, gCliServerData.forceCockpit ? 1 : 0, local ? local->physicsBike : 0);

    RaceStartHelp& h = gRaceStartHelp;
    h = RaceStartHelp{};
    if (EngMdlCreateFromFileSimple(&h.model, "misc\\helpers\\starthelp.edf", nullptr, 0) != 0)
        h.model = 0;
    EngMdlSetHidden(h.model, 1);
    if (EngSprLoad(&h.slotSprite, "misc\\hud\\start1.tga") != 0)
        h.slotSprite = 0;
    if (EngSprLoad(&h.bikeSprite, "misc\\hud\\start2.tga") != 0)
        h.bikeSprite = 0;
    if (EngFntLoad(&h.font, "misc\\misc.fnt") != 0)
        h.font = 0;

    GamOpenDialog(&s.hudDialog, "idd_multi_hud", OscRaceHudProc);
    GamOpenDialog(&s.panelDialog, "test_panel", OscRacePanelProc);
    GamOpenDialog(&sRetireDialog, "retire_confirm", OscRetireConfirmProc);
    EngGuiDialogShow(s.hudDialog, 2, 0);
    if (paused)
        EngGuiDialogShow(s.panelDialog, 1, 0);
    else
        ResumeRiding();
    return 0;
}

int OscRaceUpdate()
{
    OnTrackScreenState& s = gOscRace;
    const RiderSlot* local = CliLocalSlot();
    if (OutOfSession(local)) {
        LeaveTrack();
        EngGlSetStereo(0);
        EngSysVrFreezePose(1);
        GamScreenBack();
        return 0;
    }
    const int slot = gLocalRiderSlot - 1;
    const BikeTelemetry& t = local->telemetry;

    // A bike whose values break the physics leaves the session for the pit.
    if (OscHandleBreakdown(&s, slot) != 0) {
        LeaveTrack();
        EngGlSetStereo(0);
        EngSysVrFreezePose(1);
        GamScreenBack();
        return 0;
    }

    OscUpdateResetGuide(&s, &t, gGameClocks.frameMs);
    // The race goes on under the pause panel, and so do resets; no
    // automatic reset in a race.
    if (t.free && local->trackValid) {
        const Vec3 at = {t.chassisPose[3], t.chassisPose[7], t.chassisPose[11]};
        GateTrack(&at, local->trackAlong, local->trackLateral, t.riderFallen ? 0 : 1);
        OscUpdateResetButton(&s, slot, gRidingInput[CTRL_RESET] > PRESSED, gGameClocks.frameMs);
    }

    if (gRidingInput[CTRL_TEAROFF] > PRESSED)
        ViewStartTearOff();
    if (EngNetIsPaused() == 0) {
        ViewUpdateTearOff(gGameClocks.frameMs);
        int code = 0;
        ViewGetViewCode(&code);
        HudAdjustSeat(code, gGameClocks.clientDrawTimeMs);
    }

    // The engine sends a vote only while a poll is open.
    if (EngInpWasKeyPressed(KEY_F2))
        EngNetClientSendVote(VOTE_YES);
    if (EngInpWasKeyPressed(KEY_F4))
        EngNetClientSendVote(VOTE_NO);
    return 0;
}

int OscRaceLeave()
{
    RaceStartHelp& h = gRaceStartHelp;
    if (h.model)
        EngMdlDelete(h.model);
    if (h.slotSprite)
        EngSprRelease(h.slotSprite);
    if (h.bikeSprite)
        EngSprRelease(h.bikeSprite);
    if (h.font)
        EngFntRelease(h.font);
    h = RaceStartHelp{};
    GamCloseDialog(sRetireDialog);
    sRetireDialog = 0;
    OscFreeScreen(&gOscRace, &sViewMade);
    EngGuiShowPointer(1);
    return 0;
}

// ---- The pause panel --------------------------------------------------------

namespace {

bool Is(const char* item, const char* name)
{
    return item != nullptr && StrICmp1252(item, name) == 0;
}

int ContinueRiding(int panel)
{
    EngGlSetStereo(1);
    EngSysVrFreezePose(0);
    EngGuiDialogHide(panel);
    return 1;
}

int BackToPit()
{
    LeaveTrack();
    GamScreenBack();
    return 1;
}

// From the warm-up lap until his flag the server retires a rider who leaves
// the track, and he cannot come back into that race.
bool LeavingRetires()
{
    if (gRaceCli.header.kind != RACE_KIND_RACE_WEEKEND)
        return false;
    int session = 0, state = 0;
    RaceCliGetCurrentSession(&session, &state);
    if (session != RACE_SESSION_RACE ||
        (state != RACE_PHASE_WARMUP_LAP && state != RACE_PHASE_START_SEQUENCE && state != RACE_PHASE_RUNNING))
        return false;
    const RiderSlot* local = CliLocalSlot();
    int finished = 0;
    return local && RaceCliIsEntryFinished(local->raceNumber, RACE_SESSION_RACE, &finished) == 0 && finished == 0;
}

} // namespace

int OscRacePanelProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // A multiplayer event cannot stop for a replay or the settings, nor
        // at all: the title must not say "Paused" over a running clock.
        EngGuiSetItemTextId(GamDialogItem(dialog, "ID_TITLE"), "racepanel_title");
        EngGuiEnableItem(GamDialogItem(dialog, "ID_REPLAY"), 0);
        EngGuiEnableItem(GamDialogItem(dialog, "ID_SETTINGS"), 0);
        return 1;
    case GUI_MSG_ACTIVATE:
        EngGlSetStereo(0);
        EngSysVrFreezePose(1);
        EngInpEnableMouseLook(0);
        EngGuiShowPointer(1);
        return 1;
    case GUI_MSG_DEACTIVATE:
        EngInpEnableMouseLook(1);
        EngGuiShowPointer(0);
        return 1;
    case GUI_MSG_ESCAPE:
        return ContinueRiding(dialog);
    case GUI_MSG_ENTER:
        // A key pressed out of habit must not end a race: only the button
        // and its question do.
        return LeavingRetires() ? 1 : BackToPit();
    case GUI_MSG_CLICK:
        if (Is(item, "ID_CONTINUE"))
            return ContinueRiding(dialog);
        if (!Is(item, "ID_TOPIT"))
            return 0;
        if (!LeavingRetires())
            return BackToPit();
        EngGuiDialogShow(sRetireDialog, 1, 0);
        return 1;
    default:
        return 0;
    }
}

int OscRetireConfirmProc(int dialog, int message, int, const char* item)
{
    if (message == GUI_MSG_CLICK && Is(item, "ID_YES")) {
        EngGuiDialogHide(dialog);
        return BackToPit();
    }
    // Enter is no answer: the question stands until a click or Escape.
    if (message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && Is(item, "ID_NO"))) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    return message == GUI_MSG_ENTER ? 1 : 0;
}
