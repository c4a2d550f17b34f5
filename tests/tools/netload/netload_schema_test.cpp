// The harness keeps its own copy of the rider-state schema (a tool library
// may not link the game's): it must stay the one the race game sends.
#include "tools/netload/netload.h"

#include <gtest/gtest.h>

#include "game/multiplayer/sync_rider.h"

namespace {

TEST(NetloadSchema, IsTheRaceGamesRiderStateSchema)
{
    const float lo[3] = {-250, -10, -250};
    const float hi[3] = {250, 40, 250};
    int words[NETLOAD_SCHEMA_FIELDS] = {}, gameWords[NETLOAD_SCHEMA_FIELDS + 8] = {};
    float params[NETLOAD_SCHEMA_PARAMS] = {}, gameParams[NETLOAD_SCHEMA_PARAMS + 8] = {};
    NetloadRiderSchema(lo, hi, words, params);
    int fields = 0;
    SyncInitRiderSchema(&fields, gameWords, gameParams, lo, hi);
    ASSERT_EQ(fields, NETLOAD_SCHEMA_FIELDS);
    for (int i = 0; i < NETLOAD_SCHEMA_FIELDS; i++)
        EXPECT_EQ(words[i], gameWords[i]) << "field " << i;
    for (int i = 0; i < NETLOAD_SCHEMA_PARAMS; i++)
        EXPECT_EQ(params[i], gameParams[i]) << "parameter " << i;
}

} // namespace
