// Session weather from a track's weather description with scripted random
// draws: condition thresholds, the rain and cloud factors through the
// following sessions, wind spreads, altitude, fixed weather and the table of
// a testing day.
#include "game/multiplayer/srv_weather.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>

#include "game/multiplayer/srv_clients.h"
#include "game/shell/cat_tracks.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// Unit draws in order; an empty queue draws 0.5 (a signed draw of 0).
std::deque<float> gDraws;

// Stands in for the engine's unit random call: it writes the next scripted value through the
// pointer in slot 0 and returns 0. Values leave the queue strictly in call order, so each test has
// to list its draws in the order the weather code asks for them.
int ScriptDraw(const FakeCall* call)
{
    float v = 0.5f;
    if (!gDraws.empty()) {
        v = gDraws.front();
        gDraws.pop_front();
    }
    *static_cast<float*>(const_cast<void*>(call->slots[0].p)) = v;
    return 0;
}

// The unit draw that gives the signed value r.
float Signed(float r)
{
    // Inverts r = 2u - 1: Signed(-1) is 0, Signed(0) is 0.5 and Signed(0.5) is 0.75.
    return r / 2.0f + 0.5f;
}

// Gives each test a catalogue with one track, a realistic event and scripted draws. A test that
// never calls Track() runs without a track file.
class SrvWeatherTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        FakeEngineSetHandler(EC_MTH_RANDOM_UNIT, ScriptDraw);
        // The queue and the event settings are globals, so values left by the previous test would
        // otherwise shift this one's draws.
        gDraws.clear();
        gSrvEvent = EventSettings{};
        gSrvEvent.realisticWeather = 1;
        gSrvEvent.eventKind = 2;
        // The only catalogue entry, so it has index 0. Its id and root must match the path that
        // Track() writes to, or the description would not be found.
        TrackInfo t{};
        std::snprintf(t.id, sizeof t.id, "wt");
        std::snprintf(t.root, sizeof t.root, "%s/", dir_.c_str());
        CatArrayAppend(&gTracks, t);
    }
    void TearDown() override
    {
        // SetUp appends a track for every test, so without this the old entries would pile up and
        // index 0 would point at a stale folder.
        CatArrayFree(&gTracks);
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    // Replaces the track's whole description: the file is opened with "w", so a second call within
    // a test keeps nothing of the first.
    void Track(const std::string& text)
    {
        std::filesystem::create_directories(dir_ + "/tracks/wt");
        FILE* f = std::fopen((dir_ + "/tracks/wt/wt.ini").c_str(), "w");
        std::fputs(text.c_str(), f);
        std::fclose(f);
    }
};

TEST_F(SrvWeatherTest, ConditionThresholds)
{
    Track("[weather]\ncloudy_prob=0.3\nrainy_prob=0.2\n");
    const struct {
        float u;
        // The probabilities stack up, cloudy first: below 0.3 is cloudy (1), from there to below
        // 0.3 + 0.2 = 0.5 is rainy (2), and the rest is clear (0). A draw exactly on a threshold
        // belongs to the next band.
        int condition;
    } cases[] = {{0.0f, 1}, {0.29f, 1}, {0.3f, 2}, {0.49f, 2}, {0.5f, 0}, {0.99f, 0}};
    for (const auto& c : cases) {
        gDraws = {c.u};
        SessionWeather s;
        // Starts at a value that no case expects, so a wet level that was never written fails the
        // check below.
        float wet = -1.0f;
        ASSERT_EQ(SrvWeatherFirstSession(0, &s, &wet), 0);
        EXPECT_EQ(s.condition, c.condition) << c.u;
        EXPECT_EQ(wet, c.condition == 2 ? 1.0f : 0.0f);
    }
}

// A clear 20-degree day at sea level with no spread, by hand.
TEST_F(SrvWeatherTest, DerivedValuesByHand)
{
    gDraws = {0.9f};
    SessionWeather s;
    float wet;
    SrvWeatherFirstSession(0, &s, &wet); // no file: every default
    EXPECT_EQ(s.condition, 0);
    EXPECT_EQ(s.airTemperature, 20.0f);
    // The comparison is exact, so the expected value repeats the rounding: 1.1f is widened to
    // double and the product, about 33, is narrowed once at the end.
    EXPECT_EQ(s.trackTemperature, static_cast<float>(20.0 * 1.5 * static_cast<double>(1.1f)));
    // Pressure over the gas constant times the temperature in kelvin, 20 + 273.15, which comes to
    // about 1.224.
    EXPECT_EQ(s.airDensity, static_cast<float>(1030.0 * 100.0 / (287.12016574585635 * 293.15)));
    EXPECT_EQ(s.windSpeed, 0.0f);
}

TEST_F(SrvWeatherTest, RainStaysRainyAndCloseThroughTheSessions)
{
    Track("[weather]\nrainy_prob=1\nair_temp_base=20\nair_temp_range=5\n");
    // The first draw picks the condition, the second spreads the temperature: 20 + 0.5 x 5 = 22.5,
    // then x 0.7 for rain gives 15.75.
    gDraws = {0.1f, Signed(0.5f)}; // rain, T = 0.7 x 22.5
    SessionWeather first, next;
    float wet;
    SrvWeatherFirstSession(0, &first, &wet);
    EXPECT_EQ(first.condition, 2);
    EXPECT_FLOAT_EQ(first.airTemperature, 0.7f * 22.5f);
    // A single draw is scripted because a following session takes over the condition instead of
    // drawing it; this one goes to the temperature.
    gDraws = {Signed(0.0f)};
    SrvWeatherNextSession(0, &next, &first);
    EXPECT_EQ(next.condition, 2);
    EXPECT_FLOAT_EQ(next.airTemperature, first.airTemperature / 0.8f * 0.8f);
    // 19.2 / 0.8 gives back 24, the step makes it 26, and base plus range holds it to 25 before
    // the rain factor returns, so the result is 20.
    gDraws = {Signed(1.0f)}; // +2 degrees, then the clamp at 25
    SessionWeather warm = first;
    warm.airTemperature = 24.0f * 0.8f;
    SrvWeatherNextSession(0, &next, &warm);
    EXPECT_FLOAT_EQ(next.airTemperature, 25.0f * 0.8f);
}

TEST_F(SrvWeatherTest, WindSpreadsAndAZeroTemperatureRange)
{
    Track("[weather]\nwind_speed_base=4\nwind_speed_range=3\nair_temp_base=18\nwind_direction=200\n");
    gDraws = {0.9f, Signed(0.0f), Signed(1.0f)}; // clear, T 18, wind 4 + 3
    SessionWeather first, next, warm;
    float wet;
    SrvWeatherFirstSession(0, &first, &wet);
    // 7 also shows that the temperature takes its draw although its range is zero; otherwise the
    // wind would get Signed(0) and stay at 4.
    EXPECT_FLOAT_EQ(first.windSpeed, 7.0f);
    EXPECT_FLOAT_EQ(first.windDirection, 200.0f);
    gDraws = {Signed(1.0f), Signed(1.0f)};
    SrvWeatherNextSession(0, &next, &first);
    EXPECT_FLOAT_EQ(next.windSpeed, 4.0f); // wind_temp_range 0: exactly the base
    // The draw pushes the temperature up, but with a zero range the clamp leaves only the base,
    // 18.
    EXPECT_FLOAT_EQ(next.airTemperature, 18.0f);
    // Unlike a following session, the warmup draws its condition anew, so 0.9 for clear comes
    // first.
    gDraws = {0.9f, Signed(1.0f), Signed(-1.0f)};
    SrvWeatherWarmup(0, &warm, &first);
    EXPECT_EQ(warm.condition, 0);
    EXPECT_FLOAT_EQ(warm.windSpeed, 4.0f);
    EXPECT_FLOAT_EQ(warm.airTemperature, 18.0f);
}

TEST_F(SrvWeatherTest, AltitudeHalvesTheDensity)
{
    const struct {
        const char* altitude;
        // What sea-level pressure is divided by: 5500 halves it, and an altitude below zero counts
        // as zero.
        double divisor;
    } cases[] = {{"0", 1.0}, {"5500", 2.0}, {"-300", 1.0}};
    for (const auto& c : cases) {
        Track(std::string("[track]\naltitude=") + c.altitude + "\n");
        gDraws = {0.9f};
        SessionWeather s;
        float wet;
        SrvWeatherFirstSession(0, &s, &wet);
        EXPECT_EQ(s.airDensity, static_cast<float>(1030.0 / c.divisor * 100.0 / (287.12016574585635 * 293.15)))
            << c.altitude;
    }
}

// A rainy first session warms up cloudy or clear from the temperature
// without its rain factor.
TEST_F(SrvWeatherTest, WarmupAfterRainStartsFromTheBareTemperature)
{
    Track("[weather]\nrainy_prob=1\ncloudy_prob=0\nair_temp_base=20\nair_temp_range=10\n");
    SessionWeather first{}, warm;
    first.condition = 2;
    first.airTemperature = 0.7f * 24.0f;
    // With rainy_prob=1 a draw of 0.5 would mean rain in a first session, but here it has to give
    // clear. The second draw leaves the temperature unchanged.
    gDraws = {0.5f, Signed(0.0f)};
    SrvWeatherWarmup(0, &warm, &first);
    EXPECT_EQ(warm.condition, 0);
    // 16.8 / 0.7 is 24, inside 20 +/- 10. Dividing by the factor may not round back exactly, hence
    // the tolerance.
    EXPECT_NEAR(warm.airTemperature, 24.0f, 1e-4f);
}

TEST_F(SrvWeatherTest, FixedWeatherAndTheEventTable)
{
    gSrvEvent.realisticWeather = 0;
    gSrvEvent.fixedCondition = 0;
    gSrvEvent.fixedTemperature = 15;
    gSrvEvent.fixedWindDirection = 3;
    gSrvEvent.fixedWindSpeed = 6;
    gSrvEvent.fixedTrackConditions = 0.4f;
    gDraws = {0.5f, 0.5f, 0.25f}; // derivations, then the sky
    ASSERT_EQ(SrvBuildEventWeather(0, 0), 0);
    for (int session = 0; session <= 5; ++session) {
        const SessionWeather* s = SrvGetSessionWeather(session);
        ASSERT_NE(s, nullptr);
        // The fixed direction counts in steps of 45 degrees: 3 x 45 = 135.
        EXPECT_EQ(s->windDirection, 135.0f);
        EXPECT_EQ(s->airTemperature, 15.0f);
    }
    EXPECT_EQ(SrvGetEventWeather()->skyChoice, 0.25f);
    const FakeCall* wet = FakeEngineLastCall(EC_PHY_TRACK_SET_WET_LEVEL);
    ASSERT_NE(wet, nullptr);
    EXPECT_EQ(wet->slots[0].i, 2);
    EXPECT_FLOAT_EQ(wet->slots[1].f, 0.4f);

    // A testing day writes index 0 and the sky only; every session reads 0.
    gSrvEvent.realisticWeather = 1;
    gSrvEvent.eventKind = 0;
    Track("[weather]\nair_temp_base=30\n");
    ASSERT_EQ(SrvBuildEventWeather(0, 1), 0);
    EXPECT_EQ(SrvGetSessionWeather(4), SrvGetSessionWeather(0));
    // The fixed build above gave every session 15 degrees, so a zero here shows that the table is
    // cleared before the testing day fills its one entry.
    EXPECT_EQ(SrvGetEventWeather()->sessions[3].airTemperature, 0.0f);
    EXPECT_EQ(SrvGetSessionWeather(0)->airTemperature, 30.0f);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_RESET_WET), 1);
}

// Settings and track data far outside any real weather give the bounds the
// worlds take, and the ground and density follow the air temperature in use.
TEST_F(SrvWeatherTest, WeatherBeyondWhatTheWorldsTakeIsHeldToIt)
{
    const auto density = [](double t) {
        return static_cast<float>(1030.0 * 100.0 / (287.12016574585635 * (273.15 + t)));
    };
    // The first five members are the inputs, the last four the values expected after the limits.
    struct Case {
        int realistic, temperature, windSpeed;
        float trackConditions;
        const char* track;
        float air, wind, density, wet;
    };
    const Case cases[] = {
        {0, 1000, 100000, 5.0f, "", 300.0f, 100.0f, density(300.0), 1.0f},
        {0, -300, -50, -1.0f, "", -273.0f, 0.0f, WEATHER_DENSITY_MAX, 0.0f},
        {1, 0, 0, 0.0f, "[weather]\nair_temp_base=1000\nwind_speed_base=100000\n", 300.0f, 100.0f, density(300.0),
         0.0f},
        {1, 0, 0, 0.0f, "[weather]\nair_temp_base=-274\n", -273.0f, 0.0f, WEATHER_DENSITY_MAX, 0.0f},
        {1, 0, 0, 0.0f, "[track]\naltitude=100000\n", 20.0f, 0.0f, WEATHER_DENSITY_MIN, 0.0f},
        // Hot enough to dry a wet track at once: kept as it is.
        {0, 100, 0, 0.0f, "", 100.0f, 0.0f, density(100.0), 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.temperature) + " " + std::to_string(c.windSpeed) + " " + c.track);
        gSrvEvent.realisticWeather = c.realistic;
        gSrvEvent.fixedTemperature = c.temperature;
        gSrvEvent.fixedWindSpeed = c.windSpeed;
        gSrvEvent.fixedTrackConditions = c.trackConditions;
        Track(c.track);
        gDraws.clear(); // clear skies, no spread
        if (c.realistic)
            gDraws = {0.9f};
        ASSERT_EQ(SrvBuildEventWeather(0, 0), 0);
        // The call log spans all passes of the loop, so the last call is the one that belongs to
        // this case.
        EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_PHY_TRACK_SET_WET_LEVEL)->slots[1].f, c.wet);
        for (int session = 1; session <= 4; ++session) {
            const SessionWeather* s = SrvGetSessionWeather(session);
            EXPECT_EQ(s->airTemperature, c.air) << session;
            EXPECT_EQ(s->windSpeed, c.wind) << session;
            EXPECT_EQ(s->airDensity, c.density) << session;
            // Derived from the limited air temperature, not the requested one: 300 gives 495. At
            // -273 the product would be about -450, which is where the lower bound takes over.
            const float ground = static_cast<float>(c.air * 1.5 * static_cast<double>(1.1f));
            EXPECT_EQ(s->trackTemperature, std::max(ground, WEATHER_TRACK_TEMP_MIN)) << session;
        }
    }
}

} // namespace
