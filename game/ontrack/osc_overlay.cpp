// The bike-data overlay: what the physics debug page shows over the testing
// frame, and the charts of the suspension it draws on its second page.
//
// The overlay names eight level bars and a triple per wheel without saying
// what fills them; they show:
//   bars 2 and 3: the throttle the engine sees and the throttle after the
//     shift sequence (beside the rider's throttle after the aids);
//   bars 7 and 8: the clutch's engagement and the clutch lever after the
//     shift sequence (beside the clutch after the aids);
//   each wheel block: the carcass temperature as its header, the three zone
//     temperatures as its values and the three zones' wear as the fractions
//     of their boxes.
#include "game/ontrack/osc_overlay.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "engine/core/maths.h"
#include "game/multiplayer/cli_client.h"
#include "game/shell/control_actions.h"
#include "game/shell/opt_gauge.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"

namespace {

constexpr int BLACK = static_cast<int>(0xff000000u);
constexpr int GREY = static_cast<int>(0xffafafafu);
constexpr int MAGENTA = static_cast<int>(0xffff00ffu);
constexpr int BLUE = static_cast<int>(0xffff0000u);
constexpr int RED = static_cast<int>(0xff0000ffu);
constexpr int GREEN = static_cast<int>(0xff00ff00u);
constexpr int LIGHT = static_cast<int>(0xffdfdfdfu);
constexpr int PANEL = 0x3f000000;
constexpr float CHART = 0.15f; // width and height of every chart
constexpr float LABEL_SIZE = 0.02f;
constexpr float SMALL = 0.02f;
constexpr float MEDIUM = 0.03f;
constexpr int SAMPLES = 30;
constexpr float GRAVITY = 9.81f;
// A fork longer than this is bad data; the chart stops there.
constexpr int FORK_MM_MAX = 1000;

enum Justify { LEFT = 0, CENTRE = 1, RIGHT = 2 };

int sFont;

void Text(int font, float x, float y, float size, int colour, int justify, const char* format, ...)
    __attribute__((format(printf, 7, 8)));
void Text(int font, float x, float y, float size, int colour, int justify, const char* format, ...)
{
    char text[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    EngFntDrawTextJustified(font, x, y, size, colour, text, justify);
}

// Grey grid lines from x over the chart's width, n steps away from the axis
// at y in direction (-1 up, 1 down).
void GridLines(float x, float y, int n, float direction)
{
    for (int i = 1; i <= n; ++i) {
        const float at = y + direction * static_cast<float>(i) * CHART / static_cast<float>(n);
        EngDrwLine(x, at, x + CHART, at, GREY);
    }
}

// The labels of the scale upwards from the axis at y, right-aligned at
// labelX; a chart without a scale shows its 0 only.
void ScaleLabels(int font, float labelX, float y, int n, double decade)
{
    for (int i = 0; i <= n; ++i) {
        const float at = n > 0 ? y - static_cast<float>(i) * CHART / static_cast<float>(n) : y;
        Text(font, labelX, at, LABEL_SIZE, BLACK, RIGHT, "%d", static_cast<int>(i * decade));
    }
}

// values[0..count-1] / top as a curve from x over the chart's width, rising
// from the axis at y. Nothing without a scale.
void Curve(const float* values, int count, float top, float x, float y, int colour)
{
    if (!(top > 0.0f) || count < 2)
        return;
    const float step = CHART / static_cast<float>(count - 1);
    for (int i = 1; i < count; ++i) {
        const float x1 = x + step * static_cast<float>(i - 1), x2 = x + step * static_cast<float>(i);
        EngDrwLine(x1, y - values[i - 1] / top * CHART, x2, y - values[i] / top * CHART, colour);
    }
}

void DrawForkGraph(int bike, int font)
{
    constexpr float X = 0.84f, Y = 0.20f;
    static BikeSetup setup;
    static BikeSetupRanges ranges;
    setup = BikeSetup{};
    ranges = BikeSetupRanges{};
    EngBikeGetSetup(bike, &setup);
    int travelMm = 0;
    if (EngBikeGetSetupRanges(bike, &setup, &ranges) == 0 && ranges.frontLength > 0.0f)
        travelMm = std::min(static_cast<int>(ranges.frontLength * 1000.0f), FORK_MM_MAX);
    static float total[FORK_MM_MAX + 1], coil[FORK_MM_MAX + 1];
    const int count = travelMm > 0 ? travelMm + 1 : 0;
    float m = 0.0f;
    for (int i = 0; i < count; ++i) {
        EngBikeQueryForkForce(bike, ranges.frontLength - static_cast<float>(i) / 1000.0f, &total[i], &coil[i]);
        m = std::max({m, std::fabs(total[i]), std::fabs(coil[i])});
    }
    double decade = 0.0;
    int n = 0;
    const float top = OscChartScale(m, &decade, &n);
    GridLines(X, Y, n, -1.0f);
    EngDrwLine(X, Y, X + CHART, Y, BLACK);
    EngDrwLine(X, Y, X, Y - CHART, BLACK);
    Text(font, 0.99f, 0.21f, LABEL_SIZE, BLACK, RIGHT, "%d mm", MthRoundInt(ranges.frontLength * 1000.0f));
    ScaleLabels(font, X - 0.01f, Y, n, decade);
    Curve(coil, count, top, X, Y, BLUE);
    Curve(total, count, top, X, Y, MAGENTA);
}

// Bar s of the steering torque against the force feedback's full force,
// bent by its linearity: -1..1 across the outline.
float ForceShare(float torque)
{
    int enable = 0;
    float maxForce = 0.0f, deadZone = 0.0f, linearity = 0.0f;
    EngInpGetControlForceFeedback(gRidingControlIds[CTRL_LEAN], &enable, &maxForce, &deadZone, &linearity);
    // No full force configured: no share to show rather than a bar from a
    // division by zero.
    if (maxForce == 0.0f)
        return 0.0f;
    const float q = torque / maxForce;
    if (q == 0.0f || !std::isfinite(q))
        return 0.0f;
    return std::copysign(std::pow(std::fabs(q), linearity + 1.0f), q);
}

// The angle of the steering head against the ground: its up axis in the
// frame of the ground normal and the chassis heading, degrees.
float RakeAngle(const BikeTelemetry& t)
{
    Vec3 n{0.0f, 0.0f, 0.0f};
    for (const BikeTelemetryWheel& w : t.wheels) {
        if (w.inContact) {
            n.x += w.contactNormal[0];
            n.y += w.contactNormal[1];
            n.z += w.contactNormal[2];
        }
    }
    if (Vec3Normalize(&n, &n) != 0)
        n = Vec3{0.0f, 1.0f, 0.0f};
    const Vec3 forward{t.chassisPose[2], t.chassisPose[6], t.chassisPose[10]};
    const Vec3 up{t.steerPose[1], t.steerPose[5], t.steerPose[9]};
    float along = 0.0f;
    Vec3Dot(&along, &forward, &n);
    Vec3 f;
    Vec3MulAdd(&f, &forward, &n, -along);
    Vec3Normalize(&f, &f);
    float u = 0.0f, ahead = 0.0f;
    Vec3Dot(&u, &up, &n);
    Vec3Dot(&ahead, &up, &f);
    return -std::atan2(ahead, u) * MTH_RAD_TO_DEG_F;
}

void DrawWheelBlock(int font, float left, float header, const float* values, const float* fractions)
{
    constexpr float TOP = 0.26666668f, CELL = 0.058333334f, BOX = 0.022222223f;
    Text(font, left + 1.5f * CELL, TOP - 0.03f, MEDIUM, MAGENTA, CENTRE, "%.1f", header);
    for (int j = 0; j < 3; ++j) {
        const float x1 = left + static_cast<float>(j) * CELL, x2 = x1 + CELL;
        Text(font, x1 + CELL / 2.0f, TOP, MEDIUM, MAGENTA, CENTRE, "%.1f", values[j]);
        const float y1 = TOP + 0.03f, y2 = y1 + BOX;
        EngDrwRectFilled(x1, y1 + fractions[j] * BOX, x2, y2, BLACK);
        EngDrwRectOutline(x1, y1, x2, y2, MAGENTA);
    }
}

void DrawStateValues(int font, const BikeStateInfo& st)
{
    Text(font, 0.76f, 0.36f, SMALL, LIGHT, LEFT, "Engine Temp: %.2f C", st.engineTemperature);
    Text(font, 0.76f, 0.38f, SMALL, LIGHT, LEFT, "Water Temp: %.2f C", st.coolantTemperature);
    Text(font, 0.76f, 0.40f, SMALL, LIGHT, LEFT, "Thermostat: %d%%", MthRoundInt(st.thermostat * 100.0f));
    DrawWheelBlock(font, 0.008333334f, st.carcassTemperatures[0], st.frontZoneTemperatures, st.frontZoneWear);
    DrawWheelBlock(font, 0.008333334f + 0.80833334f, st.carcassTemperatures[1], st.rearZoneTemperatures,
                   st.rearZoneWear);
}

void DrawGeometry(int font, const BikeTelemetry& t)
{
    const auto mm = [](float m) { return static_cast<int>(m * 1000.0f); };
    Text(font, 0.01f, 0.36f, SMALL, LIGHT, LEFT, "Wheelbase: %d mm", mm(t.wheelbase));
    Text(font, 0.01f, 0.38f, SMALL, LIGHT, LEFT, "Weight Dist.: %.1f%%", t.frontLoadPercent);
    Text(font, 0.01f, 0.40f, SMALL, LIGHT, LEFT, "CoG Height: %d mm", mm(t.comHeight));
    Text(font, 0.01f, 0.42f, SMALL, LIGHT, LEFT, "Rake Angle: %.1f deg", RakeAngle(t));
    Text(font, 0.01f, 0.44f, SMALL, LIGHT, LEFT, "Ground Clearance: %d mm", mm(t.groundClearance));
    Text(font, 0.01f, 0.46f, SMALL, LIGHT, LEFT, "Seat Height: %d mm", mm(t.seatHeight));
    Text(font, 0.01f, 0.48f, SMALL, LIGHT, LEFT, "Wings Downforce: %.1f kg", t.wingForces[1] / GRAVITY);
    Text(font, 0.01f, 0.50f, SMALL, LIGHT, LEFT, "Wings Drag: %.1f kg", t.wingForces[0] / GRAVITY);
}

void DrawBars(int font, const BikeTelemetry& t)
{
    struct Bar {
        float value;
        int colour;
        int mode;
    };
    const Bar bars[8] = {
        {t.throttleInput, GREEN, OPT_GAUGE_FROM_BOTTOM},   {t.engineThrottle, GREEN, OPT_GAUGE_FROM_BOTTOM},
        {t.shiftThrottle, GREEN, OPT_GAUGE_FROM_BOTTOM},   {t.frontBrakeInput, RED, OPT_GAUGE_FROM_TOP},
        {t.rearBrakeInput, RED, OPT_GAUGE_FROM_TOP},       {t.clutchInput, BLUE, OPT_GAUGE_FROM_BOTTOM},
        {t.clutchEngagement, BLUE, OPT_GAUGE_FROM_BOTTOM}, {t.shiftClutch, BLUE, OPT_GAUGE_FROM_BOTTOM},
    };
    for (int i = 0; i < 8; ++i) {
        const float x = 10.0f + 30.0f * static_cast<float>(i);
        OptDrawGaugeBar(x, 800.0f, x + 20.0f, 860.0f, bars[i].colour, bars[i].value, bars[i].mode);
    }
    // The travel shares are the springs' extension over their lengths, what
    // the poses read back; the bars fill as each spring is compressed, so
    // that they rise with the millimetres of travel under them. A front
    // without a fork leaves its slider pose unwritten.
    const bool fork = t.frontSuspensionPose[15] != 0.0f, shock = t.rearSuspensionType != BIKE_REAR_HARDTAIL;
    OptDrawGaugeBar(10.0f, 500.0f, 30.0f, 580.0f, GREEN, fork ? 1.0f - t.frontTravelRatio : 0.0f,
                    OPT_GAUGE_FROM_BOTTOM);
    OptDrawGaugeBar(90.0f, 500.0f, 110.0f, 580.0f, GREEN, shock ? 1.0f - t.rearTravelRatio : 0.0f,
                    OPT_GAUGE_FROM_BOTTOM);
    Text(font, 0.01f, 0.65f, MEDIUM, MAGENTA, LEFT, "%d mm", static_cast<int>(t.frontTravel * 1000.0f));
    Text(font, 0.08f, 0.65f, MEDIUM, MAGENTA, LEFT, "%d mm", static_cast<int>(t.rearTravel * 1000.0f));
}

} // namespace

float OscChartScale(float m, double* decade, int* n)
{
    *decade = 0.0;
    *n = 0;
    if (!(m > 0.0f) || !std::isfinite(m))
        return 0.0f;
    const double max = m;
    double d = std::pow(10.0, std::trunc(std::log10(max)));
    // A power of ten whose logarithm lands a hair below its integer.
    if (max >= 1.0 && d * 10.0 <= max)
        d *= 10.0;
    int count = static_cast<int>(std::ceil(max / d));
    if (count * d - max < 0.01)
        ++count;
    *decade = d;
    *n = count;
    return static_cast<float>(count * d);
}

void OscDrawDamperGraph(int bike, int wheel, float x, int font)
{
    constexpr float Y = 0.72f;
    float slower[SAMPLES], faster[SAMPLES];
    float m = 0.0f;
    for (int i = 0; i < SAMPLES; ++i) {
        const float v = 0.01f * static_cast<float>(i);
        slower[i] = faster[i] = 0.0f;
        if (wheel == 0) {
            EngBikeQueryFrontDamper(bike, -v, &slower[i]);
            EngBikeQueryFrontDamper(bike, v, &faster[i]);
        } else {
            EngBikeQueryRearDamper(bike, -v, &slower[i]);
            EngBikeQueryRearDamper(bike, v, &faster[i]);
        }
        m = std::max({m, slower[i], std::fabs(faster[i])});
    }
    double decade = 0.0;
    int n = 0;
    const float top = OscChartScale(m, &decade, &n);
    GridLines(x, Y, n, -1.0f);
    GridLines(x, Y, n, 1.0f);
    EngDrwLine(x, Y, x + CHART, Y, BLACK);
    EngDrwLine(x, Y - CHART, x, Y + CHART, BLACK);
    Text(font, x + CHART, Y + 0.01f, LABEL_SIZE, BLACK, RIGHT, "%.1f m/s", 0.3);
    ScaleLabels(font, x - 0.01f, Y, n, decade);
    Curve(slower, SAMPLES, top, x, Y, MAGENTA);
    Curve(faster, SAMPLES, top, x, Y, MAGENTA);
}

void OscDrawSteerDamperGraph(int bike, int font)
{
    constexpr float X = 0.06f, Y = 0.2f;
    float torque[SAMPLES];
    float m = 0.0f;
    for (int i = 0; i < SAMPLES; ++i) {
        torque[i] = 0.0f;
        EngBikeQuerySteerCurve(bike, 10.0f * static_cast<float>(i), &torque[i]);
        m = std::max(m, std::fabs(torque[i]));
        // The damper resists the turn: its torque drawn upwards.
        torque[i] = -torque[i];
    }
    double decade = 0.0;
    int n = 0;
    const float top = OscChartScale(m, &decade, &n);
    GridLines(X, Y, n, -1.0f);
    EngDrwLine(X, Y, X + CHART, Y, BLACK);
    Text(font, X + CHART, Y + 0.01f, LABEL_SIZE, BLACK, RIGHT, "%.1f deg/s", 300.0);
    ScaleLabels(font, X - 0.01f, Y, n, decade);
    Curve(torque, SAMPLES, top, X, Y, MAGENTA);
}

void OscDrawBikeOverlay(const RiderSlot& local, int mode)
{
    if (mode != 1 && mode != 2)
        return;
    if (!sFont)
        EngFntLoad(&sFont, "misc\\misc.fnt");
    const int font = sFont;
    const BikeTelemetry& t = local.telemetry;

    Text(font, 0.5f, 0.24f, 0.05f, MAGENTA, CENTRE, "Steer Torque: %f", t.steerTorqueMean);
    const float s = ForceShare(t.steerTorqueMean);
    EngDrwRectFilled(std::min(0.5f, 0.5f + 0.2f * s), 0.3f, std::max(0.5f, 0.5f + 0.2f * s), 0.35f, RED);
    EngDrwRectOutline(0.3f, 0.3f, 0.7f, 0.35f, BLUE);
    EngDrwRectFilled(0.0f, 0.35f, 0.25f, 0.49f, PANEL);
    EngDrwRectFilled(0.75f, 0.35f, 1.0f, 0.53f, PANEL);

    // A bike whose state cannot be read shows none of it rather than
    // numbers it does not have.
    static BikeStateInfo state;
    state = BikeStateInfo{};
    if (EngBikeGetState(local.physicsBike, &state, 0, 0) == 0)
        DrawStateValues(font, state);
    DrawGeometry(font, t);
    Text(font, 0.76f, 0.43f, SMALL, LIGHT, LEFT, "Engine RPM: %d", static_cast<int>(t.engineSpeed * 60.0f));
    Text(font, 0.76f, 0.45f, SMALL, LIGHT, LEFT, "Engine Damage: %.2f%%", t.engineWear);
    Text(font, 0.76f, 0.48f, SMALL, LIGHT, LEFT, "Front Brake Temp: %d C", static_cast<int>(t.brakeDiscTemperature[0]));
    Text(font, 0.76f, 0.50f, SMALL, LIGHT, LEFT, "Rear Brake Temp: %d C", static_cast<int>(t.brakeDiscTemperature[1]));
    DrawBars(font, t);
    if (mode != 2)
        return;

    Text(font, 0.01f, 0.80f, MEDIUM, MAGENTA, LEFT, "F: %.2f hz | SB: %.2f | FB: %.2f | SR: %.2f | FR: %.2f",
         t.frontNaturalFrequency, t.frontBumpDamping, t.frontBumpFastDamping, t.frontReboundDamping,
         t.frontReboundFastDamping);
    Text(font, 0.01f, 0.84f, MEDIUM, MAGENTA, LEFT, "R: %.2f hz | SB: %.2f | FB: %.2f | SR: %.2f | FR: %.2f",
         t.rearNaturalFrequency, t.rearBumpDamping, t.rearBumpFastDamping, t.rearReboundDamping,
         t.rearReboundFastDamping);
    DrawForkGraph(local.physicsBike, font);
    OscDrawDamperGraph(local.physicsBike, 0, 0.64f, font);
    OscDrawDamperGraph(local.physicsBike, 1, 0.84f, font);
    OscDrawSteerDamperGraph(local.physicsBike, font);
}

void OscReleaseOverlayFont()
{
    if (sFont)
        EngFntRelease(sFont);
    sFont = 0;
}
