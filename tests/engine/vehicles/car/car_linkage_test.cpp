// Suspension and steering poses of the demo car and the fixture cars: the
// design pose given back at design inputs, hand-worked moves (camber steps,
// toe, equal travel on a beam, the compress flag, rack and pistons), and over
// sweeps of travel and steering the invariants every pose keeps: arms and rods
// at their lengths, spindles rigid, frames orthonormal and finite, results
// that depend on the inputs alone.
#include "engine/vehicles/car/car_linkage.h"

#include "engine/core/maths_inline.h"
#include "engine/core/rotation.h"
#include "engine/vehicles/car/car_files.h"
#include "tests/engine/vehicles/car/car_alloc_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// MORVALE_SOURCE_DIR must be defined as a string literal by the build, since it is joined to the
// path at compile time. kFixtures ends in a slash, so tests append bare file names to it.
const std::string kDemoGeom = std::string(MORVALE_SOURCE_DIR "/data/cars/demo2000/geometry.cfg");
const std::string kFixtures = std::string(MORVALE_SOURCE_DIR "/tests/fixtures/cars/");

// Reads three consecutive floats, so p must point at a whole x, y, z triple such as the link
// points of the axle data.
Vec3 V(const float* p)
{
    return {p[0], p[1], p[2]};
}

float Dist(const Vec3& a, const Vec3& b)
{
    return Vec3DistanceF(&a, &b);
}

// The translation is applied as well as the rotation, so Apply(frame, {0, 0, 0}) yields the
// frame's origin. The tests use that to read where a spindle, wheel or pitman frame sits.
Vec3 Apply(const Mat4& m, const Vec3& p)
{
    Vec3 r;
    Mat4TransformPoint(&r, &m, &p);
    return r;
}

// The tolerance holds for each coordinate, not for the distance, so two points may lie up to about
// 1.7 times tol apart and still pass. A tolerance of 0 asks for equal coordinates.
void ExpectNear(const Vec3& a, const Vec3& b, float tol, const std::string& what)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// Rotation and translation elements share one tolerance, so tol bounds axis components and metres
// alike.
void ExpectMatNear(const Mat4& a, const Mat4& b, float tol, const std::string& what)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << what << " element " << i;
}

// Finite, rotation orthonormal and right-handed, last row 0, 0, 0, 1.
void ExpectRigid(const Mat4& m, const std::string& what)
{
    // A failed assertion returns from this helper alone, and the calling test goes on with its
    // other checks.
    for (float e : m.m)
        ASSERT_TRUE(std::isfinite(e)) << what;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            const Vec3 a = Mat4Column(m, i), b = Mat4Column(m, j);
            float d;
            Vec3Dot(&d, &a, &b);
            // Equal indices check that an axis has unit length, different ones that two axes are
            // perpendicular.
            EXPECT_NEAR(d, i == j ? 1.0f : 0.0f, 1e-4f) << what << " axes " << i << j;
        }
    }
    // The dot products above would also pass for a mirrored frame. The triple product (x cross y)
    // dot z tells them apart: 1 for a right-handed frame, -1 for a mirrored one.
    Vec3 x = Mat4Column(m, 0), y = Mat4Column(m, 1), z = Mat4Column(m, 2), c;
    Vec3Cross(&c, &x, &y);
    float det;
    Vec3Dot(&det, &c, &z);
    EXPECT_NEAR(det, 1.0f, 1e-4f) << what;
    // The last row is compared exactly, because in a rigid frame it is a constant and rounding has
    // no part in it.
    EXPECT_EQ(m.m[12], 0.0f);
    EXPECT_EQ(m.m[13], 0.0f);
    EXPECT_EQ(m.m[14], 0.0f);
    EXPECT_EQ(m.m[15], 1.0f);
}

void ExpectFinite(const Vec3& v, const std::string& what)
{
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << what;
}

// A pose turned and moved away from the origin, so that car and world
// coordinates differ.
Mat4 TiltedPose()
{
    Mat4 m;
    Mat4FromEulerXYZ(&m, 3.0f, 40.0f, -2.0f);
    // Elements 3, 7 and 11 hold the translation: the matrix is stored by rows, with the position
    // in the last column.
    m.m[3] = 12.0f;
    m.m[7] = 0.5f;
    m.m[11] = -30.0f;
    return m;
}

Mat4 Identity()
{
    Mat4 m;
    Mat4Identity(&m);
    return m;
}

// Holds one zeroed car per test. A test loads a geometry, writes inputs such as travel, camber or
// rack position into the car's linkage blocks, calls Solve, and reads the resulting pose from the
// same blocks. Inputs a test does not set are therefore zero.
class CarLinkageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        car_ = std::make_unique<LocalCar>();
        // The car starts as all zero bytes, so freeing it is possible even in a test that never
        // loads a geometry. The cast to void* keeps compilers from warning about clearing a class
        // type bytewise.
        std::memset(static_cast<void*>(car_.get()), 0, sizeof(LocalCar));
    }
    void TearDown() override { CarFreeData(car_.get()); }

    // Can be called again within a test to change cars. It frees the old data before clearing the
    // struct, as clearing first would lose the pointers to be freed. Clearing also wipes the
    // steering and linkage inputs, so these must be set after the load.
    void LoadGeometry(const std::string& path)
    {
        CarFreeData(car_.get());
        std::memset(static_cast<void*>(car_.get()), 0, sizeof(LocalCar));
        ASSERT_EQ(CarLoadGeometry(&car_->geometry, nullptr, nullptr, path.c_str()), 0) << path;
    }

    // Data is the design geometry read from the file, while Block and Side reach the linkage block
    // that holds both the inputs and the solved pose of an axle. All three return references, so
    // tests can change them in place.
    CarAxleData& Data(int a) { return car_->geometry.axles[a]; }
    CarAxleLinkage& Block(int a) { return car_->axles[a].linkage; }
    CarSideLinkage& Side(int a, int s) { return car_->axles[a].linkage.sides[s]; }

    // With the default identity chassis, world and car coordinates coincide, and results can be
    // compared with the file's points directly.
    void Solve(int a, const Mat4& chassis = Identity())
    {
        ASSERT_EQ(CarSolveAxleLinkage(car_.get(), a, &chassis, &Block(a)), 0);
    }

    // Every frame the kind writes is rigid and every point finite.
    void ExpectSound(int a, const std::string& what)
    {
        const CarAxleLinkage& b = Block(a);
        for (int s = 0; s < 2; s++) {
            const CarSideLinkage& side = b.sides[s];
            const std::string w = what + " side " + std::to_string(s);
            ExpectRigid(side.spindle, w + " spindle");
            ExpectRigid(side.wheel, w + " wheel");
            ExpectRigid(side.kingpin, w + " kingpin");
            // Arms, tie rod and the points array are checked for wishbone and MacPherson axles
            // alone, so the other kinds make no promise about them here.
            if (Data(a).kind == CAR_SUSP_DOUBLE_WISHBONE || Data(a).kind == CAR_SUSP_MACPHERSON) {
                ExpectRigid(side.lowerArm, w + " lower arm");
                ExpectRigid(side.upperArm, w + " upper arm");
                ExpectRigid(side.tieRod, w + " tie rod");
                for (const Vec3& p : side.points)
                    ExpectFinite(p, w + " point");
            }
            // A MacPherson side is checked through its shock end and axis below, not through a
            // shock frame. A solid axle has neither checked.
            if (Data(a).kind != CAR_SUSP_MACPHERSON && Data(a).kind != CAR_SUSP_SOLID)
                ExpectRigid(side.shock, w + " shock");
            if (Data(a).kind != CAR_SUSP_SOLID) {
                ExpectFinite(side.shockEnd, w + " shock end");
                ExpectFinite(side.shockAxis, w + " shock axis");
            }
            EXPECT_TRUE(std::isfinite(side.steerAngle)) << w;
        }
        // The beam and its linkages belong to the axle, not to a side, so they are checked once,
        // outside the side loop.
        if (Data(a).kind == CAR_SUSP_BEAM) {
            ExpectRigid(b.beam, what + " beam");
            for (int j = 0; j < Data(a).linkageCount; j++)
                ExpectRigid(b.linkages[j].frame, what + " linkage");
        }
    }

    std::unique_ptr<LocalCar> car_;
};

// A point of the car in the coordinates of a side's design spindle.
Vec3 SpindleLocal(const CarSuspSide& sd, const Vec3& p)
{
    // Rebuilds the design spindle frame from its Euler angles and position, then takes the point
    // through the inverse. Applying a solved spindle frame to the result tells where a rigid
    // spindle must have carried that point.
    Mat4 spindle0;
    Mat4FromEulerXYZ(&spindle0, sd.spindleRot[0], sd.spindleRot[1], sd.spindleRot[2]);
    spindle0.m[3] = sd.spindlePos[0];
    spindle0.m[7] = sd.spindlePos[1];
    spindle0.m[11] = sd.spindlePos[2];
    Mat4 inv;
    Mat4InverseRigid(&inv, &spindle0);
    return Apply(inv, p);
}

// The shock length of a wishbone side at its design pose, less its minimum.
float DesignTravel(const CarSuspSide& sd)
{
    // A side's shock is as long as its minimum plus travel plus ride height. With ride height
    // zero, this travel gives the design length back: a 0.5 m shock with a 0.3 m minimum needs 0.2
    // m.
    return Dist(V(sd.shockBodyLink), V(sd.shockLowerArmLink)) - sd.shockMinLength;
}

// Rack, toe and ride height stay zero from the load, so with the design travel and the middle
// camber and caster nothing should move the suspension from the file's points.
TEST_F(CarLinkageTest, WishboneGivesBackItsDesignPoseAtDesignInputs)
{
    LoadGeometry(kDemoGeom);
    const Mat4 chassis = TiltedPose();
    for (int a = 0; a < 2; a++) {
        for (int s = 0; s < 2; s++) {
            Side(a, s).travel = DesignTravel(Data(a).sides[s]);
            Side(a, s).camber = 0.5f; // the rear's camber steps: the midpoint
            Side(a, s).caster = 0.5f; // the front's caster steps: the midpoint
        }
        Solve(a, chassis);
        ExpectSound(a, "demo axle " + std::to_string(a));
        for (int s = 0; s < 2; s++) {
            const CarSuspSide& sd = Data(a).sides[s];
            const CarSideLinkage& side = Side(a, s);
            const std::string w = "axle " + std::to_string(a) + " side " + std::to_string(s);
            // Expected points are the file's car coordinates taken through the chassis pose, so a
            // result left in car coordinates would fail under the tilted chassis.
            ExpectNear(Apply(side.spindle, {0, 0, 0}), Apply(chassis, V(sd.spindlePos)), 1e-4f, w + " spindle");
            ExpectNear(side.points[CAR_PT_LOWER_BALL], Apply(chassis, V(sd.lowerSpindleLink)), 1e-4f, w);
            ExpectNear(side.tieOuter, Apply(chassis, V(sd.tieSpindleLink)), 1e-4f, w + " tie");
            ExpectNear(Apply(side.wheel, {0, 0, 0}), Apply(chassis, V(sd.hubLink)), 1e-4f, w + " hub");
            ExpectNear(side.shockEnd, Apply(chassis, V(sd.shockLowerArmLink)), 1e-4f, w + " shock end");
            // The spindle keeps the chassis's axes (the design rotation is 0).
            for (int c = 0; c < 3; c++)
                ExpectNear(Mat4Column(side.spindle, c), Mat4Column(chassis, c), 1e-4f, w + " axes");
        }
    }
}

TEST_F(CarLinkageTest, WishboneSweepKeepsArmsRodsAndSpindleRigid)
{
    LoadGeometry(kDemoGeom);
    const Mat4 chassis = TiltedPose();
    for (int a = 0; a < 2; a++) {
        for (float travel = -0.04f; travel <= 0.1f; travel += 0.02f) {
            // The limit lies slightly above 0.03 so that rounding in the repeated additions does
            // not drop the last step. The rack takes five positions from -0.03 to 0.03.
            for (float rack = -0.03f; rack <= 0.031f; rack += 0.015f) {
                Block(a).rackPosition = rack;
                for (int s = 0; s < 2; s++) {
                    Side(a, s).travel = travel;
                    // Camber and caster away from 0.5 move the upper ball joint off its design
                    // place, so the arm checks cover an adjusted car as well.
                    Side(a, s).camber = 0.2f;
                    Side(a, s).caster = 0.8f;
                    Side(a, s).toe = 0.001f;
                    Side(a, s).rideHeight = 0.01f;
                }
                Solve(a, chassis);
                const std::string w =
                    "axle " + std::to_string(a) + " travel " + std::to_string(travel) + " rack " + std::to_string(rack);
                ExpectSound(a, w);
                for (int s = 0; s < 2; s++) {
                    const CarSuspSide& sd = Data(a).sides[s];
                    const CarSideLinkage& side = Side(a, s);
                    const Vec3* p = side.points;
                    // The upper ball joint picked by the camber and caster steps, in car
                    // coordinates. The upper arm's length is measured from here, since those steps
                    // change it, while the lower arm keeps the one length given by the file.
                    const Vec3 upper = side.upperBall;
                    // Arms: each ball joint at its design distance from both body links.
                    EXPECT_NEAR(Dist(p[CAR_PT_LOWER_BODY0], p[CAR_PT_LOWER_BALL]),
                                Dist(V(sd.lowerBodyLink0), V(sd.lowerSpindleLink)), 1e-4f)
                        << w;
                    EXPECT_NEAR(Dist(p[CAR_PT_LOWER_BODY1], p[CAR_PT_LOWER_BALL]),
                                Dist(V(sd.lowerBodyLink1), V(sd.lowerSpindleLink)), 1e-4f)
                        << w;
                    EXPECT_NEAR(Dist(p[CAR_PT_UPPER_BODY0], p[CAR_PT_UPPER_BALL]), Dist(V(sd.upperBodyLink0), upper),
                                1e-4f)
                        << w;
                    EXPECT_NEAR(Dist(p[CAR_PT_UPPER_BODY1], p[CAR_PT_UPPER_BALL]), Dist(V(sd.upperBodyLink1), upper),
                                1e-4f)
                        << w;
                    // The tie rod: its design length plus the toe, from the rack-shifted end.
                    EXPECT_NEAR(Dist(p[CAR_PT_TIE_INNER], p[CAR_PT_TIE_OUTER]),
                                Dist(V(sd.tieBodyLink), V(sd.tieSpindleLink)) + 0.001f, 1e-3f)
                        << w;
                    // The rack shifts the inner end along the car's x axis. The shift must be
                    // added before the chassis pose is applied, or it would run along the world's
                    // x axis.
                    const Vec3 shifted = {sd.tieBodyLink[0] + rack, sd.tieBodyLink[1], sd.tieBodyLink[2]};
                    ExpectNear(p[CAR_PT_TIE_INNER], Apply(chassis, shifted), 1e-5f, w);
                    // The shock reaches its length.
                    EXPECT_NEAR(Dist(side.shockTop, side.shockEnd), sd.shockMinLength + travel + 0.01f, 1e-4f) << w;
                    // The spindle carries the lower ball joint exactly.
                    ExpectNear(Apply(side.spindle, SpindleLocal(sd, V(sd.lowerSpindleLink))), p[CAR_PT_LOWER_BALL],
                               1e-4f, w + " spindle");
                }
            }
        }
    }
}

TEST_F(CarLinkageTest, RackTurnsTheWishboneSpindles)
{
    LoadGeometry(kDemoGeom);
    for (int s = 0; s < 2; s++) {
        Side(0, s).travel = DesignTravel(Data(0).sides[s]);
        Side(0, s).caster = 0.5f;
    }
    // With the identity chassis a straight wheel has a forward axis with x = 0. The 0.05 asked for
    // below is the sine of about 3 degrees, well clear of rounding.
    Block(0).rackPosition = 0.02f;
    Solve(0);
    // The tie rods sit ahead of the axle: the rack to +x pushes side 0's
    // steering arm inwards and side 1's outwards, turning both wheels the
    // same way (their forward axes towards +x).
    for (int s = 0; s < 2; s++)
        EXPECT_GT(Mat4Column(Side(0, s).wheel, 2).x, 0.05f) << s;
}

TEST_F(CarLinkageTest, CamberStepsMoveTheUpperBallJointAndTurnTheSpindle)
{
    LoadGeometry(kDemoGeom);
    // The rear axle is used because its camber steps move the upper ball joint. Side 0 is
    // measured, though both sides are set alike.
    const CarSuspSide& sd = Data(1).sides[0];
    float tilt[3];
    const float fractions[3] = {0.0f, 0.5f, 1.0f};
    for (int i = 0; i < 3; i++) {
        for (int s = 0; s < 2; s++) {
            Side(1, s).travel = DesignTravel(Data(1).sides[s]);
            Side(1, s).camber = fractions[i];
        }
        Solve(1);
        const Vec3 u = Side(1, 0).upperBall;
        for (int c = 0; c < 3; c++) {
            // The first index picks the camber step and the second the caster step. The ball joint
            // must lie on the line between the two camber steps: at fraction 0.5 each coordinate
            // is halfway from lo to hi. Indexing from u.x reads x, y and z in turn.
            const float* lo = sd.upperSpindleLink[0][0];
            const float* hi = sd.upperSpindleLink[1][0];
            EXPECT_NEAR((&u.x)[c], lo[c] + (hi[c] - lo[c]) * fractions[i], 1e-6f);
        }
        // An upright spindle has the up axis 0, 1, 0, so the negated x component is the sine of
        // the lean and can be compared with the sines below.
        tilt[i] = -Mat4Column(Side(1, 0).spindle, 1).x; // the left upright's lean outwards
    }
    // The middle step is the design position, so the spindle stands upright there. The outer steps
    // move the ball joint 10 mm either way from it, which gives the 0.01 / 0.34 below.
    EXPECT_NEAR(tilt[1], 0.0f, 1e-5f);
    // 20 mm over 0.34 m of upright: about 1.7 degrees each way.
    EXPECT_NEAR(tilt[0], -std::sin(0.01f / 0.34f), 5e-3f);
    EXPECT_NEAR(tilt[2], std::sin(0.01f / 0.34f), 5e-3f);
}

TEST_F(CarLinkageTest, ToeLengthensTheWishboneTieRod)
{
    LoadGeometry(kDemoGeom);
    const CarSuspSide& sd = Data(1).sides[0];
    for (int s = 0; s < 2; s++) {
        Side(1, s).travel = DesignTravel(Data(1).sides[s]);
        Side(1, s).camber = 0.5f;
        // On a wishbone axle toe is a length in metres added to the tie rod, here 2 mm. On an
        // unsteered beam the same field is an angle in degrees.
        Side(1, s).toe = 0.002f;
    }
    Solve(1);
    const Vec3* p = Side(1, 0).points;
    EXPECT_NEAR(Dist(p[CAR_PT_TIE_INNER], p[CAR_PT_TIE_OUTER]), Dist(V(sd.tieBodyLink), V(sd.tieSpindleLink)) + 0.002f,
                1e-5f);
    // The longer rod pushes the rear of the upright outwards: toe-in.
    EXPECT_GT(Mat4Column(Side(1, 0).wheel, 2).x, 1e-3f);
    // The sides mirror each other, so the same lengthening turns side 1 the opposite way.
    EXPECT_LT(Mat4Column(Side(1, 1).wheel, 2).x, -1e-3f);
}

// Solving must not depend on what a block held before. A solver that started from the block's
// previous pose would end in slightly different bytes and fail here.
TEST_F(CarLinkageTest, ResultDependsOnTheInputsAlone)
{
    LoadGeometry(kFixtures + "strut_geom.cfg");
    const Mat4 chassis = TiltedPose();
    // The strut fixture covers two kinds in one file: axles 0 and 2 are struts and axle 1 is
    // solid.
    for (int a = 0; a < 3; a++) {
        CarAxleLinkage fresh;
        // Zeroing matters for the bytewise comparison at the end: fields the solver does not write
        // for this kind, and any padding, would otherwise hold stray values.
        std::memset(&fresh, 0, sizeof(fresh));
        fresh.sides[0].travel = 0.05f;
        fresh.sides[1].travel = 0.05f;
        fresh.rackPosition = 0.01f;
        CarAxleLinkage used = fresh;
        // A block that held another pose first gives the same bytes.
        used.sides[0].travel = -0.1f;
        used.rackPosition = -0.02f;
        ASSERT_EQ(CarSolveAxleLinkage(car_.get(), a, &chassis, &used), 0);
        used.sides[0].travel = 0.05f;
        used.rackPosition = 0.01f;
        ASSERT_EQ(CarSolveAxleLinkage(car_.get(), a, &chassis, &used), 0);
        ASSERT_EQ(CarSolveAxleLinkage(car_.get(), a, &chassis, &fresh), 0);
        EXPECT_EQ(std::memcmp(&fresh, &used, sizeof(fresh)), 0) << a;
    }
}

// An unknown kind or an axle index out of range is not an error: the solver returns 0 and writes
// nothing.
TEST_F(CarLinkageTest, UnknownKindOrAxleLeavesTheBlockUntouched)
{
    LoadGeometry(kDemoGeom);
    Data(0).kind = 7;
    CarAxleLinkage block, before;
    // A non-zero fill pattern makes any write visible, even one that would only store zeros.
    std::memset(&block, 0x5a, sizeof(block));
    before = block;
    const Mat4 chassis = Identity();
    // The solver is called directly because Solve would form a block reference from the axle
    // index, which is out of range in the calls below.
    EXPECT_EQ(CarSolveAxleLinkage(car_.get(), 0, &chassis, &block), 0);
    EXPECT_EQ(CarSolveAxleLinkage(car_.get(), 3, &chassis, &block), 0);
    EXPECT_EQ(CarSolveAxleLinkage(car_.get(), -1, &chassis, &block), 0);
    EXPECT_EQ(std::memcmp(&block, &before, sizeof(block)), 0);
}

TEST_F(CarLinkageTest, StrutSweepKeepsArmRodAndStrutOnItsTop)
{
    LoadGeometry(kFixtures + "strut_geom.cfg");
    const Mat4 chassis = TiltedPose();
    // Axle 1 of this car is solid and has tests of its own.
    for (int a : {0, 2}) {
        for (float travel = -0.05f; travel <= 0.1f; travel += 0.025f) {
            for (float rack = -0.02f; rack <= 0.021f; rack += 0.02f) {
                Block(a).rackPosition = rack;
                for (int s = 0; s < 2; s++) {
                    Side(a, s).travel = travel;
                    Side(a, s).camber = 0.3f;
                    Side(a, s).caster = 0.6f;
                    // Ride height adds to the strut's length next to the travel, which the length
                    // computed below takes into account. Toe stays zero, so the tie rod must keep
                    // its plain design length.
                    Side(a, s).rideHeight = 0.02f;
                }
                Solve(a, chassis);
                const std::string w =
                    "axle " + std::to_string(a) + " travel " + std::to_string(travel) + " rack " + std::to_string(rack);
                ExpectSound(a, w);
                for (int s = 0; s < 2; s++) {
                    const CarSuspSide& sd = Data(a).sides[s];
                    const CarSideLinkage& side = Side(a, s);
                    const Vec3* p = side.points;
                    EXPECT_NEAR(Dist(p[CAR_PT_LOWER_BODY0], p[CAR_PT_LOWER_BALL]),
                                Dist(V(sd.lowerBodyLink0), V(sd.lowerSpindleLink)), 1e-3f)
                        << w;
                    EXPECT_NEAR(Dist(p[CAR_PT_LOWER_BODY1], p[CAR_PT_LOWER_BALL]),
                                Dist(V(sd.lowerBodyLink1), V(sd.lowerSpindleLink)), 1e-3f)
                        << w;
                    EXPECT_NEAR(Dist(p[CAR_PT_TIE_INNER], p[CAR_PT_TIE_OUTER]),
                                Dist(V(sd.tieBodyLink), V(sd.tieSpindleLink)), 1e-3f)
                        << w;
                    // The strut top stays on the chassis at the table's point;
                    // the strut runs from its spindle mount along its axis, as
                    // long as the travel makes it.
                    ExpectNear(side.shockTop, Apply(chassis, side.strutTop), 1e-5f, w);
                    // For example, a travel of 0.05 makes the strut 0.07 m longer than its
                    // minimum.
                    const float len = travel + sd.shockMinLength + 0.02f;
                    // Walking from the lower end along the axis by the strut's length must arrive
                    // at the top mount. This ties together three results that could each look
                    // sound alone: end, axis and top.
                    const Vec3 tip = {side.shockEnd.x + side.shockAxis.x * len,
                                      side.shockEnd.y + side.shockAxis.y * len,
                                      side.shockEnd.z + side.shockAxis.z * len};
                    ExpectNear(tip, side.shockTop, 1e-3f, w + " strut");
                    // The spindle carries the lower arm's ball joint.
                    ExpectNear(Apply(side.spindle, SpindleLocal(sd, V(sd.lowerSpindleLink))), p[CAR_PT_LOWER_BALL],
                               1e-4f, w + " lower ball");
                }
            }
        }
    }
}

TEST_F(CarLinkageTest, StrutTopFollowsTheCamberAndCasterTable)
{
    LoadGeometry(kFixtures + "strut_geom.cfg");
    Side(0, 0).camber = 0.5f;
    Side(0, 0).caster = 1.0f;
    Side(2, 0).camber = 1.0f;
    Side(2, 0).caster = 1.0f; // unsteered: no caster column
    Solve(0);
    Solve(2);
    // The strut top is given in car coordinates and depends on camber and caster, not on travel,
    // which stays zero here. The second case shows that an unsteered axle ignores its caster of 1.
    ExpectNear(Side(0, 0).strutTop, {0.56f, 0.8f, 1.45f}, 1e-6f, "steered");
    ExpectNear(Side(2, 0).strutTop, {0.55f, 0.8f, -1.5f}, 1e-6f, "unsteered");
}

// The beam's design frame origin in world under the chassis, and its offset.
Vec3 BeamOrigin(const CarAxleLinkage& b)
{
    return {b.beam.m[3], b.beam.m[7], b.beam.m[11]};
}

// With four links the shock lengths place the beam. With a single linkage the beam's pose must not
// react to the shocks at all.
TEST_F(CarLinkageTest, BeamMovesAlongItsShocksAndKeepsItsPoseOnOneLinkage)
{
    LoadGeometry(kFixtures + "pitman_geom.cfg");
    const Mat4 chassis = TiltedPose();
    const Vec3 up = Mat4Column(chassis, 1);
    // The pitman car's shocks stand upright, 0.5 m long at design: 0.2 m of
    // travel over their 0.3 m minimum.
    Vec3 design = {};
    // The 0.2 must come first: it records the design origin that the other travels are measured
    // from.
    for (float travel : {0.2f, 0.15f, 0.28f}) {
        for (int s = 0; s < 2; s++)
            Side(1, s).travel = travel;
        Solve(1, chassis);
        ExpectSound(1, "four links");
        if (travel == 0.2f) {
            design = BeamOrigin(Block(1));
            ExpectNear(design, Apply(chassis, {0.0f, 0.4f, -1.5f}), 1e-4f, "design");
            for (int s = 0; s < 2; s++)
                ExpectNear(Apply(Side(1, s).wheel, {0, 0, 0}), Apply(chassis, V(Data(1).hubLink[s])), 1e-4f, "hub");
        }
        // Shorter shocks lift the axle towards the chassis.
        const float rise = 0.2f - travel;
        // The move runs along the chassis's up axis, not the world's. A travel of 0.15 raises the
        // beam by 0.05 m, and one of 0.28 lowers it by 0.08 m.
        const Vec3 expect = {design.x + up.x * rise, design.y + up.y * rise, design.z + up.z * rise};
        ExpectNear(BeamOrigin(Block(1)), expect, 1e-4f, "travel " + std::to_string(travel));
    }

    // Loading clears the car, so the next solve runs with zero travel on both sides.
    LoadGeometry(kFixtures + "pistons_geom.cfg"); // rear: one linkage, a mono shock
    Solve(1, chassis);
    // A copy is needed, as the next solve writes into the same block.
    const Mat4 first = Block(1).beam;
    for (int s = 0; s < 2; s++)
        Side(1, s).travel = 0.3f - 0.2f * s;
    Solve(1, chassis);
    ExpectSound(1, "one link");
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(Block(1).beam.m[i], first.m[i]) << i;
}

TEST_F(CarLinkageTest, BeamCompressFlagLeavesOutTheRideHeight)
{
    LoadGeometry(kFixtures + "pitman_geom.cfg");
    // The shock minimum is 0.3 m and the travel 0.2 m, which makes 0.5 m. A ride height of 0.03
    // adds to that unless compress is set.
    const struct {
        int compress;
        float rideHeight;
        float shock;
    } cases[] = {{0, 0.0f, 0.5f}, {0, 0.03f, 0.53f}, {1, 0.03f, 0.5f}};
    for (const auto& c : cases) {
        for (int s = 0; s < 2; s++) {
            Side(1, s).travel = 0.2f;
            Side(1, s).compress = c.compress;
            Side(1, s).rideHeight = c.rideHeight;
        }
        Solve(1);
        for (int s = 0; s < 2; s++) {
            EXPECT_NEAR(Dist(Side(1, s).shockTop, Side(1, s).shockEnd), c.shock, 1e-5f) << c.compress;
            // The shock tops stand at a height of 0.9 m, the design beam height of 0.4 plus the
            // 0.5 m shock. A 0.53 m shock therefore puts the beam at 0.37 m.
            EXPECT_NEAR(BeamOrigin(Block(1)).y, 0.9f - c.shock, 1e-4f) << c.compress;
        }
    }
}

TEST_F(CarLinkageTest, BeamSweepKeepsItsShocksAndFramesSound)
{
    LoadGeometry(kFixtures + "pitman_geom.cfg");
    // The steering values are set after the load, which would clear them. pitmanCurrent stays 0,
    // so arm 0 is the one given a length.
    car_->steering.pitmanArms[0].length = 0.2f;
    car_->steering.columnRotation = 720.0f;
    car_->steering.columnRatio = 1.0f;
    const Mat4 chassis = TiltedPose();
    for (int a = 0; a < 2; a++) {
        for (float t0 = 0.1f; t0 <= 0.3f; t0 += 0.05f) {
            for (float steer = -0.5f; steer <= 0.51f; steer += 0.25f) {
                car_->steering.value = steer;
                Side(a, 0).travel = t0;
                // The travels add up to 0.4, so the axle's middle stays near its design height
                // while it rolls: 0.1 against 0.3 at one end of the sweep, level at 0.2.
                Side(a, 1).travel = 0.4f - t0; // roll
                for (int s = 0; s < 2; s++) {
                    Side(a, s).spindleLength = 0.1f;
                    Side(a, s).kingpinInclination = 8.0f;
                    Side(a, s).caster = 4.0f;
                    Side(a, s).camber = 1.0f;
                }
                Solve(a, chassis);
                const std::string w = "axle " + std::to_string(a) + " travel " + std::to_string(t0);
                ExpectSound(a, w);
                for (int s = 0; s < 2; s++) {
                    const CarSideLinkage& side = Side(a, s);
                    // Ride height is zero here, so each shock must be its minimum plus the travel
                    // of its own side, even when the beam rolls.
                    EXPECT_NEAR(Dist(side.shockTop, side.shockEnd), Data(a).sides[s].shockMinLength + side.travel,
                                1e-5f)
                        << w;
                }
            }
        }
    }
}

TEST_F(CarLinkageTest, ToeTurnsAnUnsteeredBeamWheelByDegrees)
{
    LoadGeometry(kFixtures + "pitman_geom.cfg");
    for (int s = 0; s < 2; s++) {
        Side(1, s).travel = 0.2f;
        Side(1, s).toe = 0.002f;
    }
    Solve(1);
    for (int s = 0; s < 2; s++) {
        // The wheel's forward axis in its hub's frame.
        const Vec3 z = Mat4Column(Side(1, s).wheel, 2);
        // Only the direction matters, so the forward axis is rotated into the hub's frame without
        // translation. Its angle in the x-z plane is then the wheel's toe, free of the hub's own
        // pose.
        Mat4 hubInv;
        Mat4InverseRigid(&hubInv, &Side(1, s).hub);
        Vec3 local;
        Mat4RotateVec(&local, &hubInv, &z);
        const float deg = std::atan2(local.x, local.z) * MTH_RAD_TO_DEG_F;
        // The angle equals the toe value itself, with the sign mirrored between the sides. The
        // tolerance is a tenth of the toe, so a value taken for metres or radians would fail.
        EXPECT_NEAR(deg, s == 0 ? 0.002f : -0.002f, 2e-4f) << s;
    }
}

TEST_F(CarLinkageTest, UnsteeredSolidWheelsFollowTheChassis)
{
    LoadGeometry(kFixtures + "strut_geom.cfg");
    // The fixture steers this axle by a rack, so the link is removed to get the unsteered case.
    Data(1).steerLink = CAR_LINK_NONE;
    const Mat4 chassis = TiltedPose();
    for (int s = 0; s < 2; s++) {
        Side(1, s).travel = 0.07f; // a rigid axle has no travel of its own
        Side(1, s).camber = 1.5f;
        Side(1, s).toe = 0.3f;
    }
    Solve(1, chassis);
    ExpectSound(1, "solid");
    for (int s = 0; s < 2; s++) {
        // Camber and toe are mirrored between the sides, so the same input turns them in opposite
        // directions.
        const float sg = s == 0 ? 1.0f : -1.0f;
        Mat4 expect = chassis;
        Mat4 hub;
        Mat4Identity(&hub);
        hub.m[3] = Data(1).hubLink[s][0];
        hub.m[7] = Data(1).hubLink[s][1];
        hub.m[11] = Data(1).hubLink[s][2];
        Mat4Mul(&expect, &chassis, &hub);
        // Hub and spindle must both be the chassis pose moved to the hub point, without camber or
        // toe. They are compared first because the rotations below change expect in place.
        ExpectMatNear(Side(1, s).hub, expect, 1e-5f, "hub");
        ExpectMatNear(Side(1, s).spindle, expect, 1e-5f, "spindle");
        // Camber is applied before toe. Rotations about different axes do not commute, so the
        // order belongs to what is checked.
        Mat4RotateZ(&expect, sg * 1.5f);
        Mat4RotateY(&expect, sg * 0.3f);
        ExpectMatNear(Side(1, s).wheel, expect, 1e-5f, "wheel");
    }
}

// Spindles of a steered beam: the kingpin 0.1 m inboard of the hub,
// inclined and castered.
void SetBeamSpindles(CarAxleLinkage* b)
{
    for (int s = 0; s < 2; s++) {
        b->sides[s].spindleLength = 0.1f;
        b->sides[s].kingpinInclination = 8.0f;
        b->sides[s].caster = 4.0f;
        b->sides[s].casterOffset = 0.01f;
        // This is the design travel of the pitman car's shocks. A test that needs another value
        // sets it after this call.
        b->sides[s].travel = 0.2f;
    }
}

TEST_F(CarLinkageTest, DragLinkTurnsBothSpindlesWithItsRodsAtLength)
{
    LoadGeometry(kFixtures + "pitman_geom.cfg");
    CarSteeringData* st = &car_->steering;
    // Arm 1 is selected and arm 0 keeps zero length, so the 0.25 m check below also shows that the
    // solver uses the selected arm.
    st->pitmanCurrent = 1;
    st->pitmanArms[1].length = 0.25f;
    st->columnRotation = 720.0f;
    st->columnRatio = 1.0f;
    SetBeamSpindles(&Block(0));
    const Mat4 chassis = TiltedPose();
    st->value = 0.0f;
    Solve(0, chassis);
    EXPECT_NEAR(Side(0, 0).steerAngle, 0.0f, 1e-3f);
    EXPECT_NEAR(Side(0, 1).steerAngle, 0.0f, 1e-3f);
    // The rods' reference lengths are taken from the solved straight-ahead pose, so this solve
    // with zero steering must come before the loop.
    const float dragLength = Dist(Block(0).steerInner[0], Block(0).dragArm);
    const float tieLength = Dist(Block(0).steerArm[0], Block(0).steerArm[1]);
    ExpectNear(Block(0).steerArm[0], Apply(chassis, V(Data(0).spindleLink[0])), 1e-4f, "design arm");
    float previous = 0.0f;
    // The steering values must increase, as each angle is compared with the one before it.
    for (float steer : {0.02f, 0.05f, 0.1f}) {
        st->value = steer;
        Solve(0, chassis);
        ExpectSound(0, "steer " + std::to_string(steer));
        const CarAxleLinkage& b = Block(0);
        // The pitman ball swings on its arm; both rods keep their lengths and
        // both wheels turn one way, further with more steering.
        EXPECT_NEAR(Dist(b.steerInner[0], Apply(st->pitmanFrame, {0, 0, 0})), 0.25f, 1e-5f);
        EXPECT_NEAR(Dist(b.steerInner[0], b.dragArm), dragLength, 1e-4f) << steer;
        EXPECT_NEAR(Dist(b.steerArm[0], b.steerArm[1]), tieLength, 1e-4f) << steer;
        EXPECT_GT(std::fabs(b.sides[0].steerAngle), std::fabs(previous)) << steer;
        // The product is positive when both angles have the same sign, which means both wheels
        // turn the same way.
        EXPECT_GT(b.sides[0].steerAngle * b.sides[1].steerAngle, 0.0f) << steer;
        previous = b.sides[0].steerAngle;
    }
}

TEST_F(CarLinkageTest, PistonsLengthenOneSideAndShortenTheOther)
{
    LoadGeometry(kFixtures + "pistons_geom.cfg");
    CarSteeringData* st = &car_->steering;
    // A piston's stroke is this ratio times its input: a steering value of -0.5 gives -0.025 m,
    // and a rear position of -0.4 gives -0.02 m. Each case sets both inputs, and the one its axle
    // should ignore is non-zero in the second and third cases.
    st->pistons[0].ratio = 0.05f;
    const struct {
        int axle;
        float value;
        float rear;
        float stroke;
    } cases[] = {
        {0, 1.0f, 0.0f, 0.05f}, // the front follows the steering
        {0, -0.5f, 1.0f, -0.025f},
        {1, 1.0f, 0.0f, 0.0f}, // the rear follows the rear-steer position alone
        {1, 0.0f, -0.4f, -0.02f},
    };
    for (const auto& c : cases) {
        st->value = c.value;
        st->rearSteerPos = c.rear;
        CarAxleLinkage* b = &Block(c.axle);
        SetBeamSpindles(b);
        // Replaces the travel that SetBeamSpindles has just written, so the order of the two lines
        // matters.
        b->sides[0].travel = b->sides[1].travel = 0.5f;
        Solve(c.axle);
        const std::string w = "axle " + std::to_string(c.axle) + " value " + std::to_string(c.value);
        ExpectSound(c.axle, w);
        for (int s = 0; s < 2; s++) {
            const float design = Dist(V(Data(c.axle).steerLinkPoint[s]), V(Data(c.axle).spindleLink[s]));
            // One piston extends while the other retracts by the same amount.
            const float stroke = s == 0 ? c.stroke : -c.stroke;
            // With no stroke the wheels must stay straight, and the check for a clear turn further
            // down would not apply.
            if (c.stroke == 0.0f) {
                EXPECT_NEAR(b->sides[s].steerAngle, 0.0f, 1e-3f) << w;
                continue;
            }
            EXPECT_NEAR(Dist(b->steerInner[s], b->steerArm[s]), design + stroke, 1e-4f) << w << " side " << s;
            EXPECT_GT(std::fabs(b->sides[s].steerAngle), 1.0f) << w;
        }
    }
}

TEST_F(CarLinkageTest, SolidRackTurnsTheSpindlesThroughItsTieRods)
{
    LoadGeometry(kFixtures + "strut_geom.cfg");
    const Mat4 chassis = TiltedPose();
    // Indexed by rack position first and side second, and kept until both positions are solved so
    // they can be compared.
    float angle[2][2];
    const float racks[2] = {0.0f, 0.02f};
    for (int r = 0; r < 2; r++) {
        Block(1).rackPosition = racks[r];
        for (int s = 0; s < 2; s++)
            Side(1, s).toe = 0.001f;
        Solve(1, chassis);
        ExpectSound(1, "rack " + std::to_string(racks[r]));
        for (int s = 0; s < 2; s++) {
            const Vec3 inner = V(Data(1).steerLinkPoint[s]);
            const float design = Dist(inner, V(Data(1).spindleLink[s]));
            // The inner rod end moves with the rack along the car's x axis, before the chassis
            // pose is applied.
            const Vec3 shifted = {inner.x + racks[r], inner.y, inner.z};
            ExpectNear(Block(1).steerInner[s], Apply(chassis, shifted), 1e-5f, "inner");
            EXPECT_NEAR(Dist(Block(1).steerInner[s], Block(1).steerArm[s]), design + 0.001f, 1e-4f) << s;
            angle[r][s] = Side(1, s).steerAngle;
        }
    }
    // 1 mm of toe turns the mirrored sides by mirrored small angles; the
    // rack turns both one way.
    EXPECT_GT(std::fabs(angle[0][0]), 0.05f);
    // The bounds keep the toe angle small but clearly not zero. A rod 1 mm longer acting on an arm
    // of 0.1 m, for instance, turns it by about 0.57 degrees.
    EXPECT_LT(std::fabs(angle[0][0]), 1.0f);
    EXPECT_NEAR(angle[0][0], -angle[0][1], 1e-3f);
    // Subtracting the angles at rack zero removes the mirrored toe and leaves what the rack alone
    // did. A positive product means it turned both sides the same way.
    EXPECT_GT((angle[1][0] - angle[0][0]) * (angle[1][1] - angle[0][1]), 0.0f);
}

// The rod's end must lie on the circle the steering arm sweeps. When rod length and inner point
// allow no such place, the spindle stays straight instead of taking a meaningless angle.
TEST_F(CarLinkageTest, RodThatCannotPlaceTheArmLeavesTheSpindleStraight)
{
    LoadGeometry(kFixtures + "strut_geom.cfg");
    const struct {
        const char* what;
        float inner[3];
        float toe;
        bool turns;
    } cases[] = {
        {"rod circle inside the arm circle", {0.8f, 0.3f, 0.05f}, -0.15f, false},
        {"rod circle crossing the arm circle", {0.8f, 0.3f, 0.05f}, 0.01f, true},
        {"rod too short to reach the arm's plane", {0.3f, 1.0f, 0.2f}, -0.2f, false},
    };
    for (const auto& c : cases) {
        // Overwrites the loaded design point, so each case sets its own geometry. Toe then changes
        // the rod length: -0.15 shortens it by 15 cm.
        std::memcpy(Data(1).steerLinkPoint[0], c.inner, sizeof(c.inner));
        Side(1, 0).toe = c.toe;
        // A marker far from any real arm position, which shows afterwards whether the solver wrote
        // the point.
        Block(1).steerArm[0] = {7.0f, 7.0f, 7.0f};
        Solve(1);
        ExpectSound(1, c.what);
        if (c.turns) {
            EXPECT_GT(std::fabs(Side(1, 0).steerAngle), 1.0f) << c.what;
        } else {
            // The last case follows one that turned the spindle, so a zero here must have been
            // written by the solver and cannot be left over.
            EXPECT_EQ(Side(1, 0).steerAngle, 0.0f) << c.what;
            ExpectNear(Block(1).steerArm[0], {7.0f, 7.0f, 7.0f}, 0.0f, c.what); // not written
        }
    }
}

TEST_F(CarLinkageTest, DegenerateGeometryStaysFinite)
{
    // Every point at the origin, or a beam whose hubs coincide: no NaN may
    // reach the frames that place joints and forces.
    const Mat4 chassis = TiltedPose();
    // No geometry is loaded, so the axle data is all zeros. The steering inputs are non-zero so
    // that the steering links are asked to move on geometry without any length.
    car_->steering.value = 0.3f;
    car_->steering.rearSteerPos = 0.3f;
    car_->steering.pistons[0].ratio = 0.1f;
    car_->steering.pitmanArms[0].length = 0.2f;
    // Four kinds, four steering links and two hub layouts make 32 combinations, each built from
    // cleared data.
    for (int kind = 0; kind < 4; kind++) {
        for (int link = 0; link < 4; link++) {
            for (int equalHubs = 0; equalHubs < 2; equalHubs++) {
                std::memset(&Data(0), 0, sizeof(CarAxleData));
                Data(0).kind = kind;
                Data(0).steerLink = link;
                // The beam is thus tried without linkages when the hubs are at the origin, and
                // with two linkages when they coincide elsewhere.
                Data(0).linkageCount = 2 * equalHubs;
                if (equalHubs) {
                    for (int s = 0; s < 2; s++) {
                        const float hub[3] = {0.5f, 0.3f, 1.0f};
                        // Both sides get the same hub point, in the axle's own table and in the
                        // side data, so the left-to-right distance is zero and gives no direction
                        // to normalise.
                        std::memcpy(Data(0).hubLink[s], hub, sizeof(hub));
                        std::memcpy(Data(0).sides[s].hubLink, hub, sizeof(hub));
                        std::memcpy(Data(0).sides[s].tieSpindleLink, hub, sizeof(hub));
                    }
                }
                // The block is cleared as well, so a value from the previous combination cannot
                // hide a frame that was not written.
                std::memset(&Block(0), 0, sizeof(CarAxleLinkage));
                Block(0).rackPosition = 0.01f;
                for (int s = 0; s < 2; s++) {
                    Side(0, s).travel = 0.1f;
                    Side(0, s).toe = 0.001f;
                    Side(0, s).spindleLength = 0.1f;
                }
                Solve(0, chassis);
                ExpectSound(0, "kind " + std::to_string(kind) + " link " + std::to_string(link) + " equal hubs " +
                                   std::to_string(equalHubs));
            }
        }
    }
}

TEST_F(CarLinkageTest, SolvesAllocateNothing)
{
    // The creation runs a thousand solves per axle; the remote car, every axle
    // each frame.
    if (!CountAllocations())
        GTEST_SKIP() << "allocations are counted in the sanitized build";
    const char* files[] = {"pitman_geom.cfg", "pistons_geom.cfg", "strut_geom.cfg"};
    for (const char* file : files) {
        LoadGeometry(kFixtures + file);
        car_->steering.value = 0.2f;
        car_->steering.pitmanArms[0].length = 0.2f;
        const Mat4 chassis = TiltedPose();
        // Read after the load, so that what loading allocates is not counted.
        const long before = gAllocations.load();
        for (int step = 0; step < 20; step++) {
            for (int a = 0; a < 3; a++) {
                Side(a, 0).travel = Side(a, 1).travel = 0.01f * static_cast<float>(step);
                // The solvers are called directly so that no test assertion runs between the two
                // readings of the counter.
                CarSolveAxleLinkage(car_.get(), a, &chassis, &Block(a));
            }
            // The steering solvers are also called on their own, whatever link the loaded car
            // uses, so all three are exercised with each file.
            CarSolveDragLinkSteering(car_.get(), 0, &chassis);
            CarSolveSteerLinkSteering(car_.get(), 0, 1);
            CarSolveSolidRackSteering(car_.get(), 1, &chassis);
        }
        EXPECT_EQ(gAllocations.load(), before) << file;
    }
}

} // namespace
