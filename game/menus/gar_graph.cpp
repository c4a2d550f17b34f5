// The drivetrain tab's gear graph: engine speed against road speed for the
// working gearing, one rising line per gear from the shift into it up to its
// top speed, with a drop at each shift. Redrawn every frame from the setup,
// in the 1600 x 900 layout.
#include <cmath>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/menus/garage.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

namespace {

constexpr float LEFT = 820.0f, TOP = 390.0f, WIDTH = 200.0f, HEIGHT = 150.0f;
constexpr float LABEL_SIZE = 15.0f;
constexpr float LINE_WIDTH = WIDTH / 100.0f;
constexpr unsigned BACKGROUND = 0xFFF0F0F0u, GRID = 0xFFE0E0E0u, CURVE = 0xFFF05050u;
// The axis numbers stand beside the light frame, on the page's dark panel:
// drawn in the colour of the page's own labels, black would not read there.
constexpr unsigned LABEL = 0xFFC8C8C8u;
constexpr int UNITS_US = 1, UNITS_UK = 2;

int Colour(unsigned c)
{
    return static_cast<int>(c);
}

// a / b of a pair, 0 for an index outside the list or a zero divisor.
float PairRatio(const RatioPair* pairs, int count, int capacity, int index)
{
    if (index < 0 || index >= count || index >= capacity || pairs[index].b == 0)
        return 0.0f;
    return static_cast<float>(pairs[index].a) / static_cast<float>(pairs[index].b);
}

float Teeth(const int32_t* teeth, int count, int capacity, int index)
{
    return index >= 0 && index < count && index < capacity ? static_cast<float>(teeth[index]) : 0.0f;
}

void Label(int value, float x, float y)
{
    char text[32];
    StrPrintfC(text, sizeof text, "%d", value);
    EngFntDrawTextJustified(gGarageGraphFont, x / 1600.0f, y / 900.0f, LABEL_SIZE / 900.0f, Colour(LABEL), text, 2);
}

int Trunc(double x)
{
    return x > -2e9 && x < 2e9 ? static_cast<int>(x) : 0;
}

} // namespace

int GarDrawGraphLine(float x1, float y1, float x2, float y2, float width, int colour)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (!(length >= 0.0001f))
        return 1;
    const float nx = dy / length * width / 2.0f, ny = -(dx / length) * width / 2.0f;
    const float corners[4][2] = {{x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x2 - nx, y2 - ny}, {x2 + nx, y2 + ny}};
    float points[12];
    for (int k = 0; k < 4; ++k) {
        points[3 * k] = corners[k][0] / 1600.0f;
        points[3 * k + 1] = corners[k][1] / 900.0f;
        points[3 * k + 2] = 0.0f;
    }
    EngDrwPoly(points, colour);
    return 0;
}

int GarDrawGearGraph()
{
    const BikeSetupRanges& r = gGarageSetupRanges;
    const BikeSetup& s = gGarageSetup.setup;
    const int gears = r.gearCount < BIKE_SETUP_GEARS ? (r.gearCount > 0 ? r.gearCount : 0) : BIKE_SETUP_GEARS;

    const float p = PairRatio(r.primaryRatios, r.primaryRatioCount, BIKE_RANGES_PRIMARIES, s.primaryRatio);
    const float rear = Teeth(r.rearSprockets, r.rearSprocketCount, BIKE_RANGES_SPROCKETS, s.rearSprocket);
    const float sprockets =
        rear > 0.0f ? Teeth(r.frontSprockets, r.frontSprocketCount, BIKE_RANGES_SPROCKETS, s.frontSprocket) / rear
                    : 0.0f;
    const float c = static_cast<float>(static_cast<double>(r.rearWheelRadius * 2.0f) * MTH_PI);
    const float revs = r.limiterCount != 0 ? r.limiterRevs[0] : r.maxRevs;
    float g[BIKE_SETUP_GEARS] = {};
    float v[BIKE_SETUP_GEARS] = {};
    bool drawable = p > 0.0f && sprockets > 0.0f && c > 0.0f && revs > 0.0f && gears > 0;
    for (int i = 0; i < gears; ++i) {
        g[i] = PairRatio(r.gearRatios, r.gearRatioCount, BIKE_RANGES_RATIOS, s.gearRatio[i]);
        v[i] = revs * p * g[i] * sprockets * c;
        drawable = drawable && g[i] > 0.0f;
    }
    const float top = gears > 0 ? v[gears - 1] : 0.0f;
    drawable = drawable && top > 0.0f && std::isfinite(top);

    EngDrwRectFilled(LEFT / 1600.0f, TOP / 900.0f, (LEFT + WIDTH) / 1600.0f, (TOP + HEIGHT) / 900.0f,
                     Colour(BACKGROUND));
    for (int k = 1; k <= 9; ++k) {
        const float x = LEFT + static_cast<float>(k) * 20.0f;
        GarDrawGraphLine(x, TOP, x, TOP + HEIGHT, LINE_WIDTH, Colour(GRID));
    }
    for (int k = 1; k <= 9; ++k) {
        const float y = TOP + static_cast<float>(k) * 15.0f;
        GarDrawGraphLine(LEFT, y, LEFT + WIDTH, y, LINE_WIDTH, Colour(GRID));
    }
    for (int k = 1; k <= 5; ++k)
        Label(Trunc(k * (static_cast<double>(revs) * 60.0) / 5.0), 815.0f, 540.0f - static_cast<float>(k) * 30.0f);
    const int units = gProfileSettings.units;
    const double f = units == UNITS_US || units == UNITS_UK ? 2.23694 : 3.6;
    for (int k = 1; k <= 5; ++k)
        Label(Trunc(k * static_cast<double>(top) * f / 5.0), LEFT + static_cast<float>(k) * 40.0f, 370.0f);
    // Nothing to scale by: the frame without curves.
    if (!drawable)
        return 0;

    float previousQ = 0.0f;
    for (int i = 0; i < gears; ++i) {
        const float q = v[i] / top;
        float h = 0.0f;
        if (i > 0) {
            const float e = v[i - 1] / (p * g[i] * sprockets * c);
            h = e / revs;
            const float x = LEFT + previousQ * WIDTH;
            GarDrawGraphLine(x, TOP, x, TOP + (1.0f - h) * HEIGHT, LINE_WIDTH, Colour(CURVE));
        }
        GarDrawGraphLine(LEFT + q * WIDTH, TOP, LEFT + previousQ * WIDTH, TOP + (1.0f - h) * HEIGHT, LINE_WIDTH,
                         Colour(CURVE));
        previousQ = q;
    }
    return 0;
}
