// Input devices until they are built: the keyboard only, as the platform
// layer keeps it, so that a key pressed in a frame can be asked for.
#include "engine/input/input_seams.h"

#include "engine/platform/plat_window.h"

static struct {
    uint8_t pressed[256];
} sInp;

int InpInit(int, int, int, const char*)
{
    return 0;
}

void InpResetProfiles() {}

void InpUpdate(int)
{
    PlatKeyTakePressed(sInp.pressed);
}

int InpWasKeyPressed(int code)
{
    return (code >= 0 && code < 256) ? sInp.pressed[code] : 0;
}

void InpShutdown() {}

void InpAttachWindow(int) {}

void InpDetachWindow() {}

void InpOnKeyMessage(const PlatEvent*) {}

void InpOnMouseMessage(const PlatEvent*) {}

int InpSetMouseRect(float, float, float, float)
{
    return 0;
}
