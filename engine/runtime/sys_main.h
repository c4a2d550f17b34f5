// Start-up, main loop and shutdown of the engine: the spine of the program.
// SysMain is the process entry's body: it splits the command line, enters
// the program's folder, brings the subsystems up in their fixed order, runs
// the message pump, frame pacing and frame tick until a quit, and tears
// everything down again. It also owns the engine's reading of "core.ini" and
// the display change that the game module requests.
#pragma once

#include <cstdint>

constexpr int SYS_TITLE_SIZE = 100;
// Display sizes beyond this (no monitor has them) take the default window.
constexpr int SYS_DISPLAY_SIZE_MAX = 16384;
constexpr int SYS_DISPLAY_DEFAULT_WIDTH = 800;
constexpr int SYS_DISPLAY_DEFAULT_HEIGHT = 600;

// 0 running; 1 quit requested (the game module, a quit message, the console's
// quit signal, remote administration); 2 main window closed by the user.
extern int gQuitCode;
extern char gProductTitle[SYS_TITLE_SIZE]; // window title, from the game module
extern char gIconFile[SYS_TITLE_SIZE];     // icon file name, from the game module
extern int gFrameCapOn;                    // frame cap active
extern int gFrameIntervalMs;               // least milliseconds between two ticks
extern int gVrRuntime;                     // 0 none, 1 Oculus wrapper, 2 OpenVR wrapper

// Exit statuses of the process, as Linux programs give them: gQuitCode is
// the engine's own and never leaves it.
constexpr int SYS_EXIT_OK = 0;           // a normal end: quit, window closed, SIGTERM or SIGINT
constexpr int SYS_EXIT_START_FAILED = 1; // start-up failed; one line on stderr says what

// The process entry: splits cmdLine (cut in place), makes the program's
// folder current and runs (SysRun). Returns the exit status.
int SysMain(char* cmdLine);

// Starts from the argument table, runs the loop until a quit and shuts down.
// SYS_EXIT_OK after a normal end; SYS_EXIT_START_FAILED when start-up failed,
// after a line on stderr (and in "log.txt" when "-log" opened it) naming
// what failed.
int SysRun();

// Brings the engine up from the argument table; 0 on success, 1 on failure
// (what was started so far stays up; SysStartFailure names what failed).
int SysInit();

// What the last failed SysInit could not start; "" after a good one.
const char* SysStartFailure();

// Tears the engine down in its fixed order.
void SysShutdown();

// The modules that start, stop and follow GL contexts with the renderer
// (models, fonts, sprites, views and cameras), bound before GlRendererInit.
void SysBindRendererHooks();

// One pass of the main loop: pump the messages, wait out the frame pacing,
// run a frame tick and update the window title. *lastTickMs is the time of
// the previous tick and becomes this one's. 1 when a quit message ended the
// pumping (no tick was run), else 0.
int SysLoopStep(int* lastTickMs);

// Milliseconds between two ticks that the pacing waits for: 5 on a
// dedicated server, the frame interval when the cap is on, else 1.
int SysPaceTargetMs();

// Raises the timer resolution (nothing to do on Linux) and takes the start
// time; SysGetTimeMs then counts from it, wrapping with the system clock.
void SysTimerStart();
void SysTimerStop();
int SysGetTimeMs();

// EC_SYS_SET_DISPLAY_SETTINGS: stores the request and applies it at once
// before the first display exists, else at the end of the frame. 0.
int SysSetDisplaySettings(int width, int height, int colourBits, int windowMode, int refreshRate, int vsync,
                          int multisample);

// Applies a pending display request; 0 when nothing was pending or it
// succeeded, 1 when the window cannot be created (it stays pending).
int SysApplyDisplaySettings();

// EC_SYS_REQUEST_QUIT: the loop ends after the current frame. 0.
int SysRequestQuit();

// EC_SYS_ADD_TITLE_NOTIFICATION: one more notice in the window title. 0.
int SysAddTitleNotification();

// EC_SYS_INIT_AUDIO: opens the sound device and remembers it so that a
// display change can open it again. 0.
int SysInitAudio(int device, int sources, int effects);

// Gives the plug-in host the GUI's sprite, font and drawing services (the
// client's start-up does; a dedicated server draws no plug-in).
void SysBindPluginGui();

// Unloads the plug-ins and releases the statistics overlay font.
void SysReleaseGameResources();

// Writes the window title that the last loop pass would have set (the
// dedicated server's session name, or the client's notice count).
void SysUpdateTitle();
