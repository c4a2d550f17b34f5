// Creating local karts in a physics world: the demo kart as shipped, and
// every refusal leaving nothing in the world or allocated.
#include "engine/vehicles/kart/kart_create.h"

#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_contact.h"
#include "engine/physics/phys_world.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Creates karts from sets of files and examines the bodies, joints, geoms and starting values they
// get, then checks that a refused creation leaves the world without a kart. One helper turns a
// folder and a driver file name into the full argument list, so a case states only what differs
// from the demo kart. The fixture starts the physics and registers the kart model before each
// test, and shuts the physics down after it. Refusals are provoked by bad arguments, by bad files
// and by allocations made to fail at successive points.
struct KartPaths {
    std::string folder = kDemoKart;
    std::string driver = "driver.cfg";
};

int Create(int* id, int world = 1, const char* expectedId = "demo125", const KartPaths& p = KartPaths{})
{
    const auto at = [&](const std::string& name) { return p.folder + name; };
    // The joined paths are temporaries that live until the end of this full expression, so the
    // c_str pointers hold for the whole call but not beyond it.
    return KartCreate(id, world, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                      at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at(p.driver).c_str(),
                      at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), expectedId, 1,
                      1);
}

int WorldKarts(int world)
{
    // Counts the world's table instead of looking up an id, so a record left under any id shows.
    return HndCount(PhyWorldGet(world)->vehicles[VEH_KART_LOCAL]);
}

class KartCreateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test body be skipped, so no test runs without the
        // physics.
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        KartRegisterModel();
    }
    void TearDown() override
    {
        // Switches simulated allocation failure off before the shutdown, so that it cannot reach
        // the shutdown or the next test.
        MemFailAfter(-1);
        PhyShutdown();
    }
};

TEST_F(KartCreateTest, DemoKartIsBuiltDisabledWithItsObjects)
{
    int id = -1;
    ASSERT_EQ(Create(&id), 0);
    EXPECT_EQ(id, 1);
    LocalKart* k = PhyWorldFindKartLocal(id);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->running, 0);
    EXPECT_EQ(k->timerReport, 1);
    EXPECT_EQ(k->tyreStateLock, 1);

    for (dBodyID b : {k->bodies[0], k->bodies[1], k->bodies[2], k->driverBody}) {
        ASSERT_NE(b, nullptr);
        // ODE does not move a disabled body in a step; the position check further down relies on
        // this.
        EXPECT_EQ(dBodyIsEnabled(b), 0);
    }
    // Body 1 is the middle one, hinged to body 0 and to body 2. The attachment order matters
    // because it sets the sign of a hinge's angle.
    EXPECT_EQ(dJointGetBody(k->hinges[0], 0), k->bodies[1]);
    EXPECT_EQ(dJointGetBody(k->hinges[0], 1), k->bodies[0]);
    EXPECT_EQ(dJointGetBody(k->hinges[1], 1), k->bodies[2]);
    dMass dm;
    dBodyGetMass(k->driverBody, &dm);
    EXPECT_FLOAT_EQ(dm.mass, 75.0f);

    // In ODE a space is also a geom, so the cast lets the geom functions read its bits and data.
    const auto space = reinterpret_cast<dGeomID>(k->space);
    EXPECT_EQ(dGeomIsEnabled(space), 0);
    // 768 is 256 + 512, the category bits of the chassis geoms and of the wheel spaces checked
    // below.
    EXPECT_EQ(dGeomGetCategoryBits(space), 768u);
    EXPECT_EQ(dGeomGetCollideBits(space), 3843u);
    const auto* tag = static_cast<const GeomTag*>(dGeomGetData(space));
    EXPECT_EQ(tag->tagClass, GEOM_KART_BODY);
    EXPECT_EQ(tag->owner, k);
    ASSERT_GT(k->chassis.coll.geomCount, 0);
    EXPECT_EQ(dGeomGetCategoryBits(k->chassis.coll.geoms[0]), 256u);
    EXPECT_EQ(dGeomGetCollideBits(k->chassis.coll.geoms[0]), 3843u);
    EXPECT_EQ(dGeomGetBody(k->chassis.coll.geoms[0]), k->bodies[1]);
    EXPECT_EQ(k->parts.count, 3);

    for (int w = 0; w < 4; w++) {
        SCOPED_TRACE(w);
        const auto ws = reinterpret_cast<dGeomID>(k->wheelSpaces[w]);
        EXPECT_EQ(dGeomGetCategoryBits(ws), 512u);
        // 3842 is the body's mask of 3843 without its lowest bit.
        EXPECT_EQ(dGeomGetCollideBits(ws), 3842u);
        const auto* wt = static_cast<const GeomTag*>(dGeomGetData(ws));
        EXPECT_EQ(wt->tagClass, GEOM_KART_WHEEL);
        EXPECT_EQ(wt->subIndex, w);
        dReal radius = 0, length = 0;
        dGeomCylinderGetParams(k->wheelGeoms[w], &radius, &length);
        EXPECT_FLOAT_EQ(radius, k->wheels[w].tyre.radius);
        EXPECT_FLOAT_EQ(length, k->wheels[w].tyre.width);
        // Wheels 0 and 1 ride on body 0, wheels 2 and 3 on body 2.
        EXPECT_EQ(dGeomGetBody(k->wheelGeoms[w]), k->bodies[w < 2 ? 0 : 2]);
        EXPECT_EQ(dGeomGetCollideBits(k->wheelGeoms[w]), 3842u);
        // The probe weights of a wheel add up to 1, the middle one largest.
        const float* pw = k->wheels[w].probeWeight;
        float sum = 0.0f;
        for (int i = 0; i < 15; i++)
            sum += pw[i];
        // Fifteen rounded floats are added up, so the sum is only near 1.
        EXPECT_NEAR(sum, 1.0f, 1e-5f);
        // max_element returns the first of equal maxima, so index 7 also means that no weight
        // before it is as large.
        EXPECT_EQ(std::max_element(pw, pw + 15) - pw, 7);
    }
    // The demo's sets: Dry 1..4, Wet 1..2; the first dry one fitted.
    EXPECT_EQ(k->sets.count, 6);
    // Four dry sets fill slots 0 to 3, which puts the first wet one in slot 4.
    EXPECT_STREQ(k->sets.slots[4].name, "Wet 1");
    EXPECT_EQ(k->fittedSet, 0);
    const float base = KartBaseMass(k);
    EXPECT_FLOAT_EQ(k->ballast.mass, std::max(0.0f, 175.0f - base));
    // One below the base mass makes the shortfall -1, which must give a ballast of 0 and not a
    // negative mass. The update call is needed because changing the minimum does not itself
    // recompute the ballast.
    k->minimumMass = base - 1.0f;
    KartUpdateBallast(k);
    EXPECT_EQ(k->ballast.mass, 0.0f);

    // Not placed: it does not move.
    const dReal* before = dBodyGetPosition(k->bodies[1]);
    // Copied before the step: ODE returns a pointer to the body's live position, so reading
    // through it afterwards would compare the new value with itself.
    const float y = static_cast<float>(before[1]);
    PhyWorldStep(1, 100);
    EXPECT_EQ(static_cast<float>(dBodyGetPosition(k->bodies[1])[1]), y);

    // Disabling a kart that is already disabled succeeds; an id without a kart returns 1.
    EXPECT_EQ(KartDisable(id), 0);
    EXPECT_EQ(KartDisable(id + 1), 1);
}

// A second kart takes the next id; the current type picks the fitted set.
TEST_F(KartCreateTest, IdsAndCaseOfTheExpectedId)
{
    int a = 0, b = 0, c = 0;
    EXPECT_EQ(Create(&a, 1, "DEMO125"), 0);
    // Ids run on across worlds, so the first kart of world 2 gets 2. A null expected id accepts
    // any definition.
    EXPECT_EQ(Create(&b, 2, nullptr), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(Create(&c, 1, "demo126"), 1);
    EXPECT_EQ(c, 0);
    EXPECT_EQ(WorldKarts(1), 1);
}

// Whatever refuses the kart leaves no record, id or allocation behind (the
// sanitizer's leak check sees the last).
TEST_F(KartCreateTest, RefusalsLeaveNothing)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kart_create_test";
    // Leftovers of an earlier run must go first, because the copy reports an error on files that
    // already exist.
    std::filesystem::remove_all(dir);
    std::filesystem::copy(kDemoKart, dir, std::filesystem::copy_options::recursive);
    {
        // The inner block closes the stream, so the text is on disk before a creation reads it.
        // The mass of 0 is the point of this file, as ODE needs masses above 0.
        std::ofstream f(dir / "heavy_driver.cfg");
        f << "id = demo125_driver\nmass = 0\ninertiabox = 0.45, 0.75, 0.35\n";
    }
    {
        std::ofstream f(dir / "ten_tonne_driver.cfg");
        f << "id = demo125_driver\nmass = 10000\ninertiabox = 0.45, 0.75, 0.35\n";
    }
    // The trailing slash is needed because folder and file name are simply joined.
    KartPaths massless{dir.string() + "/", "heavy_driver.cfg"};
    KartPaths unseated{dir.string() + "/", "ten_tonne_driver.cfg"};
    KartPaths missing{kDemoKart, "no_such_driver.cfg"};
    KartPaths noFolder{"/no/such/folder/", "driver.cfg"};
    struct Case {
        const char* name;
        int world;
        const char* expected;
        const KartPaths* paths;
    } cases[] = {
        {"world 0", 0, "demo125", nullptr},
        {"world 4", 4, "demo125", nullptr},
        {"other id", 1, "other", nullptr},
        {"missing definition", 1, "demo125", &noFolder},
        {"driver the dynamics cannot take", 1, "demo125", &massless},
        {"driver heavier than the seat holds", 1, "demo125", &unseated},
        {"missing driver file", 1, "demo125", &missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at 9 so that the 0 expected below proves that a refusal writes the id.
        int id = 9;
        EXPECT_EQ(Create(&id, c.world, c.expected, c.paths ? *c.paths : KartPaths{}), 1);
        EXPECT_EQ(id, 0);
        EXPECT_EQ(PhyWorldFindKartLocal(1), nullptr);
        EXPECT_EQ(WorldKarts(1), 0);
    }
    // Nor does memory running out at any point of the load.
    for (int n = 0; n < 400; n++) {
        // Each pass lets the load get a little further before an allocation fails. The first pass
        // that succeeds has outlasted the whole load and ends the loop.
        MemFailAfter(n);
        int id = 0;
        const int r = Create(&id);
        // Switched off before anything else, so that the checks and the release run with working
        // allocation.
        MemFailAfter(-1);
        if (r == 0) {
            // The release comes before the removal because the record is found through its id.
            KartRelease(PhyWorldFindKartLocal(id)); // a whole kart: released as the world would
            PhyWorldRemoveKartLocal(id);
            break;
        }
        EXPECT_EQ(id, 0);
        EXPECT_EQ(WorldKarts(1), 0);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
