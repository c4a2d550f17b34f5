// Creating local bikes in a physics world: the demo bike as shipped, a small
// fixture bike for the kinds and the refusals, collide modes, disabling, and
// destruction in every order and at every failure, leaving nothing behind.
#include "engine/bike/bike_create.h"

#include "engine/bike/bike_motion.h"
#include "engine/bike/remote_bike.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_contact.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "tests/engine/bike/bike_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Builds bikes in physics worlds from data files, checks the bodies, joints, geoms and tags that
// result, and destroys them again. BikeWorldTest works on the demo bike through CreateDemo, while
// BikeCreateFileTest keeps a small bike as editable lines, which a test changes before Create
// writes and loads them. Both fixtures start the physics in SetUp and shut it down in TearDown. To
// show that a refusal or a destroy left nothing, the tests look at the vehicle handles, the
// world's list of wakes and the geoms in its space.
const std::string kData = std::string(MORVALE_SOURCE_DIR "/data/");

int CreateDemo(int* id, int world = 1, const char* expectedId = "demo1000",
               const std::string& rider = "rider/racer.cfg")
{
    // The path strings are temporaries that die at the end of this statement, so the bike may not
    // keep pointers to them.
    return BikeCreate(id, world, (kData + "bikes/demo1000/demo1000.cfg").c_str(),
                      (kData + "tyres/demo_slicks/demo_slicks.cfg").c_str(), expectedId,
                      rider.empty() ? nullptr : (kData + rider).c_str(), 1, 0, 1);
}

// Every body of the bike, the missing ones left out.
std::vector<dBodyID> Bodies(const LocalBike* b)
{
    std::vector<dBodyID> out;
    // A fork and a swingarm bring the count to seven; a rigid front and a hardtail have null
    // bodies here and leave five.
    for (dBodyID body : {b->chassis.body, b->steering.body, b->frontSuspension.body, b->rearSuspension.body,
                         b->wheels[0].body, b->wheels[1].body, b->rider.body}) {
        if (body)
            out.push_back(body);
    }
    return out;
}

// Counts forwards and checks each back link on the way, so a wake unlinked on one side only is
// noticed. The first wake must have a null prev.
int WakeCount(const PhysWorld* w)
{
    int n = 0;
    const BikeWake* prev = nullptr;
    for (const BikeWake* k = w->wakes; k; k = k->next) {
        EXPECT_EQ(k->prev, prev);
        prev = k;
        n++;
    }
    return n;
}

// A world with the bike model registered as the engine's start-up does.
class BikeWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The worlds must exist and the bike model must be registered before a test creates a
        // bike.
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        BikeRegisterModel();
    }
    void TearDown() override
    {
        // A test stopped by a failed assertion may leave the allocation failure armed; it is
        // turned off before the shutdown.
        MemFailAfter(-1);
        PhyShutdown();
    }
};

TEST_F(BikeWorldTest, DemoBikeIsCreatedDisabledAndStaysStill)
{
    int id = -1;
    ASSERT_EQ(CreateDemo(&id), 0);
    // Ids start at 1, which leaves 0 free to mean no bike.
    EXPECT_EQ(id, 1);
    LocalBike* b = PhyWorldFindBikeLocal(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->running, 0);
    EXPECT_EQ(b->timerReport, 1);
    EXPECT_EQ(b->tyreSetsLimited, 1);
    EXPECT_FLOAT_EQ(b->rider.bodyMass, 78.0);
    EXPECT_FLOAT_EQ(b->rider.detachBlend, 0.5f);
    EXPECT_FLOAT_EQ(b->rider.bodyLength, 0.62f);
    // The current tyre is a pointer into the wheel's own array, not a copy, so it holds only as
    // long as that array stays in place.
    EXPECT_EQ(b->wheels[0].tyre, &b->wheels[0].tyres[b->wheels[0].currentTyre]);
    // The full-power map peaks at 147 kW near 13000 rpm; the rain map below it.
    EXPECT_NEAR(b->engine.maps[0].peakPower, 147.0f, 2.0f);
    EXPECT_GT(b->engine.maps[1].peakPower, 0.0f);
    EXPECT_LT(b->engine.maps[1].peakPower, b->engine.maps[0].peakPower);

    // A telescopic fork and a classic swingarm: all seven bodies.
    const std::vector<dBodyID> bodies = Bodies(b);
    ASSERT_EQ(bodies.size(), 7u);
    for (dBodyID body : bodies)
        EXPECT_FALSE(dBodyIsEnabled(body));
    // In ODE a space is itself a geom, hence the cast. Disabling the bike's space takes everything
    // inside it out of collision.
    EXPECT_FALSE(dGeomIsEnabled(reinterpret_cast<dGeomID>(b->space)));
    // Each wheel hangs on its suspension part, not on the chassis, when that part exists.
    EXPECT_EQ(dJointGetBody(b->wheels[0].hinge, 0), b->frontSuspension.body);
    EXPECT_EQ(dJointGetBody(b->wheels[1].hinge, 0), b->rearSuspension.body);
    EXPECT_EQ(dJointGetType(b->frontSuspension.joint), dJointTypeSlider);
    EXPECT_EQ(PhyGeomTag(b->wheels[1].geom), &b->wheels[1].tag);
    EXPECT_EQ(b->wheels[1].tag.tagClass, GEOM_BIKE_WHEEL);
    EXPECT_EQ(b->wheels[1].tag.subIndex, 1);
    EXPECT_EQ(dGeomGetCategoryBits(reinterpret_cast<dGeomID>(b->space)), 0x300u);

    // The demo front tyre: 0.300 m radius, a 62 mm crown over 58 degrees.
    dReal radius = 0, length = 0;
    dGeomCylinderGetParams(b->wheels[0].geom, &radius, &length);
    const double w = 58.0 * 3.141592654 / 180.0;
    // The wheel cylinder reaches only to the edge of the crown arc: cos 58 is 0.530, so 0.029 m
    // comes off and the radius is about 0.271 m. The length is the chord of the arc, about 0.105
    // m.
    EXPECT_NEAR(radius, 0.300 - (1.0 - std::cos(w)) * 0.062, 1e-6);
    EXPECT_NEAR(length, 2.0 * 0.062 * std::sin(w), 1e-6);

    // A remote bike asks for the solver every step; the disabled bike takes
    // no part and makes no contact.
    int remote = 0;
    ASSERT_NE(PhyWorldAddBikeRemote(&remote, 1), nullptr);
    std::vector<Vec3> before;
    for (dBodyID body : bodies) {
        // ODE returns a pointer into the live body, so the numbers are copied out before the step.
        const dReal* p = dBodyGetPosition(body);
        before.push_back(Vec3{p[0], p[1], p[2]});
    }
    PhyWorldStep(1, 400);
    for (size_t i = 0; i < bodies.size(); i++) {
        const dReal* p = dBodyGetPosition(bodies[i]);
        // Exact comparison is right here: a disabled body is not integrated, so not even a
        // rounding error may appear.
        EXPECT_EQ(p[0], before[i].x);
        EXPECT_EQ(p[1], before[i].y);
        EXPECT_EQ(p[2], before[i].z);
    }
    for (const ContactSummary& cs : PhyWorldGet(1)->contacts)
        EXPECT_EQ(cs.tag1, nullptr);
    EXPECT_EQ(BikeDestroy(id), 0);
    // The handle is dead after the first destroy, so a second one is refused.
    EXPECT_EQ(BikeDestroy(id), 1);
}

TEST_F(BikeWorldTest, ContactSampleWeightsSumToOneAndAreSymmetric)
{
    int id = 0;
    ASSERT_EQ(CreateDemo(&id), 0);
    const BikeWheel& wheel = PhyWorldFindBikeLocal(id)->wheels[1];
    double sum = 0.0;
    for (const ContactSample& s : wheel.samples)
        sum += s.weight;
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // Samples 0 to 14 mirror each other around number 7, the centre.
    for (int i = 0; i < 15; i++)
        EXPECT_FLOAT_EQ(wheel.samples[i].weight, wheel.samples[14 - i].weight) << i;
    // The centre sample weighs most; along the tyre the weights fall off faster
    // than across it.
    for (int i = 0; i < 15; i++)
        EXPECT_LE(wheel.samples[i].weight, wheel.samples[7].weight);
    // The samples form a grid of five across and three along, weighted by a Gaussian in each
    // direction. Across, the steps lie at 1 and 2 deviations, exp(-0.5) and exp(-2); along, at
    // 1.5, exp(-1.125). The sums are 2.484 and 1.649, so the centre gets 1 / 4.096, about 0.244.
    EXPECT_NEAR(wheel.samples[7].weight,
                1.0 / ((1 + 2 * std::exp(-0.5) + 2 * std::exp(-2.0)) * (1 + 2 * std::exp(-1.125))), 1e-6);
}

TEST_F(BikeWorldTest, CollideModeSwitchesEveryPartBothWays)
{
    int id = 0;
    ASSERT_EQ(CreateDemo(&id), 0);
    const LocalBike* b = PhyWorldFindBikeLocal(id);
    // Captures b by reference, so the same check serves the second bike once b points to it.
    auto expectBits = [&](unsigned parts, unsigned wheels) {
        EXPECT_EQ(dGeomGetCollideBits(reinterpret_cast<dGeomID>(b->space)), parts);
        for (const CollisionSet* set : {&b->chassis.collision, &b->steering.collision, &b->frontSuspension.collision,
                                        &b->rearSuspension.collision}) {
            for (int g = 0; g < set->geomCount; g++)
                EXPECT_EQ(dGeomGetCollideBits(set->geoms[g]), parts);
        }
        for (dSpaceID s : {b->chassis.space, b->steering.space, b->frontSuspension.space, b->rearSuspension.space})
            EXPECT_EQ(dGeomGetCollideBits(reinterpret_cast<dGeomID>(s)), parts);
        for (const BikeWheel& w : b->wheels) {
            EXPECT_EQ(dGeomGetCollideBits(reinterpret_cast<dGeomID>(w.space)), wheels);
            EXPECT_EQ(dGeomGetCollideBits(w.geom), wheels);
        }
    };
    // Mode 1 clears the bits 0xC00 on every part, and mode 0 brings them back. In both modes the
    // wheels differ from the other parts by lacking bit 0x1.
    expectBits(0xF03, 0xF02);
    ASSERT_EQ(PhyWorldSetCollideMode(1, 1), 0);
    expectBits(0x303, 0x302);
    ASSERT_EQ(PhyWorldSetCollideMode(1, 0), 0);
    expectBits(0xF03, 0xF02);

    // A bike created in a world already in mode 1 starts with its bits.
    ASSERT_EQ(PhyWorldSetCollideMode(2, 1), 0);
    int second = 0;
    // Creation has to read the world's current mode, since no mode switch follows that would
    // correct the bits.
    ASSERT_EQ(CreateDemo(&second, 2), 0);
    b = PhyWorldFindBikeLocal(second);
    expectBits(0x303, 0x302);
}

TEST_F(BikeWorldTest, RefusalsLeaveNothingBehind)
{
    // Worlds run from 1 to 3, so 0 and 4 are the nearest numbers outside. The last case names a
    // world that exists and fails on the id alone.
    const struct {
        const char* what;
        int world;
        const char* expectedId;
    } cases[] = {{"world 0", 0, nullptr}, {"world 4", 4, nullptr}, {"another id", 1, "demo1001"}};
    for (const auto& c : cases) {
        // Starts at -1 so that the 0 checked below must have been written by the refusal.
        int id = -1;
        EXPECT_EQ(CreateDemo(&id, c.world, c.expectedId), 1) << c.what;
        EXPECT_EQ(id, 0) << c.what;
        EXPECT_EQ(HndCount(PhyWorldGet(1)->vehicles[VEH_BIKE_LOCAL]), 0) << c.what;
        EXPECT_EQ(PhyWorldGet(1)->wakes, nullptr) << c.what;
        EXPECT_EQ(dSpaceGetNumGeoms(PhyWorldGet(1)->space), 0) << c.what;
    }
    int id = 0;
    EXPECT_EQ(BikeCreate(&id, 1, "no/such.cfg", "no/list.cfg", nullptr, nullptr, 0, 0, 0), 1);
    // The id the refusals did not keep is the first one handed out; the id
    // compares without case.
    ASSERT_EQ(CreateDemo(&id, 1, "DEMO1000"), 0);
    EXPECT_EQ(id, 1);
}

TEST_F(BikeWorldTest, MissingRiderFileGivesTheKindsDefaults)
{
    int id = 0;
    ASSERT_EQ(CreateDemo(&id, 3, "demo1000", "rider/none.cfg"), 0);
    const LocalBike* b = PhyWorldFindBikeLocal(id);
    // 75 is the default; the demo rider's own file gives 78, so the two cannot be confused.
    EXPECT_EQ(b->rider.bodyMass, 75.0);
    EXPECT_EQ(b->rider.detachBlend, 1.0f);
    EXPECT_EQ(b->rider.fallRef.y, 0.0f);
    EXPECT_EQ(b->rider.params.leanSpeed, 10.0f);
    EXPECT_FLOAT_EQ(b->rider.bodyBox.y, 1.0f);
    ASSERT_NE(b->rider.body, nullptr);
    dMass m;
    // Asks ODE itself, to show that the default mass reached the simulated body and not only the
    // bike's settings.
    dBodyGetMass(b->rider.body, &m);
    EXPECT_FLOAT_EQ(m.mass, 75.0f);
}

TEST_F(BikeWorldTest, WakesStayLinkedWhateverOrderBikesGo)
{
    // Together these orders remove the head, the tail and wakes from the middle of the list.
    const std::vector<std::vector<int>> orders = {{1, 2, 3, 4}, {4, 3, 2, 1}, {2, 4, 1, 3}, {3, 1, 4, 2}};
    for (const auto& order : orders) {
        for (int i = 0; i < 4; i++) {
            int id = 0;
            ASSERT_EQ(CreateDemo(&id), 0);
            // The ids begin at 1 again for each order, which holds only if the round before gave
            // all four back.
            ASSERT_EQ(id, i + 1);
        }
        const PhysWorld* w = PhyWorldGet(1);
        EXPECT_EQ(w->wakes, &PhyWorldFindBikeLocal(4)->wake); // newest first
        for (size_t k = 0; k < order.size(); k++) {
            ASSERT_EQ(BikeDestroy(order[k]), 0);
            // After the first of four destroys k is 0 and three wakes must remain.
            EXPECT_EQ(WakeCount(w), static_cast<int>(order.size() - k - 1));
        }
        EXPECT_EQ(w->wakes, nullptr);
        EXPECT_EQ(dSpaceGetNumGeoms(w->space), 0);
    }
}

TEST_F(BikeWorldTest, HundredRoundsAndBikesLeftAtShutdownLeakNothing)
{
    for (int round = 0; round < 100; round++) {
        int id = 0;
        // The rounds go through worlds 1, 2 and 3 in turn.
        ASSERT_EQ(CreateDemo(&id, 1 + round % 3), 0);
        // Getting id 1 in each round shows that the destroy before it released the handle.
        ASSERT_EQ(id, 1);
        ASSERT_EQ(BikeSetRiderAnimation(id, round % 5, round % 4, 160), 0);
        ASSERT_EQ(BikeDestroy(id), 0);
    }
    // Left for the shutdown: two bikes with their curve arrays and rings.
    int a = 0, b = 0;
    ASSERT_EQ(CreateDemo(&a, 1), 0);
    ASSERT_EQ(CreateDemo(&b, 2), 0);
    ASSERT_EQ(BikeSetRiderAnimation(a, 0, 0, 160), 0);
    ASSERT_EQ(BikeSetRiderAnimation(b, 4, 2, 2000), 0);
}

TEST_F(BikeWorldTest, AllocationFailureAtEachStepLeavesNothing)
{
    int failures = 0;
    for (int n = 0; n < 1000; n++) {
        // Each round lets one more allocation through before the failure, so the failure moves
        // step by step through the whole creation until one round succeeds and ends the loop.
        MemFailAfter(n);
        int id = -1;
        const int result = CreateDemo(&id);
        // Turned off at once, so that the destroy and the checks below do not run into the failure
        // themselves.
        MemFailAfter(-1);
        if (result == 0) {
            EXPECT_EQ(id, 1);
            EXPECT_EQ(BikeDestroy(id), 0);
            break;
        }
        failures++;
        EXPECT_EQ(id, 0) << n;
        for (int w = 1; w <= 3; w++) {
            EXPECT_EQ(HndCount(PhyWorldGet(w)->vehicles[VEH_BIKE_LOCAL]), 0) << n;
            EXPECT_EQ(PhyWorldGet(w)->wakes, nullptr) << n;
            EXPECT_EQ(dSpaceGetNumGeoms(PhyWorldGet(w)->space), 0) << n;
        }
        EXPECT_EQ(PhyWorldFindBikeLocal(1), nullptr) << n;
    }
    // If the failure setting had no effect, the first round would succeed and the test would prove
    // nothing; this catches that.
    EXPECT_GT(failures, 2);
}

// The fixture bike of the data tests made buildable: masses, inertias and
// tyre dimensions.
class BikeCreateFileTest : public BikeFileTest {
protected:
    void SetUp() override
    {
        // The base class goes first because it fills the line lists that are extended below.
        BikeFileTest::SetUp();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        // Prepended lines go ahead of those already there, and the tests rely on the first of two
        // equal keys winning. A test can therefore override these values by prepending its own.
        CfgPrepend(data, {"Chassis/Mass = 150", "Chassis/Inertia = 15, 14, 5", "Steer/Mass = 10",
                          "Steer/InertiaBox = 0.5, 0.3, 0.2", "Front_Suspension/Mass = 8",
                          "Front_Suspension/InertiaBox = 0.2, 0.4, 0.1", "Rear_Suspension/Mass = 8",
                          "Rear_Suspension/InertiaBox = 0.3, 0.1, 0.6"});
        const CfgLines tyre = {"Mass = 7", "Inertia = 0.4, 0.2, 0.2", "TorusRadius = 0.06", "Width = 58", "Fz0 = 1500"};
        CfgPrepend(front, tyre);
        CfgPrepend(rear, tyre);
    }
    void TearDown() override
    {
        MemFailAfter(-1);
        // Undoes SetUp in reverse: first the physics with any bikes left in it, then the files of
        // the base class.
        PhyShutdown();
        BikeFileTest::TearDown();
    }
    int Create(int* id)
    {
        // The files are written anew on each call, so changes to the line lists must be made
        // before it.
        WriteBike();
        return BikeCreate(id, 1, "bike/test.cfg", "tyres/list.cfg", "TestBike", nullptr, 0, 0, 0);
    }
};

TEST_F(BikeCreateFileTest, RigidFrontAndHardtailHaveNoForkOrSwingarm)
{
    CfgPrepend(geometry, {"fsusp_type = Rigid", "rsusp_type = Hardtail"});
    int id = 0;
    ASSERT_EQ(Create(&id), 0);
    LocalBike* b = PhyWorldFindBikeLocal(id);
    EXPECT_EQ(b->frontSuspension.body, nullptr);
    EXPECT_EQ(b->frontSuspension.joint, nullptr);
    EXPECT_EQ(b->frontSuspension.space, nullptr);
    EXPECT_EQ(b->rearSuspension.body, nullptr);
    EXPECT_EQ(b->rearSuspension.pivotJoint, nullptr);
    EXPECT_EQ(b->rearSuspension.pivotMotor, nullptr);
    EXPECT_EQ(b->rearSuspension.space, nullptr);
    // Chassis, steering, two wheels and the rider remain.
    EXPECT_EQ(Bodies(b).size(), 5u);
    // Without a fork the front wheel hinges on the steering, and without a swingarm the rear wheel
    // on the chassis.
    EXPECT_EQ(dJointGetBody(b->wheels[0].hinge, 0), b->steering.body);
    EXPECT_EQ(dJointGetBody(b->wheels[1].hinge, 0), b->chassis.body);
    // Bike space, chassis and steer sub-spaces, two wheel sub-spaces.
    EXPECT_EQ(dSpaceGetNumGeoms(b->space), 4);
    // Switching the mode, disabling and destroying must all pass over the null bodies and spaces
    // of the absent parts.
    EXPECT_EQ(PhyWorldSetCollideMode(1, 1), 0);
    EXPECT_EQ(dGeomGetCollideBits(reinterpret_cast<dGeomID>(b->steering.space)), 0x303u);
    EXPECT_EQ(BikeDisable(id), 0);
    EXPECT_EQ(BikeDestroy(id), 0);
    EXPECT_EQ(BikeDisable(id), 1);
    EXPECT_EQ(dSpaceGetNumGeoms(PhyWorldGet(1)->space), 0);
}

TEST_F(BikeCreateFileTest, TyreSetsOfTheCurrentKindStartAfterTheOthers)
{
    // Adds a second front tyre with one set and makes it the current one, index 1.
    CfgPrepend(data, {"wheel0/tyre1/id = f2", "wheel0/tyre1/Name = Hard", "wheel0/tyre1/numsets = 1",
                      "wheel0/tyresetting = 1"});
    CfgPrepend(list, {"wheel0/tyre1/id = f2", "wheel0/tyre1/params = front2.cfg"});
    Write("tyres/front2.cfg", CfgText({"type = bike", "id = f2", "Radius = 0.31", "Mass = 7", "Inertia = 0.4, 0.2, 0.2",
                                       "TorusRadius = 0.06", "Width = 58", "Fz0 = 1500"}));
    int id = 0;
    ASSERT_EQ(Create(&id), 0);
    const BikeWheel& w = PhyWorldFindBikeLocal(id)->wheels[0];
    ASSERT_EQ(w.tyreSetCount, 3);
    EXPECT_STREQ(w.tyreSets[0].name, "Soft 1");
    EXPECT_STREQ(w.tyreSets[1].name, "Soft 2");
    EXPECT_STREQ(w.tyreSets[2].name, "Hard 1");
    EXPECT_EQ(w.tyreSets[2].tyre, 1);
    // The sets lie in one array, tyre after tyre: two of tyre 0 at 0 and 1, then the single set of
    // tyre 1 at 2.
    EXPECT_EQ(w.firstSetOfTyre, 2);
    EXPECT_EQ(w.tyre, &w.tyres[1]);
    // The crown takes about 0.028 m off, which leaves a cylinder radius of about 0.282 m.
    dReal radius = 0, length = 0;
    dGeomCylinderGetParams(w.geom, &radius, &length);
    // Built from the current kind, 0.31 m.
    EXPECT_NEAR(radius, 0.31 - (1.0 - std::cos(58.0 * 3.141592654 / 180.0)) * 0.06, 1e-6);
}

TEST_F(BikeCreateFileTest, UnsimulatableMassesAndTyresAreRefused)
{
    // Each case spoils one line of a bike that otherwise builds, so the refusal can come only from
    // that line. A crown radius must be above zero and below the tyre radius.
    const struct {
        const char* what;
        CfgLines* file;
        const char* line;
    } cases[] = {
        {"zero chassis mass", &data, "Chassis/Mass = 0"},
        {"negative chassis inertia", &data, "Chassis/Inertia = 15, -1, 5"},
        {"flat steer box", &data, "Steer/InertiaBox = 0.5, 0, 0.2"},
        {"zero fork mass", &data, "Front_Suspension/Mass = 0"},
        {"negative swingarm mass", &data, "Rear_Suspension/Mass = -8"},
        {"zero wheel mass", &front, "Mass = 0"},
        {"tyre radius 0", &rear, "Radius = 0"},
        {"crown as wide as the tyre", &front, "TorusRadius = 0.3"},
        {"crown radius 0", &front, "TorusRadius = 0"},
        {"width 0", &rear, "Width = 0"},
        {"Fz0 negative", &rear, "Fz0 = -1500"},
        {"Fz0 zero", &front, "Fz0 = 0"},
    };
    for (const auto& c : cases) {
        // The case edits the fixture's own lines through the pointer; the copy is put back at the
        // end, or the faults would pile up.
        const CfgLines kept = *c.file;
        CfgPrepend(*c.file, {c.line});
        int id = -1;
        EXPECT_EQ(Create(&id), 1) << c.what;
        EXPECT_EQ(id, 0) << c.what;
        EXPECT_EQ(HndCount(PhyWorldGet(1)->vehicles[VEH_BIKE_LOCAL]), 0) << c.what;
        EXPECT_EQ(PhyWorldGet(1)->wakes, nullptr) << c.what;
        EXPECT_EQ(dSpaceGetNumGeoms(PhyWorldGet(1)->space), 0) << c.what;
        // A refusal after the files were opened must also give back their config slots.
        EXPECT_TRUE(AllCfgSlotsFree()) << c.what;
        *c.file = kept;
    }
    int id = 0;
    // The restored lines build again, which shows that the cases failed on their own change, and
    // id 1 shows that no refusal kept a handle.
    ASSERT_EQ(Create(&id), 0);
    EXPECT_EQ(id, 1);
}

} // namespace
