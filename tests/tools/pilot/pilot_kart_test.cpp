// The headless pilot driving the demo kart on the demo circuit: from rest on
// the main straight one whole lap on the asphalt with the kart upright; and
// the drive is the same world, hash for hash, every time.
#include "tools/pilot/pilot.h"

#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_hash.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/local_kart.h"
#include "engine/vehicles/veh_tread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const std::string kKart = std::string(MORVALE_SOURCE_DIR) + "/data/karts/demo125/";
const std::string kTrack = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";

// What the drive showed.
struct Drive {
    bool lost = false;      // rolled, left the line or went bad
    int laps = 0;           // laps driven, counted from the start along the line
    float lapTime = 0.0f;   // s of the first
    int unpavedSteps = 0;   // wheel steps in contact with an unpaved class
    int bodyTouches = 0;    // steps with more than the wheels on the ground, settled
    float leastUpright = 1; // the central body's up axis, vertical component
    int topGear = 0;
    float topSpeed = 0.0f; // m/s
    uint64_t hash = 0;
};

// Placed, the kart drops onto its tyres and its frame brushes the ground for
// a few hundredths of a second; the drive counts touches after that.
constexpr float kSettle = 0.5f;

// Drives for the seconds given, or until the laps are driven when laps > 0.
Drive DriveFromRest(float seconds, int laps = 0)
{
    Drive r;
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    EXPECT_EQ(PhyWorldLoadTrack(1, (kTrack + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, 1),
              0);
    const auto at = [](const char* n) { return kKart + n; };
    int id = 0;
    EXPECT_EQ(KartCreate(&id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                         at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                         at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 0,
                         0),
              0);
    Pilot pilot;
    EXPECT_EQ(PilotStartKart(&pilot, 1, id, (kTrack + "bestline.tl").c_str(), PilotFourWheelLimits()), 0);
    EXPECT_EQ(KartRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    LocalKart* kart = PhyWorldFindKartLocal(id);
    PhysWorld* world = PhyWorldGet(1);
    if (!kart || !world || pilot.line.empty()) {
        PhyShutdown();
        r.lost = true;
        return r;
    }
    float distance = 0.0f, lastAlong = -1.0f;
    const int ticks = static_cast<int>(seconds / 0.03f);
    for (int t = 0; t < ticks && !r.lost && (laps == 0 || r.laps < laps); t++) {
        PilotTickKart(&pilot);
        // A lap ends where the drive began; the first one starts from rest.
        if (lastAlong >= 0.0f) {
            const float d = PilotLineAhead(&pilot, lastAlong, pilot.along);
            if (d < 100.0f)
                distance += d;
        }
        lastAlong = pilot.along;
        if (distance >= (r.laps + 1) * pilot.length) {
            if (r.laps == 0)
                r.lapTime = kart->clock;
            r.laps++;
        }
        for (int k = 0; k < 15; k++) {
            PhyWorldStep(1, PhyStepMs());
            r.leastUpright = std::min(r.leastUpright, kart->bodyPoses[1].m[5]);
            for (const KartWheel& w : kart->wheels)
                if (w.contact && !VehTrackClass(w.surfaceClass))
                    r.unpavedSteps++;
            for (const ContactSummary& c : world->contacts) {
                const GeomTag* tags[2] = {c.tag1, c.tag2};
                for (const GeomTag* g : tags)
                    if (c.age > 0 && g && g->owner == kart && g->tagClass != kart->wheelTags[0].tagClass &&
                        kart->clock > kSettle)
                        r.bodyTouches++;
            }
        }
        r.topGear = std::max(r.topGear, kart->gearboxState.gear);
        r.topSpeed = std::max(r.topSpeed, kart->speed);
        if (!std::isfinite(kart->speed) || kart->bodyPoses[1].m[5] < 0.5f || std::fabs(pilot.lateral) > 30.0f)
            r.lost = true;
    }
    EXPECT_EQ(PhyWorldHashGet(1, &r.hash), 0);
    PilotStop(&pilot);
    PhyShutdown();
    return r;
}

// One lap from rest, driven once for the cases below.
const Drive& OneLap()
{
    static const Drive r = DriveFromRest(300.0f, 1);
    return r;
}

TEST(PilotKartTest, OneLapFromRestOnTheAsphaltUpright)
{
    const Drive& r = OneLap();
    std::printf("lap %.1f s, top %.1f km/h in gear %d, upright %.3f, %d steps with the frame on the road, world "
                "0x%016llx\n",
                r.lapTime, r.topSpeed * 3.6, r.topGear, r.leastUpright, r.bodyTouches,
                static_cast<unsigned long long>(r.hash));
    EXPECT_FALSE(r.lost);
    ASSERT_EQ(r.laps, 1);
    EXPECT_EQ(r.unpavedSteps, 0);
    EXPECT_GT(r.leastUpright, 0.9f);
    EXPECT_GE(r.topGear, 3);
}

// The frame, nose and pods clear the road under braking and in the
// circuit's dips.
TEST(PilotKartTest, OneLapWithNothingButTheTyresOnTheGround)
{
    const Drive& r = OneLap();
    ASSERT_EQ(r.laps, 1);
    EXPECT_EQ(r.bodyTouches, 0);
}

// Part of the world's determinism: the same drive gives the same world.
TEST(PilotKartTest, TheSameDriveGivesTheSameWorldHash)
{
    const uint64_t first = DriveFromRest(12.0f).hash;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(DriveFromRest(12.0f).hash, first);
}

} // namespace
