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
    "engine/core/mem.h",         "engine/core/str.h",        "engine/core/handle_table.h", "engine/core/maths.h",
    "engine/core/rotation.h",    "engine/core/random.h",     "engine/core/intersect.h",    "engine/core/bin_buffer.h",
    "engine/core/state_codec.h", "engine/core/state_rate.h",
};

// The quoted header a line includes, or "".
static std::string QuotedHeader(const std::string& line)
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
    return line.substr(open + 1, close - open - 1);
}

// The quoted engine/ header a line includes, or "".
static std::string IncludedEngineHeader(const std::string& line)
{
    std::string name = QuotedHeader(line);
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
                EXPECT_TRUE(kSharedHelpers.count(header)) << entry.path() << ":" << lineNo << " includes " << header;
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

// Every quoted include of the files under root.
struct QuotedInclude {
    std::string file;
    int line;
    std::string header;
};

static std::vector<QuotedInclude> QuotedIncludes(const fs::path& root)
{
    std::vector<QuotedInclude> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path());
        std::string line;
        int lineNo = 0;
        while (std::getline(in, line)) {
            lineNo++;
            const std::string header = QuotedHeader(line);
            if (!header.empty())
                found.push_back({entry.path().string(), lineNo, header});
        }
    }
    return found;
}

// The shared helpers stand on the platform layer alone: a core file that
// included a header of another library would link the core upward. The file
// layer's listing entry is a record of the call interface (a header alone).
TEST(IncludeRule, CoreIncludesOnlyCoreAndPlatform)
{
    for (const QuotedInclude& inc : QuotedIncludes(fs::path(MORVALE_SOURCE_DIR) / "engine" / "core")) {
        const bool allowed = inc.header.rfind("engine/core/", 0) == 0 || inc.header.rfind("engine/platform/", 0) == 0 ||
                             inc.header == "interface/file_records.h";
        EXPECT_TRUE(allowed) << inc.file << ":" << inc.line << " includes " << inc.header;
    }
}

// The platform layer is the bottom: only its own headers, and the key codes
// every layer shares.
TEST(IncludeRule, PlatformIncludesOnlyItself)
{
    for (const QuotedInclude& inc : QuotedIncludes(fs::path(MORVALE_SOURCE_DIR) / "engine" / "platform")) {
        const bool allowed = inc.header.rfind("engine/platform/", 0) == 0 || inc.header == "interface/key_codes.h";
        EXPECT_TRUE(allowed) << inc.file << ":" << inc.line << " includes " << inc.header;
    }
}

TEST(IncludeRule, CheckersSeeWrongArrows)
{
    EXPECT_EQ(IncludedEngineHeader("#include \"engine/gui/gui.h\""), "engine/gui/gui.h");
    EXPECT_EQ(IncludedEngineHeader("  #  include \"engine/core/mem.h\" // memory"), "engine/core/mem.h");
    EXPECT_EQ(IncludedEngineHeader("#include \"interface/engine_call.h\""), "");
    EXPECT_EQ(IncludedEngineHeader("// #include \"engine/gui/gui.h\""), "");
}
