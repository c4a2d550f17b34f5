// The demo kart's driver: the seat springs below and above the seat, the
// lean toward the ground with its clamp, the torques on driver and chassis,
// the timings of gestures and the hand, and the distance travelled.
#include "tests/engine/vehicles/kart/kart_step_fixture.h"

#include "engine/core/rotation.h"

namespace {

class KartDriverTest : public KartStepTest {
protected:
    void SetUp() override
    {
        KartStepTest::SetUp();
        Pose(Level(0.0f, 5.0f, 0.0f));
        for (int k = 0; k < KART_WHEELS; k++) {
            const Vec3 t = kart_->geometry.tyrePos[k];
            kart_->wheels[k].contactPoint = Vec3{t.x, 5.0f, t.z};
        }
    }
    // The seat frame of the fixture's level pose.
    Mat4 Seat() const
    {
        const KartChassis& c = kart_->chassis;
        const Vec3 s = {kart_->geometry.driverMass.x,
                        kart_->geometry.driverMass.y + VehRangeValue(&c.seatVertical, c.seatVerticalCurrent),
                        kart_->geometry.driverMass.z + VehRangeValue(&c.seatHorizontal, c.seatHorizontalCurrent)};
        Mat4 m = kart_->bodyPoses[1];
        const Vec3 o = KartAt(m, s);
        m.m[3] = o.x, m.m[7] = o.y, m.m[11] = o.z;
        return m;
    }
    static Vec3 Take(dBodyID b, bool torque)
    {
        const dReal* f = torque ? dBodyGetTorque(b) : dBodyGetForce(b);
        const Vec3 out{static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2])};
        if (torque)
            dBodySetTorque(b, 0, 0, 0);
        else
            dBodySetForce(b, 0, 0, 0);
        return out;
    }
};

// Pressed into the seat the spring is 100000 N/m whatever his mass; lifted
// off it, 200 x his mass; forward and back the seat stays stiffen the push.
TEST_F(KartDriverTest, SeatSpringBelowAndAboveTheSeat)
{
    const float m = kart_->driver.mass;
    const float stays = (kart_->chassis.seatStaysCurrent + 2) * 25000.0f;
    const struct {
        Vec3 offset;
        Vec3 force;
    } cases[] = {
        {{0.0f, -0.01f, 0.0f}, {0.0f, 1000.0f, 0.0f}},       {{0.0f, 0.01f, 0.0f}, {0.0f, -2.0f * m, 0.0f}},
        {{0.0f, 0.0f, -0.01f}, {0.0f, 0.0f, 0.01f * stays}}, {{0.0f, 0.0f, 0.01f}, {0.0f, 0.0f, -10.0f * m}},
        {{0.02f, 0.0f, 0.0f}, {-20.0f * m, 0.0f, 0.0f}},     {{0.0f, -0.2f, 0.0f}, {0.0f, 10000.0f, 0.0f}}, // the clamp
    };
    for (const auto& c : cases) {
        const Mat4 S = Seat();
        PhySetBodyPose(kart_->driverBody, &S, &c.offset);
        PhyGetBodyMatrix(kart_->driverBody, &kart_->driverPose, nullptr);
        kart_->previousSeat = c.offset; // standing still in the seat frame
        KartDriverStep(kart_, kDt);
        const Vec3 fd = Take(kart_->driverBody, false), fc = Take(kart_->bodies[1], false);
        EXPECT_NEAR(fd.x, c.force.x, 0.5f + 1e-3f * std::fabs(c.force.x))
            << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        EXPECT_NEAR(fd.y, c.force.y, 0.5f + 1e-3f * std::fabs(c.force.y))
            << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        EXPECT_NEAR(fd.z, c.force.z, 0.5f + 1e-3f * std::fabs(c.force.z))
            << c.offset.x << " " << c.offset.y << " " << c.offset.z;
        EXPECT_EQ(fc.x, -fd.x);
        EXPECT_EQ(fc.y, -fd.y);
        EXPECT_EQ(fc.z, -fd.z);
        Take(kart_->driverBody, true);
        Take(kart_->bodies[1], true);
    }
}

// The driver leans with the kart's roll against the ground under its wheels,
// at most 30 degrees; the torque on the chassis is the exact opposite of his,
// each in its own body's frame.
TEST_F(KartDriverTest, LeanClampAndOppositeTorques)
{
    dMass dm;
    dBodyGetMass(kart_->driverBody, &dm);
    const double k = dm.I[10] * 286.47889752800523;
    const struct {
        float roll, driverRoll;
        double torque;
    } cases[] = {
        {40.0f, -30.0f, 0.0}, // held at the clamp
        {20.0f, -30.0f, 10.0 * k / 57.29577950560105},
        {-40.0f, 30.0f, 0.0},
        {0.0f, 5.0f, -5.0 * k / 57.29577950560105},
    };
    for (const auto& c : cases) {
        Mat4 P = Level(0.0f, 5.0f, 0.0f);
        Mat4RotateZ(&P, c.roll);
        const Vec3 mp = MassPoint(1);
        PhySetBodyPose(kart_->bodies[1], &P, &mp);
        kart_->bodyPoses[1] = P;
        Mat4 D = Seat();
        Mat4RotateZ(&D, c.driverRoll);
        PhySetBodyPose(kart_->driverBody, &D, nullptr);
        kart_->driverPose = D;
        kart_->previousSeat = Vec3{0.0f, 0.0f, 0.0f};
        Vec3 E;
        Mat4 inv, rel;
        const Mat4 S = Seat();
        Mat4InverseRigid(&inv, &S);
        Mat4Mul(&rel, &inv, &D);
        Mat4ToEuler(&E, &rel);
        kart_->previousOrientation = E;
        KartDriverStep(kart_, kDt);
        const Vec3 td = Take(kart_->driverBody, true), tc = Take(kart_->bodies[1], true);
        Take(kart_->driverBody, false);
        Take(kart_->bodies[1], false);
        Vec3 ld, lc;
        Mat4RotateVecInv(&ld, &D, &td);
        Mat4RotateVecInv(&lc, &P, &tc);
        EXPECT_NEAR(ld.z, c.torque, 0.05) << c.roll;
        EXPECT_NEAR(ld.x, 0.0f, 0.05f) << c.roll;
        EXPECT_NEAR(lc.x, -ld.x, 1e-3f) << c.roll;
        EXPECT_NEAR(lc.y, -ld.y, 1e-3f) << c.roll;
        EXPECT_NEAR(lc.z, -ld.z, 1e-3f) << c.roll;
    }
}

TEST_F(KartDriverTest, GestureAndHandTimings)
{
    KartDriverAnim& a = kart_->anim;
    // A requested gesture 5 blends in, plays 2.0 s and blends out over 0.2 s.
    a.gesture = 5;
    a.gesturePhase = 1;
    int steps[3] = {0, 0, 0};
    for (int i = 0; i < 2000 && a.gesture == 5; i++) {
        steps[a.gesturePhase]++;
        KartDriverStep(kart_, kDt);
    }
    EXPECT_EQ(a.gesture, 0);
    EXPECT_NEAR(steps[1] * kDt, 0.2f, 2 * kDt);
    EXPECT_NEAR(steps[0] * kDt, 2.0f, 2 * kDt);
    EXPECT_NEAR(steps[2] * kDt, 0.2f, 2 * kDt);

    // The front-brake lever (brakingSystem 1) starts gesture 9 while no other
    // plays; let go, the hand blends back and the gesture ends.
    kart_->brakes.brakingSystem = 1;
    kart_->inputs.frontBrake = 0.5f;
    KartDriverStep(kart_, kDt);
    EXPECT_EQ(a.gesture, 9);
    EXPECT_EQ(a.gesturePhase, 1);
    for (int i = 0; i < 100; i++)
        KartDriverStep(kart_, kDt);
    EXPECT_EQ(a.gesturePhase, 0);
    kart_->inputs.frontBrake = 0.0f;
    KartDriverStep(kart_, kDt);
    EXPECT_EQ(a.gesturePhase, 2);
    for (int i = 0; i < 60 && a.gesture == 9; i++)
        KartDriverStep(kart_, kDt);
    EXPECT_EQ(a.gesture, 0);

    // The clutch takes the hand: blended in after 0.1 s, out when released.
    kart_->inputs.clutch = 1.0f;
    KartDriverStep(kart_, kDt);
    EXPECT_EQ(a.handKind, 1);
    int in = 0;
    while (a.handPhase == 1 && in < 1000) {
        KartDriverStep(kart_, kDt);
        in++;
    }
    EXPECT_NEAR(in * kDt, 0.1f, 2 * kDt);
    kart_->inputs.clutch = 0.0f;
    for (int i = 0; i < 100 && a.handKind == 1; i++)
        KartDriverStep(kart_, kDt);
    EXPECT_EQ(a.handKind, 0);

    // The head turns toward its target at 3.5 per s, not past it.
    a.headKind = 1;
    a.headPhase = 1;
    a.headTarget = 0.1f;
    KartDriverStep(kart_, kDt);
    EXPECT_FLOAT_EQ(a.headValue, 3.5f * kDt);
    for (int i = 0; i < 100; i++)
        KartDriverStep(kart_, kDt);
    EXPECT_FLOAT_EQ(a.headValue, 0.1f);

    // Distance follows the speed.
    const double d = a.distance;
    kart_->speed = 10.0f;
    KartDriverStep(kart_, kDt);
    EXPECT_NEAR(a.distance - d, 0.02, 1e-6);
}

} // namespace
