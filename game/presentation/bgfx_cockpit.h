// The bike's own instrument panel in the onboard view: analog gauges whose
// needles turn, warning, shift and rev lights, and up to three digital
// displays whose text is stamped from glyph strips into an editable texture
// of the cockpit model every frame. Loaded from the "cockpit/gauges/" keys
// of the bike's gfx.cfg; also the windshield's rain surface and the
// fixed-width text stamping the trackside boards use as well.
#pragma once

#include "game/presentation/bgfx_parts.h"
#include "game/presentation/dashboard_data.h"
#include "interface/bike_records.h"

struct BikeGfx;

enum {
    BGFX_REV_LIGHTS = 20,
    BGFX_LCD_DISPLAYS = 3,
    BGFX_LCD_SCREENS = 5,
    BGFX_GRAPH_LABELS = 10,
    BGFX_FONT_STRING = 52,
    BGFX_FONT_STRING2 = 12,
};

// A needle turned by a value through up to three (value, angle) steps.
struct BgfxGauge {
    int enable;
    int needle;         // 1-based node in the analog model
    int axis;           // BgfxAxis code
    int stepCount;      // 0..3
    float stepValue[3]; // rev/s, m/s or as read
    float stepAngle[3]; // degrees
};

// Light modes: 0 off, 1 its own material lit (steady or blinking), 2 the rev
// lights blink together while its condition holds.
struct BgfxLight {
    int model;
    int mode;
    int material;
    float threshold; // rev/s for the shift light, degrees C for the temperature lights
    int halfPeriod;  // ms, 0 steady
};

// One text field of a display screen, right-aligned in padding cells.
struct BgfxDigitalField {
    int enable;  // 0 off; some fields take a mode
    int stamp;   // glyph strip, -1 none
    int spacing; // cell width and advance, pixels
    char fontString[BGFX_FONT_STRING];
    int x;
    int y;
    int padding; // field width in characters
    int stamp2;
    int spacing2;
    char fontString2[BGFX_FONT_STRING2];
};

struct BgfxLcdScreen {
    int backEnable;
    int backStamp;
    int graphEnable;
    int graphStamp;
    float graphMin; // rpm
    float graphMax;
    int graphSplitEnabled;
    float graphSplit;
    float graphSplitPos; // fraction at the split
    int labelCount;
    int labelPos[BGFX_GRAPH_LABELS][2];
    int labelValue[BGFX_GRAPH_LABELS];
    BgfxDigitalField labels;
    BgfxDigitalField rpm;
    int rpmResolution;
    BgfxDigitalField gear;
    BgfxDigitalField speed;
    BgfxDigitalField speedLabel;
    BgfxDigitalField lap;
    BgfxDigitalField lastLap;
    BgfxDigitalField bestLap;
    BgfxDigitalField waterTemp;
    BgfxDigitalField waterTempLabel;
    BgfxDigitalField ecu;
};

struct BgfxLcd {
    int model;
    int material;
    int screenCount; // 0..5
    BgfxLcdScreen screens[BGFX_LCD_SCREENS];
    int shownScreen; // the screen drawn last + 1; 0 before the first draw
};

struct BgfxInstruments {
    int analogModel;
    BgfxGauge rpmGauge;
    BgfxGauge speedGauge;
    BgfxGauge waterGauge;
    int revModel;
    int revCount; // 0..20
    int revMaterials[BGFX_REV_LIGHTS];
    float revMin;                         // rpm
    float revStep;                        // rpm
    float revThresholds[BGFX_REV_LIGHTS]; // rev/s
    BgfxLight shift;
    BgfxLight tempLow;
    BgfxLight tempHigh;
    BgfxLight pitLimiter;
    BgfxLight launch;
    BgfxLight neutral;
    int displayCount; // 0..3
    BgfxLcd displays[BGFX_LCD_DISPLAYS];
};

// Unit kinds of gauge step values.
enum BgfxGaugeUnit {
    BGFX_UNIT_AS_IS = 0,
    BGFX_UNIT_RPM = 1,
    BGFX_UNIT_KMH = 2,
};

// The half-period in ms of a light's "frequency" in Hz for its mode: below
// 0.1 Hz steady (mode 1) or 0.1 Hz (mode 2); a half-period below 1 ms is
// steady (0).
int BgfxBlinkHalfPeriod(float frequency, int mode);

// Loads the instruments of the cockpit part set from the open gfx.cfg; the
// key names are fixed whatever the prefix. folder is the bike folder. 0.
int BgfxLoadCockpit(BgfxInstruments* inst, const BgfxParts* parts, int cfg, const char* prefix, const char* folder);
// Loads the gauge "cockpit/gauges/<name>/..." with its needle in the analog
// model; unit is a BgfxGaugeUnit. 0.
int BgfxLoadGauge(BgfxInstruments* inst, BgfxGauge* gauge, int cfg, const char* name, int unit);
// Loads "<screenPrefix><name>/..." of a display: 1 when not enabled
// (nothing else read), else 0.
int BgfxLoadDigitalField(BgfxInstruments* inst, BgfxLcd* lcd, BgfxDigitalField* field, int cfg,
                         const char* screenPrefix, const char* name, const char* folder);
// Turns the needle for value: 1 when the gauge is off or has fewer than two
// steps, else 0.
int BgfxGaugeAngle(const BgfxInstruments* inst, const BgfxGauge* gauge, float value);
// The angle in degrees a gauge shows for value, before the axis sign.
float BgfxGaugeValueAngle(const BgfxGauge* gauge, float value);
// One frame of every instrument from the bike's telemetry and the dashboard;
// a display whose screen changed starts again from its clean texture. 0.
int BgfxDrawCockpitDisplay(BgfxInstruments* inst, const BikeTelemetry* telemetry, const DashboardData* data);
// Stamps the formatted text right-aligned in width cells at (x, y) of the
// material: each character from set1's strip (advancing stride1) or else
// set2's (stride2). Mode 0 draws over the clean base and clears unused
// cells; mode 1 draws over the working copy and leaves them. The number of
// characters of the text.
int BgfxDrawFixedText(int mode, int model, int material, int x, int y, int stamp1, int stride1, const char* set1,
                      int stamp2, int stride2, const char* set2, int width, const char* format, ...)
    __attribute__((format(printf, 13, 14)));
// The windshield kind and its rain surface from "windshield/..." keys. 0.
int BgfxLoadWindshield(BikeGfx* gfx, int cfg, const char* folder);
