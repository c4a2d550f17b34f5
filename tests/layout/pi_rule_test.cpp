// Pi has one home: engine/core/maths.h holds the library's value (which
// stored files and the world hash depend on), its multiples and degree
// factors, in double and float. A value typed by hand elsewhere drifts from it
// unseen: a few digits more or less change results without failing a build.
#include "tests/layout/source_lines.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <utility>

namespace {

// The values that differ from maths.h on purpose, each named and explained in
// its own file: (file, the literal it types).
const std::set<std::pair<std::string, std::string>> kExceptions = {
    {"engine/bike/rider_step.cpp", "57.29578"},
};

bool IdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The first hand-typed pi, a multiple, a fraction or a degree factor of it on
// the line, or "". A digit, a point or a letter just before the digits means
// a longer number or a name that only contains them.
std::string HandTypedPi(const std::string& line)
{
    static const char* const kDigits[] = {"3.14159", "6.28318", "1.570796", "57.2957", ".0174532", ".159154"};
    size_t best = std::string::npos;
    std::string found;
    for (const char* d : kDigits) {
        for (size_t at = line.find(d); at != std::string::npos; at = line.find(d, at + 1)) {
            size_t start = at;
            if (d[0] == '.' && start > 0 && line[start - 1] == '0')
                start--;
            if (start > 0 && (IdentifierChar(line[start - 1]) || line[start - 1] == '.'))
                continue;
            size_t end = at + std::strlen(d);
            while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])))
                end++;
            if (start < best) {
                best = start;
                found = line.substr(start, end - start);
            }
            break;
        }
    }
    for (size_t at = line.find("M_PI"); at != std::string::npos; at = line.find("M_PI", at + 1)) {
        if (at > 0 && IdentifierChar(line[at - 1]))
            continue;
        size_t end = at + 4;
        while (end < line.size() && IdentifierChar(line[end]))
            end++;
        if (at < best) {
            best = at;
            found = line.substr(at, end - at);
        }
        break;
    }
    return found;
}

} // namespace

TEST(PiRule, OnlyMathsHeaderTypesPi)
{
    const int files = ForEachSourceLine({"engine", "game", "interface", "tools"}, "engine/core/maths.h",
                                        [](const std::string& rel, int lineNo, const std::string& line) {
                                            const std::string pi = HandTypedPi(line);
                                            if (!pi.empty() && !kExceptions.count({rel, pi}))
                                                ADD_FAILURE() << rel << ":" << lineNo << " types " << pi
                                                              << " by hand: use MTH_PI and its kin from "
                                                                 "engine/core/maths.h";
                                        });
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
