// The replay screen "replay": one screen for five uses (the recent part of
// the running session, a saved file, live following, an intro, the instant
// replay), playing gReplayClock through the keys and the control bar.
#pragma once

#include "game/replayui/rpl_clock.h"

// The screen's state beside gReplayClock. riderDecade, cameraDecade and
// nameTagsShown keep their values from one entry to the next.
struct ReplayView {
    int mode;       // ReplayScreenMode
    int loadResult; // ReplayLoadResult
    int targetSlot; // the rider slot followed, -1 none
    int camera;
    int riderDecade; // 0..4: the tens of the numbered rider keys
    int cameraDecade;
    int nameTagsShown;
    int currentView;   // 0 the control bar, 1 the clean view
    int pointerIdleMs; // the mouse's still time in the clean view
    int barDialog;     // "idd_replay"
    int infoDialog;
    int classificationDialog;
    int telemetryDialog;
    int nameDialog;
    int saveDialog;
    int overwriteDialog;
    int cleanDialog;   // "idd_dummy"
    int instantDialog; // "idd_replay_instant": the instant replay says what it is
    int introDialog;
    int mismatchDialog;
    // The panels wanted with each view ([0] the control bar, [1] the clean
    // view): the lap panel, the classification, and the telemetry with the
    // rider label (1 both, 2 the label only).
    int infoShown;
    int classificationShown[2];
    int telemetryState[2];
    int helpFocus; // the bar's help button holds the focus
    // Said over the bar for a while after a save: the file's name.
    char savedNotice[300];
    int savedNoticeUntilMs; // run clock
};
extern ReplayView gReplayView;

int RplScreenEnter(int mode);
int RplScreenUpdate();
int RplScreenLeave();
// Runs a playback command and leaves live following. 0, 1 for an unknown one.
int RplRunCommand(int command);
// Ends live following: the split buttons of the bar come back and the
// particles, skid marks and track layers show the recording. Nothing when
// not live. 0.
int RplLeaveLive(int barDialog);
// 1 while a camera is steered by the mouse.
int RplMouseLookActive();
int RplCleanViewProc(int dialog, int message, int arg, const char* item);
int RplExitProc(int dialog, int message, int arg, const char* item);
int RplMismatchProc(int dialog, int message, int arg, const char* item);
int RplControlBarProc(int dialog, int message, int arg, const char* item);
