// Rider defaults by kind, the rider and parameter files, and the body box
// scaled to the rider's mass.
#include "engine/bike/bike_rider.h"

#include "tests/engine/bike/bike_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class BikeRiderTest : public BikeFileTest {
protected:
    // Bike creation's order: kind from the data file, the box default, then
    // the rider file.
    int LoadRider(const BikeRecord& bike, int kind, const CfgLines& rider, const CfgLines& params)
    {
        mkdir("rider", 0755);
        mkdir("rider/params", 0755);
        Write("rider/r.cfg", CfgText(rider));
        Write("rider/params/p.cfg", CfgText(params));
        bike->rider.kind = kind;
        BikeSetRiderDefaults(bike.bike, BIKE_RIDER_BOX);
        return BikeLoadRider(bike.bike, "rider/r.cfg", 0);
    }
};

TEST_F(BikeRiderTest, HeavierRiderScalesTheBox)
{
    BikeRecord bike;
    ASSERT_EQ(LoadRider(bike, 0, {"mass = 90", "fall_ref = 0, 0.15, 0", "detach_blend = 0.5"}, {}), 0);
    const BikeRider& r = bike->rider;
    const float s = static_cast<float>(std::cbrt(90.0 / 75.0));
    EXPECT_NEAR(s, 1.0627f, 1e-4f);
    EXPECT_EQ(r.bodyMass, 90.0);
    EXPECT_NEAR(r.bodyBox.x, 0.5f * s, 1e-6f);
    EXPECT_NEAR(r.bodyBox.y, 1.0f * s, 1e-6f);
    EXPECT_NEAR(r.bodyBox.z, 0.7f * s, 1e-6f);
    EXPECT_EQ(r.fallRef.y, 0.15f);
    EXPECT_EQ(r.detachBlend, 0.5f);

    BikeRecord standing;
    ASSERT_EQ(LoadRider(standing, 1, {"mass = 80"}, {}), 0);
    EXPECT_FLOAT_EQ(standing->rider.bodyBox.y, 1.4f);
}

TEST_F(BikeRiderTest, ParameterFileOverridesOnlyWhatItHolds)
{
    BikeRecord bike;
    ASSERT_EQ(LoadRider(bike, 0, {"mass = 75", "params = params/p.cfg", "custom_params = 1"},
                        {"LeanSpeed = 6", "LongSpring = 99", "steer_rot = 0"}),
              0);
    const BikeRiderParams& p = bike->rider.params;
    EXPECT_EQ(p.leanSpeed, 6.0f);
    EXPECT_EQ(p.pitchSpeed, 4.0f);
    EXPECT_EQ(p.pitchSpringForward, 5.0f);
    EXPECT_FLOAT_EQ(p.legsExtDamping, 2.4f);
    EXPECT_EQ(p.standingPitchRate, 450.0f);
    EXPECT_EQ(p.stabilityRollRate, 0.0f);
    EXPECT_EQ(p.longSpring, 0.0f); // seated riders have no fore/aft spring
    EXPECT_EQ(p.steerRot, 0);
    EXPECT_EQ(bike->rider.customParams, 1);

    BikeRecord standing;
    ASSERT_EQ(LoadRider(standing, 2, {"mass = 80", "params = params/p.cfg"}, {"SpringsFactor = 4"}), 0);
    const BikeRiderParams& q = standing->rider.params;
    EXPECT_EQ(q.pitchSpeed, 8.0f);
    EXPECT_EQ(q.pitchSpringForward, 1.5f);
    EXPECT_EQ(q.longSpring, 30000.0f);
    EXPECT_EQ(q.springsFactor, 4.0f);
    EXPECT_EQ(q.steerRot, 1);
    EXPECT_TRUE(AllCfgSlotsFree());
}

// Other kinds ride as the seated rider, with every one of his defaults, so
// that the body stays damped.
TEST_F(BikeRiderTest, OtherKindsTakeTheSeatedRidersDefaults)
{
    BikeRecord bike;
    bike->rider.kind = 7;
    bike->rider.params.pitchSpringForward = 3.0f;
    BikeSetRiderLimits(bike.bike);
    EXPECT_EQ(bike->rider.params.leanSpeed, 10.0f);
    EXPECT_EQ(bike->rider.params.pitchSpeed, 4.0f);
    EXPECT_EQ(bike->rider.params.pitchSpringForward, 5.0f);
    EXPECT_EQ(bike->rider.params.pitchSpringDamping, 0.8f);
    EXPECT_EQ(bike->rider.params.rotationSpring, 5.0f);
    BikeSetRiderDefaults(bike.bike, BIKE_RIDER_MASS);
    BikeSetRiderDefaults(bike.bike, BIKE_RIDER_BOX);
    EXPECT_EQ(bike->rider.bodyMass, 75.0);
    EXPECT_EQ(bike->rider.bodyBox.z, 0.7f);
}

// The model divides by the angle and rate scales: one written as 0 or less
// keeps the kind's default.
TEST_F(BikeRiderTest, NonPositiveScalesKeepTheirDefaults)
{
    BikeRecord bike;
    ASSERT_EQ(LoadRider(bike, 1, {"mass = 80", "params = params/p.cfg"},
                        {"jump/pitch/Rate = 0", "stoppie/pitch/MaxAngle = -3", "wheelie/pitch/Rate = 200",
                         "Standing/Pitch/Backward = 0", "LeanSpeed = 0"}),
              0);
    const BikeRiderParams& p = bike->rider.params;
    EXPECT_EQ(p.jumpRate, 450.0f);
    EXPECT_EQ(p.stoppieMaxAngle, 45.0f);
    EXPECT_EQ(p.wheelieRate, 200.0f);
    EXPECT_EQ(p.leanSpeed, 0.0f); // a rate, not a divisor
}

// A file without a mass rides with the kind's default; a mass no body has
// refuses the bike, the rider left as it was.
TEST_F(BikeRiderTest, MissingMassTakesTheKindsDefaultAndNoBodyIsRefused)
{
    BikeRecord seated;
    ASSERT_EQ(LoadRider(seated, 0, {"fall_ref = 0, 1, 0"}, {}), 0);
    EXPECT_EQ(seated->rider.bodyMass, 75.0);
    EXPECT_FLOAT_EQ(seated->rider.bodyBox.y, 1.0f);
    BikeRecord standing;
    ASSERT_EQ(LoadRider(standing, 1, {"fall_ref = 0, 1, 0"}, {}), 0);
    EXPECT_EQ(standing->rider.bodyMass, 80.0);
    for (const char* mass : {"mass = 0", "mass = -5"}) {
        BikeRecord refused;
        refused->rider.bodyMass = 12.0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(LoadRider(refused, 0, {mass, "fall_ref = 0, 1, 0"}, {}), 2) << mass;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(std::string(mass) + ": a rider's mass must be above 0"), std::string::npos) << log;
        EXPECT_EQ(refused->rider.bodyMass, 12.0) << mass;
        EXPECT_EQ(refused->rider.fallRef.y, 0.0f) << mass;
    }
    // A mass that is no number is no mass read: the file is set aside, named
    // for the value, and the bike rides with the kind's defaults.
    BikeRecord unread;
    unread->rider.bodyMass = 12.0;
    testing::internal::CaptureStderr();
    EXPECT_EQ(LoadRider(unread, 0, {"mass = nan", "fall_ref = 0, 1, 0"}, {}), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("mass = nan: not a number this reader reads whole"), std::string::npos) << log;
    EXPECT_EQ(log.find("must be above 0"), std::string::npos) << log;
    EXPECT_EQ(unread->rider.bodyMass, 12.0);
}

TEST_F(BikeRiderTest, MissingFilesChangeNothingOrKeepDefaults)
{
    BikeRecord bike;
    bike->rider.bodyMass = 12.0;
    EXPECT_EQ(BikeLoadRider(bike.bike, nullptr, 0), 1);
    EXPECT_EQ(BikeLoadRider(bike.bike, "rider/none.cfg", 0), 1);
    EXPECT_EQ(bike->rider.bodyMass, 12.0);
    EXPECT_EQ(bike->rider.params.leanSpeed, 0.0f);

    BikeRecord noParams;
    ASSERT_EQ(LoadRider(noParams, 0, {"mass = 75", "params = params/none.cfg"}, {}), 0);
    EXPECT_EQ(noParams->rider.params.leanSpeed, 10.0f);
    BikeRecord massOnly;
    massOnly->rider.kind = 0;
    ASSERT_EQ(BikeLoadRider(massOnly.bike, "rider/r.cfg", 1), 0);
    EXPECT_EQ(massOnly->rider.params.leanSpeed, 0.0f);
    EXPECT_TRUE(AllCfgSlotsFree());
}

} // namespace
