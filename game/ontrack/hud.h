// The on-track HUD: the installed dash styles (folders under "misc\dashes"
// of each root), the style the local bike names in its hud.cfg, and the 2D
// instrument cluster drawn from it over the scene each frame, with the
// reset prompt the on-track screens show while a bike reset is held.
#pragma once

#include "game/presentation/dashboard_data.h"
#include "interface/bike_records.h"

constexpr int HUD_STYLE_NAME_SIZE = 32;
constexpr int HUD_ROOT_SIZE = 260;
constexpr int HUD_MAX_LIGHTS = 20;
constexpr int HUD_MAX_LABELS = 10;
// Dash files are laid out for this aspect.
constexpr float HUD_LAYOUT_ASPECT = 1.3333f;

struct HudDashStyle {
    char name[HUD_STYLE_NAME_SIZE]; // the folder name
    char root[HUD_ROOT_SIZE];       // the data root that holds it
};

struct HudDashList {
    HudDashStyle* items;
    int count;
    int capacity;
};
extern HudDashList gHudDashStyles;

struct HudElement {
    int enable; // the lap element keeps its mode here
    int font;
    float fontSize;
    int colour;
    float x, y;
    int align; // 0 left, 1 centre, 2 right
};

struct HudTick {
    int sprite; // 0: a polygon of colour
    int colour;
    float radius, width, height;
};

struct HudLamp {
    int mode; // enable, or for the pit limiter and launch control 1 lamp, 2 flash the lights
    int sprite;
    float x, y, sizeX, sizeY;
    int halfPeriod; // ms
};

struct HudState {
    float offsetX, offsetY;
    int container;
    float containerX, containerY, containerSizeX, containerSizeY;

    int analogEnable;
    float centreX, centreY;
    float startAngle, endAngle, splitAngle;
    int splitAngleGiven;
    HudTick ticks[3];
    int numberFont;
    float numberSize;
    int numberColour;
    int needleSprite;
    int needleColour;
    float needleWidth, needleHeight, needleRadius;

    int segments; // 1 or 2
    float rpmPoints[3];
    float angles[3];
    float steps[2];
    int hideQuarterTicks;

    int graphEnable;
    int graphSprite;
    float graphMin, graphMax;
    int graphSplitOn;
    float graphSplitRpm;
    float graphSplitPos;
    int labelCount;
    float labelPos[HUD_MAX_LABELS][2];
    int labelValues[HUD_MAX_LABELS];
    HudElement labels;

    HudElement rpm;
    int rpmResolution;
    int noGears;
    HudElement gear;

    int lightCount;
    int lightSprites[HUD_MAX_LIGHTS];
    float lightPos[HUD_MAX_LIGHTS][2];
    float lightSizeX, lightSizeY;
    float lightMin, lightStep;
    float lightThresholds[HUD_MAX_LIGHTS]; // rev/s

    float shiftRpm;
    HudLamp shift;

    HudElement speed, speedLabel;
    HudElement lap, lastLap, bestLap;
    HudElement water, waterLabel;
    HudLamp waterWarning;
    float warningTemperature;
    HudElement ecu;
    HudLamp pitLimiter, launchControl;
    HudLamp neutral;
};
extern HudState gHud;
// "misc\misc.fnt", the reset prompt's font.
extern int gHudMessageFont;

// Empties the list and scans the data root, then the mods root when set. 0.
int HudBuildDashList();
// Adds root's styles; 1 when "misc\dashes" cannot be listed.
int HudScanDashes(const char* root);
int HudFreeDashList();
// 0 and the index of the style (case-insensitive); 1 when not listed.
int HudFindDash(int* index, const char* name);

// Loads the local bike's style; 1 when the bike is not in the catalogue or
// its hud.cfg does not open (nothing drawn then).
int HudLoad();
// Reads a style's hud.cfg into gHud; 1 when not listed or not opened.
int HudLoadDash(const char* style, float rpmStart, float rpmSplit, float rpmEnd);
// Reads element name of the style (an index of the list) from the open cfg;
// 1 when it is off.
int HudLoadElement(int cfg, int style, HudElement* element, const char* name);
int HudFree();
int HudFreeTextElement(HudElement* element);
int HudLoadMessageFont();
int HudFreeMessageFont();

// x rounded to the nearest int, held to the int range; 0 for no number.
// Rev figures come from the bike's and the style's files.
int HudNearestInt(float x);

// One frame of the cluster from the bike state and the dashboard's lap data.
int HudDraw(const BikeTelemetry* state, const DashboardData* data);
int HudDrawRpmTicks();
int HudDrawRpmNeedle(float rpm);
int HudDrawTextElement(const HudElement* element, const char* text, float dx, float dy);
// The hold ring of a bike reset held holdMs; message 1 "not stopped", 2
// "track not clear", else none.
int HudDrawResetMessages(int holdMs, int message);
