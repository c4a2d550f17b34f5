// Start-up, main loop, shutdown and the display change. The order of every
// step is the engine's contract with its subsystems and the game module:
// each may rely on what came before it.
#include "engine/runtime/sys_main.h"

#include "engine/core/ini_file.h"
#include "engine/core/pkz.h"
#include "engine/platform/plat_log.h"
#include "engine/render/gl_front.h"
#include "engine/runtime/mod_adapters.h"
#include "engine/runtime/mod_load.h"
#include "engine/core/random.h"
#include "engine/core/long_work.h"
#include "engine/core/str.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_log_tee.h"
#include "engine/input/input.h"
#include "engine/input/inp_profiles.h"
#include "engine/render/render.h"
#include "engine/render/vr_output.h"
#include "engine/scene/cameras.h"
#include "engine/render/gl_front.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/fx_flares.h"
#include "engine/scene/scn_entry.h"
#include "engine/scene/scn_view.h"
#include "engine/scene/scn_vr.h"
#include "engine/audio/vid_player.h"
#include "engine/audio/sound.h"
#include "engine/record/plg_host.h"
#include "engine/physics/phys_world.h"
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_db.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_remote.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_parts.h"
#include "engine/vehicles/kart/kart_remote.h"
#include "engine/runtime/sys_services.h"
#include "engine/runtime/sys_tick.h"
#include "engine/runtime/sys_window.h"
#include "engine/core/vfs.h"
#include "engine/net/net.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_stats.h"
#include "engine/platform/plat_console.h"
#include "engine/platform/plat_process.h"
#include "engine/platform/plat_window.h"
#include "engine/platform/plat_time.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

int gQuitCode;
char gProductTitle[SYS_TITLE_SIZE];
char gIconFile[SYS_TITLE_SIZE];
int gFrameCapOn;
int gFrameIntervalMs;
int gVrRuntime;

// The seven ints of a display change, in the order of the request.
struct DisplayRequest {
    int width;
    int height;
    int colourBits;
    int windowMode;
    int refreshRate;
    int vsync; // 1 on, 0 off, other values leave it as it is
    int multisample;
};

static struct {
    uint32_t timerStart;
    DisplayRequest display;
    int displayPending; // -1 no mode applied yet, 1 a request waits, 0 none
    int displayAsked;   // the game module asked for a display mode
    int titleNotifications;
    int titleShown;
    char dedicatedTitleSuffix[MOD_TEXT_SIZE];
    // The sound device the game module opened, for a display change.
    int soundDevice, soundSources, soundEffects, soundOpened;
} sSys;

// ---- Timer ------------------------------------------------------------------

void SysTimerStart()
{
    sSys.timerStart = PlatGetMilliseconds();
}

void SysTimerStop() {}

int SysGetTimeMs()
{
    return static_cast<int>(PlatGetMilliseconds() - sSys.timerStart);
}

// ---- Start-up ---------------------------------------------------------------

static const char* const kCoreIni = "core.ini";

static void ReadCoreInt(const char* section, const char* key, int* value)
{
    IniReadInt(kCoreIni, section, key, value);
}

static void ReadRendererSettings(RendererSettings* rs)
{
    *rs = RendererSettings{};
    ReadCoreInt("hacks", "colormipmaps", &rs->colormipmaps);
    ReadCoreInt("hacks", "norendertotexture", &rs->norendertotexture);
    ReadCoreInt("hacks", "nopbuffer", &rs->nopbuffer);
    ReadCoreInt("hacks", "nofbo", &rs->nofbo);
    ReadCoreInt("hacks", "nopbo", &rs->nopbo);
    ReadCoreInt("hacks", "novbo", &rs->novbo);
    ReadCoreInt("hacks", "force32ib", &rs->force32ib);
    ReadCoreInt("hacks", "interleavedvb", &rs->interleavedvb);
    ReadCoreInt("hacks", "interleavedvbpadding", &rs->interleavedvbpadding);
    ReadCoreInt("hacks", "mapvb", &rs->mapvb);
    ReadCoreInt("hacks", "mirrors_scale", &rs->mirrors_scale);
}

// The frame cap: 10..1000 frames per second give a least interval of
// 1000 / cap ms; any other value runs uncapped.
static void ReadFrameCap()
{
    int cap = 200;
    ReadCoreInt("framerate", "cap", &cap);
    if (cap >= 10 && cap <= 1000) {
        gFrameCapOn = 1;
        gFrameIntervalMs = 1000 / cap;
    } else {
        gFrameCapOn = 0;
        gFrameIntervalMs = 0;
    }
}

static void ReadScreenshotSettings()
{
    char format[10] = "JPEG";
    IniReadString(kCoreIni, "screenshot", "format", format, sizeof(format));
    const int tga = StrICmp1252(format, "TARGA") == 0 || StrICmp1252(format, "TGA") == 0;
    int width = 0, height = 0, samples = 0;
    ReadCoreInt("hrs", "width", &width);
    ReadCoreInt("hrs", "height", &height);
    ReadCoreInt("hrs", "multisample", &samples);
    SysScreenshotConfigure(tga ? SYS_SHOT_TGA : SYS_SHOT_JPEG, width, height, samples);
}

static void ChooseVrRuntime()
{
    gVrRuntime = 0;
    switch (gVrRequest) {
    case 1:
        if (VrOculusLoad() == 0)
            gVrRuntime = 1;
        else if (VrOpenVrLoad() == 0)
            gVrRuntime = 2;
        break;
    case 2:
        if (VrOculusLoad() == 0)
            gVrRuntime = 1;
        break;
    case 3:
        if (VrOpenVrLoad() == 0)
            gVrRuntime = 2;
        break;
    default:
        break;
    }
}

// Loads the game module and sets up what depends on its identity.
static int LoadGameModule()
{
    char modId[MOD_TEXT_SIZE];
    char folderTitle[MOD_TEXT_SIZE];
    int dataVersion = 0;
    if (ModLoad(gModName, modId, &dataVersion, gProductTitle, gIconFile, folderTitle) != 0)
        return 1;
    SysInitUserDir(modId, folderTitle);
    VfsCacheInit(3);
    NetSetGameIdentity(modId, dataVersion);
    return 0;
}

static char sStartFailure[SYS_LOG_LINE_SIZE];

// Records what could not start. The game module's start says why it failed
// in the log; its last line then names the failure better than we can.
static int StartFailed(const char* what, bool gameStart = false)
{
    const char* reason = gameStart && SysLastLogLine()[0] ? SysLastLogLine() : what;
    StrCopy(sStartFailure, sizeof(sStartFailure), reason);
    return 1;
}

const char* SysStartFailure()
{
    return sStartFailure;
}

// A start reading a large content tree can take minutes; the user's quit
// (the window closed, SIGTERM, Ctrl+C) must not wait for it. Between two
// files the starting thread looks for a waiting quit, at most every 50 ms,
// and ends the process as a normal end: nothing is running yet that could
// lose data. _Exit, because destructors of a half-made start have nothing
// to save and could trip over what the start left half built.
static std::thread::id sStartThread;
static uint32_t sStartLastCheckMs;

static void QuitDuringStart()
{
    if (std::this_thread::get_id() != sStartThread)
        return;
    const uint32_t now = PlatGetMilliseconds();
    if (now - sStartLastCheckMs < 50)
        return;
    sStartLastCheckMs = now;
    const int pending = gDedicated ? PlatConsoleQuitPending() : PlatQuitPending();
    if (!pending)
        return;
    // Plug-ins started so far get their Shutdown: they may hold files open.
    PlgUnloadAll();
    SysLogWrite("Start-up stopped: a quit was asked");
    SysLogClose();
    std::fflush(nullptr);
    std::_Exit(SYS_EXIT_OK);
}

static void WatchQuitDuringStart(bool on)
{
    sStartThread = std::this_thread::get_id();
    sStartLastCheckMs = PlatGetMilliseconds();
    VfsSetBetweenFilesHook(on ? QuitDuringStart : nullptr);
    // Work that opens no file for seconds looks too: pictures drawn and read
    // back, textures compressed for the cache, track graphics built.
    LongWorkSetHook(on ? QuitDuringStart : nullptr);
    // A member inflating for seconds is looked at between its pieces too,
    // and what the content tree's archives may inflate is bounded.
    VfsPkzSetInflateHook(on ? QuitDuringStart : nullptr);
    VfsPkzSetInflateLimit(on ? PKZ_START_INFLATE_LIMIT : -1);
}

// Without a sound device the sound library and the system layer below it
// print a screenful while they look for one: their lines go to "log.txt"
// under "-log" only, and one line says what it means.
static bool sSoundOffSaid;

static void SoundOff(const char* why)
{
    if (sSoundOffSaid)
        return;
    sSoundOffSaid = true;
    std::fprintf(stderr, "Sound is off: %s\n", why);
}

static void LoadSound()
{
    SysLogHoldTerminal(1);
    const int failed = SndLoad();
    SysLogHoldTerminal(0);
    if (failed)
        SoundOff("the sound library (libopenal.so.1) could not be loaded");
}

static void OpenSoundDevice(int device, int sources, int effects, bool sayWhenOff)
{
    SysLogHoldTerminal(1);
    const int failed = SndOpenDevice(device, 22050, 16, sources, effects);
    SysLogHoldTerminal(0);
    if (failed && sayWhenOff)
        SoundOff("no sound device could be opened");
}

int SysInit()
{
    PlatSetAsideFileSizeSignal();
    SysLogTeeErrors();
    sSoundOffSaid = false;
    sStartFailure[0] = 0;
    SysForgetLastLogLine();
    SysClearStartState();
    sSys.titleNotifications = 0;
    sSys.titleShown = 0;
    sSys.dedicatedTitleSuffix[0] = 0;
    sSys.display = DisplayRequest{};
    sSys.displayPending = -1;
    sSys.displayAsked = 0;
    sSys.soundOpened = 0;
    gVrRuntime = 0;
    gFrameCapOn = 0;
    gFrameIntervalMs = 0;
    SysTickReset();

    SysParseCommandLine();
    if (SysCommandLineError()[0])
        return StartFailed(SysCommandLineError());
    MthRandomSeed(static_cast<int>(PlatGetMilliseconds()));
    SysTimerStart();
    NetInit(NET_BASE_PORT, NET_CLIENT_OPTION_PLAIN);
    // The server's own refusals reach the operator beside the game's.
    NetServerSetConsole(SysConsolePrint);
    if (gNetLogFile)
        NetLogEnable();
    PhyInit(PHY_STEP_MS, ModSendVehicleTick);
    BikeRegisterModel();
    KartRegisterModel();
    KartRemoteRegisterModel();
    CarRegisterModel();
    CarRemoteRegisterModel();

    if (gDedicated) {
        PlgBindGui(nullptr);
        if (LoadGameModule() != 0)
            return StartFailed("the game module could not be loaded");
        if (!SysCreateDedicatedWindow())
            return StartFailed("the server console could not be opened");
        WatchQuitDuringStart(true);
        const int started = ModDedicatedInit();
        WatchQuitDuringStart(false);
        if (started != 0)
            return StartFailed("the dedicated server could not start", true);
    } else {
        RendererSettings rs;
        ReadRendererSettings(&rs);
        ReadFrameCap();
        ReadScreenshotSettings();
        int monitor = 0;
        char setup[STR_PATH_SIZE] = "";
        ReadCoreInt("display", "monitor", &monitor);
        IniReadString(kCoreIni, "display", "setup", setup, sizeof(setup));
        ChooseVrRuntime();
        SysBindRendererHooks();
        SysBindPluginGui();
        GlRendererInit(&rs);
        if (DspInit(monitor, setup) != 0)
            return StartFailed("no display could be opened");
        int ffPeriod = 10, ledsPeriod = 30, ffSpring = 0;
        ReadCoreInt("input", "ffupdateperiod", &ffPeriod);
        ReadCoreInt("input", "ledsupdateperiod", &ledsPeriod);
        ReadCoreInt("input", "ffspring", &ffSpring);
        InpInit(ffPeriod, ledsPeriod, ffSpring, "joysticks.cfg");
        InpResetProfiles();
        LoadSound();
        VidInit();
        sSys.soundOpened = 0;
        CamInit();
        if (LoadGameModule() != 0)
            return StartFailed("the game module could not be loaded");
        WatchQuitDuringStart(true);
        const int started = ModClientInit(gConnectMode);
        WatchQuitDuringStart(false);
        if (started != 0)
            return StartFailed("the game could not start", true);
        if (sSys.displayAsked && !gMainWnd)
            return StartFailed("no window could be made for the display, nor for the default one");
    }
    gQuitCode = 0;
    return 0;
}

// ---- Main loop --------------------------------------------------------------

int SysPaceTargetMs()
{
    if (gDedicated)
        return 5;
    return gFrameCapOn ? gFrameIntervalMs : 1;
}

void SysUpdateTitle()
{
    char title[SYS_TITLE_SIZE + MOD_TEXT_SIZE + 32];
    if (gDedicated) {
        char name[MOD_TEXT_SIZE];
        ModCopyServerName(name);
        if (StrICmp1252(name, sSys.dedicatedTitleSuffix) != 0) {
            if (name[0])
                std::snprintf(title, sizeof(title), "%s - %s", gProductTitle, name);
            else
                std::snprintf(title, sizeof(title), "%s - Dedicated Server", gProductTitle);
            SysSetWindowTitle(title);
            StrCopy(sSys.dedicatedTitleSuffix, sizeof(sSys.dedicatedTitleSuffix), name);
        }
        return;
    }
    if (SysIsActive())
        sSys.titleNotifications = 0;
    if (sSys.titleNotifications != sSys.titleShown) {
        if (sSys.titleNotifications != 0)
            std::snprintf(title, sizeof(title), "(%d) %s", sSys.titleNotifications, gProductTitle);
        else
            StrCopy(title, sizeof(title), gProductTitle);
        SysSetWindowTitle(title);
        sSys.titleShown = sSys.titleNotifications;
    }
}

int SysLoopStep(int* lastTickMs)
{
    if (SysPumpMessages())
        return 1;
    const int target = SysPaceTargetMs();
    // A pass reads the clock once: it sleeps to its due time on the system
    // clock, which needs no reading, and then measures. The loop below only
    // turns again for a pass that was woken early.
    if (target > 1)
        PlatSleepUntil(sSys.timerStart + static_cast<uint32_t>(*lastTickMs) + static_cast<uint32_t>(target));
    int now;
    int elapsed;
    for (;;) {
        now = SysGetTimeMs();
        elapsed = static_cast<int>(static_cast<uint32_t>(now) - static_cast<uint32_t>(*lastTickMs));
        if (elapsed >= target)
            break;
        // Uncapped, the loop only re-reads the clock until the millisecond turns.
        if (target > 1)
            PlatSleep(target - elapsed);
    }
    SysFrameTick(elapsed);
    SysUpdateTitle();
    // The tick's own duration counts into the next frame's elapsed time.
    *lastTickMs = now;
    return 0;
}

int SysMain(char* cmdLine)
{
    SysSplitCommandLine(cmdLine);
    if (PlatEnterProgramFolder() != 0)
        PlatLogError("Cannot enter the program's folder; content is looked for in the current one");
    return SysRun();
}

int SysRun()
{
    if (SysInit() != 0) {
        char line[SYS_TITLE_SIZE + SYS_LOG_LINE_SIZE + 32];
        std::snprintf(line, sizeof(line), "%s did not start: %s", gProductTitle[0] ? gProductTitle : "Morvale",
                      sStartFailure[0] ? sStartFailure : "start-up failed");
        PlatLogError("%s", line);
        return SYS_EXIT_START_FAILED;
    }
    int lastTick = SysGetTimeMs();
    while (gQuitCode == 0) {
        if (SysLoopStep(&lastTick))
            break;
    }
    SysShutdown();
    return SYS_EXIT_OK;
}

// ---- Shutdown ---------------------------------------------------------------

void SysReleaseGameResources()
{
    PlgUnloadAll();
    SysFreeOverlayFont();
}

void SysShutdown()
{
    if (gDedicated) {
        // The operator's summary of the server's life, while its socket is
        // still open: step times, refusals and drops.
        char line[512];
        for (int i = 0; NetServerIsRunning() && NetServerFormatStats(i, line, sizeof line) == 0; ++i)
            SysConsolePrint(line);
        ModDedicatedShutdown();
    } else
        ModClientShutdown();
    SysReleaseGameResources();
    VfsCacheFree();
    if (gDedicated) {
        SysLogClose();
        SysCloseDedicatedWindow();
    } else {
        CamShutdown();
        VidShutdown();
        SndUnload();
        InpShutdown();
        DspDestroyWindow(SysDestroyMainWindow);
        GlRendererShutdown();
        VrOculusUnload();
        VrOpenVrUnload();
    }
    PhyShutdown();
    // The bike and kart entries and every standalone record outlive every world.
    BikeDatabasesFreeAll();
    KartDatabasesFreeAll();
    CarStandaloneFreeAll();
    // What the stop sent (the server's goodbyes, the client's leave) was
    // logged after the last frame wrote the log.
    SysWriteNetLog();
    NetShutdown();
    SysTimerStop();
    // The process ends next; close the switch logs so nothing is left
    // unwritten whoever calls this.
    SysClearStartState();
}

// ---- Services ---------------------------------------------------------------

int SysRequestQuit()
{
    gQuitCode = 1;
    return 0;
}

int SysAddTitleNotification()
{
    sSys.titleNotifications++;
    return 0;
}

int SysInitAudio(int device, int sources, int effects)
{
    // A second open of a device that is open fails without meaning "off".
    OpenSoundDevice(device, sources, effects, !sSys.soundOpened);
    // Marked opened whatever the result, so a display change tries again.
    sSys.soundDevice = device;
    sSys.soundSources = sources;
    sSys.soundEffects = effects;
    sSys.soundOpened = 1;
    return 0;
}

// ---- Display change ---------------------------------------------------------

int SysSetDisplaySettings(int width, int height, int colourBits, int windowMode, int refreshRate, int vsync,
                          int multisample)
{
    // A size no display has takes the default mode rather than leaving the
    // program without a window; 0 or less asks for the monitor's own size.
    if (width > SYS_DISPLAY_SIZE_MAX || height > SYS_DISPLAY_SIZE_MAX) {
        width = SYS_DISPLAY_DEFAULT_WIDTH;
        height = SYS_DISPLAY_DEFAULT_HEIGHT;
        windowMode = WINDOW_MODE_WINDOWED;
    }
    sSys.display = DisplayRequest{width, height, colourBits, windowMode, refreshRate, vsync, multisample};
    sSys.displayAsked = 1;
    if (sSys.displayPending == -1)
        SysApplyDisplaySettings();
    else
        sSys.displayPending = 1;
    return 0;
}

int SysApplyDisplaySettings()
{
    if (sSys.displayPending == 0)
        return 0;
    const DisplayRequest& d = sSys.display;
    SndReleaseAll();
    SndCloseDevice();
    InpDetachWindow();
    GlReleaseAll();
    DspDestroyWindow(SysDestroyMainWindow);
    if (DspCreateWindow(d.width, d.height, d.colourBits, d.windowMode, d.refreshRate, d.multisample,
                        SysCreateMainWindow) != 0) {
        // A mode the display cannot make: the default window before giving up.
        PlatLogError("The display mode %d x %d could not be made; trying %d x %d in a window", d.width, d.height,
                     SYS_DISPLAY_DEFAULT_WIDTH, SYS_DISPLAY_DEFAULT_HEIGHT);
        DspDestroyWindow(SysDestroyMainWindow);
        if (DspCreateWindow(SYS_DISPLAY_DEFAULT_WIDTH, SYS_DISPLAY_DEFAULT_HEIGHT, 32, WINDOW_MODE_WINDOWED, 0, 0,
                            SysCreateMainWindow) != 0)
            return 1;
    }
    // The display layer's flag is inverted: 1 turns vertical sync off.
    if (d.vsync == 0)
        DspSetVsync(1);
    else if (d.vsync == 1)
        DspSetVsync(0);
    GlUploadAll();
    InpAttachWindow(gMainWnd);
    float x1 = 0, y1 = 0, x2 = 1, y2 = 1;
    GlGetUiRect(&x1, &y1, &x2, &y2);
    InpSetMouseRect(x1, y1, x2, y2);
    if (sSys.soundOpened) {
        OpenSoundDevice(sSys.soundDevice, sSys.soundSources, sSys.soundEffects, true);
        SndRecreateAll();
    }
    sSys.displayPending = 0;
    return 0;
}
