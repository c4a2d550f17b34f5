// The replay screen's control bar "idd_replay": the playback buttons, the
// position slider over the marked range, the two marker buttons, the rider,
// camera, session and contact pull-downs, the speed text, live following,
// the lap panel's box, save, settings, help and the way back.
#include <cstdio>
#include <initializer_list>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/tsc_scene.h"
#include "game/presentation/pfx.h"
#include "game/presentation/rdr_visual.h"
#include "game/race/race_queries.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/rpl_cameras.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/screens.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

// Runs the bar as one GUI message procedure over state shared with the rest of the replay screen.
// Clicks, slider moves and pull-down picks change gReplayClock and gReplayView, and the draw
// message rebuilds the lists, texts and slider positions from those two records, so a handler can
// change state and leave most of the display to the next draw. A pull-down reports a pick only as
// an index, so the Fill functions must add entries in the order the pick handlers look them up.
// Jumping to a mark or taking hold of the slider ends live following; FollowLive starts it again
// and drops the marked range.
constexpr int SLIDER_STEPS = 1000;

// Pairs a button with the replay command it runs. Click tries this table before its own chain of
// names, so an item listed here never reaches that chain.
struct ButtonCommand {
    const char* item;
    int command;
};
// clang-format off
const ButtonCommand kButtons[] = {
    {"ID_START", RPL_CMD_TO_START},           {"ID_REWIND", RPL_CMD_REWIND},
    {"ID_REWIND_FRAME", RPL_CMD_STEP_BACK},   {"ID_REWIND_SLOW", RPL_CMD_SLOW_BACKWARD},
    {"ID_PLAY_PAUSE", RPL_CMD_PLAY_PAUSE},    {"ID_ADVANCE_FRAME", RPL_CMD_STEP_FORWARD},
    {"ID_SLOW_MOTION", RPL_CMD_SLOW_FORWARD}, {"ID_FAST_FORWARD", RPL_CMD_FAST_FORWARD},
    {"ID_END", RPL_CMD_TO_END},
};
// clang-format on

void ShowItem(int dialog, const char* name, bool shown)
{
    if (shown)
        EngGuiShowItem(GamDialogItem(dialog, name));
    else
        EngGuiHideItem(GamDialogItem(dialog, name));
}

// Lists the riders in PitNthRiderSlot order, because a pick comes back as n and is turned into a
// slot by the same call. The entry to select is remembered as text while the list is built.
void FillRiders(int dialog)
{
    const int pull = GamDialogItem(dialog, "ID_CHANGE_DRIVER");
    EngGuiPullClear(pull);
    char text[64] = "--";
    for (int n = 0;; ++n) {
        // The list has no count: it ends at a negative slot or when a slot repeats the one before
        // it. The first entry has no predecessor, hence the n > 0 test.
        const int slot = PitNthRiderSlot(n);
        if (slot < 0 || (n > 0 && slot == PitNthRiderSlot(n - 1)))
            break;
        const RiderSlot& s = CliSlots()[slot];
        char entry[64];
        int raceNumber = 0;
        char names[8][RPL_NAME_SIZE] = {};
        // A slot without a recorded row, or whose row can't be read, keeps its place in the list
        // with its race number and an empty name. Skipping it would shift the index of the riders
        // after it.
        if (s.replayRow < 0 || RplGetRiderNames(s.replayRow, &raceNumber, names) != 0)
            names[0][0] = '\0';
        names[0][RPL_NAME_SIZE - 1] = '\0';
        std::snprintf(entry, sizeof entry, "%d %s", s.raceNumber, names[0]);
        EngGuiPullAddItem(pull, entry);
        if (slot == gReplayView.targetSlot)
            StrCopy(text, sizeof text, entry);
    }
    // With no rider followed, text is still "--", so an entry reading the same has to exist for
    // the selection below to find.
    if (gReplayView.targetSlot < 0)
        EngGuiPullAddItem(pull, "--");
    EngGuiPullSelectText(pull, text);
}

// The session the contact list shows: the running one live, else the one
// the recording holds at the clock.
int CurrentSession()
{
    // A failed query gives 0, which is also the number of the waiting session in the tables of
    // SessionText.
    int session = 0, state = 0, clock = 0, board = 0, leaderLaps = 0, raceLaps = 0;
    if (gReplayClock.live) {
        if (RaceCliGetCurrentSession(&session, &state) != 0)
            return 0;
        return session;
    }
    if (RplGetSession(&session, &state, &clock, &board, &leaderLaps, &raceLaps) != 0)
        return 0;
    return session;
}

// Turns a session number into its translated name; the same number means different things by event
// kind, so 1 is testing on a testing day but practice on a race weekend. An unknown kind or a
// number outside the table leaves text empty, which FillSessions relies on.
void SessionText(int kind, int session, char* text, int size)
{
    static const char* const kTesting[] = {"CC_Waiting", "CC_Testing"};
    static const char* const kWeekend[] = {"CC_Waiting", "CC_Practice", "CC_Qualify", "CC_Warmup", "CC_Race"};
    const char* key = nullptr;
    if (kind == RACE_KIND_TESTING_DAY && session >= 0 && session < 2)
        key = kTesting[session];
    else if (kind == RACE_KIND_RACE_WEEKEND && session >= 0 && session < 5)
        key = kWeekend[session];
    char looked[2048] = "";
    if (key)
        EngGuiTextLookup(key, looked);
    // The lookup is given no buffer size, so the last byte is set to zero here before the text is
    // copied on.
    looked[sizeof looked - 1] = '\0';
    StrCopy(text, size, looked);
}

// A jump list shows the last mark the playback has passed; before the first
// (or with none) it ends in "--", chosen, whose pick names no mark and jumps
// nowhere. Without a chosen entry the pull-down would read "?????".
void ShowPassedMark(int pull, const char* passed)
{
    if (passed[0] == '\0') {
        EngGuiPullAddItem(pull, "--");
        passed = "--";
    }
    EngGuiPullSelectText(pull, passed);
}

// Adds one entry per session mark, in mark order, so that the picked index is the n JumpToSession
// passes to RplGetSessionMark. Any other event kind, or a failed count, shows no marks.
void FillSessions(int dialog)
{
    const int pull = GamDialogItem(dialog, "ID_JUMPTOSESSION");
    EngGuiPullClear(pull);
    char passed[64] = "";
    int kind = 0, count = 0;
    if (RplGetEventKind(&kind) != 0 || (kind != RACE_KIND_TESTING_DAY && kind != RACE_KIND_RACE_WEEKEND) ||
        RplCountSessionMarks(&count) != 0)
        count = 0;
    for (int i = 0; i < count; ++i) {
        int session = -1, clock = 0;
        if (RplGetSessionMark(i, &session, &clock) != 0)
            break;
        char text[64];
        SessionText(kind, session, text, sizeof text);
        EngGuiPullAddItem(pull, text);
        // Later marks overwrite earlier ones: with marks at 0, 60000 and 300000 ms and playback at
        // 120000, the second stays chosen. An unnamed session can't be chosen, since
        // ShowPassedMark takes empty text to mean no mark was passed.
        if (clock <= gReplayClock.clockMs && text[0] != '\0')
            StrCopy(passed, sizeof passed, text);
    }
    ShowPassedMark(pull, passed);
}

// Lists the contacts of the current session only, in the order JumpToContact indexes them. The
// leading number keeps entries distinct when the same two riders touch again, as in "1: 12 vs 7"
// and "4: 12 vs 7", which matters because the selection is made by text.
void FillContacts(int dialog)
{
    const int pull = GamDialogItem(dialog, "ID_JUMPTOCONTACT");
    EngGuiPullClear(pull);
    const int session = CurrentSession();
    char passed[64] = "";
    int count = 0;
    if (RplCountSpanMarks(&count, session) != 0)
        count = 0;
    for (int i = 0; i < count; ++i) {
        int first = 0, second = 0, clock = 0;
        if (RplGetSpanMark(i, session, &first, &second, &clock) != 0)
            break;
        char text[64];
        // A negative race number means that side of the contact has no rider to name, so only the
        // other one is printed.
        if (first < 0)
            std::snprintf(text, sizeof text, "%d: %d", i + 1, second);
        else if (second < 0)
            std::snprintf(text, sizeof text, "%d: %d", i + 1, first);
        else
            std::snprintf(text, sizeof text, "%d: %d vs %d", i + 1, first, second);
        EngGuiPullAddItem(pull, text);
        if (clock <= gReplayClock.clockMs)
            StrCopy(passed, sizeof passed, text);
    }
    ShowPassedMark(pull, passed);
}

// The position in this list is the camera number itself: a pick is stored unchanged in
// gReplayView.camera.
void FillCameras(int dialog, const ReplayCameraList& list)
{
    const int pull = GamDialogItem(dialog, "ID_CHANGE_CAMERA");
    EngGuiPullClear(pull);
    char current[RPL_CAMERA_NAME_SIZE] = "";
    const int count = RplCameraCount(&list);
    for (int i = 0; i < count; ++i) {
        char name[RPL_CAMERA_NAME_SIZE];
        RplCameraName(&list, i, name, sizeof name);
        EngGuiPullAddItem(pull, name);
        if (i == gReplayView.camera)
            StrCopy(current, sizeof current, name);
    }
    EngGuiPullSelectText(pull, current);
}

void ShowCameraMode(int dialog, const ReplayCameraList& list)
{
    const int camera = gReplayView.camera;
    const char* mode = "";
    // The free-roam camera is number n + 1 + b, and the free camera n + 2 exists beside it only
    // when b is 2. With n = 5 and b = 2 they are 8 and 7; with b = 1, number 7 is free roam, so
    // the first test must check b as well.
    if (list.b == 2 && camera == list.n + 2 && gReplayCameras.free.mouseLook)
        mode = "ML";
    else if (camera == list.n + 1 + list.b && gReplayCameras.freeRoam.mouseMode == 1)
        mode = "ML";
    else if (camera == list.n + 1 + list.b && gReplayCameras.freeRoam.mouseMode == 2)
        mode = "TR";
    EngGuiSetItemText(GamDialogItem(dialog, "ID_CAMERAMODE"), mode);
}

// Halts playback where it is. The leftover slow-motion time is dropped too, so it can't carry over
// into the next slow playback.
void Stop()
{
    ReplayClock& c = gReplayClock;
    c.remainderMs = 0;
    c.speed = 0;
    c.slowMotion = 0;
}

void JumpToSession(int dialog, int n)
{
    int session = 0, clock = 0;
    if (RplGetSessionMark(n, &session, &clock) != 0)
        return;
    gReplayClock.clockMs = clock;
    Stop();
    RplLeaveLive(dialog);
}

// The view turns to one of the two riders unless it already follows one.
void JumpToContact(int dialog, int n)
{
    // The session must be read before the clock moves and before live following ends, since
    // CurrentSession depends on both; read later, n could index another session's contacts.
    int first = 0, second = 0, clock = 0;
    if (RplGetSpanMark(n, CurrentSession(), &first, &second, &clock) != 0)
        return;
    const int a = PitFindRiderSlot(first), b = PitFindRiderSlot(second);
    const int target = gReplayView.targetSlot;
    // When neither rider has a slot the view stays on its present target, and the jump in time
    // still happens.
    if (target != a && target != b && (a >= 0 || b >= 0))
        gReplayView.targetSlot = a >= 0 ? a : b;
    gReplayClock.clockMs = clock;
    Stop();
    RplLeaveLive(dialog);
}

// A panel handle of 0 means there is no such dialog, and the call then does nothing.
void ShowPanel(int panel, bool shown)
{
    if (!panel)
        return;
    if (shown)
        EngGuiDialogShow(panel, 0, 0);
    else
        EngGuiDialogHide(panel);
}

void SetHelpFocus(int dialog, int focus)
{
    gReplayView.helpFocus = focus;
    if (focus)
        EngGuiSetFocusItem(GamDialogItem(dialog, "ID_HELP"));
    else
        EngGuiClearFocusItem(GamDialogItem(dialog, "ID_HELP"));
}

// Rebuilds the whole bar from the current state. The camera list is read once and handed to both
// camera functions, so the names and the mode text agree on the numbering.
void Draw(int dialog)
{
    const ReplayClock& c = gReplayClock;
    ReplayCameraList cameras{};
    RplCameraListRead(&cameras);
    FillSessions(dialog);
    FillContacts(dialog);
    FillCameras(dialog, cameras);
    ShowCameraMode(dialog, cameras);
    FillRiders(dialog);
    char speed[2048] = "";
    if (c.live)
        EngGuiTextLookup("live_replay", speed);
    else if (c.slowMotion)
        std::snprintf(speed, sizeof speed, c.speed < 0 ? "-1/%dx" : "1/%dx", c.speed < 0 ? -c.speed : c.speed);
    else
        std::snprintf(speed, sizeof speed, "%dx", c.speed);
    speed[sizeof speed - 1] = '\0';
    EngGuiSetItemText(GamDialogItem(dialog, "ID_REPLAYSPEED"), speed);
    EngGuiSliderSetValue(GamDialogItem(dialog, "ID_REPLAY_SLIDER"), RplClockPerMille(&c, c.clockMs));
    // A marker of -1 is not set and its slider is hidden, so it is left where it is; 0 is a valid
    // marker position.
    if (c.startMarker >= 0)
        EngGuiSliderSetValue(GamDialogItem(dialog, "ID_MARKER_START"), RplClockPerMille(&c, c.startMarker));
    if (c.endMarker >= 0)
        EngGuiSliderSetValue(GamDialogItem(dialog, "ID_MARKER_END"), RplClockPerMille(&c, c.endMarker));
    // Set again at each draw, so the pointer disappears and returns with mouse look without a
    // separate message.
    EngGuiShowPointer(RplMouseLookActive() ? 0 : 1);
    const ReplayView& v = gReplayView;
    const bool saved = v.savedNotice[0] != '\0' && gGameClocks.runMs < v.savedNoticeUntilMs;
    ShowItem(dialog, "ID_SAVED_BACKGROUND", saved);
    ShowItem(dialog, "ID_SAVED", saved);
    if (saved)
        EngGuiSetItemText(GamDialogItem(dialog, "ID_SAVED"), v.savedNotice);
}

// The first click stores the playback position and shows the marker's slider, the next one puts -1
// back and hides it. At clock 45000 the marker goes from -1 to 45000 and then to -1 again.
void ToggleMarker(int dialog, int* marker, const char* slider)
{
    if (*marker >= 0) {
        *marker = -1;
        ShowItem(dialog, slider, false);
        return;
    }
    *marker = gReplayClock.clockMs;
    EngGuiSliderSetValue(GamDialogItem(dialog, slider), RplClockPerMille(&gReplayClock, *marker));
    ShowItem(dialog, slider, true);
}

// Marking is not offered while following the recording, so both split buttons are hidden and both
// markers cleared. The slider returns to its full range, and the live track's layers replace the
// recorded ones on the scene.
void FollowLive(int dialog)
{
    ReplayClock& c = gReplayClock;
    c.live = 1;
    c.speed = 1;
    c.slowMotion = 0;
    c.remainderMs = 0;
    ShowItem(dialog, "ID_SPLIT_START", false);
    ShowItem(dialog, "ID_SPLIT_END", false);
    c.startMarker = c.endMarker = -1;
    ShowItem(dialog, "ID_MARKER_START", false);
    ShowItem(dialog, "ID_MARKER_END", false);
    const int range[2] = {0, SLIDER_STEPS};
    EngGuiSliderSetRange(GamDialogItem(dialog, "ID_REPLAY_SLIDER"), range);
    PfxUnfreeze();
    RplApplyLiveTrackLayers();
}

// Returns 1 when the item was one of the bar's own and 0 otherwise, which the message procedure
// passes on as its answer. Names are compared without regard to case.
int Click(int dialog, const char* item)
{
    for (const ButtonCommand& b : kButtons)
        if (StrICmp1252(item, b.item) == 0) {
            RplRunCommand(b.command);
            return 1;
        }
    ReplayClock& c = gReplayClock;
    if (StrICmp1252(item, "ID_SPLIT_START") == 0)
        ToggleMarker(dialog, &c.startMarker, "ID_MARKER_START");
    else if (StrICmp1252(item, "ID_SPLIT_END") == 0)
        ToggleMarker(dialog, &c.endMarker, "ID_MARKER_END");
    else if (StrICmp1252(item, "ID_LIVE") == 0)
        FollowLive(dialog);
    else if (StrICmp1252(item, "ID_SAVE") == 0)
        EngGuiDialogShow(gReplayView.saveDialog, 1, 0);
    else if (StrICmp1252(item, "ID_SETTINGS") == 0)
        GamScreenOpenAbove("background/settings", 0);
    else if (StrICmp1252(item, "ID_DONE") == 0)
        GamScreenBack();
    else if (StrICmp1252(item, "ID_HELP") == 0)
        SetHelpFocus(dialog, !gReplayView.helpFocus);
    else
        return 0;
    return 1;
}

} // namespace

// Answers 1 for a message it handled and 0 for one it leaves alone. Opening sets the panel flags,
// activation shows the panels those flags ask for, and deactivation hides the panels without
// touching the flags, so they come back as they were on the next activation.
int RplControlBarProc(int dialog, int message, int arg, const char* item)
{
    ReplayClock& c = gReplayClock;
    switch (message) {
    case GUI_MSG_OPEN:
        gReplayView.barDialog = dialog;
        gReplayView.helpFocus = 0;
        gReplayView.infoShown = 0;
        gReplayView.classificationShown[0] = 1;
        gReplayView.telemetryState[0] = 1;
        // With 1000 steps a slider value is a per mille figure, the unit the clock conversions
        // take and return.
        for (const char* slider : {"ID_MARKER_START", "ID_MARKER_END", "ID_REPLAY_SLIDER"})
            EngGuiSliderSetSteps(GamDialogItem(dialog, slider), SLIDER_STEPS);
        ShowItem(dialog, "ID_MARKER_START", false);
        ShowItem(dialog, "ID_MARKER_END", false);
        ShowItem(dialog, "ID_LIVE", gReplayView.mode == RPL_MODE_LIVE);
        // The split buttons are available only outside live following, matching what FollowLive
        // does to them.
        ShowItem(dialog, "ID_SPLIT_START", !c.live);
        ShowItem(dialog, "ID_SPLIT_END", !c.live);
        gReplayView.savedNotice[0] = '\0';
        ShowItem(dialog, "ID_SAVED_BACKGROUND", false);
        ShowItem(dialog, "ID_SAVED", false);
        return 1;
    case GUI_MSG_ACTIVATE:
        ShowPanel(gReplayView.infoDialog, gReplayView.infoShown != 0);
        gReplayView.currentView = 0;
        ShowPanel(gReplayView.classificationDialog, gReplayView.classificationShown[0] != 0);
        ShowPanel(gReplayView.telemetryDialog, gReplayView.telemetryState[0] != 0);
        return 1;
    case GUI_MSG_DEACTIVATE:
        ShowPanel(gReplayView.infoDialog, false);
        ShowPanel(gReplayView.classificationDialog, false);
        ShowPanel(gReplayView.telemetryDialog, false);
        // Draw may have hidden the pointer for mouse look, and other dialogs would otherwise be
        // left without one.
        EngGuiShowPointer(1);
        if (arg == 1) {
            // Leaving the screen: nothing keeps sounding or looking through a headset.
            EngGlSetStereo(0);
            EngSysVrFreezePose(1);
            for (int i = 0; i < CLI_SLOTS; ++i)
                if (CliSlots()[i].inUse)
                    RdrStopSounds(CliSlotVisual(i));
            BsndDisableImpacts();
            TscStopAmbientSounds();
        }
        return 1;
    case GUI_MSG_DRAW:
        Draw(dialog);
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_SPACE:
        EngGuiDialogHide(dialog);
        gReplayView.helpFocus = 0;
        EngGuiDialogShow(gReplayView.cleanDialog, 2, 1);
        return 1;
    case GUI_MSG_CHECKBOX:
        if (StrICmp1252(item, "ID_INFO") != 0)
            return 0;
        gReplayView.infoShown = !gReplayView.infoShown;
        ShowPanel(gReplayView.infoDialog, gReplayView.infoShown != 0);
        return 1;
    case GUI_MSG_GUIDE_CLICK:
        if (StrICmp1252(item, "ID_HELP") != 0)
            return 0;
        SetHelpFocus(dialog, 0);
        return 1;
    case GUI_MSG_CLICK:
        return Click(dialog, item);
    case GUI_MSG_SLIDER:
        // Only the position slider is handled; the two marker sliders just display values that
        // ToggleMarker sets.
        if (StrICmp1252(item, "ID_REPLAY_SLIDER") != 0)
            return 0;
        // Value 1 stops playback and ends live following, so that the clock isn't moved by
        // anything else while value 2 messages set it from the slider.
        if (arg == 1) {
            c.speed = 0;
            c.slowMotion = 0;
            RplLeaveLive(dialog);
        } else if (arg == 2) {
            int value = 0;
            EngGuiSliderGetValue(GamDialogItem(dialog, "ID_REPLAY_SLIDER"), &value);
            c.clockMs = RplClockFromPerMille(&c, value);
        }
        return 1;
    case GUI_MSG_PULL:
        if (StrICmp1252(item, "ID_CHANGE_DRIVER") == 0) {
            gReplayView.targetSlot = PitNthRiderSlot(arg);
            return 1;
        }
        if (StrICmp1252(item, "ID_CHANGE_CAMERA") == 0) {
            gReplayView.camera = arg;
            return 1;
        }
        if (StrICmp1252(item, "ID_JUMPTOSESSION") == 0) {
            JumpToSession(dialog, arg);
            return 1;
        }
        if (StrICmp1252(item, "ID_JUMPTOCONTACT") == 0) {
            JumpToContact(dialog, arg);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
