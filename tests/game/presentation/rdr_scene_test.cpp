// The name tags' ping colour; the riders in the scene are drawn through the
// race screen's frame (tests/game/ontrack/osc_race_test.cpp).
#include "game/presentation/rdr_scene.h"

#include <gtest/gtest.h>

TEST(RdrScene, PingColourAtItsAnchorsAndBetween)
{
    const struct {
        int ping;
        uint32_t colour;
    } cases[] = {
        {-50, 0xccf2f2f2u}, {0, 0xccf2f2f2u},   {30, 0xccf2f2f2u},   {105, 0xcc79ebf2u},
        {180, 0xcc00e5f2u}, {330, 0xcc0000f2u}, {5000, 0xcc0000f2u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OscPingColour(c.ping), c.colour) << c.ping << " ms";
}
