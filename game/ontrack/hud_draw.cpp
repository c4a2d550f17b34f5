// Drawing the HUD cluster of gHud each frame and the reset prompt. Angles
// are degrees: 0 points left of the centre, positive turns clockwise on the
// screen (y grows downwards); sizes in y are multiplied by the UI aspect.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "game/ontrack/hud.h"
#include "game/shell/settings.h"
#include "game/shell/time_text.h"
#include "interface/engine_call.h"

namespace {

// Draws the HUD cluster from the loaded state and the frame's telemetry and lap data, and
// separately the reset dial with its message. HudDraw runs the parts in a fixed order, container
// first and needle last. The shift, pit limiter and launch control lamps either draw themselves or
// pass a half period to the rev lights, so the lights must follow them. Dial ticks, needle and
// reset bars share one helper that turns a rectangle about a centre. The HUD has to be loaded
// first, since positions and handles are taken from the shared state as they are.
constexpr float DEG = MTH_DEG_TO_RAD_F;
constexpr int WHITE = static_cast<int>(0xffffffffu);
// Ticks of one kind on one segment at most: a tiny step draws a full dial
// rather than a frame-long loop.
constexpr int MAX_TICKS = 1000;

constexpr float RESET_X = 0.05f;
constexpr float RESET_Y = 0.93f;
constexpr float RESET_R = 0.0225f;
constexpr float RESET_BAR = 0.009f;
constexpr float RESET_HALF = 0.0015f;
constexpr int RESET_POSITIONS = 20;
constexpr float RESET_TEXT = 0.03f;
constexpr int RESET_HOLD_MS = 3000;
constexpr int RESET_SHADE = static_cast<int>(0x7f000000u);
constexpr int RESET_WARN = static_cast<int>(0xff1e0ae6u);
constexpr int RESET_PLAIN = static_cast<int>(0xffe6e6e6u);

// Uses the layout aspect when the engine gives no positive one, which matches the scale of 1 that
// LayoutScale falls back to on loading.
float Aspect()
{
    float aspect = 0.0f;
    EngGuiGetUiAspect(&aspect);
    return aspect > 0.0f ? aspect : HUD_LAYOUT_ASPECT;
}

// The engine's point quad: four points of x, y and z.
constexpr int QUAD_FLOATS = 12;

// The rectangle x0..x1, -h/2..h/2 moved by -radius along x, turned by
// degrees about (cx, cy) with y stretched by aspect.
void PlaceQuad(float* quad, float cx, float cy, float aspect, float degrees, float radius, float x0, float x1,
               float halfH)
{
    const float c = std::cos(degrees * DEG), s = std::sin(degrees * DEG);
    const float xs[4] = {x0, x1, x1, x0};
    const float ys[4] = {halfH, halfH, -halfH, -halfH};
    for (int p = 0; p < 4; ++p) {
        // The shift comes before the turn, so the bar circles the centre, and the stretch after
        // it, so the bar keeps its shape at every angle. With radius 0.1 and x from 0 to 0.02, 0
        // degrees covers cx - 0.1 to cx - 0.08: the outer end sits at the radius and the bar runs
        // inwards. At 90 degrees the outer end is straight above the centre.
        const float x = xs[p] - radius, y = ys[p];
        quad[3 * p] = cx + x * c - y * s;
        quad[3 * p + 1] = cy + (y * c + x * s) * aspect;
        quad[3 * p + 2] = 0.0f;
    }
}

void DrawBar(int sprite, int colour, float degrees, float radius, float width, float height, float aspect)
{
    float quad[QUAD_FLOATS];
    PlaceQuad(quad, gHud.centreX + gHud.offsetX, gHud.centreY + gHud.offsetY, aspect, degrees, radius, 0.0f, width,
              height / 2);
    // A picture is drawn in white and the stored colour is ignored; the colour applies to the
    // plain bar alone.
    if (sprite != 0)
        EngDrwTexQuad(sprite, quad, WHITE);
    else
        EngDrwPoly(quad, colour);
}

void DrawLamp(const HudLamp& lamp, float aspect)
{
    const float x = lamp.x + gHud.offsetX, y = lamp.y + gHud.offsetY;
    EngSprDraw(lamp.sprite, x, y, x + lamp.sizeX, y + lamp.sizeY * aspect);
}

// Lamp mode 1 draws it; mode 2 asks the shift lights to flash.
void LampOrFlash(const HudLamp& lamp, float aspect, int* flash)
{
    // In other modes flash keeps its value, so an earlier lamp's request survives. When several
    // lamps ask, the last call in HudDraw wins.
    if (lamp.mode == 1)
        DrawLamp(lamp, aspect);
    else if (lamp.mode == 2)
        *flash = lamp.halfPeriod;
}

// Maps rpm to 0..1 for the graph's animation, with a bend at the split. For 0 to 12000, a split at
// 6000 and position 0.3, 3000 rpm gives 0.15 and 9000 gives 0.3 + 0.5 * 0.7 = 0.65.
float GraphPosition(float rpm)
{
    const float lo = gHud.graphMin, hi = gHud.graphMax;
    // No positive span: the graph stays empty.
    if (!(hi - lo > 0.0f) || rpm < lo)
        return 0.0f;
    if (rpm > hi)
        return 1.0f;
    if (!gHud.graphSplitOn)
        return (rpm - lo) / (hi - lo);
    const float split = gHud.graphSplitRpm, at = gHud.graphSplitPos;
    // Both parts test their own span before dividing, because the split may lie on or outside an
    // end of the range.
    if (rpm < split)
        return split - lo > 0.0f ? (rpm - lo) / (split - lo) * at : 0.0f;
    return at + (hi - split > 0.0f ? (rpm - split) / (hi - split) * (1.0f - at) : 0.0f);
}

void DrawGraph(float rpm, float aspect)
{
    // The position is set on the sprite itself, so this has to come before the draw call.
    EngSprSetAnimPos(gHud.graphSprite, GraphPosition(rpm));
    const float x = gHud.containerX + gHud.offsetX, y = gHud.containerY + gHud.offsetY;
    EngSprDraw(gHud.graphSprite, x, y, x + gHud.containerSizeX, y + gHud.containerSizeY * aspect);
    for (int i = 0; i < gHud.labelCount; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", gHud.labelValues[i]);
        // A copy takes font, size, colour and enable from the shared label element and just the
        // place from the label, leaving gHud unchanged. With the element disabled, no label shows.
        HudElement at = gHud.labels;
        at.x = gHud.labelPos[i][0];
        at.y = gHud.labelPos[i][1];
        HudDrawTextElement(&at, text, 0.0f, 0.0f);
    }
}

// The enable value doubles as the format. Mode 1 shows the count even at 0, modes 2 and 3 leave
// the place blank until a lap is done, and mode 4 puts "BEST" before the count when the last lap
// is the best.
void DrawLap(const DashboardData& d)
{
    char text[32] = "";
    switch (gHud.lap.enable) {
    case 1:
        std::snprintf(text, sizeof text, "%d", d.laps);
        break;
    case 2:
        if (d.laps != 0)
            std::snprintf(text, sizeof text, "L%2d", d.laps);
        break;
    case 3:
        if (d.laps != 0)
            std::snprintf(text, sizeof text, "%d", d.laps);
        break;
    case 4:
        if (d.lastIsBest)
            std::snprintf(text, sizeof text, "BEST");
        else if (d.laps != 0)
            std::snprintf(text, sizeof text, "%d", d.laps);
        break;
    default:
        return;
    }
    if (text[0] != '\0')
        HudDrawTextElement(&gHud.lap, text, 0.0f, 0.0f);
}

// Shows the one setting whose page is selected. An unknown page or an empty map name leaves text
// empty and draws nothing.
void DrawElectronics(const BikeTelemetry& s)
{
    char text[32] = "";
    switch (s.ecuPage) {
    case 0: {
        // One byte longer than the field, so the copied name ends in a zero even when it fills the
        // field completely.
        char name[sizeof s.engineMapShortName + 1];
        std::memcpy(name, s.engineMapShortName, sizeof s.engineMapShortName);
        name[sizeof s.engineMapShortName] = '\0';
        if (name[0] != '\0')
            std::snprintf(text, sizeof text, "EM:%s", name);
        break;
    }
    case 1:
        std::snprintf(text, sizeof text, "TC:%d", s.tcsLevel);
        break;
    case 2:
        std::snprintf(text, sizeof text, "EB:%d", s.engineBrakingLevel);
        break;
    case 3:
        std::snprintf(text, sizeof text, "AW:%d", s.antiWheelingLevel);
        break;
    default:
        break;
    }
    if (text[0] != '\0')
        HudDrawTextElement(&gHud.ecu, text, 0.0f, 0.0f);
}

// flash: the half period asked for, -1 for none; 0 or less lights them all.
void DrawLights(float revs, int flash, int clock, float aspect)
{
    bool all = false;
    // A request of 0 or more replaces the rpm thresholds: 0 lights the whole row steadily, and a
    // positive value makes it blink. Testing 0 first also keeps it out of the division below.
    if (flash >= 0) {
        if (flash == 0)
            all = true;
        else if ((clock / flash) % 2 != 0)
            all = true;
        else
            return;
    }
    for (int i = 0; i < gHud.lightCount; ++i) {
        // Both sides are revolutions per second. The comparison is strict, so a light stays off at
        // exactly its threshold.
        if (!all && !(revs > gHud.lightThresholds[i]))
            continue;
        const float x = gHud.lightPos[i][0] + gHud.offsetX, y = gHud.lightPos[i][1] + gHud.offsetY;
        EngSprDraw(gHud.lightSprites[i], x, y, x + gHud.lightSizeX, y + gHud.lightSizeY * aspect);
    }
}

// Units 1 means mph and Fahrenheit, 2 means mph with Celsius, and other values km/h with Celsius.
void DrawUnits(const BikeTelemetry& s, float aspect)
{
    const int units = gProfileSettings.units;
    char text[32];
    if (gHud.speed.enable) {
        // Converts from metres per second: 20 shows as 72 km/h or, cut to a whole number, 44 mph.
        const float factor = units == 1 || units == 2 ? 2.23694f : 3.6f;
        std::snprintf(text, sizeof text, "%d", static_cast<int>(s.speed * factor));
        HudDrawTextElement(&gHud.speed, text, 0.0f, 0.0f);
        if (gHud.speedLabel.enable)
            HudDrawTextElement(&gHud.speedLabel, units == 1 || units == 2 ? "mph" : "kmh", 0.0f, 0.0f);
    }
    if (gHud.water.enable) {
        const float t = s.waterTemperature;
        // 100 degrees Celsius shows as 212 in Fahrenheit. The fraction is dropped, not rounded.
        std::snprintf(text, sizeof text, "%d", static_cast<int>(units == 1 ? t * 1.8f + 32.0f : t));
        HudDrawTextElement(&gHud.water, text, 0.0f, 0.0f);
        if (gHud.waterLabel.enable)
            HudDrawTextElement(&gHud.waterLabel,
                               units == 1 ? "\xb0"
                                            "F"
                                          : "\xb0"
                                            "C",
                               0.0f, 0.0f);
    }
    // Does not depend on the temperature text being enabled. The comparison uses the telemetry
    // value as it is, so the bike's limit is in Celsius whatever the units setting.
    if (gHud.waterWarning.mode && s.waterTemperature > gHud.warningTemperature)
        DrawLamp(gHud.waterWarning, aspect);
}

} // namespace

// Adds the cluster offset, so callers pass dx and dy just for a further shift. A disabled element
// is skipped here, which lets callers leave out the test.
int HudDrawTextElement(const HudElement* element, const char* text, float dx, float dy)
{
    if (element->enable == 0)
        return 0;
    EngFntDrawTextJustified(element->font, element->x + gHud.offsetX + dx, element->y + gHud.offsetY + dy,
                            element->fontSize, element->colour, text, element->align);
    return 0;
}

int HudDrawRpmTicks()
{
    const float aspect = Aspect();
    const float k = aspect / HUD_LAYOUT_ASPECT;
    const float cx = gHud.centreX + gHud.offsetX, cy = gHud.centreY + gHud.offsetY;
    // Places the numbers inside the ring of main ticks: the tick's inner end less 0.7 of the text
    // size. The size is divided by k to bring it into the same x units as the radius.
    const float numberDistance = gHud.ticks[0].radius - gHud.ticks[0].width - 0.7f * gHud.numberSize / k;
    for (int i = 0; i < gHud.segments && i < 2; ++i) {
        const float step = gHud.steps[i], span = gHud.rpmPoints[i + 1] - gHud.rpmPoints[i];
        // A segment without a positive step or span has no ticks to count.
        if (!(step > 0.0f) || span == 0.0f)
            continue;
        const float n = span / step;
        // Compared as a double before the cast, since a tiny step can give a count past any int.
        // Rounding up counts a last, partial step too.
        const double rounded = std::ceil(static_cast<double>(n));
        const int count = rounded > MAX_TICKS ? MAX_TICKS : (rounded < 0 ? 0 : static_cast<int>(rounded));
        // Divided by the unrounded n, so a tick's angle matches its rpm even when the step does
        // not divide the span. Twelve steps over 240 degrees give 20 degrees each.
        const float da = (gHud.angles[i + 1] - gHud.angles[i]) / n;
        const float a0 = gHud.angles[i];
        // The last segment adds the tick at its end. An earlier one leaves that to the next
        // segment, which starts at the same rpm, so the split is not drawn twice.
        const int majors = count + (i == gHud.segments - 1 ? 1 : 0);
        for (int m = 0; m < majors; ++m) {
            const HudTick& t = gHud.ticks[0];
            DrawBar(t.sprite, t.colour, a0 + static_cast<float>(m) * da, t.radius, t.width, t.height, aspect);
        }
        for (int m = 0; m < count; ++m) {
            const HudTick& t = gHud.ticks[1];
            DrawBar(t.sprite, t.colour, a0 + da / 2 + static_cast<float>(m) * da, t.radius, t.width, t.height, aspect);
        }
        if (!gHud.hideQuarterTicks) {
            // Two per step, at a quarter and three quarters: with da = 20 they fall at 5, 15, 25
            // and 35 degrees, clear of the half ticks at 10 and 30.
            for (int m = 0; m < 2 * count; ++m) {
                const HudTick& t = gHud.ticks[2];
                DrawBar(t.sprite, t.colour, a0 + da / 4 + static_cast<float>(m) * da / 2, t.radius, t.width, t.height,
                        aspect);
            }
        }
        for (int m = 0; m < majors; ++m) {
            const float a = (a0 + static_cast<float>(m) * da) * DEG;
            // Same direction rule as PlaceQuad, 0 degrees left and clockwise, written out for a
            // single point so that the number itself stays upright.
            const float x = cx - numberDistance * std::cos(a);
            const float y = cy - numberDistance * std::sin(a) * aspect;
            char text[16];
            const float thousands = (gHud.rpmPoints[i] + static_cast<float>(m) * step) / 1000.0f;
            // Whole thousands, rounded: 6000 rpm shows 6, and a step of 500 shows 500 rpm as 1.
            std::snprintf(text, sizeof text, "%d", HudNearestInt(thousands));
            EngFntDrawTextJustified(gHud.numberFont, x, y - gHud.numberSize / 2, gHud.numberSize, gHud.numberColour,
                                    text, 1);
        }
    }
    return 0;
}

// Interpolates between the dial points and stops at both ends, so the needle does not leave the
// scale. With points 0, 6000 and 12000 at angles 0, 60 and 240, 9000 rpm gives 60 + 0.5 * 180 =
// 150 degrees.
int HudDrawRpmNeedle(float rpm)
{
    // Limits the index to the three dial points. With no segments the loop does not run and the
    // first angle is used.
    const int last = gHud.segments < 1 ? 0 : (gHud.segments > 2 ? 2 : gHud.segments);
    float angle = gHud.angles[last];
    if (rpm < gHud.rpmPoints[0]) {
        angle = gHud.angles[0];
    } else {
        for (int i = 0; i < last; ++i) {
            if (rpm < gHud.rpmPoints[i + 1]) {
                const float span = gHud.rpmPoints[i + 1] - gHud.rpmPoints[i];
                const float t = span > 0.0f ? (rpm - gHud.rpmPoints[i]) / span : 0.0f;
                angle = gHud.angles[i] + t * (gHud.angles[i + 1] - gHud.angles[i]);
                break;
            }
        }
    }
    DrawBar(gHud.needleSprite, gHud.needleColour, angle, gHud.needleRadius, gHud.needleWidth, gHud.needleHeight,
            Aspect());
    return 0;
}

// Missing telemetry or lap data draws nothing. engineSpeed is in revolutions per second: the
// lights take it as it is, the other parts take rpm, 60 times that.
int HudDraw(const BikeTelemetry* state, const DashboardData* data)
{
    if (state == nullptr || data == nullptr)
        return 0;
    const BikeTelemetry& s = *state;
    const float aspect = Aspect();
    const float revs = s.engineSpeed;
    const float rpm = 60.0f * revs;
    char text[32];

    if (gHud.container != 0) {
        const float x = gHud.containerX + gHud.offsetX, y = gHud.containerY + gHud.offsetY;
        EngSprDraw(gHud.container, x, y, x + gHud.containerSizeX, y + gHud.containerSizeY * aspect);
    }
    if (gHud.analogEnable)
        HudDrawRpmTicks();
    if (gHud.graphEnable)
        DrawGraph(rpm, aspect);
    if (gHud.rpm.enable) {
        const int whole = static_cast<int>(rpm);
        // Integer division cuts down to a multiple of the resolution: 6789 with 50 shows 6750. A
        // resolution of 0 shows the value unchanged and avoids dividing by zero.
        const int shown = gHud.rpmResolution != 0 ? whole / gHud.rpmResolution * gHud.rpmResolution : whole;
        std::snprintf(text, sizeof text, "%d", shown);
        HudDrawTextElement(&gHud.rpm, text, 0.0f, 0.0f);
    }
    if (gHud.gear.enable) {
        // A bike without gears shows a fixed 1. Otherwise its gear of 0 would read as neutral,
        // which is also why the neutral lamp tests noGears.
        if (gHud.noGears)
            std::snprintf(text, sizeof text, "1");
        else if (s.gear != 0)
            std::snprintf(text, sizeof text, "%d", s.gear);
        else
            std::snprintf(text, sizeof text, "N");
        HudDrawTextElement(&gHud.gear, text, 0.0f, 0.0f);
    }
    int flash = -1;
    // -1 means no lamp has asked for flashing, which leaves the rev lights on their thresholds.
    if (gHud.shiftRpm < rpm)
        LampOrFlash(gHud.shift, aspect, &flash);
    DrawUnits(s, aspect);
    DrawLap(*data);
    // Before the first finished lap there is no time to show, so both fields stay blank.
    if (data->laps != 0) {
        if (gHud.lastLap.enable) {
            TxtFormatTimeHundredths(text, data->lastLap);
            HudDrawTextElement(&gHud.lastLap, text, 0.0f, 0.0f);
        }
        if (gHud.bestLap.enable) {
            // A best lap shows the word in place of a gap, as the difference to itself would say
            // nothing. Other laps show how far the last one was behind the best.
            if (data->lastIsBest)
                std::snprintf(text, sizeof text, "BEST");
            else
                TxtFormatPlusHundredths(text, data->lastLap - data->bestLap);
            HudDrawTextElement(&gHud.bestLap, text, 0.0f, 0.0f);
        }
    }
    if (gHud.ecu.enable)
        DrawElectronics(s);
    if (s.pitLimiterOn)
        LampOrFlash(gHud.pitLimiter, aspect, &flash);
    // Called after the shift and pit limiter lamps, so its half period replaces theirs when more
    // than one is active.
    if (s.launchControlOn)
        LampOrFlash(gHud.launchControl, aspect, &flash);
    DrawLights(revs, flash, data->clock, aspect);
    if (gHud.neutral.mode && !gHud.noGears && s.gear == 0)
        DrawLamp(gHud.neutral, aspect);
    if (gHud.analogEnable)
        HudDrawRpmNeedle(rpm);
    return 0;
}

// Draws the hold dial while bars is above 0 and the message for codes 1 and 2. The two are
// independent: a message appears even when the button is not held.
int HudDrawResetMessages(int holdMs, int message)
{
    const float aspect = Aspect();
    // 20 bars over 3000 ms make one per 150 ms, so 1500 ms gives 10. The product is taken in long
    // long because holdMs * 20 can overflow an int.
    const long long scaled = static_cast<long long>(holdMs) * RESET_POSITIONS / RESET_HOLD_MS;
    // Bars past the twentieth fall on the first ones again.
    const int bars = scaled <= 0 ? 0 : (scaled > RESET_POSITIONS ? RESET_POSITIONS : static_cast<int>(scaled));
    float quad[QUAD_FLOATS];
    if (bars != 0) {
        // The shaded ring reaches RESET_HALF past the bars on both sides: bars run from radius
        // 0.0225 in to 0.0135, the ring from 0.024 to 0.012.
        const float inner = RESET_R - RESET_BAR - RESET_HALF, outer = RESET_R + RESET_HALF;
        for (int p = 0; p < RESET_POSITIONS; ++p) {
            // 20 sectors of 18 degrees close the circle. Neighbours share their edge angles, so no
            // gap is left between them.
            const float a0 = static_cast<float>(p) * 18.0f * DEG, a1 = static_cast<float>(p + 1) * 18.0f * DEG;
            const float radii[4] = {inner, outer, outer, inner};
            const float angles[4] = {a0, a0, a1, a1};
            for (int v = 0; v < 4; ++v) {
                quad[3 * v] = RESET_X - radii[v] * std::cos(angles[v]);
                quad[3 * v + 1] = RESET_Y - radii[v] * std::sin(angles[v]) * aspect;
                quad[3 * v + 2] = 0.0f;
            }
            EngDrwPoly(quad, RESET_SHADE);
        }
        const int colour = message == 1 || message == 2 ? RESET_WARN : RESET_PLAIN;
        for (int m = 0; m < bars; ++m) {
            // Starts at 90 degrees, the top of the dial, and fills clockwise.
            PlaceQuad(quad, RESET_X, RESET_Y, aspect, 90.0f + static_cast<float>(m) * 18.0f, RESET_R, 0.0f, RESET_BAR,
                      RESET_HALF);
            EngDrwPoly(quad, colour);
        }
    }
    const char* key = message == 1 ? "cc_resetbikenotstopped" : (message == 2 ? "cc_resettracknotclear" : nullptr);
    if (key == nullptr)
        return 0;
    static char text[2048];
    // Emptied first because the buffer is static: if the lookup writes nothing, the text of an
    // earlier call would show again.
    text[0] = '\0';
    EngGuiTextLookup(key, text);
    text[sizeof text - 1] = '\0';
    const float x = RESET_X + RESET_R + 0.01f, y = RESET_Y - 0.015f;
    float width = 0.0f;
    EngFntTextWidth(&width, gHudMessageFont, RESET_TEXT, text);
    // The box is as wide as the measured text. Its height follows the text by hand: y is 0.93 -
    // 0.015 = 0.915, and the size of 0.03 ends at 0.945, so moving RESET_Y or RESET_TEXT means
    // changing these numbers too.
    EngDrwRectFilled(x, 0.915f, x + width, 0.945f, RESET_SHADE);
    EngFntDrawTextJustified(gHudMessageFont, x, y, RESET_TEXT, RESET_WARN, text, 0);
    return 0;
}
