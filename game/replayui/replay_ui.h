// The saved replays: the list screen "view_replay" (sort kept in the
// profile, delete after a question, open in the replay screen), building a
// file replay's world into the rider slots and taking it down again, and
// saving the recorded stream, or its marked part, under a typed name. The
// screens are bound into the shell's table at start by RplUiBindEntries.
#pragma once

// The replay screen's file: "<user>replays\<name>.rpy", set by the list.
constexpr int RPL_PATH_SIZE = 260;
extern char gRplFilePath[RPL_PATH_SIZE];

// The replay screen's clock; all times in ms on the stream's clock.
struct ReplayClock {
    int clockMs;     // playback position
    int speed;       // speed step; 0 stopped, negative backward
    int slowMotion;  // 1: the clock moves frame time / speed
    int remainderMs; // frame time not yet applied in slow motion
    int live;        // 1 while following the running recording
    int firstClock;  // the stream's window
    int lastClock;
    int startMarker; // the marked range, -1 when not set
    int endMarker;
};
extern ReplayClock gReplayClock;

enum ReplayLoadResult {
    RPL_LOAD_OK = 0,
    RPL_LOAD_TRACK_MISMATCH = 1, // not the recorded track, or the file refused
    RPL_LOAD_MISSING_BIKE = 2,   // a recorded bike is not installed
    RPL_LOAD_DAMAGED = 3,        // the file is one of ours, cut short or damaged
};

// Binds "view_replay" into the shell's screen table. 0.
int RplUiBindEntries();

// ---- The replay list ("view_replay") ------------------------------------------

int RplViewScreenEnter(int arg);
// Delete and View are enabled exactly while a row is selected.
int RplViewReplaysUpdateButtons();
int RplViewScreenLeave();
int RplViewReplaysProc(int dialog, int message, int arg, const char* item);
int RplConfirmDeleteProc(int dialog, int message, int arg, const char* item);
// Lists the replays of this program on installed tracks, and the damaged
// ones under their names with a mark and no length or date, sorted. 0.
int RplListFill();
// Deletes "<user>replays\<name>.rpy"; 1 when it is still there.
int RplDeleteFile(const char* name);

// ---- A file replay's world --------------------------------------------------------

// Opens gRplFilePath into the game's replay stream and builds its track,
// scene, cameras, particles and rider slots; a ReplayLoadResult. After a
// result other than 0 nothing of it is left.
int RplLoadScene();
// Takes down what RplLoadScene built, also after a failure part-way. 0.
int RplUnloadScene();
// The recorded (restore) or the live track's (apply) groove, marbles and
// wetness to the track scene. 0.
int RplRestoreTrackLayers();
// The name tags' set: the file replay's own while one is loaded, else the
// running session's.
int RplNameTagSet();
int RplApplyLiveTrackLayers();

// ---- Saving -------------------------------------------------------------------------

// Saves "<user>replays\<name>.rpy" between gReplayClock's markers; 1 when the
// name is not a plain file name or the save failed (the old file kept).
int RplSaveAs(const char* name);
// 1 when "<user>replays\<name>.rpy" exists.
int RplFileExists(const char* name);
// "idd_replay_save" and "idd_replay_overwrite": the save dialog opens the
// question with itself.
int RplSaveDialogProc(int dialog, int message, int arg, const char* item);
int RplConfirmOverwriteProc(int dialog, int message, int arg, const char* item);
