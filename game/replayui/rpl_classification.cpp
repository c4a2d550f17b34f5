// The classification over the replay picture: the session, its state and
// clock, and the riders in order with their times or gaps, read from the
// recording or, while following live, from the client's race copy. A click
// on a row follows that rider.
#include "game/replayui/rpl_panels.h"

#include <algorithm>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_classify.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/rpl_clock.h"
#include "game/replayui/rpl_panel_session.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/dialogs.h"
#include "game/shell/time_text.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

// Each draw message rebuilds the rows from scratch: the session is read, StatusOf turns it into a
// display mode, and either RecordedRows or LiveRows fills the same ClassRow array, which is then
// written over the list's existing rows. The mode decides whether the result column holds lap
// times or race gaps. Every row written carries its rider slot as row data, and the select message
// reads that back to change the followed target. The open message has to come first, as it loads
// the sprites and zeroes the row count that later draws rely on.
constexpr int CLASS_ROWS = 50;

// The sprites and the rows the list holds (only this panel fills it): rows
// are rewritten in place.
struct {
    int pitSprite;
    int finishSprite;
    // How many rows the list control already has. Drawing adds a row only past this count, so it
    // must match the control after every add and truncate.
    int classRows;
} sClass;

struct ClassRow {
    int raceNumber;
    char name[16];
    // Recorded positions are used for sorting, while live rows hold a count from 0. The number on
    // screen comes from the row's place in the array, not from here.
    int position;
    float bestLap;
    int bestLapNumber;
    float lastLap;
    int lapCount;
    float raceTime;
    float gap;
    int lapsBehind;
    int status;
    int offTrack;
    int finished;
    // May lie outside the slot table when no rider matches, so it is range checked wherever it is
    // used.
    int slot;
};

// An item that shows only while it has something to say.
void SetTextShown(int dialog, const char* name, const char* text)
{
    const int item = GamDialogItem(dialog, name);
    EngGuiSetItemText(item, text);
    if (text[0])
        EngGuiShowItem(item);
    else
        EngGuiHideItem(item);
}

// No size is passed, so text must have room for RPL_PANEL_TEXT_SIZE characters.
void Lookup(const char* key, char* text)
{
    char buffer[2048] = "";
    EngGuiTextLookup(key, buffer);
    buffer[sizeof buffer - 1] = '\0';
    StrCopy(text, RPL_PANEL_TEXT_SIZE, buffer);
}

// The classification's display mode and status text from the session.
int StatusOf(const RplPanelSession& s, char* status)
{
    status[0] = '\0';
    const char* key = "";
    // Mode 0 shows the clock and lap times, 1 the lap count and race gaps, 2 the clock and race
    // gaps, and -1 race gaps with no session info. A race state that is not in the table keeps
    // mode 0 and an empty status.
    int mode = 0;
    if (s.kind == RACE_KIND_RACE_WEEKEND && s.session >= RACE_SESSION_PRACTICE && s.session <= RACE_SESSION_WARMUP)
        key = s.state == RACE_PHASE_RUNNING            ? "CC_InProgress"
              : s.state == RACE_PHASE_SESSION_COMPLETE ? "CC_Complete"
                                                       : "";
    else if (s.kind == RACE_KIND_RACE_WEEKEND && s.session == RACE_SESSION_RACE) {
        // clang-format off
        const struct { int state; const char* key; int mode; } table[] = {
            {RACE_PHASE_PRE_START, "CC_PreStart", 2}, {RACE_PHASE_RUNNING, "CC_InProgress", 1},
            {RACE_PHASE_START_SEQUENCE, "CC_StartSequence", -1}, {RACE_PHASE_SIGHTING_LAP, "CC_SightingLap", 2},
            {RACE_PHASE_RACE_OVER, "CC_RaceOver", 2}, {RACE_PHASE_COMPLETE, "CC_Complete", 2},
        };
        // clang-format on
        for (const auto& row : table)
            if (s.state == row.state) {
                key = row.key;
                mode = row.mode;
            }
    }
    if (key[0])
        Lookup(key, status);
    return mode;
}

void SessionTexts(int dialog, const RplPanelSession& s, int mode)
{
    char text[RPL_PANEL_TEXT_SIZE] = "";
    // Indexed directly by the session number, so the order must follow the RACE_SESSION values;
    // the condition below keeps other sessions away from the array.
    static const char* const names[] = {"CC_Waiting", "CC_Practice", "CC_Qualify", "CC_Warmup", "CC_Race"};
    if (s.session == RACE_SESSION_WAITING ||
        (s.kind == RACE_KIND_RACE_WEEKEND && s.session >= RACE_SESSION_PRACTICE && s.session <= RACE_SESSION_RACE))
        Lookup(names[s.session], text);
    SetTextShown(dialog, "ID_SESSION", text);
    char status[RPL_PANEL_TEXT_SIZE];
    // Called for the text alone; the mode was already worked out by the caller.
    StatusOf(s, status);
    SetTextShown(dialog, "ID_SESSIONSTATUS", status);
    text[0] = '\0';
    if (mode == 0 || mode == 2)
        TxtFormatClockMs(text, s.clockMs);
    else if (mode == 1) {
        // leaderLaps counts completed laps. In a 10 lap race, 3 shows lap 4 / 10, 9 shows the last
        // lap text and 10 the finish text.
        if (s.leaderLaps == s.raceLaps)
            Lookup("CC_finish", text);
        else if (s.leaderLaps + 1 == s.raceLaps)
            Lookup("CC_lastlap", text);
        else {
            char lap[RPL_PANEL_TEXT_SIZE];
            Lookup("CC_lap", lap);
            StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "%s %d / %d", lap, s.leaderLaps + 1, s.raceLaps);
        }
    }
    SetTextShown(dialog, "ID_SESSIONINFO", text);
}

int RecordedRows(ClassRow* rows)
{
    int count = 0;
    for (int i = 0; i < CLI_SLOTS && count < CLASS_ROWS; ++i) {
        const RiderSlot& slot = CliSlots()[i];
        RplRiderTiming t{};
        // A position of 0 means the rider is not classified at this point and gets no row.
        if (!slot.inUse || RplRecordedTiming(slot.replayRow, &t) != 0 || t.position == 0)
            continue;
        ClassRow& r = rows[count++];
        r = ClassRow{};
        // The slot's own number stands in when the recording gives no names for the rider, and the
        // name then stays empty.
        int raceNumber = slot.raceNumber;
        char names[8][RPL_NAME_SIZE] = {};
        if (RplGetRiderNames(slot.replayRow, &raceNumber, names) == 0) {
            names[0][RPL_NAME_SIZE - 1] = '\0';
            StrCopy(r.name, sizeof r.name, names[0]);
        }
        r.raceNumber = raceNumber;
        r.position = t.position;
        r.bestLap = t.bestLap;
        r.bestLapNumber = t.bestLapNumber;
        r.lastLap = t.lastLap;
        r.lapCount = t.lapCount;
        r.raceTime = t.raceTime;
        r.gap = t.gap;
        r.lapsBehind = t.lapsBehind;
        r.status = t.status;
        r.offTrack = t.offTrack;
        r.finished = t.finished;
        r.slot = i;
    }
    // Rows were gathered in slot order. The stable sort keeps that order between riders with equal
    // positions, so they don't swap places from one draw to the next.
    std::stable_sort(rows, rows + count, [](const ClassRow& a, const ClassRow& b) { return a.position < b.position; });
    return count;
}

int LiveRows(const RplPanelSession& s, int mode, ClassRow* rows)
{
    // Stays 0 if the count can't be read, which gives an empty list.
    int entries = 0;
    RaceCliGetEntryCount(&entries);
    int count = 0;
    for (int i = 0; i < entries && count < CLASS_ROWS; ++i) {
        int raceNumber = 0;
        char name[RACE_NAME_SIZE] = "", bike[RACE_BIKE_SIZE] = "", shortName[RACE_BIKE_SHORT_SIZE] = "",
             category[RACE_CATEGORY_SIZE] = "";
        // Entries are requested by classified place, so these rows need no sorting. The first one
        // that can't be read ends the list, leaving no gap in the places.
        if (RaceCliGetClassifiedEntry(s.session, i, &raceNumber) != 0 ||
            RaceCliGetEntryInfo(raceNumber, name, bike, shortName, category) != 0)
            break;
        ClassRow& r = rows[count++];
        r = ClassRow{};
        r.raceNumber = raceNumber;
        name[sizeof name - 1] = '\0';
        StrCopy(r.name, sizeof r.name, name);
        r.position = i;
        if (mode == 0) {
            LapRecord lap{};
            if (RaceCliGetBestLap(raceNumber, s.session, &lap, &r.bestLapNumber) == 0)
                r.bestLap = lap.lapTime;
            // A failed query may have written part of its result, so the gap goes back to 0, which
            // ResultCell shows as blank.
            if (RaceCliGetBestLapGap(raceNumber, s.session, 0, &r.gap) != 0)
                r.gap = 0.0f;
        } else {
            int laps = 0;
            RaceCliGetRaceTime(raceNumber, s.session, &r.raceTime, &laps);
            // The leader has no one to be behind, so the query is skipped and both values keep
            // their zeros from the row's initialisation.
            if (i > 0 && RaceCliGetRaceGap(raceNumber, s.session, 0, &r.gap, &r.lapsBehind) != 0)
                r.gap = 0.0f, r.lapsBehind = 0;
        }
        int reason = 0;
        RaceCliGetEntryStatus(raceNumber, s.session, &r.status, &reason);
        RaceCliIsEntryOffTrack(raceNumber, &r.offTrack);
        RaceCliIsEntryFinished(raceNumber, s.session, &r.finished);
        // Live entries are known by race number only; the slot is needed for the team logo and for
        // following the rider on a click.
        r.slot = PitFindRiderSlot(raceNumber);
    }
    return count;
}

// In mode 0 the first row shows its best lap and the others their gap to it. Otherwise a status
// comes before everything, even for the leader, then laps behind, then the time gap: 2 laps behind
// with a gap of 35 seconds reads "+2 L". Zero or negative times leave the cell blank.
void ResultCell(const ClassRow& r, int index, int mode, char* text)
{
    text[0] = '\0';
    if (mode == 0) {
        if (index == 0 && r.bestLap > 0.0f)
            TxtFormatLapTime(text, r.bestLap);
        else if (index > 0 && r.gap > 0.0f)
            TxtFormatGap(text, r.gap);
        return;
    }
    static const char* const status[] = {"", "DNS", "RET", "DSQ"};
    if (r.status >= 1 && r.status <= 3)
        StrCopy(text, RPL_PANEL_TEXT_SIZE, status[r.status]);
    else if (index == 0)
        return;
    else if (r.lapsBehind != 0)
        StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "+%d L", r.lapsBehind);
    else if (r.gap > 0.0f)
        TxtFormatGap(text, r.gap);
}

void ClassificationDraw(int dialog)
{
    RplPanelSession s{};
    RplReadPanelSession(&s);
    if (!RplTimedSession(s)) {
        EngGuiDialogHide(dialog);
        return;
    }
    char status[RPL_PANEL_TEXT_SIZE];
    const int mode = StatusOf(s, status);
    SessionTexts(dialog, s, mode);
    ClassRow rows[CLASS_ROWS];
    int count = 0;
    // Session 0 collects no rows, and the truncate at the end then empties the list.
    if (s.session != 0)
        count = gReplayClock.live ? LiveRows(s, mode, rows) : RecordedRows(rows);
    const int list = GamDialogItem(dialog, "ID_LIST");
    for (int i = 0; i < count; ++i) {
        const ClassRow& r = rows[i];
        // Rows are rewritten in place, so that a selection survives the draw.
        int row = i;
        // With 20 rows in the list and 22 riders, only rows 20 and 21 are added. If adding fails
        // the count is not raised, so the next draw tries again.
        if (i >= sClass.classRows && EngGuiListAddRow(list, &row, "") == 0)
            sClass.classRows = i + 1;
        char text[RPL_PANEL_TEXT_SIZE];
        StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "%d", i + 1);
        EngGuiListSetCellText(list, row, 0, text);
        StrPrintfC(text, RPL_PANEL_TEXT_SIZE, "%d", r.raceNumber);
        EngGuiListSetCellText(list, row, 1, text);
        const RiderSlot* slot = r.slot >= 0 && r.slot < CLI_SLOTS ? &CliSlots()[r.slot] : nullptr;
        EngGuiListSetCellImage(list, row, 2, slot && slot->teamLogo >= 0 ? slot->teamLogo : 0);
        EngGuiListSetCellText(list, row, 3, r.name);
        ResultCell(r, i, mode, text);
        EngGuiListSetCellText(list, row, 4, text);
        int image = 0;
        // The pit image is limited to mode 0, where it takes precedence over the finish image; in
        // the other modes being off track shows nothing.
        if (mode == 0 && r.offTrack)
            image = sClass.pitSprite;
        else if (r.finished)
            image = sClass.finishSprite;
        EngGuiListSetCellImage(list, row, 5, image);
        EngGuiListSetRowData(list, row, r.slot);
    }
    EngGuiListTruncate(list, count);
    // Without this, a list that shrinks and later grows would write into rows the truncate has
    // removed instead of adding them.
    if (sClass.classRows > count)
        sClass.classRows = count;
}

} // namespace

int RplClassificationProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // Zeroed before loading, so that a sprite that fails to load can be told apart at close;
        // the row count starts again with the newly opened list.
        sClass.pitSprite = sClass.finishSprite = sClass.classRows = 0;
        EngSprLoad(&sClass.pitSprite, "ui\\pit.tga");
        EngSprLoad(&sClass.finishSprite, "ui\\finish.tga");
        gReplayView.classificationShown[0] = 1;
        gReplayView.classificationShown[1] = 0;
        return 1;
    case GUI_MSG_CLOSE:
        for (int* sprite : {&sClass.pitSprite, &sClass.finishSprite}) {
            if (*sprite)
                EngSprRelease(*sprite);
            *sprite = 0;
        }
        return 1;
    case GUI_MSG_DRAW:
        ClassificationDraw(dialog);
        return 1;
    case GUI_MSG_LIST_SELECT:
        if (StrICmp1252(item, "ID_LIST") != 0)
            return 0;
        if (arg == 1) {
            const int list = GamDialogItem(dialog, "ID_LIST");
            // Both start at -1, so an empty selection or unreadable row data leaves the followed
            // rider unchanged. The slot's range is checked because rows without a matching rider
            // can be clicked too.
            int row = -1, slot = -1;
            EngGuiListGetSelection(list, &row);
            if (row >= 0 && EngGuiListGetRowData(list, row, &slot) == 0 && slot >= 0 && slot < CLI_SLOTS)
                gReplayView.targetSlot = slot;
        }
        return 1;
    default:
        return 0;
    }
}
