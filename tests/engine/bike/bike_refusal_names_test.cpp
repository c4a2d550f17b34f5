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
    const char* value;
    const char* expectedId;
    bool built;
    const char* named; // the file (below the copy) and what the line says of it
    const char* says;
};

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
    // Refused by the bounds as the files are read: the key as the reader
    // asked for it, the value as it read it.
    {"bikes/demo1000/geometry.cfg", "front_upper", "-99, -99, -99", "demo1000", false, "bikes/demo1000/geometry.cfg",
     "front_upper = -99"},
    {"bikes/demo1000/demo1000.cfg", "Chassis/FrontLatStiffness", "2e7", "demo1000", false,
     "bikes/demo1000/demo1000.cfg", "Chassis/FrontLatStiffness = 2e+07"},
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
    {nullptr, nullptr, nullptr, "democopy", false, "bikes/demo1000/demo1000.cfg", "ID = demo1000"},
    // A rider beyond the bounds is set aside, named, and the bike rides with
    // the default rider.
    {"rider/racer.cfg", "mass", "2e6", "demo1000", true, "rider/racer.cfg", "mass = 2e+06"},
};

TEST(BikeRefusalNames, EachRefusalNamesItsFileKeyAndValue)
{
    for (const RefusalCase& c : kCases) {
        char tmpl[] = "/tmp/morvale_refusal_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const std::string root = std::string(tmpl) + "/";
        for (const char* f : {"bikes/demo1000", "tyres/demo_slicks", "rider"}) {
            std::filesystem::create_directories(root + f);
            std::filesystem::copy(std::string(MORVALE_SOURCE_DIR "/data/") + f, root + f,
                                  std::filesystem::copy_options::recursive);
        }
        if (c.file)
            HostileSetValue(root + c.file, c.key, c.value);
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        BikeRegisterModel();
        int id = 0;
        testing::internal::CaptureStderr();
        const int refused = BikeCreate(&id, 1, (root + "bikes/demo1000/demo1000.cfg").c_str(),
                                       (root + "tyres/demo_slicks/demo_slicks.cfg").c_str(), c.expectedId,
                                       (root + "rider/racer.cfg").c_str(), 1, 0, 1);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(refused, c.built ? 0 : 1) << c.says;
        EXPECT_NE(log.find(root + c.named + ": " + c.says + ":"), std::string::npos) << c.says << "\n" << log;
        PhyShutdown();
        std::filesystem::remove_all(root);
    }
}

} // namespace
