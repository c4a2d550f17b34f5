// Creating local cars: the demo car and the fixture cars with the bodies,
// joints, spaces and bits of each axle kind; a one-axle car; every refusal
// leaving nothing in the world or allocated; the full-droop search and the
// generated motion-ratio curves against the linkage solver.
#include "engine/vehicles/car/car_create.h"

#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"
#include "engine/vehicles/car/car_linkage.h"
#include "engine/vehicles/curve_eval.h"
#include "engine/vehicles/veh_body.h"
#include "tests/engine/vehicles/car/car_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Both folder names end in a slash, because the helpers append file names to them directly.
const std::string kDemo = std::string(MORVALE_SOURCE_DIR "/data/cars/demo2000/");
const std::string kFixtures = std::string(MORVALE_SOURCE_DIR "/tests/fixtures/cars/");

// Every call loads the untouched demo by absolute path, so edited copies in the temporary folder
// never affect it. Passing another expected name makes the creation refuse the car.
int CreateDemo(int* id, int world = 1, const char* expected = "demo2000")
{
    return CarCreate(id, world, (kDemo + "demo2000.cfg").c_str(), (kDemo + "tyres/tyresets.cfg").c_str(), expected, 0,
                     1);
}

// An empty folder makes both names relative to the current folder, where the tests write their
// fixtures; any other folder must end in a slash. The null expected name leaves the car's id
// unchecked.
int CreateFixture(int* id, const std::string& folder, const std::string& name)
{
    return CarCreate(id, 1, (folder + name).c_str(), (folder + "tyres.cfg").c_str(), nullptr, 0, 0);
}

// With no buffer and room for 0 bodies the call serves only as a count. The world must exist,
// since its pointer is used unchecked.
int WorldBodies(int world)
{
    return OdeWorldBodies(PhyWorldGet(world)->world, nullptr, 0);
}

// Counts the live handles in the world's table of local cars, so a refused creation that kept its
// handle would show up here.
int WorldCars(int world)
{
    return HndCount(PhyWorldGet(world)->vehicles[VEH_CAR_LOCAL]);
}

// A file that cannot be opened gives an empty string rather than an error, so callers have to
// notice that themselves. Binary mode keeps line ends as they are.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Copies a folder's files into the current folder, replacing the first
// occurrence of each (from, to) pair in the named file.
void CopyWithEdits(const std::string& from, const std::vector<std::string>& files, const std::string& edited,
                   const std::vector<std::pair<std::string, std::string>>& edits)
{
    // The ASSERT macros return from the function they stand in, which is why this helper returns
    // void. A failure here is recorded but does not by itself end the calling test.
    for (const std::string& f : files) {
        std::string text = Slurp(from + f);
        ASSERT_FALSE(text.empty()) << f;
        if (f == edited) {
            for (const auto& [a, b] : edits) {
                // Edits apply in list order, each searching the text as the earlier ones left it.
                // Requiring a match keeps a reworded demo file from turning the test into one
                // without its edit.
                const size_t at = text.find(a);
                ASSERT_NE(at, std::string::npos) << a;
                text.replace(at, a.size(), b);
            }
        }
        // An output stream does not create folders, so the folder part is made first:
        // "tyres/wet.cfg" needs "tyres". With -p a folder that already exists is no error, so
        // several files can share one.
        const size_t slash = f.rfind('/');
        if (slash != std::string::npos)
            std::system(("mkdir -p '" + f.substr(0, slash) + "'").c_str());
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before anything loads it.
        std::ofstream(f, std::ios::binary) << text;
    }
}

// The names keep the demo's folder layout, because the tests open the copies as demo2000.cfg and
// tyres/tyresets.cfg.
const std::vector<std::string> kDemoFiles = {"demo2000.cfg",       "geometry.cfg",          "engine.cfg",
                                             "tyres/tyresets.cfg", "tyres/slick_front.cfg", "tyres/slick_rear.cfg",
                                             "tyres/wet.cfg"};
// Replaces the first from in the file of the current folder by to.
void EditFile(const std::string& file, const std::string& from, const std::string& to)
{
    // A missing file reads as empty text and is then caught by the failed search below.
    std::string text = Slurp(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << text;
}

// Gives each test a temporary folder, fresh physics worlds and the registered car model. Tests may
// leave cars in the world, as the shutdown of the physics follows every one of them.
class CarCreateTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on worlds that
        // were not set up.
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        CarRegisterModel();
    }
    void TearDown() override
    {
        // Allocation failures are switched off before anything else, so that the shutdown and
        // later tests are not hit by a limit still in force.
        MemFailAfter(-1);
        PhyShutdown();
        TempFolderTest::TearDown();
    }
};

// Takes an untyped pointer so that geoms and spaces can both be passed; in ODE a space is itself a
// geom.
unsigned Category(void* g)
{
    return static_cast<unsigned>(dGeomGetCategoryBits(static_cast<dGeomID>(g)));
}

unsigned Collide(void* g)
{
    return static_cast<unsigned>(dGeomGetCollideBits(static_cast<dGeomID>(g)));
}

TEST_F(CarCreateTest, DemoCarIsBuiltDisabledWithItsObjects)
{
    // Bodies are compared as a difference, so the test does not depend on what the world already
    // holds. For the demo that is 1 + 4 + 12 = 17, plus the part bodies.
    const int before = WorldBodies(1);
    int id = -1;
    ASSERT_EQ(CreateDemo(&id), 0);
    EXPECT_EQ(id, 1);
    LocalCar* car = PhyWorldFindCarLocal(id);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->running, 0);
    EXPECT_EQ(car->timerReport, 1);
    // Chassis, four wheels, and a spindle and two arms at each corner (the
    // breakable parts bring bodies of their own).
    int partBodies = 0;
    // The comparison adds 1 for a part that has a body of its own and 0 for one that has none.
    for (int p = 0; p < car->parts.count; p++)
        partBodies += car->parts.parts[p].detachedBody != nullptr;
    EXPECT_EQ(WorldBodies(1) - before, 1 + 4 + 4 * 3 + partBodies);
    EXPECT_EQ(dBodyIsEnabled(car->chassisBody), 0);
    EXPECT_EQ(dGeomIsEnabled(reinterpret_cast<dGeomID>(car->space)), 0);
    // The wake is a member of the car and already heads the world's list although it is inactive,
    // so a car must be unlinked before its memory goes.
    EXPECT_EQ(car->wake.active, 0);
    EXPECT_EQ(PhyWorldGet(1)->wakes, &car->wake);

    // 768 is 256 + 512, the categories of the chassis geoms and of the wheels checked below. The
    // collide bits of chassis and wheels differ only in the lowest bit, 3843 against 3842.
    EXPECT_EQ(Category(car->space), 768u);
    EXPECT_EQ(Collide(car->space), 3843u);
    const auto* tag = static_cast<const GeomTag*>(dGeomGetData(reinterpret_cast<dGeomID>(car->space)));
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->tagClass, 256);
    EXPECT_EQ(tag->owner, car);
    EXPECT_EQ(tag->subIndex, 0);
    ASSERT_GT(car->chassisColl.geomCount, 0);
    for (int g = 0; g < car->chassisColl.geomCount; g++) {
        EXPECT_EQ(Category(car->chassisColl.geoms[g]), 256u);
        EXPECT_EQ(Collide(car->chassisColl.geoms[g]), 3843u);
        EXPECT_EQ(dGeomGetBody(car->chassisColl.geoms[g]), car->chassisBody);
    }

    float weights[VEH_PROBES];
    VehProbeWeights(weights);
    // Wheels are numbered by axle, then side: wheel 3 is axle 3 / 2 = 1, side 3 % 2 = 1.
    for (int w = 0; w < 4; w++) {
        const CarWheel& wheel = car->wheels[w];
        ASSERT_NE(wheel.body, nullptr);
        EXPECT_EQ(dJointGetType(wheel.joint), dJointTypeHinge) << w;
        EXPECT_EQ(dJointGetBody(wheel.joint, 1), wheel.body);
        // The order of the bodies matters as well as the pair, since ODE measures a hinge's angle
        // and rate between the first and the second body.
        EXPECT_EQ(dJointGetBody(wheel.joint, 0), car->axles[w / 2].sides[w % 2].spindle);
        EXPECT_GT(wheel.tyre.radius, 0.2f);
        for (int p = 0; p < VEH_PROBES; p++)
            EXPECT_FLOAT_EQ(wheel.probeWeight[p], weights[p]);
        ASSERT_NE(wheel.space, nullptr);
        EXPECT_EQ(Category(wheel.space), 512u);
        EXPECT_EQ(Collide(wheel.space), 3842u);
        const auto* wt = static_cast<const GeomTag*>(dGeomGetData(reinterpret_cast<dGeomID>(wheel.space)));
        EXPECT_EQ(wt->tagClass, 512);
        EXPECT_EQ(wt->subIndex, w);
        EXPECT_EQ(dSpaceGetNumGeoms(wheel.space), CAR_TREAD_BOXES);
        for (dGeomID t : wheel.treads) {
            EXPECT_EQ(Category(t), 512u);
            EXPECT_EQ(Collide(t), 3842u);
            EXPECT_EQ(dGeomGetBody(t), wheel.body);
        }
    }
    // The demo has two axles, so wheel 4 would belong to a third one and must stay empty.
    EXPECT_EQ(car->wheels[4].body, nullptr);
    EXPECT_EQ(car->wheels[4].probeWeight[7], 0.0f);
    for (const CarAxle& axle : car->axles) {
        // The axle array is longer than the demo's two axles, and the joint queries below need
        // joints that exist.
        if (&axle - car->axles >= 2)
            break;
        for (const CarAxleSide& sd : axle.sides) {
            EXPECT_EQ(dJointGetType(sd.lowerHinge), dJointTypeHinge);
            EXPECT_EQ(dJointGetType(sd.lowerBall), dJointTypeBall);
            EXPECT_EQ(dJointGetType(sd.upperJoint), dJointTypeHinge);
            EXPECT_EQ(dJointGetType(sd.upperLink), dJointTypeBall);
            // A double ball joint keeps two anchor points at a fixed distance, so it stands in for
            // a rigid rod without a body of its own.
            EXPECT_EQ(dJointGetType(sd.tieRod), dJointTypeDBall);
            EXPECT_EQ(dJointGetBody(sd.lowerHinge, 0), car->chassisBody);
            EXPECT_EQ(dJointGetBody(sd.lowerHinge, 1), sd.lowerArm);
            EXPECT_EQ(dJointGetBody(sd.upperLink, 0), sd.upperArm);
            EXPECT_EQ(dJointGetBody(sd.upperLink, 1), sd.spindle);
            EXPECT_EQ(dJointGetBody(sd.tieRod, 0), sd.spindle);
            EXPECT_EQ(dJointGetBody(sd.tieRod, 1), car->chassisBody);
        }
    }
    // A freshly created car does not move.
    const dReal* p = dBodyGetPosition(car->wheels[0].body);
    // ODE returns a pointer to the body's live position, so the height is copied before the world
    // is stepped.
    const float y = static_cast<float>(p[1]);
    PhyWorldStep(1, 100);
    // Exact equality is right here: a disabled body is not integrated, so not even rounding may
    // change its height.
    EXPECT_EQ(static_cast<float>(dBodyGetPosition(car->wheels[0].body)[1]), y);
}

// The wheel joint of each axle kind and what joins it.
struct AxleCase {
    const char* file;
    int axles;
    // Used as a flag for the whole car: when it is not 0, no wheel may have a space or tread
    // boxes.
    int closedWheels;
    int bodies;        // all of the car's bodies
    int wheelJoint[3]; // dJointType per axle
    // A positive number is checked exactly; with -1 or 0 only the comparison with the geometry's
    // own linkage count applies, and only on beam axles.
    int linkJoints[3]; // beam axles: double balls, linkages and shocks
};

TEST_F(CarCreateTest, FixtureCarsGetTheBodiesAndJointsOfTheirAxleKinds)
{
    // The body sums start with the chassis and the wheels. A beam axle adds one body and a strut
    // axle three per side, while a solid axle adds none: the strut car has 1 + 6 + 6 + 6 = 19.
    const AxleCase cases[] = {
        // Beam axles: front steered by a drag link (hinge-2), rear unsteered.
        {"pitman.cfg", 2, 0, 1 + 4 + 2, {dJointTypeHinge2, dJointTypeHinge, 0}, {3 + 2, 4 + 2, 0}},
        // Beam axles steered by links, front by the steering, rear by the rear steer.
        {"pistons.cfg", 2, 0, 1 + 4 + 2, {dJointTypeHinge2, dJointTypeHinge2, 0}, {-1, -1, 0}},
        // Steered struts (hinges), a steered solid axle (hinge-2 on the chassis), unsteered struts.
        {"strut.cfg", 3, 1, 1 + 6 + 2 * 3 + 2 * 3, {dJointTypeHinge, dJointTypeHinge2, dJointTypeHinge}, {0, 0, 0}},
    };
    CarWriteMassedFixtures();
    for (const AxleCase& c : cases) {
        SCOPED_TRACE(c.file);
        // Cars of earlier cases stay in the world, so the count is taken anew for each case.
        const int before = WorldBodies(1);
        int id = 0;
        ASSERT_EQ(CreateFixture(&id, "", c.file), 0);
        LocalCar* car = PhyWorldFindCarLocal(id);
        ASSERT_NE(car, nullptr);
        int partBodies = 0;
        for (int p = 0; p < car->parts.count; p++)
            partBodies += car->parts.parts[p].detachedBody != nullptr;
        EXPECT_EQ(WorldBodies(1) - before, c.bodies + partBodies);
        for (int a = 0; a < c.axles; a++) {
            const CarAxle& axle = car->axles[a];
            const int kind = car->geometry.axles[a].kind;
            for (int i = 0; i < 2; i++) {
                const CarWheel& w = car->wheels[2 * a + i];
                EXPECT_EQ(dJointGetType(w.joint), c.wheelJoint[a]) << a;
                // The wheel hangs on whatever body carries it: the beam, the chassis itself for a
                // solid axle, or else the spindle of its side.
                dBodyID parent = kind == CAR_SUSP_BEAM    ? axle.beam
                                 : kind == CAR_SUSP_SOLID ? car->chassisBody
                                                          : axle.sides[i].spindle;
                EXPECT_EQ(dJointGetBody(w.joint, 0), parent);
                EXPECT_EQ(w.space != nullptr, !c.closedWheels);
                EXPECT_EQ(w.treads[0] != nullptr, !c.closedWheels);
            }
            if (kind == CAR_SUSP_BEAM) {
                // Unused joint slots are null and are skipped. Each linkage gives one double ball
                // and each side's shock another, so the front of pitman.cfg with 3 linkages has 3
                // + 2 = 5.
                int dballs = 0;
                for (dJointID j : axle.linkJoints)
                    dballs += j && dJointGetType(j) == dJointTypeDBall;
                for (dJointID j : axle.shockJoints)
                    dballs += j && dJointGetType(j) == dJointTypeDBall && dJointGetBody(j, 1) == car->chassisBody;
                EXPECT_EQ(dballs, car->geometry.axles[a].linkageCount + 2);
                if (c.linkJoints[a] > 0) {
                    EXPECT_EQ(dballs, c.linkJoints[a]);
                }
            }
            // A strut uses the same two fields as the demo's upper arm, but with other joints: a
            // ball on the chassis at the top, and a slider below it along which the strut
            // telescopes.
            if (kind == CAR_SUSP_MACPHERSON) {
                for (const CarAxleSide& sd : axle.sides) {
                    EXPECT_EQ(dJointGetType(sd.upperJoint), dJointTypeBall);
                    EXPECT_EQ(dJointGetBody(sd.upperJoint, 0), car->chassisBody);
                    EXPECT_EQ(dJointGetType(sd.upperLink), dJointTypeSlider);
                    EXPECT_EQ(dJointGetBody(sd.upperLink, 0), sd.upperArm);
                }
            }
            if (kind == CAR_SUSP_SOLID) {
                EXPECT_EQ(axle.beam, nullptr);
                EXPECT_EQ(axle.sides[0].spindle, nullptr);
            }
        }
    }
}

TEST_F(CarCreateTest, OneAxleCarHasTwoWheels)
{
    CarWriteMassedFixtures();
    EditFile("pistons_geom.cfg", "num_axles = 2", "num_axles = 1");
    int id = 0;
    ASSERT_EQ(CreateFixture(&id, "", "pistons.cfg"), 0);
    LocalCar* car = PhyWorldFindCarLocal(id);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->geometry.axleCount, 1);
    // Runs over the whole wheel array, so that a wheel built for the dropped second axle, or left
    // half filled, is found.
    for (int w = 0; w < CAR_MAX_WHEELS; w++) {
        SCOPED_TRACE(w);
        EXPECT_EQ(car->wheels[w].body != nullptr, w < 2);
        EXPECT_EQ(car->wheels[w].tyre.radius > 0.0f, w < 2);
        EXPECT_EQ(car->wheels[w].probeWeight[7] > 0.0f, w < 2);
    }
    EXPECT_EQ(car->axles[1].beam, nullptr);
}

TEST_F(CarCreateTest, EveryRefusalLeavesNothing)
{
    // Only the last refusal loads this edited copy; the other cases and the allocation loop use
    // the original demo.
    CopyWithEdits(kDemo, kDemoFiles, "demo2000.cfg", {{"SpindleMass = 5.0", "SpindleMass = 0"}});
    const int bodies = WorldBodies(1);
    const std::string data = kDemo + "demo2000.cfg", tyres = kDemo + "tyres/tyresets.cfg";
    struct Refusal {
        const char* what;
        int world;
        std::string data;
        std::string tyres;
        const char* expected;
    } refusals[] = {
        {"world 0", 0, data, tyres, nullptr},
        {"world 4", 4, data, tyres, nullptr},
        {"no data file", 1, "missing.cfg", tyres, nullptr},
        {"no tyre file", 1, data, "missing.cfg", nullptr},
        {"another id", 1, data, tyres, "demo2001"},
        {"a spindle without mass", 1, "demo2000.cfg", "tyres/tyresets.cfg", nullptr},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        // Starting from -1 shows that a refusal writes 0 to the id rather than leaving it alone.
        int id = -1;
        EXPECT_EQ(CarCreate(&id, r.world, r.data.c_str(), r.tyres.c_str(), r.expected, 0, 0), 1);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(WorldCars(1), 0);
        EXPECT_EQ(WorldBodies(1), bodies);
        EXPECT_EQ(PhyWorldGet(1)->wakes, nullptr);
    }
    // Memory running out at any allocation of the creation.
    int n = 0;
    // Each round lets one more allocation succeed than the round before, until the creation gets
    // through. That way every allocation on its path is the failing one once, and each failure
    // must undo all that was built before it.
    for (;; n++) {
        MemFailAfter(n);
        int id = -1;
        const int rc = CreateDemo(&id);
        // The limit is lifted before the checks, so that they and gtest itself can allocate again.
        MemFailAfter(-1);
        if (rc == 0)
            break;
        ASSERT_EQ(id, 0);
        ASSERT_EQ(WorldCars(1), 0) << n;
        ASSERT_EQ(WorldBodies(1), bodies) << n;
    }
    // Guards against a loop that proves nothing: if the limit had no effect, the first round would
    // succeed and n would be 0.
    EXPECT_GT(n, 2);
}

// ---- full droop and the generated curves ------------------------------------------

// The floor's height past its design height with the tyre on the ground, as
// the search measures it: the wheel centre's distance from the line through
// the floor's front and rear middles.
float SideHeight(const LocalCar* car, int a, int side, const Vec3& centre)
{
    // Left and right corners are averaged and x is dropped, so the measurement takes place in the
    // car's side view. The front and rear middles must not coincide, or the length divided by
    // below is 0.
    const CarGeometry& g = car->geometry;
    const Vec3 f = {0.0f, (g.bottomFrontLeft[1] + g.bottomFrontRight[1]) * 0.5f,
                    (g.bottomFrontLeft[2] + g.bottomFrontRight[2]) * 0.5f};
    const Vec3 r = {0.0f, (g.bottomRearLeft[1] + g.bottomRearRight[1]) * 0.5f,
                    (g.bottomRearLeft[2] + g.bottomRearRight[2]) * 0.5f};
    const float dy = r.y - f.y, dz = r.z - f.z, len = std::sqrt(dy * dy + dz * dz);
    // The cross product over the line's length is the perpendicular distance. For a level floor at
    // y 0.1 running from z 1 to z -1, a centre at y 0.3 gives |0.2 * -2| / 2 = 0.2.
    const float dist = std::fabs((centre.y - f.y) * dz - (centre.z - f.z) * dy) / len;
    // The ground is one radius below the wheel centre and the floor is dist below it, so radius -
    // dist is the floor's height. With radius 0.3, dist 0.2 and a design height of 0.06 the result
    // is 0.04.
    return car->wheels[2 * a + side].tyre.radius - dist - car->axles[a].sides[side].motionRatioRefHeight;
}

// Wheel centre of side at travel (both sides alike) from the solver itself.
Vec3 SolvedCentre(LocalCar* car, int a, int side, float travel)
{
    CarAxleLinkage block = {};
    // Both sides get the same travel but each its own spindle length, found through the side's
    // index in the block.
    for (CarSideLinkage& s : block.sides) {
        s.travel = travel;
        s.spindleLength = car->axles[a].sides[&s - block.sides].spindleLength;
    }
    // With an identity chassis pose the solved centre comes out in the car's own coordinates, the
    // same ones as the floor points in SideHeight.
    Mat4 identity;
    Mat4Identity(&identity);
    CarSolveAxleLinkage(car, a, &identity, &block);
    const Mat4& w = block.sides[side].wheel;
    // The matrix is stored by rows, so the position is the last element of each of the first
    // three.
    return {w.m[3], w.m[7], w.m[11]};
}

TEST_F(CarCreateTest, DemoCarFullDroopAndRatioCurvesFollowTheSolver)
{
    int handle = 0;
    // A standalone car is reached through its own handle, not through a world, and the test has to
    // free it.
    ASSERT_EQ(CarStandaloneLoad(&handle, (kDemo + "demo2000.cfg").c_str(), (kDemo + "tyres/tyresets.cfg").c_str()), 0);
    LocalCar* car = CarStandaloneFind(handle);
    ASSERT_NE(car, nullptr);
    for (int a = 0; a < 2; a++) {
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(testing::Message() << "axle " << a << " side " << i);
            const CarAxleSide& sd = car->axles[a].sides[i];
            const float last = sd.motionRatio.points[sd.motionRatio.count - 1].x;
            const float droop = sd.droopTravel;
            // The bounds exclude both special results of the search, 0 for an empty curve and 1
            // for a search that ran to its cap.
            ASSERT_GT(droop, 0.0f);
            ASSERT_LT(droop, 0.5f);
            // Full droop is the first millimetre at which the floor stands
            // as high as the curve's last abscissa.
            EXPECT_GE(SideHeight(car, a, i, SolvedCentre(car, a, i, droop)), last);
            EXPECT_LT(SideHeight(car, a, i, SolvedCentre(car, a, i, droop - 0.001f)), last);
            ASSERT_EQ(sd.ratioGen.count, CAR_RATIO_POINTS);
            EXPECT_EQ(sd.ratioGen.flags, CURVE_CUBIC | CURVE_EXTRAPOLATE);
            for (int l = 1; l <= CAR_RATIO_POINTS; l++) {
                // The points divide the droop travel evenly. With a droop of 0.1, l = 5 covers
                // travel 0.020 to 0.025 and is stored in point 4 at x = 0.25.
                const float t1 = droop * l / 20.0f, t0 = droop * (l - 1) / 20.0f;
                const Vec3 c1 = SolvedCentre(car, a, i, t1), c0 = SolvedCentre(car, a, i, t0);
                float r = 0.0f;
                VehCurveEval(&sd.motionRatio, SideHeight(car, a, i, c1), &r);
                // The wheel's drop per unit of travel is divided by the design ratio at the
                // interval's far end. A drop of 0.004 over 0.005 is 0.8, and with r = 0.6 the
                // point is about 1.333.
                const float expected = (c0.y - c1.y) / (t1 - t0) / r;
                EXPECT_FLOAT_EQ(sd.ratioGen.points[l - 1].x, l / 20.0f);
                // The relative part of the tolerance allows for differences of nearly equal
                // floats; the small constant keeps it usable when the expected ratio is close to
                // 0.
                EXPECT_NEAR(sd.ratioGen.points[l - 1].y, expected, 1e-3f * std::fabs(expected) + 1e-4f) << l;
            }
        }
    }
    EXPECT_EQ(CarStandaloneFree(handle), 0);
    EXPECT_EQ(CarStandaloneFind(handle), nullptr);
}

TEST_F(CarCreateTest, DroopSearchStopsAtItsCapAndSkipsEmptyCurves)
{
    // The left front curve reaches out of range: that side stops a metre out.
    CopyWithEdits(kDemo, kDemoFiles, "demo2000.cfg", {{"point4 = 80, 0.58", "point4 = 5000, 0.58"}});
    int handle = 0;
    ASSERT_EQ(CarStandaloneLoad(&handle, "demo2000.cfg", "tyres/tyresets.cfg"), 0);
    const LocalCar* car = CarStandaloneFind(handle);
    EXPECT_FLOAT_EQ(car->axles[0].sides[0].droopTravel, 1.0f);
    // The right side keeps its own curve and an ordinary droop, which shows that the search runs
    // for each side separately.
    EXPECT_GT(car->axles[0].sides[1].droopTravel, 0.0f);
    EXPECT_LT(car->axles[0].sides[1].droopTravel, 0.5f);
    // Points spread over a whole metre of travel ask the solver for positions far beyond normal
    // droop, and the ratios must still be finite there.
    for (const CurvePoint& p : std::vector<CurvePoint>(car->axles[0].sides[0].ratioGen.points,
                                                       car->axles[0].sides[0].ratioGen.points + CAR_RATIO_POINTS))
        EXPECT_TRUE(std::isfinite(p.y));
    EXPECT_EQ(CarStandaloneFree(handle), 0);

    // Empty curves: the strut car's front right and both rear sides.
    ASSERT_EQ(CarStandaloneLoad(&handle, (kFixtures + "strut.cfg").c_str(), (kFixtures + "tyres.cfg").c_str()), 0);
    // The pointer is fetched again because the car it pointed to has been freed.
    car = CarStandaloneFind(handle);
    ASSERT_GT(car->axles[0].sides[0].motionRatio.count, 0);
    ASSERT_EQ(car->axles[0].sides[1].motionRatio.count, 0);
    EXPECT_EQ(car->axles[0].sides[1].droopTravel, 0.0f);
    // Axle 0 is checked on both sides although its left side has a curve: one empty side is enough
    // to give the whole axle the single point (0, 1), a constant ratio of 1.
    for (int a : {0, 2}) {
        for (const CarAxleSide& sd : car->axles[a].sides) {
            ASSERT_EQ(sd.ratioGen.count, 1);
            EXPECT_EQ(sd.ratioGen.points[0].x, 0.0f);
            EXPECT_EQ(sd.ratioGen.points[0].y, 1.0f);
        }
    }
    EXPECT_EQ(CarStandaloneFree(handle), 0);
}

} // namespace
