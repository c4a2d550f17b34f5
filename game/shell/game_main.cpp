#include "game/shell/game_main.h"

#include <cstdio>

#include "engine/core/ini_file.h"
#include "engine/core/str.h"
#include "game/shell/control_actions.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_start.h"
#include "game/shell/profiles.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "game/shell/session_setup.h"
#include "game/shell/telemetry.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"

GameClocks gGameClocks;
GameOverlays gGameOverlays;
JoinTarget gJoinTarget;
GameView gGameView;

namespace {

GamReleaseCatalogFn sReleaseCatalog;

int EntryInit(int a, int)
{
    return GamInit(a);
}

int EntryFrame(int a, int)
{
    return GamFrame(a);
}

int EntryExit(int, int)
{
    return GamExit();
}

// No screen is left to say that a save at exit failed: the log names the file.
void GamLogExitSave(int failed, const char* path)
{
    if (!failed)
        return;
    char line[STR_PATH_SIZE + 64];
    std::snprintf(line, sizeof line, "Not saved at exit: \"%s\" could not be written", path);
    EngSysLogWrite(line);
}

int EntryUiEvent(int a, int)
{
    return GamUiEvent(a);
}

int EntryVehicleTick(int, int)
{
    return GamTelemetrySnapshot();
}

} // namespace
int GamRequestQuit()
{
    gGameRun.quitRequested = 1;
    return 0;
}

int GamInit(int startMode)
{
    gGameFolders.userDir[0] = '\0';
    EngSysGetUserDir(gGameFolders.userDir);
    gGameFolders.userDir[sizeof(gGameFolders.userDir) - 1] = '\0';
    GamUserPath(gGameFolders.globalIni, "global.ini");
    GamFindFolders();

    gGameRun.dedicated = 0;
    gGameRun.startMode = startMode;
    gGameRun.quitRequested = 0;
    if (GamBuildCatalogues() != 0) {
        GamFreeCatalogues();
        EngSysLogWrite("No bike could be loaded from the bikes folder");
        return 1;
    }
    gMenuMusic.stream = 0;
    gMenuMusic.playing = 0;
    gMenuMusic.gapMs = 0;
    gMenuMusic.off = 1;

    GamChooseProfile();
    const int loaded = GamLoadProfile();
    if (loaded != 0) {
        GamFreeCatalogues();
        // A profile file that does not open was named by its own line.
        if (loaded != PRF_LOAD_UNREADABLE)
            EngSysLogWrite("No profile could be read or made: \"profiles\" must be a folder that can be written");
        return 1;
    }
    gGameOverlays.showFps = gProfileSettings.showFps;
    gGlobalSettings.textureQuality = GamReadGlobalInt("core", "texture_quality", 4);
    GamSendRenderOptions();
    const ProfileSettings& p = gProfileSettings;
    EngSysSetDisplaySettings(p.x, p.y, p.bpp, p.fullscreen, p.refresh, p.vsync, p.multisample);
    EngGlSetAspectMode(p.displayRatio);
    GamSetUpInput();
    EngPlgLoadAll("plugins", "morvale", PLUGIN_DATA_VERSION, gGameFolders.userDir);
    GamSetUpSound();
    EngSysVrReset();
    EngSysVrRecenter();
    if (GamSetUpInterface() != 0) {
        GamFreeCatalogues();
        EngSysLogWrite("The interface definition \"ui/ui.ui\" could not be loaded");
        return 1;
    }
    GamReadEngineOptions();
    GamScreenReset();
    if (GamOpenFirstScreen(startMode) != 0) {
        GamFreeCatalogues();
        return 1;
    }
    return 0;
}

int GamExit()
{
    if (sReleaseCatalog != nullptr)
        sReleaseCatalog(0, "", "");
    if (gGameRun.startMode == GAM_START_MENUS)
        GamLogExitSave(EngIniWriteString(gGameFolders.globalIni, "profile", "lastprofile", gGameFolders.profileName),
                       gGameFolders.globalIni);
    // Leaving the screens and closing the dialogs saves their choices into
    // the profile key by key: gathered here, the file is replaced once, so a
    // stop on the way leaves the old profile or the new one, never a part.
    char path[STR_PATH_SIZE];
    GamProfilePath(path, "profile.ini");
    const int held = IniHoldBegin(path) == 0;
    int failed = EngIniWriteInt(path, "misc", "showfps", gGameOverlays.showFps);
    if (gMenuMusic.stream != 0)
        GamCloseMusic(0);
    // Leaving all screens runs no layer's leave: a connection still open is
    // ended here, so the server hears DISCONNECTION and lets the rider go at
    // once rather than after its time-out.
    int state = 0, reason = 0, detail1 = 0, detail2 = 0;
    EngNetClientGetState(&state, &reason, &detail1, &detail2);
    if (state != NET_SUMMARY_NONE)
        EngNetClientDisconnect();
    GamScreenLeaveAll();
    // The engine keeps its control table across a shutdown: a later start in
    // the same process would find it full of this run's controls.
    CtlUnregisterActions(gRidingControlIds, gReplayControlIds, gSystemControlIds);
    EngGuiShutdown();
    if (held)
        failed = IniHoldCommit();
    GamLogExitSave(failed, path);
    GamFreeCatalogues();
    return 0;
}

void GamBindReleaseCatalog(GamReleaseCatalogFn release)
{
    sReleaseCatalog = release;
}

void GamBindEntries()
{
    GameEntryBind(GE_CLIENT_INIT, EntryInit);
    GameEntryBind(GE_CLIENT_FRAME, EntryFrame);
    GameEntryBind(GE_CLIENT_SHUTDOWN, EntryExit);
    GameEntryBind(GE_UI_EVENT, EntryUiEvent);
    GameEntryBind(GE_VEHICLE_TICK, EntryVehicleTick);
}
