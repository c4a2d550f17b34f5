#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/game/ontrack/view_fixture.h"

namespace {

float gRandom;
int gCovered;

int Covered(const float*, float* covered)
{
    *covered = gCovered ? 1.0f : 0.0f;
    return 0;
}

// One effect list as the visor last handed it to the engine.
struct Trail {
    int calls;
    float value;
    int count;
    const float* entries;
    int quads;
    const float* quad;
};

Trail LastTrail(int slot)
{
    Trail t{};
    for (int i = FakeEngineCallCount() - 1; i >= 0; i--) {
        const FakeCall* c = FakeEngineGetCall(i);
        if (c->opcode != EC_SCN_EFFECT_SET_TRAIL || c->slots[1].i != slot)
            continue;
        if (t.calls++ == 0) {
            t.value = c->slots[2].f;
            t.count = c->slots[3].i;
            t.entries = static_cast<const float*>(c->slots[4].p);
            t.quads = c->slots[5].i;
            t.quad = static_cast<const float*>(c->slots[6].p);
        }
    }
    return t;
}

int DisableCount(int slot)
{
    int n = 0;
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* c = FakeEngineGetCall(i);
        n += c->opcode == EC_SCN_EFFECT_DISABLE && c->slots[1].i == slot;
    }
    return n;
}

class VisorTest : public ViewTestBase {
protected:
    void SetUp() override
    {
        ViewTestBase::SetUp();
        gRandom = 0.5f;
        gCovered = 0;
        FakeEngineSetHandler(EC_MTH_RANDOM_UNIT, [](const FakeCall* c) {
            *static_cast<float*>(const_cast<void*>(c->slots[0].p)) = gRandom;
            return 0;
        });
        CliDisplayEntries entries{};
        entries.tscIsUnderCover = Covered;
        CliBindDisplayEntries(&entries);
    }
    // Drops that fall under gravity alone: 0.05 visor units/s², no friction,
    // no air flow; ten drops a second whatever the speed. Frames of the rain
    // tests last 125 ms, which the visor takes as 0.1 s: one drop a frame.
    static void RunningDrops()
    {
        Write("effects/visor/rain_params.cfg", "size_min = 0.1\nsize_max = 0.1\ngenrate_base = 10\n"
                                               "gravity_factor = 0.05\n");
    }
    // One frame at the bike's distance (m) and clock (ms).
    void Visor(float distance, int clockMs, int weather = 0, int kind = VIEW_KIND_ONBOARD)
    {
        bike.distanceRidden = distance;
        bike.clockMs = clockMs;
        ViewUpdateVisor(1, weather, &bike, kind);
    }
};

TEST_F(VisorTest, DirtGathersWithTheDistanceRidden)
{
    struct Case {
        float random;
        float distance;
        float intensity;
        int listed;
    };
    // Spot i shows from (i + delay) x 3000 m on; the delay is the random draw.
    const Case cases[] = {
        {0.5f, 0, 0, 0},
        {0.5f, 1000, 1000 / 150000.0f, 0},
        {0.5f, 2000, 2000 / 150000.0f, 1},
        {0.5f, 4000, 4000 / 150000.0f, 1},
        {0.5f, 5000, 5000 / 150000.0f, 2},
        {0.5f, 147000, 0.98f, 49},
        {0.5f, 150000, 1, 50},
        {0.5f, 400000, 1, 50},
        {0.0f, 147000, 0.98f, 49},
        {0.0f, 147010, 147010 / 150000.0f, 50}, // the 50th from 147 km on
    };
    float lastRandom = -1;
    for (const Case& c : cases) {
        if (c.random != lastRandom) {
            gRandom = lastRandom = c.random;
            LoadAt(0);
            Visor(0, 0);
        }
        Visor(c.distance, 0);
        const Trail t = LastTrail(0);
        EXPECT_NEAR(t.value, c.intensity, 1e-6) << c.distance;
        EXPECT_EQ(t.count, c.listed) << c.distance;
        EXPECT_EQ(t.quads, 0);
    }
    // A spot as listed: x, y, angle, size, variant, weight.
    const Trail t = LastTrail(0);
    const float* e = t.entries;
    EXPECT_FLOAT_EQ(e[0], 0.0f);
    EXPECT_FLOAT_EQ(e[3], 0.15f);
    EXPECT_FLOAT_EQ(e[5], 1.0f);
    gRandom = 0.5f;
    ViewResetVisor();
    Visor(6000, 0);
    e = LastTrail(0).entries;
    const float want[6] = {0.5f, 0.5f, static_cast<float>(MTH_PI), 0.2f, 0.5f, 1.0f};
    for (int i = 0; i < 6; i++)
        EXPECT_NEAR(e[i], want[i], 1e-6) << i;
    ViewSave();
}

TEST_F(VisorTest, PlacingTheBikeAgainHidesTheDirtUntilTheOldOriginIsPassed)
{
    LoadAt(0);
    Visor(30000, 0); // the origin
    Visor(90000, 0);
    EXPECT_EQ(LastTrail(0).count, 20);
    for (float d : {0.0f, 1000.0f, 29000.0f, 30000.0f}) {
        Visor(d, 0);
        EXPECT_EQ(LastTrail(0).count, 0) << d;
        EXPECT_FLOAT_EQ(LastTrail(0).value, 0.0f) << d;
    }
    Visor(31600, 0);
    EXPECT_EQ(LastTrail(0).count, 1);
    ViewSave();
}

TEST_F(VisorTest, ExternalViewDisablesOnlyTheDirt)
{
    LoadAt(0);
    Visor(0, 0, VISOR_WEATHER_RAIN, VIEW_KIND_EXTERNAL);
    const int rainLists = LastTrail(1).calls;
    Visor(60000, 100, VISOR_WEATHER_RAIN, VIEW_KIND_EXTERNAL);
    EXPECT_EQ(DisableCount(0), 2);
    EXPECT_EQ(DisableCount(1), 0);
    EXPECT_EQ(LastTrail(1).calls, rainLists + 1);
    EXPECT_EQ(LastTrail(0).calls, 0);
    // Dry weather turns the rain off in every view.
    Visor(60000, 200, 0, VIEW_KIND_ONBOARD);
    EXPECT_EQ(DisableCount(1), 1);
    EXPECT_EQ(LastTrail(0).count, 20);
    ViewSave();
}

TEST_F(VisorTest, NoNewDropsUnderCoverButOldOnesRunAndFade)
{
    RunningDrops();
    LoadAt(0);
    int clock = 0;
    Visor(0, clock, VISOR_WEATHER_RAIN);
    for (int i = 0; i < 3; i++)
        Visor(0, clock += 125, VISOR_WEATHER_RAIN);
    const int drops = LastTrail(1).count;
    EXPECT_EQ(drops, 3);
    gCovered = 1;
    float lastY = 0, lastFade = 2;
    for (int i = 0; i < 20; i++) {
        Visor(0, clock += 125, VISOR_WEATHER_RAIN);
        const Trail t = LastTrail(1);
        ASSERT_EQ(t.count, drops);
        EXPECT_GT(t.entries[1], lastY) << i; // the first drop keeps running
        lastY = t.entries[1];
        // The oldest trail point, the first drop's birth, fades as it ages.
        float oldest = 2;
        for (int q = 0; q < t.quads; q++)
            oldest = std::fmin(oldest, t.quad[q * 12 + 10]);
        EXPECT_LT(oldest, lastFade) << i;
        lastFade = oldest;
    }
    ViewSave();
}

TEST_F(VisorTest, TrailClosesSegmentsPastTheSpacingAndKeepsEight)
{
    RunningDrops();
    LoadAt(0);
    Visor(0, 0, VISOR_WEATHER_RAIN);
    Visor(0, 125, VISOR_WEATHER_RAIN); // one drop
    gCovered = 1;
    int clock = 125, most = 0;
    float firstStart = -1;
    auto span = [](const float* quad) { return (quad[9] - quad[8]) * 0.1f; }; // path units
    for (int frame = 0; frame < 60; frame++) {
        Visor(0, clock += 125, VISOR_WEATHER_RAIN);
        const Trail t = LastTrail(1);
        ASSERT_EQ(t.count, 1);
        ASSERT_LE(t.quads, 9);
        // The open piece since the last trail point comes first and is never
        // longer than the spacing; every closed segment is.
        const int open = t.quads > 0 && span(t.quad) <= 0.05f ? 1 : 0;
        const int segments = t.quads - open;
        for (int q = open; q < t.quads; q++) {
            EXPECT_GT(span(t.quad + q * 12), 0.05f) << frame << " " << q;
            if (q > open) { // each segment starts where the one before it ended
                EXPECT_NEAR(t.quad[q * 12 + 8], t.quad[(q - 1) * 12 + 9], 1e-3) << q;
            }
        }
        if (open && segments > 0) {
            EXPECT_NEAR(t.quad[8], t.quad[(t.quads - 1) * 12 + 9], 1e-3);
        }
        EXPECT_LE(segments, 8);
        most = std::max(most, segments);
        if (segments == 8 && firstStart < 0)
            firstStart = t.quad[open * 12 + 8];
    }
    EXPECT_EQ(most, 8);
    // Later segments pushed the first ones out.
    const Trail t = LastTrail(1);
    const int open = span(t.quad) <= 0.05f ? 1 : 0;
    EXPECT_GT(t.quad[open * 12 + 8], firstStart);
    ViewSave();
}

TEST_F(VisorTest, DefaultParametersLeaveStaticDrops)
{
    LoadAt(0);
    bike.speed = 20; // 10.3 drops a second
    int clock = 0;
    Visor(0, clock, VISOR_WEATHER_RAIN);
    for (int i = 0; i < 30; i++)
        Visor(0, clock += 125, VISOR_WEATHER_RAIN);
    const Trail t = LastTrail(1);
    EXPECT_EQ(t.count, 30);
    EXPECT_EQ(t.quads, 0);
    for (int i = 0; i < t.count; i++) {
        EXPECT_FLOAT_EQ(t.entries[i * 6 + 0], 0.5f);
        EXPECT_FLOAT_EQ(t.entries[i * 6 + 1], 0.5f);
        EXPECT_NEAR(t.entries[i * 6 + 3], 0.1f + 0.0625f * 0.05f, 1e-6); // 0.5^4 of the range
    }
    // With all fifty taken the oldest is replaced.
    for (int i = 0; i < 30; i++)
        Visor(0, clock += 125, VISOR_WEATHER_RAIN);
    EXPECT_EQ(LastTrail(1).count, 50);
    ViewSave();
}

TEST_F(VisorTest, RainAfterALongDryRunCostsOneFrame)
{
    RunningDrops();
    bike.speed = 20;
    // Straight into rain late in a session, and rain after twenty dry minutes.
    for (int dryMinutes : {0, 20}) {
        LoadAt(0);
        int clock = 600000;
        if (dryMinutes) {
            Visor(0, clock, 0);
            clock += dryMinutes * 60000;
            Visor(0, clock, 0);
        }
        Visor(0, clock + 125, VISOR_WEATHER_RAIN);
        const Trail t = LastTrail(1);
        EXPECT_EQ(t.count, 1) << dryMinutes;
        // One frame of 20 steps of 5 ms under 0.05 units/s²: 0.05 h² (1 + ... + 20).
        EXPECT_NEAR(t.entries[1] - 0.5f, 0.05f * 0.005f * 0.005f * 210, 2e-7) << dryMinutes;
        ViewSave();
    }
}

// Rain files whose rates run past any count (or are no number) fill the
// visor at most, and a negative rate makes no drops, frame after frame.
TEST_F(VisorTest, RainRatesPastAnyCountFillTheVisorAtMost)
{
    bike.speed = 40;
    const struct {
        const char* file;
        int drops;
    } cases[] = {
        {"genrate_base = 1e30\n", VISOR_DROPS},
        {"genrate_speed = 3e38\n", VISOR_DROPS},
        {"genrate_base = -1e30\n", 0},
        {"genrate_base = -5\n", 0},
        {"genrate_base = inf\ngenrate_speed = -inf\n", 0},
    };
    for (const auto& c : cases) {
        Write("effects/visor/rain_params.cfg", c.file);
        LoadAt(0);
        int clock = 0;
        Visor(0, clock, VISOR_WEATHER_RAIN);
        for (int i = 0; i < 40; i++)
            Visor(0, clock += 125, VISOR_WEATHER_RAIN);
        EXPECT_EQ(LastTrail(1).count, c.drops) << c.file;
        ViewSave();
    }
}

TEST_F(VisorTest, TearOffCleansAfterItsTimeAndRefusesWhenBusyOrUsedUp)
{
    RunningDrops();
    LoadAt(0);
    int clock = 0;
    float distance = 0;
    auto dirty = [&]() {
        distance += 60000;
        Visor(distance, clock += 125, VISOR_WEATHER_RAIN);
        return LastTrail(0).count;
    };
    Visor(0, 0, VISOR_WEATHER_RAIN);
    ASSERT_EQ(dirty(), 20);
    ASSERT_GT(LastTrail(1).count, 0);
    for (int pull = 0; pull < 5; pull++) {
        ViewStartTearOff();
        ViewUpdateTearOff(450);
        EXPECT_EQ(dirty(), 40) << pull; // not yet
        ViewUpdateTearOff(1);
        Visor(distance, clock += 125, VISOR_WEATHER_RAIN);
        EXPECT_EQ(LastTrail(0).count, 0) << pull; // clean from here
        EXPECT_EQ(LastTrail(1).count, 1) << pull; // the rain too, but this frame's drop
        // Within 900 ms of the pull another is refused.
        ViewStartTearOff();
        ViewUpdateTearOff(449);
        ViewStartTearOff();
        ViewUpdateTearOff(1000);
        EXPECT_EQ(dirty(), 20) << pull;
    }
    ViewUpdateTearOff(1);
    ViewStartTearOff(); // none left
    ViewUpdateTearOff(1000);
    EXPECT_EQ(dirty(), 40);
    ViewSave();
}

TEST_F(VisorTest, ShippedRainParametersMakeDropsRun)
{
    std::ifstream in(MORVALE_SOURCE_DIR "/data/effects/visor/rain_params.cfg");
    ASSERT_TRUE(in.good());
    Write("effects/visor/rain_params.cfg", std::string(std::istreambuf_iterator<char>(in), {}));
    LoadAt(0);
    bike.speed = 40;
    int clock = 0;
    Visor(0, clock, VISOR_WEATHER_RAIN);
    for (int i = 0; i < 20; i++)
        Visor(0, clock += 125, VISOR_WEATHER_RAIN);
    Trail t = LastTrail(1);
    ASSERT_GT(t.count, 10);
    // Gravity pulls the drops down the visor (the random draws put every one
    // at the middle with the middle size); the air flow of 40 m/s pushes them
    // out sideways past the middle, and they leave trails.
    EXPECT_GT(t.entries[1], 0.6f);
    EXPECT_GT(t.entries[0], 0.52f);
    EXPECT_GT(t.quads, t.count);
    // Under cover at speed for five minutes the drops blown off the visor
    // stop far out of sight instead of running off to no number at all.
    gCovered = 1;
    for (int i = 0; i < 3000; i++)
        Visor(0, clock += 125, VISOR_WEATHER_RAIN);
    t = LastTrail(1);
    for (int i = 0; i < t.count * 6; i++)
        ASSERT_TRUE(std::isfinite(t.entries[i])) << i;
    for (int i = 0; i < t.quads * 12; i++)
        ASSERT_TRUE(std::isfinite(t.quad[i])) << i;
    EXPECT_GT(std::fabs(t.entries[0] - 0.5f), 1.0f);
    ViewSave();
}

} // namespace
