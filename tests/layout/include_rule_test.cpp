// The game module reaches the engine only through the call interface and the
// shared helpers of engine/core: no game/ source includes any other engine
// header. A wrong include here would quietly bind the two modules together.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Headers of engine/core that both modules share directly.
static const std::set<std::string> kSharedHelpers = {
    "engine/core/mem.h",        "engine/core/str.h",         "engine/core/handle_table.h",
    "engine/core/maths.h",      "engine/core/rotation.h",    "engine/core/random.h",
    "engine/core/intersect.h",  "engine/core/bin_buffer.h",  "engine/core/state_codec.h",
    "engine/core/state_rate.h",
};

// The quoted engine/ header a line includes, or "".
static std::string IncludedEngineHeader(const std::string& line)
{
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line[p] != '#')
        return "";
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line.compare(p, 7, "include") != 0)
        return "";
    const size_t open = line.find('"', p);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos)
        return "";
    std::string name = line.substr(open + 1, close - open - 1);
    return name.rfind("engine/", 0) == 0 ? name : "";
}

// Checks every source under root; the game-side part of the call interface
// lives in interface/ and follows the same rule.
static void ExpectOnlySharedHelpers(const fs::path& root)
{
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path());
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            lineNo++;
            const std::string header = IncludedEngineHeader(line);
            if (!header.empty()) {
                EXPECT_TRUE(kSharedHelpers.count(header))
                    << entry.path() << ":" << lineNo << " includes " << header;
            }
        }
    }
}

TEST(IncludeRule, GameSourcesUseOnlyInterfaceAndSharedHelpers)
{
    ExpectOnlySharedHelpers(fs::path(MORVALE_SOURCE_DIR) / "interface");
    const fs::path root = fs::path(MORVALE_SOURCE_DIR) / "game";
    if (!fs::exists(root))
        GTEST_SKIP() << "no game sources yet";
    ExpectOnlySharedHelpers(root);
}

// The libraries a CMakeLists.txt links its target with.
static std::vector<std::string> LinkedLibraries(const fs::path& file)
{
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> libs;
    const std::string call = "target_link_libraries(";
    for (size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        const size_t end = text.find(')', at);
        std::istringstream words(text.substr(at + call.size(), end - at - call.size()));
        std::string word;
        words >> word; // the target itself
        while (words >> word) {
            if (word != "PUBLIC" && word != "PRIVATE" && word != "INTERFACE")
                libs.push_back(word);
        }
    }
    return libs;
}

// In CMake the link graph is the architecture: the game module's libraries
// reach the engine through the interface and the core's shared helpers only.
TEST(IncludeRule, GameLibrariesLinkOnlyInterfaceAndCore)
{
    const fs::path source(MORVALE_SOURCE_DIR);
    for (const std::string& lib : LinkedLibraries(source / "interface" / "CMakeLists.txt"))
        EXPECT_EQ(lib, "morvale_options") << "interface links " << lib;
    if (!fs::exists(source / "game"))
        GTEST_SKIP() << "no game sources yet";
    for (const auto& entry : fs::recursive_directory_iterator(source / "game")) {
        if (entry.path().filename() != "CMakeLists.txt")
            continue;
        for (const std::string& lib : LinkedLibraries(entry.path())) {
            const bool allowed = lib == "morvale_options" || lib == "interface" || lib == "engine_core" ||
                                 lib.rfind("game_", 0) == 0;
            EXPECT_TRUE(allowed) << entry.path() << " links " << lib;
        }
    }
}

TEST(IncludeRule, CheckersSeeWrongArrows)
{
    EXPECT_EQ(IncludedEngineHeader("#include \"engine/gui/gui.h\""), "engine/gui/gui.h");
    EXPECT_EQ(IncludedEngineHeader("  #  include \"engine/core/mem.h\" // memory"), "engine/core/mem.h");
    EXPECT_EQ(IncludedEngineHeader("#include \"interface/engine_call.h\""), "");
    EXPECT_EQ(IncludedEngineHeader("// #include \"engine/gui/gui.h\""), "");

    const fs::path file = fs::temp_directory_path() / "morvale_link_rule_CMakeLists.txt";
    {
        std::ofstream out(file);
        out << "add_library(game_menus STATIC x.cpp)\n"
               "target_link_libraries(game_menus PUBLIC morvale_options interface\n  PRIVATE engine_gui)\n";
    }
    EXPECT_EQ(LinkedLibraries(file), (std::vector<std::string>{"morvale_options", "interface", "engine_gui"}));
    fs::remove(file);
}
