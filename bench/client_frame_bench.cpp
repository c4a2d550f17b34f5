// The game side of one 30 ms client tick with 49 remote riders and the local
// one on the demo circuit: remote models fed from their entities, track
// positions, position samples, the race copy's update, classification,
// effects and the replay (both inert), the own entity. The network
// entities and bike models answer from tables; the world does not step.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "engine/physics/phys_track.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_load.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"

namespace {

// The local rider comes on top, so the tables and slot loops below run to kRemote + 1, which is
// 50.
constexpr int kRemote = 49;
constexpr int kTickMs = 30;

// Filled once by Client and then only read by BenchCall, which hands out the first
// SYNC_RIDER_IMAGE_SIZE bytes of an image row.
struct Table {
    uint8_t images[kRemote + 1][SYNC_RIDER_IMAGE_SIZE * 4];
    BikeTelemetry local;
};
Table gTable;

// Answers the game side's engine calls once ModStoreEngineCall has installed it. Each case must
// take its arguments in the order and types the caller passes them. An opcode without a case
// returns 0 and leaves the caller's outputs untouched.
int BenchCall(int opcode, ...)
{
    va_list args;
    va_start(args, opcode);
    int result = 0;
    switch (opcode) {
    case EC_NET_CLIENT_GET_ENTITY: {
        // Read in its own statement because it comes first in the list and picks the image row
        // below. Keys 0 to 49 map to themselves under the modulo.
        const int key = va_arg(args, int);
        *va_arg(args, int*) = 1;
        *va_arg(args, int*) = 1;
        *va_arg(args, uint8_t*) = 0;
        std::memcpy(va_arg(args, uint8_t*), gTable.images[key % (kRemote + 1)], SYNC_RIDER_IMAGE_SIZE);
        break;
    }
    case EC_BIKE_GET_TELEMETRY:
        // Skips the leading int so that the next read yields the output pointer.
        va_arg(args, int);
        std::memcpy(va_arg(args, BikeTelemetry*), &gTable.local, sizeof gTable.local);
        break;
    case EC_BIKE_REMOTE_GET_STATE: {
        va_arg(args, int);
        auto* s = va_arg(args, RemoteBikeState*);
        s->active = 1;
        break;
    }
    // The track is really loaded, so these go on to the engine's dispatcher. The argument list
    // must be passed on before anything is taken from it.
    case EC_PHY_TRACK_CONTACT_QUERY:
    case EC_PHY_TRACK_GROOVE_EXPORT:
    case EC_PHY_TRACK_MARBLES_EXPORT:
    case EC_PHY_TRACK_WET_EXPORT:
        result = EngineCallV(opcode, args);
        break;
    case EC_PHY_EVENT_BUFFER_NEXT:
        result = 1;
        break;
    default:
        break;
    }
    // Cases leave with break rather than return, so that each path reaches this va_end.
    va_end(args);
    return result;
}

struct Client {
    int time = 0;

    Client()
    {
        const std::string folder = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";
        PhyInit(2, nullptr);
        PhyWorldLoadTrack(1, (folder + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, 0, 0);
        // Installed before the race and the slots are set up, so that engine calls made there
        // already reach BenchCall.
        ModStoreEngineCall(BenchCall);
        // Needs the loaded track; the length goes to the race client and also spaces the riders.
        float length = 0;
        PhyTrackGetCentreLength(1, &length);
        RaceCliInit(1, "morvalepark", length);
        RaceEventHeader h{};
        h.kind = 2;
        h.practiceMinutes = 20;
        RaceCliSetHeader(&h);
        RaceCliSetSessionIndex(1);
        CliClearSlots();
        // Index 0 is the local rider and 1 to 49 are the remote ones. Race numbers start at 1,
        // entity keys at 0.
        for (int k = 0; k <= kRemote; k++) {
            RaceCliSetEntry(k + 1, "Rider", "Demo", "Demo", "Superbike", 0);
            // This is a copy: the changes take effect only through CliSetSlot at the end of the
            // loop body.
            RiderSlot s = CliSlots()[k];
            s.inUse = 1;
            s.raceNumber = k + 1;
            s.bikePresent = 1;
            s.loadLevel = 1;
            s.entityKey = k;
            SurfaceContact at{};
            // Riders stand a fiftieth of the length apart, starting at 800. With a length of 4,000
            // the step is 80, and index 10 is placed at 1,600.
            PhyTrackLayerQuery(1, 0, 800 + length * static_cast<float>(k) / (kRemote + 1), 0, &at);
            BikeTelemetry t{};
            t.free = 1;
            // Sets elements 0, 5, 10 and 15, the diagonal of a 4 x 4 identity. Elements 3, 7 and
            // 11 then take the position, half a unit above the surface.
            for (int i = 0; i < 16; i += 5)
                t.chassisPose[i] = 1.0f;
            t.chassisPose[3] = at.x;
            t.chassisPose[7] = at.height + 0.5f;
            t.chassisPose[11] = at.z;
            // Packed only once the pose is complete, into the row that BenchCall returns for
            // entity key k.
            SyncPackRiderState(gTable.images[k], &t);
            if (k == 0) {
                gTable.local = t;
                s.physicsBike = 1;
                gLocalRiderSlot = 1;
            } else {
                s.remote = 1;
                s.remoteBike = k;
            }
            CliSetSlot(k, s);
        }
        gLocalClient.inUse = 1;
        // Runs 3,000 ms of client time before any timing, so that start-up work stays out of the
        // measured frames.
        for (int i = 0; i < 100; i++)
            Step();
    }
    ~Client()
    {
        // Slots and race are cleared while the engine call is still installed; physics goes last.
        CliClearSlots();
        RaceCliClear();
        ModStoreEngineCall(nullptr);
        PhyShutdown();
    }
    void Step()
    {
        // The clock moves by the same 30 ms that is passed as the frame's length, so the first
        // timed frame is at 3,030.
        time += kTickMs;
        CliUpdateFrame(kTickMs, time);
    }
};

void BM_ClientFrame(benchmark::State& state)
{
    // Built outside the timed loop; its destructor lets the next call of this function start
    // afresh.
    Client client;
    for (auto _ : state)
        client.Step();
}
BENCHMARK(BM_ClientFrame)->Unit(benchmark::kMicrosecond);

} // namespace
