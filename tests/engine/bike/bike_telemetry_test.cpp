// Telemetry read-back of the demo bike on Morvale Park: poses right after
// placement against the geometry computation, loads at rest against the
// weight, speed and gear events while riding, the three channels, hold
// modes, and the read-outs that must stay finite where their formulas break.
#include "engine/bike/bike_telemetry.h"

#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_db.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_pose.h"
#include "engine/bike/bike_setup.h"
#include "engine/bike/bike_standalone.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/linkage.h"
#include "engine/bike/remote_bike.h"
#include "engine/core/state_codec.h"
#include "engine/physics/phys_file.h"
#include "interface/bike_telemetry_uses.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

class BikeTelemetryTest : public DemoBikeTest {
protected:
    BikeTelemetry Read(int channel = 0)
    {
        BikeTelemetry t;
        EXPECT_EQ(BikeGetTelemetry(id_, &t, channel), 0);
        return t;
    }

    // One world step with the chassis held upright and the bars straight:
    // the steering is not the bike's own yet.
    void Step()
    {
        Mat4 m;
        PhyGetBodyMatrix(bike_->chassis.body, &m, &bike_->massState.chassisCentre);
        const Vec3 fwd = Col(m, 2);
        const float roll = std::asin(Clampf(Col(m, 0).y, -1.0f, 1.0f));
        const float rate = Dot(V3(dBodyGetAngularVel(bike_->chassis.body)), fwd);
        const Vec3 t = fwd * -(20000.0f * roll + 2000.0f * rate);
        dBodyAddTorque(bike_->chassis.body, t.x, t.y, t.z);
        const float a = static_cast<float>(bike_->step.steerAngle * MTH_DEG_TO_RAD);
        const float r = static_cast<float>(bike_->step.steerRate * MTH_DEG_TO_RAD);
        dJointAddAMotorTorques(bike_->steering.headMotor, -(400.0f * a + 20.0f * r), 0.0f, 0.0f);
        PhyWorldStep(1, PhyStepMs());
    }
};

void ExpectPose(const float* a, const float* b, const char* what)
{
    for (int k = 0; k < 16; k++)
        EXPECT_NEAR(a[k], b[k], 2e-4f) << what << " element " << k;
}

bool AllZero(const BikeTelemetry& t)
{
    static const BikeTelemetry zero = {};
    return std::memcmp(&t, &zero, sizeof(t)) == 0;
}

bool AllFinite(const BikeTelemetry& t)
{
    float f[sizeof(t) / 4];
    std::memcpy(f, &t, sizeof(t));
    for (float v : f)
        if (!std::isfinite(v))
            return false;
    return true;
}

TEST_F(BikeTelemetryTest, UnknownOrNotRunningBikeReadsAllZero)
{
    BikeTelemetry t;
    std::memset(&t, 0x5a, sizeof(t));
    EXPECT_EQ(BikeGetTelemetry(id_, &t, 0), 1); // created, not placed
    EXPECT_TRUE(AllZero(t));
    std::memset(&t, 0x5a, sizeof(t));
    EXPECT_EQ(BikeGetTelemetry(id_ + 100, &t, 0), 1);
    EXPECT_TRUE(AllZero(t));
}

TEST_F(BikeTelemetryTest, PosesRightAfterPlacementAreTheGeometrys)
{
    ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 30.0f, 0.0f), 0);
    const BikeTelemetry t = Read();
    BikeTelemetry g = {};
    BikePoseInput in = {};
    std::memcpy(in.pose, t.chassisPose, sizeof(in.pose));
    BikeComputeGeometry(bike_, &g, &in);
    ExpectPose(t.steerPose, g.steerPose, "steer");
    ExpectPose(t.forkPose, g.forkPose, "fork");
    ExpectPose(t.frontSuspensionPose, g.frontSuspensionPose, "fork slider");
    ExpectPose(t.swingarmPose, g.swingarmPose, "swingarm");
    ExpectPose(t.wheels[0].pose, g.wheels[0].pose, "front wheel");
    ExpectPose(t.wheels[1].pose, g.wheels[1].pose, "rear wheel");
    ExpectPose(t.riderPose, g.riderPose, "rider");
    ExpectPose(t.standPose, g.standPose, "stand");
    EXPECT_NEAR(t.frontTravelRatio, g.frontTravelRatio, 1e-4f);
    EXPECT_EQ(t.free, 1);
    EXPECT_EQ(t.placeSequence, 1);
    EXPECT_EQ(t.rearSuspensionType, bike_->geometry.rearKind);
    // The front stand link is drawn by the garage only.
    for (float v : t.standFrontPose)
        EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(AllFinite(t));
}

TEST_F(BikeTelemetryTest, AtRestTheWheelLoadsCarryTheWeight)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    for (int i = 0; i < 1500; i++)
        Step();
    const BikeTelemetry t = Read();
    ASSERT_EQ(t.wheels[0].inContact, 1);
    ASSERT_EQ(t.wheels[1].inContact, 1);
    // The load ratios leave the fuel out of the weight; the wheels carry it.
    const float fuel = 0.74f * static_cast<float>(bike_->run.fuel);
    const float weight = (BikeTotalMass(bike_) + fuel) * 9.81f;
    EXPECT_NEAR(t.wheels[0].load + t.wheels[1].load, weight, 0.02f * weight);
    EXPECT_NEAR(t.wheels[0].loadRatio + t.wheels[1].loadRatio, 4.0f * weight / (BikeTotalMass(bike_) * 9.81f), 0.08f);
    EXPECT_NEAR(t.frontLoadPercent, 100.0f * t.wheels[0].load / (t.wheels[0].load + t.wheels[1].load), 1e-3f);
    EXPECT_LT(t.speed, 0.05f);
    // A road bike's suspension: frequencies of a few hertz, damping ratios
    // well under critical.
    for (float f : {t.frontNaturalFrequency, t.rearNaturalFrequency}) {
        EXPECT_GT(f, 0.5f);
        EXPECT_LT(f, 6.0f);
    }
    EXPECT_GT(t.frontBumpDamping, 0.0f);
    EXPECT_LT(t.frontBumpDamping, 2.0f);
    EXPECT_GT(t.rearReboundDamping, 0.0f);
    EXPECT_GT(t.wheelbase, 1.2f);
    EXPECT_LT(t.wheelbase, 1.6f);
    EXPECT_GT(t.seatHeight, t.groundClearance);
    EXPECT_TRUE(AllFinite(t));

    // With the rear wheel lifted off the ground no read-out is given.
    bike_->contact[1].in_contact = 0;
    const BikeTelemetry lifted = Read();
    for (float v : {lifted.frontNaturalFrequency, lifted.rearNaturalFrequency, lifted.frontBumpDamping,
                    lifted.rearBumpDamping, lifted.frontReboundFastDamping, lifted.rearReboundFastDamping})
        EXPECT_EQ(v, 0.0f);
}

// The garage's sags: each wheel's travel at rest, counted from the top of its
// stroke. The rear wheel rises by about the shock's compression times the
// linkage's ratio, a fraction of its whole travel.
TEST_F(BikeTelemetryTest, AtRestTheTravelsAreTheSags)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    for (int i = 0; i < 1500; i++)
        Step();
    const BikeTelemetry t = Read();
    const BikeRearSuspensionSetup& rs = bike_->setupValues.rear;
    const float compressed = bike_->geometry.rearLength - rs.preload - bike_->rearState.x;
    const float ratio = BikeLinkageRatioAt(rs.ratio, 1.0f - bike_->rearState.x / bike_->geometry.rearLength);
    const float whole = std::fabs(static_cast<float>(std::sin(rs.swingarmAngle * MTH_DEG_TO_RAD) -
                                                     std::sin(rs.swingarmRefAngle * MTH_DEG_TO_RAD))) *
                        rs.swingarmLength;
    EXPECT_GT(TelFrontSag(&t), 0.005f);
    EXPECT_LT(TelFrontSag(&t), 0.5f * bike_->geometry.frontLength);
    EXPECT_GT(TelRearSag(&t), 0.005f);
    EXPECT_LT(TelRearSag(&t), 0.5f * whole);
    EXPECT_NEAR(TelRearSag(&t), compressed * ratio, 0.15f * compressed * ratio);
}

// The rear travel share that remote bikes and replays receive poses their
// swingarm where the rider's stands: at full throttle, the rear wheel that the
// geometry computation rebuilds from it meets the rider's own, and moves with
// the squat by millimetres.
TEST_F(BikeTelemetryTest, TheRearTravelShareRebuildsTheSwingarmAtFullThrottle)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    for (int i = 0; i < 1500; i++)
        Step();
    BikeSetAutoShift(id_, 1);
    BikeSetShiftHelp(id_, 1);
    BikeSetAutoClutch(id_, 1);
    BikeSetThrottle(id_, 1.0f);
    const BikePoseValues kept = bike_->poseValues;
    float worst = 0.0f, low = 1e9f, high = -1e9f;
    for (int i = 0; i < 1500; i++) {
        Step();
        if (i % 10 != 0)
            continue;
        const BikeTelemetry t = Read(-1);
        ASSERT_GE(t.rearTravelRatio, 0.0f);
        ASSERT_LE(t.rearTravelRatio, 1.0f);
        // What a remote bike or a replay makes of it.
        bike_->poseValues.rearTravel = t.rearTravelRatio * bike_->geometry.rearLength;
        BikePoseInput in = {};
        std::memcpy(in.pose, t.chassisPose, sizeof(in.pose));
        in.rearTravelRatio = t.rearTravelRatio;
        BikeTelemetry rebuilt;
        std::memset(&rebuilt, 0, sizeof(rebuilt));
        BikeComputePartPoses(bike_, &rebuilt, &in);
        bike_->poseValues = kept;
        const float* a = rebuilt.wheels[1].pose;
        const float* b = t.wheels[1].pose;
        worst = std::max(worst, std::hypot(a[3] - b[3], a[7] - b[7], a[11] - b[11]));
        // The axle's height in the chassis frame.
        const float height = (a[3] - t.chassisPose[3]) * t.chassisPose[1] +
                             (a[7] - t.chassisPose[7]) * t.chassisPose[5] +
                             (a[11] - t.chassisPose[11]) * t.chassisPose[9];
        low = std::min(low, height);
        high = std::max(high, height);
    }
    std::printf("rebuilt rear axle within %.3f mm of the rider's, moving over %.1f mm\n", worst * 1000.0f,
                (high - low) * 1000.0f);
    EXPECT_GT(bike_->derived.speed, 15.0);
    EXPECT_LT(worst, 1e-3f);
    EXPECT_GT(high - low, 0.003f);
}

// What a replay or a peer receives of a travel share: the codec's step for
// those fields.
float Carried(float share)
{
    static StateSchema schema;
    const int word = SCH_FLOAT;
    const float params[3] = {0.0f, 1.0f, 0.004f};
    int packed = 0, unpacked = 0;
    EXPECT_EQ(SchBuild(&schema, &packed, &unpacked, &word, params, 1), 0);
    uint8_t bytes[8] = {};
    EXPECT_EQ(SchEncode(&schema, &packed, bytes, &share), 0);
    float out = -1.0f;
    EXPECT_EQ(SchDecode(&schema, &out, bytes, packed), 0);
    return out;
}

// How far a rebuilt wheel centre stands from the rider's own: in all, and
// along the steering axis, the way the fork's share moves it.
struct AxleGap {
    float all, along;
};

AxleGap Gap(const float* rebuilt, const float* own, const float* steer)
{
    const float d[3] = {own[3] - rebuilt[3], own[7] - rebuilt[7], own[11] - rebuilt[11]};
    return {std::hypot(d[0], d[1], d[2]), std::fabs(d[0] * steer[1] + d[1] * steer[5] + d[2] * steer[9])};
}

// The travel shares that remote bikes, replays and the garage's geometry
// receive put both axles where the rider's own stand: at rest, at full
// throttle and braking hard, the remote bike's parts, op 611's geometry and
// the shares as the codec carries them rebuild each wheel within a
// millimetre, while the fork dives by centimetres. Under the brakes the
// fork's slider gives a millimetre or so across the steering axis, which no
// share can show; along it the front wheel stays within the millimetre.
TEST_F(BikeTelemetryTest, TravelSharesRebuildBothAxlesRidingHard)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    BikeSetAutoShift(id_, 1);
    BikeSetShiftHelp(id_, 1);
    BikeSetAutoClutch(id_, 1);
    BikeSetup setup;
    ASSERT_EQ(BikeGetSetup(id_, &setup), 0);
    const std::string data = kDemoData + "bikes/demo1000/demo1000.cfg";
    const std::string tyres = kDemoData + "tyres/demo_slicks/demo_slicks.cfg";
    int standalone = 0;
    ASSERT_EQ(BikeStandaloneLoad(&standalone, data.c_str(), tyres.c_str()), 0);
    // The peer's bike waits in another world, out of the rider's way.
    int remote = 0;
    ASSERT_EQ(BikeRemoteCreate(&remote, 2, data.c_str(), tyres.c_str(), nullptr, nullptr), 0);
    ASSERT_EQ(BikeRemoteSetSetup(remote, &setup), 0);
    const RemoteBike* rb = PhyWorldFindBikeRemote(remote);
    ASSERT_NE(rb, nullptr);

    const auto geometry = [&](const BikeTelemetry& t, float front, float rear) {
        BikePoseInput in = {};
        std::memcpy(in.pose, t.chassisPose, sizeof(in.pose));
        in.steerRatio = t.steerRatio;
        in.frontTravelRatio = front;
        in.rearTravelRatio = rear;
        BikeTelemetry g;
        std::memset(&g, 0, sizeof(g));
        EXPECT_EQ(BikeStandaloneGeometry(standalone, &g, &in, &setup), 0);
        return g;
    };
    const auto peer = [&](const BikeTelemetry& t, int wheel) {
        RemoteBikeState s;
        std::memset(&s, 0, sizeof(s));
        s.active = 1;
        s.sequence = static_cast<uint8_t>(t.placeSequence);
        std::memcpy(s.pose, t.chassisPose, sizeof(s.pose));
        s.steerRatio = t.steerRatio;
        s.frontTravelRatio = t.frontTravelRatio;
        s.rearTravelRatio = t.rearTravelRatio;
        EXPECT_EQ(BikeRemoteSetState(remote, &s), 0);
        Mat4 chassis, out;
        std::memcpy(chassis.m, t.chassisPose, sizeof(chassis.m));
        Mat4Mul(&out, &chassis, &rb->parts[3 + wheel]);
        return out;
    };
    struct Phase {
        const char* name;
        int steps, from;
        float throttle, frontBrake, rearBrake;
        float frontLimit;
    };
    // At rest, once the drop onto the tyres after the respawn is over.
    const Phase phases[] = {
        {"at rest", 1500, 500, 0.0f, 0.0f, 0.0f, 1e-3f},
        {"full throttle", 1500, 0, 1.0f, 0.0f, 0.0f, 1e-3f},
        {"braking hard", 400, 0, 0.0f, 1.0f, 0.3f, 2e-3f},
    };
    const char* const paths[3] = {"op 611", "carried by the codec", "remote bike"};
    float settled = 0.0f;
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        BikeSetThrottle(id_, phase.throttle);
        BikeSetFrontBrake(id_, phase.frontBrake);
        BikeSetRearBrake(id_, phase.rearBrake);
        AxleGap worst[3][2] = {};
        float deepest = 0.0f;
        for (int i = 0; i < phase.steps; i++) {
            Step();
            if (i < phase.from || i % 10 != 0)
                continue;
            const BikeTelemetry t = Read(-1);
            const BikeTelemetry own = geometry(t, t.frontTravelRatio, t.rearTravelRatio);
            const BikeTelemetry carried = geometry(t, Carried(t.frontTravelRatio), Carried(t.rearTravelRatio));
            for (int w = 0; w < 2; w++) {
                const Mat4 remoteWheel = peer(t, w);
                const float* rebuilt[3] = {own.wheels[w].pose, carried.wheels[w].pose, remoteWheel.m};
                for (int k = 0; k < 3; k++) {
                    const AxleGap gap = Gap(rebuilt[k], t.wheels[w].pose, own.steerPose);
                    worst[k][w].all = std::max(worst[k][w].all, gap.all);
                    worst[k][w].along = std::max(worst[k][w].along, gap.along);
                }
            }
            if (phase.frontBrake == 0.0f && phase.throttle == 0.0f)
                settled = t.frontTravel;
            deepest = std::max(deepest, t.frontTravel - settled);
        }
        for (int k = 0; k < 3; k++) {
            EXPECT_LT(worst[k][0].along, 1e-3f) << paths[k] << ", front axle";
            EXPECT_LT(worst[k][0].all, phase.frontLimit) << paths[k] << ", front axle";
            EXPECT_LT(worst[k][1].all, 1e-3f) << paths[k] << ", rear axle";
        }
        if (phase.frontBrake > 0.0f) {
            EXPECT_GT(deepest, 0.02f);
        }
    }
    EXPECT_EQ(BikeRemoteDestroy(remote), 0);
    EXPECT_EQ(BikeStandaloneFree(standalone), 0);
}

// A rigid front, a hardtail and a shock without travel have no spring to
// read: their read-outs are 0, never NaN or infinite.
TEST_F(BikeTelemetryTest, ReadOutsWithoutASpringAreZero)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    for (int i = 0; i < 500; i++)
        Step();
    struct Case {
        int front, rear;
        float rearLength;
    } cases[] = {
        {BIKE_FRONT_RIGID, BIKE_REAR_HARDTAIL, bike_->geometry.rearLength},
        {BIKE_FRONT_RIGID, bike_->geometry.rearKind, 0.0f},
    };
    for (const Case& c : cases) {
        bike_->geometry.frontKind = c.front;
        bike_->geometry.rearKind = c.rear;
        bike_->geometry.rearLength = c.rearLength;
        const BikeTelemetry t = Read();
        EXPECT_TRUE(AllFinite(t));
        EXPECT_EQ(t.frontNaturalFrequency, 0.0f);
        EXPECT_EQ(t.frontBumpDamping, 0.0f);
        EXPECT_EQ(t.rearNaturalFrequency, 0.0f);
        EXPECT_EQ(t.rearReboundDamping, 0.0f);
    }
}

TEST_F(BikeTelemetryTest, RidingSpeedGearEventsAndChannels)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    BikeSetAutoShift(id_, 0);
    BikeSetAutoClutch(id_, 1);
    BikeSetShiftHelp(id_, 1);
    for (int i = 0; i < 250; i++)
        Step();
    // Channel 1 is read here, channel 0 not: each keeps its own mean.
    Read(1);
    BikeShiftUp(id_);
    BikeSetThrottle(id_, 0.6f);
    int steps = 0;
    while (bike_->drive.gearbox.result[0] == 0 && steps < 2000) {
        Step();
        steps++;
    }
    ASSERT_NE(bike_->drive.gearbox.result[0], 0);
    const int code = bike_->drive.gearbox.result[0];
    for (int i = 0; i < 400; i++)
        Step();

    const Vec3 before = Origin(bike_->step.chassisPose);
    Step();
    const BikeTelemetry t0 = Read(0);
    const Vec3 moved = Origin(bike_->step.chassisPose) - before;
    EXPECT_NEAR(t0.speed, Length(moved) / 0.002f, 1e-3f * (1.0f + t0.speed));
    EXPECT_GT(t0.speed, 1.0f);
    EXPECT_EQ(t0.gear, bike_->drive.gearbox.gear);
    EXPECT_GE(t0.gear, 1);
    EXPECT_EQ(t0.gearEngageEvent, code);
    EXPECT_GT(t0.engineSpeed, 0.0f);
    EXPECT_NEAR(t0.throttleInput, 0.6f, 1e-6f);

    // Each channel reports the event once; a second read has none and no
    // steps to average.
    const BikeTelemetry t1 = Read(1), t2 = Read(2);
    EXPECT_EQ(t1.gearEngageEvent, code);
    EXPECT_EQ(t2.gearEngageEvent, code);
    const BikeTelemetry again = Read(0);
    EXPECT_EQ(again.gearEngageEvent, 0);
    EXPECT_EQ(again.steerGravityMomentMean, 0.0f);
    EXPECT_EQ(again.steerTorqueMean, 0.0f);
    EXPECT_EQ(bike_->step.feedbackCount[0], 0);

    // Means over one reader's own steps: three steps, then the mean of the
    // three sums.
    for (int i = 0; i < 3; i++)
        Step();
    const float sum = bike_->step.feedback[1][1];
    ASSERT_EQ(bike_->step.feedbackCount[1], 3);
    EXPECT_FLOAT_EQ(Read(1).steerTorqueMean, sum / 3.0f);
    EXPECT_EQ(bike_->step.feedbackCount[0], 3);

    // A channel outside 0..2 reads nothing and clears nothing.
    bike_->drive.gearbox.result[0] = 2;
    const BikeTelemetry none = Read(7);
    EXPECT_EQ(none.gearEngageEvent, 0);
    EXPECT_EQ(none.steerTorqueMean, 0.0f);
    EXPECT_EQ(bike_->drive.gearbox.result[0], 2);
    EXPECT_EQ(bike_->step.feedbackCount[0], 3);
}

TEST_F(BikeTelemetryTest, HoldModesAndTheFallenRider)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    BikeTelemetry t = Read();
    EXPECT_EQ(t.free, 0);
    EXPECT_EQ(t.holdMode, 1);
    EXPECT_EQ(t.riderFallen, 0);

    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 120.0f, 0.0f, 0.0f, 1), 0);
    for (int i = 0; i < 50; i++)
        PhyWorldStep(1, PhyStepMs());
    t = Read();
    EXPECT_EQ(t.free, 0);
    EXPECT_EQ(t.holdMode, 2);
    EXPECT_EQ(t.riderFallen, 1);
    EXPECT_EQ(t.contactLineLean, 0.0f);
    EXPECT_EQ(t.standRatio, 0.0f);
    // The rider off the bike lies still while the bike is held.
    for (int i = 0; i < 200; i++)
        PhyWorldStep(1, PhyStepMs());
    const BikeTelemetry later = Read();
    ExpectPose(later.riderPose, t.riderPose, "fallen rider");
    EXPECT_EQ(later.engineSpeed, 0.0f);

    // The fall animations carry the body from the seat to where it lies; a
    // blend time of 0 lands it there at once.
    struct Case {
        int kind;
        float time, blend, share; // share of the way to the fallen point
    } cases[] = {{9, 0.0f, 0.0f, 1.0f},
                 {9, -0.1f, 0.0f, 1.0f},
                 {10, 0.25f, 0.5f, 0.5f},
                 {9, 0.6f, 0.5f, 1.0f},
                 {3, 0.1f, 0.5f, 1.0f}};
    bike_->rider.fallRef = Vec3{0.2f, -0.5f, 0.3f};
    bike_->rider.detachPoint = Vec3{0.1f, 0.4f, -0.2f};
    Mat4 body;
    PhyGetBodyMatrix(bike_->rider.body, &body, nullptr);
    for (const Case& c : cases) {
        bike_->rider.gestureKind = c.kind;
        bike_->rider.gestureTime = c.time;
        bike_->rider.detachBlend = c.blend;
        const Vec3 d = bike_->rider.detachPoint;
        const Vec3 p = (bike_->rider.fallRef - d) * c.share + d;
        const Vec3 expect = PointFromFrame(body, p);
        t = Read();
        EXPECT_NEAR(t.riderPose[3], expect.x, 1e-4f) << c.kind << " " << c.time;
        EXPECT_NEAR(t.riderPose[7], expect.y, 1e-4f) << c.kind << " " << c.time;
        EXPECT_NEAR(t.riderPose[11], expect.z, 1e-4f) << c.kind << " " << c.time;
    }
}

TEST_F(BikeTelemetryTest, GesturePhaseByKind)
{
    ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    struct Case {
        int kind;
        float time, phase, blend;
    } cases[] = {
        {5, 0.45f, 0.5f, 0.1f / 0.2f}, {6, 0.6f, 0.5f, 0.5f},   {28, 0.6f, 0.5f, 0.5f}, {7, 0.8f, 0.5f, 0.5f},
        {8, 1.3f, 1.0f, 0.5f},         {16, 0.75f, 0.5f, 0.5f}, {25, 1.5f, 1.0f, 0.5f}, {29, 0.8f, 0.5f, 0.25f},
        {26, 0.7f, 0.7f, 0.25f},       {1, 0.3f, 0.3f, 0.5f},
    };
    for (const Case& c : cases) {
        bike_->rider.gestureKind = c.kind;
        bike_->rider.gestureTime = c.time;
        bike_->rider.gestureBlend = 0.1f;
        const BikeTelemetry t = Read();
        EXPECT_EQ(t.gestureKind, c.kind);
        EXPECT_NEAR(t.gesturePhase, c.phase, 1e-6f) << c.kind;
        EXPECT_NEAR(t.gestureBlend, c.blend, 1e-6f) << c.kind;
    }
}

} // namespace

namespace {

// The rider model's slots as the read-back shows them: the dab amount from
// the mass-centre lean and its fade, a hand on a lever, the look blend.
TEST_F(BikeTelemetryTest, RiderDabLimbAndLookReadBack)
{
    ASSERT_EQ(BikeRespawn(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    BikeRider& r = bike_->rider;
    const struct {
        int state, side;
        float timer;
        double lean;
        int outSide;
        float amount, blend;
        int fading;
    } cases[] = {
        {2, 0, 0.075f, -40.0, -1, 0.5f, 0.5f, 1},
        {1, 1, 0.3f, 70.0, 1, 1.0f, 1.0f, 0},
        {3, 1, 0.03f, 10.0, 1, 0.0f, 0.8f, 1},
        {0, 1, 0.0f, 40.0, 0, 0.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        r.dabState = c.state;
        r.dabSide = c.side;
        r.dabTimer = c.timer;
        bike_->step.massCentreLean = c.lean;
        const BikeTelemetry t = Read();
        EXPECT_EQ(t.dabSide, c.outSide) << c.state;
        EXPECT_NEAR(t.dabAmount, c.amount, 1e-6f) << c.state;
        EXPECT_NEAR(t.dabBlend, c.blend, 1e-6f) << c.state;
        EXPECT_EQ(t.dabFading, c.fading) << c.state;
    }
    r.clutchHand = BikeRiderLimb{1, 0.6f, 1, 0.05f};
    r.cornerLookSide = -1;
    r.cornerLookBlend = 0.1f;
    const BikeTelemetry t = Read();
    EXPECT_EQ(t.clutchHand, 1);
    EXPECT_EQ(t.clutchHandInput, 0.6f);
    EXPECT_EQ(t.clutchHandState, 1);
    EXPECT_NEAR(t.clutchHandPhase, 0.5f, 1e-6f);
    EXPECT_EQ(t.brakeHand, 0);
    EXPECT_EQ(t.lookSide, -1);
    EXPECT_NEAR(t.lookBlendScaled, 0.5f, 1e-6f);
}

} // namespace
