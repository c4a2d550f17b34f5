// The race screen's frame: the whole draw event of its HUD dialog with 50
// riders of the demo bike, 20 on the starting grid with name tags (the
// local one last, the others in view ahead) and 30 parked on their stands
// in the pit, the 2D flags, three chat lines and an open poll, at Morvale
// Park. The game side (the same event with op 62 answered without
// rendering) has 3 ms on one core and allocates nothing of its own: the
// "allocs" it reports on llvmpipe (about 4 a frame) are the GL driver's, made
// when the HUD's 2D drawing changes state; the whole frame, finished on the
// GPU side, is reported beside it, with "own_allocs", those of the
// program's own code apart from the driver's. The program runs in this
// process from a folder laid out as an install, started with "-testing" and
// taken from the pit into "mtrackm"; the other riders are slots of the
// client's world built from the demo bike's preloaded parts. Run it on a
// display and with the game's port of its own, as the GL tests run:
//   tests/scripts/own_netns.sh scripts/bench_gl.sh build/<tree>/bench/race_hud_bench [flags]
#include <benchmark/benchmark.h>

#include "engine/render/gl_procs.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/multiplayer/cli_client.h"
#include "tests/support/rider_slots.h"
#include "game/multiplayer/cli_files.h"
#include "game/shell/server_data.h"
#include "game/ontrack/osc_race.h"
#include "game/ontrack/osc_screens.h"
#include "game/presentation/bike_models.h"
#include "game/presentation/rdr_visual.h"
#include "game/race/race_event.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/worlds.h"

#include "bench/installed_program.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "bench/malloc_count.h"

namespace {

constexpr int RIDING = 20, PARKED = 30;

// The riding riders on the starting grid as a race starts: the local one
// in its last slot, the others' bikes of their own in the slots ahead, all
// in view. (All at the local bike's spot, twenty riders' shadows each
// covered the screen under the camera, which no race shows.)
bool PlaceOnGrid(const int* bikes, int count, std::string* error)
{
    if (gRaceCli.gridSlotCount < count) {
        *error = "the track has too few grid slots";
        return false;
    }
    for (int place = 0; place < count; ++place) {
        const TrackSlot& slot = gRaceCli.gridSlots[place];
        float pos[3], heading = 0;
        if (OscTrackPointPose(slot.along, slot.lat, slot.angle, pos, &heading) != 0 ||
            EngBikePlace(bikes[place], pos[0], pos[2], heading, pos[1]) != 0) {
            *error = "a grid slot is off the track";
            return false;
        }
    }
    return true;
}

// First names for the tags, which show a rider's first name only.
constexpr const char* kFirstNames[] = {"Ana",  "Ben",  "Cleo", "Dario", "Eva",  "Felix", "Greta",
                                       "Hugo", "Ines", "Jon",  "Kira",  "Luca", "Mia",   "Noah"};

// The session's classification in grid order, the parked riders after: a
// client's copy lists every entry, and a rider missing from it has no
// place for the tag to show.
bool Classify(const int* gridBikes, std::string* error)
{
    RaceSession* session = RaceGetSession(&gRaceCli, gRaceCli.currentSession);
    if (!session || !session->active) {
        *error = "no active session to classify the riders in";
        return false;
    }
    int place = 0;
    const auto slots = CliSlots();
    for (int g = 0; g < RIDING; ++g)
        for (const RiderSlot& s : slots)
            if (s.inUse && s.physicsBike == gridBikes[g])
                session->classification[place++] = s.raceNumber;
    for (const RiderSlot& s : slots)
        if (s.inUse && s.physicsBike == 0)
            session->classification[place++] = s.raceNumber;
    if (place != gRaceCli.entryCount) {
        *error = "the classification does not hold every entry";
        return false;
    }
    return true;
}

// The other riders: riding ones on bikes of their own on the grid, parked
// ones at the local rider's pit stall.
bool AddRiders(std::string* error)
{
    const RiderSlot* local = CliLocalSlot();
    if (!local) {
        *error = "no local rider";
        return false;
    }
    int bike = -1;
    if (CatFindBike(&bike, local->bikeId) != 0) {
        *error = "the demo bike is not catalogued";
        return false;
    }
    char rider[CAT_NAME_SIZE] = "", helmet[CAT_NAME_SIZE] = "", style[CAT_NAME_SIZE] = "";
    CatResolveRiderModel(local->riderModel, rider);
    CatResolveHelmet(local->helmet, helmet);
    CatResolveAnimation(rider, local->ridingStyle, style);
    int stand = -1;
    CatFindStand(&stand, gBikes.items[bike].showroomStand);
    CliBikeFiles files;
    CliGetBikeFiles(&files, bike);
    int gridBikes[RIDING] = {};
    gridBikes[RIDING - 1] = local->physicsBike;
    const int localIndex = gLocalRiderSlot - 1;
    const int stall = gRaceCli.entries[RaceFindEntry(&gRaceCli, local->raceNumber)].pitStall;
    int added = 0;
    for (int i = 0; i < CLI_SLOTS && added < RIDING + PARKED - 1; ++i) {
        if (i == localIndex)
            continue;
        const bool riding = added < RIDING - 1;
        int physicsBike = 0;
        if (riding && EngBikeCreate(&physicsBike, CLIENT_WORLD, files.bikeFile, files.tyreFile, local->bikeId,
                                    files.riderFile, gCliServerData.limitedTyreSets, 0, 1) != 0) {
            *error = "a rider's bike was not created";
            return false;
        }
        if (riding)
            gridBikes[added] = physicsBike;
        EditSlot(i, [&](RiderSlot& s) {
            s = RiderSlot{};
            s.inUse = 1;
            s.standIndex = stand;
            s.raceNumber = 20 + i;
            s.physicsBike = physicsBike;
            s.bikePresent = 1;
        });
        // As a joining rider's: from the preloaded parts, else from files;
        // made in place, where the race scene finds them.
        BikeGfx* visual = CliSlotVisual(i);
        if (RdrCreateSlotVisual(visual, bike, rider, helmet, style, 4) != 0)
            BgfxCreateBike(visual, bike, local->bikePaint, rider, helmet, local->helmetPaint, local->suitPaint, style,
                           4);
        if (stand >= 0 && RdrCreateStandFromCatalog(visual, CliSlotStand(i), stand) != 0)
            BgfxCreateStand(visual, bike, local->bikePaint, CliSlotStand(i), stand);
        int nameTag = 0;
        EngFxTagAdd(gCliNameTagSet, &nameTag);
        EditSlot(i, [&](RiderSlot& s) { s.nameTag = nameTag; });
        RaceEntry& e = gRaceCli.entries[gRaceCli.entryCount++];
        e = RaceEntry{};
        e.raceNumber = 20 + i;
        e.pitStall = stall;
        std::snprintf(e.name, sizeof e.name, "%s Rider", kFirstNames[added % std::size(kFirstNames)]);
        ClientListEntry& c = gClientList[added];
        c = ClientListEntry{};
        c.inUse = 1;
        c.clientId = 100 + i;
        c.slot = i + 1;
        ++added;
    }
    if (!PlaceOnGrid(gridBikes, RIDING, error))
        return false;
    if (!Classify(gridBikes, error))
        return false;
    for (int k = 0; k < 3; ++k)
        CliLogMessage("Bench", "a line of chat on the race screen", 0xffffff);
    gProfileSettings.flags2d = 1;
    return true;
}

using bench_program::InstalledProgram;

// One program for the whole run, on the race screen.
struct OnTrack : InstalledProgram {
    OnTrack()
    {
        if (!Start("race_hud_bench", "-testing", "time_trial"))
            return;
        if ((GamScreenGoTo("mtrackm", 1), !WaitScreen("mtrackm", 30)) || !Step(30)) {
            error = "the race screen was not reached";
            return;
        }
        if (!AddRiders(&error))
            return;
        ready = true;
    }
};

OnTrack& Program()
{
    static OnTrack program;
    return program;
}

bool sRender;

// The engine's entry with an open poll the rider has voted yes in, and the
// scene render answered at once for the game side.
int Engine(int opcode, ...)
{
    va_list args;
    va_start(args, opcode);
    int result = 0;
    if (opcode == EC_SCN_RENDER_FRAME && !sRender) {
        result = 0;
    } else if (opcode == EC_NET_CLIENT_GET_POLL_STATE) {
        *va_arg(args, int*) = 1;
        *va_arg(args, int*) = 1;
    } else if (opcode == EC_NET_CLIENT_GET_POLL) {
        va_arg(args, int);
        *va_arg(args, int*) = gLocalClient.clientId;
        *va_arg(args, int*) = 10;
        *va_arg(args, int*) = 3;
    } else if (opcode == EC_NET_CLIENT_GET_POLL_VOTES) {
        *va_arg(args, int*) = 0;
        *va_arg(args, int*) = 2;
    } else {
        result = EngineCallV(opcode, args);
    }
    va_end(args);
    return result;
}

void Frames(benchmark::State& state, bool render)
{
    OnTrack& p = Program();
    if (!p.ready) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    const int hud = gOscRace.hudDialog;
    const EngineCallFn engine = gEngineCall;
    gEngineCall = Engine;
    sRender = render;
    // Sounds started, parts placed and, once a run, the driver warmed before
    // the clock: the first frames build the shaders and fill the driver's
    // caches, and a default run of 3 to 5 frames read mostly them.
    static bool warmed[2];
    const int least = warmed[render] ? 1 : 10;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(warmed[render] ? 0 : 1);
    for (int frame = 0; frame < least || std::chrono::steady_clock::now() < until; ++frame) {
        gGameClocks.clientDrawTimeMs += 16;
        OscRaceHudProc(hud, GUI_MSG_DRAW, 0, "");
        if (render)
            gGlProcs.glFinish();
    }
    warmed[render] = true;
    const long before = gAllocations, ownBefore = gOwnAllocations;
    for (auto _ : state) {
        gGameClocks.clientDrawTimeMs += 16;
        OscRaceHudProc(hud, GUI_MSG_DRAW, 0, "");
        if (render)
            gGlProcs.glFinish();
    }
    // Allocations a frame, averaged over the iterations. Both read before
    // the counters' map takes its first entry, an allocation of our own.
    const double allocs = static_cast<double>(gAllocations - before);
    const double own = static_cast<double>(gOwnAllocations - ownBefore);
    state.counters["allocs"] = benchmark::Counter(allocs, benchmark::Counter::kAvgIterations);
    state.counters["own_allocs"] = benchmark::Counter(own, benchmark::Counter::kAvgIterations);
    gEngineCall = engine;
}

void BM_RaceHudFrame1280x720(benchmark::State& state)
{
    Frames(state, true);
}

void BM_RaceHudFrameGameSide(benchmark::State& state)
{
    Frames(state, false);
}

} // namespace

// At 150 ms a frame on llvmpipe, two seconds give a dozen frames a run.
BENCHMARK(BM_RaceHudFrame1280x720)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RaceHudFrameGameSide)->Unit(benchmark::kMicrosecond);
