// A bike the engine refuses is named in the log with the file, the key and
// the value that refused it, so that whoever made it can mend it.
#include "engine/bike/bike_create.h"
#include "engine/physics/phys_world.h"
#include "tests/engine/vehicles/hostile_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct RefusalCase {
    const char* file; // below the copied folders; null: none changed
    const char* key;
    std::string value;
    const char* expectedId;
    bool built;
    const char* named; // the file (below the copy) and what the line says of it
    std::string says;
};

// The first 64 characters of a long value, and the mark that it was cut.
std::string Cut(const std::string& value)
{
    return value.substr(0, 64) + "... (cut)";
}

const std::string kLongInertia = "0, 0, 0" + std::string(200, ' ') + ", 1";

const RefusalCase kCases[] = {
    // Refused by the create itself: bodies the dynamics library cannot take.
    {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", "-1", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Chassis/Mass = -1"},
    {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", "0", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Chassis/Mass = 0"},
    {"bikes/demo1000/demo1000.cfg", "Chassis/Inertia", "0, 0, 0", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Chassis/Inertia = 0, 0, 0"},
    {"bikes/demo1000/demo1000.cfg", "Front_Suspension/Mass", "0", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Front_Suspension/Mass = 0"},
    {"tyres/demo_slicks/front.cfg", "Fz0", "0", "demo1000", false, "tyres/demo_slicks/front.cfg", "Fz0 = 0"},
    {"tyres/demo_slicks/rear.cfg", "Radius", "0", "demo1000", false, "tyres/demo_slicks/rear.cfg", "Radius = 0"},
    // Values no reader takes as a number: each named as the file writes it,
    // not as the number it was read as (0 or the largest float).
    {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", "nan", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Chassis/Mass = nan"},
    {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", "inf", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Chassis/Mass = inf"},
    {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", "0x1p30", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Chassis/Mass = 0x1p30"},
    {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", "1e400", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Chassis/Mass = 1e400"},
    {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", kHostileDigits, "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Chassis/Mass = " + Cut(kHostileDigits)},
    {"bikes/demo1000/demo1000.cfg", "Chassis/Inertia", kLongInertia, "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Chassis/Inertia = " + Cut(kLongInertia)},
    // Refused by the bounds as the files are read: the key as the reader
    // asked for it, the value as the file writes it.
    {"bikes/demo1000/geometry.cfg", "front_upper", "-99, -99, -99", "demo1000", false, "bikes/demo1000/geometry.cfg",
     "front_upper = -99, -99, -99"},
    {"bikes/demo1000/demo1000.cfg", "Chassis/FrontLatStiffness", "2e7", "demo1000", false,
     "bikes/demo1000/demo1000.cfg", "Chassis/FrontLatStiffness = 2e7"},
    // A bike that could never move: an engine without inertia or torque, a
    // sprocket without teeth, a driveline passing on nothing or more than
    // all, a rider no body can be.
    {"bikes/demo1000/demo1000.cfg", "engine/inertia", "0", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "engine/inertia = 0"},
    {"bikes/demo1000/demo1000.cfg", "engine/inertia", "-1", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "engine/inertia = -1"},
    {"bikes/demo1000/engine_full.cfg", "torque/numpoints", "0", "demo1000", false, "bikes/demo1000/engine_full.cfg",
     "torque/numpoints = 0"},
    {"bikes/demo1000/demo1000.cfg", "Driveline/RSprocket/gear2", "0", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Driveline/RSprocket/gear2 = 0"},
    {"bikes/demo1000/demo1000.cfg", "Driveline/Efficiency", "-99", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Driveline/Efficiency = -99"},
    {"bikes/demo1000/demo1000.cfg", "Driveline/Efficiency", "2", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "Driveline/Efficiency = 2"},
    {"rider/racer.cfg", "mass", "0", "demo1000", false, "rider/racer.cfg", "mass = 0"},
    {"rider/racer.cfg", "mass", "-78", "demo1000", false, "rider/racer.cfg", "mass = -78"},
    // Refused by the reader for a list index or a count: the whole key, which
    // tells apart the alike keys of the two wheels or of the collision sets.
    {"bikes/demo1000/demo1000.cfg", "wheel1/brake/discsetting", "3", "demo1000", false, "bikes/demo1000/demo1000.cfg",
     "wheel1/brake/discsetting = 3"},
    {"bikes/demo1000/geometry.cfg", "coll/rsusp/numboxes", "11", "demo1000", false, "bikes/demo1000/geometry.cfg",
     "coll/rsusp/numboxes = 11"},
    {"bikes/demo1000/geometry.cfg", "coll/steer/box0/size", "0.1, -0.1, 0.1", "demo1000", false,
     "bikes/demo1000/geometry.cfg", "coll/steer/box0/size = 0.1, -0.1, 0.1"},
    {"bikes/demo1000/engine_full.cfg", "torque/numpoints", "1001", "demo1000", false, "bikes/demo1000/engine_full.cfg",
     "torque/numpoints = 1001"},
    // A copied folder keeping the original's ID, asked for by its own name.
    {nullptr, nullptr, "", "democopy", false, "bikes/demo1000/demo1000.cfg", "ID = demo1000"},
    // A rider beyond the bounds is set aside, named, and the bike rides with
    // the default rider.
    {"rider/racer.cfg", "mass", "2e6", "demo1000", true, "rider/racer.cfg", "mass = 2e6"},
};

// A copy of the demo bike's folders with one value changed (none when file
// is null); its root, ending in '/'.
std::string CopyDemoBike(const char* file, const char* key, const std::string& value)
{
    char tmpl[] = "/tmp/morvale_refusal_XXXXXX";
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    const std::string root = std::string(tmpl) + "/";
    for (const char* f : {"bikes/demo1000", "tyres/demo_slicks", "rider"}) {
        std::filesystem::create_directories(root + f);
        std::filesystem::copy(std::string(MORVALE_SOURCE_DIR "/data/") + f, root + f,
                              std::filesystem::copy_options::recursive);
    }
    if (file)
        HostileSetValue(root + file, key, value);
    return root;
}

// Builds the copy at root (the rider file as riderPath spells it below the
// root): BikeCreate's status, the log in *log.
int CreateDemoBike(const std::string& root, const char* expectedId, const char* riderPath, std::string* log)
{
    int id = 0;
    testing::internal::CaptureStderr();
    const int status = BikeCreate(&id, 1, (root + "bikes/demo1000/demo1000.cfg").c_str(),
                                  (root + "tyres/demo_slicks/demo_slicks.cfg").c_str(), expectedId,
                                  (root + riderPath).c_str(), 1, 0, 1);
    *log = testing::internal::GetCapturedStderr();
    return status;
}

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

TEST(BikeRefusalNames, EachRefusalNamesItsFileKeyAndValue)
{
    for (const RefusalCase& c : kCases) {
        const std::string root = CopyDemoBike(c.file, c.key, c.value);
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        BikeRegisterModel();
        std::string log;
        const int refused = CreateDemoBike(root, c.expectedId, "rider/racer.cfg", &log);
        EXPECT_EQ(refused, c.built ? 0 : 1) << c.says;
        EXPECT_NE(log.find(root + c.named + ": " + c.says + ":"), std::string::npos) << c.says << "\n" << log;
        PhyShutdown();
        std::filesystem::remove_all(root);
    }
}

// A value the reader reads only in part is refused as such, not for the
// number it read (a mass of 0 from "0x1p30"), and shown with its control
// characters escaped: the line goes to the terminal as it is. A rider file
// holding one is set aside as for a number beyond its bound.
TEST(BikeRefusalNames, ANumberReadInPartIsRefusedAsSuchAndShownEscaped)
{
    const struct {
        const char* file;
        const char* key;
        const char* value;
        bool built;
        const char* shown;
    } cases[] = {
        {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", "0x1p30", false, "0x1p30"},
        {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", "12abc", false, "12abc"},
        {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", "nan", false, "nan"},
        {"bikes/demo1000/demo1000.cfg", "Chassis/Inertia", "17.6, 16.0x, 5.4", false, "17.6, 16.0x, 5.4"},
        {"bikes/demo1000/demo1000.cfg", "engine/inertia", "0x1", false, "0x1"},
        {"bikes/demo1000/engine_full.cfg", "torque/numpoints", "15.5", false, "15.5"},
        {"bikes/demo1000/demo1000.cfg", "Chassis/Mass", "2\x1b[2J\t0", false, "2\\x1b[2J\\t0"},
        {"rider/racer.cfg", "mass", "0x4e", true, "0x4e"},
    };
    for (const auto& c : cases) {
        const std::string root = CopyDemoBike(c.file, c.key, c.value);
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        BikeRegisterModel();
        std::string log;
        EXPECT_EQ(CreateDemoBike(root, "demo1000", "rider/racer.cfg", &log), c.built ? 0 : 1) << c.shown;
        const std::string line = root + c.file + ": " + c.key + " = " + c.shown +
                                 ": not a number this reader reads whole; the file is refused\n";
        EXPECT_EQ(CountOf(log, line), 1u) << c.shown << "\n" << log;
        EXPECT_EQ(log.find("must be above 0"), std::string::npos) << log;
        EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
        PhyShutdown();
        std::filesystem::remove_all(root);
    }
    // A list that ends in a comma, as shared files often do, reads its empty
    // piece as 0, as before: the bike is built and nothing is named.
    const std::string root =
        CopyDemoBike("bikes/demo1000/demo1000.cfg", "engine/Clutch/PressurePlate/Range", ", 0.001, 0.004,");
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    BikeRegisterModel();
    std::string log;
    EXPECT_EQ(CreateDemoBike(root, "demo1000", "rider/racer.cfg", &log), 0) << log;
    EXPECT_EQ(log.find("reads whole"), std::string::npos) << log;
    PhyShutdown();
    std::filesystem::remove_all(root);
}

// Each refusal met is named where it is met: a second build of a refused
// bike (a second scan, a second join) names it again. A rider file set
// aside is named once a run, whichever way a caller spells its path.
TEST(BikeRefusalNames, RefusalsAreNamedEachTimeARiderSetAsideOnce)
{
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    BikeRegisterModel();
    const std::string refused = CopyDemoBike("bikes/demo1000/demo1000.cfg", "Chassis/Mass", "-1");
    std::string first, second;
    EXPECT_EQ(CreateDemoBike(refused, "demo1000", "rider/racer.cfg", &first), 1);
    EXPECT_EQ(CreateDemoBike(refused, "demo1000", "rider/racer.cfg", &second), 1);
    const std::string line = refused + "bikes/demo1000/demo1000.cfg: Chassis/Mass = -1: ";
    EXPECT_EQ(CountOf(first, line), 1u) << first;
    EXPECT_EQ(CountOf(second, line), 1u) << second;

    const std::string heavy = CopyDemoBike("rider/racer.cfg", "mass", "1e30");
    std::string log;
    for (const char* rider : {"rider/racer.cfg", "rider\\racer.cfg", "RIDER\\racer.cfg", "rider/racer.cfg"}) {
        std::string one;
        EXPECT_EQ(CreateDemoBike(heavy, "demo1000", rider, &one), 0) << rider;
        log += one;
    }
    EXPECT_EQ(CountOf(log, "mass = 1e30: beyond"), 1u) << log;
    EXPECT_EQ(CountOf(log, "racer.cfg: the rider file is set aside"), 1u) << log;
    EXPECT_NE(log.find(heavy + "rider/racer.cfg: the rider file is set aside"), std::string::npos) << log;
    PhyShutdown();
    std::filesystem::remove_all(refused);
    std::filesystem::remove_all(heavy);
}

} // namespace
