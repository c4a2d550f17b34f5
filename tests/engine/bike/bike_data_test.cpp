// The bike data file: keys into the record with their units and defaults,
// the conditional blocks, a key that is both a value and a block, and the
// files and counts that refuse a bike with every file closed.
#include "engine/bike/bike_data.h"

#include "engine/vehicles/curve_eval.h"
#include "tests/engine/bike/bike_fixture.h"

#include <gtest/gtest.h>

namespace {

using BikeDataTest = BikeFileTest;

// The fixture's lines go in unchanged, so what is checked here is either written in that small
// file or is a fallback the loader supplied. Changing a fallback in the loader has to be matched
// here.
TEST_F(BikeDataTest, SmallBikeGetsItsDefaults)
{
    BikeRecord bike;
    // ASSERT ends the test if the load is refused, so the checks below do not run on a partly
    // filled record.
    ASSERT_EQ(LoadBike(bike), 0);
    EXPECT_STREQ(bike->id, "testbike");
    EXPECT_STREQ(bike->geometry.geomId, "testgeom");
    EXPECT_STREQ(bike->tyreListId, "testtyres");
    EXPECT_EQ(bike->engine.reactionTorqueScale, 1.0f);
    EXPECT_EQ(bike->engine.fuelRatio, 0.0);
    EXPECT_EQ(bike->engine.clutch, 0);
    EXPECT_EQ(bike->engine.starter, 0);
    EXPECT_EQ(bike->engine.rotationAxis, BIKE_AXIS_FORWARD);
    EXPECT_EQ(bike->gearbox.gearCount, 0);
    EXPECT_EQ(bike->gearbox.throttleWaitTime, 0.0f);
    EXPECT_EQ(bike->electronics.valid, 0);
    EXPECT_EQ(bike->rider.kind, 0);
    for (int w = 0; w < 2; w++) {
        const BikeWheel& wheel = bike->wheels[w];
        EXPECT_EQ(wheel.tyreCount, 1);
        // The chosen tyre is a pointer into the record's own array, not a copy. A record copied
        // byte by byte would therefore still point into the one it came from.
        EXPECT_EQ(wheel.tyre, &wheel.tyres[0]);
        EXPECT_STREQ(wheel.tyre->name, "Soft");
        EXPECT_EQ(wheel.tyre->numSets, w == 0 ? 2 : 3);
        // The tolerance leaves room for a number that passed through float: 0.3f widened to double
        // is off by about 1e-8, so an exact comparison could fail.
        EXPECT_NEAR(wheel.tyre->radius, w == 0 ? 0.3 : 0.32, 1e-7);
        // These four are compared exactly with double literals, so the fallbacks must be held in
        // double. 0.001f widened would not equal 0.001.
        EXPECT_EQ(wheel.thermal[0], 0.001);
        EXPECT_EQ(wheel.thermal[1], 0.0003);
        EXPECT_EQ(wheel.thermal[2], 0.05);
        EXPECT_EQ(wheel.thermal[3], 0.002);
    }
    const BikeAids& aids = bike->aids;
    EXPECT_EQ(aids.steerAssistMode, 1);
    EXPECT_FLOAT_EQ(aids.steerAssistStrength, 0.15f);
    EXPECT_EQ(aids.brakeHelpSpeed, 8.0f);
    EXPECT_EQ(aids.brakeHelpRate, 6.0f);
    // Eight switches are checked through one sum, so a failure shows the total but not which of
    // them was on.
    EXPECT_EQ(aids.brakeHelp + aids.throttleHelp + aids.autoShift + aids.wheelingHelp + aids.autoClutch +
                  aids.shiftHelp + aids.steerMode + aids.slideAssistMode,
              0);
}

// Speeds in the file are in rpm and the record holds revolutions per second, so the values are
// divided by 60, not turned into radians: 900 rpm becomes 15. The launch control range is the
// exception: 6000 plus 6 steps of 500 gives 9000, still in rpm.
TEST_F(BikeDataTest, EngineSpeedsAreHeldPerSecond)
{
    CfgPrepend(data, {"engine/Stall/RPM = 900",
                      "engine/IdleRPM = 1500",
                      "engine/NumLimiter = 2",
                      "engine/Limiter0 = 14000",
                      "engine/Limiter1 = 14400",
                      "engine/BreakingRPM = 16200",
                      "engine/Starter/torque = 25",
                      "engine/Starter/maxRPM = 1200",
                      "engine/ShiftRPM = 13800",
                      "engine/MaxRPM = 15000",
                      "Gearbox/NumGears = 1",
                      "Gearbox/Gear0 = 0",
                      "Gearbox/Gearing/Ratio0 = 39, 15",
                      "Gearbox/autoshift/gear1/up = 13200",
                      "AutoClutch/MinRPM = 2400",
                      "ECU/Valid = 1",
                      "ECU/ThrottleMapping0/Name = X",
                      "ECU/ThrottleMapping0/Gear0/RPM3 = 12000",
                      "ECU/LaunchControl/RPMRange = 6000, 500, 11000",
                      "ECU/LaunchControl/RPMSetting = 6"});
    BikeRecord bike;
    ASSERT_EQ(LoadBike(bike), 0);
    const BikeEngine& e = bike->engine;
    EXPECT_FLOAT_EQ(e.stallSpeed, 15.0f);
    EXPECT_DOUBLE_EQ(e.idleSpeed, 25.0);
    EXPECT_EQ(e.limiterCount, 2);
    // 14400 / 60 = 240. This is the second of the two limiters, so it also shows that the numbered
    // keys land at their own index.
    EXPECT_NEAR(e.limiters[1], 240.0, 1e-9);
    EXPECT_FLOAT_EQ(e.breakingSpeed, 270.0f);
    // No line above sets this flag directly. It is 0 for the small bike and becomes 1 once the
    // Starter block is given.
    EXPECT_EQ(e.starter, 1);
    EXPECT_FLOAT_EQ(e.starterMaxSpeed, 20.0f);
    EXPECT_FLOAT_EQ(e.shiftSpeed, 230.0f);
    EXPECT_FLOAT_EQ(e.maxSpeed, 250.0f);
    // The number in the key is kept as the index: gear1 fills element 1, even though the gearbox
    // has a single gear. 13200 / 60 = 220.
    EXPECT_FLOAT_EQ(bike->gearbox.autoShiftUp[1], 220.0f);
    // The pair in the file is a tooth count over a tooth count, 39 / 15 = 2.6. Both the quotient
    // and the teeth are kept.
    EXPECT_NEAR(bike->gearbox.ratios[0].ratio, 2.6, 1e-12);
    EXPECT_EQ(bike->gearbox.ratios[0].teeth[1], 15);
    EXPECT_FLOAT_EQ(bike->aids.autoClutchMinSpeed, 40.0f);
    // The first index is the gear and the second the point, so Gear0/RPM3 lands in [0][3] as 12000
    // / 60 = 200.
    EXPECT_FLOAT_EQ(bike->electronics.throttleMaps[0].speeds[0][3], 200.0f);
    // Launch control alone stays in rpm.
    EXPECT_FLOAT_EQ(VehRangeValue(&bike->electronics.launchRpm, bike->electronics.launchRpmCurrent), 9000.0f);
}

TEST_F(BikeDataTest, ElectricAndCombustionReadTheirOwnKeys)
{
    // Keys for both kinds of engine are present in both loads, so a value left at its default
    // shows that the loader skipped the key, not that the file lacked it.
    const CfgLines both = {
        "engine/IdleThrottle = 0.4",         "engine/IdleElectronic = 1",     "engine/IdleMinRPM = 1200",
        "engine/IdleMaxRPM = 1800",          "engine/FuelRatio = 0.4",        "BatteryPack/Capacity = 15",
        "FuelTank/CapacityRange = 1, 1, 17", "FuelTank/CapacitySetting = 16", "fueltank/Length = 0.4"};
    CfgPrepend(data, both);
    BikeRecord combustion;
    ASSERT_EQ(LoadBike(combustion), 0);
    EXPECT_DOUBLE_EQ(combustion->engine.idleSpeed, 25.0); // mean of 20 and 30 rev/s
    EXPECT_DOUBLE_EQ(combustion->engine.idleMinSpeed, 20.0);
    EXPECT_NEAR(combustion->engine.idleThrottle, 0.4, 1e-7);
    EXPECT_NEAR(combustion->engine.fuelRatio, 0.4, 1e-7);
    EXPECT_EQ(combustion->fuel.batteryCapacity, 0.0f);
    // The count is the number of steps, not of values: (17 - 1) / 1 = 16. Settings run from 0 to
    // 16, so a setting equal to the count is still valid and selects the top value, 17.
    EXPECT_EQ(combustion->fuel.tank.count, 16);
    EXPECT_EQ(combustion->fuel.tankCurrent, 16);
    EXPECT_NEAR(combustion->fuel.tankLength, 0.4, 1e-7);

    // The earlier lines stay in the data, so this one extra key is the whole difference between
    // the two loads.
    CfgPrepend(data, {"engine/electric = 1"});
    BikeRecord electric;
    ASSERT_EQ(LoadBike(electric), 0);
    // An electric bike gets a fixed 1.0 here and the 0.4 in the file is ignored. The idle keys and
    // the tank are skipped as well, while the battery capacity is now read.
    EXPECT_EQ(electric->engine.fuelRatio, 1.0);
    EXPECT_EQ(electric->engine.idleSpeed, 0.0);
    EXPECT_EQ(electric->engine.idleThrottle, 0.0);
    EXPECT_EQ(electric->fuel.batteryCapacity, 15.0f);
    EXPECT_EQ(electric->fuel.tank.count, 0);
    // A step of zero shows that the range was not read at all, since a range that was read but
    // held one value could also have a count of zero.
    EXPECT_EQ(electric->fuel.tank.step, 0.0f);
    EXPECT_EQ(electric->fuel.tankLength, 0.0);
}

// The words are matched whatever their case, and a word that is not known, such as "sideways",
// gives the same axis 0 as "forward" instead of refusing the bike.
TEST_F(BikeDataTest, TypeAndRotationAxisCompareWithoutCase)
{
    const struct {
        const char* word;
        int axis;
    } axes[] = {{"LONGITUDINAL Clockwise", 1},
                {"counter-rotating", 2},
                {"Longitudinal counter-clockwise", 3},
                {"forward", 0},
                {"sideways", 0}};
    for (const auto& a : axes) {
        CfgLines lines = data;
        // Inserted at the front so that these lines come before any with the same key in the
        // fixture's data. The capital in "Bike" checks the type comparison too.
        data.insert(data.begin(), {"type = Bike", std::string("engine/RotationAxis = ") + a.word});
        BikeRecord bike;
        ASSERT_EQ(LoadBike(bike), 0) << a.word;
        EXPECT_EQ(bike->engine.rotationAxis, a.axis) << a.word;
        // Puts the fixture's lines back for the next word. The erase after the loop depends on it:
        // without it the first line would be an inserted "type = Bike" and further copies would
        // remain.
        data = lines;
    }
    // Relies on the fixture keeping its type as the first line. If that order changes, this would
    // remove some other key.
    data.erase(data.begin()); // no "type"
    BikeRecord bike;
    EXPECT_EQ(LoadBike(bike), 1);
}

// MaxTorque is what makes the clutch exist. Without it the other clutch keys are passed over
// silently: the load still succeeds and the fields stay at zero.
TEST_F(BikeDataTest, ClutchKeysNeedAMaximumTorque)
{
    CfgPrepend(data, {"engine/Clutch/Slipper = 1", "engine/Clutch/Mapping = 1.5",
                      "engine/Clutch/RampsAngle/Range = 30, 5, 50", "engine/Clutch/RampsAngle/Setting = 2"});
    BikeRecord without;
    ASSERT_EQ(LoadBike(without), 0);
    EXPECT_EQ(without->engine.clutch, 0);
    EXPECT_EQ(without->engine.slipper, 0);
    EXPECT_EQ(without->engine.clutchMapping, 0.0);
    EXPECT_EQ(without->engine.rampsAngle.count, 0);

    CfgPrepend(data, {"engine/Clutch/MaxTorque = 250"});
    BikeRecord with;
    ASSERT_EQ(LoadBike(with), 0);
    EXPECT_EQ(with->engine.clutch, 1);
    EXPECT_EQ(with->engine.slipper, 1);
    EXPECT_EQ(with->engine.rampsAngleCurrent, 2);
    // Start plus setting times step: 30 + 2 * 5 = 40.
    EXPECT_FLOAT_EQ(VehRangeValue(&with->engine.rampsAngle, 2), 40.0f);
}

TEST_F(BikeDataTest, ThrottleMapsLinkToEngineMapsByName)
{
    Write("bike/full.cfg", CfgText({"id = full", "torque/numpoints = 2", "torque/point0 = 10, 50",
                                    "torque/point1 = 200, 100", "brake/numpoints = 1", "brake/point0 = 10, -5"}));
    // The id here is in capitals while the mapping asks for "rain". The load must still succeed,
    // so ids of curve files are compared without case.
    Write("bike/rain.cfg", CfgText({"id = RAIN", "torque/numpoints = 1", "torque/point0 = 10, 30"}));
    CfgPrepend(data, {"engine/mapping0/id = full", "engine/mapping0/name = Full", "engine/mapping0/short_name = Fxx",
                      "engine/mapping0/curves = full.cfg", "engine/mapping1/id = rain", "engine/mapping1/name = Rain",
                      "engine/mapping1/curves = rain.cfg", "engine/mappingsetting = 1", "Gearbox/NumGears = 2",
                      "Gearbox/Gearing/Ratio0 = 2, 1", "ECU/Valid = 1", "ECU/ThrottleMapping0/Name = rain",
                      "ECU/ThrottleMapping0/Gear0/Throttle = 0.7", "ECU/ThrottleMapping2/Name = Dry",
                      "ECU/TCS/NumSettings = 6", "ECU/TCS/Setting = 3"});
    BikeRecord bike;
    ASSERT_EQ(LoadBike(bike), 0);
    const BikeEngine& e = bike->engine;
    EXPECT_EQ(e.mapCount, 2);
    EXPECT_EQ(e.mapCurrent, 1);
    // The short name has room for two characters, so "Fxx" is cut to "Fx" and the bike is not
    // refused. Ids that are too long are treated differently and refuse the bike.
    EXPECT_STREQ(e.maps[0].shortName, "Fx");
    EXPECT_EQ(e.maps[0].torque.count, 2);
    EXPECT_EQ(e.maps[0].torque.flags, CURVE_CUBIC | CURVE_EXTRAPOLATE);
    float y = 0.0f;
    // 105 lies half way between the points at 10 and 200, so the result must be half way between
    // 50 and 100, which is 75.
    ASSERT_EQ(VehCurveEval(&e.maps[0].torque, 105.0f, &y), 0);
    EXPECT_NEAR(y, 75.0f, 1e-4f);
    EXPECT_EQ(e.maps[1].torque.count, 1);
    const BikeElectronics& ecu = bike->electronics;
    // The link is stored counting from one: "rain" matches the engine map at index 1 and is held
    // as 2. Code that uses it as an index has to subtract one first.
    EXPECT_EQ(ecu.throttleMaps[0].engineMap, 2);
    EXPECT_FLOAT_EQ(ecu.throttleMaps[0].throttle[0], 0.7f);
    // Gear 1 has no Throttle key, so it falls back to full throttle, 1.0, not to zero.
    EXPECT_EQ(ecu.throttleMaps[0].throttle[1], 1.0f);
    // No engine map matches "Dry". Zero means no link, which is why the links count from one.
    EXPECT_EQ(ecu.throttleMaps[2].engineMap, 0);
    EXPECT_EQ(ecu.tcsCount, 6);
    EXPECT_EQ(ecu.tcsLevel, 3);
}

// "Steer/Damper" is a value and also the block of the damper settings.
TEST_F(BikeDataTest, SteeringDamperValueReplacesTheSettings)
{
    // Both variants are written as raw text because Damper has to appear in the same block once as
    // a value and once as a block.
    const char* settings = "Steer\n{\n\tDamper\n\t{\n\t\tSetting0 = 2, 1\n\t\tSetting1 = 4, 1.5\n\t}\n"
                           "\tDamperSetting = 1\n}\n";
    const char* single = "Steer\n{\n\tDamper = 7\n\tDamperPower = 1.25\n\tDamper\n\t{\n\t\tSetting0 = 2, 1\n"
                         "\t\tSetting1 = 4, 1.5\n\t}\n\tDamperSetting = 1\n}\n";
    WriteBike();
    // The base text is read once, before the loop, so the second variant does not end up stacked
    // on top of the first.
    const std::string base = Read("bike/test.cfg");
    for (const char* steer : {settings, single}) {
        Write("bike/test.cfg", steer + base);
        BikeRecord bike;
        // LoadBike builds the file from the fixture's lines, which would lose the text just
        // written, so the loader is called on the file directly.
        ASSERT_EQ(BikeLoadData(bike.bike, "bike/test.cfg", "tyres/list.cfg"), 0);
        const BikeSteering& s = bike->steering;
        // This compares pointers, not text. It works because the loop copies the same two pointers
        // declared above.
        if (steer == single) {
            EXPECT_EQ(s.damperCount, 1);
            // The plain value makes a list of one, and the settings block is then ignored along
            // with DamperSetting = 1, which would point past that single entry.
            EXPECT_EQ(s.damperCurrent, 0);
            EXPECT_EQ(s.dampers[0].coefficient, 7.0);
            EXPECT_EQ(s.dampers[0].power, 1.25);
        } else {
            EXPECT_EQ(s.damperCount, 2);
            EXPECT_EQ(s.damperCurrent, 1);
            // Each row is coefficient, then power, so "4, 1.5" in Setting1 gives 4.0 here and 1.5
            // below.
            EXPECT_EQ(s.dampers[1].coefficient, 4.0);
            EXPECT_EQ(s.dampers[1].power, 1.5);
        }
    }
}

// Keys in the Gearbox block count only when NumGears gives at least one gear. The axis inertia
// belongs to Driveline and is read either way.
TEST_F(BikeDataTest, GearboxKeysNeedGears)
{
    CfgPrepend(data, {"Gearbox/UpShiftTime = 0.04", "Gearbox/CutOff = 1", "Gearbox/autoshift/gear0/up = 3000",
                      "Driveline/FirstAxisInertia = 0.005"});
    BikeRecord none;
    ASSERT_EQ(LoadBike(none), 0);
    EXPECT_EQ(none->gearbox.upShiftTime, 0.0f);
    EXPECT_EQ(none->gearbox.cutOff, 0);
    EXPECT_EQ(none->gearbox.autoShiftUp[0], 0.0f);
    EXPECT_NEAR(none->gearbox.firstAxisInertia, 0.005, 1e-9);

    CfgPrepend(data, {"Gearbox/NumGears = 1", "Gearbox/Gearing/Ratio0 = 3, 1"});
    BikeRecord one;
    ASSERT_EQ(LoadBike(one), 0);
    EXPECT_EQ(one->gearbox.upShiftTime, 0.04f);
    EXPECT_EQ(one->gearbox.cutOff, 1);
    // No line sets this time. The default is 0.02 once there are gears, while a bike without gears
    // keeps 0.0, as the first test checks.
    EXPECT_EQ(one->gearbox.throttleWaitTime, 0.02f);
    EXPECT_FLOAT_EQ(one->gearbox.autoShiftUp[0], 50.0f);
}

TEST_F(BikeDataTest, SuspensionsSteeringAndBrakes)
{
    CfgPrepend(data, {"Front_Suspension/Spring/Range = 9500, 250, 12000",
                      "Front_Suspension/Spring/Setting = 6",
                      "Front_Suspension/RideHeight/Range = -0.01, 0.001, 0.01",
                      "Front_Suspension/RideHeight/Setting = 10",
                      "Front_Suspension/RideHeight/MinDist = 0.02",
                      "Front_Suspension/Damper/ThreeStage = 1",
                      "Front_Suspension/Damper/BumpThreshold0 = -0.1",
                      "Front_Suspension/Damper/BumpThreshold1 = -0.5",
                      "Front_Suspension/Damper/Bump/Setting0 = 300, 120, 60",
                      "Rear_Suspension/Damper/BumpSeparateSetting = 1",
                      "Rear_Suspension/Damper/BumpThreshold = -0.15",
                      "Rear_Suspension/Damper/Bump/Setting0 = 3000",
                      "Rear_Suspension/Damper/Bump/Setting1 = 3250, 99",
                      "Rear_Suspension/Damper/BumpSetting = 1",
                      "Rear_Suspension/Damper/FastBump/Setting0 = 1300, 77",
                      "Rear_Suspension/Damper/Rebound/Setting0 = 7000, 2800, 55",
                      "Rear_Suspension/BumpStop/Range = 0.004, 0.002, 0.012",
                      "Rear_Suspension/BumpStop/Setting = 2",
                      "Rear_Suspension/BumpStop/SpringBase = 50",
                      "Steer/Offset/Range = -0.005, 0.0025, 0.005",
                      "Steer/Offset/Setting = 2",
                      "Steer/Lock = 28",
                      "wheel0/brake/leverage0/Name = Standard",
                      "wheel0/brake/leverage0/ratio = 5.5",
                      "wheel0/brake/leverage2/Name = Skipped",
                      "wheel0/brake/disc0/Name = Steel",
                      "wheel0/brake/disc0/Inertia = 0.04, 0.03, 0.03",
                      "wheel0/brake/disc1/Name = Bigger",
                      "wheel0/brake/disc1/Mass = 1.9",
                      "wheel0/brake/discsetting = 1",
                      "wheel1/Friction = 0.8"});
    BikeRecord bike;
    ASSERT_EQ(LoadBike(bike), 0);
    const BikeFrontSuspension& f = bike->frontSuspension;
    // The file has one spring setting for the front, and it is copied to both entries.
    EXPECT_EQ(f.springCurrent[0], 6);
    EXPECT_EQ(f.springCurrent[1], 6);
    // 9500 + 6 * 250 = 11000.
    EXPECT_FLOAT_EQ(VehRangeValue(&f.spring, 6), 11000.0f);
    // Setting 10 is the middle of the range: -0.01 + 10 * 0.001 = 0. EXPECT_FLOAT_EQ allows almost
    // nothing around zero, so the offset has to come out without a rounding remainder.
    EXPECT_FLOAT_EQ(VehRangeOffset(&f.rideHeight, f.rideHeightCurrent), 0.0f);
    EXPECT_FLOAT_EQ(f.rideHeightMinDist, 0.02f);
    EXPECT_NEAR(f.damper.bumpThreshold[1], -0.5, 1e-7);
    EXPECT_EQ(f.damper.bumpCount, 1);
    // ThreeStage lets a row hold three values and gives two numbered thresholds. The rear damper
    // below lacks the key, so the third value of its rebound row, 55, is dropped.
    EXPECT_EQ(f.damper.bump[0][2], 60.0);
    const BikeDamper& r = bike->rearSuspension.damper;
    // The rear file writes BumpThreshold without a number, and it fills the first threshold.
    EXPECT_NEAR(r.bumpThreshold[0], -0.15, 1e-7);
    EXPECT_EQ(r.bumpCount, 2);
    EXPECT_EQ(r.bump[1][0], 3250.0);
    EXPECT_EQ(r.bump[1][1], 0.0); // one value per row when set apart
    EXPECT_EQ(r.bumpCurrent, 1);
    // With separate settings the fast bump has its own list and count. It too takes one value per
    // row, so the 77 is dropped.
    EXPECT_EQ(r.fastBumpCount, 1);
    EXPECT_EQ(r.fastBump[0][0], 1300.0);
    EXPECT_EQ(r.fastBump[0][1], 0.0);
    EXPECT_EQ(r.rebound[0][1], 2800.0);
    EXPECT_EQ(r.rebound[0][2], 0.0);
    // 0.004 + 2 * 0.002 = 0.008.
    EXPECT_FLOAT_EQ(VehRangeValue(&bike->rearSuspension.bumpStop, 2), 0.008f);
    EXPECT_EQ(bike->rearSuspension.bumpStopSpringBase, 50.0f);
    EXPECT_EQ(bike->steering.lock, 28.0);
    // The range has (0.005 + 0.005) / 0.0025 = 4 steps, so index 4 is its last value.
    EXPECT_FLOAT_EQ(VehRangeOffset(&bike->steering.offset, 4), 0.005f);
    const BikeWheel& front = bike->wheels[0];
    // leverage1 is absent, and the list ends at the first gap. leverage2 is in the file but is not
    // counted.
    EXPECT_EQ(front.leverageCount, 1);
    EXPECT_EQ(front.leverages[0].ratio, 5.5);
    EXPECT_EQ(front.discCount, 2);
    EXPECT_EQ(front.discCurrent, 1);
    EXPECT_NEAR(front.discs[1].mass, 1.9, 1e-7);
    EXPECT_FLOAT_EQ(front.discs[0].inertia.x, 0.04f);
    EXPECT_NEAR(bike->wheels[1].friction, 0.8, 1e-7);
}

// Each case adds a few lines that must make the load return 1. After that no config file may still
// be open and no curve points may remain allocated, including those of maps loaded before the
// failure.
TEST_F(BikeDataTest, RefusalsLeaveNothingOpenOrAllocated)
{
    // The long tyre list id is put into both the bike file and the list, so the two agree and the
    // length alone must cause the refusal.
    const std::string longId(32, 'x');
    // The limits are hit just past their edge where possible: the rear tyre of the fixture has 3
    // sets, so 23 more make 26, one over the 25 that a later test accepts. Settings count from
    // zero, so setting 1 with a single disc is already past the end.
    const struct {
        const char* what;
        CfgLines dataLines;
        CfgLines listLines;
    } cases[] = {
        {"four limiters", {"engine/NumLimiter = 4"}, {}},
        {"negative limiters", {"engine/NumLimiter = -1"}, {}},
        {"eleven gears", {"Gearbox/NumGears = 11"}, {}},
        {"gear past the ratio list",
         {"Gearbox/NumGears = 1", "Gearbox/Gear0 = 1", "Gearbox/Gearing/Ratio0 = 2, 1"},
         {}},
        {"26 tyre sets", {"wheel1/tyre1/id = r1", "wheel1/tyre1/Name = Hard", "wheel1/tyre1/numsets = 23"}, {}},
        {"negative tyre sets", {"wheel0/tyre0/numsets = -1"}, {}},
        {"tyre setting past the kinds", {"wheel0/tyresetting = 1"}, {}},
        {"disc setting past the discs", {"wheel1/brake/disc0/Name = A", "wheel1/brake/discsetting = 1"}, {}},
        {"damper setting past the list",
         {"Front_Suspension/Damper/Bump/Setting0 = 1, 2", "Front_Suspension/Damper/BumpSetting = 2"},
         {}},
        {"long bike id", {"ID = " + longId}, {}},
        {"long tyre list id", {"tyres/id = " + longId}, {"id = " + longId}},
        {"long tyre kind id", {"wheel0/tyre0/id = " + longId}, {}},
        {"long engine id", {"engine/id = " + longId}, {}},
        {"wrong geometry id", {"geom_id = other"}, {}},
        {"missing geometry", {"geom = none.cfg"}, {}},
        {"wrong tyre list id", {}, {"id = other"}},
        {"wrong engine curve id",
         {"engine/mapping0/id = m0", "engine/mapping0/curves = curves.cfg", "engine/mapping1/id = m1",
          "engine/mapping1/curves = wrong.cfg"},
         {}},
        {"missing engine curves", {"engine/mapping0/id = m0", "engine/mapping0/curves = none.cfg"}, {}},
        {"refused engine curve", {"engine/mapping0/id = m0", "engine/mapping0/curves = bad.cfg"}, {}},
    };
    // A good curve file for mapping0. When mapping1 then fails on its id, the points already
    // loaded from this file have to be released.
    Write("bike/curves.cfg", CfgText({"id = M0", "torque/numpoints = 2", "torque/point0 = 0, 1", "torque/point1 = 1, 2",
                                      "brake/numpoints = 1", "brake/point0 = 0, -1"}));
    Write("bike/wrong.cfg", CfgText({"id = m2", "torque/numpoints = 1", "torque/point0 = 0, 1"}));
    // The torque curve loads, then the brake curve is refused because both its points sit at 5.
    // This checks that the torque points of the same map are released too.
    Write("bike/bad.cfg", CfgText({"id = m0", "torque/numpoints = 1", "torque/point0 = 0, 1", "brake/numpoints = 2",
                                   "brake/point0 = 5, 1", "brake/point1 = 5, 2"}));
    const CfgLines data0 = data;
    const CfgLines list0 = list;
    for (const auto& c : cases) {
        // Each case starts again from the saved lines. Otherwise the bad key of one case would
        // stay and cause the refusal of the next.
        data = data0;
        list = list0;
        CfgPrepend(data, c.dataLines);
        CfgPrepend(list, c.listLines);
        BikeRecord bike;
        EXPECT_EQ(LoadBike(bike), 1) << c.what;
        EXPECT_TRUE(AllCfgSlotsFree()) << c.what;
        // Runs over the whole array, not just the maps in use, so points left behind at any index
        // are found.
        for (const EngineMapping& m : bike->engine.maps)
            EXPECT_TRUE(m.torque.points == nullptr && m.brake.points == nullptr) << c.what;
    }
    BikeRecord bike;
    EXPECT_EQ(BikeLoadData(bike.bike, "bike/none.cfg", "tyres/list.cfg"), 1);
    EXPECT_EQ(BikeLoadData(bike.bike, "bike/test.cfg", "tyres/none.cfg"), 1);
    EXPECT_TRUE(AllCfgSlotsFree());
}

// Numbered lists that run past their capacity are cut off and the load succeeds, unlike a written
// count or setting out of range, which refuses the bike.
TEST_F(BikeDataTest, CapsThatTheFileDoesNotOverrun)
{
    // 25 sets in all, a fifth primary ratio and a 41st damper row are the
    // lists' ends, not refusals.
    CfgLines lines = {"wheel1/tyre1/id = r1", "wheel1/tyre1/Name = Hard", "wheel1/tyre1/numsets = 22"};
    // Writes Ratio0 to Ratio5, six entries, of which five are kept.
    for (int i = 0; i < 6; i++)
        lines.push_back("engine/Ratio" + std::to_string(i) + " = 80, 49");
    // Writes rows 0 to 40, so row 40 is the one that must be left out and not written past the
    // array.
    for (int i = 0; i < 41; i++)
        lines.push_back("Steer/Damper/Setting" + std::to_string(i) + " = 1, 1");
    CfgPrepend(data, lines);
    BikeRecord bike;
    ASSERT_EQ(LoadBike(bike), 0);
    // The 3 sets of the first rear kind and these 22 make exactly 25, which is still accepted.
    EXPECT_EQ(bike->wheels[1].tyreCount, 2);
    EXPECT_EQ(bike->engine.primaryCount, 5);
    EXPECT_EQ(bike->steering.damperCount, 40);
    // The data file names a second rear kind that the list has no file for:
    // it has an id and a name but no tyre physics.
    EXPECT_STREQ(bike->wheels[1].tyres[1].name, "Hard");
    EXPECT_EQ(bike->wheels[1].tyres[1].radius, 0.0);
}

TEST_F(BikeDataTest, TyreSetNamesFollowTheKinds)
{
    CfgPrepend(data, {"wheel0/tyre1/id = f2", "wheel0/tyre1/Name = Hard", "wheel0/tyre1/numsets = 1"});
    BikeRecord bike;
    ASSERT_EQ(LoadBike(bike), 0);
    // A separate step after loading, as the names are built from the kinds and their set counts in
    // the record.
    ASSERT_EQ(BikeBuildTyreSetNames(bike.bike), 0);
    const BikeWheel& front = bike->wheels[0];
    // ASSERT stops here on a wrong count, because the lines below index the first three sets. 2
    // soft sets and 1 hard set make 3.
    ASSERT_EQ(front.tyreSetCount, 3);
    EXPECT_STREQ(front.tyreSets[0].name, "Soft 1");
    EXPECT_STREQ(front.tyreSets[1].name, "Soft 2");
    // The number starts again at 1 for each kind, while the position in the list runs on. The tyre
    // index checked below ties a set back to its kind, counting from zero.
    EXPECT_STREQ(front.tyreSets[2].name, "Hard 1");
    EXPECT_EQ(front.tyreSets[1].tyre, 0);
    EXPECT_EQ(front.tyreSets[2].tyre, 1);
    EXPECT_EQ(bike->wheels[1].tyreSetCount, 3);
}

TEST_F(BikeDataTest, DirectSteerFileBesideTheData)
{
    BikeRecord bike;
    // The path names the bike's data file, and directsteer.cfg is looked for in the same folder.
    // It is not there yet, so the call returns 1; the same call succeeds once the file is written.
    EXPECT_EQ(BikeLoadDirectSteer(bike.bike, "bike/test.cfg"), 1);
    Write("bike/directsteer.cfg", CfgText({"angle/P = 300", "angle/D = 30", "torque/threshold_velocity = 2.5"}));
    ASSERT_EQ(BikeLoadDirectSteer(bike.bike, "bike/test.cfg"), 0);
    EXPECT_EQ(bike->steering.directAngleP, 300.0);
    EXPECT_EQ(bike->steering.directAngleD, 30.0);
    EXPECT_EQ(bike->steering.directThresholdVelocity, 2.5);
    // Covers both calls: neither the failed one nor the successful one may keep a file open.
    EXPECT_TRUE(AllCfgSlotsFree());
}

} // namespace
