// The three worlds and their fixed-step loop: step counts and remainders, the
// 100 Hz vehicle tick, the wetness rule, skipping collision and the solver,
// and the vehicle lists with their global ids.
#include "engine/physics/phys_world.h"

#include "engine/core/mem.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/surface_layers.h"
#include "engine/physics/world_services.h"
#include "tests/engine/physics/test_bikes.h"
#include "tests/engine/physics/stand_in_vehicles.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Tick {
    int world;
    int zero;
    int id;
    int hundredths;
};

std::vector<Tick> gTicks;
void (*gOnTick)(const Tick&) = nullptr;

int RecordTick(int world, int zero, int id, int hundredths)
{
    gTicks.push_back({world, zero, id, hundredths});
    if (gOnTick)
        gOnTick(gTicks.back());
    return 0;
}

// The bike model lives above this library: a running bike here only
// advances its clock and asks for the solver, as a model's pre-step does.
int ClockPreStep(void* vehicle, float dt)
{
    auto* bike = static_cast<TestBike*>(vehicle);
    if (!bike->running)
        return 1;
    bike->clock += dt;
    return 0;
}

class PhysWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gTicks.clear();
        gOnTick = nullptr;
        PhyVehicleModel clock{};
        clock.preStep = ClockPreStep;
        PhyVehicleRegister(VEH_BIKE_LOCAL, &clock);
        RegisterStandInVehicles();
        ASSERT_EQ(PhyInit(2, RecordTick), 0);
    }
    void TearDown() override
    {
        PhyShutdown();
        MemFailAfter(-1);
    }

    // A local bike of world index that runs and reports its clock.
    static TestBike* RunningBike(int world)
    {
        int id = 0;
        TestBike* bike = TestAddBikeLocal(&id, world);
        bike->running = 1;
        bike->timerReport = 1;
        return bike;
    }

    // A free body in the world, to see whether the solver ran.
    static dBodyID FreeBody(PhysWorld* w)
    {
        dBodyID body = dBodyCreate(w->world);
        dMass m;
        dMassSetSphereTotal(&m, 1.0f, 0.1f);
        dBodySetMass(body, &m);
        dBodySetPosition(body, 0.0f, 10.0f, 0.0f);
        return body;
    }
};

TEST_F(PhysWorldTest, InitSetsUpThreeWorlds)
{
    EXPECT_EQ(PhyWorldGet(0), nullptr);
    EXPECT_EQ(PhyWorldGet(4), nullptr);
    for (int i = 1; i <= 3; i++) {
        PhysWorld* w = PhyWorldGet(i);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->id, i);
        EXPECT_NE(w->world, nullptr);
        EXPECT_NE(w->space, nullptr);
        EXPECT_NE(w->contactGroup, nullptr);
        EXPECT_FLOAT_EQ(dWorldGetERP(w->world), 0.4f);
        EXPECT_FLOAT_EQ(dWorldGetCFM(w->world), 2e-6f);
        EXPECT_EQ(dWorldGetQuickStepNumIterations(w->world), 30);
        dVector3 g;
        dWorldGetGravity(w->world, g);
        EXPECT_FLOAT_EQ(g[1], -9.81f);
        EXPECT_EQ(w->weather.condition, 0);
        EXPECT_FLOAT_EQ(w->weather.airTemperature, 20.0f);
        EXPECT_FLOAT_EQ(w->weather.trackTemperature, 30.0f);
        EXPECT_FLOAT_EQ(w->weather.airDensity, 1.225f);
    }
    EXPECT_EQ(PhyStepMs(), 2);
    EXPECT_EQ(PhyContactMaterialGet(0), nullptr);
    EXPECT_EQ(PhyContactMaterialGet(12), nullptr);
    EXPECT_FLOAT_EQ(PhyContactMaterialGet(4)->mu, 20000.0f);
    EXPECT_FLOAT_EQ(PhyContactMaterialGet(6)->bounce, 0.8f);
    EXPECT_FLOAT_EQ(PhyContactMaterialGet(11)->stiffness, 25.0f);
}

// Steps are counted on the event clock, which every step advances by 2 ms.
TEST_F(PhysWorldTest, StepsWholeStepsAndReturnsTheRemainder)
{
    struct Case {
        int world, ms, left, steps;
    } cases[] = {
        {3, 1, 1, 0}, {1, 30, 0, 15}, {2, 7, 1, 3}, {3, 0, 0, 0}, {3, -5, -5, 0}, {1, 2, 0, 1},
    };
    for (const Case& c : cases) {
        PhysWorld* w = PhyWorldGet(c.world);
        w->events.mode = 1;
        w->events.time = 0;
        EXPECT_EQ(PhyWorldStep(c.world, c.ms), c.left) << c.ms;
        EXPECT_EQ(w->events.time, 2 * c.steps) << c.ms;
    }
}

TEST_F(PhysWorldTest, FrameTickCarriesTheRemainder)
{
    PhysWorld* w = PhyWorldGet(3);
    w->events.mode = 1;
    int carry = 0;
    for (int frame = 0; frame < 10; frame++)
        carry = PhyWorldStep(3, 7 + carry);
    EXPECT_EQ(carry, 0);
    EXPECT_EQ(w->events.time, 70);
}

TEST_F(PhysWorldTest, BadIndexStepsNothing)
{
    EXPECT_EQ(PhyWorldStep(0, 30), 30);
    EXPECT_EQ(PhyWorldStep(4, 30), 30);
    EXPECT_EQ(PhyWorldStepOnce(0, 0.002f), 1);
    EXPECT_EQ(PhyWorldStepOnce(4, 0.002f), 1);
    EXPECT_EQ(PhyWorldStepOnce(1, 0.002f), 0);
}

TEST_F(PhysWorldTest, RunningLocalVehicleReportsEveryHundredth)
{
    TestBike* bike = RunningBike(1);
    PhyWorldStep(1, 1000);
    // The clock is a float summed 2 ms at a time: after 500 steps it may
    // stand a hair below 1 s, so the hundredth report may still be due.
    ASSERT_GE(gTicks.size(), 99u);
    ASSERT_LE(gTicks.size(), 100u);
    for (size_t i = 0; i < gTicks.size(); i++) {
        EXPECT_EQ(gTicks[i].world, 1);
        EXPECT_EQ(gTicks[i].zero, 0);
        EXPECT_EQ(gTicks[i].id, bike->globalId);
        EXPECT_EQ(gTicks[i].hundredths, static_cast<int>(i) + 1);
    }
    EXPECT_EQ(bike->lastHundredths, static_cast<int>(gTicks.size()));
}

TEST_F(PhysWorldTest, ClockJumpGivesOneReportWithTheNewestValue)
{
    TestBike* bike = RunningBike(2);
    bike->clock = 0.0479f; // the step brings it to 0.0499
    PhyWorldStep(2, 2);
    ASSERT_EQ(gTicks.size(), 1u);
    EXPECT_EQ(gTicks[0].hundredths, 4);

    bike->clock = 0.1234f;
    PhyWorldStep(2, 2);
    ASSERT_EQ(gTicks.size(), 2u);
    EXPECT_EQ(gTicks[1].hundredths, 12);

    PhyWorldStep(2, 2); // 0.1274: still the twelfth hundredth
    EXPECT_EQ(gTicks.size(), 2u);

    bike->clock = 0.0f; // a clock set back reports only past the last value
    PhyWorldStep(2, 20);
    EXPECT_EQ(gTicks.size(), 2u);
}

TEST_F(PhysWorldTest, OnlyRunningReportingLocalVehiclesAreReported)
{
    int id = 0;
    TestBike* quiet = TestAddBikeLocal(&id, 1);
    quiet->running = 1; // runs, but does not ask for reports
    TestBike* parked = TestAddBikeLocal(&id, 1);
    parked->timerReport = 1;
    parked->clock = 1.0f; // reports asked for, but not running
    TestRemoteBike* remote = TestAddBikeRemote(&id, 1);
    remote->active = 1;
    PhyWorldStep(1, 100);
    EXPECT_TRUE(gTicks.empty());
    EXPECT_GT(quiet->clock, 0.09f);
    EXPECT_EQ(parked->clock, 1.0f);
}

TEST_F(PhysWorldTest, ReportsCarsThenKartsThenBikes)
{
    int id = 0;
    static TestBike* bike;
    static KartLocalHead* kart;
    static CarLocalHead* car;
    bike = TestAddBikeLocal(&id, 1);
    kart = static_cast<KartLocalHead*>(PhyWorldAddVehicle(VEH_KART_LOCAL, &id, 1));
    car = static_cast<CarLocalHead*>(PhyWorldAddVehicle(VEH_CAR_LOCAL, &id, 1));
    bike->running = kart->running = car->running = 1;
    bike->timerReport = kart->timerReport = car->timerReport = 1;
    bike->clock = kart->clock = car->clock = 0.5f;
    // Each kind numbers its own ids (all three are 1 here): tell the kinds
    // apart by which records were reported before each call.
    static std::vector<int> seen;
    seen.clear();
    gOnTick = [](const Tick&) {
        seen.push_back((car->lastHundredths ? 100 : 0) + (kart->lastHundredths ? 10 : 0) +
                       (bike->lastHundredths ? 1 : 0));
    };
    PhyWorldStep(1, 2);
    EXPECT_EQ(seen, (std::vector<int>{100, 110, 111}));
    EXPECT_EQ(bike->lastHundredths, 50);
}

TEST_F(PhysWorldTest, ReportLoopSurvivesACallbackThatRemovesAVehicle)
{
    TestBike* bikes[4];
    for (TestBike*& b : bikes)
        b = RunningBike(1);
    gOnTick = [](const Tick& t) {
        if (t.id == 2)
            TestRemoveBikeLocal(1);
    };
    PhyWorldStep(1, 10);
    std::vector<int> ids;
    for (const Tick& t : gTicks)
        ids.push_back(t.id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(TestFindBikeLocal(1), nullptr);
    EXPECT_EQ(TestFindBikeLocal(3), bikes[2]);
}

TEST_F(PhysWorldTest, CollisionAndSolverRunOnlyWhenAVehicleAsks)
{
    PhysWorld* w = PhyWorldGet(1);
    dBodyID body = FreeBody(w);
    PhyWorldStep(1, 100); // no vehicles
    EXPECT_FLOAT_EQ(dBodyGetPosition(body)[1], 10.0f);

    int id = 0;
    TestBike* bike = TestAddBikeLocal(&id, 1);
    PhyWorldStep(1, 100); // a local vehicle that does not run
    EXPECT_FLOAT_EQ(dBodyGetPosition(body)[1], 10.0f);

    bike->running = 1;
    PhyWorldStep(1, 100);
    EXPECT_LT(dBodyGetPosition(body)[1], 10.0f);

    TestRemoveBikeLocal(id);
    const float y = dBodyGetPosition(body)[1];
    PhyWorldAddVehicle(VEH_KART_REMOTE, &id, 1); // a remote vehicle always asks
    PhyWorldStep(1, 100);
    EXPECT_LT(dBodyGetPosition(body)[1], y);
}

TEST_F(PhysWorldTest, ContactsRestABodyOnTheGroundAndAreEmptiedEveryStep)
{
    PhysWorld* w = PhyWorldGet(1);
    dCreatePlane(w->space, 0.0f, 1.0f, 0.0f, 0.0f);
    dBodyID body = FreeBody(w);
    dBodySetPosition(body, 0.0f, 0.5f, 0.0f);
    dGeomID sphere = dCreateSphere(w->space, 0.1f);
    dGeomSetBody(sphere, body);
    RunningBike(1);
    PhyWorldStep(1, 2000);
    EXPECT_NEAR(dBodyGetPosition(body)[1], 0.1f, 0.02f);
    // The contact joints of the last step are gone: only the body's own
    // (none) remain attached.
    EXPECT_EQ(dBodyGetNumJoints(body), 0);
}

TEST_F(PhysWorldTest, QuietStepEndsTheContactsOfTheStepBefore)
{
    PhysWorld* w = PhyWorldGet(1);
    ContactSummary& cs = w->contacts[0];
    cs.count = 3; // as left by a step that summed three contacts
    cs.age = 2;
    w->contactsBusy = 1;
    PhyWorldStepOnce(1, 0.002f); // no vehicle asks for collision
    EXPECT_EQ(cs.count, 0);
    EXPECT_EQ(cs.age, 0);
}

// Expected wetness after one 10 s period from a level of 0.5, as a fraction.
struct WetCase {
    int condition;
    float airTemperature;
    double expected;
};

TEST_F(PhysWorldTest, WetnessRuleEveryTenSeconds)
{
    const WetCase cases[] = {
        {2, 20.0f, 0.5 + 0.008564815}, // rain: 1/108 in, 0.25 per hour out
        {1, 20.0f, 0.5 - 0.000694444}, // cloudy
        {0, 20.0f, 0.5 - 0.001041667}, // clear dries half as fast again
        {0, 100.0f, 0.0},              // hot enough to dry at once
        {2, 100.0f, 0.0},              // in rain too
        {2, 0.1f, 0.5 + 0.009259259},  // too cold to dry
        {0, -5.0f, 0.5},
        {3, 20.0f, 0.5}, // no such condition: nothing changes
    };
    for (const WetCase& c : cases) {
        PhysWorld* w = PhyWorldGet(3);
        w->wetUpdate = 1;
        w->wetClock = 0.0f;
        w->weather.condition = c.condition;
        w->weather.airTemperature = c.airTemperature;
        w->surface.wetLevel = SrfFractionToCell(0.5);
        PhyWorldStep(3, 9990);
        EXPECT_EQ(w->surface.wetLevel, SrfFractionToCell(0.5)) << c.condition << " " << c.airTemperature;
        PhyWorldStep(3, 20);
        EXPECT_NEAR(w->surface.wetLevel / 2147483647.0, c.expected, 1e-8) << c.condition << " " << c.airTemperature;
    }
}

// The same rule with the weather a server or a settings file hands the
// world: however hot the air it gives, from 100 C the track dries at once.
TEST_F(PhysWorldTest, TheWorldsWeatherDriesTheTrackFromAHundredDegrees)
{
    const WetCase cases[] = {
        {0, 100.0f, 0.0},  {1, 150.0f, 0.0},
        {2, 100.0f, 0.0},                                          // rain wets less than the heat dries
        {0, 1000.0f, 0.0}, {1, 99.0f, 0.5 - 10.0 * 99.0 / 3600.0}, // just below: 1 / (100 / 99 - 1) = 99 per hour
    };
    for (const WetCase& c : cases) {
        SCOPED_TRACE(c.airTemperature);
        PhysWorld* w = PhyWorldGet(3);
        w->wetUpdate = 1;
        w->wetClock = 0.0f;
        const SessionWeather weather{c.condition, c.airTemperature, c.airTemperature, 1.0f, 0.0f, 0.0f};
        ASSERT_EQ(PhyWorldSetWeather(3, &weather), 0);
        w->surface.wetLevel = SrfFractionToCell(0.5);
        PhyWorldStep(3, 10010);
        EXPECT_NEAR(w->surface.wetLevel / 2147483647.0, c.expected, 1e-4);
    }
}

TEST_F(PhysWorldTest, RainKeepsWettingInTenSecondSteps)
{
    PhysWorld* w = PhyWorldGet(2);
    w->wetUpdate = 1;
    w->weather.condition = 2;
    PhyWorldStep(2, 10010);
    const int32_t once = w->surface.wetLevel;
    EXPECT_NEAR(once / 2147483647.0, 0.008564815, 1e-8);
    PhyWorldStep(2, 50000);
    EXPECT_EQ(w->surface.wetLevel, 6 * once);
    EXPECT_LT(w->wetClock, 10.0f);
}

TEST_F(PhysWorldTest, WetnessStaysWithoutTheUpdateFlag)
{
    PhysWorld* w = PhyWorldGet(1);
    w->weather.condition = 2;
    PhyWorldStep(1, 30000);
    EXPECT_EQ(w->surface.wetLevel, 0);
    EXPECT_EQ(w->wetClock, 0.0f);
}

TEST_F(PhysWorldTest, VehicleIdsAreUniquePerKindAcrossWorlds)
{
    int a = 0, b = 0, c = 0, d = 0;
    TestBike* b1 = TestAddBikeLocal(&a, 1);
    TestBike* b2 = TestAddBikeLocal(&b, 2);
    auto* car = static_cast<CarLocalHead*>(PhyWorldAddVehicle(VEH_CAR_LOCAL, &c, 1));
    TestRemoteBike* rb = TestAddBikeRemote(&d, 3);
    ASSERT_TRUE(b1 && b2 && car && rb);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(b2->globalId, 2);
    EXPECT_EQ(b2->world, PhyWorldGet(2));
    EXPECT_EQ(rb->world, PhyWorldGet(3));
    EXPECT_EQ(b2->running, 0);
    EXPECT_EQ(TestFindBikeLocal(2), b2);
    EXPECT_EQ(PhyWorldFindVehicle(VEH_CAR_LOCAL, 1), car);
    EXPECT_EQ(PhyWorldFindVehicle(VEH_CAR_REMOTE, 1), nullptr);
    EXPECT_EQ(HndCount(PhyWorldGet(1)->vehicles[VEH_BIKE_LOCAL]), 1);

    // A freed id is the first one given again, in any world.
    TestRemoveBikeLocal(1);
    EXPECT_EQ(TestFindBikeLocal(1), nullptr);
    EXPECT_EQ(HndCount(PhyWorldGet(1)->vehicles[VEH_BIKE_LOCAL]), 0);
    TestBike* b3 = TestAddBikeLocal(&a, 3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(TestFindBikeLocal(1), b3);
    EXPECT_EQ(b3->world, PhyWorldGet(3));
}

TEST_F(PhysWorldTest, BadWorldsAndUnknownIds)
{
    int id = 7;
    EXPECT_EQ(TestAddBikeLocal(&id, 4), nullptr);
    EXPECT_EQ(id, 0);
    id = 7;
    EXPECT_EQ(PhyWorldAddVehicle(VEH_KART_REMOTE, &id, 0), nullptr);
    EXPECT_EQ(id, 0);

    auto* kart = static_cast<KartLocalHead*>(PhyWorldAddVehicle(VEH_KART_LOCAL, &id, 1));
    PhyWorldRemoveVehicle(VEH_KART_LOCAL, 0);
    PhyWorldRemoveVehicle(VEH_KART_LOCAL, 5);
    PhyWorldRemoveVehicle(VEH_KART_REMOTE, id); // the id of another kind
    EXPECT_EQ(PhyWorldFindVehicle(VEH_KART_LOCAL, id), kart);
    EXPECT_EQ(PhyWorldFindVehicle(VEH_KART_LOCAL, 0), nullptr);
}

TEST_F(PhysWorldTest, AddWithoutMemoryLeavesNothingBehind)
{
    // Each table add takes two allocations (entries, block): let the
    // world's list grow, then fail the id table.
    int id = 7;
    MemFailAfter(2);
    EXPECT_EQ(PhyWorldAddVehicle(VEH_CAR_REMOTE, &id, 2), nullptr);
    MemFailAfter(-1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(HndCount(PhyWorldGet(2)->vehicles[VEH_CAR_REMOTE]), 0);

    MemFailAfter(0);
    EXPECT_EQ(PhyWorldAddVehicle(VEH_CAR_REMOTE, &id, 2), nullptr);
    MemFailAfter(-1);
    EXPECT_NE(PhyWorldAddVehicle(VEH_CAR_REMOTE, &id, 2), nullptr);
    EXPECT_EQ(id, 1);
}

TEST_F(PhysWorldTest, ShutdownTakesVehiclesLeftBehind)
{
    int id = 0;
    TestAddBikeLocal(&id, 1);
    PhyWorldAddVehicle(VEH_CAR_REMOTE, &id, 3);
    PhyShutdown(); // the leak check of the sanitizer build holds this
    ASSERT_EQ(PhyInit(2, RecordTick), 0);
    EXPECT_EQ(TestFindBikeLocal(1), nullptr);
    TestAddBikeLocal(&id, 2);
    EXPECT_EQ(id, 1);
}

} // namespace
