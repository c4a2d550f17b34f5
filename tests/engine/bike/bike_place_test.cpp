// Placing local bikes: the demo bike on the demo circuit with its tyres just
// above the ground and its joints closed, respawn and hold modes, applying a
// setup, the pit-screen state operations, and the rigid-front hardtail.
#include "engine/bike/bike_place.h"

#include "engine/core/maths_inline.h"
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_motion.h"
#include "engine/bike/bike_pose.h"
#include "engine/bike/bike_setup.h"
#include "engine/bike/bike_state.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_services.h"
#include "tests/engine/bike/bike_fixture.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Stands in for a bad number among the refused coordinates, and for an unusable zone wear in the
// pit test. It compares unequal even to itself, so the tests check what it is turned into and not
// the value.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

float Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The demo bike in world 1 with the demo circuit loaded.
class BikePlaceTest : public DemoBikeTest {
protected:
    // The body's own origin is its centre of mass, so that centre is passed along to get the pose
    // of the chassis frame instead. It is read from massState at each call because BikeSetMasses
    // moves it with the fuel; with an old centre the frame would seem to shift.
    Mat4 Chassis() const
    {
        Mat4 m;
        PhyGetBodyMatrix(bike_->chassis.body, &m, &bike_->massState.chassisCentre);
        return m;
    }
    Mat4 Steer() const
    {
        Mat4 m;
        PhyGetBodyMatrix(bike_->steering.body, &m, &bike_->geometry.steerMass);
        return m;
    }
    // Height of a tyre's bottom above the ground under it.
    float TyreGap(int i) const
    {
        // The bottom lies one tyre radius down the hub frame's own y axis, which is the lowest
        // point only while the wheel stands upright, as it does right after a placement. The
        // bottom's height goes into the ground query too. A failed query marks the test as failed,
        // but the helper still returns, with whatever height the zeroed contact then holds.
        Mat4 pose, hub;
        PhyGetBodyMatrix(bike_->wheels[i].body, &pose, nullptr);
        BikeHubFrame(&hub, &pose);
        Vec3 bottom;
        const Vec3 down = {0.0f, -static_cast<float>(bike_->wheels[i].tyre->radius), 0.0f};
        Mat4TransformPoint(&bottom, &hub, &down);
        SurfaceContact c = {};
        EXPECT_EQ(PhyGroundContact(bike_->world, bottom.x, bottom.z, bottom.y, 0, &c), 0);
        return bottom.y - c.height;
    }
    // The steering head's rake: its axis against the chassis' up, degrees.
    float Rake() const
    {
        // Both axes are taken relative to the chassis, so heading and pitch drop out. The steering
        // axis leans back at the top, which makes its part along the chassis' forward axis
        // negative, hence the minus sign. With 0.914 up and -0.407 forward, atan2(0.407, 0.914)
        // gives 24 degrees.
        const Mat4 c = Chassis(), s = Steer();
        const Vec3 axis = Mat4Column(s, 1);
        return static_cast<float>(std::atan2(-Dot(axis, Mat4Column(c, 2)), Dot(axis, Mat4Column(c, 1))) *
                                  MTH_RAD_TO_DEG);
    }
};

TEST_F(BikePlaceTest, DemoBikeOnTheStartStraightStandsAsDesigned)
{
    // The order is x, z, heading, then the height hint. Heading 0 points the bike along +z, and
    // the trail sum below relies on that by using z alone.
    ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(bike_->running, 1);
    EXPECT_EQ(bike_->placeSequence, 1);
    // kBikePlaceClearance is the gap wanted under each tyre, so the bike starts slightly above the
    // track and not in contact with it.
    for (int i = 0; i < 2; i++)
        EXPECT_NEAR(TyreGap(i), kBikePlaceClearance, 0.002f) << "wheel " << i;
    EXPECT_NEAR(Rake(), 24.0f, 0.01f);

    // Trail: from the front contact to where the steering axis meets the
    // ground, along the heading.
    const Mat4 s = Steer();
    const Vec3 axis = Mat4Column(s, 1);
    Vec3 head;
    Mat4TransformPoint(&head, &s, &bike_->geometry.steerJoint);
    Mat4 wheel;
    PhyGetBodyMatrix(bike_->wheels[0].body, &wheel, nullptr);
    const float r = static_cast<float>(bike_->wheels[0].tyre->radius);
    // The level of the tyre's own bottom, not of the track, so that the placing clearance does not
    // enter the trail.
    const float groundY = wheel.m[7] - r;
    // The length to go down the axis from the head until the height has dropped to groundY. It
    // needs axis.y well away from 0, which a rake of 24 degrees gives.
    const float t = (head.y - groundY) / axis.y;
    const float axisZ = head.z - axis.z * t;
    // Trail from the design values is (radius * sin(rake) - offset) / cos(rake): 0.300 * 0.4067 -
    // 0.030 = 0.0920, and divided by 0.9135 that is about 0.101. It is positive because the axis
    // meets the ground ahead of the contact point.
    EXPECT_NEAR(axisZ - wheel.m[11], (0.300 * std::sin(24 * MTH_DEG_TO_RAD) - 0.030) / std::cos(24 * MTH_DEG_TO_RAD),
                0.004);

    // Fork and shock at their static travels, every anchor closed.
    EXPECT_FLOAT_EQ(bike_->poseValues.frontTravel, bike_->setupValues.frontStaticTravel);
    EXPECT_FLOAT_EQ(bike_->poseValues.rearTravel, bike_->setupValues.rearStaticTravel);
    EXPECT_NEAR(dJointGetSliderPosition(bike_->frontSuspension.joint), 0.0, 1e-5);
    for (dJointID j :
         {bike_->steering.headJoint, bike_->rearSuspension.pivotJoint, bike_->wheels[0].hinge, bike_->wheels[1].hinge})
        EXPECT_LT(PhyJointAnchorGap(j), 1e-4f);
    for (dBodyID b : {bike_->chassis.body, bike_->steering.body, bike_->frontSuspension.body,
                      bike_->rearSuspension.body, bike_->wheels[0].body, bike_->wheels[1].body})
        EXPECT_TRUE(dBodyIsEnabled(b));
    EXPECT_EQ(bike_->rider.fallen, 0);
    EXPECT_TRUE(dBodyIsEnabled(bike_->rider.body));
    // Checked first, because with a gain of 0 the 5 % relation on the next line would hold as 0 ==
    // 0 and prove nothing.
    EXPECT_NE(bike_->setupValues.steerKp, 0.0f);
    EXPECT_FLOAT_EQ(bike_->setupValues.steerKd, 0.05f * bike_->setupValues.steerKp);
}

TEST_F(BikePlaceTest, PlacementSequenceCountsAndWraps)
{
    ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(bike_->placeSequence, 2);
    // The count has a period of exactly 256: from 2, another 256 placements reach 258, and 258 -
    // 256 is 2 again. A counter that skipped 0 on wrapping would end at 3.
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(bike_->placeSequence, 2);
}

TEST_F(BikePlaceTest, RefusedArgumentsChangeNothing)
{
    // Each row spoils one argument. The last one, k, is the hold choice of BikeRespawnHeld, where
    // 0 and 1 are the values allowed, so 2 and -1 lie just outside.
    struct Case {
        float x, z, heading, y;
        int k;
    } cases[] = {
        {kNaN, 0, 0, 0, 0},      {0, INFINITY, 0, 0, 0}, {0, 0, kNaN, 0, 0},
        {0, 0, 0, -INFINITY, 0}, {0, 0, 0, 0, 2},        {0, 0, 0, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BikeRespawnHeld(id_, c.x, c.z, c.heading, c.y, c.k), 1);
        // BikePlace and BikeRespawn take no k, so for the rows where only k is bad their arguments
        // would be valid and they would place the bike, spoiling the checks after the loop.
        if (c.k == 0) {
            EXPECT_EQ(BikePlace(id_, c.x, c.z, c.heading, c.y), 1);
            EXPECT_EQ(BikeRespawn(id_, c.x, c.z, c.heading, c.y), 1);
        }
    }
    // A refusal has to come before any state is touched: after all the refused calls the bike has
    // neither been counted as placed nor set running.
    EXPECT_EQ(bike_->placeSequence, 0);
    EXPECT_EQ(bike_->running, 0);
    EXPECT_EQ(BikePlace(99, 0, 0, 0, 0), 1);
}

TEST_F(BikePlaceTest, BeyondTheGroundTheBikeStandsAtTheHint)
{
    // There is no ground this far out, so the hint of 37 serves as the ground height and the tyre
    // bottoms belong at 37 plus the clearance.
    ASSERT_EQ(BikePlace(id_, 50000.0f, -50000.0f, 90.0f, 37.0f), 0);
    const Mat4 c = Chassis();
    for (float v : c.m)
        ASSERT_TRUE(std::isfinite(v));
    Mat4 wheel;
    for (int i = 0; i < 2; i++) {
        PhyGetBodyMatrix(bike_->wheels[i].body, &wheel, nullptr);
        EXPECT_NEAR(wheel.m[7] - bike_->wheels[i].tyre->radius, 37.0 + kBikePlaceClearance, 0.002);
    }
    // Heading 90 points the bike along +x.
    EXPECT_NEAR(Mat4Column(c, 2).x, 1.0f, 1e-4f);
}

TEST_F(BikePlaceTest, RespawnResetsAndHoldsAsAsked)
{
    bike_->world->weather.airTemperature = 30.0f;
    // The clock and its last hundredth are set to used values first, so that the 0 and -1 expected
    // below can only come from the respawn.
    bike_->clock = 12.5f;
    bike_->lastHundredths = 1250;
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(bike_->run.holdMode, 0);
    EXPECT_DOUBLE_EQ(bike_->run.engineSpeed, bike_->engine.idleSpeed);
    EXPECT_EQ(bike_->rider.fallen, 0);
    EXPECT_FLOAT_EQ(bike_->clock, 0.0f);
    EXPECT_EQ(bike_->lastHundredths, -1);
    EXPECT_FLOAT_EQ(bike_->run.engineTemperature, bike_->engine.optTemperature);
    EXPECT_DOUBLE_EQ(bike_->run.fuel, VehRangeValue(&bike_->fuel.tank, bike_->fuel.tankCurrent));
    // The demo slicks have heaters at 80: above the air they win, below it
    // the air does.
    const BikeWheel& front = bike_->wheels[0];
    EXPECT_FLOAT_EQ(bike_->run.carcassTemperature[0], 80.0f);
    EXPECT_DOUBLE_EQ(front.tyreSets[front.tyreSetCurrent].zone_temperature[1], 80.0);
    EXPECT_FLOAT_EQ(bike_->run.discTemperature[0], 30.0f);
    // The starting tyre temperature is the higher of heater and air. At 30 the heater's 80 won; at
    // 95 the air does. The disc has no heater and simply took the air's 30.
    bike_->world->weather.airTemperature = 95.0f;
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ(bike_->run.carcassTemperature[1], 95.0f);

    // With k = 1 the bike is held in mode 2 with its engine stopped and stalled, and the rider
    // counts as fallen with his body disabled.
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 1), 0);
    EXPECT_EQ(bike_->run.holdMode, 2);
    EXPECT_EQ(bike_->run.engineSpeed, 0.0);
    EXPECT_EQ(bike_->run.stalled, 1);
    EXPECT_EQ(bike_->rider.fallen, 1);
    EXPECT_FALSE(dBodyIsEnabled(bike_->rider.body));
    const Mat4 c = Chassis();
    // The hold anchor is the position of the chassis frame; elements 3, 7 and 11 of a matrix are
    // its x, y and z.
    EXPECT_NEAR(bike_->run.holdAnchor.z, c.m[11], 1e-4f);
    // Two plain respawns and the held one: each respawn goes through a placement and raises the
    // count by one.
    EXPECT_EQ(bike_->placeSequence, 3);

    // The world's vehicle tick runs the bike's clock again from 0.
    ASSERT_EQ(PhyWorldStepOnce(1, 0.002f), 0);
    EXPECT_NEAR(bike_->clock, 0.002f, 1e-6f);
}

TEST_F(BikePlaceTest, PlacementFillsTheMotionHistories)
{
    // The histories are switched on before placing, since the placement is what fills them. The
    // fourth one is never set and has to stay inactive.
    ASSERT_EQ(BikeSetRiderAnimation(id_, 0, 0, 100), 0);
    ASSERT_EQ(BikeSetRiderAnimation(id_, 1, 1, 100), 0);
    ASSERT_EQ(BikeSetRiderAnimation(id_, 2, 2, 100), 0);
    ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 90.0f, 0.0f), 0);
    const MotionHistory* m = bike_->motion;
    // No step has run yet, so a mean already at 1 shows that the history was filled with the
    // placed pose. An average still building up from zeros would be lower. Heading 90 makes the
    // travel direction +x.
    EXPECT_NEAR(m[0].mean.x, 1.0f, 1e-3f); // the travel direction
    EXPECT_NEAR(m[0].ring[m[0].count - 1].x, 1.0f, 1e-3f);
    EXPECT_NEAR(m[1].mean.y, 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(m[2].mean.x, 0.0f);
    EXPECT_EQ(m[3].active, 0);
}

TEST_F(BikePlaceTest, ApplyingASetupRebuildsOnlyWhatMovesTheBike)
{
    ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    BikeSetup s;
    ASSERT_EQ(BikeGetSetup(id_, &s), 0);
    const Mat4 before = Steer();
    // Moves the setting by one step in whichever direction stays at or above 0: 5 becomes 4, and 0
    // becomes 1. The value therefore differs from the stored one in either case.
    s.frontCompression = s.frontCompression > 0 ? s.frontCompression - 1 : 1;
    EXPECT_EQ(BikeApplySetup(id_, &s), 0);
    const Mat4 same = Steer();
    // A comparison of the raw bytes, because even a rebuild on the same spot could change the last
    // digits. The call returns 0 here although nothing is stored, so 0 alone does not tell a
    // caller that the setup was taken over.
    EXPECT_EQ(std::memcmp(&before, &same, sizeof(Mat4)), 0);
    BikeSetup stored;
    BikeGetSetup(id_, &stored);
    EXPECT_NE(stored.frontCompression, s.frontCompression); // nothing stored without a rebuild

    // Read again so that the rake is the only difference from the stored setup and the rebuild can
    // be put down to it alone.
    ASSERT_EQ(BikeGetSetup(id_, &s), 0);
    s.rakeAngle = s.rakeAngle + 1;
    ASSERT_EQ(BikeApplySetup(id_, &s), 0);
    // The setup holds a setting and not degrees; BikeRakeAngle turns it into the angle that the
    // placed steering head must show.
    EXPECT_NEAR(Rake(), BikeRakeAngle(&bike_->geometry, s.rakeAngle), 0.01f);
    EXPECT_LT(PhyJointAnchorGap(bike_->steering.headJoint), 1e-4f);

    s.rakeAngle = 1000;
    EXPECT_EQ(BikeApplySetup(id_, &s), 1);
    EXPECT_EQ(BikeApplySetup(99, &s), 1);
}

TEST_F(BikePlaceTest, FuelMassMovesTheBodyNotTheFrame)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    const Mat4 frame = Chassis();
    const Vec3 centre = bike_->massState.chassisCentre;
    // The speed is there to show that changing the masses does not stop a moving bike.
    dBodySetLinearVel(bike_->chassis.body, 0, 0, 10);
    bike_->run.fuel = 2.0;
    BikeSetMasses(bike_);
    EXPECT_GT(Vec3DistanceF(&centre, &bike_->massState.chassisCentre), 1e-4f);
    // The body's origin has to move along with its mass centre. Chassis() now subtracts the new
    // centre, so the frame comes out unchanged only if both moved by the same amount.
    const Mat4 after = Chassis();
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(after.m[i], frame.m[i], 1e-5f) << i;
    EXPECT_NEAR(dBodyGetLinearVel(bike_->chassis.body)[2], 10.0, 1e-6);
    dMass m;
    dBodyGetMass(bike_->chassis.body, &m);
    // Fuel weighs 0.74 per unit, so 2.0 units add 1.48 to the chassis mass.
    EXPECT_NEAR(m.mass, bike_->chassis.mass + 0.74 * 2.0, 1e-4);

    bike_->run.fuel = 0.0; // an empty tank: the chassis alone
    BikeSetMasses(bike_);
    dBodyGetMass(bike_->chassis.body, &m);
    EXPECT_NEAR(m.mass, bike_->chassis.mass, 1e-6);
    EXPECT_NEAR(bike_->massState.chassisCentre.y, bike_->geometry.chassisMass.y, 1e-5f);

    bike_->fuel.tankWidth = 0.0; // no area: a point mass, not an endless box
    bike_->run.fuel = 10.0;
    BikeSetMasses(bike_);
    dBodyGetMass(bike_->chassis.body, &m);
    EXPECT_NEAR(m.mass, bike_->chassis.mass + 7.4, 1e-4);
    // Elements 0 and 5 are the first two diagonal terms, as ODE stores a 3x3 matrix in rows of
    // four. Dividing by a zero tank area would show up here as an infinity or NaN.
    EXPECT_TRUE(std::isfinite(m.I[0]) && std::isfinite(m.I[5]));
}

TEST_F(BikePlaceTest, GeometryLeavesTheFieldsItDoesNotName)
{
    bike_->poseValues.frontTravel = 0.05f;
    BikeTelemetry t;
    // Filling the struct with a known byte and keeping a copy makes a stray write visible, as a
    // field that was left alone still matches the copy byte for byte.
    std::memset(&t, 0x5A, sizeof(t));
    BikeTelemetry pattern = t;
    BikePoseInput in = {};
    Mat4Identity(reinterpret_cast<Mat4*>(in.pose));
    in.offTrack = 0.25f;
    in.frontSoil = 0.5f;
    BikeComputeGeometry(bike_, &t, &in);
    EXPECT_EQ(std::memcmp(&t.free, &pattern.free, 4), 0);
    // Covers seven 4-byte values from velocity onwards. This and the next check go by the order of
    // the fields in BikeTelemetry, so moving fields there changes what is covered.
    EXPECT_EQ(std::memcmp(&t.velocity, &pattern.velocity, 4 * 7), 0);
    EXPECT_EQ(std::memcmp(&t.engineThrottle, &pattern.engineThrottle,
                          offsetof(BikeTelemetry, offTrackAccumulator) - offsetof(BikeTelemetry, engineThrottle)),
              0);
    EXPECT_EQ(std::memcmp(&t.wheels[0].spin, &pattern.wheels[0].spin, 4), 0);
    // Only the first three pickups, 12 bytes, are left alone. The fourth is written from the soil
    // input, as the front wheel's check below shows.
    EXPECT_EQ(std::memcmp(t.wheels[1].tyrePickups, pattern.wheels[1].tyrePickups, 12), 0);
    EXPECT_EQ(std::memcmp(&t.placeSequence, &pattern.placeSequence, 4), 0);
    EXPECT_FLOAT_EQ(t.frontTravel, 0.05f);
    EXPECT_FLOAT_EQ(t.offTrackAccumulator, 0.25f);
    EXPECT_FLOAT_EQ(t.wheels[0].tyrePickups[3], 0.5f);
    EXPECT_EQ(t.rearSuspensionType, bike_->geometry.rearKind);
}

TEST_F(BikePlaceTest, PitStateOperations)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    // The thermostat and the over-rev damage get clearly different values, so that a mix-up of the
    // two fields cannot go unnoticed.
    bike_->run.thermostat = 0.25f;
    bike_->drive.engine.overRevDamage = 60.0;
    BikeStateInfo info;
    ASSERT_EQ(BikeGetState(id_, &info, 0, 0), 0);
    EXPECT_EQ(info.thermostat, 0.25f); // not the over-rev damage
    EXPECT_FLOAT_EQ(info.fuel, static_cast<float>(bike_->run.fuel));
    EXPECT_EQ(info.frontTyreSet, bike_->wheels[0].tyreSetCurrent);
    EXPECT_FLOAT_EQ(info.frontZoneTemperatures[0], 80.0f);
    EXPECT_STREQ(info.engineMapShortName, bike_->engine.maps[bike_->engine.mapCurrent].shortName);

    const int sets = bike_->wheels[1].tyreSetCount;
    // Valid set numbers run from 0 to the count. A number n above 0 means tyreSets[n - 1], while 0
    // reports the set in use, so the first bad values are -1 and count + 1.
    for (int bad : {-1, sets + 1}) {
        std::memset(&info, 0x11, sizeof(info));
        EXPECT_EQ(BikeGetState(id_, &info, 0, bad), 1);
        // Four bytes of 0x11 read as one int, which shows that a refused call does not even clear
        // the caller's struct.
        EXPECT_EQ(info.frontTyreSet, 0x11111111); // untouched
        EXPECT_EQ(BikeSetTyreWear(id_, 0, nullptr, bad, nullptr), 1);
    }

    // One value of each kind: 0.5 is in range and kept, NaN becomes 0, and 7 is cut to the upper
    // limit of 1.
    const float wear[3] = {0.5f, kNaN, 7.0f};
    ASSERT_EQ(BikeSetTyreWear(id_, 0, nullptr, sets, wear), 0);
    const TyreSet& last = bike_->wheels[1].tyreSets[sets - 1];
    EXPECT_DOUBLE_EQ(last.zone_wear[0], 0.5);
    EXPECT_DOUBLE_EQ(last.zone_wear[1], 0.0);
    EXPECT_DOUBLE_EQ(last.zone_wear[2], 1.0);
    ASSERT_EQ(BikeGetState(id_, &info, 0, sets), 0);
    EXPECT_FLOAT_EQ(info.rearZoneWear[2], 1.0f);

    // The demo bike's sets are limited: renewing them is refused.
    EXPECT_EQ(BikeResetTyreSets(id_, 0, sets), 1);
    EXPECT_DOUBLE_EQ(last.zone_wear[0], 0.5);
    bike_->tyreSetsLimited = 0;
    // With the limit lifted the number is still checked, so this refusal comes from the range and
    // not from the limited sets.
    EXPECT_EQ(BikeResetTyreSets(id_, 0, sets + 1), 1);
    ASSERT_EQ(BikeResetTyreSets(id_, 0, sets), 0);
    EXPECT_DOUBLE_EQ(last.zone_wear[0], 0.0);

    bike_->derived.offTrackDirt = 0.3;
    ASSERT_EQ(BikeClearOffTrack(id_), 0);
    EXPECT_EQ(bike_->derived.offTrackDirt, 0.0);
    EXPECT_EQ(BikeClearOffTrack(99), 1);
}

} // namespace

namespace {

// A fixture bike with a rigid front and a hardtail: neither body exists, and
// placing it builds and enables only what it has.
class RigidBikeTest : public BikeFileTest {
protected:
    void SetUp() override
    {
        // The lines are added before WriteBike puts the files on disk, and the physics must be up
        // before BikeCreate puts the bike into world 1.
        BikeFileTest::SetUp();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        CfgPrepend(data, {"Chassis/Mass = 150", "Chassis/Inertia = 15, 14, 5", "Steer/Mass = 10",
                          "Steer/InertiaBox = 0.5, 0.3, 0.2"});
        // The lowest and highest rear wheel positions are the same point because a hardtail's
        // wheel has no travel. With the front wheel at z 0.7 and the rear at -0.7, the axles are
        // 1.4 apart.
        CfgPrepend(geometry,
                   {"fsusp_type = Rigid", "rsusp_type = Hardtail", "fwheel = 0, 0.3, 0.7", "rwheel_min = 0, 0.3, -0.7",
                    "rwheel_max = 0, 0.3, -0.7", "chassis_steer = 0, 0.8, 0.5", "steer_joint = 0, 0.8, 0.5"});
        const CfgLines tyre = {"Mass = 7", "Inertia = 0.4, 0.2, 0.2", "TorusRadius = 0.06", "Width = 58", "Fz0 = 1500"};
        CfgPrepend(front, tyre);
        CfgPrepend(rear, tyre);
        WriteBike();
        ASSERT_EQ(BikeCreate(&id_, 1, "bike/test.cfg", "tyres/list.cfg", nullptr, nullptr, 0, 0, 0), 0);
        const Vec3 origin = {0, 0, 0}, up = {0, 1, 0};
        // Flat ground through the origin means a tyre's gap is just its centre height less its
        // radius, with no ground query.
        ASSERT_EQ(PhyWorldSetGroundPlane(1, &origin, &up), 0);
    }
    void TearDown() override
    {
        PhyShutdown();
        BikeFileTest::TearDown();
    }
    int id_ = 0;
};

TEST_F(RigidBikeTest, RigidFrontAndHardtailKeepTheirBodiesAbsent)
{
    LocalBike* b = PhyWorldFindBikeLocal(id_);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->geometry.frontKind, BIKE_FRONT_RIGID);
    ASSERT_EQ(b->geometry.rearKind, BIKE_REAR_HARDTAIL);
    ASSERT_EQ(BikePlace(id_, 3.0f, 4.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(b->frontSuspension.body, nullptr);
    EXPECT_EQ(b->rearSuspension.body, nullptr);
    EXPECT_TRUE(dBodyIsEnabled(b->chassis.body));
    EXPECT_TRUE(dBodyIsEnabled(b->wheels[0].body));
    for (int i = 0; i < 2; i++) {
        Mat4 w;
        PhyGetBodyMatrix(b->wheels[i].body, &w, nullptr);
        // The ground is at height 0, so the height of the tyre's bottom is the clearance itself.
        EXPECT_NEAR(w.m[7] - b->wheels[i].tyre->radius, kBikePlaceClearance, 1e-3) << i;
        EXPECT_LT(PhyJointAnchorGap(b->wheels[i].hinge), 1e-4f);
    }
    BikeTelemetry t = {};
    BikePoseInput in = {};
    Mat4Identity(reinterpret_cast<Mat4*>(in.pose));
    BikeComputeGeometry(b, &t, &in);
    EXPECT_EQ(t.rearSuspensionType, BIKE_REAR_HARDTAIL);
    const float zero[16] = {};
    // Parts the bike does not have leave all-zero matrices, not identity ones, so a reader can
    // tell an absent part from one at the origin.
    EXPECT_EQ(std::memcmp(t.swingarmPose, zero, sizeof(zero)), 0);
    EXPECT_EQ(std::memcmp(t.frontSuspensionPose, zero, sizeof(zero)), 0);
    // With an identity chassis pose the wheel's height is the y of the configured fwheel position,
    // 0.3.
    EXPECT_NEAR(t.wheels[0].pose[7], 0.3f, 1e-5f);
}

} // namespace
