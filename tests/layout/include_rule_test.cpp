// The game module reaches the engine only through the call interface and the
// shared helpers of engine/core: no game/ source includes any other engine
// header. A wrong include here would quietly bind the two modules together.
// Beyond that, every library includes headers only of itself and of the
// libraries it links, directly or through others: an include from a library
// above is an arrow the link graph does not show.
#include "tests/layout/link_graph.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// Headers of engine/core that both modules share directly.
static const std::set<std::string> kSharedHelpers = {
    "engine/core/mem.h",
    "engine/core/str.h",
    "engine/core/handle_table.h",
    "engine/core/maths.h",
    "engine/core/maths_inline.h",
    "engine/core/rotation.h",
    "engine/core/random.h",
    "engine/core/intersect.h",
    "engine/core/bin_buffer.h",
    "engine/core/state_codec.h",
    "engine/core/state_rate.h",
    "engine/core/vfs.h",
    // Saves of many settings keys build one edit and replace the file once;
    // single reads and writes still go through the call interface.
    "engine/core/ini_file.h",
    // Pure rules over the caller's own records: when a repeated condition is
    // named, for the engine's refusals and the game's alike.
    "engine/core/log_once.h",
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
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::directory_entry& entry = *it;
        // A folder with a CMakeLists.txt of its own is a library of its own
        // (engine/vehicles/kart inside engine/vehicles).
        if (entry.is_directory() && fs::exists(entry.path() / "CMakeLists.txt")) {
            it.disable_recursion_pending();
            continue;
        }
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

// A header's file name names one thing: two program headers of one name (the
// engine's dispatcher and the game's stubs were both engine_call.h) leave a
// reader to tell them apart by folder alone.
TEST(IncludeRule, ProgramHeadersHaveNamesOfTheirOwn)
{
    std::map<std::string, std::string> seen;
    for (const char* dir : {"app", "engine", "game", "interface"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(MORVALE_SOURCE_DIR) / dir)) {
            const std::string rel = entry.path().lexically_relative(MORVALE_SOURCE_DIR).generic_string();
            if (!entry.is_regular_file() || entry.path().extension() != ".h" ||
                rel.rfind("engine/physics/ode/", 0) == 0)
                continue;
            const auto [at, added] = seen.emplace(entry.path().filename().string(), rel);
            EXPECT_TRUE(added) << rel << " has the name of " << at->second;
        }
    }
    EXPECT_GT(seen.size(), 100u) << "the source tree was not found";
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

// The library whose folder holds a quoted header (engine/bike/x.h:
// engine_bike, interface/x.h: interface), or "" for a header of no folder of
// ours (the dynamics library's own, included by their short names).
// Library folders inside another library's folder.
static const char* const kNestedLibraries[] = {"engine/vehicles/kart/", "engine/vehicles/car/"};

static std::string HeaderLibrary(const std::string& header)
{
    if (header.rfind("interface/", 0) == 0)
        return "interface";
    for (const std::string nested : kNestedLibraries) {
        if (header.rfind(nested, 0) == 0) {
            std::string lib = nested.substr(0, nested.size() - 1);
            std::replace(lib.begin(), lib.end(), '/', '_');
            return lib;
        }
    }
    for (const char* root : {"engine/", "game/", "tools/", "tests/"}) {
        const std::string r = root;
        if (header.rfind(r, 0) != 0)
            continue;
        const size_t slash = header.find('/', r.size());
        if (slash == std::string::npos)
            return "";
        return r.substr(0, r.size() - 1) + "_" + header.substr(r.size(), slash - r.size());
    }
    return "";
}

// The folder of a library's sources, relative to the source root.
static std::string LibraryFolder(const std::string& lib)
{
    for (const std::string nested : kNestedLibraries) {
        std::string name = nested.substr(0, nested.size() - 1);
        std::replace(name.begin(), name.end(), '/', '_');
        if (name == lib)
            return nested.substr(0, nested.size() - 1);
    }
    const size_t sep = lib.find('_');
    return sep == std::string::npos ? lib : lib.substr(0, sep) + "/" + lib.substr(sep + 1);
}

// Headers a library may include without linking their library: the key codes
// are numbers only, and the platform layer, below the interface, maps its own
// key identities onto them. The records both modules pass through the typed
// engine calls are plain layouts in headers alone: the file layer fills the
// folder-listing entry, physics the world records, the scene's effects the
// trail, particle and sprite records and the camera's view record, and those
// records hold the core's vector and matrix.
static const std::set<std::pair<std::string, std::string>> kUnlinkedHeaders = {
    {"engine_platform", "interface/key_codes.h"},    {"engine_core", "interface/file_records.h"},
    {"engine_physics", "interface/world_records.h"}, {"engine_scene", "interface/fx_records.h"},
    {"engine_scene", "interface/camera_records.h"},  {"interface", "engine/core/maths.h"},
};

// Every include of lib's sources of a header whose library lib does not reach
// in the graph, one line each.
static std::vector<std::string> CheckIncludes(const LinkGraph& g, const std::string& lib,
                                              const std::vector<QuotedInclude>& includes)
{
    const std::set<std::string> reach = Closure(g, lib);
    std::vector<std::string> faults;
    for (const QuotedInclude& inc : includes) {
        const std::string owner = HeaderLibrary(inc.header);
        if (owner.empty() || reach.count(owner) || kUnlinkedHeaders.count({lib, inc.header}))
            continue;
        faults.push_back(inc.file + ":" + std::to_string(inc.line) + " includes " + inc.header + ", but " + lib +
                         " does not link " + owner);
    }
    return faults;
}

// The engine's libraries, the interface and the game's libraries, each against
// its place in the built graph. The tools keep a library and its programs in
// one folder and are left out.
TEST(IncludeRule, LibrariesIncludeOnlyWhatTheyLink)
{
    const LinkGraph g = LoadBuiltGraph();
    ASSERT_TRUE(g.archives.count("engine_physics")) << "link_graph.txt missing from the build tree";
    int checked = 0;
    for (const auto& [lib, archive] : g.archives) {
        if (lib != "interface" && lib.rfind("engine_", 0) != 0 && lib.rfind("game_", 0) != 0)
            continue;
        const fs::path folder = fs::path(MORVALE_SOURCE_DIR) / LibraryFolder(lib);
        ASSERT_TRUE(fs::is_directory(folder)) << lib;
        for (const std::string& fault : CheckIncludes(g, lib, QuotedIncludes(folder)))
            ADD_FAILURE() << fault;
        checked++;
    }
    EXPECT_GE(checked, 10);
}

// The checker on a small graph: a header of the library itself, of one it
// links through another, of one above it, of a sibling.
TEST(IncludeRule, IncludesAboveTheLinksAreFound)
{
    const LinkGraph g = GraphOf("lib engine_core c.a\nlib engine_physics p.a\nlib engine_bike b.a\n"
                                "lib engine_net n.a\nlib game_shell s.a\nlib game_multiplayer m.a\n"
                                "lib interface i.a\nlink engine_physics engine_core\n"
                                "link engine_bike engine_physics\nlink game_shell engine_core\n"
                                "link game_multiplayer game_shell\n");
    const struct {
        const char* lib;
        const char* header;
        bool allowed;
    } cases[] = {
        {"engine_bike", "engine/bike/local_bike.h", true},
        {"engine_bike", "engine/core/maths.h", true}, // through engine_physics
        {"engine_physics", "engine/bike/local_bike.h", false},
        {"engine_physics", "engine/net/net.h", false},
        {"engine_bike", "interface/bike_records.h", false},
        {"game_shell", "game/multiplayer/event_settings.h", false},
        {"game_multiplayer", "game/shell/event_settings.h", true},
        {"engine_core", "tests/engine/core/fixture.h", false},
        {"engine_physics", "config.h", true}, // the dynamics library's own
        {"engine_platform", "interface/key_codes.h", true},
        {"engine_net", "interface/key_codes.h", false},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> faults = CheckIncludes(g, c.lib, {{"f.cpp", 1, c.header}});
        EXPECT_EQ(faults.empty(), c.allowed) << c.lib << " including " << c.header;
    }
    EXPECT_EQ(HeaderLibrary("engine/physics/ode/ode/src/joints/dball.h"), "engine_physics");
    EXPECT_EQ(HeaderLibrary("game/ontrack/hud.h"), "game_ontrack");
    EXPECT_EQ(HeaderLibrary("interface/engine_call.h"), "interface");
    EXPECT_EQ(HeaderLibrary("ode/ode.h"), "");
    EXPECT_EQ(LibraryFolder("game_multiplayer"), "game/multiplayer");
    EXPECT_EQ(LibraryFolder("interface"), "interface");
    EXPECT_EQ(HeaderLibrary("engine/vehicles/kart/local_kart.h"), "engine_vehicles_kart");
    EXPECT_EQ(HeaderLibrary("engine/vehicles/tyre_sets.h"), "engine_vehicles");
    EXPECT_EQ(LibraryFolder("engine_vehicles_kart"), "engine/vehicles/kart");
}

TEST(IncludeRule, CheckersSeeWrongArrows)
{
    EXPECT_EQ(IncludedEngineHeader("#include \"engine/gui/gui.h\""), "engine/gui/gui.h");
    EXPECT_EQ(IncludedEngineHeader("  #  include \"engine/core/mem.h\" // memory"), "engine/core/mem.h");
    EXPECT_EQ(IncludedEngineHeader("#include \"interface/engine_call.h\""), "");
    EXPECT_EQ(IncludedEngineHeader("// #include \"engine/gui/gui.h\""), "");
}
