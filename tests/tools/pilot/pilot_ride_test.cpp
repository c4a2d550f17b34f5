// The headless pilot on the demo circuit: from rest on the main straight it
// rides 30 simulated seconds through the hairpin without falling, on paved
// ground, up the gears and hard on the brakes; and the ride is the same
// world, hash for hash, every time.
#include "tools/pilot/pilot.h"

#include "engine/bike/bike_create.h"
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_wheel.h"
#include "engine/bike/rider_body.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_hash.h"
#include "engine/physics/world_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

const std::string kData = std::string(MORVALE_SOURCE_DIR) + "/data/";
const std::string kTrack = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";

// What the ride showed.
struct Ride {
    bool fell = false;
    float worstLean = 0.0f;  // deg
    int groundTouches = 0;   // steps with chassis, steering or swingarm on the ground
    int unpavedSteps = 0;    // steps with a wheel on an unpaved class
    int straightGear = 0;    // highest gear before the hairpin
    double brakingDecel = 0; // mean deceleration while braking for the hairpin (g)
    double hairpinSpeed = 0; // slowest speed through the hairpin (m/s)
    double hairpinCoast = 0; // s through the hairpin with the clutch passing next to nothing
    int laps = 0;            // laps ridden, counted from the start along the line
    float lapTime[3] = {};   // s of the first three
    uint64_t hash = 0;
};

bool OnBike(const GeomTag* tag, const LocalBike* bike)
{
    return tag == &bike->chassis.tag || tag == &bike->steering.tag || tag == &bike->rearSuspension.tag;
}

// Rides for the seconds given, or until the laps are ridden when laps > 0.
Ride RideFromRest(float seconds, int laps = 0)
{
    Ride r;
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    BikeRegisterModel();
    EXPECT_EQ(PhyWorldLoadTrack(1, (kTrack + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, 1),
              0);
    int id = 0;
    EXPECT_EQ(BikeCreate(&id, 1, (kData + "bikes/demo1000/demo1000.cfg").c_str(),
                         (kData + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                         (kData + "rider/racer.cfg").c_str(), 1, 0, 1),
              0);
    EXPECT_EQ(BikeRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    PhysWorld* world = PhyWorldGet(1);
    Pilot pilot;
    EXPECT_EQ(PilotStart(&pilot, 1, id, (kTrack + "bestline.tl").c_str(), PilotLimits{}), 0);
    // The rider rides with his automatic lateral lean and tuck.
    EXPECT_EQ(BikeSetAutoRiderLean(id, 3), 0);
    if (!bike || !world || pilot.line.empty()) {
        PhyShutdown();
        r.fell = true;
        return r;
    }
    double decelSum = 0.0;
    int decelSteps = 0;
    double minHairpin = 1e9;
    float prevSpeed = 0.0f;
    float distance = 0.0f, lastAlong = -1.0f, lapStart = 0.0f;
    const int ticks = static_cast<int>(seconds / 0.03f);
    for (int t = 0; t < ticks && !r.fell && (laps == 0 || r.laps < laps); t++) {
        PilotTick(&pilot);
        // A lap ends where the ride began; the first one starts from rest.
        if (lastAlong >= 0.0f) {
            const float d = PilotLineAhead(&pilot, lastAlong, pilot.along);
            if (d < 100.0f)
                distance += d;
        }
        lastAlong = pilot.along;
        if (distance >= (r.laps + 1) * pilot.length) {
            if (r.laps < 3)
                r.lapTime[r.laps] = bike->clock - lapStart;
            lapStart = bike->clock;
            r.laps++;
        }
        for (int k = 0; k < 15; k++) {
            PhyWorldStep(1, PhyStepMs());
            const BikeStepState& s = bike->step;
            const float lean = static_cast<float>(std::fabs(s.leanVertical));
            r.worstLean = std::max(r.worstLean, lean);
            if (!(lean < 65.0f) || !std::isfinite(bike->derived.speed) || bike->rider.fallen)
                r.fell = true;
            for (const ContactSummary& c : world->contacts)
                if (c.age > 0 && (OnBike(c.tag1, bike) || OnBike(c.tag2, bike)))
                    r.groundTouches++;
            for (const BikeWheelContact& w : bike->contact)
                if (w.in_contact && !BikeSurfacePaved(w.surface_class))
                    r.unpavedSteps++;
            const float z = s.origin.z;
            const float speed = static_cast<float>(bike->derived.speed);
            // The main straight ends at 800 m, where the hairpin turns back.
            if (z < 790.0f && s.origin.x < 10.0f) {
                r.straightGear = std::max(r.straightGear, bike->drive.gearbox.gear);
                if (s.frontBrake > 0.05 && z > 300.0f) {
                    decelSum += (prevSpeed - speed) / 0.002 / 9.81;
                    decelSteps++;
                }
            } else if (s.origin.x < 60.0f && z > 700.0f) {
                minHairpin = std::min(minHairpin, static_cast<double>(speed));
                if (bike->drive.engine.clutchEngagement < 0.1)
                    r.hairpinCoast += 0.002;
            }
            prevSpeed = speed;
        }
    }
    r.brakingDecel = decelSteps > 0 ? decelSum / decelSteps : 0.0;
    r.hairpinSpeed = minHairpin;
    EXPECT_EQ(PhyWorldHashGet(1, &r.hash), 0);
    PilotStop(&pilot);
    PhyShutdown();
    return r;
}

TEST(PilotRideTest, FromRestThroughTheHairpinIn30Seconds)
{
    const Ride r = RideFromRest(30.0f);
    std::printf("worst lean %.1f deg, gear %d, braking %.2f g, hairpin %.1f km/h, %.2f s of it coasting\n", r.worstLean,
                r.straightGear, r.brakingDecel, r.hairpinSpeed * 3.6, r.hairpinCoast);
    EXPECT_FALSE(r.fell) << "worst lean " << r.worstLean;
    EXPECT_EQ(r.groundTouches, 0);
    EXPECT_EQ(r.unpavedSteps, 0);
    EXPECT_GE(r.straightGear, 4);
    EXPECT_GE(r.brakingDecel, 0.7);
    EXPECT_GE(r.hairpinSpeed * 3.6, 40.0);
    EXPECT_LE(r.hairpinSpeed * 3.6, 90.0);
    EXPECT_LT(r.hairpinCoast, 0.5);
}

// Three laps from rest at a racing bike's lean: past 45 degrees in the fast
// bends, nothing but the tyres on the ground, the later laps quicker than
// the one from rest.
TEST(PilotRideTest, ThreeLapsFromRestLeaningPast45Degrees)
{
    const Ride r = RideFromRest(600.0f, 3);
    std::printf("laps %.1f %.1f %.1f s, worst lean %.1f deg\n", r.lapTime[0], r.lapTime[1], r.lapTime[2], r.worstLean);
    EXPECT_FALSE(r.fell) << "worst lean " << r.worstLean;
    ASSERT_EQ(r.laps, 3);
    EXPECT_GE(r.worstLean, 45.0f);
    EXPECT_EQ(r.groundTouches, 0);
    EXPECT_LT(r.lapTime[1], r.lapTime[0]);
    EXPECT_GT(r.lapTime[2], 60.0f);
    EXPECT_LT(r.lapTime[2], 100.0f);
}

// Part of the world's determinism: the same ride gives the same world.
TEST(PilotRideTest, TheSameRideGivesTheSameWorldHash)
{
    const uint64_t first = RideFromRest(12.0f).hash;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(RideFromRest(12.0f).hash, first);
}

// The speed trap's centre distance as the track's description places it.
float SpeedTrapDistance()
{
    std::ifstream f(kData + "tracks/morvalepark/trackgen.txt");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream words(line);
        std::string key;
        float at = -1.0f;
        if (words >> key >> at && key == "speedtrap")
            return at;
    }
    return -1.0f;
}

// One lap of the pilot from rest at 120 m: the speed where it crosses
// the trap, the lap's mean speed and its highest.
struct TrapLap {
    float trapSpeed = 0, meanSpeed = 0, topSpeed = 0;
    bool fell = false;
};

TrapLap RideTrapLap(float trap)
{
    TrapLap lap;
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    BikeRegisterModel();
    EXPECT_EQ(PhyWorldLoadTrack(1, (kTrack + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, 1),
              0);
    int id = 0;
    EXPECT_EQ(BikeCreate(&id, 1, (kData + "bikes/demo1000/demo1000.cfg").c_str(),
                         (kData + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                         (kData + "rider/racer.cfg").c_str(), 1, 0, 1),
              0);
    EXPECT_EQ(BikeRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    PhysWorld* world = PhyWorldGet(1);
    Pilot pilot;
    EXPECT_EQ(PilotStart(&pilot, 1, id, (kTrack + "bestline.tl").c_str(), PilotLimits{}), 0);
    EXPECT_EQ(BikeSetAutoRiderLean(id, 3), 0);
    if (!bike || !world || pilot.line.empty()) {
        PhyShutdown();
        lap.fell = true;
        return lap;
    }
    // The lap from the standing start at 120 m round to 120 m again.
    float last = 120.0f;
    bool round = false;
    double distance = 0.0, seconds = 0.0;
    for (int t = 0; t < 200 / 0.03 && !round && !lap.fell; t++) {
        PilotTick(&pilot);
        for (int k = 0; k < 15 && !round; k++) {
            PhyWorldStep(1, PhyStepMs());
            const BikeStepState& s = bike->step;
            if (bike->rider.fallen || !std::isfinite(bike->derived.speed))
                lap.fell = true;
            int section = 0;
            float at = 0, lateral = 0, groove = 0, marbles = 0, wet = 0;
            if (PhyTrackQuerySurface(world, s.origin.x, s.origin.z, s.origin.y + 1.0f, &section, &at, &lateral, &groove,
                                     &marbles, &wet) != 0 ||
                section != 0)
                continue;
            const float speed = static_cast<float>(bike->derived.speed);
            // The step that passes a mark forward (the lap's end wraps to 0).
            auto passes = [&](float mark) { return last < mark && at >= mark && at - last < 50.0f; };
            distance += speed * 0.002;
            seconds += 0.002;
            lap.topSpeed = std::max(lap.topSpeed, speed);
            if (passes(trap))
                lap.trapSpeed = speed;
            round = seconds > 10.0 && passes(120.0f);
            last = at;
        }
    }
    lap.meanSpeed = seconds > 0 ? static_cast<float>(distance / seconds) : 0.0f;
    EXPECT_TRUE(round) << "no whole lap";
    PilotStop(&pilot);
    PhyShutdown();
    return lap;
}

} // namespace

// The "Speed" column of the results is the trap's speed: on a lap of the
// pilot it reads near the lap's highest, well above its mean, not the
// braking zone of a corner.
TEST(PilotRideTest, TheSpeedTrapReadsWhereTheLapIsFastest)
{
    const float trap = SpeedTrapDistance();
    ASSERT_GT(trap, 0.0f);
    const TrapLap lap = RideTrapLap(trap);
    std::printf("trap at %.0f m: %.1f km/h; lap mean %.1f km/h, top %.1f km/h\n", trap, lap.trapSpeed * 3.6,
                lap.meanSpeed * 3.6, lap.topSpeed * 3.6);
    EXPECT_FALSE(lap.fell);
    EXPECT_GT(lap.trapSpeed, lap.meanSpeed * 1.3f);
    EXPECT_GE(lap.trapSpeed, lap.topSpeed * 0.9f);
}

namespace {

// The centre-line distance of the bike on the main line; -1 off it.
float CentreDistance(PhysWorld* world, const LocalBike* bike)
{
    const BikeStepState& s = bike->step;
    int section = 0;
    float at = 0, lateral = 0, groove = 0, marbles = 0, wet = 0;
    if (PhyTrackQuerySurface(world, s.origin.x, s.origin.z, s.origin.y + 1.0f, &section, &at, &lateral, &groove,
                             &marbles, &wet) != 0 ||
        section != 0)
        return -1.0f;
    return at;
}

} // namespace

// A rider who falls at speed slides on along the track; put back, the bike
// stands where he last rode the line, behind the place the slide took it, so
// a timing line or checkpoint it slid past off the track is crossed again
// and the lap still counts. Riding on from there it is seated and upright.
TEST(PilotRideTest, AFallenBikeIsPutBackWhereItsRiderLastRodeTheLine)
{
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    BikeRegisterModel();
    ASSERT_EQ(PhyWorldLoadTrack(1, (kTrack + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, 1),
              0);
    int id = 0;
    ASSERT_EQ(BikeCreate(&id, 1, (kData + "bikes/demo1000/demo1000.cfg").c_str(),
                         (kData + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                         (kData + "rider/racer.cfg").c_str(), 1, 0, 1),
              0);
    ASSERT_EQ(BikeRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    PhysWorld* world = PhyWorldGet(1);
    Pilot pilot;
    ASSERT_EQ(PilotStart(&pilot, 1, id, (kTrack + "bestline.tl").c_str(), PilotLimits{}), 0);
    ASSERT_EQ(BikeSetAutoRiderLean(id, 3), 0);
    ASSERT_TRUE(bike && world);
    const auto tick = [&](int ticks) {
        for (int t = 0; t < ticks; t++) {
            PilotTick(&pilot);
            for (int k = 0; k < 15; k++)
                PhyWorldStep(1, PhyStepMs());
        }
    };
    // Up to speed down the main straight, then down.
    tick(250);
    ASSERT_EQ(bike->rider.fallen, 0);
    ASSERT_GT(bike->derived.speed, 30.0);
    const float crashed = CentreDistance(world, bike);
    ASSERT_GT(crashed, 0.0f);
    ASSERT_EQ(BikeRiderCrash(bike), 0);
    // The three seconds a bot waits before it is put back.
    tick(100);
    const float lies = CentreDistance(world, bike);
    EXPECT_GT(lies, crashed + 20.0f) << "the bike slid on";

    ASSERT_EQ(PilotPutBack(&pilot), 0);
    tick(1);
    EXPECT_EQ(bike->rider.fallen, 0);
    const float back = CentreDistance(world, bike);
    EXPECT_GT(back, crashed - 10.0f);
    EXPECT_LT(back, crashed + 2.0f) << "put back where it lay: " << lies;
    PilotStop(&pilot);
    PhyShutdown();
}
