// Three panels over the replay picture: the target's lap times with the lap
// jump and the black-flag request, the input bars and the rider label, and
// the session readings they share with the classification. Each reads the
// recording, or the client's race copy while following live, on every draw:
// nothing is kept between draws.
#include "game/replayui/rpl_panels.h"

#include <cstdint>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/rpl_cameras.h"
#include "game/replayui/rpl_clock.h"
#include "game/replayui/rpl_panel_session.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/settings.h"
#include "game/shell/time_text.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/key_codes.h"

namespace {

// Fills the lap, telemetry and rider-name panels on each draw message, and handles the keys that
// show or hide them. A draw finds the target's slot again, reads the session and timing from the
// source gReplayClock.live selects, and writes texts into the dialog's items. What lasts between
// draws is in sPanels: it guards list contents that must not be rebuilt needlessly, and the open
// messages reset it. Picking a lap runs the other way, from the panel into the replay clock.
constexpr int BOSS_BLACK_FLAG = 2;
constexpr int POLL_BLACK_FLAG = 10;
constexpr int POLL_VALUE = 2;
constexpr int POLL_PERCENT = 50;
constexpr uint32_t THROTTLE_COLOUR = 0xff28f032u;
constexpr uint32_t BRAKE_COLOUR = 0xff2800f0u;
constexpr uint32_t REAR_BRAKE_COLOUR = 0xff1e00b4u;

// The rows the name list holds (only this panel fills it), and what the lap
// pull-down holds: refilling it on every draw would drop its selection and
// close it under the user's pointer.
struct PanelState {
    int nameRows;
    uint32_t lapHash; // of the entries' texts, 0 before the first fill
    int lapShown;     // the entry selected, -1 for none
};
PanelState sPanels;

void SetText(int dialog, const char* name, const char* text)
{
    EngGuiSetItemText(GamDialogItem(dialog, name), text);
}

// Looked up afresh by each user, since the target can change or leave its slot between draws; null
// means there is nobody to show.
const RiderSlot* Target()
{
    const int t = gReplayView.targetSlot;
    if (t < 0 || t >= CLI_SLOTS || !CliSlots()[t].inUse)
        return nullptr;
    return &CliSlots()[t];
}

// A rider that has left the session is not ready for timing or flags.
bool Ready(const RiderSlot* s)
{
    return s && !s->left;
}

// Fills what is known of the target and leaves the rest 0, which the panel shows as no value.
// Following live, only the lap times, lap count, best lap number and position are filled.
void TargetTiming(const RplPanelSession& s, const RiderSlot* target, RplRiderTiming* t)
{
    *t = RplRiderTiming{};
    if (!RplTimedSession(s) || !target)
        return;
    if (!gReplayClock.live) {
        if (RplRecordedTiming(target->replayRow, t) != 0)
            *t = RplRiderTiming{};
        return;
    }
    if (!Ready(target))
        return;
    LapRecord lap{};
    if (RaceCliGetLastLap(target->raceNumber, s.session, &lap) == 0)
        t->lastLap = lap.lapTime;
    RaceCliGetLapCount(target->raceNumber, s.session, &t->lapCount);
    lap = LapRecord{};
    if (RaceCliGetBestLap(target->raceNumber, s.session, &lap, &t->bestLapNumber) == 0)
        t->bestLap = lap.lapTime;
    int place = -1;
    // The race copy counts places from 0; the panel shows the leader as 1.
    if (RaceCliFindClassPosition(target->raceNumber, s.session, &place) == 0 && place >= 0)
        t->position = place + 1;
}

void Number(char* text, int value, bool shown)
{
    if (shown)
        StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "%d", value);
    else
        StrCopy(text, RPL_PANEL_TEXT_SIZE, "--");
}

// One pass over the target's lap marks: hashes their texts, adds them to the
// pull-down when it is given, and finds the lap the playback is in.
uint32_t LapEntries(const RplPanelSession& s, const RiderSlot* target, int pull, int* current, char* currentText)
{
    // An FNV-1a hash, folded over each entry's characters in turn.
    uint32_t hash = 2166136261u;
    *current = -1;
    StrCopy(currentText, RPL_PANEL_TEXT_SIZE, "--");
    int count = 0;
    if (target && target->replayRow >= 0)
        RplCountLapMarks(&count, s.session, target->replayRow);
    int n = 0;
    for (; n < count; ++n) {
        int lapNumber = 0, ms = 0, clock = 0;
        // The first mark that cannot be read ends the list, so n is then the number of entries
        // made.
        if (RplGetLapMark(n, s.session, target->replayRow, &lapNumber, &ms, &clock) != 0)
            break;
        char time[RPL_PANEL_TEXT_SIZE], text[RPL_PANEL_TEXT_SIZE];
        TxtFormatLapTime(time, static_cast<float>(ms) / 1000.0f);
        StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "%d - %s", lapNumber, time);
        for (const char* c = text; *c; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
        // Closes each entry, so the same characters split differently between two entries give
        // another hash.
        hash = (hash ^ 0xffu) * 16777619u;
        if (pull)
            EngGuiPullAddItem(pull, text);
        // The last mark at or before the clock wins: with marks at 1000, 91000 and 180000 and the
        // clock at 100000, current ends as 1.
        if (clock <= gReplayClock.clockMs) {
            *current = n;
            StrCopy(currentText, RPL_PANEL_TEXT_SIZE, text);
        }
    }
    // Before the first lap starts the list ends in "--", chosen; a pick of it
    // jumps nowhere, as it names no lap mark.
    if (*current < 0) {
        // Hashed as well, so the list is refilled when playback crosses the start of the first lap
        // and this entry comes or goes.
        hash = (hash ^ '-') * 16777619u;
        if (pull)
            EngGuiPullAddItem(pull, "--");
        *current = n;
    }
    // The lowest bit is forced on, so a result is never 0, the value kept for a list not yet
    // filled.
    return hash | 1u;
}

// Keeps the pull-down in step with the target's laps while touching it as rarely as possible.
void FillLaps(int dialog, const RplPanelSession& s, const RiderSlot* target)
{
    const int pull = GamDialogItem(dialog, "ID_JUMPTOLAP");
    int current = -1;
    char text[RPL_PANEL_TEXT_SIZE];
    // The first pass gets no pull-down and only computes; the list is cleared and filled by a
    // second pass when the hash differs.
    const uint32_t hash = LapEntries(s, target, 0, &current, text);
    if (hash != sPanels.lapHash) {
        EngGuiPullClear(pull);
        LapEntries(s, target, pull, &current, text);
        sPanels.lapHash = hash;
        // Clearing the list loses its selection. current is never negative after LapEntries, so -1
        // makes the check below select again.
        sPanels.lapShown = -1;
    }
    if (current == sPanels.lapShown)
        return;
    EngGuiPullSelectText(pull, text);
    sPanels.lapShown = current;
}

void LapPanelDraw(int dialog)
{
    RplPanelSession s{};
    RplReadPanelSession(&s);
    const RiderSlot* target = Target();
    RplRiderTiming t{};
    TargetTiming(s, target, &t);
    char text[RPL_PANEL_TEXT_SIZE];
    TxtFormatLapTime(text, t.lastLap);
    SetText(dialog, "ID_LASTLAP", text);
    TxtFormatLapTime(text, t.bestLap);
    SetText(dialog, "ID_BESTLAP", text);
    const bool timed = RplTimedSession(s);
    Number(text, t.lapCount, timed && t.lapCount > 0);
    SetText(dialog, "ID_LASTLAPNUM", text);
    Number(text, t.bestLapNumber, timed && t.bestLap != 0.0f);
    // A best lap time of 0 means no lap was set, and the number shows as "--".
    SetText(dialog, "ID_BESTLAPNUM", text);
    Number(text, t.position, timed && t.position > 0);
    SetText(dialog, "ID_POSITION", text);
    // Without timing no target is passed, which leaves the list with the single entry "--".
    FillLaps(dialog, s, timed ? target : nullptr);
    const int flag = GamDialogItem(dialog, "ID_BLACKFLAG");
    // The button carries the race number of the rider it would report, and disappears when there
    // is none to report.
    if (Ready(target)) {
        StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "%d", target->raceNumber);
        EngGuiSetItemText(flag, text);
        EngGuiShowItem(flag);
    } else
        EngGuiHideItem(flag);
}

// n is the entry's place in the pull-down, which equals the lap mark's index because LapEntries
// adds the marks in order from 0.
void JumpToLap(int n)
{
    const RiderSlot* target = Target();
    RplPanelSession s{};
    RplReadPanelSession(&s);
    int clock = 0;
    // Fails for the entry "--", whose index is one past the last mark read, and for a rider
    // without a replay row.
    if (!target || target->replayRow < 0 ||
        RplGetLapMark(n, s.session, target->replayRow, nullptr, nullptr, &clock) != 0)
        return;
    gReplayClock.clockMs = clock;
    gReplayClock.remainderMs = 0;
    RplClockStop(&gReplayClock);
    // Live following is left last, once the clock already stands at the lap; while live is set,
    // RplClockAdvance would move it back to the stream's end.
    RplLeaveLive(gReplayView.barDialog);
}

void BlackFlag()
{
    const RiderSlot* target = Target();
    if (!Ready(target))
        return;
    // The server decides: race control flags at once, anyone else asks the
    // others to vote.
    const int32_t raceNumber = target->raceNumber;
    // Stays 0 if the client reports nothing, which leads to the vote.
    int privileges = 0;
    EngNetClientGetPrivileges(&privileges);
    if (privileges > 0)
        EngNetClientSendBossMessage(BOSS_BLACK_FLAG, &raceNumber, 4);
    else
        EngNetClientSendPollCreate(POLL_BLACK_FLAG, POLL_VALUE, POLL_PERCENT, &raceNumber, 4);
}

void TelemetryDraw(int dialog)
{
    const RiderSlot* target = Target();
    // Negative values mark a missing sample: speed then shows "---" and gear stays empty, while
    // gear 0 is neutral.
    float speed = -1.0f;
    int gear = -1;
    if (target && RplHasSample(target)) {
        speed = target->telemetry.speed;
        gear = target->telemetry.gear;
    }
    const bool mph = gProfileSettings.units == 1 || gProfileSettings.units == 2;
    char text[RPL_PANEL_TEXT_SIZE];
    if (speed < 0.0f)
        StrCopy(text, RPL_PANEL_TEXT_SIZE, "---");
    else
        StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "%d", static_cast<int>(speed * (mph ? 2.23694f : 3.6f)));
    SetText(dialog, "ID_SPEED", text);
    SetText(dialog, "ID_SPEEDLABEL", mph ? "mph" : "km/h");
    if (gear < 0)
        text[0] = '\0';
    else if (gear == 0)
        StrCopy(text, RPL_PANEL_TEXT_SIZE, "N");
    else
        StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "%d", gear);
    SetText(dialog, "ID_GEAR", text);
}

float Input(int which)
{
    const RiderSlot* target = Target();
    if (!target || !RplHasSample(target))
        return 0.0f;
    const BikeTelemetry& t = target->telemetry;
    const float v = which == 0 ? t.throttleInput : which == 1 ? t.frontBrakeInput : t.rearBrakeInput;
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

int BarDrawn(int dialog, const char* item)
{
    const bool throttle = StrICmp1252(item, "ID_THROTTLE") == 0;
    const bool front = StrICmp1252(item, "ID_BRAKE") == 0;
    const bool rear = StrICmp1252(item, "ID_REARBRAKE") == 0;
    if (!throttle && !front && !rear)
        return 0;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    EngGuiGetItemRect(GamDialogItem(dialog, item), &x1, &y1, &x2, &y2);
    if (throttle) {
        // In an item from x 100 to 300, throttle at 0.25 fills 100 to 150.
        EngDrwRectFilled(x1, y1, x1 + Input(0) * (x2 - x1), y2, static_cast<int>(THROTTLE_COLOUR));
        return 1;
    }
    // The brakes fill from the right, towards the throttle.
    const float brake = Input(front ? 1 : 2);
    // The same item with a brake at 0.25 fills 250 to 300.
    EngDrwRectFilled(x2 - brake * (x2 - x1), y1, x2, y2, static_cast<int>(front ? BRAKE_COLOUR : REAR_BRAKE_COLOUR));
    return 0;
}

// Shows position, race number and name in one list row. The row falls back to blanks and "--" when
// there is no target or its track state is 0.
void NameDraw(int dialog)
{
    const RiderSlot* target = Target();
    int position = 0, raceNumber = -1;
    char name[RPL_NAME_SIZE] = "--";
    int trackState = 0;
    // The recording stores the state; following live, having a sample stands in for it.
    if (target && !gReplayClock.live && target->replayRow >= 0)
        RplGetRiderValue(target->replayRow, &trackState);
    else if (target && gReplayClock.live)
        trackState = RplHasSample(target);
    if (target && trackState != 0) {
        char names[8][RPL_NAME_SIZE] = {};
        raceNumber = target->raceNumber;
        // The slot's race number is kept if the recording gives no names for the row.
        if (target->replayRow >= 0 && RplGetRiderNames(target->replayRow, &raceNumber, names) == 0) {
            names[0][RPL_NAME_SIZE - 1] = '\0';
            StrCopy(name, sizeof name, names[0]);
        }
        if (gReplayClock.live) {
            RplPanelSession s{};
            RplReadPanelSession(&s);
            int place = -1;
            if (RaceCliFindClassPosition(target->raceNumber, s.session, &place) == 0 && place >= 0)
                position = place + 1;
        } else {
            RplRiderTiming t{};
            RplRecordedTiming(target->replayRow, &t);
            position = t.position;
        }
    }
    const int list = GamDialogItem(dialog, "ID_NAME");
    int row = 0;
    // Added once and then rewritten in place. A failed add leaves nameRows at 0, so the next draw
    // tries again.
    if (sPanels.nameRows < 1 && EngGuiListAddRow(list, &row, "") == 0)
        sPanels.nameRows = 1;
    char text[RPL_PANEL_TEXT_SIZE] = "";
    // Position 0 means unplaced and leaves the cell empty.
    if (position != 0)
        StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "%d", position);
    EngGuiListSetCellText(list, row, 0, text);
    text[0] = '\0';
    if (raceNumber >= 0)
        StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "%d", raceNumber);
    EngGuiListSetCellText(list, row, 1, text);
    EngGuiListSetCellText(list, row, 2, name);
}

} // namespace

bool RplTimedSession(const RplPanelSession& s)
{
    return s.kind == RACE_KIND_TESTING_DAY || s.kind == RACE_KIND_RACE_WEEKEND;
}

void RplReadPanelSession(RplPanelSession* s)
{
    *s = RplPanelSession{};
    // Each query that fails leaves its field at 0, as cleared above; a kind left that way has
    // timing only if RplTimedSession accepts it.
    if (gReplayClock.live) {
        RaceEventHeader header{};
        if (RaceCliGetHeader(&header) == 0)
            s->kind = header.kind;
        RaceCliGetCurrentSession(&s->session, &s->state);
        RaceCliGetSessionElapsed(s->session, &s->clockMs);
        RaceCliGetRaceLaps(s->session, &s->raceLaps);
        int leader = 0;
        // The entry at place 0 is the leader, whose own lap count becomes leaderLaps.
        if (RaceCliGetClassifiedEntry(s->session, 0, &leader) == 0)
            RaceCliGetLapCount(leader, s->session, &s->leaderLaps);
        return;
    }
    // Taken only because RplGetSession returns it among the rest; the panels do not use it.
    int board = 0;
    RplGetEventKind(&s->kind);
    RplGetSession(&s->session, &s->state, &s->clockMs, &board, &s->leaderLaps, &s->raceLaps);
}

int RplRecordedTiming(int row, RplRiderTiming* t)
{
    *t = RplRiderTiming{};
    // Checked after the clearing, so a rider without a row yields zeros and not the caller's old
    // values.
    if (row < 0)
        return 1;
    return RplGetRiderTiming(row, &t->lastLap, &t->lapCount, &t->bestLap, &t->bestLapNumber, &t->position, &t->raceTime,
                             &t->gap, &t->lapsBehind, &t->status, &t->offTrack, &t->finished);
}

int RplLapPanelProc(int dialog, int message, int arg, const char* item)
{
    // A reopened panel starts with an unknown list. Since no computed hash is 0, the first draw
    // fills it.
    if (message == GUI_MSG_OPEN) {
        sPanels.lapHash = 0;
        sPanels.lapShown = -1;
    }
    if (message == GUI_MSG_DRAW) {
        LapPanelDraw(dialog);
        return 0;
    }
    // arg is the entry picked; 1 reports the message as handled.
    if (message == GUI_MSG_PULL && StrICmp1252(item, "ID_JUMPTOLAP") == 0) {
        JumpToLap(arg);
        return 1;
    }
    if (message == GUI_MSG_CLICK && StrICmp1252(item, "ID_BLACKFLAG") == 0) {
        BlackFlag();
        return 1;
    }
    return 0;
}

int RplTelemetryProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // Asks for a drawn message for each of the three bars, without which BarDrawn would not be
        // called for them.
        for (const char* bar : {"ID_THROTTLE", "ID_BRAKE", "ID_REARBRAKE"})
            EngGuiSetItemDrawEvent(GamDialogItem(dialog, bar));
        return 1;
    case GUI_MSG_DRAW:
        TelemetryDraw(dialog);
        return 0;
    case GUI_MSG_ITEM_DRAWN:
        return BarDrawn(dialog, item);
    default:
        return 0;
    }
}

int RplNamePanelProc(int dialog, int message, int, const char*)
{
    // A newly opened list has no row yet, so the next draw must add one.
    if (message == GUI_MSG_OPEN)
        sPanels.nameRows = 0;
    if (message == GUI_MSG_DRAW)
        NameDraw(dialog);
    return 0;
}

// Tab alone toggles the classification, with Ctrl the telemetry and name panels. The choices are
// kept apart for view 1 and for all others, which share entry 0.
void RplPanelKeys()
{
    ReplayView& v = gReplayView;
    const int view = v.currentView == 1 ? 1 : 0;
    if (EngInpWasKeyPressed(KEY_TAB)) {
        const bool ctrl = EngInpIsKeyDown(KEY_LCTRL) || EngInpIsKeyDown(KEY_RCTRL);
        if (!ctrl)
            v.classificationShown[view] = !v.classificationShown[view];
        else if (view == 0) {
            v.telemetryState[0] = !v.telemetryState[0];
            // The state changes even when the dialog does not exist; only showing it needs a
            // handle.
            if (v.telemetryDialog) {
                if (v.telemetryState[0])
                    EngGuiDialogShow(v.telemetryDialog, 0, 0);
                else
                    EngGuiDialogHide(v.telemetryDialog);
            }
        } else {
            // Cycles 0, 1, 2, 0: at 1 both telemetry and name are shown, at 2 the name alone, at 0
            // neither.
            v.telemetryState[1] = (v.telemetryState[1] + 1) % 3;
            if (v.telemetryDialog) {
                if (v.telemetryState[1] == 1)
                    EngGuiDialogShow(v.telemetryDialog, 0, 0);
                else
                    EngGuiDialogHide(v.telemetryDialog);
            }
            if (v.nameDialog) {
                if (v.telemetryState[1] != 0)
                    EngGuiDialogShow(v.nameDialog, 0, 0);
                else
                    EngGuiDialogHide(v.nameDialog);
            }
        }
    }
    // Applied on every call and not only after a key, so the classification follows when the
    // current view changes.
    if (v.classificationDialog) {
        if (v.classificationShown[view])
            EngGuiDialogShow(v.classificationDialog, 0, 0);
        else
            EngGuiDialogHide(v.classificationDialog);
    }
}
