// The two INI files the game keeps of a rider's use of his content, which
// other programs and hand edits also write: "usage.ini" (how often each
// bike, helmet, rider model and riding style was met online; it orders the
// client's reading ahead) and a profile's "records.ini" (the best lap on
// each track and layout by bike, as "seconds time-stamp"). The input is one
// INI text laid down as both. The counters are read into a catalogue of two
// of each kind, counted once more for a rider, ordered into a loading plan
// and written back; the records are looked up for every layout, overall and
// by category, and their times formatted.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fuzz/game_fuzz.h"
#include "game/multiplayer/cli_client.h"
#include "game/results/exp_results.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "game/shell/time_text.h"

namespace {

template <class T> void AddNamed(CatArray<T>* cat, const char* folder)
{
    T item{};
    std::snprintf(item.folder, sizeof item.folder, "%s", folder);
    CatArrayAppend(cat, item);
}

void AddBike(const char* folder, const char* category)
{
    BikeInfo b{};
    std::snprintf(b.folder, sizeof b.folder, "%s", folder);
    std::snprintf(b.name, sizeof b.name, "%s", folder);
    b.categoryCount = 1;
    std::snprintf(b.categories[0], sizeof b.categories[0], "%s", category);
    CatArrayAppend(&gBikes, b);
}

void AddTrack(const char* id, const char* layout)
{
    TrackInfo t{};
    std::snprintf(t.id, sizeof t.id, "%s", id);
    std::snprintf(t.layout, sizeof t.layout, "%s", layout);
    CatArrayAppend(&gTracks, t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzzStart(nullptr);
    static bool made = false;
    if (!made) {
        mkdir("profiles", 0755);
        mkdir("profiles/p", 0755);
        made = true;
    }
    gGameFolders.cacheDir[0] = '\0';
    gGameFolders.userDir[0] = '\0';
    std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "p");
    GameFuzzWriteFile("usage.ini", data, size);
    GameFuzzWriteFile("profiles/p/records.ini", data, size);

    AddBike("demo1000", "Superbike");
    AddBike("demo600", "Supersport");
    AddNamed(&gHelmets, "lid");
    AddNamed(&gHelmets, "open");
    AddNamed(&gRiderModels, "racer");
    AddNamed(&gRiderModels, "road");
    AddNamed(&gAnimations, "tuck");
    AddNamed(&gAnimations, "calm");
    AddTrack("morvalepark", "");
    AddTrack("morvalepark", "short");
    CatReadUsageAll(&gBikes, "bike");
    CatReadUsageAll(&gHelmets, "helmet");
    CatReadUsageAll(&gRiderModels, "rider");
    CatReadUsageAll(&gAnimations, "animation");
    CliCountUsage(1, "lid", "road");
    gCliServerData = ServerData{};
    CliBeginLoading();
    CliAppendLoadingPlan();
    CliFreeQueue();
    CatWriteUsageAll(gBikes, "bike");
    CatWriteUsageAll(gHelmets, "helmet");

    for (int track = 0; track < gTracks.count; ++track)
        for (const char* category : {static_cast<const char*>(nullptr), "Superbike", "Moto3"}) {
            const ExpLayoutBest best = ExpFindLayoutBest("profiles\\p\\records.ini", track, category);
            if (best.bike >= gBikes.count)
                __builtin_trap();
            char text[TXT_TIME_TEXT_SIZE];
            TxtFormatLapTime(text, best.seconds);
            if (std::memchr(text, 0, sizeof text) == nullptr)
                __builtin_trap();
        }
    CatArrayFree(&gBikes);
    CatArrayFree(&gHelmets);
    CatArrayFree(&gRiderModels);
    CatArrayFree(&gAnimations);
    CatArrayFree(&gTracks);
    return 0;
}
