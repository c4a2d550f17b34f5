/*
 * Runs one client frame: the clocks advance first, then the top screen updates, then come the
 * system actions, hotkeys, screenshots and music. A quit requested by the screen's update ends
 * this same frame early with 1, skipping the rest.
 */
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
    gGameClocks.frameMs = elapsedMs;
    gGameClocks.runMs += elapsedMs;
    int remainder = 0;
    EngNetClientGetTickRemainder(&remainder);
    // With clientTimeMs 5000 and a remainder of 7, drawing uses 5007.
    gGameClocks.clientDrawTimeMs = gGameClocks.clientTimeMs + remainder;

    GamScreenUpdateTop();
    if (gGameRun.quitRequested != 0) {
        EngSysRequestQuit();
        return 1;
    }
    // Must precede the VR test below, which reads the gSystemInput this fills.
    CtlPollSystem(gSystemControlIds);
    // A VR runtime recentres on its own reset; otherwise the view is recentred here.
    if (gSystemInput[SYST_VRRESET] != 0.0f && EngSysVrReset() != 0)
        EngSysVrRecenter();

    if (EngInpWasKeyPressed(KEY_F) != 0 && Ctrl())
        gGameOverlays.showFps = !gGameOverlays.showFps;
    // Sent every frame, so the value GamInit took from the profile also takes effect without a key
    // press.
    EngSysSetFpsOverlay(gGameOverlays.showFps, 1);
    if (EngInpWasKeyPressed(KEY_V) != 0 && Ctrl())
        gGameOverlays.showVersion = !gGameOverlays.showVersion;
    EngSysSetVersionOverlay(gGameOverlays.showVersion, 3);
    if (gGameOverlays.debugRenderStats != 0) {
        if (EngInpWasKeyPressed(KEY_R) != 0 && Ctrl())
            gGameOverlays.renderStatsOn = !gGameOverlays.renderStatsOn;
        EngSysSetRenderStats(gGameOverlays.renderStatsOn, 0);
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

    if (gGameOverlays.debugPhysics != 0 && EngInpWasKeyPressed(KEY_F8) != 0)
        gGameOverlays.physicsDebugPage = (gGameOverlays.physicsDebugPage + 1) % 3;
    return 0;
}
