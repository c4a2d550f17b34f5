// Setups of the demo bike: the file byte for byte against a layout written
// out by hand, every way a file can be wrong, the validation of every field,
// setting and getting, and the ranges record.
#include "engine/bike/bike_setup.h"

#include "engine/bike/bike_create.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/platform/plat_file.h"
#include "tests/engine/bike/bike_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The trailing slash lets the tests append paths such as "bikes/demo1000/demo1000.cfg" directly.
// The bike's own files are read from the source tree by full path, while setups are saved under
// relative names in the test's temporary folder.
const std::string kData = std::string(MORVALE_SOURCE_DIR "/data/");

// Compares the raw bytes of everything in front of the notes, so gear slots past the bike's six
// count too, and then the notes as text. Whatever lies behind the notes' terminator is ignored.
// Both notes must be terminated for the text comparison to end.
bool SameSetup(const BikeSetup& a, const BikeSetup& b)
{
    // The byte comparison comes first and cuts the check short, so the notes are only read once
    // the numeric fields agree.
    return std::memcmp(&a, &b, offsetof(BikeSetup, notes)) == 0 && std::strcmp(a.notes, b.notes) == 0;
}

// Runs each test against a freshly created demo bike in a temporary folder. The tests start from
// the bike's default setup or from Moved(), pass it through validate, set, save or load, and
// compare the result with SameSetup. HandFile builds the expected bytes independently of the save,
// so an error made alike in saving and loading would still show.
class BikeSetupTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The physics world has to exist before BikeCreate, and the bike before it can be looked
        // up by id. A fatal failure here skips the test body, so no test runs with a null bike_.
        TempFolderTest::SetUp();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        ASSERT_EQ(BikeCreate(&id_, 1, (kData + "bikes/demo1000/demo1000.cfg").c_str(),
                             (kData + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                             (kData + "rider/racer.cfg").c_str(), 0, 0, 0),
                  0);
        // Validation takes the local bike, while get, set, save and load take the id, so the
        // fixture keeps both.
        bike_ = PhyWorldFindBikeLocal(id_);
        BikeDefaultSetup(bike_, &defaults_);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the physics world goes before the temporary
        // folder.
        MemFailAfter(-1);
        PhyShutdown();
        TempFolderTest::TearDown();
    }

    // The file as its layout gives it, field by field, for the demo bike's
    // six gears.
    static std::string HandFile(const BikeSetup& s, const char* id, const std::string& notes)
    {
        // With six gears the result is 242 bytes plus the notes: 4 for the magic, 2 for the
        // version, 32 for the id and 51 numbers of 4 bytes, the last being the notes' length.
        std::string out;
        // Writes the lowest byte first, whatever the byte order of the machine. The cast to
        // unsigned keeps the shifts well defined for the negative values that the field test and
        // the notes length use.
        auto put = [&](int32_t v) {
            for (int i = 0; i < 4; i++)
                out.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
        };
        put(0x459353c8);
        // The version takes two bytes, not four, low byte first: 277 is 0x115, so 0x15 and then
        // 0x01. The fields behind it are therefore not aligned to 4 bytes, the first number
        // standing at offset 38.
        out.push_back(static_cast<char>(277 & 0xFF));
        out.push_back(static_cast<char>(277 >> 8));
        // The id always fills 32 bytes: a shorter one is padded with zeros, and one of exactly 32
        // characters leaves no terminator.
        std::string idField(id);
        idField.resize(32, '\0');
        out += idField;
        for (int32_t v : {s.rakeAngle, s.steerOffset, s.forkOffset, s.swingarmPivot, s.swingarmLength})
            put(v);
        for (int32_t v : {s.frontSpringLeft, s.frontSpringRight, s.frontCompression, s.frontRebound, s.frontPreload,
                          s.frontRideHeight, s.frontOil, s.rearSpring, s.rearCompression, s.rearFastCompression,
                          s.rearRebound, s.rearPreload, s.rearRideHeight, s.rodLength})
            put(v);
        // The primary ratio stands at offset 114: 38 bytes of header and 19 numbers of 4 bytes
        // before it. The cases with a gear too many or too few count from here.
        put(s.primaryRatio);
        // The file holds only the bike's six gears, not the ten slots of the record, so its length
        // depends on the bike.
        for (int g = 0; g < 6; g++)
            put(s.gearRatio[g]);
        put(s.frontSprocket);
        put(s.rearSprocket);
        for (int32_t v :
             {s.frontCompound, s.rearCompound, s.frontTyreSet, s.rearTyreSet, s.frontPressure, s.rearPressure})
            put(v);
        put(s.fuel);
        put(s.clutchRampsAngle);
        put(s.clutchPressurePlate);
        for (int32_t v : {s.frontBrakeLeverage, s.frontMasterCylinder, s.frontDisc, s.rearBrakeLeverage,
                          s.rearMasterCylinder, s.rearDisc, s.steerDamper, s.engineMap, s.tcs, s.engineBraking,
                          s.antiWheeling, s.launchControlRpm, s.launchControlDisableGear})
            put(v);
        // The length counts the notes' characters alone; no terminator is written after them.
        put(static_cast<int32_t>(notes.size()));
        return out + notes;
    }

    // A valid setup that moves most items off their defaults.
    BikeSetup Moved() const
    {
        // Some of these values are the highest index allowed. A range with steps accepts its count
        // itself, as with the rake and tcs, while a list of choices ends at its count less one, as
        // with the primary ratio and the gear ratios.
        BikeSetup s = defaults_;
        s.rakeAngle = bike_->geometry.rakeSteps;
        s.steerOffset = 0;
        s.fuel = 3;
        s.primaryRatio = bike_->engine.primaryCount - 1;
        s.gearRatio[0] = 0;
        s.gearRatio[5] = bike_->gearbox.ratioCount - 1;
        s.frontSprocket = 0;
        s.frontSpringRight = 0;
        s.rearFastCompression = bike_->rearSuspension.damper.fastBumpCount - 1;
        s.rearTyreSet = 4;
        s.frontPressure = 0;
        s.steerDamper = 9;
        s.tcs = bike_->electronics.tcsCount;
        s.launchControlDisableGear = 6;
        return s;
    }

    // Set by BikeCreate. The tests use id_ + 1 as the id of a bike that does not exist.
    int id_ = 0;
    // Looked up in the physics world and not freed by the fixture.
    LocalBike* bike_ = nullptr;
    // The baseline: the setup expected back from a refused load, and the one the single-field
    // changes start from.
    BikeSetup defaults_;
};

// The defaults have to pass the bike's own validation, and a bike just created has to report them
// as its current setup.
TEST_F(BikeSetupTest, DefaultSetupValidatesAndIsTheBikesSetupAtCreation)
{
    EXPECT_EQ(BikeValidateSetup(bike_, &defaults_), 0);
    BikeSetup current;
    // Filled with a value no valid setup holds, so a field the call fails to write makes the
    // comparison fail. The notes start out empty, so they stay comparable even if the call leaves
    // them alone.
    std::memset(&current, 0x55, sizeof(current));
    current.notes[0] = 0;
    ASSERT_EQ(BikeGetSetup(id_, &current), 0);
    EXPECT_TRUE(SameSetup(current, defaults_));
    // The demo bike has six gears; the four slots left over must come back as 0 and not as the
    // fill.
    for (int g = 6; g < 10; g++)
        EXPECT_EQ(current.gearRatio[g], 0);
    EXPECT_EQ(defaults_.frontSpringLeft, bike_->frontSuspension.spring.defaultPos);
    EXPECT_EQ(defaults_.frontSpringRight, defaults_.frontSpringLeft);
    // An unknown id is reported by the return value 1.
    EXPECT_EQ(BikeGetSetup(id_ + 1, &current), 1);
    const BikeSetup moved = Moved();
    EXPECT_EQ(BikeValidateSetup(bike_, &moved), 0);
}

// Saves a setup, compares the file with HandFile's bytes and loads it back, with no notes, with
// short ones and with the longest that fit.
TEST_F(BikeSetupTest, FileMatchesItsLayoutByteForByteAndRoundTrips)
{
    ASSERT_EQ(mkdir("setups", 0755), 0);
    BikeSetup s0 = Moved();
    EXPECT_EQ(BikeSaveSetup(id_, &s0, "nofolder/demo.stp"), 1); // no folder is made
    for (const std::string& notes :
         {std::string(), std::string("Dry, 28 C: one click more rebound."), std::string(499, 'n')}) {
        BikeSetup s = Moved();
        StrCopy(s.notes, sizeof(s.notes), notes.c_str());
        // '\' separates folders, and names match without case.
        ASSERT_EQ(BikeSaveSetup(id_, &s, "Setups\\demo.stp"), 0);
        const std::string bytes = Read("setups/demo.stp");
        // Checked ahead of the contents, so that a wrong layout stops the test with two sizes
        // instead of a long dump of bytes.
        ASSERT_EQ(bytes.size(), 242u + notes.size());
        EXPECT_EQ(bytes, HandFile(s, "demo1000", notes));
        // Left uninitialised: the load has to fill the whole record, including gears 7 to 10,
        // which the file does not hold.
        BikeSetup back;
        ASSERT_EQ(BikeLoadSetup(id_, &back, "SETUPS/Demo.stp"), 0);
        EXPECT_TRUE(SameSetup(back, s)) << notes.size();
    }
    // Notes that fill the record without a terminator still stop at 499.
    BikeSetup s = Moved();
    // With no terminator in the field, the save must find the end by the field's size and not by
    // searching for a zero. Stopping at 499 leaves room for the terminator that strlen relies on
    // after the load.
    std::memset(s.notes, 'x', sizeof(s.notes));
    ASSERT_EQ(BikeSaveSetup(id_, &s, "full.stp"), 0);
    EXPECT_EQ(Read("full.stp").size(), 242u + 499u);
    BikeSetup back;
    ASSERT_EQ(BikeLoadSetup(id_, &back, "full.stp"), 0);
    EXPECT_EQ(std::strlen(back.notes), 499u);
}

// The operation that is to fail. It is a global because the hook is a plain function and cannot
// carry a value of its own.
int gFailOp = 0;
int FailOp(int op, const char*)
{
    // A result other than 0 makes the file layer fail that operation; the others go ahead as
    // usual.
    return op == gFailOp ? 1 : 0;
}

// Fails the save at each of its stages in turn. Even a failure at the final rename must leave the
// earlier file as it was, so the new contents may not be written over it directly.
TEST_F(BikeSetupTest, FailedSaveKeepsTheOldFile)
{
    const BikeSetup s = Moved();
    ASSERT_EQ(BikeSaveSetup(id_, &s, "keep.stp"), 0);
    const std::string old = Read("keep.stp");
    BikeSetup other = defaults_;
    StrCopy(other.notes, sizeof(other.notes), "never written");
    for (int op : {PLAT_FILE_OPEN_WRITE, PLAT_FILE_WRITE, PLAT_FILE_RENAME}) {
        gFailOp = op;
        PlatFileSetFailHook(FailOp);
        EXPECT_EQ(BikeSaveSetup(id_, &other, "keep.stp"), 1) << op;
        // The hook is global and would outlast this test. It is removed after each round, so that
        // the last save below is refused for its unknown id and not by a hook left behind.
        PlatFileSetFailHook(nullptr);
        EXPECT_EQ(Read("keep.stp"), old) << op;
    }
    EXPECT_EQ(BikeSaveSetup(id_ + 1, &s, "keep.stp"), 1);
}

// Collects damaged files under a name each and loads them one by one. Every one must be refused
// and must leave the caller with the bike's defaults, not with a setup read halfway.
TEST_F(BikeSetupTest, FilesThatDoNotFitAreRefusedWithTheDefaults)
{
    const std::string good = HandFile(Moved(), "demo1000", "abc");
    std::vector<std::pair<std::string, std::string>> files;
    // Every length from the empty file up to one byte short of the whole, so the cuts fall in the
    // header, between and inside the numbers, and inside the notes "abc".
    for (size_t n = 0; n < good.size(); n++)
        files.push_back({"cut at " + std::to_string(n), good.substr(0, n)});
    files.push_back({"padded", good + '\0'});
    files.push_back({"seven gears", [&] {
                         // One more gear before the sprockets.
                         std::string f = good;
                         // Offset 114 + 28 = 142 is behind the primary ratio and six gears, where
                         // the front sprocket begins. The explicit length of 4 is needed because
                         // the literal contains zero bytes.
                         f.insert(114 + 4 * 7, std::string("\x01\0\0\0", 4));
                         return f;
                     }()});
    // Leaves out bytes 138 to 141, the sixth gear, so everything behind it moves forward by one
    // number.
    files.push_back({"five gears", good.substr(0, 114 + 4 * 6) + good.substr(114 + 4 * 7)});
    // Three wrong lengths: 500 is one more than the notes can hold, -1 is negative, and 4 is
    // followed by five characters.
    for (int32_t n : {500, -1, 4}) {
        std::string f = HandFile(Moved(), "demo1000", "");
        // Drops the length of 0 that HandFile wrote, the last four bytes when there are no notes,
        // so that the wrong one can take its place.
        f.resize(f.size() - 4);
        for (int i = 0; i < 4; i++)
            f.push_back(static_cast<char>(static_cast<uint32_t>(n) >> (8 * i)));
        // For 500 all the characters are really there, so the file is refused for the length
        // itself and not for missing bytes.
        f += std::string(n > 0 ? std::min(n, 500) : 0, 'q');
        if (n == 4)
            f += "q"; // one byte more than it says
        files.push_back({"notes length " + std::to_string(n), f});
    }
    files.push_back({"another bike", HandFile(Moved(), "demo1001", "")});
    // Unlike file names, the id is compared with case.
    files.push_back({"id in another case", HandFile(Moved(), "Demo1000", "")});
    std::string magic = good;
    magic[0] ^= 1;
    files.push_back({"magic", magic});
    std::string version = good;
    // Changes the low byte from 21 to 22, which turns version 277 into 278.
    version[4] = 22;
    files.push_back({"version", version});
    // An id filling all 32 bytes compares within them.
    files.push_back({"long id", HandFile(Moved(), "demo1000demo1000demo1000demo1000", "")});

    for (const auto& [what, bytes] : files) {
        Write("bad.stp", bytes);
        BikeSetup s;
        // A fill that is no valid setup: the comparison with the defaults can only hold if the
        // refused load wrote the record itself.
        std::memset(&s, 0x7F, sizeof(s));
        EXPECT_EQ(BikeLoadSetup(id_, &s, "bad.stp"), 1) << what;
        EXPECT_TRUE(SameSetup(s, defaults_)) << what;
    }
    BikeSetup s;
    // An empty name and a missing file end like a damaged one: status 1 and the defaults.
    EXPECT_EQ(BikeLoadSetup(id_, &s, ""), 1);
    EXPECT_TRUE(SameSetup(s, defaults_));
    EXPECT_EQ(BikeLoadSetup(id_, &s, "missing.stp"), 1);
    EXPECT_TRUE(SameSetup(s, defaults_));
    std::memset(&s, 0x7F, sizeof(s));
    // Without a bike there are no defaults to give, so the record comes back cleared, with empty
    // notes, rather than keeping the fill.
    EXPECT_EQ(BikeLoadSetup(id_ + 1, &s, "bad.stp"), 1);
    EXPECT_EQ(s.rakeAngle, 0);
    EXPECT_EQ(s.notes[0], 0);
}

// Takes the fields one at a time, the others staying at their defaults, so that a refusal can only
// come from the field named. Each is tried at -1 and one above its top, and then at the top
// itself, which must pass.
TEST_F(BikeSetupTest, EachFieldJustOutsideItsChoicesIsRefused)
{
    const LocalBike* b = bike_;
    const auto& rs = b->rearSuspension;
    const struct {
        const char* name;
        int32_t BikeSetup::*field;
        // For a range with steps this is its count, since the positions run from 0 to count; for a
        // list it is the count less one. The ten steer dampers therefore give 9, and 10 is
        // refused.
        int top; // the highest valid index
    } fields[] = {
        {"rake", &BikeSetup::rakeAngle, b->geometry.rakeSteps},
        {"steer offset", &BikeSetup::steerOffset, b->steering.offset.count},
        {"fork offset", &BikeSetup::forkOffset, b->steering.forkOffset.count},
        {"pivot", &BikeSetup::swingarmPivot, b->geometry.pivotSteps},
        {"length", &BikeSetup::swingarmLength, b->geometry.swingarmSteps},
        {"fuel", &BikeSetup::fuel, b->fuel.tank.count},
        {"ramps", &BikeSetup::clutchRampsAngle, b->engine.rampsAngle.count},
        {"plate", &BikeSetup::clutchPressurePlate, b->engine.pressurePlate.count},
        {"primary", &BikeSetup::primaryRatio, b->engine.primaryCount - 1},
        {"front sprocket", &BikeSetup::frontSprocket, b->gearbox.frontSprocketCount - 1},
        {"rear sprocket", &BikeSetup::rearSprocket, b->gearbox.rearSprocketCount - 1},
        {"spring left", &BikeSetup::frontSpringLeft, b->frontSuspension.spring.count},
        {"spring right", &BikeSetup::frontSpringRight, b->frontSuspension.spring.count},
        {"front bump", &BikeSetup::frontCompression, b->frontSuspension.damper.bumpCount - 1},
        {"front rebound", &BikeSetup::frontRebound, b->frontSuspension.damper.reboundCount - 1},
        {"front preload", &BikeSetup::frontPreload, b->frontSuspension.preload.count},
        {"front height", &BikeSetup::frontRideHeight, b->frontSuspension.rideHeight.count},
        {"oil", &BikeSetup::frontOil, b->frontSuspension.oil.count},
        {"rear spring", &BikeSetup::rearSpring, rs.spring.count},
        {"rear bump", &BikeSetup::rearCompression, rs.damper.bumpCount - 1},
        {"rear fast bump", &BikeSetup::rearFastCompression, rs.damper.fastBumpCount - 1},
        {"rear rebound", &BikeSetup::rearRebound, rs.damper.reboundCount - 1},
        {"rear preload", &BikeSetup::rearPreload, rs.preload.count},
        {"rear height", &BikeSetup::rearRideHeight, rs.rideHeight.count},
        {"rod", &BikeSetup::rodLength, rs.rodLength.count},
        {"front compound", &BikeSetup::frontCompound, b->wheels[0].tyreCount - 1},
        {"rear compound", &BikeSetup::rearCompound, b->wheels[1].tyreCount - 1},
        {"front set", &BikeSetup::frontTyreSet, b->wheels[0].tyreSetCount - 1},
        {"rear set", &BikeSetup::rearTyreSet, b->wheels[1].tyreSetCount - 1},
        {"front pressure", &BikeSetup::frontPressure, b->wheels[0].tyre->pressure.count},
        {"rear pressure", &BikeSetup::rearPressure, b->wheels[1].tyre->pressure.count},
        {"front leverage", &BikeSetup::frontBrakeLeverage, b->wheels[0].leverageCount - 1},
        {"front cylinder", &BikeSetup::frontMasterCylinder, b->wheels[0].masterCylinderCount - 1},
        {"front disc", &BikeSetup::frontDisc, b->wheels[0].discCount - 1},
        {"rear leverage", &BikeSetup::rearBrakeLeverage, b->wheels[1].leverageCount - 1},
        {"rear cylinder", &BikeSetup::rearMasterCylinder, b->wheels[1].masterCylinderCount - 1},
        {"rear disc", &BikeSetup::rearDisc, b->wheels[1].discCount - 1},
        {"damper", &BikeSetup::steerDamper, b->steering.damperCount - 1},
        {"map", &BikeSetup::engineMap, b->engine.mapCount - 1},
        {"tcs", &BikeSetup::tcs, b->electronics.tcsCount},
        {"engine braking", &BikeSetup::engineBraking, b->electronics.engineBrakingCount},
        {"anti-wheeling", &BikeSetup::antiWheeling, b->electronics.antiWheelingCount},
        {"launch rpm", &BikeSetup::launchControlRpm, b->electronics.launchRpm.count},
        {"launch gear", &BikeSetup::launchControlDisableGear, b->gearbox.gearCount},
    };
    // The bike's setup before any refusal; the comparison at the end shows that none of the
    // refused setups was stored, even in part.
    BikeSetup before{};
    ASSERT_EQ(BikeGetSetup(id_, &before), 0);
    for (const auto& f : fields) {
        // A list without entries has a top of -1. Raising it to 0 states the rule that index 0 is
        // valid even then, and that 1 is the first to be refused.
        for (int32_t bad : {-1, std::max(f.top, 0) + 1}) {
            BikeSetup s = defaults_;
            s.*f.field = bad;
            EXPECT_EQ(BikeValidateSetup(bike_, &s), 1) << f.name << " " << bad;
            EXPECT_EQ(BikeSetSetup(id_, &s), 1) << f.name;
            // Saving does not validate: the bad value is written and the save succeeds. It is the
            // load that refuses it and returns the defaults.
            ASSERT_EQ(BikeSaveSetup(id_, &s, "field.stp"), 0);
            BikeSetup back;
            EXPECT_EQ(BikeLoadSetup(id_, &back, "field.stp"), 1) << f.name;
            EXPECT_TRUE(SameSetup(back, defaults_)) << f.name;
        }
        BikeSetup s = defaults_;
        s.*f.field = std::max(f.top, 0);
        EXPECT_EQ(BikeValidateSetup(bike_, &s), 0) << f.name;
    }
    // The gears are elements of an array, which a pointer to a member cannot name, so they are
    // tried here instead of in the table.
    for (int g = 0; g < 6; g++) {
        BikeSetup s = defaults_;
        s.gearRatio[g] = b->gearbox.ratioCount;
        EXPECT_EQ(BikeValidateSetup(bike_, &s), 1) << g;
    }
    // Gears beyond the bike's six are not looked at, nor stored.
    BikeSetup s = defaults_;
    // Slots 6 and 9 lie behind the six gears. Nonsense in them neither refuses the setup nor comes
    // back from the get, which returns them as 0.
    s.gearRatio[6] = 9999;
    s.gearRatio[9] = -5;
    EXPECT_EQ(BikeSetSetup(id_, &s), 0);
    BikeSetup after{};
    ASSERT_EQ(BikeGetSetup(id_, &after), 0);
    EXPECT_TRUE(SameSetup(after, before));
}

// Setting a new gearing updates the bike's current indices directly. BikeSetupDiffers returns 0
// for such a change, and the two lists below pin down which other fields it reports and which it
// passes over.
TEST_F(BikeSetupTest, GearingOnlySetupIsStoredWithoutRebuild)
{
    BikeSetup s = defaults_;
    s.gearRatio[0] = 0;
    s.gearRatio[5] = bike_->gearbox.ratioCount - 1;
    s.rearSprocket = 0;
    EXPECT_EQ(BikeSetupDiffers(&s, &defaults_), 0);
    ASSERT_EQ(BikeSetSetup(id_, &s), 0);
    EXPECT_EQ(bike_->gearbox.gears[5].ratioCurrent, bike_->gearbox.ratioCount - 1);
    EXPECT_EQ(bike_->gearbox.rearSprocketCurrent, 0);
    BikeSetup back{};
    ASSERT_EQ(BikeGetSetup(id_, &back), 0);
    // Empties the notes to match the zeroed record, so that the comparison rests on the numeric
    // fields.
    s.notes[0] = 0;
    EXPECT_TRUE(SameSetup(back, s));

    // A change to any of these counts as a difference. The raised value need not be a valid
    // choice, since the setups are only compared here and not set.
    for (int32_t BikeSetup::*field : {&BikeSetup::rakeAngle, &BikeSetup::fuel, &BikeSetup::frontSpringRight,
                                      &BikeSetup::rodLength, &BikeSetup::rearCompound, &BikeSetup::frontPressure}) {
        BikeSetup d = defaults_;
        d.*field += 1;
        EXPECT_EQ(BikeSetupDiffers(&d, &defaults_), 1);
    }
    // These are passed over, although some belong to the same parts as the fields above: the rear
    // tyre set is ignored while the rear compound counts.
    for (int32_t BikeSetup::*field : {&BikeSetup::frontRebound, &BikeSetup::rearTyreSet, &BikeSetup::frontDisc,
                                      &BikeSetup::steerDamper, &BikeSetup::tcs, &BikeSetup::clutchRampsAngle}) {
        BikeSetup d = defaults_;
        d.*field += 1;
        EXPECT_EQ(BikeSetupDiffers(&d, &defaults_), 0);
    }
}

// Compares the ranges record with the local bike's own data, and with fixed values from the demo
// files where those are known.
TEST_F(BikeSetupTest, RangesHoldTheBikesChoices)
{
    BikeSetupRanges r;
    // The fill shows up any field the call leaves unwritten, including the one that must be 0.
    std::memset(&r, 0x5A, sizeof(r));
    ASSERT_EQ(BikeGetSetupRanges(id_, nullptr, &r), 0);
    const LocalBike* b = bike_;
    // Steps count the gaps between positions, so there is one position more than there are steps.
    EXPECT_EQ(r.rakePositions, b->geometry.rakeSteps + 1);
    EXPECT_EQ(r.unused, 0);
    EXPECT_EQ(r.gearCount, 6);
    EXPECT_EQ(r.gearRatioCount, b->gearbox.ratioCount);
    EXPECT_EQ(r.gearRatios[0].a, b->gearbox.ratios[0].teeth[0]);
    EXPECT_EQ(r.gearRatios[0].b, b->gearbox.ratios[0].teeth[1]);
    EXPECT_EQ(r.frontSprocketCount, b->gearbox.frontSprocketCount);
    EXPECT_EQ(r.rearSprockets[r.rearSprocketCount - 1], b->gearbox.rearSprockets[r.rearSprocketCount - 1]);
    EXPECT_EQ(r.frontCompoundCount, 1);
    EXPECT_STREQ(r.frontCompoundNames[0], "Slick");
    EXPECT_EQ(r.frontTyreSetCount, 4);
    EXPECT_EQ(r.rearTyreSetCount, 5);
    EXPECT_STREQ(r.rearTyreSetNames[4], "Slick 5");
    EXPECT_EQ(r.rearTyreSetCompounds[4], 0);
    EXPECT_EQ(std::memcmp(&r.frontPressure, &b->wheels[0].tyres[0].pressure, sizeof(SettingRange)), 0);
    EXPECT_EQ(std::memcmp(&r.rearPressure, &b->wheels[1].tyres[0].pressure, sizeof(SettingRange)), 0);
    EXPECT_GT(r.rearPressure.count, 0);
    EXPECT_FLOAT_EQ(r.rearWheelRadius, 0.320f);
    EXPECT_EQ(r.frontDiscCount, 2);
    EXPECT_EQ(r.rearDiscCount, 1);
    EXPECT_EQ(r.steerDamperCount, 10);
    EXPECT_EQ(r.engineMapCount, 2);
    EXPECT_STREQ(r.engineMapShortNames[1], "R");
    EXPECT_EQ(r.rearFastCompressionCount, b->rearSuspension.damper.fastBumpCount);
    EXPECT_EQ(r.ecuValid, 1);
    EXPECT_EQ(r.tcsCount, b->electronics.tcsCount);
    EXPECT_EQ(r.riderType, 0);
    // The record counts revolutions per second: 15000 / 60 = 250.
    EXPECT_FLOAT_EQ(r.maxRevs, 250.0f); // 15000 rpm
    EXPECT_EQ(std::memcmp(&r.fuel, &b->fuel.tank, sizeof(SettingRange)), 0);

    // A setup naming no compound of the bike falls back to the current one.
    BikeSetup s = defaults_;
    s.rearCompound = 3;
    BikeSetupRanges other;
    ASSERT_EQ(BikeGetSetupRanges(id_, &s, &other), 0);
    // Compares the whole records, although one began as 0x5A and the other uninitialised. They can
    // only match if the call sets every byte.
    EXPECT_EQ(std::memcmp(&other, &r, sizeof(r)), 0);
    EXPECT_EQ(BikeGetSetupRanges(id_ + 1, nullptr, &r), 1);
}

// A wheel with two tyre kinds: the setup's compound moves the tyre and the
// first set of its kind, and the pressures follow the chosen kind's range.
class BikeSetupFileTest : public BikeFileTest {
protected:
    void SetUp() override
    {
        BikeFileTest::SetUp();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        // BikeCreate refuses such things as a chassis mass of 0, so the bodies get plain positive
        // values here. The last three lines give the front wheel a second tyre kind, Hard, with a
        // single set.
        CfgPrepend(data, {"Chassis/Mass = 150", "Chassis/Inertia = 15, 14, 5", "Steer/Mass = 10",
                          "Steer/InertiaBox = 0.5, 0.3, 0.2", "Front_Suspension/Mass = 8",
                          "Front_Suspension/InertiaBox = 0.2, 0.4, 0.1", "Rear_Suspension/Mass = 8",
                          "Rear_Suspension/InertiaBox = 0.3, 0.1, 0.6", "wheel0/tyre1/id = f2",
                          "wheel0/tyre1/Name = Hard", "wheel0/tyre1/numsets = 1"});
        // The id f2 ties the bike's second front tyre to this entry of the tyre list, which in
        // turn names the file with its parameters.
        CfgPrepend(list, {"wheel0/tyre1/id = f2", "wheel0/tyre1/params = front2.cfg"});
        const CfgLines tyre = {"Mass = 7", "Inertia = 0.4, 0.2, 0.2", "TorusRadius = 0.06", "Width = 58", "Fz0 = 1500"};
        CfgPrepend(front, tyre);
        CfgPrepend(rear, tyre);
        // Writes the files out, so the lines have to be added before this call.
        WriteBike();
        // The pressure range goes from 150 to 250 in steps of 10, which makes 10 steps and the
        // positions 0 to 10.
        Write("tyres/front2.cfg", CfgText({"type = bike", "id = f2", "Radius = 0.31", "Mass = 7",
                                           "Inertia = 0.4, 0.2, 0.2", "TorusRadius = 0.06", "Width = 58", "Fz0 = 1500",
                                           "pressure/range = 150, 10, 250", "pressure/Setting = 5"}));
        ASSERT_EQ(BikeCreate(&id_, 1, "bike/test.cfg", "tyres/list.cfg", nullptr, nullptr, 0, 0, 0), 0);
    }
    void TearDown() override
    {
        PhyShutdown();
        BikeFileTest::TearDown();
    }
    int id_ = 0;
};

// The pressure is checked against the tyre kind the setup itself names, not the one now on the
// wheel.
TEST_F(BikeSetupFileTest, CompoundChoiceMovesTheTyreAndThePressureRange)
{
    LocalBike* b = PhyWorldFindBikeLocal(id_);
    BikeSetup s;
    BikeDefaultSetup(b, &s);
    EXPECT_EQ(s.frontPressure, 0);
    s.frontPressure = 3;
    // Position 3 is refused with compound 0 and accepted below with compound 1, although the bike
    // still has the first kind fitted when that setup is set.
    EXPECT_EQ(BikeSetSetup(id_, &s), 1); // the soft kind has a single pressure
    s.frontCompound = 1;
    ASSERT_EQ(BikeSetSetup(id_, &s), 0);
    // b was looked up before the change and is still read here: the set alters the bike in place.
    EXPECT_EQ(b->wheels[0].tyre, &b->wheels[0].tyres[1]);
    // Sets are numbered through all kinds: the first kind has sets 0 and 1, so the second begins
    // at 2.
    EXPECT_EQ(b->wheels[0].firstSetOfTyre, 2);
    // One above the last position, 10.
    s.frontPressure = 11;
    EXPECT_EQ(BikeSetSetup(id_, &s), 1);
    s.frontCompound = 2;
    // Put back to 0 so that only the compound can be the reason for the refusal.
    s.frontPressure = 0;
    EXPECT_EQ(BikeSetSetup(id_, &s), 1); // as many as the kinds: refused

    BikeSetupRanges r;
    s.frontCompound = 1;
    ASSERT_EQ(BikeGetSetupRanges(id_, &s, &r), 0);
    EXPECT_EQ(r.frontPressure.count, 10);
    EXPECT_EQ(r.frontTyreSetCount, 3);
    EXPECT_EQ(r.frontTyreSetCompounds[2], 1);
    // The bike still runs the second kind, yet asking with compound 0 gives the first kind's
    // range: the setup passed in decides.
    s.frontCompound = 0;
    ASSERT_EQ(BikeGetSetupRanges(id_, &s, &r), 0);
    EXPECT_EQ(r.frontPressure.count, 0);
}

} // namespace
