// The results export's text forms and its dispatcher; the documents
// themselves are checked whole by the race server's tests, which write them
// from a scripted weekend.
#include "game/results/exp_results.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(ExpResults, UnitForms)
{
    // US: miles, mph and Fahrenheit (21.7 C is 71 F, -0.5 C is 32 F); UK:
    // mph with metres and Celsius; any other value is metric.
    char text[64];
    ExpFormatTrackLine(text, sizeof text, "Ring", 4023.0f, UNITS_US);
    EXPECT_STREQ(text, "Ring, 2.50 mi");
    ExpFormatTrackLine(text, sizeof text, "Ring", 4023.9f, UNITS_UK);
    EXPECT_STREQ(text, "Ring, 4023 m");
    const struct {
        int units;
        float celsius;
        const char* temperature;
        const char* speed;
    } cases[] = {{UNITS_METRIC, 21.7f, "21 C", "252.0 km/h"},
                 {UNITS_US, 21.7f, "71 F", "156.6 mph"},
                 {UNITS_UK, -0.5f, "0 C", "156.6 mph"},
                 {UNITS_US, -0.5f, "32 F", "156.6 mph"},
                 {7, 21.7f, "21 C", "252.0 km/h"}};
    for (const auto& c : cases) {
        ExpFormatTemperature(text, sizeof text, c.celsius, c.units);
        EXPECT_STREQ(text, c.temperature) << c.units;
        ExpFormatSpeed(text, sizeof text, 70.0f, c.units);
        EXPECT_STREQ(text, c.speed) << c.units;
    }
}

TEST(ExpResults, WordsAndKinds)
{
    EXPECT_STREQ(ExpWeatherWord(2), "Rain");
    EXPECT_STREQ(ExpWeatherWord(3), "");
    EXPECT_STREQ(ExpDsqWord(3), "Director");
    EXPECT_STREQ(ExpDsqWord(4), "");
    EXPECT_STREQ(ExpOffenceWord(1), "Jump Start");
    EXPECT_STREQ(ExpOffenceWord(0), "");
    // The server family has no best-laps or test-analysis document.
    for (int kind : {-1, 0, 1, 9})
        EXPECT_EQ(ExpSrvHtmlWrite(kind, 1, "/nonexistent/x.html", 0), 1) << kind;
}

} // namespace
