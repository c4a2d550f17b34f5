// A window for the tests that need GL: under a loaded Xvfb a window is now
// and then refused once, so one more try follows a short pause (named on
// stderr, so a flaky display shows in the log rather than as a failure).
#pragma once

#include <chrono>
#include <cstdio>
#include <thread>

#include "engine/platform/plat_window.h"

inline int TestWindowOpen(const PlatWindowDesc* desc)
{
    int window = PlatWindowCreate(desc);
    if (window == 0) {
        std::fprintf(stderr, "test window \"%s\" refused; trying once more\n", desc->title ? desc->title : "");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        window = PlatWindowCreate(desc);
    }
    return window;
}
