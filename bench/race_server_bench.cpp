// The game side of one 30 ms step of a race server with 50 riders: the
// entries tick and the server frame (states read and unpacked, positions
// into the race event, its update, the race-data stream open with track
// positions and contacts asked for). The network entities, remote bikes and
// live link answer from tables; the world does not step. Allocations during
// the timed steps are counted.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/physics/phys_track.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_load.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_entries.h"
#include "game/race/race_event.h"
#include "game/race/race_session.h"
#include "game/race/race_timing.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"

namespace {

// Raised by the operator new at the end of the file on whichever thread allocates, hence atomic.
// Constant initialisation makes it usable before any static constructor allocates.
std::atomic<long> gAllocations{0};

constexpr int kRiders = 50;
constexpr int kFrameMs = 30;

// The answers BenchCall gives, one row per rider. The Server constructor fills the rows and the
// steps only read them, so each step sees the same riders in the same places; liveBytes alone
// keeps growing.
struct Table {
    uint8_t images[kRiders][SYNC_RIDER_IMAGE_SIZE * 4];
    float poses[kRiders][16];
    long liveBytes = 0;
};
Table gTable;

// Stands in for the engine's entry. Each case must pull its arguments in the exact order and types
// the opcode is called with, since va_arg checks nothing. The default case has read none, so
// EngineCallV gets the list whole.
int BenchCall(int opcode, ...)
{
    va_list args;
    va_start(args, opcode);
    int result = 0;
    switch (opcode) {
    case EC_LIVE_GET_STATE:
        *va_arg(args, int*) = 2;
        *va_arg(args, int*) = 7;
        break;
    case EC_LIVE_SEND:
    case EC_LIVE_SEND_PERIODIC:
        va_arg(args, const void*);
        // The payload is skipped and only its length is added up, for the live bytes counter.
        gTable.liveBytes += va_arg(args, int);
        break;
    case EC_NET_SERVER_GET_ENTITY: {
        const int key = va_arg(args, int);
        *va_arg(args, int*) = 1;
        *va_arg(args, int*) = 1;
        *va_arg(args, uint8_t*) = 0;
        // Keys count from 1, as the constructor hands them out: key 1 reads row 0, key 50 row 49.
        // The modulo keeps larger keys inside the table.
        std::memcpy(va_arg(args, uint8_t*), gTable.images[(key - 1) % kRiders], SYNC_RIDER_IMAGE_SIZE);
        break;
    }
    case EC_BIKE_REMOTE_GET_STATE: {
        const int handle = va_arg(args, int);
        auto* s = va_arg(args, RemoteBikeState*);
        s->active = 1;
        std::memcpy(s->pose, gTable.poses[(handle - 1) % kRiders], sizeof s->pose);
        s->velocity[2] = 60.0f;
        break;
    }
    case EC_BIKE_REMOTE_SET_STATE:
        break;
    case EC_PHY_EVENT_BUFFER_NEXT:
        result = 1;
        break;
    default:
        result = EngineCallV(opcode, args);
        break;
    }
    va_end(args);
    return result;
}

struct Server {
    int time = 0;

    Server()
    {
        const std::string folder = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";
        PhyInit(2, nullptr);
        PhyWorldLoadTrack(2, (folder + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, 0, 0);
        // From here the race server's engine calls reach BenchCall, so this comes before
        // RaceSrvInit.
        ModStoreEngineCall(BenchCall);
        float length = 0;
        PhyTrackGetCentreLength(2, &length);
        RaceSrvInit(2, "morvalepark", length, (folder + "morvalepark.rdf").c_str(), SrvOnEventNotification);
        RaceSrvInitRaceWeekend("bench", 0, 0, 0, 0, 0, 1000, time, nullptr);
        SrvClearClients();
        for (int k = 0; k < kRiders; k++) {
            int number = 0;
            RaceSrvAddEntry(&number, "Rider", "Demo", "Demo", "Superbike", nullptr, "", k + 1, k + 1);
            ServerClient& c = gSrvClients[k];
            c.inUse = 1;
            c.raceNumber = number;
            c.entityKey = k + 1;
            c.remoteBike = k + 1;
            SurfaceContact at{};
            // Spreads the riders evenly over one lap from 800 on: with a length of 5000, rider 0
            // stands at 800, rider 1 at 900.
            PhyTrackLayerQuery(2, 0, 800 + length * static_cast<float>(k) / kRiders, 0, &at);
            BikeTelemetry t{};
            // Indices 0, 5, 10 and 15 are the diagonal of the 4 x 4 pose; 3, 7 and 11 below hold
            // its position.
            for (int i = 0; i < 16; i += 5)
                t.chassisPose[i] = 1.0f;
            t.chassisPose[3] = at.x;
            t.chassisPose[7] = at.height + 0.5f;
            t.chassisPose[11] = at.z;
            std::memcpy(gTable.poses[k], t.chassisPose, sizeof t.chassisPose);
            // Packed from the same telemetry as the pose row, so the entity's image and the remote
            // bike agree on where the rider is.
            SyncPackRiderState(gTable.images[k], &t);
        }
        RaceSrvSkipToSession(RACE_SESSION_RACE, time);
        RaceSession& race = gRaceSrv.sessions[RACE_SESSION_RACE];
        race.state = RACE_PHASE_RUNNING;
        gSrvEventState.classTimerMs = 2000;
        gSrvEventState.trackPosTimerMs = 1000;
        // 200 steps of 30 ms run 6 s of race time before anything is counted.
        for (int i = 0; i < 200; i++)
            Step();
    }
    ~Server()
    {
        // Cleared while BenchCall is still installed, so engine calls made on the way out are
        // still answered.
        SrvClearClients();
        RaceSrvClear();
        ModStoreEngineCall(nullptr);
        PhyShutdown();
    }
    void Step()
    {
        // The clock moves first, so the frame is given the time at the end of its step.
        time += kFrameMs;
        SrvUpdateEntries(kFrameMs);
        SrvUpdateFrame(kFrameMs, time);
    }
};

void BM_RaceServerStep(benchmark::State& state)
{
    // Built anew each time the library calls this function, so every run starts from the same
    // state, with set-up outside the timed loop.
    Server server;
    // The table outlives the server, and the warm-up steps have already added to it.
    gTable.liveBytes = 0;
    const long before = gAllocations.load();
    long steps = 0;
    for (auto _ : state) {
        server.Step();
        ++steps;
    }
    state.counters["allocs_per_step"] = static_cast<double>(gAllocations.load() - before) / static_cast<double>(steps);
    state.counters["live_bytes_per_step"] = static_cast<double>(gTable.liveBytes) / static_cast<double>(steps);
}
BENCHMARK(BM_RaceServerStep)->Unit(benchmark::kMicrosecond);

} // namespace

void* operator new(size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so an empty request takes one
    // byte.
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

// The pair is ours: malloc above, free here.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void operator delete(void* p) noexcept
{
    std::free(p);
}

// The sized form must be replaced too, so that both release with free what malloc gave.
void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}
