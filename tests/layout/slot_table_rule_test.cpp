// The rider slot table belongs to the multiplayer client: the other folders
// read it through CliSlots and change it through the client's named calls,
// so who writes a slot can be found by name. The table and its header stay
// inside game/multiplayer/ and its tests; other tests, benchmarks and fuzz
// harnesses set slots up through tests/support/rider_slots.h.
#include "tests/layout/source_lines.h"

#include <gtest/gtest.h>

#include <string>

TEST(SlotTableRule, OnlyTheClientReachesTheTable)
{
    const int files = ForEachSourceLine(
        {"engine", "game", "interface", "tools", "app", "tests", "bench", "fuzz"},
        "tests/layout/slot_table_rule_test.cpp", [](const std::string& rel, int lineNo, const std::string& line) {
            if (rel.rfind("game/multiplayer/", 0) == 0 || rel.rfind("tests/game/multiplayer/", 0) == 0)
                return;
            if (line.find("gRiderSlots") != std::string::npos || line.find("cli_slot_table.h") != std::string::npos)
                ADD_FAILURE() << rel << ":" << lineNo
                              << " reaches the client's slot table: read it "
                                 "through CliSlots, change it through the "
                                 "named calls of cli_client.h";
        });
    EXPECT_GT(files, 100) << "the source tree was not found";
}
