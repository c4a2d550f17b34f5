// The car's data, geometry, curves and tyre-set files: the demo car and the
// fixture cars as written, every missing key its default, the words and
// conditions that choose which keys are read, and every refusal with all
// files closed.
#include "engine/vehicles/car/car_files.h"

#include "engine/vehicles/veh_cfg.h"
#include "tests/engine/vehicles/tyre_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The macro must expand to a string literal, since it is joined to the path by literal
// concatenation before std::string is built. The trailing slash matters on both paths: the tests
// append bare file names with +, as in kDemo + "demo2000.cfg".
const std::string kDemo = std::string(MORVALE_SOURCE_DIR "/data/cars/demo2000/");
const std::string kFixtures = std::string(MORVALE_SOURCE_DIR "/tests/fixtures/cars/");

using Lines = std::vector<std::string>;

// Holds one car per test and the two ways to fill it. Load reads files that already exist, while
// LoadMini first writes a complete small car and then calls Load. Both return the loader's result,
// which the tests expect to be 0 for a loaded car and 1 for a refused one. Whatever the last load
// left behind is released in TearDown, where the config slots are checked as well.
class CarFilesTest : public TyreFileTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before this one and torn down after it. The car is zeroed
        // here because the first Load passes it to CarFreeData before anything has been read into
        // it.
        TyreFileTest::SetUp();
        car_ = std::make_unique<LocalCar>();
        std::memset(static_cast<void*>(car_.get()), 0, sizeof(LocalCar));
    }
    void TearDown() override
    {
        // The car may be loaded, refused or still zeroed at this point, because some tests end on
        // a refused load and GeometryLoaderResults never fills it. CarFreeData has to accept each
        // of these states.
        CarFreeData(car_.get());
        EXPECT_TRUE(AllCfgSlotsFree());
        TyreFileTest::TearDown();
    }

    // Frees the previous car before clearing it; the other way round, the pointers CarFreeData
    // needs would be wiped first. Starting from zero bytes also gives the zero checks their
    // meaning: a field expected to be 0 cannot hold a value from an earlier load in the same test.
    int Load(const std::string& data, const std::string& tyres)
    {
        CarFreeData(car_.get());
        std::memset(static_cast<void*>(car_.get()), 0, sizeof(LocalCar));
        return CarLoadData(car_.get(), data.c_str(), tyres.c_str());
    }

    // The smallest car the loader takes: two wishbone axles, the front one
    // steered, the sprung axles' rest lengths and reference heights, a
    // curves file, one tyre type. Lines given first override these (the
    // first of equal keys wins); keys in drop are left out.
    int LoadMini(const Lines& data, const Lines& geom = {}, const Lines& curves = {}, const Lines& drop = {})
    {
        // The ids here pair up with the other files: ID with the geometry's id, engine/id with the
        // curves file's id, and tyres/id with the id in set.cfg. Changing one side alone makes the
        // load fail, which several refusal cases rely on.
        Lines base = {"type = car",
                      "ID = mini",
                      "geom = geom.cfg",
                      "engine/inertia = 0.1",
                      "engine/id = eng",
                      "engine/curves = eng.cfg",
                      "engine/Ratio = 1",
                      "tyresettype0/id = dry",
                      "tyresettype0/name = Dry",
                      "tyresettype0/numsets = 1",
                      "tyres/id = set"};
        // Three axles are written although the base geometry has num_axles = 2, so a case that
        // raises the count finds rest lengths and reference heights for the third axle too. The
        // loader divides RefHeight by 1000, so 40 means 0.04.
        for (int a = 0; a < 3; a++) {
            for (int s = 0; s < 2; s++) {
                base.push_back("axle" + std::to_string(a) + "/shock" + std::to_string(s) + "/RestLength = 0.5");
                base.push_back("axle" + std::to_string(a) + "/side" + std::to_string(s) + "/Ratio/RefHeight = 40");
            }
        }
        const Lines geomBase = {"type = car",          "id = mini",
                                "num_axles = 2",       "axle0/type = doublewishbone",
                                "axle0/steerlink = 1", "axle1/type = doublewishbone",
                                "axle2/type = solid"};
        const Lines curvesBase = {"id = eng", "torque/numpoints = 2", "torque/point0 = 0, 100",
                                  "torque/point1 = 100, 200"};
        // All five files are rewritten on each call, so no case inherits lines from the one
        // before. The drop list applies to the geometry, curves and data files alike, while the
        // two tyre files are fixed. The files stay in place afterwards, which lets a test call
        // Load on them again.
        WriteCfg("geom.cfg", Merge(geom, geomBase, drop));
        WriteCfg("eng.cfg", Merge(curves, curvesBase, drop));
        WriteCfg("data.cfg", Merge(data, base, drop));
        WriteCfg("t.cfg", TyreLines("t"));
        WriteCfg("set.cfg", {"id = set", "tyresettype0/id = dry", "tyresettype0/tyre0/id = t",
                             "tyresettype0/tyre0/params = t.cfg"});
        return Load("data.cfg", "set.cfg");
    }

    // Puts the overrides ahead of the base lines and relies on the loader taking the first of
    // equal keys, so the base line may stay in the file. Keys in drop are removed from both parts,
    // overrides included.
    static Lines Merge(const Lines& first, const Lines& base, const Lines& drop)
    {
        Lines out;
        for (const Lines* part : {&first, &base}) {
            for (const std::string& line : *part) {
                bool dropped = false;
                // The key is compared together with the space after it, so "engine/id" removes
                // "engine/id = eng" but not a longer key that starts the same way. This needs
                // lines written as "key = value" with a space before the equals sign.
                for (const std::string& key : drop)
                    dropped = dropped || line.compare(0, key.size() + 1, key + " ") == 0;
                if (!dropped)
                    out.push_back(line);
            }
        }
        return out;
    }

    // TearDown must pass the car to CarFreeData before this pointer goes, as destroying the
    // pointer only destroys the struct itself.
    std::unique_ptr<LocalCar> car_;
};

// Turns rpm into revolutions per second, the unit the loaded speeds are held in; 1000 rpm is about
// 16.667. The result is cast to float to match the float comparisons it is used in.
float Rps(float rpm)
{
    return static_cast<float>(rpm * VEH_RPM_TO_RPS);
}

// The expected numbers are those in the demo car's own files, so a change to that car's data has
// to be made here too. The load is asserted first because the checks after it mean nothing on a
// refused car.
TEST_F(CarFilesTest, DemoCarLoadsAsWritten)
{
    ASSERT_EQ(Load(kDemo + "demo2000.cfg", kDemo + "tyres/tyresets.cfg"), 0);
    const LocalCar& c = *car_;
    EXPECT_STREQ(c.id, "demo2000");
    EXPECT_EQ(c.closedWheels, 0);

    const CarGeometry& g = c.geometry;
    EXPECT_STREQ(g.id, "demo2000");
    EXPECT_EQ(g.axleCount, 2);
    EXPECT_FLOAT_EQ(g.chassisMass[2], -0.30f);
    EXPECT_FLOAT_EQ(g.bottomRearRight[0], 0.45f);
    EXPECT_FLOAT_EQ(g.tCam[1], 0.95f);
    EXPECT_FLOAT_EQ(g.boundingBox[2], 4.55f);
    EXPECT_FLOAT_EQ(g.steerColumn[2], 0.90f);
    EXPECT_EQ(g.wingRear2[1], 0.0f); // no second rear wing
    EXPECT_EQ(g.axles[0].kind, CAR_SUSP_DOUBLE_WISHBONE);
    EXPECT_EQ(g.axles[0].steerLink, 1);
    EXPECT_FLOAT_EQ(g.axles[0].sides[1].upperSpindleLink[0][1][2], 1.342f);
    EXPECT_EQ(g.axles[0].sides[0].casterSteps, 4);
    EXPECT_EQ(g.axles[1].steerLink, 0);
    EXPECT_EQ(g.axles[1].sides[0].camberSetup, 1);
    EXPECT_FLOAT_EQ(g.axles[1].sides[0].upperSpindleLink[1][0][0], -0.695f);
    EXPECT_EQ(g.axles[1].sides[0].camberSteps, 6);
    EXPECT_EQ(c.chassisColl.sphereCount, 1);
    EXPECT_EQ(c.chassisColl.boxCount, 3);
    // Asserted rather than expected, because the lines below index the parts up to 2.
    ASSERT_EQ(c.parts.count, 3);
    EXPECT_STREQ(c.parts.parts[2].name, "wingr");
    EXPECT_EQ(c.parts.parts[2].mass, 6.0f);
    EXPECT_EQ(c.parts.parts[0].thresholdCount, 3);
    EXPECT_EQ(c.parts.parts[1].breakable, 1);
    EXPECT_EQ(c.parts.parts[1].attached.boxCount, 1);

    const CarEngineData& e = c.engine;
    EXPECT_STREQ(e.id, "demo2000_engine");
    EXPECT_EQ(e.torque.count, 10);
    EXPECT_EQ(e.brake.count, 6);
    EXPECT_EQ(e.torque.flags, CURVE_CUBIC | CURVE_EXTRAPOLATE);
    EXPECT_FLOAT_EQ(e.idleSpeed, Rps(1600));
    EXPECT_FLOAT_EQ(e.stallSpeed, Rps(800));
    ASSERT_EQ(e.limiterCount, 1);
    EXPECT_FLOAT_EQ(e.limiterSpeed[0], Rps(7200));
    EXPECT_EQ(e.rotationAxis, CAR_ROTATION_LONG_CW);
    EXPECT_FLOAT_EQ(e.inverseRatio, 1.0f);
    EXPECT_EQ(e.coolingFactor, 0.0); // not written: the model does not use it
    // The expected value goes through float and is then widened, because 0.0135f widened to double
    // differs from the double 0.0135 by far more than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(e.heatingFactor, static_cast<double>(0.0135f));
    EXPECT_EQ(e.turbo.valid, 1);
    EXPECT_FLOAT_EQ(e.turbo.wastegateEnd, 1.95f);
    EXPECT_EQ(e.clutch.valid, 1);
    EXPECT_EQ(e.clutch.maxTorque, 540.0f);
    EXPECT_EQ(e.starter.type, 1);
    EXPECT_FLOAT_EQ(e.starter.maxSpeed, Rps(400));
    EXPECT_EQ(e.starter.force, 0.0f);
    EXPECT_FLOAT_EQ(e.maxSpeed, Rps(7500));
    EXPECT_FLOAT_EQ(e.firstAxisInertia, 0.010f);

    EXPECT_EQ(c.fuelTank.capacity.count, 13);
    EXPECT_EQ(c.fuelTank.capacityCurrent, 7);
    const CarGearboxData& gb = c.gearbox;
    EXPECT_EQ(gb.gearCount, 6);
    ASSERT_EQ(gb.setCount, 1);
    EXPECT_STREQ(gb.sets[0].name, "Standard");
    EXPECT_EQ(gb.sets[0].ratioCount, 12);
    // The stored value is an index into the set's ratio list and not a ratio. The sixth gear, at
    // position 5, picks entry 10, whose first number is checked on the next line.
    EXPECT_EQ(gb.sets[0].gearCurrent[5], 10);
    EXPECT_EQ(gb.sets[0].ratios[10].first, 25);
    EXPECT_EQ(gb.noReverse, 0);
    // Reverse is stored as the negative reciprocal of the ratio in the file, so 3.2 becomes
    // -0.3125.
    EXPECT_FLOAT_EQ(gb.reverseRatio, -1.0f / 3.2f);
    EXPECT_EQ(gb.semiAutomatic, 1);
    EXPECT_FLOAT_EQ(gb.blipThrottle, 0.6f);
    EXPECT_EQ(gb.gate[2].x, 0); // a sequential box has no gate
    // The shift table has gear count + 2 slots, so the six forward gears sit in 2 to 7. The lowest
    // gear has no speed to shift down at and the highest none to shift up at, hence the zeros at
    // slot 2 down and slot 7 up.
    EXPECT_EQ(gb.autoShift[2].down, 0.0f);
    EXPECT_FLOAT_EQ(gb.autoShift[2].up, Rps(6800));
    EXPECT_FLOAT_EQ(gb.autoShift[7].down, Rps(5900));
    EXPECT_EQ(gb.autoShift[7].up, 0.0f);

    const CarDrivelineData& d = c.driveline;
    EXPECT_EQ(d.driveTrain, CAR_DRIVE_RWD);
    EXPECT_EQ(d.main.axle, 1);
    EXPECT_EQ(d.main.kind, DIFF_RAMP);
    EXPECT_EQ(d.main.clutchesCurrent, 4);
    EXPECT_EQ(d.main.rampCount, 4);
    EXPECT_EQ(d.main.ramps[3].second, 80);
    EXPECT_EQ(d.front.kind, 0);
    EXPECT_EQ(d.finalCount, 4);
    // The current final drive is an index into the list of pairs, so it must stay below
    // finalCount.
    EXPECT_EQ(d.finalRatios[d.finalCurrent].second, 38);

    EXPECT_STREQ(c.tyres.tyresId, "demo2000_tyres");
    EXPECT_EQ(c.tyres.typeCount, 2);
    EXPECT_EQ(c.tyres.types[0].tyreCount, 2);
    EXPECT_EQ(c.tyres.types[1].numSets, 2);

    // Adjustable values are kept as a range plus a step number, and the value in use is min +
    // current * step. The springs are checked in the same way further down.
    EXPECT_FLOAT_EQ(c.brakes.bias.min + c.brakes.biasCurrent * c.brakes.bias.step, 0.58f);
    EXPECT_EQ(c.brakes.leverageCount, 3);
    EXPECT_STREQ(c.brakes.cylinders[2].name, "3/4 in");
    EXPECT_DOUBLE_EQ(c.brakes.cylinders[2].diameter, static_cast<double>(0.0191f));
    EXPECT_EQ(c.brakes.handbrake.valid, 0);
    // Wheels are numbered axle by axle, so 0 and 1 are the front pair and 2 and 3 the rear pair.
    // The brake torque factor is the one value in this loop that differs between the axles.
    for (int w = 0; w < 4; w++) {
        const CarWheel& wheel = c.wheels[w];
        EXPECT_EQ(wheel.friction, 2.0f);
        EXPECT_FLOAT_EQ(wheel.brakePressureToTorque, w < 2 ? 0.287f : 0.213f);
        // Compared exactly with a double literal, unlike the widened floats above: this value must
        // not have passed through float on its way from the file.
        EXPECT_EQ(wheel.speedHeatFactor, 0.0003);
        EXPECT_EQ(wheel.waterHeatFactor, 0.002);
        EXPECT_EQ(wheel.peakBrakeSlip, -0.15f);
        EXPECT_EQ(wheel.slideSpeed, 8.0f);
    }
    // A wheel that exists gets 0.15 here when the key is missing, so a zero shows that the loader
    // did not touch this slot at all.
    EXPECT_EQ(c.wheels[4].peakTractionSlip, 0.0f); // the car has four wheels

    const CarAxle& front = c.axles[0];
    EXPECT_EQ(front.monoShock, 0);
    EXPECT_EQ(front.shocks[1].springCurrent, 3);
    EXPECT_FLOAT_EQ(front.shocks[1].spring.min + 3 * front.shocks[1].spring.step, 120000.0f);
    EXPECT_EQ(front.shocks[0].bumpCount, 10);
    EXPECT_EQ(front.shocks[0].rebound[9].slow, 12750.0f);
    EXPECT_FLOAT_EQ(front.shocks[0].restLength, 0.0280f);
    EXPECT_EQ(front.rollBar.count, 10);
    EXPECT_EQ(front.rollBarCurrent, 3);
    EXPECT_EQ(front.sides[0].motionRatio.count, 5);
    EXPECT_FLOAT_EQ(front.sides[0].motionRatio.points[0].x, -0.200f);
    EXPECT_FLOAT_EQ(front.sides[1].motionRatioRefHeight, 0.040f);
    // The front camber is a step number in a range, whereas the rear axle has camberSetup 1 and
    // takes a choice number instead, leaving its range empty. The rear caster choice stays 0
    // because that axle is not steered.
    EXPECT_EQ(front.sides[0].camberCurrent, 25);
    EXPECT_EQ(front.sides[0].casterChoice, 2);
    EXPECT_EQ(front.sides[1].upperMass, 1.0f);
    EXPECT_EQ(front.sides[1].rideHeight.compress, 1);
    EXPECT_EQ(front.toeInCurrent, 6);
    const CarAxle& rear = c.axles[1];
    EXPECT_EQ(rear.sides[0].camberChoice, 3);
    EXPECT_EQ(rear.sides[0].camber.count, 0); // camber from the shims
    EXPECT_EQ(rear.sides[0].casterChoice, 0);
    EXPECT_FLOAT_EQ(rear.sides[1].motionRatioRefHeight, 0.060f);
    EXPECT_EQ(rear.beamMass, 0.0f);

    EXPECT_EQ(c.steering.kind, CAR_STEER_RACK);
    EXPECT_FLOAT_EQ(c.steering.rackLength, 0.10f);
    EXPECT_EQ(c.steering.rackDirection, 1);
    EXPECT_EQ(c.steering.ratioCurrent, 2);
    EXPECT_EQ(c.steering.lock, 28.0f);
    const float factors[6] = {1, 1, 1, 1, 0, 1};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(c.aero.factors[i], factors[i]);
    EXPECT_EQ(c.aero.diffuser.valid, 1);
    EXPECT_FLOAT_EQ(c.aero.diffuser.lift, -1.18f); // a lift coefficient: negative presses down
    EXPECT_EQ(c.wings[0].split, 1);
    EXPECT_EQ(c.wings[0].angleCurrent, 6);
    EXPECT_FLOAT_EQ(c.wings[1].liftSlope, 0.030f);
    EXPECT_EQ(c.wings[1].movable, 0);
    EXPECT_EQ(c.chassisMass, 489.0f);
    EXPECT_EQ(c.chassisInertia[2], 48.0f);
    EXPECT_EQ(c.ballast.valid, 1);
    EXPECT_EQ(c.ballast.longShift.count, 12);
    EXPECT_EQ(c.ballast.latShiftCurrent, 2);
    EXPECT_EQ(c.pitLimiter.present, 1);
    EXPECT_EQ(c.wipers.speedCount, 1);
    EXPECT_FLOAT_EQ(c.wipers.period[1], 1.2f);
    EXPECT_FLOAT_EQ(c.aids.autoClutch.maxSpeed, Rps(3500));
    EXPECT_FLOAT_EQ(c.aids.shiftHelp.blipTime, 0.10f);
    EXPECT_EQ(c.aids.brakeHelpSpeed, 8.0f);
    EXPECT_EQ(c.aids.brakeHelpRamp, 6.0f);
    // One sum checks four switches at once, which works as long as none of them is negative.
    EXPECT_EQ(c.aids.autoClutch.on + c.aids.autoShift + c.aids.shiftHelp.on + c.aids.brakeHelp, 0);
}

TEST_F(CarFilesTest, BeamAxlesWithPitmanArmAirSpringsAndFourWheelDrive)
{
    ASSERT_EQ(Load(kFixtures + "pitman.cfg", kFixtures + "tyres.cfg"), 0);
    const LocalCar& c = *car_;
    const CarAxleData& a0 = c.geometry.axles[0];
    EXPECT_EQ(a0.kind, CAR_SUSP_BEAM);
    EXPECT_EQ(a0.linkageCount, 3);
    EXPECT_FLOAT_EQ(a0.linkageLength[0], 0.51f);
    EXPECT_FLOAT_EQ(a0.linkageLength[2], 1.18f);
    EXPECT_FLOAT_EQ(a0.dragLinkOffset, 0.005f);
    EXPECT_FLOAT_EQ(a0.tieRodOffset, 0.002f);
    // The steering geometry that is filled depends on the kind of link. This car has a drag link
    // and tie rod and leaves the link points at zero; the car in pistons.cfg does the reverse.
    EXPECT_EQ(a0.steerLinkPoint[0][0], 0.0f);
    EXPECT_EQ(c.geometry.axles[1].linkageCount, 4);
    EXPECT_EQ(c.geometry.axles[1].dragLink[0], 0.0f);

    EXPECT_EQ(c.steering.kind, CAR_STEER_PITMAN);
    EXPECT_EQ(c.steering.columnRotation, 900.0f);
    EXPECT_EQ(c.steering.pitmanCount, 2);
    EXPECT_EQ(c.steering.pitmanArms[1].lock, 40.0f);
    EXPECT_EQ(c.steering.pitmanCurrent, 1);
    EXPECT_EQ(c.steering.rackLength, 0.0f);

    // Steered beam sides read caster and spindle geometry; unsteered ones
    // neither, whatever the file holds.
    const CarAxle& front = c.axles[0];
    EXPECT_EQ(front.sides[0].camberCurrent, 2);
    EXPECT_EQ(front.sides[0].caster.count, 4);
    EXPECT_EQ(front.sides[0].casterCurrent, 1);
    EXPECT_FLOAT_EQ(front.sides[0].spindleLength, 0.1f);
    EXPECT_EQ(front.sides[0].kingpinInclination, 8.0f);
    EXPECT_EQ(front.sides[0].spindleMass, 9.0f);
    EXPECT_EQ(front.beamMass, 80.0f);
    EXPECT_EQ(front.shocks[0].keeperValid, 1);
    EXPECT_FLOAT_EQ(front.shocks[0].keeperLength, 0.05f);
    EXPECT_EQ(front.shocks[1].keeperValid, 0);
    EXPECT_FLOAT_EQ(front.sides[0].motionRatioRefHeight, 0.3f);
    const CarAxle& rear = c.axles[1];
    EXPECT_EQ(rear.sides[0].caster.count, 0);
    EXPECT_EQ(rear.sides[0].spindleLength, 0.0f);
    EXPECT_EQ(rear.sides[0].spindleMass, 9.0f);
    EXPECT_EQ(rear.beamMass, 120.0f);
    // With air springs the diameter and pressure are filled and the coil spring's range, step
    // number and keeper stay zero. Both shocks of the axle are checked.
    for (const CarShock& s : rear.shocks) {
        EXPECT_EQ(s.airSpring, 1);
        EXPECT_FLOAT_EQ(s.airDiameter, 0.2f);
        EXPECT_EQ(s.airPressure, 500.0f);
        EXPECT_EQ(s.spring.count, 0);
        EXPECT_EQ(s.spring.min, 0.0f);
        EXPECT_EQ(s.springCurrent, 0);
        EXPECT_EQ(s.keeperValid, 0);
    }

    // The engine ratio is stored inverted, so 1.5 in the file becomes about 0.667. A missing, zero
    // or negative ratio is refused in RefusalsCloseEveryFile.
    EXPECT_FLOAT_EQ(c.engine.inverseRatio, 1.0f / 1.5f);
    EXPECT_FLOAT_EQ(c.engine.idleSpeed, Rps(700));
    EXPECT_EQ(c.engine.rotationAxis, CAR_ROTATION_LONG_CCW);
    // This starter is described by a force and a road speed limit and leaves torque at zero; the
    // demo car's starter is of type 1 and leaves force at zero instead.
    EXPECT_EQ(c.engine.starter.force, 500.0f);
    EXPECT_EQ(c.engine.starter.maxRoadSpeed, 2.0f);
    EXPECT_EQ(c.engine.starter.torque, 0.0f);
    const CarGearboxData& gb = c.gearbox;
    ASSERT_EQ(gb.setCount, 2);
    EXPECT_STREQ(gb.sets[1].name, "High");
    EXPECT_EQ(gb.sets[1].gearCurrent[1], 2);
    EXPECT_EQ(gb.setCurrent, 0);
    // The cut-off and the gate positions are both read for this box. A semi-automatic box reads
    // neither, as the cases in KeysChosenByWordsAndConditions show.
    EXPECT_EQ(gb.cutOff, 1);
    EXPECT_EQ(gb.gate[1].y, -1);
    EXPECT_EQ(gb.gate[3].x, 1);
    EXPECT_EQ(c.driveline.driveTrain, CAR_DRIVE_AWD);
    // Four-wheel drive fills three differentials, each with its own kind: main, front and rear. A
    // two-wheel-drive car leaves the ones it does not use at their defaults.
    EXPECT_EQ(c.driveline.main.kind, DIFF_SPOOL);
    EXPECT_EQ(c.driveline.front.kind, DIFF_OPEN);
    EXPECT_EQ(c.driveline.rear.kind, DIFF_RAMP);
    EXPECT_EQ(c.driveline.rear.axle, 1);
    EXPECT_EQ(c.driveline.rear.clutchesMin, 2);
    EXPECT_EQ(c.driveline.rear.rampCurrent, 1);
    EXPECT_EQ(c.brakes.handbrake.valid, 1);
    EXPECT_EQ(c.brakes.handbrake.leverageRatio, 6.0f);
    EXPECT_FLOAT_EQ(c.brakes.handbrake.masterCylinderDiameter, 0.02f);
}

TEST_F(CarFilesTest, SteerLinkBeamsWithMonoShockAndNoReverse)
{
    ASSERT_EQ(Load(kFixtures + "pistons.cfg", kFixtures + "tyres.cfg"), 0);
    const LocalCar& c = *car_;
    EXPECT_EQ(c.geometry.axles[0].steerLink, 2);
    EXPECT_FLOAT_EQ(c.geometry.axles[1].steerLinkPoint[1][2], -1.7f);
    EXPECT_EQ(c.geometry.axles[0].dragLink[0], 0.0f);
    EXPECT_EQ(c.steering.kind, CAR_STEER_PISTONS);
    EXPECT_EQ(c.steering.pistonCount, 2);
    EXPECT_FLOAT_EQ(c.steering.pistons[1].ratio, 0.12f);
    EXPECT_EQ(c.steering.rearSpeed, 0.5f);
    const CarAxle& rear = c.axles[1];
    EXPECT_EQ(rear.monoShock, 1);
    // With a mono shock the axle's one unit is in shocks[0]. The second entry stays zero, and its
    // missing rest length is no reason to refuse the car.
    EXPECT_FLOAT_EQ(rear.shocks[0].restLength, 0.4f);
    EXPECT_EQ(rear.shocks[0].springCurrent, 1);
    EXPECT_EQ(rear.shocks[1].restLength, 0.0f);
    EXPECT_EQ(rear.shocks[1].spring.count, 0);
    // A car without a reverse key has no reverse gear, and its ratio stays 0. That differs from
    // writing the key with the value 0, which refuses the car.
    EXPECT_EQ(c.gearbox.noReverse, 1);
    EXPECT_EQ(c.gearbox.reverseRatio, 0.0f);
    EXPECT_EQ(c.driveline.driveTrain, CAR_DRIVE_FWD);
    EXPECT_EQ(c.driveline.front.axle, 0);
    EXPECT_EQ(c.driveline.front.kind, DIFF_OPEN);
    EXPECT_EQ(c.engine.clutch.valid, 0);
}

TEST_F(CarFilesTest, StrutsAndSteeredSolidAxleOnSixWheels)
{
    ASSERT_EQ(Load(kFixtures + "strut.cfg", kFixtures + "tyres.cfg"), 0);
    const LocalCar& c = *car_;
    EXPECT_EQ(c.geometry.axleCount, 3);
    EXPECT_EQ(c.geometry.axles[1].kind, CAR_SUSP_SOLID);
    EXPECT_FLOAT_EQ(c.geometry.axles[1].spindleLink[0][0], 0.7f);
    EXPECT_EQ(c.geometry.axles[2].sides[0].camberSteps, 4);
    EXPECT_EQ(c.geometry.axles[2].sides[0].casterSteps, 0);
    EXPECT_FLOAT_EQ(c.geometry.axles[0].sides[0].strutBodyLink[1][1][0], 0.57f);
    EXPECT_EQ(c.steering.kind, CAR_STEER_RACK);
    EXPECT_EQ(c.steering.rackDirection, 1);
    EXPECT_EQ(c.steering.pitmanCount, 0);
    EXPECT_EQ(c.engine.rotationAxis, CAR_ROTATION_FORWARD);
    EXPECT_EQ(c.closedWheels, 1);

    const CarAxleSide& strut = c.axles[0].sides[0];
    EXPECT_EQ(strut.camberChoice, 2);
    EXPECT_EQ(strut.camberCurrent, 2);
    EXPECT_EQ(strut.camber.count, 0); // the range keys are not a strut's
    EXPECT_EQ(strut.casterCurrent, 1);
    EXPECT_EQ(strut.upperMass, 3.0f);
    EXPECT_FLOAT_EQ(strut.motionRatio.points[1].x, 0.1f);
    const CarAxleSide& solid = c.axles[1].sides[0];
    // A solid axle takes its camber from the range keys like a beam, and this one is steered, so
    // caster and spindle length are read as well. The strut above takes choice numbers instead.
    EXPECT_EQ(solid.camber.count, 4);
    EXPECT_EQ(solid.casterCurrent, 3);
    EXPECT_FLOAT_EQ(solid.spindleLength, 0.12f);
    EXPECT_EQ(solid.lowerMass, 0.0f);
    EXPECT_EQ(c.axles[2].sides[0].camberChoice, 3);
    EXPECT_EQ(c.axles[2].sides[0].casterChoice, 0);
    // Three axles make six wheels, so index 5 is the second wheel of the last axle and shows that
    // the wheel loop runs on past the fourth.
    EXPECT_EQ(c.wheels[5].friction, 5.0f);
    EXPECT_EQ(c.wheels[5].brakePressureToTorque, 0.5f);
    EXPECT_EQ(c.wheels[5].coreHeatFactor, 0.05);
}

// The car is all zeros before the load, so the checks for non-zero values, such as one wiper speed
// and a peak slip of 0.15, show defaults the loader itself writes. The base lines set none of the
// keys checked here except the torque curve.
TEST_F(CarFilesTest, MissingKeysKeepTheirDefaults)
{
    ASSERT_EQ(LoadMini({}), 0);
    const LocalCar& c = *car_;
    EXPECT_EQ(c.engine.rotationAxis, CAR_ROTATION_LONG_CCW);
    EXPECT_EQ(c.engine.torque.count, 2);
    EXPECT_EQ(c.engine.brake.count, 0);
    EXPECT_EQ(c.engine.clutch.valid, 0);
    EXPECT_EQ(c.engine.turbo.valid, 0);
    EXPECT_EQ(c.gearbox.noReverse, 1);
    EXPECT_EQ(c.gearbox.setCount, 0);
    EXPECT_EQ(c.driveline.driveTrain, CAR_DRIVE_RWD);
    EXPECT_EQ(c.driveline.main.kind, DIFF_OPEN);
    EXPECT_EQ(c.ballast.valid, 0);
    EXPECT_EQ(c.ballast.longShift.count, 0);
    EXPECT_EQ(c.ballast.latShift.step, 0.0f);
    EXPECT_EQ(c.axles[0].rollBar.count, 0);
    EXPECT_EQ(c.axles[0].sides[0].motionRatio.count, 0);
    EXPECT_EQ(c.wings[0].valid, 0);
    EXPECT_EQ(c.steering.kind, CAR_STEER_RACK);
    EXPECT_EQ(c.wipers.speedCount, 1);
    EXPECT_EQ(c.wheels[3].peakTractionSlip, 0.15f);
    EXPECT_EQ(c.chassisColl.sphereCount, 0);
    EXPECT_EQ(c.parts.count, 0);
}

// One change against the smallest car and what it must read.
struct EdgeCase {
    // Printed through SCOPED_TRACE when a check fails. The text also matters to the loop: a name
    // containing "curves file" makes it leave out engine/id, so renaming such a case changes what
    // is tested.
    const char* name;
    Lines data;
    Lines geom;
    // Runs only after the car has loaded, so it may read the fields without checking the result
    // again.
    std::function<void(const LocalCar&)> check;
};

// Each entry gives the lines to put ahead of the base car and a check on the result. Where keys
// must be ignored, the entry writes them with values that would show if they were read.
TEST_F(CarFilesTest, KeysChosenByWordsAndConditions)
{
    const EdgeCase cases[] = {
        {"type in another case", {"type = Car"}, {}, [](const LocalCar& c) { EXPECT_STREQ(c.id, "mini"); }},
        {"a yawed wing's chord",
         {"Wing1/Valid = 1", "Wing1/YawOffset = 90"},
         {},
         [](const LocalCar& c) {
             // The cosine of 90 degrees comes out as a tiny non-zero number, because the angle in
             // radians is rounded, so it gets a tolerance. The sine rounds to exactly 1.
             EXPECT_NEAR(c.wings[1].yawCos, 0.0f, 1e-6f);
             EXPECT_EQ(c.wings[1].yawSin, 1.0f);
         }},
        {"electronic idle",
         {"engine/IdleElectronic = 1", "engine/IdleMinRPM = 800", "engine/IdleMaxRPM = 1200", "engine/IdleRPM = 5000"},
         {},
         [](const LocalCar& c) { EXPECT_NEAR(c.engine.idleSpeed, 16.667f, 1e-3f); }},
        {"reverse gear",
         {"Gearbox/Reverse = 3.0"},
         {},
         [](const LocalCar& c) {
             EXPECT_NEAR(c.gearbox.reverseRatio, -0.3333f, 1e-4f);
             EXPECT_EQ(c.gearbox.noReverse, 0);
         }},
        {"final drive choice",
         {"Differential/FinalGearing/Ratio0 = 11, 40", "Differential/FinalGearing/Ratio1 = 10, 41",
          "Differential/FinalRatio = 0"},
         {},
         [](const LocalCar& c) {
             // Choice 0 picks the pair 11, 40, and 11 / 40 = 0.275; the other pair would give
             // about 0.244. The cast comes before the division because two integers would divide
             // to 0.
             const CarRatioPair& r = c.driveline.finalRatios[c.driveline.finalCurrent];
             EXPECT_FLOAT_EQ(static_cast<float>(r.first) / r.second, 0.275f);
         }},
        {"drive train in lower case",
         {"DriveLine/DriveTrain = rwd", "front_differential/type = spool"},
         {},
         [](const LocalCar& c) {
             EXPECT_EQ(c.driveline.driveTrain, CAR_DRIVE_RWD);
             // The front differential is written as a spool but stays open, because rear drive
             // does not read that section.
             EXPECT_EQ(c.driveline.front.kind, DIFF_OPEN);
         }},
        {"four-wheel drive reads both axle differentials",
         {"DriveLine/DriveTrain = Awd", "front_differential/type = spool", "rear_differential/axle = 1"},
         {},
         [](const LocalCar& c) {
             EXPECT_EQ(c.driveline.driveTrain, CAR_DRIVE_AWD);
             EXPECT_EQ(c.driveline.front.kind, DIFF_SPOOL);
             EXPECT_EQ(c.driveline.rear.axle, 1);
         }},
        {"unknown drive train word",
         {"DriveLine/DriveTrain = 4WD"},
         {},
         [](const LocalCar& c) { EXPECT_EQ(c.driveline.driveTrain, CAR_DRIVE_RWD); }},
        {"limited differential is open",
         {"differential/type = limited", "differential/LSD/Preload = 50", "differential/LSD/ramp0 = 45, 45"},
         {},
         [](const LocalCar& c) {
             // The word "limited" gives an open differential, and the LSD keys are then not read:
             // the preload of 50 and the ramp pair leave no trace.
             EXPECT_EQ(c.driveline.main.kind, DIFF_OPEN);
             EXPECT_EQ(c.driveline.main.preload, 0.0f);
             EXPECT_EQ(c.driveline.main.rampCount, 0);
         }},
        {"ramp keys end at the first gap",
         {"differential/type = Ramp", "differential/LSD/ramp0 = 45, 45", "differential/LSD/ramp1 = 30, 60",
          "differential/LSD/ramp3 = 1, 1", "differential/LSD/rampSetting = 1"},
         {},
         [](const LocalCar& c) {
             // The list is read from ramp0 up to the first missing number. With 0, 1 and 3
             // written, 2 is missing, so the count is 2 and ramp3 is never reached. Setting 1 is
             // the last index still valid.
             EXPECT_EQ(c.driveline.main.rampCount, 2);
             EXPECT_EQ(c.driveline.main.rampCurrent, 1);
         }},
        {"rack keys on a wishbone axle",
         {"steer/racklength = 0.15", "steer/pitmanarm0/length = 0.2", "steer/pistons0/ratio = 0.1"},
         {},
         [](const LocalCar& c) {
             EXPECT_EQ(c.steering.kind, CAR_STEER_RACK);
             EXPECT_FLOAT_EQ(c.steering.rackLength, 0.15f);
             EXPECT_EQ(c.steering.pitmanCount + c.steering.pistonCount, 0);
         }},
        {"the first steered axle decides",
         {"steer/pitmanarm0/length = 0.2", "steer/racklength = 0.15"},
         {"axle0/steerlink = 0", "axle1/type = beam", "axle1/steerlink = 1"},
         [](const LocalCar& c) {
             // The override takes the steering link off axle 0 and puts it on axle 1, a beam, so
             // the pitman keys are read and the rack length is ignored. With the base geometry the
             // same data would give a rack.
             EXPECT_EQ(c.steering.kind, CAR_STEER_PITMAN);
             EXPECT_EQ(c.steering.pitmanCount, 1);
             EXPECT_EQ(c.steering.rackLength, 0.0f);
         }},
        {"axle count capped",
         {},
         {"num_axles = 5", "axle3/type = nonsense"},
         [](const LocalCar& c) {
             // Five axles are cut to three. The nonsense word on axle3 shows that the extra axles
             // are not read, since an unknown kind on an axle in use refuses the geometry.
             EXPECT_EQ(c.geometry.axleCount, 3);
             EXPECT_EQ(c.geometry.axles[2].kind, CAR_SUSP_SOLID);
         }},
        {"gate positions of a manual H-pattern box",
         {"Gearbox/NumGears = 1", "Driveline/FirstAxisInertia = 0.01", "Gearbox/Gear2/Pos = 1, 1",
          "Gearbox/Gear3/Pos = 2, 2"},
         {},
         [](const LocalCar& c) {
             // One gear gives 1 + 2 = 3 slots, numbered 0 to 2, so Gear2 is read and Gear3 is not.
             // The first-axis inertia is there because a car with gears is refused without it.
             EXPECT_EQ(c.gearbox.gate[2].y, 1);
             EXPECT_EQ(c.gearbox.gate[3].x, 0); // beyond the gear count + 2 slots
         }},
        {"no gate positions for a sequential box",
         {"Gearbox/NumGears = 1", "Driveline/FirstAxisInertia = 0.01", "Gearbox/Type = 1", "Gearbox/Gear2/Pos = 1, 1"},
         {},
         [](const LocalCar& c) { EXPECT_EQ(c.gearbox.gate[2].y, 0); }},
        {"no gate positions for a semi-automatic box",
         {"Gearbox/NumGears = 1", "Driveline/FirstAxisInertia = 0.01", "Gearbox/SemiAutomatic = 1",
          "Gearbox/Gear2/Pos = 1, 1", "Gearbox/CutOff = 1"},
         {},
         [](const LocalCar& c) {
             EXPECT_EQ(c.gearbox.gate[2].y, 0);
             EXPECT_EQ(c.gearbox.cutOff, 0);
         }},
        {"mono shock needs no second shock",
         {"axle1/MonoShock = 1", "axle1/shock1/RestLength = 0", "axle1/shock1/Damper/BumpSetting = 5"},
         {},
         [](const LocalCar& c) { EXPECT_EQ(c.axles[1].shocks[1].restLength, 0.0f); }},
        {"roll bar without its Setting key",
         {"axle0/rollbar/Range = 0, 10, 100", "axle0/rollbar/Damping = 5", "axle1/rollbar/Range = 0, 10, 100",
          "axle1/rollbar/Setting = 0"},
         {},
         [](const LocalCar& c) {
             // The Setting key decides whether there is a roll bar at all. Axle 0 has a range and
             // damping but no Setting, so both are ignored. Axle 1 has Setting = 0, which counts
             // as present, and its range from 0 to 100 by 10 gives 10 steps.
             EXPECT_EQ(c.axles[0].rollBar.count, 0);
             EXPECT_EQ(c.axles[0].rollBarDamping, 0.0f);
             EXPECT_EQ(c.axles[1].rollBar.count, 10);
         }},
        {"motion-ratio units",
         {"axle0/side1/Ratio/numpoints = 1", "axle0/side1/Ratio/point0 = 25, 1.2", "axle0/side1/Ratio/RefHeight = 300"},
         {},
         [](const LocalCar& c) {
             const CarAxleSide& s = c.axles[0].sides[1];
             // A failed ASSERT inside a lambda leaves only that lambda. It protects the point
             // access below, and the loop over the cases then carries on.
             ASSERT_EQ(s.motionRatio.count, 1);
             // The first number of a point and the reference height are divided by 1000, so 25
             // becomes 0.025 and 300 becomes 0.3. The second number is a plain ratio and stays
             // 1.2.
             EXPECT_FLOAT_EQ(s.motionRatio.points[0].x, 0.025f);
             EXPECT_FLOAT_EQ(s.motionRatio.points[0].y, 1.2f);
             EXPECT_FLOAT_EQ(s.motionRatioRefHeight, 0.3f);
         }},
        {"macpherson ignores the camber range, beam the choice",
         {"axle0/side0/camber/range = -2, 0.5, 0", "axle0/side0/camber/Setting = 1", "axle0/side0/cambersetting = 2",
          "axle1/side0/camber/range = -2, 0.5, 0", "axle1/side0/camber/Setting = 1", "axle1/side0/cambersetting = 2"},
         {"axle0/type = macpherson", "axle1/type = beam"},
         [](const LocalCar& c) {
             // Both axles get the same three keys with different values, so the result tells which
             // key was used. The strut takes the choice, 2, and leaves the range empty. The beam
             // takes Setting, 1, and its range from -2 to 0 by 0.5 gives 4 steps.
             EXPECT_EQ(c.axles[0].sides[0].camber.count, 0);
             EXPECT_EQ(c.axles[0].sides[0].camberCurrent, 2);
             EXPECT_EQ(c.axles[1].sides[0].camberChoice, 0);
             EXPECT_EQ(c.axles[1].sides[0].camber.count, 4);
             EXPECT_EQ(c.axles[1].sides[0].camberCurrent, 1);
         }},
        {"wishbone with camber steps takes the choice",
         {"axle1/side1/cambersetting = 2", "axle1/side1/camber/range = -2, 0.5, 0", "axle1/side1/castersetting = 1"},
         {"axle1/suspension1/camber_setup = 1"},
         [](const LocalCar& c) {
             // camber_setup = 1 on this side switches it from the range to the choice number, so 2
             // is used and the range keys are skipped.
             EXPECT_EQ(c.axles[1].sides[1].camberCurrent, 2);
             EXPECT_EQ(c.axles[1].sides[1].camber.count, 0);
             EXPECT_EQ(c.axles[1].sides[1].casterCurrent, 0); // unsteered
         }},
        {"a list of 41 bump choices keeps 40",
         [] {
             // Setting 39 is the last entry that survives the cut, so the load also shows that the
             // default is still accepted at the upper end of a full list. The loop writes 0 to 40,
             // which is 41 entries, each with its own index as the first number.
             Lines l = {"axle0/shock0/Damper/BumpSetting = 39"};
             for (int i = 0; i <= 40; i++)
                 l.push_back("axle0/shock0/Damper/Bump/Setting" + std::to_string(i) + " = " + std::to_string(i) +
                             ", 1");
             return l;
         }(),
         {},
         [](const LocalCar& c) {
             EXPECT_EQ(c.axles[0].shocks[0].bumpCount, 40);
             EXPECT_EQ(c.axles[0].shocks[0].bump[39].slow, 39.0f);
         }},
        {"a solid axle needs no shock",
         {"axle1/shock0/RestLength = 0", "axle1/side0/Ratio/RefHeight = 0"},
         {"axle1/type = solid"},
         [](const LocalCar& c) { EXPECT_EQ(c.geometry.axles[1].kind, CAR_SUSP_SOLID); }},
        {"no clutch needs no engine inertia",
         {"engine/inertia = 0"},
         {},
         [](const LocalCar& c) { EXPECT_EQ(c.engine.clutch.valid, 0); }},
        {"a missing curves file matches a missing engine id",
         {"engine/curves = none.cfg"},
         {},
         [](const LocalCar& c) { EXPECT_EQ(c.engine.torque.count, 0); }},
    };
    for (const EdgeCase& e : cases) {
        SCOPED_TRACE(e.name);
        // The curves-file case also leaves out the engine id.
        const Lines drop = std::string(e.name).find("curves file") != std::string::npos ? Lines{"engine/id"} : Lines{};
        // ASSERT ends the whole test at the first car that is refused, as no check could run on
        // it. The slots are then tested after each case, so a leaked file is reported under the
        // name of the case that left it open.
        ASSERT_EQ(LoadMini(e.data, e.geom, {}, drop), 0);
        e.check(*car_);
        EXPECT_TRUE(AllCfgSlotsFree());
    }
}

// One change against the smallest car that must refuse it.
struct Refusal {
    const char* name;
    // The four lists stand in the same order as LoadMini's parameters and are passed straight
    // through. Lines given for one file do not reach the others.
    Lines data;
    Lines geom;
    Lines curves;
    // For the case where a key must be absent: an override can change a base line but cannot
    // remove it.
    Lines drop;
};

TEST_F(CarFilesTest, RefusalsCloseEveryFile)
{
    // An id of 32 characters is too long. The car and engine cases write it in both files that
    // must agree, so a mismatch cannot be what refuses them.
    const std::string longId(32, 'x');
    // Some entries carry extra lines so that the intended rule is the one broken. The cases that
    // set NumGears = 9 or a bad gear pair also give a first-axis inertia, whose absence would
    // refuse the car by itself. A default of 0 is accepted with an empty list, as the base car
    // shows, so the cases for empty lists use 1 or more, or a negative number.
    const Refusal cases[] = {
        {"kart file", {"type = kart"}, {}, {}, {}},
        {"geometry id", {}, {"id = other"}, {}, {}},
        {"geometry of another type", {}, {"type = kart"}, {}, {}},
        {"missing geometry file", {"geom = none.cfg"}, {}, {}, {}},
        {"curves id", {}, {}, {"id = other"}, {}},
        {"missing curves file", {"engine/curves = none.cfg"}, {}, {}, {}},
        {"tyre-set id", {"tyres/id = other"}, {}, {}, {}},
        {"long car id", {"ID = " + longId}, {"id = " + longId}, {}, {}},
        {"long geometry id", {}, {"id = " + longId}, {}, {}},
        {"long engine id", {"engine/id = " + longId}, {}, {"id = " + longId}, {}},
        {"long tyres id", {"tyres/id = " + longId}, {}, {}, {}},
        {"limiters above 6", {"engine/NumLimiter = 7"}, {}, {}, {}},
        {"negative limiters", {"engine/NumLimiter = -1"}, {}, {}, {}},
        {"gears above 8", {"Gearbox/NumGears = 9", "Driveline/FirstAxisInertia = 1"}, {}, {}, {}},
        {"negative gears", {"Gearbox/NumGears = -1"}, {}, {}, {}},
        {"linkages above 6", {}, {"axle1/type = beam", "axle1/num_linkages = 7"}, {}, {}},
        {"negative axle count", {}, {"num_axles = -1"}, {}, {}},
        {"negative chassis spheres", {}, {"coll/chassis/numspheres = -1"}, {}, {}},
        {"negative geometry parts", {}, {"detachable/numparts = -1"}, {}, {}},
        {"negative data parts", {"detachable/numparts = -1"}, {}, {}, {}},
        {"axle kind word", {}, {"axle1/type = torsionbar"}, {}, {}},
        {"gear default outside its list",
         {"Gearbox/NumGears = 1", "Driveline/FirstAxisInertia = 1", "Gearbox/Gearing0/Ratio0 = 1, 3",
          "Gearbox/Gearing0/Gear0 = 1"},
         {},
         {},
         {}},
        {"final default with an empty list", {"Differential/FinalRatio = 1"}, {}, {}, {}},
        {"negative final default", {"Differential/FinalRatio = -1"}, {}, {}, {}},
        {"leverage default", {"brake/leverage0/Name = A", "brake/leveragesetting = 1"}, {}, {}, {}},
        {"master cylinder default", {"brake/mastercylindersetting = 1"}, {}, {}, {}},
        {"bump default", {"axle1/shock1/Damper/BumpSetting = 1"}, {}, {}, {}},
        {"rebound default", {"axle0/shock0/Damper/ReboundSetting = -1"}, {}, {}, {}},
        {"ramp default", {"differential/type = ramp", "differential/LSD/rampSetting = 1"}, {}, {}, {}},
        {"clutch count default",
         {"differential/type = ramp", "differential/LSD/Clutches/Max = 4", "differential/LSD/Clutches/Setting = 5"},
         {},
         {},
         {}},
        {"pitman arm default", {"steer/pitmanarmsetting = 2"}, {"axle0/type = beam", "axle0/num_linkages = 0"}, {}, {}},
        {"tyre type default", {"tyresettypesetting = 1"}, {}, {}, {}},
        {"missing engine ratio", {}, {}, {}, {"engine/Ratio"}},
        {"zero engine ratio", {"engine/Ratio = 0"}, {}, {}, {}},
        {"negative engine ratio", {"engine/Ratio = -2"}, {}, {}, {}},
        {"gearing pair with a zero",
         {"Gearbox/NumGears = 1", "Driveline/FirstAxisInertia = 1", "Gearbox/Gearing0/Ratio0 = 0, 3"},
         {},
         {},
         {}},
        {"final pair with a zero", {"Differential/FinalGearing/Ratio0 = 10, 0"}, {}, {}, {}},
        {"zero reverse", {"Gearbox/Reverse = 0"}, {}, {}, {}},
        {"air spring without diameter", {"axle1/shock0/Spring/Air = 1"}, {}, {}, {}},
        {"shock without rest length", {"axle1/shock1/RestLength = 0"}, {}, {}, {}},
        {"side without reference height", {"axle0/side1/Ratio/RefHeight = -5"}, {}, {}, {}},
        {"clutch without engine inertia", {"engine/Clutch/MaxTorque = 300", "engine/inertia = 0"}, {}, {}, {}},
        {"gears without first-axis inertia", {"Gearbox/NumGears = 1"}, {}, {}, {}},
        {"refused torque curve", {}, {}, {"torque/numpoints = -1"}, {}},
        {"refused motion-ratio curve",
         {"axle0/side0/Ratio/numpoints = 2", "axle0/side0/Ratio/point0 = 5, 1", "axle0/side0/Ratio/point1 = 5, 2"},
         {},
         {},
         {}},
        {"tyre types over 25 sets", {"tyresettype0/numsets = 26"}, {}, {}, {}},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.name);
        // EXPECT lets the remaining cases run after a failure. Each kind of refusal comes back as
        // 1, including an unknown axle word, for which CarLoadGeometry on its own returns 2.
        EXPECT_EQ(LoadMini(r.data, r.geom, r.curves, r.drop), 1);
        EXPECT_TRUE(AllCfgSlotsFree());
    }
    // The missing data file, and a tyre-set file that is refused.
    EXPECT_EQ(Load("none.cfg", "set.cfg"), 1);
    // Writes the good files again, because the last refused case left its own data.cfg behind. The
    // load below then differs from a working one in its tyre-set file alone.
    ASSERT_EQ(LoadMini({}), 0);
    // The ids all match here; what fails is the tyre's own parameter file, which does not exist.
    WriteCfg("bad.cfg", {"id = set", "tyresettype0/id = dry", "tyresettype0/tyre0/id = t",
                         "tyresettype0/tyre0/params = none.cfg"});
    EXPECT_EQ(Load("data.cfg", "bad.cfg"), 1);
    // The same data file loads again straight after the refusal, so a failed load leaves nothing
    // behind that blocks the next one.
    EXPECT_EQ(Load("data.cfg", "set.cfg"), 0);
}

TEST_F(CarFilesTest, MissingFilesMatchOnlyEmptyIds)
{
    // No geometry file, no tyre-set file: loads when the data file names no
    // ids for them; the car then has no axles.
    WriteCfg("empty.cfg", {"type = car", "engine/Ratio = 1"});
    // A file that cannot be found counts as having an empty id, which equals the id the data file
    // does not give. The engine ratio is still written because it is required in any case.
    ASSERT_EQ(Load("empty.cfg", "none.cfg"), 0);
    EXPECT_EQ(car_->geometry.axleCount, 0);
    EXPECT_STREQ(car_->tyres.tyresId, "");
    WriteCfg("named.cfg", {"type = car", "engine/Ratio = 1", "tyres/id = set"});
    // With an id named, the missing tyre-set file no longer matches and the car is refused.
    EXPECT_EQ(Load("named.cfg", "none.cfg"), 1);
}

TEST_F(CarFilesTest, GeometryLoaderResults)
{
    // Calls the geometry loader directly, with null for its second and third arguments. The file
    // that must load has a chassis sphere in it, so collision data has to be acceptable without
    // those two targets.
    CarGeometry g{};
    EXPECT_EQ(CarLoadGeometry(&g, nullptr, nullptr, "none.cfg"), 1);
    WriteCfg("g.cfg", {"type = Kart", "id = g"});
    EXPECT_EQ(CarLoadGeometry(&g, nullptr, nullptr, "g.cfg"), 1);
    // The type word is checked before the id is stored, so a file of the wrong type leaves the id
    // empty.
    EXPECT_STREQ(g.id, "");
    WriteCfg("g.cfg", {"type = CAR", "id = g", "num_axles = 1", "axle0/type = solid", "coll/chassis/numspheres = 1"});
    EXPECT_EQ(CarLoadGeometry(&g, nullptr, nullptr, "g.cfg"), 0);
    EXPECT_STREQ(g.id, "g");
    WriteCfg("g.cfg", {"type = car", "num_axles = 1", "axle0/type = wheel"});
    // Clears what the successful load stored, so the last call starts from an empty geometry as
    // the first one did.
    g = CarGeometry{};
    // The result tells two failures apart: 1 for a missing file or a wrong type word, 2 for a car
    // file with an unknown axle kind. The file must be closed in either case, which the next line
    // checks.
    EXPECT_EQ(CarLoadGeometry(&g, nullptr, nullptr, "g.cfg"), 2);
    EXPECT_TRUE(AllCfgSlotsFree());
}

} // namespace
