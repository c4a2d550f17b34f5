// The rider's balance aids on the placed demo bike, driven through the
// steering step's measures they read: the low-speed support, the foot dab
// and its states, and the look into the next corner along the track line.
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "engine/bike/rider_body.h"
#include "engine/bike/rider_frames.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_services.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDt = 0.002f;

class RiderAidsTest : public DemoBikeTest {
protected:
    void SetUp() override
    {
        DemoBikeTest::SetUp();
        ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
        PhyWorldStep(1, 20); // the mass centre block is filled
        Mat4Identity(&bike_->step.groundFrame);
        for (BikeWheelContact& c : bike_->contact) {
            c.probe_hit = 1;
            c.min_gap = 0.0f;
        }
    }
    // Speed along the chassis, the mass-centre lean, its target and rate.
    void Ride(float v, double lean, double target, double rate = 0.0)
    {
        const Vec3 z = Col(RiderChassisPose(bike_), 2) * v;
        dBodySetLinearVel(bike_->chassis.body, z.x, z.y, z.z);
        bike_->derived.speed = v;
        bike_->step.massCentreLean = lean;
        bike_->step.steer.leanTarget = target;
        bike_->step.steer.massLeanRate = rate;
    }
    // The roll torque one aid step puts on the chassis (ground frame z).
    float RollTorque()
    {
        dBodySetTorque(bike_->chassis.body, 0, 0, 0);
        BikeRiderAids(bike_, kDt);
        return static_cast<float>(dBodyGetTorque(bike_->chassis.body)[2]);
    }
};

TEST_F(RiderAidsTest, LowSpeedSupportHoldsTheLeanBeyondTwoDegrees)
{
    const float limit = (bike_->step.bikeMass + static_cast<float>(bike_->rider.bodyMass)) * 0.8f * 9.81f;
    ASSERT_GT(bike_->step.bikeMass, 100.0f);
    const struct {
        float speed;
        double lean, target;
        float torque;
    } cases[] = {
        {2.0f, 10.0, 0.0, 800.0f},    // pushed back toward 2 degrees
        {2.0f, 1.5, 0.0, 0.0f},       // within the 2 degree band
        {2.0f, -10.0, -5.0, -500.0f}, // beyond a target of its own
        {2.0f, 60.0, 0.0, limit},     // limited to 0.8 of the weight
        {3.0f, 10.0, 0.0, 0.0f},      // too fast for it
    };
    for (const auto& c : cases) {
        Ride(c.speed, c.lean, c.target);
        EXPECT_NEAR(RollTorque(), c.torque, 1.0f) << c.lean << " " << c.target;
    }
    // A wheel off the ground: no support.
    bike_->contact[0].min_gap = 0.3f;
    Ride(2.0f, 10.0, 0.0);
    EXPECT_EQ(RollTorque(), 0.0f);
}

// Automatic dab at 5 m/s leaning -25 degrees: the foot goes down over
// 0.15 s, pushes, and comes up the moment the lean crosses to the other
// side; at 9.5 m/s the sequence runs out through raising.
TEST_F(RiderAidsTest, DabGoesDownPushesAndLiftsWhenTheLeanCrosses)
{
    BikeRider& r = bike_->rider;
    BikeSetAutoDab(id_, 1);
    Ride(5.0f, -25.0, 0.0);
    EXPECT_EQ(RollTorque(), 0.0f);
    EXPECT_EQ(r.dabState, 2);
    EXPECT_EQ(r.dabSide, 0);
    for (int i = 0; i < 80; i++)
        RollTorque();
    EXPECT_EQ(r.dabState, 1);
    // Pushing the lean back up: the torque opposes it.
    EXPECT_LT(RollTorque(), 0.0f);
    Ride(5.0f, 0.5, 0.0);
    RollTorque();
    EXPECT_EQ(r.dabState, 3);
    for (int i = 0; i < 80; i++)
        RollTorque();
    EXPECT_EQ(r.dabState, 0);

    Ride(5.0f, -25.0, 0.0);
    RollTorque();
    ASSERT_EQ(r.dabState, 2);
    Ride(9.5f, -25.0, 0.0);
    RollTorque();
    EXPECT_EQ(r.dabState, 3);
    for (int i = 0; i < 80; i++)
        RollTorque();
    EXPECT_EQ(r.dabState, 0);
}

// In the air a standing rider lifts a dropping nose, never a rising one;
// on the ground, or with the assist off, the aid rests at zero.
TEST_F(RiderAidsTest, AirStabilityLiftsOnlyADroppingNose)
{
    BikeRider& r = bike_->rider;
    r.kind = 1;
    BikeSetSlideAssist(id_, 1, 1.0f);
    const struct {
        float pitch; // nose up positive
        int airborne;
        float torque;
    } cases[] = {{-20.0f, 1, -20.0f * 10.0f}, {20.0f, 1, 0.0f}, {-20.0f, 0, 0.0f}};
    for (const auto& c : cases) {
        Mat4 pose;
        Mat4FromEuler(&pose, -c.pitch, 0.0f, 0.0f);
        dMatrix3 R;
        for (int row = 0; row < 3; row++) {
            for (int k = 0; k < 3; k++)
                R[4 * row + k] = pose.m[4 * row + k];
            R[4 * row + 3] = 0;
        }
        dBodySetRotation(bike_->chassis.body, R);
        bike_->step.contactLine = RiderChassisPose(bike_);
        r.airborne = c.airborne;
        r.wasAirborne = 0;
        Ride(0.0f, 0.0, 0.0);
        RollTorque();
        EXPECT_NEAR(r.airStability[5], c.airborne ? c.pitch : 0.0f, 0.01f) << c.pitch;
        EXPECT_NEAR(r.airStability[7], c.torque, 0.5f) << c.pitch;
    }
}

// Braking hard at 50 m/s toward the hairpin: the rider looks into it once it
// lies within the braking reach; halfway down the straight he does not, and
// without a track line he never does.
TEST_F(RiderAidsTest, CornerLookWithinTheBrakingReachOnly)
{
    int line = 0;
    ASSERT_EQ(PhyTrackLoadLine(1, &line,
                               (std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/bestline.tl")).c_str(), 0,
                               0),
              0);
    BikeRider& r = bike_->rider;
    const struct {
        int line;
        float z;
        bool looks;
    } cases[] = {{line, 700.0f, true}, {line, 300.0f, false}, {0, 700.0f, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(BikeSetTrackLine(id_, c.line), 0);
        ASSERT_EQ(BikeRespawn(id_, 0.0f, c.z, 0.0f, 0.0f), 0);
        r.cornerLookSide = r.cornerLookState = 0;
        r.cornerLookBlend = 0.0f;
        for (int i = 0; i < 300; i++) {
            Ride(50.0f, 0.0, 0.0);
            bike_->step.gForce.z = -1.1f;
            BikeRiderAids(bike_, kDt);
        }
        EXPECT_LT(r.accelMean, -9.0f);
        EXPECT_EQ(r.cornerLookSide != 0, c.looks) << c.line << " " << c.z;
        if (c.looks) {
            EXPECT_EQ(r.cornerLookBlend, 1.0f);
            EXPECT_EQ(r.cornerLookState, 0);
        }
    }
    // Braking eased off: the look fades back out.
    for (int i = 0; i < 1000; i++) {
        Ride(50.0f, 0.0, 0.0);
        bike_->step.gForce.z = 0.0f;
        BikeRiderAids(bike_, kDt);
    }
    EXPECT_EQ(r.cornerLookSide, 0);
    EXPECT_EQ(r.cornerLookBlend, 0.0f);
}

} // namespace
