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
        if (count > kMaxLines)
            ADD_FAILURE() << rel << " has " << count << " lines (at most " << kMaxLines
                          << "): split it along what it holds";
    }
}
