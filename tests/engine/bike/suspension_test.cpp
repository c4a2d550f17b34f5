// Suspension: the damper law around its thresholds and limits, and the front
// and rear steps on the demo bike with bodies posed by hand, their forces and
// torques worked out beside each case.
#include "engine/bike/suspension.h"

#include "engine/bike/bike_data.h"
#include "tests/engine/bike/bike_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// ---- damper law ----

BikeDamperLaw TwoStage()
{
    BikeDamperLaw d = {};
    d.bump[0] = 400, d.bump[1] = 160;
    d.rebound[0] = 800, d.rebound[1] = 320;
    d.bumpThreshold[0] = -0.25f;
    d.reboundThreshold[0] = 0.25f;
    return d;
}

BikeDamperLaw ThreeStage()
{
    BikeDamperLaw d = {};
    d.threeStage = 1;
    d.bump[0] = 1000, d.bump[1] = 500, d.bump[2] = 200;
    d.rebound[0] = 2000, d.rebound[1] = 900, d.rebound[2] = 300;
    d.bumpThreshold[0] = -0.1f, d.bumpThreshold[1] = -0.5f;
    d.reboundThreshold[0] = 0.2f, d.reboundThreshold[1] = 0.6f;
    return d;
}

TEST(DamperLaw, StagesThresholdsAndLimits)
{
    const BikeDamperLaw two = TwoStage(), three = ThreeStage();
    const struct {
        const BikeDamperLaw* law;
        float v, force;
    } cases[] = {
        {&two, 0.0f, 0.0f},
        {&two, 0.1f, -80.0f},
        {&two, 0.25f, -200.0f}, // at the threshold: the low stage only
        {&two, 0.35f, -200.0f - 0.1f * 320},
        {&two, -0.1f, 40.0f},
        {&two, -0.25f, 100.0f},
        {&two, -0.45f, 100.0f + 0.2f * 160},
        {&two, 9.0f, -2000.0f}, // -2.5 x the low rebound coefficient
        {&two, -9.0f, 1000.0f}, // +2.5 x the low bump coefficient
        {&three, 0.2f, -400.0f},
        {&three, 0.4f, -400.0f - 0.2f * 900},
        {&three, 0.6f, -400.0f - 0.4f * 900}, // at the second threshold: no high stage
        {&three, 0.8f, -400.0f - 0.4f * 900 - 0.2f * 300},
        {&three, -0.1f, 100.0f},
        {&three, -0.3f, 100.0f + 0.2f * 500},
        {&three, -0.5f, 100.0f + 0.4f * 500},
        {&three, -0.9f, 100.0f + 0.4f * 500 + 0.4f * 200},
        {&three, -20.0f, 2500.0f},
        {&three, 20.0f, -5000.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BikeDamperForce(c.law, c.v), c.force, 1e-3) << c.law->threeStage << " at " << c.v;
}

TEST(DamperLaw, SelectsTheCurrentRows)
{
    BikeDamper d = {};
    d.threeStage = 1;
    d.bumpThreshold[0] = -0.1, d.bumpThreshold[1] = -0.4;
    d.reboundThreshold[0] = 0.1, d.reboundThreshold[1] = 0.3;
    d.bumpCount = 3, d.bumpCurrent = 2;
    d.bump[2][0] = 11, d.bump[2][1] = 12, d.bump[2][2] = 13;
    d.reboundCount = 2, d.reboundCurrent = 1;
    d.rebound[1][0] = 21, d.rebound[1][1] = 22, d.rebound[1][2] = 23;
    d.fastBumpCount = 2, d.fastBumpCurrent = 1;
    d.fastBump[1][0] = 31, d.fastBump[1][1] = 32;
    BikeDamperLaw law;
    BikeDamperSelect(&law, &d);
    EXPECT_EQ(law.bump[0], 11);
    EXPECT_EQ(law.bump[1], 12);
    EXPECT_EQ(law.bump[2], 13);
    EXPECT_EQ(law.rebound[2], 23);
    EXPECT_EQ(law.bumpThreshold[1], -0.4f);
    EXPECT_EQ(law.reboundThreshold[1], 0.3f);
    // Slow and fast bump set apart: the fast row gives the upper stages.
    d.bumpSeparate = 1;
    BikeDamperSelect(&law, &d);
    EXPECT_EQ(law.bump[0], 11);
    EXPECT_EQ(law.bump[1], 31);
    EXPECT_EQ(law.bump[2], 32);
    // A position outside its list leaves that row at zero.
    d.reboundCurrent = 7;
    BikeDamperSelect(&law, &d);
    EXPECT_EQ(law.rebound[0], 0);
}

// ---- the demo bike on posed bodies ----

const std::string kData = std::string(MORVALE_SOURCE_DIR "/data/");

class DemoSuspensionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(BikeLoadData(bike_.bike, (kData + "bikes/demo1000/demo1000.cfg").c_str(),
                               (kData + "tyres/demo_slicks/demo_slicks.cfg").c_str()),
                  0);
        dInitODE2(0);
        world_ = dWorldCreate();
        for (dBodyID& b : bodies_)
            b = dBodyCreate(world_);

        // The setup as its rebuild derives it from the demo's default settings.
        const BikeFrontSuspension& fs = bike_->frontSuspension;
        front_.springRate =
            VehRangeValue(&fs.spring, fs.springCurrent[0]) / 2 + VehRangeValue(&fs.spring, fs.springCurrent[1]) / 2;
        front_.preload = VehRangeValue(&fs.preload, fs.preloadCurrent);
        front_.rideHeight = 0;
        front_.airVolume = static_cast<float>(
            (VehRangeValue(&fs.oil, fs.oilCurrent) + bike_->geometry.frontLength + fs.airLengthBase) * fs.area);
        BikeDamperSelect(&front_.damper, &fs.damper);

        const BikeRearSuspension& rs = bike_->rearSuspension;
        rear_.springRate = VehRangeValue(&rs.spring, rs.springCurrent);
        rear_.preload = VehRangeValue(&rs.preload, rs.preloadCurrent);
        rear_.rideHeight = 0;
        rear_.pivotFraction = 0.5f;
        rear_.swingarmLength = std::sqrt(0.1f * 0.1f + 0.575f * 0.575f);
        rear_.bumpStopLength = VehRangeValue(&rs.bumpStop, rs.bumpStopCurrent);
        BikeDamperSelect(&rear_.damper, &rs.damper);
        for (float& r : rear_.ratio)
            r = 2.0f;
    }
    void TearDown() override
    {
        dWorldDestroy(world_);
        dCloseODE();
    }

    // The chassis leaned and heading off the axes (near the origin, where
    // float poses keep the shock lengths to a micrometre).
    static Mat4 ChassisPose()
    {
        Mat4 m;
        Mat4Identity(&m);
        Mat4RotateY(&m, 40);
        Mat4RotateZ(&m, -25);
        Mat4AddTranslation(&m, 2, 0.5f, -3);
        return m;
    }

    static Vec3 Force(dBodyID b)
    {
        const dReal* f = dBodyGetForce(b);
        return {f[0], f[1], f[2]};
    }
    static Vec3 Torque(dBodyID b)
    {
        const dReal* t = dBodyGetTorque(b);
        return {t[0], t[1], t[2]};
    }
    void ClearAccumulators()
    {
        for (dBodyID b : bodies_) {
            dBodySetForce(b, 0, 0, 0);
            dBodySetTorque(b, 0, 0, 0);
        }
    }

    BikeRecord bike_;
    dWorldID world_ = nullptr;
    dBodyID bodies_[2] = {};
    BikeFrontSuspensionSetup front_ = {};
    BikeRearSuspensionSetup rear_ = {};
};

TEST_F(DemoSuspensionTest, DerivedSetupIsTheDemos)
{
    EXPECT_NEAR(front_.springRate, 12000, 1e-3);
    EXPECT_NEAR(front_.preload, 0.020, 1e-7);
    EXPECT_NEAR(front_.airVolume, 0.23 * 0.00119, 1e-9);
    EXPECT_EQ(front_.damper.bump[0], 400);
    EXPECT_EQ(front_.damper.rebound[1], 320);
    EXPECT_NEAR(rear_.springRate, 90000, 1e-2);
    EXPECT_NEAR(rear_.preload, 0.008, 1e-7);
    EXPECT_NEAR(rear_.bumpStopLength, 0.008, 1e-7);
    EXPECT_EQ(rear_.damper.bump[0], 3250);
    EXPECT_EQ(rear_.damper.bump[1], 1300); // the fast-bump row
    EXPECT_EQ(rear_.damper.rebound[0], 7250);
}

// The fork slid in by d along the steering axis from the geometry's pose: the
// shock length is d, x = d - preload. Cases: mid-stroke in fast bump, topping
// out in rebound, bottomed beyond the oil (the air's twentieth).
TEST_F(DemoSuspensionTest, FrontStepPushesTheSlider)
{
    const BikeGeometry& g = bike_->geometry;
    const BikeFrontSuspension& fs = bike_->frontSuspension;
    Mat4 steer = ChassisPose();
    Mat4RotateX(&steer, -24);
    Mat4AddTranslation(&steer, 0.2f, 0.1f, 0.3f);
    const Vec3 axis = {steer.m[1], steer.m[5], steer.m[9]};

    dJointID slider = dJointCreateSlider(world_, nullptr);
    dJointAttach(slider, bodies_[0], bodies_[1]);
    dJointSetSliderAxis(slider, axis.x, axis.y, axis.z);

    // The spring and preload the cases below were worked out with.
    front_.springRate = 11000;
    front_.preload = 0.015f;
    const double V0 = 0.23 * 0.00119, area = 0.00119, airScale = area * 101.3 * 1000;
    const struct {
        float d, prevX;
        double spring, air, damper, topOut;
    } cases[] = {
        // x 0.070 from 0.071: v -0.5; spring (0.12 - 0.07) 11000; air from 0.035 of
        // travel; damper 0.25 x 400 + 0.25 x 160.
        {0.085f, 0.071f, 550, std::pow(V0 / (V0 - 0.035 * area) - 1, 1.4) * airScale, 140, 0},
        // x 0.103 from 0.1022: v +0.4; top-out spring over 0.006.
        {0.118f, 0.1022f, 0.017 * 11000, std::pow(V0 / (V0 - 0.002 * area) - 1, 1.4) * airScale,
         -(0.25 * 800 + 0.15 * 320), -0.006 * 40000},
        // x -0.4, standing still: the air keeps V0 / 20.
        {-0.385f, -0.4f, 0.52 * 11000, std::pow(19.0, 1.4) * airScale, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slid " << c.d);
        Mat4 fork = steer;
        Mat4 slide;
        Mat4Identity(&slide);
        Mat4AddTranslation(&slide, 0, -c.d, 0);
        Mat4Mul(&fork, &steer, &slide);
        BikeFrontSuspensionLinks links = {steer, fork, slider};
        BikeFrontSuspensionState st = {};
        st.x = c.prevX;
        ClearAccumulators();
        EXPECT_EQ(BikeFrontSuspensionApply(&g, &fs, &front_, &links, &st, 0.002f), 0);
        const double x = c.d - 0.015;
        EXPECT_NEAR(st.x, x, 1e-5);
        EXPECT_NEAR(st.travel, 0.105 - x, 1e-5);
        EXPECT_NEAR(st.springForce, c.spring, 0.1);
        EXPECT_NEAR(st.airForce, c.air, std::fabs(c.air) * 2e-3);
        EXPECT_NEAR(st.damperForce, c.damper, 1.0);
        const double total = 2 * (c.spring + c.air + c.damper + c.topOut); // two legs
        EXPECT_NEAR(st.force, total, std::fabs(total) * 1e-3 + 0.5);
        // The steering body is pushed up its axis, the slider down it.
        const Vec3 up = Force(bodies_[0]), down = Force(bodies_[1]);
        EXPECT_NEAR(up.x, axis.x * st.force, 1e-2);
        EXPECT_NEAR(up.y, axis.y * st.force, 1e-2);
        EXPECT_NEAR(up.z, axis.z * st.force, 1e-2);
        EXPECT_NEAR(down.y, -axis.y * st.force, 1e-2);
    }

    // One leg only: no doubling.
    BikeFrontSuspension mono = fs;
    mono.monoShock = 1;
    BikeFrontSuspensionState a = {}, b = {};
    Mat4 fork;
    Mat4 slide;
    Mat4Identity(&slide);
    Mat4AddTranslation(&slide, 0, -0.05f, 0);
    Mat4Mul(&fork, &steer, &slide);
    BikeFrontSuspensionLinks links = {steer, fork, slider};
    BikeFrontSuspensionApply(&g, &fs, &front_, &links, &a, 0.002f);
    BikeFrontSuspensionApply(&g, &mono, &front_, &links, &b, 0.002f);
    EXPECT_FLOAT_EQ(a.force, 2 * b.force);

    // Without an air volume there is no air spring.
    BikeFrontSuspensionSetup noAir = front_;
    noAir.airVolume = 1e-6f;
    BikeFrontSuspensionApply(&g, &fs, &noAir, &links, &b, 0.002f);
    EXPECT_EQ(b.airForce, 0.0f);
}

TEST_F(DemoSuspensionTest, RigidFrontAndHardtailGiveNoForce)
{
    BikeGeometry g = bike_->geometry;
    g.frontKind = BIKE_FRONT_RIGID;
    g.rearKind = BIKE_REAR_HARDTAIL;
    dJointID slider = dJointCreateSlider(world_, nullptr);
    dJointAttach(slider, bodies_[0], bodies_[1]);
    dJointID motor = dJointCreateAMotor(world_, nullptr);
    dJointAttach(motor, bodies_[0], bodies_[1]);
    dJointSetAMotorNumAxes(motor, 1);
    dJointSetAMotorAxis(motor, 0, 0, 1, 0, 0);
    const Mat4 pose = ChassisPose();
    BikeFrontSuspensionLinks fl = {pose, pose, slider};
    BikeRearSuspensionLinks rl = {pose, pose, motor, 0.0f};
    BikeFrontSuspensionState fst = {};
    BikeRearSuspensionState rst = {};
    fst.x = 0.05f;
    rst.x = 0.03f;
    ClearAccumulators();
    EXPECT_EQ(BikeFrontSuspensionApply(&g, &bike_->frontSuspension, &front_, &fl, &fst, 0.002f), 0);
    EXPECT_EQ(BikeRearSuspensionApply(&g, &bike_->rearSuspension, &rear_, &rl, &rst, 0.002f), 0);
    for (dBodyID b : bodies_) {
        const Vec3 f = Force(b), t = Torque(b);
        EXPECT_EQ(f.x * f.x + f.y * f.y + f.z * f.z, 0.0f);
        EXPECT_EQ(t.x * t.x + t.y * t.y + t.z * t.z, 0.0f);
    }
    EXPECT_EQ(fst.x, 0.05f);
    EXPECT_EQ(rst.x, 0.03f);
}

// The swingarm turned so that the direct shock's spring length is x; each
// case's shock force worked out by hand, the torque F x B / r on the motor.
TEST_F(DemoSuspensionTest, RearStepTurnsTheSwingarm)
{
    const BikeGeometry& g = bike_->geometry;
    BikeRearSuspension rs = bike_->rearSuspension;
    const Mat4 chassis = ChassisPose();
    dJointID motor = dJointCreateAMotor(world_, nullptr);
    dJointAttach(motor, bodies_[0], bodies_[1]);
    dJointSetAMotorNumAxes(motor, 3);
    dJointSetAMotorAxis(motor, 0, 1, chassis.m[0], chassis.m[4], chassis.m[8]);
    const Vec3 lateral = {chassis.m[0], chassis.m[4], chassis.m[8]};

    const struct {
        float x, prevX, prevStop;
        double force; // before doubling
        float stop;   // kept bump-stop compression, mm
    } cases[] = {
        // Mid-stroke in fast bump: spring 0.025 x 90000, damper 0.15 x 3250 + 0.1 x 1300.
        {0.040f, 0.0405f, 0, 2250 + 617.5, 0},
        // On the bump stop and squeezing it (2 -> 3 mm at 500 mm/s):
        // spring 0.060 x 90000 + (9 x 20 + 50) x 3; damper 487.5 + 0.35 x 1300 + 500 x (9 x 0.05 + 0.5).
        {0.005f, 0.006f, 2, 5400 + 690 + 942.5 + 475, 3},
        // Leaving it (4 -> 3 mm): the rubber springs back without damping;
        // rebound 0.15 x 7250 + 0.35 x 2900.
        {0.005f, 0.004f, 4, 5400 + 690 - 2102.5, 3},
        // Near the top: spring 0.01 x 90000, top-out 0.003 x 150000.
        {0.055f, 0.055f, 0, 900 - 450, 0},
        // A bump-stop value left from the last step is cleared above it.
        {0.030f, 0.030f, 5, 0.035 * 90000, 0},
    };
    for (int twin = 0; twin < 2; twin++) {
        rs.twinShock = twin;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "x " << c.x << " twin " << twin);
            float theta = 0;
            ASSERT_EQ(VehLinkageSolve(&g, 0.5f, c.x + rear_.preload, 0, &theta), 0);
            Mat4 arm, swingarm;
            VehLinkageSwingarmPose(&arm, &g, 0.5f, theta);
            Mat4Mul(&swingarm, &chassis, &arm);
            BikeRearSuspensionLinks links = {chassis, swingarm, motor, 0.0f};
            BikeRearSuspensionState st = {};
            st.x = c.prevX;
            st.bumpStop = c.prevStop;
            ClearAccumulators();
            EXPECT_EQ(BikeRearSuspensionApply(&g, &rs, &rear_, &links, &st, 0.002f), 0);
            EXPECT_NEAR(st.x, c.x, 2e-6);
            EXPECT_NEAR(st.v, (c.x - c.prevX) / 0.002, 2e-3);
            EXPECT_NEAR(st.bumpStop, c.stop, 2e-3);
            const double F = c.force * (twin ? 2 : 1);
            const double torque = F * rear_.swingarmLength / 2.0;
            const Vec3 t = Torque(bodies_[0]);
            float along;
            Vec3Dot(&along, &t, &lateral);
            EXPECT_NEAR(along, torque, std::fabs(torque) * 2e-3 + 1);
            const Vec3 back = Torque(bodies_[1]);
            Vec3Dot(&along, &back, &lateral);
            EXPECT_NEAR(along, -torque, std::fabs(torque) * 2e-3 + 1);
            // The mounts are the shock's ends on the posed bodies.
            Vec3 m;
            Mat4TransformPoint(&m, &chassis, &g.shockChassis);
            EXPECT_NEAR(Vec3DistanceF(&m, &st.mounts[1]), 0, 1e-4);
        }
    }
}

// The motion ratio is read at the previous step's x, not this one's.
TEST_F(DemoSuspensionTest, RearRatioFromThePreviousStroke)
{
    const BikeGeometry& g = bike_->geometry;
    const Mat4 chassis = ChassisPose();
    dJointID motor = dJointCreateAMotor(world_, nullptr);
    dJointAttach(motor, bodies_[0], bodies_[1]);
    dJointSetAMotorNumAxes(motor, 1);
    dJointSetAMotorAxis(motor, 0, 1, chassis.m[0], chassis.m[4], chassis.m[8]);
    for (int i = 0; i < LINKAGE_RATIO_STEPS; i++)
        rear_.ratio[i] = 1.0f + 0.02f * i;
    rear_.swingarmAngle = -8.0f;
    rear_.swingarmRefAngle = -10.0f;
    float theta = 0;
    ASSERT_EQ(VehLinkageSolve(&g, 0.5f, 0.040f + rear_.preload, 0, &theta), 0);
    Mat4 arm, swingarm;
    VehLinkageSwingarmPose(&arm, &g, 0.5f, theta);
    Mat4Mul(&swingarm, &chassis, &arm);
    // The swingarm stands at -7 degrees, not at the setup's -8.
    BikeRearSuspensionLinks links = {chassis, swingarm, motor, -7.0f};
    BikeRearSuspensionState st = {};
    st.x = 0.026f; // 40 % of the stroke in: f = 0.6
    st.wheelTravel = 0.03f;
    ClearAccumulators();
    BikeRearSuspensionApply(&g, &bike_->rearSuspension, &rear_, &links, &st, 0.002f);
    const double F = 2250 - 2.5 * 7250; // spring, damper at its rebound limit (v = 7 m/s)
    const double r = 1.0 + 0.02 * 59.4;
    const dReal* t = dBodyGetTorque(bodies_[0]);
    const double along = t[0] * chassis.m[0] + t[1] * chassis.m[4] + t[2] * chassis.m[8];
    EXPECT_NEAR(along, F * rear_.swingarmLength / r, 1.0);
    const double toRad = 3.141592654 / 180;
    const double travel = (std::sin(-7 * toRad) - std::sin(-10 * toRad)) * rear_.swingarmLength;
    EXPECT_NEAR(st.wheelTravel, travel, 1e-6);
    EXPECT_NEAR(st.wheelTravelRate, (travel - 0.03) / 0.002, 1e-3);
}

// A linkage rear reads its shock between the closed rocker and the fixed end.
TEST_F(DemoSuspensionTest, RearLinkageMountsComeFromTheClosedLinks)
{
    BikeGeometry g = bike_->geometry;
    g.rearKind = BIKE_REAR_ROCKER_CHASSIS;
    g.link1Point = {0, 0.30f, 0.50f};
    g.link1Length = 0.076f;
    g.link2Point = {0, 0.33f, 0.30f};
    g.link2Length = 0.143f;
    g.shockLinkPoint = {0, 0.03f, 0.04f};
    g.shockChassis = {0, 0.62f, 0.42f};
    g.refAngle = -157.0f;
    g.shockMinLength = 0.25f;
    const Mat4 chassis = ChassisPose();
    Mat4 arm, swingarm;
    VehLinkageSwingarmPose(&arm, &g, 0.5f, 3.0f);
    Mat4Mul(&swingarm, &chassis, &arm);
    Mat4 rocker, rod;
    Vec3 moving, fixed, joint;
    ASSERT_EQ(VehLinkageIntersect(&g, 0, &chassis, &swingarm, &rocker, &rod, &moving, &fixed, &joint), 0);
    BikeRearSuspensionLinks links = {chassis, swingarm, nullptr, 0.0f};
    BikeRearSuspensionState st = {};
    BikeRearSuspensionApply(&g, &bike_->rearSuspension, &rear_, &links, &st, 0.002f);
    EXPECT_EQ(Vec3DistanceF(&st.mounts[0], &moving), 0.0f);
    EXPECT_EQ(Vec3DistanceF(&st.mounts[1], &fixed), 0.0f);
    EXPECT_EQ(Vec3DistanceF(&st.linkJoint, &joint), 0.0f);
    EXPECT_EQ(std::memcmp(&st.rockerPose, &rocker, sizeof rocker), 0);
    EXPECT_NEAR(st.x, Vec3DistanceF(&moving, &fixed) - 0.25f - rear_.preload, 1e-6);

    // Links that cannot meet leave the step without force or change.
    g.link2Length = 0.001f;
    g.link1Length = 0.5f;
    BikeRearSuspensionState before = st;
    BikeRearSuspensionApply(&g, &bike_->rearSuspension, &rear_, &links, &st, 0.002f);
    EXPECT_EQ(std::memcmp(&st, &before, sizeof st), 0);
}

// A trail arm: the shock's force acts along its line at the lower mount, its
// moment about the arm's hinge goes to the hinge.
TEST_F(DemoSuspensionTest, ArmFrontTurnsItsHinge)
{
    BikeGeometry g = bike_->geometry;
    g.frontKind = BIKE_FRONT_TRAIL_ARM;
    g.steerFsusp = {0, 0.40f, 1.20f};
    g.fsuspJoint = {0, 0.38f, 1.22f};
    g.frontUpper = {0, 0.70f, 1.10f};
    g.frontLower = {0, 0.42f, 1.02f};
    g.frontMinLength = 0.20f;

    Mat4 steer;
    Mat4Identity(&steer);
    // The arm turned by a about its pivot: T(steer_fsusp) Rx(-a) T(-fsusp_joint).
    float a = 0;
    const float extension = 0.09f;
    ASSERT_EQ(VehLinkageAngle(&g, extension, &a), 0);
    Mat4 arm;
    Mat4Identity(&arm);
    Mat4RotateX(&arm, -a);
    Mat4AddTranslation(&arm, g.steerFsusp.x, g.steerFsusp.y, g.steerFsusp.z);
    Mat4 back;
    Mat4Identity(&back);
    Mat4AddTranslation(&back, -g.fsuspJoint.x, -g.fsuspJoint.y, -g.fsuspJoint.z);
    Mat4Mul(&arm, &arm, &back);

    dJointID hinge = dJointCreateHinge(world_, nullptr);
    dJointAttach(hinge, bodies_[0], bodies_[1]);
    dJointSetHingeAnchor(hinge, g.steerFsusp.x, g.steerFsusp.y, g.steerFsusp.z);
    dJointSetHingeAxis(hinge, 1, 0, 0);

    BikeFrontSuspensionLinks links = {steer, arm, hinge};
    BikeFrontSuspensionState st = {};
    st.x = extension - front_.preload; // standing still
    ClearAccumulators();
    BikeFrontSuspensionApply(&g, &bike_->frontSuspension, &front_, &links, &st, 0.002f);
    EXPECT_NEAR(st.x, extension - front_.preload, 1e-5);
    EXPECT_NEAR(st.damperForce, 0, 0.5);

    Vec3 lower;
    Mat4TransformPoint(&lower, &arm, &g.frontLower);
    const double dy = lower.y - g.frontUpper.y, dz = lower.z - g.frontUpper.z, len = std::hypot(dy, dz);
    const double fy = st.force * dy / len, fz = st.force * dz / len;
    const double ry = lower.y - g.steerFsusp.y, rz = lower.z - g.steerFsusp.z;
    const double moment = ry * fz - rz * fy; // about +x
    EXPECT_GT(std::fabs(moment), 10.0);
    EXPECT_NEAR(Torque(bodies_[1]).x, moment, std::fabs(moment) * 1e-4);
    EXPECT_NEAR(Torque(bodies_[0]).x, -moment, std::fabs(moment) * 1e-4);
}

} // namespace
