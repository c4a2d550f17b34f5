// The kart's chassis and geometry files: the demo chassis as written, lists
// that end early or at their capacity, the wing read only when valid, and
// the files refused with every file closed.
#include "engine/vehicles/kart/kart_chassis.h"

#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

namespace {

using KartChassisTest = KartFileTest;

// One call fills a single kart record from the chassis file and from the geometry file that it
// names. Each check then reads one member, mostly at an index above 0, so an entry stored in the
// wrong slot fails too.
TEST_F(KartChassisTest, DemoChassisLoadsAsWritten)
{
    // ASSERT rather than EXPECT: everything below reads the record, which means nothing after a
    // failed load.
    ASSERT_EQ(KartLoadChassis(kart_.get(), (kDemoKart + "chassis.cfg").c_str()), 0);
    // The load opens the geometry file as well, so on success both files must have been closed by
    // the time it returns.
    EXPECT_TRUE(AllCfgSlotsFree());
    const LocalKart& k = *kart_;
    EXPECT_STREQ(k.chassis.id, "demo125_chassis");
    EXPECT_STREQ(k.geometry.id, "demo125_chassis");
    EXPECT_EQ(k.geometry.tyrePos[3].x, 0.6f);
    EXPECT_EQ(k.geometry.tyrePos[0].y, 0.127f);
    EXPECT_EQ(k.geometry.steerColumnAngle, 30.0f);
    EXPECT_EQ(k.geometry.driverEyes.y, 0.85f);
    EXPECT_EQ(k.geometry.wing.z, 0.0f); // no wing point: 0, 0, 0
    EXPECT_EQ(k.chassis.coll.boxCount, 2);
    EXPECT_EQ(k.chassis.coll.boxes[1].size.z, 0.4f);

    // Fuel tank 1..9 l in half litres, position 6.
    EXPECT_EQ(k.fuelTank.capacity.count, 16);
    // The value is the minimum plus position times step: 1 + 6 * 0.5 = 4.0. The count above is (9
    // - 1) / 0.5 = 16, the number of steps and not of positions. Halves are exact in binary, so a
    // plain EXPECT_EQ holds.
    EXPECT_EQ(VehRangeValue(&k.fuelTank.capacity, k.fuelTank.current), 4.0f);
    EXPECT_EQ(k.fuelTank.length, 0.3f);
    // Checked first because the next lines read types[2], which a shorter list would not have
    // filled.
    ASSERT_EQ(k.rearAxle.typeCount, 3);
    EXPECT_EQ(k.rearAxle.types[2].diameter, 50);
    EXPECT_STREQ(k.rearAxle.types[2].stiffness, "hard");
    EXPECT_EQ(k.rearAxle.types[1].k, 120000.0f);
    EXPECT_EQ(k.rearAxle.inertia, 0.006f);
    EXPECT_EQ(VehRangeValue(&k.spindles[1].casterRange, k.spindles[1].casterCurrent), 14.0f);
    EXPECT_EQ(k.spindles[0].kingpinInclination, 11.0f);
    EXPECT_EQ(k.brakes.brakingSystem, 2);
    // 0.3 has no exact float and this value is worked out from a range and a position, so a few
    // units of rounding are allowed, unlike for numbers taken straight from the file.
    EXPECT_FLOAT_EQ(VehRangeValue(&k.brakes.bias, k.brakes.biasCurrent), 0.3f);
    ASSERT_EQ(k.brakes.leverageCount, 3);
    EXPECT_STREQ(k.brakes.leverages[2].name, "long");
    EXPECT_EQ(k.brakes.leverages[2].ratio, 3.5);
    EXPECT_EQ(k.brakes.deadZone, 0.05f); // "Brake/Deadzone" under "brake"
    EXPECT_EQ(k.wheels[1].brakePressureToTorque, 0.026f);
    // The factor is held per wheel: the 0.026 of wheel 1 must not spread to wheel 3.
    EXPECT_EQ(k.wheels[3].brakePressureToTorque, 0.0f);
    EXPECT_EQ(k.spacers[1].count, 6);
    EXPECT_EQ(k.rideHeightCurrent[1], 1);
    EXPECT_EQ(k.steerRatio.count, 2);
    EXPECT_EQ(k.steerRatio.entries[1].third, 90.0f); // maxsteer
    EXPECT_EQ(k.ackermann.count, 3);
    EXPECT_EQ(k.ackermann.entries[2].lat, 0.035f);
    // The single 0 at index 4 pins the order. Values shifted down by one place would fail at
    // indices 3 and 4, which six equal numbers would not show.
    const float drag[6] = {1, 1, 1, 1, 0, 1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(k.aero.drag[i], drag[i]) << i;
    EXPECT_EQ(k.aero.cx, 0.85f);
    EXPECT_EQ(k.wing.valid, 0);
    EXPECT_EQ(k.chassis.centralMass, 26.0f);
    EXPECT_EQ(k.chassis.rearInertia.y, 1.82f);
    EXPECT_EQ(k.chassis.rearAxleRightLink, 0.42f);
    EXPECT_EQ(k.corners[2].flexLength, 0.18f);
    EXPECT_EQ(k.chassis.bars[2].count, 4);
    EXPECT_STREQ(k.chassis.bars[2].entries[3].name, "20 mm");
    EXPECT_EQ(k.chassis.bars[1].entries[1].stiffness, 30.0f);
    EXPECT_EQ(k.chassis.switches[3].damping[1], 0.01f);
    EXPECT_EQ(k.chassis.hubs[1].count, 3);
    EXPECT_EQ(k.chassis.hubs[1].entries[2].damping, 100.0f);
    EXPECT_EQ(k.chassis.seatStaysDefault, 1);

    // Every current index starts at its default.
    const std::pair<int, int> items[] = {
        {k.fuelTank.current, k.fuelTank.capacity.defaultPos},
        {k.rearAxle.typeCurrent, k.rearAxle.typeDefault},
        {k.toeInCurrent, k.toeIn.defaultPos},
        {k.spindles[0].camberCurrent, k.spindles[0].camberRange.defaultPos},
        {k.spindles[1].casterCurrent, k.spindles[1].casterRange.defaultPos},
        {k.brakes.biasCurrent, k.brakes.bias.defaultPos},
        {k.brakes.leverageCurrent, k.brakes.leverageDefault},
        {k.spacerCurrent[0], k.spacers[0].defaultPos},
        {k.rideHeightCurrent[1], k.rideHeights[1].defaultPos},
        {k.steerRatio.current, k.steerRatio.defaultIndex},
        {k.ackermann.current, k.ackermann.defaultIndex},
        {k.chassis.bars[2].current, k.chassis.bars[2].defaultIndex},
        {k.chassis.switches[4].current, k.chassis.switches[4].defaultIndex},
        {k.chassis.hubs[1].current, k.chassis.hubs[1].defaultIndex},
        {k.chassis.seatHorizontalCurrent, k.chassis.seatHorizontal.defaultPos},
        {k.chassis.seatVerticalCurrent, k.chassis.seatVertical.defaultPos},
        {k.chassis.seatStaysCurrent, k.chassis.seatStaysDefault},
    };
    // A current index that was never set and stayed 0 would still equal a default of 0, so such
    // pairs prove nothing. This counts the pairs that do, and at least 11 of the 17 must.
    int nonzero = 0;
    for (const auto& [current, def] : items) {
        EXPECT_EQ(current, def);
        nonzero += def != 0;
    }
    EXPECT_GT(nonzero, 10); // the demo's defaults are not all 0
}

TEST_F(KartChassisTest, ListsEndAtTheFirstGapOrTheirCapacity)
{
    // A copy of the fixture's lines; the additions below leave the stored list as it was.
    KartLines chassis = files_["chassis.cfg"];
    // Each line sets up one edge: a toe-in step too small to use, a second axle type with a
    // diameter but no stiffness, and wing keys without the key that makes the wing valid.
    for (const char* line :
         {"FuelTank/CapacityRange = 2, 0.5, 8", "FuelTank/CapacitySetting = 4", "toein/range = 0, 0.00005, 5",
          "rearaxle/axletype0/diameter = 30", "rearaxle/axletype0/stiffness = soft", "rearaxle/axletype1/diameter = 40",
          "rearaxle/axletype1/K = 9", "Wing/AoA/Cd = 0.5", "Wing/Movable = 1", "Wing/MoveVelocity = 2"})
        chassis.push_back(line);
    // 120 letters are more than the name can hold; 103 of them and the terminating null are kept.
    chassis.push_back("brake/leverage0/Name = " + std::string(120, 'n'));
    // Twelve hubs for a list of ten. Each damping equals its index, so entry 9 holding 9.0 shows
    // that the first ten were kept in order.
    for (int i = 0; i < 12; i++) {
        chassis.push_back("Chassis/RearHubs/Setting" + std::to_string(i) + "/settingName = h" + std::to_string(i));
        chassis.push_back("Chassis/RearHubs/Setting" + std::to_string(i) + "/damping = " + std::to_string(i));
    }
    // 9 is the highest default a full list of ten accepts, since a default must be below the
    // number of entries kept.
    chassis.push_back("Chassis/RearHubs/Setting = 9");
    // Six ratios for a list of four.
    for (int i = 0; i < 6; i++)
        chassis.push_back("steer/ratio" + std::to_string(i) + "/name = r" + std::to_string(i));
    WriteCfg("chassis.cfg", chassis);
    WriteCfg("geom.cfg", {"type = KART", "id = C"}); // both compared without case
    ASSERT_EQ(KartLoadChassis(kart_.get(), "chassis.cfg"), 0);
    const LocalKart& k = *kart_;
    EXPECT_EQ(k.fuelTank.capacity.count, 12);
    EXPECT_EQ(k.fuelTank.current, 4);
    EXPECT_EQ(VehRangeValue(&k.fuelTank.capacity, k.fuelTank.current), 4.0f);
    EXPECT_EQ(k.toeIn.count, 0);        // a step below 0.0001
    EXPECT_EQ(k.rearAxle.typeCount, 1); // axle type 1 has no label
    // The file does give type 1 a diameter of 40. The entry that ends the list stays at 0 instead
    // of being half filled.
    EXPECT_EQ(k.rearAxle.types[1].diameter, 0);
    EXPECT_EQ(k.brakes.leverageCount, 1);
    EXPECT_EQ(std::string(k.brakes.leverages[0].name), std::string(103, 'n')); // names are cut
    EXPECT_EQ(k.chassis.hubs[1].count, 10);
    EXPECT_EQ(k.chassis.hubs[1].entries[9].damping, 9.0f);
    EXPECT_EQ(k.chassis.hubs[1].current, 9);
    EXPECT_EQ(k.steerRatio.count, 4);
    // Without "Wing/Valid" no wing key is read.
    EXPECT_EQ(k.wing.cd, 0.0f);
    EXPECT_EQ(k.wing.movable, 0);
    EXPECT_EQ(k.wing.moveVelocity, 0.0f);

    // A valid wing reads its keys; its move velocity only when movable.
    for (const char* movable : {"1", "0"}) {
        // Both passes carry the same move velocity of 2 and differ only in this flag, so the flag
        // alone decides whether the velocity is read.
        KartLines winged = KartSet(chassis, "Wing/Movable", movable);
        winged.push_back("Wing/Valid = 1");
        winged.push_back("Wing/Angle/Range = 0, 1, 10");
        winged.push_back("Wing/Angle/Setting = 3");
        WriteCfg("chassis.cfg", winged);
        // Without a fresh record the 2.0 loaded in the first pass could still be there when the
        // second expects 0.
        ResetKart();
        ASSERT_EQ(KartLoadChassis(kart_.get(), "chassis.cfg"), 0);
        EXPECT_EQ(kart_->wing.cd, 0.5f);
        EXPECT_EQ(kart_->wing.angleCurrent, 3);
        EXPECT_EQ(kart_->wing.moveVelocity, movable[0] == '1' ? 2.0f : 0.0f);
    }
    EXPECT_TRUE(AllCfgSlotsFree());
}

TEST_F(KartChassisTest, RefusedFilesCloseEverything)
{
    // Every case is built from these two lists, so it differs from the accepted files only by its
    // own change.
    const KartLines chassis = files_["chassis.cfg"];
    const KartLines geom = files_["geom.cfg"];
    // A case normally changes one key in one file. The overlong id is set in both, so that the ids
    // still match and the length is the only reason left to refuse.
    const struct {
        const char* what;
        KartLines chassis;
        KartLines geom;
    } cases[] = {
        {"geometry missing", KartSet(chassis, "geom", "none.cfg"), geom},
        {"no geometry key", KartDrop(chassis, "geom"), geom},
        {"geometry of a car", chassis, KartSet(geom, "type", "car")},
        {"geometry of another chassis", chassis, KartSet(geom, "id", "other")},
        {"chassis id too long", KartSet(chassis, "id", std::string(32, 'c')),
         KartSet(geom, "id", std::string(32, 'c'))},
        {"collision set refused", chassis, KartSet(geom, "coll/chassis/numboxes", "-1")},
        {"bar default past its list", KartSet(chassis, "Chassis/MidBar/Setting", "1"), geom},
        {"switch default not 0 or 1", KartSet(chassis, "Chassis/FloorPan/Setting", "2"), geom},
        {"hub default negative", KartSet(chassis, "Chassis/FrontHubs/Setting", "-1"), geom},
        {"axle default past its list", KartSet(chassis, "rearaxle/axletypesetting", "1"), geom},
        {"leverage default past its list", KartSet(chassis, "brake/leveragesetting", "1"), geom},
        {"steering ratio default past its list", KartSet(chassis, "steer/ratiosetting", "2"), geom},
        {"ackermann default past its list", KartSet(chassis, "steer/ackermannsetting", "1"), geom},
    };
    for (const auto& c : cases) {
        // Both files are written on each pass, even when a case changes just one, or the previous
        // case's change would carry over.
        WriteCfg("chassis.cfg", c.chassis);
        WriteCfg("geom.cfg", c.geom);
        ResetKart();
        // EXPECT lets the remaining cases run after a failure, and the label tells which one it
        // was.
        EXPECT_EQ(KartLoadChassis(kart_.get(), "chassis.cfg"), 1) << c.what;
        // Checked inside the loop, so that a file left open is reported at the case that first
        // left it.
        EXPECT_TRUE(AllCfgSlotsFree()) << c.what;
    }
    // Clears whatever the last refused case had already stored, since the id is expected to be
    // empty after the missing file.
    ResetKart();
    EXPECT_EQ(KartLoadChassis(kart_.get(), "missing.cfg"), 1);
    EXPECT_STREQ(kart_->chassis.id, "");
    // The geometry alone, without a collision set to fill.
    WriteCfg("geom.cfg", KartSet(geom, "driver", "1, 2, 3"));
    // Zeroed first, so the 3 found in z can only come from the third number of the driver key.
    KartGeometry g{};
    ASSERT_EQ(KartLoadGeometry(&g, nullptr, "geom.cfg"), 0);
    EXPECT_EQ(g.driver.z, 3.0f);
    EXPECT_TRUE(AllCfgSlotsFree());
}

} // namespace
