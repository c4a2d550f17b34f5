// The catalogue files of the content tree, which come with every bike,
// track, tyre set, stand and rider part a user installs: the input is one
// INI text, laid down as each kind's catalogue file and scanned by each
// kind's reader.
#include <cstdint>
#include <sys/stat.h>

#include "fuzz/fuzz_util.h"
#include "fuzz/game_fuzz.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/cat_tyres.h"

namespace {

const char* const kFiles[] = {
    "bikes/b/b.ini",       "tracks/t/t.ini",        "tracks/t/l/l.ini",     "tracks/g/u/u.ini",         "tyres/s/s.ini",
    "misc/stands/s/s.ini", "rider/helmets/h/h.ini", "rider/riders/r/r.ini", "rider/animations/a/a.ini", "rider/r.cfg"};

void MakeFolders()
{
    for (const char* folder :
         {"bikes", "bikes/b", "tracks", "tracks/t", "tracks/t/l", "tracks/g", "tracks/g/u", "tyres", "tyres/s", "misc",
          "misc/stands", "misc/stands/s", "rider", "rider/helmets", "rider/helmets/h", "rider/riders", "rider/riders/r",
          "rider/animations", "rider/animations/a"})
        mkdir(folder, 0755);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool made = false;
    if (!made) {
        FuzzWorkFolder();
        MakeFolders();
        made = true;
    }
    GameFuzzEngine(nullptr);
    for (const char* file : kFiles)
        GameFuzzWriteFile(file, data, size);
    CatScanBikes("");
    CatScanTracks("", "");
    CatScanTracks("", "g");
    CatScanTyres("");
    CatScanStands("");
    CatScanHelmets("");
    CatScanRiderModels("");
    CatScanAnimations("");
    CatScanRiderSets("");
    CatArrayFree(&gBikes);
    CatArrayFree(&gTracks);
    CatArrayFree(&gTrackGroups);
    CatArrayFree(&gTyres);
    CatArrayFree(&gStands);
    CatArrayFree(&gHelmets);
    CatArrayFree(&gRiderModels);
    CatArrayFree(&gAnimations);
    CatArrayFree(&gRiderSets);
    return 0;
}
