// The kart files checksum: group sums over the demo kart against Fletcher-16
// values taken here from the files' bytes, and the walk's edges on a small
// family (null outputs, a parameter file named twice, missing files).
#include "engine/vehicles/kart/kart_checksum.h"
#include "engine/core/checksum.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

int FileSum(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string s = bytes.str();
    return SumFletcher16(s.data(), static_cast<int>(s.size()));
}

int FilesSum(const std::string& folder, std::initializer_list<const char*> names)
{
    int sum = 0;
    for (const char* name : names)
        sum += FileSum(folder + name);
    return sum;
}

struct Sums {
    int kart = -1, def = -1, chassis = -1, engine = -1, tyres = -1, driver = -1;
    int body = -1, bodywork = -1, front = -1, pods = -1, rear = -1;
};

// Every output given; the files relative to folder.
Sums Checksum(const std::string& f, const char* def = "demo125.cfg", const char* tyres = "tyres/tyres.cfg")
{
    Sums s;
    auto p = [&](const char* name) { return f + name; };
    EXPECT_EQ(KartFilesChecksum(&s.kart, &s.def, &s.chassis, &s.engine, &s.tyres, &s.driver, &s.body, &s.bodywork,
                                &s.front, &s.pods, &s.rear, p(def).c_str(), p("bodywork.cfg").c_str(),
                                p("chassis.cfg").c_str(), p("engine.cfg").c_str(), p(tyres).c_str(),
                                p("driver.cfg").c_str(), p("fbumper.cfg").c_str(), p("sidepods.cfg").c_str(),
                                p("rbumper.cfg").c_str()),
              0);
    return s;
}

TEST(KartChecksumTest, DemoKartGroupsEqualTheFilesSums)
{
    const std::string& d = kDemoKart;
    const Sums s = Checksum(d);
    EXPECT_EQ(s.def, FileSum(d + "demo125.cfg"));
    EXPECT_EQ(s.chassis, FilesSum(d, {"chassis.cfg", "chassis_geom.cfg"}));
    EXPECT_EQ(s.engine, FilesSum(d, {"engine.cfg", "engine_curves.cfg"}));
    EXPECT_EQ(s.tyres, FilesSum(d + "tyres/",
                                {"tyres.cfg", "slick_front.cfg", "slick_rear.cfg", "wet_front.cfg", "wet_rear.cfg"}));
    EXPECT_EQ(s.driver, FileSum(d + "driver.cfg"));
    EXPECT_EQ(s.kart, s.def + s.chassis + s.engine + s.tyres + s.driver);
    EXPECT_EQ(s.bodywork, FileSum(d + "bodywork.cfg"));
    EXPECT_EQ(s.front, FilesSum(d, {"fbumper.cfg", "fbumper_geom.cfg"}));
    EXPECT_EQ(s.pods, FilesSum(d, {"sidepods.cfg", "sidepods_geom.cfg"}));
    EXPECT_EQ(s.rear, FilesSum(d, {"rbumper.cfg", "rbumper_geom.cfg"}));
    EXPECT_EQ(s.body, s.bodywork + s.front + s.pods + s.rear);
    EXPECT_GT(s.kart, 0);
}

TEST(KartChecksumTest, NullTotalsSkipTheirGroups)
{
    const std::string def = kDemoKart + "demo125.cfg", body = kDemoKart + "bodywork.cfg";
    int kart = -1, defSum = -1, bodyTotal = -1, bodySum = -1;
    // No kart total: the kart outputs stay as they were.
    EXPECT_EQ(KartFilesChecksum(nullptr, &defSum, nullptr, nullptr, nullptr, nullptr, &bodyTotal, &bodySum, nullptr,
                                nullptr, nullptr, def.c_str(), body.c_str(), nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr),
              0);
    EXPECT_EQ(defSum, -1);
    EXPECT_EQ(bodySum, FileSum(body));
    EXPECT_EQ(bodyTotal, bodySum);
    // No bodywork file: the bodywork outputs stay; the kart group runs on
    // with its null sums skipped.
    bodyTotal = bodySum = -1;
    EXPECT_EQ(KartFilesChecksum(&kart, nullptr, nullptr, nullptr, nullptr, nullptr, &bodyTotal, &bodySum, nullptr,
                                nullptr, nullptr, def.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr),
              0);
    EXPECT_EQ(kart, FileSum(def));
    EXPECT_EQ(bodyTotal, -1);
    EXPECT_EQ(bodySum, -1);
}

class KartChecksumFilesTest : public KartFileTest {};

TEST_F(KartChecksumFilesTest, NamedTwiceCountsTwiceAndMissingFilesAddNothing)
{
    Write("def.cfg", "id = k\n");
    Write("p.cfg", "radius = 0.13\n");
    Write("q.cfg", "radius = 0.14\n");
    // p.cfg named twice in the first type; the second type's tyre1 has no
    // params, so its tyre2 is never reached; type 2 has no id, so type 3
    // is never reached.
    WriteCfg("tyres.cfg",
             {"tyresettype0/id = dry", "tyresettype0/tyre0/id = a", "tyresettype0/tyre0/params = p.cfg",
              "tyresettype0/tyre1/id = b", "tyresettype0/tyre1/params = ./sub/../p.cfg", "tyresettype1/id = wet",
              "tyresettype1/tyre0/id = c", "tyresettype1/tyre0/params = gone.cfg", "tyresettype1/tyre1/id = d",
              "tyresettype1/tyre2/id = e", "tyresettype1/tyre2/params = q.cfg", "tyresettype3/id = x",
              "tyresettype3/tyre0/id = f", "tyresettype3/tyre0/params = q.cfg"});
    // An empty geom names no file; the engine's curves file is missing.
    Write("chassis.cfg", "geom =\n");
    Write("engine.cfg", "engine/curves = none.cfg\n");
    const Sums s = Checksum("", "def.cfg", "tyres.cfg");
    EXPECT_EQ(s.tyres, FileSum("tyres.cfg") + 2 * FileSum("p.cfg"));
    EXPECT_EQ(s.chassis, FileSum("chassis.cfg"));
    EXPECT_EQ(s.engine, FileSum("engine.cfg"));
    EXPECT_EQ(s.driver, 0);
    EXPECT_EQ(s.kart, s.def + s.chassis + s.engine + s.tyres);
    EXPECT_EQ(s.body, 0);
    EXPECT_EQ(s.front, 0);
}

} // namespace
