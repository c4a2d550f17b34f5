// A rider's setup folders, which he fills by hand and with setups other
// riders send: the session defaults file "default.ini" naming the setups
// for testing, qualifying and the race, and the names of the files beside
// it, listed for the garage's pull-downs, its copy list and the clean-up of
// temporary copies. The same names also fill the bike's own "setups"
// folder. Every default taken must be a valid stored name.
//   the input up to its first zero byte: default.ini
//   the rest: one file name a line (a name ending in '/' a folder)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz/game_fuzz.h"
#include "game/menus/garage.h"
#include "game/multiplayer/cli_client.h"
#include "tests/support/rider_slots.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "game/shell/setup_names.h"

namespace {

constexpr char kFolder[] = "profiles/p/setups/parkway/short/demo600";
constexpr char kOwn[] = "bikes/demo600/setups";

// Lays down each line of the input as an empty file (or a folder) in both
// folders; names the file system refuses are passed over.
void MakeEntries(const uint8_t* data, size_t size)
{
    std::filesystem::create_directories(kFolder);
    std::filesystem::create_directories(kOwn);
    char name[300];
    while (size > 0) {
        FuzzTakeLine(&data, &size, name, sizeof name);
        const size_t n = std::strlen(name);
        const char* slash = std::strchr(name, '/');
        if (n == 0 || (slash != nullptr && slash != name + n - 1))
            continue;
        for (const char* folder : {kFolder, kOwn}) {
            const std::string path = std::string(folder) + "/" + name;
            if (name[n - 1] == '/') {
                mkdir(path.c_str(), 0755);
            } else if (FILE* f = std::fopen(path.c_str(), "wb")) {
                std::fclose(f);
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzzStart(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all("profiles", ignored);
    std::filesystem::remove_all("bikes", ignored);
    gGameFolders.userDir[0] = '\0';
    std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "p");
    const uint8_t* defaults;
    size_t defaultsSize;
    FuzzTakePart(&data, &size, &defaults, &defaultsSize);
    MakeEntries(data, size);
    GameFuzzWriteFile("profiles/p/setups/parkway/short/demo600/default.ini", defaults, defaultsSize);

    gCliServerData = ServerData{};
    std::snprintf(gCliServerData.trackId, sizeof gCliServerData.trackId, "parkway");
    std::snprintf(gCliServerData.layoutId, sizeof gCliServerData.layoutId, "short");
    BikeInfo bike{};
    std::snprintf(bike.folder, sizeof bike.folder, "demo600");
    CatArrayAppend(&gBikes, bike);
    TrackInfo track{};
    std::snprintf(track.id, sizeof track.id, "parkway");
    std::snprintf(track.layout, sizeof track.layout, "short");
    CatArrayAppend(&gTracks, track);
    CliClearSlots();
    EditSlot(0, [](RiderSlot& s) {
        s.inUse = 1;
        std::snprintf(s.bikeId, sizeof s.bikeId, "demo600");
    });
    gLocalRiderSlot = 1;

    EditSlot(0, [](RiderSlot& s) { CliCreateLocalBike(&s, 0); });
    const SetupSelection& local = gLocalSetup;
    for (const char* name :
         {local.testing, local.wetTesting, local.qualify, local.race, local.wetQualify, local.wetRace}) {
        if (std::memchr(name, 0, SETUP_NAME_SIZE) == nullptr || (name[0] != '\0' && !SetupNameValid(name)))
            __builtin_trap();
        char path[CAT_PATH_SIZE];
        if (name[0] != '\0')
            SetupNamePath(path, name, gCliServerData.trackId, gCliServerData.layoutId, "demo600");
    }
    gGarageSetup = gLocalSetup;
    GarListSetups(1);
    GarFillSetupCombos();
    GarFillCopyList(0);
    GarDeleteTempSetups();

    CliClearSlots();
    CatArrayFree(&gBikes);
    CatArrayFree(&gTracks);
    return 0;
}
