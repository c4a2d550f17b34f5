// The game module's client side as the engine drives it: the start that
// finds the folders, builds the catalogues, loads the profile, hands the
// settings to the engine and opens the first screen by start mode; the frame
// with its keys, screenshots and menu music; and the exit that saves and
// frees. The dedicated server has its own start and does not come here.
#pragma once

#include <cstdint>

#include "game/shell/game_globals.h"

// Start modes the engine passes to GamInit.
enum GameStartMode {
    GAM_START_MENUS = 0,
    GAM_START_TESTING = 1,
    GAM_START_DIRECT_CONNECT = 2,
    GAM_START_CONNECT = 3,
};

constexpr int GAM_ADDRESS_SIZE = 19; // packed network address

// Clocks of the client frame.
struct GameClocks {
    int frameMs;          // milliseconds of the current frame
    int runMs;            // sum of all frame milliseconds since start
    int clientTimeMs;     // client race clock, advanced by the multiplayer client
    int clientDrawTimeMs; // clientTimeMs plus the time into the current network step
};
extern GameClocks gGameClocks;

// Overlays and debug pages the frame's keys switch.
struct GameOverlays {
    int showFps;
    int showVersion;
    int debugRenderStats; // the render statistics key is live
    int renderStatsOn;
    int debugPhysics;     // the physics debug page key is live
    int physicsDebugPage; // 0 off, 1 text page, 2 graph page
};
extern GameOverlays gGameOverlays;

// Menu music between races.
struct MenuMusic {
    int stream; // open track, 0 none
    int playing;
    int off;   // 1 while the screens forbid menu music
    int gapMs; // wait before the next track
};
extern MenuMusic gMenuMusic;

// Server to join and its second address; all zero means the in-program server.
struct JoinTarget {
    uint8_t address[GAM_ADDRESS_SIZE];
    uint8_t address2[GAM_ADDRESS_SIZE];
};
extern JoinTarget gJoinTarget;

// The view: the interface's aspect and the free-look joystick.
struct GameView {
    float uiAspect;
    int freeLookJoystick; // joystick used for free look, -1 none
    int freeLookCenter;
    int freeLookRange;
};
extern GameView gGameView;

// GameEntry's client start with the start mode: 0 when a first screen is
// open, 1 when start-up must fail.
int GamInit(int startMode);
// GameEntry's client frame with the elapsed milliseconds: 0, or 1 in the
// frame that asks the engine to quit.
int GamFrame(int elapsedMs);
// GameEntry's client exit: saves the last profile and frees everything. 0.
int GamExit();
// Asks for the quit at the next frame. 0.
int GamRequestQuit();
// Appends '/' to a non-empty folder that does not end in a separator. 0.
int GamEnsureSlash(char* folder);
// A settings file that is there but does not open: 0 when it opens or is
// missing, else 1 with why ("is a folder" or "cannot be read") for the line
// that names it.
int GamFileUnreadable(const char* path, const char** why);
// Binds the game module's handlers into GameEntry; called once at program
// start, before the engine runs.
void GamBindEntries();
// What the exit calls to free the models and sounds the presentation read
// ahead into the catalogue (mode 0 of its release). The presentation sits
// above the shell, so the program binds it here at start-up; unbound,
// nothing is read ahead and the exit frees nothing.
typedef int (*GamReleaseCatalogFn)(int mode, const char* categoryList, const char* bikeList);
void GamBindReleaseCatalog(GamReleaseCatalogFn release);
// The on-track display's dash-style list, built with the catalogues and
// freed with them; it sits above the shell, so the program binds it here.
// Unbound, no list is kept.
typedef int (*GamDashListFn)();
void GamBindDashList(GamDashListFn build, GamDashListFn release);
