// Trainer files as the game reads them, content riders share: the header
// with the track, surface checks, bike, rider choices, lap time and setup,
// then the recorded lap. The input is one file laid down as the profile's
// trainer of the local bike (loaded when the testing day starts), as a
// shared trainer in "trainers" (loaded by name and by the profile row of
// its bike) and listed by the trainer page; the loaded ghosts are then
// sampled and drawn across the lap and everything freed. The recorder
// behind them is the engine's own.
//   byte 0: the clock of the frames in 50 ms steps; the rest: the file
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "engine/record/trn_recording.h"
#include "fuzz/game_fuzz.h"
#include "game/menus/pit.h"
#include "game/multiplayer/cli_client.h"
#include "tests/support/rider_slots.h"
#include "game/ontrack/osc_trainers.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "game/trainer/trr_laps.h"
#include "interface/input_records.h"

namespace {

constexpr int kLocal = 3;

int Service(int opcode, va_list args)
{
    switch (opcode) {
    case EC_TRN_CREATE: {
        int* out = va_arg(args, int*);
        const int capacity = va_arg(args, int);
        const int* words = va_arg(args, const int*);
        const float* params = va_arg(args, const float*);
        return TrnCreate(out, capacity, words, params, va_arg(args, int));
    }
    case EC_TRN_FREE:
        return TrnFree(va_arg(args, int));
    case EC_TRN_RESET:
        return TrnReset(va_arg(args, int));
    case EC_TRN_GET_SAMPLE: {
        const int handle = va_arg(args, int);
        void* state = va_arg(args, void*);
        return TrnGetSample(handle, state, static_cast<float>(va_arg(args, double)));
    }
    case EC_TRN_ADD_SAMPLE: {
        const int handle = va_arg(args, int);
        const void* state = va_arg(args, const void*);
        return TrnAddSample(handle, state, static_cast<float>(va_arg(args, double)));
    }
    case EC_TRN_LOAD: {
        const int handle = va_arg(args, int);
        const char* path = va_arg(args, const char*);
        const char* tag = va_arg(args, const char*);
        const int version = va_arg(args, int);
        void* header = va_arg(args, void*);
        return TrnLoad(handle, path, tag, version, header, va_arg(args, int));
    }
    case EC_TRN_READ_HEADER: {
        const char* path = va_arg(args, const char*);
        const char* tag = va_arg(args, const char*);
        const int version = va_arg(args, int);
        void* header = va_arg(args, void*);
        return TrnReadHeader(path, tag, version, header, va_arg(args, int));
    }
    case EC_TRN_SAVE: {
        const int handle = va_arg(args, int);
        const char* path = va_arg(args, const char*);
        const char* tag = va_arg(args, const char*);
        const int version = va_arg(args, int);
        const void* header = va_arg(args, const void*);
        return TrnSave(handle, path, tag, version, header, va_arg(args, int));
    }
    case EC_PHY_TRACK_GET_CHECKSUMS:
        va_arg(args, int);
        *va_arg(args, int*) = 11;
        *va_arg(args, int*) = 22;
        return 0;
    case EC_PHY_TRACK_GET_BOUNDS: {
        va_arg(args, int);
        *va_arg(args, Vec3*) = Vec3{-100, -10, -100};
        *va_arg(args, Vec3*) = Vec3{100, 10, 100};
        return 0;
    }
    case EC_BIKE_STANDALONE_LOAD:
        *va_arg(args, int*) = 8;
        return 0;
    default:
        return -1;
    }
}

BikeInfo Bike(const char* folder, const char* name)
{
    BikeInfo b{};
    std::snprintf(b.folder, sizeof b.folder, "%s", folder);
    std::snprintf(b.name, sizeof b.name, "%s", name);
    b.categoryCount = 1;
    std::snprintf(b.categories[0], sizeof b.categories[0], "Sport");
    return b;
}

// The testing day of the local rider on demo600, as the client holds it.
void StartDay()
{
    gCliServerData = ServerData{};
    std::snprintf(gCliServerData.trackId, sizeof gCliServerData.trackId, "parkway");
    CatArrayAppend(&gBikes, Bike("demo600", "Demo 600"));
    CatArrayAppend(&gBikes, Bike("demo1000", "Demo 1000"));
    CliClearSlots();
    EditSlot(0, [](RiderSlot& s) {
        s.inUse = 1;
        s.physicsBike = 9;
        s.raceNumber = kLocal;
        std::snprintf(s.bikeId, sizeof s.bikeId, "demo600");
    });
    gLocalRiderSlot = 1;
    RaceCliInit(1, "Parkway", 2000.0f);
    gRaceCli.header.kind = RACE_KIND_TESTING_DAY;
    RaceCliSetEntry(kLocal, "Tester", "demo600", "D6", "Sport", 0);
    gProfileSettings = ProfileSettings{};
    gProfileSettings.trainer = 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameFuzzStart(Service);
    static bool made = false;
    if (!made) {
        for (const char* folder : {"trainers", "profiles", "profiles/p", "profiles/p/trainers"})
            mkdir(folder, 0755);
        made = true;
    }
    gGameFolders.userDir[0] = '\0';
    std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "p");
    const int step = FuzzTakeByte(&data, &size);
    GameFuzzWriteFile("profiles/p/trainers/parkway_Sport.trn", data, size);
    GameFuzzWriteFile("trainers/t.trn", data, size);

    StartDay();
    if (TrrStart() == 0) {
        int slot = -1;
        TrrLoadTrainer(&slot, "t");
        TrrLoadTrainer(&slot, "* Demo 600");
        PitTrainerAddProc(1, GUI_MSG_ACTIVATE, 0, "");
        for (int frame = 0; frame < 4; ++frame) {
            const int ms = frame * step * 50;
            gRaceCli.testing.clockMs = ms;
            gRaceCli.sessions[0].clockMs = ms;
            gRaceCli.entries[0].pos.lapStart = 0.0f;
            OscUpdateTrainers();
        }
        TrrBestLapTime();
    }
    TrrStop();
    CliClearSlots();
    CatArrayFree(&gBikes);
    RaceCliClear();
    return 0;
}
