// Whole karts: the demo kart's family with its definition file as written,
// the definition's own keys and defaults, and every part that does not
// match refusing the kart with every file closed.
#include "engine/vehicles/kart/kart_data.h"

#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

namespace {

class KartDataTest : public KartFileTest {
protected:
    int Load(const char* bodyPart = "part.cfg")
    {
        WriteFamily();
        ResetKart();
        const int result = KartLoadData(kart_.get(), "def.cfg", "bodywork.cfg", "chassis.cfg", "engine.cfg",
                                        "tyres.cfg", "driver.cfg", bodyPart, bodyPart, bodyPart);
        EXPECT_TRUE(AllCfgSlotsFree());
        return result;
    }
};

TEST_F(KartDataTest, DemoKartLoadsAsWritten)
{
    const auto at = [](const char* name) { return kDemoKart + name; };
    ASSERT_EQ(KartLoadData(kart_.get(), at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(),
                           at("chassis.cfg").c_str(), at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(),
                           at("driver.cfg").c_str(), at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(),
                           at("rbumper.cfg").c_str()),
              0);
    EXPECT_TRUE(AllCfgSlotsFree());
    const LocalKart& k = *kart_;
    EXPECT_STREQ(k.id, "demo125");
    EXPECT_EQ(k.ballast.density, 11.3f);
    EXPECT_EQ(k.ballast.position.z, -0.2f);
    EXPECT_EQ(k.minimumMass, 175.0f);
    EXPECT_EQ(k.batteries.count, 0);
    ASSERT_EQ(k.tyres.typeCount, 2);
    EXPECT_STREQ(k.tyres.types[1].name, "Wet");
    EXPECT_EQ(k.tyres.types[0].numSets, 4);
    EXPECT_EQ(k.tyres.types[1].tyreCount, 2);
    EXPECT_EQ(k.tyres.typeCurrent, 0);
    EXPECT_STREQ(k.bodyworkType, "cik_sprint");
    ASSERT_EQ(k.parts.count, 3);
    EXPECT_STREQ(k.parts.parts[0].name, "fbumper"); // the name the drag looks for
    EXPECT_EQ(k.parts.parts[2].parentConfigured, 2);
    EXPECT_EQ(k.parts.parts[2].mass, 3.5f);
    EXPECT_EQ(k.parts.parts[1].attached.boxCount, 2);
    EXPECT_EQ(k.driver.mass, 75.0f);
    EXPECT_EQ(k.airChoking, 0);
    EXPECT_FLOAT_EQ(k.aids.autoIdleMin, 45.0f);
    EXPECT_FLOAT_EQ(k.aids.autoClutchMax, 100.0f);
    EXPECT_EQ(k.aids.liftTime, 0.04f);
    EXPECT_EQ(k.aids.autoIdleOn + k.aids.autoClutchOn + k.aids.shiftHelpOn, 0);
    // The parts weigh what the definition's comment adds up: some 13 kg
    // below the minimum before ballast.
    const float parts = k.parts.parts[0].mass + k.parts.parts[1].mass + k.parts.parts[2].mass;
    const float chassis = k.chassis.frontMass + k.chassis.centralMass + k.chassis.rearMass;
    const float base = parts + chassis + k.engine.mass + k.driver.mass;
    EXPECT_NEAR(k.minimumMass - base - 5.5f, 13.0f, 1.0f);
}

TEST_F(KartDataTest, DefinitionKeysAndDefaults)
{
    // "KART" in capitals, a second type without a name ending the list,
    // battery keys that a combustion engine leaves unread.
    for (const char* l : {"airchoking = 1", "AutoIdle/MinRPM = 1200", "AutoClutch/MaxRPM = 6000",
                          "ShiftHelp/DeClutchTime = 0.02", "tyresettype1/id = wet", "BatteryPack/Capacity0 = 5"})
        files_["def.cfg"].push_back(l);
    files_["def.cfg"] = KartSet(files_["def.cfg"], "type", "KART");
    ASSERT_EQ(Load(), 0);
    const LocalKart& k = *kart_;
    EXPECT_STREQ(k.id, "k");
    EXPECT_EQ(k.tyres.typeCount, 1);
    EXPECT_EQ(k.batteries.count, 0);
    EXPECT_EQ(k.airChoking, 1);
    const KartAids& a = k.aids;
    EXPECT_FLOAT_EQ(a.autoIdleMin, 20.0f);
    EXPECT_FLOAT_EQ(a.autoClutchMax, 100.0f);
    EXPECT_EQ(a.declutchTime, 0.02f);
    EXPECT_EQ(a.autoIdleMax, 0.0f); // a missing key
    for (int on : {a.autoIdleOn, a.autoClutchOn, a.shiftHelpOn, a.autoShiftOn, a.brakeHelpOn, a.tractionHelpOn,
                   a.spareAid, a.freshTyresOn})
        EXPECT_EQ(on, 0);
    EXPECT_EQ(a.brakeHelpSpeed, 8.0f);
    EXPECT_EQ(a.brakeHelpRate, 6.0f);
    EXPECT_EQ(k.parts.count, 0); // no body part files: the kart loads without
    // Keys the small files leave out read their defaults.
    EXPECT_EQ(k.aero.drag[4], 0.0f);
    EXPECT_EQ(k.aero.drag[5], 1.0f);
    EXPECT_EQ(k.fuelTank.capacity.count, 0);
    EXPECT_EQ(k.fuelTank.capacity.step, 0.0f);
    EXPECT_EQ(k.rearAxle.typeCount, 0);
    EXPECT_EQ(k.engine.inertiaBox[0], 0.3f);
    EXPECT_EQ(k.engine.limiterCount, 0);
    EXPECT_EQ(k.engine.clutch.present, 0);
    EXPECT_EQ(k.engine.starterPresent, 0);
    EXPECT_EQ(k.gearbox.gearCount, 0);
    EXPECT_EQ(k.driveline.front.count, 0);
    EXPECT_EQ(k.driver.mass, 0.0f);

    // An electric engine reads up to two packs, ending at a missing one.
    files_["engine.cfg"].push_back("engine/electric = 1");
    for (const char* l : {"BatteryPack/Mass0 = 20", "BatteryPack/Pos0 = 0, 0.1, 0.2", "BatteryPack/Capacity1 = 2.5",
                          "BatteryPack/InertiaBox1 = 0.3, 0.2, 0.1", "BatteryPack/Capacity2 = 9"})
        files_["def.cfg"].push_back(l);
    ASSERT_EQ(Load(), 0);
    const KartBatteryPacks& b = kart_->batteries;
    ASSERT_EQ(b.count, 2);
    EXPECT_EQ(b.totalCapacity, 7.5);
    EXPECT_EQ(b.mass[0], 20.0f);
    EXPECT_EQ(b.position[0].z, 0.2f);
    EXPECT_EQ(b.inertiaBox[1].x, 0.3f);
    files_["def.cfg"] = KartDrop(files_["def.cfg"], "BatteryPack/Capacity0");
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(kart_->batteries.count, 0);
}

TEST_F(KartDataTest, PartsThatDoNotMatchRefuseTheKart)
{
    ASSERT_EQ(Load(), 0);
    const auto files = files_;
    const std::string longTypeId(100, 't');
    const struct {
        const char* what;
        const char* file;
        const char* key; // nullptr: the file is missing
        const char* value;
        const char* alsoFile = nullptr; // a second file given the same value
        const char* alsoKey = nullptr;
    } cases[] = {
        {"definition of a car", "def.cfg", "type", "car"},
        {"definition without type", "def.cfg", "type", ""},
        {"definition id too long", "def.cfg", "id", "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"},
        {"definition missing", "def.cfg", nullptr, nullptr},
        {"chassis missing", "chassis.cfg", nullptr, nullptr},
        {"chassis of another id", "chassis.cfg", "id", "x", "geom.cfg", "id"},
        {"chassis geometry of another id", "geom.cfg", "id", "x"},
        {"chassis key too long", "def.cfg", "chassis/id", "cccccccccccccccccccccccccccccccccccccc"},
        {"engine missing", "engine.cfg", nullptr, nullptr},
        {"engine of another id", "engine.cfg", "engine/id", "x", "curves.cfg", "id"},
        {"engine curves of another id", "curves.cfg", "id", "x"},
        {"engine refused", "engine.cfg", "engine/Ratio", "0"},
        {"tyres missing", "tyres.cfg", nullptr, nullptr},
        {"tyres of another id", "tyres.cfg", "id", "x"},
        {"tyre refused", "a.cfg", "radius", "0"},
        {"tyre type id too long", "def.cfg", "tyresettype0/id", longTypeId.c_str()},
        {"bodywork missing", "bodywork.cfg", nullptr, nullptr},
        {"bodywork of another type", "bodywork.cfg", "type", "x"},
        {"driver missing", "driver.cfg", nullptr, nullptr},
        {"driver of another id", "driver.cfg", "id", "x"},
    };
    for (const auto& c : cases) {
        files_ = files;
        if (c.key)
            files_[c.file] = KartSet(files_[c.file], c.key, c.value);
        else
            files_.erase(c.file);
        if (c.alsoFile)
            files_[c.alsoFile] = KartSet(files_[c.alsoFile], c.alsoKey, c.value);
        std::remove(c.file);
        EXPECT_EQ(Load(), 1) << c.what;
    }

    // Ids compared without case; a file that cannot be opened matches an
    // empty definition key; a body part that fails only drops out.
    files_ = files;
    files_["driver.cfg"] = KartSet(files_["driver.cfg"], "id", "D");
    files_["bodywork.cfg"] = KartSet(files_["bodywork.cfg"], "type", "B");
    files_["def.cfg"] = KartDrop(files_["def.cfg"], "engine/id");
    files_.erase("engine.cfg");
    std::remove("engine.cfg");
    EXPECT_EQ(Load("missing.cfg"), 0);
    EXPECT_STREQ(kart_->engine.id, "");
}

} // namespace
