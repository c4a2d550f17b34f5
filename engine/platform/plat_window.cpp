// SDL2 windows, GL contexts and events. SDL is started for video only when the
// program opens a display; a dedicated server never touches it.
#include "engine/platform/plat_window.h"

#include "engine/platform/plat_text.h"

#include <SDL.h>

#include <cstring>

static const int kMaxWindows = 4;
static const int kQueueSize = 64;

struct PlatWindowSlot {
    SDL_Window* window;
    SDL_GLContext context;
    uint32_t id;
};

static struct {
    int open;
    PlatWindowSlot windows[kMaxWindows];
    int depthBits, stencilBits, samples;
    // Events made from one SDL event wait here (a key-down with its
    // character, a text of several characters).
    PlatEvent queue[kQueueSize];
    int queueHead, queueCount;
    uint8_t keyDown[256];
    uint8_t keyPressed[256];
    int mouseX, mouseY, mouseButtons;
    int motionX, motionY, wheel;
} sWin;

// SDL scancodes (USB usage ids) to DirectInput key codes.
struct ScancodeKey {
    SDL_Scancode scancode;
    uint8_t code;
};

static const ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12}, {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15}, {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18}, {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B}, {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A}, {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B}, {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E}, {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D}, {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40}, {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43}, {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58}, {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66}, {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73}, {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B}, {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D}, {SDL_SCANCODE_AUDIOPREV, 0x90}, {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D}, {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_MUTE, 0xA0}, {SDL_SCANCODE_CALCULATOR, 0xA1}, {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4}, {SDL_SCANCODE_VOLUMEDOWN, 0xAE}, {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2}, {SDL_SCANCODE_KP_COMMA, 0xB3}, {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_RALT, 0xB8}, {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1}, {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3}, {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_POWER, 0xDE}, {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5}, {SDL_SCANCODE_AC_BOOKMARKS, 0xE6}, {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8}, {SDL_SCANCODE_AC_FORWARD, 0xE9}, {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB}, {SDL_SCANCODE_MAIL, 0xEC}, {SDL_SCANCODE_MEDIASELECT, 0xED},
};

int PlatKeyCodeFromScancode(int scancode)
{
    for (const ScancodeKey& k : kScancodeKeys) {
        if (k.scancode == scancode)
            return k.code;
    }
    return 0;
}

// ---- Video ----------------------------------------------------------------

int PlatVideoInit()
{
    if (sWin.open)
        return 0;
    // The engine treats a closed window as its own event; SDL must not turn
    // it into a quit as well.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A full-screen window that loses focus is minimised by the engine itself.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 1;
    // Without a display SDL falls back to drivers that show nothing; a
    // client nobody can see must not run unless asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 1;
    }
    sWin.open = 1;
    sWin.depthBits = 24;
    sWin.stencilBits = 8;
    sWin.samples = 0;
    sWin.queueHead = sWin.queueCount = 0;
    std::memset(sWin.keyDown, 0, sizeof(sWin.keyDown));
    std::memset(sWin.keyPressed, 0, sizeof(sWin.keyPressed));
    sWin.mouseX = sWin.mouseY = sWin.mouseButtons = 0;
    sWin.motionX = sWin.motionY = sWin.wheel = 0;
    return 0;
}

void PlatVideoShutdown()
{
    if (!sWin.open)
        return;
    for (int i = 1; i <= kMaxWindows; i++)
        PlatWindowDestroy(i);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sWin.open = 0;
}

int PlatVideoIsOpen()
{
    return sWin.open;
}

int PlatGetDesktopSize(int* width, int* height)
{
    *width = *height = 0;
    SDL_DisplayMode mode;
    if (!sWin.open || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return 1;
    *width = mode.w;
    *height = mode.h;
    return 0;
}

// ---- Windows --------------------------------------------------------------

static PlatWindowSlot* Slot(int window)
{
    if (window < 1 || window > kMaxWindows || !sWin.windows[window - 1].window)
        return nullptr;
    return &sWin.windows[window - 1];
}

static void ApplyGlAttributes(int samples)
{
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, sWin.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, sWin.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

int PlatWindowCreate(const PlatWindowDesc* desc)
{
    if (!sWin.open)
        return 0;
    int index = -1;
    for (int i = 0; i < kMaxWindows; i++) {
        if (!sWin.windows[i].window) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return 0;
    char title[512];
    PlatTextToUtf8(desc->title ? desc->title : "", title, sizeof(title));
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (desc->borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    if (desc->onTop)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    ApplyGlAttributes(sWin.samples);
    SDL_Window* w = SDL_CreateWindow(title, desc->x, desc->y, desc->width, desc->height, flags);
    if (!w && sWin.samples > 0) {
        ApplyGlAttributes(0);
        w = SDL_CreateWindow(title, desc->x, desc->y, desc->width, desc->height, flags);
    }
    if (!w)
        return 0;
    sWin.windows[index] = PlatWindowSlot{w, nullptr, SDL_GetWindowID(w)};
    SDL_StartTextInput();
    return index + 1;
}

void PlatWindowDestroy(int window)
{
    PlatWindowSlot* s = Slot(window);
    if (!s)
        return;
    PlatGlDeleteContext(window);
    SDL_DestroyWindow(s->window);
    *s = PlatWindowSlot{};
}

void PlatWindowSetTitle(int window, const char* title)
{
    PlatWindowSlot* s = Slot(window);
    if (!s)
        return;
    char utf8[512];
    PlatTextToUtf8(title, utf8, sizeof(utf8));
    SDL_SetWindowTitle(s->window, utf8);
}

void PlatWindowShow(int window)
{
    if (PlatWindowSlot* s = Slot(window))
        SDL_ShowWindow(s->window);
}

void PlatWindowSetOnTop(int window, int onTop)
{
    if (PlatWindowSlot* s = Slot(window))
        SDL_SetWindowAlwaysOnTop(s->window, onTop ? SDL_TRUE : SDL_FALSE);
}

void PlatWindowMinimise(int window)
{
    if (PlatWindowSlot* s = Slot(window))
        SDL_MinimizeWindow(s->window);
}

void PlatWindowRestore(int window)
{
    if (PlatWindowSlot* s = Slot(window))
        SDL_RestoreWindow(s->window);
}

void PlatWindowGetClientSize(int window, int* width, int* height)
{
    *width = *height = 0;
    if (PlatWindowSlot* s = Slot(window))
        SDL_GetWindowSize(s->window, width, height);
}

int PlatWindowSetIcon(int window, const uint8_t* rgba, int width, int height)
{
    PlatWindowSlot* s = Slot(window);
    if (!s || !rgba || width <= 0 || height <= 0)
        return 1;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32,
                                                           width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon)
        return 1;
    SDL_SetWindowIcon(s->window, icon);
    SDL_FreeSurface(icon);
    return 0;
}

void PlatShowCursor(int show)
{
    if (sWin.open)
        SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// ---- GL contexts ----------------------------------------------------------

void PlatGlSetAttributes(int depthBits, int stencilBits, int samples)
{
    sWin.depthBits = depthBits;
    sWin.stencilBits = stencilBits;
    sWin.samples = samples > 0 ? samples : 0;
}

int PlatGlCreateContext(int window)
{
    PlatWindowSlot* s = Slot(window);
    if (!s)
        return 1;
    if (!s->context)
        s->context = SDL_GL_CreateContext(s->window);
    if (!s->context)
        return 1;
    return SDL_GL_MakeCurrent(s->window, s->context) == 0 ? 0 : 1;
}

void PlatGlDeleteContext(int window)
{
    PlatWindowSlot* s = Slot(window);
    if (!s || !s->context)
        return;
    if (SDL_GL_GetCurrentContext() == s->context)
        SDL_GL_MakeCurrent(s->window, nullptr);
    SDL_GL_DeleteContext(s->context);
    s->context = nullptr;
}

int PlatGlSetSwapInterval(int interval)
{
    return SDL_GL_SetSwapInterval(interval) == 0 ? 0 : 1;
}

void PlatGlSwap(int window)
{
    PlatWindowSlot* s = Slot(window);
    if (s && s->context)
        SDL_GL_SwapWindow(s->window);
}

void* PlatGlGetProcAddress(const char* name)
{
    return sWin.open ? SDL_GL_GetProcAddress(name) : nullptr;
}

// ---- Events ---------------------------------------------------------------

static int HandleOf(uint32_t windowId)
{
    for (int i = 0; i < kMaxWindows; i++) {
        if (sWin.windows[i].window && sWin.windows[i].id == windowId)
            return i + 1;
    }
    return 0;
}

static void Push(int kind, int window, int a, int b)
{
    if (sWin.queueCount >= kQueueSize)
        return;
    PlatEvent& e = sWin.queue[(sWin.queueHead + sWin.queueCount) % kQueueSize];
    e = PlatEvent{kind, window, a, b};
    sWin.queueCount++;
}

// Characters that the keyboard gives as key presses rather than text, as the
// desktop's character messages did: backspace, tab, enter, escape, Ctrl+V.
static int CharOfKey(const SDL_Keysym& key)
{
    switch (key.scancode) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: break;
    }
    if (key.sym == SDLK_v && (key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT))
        return 22;
    return 0;
}

static int MouseButton(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
    }
}

static void Translate(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_QUIT:
        Push(PLAT_EV_QUIT, 0, 0, 0);
        break;
    case SDL_WINDOWEVENT: {
        const int w = HandleOf(e.window.windowID);
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Push(PLAT_EV_CLOSE, w, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Push(PLAT_EV_ACTIVATE, w, 1, 0); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Push(PLAT_EV_ACTIVATE, w, 0, 0); break;
        case SDL_WINDOWEVENT_MINIMIZED: Push(PLAT_EV_MINIMISE, w, 0, 0); break;
        case SDL_WINDOWEVENT_RESTORED: Push(PLAT_EV_RESTORE, w, 0, 0); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: Push(PLAT_EV_RESIZE, w, e.window.data1, e.window.data2); break;
        default: break;
        }
        break;
    }
    case SDL_KEYDOWN: {
        const int w = HandleOf(e.key.windowID);
        const int code = PlatKeyCodeFromScancode(e.key.keysym.scancode);
        if (code) {
            if (!e.key.repeat)
                sWin.keyPressed[code] = 1;
            sWin.keyDown[code] = 1;
            Push(PLAT_EV_KEY_DOWN, w, code, e.key.repeat ? 1 : 0);
        }
        if (const int c = CharOfKey(e.key.keysym))
            Push(PLAT_EV_CHAR, w, c, 0);
        break;
    }
    case SDL_KEYUP: {
        const int code = PlatKeyCodeFromScancode(e.key.keysym.scancode);
        if (code) {
            sWin.keyDown[code] = 0;
            Push(PLAT_EV_KEY_UP, HandleOf(e.key.windowID), code, 0);
        }
        break;
    }
    case SDL_TEXTINPUT: {
        char text[sizeof(e.text.text)];
        PlatTextFromUtf8(e.text.text, text, sizeof(text));
        const int w = HandleOf(e.text.windowID);
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
            if (*p >= 32)
                Push(PLAT_EV_CHAR, w, *p, 0);
        }
        break;
    }
    case SDL_MOUSEMOTION:
        sWin.mouseX = e.motion.x;
        sWin.mouseY = e.motion.y;
        sWin.motionX += e.motion.xrel;
        sWin.motionY += e.motion.yrel;
        Push(PLAT_EV_MOUSE_MOVE, HandleOf(e.motion.windowID), e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const int b = MouseButton(e.button.button);
        if (b < 0)
            break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        if (down)
            sWin.mouseButtons |= 1 << b;
        else
            sWin.mouseButtons &= ~(1 << b);
        Push(down ? PLAT_EV_MOUSE_DOWN : PLAT_EV_MOUSE_UP, HandleOf(e.button.windowID), b, 0);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int turn = e.wheel.y * 120;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            turn = -turn;
        sWin.wheel += turn;
        Push(PLAT_EV_MOUSE_WHEEL, HandleOf(e.wheel.windowID), turn, 0);
        break;
    }
    default:
        break;
    }
}

int PlatPollEvent(PlatEvent* event)
{
    *event = PlatEvent{};
    if (!sWin.open)
        return 0;
    SDL_Event e;
    while (sWin.queueCount == 0 && SDL_PollEvent(&e))
        Translate(e);
    if (sWin.queueCount == 0)
        return 0;
    *event = sWin.queue[sWin.queueHead];
    sWin.queueHead = (sWin.queueHead + 1) % kQueueSize;
    sWin.queueCount--;
    return 1;
}

// ---- Keyboard and mouse state ---------------------------------------------

int PlatKeyIsDown(int code)
{
    return (code >= 0 && code < 256) ? sWin.keyDown[code] : 0;
}

void PlatKeyGetState(uint8_t state[256])
{
    for (int i = 0; i < 256; i++)
        state[i] = sWin.keyDown[i] ? 0x80 : 0;
}

void PlatKeyTakePressed(uint8_t pressed[256])
{
    std::memcpy(pressed, sWin.keyPressed, 256);
    std::memset(sWin.keyPressed, 0, sizeof(sWin.keyPressed));
}

void PlatMouseGetState(int* x, int* y, int* buttons)
{
    *x = sWin.mouseX;
    *y = sWin.mouseY;
    *buttons = sWin.mouseButtons;
}

void PlatMouseTakeMotion(int* dx, int* dy, int* wheel)
{
    *dx = sWin.motionX;
    *dy = sWin.motionY;
    *wheel = sWin.wheel;
    sWin.motionX = sWin.motionY = sWin.wheel = 0;
}
