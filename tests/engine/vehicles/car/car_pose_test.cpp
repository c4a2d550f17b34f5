// A car posed and its assembly placed: every joint's anchors on the solved
// frames (hinges and balls meeting, double balls at the solved points with
// their distances and stops) for each axle kind, off the origin and steered;
// and the chassis mass from chassis, ballast, driver and fuel.
#include "engine/vehicles/car/car_pose.h"

#include "engine/core/rotation.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/car/car_axle_step.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_linkage.h"
#include "engine/vehicles/car/car_ops.h"
#include "engine/vehicles/setting_range.h"

#include "tests/engine/vehicles/car/car_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Built from the source directory macro, so the demo car is read from the source tree, while the
// other cars in these tests are named without a folder.
const std::string kDemo = std::string(MORVALE_SOURCE_DIR "/data/cars/demo2000/");

// Fixture for tests that create cars in a fresh physics world, with the temporary folder and the
// written car files ready before a test body runs.
class CarPoseTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Runs after the base set-up, so the files are written once the folder exists, and before
        // a test creates a car from them.
        CarWriteMassedFixtures();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        CarRegisterModel();
    }
    void TearDown() override
    {
        // Undoes the set-up in reverse: physics goes down first, the folder last.
        PhyShutdown();
        TempFolderTest::TearDown();
    }
};

// Takes the ODE getter as an argument, so one helper reads anchors and axes alike. A dVector3 has
// a fourth, padding element; only the first three are copied, narrowed to float. The getter must
// suit the joint's type.
Vec3 Anchor(void (*get)(dJointID, dVector3), dJointID j)
{
    dVector3 v;
    get(j, v);
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Takes references so that temporaries can be passed straight in, which the pointer arguments of
// PhyPointDistance would not allow.
float Dist(const Vec3& a, const Vec3& b)
{
    return PhyPointDistance(&a, &b);
}

// A pose off the origin, turned and tilted, with the suspension a little off
// its rest travel and the steering off centre.
void Pose(LocalCar* car, CarTelemetry* out)
{
    Mat4 m;
    Mat4FromEulerXYZ(&m, 3.0f, 40.0f, -2.0f);
    SetOrigin(&m, {5.0f, 1.0f, -3.0f});
    // Zeroed first, so slots for axles this car does not have hold zero and not stack garbage.
    CarPoseState st = {};
    std::memcpy(st.pose, m.m, sizeof(st.pose));
    for (int a = 0; a < car->geometry.axleCount; a++) {
        // The reset must come before the travel is read below: the offsets are meant from the
        // axle's rest value, not from whatever an earlier solve left.
        CarAxleReset(car, a);
        for (int i = 0; i < 2; i++) {
            // Slots run two to an axle, so axle 1, side 1 is slot 3. The sides get unequal
            // offsets, 3 mm down and 4 mm up, so that mixing them up would show in the joint
            // positions.
            st.travel[2 * a + i] = car->axles[a].sides[i].travel + (i ? 0.004f : -0.003f);
            st.rotation[2 * a + i] = 30.0f;
        }
    }
    st.steering = 0.3f;
    // The order matters: the pose solves the frames, the mass update finds the mass centre at
    // which the chassis body sits, and only then are the joints placed on the bodies. The ASSERT
    // macros also need this helper to return void.
    ASSERT_EQ(CarApplyPoseState(car, out, &st), 0);
    ASSERT_EQ(CarUpdateBodyMass(car, 0), 0);
    ASSERT_EQ(CarPlaceJoints(car), 0);
}

constexpr float kSolved = 3e-3f; // the solver's passes close the loops to this
constexpr float kMeet = 1e-4f;   // anchors set from one world point

// For axles with separate sides, wishbone or strut. Joints are compared in two ways: in the world
// against the solved linkage points, and in the spindle's own frame against the design data.
void CheckArms(const LocalCar* car, int a)
{
    const CarAxleData& d = car->geometry.axles[a];
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const CarAxleSide& sd = car->axles[a].sides[i];
        const CarSideLinkage& s = car->axles[a].linkage.sides[i];
        EXPECT_LT(PhyJointAnchorGap(sd.lowerHinge), kMeet);
        EXPECT_LT(PhyJointAnchorGap(sd.lowerBall), kMeet);
        EXPECT_LT(PhyJointAnchorGap(sd.upperJoint), kMeet);
        // The lower arm's hinge stands midway between its two chassis links: link z values of 0.1
        // and 0.3 put it at 0.2. The design point is carried into the world by the chassis pose
        // before it is compared.
        EXPECT_LT(
            Dist(Anchor(dJointGetHingeAnchor, sd.lowerHinge),
                 PointFromFrame(car->chassisPose, {(d.sides[i].lowerBodyLink0[0] + d.sides[i].lowerBodyLink1[0]) / 2,
                                                   (d.sides[i].lowerBodyLink0[1] + d.sides[i].lowerBodyLink1[1]) / 2,
                                                   (d.sides[i].lowerBodyLink0[2] + d.sides[i].lowerBodyLink1[2]) / 2})),
            kMeet);
        // The same two fields hold different joints by kind. On a wishbone upperLink is a ball at
        // the upper ball point; otherwise upperJoint is the ball at the shock's top and upperLink
        // a slider. The ODE getter has to match, so the branch comes first.
        if (d.kind == CAR_SUSP_DOUBLE_WISHBONE) {
            // The wishbone solve closes its loops; the strut's five passes
            // leave the steered lower ball some millimetres apart.
            EXPECT_LT(Dist(Anchor(dJointGetBallAnchor, sd.lowerBall), s.points[CAR_PT_LOWER_BALL]), kSolved);
            EXPECT_LT(PhyJointAnchorGap(sd.upperLink), kMeet);
            EXPECT_LT(Dist(Anchor(dJointGetBallAnchor, sd.upperLink), s.points[CAR_PT_UPPER_BALL]), kSolved);
        } else {
            EXPECT_LT(Dist(Anchor(dJointGetBallAnchor, sd.upperJoint), s.shockTop), kMeet);
            const Vec3 axis = Anchor(dJointGetSliderAxis, sd.upperLink);
            // The sign counts here, so a slider pointing the opposite way fails. A cosine of
            // 0.9999 allows about 0.8 degrees.
            EXPECT_GT(Dot(axis, s.shockAxis), 0.9999f);
        }
        // The spindle's ball and tie-rod ends sit where the design puts them
        // on it.
        Mat4 spindle;
        PhyGetBodyMatrix(sd.spindle, &spindle, nullptr);
        Mat4 design;
        Mat4FromEulerXYZ(&design, d.sides[i].spindleRot[0], d.sides[i].spindleRot[1], d.sides[i].spindleRot[2]);
        SetOrigin(&design, Vec3Of(d.sides[i].spindlePos));
        // Takes a design point into the spindle's local frame. The same point read from the live
        // joint is taken through the body's current matrix, so the two agree however the car is
        // turned or steered.
        const auto onSpindle = [&](const Vec3& p) { return PointToFrame(design, p); };
        // Anchor 1 of the tie rod belongs to the spindle, anchor 2 to the inner end.
        const Vec3 a1 = Anchor(dJointGetDBallAnchor1, sd.tieRod), a2 = Anchor(dJointGetDBallAnchor2, sd.tieRod);
        EXPECT_LT(Dist(PointToFrame(spindle, a1), onSpindle(Vec3Of(d.sides[i].tieSpindleLink))), kMeet);
        EXPECT_LT(Dist(PointToFrame(spindle, Anchor(dJointGetBallAnchor, sd.lowerBall)),
                       onSpindle(Vec3Of(d.sides[i].lowerSpindleLink))),
                  kMeet);
        EXPECT_LT(Dist(a2, s.points[CAR_PT_TIE_INNER]), kMeet);
        // The rod's set length is the placed distance plus the side's offset: anchors 0.300 apart
        // with an offset of 0.002 give 0.302. The joint is thus placed slightly away from the
        // length it will hold.
        EXPECT_NEAR(dJointGetDBallDistance(sd.tieRod), Dist(a1, a2) + d.sides[i].tieOffset, 1e-5f);
    }
}

// A beam axle is one body for both sides, so its links and shocks are compared in the beam's frame
// at one end and in the chassis frame at the other.
void CheckBeam(const LocalCar* car, int a)
{
    const CarAxleData& d = car->geometry.axles[a];
    const CarAxle& axle = car->axles[a];
    Mat4 beam;
    PhyGetBodyMatrix(axle.beam, &beam, nullptr);
    // The beam's frame as designed. Design points taken into it are compared with live anchors
    // taken into the body's matrix, which removes the pose from both.
    const Mat4 frame = CarBeamDesignFrame(&d);
    for (int j = 0; j < d.linkageCount; j++) {
        SCOPED_TRACE(j);
        const dJointID joint = axle.linkJoints[j];
        EXPECT_LT(
            Dist(Anchor(dJointGetDBallAnchor2, joint), PointFromFrame(car->chassisPose, Vec3Of(d.linkageBodyLink[j]))),
            kMeet);
        // Anchor 1 rides on the beam where the link meets it in the axle frame.
        EXPECT_LT(Dist(PointToFrame(beam, Anchor(dJointGetDBallAnchor1, joint)),
                       PointToFrame(frame, Vec3Of(d.linkageAxleLink[j]))),
                  kMeet);
        // Unlike the tie rod, a link takes its length straight from the car's data and not from
        // the distance between the placed anchors.
        EXPECT_FLOAT_EQ(dJointGetDBallDistance(joint), d.linkageLength[j]);
    }
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const CarAxleSide& sd = axle.sides[i];
        const dJointID joint = axle.shockJoints[i];
        EXPECT_LT(Dist(Anchor(dJointGetDBallAnchor2, joint),
                       PointFromFrame(car->chassisPose, Vec3Of(d.sides[i].shockBodyLink))),
                  kMeet);
        EXPECT_LT(Dist(PointToFrame(beam, Anchor(dJointGetDBallAnchor1, joint)),
                       PointToFrame(frame, Vec3Of(d.sides[i].shockAxleLink))),
                  kMeet);
        // The compress flag turns the ride height's sign. With a minimum length of 0.30, travel
        // 0.05 and a value of 0.01, the upper stop is 0.34 when compressing and 0.36 when not.
        const float ride = sd.rideHeight.compress ? -sd.rideHeightValue : sd.rideHeightValue;
        EXPECT_EQ(dJointGetDBallParam(joint, dParamLoStop), 0.0f);
        EXPECT_NEAR(dJointGetDBallParam(joint, dParamHiStop), d.sides[i].shockMinLength + sd.travel + ride, 1e-6f);
    }
}

// Wheels are numbered two to an axle: wheel 3 is axle 1, side 1, which is why w / 2 and w % 2 find
// the linkage below.
void CheckWheels(const LocalCar* car)
{
    for (int w = 0; w < 2 * car->geometry.axleCount; w++) {
        SCOPED_TRACE(w);
        const CarWheel& wheel = car->wheels[w];
        const Vec3 centre = Origin(wheel.frame), x = Col(wheel.frame, 0);
        // The joint's own type picks the checks, not the axle's kind, since the hinge and hinge-2
        // getters are not interchangeable.
        if (dJointGetType(wheel.joint) == dJointTypeHinge) {
            EXPECT_LT(PhyJointAnchorGap(wheel.joint), kMeet);
            EXPECT_LT(Dist(Anchor(dJointGetHingeAnchor, wheel.joint), centre), kMeet);
            // The absolute value accepts an axis pointing either way along the axle.
            EXPECT_GT(std::fabs(Dot(Anchor(dJointGetHingeAxis, wheel.joint), x)), 0.9999f);
            continue;
        }
        // Hinge-2: on the wheel's axis, level with the steering axis's origin.
        const Vec3 anchor = Anchor(dJointGetHinge2Anchor, wheel.joint);
        // In the wheel's frame the axle is the x axis, so y and z near zero put the anchor on the
        // axle line, and x alone says how far along it the anchor lies.
        const Vec3 local = PointToFrame(wheel.frame, anchor);
        EXPECT_NEAR(local.y, 0.0f, kMeet);
        EXPECT_NEAR(local.z, 0.0f, kMeet);
        const Mat4& k = car->axles[w / 2].linkage.sides[w % 2].kingpin;
        EXPECT_NEAR(local.x, PointToFrame(wheel.frame, Origin(k)).x, kMeet);
        // The steering axis must match the kingpin's y axis in direction too, whereas the spin
        // axis below may point either way.
        EXPECT_GT(Dot(Anchor(dJointGetHinge2Axis1, wheel.joint), Col(k, 1)), 0.9999f);
        EXPECT_GT(std::fabs(Dot(Anchor(dJointGetHinge2Axis2, wheel.joint), x)), 0.9999f);
    }
}

TEST_F(CarPoseTest, JointsMeetTheSolvedFramesOnEveryAxleKind)
{
    // Cars made in the loop are not removed until the physics shuts down, so earlier ones are
    // still in the world while later ones are posed. The world is not stepped here, so they do not
    // move.
    const std::pair<std::string, std::string> cars[] = {
        {kDemo + "demo2000.cfg", kDemo + "tyres/tyresets.cfg"},
        {std::string("pitman.cfg"), std::string("tyres.cfg")},
        {std::string("pistons.cfg"), std::string("tyres.cfg")},
        {std::string("strut.cfg"), std::string("tyres.cfg")},
    };
    for (const auto& [data, tyres] : cars) {
        SCOPED_TRACE(data);
        int id = 0;
        ASSERT_EQ(CarCreate(&id, 1, data.c_str(), tyres.c_str(), nullptr, 0, 0), 0);
        LocalCar* car = PhyWorldFindCarLocal(id);
        CarTelemetry tel;
        Pose(car, &tel);
        EXPECT_EQ(tel.valid, 1);
        // Compared byte for byte: the telemetry must carry a copy of the pose, not one worked out
        // again with rounding.
        EXPECT_EQ(std::memcmp(tel.pose, car->chassisPose.m, sizeof(tel.pose)), 0);
        EXPECT_FLOAT_EQ(tel.steering, 0.3f);
        for (int a = 0; a < car->geometry.axleCount; a++) {
            SCOPED_TRACE(a);
            const int kind = car->geometry.axles[a].kind;
            EXPECT_EQ(tel.susp[a].kind, kind);
            if (kind == CAR_SUSP_BEAM)
                CheckBeam(car, a);
            else if (kind != CAR_SUSP_SOLID)
                CheckArms(car, a);
        }
        CheckWheels(car);
        // The chassis body sits at the mass centre; its geometry stays where
        // the car's frame puts it.
        const CollisionSet& coll = car->chassisColl;
        if (coll.geomCount > 0) {
            // The first geometry is taken to be the first sphere if there are spheres, otherwise
            // the first box, so this relies on spheres being listed ahead of boxes.
            const Vec3 local = coll.sphereCount > 0 ? coll.spheres[0].position : coll.boxes[0].position;
            const dReal* at = dGeomGetPosition(coll.geoms[0]);
            const Vec3 want = PointFromFrame(car->chassisPose, local);
            EXPECT_LT(Dist({static_cast<float>(at[0]), static_cast<float>(at[1]), static_cast<float>(at[2])}, want),
                      kMeet);
        }
        // The upright frame shares the wheel's axis and stands level.
        const Mat4& f = car->wheels[0].frame;
        const Mat4& u = car->wheels[0].upright;
        EXPECT_GT(Dot(Col(f, 0), Col(u, 0)), 0.99999f);
        // A z axis without a y part is horizontal, so the upright frame has dropped the wheel's
        // rolling angle while keeping its axle.
        EXPECT_NEAR(Col(u, 2).y, 0.0f, 1e-6f);
        EXPECT_LT(Dist(Origin(f), Origin(u)), 1e-6f);
    }
}

// ---- mass -------------------------------------------------------------------------

struct MassCase {
    const char* what;
    // In litres. The 40 litre case gives 29.6 kg, or 0.74 kg a litre, and 0.04 cubic metres over a
    // base of 0.5 by 0.4 m stands 0.2 m high.
    double fuel;
    float width, length;
    float fuelMass, fuelHeight; // 0: no fuel box
};

// A body's pose that is no rotation, met while the car's bodies are placed,
// stops the car there, named once; none of its bodies runs on at the pose it
// had, and a placing puts it back.
TEST_F(CarPoseTest, APoseThatIsNoRotationStopsTheCar)
{
    const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
    ASSERT_EQ(PhyWorldSetGroundPlane(1, &o, &up), 0);
    int id = 0;
    ASSERT_EQ(
        CarCreate(&id, 1, (kDemo + "demo2000.cfg").c_str(), (kDemo + "tyres/tyresets.cfg").c_str(), nullptr, 0, 0), 0);
    LocalCar* car = PhyWorldFindCarLocal(id);
    ASSERT_NE(car, nullptr);
    const struct {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        Mat4* (*pose)(LocalCar*);
    } cases[] = {
        {"chassis", [](LocalCar* c) { return &c->chassisPose; }},
        {"suspension",
         [](LocalCar* c) {
             CarAxleLinkage& l = c->axles[0].linkage;
             // The first axle has either a beam body or a spindle on each side, so the pose to
             // spoil depends on which one the car was built with.
             return c->axles[0].beam ? &l.beam : &l.sides[0].spindle;
         }},
        {"wheel", [](LocalCar* c) { return &c->wheels[3].frame; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Placing again at the start of a case repairs the pose spoiled by the previous one and
        // sets the car running, so the cases do not depend on each other.
        ASSERT_EQ(CarPlace(id, 0.0f, 0.0f, 0.0f, 1.0f), 0);
        ASSERT_EQ(car->running, 1);
        // An all-zero matrix has no unit axes and so cannot be a rotation. CarPlaceJoints is then
        // called directly, because a full placing would write a good pose over it.
        std::memset(c.pose(car)->m, 0, sizeof(Mat4));
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(CarPlaceJoints(car), 1);
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(car->running, 0);
        EXPECT_EQ(dBodyIsEnabled(car->chassisBody), 0);
        // Chassis and wheel are both looked at in each case, whichever pose was spoiled, because
        // the whole car has to stop and not just the body with the bad pose.
        EXPECT_EQ(dBodyIsEnabled(car->wheels[3].body), 0);
        EXPECT_NE(log.find("Car \"demo2000\""), std::string::npos) << log;
        EXPECT_NE(log.find("rotation is no rotation"), std::string::npos) << log;
        // Equal first and last positions mean the word is not repeated in the log.
        EXPECT_EQ(log.find("stopped"), log.rfind("stopped")) << log;
    }
    EXPECT_EQ(CarPlace(id, 0.0f, 0.0f, 0.0f, 1.0f), 0);
    EXPECT_EQ(car->running, 1);
}

TEST_F(CarPoseTest, ChassisMassTakesFuelDriverAndBallastBoxes)
{
    int id = 0;
    ASSERT_EQ(
        CarCreate(&id, 1, (kDemo + "demo2000.cfg").c_str(), (kDemo + "tyres/tyresets.cfg").c_str(), nullptr, 0, 0), 0);
    LocalCar* car = PhyWorldFindCarLocal(id);
    // These are references into the live car, so later changes to its geometry and ballast show
    // through g and b.
    const CarGeometry& g = car->geometry;
    const CarBallastData& b = car->ballast;
    ASSERT_TRUE(b.valid);
    const MassCase cases[] = {
        {"40 litres in a tank 0.5 wide, 0.4 long", 40.0, 0.5f, 0.4f, 29.6f, 0.2f},
        {"no fuel", 0.0, 0.5f, 0.4f, 0.0f, 0.0f},
        {"a tank without width", 40.0, 0.0f, 0.4f, 0.0f, 0.0f},
    };
    for (const MassCase& c : cases) {
        SCOPED_TRACE(c.what);
        car->fuelTank.fuel = c.fuel;
        car->fuelTank.width = c.width;
        car->fuelTank.length = c.length;
        ASSERT_EQ(CarUpdateBodyMass(car, 0), 0);
        dMass want, part;
        // The expected mass is built independently with ODE: a part is made about its own centre,
        // moved to its place in the car's frame, then added, which also combines the inertias.
        dMassSetZero(&want);
        dMassSetParameters(&part, car->chassisMass, 0, 0, 0, car->chassisInertia[0], car->chassisInertia[1],
                           car->chassisInertia[2], 0, 0, 0);
        dMassTranslate(&part, g.chassisMass[0], g.chassisMass[1], g.chassisMass[2]);
        dMassAdd(&want, &part);
        dMassSetBoxTotal(&part, b.mass, b.inertiaBox[0], b.inertiaBox[1], b.inertiaBox[2]);
        // The shifts are stored as settings, and VehRangeValue turns them into distances: lateral
        // along x, longitudinal along z. The height has no setting.
        dMassTranslate(&part, b.position[0] + VehRangeValue(&b.latShift, b.latShiftCurrent), b.position[1],
                       b.position[2] + VehRangeValue(&b.longShift, b.longShiftCurrent));
        dMassAdd(&want, &part);
        dMassSetBoxTotal(&part, 75, 0.4, 0.7, 0.8);
        dMassTranslate(&part, g.driverMass[0], g.driverMass[1], g.driverMass[2]);
        dMassAdd(&want, &part);
        // Without fuel, or with a tank that has no width, no box is added at all, so the total
        // must equal that of the car without fuel.
        if (c.fuelMass > 0) {
            dMassSetBoxTotal(&part, c.fuelMass, c.width, c.fuelHeight, c.length);
            dMassTranslate(&part, g.fuel[0], g.fuel[1], g.fuel[2]);
            dMassAdd(&want, &part);
        }
        EXPECT_NEAR(car->mass, want.mass, 1e-3);
        for (int i = 0; i < 3; i++)
            EXPECT_NEAR(car->massCentre[i], want.c[i], 1e-5) << i;
        // An ODE body keeps its inertia about its own mass centre, so the expected mass is moved
        // there before the two are compared.
        dMassTranslate(&want, -want.c[0], -want.c[1], -want.c[2]);
        dMass got;
        dBodyGetMass(car->chassisBody, &got);
        // ODE stores the inertia in rows of four, so 0, 5 and 10 are the diagonal. The tolerance
        // is a thousandth of the expected value.
        for (int i : {0, 5, 10})
            EXPECT_NEAR(got.I[i], want.I[i], 1e-3 * want.I[i]) << i;
    }

    // The driver weighs 75 kg wherever his point is, at the origin without one.
    car->fuelTank.fuel = 0.0;
    ASSERT_EQ(CarUpdateBodyMass(car, 0), 0);
    const float mass = car->mass;
    // Mass times centre is compared because it adds up part by part, so one part's share can be
    // taken out by plain subtraction.
    const float momentZ = car->massCentre[2] * mass;
    // Copied before the driver's point is cleared, as g refers to the same data and would read
    // zero afterwards.
    const float driverZ = g.driverMass[2];
    std::memset(car->geometry.driverMass, 0, sizeof(car->geometry.driverMass));
    ASSERT_EQ(CarUpdateBodyMass(car, 0), 0);
    EXPECT_FLOAT_EQ(car->mass, mass);
    // With his point at the origin the driver still weighs 75 kg but adds no moment. A point at z
    // = -0.2 would have given -15, so clearing it raises the sum by 15.
    EXPECT_NEAR(car->massCentre[2] * car->mass, momentZ - 75.0f * driverZ, 1e-3f);

    // Shifting the ballast moves it along its own axis only.
    ASSERT_EQ(CarUpdateBodyMass(car, 0), 0);
    // A new baseline, taken with the driver already at the origin, so the differences below come
    // from the ballast alone.
    const float c0[3] = {car->massCentre[0], car->massCentre[1], car->massCentre[2]};
    const int lat = car->ballast.latShiftCurrent;
    car->ballast.latShiftCurrent = lat + 1;
    ASSERT_EQ(CarUpdateBodyMass(car, 0), 0);
    const float dx = VehRangeValue(&b.latShift, lat + 1) - VehRangeValue(&b.latShift, lat);
    ASSERT_NE(dx, 0.0f);
    // The centre moves by the ballast's share of the total: 20 kg shifted 0.1 m in a car of 800 kg
    // moves it 2.5 mm.
    EXPECT_NEAR(car->massCentre[0] - c0[0], b.mass * dx / car->mass, 1e-6f);
    EXPECT_FLOAT_EQ(car->massCentre[1], c0[1]);
    EXPECT_FLOAT_EQ(car->massCentre[2], c0[2]);
    // Put back before the other axis is tried; otherwise the x centre would not return to its
    // baseline below.
    car->ballast.latShiftCurrent = lat;
    const int lon = car->ballast.longShiftCurrent;
    car->ballast.longShiftCurrent = lon + 1;
    ASSERT_EQ(CarUpdateBodyMass(car, 0), 0);
    EXPECT_FLOAT_EQ(car->massCentre[0], c0[0]);
    EXPECT_FLOAT_EQ(car->massCentre[1], c0[1]);
    EXPECT_NE(car->massCentre[2], c0[2]);
}

} // namespace
