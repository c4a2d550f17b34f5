// The bike databases: entries load and free, records and remote bikes built
// from them equal those read from the same files, rider entries scale the
// rider, and what is built outlives the entries.
#include "engine/bike/bike_db.h"

#include "engine/bike/bike_rider.h"
#include "engine/vehicles/curve_eval.h"
#include "engine/bike/remote_bike.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "tests/engine/bike/bike_fixture.h"
#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Entries live in databases outside the fixture and are reached by integer handles. A test edits
// the lines in data, writes them to a file, loads that file into an entry and builds a record from
// the entry.
class BikeDbTest : public BikeFileTest {
protected:
    void TearDown() override
    {
        // The databases outlive a test, so they are emptied here. An entry left behind would shift
        // the handles, and LoadFailuresLeaveNothing counts on the first successful load giving
        // handle 1.
        BikeDatabasesFreeAll();
        BikeFileTest::TearDown();
    }
    // Writes data as it stands at the call, so edits must come first. Each call overwrites the
    // same file and adds another entry. The check is EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    int LoadEntry()
    {
        WriteBike();
        int h = 0;
        EXPECT_EQ(BikeInfoLoad(&h, "bike/test.cfg"), 0);
        return h;
    }
    int LoadTyres()
    {
        int h = 0;
        EXPECT_EQ(BikeTyreSetLoad(&h, "tyres/list.cfg"), 0);
        return h;
    }
};

TEST_F(BikeDbTest, LoadFailuresLeaveNothing)
{
    // The front lines go ahead of the base lines, so where a key occurs in both, the case depends
    // on the earlier one being read.
    struct Case {
        const char* what;
        CfgLines front;
        const char* path;
    } cases[] = {
        {"no such file", {}, "bike/none.cfg"},
        {"not a bike", {"type = car"}, "bike/test.cfg"},
        {"another geometry", {"geom_id = othergeom"}, "bike/test.cfg"},
        {"a default tyre outside the list", {"wheel0/tyresetting = 3"}, "bike/test.cfg"},
        {"an engine curve file missing",
         {"engine/mapping0/id = m", "engine/mapping0/curves = none.cfg"},
         "bike/test.cfg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without the restore further down, the lines would pile up, and "type = car" would make
        // the later cases fail for the wrong reason.
        CfgLines saved = data;
        CfgPrepend(data, c.front);
        WriteBike();
        // Starts nonzero so that the zero expected below proves the failed load wrote the handle
        // itself.
        int h = 5;
        EXPECT_EQ(BikeInfoLoad(&h, c.path), 1);
        EXPECT_EQ(h, 0);
        data = saved;
        // A load that fails after opening its file must still close it. The missing curve file is
        // found only once the bike's own file is being read.
        EXPECT_TRUE(AllCfgSlotsFree());
    }
    // Nothing was added: the next entry takes handle 1.
    EXPECT_EQ(LoadEntry(), 1);
    int h = 3;
    EXPECT_EQ(BikeTyreSetLoad(&h, "tyres/none.cfg"), 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(BikeRiderInfoLoad(&h, "none.cfg"), 1);
    EXPECT_EQ(BikeInfoFree(99), 1);
    EXPECT_EQ(BikeInfoFree(1), 0);
    // A freed handle no longer resolves, so freeing it again reports 1, as the never issued 99
    // does.
    EXPECT_EQ(BikeInfoFree(1), 1);
}

TEST_F(BikeDbTest, NamesOfAnEntry)
{
    const int plain = LoadEntry();
    // Changed after the first load. The plain entry must still answer "rider", although both
    // entries come from the same path and the file now says "trials".
    CfgPrepend(data, {"Rider/id = trials", "ID = second"});
    const int named = LoadEntry();
    char tyres[32] = "x", rider[32] = "x";
    EXPECT_EQ(BikeGetNames(plain, tyres, rider), 0);
    EXPECT_STREQ(tyres, "testtyres");
    EXPECT_STREQ(rider, "rider");
    // Either name may be left out by passing null.
    EXPECT_EQ(BikeGetNames(named, tyres, nullptr), 0);
    EXPECT_EQ(BikeGetNames(named, tyres, rider), 0);
    EXPECT_STREQ(rider, "trials");
    // An unknown handle also returns 0 and leaves the buffers alone, so the return value cannot
    // tell a caller that the entry is missing.
    char untouched[32] = "keep";
    EXPECT_EQ(BikeGetNames(77, untouched, untouched), 0);
    EXPECT_STREQ(untouched, "keep");
}

TEST_F(BikeDbTest, RecordFromEntriesEqualsTheFileReader)
{
    CfgPrepend(data, {"Wings/Valid = 1", "Wings/AoA/Cd = 0.0002", "Wings/AoA/Cl = 0.0007", "Wings/AoA/Base = 8",
                      "Wings/AoA/Critical = 14", "Steer/Damper/Setting0 = 5, 1.2", "Steer/Damper/Setting1 = 9, 1.5",
                      "Steer/DamperSetting = 1", "engine/mapping0/id = m0", "engine/mapping0/curves = curves.cfg"});
    Write("bike/curves.cfg",
          CfgText({"id = m0", "torque/numpoints = 2", "torque/point0 = 0, 10", "torque/point1 = 100, 80",
                   "brake/numpoints = 2", "brake/point0 = 0, 1", "brake/point1 = 100, 8"}));
    BikeRecord files;
    // LoadEntry below writes the same data, so both ways of reading see identical text.
    ASSERT_EQ(LoadBike(files), 0);
    const int entry = LoadEntry();
    const int tyres = LoadTyres();
    int handle = 0;
    ASSERT_EQ(BikeCreateRecord(&handle, entry, tyres), 0);
    const LocalBike* record = BikeStandaloneFind(handle);
    ASSERT_NE(record, nullptr);

    // memcmp also compares padding, so both sides must have set every byte alike. It suits only
    // structs without pointers of their own.
    EXPECT_EQ(std::memcmp(&record->aero, &files->aero, sizeof(BikeAero)), 0);
    // Two records that had both missed the wings would still compare equal, so one value is
    // checked against the text.
    EXPECT_EQ(record->aero.wingCl, 0.0007f);
    EXPECT_EQ(record->steering.damperCount, 2);
    EXPECT_EQ(std::memcmp(&record->steering, &files->steering, sizeof(BikeSteering)), 0);
    EXPECT_EQ(std::memcmp(&record->geometry, &files->geometry, sizeof(BikeGeometry)), 0);
    EXPECT_EQ(std::memcmp(&record->gearbox, &files->gearbox, sizeof(BikeGearbox)), 0);
    EXPECT_EQ(std::memcmp(&record->aids, &files->aids, sizeof(BikeAids)), 0);
    EXPECT_STREQ(record->tyreListId, files->tyreListId);
    for (int w = 0; w < 2; w++) {
        const BikeWheel& a = record->wheels[w];
        const BikeWheel& b = files->wheels[w];
        ASSERT_EQ(a.tyreCount, b.tyreCount);
        EXPECT_EQ(std::memcmp(a.tyres, b.tyres, sizeof(TyreData) * a.tyreCount), 0);
        // The current tyre is a pointer into the wheel's own array. A wheel copied as plain bytes
        // would point into its source, which is why wheels are compared part by part.
        EXPECT_EQ(a.tyre, &a.tyres[a.currentTyre]);
        EXPECT_EQ(a.tyre->radius, b.tyre->radius);
    }
    EXPECT_EQ(record->wheels[1].tyreSetCount, 3);
    EXPECT_STREQ(record->wheels[1].tyreSets[2].name, "Soft 3");

    // The entry goes; the record's curves stay its own.
    ASSERT_EQ(record->engine.maps[0].torque.count, 2);
    EXPECT_NE(record->engine.maps[0].torque.points, files->engine.maps[0].torque.points);
    // Freed before the curve is evaluated, so a record that borrowed the entry's points would be
    // reading released memory.
    ASSERT_EQ(BikeInfoFree(entry), 0);
    float fromRecord = 0.0f, fromFiles = 0.0f;
    VehCurveEval(&record->engine.maps[0].torque, 50.0f, &fromRecord);
    VehCurveEval(&files->engine.maps[0].torque, 50.0f, &fromFiles);
    EXPECT_EQ(fromRecord, fromFiles);
    // The curve runs from 10 to 80, so a result above 10 shows it was evaluated. Two untouched
    // zeros would pass the equality above.
    EXPECT_GT(fromRecord, 10.0f);
    EXPECT_EQ(BikeStandaloneFree(handle), 0);
    EXPECT_EQ(BikeStandaloneFree(handle), 1);
    // The tyre entry is still loaded; the freed bike entry alone makes this fail and resets the
    // handle.
    EXPECT_EQ(BikeCreateRecord(&handle, entry, tyres), 1);
    EXPECT_EQ(handle, 0);
}

TEST_F(BikeDbTest, AnUnknownTyreSetGivesKindsWithoutPhysics)
{
    const int entry = LoadEntry();
    int handle = 0;
    // No tyre set was loaded, yet creation succeeds: ids and names come from the bike entry, while
    // the radius stays 0.
    ASSERT_EQ(BikeCreateRecord(&handle, entry, 42), 0);
    const LocalBike* record = BikeStandaloneFind(handle);
    EXPECT_EQ(record->wheels[0].tyreCount, 1);
    EXPECT_STREQ(record->wheels[0].tyres[0].id, "f1");
    EXPECT_STREQ(record->wheels[0].tyres[0].name, "Soft");
    EXPECT_EQ(record->wheels[0].tyres[0].radius, 0.0);
}

TEST_F(BikeDbTest, RiderEntriesScaleTheBodyBox)
{
    // The height scales with the cube root of the mass over the kind's default. For kind 0 that is
    // 75 kg, so 100 kg gives cbrt(100 / 75) = 1.10064. A mass of zero or less falls back to the
    // default and leaves the scale at 1.
    struct Case {
        const char* what;
        const char* mass;
        int kind;
        double bodyMass;
        float scale;
    } cases[] = {
        {"100 kg seated", "100", 0, 100.0, 1.10064f},
        {"80 kg standing", "80", 1, 80.0, 1.0f},
        {"no mass: the kind's", "0", 2, 80.0, 1.0f},
        {"a negative mass", "-5", 0, 75.0, 1.0f},
        {"an unknown kind keeps its box", "150", 7, 150.0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("rider.cfg", std::string("mass = ") + c.mass + "\n");
        int h = 0;
        ASSERT_EQ(BikeRiderInfoLoad(&h, "rider.cfg"), 0);
        BikeRecord bike;
        // Set before the defaults are filled in, since these depend on the kind.
        bike->rider.kind = c.kind;
        BikeSetRiderDefaults(bike.bike, BIKE_RIDER_BOX);
        // Copied first, because applying the entry changes the box in place.
        const Vec3 box = bike->rider.bodyBox;
        ASSERT_EQ(BikeApplyRiderInfo(bike.bike, h), 0);
        EXPECT_EQ(bike->rider.bodyMass, c.bodyMass);
        EXPECT_NEAR(bike->rider.bodyBox.y, box.y * c.scale, 1e-4f);
        EXPECT_EQ(BikeRiderInfoFree(h), 0);
        EXPECT_EQ(BikeApplyRiderInfo(bike.bike, h), 1);
    }
}

// A remote bike from entries against one from the demo files.
class BikeDbRemoteTest : public DemoBikeTest {
protected:
    void TearDown() override
    {
        // One test has already emptied the databases by now, so freeing them twice must do no
        // harm.
        BikeDatabasesFreeAll();
        DemoBikeTest::TearDown();
    }
};

TEST_F(BikeDbRemoteTest, RemoteFromEntriesEqualsRemoteFromFiles)
{
    const std::string data = kDemoData + "bikes/demo1000/demo1000.cfg";
    const std::string tyres = kDemoData + "tyres/demo_slicks/demo_slicks.cfg";
    const std::string rider = kDemoData + "rider/racer.cfg";
    int fromFiles = 0;
    ASSERT_EQ(BikeRemoteCreate(&fromFiles, 1, data.c_str(), tyres.c_str(), rider.c_str(), "demo1000"), 0);
    int bikeEntry = 0, tyreEntry = 0, riderEntry = 0;
    ASSERT_EQ(BikeInfoLoad(&bikeEntry, data.c_str()), 0);
    ASSERT_EQ(BikeTyreSetLoad(&tyreEntry, tyres.c_str()), 0);
    ASSERT_EQ(BikeRiderInfoLoad(&riderEntry, rider.c_str()), 0);
    int fromEntries = 0;
    // The name differs from the bike's id only in case and is accepted, while "other" is refused
    // in the next test.
    ASSERT_EQ(BikeCreateRemote(&fromEntries, 1, bikeEntry, tyreEntry, riderEntry, "Demo1000"), 0);
    // The entries may go at once.
    BikeDatabasesFreeAll();

    const RemoteBike* a = PhyWorldFindBikeRemote(fromFiles);
    const RemoteBike* b = PhyWorldFindBikeRemote(fromEntries);
    ASSERT_TRUE(a && b);
    const LocalBike& x = a->bike;
    const LocalBike& y = b->bike;
    EXPECT_EQ(std::memcmp(&x.geometry, &y.geometry, sizeof(BikeGeometry)), 0);
    EXPECT_EQ(std::memcmp(&x.aero, &y.aero, sizeof(BikeAero)), 0);
    EXPECT_EQ(std::memcmp(&x.gearbox, &y.gearbox, sizeof(BikeGearbox)), 0);
    EXPECT_EQ(std::memcmp(&x.setupValues, &y.setupValues, sizeof(BikeSetupValues)), 0);
    // Only the dampers are compared, because the steering of a bike in a world also holds its own
    // joint motor.
    EXPECT_EQ(std::memcmp(x.steering.dampers, y.steering.dampers, sizeof(x.steering.dampers)), 0);
    EXPECT_EQ(std::memcmp(&x.frontSuspension.damper, &y.frontSuspension.damper, sizeof(BikeDamper)), 0);
    EXPECT_EQ(std::memcmp(&x.rearSuspension.damper, &y.rearSuspension.damper, sizeof(BikeDamper)), 0);
    EXPECT_EQ(x.rider.bodyMass, y.rider.bodyMass);
    EXPECT_EQ(std::memcmp(&x.rider.bodyBox, &y.rider.bodyBox, sizeof(Vec3)), 0);
    for (int w = 0; w < 2; w++) {
        ASSERT_EQ(x.wheels[w].tyreCount, y.wheels[w].tyreCount);
        EXPECT_EQ(std::memcmp(x.wheels[w].tyres, y.wheels[w].tyres, sizeof(TyreData) * x.wheels[w].tyreCount), 0);
        EXPECT_EQ(x.wheels[w].tyreSetCount, y.wheels[w].tyreSetCount);
        // The geoms are separate objects, but equal bits make them collide with the same things.
        EXPECT_EQ(dGeomGetCategoryBits(x.wheels[w].geom), dGeomGetCategoryBits(y.wheels[w].geom));
        EXPECT_EQ(dGeomGetCollideBits(x.wheels[w].geom), dGeomGetCollideBits(y.wheels[w].geom));
    }
    for (int m = 0; m < x.engine.mapCount; m++) {
        ASSERT_EQ(x.engine.maps[m].torque.count, y.engine.maps[m].torque.count);
        EXPECT_EQ(std::memcmp(x.engine.maps[m].torque.points, y.engine.maps[m].torque.points,
                              sizeof(CurvePoint) * x.engine.maps[m].torque.count),
                  0);
    }
    // Exact equality is fair here: both bikes are built from the same inputs.
    EXPECT_EQ(a->mass, b->mass);
    EXPECT_EQ(std::memcmp(&a->centre, &b->centre, sizeof(Vec3)), 0);
    // An ODE space is also a geom, but the public headers leave its type incomplete, so the cast
    // is needed to read its bits.
    EXPECT_EQ(dGeomGetCategoryBits(reinterpret_cast<dGeomID>(x.space)),
              dGeomGetCategoryBits(reinterpret_cast<dGeomID>(y.space)));
    EXPECT_EQ(dGeomGetCollideBits(reinterpret_cast<dGeomID>(x.chassis.space)),
              dGeomGetCollideBits(reinterpret_cast<dGeomID>(y.chassis.space)));
    EXPECT_EQ(x.chassis.collision.geomCount, y.chassis.collision.geomCount);
    // The tag leads from a geom back to its bike, so it must name this bike and not the one it is
    // compared with.
    EXPECT_EQ(y.chassis.tag.owner, b);
    EXPECT_EQ(y.chassis.tag.tagClass, GEOM_REMOTE_BIKE_BODY);
    int sa = 0, sb = 0;
    EXPECT_EQ(BikeRemoteQuery(fromFiles, &sa), 0);
    EXPECT_EQ(BikeRemoteQuery(fromEntries, &sb), 0);
    EXPECT_EQ(sa, sb);
}

TEST_F(BikeDbRemoteTest, RemoteCreationFailuresLeaveNothing)
{
    const std::string data = kDemoData + "bikes/demo1000/demo1000.cfg";
    int entry = 0;
    ASSERT_EQ(BikeInfoLoad(&entry, data.c_str()), 0);
    int id = 9;
    EXPECT_EQ(BikeCreateRemote(&id, 1, entry, 0, 0, "other"), 1);
    EXPECT_EQ(id, 0);
    // Only one entry is loaded, so the next handle is unknown. The call after it fails on world 0
    // instead.
    EXPECT_EQ(BikeCreateRemote(&id, 1, entry + 1, 0, 0, nullptr), 1);
    EXPECT_EQ(BikeCreateRemote(&id, 0, entry, 0, 0, nullptr), 1);
    // Counted after all three failures, so a bike registered before its check failed would show up
    // here.
    EXPECT_EQ(HndCount(PhyWorldGet(1)->vehicles[VEH_BIKE_REMOTE]), 0);
    // Without tyre and rider entries: tyre kinds without physics, the
    // kind's default rider.
    ASSERT_EQ(BikeCreateRemote(&id, 1, entry, 0, 0, nullptr), 0);
    const RemoteBike* r = PhyWorldFindBikeRemote(id);
    EXPECT_EQ(r->bike.rider.bodyMass, 75.0);
    // The wheels get no collision geom without tyre physics, yet the bike still has a positive
    // mass from its other parts.
    EXPECT_EQ(r->bike.wheels[0].geom, nullptr);
    EXPECT_GT(r->mass, 0.0f);
    EXPECT_EQ(BikeRemoteDestroy(id), 0);
}

} // namespace
