// The car's suspension forces: the spring, damper and bump-stop laws in
// tables, the roll bar, a mono-shock axle sharing one unit between its
// sides, and the demo car settling on its springs alone with its wheels
// pinned, the units carrying the sprung weight at the sag their rates and
// motion ratios give.
#include "engine/vehicles/car/car_axle_step.h"

#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_linkage.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/curve_eval.h"

#include "tests/engine/vehicles/car/car_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kDemo = std::string(MORVALE_SOURCE_DIR "/data/cars/demo2000/");

CarShock Steel(float k, float rest)
{
    CarShock s = {};
    s.k = k;
    s.effectiveRest = rest;
    return s;
}

struct SpringCase {
    const char* what;
    CarShock shock;
    float x;
    float force;
};

TEST(CarAxleLaws, Springs)
{
    CarShock keeper = Steel(100000.0f, 0.5f);
    keeper.keeperValid = 1;
    keeper.keeperRate = 50000.0f;
    keeper.keeperLength = 0.01f;
    CarShock air = {};
    air.airSpring = 1;
    air.airDiameter = 0.1f;
    air.airExtraLength = 0.1f;
    air.airPressure = 100.0f;
    air.effectiveRest = 0.3f;
    const float area = static_cast<float>(M_PI) * 0.05f * 0.05f;
    const float floorForce = std::pow(19.0f, 1.4f) * area * 100.0f * 1000.0f;
    // Half the volume (0.2 m in of 0.4 m): (2 - 1)^1.4 = 1, where raising
    // the ratio itself gives 2^1.4 - 1 = 1.64.
    const float halfForce = area * 100.0f * 1000.0f;
    const SpringCase cases[] = {
        {"steel at rest", Steel(100000.0f, 0.5f), 0.5f, 0.0f},
        {"steel 10 mm in", Steel(100000.0f, 0.5f), 0.49f, 1000.0f},
        {"steel 10 mm out pulls", Steel(100000.0f, 0.5f), 0.51f, -1000.0f},
        // In series with a keeper of half its rate the main spring takes a
        // third of 6 mm: both carry 200 N, the series rate's force.
        {"keeper spring shares", keeper, 0.494f, 0.002f * 100000.0f},
        // Closed at its 10 mm, the keeper passes the main spring's force on.
        {"keeper spring closed", keeper, 0.47f, 0.02f * 100000.0f},
        {"air at rest", air, 0.3f, 0.0f},
        {"air extended", air, 0.4f, 0.0f},
        {"air at half its volume", air, 0.1f, halfForce},
        // Squeezed to nothing the air keeps a twentieth of its volume.
        {"air squeezed past its floor", air, -0.5f, floorForce},
        {"air squeezed further", air, -5.0f, floorForce},
    };
    for (const SpringCase& c : cases)
        EXPECT_NEAR(CarSpringForce(&c.shock, c.x), c.force, 1e-3f * std::fabs(c.force) + 1e-3f) << c.what;
}

TEST(CarAxleLaws, DamperIsContinuousAtItsThresholds)
{
    CarShock s = {};
    s.bumpThreshold = -0.05f;
    s.bumpSlow = 5000.0f;
    s.bumpFast = 2000.0f;
    s.reboundThreshold = 0.08f;
    s.reboundSlow = 7500.0f;
    s.reboundFast = 3000.0f;
    const struct {
        float v, force;
    } cases[] = {
        {0.0f, 0.0f},
        {-0.02f, 100.0f},
        {-0.05f, 250.0f},
        {-0.15f, 250.0f + 0.1f * 2000.0f},
        {0.04f, -300.0f},
        {0.08f, -600.0f},
        {0.18f, -600.0f - 0.1f * 3000.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CarDamperForce(&s, c.v), c.force, 1e-2f) << c.v;
    // Either side of each threshold the force moves by the fast slope only.
    for (float t : {s.bumpThreshold, s.reboundThreshold}) {
        const float below = CarDamperForce(&s, t - 1e-5f), above = CarDamperForce(&s, t + 1e-5f);
        EXPECT_NEAR(below, above, 0.2f) << t;
    }
}

TEST(CarAxleLaws, BumpStop)
{
    CarShock s = {};
    s.bumpStopPos = 0.02f;
    s.bumpStopSpringBase = 100.0f;
    float fs = 0.0f, fd = 0.0f;
    CarBumpStop(&s, 0.015f, 0.002f, &fs, &fd);
    EXPECT_NEAR(fs, 500.0f, 1e-2f);
    // Rising rate and damping on the compression's change.
    s.bumpStopSpringRise = 2.0f;
    s.bumpStopDampingBase = 10.0f;
    fs = fd = 0.0f;
    CarBumpStop(&s, 0.014f, 0.002f, &fs, &fd);
    EXPECT_NEAR(fs, (36.0f * 2.0f + 100.0f) * 6.0f, 1e-2f);
    EXPECT_NEAR(fd, 10.0f * (6.0f - 5.0f) / 0.002f, 1e-1f);
    EXPECT_NEAR(s.bumpStopPrevMm, 6.0f, 1e-4f);
    // Clear of the stop: nothing, and the memory of it is gone.
    fs = fd = 0.0f;
    CarBumpStop(&s, 0.03f, 0.002f, &fs, &fd);
    EXPECT_EQ(fs, 0.0f);
    EXPECT_EQ(fd, 0.0f);
    EXPECT_EQ(s.bumpStopPrevMm, 0.0f);
}

TEST(CarAxleLaws, RollBar)
{
    LocalCar car = {};
    car.geometry.axleCount = 1;
    CarAxle& axle = car.axles[0];
    axle.rollBarStiffness = 20000.0f;
    axle.rollBarDamping = 500.0f;
    axle.sides[0].travel = 0.012f;
    axle.sides[1].travel = 0.002f;
    axle.rollBarPrevDiff = 0.008f;
    ASSERT_EQ(CarRollbarStep(&car, 0, 0.002f), 0);
    const float f = 0.01f * 20000.0f + (0.002f / 0.002f) * 500.0f;
    EXPECT_NEAR(axle.sides[1].force, f, 1e-2f);
    EXPECT_NEAR(axle.sides[0].force, -f, 1e-2f);
    EXPECT_FLOAT_EQ(axle.rollBarPrevDiff, 0.01f);
}

class CarAxleStepTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        CarWriteMassedFixtures();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        CarRegisterModel();
    }
    void TearDown() override
    {
        PhyShutdown();
        TempFolderTest::TearDown();
    }
    LocalCar* Create(const std::string& data, const std::string& tyres)
    {
        int id = 0;
        if (CarCreate(&id, 1, data.c_str(), tyres.c_str(), nullptr, 0, 0) != 0)
            return nullptr;
        LocalCar* car = PhyWorldFindCarLocal(id);
        CarPoseState st = {};
        Mat4 pose;
        Mat4Identity(&pose);
        SetOrigin(&pose, {0.0f, 1.0f, 0.0f});
        std::memcpy(st.pose, pose.m, sizeof(st.pose));
        for (int a = 0; a < car->geometry.axleCount; a++) {
            CarAxleReset(car, a);
            for (int i = 0; i < 2; i++)
                st.travel[2 * a + i] = car->axles[a].sides[i].travel;
        }
        CarApplyPoseState(car, nullptr, &st);
        CarUpdateBodyMass(car, 0);
        CarPlaceJoints(car);
        return car;
    }
};

Vec3 Force(dBodyID b)
{
    const dReal* f = dBodyGetForce(b);
    return {static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2])};
}

TEST_F(CarAxleStepTest, MonoShockSharesOneUnitBetweenItsSides)
{
    // The pistons car's rear beam has one central unit and no ratio curves:
    // the step reads a ratio of 1 on both sides.
    LocalCar* car = Create(std::string("pistons.cfg"), std::string("tyres.cfg"));
    ASSERT_NE(car, nullptr);
    CarAxle& axle = car->axles[1];
    ASSERT_TRUE(axle.monoShock);
    ASSERT_EQ(axle.sides[0].motionRatio.count, 0);
    axle.rollBarStiffness = axle.rollBarDamping = 0.0f;
    // Off its rest length, so that the unit pushes.
    axle.shocks[0].effectiveRest += 0.02f;
    dBodySetForce(axle.beam, 0, 0, 0);
    dBodySetForce(car->chassisBody, 0, 0, 0);
    ASSERT_EQ(CarAxleStep(car, 1, 0.002f), 0);
    const float f = axle.shocks[0].force;
    ASSERT_GT(std::fabs(f), 100.0f);
    const Vec3 u0 = axle.sides[0].unitDir, u1 = axle.sides[1].unitDir;
    const Vec3 want = {0.5f * f * (u0.x + u1.x), 0.5f * f * (u0.y + u1.y), 0.5f * f * (u0.z + u1.z)};
    const Vec3 beam = Force(axle.beam), chassis = Force(car->chassisBody);
    EXPECT_NEAR(chassis.y, want.y, 1e-2f * std::fabs(want.y));
    EXPECT_NEAR(beam.y, -want.y, 1e-2f * std::fabs(want.y));
    EXPECT_NEAR(chassis.x, want.x, 1e-2f * std::fabs(want.y));
    // The unit's length: the mean of the sides' travels less the preload.
    const float x = (axle.sides[0].travel + axle.sides[1].travel) * 0.5f - axle.shocks[0].preloadValue;
    EXPECT_NEAR(axle.shocks[0].x, x, 1e-6f);
    // The side accumulators are cleared for the next step.
    EXPECT_EQ(axle.sides[0].force, 0.0f);
    EXPECT_EQ(axle.sides[1].force, 0.0f);
}

TEST_F(CarAxleStepTest, SolidAxleHasNoForces)
{
    LocalCar* car = Create(std::string("strut.cfg"), std::string("tyres.cfg"));
    ASSERT_NE(car, nullptr);
    dBodySetForce(car->chassisBody, 0, 0, 0);
    ASSERT_EQ(CarAxleStep(car, 1, 0.002f), 0);
    const Vec3 f = Force(car->chassisBody);
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(f.z, 0.0f);
}

// Per metre the side's wheel rises against the chassis (linkage solver, the
// chassis fixed): how far its unit shortens, and how far its lower arm's
// shock mount, its upper ball and its spindle rise.
struct SideRates {
    float unit, shockMount, upperBall, spindle;
};

SideRates RatesPerWheel(LocalCar* car, int a, int side, float travel)
{
    CarSideLinkage s[2];
    for (int k = 0; k < 2; k++) {
        CarAxleLinkage block = car->axles[a].linkage;
        block.sides[0].travel = block.sides[1].travel = travel + (k ? 0.0005f : -0.0005f);
        Mat4 identity;
        Mat4Identity(&identity);
        CarSolveAxleLinkage(car, a, &identity, &block);
        s[k] = block.sides[side];
    }
    const float wheel = s[0].wheel.m[7] - s[1].wheel.m[7];
    return {0.001f / wheel, (s[0].shockEnd.y - s[1].shockEnd.y) / wheel,
            (s[0].points[CAR_PT_UPPER_BALL].y - s[1].points[CAR_PT_UPPER_BALL].y) / wheel,
            (s[0].spindle.m[7] - s[1].spindle.m[7]) / wheel};
}

TEST_F(CarAxleStepTest, DemoCarSettlesOnItsSprings)
{
    LocalCar* car = Create(kDemo + "demo2000.cfg", kDemo + "tyres/tyresets.cfg");
    ASSERT_NE(car, nullptr);
    dWorldID world = PhyWorldGet(1)->world;
    std::vector<dBodyID> bodies = {car->chassisBody};
    for (int a = 0; a < 2; a++) {
        for (const CarAxleSide& sd : car->axles[a].sides)
            bodies.insert(bodies.end(), {sd.spindle, sd.lowerArm, sd.upperArm});
    }
    // Each wheel on a ball joint to a sled that slides across and along the
    // car on the world: the wheels' heights are held, the track and the
    // wheelbase may change as the arms swing.
    std::vector<dJointID> pins;
    std::vector<dBodyID> sleds;
    for (int w = 0; w < 4; w++) {
        bodies.push_back(car->wheels[w].body);
        const Mat4& f = car->wheels[w].frame;
        dBodyID prev = nullptr;
        for (int axis = 0; axis < 2; axis++) {
            dBodyID sled = dBodyCreate(world);
            dBodySetPosition(sled, f.m[3], f.m[7], f.m[11]);
            dJointID slide = dJointCreateSlider(world, nullptr);
            dJointAttach(slide, sled, prev);
            dJointSetSliderAxis(slide, axis == 0, 0, axis == 1);
            pins.push_back(slide);
            sleds.push_back(sled);
            prev = sled;
        }
        dJointID pin = dJointCreateBall(world, nullptr);
        dJointAttach(pin, car->wheels[w].body, prev);
        dJointSetBallAnchor(pin, f.m[3], f.m[7], f.m[11]);
        pins.push_back(pin);
    }
    for (dBodyID b : bodies)
        dBodyEnable(b);
    const float dt = 0.002f;
    const Vec3 centre = Vec3Of(car->massCentre);
    for (int step = 0; step < 3000; step++) {
        PhyGetBodyMatrix(car->chassisBody, &car->chassisPose, &centre);
        for (int a = 0; a < 2; a++)
            ASSERT_EQ(CarAxleStep(car, a, dt), 0);
        dWorldStep(world, dt);
    }
    const dReal* v = dBodyGetLinearVel(car->chassisBody);
    const dReal* av = dBodyGetAngularVel(car->chassisBody);
    EXPECT_LT(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1e-3);
    EXPECT_LT(std::sqrt(av[0] * av[0] + av[1] * av[1] + av[2] * av[2]), 1e-3);

    // Dropping the chassis by dh with the wheels held shortens each unit by
    // its rate times dh; the work the units give back equals the work of
    // gravity on the chassis and on the parts of the arms and spindles that
    // go down with it. An arm's mass sits at the centroid of its two chassis
    // links and its outer point, the spindle's at its own origin.
    float carried = 0.0f;
    float sprungMass = car->mass;
    for (int a = 0; a < 2; a++) {
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(testing::Message() << "axle " << a << " side " << i);
            const CarAxleSide& sd = car->axles[a].sides[i];
            const CarShock& shock = car->axles[a].shocks[i];
            const float at = sd.travel / sd.motionRatioRefHeight;
            // The ratio curve is read inside its points, at rest as at full droop.
            EXPECT_GE(at, sd.motionRatio.points[0].x);
            EXPECT_LE(at, sd.motionRatio.points[sd.motionRatio.count - 1].x);
            float r = 0.0f;
            VehCurveEval(&sd.motionRatio, at, &r);
            EXPECT_LT(std::fabs(shock.rate), 1e-3f);
            EXPECT_GT(shock.x, shock.bumpStopPos);
            const SideRates rates = RatesPerWheel(car, a, i, sd.travel);
            carried += r * shock.force * rates.unit;
            sprungMass += sd.lowerMass * (1.0f - rates.shockMount / 3.0f) +
                          sd.upperMass * (1.0f - rates.upperBall / 3.0f) + sd.spindleMass * (1.0f - rates.spindle);
        }
    }
    // The units alone carry it: nothing else between chassis and wheels
    // (the tie rods, the arms' joints) takes a share.
    const float sprung = sprungMass * 9.81f;
    EXPECT_NEAR(carried, sprung, 0.002f * sprung);
    for (dJointID j : pins)
        dJointDestroy(j);
    for (dBodyID b : sleds)
        dBodyDestroy(b);
}

} // namespace
