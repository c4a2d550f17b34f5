// The rider on the demo bike: he settles on the seat carrying his weight,
// the three crash tests fire where they should and nowhere else, a crash at
// speed ends with him lying still beside the track, and placements seat him
// again or keep him off the bike.
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "engine/bike/rider_body.h"
#include "engine/bike/rider_frames.h"
#include "engine/physics/phys_contact.h"
#include "engine/physics/world_services.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kDt = 0.002f;
constexpr float kThrowPitch = -8.0f; // rad/s about the world x axis

class RiderStepTest : public DemoBikeTest {
protected:
    void Steps(int n)
    {
        for (int i = 0; i < n; i++)
            PhyWorldStep(1, PhyStepMs());
    }
    Vec3 BodyPos() const { return V3(dBodyGetPosition(bike_->rider.body)); }
    Vec3 SeatPos() const { return PointFromFrame(RiderChassisPose(bike_), bike_->geometry.riderMass); }
    // Moves the chassis (alone) to a pose; the rider step reads only it.
    void PoseChassis(const Mat4& bikeFrame)
    {
        const Vec3 c = bike_->massState.chassisCentre;
        const Vec3 p = PointFromFrame(bikeFrame, c);
        dMatrix3 R;
        for (int row = 0; row < 3; row++) {
            for (int k = 0; k < 3; k++)
                R[4 * row + k] = bikeFrame.m[4 * row + k];
            R[4 * row + 3] = 0;
        }
        dBodySetRotation(bike_->chassis.body, R);
        dBodySetPosition(bike_->chassis.body, p.x, p.y, p.z);
        // The rider goes along, seated: no coupling force to speak of.
        const Vec3 seat = PointFromFrame(bikeFrame, bike_->geometry.riderMass);
        dBodySetRotation(bike_->rider.body, R);
        dBodySetPosition(bike_->rider.body, seat.x, seat.y, seat.z);
    }
    bool BodyFinite() const
    {
        const Vec3 p = BodyPos();
        const Vec3 v = V3(dBodyGetLinearVel(bike_->rider.body));
        return std::isfinite(p.x + p.y + p.z + v.x + v.y + v.z);
    }
};

TEST_F(RiderStepTest, AtRestHeSettlesOnTheSeatCarryingHisWeight)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    EXPECT_EQ(bike_->rider.fallen, 0);
    EXPECT_LT(Length(BodyPos() - SeatPos()), 1e-4f);
    Steps(1000);
    const BikeRider& r = bike_->rider;
    const float weight = static_cast<float>(r.bodyMass * 9.81);
    EXPECT_EQ(r.fallen, 0);
    // His weight in the seat frame: the held bike sits a little nose up or
    // down on its springs, which tips some of it fore or aft.
    const Vec3 carried = ToFrame(RiderChassisPose(bike_), Vec3{0.0f, weight, 0.0f});
    EXPECT_NEAR(r.couplingForce.x, carried.x, 0.01f * weight);
    EXPECT_NEAR(r.couplingForce.z, carried.z, 0.01f * weight);
    EXPECT_NEAR(r.couplingForce.y, weight, 0.02f * weight);
    // The seat spring takes him about 8 mm in.
    EXPECT_NEAR(r.seatDepth, weight / 100000.0, 1e-3);
    EXPECT_EQ(r.lean, 0.0);
    EXPECT_EQ(r.pitch, 0.0);
    EXPECT_LT(Length(BodyPos() - SeatPos()), 0.02f);
}

// Pitched past 75 degrees a seated rider lets go; a standing one does not.
// The chassis is lifted well clear so that only the pitch test can fire.
TEST_F(RiderStepTest, PitchedTo76DegreesOnlyTheSeatedRiderCrashes)
{
    const struct {
        int kind;
        float pitch;
        bool crashes;
    } cases[] = {{0, 76.0f, true}, {0, -76.0f, true}, {0, 74.0f, false}, {1, 76.0f, false}, {7, 76.0f, true}};
    for (const auto& c : cases) {
        ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
        bike_->rider.kind = c.kind;
        Mat4 pose;
        Mat4FromEuler(&pose, -c.pitch, 0.0f, 0.0f);
        pose.m[3] = 0.0f, pose.m[7] = 10.0f, pose.m[11] = 120.0f;
        PoseChassis(pose);
        EXPECT_NEAR(RiderChassisPitch(RiderChassisPose(bike_)), c.pitch, 0.01f);
        EXPECT_EQ(BikeRiderStep(bike_, kDt), c.crashes ? 1 : 0) << c.kind << " " << c.pitch;
        EXPECT_EQ(bike_->rider.fallen, c.crashes ? 1 : 0) << c.kind << " " << c.pitch;
    }
}

// The automatic lateral lean comes back from a held target at the steering
// assist's share of its rate: none for a negative strength.
TEST_F(RiderStepTest, LeanTargetReturnsAtTheAssistsShareOfItsRate)
{
    const struct {
        int mode;
        float strength;
        double after;
    } cases[] = {{0, 1.0f, 0.5 - 2.0 * kDt}, {1, 0.5f, 0.5 - 1.0 * kDt}, {1, -1.0f, 0.5}, {1, 1.0f, 0.5 - 2.0 * kDt}};
    for (const auto& c : cases) {
        ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
        BikeSetAutoRiderLean(id_, 1);
        BikeSetSteerAssist(id_, c.mode, c.strength);
        bike_->rider.leanTarget = 0.5;
        ASSERT_EQ(BikeRiderStep(bike_, kDt), 0);
        EXPECT_NEAR(bike_->rider.leanTarget, c.after, 1e-9) << c.mode << " " << c.strength;
        EXPECT_EQ(bike_->rider.lean, 0.0); // held: the follower stays at 0
    }
}

// A standing rider's automatic pitch: in the air against the bike's pitch,
// on the ground with a wheelie; and standing fully, where the backward range
// is 0, his read-back pitch is all the way back behind the seat.
TEST_F(RiderStepTest, StandingRiderPitchesAgainstJumpsAndWheelies)
{
    const struct {
        float gap;   // of both wheels
        float pitch; // of the bike, nose up, deg
        double sign; // of the pitch target, in units of pitch / 45
    } cases[] = {{1.0f, 9.0f, -1.0}, {0.0f, 9.0f, 1.0}};
    for (const auto& c : cases) {
        ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
        BikeRider& r = bike_->rider;
        r.kind = 1;
        BikeSetAutoRiderLean(id_, 2);
        Mat4 pose = RiderChassisPose(bike_);
        Mat4 turn;
        Mat4FromEuler(&turn, -c.pitch, 0.0f, 0.0f);
        Mat4 pitched;
        Mat4Mul(&pitched, &pose, &turn);
        PoseChassis(pitched);
        const float theta = RiderChassisPitch(RiderChassisPose(bike_));
        r.prevBikePitch = theta; // no pitch rate
        bike_->step.pitch = theta;
        bike_->step.pitchRate = 0.0;
        for (BikeWheelContact& w : bike_->contact) {
            w.probe_hit = 1;
            w.min_gap = c.gap;
        }
        ASSERT_EQ(BikeRiderStep(bike_, kDt), 0);
        EXPECT_EQ(r.airborne, c.gap > 0.5f ? 1 : 0);
        EXPECT_NEAR(r.pitchTarget, c.sign * theta / 45.0, 1e-4) << c.gap;
    }
    BikeRider& r = bike_->rider;
    for (const float z : {-0.1f, 0.1f}) {
        const Mat4 chassis = RiderChassisPose(bike_);
        const Vec3 p = PointFromFrame(chassis, bike_->geometry.riderMass + Vec3{0.0f, 0.2f, z});
        dBodySetPosition(r.body, p.x, p.y, p.z);
        dBodySetRotation(r.body, dBodyGetRotation(bike_->chassis.body));
        r.prevPosition = Vec3{0.0f, 0.2f, z};
        r.legExtension = 0.2;
        ASSERT_EQ(BikeRiderStep(bike_, kDt), 0);
        EXPECT_EQ(r.standRatio, 1.0);
        const double forward = std::atan(0.1 / 0.62) * 57.29578 / 35.0;
        EXPECT_NEAR(r.pitchOut, z < 0.0f ? -1.0 : forward, 1e-4) << z;
    }
}

// With the head below the ground level the head test fires only where it
// finds ground under the head.
TEST_F(RiderStepTest, HeadTestNeedsGroundUnderTheHead)
{
    SurfaceContact ground;
    ASSERT_EQ(PhyGroundContact(bike_->world, 0.0f, 120.0f, 0.0f, 1, &ground), 0);
    for (const float x : {0.0f, 5000.0f}) {
        ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
        Mat4 pose;
        Mat4Identity(&pose);
        pose.m[3] = x, pose.m[7] = ground.height - 1.0f, pose.m[11] = 120.0f;
        PoseChassis(pose);
        const bool crashes = x == 0.0f;
        EXPECT_EQ(BikeRiderStep(bike_, kDt), crashes ? 1 : 0) << x;
        EXPECT_EQ(bike_->rider.fallen, crashes ? 1 : 0) << x;
    }
}

// Teleporting the body sideways with no velocity: one step of 10 kN is a
// spike the 25-step mean forgives; 6 kN held crashes him once the mean
// passes 5 kN, at the 21st step, with no force applied in that step.
TEST_F(RiderStepTest, OneForceSpikeIsHarmlessAHeldOneCrashes)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    Steps(200);
    BikeRider& r = bike_->rider;
    auto pushed = [&](float offset) {
        const Mat4 chassis = RiderChassisPose(bike_);
        const Vec3 p = PointFromFrame(chassis, bike_->geometry.riderMass + Vec3{offset, 0.0f, 0.0f});
        dBodySetPosition(r.body, p.x, p.y, p.z);
        dBodySetRotation(r.body, dBodyGetRotation(bike_->chassis.body));
        r.prevPosition = Vec3{offset, 0.0f, 0.0f};
        dBodySetForce(r.body, 0, 0, 0);
        return BikeRiderStep(bike_, kDt);
    };
    EXPECT_EQ(pushed(0.5f), 0);
    EXPECT_NEAR(r.couplingForce.x, -10000.0f, 1.0f);
    for (int i = 0; i < 30; i++)
        ASSERT_EQ(pushed(0.0f), 0) << i;
    int crashedAt = 0;
    for (int i = 1; i <= 30 && !crashedAt; i++) {
        if (pushed(0.3f) == 1)
            crashedAt = i;
    }
    EXPECT_EQ(crashedAt, 21);
    EXPECT_EQ(r.fallen, 1);
    const Vec3 f = V3(dBodyGetForce(r.body));
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(BikeRiderCrash(bike_), 1);
}

// Lifted 0.1 m off the seat and turned 30 degrees, with springs far stiffer
// than any file should give: each torque stops at 2000, the legs do not
// pull him down, only the stop spring above the standing height does.
TEST_F(RiderStepTest, TorquesAreLimitedAndOnlyTheStopPullsHimDown)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    BikeRider& r = bike_->rider;
    r.params.rotationSpring = 1e6f;
    const Mat4 chassis = RiderChassisPose(bike_);
    Mat4 turn;
    Mat4FromEuler(&turn, 30.0f, -30.0f, 30.0f);
    Mat4 body;
    Mat4Mul(&body, &chassis, &turn);
    dMatrix3 R;
    for (int row = 0; row < 3; row++) {
        for (int k = 0; k < 3; k++)
            R[4 * row + k] = body.m[4 * row + k];
        R[4 * row + 3] = 0;
    }
    const Vec3 p = PointFromFrame(chassis, bike_->geometry.riderMass + Vec3{0.0f, 0.1f, 0.0f});
    dBodySetRotation(r.body, R);
    dBodySetPosition(r.body, p.x, p.y, p.z);
    r.prevPosition = Vec3{0.0f, 0.1f, 0.0f};
    r.legExtension = 0.1;
    dBodySetTorque(r.body, 0, 0, 0);
    ASSERT_EQ(BikeRiderStep(bike_, kDt), 0);
    EXPECT_NEAR(r.couplingForce.y, -1000.0f, 1.0f);
    EXPECT_NEAR(r.standRatio, 0.1 / 0.18, 1e-4);
    Vec3 tau = V3(dBodyGetTorque(r.body));
    Vec3 local = ToFrame(body, tau);
    EXPECT_NEAR(std::fabs(local.x), 2000.0f, 1.0f);
    EXPECT_NEAR(std::fabs(local.y), 2000.0f, 1.0f);
    EXPECT_NEAR(std::fabs(local.z), 2000.0f, 1.0f);
}

// Negative springs from a rider file: the step stays finite.
TEST_F(RiderStepTest, NegativeSpringsKeepTheStepFinite)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    BikeRiderParams& p = bike_->rider.params;
    p.legsSeatSpring = p.legsStandSpring = -720.0f;
    p.rotationSpring = -5.0f;
    Steps(100);
    EXPECT_TRUE(BodyFinite());
    EXPECT_TRUE(std::isfinite(bike_->rider.couplingForce.y));
}

TEST_F(RiderStepTest, FallAnimationFollowsTheLeanSide)
{
    for (const auto& c : {std::pair<double, int>{0.0, 10}, {12.0, 10}, {-0.01, 9}}) {
        ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
        bike_->step.steer.lean = c.first;
        EXPECT_EQ(BikeRiderCrash(bike_), 0);
        EXPECT_EQ(bike_->rider.gestureKind, c.second) << c.first;
        EXPECT_EQ(bike_->rider.gestureTime, 0.0f);
    }
}

// The first fall animation lasts 0.5 s for the seated rider, 1.3 s for the
// standing kinds; a body at rest then goes straight from tumbling to lying.
TEST_F(RiderStepTest, FallAnimationTimingByRiderKind)
{
    for (const auto& c : {std::pair<int, float>{0, 0.5f}, {2, 1.3f}, {5, 0.5f}}) {
        ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
        BikeRider& r = bike_->rider;
        r.kind = c.first;
        ASSERT_EQ(BikeRiderCrash(bike_), 0);
        int steps = 0;
        while (r.gestureKind != 11 && steps < 2000) {
            // Held still where no ground is: nothing but the clock moves.
            dBodySetPosition(r.body, 5000.0f, 0.0f, 120.0f);
            r.fallenPosition = Vec3{5000.0f, 0.0f, 120.0f};
            BikeFallenRiderStep(bike_, kDt);
            steps++;
        }
        EXPECT_NEAR(steps * kDt, c.second, 2.5f * kDt) << c.first;
        BikeFallenRiderStep(bike_, kDt);
        EXPECT_EQ(r.gestureKind, 12);
    }
}

// The demo bike thrown over at 30 m/s on the main straight: the rider comes
// off, the bike's contact mass becomes the chassis, and he tumbles to rest
// on the ground within 10 s. A respawn seats him; one held in mode 2 keeps
// the body still; the next free one has him riding.
TEST_F(RiderStepTest, CrashAtSpeedEndsWithHimLyingStillThenRespawnSeatsHim)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    BikeSetAutoRiderLean(id_, 3);
    Steps(50);
    const dBodyID bodies[] = {bike_->chassis.body,        bike_->steering.body,  bike_->frontSuspension.body,
                              bike_->rearSuspension.body, bike_->wheels[0].body, bike_->wheels[1].body,
                              bike_->rider.body};
    // Thrown up and over: pitched and rolled hard.
    for (dBodyID b : bodies) {
        dBodySetLinearVel(b, 0, 2, 30);
        if (b == bike_->wheels[0].body || b == bike_->wheels[1].body)
            dBodySetAngularVel(b, 100, 0, 4);
        else
            dBodySetAngularVel(b, kThrowPitch, 0, 4);
    }
    BikeRider& r = bike_->rider;
    int crashStep = -1, firstFall = 0;
    bool sawTumble = false, sawLying = false;
    for (int i = 0; i < 5000; i++) {
        PhyWorldStep(1, PhyStepMs());
        if (r.fallen && crashStep < 0) {
            crashStep = i;
            firstFall = r.gestureKind;
            EXPECT_TRUE(dGeomIsEnabled(reinterpret_cast<dGeomID>(r.space)));
            float mass = 0.0f;
            ASSERT_EQ(PhyTagMass(&bike_->chassis.tag, &mass), 0);
            EXPECT_EQ(mass, static_cast<float>(bike_->chassis.mass));
        }
        sawTumble |= r.gestureKind == 11;
        if (r.gestureKind == 12) {
            EXPECT_TRUE(sawTumble);
            sawLying = true;
        }
        ASSERT_TRUE(BodyFinite()) << i;
    }
    ASSERT_GE(crashStep, 0);
    EXPECT_LT(crashStep, 500);
    EXPECT_TRUE(firstFall == 9 || firstFall == 10) << firstFall;
    EXPECT_TRUE(sawLying);
    const Vec3 p = BodyPos();
    EXPECT_LT(Length(V3(dBodyGetLinearVel(r.body))), 0.5f);
    SurfaceContact ground;
    ASSERT_EQ(PhyGroundContact(bike_->world, p.x, p.z, p.y, 1, &ground), 0);
    EXPECT_GT(p.y - ground.height, 0.1f) << "sunk in";
    EXPECT_LT(p.y - ground.height, 0.6f) << "not lying";
    std::printf("crash after %d steps, lying %.2f m above the ground, %.1f m from the crash, fallen %.1f s\n",
                crashStep, p.y - ground.height, Length(p - Origin(r.crashPose)), r.fallenTime);

    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(r.fallen, 0);
    EXPECT_EQ(r.fallenTime, 0.0f);
    EXPECT_EQ(r.gestureKind, 0);
    EXPECT_LT(Length(BodyPos() - SeatPos()), 1e-4f);
    EXPECT_FALSE(dGeomIsEnabled(reinterpret_cast<dGeomID>(r.space)));
    EXPECT_TRUE(dBodyIsEnabled(r.body));

    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 1), 0);
    EXPECT_EQ(r.fallen, 1);
    const Vec3 held = BodyPos();
    Steps(5000);
    EXPECT_FALSE(dBodyIsEnabled(r.body));
    EXPECT_TRUE(BodyFinite());
    EXPECT_EQ(Length(BodyPos() - held), 0.0f);
    EXPECT_EQ(r.gestureKind, 0);

    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    EXPECT_EQ(r.fallen, 0);
    EXPECT_TRUE(dBodyIsEnabled(r.body));
    Steps(500);
    EXPECT_EQ(r.fallen, 0);
    EXPECT_LT(Length(BodyPos() - SeatPos()), 0.02f);
}

// The fallen body's own ground model: sliding at 10 m/s on asphalt the slide
// flag comes at 5 m, on grass the slide goes into the off-track tally; with
// no ground under him (beyond the circuit) only drag acts; at rest nothing.
TEST_F(RiderStepTest, FallenBodySlidesByTheGroundsClassAndOnlyDragsInTheVoid)
{
    auto findClass = [&](int cls, Vec3* at) {
        for (float x = 0.0f; x < 200.0f; x += 0.5f) {
            SurfaceContact g;
            if (PhyGroundContact(bike_->world, x, 120.0f, 0.0f, 1, &g) == 0 && g.cls == cls) {
                *at = Vec3{x, g.height, 120.0f};
                return true;
            }
        }
        return false;
    };
    BikeRider& r = bike_->rider;
    // Holds the body just on the ground, moving along +z at 10 m/s.
    auto slide = [&](Vec3 at, int steps) {
        for (int i = 0; i < steps; i++) {
            const Vec3 p = at + Vec3{0.0f, 0.15f, 10.0f * kDt * static_cast<float>(i)};
            dBodySetPosition(r.body, p.x, p.y, p.z);
            r.fallenPosition = p - Vec3{0.0f, 0.0f, 10.0f * kDt};
            dBodySetForce(r.body, 0, 0, 0);
            dBodySetTorque(r.body, 0, 0, 0);
            BikeFallenRiderStep(bike_, kDt);
        }
    };
    Vec3 asphalt, grass;
    ASSERT_TRUE(findClass(0, &asphalt));
    ASSERT_TRUE(findClass(4, &grass));

    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(BikeRiderCrash(bike_), 0);
    slide(asphalt, 240);
    EXPECT_EQ(r.groundTouch, 1);
    EXPECT_EQ(r.slideFlag, 0);
    slide(asphalt + Vec3{0.0f, 0.0f, 4.8f}, 12);
    EXPECT_EQ(r.slideFlag, 1);
    EXPECT_EQ(r.offTrackDistance, 0.0);

    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    ASSERT_EQ(BikeRiderCrash(bike_), 0);
    slide(grass, 250);
    EXPECT_EQ(r.slideFlag, 0);
    EXPECT_NEAR(r.offTrackDistance, 0.05 * 10.0 * 0.5, 1e-3);

    // Beyond the ground: drag alone, against the motion.
    slide(Vec3{5000.0f, 0.0f, 120.0f}, 1);
    const Vec3 f = V3(dBodyGetForce(r.body));
    EXPECT_NEAR(f.z, -0.5f * 100.0f, 0.5f);
    EXPECT_NEAR(f.x, 0.0f, 1e-3f);
    EXPECT_NEAR(f.y, 0.0f, 1e-3f);
    EXPECT_EQ(Length(V3(dBodyGetTorque(r.body))), 0.0f);

    // At rest on the ground: the normal force alone, no friction or drag.
    const Vec3 still = grass + Vec3{0.0f, 0.15f, 0.0f};
    dBodySetPosition(r.body, still.x, still.y, still.z);
    r.fallenPosition = still;
    r.groundDepth = -0.05f;
    dBodySetForce(r.body, 0, 0, 0);
    BikeFallenRiderStep(bike_, kDt);
    const Vec3 n = V3(dBodyGetForce(r.body));
    const Vec3 up = {r.groundRecord.normal[0], r.groundRecord.normal[1], r.groundRecord.normal[2]};
    EXPECT_TRUE(std::isfinite(n.x + n.y + n.z));
    EXPECT_GT(Dot(n, up), 3000.0f);
    EXPECT_LT(Length(Cross(n, up)), 1e-3f * Length(n));
}

} // namespace
