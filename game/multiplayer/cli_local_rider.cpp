// The local rider's slot: its physics and garage bikes with the session's
// default setups, its full graphics, its race entry and the plug-ins' event
// start, and the way back to the bike choice.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_display.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_slot_table.h"
#include "game/race/race_client.h"
#include "game/race/race_queries.h"
#include "game/race/track_scene.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "game/shell/session_setup.h"
#include "game/shell/settings.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/plugin_api.h"
#include "interface/worlds.h"

int CliSendEventInit(const RiderSlot* s)
{
    int bike = -1;
    if (CatFindBike(&bike, s->bikeId) != 0)
        return 1;
    const BikeInfo& b = gBikes.items[bike];
    static BikeSetupRanges ranges;
    ranges = BikeSetupRanges{};
    EngBikeGetSetupRanges(s->physicsBike, nullptr, &ranges);
    PluginEventInit r{};
    StrCopy(r.riderName, sizeof r.riderName, gLocalClient.name[0] ? gLocalClient.name : gProfileSettings.name);
    StrCopy(r.bikeId, sizeof r.bikeId, b.folder);
    StrCopy(r.bikeName, sizeof r.bikeName, b.name);
    r.gearCount = ranges.gearCount;
    r.maxEngineSpeed = static_cast<int32_t>(ranges.maxRevs * 60.0f);
    r.limiterEngineSpeed = ranges.limiterCount > 0 ? static_cast<int32_t>(ranges.limiterRevs[0] * 60.0f) : 0;
    r.shiftEngineSpeed = static_cast<int32_t>(ranges.shiftRevs * 60.0f);
    r.optimalEngineTemperature = ranges.optTemperature;
    r.engineTemperatureAlarmLow = ranges.temperatureAlarmMin;
    r.engineTemperatureAlarmHigh = ranges.temperatureAlarmMax;
    r.fuelCapacity = ranges.fuel.min + ranges.fuel.step * static_cast<float>(s->setup.fuel);
    r.setupRange1 = ranges.steerOffset.min;
    r.setupRange2 = ranges.forkOffset.min;
    r.steeringLock = ranges.steerLock;
    StrCopy(r.categories, sizeof r.categories, CatBikeCategoriesText(bike));
    const ServerData& sd = gCliServerData;
    if (sd.layoutId[0])
        std::snprintf(r.trackId, sizeof r.trackId, "%.31s/%.31s", sd.trackId, sd.layoutId);
    else
        StrCopy(r.trackId, sizeof r.trackId, sd.trackId);
    RaceCliGetTrackName(r.trackName);
    RaceCliGetTrackLength(&r.trackLength);
    RaceEventHeader header{};
    RaceCliGetHeader(&header);
    r.eventKind = header.kind;
    EngPlgSendEventInit(&r, static_cast<int>(sizeof r));
    return 0;
}

char gCliBikeRefused[CLI_TEXT_SIZE];

// A bike the engine will not build is never a session: named on the error
// output, and so in log.txt (the engine's line before names the file, key
// and value), the client
// leaves the server and the connection page refuses the start.
static int CliRefuseLocalBike(const BikeInfo& b, const CliBikeFiles& f)
{
    char line[sizeof f.bikeFile + sizeof f.tyreFile + sizeof f.riderFile + CAT_NAME_SIZE + 300];
    std::snprintf(line, sizeof line,
                  "Client: the bike \"%s\" cannot be built from %s, %s and %s: the start is refused (the line "
                  "before names the file, key and value to mend)",
                  b.folder, f.bikeFile, f.tyreFile, f.riderFile);
    // The error output reaches log.txt too.
    std::fprintf(stderr, "%s\n", line);
    // A spectator in the world who asked to ride stays a spectator.
    if (!gCliWorldEntered) {
        StrCopy(gCliBikeRefused, sizeof gCliBikeRefused, b.folder);
        EngNetClientDisconnect();
    }
    return 1;
}

int CliCreateLocalBike(RiderSlot* s, int spectator)
{
    int trackCount = 0, sumA = 0, sumB = 0;
    EngPhyTrackGetChecksums(CLIENT_WORLD, &trackCount, &sumA, &sumB);
    uint8_t entering[32] = {};
    int n = 0;
    entering[n++] = spectator ? 1 : 2;
    entering[n++] = 12;
    const int32_t track[3] = {trackCount, sumA, sumB};
    std::memcpy(entering + n, track, sizeof track);
    n += 12;
    if (spectator) {
        EngNetClientSetEnteringData(entering, n);
        return 0;
    }
    int bike = -1;
    if (CatFindBike(&bike, s->bikeId) != 0)
        return 1;
    CliBikeFiles f;
    CliGetBikeFiles(&f, bike);
    if (EngBikeCreate(&s->physicsBike, CLIENT_WORLD, f.bikeFile, f.tyreFile, s->bikeId, f.riderFile,
                      gCliServerData.limitedTyreSets, 0, 1) != 0) {
        s->physicsBike = 0;
        return CliRefuseLocalBike(gBikes.items[bike], f);
    }
    const int triples[5][3] = {{0, 0, 160}, {1, 1, 240}, {4, 2, 100}, {2, 3, 200}, {3, 3, 10}};
    for (const auto& t : triples)
        EngBikeSetRiderAnimation(s->physicsBike, t[0], t[1], t[2]);
    std::memset(gTyreSetWear, 0, sizeof gTyreSetWear);

    int all = 0, sumBike = 0, sumTyres = 0, sumRider = 0;
    EngBikeFilesChecksum(&all, &sumBike, &sumTyres, &sumRider, f.bikeFile, f.tyreFile, f.riderFile);
    entering[n++] = 4;
    std::memcpy(entering + n, &all, 4);
    n += 4;
    EngNetClientSetEnteringData(entering, n);

    // Session default setups of this track and bike; the garage's working
    // bike becomes the local one, with the setup it has and no name.
    const ServerData& sd = gCliServerData;
    char folder[CAT_PATH_SIZE], file[CAT_PATH_SIZE] = "";
    const int bad = SetupFolderPath(folder, sd.trackId, sd.layoutId, s->bikeId) != 0 ||
                    CatFormatPath(file, "%s\\default.ini", folder) != 0;
    EngBikeGetSetup(s->physicsBike, &s->setup);
    SetupSelection& local = gLocalSetup;
    local.bike = s->physicsBike;
    local.setup = s->setup;
    local.name[0] = '\0';
    static const char* const keys[6] = {"testing", "wet_testing", "qualify", "race", "wet_qualify", "wet_race"};
    char* const names[6] = {local.testing, local.wetTesting, local.qualify,
                            local.race,    local.wetQualify, local.wetRace};
    for (int i = 0; i < 6; ++i) {
        names[i][0] = '\0';
        // A name too long for the record, or one the name rules refuse, is
        // dropped rather than cut: a cut name would name another file.
        char value[260] = "";
        if (!bad && EngIniReadString(file, "setup", keys[i], value, sizeof value) == 0 && SetupNameValid(value))
            StrCopy(names[i], SETUP_NAME_SIZE, value);
    }
    const Vec3 point = {0, 0, 0}, normal = {0, 1, 0};
    EngPhyWorldSetGroundPlane(GARAGE_WORLD, &point, &normal);
    // A spectator who starts to ride after a world build gets a new one.
    if (local.garageBike)
        EngBikeDestroy(local.garageBike);
    int garage = 0;
    const int refused = EngBikeCreate(&garage, GARAGE_WORLD, f.bikeFile, f.tyreFile, s->bikeId, f.riderFile,
                                      gCliServerData.limitedTyreSets, 0, 0);
    local.garageBike = refused ? 0 : garage;
    if (!refused)
        return 0;
    EngBikeDestroy(s->physicsBike);
    s->physicsBike = 0;
    local.bike = 0;
    return CliRefuseLocalBike(gBikes.items[bike], f);
}

int CliLoadLocalGraphics(RiderSlot* s)
{
    int bike = -1;
    if (CatFindBike(&bike, s->bikeId) != 0)
        return 1;
    s->bikePresent = 1;
    // The local rider's instance is the full one: cockpit, shadows, sounds.
    BgfxCreateBike(&s->visual, bike, s->bikePaint, s->riderModel, s->helmet, s->helmetPaint, s->suitPaint,
                   s->ridingStyle, 0);
    char folder[CAT_PATH_SIZE];
    if (CatFormatPath(folder, "%sbikes\\%s", gBikes.items[bike].root, gBikes.items[bike].folder) == 0)
        RdrLoadExhaust(&s->emitters, folder);
    CliLoadSlotStandalone(s, bike, false);
    CliLoadSlotCameras(s, bike);
    s->loadLevel = 1;
    CliSendRaceAddEntry(s, gLocalClient.name, bike);
    CliAddReplayRow(s, gLocalClient.name);
    CliLoadTeamLogo(s, bike);
    s->inUse = 1;
    HudLoadPitboard(bike, s->bikePaint);
    return 0;
}

int CliSetupLocalEntry()
{
    static uint8_t room[JOIN_DATA_ROOM];
    std::memset(room, 0, sizeof room);
    EngNetClientGetOwnData(room);
    JoinRequest j;
    std::memcpy(&j, room, sizeof j);
    int bike = -1;
    if (!CliJoinTextsEnded(j) || CatFindBike(&bike, j.bikeId) != 0)
        return 1;
    const int index = CliFirstFreeSlot();
    if (index < 0)
        return 1;
    gLocalRiderSlot = index + 1;
    gLocalClient.spectator = 0;
    RiderSlot* s = &gRiderSlots[index];
    CliOpenSlot(s, j);
    if (CliCreateLocalBike(s, 0) != 0) {
        *s = RiderSlot{};
        gLocalRiderSlot = 0;
        gLocalClient.spectator = 1;
        return 1;
    }
    EngBikeSetTrackLine(s->physicsBike, TscGetRacingLine());
    s->entityKey = j.entityKey;
    CliLoadLocalGraphics(s);
    char category[CAT_NAME_SIZE] = "";
    CatGetBikeFirstCategory(gBikes.items[bike].folder, category);
    RaceCliSetEntry(s->raceNumber, gLocalClient.name, gBikes.items[bike].name, gBikes.items[bike].shortName, category,
                    0);
    CliSendEventInit(s);
    return 0;
}

int CliReturnToBikeChoice()
{
    CliLeaveWorld();
    CliReadServerData();
    // 0xFF bytes tell the connection page to hand the next request to the
    // running client instead of connecting anew.
    std::memset(gJoinTarget.address, 0xFF, sizeof gJoinTarget.address);
    BikeChoiceFilter& f = gBikeChoiceFilter;
    StrCopy(f.trackId, sizeof f.trackId, gCliServerData.trackId);
    StrCopy(f.layoutId, sizeof f.layoutId, gCliServerData.layoutId);
    StrCopy(f.categoryList, sizeof f.categoryList, gCliServerData.categories);
    StrCopy(f.bikeList, sizeof f.bikeList, gCliServerData.allowedBikes);
    GamScreenReplace("home/bike_choose", 3);
    return 0;
}
