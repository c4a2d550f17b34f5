// The headless pilot driving the demo car on the demo circuit: from rest on
// the main straight three whole laps on the asphalt with nothing but the
// tyres on the ground; and the drive is the same world, hash for hash, every
// time.
#include "tools/pilot/pilot.h"

#include "engine/physics/phys_contact.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_hash.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_ops.h"
#include "engine/vehicles/car/car_telemetry.h"
#include "engine/vehicles/car/local_car.h"
#include "engine/vehicles/veh_tread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const std::string kCar = std::string(MORVALE_SOURCE_DIR) + "/data/cars/demo2000/";
const std::string kTrack = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";

// What the drive showed.
struct Drive {
    bool lost = false;      // rolled, left the line or went bad
    int laps = 0;           // laps driven, counted from the start along the line
    float lapTime[3] = {};  // s of the first three
    int unpavedSteps = 0;   // wheel steps in contact with an unpaved class
    int bodyTouches = 0;    // steps with more than the wheels on the ground, settled
    float leastUpright = 1; // the chassis' up axis, vertical component
    int topGear = 0;
    float topSpeed = 0.0f; // m/s
    // Above 40 m/s: the most the chassis pointed off its path (degrees) and
    // the aero balance's range (the centre of pressure ahead of the rear
    // axle, in wheelbases).
    float fastSlipDeg = 0.0f;
    float balanceLo = 1e9f, balanceHi = -1e9f;
    uint64_t hash = 0;
};

// Placed, the car drops onto its tyres; the drive counts touches once it
// has settled.
constexpr float kSettle = 0.5f;

// Drives for the seconds given, or until the laps are driven when laps > 0.
Drive DriveFromRest(float seconds, int laps = 0)
{
    Drive r;
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    EXPECT_EQ(PhyWorldLoadTrack(1, (kTrack + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, 1),
              0);
    int id = 0;
    EXPECT_EQ(
        CarCreate(&id, 1, (kCar + "demo2000.cfg").c_str(), (kCar + "tyres/tyresets.cfg").c_str(), "demo2000", 0, 0), 0);
    Pilot pilot;
    EXPECT_EQ(PilotStartCar(&pilot, 1, id, (kTrack + "bestline.tl").c_str(), PilotFourWheelLimits()), 0);
    EXPECT_EQ(CarRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    LocalCar* car = PhyWorldFindCarLocal(id);
    PhysWorld* world = PhyWorldGet(1);
    if (!car || !world || pilot.line.empty()) {
        PhyShutdown();
        r.lost = true;
        return r;
    }
    float distance = 0.0f, lastAlong = -1.0f;
    const int ticks = static_cast<int>(seconds / 0.03f);
    for (int t = 0; t < ticks && !r.lost && (laps == 0 || r.laps < laps); t++) {
        PilotTickCar(&pilot);
        // A lap ends where the drive began; the first one starts from rest.
        if (lastAlong >= 0.0f) {
            const float d = PilotLineAhead(&pilot, lastAlong, pilot.along);
            if (d < 100.0f)
                distance += d;
        }
        lastAlong = pilot.along;
        if (distance >= (r.laps + 1) * pilot.length) {
            if (r.laps < 3)
                r.lapTime[r.laps] = car->clock;
            r.laps++;
        }
        for (int k = 0; k < 15; k++) {
            PhyWorldStep(1, PhyStepMs());
            r.leastUpright = std::min(r.leastUpright, car->chassisPose.m[5]);
            for (int w = 0; w < 2 * car->geometry.axleCount; w++)
                if (car->wheels[w].contact && !VehTrackClass(car->wheels[w].surfaceClass))
                    r.unpavedSteps++;
            for (const ContactSummary& c : world->contacts) {
                const GeomTag* tags[2] = {c.tag1, c.tag2};
                for (const GeomTag* g : tags)
                    if (c.age > 0 && g && g->owner == car && g->tagClass != GEOM_CAR_WHEEL && car->clock > kSettle)
                        r.bodyTouches++;
            }
        }
        if (car->speed > 40.0f) {
            static CarTelemetry t;
            if (CarGetTelemetry(id, &t, 3) == 0) {
                const float* m = t.pose;
                const float slip = std::atan2(m[2], m[10]) - std::atan2(t.velocity[0], t.velocity[2]);
                r.fastSlipDeg =
                    std::max(r.fastSlipDeg, std::fabs(std::remainder(slip, 2.0f * 3.14159265f)) * 57.29578f);
                r.balanceLo = std::min(r.balanceLo, t.aeroBalance);
                r.balanceHi = std::max(r.balanceHi, t.aeroBalance);
            }
        }
        r.topGear = std::max(r.topGear, car->drive.gearbox.engaged - 1);
        r.topSpeed = std::max(r.topSpeed, car->speed);
        if (!std::isfinite(car->speed) || car->chassisPose.m[5] < 0.5f || std::fabs(pilot.lateral) > 30.0f)
            r.lost = true;
    }
    EXPECT_EQ(PhyWorldHashGet(1, &r.hash), 0);
    PilotStop(&pilot);
    PhyShutdown();
    return r;
}

// Three laps from rest, driven once for the cases below: the tyres heat and
// wear, the track gathers rubber and marbles, and the car keeps its line.
const Drive& ThreeLaps()
{
    static const Drive r = DriveFromRest(600.0f, 3);
    return r;
}

TEST(PilotCarTest, ThreeLapsFromRestOnTheAsphaltUpright)
{
    const Drive& r = ThreeLaps();
    std::printf("laps at %.1f %.1f %.1f s, top %.1f km/h in gear %d, upright %.3f, %d steps with the body on the "
                "road\n",
                r.lapTime[0], r.lapTime[1], r.lapTime[2], r.topSpeed * 3.6, r.topGear, r.leastUpright, r.bodyTouches);
    EXPECT_FALSE(r.lost);
    ASSERT_EQ(r.laps, 3);
    // The flying laps are quicker than the one from rest, and none loses
    // time to a spin.
    EXPECT_LT(r.lapTime[1] - r.lapTime[0], r.lapTime[0]);
    EXPECT_LT(r.lapTime[2] - r.lapTime[1], 1.05f * r.lapTime[0]);
    EXPECT_EQ(r.unpavedSteps, 0);
    EXPECT_GT(r.leastUpright, 0.9f);
    EXPECT_GE(r.topGear, 4);
}

// The floor and the wings clear the road under braking and in the
// circuit's dips.
TEST(PilotCarTest, ThreeLapsWithNothingButTheTyresOnTheGround)
{
    const Drive& r = ThreeLaps();
    ASSERT_EQ(r.laps, 3);
    EXPECT_EQ(r.bodyTouches, 0);
}

// Flat out the car runs where it points, its downforce centred between the
// axles behind the mass centre, which stands 0.43 wheelbases ahead of the
// rear axle (43 % of the weight on the front wheels): the downforce steadies
// the car at speed instead of loading the front more than the rear.
TEST(PilotCarTest, FastLapsRunStraightWithTheAeroCentreBehindTheMassCentre)
{
    const Drive& r = ThreeLaps();
    ASSERT_EQ(r.laps, 3);
    std::printf("above 40 m/s: slip up to %.2f deg, aero balance %.2f to %.2f\n", r.fastSlipDeg, r.balanceLo,
                r.balanceHi);
    EXPECT_LT(r.fastSlipDeg, 2.0f);
    EXPECT_GT(r.balanceLo, 0.2f);
    EXPECT_LT(r.balanceHi, 0.43f);
}

// Part of the world's determinism: the same drive gives the same world.
TEST(PilotCarTest, TheSameDriveGivesTheSameWorldHash)
{
    const uint64_t first = DriveFromRest(12.0f).hash;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(DriveFromRest(12.0f).hash, first);
}

} // namespace
