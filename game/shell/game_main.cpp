#include "game/shell/game_main.h"

#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_music.h"
#include "game/shell/cat_paints.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/catalogue.h"
#include "game/shell/connect_link.h"
#include "game/shell/control_actions.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/profiles.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "game/shell/start_seams.h"
#include "game/shell/telemetry.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/key_codes.h"

int gStartMode;
int gFrameMs;
int gRunMs;
int gClientTimeMs;
int gClientDrawTimeMs;
int gShowFps;
int gShowVersion;
int gDebugRenderStats;
int gRenderStatsOn;
int gDebugPhysics;
int gPhysicsDebugPage;
int gMusicStream;
int gMusicPlaying;
int gMusicOff;
int gMusicGapMs;
uint8_t gJoinAddress[GAM_ADDRESS_SIZE];
uint8_t gJoinAddress2[GAM_ADDRESS_SIZE];
float gUiAspect;
int gFreeLookJoystick;
int gFreeLookCenter;
int gFreeLookRange;
int gQuitRequested;

namespace {

constexpr int MUSIC_GAP_MS = 1000;
// Data version the plug-ins of this game answer.
constexpr int PLUGIN_DATA_VERSION = 12;
constexpr const char* MAIN_SETTINGS = "morvale.ini";
constexpr const char* OVERLAY_FONT = "misc/misc.fnt";

struct {
    char globalIni[STR_PATH_SIZE];
} sMain;

// A path under the user-data root, or of the current profile's folder; ""
// when it would not fit, which no file call finds.
void UserPath(char* path, const char* tail)
{
    if (CatFormatPath(path, "%s%s", gGameUserDir, tail) != 0)
        path[0] = '\0';
}

void ProfilePath(char* path, const char* file)
{
    if (PrfFormatPath(path, gProfileName, file) != 0)
        path[0] = '\0';
}

int ReadGlobalInt(const char* section, const char* key, int def)
{
    int value = def;
    EngIniReadInt(sMain.globalIni, section, key, &value);
    return value;
}

float ReadGlobalFloat(const char* section, const char* key, float def)
{
    float value = def;
    EngIniReadFloat(sMain.globalIni, section, key, &value);
    return value;
}

// A folder key of global.ini, else of the main settings: 0 and the value
// when either file has it, 1 when neither does.
int ReadFolderKey(const char* section, char* value)
{
    value[0] = '\0';
    if (EngIniReadString(sMain.globalIni, section, "folder", value, STR_PATH_SIZE) == 0)
        return 0;
    return EngIniReadString(MAIN_SETTINGS, section, "folder", value, STR_PATH_SIZE);
}

void FindFolders()
{
    char value[STR_PATH_SIZE];
    gGameModsDir[0] = '\0';
    if (ReadFolderKey("mods", value) == 0) {
        if (value[0] == '\0') {
            EngSysGetModsDir(gGameModsDir);
        } else {
            StrCopy(gGameModsDir, sizeof(gGameModsDir), value);
            GamEnsureSlash(gGameModsDir);
        }
    }
    gGameCacheDir[0] = '\0';
    if (ReadFolderKey("cache", value) == 0) {
        if (value[0] == '\0') {
            EngSysGetCacheDir(gGameCacheDir);
        } else {
            StrCopy(gGameCacheDir, sizeof(gGameCacheDir), value);
            GamEnsureSlash(gGameCacheDir);
        }
    } else {
        StrCopy(gGameCacheDir, sizeof(gGameCacheDir), "cache/");
        EngSysMakeDir(gGameCacheDir);
    }
    gGlobalSettings.cacheTextures = ReadGlobalInt("cache", "textures", 1);
    if (gGlobalSettings.cacheTextures != 0) {
        char textures[STR_PATH_SIZE];
        const int n = std::snprintf(textures, sizeof(textures), "%stextures/", gGameCacheDir);
        if (n > 0 && n < static_cast<int>(sizeof(textures))) {
            EngSysMakeDir(textures);
            EngTexCacheOpen(textures);
        }
    }
    gGlobalSettings.cacheModels = ReadGlobalInt("cache", "models", 1);
}

void FreeCatalogues()
{
    CatFreeTracks();
    CatFreeTyres();
    CatFreeRiderSets();
    CatFreeBikes();
    CatWritePaintCacheVersion();
    CatFreeBikePaints();
    CatFreeHelmets();
    CatFreeHelmetPaints();
    CatFreeRiderModels();
    CatFreeRiderPaints();
    CatFreeAnimations();
    CatFreeStands();
    HudFreeDashList();
}

// 1 when the bike catalogue came out empty: nothing could be ridden.
int BuildCatalogues()
{
    CatBuildTracks();
    CatBuildTyres();
    CatBuildRiderSets();
    CatBuildBikes();
    if (gBikes.count < 1)
        return 1;
    CatCheckPaintCache();
    CatBuildBikePaints();
    CatBuildHelmets();
    CatBuildHelmetPaints();
    CatBuildRiderModels();
    CatBuildRiderPaints();
    CatBuildAnimations();
    CatBuildStands();
    HudBuildDashList();
    CatBuildMusic();
    return 0;
}

// Names the profile to load: the "-set profile" value, else the last one,
// else the first profile folder; none leaves the name empty, which no load
// finds.
void ChooseProfile()
{
    char value[100] = "";
    gProfileName[0] = '\0';
    if (EngSysGetSetValue("profile", value) == 0) {
        StrCopy(gProfileName, sizeof(gProfileName), value);
        return;
    }
    if (EngIniReadString(sMain.globalIni, "profile", "lastprofile", gProfileName, sizeof(gProfileName)) == 0)
        return;
    PrfFindFirst(gProfileName);
}

int LoadProfile()
{
    if (PrfLoadSettings() == 0)
        return 0;
    char path[STR_PATH_SIZE];
    UserPath(path, "profiles");
    EngSysMakeDir(path);
    char folder[256];
    PrfFolderName(folder, "unnamedProfile");
    StrCopy(gProfileName, sizeof(gProfileName), folder);
    ProfilePath(path, "");
    EngSysMakeDir(path);
    ProfilePath(path, "profile.ini");
    EngIniWriteString(path, "info", "name", "unnamedProfile");
    return PrfLoadSettings();
}

void SendRenderOptions()
{
    RenderOptions options;
    PrfFillRenderOptions(&options);
    EngGlSetRenderOptions(&options);
}

void SetUpInput()
{
    char path[STR_PATH_SIZE];
    EngIplLoadAll("plugins");
    ProfilePath(path, "calib.txt");
    EngInpLoadCalibration(path);
    EngInpLoadProfiles("controllers/", 100.0f);
    ProfilePath(path, "controls.txt");
    CtlRegisterActions(gRidingControlIds, gReplayControlIds, gSystemControlIds, path);
    PrfApplyControllerProfile();

    GlobalSettings& g = gGlobalSettings;
    g.mouseSensitivity = ReadGlobalInt("core", "mouse_sensitivity", 80);
    EngInpSetMouseSensitivity(g.mouseSensitivity);
    g.mouseDeadzone = ReadGlobalFloat("core", "mouse_deadzone", 0.0f);
    EngInpSetMouseDeadzone(g.mouseDeadzone);
    g.mouseLinearity = ReadGlobalFloat("core", "mouse_linearity", 0.0f);
    EngInpSetMouseLinearity(g.mouseLinearity);
    g.mouseSmooth = ReadGlobalFloat("core", "mouse_smooth", 0.0f);
    EngInpSetMouseSmooth(g.mouseSmooth);

    StrCopy(g.freeLookJoystickName, sizeof(g.freeLookJoystickName), "EDTracker EDTracker2");
    EngIniReadString(sMain.globalIni, "core", "freelook_joystick_name", g.freeLookJoystickName,
                     sizeof(g.freeLookJoystickName));
    gFreeLookJoystick = -1;
    int count = 0;
    EngInpGetJoystickCount(&count);
    for (int i = 0; i < count; i++) {
        char name[STR_PATH_SIZE] = {};
        EngInpGetJoystickName(i, name);
        name[sizeof(name) - 1] = '\0';
        if (StrICmp1252(name, g.freeLookJoystickName) == 0) {
            gFreeLookJoystick = i;
            break;
        }
    }
    g.freeLookJoystickCenter = ReadGlobalInt("core", "freelook_joystick_center", 0);
    g.freeLookJoystickRange = ReadGlobalInt("core", "freelook_joystick_range", 32767);
    gFreeLookCenter = g.freeLookJoystickCenter;
    gFreeLookRange = g.freeLookJoystickRange;
}

void SetUpSound()
{
    GlobalSettings& g = gGlobalSettings;
    g.soundDriver = 0;
    g.soundMaxSounds = 32;
    g.soundEfx = 1;
    EngIniReadInt(MAIN_SETTINGS, "sound", "driver", &g.soundDriver);
    EngIniReadInt(MAIN_SETTINGS, "sound", "max_sounds", &g.soundMaxSounds);
    EngIniReadInt(MAIN_SETTINGS, "sound", "efx", &g.soundEfx);
    EngSysInitAudio(g.soundDriver, g.soundMaxSounds, g.soundEfx);
    EngSndSetMasterVolume(gProfileSettings.masterVolume);

    char server[100];
    if (EngIniReadString(MAIN_SETTINGS, "master", "server", server, sizeof(server)) == 0)
        EngMstAddServer(server);
}

int SetUpInterface()
{
    GlobalSettings& g = gGlobalSettings;
    StrCopy(g.language, sizeof(g.language), "english");
    EngIniReadString(sMain.globalIni, "ui", "language", g.language, sizeof(g.language));
    if (EngGuiLoadUidef("ui/ui.ui", g.language) != 0)
        return 1;
    EngGuiGetUiAspect(&gUiAspect);
    EngGuiSetSoundVolume(gProfileSettings.uiVolume);
    EngSysSetOverlayFont(OVERLAY_FONT);
    return 0;
}

void ReadEngineOptions()
{
    GlobalSettings& g = gGlobalSettings;
    g.replay = ReadGlobalInt("core", "replay", 20);
    if (g.replay > 512)
        g.replay = 512;
    g.bikeShadow = ReadGlobalInt("core", "bike_shadow", 512);
    g.bikeReflections = ReadGlobalInt("core", "bike_reflections", 128);
    g.editGroove = ReadGlobalInt("edit", "groove", 0);
    g.debugPhysics = ReadGlobalInt("debug", "physics", 0);
    gDebugPhysics = g.debugPhysics;
    gPhysicsDebugPage = g.debugPhysics != 0 ? 1 : 0;
    g.debugLinks = ReadGlobalInt("debug", "links", 0);
    g.debugNetcode = ReadGlobalInt("debug", "netcode", 0);
    g.debugNetlag = ReadGlobalInt("debug", "netlag", 0);
    g.debugNetquality = ReadGlobalInt("debug", "netquality", 0);
    if (g.debugNetcode != 0)
        EngSysSetupNetDebug(-1, g.debugNetlag, g.debugNetquality, OVERLAY_FONT);
    g.debugRenderStats = ReadGlobalInt("debug", "render_stats", 0);
    gDebugRenderStats = g.debugRenderStats;
    gRenderStatsOn = 0;
}

// A [bike] key of the testing parameters replaces a profile choice when
// present.
void ReadTestingChoice(const char* file, const char* key, char* choice)
{
    char value[PRF_TEXT_SIZE];
    if (EngIniReadString(file, "bike", key, value, sizeof(value)) == 0)
        StrCopy(choice, PRF_TEXT_SIZE, value);
}

// Testing start: the bike and track of the parameters file, and the
// in-program server started with them.
int StartTesting()
{
    char file[100] = "";
    if (EngSysGetSetValue("params", file) != 0)
        StrCopy(file, sizeof(file), "testing.ini");

    ProfileSettings& p = gProfileSettings;
    ReadTestingChoice(file, "bike_id", p.bikeId);
    int index;
    if (CatFindBike(&index, p.bikeId) != 0)
        return 1;
    ReadTestingChoice(file, "paint", p.bikePaint);
    ReadTestingChoice(file, "rider", p.riderModel);
    ReadTestingChoice(file, "helmet", p.helmet);
    ReadTestingChoice(file, "helmet_paint", p.helmetPaint);
    ReadTestingChoice(file, "suit_paint", p.suitPaint);
    ReadTestingChoice(file, "riding_style", p.ridingStyle);
    char resolved[PRF_TEXT_SIZE];
    // Each resolve's answer replaces the choice, whatever it found.
    StrCopy(resolved, sizeof(resolved), p.riderModel);
    CatResolveRiderModel(p.riderModel, resolved);
    StrCopy(p.riderModel, sizeof(p.riderModel), resolved);
    StrCopy(resolved, sizeof(resolved), p.helmet);
    CatResolveHelmet(p.helmet, resolved);
    StrCopy(p.helmet, sizeof(p.helmet), resolved);
    StrCopy(resolved, sizeof(resolved), p.ridingStyle);
    CatResolveAnimation(p.riderModel, p.ridingStyle, resolved);
    StrCopy(p.ridingStyle, sizeof(p.ridingStyle), resolved);

    char trackId[32] = "";
    char layout[32] = "";
    EngIniReadString(file, "track", "track_id", trackId, sizeof(trackId));
    EngIniReadString(file, "track", "track_layout", layout, sizeof(layout));
    if (CatFindTrack(&index, trackId, layout) != 0)
        return 1;

    int damage = 0, realistic = 1, conditions = 0, temperature = 20, windDirection = 0, windSpeed = 0;
    int surfaceDisabled = 0;
    float trackConditions = 0.0f;
    EngIniReadInt(file, "settings", "damage", &damage);
    EngIniReadInt(file, "settings", "weather_realistic", &realistic);
    EngIniReadInt(file, "settings", "weather_conditions", &conditions);
    EngIniReadInt(file, "settings", "temperature", &temperature);
    EngIniReadInt(file, "settings", "wind_direction", &windDirection);
    EngIniReadInt(file, "settings", "wind_speed", &windSpeed);
    EngIniReadFloat(file, "settings", "track_conditions", &trackConditions);
    EngIniReadInt(file, "dynamicsurface", "disable", &surfaceDisabled);

    // The event name before the track and the event kind after the cleared
    // words keep what they hold.
    EventSettings& s = gSessionSetup;
    StrCopy(s.trackId, sizeof(s.trackId), trackId);
    StrCopy(s.layoutId, sizeof(s.layoutId), layout);
    std::memset(s.trackPaint, 0, sizeof(s.trackPaint));
    std::memset(s.categoryList, 0, sizeof(s.categoryList));
    std::memset(s.allowedBikes, 0, sizeof(s.allowedBikes));
    s.damage = damage;
    s.dynamicSurfaceDisabled = surfaceDisabled;
    s.persistentSurface = 0;
    s.realisticWeather = realistic;
    s.fixedCondition = conditions;
    s.fixedTrackConditions = trackConditions;
    s.fixedTemperature = temperature;
    s.fixedWindDirection = windDirection;
    s.fixedWindSpeed = windSpeed;
    s.forceCockpit = s.noAids = s.limitedTyreSets = s.noPollsDuringRaces = 0;
    EngNetServerStart("", 0, "", 0, "", 1, 0, 0, 1, "", &gSessionSetup, static_cast<int>(sizeof(gSessionSetup)), 0, "",
                      0, nullptr, nullptr, nullptr, nullptr, 0);

    std::memset(gJoinAddress, 0, sizeof(gJoinAddress));
    GamScreenPushLayer("race", "connection", 0);
    return 0;
}

int StartConnectLink()
{
    char text[1000] = "";
    EngSysGetConnectAddress(text);
    text[sizeof(text) - 1] = '\0';
    ConnectLink link;
    if (ParseConnectLink(text, &link) != 0)
        return 1;
    if (EngNetAddressEquals(gJoinAddress, link.address) != 0 || EngNetAddressEquals(gJoinAddress2, link.address2) != 0)
        return 1;
    if (link.passwordFlag[0] == '1') {
        PasswordPageServer& s = gPasswordPageServer;
        StrCopy(s.serverName, sizeof(s.serverName), link.serverName);
        StrCopy(s.trackId, sizeof(s.trackId), link.trackId);
        StrCopy(s.layoutId, sizeof(s.layoutId), link.layoutId);
        StrCopy(s.categoryList, sizeof(s.categoryList), link.categories);
        s.bikeList[0] = '\0';
        GamScreenPushLayer("ui", "background/password", 0);
        return 0;
    }
    if (CatBikeNameMatches(gProfileSettings.bikeId, link.categories, "") != 0) {
        BikeChoiceFilter& f = gBikeChoiceFilter;
        StrCopy(f.trackId, sizeof(f.trackId), link.trackId);
        StrCopy(f.layoutId, sizeof(f.layoutId), link.layoutId);
        StrCopy(f.categoryList, sizeof(f.categoryList), link.categories);
        f.bikeList[0] = '\0';
        GamScreenPushLayer("ui", "home/bike_choose", 2);
        return 0;
    }
    GamScreenPushLayer("ui", "world_connection", 0);
    return 0;
}

int OpenFirstScreen(int startMode)
{
    switch (startMode) {
    case GAM_START_TESTING:
        return StartTesting();
    case GAM_START_DIRECT_CONNECT: {
        char text[1000] = "";
        EngSysGetConnectAddress(text);
        text[sizeof(text) - 1] = '\0';
        if (EngNetAddressEquals(gJoinAddress, text) != 0)
            return 1;
        GamScreenPushLayer("race", "connection", 0);
        return 0;
    }
    case GAM_START_CONNECT:
        return StartConnectLink();
    default:
        if (gProfileSettings.skipIntro != 0)
            GamScreenPushLayer("ui", "home/main_menu", 0);
        else
            GamScreenPushLayer("ui", "splash", 0);
        return 0;
    }
}

int Ctrl()
{
    return EngInpIsKeyDown(KEY_LCTRL) != 0 || EngInpIsKeyDown(KEY_RCTRL) != 0;
}

void CloseMusic(int gapMs)
{
    EngVidClose(gMusicStream);
    gMusicStream = 0;
    gMusicPlaying = 0;
    gMusicGapMs = gapMs;
}

void UpdateMusic()
{
    const int wish = GamScreenWantsMusic();
    if (wish == 1)
        gMusicOff = 0;
    else if (wish == -1)
        gMusicOff = 1;
    if (gMusicOff != 0) {
        if (gMusicStream != 0)
            CloseMusic(0);
        gMusicGapMs = 0;
        return;
    }
    if (gMusicStream != 0) {
        if (EngInpWasKeyPressed(KEY_F9) != 0 || EngVidIsPlaying(gMusicStream) == 0)
            CloseMusic(MUSIC_GAP_MS);
        else
            EngVidSetVolume(gMusicStream, gProfileSettings.musicVolume);
        return;
    }
    if (gMusicGapMs > 0)
        gMusicGapMs -= gFrameMs;
    if (gMusicGapMs > 0)
        return;
    if (gMusic.position < 0 || gMusic.position >= gMusic.count)
        gMusic.position = 0;
    char path[STR_PATH_SIZE];
    const int n = std::snprintf(path, sizeof(path), "music/%s", gMusic.entries[gMusic.position].name);
    if (n < 0 || n >= static_cast<int>(sizeof(path)))
        return;
    int stream = 0;
    // A track that does not open is tried again next frame.
    if (EngVidOpen(&stream, path) != 0 || stream == 0)
        return;
    gMusicStream = stream;
    EngVidSetVolume(gMusicStream, gProfileSettings.musicVolume);
    EngVidPlay(gMusicStream);
    gMusicPlaying = 1;
    gMusic.position = (gMusic.position + 1) % gMusic.count;
}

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

int EntryUiEvent(int a, int)
{
    return GamUiEvent(a);
}

int EntryVehicleTick(int, int)
{
    return GamTelemetrySnapshot();
}

} // namespace

int GamEnsureSlash(char* folder)
{
    const size_t length = std::strlen(folder);
    if (length == 0 || folder[length - 1] == '/' || folder[length - 1] == '\\')
        return 0;
    // A folder of 259 characters has no room for the separator; it stays as
    // it is rather than being cut.
    if (length + 1 < STR_PATH_SIZE) {
        folder[length] = '/';
        folder[length + 1] = '\0';
    }
    return 0;
}

int GamRequestQuit()
{
    gQuitRequested = 1;
    return 0;
}

int GamInit(int startMode)
{
    gGameUserDir[0] = '\0';
    EngSysGetUserDir(gGameUserDir);
    gGameUserDir[sizeof(gGameUserDir) - 1] = '\0';
    UserPath(sMain.globalIni, "global.ini");
    FindFolders();

    gGameDedicated = 0;
    gStartMode = startMode;
    gQuitRequested = 0;
    if (BuildCatalogues() != 0) {
        FreeCatalogues();
        return 1;
    }
    gMusicStream = 0;
    gMusicPlaying = 0;
    gMusicGapMs = 0;
    gMusicOff = 1;

    ChooseProfile();
    if (LoadProfile() != 0) {
        FreeCatalogues();
        return 1;
    }
    gShowFps = gProfileSettings.showFps;
    gGlobalSettings.textureQuality = ReadGlobalInt("core", "texture_quality", 4);
    SendRenderOptions();
    const ProfileSettings& p = gProfileSettings;
    EngSysSetDisplaySettings(p.x, p.y, p.bpp, p.fullscreen, p.refresh, p.vsync, p.multisample);
    EngGlSetAspectMode(p.displayRatio);
    SetUpInput();
    EngPlgLoadAll("plugins", "morvale", PLUGIN_DATA_VERSION, gGameUserDir);
    SetUpSound();
    EngSysVrReset();
    EngSysVrRecenter();
    if (SetUpInterface() != 0) {
        FreeCatalogues();
        return 1;
    }
    ReadEngineOptions();
    GamScreenReset();
    if (OpenFirstScreen(startMode) != 0) {
        FreeCatalogues();
        return 1;
    }
    return 0;
}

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
        UserPath(path, "scrshots");
        EngSysRequestScreenshot(path);
    }
    if (EngInpWasKeyPressed(KEY_F10) != 0) {
        UserPath(path, "hrsshots");
        EngSysScreenshotHighRes(path);
    }

    if (gMusic.count >= 1)
        UpdateMusic();

    if (gDebugPhysics != 0 && EngInpWasKeyPressed(KEY_F8) != 0)
        gPhysicsDebugPage = (gPhysicsDebugPage + 1) % 3;
    return 0;
}

int GamExit()
{
    BgfxReleaseCatalog(0, "", "");
    if (gStartMode == GAM_START_MENUS)
        EngIniWriteString(sMain.globalIni, "profile", "lastprofile", gProfileName);
    char path[STR_PATH_SIZE];
    ProfilePath(path, "profile.ini");
    EngIniWriteInt(path, "misc", "showfps", gShowFps);
    if (gMusicStream != 0)
        CloseMusic(0);
    GamScreenLeaveAll();
    EngGuiShutdown();
    FreeCatalogues();
    return 0;
}

void GamBindEntries()
{
    GameEntryBind(GE_CLIENT_INIT, EntryInit);
    GameEntryBind(GE_CLIENT_FRAME, EntryFrame);
    GameEntryBind(GE_CLIENT_SHUTDOWN, EntryExit);
    GameEntryBind(GE_UI_EVENT, EntryUiEvent);
    GameEntryBind(GE_VEHICLE_TICK, EntryVehicleTick);
}
