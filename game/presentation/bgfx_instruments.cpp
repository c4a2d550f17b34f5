// One frame of the cockpit instruments: displays stamped from glyph strips,
// lights by texture frame and emission, needles by node rotation.
#include "game/presentation/bgfx_cockpit.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "game/shell/settings.h"
#include "game/shell/time_text.h"
#include "interface/engine_call.h"

namespace {

// Index of c in set, -1 when absent (or no set).
int CellOf(const char* set, char c)
{
    // DrawField passes a null set for fields without a second strip, so every character misses
    // there and takes the fallback path of BgfxDrawFixedText.
    if (set == nullptr)
        return -1;
    const char* at = std::strchr(set, c);
    // strchr also finds the terminator of set, so a '\0' is turned away here instead of giving a
    // cell past the last glyph. In "0123456789" the character '7' gives cell 7.
    return at != nullptr && c != '\0' ? static_cast<int>(at - set) : -1;
}

// Numbers the half-periods since clock 0 and lights the odd ones: with 250 ms the light is dark
// for 0 to 249, lit for 250 to 499 and dark again from 500. Zero or less means steadily lit, and
// testing it first also keeps the division from a zero divisor.
int Blinking(int halfPeriod, int clock)
{
    return halfPeriod <= 0 || ((clock / halfPeriod) & 1) != 0 ? 1 : 0;
}

// Texture frame and emission change together: frame 1 with full white emission when lit, frame 0
// with none when dark.
void SetLight(int model, int material, int lit)
{
    EngMdlMatSetFrame(model, material, lit ? 1 : 0);
    const float e = lit ? 1.0f : 0.0f;
    EngMdlMatSetEmission(model, material, e, e, e);
}

void SetLight(const BgfxLight& light, int lit)
{
    SetLight(light.model, light.material, lit);
}

struct Units {
    int mph;
    int fahrenheit;
};

// The text of one field, "" when it shows nothing in its mode; 1 when the
// field has no text in that mode at all.
int FieldText(const char* name, int enable, const BgfxLcdScreen& s, const BikeTelemetry& t, const DashboardData& d,
              Units units, char* text, int size)
{
    // Cleared first, so a branch that prints nothing while returning 0 gives an empty text. The
    // field is then still drawn, which in mode 0 blanks its cells; a return of 1 makes DrawField
    // leave the cells alone.
    text[0] = '\0';
    const int haveLap = d.laps > 0;
    if (std::strcmp(name, "rpm") == 0) {
        if (enable != 1)
            return 1;
        // engineSpeed is in rev/s. The integer division rounds down to the resolution: 12345 rpm
        // at a resolution of 100 shows 12300. A resolution of 0 shows the plain number and must
        // not reach the division.
        int rpm = static_cast<int>(t.engineSpeed * 60.0f);
        if (s.rpmResolution > 0)
            rpm = rpm / s.rpmResolution * s.rpmResolution;
        std::snprintf(text, size, "%d", rpm);
    } else if (std::strcmp(name, "gear") == 0) {
        if (t.gear == 0)
            std::snprintf(text, size, "N");
        else
            std::snprintf(text, size, "%d", t.gear);
    } else if (std::strcmp(name, "speed") == 0) {
        // From m/s, with the fraction cut rather than rounded: 10.1 m/s shows 36 in kph and 22 in
        // mph.
        std::snprintf(text, size, "%d", static_cast<int>(t.speed * (units.mph ? 2.23694f : 3.6f)));
    } else if (std::strcmp(name, "speed/label") == 0) {
        std::snprintf(text, size, "%s", units.mph ? "mph" : "kph");
    } else if (std::strcmp(name, "lap") == 0) {
        if (enable != 1 && enable != 2)
            return 1;
        // Lap 3 reads "3" in mode 1 and "L 3" in mode 2; before the first lap the text stays
        // empty.
        if (haveLap)
            std::snprintf(text, size, enable == 1 ? "%d" : "L%2d", d.laps);
    } else if (std::strcmp(name, "lastlap") == 0) {
        // Without a lap, mode 1 stays blank while mode 2 shows a time of zero.
        if (enable == 1 && haveLap)
            TxtFormatTimeHundredths(text, d.lastLap);
        else if (enable == 2)
            TxtFormatTimeHundredths2(text, haveLap ? d.lastLap : 0.0f);
        else if (enable != 1)
            return 1;
    } else if (std::strcmp(name, "bestlap") == 0) {
        if (enable == 1) {
            if (haveLap)
                TxtFormatTimeHundredths(text, d.bestLap);
        } else if (enable == 2) {
            // Mode 2 shows how far the last lap was behind the best, or BEST when it was the best
            // itself: a last lap of 92.5 against a best of 91.25 formats 1.25.
            if (d.lastIsBest)
                std::snprintf(text, size, "BEST");
            else
                TxtFormatPlusHundredths(text, d.lastLap - d.bestLap);
        } else if (enable == 3) {
            TxtFormatSecondsTenths(text, d.bestLap);
        } else {
            return 1;
        }
    } else if (std::strcmp(name, "watertemp") == 0) {
        // Converted before the fraction is cut, so 90.5 C becomes 194.9 and shows 194 F.
        const float temp = units.fahrenheit ? t.waterTemperature * 1.8f + 32.0f : t.waterTemperature;
        std::snprintf(text, size, "%d", static_cast<int>(temp));
    } else if (std::strcmp(name, "watertemp/label") == 0) {
        std::snprintf(text, size, "%s", units.fahrenheit ? "F" : "C");
    } else if (std::strcmp(name, "ecu") == 0) {
        char raw[32] = "";
        switch (t.ecuPage) {
        case 0: {
            // One byte longer than the telemetry name and zeroed, so the copy is terminated even
            // when the name fills its whole array.
            char map[sizeof t.engineMapShortName + 1] = {};
            std::memcpy(map, t.engineMapShortName, sizeof t.engineMapShortName);
            std::snprintf(raw, sizeof raw, "EM:%s", map);
            break;
        }
        case 1:
            std::snprintf(raw, sizeof raw, "TC:%d", t.tcsLevel);
            break;
        case 2:
            std::snprintf(raw, sizeof raw, "EB:%d", t.engineBrakingLevel);
            break;
        case 3:
            std::snprintf(raw, sizeof raw, "AW:%d", t.antiWheelingLevel);
            break;
        // An unknown page leaves raw empty, which the padding below turns into five blanks.
        default:
            break;
        }
        // Always five characters: blanks after a short text, a long one cut.
        std::snprintf(text, size, "%-5.5s", raw);
    }
    return 0;
}

// Draws one field if it is enabled and has text in its mode. withSecond passes on the field's
// second strip, for texts that mix two glyph sets; without it the second strip is handed over as
// absent.
void DrawField(const char* name, const BgfxDigitalField& f, int withSecond, int mode, const BgfxLcd& lcd,
               const BgfxLcdScreen& s, const BikeTelemetry& t, const DashboardData& d, Units units)
{
    if (f.enable == 0)
        return;
    char text[64];
    if (FieldText(name, f.enable, s, t, d, units, text, sizeof text) != 0)
        return;
    // The gear's characters overwrite one another: one cell, no advance.
    const int stride = std::strcmp(name, "gear") == 0 ? 0 : f.spacing;
    BgfxDrawFixedText(mode, lcd.model, lcd.material, f.x, f.y, f.stamp, stride, f.fontString,
                      withSecond ? f.stamp2 : -1, withSecond ? f.spacing2 : 0, withSecond ? f.fontString2 : nullptr,
                      f.padding, "%s", text);
}

// Maps rpm to the filled part of the graph, 0 to 1, in one straight line or in two that meet at
// the split. With 2000 to 12000 rpm and a split at 8000 placed at 0.4, 5000 rpm gives 0.2 and
// 10000 rpm gives 0.4 + 0.5 * 0.6 = 0.7.
float GraphFraction(const BgfxLcdScreen& s, float rpm)
{
    if (rpm <= s.graphMin)
        return 0.0f;
    if (rpm >= s.graphMax)
        return 1.0f;
    const auto lerp = [](float x, float x0, float y0, float x1, float y1) {
        // A segment without width returns its end value instead of dividing by zero.
        return x1 > x0 ? y0 + (x - x0) / (x1 - x0) * (y1 - y0) : y1;
    };
    if (!s.graphSplitEnabled)
        return lerp(rpm, s.graphMin, 0.0f, s.graphMax, 1.0f);
    if (rpm < s.graphSplit)
        return lerp(rpm, s.graphMin, 0.0f, s.graphSplit, s.graphSplitPos);
    return lerp(rpm, s.graphSplit, s.graphSplitPos, s.graphMax, 1.0f);
}

void DrawDisplay(BgfxLcd& lcd, int screen, const BikeTelemetry& t, const DashboardData& d, Units units)
{
    // A larger index shows the last screen, a negative one the first.
    screen = screen < 0 ? 0 : (screen >= lcd.screenCount ? lcd.screenCount - 1 : screen);
    // A screen redraws only its own cells (or its background's), so the
    // fields of the screen shown before would stay where this one has none.
    if (lcd.shownScreen != screen + 1) {
        // The INT_MAX extents stand for the whole texture whatever its size. Because shownScreen
        // holds the index plus one, a zeroed display matches no screen and its first draw takes
        // this path too.
        EngMdlTexCopyRect(lcd.model, lcd.material, 0, 0, INT_MAX, INT_MAX);
        lcd.shownScreen = screen + 1;
    }
    const BgfxLcdScreen& s = lcd.screens[screen];
    // The background is stamped over the clean base every frame and so wipes the previous text;
    // everything after it must then draw over the working copy (mode 1), or it would bring the
    // base back through the background. Without a background each field clears its own cells (mode
    // 0).
    const int mode = s.backEnable != 0 ? 1 : 0;
    if (s.backEnable != 0)
        EngMdlTexStampOverBase(lcd.model, lcd.material, 0, 0, s.backStamp, 0, 0);
    if (s.graphEnable != 0) {
        // The graph limits are in rpm, so the rev/s reading is converted first.
        const float fraction = GraphFraction(s, t.engineSpeed * 60.0f);
        if (mode == 1)
            EngMdlTexStampFrameOver(lcd.model, lcd.material, s.graphStamp, fraction, 0);
        else
            EngMdlTexStampFrameOverBase(lcd.model, lcd.material, s.graphStamp, fraction, 0);
        // The scale numbers follow the graph because its stamp could otherwise cover them.
        const BgfxDigitalField& f = s.labels;
        for (int i = 0; i < s.labelCount; ++i)
            BgfxDrawFixedText(mode, lcd.model, lcd.material, s.labelPos[i][0], s.labelPos[i][1], f.stamp, f.spacing,
                              f.fontString, -1, 0, nullptr, f.padding, "%d", s.labelValue[i]);
    }
    // The name selects the branch in FieldText, so the two spellings must agree; an unknown name
    // would draw an empty field.
    DrawField("rpm", s.rpm, 0, mode, lcd, s, t, d, units);
    DrawField("gear", s.gear, 0, mode, lcd, s, t, d, units);
    // The unit label depends on its value: with the speed off, the label is not drawn even if it
    // is enabled itself. The water temperature below works the same way.
    if (s.speed.enable != 0) {
        DrawField("speed", s.speed, 0, mode, lcd, s, t, d, units);
        DrawField("speed/label", s.speedLabel, 0, mode, lcd, s, t, d, units);
    }
    DrawField("lap", s.lap, 0, mode, lcd, s, t, d, units);
    DrawField("lastlap", s.lastLap, 1, mode, lcd, s, t, d, units);
    DrawField("bestlap", s.bestLap, 1, mode, lcd, s, t, d, units);
    if (s.waterTemp.enable != 0) {
        DrawField("watertemp", s.waterTemp, 0, mode, lcd, s, t, d, units);
        DrawField("watertemp/label", s.waterTempLabel, 0, mode, lcd, s, t, d, units);
    }
    DrawField("ecu", s.ecu, 1, mode, lcd, s, t, d, units);
}

// Lights with mode 1 are written directly, while mode 2 conditions only record a half-period that
// the rev row uses at the end. The row therefore has to come after every condition.
void DrawLights(const BgfxInstruments& in, const BikeTelemetry& t, int clock)
{
    const float temp = t.waterTemperature;
    // The last mode-2 condition holding, in this order, blinks the rev row.
    int revBlink = -1;
    // revBlink starts at -1 because 0 is a valid half-period, meaning the whole row is steadily
    // lit. A condition that does not hold leaves an earlier one's value in place.
    const auto condition = [&](const BgfxLight& light, int holds) {
        if (light.mode == 1)
            SetLight(light, holds && Blinking(light.halfPeriod, clock));
        else if (light.mode == 2 && holds)
            revBlink = light.halfPeriod;
    };
    condition(in.shift, t.engineSpeed > in.shift.threshold);
    // In mode 1 the temperature lights are steady; their half-period counts only in mode 2.
    if (in.tempLow.mode == 1)
        SetLight(in.tempLow, temp < in.tempLow.threshold);
    else if (in.tempLow.mode == 2 && temp < in.tempLow.threshold)
        revBlink = in.tempLow.halfPeriod;
    if (in.tempHigh.mode == 1) {
        // Both temperature lights may use the same material. With limits of 60 and 110 and water
        // at 50, the low light has just been lit, and switching the high one off would darken it
        // again, so a shared material is left to the low light's result.
        const int shared = in.tempLow.mode == 1 && in.tempLow.model == in.tempHigh.model &&
                           in.tempLow.material == in.tempHigh.material;
        if (temp > in.tempHigh.threshold)
            SetLight(in.tempHigh, 1);
        else if (!shared)
            SetLight(in.tempHigh, 0);
    } else if (in.tempHigh.mode == 2 && temp > in.tempHigh.threshold) {
        revBlink = in.tempHigh.halfPeriod;
    }
    condition(in.pitLimiter, t.pitLimiterOn != 0);
    condition(in.launch, t.launchControlOn != 0);

    for (int i = 0; i < in.revCount && i < BGFX_REV_LIGHTS; ++i) {
        // A blinking condition replaces the thresholds for the whole row. Otherwise each light
        // compares in rev/s, so one set for 12000 rpm has the threshold 200.
        const int lit = revBlink >= 0 ? Blinking(revBlink, clock) : (t.engineSpeed > in.revThresholds[i] ? 1 : 0);
        SetLight(in.revModel, in.revMaterials[i], lit);
    }
    // Neutral never takes over the rev row: any mode other than 0 drives its own material.
    if (in.neutral.mode != 0)
        SetLight(in.neutral, t.gear == 0 && Blinking(in.neutral.halfPeriod, clock));
}

} // namespace

int BgfxDrawFixedText(int mode, int model, int material, int x, int y, int stamp1, int stride1, const char* set1,
                      int stamp2, int stride2, const char* set2, int width, const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const int room = static_cast<int>(sizeof text) - 1;
    // vsnprintf returns the length the full text would need, or a negative value on failure.
    // Limiting it to 255 keeps the loop below inside the buffer.
    const int length = written < 0 ? 0 : (written > room ? room : written);
    // The padding and strides come from the bike's or track's files: a pad
    // wider than any text would cost billions of calls, and a stride can run
    // the cell position past the int range. The row stops there.
    const int cells = width > room ? room : width;
    // Held in 64 bits so that adding a stride cannot overflow before the range test; only a
    // position that passed it is cast back to int.
    int64_t at = x;
    const auto place = [&at](int stride) {
        at += stride;
        return at >= INT_MIN && at <= INT_MAX;
    };
    // The unused cells come first, which aligns the text to the right: "123" in a width of 6 skips
    // three cells and starts at x + 3 * stride1. A text longer than the width starts at x and runs
    // on past the field.
    for (int i = length; i < cells; ++i) {
        if (mode == 0)
            EngMdlTexRestoreRect(model, material, static_cast<int>(at), y, stamp1);
        if (!place(stride1))
            return length;
    }
    for (int i = 0; i < length; ++i) {
        const int cx = static_cast<int>(at);
        int cell = CellOf(set1, text[i]);
        int stride = stride1;
        // The first set wins when both contain the character. The strip that supplied the glyph
        // also decides the advance, so narrow punctuation can sit between wide digits.
        if (cell >= 0) {
            if (mode == 0)
                EngMdlTexStampOverBase(model, material, cx, y, stamp1, cell, 0);
            else
                EngMdlTexStampOver(model, material, cx, y, stamp1, cell, 0);
        } else if ((cell = CellOf(set2, text[i])) >= 0) {
            if (mode == 0)
                EngMdlTexStampOverBase(model, material, cx, y, stamp2, cell, 0);
            else
                EngMdlTexStampOver(model, material, cx, y, stamp2, cell, 0);
            stride = stride2;
        } else if (mode == 0) {
            // A character in neither set, such as a blank, still takes a cell of stride1. Mode 0
            // clears that cell; mode 1 leaves the background showing.
            EngMdlTexRestoreRect(model, material, cx, y, stamp1);
        }
        if (!place(stride))
            break;
    }
    return length;
}

// Interpolates between the two steps around value and holds the end angles outside them. With
// steps (0, 0), (100, 90) and (200, 240), a value of 150 gives 90 + 0.5 * 150 = 165 degrees.
float BgfxGaugeValueAngle(const BgfxGauge* g, float value)
{
    // The step arrays hold three entries, so a larger count must not be used as the loop bound.
    const int n = g->stepCount < 3 ? g->stepCount : 3;
    if (n <= 0)
        return 0.0f;
    if (value < g->stepValue[0])
        return g->stepAngle[0];
    for (int i = 1; i < n; ++i) {
        // Reaching step i means value is at or above step i - 1, and this test puts it below step
        // i. The span is thus above zero even when two steps share a value.
        if (g->stepValue[i] > value) {
            const float span = g->stepValue[i] - g->stepValue[i - 1];
            return g->stepAngle[i - 1] + (value - g->stepValue[i - 1]) / span * (g->stepAngle[i] - g->stepAngle[i - 1]);
        }
    }
    return g->stepAngle[n - 1];
}

int BgfxGaugeAngle(const BgfxInstruments* inst, const BgfxGauge* gauge, float value)
{
    // The node is not touched here, so the needle keeps the rotation it had.
    if (gauge->enable == 0 || gauge->stepCount < 2)
        return 1;
    float angle = BgfxGaugeValueAngle(gauge, value);
    if (gauge->axis & BGFX_AXIS_NEG)
        angle = -angle;
    // The low two bits choose the axis, and the sign was already taken from BGFX_AXIS_NEG. The
    // other two angles are set to zero.
    const int axis = gauge->axis & 3;
    EngMdlSetNodeRotation(inst->analogModel, gauge->needle, axis == 0 ? angle : 0.0f, axis == 1 ? angle : 0.0f,
                          axis == 2 ? angle : 0.0f);
    return 0;
}

int BgfxDrawCockpitDisplay(BgfxInstruments* inst, const BikeTelemetry* telemetry, const DashboardData* data)
{
    const int unitSetting = gProfileSettings.units;
    // Setting 1 gives mph and Fahrenheit, 2 gives mph with Celsius, and every other value gives
    // kph and Celsius.
    const Units units = {unitSetting == 1 || unitSetting == 2 ? 1 : 0, unitSetting == 1 ? 1 : 0};
    const int count = inst->displayCount < BGFX_LCD_DISPLAYS ? inst->displayCount : BGFX_LCD_DISPLAYS;
    for (int d = 0; d < count; ++d) {
        BgfxLcd& lcd = inst->displays[d];
        // Without a screen, the clamp in DrawDisplay would produce index -1.
        if (lcd.screenCount < 1)
            continue;
        // Only the first display follows the selected screen; the others stay on their first one.
        DrawDisplay(lcd, d == 0 ? data->screen : 0, *telemetry, *data, units);
    }
    DrawLights(*inst, *telemetry, data->clock);
    // The readings go in unconverted, so the gauge steps must already be in rev/s, m/s and degrees
    // C.
    BgfxGaugeAngle(inst, &inst->rpmGauge, telemetry->engineSpeed);
    BgfxGaugeAngle(inst, &inst->speedGauge, telemetry->speed);
    BgfxGaugeAngle(inst, &inst->waterGauge, telemetry->waterTemperature);
    return 0;
}
