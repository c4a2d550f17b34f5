// What a replay file carries that picks or counts something, read back from
// a file written with values no recording makes.
#include "game/replay/rpl_stream.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

#include "interface/world_records.h"
#include "tests/game/replay/rpl_test_support.h"

namespace {

using RplHeaderTest = RplStreamFixture;

// The sky value and the weather a file carries pick the scene's sky and
// light and turn its objects: read back, each is held to its range.
TEST_F(RplHeaderTest, HostileSkyAndWeatherReadHeldToTheirRanges)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float sky;
        int condition;
        float wind, direction;
        float wantSky;
        int wantCondition;
        float wantWind, wantDirection;
    } cases[] = {
        {0.625f, 2, 12.0f, 270.0f, 0.625f, 2, 12.0f, 270.0f},
        {1.0f, 1, 0.0f, -90.0f, 1.0f, 1, 0.0f, -90.0f},
        {1e30f, 3, 1e30f, 1e30f, 1.0f, 0, WEATHER_WIND_MAX, 1e30f},
        {inf, -1, inf, inf, 1.0f, 0, 0.0f, 0.0f},
        {-inf, INT_MIN, -inf, -inf, 0.0f, 0, 0.0f, 0.0f},
        {nan, INT_MAX, nan, nan, 0.0f, 0, 0.0f, 0.0f},
        {-1e30f, 7, -5.0f, 0.0f, 0.0f, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sky);
        const float lo[3] = {-300.0f, -10.0f, -300.0f}, hi[3] = {300.0f, 50.0f, 300.0f};
        ASSERT_EQ(RplDefine(4000000, lo, hi, "parkway", "", 1234, -99, 0, 0, 0, 0, "", 0.625f), 0);
        gReplayHeader.skyValue = c.sky;
        RplPutWeather(c.condition, c.wind, c.direction);
        RplFlushRiders();
        RplFlushRiders();
        ASSERT_EQ(RplSave("sky.rpy", -1, -1), 0);
        ASSERT_EQ(RplOpen("sky.rpy"), 0);
        ASSERT_EQ(RplSeek(30), 0);
        float sky = -2.0f, wind = -2.0f, direction = -2.0f;
        int condition = -2;
        RplGetSkyValue(&sky);
        ASSERT_EQ(RplGetWeather(&condition, &wind, &direction), 0);
        EXPECT_EQ(sky, c.wantSky);
        EXPECT_EQ(condition, c.wantCondition);
        EXPECT_EQ(wind, c.wantWind);
        EXPECT_EQ(direction, c.wantDirection);
    }
}

} // namespace
