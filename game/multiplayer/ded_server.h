// The dedicated server: its start from server.ini (content roots,
// catalogues, the track rotation, the resume data of an interrupted race
// weekend and the event settings, a console summary, then the network
// server and its links), its frame (restart and rotation once an event is
// over), its console commands and its stop.
#pragma once

#include <cstdint>

#include "game/shell/event_settings.h"

constexpr int DED_ROTATION_MAX = 10;

struct DedRotationRow {
    char trackId[100];
    char layoutId[100];
    char paint[100]; // "*": the track's own paint for the event kind
    int32_t trackIndex;
    float shuffleKey;
};

struct DedRotation {
    int count;
    int current;
    DedRotationRow rows[DED_ROTATION_MAX];
    int shuffle;         // [event] "tracks_shuffle": 2 shuffles again at each wrap
    int restartDelaySec; // 0: never restarts by itself
    int64_t restartTimerMs;
};

// What a resume file gives beyond its entries (which are gSrvResume's).
struct DedResume {
    int active;
    char trackId[32];
    char layoutId[32];
    char groovePath[260];
    char marblesPath[260];
    char wetPath[260];
    int latestSession; // 0..4
    int qualifyValid;
    int qualifyCount;
    int qualifyOrder[50];
};

enum DedExport { DED_EXPORT_NONE = 0, DED_EXPORT_HTML = 1, DED_EXPORT_XML = 2, DED_EXPORT_BOTH = 3 };

// Everything else server.ini sets for the life of the process.
struct DedSettings {
    char sessionName[64];
    int maxClients;
    char password[32];
    char adminPassword[32];
    int bandwidthPreset;
    int maxPing;
    int pollsDisabled;
    char location[32];
    char motd[100]; // "/r" already turned into line breaks
    int liveEnable; // 1 network, 2 file
    int livePort;
    char livePassword[32];
    char liveFile[260];
    int liveOptions; // bit 0 track positions, bits 1-2 contacts
    int adminEnable;
    int adminPort;
    char adminLinkPassword[32];
    int ratingClass; // 0 none, 1 D .. 4 A
    int exportMode;  // DedExport
    char exportDir[260];
    char exportPrefix[100];
    int exportIncremental;
    int exportUnits;
    int exportContacts;
    int replaySave;
    char replayDir[260];
    char replayPrefix[100];
    int replayBufferMb;
    int raceLaps; // [race] "race_laps", the fallback of a percentage race
    int pause;
    int pauseSession; // 0 none, 1..4
    int save;
    int saveSession;
    char saveDir[260];
    char resumeFile[260]; // [race] "resume", "" for none
};

extern DedSettings gDedSettings;
extern DedRotation gDedRotation;
extern DedResume gDedResume;

// GE_DED_INIT: 0, or 1 when the server could not start (a port that cannot
// be had, a first track that does not load); the reason is on the console
// and in the log.
int DedStart();
// A console line of the server's event; while DedStart opens the ports it is
// held, and printed after the summary once the server runs.
void DedConsolePrint(const char* text);
// Reads the resume file of an event stopped early (server.ini [race]
// "resume") into gDedResume and gSrvResume. 0, or 1 (nothing resumed, the
// event starts afresh) after a console line naming the file when it is
// missing or unreadable or lacks a key every save writes: [event]
// "track_id", "track_layout" and "latest_session" (a session word), and
// [tyresets] "file", the last; or when it or a file it names is cut short.
int DedReadResume(const char* file);
// The files of the resume state file cut short (ded_resume_files.cpp): the
// state or its tyre-sets file without a line end after its last line, a
// groove, marbles or wetness layer it names not of the size its header and
// grid make. 0 when all are whole, a layer or tyre-sets file that is not
// there at all counting as whole (the track's own layer, no wear); else 1
// with why, after the file's name, for the console.
int DedResumeFilesCut(const char* file, char* why, int size);
// Names on the console each surface layer a whole resume state does not
// give back (ded_resume_files.cpp): one it does not name, or names but is
// not there; the track's own is used for it.
void DedResumeTellMissingLayers(const char* file);
// The start's settings (ded_settings.cpp): server.ini or the "-set params"
// file, global.ini and the main settings into gDedSettings, gDedRotation and
// the event; a resume file the race keys name too. A number out of its range
// is named on the console and takes its default (max clients: the nearer
// bound). 0, or 1 after the line that says why the start ends.
int DedReadSettings();
// The event DedReadSettings built, which the network server starts with.
EventSettings* DedStartEvent();
// Why the start failed, into the log only: the engine's closing line names
// its last line.
void DedStartFailed(const char* text);
// Removes what interrupted saves left in the export, replay and resume
// folders: temporaries, and layers that no state in the resume folder or
// the resume file names; names of the server's own pattern, untouched for
// minutes, each named on the console.
void DedRemoveLeftovers();
// Every byte below 32, 127 and every byte from 128 up becomes a blank.
void DedSanitizeText(char* text);
// New keys from GamRandomFloat, then an exchange sort by ascending key.
void DedShuffleTracks();

// GE_DED_FRAME: restarts an event that is over after the restart delay, on
// the next row of the rotation. 0.
int DedTick(int elapsedMs);
// GE_DED_CONSOLE: the server's own commands ("!restart", "!whitelist
// update", "!blacklist update"), every other line to CmdConsoleCommand. 0,
// or 1 when a "!" line lacks a word it needs.
int DedCommand();
// GE_DED_SHUTDOWN: stops the server, frees the catalogues and the blacklist.
int DedShutdown();

// Binds the event start, entry tick, poll gate, race control and the
// dedicated server's handlers into GameEntry.
void DedBindEntries();
