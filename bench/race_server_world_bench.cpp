// One 30 ms tick of a dedicated race server with 50 riders riding Morvale
// Park, as the server runs it: the entries tick (each arrived state unpacked
// and handed to the rider's remote bike), the server world's step (50 remote
// bikes following their states, ground springs, collision, the solver), then
// the server frame (states unpacked again, positions into the race event, the
// race-data stream). Only the network entities and the live link answer from
// tables; every rider's state moves 30 ms along his line each tick, packed
// outside the timed work. CPU time per tick is measured tick by tick: the
// median and the 99th percentile are the counters. The argument is the world's
// collision-event mode: 0 as on a server that records no replay and sends no
// contacts (remote bikes meet nothing there), 3 with every event on (remote
// bikes meet each other and the track objects).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "engine/bike/bike_create.h"
#include "engine/bike/bike_standalone.h"
#include "engine/bike/remote_bike.h"
#include "engine/core/maths.h"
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
#include "interface/worlds.h"

namespace {

constexpr int kRiders = 50;
constexpr int kFrameMs = 30;
constexpr float kSpeed = 40.0f; // m/s along the line

struct Table {
    uint8_t images[kRiders][SYNC_RIDER_IMAGE_SIZE * 4];
};
Table gTable;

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
        break;
    case EC_NET_SERVER_GET_ENTITY: {
        const int key = va_arg(args, int);
        *va_arg(args, int*) = 1;
        *va_arg(args, int*) = 1;
        *va_arg(args, uint8_t*) = 0;
        std::memcpy(va_arg(args, uint8_t*), gTable.images[(key - 1) % kRiders], SYNC_RIDER_IMAGE_SIZE);
        va_arg(args, Vec3*);
        va_arg(args, Vec3*);
        break;
    }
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

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

struct Server {
    int time = 0;
    float length = 0;
    float start[kRiders] = {};
    bool ready = false;

    explicit Server(int events)
    {
        const std::string data = std::string(MORVALE_SOURCE_DIR) + "/data/";
        const std::string folder = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";
        const std::string bikePath = data + "bikes/demo1000/demo1000.cfg";
        const std::string tyresPath = data + "tyres/demo_slicks/demo_slicks.cfg";
        const std::string riderPath = data + "rider/racer.cfg";
        PhyInit(2, nullptr);
        BikeRegisterModel();
        if (PhyWorldLoadTrack(SERVER_WORLD, (folder + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, 0, 0) != 0)
            return;
        ModStoreEngineCall(BenchCall);
        // Before the riders join, as the server chooses it when the event
        // is built.
        if (events != 0)
            PhyEventBufferEnable(SERVER_WORLD, events);
        PhyTrackGetCentreLength(SERVER_WORLD, &length);
        RaceSrvInit(SERVER_WORLD, "morvalepark", length, (folder + "morvalepark.rdf").c_str(), SrvOnEventNotification);
        RaceSrvInitRaceWeekend("bench", 0, 0, 0, 0, 0, 1000, time, nullptr);
        SrvClearClients();
        for (int k = 0; k < kRiders; k++) {
            int number = 0;
            RaceSrvAddEntry(&number, "Rider", "Demo", "Demo", "Superbike", nullptr, "", k + 1, k + 1);
            ServerClient& c = gSrvClients[k];
            c.inUse = 1;
            c.state = SRV_CLIENT_CONNECTED;
            c.raceNumber = number;
            c.entityKey = k + 1;
            if (BikeStandaloneLoad(&c.bikeRecord, bikePath.c_str(), tyresPath.c_str()) != 0 ||
                BikeStandaloneGetSetup(c.bikeRecord, reinterpret_cast<BikeSetup*>(c.setup)) != 0 ||
                BikeRemoteCreate(&c.remoteBike, SERVER_WORLD, bikePath.c_str(), tyresPath.c_str(), riderPath.c_str(),
                                 nullptr) != 0)
                return;
            start[k] = 800.0f + length * static_cast<float>(k) / kRiders;
        }
        RaceSrvSkipToSession(RACE_SESSION_RACE, time);
        RaceSession& race = gRaceSrv.sessions[RACE_SESSION_RACE];
        race.state = RACE_PHASE_RUNNING;
        gSrvEventState.classTimerMs = 2000;
        gSrvEventState.trackPosTimerMs = 1000;
        ready = true;
        for (int i = 0; i < 100; i++) {
            Arrive();
            Step();
        }
    }
    ~Server()
    {
        SrvClearClients();
        RaceSrvClear();
        ModStoreEngineCall(nullptr);
        PhyShutdown();
    }
    // Each rider's newest state: on the racing line's centre, heading along
    // it at kSpeed, the chassis over the ground as a resting bike's.
    void Arrive()
    {
        for (int k = 0; k < kRiders; k++) {
            float d = std::fmod(start[k] + kSpeed * static_cast<float>(time) * 0.001f, length);
            SurfaceContact at{};
            PhyTrackLayerQuery(SERVER_WORLD, 0, d, 0.0f, &at);
            Vec3 up{at.normal[0], at.normal[1], at.normal[2]};
            Vec3 fwd{at.direction[0], at.direction[1], at.direction[2]};
            Vec3 side;
            Vec3Cross(&side, &up, &fwd);
            Vec3Normalize(&side, &side);
            Vec3Cross(&fwd, &side, &up);
            Vec3Normalize(&fwd, &fwd);
            BikeTelemetry t{};
            const float axes[3][3] = {{side.x, side.y, side.z}, {up.x, up.y, up.z}, {fwd.x, fwd.y, fwd.z}};
            for (int r = 0; r < 3; r++)
                for (int col = 0; col < 3; col++)
                    t.chassisPose[r * 4 + col] = axes[col][r];
            t.chassisPose[15] = 1.0f;
            t.chassisPose[3] = at.x;
            t.chassisPose[7] = at.height + 0.55f;
            t.chassisPose[11] = at.z;
            t.velocity[0] = fwd.x * kSpeed;
            t.velocity[1] = fwd.y * kSpeed;
            t.velocity[2] = fwd.z * kSpeed;
            t.frontTravelRatio = t.rearTravelRatio = 0.6f;
            for (int w = 0; w < 2; w++) {
                std::memcpy(t.wheels[w].pose, t.chassisPose, sizeof t.chassisPose);
                t.wheels[w].spin = kSpeed / 0.3f;
            }
            std::memcpy(t.frontSuspensionPose, t.chassisPose, sizeof t.chassisPose);
            std::memcpy(t.swingarmPose, t.chassisPose, sizeof t.chassisPose);
            std::memcpy(t.riderPose, t.chassisPose, sizeof t.chassisPose);
            t.gear = 5;
            t.engineSpeed = 1100.0f;
            SyncPackRiderState(gTable.images[k], &t);
        }
    }
    // The server's tick: the entries, then the world step and the frame.
    void Step()
    {
        time += kFrameMs;
        SrvUpdateEntries(kFrameMs);
        PhyWorldStep(SERVER_WORLD, kFrameMs);
        SrvUpdateFrame(kFrameMs, time);
    }
};

void BM_RaceServerWorldTick(benchmark::State& state)
{
    Server server(static_cast<int>(state.range(0)));
    if (!server.ready) {
        state.SkipWithError("demo content missing");
        return;
    }
    std::vector<double> ticks;
    for (auto _ : state) {
        state.PauseTiming();
        server.Arrive();
        state.ResumeTiming();
        const double t0 = ThreadCpuMs();
        server.Step();
        ticks.push_back(ThreadCpuMs() - t0);
    }
    std::sort(ticks.begin(), ticks.end());
    if (!ticks.empty()) {
        state.counters["cpu_ms_median"] = ticks[ticks.size() / 2];
        state.counters["cpu_ms_p99"] = ticks[std::min(ticks.size() - 1, ticks.size() * 99 / 100)];
    }
}
BENCHMARK(BM_RaceServerWorldTick)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
