// The demo bike as shipped in data/: it loads with the values its files hold,
// its figures agree with the derivations written beside them, and the
// catalogue entries it needs are in place.
#include "engine/bike/bike_data.h"
#include "engine/bike/bike_rider.h"
#include "engine/vehicles/curve_eval.h"
#include "engine/core/cfg_file.h"
#include "engine/core/ini_file.h"
#include "tests/engine/bike/bike_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

const std::string kData = std::string(MORVALE_SOURCE_DIR "/data/");

class DemoBikeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(BikeLoadData(bike_.bike, (kData + "bikes/demo1000/demo1000.cfg").c_str(),
                               (kData + "tyres/demo_slicks/demo_slicks.cfg").c_str()),
                  0);
    }
    // A point of the unraked steering frame in the chassis frame: turned by
    // the rake about the head joint (the geometry's steer joint).
    Vec3 SteerToChassis(Vec3 p) const
    {
        const BikeGeometry& g = bike_->geometry;
        const BikeSteering& s = bike_->steering;
        const double rake =
            (g.rakeOffset + g.rakeMin + (g.rakeMax - g.rakeMin) / g.rakeSteps * s.rakeCurrent) * 3.141592654 / 180.0;
        const double dy = p.y - g.steerJoint.y;
        const double dz = p.z - g.steerJoint.z;
        return Vec3{p.x, static_cast<float>(g.chassisSteer.y + std::cos(rake) * dy + std::sin(rake) * dz),
                    static_cast<float>(g.chassisSteer.z - std::sin(rake) * dy + std::cos(rake) * dz)};
    }
    BikeRecord bike_;
};

TEST_F(DemoBikeTest, LoadsWithItsValues)
{
    const LocalBike& b = *bike_.bike;
    EXPECT_STREQ(b.id, "demo1000");
    EXPECT_STREQ(b.tyreListId, "demo_slicks");
    EXPECT_EQ(b.engine.mapCount, 2);
    EXPECT_STREQ(b.engine.maps[1].shortName, "R");
    EXPECT_EQ(b.engine.maps[0].torque.count, 15);
    EXPECT_DOUBLE_EQ(b.engine.idleSpeed, 22.5); // 1200 and 1500 rpm
    EXPECT_NEAR(b.engine.limiters[0], 14200.0 / 60.0, 1e-4);
    EXPECT_EQ(b.engine.clutch, 1);
    EXPECT_EQ(b.engine.slipper, 1);
    // Speed ratios: clutch over crank, output over input shaft.
    EXPECT_NEAR(b.engine.primaries[b.engine.primaryCurrent].ratio, 49.0 / 80.0, 1e-12);
    EXPECT_FLOAT_EQ(VehRangeValue(&b.fuel.tank, b.fuel.tankCurrent), 17.0f);
    ASSERT_EQ(b.gearbox.gearCount, 6);
    const double reductions[6] = {2.6, 2.0, 1.65, 1.45, 1.3, 1.2};
    for (int g = 0; g < 6; g++)
        EXPECT_NEAR(b.gearbox.ratios[b.gearbox.gears[g].ratioCurrent].ratio, 1.0 / reductions[g], 1e-12) << g;
    EXPECT_EQ(b.gearbox.frontSprockets[b.gearbox.frontSprocketCurrent], 16);
    EXPECT_EQ(b.gearbox.rearSprockets[b.gearbox.rearSprocketCurrent], 41);
    EXPECT_EQ(b.electronics.valid, 1);
    EXPECT_EQ(b.electronics.throttleMaps[1].engineMap, 2);
    EXPECT_EQ(b.aero.wingsValid, 1);
    EXPECT_EQ(b.geometry.frontKind, BIKE_FRONT_TELESCOPIC);
    EXPECT_EQ(b.geometry.rearKind, BIKE_REAR_CLASSIC);
    EXPECT_EQ(b.chassis.collision.boxCount, 2);
    EXPECT_EQ(b.rearSuspension.damper.bumpSeparate, 1);
    EXPECT_EQ(b.steering.damperCount, 10);
    EXPECT_EQ(b.rider.kind, 0);

    const TyreData& front = *b.wheels[0].tyre;
    const TyreData& rear = *b.wheels[1].tyre;
    EXPECT_NEAR(front.radius, 0.300, 1e-7);
    EXPECT_NEAR(rear.radius, 0.320, 1e-7);
    EXPECT_EQ(front.mf.Fz0, 1500.0f);
    EXPECT_EQ(rear.compoundCount, 2);
    EXPECT_EQ(rear.zoneCompound[0], 1);
    EXPECT_EQ(rear.zoneCompound[1], 0);
    EXPECT_EQ(rear.zoneCompound[2], 1);
    EXPECT_FLOAT_EQ(VehRangeValue(&front.pressure, front.pressure.defaultPos), 220.0f);
    EXPECT_EQ(rear.heater, 1);
    EXPECT_EQ(b.wheels[0].discs[b.wheels[0].discCurrent].pressureToTorque, 0.43f);
}

TEST_F(DemoBikeTest, EngineGivesItsRatedPower)
{
    const BikeEngine& e = bike_->engine;
    float peak = 0.0f;
    for (int k = 1; k <= 100; k++) {
        const float x = k / 100.0f * e.maxSpeed;
        float t = 0.0f;
        ASSERT_EQ(VehCurveEval(&e.maps[0].torque, x, &t), 0);
        peak = std::fmax(peak, std::fmax(0.0f, x * 3.141592654f * 2.0f * t) / 1000.0f);
        float rain = 0.0f;
        ASSERT_EQ(VehCurveEval(&e.maps[1].torque, x, &rain), 0);
        // The cubic through the rain points bends a little above the full
        // map where the two part; from 6000 rpm the rain map gives 80 %.
        EXPECT_LE(rain, (x < 100.0f ? 1.01f : 0.801f) * t) << x;
        float drag = 0.0f;
        ASSERT_EQ(VehCurveEval(&e.maps[0].brake, x, &drag), 0);
        EXPECT_LT(drag, 0.0f) << x;
    }
    EXPECT_NEAR(peak, 147.0f, 2.0f);
}

// Wheelbase 1.4 m, rake 24 degrees, trail 0.1 m, the shock's mounts as far
// apart as the extended shock, 198 kg with a full tank.
TEST_F(DemoBikeTest, GeometryMatchesItsDerivation)
{
    const LocalBike& b = *bike_.bike;
    const BikeGeometry& g = b.geometry;
    const double forkOffset = VehRangeValue(&b.steering.forkOffset, b.steering.forkOffsetCurrent);
    EXPECT_NEAR(forkOffset, 0.030, 1e-6);
    const Vec3 axleSteer{g.frontWheel.x, g.frontWheel.y - g.frontLength,
                         g.frontWheel.z + static_cast<float>(forkOffset)};
    const Vec3 frontAxle = SteerToChassis(axleSteer);
    EXPECT_NEAR(frontAxle.y, 0.300f, 1e-3f);
    const float f = 0.5f; // default swingarm length: the middle of its range
    const float rearZ = g.rearWheelMin.z + (g.rearWheelMax.z - g.rearWheelMin.z) * f;
    EXPECT_NEAR(frontAxle.z - rearZ, 1.400f, 1e-3f);
    const double rake = 24.0 * 3.141592654 / 180.0;
    const double trail = (b.wheels[0].tyre->radius * std::sin(rake) - forkOffset) / std::cos(rake);
    EXPECT_NEAR(trail, 0.100, 0.002);
    EXPECT_NEAR(Vec3DistanceF(&g.shockChassis, &g.shockSwingarm), g.shockMinLength + g.rearLength, 1e-3f);
    const Vec3 pivot{0, (g.chassisRsuspMin.y + g.chassisRsuspMax.y) / 2,
                     (g.chassisRsuspMin.z + g.chassisRsuspMax.z) / 2};
    EXPECT_NEAR(pivot.y, g.rsuspJoint.y, 1e-6f);

    double mass = b.chassis.mass + b.steering.mass + b.frontSuspension.mass + b.rearSuspension.mass +
                  0.74 * VehRangeValue(&b.fuel.tank, b.fuel.tankCurrent);
    for (const BikeWheel& w : b.wheels)
        mass += w.tyre->mass + w.discs[w.discCurrent].mass;
    EXPECT_NEAR(mass, 198.0, 1.0);
}

// Road speed at the limiter in first and sixth as the gearbox comment derives
// it from the speed ratios, and the engine speeds of stall, idle, automatic
// clutch and automatic shifting in the order the step needs them.
TEST_F(DemoBikeTest, GearingAndAidSpeedsAgreeWithTheirDerivation)
{
    const LocalBike& b = *bike_.bike;
    const BikeGearbox& gb = b.gearbox;
    const double u = b.engine.primaries[b.engine.primaryCurrent].ratio;
    const double f =
        static_cast<double>(gb.frontSprockets[gb.frontSprocketCurrent]) / gb.rearSprockets[gb.rearSprocketCurrent];
    const double perRev = u * f * 2.0 * 3.141592654 * b.wheels[1].tyre->radius * 3.6;
    const double limiter = b.engine.limiters[0];
    EXPECT_NEAR(limiter * perRev * gb.ratios[gb.gears[0].ratioCurrent].ratio, 157.0, 1.0);
    EXPECT_NEAR(limiter * perRev * gb.ratios[gb.gears[5].ratioCurrent].ratio, 341.0, 1.0);

    const BikeEngine& e = b.engine;
    const BikeAids& a = b.aids;
    EXPECT_LT(e.stallSpeed, e.idleMinSpeed);
    EXPECT_LT(e.idleMaxSpeed, gb.autoShiftUp[0]);
    EXPECT_LT(gb.autoShiftUp[0], a.autoClutchMinSpeed); // first goes in before the clutch bites
    EXPECT_LT(a.autoClutchMaxSpeed, gb.autoShiftUp[1]);
    for (int g = 1; g <= gb.gearCount; g++)
        EXPECT_LT(gb.autoShiftUp[g], limiter) << g;
    // A downshift at the down speed lands below the up speed of the lower gear.
    for (int g = 2; g <= gb.gearCount; g++) {
        const double ratio =
            gb.ratios[gb.gears[g - 1].ratioCurrent].ratio / gb.ratios[gb.gears[g - 2].ratioCurrent].ratio;
        EXPECT_LT(gb.autoShiftDown[g] * ratio, gb.autoShiftUp[g - 1]) << g;
    }
    // Pitch rates in degrees per second, well above suspension movements.
    EXPECT_GE(a.wheelingMinRatio, 10.0f);
    EXPECT_GT(a.wheelingMaxRatio, a.wheelingMinRatio);
}

TEST_F(DemoBikeTest, TyreSetsAndRider)
{
    ASSERT_EQ(BikeBuildTyreSetNames(bike_.bike), 0);
    EXPECT_EQ(bike_->wheels[0].tyreSetCount, 4);
    EXPECT_EQ(bike_->wheels[1].tyreSetCount, 5);
    EXPECT_STREQ(bike_->wheels[1].tyreSets[4].name, "Slick 5");

    BikeSetRiderDefaults(bike_.bike, BIKE_RIDER_BOX);
    ASSERT_EQ(BikeLoadRider(bike_.bike, (kData + "rider/racer.cfg").c_str(), 0), 0);
    const BikeRider& r = bike_->rider;
    EXPECT_EQ(r.bodyMass, 78.0);
    EXPECT_NEAR(r.bodyBox.y, std::cbrt(78.0 / 75.0), 1e-6);
    EXPECT_EQ(r.params.leanSpeed, 9.0f);
    EXPECT_EQ(r.params.legsSeatSpring, 640.0f);
    EXPECT_EQ(r.params.legsStandSpring, 320.0f);
    EXPECT_EQ(r.params.pitchSpeed, 4.0f);
}

// What the catalogues look for: the bike's INI with its required keys, the
// tyre folder and rider set its data file names, a helmet and a rider model.
TEST(DemoContent, CatalogueEntriesArePresent)
{
    char text[100];
    const std::string ini = kData + "bikes/demo1000/demo1000.ini";
    for (const char* key : {"data/cat", "info/name", "info/short_name", "race/length"}) {
        const std::string k(key);
        const std::string section = k.substr(0, k.find('/'));
        EXPECT_EQ(IniReadString(ini.c_str(), section.c_str(), k.substr(k.find('/') + 1).c_str(), text, sizeof(text)), 0)
            << key;
    }
    int h = 0;
    ASSERT_EQ(CfgOpen(&h, (kData + "bikes/demo1000/demo1000.cfg").c_str()), 0);
    char tyres[32];
    char rider[32];
    ASSERT_EQ(CfgReadString(h, tyres, sizeof(tyres), "tyres/id"), 0);
    ASSERT_EQ(CfgReadString(h, rider, sizeof(rider), "rider/id"), 0);
    CfgClose(h);
    ASSERT_EQ(CfgOpen(&h, (kData + "tyres/" + tyres + "/" + tyres + ".cfg").c_str()), 0);
    CfgClose(h);
    ASSERT_EQ(CfgOpen(&h, (kData + "rider/" + rider + ".cfg").c_str()), 0);
    CfgClose(h);
    EXPECT_EQ(IniReadString((kData + "rider/helmets/demo_helmet/demo_helmet.ini").c_str(), "info", "name", text,
                            sizeof(text)),
              0);
    const std::string model = kData + "rider/riders/demo_racer/demo_racer.ini";
    EXPECT_EQ(IniReadString(model.c_str(), "data", "type", text, sizeof(text)), 0);
    EXPECT_EQ(IniReadString(model.c_str(), "info", "name", text, sizeof(text)), 0);
}

} // namespace
