// Life cycle and per-frame update of the input module, the keyboard, the
// typed-text queue, the UI mouse and mouse look. Key and mouse state come
// from the platform layer's event pump; the window's key and mouse events
// reach us through InpOnKeyMessage and InpOnMouseMessage.
#include "engine/input/input.h"

#include "engine/core/maths_inline.h"
#include "engine/input/inp_controls.h"
#include "engine/input/inp_joystick.h"
#include "engine/input/inp_plugins.h"
#include "engine/input/inp_profiles.h"
#include "engine/input/inp_trackers.h"
#include "engine/platform/plat_clipboard.h"
#include "engine/platform/plat_keyboard.h"
#include "engine/platform/plat_window.h"
#include "interface/key_codes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Gathers key, text and mouse events between frames and turns them once per InpUpdate into a
// steady state that the getters read. The message handlers fill the text queue, cursor, button
// marks and wheel count; InpUpdate derives presses, clicks and mouse look from these and from the
// platform's state, then polls joysticks, plug-ins and trackers before updating the controls.
// Everything is kept in the static sInp. The expected order is InpInit, InpAttachWindow, updates,
// InpDetachWindow, InpShutdown.
struct MouseLook {
    int disabled;
    int travel; // counts from centre to full deflection
    // deadzone is a fraction of full deflection, linearity is added to an exponent of 1, and
    // smoothRate is deflection per second, with less than 0.01 meaning no smoothing.
    float deadzone, linearity, smoothRate;
    int moveX, moveY;
    // Running sum of the mouse counts, held within -travel..travel.
    int accX, accY;
    float smoothX, smoothY;
    float outX, outY;
    uint8_t buttons[3];
};

static struct {
    int started;
    int window;
    InpOutputTiming timing;
    int keyboardOpen, mouseOpen;
    // Platform key bytes, where bit 0x80 means held; the arrays below hold plain 0 or 1 derived
    // from it.
    uint8_t raw[256];
    uint8_t down[256], previous[256], pressed[256];
    int suspended, firstRead;
    char keyChars[256];
    TypedTextQueue text;
    float rectLeft, rectWidth, rectTop, rectHeight;
    // lastX and lastY hold the position of the last noticed movement, not that of the last update.
    float cursorX, cursorY, lastX, lastY;
    int still;
    int wheelAccumulator, wheelSteps;
    // buttons follow the messages; struck marks a press since the last update,
    // so a click released before it still reads down there once.
    uint8_t buttons[3], struck[3], updateDown[3], previousButtons[3], clicks[3];
    MouseLook look;
    int inactive;
} sInp;

// Also puts the mouse look settings back to defaults, so settings must be applied after InpInit.
// The window, timing and key characters are left alone.
static void InpResetState()
{
    std::memset(sInp.down, 0, sizeof(sInp.down));
    std::memset(sInp.previous, 0, sizeof(sInp.previous));
    std::memset(sInp.pressed, 0, sizeof(sInp.pressed));
    sInp.suspended = 0;
    sInp.firstRead = 1;
    sInp.text = TypedTextQueue{};
    sInp.rectLeft = 0;
    // A full-size rectangle maps the whole client area onto 0..1; an extent of 0 would pin the
    // cursor at 0.
    sInp.rectWidth = 1;
    sInp.rectTop = 0;
    sInp.rectHeight = 1;
    sInp.look = MouseLook{};
    // The same travel that InpSetMouseSensitivity(100) gives.
    sInp.look.travel = 100;
    sInp.cursorX = sInp.cursorY = sInp.lastX = sInp.lastY = 0;
    sInp.still = 0;
    sInp.wheelAccumulator = sInp.wheelSteps = 0;
    std::memset(sInp.buttons, 0, sizeof(sInp.buttons));
    std::memset(sInp.struck, 0, sizeof(sInp.struck));
    std::memset(sInp.updateDown, 0, sizeof(sInp.updateDown));
    std::memset(sInp.previousButtons, 0, sizeof(sInp.previousButtons));
    std::memset(sInp.clicks, 0, sizeof(sInp.clicks));
    sInp.inactive = 0;
    HtrResetPoses();
}

int InpInit(int ffUpdatePeriod, int ledsUpdatePeriod, int ffSpring, const char* quirkFile)
{
    // Periods arrive in milliseconds and are kept in seconds: 20 becomes 0.02.
    sInp.timing.ffPeriod = ffUpdatePeriod / 1000.0f;
    sInp.timing.ledsPeriod = ledsUpdatePeriod / 1000.0f;
    sInp.timing.rumblePeriod = 0.033333f;
    sInp.timing.ffSpring = ffSpring;
    // Only this result is returned; a tracker that fails to load does not make the start fail.
    const int failed = InpStartJoysticks(quirkFile);
    HtrLoadFreeTrack();
    HtrLoadTrackIR();
    HtrLoadKinect();
    InpResetState();
    sInp.started = 1;
    return failed;
}

// Characters only for the keys that type one; the navigation and function
// keys show by name.
static bool IsCharacterKey(int code)
{
    // Codes in the gaps, such as 14, 15, 28, 29 and 42, get no character, and InpGetKeyChar then
    // returns 1 for them.
    return (code >= 2 && code <= 13) || (code >= 16 && code <= 27) || (code >= 30 && code <= 41) ||
           (code >= 43 && code <= 53) || code == 86;
}

int InpAttachWindow(int window)
{
    sInp.window = window;
    sInp.keyboardOpen = 1;
    // Looked up once here and kept until the next attach.
    for (int code = 0; code < 256; code++)
        sInp.keyChars[code] = IsCharacterKey(code) ? static_cast<char>(PlatKeyCharOfCode(code)) : 0;
    sInp.mouseOpen = 1;
    InpOpenJoysticks();
    HtrAttachTrackIR(window);
    return 0;
}

// Releases what depends on the window; the joystick module and tracker libraries stay started, so
// InpAttachWindow can follow again.
int InpDetachWindow()
{
    sInp.keyboardOpen = 0;
    sInp.mouseOpen = 0;
    InpCloseJoysticks();
    HtrDetachTrackIR();
    sInp.window = 0;
    return 0;
}

int InpShutdown()
{
    HtrUnloadFreeTrack();
    HtrUnloadKinect();
    HtrUnloadTrackIR();
    IplUnloadAll();
    InpStopJoysticks();
    sInp.keyboardOpen = sInp.mouseOpen = 0;
    sInp.started = 0;
    return 0;
}

// Points at the live static, so a later InpInit shows through a pointer already held.
const InpOutputTiming* InpGetOutputTiming()
{
    return &sInp.timing;
}

static void ReadKeyboard()
{
    // Taps that began and ended between two frames are kept by the platform;
    // take them every time so a suspended stretch cannot leave old ones.
    uint8_t taps[256];
    PlatKeyTakePressed(taps);
    if (!sInp.keyboardOpen || sInp.suspended)
        return;
    PlatKeyGetState(sInp.raw);
    // At a few frames a second a key is often struck and let go between two
    // updates: it reads held for this one update, so every control bound to
    // it sees the press once. The first read takes only keys still held.
    if (!sInp.firstRead) {
        for (int k = 0; k < 256; k++)
            sInp.raw[k] |= taps[k] ? 0x80 : 0;
    }
    for (int k = 0; k < 256; k++)
        sInp.down[k] = (sInp.raw[k] & 0x80) ? 1 : 0;
    // Makes keys already held at the first read count as down but not as newly pressed.
    if (sInp.firstRead)
        std::memcpy(sInp.previous, sInp.down, sizeof(sInp.down));
    // A press is up before and down now; a key held across two updates gives 0.
    for (int k = 0; k < 256; k++)
        sInp.pressed[k] = (sInp.down[k] != sInp.previous[k] && sInp.previous[k] == 0) ? 1 : 0;
    if (sInp.firstRead) {
        sInp.firstRead = 0;
    } else {
        // A key held at the last update, let go and struck again since.
        for (int k = 0; k < 256; k++)
            sInp.pressed[k] |= taps[k];
        // Must come after the comparison above, which needs the state of the update before.
        std::memcpy(sInp.previous, sInp.down, sizeof(sInp.down));
    }
}

static float Deadzone(float n, float d)
{
    // Also keeps the divisions below from dividing by zero at d = 1.
    if (d >= 1)
        return 0;
    // What lies outside the dead zone is stretched to start at 0 and still reach 1: with d = 0.2,
    // an n of 0.6 gives 0.4 / 0.8 = 0.5, and -0.6 gives -0.5.
    if (n < -d)
        return (n + d) / (1 - d);
    if (n > d)
        return (n - d) / (1 - d);
    return 0;
}

static float Smooth(float s, float t, float step)
{
    // Moves s towards t by at most step without overshooting: from 0.2 to a target of 0.5, a step
    // of 0.1 gives 0.3 and a step of 0.4 gives 0.5.
    return t > s ? std::min(s + step, t) : std::max(s - step, t);
}

static float Curve(float s, float linearity)
{
    // The magnitude is raised and the sign restored afterwards, since pow of a negative base with
    // a fractional exponent is not a number. With linearity 1, -0.5 becomes -0.25; with 0 it is
    // unchanged.
    const float v = std::pow(std::fabs(s), 1 + linearity);
    return s < 0 ? -v : v;
}

static void StepMouseLook(float dt)
{
    MouseLook& m = sInp.look;
    const int travel = std::max(1, m.travel);
    // Movement past full deflection is discarded, so turning back responds at once: with travel
    // 100, 90 + 30 stops at 100 and a following -10 gives 90.
    m.accX = std::clamp(m.accX + m.moveX, -travel, travel);
    m.accY = std::clamp(m.accY + m.moveY, -travel, travel);
    const float tx = Deadzone(static_cast<float>(m.accX) / travel, m.deadzone);
    const float ty = Deadzone(static_cast<float>(m.accY) / travel, m.deadzone);
    if (m.smoothRate >= 0.01f) {
        // The rate is scaled by the frame time: 2 per second over 0.016 s allows a change of
        // 0.032.
        m.smoothX = Smooth(m.smoothX, tx, m.smoothRate * dt);
        m.smoothY = Smooth(m.smoothY, ty, m.smoothRate * dt);
    } else {
        m.smoothX = tx;
        m.smoothY = ty;
    }
    // The curve is applied to a copy, so smoothing continues from the uncurved value in the next
    // update.
    m.outX = Curve(m.smoothX, m.linearity);
    m.outY = Curve(m.smoothY, m.linearity);
}

int InpUpdate(int elapsedMs)
{
    const float dt = elapsedMs / 1000.0f;
    ReadKeyboard();
    int dx = 0, dy = 0, wheel = 0;
    // Taken even while the mouse is closed; the counts are then dropped and the movement stays 0.
    PlatMouseTakeMotion(&dx, &dy, &wheel);
    MouseLook& m = sInp.look;
    m.moveX = m.moveY = 0;
    // This update's buttons: held now, or pressed since the last update.
    for (int b = 0; b < 3; b++) {
        // A button pressed and released between updates has buttons 0 but struck 1, so it reads
        // down now and up at the next update.
        sInp.updateDown[b] = sInp.buttons[b] | sInp.struck[b];
        sInp.struck[b] = 0;
    }
    if (sInp.mouseOpen) {
        int x = 0, y = 0, held = 0;
        PlatMouseGetState(&x, &y, &held);
        m.moveX = dx;
        m.moveY = dy;
        // The conditional applies to the whole || expression: either source of a held button
        // yields 0x80.
        for (int b = 0; b < 3; b++)
            m.buttons[b] = ((held >> b) & 1) || sInp.updateDown[b] ? 0x80 : 0;
    }
    // When skipped, the accumulated and output values stay as they were, so the view holds its
    // direction.
    if (!m.disabled && !sInp.inactive)
        StepMouseLook(dt);
    // Compared with the last noticed position, so a slow drift adds up until it passes 0.001 and
    // counts as movement.
    if (std::fabs(sInp.cursorX - sInp.lastX) < 0.001f && std::fabs(sInp.cursorY - sInp.lastY) < 0.001f) {
        sInp.still = 1;
    } else {
        sInp.lastX = sInp.cursorX;
        sInp.lastY = sInp.cursorY;
        sInp.still = 0;
    }
    for (int b = 0; b < 3; b++) {
        // Needs the button up at the previous update, so several quick presses within one interval
        // give one click.
        sInp.clicks[b] = (sInp.updateDown[b] && !sInp.previousButtons[b]) ? 1 : 0;
        sInp.previousButtons[b] = sInp.updateDown[b];
    }
    // Handed over and cleared, so each wheel step is visible for exactly one update.
    sInp.wheelSteps = sInp.wheelAccumulator;
    sInp.wheelAccumulator = 0;
    InpPollJoysticks();
    int changed = 0;
    InpPollPlugins(elapsedMs, &changed);
    // Kept ahead of InpUpdateControls, so that the controls are worked out after the bindings have
    // been adjusted to the changed plug-ins.
    if (changed)
        InpDropStaleBindings();
    // The trackers are polled while inactive too; only taking over their poses waits for the
    // module to be active.
    HtrUpdateFreeTrack();
    HtrUpdateKinect();
    HtrUpdateTrackIR();
    if (!sInp.inactive) {
        HtrReadFreeTrackPose();
        HtrReadKinectPose();
        HtrReadTrackIRPose();
    }
    InpUpdateControls(dt, sInp.inactive);
    InpMatchPluginProfiles();
    return 0;
}

// ---- Keys and typed text ----------------------------------------------------

static void AppendCode(int code)
{
    // A full queue drops the new code and keeps the older ones.
    if (sInp.text.count < INP_TEXT_QUEUE_SIZE)
        sInp.text.codes[sInp.text.count++] = static_cast<uint16_t>(code);
}

static void Paste()
{
    // One queue's worth plus the terminator; a longer text could not be queued anyway.
    char clip[INP_TEXT_QUEUE_SIZE + 1];
    if (PlatClipboardGetText(clip, sizeof(clip)) != 0)
        return;
    // Bytes are codes 0..255: a sign-extended byte would turn é into a
    // navigation-sized number.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(clip); *p; p++) {
        if (sInp.text.count >= INP_TEXT_QUEUE_SIZE)
            break;
        AppendCode(*p);
    }
}

void InpOnKeyMessage(const PlatEvent* event)
{
    if (event->kind == PLAT_EV_KEY_DOWN) {
        switch (event->a) {
        case KEY_END:
            AppendCode(INP_CODE_END);
            break;
        case KEY_HOME:
            AppendCode(INP_CODE_HOME);
            break;
        case KEY_LEFT:
            AppendCode(INP_CODE_LEFT);
            break;
        case KEY_UP:
            AppendCode(INP_CODE_UP);
            break;
        case KEY_RIGHT:
            AppendCode(INP_CODE_RIGHT);
            break;
        case KEY_DOWN:
            AppendCode(INP_CODE_DOWN);
            break;
        case KEY_DELETE:
            AppendCode(INP_CODE_DELETE);
            break;
        // Other keys are ignored here because their text arrives as PLAT_EV_CHAR; queuing them
        // twice would double each letter.
        default:
            break;
        }
    } else if (event->kind == PLAT_EV_CHAR) {
        // Ctrl+V arrives as control character 22, V being the 22nd letter, and is replaced by the
        // clipboard's text.
        if (event->a == 22)
            Paste();
        else
            AppendCode(event->a & 0xFF);
    }
}

int InpIsKeyDown(int code)
{
    // The cast turns a negative code into a huge number, so one comparison covers both ends of the
    // range.
    return static_cast<unsigned>(code) < 256u ? sInp.down[code] : 0;
}

int InpWasKeyPressed(int code)
{
    return static_cast<unsigned>(code) < 256u ? sInp.pressed[code] : 0;
}

// Writes a single character without a terminator, or 0 together with a result of 1.
int InpGetKeyChar(char* out, int code)
{
    *out = 0;
    if (static_cast<unsigned>(code) >= 256u || sInp.keyChars[code] == 0)
        return 1;
    *out = sInp.keyChars[code];
    return 0;
}

int InpSuspendKeyboard(int suspend)
{
    sInp.suspended = suspend != 0;
    // Resuming makes the next read a first read: keys held at that moment do not count as pressed,
    // and taps made meanwhile are ignored.
    if (!suspend)
        sInp.firstRead = 1;
    return 0;
}

// This is the live queue. Nothing here removes codes except the reset in InpInit, so the reader
// has to empty it or later typing is dropped once it is full.
TypedTextQueue* InpTypedText()
{
    return &sInp.text;
}

// Includes the taps merged in by ReadKeyboard, and is not refreshed while the keyboard is closed
// or suspended.
const uint8_t* InpGetRawKeys()
{
    return sInp.raw;
}

// ---- UI mouse ---------------------------------------------------------------

static float MapToRect(int pixel, int client, float origin, float extent)
{
    // A client area without size or a rectangle without extent would divide by zero.
    if (client <= 0 || extent == 0)
        return 0;
    // Pixel 400 of 800 with origin 0.25 and extent 0.5 gives (0.5 - 0.25) / 0.5 = 0.5; a cursor
    // outside the rectangle sticks to its edge.
    return std::clamp((static_cast<float>(pixel) / client - origin) / extent, 0.0f, 1.0f);
}

void InpOnMouseMessage(const PlatEvent* event)
{
    if (event->kind == PLAT_EV_MOUSE_WHEEL) {
        // The event counts 120 per wheel step: 240 adds 2 and -120 takes 1 away.
        sInp.wheelAccumulator += event->a / 120;
        return;
    }
    if (event->kind != PLAT_EV_MOUSE_MOVE && event->kind != PLAT_EV_MOUSE_DOWN && event->kind != PLAT_EV_MOUSE_UP)
        return;
    int px = 0, py = 0, held = 0;
    PlatMouseGetState(&px, &py, &held);
    // A move event carries its own position, which replaces the polled one; button events use the
    // polled position.
    if (event->kind == PLAT_EV_MOUSE_MOVE) {
        px = event->a;
        py = event->b;
    }
    // The range test guards the three-element array that the event's value indexes.
    if (event->kind == PLAT_EV_MOUSE_DOWN && event->a >= 0 && event->a < 3)
        sInp.struck[event->a] = 1;
    // All three are refreshed on each of these events, so a release that brought no event is
    // corrected by the next one.
    sInp.buttons[0] = held & 1;
    sInp.buttons[1] = (held >> 1) & 1;
    sInp.buttons[2] = (held >> 2) & 1;
    int width = 0, height = 0;
    PlatWindowGetClientSize(event->window ? event->window : sInp.window, &width, &height);
    sInp.cursorX = MapToRect(px, width, sInp.rectLeft, sInp.rectWidth);
    sInp.cursorY = MapToRect(py, height, sInp.rectTop, sInp.rectHeight);
}

// Edges are fractions of the client area. The cursor is mapped when a mouse event arrives, so a
// new rectangle shows only from the next event on.
int InpSetMouseRect(float left, float top, float right, float bottom)
{
    sInp.rectLeft = left;
    sInp.rectWidth = right - left;
    sInp.rectTop = top;
    sInp.rectHeight = bottom - top;
    return 0;
}

// The cursor is as of the latest mouse event, while buttons, clicks and wheel are those of the
// last InpUpdate. Reading consumes nothing, so repeated calls between updates report the same
// click.
int InpGetUiMouse(UiMouse* out)
{
    *out = UiMouse{};
    out->x = sInp.cursorX;
    out->y = sInp.cursorY;
    out->downLeft = sInp.updateDown[0];
    out->downRight = sInp.updateDown[1];
    out->downMiddle = sInp.updateDown[2];
    out->clickLeft = sInp.clicks[0];
    out->clickRight = sInp.clicks[1];
    out->clickMiddle = sInp.clicks[2];
    out->wheelSteps = sInp.wheelSteps;
    return 0;
}

int InpIsCursorStill(int* out)
{
    *out = sInp.still;
    return 0;
}

// Freezes mouse look and tracker poses at their last values and is passed on to the controls; the
// keyboard and UI mouse keep working.
int InpSetInactive(int flag)
{
    sInp.inactive = flag != 0;
    return 0;
}

int InpIsInactive()
{
    return sInp.inactive;
}

// ---- Mouse look -------------------------------------------------------------

int InpGetMouseLook(float* x, float* y, int* buttons)
{
    if (x)
        *x = sInp.look.outX;
    if (y)
        *y = sInp.look.outY;
    if (buttons) {
        for (int b = 0; b < 3; b++)
            buttons[b] = sInp.look.buttons[b];
    }
    return 0;
}

int InpSetMouseSensitivity(int percent)
{
    // A higher percentage needs fewer counts for full deflection: 0 gives a travel of 1000, 50
    // gives 550 and 100 gives 100. Values outside 0..100 act like the nearest end.
    const float f = std::clamp(1.0f - percent / 100.0f, 0.0f, 1.0f);
    sInp.look.travel = static_cast<int>(f * 900 + 100);
    return 0;
}

// Settings come from the profile file: a value that is not a number falls
// back to the neutral one rather than poisoning every later output.
int InpSetMouseDeadzone(float deadzone)
{
    sInp.look.deadzone = MthFiniteOrZero(deadzone);
    return 0;
}

int InpSetMouseLinearity(float linearity)
{
    sInp.look.linearity = MthFiniteOrZero(linearity);
    return 0;
}

int InpSetMouseSmooth(float rate)
{
    // A value that is not finite becomes 0, which turns smoothing off.
    sInp.look.smoothRate = MthFiniteOrZero(rate);
    return 0;
}

int InpEnableMouseLook(int enable)
{
    sInp.look.disabled = enable == 0;
    return 0;
}

int InpRecenterMouseLook()
{
    MouseLook& m = sInp.look;
    if (m.disabled || sInp.inactive)
        return 0;
    m.accX = m.accY = 0;
    // With smoothing on, only the target returns to centre and the view glides there over the next
    // updates; without it the output is cleared at once.
    if (m.smoothRate < 0.01f)
        m.smoothX = m.smoothY = m.outX = m.outY = 0;
    return 0;
}

// Counts of the last update before any clamping or shaping; they are filled even while mouse look
// is disabled.
int InpGetMouseDelta(float* x, float* y)
{
    *x = static_cast<float>(sInp.look.moveX);
    *y = static_cast<float>(sInp.look.moveY);
    return 0;
}
