// The bike-data overlay and its charts against the recording engine: the
// chart scale rule's edges, the charts' lines and labels with a zero maximum
// among them, and the overlay's texts, bars and charts at their places in
// the call log, with a bike state that cannot be read.
#include "game/ontrack/osc_overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/maths.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/osc_screens.h"
#include "game/race/race_client.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"

namespace {

constexpr int BIKE = 9;
constexpr int FONT = 5;
constexpr int MAGENTA = static_cast<int>(0xffff00ffu);
constexpr int GREY = static_cast<int>(0xffafafafu);
constexpr int BLACK = static_cast<int>(0xff000000u);
constexpr int LIGHT = static_cast<int>(0xffdfdfdfu);

struct Drawn {
    float x, y, size;
    int colour;
    std::string text;
    int justify;
};

// Texts are formatted into the caller's own buffer: kept as they are drawn.
std::vector<Drawn> gTexts;
int RecordText(const FakeCall* c)
{
    gTexts.push_back({c->slots[1].f, c->slots[2].f, c->slots[3].f, c->slots[4].i,
                      static_cast<const char*>(c->slots[5].p), c->slots[6].i});
    return 0;
}

const std::vector<Drawn>& Texts()
{
    return gTexts;
}

const Drawn* FindText(const std::vector<Drawn>& texts, const std::string& text)
{
    for (const Drawn& d : texts)
        if (d.text == text)
            return &d;
    return nullptr;
}

struct Line {
    float x1, y1, x2, y2;
    int colour;
};

std::vector<Line> Lines(int colour)
{
    std::vector<Line> out;
    for (int i = 0; i < FakeEngineCallCount(); ++i) {
        const FakeCall* c = FakeEngineGetCall(i);
        if (c->opcode == EC_DRW_LINE && c->slots[4].i == colour)
            out.push_back({c->slots[0].f, c->slots[1].f, c->slots[2].f, c->slots[3].f, colour});
    }
    return out;
}

// A damper of 1000 N per m/s, the steering damper 0.01 N m per deg/s, both
// resisting the motion; gScale 0 takes them away.
float gScale = 1.0f;
int Damper(const FakeCall* c)
{
    *static_cast<float*>(const_cast<void*>(c->slots[2].p)) = -1000.0f * gScale * c->slots[1].f;
    return 0;
}
int SteerCurve(const FakeCall* c)
{
    *static_cast<float*>(const_cast<void*>(c->slots[2].p)) = -0.01f * gScale * c->slots[1].f;
    return 0;
}

class OscOverlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngineStart();
        gTexts.clear();
        FakeEngineSetHandler(EC_FNT_DRAW_TEXT_JUSTIFIED, RecordText);
        gScale = 1.0f;
        FakeEngineSetHandler(EC_BIKE_QUERY_FRONT_DAMPER, Damper);
        FakeEngineSetHandler(EC_BIKE_QUERY_REAR_DAMPER, Damper);
        FakeEngineSetHandler(EC_BIKE_QUERY_STEER_CURVE, SteerCurve);
    }
    void TearDown() override { FakeEngineStop(); }
};

TEST(OscChartScaleTest, EdgesOfTheScaleRule)
{
    struct Case {
        float max;
        double decade;
        int n;
        float top;
    };
    const Case cases[] = {
        {0.5f, 1.0, 1, 1.0f},       // log10 0.5 taken towards zero: 0
        {100.0f, 100.0, 2, 200.0f}, // exactly a power of ten: one step more
        {1000.0f, 1000.0, 2, 2000.0f}, {10.0f, 10.0, 2, 20.0f}, {350.0f, 100.0, 4, 400.0f},
        {399.995f, 100.0, 5, 500.0f},                                                 // within 0.01 of the top
        {9.999f, 1.0, 11, 11.0f},      {0.05f, 0.1, 1, 0.1f},   {0.0f, 0.0, 0, 0.0f}, // no damper: no scale
        {NAN, 0.0, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.max);
        double decade = -1.0;
        int n = -1;
        EXPECT_NEAR(OscChartScale(c.max, &decade, &n), c.top, 1e-4f);
        EXPECT_NEAR(decade, c.decade, 1e-9);
        EXPECT_EQ(n, c.n);
    }
}

// The largest force 290 N: steps of 100 up to 300, three grid lines each
// side, labels upwards at their steps, and one curve per direction.
TEST_F(OscOverlayTest, DamperChartScalesItsCurves)
{
    OscDrawDamperGraph(BIKE, 1, 0.64f, FONT);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_QUERY_REAR_DAMPER), 60);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_QUERY_FRONT_DAMPER), 0);
    const std::vector<Line> grid = Lines(GREY);
    ASSERT_EQ(grid.size(), 6u);
    EXPECT_NEAR(grid[0].y1, 0.67f, 1e-6f);
    EXPECT_NEAR(grid[3].y1, 0.77f, 1e-6f);
    EXPECT_NEAR(grid[5].x2, 0.79f, 1e-6f);
    const std::vector<Line> axes = Lines(BLACK);
    ASSERT_EQ(axes.size(), 2u);
    EXPECT_NEAR(axes[1].y1, 0.57f, 1e-6f);
    EXPECT_NEAR(axes[1].y2, 0.87f, 1e-6f);
    const std::vector<Drawn>& texts = Texts();
    const Drawn* speed = FindText(texts, "0.3 m/s");
    ASSERT_NE(speed, nullptr);
    EXPECT_NEAR(speed->x, 0.79f, 1e-6f);
    EXPECT_NEAR(speed->y, 0.73f, 1e-6f);
    EXPECT_EQ(speed->justify, 2);
    const char* labels[] = {"0", "100", "200", "300"};
    for (int i = 0; i <= 3; ++i) {
        const Drawn* l = FindText(texts, labels[i]);
        ASSERT_NE(l, nullptr) << labels[i];
        EXPECT_NEAR(l->x, 0.63f, 1e-6f);
        EXPECT_NEAR(l->y, 0.72f - 0.05f * i, 1e-6f);
        EXPECT_EQ(l->justify, 2);
    }
    const std::vector<Line> curves = Lines(MAGENTA);
    ASSERT_EQ(curves.size(), 58u);
    // Rebound rises to 290 / 300 of the height, compression falls as far.
    EXPECT_NEAR(curves[28].x2, 0.79f, 1e-6f);
    EXPECT_NEAR(curves[28].y2, 0.72f - 0.15f * 290.0f / 300.0f, 1e-5f);
    EXPECT_NEAR(curves[57].y2, 0.72f + 0.15f * 290.0f / 300.0f, 1e-5f);
}

// No damper and no steering damper: axes and a 0, nothing divided by a zero
// top.
TEST_F(OscOverlayTest, ZeroMaximumDrawsAxesAndZeroOnly)
{
    gScale = 0.0f;
    OscDrawDamperGraph(BIKE, 0, 0.84f, FONT);
    OscDrawSteerDamperGraph(BIKE, FONT);
    EXPECT_TRUE(Lines(GREY).empty());
    EXPECT_TRUE(Lines(MAGENTA).empty());
    EXPECT_EQ(Lines(BLACK).size(), 3u);
    std::vector<std::string> texts;
    for (const Drawn& d : Texts())
        texts.push_back(d.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0.3 m/s", "0", "300.0 deg/s", "0"}));
}

// 2.9 N m at 290 deg/s: steps of 1 up to 3, the curve drawn upwards.
TEST_F(OscOverlayTest, SteeringDamperChart)
{
    OscDrawSteerDamperGraph(BIKE, FONT);
    const FakeCall* last = FakeEngineLastCall(EC_BIKE_QUERY_STEER_CURVE);
    ASSERT_NE(last, nullptr);
    EXPECT_FLOAT_EQ(last->slots[1].f, 290.0f);
    EXPECT_EQ(Lines(GREY).size(), 3u);
    const std::vector<Drawn>& texts = Texts();
    const Drawn* rate = FindText(texts, "300.0 deg/s");
    ASSERT_NE(rate, nullptr);
    EXPECT_NEAR(rate->x, 0.21f, 1e-6f);
    EXPECT_NEAR(rate->y, 0.21f, 1e-6f);
    const Drawn* three = FindText(texts, "3");
    ASSERT_NE(three, nullptr);
    EXPECT_NEAR(three->x, 0.05f, 1e-6f);
    EXPECT_NEAR(three->y, 0.05f, 1e-6f);
    const std::vector<Line> curve = Lines(MAGENTA);
    ASSERT_EQ(curve.size(), 29u);
    EXPECT_NEAR(curve[0].x1, 0.06f, 1e-6f);
    EXPECT_NEAR(curve[0].y1, 0.2f, 1e-6f);
    EXPECT_NEAR(curve[28].x2, 0.21f, 1e-6f);
    EXPECT_NEAR(curve[28].y2, 0.2f - 0.15f * 2.9f / 3.0f, 1e-5f);
}

class OscOverlayFrameTest : public OscOverlayTest {
protected:
    void SetUp() override
    {
        OscOverlayTest::SetUp();
        gProfileSettings = ProfileSettings{};
        RaceCliClear();
        CliClearSlots();
        gLocalRiderSlot = 1;
        RiderSlot s = CliSlots()[0];
        s.inUse = 1;
        s.bikePresent = 1;
        s.physicsBike = BIKE;
        BikeTelemetry& t = s.telemetry;
        Mat4 id;
        Mat4Identity(&id);
        std::memcpy(t.chassisPose, id.m, sizeof id.m);
        // The steering head leant back by 24 degrees.
        Mat4RotateX(&id, -24.0f);
        std::memcpy(t.steerPose, id.m, sizeof id.m);
        t.steerTorqueMean = 5.0f;
        t.wheelbase = 1.4125f;
        t.frontLoadPercent = 52.3f;
        t.comHeight = 0.65625f;
        t.groundClearance = 0.125f;
        t.seatHeight = 0.8125f;
        t.wingForces[0] = 49.05f;
        t.wingForces[1] = 98.1f;
        t.engineSpeed = 200.0f;
        t.engineWear = 12.5f;
        t.brakeDiscTemperature[0] = 350.75f;
        t.brakeDiscTemperature[1] = 210.5f;
        t.throttleInput = 0.5f;
        t.frontBrakeInput = 0.25f;
        t.frontTravel = 0.0625f;
        // Sprung at both ends: the fork's slider posed, a classic shock.
        Mat4Identity(&id);
        std::memcpy(t.frontSuspensionPose, id.m, sizeof id.m);
        t.frontTravelRatio = 0.25f;
        t.rearTravel = 0.03125f;
        t.rearTravelRatio = 0.625f;
        t.frontNaturalFrequency = 1.5f;
        t.frontBumpDamping = 0.25f;
        FakeEngineSetHandler(EC_BIKE_GET_STATE, [](const FakeCall* c) {
            auto* st = static_cast<BikeStateInfo*>(const_cast<void*>(c->slots[1].p));
            *st = BikeStateInfo{};
            st->engineTemperature = 95.5f;
            st->coolantTemperature = 80.25f;
            st->thermostat = 0.456f;
            st->carcassTemperatures[0] = 61.5f;
            st->carcassTemperatures[1] = 66.5f;
            const float front[3] = {70.5f, 71.5f, 72.5f}, rear[3] = {80.5f, 81.5f, 82.5f};
            std::memcpy(st->frontZoneTemperatures, front, sizeof front);
            std::memcpy(st->rearZoneTemperatures, rear, sizeof rear);
            st->frontZoneWear[0] = 0.25f;
            return 0;
        });
        // Full force 10 N m, linearity 1: 5 N m fills a quarter of the side.
        FakeEngineSetHandler(EC_INP_GET_CONTROL_FORCE_FEEDBACK, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = 1;
            *static_cast<float*>(const_cast<void*>(c->slots[2].p)) = 10.0f;
            *static_cast<float*>(const_cast<void*>(c->slots[4].p)) = 1.0f;
            return 0;
        });
        gGameOverlays.debugPhysics = 1;
        gGameOverlays.physicsDebugPage = 1;
        CliSetSlot(0, s);
    }
    void TearDown() override
    {
        OscTestingHudProc(0, GUI_MSG_CLOSE, 0, "");
        gGameOverlays.debugPhysics = 0;
        gGameOverlays.physicsDebugPage = 0;
        CliClearSlots();
        OscOverlayTest::TearDown();
    }
    static void Draw()
    {
        gTexts.clear();
        OscTestingHudProc(0, GUI_MSG_DRAW, 0, "");
    }
    // The filled rectangles drawn, in order.
    static std::vector<std::vector<float>> Filled()
    {
        std::vector<std::vector<float>> out;
        for (int i = 0; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == EC_DRW_RECT_FILLED)
                out.push_back({c->slots[0].f, c->slots[1].f, c->slots[2].f, c->slots[3].f});
        }
        return out;
    }
    static bool HasFilled(float x1, float y1, float x2, float y2)
    {
        for (const std::vector<float>& r : Filled())
            if (std::fabs(r[0] - x1) < 1e-5f && std::fabs(r[1] - y1) < 1e-5f && std::fabs(r[2] - x2) < 1e-5f &&
                std::fabs(r[3] - y2) < 1e-5f)
                return true;
        return false;
    }
};

TEST_F(OscOverlayFrameTest, ReadOutsAtTheirPlaces)
{
    Draw();
    const float cell = 0.058333334f, left = 0.008333334f, top = 0.26666668f;
    const Drawn expected[] = {
        {0.5f, 0.24f, 0.05f, MAGENTA, "Steer Torque: 5.000000", 1},
        {0.76f, 0.36f, 0.02f, LIGHT, "Engine Temp: 95.50 C", 0},
        {0.76f, 0.38f, 0.02f, LIGHT, "Water Temp: 80.25 C", 0},
        {0.76f, 0.40f, 0.02f, LIGHT, "Thermostat: 46%", 0},
        {0.01f, 0.36f, 0.02f, LIGHT, "Wheelbase: 1412 mm", 0},
        {0.01f, 0.38f, 0.02f, LIGHT, "Weight Dist.: 52.3%", 0},
        {0.01f, 0.40f, 0.02f, LIGHT, "CoG Height: 656 mm", 0},
        {0.01f, 0.42f, 0.02f, LIGHT, "Rake Angle: 24.0 deg", 0},
        {0.01f, 0.44f, 0.02f, LIGHT, "Ground Clearance: 125 mm", 0},
        {0.01f, 0.46f, 0.02f, LIGHT, "Seat Height: 812 mm", 0},
        {0.01f, 0.48f, 0.02f, LIGHT, "Wings Downforce: 10.0 kg", 0},
        {0.01f, 0.50f, 0.02f, LIGHT, "Wings Drag: 5.0 kg", 0},
        {0.76f, 0.43f, 0.02f, LIGHT, "Engine RPM: 12000", 0},
        {0.76f, 0.45f, 0.02f, LIGHT, "Engine Damage: 12.50%", 0},
        {0.76f, 0.48f, 0.02f, LIGHT, "Front Brake Temp: 350 C", 0},
        {0.76f, 0.50f, 0.02f, LIGHT, "Rear Brake Temp: 210 C", 0},
        {left + 1.5f * cell, top - 0.03f, 0.03f, MAGENTA, "61.5", 1},
        {left + 0.5f * cell, top, 0.03f, MAGENTA, "70.5", 1},
        {left + 2.5f * cell, top, 0.03f, MAGENTA, "72.5", 1},
        {0.81666667f + 1.5f * cell, top - 0.03f, 0.03f, MAGENTA, "66.5", 1},
        {0.81666667f + 0.5f * cell, top, 0.03f, MAGENTA, "80.5", 1},
        {0.01f, 0.65f, 0.03f, MAGENTA, "62 mm", 0},
        {0.08f, 0.65f, 0.03f, MAGENTA, "31 mm", 0},
    };
    const std::vector<Drawn>& texts = Texts();
    for (const Drawn& e : expected) {
        SCOPED_TRACE(e.text);
        const Drawn* d = FindText(texts, e.text);
        ASSERT_NE(d, nullptr);
        EXPECT_NEAR(d->x, e.x, 1e-6f);
        EXPECT_NEAR(d->y, e.y, 1e-6f);
        EXPECT_NEAR(d->size, e.size, 1e-6f);
        EXPECT_EQ(d->colour, e.colour);
        EXPECT_EQ(d->justify, e.justify);
    }
    // The force bar a quarter to the right; the front tyre's first zone a
    // quarter worn; throttle half up from the bottom, front brake a quarter
    // down from the top; the fork's spring a quarter extended fills three
    // quarters of its bar, the shock's at five eighths three eighths.
    EXPECT_TRUE(HasFilled(0.5f, 0.3f, 0.55f, 0.35f));
    EXPECT_TRUE(HasFilled(left, top + 0.03f + 0.25f * 0.022222223f, left + cell, top + 0.03f + 0.022222223f));
    EXPECT_TRUE(HasFilled(10 / 1600.0f, 830 / 900.0f, 30 / 1600.0f, 860 / 900.0f));
    EXPECT_TRUE(HasFilled(100 / 1600.0f, 800 / 900.0f, 120 / 1600.0f, 815 / 900.0f));
    EXPECT_TRUE(HasFilled(10 / 1600.0f, 520 / 900.0f, 30 / 1600.0f, 580 / 900.0f));
    EXPECT_TRUE(HasFilled(90 / 1600.0f, 550 / 900.0f, 110 / 1600.0f, 580 / 900.0f));
    EXPECT_EQ(FindText(texts, "F: 1.50 hz | SB: 0.25 | FB: 0.00 | SR: 0.00 | FR: 0.00"), nullptr) << "page 1";
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_QUERY_FRONT_DAMPER), 0);
}

// The second page adds the frequencies and the charts; a bike state that
// cannot be read leaves its values out; without the flag or with the page
// off nothing is drawn.
// A rigid front and a hardtail have no spring to compress: their bars stay
// empty, where the shares they leave at 0 would read fully compressed.
TEST_F(OscOverlayFrameTest, UnsprungEndsLeaveTheirBarsEmpty)
{
    RiderSlot s = CliSlots()[0];
    std::memset(s.telemetry.frontSuspensionPose, 0, sizeof s.telemetry.frontSuspensionPose);
    s.telemetry.frontTravelRatio = s.telemetry.rearTravelRatio = 0.0f;
    s.telemetry.frontTravel = s.telemetry.rearTravel = 0.0f;
    s.telemetry.rearSuspensionType = BIKE_REAR_HARDTAIL;
    CliSetSlot(0, s);
    Draw();
    EXPECT_TRUE(HasFilled(10 / 1600.0f, 580 / 900.0f, 30 / 1600.0f, 580 / 900.0f));
    EXPECT_TRUE(HasFilled(90 / 1600.0f, 580 / 900.0f, 110 / 1600.0f, 580 / 900.0f));
}

TEST_F(OscOverlayFrameTest, PagesAndAnUnreadableState)
{
    gGameOverlays.physicsDebugPage = 2;
    Draw();
    const Drawn* f = FindText(Texts(), "F: 1.50 hz | SB: 0.25 | FB: 0.00 | SR: 0.00 | FR: 0.00");
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(f->y, 0.80f, 1e-6f);
    EXPECT_NE(FindText(Texts(), "R: 0.00 hz | SB: 0.00 | FB: 0.00 | SR: 0.00 | FR: 0.00"), nullptr);
    EXPECT_NE(FindText(Texts(), "0 mm"), nullptr) << "no fork ranges: the fork chart's travel";
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_QUERY_FRONT_DAMPER), 60);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_QUERY_REAR_DAMPER), 60);
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_QUERY_STEER_CURVE), 30);

    FakeEngineSetResult(EC_BIKE_GET_STATE, 1);
    Draw();
    EXPECT_EQ(FindText(Texts(), "Engine Temp: 0.00 C"), nullptr);
    EXPECT_EQ(FindText(Texts(), "Thermostat: 0%"), nullptr);
    EXPECT_EQ(FindText(Texts(), "0.0"), nullptr) << "no tyre blocks";
    EXPECT_NE(FindText(Texts(), "Engine RPM: 12000"), nullptr);

    for (int flag : {0, 1}) {
        gGameOverlays.debugPhysics = flag;
        gGameOverlays.physicsDebugPage = flag ? 0 : 2;
        Draw();
        EXPECT_EQ(FindText(Texts(), "Engine RPM: 12000"), nullptr) << flag;
    }
}

} // namespace
