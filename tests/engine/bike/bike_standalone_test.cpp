// Standalone bikes and the garage queries on the demo bike: a standalone
// record agrees with a placed bike of the same setup, a failed load leaves
// nothing, and each query gives its hand-worked value and 0 where its
// formula has no real result.
#include "engine/bike/bike_standalone.h"

#include "engine/bike/bike_db.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_pose.h"
#include "engine/bike/bike_queries.h"
#include "engine/bike/bike_setup.h"
#include "engine/bike/bike_telemetry.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Runs the standalone bike calls and the query calls against the placed demo bike of the shared
// fixture, bike_ under the handle id_. The standalone tests load a record from the same bike data,
// feed it the same setup, chassis pose and travel ratios as the placed bike, and compare the
// results field by field or byte by byte. The query tests place the bike, overwrite its contact
// friction and work each expected value out again in double precision from the bike's own masses
// and lengths. Several tests edit the live bike or record directly, so they rely on the fixture
// running afresh for each test.
const std::string kBikeData = kDemoData + "bikes/demo1000/demo1000.cfg";
const std::string kTyres = kDemoData + "tyres/demo_slicks/demo_slicks.cfg";

class BikeStandaloneTest : public DemoBikeTest {
protected:
    void TearDown() override
    {
        BikeDatabasesFreeAll();
        DemoBikeTest::TearDown();
    }
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns an int.
    int Load()
    {
        int h = 0;
        EXPECT_EQ(BikeStandaloneLoad(&h, kBikeData.c_str(), kTyres.c_str()), 0);
        return h;
    }
};

TEST_F(BikeStandaloneTest, LoadFailsLeavingNoRecord)
{
    // Starting from 5 shows that the 0 checked below was written by the failed load.
    int h = 5;
    EXPECT_EQ(BikeStandaloneLoad(&h, (kDemoData + "bikes/none.cfg").c_str(), kTyres.c_str()), 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(BikeStandaloneLoad(&h, kBikeData.c_str(), (kDemoData + "tyres/none.cfg").c_str()), 1);
    EXPECT_EQ(BikeStandaloneFind(1), nullptr);
    // The failed loads took no handle: the first record is still 1.
    EXPECT_EQ(Load(), 1);
    EXPECT_EQ(BikeStandaloneFree(1), 0);
    EXPECT_EQ(BikeStandaloneFind(1), nullptr);
    BikeSetup s;
    BikeSetupRanges r;
    BikeTelemetry t;
    BikePoseInput in = {};
    float f = 0, g = 0;
    EXPECT_EQ(BikeStandaloneGetSetup(1, &s), 1);
    EXPECT_EQ(BikeStandaloneSetSetup(1, &s, &f, &g), 1);
    EXPECT_EQ(BikeStandaloneGeometry(1, &t, &in, &s), 1);
    EXPECT_EQ(BikeStandaloneGetRanges(1, &r), 1);
}

TEST_F(BikeStandaloneTest, DefaultSetupKeepsTheCallersSetsPressuresAndElectronics)
{
    const int h = Load();
    BikeSetup s;
    // The byte pattern marks the whole struct, so a field the call leaves alone can be told from
    // one it fills.
    std::memset(&s, 0x7b, sizeof(s));
    const BikeSetup before = s;
    ASSERT_EQ(BikeStandaloneGetSetup(h, &s), 0);
    BikeSetup placed;
    BikeDefaultSetup(bike_, &placed);
    // The setup is read as a row of four-byte fields numbered from 1, so field n is at index n -
    // 1. Comparing them as integers makes float fields match bit for bit.
    const int32_t* got = reinterpret_cast<const int32_t*>(&s);
    const int32_t* want = reinterpret_cast<const int32_t*>(&placed);
    const int32_t* kept = reinterpret_cast<const int32_t*>(&before);
    for (int field = 1; field <= 54; field++) {
        // Fields 38 to 41 and 50 to 54 must still hold the pattern; 1 to 37 and 42 to 49 must
        // equal the placed bike's default. Field 38, for instance, compares index 37 with the
        // caller's copy. Adding or moving a field in BikeSetup shifts these numbers.
        const bool callers = (field >= 38 && field <= 41) || field >= 50;
        EXPECT_EQ(got[field - 1], callers ? kept[field - 1] : want[field - 1]) << "field " << field;
    }
    EXPECT_EQ(std::memcmp(s.notes, before.notes, sizeof(s.notes)), 0);
}

TEST_F(BikeStandaloneTest, SetupGeometryAndRangesMatchAPlacedBike)
{
    const int h = Load();
    BikeSetup setup;
    BikeDefaultSetup(bike_, &setup);
    setup.rakeAngle = 1;
    setup.frontPreload = 5;
    setup.rearPreload = 2;
    setup.swingarmPivot = 1;
    ASSERT_EQ(BikeSetSetup(id_, &setup), 0);
    ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);

    float front = -1, rear = -1;
    ASSERT_EQ(BikeStandaloneSetSetup(h, &setup, &front, &rear), 0);
    const BikeGeometry& g = bike_->geometry;
    EXPECT_FLOAT_EQ(front, bike_->setupValues.frontStaticTravel / g.frontLength);
    EXPECT_FLOAT_EQ(rear, bike_->setupValues.rearStaticTravel / g.rearLength);

    BikePoseInput in = {};
    const BikeTelemetry placed = [&] {
        BikeTelemetry t;
        EXPECT_EQ(BikeGetTelemetry(id_, &t, -1), 0);
        return t;
    }();
    // Given the placed bike's chassis pose and the same travel ratios, the record has to arrive at
    // the same steering, suspension and wheel poses, which are compared below.
    std::memcpy(in.pose, placed.chassisPose, sizeof(in.pose));
    in.frontTravelRatio = front;
    in.rearTravelRatio = rear;
    in.offTrack = 0.25f;
    BikeTelemetry t;
    std::memset(&t, 0, sizeof(t));
    t.engineSpeed = 77.0f; // not a geometry field: left as it was
    ASSERT_EQ(BikeStandaloneGeometry(h, &t, &in, &setup), 0);
    EXPECT_EQ(t.engineSpeed, 77.0f);
    EXPECT_EQ(t.offTrackAccumulator, 0.25f);
    auto same = [](const float* a, const float* b, const char* what) {
        for (int k = 0; k < 16; k++)
            EXPECT_NEAR(a[k], b[k], 3e-4f) << what << " " << k;
    };
    same(t.steerPose, placed.steerPose, "steer");
    same(t.frontSuspensionPose, placed.frontSuspensionPose, "fork slider");
    same(t.swingarmPose, placed.swingarmPose, "swingarm");
    same(t.wheels[0].pose, placed.wheels[0].pose, "front wheel");
    same(t.wheels[1].pose, placed.wheels[1].pose, "rear wheel");

    BikeSetupRanges a, b;
    ASSERT_EQ(BikeStandaloneGetRanges(h, &a), 0);
    ASSERT_EQ(BikeGetSetupRanges(id_, nullptr, &b), 0);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);

    // A fork or shock without length has no ratio to give.
    BikeStandaloneFind(h)->geometry.frontLength = 0.0f;
    ASSERT_EQ(BikeStandaloneSetSetup(h, &setup, &front, &rear), 0);
    EXPECT_EQ(front, 0.0f);
    // The rear ratio does not depend on the fork, so clearing the fork length must leave it
    // standing.
    EXPECT_GT(rear, 0.0f);
    EXPECT_EQ(BikeStandaloneFree(h), 0);
}

// States of one setup reuse what the setup gives; a change of setup, or of a
// setting position on the record by another hand, is taken up at once.
TEST_F(BikeStandaloneTest, GeometryFollowsEverySetupChange)
{
    const int h = Load();
    BikeSetup a, b;
    BikeDefaultSetup(bike_, &a);
    b = a;
    // Picks a position that differs from the default whatever that is: 0 becomes 1, anything else
    // becomes 0.
    b.swingarmPivot = a.swingarmPivot == 0 ? 1 : 0;
    b.rearPreload = a.rearPreload + 1;
    b.rakeAngle = a.rakeAngle == 0 ? 1 : 0;
    BikePoseInput in = {};
    // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal, which makes the pose an identity
    // matrix.
    for (int k = 0; k < 16; k += 5)
        in.pose[k] = 1.0f;
    in.frontTravelRatio = 0.4f;
    in.rearTravelRatio = 0.6f;
    auto pose = [&](const BikeSetup& setup) {
        BikeTelemetry t;
        // Clearing the whole struct gives the fields that the geometry call leaves alone equal
        // bytes, which the memcmp checks below depend on.
        std::memset(&t, 0, sizeof(t));
        EXPECT_EQ(BikeStandaloneGeometry(h, &t, &in, &setup), 0);
        return t;
    };
    const BikeTelemetry firstA = pose(a), firstB = pose(b);
    EXPECT_NE(std::memcmp(firstA.swingarmPose, firstB.swingarmPose, sizeof(firstA.swingarmPose)), 0);
    // With the line above, the order of calls is a, b, b, a: one repeat of the same setup and one
    // return to an earlier one. Both must reproduce the first results exactly.
    const BikeTelemetry againB = pose(b), againA = pose(a);
    EXPECT_EQ(std::memcmp(&againA, &firstA, sizeof(firstA)), 0);
    EXPECT_EQ(std::memcmp(&againB, &firstB, sizeof(firstB)), 0);
    // Another hand moves the pivot (and derives nothing): the next state of
    // setup a puts it back and derives again.
    LocalBike* record = BikeStandaloneFind(h);
    // The last call also used setup a, so comparing only the caller's setup with the previous one
    // would miss this change; the record's own position has to be looked at too.
    record->rearSuspension.pivotCurrent = b.swingarmPivot;
    BikeComputeSuspension(record, 0);
    const BikeTelemetry thirdA = pose(a);
    EXPECT_EQ(std::memcmp(&thirdA, &firstA, sizeof(firstA)), 0);
    EXPECT_EQ(BikeStandaloneFree(h), 0);
}

class BikeQueryTest : public DemoBikeTest {
protected:
    void SetUp() override
    {
        DemoBikeTest::SetUp();
        ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
        // Fixed friction makes the hand formulas exact: 0.9 * 1.2 = 1.08 is the cornering factor
        // and 0.9 * 1.3 = 1.17 the braking one.
        for (BikeWheelContact& c : bike_->contact)
            c.mu_x = 1.3f, c.mu_y = 1.2f;
        // Only the disc currently selected on each wheel counts towards the total, along with the
        // tyres and the rider's body.
        M_ = bike_->chassis.mass + bike_->steering.mass + bike_->frontSuspension.mass + bike_->rearSuspension.mass +
             bike_->wheels[0].tyre->mass + bike_->wheels[0].discs[bike_->wheels[0].discCurrent].mass +
             bike_->wheels[1].tyre->mass + bike_->wheels[1].discs[bike_->wheels[1].discCurrent].mass +
             bike_->rider.bodyMass;
    }
    double M_ = 0.0;
};

TEST_F(BikeQueryTest, CornerBrakingAndDemandByHand)
{
    // Demo bike: "Aero/AreaZ" 0.60, Cx 1.0, Cl 0.08.
    const double rho = 1.225f;
    float v = -1;
    ASSERT_EQ(BikeQueryCornerSpeed(id_, &v, 50.0f, 0.0f), 0);
    // Without the aerodynamic term the mass cancels, leaving sqrt(1.08 * 9.81 * 50), about 23.0
    // m/s. That term enlarges the denominator slightly, so the expected speed is a little lower.
    EXPECT_NEAR(v, std::sqrt(1.08 * M_ * 9.81 / (M_ / 50.0 - (0.08 * rho * 0.6 * -0.5) * 1.08)), 1e-3);
    ASSERT_EQ(BikeQueryCornerSpeed(id_, &v, -50.0f, 0.0f), 0);
    EXPECT_GT(v, 0.0f);
    // No real speed: a radius of 0, a lean past the horizontal.
    for (float a : {0.0f, 60.0f}) {
        // Each pass has one cause of failure: 0 degrees goes with radius 0, and 60 degrees with a
        // usable radius of 50.
        const float r = a == 0.0f ? 0.0f : 50.0f;
        ASSERT_EQ(BikeQueryCornerSpeed(id_, &v, r, a), 0);
        EXPECT_EQ(v, 0.0f) << a;
    }

    // Braking from 30 m/s over 20 m: N = 0.08 rho 0.6 0.5 v^2 + M g.
    const double N = 0.08 * rho * 0.6 * 0.5 * 900.0 + M_ * 9.81;
    const double Fd = 0.6 * 1.0 * rho * -0.5 * 900.0;
    // This is twice the acceleration, for v^2 = v0^2 + 2 a d, with the forces held at their 30 m/s
    // values over the whole distance. Drag is about -331 N. Over 1000 m the sum under the root
    // falls far below zero, and the query must then give 0.
    const double a2 = 2.0 * (-(0.9 * 1.3) * N + Fd + N * -0.003) / M_;
    ASSERT_EQ(BikeQueryBrakingSpeed(id_, &v, 30.0f, 20.0f), 0);
    EXPECT_NEAR(v, std::sqrt(a2 * 20.0 + 900.0), 1e-3);
    ASSERT_EQ(BikeQueryBrakingSpeed(id_, &v, 30.0f, 0.0f), 0);
    EXPECT_NEAR(v, 30.0f, 1e-4f);
    ASSERT_EQ(BikeQueryBrakingSpeed(id_, &v, 30.0f, 1000.0f), 0); // stopped long before
    EXPECT_EQ(v, 0.0f);

    // Demand at 30 m/s: coasting, half-way to the braking limit, past the
    // limits either way.
    const double m = (Fd + N * -0.003) / M_;
    const double hb = (-(0.9 * 1.3) * N + Fd + N * -0.003) / M_;
    // The driving limit uses half the load, N / 2, where the braking limit uses 1.17 N.
    const double hd = (N / std::pow(2.0, 1.0) + Fd + N * -0.003) / M_;
    struct Case {
        double c, want;
    } cases[] = {{m, 0.0}, {(m + hb) / 2, -0.5}, {(m + hd) / 2, 0.5}, {hb - 1, -1.0}, {hd + 1, 1.0}};
    // Demand is 0 at the coasting acceleration m, -1 at hb and 1 at hd, and is clamped beyond
    // them. Each side has its own scale, so the two half-way points give -0.5 and 0.5.
    for (const Case& c : cases) {
        ASSERT_EQ(BikeQueryPedalDemand(id_, &v, 30.0f, static_cast<float>(c.c)), 0);
        EXPECT_NEAR(v, c.want, 1e-4) << c.c;
    }
}

TEST_F(BikeQueryTest, ForkDamperAndSteeringCurvesByHand)
{
    // Two fork legs at 12,000 N/m each with air over 0.11 l of oil term.
    const double L = bike_->geometry.frontLength;
    const double S = 0.00119, V = (0.11 + L) * S;
    float total = -1, coil = -1;
    ASSERT_EQ(BikeQueryForkForce(id_, static_cast<float>(L - 0.05), &total, &coil), 0);
    // The area cancels in the compression ratio, leaving (0.11 + L) / (0.06 + L) for 0.05 m of
    // travel. The floor of V / 20 caps the ratio at 20, and subtracting 1 makes the air force zero
    // at full length.
    const double air = std::pow(V / std::fmax(V / 20.0, V - S * 0.05) - 1.0, 1.4) * S * 101.3 * 1000.0;
    EXPECT_NEAR(coil, 2.0 * 12000.0 * 0.05, 1e-2);
    EXPECT_NEAR(total, 2.0 * (12000.0 * 0.05 + air), 1e-2);
    // With no air volume the air part drops out altogether, so total and coil must be exactly
    // equal.
    bike_->setupValues.front.airVolume = 0.0f;
    ASSERT_EQ(BikeQueryForkForce(id_, static_cast<float>(L - 0.05), &total, &coil), 0);
    EXPECT_EQ(total, coil);

    // Front: bump 400, 160 past -0.25 m/s; rebound 800, 320 past 0.25;
    // two legs. Rear: one shock.
    struct Case {
        float u, front;
    } cases[] = {{0.0f, 0.0f}, {-0.1f, 80.0f}, {-0.5f, 280.0f}, {0.1f, -160.0f}, {0.5f, -560.0f}};
    // At -0.5 m/s each leg gives 400 * 0.25 + 160 * 0.25 = 140 N, so two give 280. At 0.5 it is
    // 800 * 0.25 + 320 * 0.25 = 280 N a leg, with the sign turned, hence -560.
    for (const Case& c : cases) {
        float f = 1;
        ASSERT_EQ(BikeQueryFrontDamper(id_, c.u, &f), 0);
        EXPECT_NEAR(f, c.front, 1e-3f) << c.u;
    }
    float f = 1;
    ASSERT_EQ(BikeQueryRearDamper(id_, 0.0f, &f), 0);
    EXPECT_EQ(f, 0.0f);
    // A two-stage damper goes on with its second coefficient: the third
    // never counts.
    BikeDamperLaw& law = bike_->setupValues.rear.damper;
    law.threeStage = 0;
    // The huge third coefficient would throw the result far off if the query used it.
    law.bump[2] = 1e6f;
    ASSERT_EQ(BikeQueryRearDamper(id_, -3.0f, &f), 0);
    // The first coefficient acts up to the threshold and the second on all the speed beyond it,
    // however fast the shock moves.
    EXPECT_NEAR(f, -law.bump[0] * law.bumpThreshold[0] - law.bump[1] * (-3.0f - law.bumpThreshold[0]), 1e-2f);

    const BikeSteerDamper& d = bike_->steering.dampers[bike_->steering.damperCurrent];
    float at = 0, back = 0;
    ASSERT_EQ(BikeQuerySteerCurve(id_, 0.0f, &at), 0);
    EXPECT_EQ(at, 0.0f);
    ASSERT_EQ(BikeQuerySteerCurve(id_, 10.0f, &at), 0);
    ASSERT_EQ(BikeQuerySteerCurve(id_, -10.0f, &back), 0);
    // The input is turned from degrees to radians before the power is taken, so 10 enters as about
    // 0.1745.
    EXPECT_NEAR(at, -d.coefficient * std::pow(10.0 * 0.017453292522222223, d.power), 1e-4);
    // The curve is odd. The sign has to be kept out of the power, since a negative base with a
    // fractional exponent has no real result.
    EXPECT_EQ(back, -at);
}

TEST_F(BikeQueryTest, UnknownBikeClearsAndFails)
{
    // Starting values other than 0 show that the failing queries clear their outputs themselves.
    float a = 5, b = 5;
    EXPECT_EQ(BikeQueryCornerSpeed(id_ + 50, &a, 10, 0), 1);
    EXPECT_EQ(a, 0.0f);
    a = 5;
    EXPECT_EQ(BikeQueryPedalDemand(id_ + 50, &a, 10, 0), 1);
    EXPECT_EQ(a, 0.0f);
    a = 5;
    EXPECT_EQ(BikeQueryBrakingSpeed(id_ + 50, &a, 10, 0), 1);
    EXPECT_EQ(a, 0.0f);
    a = 5;
    EXPECT_EQ(BikeQueryForkForce(id_ + 50, 0.1f, &a, &b), 1);
    EXPECT_EQ(a + b, 0.0f);
    a = 5;
    EXPECT_EQ(BikeQueryFrontDamper(id_ + 50, 0.1f, &a), 1);
    EXPECT_EQ(BikeQueryRearDamper(id_ + 50, 0.1f, &a), 1);
    EXPECT_EQ(BikeQuerySteerCurve(id_ + 50, 1.0f, &a), 1);
    EXPECT_EQ(a, 0.0f);
}

} // namespace
