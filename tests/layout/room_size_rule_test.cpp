// A source file of the program holds one thing a maintainer can read whole.
// Past about 700 lines a file has grown a second job; split it along what it
// holds. Tables that are one list by nature are the exception, named here.
#include "tests/layout/source_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

constexpr int kMaxLines = 700;

// One list each: splitting them would only scatter the list.
const std::set<std::string> kTables = {
    "interface/engine_opcodes.h",
};

// Files still to be split, each line removed as its file is.
const std::set<std::string> kToSplit = {
    // engine
    "engine/core/vfs.cpp",
    "engine/physics/surface_mesh.cpp",
    "engine/render/shd_programs.cpp",
    "engine/runtime/sys_main.cpp",
    "engine/scene/mdl_terrain_draw.cpp",
    "engine/scene/scn_render.cpp",
    "engine/vehicles/car/local_car.h",
    "engine/vehicles/kart/local_kart.h",
};

} // namespace

TEST(RoomSizeRule, NoProgramFileOutgrowsOneJob)
{
    std::map<std::string, int> lines;
    const int files =
        ForEachSourceLine({"engine", "game", "interface", "app"}, "",
                          [&](const std::string& rel, int lineNo, const std::string&) { lines[rel] = lineNo; });
    EXPECT_GT(files, 100) << "the source tree was not found";
    for (const auto& [rel, count] : lines) {
        if (kTables.count(rel))
            continue;
        if (count > kMaxLines && !kToSplit.count(rel))
            ADD_FAILURE() << rel << " has " << count << " lines (at most " << kMaxLines
                          << "): split it along what it holds";
        if (count <= kMaxLines && kToSplit.count(rel))
            ADD_FAILURE() << rel << " has " << count << " lines now: take it off the list still to split";
    }
}
