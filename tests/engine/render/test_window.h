// What the renderer's target, VR and monitor tests share: the engine's
// window callbacks (a plain window of the size asked, borderless when asked,
// the request remembered) and whole-byte colours to clear and compare.
#pragma once

#include "tests/support/gl_window.h"
#include "engine/platform/plat_window.h"
#include "engine/render/gl_front.h"

#include <cstdint>
#include <ostream>

struct TestWindowRequest {
    int width, height, mode;
};
inline int gTestWindow;
inline TestWindowRequest gTestWindowAsked;

inline int TestCreateWindow(int width, int height, int mode, int* cw, int* ch, const DspRect*)
{
    gTestWindowAsked = TestWindowRequest{width, height, mode};
    *cw = *ch = 0;
    PlatWindowDesc d{};
    d.title = "test";
    d.width = width;
    d.height = height;
    d.borderless = mode == WINDOW_MODE_BORDERLESS;
    gTestWindow = TestWindowOpen(&d);
    if (gTestWindow)
        PlatWindowGetClientSize(gTestWindow, cw, ch);
    return gTestWindow;
}

inline void TestDestroyWindow()
{
    PlatWindowDestroy(gTestWindow);
    gTestWindow = 0;
}

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c)
{
    return os << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << int(c.a);
}
