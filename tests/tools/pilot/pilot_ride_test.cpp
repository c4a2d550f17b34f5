// The headless pilot on the demo circuit: from rest on the main straight it
// rides 30 simulated seconds through the hairpin without falling, on paved
// ground, up the gears and hard on the brakes; and the ride is the same
// world, hash for hash, every time.
#include "tools/pilot/pilot.h"

#include "engine/bike/bike_create.h"
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_wheel.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    uint64_t hash = 0;
};

bool OnBike(const GeomTag* tag, const LocalBike* bike)
{
    return tag == &bike->chassis.tag || tag == &bike->steering.tag || tag == &bike->rearSuspension.tag;
}

Ride RideFromRest(float seconds)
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
    const int ticks = static_cast<int>(seconds / 0.03f);
    for (int t = 0; t < ticks && !r.fell; t++) {
        PilotTick(&pilot);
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
    std::printf("worst lean %.1f deg, gear %d, braking %.2f g, hairpin %.1f km/h\n", r.worstLean, r.straightGear,
                r.brakingDecel, r.hairpinSpeed * 3.6);
    EXPECT_FALSE(r.fell) << "worst lean " << r.worstLean;
    EXPECT_EQ(r.groundTouches, 0);
    EXPECT_EQ(r.unpavedSteps, 0);
    EXPECT_GE(r.straightGear, 4);
    EXPECT_GE(r.brakingDecel, 0.7);
    EXPECT_GE(r.hairpinSpeed * 3.6, 40.0);
    EXPECT_LE(r.hairpinSpeed * 3.6, 90.0);
}

// Part of the world's determinism: the same ride gives the same world.
TEST(PilotRideTest, TheSameRideGivesTheSameWorldHash)
{
    const uint64_t first = RideFromRest(12.0f).hash;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(RideFromRest(12.0f).hash, first);
}

} // namespace
