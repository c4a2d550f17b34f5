// The link graph is the architecture. The configured tree writes the graph of
// our libraries (link_graph.txt); these tests hold it to its layers: no cycle,
// the core standing on the platform layer alone, game libraries reaching the
// engine only through the interface and the core's shared helpers, no engine
// library linking the game or the program's top. The archives are then read
// with nm, so a call that goes up without a link (a symbol only a library
// above defines) fails as well as a wrong arrow.
#include "tests/layout/link_graph.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

bool StartsWith(const std::string& s, const char* prefix)
{
    return s.rfind(prefix, 0) == 0;
}

// Layers of the engine's libraries, bottom up. A library may link only
// libraries of lower layers; a new engine library takes its place here.
const std::map<std::string, int> kEngineLayer = {
    {"engine_platform", 0}, {"engine_core", 1},          {"interface", 1},           {"engine_physics", 2},
    {"engine_net", 2},      {"engine_render", 2},        {"engine_input", 2},        {"engine_audio", 2},
    {"engine_record", 2},   {"engine_scene", 3},         {"engine_vehicles", 3}, // what the bike, kart and car models share
    {"engine_bike", 4},     {"engine_vehicles_kart", 4}, {"engine_vehicles_car", 4}, {"engine_gui", 4},
    {"engine_runtime", 5},
};

// Every breach of the rules, one line each; empty when the graph is sound.
std::vector<std::string> CheckGraph(const LinkGraph& g)
{
    std::vector<std::string> faults;
    // Cycles, by depth-first search with colours.
    std::map<std::string, int> colour;
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& n) {
        colour[n] = 1;
        path.push_back(n);
        auto it = g.links.find(n);
        if (it != g.links.end()) {
            for (const std::string& m : it->second) {
                if (colour[m] == 1) {
                    std::string cycle;
                    for (size_t i = 0; i < path.size(); i++)
                        if (path[i] == m || !cycle.empty())
                            cycle += path[i] + " -> ";
                    faults.push_back("cycle: " + cycle + m);
                } else if (colour[m] == 0) {
                    visit(m);
                }
            }
        }
        path.pop_back();
        colour[n] = 2;
    };
    for (const auto& [n, _] : g.links)
        if (colour[n] == 0)
            visit(n);

    for (const auto& [from, tos] : g.links) {
        const bool isGame = StartsWith(from, "game_");
        const auto fromLayer = kEngineLayer.find(from);
        if (!isGame && !g.programs.count(from) && !StartsWith(from, "tools_") && fromLayer == kEngineLayer.end())
            faults.push_back(from + " has no layer: give it one among the engine's layers");
        for (const std::string& to : tos) {
            const std::string arrow = from + " -> " + to;
            if (g.programs.count(to))
                faults.push_back(arrow + ": a program is linked by nothing");
            if (to == "engine_runtime" && !g.programs.count(from))
                faults.push_back(arrow + ": only the program links the engine's top");
            if (isGame) {
                if (to != "interface" && to != "engine_core" && !StartsWith(to, "game_"))
                    faults.push_back(arrow + ": game libraries link only interface, engine_core and game libraries");
                continue;
            }
            if (StartsWith(to, "game_") && !g.programs.count(from))
                faults.push_back(arrow + ": only the program binds the game libraries");
            const auto toLayer = kEngineLayer.find(to);
            if (fromLayer != kEngineLayer.end() && toLayer != kEngineLayer.end() &&
                toLayer->second >= fromLayer->second)
                faults.push_back(arrow + ": links a library of its own layer or above");
        }
    }
    return faults;
}

// The global symbols nm lists for an archive: defined strongly (code, data)
// or undefined.
void ReadSymbols(const std::string& archive, std::set<std::string>* defined, std::set<std::string>* undefined)
{
    const std::string command = "nm -g -P '" + archive + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe) << command;
    char buf[4096];
    while (std::fgets(buf, sizeof(buf), pipe.get())) {
        std::istringstream words(buf);
        std::string name, type;
        words >> name >> type;
        if (name.empty() || type.empty() || name.back() == ']' || name.back() == ':')
            continue;
        if (type == "U")
            undefined->insert(name);
        else if (type == "T" || type == "D" || type == "B" || type == "R" || type == "G" || type == "S")
            defined->insert(name);
    }
}

// Symbols a library uses that only a library it does not reach defines.
std::vector<std::string> CheckSymbols(const LinkGraph& g)
{
    std::map<std::string, std::set<std::string>> defined, undefined;
    for (const auto& [lib, archive] : g.archives)
        ReadSymbols(archive, &defined[lib], &undefined[lib]);
    std::vector<std::string> faults;
    for (const auto& [lib, uses] : undefined) {
        const std::set<std::string> reach = Closure(g, lib);
        std::map<std::string, int> upward;
        std::map<std::string, std::string> example;
        for (const std::string& sym : uses) {
            bool found = false;
            for (const std::string& r : reach)
                if (defined[r].count(sym)) {
                    found = true;
                    break;
                }
            if (found)
                continue;
            for (const auto& [other, syms] : defined) {
                if (!reach.count(other) && syms.count(sym)) {
                    if (upward[other]++ == 0)
                        example[other] = sym;
                }
            }
        }
        for (const auto& [other, count] : upward)
            faults.push_back(lib + " uses " + std::to_string(count) + " symbol(s) of " + other +
                             ", which it does not link (e.g. " + example[other] + ")");
    }
    return faults;
}

// Longest path down to a library that links none of ours.
int Depth(const LinkGraph& g, const std::string& n, std::map<std::string, int>& memo)
{
    auto m = memo.find(n);
    if (m != memo.end())
        return m->second;
    memo[n] = 0; // cut cycles; they are reported elsewhere
    int d = 0;
    for (const std::string& to : g.links.at(n))
        d = std::max(d, Depth(g, to, memo) + 1);
    return memo[n] = d;
}

} // namespace

TEST(LinkRule, TheBuiltGraphKeepsItsLayers)
{
    const LinkGraph g = LoadBuiltGraph();
    ASSERT_TRUE(g.links.count("engine_core")) << "link_graph.txt missing from the build tree";
    ASSERT_TRUE(g.programs.count("morvale"));
    std::map<std::string, int> memo;
    std::map<int, std::string> layers;
    for (const auto& [n, _] : g.links)
        layers[Depth(g, n, memo)] += " " + n;
    std::cout << "Library graph, bottom up:\n";
    for (const auto& [depth, names] : layers)
        std::cout << "  " << depth << ":" << names << "\n";
    for (const std::string& fault : CheckGraph(g))
        ADD_FAILURE() << fault;
    EXPECT_EQ(g.links.at("engine_core"), (std::set<std::string>{"engine_platform"}));
    EXPECT_TRUE(g.links.at("engine_platform").empty());
}

TEST(LinkRule, NoLibraryUsesASymbolItDoesNotLink)
{
    const LinkGraph g = LoadBuiltGraph();
    ASSERT_FALSE(g.archives.empty()) << "link_graph.txt missing from the build tree";
    for (const std::string& fault : CheckSymbols(g))
        ADD_FAILURE() << fault;
}

// The checker itself, on small graphs with one wrong arrow each.
TEST(LinkRule, WrongArrowsAreFound)
{
    const char* base = "lib engine_platform p.a\nlib engine_core c.a\nlib engine_physics ph.a\n"
                       "lib engine_bike b.a\nlib engine_runtime r.a\nlib interface i.a\nlib game_shell s.a\n"
                       "exe morvale\nlink engine_core engine_platform\nlink engine_physics engine_core\n"
                       "link engine_bike engine_physics\nlink engine_runtime engine_bike\n"
                       "link game_shell interface\nlink game_shell engine_core\nlink morvale engine_runtime\n"
                       "link morvale game_shell\n";
    EXPECT_TRUE(CheckGraph(GraphOf(base)).empty());
    const struct {
        const char* arrow;
        const char* fault;
    } cases[] = {
        {"link engine_physics engine_bike\n", "cycle"},
        {"link engine_core engine_physics\n", "cycle"},
        {"link game_shell engine_physics\n", "game libraries link only"},
        {"link engine_bike game_shell\n", "only the program binds"},
        {"link engine_physics engine_runtime\n", "only the program links the engine's top"},
        {"link engine_core interface\n", "own layer or above"},
        {"lib engine_newthing n.a\nlink engine_newthing engine_core\n", "has no layer"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> faults = CheckGraph(GraphOf((std::string(base) + c.arrow).c_str()));
        bool seen = false;
        for (const std::string& f : faults)
            seen = seen || f.find(c.fault) != std::string::npos;
        EXPECT_TRUE(seen) << "not caught: " << c.arrow;
    }
}
