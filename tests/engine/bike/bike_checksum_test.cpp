// The bike services that read a data file without loading the bike: the
// tyre and rider ids it names, and the file checksums of the bike, its tyres
// and its rider, plain and packed.
#include "engine/bike/bike_checksum.h"
#include "engine/bike/bike_standalone.h"
#include "engine/core/checksum.h"
#include "tests/engine/core/zip_fixture.h"
#include "tests/engine/physics/cfg_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>

namespace {

int Sum(const std::string& bytes)
{
    return SumFletcher16(bytes.data(), static_cast<int>(bytes.size()));
}

// A bike "b" with six engine mappings (the sixth must not count), a tyre set
// "t" with two front tyres and one rear, a rider set "r" with parameters.
class BikeFilesTest : public CfgFolderTest {
protected:
    std::map<std::string, std::string> files = {
        {"bikes/b/b.cfg",
         CfgText({"type = bike", "geom = geom.cfg", "tyres/id = t", "rider/id = r", "engine/mapping0/id = m0",
                  "engine/mapping0/curves = c0.cfg", "engine/mapping1/id = m1", "engine/mapping1/curves = c1.cfg",
                  "engine/mapping2/id = m2", "engine/mapping2/curves = c2.cfg", "engine/mapping3/id = m3",
                  "engine/mapping3/curves = c3.cfg", "engine/mapping4/id = m4", "engine/mapping4/curves = c4.cfg",
                  "engine/mapping5/id = m5", "engine/mapping5/curves = c5.cfg"})},
        {"bikes/b/geom.cfg", "id = g\n"},
        {"bikes/b/c0.cfg", "id = m0\nx = 0\n"},
        {"bikes/b/c1.cfg", "id = m1\nx = 1\n"},
        {"bikes/b/c2.cfg", "id = m2\nx = 2\n"},
        {"bikes/b/c3.cfg", "id = m3\nx = 3\n"},
        {"bikes/b/c4.cfg", "id = m4\nx = 4\n"},
        {"bikes/b/c5.cfg", "id = m5\nx = 5\n"},
        {"tyres/t/t.cfg",
         CfgText({"id = t", "wheel0/tyre0/id = f1", "wheel0/tyre0/params = f1.cfg", "wheel0/tyre1/id = f2",
                  "wheel0/tyre1/params = f2.cfg", "wheel1/tyre0/id = r1", "wheel1/tyre0/params = r1.cfg"})},
        {"tyres/t/f1.cfg", "radius = 0.30\n"},
        {"tyres/t/f2.cfg", "radius = 0.31\n"},
        {"tyres/t/r1.cfg", "radius = 0.32\n"},
        {"rider/r.cfg", "mass = 80\nparams = params/r.cfg\n"},
        {"rider/params/r.cfg", "lean = 1\n"},
    };

    void WritePlain()
    {
        for (const char* folder : {"bikes", "bikes/b", "tyres", "tyres/t", "rider", "rider/params"})
            mkdir(folder, 0755);
        for (const auto& [path, bytes] : files)
            Write(path, bytes);
    }

    // The same files packed: the bike and tyre folders each in an archive
    // beside it, the rider folder in "rider.pkz".
    void WritePacked()
    {
        std::map<std::string, std::vector<zipfix::Member>> archives;
        for (const auto& [path, bytes] : files) {
            const bool rider = path.rfind("rider/", 0) == 0;
            const size_t cut = rider ? 0 : path.find('/') + 1;
            const std::string folder = path.substr(0, path.find('/', cut));
            archives[folder + ".pkz"].push_back({path.substr(cut), bytes, 8});
        }
        for (const char* folder : {"bikes", "tyres"})
            mkdir(folder, 0755);
        for (const auto& [archive, members] : archives)
            Write(archive, zipfix::Make(members).bytes);
    }

    int SumOf(std::initializer_list<const char*> paths)
    {
        int sum = 0;
        for (const char* path : paths)
            sum += Sum(files.at(path));
        return sum;
    }

    struct Sums {
        int all = -1, bike = -1, tyres = -1, rider = -1;
        bool operator==(const Sums&) const = default;
    };

    Sums Checksum(int* result)
    {
        Sums s;
        *result =
            BikeFilesChecksum(&s.all, &s.bike, &s.tyres, &s.rider, "bikes/b/b.cfg", "tyres/t/t.cfg", "rider/r.cfg");
        return s;
    }
};

TEST_F(BikeFilesTest, SumsEachPartOfTheBike)
{
    WritePlain();
    int result = 1;
    const Sums s = Checksum(&result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(s.bike, SumOf({"bikes/b/b.cfg", "bikes/b/geom.cfg", "bikes/b/c0.cfg", "bikes/b/c1.cfg", "bikes/b/c2.cfg",
                             "bikes/b/c3.cfg", "bikes/b/c4.cfg"}));
    EXPECT_EQ(s.tyres, SumOf({"tyres/t/t.cfg", "tyres/t/f1.cfg", "tyres/t/f2.cfg", "tyres/t/r1.cfg"}));
    EXPECT_EQ(s.rider, SumOf({"rider/r.cfg", "rider/params/r.cfg"}));
    EXPECT_EQ(s.all, s.bike + s.tyres + s.rider);

    // One byte more in a tyre's parameters moves only the tyre part.
    Write("tyres/t/f2.cfg", files["tyres/t/f2.cfg"] + "x");
    const Sums changed = Checksum(&result);
    EXPECT_NE(changed.tyres, s.tyres);
    EXPECT_EQ(changed.all - s.all, changed.tyres - s.tyres);
    EXPECT_EQ(changed.bike, s.bike);
    EXPECT_EQ(changed.rider, s.rider);
}

TEST_F(BikeFilesTest, SamePlainAndPacked)
{
    WritePlain();
    int result = 1;
    const Sums plain = Checksum(&result);
    ASSERT_EQ(result, 0);
    ASSERT_EQ(std::system("rm -r bikes tyres rider"), 0);
    WritePacked();
    const Sums packed = Checksum(&result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(packed, plain);
    EXPECT_NE(plain.all, 0);
}

TEST_F(BikeFilesTest, MissingFilesAddNothing)
{
    files["bikes/b/b.cfg"] = CfgText({"geom = geom.cfg", "engine/mapping0/id = m0", "engine/mapping0/curves = c0.cfg",
                                      "engine/mapping2/id = m2", "engine/mapping2/curves = c2.cfg"});
    WritePlain();
    std::remove("bikes/b/geom.cfg");
    std::remove("rider/params/r.cfg");
    int result = 1;
    Sums s = Checksum(&result);
    ASSERT_EQ(result, 0);
    // Mappings count only up to the first gap; the missing geometry and
    // parameter files add nothing.
    EXPECT_EQ(s.bike, SumOf({"bikes/b/b.cfg", "bikes/b/c0.cfg"}));
    EXPECT_EQ(s.rider, SumOf({"rider/r.cfg"}));

    // Without tyre or rider files only the bike counts; null outputs are
    // passed over.
    int all = -1;
    EXPECT_EQ(BikeFilesChecksum(&all, nullptr, nullptr, nullptr, "bikes/b/b.cfg", "tyres/none.cfg", nullptr), 0);
    EXPECT_EQ(all, s.bike);

    // No bike data file: nothing written.
    s = {};
    EXPECT_EQ(BikeFilesChecksum(&s.all, &s.bike, &s.tyres, &s.rider, "bikes/x/x.cfg", "tyres/t/t.cfg", "rider/r.cfg"),
              1);
    EXPECT_EQ(s, Sums{});
}

TEST_F(BikeFilesTest, ReadsTyreAndRiderIds)
{
    struct Case {
        std::vector<std::string> lines;
        int result;
        const char* tyre;
        const char* rider;
    };
    const std::string longId(BIKE_DATA_ID_SIZE, 'a');
    const Case cases[] = {
        {{"tyres/id = slicks", "rider/id = racer"}, 0, "slicks", "racer"},
        // A bike without a rider entry rides with the set named "rider"; one
        // without a tyre entry leaves the caller's text.
        {{"tyres/id = slicks"}, 0, "slicks", "rider"},
        {{"rider/id = racer"}, 0, "before", "racer"},
        // Too long for any set name: handed out as no name, not cut into one.
        {{"tyres/id = " + longId, "rider/id = " + longId}, 0, "", ""},
        {{"tyres/id = " + longId.substr(1), "rider/id = racer"}, 0, longId.c_str() + 1, "racer"},
    };
    for (const Case& c : cases) {
        Write("b.cfg", CfgText(c.lines));
        char tyre[BIKE_DATA_ID_SIZE] = "before";
        char rider[BIKE_DATA_ID_SIZE] = "before";
        EXPECT_EQ(BikeReadDataIds("b.cfg", tyre, rider), c.result);
        EXPECT_STREQ(tyre, c.tyre) << c.lines[0];
        EXPECT_STREQ(rider, c.rider) << c.lines[0];
    }
    // The rider output is optional; a missing file writes nothing.
    char tyre[BIKE_DATA_ID_SIZE] = "before";
    EXPECT_EQ(BikeReadDataIds("b.cfg", tyre, nullptr), 0);
    char rider[BIKE_DATA_ID_SIZE] = "before";
    EXPECT_EQ(BikeReadDataIds("none.cfg", tyre, rider), 1);
    EXPECT_STREQ(rider, "before");
}

} // namespace
