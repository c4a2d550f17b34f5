// SDL2 windows, GL contexts and events. SDL is started for video only when the
// program opens a display; a dedicated server never touches it.
#include "engine/platform/plat_window.h"

#include "engine/platform/plat_log.h"
#include "engine/platform/plat_text.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

static const int kMaxWindows = PLAT_MAX_WINDOWS;
static const int kQueueSize = 64;

// A slot is in use while window is set. Callers hold its index plus one, so that 0 can mean no
// window; id is SDL's own number, by which events find the slot again.
struct PlatWindowSlot {
    SDL_Window* window;
    SDL_GLContext context;
    uint32_t id;
    int noGl;
};

// Zero at start, so every slot is free and video counts as closed. No lock guards it: these calls
// belong on the thread that started video.
static struct {
    int open;
    PlatWindowSlot windows[kMaxWindows];
    int depthBits, stencilBits, samples;
    // Events made from one SDL event wait here (a key-down with its
    // character, a text of several characters).
    PlatEvent queue[kQueueSize];
    // The queue is a ring: the next event to hand out is at queueHead, and the next free place
    // lies queueCount further on, wrapped at kQueueSize.
    int queueHead, queueCount;
    uint8_t keyDown[256];
    // Unlike keyDown, a mark here outlasts the key's release until PlatKeyTakePressed, so a short
    // tap between two looks is not missed.
    uint8_t keyPressed[256];
    int mouseX, mouseY, mouseButtons;
    // Sums since the last PlatMouseTakeMotion, not positions.
    int motionX, motionY, wheel;
} sWin;

// ---- Video ----------------------------------------------------------------

int PlatVideoInit()
{
    // A second call succeeds without touching windows, queue or key state.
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
    // With SDL_VIDEODRIVER set to dummy, the dummy driver is accepted; with it unset, the same
    // driver is refused.
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        // SDL is closed again, so a refused start leaves nothing running and may be tried anew.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return 1;
    }
    sWin.open = 1;
    // These defaults replace whatever PlatGlSetAttributes stored earlier, so that call belongs
    // after this one and before PlatWindowCreate.
    sWin.depthBits = 24;
    sWin.stencilBits = 8;
    sWin.samples = 0;
    // Events and key states left from an earlier session would name windows and presses that are
    // gone.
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
    // Windows and their contexts must go while SDL's video part still runs. Empty slots are passed
    // over by PlatWindowDestroy.
    for (int i = 1; i <= kMaxWindows; i++)
        PlatWindowDestroy(i);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    sWin.open = 0;
}

int PlatVideoIsOpen()
{
    return sWin.open;
}

// Looks without taking: the pump fetches what the system has, and the quit event stays in SDL's
// queue for PlatPollEvent to deliver.
int PlatQuitPending()
{
    if (!sWin.open)
        return 0;
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) ? 1 : 0;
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
    // Counts bytes as stored, not colour bits: RGB888 takes 4 bytes and gives 32, RGB565 gives 16.
    // PlatWindowSetFullscreen chooses its format from the same two depths.
    out->bpp = SDL_BYTESPERPIXEL(m.format) * 8;
    out->refresh = m.refresh_rate;
}

// SDL's negative error value becomes 0, so a loop over the displays simply does not run.
int PlatDisplayCount()
{
    if (!sWin.open)
        return 0;
    const int n = SDL_GetNumVideoDisplays();
    return n > 0 ? n : 0;
}

// The results are cleared before any check, so a failure leaves zeros and an empty name. name may
// be null; the other pointers may not. x and y are the place on the joint desktop and can be
// negative.
int PlatDisplayGetInfo(int display, int* x, int* y, int* width, int* height, char* name, int nameSize,
                       PlatDisplayMode* current)
{
    *x = *y = *width = *height = 0;
    if (name && nameSize > 0)
        name[0] = '\0';
    *current = PlatDisplayMode{};
    SDL_Rect r;
    SDL_DisplayMode m;
    // PlatDisplayCount is 0 while video is closed, so the index test covers that case as well.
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

// Fails past the last mode, so a caller can list them by counting index up from 0 until 1 comes
// back. An SDL error in the mode count is negative and refuses every index.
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
    // Logged first and in full; the box shows at most 255 bytes of caption and 1023 of text in
    // UTF-8, cut between characters.
    PlatLogError("%s: %s", caption, text);
    char c[256], t[1024];
    PlatTextToUtf8(caption, c, sizeof(c));
    PlatTextToUtf8(text, t, sizeof(t));
    // Without a display the message has reached stderr already.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, c, t, nullptr);
}

// ---- Windows --------------------------------------------------------------

static PlatWindowSlot* Slot(int window)
{
    // Turns a caller's handle into its slot. Null covers 0, numbers out of range and windows
    // already destroyed, which is why the calls below can be made with a stale handle until its
    // slot is used again.
    if (window < 1 || window > kMaxWindows || !sWin.windows[window - 1].window)
        return nullptr;
    return &sWin.windows[window - 1];
}

// SDL reads these values when it creates a window, so this must run before SDL_CreateWindow.
static void ApplyGlAttributes(int samples)
{
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, sWin.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, sWin.stencilBits);
    // Written even when no samples are wanted, since SDL keeps the values of the window before.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 0 ? samples : 0);
}

// Returns the handle, or 0 on failure. The window starts hidden and without a context:
// PlatWindowShow and PlatGlCreateContext are separate steps.
int PlatWindowCreate(const PlatWindowDesc* desc)
{
    if (!sWin.open)
        return 0;
    int index = -1;
    // The lowest free slot is taken, so the handle of a destroyed window comes back for a later
    // one.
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
    Uint32 flags = desc->noGl ? SDL_WINDOW_HIDDEN : SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (desc->borderless)
        flags |= SDL_WINDOW_BORDERLESS;
    if (desc->onTop)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    ApplyGlAttributes(sWin.samples);
    SDL_Window* w = SDL_CreateWindow(title, desc->x, desc->y, desc->width, desc->height, flags);
    // A system without the wanted multisampling still gets a window. sWin.samples keeps the wish
    // for the next window; PlatGlGetSamples tells what the current context really has.
    if (!w && sWin.samples > 0 && !desc->noGl) {
        ApplyGlAttributes(0);
        w = SDL_CreateWindow(title, desc->x, desc->y, desc->width, desc->height, flags);
    }
    if (!w)
        return 0;
    sWin.windows[index] = PlatWindowSlot{w, nullptr, SDL_GetWindowID(w), desc->noGl ? 1 : 0};
    // SDL sends SDL_TEXTINPUT only while text input is on, and Translate makes the typed
    // characters from it.
    SDL_StartTextInput();
    return index + 1;
}

void PlatWindowDestroy(int window)
{
    PlatWindowSlot* s = Slot(window);
    if (!s)
        return;
    // The context goes first, while the slot is still filled: PlatGlDeleteContext finds both
    // window and context through it.
    PlatGlDeleteContext(window);
    SDL_DestroyWindow(s->window);
    *s = PlatWindowSlot{};
}

// Copies a picture of 4 bytes per pixel to the window's top left corner without scaling. A null
// picture or an empty size paints the window black.
int PlatWindowPaint(int window, const uint8_t* bgraBottomUp, int width, int height)
{
    PlatWindowSlot* s = Slot(window);
    // A GL window's surface would take the window from its context.
    if (!s || !s->noGl)
        return 1;
    // Asked for at every call, because SDL's surface becomes invalid when the window changes size.
    SDL_Surface* surface = SDL_GetWindowSurface(s->window);
    if (!surface)
        return 1;
    if (!bgraBottomUp || width <= 0 || height <= 0) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    } else {
        // Only the part common to both is copied; where the picture is smaller, the rest of the
        // surface keeps its content.
        const int w = width < surface->w ? width : surface->w;
        const int h = height < surface->h ? height : surface->h;
        if (SDL_MUSTLOCK(surface))
            SDL_LockSurface(surface);
        // B, G, R, A bytes are SDL's ARGB8888 on a little-endian machine;
        // the bottom row of the source is the top row of the window.
        for (int y = 0; y < h; y++) {
            // For a picture 480 rows high, y = 0 reads source row 479 and y = 479 reads row 0. The
            // cast comes first so that the product is worked out in size_t rather than int.
            const uint8_t* src = bgraBottomUp + static_cast<size_t>(height - 1 - y) * width * 4;
            uint8_t* dst = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
            // One row per call, since the rows run in opposite directions and the surface's pitch
            // may be wider than its pixels.
            SDL_ConvertPixels(w, 1, SDL_PIXELFORMAT_ARGB8888, src, width * 4, surface->format->format, dst,
                              surface->pitch);
        }
        if (SDL_MUSTLOCK(surface))
            SDL_UnlockSurface(surface);
    }
    return SDL_UpdateWindowSurface(s->window) == 0 ? 0 : 1;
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
    // The surface only borrows the caller's pixels, which must stay valid until it is freed. SDL
    // keeps its own copy as the window's icon, so nothing refers to rgba after the return.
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
    // A window has one context at most: a second call makes the existing one current again. If
    // only that last step fails, the context stays in the slot until it is deleted.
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
    // Released first if it is current, so that the thread is not left with a deleted context.
    if (SDL_GL_GetCurrentContext() == s->context)
        SDL_GL_MakeCurrent(s->window, nullptr);
    SDL_GL_DeleteContext(s->context);
    s->context = nullptr;
}

// Acts on the current context, so it must follow PlatGlCreateContext or PlatGlMakeCurrent.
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
    // Handle 0 lets go of the current context; having none to let go of counts as success.
    if (window == 0) {
        SDL_Window* w = SDL_GL_GetCurrentWindow();
        return (!w || SDL_GL_MakeCurrent(w, nullptr) == 0) ? 0 : 1;
    }
    PlatWindowSlot* s = Slot(window);
    if (!s || !s->context)
        return 1;
    return SDL_GL_MakeCurrent(s->window, s->context) == 0 ? 0 : 1;
}

// Asks the current context what it got, which may be less than PlatGlSetAttributes wished for; any
// failure reads as 0.
int PlatGlGetSamples()
{
    int buffers = 0, samples = 0;
    if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) != 0 || buffers == 0)
        return 0;
    if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples) != 0)
        return 0;
    return samples;
}

// Switches on the display the window is on. SDL may offer a larger mode as the closest, so only
// the exact size is accepted, while another refresh rate is let through: 1920x1080 at 75 may
// become 1920x1080 at 60.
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
    // Any depth but 16 asks for the 32-bit format.
    want.format = bpp == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB888;
    if (display < 0 || !SDL_GetClosestDisplayMode(display, &want, &got) || got.w != width || got.h != height)
        return 1;
    // The mode is set first, because SDL uses it when it enters full screen. If either step fails,
    // the window is put back to windowed.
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
    // Gives 0 for events of no window and for those that arrive after their window was destroyed.
    for (int i = 0; i < kMaxWindows; i++) {
        if (sWin.windows[i].window && sWin.windows[i].id == windowId)
            return i + 1;
    }
    return 0;
}

static void Push(int kind, int window, int a, int b)
{
    // A full queue drops the new event and keeps the older ones. PlatPollEvent translates only
    // while the queue is empty, so the places have to hold just what one SDL event yields.
    if (sWin.queueCount >= kQueueSize)
        return;
    // With queueHead 62 and queueCount 3, the place is 65 % 64 = 1.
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
    // The letter is matched by symbol, which follows the keyboard layout, while the keys above go
    // by their place. With Alt held as well it is no paste.
    if (key.sym == SDLK_v && (key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT))
        return 22;
    return 0;
}

// The result is also the bit number in sWin.mouseButtons. SDL numbers the middle button before the
// right one; here right is 1 and middle 2.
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

// Turns one SDL event into none, one or several queued events and updates the key and mouse state
// on the way. That state therefore moves on only as PlatPollEvent is called.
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
        // SDL sends this for every change of size, by the user or by the program, so
        // SDL_WINDOWEVENT_RESIZED is not needed too.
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
            // Repeats of a held key still queue an event, marked 1, but do not count as a new
            // press.
            if (!e.key.repeat)
                sWin.keyPressed[code] = 1;
            sWin.keyDown[code] = 1;
            Push(PLAT_EV_KEY_DOWN, w, code, e.key.repeat ? 1 : 0);
        }
        // Tested apart from code and after it, so Enter queues its key-down first and then the
        // character 13.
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
        // A character never takes more bytes in the single-byte code than in UTF-8, so a buffer of
        // the same size is enough.
        PlatTextFromUtf8(e.text.text, text, sizeof(text));
        const int w = HandleOf(e.text.windowID);
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++) {
            // Control characters come from CharOfKey on the key press; letting them through here
            // could give them twice.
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
        // A button without a number changes no state and queues nothing.
        if (b < 0)
            break;
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        // Left and middle held together give 1 | 4 = 5.
        if (down)
            sWin.mouseButtons |= 1 << b;
        else
            sWin.mouseButtons &= ~(1 << b);
        Push(down ? PLAT_EV_MOUSE_DOWN : PLAT_EV_MOUSE_UP, HandleOf(e.button.windowID), b, 0);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int turn = e.wheel.y * 120;
        // A flipped wheel reports the opposite sign, so y = 2 gives 240 normally and -240 here.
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
    // Goes on past SDL events that yield nothing and stops at the first that queues something. Any
    // further events from it are handed out by the next calls before SDL is asked again, which
    // keeps the order.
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

// Copies and then clears, so each press is seen once: two callers would take presses from each
// other.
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

// Hands over the sums and starts them again from zero, so no motion is counted twice between
// calls.
void PlatMouseTakeMotion(int* dx, int* dy, int* wheel)
{
    *dx = sWin.motionX;
    *dy = sWin.motionY;
    *wheel = sWin.wheel;
    sWin.motionX = sWin.motionY = sWin.wheel = 0;
}
