// The local car's setups, setup files, tyre sets, telemetry, suspension
// rates and setup ranges served through the dispatcher: files against ones
// built by hand from the layout, refused files and indexes, applying a setup,
// the reader slots of the telemetry, and the rates' figures against the
// car's own pose and masses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/platform/plat_file.h"
#include "engine/runtime/engine_dispatch.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/car/car_setup.h"
#include "engine/vehicles/curve_eval.h"
#include "engine/vehicles/setting_range.h"
#include "interface/car_records.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"
#include "tests/engine/vehicles/car/car_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Checks the local car's engine calls by comparing what they return, write or refuse with the
// car's own fields. SetUp stores the dispatcher behind gEngineCall, starts the physics world and
// places one demo car, which tests reach both by id_ through calls and by car_ directly. Setups
// start from Current or Moved and are compared here, and HandFile builds the expected file bytes
// without the engine's writer. The calls answer 0 for done and 1 for refused. Tests also alter
// car_ behind the calls' back to tell stored values from recomputed ones.
bool SameSetup(const CarSetup& a, const CarSetup& b)
{
    // The fields before notes are ints without gaps, so raw bytes can be compared. Notes are
    // compared as text because bytes after the terminator may differ, which is why the one field
    // behind them is compared separately.
    return std::memcmp(&a, &b, offsetof(CarSetup, notes)) == 0 && std::strcmp(a.notes, b.notes) == 0 &&
           a.asymmetrical == b.asymmetrical;
}

// The file operation that is to fail; -1 matches none. It is not a fixture member because the hook
// is a plain function.
int gFailOp = -1;
// Answers 1 to make the operation fail and 0 to let it go ahead, whatever the path.
int FailOp(int op, const char*)
{
    return op == gFailOp ? 1 : 0;
}

class CarSetupCalls : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ModStoreEngineCall(EngineCall);
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
        id_ = Create(kCarDemo + "demo2000.cfg", kCarDemo + "tyres/tyresets.cfg");
        car_ = PhyWorldFindCarLocal(id_);
        ASSERT_NE(car_, nullptr);
        // A created car stays inactive until it is placed. The call takes a varying argument list,
        // so nothing converts the numbers: they must be written as doubles, and a plain 0 would be
        // read wrongly.
        ASSERT_EQ(gEngineCall(EC_CAR_RESPAWN, id_, 0.0, 0.0, 0.0, 2.0), 0);
        // Taken at once, before a test changes the car, as the yardstick for refused files.
        CarDefaultSetup(car_, &defaults_);
    }
    void TearDown() override
    {
        // The hook goes first, since a failed ASSERT may have left a test while it was set, and
        // later file work would then fail too. The dispatcher is cleared after the physics world
        // is down.
        PlatFileSetFailHook(nullptr);
        PhyShutdown();
        ModStoreEngineCall(nullptr);
        TempFolderTest::TearDown();
    }

    static int Create(const std::string& data, const std::string& tyres, int locked = 0)
    {
        // Stays 0 if the creation fails. The failure is recorded without stopping, as a function
        // that returns a value cannot ASSERT.
        int id = 0;
        EXPECT_EQ(gEngineCall(EC_CAR_CREATE, &id, 1, data.c_str(), tyres.c_str(), nullptr, locked, 0), 0) << data;
        return id;
    }

    void Step(int n)
    {
        // Fixed steps keep the runs comparable: 1500 of them advance the world by 3.0 in units of
        // the step length.
        for (int i = 0; i < n; i++)
            PhyWorldStepOnce(1, 0.002f);
    }

    // Id 0 stands for the fixture's own car, because a default argument cannot name a member.
    CarSetup Current(int id = 0) const
    {
        CarSetup s = {};
        EXPECT_EQ(gEngineCall(EC_CAR_GET_SETUP, id ? id : id_, &s), 0);
        return s;
    }

    // A setup away from the defaults in every kind of item: the rain tyres'
    // second set, the top of the fuel and spring ranges, another final drive.
    CarSetup Moved() const
    {
        // Starting from the car's own setup keeps the items not changed below valid.
        CarSetup s = Current();
        s.fuel = car_->fuelTank.capacity.count / 2;
        s.tyreSetType = 1;
        // Sets are numbered across all types. With four slick sets ahead of them, the first rain
        // set is 4 and this is 5.
        s.tyreSet = VehFirstTyreSet(&car_->tyres, 1) + 1;
        s.stagger = 0;
        // The count of a setting range is itself a valid step, the highest one. The count of a
        // list, as with the final drives below, is one past its last entry.
        for (int w = 0; w < 4; w++)
            s.pressure[w] = car_->tyres.types[1].tyres[0].pressure.count;
        for (int a = 0; a < 2; a++)
            for (int n = 0; n < 2; n++)
                s.shock[a][n][0] = car_->axles[a].shocks[n].spring.count;
        s.finalDrive = car_->driveline.finalCount - 1;
        s.rideHeight[1][0] = s.rideHeight[1][1] = 0;
        return s;
    }

    // The file as the layout gives it, field by field.
    static std::string HandFile(const CarSetup& s, const char* id, int gears, const std::string& notes,
                                uint32_t magic = 0x89abcdef, int version = 272)
    {
        std::string out;
        // Writes four bytes, lowest first, whatever the host's byte order. Shifting an unsigned
        // copy gives negative values their two's complement bytes.
        auto put = [&](int32_t v) {
            for (int i = 0; i < 4; i++)
                out.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
        };
        put(static_cast<int32_t>(magic));
        // The version takes two bytes, low one first: 272 is 0x0110, so 0x10 and then 0x01.
        out.push_back(static_cast<char>(version & 0xFF));
        out.push_back(static_cast<char>(version >> 8));
        std::string idField(id);
        // Pads the id with zeros to its fixed 32 bytes, which ends the header at 4 + 2 + 32 = 38
        // bytes.
        idField.resize(32, '\0');
        out += idField;
        put(s.steering);
        for (int k = 0; k < 6; k++)
            put(s.caster[k / 2][k % 2]);
        // The comma keeps both writes in the loop body, so the values alternate axle by axle; two
        // loops would give another layout. The next loop does the same side by side.
        for (int a = 0; a < 3; a++)
            put(s.toeIn[a]), put(s.spacers[a]);
        for (int k = 0; k < 6; k++)
            put(s.camber[k / 2][k % 2]), put(s.rideHeight[k / 2][k % 2]);
        put(s.brakeBias), put(s.brakeLeverage), put(s.masterCylinder);
        for (int k = 0; k < 6; k++)
            for (int i = 0; i < 5; i++)
                put(s.shock[k / 2][k % 2][i]);
        for (int a = 0; a < 3; a++)
            put(s.rollbar[a]);
        put(s.gearingSet);
        // Just the car's own gears are stored, so the file length depends on the car.
        for (int g = 0; g < gears; g++)
            put(s.gear[g]);
        for (int32_t v : {s.finalDrive,   s.mainRamp,     s.mainClutches, s.frontRamp,   s.frontClutches, s.rearRamp,
                          s.rearClutches, s.tyreSetType,  s.tyreSet,      s.stagger,     s.pressure[0],   s.pressure[1],
                          s.pressure[2],  s.pressure[3],  s.pressure[4],  s.pressure[5], s.fuel,          s.ballastLong,
                          s.ballastLat,   s.wingAngle[0], s.wingAngle[1]})
            put(v);
        // The length counts the text alone; no terminator is written.
        put(static_cast<int32_t>(notes.size()));
        out += notes;
        put(s.asymmetrical);
        return out;
    }

    int id_ = 0;
    LocalCar* car_ = nullptr;
    CarSetup defaults_ = {};
};

TEST_F(CarSetupCalls, SavedFilesMatchTheLayoutAndLoadBackEqual)
{
    CarWriteMassedFixtures();
    const int pistons = Create("pistons.cfg", "tyres.cfg");
    // Every int a value of its own, so a field out of place shows.
    CarSetup numbered = {};
    // These values lie far outside the car's choices and are still saved, so saving does not check
    // ranges; loading does.
    auto* ints = reinterpret_cast<int32_t*>(&numbered);
    for (size_t k = 0; k < offsetof(CarSetup, notes) / 4; k++)
        ints[k] = 1000 + static_cast<int32_t>(k);
    // A negative value shows that the sign survives the four bytes, and this field lies behind the
    // notes, where the numbering loop does not reach.
    numbered.asymmetrical = -7;
    // Two cars with different gear counts, 6 and 1, move everything behind the gears by 20 bytes.
    for (const auto& [id, name, gears] :
         {std::make_tuple(id_, "demo2000", 6), std::make_tuple(pistons, "fixture_pistons", 1)})
        for (const std::string notes : {"", "softer rear for the wet chicane"}) {
            StrCopy(numbered.notes, sizeof(numbered.notes), notes.c_str());
            ASSERT_EQ(gEngineCall(EC_CAR_SAVE_SETUP, id, &numbered, "a.stp"), 0);
            const std::string want = HandFile(numbered, name, gears, notes);
            // 38 header bytes, 83 ints outside the gears, the notes length and the last int make
            // 38 + 332 + 8 = 378. The demo car with empty notes gives 378 + 24 = 402.
            EXPECT_EQ(want.size(), 378 + 4 * gears + notes.size());
            EXPECT_EQ(Read("a.stp"), want) << name << " notes \"" << notes << "\"";
        }

    // The car's own kind of setup comes back whole through the file.
    CarSetup s = Moved();
    StrCopy(s.notes, sizeof(s.notes), "rain set two");
    s.asymmetrical = 3;
    ASSERT_EQ(gEngineCall(EC_CAR_SAVE_SETUP, id_, &s, "b.stp"), 0);
    CarSetup back;
    // The filler makes a field that loading leaves unwritten show up, including the gear entries
    // the file does not hold.
    std::memset(&back, 0x5a, sizeof(back));
    ASSERT_EQ(gEngineCall(EC_CAR_LOAD_SETUP, id_, &back, "b.stp"), 0);
    EXPECT_TRUE(SameSetup(back, s));
    // Gear entries beyond the car's count come back zero-filled.
    EXPECT_EQ(back.gear[6], 0);
}

TEST_F(CarSetupCalls, RefusedFilesGiveTheDefaultsAndLeaveTheCarAlone)
{
    const CarSetup s = Moved();
    // The valid file from which the damaged ones are cut or changed.
    const std::string good = HandFile(s, "demo2000", 6, "notes");
    std::string badNotes = good;
    // With six gears the notes length stands at byte 370 + 24 = 394. The bytes 0xF4 0x01 read as
    // 0x01F4, one more than the 499 characters the field can hold beside its terminator.
    badNotes[370 + 24] = static_cast<char>(0xF4), badNotes[371 + 24] = 0x01; // length 500
    CarSetup badIndex = s;
    badIndex.fuel = car_->fuelTank.capacity.count + 1;
    // Each entry breaks one rule. Id case, version and total length must match exactly: one byte
    // too few or too many refuses the file, and five gears fail by length. The last entry has a
    // correct layout but holds a value this car does not offer.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"foreign magic", HandFile(s, "demo2000", 6, "", 0x6C7C714C)},
        {"older version", HandFile(s, "demo2000", 6, "", 0x89abcdef, 271)},
        {"other id", HandFile(s, "demo2001", 6, "")},
        {"id in other case", HandFile(s, "Demo2000", 6, "")},
        {"short", good.substr(0, good.size() - 1)},
        {"padded", good + std::string(1, '\0')},
        {"five gears", HandFile(s, "demo2000", 5, "")},
        {"notes too long", badNotes},
        {"header only", good.substr(0, 38)},
        {"empty", ""},
        {"fuel beyond its range", HandFile(badIndex, "demo2000", 6, "")},
    };
    const CarSetup before = Current();
    const double fuel = car_->fuelTank.fuel;
    for (const auto& [name, bytes] : files) {
        Write("c.stp", bytes);
        CarSetup out;
        // Filled so that getting the defaults back proves the whole setup was written, not left
        // over from the case before.
        std::memset(&out, 0x5a, sizeof(out));
        EXPECT_EQ(gEngineCall(EC_CAR_LOAD_SETUP, id_, &out, "c.stp"), 1) << name;
        EXPECT_TRUE(SameSetup(out, defaults_)) << name;
        EXPECT_TRUE(SameSetup(Current(), before)) << name;
    }
    CarSetup out;
    EXPECT_EQ(gEngineCall(EC_CAR_LOAD_SETUP, id_, &out, ""), 1);
    EXPECT_TRUE(SameSetup(out, defaults_));
    EXPECT_EQ(gEngineCall(EC_CAR_LOAD_SETUP, id_, &out, "missing.stp"), 1);
    // Without a car there are no defaults to fall back on, unlike with a missing file.
    EXPECT_EQ(gEngineCall(EC_CAR_LOAD_SETUP, id_ + 1, &out, "c.stp"), 1);
    EXPECT_EQ(out.fuel, 0); // zero-filled for no car
    EXPECT_EQ(car_->fuelTank.fuel, fuel);
    EXPECT_EQ(defaults_.asymmetrical, car_->asymmetrical);
    EXPECT_EQ(defaults_.tyreSet, 0);
}

TEST_F(CarSetupCalls, AFailedSaveKeepsTheOlderFile)
{
    const CarSetup s = Moved();
    ASSERT_EQ(PlatMakeDir("sub"), 0);
    // The name is given with a backslash and in the wrong case on purpose: the save must find the
    // existing folder sub, as the read below shows.
    ASSERT_EQ(gEngineCall(EC_CAR_SAVE_SETUP, id_, &s, "SUB\\keep.stp"), 0);
    const std::string old = Read("sub/keep.stp");
    ASSERT_EQ(old, HandFile(s, "demo2000", 6, ""));
    // Differs from the stored setup, so that any byte of it reaching the old file would show.
    CarSetup other = defaults_;
    StrCopy(other.notes, sizeof(other.notes), "never written");
    // Opening, writing and renaming fail in turn. The old file surviving a failed rename means the
    // new content is written elsewhere first and takes the name as the last step.
    for (int op : {PLAT_FILE_OPEN_WRITE, PLAT_FILE_WRITE, PLAT_FILE_RENAME}) {
        gFailOp = op;
        PlatFileSetFailHook(FailOp);
        EXPECT_EQ(gEngineCall(EC_CAR_SAVE_SETUP, id_, &other, "sub/keep.stp"), 1) << op;
        // Taken off before the file is read back, so just the save runs under the failing hook.
        PlatFileSetFailHook(nullptr);
        EXPECT_EQ(Read("sub/keep.stp"), old) << op;
    }
    EXPECT_EQ(gEngineCall(EC_CAR_SAVE_SETUP, id_ + 1, &s, "x.stp"), 1);
    // Notes that fill the field without a terminator stop at 499 characters.
    std::memset(other.notes, 'n', sizeof(other.notes));
    ASSERT_EQ(gEngineCall(EC_CAR_SAVE_SETUP, id_, &other, "long.stp"), 0);
    EXPECT_EQ(Read("long.stp"), HandFile(other, "demo2000", 6, std::string(499, 'n')));
}

TEST_F(CarSetupCalls, IndexesOutsideTheCarsChoicesAreRefused)
{
    const LocalCar* c = car_;
    // Each entry spoils one item of an otherwise valid setup. Range and step counts are valid
    // values themselves, so those entries use count + 1; list counts are one past the end, so
    // gear, final drive, bump and tyre sets use the count as it is.
    const std::vector<std::pair<const char*, std::function<void(CarSetup&)>>> cases = {
        {"fuel", [&](CarSetup& s) { s.fuel = c->fuelTank.capacity.count + 1; }},
        {"steering", [](CarSetup& s) { s.steering = -1; }},
        {"caster", [&](CarSetup& s) { s.caster[0][1] = c->geometry.axles[0].sides[1].casterSteps + 1; }},
        {"camber", [](CarSetup& s) { s.camber[1][0] = 1000; }},
        {"gear", [&](CarSetup& s) { s.gear[5] = c->gearbox.sets[0].ratioCount; }},
        {"gearing set", [](CarSetup& s) { s.gearingSet = 3; }},
        {"final drive", [&](CarSetup& s) { s.finalDrive = c->driveline.finalCount; }},
        {"clutches", [&](CarSetup& s) { s.mainClutches = c->driveline.main.clutchesMax + 1; }},
        {"spring", [](CarSetup& s) { s.shock[1][1][0] = -1; }},
        {"bump", [&](CarSetup& s) { s.shock[0][0][1] = c->axles[0].shocks[0].bumpCount; }},
        {"tyre-set type", [&](CarSetup& s) { s.tyreSetType = c->tyres.typeCount; }},
        {"tyre set", [&](CarSetup& s) { s.tyreSet = c->sets.count; }},
        {"stagger", [](CarSetup& s) { s.stagger = 2; }},
        {"pressure", [&](CarSetup& s) { s.pressure[3] = c->wheels[3].tyre.pressure.count + 1; }},
        {"wing", [&](CarSetup& s) { s.wingAngle[1] = c->wings[1].angle.count + 1; }},
    };
    const CarSetup before = Current();
    for (const auto& [name, mutate] : cases) {
        CarSetup s = Moved();
        mutate(s);
        // Storing and applying make the same check before they change anything, so one bad item
        // leaves the whole setup as it was.
        EXPECT_EQ(gEngineCall(EC_CAR_SET_SETUP, id_, &s), 1) << name;
        EXPECT_EQ(gEngineCall(EC_CAR_APPLY_SETUP, id_, &s), 1) << name;
        EXPECT_TRUE(SameSetup(Current(), before)) << name;
    }
    // The third axle and its wheels, which the car lacks, are carried as
    // they come.
    CarSetup s = Moved();
    s.caster[2][0] = 77;
    s.shock[2][1][4] = -3;
    s.pressure[5] = 99;
    ASSERT_EQ(gEngineCall(EC_CAR_SET_SETUP, id_, &s), 0);
    const CarSetup now = Current();
    EXPECT_EQ(now.caster[2][0], 77);
    EXPECT_EQ(now.shock[2][1][4], -3);
    EXPECT_EQ(now.pressure[5], 99);
    EXPECT_EQ(gEngineCall(EC_CAR_SET_SETUP, id_ + 1, &s), 1);
}

TEST_F(CarSetupCalls, ApplyingChangesOnlyWhatDiffers)
{
    Step(200);
    // Set directly, so the fuel no longer agrees with the setup's fuel step. An apply that refuels
    // without need would overwrite the 3.0.
    car_->fuelTank.fuel = 3.0;
    const CarSetup own = Current();
    // Notes and the field behind them have no effect on the mechanics, so this setup too must
    // count as unchanged.
    CarSetup notes = own;
    StrCopy(notes.notes, sizeof(notes.notes), "only the notes");
    notes.asymmetrical = 5;
    const dReal* p = dBodyGetPosition(car_->wheels[2].body);
    // Copied out, because the pointer leads into the live body and would follow any move that an
    // apply makes.
    const Vec3 wheelBefore{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    // The cast gives both list entries one type; a list of mixed pointer types would not be
    // deduced.
    for (const CarSetup* s : {&own, static_cast<const CarSetup*>(&notes)}) {
        ASSERT_EQ(gEngineCall(EC_CAR_APPLY_SETUP, id_, s), 0);
        EXPECT_EQ(car_->fuelTank.fuel, 3.0);
        EXPECT_EQ(dBodyGetPosition(car_->wheels[2].body)[1], wheelBefore.y);
    }
    // Set stores without recomputing; apply of the same then finds nothing
    // to do.
    const CarSetup moved = Moved();
    ASSERT_EQ(gEngineCall(EC_CAR_SET_SETUP, id_, &moved), 0);
    EXPECT_TRUE(SameSetup(Current(), moved));
    EXPECT_EQ(car_->fuelTank.fuel, 3.0);
    ASSERT_EQ(gEngineCall(EC_CAR_APPLY_SETUP, id_, &moved), 0);
    EXPECT_EQ(car_->fuelTank.fuel, 3.0);

    // Goes back to the first setup so that the next apply finds real differences; the stored setup
    // already equals moved at this point.
    ASSERT_EQ(gEngineCall(EC_CAR_APPLY_SETUP, id_, &own), 0);
    // Read between the two applies, because the later check compares against the value that stood
    // before the new springs and preload.
    const float rest = car_->axles[1].shocks[0].effectiveRest;
    ASSERT_EQ(gEngineCall(EC_CAR_APPLY_SETUP, id_, &moved), 0);
    EXPECT_FLOAT_EQ(car_->fuelTank.fuel, VehRangeValue(&car_->fuelTank.capacity, moved.fuel));
    EXPECT_EQ(car_->fittedSet, moved.tyreSet);
    EXPECT_EQ(car_->wheels[3].tyre.radius, car_->tyres.types[1].tyres[0].radius);
    const CarShock& sh = car_->axles[1].shocks[0];
    EXPECT_FLOAT_EQ(sh.k, VehRangeValue(&sh.spring, moved.shock[1][0][0]));
    // The travel takes the last reset's effective rest length with the new
    // preload; the rest length itself is left to placing.
    EXPECT_EQ(sh.effectiveRest, rest);
    const CarAxleSide& sd = car_->axles[1].sides[0];
    float r = 1.0f;
    VehCurveEval(&sd.ratioGen, rest / sh.restLength, &r);
    // A shock length becomes wheel travel by dividing by the ratio that the curve gives at rest /
    // restLength. With compress set, the ride height is added after the division; otherwise the
    // preload lengthens the shock before it.
    EXPECT_FLOAT_EQ(sd.travel, sd.rideHeight.compress ? rest / r + sd.rideHeightValue : (sh.preloadValue + rest) / r);
    EXPECT_FLOAT_EQ(car_->wheels[3].pressure,
                    VehRangeValue(&car_->wheels[3].tyre.pressure, car_->wheels[3].pressureSetting));
}

TEST_F(CarSetupCalls, TyreStateReadsResetsAndWritesSets)
{
    CarTyreStateReport r = {};
    const int sets = car_->sets.count;
    ASSERT_EQ(sets, 6);
    // Slicks: one record each front wheel, one per stagger choice behind.
    car_->sets.slots[0].records[3].wear[1] = 0.25;
    car_->sets.slots[4].records[2].temperature[0] = 330.0;
    ASSERT_EQ(gEngineCall(EC_CAR_GET_TYRE_STATE, id_, &r, 0), 0);
    EXPECT_EQ(r.fittedSet, 0);
    // Records 0 and 1 belong to the front wheels, 2 and 3 to the left of the rear pair's stagger
    // choices, 4 and 5 to the other rear wheel.
    EXPECT_EQ(r.tyreRecord[2], 2 + car_->tyres.types[0].stagger.current);
    EXPECT_EQ(r.tyreRecord[3], 4 + car_->tyres.types[0].stagger.current);
    EXPECT_FLOAT_EQ(r.fuel, static_cast<float>(car_->fuelTank.fuel));
    CarTyreStateReport first = {};
    // Set 1 is the fitted one at this point, so asking by number must give the same bytes as
    // asking with 0.
    ASSERT_EQ(gEngineCall(EC_CAR_GET_TYRE_STATE, id_, &first, 1), 0);
    EXPECT_EQ(std::memcmp(&first, &r, sizeof(r)), 0);
    ASSERT_EQ(gEngineCall(EC_CAR_GET_TYRE_STATE, id_, &r, 5), 0);
    EXPECT_EQ(r.tyreRecord[3], 3); // rain: one record a wheel
    EXPECT_FLOAT_EQ(r.temperature[2][0], 330.0f);
    EXPECT_EQ(gEngineCall(EC_CAR_GET_TYRE_STATE, id_, &r, sets + 1), 1);
    EXPECT_EQ(gEngineCall(EC_CAR_GET_TYRE_STATE, id_, &r, -1), 1);

    // Exactly three wear values a record of the set: six on the slicks.
    std::vector<float> wear(3 * 6);
    for (size_t i = 0; i < wear.size(); i++)
        wear[i] = 0.01f * static_cast<float>(i + 1);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_TYRE_STATE, id_, 1, wear.data()), 0);
    // Record 5, value 2 is entry 5 * 3 + 2 = 17 of the array, which holds 0.01 * 18 = 0.18.
    EXPECT_FLOAT_EQ(static_cast<float>(car_->sets.slots[0].records[5].wear[2]), 0.18f);
    std::vector<float> rain(3 * 4, 0.5f);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_TYRE_STATE, id_, 6, rain.data()), 0);
    EXPECT_EQ(gEngineCall(EC_CAR_SET_TYRE_STATE, id_, 0, nullptr), 0);
    EXPECT_EQ(gEngineCall(EC_CAR_SET_TYRE_STATE, id_, sets + 1, rain.data()), 1);
    ASSERT_EQ(gEngineCall(EC_CAR_RESET_TYRE_SET, id_, 6), 0);
    EXPECT_EQ(car_->sets.slots[5].records[3].wear[0], 0.0);
    EXPECT_EQ(gEngineCall(EC_CAR_RESET_TYRE_SET, id_, 0), 0);
    EXPECT_EQ(gEngineCall(EC_CAR_RESET_TYRE_SET, id_, sets + 1), 1);

    // A locked car keeps its sets against resets but takes wear.
    const int locked = Create(kCarDemo + "demo2000.cfg", kCarDemo + "tyres/tyresets.cfg", 1);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_TYRE_STATE, locked, 1, wear.data()), 0);
    EXPECT_EQ(gEngineCall(EC_CAR_RESET_TYRE_SET, locked, 1), 1);
    EXPECT_FLOAT_EQ(static_cast<float>(PhyWorldFindCarLocal(locked)->sets.slots[0].records[0].wear[0]), 0.01f);
}

TEST_F(CarSetupCalls, TelemetryOfTheDrivingCarAndItsReaderSlots)
{
    // Created and never placed: inactive.
    const int idle = Create(kCarDemo + "demo2000.cfg", kCarDemo + "tyres/tyresets.cfg");
    CarTelemetry t;
    // The filler shows that a refused read still clears the whole record.
    std::memset(&t, 0x5a, sizeof(t));
    EXPECT_EQ(gEngineCall(EC_CAR_GET_TELEMETRY, idle, &t, 0), 1);
    const CarTelemetry zero = {};
    EXPECT_EQ(std::memcmp(&t, &zero, sizeof(t)), 0);
    EXPECT_EQ(gEngineCall(EC_CAR_GET_TELEMETRY, idle + 10, &t, 0), 1);

    // With these aids on, the throttle and steering below are enough to get the car moving through
    // the gears.
    for (int op : {EC_CAR_SET_AUTO_SHIFT, EC_CAR_SET_AUTO_CLUTCH, EC_CAR_SET_SHIFT_HELP})
        ASSERT_EQ(gEngineCall(op, id_, 1), 0);
    ASSERT_EQ(gEngineCall(EC_CAR_RESPAWN, id_, 0.0, 0.0, 0.0, 2.0), 0);
    // Dropped onto the ground, no wheel has touched it yet: no steering
    // geometry is measured.
    ASSERT_EQ(gEngineCall(EC_CAR_GET_TELEMETRY, id_, &t, 3), 0);
    for (int w = 0; w < 4; w++) {
        const CarTelemetrySuspSide& s = t.susp[w / 2].sides[w % 2];
        EXPECT_EQ(s.caster, 0.0f) << w;
        EXPECT_EQ(s.toe, 0.0f) << w;
    }
    // Lets the car settle on the ground before it drives off, so the drop does not disturb the
    // readings below.
    Step(1500);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_CLUTCH, id_, 0.0), 0);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_THROTTLE, id_, 0.6), 0);
    ASSERT_EQ(gEngineCall(EC_CAR_SET_STEER, id_, 0.1), 0);
    Step(1500);
    ASSERT_EQ(gEngineCall(EC_CAR_GET_TELEMETRY, id_, &t, 3), 0);
    EXPECT_EQ(t.valid, 1);
    // Values passed on from the car are compared exactly; tolerances are kept for derived ones
    // such as the wheelbase.
    EXPECT_EQ(std::memcmp(t.pose, car_->chassisPose.m, sizeof(t.pose)), 0);
    EXPECT_GT(t.speed, 5.0f);
    EXPECT_EQ(t.speed, car_->speed);
    EXPECT_EQ(t.gear, car_->drive.gearbox.engaged);
    EXPECT_EQ(t.engineSpeed, car_->drive.engine.n);
    // The cast cuts off the part below a millisecond, so the report has to truncate too, not
    // round.
    EXPECT_EQ(t.clockMs, static_cast<int>(car_->clock * 1000.0f));
    EXPECT_EQ(t.placements, car_->placements);
    EXPECT_EQ(t.steeringKind, car_->steering.kind);
    EXPECT_NEAR(t.wheelbase, 2.5f, 0.6f);
    EXPECT_NEAR(t.frontTrack, t.rearTrack, 0.3f);
    for (int w = 0; w < 4; w++) {
        EXPECT_EQ(t.wheels[w].contact, 1) << w;
        EXPECT_EQ(t.wheels[w].load, car_->wheels[w].load) << w;
        EXPECT_NEAR(t.wheels[w].lowest[1], 0.0f, 0.03f) << w; // flat ground at 0
        EXPECT_GE(t.wheels[w].rotation, 0.0f);
        EXPECT_LT(t.wheels[w].rotation, 360.0f);
        EXPECT_EQ(std::memcmp(t.axles[w / 2].sides[w % 2].wheel, car_->wheels[w].frame.m, 64), 0);
        const CarTelemetrySuspSide& s = t.susp[w / 2].sides[w % 2];
        EXPECT_TRUE(std::isfinite(s.caster) && std::isfinite(s.trail) && std::isfinite(s.toe)) << w;
    }
    // The front's solved spindle stands at the wheel that rides on it.
    const float* sp = t.axles[0].sides[0].spindle;
    // Elements 3 and 7 of these row-major matrices are the sideways and upward parts of the
    // position.
    EXPECT_NEAR(sp[3], car_->wheels[0].frame.m[3], 0.15f);
    EXPECT_NEAR(sp[7], car_->wheels[0].frame.m[7], 0.15f);
    EXPECT_GT(t.massCentreHeight, 0.1f);
    EXPECT_LT(t.massCentreHeight, 0.6f);
    EXPECT_GT(t.accelCount, 0);

    // Reader slots: shift results and peak boost are each slot's own and
    // cleared by its read; steering averages for slots 0 and 1 only.
    CarGearboxState& gb = car_->drive.gearbox;
    gb.result[0] = 1, gb.result[1] = 2, gb.result[2] = 3;
    // The slot holds a torque sum, a count and a rate sum, so a read that averages gives 6 / 3 = 2
    // and 1.5 / 3 = 0.5.
    car_->steering.torqueSlots[2] = CarSteerTorqueSlot{6.0f, 3, 1.5f};
    car_->steering.torqueSlots[0] = CarSteerTorqueSlot{6.0f, 3, 1.5f};
    // Reader 5 has no slot: it gets no shift result and takes none from the others.
    ASSERT_EQ(gEngineCall(EC_CAR_GET_TELEMETRY, id_, &t, 5), 0);
    EXPECT_EQ(t.shiftResult, 0);
    EXPECT_EQ(gb.result[0], 1);
    ASSERT_EQ(gEngineCall(EC_CAR_GET_TELEMETRY, id_, &t, 2), 0);
    EXPECT_EQ(t.shiftResult, 3);
    // Slot 2 has its own shift result but gets no averages, and its samples are left uncleared.
    EXPECT_EQ(t.columnTorque, 0.0f);
    EXPECT_EQ(car_->steering.torqueSlots[2].count, 3);
    ASSERT_EQ(gEngineCall(EC_CAR_GET_TELEMETRY, id_, &t, 0), 0);
    EXPECT_EQ(t.shiftResult, 1);
    EXPECT_FLOAT_EQ(t.columnTorque, 2.0f);
    EXPECT_FLOAT_EQ(t.steeringRate, 0.5f);
    EXPECT_EQ(car_->steering.torqueSlots[0].count, 0);
    // The second read finds the slot emptied by the first, while slot 1 still waits for its own
    // reader.
    ASSERT_EQ(gEngineCall(EC_CAR_GET_TELEMETRY, id_, &t, 0), 0);
    EXPECT_EQ(t.shiftResult, 0);
    EXPECT_EQ(gb.result[1], 2);
    Step(10);
    // Each step adds one sample and nothing has cleared this slot: 3 + 10 = 13.
    EXPECT_EQ(car_->steering.torqueSlots[2].count, 13);
}

TEST_F(CarSetupCalls, WheelRatesFollowTheSolvedPose)
{
    float rate[6] = {}, ratio[6] = {};
    // Asked before the test poses the car by hand below, because that moves the live wheels.
    ASSERT_EQ(gEngineCall(EC_CAR_GET_WHEEL_RATES, id_, rate, ratio), 0);
    // The same heights from the car's own pose of each travel.
    CarPoseState st = {};
    Mat4 identity;
    Mat4Identity(&identity);
    // With the chassis at the identity pose, a wheel's world height is its height relative to the
    // car.
    std::memcpy(st.pose, identity.m, sizeof(st.pose));
    float height[2][4] = {};
    // Two points on the suspension's path, full droop and 85 percent of it; the ratio comes from
    // the height gained between them.
    for (int pass = 0; pass < 2; pass++) {
        for (int w = 0; w < 4; w++)
            st.travel[w] = (pass == 0 ? 1.0f : 0.85f) * car_->axles[w / 2].sides[w % 2].droopTravel;
        CarApplyPoseState(car_, nullptr, &st);
        for (int w = 0; w < 4; w++)
            height[pass][w] = car_->wheels[w].frame.m[7];
    }
    for (int w = 0; w < 4; w++) {
        const CarShock& sh = car_->axles[w / 2].shocks[w % 2];
        // Wheel movement for each unit of shock movement, the 0.15 being the share of travel taken
        // away in the second pass.
        const float r = (height[1][w] - height[0][w]) / (sh.restLength * 0.15f);
        EXPECT_NEAR(ratio[w], r, 1e-3f * std::fabs(r)) << w;
        EXPECT_GT(ratio[w], 0.2f) << w;
        // The spring works through the ratio twice, in force and in distance, so a ratio of 2
        // leaves a quarter of its rate. Squaring also doubles the relative error, hence the wider
        // tolerance.
        EXPECT_NEAR(rate[w], VehRangeValue(&sh.spring, sh.springCurrent) / (r * r), 2e-3f * rate[w]) << w;
    }
    EXPECT_EQ(gEngineCall(EC_CAR_GET_WHEEL_RATES, id_ + 1, rate, ratio), 1);
}

TEST_F(CarSetupCalls, SuspensionRatesAtRestInTheAirAndOnASymmetricStance)
{
    float f[6], bs[6], bf[6], rs[6], rf[6];
    // Just placed, the car still hangs above the ground: no figures.
    std::fill(f, f + 6, 9.0f);
    EXPECT_EQ(gEngineCall(EC_CAR_GET_SUSPENSION_RATES, id_, f, bs, bf, rs, rf), 1);
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[3], 0.0f);
    EXPECT_EQ(f[4], 9.0f); // only the car's wheels
    Step(1500);
    ASSERT_EQ(gEngineCall(EC_CAR_GET_SUSPENSION_RATES, id_, f, bs, bf, rs, rf), 0);
    for (int w = 0; w < 4; w++) {
        EXPECT_GT(f[w], 1.0f) << w;
        EXPECT_LT(f[w], 8.0f) << w;
        for (const float* p : {bs, bf, rs, rf}) {
            EXPECT_TRUE(std::isfinite(p[w])) << w;
            EXPECT_GT(p[w], 0.0f) << w;
        }
    }
    // Wheels at one distance from the mass centre carry a quarter of the
    // sprung mass each.
    float rate[6] = {}, ratio[6] = {};
    // Taken at rest, so these rates belong to the same suspension state as the frequencies
    // compared with them below.
    ASSERT_EQ(gEngineCall(EC_CAR_GET_WHEEL_RATES, id_, rate, ratio), 0);
    const CarGeometry& g = car_->geometry;
    const double parts[4][2] = {{car_->chassisMass, g.chassisMass[2]},
                                {car_->ballast.mass, 0.0},
                                {75.0, g.driverMass[2]},
                                {car_->fuelTank.fuel * 0.74, g.fuel[2]}};
    double m = 0.0, mx = 0.0, my = 0.0, mz = 0.0;
    // The empty entry marks the ballast, whose place is not stored as one point but is its base
    // position plus two adjustable shifts.
    const float* pts[4] = {g.chassisMass, nullptr, g.driverMass, g.fuel};
    const CarBallastData& b = car_->ballast;
    const Vec3 ballast = {b.position[0] + VehRangeValue(&b.latShift, b.latShiftCurrent), b.position[1],
                          b.position[2] + VehRangeValue(&b.longShift, b.longShiftCurrent)};
    for (int i = 0; i < 4; i++) {
        const Vec3 p = pts[i] ? Vec3{pts[i][0], pts[i][1], pts[i][2]} : ballast;
        m += parts[i][0];
        mx += parts[i][0] * p.x, my += parts[i][0] * p.y, mz += parts[i][0] * p.z;
    }
    // The mass-weighted mean is in the car's own frame; the contact points set below are in the
    // world, so it is moved there by the current pose.
    const Vec3 c = PointFromFrame(car_->chassisPose,
                                  {static_cast<float>(mx / m), static_cast<float>(my / m), static_cast<float>(mz / m)});
    // Each corner lies sqrt(0.64 + 1.44), about 1.44, from the mass centre, so no wheel is
    // favoured when the mass is shared out.
    const float dx[4] = {0.8f, -0.8f, 0.8f, -0.8f}, dz[4] = {1.2f, 1.2f, -1.2f, -1.2f};
    for (int w = 0; w < 4; w++)
        car_->wheels[w].contactPoint = {c.x + dx[w], 0.0f, c.z + dz[w]};
    ASSERT_EQ(gEngineCall(EC_CAR_GET_SUSPENSION_RATES, id_, f, bs, bf, rs, rf), 0);
    for (int w = 0; w < 4; w++) {
        const double omega = 2.0 * MTH_PI * f[w];
        // A frequency f means omega = 2 pi f and omega squared = rate / mass, so dividing the rate
        // by omega squared gives back the mass the wheel carries.
        EXPECT_NEAR(rate[w] / (omega * omega), m / 4.0, 1e-3 * m) << w;
    }
    // Every wheel under the mass centre leaves no distance to share the mass
    // by: the figures are 0, not what a division by 0 would draw.
    for (int w = 0; w < 4; w++)
        car_->wheels[w].contactPoint = c;
    ASSERT_EQ(gEngineCall(EC_CAR_GET_SUSPENSION_RATES, id_, f, bs, bf, rs, rf), 0);
    for (int w = 0; w < 4; w++)
        for (const float* p : {f, bs, bf, rs, rf})
            EXPECT_EQ(p[w], 0.0f) << w;
}

TEST_F(CarSetupCalls, RangesDescribeTheCarAndTheTyresASetupNames)
{
    CarSetupRanges r;
    // The filler makes it visible which entries the call leaves untouched.
    std::memset(&r, 0x5a, sizeof(r));
    ASSERT_EQ(gEngineCall(EC_CAR_GET_SETUP_RANGES, id_, nullptr, &r), 0);
    EXPECT_EQ(r.axleCount, 2);
    EXPECT_EQ(r.gearCount, 6);
    EXPECT_EQ(r.tyreSetTypeCount, 2);
    EXPECT_EQ(r.tyreSetTypes[0].recordsPerSet, 6);
    EXPECT_EQ(r.tyreSetTypes[1].recordsPerSet, 4);
    EXPECT_EQ(r.tyreSetCount, 6);
    EXPECT_STREQ(r.tyreSetNames[5], "Rain 2");
    EXPECT_EQ(r.tyreSetTypeOf[5], 1);
    // Not cleared: what lies beyond the counts is the caller's.
    EXPECT_EQ(static_cast<unsigned char>(r.tyreSetNames[6][0]), 0x5a);
    EXPECT_EQ(static_cast<unsigned char>(r.gearingSets[1].name[0]), 0x5a);
    EXPECT_EQ(r.wingLayout, 2);
    EXPECT_EQ(r.diffLayout, 1);
    // The mean of the two idle figures is 1600, and over 60 that is about 26.67, so the report is
    // per second.
    EXPECT_FLOAT_EQ(r.idleSpeed, (1400.0f + 1800.0f) / 2.0f / 60.0f);
    // This car drives its rear wheels, so the front radii must not enter the mean.
    EXPECT_FLOAT_EQ(r.drivenWheelRadius, 0.5f * (car_->wheels[2].tyre.radius + car_->wheels[3].tyre.radius));
    EXPECT_EQ(std::memcmp(&r.pressure[2], &car_->wheels[2].tyre.pressure, sizeof(SettingRange)), 0);

    // A setup naming the rain tyres describes them; one naming a type or a
    // stagger choice the car lacks, the fitted ones.
    CarSetup s = Current();
    s.tyreSetType = 1;
    ASSERT_EQ(gEngineCall(EC_CAR_GET_SETUP_RANGES, id_, &s, &r), 0);
    const TyreParams& wet = car_->tyres.types[1].tyres[0];
    EXPECT_FLOAT_EQ(r.drivenWheelRadius, wet.radius);
    EXPECT_EQ(std::memcmp(&r.pressure[3], &wet.pressure, sizeof(SettingRange)), 0);
    // Unlike storing such a setup, asking for its ranges succeeds: it falls back to the fitted
    // tyres.
    for (auto [type, stagger] : {std::pair{7, 0}, std::pair{-1, 0}, std::pair{0, 2}}) {
        s.tyreSetType = type, s.stagger = stagger;
        ASSERT_EQ(gEngineCall(EC_CAR_GET_SETUP_RANGES, id_, &s, &r), 0);
        EXPECT_FLOAT_EQ(r.drivenWheelRadius, 0.5f * (car_->wheels[2].tyre.radius + car_->wheels[3].tyre.radius));
    }
    EXPECT_EQ(gEngineCall(EC_CAR_GET_SETUP_RANGES, id_ + 1, nullptr, &r), 1);
    // The car keeps up to 20 final drives; the record has room for ten.
    car_->driveline.finalCount = 20;
    // Entry 9 is the last that fits the record, so its values show that the list is cut at ten and
    // not dropped.
    car_->driveline.finalRatios[9] = {41, 9};
    ASSERT_EQ(gEngineCall(EC_CAR_GET_SETUP_RANGES, id_, nullptr, &r), 0);
    EXPECT_EQ(r.finalCount, 10);
    EXPECT_EQ(r.finals[9].a, 41);
    EXPECT_EQ(r.finals[9].b, 9);

    // The fixtures' drive trains: four-wheel (with a plain idle) and
    // front-wheel drive.
    CarWriteMassedFixtures();
    const int pitman = Create("pitman.cfg", "tyres.cfg");
    const int pistons = Create("pistons.cfg", "tyres.cfg");
    const LocalCar* p = PhyWorldFindCarLocal(pitman);
    ASSERT_EQ(gEngineCall(EC_CAR_GET_SETUP_RANGES, pitman, nullptr, &r), 0);
    EXPECT_EQ(r.idleSpeed, 0.0f);
    EXPECT_EQ(r.diffLayout, p->driveline.main.rampCount > 0 ? 3 : 2);
    // All four wheels are driven here, so each counts for a quarter of the mean radius.
    float sum = 0.0f;
    for (int w = 0; w < 4; w++)
        sum += p->wheels[w].tyre.radius;
    EXPECT_FLOAT_EQ(r.drivenWheelRadius, 0.25f * sum);
    const LocalCar* q = PhyWorldFindCarLocal(pistons);
    ASSERT_EQ(gEngineCall(EC_CAR_GET_SETUP_RANGES, pistons, nullptr, &r), 0);
    EXPECT_FLOAT_EQ(r.drivenWheelRadius, 0.5f * (q->wheels[0].tyre.radius + q->wheels[1].tyre.radius));
    EXPECT_EQ(r.steeringKind, CAR_STEER_PISTONS);
    EXPECT_EQ(r.steeringChoiceCount, q->steering.pistonCount);
}

} // namespace
