// The dedicated server's start: the content roots and catalogues, the
// settings (ded_settings.cpp reads them) turned into a running network
// server, and its console lines held until it runs. Everything read here
// stays for the life of the process; restarts and the rotation reuse it.
#include "game/multiplayer/ded_server.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/mpd_host_setup.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_results.h"
#include "game/race/rider_lists.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/game_random.h"
#include "game/shell/game_start.h"
#include "game/shell/profiles.h"
#include "interface/engine_call.h"

DedSettings gDedSettings;
DedRotation gDedRotation;
DedResume gDedResume;

namespace {

// Lines of the event's start held while the server opens its ports: the
// summary and "Waiting" are printed only for a server that runs.
constexpr int HELD_LINES = 64;
constexpr int HELD_LINE_SIZE = 200;
struct {
    bool holding;
    int count;
    char lines[HELD_LINES][HELD_LINE_SIZE];
} sHeld;

void FlushHeld()
{
    for (int i = 0; i < sHeld.count; ++i)
        EngSysConsolePrint(sHeld.lines[i]);
    sHeld.count = 0;
}

void Print(const char* text)
{
    DedConsolePrint(text);
}

void FindModsRoot()
{
    char value[260];
    gGameFolders.modsDir[0] = '\0';
    int found = EngIniReadString(gGameFolders.globalIni, "mods", "folder", value, sizeof value) == 0;
    if (!found)
        found = EngIniReadString(GAM_MAIN_SETTINGS, "mods", "folder", value, sizeof value) == 0;
    if (!found)
        return;
    if (value[0] == '\0') {
        EngSysGetModsDir(gGameFolders.modsDir);
    } else {
        StrCopy(gGameFolders.modsDir, sizeof gGameFolders.modsDir, value);
        GamEnsureSlash(gGameFolders.modsDir);
    }
}

// Passwords are never printed: these lines reach logs and screens.
void PrintSummary()
{
    const DedSettings& d = gDedSettings;
    char line[360];
    std::snprintf(line, sizeof line, "Session name: %.63s", d.sessionName);
    Print(line);
    if (d.password[0])
        Print("Password: set");
    if (d.adminPassword[0])
        Print("Admin password: set");
    std::snprintf(line, sizeof line, "Max clients: %d", d.maxClients);
    Print(line);
    switch (d.bandwidthPreset) {
    case -1:
        Print("Bandwidth: LAN");
        break;
    case 1:
        Print("Bandwidth: low");
        break;
    case 2:
        Print("Bandwidth: medium");
        break;
    case 3:
        Print("Bandwidth: high");
        break;
    case 4:
        Print("Bandwidth: very high");
        break;
    default:
        Print("Bandwidth: very low");
        break;
    }
    if (d.maxPing != 0) {
        std::snprintf(line, sizeof line, "Max Ping: %d", d.maxPing);
        Print(line);
    }
    if (d.location[0]) {
        std::snprintf(line, sizeof line, "Location: %.31s", d.location);
        Print(line);
    }
    if (d.ratingClass >= 1 && d.ratingClass <= 4) {
        std::snprintf(line, sizeof line, "Rating class: %c", "DCBA"[d.ratingClass - 1]);
        Print(line);
    }
    if (d.exportMode != DED_EXPORT_NONE) {
        std::snprintf(line, sizeof line, "Results exported to %.259s", d.exportDir);
        Print(line);
    }
}

// A port the server could not have: named, and the start fails.
int PortFailed(const char* what, int port, int defaultOffset)
{
    char line[160];
    if (port != 0)
        std::snprintf(line, sizeof line, "Server not started: the %s cannot open port %d", what, port);
    else
        std::snprintf(line, sizeof line, "Server not started: the %s cannot open its port (the game port + %d)", what,
                      defaultOffset);
    DedStartFailed(line);
    return 1;
}

// The game server, the master-server reporting and the links; 0, or 1
// after the line that says what failed.
int StartNetwork(EventSettings& e)
{
    const DedSettings& d = gDedSettings;
    int rate = 0;
    MpdBandwidthFromPreset(d.bandwidthPreset, &rate);
    if (EngNetServerStart(d.sessionName, d.password[0] ? 1 : 0, d.password, d.adminPassword[0] ? 1 : 0, d.adminPassword,
                          d.maxClients, rate, d.maxPing, d.pollsDisabled, d.location, &e, static_cast<int>(sizeof e),
                          d.ratingClass, d.motd, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0) {
        DedStartFailed("Server not started: it cannot open its game port (\"-dedicated\"); another server may hold it");
        return 1;
    }
    // The network layer starts the event at once; a first track that does
    // not load leaves nothing to host.
    if (gSrvEventState.trackFailed) {
        DedStartFailed("Server not started: the event's track could not be loaded");
        return 1;
    }
    EngMstEnableHosting();
    if (d.liveEnable == 1 && EngLiveOpen(0, d.livePort, d.livePassword) != 0)
        return PortFailed("live link", d.livePort, 10);
    if (d.liveEnable == 2 && EngLiveOpen(1, d.liveOptions, d.liveFile) != 0) {
        char line[360];
        std::snprintf(line, sizeof line, "Server not started: the live link cannot write \"%.259s\"", d.liveFile);
        DedStartFailed(line);
        return 1;
    }
    if (d.adminEnable == 1) {
        const int opened = EngNetAdminOpen(d.adminPort, d.adminLinkPassword);
        if (opened == 2)
            Print("Remote administration not opened: it needs a password");
        else if (opened != 0)
            return PortFailed("remote administration", d.adminPort, 20);
    }
    return 0;
}

} // namespace

// Why the start failed: into the log only, whose last line the engine's
// closing "did not start" line on the error output names; printed here too,
// the player would read the reason twice.
void DedStartFailed(const char* text)
{
    EngSysLogWrite(text);
}

void DedConsolePrint(const char* text)
{
    if (!sHeld.holding) {
        EngSysConsolePrint(text);
        return;
    }
    if (sHeld.count == HELD_LINES)
        FlushHeld(); // more than a start prints: in order, just earlier
    StrCopy(sHeld.lines[sHeld.count++], HELD_LINE_SIZE, text);
}

void DedSanitizeText(char* text)
{
    for (; *text; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if (c < 32 || c >= 127)
            *text = ' ';
    }
}

void DedShuffleTracks()
{
    DedRotation& r = gDedRotation;
    for (int i = 0; i < r.count; ++i)
        r.rows[i].shuffleKey = GamRandomFloat();
    for (int i = 0; i < r.count; ++i)
        for (int j = i + 1; j < r.count; ++j)
            if (r.rows[i].shuffleKey > r.rows[j].shuffleKey) {
                const DedRotationRow t = r.rows[i];
                r.rows[i] = r.rows[j];
                r.rows[j] = t;
            }
}

int DedStart()
{
    gDedSettings = DedSettings{};
    gDedRotation = DedRotation{};
    gDedResume = DedResume{};
    std::memset(&gSrvResume, 0, sizeof gSrvResume);

    EngSysGetUserDir(gGameFolders.userDir);
    // A cut name would read and write some other file: none then, and the
    // settings keep their defaults.
    if (std::snprintf(gGameFolders.globalIni, sizeof gGameFolders.globalIni, "%sglobal.ini", gGameFolders.userDir) >=
        static_cast<int>(sizeof gGameFolders.globalIni))
        gGameFolders.globalIni[0] = '\0';
    FindModsRoot();
    gGameRun.dedicated = 1;
    gSrvDedicated = 1;
    CatBuildTracks();
    CatBuildTyres();
    CatBuildRiderSets();
    CatBuildBikes();

    if (DedReadSettings() != 0)
        return 1;
    EventSettings& e = *DedStartEvent();

    gSrvEventState.trackFailed = 0;
    sHeld.holding = true;
    sHeld.count = 0;
    const int failed = StartNetwork(e);
    sHeld.holding = false;
    if (failed) {
        sHeld.count = 0;
        return 1;
    }
    PrintSummary();
    FlushHeld();
    DedRemoveLeftovers();
    gDedRotation.restartTimerMs = 0;
    return 0;
}
