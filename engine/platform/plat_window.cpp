// SDL2 windows, GL contexts and events. SDL is started for video only when the
// program opens a display; a dedicated server never touches it.
#include "engine/platform/plat_window.h"

#include "engine/platform/plat_text.h"
#include "interface/key_codes.h"

#include <SDL.h>

#include <cstdio>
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
    {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
    {SDL_SCANCODE_1, KEY_1},
    {SDL_SCANCODE_2, KEY_2},
    {SDL_SCANCODE_3, KEY_3},
    {SDL_SCANCODE_4, KEY_4},
    {SDL_SCANCODE_5, KEY_5},
    {SDL_SCANCODE_6, KEY_6},
    {SDL_SCANCODE_7, KEY_7},
    {SDL_SCANCODE_8, KEY_8},
    {SDL_SCANCODE_9, KEY_9},
    {SDL_SCANCODE_0, KEY_0},
    {SDL_SCANCODE_MINUS, KEY_MINUS},
    {SDL_SCANCODE_EQUALS, KEY_EQUALS},
    {SDL_SCANCODE_BACKSPACE, KEY_BACKSPACE},
    {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_Q, KEY_Q},
    {SDL_SCANCODE_W, KEY_W},
    {SDL_SCANCODE_E, KEY_E},
    {SDL_SCANCODE_R, KEY_R},
    {SDL_SCANCODE_T, KEY_T},
    {SDL_SCANCODE_Y, KEY_Y},
    {SDL_SCANCODE_U, KEY_U},
    {SDL_SCANCODE_I, KEY_I},
    {SDL_SCANCODE_O, KEY_O},
    {SDL_SCANCODE_P, KEY_P},
    {SDL_SCANCODE_LEFTBRACKET, KEY_LEFTBRACKET},
    {SDL_SCANCODE_RIGHTBRACKET, KEY_RIGHTBRACKET},
    {SDL_SCANCODE_RETURN, KEY_RETURN},
    {SDL_SCANCODE_LCTRL, KEY_LCTRL},
    {SDL_SCANCODE_A, KEY_A},
    {SDL_SCANCODE_S, KEY_S},
    {SDL_SCANCODE_D, KEY_D},
    {SDL_SCANCODE_F, KEY_F},
    {SDL_SCANCODE_G, KEY_G},
    {SDL_SCANCODE_H, KEY_H},
    {SDL_SCANCODE_J, KEY_J},
    {SDL_SCANCODE_K, KEY_K},
    {SDL_SCANCODE_L, KEY_L},
    {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON},
    {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, KEY_GRAVE},
    {SDL_SCANCODE_LSHIFT, KEY_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, KEY_BACKSLASH},
    {SDL_SCANCODE_Z, KEY_Z},
    {SDL_SCANCODE_X, KEY_X},
    {SDL_SCANCODE_C, KEY_C},
    {SDL_SCANCODE_V, KEY_V},
    {SDL_SCANCODE_B, KEY_B},
    {SDL_SCANCODE_N, KEY_N},
    {SDL_SCANCODE_M, KEY_M},
    {SDL_SCANCODE_COMMA, KEY_COMMA},
    {SDL_SCANCODE_PERIOD, KEY_PERIOD},
    {SDL_SCANCODE_SLASH, KEY_SLASH},
    {SDL_SCANCODE_RSHIFT, KEY_RSHIFT},
    {SDL_SCANCODE_KP_MULTIPLY, KEY_NUMPADMULTIPLY},
    {SDL_SCANCODE_LALT, KEY_LALT},
    {SDL_SCANCODE_SPACE, KEY_SPACE},
    {SDL_SCANCODE_CAPSLOCK, KEY_CAPSLOCK},
    {SDL_SCANCODE_F1, KEY_F1},
    {SDL_SCANCODE_F2, KEY_F2},
    {SDL_SCANCODE_F3, KEY_F3},
    {SDL_SCANCODE_F4, KEY_F4},
    {SDL_SCANCODE_F5, KEY_F5},
    {SDL_SCANCODE_F6, KEY_F6},
    {SDL_SCANCODE_F7, KEY_F7},
    {SDL_SCANCODE_F8, KEY_F8},
    {SDL_SCANCODE_F9, KEY_F9},
    {SDL_SCANCODE_F10, KEY_F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLLLOCK},
    {SDL_SCANCODE_KP_7, KEY_NUMPAD7},
    {SDL_SCANCODE_KP_8, KEY_NUMPAD8},
    {SDL_SCANCODE_KP_9, KEY_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, KEY_NUMPADMINUS},
    {SDL_SCANCODE_KP_4, KEY_NUMPAD4},
    {SDL_SCANCODE_KP_5, KEY_NUMPAD5},
    {SDL_SCANCODE_KP_6, KEY_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, KEY_NUMPADPLUS},
    {SDL_SCANCODE_KP_1, KEY_NUMPAD1},
    {SDL_SCANCODE_KP_2, KEY_NUMPAD2},
    {SDL_SCANCODE_KP_3, KEY_NUMPAD3},
    {SDL_SCANCODE_KP_0, KEY_NUMPAD0},
    {SDL_SCANCODE_KP_PERIOD, KEY_NUMPADPERIOD},
    {SDL_SCANCODE_NONUSBACKSLASH, KEY_OEM_102},
    {SDL_SCANCODE_F11, KEY_F11},
    {SDL_SCANCODE_F12, KEY_F12},
    {SDL_SCANCODE_F13, KEY_F13},
    {SDL_SCANCODE_F14, KEY_F14},
    {SDL_SCANCODE_F15, KEY_F15},
    {SDL_SCANCODE_INTERNATIONAL2, KEY_KANA},
    {SDL_SCANCODE_INTERNATIONAL1, KEY_ABNT_C1},
    {SDL_SCANCODE_INTERNATIONAL4, KEY_CONVERT},
    {SDL_SCANCODE_INTERNATIONAL5, KEY_NOCONVERT},
    {SDL_SCANCODE_INTERNATIONAL3, KEY_YEN},
    {SDL_SCANCODE_KP_EQUALS, KEY_NUMPADEQUALS},
    {SDL_SCANCODE_AUDIOPREV, KEY_PREVTRACK},
    {SDL_SCANCODE_AUDIONEXT, KEY_NEXTTRACK},
    {SDL_SCANCODE_KP_ENTER, KEY_NUMPADENTER},
    {SDL_SCANCODE_RCTRL, KEY_RCTRL},
    {SDL_SCANCODE_AUDIOMUTE, KEY_MUTE},
    {SDL_SCANCODE_MUTE, KEY_MUTE},
    {SDL_SCANCODE_CALCULATOR, KEY_CALCULATOR},
    {SDL_SCANCODE_AUDIOPLAY, KEY_PLAYPAUSE},
    {SDL_SCANCODE_AUDIOSTOP, KEY_MEDIASTOP},
    {SDL_SCANCODE_VOLUMEDOWN, KEY_VOLUMEDOWN},
    {SDL_SCANCODE_VOLUMEUP, KEY_VOLUMEUP},
    {SDL_SCANCODE_AC_HOME, KEY_WEBHOME},
    {SDL_SCANCODE_KP_COMMA, KEY_NUMPADCOMMA},
    {SDL_SCANCODE_KP_DIVIDE, KEY_NUMPADDIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, KEY_SYSRQ},
    {SDL_SCANCODE_RALT, KEY_RALT},
    {SDL_SCANCODE_PAUSE, KEY_PAUSE},
    {SDL_SCANCODE_HOME, KEY_HOME},
    {SDL_SCANCODE_UP, KEY_UP},
    {SDL_SCANCODE_PAGEUP, KEY_PAGEUP},
    {SDL_SCANCODE_LEFT, KEY_LEFT},
    {SDL_SCANCODE_RIGHT, KEY_RIGHT},
    {SDL_SCANCODE_END, KEY_END},
    {SDL_SCANCODE_DOWN, KEY_DOWN},
    {SDL_SCANCODE_PAGEDOWN, KEY_PAGEDOWN},
    {SDL_SCANCODE_INSERT, KEY_INSERT},
    {SDL_SCANCODE_DELETE, KEY_DELETE},
    {SDL_SCANCODE_LGUI, KEY_LWIN},
    {SDL_SCANCODE_RGUI, KEY_RWIN},
    {SDL_SCANCODE_APPLICATION, KEY_APPS},
    {SDL_SCANCODE_POWER, KEY_POWER},
    {SDL_SCANCODE_SLEEP, KEY_SLEEP},
    {SDL_SCANCODE_AC_SEARCH, KEY_WEBSEARCH},
    {SDL_SCANCODE_AC_BOOKMARKS, KEY_WEBFAVORITES},
    {SDL_SCANCODE_AC_REFRESH, KEY_WEBREFRESH},
    {SDL_SCANCODE_AC_STOP, KEY_WEBSTOP},
    {SDL_SCANCODE_AC_FORWARD, KEY_WEBFORWARD},
    {SDL_SCANCODE_AC_BACK, KEY_WEBBACK},
    {SDL_SCANCODE_COMPUTER, KEY_MYCOMPUTER},
    {SDL_SCANCODE_MAIL, KEY_MAIL},
    {SDL_SCANCODE_MEDIASELECT, KEY_MEDIASELECT},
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

// ---- Displays -------------------------------------------------------------

static void ModeOf(const SDL_DisplayMode& m, PlatDisplayMode* out)
{
    out->width = m.w;
    out->height = m.h;
    out->bpp = SDL_BYTESPERPIXEL(m.format) * 8;
    out->refresh = m.refresh_rate;
}

int PlatDisplayCount()
{
    if (!sWin.open)
        return 0;
    const int n = SDL_GetNumVideoDisplays();
    return n > 0 ? n : 0;
}

int PlatDisplayGetInfo(int display, int* x, int* y, int* width, int* height, char* name, int nameSize,
                       PlatDisplayMode* current)
{
    *x = *y = *width = *height = 0;
    if (name && nameSize > 0)
        name[0] = '\0';
    *current = PlatDisplayMode{};
    SDL_Rect r;
    SDL_DisplayMode m;
    if (display < 0 || display >= PlatDisplayCount() || SDL_GetDisplayBounds(display, &r) != 0 ||
        SDL_GetCurrentDisplayMode(display, &m) != 0)
        return 1;
    *x = r.x;
    *y = r.y;
    *width = r.w;
    *height = r.h;
    if (name && nameSize > 0) {
        const char* n = SDL_GetDisplayName(display);
        SDL_strlcpy(name, n ? n : "", static_cast<size_t>(nameSize));
    }
    ModeOf(m, current);
    return 0;
}

int PlatDisplayGetMode(int display, int index, PlatDisplayMode* mode)
{
    *mode = PlatDisplayMode{};
    SDL_DisplayMode m;
    if (display < 0 || display >= PlatDisplayCount() || index < 0 || index >= SDL_GetNumDisplayModes(display) ||
        SDL_GetDisplayMode(display, index, &m) != 0)
        return 1;
    ModeOf(m, mode);
    return 0;
}

void PlatShowMessage(const char* caption, const char* text)
{
    std::fprintf(stderr, "%s: %s\n", caption, text);
    char c[256], t[1024];
    PlatTextToUtf8(caption, c, sizeof(c));
    PlatTextToUtf8(text, t, sizeof(t));
    // Without a display the message has reached stderr already.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c, t, nullptr);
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
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba), width, height, 32, width * 4,
                                                           SDL_PIXELFORMAT_RGBA32);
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

int PlatGlMakeCurrent(int window)
{
    if (window == 0) {
        SDL_Window* w = SDL_GL_GetCurrentWindow();
        return (!w || SDL_GL_MakeCurrent(w, nullptr) == 0) ? 0 : 1;
    }
    PlatWindowSlot* s = Slot(window);
    if (!s || !s->context)
        return 1;
    return SDL_GL_MakeCurrent(s->window, s->context) == 0 ? 0 : 1;
}

int PlatGlGetSamples()
{
    int buffers = 0, samples = 0;
    if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) != 0 || buffers == 0)
        return 0;
    if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples) != 0)
        return 0;
    return samples;
}

int PlatWindowSetFullscreen(int window, int width, int height, int bpp, int refresh)
{
    PlatWindowSlot* s = Slot(window);
    if (!s)
        return 1;
    const int display = SDL_GetWindowDisplayIndex(s->window);
    SDL_DisplayMode want{}, got{};
    want.w = width;
    want.h = height;
    want.refresh_rate = refresh;
    want.format = bpp == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    if (display < 0 || !SDL_GetClosestDisplayMode(display, &want, &got) || got.w != width || got.h != height)
        return 1;
    if (SDL_SetWindowDisplayMode(s->window, &got) != 0 ||
        SDL_SetWindowFullscreen(s->window, SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(s->window, 0);
        return 1;
    }
    return 0;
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
    case SDL_SCANCODE_BACKSPACE:
        return 8;
    case SDL_SCANCODE_TAB:
        return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
        return 13;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    default:
        break;
    }
    if (key.sym == SDLK_v && (key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT))
        return 22;
    return 0;
}

static int MouseButton(uint8_t sdlButton)
{
    switch (sdlButton) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return -1;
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
        case SDL_WINDOWEVENT_CLOSE:
            Push(PLAT_EV_CLOSE, w, 0, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            Push(PLAT_EV_ACTIVATE, w, 1, 0);
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            Push(PLAT_EV_ACTIVATE, w, 0, 0);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            Push(PLAT_EV_MINIMISE, w, 0, 0);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            Push(PLAT_EV_RESTORE, w, 0, 0);
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            Push(PLAT_EV_RESIZE, w, e.window.data1, e.window.data2);
            break;
        default:
            break;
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
