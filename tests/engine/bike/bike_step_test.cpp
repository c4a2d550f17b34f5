// The bike's step on the demo circuit: a held bike settling on its tyres,
// the latch and shift events, the standstill hold, brake help, a bike in the
// air touching down, a dropped bike staying finite, a stopped bike, and the
// suspension's stroke and sag on flat ground.
#include "engine/bike/bike_step.h"

#include "engine/bike/bike_create.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/bike_wheel.h"
#include "engine/bike/linkage.h"
#include "engine/vehicles/tyre_model.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class BikeStepTest : public DemoBikeTest {
protected:
    void Steps(int n) { PhyWorldStep(1, n * PhyStepMs()); }

    std::vector<dBodyID> Bodies() const
    {
        std::vector<dBodyID> out;
        for (dBodyID b : {bike_->chassis.body, bike_->steering.body, bike_->frontSuspension.body,
                          bike_->rearSuspension.body, bike_->wheels[0].body, bike_->wheels[1].body, bike_->rider.body})
            if (b)
                out.push_back(b);
        return out;
    }

    // Turns every body of the bike about the chassis' forward axis by roll
    // degrees and lifts it by lift metres.
    void TurnBike(float roll, float lift)
    {
        const Mat4 chassis = BodyPose(bike_->chassis.body);
        Mat4 turn;
        Mat4Identity(&turn);
        Mat4RotateZ(&turn, roll);
        Mat4 inv;
        Mat4InverseRigid(&inv, &chassis);
        Mat4 a, t;
        Mat4Mul(&a, &turn, &inv);
        Mat4Mul(&t, &chassis, &a);
        t.m[7] += lift;
        for (dBodyID b : Bodies()) {
            const Mat4 m = BodyPose(b);
            Mat4 moved;
            Mat4Mul(&moved, &t, &m);
            PhySetBodyPose(b, &moved, nullptr);
            dBodySetLinearVel(b, 0, 0, 0);
            dBodySetAngularVel(b, 0, 0, 0);
        }
    }

    static Mat4 BodyPose(dBodyID b)
    {
        Mat4 m;
        PhyGetBodyMatrix(b, &m, nullptr);
        return m;
    }

    bool AllFinite() const
    {
        for (dBodyID b : Bodies()) {
            const dReal* p = dBodyGetPosition(b);
            const dReal* v = dBodyGetLinearVel(b);
            for (int k = 0; k < 3; k++) {
                if (!std::isfinite(p[k]) || !std::isfinite(v[k]))
                    return false;
            }
        }
        for (const BikeWheelContact& c : bike_->contact) {
            if (!std::isfinite(c.radial_force) || !std::isfinite(c.Fx) || !std::isfinite(c.Fy))
                return false;
        }
        return std::isfinite(bike_->derived.speed);
    }
};

// Held on the start straight: both tyres carry the weight of bike, fuel and
// rider, split as the mass centre stands over the wheelbase, and the bike
// stays upright and still.
TEST_F(BikeStepTest, HeldBikeSettlesOnItsTyresAndStaysUpright)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    Steps(3000);
    const BikeStepState& s = bike_->step;
    ASSERT_EQ(bike_->contact[0].in_contact, 1);
    ASSERT_EQ(bike_->contact[1].in_contact, 1);
    ASSERT_EQ(s.massCentreValid, 1);
    const float weight = (s.bikeMass + static_cast<float>(bike_->rider.bodyMass)) * 9.81f;
    const float front = bike_->contact[0].radial_force, rear = bike_->contact[1].radial_force;
    EXPECT_NEAR((front + rear) / weight, 1.0f, 0.02f);
    EXPECT_NEAR(front / (front + rear), s.frontShare, 0.02f);
    Steps(2000);
    EXPECT_TRUE(AllFinite());
    EXPECT_LT(std::fabs(s.leanVertical), 3.0);
    EXPECT_LT(bike_->derived.speed, 0.05);
    EXPECT_NEAR(s.origin.x, bike_->run.holdAnchor.x, 0.02f);
    EXPECT_NEAR(s.origin.z, bike_->run.holdAnchor.z, 0.02f);
}

// The pre-step keeps one read of the chassis pose for its parts; outside it
// the pose is the body's own, read anew: a bike moved after a step is seen
// where it stands now.
TEST_F(BikeStepTest, ChassisPoseOutsideThePreStepIsReadFromTheBody)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    Steps(10);
    TurnBike(20.0f, 0.5f);
    Mat4 want;
    PhyGetBodyMatrix(bike_->chassis.body, &want, &bike_->massState.chassisCentre);
    const Mat4 got = BikeChassisPoseAt(bike_, &bike_->massState.chassisCentre);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(want)), 0);
}

TEST_F(BikeStepTest, StoppedBikeChangesNothing)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    Steps(10);
    bike_->running = 0;
    const BikeStepState step = bike_->step;
    BikeWheelContact contact[2];
    std::memcpy(contact, bike_->contact, sizeof(contact));
    const float clock = bike_->clock;
    bike_->inputs.shiftRequest = 1;
    EXPECT_EQ(BikePreStep(bike_, 0.002f), 1);
    EXPECT_EQ(BikePostStep(bike_, 0.002f), 1);
    EXPECT_EQ(bike_->clock, clock);
    EXPECT_EQ(bike_->inputs.shiftRequest, 1);
    EXPECT_EQ(std::memcmp(&step, &bike_->step, sizeof(step)), 0);
    EXPECT_EQ(std::memcmp(contact, bike_->contact, sizeof(contact)), 0);
}

// A held preload gives one event, a release and a new press another; a
// request is consumed by the step.
TEST_F(BikeStepTest, ShiftEventsFromRequestsAndPreload)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    const struct {
        int request, preload;
        int isNew, direction, fromPreload;
    } steps[] = {
        {0, 1, 1, 1, 1}, {0, 1, 0, 1, 1},   {0, 1, 0, 1, 1},   {0, 0, 0, 0, 0},
        {0, 1, 1, 1, 1}, {0, -1, 1, -1, 1}, {-1, 0, 1, -1, 0}, {0, 0, 0, 0, 0},
    };
    for (const auto& c : steps) {
        bike_->inputs.shiftRequest = c.request;
        bike_->inputs.shiftPreload = c.preload;
        ASSERT_EQ(BikePreStep(bike_, 0.002f), 0);
        EXPECT_EQ(bike_->step.shiftNew, c.isNew);
        EXPECT_EQ(bike_->step.shiftDirection, c.direction);
        EXPECT_EQ(bike_->step.shiftFromPreload, c.fromPreload);
        EXPECT_EQ(bike_->inputs.shiftRequest, 0);
    }
}

TEST_F(BikeStepTest, FallenRiderLatchesNothing)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    BikeInputs& in = bike_->inputs;
    in.leanInput = in.throttleInput = in.frontBrakeInput = in.rearBrakeInput = in.clutchInput = 1.0;
    in.riderLateralInput = in.riderForeAftInput = 1.0;
    in.shiftPreload = 1;
    bike_->rider.fallen = 1;
    ASSERT_EQ(BikePreStep(bike_, 0.002f), 0);
    const BikeStepState& s = bike_->step;
    for (double v : {s.lean, s.throttle, s.frontBrake, s.rearBrake, s.clutch, s.riderLateral, s.riderForeAft})
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(s.shiftNew, 0);
    EXPECT_EQ(s.standstill, 0);
}

// A free bike at a standstill engages the hold and is pulled back to where
// it engaged; in gear, opening the throttle to 0.1 releases it (in neutral
// the throttle drives nothing).
TEST_F(BikeStepTest, StandstillHoldEngagesPullsBackAndReleases)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    Steps(100);
    const BikeStepState& s = bike_->step;
    ASSERT_EQ(s.standstill, 1);
    ASSERT_EQ(s.holdValid, 1);
    const Vec3 hold = s.holdPoint;
    // Nudged forward at 0.4 m/s: still engaged, and back near the point.
    for (dBodyID b : Bodies()) {
        const dReal* v = dBodyGetLinearVel(b);
        dBodySetLinearVel(b, v[0], v[1], v[2] + 0.4f);
    }
    Steps(2);
    EXPECT_EQ(s.standstill, 1);
    Steps(300);
    EXPECT_NEAR(s.origin.z, hold.z, 0.02f);
    EXPECT_NEAR(s.origin.x, hold.x, 0.02f);
    bike_->inputs.throttleInput = 0.1;
    Steps(1);
    EXPECT_EQ(s.standstill, 1);
    bike_->drive.gearbox.gear = 1;
    Steps(1);
    EXPECT_EQ(s.standstill, 0);
    EXPECT_EQ(s.holdValid, 0);
}

// At 9 m/s with all the load on the front the stoppie limit shuts the front
// brake's ceiling, which sinks at a fifth of the rate.
TEST_F(BikeStepTest, BrakeHelpLowersTheFrontCeilingOnAStoppie)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    bike_->aids.brakeHelp = 1;
    bike_->aids.brakeHelpSpeed = 8.0f;
    bike_->aids.brakeHelpRate = 6.0f;
    bike_->step.frontCeiling = bike_->step.rearCeiling = 1.0;
    bike_->inputs.frontBrakeInput = 1.0;
    bike_->derived.speed = 9.0;
    bike_->contact[0].radial_force = 2000.0f;
    bike_->contact[1].radial_force = 0.0f;
    ASSERT_EQ(BikePreStep(bike_, 0.002f), 0);
    EXPECT_NEAR(bike_->step.frontCeiling, 1.0 - 1.2 * 0.002, 1e-9);
    EXPECT_NEAR(bike_->step.frontBrake, bike_->step.frontCeiling, 1e-12);
}

TEST(BikeOffTrack, CountsLooseGroundByClass)
{
    LocalBike* bike = static_cast<LocalBike*>(std::calloc(1, sizeof(LocalBike)));
    const struct {
        int cls;
        bool counts;
    } cases[] = {{0, false}, {3, false}, {4, true},  {5, false},  {7, true},
                 {9, false}, {10, true}, {11, true}, {12, false}, {14, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        bike->derived.offTrackDirt = 0.0;
        bike->derived.speed = 20.0;
        bike->contact[1].in_contact = 1;
        bike->contact[1].surface_class = c.cls;
        BikeOffTrackAdd(bike, 0.5f);
        EXPECT_EQ(bike->derived.offTrackDirt, c.counts ? 0.5 * 20.0 * 0.0001 : 0.0);
        // Without a contact patch nothing counts.
        bike->contact[1].in_contact = 0;
        BikeOffTrackAdd(bike, 0.5f);
        EXPECT_EQ(bike->derived.offTrackDirt, c.counts ? 0.5 * 20.0 * 0.0001 : 0.0);
    }
    std::free(bike);
}

// In the air: no load, no slip, but the grip coefficients of the last
// ground stay (the lean target rides on the rear's: a wheel that skipped
// would snap it upright); the touchdown step loads the tyre but its forces
// start only on the step after.
TEST_F(BikeStepTest, WheelInTheAirAndTouchdown)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    Steps(500);
    float grip[2][2];
    for (int i = 0; i < 2; i++) {
        grip[i][0] = bike_->contact[i].mu_x, grip[i][1] = bike_->contact[i].mu_y;
        EXPECT_GT(grip[i][1], 0.5f);
    }
    TurnBike(0.0f, 0.3f);
    Steps(1);
    for (int i = 0; i < 2; i++) {
        const BikeWheelContact& c = bike_->contact[i];
        EXPECT_EQ(c.mu_x, grip[i][0]);
        EXPECT_EQ(c.mu_y, grip[i][1]);
        EXPECT_EQ(c.in_contact, 0);
        EXPECT_EQ(c.radial_force, 0.0f);
        EXPECT_EQ(c.relax_long, 0.0f);
        EXPECT_EQ(c.relax_lat, 0.0f);
        EXPECT_EQ(c.Fx, 0.0f);
        EXPECT_GT(c.min_gap, 0.2f);
    }
    EXPECT_EQ(BikeTyreContact(bike_, 0, 0.002f), 1);
    int touched = 0;
    for (int n = 0; n < 400 && !touched; n++) {
        Steps(1);
        touched = bike_->contact[1].in_contact;
    }
    ASSERT_EQ(touched, 1);
    const BikeWheelContact& r = bike_->contact[1];
    EXPECT_EQ(r.was_in_contact, 0);
    EXPECT_GT(r.radial_force, 0.0f);
    EXPECT_EQ(r.Fx, 0.0f);
    EXPECT_EQ(r.Fy, 0.0f);
    Steps(1);
    EXPECT_EQ(r.was_in_contact, 1);
    EXPECT_NE(r.Fx, 0.0f);
}

// Dropped on its side or upside down, the bike steps on with finite state.
TEST_F(BikeStepTest, DroppedBikeStaysFinite)
{
    for (float roll : {90.0f, 180.0f}) {
        SCOPED_TRACE(roll);
        ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
        TurnBike(roll, 1.0f);
        Steps(2500);
        EXPECT_TRUE(AllFinite());
    }
}

// A motion slot of an unknown kind has no ring: the post-step passes it by.
TEST_F(BikeStepTest, MotionSlotsSampleTheirKind)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    Vec3 ring[4] = {};
    MotionHistory& good = bike_->motion[0];
    MotionHistory& odd = bike_->motion[1];
    good = MotionHistory{1, 1, 4, 1, 0, ring, {}};
    odd = MotionHistory{1, 7, 4, 1, 0, nullptr, {}};
    bike_->lastHundredths = 0; // no tick is reported here: every step samples
    Steps(50);
    EXPECT_GT(good.written, 0);
    EXPECT_NEAR(good.mean.y, 1.0f, 0.01f);
    EXPECT_EQ(odd.written, 0);
    good = MotionHistory{};
    odd = MotionHistory{};
}

// Held on trackgen's gravel patch: both tyres sink into the soft layer, which
// never gives more than its depth limit, and the bike stays finite.
TEST_F(BikeStepTest, GravelTakesTheTyresNoDeeperThanItsLayer)
{
    const std::string patch = std::string(MORVALE_BINARY_DIR "/testdata/gravel_patch.trh");
    ASSERT_EQ(PhyWorldLoadTrack(1, patch.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1),
              0);
    ASSERT_EQ(BikeRespawnHeld(id_, 12.0f, 9.5f, 0.0f, 2.0f, 0), 0);
    Steps(1500);
    for (const BikeWheelContact& c : bike_->contact) {
        EXPECT_EQ(c.surface_class, 12);
        EXPECT_EQ(c.in_contact, 1);
        EXPECT_EQ(c.soft_contact, 1);
        EXPECT_LT(c.soft_deflection, 0.0f);
        EXPECT_GE(c.soft_deflection, -0.06f);
        EXPECT_GT(c.radial_force, 0.0f);
    }
    EXPECT_TRUE(AllFinite());
}

// The low-speed terms of the slip: at full strength (1 + cos 0 = 2) at a
// standstill, gone at 2.5 m/s, leaving the relaxation alone.
TEST_F(BikeStepTest, LowSpeedSlipTermsFadeOutBy2Point5)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    Steps(1500);
    BikeWheelContact& c = bike_->contact[1];
    ASSERT_EQ(c.in_contact, 1);
    const float dt = 0.002f;
    const Vec3 n = c.contact_normal, a = Col(c.tyre_frame, 2);
    const Vec3 l = Unit(Cross(n, a), Col(c.tyre_frame, 0));
    const Vec3 f = Unit(Cross(l, n), a);
    BikeTyreSlip slip = {};
    slip.Fz = c.radial_force;
    BikeTyreCoeffsOut k = {};
    VehBikeTyreCoeffs(&bike_->wheels[1].tyre->mf, &slip, &k);
    for (float vx : {0.0f, 2.5f}) {
        SCOPED_TRACE(vx);
        c.was_in_contact = c.in_contact = 1;
        c.relax_long = c.relax_lat = 0.0f;
        c.prev_tread_bottom = c.tread_bottom - f * (vx * dt) - l * (0.01f * dt);
        ASSERT_EQ(BikeTyreContact(bike_, 1, dt), 0);
        const float sx = c.rolling_speed - vx;
        const float relax = (-sx) * dt;
        const float low = vx == 0.0f ? 2.0f * 500.0f : 0.0f;
        EXPECT_NEAR(c.kappa, -relax / 0.15f + low / k.long_slope * sx, 1e-4f);
        const float t = -0.01f * dt / 0.15f - low / k.lat_slope * 0.01f;
        EXPECT_NEAR(c.alpha_deg, std::atan(t) * 57.29578f, 1e-3f);
    }
}

// A hot tyre sliding on a cold, soaked track loses more heat to the water
// than it makes (here it makes none): the tread cools and keeps its wear.
TEST_F(BikeStepTest, WetCoolingLeavesTheWear)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    Steps(1500);
    BikeWheelContact& c = bike_->contact[1];
    ASSERT_EQ(c.in_contact, 1);
    BikeWheel& w = bike_->wheels[1];
    for (int k = 0; k < w.tyre->compoundCount; k++) {
        TyreCompound& comp = w.tyre->compounds[k];
        comp.heatingFactorLong = comp.heatingFactorLat = comp.heatingFactorRoll = 0.0;
    }
    TyreSet& set = w.tyreSets[w.tyreSetCurrent];
    bike_->world->weather.trackTemperature = 5.0f;
    const float dt = 0.002f;
    const Vec3 n = c.contact_normal, a = Col(c.tyre_frame, 2);
    const Vec3 f = Unit(Cross(Unit(Cross(n, a), Col(c.tyre_frame, 0)), n), a);
    for (double& t : set.zone_temperature)
        t = 110.0;
    for (double& x : set.zone_wear)
        x = 0.3;
    c.was_in_contact = c.in_contact = 1;
    c.relax_long = c.relax_lat = 0.0f;
    c.wetness = 1.0f;
    c.prev_tread_bottom = c.tread_bottom - f * (20.0f * dt);
    ASSERT_EQ(BikeTyreContact(bike_, 1, dt), 0);
    EXPECT_LT(set.zone_temperature[1], 110.0);
    for (double x : set.zone_wear)
        EXPECT_GE(x, 0.3);
}

// The soft layer never gives more than its depth limit; the base and the
// tyre take the rest.
TEST(BikeSoftGround, LayerStopsAtItsDepthLimit)
{
    const struct {
        int cls;
        float k, d;
    } table[] = {{4, 12000, 0.05f},  {5, 7000, 0.0857143f},   {7, 12000, 0.05f}, {9, 18000, 0.0333333f},
                 {10, 10000, 0.06f}, {11, 18000, 0.0333333f}, {12, 10000, 0.06f}};
    for (const auto& c : table) {
        SCOPED_TRACE(c.cls);
        float k, d;
        ASSERT_EQ(BikeSoftGround(c.cls, &k, &d), 1);
        EXPECT_EQ(k, c.k);
        EXPECT_EQ(d, c.d);
        float X, s, b;
        BikeSoftSplit(-0.5f, k, d, 150000.0f, &X, &s, &b);
        EXPECT_FLOAT_EQ(s, -d);
        EXPECT_LT(b, 0.0f);
        BikeSoftSplit(-0.001f, k, d, 150000.0f, &X, &s, &b);
        EXPECT_GT(s, -d);
        EXPECT_FLOAT_EQ(X, s + b);
    }
    for (int hard : {0, 1, 2, 3, 6, 8, 13, 14, -1}) {
        float k = 1, d = 1;
        EXPECT_EQ(BikeSoftGround(hard, &k, &d), 0);
        EXPECT_EQ(k, 0.0f);
    }
}

float BodyMass(dBodyID b)
{
    dMass m;
    dBodyGetMass(b, &m);
    return static_cast<float>(m.mass);
}

Vec3 BodyPoint(dBodyID b)
{
    const dReal* p = dBodyGetPosition(b);
    return Vec3{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
}

// Distance of p from the pivot across the ground normal n: the lever of a
// force along n.
float Lever(const Vec3& p, const Vec3& pivot, const Vec3& n)
{
    Vec3 d = {p.x - pivot.x, p.y - pivot.y, p.z - pivot.z};
    const float along = d.x * n.x + d.y * n.y + d.z * n.z;
    d = Vec3{d.x - along * n.x, d.y - along * n.y, d.z - along * n.z};
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The spring length in 0..hi where the falling force(x) meets the load.
template <class F> float Solve(float hi, float load, F force)
{
    float lo = 0.0f;
    for (int i = 0; i < 60; i++) {
        const float mid = 0.5f * (lo + hi);
        (force(mid) > load ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
}

// The swingarm's stops run from the placed, topped-out pose to the bottom of
// the stroke, so a held bike's rear sinks into its travel like the front.
TEST_F(BikeStepTest, SwingarmStopsSpanTheRearStroke)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    const BikeRearSuspensionSetup& r = bike_->setupValues.rear;
    float top = 0.0f, bottom = 0.0f;
    ASSERT_EQ(VehLinkageSolve(&bike_->geometry, r.pivotFraction, r.preload + r.rideHeight + bike_->geometry.rearLength,
                              r.rodLength, &top),
              0);
    ASSERT_EQ(VehLinkageSolve(&bike_->geometry, r.pivotFraction, r.preload + r.rideHeight, r.rodLength, &bottom), 0);
    const float lo = static_cast<float>(dJointGetAMotorParam(bike_->rearSuspension.pivotMotor, dParamLoStop));
    const float hi = static_cast<float>(dJointGetAMotorParam(bike_->rearSuspension.pivotMotor, dParamHiStop));
    // The placed pose sits at the static travel, the stroke less the preload.
    float placed = 0.0f;
    ASSERT_EQ(VehLinkageSolve(&bike_->geometry, r.pivotFraction,
                              r.preload + r.rideHeight + bike_->setupValues.rearStaticTravel, r.rodLength, &placed),
              0);
    EXPECT_GT(std::fabs(top - bottom), 5.0f); // the demo's shock turns the swingarm several degrees
    EXPECT_NEAR((hi - lo) * MTH_RAD_TO_DEG, std::fabs(placed - bottom), 0.01);

    Steps(3000);
    ASSERT_EQ(bike_->contact[1].in_contact, 1);
    const float sag = bike_->setupValues.rearStaticTravel - bike_->rearState.x;
    EXPECT_GT(sag, 0.005f);
    const float angle = static_cast<float>(dJointGetAMotorAngle(bike_->rearSuspension.pivotMotor, 0));
    EXPECT_GT(angle, lo + 0.001f);
    EXPECT_LT(angle, hi - 0.001f);
}

// On the flat start straight the held bike's sag is what the springs,
// preloads and motion ratio give for the static load on each wheel: the
// weight of bike and rider split at the mass centre, less what rides below
// the springs. Tolerance: 1.5 mm of spring length, a few per cent of the
// load.
TEST_F(BikeStepTest, SagFollowsSpringsPreloadsAndMotionRatio)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    Steps(3000);
    const BikeStepState& s = bike_->step;
    ASSERT_EQ(s.massCentreValid, 1);
    for (const BikeWheelContact& c : bike_->contact) {
        ASSERT_EQ(c.in_contact, 1);
        ASSERT_GT(c.ground_normal.y, 0.9995f); // flat: within 2 degrees
    }
    const float g = 9.81f;
    const float weight = (s.bikeMass + static_cast<float>(bike_->rider.bodyMass)) * g;
    const float frontLoad = weight * s.frontShare, rearLoad = weight - frontLoad;

    // Front: the load less the fork slider and wheel, along the fork tube.
    const BikeFrontSuspension& fd = bike_->frontSuspension;
    const BikeFrontSuspensionSetup& f = bike_->setupValues.front;
    const float S = bike_->geometry.frontLength;
    const Mat4 steer = BodyPose(bike_->steering.body);
    const Vec3& n0 = bike_->contact[0].ground_normal;
    const float cosRake = std::fabs(steer.m[1] * n0.x + steer.m[5] * n0.y + steer.m[9] * n0.z);
    const float axial =
        (frontLoad - (BodyMass(fd.body) + BodyMass(bike_->wheels[0].body)) * g) * cosRake / (fd.monoShock ? 1 : 2);
    const float A = static_cast<float>(fd.area), V0 = f.airVolume;
    const float xf = Solve(S, axial, [&](float x) {
        float air = 0.0f;
        if (V0 > 1e-5f) {
            const float V = std::fmax(V0 - std::fmax((S - f.preload - x) * A, 0.0f), V0 / 20.0f);
            air = std::pow(V0 / V - 1.0f, 1.4f) * A * static_cast<float>(fd.airPressure) * 1000.0f;
        }
        return (S - x) * f.springRate + air;
    });
    EXPECT_NEAR(bike_->frontState.x, xf, 0.0015f);
    EXPECT_GT(bike_->frontState.travel, 0.01f);

    // Rear: moments about the swingarm pivot of the rear load, the wheel's
    // and swingarm's weights, and the shock through the motion ratio.
    const BikeRearSuspension& rd = bike_->rearSuspension;
    const BikeRearSuspensionSetup& r = bike_->setupValues.rear;
    const float R = bike_->geometry.rearLength;
    dVector3 a;
    dJointGetBallAnchor(rd.pivotJoint, a);
    const Vec3 pivot = {static_cast<float>(a[0]), static_cast<float>(a[1]), static_cast<float>(a[2])};
    const Vec3& n1 = bike_->contact[1].ground_normal;
    const float moment =
        (rearLoad - BodyMass(bike_->wheels[1].body) * g) * Lever(BodyPoint(bike_->wheels[1].body), pivot, n1) -
        BodyMass(rd.body) * g * Lever(BodyPoint(rd.body), pivot, n1);
    const float xr = Solve(R, 0.0f, [&](float x) {
        const float shock = (R - x) * r.springRate * (rd.twinShock ? 2.0f : 1.0f);
        return shock * r.swingarmLength / BikeLinkageRatioAt(r.ratio, 1.0f - x / R) - moment;
    });
    ASSERT_GT(xr, r.bumpStopLength); // clear of the bump rubber: springs alone
    EXPECT_NEAR(bike_->rearState.x, xr, 0.0015f);
}

} // namespace
