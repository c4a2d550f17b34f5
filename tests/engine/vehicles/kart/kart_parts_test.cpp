// Kart part databases, karts built from their entries and standalone kart
// records: the demo kart built from entries against the one its files load
// (as a record and as a remote kart), records outliving their entries, the
// id compares, the entries' caps and refusals, the ids read from files and
// entries, and the standalone operations.
#include "engine/vehicles/kart/kart_parts.h"

#include "engine/core/handle_table.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/kart_remote.h"
#include "engine/vehicles/kart/kart_setup.h"
#include "engine/vehicles/kart/kart_standalone.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The string comes back by value, so a pointer from c_str() lasts just until the end of the full
// expression that asked for it. The loads below pass it straight into a call; keeping it in a
// variable would leave it dangling.
std::string Demo(const char* name)
{
    return kDemoKart + name;
}

// Handles of the demo kart's nine entries.
KartPartHandles LoadDemoEntries()
{
    // A handle of 0 names no entry, so a load that fails leaves something the later calls treat as
    // absent. The checks here are EXPECT because ASSERT cannot be used in a function that returns
    // a value.
    KartPartHandles h = {};
    EXPECT_EQ(KartInfoLoad(&h.kart, Demo("demo125.cfg").c_str()), 0);
    EXPECT_EQ(KartBodyworkInfoLoad(&h.bodywork, Demo("bodywork.cfg").c_str()), 0);
    EXPECT_EQ(KartChassisInfoLoad(&h.chassis, Demo("chassis.cfg").c_str()), 0);
    EXPECT_EQ(KartEngineInfoLoad(&h.engine, Demo("engine.cfg").c_str()), 0);
    EXPECT_EQ(KartTyreSetLoad(&h.tyreSet, Demo("tyres/tyres.cfg").c_str()), 0);
    EXPECT_EQ(KartDriverInfoLoad(&h.driver, Demo("driver.cfg").c_str()), 0);
    // A file's place in this array is the body part number given to KartGeomInfoLoad, and
    // CreateRecord and KartCreateRemote take geoms[0] to geoms[2] in the same order. Reordering
    // the names would put a part's geometry under another part's number.
    const char* parts[KART_BODY_PARTS] = {"fbumper.cfg", "sidepods.cfg", "rbumper.cfg"};
    for (int p = 0; p < KART_BODY_PARTS; p++)
        EXPECT_EQ(KartGeomInfoLoad(&h.geoms[p], Demo(parts[p]).c_str(), p), 0);
    return h;
}

// Expects every handle to be present. The engine and geometry frees return 1 for an absent handle,
// so this suits LoadDemoEntries' handles but not LoadFamily's, whose geoms are 0.
void FreeEntries(const KartPartHandles& h)
{
    EXPECT_EQ(KartInfoFree(h.kart), 0);
    EXPECT_EQ(KartBodyworkInfoFree(h.bodywork), 0);
    EXPECT_EQ(KartChassisInfoFree(h.chassis), 0);
    EXPECT_EQ(KartEngineInfoFree(h.engine), 0);
    EXPECT_EQ(KartTyreSetFree(h.tyreSet), 0);
    EXPECT_EQ(KartDriverInfoFree(h.driver), 0);
    for (int g : h.geoms)
        EXPECT_EQ(KartGeomInfoFree(g), 0);
}

// Spreads the handles in the order KartCreateRecord takes them. They are all plain ints, so the
// compiler would not notice two of them swapped.
int CreateRecord(int* out, const KartPartHandles& h)
{
    return KartCreateRecord(out, h.kart, h.bodywork, h.chassis, h.engine, h.tyreSet, h.driver, h.geoms[0], h.geoms[1],
                            h.geoms[2]);
}

// Loads the same nine files as LoadDemoEntries, but straight into a standalone record with no
// entries in between. That makes it the reference the built record is compared with.
int LoadDemoRecord(int* out)
{
    return KartStandaloneLoad(out, Demo("demo125.cfg").c_str(), Demo("bodywork.cfg").c_str(),
                              Demo("chassis.cfg").c_str(), Demo("engine.cfg").c_str(), Demo("tyres/tyres.cfg").c_str(),
                              Demo("driver.cfg").c_str(), Demo("fbumper.cfg").c_str(), Demo("sidepods.cfg").c_str(),
                              Demo("rbumper.cfg").c_str());
}

// Compares the raw bytes, padding and pointers included. A type that holds a pointer to its own
// array never matches between two karts this way, which is why curves and parts are compared
// separately. 0.0f and -0.0f also count as different.
template <class T> bool SameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// True for equal points held in two separate arrays; a curve compared with itself, or two curves
// without points, gives false. The counts are compared before the memcmp, so its size fits both
// arrays.
bool SameCurve(const CurveTable& a, const CurveTable& b)
{
    return a.flags == b.flags && a.count == b.count && a.points != b.points &&
           std::memcmp(a.points, b.points, static_cast<size_t>(a.count) * sizeof(*a.points)) == 0;
}

// Every data block the loaders fill, compared byte for byte; the curves and
// parts by their contents (each kart owns its own arrays).
void ExpectSameData(const LocalKart& a, const LocalKart& b)
{
    // EXPECT lets every differing block be reported in one run instead of stopping at the first.
    EXPECT_STREQ(a.id, b.id);
    EXPECT_TRUE(SameBytes(a.tyres, b.tyres));
    EXPECT_TRUE(SameBytes(a.geometry, b.geometry));
    EXPECT_TRUE(SameBytes(a.chassis, b.chassis));
    EXPECT_STREQ(a.bodyworkType, b.bodyworkType);
    EXPECT_TRUE(SameBytes(a.ballast, b.ballast));
    EXPECT_TRUE(SameBytes(a.fuelTank, b.fuelTank));
    EXPECT_TRUE(SameBytes(a.batteries, b.batteries));
    EXPECT_TRUE(SameBytes(a.brakes, b.brakes));
    // Works on copies, so that the point addresses can be cleared below without touching the
    // records, which still need them for use and for freeing.
    KartEngine ea = a.engine, eb = b.engine;
    EXPECT_TRUE(SameCurve(ea.torque, eb.torque));
    EXPECT_TRUE(SameCurve(ea.brake, eb.brake));
    // The curves' contents were compared just above, and their addresses have to differ, so they
    // are nulled to let the byte compare cover the rest of the engine.
    ea.torque.points = eb.torque.points = ea.brake.points = eb.brake.points = nullptr;
    EXPECT_TRUE(SameBytes(ea, eb));
    EXPECT_TRUE(SameBytes(a.gearbox, b.gearbox));
    EXPECT_TRUE(SameBytes(a.driveline, b.driveline));
    EXPECT_TRUE(SameBytes(a.rearAxle, b.rearAxle));
    EXPECT_TRUE(SameBytes(a.aero, b.aero));
    EXPECT_TRUE(SameBytes(a.wing, b.wing));
    EXPECT_TRUE(SameBytes(a.driver, b.driver));
    EXPECT_EQ(a.minimumMass, b.minimumMass);
    EXPECT_EQ(a.airChoking, b.airChoking);
    EXPECT_TRUE(SameBytes(a.ackermann, b.ackermann));
    EXPECT_TRUE(SameBytes(a.steerRatio, b.steerRatio));
    EXPECT_TRUE(SameBytes(a.corners, b.corners));
    EXPECT_TRUE(SameBytes(a.spindles, b.spindles));
    EXPECT_TRUE(SameBytes(a.toeIn, b.toeIn) && a.toeInCurrent == b.toeInCurrent);
    EXPECT_TRUE(SameBytes(a.spacers, b.spacers) && SameBytes(a.spacerCurrent, b.spacerCurrent));
    EXPECT_TRUE(SameBytes(a.rideHeights, b.rideHeights) && SameBytes(a.rideHeightCurrent, b.rideHeightCurrent));
    // The wheels are compared by chosen members rather than as whole structs, since a wheel also
    // holds running state such as its frames, angle and load.
    for (int w = 0; w < KART_WHEELS; w++) {
        EXPECT_EQ(a.wheels[w].friction, b.wheels[w].friction);
        EXPECT_EQ(a.wheels[w].brakePressureToTorque, b.wheels[w].brakePressureToTorque);
        EXPECT_TRUE(SameBytes(a.wheels[w].tyre, b.wheels[w].tyre)) << w;
    }
    EXPECT_TRUE(SameBytes(a.aids, b.aids));
    EXPECT_TRUE(SameBytes(a.sets, b.sets));
    EXPECT_EQ(a.fittedSet, b.fittedSet);
    // ASSERT, because the count of one record sizes the memcmp over both arrays; with unequal
    // counts it would read past the shorter one. It ends this function but not the calling test.
    ASSERT_EQ(a.parts.count, b.parts.count);
    // Two records sharing one parts array would leave the second with a dangling pointer once the
    // first is freed.
    EXPECT_NE(a.parts.parts, b.parts.parts);
    EXPECT_EQ(std::memcmp(a.parts.parts, b.parts.parts, static_cast<size_t>(a.parts.count) * sizeof(DetachablePart)),
              0);
}

// Adds the part databases to the small flat-file family: a test edits files_, LoadFamily writes
// the files and loads one entry from each, and CreateRecord builds a kart from the handles.
class KartPartsTest : public KartFileTest {
protected:
    void TearDown() override
    {
        // Several tests end with entries still loaded and leave them to this call. It also runs
        // when an ASSERT has cut a test short, so entries do not carry over into the next one.
        KartDatabasesFreeAll();
        KartFileTest::TearDown();
    }

    // The small family's entries with no body parts.
    KartPartHandles LoadFamily()
    {
        // Writing first makes a test's latest edits to files_ the ones that are loaded. The geoms
        // stay 0, which builds a kart without body parts, as null part files do for the direct
        // loaders.
        WriteFamily();
        KartPartHandles h = {};
        EXPECT_EQ(KartInfoLoad(&h.kart, "def.cfg"), 0);
        EXPECT_EQ(KartBodyworkInfoLoad(&h.bodywork, "bodywork.cfg"), 0);
        EXPECT_EQ(KartChassisInfoLoad(&h.chassis, "chassis.cfg"), 0);
        EXPECT_EQ(KartEngineInfoLoad(&h.engine, "engine.cfg"), 0);
        EXPECT_EQ(KartTyreSetLoad(&h.tyreSet, "tyres.cfg"), 0);
        EXPECT_EQ(KartDriverInfoLoad(&h.driver, "driver.cfg"), 0);
        return h;
    }
};

// The two passes differ in what is freed first. One frees the entries and checks that the record
// still holds its data; the other frees the record and checks that the entries can build again.
TEST_F(KartPartsTest, DemoKartBuiltFromEntriesEqualsTheLoadedOneWhateverIsFreedFirst)
{
    for (const bool entriesFirst : {true, false}) {
        const KartPartHandles h = LoadDemoEntries();
        int built = 0, loaded = 0;
        ASSERT_EQ(CreateRecord(&built, h), 0);
        ASSERT_EQ(LoadDemoRecord(&loaded), 0);
        // Two distinct handles are needed for the comparison to mean anything.
        ASSERT_NE(built, loaded);
        const LocalKart* b = KartStandaloneFind(built);
        const LocalKart* l = KartStandaloneFind(loaded);
        ASSERT_TRUE(b && l);
        // One part for each of the three body part files, so the comparison below cannot pass on
        // two empty part lists.
        ASSERT_EQ(b->parts.count, 3);
        ExpectSameData(*b, *l);
        EXPECT_TRUE(AllCfgSlotsFree());
        if (entriesFirst) {
            // The record owns copies: freed entries leave it whole (ASan
            // would see a read of freed curve points or parts).
            FreeEntries(h);
            ExpectSameData(*b, *l);
            EXPECT_EQ(KartStandaloneFree(built), 0);
        } else {
            EXPECT_EQ(KartStandaloneFree(built), 0);
            int again = 0;
            ASSERT_EQ(CreateRecord(&again, h), 0) << "the entries still build";
            // Say built is 1 and loaded is 2: freeing 1 while 2 is still in use makes 1 the lowest
            // free handle, so the next record takes it again.
            EXPECT_EQ(again, built) << "the smallest free handle";
            EXPECT_EQ(KartStandaloneFree(again), 0);
            FreeEntries(h);
        }
        EXPECT_EQ(KartStandaloneFree(loaded), 0);
    }
}

// The frees do not agree on an absent handle: the engine, geometry and standalone ones return 1,
// the others 0. The table fixes each result as it stands, so changing one shows up here.
TEST_F(KartPartsTest, AbsentHandlesGiveEachOperationsOwnResult)
{
    const struct {
        const char* what;
        int (*op)(int);
        int result;
    } cases[] = {
        {"definition free", KartInfoFree, 0},     {"bodywork free", KartBodyworkInfoFree, 0},
        {"chassis free", KartChassisInfoFree, 0}, {"engine free", KartEngineInfoFree, 1},
        {"tyre-set free", KartTyreSetFree, 0},    {"driver free", KartDriverInfoFree, 0},
        {"geometry free", KartGeomInfoFree, 1},   {"standalone free", KartStandaloneFree, 1},
    };
    for (const auto& c : cases) {
        // 0 is the handle a refused load gives back, and 9 is one this test has not obtained from
        // anywhere, so both must count as absent.
        EXPECT_EQ(c.op(0), c.result) << c.what;
        EXPECT_EQ(c.op(9), c.result) << c.what;
    }
    KartSetup setup = {};
    KartSetupRanges ranges;
    KartTelemetry telemetry = {};
    KartStaticPoseInput in = {};
    EXPECT_EQ(KartStandaloneGetSetup(3, &setup), 1);
    EXPECT_EQ(KartStandaloneSetSetup(3, &telemetry, &in, &setup), 1);
    EXPECT_EQ(KartStandaloneGetRanges(3, &ranges), 1);
    EXPECT_EQ(KartInfoLoadSetup(1, 1, &setup, "setup.stp"), 1);
    // Starts at a value other than 0, so the 0 checked below must have been written by the refused
    // call.
    int handle = 5;
    EXPECT_EQ(KartCreateRecord(&handle, 1, 0, 0, 0, 0, 0, 0, 0, 0), 1) << "no definition entry";
    EXPECT_EQ(handle, 0);

    // Seven ids of 32 bytes, filled with a marker that shows whether a call wrote to them.
    // KartGetNames returns 0 here although both of its entries are absent.
    char ids[7][32];
    std::memset(ids, 'x', sizeof(ids));
    EXPECT_EQ(KartGetNames(4, 4, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]), 0);
    EXPECT_EQ(ids[6][31], 'x') << "outputs of absent entries untouched";
}

TEST_F(KartPartsTest, PartIdsCompareWithoutCaseAndAnEmptyIdMatchesOnlyAnEmptyKey)
{
    // Changes the definition's spelling alone; the chassis and geometry files keep "c". The
    // record's id below is therefore the chassis entry's spelling and not the definition's.
    files_["def.cfg"] = KartSet(files_["def.cfg"], "chassis/id", "C");
    KartPartHandles h = LoadFamily();
    int record = 0;
    ASSERT_EQ(CreateRecord(&record, h), 0) << "chassis \"c\" for a definition naming \"C\"";
    EXPECT_STREQ(KartStandaloneFind(record)->chassis.id, "c");
    EXPECT_EQ(KartStandaloneFree(record), 0);

    // Every part missing or of another id refuses the build and leaves no
    // record behind.
    files_["other.cfg"] = {"id = x", "geom = geom.cfg"};
    // geom.cfg takes the id x along with other.cfg, which points at it. h.chassis was loaded
    // before this change and still holds "c", so the rows after the first are refused for their
    // missing part and not for their chassis.
    files_["geom.cfg"] = {"type = kart", "id = x"};
    WriteFamily();
    KartPartHandles other = h;
    ASSERT_EQ(KartChassisInfoLoad(&other.chassis, "other.cfg"), 0);
    // Each row spoils one part and keeps the rest good: the first swaps in the chassis with id x,
    // the others put 0 in one place. The values are matched to the members by position.
    const KartPartHandles refused[] = {
        other,
        {h.kart, h.bodywork, 0, h.engine, h.tyreSet, h.driver, {}},
        {h.kart, h.bodywork, h.chassis, 0, h.tyreSet, h.driver, {}},
        {h.kart, h.bodywork, h.chassis, h.engine, 0, h.driver, {}},
        {h.kart, 0, h.chassis, h.engine, h.tyreSet, h.driver, {}},
        {h.kart, h.bodywork, h.chassis, h.engine, h.tyreSet, 0, {}},
    };
    for (const KartPartHandles& r : refused) {
        // Reset to a value other than 0 on each turn, so every refusal must write the 0 itself.
        record = 7;
        EXPECT_EQ(CreateRecord(&record, r), 1);
        EXPECT_EQ(record, 0);
        // The earlier record was freed, so 1 is the handle a new record would take. Finding
        // nothing there shows that the refused build gave its place back.
        EXPECT_EQ(KartStandaloneFind(1), nullptr);
    }

    // A definition naming no driver builds without a driver entry.
    files_["def.cfg"] = KartDrop(files_["def.cfg"], "driver/id");
    WriteFamily();
    // Overwrites h.kart with the handle of the new definition. The old definition's entry is no
    // longer reachable through h and is left to TearDown.
    ASSERT_EQ(KartInfoLoad(&h.kart, "def.cfg"), 0);
    // Driver handle 0 was refused above while the definition named driver "d". Without that key
    // the missing entry matches the empty id and the build succeeds.
    EXPECT_EQ(CreateRecord(&record, {h.kart, h.bodywork, h.chassis, h.engine, h.tyreSet, 0, {}}), 0);
    // Handle 1 again: none of the refused builds used one up.
    EXPECT_EQ(record, 1);
}

TEST_F(KartPartsTest, EntriesRefuseWhatTheLoadersRefuseAndCutWhatTheyCannotHold)
{
    // An id is held in 32 bytes including its closing null, so 31 characters are the longest that
    // fit and 32 the shortest that must be refused.
    const std::string longId(32, 'i');
    const struct {
        const char* what;
        const char* file;
        const char* key;
        std::string value;
        int (*load)(int*, const char*);
    } refusals[] = {
        {"definition of another type", "def.cfg", "type", "car", KartInfoLoad},
        {"over-long kart id", "def.cfg", "id", longId, KartInfoLoad},
        {"over-long driver id", "def.cfg", "driver/id", longId, KartInfoLoad},
        {"over-long bodywork part id", "bodywork.cfg", "sidepods/id", longId, KartBodyworkInfoLoad},
        {"geometry of another id", "geom.cfg", "id", "x", KartChassisInfoLoad},
        {"curves of another id", "curves.cfg", "id", "x", KartEngineInfoLoad},
        {"seven limiters", "engine.cfg", "engine/NumLimiter", "7", KartEngineInfoLoad},
        {"ten gears", "engine.cfg", "Gearbox/NumGears", "10", KartEngineInfoLoad},
        {"over-long engine id", "engine.cfg", "engine/id", longId, KartEngineInfoLoad},
        {"over-long tyres id", "tyres.cfg", "id", longId, KartTyreSetLoad},
        {"over-long driver id", "driver.cfg", "id", longId, KartDriverInfoLoad},
    };
    for (const auto& r : refusals) {
        // Each row changes one key of a good family. Restoring files_ at the end of the turn, with
        // WriteFamily rewriting every file on the next, keeps one row's bad value out of the
        // following rows.
        auto saved = files_;
        files_[r.file] = KartSet(files_[r.file], r.key, r.value);
        WriteFamily();
        // A value other than 0, to show that a refused load clears the caller's handle.
        int handle = 3;
        EXPECT_EQ(r.load(&handle, r.file), 1) << r.what;
        EXPECT_EQ(handle, 0) << r.what;
        // A load that gives up halfway must still release the config slots it opened, or repeated
        // refusals would use them up.
        EXPECT_TRUE(AllCfgSlotsFree()) << r.what;
        files_ = saved;
    }
    int handle = 3;
    EXPECT_EQ(KartInfoLoad(&handle, "missing.cfg"), 1);
    EXPECT_EQ(KartGeomInfoLoad(&handle, "bodywork.cfg", 3), 1) << "no fourth body part";

    // A section the tyres loader refuses (its wheel names no tyre) refuses
    // only a kart it fills.
    files_["tyres.cfg"] = KartSet(files_["tyres.cfg"], "tyresettype0/wheel2/tyre", "1");
    // Wheel 2 asks for tyre 1, but the section holds just tyre 0. LoadFamily expects every entry
    // to load, so the tyre entry accepts this section, and the refusal comes when a record is
    // built from it.
    KartPartHandles bad = LoadFamily();
    int refusedRecord = 7;
    EXPECT_EQ(CreateRecord(&refusedRecord, bad), 1);
    // The direct loaders refuse the same files, so both ways of making a kart agree on this case.
    EXPECT_EQ(KartLoadData(kart_.get(), "def.cfg", "bodywork.cfg", "chassis.cfg", "engine.cfg", "tyres.cfg",
                           "driver.cfg", nullptr, nullptr, nullptr),
              1);
    // The refused load may have filled kart_ in part, so the next KartLoadData into it starts from
    // a fresh record.
    ResetKart();
    files_["tyres.cfg"] = KartDrop(files_["tyres.cfg"], "tyresettype0/wheel2/tyre");

    // Four limiters load directly; the entry keeps two. Eight sections keep
    // six (those the definition does not name fill nothing, tyres or not),
    // eight tyres of a section six.
    files_["engine.cfg"] = KartSet(files_["engine.cfg"], "engine/NumLimiter", "4");
    // Gives the limiters 6000, 12000, 18000 and 24000, all different, so the check on limiter 1
    // below can tell which one was kept.
    for (int i = 0; i < 4; i++)
        files_["engine.cfg"].push_back("engine/Limiter" + std::to_string(i) + " = " + std::to_string(6000 * (i + 1)));
    // Sections 1 to 7 join section 0 to make eight. The definition names "dry" alone, so these
    // need neither tyres nor a matching type.
    for (int s = 1; s < 8; s++)
        files_["tyres.cfg"].push_back("tyresettype" + std::to_string(s) + "/id = s" + std::to_string(s));
    // Tyres 1 to 7 join tyre 0 to make eight, all reading the same parameter file.
    for (int t = 1; t < 8; t++) {
        // Appended, not "..." + std::to_string(t): GCC 12's optimiser warns of
        // a copy out of bounds in that operator, which cannot happen.
        std::string tyre = "tyresettype0/tyre";
        tyre += std::to_string(t);
        files_["tyres.cfg"].push_back(tyre + "/id = a");
        files_["tyres.cfg"].push_back(tyre + "/params = a.cfg");
    }
    const KartPartHandles h = LoadFamily();
    int record = 0;
    ASSERT_EQ(CreateRecord(&record, h), 0);
    // Loads the very same files directly, so each count can be set against the one from the
    // entries. The null part files match the zero geoms of the built record.
    ASSERT_EQ(KartLoadData(kart_.get(), "def.cfg", "bodywork.cfg", "chassis.cfg", "engine.cfg", "tyres.cfg",
                           "driver.cfg", nullptr, nullptr, nullptr),
              0);
    const LocalKart* built = KartStandaloneFind(record);
    EXPECT_EQ(kart_->engine.limiterCount, 4);
    // ASSERT, because limiter 1 is read next and is there only if two were kept.
    ASSERT_EQ(built->engine.limiterCount, 2);
    EXPECT_EQ(built->engine.limiters[1], kart_->engine.limiters[1]);
    // Limiter 1 is written as 6000 * (1 + 1) = 12000 and held as 200, a sixtieth of it: the file
    // counts per minute, the engine per second.
    EXPECT_EQ(built->engine.limiters[1], 200.0f);
    EXPECT_EQ(kart_->tyres.types[0].tyreCount, 8);
    EXPECT_EQ(built->tyres.types[0].tyreCount, 6);
}

TEST_F(KartPartsTest, IdsReadFromFilesAndEntries)
{
    // Adds the three body part ids, which come from the bodywork file, while the other four come
    // from the definition. The bodywork's own id "bw" is not among the seven returned.
    files_["bodywork.cfg"] = {"type = b", "id = bw", "frontbumper/id = fb", "sidepods/id = sp", "rearbumper/id = rb"};
    const KartPartHandles h = LoadFamily();
    char ids[7][32];
    // Refills the buffers before a call, so that ids left by the previous one cannot satisfy the
    // checks.
    const auto clear = [&] { std::memset(ids, 'x', sizeof(ids)); };
    const auto expectIds = [&](const char* what) {
        // In the order of the output arguments: chassis, engine, tyres and driver from the
        // definition, then front bumper, sidepods and rear bumper from the bodywork.
        const char* expected[7] = {"c", "e", "t", "d", "fb", "sp", "rb"};
        for (int i = 0; i < 7; i++)
            EXPECT_STREQ(ids[i], expected[i]) << what << " " << i;
    };
    clear();
    EXPECT_EQ(KartReadDataIds("def.cfg", "bodywork.cfg", ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]), 0);
    expectIds("files");
    clear();
    EXPECT_EQ(KartGetNames(h.kart, h.bodywork, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]), 0);
    expectIds("entries");

    clear();
    // Leaving out the definition still returns 0 and the bodywork ids are read. The next call
    // names a file that does not exist, which is an error, unlike a null.
    EXPECT_EQ(KartReadDataIds(nullptr, "bodywork.cfg", ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]), 0);
    EXPECT_EQ(ids[0][0], 'x') << "a null file is skipped";
    EXPECT_STREQ(ids[5], "sp");
    EXPECT_EQ(KartReadDataIds("missing.cfg", nullptr, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]), 1);

    // An id of 32 characters is refused and gives ""; the others are read.
    files_["def.cfg"] = KartSet(files_["def.cfg"], "engine/id", std::string(40, 'e'));
    WriteFamily();
    clear();
    // The engine id sits between the chassis and driver ids in the output, so finding "c" and "d"
    // on either side of the empty string shows that reading goes on after the refusal.
    EXPECT_EQ(KartReadDataIds("def.cfg", nullptr, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]), 1);
    EXPECT_STREQ(ids[0], "c");
    EXPECT_STREQ(ids[1], "");
    EXPECT_STREQ(ids[3], "d");
    EXPECT_TRUE(AllCfgSlotsFree());
}

TEST_F(KartPartsTest, StandaloneRecordsStartOnTheFirstSetOfTheDefaultType)
{
    // Sets are numbered through all the types: three dry ones take 0 to 2 and two wet ones 3 and
    // 4. With type 1 as the default, a record must start on set 3 out of 5.
    files_["def.cfg"] = KartSet(files_["def.cfg"], "tyresettype0/numsets", "3");
    for (const char* line :
         {"tyresettype1/id = wet", "tyresettype1/name = Wet", "tyresettype1/numsets = 2", "tyresettypesetting = 1"})
        files_["def.cfg"].push_back(line);
    // The tyres file needs a section for the new type as well, since the definition now names
    // "wet" and the build fills its tyres from here.
    files_["tyres.cfg"].push_back("tyresettype1/id = wet");
    files_["tyres.cfg"].push_back("tyresettype1/tyre0/id = a");
    files_["tyres.cfg"].push_back("tyresettype1/tyre0/params = a.cfg");
    const KartPartHandles h = LoadFamily();
    int built = 0, loaded = 0;
    ASSERT_EQ(CreateRecord(&built, h), 0);
    ASSERT_EQ(KartStandaloneLoad(&loaded, "def.cfg", "bodywork.cfg", "chassis.cfg", "engine.cfg", "tyres.cfg",
                                 "driver.cfg", nullptr, nullptr, nullptr),
              0);
    // Records built from entries and records loaded from files must choose the same set.
    for (const int handle : {built, loaded}) {
        EXPECT_EQ(KartStandaloneFind(handle)->fittedSet, 3);
        EXPECT_EQ(KartStandaloneFind(handle)->sets.count, 5);
        KartSetup setup = {};
        ASSERT_EQ(KartStandaloneGetSetup(handle, &setup), 0);
        EXPECT_EQ(setup.tyreSetType, 1);
        EXPECT_EQ(setup.tyreSet, 3);
    }
}

// Standalone operations on the demo kart.
TEST_F(KartPartsTest, StandaloneSetupsPoseTheKartAndLeaveTheDefaults)
{
    int handle = 0;
    ASSERT_EQ(LoadDemoRecord(&handle), 0);
    // Points into the live record, so it sees whatever KartStandaloneSetSetup changes. It is good
    // for as long as the handle is not freed.
    LocalKart* kart = KartStandaloneFind(handle);
    KartSetup defaults;
    // memset clears the padding bytes as well, which matters because the whole struct is compared
    // with memcmp further down.
    std::memset(&defaults, 0, sizeof(defaults));
    // The notes and the reserved field are marked before the call because KartStandaloneGetSetup
    // must leave both as the caller set them.
    std::strcpy(defaults.notes, "mine");
    defaults.reserved = 42;
    ASSERT_EQ(KartStandaloneGetSetup(handle, &defaults), 0);
    EXPECT_STREQ(defaults.notes, "mine");
    EXPECT_EQ(defaults.reserved, 42);
    EXPECT_EQ(defaults.tyreSetType, 0);
    EXPECT_EQ(defaults.tyreSet, 0);
    EXPECT_EQ(defaults.steeringRatio, kart->steerRatio.defaultIndex);
    // Wheels 0 and 1 take the type's tyre 0 and wheels 2 and 3 its tyre 1, so each pair is checked
    // against its own tyre's default pressure position.
    for (int w = 0; w < KART_WHEELS; w++)
        EXPECT_EQ(defaults.pressure[w], kart->tyres.types[0].tyres[w < 2 ? 0 : 1].pressure.defaultPos) << w;

    // The wet type's second set, another steering ratio, a camber index past
    // its range.
    KartSetup setup = defaults;
    // 1 minus the default picks the other of ratios 0 and 1, so there must be at least two of
    // them.
    ASSERT_GT(kart->steerRatio.count, 1);
    setup.steeringRatio = 1 - defaults.steeringRatio;
    // Positions run up to and including count, so count + 5 is past the end. The setup is not
    // refused: the value is held at the top of the range, as checked below.
    setup.camber[0] = kart->spindles[0].camberRange.count + 5;
    setup.tyreSetType = 1;
    // The number counts through all the types and not within the wet one, and it turns up
    // unchanged in fittedSet.
    setup.tyreSet = 5;
    KartStaticPoseInput in = {};
    Mat4 identity;
    Mat4Identity(&identity);
    std::memcpy(in.pose, identity.m, sizeof(in.pose));
    in.steering = 0.5f;
    KartTelemetry pose;
    std::memset(&pose, 0, sizeof(pose));
    ASSERT_EQ(KartStandaloneSetSetup(handle, &pose, &in, &setup), 0);
    const SettingRange& camber = kart->spindles[0].camberRange;
    EXPECT_EQ(kart->spindles[0].camber, VehRangeValue(&camber, camber.count)) << "the range's maximum";
    EXPECT_EQ(kart->fittedSet, 5);
    // The telemetry reports where the type's section lies in the tyres file, which need not be the
    // type's own index, 1.
    EXPECT_EQ(pose.tyreType, kart->tyres.types[1].fileIndex) << "the wet type's section";
    // Wheel 2 is a rear wheel, so it must now carry tyre 1 of the wet type.
    EXPECT_STREQ(kart->wheels[2].tyre.id, kart->tyres.types[1].tyres[1].id);
    EXPECT_EQ(pose.wheels[2].loadedRadius, kart->tyres.types[1].tyres[1].radius);
    EXPECT_EQ(pose.partCount, 3);
    EXPECT_NE(pose.steer[0].steerAngle, 0.0f) << "steered by half the lock";
    EXPECT_EQ(pose.steering, 0.5f);

    // Starts as a copy because KartStandaloneGetSetup leaves the notes and the reserved field
    // alone. From an empty struct these two would differ and the memcmp would fail.
    KartSetup after = defaults;
    ASSERT_EQ(KartStandaloneGetSetup(handle, &after), 0);
    EXPECT_EQ(std::memcmp(&after, &defaults, sizeof(after)), 0) << "the defaults whatever was applied";

    KartSetupRanges ranges, expected;
    // Both structs start as zero bytes, so padding or members left unwritten compare equal.
    std::memset(&ranges, 0, sizeof(ranges));
    std::memset(&expected, 0, sizeof(expected));
    ASSERT_EQ(KartStandaloneGetRanges(handle, &ranges), 0);
    KartBuildSetupRanges(kart, nullptr, &expected);
    EXPECT_EQ(std::memcmp(&ranges, &expected, sizeof(ranges)), 0);
    EXPECT_EQ(ranges.steeringRatioCount, kart->steerRatio.count);
}

// Remote karts built from entries and setups read for entries: a world.
class KartPartsWorldTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        // Gives world 1 a flat ground at height 0, facing up. PhyInit has to come first, as it
        // sets up the worlds.
        PhyWorldSetGroundPlane(1, &o, &up);
    }
    void TearDown() override
    {
        // Frees the entries while the physics is still up, then shuts it down, then lets the base
        // class finish. This also runs after a failed ASSERT.
        KartDatabasesFreeAll();
        PhyShutdown();
        TempFolderTest::TearDown();
    }
};

TEST_F(KartPartsWorldTest, RemoteKartBuiltFromEntriesEqualsTheLoadedOne)
{
    const KartPartHandles h = LoadDemoEntries();
    // Takes the expected kart id as its last argument, so the same entries can be tried with a
    // wrong id and then with the right one.
    const auto create = [&h](int* id, const char* expected) {
        return KartCreateRemote(id, 1, h.kart, h.bodywork, h.chassis, h.engine, h.tyreSet, h.driver, h.geoms[0],
                                h.geoms[1], h.geoms[2], expected);
    };
    PhysWorld* w = PhyWorldGet(1);
    int id = 5;
    EXPECT_EQ(create(&id, "other"), 1);
    EXPECT_EQ(id, 0);
    // The refusal must also take the half-made kart out of the world's vehicle table, not just
    // return 1 and a zero id.
    EXPECT_EQ(HndCount(w->vehicles[VEH_KART_REMOTE]), 0) << "nothing left of the refused kart";
    // The demo kart's id in capitals is accepted, so this compare ignores case like those of the
    // part ids.
    ASSERT_EQ(create(&id, "DEMO125"), 0);
    // Freed before the comparison, so the checks below read what the remote kart itself owns.
    FreeEntries(h);

    int loaded = 0;
    ASSERT_EQ(KartRemoteCreate(&loaded, 1, Demo("demo125.cfg").c_str(), Demo("bodywork.cfg").c_str(),
                               Demo("chassis.cfg").c_str(), Demo("engine.cfg").c_str(), Demo("tyres/tyres.cfg").c_str(),
                               Demo("driver.cfg").c_str(), Demo("fbumper.cfg").c_str(), Demo("sidepods.cfg").c_str(),
                               Demo("rbumper.cfg").c_str(), nullptr),
              0);
    const RemoteKart* a = PhyWorldFindKartRemote(id);
    const RemoteKart* b = PhyWorldFindKartRemote(loaded);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->mass, b->mass);
    // Also requires the two karts to hold separate point arrays, since SameCurve fails on a shared
    // one.
    EXPECT_TRUE(SameCurve(a->kart.engine.torque, b->kart.engine.torque));
    EXPECT_TRUE(SameBytes(a->kart.chassis.frontInertia, b->kart.chassis.frontInertia));
    EXPECT_TRUE(SameBytes(a->kart.tyres, b->kart.tyres));
    EXPECT_EQ(a->kart.parts.count, b->kart.parts.count);
    EXPECT_EQ(a->kart.fittedSet, b->kart.fittedSet);
    EXPECT_EQ(KartRemoteDestroy(id), 0);
    EXPECT_EQ(KartRemoteDestroy(loaded), 0);
}

TEST_F(KartPartsWorldTest, SetupFilesReadForEntries)
{
    int local = 0;
    ASSERT_EQ(KartCreate(&local, 1, Demo("demo125.cfg").c_str(), Demo("bodywork.cfg").c_str(),
                         Demo("chassis.cfg").c_str(), Demo("engine.cfg").c_str(), Demo("tyres/tyres.cfg").c_str(),
                         Demo("driver.cfg").c_str(), Demo("fbumper.cfg").c_str(), Demo("sidepods.cfg").c_str(),
                         Demo("rbumper.cfg").c_str(), nullptr, 0, 0),
              0);
    KartSetup saved;
    ASSERT_EQ(KartGetSetup(local, &saved), 0);
    // Sets a gear and a note that can be recognised after the round trip through the file.
    saved.gear[0] = 1;
    std::strcpy(saved.notes, "wet day");
    const std::string path = "demo.stp";
    ASSERT_EQ(KartSaveSetup(local, &saved, path.c_str()), 0);

    const KartPartHandles h = LoadDemoEntries();
    KartSetup read;
    // Starts from zeros, so the gear 1 and the note checked below must have come from the file.
    std::memset(&read, 0, sizeof(read));
    ASSERT_EQ(KartInfoLoadSetup(h.kart, h.engine, &read, path.c_str()), 0);
    EXPECT_EQ(read.gear[0], 1);
    EXPECT_STREQ(read.notes, "wet day");
    EXPECT_EQ(KartInfoLoadSetup(h.kart, h.engine, &read, "missing.stp"), 1);
    // The path is the good one again, so this refusal and the next come from the missing engine or
    // definition entry: the read needs both.
    EXPECT_EQ(KartInfoLoadSetup(h.kart, 0, &read, path.c_str()), 1);
    EXPECT_EQ(KartInfoLoadSetup(0, h.engine, &read, path.c_str()), 1);
    EXPECT_EQ(KartDestroy(local), 0);
}

} // namespace
