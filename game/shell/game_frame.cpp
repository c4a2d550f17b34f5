#include "game/shell/game_main.h"

#include "game/shell/cat_music.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_start.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/key_codes.h"

namespace {

int Ctrl()
{
    return EngInpIsKeyDown(KEY_LCTRL) != 0 || EngInpIsKeyDown(KEY_RCTRL) != 0;
}

} // namespace

int GamFrame(int elapsedMs)
{
    gFrameMs = elapsedMs;
    gRunMs += elapsedMs;
    int remainder = 0;
    EngNetClientGetTickRemainder(&remainder);
    gClientDrawTimeMs = gClientTimeMs + remainder;

    GamScreenUpdateTop();
    if (gQuitRequested != 0) {
        EngSysRequestQuit();
        return 1;
    }
    CtlPollSystem(gSystemControlIds);
    // A VR runtime recentres on its own reset; otherwise the view is recentred here.
    if (gSystemInput[SYST_VRRESET] != 0.0f && EngSysVrReset() != 0)
        EngSysVrRecenter();

    if (EngInpWasKeyPressed(KEY_F) != 0 && Ctrl())
        gShowFps = !gShowFps;
    EngSysSetFpsOverlay(gShowFps, 1);
    if (EngInpWasKeyPressed(KEY_V) != 0 && Ctrl())
        gShowVersion = !gShowVersion;
    EngSysSetVersionOverlay(gShowVersion, 3);
    if (gDebugRenderStats != 0) {
        if (EngInpWasKeyPressed(KEY_R) != 0 && Ctrl())
            gRenderStatsOn = !gRenderStatsOn;
        EngSysSetRenderStats(gRenderStatsOn, 0);
    }

    char path[STR_PATH_SIZE];
    if (EngInpWasKeyPressed(KEY_F11) != 0) {
        GamUserPath(path, "scrshots");
        EngSysRequestScreenshot(path);
    }
    if (EngInpWasKeyPressed(KEY_F10) != 0) {
        GamUserPath(path, "hrsshots");
        EngSysScreenshotHighRes(path);
    }

    if (gMusic.count >= 1)
        GamUpdateMusic();

    if (gDebugPhysics != 0 && EngInpWasKeyPressed(KEY_F8) != 0)
        gPhysicsDebugPage = (gPhysicsDebugPage + 1) % 3;
    return 0;
}
