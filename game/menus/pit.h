// The race pit of an event ("multi_pit"): its frame with tabs, buttons,
// session and weather lines, the event information, the results with their
// pull-downs and export, and the seven result tables the results route to.
// Everything is read from the client's race copy and server data on every
// draw; only the results' selection is kept.
#pragma once

#include "game/shell/dialogs.h"

// The results dialog's selection, shared with the result tables.
struct PitResultsSelection {
    int scope;   // 0 the entry list, 1 a session
    int session; // 1 practice, 2 qualify, 3 warm-up, 4 race; 0 with scope 0
    int view;    // index in the view pull-down
    int seenSession;
    int showPending;
};
extern PitResultsSelection gPitResults;
// 0 event information, 1 results, 2 track information.
extern int gPitTab;
// Entry slot (0-based, entry order) whose laps the analysis shows.
extern int gPitAnalysisEntry;

// ---- Result tables ---------------------------------------------------------------

// 1 when the entry's rider is here: the local rider (not spectating) or a
// listed client riding that number.
int PitIsEntryPresent(int raceNumber);
// One row per lap of the rider in the session, cut to the laps: number, lap
// time, four sectors and the trap speed, colour 1 where the lap holds a best
// and invalidColour over an invalid lap; a lap of time 0 shows "--", and with
// clearZeroLap its other cells are emptied. 0.
int PitFillLapRows(int list, int raceNumber, int session, int invalidColour, int clearZeroLap);

// The standings, lap analysis and ideal laps of a session into the dialog's
// lists. The standings show "P" for an entry off the track only while the
// session runs, or whenever it is off with offTrackAlways. 0.
int PitFillStandings(int dialog, int session, int offTrackAlways);
int PitFillAnalysis(int dialog, int session);
int PitFillIdealLaps(int dialog, int session);

int PitRaceEntriesProc(int dialog, int message, int arg, const char* item);
int PitStartingGridProc(int dialog, int message, int arg, const char* item);
int PitClassificationProc(int dialog, int message, int arg, const char* item);
int PitPracticeProc(int dialog, int message, int arg, const char* item);
int PitAnalysisProc(int dialog, int message, int arg, const char* item);
int PitIdealLapProc(int dialog, int message, int arg, const char* item);
int PitPenaltiesProc(int dialog, int message, int arg, const char* item);

// ---- The race pit ------------------------------------------------------------------

int PitMultiScreenEnter(int arg);
int PitMultiScreenUpdate();
int PitMultiScreenLeave();
int PitMultiProc(int dialog, int message, int arg, const char* item);
int PitRaceInfoProc(int dialog, int message, int arg, const char* item);
int PitRaceResultsProc(int dialog, int message, int arg, const char* item);
int PitExitConfirmProc(int dialog, int message, int arg, const char* item);

// One dialog a pit screen opens, with its callback.
struct PitDialogRow {
    const char* name;
    DialogHandler proc;
};
// Opens the count dialogs of rows into handles, in order. 0.
int PitOpenDialogs(const PitDialogRow* rows, int* handles, int count);
// Closes the count dialogs of handles and zeroes them. 0.
int PitCloseDialogs(int* handles, int count);

// The event's name, its flags and its bikes into the dialog's items
// ("ID_EVENTNAME" … "ID_CATEGORY"). 0.
int PitFillEventSettings(int dialog);
// A spectator's join as a rider: with a bike the event takes, the change
// request; else the bike choice filtered by the event. 0.
int PitJoinEvent();
// Race-control command (1 session start with its number, 3 track reset):
// sent outright with privileges, else put to the vote. 0.
int PitRequestRaceControl(int command, int session);
// A pit panel's tabs: the tab items, the dialog each shows, the tab whose
// dialog is filled with the event's track before it shows, the profile key
// ([ui]) that keeps the current tab, and that current tab.
struct PitTabSet {
    const char* const* items;
    const int* dialogs;
    int count;
    int trackTab;
    const char* key;
    int* current;
};
// The panel's open, close, activate, deactivate and tab messages: 1 handled,
// 0 for a tab message naming none of the tabs, -1 for any other message.
int PitTabsMessage(const PitTabSet& tabs, int dialog, int message, int arg, const char* item);
// The buttons of an event's pit panel: back (asks with exitDialog), to the
// track, settings, replay, garage and join. 1 for those, else 0.
int PitEventButtonClick(int exitDialog, const char* item);
// An event pit panel's messages besides its draw: the tabs, escape (asks
// with exitDialog) and the buttons. 1 or 0 as the panel answers, -1 for a
// message left to the panel.
int PitEventPanelMessage(const PitTabSet& tabs, int exitDialog, int dialog, int message, int arg, const char* item);
// "ID_ADMIN" shown to an administrator (privileges above 1) only. 0.
int PitShowAdminButton(int dialog);
// A pit panel with the event information, results and track information
// tabs over tabDialogs, the current tab kept under key ([ui]): its messages
// besides the draw as PitEventPanelMessage answers them, or -1 for a draw,
// which the panel does itself.
int PitEventTabsMessage(const int* tabDialogs, const char* key, int* current, int exitDialog, int dialog, int message,
                        int arg, const char* item);
// An event information tab's draw (the admin button) and its track reset and
// administration buttons: 1 for those, 0 for another click, -1 for any other
// message.
int PitEventInfoMessage(int dialog, int message, const char* item);
// Opens the count dialogs of rows into handles and shows the one of index
// shown: a pit screen's enter. 0.
int PitScreenOpen(const PitDialogRow* rows, int* handles, int count, int shown);
// Shows (flags 0) or hides the result table of (scope, view, session). 0.
int PitShowResultView(int scope, int view, int session);
int PitHideResultView(int scope, int view, int session);
int PitFillSessionPull(int dialog, int currentSession, int scope, int session);
int PitFillViewPull(int dialog, int scope, int view, int session);
// The session line ("ID_RACEINFO") and weather line ("ID_WEATHER") texts. 0.
int PitSessionLine(char* text, int size);
int PitWeatherLine(char* text, int size);

// ---- The testing-day pit ("testingday_pit") -----------------------------------------

// 0 event information, 1 results, 2 track information.
extern int gTestingDayTab;
// The results view: 0 classification, 1 analysis, 2 ideal lap.
extern int gTestingDayView;

int PitTestingDayScreenEnter(int arg);
int PitTestingDayScreenUpdate();
int PitTestingDayScreenLeave();
int PitTestingDayProc(int dialog, int message, int arg, const char* item);
int PitTestingDayInfoProc(int dialog, int message, int arg, const char* item);
int PitTestingDayResultsProc(int dialog, int message, int arg, const char* item);
int PitTestingDayPracticeProc(int dialog, int message, int arg, const char* item);
int PitTestingDayAnalysisProc(int dialog, int message, int arg, const char* item);
int PitTestingDayIdealLapProc(int dialog, int message, int arg, const char* item);
// Shows (flags 0) or hides the dialog of results view 0, 1 or 2; other
// values do nothing. 0.
int PitTestingDayShowView(int view);
int PitTestingDayHideView(int view);

// ---- The time-trial pit ("time_trial") -----------------------------------------------

// 0 event information, 1 laps, 2 track information, 3 trainers.
extern int gTimeTrialTab;

int PitTimeTrialScreenEnter(int arg);
int PitTimeTrialScreenUpdate();
int PitTimeTrialScreenLeave();
int PitTimeTrialProc(int dialog, int message, int arg, const char* item);
int PitEventInfoProc(int dialog, int message, int arg, const char* item);
int PitLapsProc(int dialog, int message, int arg, const char* item);
int PitTestingExitProc(int dialog, int message, int arg, const char* item);
// Shows "testing_pit" without flags. 0.
int PitTimeTrialShowPanel();
// Stores the local rider's best lap of the session in the profile's
// records.ini when there is no record of the track and bike yet or it is
// faster. 0.
int PitRecordBestLap();

// ---- Trainers ------------------------------------------------------------------------

int PitTrainerProc(int dialog, int message, int arg, const char* item);
int PitTrainerSaveProc(int dialog, int message, int arg, const char* item);
int PitTrainerOverwriteProc(int dialog, int message, int arg, const char* item);
int PitTrainerAddProc(int dialog, int message, int arg, const char* item);
// 1 when "<user>trainers\<name>.trn" exists, else 0.
int PitTrainerExists(const char* name);
// The trainer dialogs' handles, set by the screen that opens them.
struct PitTrainerDialogs {
    int tab, save, overwrite, add;
};
extern PitTrainerDialogs gPitTrainerDialogs;
