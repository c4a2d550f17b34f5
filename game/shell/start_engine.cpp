/*
 * Reads the start options and hands them to the engine: rendering, input, sound, interface and
 * debugging. Most values come from global.ini and stay in gGlobalSettings, while the sound options
 * and master server come from the main settings. The profile must be chosen and its settings
 * loaded first, since the input set-up builds paths in its folder and the sound and interface
 * set-ups use its volumes.
 */
#include "game/shell/game_start.h"

#include "engine/core/str.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_main.h"
#include "game/shell/profiles.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

void GamSendRenderOptions()
{
    RenderOptions options;
    PrfFillRenderOptions(&options);
    // The engine reads the record as its nineteen four-byte words.
    EngGlSetRenderOptions(reinterpret_cast<const int*>(&options));
}

void GamSetUpInput()
{
    char path[STR_PATH_SIZE];
    EngIplLoadAll("plugins");
    GamProfilePath(path, "calib.txt");
    // The path buffer is filled again below for the controls file, so each path is used before the
    // next is built.
    EngInpLoadCalibration(path);
    EngInpLoadProfiles("controllers/", 100.0f);
    GamProfilePath(path, "controls.txt");
    CtlRegisterActions(gRidingControlIds, gReplayControlIds, gSystemControlIds, path);
    PrfApplyControllerProfile();

    GlobalSettings& g = gGlobalSettings;
    g.mouseSensitivity = GamReadGlobalInt("core", "mouse_sensitivity", 80);
    EngInpSetMouseSensitivity(g.mouseSensitivity);
    g.mouseDeadzone = GamReadGlobalFloat("core", "mouse_deadzone", 0.0f);
    EngInpSetMouseDeadzone(g.mouseDeadzone);
    g.mouseLinearity = GamReadGlobalFloat("core", "mouse_linearity", 0.0f);
    EngInpSetMouseLinearity(g.mouseLinearity);
    g.mouseSmooth = GamReadGlobalFloat("core", "mouse_smooth", 0.0f);
    EngInpSetMouseSmooth(g.mouseSmooth);

    // The default goes in before the read, whose result is not checked.
    StrCopy(g.freeLookJoystickName, sizeof(g.freeLookJoystickName), "EDTracker EDTracker2");
    EngIniReadString(gGameFolders.globalIni, "core", "freelook_joystick_name", g.freeLookJoystickName,
                     sizeof(g.freeLookJoystickName));
    // Stays -1 when no connected joystick has the wanted name.
    gGameView.freeLookJoystick = -1;
    int count = 0;
    EngInpGetJoystickCount(&count);
    for (int i = 0; i < count; i++) {
        char name[STR_PATH_SIZE] = {};
        EngInpGetJoystickName(i, name);
        // Guarantees a terminator within the buffer before the comparison, however long the name
        // is.
        name[sizeof(name) - 1] = '\0';
        // The whole name must match apart from case, and the first match wins. A setting that
        // lists two names is compared as one string.
        if (StrICmp1252(name, g.freeLookJoystickName) == 0) {
            gGameView.freeLookJoystick = i;
            break;
        }
    }
    g.freeLookJoystickCenter = GamReadGlobalInt("core", "freelook_joystick_center", 0);
    g.freeLookJoystickRange = GamReadGlobalInt("core", "freelook_joystick_range", 32767);
    gGameView.freeLookCenter = g.freeLookJoystickCenter;
    gGameView.freeLookRange = g.freeLookJoystickRange;
}

void GamSetUpSound()
{
    GlobalSettings& g = gGlobalSettings;
    // The defaults are set before the reads, whose results are not checked, and all three values
    // must be in place before the audio starts.
    g.soundDriver = 0;
    g.soundMaxSounds = 32;
    g.soundEfx = 1;
    EngIniReadInt(GAM_MAIN_SETTINGS, "sound", "driver", &g.soundDriver);
    EngIniReadInt(GAM_MAIN_SETTINGS, "sound", "max_sounds", &g.soundMaxSounds);
    EngIniReadInt(GAM_MAIN_SETTINGS, "sound", "efx", &g.soundEfx);
    EngSysInitAudio(g.soundDriver, g.soundMaxSounds, g.soundEfx);
    EngSndSetMasterVolume(gProfileSettings.masterVolume);

    char server[100];
    // The buffer has no initial value, so it is used only when the read reports success.
    if (EngIniReadString(GAM_MAIN_SETTINGS, "master", "server", server, sizeof(server)) == 0)
        EngMstAddServer(server);
}

int GamSetUpInterface()
{
    GlobalSettings& g = gGlobalSettings;
    StrCopy(g.language, sizeof(g.language), "english");
    EngIniReadString(gGameFolders.globalIni, "ui", "language", g.language, sizeof(g.language));
    // The language must be known before this call. On failure the caller gets 1, and the aspect,
    // interface volume and overlay font are left untouched.
    if (EngGuiLoadUidef("ui/ui.ui", g.language) != 0)
        return 1;
    EngGuiGetUiAspect(&gGameView.uiAspect);
    EngGuiSetSoundVolume(gProfileSettings.uiVolume);
    EngSysSetOverlayFont(GAM_OVERLAY_FONT);
    return 0;
}

void GamReadEngineOptions()
{
    GlobalSettings& g = gGlobalSettings;
    g.replay = GamReadGlobalInt("core", "replay", 20);
    // Larger requests are cut to the limit: 600 becomes 512.
    if (g.replay > 512)
        g.replay = 512;
    g.bikeShadow = GamReadGlobalInt("core", "bike_shadow", 512);
    g.bikeReflections = GamReadGlobalInt("core", "bike_reflections", 128);
    g.editGroove = GamReadGlobalInt("edit", "groove", 0);
    g.debugPhysics = GamReadGlobalInt("debug", "physics", 0);
    gGameOverlays.debugPhysics = g.debugPhysics;
    // The flag may be any non-zero number, but the page always starts at 1: a flag of 3 still
    // opens page 1.
    gGameOverlays.physicsDebugPage = g.debugPhysics != 0 ? 1 : 0;
    g.debugLinks = GamReadGlobalInt("debug", "links", 0);
    g.debugNetcode = GamReadGlobalInt("debug", "netcode", 0);
    g.debugNetlag = GamReadGlobalInt("debug", "netlag", 0);
    g.debugNetquality = GamReadGlobalInt("debug", "netquality", 0);
    // The lag and quality values are read either way but reach the engine only when the netcode
    // flag is set.
    if (g.debugNetcode != 0)
        EngSysSetupNetDebug(-1, g.debugNetlag, g.debugNetquality, GAM_OVERLAY_FONT);
    g.debugRenderStats = GamReadGlobalInt("debug", "render_stats", 0);
    gGameOverlays.debugRenderStats = g.debugRenderStats;
    // The display starts off even when the option is set.
    gGameOverlays.renderStatsOn = 0;
}
