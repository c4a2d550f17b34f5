// The kart's engine and curves files: the demo engine as written, rpm keys
// held per second, the keys that only some engines read, and the files
// refused with every file closed.
#include "engine/vehicles/kart/kart_engine.h"

#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

namespace {

using KartEngineTest = KartFileTest;

// Reads the demo kart's own engine.cfg, not the small one of the fixture, so a change to that data
// file has to be matched here. Speeds given in rpm are expected divided by 60 and are compared
// with a float tolerance; numbers taken over unchanged are compared exactly.
TEST_F(KartEngineTest, DemoEngineLoadsAsWritten)
{
    ASSERT_EQ(KartLoadEngine(kart_.get(), (kDemoKart + "engine.cfg").c_str()), 0);
    EXPECT_TRUE(AllCfgSlotsFree());
    const KartEngine& e = kart_->engine;
    EXPECT_STREQ(e.id, "demo125_engine");
    EXPECT_EQ(e.mass, 21.0f);
    EXPECT_EQ(e.inertiaBox[2], 0.3f);
    EXPECT_EQ(e.inertia, 0.0035f);
    // The ratio is kept as its reciprocal: 3.2 in the file becomes 0.3125.
    EXPECT_FLOAT_EQ(e.ratioInverse, 1.0f / 3.2f);
    // 30 per second is 1800 rpm.
    EXPECT_FLOAT_EQ(e.stallSpeed, 30.0f);
    EXPECT_FLOAT_EQ(e.idleSpeed, 50.0f);
    // The current setting is an index into the range; VehRangeValue turns it into the value it
    // stands for.
    EXPECT_FLOAT_EQ(VehRangeValue(&e.idle, e.idleCurrent), 0.05f);
    ASSERT_EQ(e.limiterCount, 1);
    EXPECT_FLOAT_EQ(e.limiters[0], 250.0f);
    // About 258.3 per second, a little above the limiter's 250 (15000 rpm).
    EXPECT_FLOAT_EQ(e.maxSpeed, 15500.0f / 60.0f);
    ASSERT_EQ(e.torque.count, 13);
    EXPECT_EQ(e.torque.flags, 12);
    EXPECT_EQ(e.torque.points[7].x, 200.0f);
    EXPECT_EQ(e.torque.points[7].y, 26.5f);
    ASSERT_EQ(e.brake.count, 6);
    EXPECT_EQ(e.brake.points[5].y, -6.0f);
    EXPECT_EQ(e.refCarburation, 1.0f);
    EXPECT_EQ(e.carburettorCurrent, 15);
    // The field is a double that holds a float widened, so the expected value takes the same
    // route. Plain 0.14 as a double differs in its last digits and would fail the exact
    // comparison.
    EXPECT_EQ(e.heating, static_cast<double>(0.14f));
    EXPECT_EQ(e.thermostatMax, 55.0f);
    EXPECT_EQ(e.radiator.count, 8);
    EXPECT_EQ(e.clutch.present, 1);
    EXPECT_EQ(e.clutch.maxTorque, 110.0f);
    EXPECT_EQ(e.clutch.centrifugal, 0);
    EXPECT_EQ(e.starterPresent, 1);
    EXPECT_FLOAT_EQ(e.starterMaxSpeed, 40.0f);
    const KartGearbox& g = kart_->gearbox;
    EXPECT_EQ(g.gearCount, 6);
    ASSERT_EQ(g.ratioCount, 8);
    // A ratio keeps its two terms as whole numbers, here 24 and 20, and not their quotient.
    EXPECT_EQ(g.ratios[5].a, 24);
    EXPECT_EQ(g.ratios[5].b, 20);
    // A gear names its ratio by index, which is why eight ratios can serve six gears. The sixth
    // gear, index 5, starts on ratio 5.
    EXPECT_EQ(g.gearDefault[5], 5);
    EXPECT_EQ(g.gearCurrent[5], 5);
    EXPECT_EQ(g.upShiftTime, 0.04f);
    EXPECT_FLOAT_EQ(g.autoShift[1].up, 215.0f);
    // The shift thresholds are indexed from gear 0 up to and including gearCount, so 6 is a valid
    // entry with six gears, while gearCurrent and gearDefault end at index 5.
    EXPECT_FLOAT_EQ(g.autoShift[6].down, 10000.0f / 60.0f);
    const KartDriveline& d = kart_->driveline;
    ASSERT_EQ(d.front.count, 4);
    ASSERT_EQ(d.rear.count, 5);
    // The current sprocket is a position in the list of teeth, not a number of teeth.
    EXPECT_EQ(d.front.teeth[d.front.current], 17);
    EXPECT_EQ(d.rear.teeth[d.rear.current], 30);
    EXPECT_EQ(d.efficiency, static_cast<double>(0.92f));
    // Every current index starts at its default.
    EXPECT_EQ(e.idleCurrent, e.idle.defaultPos);
    EXPECT_EQ(e.carburettorCurrent, e.carburettor.defaultPos);
    EXPECT_EQ(e.radiatorCurrent, e.radiator.defaultPos);
    for (int i = 0; i < g.gearCount; i++)
        EXPECT_EQ(g.gearCurrent[i], g.gearDefault[i]) << i;
    EXPECT_EQ(d.front.current, d.front.defaultIndex);
    EXPECT_EQ(d.rear.current, d.rear.defaultIndex);
}

// Each block adds keys to the fixture's engine file, among them keys that the loader must pass
// over. Those have values other than zero, so that reading one by mistake shows in a field
// expected to stay 0.
TEST_F(KartEngineTest, KeysReadOnlyForSomeEngines)
{
    const KartLines base = files_["engine.cfg"];
    const KartLines curves = {"id = E", "torque/numpoints = 2", "torque/point0 = 0, 1", "torque/point1 = 10, 2"};
    WriteCfg("curves.cfg", curves); // the id compared without case

    // Electronic idle: the idle speed lies midway, "engine/IdleRPM" unread.
    KartLines lines = base;
    for (const char* l :
         {"engine/IdleElectronic = 1", "engine/IdleMinRPM = 2400", "engine/IdleMaxRPM = 3000", "engine/IdleRPM = 6000",
          "engine/Stall/RPM = 1800", "engine/NumLimiter = 2", "engine/Limiter0 = 16200", "engine/Limiter1 = 17000",
          "engine/Limiter2 = 18000", "engine/Clutch/Mapping = 2", "engine/Clutch/MinRPM = 3000", "Gearbox/NumGears = 1",
          "Gearbox/Ratio0 = 12, 36", "Driveline/FirstAxisInertia = 0.01", "Gearbox/autoshift/gear0/up = 600",
          "Gearbox/autoshift/gear1/down = 1200", "Gearbox/autoshift/gear2/up = 6000"})
        lines.push_back(l);
    WriteCfg("engine.cfg", lines);
    ASSERT_EQ(KartLoadEngine(kart_.get(), "engine.cfg"), 0);
    const KartEngine& e = kart_->engine;
    // Midway between 2400 and 3000 rpm is 2700, and 2700 / 60 = 45. Had the plain idle key been
    // read, its 6000 rpm would give 100.
    EXPECT_FLOAT_EQ(e.idleSpeed, 45.0f);
    EXPECT_FLOAT_EQ(e.stallSpeed, 30.0f);
    ASSERT_EQ(e.limiterCount, 2);
    EXPECT_FLOAT_EQ(e.limiters[0], 270.0f);
    // The file does give a third limiter, but the count of 2 ends the reading before it.
    EXPECT_EQ(e.limiters[2], 0.0f);
    EXPECT_EQ(e.torque.count, 2);
    EXPECT_EQ(e.brake.count, 0); // no points: an empty curve
    // Without "engine/Clutch/MaxTorque" no clutch key is read.
    EXPECT_EQ(e.clutch.present, 0);
    // The file has a mapping of 2 and a minimum of 3000 rpm, yet both fields stay 0.
    EXPECT_EQ(e.clutch.mapping, 0.0f);
    EXPECT_EQ(e.clutch.centrifugalMin, 0.0f);
    EXPECT_EQ(e.starterPresent, 0);
    const KartGearbox& g = kart_->gearbox;
    // 12 over 36. The cast comes before the division, since whole numbers would divide to 0.
    EXPECT_EQ(static_cast<double>(g.ratios[0].a) / g.ratios[0].b, 1.0 / 3.0);
    // One gear: thresholds of gears 0 and 1.
    EXPECT_FLOAT_EQ(g.autoShift[0].up, 10.0f);
    EXPECT_FLOAT_EQ(g.autoShift[1].down, 20.0f);
    // The file gives gear 2 an up threshold of 6000 rpm, which would read as 100, but gear 2 lies
    // past the only gear.
    EXPECT_EQ(g.autoShift[2].up, 0.0f);

    // A clutch reads its keys, the centrifugal speeds only when centrifugal.
    lines.push_back("engine/inertia = 0.01");
    // The inertia has to come along with the torque: a clutch on an engine without inertia is
    // refused, as the cases of the next test show.
    lines.push_back("engine/Clutch/MaxTorque = 50");
    WriteCfg("engine.cfg", lines);
    // Without the reset, values from the load before could pass for ones just read. The checks go
    // through kart_ again and not through the references taken above, so they hold even if the
    // reset replaces the kart.
    ResetKart();
    ASSERT_EQ(KartLoadEngine(kart_.get(), "engine.cfg"), 0);
    EXPECT_EQ(kart_->engine.clutch.present, 1);
    EXPECT_EQ(kart_->engine.clutch.mapping, 2.0f);
    // The 3000 rpm are in the file but stay unread until the centrifugal key is set; then they
    // give 50 per second.
    EXPECT_EQ(kart_->engine.clutch.centrifugalMin, 0.0f);
    lines.push_back("engine/Clutch/Centrifugal = 1");
    WriteCfg("engine.cfg", lines);
    ResetKart();
    ASSERT_EQ(KartLoadEngine(kart_.get(), "engine.cfg"), 0);
    EXPECT_FLOAT_EQ(kart_->engine.clutch.centrifugalMin, 50.0f);

    // An electric motor reads no idle, fuel or carburettor key (nor needs
    // a reference carburation), but the rest.
    KartLines electric = KartDrop(base, "engine/RefCarburation");
    for (const char* l :
         {"engine/electric = 1", "engine/IdleRange = 0, 0.1, 1", "Engine/IdleSetting = 2", "engine/IdleRPM = 3000",
          "engine/FuelRatio = 1", "engine/IntakeScale = 1", "engine/CarburetorRange = 0, 0.1, 1",
          "engine/RadiatorRange = 0, 0.1, 1", "engine/Starter/torque = 5", "Driveline/efficiency = 0.9"})
        electric.push_back(l);
    WriteCfg("engine.cfg", electric);
    ResetKart();
    ASSERT_EQ(KartLoadEngine(kart_.get(), "engine.cfg"), 0);
    EXPECT_EQ(kart_->engine.idle.count, 0);
    EXPECT_EQ(kart_->engine.idleCurrent, 0);
    // The 3000 rpm in the file would give 50.
    EXPECT_EQ(kart_->engine.idleSpeed, 0.0f);
    EXPECT_EQ(kart_->engine.fuelRatio, 0.0f);
    EXPECT_EQ(kart_->engine.intakeScale, 0.0f);
    EXPECT_EQ(kart_->engine.carburettor.count, 0);
    // The radiator is not among the keys an electric motor skips. Its range of 0, 0.1, 1 counts (1
    // - 0) / 0.1 = 10.
    EXPECT_EQ(kart_->engine.radiator.count, 10);
    EXPECT_EQ(kart_->engine.starterPresent, 1);
    EXPECT_FLOAT_EQ(static_cast<float>(kart_->driveline.efficiency), 0.9f);
    EXPECT_TRUE(AllCfgSlotsFree());
}

TEST_F(KartEngineTest, RefusedFilesCloseEverything)
{
    const KartLines base = files_["engine.cfg"];
    const KartLines curves = files_["curves.cfg"];
    // A complete engine with two gears and one sprocket at each end, so that every case below can
    // spoil one thing in files that otherwise load.
    KartLines geared = base;
    for (const char* l : {"Gearbox/NumGears = 2", "Gearbox/Ratio0 = 1, 3", "Gearbox/Ratio1 = 1, 2", "Gearbox/Gear0 = 0",
                          "Gearbox/Gear1 = 1", "Driveline/FirstAxisInertia = 0.01", "Driveline/FSprocket/gear0 = 12",
                          "Driveline/RSprocket/gear0 = 30"})
        geared.push_back(l);
    WriteCfg("engine.cfg", geared);
    WriteCfg("curves.cfg", curves);
    // If this load failed, the cases below would return 1 whatever they changed, and prove
    // nothing.
    ASSERT_EQ(KartLoadEngine(kart_.get(), "engine.cfg"), 0); // the base of the cases below
    // Heat rates the step never uses are no reason: the radiator's without
    // a radiator, the cylinder's in an electric motor.
    const KartLines radiator = KartSet(geared, "engine/RadiatorRange", "0, 0.1, 0.8");
    // The third engine does have a radiator: a factor of 0 is still accepted there, while -99 with
    // the same radiator is refused below.
    for (const KartLines& unused :
         {KartSet(geared, "engine/HeatTransferFactor", "-99"),
          KartSet(KartSet(geared, "engine/electric", "1"), "engine/CylinderHeatTransferFactor", "-2"),
          KartSet(radiator, "engine/HeatTransferFactor", "0")}) {
        WriteCfg("engine.cfg", unused);
        ResetKart();
        EXPECT_EQ(KartLoadEngine(kart_.get(), "engine.cfg"), 0) << unused.back();
    }
    // Several cases sit just past a limit. Gear 1 names ratio 2 where only 0 and 1 exist, and the
    // sprocket setting 1 points past a list of one. The id of 32 characters is the same in both
    // files, so its length alone can refuse it. The refused curve has two points at the same x.
    const struct {
        const char* what;
        KartLines engine;
        KartLines curves;
    } cases[] = {
        {"curves file missing", KartSet(geared, "engine/curves", "none.cfg"), curves},
        {"no curves key", KartDrop(geared, "engine/curves"), curves},
        {"curves of another engine", geared, KartSet(curves, "id", "other")},
        {"curve refused", geared, {"id = e", "brake/numpoints = 2", "brake/point0 = 1, 0", "brake/point1 = 1, 2"}},
        {"engine id too long", KartSet(geared, "engine/id", std::string(32, 'e')), {"id = " + std::string(32, 'e')}},
        {"seven limiters", KartSet(geared, "engine/NumLimiter", "7"), curves},
        {"negative limiters", KartSet(geared, "engine/NumLimiter", "-1"), curves},
        {"ten gears", KartSet(geared, "Gearbox/NumGears", "10"), curves},
        {"gear naming no ratio", KartSet(geared, "Gearbox/Gear1", "2"), curves},
        {"ratio with a zero term", KartSet(geared, "Gearbox/Ratio1", "0, 2"), curves},
        {"ratio with one term", KartSet(geared, "Gearbox/Ratio1", "3"), curves},
        {"sprocket without teeth", KartSet(geared, "Driveline/RSprocket/gear0", "0"), curves},
        {"sprocket default past its list", KartSet(geared, "Driveline/FSprocketSetting", "1"), curves},
        {"no engine ratio", KartDrop(geared, "engine/Ratio"), curves},
        {"negative engine ratio", KartSet(geared, "engine/Ratio", "-2"), curves},
        {"combustion without reference carburation", KartDrop(geared, "engine/RefCarburation"), curves},
        {"clutch on an engine without inertia", KartSet(geared, "engine/Clutch/MaxTorque", "50"), curves},
        {"gears without first axis inertia", KartSet(geared, "Driveline/FirstAxisInertia", "0"), curves},
        {"engine cooled below 0", KartSet(geared, "engine/StaticCoolingFactor", "-0.002"), curves},
        {"cylinder passing its heat back", KartSet(geared, "engine/CylinderHeatTransferFactor", "-2"), curves},
        {"radiator passing its heat back", KartSet(radiator, "engine/HeatTransferFactor", "-99"), curves},
    };
    for (const auto& c : cases) {
        // Both files are written anew for each case, so a spoiled curves file does not carry over
        // into the next one.
        WriteCfg("engine.cfg", c.engine);
        WriteCfg("curves.cfg", c.curves);
        ResetKart();
        EXPECT_EQ(KartLoadEngine(kart_.get(), "engine.cfg"), 1) << c.what;
        // Checked inside the loop, so that a refusal which leaves a file open is reported under
        // its own case.
        EXPECT_TRUE(AllCfgSlotsFree()) << c.what;
    }
    // Reset first, so that an id left by an earlier load cannot be the one checked below.
    ResetKart();
    EXPECT_EQ(KartLoadEngine(kart_.get(), "missing.cfg"), 1);
    EXPECT_STREQ(kart_->engine.id, "");
}

} // namespace
