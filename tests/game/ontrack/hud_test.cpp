/*
 * Tests the HUD's loading, layout and figures without a screen, by recording what it asks the
 * engine to draw. A test writes hud.cfg files for a bike and a dash style into a temporary folder,
 * loads them through HudBuildDashList and HudLoad, then draws a frame from made-up telemetry.
 * Handlers on the fake engine turn the drawing calls into entries of global vectors, which the
 * test compares with expected numbers. Draw empties those vectors first, so they hold one frame; a
 * test that calls a drawing function directly has to clear them itself.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/maths.h"
#include "game/multiplayer/cli_client.h"
#include "game/ontrack/hud.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/game_globals.h"
#include "game/shell/settings.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "tests/support/rider_slots.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// A point quad as x, y of its four points (the engine's carries z too).
struct Poly {
    // Point i has its x at q[2 * i] and its y at q[2 * i + 1].
    float q[8];
    // Alpha is the top byte and red the lowest, so alpha 255 with red 1 is 0xff000001. Textured
    // quads leave it at 0.
    int colour;
    int sprite; // 0 for a plain polygon
};
// The text handler fills this by position, so the order of the fields must match the order of its
// initialiser.
struct Text {
    std::string text;
    float x, y, size;
    int font, colour, align;
};
struct SpriteDraw {
    int sprite;
    float x1, y1, x2, y2;
};

std::vector<Poly> gPolys;
std::vector<Text> gTexts;
std::vector<SpriteDraw> gSprites;
// One entry per EC_SPR_SET_ANIM_POS call; the rev graph makes one such call in a frame, with 0 to
// 1 covering its range.
std::vector<float> gAnimPos;
std::map<std::string, int> gLoaded; // path -> handle
// The answer to EC_GUI_GET_UI_ASPECT. A test that wants another screen shape sets it before Load.
float gAspect;
// The gear count handed out by EC_BIKE_GET_SETUP_RANGES; a change takes effect at the next
// HudLoad.
int gGears;

// The engine's quad is twelve floats, x, y, z for each point; the step of 3 skips z.
void Points(Poly* p, const void* quad)
{
    const float* q = static_cast<const float*>(quad);
    for (int i = 0; i < 4; ++i) {
        p->q[2 * i] = q[3 * i];
        p->q[2 * i + 1] = q[3 * i + 1];
    }
}

// Serves both sprites and fonts from one numbering, so a handle identifies one path. Loading the
// same path again gives the same handle.
int LoadHandle(const FakeCall* c)
{
    const std::string path = static_cast<const char*>(c->slots[1].p);
    // The lookup inserts the path before size() is read, so the first path gets 1, the second 2,
    // and 0 stays free to mean no sprite.
    int& handle = gLoaded[path];
    if (handle == 0)
        handle = static_cast<int>(gLoaded.size());
    *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = handle;
    return 0;
}

// A slash-key file from "a/b = v" lines: one nested block per segment.
struct Node {
    // Blocks come out in alphabetical order and not in the order of the keys, because the map
    // sorts them. The pointers let a Node hold nodes of its own type.
    std::map<std::string, std::unique_ptr<Node>> blocks;
    std::vector<std::pair<std::string, std::string>> values;
};
// Writes a node's own values before its blocks and calls itself for each block; the braces alone
// carry the nesting.
void Emit(const Node& n, std::string* out)
{
    for (const auto& [k, v] : n.values)
        *out += k + " = " + v + "\n";
    for (const auto& [k, b] : n.blocks) {
        *out += k + "\n{\n";
        Emit(*b, out);
        *out += "}\n";
    }
}
// Builds the tree first so that keys with a common prefix share one block: "rpm/start" = "0" and
// "rpm/end" = "9" become a single rpm block with two values.
std::string SlashKeys(const std::vector<std::pair<std::string, std::string>>& keys)
{
    Node root;
    for (const auto& [key, value] : keys) {
        Node* n = &root;
        size_t start = 0, slash;
        // Each pass goes one block deeper and leaves start after the slash; what follows the last
        // slash is the value's name. A key without a slash goes straight to the root.
        while ((slash = key.find('/', start)) != std::string::npos) {
            auto& b = n->blocks[key.substr(start, slash - start)];
            if (!b)
                b = std::make_unique<Node>();
            n = b.get();
            start = slash + 1;
        }
        // Repeated keys are kept and written out twice, in the order given.
        n->values.emplace_back(key.substr(start), value);
    }
    std::string out;
    Emit(root, &out);
    return out;
}

using Keys = std::vector<std::pair<std::string, std::string>>;

// Gives each test a catalogue with the one bike "demo", ridden in the first slot, and a fake
// engine that records drawing. File calls pass through, so the HUD reads the hud.cfg files the
// test wrote.
class HudTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        gPolys.clear();
        gTexts.clear();
        gSprites.clear();
        gAnimPos.clear();
        gLoaded.clear();
        // At 4:3 the layout's correction for wide screens is practically 1, so positions in the
        // files can be compared directly; heights are still stretched by this factor.
        gAspect = 4.0f / 3.0f;
        gGears = 6;
        FakeEngineSetHandler(EC_SPR_LOAD, LoadHandle);
        FakeEngineSetHandler(EC_FNT_LOAD, LoadHandle);
        FakeEngineSetHandler(EC_GUI_GET_UI_ASPECT, [](const FakeCall* c) {
            *static_cast<float*>(const_cast<void*>(c->slots[0].p)) = gAspect;
            return 0;
        });
        FakeEngineSetHandler(EC_BIKE_GET_SETUP_RANGES, [](const FakeCall* c) {
            static_cast<BikeSetupRanges*>(const_cast<void*>(c->slots[2].p))->gearCount = gGears;
            return 0;
        });
        FakeEngineSetHandler(EC_DRW_POLY, [](const FakeCall* c) {
            Poly p{};
            Points(&p, c->slots[0].p);
            p.colour = c->slots[1].i;
            gPolys.push_back(p);
            return 0;
        });
        // Here the sprite is in slot 0 and the points are in slot 1, whereas a plain polygon has
        // its points in slot 0.
        FakeEngineSetHandler(EC_DRW_TEX_QUAD, [](const FakeCall* c) {
            Poly p{};
            Points(&p, c->slots[1].p);
            p.sprite = c->slots[0].i;
            gPolys.push_back(p);
            return 0;
        });
        // The text is copied into a std::string, so the record stays valid after the caller reuses
        // its buffer.
        FakeEngineSetHandler(EC_FNT_DRAW_TEXT_JUSTIFIED, [](const FakeCall* c) {
            gTexts.push_back({static_cast<const char*>(c->slots[5].p), c->slots[1].f, c->slots[2].f, c->slots[3].f,
                              c->slots[0].i, c->slots[4].i, c->slots[6].i});
            return 0;
        });
        FakeEngineSetHandler(EC_SPR_DRAW, [](const FakeCall* c) {
            gSprites.push_back({c->slots[0].i, c->slots[1].f, c->slots[2].f, c->slots[3].f, c->slots[4].f});
            return 0;
        });
        FakeEngineSetHandler(EC_SPR_SET_ANIM_POS, [](const FakeCall* c) {
            gAnimPos.push_back(c->slots[1].f);
            return 0;
        });
        // An empty mods folder leaves the game's own folder as the one root for styles; units 0
        // means km/h and Celsius.
        gGameFolders.modsDir[0] = '\0';
        gProfileSettings.units = 0;
        std::system("mkdir -p bikes/demo misc/dashes");
        BikeInfo bike = {};
        std::snprintf(bike.folder, sizeof bike.folder, "%s", "demo");
        CatArrayAppend(&gBikes, bike);
        CliClearSlots();
        gLocalRiderSlot = 1;
        EditSlot(0, [](RiderSlot& s) {
            s.inUse = 1;
            std::snprintf(s.bikeId, sizeof s.bikeId, "%s", "demo");
        });
        // A blank state keeps values loaded by an earlier test from passing for values read in
        // this one.
        gHud = HudState{};
    }
    // The HUD is freed before FakeEngineStop, while the engine can still answer its calls.
    void TearDown() override
    {
        HudFree();
        HudFreeDashList();
        HudFreeMessageFont();
        CliClearSlots();
        CatArrayFree(&gBikes);
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    // The root is put straight in front of "misc", so it must be empty or end in a slash. With no
    // keys the file is still written, and an empty hud.cfg is enough for the folder to count as a
    // style.
    static void Style(const std::string& root, const std::string& name, const Keys& keys)
    {
        std::system(("mkdir -p '" + root + "misc/dashes/" + name + "'").c_str());
        Write(root + "misc/dashes/" + name + "/hud.cfg", SlashKeys(keys));
    }
    static void Bike(const Keys& keys) { Write("bikes/demo/hud.cfg", SlashKeys(keys)); }
    // Loads the bike and the style with the given keys under "default".
    static void Load(const Keys& bike, const Keys& style)
    {
        Style("", "default", style);
        Bike(bike);
        // The list is built after the files are written, because HudLoad finds the style through
        // it.
        HudBuildDashList();
        // A failed ASSERT in a helper leaves the helper and not the test, so the test goes on with
        // whatever was loaded.
        ASSERT_EQ(HudLoad(), 0);
    }
    // Telemetry is taken by value because the rpm is written into it. Left at its default the gear
    // is 0, which is neutral.
    static void Draw(float rpm, const DashboardData& d = DashboardData{}, BikeTelemetry s = BikeTelemetry{})
    {
        gPolys.clear();
        gTexts.clear();
        gSprites.clear();
        gAnimPos.clear();
        // engineSpeed is in revolutions per second: 9000 rpm is passed as 150.
        s.engineSpeed = rpm / 60.0f;
        HudDraw(&s, &d);
    }
    static std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const Text& t : gTexts)
            out.push_back(t.text);
        return out;
    }
    // The keys shared by the text elements. Elements made this way sit at the same place, so tests
    // tell them apart by text and drawing order.
    static Keys Element(const std::string& name, const std::string& mode = "1")
    {
        return {{name + "/enable", mode},
                {name + "/pos/x", "0.4"},
                {name + "/pos/y", "0.5"},
                {name + "/font", "f.fnt"},
                {name + "/fontSize", "0.05"}};
    }
};

Keys Join(std::initializer_list<Keys> parts)
{
    Keys out;
    for (const Keys& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A half circle with the split at 120 degrees. The red values 1, 2 and 3 mark the three kinds of
// tick, which lets CountColour pick out the major ones.
const Keys kDial = {{"rpm_analog/enable", "1"},           {"rpm_analog/center/x", "0.5"},
                    {"rpm_analog/center/y", "0.5"},       {"rpm_analog/StartAngle", "0"},
                    {"rpm_analog/endAngle", "180"},       {"rpm_analog/splitAngle", "120"},
                    {"rpm_analog/tick0/radius", "0.2"},   {"rpm_analog/tick0/width", "0.02"},
                    {"rpm_analog/tick0/height", "0.01"},  {"rpm_analog/tick0/color/alpha", "255"},
                    {"rpm_analog/tick0/color/red", "1"},  {"rpm_analog/tick1/color/red", "2"},
                    {"rpm_analog/tick2/color/red", "3"},  {"rpm_analog/needle/width", "0.15"},
                    {"rpm_analog/needle/height", "0.01"}, {"rpm_analog/needle/radius", "0.18"},
                    {"rpm_analog/fontSize", "0.03"}};

int CountColour(int colour)
{
    int n = 0;
    for (const Poly& p : gPolys)
        n += p.colour == colour ? 1 : 0;
    return n;
}

// Four names remain: sport, classic, the 31-letter one and extra. "Sport" and "SPORT" count as one
// name, and the entry from the mods root, scanned later, wins. 32 letters are one too many, and a
// folder without hud.cfg is no style.
TEST_F(HudTest, DashListKeepsOneEntryPerNameFromTheLastRootAndSkipsLongOrEmptyFolders)
{
    const std::string name31(31, 'a'), name32(32, 'b');
    Style("", "Sport", {{"offset/x", "0"}});
    Style("", "classic", {});
    Style("", name31, {});
    Style("", name32, {});
    std::system("mkdir -p misc/dashes/nofile");
    std::system("mkdir -p mods");
    Style("mods/", "SPORT", {});
    Style("mods/", "extra", {});
    std::snprintf(gGameFolders.modsDir, sizeof gGameFolders.modsDir, "%s", "mods/");
    HudBuildDashList();
    EXPECT_EQ(gHudDashStyles.count, 4); // grown past its first capacity of 2
    int index = -1;
    ASSERT_EQ(HudFindDash(&index, "sport"), 0);
    EXPECT_STREQ(gHudDashStyles.items[index].root, "mods/");
    EXPECT_EQ(HudFindDash(&index, name31.c_str()), 0);
    // A failed search also sets the index to -1, so a stale index from an earlier hit cannot be
    // used by mistake.
    EXPECT_EQ(HudFindDash(&index, name32.c_str()), 1);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(HudFindDash(&index, "nofile"), 1);
    EXPECT_EQ(HudScanDashes("absent/"), 1);
    // Building again starts from an empty list.
    HudBuildDashList();
    EXPECT_EQ(gHudDashStyles.count, 4);
    gGameFolders.modsDir[0] = '\0';
}

TEST_F(HudTest, MissingBikeFileOrUnknownStyleDegrades)
{
    Style("", "default", Element("gear"));
    HudBuildDashList();
    // No hud.cfg for the bike: nothing loaded, nothing drawn.
    EXPECT_EQ(HudLoad(), 1);
    Draw(5000);
    EXPECT_TRUE(gTexts.empty() && gPolys.empty() && gSprites.empty());
    // An unknown style falls back to "default".
    Bike({{"dash", "nosuchstyle"}});
    ASSERT_EQ(HudLoad(), 0);
    Draw(5000);
    // With no telemetry set the gear is 0, shown as "N" on a bike that has gears.
    EXPECT_EQ(Texts(), std::vector<std::string>{"N"});
    // The fallback to "default" belongs to HudLoad; HudLoadDash itself reports an unknown name.
    EXPECT_EQ(HudLoadDash("nosuchstyle", 0, 0, 0), 1);
    // The bike outside the catalogue.
    EditSlot(0, [](RiderSlot& s) { std::snprintf(s.bikeId, sizeof s.bikeId, "%s", "other"); });
    EXPECT_EQ(HudLoad(), 1);
    // The load before this one had the gear element enabled, so 0 shows that a failed load clears
    // the old layout.
    EXPECT_EQ(gHud.gear.enable, 0);
}

TEST_F(HudTest, LayoutIsDividedByTheAspectRatioOnWideScreens)
{
    gAspect = 16.0f / 9.0f;
    // At 16:9, k is about 1.3333: x positions and widths shrink by it.
    const float k = gAspect / 1.3333f;
    Load({}, Join({{{"offset/x", "0.1"},
                    {"offset/y", "0.05"},
                    {"container/sprite", "c.tga"},
                    {"container/pos/x", "0.2"},
                    {"container/pos/y", "0.6"},
                    {"container/size/x", "0.4"},
                    {"container/size/y", "0.3"}},
                   Element("gear")}));
    // The HUD asks for its pictures with backslashes, so the keys of gLoaded have them too.
    EXPECT_EQ(gLoaded.count("misc\\dashes\\default\\c.tga"), 1u);
    Draw(0);
    // The x offset is scaled about the middle of the screen: 0.5 + (0.1 - 0.5) / k is about 0.2.
    // The container's left edge is then 0.2 / k + 0.2, about 0.35.
    const float ox = 0.5f + (0.1f - 0.5f) / k;
    ASSERT_EQ(gSprites.size(), 1u);
    EXPECT_NEAR(gSprites[0].x1, 0.2f / k + ox, 1e-5);
    // Vertical positions are just added, 0.6 + 0.05, while the height below is multiplied by the
    // aspect ratio: 0.3 * 1.778 is about 0.533.
    EXPECT_NEAR(gSprites[0].y1, 0.65f, 1e-5);
    EXPECT_NEAR(gSprites[0].x2 - gSprites[0].x1, 0.4f / k, 1e-5);
    EXPECT_NEAR(gSprites[0].y2 - gSprites[0].y1, 0.3f * gAspect, 1e-5);
    ASSERT_EQ(gTexts.size(), 1u);
    EXPECT_NEAR(gTexts[0].x, 0.4f / k + ox, 1e-5);
    EXPECT_NEAR(gTexts[0].y, 0.55f, 1e-5);
    EXPECT_NEAR(gTexts[0].size, 0.05f, 1e-6); // font sizes stay as read
}

TEST_F(HudTest, DialTicksNumbersAndNeedleWithAndWithoutSplit)
{
    struct Case {
        const char* split;
        int polys;
        std::vector<std::string> numbers;
    } cases[] = {
        // One segment 0..10000 by 1000: 11 major, 10 half, 20 quarter ticks.
        {"0", 41, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        // 0..8000 by 2000 (4 + 4 + 8), then 8000..10000 by 1000 (3 + 2 + 4).
        {"8000", 25, {"0", "2", "4", "6", "8", "9", "10"}},
    };
    // The checks after the loop use the last case, the dial split at 8000, so the order of the
    // cases matters.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.split);
        HudFree();
        Load({{"rpm/start", "0"},
              {"rpm/split", c.split},
              {"rpm/end", "10000"},
              {"rpm/step", "1000"},
              {"rpm/splitstep", "2000"}},
             kDial);
        // An rpm below the start still draws the needle, which accounts for the one polygon beyond
        // the ticks.
        Draw(-1);
        EXPECT_EQ(static_cast<int>(gPolys.size()), c.polys + 1); // and the needle
        EXPECT_EQ(Texts(), c.numbers);
        // Each major tick carries one number, the rpm in thousands. The number 8 appears once
        // although it ends one segment and starts the next.
        EXPECT_EQ(CountColour(static_cast<int>(0xff000001u)), static_cast<int>(c.numbers.size()));
    }
    // The first major tick points left of the centre; aspect 4:3 stretches y.
    const Poly& first = gPolys[0];
    // The tick reaches from radius 0.2 inwards by its width, x = 0.3 to 0.32; half its height of
    // 0.01 times 4/3 gives the y offset of 0.0067.
    EXPECT_NEAR(first.q[0], 0.5f - 0.2f, 1e-5);
    EXPECT_NEAR(first.q[2], 0.5f - 0.2f + 0.02f, 1e-5);
    EXPECT_NEAR(first.q[1], 0.5f + 0.005f * gAspect, 1e-5);
    // The needle below the start rests at the start angle; at the split it
    // stands at the split angle (120 degrees: up and to the right).
    const Poly& needle = gPolys.back();
    EXPECT_NEAR(needle.q[0], 0.5f - 0.18f, 1e-5);
    Draw(8000);
    // Draw refills gPolys, so references taken before it are dead and the needle has to be fetched
    // again.
    const Poly& at = gPolys.back();
    // 9000 is halfway from 8000 to 10000, so the needle stands halfway from 120 to 180 degrees, at
    // 150.
    const float a = 120.0f * MTH_DEG_TO_RAD_F, b = 150.0f * MTH_DEG_TO_RAD_F;
    // The needle's corner, 0.18 out and 0.005 to the side, is turned by the angle and moved to the
    // centre. For 120 degrees x is 0.5 + 0.09 - 0.0043, about 0.586; y is stretched by the aspect
    // ratio and comes to about 0.289.
    EXPECT_NEAR(at.q[0], 0.5f - 0.18f * std::cos(a) - 0.005f * std::sin(a), 1e-4);
    EXPECT_NEAR(at.q[1], 0.5f + (0.005f * std::cos(a) - 0.18f * std::sin(a)) * gAspect, 1e-4);
    // Halfway through the second segment: 150 degrees; beyond the end: 180.
    Draw(9000);
    EXPECT_NEAR(gPolys.back().q[1], 0.5f + (0.005f * std::cos(b) - 0.18f * std::sin(b)) * gAspect, 1e-3);
    Draw(20000);
    // Past the end the needle stays at 180 degrees, pointing right.
    EXPECT_NEAR(gPolys.back().q[0], 0.5f + 0.18f, 1e-4);
}

TEST_F(HudTest, DegenerateScalesDrawNoTicksAndNoEndlessLoops)
{
    // A step of zero or below would keep a loop that adds it from reaching the end, and a span of
    // zero would divide by zero in the graph's position.
    const Keys bikes[] = {
        {{"rpm/start", "0"}, {"rpm/end", "10000"}},                         // steps missing
        {{"rpm/start", "0"}, {"rpm/end", "10000"}, {"rpm/step", "-500"}},   // negative step
        {{"rpm/start", "5000"}, {"rpm/end", "5000"}, {"rpm/step", "1000"}}, // no span
        {{"rpm/start", "0"}, {"rpm/split", "8000"}, {"rpm/end", "10000"}, {"rpm/step", "0"}},
    };
    for (const Keys& bike : bikes) {
        HudFree();
        Load(bike, Join({kDial, {{"rpm_graph/enable", "1"}, {"rpm_graph/sprite", "g.frm"}}}));
        Draw(7000);
        EXPECT_TRUE(gTexts.empty());
        EXPECT_LE(gPolys.size(), 1u + 4 + 4 + 8); // the needle and at most the split segment's ticks
        // The graph still gets its one position per frame, and it must be a finite number even for
        // the scale without a span.
        ASSERT_EQ(gAnimPos.size(), 1u);
        EXPECT_TRUE(std::isfinite(gAnimPos[0]));
    }
}

TEST_F(HudTest, RevGraphPositionAndLabels)
{
    // label5 is there on purpose: label4 is missing, so reading stops at four labels and label5 is
    // not counted.
    const Keys graph = {
        {"rpm_graph/enable", "1"},        {"rpm_graph/sprite", "g.frm"},    {"rpm_graph/splitpos", "0.5"},
        {"rpm_graph/label0/posx", "0.1"}, {"rpm_graph/label0/posy", "0.2"}, {"rpm_graph/label1/posx", "0.2"},
        {"rpm_graph/label1/posy", "0.2"}, {"rpm_graph/label2/posx", "0.3"}, {"rpm_graph/label2/posy", "0.2"},
        {"rpm_graph/label3/posx", "0.4"}, {"rpm_graph/label3/posy", "0.2"}, {"rpm_graph/label5/posx", "0.4"},
        {"rpm_graph/labels/enable", "1"}};
    const Keys bike = {{"rpm/start", "2000"}, {"rpm/split", "10000"}, {"rpm/end", "14000"}};
    // Labels below label_split share the range up to the split: for 3 they are 8000 / 3 apart,
    // 2000, 4667 and 7333, and label 3 stands on the split. For 9, held to 4, the step is 8000 / 4
    // = 2000. For 0 the figures equal even steps of 12000 / 3 from start to end.
    struct Case {
        const char* labelSplit;
        std::vector<int> values;
    } cases[] = {
        {"2", {2000, 6000, 10000, 14000}},
        {"3", {2000, 4667, 7333, 10000}}, // one label above: its divisor is skipped
        {"9", {2000, 4000, 6000, 8000}},  // held to the 4 labels there are
        {"0", {2000, 6000, 10000, 14000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labelSplit);
        HudFree();
        Load(bike, Join({graph, {{"rpm_graph/label_split", c.labelSplit}}}));
        ASSERT_EQ(gHud.labelCount, 4); // read until the first missing one
        EXPECT_EQ(std::vector<int>(gHud.labelValues, gHud.labelValues + 4), c.values);
    }
    // The split at 10000 sits at 0.5, so each side has its own slope: 6000 gives 4000 / 8000 * 0.5
    // = 0.25 and 12000 gives 0.5 + 2000 / 4000 * 0.5 = 0.75. Outside the range the position is
    // held to 0 or 1.
    struct Pos {
        float rpm, g;
    } positions[] = {{1000, 0}, {2000, 0}, {6000, 0.25f}, {10000, 0.5f}, {12000, 0.75f}, {15000, 1}};
    for (const Pos& p : positions) {
        Draw(p.rpm);
        ASSERT_EQ(gAnimPos.size(), 1u);
        EXPECT_NEAR(gAnimPos[0], p.g, 1e-5) << p.rpm;
    }
    EXPECT_EQ(Texts(), (std::vector<std::string>{"2000", "6000", "10000", "14000"}));
    // Without "splitpos" the graph is linear from min to max.
    HudFree();
    Keys plain = graph;
    // Removes "splitpos" by its place in the list, so that key must stay third in graph.
    plain.erase(plain.begin() + 2);
    Load(bike, plain);
    Draw(8000);
    // (8000 - 2000) / 12000 is 0.5; with the split position still in force it would be 0.375.
    EXPECT_NEAR(gAnimPos[0], 0.5f, 1e-5);
}

TEST_F(HudTest, LapTextsByMode)
{
    // Mode 1 shows the lap count even at 0, while 2, 3 and 4 hide it then. Mode 2 writes "L" and
    // pads the number to two places; mode 4 puts "BEST" in place of the number when the last lap
    // is the best. The other two elements stay empty until a lap is done.
    struct Case {
        const char* mode;
        int laps;
        int lastIsBest;
        std::vector<std::string> texts;
    } cases[] = {
        {"1", 0, 0, {"0"}},
        {"1", 3, 0, {"3", "1:01.50", "+0.75"}},
        {"2", 3, 0, {"L 3", "1:01.50", "+0.75"}},
        {"2", 12, 1, {"L12", "1:01.50", "BEST"}},
        {"2", 0, 0, {}},
        {"3", 0, 0, {}},
        {"3", 4, 0, {"4", "1:01.50", "+0.75"}},
        {"4", 2, 1, {"BEST", "1:01.50", "BEST"}},
        {"4", 2, 0, {"2", "1:01.50", "+0.75"}},
        {"4", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.laps));
        HudFree();
        Load({}, Join({Element("lap", c.mode), Element("lastlap"), Element("bestlap")}));
        DashboardData d{};
        d.laps = c.laps;
        d.lastIsBest = c.lastIsBest;
        d.lastLap = 61.5f;
        // The best lap element shows the gap and not the time: 61.5 - 60.75 is "+0.75", or "BEST"
        // when lastIsBest is set.
        d.bestLap = 60.75f;
        Draw(0, d);
        EXPECT_EQ(Texts(), c.texts);
    }
}

TEST_F(HudTest, UnitsGearAndElectronics)
{
    // The bike's limit of 100 lies below the 105 degrees used here, which lights the warning
    // sprite in each of the three unit settings.
    Load({{"watertemp/max", "100"}}, Join({Element("speed"),
                                           {{"speed/label/enable", "1"}},
                                           Element("watertemp"),
                                           {{"watertemp/label/enable", "1"},
                                            {"watertemp/warning/enable", "1"},
                                            {"watertemp/warning/sprite", "w.tga"}},
                                           Element("gear"),
                                           Element("ecu")}));
    struct Case {
        // 0 is km/h with Celsius, 1 mph with Fahrenheit, 2 mph with Celsius. 50 m/s is 180 km/h or
        // 111.8 mph, shown cut to 111; 105 degrees C is 105 * 1.8 + 32 = 221 F.
        int units;
        // The degree sign is a literal of its own because C and F are hex digits: written
        // together, the escape would swallow the letter.
        std::vector<std::string> texts;
    } cases[] = {
        {0,
         {"180", "kmh", "105",
          "\xb0"
          "C"}},
        {1,
         {"111", "mph", "221",
          "\xb0"
          "F"}},
        {2,
         {"111", "mph", "105",
          "\xb0"
          "C"}},
    };
    BikeTelemetry s{};
    s.speed = 50.0f;
    s.waterTemperature = 105.0f;
    s.gear = 3;
    s.ecuPage = 1;
    s.tcsLevel = 4;
    for (const Case& c : cases) {
        gProfileSettings.units = c.units;
        Draw(0, DashboardData{}, s);
        std::vector<std::string> want = c.texts;
        want.insert(want.end(), {"3", "TC:4"});
        // Gear before the units in the drawing order.
        std::vector<std::string> got = Texts();
        // The wanted list has the gear near its end while it is drawn first, so just the total is
        // compared here and the parts are checked by position.
        ASSERT_EQ(got.size(), want.size()) << c.units;
        EXPECT_EQ(got[0], "3");
        EXPECT_EQ(std::vector<std::string>(got.begin() + 1, got.begin() + 5), c.texts);
        EXPECT_EQ(gSprites.size(), 1u); // the overheating lamp
    }
    gProfileSettings.units = 0;
    // The page picks one figure: 0 the engine map's name, 1 TC, 2 EB, 3 AW. An empty map name or
    // an unknown page such as 7 draws no text.
    struct Page {
        int page;
        const char* map;
        std::vector<std::string> ecu;
    } pages[] = {{0, "A1", {"EM:A1"}}, {0, "", {}},       {1, "", {"TC:2"}},
                 {2, "", {"EB:3"}},    {3, "", {"AW:5"}}, {7, "", {}}};
    for (const Page& p : pages) {
        BikeTelemetry e{};
        e.ecuPage = p.page;
        std::memcpy(e.engineMapShortName, "ABCD", 4); // not terminated in the record
        std::snprintf(e.engineMapShortName, sizeof e.engineMapShortName, "%s", p.map);
        e.tcsLevel = 2;
        e.engineBrakingLevel = 3;
        e.antiWheelingLevel = 5;
        Draw(0, DashboardData{}, e);
        std::vector<std::string> got = Texts();
        // Gear, speed, its unit, temperature and its unit come first; what is left is the ECU
        // text.
        got.erase(got.begin(), got.begin() + 5); // gear and units
        EXPECT_EQ(got, p.ecu) << p.page;
    }
    gGears = 0;
    // The gear count is read while loading, so a new load is needed before the drawing changes.
    HudLoad();
    Draw(0);
    EXPECT_EQ(Texts()[0], "1"); // a bike without gears
}

TEST_F(HudTest, ShiftLightsByRpmAndFlashing)
{
    // The lights are placed relative to the bike's shift point: 12000 - 1000 puts the first at
    // 11000, with one more each 100 rpm. The 30 asked for are held to 20.
    const Keys lights = {
        {"rpm_lights/num", "30"},      {"rpm_lights/sprite", "light.tga"}, {"rpm_lights/min", "-1000"},
        {"rpm_lights/step", "100"},    {"rpm_lights/pos/x", "0.1"},        {"rpm_lights/spacing/x", "0.01"},
        {"gear/switch/enable", "2"},   {"gear/switch/frequency", "5"},     {"pitlimiter/enable", "2"},
        {"pitlimiter/frequency", "2"}, {"launchcontrol/enable", "2"},      {"launchcontrol/frequency", "10"},
        {"neutral/enable", "1"},       {"neutral/sprite", "n.tga"}};
    Load({{"gear/switch", "12000"}}, lights);
    EXPECT_EQ(gHud.lightCount, 20);
    // The number goes in front of the extension with two digits, starting from 01.
    EXPECT_EQ(gLoaded.count("misc\\dashes\\default\\light01.tga"), 1u);
    EXPECT_EQ(gLoaded.count("misc\\dashes\\default\\light20.tga"), 1u);
    EXPECT_EQ(gLoaded.count("misc\\dashes\\default\\light21.tga"), 0u);
    // Half a period in milliseconds: 5 flashes a second give 1000 / 5 / 2 = 100.
    EXPECT_EQ(gHud.shift.halfPeriod, 100);
    EXPECT_EQ(gHud.pitLimiter.halfPeriod, 250);
    EXPECT_EQ(gHud.launchControl.halfPeriod, 50);

    BikeTelemetry inGear{};
    // In gear the neutral lamp stays dark, so the sprites counted below are shift lights.
    inGear.gear = 2;
    // Below the shift point a light is on once its own rpm is passed: 11150 is over 11000 and
    // 11100, so 2. When flashing, the clock divided by the half period decides, odd for on and
    // even for off: 150 / 100 = 1 lights 20, 250 / 100 = 2 none. At clock 60 the pit limiter's 250
    // ms would be dark, so 20 lights show that launch control goes first.
    struct Case {
        float rpm;
        int limiter, launch, clock;
        int lit;
    } cases[] = {
        {10999, 0, 0, 0, 0},   {11001, 0, 0, 0, 1},    {11150, 0, 0, 0, 2},
        {11999, 0, 0, 0, 10},  {12001, 0, 0, 150, 20}, // shift point: 100 ms halves, odd
        {12001, 0, 0, 250, 0},                         // even
        {5000, 1, 0, 300, 20}, {5000, 1, 0, 600, 0},   // pit limiter: 250 ms
        {5000, 1, 1, 60, 20},  {5000, 1, 1, 120, 0},   // launch control's 50 ms wins
    };
    for (const Case& c : cases) {
        BikeTelemetry s = inGear;
        s.pitLimiterOn = c.limiter;
        s.launchControlOn = c.launch;
        DashboardData d{};
        d.clock = c.clock;
        Draw(c.rpm, d, s);
        EXPECT_EQ(static_cast<int>(gSprites.size()), c.lit) << c.rpm << " " << c.clock;
    }
    // The neutral lamp in neutral only.
    Draw(0);
    ASSERT_EQ(gSprites.size(), 1u);
    EXPECT_EQ(gSprites[0].sprite, gLoaded["misc\\dashes\\default\\n.tga"]);

    // Frequencies with no whole positive half period light steadily.
    for (const char* f : {"0", "-3", "500", "1e9"}) {
        HudFree();
        Load({}, {{"rpm_lights/num", "3"}, {"pitlimiter/enable", "2"}, {"pitlimiter/frequency", f}});
        // A half period of 0 means no flashing. The clock value 0 below would be an even, dark
        // phase for a flashing light, so three sprites there prove it is steady.
        EXPECT_EQ(gHud.pitLimiter.halfPeriod, 0) << f;
        BikeTelemetry s{};
        s.pitLimiterOn = 1;
        for (int clock : {0, 1, 7}) {
            DashboardData d{};
            d.clock = clock;
            Draw(0, d, s);
            EXPECT_EQ(gSprites.size(), 3u) << f;
        }
    }
    // A frequency near 0 flashes with the longest half period there is.
    HudFree();
    Load({}, {{"pitlimiter/enable", "2"}, {"pitlimiter/frequency", "1e-30"}});
    // The result is far beyond an int, and converting such a float directly is undefined in C++,
    // so it has to be limited first.
    EXPECT_EQ(gHud.pitLimiter.halfPeriod, INT_MAX);
}

TEST_F(HudTest, RevFiguresPastTheIntRangeAreHeldToIt)
{
    // Dial numbers and graph labels of a file's absurd rev range.
    const Keys graph = {{"rpm_graph/enable", "1"},        {"rpm_graph/label0/posx", "0.1"},
                        {"rpm_graph/label1/posx", "0.2"}, {"rpm_graph/label2/posx", "0.3"},
                        {"rpm_graph/labels/enable", "1"}, {"rpm_graph/splitpos", "0.5"},
                        {"rpm_graph/label_split", "1"}};
    Load({{"rpm/start", "-1e38"},
          {"rpm/split", "1e30"},
          {"rpm/end", "3e38"},
          {"rpm/step", "1e38"},
          {"rpm/splitstep", "1e30"}},
         Join({kDial, graph}));
    // With label_split 1 the three labels stand on the start, the split and the end: -1e38, 1e30
    // and 3e38, each limited to the nearer end of the int range.
    EXPECT_EQ(std::vector<int>(gHud.labelValues, gHud.labelValues + 3), (std::vector<int>{INT_MIN, INT_MAX, INT_MAX}));
    Draw(7000);
    for (const std::string& text : Texts())
        EXPECT_TRUE(text == std::to_string(INT_MIN) || text == std::to_string(INT_MAX) || text == "0") << text;
    // NaN has no nearest integer and gives 0. A half goes up, so -2.5 becomes -2, where
    // std::lround would give -3. 2147483520 is the largest float below 2^31 and must come through
    // unchanged.
    EXPECT_EQ(HudNearestInt(std::nanf("")), 0);
    EXPECT_EQ(HudNearestInt(-2.5f), -2);
    EXPECT_EQ(HudNearestInt(2147483520.0f), 2147483520);
}

TEST_F(HudTest, ResetPromptRingBarsAndTexts)
{
    // The brackets show that a drawn text went through the lookup and is not the bare key.
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 64, "<%s>",
                      static_cast<const char*>(c->slots[0].p));
        return 0;
    });
    FakeEngineSetHandler(EC_FNT_TEXT_WIDTH, [](const FakeCall* c) {
        *static_cast<float*>(const_cast<void*>(c->slots[0].p)) = 0.2f;
        return 0;
    });
    HudLoadMessageFont();
    EXPECT_EQ(gLoaded.count("misc\\misc.fnt"), 1u);
    // A bar stands for 150 ms of holding: 100 gives nothing, 1500 gives 10, and anything beyond
    // 3000 stays at 20. Messages 1 and 2 have a text, which needs no hold time, and 1 also turns
    // the bars red; 3 is unknown and draws none.
    struct Case {
        int hold, message;
        int ring, bars, barColour;
        const char* text;
    } cases[] = {
        {100, 0, 0, 0, 0, nullptr},
        {1500, 0, 20, 10, static_cast<int>(0xffe6e6e6u), nullptr},
        {1500, 1, 20, 10, static_cast<int>(0xff1e0ae6u), "<cc_resetbikenotstopped>"},
        {0, 2, 0, 0, 0, "<cc_resettracknotclear>"},
        {-5000, 3, 0, 0, 0, nullptr},
        {1000000, 0, 20, 20, static_cast<int>(0xffe6e6e6u), nullptr},
    };
    for (const Case& c : cases) {
        gPolys.clear();
        gTexts.clear();
        HudDrawResetMessages(c.hold, c.message);
        EXPECT_EQ(CountColour(0x7f000000), c.ring) << c.hold;
        // The ring's 20 background pieces have a colour of their own, so the remaining polygons
        // are the bars. They are drawn after the ring, which is why the last polygon is a bar.
        EXPECT_EQ(static_cast<int>(gPolys.size()) - c.ring, c.bars) << c.hold;
        if (c.bars > 0) {
            EXPECT_EQ(gPolys.back().colour, c.barColour);
        }
        if (c.text == nullptr) {
            EXPECT_TRUE(gTexts.empty());
            continue;
        }
        ASSERT_EQ(gTexts.size(), 1u);
        EXPECT_EQ(gTexts[0].text, c.text);
        // The text starts to the right of the ring: centre 0.05, radius 0.0225 and a gap of 0.01
        // make 0.0825.
        EXPECT_NEAR(gTexts[0].x, 0.05f + 0.0225f + 0.01f, 1e-6);
        EXPECT_NEAR(gTexts[0].y, 0.915f, 1e-6);
        EXPECT_EQ(gTexts[0].colour, static_cast<int>(0xff1e0ae6u));
        EXPECT_EQ(gTexts[0].align, 0);
    }
    // The first bar stands at the top of the ring.
    gPolys.clear();
    HudDrawResetMessages(150, 0);
    // 150 ms is exactly one bar on top of the 20 ring pieces.
    ASSERT_EQ(gPolys.size(), 21u);
    const Poly& bar = gPolys.back();
    EXPECT_NEAR(bar.q[0], 0.05f - 0.0015f, 1e-5);
    // The radius is stretched by the aspect ratio to keep the ring round: 0.93 - 0.0225 * 4 / 3 is
    // 0.9.
    EXPECT_NEAR(bar.q[1], 0.93f - 0.0225f * gAspect, 1e-5);
}

} // namespace
