// The telemetry of the demo kart at rest on flat ground and under way: the
// snapshot agrees with the kart's own record, and each view keeps its own
// steering averages and shift result.
#include "engine/vehicles/kart/kart_telemetry.h"

#include "engine/core/maths.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// Compares what a telemetry read returns with the fields of the live kart it is taken from. SetUp
// builds a kart in world 1 that does not run yet, so a test must respawn or place it before a read
// succeeds. Step then advances the world, Read fills the shared record t_, and the checks compare
// t_ with kart_. Several tests write straight into kart_ between steps to get exact inputs.
// Reading is not passive: it uses up the averages and shift result of the view asked for, so the
// order of reads matters.
class KartTelemetryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
        auto at = [&](const char* n) { return kDemoKart + n; };
        ASSERT_EQ(KartCreate(&id_, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                             at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                             at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(),
                             "demo125", 0, 0),
                  0);
        kart_ = PhyWorldFindKartLocal(id_);
        ASSERT_NE(kart_, nullptr);
    }
    void TearDown() override { PhyShutdown(); }

    // Each step is 2 ms, so Step(200) is 0.4 s of world time.
    void Step(int n)
    {
        for (int i = 0; i < n; i++)
            PhyWorldStepOnce(1, 0.002f);
    }

    // Gives 0 for a running kart and 1 otherwise; t_ is overwritten by the next successful read,
    // so check it before reading again.
    int Read(int view) { return KartGetTelemetry(id_, t_.get(), view); }

    int id_ = 0;
    // Looked up by id and not owned here; it must not be used after PhyShutdown.
    LocalKart* kart_ = nullptr;
    std::unique_ptr<KartTelemetry> t_ = std::make_unique<KartTelemetry>();
};

TEST_F(KartTelemetryTest, AKartNotRunningGivesAZeroRecordAndNoKartLeavesItAlone)
{
    // A non-zero fill shows that the failed read really cleared the record, rather than finding it
    // already zero.
    std::memset(t_.get(), 0x5a, sizeof(KartTelemetry));
    EXPECT_EQ(Read(0), 1);
    const auto zero = std::make_unique<KartTelemetry>();
    // Clears any padding too, since memcmp compares every byte of the struct.
    std::memset(zero.get(), 0, sizeof(KartTelemetry));
    EXPECT_EQ(std::memcmp(t_.get(), zero.get(), sizeof(KartTelemetry)), 0);
    std::memset(t_.get(), 0x5a, sizeof(KartTelemetry));
    // No kart has the id after this one, so the call fails in the other way: same return value,
    // but the record keeps its fill, sampled at byte 100.
    EXPECT_EQ(KartGetTelemetry(id_ + 1, t_.get(), 0), 1);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(t_.get())[100], 0x5a);
}

TEST_F(KartTelemetryTest, TheKartAtRestAgreesWithItsRecord)
{
    ASSERT_EQ(KartRespawn(id_, 0.0f, 0.0f, 0.0f, 2.0f), 0);
    // Two seconds let the kart settle on its tyres, so the speed and load checks below see a kart
    // at rest.
    Step(1000);
    ASSERT_EQ(KartSetBrake(id_, 0.75f), 0);
    ASSERT_EQ(KartSetFrontBrake(id_, 0.5f), 0);
    // One step runs with the new brake inputs; none follows before the checks, so copied values
    // can be compared exactly.
    Step(1);
    ASSERT_EQ(Read(0), 0);
    EXPECT_EQ(t_->valid, 1);
    EXPECT_EQ(std::memcmp(t_->pose, kart_->bodyPoses[1].m, sizeof(t_->pose)), 0);
    EXPECT_EQ(t_->speed, kart_->speed);
    EXPECT_LT(t_->speed, 0.05f);
    EXPECT_EQ(t_->brake, 0.75f);
    EXPECT_EQ(t_->frontBrake, 0.5f);
    EXPECT_EQ(t_->clutch, kart_->inputs.clutch);
    EXPECT_EQ(t_->gear, kart_->gearboxState.gear);
    EXPECT_EQ(t_->engineSpeed, kart_->engineState.n);
    float loads = 0.0f;
    for (int w = 0; w < 4; w++) {
        EXPECT_EQ(t_->wheels[w].contact, 1) << w;
        EXPECT_EQ(t_->wheels[w].normalLoad, kart_->wheels[w].load) << w;
        EXPECT_GE(t_->wheels[w].angle, 0.0f) << w;
        EXPECT_LT(t_->wheels[w].angle, 360.0f) << w;
        loads += t_->wheels[w].normalLoad;
    }
    const float weight = kart_->mass * 9.81f;
    EXPECT_NEAR(loads, weight, 0.05f * weight);
    EXPECT_NEAR(t_->frontTrack, t_->rearTrack, 0.5f);
    EXPECT_GT(t_->wheelbase, 0.5f);
    EXPECT_GT(t_->massCentreHeight, 0.0f);
    EXPECT_EQ(t_->partCount, kart_->parts.count);
    // The clock is in seconds; the cast drops the fraction of a millisecond.
    EXPECT_EQ(t_->clockMs, static_cast<int32_t>(kart_->clock * 1000.0f));
    for (int g = 6; g < KART_TELEMETRY_GEARS; g++)
        EXPECT_EQ(t_->gearDamage[g], 0.0f);
    // Straight ahead the two knuckles mirror each other.
    const KartTelemetryKnuckle* k = t_->knuckles;
    EXPECT_NEAR(k[0].kingpinAcross, k[1].kingpinAcross, 0.05f);
    EXPECT_NEAR(k[0].kingpinAlong, k[1].kingpinAlong, 0.05f);
    EXPECT_NEAR(k[0].trail, k[1].trail, 1e-3f);
    EXPECT_NEAR(k[0].scrub, k[1].scrub, 1e-3f);
    EXPECT_NEAR(k[0].axleAngle, k[1].axleAngle, 0.05f); // both axles point the same way
}

// The driver animation value is the distance the driver step has travelled
// since the kart was placed.
TEST_F(KartTelemetryTest, TheDriverAnimationValueIsTheDistanceSincePlacement)
{
    ASSERT_EQ(KartRespawn(id_, 0.0f, 0.0f, 0.0f, 2.0f), 0);
    Step(200);
    for (int b = 0; b < 3; b++)
        dBodySetLinearVel(kart_->bodies[b], 0.0, 0.0, 5.0);
    // The driver is a body of its own and gets the same speed, or the chassis would have to drag
    // it along.
    dBodySetLinearVel(kart_->driverBody, 0.0, 0.0, 5.0);
    // 0.2 s at 5 m/s is about 1 m, so the 0.5 bound below leaves room for slowing down.
    Step(100);
    ASSERT_EQ(Read(0), 0);
    EXPECT_EQ(t_->driverAnimation, static_cast<float>(kart_->anim.distance));
    EXPECT_GT(t_->driverAnimation, 0.5f);
    // Placing the kart again resets the distance, seen here without a step in between.
    ASSERT_EQ(KartPlace(id_, 0.0f, 0.0f, 0.0f, 2.0f), 0);
    ASSERT_EQ(Read(0), 0);
    EXPECT_EQ(t_->driverAnimation, 0.0f);
}

TEST_F(KartTelemetryTest, GestureAndHandFieldsFollowTheGestureTable)
{
    ASSERT_EQ(KartPlace(id_, 0.0f, 0.0f, 0.0f, 2.0f), 0);
    // The expected progress fits time over a length that depends on the gesture: 0.15 of 0.3 gives
    // 0.5 for gesture 1, and 0.2 of 0.5 gives 0.4 for gesture 8. Gesture 11 is reported as no
    // gesture, with phase, progress and ramp all zero.
    struct Case {
        int gesture;
        float time, blend, progress, ramp;
    } cases[] = {{1, 0.15f, 0.15f, 0.5f, 0.5f},
                 {5, 1.0f, 0.1f, 0.5f, 0.5f},
                 {8, 0.2f, 0.05f, 0.4f, 0.25f},
                 {6, 0.6f, 0.2f, 0.5f, 1.0f},
                 {11, 0.5f, 0.1f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        KartDriverAnim& a = kart_->anim;
        // Set directly and read with no step between, so the animation cannot advance these times.
        a.gesture = c.gesture, a.gestureTime = c.time, a.gestureBlend = c.blend, a.gesturePhase = 2;
        a.handKind = 2, a.handTime = 0.25f, a.handBlend = 0.1f, a.handPhase = 0;
        ASSERT_EQ(Read(0), 0);
        EXPECT_EQ(t_->gesture, c.gesture == 11 ? 0 : c.gesture);
        EXPECT_EQ(t_->gesturePhase, c.gesture == 11 ? 0 : 2);
        EXPECT_FLOAT_EQ(t_->gestureProgress, c.progress) << c.gesture;
        EXPECT_FLOAT_EQ(t_->gestureRamp, c.ramp) << c.gesture;
        // The hand fields do not depend on the gesture: they stay the same even in the case
        // reported as none.
        EXPECT_EQ(t_->handAnimation, 2);
        EXPECT_FLOAT_EQ(t_->handValue, 0.25f);
        EXPECT_FLOAT_EQ(t_->handRamp, 0.5f);
    }
}

TEST_F(KartTelemetryTest, EachViewKeepsItsOwnAveragesAndShiftResult)
{
    ASSERT_EQ(KartPlace(id_, 0.0f, 0.0f, 0.0f, 2.0f), 0);
    ASSERT_EQ(KartSetSteer(id_, 0.6f), 0);
    Step(200);
    for (int v = 0; v < 3; v++)
        kart_->gearboxState.result[v] = v + 1;
    // Saved before any read, because reading view 1 clears its sum and count.
    const float sum = kart_->columnTorqueSum[1];
    const int n = kart_->columnSamples[1];
    ASSERT_GT(n, 0);
    ASSERT_EQ(Read(0), 0);
    ASSERT_EQ(Read(2), 0);
    // The results were set to 1, 2 and 3 for views 0, 1 and 2, so 3 can only be view 2's own.
    EXPECT_EQ(t_->shiftResult, 3);
    EXPECT_EQ(kart_->columnSamples[1], n); // views 0 and 2 leave view 1 alone
    ASSERT_EQ(Read(1), 0);
    EXPECT_FLOAT_EQ(t_->steeringTorque, sum / static_cast<float>(n));
    EXPECT_EQ(t_->shiftResult, 2);
    ASSERT_EQ(Read(1), 0); // again in the same step: nothing since
    EXPECT_EQ(t_->steeringTorque, 0.0f);
    EXPECT_EQ(t_->steeringRate, 0.0f);
    EXPECT_EQ(t_->shiftResult, 0);
    kart_->gearboxState.result[0] = 1;
    Step(1);
    ASSERT_EQ(Read(7), 0); // another view: every field but these
    EXPECT_EQ(t_->valid, 1);
    EXPECT_EQ(t_->shiftResult, 0);
    EXPECT_EQ(t_->steeringTorque, 0.0f);
    EXPECT_EQ(kart_->gearboxState.result[0], 1);
    // The earlier read of view 0 emptied its count, so only the single step since then is in it;
    // view 7 took nothing.
    EXPECT_EQ(kart_->columnSamples[0], 1);
    float torque = 1.0f, rate = 1.0f;
    // View 3 is past the last one and is refused; view 0 succeeds and has its count cleared.
    EXPECT_EQ(KartTakeViewAverages(id_, 3, &torque, &rate), 1);
    EXPECT_EQ(KartTakeViewAverages(id_, 0, &torque, &rate), 0);
    EXPECT_EQ(kart_->columnSamples[0], 0);
}

TEST_F(KartTelemetryTest, WheelAnglesAreReportedWithin0To360)
{
    ASSERT_EQ(KartPlace(id_, 0.0f, 0.0f, 0.0f, 2.0f), 0);
    // Stored in radians, reported in degrees and wrapped by a full turn: -10 becomes 350 and 370
    // becomes 10.
    kart_->wheels[0].angle = static_cast<float>(-10.0 * MTH_DEG_TO_RAD);
    kart_->wheels[1].angle = static_cast<float>(370.0 * MTH_DEG_TO_RAD);
    ASSERT_EQ(Read(0), 0);
    EXPECT_NEAR(t_->wheels[0].angle, 350.0f, 1e-3f);
    EXPECT_NEAR(t_->wheels[1].angle, 10.0f, 1e-3f);
}

} // namespace
