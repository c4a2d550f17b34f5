// The dash-style list and the loading of a style and of the local bike's
// hud.cfg into gHud. Dash files are laid out for 4:3: x positions and sizes
// are divided by k = UI aspect / 1.3333 here.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/hud.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/game_globals.h"
#include "interface/engine_call.h"
#include "interface/file_records.h"

// Finds the dash styles on disk, then fills the HUD state with one style's layout, sprites and
// fonts and with the local bike's rpm figures. Scanning the base folder and then the mods folder
// builds a growable list. Loading opens the bike's own hud.cfg, looks up the style it names in
// that list and reads the style's file through a small reader struct. The list must exist before a
// load, and the bike's shift rpm must be stored before the style is read, because the rev lights
// depend on it. Engine handles stay in the shared state until the free call, which must come
// before another load.
HudDashList gHudDashStyles;
HudState gHud;
int gHudMessageFont;

namespace {

// StylePath takes a bare pointer and writes up to this many characters, so a buffer handed to it
// must be at least this long.
constexpr int HUD_PATH_SIZE = 600;

// What the helpers need to read one open file. style indexes gHudDashStyles and decides the folder
// for pictures and fonts; HudLoad sets it to -1 for the bike's own file, so LoadSprite must not be
// used with that reader. k divides horizontal values.
struct Reader {
    int cfg;
    int style;
    float k;
};

// The engine's result is dropped. Starting v at 0 gives a defined value when the call writes
// nothing.
float ReadFloat(const Reader& r, const char* key)
{
    float v = 0.0f;
    EngCfgReadFloat(r.cfg, &v, key);
    return v;
}

int ReadInt(const Reader& r, const char* key)
{
    int v = 0;
    EngCfgReadInt(r.cfg, &v, key);
    return v;
}

// 1 when the key exists.
int HasKey(const Reader& r, const char* key)
{
    float v = 0.0f;
    return EngCfgReadFloat(r.cfg, &v, key) == 0 ? 1 : 0;
}

void ReadText(const Reader& r, const char* key, char* text)
{
    text[0] = '\0';
    EngCfgReadString(r.cfg, text, key);
}

// Returns 0 for a complete path and 1 when formatting failed or the text was cut, so callers do
// not open a truncated name. root must be empty or end in a separator, as the format adds none.
// style is not checked here: pass an index from HudFindDash or test its range first.
int StylePath(char* path, int style, const char* file)
{
    const HudDashStyle& s = gHudDashStyles.items[style];
    const int n = std::snprintf(path, HUD_PATH_SIZE, "%smisc\\dashes\\%s\\%s", s.root, s.name, file);
    return n < 0 || n >= HUD_PATH_SIZE ? 1 : 0;
}

// The sprite of a picture key; 0 when the value is empty or does not load.
int LoadSprite(const Reader& r, const char* key)
{
    char file[ENG_CFG_TEXT_SIZE];
    ReadText(r, key, file);
    char path[HUD_PATH_SIZE];
    int sprite = 0;
    if (file[0] != '\0' && StylePath(path, r.style, file) == 0)
        EngSprLoad(&sprite, path);
    return sprite;
}

// The first name ends up in the highest byte, so the order of names is the layout: alpha, blue,
// green, red. Alpha 255, blue 0, green 128 and red 255 give 0xff0080ff. A part is cut to its low
// byte, so 256 counts as 0.
int ReadColour(const Reader& r, const char* prefix)
{
    char key[128];
    const char* names[4] = {"alpha", "blue", "green", "red"};
    unsigned colour = 0;
    for (const char* name : names) {
        std::snprintf(key, sizeof key, "%s/%s", prefix, name);
        colour = colour << 8 | (static_cast<unsigned>(ReadInt(r, key)) & 0xffu);
    }
    return static_cast<int>(colour);
}

// format must hold exactly one %s, which takes name; anything else would read arguments that are
// not passed.
float Key(const Reader& r, const char* format, const char* name)
{
    char key[128];
    std::snprintf(key, sizeof key, format, name);
    return ReadFloat(r, key);
}

// A lamp's picture and rectangle under prefix ("gear/switch", "neutral" ...).
void ReadLamp(const Reader& r, HudLamp* lamp, const char* prefix)
{
    char key[128];
    std::snprintf(key, sizeof key, "%s/sprite", prefix);
    lamp->sprite = LoadSprite(r, key);
    lamp->x = Key(r, "%s/pos/x", prefix) / r.k;
    lamp->y = Key(r, "%s/pos/y", prefix);
    lamp->sizeX = Key(r, "%s/size/x", prefix) / r.k;
    lamp->sizeY = Key(r, "%s/size/y", prefix);
}

// Flashing at f per second: half a period in ms. A frequency that gives no
// positive whole half period (0, negative, 500 and more) leaves the lights
// steady.
int FlashHalfPeriod(float f)
{
    if (!(f > 0.0f) || f >= 500.0f)
        return 0;
    // A frequency near 0 gives a half period past any int: the longest.
    const double half = 1000.0 / (2.0 * static_cast<double>(f));
    // 5 flashes per second give 1000 / (2 * 5) = 100 ms. The limit is tested in double before the
    // cast, since converting a value past the int range is undefined.
    return half >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(half);
}

// A flashing lamp (pit limiter, launch control): mode, picture, rectangle
// and, for mode 2, the half period.
void ReadFlashLamp(const Reader& r, HudLamp* lamp, const char* prefix)
{
    char key[128];
    std::snprintf(key, sizeof key, "%s/enable", prefix);
    lamp->mode = ReadInt(r, key);
    ReadLamp(r, lamp, prefix);
    const float f = Key(r, "%s/frequency", prefix);
    // In other modes the half period is 0, whatever frequency the file holds.
    lamp->halfPeriod = lamp->mode == 2 ? FlashHalfPeriod(f) : 0;
}

// Reads the three tick kinds that HudDrawRpmTicks uses: 0 at the numbered steps, 1 halfway between
// them, 2 at the quarters.
void ReadTicks(const Reader& r)
{
    for (int t = 0; t < 3; ++t) {
        char prefix[64], key[96];
        std::snprintf(prefix, sizeof prefix, "rpm_analog/tick%d", t);
        HudTick& tick = gHud.ticks[t];
        std::snprintf(key, sizeof key, "%s/sprite", prefix);
        tick.sprite = LoadSprite(r, key);
        // The colour is needed just for a tick without a picture, because DrawBar draws a plain
        // bar when the sprite is 0.
        if (tick.sprite == 0) {
            std::snprintf(key, sizeof key, "%s/color", prefix);
            tick.colour = ReadColour(r, key);
        }
        // Height is divided by k too, unlike the y positions: a bar is turned in x units and its y
        // stretched by the aspect when drawn. A length L reaches L / k * aspect = L * 1.3333
        // vertically, the same on a wide screen as on 4:3.
        tick.radius = Key(r, "%s/radius", prefix) / r.k;
        tick.width = Key(r, "%s/width", prefix) / r.k;
        tick.height = Key(r, "%s/height", prefix) / r.k;
    }
}

void ReadAnalog(const Reader& r)
{
    gHud.analogEnable = ReadInt(r, "rpm_analog/enable");
    gHud.centreX = ReadFloat(r, "rpm_analog/center/x") / r.k;
    gHud.centreY = ReadFloat(r, "rpm_analog/center/y");
    gHud.startAngle = ReadFloat(r, "rpm_analog/StartAngle");
    gHud.endAngle = ReadFloat(r, "rpm_analog/endAngle");
    // Presence is stored apart from the value because 0 is a valid split angle. HudLoad uses the
    // flag to decide between one and two dial segments.
    gHud.splitAngleGiven = HasKey(r, "rpm_analog/splitAngle");
    gHud.splitAngle = ReadFloat(r, "rpm_analog/splitAngle");
    ReadTicks(r);
    char file[ENG_CFG_TEXT_SIZE], path[HUD_PATH_SIZE];
    ReadText(r, "rpm_analog/font", file);
    if (file[0] != '\0' && StylePath(path, r.style, file) == 0)
        EngFntLoad(&gHud.numberFont, path);
    gHud.numberSize = ReadFloat(r, "rpm_analog/fontSize");
    gHud.numberColour = ReadColour(r, "rpm_analog/fontColor");
    gHud.needleSprite = LoadSprite(r, "rpm_analog/needle/sprite");
    if (gHud.needleSprite == 0)
        gHud.needleColour = ReadColour(r, "rpm_analog/needle/color");
    gHud.needleWidth = ReadFloat(r, "rpm_analog/needle/width") / r.k;
    gHud.needleHeight = ReadFloat(r, "rpm_analog/needle/height") / r.k;
    gHud.needleRadius = ReadFloat(r, "rpm_analog/needle/radius") / r.k;
}

// The style gives the graph's look and label places, while the rpm range comes from the bike's
// file through the three parameters. Label values are therefore worked out here instead of being
// read.
void ReadGraph(const Reader& r, float rpmStart, float rpmSplit, float rpmEnd)
{
    gHud.graphEnable = ReadInt(r, "rpm_graph/enable");
    gHud.graphSprite = LoadSprite(r, "rpm_graph/sprite");
    gHud.graphMin = rpmStart;
    gHud.graphMax = rpmEnd;
    gHud.graphSplitOn = HasKey(r, "rpm_graph/splitpos");
    gHud.graphSplitPos = ReadFloat(r, "rpm_graph/splitpos");
    gHud.graphSplitRpm = gHud.graphSplitOn ? rpmSplit : 0.0f;
    int n = 0;
    for (; n < HUD_MAX_LABELS; ++n) {
        char key[64];
        std::snprintf(key, sizeof key, "rpm_graph/label%d/posx", n);
        float x = 0.0f;
        // Labels are numbered from 0 without gaps: the first missing posx ends the list, so a
        // later label after a gap is not read.
        if (EngCfgReadFloat(r.cfg, &x, key) != 0)
            break;
        std::snprintf(key, sizeof key, "rpm_graph/label%d/posy", n);
        gHud.labelPos[n][0] = x / r.k;
        gHud.labelPos[n][1] = ReadFloat(r, key);
    }
    gHud.labelCount = n;
    // More labels below the split than there are would write values past
    // the last place.
    int s = ReadInt(r, "rpm_graph/label_split");
    s = s < 0 ? 0 : (s > n ? n : s);
    const float lo = gHud.graphMin, hi = gHud.graphMax, split = gHud.graphSplitRpm;
    // With a split, the first s labels run from lo up to but not including split, and the rest run
    // from split to hi. For lo 0, split 6000, hi 12000, seven labels and s = 3, that gives 0,
    // 2000, 4000 and then 6000, 8000, 10000, 12000.
    if (gHud.graphSplitOn && s > 0) {
        for (int j = 0; j < s; ++j)
            gHud.labelValues[j] = HudNearestInt(lo + static_cast<float>(j) * (split - lo) / static_cast<float>(s));
        // One less than the labels from the split on, so the last of them lands on hi. With a
        // single label it is 0, and the test below avoids dividing by it.
        const int above = n - s - 1;
        for (int j = 0; j < n - s; ++j) {
            const float part = static_cast<float>(j) * (hi - split);
            gHud.labelValues[s + j] = HudNearestInt(split + (above > 0 ? part / static_cast<float>(above) : part));
        }
    } else {
        // No split or no labels below it: even spacing with both ends included. Five labels over 0
        // to 12000 show 0, 3000, 6000, 9000 and 12000.
        for (int j = 0; j < n; ++j) {
            const float part = static_cast<float>(j) * (hi - lo);
            gHud.labelValues[j] = HudNearestInt(lo + (n > 1 ? part / static_cast<float>(n - 1) : part));
        }
    }
    HudLoadElement(r.cfg, r.style, &gHud.labels, "rpm_graph/labels");
}

// gHud.shiftRpm must already be set, because a negative first threshold counts back from it.
void ReadLights(const Reader& r)
{
    int count = ReadInt(r, "rpm_lights/num");
    // Clamped to the size of the light arrays, which the loop below and DrawLights index up to
    // this count.
    gHud.lightCount = count < 0 ? 0 : (count > HUD_MAX_LIGHTS ? HUD_MAX_LIGHTS : count);
    char file[ENG_CFG_TEXT_SIZE];
    ReadText(r, "rpm_lights/sprite", file);
    const char* dot = std::strrchr(file, '.');
    const int baseLength = dot != nullptr ? static_cast<int>(dot - file) : static_cast<int>(std::strlen(file));
    const char* extension = dot != nullptr ? dot + 1 : "";
    float first = ReadFloat(r, "rpm_lights/min");
    // With a shift rpm of 12000, a minimum of -1000 puts the first light at 11000.
    if (first < 0.0f)
        first += gHud.shiftRpm;
    gHud.lightMin = first;
    gHud.lightStep = ReadFloat(r, "rpm_lights/step");
    const float x = ReadFloat(r, "rpm_lights/pos/x") / r.k;
    const float y = ReadFloat(r, "rpm_lights/pos/y");
    const float spacing = ReadFloat(r, "rpm_lights/spacing/x") / r.k;
    gHud.lightSizeX = ReadFloat(r, "rpm_lights/size/x") / r.k;
    gHud.lightSizeY = ReadFloat(r, "rpm_lights/size/y");
    for (int i = 0; i < gHud.lightCount; ++i) {
        char name[ENG_CFG_TEXT_SIZE + 16], path[HUD_PATH_SIZE];
        // The file names one picture and the light number goes before its extension: "led.tga"
        // becomes "led01.tga" for light 0 and "led02.tga" for light 1.
        std::snprintf(name, sizeof name, "%.*s%02d.%s", baseLength, file, i + 1, extension);
        if (file[0] != '\0' && StylePath(path, r.style, name) == 0)
            EngSprLoad(&gHud.lightSprites[i], path);
        gHud.lightPos[i][0] = x + static_cast<float>(i) * spacing;
        gHud.lightPos[i][1] = y;
        // Kept in revolutions per second, the unit DrawLights compares with: 9000 rpm is stored as
        // 150.
        gHud.lightThresholds[i] = (first + static_cast<float>(i) * gHud.lightStep) / 60.0f;
    }
}

// An element's unit label: its own enable, place, alignment and size, the
// font and colour of its element.
void ReadLabel(const Reader& r, HudElement* label, const HudElement& of, const char* name)
{
    char key[96];
    std::snprintf(key, sizeof key, "%s/label/enable", name);
    label->enable = ReadInt(r, key);
    label->x = Key(r, "%s/label/pos/x", name) / r.k;
    label->y = Key(r, "%s/label/pos/y", name);
    std::snprintf(key, sizeof key, "%s/label/align", name);
    label->align = ReadInt(r, key);
    label->fontSize = Key(r, "%s/label/fontSize", name);
    // The handle is copied, not loaded again, so the element has to be read before its label and
    // HudFree releases the font through the element alone.
    label->font = of.font;
    label->colour = of.colour;
}

void ReadStyle(const Reader& r, float rpmStart, float rpmSplit, float rpmEnd)
{
    const float offsetX = ReadFloat(r, "offset/x");
    // The cluster's origin is scaled about the middle of the screen, not the left edge. With k =
    // 1.3333, an offset of 0.8 becomes 0.5 + 0.3 / 1.3333 = 0.725. Element positions are relative
    // to this origin, so a plain division does for them.
    gHud.offsetX = 0.5f + (offsetX - 0.5f) / r.k;
    gHud.offsetY = ReadFloat(r, "offset/y");
    gHud.container = LoadSprite(r, "container/sprite");
    gHud.containerX = ReadFloat(r, "container/pos/x") / r.k;
    gHud.containerY = ReadFloat(r, "container/pos/y");
    gHud.containerSizeX = ReadFloat(r, "container/size/x") / r.k;
    gHud.containerSizeY = ReadFloat(r, "container/size/y");
    ReadAnalog(r);
    ReadGraph(r, rpmStart, rpmSplit, rpmEnd);
    HudLoadElement(r.cfg, r.style, &gHud.rpm, "rpm");
    gHud.rpmResolution = ReadInt(r, "rpm/resolution");
    HudLoadElement(r.cfg, r.style, &gHud.gear, "gear");
    ReadLights(r);
    gHud.shift.mode = ReadInt(r, "gear/switch/enable");
    ReadLamp(r, &gHud.shift, "gear/switch");
    const float f = ReadFloat(r, "gear/switch/frequency");
    if (gHud.shift.mode == 1)
        gHud.shift.halfPeriod = f > 0.1f ? FlashHalfPeriod(f) : 0;
    else if (gHud.shift.mode == 2)
        gHud.shift.halfPeriod = FlashHalfPeriod(f);
    HudLoadElement(r.cfg, r.style, &gHud.speed, "speed");
    ReadLabel(r, &gHud.speedLabel, gHud.speed, "speed");
    HudLoadElement(r.cfg, r.style, &gHud.lap, "lap");
    HudLoadElement(r.cfg, r.style, &gHud.lastLap, "lastlap");
    HudLoadElement(r.cfg, r.style, &gHud.bestLap, "bestlap");
    HudLoadElement(r.cfg, r.style, &gHud.water, "watertemp");
    ReadLabel(r, &gHud.waterLabel, gHud.water, "watertemp");
    gHud.waterWarning.mode = ReadInt(r, "watertemp/warning/enable");
    ReadLamp(r, &gHud.waterWarning, "watertemp/warning");
    HudLoadElement(r.cfg, r.style, &gHud.ecu, "ecu");
    ReadFlashLamp(r, &gHud.pitLimiter, "pitlimiter");
    ReadFlashLamp(r, &gHud.launchControl, "launchcontrol");
    gHud.neutral.mode = ReadInt(r, "neutral/enable");
    ReadLamp(r, &gHud.neutral, "neutral");
}

// Falls back to 1, meaning no correction, when the aspect is not positive. The scale is baked into
// the stored positions, so a change of aspect takes a new load to show in them.
float LayoutScale()
{
    float aspect = 0.0f;
    EngGuiGetUiAspect(&aspect);
    return aspect > 0.0f ? aspect / HUD_LAYOUT_ASPECT : 1.0f;
}

// Zeroing the handle makes a second call on the same field do nothing.
void ReleaseSprite(int* sprite)
{
    if (*sprite != 0)
        EngSprRelease(*sprite);
    *sprite = 0;
}

} // namespace

int HudNearestInt(float x)
{
    // 2^31 is exact in a float; INT_MAX is not.
    constexpr float kTop = 2147483648.0f;
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    const float r = std::floor(x + 0.5f);
    if (r >= kTop)
        return INT_MAX;
    if (r >= -kTop)
        return static_cast<int>(r);
    // Reached for values below the int range and for NaN, which fails both tests above and gives
    // 0.
    return r < 0.0f ? INT_MIN : 0;
}

// Adds the styles under root to the list, or takes over entries of the same name. Returns 1 when
// the folder cannot be listed; otherwise 0, even if nothing was added.
int HudScanDashes(const char* root)
{
    char folder[HUD_PATH_SIZE];
    std::snprintf(folder, sizeof folder, "%smisc\\dashes", root);
    int list = 0;
    VfsListEntry entry{};
    if (EngVfsListOpen(&list, folder, "/", &entry) != 0)
        return 1;
    do {
        entry.name[sizeof entry.name - 1] = '\0';
        const size_t length = std::strlen(entry.name);
        // Names and roots too long for their fields are skipped, because a cut one would point
        // StylePath at another folder. continue in a do-while still runs the condition, so the
        // listing moves on to the next entry.
        if (length == 0 || length >= HUD_STYLE_NAME_SIZE || std::strlen(root) >= HUD_ROOT_SIZE)
            continue;
        char path[HUD_PATH_SIZE];
        std::snprintf(path, sizeof path, "%smisc\\dashes\\%s\\hud.cfg", root, entry.name);
        int cfg = 0;
        // A folder counts as a style when its hud.cfg opens. The file is closed at once and read
        // again on loading.
        if (EngCfgOpen(&cfg, path) != 0)
            continue;
        EngCfgClose(cfg);
        int index = -1;
        if (HudFindDash(&index, entry.name) != 0) {
            HudDashList& l = gHudDashStyles;
            // Capacity goes 2, 4, 8 and so on. The pointer is replaced after a successful call,
            // and a failure leaves the loop so that the listing is still closed.
            if (l.count == l.capacity) {
                const int capacity = l.capacity == 0 ? 2 : l.capacity * 2;
                void* grown = MemReallocArray(l.items, static_cast<size_t>(capacity), sizeof(HudDashStyle));
                if (grown == nullptr)
                    break;
                l.items = static_cast<HudDashStyle*>(grown);
                l.capacity = capacity;
            }
            index = l.count++;
        }
        HudDashStyle& style = gHudDashStyles.items[index];
        StrCopy(style.name, sizeof style.name, entry.name);
        // Done for known names as well: an entry found again keeps its index but now points to the
        // later root.
        StrCopy(style.root, sizeof style.root, root);
    } while (EngVfsListNext(list, &entry) == 0);
    EngVfsListClose(list);
    return 0;
}

// The base folder is scanned first, so a mod style with the same name replaces the built-in one.
// Scan failures are ignored, which may leave the list empty.
int HudBuildDashList()
{
    HudFreeDashList();
    HudScanDashes("");
    if (gGameFolders.modsDir[0] != '\0')
        HudScanDashes(gGameFolders.modsDir);
    return 0;
}

int HudFreeDashList()
{
    MemFree(gHudDashStyles.items);
    // Count and capacity are cleared with the pointer, so the next scan allocates anew. Style
    // indices found earlier are no longer valid.
    gHudDashStyles = HudDashList{};
    return 0;
}

int HudFindDash(int* index, const char* name)
{
    *index = -1;
    for (int i = 0; i < gHudDashStyles.count; ++i) {
        // The comparison ignores case, so a mod's "Default" takes over "default" instead of
        // standing beside it.
        if (StrICmp1252(gHudDashStyles.items[i].name, name) == 0) {
            *index = i;
            return 0;
        }
    }
    return 1;
}

// Returns 1 for a disabled element, which is left reset with font 0. The reset drops a font handle
// without releasing it, so an element that holds one has to go through HudFreeTextElement first.
int HudLoadElement(int cfg, int style, HudElement* element, const char* name)
{
    *element = HudElement{};
    const Reader r{cfg, style, LayoutScale()};
    char key[96];
    std::snprintf(key, sizeof key, "%s/enable", name);
    element->enable = ReadInt(r, key);
    if (element->enable == 0)
        return 1;
    element->x = Key(r, "%s/pos/x", name) / r.k;
    element->y = Key(r, "%s/pos/y", name);
    std::snprintf(key, sizeof key, "%s/align", name);
    element->align = ReadInt(r, key);
    char file[ENG_CFG_TEXT_SIZE], path[HUD_PATH_SIZE];
    std::snprintf(key, sizeof key, "%s/font", name);
    ReadText(r, key, file);
    // The range test lets a caller without a style pass an index outside the list: position, size
    // and colour are still read and the font stays 0.
    if (file[0] != '\0' && style >= 0 && style < gHudDashStyles.count && StylePath(path, style, file) == 0)
        EngFntLoad(&element->font, path);
    element->fontSize = Key(r, "%s/fontSize", name);
    std::snprintf(key, sizeof key, "%s/fontColor", name);
    element->colour = ReadColour(r, key);
    return 0;
}

// Both failures return before ReadStyle runs, so gHud is untouched and HudLoad can try another
// style.
int HudLoadDash(const char* style, float rpmStart, float rpmSplit, float rpmEnd)
{
    int index = -1;
    if (style == nullptr || HudFindDash(&index, style) != 0)
        return 1;
    char path[HUD_PATH_SIZE];
    int cfg = 0;
    if (StylePath(path, index, "hud.cfg") != 0 || EngCfgOpen(&cfg, path) != 0)
        return 1;
    ReadStyle(Reader{cfg, index, LayoutScale()}, rpmStart, rpmSplit, rpmEnd);
    EngCfgClose(cfg);
    return 0;
}

int HudLoad()
{
    // Starts from zeros without releasing anything, so HudFree has to run first when an earlier
    // HUD is loaded.
    gHud = HudState{};
    const RiderSlot* slot = CliLocalSlot();
    int bike = -1;
    if (slot == nullptr || CatFindBike(&bike, slot->bikeId) != 0)
        return 1;
    char path[HUD_PATH_SIZE];
    std::snprintf(path, sizeof path, "%sbikes\\%s\\hud.cfg", gBikes.items[bike].root, gBikes.items[bike].folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) != 0)
        return 1;
    // Just plain values and the style name are read through this reader, so it needs no style and
    // no horizontal scale.
    const Reader r{cfg, -1, 1.0f};
    BikeSetupRanges ranges{};
    EngBikeGetSetupRanges(slot->physicsBike, &slot->setup, &ranges);
    gHud.noGears = ranges.gearCount <= 0 ? 1 : 0;

    char dash[ENG_CFG_TEXT_SIZE];
    ReadText(r, "dash", dash);
    const float start = ReadFloat(r, "rpm/start");
    const float split = ReadFloat(r, "rpm/split");
    const float end = ReadFloat(r, "rpm/end");
    // Has to precede HudLoadDash, as ReadLights adds this to a negative first threshold.
    gHud.shiftRpm = ReadFloat(r, "gear/switch");
    // An unknown or unreadable style falls back to "default". If that fails too, the function
    // still returns 0 and the parts stay disabled.
    if (HudLoadDash(dash, start, split, end) != 0)
        HudLoadDash("default", start, split, end);

    // Joins the bike's rpm values to the style's angles, so it has to follow the style load. One
    // segment uses points 0 and 1; a split inserts a middle point and makes two.
    if (gHud.analogEnable) {
        gHud.rpmPoints[0] = start;
        gHud.angles[0] = gHud.startAngle;
        gHud.segments = 1;
        if (gHud.splitAngleGiven && split != 0.0f) {
            gHud.rpmPoints[1] = split;
            gHud.angles[1] = gHud.splitAngle;
            gHud.steps[0] = ReadFloat(r, "rpm/splitstep");
            gHud.segments = 2;
        }
        // rpm/step belongs to the last segment. With a split, steps[0] is the split step and
        // steps[1] this one; without, steps[0] is this one.
        gHud.steps[gHud.segments - 1] = ReadFloat(r, "rpm/step");
        gHud.rpmPoints[gHud.segments] = end;
        gHud.angles[gHud.segments] = gHud.endAngle;
        gHud.hideQuarterTicks = ReadInt(r, "rpm/hide_tick2");
    }
    gHud.warningTemperature = ReadFloat(r, "watertemp/max");
    EngCfgClose(cfg);
    return 0;
}

int HudFreeTextElement(HudElement* element)
{
    if (element->font != 0)
        EngFntRelease(element->font);
    element->font = 0;
    return 0;
}

int HudFree()
{
    ReleaseSprite(&gHud.container);
    for (HudTick& tick : gHud.ticks)
        ReleaseSprite(&tick.sprite);
    if (gHud.numberFont != 0)
        EngFntRelease(gHud.numberFont);
    ReleaseSprite(&gHud.needleSprite);
    ReleaseSprite(&gHud.graphSprite);
    for (int& sprite : gHud.lightSprites)
        ReleaseSprite(&sprite);
    for (HudLamp* lamp : {&gHud.shift, &gHud.waterWarning, &gHud.pitLimiter, &gHud.launchControl, &gHud.neutral})
        ReleaseSprite(&lamp->sprite);
    // Unit labels borrow their element's font.
    for (HudElement* e : {&gHud.labels, &gHud.rpm, &gHud.gear, &gHud.speed, &gHud.lap, &gHud.lastLap, &gHud.bestLap,
                          &gHud.water, &gHud.ecu})
        HudFreeTextElement(e);
    // Clears the font handles that the unit labels still hold after their owners released them,
    // together with the rest of the state.
    gHud = HudState{};
    return 0;
}

int HudLoadMessageFont()
{
    // Releasing first lets this be called again without losing the old handle. The font lives
    // outside gHud, so HudFree does not touch it.
    HudFreeMessageFont();
    EngFntLoad(&gHudMessageFont, "misc\\misc.fnt");
    return 0;
}

int HudFreeMessageFont()
{
    if (gHudMessageFont != 0)
        EngFntRelease(gHudMessageFont);
    gHudMessageFont = 0;
    return 0;
}
