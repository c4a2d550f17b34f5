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

TEST_F(GameEntryTest, ClientStartAsksForADisplay)
{
    EXPECT_EQ(GameEntry(GE_CLIENT_INIT, 0, 0), 0);
    ASSERT_EQ(FakeEngineCallCount(), 1);
    const FakeCall* call = FakeEngineLastCall(EC_SYS_SET_DISPLAY_SETTINGS);
    ASSERT_NE(call, nullptr);
    const int expected[] = {800, 600, 32, 0, 60, 1, 0};
    ASSERT_EQ(call->slotCount, 7);
    for (int n = 0; n < 7; n++)
        EXPECT_EQ(call->slots[n].i, expected[n]) << n;
}

TEST_F(GameEntryTest, CommandsWithoutHandlerAnswerTheirDefault)
{
    for (int command = 1; command < GAME_ENTRY_COMMAND_COUNT; command++) {
        const bool spare = command == GE_SRV_EVENT_17 || command == GE_SRV_EVENT_18 || command == GE_CLI_EVENT_16;
        EXPECT_EQ(GameEntry(command, 1, 2), spare ? 1 : 0) << command;
        EXPECT_EQ(GameEntry(command, 0, 0), spare ? 1 : 0) << command;
    }
    for (int command : {-1, 48, 100, -100000})
        EXPECT_EQ(GameEntry(command, 0, 0), 1) << command;
    EXPECT_EQ(FakeEngineCallCount(), 0);
}

} // namespace
