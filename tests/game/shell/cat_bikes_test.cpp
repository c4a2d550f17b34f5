#include "game/shell/cat_bikes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <string>

#include "engine/bike/bike_checksum.h"
#include "engine/bike/bike_create.h"
#include "engine/physics/phys_world.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tyres.h"
#include "interface/engine_call.h"
#include "tests/engine/vehicles/hostile_files.h"
#include "tests/game/shell/catalogue_fixture.h"

namespace {

std::string BikeIni(const std::string& name, const std::string& cat, const std::string& info = "")
{
    return "[data]\ncat=" + cat + "\n[info]\nname=" + name + "\nshort_name=" + name.substr(0, 4) + "\n" + info +
           "[race]\nlength=90\n";
}

// A bike data file naming its tyre set and rider set; "" leaves one out.
std::string BikeCfg(const std::string& tyre, const std::string& rider)
{
    std::string text = "type = bike\ngeom = geom.cfg\n";
    if (!tyre.empty())
        text += "tyres\n{\n\tid = " + tyre + "\n}\n";
    if (!rider.empty())
        text += "rider\n{\n\tid = " + rider + "\n}\n";
    return text;
}

// The bike's checksums are the engine's sums of these files, each part of
// them present.
void ExpectChecksumsOf(const BikeInfo& b, const char* bikePath, const char* tyrePath, const char* riderPath)
{
    int all = 0, bike = 0, tyres = 0, rider = 0;
    ASSERT_EQ(BikeFilesChecksum(&all, &bike, &tyres, &rider, bikePath, tyrePath, riderPath), 0);
    EXPECT_EQ(b.checksumAll, all);
    EXPECT_EQ(b.checksumBike, bike);
    EXPECT_EQ(b.checksumTyres, tyres);
    EXPECT_EQ(b.checksumRider, rider);
    EXPECT_NE(bike, 0);
    EXPECT_NE(tyres, 0);
    EXPECT_NE(rider, 0);
}

// Tyres "slicks", rider sets "racer" and "rider", and the engine's bike
// services behind the fake engine.
class BikeCatalogue : public CatalogueTest {
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        FakeEnginePassThrough(EC_BIKE_READ_DATA_IDS);
        FakeEnginePassThrough(EC_BIKE_FILES_CHECKSUM);
        Put("tyres/slicks/slicks.cfg", "wheel0\n{\n\ttyre0\n\t{\n\t\tid = f\n\t\tparams = f.cfg\n\t}\n}\n");
        Put("tyres/slicks/f.cfg", "radius = 0.3\n");
        Put("rider/racer.cfg", "mass = 80\nparams = params/racer.cfg\n");
        Put("rider/params/racer.cfg", "lean = 1\n");
        Put("rider/rider.cfg", "mass = 75\n");
    }
    void TearDown() override
    {
        CatFreeBikes();
        CatFreeTyres();
        CatFreeRiderSets();
        CatalogueTest::TearDown();
    }
    void Build()
    {
        CatBuildTyres();
        CatBuildRiderSets();
        ASSERT_EQ(CatBuildBikes(), 0);
    }
    // The data file names the bike by its folder, as a session asks for it.
    void PutBike(const std::string& folder, const std::string& ini, const std::string& cfg)
    {
        Put("bikes/" + folder + "/" + folder + ".ini", ini);
        if (!cfg.empty()) {
            Put("bikes/" + folder + "/" + folder + ".cfg", "ID = " + folder + "\n" + cfg);
            Put("bikes/" + folder + "/geom.cfg", "id = g\n");
        }
    }
    static const BikeInfo& Bike(const char* folder)
    {
        int index = -1;
        EXPECT_EQ(CatFindBike(&index, folder), 0) << folder;
        return gBikes.items[index < 0 ? 0 : index];
    }
};

TEST_F(BikeCatalogue, KeepsBikesWhoseTyresAndRiderAreInstalled)
{
    PutBike("zeta", BikeIni("Zeta 1000", "superbike/Sport/x/fourth", "engine_type=V4\nmax_power=150.5\n"),
            BikeCfg("slicks", "racer"));
    Put("bikes/zeta/geom.cfg", "id = g\n");
    // No rider entry: the set named "rider".
    PutBike("alpha", BikeIni("Alpha", ""), BikeCfg("SLICKS", ""));
    PutBike("notyre", BikeIni("No tyre", "superbike"), BikeCfg("", "racer"));
    PutBike("badtyre", BikeIni("Bad tyre", "superbike"), BikeCfg("wets", "racer"));
    PutBike("badrider", BikeIni("Bad rider", "superbike"), BikeCfg("slicks", "ghost"));
    PutBike("nodata", BikeIni("No data", "superbike"), "");
    PutBike("nogeometry", BikeIni("No geometry", "superbike"), BikeCfg("slicks", "racer"));
    std::filesystem::remove("bikes/nogeometry/geom.cfg");
    PutBike("nolength", "[data]\ncat=a\n[info]\nname=N\nshort_name=N\n", BikeCfg("slicks", "racer"));
    Put("usage.ini", "[bike]\nzeta=7\nnotyre=3\n");
    Build();

    ASSERT_EQ(gBikes.count, 2);
    EXPECT_STREQ(gBikes.items[0].folder, "alpha");
    EXPECT_STREQ(gBikes.items[1].folder, "zeta");
    const BikeInfo& zeta = Bike("ZETA");
    EXPECT_EQ(zeta.categoryCount, 3);
    EXPECT_STREQ(zeta.categories[0], "superbike");
    EXPECT_STREQ(zeta.categories[1], "Sport");
    EXPECT_STREQ(zeta.categories[2], "x");
    EXPECT_STREQ(zeta.shortName, "Zeta");
    EXPECT_STREQ(zeta.engineType, "V4");
    EXPECT_FLOAT_EQ(zeta.maxPower, 150.5f);
    EXPECT_EQ(zeta.raceLength, 90);
    EXPECT_EQ(zeta.usage, 7);
    EXPECT_STREQ(zeta.garagePic, "");

    ExpectChecksumsOf(zeta, "bikes/zeta/zeta.cfg", "tyres/slicks/slicks.cfg", "rider/racer.cfg");
    int rider = 0;
    ASSERT_EQ(BikeFilesChecksum(nullptr, nullptr, nullptr, &rider, "bikes/alpha/alpha.cfg", "tyres/slicks/slicks.cfg",
                                "rider/rider.cfg"),
              0);
    EXPECT_EQ(Bike("alpha").checksumRider, rider);

    // The category list: distinct, sorted; the fourth item is in none.
    ASSERT_EQ(gBikeCategories.count, 3);
    EXPECT_STREQ(gBikeCategories.items[0].name, "Sport");
    EXPECT_STREQ(gBikeCategories.items[1].name, "superbike");
    EXPECT_STREQ(gBikeCategories.items[2].name, "x");
    EXPECT_NE(gBikeOrder, nullptr);
    EXPECT_NE(gBikeCategoryPick, nullptr);

    // Counters go back at free; a count of 0 leaves the file's key.
    gBikes.items[0].usage = 0;
    gBikes.items[1].usage = 8;
    CatFreeBikes();
    int count = 0;
    EngIniReadInt("usage.ini", "bike", "zeta", &count);
    EXPECT_EQ(count, 8);
    EngIniReadInt("usage.ini", "bike", "notyre", &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(gBikes.count, 0);
}

// A bike the engine would not build, for any cause, is left out by name,
// where it had been listed and the session then ran without a bike: the
// catalogue asks the engine to build it as a session does, by its folder's
// name, and loads the entries remote riders are made of.
TEST_F(BikeCatalogue, LeavesOutBikesTheEngineRefusesByName)
{
    struct Case {
        const char* folder;
        const char* cfg; // before the tyre and rider lines; "" names the folder
        const char* tyre;
        const char* line; // what its log line says; null: kept
    };
    const Case cases[] = {
        {"good", "", "slicks", nullptr},
        // The session's create refuses (a chassis mass of -1, say).
        {"massneg", "", "slicks",
         "Bike \"massneg\" left out: the engine cannot build it from bikes/massneg/massneg.cfg"},
        // A copied folder keeping the original's ID, or a file naming none.
        {"democopy", "ID = good\n", "slicks",
         "Bike \"democopy\" left out: its data file bikes/democopy/democopy.cfg names the bike \"ID = good\", not its "
         "folder \"democopy\""},
        {"noid", "ID =\n", "slicks",
         "Bike \"noid\" left out: its data file bikes/noid/noid.cfg names the bike \"ID = \""},
        // Built, but its entries for remote riders are refused.
        {"hostile", "", "slicks", "Bike \"hostile\" left out: the engine refused bikes/hostile/hostile.cfg"},
        {"wetonly", "", "wets", "Bike \"wetonly\" left out: the engine refused bikes/wetonly/wetonly.cfg"},
    };
    Put("tyres/wets/wets.cfg", "id = wets\n");
    for (const Case& c : cases) {
        PutBike(c.folder, BikeIni(c.folder, ""), BikeCfg(c.tyre, "racer"));
        if (c.cfg[0])
            Put(std::string("bikes/") + c.folder + "/" + c.folder + ".cfg", c.cfg + BikeCfg(c.tyre, "racer"));
    }
    static std::string logged;
    logged.clear();
    FakeEngineSetHandler(EC_BIKE_CREATE, [](const FakeCall* call) {
        *static_cast<int*>(const_cast<void*>(call->slots[0].p)) = 9;
        return std::strstr(static_cast<const char*>(call->slots[2].p), "massneg") ? 1 : 0;
    });
    FakeEngineSetHandler(EC_BIKE_INFO_LOAD, [](const FakeCall* call) {
        *static_cast<int*>(const_cast<void*>(call->slots[0].p)) = 7;
        return std::strstr(static_cast<const char*>(call->slots[1].p), "hostile") ? 1 : 0;
    });
    FakeEngineSetHandler(EC_BIKE_TYRE_SET_LOAD, [](const FakeCall* call) {
        return std::strstr(static_cast<const char*>(call->slots[1].p), "wets") ? 1 : 0;
    });
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* call) {
        logged += static_cast<const char*>(call->slots[0].p);
        logged += "\n";
        return 0;
    });
    FakeEngineKeepSlot(EC_BIKE_CREATE, 2, -1);
    FakeEngineKeepSlot(EC_BIKE_CREATE, 4, -1);
    Build();

    // Those the engine refused are known as unbuilt, for the online checks
    // to name; the one whose ID is not its folder's is no such bike.
    for (const char* unbuilt : {"massneg", "Hostile", "wetonly"})
        EXPECT_EQ(CatFindUnbuiltBike(unbuilt), 0) << unbuilt;
    for (const char* other : {"good", "democopy", "noid", "nosuch"})
        EXPECT_EQ(CatFindUnbuiltBike(other), 1) << other;
    for (const Case& c : cases) {
        int index = -1;
        EXPECT_EQ(CatFindBike(&index, c.folder), c.line ? 1 : 0) << c.folder;
        if (c.line) {
            EXPECT_NE(logged.find(c.line), std::string::npos) << c.line << "\n" << logged;
        } else {
            EXPECT_EQ(logged.find(std::string("\"") + c.folder + "\""), std::string::npos) << logged;
        }
    }
    // The build asked for the bike by its folder's name, and gave back what
    // it built and loaded.
    ASSERT_EQ(FakeEngineCountOf(EC_BIKE_CREATE), 4);
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* call = FakeEngineGetCall(i);
        if (call->opcode != EC_BIKE_CREATE)
            continue;
        const std::string asked = static_cast<const char*>(call->slots[4].p);
        EXPECT_NE(std::string(static_cast<const char*>(call->slots[2].p)).find("/" + asked + ".cfg"), std::string::npos)
            << asked;
    }
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_DESTROY), 3);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_INFO_FREE), 3);
}

// The engine's own verdict on copies of the demo bike a rider would make: one
// with a chassis mass of -1, one keeping the demo bike's ID, one with a
// geometry point beyond its bound. Each is left out by name, and the
// engine's line before names the file, key and value; the demo bike stays.
TEST_F(BikeCatalogue, CopiesOfTheDemoBikeTheEngineRefusesAreLeftOutByName)
{
    const std::string data = MORVALE_SOURCE_DIR "/data/";
    for (const char* f : {"tyres/demo_slicks", "rider"}) {
        std::filesystem::create_directories(f);
        std::filesystem::copy(
            data + f, f, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    struct Case {
        const char* folder;
        const char* file; // below the copy; null: none changed
        const char* key;
        const char* value;
        const char* engineLine; // null: the catalogue names it alone
        const char* line;
    };
    const Case cases[] = {
        {"demo1000", nullptr, nullptr, nullptr, nullptr, nullptr},
        {"massneg", "massneg.cfg", "Chassis/Mass", "-1",
         "bikes/massneg/massneg.cfg: Chassis/Mass = -1: ", "Bike \"massneg\" left out: the engine cannot build it"},
        {"upper", "geometry.cfg", "front_upper", "-99, -99, -99",
         "bikes/upper/geometry.cfg: front_upper = -99, -99, -99: ",
         "Bike \"upper\" left out: the engine cannot build it"},
        // Bikes that could never move, and a value no reader takes as a
        // number: named as the file writes them.
        {"inert", "inert.cfg", "engine/inertia", "0",
         "bikes/inert/inert.cfg: engine/inertia = 0: ", "Bike \"inert\" left out: the engine cannot build it"},
        {"nocurve", "engine_full.cfg", "torque/numpoints", "0", "bikes/nocurve/engine_full.cfg: torque/numpoints = 0: ",
         "Bike \"nocurve\" left out: the engine cannot build it"},
        {"massnan", "massnan.cfg", "Chassis/Mass", "nan",
         "bikes/massnan/massnan.cfg: Chassis/Mass = nan: ", "Bike \"massnan\" left out: the engine cannot build it"},
        {"democopy", nullptr, nullptr, nullptr, nullptr,
         "Bike \"democopy\" left out: its data file bikes/democopy/democopy.cfg names the bike \"ID = demo1000\", "
         "not its folder \"democopy\""},
    };
    for (const Case& c : cases) {
        const std::string folder = std::string("bikes/") + c.folder + "/";
        std::filesystem::create_directories(folder);
        std::filesystem::copy(data + "bikes/demo1000", folder, std::filesystem::copy_options::recursive);
        if (std::string(c.folder) != "demo1000") {
            std::filesystem::rename(folder + "demo1000.cfg", folder + c.folder + ".cfg");
            std::filesystem::rename(folder + "demo1000.ini", folder + c.folder + ".ini");
            if (std::string(c.folder) != "democopy")
                HostileSetValue(folder + c.folder + ".cfg", "ID", c.folder);
        }
        if (c.file)
            HostileSetValue(folder + c.file, c.key, c.value);
    }
    for (int op : {EC_BIKE_READ_DATA_IDS, EC_BIKE_FILES_CHECKSUM, EC_BIKE_CREATE, EC_BIKE_DESTROY, EC_BIKE_INFO_LOAD,
                   EC_BIKE_INFO_FREE, EC_BIKE_TYRE_SET_LOAD, EC_BIKE_TYRE_SET_FREE})
        FakeEnginePassThrough(op);
    static std::string logged;
    logged.clear();
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* call) {
        logged += static_cast<const char*>(call->slots[0].p);
        logged += "\n";
        return 0;
    });
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    BikeRegisterModel();
    testing::internal::CaptureStderr();
    Build();
    const std::string engine = testing::internal::GetCapturedStderr();
    PhyShutdown();

    ASSERT_EQ(gBikes.count, 1) << logged << engine;
    EXPECT_STREQ(gBikes.items[0].folder, "demo1000");
    for (const Case& c : cases) {
        if (c.line) {
            EXPECT_NE(logged.find(c.line), std::string::npos) << c.line << "\n" << logged;
        }
        if (c.engineLine) {
            // Once: the catalogue's build is the only one a bike left out meets.
            const size_t at = engine.find(c.engineLine);
            EXPECT_NE(at, std::string::npos) << c.engineLine << "\n" << engine;
            EXPECT_EQ(engine.find(c.engineLine, at + 1), std::string::npos) << c.engineLine << "\n" << engine;
        }
    }
}

TEST_F(BikeCatalogue, CategoryTests)
{
    PutBike("sbk", BikeIni("Superbike", "superbike/sport"), BikeCfg("slicks", "racer"));
    PutBike("free", BikeIni("Free", ""), BikeCfg("slicks", "racer"));
    PutBike("empty", BikeIni("Empty category", "/classic"), BikeCfg("slicks", "racer"));
    PutBike("long", BikeIni("Long", std::string(32, 'c') + "/touring/"), BikeCfg("slicks", "racer"));
    Build();
    ASSERT_EQ(gBikes.count, 4);
    int sbk = -1, free = -1, empty = -1, longCat = -1;
    CatFindBike(&sbk, "sbk");
    CatFindBike(&free, "free");
    CatFindBike(&empty, "empty");
    CatFindBike(&longCat, "long");

    EXPECT_STREQ(CatBikeCategoriesText(sbk), "superbike/sport");
    EXPECT_STREQ(CatBikeCategoriesText(free), "");
    EXPECT_STREQ(CatBikeCategoriesText(empty), "/classic");
    // An item too long for a category names none; a trailing '/' adds none.
    EXPECT_STREQ(CatBikeCategoriesText(longCat), "touring");

    struct Case {
        int bike;
        const char* categories;
        const char* bikes;
        int inList;
        int matches;
    };
    const Case cases[] = {
        {sbk, "", "", 0, 0},           {free, "", "", 0, 0},           {free, "", "sbk", 0, 1},
        {sbk, "", "other/SBK", 0, 0},  {sbk, "SPORT", "", 0, 0},       {free, "sport", "", 1, 1},
        {free, "sport", "free", 1, 0}, {sbk, "classic", "free", 1, 1}, {empty, "classic", "", 0, 0},
        {empty, "a//b", "", 0, 0},     {sbk, "a//b", "", 1, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CatBikeInCategoryList(c.bike, c.categories), c.inList) << c.bike << " " << c.categories;
        EXPECT_EQ(CatBikeMatches(c.bike, c.categories, c.bikes), c.matches)
            << c.bike << " " << c.categories << " " << c.bikes;
    }

    EXPECT_EQ(CatAnyBikeMatches("", ""), 0);
    EXPECT_EQ(CatAnyBikeMatches("touring", ""), 0);
    EXPECT_EQ(CatAnyBikeMatches("moto3", "other"), 1);
    EXPECT_EQ(CatAnyBikeMatches("", "FREE"), 0);

    char text[CAT_NAME_SIZE] = "x";
    EXPECT_EQ(CatGetBikeFirstCategory("SBK", text), 0);
    EXPECT_STREQ(text, "superbike");
    EXPECT_EQ(CatGetBikeFirstCategory("free", text), 0);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "x");
    EXPECT_EQ(CatGetBikeFirstCategory("ghost", text), 1);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(CatBikeNameInCategoryList("sbk", "sport"), 0);
    EXPECT_EQ(CatBikeNameInCategoryList("ghost", ""), 1);
    EXPECT_EQ(CatBikeNameMatches("free", "", ""), 0);
    EXPECT_EQ(CatBikeNameMatches("ghost", "", ""), 1);
}

TEST_F(BikeCatalogue, ModsRootReplacesTheBikeWithItsOwnFiles)
{
    PutBike("b", BikeIni("Data bike", "superbike"), BikeCfg("slicks", "racer"));
    UseMods();
    Put("mods/bikes/B/B.ini", BikeIni("Mod bike", "supersport"));
    Put("mods/bikes/B/B.cfg", "ID = b\n" + BikeCfg("slicks", "racer") + "; changed\n");
    Put("mods/bikes/B/geom.cfg", "id = g\n");
    // Packed in the data root: counts like a plain folder.
    PutArchive("bikes/p.pkz", {{"p/p.ini", BikeIni("Packed", "superbike")},
                               {"p/p.cfg", "ID = P\n" + BikeCfg("slicks", "racer")},
                               {"p/geom.cfg", "id = g\n"}});
    Build();
    ASSERT_EQ(gBikes.count, 2);
    const BikeInfo& b = Bike("b");
    EXPECT_STREQ(b.name, "Mod bike");
    EXPECT_EQ(std::string(b.root), gGameFolders.modsDir);
    int bike = 0;
    ASSERT_EQ(BikeFilesChecksum(nullptr, &bike, nullptr, nullptr,
                                (std::string(gGameFolders.modsDir) + "bikes/B/B.cfg").c_str(), nullptr, nullptr),
              0);
    EXPECT_EQ(b.checksumBike, bike);
    EXPECT_STREQ(Bike("p").root, "");
    ASSERT_EQ(gBikeCategories.count, 2);
}

TEST_F(ContentTreeTest, TheDemoBikeIsCatalogued)
{
    EnterShippedContent();
    FakeEnginePassThrough(EC_BIKE_READ_DATA_IDS);
    FakeEnginePassThrough(EC_BIKE_FILES_CHECKSUM);
    CatBuildTyres();
    CatBuildRiderSets();
    CatBuildBikes();
    int index = -1;
    ASSERT_EQ(CatFindBike(&index, "demo1000"), 0);
    const BikeInfo& demo = gBikes.items[index];
    EXPECT_STREQ(demo.name, "Morvale Demo 1000");
    EXPECT_STREQ(CatBikeCategoriesText(index), "Superbike");
    EXPECT_EQ(demo.raceLength, 90);
    ExpectChecksumsOf(demo, "bikes/demo1000/demo1000.cfg", "tyres/demo_slicks/demo_slicks.cfg", "rider/racer.cfg");
    CatFreeBikes();
    CatFreeRiderSets();
    CatFreeTyres();
}

} // namespace
