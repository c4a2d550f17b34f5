// The link graph of our libraries as the configured tree writes it
// (link_graph.txt: "lib <name> <archive>", "exe <name>", "link <from> <to>"),
// read by both layout checks: the link rule holds the graph to its layers,
// the include rule holds each library's includes to the graph.
#pragma once

#include <fstream>
#include <istream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

struct LinkGraph {
    std::map<std::string, std::string> archives; // library -> archive path
    std::set<std::string> programs;
    std::map<std::string, std::set<std::string>> links; // direct links
};

inline LinkGraph ParseGraph(std::istream& in)
{
    LinkGraph g;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, a, b;
        words >> kind >> a;
        std::getline(words >> std::ws, b);
        if (kind == "lib") {
            g.archives[a] = b;
            g.links[a];
        } else if (kind == "exe") {
            g.programs.insert(a);
            g.links[a];
        } else if (kind == "link") {
            g.links[a].insert(b);
        }
    }
    return g;
}

inline LinkGraph GraphOf(const char* text)
{
    std::istringstream in(text);
    return ParseGraph(in);
}

// The graph of the build tree the tests were built in; empty (with a
// failure) when the tree has not written it.
inline LinkGraph LoadBuiltGraph()
{
    std::ifstream in(std::string(MORVALE_BINARY_DIR) + "/link_graph.txt");
    if (!in)
        return LinkGraph{};
    return ParseGraph(in);
}

// Every library that lib reaches through its links, itself included.
inline std::set<std::string> Closure(const LinkGraph& g, const std::string& lib)
{
    std::set<std::string> seen;
    std::vector<std::string> todo{lib};
    while (!todo.empty()) {
        const std::string n = todo.back();
        todo.pop_back();
        if (!seen.insert(n).second)
            continue;
        auto it = g.links.find(n);
        if (it != g.links.end())
            todo.insert(todo.end(), it->second.begin(), it->second.end());
    }
    return seen;
}
