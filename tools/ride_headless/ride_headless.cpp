// ride_headless: loads a track into world 1, places the demo bike (held on
// the demo circuit's start straight unless told otherwise), steps it with
// constant inputs and prints a CSV trace every 10 ms: time, position, speed,
// chassis lean and pitch, and per wheel radial load, travel, contact and
// slips. With --laps the headless pilot rides the bike from rest round the
// racing line instead, printing each lap's time, and --trace writes its
// trace. --vehicle kart and --vehicle car do the same with the demo kart and
// the demo car (the lean input is their steer); the car's laps close with
// the lap time the pilot's plan gives a point mass. With --moments the
// bike's telemetry at chosen moments of the pilot's ride (setting off, the
// wheels' speeds, the foot, braking, the deepest lean, grass on the tyres,
// the lap's end) is written to a file the pose tests read. Bad switches or
// content: a message and exit status 1.
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "interface/worlds.h"
#include "engine/physics/track_load.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_ops.h"
#include "engine/vehicles/car/car_wheel.h"
#include "engine/vehicles/car/local_car.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/kart_wheel.h"
#include "engine/vehicles/kart/local_kart.h"
#include "tools/pilot/pilot.h"
#include "tools/ride_headless/ride_moments.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
    std::string root;  // a laid-out program folder; empty: the source and build trees
    std::string track; // track surface file
    float x = 0.0f, z = 120.0f, heading = 0.0f, y = 0.0f;
    int hold = 1;
    float seconds = 30.0f;
    double throttle = 0.0, frontBrake = 0.0, rearBrake = 0.0, lean = 0.0, clutch = 0.0;
    int laps = 0;        // the pilot rides this many laps
    std::string trace;   // the pilot's trace file
    std::string moments; // the ride's chosen telemetry records
    std::string vehicle = "bike";
};

// Set by the world's report of a vehicle its guard stopped: the tool rides
// one vehicle in one world, so any stop is the ridden one's.
struct {
    int stopped;
} sRide;

int RideVehicleTick(int world, int notice, int, int)
{
    if (world == CLIENT_WORLD && notice >= PHY_TICK_STOPPED)
        sRide.stopped = 1;
    return 0;
}

// The world steps each pilot's tick takes, and the ride time after which
// the pilot has lost its vehicle, counted in the tool's own steps: a
// stopped vehicle's clock stands still.
constexpr int kPilotSteps = 15;
constexpr float kPilotLapCap = 600.0f; // s per lap

bool PilotPastCap(int tick, const Options& o)
{
    return static_cast<float>(tick + 1) * kPilotSteps * static_cast<float>(PhyStepMs()) * 0.001f >
           kPilotLapCap * static_cast<float>(o.laps);
}

// True, said on stderr, once the ridden vehicle is stopped by the world's
// guard (its reason is the line before) or gone from the world: nothing
// moves it again, so the ride ends there. steps: world steps ridden;
// distance: metres along the line, below 0 when not followed.
bool RideEnded(const char* vehicle, bool present, int steps, float distance)
{
    if (present && !sRide.stopped)
        return false;
    char along[48] = "";
    if (distance >= 0.0f)
        std::snprintf(along, sizeof along, ", %.0f m", static_cast<double>(distance));
    std::fprintf(stderr, "ride_headless: the %s was %s after %.3f s%s\n", vehicle,
                 present ? "stopped by the world's guard" : "taken out of the world",
                 steps * static_cast<double>(PhyStepMs()) * 0.001, along);
    return true;
}

void Usage()
{
    std::fprintf(stderr, "usage: ride_headless [--vehicle bike|kart|car] [--root DIR] [--track FILE]\n"
                         "                     [--at X Z HEADING Y] [--hold 0|1|2]\n"
                         "                     [--seconds S] [--throttle T] [--front-brake B] [--rear-brake B]\n"
                         "                     [--lean L] [--clutch C]\n"
                         "       ride_headless [--vehicle bike|kart|car] [--root DIR] [--track FILE]\n"
                         "                     [--at X Z HEADING Y] --laps N [--trace FILE] [--moments FILE]\n");
}

bool ParseFloat(const char* s, double lo, double hi, double* out)
{
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s || *end != '\0' || !std::isfinite(v) || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

// 0 when every switch was understood.
int ParseArgs(int argc, char** argv, Options* o)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const auto need = [&](int n) { return i + n < argc; };
        double v = 0.0;
        if (a == "--root" && need(1)) {
            o->root = argv[++i];
        } else if (a == "--track" && need(1)) {
            o->track = argv[++i];
        } else if (a == "--at" && need(4)) {
            double p[4];
            for (double& q : p) {
                if (!ParseFloat(argv[++i], -1e6, 1e6, &q))
                    return 1;
            }
            o->x = static_cast<float>(p[0]), o->z = static_cast<float>(p[1]);
            o->heading = static_cast<float>(p[2]), o->y = static_cast<float>(p[3]);
        } else if (a == "--hold" && need(1) && ParseFloat(argv[++i], 0, 2, &v) && v == std::floor(v)) {
            o->hold = static_cast<int>(v);
        } else if (a == "--seconds" && need(1) && ParseFloat(argv[++i], 0.0, 3600.0, &v)) {
            o->seconds = static_cast<float>(v);
        } else if (a == "--throttle" && need(1) && ParseFloat(argv[++i], 0.0, 1.0, &v)) {
            o->throttle = v;
        } else if (a == "--front-brake" && need(1) && ParseFloat(argv[++i], 0.0, 1.0, &v)) {
            o->frontBrake = v;
        } else if (a == "--rear-brake" && need(1) && ParseFloat(argv[++i], 0.0, 1.0, &v)) {
            o->rearBrake = v;
        } else if (a == "--lean" && need(1) && ParseFloat(argv[++i], -1.0, 1.0, &v)) {
            o->lean = v;
        } else if (a == "--clutch" && need(1) && ParseFloat(argv[++i], 0.0, 1.0, &v)) {
            o->clutch = v;
        } else if (a == "--laps" && need(1) && ParseFloat(argv[++i], 1, 1000, &v) && v == std::floor(v)) {
            o->laps = static_cast<int>(v);
        } else if (a == "--trace" && need(1)) {
            o->trace = argv[++i];
        } else if (a == "--moments" && need(1)) {
            o->moments = argv[++i];
        } else if (a == "--vehicle" && need(1) &&
                   (std::strcmp(argv[i + 1], "bike") == 0 || std::strcmp(argv[i + 1], "kart") == 0 ||
                    std::strcmp(argv[i + 1], "car") == 0)) {
            o->vehicle = argv[++i];
        } else {
            std::fprintf(stderr, "ride_headless: bad switch or value near '%s'\n", a.c_str());
            return 1;
        }
    }
    return 0;
}

void PrintRow(const LocalBike* bike)
{
    const BikeStepState& s = bike->step;
    const Mat4& c = s.chassisPose;
    const double pitch = std::asin(std::fmax(-1.0, std::fmin(1.0, static_cast<double>(c.m[6])))) * MTH_RAD_TO_DEG;
    std::printf("%.3f,%.4f,%.4f,%.4f,%.4f,%.3f,%.3f", bike->clock, s.origin.x, s.origin.y, s.origin.z,
                bike->derived.speed, s.leanVertical, pitch);
    // The rear travel as the front's: stroke less preload less spring length.
    const float travel[2] = {bike->frontState.travel,
                             bike->geometry.rearLength - bike->setupValues.rear.preload - bike->rearState.x};
    for (int i = 0; i < 2; i++) {
        const BikeWheelContact& w = bike->contact[i];
        std::printf(",%.2f,%.4f,%d,%.5f,%.4f", w.radial_force, travel[i], w.in_contact, w.kappa, w.alpha_deg);
    }
    std::printf("\n");
}

// What every pilot's run keeps: the trace file, the distance along the line
// summed tick by tick (a jump of 100 m or more is the line's wrap, not
// travel), and the lap count with the clock of the lap's start.
// The coolest and hottest tread zone of any tyre over a lap, so a lap line
// shows whether the tyres kept to their working range.
struct TreadRange {
    double lo = 1e9, hi = -1e9;
    void Take(const double* zones)
    {
        for (int z = 0; z < 3; z++) {
            lo = std::fmin(lo, zones[z]);
            hi = std::fmax(hi, zones[z]);
        }
    }
    void Take(const VehTyreRecord* r)
    {
        if (r)
            Take(r->temperature);
    }
    void Clear() { *this = TreadRange{}; }
};

struct PilotRun {
    FILE* trace = nullptr;
    float distance = 0.0f, lastAlong = -1.0f, lapStart = 0.0f;
    int lap = 0;

    // With a trace asked for, opens it with its header row; false (said on
    // stderr) when it cannot be written.
    bool OpenTrace(const Options& o, const char* header)
    {
        if (o.trace.empty())
            return true;
        trace = std::fopen(o.trace.c_str(), "w");
        if (!trace) {
            std::fprintf(stderr, "ride_headless: cannot write the trace '%s'\n", o.trace.c_str());
            return false;
        }
        std::fprintf(trace, "%s\n", header);
        return true;
    }
    void Advance(const Pilot& pilot)
    {
        if (lastAlong >= 0.0f) {
            const float d = PilotLineAhead(&pilot, lastAlong, pilot.along);
            if (d < 100.0f)
                distance += d;
        }
        lastAlong = pilot.along;
    }
    // True once for each lap completed.
    bool LapDone(const Pilot& pilot)
    {
        if (distance < (lap + 1) * pilot.length)
            return false;
        lap++;
        return true;
    }
    // Closes the trace: status, or 1 when the trace could not be written.
    int Finish(const Options& o, int status)
    {
        if (trace && std::fclose(trace) != 0) {
            std::fprintf(stderr, "ride_headless: cannot write the trace '%s'\n", o.trace.c_str());
            status = 1;
        }
        trace = nullptr;
        return status;
    }
};

// The pilot rides laps from rest: one row of the trace per 30 ms client
// tick, a line per lap on stdout. 1 when the bike falls or goes astray.
int RidePilot(int id, const Options& o, const std::string& line)
{
    Pilot pilot;
    if (PilotStart(&pilot, 1, id, line.c_str(), PilotLimits{}) != 0) {
        std::fprintf(stderr, "ride_headless: cannot load the racing line '%s'\n", line.c_str());
        return 1;
    }
    // The rider leans and tucks by himself, as a player's automatic rider
    // options have him.
    BikeSetAutoRiderLean(id, 3);
    PilotRun run;
    if (!run.OpenTrace(o, "time,distance,lateral_error,speed,gear,rpm,throttle,front_brake,rear_brake,lean,"
                          "steer_torque")) {
        PilotStop(&pilot);
        return 1;
    }
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    static RideMoments moments;
    int status = 0;
    float top = 0.0f, peakLean = 0.0f;
    TreadRange tread;
    // A lap ends where the ride began; the first one starts from rest.
    for (int tick = 0; run.lap < o.laps; tick++) {
        PilotTick(&pilot);
        for (int k = 0; k < kPilotSteps; k++)
            PhyWorldStep(CLIENT_WORLD, PhyStepMs());
        if (RideEnded("bike", PhyWorldFindBikeLocal(id) == bike, (tick + 1) * kPilotSteps, run.distance)) {
            status = 1;
            break;
        }
        if (!o.moments.empty()) {
            BikeTelemetry t;
            BikeGetTelemetry(id, &t, 0);
            moments.Take(t);
        }
        run.Advance(pilot);
        const float speed = static_cast<float>(bike->derived.speed);
        const float lean = static_cast<float>(bike->step.leanVertical);
        top = std::fmax(top, speed);
        peakLean = std::fmax(peakLean, std::fabs(lean));
        for (const BikeWheel& w : bike->wheels) {
            if (w.tyreSetCurrent >= 0 && w.tyreSetCurrent < w.tyreSetCount)
                tread.Take(w.tyreSets[w.tyreSetCurrent].zone_temperature);
        }
        if (run.trace)
            std::fprintf(run.trace, "%.3f,%.2f,%.3f,%.3f,%d,%.0f,%.3f,%.3f,%.3f,%.2f,%.2f\n", bike->clock, run.distance,
                         pilot.lateral, speed, bike->drive.gearbox.gear, bike->run.engineSpeed * 60.0,
                         bike->step.throttle, bike->step.frontBrake, bike->step.rearBrake, lean,
                         bike->step.steerTorque);
        if (run.LapDone(pilot)) {
            std::printf("lap %d %.3f s top %.1f km/h peak lean %.1f deg tread %.0f..%.0f C\n", run.lap,
                        bike->clock - run.lapStart, top * 3.6, peakLean, tread.lo, tread.hi);
            run.lapStart = bike->clock;
            top = peakLean = 0.0f;
            tread.Clear();
        }
        if (bike->rider.fallen) {
            std::fprintf(stderr, "ride_headless: the rider fell at %.3f s, %.0f m\n", bike->clock, run.distance);
            status = 1;
            break;
        }
        if (!std::isfinite(speed) || std::fabs(lean) > 65.0f || std::fabs(pilot.lateral) > 30.0f ||
            PilotPastCap(tick, o)) {
            std::fprintf(stderr, "ride_headless: the pilot lost the bike at %.3f s, %.0f m (lean %.1f, off %.1f m)\n",
                         bike->clock, run.distance, lean, pilot.lateral);
            status = 1;
            break;
        }
    }
    status = run.Finish(o, status);
    if (status == 0 && !o.moments.empty() && moments.Write(o.moments) != 0) {
        std::fprintf(stderr, "ride_headless: cannot write the moments '%s'\n", o.moments.c_str());
        status = 1;
    }
    PilotStop(&pilot);
    return status;
}

// The pilot drives the kart's laps from rest: as RidePilot, with the peak
// lateral acceleration in place of the lean. 1 when the kart rolls over,
// leaves the line or its state goes bad.
int DrivePilotKart(int id, const Options& o, const std::string& line)
{
    Pilot pilot;
    LocalKart* kart = PhyWorldFindKartLocal(id);
    if (PilotStartKart(&pilot, CLIENT_WORLD, id, line.c_str(), PilotFourWheelLimits()) != 0) {
        std::fprintf(stderr, "ride_headless: cannot load the racing line '%s'\n", line.c_str());
        return 1;
    }
    if (KartRespawn(id, o.x, o.z, o.heading, o.y) != 0) {
        std::fprintf(stderr, "ride_headless: cannot place the kart\n");
        PilotStop(&pilot);
        return 1;
    }
    PilotRun run;
    if (!run.OpenTrace(o, "time,distance,lateral_error,speed,gear,rpm,throttle,brake,steer,lateral_g")) {
        PilotStop(&pilot);
        return 1;
    }
    int status = 0;
    float top = 0.0f, peakG = 0.0f;
    TreadRange tread;
    for (int tick = 0; run.lap < o.laps; tick++) {
        PilotTickKart(&pilot);
        bool ended = false;
        for (int k = 0; k < kPilotSteps && !ended; k++) {
            PhyWorldStep(CLIENT_WORLD, PhyStepMs());
            ended = RideEnded("kart", PhyWorldFindKartLocal(id) == kart, tick * kPilotSteps + k + 1, run.distance);
            if (!ended)
                peakG = std::fmax(peakG, std::fabs(kart->localAcceleration.x));
        }
        if (ended) {
            status = 1;
            break;
        }
        run.Advance(pilot);
        top = std::fmax(top, kart->speed);
        for (int w = 0; w < 4; w++)
            tread.Take(KartWheelRecord(kart, w));
        if (run.trace)
            std::fprintf(run.trace, "%.3f,%.2f,%.3f,%.3f,%d,%.0f,%.3f,%.3f,%.3f,%.3f\n", kart->clock, run.distance,
                         pilot.lateral, kart->speed, kart->gearboxState.gear, kart->engineState.n * 60.0f,
                         pilot.throttle, pilot.brake, pilot.steer, kart->localAcceleration.x);
        if (run.LapDone(pilot)) {
            std::printf("lap %d %.3f s top %.1f km/h peak lateral %.2f g tread %.0f..%.0f C\n", run.lap,
                        kart->clock - run.lapStart, top * 3.6, peakG, tread.lo, tread.hi);
            run.lapStart = kart->clock;
            top = peakG = 0.0f;
            tread.Clear();
        }
        if (!std::isfinite(kart->speed) || kart->bodyPoses[1].m[5] < 0.5f || std::fabs(pilot.lateral) > 30.0f ||
            PilotPastCap(tick, o)) {
            std::fprintf(stderr, "ride_headless: the pilot lost the kart at %.3f s, %.0f m (off %.1f m)\n", kart->clock,
                         run.distance, pilot.lateral);
            status = 1;
            break;
        }
    }
    status = run.Finish(o, status);
    PilotStop(&pilot);
    return status;
}

// The demo kart: laps under the pilot, or constant inputs with a row every
// 10 ms (time, position, speed, gear, engine rpm, per wheel load, contact
// and slips).
int RunKart(const Options& o, const std::string& data)
{
    const std::string d = data + "/karts/demo125/";
    const auto at = [&](const char* name) { return d + name; };
    int id = 0;
    if (KartCreate(&id, CLIENT_WORLD, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                   at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                   at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 0,
                   0) != 0) {
        std::fprintf(stderr, "ride_headless: cannot create the demo kart from '%s'\n", d.c_str());
        return 1;
    }
    if (o.laps > 0)
        return DrivePilotKart(id, o, o.track.substr(0, o.track.find_last_of('/') + 1) + "bestline.tl");
    KartSetAutoShift(id, 1);
    KartSetShiftHelp(id, 1);
    KartSetAutoClutch(id, 1);
    KartSetAutoIdle(id, 1);
    if (KartRespawn(id, o.x, o.z, o.heading, o.y) != 0 || (o.hold > 0 && KartSetHold(id, o.hold) != 0)) {
        std::fprintf(stderr, "ride_headless: cannot place the kart\n");
        return 1;
    }
    LocalKart* kart = PhyWorldFindKartLocal(id);
    std::printf("time,x,y,z,speed,gear,rpm");
    for (int w = 0; w < KART_WHEELS; w++)
        std::printf(",load%d,contact%d,kappa%d,alpha%d", w, w, w, w);
    std::printf("\n");
    const int steps = static_cast<int>(o.seconds * 500.0f + 0.5f);
    for (int n = 1; n <= steps; n++) {
        KartSetThrottle(id, static_cast<float>(o.throttle));
        KartSetBrake(id, static_cast<float>(std::fmax(o.frontBrake, o.rearBrake)));
        KartSetSteer(id, static_cast<float>(o.lean));
        KartSetClutch(id, static_cast<float>(o.clutch));
        PhyWorldStep(CLIENT_WORLD, PhyStepMs());
        if (RideEnded("kart", PhyWorldFindKartLocal(id) == kart, n, -1.0f))
            return 1;
        if (!std::isfinite(kart->speed)) {
            std::fprintf(stderr, "ride_headless: the kart's state is no longer finite at %.3f s\n", kart->clock);
            return 1;
        }
        if (n % 5 != 0)
            continue;
        const Mat4& p = kart->bodyPoses[1];
        std::printf("%.3f,%.4f,%.4f,%.4f,%.4f,%d,%.0f", kart->clock, p.m[3], p.m[7], p.m[11], kart->speed,
                    kart->gearboxState.gear, kart->engineState.n * 60.0f);
        for (const KartWheel& w : kart->wheels)
            std::printf(",%.2f,%d,%.5f,%.4f", w.load, w.contact, w.slips.kappa, w.slipAngle);
        std::printf("\n");
    }
    return 0;
}

// The pilot's plan as a point mass would drive it: the line's length over
// the speed planned at each sample.
float PlannedLapTime(const Pilot& pilot)
{
    double t = 0.0;
    const double ds = pilot.length / std::max<size_t>(pilot.line.size(), 1);
    for (const PilotLinePoint& q : pilot.line)
        t += ds / std::max(q.speed, 1.0f);
    return static_cast<float>(t);
}

// The pilot drives the car's laps from rest, as the kart's, with the peak
// braking acceleration too. 1 when the car rolls over, leaves the line or
// its state goes bad.
int DrivePilotCar(int id, const Options& o, const std::string& line)
{
    Pilot pilot;
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (PilotStartCar(&pilot, CLIENT_WORLD, id, line.c_str(), PilotFourWheelLimits()) != 0) {
        std::fprintf(stderr, "ride_headless: cannot load the racing line '%s'\n", line.c_str());
        return 1;
    }
    if (CarRespawn(id, o.x, o.z, o.heading, o.y) != 0) {
        std::fprintf(stderr, "ride_headless: cannot place the car\n");
        PilotStop(&pilot);
        return 1;
    }
    PilotRun run;
    if (!run.OpenTrace(o, "time,distance,lateral_error,speed,gear,rpm,throttle,brake,steer,lateral_g,long_g")) {
        PilotStop(&pilot);
        return 1;
    }
    int status = 0;
    float top = 0.0f, peakG = 0.0f, peakBrake = 0.0f;
    TreadRange tread;
    for (int tick = 0; run.lap < o.laps; tick++) {
        PilotTickCar(&pilot);
        bool ended = false;
        for (int k = 0; k < kPilotSteps && !ended; k++) {
            PhyWorldStep(CLIENT_WORLD, PhyStepMs());
            ended = RideEnded("car", PhyWorldFindCarLocal(id) == car, tick * kPilotSteps + k + 1, run.distance);
            // The drop onto the wheels at placing is no cornering.
            if (!ended && car->clock > 1.0f) {
                peakG = std::fmax(peakG, std::fabs(car->acceleration.x));
                peakBrake = std::fmax(peakBrake, -car->acceleration.z);
            }
        }
        if (ended) {
            status = 1;
            break;
        }
        run.Advance(pilot);
        top = std::fmax(top, car->speed);
        for (int w = 0; w < 4; w++)
            tread.Take(CarWheelRecord(car, w));
        if (run.trace)
            std::fprintf(run.trace, "%.3f,%.2f,%.3f,%.3f,%d,%.0f,%.3f,%.3f,%.3f,%.3f,%.3f\n", car->clock, run.distance,
                         pilot.lateral, car->speed, car->drive.gearbox.engaged - 1, car->drive.engine.n * 60.0f,
                         pilot.throttle, pilot.brake, pilot.steer, car->acceleration.x, car->acceleration.z);
        if (run.LapDone(pilot)) {
            std::printf("lap %d %.3f s (point mass %.3f s) top %.1f km/h peak lateral %.2f g braking %.2f g tread "
                        "%.0f..%.0f C\n",
                        run.lap, car->clock - run.lapStart, PlannedLapTime(pilot), top * 3.6, peakG, peakBrake,
                        tread.lo, tread.hi);
            run.lapStart = car->clock;
            top = peakG = peakBrake = 0.0f;
            tread.Clear();
        }
        if (!std::isfinite(car->speed) || car->chassisPose.m[5] < 0.5f || std::fabs(pilot.lateral) > 30.0f ||
            PilotPastCap(tick, o)) {
            std::fprintf(stderr, "ride_headless: the pilot lost the car at %.3f s, %.0f m (off %.1f m)\n", car->clock,
                         run.distance, pilot.lateral);
            status = 1;
            break;
        }
    }
    status = run.Finish(o, status);
    PilotStop(&pilot);
    return status;
}

// The demo car: laps under the pilot, or constant inputs with a row every
// 10 ms (time, position, speed, gear, engine rpm, per wheel load, contact
// and slips).
int RunCar(const Options& o, const std::string& data)
{
    const std::string d = data + "/cars/demo2000/";
    int id = 0;
    if (CarCreate(&id, CLIENT_WORLD, (d + "demo2000.cfg").c_str(), (d + "tyres/tyresets.cfg").c_str(), "demo2000", 0,
                  0) != 0) {
        std::fprintf(stderr, "ride_headless: cannot create the demo car from '%s'\n", d.c_str());
        return 1;
    }
    if (o.laps > 0)
        return DrivePilotCar(id, o, o.track.substr(0, o.track.find_last_of('/') + 1) + "bestline.tl");
    CarSetAutoShift(id, 1);
    CarSetShiftHelp(id, 1);
    CarSetAutoClutch(id, 1);
    if (CarRespawn(id, o.x, o.z, o.heading, o.y) != 0 || (o.hold > 0 && CarSetHold(id, o.hold) != 0)) {
        std::fprintf(stderr, "ride_headless: cannot place the car\n");
        return 1;
    }
    LocalCar* car = PhyWorldFindCarLocal(id);
    const int wheels = 2 * car->geometry.axleCount;
    std::printf("time,x,y,z,speed,gear,rpm");
    for (int w = 0; w < wheels; w++)
        std::printf(",load%d,contact%d,kappa%d,alpha%d", w, w, w, w);
    std::printf("\n");
    const int steps = static_cast<int>(o.seconds * 500.0f + 0.5f);
    for (int n = 1; n <= steps; n++) {
        CarSetThrottle(id, static_cast<float>(o.throttle));
        CarSetBrake(id, static_cast<float>(std::fmax(o.frontBrake, o.rearBrake)));
        CarSetSteer(id, static_cast<float>(o.lean));
        CarSetClutch(id, static_cast<float>(o.clutch));
        PhyWorldStep(CLIENT_WORLD, PhyStepMs());
        if (RideEnded("car", PhyWorldFindCarLocal(id) == car, n, -1.0f))
            return 1;
        if (!std::isfinite(car->speed)) {
            std::fprintf(stderr, "ride_headless: the car's state is no longer finite at %.3f s\n", car->clock);
            return 1;
        }
        if (n % 5 != 0)
            continue;
        const Mat4& p = car->chassisPose;
        std::printf("%.3f,%.4f,%.4f,%.4f,%.4f,%d,%.0f", car->clock, p.m[3], p.m[7], p.m[11], car->speed,
                    car->drive.gearbox.engaged - 1, car->drive.engine.n * 60.0f);
        for (int w = 0; w < wheels; w++) {
            const CarWheel& wh = car->wheels[w];
            std::printf(",%.2f,%d,%.5f,%.4f", wh.load, wh.contact, wh.slips.kappa, wh.slipAngle);
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    if (ParseArgs(argc, argv, &o) != 0) {
        Usage();
        return 1;
    }
    const std::string data = o.root.empty() ? std::string(MORVALE_DATA_DIR) : o.root;
    const std::string generated = o.root.empty() ? std::string(MORVALE_GENERATED_DIR) : o.root;
    if (o.track.empty())
        o.track = generated + "/tracks/morvalepark/morvalepark.trp";

    if (PhyInit(PHY_STEP_MS, RideVehicleTick) != 0) {
        std::fprintf(stderr, "ride_headless: the physics worlds cannot be set up\n");
        return 1;
    }
    BikeRegisterModel();
    if (PhyWorldLoadTrack(CLIENT_WORLD, o.track.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          0, 1) != 0) {
        std::fprintf(stderr, "ride_headless: cannot load the track '%s'\n", o.track.c_str());
        PhyShutdown();
        return 1;
    }
    if (o.vehicle == "kart" || o.vehicle == "car") {
        const int status = o.vehicle == "kart" ? RunKart(o, data) : RunCar(o, data);
        PhyShutdown();
        return status;
    }
    int id = 0;
    if (BikeCreate(&id, CLIENT_WORLD, (data + "/bikes/demo1000/demo1000.cfg").c_str(),
                   (data + "/tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                   (data + "/rider/racer.cfg").c_str(), 1, 0, 1) != 0) {
        std::fprintf(stderr, "ride_headless: cannot create the demo bike from '%s'\n", data.c_str());
        PhyShutdown();
        return 1;
    }
    if (o.laps > 0) {
        int status = BikeRespawn(id, o.x, o.z, o.heading, o.y);
        if (status != 0)
            std::fprintf(stderr, "ride_headless: cannot place the bike\n");
        else
            status = RidePilot(id, o, o.track.substr(0, o.track.find_last_of('/') + 1) + "bestline.tl");
        PhyShutdown();
        return status;
    }
    const int placed = o.hold == 0 ? BikeRespawn(id, o.x, o.z, o.heading, o.y)
                                   : BikeRespawnHeld(id, o.x, o.z, o.heading, o.y, o.hold - 1);
    if (placed != 0) {
        std::fprintf(stderr, "ride_headless: cannot place the bike\n");
        PhyShutdown();
        return 1;
    }
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    std::printf("time,x,y,z,speed,lean,pitch,"
                "front_load,front_travel,front_contact,front_kappa,front_alpha,"
                "rear_load,rear_travel,rear_contact,rear_kappa,rear_alpha\n");
    const int steps = static_cast<int>(o.seconds * 500.0f + 0.5f);
    int status = 0;
    for (int n = 1; n <= steps; n++) {
        BikeInputs& in = bike->inputs;
        in.throttleInput = o.throttle;
        in.frontBrakeInput = o.frontBrake;
        in.rearBrakeInput = o.rearBrake;
        in.leanInput = o.lean;
        in.clutchInput = o.clutch;
        PhyWorldStep(CLIENT_WORLD, PhyStepMs());
        if (RideEnded("bike", PhyWorldFindBikeLocal(id) == bike, n, -1.0f)) {
            status = 1;
            break;
        }
        if (n % 5 == 0)
            PrintRow(bike);
        if (!std::isfinite(bike->derived.speed)) {
            std::fprintf(stderr, "ride_headless: the bike's state is no longer finite at %.3f s\n", bike->clock);
            status = 1;
            break;
        }
    }
    PhyShutdown();
    return status;
}
