// The four panels over the replay picture: the target's lap times with the
// lap jump and the black-flag request, the classification, the input bars
// and the rider label. Each reads the recording, or the client's race copy
// while following live, on every draw: nothing is kept between draws.
#include "game/replayui/rpl_panels.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_classify.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/rpl_cameras.h"
#include "game/replayui/rpl_clock.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/settings.h"
#include "game/shell/time_text.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/key_codes.h"

namespace {

constexpr int CLASS_ROWS = 50;
constexpr int TEXT_SIZE = 128;
constexpr int BOSS_BLACK_FLAG = 2;
constexpr int POLL_BLACK_FLAG = 10;
constexpr int POLL_VALUE = 2;
constexpr int POLL_PERCENT = 50;
constexpr uint32_t THROTTLE_COLOUR = 0xff28f032u;
constexpr uint32_t BRAKE_COLOUR = 0xff2800f0u;
constexpr uint32_t REAR_BRAKE_COLOUR = 0xff1e00b4u;

struct SessionInfo {
    int kind; // RaceEventKind; others carry no timing
    int session;
    int state;
    int clockMs;
    int leaderLaps;
    int raceLaps;
};

struct Timing {
    float lastLap, bestLap, raceTime, gap;
    int lapCount, bestLapNumber, position, lapsBehind, status, offTrack, finished;
};

struct ClassRow {
    int raceNumber;
    char name[16];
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
    int slot;
};

// The sprites, the rows the two lists hold (only these panels fill them),
// and what the lap pull-down holds: refilling it on every draw would drop
// its selection and close it under the user's pointer.
struct PanelState {
    int pitSprite;
    int finishSprite;
    int classRows;
    int nameRows;
    uint32_t lapHash; // of the entries' texts, 0 before the first fill
    int lapShown;     // the entry selected, -1 for none
};
PanelState sPanels;

void SetText(int dialog, const char* name, const char* text)
{
    EngGuiSetItemText(GamDialogItem(dialog, name), text);
}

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

void Lookup(const char* key, char* text)
{
    char buffer[2048] = "";
    EngGuiTextLookup(key, buffer);
    buffer[sizeof buffer - 1] = '\0';
    StrCopy(text, TEXT_SIZE, buffer);
}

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

bool Timed(const SessionInfo& s)
{
    return s.kind == RACE_KIND_TESTING_DAY || s.kind == RACE_KIND_RACE_WEEKEND;
}

void ReadSession(SessionInfo* s)
{
    *s = SessionInfo{};
    if (gReplayClock.live) {
        RaceEventHeader header{};
        if (RaceCliGetHeader(&header) == 0)
            s->kind = header.kind;
        RaceCliGetCurrentSession(&s->session, &s->state);
        RaceCliGetSessionElapsed(s->session, &s->clockMs);
        RaceCliGetRaceLaps(s->session, &s->raceLaps);
        int leader = 0;
        if (RaceCliGetClassifiedEntry(s->session, 0, &leader) == 0)
            RaceCliGetLapCount(leader, s->session, &s->leaderLaps);
        return;
    }
    int board = 0;
    RplGetEventKind(&s->kind);
    RplGetSession(&s->session, &s->state, &s->clockMs, &board, &s->leaderLaps, &s->raceLaps);
}

int RecordedTiming(int row, Timing* t)
{
    *t = Timing{};
    if (row < 0)
        return 1;
    return RplGetRiderTiming(row, &t->lastLap, &t->lapCount, &t->bestLap, &t->bestLapNumber, &t->position, &t->raceTime,
                             &t->gap, &t->lapsBehind, &t->status, &t->offTrack, &t->finished);
}

void TargetTiming(const SessionInfo& s, const RiderSlot* target, Timing* t)
{
    *t = Timing{};
    if (!Timed(s) || !target)
        return;
    if (!gReplayClock.live) {
        if (RecordedTiming(target->replayRow, t) != 0)
            *t = Timing{};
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
    if (RaceCliFindClassPosition(target->raceNumber, s.session, &place) == 0 && place >= 0)
        t->position = place + 1;
}

void Number(char* text, int value, bool shown)
{
    if (shown)
        StrPrintfC(text, TEXT_SIZE, "%d", value);
    else
        StrCopy(text, TEXT_SIZE, "--");
}

// One pass over the target's lap marks: hashes their texts, adds them to the
// pull-down when it is given, and finds the lap the playback is in.
uint32_t LapEntries(const SessionInfo& s, const RiderSlot* target, int pull, int* current, char* currentText)
{
    uint32_t hash = 2166136261u;
    *current = -1;
    StrCopy(currentText, TEXT_SIZE, "--");
    int count = 0;
    if (target && target->replayRow >= 0)
        RplCountLapMarks(&count, s.session, target->replayRow);
    int n = 0;
    for (; n < count; ++n) {
        int lapNumber = 0, ms = 0, clock = 0;
        if (RplGetLapMark(n, s.session, target->replayRow, &lapNumber, &ms, &clock) != 0)
            break;
        char time[TEXT_SIZE], text[TEXT_SIZE];
        TxtFormatLapTime(time, static_cast<float>(ms) / 1000.0f);
        StrPrintfC(text, TEXT_SIZE, "%d - %s", lapNumber, time);
        for (const char* c = text; *c; ++c)
            hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
        hash = (hash ^ 0xffu) * 16777619u;
        if (pull)
            EngGuiPullAddItem(pull, text);
        if (clock <= gReplayClock.clockMs) {
            *current = n;
            StrCopy(currentText, TEXT_SIZE, text);
        }
    }
    // Before the first lap starts the list ends in "--", chosen; a pick of it
    // jumps nowhere, as it names no lap mark.
    if (*current < 0) {
        hash = (hash ^ '-') * 16777619u;
        if (pull)
            EngGuiPullAddItem(pull, "--");
        *current = n;
    }
    return hash | 1u;
}

void FillLaps(int dialog, const SessionInfo& s, const RiderSlot* target)
{
    const int pull = GamDialogItem(dialog, "ID_JUMPTOLAP");
    int current = -1;
    char text[TEXT_SIZE];
    const uint32_t hash = LapEntries(s, target, 0, &current, text);
    if (hash != sPanels.lapHash) {
        EngGuiPullClear(pull);
        LapEntries(s, target, pull, &current, text);
        sPanels.lapHash = hash;
        sPanels.lapShown = -1;
    }
    if (current == sPanels.lapShown)
        return;
    EngGuiPullSelectText(pull, text);
    sPanels.lapShown = current;
}

void LapPanelDraw(int dialog)
{
    SessionInfo s{};
    ReadSession(&s);
    const RiderSlot* target = Target();
    Timing t{};
    TargetTiming(s, target, &t);
    char text[TEXT_SIZE];
    TxtFormatLapTime(text, t.lastLap);
    SetText(dialog, "ID_LASTLAP", text);
    TxtFormatLapTime(text, t.bestLap);
    SetText(dialog, "ID_BESTLAP", text);
    const bool timed = Timed(s);
    Number(text, t.lapCount, timed && t.lapCount > 0);
    SetText(dialog, "ID_LASTLAPNUM", text);
    Number(text, t.bestLapNumber, timed && t.bestLap != 0.0f);
    SetText(dialog, "ID_BESTLAPNUM", text);
    Number(text, t.position, timed && t.position > 0);
    SetText(dialog, "ID_POSITION", text);
    FillLaps(dialog, s, timed ? target : nullptr);
    const int flag = GamDialogItem(dialog, "ID_BLACKFLAG");
    if (Ready(target)) {
        StrPrintfC(text, TEXT_SIZE, "%d", target->raceNumber);
        EngGuiSetItemText(flag, text);
        EngGuiShowItem(flag);
    } else
        EngGuiHideItem(flag);
}

void JumpToLap(int n)
{
    const RiderSlot* target = Target();
    SessionInfo s{};
    ReadSession(&s);
    int clock = 0;
    if (!target || target->replayRow < 0 ||
        RplGetLapMark(n, s.session, target->replayRow, nullptr, nullptr, &clock) != 0)
        return;
    gReplayClock.clockMs = clock;
    gReplayClock.remainderMs = 0;
    RplClockStop(&gReplayClock);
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
    int privileges = 0;
    EngNetClientGetPrivileges(&privileges);
    if (privileges > 0)
        EngNetClientSendBossMessage(BOSS_BLACK_FLAG, &raceNumber, 4);
    else
        EngNetClientSendPollCreate(POLL_BLACK_FLAG, POLL_VALUE, POLL_PERCENT, &raceNumber, 4);
}

// The classification's display mode and status text from the session.
int StatusOf(const SessionInfo& s, char* status)
{
    status[0] = '\0';
    const char* key = "";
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

void SessionTexts(int dialog, const SessionInfo& s, int mode)
{
    char text[TEXT_SIZE] = "";
    static const char* const names[] = {"CC_Waiting", "CC_Practice", "CC_Qualify", "CC_Warmup", "CC_Race"};
    if (s.session == RACE_SESSION_WAITING ||
        (s.kind == RACE_KIND_RACE_WEEKEND && s.session >= RACE_SESSION_PRACTICE && s.session <= RACE_SESSION_RACE))
        Lookup(names[s.session], text);
    SetTextShown(dialog, "ID_SESSION", text);
    char status[TEXT_SIZE];
    StatusOf(s, status);
    SetTextShown(dialog, "ID_SESSIONSTATUS", status);
    text[0] = '\0';
    if (mode == 0 || mode == 2)
        TxtFormatClockMs(text, s.clockMs);
    else if (mode == 1) {
        if (s.leaderLaps == s.raceLaps)
            Lookup("CC_finish", text);
        else if (s.leaderLaps + 1 == s.raceLaps)
            Lookup("CC_lastlap", text);
        else {
            char lap[TEXT_SIZE];
            Lookup("CC_lap", lap);
            StrPrintfC(text, TEXT_SIZE, "%s %d / %d", lap, s.leaderLaps + 1, s.raceLaps);
        }
    }
    SetTextShown(dialog, "ID_SESSIONINFO", text);
}

int RecordedRows(ClassRow* rows)
{
    int count = 0;
    for (int i = 0; i < CLI_SLOTS && count < CLASS_ROWS; ++i) {
        const RiderSlot& slot = CliSlots()[i];
        Timing t{};
        if (!slot.inUse || RecordedTiming(slot.replayRow, &t) != 0 || t.position == 0)
            continue;
        ClassRow& r = rows[count++];
        r = ClassRow{};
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
    std::stable_sort(rows, rows + count, [](const ClassRow& a, const ClassRow& b) { return a.position < b.position; });
    return count;
}

int LiveRows(const SessionInfo& s, int mode, ClassRow* rows)
{
    int entries = 0;
    RaceCliGetEntryCount(&entries);
    int count = 0;
    for (int i = 0; i < entries && count < CLASS_ROWS; ++i) {
        int raceNumber = 0;
        char name[RACE_NAME_SIZE] = "", bike[RACE_BIKE_SIZE] = "", shortName[RACE_BIKE_SHORT_SIZE] = "",
             category[RACE_CATEGORY_SIZE] = "";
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
            if (RaceCliGetBestLapGap(raceNumber, s.session, 0, &r.gap) != 0)
                r.gap = 0.0f;
        } else {
            int laps = 0;
            RaceCliGetRaceTime(raceNumber, s.session, &r.raceTime, &laps);
            if (i > 0 && RaceCliGetRaceGap(raceNumber, s.session, 0, &r.gap, &r.lapsBehind) != 0)
                r.gap = 0.0f, r.lapsBehind = 0;
        }
        int reason = 0;
        RaceCliGetEntryStatus(raceNumber, s.session, &r.status, &reason);
        RaceCliIsEntryOffTrack(raceNumber, &r.offTrack);
        RaceCliIsEntryFinished(raceNumber, s.session, &r.finished);
        r.slot = PitFindRiderSlot(raceNumber);
    }
    return count;
}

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
        StrCopy(text, TEXT_SIZE, status[r.status]);
    else if (index == 0)
        return;
    else if (r.lapsBehind != 0)
        StrPrintfC(text, TEXT_SIZE, "+%d L", r.lapsBehind);
    else if (r.gap > 0.0f)
        TxtFormatGap(text, r.gap);
}

void ClassificationDraw(int dialog)
{
    SessionInfo s{};
    ReadSession(&s);
    if (!Timed(s)) {
        EngGuiDialogHide(dialog);
        return;
    }
    char status[TEXT_SIZE];
    const int mode = StatusOf(s, status);
    SessionTexts(dialog, s, mode);
    ClassRow rows[CLASS_ROWS];
    int count = 0;
    if (s.session != 0)
        count = gReplayClock.live ? LiveRows(s, mode, rows) : RecordedRows(rows);
    const int list = GamDialogItem(dialog, "ID_LIST");
    for (int i = 0; i < count; ++i) {
        const ClassRow& r = rows[i];
        // Rows are rewritten in place, so that a selection survives the draw.
        int row = i;
        if (i >= sPanels.classRows && EngGuiListAddRow(list, &row, "") == 0)
            sPanels.classRows = i + 1;
        char text[TEXT_SIZE];
        StrPrintfC(text, TEXT_SIZE, "%d", i + 1);
        EngGuiListSetCellText(list, row, 0, text);
        StrPrintfC(text, TEXT_SIZE, "%d", r.raceNumber);
        EngGuiListSetCellText(list, row, 1, text);
        const RiderSlot* slot = r.slot >= 0 && r.slot < CLI_SLOTS ? &CliSlots()[r.slot] : nullptr;
        EngGuiListSetCellImage(list, row, 2, slot && slot->teamLogo >= 0 ? slot->teamLogo : 0);
        EngGuiListSetCellText(list, row, 3, r.name);
        ResultCell(r, i, mode, text);
        EngGuiListSetCellText(list, row, 4, text);
        int image = 0;
        if (mode == 0 && r.offTrack)
            image = sPanels.pitSprite;
        else if (r.finished)
            image = sPanels.finishSprite;
        EngGuiListSetCellImage(list, row, 5, image);
        EngGuiListSetRowData(list, row, r.slot);
    }
    EngGuiListTruncate(list, count);
    if (sPanels.classRows > count)
        sPanels.classRows = count;
}

void TelemetryDraw(int dialog)
{
    const RiderSlot* target = Target();
    float speed = -1.0f;
    int gear = -1;
    if (target && RplHasSample(target)) {
        speed = target->telemetry.speed;
        gear = target->telemetry.gear;
    }
    const bool mph = gProfileSettings.units == 1 || gProfileSettings.units == 2;
    char text[TEXT_SIZE];
    if (speed < 0.0f)
        StrCopy(text, TEXT_SIZE, "---");
    else
        StrPrintfC(text, TEXT_SIZE, "%d", static_cast<int>(speed * (mph ? 2.23694f : 3.6f)));
    SetText(dialog, "ID_SPEED", text);
    SetText(dialog, "ID_SPEEDLABEL", mph ? "mph" : "km/h");
    if (gear < 0)
        text[0] = '\0';
    else if (gear == 0)
        StrCopy(text, TEXT_SIZE, "N");
    else
        StrPrintfC(text, TEXT_SIZE, "%d", gear);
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
        EngDrwRectFilled(x1, y1, x1 + Input(0) * (x2 - x1), y2, static_cast<int>(THROTTLE_COLOUR));
        return 1;
    }
    // The brakes fill from the right, towards the throttle.
    const float brake = Input(front ? 1 : 2);
    EngDrwRectFilled(x2 - brake * (x2 - x1), y1, x2, y2, static_cast<int>(front ? BRAKE_COLOUR : REAR_BRAKE_COLOUR));
    return 0;
}

void NameDraw(int dialog)
{
    const RiderSlot* target = Target();
    int position = 0, raceNumber = -1;
    char name[RPL_NAME_SIZE] = "--";
    int trackState = 0;
    if (target && !gReplayClock.live && target->replayRow >= 0)
        RplGetRiderValue(target->replayRow, &trackState);
    else if (target && gReplayClock.live)
        trackState = RplHasSample(target);
    if (target && trackState != 0) {
        char names[8][RPL_NAME_SIZE] = {};
        raceNumber = target->raceNumber;
        if (target->replayRow >= 0 && RplGetRiderNames(target->replayRow, &raceNumber, names) == 0) {
            names[0][RPL_NAME_SIZE - 1] = '\0';
            StrCopy(name, sizeof name, names[0]);
        }
        if (gReplayClock.live) {
            SessionInfo s{};
            ReadSession(&s);
            int place = -1;
            if (RaceCliFindClassPosition(target->raceNumber, s.session, &place) == 0 && place >= 0)
                position = place + 1;
        } else {
            Timing t{};
            RecordedTiming(target->replayRow, &t);
            position = t.position;
        }
    }
    const int list = GamDialogItem(dialog, "ID_NAME");
    int row = 0;
    if (sPanels.nameRows < 1 && EngGuiListAddRow(list, &row, "") == 0)
        sPanels.nameRows = 1;
    char text[TEXT_SIZE] = "";
    if (position != 0)
        StrPrintfC(text, TEXT_SIZE, "%d", position);
    EngGuiListSetCellText(list, row, 0, text);
    text[0] = '\0';
    if (raceNumber >= 0)
        StrPrintfC(text, TEXT_SIZE, "%d", raceNumber);
    EngGuiListSetCellText(list, row, 1, text);
    EngGuiListSetCellText(list, row, 2, name);
}

} // namespace

int RplLapPanelProc(int dialog, int message, int arg, const char* item)
{
    if (message == GUI_MSG_OPEN) {
        sPanels.lapHash = 0;
        sPanels.lapShown = -1;
    }
    if (message == GUI_MSG_DRAW) {
        LapPanelDraw(dialog);
        return 0;
    }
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

int RplClassificationProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        sPanels.pitSprite = sPanels.finishSprite = sPanels.classRows = 0;
        EngSprLoad(&sPanels.pitSprite, "ui\\pit.tga");
        EngSprLoad(&sPanels.finishSprite, "ui\\finish.tga");
        gReplayView.classificationShown[0] = 1;
        gReplayView.classificationShown[1] = 0;
        return 1;
    case GUI_MSG_CLOSE:
        for (int* sprite : {&sPanels.pitSprite, &sPanels.finishSprite}) {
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

int RplTelemetryProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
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
    if (message == GUI_MSG_OPEN)
        sPanels.nameRows = 0;
    if (message == GUI_MSG_DRAW)
        NameDraw(dialog);
    return 0;
}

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
            if (v.telemetryDialog) {
                if (v.telemetryState[0])
                    EngGuiDialogShow(v.telemetryDialog, 0, 0);
                else
                    EngGuiDialogHide(v.telemetryDialog);
            }
        } else {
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
    if (v.classificationDialog) {
        if (v.classificationShown[view])
            EngGuiDialogShow(v.classificationDialog, 0, 0);
        else
            EngGuiDialogHide(v.classificationDialog);
    }
}
