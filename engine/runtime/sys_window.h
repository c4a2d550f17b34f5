// The engine's main window and the dedicated server's console. On a client
// the main window is the SDL window the display renders into; on a dedicated
// server the console is the terminal. Also the console and text logs that
// the game module writes through the engine call interface.
#pragma once

#include <cstdio>

struct DspRect;
struct PlatEvent;

constexpr int SYS_CONSOLE_INPUT_SIZE = 100;

// The main window: the rendering window on a client, the console on a
// dedicated server; 0 while there is none.
extern int gMainWnd;
// "log" of EC_SYS_LOG_OPEN: every console print goes there too.
extern FILE* gTextLog;

// Window-create callback of the display layer: a window for the mode (0
// windowed and centred, else borderless at the monitor's corner) with
// gProductTitle as title, shown, the pointer hidden. The handle, or 0.
int SysCreateMainWindow(int width, int height, int windowMode, int* clientWidth, int* clientHeight,
                        const DspRect* monitor);

// Window-destroy callback of the display layer.
void SysDestroyMainWindow();

// Handles one event of the main window (the window procedure).
void SysMainWndProc(const PlatEvent* event);

// Takes every waiting event (client) or console line and signal (dedicated)
// and handles it; 1 when a quit message arrived, which ends the pumping.
int SysPumpMessages();

// 1 while the program is the active one on the desktop.
int SysIsActive();

// The main window's mode (0 windowed, 1 full screen, 2 set by VR) and its
// client size after creation.
int SysGetWindowMode();
void SysGetClientSize(int* width, int* height);

// Sets the main window's title (the terminal's on a dedicated server).
void SysSetWindowTitle(const char* title);

// Opens the dedicated server's console on the terminal; 1 on success, 0
// when it cannot be had.
int SysCreateDedicatedWindow();

// Closes the console; the last console input and the print limit stay.
void SysCloseDedicatedWindow();

// Handles a line typed into the console: a non-empty line is printed,
// stored as the last console input and handed to the game module.
void SysConsoleEditProc(const char* line);

// Remote administration's console callback: code 0 quits, code 1 handles the
// text as a typed line. 0.
int SysConsoleCallback(int code, const char* text);

// EC_SYS_CONSOLE_GET_INPUT: copies the last console input (100 bytes). 0.
int SysConsoleGetInput(char* out);

// EC_SYS_CONSOLE_PRINT: prints a line to the console and the text log; 1
// when the text can never fit into the console log.
int SysConsolePrint(const char* text);

// EC_SYS_LOG_OPEN: (re)opens the text log, capped as log.txt is
// (SysOpenCappedLog); "" leaves it closed. 0, or 1 when the file cannot be
// created.
int SysLogOpen(const char* fileName);

// Closes the text log when it is open.
void SysLogClose();

// Each capped log that stopped since (SysTakeLogStop) is told on the console
// and so in the other log (a client without a console: on its error output,
// which reaches log.txt); called after every print and every frame.
void SysTellLogStops();

// EC_SYS_LOG_WRITE: a line into "log.txt" when "-log" opened it. 0.
int SysLogWrite(const char* text);

// The last line given to SysLogWrite (cut to SYS_LOG_LINE_SIZE - 1), kept
// with or without "log.txt": a failed start names its reason with it.
constexpr int SYS_LOG_LINE_SIZE = 300;
const char* SysLastLogLine();
void SysForgetLastLogLine();

// A console for standard output; the terminal already is one. 1.
int SysAllocConsole();
