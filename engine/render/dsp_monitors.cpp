// Extra monitors: a borderless window on top of each configured display,
// painted from memory after every present.
#include "engine/core/mem.h"
#include "engine/platform/plat_window.h"
#include "engine/render/dsp_display.h"

#include <cstring>

// Larger pictures than any display shows are a broken setup file.
static const int kMaxSide = 16384;

int DspOpenExtraMonitors(int mainWindow)
{
    (void)mainWindow;
    for (int i = 0; i < gExtraMonitorCount; i++) {
        ExtraMonitor& m = gExtraMonitors[i];
        if (m.window || m.display < 0 || m.display >= gMonitorCount || m.width <= 0 || m.height <= 0 ||
            m.width > kMaxSide || m.height > kMaxSide)
            continue;
        const DspRect& r = gMonitors[m.display].rect;
        PlatWindowDesc d{};
        d.title = "RendMonitor Window";
        d.x = r.left;
        d.y = r.top;
        d.width = m.width;
        d.height = m.height;
        d.borderless = 1;
        d.onTop = 1;
        d.noGl = 1;
        m.window = PlatWindowCreate(&d);
        if (!m.window)
            continue;
        // The monitor takes the configured mode as the main window would; a
        // mode it does not offer leaves it as it is.
        PlatWindowSetFullscreen(m.window, m.width, m.height, m.bpp, m.refresh);
        PlatWindowShow(m.window);
        const int bytes = m.width * m.height * 4;
        m.pixels = static_cast<uint8_t*>(MemAlloc(bytes));
        if (m.pixels)
            std::memset(m.pixels, 0, static_cast<size_t>(bytes));
        m.filled = 0;
    }
    return 0;
}

int DspGetExtraMonitorSize(int index, uint8_t** pixels)
{
    if (!pixels)
        return 1;
    *pixels = nullptr;
    if (index < 1 || index > gExtraMonitorCount)
        return 1;
    ExtraMonitor& m = gExtraMonitors[index - 1];
    if (!m.pixels)
        return 1;
    *pixels = m.pixels;
    m.filled = 1;
    return 0;
}

int DspBlitExtraMonitors()
{
    for (int i = 0; i < gExtraMonitorCount; i++) {
        ExtraMonitor& m = gExtraMonitors[i];
        if (!m.window)
            continue;
        PlatWindowPaint(m.window, m.filled ? m.pixels : nullptr, m.width, m.height);
        m.filled = 0;
    }
    return 0;
}

int DspCloseExtraMonitors()
{
    for (int i = 0; i < gExtraMonitorCount; i++) {
        ExtraMonitor& m = gExtraMonitors[i];
        // Destroying a full-screen window gives the display its mode back.
        PlatWindowDestroy(m.window);
        m.window = 0;
        MemFree(m.pixels);
        m.pixels = nullptr;
        m.filled = 0;
    }
    return 0;
}
