// Setups of the demo kart: the file byte for byte against its layout written
// out by hand, every way a file can be wrong, the checks of each index, the
// least-worn set, what applying re-derives, and the tyre sets' state.
#include "engine/vehicles/kart/kart_setup.h"

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/platform/plat_file.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/setting_range.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the setup calls of one demo kart, created anew for each test on a flat world, and compares
// their results with files and records built by hand. A setup travels as a KartSetup of indexes:
// the save and load calls move it between file and record, the set call stores it in the kart, and
// the apply call also re-derives part of the kart's running state. The fixture keeps the kart's id
// for the public calls and a pointer to its record, through which tests plant wear, fuel or gear
// counts and read back what changed. Refusals are checked twice, by the return of 1 and by the
// record staying as it was.
bool SameSetup(const KartSetup& a, const KartSetup& b)
{
    // The bytes before notes are compared raw. The notes are compared as strings, so what lies
    // behind their terminator does not count, and both must be terminated.
    return std::memcmp(&a, &b, offsetof(KartSetup, notes)) == 0 && std::strcmp(a.notes, b.notes) == 0 &&
           a.reserved == b.reserved;
}

class KartSetupTest : public TempFolderTest {
protected:
    // An ASSERT failing here skips the test's body but not TearDown, so the tests can use kart_
    // without checking it again.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        KartRegisterModel();
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
        auto at = [&](const char* n) { return kDemoKart + n; };
        ASSERT_EQ(KartCreate(&id_, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                             at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                             at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(),
                             "demo125", 0, 0),
                  0);
        kart_ = PhyWorldFindKartLocal(id_);
        ASSERT_NE(kart_, nullptr);
        KartDefaultSetup(kart_, &defaults_);
    }
    void TearDown() override
    {
        // Cleared before anything else, because the hook outlives the fixture: one left set would
        // go on failing file operations in the next test.
        PlatFileSetFailHook(nullptr);
        PhyShutdown();
        TempFolderTest::TearDown();
    }

    // A setup away from the defaults in every kind of item: the wet tyres'
    // second set, other gears, pressures, fuel and switches.
    KartSetup Moved() const
    {
        // Starts from the defaults, so fields not named here stay valid. The set must belong to
        // the type: sets 0 to 3 are dry and 4 and 5 wet, so type 1 goes with set 5. Tests that
        // need an invalid setup change one field of this one.
        KartSetup s = defaults_;
        s.fuel = 2;
        // A kart with a single steering ratio has no index 1, so the default choice of 0 stays
        // there.
        s.steeringRatio = kart_->steerRatio.count > 1 ? 1 : 0;
        s.gear[0] = 1;
        s.gear[5] = 0;
        s.tyreSetType = 1;
        s.tyreSet = 5;
        for (int w = 0; w < 4; w++)
            s.pressure[w] = 1;
        s.switches[3] = 1 - s.switches[3];
        s.idle = 0;
        // Not zero, so that a save or load which dropped the reserved int would show up in the
        // comparison.
        s.reserved = 77;
        return s;
    }

    // The file as its layout gives it, field by field, for gears gears.
    static std::string HandFile(const KartSetup& s, const char* id, int gears, const std::string& notes,
                                uint32_t magic = 0x6C7C714C, int version = 276)
    {
        // Built without the writer's own code, so an error in the writer cannot hide in the
        // expected bytes. The head is 4 bytes of magic, 2 of version and 32 of id, 38 in all; 13
        // ints, the gears and 28 more ints follow, then the notes' length, the notes and the
        // reserved int.
        std::string out;
        auto put = [&](int32_t v) {
            // Lowest byte first, whatever the machine's order. The cast to unsigned makes the
            // shift take the plain bit pattern of a negative value: -1 gives four bytes of 0xFF.
            for (int i = 0; i < 4; i++)
                out.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
        };
        put(static_cast<int32_t>(magic));
        // The version takes two bytes, not an int: 276 is 0x0114, written as 0x14 and then 0x01.
        out.push_back(static_cast<char>(version & 0xFF));
        out.push_back(static_cast<char>(version >> 8));
        std::string idField(id);
        // Pads the id with zeros to its fixed 32 bytes, so the fields behind it keep their offsets
        // whatever the id's length.
        idField.resize(32, '\0');
        out += idField;
        for (int32_t v : {s.steeringRatio, s.ackermann, s.caster[0], s.caster[1], s.toeIn, s.camber[0], s.camber[1],
                          s.rideHeight[0], s.rideHeight[1], s.spacers[0], s.spacers[1], s.brakeBias, s.brakeLeverage})
            put(v);
        // Only the gears the kart has are written, with no count beside them. A five-gear file is
        // therefore 4 bytes shorter than a six-gear one, and a reader has to know the number from
        // the kart.
        for (int g = 0; g < gears; g++)
            put(s.gear[g]);
        for (int32_t v :
             {s.frontSprocket, s.rearSprocket, s.tyreSetType, s.tyreSet,        s.staggerTyre,  s.pressure[0],
              s.pressure[1],   s.pressure[2],  s.pressure[3], s.fuel,           s.frontHubs,    s.rearHubs,
              s.rearAxle,      s.bars[0],      s.bars[1],     s.bars[2],        s.switches[0],  s.switches[1],
              s.switches[2],   s.switches[3],  s.switches[4], s.seatHorizontal, s.seatVertical, s.seatStays,
              s.idle,          s.carburettor,  s.radiator,    s.wingAngle})
            put(v);
        // The length counts the characters alone; no terminator is stored.
        put(static_cast<int32_t>(notes.size()));
        out += notes;
        put(s.reserved);
        return out;
    }

    KartSetup Current() const
    {
        // Cleared first, so a field the read leaves alone is zero in two snapshots alike and
        // cannot make them differ.
        KartSetup s = {};
        KartGetSetupFromRecord(kart_, &s);
        return s;
    }

    int id_ = 0;
    // Borrowed from the physics world, not owned: it is dangling once PhyShutdown has run.
    LocalKart* kart_ = nullptr;
    KartSetup defaults_ = {};
};

TEST_F(KartSetupTest, TheKartStartsAtItsDefaultsAndTheMovedSetupIsValid)
{
    EXPECT_TRUE(SameSetup(Current(), defaults_));
    EXPECT_EQ(defaults_.tyreSetType, 0);
    EXPECT_EQ(defaults_.tyreSet, 0);
    EXPECT_EQ(defaults_.fuel, 6);
    EXPECT_EQ(KartValidateSetup(kart_, &defaults_), 0);
    const KartSetup m = Moved();
    EXPECT_EQ(KartValidateSetup(kart_, &m), 0);
}

TEST_F(KartSetupTest, SavedFilesMatchTheLayoutAndLoadBackEqual)
{
    const KartSetup moved = Moved();
    for (int gears : {6, 5}) {
        // Changed straight in the kart's record, as both the save and the load take the number of
        // gears from there. With 5, gear[5] is neither written nor read back.
        kart_->gearbox.gearCount = gears;
        for (const std::string& notes : {std::string(), std::string("wet morning, +0.1 bar")}) {
            KartSetup s = moved;
            StrCopy(s.notes, sizeof(s.notes), notes.c_str());
            ASSERT_EQ(KartSaveSetup(id_, &s, "a.stp"), 0);
            EXPECT_EQ(Read("a.stp"), HandFile(s, "demo125", gears, notes)) << gears << " gears, notes " << notes;
            KartSetup back;
            // Filled with a pattern, so a field the load failed to write would not pass for a
            // zero.
            std::memset(&back, 0x5a, sizeof(back));
            EXPECT_EQ(KartLoadSetup(id_, &back, "a.stp"), 0);
            KartSetup expect = s;
            for (int g = gears; g < KART_SETUP_GEARS; g++)
                expect.gear[g] = 0; // the load starts from a cleared record
            EXPECT_TRUE(SameSetup(back, expect)) << gears;
        }
    }
}

TEST_F(KartSetupTest, TheWriterCutsUnterminatedNotes)
{
    KartSetup s = Moved();
    // Fills the array to its last byte and leaves no terminator. The file must then hold 499
    // characters, the longest notes that still leave room for a terminator when loaded.
    std::memset(s.notes, 'n', sizeof(s.notes));
    ASSERT_EQ(KartSaveSetup(id_, &s, "long.stp"), 0);
    EXPECT_EQ(Read("long.stp"), HandFile(s, "demo125", 6, std::string(499, 'n')));
}

TEST_F(KartSetupTest, FilesThatDoNotFitAreRefusedWithTheDefaultsAndTheKartUntouched)
{
    const KartSetup s = Moved();
    // This file is 237 bytes long: 38 of head, 47 ints, 4 for the notes' length, 3 of notes and 4
    // reserved. The cuts below go from 0 to 231 bytes in steps of 7, so they end inside fields as
    // well as between them.
    const std::string good = HandFile(s, "demo125", 6, "abc");
    std::vector<std::pair<std::string, std::string>> files;
    for (size_t n = 0; n < good.size(); n += 7)
        files.push_back({"cut at " + std::to_string(n), good.substr(0, n)});
    files.push_back({"without the reserved int", good.substr(0, good.size() - 4)});
    files.push_back({"padded", good + '\0'});
    // One int too few or too many for a six-gear kart. The fields behind the gears shift by 4
    // bytes, which the reader can notice only from the sizes or values that result.
    files.push_back({"five gears", HandFile(s, "demo125", 5, "abc")});
    files.push_back({"seven gears", HandFile(s, "demo125", 7, "abc")});
    // The id in a file must match to the letter, case included.
    files.push_back({"id in other case", HandFile(s, "Demo125", 6, "abc")});
    files.push_back({"longer id", HandFile(s, "demo1250", 6, "abc")});
    files.push_back({"magic", HandFile(s, "demo125", 6, "abc", 0x6C7C714D)});
    files.push_back({"version", HandFile(s, "demo125", 6, "abc", 0x6C7C714C, 277)});
    // The notes are really 3 long. 4 would take a byte of the reserved int, 2 leaves one byte over
    // at the end, 500 is one more than the writer ever stores, and -1 must not pass as a huge
    // unsigned length.
    for (int32_t n : {500, -1, 4, 2}) {
        std::string f = good;
        // The offset of the notes' length: 38 bytes of head and 13 + 6 + 28 = 47 ints of 4 bytes
        // give 226.
        const size_t at = 38 + 4 * (13 + 6 + 28);
        for (int i = 0; i < 4; i++)
            f[at + i] = static_cast<char>(static_cast<uint32_t>(n) >> (8 * i));
        files.push_back({"notes length " + std::to_string(n), f});
    }
    KartSetup bad = s;
    // Well formed as a file but not as a setup for this kart, so it gets past the layout and must
    // be stopped by the check of the indexes.
    bad.fuel = 99;
    files.push_back({"fuel out of range", HandFile(bad, "demo125", 6, "")});
    const KartSetup before = Current();
    for (const auto& [name, bytes] : files) {
        Write("bad.stp", bytes);
        KartSetup out;
        std::memset(&out, 0x5a, sizeof(out));
        EXPECT_EQ(KartLoadSetup(id_, &out, "bad.stp"), 1) << name;
        // A refused load still fills the caller's record, with the defaults of the kart, so the
        // caller has a usable setup even if it ignores the return value.
        EXPECT_TRUE(SameSetup(out, defaults_)) << name;
        EXPECT_TRUE(SameSetup(Current(), before)) << name;
    }
    KartSetup out;
    EXPECT_EQ(KartLoadSetup(id_, &out, ""), 1);
    EXPECT_TRUE(SameSetup(out, defaults_));
    EXPECT_EQ(KartLoadSetup(id_, &out, "missing.stp"), 1);
    EXPECT_TRUE(SameSetup(out, defaults_));
    std::memset(&out, 0x5a, sizeof(out));
    // Without a kart there are no defaults to hand out, so the record comes back cleared.
    EXPECT_EQ(KartLoadSetup(id_ + 1, &out, "bad.stp"), 1);
    EXPECT_TRUE(SameSetup(out, KartSetup{}));
    // The part database's reader leaves its record as it was on a refusal.
    Write("bad.stp", good + '\0');
    std::memset(&out, 0x5a, sizeof(out));
    const KartSetup kept = out;
    EXPECT_EQ(KartReadSetupFile("demo125", 6, &out, "bad.stp"), 1);
    EXPECT_EQ(std::memcmp(&out, &kept, sizeof(out)), 0);
}

// The hook is a plain function that receives only the operation and a path, so the operation to
// fail has to reach it through a global.
int gFailOp = 0;
int FailOp(int op, const char*)
{
    return op == gFailOp ? 1 : 0;
}

TEST_F(KartSetupTest, AFailedSaveKeepsTheOlderFile)
{
    const KartSetup s = Moved();
    ASSERT_EQ(PlatMakeDir("sub"), 0);
    // Saved under one spelling of the path and read under another: the case of the folder and the
    // kind of slash make no difference.
    ASSERT_EQ(KartSaveSetup(id_, &s, "SUB\\keep.stp"), 0);
    const std::string old = Read("sub/keep.stp");
    ASSERT_EQ(old, HandFile(s, "demo125", 6, ""));
    KartSetup other = defaults_;
    StrCopy(other.notes, sizeof(other.notes), "never written");
    // Breaks the save at opening, at writing and at the final rename in turn. The older file must
    // survive all three, which rules out writing over it in place.
    for (int op : {PLAT_FILE_OPEN_WRITE, PLAT_FILE_WRITE, PLAT_FILE_RENAME}) {
        gFailOp = op;
        PlatFileSetFailHook(FailOp);
        EXPECT_EQ(KartSaveSetup(id_, &other, "sub/keep.stp"), 1) << op;
        PlatFileSetFailHook(nullptr);
        EXPECT_EQ(Read("sub/keep.stp"), old) << op;
    }
    EXPECT_EQ(KartSaveSetup(id_ + 1, &s, "x.stp"), 1);
    EXPECT_EQ(KartSaveSetup(id_, &s, ""), 1);
}

TEST_F(KartSetupTest, IndexesOutsideTheKartsChoicesAreRefused)
{
    // Lists are tried at their count, one past the last index. Stepped ranges are tried at count +
    // 1, because count itself is still a position: the fuel has 16 steps, so 17 is the first value
    // outside. The lambdas read the limits from the kart, as these depend on its files.
    const std::vector<std::pair<const char*, std::function<void(KartSetup&)>>> cases = {
        {"fuel above", [](KartSetup& s) { s.fuel = 17; }},
        {"fuel below", [](KartSetup& s) { s.fuel = -1; }},
        {"steering ratio", [&](KartSetup& s) { s.steeringRatio = kart_->steerRatio.count; }},
        {"caster", [&](KartSetup& s) { s.caster[1] = kart_->spindles[1].casterRange.count + 1; }},
        {"gear 6", [&](KartSetup& s) { s.gear[5] = kart_->gearbox.ratioCount; }},
        {"front sprocket", [&](KartSetup& s) { s.frontSprocket = kart_->driveline.front.count; }},
        {"tyre-set type", [](KartSetup& s) { s.tyreSetType = 2; }},
        {"tyre set", [](KartSetup& s) { s.tyreSet = 6; }},
        {"stagger", [](KartSetup& s) { s.staggerTyre = 1; }},
        {"pressure", [&](KartSetup& s) { s.pressure[3] = kart_->tyres.types[1].tyres[1].pressure.count + 1; }},
        {"switch", [](KartSetup& s) { s.switches[4] = 2; }},
        {"seat stays", [](KartSetup& s) { s.seatStays = -1; }},
        {"wing angle", [&](KartSetup& s) { s.wingAngle = kart_->wing.angle.count + 1; }},
    };
    const KartSetup before = Current();
    for (const auto& [name, change] : cases) {
        // Begins with a valid setup each time, so a refusal can come only from the one field
        // changed.
        KartSetup s = Moved();
        change(s);
        EXPECT_EQ(KartValidateSetup(kart_, &s), 1) << name;
        EXPECT_EQ(KartSetSetup(id_, &s), 1) << name;
        EXPECT_EQ(KartApplySetup(id_, &s), 1) << name;
        EXPECT_TRUE(SameSetup(Current(), before)) << name;
    }
    // Gears beyond the kart's six are not looked at.
    KartSetup s = Moved();
    s.gear[8] = -5;
    EXPECT_EQ(KartSetSetup(id_, &s), 0);
}

TEST_F(KartSetupTest, SetSetupFitsTheLeastWornSetOfTheNamedType)
{
    // Sets 0..3 are dry, 4 and 5 wet.
    auto wear = [&](int set, double w) {
        for (int r = 0; r < 4; r++)
            kart_->sets.slots[set].records[r].wear[1] = w;
    };
    // Set 4 is worn more than set 5, while both are of the wet type.
    wear(4, 0.3);
    wear(5, 0.1);
    KartSetup s = Moved();
    // The named set does not fit the named type, so the call picks among the type's own sets: 0.1
    // of wear beats 0.3, and set 5 is fitted.
    s.tyreSet = 0; // a dry set with the wet type
    ASSERT_EQ(KartSetSetup(id_, &s), 0);
    EXPECT_EQ(kart_->fittedSet, 5);
    EXPECT_EQ(kart_->tyres.typeCurrent, 1);
    // Set 5 is the one fitted at this point, yet set 4 wins: a tie goes by order, not by what is
    // on the kart.
    wear(4, 0.1); // a tie: the earlier set
    ASSERT_EQ(KartSetSetup(id_, &s), 0);
    EXPECT_EQ(kart_->fittedSet, 4);
    s.tyreSet = 5; // of the named type: kept
    ASSERT_EQ(KartSetSetup(id_, &s), 0);
    EXPECT_EQ(kart_->fittedSet, 5);
    // Setting derives nothing: the wheels keep the dry tyres.
    EXPECT_STREQ(kart_->wheels[0].tyre.id, kart_->tyres.types[0].tyres[0].id);
}

TEST_F(KartSetupTest, ApplyRefillsTheTankAndRederivesTyresPressuresAndSpindlesOnly)
{
    KartSetup s = Moved();
    s.tyreSet = 0; // applied as named: no least-worn choice
    s.toeIn = 0;
    s.camber[0] = 0;
    s.caster[1] = 0;
    // Lowered by hand, so the refill to the setup's fuel position can be seen.
    kart_->engineState.fuel = 0.25;
    // A value planted in the running state. Were apply to derive the brake bias again, it would be
    // overwritten; the gear ratio below serves the same purpose, as the setup does choose other
    // gears.
    const float bias = kart_->rearAxleState.brakeBias = 0.9f;
    const float ratio = kart_->gearboxState.ratio[1];
    ASSERT_EQ(KartApplySetup(id_, &s), 0);
    // The dry set 0 stays fitted although the type is wet. The set only selects the wear records,
    // while the tyres' parameters checked below come from the type.
    EXPECT_EQ(kart_->fittedSet, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(kart_->engineState.fuel), VehRangeValue(&kart_->fuelTank.capacity, 2));
    for (int w = 0; w < 4; w++) {
        // The type maps each wheel to one of its tyres, so wheels can share one set of parameters.
        const TyreParams& wet = kart_->tyres.types[1].tyres[kart_->tyres.types[1].wheelTyre[w]];
        EXPECT_STREQ(kart_->wheels[w].tyre.id, wet.id) << w;
        EXPECT_FLOAT_EQ(kart_->wheels[w].pressure, VehRangeValue(&wet.pressure, 1)) << w;
        EXPECT_FLOAT_EQ(kart_->wheels[w].coldPressure, kart_->wheels[w].pressure) << w;
    }
    // One toe-in choice serves both front spindles, while camber and caster are chosen per side.
    EXPECT_FLOAT_EQ(kart_->spindles[0].toe, VehRangeValue(&kart_->toeIn, 0));
    EXPECT_FLOAT_EQ(kart_->spindles[1].toe, VehRangeValue(&kart_->toeIn, 0));
    EXPECT_FLOAT_EQ(kart_->spindles[0].camber, VehRangeValue(&kart_->spindles[0].camberRange, 0));
    EXPECT_FLOAT_EQ(kart_->spindles[1].caster, VehRangeValue(&kart_->spindles[1].casterRange, 0));
    EXPECT_EQ(kart_->rearAxleState.brakeBias, bias);
    EXPECT_EQ(kart_->gearboxState.ratio[1], ratio);
    KartSetup got;
    std::memset(&got, 0x5a, sizeof(got));
    const KartSetup untouched = got;
    ASSERT_EQ(KartGetSetup(id_, &got), 0);
    // The get writes only what the kart itself holds. Notes, the reserved int and gears beyond the
    // sixth stay as the caller had them, so a caller who wants them defined must clear the record
    // first.
    EXPECT_EQ(std::memcmp(got.notes, untouched.notes, sizeof(got.notes)), 0);
    EXPECT_EQ(got.reserved, untouched.reserved);
    EXPECT_EQ(got.gear[6], untouched.gear[6]);
    // Fills in the parts the get does not write, so that the rest can be compared in one go.
    got.reserved = s.reserved;
    std::memcpy(got.notes, s.notes, sizeof(s.notes));
    for (int g = 6; g < KART_SETUP_GEARS; g++)
        got.gear[g] = s.gear[g];
    EXPECT_TRUE(SameSetup(got, s));
}

TEST_F(KartSetupTest, TyreStateReportsResetsAndWritesASet)
{
    for (int r = 0; r < 4; r++) {
        // Different for each record, so mixed-up records would show: record 2 gets 0.3 of wear,
        // and record 3 gets 50 + 3 = 53 as its temperature.
        kart_->sets.slots[4].records[r].wear[2] = 0.1 * (r + 1);
        kart_->sets.slots[4].records[r].temperature[0] = 50.0 + r;
        kart_->sets.slots[0].records[r].wear[0] = 0.5;
    }
    KartTyreState st;
    std::memset(&st, 0x5a, sizeof(st));
    // The set argument counts from 1, with 0 for the fitted set. So 5 below means slot 4, and with
    // six sets 7 is the first number refused.
    ASSERT_EQ(KartGetTyreState(id_, &st, 0), 0); // the fitted set, set 0
    EXPECT_EQ(st.fittedSet, 0);
    EXPECT_FLOAT_EQ(st.wear[3][0], 0.5f);
    for (int w = 0; w < 4; w++)
        EXPECT_EQ(st.tyreRecord[w], w);
    ASSERT_EQ(KartGetTyreState(id_, &st, 5), 0); // set 4
    EXPECT_FLOAT_EQ(st.wear[2][2], 0.3f);
    EXPECT_FLOAT_EQ(st.temperature[3][0], 53.0f);
    // Asking about another set does not fit it.
    EXPECT_EQ(st.fittedSet, 0);
    EXPECT_FLOAT_EQ(st.energy, static_cast<float>(kart_->engineState.fuel));
    EXPECT_FLOAT_EQ(st.steeringLock, 2.0f * kart_->steerRatio.entries[kart_->steerRatio.current].third);
    EXPECT_EQ(KartGetTyreState(id_, &st, 7), 1);
    EXPECT_EQ(KartGetTyreState(id_, &st, -1), 1);

    // The lock refuses a reset and leaves the wear as it was, but a direct write of the tyre state
    // still goes through.
    kart_->tyreStateLock = 1;
    EXPECT_EQ(KartResetTyreSet(id_, 5), 1);
    EXPECT_EQ(kart_->sets.slots[4].records[0].wear[2], 0.1);
    const float wear[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_EQ(KartSetTyreState(id_, 5, wear), 0); // the lock does not stop it
    // The 12 values run record by record with three to each, so record 3, wear 2 is value 3 * 3 +
    // 2 = 11.
    EXPECT_EQ(kart_->sets.slots[4].records[3].wear[2], 11.0);
    // Writing the wear leaves the temperatures alone; the reset further down clears both.
    EXPECT_EQ(kart_->sets.slots[4].records[3].temperature[0], 53.0);
    kart_->tyreStateLock = 0;
    EXPECT_EQ(KartResetTyreSet(id_, 5), 0);
    EXPECT_EQ(kart_->sets.slots[4].records[3].wear[2], 0.0);
    EXPECT_EQ(kart_->sets.slots[4].records[3].temperature[0], 0.0);
    // The reset reached only the set it named.
    EXPECT_EQ(kart_->sets.slots[0].records[0].wear[0], 0.5);
    EXPECT_EQ(KartResetTyreSet(id_, 0), 0);
    // A null array is accepted and reported as success, unlike a set number out of range.
    EXPECT_EQ(KartSetTyreState(id_, 0, nullptr), 0);
    EXPECT_EQ(KartResetTyreSet(id_, 7), 1);
    EXPECT_EQ(KartSetTyreState(id_, 7, wear), 1);
    EXPECT_EQ(KartGetTyreState(id_ + 1, &st, 0), 1);
}

TEST_F(KartSetupTest, RangesOfTheDemoKartLeaveTheRestOfTheRecordAlone)
{
    auto r = std::make_unique<KartSetupRanges>();
    // The pattern marks what the call does not write: an int left alone reads 0x5a5a5a5a in the
    // checks at the end.
    std::memset(r.get(), 0x5a, sizeof(*r));
    ASSERT_EQ(KartGetSetupRanges(id_, nullptr, r.get()), 0);
    EXPECT_EQ(r->electric, 0);
    EXPECT_EQ(r->batteryCapacity, 0.0f);
    EXPECT_FLOAT_EQ(r->fuel.min, 1.0f);
    EXPECT_FLOAT_EQ(r->fuel.step, 0.5f);
    EXPECT_EQ(r->fuel.count, 16);
    EXPECT_EQ(r->fuel.defaultPos, 6);
    EXPECT_EQ(r->gearCount, 6);
    EXPECT_EQ(r->transmissionKind, 2);
    EXPECT_EQ(r->gearRatioCount, kart_->gearbox.ratioCount);
    EXPECT_EQ(r->gearRatios[0].a, 13);
    EXPECT_EQ(r->gearRatios[0].b, 29);
    EXPECT_EQ(r->limiterCount, 1);
    // Speeds given per minute are reported per second: 15000 / 60 = 250.
    EXPECT_FLOAT_EQ(r->limiters[0], 15000.0f / 60.0f);
    EXPECT_FLOAT_EQ(r->maxSpeed, 15500.0f / 60.0f);
    EXPECT_FLOAT_EQ(r->shiftSpeed, 14000.0f / 60.0f);
    EXPECT_FLOAT_EQ(r->engineSpeedFactor, 1.0f / 3.2f);
    EXPECT_EQ(r->radiatorAdjustable, 1);
    EXPECT_EQ(r->wingMovable, 0);
    EXPECT_FLOAT_EQ(r->spindleLength, 0.1f);
    EXPECT_EQ(r->tyreSetTypeCount, 2);
    EXPECT_STREQ(r->tyreSetTypes[1].name, "Wet");
    EXPECT_EQ(r->tyreSetTypes[0].recordsPerSet, 4);
    EXPECT_EQ(r->tyreSetCount, 6);
    EXPECT_STREQ(r->tyreSetNames[5], "Wet 2");
    EXPECT_EQ(r->tyreSetTypeOf[3], 0);
    EXPECT_EQ(r->tyreSetTypeOf[4], 1);
    EXPECT_STREQ(r->steeringRatioNames[0], kart_->steerRatio.entries[0].name);
    const TyreParams* t = &kart_->wheels[0].tyre;
    // The width runs between the outer faces of the tyres: the distance of their centres plus half
    // of each tyre's width.
    const float front = Vec3DistanceF(&kart_->geometry.tyrePos[0], &kart_->geometry.tyrePos[1]) +
                        0.5f * (t->width + kart_->wheels[1].tyre.width);
    EXPECT_FLOAT_EQ(r->frontWidth, front);
    EXPECT_FLOAT_EQ(r->rearTyreRadius, kart_->wheels[2].tyre.radius);
    // Not cleared: entries past each count and the reserved ints as given.
    uint8_t fill[sizeof(r->reserved)];
    std::memset(fill, 0x5a, sizeof(fill));
    EXPECT_EQ(std::memcmp(r->reserved, fill, sizeof(fill)), 0);
    EXPECT_EQ(static_cast<uint8_t>(r->tyreSetNames[6][0]), 0x5a);
    EXPECT_EQ(static_cast<uint8_t>(r->tyreSetTypes[2].name[0]), 0x5a);
    // The first entry past the count still holds the pattern, so readers must stop at
    // gearRatioCount.
    EXPECT_EQ(r->gearRatios[r->gearRatioCount].a, 0x5a5a5a5a);
    EXPECT_EQ(KartGetSetupRanges(id_ + 1, nullptr, r.get()), 1);
}

TEST_F(KartSetupTest, RangesFollowTheSetupsTyresOrTheFittedOnes)
{
    auto r = std::make_unique<KartSetupRanges>();
    KartSetup s = defaults_;
    // Only the record passed in names the wet type; the kart keeps its dry tyres, so the ranges
    // can be asked for before a setup is applied.
    s.tyreSetType = 1; // wet, while dry tyres are fitted
    ASSERT_EQ(KartGetSetupRanges(id_, &s, r.get()), 0);
    const VehTyreSetType& wet = kart_->tyres.types[1];
    for (int w = 0; w < 4; w++) {
        const TyreParams& tyre = wet.tyres[wet.wheelTyre[w]];
        EXPECT_EQ(std::memcmp(&r->pressure[w], &tyre.pressure, sizeof(SettingRange)), 0) << w;
    }
    const float apart = Vec3DistanceF(&kart_->geometry.tyrePos[2], &kart_->geometry.tyrePos[3]);
    // Half of each rear tyre's width adds up to one full width, as both rear tyres are equally
    // wide.
    EXPECT_FLOAT_EQ(r->rearWidth, apart + wet.tyres[wet.wheelTyre[3]].width);
    // Wet and dry tyres must differ in width and lowest pressure, or the checks could not tell
    // which of them the ranges came from.
    ASSERT_NE(wet.tyres[wet.wheelTyre[3]].width, kart_->wheels[3].tyre.width);
    ASSERT_NE(wet.tyres[wet.wheelTyre[3]].pressure.min, kart_->wheels[3].tyre.pressure.min);
    // A type or stagger choice the kart does not have: the fitted tyres.
    for (auto change : {+[](KartSetup& k) { k.tyreSetType = 2; }, +[](KartSetup& k) { k.staggerTyre = 3; },
                        +[](KartSetup& k) { k.tyreSetType = -1; }}) {
        KartSetup odd = s;
        change(odd);
        // Succeeds with a choice that validation would refuse: the ranges fall back to the fitted
        // tyres instead of reporting an error.
        ASSERT_EQ(KartGetSetupRanges(id_, &odd, r.get()), 0);
        EXPECT_EQ(std::memcmp(&r->pressure[2], &kart_->wheels[2].tyre.pressure, sizeof(SettingRange)), 0);
        EXPECT_FLOAT_EQ(r->rearWidth, apart + kart_->wheels[3].tyre.width);
    }
}

} // namespace
