// The demo kart's wheels on the ground: loads at rest on the flat plane and
// on Morvale Park, a wheel in the air and landing, a front wheel locking,
// water drag, the low-speed terms, and the gravel beside the hairpin.
#include "tests/engine/vehicles/kart/kart_step_fixture.h"

#include "engine/physics/surface_query.h"
#include "engine/physics/track_load.h"

#include <string>
#include <vector>

namespace {

class KartWheelTest : public KartStepTest {
protected:
    // Share of the weight the front wheels carry at rest: the moment of every
    // body about the rear contacts over the wheelbase between the contacts.
    float FrontShare() const
    {
        const LocalKart* k = kart_;
        const float zf = 0.5f * (k->wheels[0].contactPoint.z + k->wheels[1].contactPoint.z);
        const float zr = 0.5f * (k->wheels[2].contactPoint.z + k->wheels[3].contactPoint.z);
        double m = 0.0, mz = 0.0;
        for (dBodyID b : {k->bodies[0], k->bodies[1], k->bodies[2], k->driverBody}) {
            dMass dm;
            dBodyGetMass(b, &dm);
            m += dm.mass;
            mz += dm.mass * (dBodyGetPosition(b)[2] - zr);
        }
        return static_cast<float>(mz / m / (zf - zr));
    }
};

TEST_F(KartWheelTest, AtRestOnTheFlatTheLoadsCarryKartAndDriver)
{
    FlatGround();
    Pose(Level(0.0f, -0.005f, 0.0f));
    Step(2000);
    float sum = 0.0f, front = 0.0f;
    const int n = 250;
    for (int i = 0; i < n; i++) {
        Step();
        sum += LoadSum() / n;
        front += (kart_->wheels[0].load + kart_->wheels[1].load) / n;
    }
    const float weight = kart_->mass * 9.81f;
    EXPECT_NEAR(sum, weight, 0.01f * weight);
    EXPECT_NEAR(front / sum, FrontShare(), 0.02f);
    EXPECT_NEAR(kart_->wheels[0].load, kart_->wheels[1].load, 0.05f * weight);
    for (const KartWheel& w : kart_->wheels) {
        EXPECT_EQ(w.contact, 1);
        EXPECT_EQ(w.surfaceClass, 3);
        EXPECT_NEAR(w.shares[1], 1.0f / 3.0f, 0.02f);
        EXPECT_TRUE(std::isfinite(w.slips.fx) && std::isfinite(w.slips.fy));
    }
    const dReal* v = dBodyGetLinearVel(kart_->bodies[1]);
    EXPECT_LT(std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]), 0.01);
}

// In the air a wheel takes no force and clears its tyre outputs; its spin
// stays, only the bearing friction slowly taking it.
TEST_F(KartWheelTest, AWheelInTheAirKeepsItsSpin)
{
    FlatGround();
    Pose(Level(0.0f, 0.5f, 0.0f));
    KartWheel& w = kart_->wheels[0];
    w.spinSpeed = 50.0f;
    w.angularMomentum = 50.0f * w.tyre.inertia;
    kart_->wheelOut.longForce[0] = Vec3{1.0f, 2.0f, 3.0f};
    Step(10);
    EXPECT_EQ(w.validProbe, 1); // the plane lies below, out of reach
    EXPECT_EQ(w.contact, 0);
    EXPECT_EQ(w.load, 0.0f);
    EXPECT_EQ(w.slips.fx, 0.0f);
    EXPECT_EQ(kart_->wheelOut.longForce[0].z, 0.0f);
    EXPECT_LT(w.spinSpeed, 50.0f);
    EXPECT_GT(w.spinSpeed, 48.0f);
    EXPECT_FLOAT_EQ(w.loadedRadius, w.effectiveRadius);
}

// Landing: the first step in contact loads the wheel, the tyre forces wait
// for a second step in contact.
TEST_F(KartWheelTest, TouchdownLoadsBeforeTheTyreActs)
{
    FlatGround();
    Pose(Level(0.0f, -0.005f, 0.0f));
    Launch(Vec3{0.0f, -0.2f, 1.0f});
    Steps();
    for (int i = 0; i < KART_WHEELS; i++) {
        const KartWheel& w = kart_->wheels[i];
        EXPECT_EQ(w.previousContact, 0);
        EXPECT_EQ(w.contact, 1);
        EXPECT_GT(w.load, 0.0f);
        EXPECT_EQ(kart_->wheelOut.normalForce[i].y, 0.0f);
        EXPECT_EQ(w.slips.fx, 0.0f);
    }
    PhyWorldStepOnce(1, kDt);
    Refresh();
    Steps();
    for (int i = 0; i < KART_WHEELS; i++) {
        EXPECT_EQ(KartTyreForces(kart_, i, kDt), 0);
        EXPECT_GT(kart_->wheelOut.normalForce[i].y, 0.0f);
    }
}

// A front wheel whose brake would turn it backwards stops dead.
TEST_F(KartWheelTest, AFrontWheelLocksUnderItsBrake)
{
    FlatGround();
    Pose(Level(0.0f, -0.005f, 0.0f));
    Step(200);
    Launch(Vec3{0.0f, 0.0f, 8.0f});
    for (KartWheel& w : kart_->wheels) {
        w.spinSpeed = 8.0f / w.tyre.radius;
        w.angularMomentum = w.spinSpeed * w.tyre.inertia;
    }
    ASSERT_EQ(kart_->brakes.brakingSystem, 2);
    kart_->rearAxleState.brakePressureFactor = 20000.0f;
    kart_->rearAxleState.brakeBias = 0.5f;
    kart_->inputs.brake = 1.0f;
    int lockedAt = -1;
    for (int i = 0; i < 250 && lockedAt < 0; i++) {
        Step();
        if (kart_->wheels[0].spinSpeed == 0.0f)
            lockedAt = i;
    }
    ASSERT_GE(lockedAt, 0);
    EXPECT_EQ(kart_->wheels[0].angularMomentum, 0.0f);
    EXPECT_LT(kart_->wheels[0].brakeTorque, 0.0f);
    EXPECT_FLOAT_EQ(kart_->wheels[0].brakeShare, 0.5f);
    // Still sliding forward, the wheel stays locked, never spinning back.
    Step(20);
    EXPECT_GT(kart_->wheels[0].contactSpeed, 1.0f);
    EXPECT_EQ(kart_->wheels[0].spinSpeed, 0.0f);
    EXPECT_LT(kart_->wheels[0].slips.fx, 0.0f);
}

// Water on a track class drags on a rolling wheel with no slip at all.
TEST_F(KartWheelTest, WaterDragSlowsARollingWheel)
{
    FlatGround();
    Pose(Level(0.0f, -0.005f, 0.0f));
    Step(200);
    KartWheel& w = kart_->wheels[0];
    const float v = 10.0f;
    const float radius = w.tyre.radius;
    float torque[2];
    const float water[2] = {0.0f, 0.5f};
    for (int i = 0; i < 2; i++) {
        w.previousCentre = Vec3{w.centre.x, w.centre.y, w.centre.z - v * kDt};
        w.spinSpeed = v / w.loadedRadius;
        w.slips = VehSlipState{};
        w.wetness = water[i];
        KartWheelAccClear(&w);
        ASSERT_EQ(KartTyreForces(kart_, 0, kDt), 0);
        torque[i] = w.tyreTorque - (w.my - w.slips.fx * radius);
    }
    EXPECT_NEAR(torque[0], 0.0f, 1e-3f);
    EXPECT_NEAR(torque[1], -0.05f * 0.5f * w.tyre.treadWidth * v * v * radius, 1e-3f);
}

// Trackgen's gravel beside the hairpin gives way: the soil takes its share of
// the penetration, k_t / K of the tyre's own.
TEST_F(KartWheelTest, GravelSharesThePenetration)
{
    const std::string trp = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    ASSERT_EQ(PhyWorldLoadTrack(1, trp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0),
              0);
    PhysWorld* world = PhyWorldGet(1);
    // A spot of gravel wide enough for the whole kart.
    bool found = false;
    SurfaceContact at = {};
    for (float d = 0.0f; d < world->surface.main.length && !found; d += 5.0f) {
        for (float l = -40.0f; l <= 40.0f && !found; l += 1.0f) {
            if (SrfTrackPoint(&world->surface, 0, d, l, &at) != 0 || at.cls != 12)
                continue;
            found = true;
            for (float dx : {-1.5f, 1.5f})
                for (float dz : {-1.5f, 1.5f}) {
                    SurfaceContact c;
                    found = found && PhyGroundContact(world, at.x + dx, at.z + dz, at.height + 0.5f, 1, &c) == 0 &&
                            c.cls == 12 && std::fabs(c.height - at.height) < 0.05f;
                }
        }
    }
    ASSERT_TRUE(found);
    Pose(Level(at.x, at.height, at.z));
    Step(300);
    for (const KartWheel& w : kart_->wheels) {
        const float K = 20000.0f * w.tyre.treadWidth * 50.0f;
        ASSERT_EQ(w.contact, 1);
        EXPECT_EQ(w.surfaceClass, 12);
        EXPECT_LT(w.previousSink, 0.0f);
        EXPECT_NEAR(w.previousSink / w.previousPenetration, w.verticalStiffness / K, 1e-3f);
        EXPECT_GT(w.load, 0.0f);
    }
}

class KartParkTest : public KartWheelTest {
protected:
    void SetUp() override
    {
        KartWheelTest::SetUp();
        const std::string trp = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
        ASSERT_EQ(
            PhyWorldLoadTrack(1, trp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0), 0);
    }
    // On the main line at distance d, facing along it.
    void PoseOnTrack(float d)
    {
        SurfaceContact at = {};
        ASSERT_EQ(SrfTrackPoint(&PhyWorldGet(1)->surface, 0, d, 0.0f, &at), 0);
        const float yaw = static_cast<float>(std::atan2(at.direction[0], at.direction[2]) * MTH_RAD_TO_DEG);
        Pose(Level(at.x, at.height - 0.005f, at.z, yaw));
    }
    // Rolls off the line at 5 m/s with a little steering; the central body's
    // pose and the wheel loads after one second.
    std::vector<float> Roll()
    {
        PoseOnTrack(60.0f);
        Step(250);
        const Mat4& M = kart_->bodyPoses[1];
        Launch(Vec3{M.m[2] * 5.0f, M.m[6] * 5.0f, M.m[10] * 5.0f});
        for (KartWheel& w : kart_->wheels) {
            w.spinSpeed = 5.0f / w.tyre.radius;
            w.angularMomentum = w.spinSpeed * w.tyre.inertia;
        }
        kart_->steering = 0.3f;
        const Vec3 start = {M.m[3], M.m[7], M.m[11]};
        Step(500);
        // Still on its wheels, its rear wheels (no axle step here) keeping
        // it near 5 m/s.
        const Vec3 end = {M.m[3], M.m[7], M.m[11]};
        const float moved = std::hypot(end.x - start.x, end.z - start.z);
        EXPECT_GT(moved, 4.0f);
        EXPECT_LT(moved, 5.01f);
        for (const KartWheel& w : kart_->wheels)
            EXPECT_GT(w.load, 0.0f);
        std::vector<float> out(kart_->bodyPoses[1].m, kart_->bodyPoses[1].m + 16);
        for (const KartWheel& w : kart_->wheels)
            out.push_back(w.load);
        return out;
    }
};

TEST_F(KartParkTest, AtRestOnTheTrackTheLoadsCarryKartAndDriver)
{
    PoseOnTrack(60.0f);
    Step(2000);
    float sum = 0.0f, front = 0.0f;
    const int n = 250;
    for (int i = 0; i < n; i++) {
        Step();
        sum += LoadSum() / n;
        front += (kart_->wheels[0].load + kart_->wheels[1].load) / n;
    }
    // Whatever slope the straight has, the ground carries the weight along
    // the normal: a few per cent at most go to the tyres' grip.
    const float weight = kart_->mass * 9.81f;
    EXPECT_NEAR(sum, weight, 0.02f * weight);
    EXPECT_NEAR(front / sum, FrontShare(), 0.03f);
    for (const KartWheel& w : kart_->wheels) {
        EXPECT_EQ(w.contact, 1);
        EXPECT_TRUE(VehTrackClass(w.surfaceClass)) << w.surfaceClass;
        EXPECT_GE(w.section, 0);
    }
    const dReal* v = dBodyGetLinearVel(kart_->bodies[1]);
    EXPECT_LT(std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]), 0.02);
}

// The same run twice from a fresh world ends in the very same state.
TEST_F(KartParkTest, ARollIsDeterministic)
{
    const std::vector<float> first = Roll();
    TearDown();
    SetUp();
    const std::vector<float> second = Roll();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); i++)
        EXPECT_EQ(first[i], second[i]) << i;
    for (float f : first)
        EXPECT_TRUE(std::isfinite(f));
}

} // namespace
