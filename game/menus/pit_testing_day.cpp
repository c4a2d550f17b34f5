// The testing-day pit "testingday_pit": the pit of an event held as a
// testing day on a server. A panel with three tabs (event information with
// the track reset and administration, results in three views, track
// information), the conditions line and the buttons to the track, garage,
// settings and replay, or for a spectator the way to join as a rider. The
// result views are the race pit's tables over the testing day's one
// session, drawn into the same layouts: the two pits are never open together.
#include <cstdio>

#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/pit.h"
#include "game/menus/rsu_track.h"
#include "game/ontrack/osc_screens.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_queries.h"
#include "game/results/exp_results.h"
#include "game/shell/dialogs.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

int gTestingDayTab;
int gTestingDayView;

namespace {

// The one session a testing day runs.
constexpr int kSession = 1;

enum TestingDayDialog {
    TD_PANEL,
    TD_INFO,
    TD_RESULTS,
    TD_EXPORT,
    TD_TRACK,
    TD_PRACTICE,
    TD_ANALYSIS,
    TD_IDEAL,
    TD_EXIT,
    TD_DIALOGS
};

const PitDialogRow kDialogs[TD_DIALOGS] = {
    {"idd_testingday_pit", PitTestingDayProc},
    {"idd_testingday_info", PitTestingDayInfoProc},
    {"idd_testingday_results", PitTestingDayResultsProc},
    {"idd_export_save", ExpExportDialogProc},
    {"idd_track_info_pit", RsuTrackInfoPitProc},
    {"idd_race_practice", PitTestingDayPracticeProc},
    {"idd_race_analysis", PitTestingDayAnalysisProc},
    {"idd_race_ideallaptime", PitTestingDayIdealLapProc},
    {"idd_raceexit", PitExitConfirmProc},
};

const char* const kViewKeys[] = {"CC_classification", "CC_analysis", "CC_ideallaptime"};
const int kViewDialogs[] = {TD_PRACTICE, TD_ANALYSIS, TD_IDEAL};

int sDialogs[TD_DIALOGS];

void SetShown(int dialog, const char* name, bool shown)
{
    const int item = GamDialogItem(dialog, name);
    if (shown)
        EngGuiShowItem(item);
    else
        EngGuiHideItem(item);
}

// A spectator is offered the join only; a rider the garage, and the track
// once the world is built and the day's session has begun.
void UpdateButtons(int dialog)
{
    if (gLocalClient.spectator) {
        SetShown(dialog, "ID_JOIN", true);
        SetShown(dialog, "ID_TOTRACK", false);
        SetShown(dialog, "ID_GARAGE", false);
        return;
    }
    SetShown(dialog, "ID_JOIN", false);
    SetShown(dialog, "ID_TOTRACK", true);
    SetShown(dialog, "ID_GARAGE", true);
    int summary = 0, result = 0, detail = 0, extra = 0;
    EngNetClientGetState(&summary, &result, &detail, &extra);
    int session = 0, phase = 0;
    RaceCliGetCurrentSession(&session, &phase);
    EngGuiEnableItem(GamDialogItem(dialog, "ID_TOTRACK"), summary == NET_SUMMARY_IN_WORLD && session != 0 ? 1 : 0);
}

void Export()
{
    static const int kKinds[] = {EXPORT_DOC_CLASSIFICATION, EXPORT_DOC_ANALYSIS, EXPORT_DOC_IDEAL_LAP};
    if (gTestingDayView < 0 || gTestingDayView > 2)
        return;
    gExportRequest.kind = kKinds[gTestingDayView];
    gExportRequest.session = kSession;
    gExportRequest.units = gProfileSettings.units;
    EngGuiDialogShow(sDialogs[TD_EXPORT], 1, 0);
}

} // namespace

// ---- Screen --------------------------------------------------------------------------------

int PitTestingDayScreenEnter(int)
{
    return PitScreenOpen(kDialogs, sDialogs, TD_DIALOGS, TD_PANEL);
}

int PitTestingDayScreenUpdate()
{
    return 0;
}

int PitTestingDayScreenLeave()
{
    return PitCloseDialogs(sDialogs, TD_DIALOGS);
}

int PitTestingDayShowView(int view)
{
    if (view >= 0 && view <= 2)
        EngGuiDialogShow(sDialogs[kViewDialogs[view]], 0, 0);
    return 0;
}

int PitTestingDayHideView(int view)
{
    if (view >= 0 && view <= 2)
        EngGuiDialogHide(sDialogs[kViewDialogs[view]]);
    return 0;
}

// ---- The panel ------------------------------------------------------------------------------

int PitTestingDayProc(int dialog, int message, int arg, const char* item)
{
    const int tabDialogs[] = {sDialogs[TD_INFO], sDialogs[TD_RESULTS], sDialogs[TD_TRACK]};
    const int handled = PitEventTabsMessage(tabDialogs, "testingdaypit_tab", &gTestingDayTab, sDialogs[TD_EXIT], dialog,
                                            message, arg, item);
    if (handled >= 0)
        return handled;
    UpdateButtons(dialog);
    char line[512];
    PitWeatherLine(line, sizeof line);
    // A bike taken out for breaking the physics is named here until the
    // rider goes out again.
    const char* takenOut = OscTakenOutMessage();
    EngGuiSetItemText(GamDialogItem(dialog, "ID_WEATHER"), takenOut ? takenOut : line);
    return 1;
}

int PitTestingDayInfoProc(int dialog, int message, int, const char* item)
{
    if (message == GUI_MSG_OPEN) {
        PitFillEventSettings(dialog);
        return 1;
    }
    const int handled = PitEventInfoMessage(dialog, message, item);
    return handled >= 0 ? handled : 0;
}

// The exports already said on the results bar.
static int sExportedSeen = -1;

int PitTestingDayResultsProc(int dialog, int message, int, const char* item)
{
    char text[128];
    switch (message) {
    case GUI_MSG_DRAW:
        ExpShowWritten(dialog, &sExportedSeen);
        return 1;
    case GUI_MSG_OPEN: {
        sExportedSeen = -1;
        ExpShowWritten(dialog, &sExportedSeen);
        gTestingDayView = 0;
        const int pull = GamDialogItem(dialog, "ID_PULL");
        EngGuiPullClear(pull);
        for (const char* key : kViewKeys) {
            CliText(key, text, sizeof text);
            EngGuiPullAddItem(pull, text);
        }
        CliText(kViewKeys[0], text, sizeof text);
        EngGuiPullSelectText(pull, text);
        return 1;
    }
    case GUI_MSG_ACTIVATE:
        PitTestingDayShowView(gTestingDayView);
        return 1;
    case GUI_MSG_DEACTIVATE:
        PitTestingDayHideView(gTestingDayView);
        return 1;
    case GUI_MSG_PULL: {
        if (StrICmp1252(item, "ID_PULL") != 0)
            return 0;
        char chosen[256] = "";
        EngGuiPullGetText(GamDialogItem(dialog, "ID_PULL"), chosen);
        chosen[sizeof chosen - 1] = '\0';
        PitTestingDayHideView(gTestingDayView);
        for (int v = 0; v < 3; ++v) {
            CliText(kViewKeys[v], text, sizeof text);
            if (StrICmp1252(chosen, text) == 0)
                gTestingDayView = v;
        }
        PitTestingDayShowView(gTestingDayView);
        return 1;
    }
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_EXPORT") != 0)
            return 0;
        Export();
        return 1;
    default:
        return 0;
    }
}

// ---- Result views ----------------------------------------------------------------------------

int PitTestingDayPracticeProc(int dialog, int message, int, const char*)
{
    if (message != GUI_MSG_DRAW)
        return 0;
    // Off the track means in the pit all day long, not only while timed.
    PitFillStandings(dialog, kSession, 1);
    return 1;
}

int PitTestingDayAnalysisProc(int dialog, int message, int arg, const char* item)
{
    if (message == GUI_MSG_DRAW) {
        PitFillAnalysis(dialog, kSession);
        return 1;
    }
    // Opening and spinning select the entry as the race pit does.
    return PitAnalysisProc(dialog, message, arg, item);
}

int PitTestingDayIdealLapProc(int dialog, int message, int, const char*)
{
    if (message != GUI_MSG_DRAW)
        return 0;
    PitFillIdealLaps(dialog, kSession);
    return 1;
}
