// GameEntry: every command reaches its handler or answers its default, as
// seen by the engine, which the recording fake plays here.
#include <gtest/gtest.h>

#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

class GameEntryTest : public ::testing::Test {
protected:
    void SetUp() override { FakeEngineStart(); }
    void TearDown() override { FakeEngineStop(); }
};

int gSeenA = -1, gSeenB = -1;

int Record(int a, int b)
{
    gSeenA = a;
    gSeenB = b;
    return 7;
}

TEST_F(GameEntryTest, BoundHandlersGetBothIntsAndTheTableDecidesTheResult)
{
    // HANDLER passes the result on, ZERO answers 0 after the call.
    for (int command : {GE_CLIENT_FRAME, GE_SRV_EVENT_START}) {
        ASSERT_EQ(GameEntryBind(command, Record), 0);
        gSeenA = gSeenB = -1;
        EXPECT_EQ(GameEntry(command, 3, 4), command == GE_CLIENT_FRAME ? 7 : 0) << command;
        EXPECT_EQ(gSeenA, 3);
        EXPECT_EQ(gSeenB, 4);
        ASSERT_EQ(GameEntryBind(command, nullptr), 0);
        EXPECT_EQ(GameEntry(command, 3, 4), 0);
    }
    // The local entry is set up only when the server accepted it.
    ASSERT_EQ(GameEntryBind(GE_CLI_SETUP_LOCAL_ENTRY, Record), 0);
    gSeenA = -1;
    EXPECT_EQ(GameEntry(GE_CLI_SETUP_LOCAL_ENTRY, 1, 0), 0);
    EXPECT_EQ(gSeenA, -1);
    EXPECT_EQ(GameEntry(GE_CLI_SETUP_LOCAL_ENTRY, 0, 0), 0);
    EXPECT_EQ(gSeenA, 0);
    GameEntryBind(GE_CLI_SETUP_LOCAL_ENTRY, nullptr);
    // Spare commands and values outside the table take no handler.
    for (int command : {int(GE_SRV_EVENT_17), int(GE_CLI_EVENT_16), -1, GAME_ENTRY_COMMAND_COUNT})
        EXPECT_EQ(GameEntryBind(command, Record), 1) << command;
}

TEST_F(GameEntryTest, CommandsWithoutHandlerAnswerTheirDefault)
{
    for (int command = 0; command < GAME_ENTRY_COMMAND_COUNT; command++) {
        const bool spare = command == GE_SRV_EVENT_17 || command == GE_SRV_EVENT_18 || command == GE_CLI_EVENT_16;
        EXPECT_EQ(GameEntry(command, 1, 2), spare ? 1 : 0) << command;
        EXPECT_EQ(GameEntry(command, 0, 0), spare ? 1 : 0) << command;
    }
    for (int command : {-1, 48, 100, -100000})
        EXPECT_EQ(GameEntry(command, 0, 0), 1) << command;
    EXPECT_EQ(FakeEngineCallCount(), 0);
}

} // namespace
