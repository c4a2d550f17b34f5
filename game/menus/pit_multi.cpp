// The race pit "multi_pit": a frame with three tabs, the buttons to the
// track, garage, settings and replay, the live session and weather lines;
// the event information with its session requests; the results with their
// session and view pull-downs routing to the result tables, and their
// export. pit_event.cpp holds what it shares with the other event pits.
#include <cstdio>

#include "engine/core/str.h"
#include "game/menus/showroom.h"
#include "game/menus/menus.h"
#include "game/menus/pit.h"
#include "game/menus/rsu_track.h"
#include "game/ontrack/osc_screens.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_queries.h"
#include "game/results/exp_results.h"
#include "game/shell/dialogs.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// Kept at file level because PitMultiProc starts afresh with each message. It passes the address
// to PitEventTabsMessage together with the tab dialogs in the order info, results, track.
int gPitTab;

namespace {

// The values index both kDialogs and sDialogs, so a new dialog needs its enumerator and its table
// row at the same position. PIT_DIALOGS is the array size and also ViewDialog's answer for "no
// table".
enum PitDialog {
    PIT_FRAME,
    PIT_INFO,
    PIT_RESULTS,
    PIT_EXPORT,
    PIT_TRACK,
    PIT_ENTRIES,
    PIT_GRID,
    PIT_CLASSIFICATION,
    PIT_PRACTICE,
    PIT_ANALYSIS,
    PIT_IDEAL,
    PIT_PENALTIES,
    PIT_EXIT,
    PIT_DIALOGS
};

// Rows are matched to PitDialog by position alone. Two swapped rows would still compile, but each
// name would then open the other's dialog.
const PitDialogRow kDialogs[PIT_DIALOGS] = {
    {"idd_multi_pit", PitMultiProc},
    {"idd_race_info", PitRaceInfoProc},
    {"idd_race_results", PitRaceResultsProc},
    {"idd_export_save", ExpExportDialogProc},
    {"idd_track_info_pit", RsuTrackInfoPitProc},
    {"idd_race_entries", PitRaceEntriesProc},
    {"idd_race_startinggrid", PitStartingGridProc},
    {"idd_race_classification", PitClassificationProc},
    {"idd_race_practice", PitPracticeProc},
    {"idd_race_analysis", PitAnalysisProc},
    {"idd_race_ideallaptime", PitIdealLapProc},
    {"idd_race_penalties", PitPenaltiesProc},
    {"idd_raceexit", PitExitConfirmProc},
};

// Dialog handles by PitDialog index. PitScreenOpen receives the array when the screen is entered,
// and the show, hide and close calls below depend on it.
int sDialogs[PIT_DIALOGS];

// The index is the session number: 0 the entry list, 1 practice, 2 qualifying, 3 warmup, 4 the
// race. The session pull-down is filled from these keys and its choice is matched back against
// them.
const char* const kSessionKeys[] = {"CC_entries", "CC_practice", "CC_qualify", "CC_warmup", "CC_race"};
// The index is the view number of sessions 1 to 3. The order must agree with the arrays in
// ViewDialog and ExportSelection, or a choice would open or export another table.
const char* const kTimedViews[] = {"CC_classification", "CC_analysis", "CC_ideallaptime"};
// The same for session 4, with five views. View 2, the fastest laps, has no dialog of its own and
// uses PIT_PRACTICE.
const char* const kRaceViews[] = {"CC_startinggrid", "CC_classification", "CC_fastestlap", "CC_analysis",
                                  "CC_penalties"};

void Word(const char* key, char* out, int size)
{
    CliText(key, out, size);
}

// The result table of (scope, view, session), PIT_DIALOGS for none.
int ViewDialog(int scope, int view, int session)
{
    // The entry list has the single view 0, and the session is not looked at.
    if (scope == 0)
        return view == 0 ? PIT_ENTRIES : PIT_DIALOGS;
    if (scope != 1)
        return PIT_DIALOGS;
    // The three timed sessions share their tables. For example, scope 1, view 2, session 2 gives
    // PIT_IDEAL, while the same view in session 4 gives PIT_PRACTICE.
    if (session >= 1 && session <= 3) {
        static const int views[] = {PIT_PRACTICE, PIT_ANALYSIS, PIT_IDEAL};
        // The range check comes before the lookup, so a view left over from the longer race list
        // yields no table instead of reading past the array.
        return view >= 0 && view < 3 ? views[view] : PIT_DIALOGS;
    }
    if (session == 4) {
        static const int views[] = {PIT_GRID, PIT_CLASSIFICATION, PIT_PRACTICE, PIT_ANALYSIS, PIT_PENALTIES};
        return view >= 0 && view < 5 ? views[view] : PIT_DIALOGS;
    }
    return PIT_DIALOGS;
}

// The state call fills four values, and the summary alone decides here.
int InWorld()
{
    int summary = 0, result = 0, detail = 0, extra = 0;
    EngNetClientGetState(&summary, &result, &detail, &extra);
    return summary == NET_SUMMARY_IN_WORLD;
}

// Visibility and the enabled state are set independently, so a hidden button also gets its enabled
// state.
void SetButton(int dialog, const char* name, bool shown, bool enabled)
{
    const int item = GamDialogItem(dialog, name);
    if (shown)
        EngGuiShowItem(item);
    else
        EngGuiHideItem(item);
    EngGuiEnableItem(item, enabled ? 1 : 0);
}

// Refreshes the frame's buttons from the live session. A spectator gets the join button and an
// early return; the rules after it apply to riders.
void UpdateButtons(int dialog)
{
    int session = 0, phase = 0;
    RaceCliGetCurrentSession(&session, &phase);
    const bool inWorld = InWorld() != 0;
    if (gLocalClient.spectator) {
        // Joining is closed for the whole of session 4, whatever its phase.
        SetButton(dialog, "ID_JOIN", true, inWorld && session != 4);
        EngGuiHideItem(GamDialogItem(dialog, "ID_TOTRACK"));
        EngGuiHideItem(GamDialogItem(dialog, "ID_GARAGE"));
        return;
    }
    EngGuiHideItem(GamDialogItem(dialog, "ID_JOIN"));
    EngGuiShowItem(GamDialogItem(dialog, "ID_GARAGE"));
    // Starts from the broadest condition; the tests below can only take the permission away, so
    // their order does not matter.
    bool enabled = inWorld && session != 0;
    const RiderSlot* local = CliLocalSlot();
    int status = 0, reason = 0;
    // The status counts only when the lookup returns 0. Without a local slot or a status, the
    // answer above stands.
    if (local && RaceCliGetEntryStatus(local->raceNumber, session, &status, &reason) == 0 &&
        status != RIDER_STATUS_RUNNING)
        enabled = false;
    // A timed session stays open to latecomers until it is complete, unlike the race below.
    if (session >= 1 && session <= 3 && phase == RACE_PHASE_SESSION_COMPLETE)
        enabled = false;
    // From the warmup lap and start sequence to the end of the race the track is closed. In a race
    // phase not listed here the button keeps the result so far.
    if (session == 4 &&
        (phase == RACE_PHASE_RUNNING || phase == RACE_PHASE_START_SEQUENCE || phase == RACE_PHASE_WARMUP_LAP ||
         phase == RACE_PHASE_RACE_OVER || phase == RACE_PHASE_COMPLETE))
        enabled = false;
    SetButton(dialog, "ID_TOTRACK", true, enabled);
}

// Fills the event tab: the shared settings first, then this pit's session lengths from the race
// header.
void FillEventInfo(int dialog)
{
    PitFillEventSettings(dialog);
    RaceEventHeader h{};
    RaceCliGetHeader(&h);
    auto set = [dialog](const char* item, const char* text) { EngGuiSetItemText(GamDialogItem(dialog, item), text); };
    char text[128];
    struct Length {
        const char* item;
        const char* start;
        int minutes;
    };
    char minute[64];
    // Fetched once, before the loop, because all three timed lengths use the same word.
    Word("CC_minute", minute, sizeof minute);
    for (const Length& l : {Length{"ID_PRACTICELENGTH", "ID_PRACTICESTART", h.practiceMinutes},
                            Length{"ID_QUALIFYLENGTH", "ID_QUALIFYSTART", h.qualifyMinutes},
                            Length{"ID_WARMUPLENGTH", "ID_WARMUPSTART", h.warmupMinutes}}) {
        // A length of 0 means the session is not held: it shows a dash and its start button is
        // disabled. A length of 15 shows as "15" followed by the translated minute word.
        if (l.minutes == 0) {
            set(l.item, "-");
            EngGuiEnableItem(GamDialogItem(dialog, l.start), 0);
        } else {
            std::snprintf(text, sizeof text, "%d %s", l.minutes, minute);
            set(l.item, text);
        }
    }
    set("ID_SIGHTINGLAP", h.sightingLap ? "On" : "Off");
    set("ID_WARMUPLAP", h.warmupLap ? "On" : "Off");
    // The race is measured in laps, so it stands outside the loop, but 0 has the same meaning.
    if (h.raceLaps == 0) {
        set("ID_RACELENGTH", "-");
        EngGuiEnableItem(GamDialogItem(dialog, "ID_RACESTART"), 0);
    } else {
        char laps[64];
        // The singular word is used for exactly one lap.
        Word(h.raceLaps == 1 ? "CC_lap" : "CC_laps", laps, sizeof laps);
        std::snprintf(text, sizeof text, "%d %s", h.raceLaps, laps);
        set("ID_RACELENGTH", text);
    }
}

// The selection's texts for the pull-downs.
void SelectionFromCurrent()
{
    int s = 0, phase = 0;
    RaceCliGetCurrentSession(&s, &phase);
    PitResultsSelection& r = gPitResults;
    // Sessions 1 to 4 have result tables. Any other value falls back to the entry list, which
    // needs no session.
    if (s >= 1 && s <= 4) {
        r.scope = 1;
        r.session = s;
        // The race starts on view 1, its classification, because its view 0 is the starting grid.
        // For timed sessions the classification is view 0.
        r.view = s == 4 ? 1 : 0;
    } else {
        r.scope = r.session = r.view = 0;
    }
    // Stores the session as reported, even one that fell back to the entry list, so that the draw
    // handler's comparison sees a change only when the session really changes.
    r.seenSession = s;
}

// Turns the current selection into an export request and opens the save dialog. A selection
// without a document opens nothing.
void ExportSelection()
{
    const PitResultsSelection& r = gPitResults;
    int kind = -1;
    if (r.scope == 0) {
        kind = EXPORT_DOC_ENTRY_LIST;
    } else if (r.session >= 1 && r.session <= 3 && r.view >= 0 && r.view <= 2) {
        // Indexed by view, in the order of kTimedViews.
        static const int kinds[] = {EXPORT_DOC_CLASSIFICATION, EXPORT_DOC_ANALYSIS, EXPORT_DOC_IDEAL_LAP};
        kind = kinds[r.view];
    } else if (r.session == 4 && r.view >= 0 && r.view <= 4) {
        // In the order of kRaceViews. View 2, the fastest laps, exports as the same document kind
        // as a timed classification, just as it shares its table on screen.
        static const int kinds[] = {EXPORT_DOC_STARTING_GRID, EXPORT_DOC_RACE_CLASSIFICATION, EXPORT_DOC_CLASSIFICATION,
                                    EXPORT_DOC_ANALYSIS, EXPORT_DOC_PENALTIES};
        kind = kinds[r.view];
    }
    if (kind < 0)
        return;
    // The request is completed before the dialog is shown, so the dialog never opens on the values
    // of an earlier export.
    gExportRequest.kind = kind;
    gExportRequest.session = r.session;
    gExportRequest.units = gProfileSettings.units;
    EngGuiDialogShow(sDialogs[PIT_EXPORT], 1, 0);
}

} // namespace

// ---- Result views ----------------------------------------------------------------------

int PitShowResultView(int scope, int view, int session)
{
    // A combination without a table is ignored, and the return value is 0 either way.
    const int d = ViewDialog(scope, view, session);
    if (d != PIT_DIALOGS)
        EngGuiDialogShow(sDialogs[d], 0, 0);
    return 0;
}

// Finds the dialog from the selection passed in, so callers must hide with the old values before
// they change them; otherwise the old table would stay on screen.
int PitHideResultView(int scope, int view, int session)
{
    const int d = ViewDialog(scope, view, session);
    if (d != PIT_DIALOGS)
        EngGuiDialogHide(sDialogs[d]);
    return 0;
}

// Rebuilds the session list and then selects by text, because inactive sessions are left out and a
// row's position is therefore not its session number.
int PitFillSessionPull(int dialog, int currentSession, int scope, int session)
{
    const int pull = GamDialogItem(dialog, "ID_PULL");
    EngGuiPullClear(pull);
    char text[128];
    Word(kSessionKeys[0], text, sizeof text);
    EngGuiPullAddItem(pull, text);
    // Stops at the current session, so later ones are not offered. With session 3 current and
    // qualifying inactive, the list reads entries, practice, warmup.
    for (int s = 1; s <= currentSession && s <= 4; ++s) {
        int active = 0;
        if (RaceCliIsSessionActive(s, &active) == 0 && active) {
            Word(kSessionKeys[s], text, sizeof text);
            EngGuiPullAddItem(pull, text);
        }
    }
    // Anything but scope 1 with a session from 1 to 4 selects the entry list, which is always in
    // the list.
    Word(kSessionKeys[scope == 1 && session >= 1 && session <= 4 ? session : 0], text, sizeof text);
    EngGuiPullSelectText(pull, text);
    return 0;
}

int PitFillViewPull(int dialog, int scope, int view, int session)
{
    const int pull = GamDialogItem(dialog, "ID_PULL2");
    EngGuiPullClear(pull);
    // The entry list has no further views, so a row of dashes stands in for a choice.
    if (scope == 0) {
        EngGuiPullAddItem(pull, "--------");
        EngGuiPullSelectText(pull, "--------");
        return 0;
    }
    const char* const* keys = session == 4 ? kRaceViews : kTimedViews;
    // A session outside 1 to 4 gives a count of 0, which leaves the list empty and the keys
    // unread.
    const int count = session == 4 ? 5 : (session >= 1 && session <= 3 ? 3 : 0);
    char text[128], selected[128] = "";
    for (int i = 0; i < count; ++i) {
        Word(keys[i], text, sizeof text);
        EngGuiPullAddItem(pull, text);
        if (i == view)
            StrCopy(selected, sizeof selected, text);
    }
    // The text stays empty when the view is outside the list, and then nothing is selected.
    if (selected[0])
        EngGuiPullSelectText(pull, selected);
    return 0;
}

// ---- Screen --------------------------------------------------------------------------------

int PitMultiScreenEnter(int)
{
    return PitScreenOpen(kDialogs, sDialogs, PIT_DIALOGS, PIT_FRAME);
}

// No work is needed per update: the dialog procedures refresh their contents from the messages
// they receive.
int PitMultiScreenUpdate()
{
    return 0;
}

int PitMultiScreenLeave()
{
    return PitCloseDialogs(sDialogs, PIT_DIALOGS);
}

int PitMultiProc(int dialog, int message, int arg, const char* item)
{
    // Built on each call because the handles are known only once the screen is open. The order is
    // the tab order.
    const int tabDialogs[] = {sDialogs[PIT_INFO], sDialogs[PIT_RESULTS], sDialogs[PIT_TRACK]};
    const int handled =
        PitEventTabsMessage(tabDialogs, "racepit_tab", &gPitTab, sDialogs[PIT_EXIT], dialog, message, arg, item);
    // A negative result means the shared handler did not take the message; what is left goes on to
    // refresh the buttons and lines.
    if (handled >= 0)
        return handled;
    UpdateButtons(dialog);
    char line[512];
    PitSessionLine(line, sizeof line);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_RACEINFO"), line);
    PitWeatherLine(line, sizeof line);
    // A bike taken out for breaking the physics is named here until the
    // rider goes out again.
    const char* takenOut = OscTakenOutMessage();
    EngGuiSetItemText(GamDialogItem(dialog, "ID_WEATHER"), takenOut ? takenOut : line);
    return 1;
}

int PitRaceInfoProc(int dialog, int message, int arg, const char* item)
{
    (void)arg;
    static const char* const kStarts[] = {"ID_PRACTICESTART", "ID_QUALIFYSTART", "ID_WARMUPSTART", "ID_RACESTART"};
    // The event texts are written once on opening and are not refreshed by draw messages here.
    if (message == GUI_MSG_OPEN) {
        FillEventInfo(dialog);
        return 1;
    }
    if (message == GUI_MSG_CLICK)
        for (int s = 0; s < 4; ++s)
            if (StrICmp1252(item, kStarts[s]) == 0) {
                // The buttons are listed in session order from 0, while sessions count from 1: the
                // warmup button has index 2 and requests session 3.
                PitRequestRaceControl(1, s + 1);
                return 1;
            }
    const int handled = PitEventInfoMessage(dialog, message, item);
    // The shared handler's negative "not mine" becomes 0 here.
    return handled >= 0 ? handled : 0;
}

// The exports already said on the results bar.
static int sExportedSeen = -1;

// Keeps gPitResults, the two pull-downs and the visible table in step. Each change follows the
// order hide, change the selection, refill, show.
int PitRaceResultsProc(int dialog, int message, int arg, const char* item)
{
    (void)arg;
    PitResultsSelection& r = gPitResults;
    switch (message) {
    case GUI_MSG_OPEN:
        // Must come first, since both pull-downs are filled from the selection it sets.
        SelectionFromCurrent();
        PitFillSessionPull(dialog, r.seenSession, r.scope, r.session);
        PitFillViewPull(dialog, r.scope, r.view, r.session);
        // The table is not shown during opening; the flag leaves that to a later draw message.
        r.showPending = 1;
        // Forgets what an earlier opening had already announced before the exports are looked at.
        sExportedSeen = -1;
        ExpShowWritten(dialog, &sExportedSeen);
        return 1;
    case GUI_MSG_ACTIVATE:
        PitShowResultView(r.scope, r.view, r.session);
        return 1;
    case GUI_MSG_DEACTIVATE:
        PitHideResultView(r.scope, r.view, r.session);
        return 1;
    case GUI_MSG_DRAW: {
        ExpShowWritten(dialog, &sExportedSeen);
        int s = 0, phase = 0;
        RaceCliGetCurrentSession(&s, &phase);
        // A new session changes what the pull-down may offer. The user's selection is kept as long
        // as its session is still active.
        if (s != r.seenSession) {
            int active = 0;
            // When the selected session is gone, its table is hidden with the old values and the
            // entry list takes its place.
            if (r.scope == 1 && (RaceCliIsSessionActive(r.session, &active) != 0 || !active)) {
                PitHideResultView(r.scope, r.view, r.session);
                r.scope = r.session = r.view = 0;
                PitFillViewPull(dialog, 0, 0, 0);
                PitShowResultView(0, 0, 0);
            }
            PitFillSessionPull(dialog, s, r.scope, r.session);
            r.seenSession = s;
        } else if (r.showPending) {
            // Reached only on a draw without a session change, so a change on the first draw puts
            // the pending table off to the next one.
            PitShowResultView(r.scope, r.view, r.session);
            r.showPending = 0;
        }
        return 1;
    }
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_EXPORT") != 0)
            return 0;
        ExportSelection();
        return 1;
    case GUI_MSG_PULL: {
        char chosen[256] = "", text[128];
        if (StrICmp1252(item, "ID_PULL") == 0) {
            EngGuiPullGetText(GamDialogItem(dialog, "ID_PULL"), chosen);
            // Ends the text within the buffer whatever the call wrote there.
            chosen[sizeof chosen - 1] = '\0';
            PitHideResultView(r.scope, r.view, r.session);
            // The pull-down returns its translated text, so it is compared with the translation of
            // each key. If none matches, the selection stays and the same table is shown again.
            for (int s = 0; s <= 4; ++s) {
                Word(kSessionKeys[s], text, sizeof text);
                if (StrICmp1252(chosen, text) != 0)
                    continue;
                r.scope = s == 0 ? 0 : 1;
                r.session = s;
                // As on opening, the race goes to its classification and not to the grid.
                r.view = s == 4 ? 1 : 0;
                break;
            }
            PitFillViewPull(dialog, r.scope, r.view, r.session);
            PitShowResultView(r.scope, r.view, r.session);
            return 1;
        }
        if (StrICmp1252(item, "ID_PULL2") == 0) {
            EngGuiPullGetText(GamDialogItem(dialog, "ID_PULL2"), chosen);
            chosen[sizeof chosen - 1] = '\0';
            PitHideResultView(r.scope, r.view, r.session);
            // With the entry list selected, the pull-down holds only dashes, so the view is left
            // alone.
            if (r.scope == 1) {
                const char* const* keys = r.session == 4 ? kRaceViews : kTimedViews;
                // The key list and its count must change together: five views for the race, three
                // otherwise.
                const int count = r.session == 4 ? 5 : 3;
                for (int i = 0; i < count; ++i) {
                    Word(keys[i], text, sizeof text);
                    if (StrICmp1252(chosen, text) == 0) {
                        r.view = i;
                        break;
                    }
                }
            }
            PitShowResultView(r.scope, r.view, r.session);
            return 1;
        }
        return 0;
    }
    default:
        return 0;
    }
}
