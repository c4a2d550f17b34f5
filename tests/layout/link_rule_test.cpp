// Lower libraries never call up: the physics library steps the vehicle
// models through the table they register, so nothing it leaves for the
// linker to find may be defined by the bike library. Static archives would
// take such a symbol from whichever library came first, silently.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

// Symbols of an archive as nm lists them: undefined ones, or the strong
// definitions (code, data, read-only data, zeroed data).
static std::set<std::string> ArchiveSymbols(const std::string& archive, bool undefined)
{
    std::set<std::string> out;
    const std::string cmd = "nm -g " + std::string(undefined ? "-u" : "--defined-only") + " '" + archive + "' 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char line[4096];
    while (std::fgets(line, sizeof(line), p)) {
        std::istringstream in(line);
        std::string a, b, c;
        in >> a >> b >> c;
        if (undefined && a == "U" && !b.empty())
            out.insert(b);
        else if (!undefined && !c.empty() && b.size() == 1 && std::string("TDBR").find(b[0]) != std::string::npos)
            out.insert(c);
    }
    pclose(p);
    return out;
}

TEST(LinkRule, PhysicsNeedsNothingTheBikeLibraryDefines)
{
    const std::set<std::string> needed = ArchiveSymbols(MORVALE_PHYSICS_LIB, true);
    const std::set<std::string> bike = ArchiveSymbols(MORVALE_BIKE_LIB, false);
    ASSERT_FALSE(needed.empty()) << "nm found no undefined symbols in " << MORVALE_PHYSICS_LIB;
    ASSERT_FALSE(bike.empty()) << "nm found no definitions in " << MORVALE_BIKE_LIB;
    for (const std::string& name : needed)
        EXPECT_EQ(bike.count(name), 0u) << "engine_physics calls up into engine_bike: " << name;
}
