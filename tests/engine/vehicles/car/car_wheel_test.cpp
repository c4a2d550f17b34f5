// The demo car's wheels on the ground: loads and tread thirds at rest on the
// flat, a lifted wheel cooling to the air, the brakes' split, dead zones and
// handbrake, the slips of a free-rolling and of a standing wheel, the
// pick-ups and their grip, and on Morvale Park grass giving way and a wet
// road taking no rubber.
#include "tests/engine/vehicles/car/car_step_fixture.h"

#include "tests/engine/vehicles/car/car_alloc_count.h"

#include "engine/physics/surface_layers.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_load.h"
#include "engine/core/vec_ops.h"

#include <algorithm>

namespace {

class CarWheelTest : public CarStepTest {
protected:
    void SetUp() override
    {
        CarStepTest::SetUp();
        Create();
    }
};

TEST_F(CarWheelTest, AtRestOnTheFlatTheLoadsCarryTheCar)
{
    FlatGround();
    Pose(Level(0.0f, 0.0f, 0.0f));
    Step(1500);
    float sum = 0.0f;
    const int n = 250;
    for (int i = 0; i < n; i++) {
        Step();
        sum += LoadSum() / n;
    }
    const float weight = TotalMass() * 9.81f;
    EXPECT_NEAR(sum, weight, 0.01f * weight);
    EXPECT_NEAR(car_->wheels[0].load, car_->wheels[1].load, 0.02f * weight);
    EXPECT_NEAR(car_->wheels[2].load, car_->wheels[3].load, 0.02f * weight);
    for (int w = 0; w < 4; w++) {
        SCOPED_TRACE(w);
        const CarWheel& wh = car_->wheels[w];
        EXPECT_EQ(wh.contact, 1);
        EXPECT_EQ(wh.sink, 0.0f); // asphalt does not give way
        for (float s : wh.shares)
            EXPECT_NEAR(s, 1.0f / 3.0f, 0.01f);
        EXPECT_NEAR(wh.loadedRadius, wh.effectiveRadius + wh.penetration, 1e-6f);
        EXPECT_TRUE(std::isfinite(wh.slips.fx) && std::isfinite(wh.slips.fy));
    }
    const dReal* v = dBodyGetLinearVel(car_->chassisBody);
    EXPECT_LT(std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]), 0.01);
    // The ground plane lies under the car, its heights counting upward.
    ASSERT_EQ(car_->groundPlaneValid, 1);
    const Vec3 above = PointFromFrame(car_->chassisPose, {0.0f, 0.3f, 0.0f});
    EXPECT_GT(MthPlaneDistance(&above, &car_->groundPlane), 0.2f);
}

// Pressures in a table: the pedal's dead zone holds only the undriven
// (front) wheels, the bias splits the pedal, the handbrake reaches only the
// rear, and a dead zone of the whole travel never brakes.
TEST_F(CarWheelTest, BrakeSplitDeadZonesAndHandbrake)
{
    FlatGround();
    Pose(Level(0.0f, 1.0f, 0.0f)); // in the air: brakes act all the same
    CarBrakeData& b = car_->brakes;
    b.biasValue = 0.6f;
    b.leverageCurrent = 0;
    b.leverages[0].ratio = 1.0;
    b.pressureFactor = 1000.0f;
    b.handbrakeFactor = 500.0f;
    b.handbrake.valid = 1;
    b.handbrake.leverageRatio = 2.0f;
    ASSERT_EQ(CarWheelDriven(car_, 0), 0);
    ASSERT_EQ(CarWheelDriven(car_, 2), 1);
    const struct {
        const char* what;
        float deadZone, handDeadZone, brake, handbrake;
        float front, rear; // pressures
    } cases[] = {
        {"pedal inside its dead zone", 0.1f, 0.1f, 0.05f, 0.0f, 0.0f, 0.4f * 0.05f * 1000.0f},
        {"bias split past the dead zone", 0.1f, 0.1f, 0.55f, 0.0f, 0.5f * 0.6f * 1000.0f, 0.4f * 0.55f * 1000.0f},
        {"no dead zone", 0.0f, 0.1f, 0.5f, 0.0f, 0.6f * 0.5f * 1000.0f, 0.4f * 0.5f * 1000.0f},
        {"handbrake on the rear only", 0.1f, 0.1f, 0.0f, 0.6f, 0.0f, 0.6f * 500.0f},
        {"a dead zone of the whole travel", 1.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.4f * 1000.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        b.deadZone = c.deadZone;
        b.handbrake.deadZone = c.handDeadZone;
        car_->drive.inputs.brake = c.brake;
        car_->drive.inputs.handbrake = c.handbrake;
        for (int w = 0; w < 4; w++) {
            SCOPED_TRACE(w);
            CarWheelStep(car_, w, kDt);
            const CarWheel& wh = car_->wheels[w];
            EXPECT_NEAR(wh.brakePressure, w < 2 ? c.front : c.rear, 1e-3f);
            EXPECT_FLOAT_EQ(wh.brakeTorque, wh.brakePressure * wh.brakePressureToTorque);
            if (w < 2) {
                // Undriven wheels hold through their joint's motor.
                EXPECT_NEAR(dJointGetHingeParam(wh.joint, dParamFMax), wh.friction + wh.brakeTorque, 1e-3f);
                EXPECT_EQ(dJointGetHingeParam(wh.joint, dParamVel), 0.0f);
            } else {
                EXPECT_FLOAT_EQ(car_->drive.wheels[w].brakeTorque, wh.brakeTorque);
            }
        }
    }
}

// Off the ground a wheel takes no load and no tyre force; its tread cools
// toward the air, faster at speed, and its core with it.
TEST_F(CarWheelTest, ALiftedWheelCoolsToTheAir)
{
    FlatGround();
    Pose(Level(0.0f, 1.0f, 0.0f));
    PhyWorldGet(1)->weather.airTemperature = 10.0f;
    const double start = CarWheelRecord(car_, 0)->temperature[1];
    ASSERT_GT(start, 40.0);
    car_->wheelOut.longForce[0] = Vec3{1.0f, 2.0f, 3.0f};
    for (int i = 0; i < 500; i++)
        CarWheelStep(car_, 0, kDt);
    const CarWheel& wh = car_->wheels[0];
    EXPECT_EQ(wh.contact, 0);
    EXPECT_EQ(wh.load, 0.0f);
    EXPECT_EQ(wh.slips.fx, 0.0f);
    EXPECT_EQ(car_->wheelOut.longForce[0].z, 0.0f);
    EXPECT_FLOAT_EQ(wh.loadedRadius, wh.effectiveRadius);
    const double still = CarWheelRecord(car_, 0)->temperature[1];
    EXPECT_LT(still, start);
    EXPECT_GT(still, 10.0);
    EXPECT_GT(wh.core, 20.0);
    // The same second at 30 m/s takes more heat.
    Pose(Level(0.0f, 1.0f, 0.0f));
    dBodySetLinearVel(car_->chassisBody, 0, 0, 30);
    for (int i = 0; i < 500; i++)
        CarWheelStep(car_, 0, kDt);
    EXPECT_LT(CarWheelRecord(car_, 0)->temperature[1], still);
    // The pressure follows the core.
    EXPECT_GT(wh.pressure, wh.coldPressure);
}

// Rolling freely the slip ratio settles at (vr - vz) / |vz|; standing on the
// ground a turning wheel's slip comes from the low-speed term, which is 0
// when the wheel and the ground agree.
TEST_F(CarWheelTest, FreeRollingAndStandingSlips)
{
    FlatGround();
    Pose(Level(0.0f, 0.0f, 0.0f));
    Step(500);
    const CarWheel& front = car_->wheels[0];
    ASSERT_EQ(front.contact, 1);
    EXPECT_NEAR(front.slips.kappa, 0.0f, 1e-4f);
    // A front wheel turned at 1 rad/s under the standing car.
    CarWheel& w0 = car_->wheels[0];
    const Vec3 x = Col(w0.frame, 0);
    dBodySetAngularVel(w0.body, x.x, x.y, x.z);
    Steps();
    CarTyreCoeffsOut co;
    CarTyreSlip in = {};
    in.gamma = w0.camber * MTH_DEG_TO_RAD_F;
    in.Fz = w0.load;
    VehTyreCoeffs(&w0.tyre.mf, &in, &co);
    // Besides the low-speed term only the one step of deflection the wheel's
    // turning made, over the relaxation length of a tyre at rest.
    const float lowSpeed = 2.0f * 1000.0f / co.long_slope * (w0.rollingSpeed - w0.contactSpeed);
    const float length = std::max(0.08f, 0.2f * w0.tyre.mf.R0 / 0.3f);
    const float relaxed = static_cast<float>(-w0.slips.longDeflection / length);
    EXPECT_NEAR(w0.slips.kappa, lowSpeed + relaxed, 0.05f * std::fabs(relaxed) + 1e-5f);
    EXPECT_GT(std::fabs(lowSpeed), std::fabs(relaxed));
    EXPECT_GT(w0.slips.kappa, 0.0f);

    Pose(Level(0.0f, 0.0f, 0.0f));
    Step(250);
    Launch(Vec3{0.0f, 0.0f, 20.0f});
    Step(250);
    for (int w = 0; w < 2; w++) {
        SCOPED_TRACE(w);
        const CarWheel& wh = car_->wheels[w];
        ASSERT_EQ(wh.contact, 1);
        ASSERT_GT(wh.contactSpeed, 15.0f);
        const float free = (wh.rollingSpeed - wh.contactSpeed) / std::fabs(wh.contactSpeed);
        EXPECT_NEAR(wh.slips.kappa, free, 2e-4f);
    }
}

// Pick-ups per metre rolled on each class, capped at 1; grass or sand on
// the tread takes up to 30 % of the grip on asphalt.
TEST_F(CarWheelTest, PickupsAndTheirGrip)
{
    FlatGround();
    Pose(Level(0.0f, 0.0f, 0.0f));
    Step(50);
    CarWheel& wh = car_->wheels[0];
    ASSERT_EQ(wh.contact, 1);
    ASSERT_EQ(wh.previousContact, 1);
    const float clean = wh.peakFrictionX;
    ASSERT_GT(clean, 0.0f);
    const Vec3 x = Col(wh.frame, 0);
    dBodySetAngularVel(wh.body, x.x * 10.0f, x.y * 10.0f, x.z * 10.0f);
    const struct {
        int cls;
        float grass, sand, dirt; // per metre
    } cases[] = {
        {4, 0.005f, -0.001f, -0.0001f},
        {5, -0.001f, 0.005f, -0.0001f},
        {7, -0.001f, -0.001f, 0.0005f},
        {3, -0.001f, -0.001f, -0.0001f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cls);
        wh.grassPickup = wh.sandPickup = wh.dirtPickup = 0.5f;
        wh.marblesPickup = 0.0f;
        wh.surfaceClass = c.cls;
        wh.marbles = 0.0f;
        ASSERT_EQ(CarTyreForces(car_, 0, kDt), 0);
        const float d = std::fabs(wh.rollingSpeed) * kDt;
        ASSERT_GT(d, 0.0f);
        EXPECT_NEAR(wh.grassPickup, 0.5f + c.grass * d, 1e-7f);
        EXPECT_NEAR(wh.sandPickup, 0.5f + c.sand * d, 1e-7f);
        EXPECT_NEAR(wh.dirtPickup, 0.5f + c.dirt * d, 1e-7f);
        EXPECT_EQ(wh.marblesPickup, 0.0f); // no marbles: they only wear off
    }
    wh.grassPickup = 1.0f;
    wh.surfaceClass = 4;
    for (int i = 0; i < 10; i++)
        CarTyreForces(car_, 0, kDt);
    EXPECT_EQ(wh.grassPickup, 1.0f);
    wh.surfaceClass = 3;
    wh.grassPickup = 1.0f;
    CarTyreForces(car_, 0, kDt);
    EXPECT_NEAR(wh.peakFrictionX / clean, 0.7f, 1e-3f);
    // The dirt pick-up is not in the grip chain.
    wh.grassPickup = wh.sandPickup = 0.0f;
    wh.dirtPickup = 1.0f;
    CarTyreForces(car_, 0, kDt);
    EXPECT_NEAR(wh.peakFrictionX / clean, 1.0f, 1e-3f);
}

class CarParkTest : public CarWheelTest {
protected:
    void SetUp() override
    {
        CarWheelTest::SetUp();
        const std::string trp = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
        ASSERT_EQ(
            PhyWorldLoadTrack(1, trp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, 0), 0);
    }
    // A level spot of class cls wide enough for the whole car.
    bool FindSpot(int cls, SurfaceContact* at)
    {
        PhysWorld* world = PhyWorldGet(1);
        for (float d = 0.0f; d < world->surface.main.length; d += 5.0f) {
            for (float l = -40.0f; l <= 40.0f; l += 1.0f) {
                if (SrfTrackPoint(&world->surface, 0, d, l, at) != 0 || at->cls != cls)
                    continue;
                bool ok = true;
                for (float dx : {-2.5f, 2.5f})
                    for (float dz : {-2.5f, 2.5f}) {
                        SurfaceContact c;
                        ok = ok && PhyGroundContact(world, at->x + dx, at->z + dz, at->height + 0.5f, 1, &c) == 0 &&
                             c.cls == cls && std::fabs(c.height - at->height) < 0.05f;
                    }
                if (ok)
                    return true;
            }
        }
        return false;
    }
};

// Grass gives way: the soil takes its share of the penetration, the tyre's
// stiffness over the ground's (20000 N/m per m of tread, ten times).
TEST_F(CarParkTest, GrassGivesWay)
{
    SurfaceContact at = {};
    ASSERT_TRUE(FindSpot(4, &at));
    Pose(Level(at.x, at.height, at.z));
    Step(500);
    for (int w = 0; w < 4; w++) {
        SCOPED_TRACE(w);
        const CarWheel& wh = car_->wheels[w];
        const float K = 20000.0f * wh.tyre.treadWidth * 10.0f;
        ASSERT_EQ(wh.contact, 1);
        EXPECT_EQ(wh.surfaceClass, 4);
        EXPECT_LT(wh.sink, 0.0f);
        EXPECT_NEAR(wh.sink / wh.penetration, wh.radialStiffness / K, 1e-3f);
        EXPECT_GT(wh.load, 0.0f);
    }
}

// A wheelspinning tyre lays rubber on a dry road and none on a fully wet one.
TEST_F(CarParkTest, NoRubberOnAWetRoad)
{
    SurfaceContact at = {};
    ASSERT_TRUE(FindSpot(0, &at) || FindSpot(1, &at) || FindSpot(2, &at));
    Pose(Level(at.x, at.height, at.z));
    Step(100);
    Launch(Vec3{0.0f, 0.0f, 10.0f});
    Step(5);
    CarWheel& wh = car_->wheels[0];
    ASSERT_EQ(wh.contact, 1);
    ASSERT_GE(wh.section, 0);
    const Vec3 x = Col(wh.frame, 0);
    // What the step lays waits in the groove's delta cells (a client
    // world's) for the server.
    SurfaceGrid* grid = &PhyWorldGet(1)->surface.grids[wh.section];
    double laid[2];
    for (int wet = 0; wet < 2; wet++) {
        double before = 0.0, after = 0.0;
        SrfLayerReadCell(grid, grid->groove.delta, wh.distance, wh.lateral, &before);
        for (int i = 0; i < 50; i++) {
            dBodySetAngularVel(wh.body, x.x * 60.0f, x.y * 60.0f, x.z * 60.0f);
            wh.wetness = static_cast<float>(wet);
            CarTyreForces(car_, 0, kDt);
        }
        SrfLayerReadCell(grid, grid->groove.delta, wh.distance, wh.lateral, &after);
        laid[wet] = after - before;
    }
    EXPECT_GT(laid[0], 0.0);
    EXPECT_EQ(laid[1], 0.0);
}

// The same roll twice from a fresh world ends in the very same state.
TEST_F(CarParkTest, ARollIsDeterministic)
{
    auto roll = [&] {
        SurfaceContact at = {};
        EXPECT_EQ(SrfTrackPoint(&PhyWorldGet(1)->surface, 0, 60.0f, 0.0f, &at), 0);
        const float yaw = static_cast<float>(std::atan2(at.direction[0], at.direction[2]) * MTH_RAD_TO_DEG);
        Pose(Level(at.x, at.height, at.z, yaw));
        Step(250);
        const Vec3 fwd = Col(car_->chassisPose, 2);
        Launch(fwd * 10.0f);
        car_->drive.inputs.steer = 0.2f;
        Step(500);
        std::vector<float> out(car_->chassisPose.m, car_->chassisPose.m + 16);
        for (int w = 0; w < 4; w++) {
            EXPECT_EQ(car_->wheels[w].contact, 1);
            out.push_back(car_->wheels[w].load);
        }
        return out;
    };
    const std::vector<float> first = roll();
    TearDown();
    SetUp();
    const std::vector<float> second = roll();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); i++) {
        EXPECT_EQ(first[i], second[i]) << i;
        EXPECT_TRUE(std::isfinite(first[i])) << i;
    }
}

// The wheel, ground-plane, steering, axle, air and column-torque steps of a
// car rolling on the track allocate nothing.
TEST_F(CarParkTest, StepsAllocateNothing)
{
    if (!CountAllocations())
        GTEST_SKIP() << "allocations are counted in the sanitized build";
    SurfaceContact at = {};
    ASSERT_EQ(SrfTrackPoint(&PhyWorldGet(1)->surface, 0, 60.0f, 0.0f, &at), 0);
    Pose(Level(at.x, at.height, at.z));
    Step(50);
    Launch(Col(car_->chassisPose, 2) * 10.0f);
    car_->drive.inputs.steer = 0.3f;
    car_->drive.inputs.brake = 0.2f;
    const long before = gAllocations.load();
    for (int i = 0; i < 20; i++) {
        Steps();
        CarAccumulateSteerTorque(car_);
        CarWakeUpdate(car_);
        CarAccelStep(car_, kDt);
    }
    EXPECT_EQ(gAllocations.load(), before);
}

} // namespace
