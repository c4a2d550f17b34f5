// A profile's marker.ini, where the rider's track marker is kept per track
// and layout: read for the current track, then held, moved and saved back.
#include <cstdint>
#include <cstdio>
#include <sys/stat.h>

#include "fuzz/fuzz_util.h"
#include "fuzz/game_fuzz.h"
#include "game/race/track_markers.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    GameFuzzEngine(nullptr);
    gGameFolders.userDir[0] = '\0';
    std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "p");
    std::snprintf(gCliServerData.trackId, sizeof gCliServerData.trackId, "t");
    std::snprintf(gCliServerData.layoutId, sizeof gCliServerData.layoutId, "l");
    mkdir("profiles", 0755);
    mkdir("profiles/p", 0755);
    GameFuzzWriteFile("profiles/p/marker.ini", data, size);
    MrkLoad();
    float x = 0, y = 0, z = 0, angle = 0;
    MrkRelease(&x, &y, &z, &angle);
    MrkSave();
    MrkLoad();
    return 0;
}
