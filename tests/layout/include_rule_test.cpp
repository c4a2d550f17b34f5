// The game module reaches the engine only through the call interface and the
// shared helpers of engine/core: no game/ source includes any other engine
// header. A wrong include here would quietly bind the two modules together.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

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

TEST(IncludeRule, GameSourcesUseOnlyInterfaceAndSharedHelpers)
{
    const fs::path root = fs::path(MORVALE_SOURCE_DIR) / "game";
    if (!fs::exists(root))
        GTEST_SKIP() << "no game sources yet";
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
