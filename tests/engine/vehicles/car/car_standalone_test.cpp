// The car data read without a car in a world: the files checksum against
// Fletcher-16 sums taken here from the files' bytes, the tyre-set id, and the
// standalone records' defaults, static pose for a setup, ranges and release
// (records outliving the files they were read from).
#include "engine/vehicles/car/car_standalone.h"

#include "engine/core/checksum.h"
#include "engine/physics/phys_world.h"
#include "engine/vehicles/car/car_create.h"
#include "tests/engine/vehicles/car/car_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kFiles = {"demo2000.cfg",       "geometry.cfg",          "engine.cfg",
                                         "tyres/tyresets.cfg", "tyres/slick_front.cfg", "tyres/slick_rear.cfg",
                                         "tyres/wet.cfg"};

int FileSum(const std::string& path)
{
    const std::string s = CarSlurp(path);
    return SumFletcher16(s.data(), static_cast<int>(s.size()));
}

int FilesSum(std::initializer_list<const char*> names)
{
    int sum = 0;
    for (const char* n : names)
        sum += FileSum(n);
    return sum;
}

class CarStandaloneTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::system("mkdir -p tyres");
        for (const std::string& f : kFiles)
            Write(f, CarSlurp(kCarDemo + f));
    }
    void TearDown() override
    {
        CarStandaloneFreeAll();
        TempFolderTest::TearDown();
    }
    // Replaces the first from in file.
    void Edit(const std::string& file, const std::string& from, const std::string& to)
    {
        std::string text = Read(file);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        Write(file, text);
    }
    int Load()
    {
        int handle = 0;
        EXPECT_EQ(CarStandaloneLoad(&handle, "demo2000.cfg", "tyres/tyresets.cfg"), 0);
        return handle;
    }
};

TEST_F(CarStandaloneTest, ChecksumSumsTheFileFamily)
{
    const int data = FilesSum({"demo2000.cfg", "geometry.cfg", "engine.cfg"});
    const int tyres =
        FilesSum({"tyres/tyresets.cfg", "tyres/slick_front.cfg", "tyres/slick_rear.cfg", "tyres/wet.cfg"});
    int sum = -1;
    ASSERT_EQ(CarFilesChecksum(&sum, "demo2000.cfg", "tyres/tyresets.cfg"), 0);
    EXPECT_EQ(sum, data + tyres);

    // No tyre-set file: the data family alone, still a success.
    ASSERT_EQ(CarFilesChecksum(&sum, "demo2000.cfg", "tyres/missing.cfg"), 0);
    EXPECT_EQ(sum, data);

    // A parameter file named by two tyres counts twice; an empty geometry
    // key names no file (the folder alone is never read).
    Edit("tyres/tyresets.cfg", "params = wet.cfg", "params = slick_rear.cfg");
    Edit("demo2000.cfg", "geom = geometry.cfg", "geom = ");
    ASSERT_EQ(CarFilesChecksum(&sum, "demo2000.cfg", "tyres/tyresets.cfg"), 0);
    EXPECT_EQ(sum, FilesSum({"demo2000.cfg", "engine.cfg", "tyres/tyresets.cfg", "tyres/slick_front.cfg",
                             "tyres/slick_rear.cfg", "tyres/slick_rear.cfg"}));

    // Only a data file that cannot be opened fails, the sum untouched.
    sum = 7;
    EXPECT_EQ(CarFilesChecksum(&sum, "missing.cfg", "tyres/tyresets.cfg"), 1);
    EXPECT_EQ(sum, 7);
}

TEST_F(CarStandaloneTest, ReadDataIdsFitsItsField)
{
    char id[CAR_ID_SIZE] = "x";
    EXPECT_EQ(CarReadDataIds("demo2000.cfg", id), 0);
    EXPECT_STREQ(id, "demo2000_tyres");
    EXPECT_EQ(CarReadDataIds("missing.cfg", id), 1);
    EXPECT_STREQ(id, "demo2000_tyres");

    const std::string longest(31, 'a');
    Edit("demo2000.cfg", "id = demo2000_tyres", "id = " + longest);
    EXPECT_EQ(CarReadDataIds("demo2000.cfg", id), 0);
    EXPECT_EQ(id, longest);
    Edit("demo2000.cfg", "id = " + longest, "id = " + longest + "b");
    char guarded[CAR_ID_SIZE + 8];
    std::memset(guarded, '#', sizeof(guarded));
    EXPECT_EQ(CarReadDataIds("demo2000.cfg", guarded), 1);
    EXPECT_STREQ(guarded, "");
    EXPECT_EQ(guarded[CAR_ID_SIZE], '#');
}

TEST_F(CarStandaloneTest, GetSetupWritesOwnAxlesDefaultsOnly)
{
    // The wet type by default: its first set is slot 4 (four dry sets first).
    Edit("demo2000.cfg", "tyresettypesetting = 0", "tyresettypesetting = 1");
    const int h = Load();
    CarSetup out;
    std::memset(&out, 0x5a, sizeof(out));
    const CarSetup before = out;
    ASSERT_EQ(CarStandaloneGetSetup(h, &out), 0);
    EXPECT_EQ(out.tyreSetType, 1);
    EXPECT_EQ(out.tyreSet, 4);
    EXPECT_EQ(out.rideHeight[0][0], 5);
    EXPECT_EQ(out.camber[1][0], 3); // the shim step the data names
    // What the car lacks or the op does not write keeps the caller's bytes.
    EXPECT_EQ(out.rideHeight[2][1], before.rideHeight[2][1]);
    EXPECT_EQ(out.pressure[4], before.pressure[4]);
    EXPECT_EQ(out.ballastLong, before.ballastLong);
    EXPECT_EQ(out.asymmetrical, before.asymmetrical);
    EXPECT_EQ(std::memcmp(out.notes, before.notes, sizeof(out.notes)), 0);
    EXPECT_EQ(CarStandaloneGetSetup(h + 1, &out), 1);
}

TEST_F(CarStandaloneTest, SetSetupPosesWithoutChangingTheIndexes)
{
    const int h = Load();
    CarSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    ASSERT_EQ(CarStandaloneGetSetup(h, &setup), 0);
    const CarSetup defaults = setup;
    CarPoseState in = {};
    in.pose[0] = in.pose[5] = in.pose[10] = in.pose[15] = 1.0f;
    for (float& t : in.travel)
        t = 0.02f;
    auto pose = [&](const CarSetup& s) {
        CarTelemetry t;
        std::memset(&t, 0, sizeof(t));
        EXPECT_EQ(CarStandaloneSetSetup(h, &t, &in, &s), 0);
        return t;
    };
    const CarTelemetry base = pose(setup);

    setup.rideHeight[0][0] = 0;
    const CarTelemetry lowered = pose(setup);
    EXPECT_NE(lowered.axles[0].sides[0].wheel[7], base.axles[0].sides[0].wheel[7]);
    CarSetup reported;
    ASSERT_EQ(CarStandaloneGetSetup(h, &reported), 0);
    EXPECT_EQ(reported.rideHeight[0][0], defaults.rideHeight[0][0]);

    // Past the range's count or the shims' steps: the maximum.
    setup = defaults;
    setup.camber[0][0] = 40;
    setup.camber[1][0] = 6;
    const CarTelemetry top = pose(setup);
    setup.camber[0][0] = 45;
    setup.camber[1][0] = 60;
    const CarTelemetry past = pose(setup);
    EXPECT_EQ(std::memcmp(top.axles, past.axles, sizeof(top.axles)), 0);
    EXPECT_NE(std::memcmp(top.axles, base.axles, sizeof(top.axles)), 0);

    // Tyre choices the car lacks are refused, the record as it was.
    for (auto edit : {+[](CarSetup& s) { s.tyreSetType = 2; }, +[](CarSetup& s) { s.tyreSet = 6; },
                      +[](CarSetup& s) { s.stagger = -1; }}) {
        setup = defaults;
        edit(setup);
        CarTelemetry t;
        EXPECT_EQ(CarStandaloneSetSetup(h, &t, &in, &setup), 1);
    }
    setup = defaults;
    setup.tyreSetType = 1;
    setup.tyreSet = 5;
    pose(setup);
    EXPECT_EQ(CarStandaloneFind(h)->fittedSet, 5);
    EXPECT_EQ(CarStandaloneFind(h)->wheels[3].tyre.radius, CarStandaloneFind(h)->wheels[0].tyre.radius);
    CarTelemetry t;
    EXPECT_EQ(CarStandaloneSetSetup(h + 1, &t, &in, &setup), 1);
}

TEST_F(CarStandaloneTest, RecordsOutliveTheirFilesUntilFreed)
{
    const int a = Load(), b = Load();
    for (const std::string& f : kFiles)
        std::remove(f.c_str());
    CarSetupRanges ranges;
    std::memset(&ranges, 0, sizeof(ranges));
    EXPECT_EQ(CarStandaloneGetRanges(a, &ranges), 0);
    CarSetup setup;
    EXPECT_EQ(CarStandaloneGetSetup(b, &setup), 0);
    EXPECT_EQ(CarStandaloneFree(a), 0);
    EXPECT_EQ(CarStandaloneFree(a), 1);
    EXPECT_EQ(CarStandaloneGetRanges(a, &ranges), 1);
    EXPECT_EQ(CarStandaloneGetSetup(b, &setup), 0);
    // b is left to the shutdown's release; the leak check holds it.
    CarStandaloneFreeAll();
    EXPECT_EQ(CarStandaloneFind(b), nullptr);
}

} // namespace
