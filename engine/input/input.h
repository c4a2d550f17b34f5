// The input module: its life cycle (start, window attach and detach, the
// per-frame update, stop), the keyboard state the game asks about, the typed
// text the GUI's edit fields take, the UI mouse and mouse look. Keys are the
// DirectInput key codes of interface/key_codes.h.
#pragma once

#include <cstdint>

struct PlatEvent;

// Navigation codes put in the typed-text queue by key-down events.
constexpr int INP_CODE_END = 291;
constexpr int INP_CODE_HOME = 292;
constexpr int INP_CODE_LEFT = 293;
constexpr int INP_CODE_UP = 294;
constexpr int INP_CODE_RIGHT = 295;
constexpr int INP_CODE_DOWN = 296;
constexpr int INP_CODE_DELETE = 302;

constexpr int INP_TEXT_QUEUE_SIZE = 256;

// Typed characters and navigation codes since the focused edit field last
// read them; the field sets count back to 0.
struct TypedTextQueue {
    int count;
    uint16_t codes[INP_TEXT_QUEUE_SIZE];
};

struct UiMouse {
    float x, y; // 0..1 over the UI rectangle
    uint8_t downLeft, downRight, downMiddle;
    uint8_t clickLeft, clickRight, clickMiddle; // 1 on the update the button went down
    int wheelSteps;                             // wheel notches of this frame, away from the user positive
};

// Periods of the output to controllers, in seconds, and the "ffspring" flag
// (non-zero keeps the wheel's own centring spring while a force plays).
struct InpOutputTiming {
    float ffPeriod, ledsPeriod, rumblePeriod;
    int ffSpring;
};

// ---- Life cycle -------------------------------------------------------------

// Periods in ms; the quirk file is "joysticks.cfg". 0, or 1 when the
// joystick subsystem cannot start (the module then runs without joysticks).
int InpInit(int ffUpdatePeriod, int ledsUpdatePeriod, int ffSpring, const char* quirkFile);
// Opens the keyboard, the mouse and the joysticks for that window.
int InpAttachWindow(int window);
int InpDetachWindow();
// Client only, first step of the frame tick.
int InpUpdate(int elapsedMs);
int InpShutdown();
const InpOutputTiming* InpGetOutputTiming();

// Every key and mouse event of the main window.
void InpOnKeyMessage(const PlatEvent* event);
void InpOnMouseMessage(const PlatEvent* event);

// ---- Keyboard ---------------------------------------------------------------

int InpIsKeyDown(int code);
int InpWasKeyPressed(int code);
// The key's character in the desktop's layout; 0, or 1 (out 0) without one.
int InpGetKeyChar(char* out, int code);
// Non-zero while an edit field has the focus: keys are not read, and the
// first read after resuming reports no edges.
int InpSuspendKeyboard(int suspend);
TypedTextQueue* InpTypedText();
// The raw keyboard bytes (bit 7 while down), refreshed while not suspended.
const uint8_t* InpGetRawKeys();

// ---- UI mouse ---------------------------------------------------------------

int InpSetMouseRect(float left, float top, float right, float bottom);
int InpGetUiMouse(UiMouse* out);
int InpIsCursorStill(int* out);
int InpSetInactive(int flag);
int InpIsInactive();

// ---- Mouse look -------------------------------------------------------------

// Shaped look values -1..1 and the three buttons (either pointer may be null).
int InpGetMouseLook(float* x, float* y, int* buttons);
int InpSetMouseSensitivity(int percent);
int InpSetMouseDeadzone(float deadzone);
int InpSetMouseLinearity(float linearity);
int InpSetMouseSmooth(float rate);
int InpEnableMouseLook(int enable);
int InpRecenterMouseLook();
int InpGetMouseDelta(float* x, float* y);
