// Pi has one home: engine/core/maths.h holds the library's value (which
// stored files and the world hash depend on), its multiples and degree
// factors, in double and float. A value typed by hand elsewhere drifts from it
// unseen: a few digits more or less change results without failing a build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The values that differ from maths.h on purpose, each named and explained in
// its own file: (file, the literal it types).
const std::set<std::pair<std::string, std::string>> kExceptions = {
    {"engine/bike/rider_step.cpp", "57.29578"},
};

// The first hand-typed pi, a multiple, a fraction or a degree factor of it on
// the line, or "". A digit or a point just before the match means a longer
// number that only contains the digits.
std::string HandTypedPi(const std::string& line)
{
    static const std::regex kPi(
        R"((^|[^0-9.A-Za-z_])((3\.14159|6\.28318|1\.570796|57\.2957|0?\.0174532|0?\.159154)[0-9]*)|\bM_PI\w*)");
    static const char* const kDigits[] = {"3.14159", "6.28318", ".570796", "57.2957", ".0174532", ".159154", "M_PI"};
    bool maybe = false;
    for (const char* d : kDigits)
        maybe = maybe || line.find(d) != std::string::npos;
    std::smatch m;
    if (!maybe || !std::regex_search(line, m, kPi))
        return "";
    return m[2].matched ? m[2].str() : m[0].str();
}

bool Scanned(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".c" || ext == ".inc";
}

} // namespace

TEST(PiRule, OnlyMathsHeaderTypesPi)
{
    const fs::path source(MORVALE_SOURCE_DIR);
    int files = 0;
    for (const char* dir : {"engine", "game", "interface", "tools"}) {
        const fs::path root = source / dir;
        if (!fs::exists(root))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || !Scanned(entry.path()))
                continue;
            const std::string rel = entry.path().lexically_relative(source).generic_string();
            if (rel == "engine/core/maths.h")
                continue;
            files++;
            std::ifstream in(entry.path());
            std::string line;
            int lineNo = 0;
            while (std::getline(in, line)) {
                lineNo++;
                const std::string pi = HandTypedPi(line);
                if (!pi.empty() && !kExceptions.count({rel, pi}))
                    ADD_FAILURE() << rel << ":" << lineNo << " types " << pi
                                  << " by hand: use MTH_PI and its kin from engine/core/maths.h";
            }
        }
    }
    EXPECT_GT(files, 100) << "the source tree was not found";
}

TEST(PiRule, MatcherSeesEverySpelling)
{
    const struct {
        const char* line;
        const char* found;
    } cases[] = {
        {"constexpr double kPi = 3.141592654;", "3.141592654"},
        {"x * 3.14159265f / 180.0f", "3.14159265"},
        {"a -= 6.283185308;", "6.283185308"},
        {"return 1.5707963f;", "1.5707963"},
        {"deg = rad * 57.29578f;", "57.29578"},
        {"rad = deg * 0.017453292f;", "0.017453292"},
        {"rad = deg * .0174532925;", ".0174532925"},
        {"hz = w * 0.15915494307111402;", "0.15915494307111402"},
        {"t = degrees * M_PI / 180.0;", "M_PI"},
        {"h = M_PI_2 - a;", "M_PI_2"},
        {"x = MTH_PI * 2.0;", ""},
        {"y = 13.14159;", ""},
        {"z = 3.1415;", ""},
        {"v = 157.29578;", ""},
        {"kM_PIECES = 3;", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HandTypedPi(c.line), c.found) << c.line;
}
