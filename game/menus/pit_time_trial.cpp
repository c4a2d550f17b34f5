// The time-trial pit "time_trial", the pit of a rider testing alone: a panel
// with four tabs (event information, the rider's laps, track information,
// trainers), the buttons to the track, garage, settings, replay and photo,
// the weather line; and the confirmation of leaving, the one way out that
// stores the session's best lap in the profile's lap records.
#include <cmath>
#include <cstdio>

#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/pit.h"
#include "game/ontrack/osc_screens.h"
#include "game/menus/rsu_track.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_event.h"
#include "game/race/race_queries.h"
#include "game/results/exp_results.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "game/shell/time_text.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// Runs the pit screen of a rider alone on the server. Entering opens every dialog of kDialogs and
// shows the panel; its proc offers each message to the shared tab code first and handles only what
// that leaves. The procs share the handles in sDialogs, and the trainer handles are copied to
// gPitTrainerDialogs so that the trainer procs can show one another. Going back leads through the
// exit dialog, which stores the best lap before it changes the screen; leaving the screen then
// closes the dialogs.
int gTimeTrialTab;
PitTrainerDialogs gPitTrainerDialogs;

namespace {

// The values index both kDialogs and sDialogs, so a new dialog needs its enumerator and its row at
// the same position. TT_DIALOGS stays last because it is the count.
enum TimeTrialDialog {
    TT_PANEL,
    TT_EVENT,
    TT_LAPS,
    TT_EXPORT,
    TT_TRACK,
    TT_TRAINER,
    TT_TRAINER_SAVE,
    TT_TRAINER_OVERWRITE,
    TT_TRAINER_ADD,
    TT_EXIT,
    TT_DIALOGS
};

// Rows stand in the order of TimeTrialDialog. The size is fixed by TT_DIALOGS, so a forgotten row
// still compiles and leaves a null name and proc at the end.
const PitDialogRow kDialogs[TT_DIALOGS] = {
    {"testing_pit", PitTimeTrialProc},
    {"idd_eventinfo", PitEventInfoProc},
    {"idd_laps", PitLapsProc},
    {"idd_export_save", ExpExportDialogProc},
    {"idd_track_info_pit", RsuTrackInfoPitProc},
    {"idd_trainer", PitTrainerProc},
    {"idd_trainer_save", PitTrainerSaveProc},
    {"idd_trainer_overwrite", PitTrainerOverwriteProc},
    {"idd_trainer_add", PitTrainerAddProc},
    {"idd_testingexit", PitTestingExitProc},
};

// Same order as tabDialogs in PitTimeTrialProc: position n here is the button of dialog n there.
const char* const kTabs[] = {"ID_EVENTINFO", "ID_LAPS", "ID_TRACKINFO", "ID_TRAINER"};

int sDialogs[TT_DIALOGS];

// Gives 0 when the client has no local slot, so callers can still run their queries with a number.
int LocalNumber()
{
    const RiderSlot* local = CliLocalSlot();
    return local ? local->raceNumber : 0;
}

// A stored record counts only as a finite time above 0: anything else would
// block every later record.
bool StoredRecord(const char* value, float* seconds)
{
    // The parse must succeed before seconds is looked at. A stored 0 or NaN is refused here
    // because PitRecordBestLap keeps any record that is not greater than the new lap, and neither
    // would ever be greater.
    int when = 0;
    return ExpParseLapRecord(value, seconds, &when) && std::isfinite(*seconds) && *seconds > 0.0f;
}

} // namespace

// ---- Screen --------------------------------------------------------------------------------

int PitTimeTrialScreenEnter(int)
{
    PitOpenDialogs(kDialogs, sDialogs, TT_DIALOGS);
    // Copied only after PitOpenDialogs has run, since the handles do not belong to this visit
    // before that.
    gPitTrainerDialogs = {sDialogs[TT_TRAINER], sDialogs[TT_TRAINER_SAVE], sDialogs[TT_TRAINER_OVERWRITE],
                          sDialogs[TT_TRAINER_ADD]};
    return PitTimeTrialShowPanel();
}

int PitTimeTrialScreenUpdate()
{
    return 0;
}

int PitTimeTrialScreenLeave()
{
    PitCloseDialogs(sDialogs, TT_DIALOGS);
    // The copies are dropped together with the dialogs they name, so no closed handle stays behind
    // in the global.
    gPitTrainerDialogs = PitTrainerDialogs{};
    return 0;
}

int PitTimeTrialShowPanel()
{
    EngGuiDialogShow(sDialogs[TT_PANEL], 0, 0);
    return 0;
}

// ---- The panel ------------------------------------------------------------------------------

int PitTimeTrialProc(int dialog, int message, int arg, const char* item)
{
    // Built anew on each message because the handles in sDialogs change with every opening of the
    // screen.
    const int tabDialogs[] = {sDialogs[TT_EVENT], sDialogs[TT_LAPS], sDialogs[TT_TRACK], sDialogs[TT_TRAINER]};
    const PitTabSet tabs = {kTabs, tabDialogs, 4, 2, "testingpit_tab", &gTimeTrialTab};
    // A negative result means the tab code left the message alone; 0 or more is its final answer
    // and ends the handling here.
    if (const int handled = PitTabsMessage(tabs, dialog, message, arg, item); handled >= 0)
        return handled;
    switch (message) {
    case GUI_MSG_DRAW: {
        char line[512];
        PitWeatherLine(line, sizeof line);
        // A bike taken out for breaking the physics is named here until the
        // rider goes out again.
        const char* takenOut = OscTakenOutMessage();
        EngGuiSetItemText(GamDialogItem(dialog, "ID_WEATHER"), takenOut ? takenOut : line);
        return 1;
    }
    // Escape asks the same question as ID_BACK, so neither skips the storing of the best lap.
    case GUI_MSG_ESCAPE:
        EngGuiDialogShow(sDialogs[TT_EXIT], 1, 0);
        return 1;
    case GUI_MSG_CLICK: {
        struct Way {
            const char* item;
            const char* path;
            int arg;
        };
        // Button, screen path and the number handed to that screen. ID_BACK is not in the table
        // because it shows a dialog instead of changing the screen.
        static const Way kWays[] = {{"ID_SETTINGS", "pit/settings", 0},
                                    {"ID_GARAGE", "pit/setup", 0},
                                    {"ID_REPLAY", "replay", 3},
                                    {"ID_START", "mtrack", 1},
                                    {"ID_PHOTO", "pit/photo", 0}};
        if (StrICmp1252(item, "ID_BACK") == 0) {
            EngGuiDialogShow(sDialogs[TT_EXIT], 1, 0);
            return 1;
        }
        for (const Way& w : kWays)
            if (StrICmp1252(item, w.item) == 0) {
                GamScreenGoTo(w.path, w.arg);
                return 1;
            }
        return 0;
    }
    default:
        return 0;
    }
}

int PitEventInfoProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // The event's damage word is 0 with damage on.
        EngGuiSetItemText(GamDialogItem(dialog, "ID_DAMAGE"), gCliServerData.damage ? "Off" : "On");
        // This word reads the other way round from damage: nonzero is on.
        EngGuiSetItemText(GamDialogItem(dialog, "ID_REALISTICWEATHER"), gCliServerData.realisticWeather ? "On" : "Off");
        return 1;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_RESETTRACK") != 0)
            return 0;
        // Alone on the server: no privilege to ask for.
        EngNetClientSendBossMessage(3, nullptr, 0);
        return 1;
    default:
        return 0;
    }
}

// The exports already said under the laps.
static int sExportedSeen = -1;

int PitLapsProc(int dialog, int message, int, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        // Starts the count over for this opening; the draws that follow hand on the same variable,
        // so it carries what was shown from one draw to the next.
        sExportedSeen = -1;
        ExpShowWritten(dialog, &sExportedSeen);
        return 1;
    case GUI_MSG_DRAW: {
        ExpShowWritten(dialog, &sExportedSeen);
        const int number = LocalNumber();
        // Invalid laps look like valid ones here; a lap without a time shows
        // its number and "--" only.
        PitFillLapRows(GamDialogItem(dialog, "ID_LAPSTABLE"), number, RACE_SESSION_PRACTICE, 0, 0);
        LapRecord sectors{};
        // The query returns 0 on success. On failure the ideal time becomes 0 and the "--" below
        // stays in place.
        const float ideal =
            RaceCliGetBestSectors(number, RACE_SESSION_PRACTICE, &sectors) == 0 ? sectors.lapTime : 0.0f;
        char text[TXT_TIME_TEXT_SIZE] = "--";
        if (ideal != 0)
            TxtFormatLapTime(text, ideal);
        EngGuiSetItemText(GamDialogItem(dialog, "ID_IDEALLAPTIME"), text);
        return 1;
    }
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_EXPORT") != 0)
            return 0;
        // The request is filled in before the export dialog is shown, because the show call itself
        // carries none of it.
        gExportRequest.kind = EXPORT_DOC_TEST_ANALYSIS;
        gExportRequest.session = RACE_SESSION_PRACTICE;
        gExportRequest.units = gProfileSettings.units;
        EngGuiDialogShow(sDialogs[TT_EXPORT], 1, 0);
        return 1;
    default:
        return 0;
    }
}

int PitTestingExitProc(int dialog, int message, int, const char* item)
{
    // Enter counts as yes and Escape as no; anything else is returned as unhandled.
    const bool yes = message == GUI_MSG_ENTER || (message == GUI_MSG_CLICK && StrICmp1252(item, "ID_YES") == 0);
    const bool no = message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && StrICmp1252(item, "ID_NO") == 0);
    if (yes) {
        // Runs before the screen changes, as it reads the local slot and the session's laps. Its
        // result is ignored, so a record that cannot be stored does not hold the rider in the pit.
        PitRecordBestLap();
        GamScreenBack();
        return 1;
    }
    if (no) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    return 0;
}

// ---- Lap records ----------------------------------------------------------------------------

int PitRecordBestLap()
{
    const RiderSlot* local = CliLocalSlot();
    if (!local)
        return 0;
    LapRecord best{};
    int lapNumber = 0;
    // No lap, a time that is not finite or a time of 0 or less ends here, before any file is
    // touched.
    if (RaceCliGetBestLap(local->raceNumber, RACE_SESSION_PRACTICE, &best, &lapNumber) != 0 ||
        !std::isfinite(best.lapTime) || !(best.lapTime > 0.0f))
        return 0;
    char records[CAT_PATH_SIZE], section[2 * CAT_NAME_SIZE + 2];
    if (CatFormatPath(records, "%sprofiles\\%s\\records.ini", gGameFolders.userDir, gGameFolders.profileName) != 0)
        return 0;
    const ServerData& d = gCliServerData;
    // Each track and layout pair has its own section: track "a" with layout "b" gives "a/b",
    // without a layout just "a". The precision of 31 also bounds how far each id is read.
    if (d.layoutId[0])
        std::snprintf(section, sizeof section, "%.*s/%.*s", 31, d.trackId, 31, d.layoutId);
    else
        std::snprintf(section, sizeof section, "%.*s", 31, d.trackId);
    // One byte longer than the id field, so a full id still fits with its terminator. The bike id
    // is the key within the section.
    char bike[sizeof local->bikeId + 1];
    StrCopy(bike, sizeof bike, local->bikeId);
    char value[101] = "";
    float stored = 0.0f;
    // Only a strictly faster lap replaces a valid record: with 92.5 stored, another 92.5 returns
    // here and 92.4 goes on to be written. A missing or refused record never blocks.
    if (EngIniReadString(records, section, bike, value, 100) == 0 && StoredRecord(value, &stored) &&
        !(stored > best.lapTime))
        return 0;
    int now = 0;
    EngSysGetTime(&now);
    // Lap time in seconds, a space, then the system time, the form StoredRecord reads back: 92.5
    // is written as "92.500000" followed by the time.
    StrPrintfC(value, sizeof value, "%f %d", static_cast<double>(best.lapTime), now);
    // A failed write is only logged; the caller gets 0 on every path.
    if (EngIniWriteString(records, section, bike, value) != 0) {
        char line[CAT_PATH_SIZE + 64];
        std::snprintf(line, sizeof line, "The lap record could not be written to %s", records);
        EngSysLogWrite(line);
    }
    return 0;
}
