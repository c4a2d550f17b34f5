// World-data rows as the game module registers and reads them: through its
// stubs and EngineCall, with the track surface's change query put in by the
// dispatcher.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/net/net_client.h"
#include "engine/net/net_world.h"
#include "engine/runtime/engine_dispatch.h"
#include "interface/engine_call.h"

namespace {

TEST(EngineCallNetWorld, RowsRegisterAndAreReadThroughTheStubs)
{
    ModStoreEngineCall(EngineCall);
    uint8_t grid[20 * 10] = {};
    uint8_t* bytes = nullptr;
    EXPECT_EQ(EngNetClientSetWorldData(1, grid, 20, 10, 1, 8, 8, 2, 3), 0);
    EXPECT_EQ(EngNetClientGetWorldTile(1, &bytes), 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[199], 0);
    EXPECT_EQ(NetClientDefault()->worldRows[1].layer.tileCount, 6);
    EXPECT_EQ(NetClientDefault()->worldRows[1].layer.world, 2);
    EXPECT_NE(NetClientDefault()->worldRows[1].layer.query, nullptr);
    EXPECT_EQ(EngNetClientSetWorldData(1, grid, 0, 10, 1, 8, 8, 2, 3), 1); // width 0 clears
    EXPECT_EQ(EngNetClientGetWorldTile(1, &bytes), 1);
    EXPECT_EQ(bytes, nullptr);

    EXPECT_EQ(EngNetServerSetWorldData(0, grid, 20, 10, 1, 0, 0, 2, 3), 0);
    EXPECT_EQ(EngNetServerGetWorldTile(0, &bytes), 0);
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(EngNetServerSetWorldData(0, nullptr, 20, 10, 1, 0, 0, 2, 3), 1); // no grid unregisters
    EXPECT_EQ(EngNetServerGetWorldTile(0, &bytes), 1);
    EXPECT_EQ(EngNetServerGetWorldTile(5, &bytes), 1);
    NetServerFreeWorldData();
    NetClientFreeWorldData(NetClientDefault());
    ModStoreEngineCall(nullptr);
}

} // namespace
