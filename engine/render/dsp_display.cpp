// Monitors, display modes, the multi-monitor setup file, the driver probe
// and the main window's GL context over the platform layer.
#include "engine/render/dsp_display.h"

#include "engine/core/cfg_file.h"
#include "engine/platform/plat_window.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_log.h"
#include "engine/render/gl_procs.h"
#include "engine/render/rt_fbo.h"
#include "engine/render/rt_stack.h"
#include "engine/render/rt_target.h"
#include "engine/render/vr_output.h"

#include <cstring>
#include <vector>

// Finds the monitors and modes, reads the multi-monitor setup, and brings the main window and its
// GL context up and down. DspInit has to run first: it fills the monitor list, which the mode list
// and the setup file are checked against, and then loads the GL entry points through a short-lived
// window. DspCreateWindow settles size and mode from those lists, lets the caller's callback make
// the window and starts the renderer on it; DspPresent then shows each frame. The window number
// and the context flag in sDsp gate these steps, and the list calls at the end only read the
// sorted modes.
MonitorInfo gMonitors[DSP_MAX_MONITORS];
int gMonitorCount;
MonitorConfig gMonitorConfig;
ExtraMonitor gExtraMonitors[DSP_MAX_MONITORS];
int gExtraMonitorCount;

static int PlatMonitorCount()
{
    return PlatDisplayCount();
}

static int PlatMonitorInfo(int monitor, MonitorInfo* out)
{
    *out = MonitorInfo{};
    int x = 0, y = 0, w = 0, h = 0;
    PlatDisplayMode m;
    if (PlatDisplayGetInfo(monitor, &x, &y, &w, &h, out->name, sizeof(out->name), &m) != 0)
        return 1;
    // Right and bottom are one past the last pixel: x = 1920 with w = 1280 gives right = 3200.
    out->rect = DspRect{x, y, x + w, y + h};
    out->primary = monitor == 0;
    out->current = DisplayMode{m.width, m.height, m.bpp, m.refresh, 0};
    return 0;
}

// A negative display stands for the primary, which the platform layer has at 0.
static int PlatMode(int display, int index, DisplayMode* out)
{
    PlatDisplayMode m;
    if (PlatDisplayGetMode(display < 0 ? 0 : display, index, &m) != 0)
        return 1;
    *out = DisplayMode{m.width, m.height, m.bpp, m.refresh, 0};
    return 0;
}

static const DspDisplaySource kPlatSource = {PlatMonitorCount, PlatMonitorInfo, PlatMode, PlatWindowSetFullscreen};

static struct {
    // The platform layer unless DspSetDisplaySource puts in another table.
    DspDisplaySource source = kPlatSource;
    int chosenMonitor; // 1-based; outside 1..count: the primary
    std::vector<DisplayMode> modes;
    // 0 while there is no main window.
    int window;
    // Set only once the context exists, so present, vsync and teardown can tell a window with GL
    // from one whose context failed.
    int haveContext;
} sDsp;

// The table is copied, so the caller's struct need not outlive the call, but its functions must.
// Lists already read stay as they are until DspInit or DspReadMonitorConfig runs again.
void DspSetDisplaySource(const DspDisplaySource* source)
{
    sDsp.source = source ? *source : kPlatSource;
}

// The pointer holds until the modes are next enumerated, which clears and refills the vector.
const DisplayMode* DspModes(int* count)
{
    *count = static_cast<int>(sDsp.modes.size());
    return sDsp.modes.data();
}

// Depends on gMonitorCount, so it gives a useful answer only after EnumMonitors.
static bool ChosenValid()
{
    return sDsp.chosenMonitor >= 1 && sDsp.chosenMonitor <= gMonitorCount;
}

static void EnumMonitors()
{
    gMonitorCount = 0;
    const int n = sDsp.source.monitorCount();
    for (int i = 0; i < n && gMonitorCount < DSP_MAX_MONITORS; i++) {
        // The count moves only on success, so a monitor that gives no info leaves no gap: the next
        // one is written over its entry.
        if (sDsp.source.monitorInfo(i, &gMonitors[gMonitorCount]) == 0)
            gMonitorCount++;
    }
}

// Entry a must come after entry b: width and height ascending, bpp
// descending, refresh ascending.
static bool ModeAfter(const DisplayMode& a, const DisplayMode& b)
{
    if (a.width != b.width)
        return a.width > b.width;
    if (a.height != b.height)
        return a.height > b.height;
    if (a.bpp != b.bpp)
        return a.bpp < b.bpp;
    return a.refresh > b.refresh;
}

static void EnumModes()
{
    sDsp.modes.clear();
    // The chosen monitor is 1-based and the source's displays are 0-based; -1 asks for the
    // primary.
    const int display = ChosenValid() ? sDsp.chosenMonitor - 1 : -1;
    DisplayMode m;
    for (int i = 0; sDsp.source.mode(display, i, &m) == 0; i++) {
        // Modes below 640 x 480 or 16 bits are dropped here, so neither the list calls nor the
        // full-screen check can see them.
        if (m.bpp < 16 || m.width < 640 || m.height < 480)
            continue;
        m.reserved = 0;
        sDsp.modes.push_back(m);
    }
    std::vector<DisplayMode>& v = sDsp.modes;
    // After each outer step v[i] holds the entry that comes first among those left. For one size,
    // 32 bits at 60 comes before 32 bits at 75, and both come before 16 bits.
    for (size_t i = 0; i < v.size(); i++) {
        for (size_t j = i + 1; j < v.size(); j++) {
            if (ModeAfter(v[i], v[j]))
                std::swap(v[i], v[j]);
        }
    }
}

// Hands back a 1-based index, with 0 meaning none: the first monitor added is number 1 and lies at
// gExtraMonitors[0]. Window and pixels stay empty until DspOpenExtraMonitors.
static int DspAddExtraMonitor(int* index, int display, int width, int height, int bpp, int refresh)
{
    *index = 0;
    if (gExtraMonitorCount >= DSP_MAX_MONITORS)
        return 1;
    gExtraMonitors[gExtraMonitorCount] = ExtraMonitor{display, width, height, bpp, refresh, 0, nullptr, 0};
    *index = ++gExtraMonitorCount;
    return 0;
}

// The mode list is rebuilt and the tables are cleared before the path is looked at, so a missing
// setup file is no error and leaves no extra monitors from an earlier read.
int DspReadMonitorConfig(const char* setupPath)
{
    EnumModes();
    RtFboResetTable();
    RtResetStack();
    gMonitorConfig = MonitorConfig{};
    gExtraMonitorCount = 0;
    int cfg = 0;
    if (!setupPath || !setupPath[0] || CfgOpen(&cfg, setupPath) != 0)
        return 0;
    MonitorConfig& c = gMonitorConfig;
    CfgReadFloat(cfg, &c.screenDistance, "primary/screen_distance");
    CfgReadFloat(cfg, &c.screenWidth, "primary/screen_width");
    CfgReadFloat(cfg, &c.screenHeight, "primary/screen_height");
    CfgReadFloat(cfg, &c.primaryWidth, "primary/width");
    CfgReadFloat(cfg, &c.primaryHeight, "primary/height");
    CfgReadFloat(cfg, &c.angleX, "global/angle_x");
    CfgReadFloat(cfg, &c.angleY, "global/angle_y");
    for (int d = 0; d < DSP_MAX_MONITORS; d++) {
        MonitorConfigEntry e{};
        // The first number without a display key ends the list: with monitor0 and monitor2 in the
        // file, only monitor0 is read. Unlike the chosen monitor, display counts from 0.
        if (CfgReadInt(cfg, &e.display, "monitor%d/display", d) != 0)
            break;
        CfgReadInt(cfg, &e.resX, "monitor%d/res_x", d);
        CfgReadInt(cfg, &e.resY, "monitor%d/res_y", d);
        CfgReadInt(cfg, &e.bpp, "monitor%d/bpp", d);
        CfgReadInt(cfg, &e.refresh, "monitor%d/refresh", d);
        CfgReadInt(cfg, &e.multisample, "monitor%d/multisample", d);
        // An entry without its own size takes the primary screen's, which is why the primary keys
        // are read first.
        if (CfgReadFloat(cfg, &e.width, "monitor%d/width", d) != 0)
            e.width = c.screenWidth;
        if (CfgReadFloat(cfg, &e.height, "monitor%d/height", d) != 0)
            e.height = c.screenHeight;
        CfgReadInt(cfg, &e.posX, "monitor%d/pos_x", d);
        CfgReadInt(cfg, &e.posY, "monitor%d/pos_y", d);
        CfgReadFloat(cfg, &e.shiftX, "monitor%d/shift_x", d);
        CfgReadFloat(cfg, &e.shiftY, "monitor%d/shift_y", d);
        CfgReadFloat(cfg, &e.shiftZ, "monitor%d/shift_z", d);
        CfgReadFloat(cfg, &e.angleX, "monitor%d/angle_x", d);
        CfgReadFloat(cfg, &e.angleY, "monitor%d/angle_y", d);
        // An entry that names no monitor or has no picture would index past
        // the monitor list or make an empty target: it is left out.
        if (e.display < 0 || e.display >= gMonitorCount || e.resX <= 0 || e.resY <= 0) {
            GlLog("setup: monitor%d skipped (display %d, %d x %d)\n", d, e.display, e.resX, e.resY);
            continue;
        }
        c.monitors[c.count++] = e;
    }
    CfgClose(cfg);
    // At most DSP_MAX_MONITORS entries were kept and the extra list was just emptied, so each one
    // finds room and gets its index.
    for (int i = 0; i < c.count; i++) {
        MonitorConfigEntry& e = c.monitors[i];
        DspAddExtraMonitor(&e.extraIndex, e.display, e.resX, e.resY, e.bpp, e.refresh);
    }
    return 0;
}

static void ShowError(const char* text)
{
    GlLog("%s\n", text);
    PlatShowMessage("Error", text);
}

int DspInit(int monitor, const char* setup)
{
    if (PlatVideoInit() != 0) {
        ShowError("No display could be opened.");
        return 1;
    }
    // The order matters: the setup reader checks the chosen monitor and each entry against
    // gMonitorCount, which EnumMonitors sets.
    sDsp.chosenMonitor = monitor;
    EnumMonitors();
    DspReadMonitorConfig(setup);
    // The probe's window asks for nothing special, as any context of the
    // driver answers for all of them.
    PlatGlSetAttributes(0, 0, 0);
    PlatWindowDesc desc{};
    desc.title = "dummy";
    desc.width = 640;
    desc.height = 480;
    const int dummy = PlatWindowCreate(&desc);
    if (!dummy) {
        ShowError("Dummy window: ChoosePixelFormat failed.");
        return 1;
    }
    if (PlatGlCreateContext(dummy) != 0 || GlResolveCoreProcs() != 0) {
        PlatWindowDestroy(dummy);
        ShowError("Dummy window: wglCreateContext failed.");
        return 1;
    }
    // Both loads need the probe's context, so they come before it is released and its window
    // destroyed.
    GlLoadExtensions();
    DspLoadWglExtensions();
    PlatGlMakeCurrent(0);
    PlatWindowDestroy(dummy);
    // A driver without GLSL fails the start even though its context could be made.
    return gGlCaps.glsl ? 0 : 1;
}

void DspShutdown()
{
    // Records of targets nobody deleted outlived their context.
    RtFboResetTable();
    PlatVideoShutdown();
}

// Returns 0 when the mode is listed and 1 when it is not, like the error codes here. A refresh of
// 0 accepts any rate; size and depth must match exactly.
int DspHasMode(int width, int height, int bpp, int refresh)
{
    for (const DisplayMode& m : sDsp.modes) {
        if (m.width == width && m.height == height && m.bpp == bpp && (refresh == 0 || m.refresh == refresh))
            return 0;
    }
    return 1;
}

int DspCreateWindow(int width, int height, int colourBits, int windowMode, int refreshRate, int multisample,
                    DspWindowCreateFn create)
{
    // One main window at a time: DspDestroyWindow has to run before another can be made.
    if (sDsp.window || !create)
        return 1;
    // Under VR the wrapper decides the size, and the window is borderless
    // in the desktop's mode.
    int vr = 0, vrWidth = 0, vrHeight = 0;
    // Oculus is asked first, and OpenVR only if that fails. The Oculus path drops multisampling,
    // while OpenVR keeps the count for GlInit below.
    if (VrOculusGetRenderSize(&vrWidth, &vrHeight) == 0) {
        vr = 1;
        multisample = 0;
    } else if (VrOpenVrGetRenderSize(&vrWidth, &vrHeight) == 0) {
        vr = 1;
    }
    if (vr) {
        width = vrWidth;
        height = vrHeight;
        windowMode = WINDOW_MODE_BORDERLESS;
    }
    // One missing side replaces both, so the size is a whole desktop mode: 0 x 1080 on a 2560 x
    // 1440 monitor becomes 2560 x 1440. The chosen monitor comes first, then the primary, then the
    // first in the list.
    if (width <= 0 || height <= 0) {
        const MonitorInfo* m = nullptr;
        if (ChosenValid()) {
            m = &gMonitors[sDsp.chosenMonitor - 1];
        } else if (gMonitorCount > 0) {
            m = &gMonitors[0];
            for (int i = 0; i < gMonitorCount; i++) {
                if (gMonitors[i].primary) {
                    m = &gMonitors[i];
                    break;
                }
            }
        }
        if (m) {
            width = m->current.width;
            height = m->current.height;
            // Full screen takes depth and refresh from the desktop as well, so that the four
            // values describe one mode.
            if (windowMode == WINDOW_MODE_FULLSCREEN) {
                colourBits = m->current.bpp;
                refreshRate = m->current.refresh;
            }
        } else {
            width = 640;
            height = 480;
            colourBits = 32;
            refreshRate = 0;
        }
    }
    const bool fullscreen = windowMode == WINDOW_MODE_FULLSCREEN && !vr;
    // A mode the monitor does not list is not tried: the window opens at the same size, but
    // windowed.
    if (fullscreen && DspHasMode(width, height, colourBits, refreshRate) != 0)
        windowMode = WINDOW_MODE_WINDOWED;
    // Null leaves the placing to the callback when no monitor was chosen.
    const DspRect* rect = ChosenValid() ? &gMonitors[sDsp.chosenMonitor - 1].rect : nullptr;
    const int glow = RtGlowUsable();
    // The window itself gets samples only without VR and without glow, and only if the driver has
    // multisample formats.
    const int samples = (gGlCaps.multisampleFormat && multisample > 0 && !vr && !glow) ? multisample : 0;
    // Set before the callback runs, since the pixel format is settled when the window is made.
    PlatGlSetAttributes(24, 8, samples);
    int clientWidth = 0, clientHeight = 0;
    const int window = create(width, height, windowMode, &clientWidth, &clientHeight, rect);
    if (!window) {
        GlLog("no window was made for %d x %d\n", width, height);
        return 1;
    }
    // The mode switch needs an existing window, so it follows the callback. If it fails the run
    // goes on windowed, and GlInit below is told the mode that was really reached.
    if (windowMode == WINDOW_MODE_FULLSCREEN &&
        sDsp.source.setFullscreen(window, width, height, colourBits, refreshRate) != 0) {
        GlLog("full screen %d x %d x %d failed; windowed\n", width, height, colourBits);
        windowMode = WINDOW_MODE_WINDOWED;
    }
    // The window is the engine's: it goes with DspDestroyWindow's callback.
    sDsp.window = window;
    if (PlatGlCreateContext(window) != 0) {
        GlLog("no GL context for the window\n");
        return 1;
    }
    // From here DspDestroyWindow also shuts down GL. If the context failed, it skips that part but
    // still runs the callback.
    sDsp.haveContext = 1;
    if (clientWidth <= 0 || clientHeight <= 0)
        PlatWindowGetClientSize(window, &clientWidth, &clientHeight);
    // The entry points were resolved on the probe's context; the same
    // driver serves this one, but GL 1.1 is looked up again for safety.
    GlResolveCoreProcs();
    // Under VR the window has no multisampled format; the samples asked for
    // go to the OpenVR eye instead.
    GlInit(clientWidth, clientHeight, windowMode, vr ? multisample : PlatGlGetSamples(),
           (glow ? GL_INIT_GLOW : 0) | (vr ? GL_INIT_VR : 0));
    DspOpenExtraMonitors(window);
    return 0;
}

// The renderer stops while its context still exists, and only then is the context deleted.
// Clearing the window number at the end lets DspCreateWindow run again.
void DspDestroyWindow(DspWindowDestroyFn destroy)
{
    if (sDsp.haveContext) {
        GlShutdown();
        PlatGlDeleteContext(sDsp.window);
        sDsp.haveContext = 0;
    }
    DspCloseExtraMonitors();
    if (destroy)
        destroy();
    // Destroying the full-screen window gives the desktop its mode back.
    sDsp.window = 0;
}

void DspPresent()
{
    if (!sDsp.haveContext)
        return;
    ScreenTarget& s = gScreenTarget;
    // A stereo overlay still being drawn into is resolved and unbound before the eyes are
    // rendered. pushed is cleared so that the next present does not end the same overlay twice.
    if (s.exists && s.stereoOverlay && s.pushed) {
        RtResolveCurrent();
        RtUnbind();
        s.pushed = 0;
        GlRenderVrEyes();
    }
    VrFramePresent();
    PlatGlSwap(sDsp.window);
    DspBlitExtraMonitors();
}

int DspSetSwapInterval(int interval)
{
    return PlatGlSetSwapInterval(interval);
}

// A nonzero flag sets interval 0 and a zero flag sets 1; without a context nothing happens.
void DspSetVsync(int flag)
{
    if (sDsp.haveContext)
        DspSetSwapInterval(flag ? 0 : 1);
}

// With no main window this passes 0, the same as GlClearCurrent.
int GlMakeWindowCurrent()
{
    return PlatGlMakeCurrent(sDsp.window);
}

int GlClearCurrent()
{
    return PlatGlMakeCurrent(0);
}

// Reports the renderer's window target, not the values asked for in DspCreateWindow. Each pointer
// may be null.
int DspGetMode(int* width, int* height, int* samples, int* windowMode)
{
    if (width)
        *width = gWindowTarget.width;
    if (height)
        *height = gWindowTarget.height;
    if (samples)
        *samples = gWindowTargets.samples;
    if (windowMode)
        *windowMode = gWindowMode;
    return 0;
}

// Counts sizes, not modes: 640 x 480 at 60 and 75 plus 800 x 600 at 60 gives 2. The count tells a
// caller how much room DspListModes needs.
int DspListResolutions(int* count)
{
    int n = 0;
    const std::vector<DisplayMode>& v = sDsp.modes;
    for (size_t i = 0; i < v.size(); i++) {
        bool seen = false;
        for (size_t j = 0; j < i && !seen; j++)
            seen = v[j].width == v[i].width && v[j].height == v[i].height;
        n += !seen;
    }
    if (count)
        *count = n;
    return 0;
}

// Here room counts pairs, so the array must hold 2 * room ints. Sizes come out in ascending order
// because the mode list is sorted.
int DspListModes(int* pairs, int room)
{
    if (!pairs)
        return 0;
    int n = 0;
    const std::vector<DisplayMode>& v = sDsp.modes;
    for (size_t i = 0; i < v.size() && n < room; i++) {
        bool seen = false;
        for (int j = 0; j < n && !seen; j++)
            seen = pairs[2 * j] == v[i].width && pairs[2 * j + 1] == v[i].height;
        if (!seen) {
            pairs[2 * n] = v[i].width;
            pairs[2 * n + 1] = v[i].height;
            n++;
        }
    }
    return 0;
}

// Appends value unless it is already among the first n; the new n.
static int AddDistinct(int* values, int n, int room, int value)
{
    for (int j = 0; j < n; j++) {
        if (values[j] == value)
            return n;
    }
    // A full array drops further values silently, so a count equal to room may mean there were
    // more.
    if (n >= room)
        return n;
    values[n] = value;
    return n + 1;
}

// The count is what was written: null values give 0, not the number available. The sort puts the
// deepest first.
int DspListDepths(int width, int height, int* count, int* values, int room)
{
    int n = 0;
    if (values) {
        for (const DisplayMode& m : sDsp.modes) {
            if (m.width == width && m.height == height)
                n = AddDistinct(values, n, room, m.bpp);
        }
    }
    if (count)
        *count = n;
    return 0;
}

// Works like DspListDepths for one size and depth, with the rates rising.
int DspListRefreshRates(int width, int height, int bpp, int* count, int* values, int room)
{
    int n = 0;
    if (values) {
        for (const DisplayMode& m : sDsp.modes) {
            if (m.width == width && m.height == height && m.bpp == bpp)
                n = AddDistinct(values, n, room, m.refresh);
        }
    }
    if (count)
        *count = n;
    return 0;
}
