// Loading of the cockpit instruments and the windshield from gfx.cfg.
#include "game/presentation/bgfx_cockpit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/bike_gfx.h"
#include "interface/engine_call.h"

namespace {

// Ends in a slash, so a light's name follows directly, as in "cockpit/gauges/neutral/scene".
constexpr const char* kGauges = "cockpit/gauges/";

// The cockpit part a scene selector names: 0 chassis, 1 steer, else none.
int SceneModel(const BgfxParts* parts, int scene)
{
    // BgfxReadInt gives 0 for an absent key, so an instrument without a scene entry belongs to the
    // chassis.
    return scene == 0 ? parts->chassis : (scene == 1 ? parts->steer : 0);
}

// An empty name gives 0 without asking the engine, so instruments may leave their texture out.
int FindMaterial(int model, const char* name)
{
    int material = 0;
    if (name[0] != '\0')
        EngMdlFindMaterial(&material, model, name);
    return material;
}

// 0 and the value when the formatted key exists; 1 and 0 when it does not.
int ReadFloatIfPresent(int cfg, float* value, const char* key)
{
    *value = 0.0f;
    if (EngCfgReadFloat(cfg, value, key) != 0)
        return 1;
    // A value that is not finite becomes 0 but still counts as present, so it does not end the
    // lists that stop at a missing key.
    if (!std::isfinite(*value))
        *value = 0.0f;
    return 0;
}

// The material named by "<light>/texture" in the light's model.
int LightMaterial(int cfg, int model, const char* light)
{
    char name[BGFX_TEXT_SIZE];
    BgfxReadText(cfg, name, sizeof name, "%s%s/texture", kGauges, light);
    return FindMaterial(model, name);
}

// A light of the kinds shift, pit limiter and launch control: scene, then
// the texture and frequency of mode 1 or the frequency of mode 2.
BgfxLight LoadLight(const BgfxParts* parts, int cfg, const char* light, int mode)
{
    // Starts from an empty light, so whatever the mode does not read stays cleared. Mode 2 gets no
    // material of its own, and any mode other than 1 or 2 has neither material nor blink time.
    BgfxLight l = {};
    l.mode = mode;
    l.model = SceneModel(parts, BgfxReadInt(cfg, "%s%s/scene", kGauges, light));
    if (mode == 1)
        l.material = LightMaterial(cfg, l.model, light);
    if (mode == 1 || mode == 2)
        l.halfPeriod = BgfxBlinkHalfPeriod(BgfxReadFloat(cfg, "%s%s/frequency", kGauges, light), mode);
    return l;
}

// A temperature light: steady in mode 1, blinking the rev lights in mode 2.
BgfxLight LoadTempLight(const BgfxParts* parts, int cfg, const char* light)
{
    // Differs from LoadLight in that mode 1 reads no frequency and so never blinks. Mode 2 passes
    // 2 on to BgfxBlinkHalfPeriod, which then cannot return steady for a missing frequency.
    BgfxLight l = {};
    l.mode = BgfxReadInt(cfg, "%s%s/enable", kGauges, light);
    l.model = SceneModel(parts, BgfxReadInt(cfg, "%s%s/scene", kGauges, light));
    if (l.mode == 1)
        l.material = LightMaterial(cfg, l.model, light);
    else if (l.mode == 2)
        l.halfPeriod = BgfxBlinkHalfPeriod(BgfxReadFloat(cfg, "%s%s/frequency", kGauges, light), 2);
    l.threshold = BgfxReadFloat(cfg, "%s%s/threshold", kGauges, light);
    return l;
}

void LoadRevLights(BgfxInstruments* inst, const BgfxParts* parts, int cfg)
{
    int count = BgfxReadInt(cfg, "%srpm_lights/num", kGauges);
    // The count comes from the file and bounds the loops over revMaterials and revThresholds, so
    // it is held between 0 and BGFX_REV_LIGHTS.
    count = count < 0 ? 0 : (count > BGFX_REV_LIGHTS ? BGFX_REV_LIGHTS : count);
    inst->revCount = count;
    if (count == 0)
        return;
    inst->revModel = SceneModel(parts, BgfxReadInt(cfg, "%srpm_lights/scene", kGauges));
    char base[BGFX_TEXT_SIZE];
    BgfxReadText(cfg, base, sizeof base, "%srpm_lights/texture", kGauges);
    for (int i = 0; i < count; ++i) {
        char name[BGFX_TEXT_SIZE + 8];
        // Materials are numbered from 1 with two digits: the base "led" gives "led01" for the
        // first light and "led03" for the third.
        std::snprintf(name, sizeof name, "%s%02d", base, i + 1);
        // Without a base text the bare number would be searched for, so the material is set to 0
        // instead.
        inst->revMaterials[i] = base[0] != '\0' ? FindMaterial(inst->revModel, name) : 0;
    }
    inst->revMin = BgfxReadFloat(cfg, "%srpm_lights/min", kGauges);
    inst->revStep = BgfxReadFloat(cfg, "%srpm_lights/step", kGauges);
    // The file gives revolutions per minute and the thresholds are kept per second: with min 6000
    // and step 600 the third light gets (6000 + 1200) / 60 = 120.
    for (int i = 0; i < count; ++i)
        inst->revThresholds[i] = (inst->revMin + static_cast<float>(i) * inst->revStep) / 60.0f;
}

// A stamp of an image in the bike folder on the display's material; -1
// when there is no file named.
int AddStamp(const BgfxLcd* lcd, const char* folder, const char* file, int cellWidth)
{
    int stamp = -1;
    if (file[0] == '\0')
        return -1;
    char path[2 * BGFX_TEXT_SIZE + 2];
    std::snprintf(path, sizeof path, "%s\\%s", folder, file);
    // A failing call gives -1 as well, so callers need no separate error. cellWidth is the spacing
    // for a font and 0 for a sprite used whole.
    if (EngMdlMatSetTexture(lcd->model, lcd->material, path, cellWidth, &stamp) != 0)
        return -1;
    return stamp;
}

void LoadGraph(BgfxInstruments* inst, BgfxLcd* lcd, BgfxLcdScreen* s, int cfg, const char* p, const char* folder)
{
    s->graphEnable = BgfxReadInt(cfg, "%srpm_graph/enable", p);
    // A disabled graph leaves its other fields as LoadDisplays reset them, so graphEnable has to
    // be tested before they are used.
    if (s->graphEnable == 0)
        return;
    char file[BGFX_TEXT_SIZE];
    BgfxReadText(cfg, file, sizeof file, "%srpm_graph/sprite", p);
    s->graphStamp = AddStamp(lcd, folder, file, 0);
    s->graphMin = BgfxReadFloat(cfg, "%srpm_graph/min", p);
    s->graphMax = BgfxReadFloat(cfg, "%srpm_graph/max", p);
    char key[BGFX_TEXT_SIZE];
    std::snprintf(key, sizeof key, "%srpm_graph/split", p);
    // The presence of the key is the switch, so a split of 0 in the file still enables it.
    // BgfxReadFloat could not tell that from an absent key.
    s->graphSplitEnabled = ReadFloatIfPresent(cfg, &s->graphSplit, key) == 0 ? 1 : 0;
    s->graphSplitPos = BgfxReadFloat(cfg, "%srpm_graph/splitpos", p);
    s->labelCount = 0;
    for (int i = 0; i < BGFX_GRAPH_LABELS; ++i) {
        const char* fields[] = {"posx", "posy", "value"};
        int values[3] = {};
        int missing = 0;
        for (int k = 0; k < 3; ++k) {
            std::snprintf(key, sizeof key, "%srpm_graph/label%d/%s", p, i, fields[k]);
            // All three keys are tried and any miss is remembered, so a label is taken whole or
            // not at all.
            missing |= EngCfgReadInt(cfg, &values[k], key);
        }
        if (missing)
            break;
        s->labelPos[i][0] = values[0];
        s->labelPos[i][1] = values[1];
        s->labelValue[i] = values[2];
        // Counts the complete labels from 0 up: if label2 lacks its value, the count stays 2 and
        // label3 is not looked at.
        s->labelCount = i + 1;
    }
    BgfxLoadDigitalField(inst, lcd, &s->labels, cfg, p, "rpm_graph/labels", folder);
}

// Fills one screen from the keys under p, which has to end in a slash because the field names are
// appended directly.
void LoadScreen(BgfxInstruments* inst, BgfxLcd* lcd, BgfxLcdScreen* s, int cfg, const char* p, const char* folder)
{
    s->backEnable = BgfxReadInt(cfg, "%sback/enable", p);
    // Set ahead of the test so that a disabled background has no stamp; 0 could be taken for a
    // stamp number.
    s->backStamp = -1;
    if (s->backEnable != 0) {
        char file[BGFX_TEXT_SIZE];
        BgfxReadText(cfg, file, sizeof file, "%sback/sprite", p);
        s->backStamp = AddStamp(lcd, folder, file, 0);
    }
    LoadGraph(inst, lcd, s, cfg, p, folder);
    BgfxLoadDigitalField(inst, lcd, &s->rpm, cfg, p, "rpm", folder);
    s->rpmResolution = BgfxReadInt(cfg, "%srpm/resolution", p);
    BgfxLoadDigitalField(inst, lcd, &s->gear, cfg, p, "gear", folder);
    // BgfxLoadDigitalField returns 0 only for an enabled field, so the label is read only when its
    // value is shown. The water temperature below follows the same rule.
    if (BgfxLoadDigitalField(inst, lcd, &s->speed, cfg, p, "speed", folder) == 0)
        BgfxLoadDigitalField(inst, lcd, &s->speedLabel, cfg, p, "speed/label", folder);
    BgfxLoadDigitalField(inst, lcd, &s->lap, cfg, p, "lap", folder);
    BgfxLoadDigitalField(inst, lcd, &s->lastLap, cfg, p, "lastlap", folder);
    BgfxLoadDigitalField(inst, lcd, &s->bestLap, cfg, p, "bestlap", folder);
    if (BgfxLoadDigitalField(inst, lcd, &s->waterTemp, cfg, p, "watertemp", folder) == 0)
        BgfxLoadDigitalField(inst, lcd, &s->waterTempLabel, cfg, p, "watertemp/label", folder);
    BgfxLoadDigitalField(inst, lcd, &s->ecu, cfg, p, "ecu", folder);
}

void LoadDisplays(BgfxInstruments* inst, const BgfxParts* parts, int cfg, const char* folder)
{
    inst->displayCount = 0;
    // The names are "lcd", "lcd2", "lcd3" and so on, without an "lcd1". The first one not enabled
    // ends the list, so "lcd3" is not read when "lcd2" is off.
    for (int d = 0; d < BGFX_LCD_DISPLAYS; ++d) {
        char name[8];
        if (d == 0)
            std::snprintf(name, sizeof name, "lcd");
        else
            std::snprintf(name, sizeof name, "lcd%d", d + 1);
        if (BgfxReadInt(cfg, "%s%s/enable", kGauges, name) == 0)
            break;
        BgfxLcd* lcd = &inst->displays[d];
        *lcd = BgfxLcd{};
        // Model and material have to be set before the screens are loaded, because AddStamp puts
        // the images on them.
        lcd->model = SceneModel(parts, BgfxReadInt(cfg, "%s%s/scene", kGauges, name));
        char material[BGFX_TEXT_SIZE];
        BgfxReadText(cfg, material, sizeof material, "%s%s/texture", kGauges, name);
        lcd->material = FindMaterial(lcd->model, material);
        const float emission = BgfxReadFloat(cfg, "%s%s/emission", kGauges, name);
        // One value goes to all three channels, so the display's glow has no tint.
        EngMdlMatSetEmission(lcd->model, lcd->material, emission, emission, emission);
        for (int s = 0; s < BGFX_LCD_SCREENS; ++s) {
            // Screens count from 0 and, like the displays, end at the first one not enabled.
            if (BgfxReadInt(cfg, "%s%s/screen%d/enable", kGauges, name, s) == 0)
                break;
            char prefix[64];
            std::snprintf(prefix, sizeof prefix, "%s%s/screen%d/", kGauges, name, s);
            LoadScreen(inst, lcd, &lcd->screens[s], cfg, prefix, folder);
            lcd->screenCount = s + 1;
        }
        inst->displayCount = d + 1;
    }
}

} // namespace

// Milliseconds for which a blinking light stays on or off, or 0 for steady. Below 0.1 Hz, which
// includes an absent key, mode 2 blinks at 0.1 Hz with a half period of 5000 while the other modes
// are steady.
int BgfxBlinkHalfPeriod(float frequency, int mode)
{
    if (!std::isfinite(frequency))
        frequency = 0.0f;
    if (frequency < 0.1f) {
        if (mode != 2)
            return 0;
        frequency = 0.1f;
    }
    // A period has an on and an off half: 2 Hz gives 1000 / 4 = 250.
    const float half = 1000.0f / (frequency * 2.0f);
    // Past 500 Hz the integer part is 0: a light that cannot blink is steady.
    return half < 1.0f ? 0 : static_cast<int>(half);
}

// The needle is searched in inst->analogModel, so that field has to be set before the first gauge
// is loaded.
int BgfxLoadGauge(BgfxInstruments* inst, BgfxGauge* gauge, int cfg, const char* name, int unit)
{
    *gauge = BgfxGauge{};
    gauge->enable = BgfxReadInt(cfg, "%s%s/enable", kGauges, name);
    if (gauge->enable == 0)
        return 0;
    char node[BGFX_TEXT_SIZE];
    BgfxReadText(cfg, node, sizeof node, "%s%s/needle", kGauges, name);
    if (node[0] != '\0')
        EngMdlFindNode(&gauge->needle, inst->analogModel, node);
    char key[BGFX_TEXT_SIZE];
    std::snprintf(key, sizeof key, "%s%s/axis", kGauges, name);
    gauge->axis = BgfxReadAxis(cfg, 0, key);
    for (int i = 0; i < 3; ++i) {
        float value = 0.0f, angle = 0.0f;
        std::snprintf(key, sizeof key, "%s%s/step%dvalue", kGauges, name, i);
        // A step needs both its value and its angle. The first incomplete one ends the list, and
        // stepCount covers the complete steps before it.
        if (ReadFloatIfPresent(cfg, &value, key) != 0)
            break;
        std::snprintf(key, sizeof key, "%s%s/step%dangle", kGauges, name, i);
        if (ReadFloatIfPresent(cfg, &angle, key) != 0)
            break;
        // Values are kept per second: 6000 rpm becomes 100 and 90 km/h becomes 25 m/s. Other units
        // are stored as read.
        gauge->stepValue[i] = unit == BGFX_UNIT_RPM ? value / 60.0f : (unit == BGFX_UNIT_KMH ? value / 3.6f : value);
        gauge->stepAngle[i] = angle;
        gauge->stepCount = i + 1;
    }
    return 0;
}

// Returns 1 for a disabled field, which LoadScreen uses to skip the label that belongs to it.
int BgfxLoadDigitalField(BgfxInstruments*, BgfxLcd* lcd, BgfxDigitalField* field, int cfg, const char* screenPrefix,
                         const char* name, const char* folder)
{
    *field = BgfxDigitalField{};
    // Set before the enable test, so a disabled field has no stamps either.
    field->stamp = field->stamp2 = -1;
    field->enable = BgfxReadInt(cfg, "%s%s/enable", screenPrefix, name);
    if (field->enable == 0)
        return 1;
    char file[BGFX_TEXT_SIZE];
    // Spacing is read before the font because AddStamp passes it on as the width of a character
    // cell. The second font and spacing2 follow the same order.
    field->spacing = BgfxReadInt(cfg, "%s%s/spacing", screenPrefix, name);
    BgfxReadText(cfg, file, sizeof file, "%s%s/font", screenPrefix, name);
    field->stamp = AddStamp(lcd, folder, file, field->spacing);
    BgfxReadText(cfg, field->fontString, sizeof field->fontString, "%s%s/fontstring", screenPrefix, name);
    field->x = BgfxReadInt(cfg, "%s%s/posx", screenPrefix, name);
    field->y = BgfxReadInt(cfg, "%s%s/posy", screenPrefix, name);
    field->padding = BgfxReadInt(cfg, "%s%s/padding", screenPrefix, name);
    field->spacing2 = BgfxReadInt(cfg, "%s%s/spacing2", screenPrefix, name);
    BgfxReadText(cfg, file, sizeof file, "%s%s/font2", screenPrefix, name);
    field->stamp2 = AddStamp(lcd, folder, file, field->spacing2);
    BgfxReadText(cfg, field->fontString2, sizeof field->fontString2, "%s%s/fontstring2", screenPrefix, name);
    return 0;
}

// Resets inst and fills it from the cockpit keys. The bike's parts have to be loaded first, as
// each instrument takes the chassis or steer handle from parts by value.
int BgfxLoadCockpit(BgfxInstruments* inst, const BgfxParts* parts, int cfg, const char*, const char* folder)
{
    *inst = BgfxInstruments{};
    inst->analogModel = SceneModel(parts, BgfxReadInt(cfg, "%sanalog_scene", kGauges));
    BgfxLoadGauge(inst, &inst->rpmGauge, cfg, "rpm_analog", BGFX_UNIT_RPM);
    BgfxLoadGauge(inst, &inst->speedGauge, cfg, "speed_analog", BGFX_UNIT_KMH);
    BgfxLoadGauge(inst, &inst->waterGauge, cfg, "watertemp_analog", BGFX_UNIT_AS_IS);

    inst->shift = LoadLight(parts, cfg, "gearup_led", BgfxReadInt(cfg, "%sgearup_led/enable", kGauges));
    // Revolutions per minute to per second, as for the rev lights: 12000 becomes 200.
    inst->shift.threshold = BgfxReadFloat(cfg, "%sgearup_led/threshold", kGauges) / 60.0f;
    LoadRevLights(inst, parts, cfg);
    inst->tempLow = LoadTempLight(parts, cfg, "templow_led");
    inst->tempHigh = LoadTempLight(parts, cfg, "temphigh_led");
    inst->pitLimiter = LoadLight(parts, cfg, "pit_limiter", BgfxReadInt(cfg, "%spit_limiter/enable", kGauges));
    inst->launch = LoadLight(parts, cfg, "launch_control", BgfxReadInt(cfg, "%slaunch_control/enable", kGauges));
    // The neutral light has only its own material.
    inst->neutral = LoadLight(parts, cfg, "neutral", BgfxReadInt(cfg, "%sneutral/enable", kGauges) != 0 ? 1 : 0);
    LoadDisplays(inst, parts, cfg, folder);
    return 0;
}

int BgfxLoadWindshield(BikeGfx* gfx, int cfg, const char* folder)
{
    // Stored before the file is checked, so it is set even for a bike that loads no rain surface.
    gfx->windshieldKind = BgfxReadInt(cfg, "windshield/scene");
    char file[BGFX_TEXT_SIZE];
    // BgfxReadText also returns 0 for a key with an empty value, hence the second test.
    if (BgfxReadText(cfg, file, sizeof file, "windshield/file") != 0 || file[0] == '\0')
        return 0;
    char path[2 * BGFX_TEXT_SIZE + 2];
    std::snprintf(path, sizeof path, "%s\\%s", folder, file);
    // The windshield file comes from the bike's folder, while the drop image is one shared by all
    // bikes.
    EngRainLoad(&gfx->windshieldRain, path, "effects\\windshield\\raindrop.tga", 0, nullptr);
    return 0;
}
