// The kart's tyres, bodywork, body-part and driver files: the demo kart's as
// written, tyre sections matched to their types by id, body parts that drop
// out alone, and the files refused with every file closed.
#include "engine/vehicles/kart/kart_files.h"

#include "tests/engine/vehicles/tyre_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kDemo = std::string(MORVALE_SOURCE_DIR "/data/karts/demo125/");

class KartFilesTest : public TyreFileTest {
protected:
    void SetUp() override
    {
        TyreFileTest::SetUp();
        kart_ = std::make_unique<LocalKart>();
    }
    void TearDown() override
    {
        PhyPartsFree(&kart_->parts);
        TyreFileTest::TearDown();
    }

    // The tyre-set types as the definition file declares them.
    void Declare(const std::vector<std::string>& lines)
    {
        WriteCfg("def.cfg", lines);
        int h = 0;
        ASSERT_EQ(CfgOpen(&h, "def.cfg"), 0);
        ASSERT_EQ(VehReadTyreSetTypes(h, &kart_->tyres), 0);
        CfgClose(h);
    }

    // A body part file and its geometry file, one detachable part each.
    void WritePart(const std::string& name, const std::string& id, const std::string& geomId)
    {
        WriteCfg(name + ".cfg", {"id = " + id, "geom = " + name + "_geom.cfg", "detachable/numparts = 1",
                                 "detachable/part0/name = " + name, "detachable/part0/mass = 2"});
        WriteCfg(name + "_geom.cfg", {"id = " + geomId, "detachable/numparts = 1", "detachable/part0/name = " + name,
                                      "detachable/part0/joint = 0, 0, 1", "coll/" + name + "/numspheres = 1",
                                      "coll/" + name + "/sphere0/radius = 0.1"});
    }

    std::unique_ptr<LocalKart> kart_;
};

TEST_F(KartFilesTest, DemoKartTyresAndDriverLoadAsWritten)
{
    Declare({"tyresettype0/id = dry", "tyresettype0/name = Dry", "tyresettype0/numsets = 4", "tyresettype1/id = wet",
             "tyresettype1/name = Wet", "tyresettype1/numsets = 2"});
    ASSERT_EQ(KartLoadTyres(kart_.get(), (kDemo + "tyres/tyres.cfg").c_str()), 0);
    const VehTyreSets& sets = kart_->tyres;
    EXPECT_STREQ(sets.tyresId, "demo125_tyres");
    for (int t = 0; t < 2; t++) {
        const VehTyreSetType& type = sets.types[t];
        EXPECT_EQ(type.fileIndex, t);
        ASSERT_EQ(type.tyreCount, 2);
        EXPECT_STREQ(type.tyres[0].id, t == 0 ? "kslick_f" : "kwet_f");
        EXPECT_EQ(type.tyres[1].radius, 0.14f);
        EXPECT_EQ(type.stagger.count, 0);
        for (int w = 0; w < KART_WHEELS; w++)
            EXPECT_EQ(VehWheelTyre(&type, w), w < 2 ? 0 : 1) << w;
    }
    EXPECT_TRUE(AllCfgSlotsFree());

    ASSERT_EQ(KartLoadDriver(kart_.get(), (kDemo + "driver.cfg").c_str()), 0);
    EXPECT_STREQ(kart_->driver.id, "demo125_driver");
    EXPECT_EQ(kart_->driver.mass, 75.0f);
    EXPECT_EQ(kart_->driver.inertiaBox[1], 0.75f);
}

TEST_F(KartFilesTest, TyreSectionsInAnotherOrderFillTheirOwnTypes)
{
    for (const char* id : {"a", "b"})
        WriteCfg(std::string(id) + ".cfg", TyreLines(id));
    Declare({"tyresettype0/id = dry", "tyresettype0/name = Dry", "tyresettype1/id = wet", "tyresettype1/name = Wet"});
    // Wet first with one tyre, then dry with two; the dry list ends at a tyre
    // without parameter file, and stagger keys are not the kart's.
    EXPECT_EQ(KartLoadTyres(kart_.get(), "tyres.cfg"), 1); // no file yet
    WriteCfg("tyres.cfg",
             {"id = t", "tyresettype0/id = WET", "tyresettype0/tyre0/id = a", "tyresettype0/tyre0/params = a.cfg",
              "tyresettype1/id = dry", "tyresettype1/tyre0/id = a", "tyresettype1/tyre0/params = a.cfg",
              "tyresettype1/tyre1/id = b", "tyresettype1/tyre1/params = b.cfg", "tyresettype1/tyre2/id = c",
              "tyresettype1/stagger0/tyre = 1", "tyresettype1/wheel3/tyre = -1"});
    ASSERT_EQ(KartLoadTyres(kart_.get(), "tyres.cfg"), 0);
    const VehTyreSetType& dry = kart_->tyres.types[0];
    const VehTyreSetType& wet = kart_->tyres.types[1];
    EXPECT_EQ(dry.fileIndex, 1);
    EXPECT_EQ(dry.tyreCount, 2);
    EXPECT_EQ(dry.stagger.count, 0);
    EXPECT_EQ(VehWheelTyre(&dry, 3), 0); // an empty stagger list names tyre 0
    EXPECT_EQ(wet.fileIndex, 0);
    EXPECT_EQ(wet.tyreCount, 1);
    // A wheel naming a tyre the type lacks fails the kart.
    WriteCfg("tyres.cfg", {"id = t", "tyresettype0/id = dry", "tyresettype0/tyre0/id = a",
                           "tyresettype0/tyre0/params = a.cfg", "tyresettype0/wheel2/tyre = 1"});
    EXPECT_EQ(KartLoadTyres(kart_.get(), "tyres.cfg"), 1);
    EXPECT_TRUE(AllCfgSlotsFree());
}

TEST_F(KartFilesTest, BodyPartsThatFailDropOutAlone)
{
    WritePart("front", "fbumper", "FBUMPER");
    WritePart("side", "sidepods", "other");
    WritePart("rear", "rbumper", "rbumper");
    WriteCfg("bodywork.cfg", {"type = Sprint", "id = body", "frontbumper/id = fbumper"});
    ASSERT_EQ(KartLoadBodywork(kart_.get(), "bodywork.cfg", "front.cfg", "side.cfg", "rear.cfg", &kart_->parts), 0);
    EXPECT_STREQ(kart_->bodyworkType, "Sprint");
    ASSERT_EQ(kart_->parts.count, 2);
    EXPECT_STREQ(kart_->parts.parts[0].name, "front");
    EXPECT_STREQ(kart_->parts.parts[1].name, "rear");
    // Each part rides on the chassis body of its index.
    EXPECT_EQ(kart_->parts.parts[0].parentConfigured, 0);
    EXPECT_EQ(kart_->parts.parts[1].parentConfigured, 2);
    EXPECT_EQ(kart_->parts.parts[1].mass, 2.0f);
    EXPECT_TRUE(AllCfgSlotsFree());

    // A missing part file, a missing geometry file, ids that differ or do not
    // fit: 1, both files closed.
    const std::string longId(40, 'p');
    WriteCfg("nogeom.cfg", {"id = x", "geom = none.cfg"});
    WritePart("long", longId, longId);
    for (const char* file : {"missing.cfg", "nogeom.cfg", "side.cfg", "long.cfg"}) {
        EXPECT_EQ(KartLoadBodyPart(kart_.get(), file, nullptr, 1), 1) << file;
        EXPECT_TRUE(AllCfgSlotsFree()) << file;
    }
    EXPECT_EQ(KartLoadBodyPart(kart_.get(), "front.cfg", nullptr, 0), 0);

    WriteCfg("longtype.cfg", {"type = " + longId});
    EXPECT_EQ(KartLoadBodywork(kart_.get(), "longtype.cfg", "front.cfg", "side.cfg", "rear.cfg", nullptr), 1);
    EXPECT_STREQ(kart_->bodyworkType, "");
    EXPECT_EQ(KartLoadBodywork(kart_.get(), "missing.cfg", "front.cfg", "side.cfg", "rear.cfg", nullptr), 1);
    EXPECT_TRUE(AllCfgSlotsFree());
}

TEST_F(KartFilesTest, DriverFileRefusals)
{
    WriteCfg("driver.cfg", {"id = " + std::string(32, 'd'), "mass = 70"});
    EXPECT_EQ(KartLoadDriver(kart_.get(), "driver.cfg"), 1);
    EXPECT_STREQ(kart_->driver.id, "");
    EXPECT_EQ(KartLoadDriver(kart_.get(), "missing.cfg"), 1);
    WriteCfg("driver.cfg", {"mass = 70"});
    ASSERT_EQ(KartLoadDriver(kart_.get(), "driver.cfg"), 0);
    EXPECT_STREQ(kart_->driver.id, ""); // matches only an empty definition key
    EXPECT_EQ(kart_->driver.inertiaBox[0], 0.0f);
    EXPECT_TRUE(AllCfgSlotsFree());
}

} // namespace
