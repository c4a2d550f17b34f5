// The replay screen "replay": entered per use, it builds or borrows the
// world, opens the control bar, the panels and the clean view, then every
// frame reads the playback keys, advances the clock against the stream's
// window and the markers, seeks the stream there and sets the bar's range.
#include "game/replayui/rpl_screen.h"

#include <cstring>
#include <initializer_list>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/presentation/pfx.h"
#include "game/race/race_flags.h"
#include "game/replayui/rpl_cameras.h"
#include "game/replayui/rpl_frame.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/rpl_panels.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/control_actions.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/key_codes.h"

ReplayView gReplayView;

namespace {

constexpr int RECENT_SPAN_MS = 10000; // how far back the recent and instant uses start
constexpr int TRACK_WORLD = 1;

struct KeyCommand {
    int key;
    int command;
};
// clang-format off
const KeyCommand kPlaybackKeys[] = {
    {KEY_NUMPAD5, RPL_CMD_PLAY},          {KEY_NUMPAD4, RPL_CMD_STEP_BACK},
    {KEY_NUMPAD6, RPL_CMD_STEP_FORWARD},  {KEY_NUMPAD7, RPL_CMD_TO_START},
    {KEY_NUMPAD1, RPL_CMD_TO_END},        {KEY_NUMPAD9, RPL_CMD_REWIND},
    {KEY_NUMPAD3, RPL_CMD_FAST_FORWARD},  {KEY_NUMPAD8, RPL_CMD_SLOW_BACKWARD},
    {KEY_NUMPAD2, RPL_CMD_SLOW_FORWARD},  {KEY_NUMPAD0, RPL_CMD_STOP},
};
// The numbered rider keys in the order of the ten riders of a decade.
const int kRiderKeys[] = {KEY_NUMPAD1, KEY_NUMPAD2, KEY_NUMPAD3, KEY_NUMPAD4, KEY_NUMPAD5,
                          KEY_NUMPAD6, KEY_NUMPAD7, KEY_NUMPAD8, KEY_NUMPAD9, KEY_NUMPAD0};
// The index is the decade: five of them with ten rider keys reach riders 0 to 49.
const int kDecadeKeys[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4};
// clang-format on

bool FileMode(int mode)
{
    // The modes with a world of their own: RplScreenEnter builds the scene for them and
    // RplScreenLeave takes it down. The others watch the world already there.
    return mode == RPL_MODE_FILE || mode == 2 || mode == RPL_MODE_INTRO;
}

// No look-up at all while the dialog is not open.
int Item(int dialog, const char* name)
{
    return dialog ? GamDialogItem(dialog, name) : 0;
}

bool Pressed(int key)
{
    return EngInpWasKeyPressed(key) != 0;
}

bool Held(int key)
{
    return EngInpIsKeyDown(key) != 0;
}

// A rider drawn at the clock: a sample recorded there, and live also the
// rider's own state arrived.
bool HasSample(const RiderSlot& s)
{
    if (!s.inUse || !s.telemetry.free)
        return false;
    if (!gReplayClock.live)
        return true;
    return s.remote ? s.entityPresent != 0 : s.bikePresent != 0;
}

bool TrackDistance(const RiderSlot& s, float* distance)
{
    // Elements 3, 7 and 11 of the pose are its position. Height, element 7, goes in last, and the
    // sideways offset the query also gives is dropped.
    const float* pose = s.telemetry.chassisPose;
    float lateral = 0.0f;
    return EngPhyTrackContactQuery(TRACK_WORLD, pose[3], pose[11], pose[7], distance, &lateral) == 0;
}

// Keypad minus: the nearest rider ahead of the target on the track; plus:
// the nearest behind. A target off the track, or without a sample, takes
// the first rider drawn.
void NextRiderOnTrack(bool ahead)
{
    ReplayView& v = gReplayView;
    if (v.targetSlot < 0 || v.targetSlot >= CLI_SLOTS || !CliSlots()[v.targetSlot].inUse)
        return;
    const RiderSlot& target = CliSlots()[v.targetSlot];
    float from = 0.0f;
    // The distance in from counts only if the target has a sample and lies on the track; otherwise
    // the loop takes the first drawn rider without using it.
    const bool placed = HasSample(target) && TrackDistance(target, &from);
    float length = 0.0f;
    EngPhyTrackGetCentreLength(TRACK_WORLD, &length);
    int best = -1;
    float bestDelta = 0.0f;
    for (int i = 0; i < CLI_SLOTS; ++i) {
        if (i == v.targetSlot || !HasSample(CliSlots()[i]))
            continue;
        if (!placed) {
            best = i;
            break;
        }
        float to = 0.0f;
        if (!TrackDistance(CliSlots()[i], &to))
            continue;
        float d = 0.0f;
        RaceTrackDelta(TRACK_WORLD, &d, from, to);
        // A rider ahead has a negative delta. Wrapping by one lap puts the candidates on the
        // wanted side: with a length of 1000 and deltas -50 and 300, looking ahead compares -50
        // with -700 and takes -50, looking behind compares 950 with 300 and takes 300. A delta of
        // 0 is not wrapped and wins either way.
        if (ahead && d > 0.0f)
            d -= length;
        if (!ahead && d < 0.0f)
            d += length;
        if (best < 0 || (ahead ? d > bestDelta : d < bestDelta)) {
            best = i;
            bestDelta = d;
        }
    }
    if (best >= 0)
        v.targetSlot = best;
}

// The keypad digits serve twice: alone they run playback commands, with right shift they pick a
// rider. Right alt turns both uses off, while the name tag key works under either modifier.
void ReadKeys()
{
    ReplayView& v = gReplayView;
    const bool ralt = Held(KEY_RALT);
    const bool rshift = Held(KEY_RSHIFT);
    if (!ralt && !rshift) {
        for (const KeyCommand& k : kPlaybackKeys)
            if (Pressed(k.key))
                RplRunCommand(k.command);
    } else if (rshift && !ralt) {
        // A new press of right shift starts again at decade 0, and a decade key then holds until
        // the next one. Shift, 2 and keypad 3 give 2 * 10 + 2, rider 22 counting from 0; keypad 0
        // is the tenth of its decade.
        if (Pressed(KEY_RSHIFT))
            v.riderDecade = 0;
        for (int d = 0; d < 5; ++d)
            if (Pressed(kDecadeKeys[d]))
                v.riderDecade = d;
        for (int i = 0; i < 10; ++i)
            if (Pressed(kRiderKeys[i]))
                v.targetSlot = PitNthRiderSlot(v.riderDecade * 10 + i);
        if (Pressed(KEY_NUMPADMINUS))
            NextRiderOnTrack(true);
        if (Pressed(KEY_NUMPADPLUS))
            NextRiderOnTrack(false);
    }
    if (Pressed(KEY_NUMPADDIVIDE))
        v.nameTagsShown = !v.nameTagsShown;
}

// Step 5 of the frame; false when the screen left at the end of the stream.
bool AdvanceClock()
{
    ReplayView& v = gReplayView;
    ReplayClock& c = gReplayClock;
    // The window is read again each frame, before the clock moves, so the step works with the
    // stream's present ends.
    RplGetClock(&c.firstClock, &c.lastClock);
    // A target whose slot is no longer in use falls back to the first rider; a negative one is
    // left alone.
    if (v.targetSlot >= 0 && (v.targetSlot >= CLI_SLOTS || !CliSlots()[v.targetSlot].inUse))
        v.targetSlot = PitNthRiderSlot(0);
    int range[2] = {0, 0};
    // Moves the clock and fills range. Leaving ends the frame here, playing updates slider and
    // stream, and another result touches neither.
    const int step = RplClockAdvance(&c, v.mode, gGameClocks.frameMs, &range[0], &range[1]);
    if (step == RPL_STEP_LEAVE) {
        if (v.mode == RPL_MODE_INTRO)
            GamScreenGoTo("home/main_menu", 0);
        else
            GamScreenBack();
        return false;
    }
    if (step == RPL_STEP_PLAYING) {
        EngGuiSliderSetRange(Item(v.barDialog, "ID_REPLAY_SLIDER"), range);
        RplSeek(c.clockMs);
    }
    return true;
}

void Open(int* dialog, const char* name, DialogHandler proc)
{
    *dialog = 0;
    // With the handle cleared beforehand, an open that writes none leaves 0, which Item and Close
    // read as not open.
    GamOpenDialog(dialog, name, proc);
}

void Close(int* dialog)
{
    if (*dialog)
        GamCloseDialog(*dialog);
    *dialog = 0;
}

// Its line only: the keys go to the clean view or the bar under it.
int InstantLineProc(int, int, int, const char*)
{
    return 0;
}

// The instant replay watches the rider who asked for it, from the orbit
// camera that moves with his bike: the track cameras lose the bike where no
// camera of the track covers it, the pit lane among them.
void WatchTheLocalRider()
{
    ReplayView& v = gReplayView;
    // gLocalRiderSlot counts from 1: a value of 3 is index 2, and 0 keeps the target chosen
    // before.
    if (gLocalRiderSlot >= 1 && gLocalRiderSlot <= CLI_SLOTS && CliSlots()[gLocalRiderSlot - 1].inUse)
        v.targetSlot = gLocalRiderSlot - 1;
    ReplayCameraList cameras{};
    RplCameraListRead(&cameras);
    if (cameras.b == 2)
        v.camera = cameras.n + 1;
}

} // namespace

// A command the clock refuses returns 1 and changes nothing else here; an accepted one takes the
// picture out of live mode.
int RplRunCommand(int command)
{
    if (RplClockCommand(&gReplayClock, command) != 0)
        return 1;
    RplLeaveLive(gReplayView.barDialog);
    return 0;
}

// Turns live viewing into replay: the two split buttons appear, particles freeze, and skid marks
// and track layers switch to the recorded ones. Further calls return at the test, so the switch is
// not repeated.
int RplLeaveLive(int barDialog)
{
    if (!gReplayClock.live)
        return 0;
    gReplayClock.live = 0;
    EngGuiShowItem(Item(barDialog, "ID_SPLIT_START"));
    EngGuiShowItem(Item(barDialog, "ID_SPLIT_END"));
    PfxFreeze();
    RplRestoreSkidMarks();
    RplRestoreTrackLayers();
    return 0;
}

int RplMouseLookActive()
{
    ReplayCameraList cameras{};
    RplCameraListRead(&cameras);
    return RplCameraMouseLook(&cameras);
}

// Returns 0 even when the load fails; loadResult carries the outcome, and RplScreenUpdate and
// RplScreenLeave check it first. After a failure the mismatch dialog is the one thing opened.
int RplScreenEnter(int mode)
{
    ReplayView& v = gReplayView;
    ReplayClock& c = gReplayClock;
    v.mode = mode;
    v.loadResult = RPL_LOAD_OK;
    v.barDialog = v.infoDialog = v.classificationDialog = v.telemetryDialog = v.nameDialog = 0;
    v.saveDialog = v.cleanDialog = v.instantDialog = v.introDialog = v.mismatchDialog = 0;
    if (FileMode(mode)) {
        v.loadResult = RplLoadScene();
        if (v.loadResult != RPL_LOAD_OK) {
            Open(&v.mismatchDialog, "idd_datamismatch", RplMismatchProc);
            EngGuiDialogShow(v.mismatchDialog, 2, 0);
            return 0;
        }
    }
    RplFrameEnter();
    v.targetSlot = PitNthRiderSlot(0);
    v.camera = 0;
    RplCamerasReset();
    // Comes after the default target and the camera reset, which would otherwise undo its choice.
    if (mode == RPL_MODE_INSTANT)
        WatchTheLocalRider();
    v.currentView = 0;
    v.pointerIdleMs = 0;
    RplGetClock(&c.firstClock, &c.lastClock);
    c.startMarker = c.endMarker = -1;
    c.slowMotion = 0;
    c.remainderMs = 0;
    c.live = mode == RPL_MODE_LIVE ? 1 : 0;
    // A file opened for viewing starts with speed 0; the intro and the modes on a world already
    // there start with speed 1.
    c.speed = FileMode(mode) && mode != RPL_MODE_INTRO ? 0 : 1;
    // Live starts at the newest clock with particles and layers untouched; the other modes make
    // the same switch as RplLeaveLive. Recent and instant replays start 10000 ms back: a last
    // clock of 65000 gives 55000, and one of 4000 gives -6000, which like a file's 0 is left for
    // the first frame to raise.
    if (mode == RPL_MODE_LIVE)
        c.clockMs = c.lastClock;
    else {
        PfxFreeze();
        RplRestoreSkidMarks();
        RplRestoreTrackLayers();
        // A file plays from its start; the first frame raises 0 to the window.
        c.clockMs = FileMode(mode) ? 0 : c.lastClock - RECENT_SPAN_MS;
    }
    if (mode == RPL_MODE_INTRO) {
        Open(&v.introDialog, "idd_intro", RplExitProc);
        EngGuiDialogShow(v.introDialog, 2, 0);
        return 0;
    }
    Open(&v.barDialog, "idd_replay", RplControlBarProc);
    Open(&v.infoDialog, "idd_replay_info", RplLapPanelProc);
    Open(&v.classificationDialog, "idd_replay_classification", RplClassificationProc);
    Open(&v.telemetryDialog, "idd_replay_telemetry", RplTelemetryProc);
    Open(&v.nameDialog, "idd_replay_name", RplNamePanelProc);
    // The save dialog opens its overwrite question with itself.
    Open(&v.saveDialog, "idd_replay_save", RplSaveDialogProc);
    Open(&v.cleanDialog, "idd_dummy", RplCleanViewProc);
    // One of the two views is shown now; the panels stay open but hidden until a view shows them.
    EngGuiDialogShow(mode == RPL_MODE_INSTANT ? v.cleanDialog : v.barDialog, 2, 0);
    if (mode == RPL_MODE_INSTANT) {
        // Over the view, which would hide it as it covers what lies below.
        Open(&v.instantDialog, "idd_replay_instant", InstantLineProc);
        EngGuiDialogShow(v.instantDialog, 0, 1);
    }
    return 0;
}

// Keys are read ahead of the clock so that a command counts in the same frame; RplFrameAfterClock
// follows once the stream has been moved.
int RplScreenUpdate()
{
    if (gReplayView.loadResult != RPL_LOAD_OK)
        return 0;
    RplFrameBeforeClock();
    ReplayCameraList cameras{};
    RplCameraListRead(&cameras);
    RplAskSpectateCameras(&cameras);
    CtlPollReplay(gReplayControlIds);
    ReadKeys();
    if (!AdvanceClock())
        return 0;
    RplFrameAfterClock();
    return 0;
}

int RplScreenLeave()
{
    ReplayView& v = gReplayView;
    // A failed load has already taken itself down and RplFrameEnter was not reached, so the dialog
    // is all there is to close.
    if (v.loadResult != RPL_LOAD_OK) {
        Close(&v.mismatchDialog);
        return 0;
    }
    RplFrameLeave();
    if (v.mode == RPL_MODE_INTRO)
        Close(&v.introDialog);
    else {
        Close(&v.instantDialog);
        Close(&v.cleanDialog);
        Close(&v.saveDialog);
        Close(&v.telemetryDialog);
        Close(&v.nameDialog);
        Close(&v.classificationDialog);
        Close(&v.infoDialog);
        Close(&v.barDialog);
    }
    PfxUnfreeze();
    // Runs before RplUnloadScene, while CLIENT_WORLD still has the track the layers are exported
    // from.
    RplApplyLiveTrackLayers();
    if (FileMode(v.mode))
        RplUnloadScene();
    return 0;
}

// Index 1 of classificationShown and telemetryState belongs to this view. Its panels are shown
// again from those values on activation and hidden on deactivation, so the choice outlasts a visit
// to the bar.
int RplCleanViewProc(int dialog, int message, int, const char*)
{
    ReplayView& v = gReplayView;
    switch (message) {
    case GUI_MSG_OPEN:
        v.classificationShown[1] = 0;
        v.telemetryState[1] = 0;
        return 1;
    case GUI_MSG_DEACTIVATE:
        for (int panel : {v.classificationDialog, v.telemetryDialog, v.nameDialog})
            if (panel)
                EngGuiDialogHide(panel);
        EngGuiShowPointer(1);
        return 1;
    case GUI_MSG_ACTIVATE:
        // Starts at the hiding limit, so the pointer stays away until the cursor moves.
        v.pointerIdleMs = 2000;
        v.currentView = 1;
        if (v.classificationShown[1] && v.classificationDialog)
            EngGuiDialogShow(v.classificationDialog, 0, 0);
        if (v.telemetryState[1] == 1 && v.telemetryDialog)
            EngGuiDialogShow(v.telemetryDialog, 0, 0);
        if ((v.telemetryState[1] == 1 || v.telemetryState[1] == 2) && v.nameDialog)
            EngGuiDialogShow(v.nameDialog, 0, 0);
        return 1;
    case GUI_MSG_DRAW: {
        int still = 0;
        // Mouse look keeps the idle time at the limit, so the pointer does not flash up when the
        // look ends with the cursor still.
        if (RplMouseLookActive()) {
            EngGuiShowPointer(0);
            v.pointerIdleMs = 2000;
            return 1;
        }
        EngInpIsCursorStill(&still);
        // Still time adds up frame by frame: from 0, at 20 ms a frame, the pointer goes after 100
        // frames, and a movement brings it back at once.
        if (still)
            v.pointerIdleMs += gGameClocks.frameMs;
        else
            v.pointerIdleMs = 0;
        EngGuiShowPointer(v.pointerIdleMs < 2000 ? 1 : 0);
        return 1;
    }
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_SPACE:
        EngGuiDialogHide(dialog);
        EngGuiDialogShow(v.barDialog, 2, 0);
        return 1;
    default:
        return 0;
    }
}

// Serves the intro: escape goes to the main menu, as the end of its stream does in AdvanceClock.
int RplExitProc(int, int message, int, const char*)
{
    switch (message) {
    case GUI_MSG_ACTIVATE:
        EngGuiShowPointer(0);
        return 1;
    case GUI_MSG_DEACTIVATE:
        EngGuiShowPointer(1);
        return 1;
    case GUI_MSG_ESCAPE:
        GamScreenGoTo("home/main_menu", 0);
        return 1;
    default:
        return 0;
    }
}

// Closes on escape or the close button; otherwise activation fills the list according to the cause
// kept in loadResult.
int RplMismatchProc(int dialog, int message, int, const char* item)
{
    const bool close = message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && StrICmp1252(item, "ID_CLOSE") == 0);
    if (close) {
        GamScreenBack();
        return 1;
    }
    if (message != GUI_MSG_ACTIVATE)
        return 0;
    const int list = Item(dialog, "ID_LIST");
    int row = -1;
    if (gReplayView.loadResult == RPL_LOAD_TRACK_MISMATCH)
        EngGuiListAddRow(list, &row, "Track Mismatch");
    if (gReplayView.loadResult == RPL_LOAD_DAMAGED) {
        // Not a difference from anyone's files: the title says so, the row
        // names the file.
        EngGuiSetItemTextId(Item(dialog, "ID_TITLE"), "cc_replaydamaged_title");
        const char* name = gRplFilePath;
        // Leaves name after the last separator: a path ending in replays\race.rpy shows race.rpy,
        // and a bare name stays whole.
        for (const char* c = gRplFilePath; *c; ++c)
            if (*c == '\\' || *c == '/')
                name = c + 1;
        char what[2048] = "";
        EngGuiTextLookup("cc_replaydamaged", what);
        what[sizeof what - 1] = '\0';
        if (EngGuiListAddRow(list, &row, what) == 0 && row >= 0)
            EngGuiListSetCellText(list, row, 1, name);
        return 1;
    }
    // The failed load reset the stream, so the file is opened again just to read its riders, and
    // RplReset below lets it go.
    if (gReplayView.loadResult != RPL_LOAD_MISSING_BIKE || RplOpen(gRplFilePath) != 0)
        return 1;
    // Each missing bike folder once, compared as file names are.
    char listed[CLI_SLOTS][RPL_NAME_SIZE];
    int count = 0;
    // Ends when the riders run out or listed is full, so count cannot pass its size.
    for (int n = 0; count < CLI_SLOTS; ++n) {
        int recorded = -1, raceNumber = 0;
        char names[8][RPL_NAME_SIZE] = {};
        if (RplGetNthRider(n, &recorded) != 0)
            break;
        if (RplGetRiderNames(recorded, &raceNumber, names) != 0)
            continue;
        // A name without a terminator would run the comparisons below past its buffer.
        names[1][RPL_NAME_SIZE - 1] = '\0';
        int bike = -1;
        if (CatFindBike(&bike, names[1]) == 0)
            continue;
        // Two riders on the same missing bike give one row, even if the recorded names differ in
        // letter case.
        bool seen = false;
        for (int i = 0; i < count && !seen; ++i)
            seen = StrICmp1252(listed[i], names[1]) == 0;
        if (seen)
            continue;
        std::memcpy(listed[count++], names[1], RPL_NAME_SIZE);
        char what[2048] = "";
        EngGuiTextLookup("cc_missingbike", what);
        what[sizeof what - 1] = '\0';
        if (EngGuiListAddRow(list, &row, what) == 0 && row >= 0)
            EngGuiListSetCellText(list, row, 1, names[1]);
    }
    RplReset();
    return 1;
}
