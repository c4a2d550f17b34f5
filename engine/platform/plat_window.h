// Windows, GL contexts and the event pump of the Linux platform layer, over
// SDL2. Events come out in the order the desktop sent them, already in the
// program's terms: key numbers are the DirectInput key codes that every key
// number of the engine and the game uses, and typed text is single-byte.
// The layer also keeps the keyboard and mouse state for the input subsystem.
#pragma once

#include <cstdint>

// ---- Video ----------------------------------------------------------------

// Starts SDL's video; 0, or 1 when there is no display (SDL's invisible
// "offscreen" and "dummy" drivers count only when SDL_VIDEODRIVER names
// them). Closing the last window never quits by itself: the engine decides
// what a close means.
int PlatVideoInit();

// Destroys every window and stops SDL's video.
void PlatVideoShutdown();

// 1 while the video is started.
int PlatVideoIsOpen();

// 1 when the window system has a quit waiting (SIGINT, SIGTERM, the last
// window closed), left in the queue for the message pump; 0 when none is or
// the video is not started. Lets a long start-up notice it between files.
int PlatQuitPending();

// Pixel size of the desktop of the first display; 0, or 1 (zeros) when
// unknown.
int PlatGetDesktopSize(int* width, int* height);

// ---- Displays (0-based, display 0 is the primary) -------------------------

struct PlatDisplayMode {
    int width, height;
    int bpp; // bits per pixel
    int refresh;
};

// Number of displays, 0 while the video is closed.
int PlatDisplayCount();

// Desktop rectangle, name (cut to size) and current mode of a display; 0, or
// 1 for an unknown display.
int PlatDisplayGetInfo(int display, int* x, int* y, int* width, int* height, char* name, int nameSize,
                       PlatDisplayMode* current);

// The display's mode number index; 0, or 1 past the last.
int PlatDisplayGetMode(int display, int index, PlatDisplayMode* mode);

// Shows a message to the user (and on stderr).
void PlatShowMessage(const char* caption, const char* text);

// ---- Windows (handles 1..16, 0 is none) -----------------------------------

// Room for the main window, the display probe's, a console and ten extra
// monitors.
constexpr int PLAT_MAX_WINDOWS = 16;

struct PlatWindowDesc {
    const char* title; // single-byte text
    int x, y;          // position of the client area on the desktop
    int width, height; // client size in pixels
    int borderless;    // 1: no caption or frame
    int onTop;         // 1: stays above other windows
    int noGl;          // 1: no GL; painted from memory with PlatWindowPaint
};

// Creates a hidden window able to hold a GL context with the attributes of
// PlatGlSetAttributes (unless noGl); when the desktop has no pixel format
// with the asked multisampling, tries again without it. The handle, or 0 on
// failure.
int PlatWindowCreate(const PlatWindowDesc* desc);

// Paints a window made with noGl from width x height 32-bit pixels stored
// B, G, R, A with the rows bottom-up (the layout of a desktop bitmap), or
// black for null pixels; a size that differs from the window's paints the
// overlap. 0, or 1 for an unknown window or one without a surface.
int PlatWindowPaint(int window, const uint8_t* bgraBottomUp, int width, int height);

// Destroys the window and its GL context; unknown handles do nothing.
void PlatWindowDestroy(int window);

void PlatWindowSetTitle(int window, const char* title);
void PlatWindowShow(int window);
void PlatWindowSetOnTop(int window, int onTop);
void PlatWindowMinimise(int window);
void PlatWindowRestore(int window);

// Client area size in pixels; zeros for an unknown handle.
void PlatWindowGetClientSize(int window, int* width, int* height);

// Sets the window icon from 32-bit RGBA pixels, rows top first; 0 or 1.
int PlatWindowSetIcon(int window, const uint8_t* rgba, int width, int height);

// Shows or hides the mouse pointer over the program's windows.
void PlatShowCursor(int show);

// ---- GL contexts ----------------------------------------------------------

// Depth, stencil and multisampling asked of the next window created.
void PlatGlSetAttributes(int depthBits, int stencilBits, int samples);

// Creates the window's GL context and makes it current; 0 or 1.
int PlatGlCreateContext(int window);
void PlatGlDeleteContext(int window);

// Swap interval of the current context: 0 no vertical sync, 1 vertical sync;
// 0, or 1 when the driver refuses it.
int PlatGlSetSwapInterval(int interval);

void PlatGlSwap(int window);

// Makes the window's context current, or none for window 0; 0 or 1.
int PlatGlMakeCurrent(int window);

// Samples per pixel of the current context's drawable, 0 without.
int PlatGlGetSamples();

// Switches the window to full screen in the given mode (0 refresh: any);
// 0, or 1 with the window left as it was.
int PlatWindowSetFullscreen(int window, int width, int height, int bpp, int refresh);

// Address of a GL entry point of the current context, or null.
void* PlatGlGetProcAddress(const char* name);

// ---- Events ---------------------------------------------------------------

enum PlatEventKind {
    PLAT_EV_QUIT = 1, // the session or a signal asks the program to end
    PLAT_EV_CLOSE,    // the user closes a window
    PLAT_EV_ACTIVATE, // a = 1 activated, 0 deactivated
    PLAT_EV_MINIMISE,
    PLAT_EV_RESTORE,
    PLAT_EV_RESIZE,      // a, b = new client size
    PLAT_EV_KEY_DOWN,    // a = key code 1..255, b = 1 for an auto-repeat
    PLAT_EV_KEY_UP,      // a = key code
    PLAT_EV_CHAR,        // a = single-byte code (8, 9, 13, 27 and 22 for Ctrl+V included)
    PLAT_EV_MOUSE_MOVE,  // a, b = position in the client area
    PLAT_EV_MOUSE_DOWN,  // a = button 0 left, 1 right, 2 middle, 3 and 4 extra
    PLAT_EV_MOUSE_UP,    // a = button
    PLAT_EV_MOUSE_WHEEL, // a = turn in notches of 120, away from the user positive
};

struct PlatEvent {
    int kind;
    int window; // handle the event belongs to, 0 for none
    int a, b;
};

// 1 with the next event, 0 when none waits. Keeps the key and mouse state.
int PlatPollEvent(PlatEvent* event);

// ---- Keyboard and mouse state ---------------------------------------------

// The key code of an SDL scancode, 0 for keys without one.
int PlatKeyCodeFromScancode(int scancode);

// 1 while the key is held.
int PlatKeyIsDown(int code);

// Copies into state[256] 0x80 for every held key and 0 for the others.
void PlatKeyGetState(uint8_t state[256]);

// Copies into pressed[256] 1 for every key that went down (auto-repeats not
// counted) since the last call, so a tap shorter than a frame is not lost,
// and clears the record.
void PlatKeyTakePressed(uint8_t pressed[256]);

// Pointer position in the last window it moved over and the held buttons
// (bit n for button n of PLAT_EV_MOUSE_DOWN).
void PlatMouseGetState(int* x, int* y, int* buttons);

// Motion and wheel turn gathered since the last call, then cleared.
void PlatMouseTakeMotion(int* dx, int* dy, int* wheel);
