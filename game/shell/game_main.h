// The game module's client side as the engine drives it: the start that
// finds the folders, builds the catalogues, loads the profile, hands the
// settings to the engine and opens the first screen by start mode; the frame
// with its keys, screenshots and menu music; and the exit that saves and
// frees. The dedicated server has its own start and does not come here.
#pragma once

#include <cstdint>

// Start modes the engine passes to GamInit.
enum GameStartMode {
    GAM_START_MENUS = 0,
    GAM_START_TESTING = 1,
    GAM_START_DIRECT_CONNECT = 2,
    GAM_START_CONNECT = 3,
};

constexpr int GAM_ADDRESS_SIZE = 19; // packed network address

extern int gStartMode;
extern int gFrameMs;          // milliseconds of the current frame
extern int gRunMs;            // sum of all frame milliseconds since start
extern int gClientTimeMs;     // client race clock, advanced by the multiplayer client
extern int gClientDrawTimeMs; // gClientTimeMs plus the time into the current network step
extern int gShowFps;
extern int gShowVersion;
extern int gDebugRenderStats; // the render statistics key is live
extern int gRenderStatsOn;
extern int gDebugPhysics;     // the physics debug page key is live
extern int gPhysicsDebugPage; // 0 off, 1 text page, 2 graph page
extern int gMusicStream;      // open menu music track, 0 none
extern int gMusicPlaying;
extern int gMusicOff;   // 1 while the screens forbid menu music
extern int gMusicGapMs; // wait before the next track
// Server to join and its second address; all zero means the in-program server.
extern uint8_t gJoinAddress[GAM_ADDRESS_SIZE];
extern uint8_t gJoinAddress2[GAM_ADDRESS_SIZE];
extern float gUiAspect;
extern int gFreeLookJoystick; // joystick used for free look, -1 none
extern int gFreeLookCenter;
extern int gFreeLookRange;
// Set by GamRequestQuit; the next frame asks the engine to quit.
extern int gQuitRequested;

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
// Binds the game module's handlers into GameEntry; called once at program
// start, before the engine runs.
void GamBindEntries();
