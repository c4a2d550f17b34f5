// Cockpit instruments against the recording fake engine: a gfx.cfg written
// in the test is read by the real slash-key reader; materials, nodes and
// stamps get handles here, and what a frame draws is read back from the
// recorded calls.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/presentation/bgfx_cockpit.h"
#include "game/presentation/bike_gfx.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// Two different handles, so a test can tell which model an instrument was tied to: analog_scene =
// 1 must yield STEER, rpm_lights/scene = 0 must yield CHASSIS.
constexpr int CHASSIS = 31, STEER = 32;

// Names of the materials and nodes looked up, by handle (1-based).
std::vector<std::string> gNames;
// Stamps added: the file and cell width.
std::vector<std::string> gStampFiles;

// Gives a name the same handle each time it is asked for, so a test can look a name up after
// loading and get the number the loader was given. An unknown name is appended, so a lookup never
// fails. Materials and nodes share this one list, and the list survives a second Load within a
// test.
int NameHandle(const char* name)
{
    for (size_t i = 0; i < gNames.size(); ++i)
        if (gNames[i] == name)
            return static_cast<int>(i) + 1;
    gNames.push_back(name);
    return static_cast<int>(gNames.size());
}

// "a/b/c = v" lines as nested blocks.
std::string Blocks(const std::string& flat)
{
    // Each line opens and closes its own blocks: "a/b = 1" becomes a { b = 1 }, and "a/c = 2"
    // after it opens a second a block. The tests therefore rely on the reader finding keys spread
    // over repeated blocks of the same name.
    std::istringstream in(flat);
    std::string line, out;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        // Drops the spaces before the '='. For a key of spaces only, find_last_not_of gives npos,
        // and npos + 1 wraps to 0, so the whole key is erased.
        key.erase(key.find_last_not_of(' ') + 1);
        std::vector<std::string> parts;
        size_t start = 0, slash;
        // Only the key is split, so a value may hold slashes. What remains after the last slash is
        // the key inside the innermost block.
        while ((slash = key.find('/', start)) != std::string::npos) {
            parts.push_back(key.substr(start, slash - start));
            start = slash + 1;
        }
        for (const std::string& p : parts)
            out += p + "\n{\n";
        out += key.substr(start) + " =" + line.substr(eq + 1) + "\n";
        for (size_t i = 0; i < parts.size(); ++i)
            out += "}\n";
    }
    return out;
}

// Fixture for one cockpit at a time. Load turns flat settings into a file and reads the
// instruments from it, a test then sets telemetry_ and data_, and Draw returns the index from
// which Calls and Frame read back what that one draw asked of the engine.
class CockpitTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        // The cfg calls go on to the real reader, while the material, node and texture calls below
        // are answered by handlers, so no model or image is needed.
        FakeEnginePassThrough(EC_CFG_OPEN);
        FakeEnginePassThrough(EC_CFG_READ_STRING);
        FakeEnginePassThrough(EC_CFG_READ_INT);
        FakeEnginePassThrough(EC_CFG_READ_FLOAT);
        FakeEnginePassThrough(EC_CFG_CLOSE);
        // The handlers capture nothing, so what they collect lives in globals and has to be
        // emptied here. Otherwise handles and stamp numbers would carry on from the test before.
        gNames.clear();
        gStampFiles.clear();
        // Slot 0 points to where the handle goes and slot 2 is the name; returning 0 reports
        // success. The one handler serves both the material and the node lookup.
        const auto find = [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = NameHandle(static_cast<const char*>(c->slots[2].p));
            return 0;
        };
        FakeEngineSetHandler(EC_MDL_FIND_MATERIAL, find);
        FakeEngineSetHandler(EC_MDL_FIND_NODE, find);
        // The stamp number handed out through slot 4 is the entry's index in gStampFiles, starting
        // at 0. Rows depends on this to get from a recorded stamp number back to its strip file.
        FakeEngineSetHandler(EC_MDL_MAT_SET_TEXTURE, [](const FakeCall* c) {
            gStampFiles.push_back(std::string(static_cast<const char*>(c->slots[2].p)) + "@" +
                                  std::to_string(c->slots[3].i));
            *static_cast<int*>(const_cast<void*>(c->slots[4].p)) = static_cast<int>(gStampFiles.size()) - 1;
            return 0;
        });
        parts_ = BgfxParts{};
        parts_.chassis = CHASSIS;
        parts_.steer = STEER;
        // The profile settings are global and FieldTextsInEachUnitAndLapState switches them to 1,
        // so each test puts the units back to 0 first.
        gProfileSettings.units = 0;
        telemetry_ = BikeTelemetry{};
        data_ = DashboardData{};
    }
    void TearDown() override
    {
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    // Reads the instruments afresh, so a test may call it several times with different settings.
    // inst_ is emptied before each load and keeps nothing of the last one; gNames and gStampFiles
    // do keep growing. The cfg is closed before anything is drawn, so drawing has only inst_ to
    // work from.
    void Load(const std::string& flat)
    {
        Write("gfx.cfg", Blocks(flat));
        int cfg = 0;
        ASSERT_EQ(EngCfgOpen(&cfg, "gfx.cfg"), 0);
        inst_ = BgfxInstruments{};
        BgfxLoadCockpit(&inst_, &parts_, cfg, "cockpit/", "bikes\\b");
        EngCfgClose(cfg);
    }
    // Works for node names too, as both lookups share one list. A name the loader never asked for
    // gets a fresh handle here, for which Frame then reports -1.
    int Material(const char* name) { return NameHandle(name); }
    // The calls of one opcode since index from.
    static std::vector<const FakeCall*> Calls(int opcode, int from = 0)
    {
        std::vector<const FakeCall*> out;
        for (int i = from; i < FakeEngineCallCount(); ++i)
            if (FakeEngineGetCall(i)->opcode == opcode)
                out.push_back(FakeEngineGetCall(i));
        return out;
    }
    // The frame (0 dark, 1 lit) the material was last set to since from; -1
    // when it was not set.
    static int Frame(int material, int from)
    {
        // The last setting wins, since one draw may set a material more than once when two lamps
        // share it, as the low and high temperature lights do below.
        int frame = -1;
        for (const FakeCall* c : Calls(EC_MDL_MAT_SET_FRAME, from))
            if (c->slots[1].i == material)
                frame = c->slots[2].i;
        return frame;
    }
    // Takes the call count before drawing, so the calls of Load and of earlier draws stay out of
    // the result. It can stand directly as an argument, as in Frame(shift, Draw()): the draw is
    // over before Frame looks at the calls.
    int Draw()
    {
        const int from = FakeEngineCallCount();
        BgfxDrawCockpitDisplay(&inst_, &telemetry_, &data_);
        return from;
    }
    BgfxParts parts_;
    BgfxInstruments inst_;
    // Input of the next Draw. Values stay from one draw to the next, so a later case has to reset
    // whatever it does not want to inherit.
    BikeTelemetry telemetry_;
    DashboardData data_;
};

TEST_F(CockpitTest, GaugeAnglesFollowTheSteps)
{
    // Three gauges for three situations: rpm with uneven steps, speed about a reversed axis, and
    // water temperature with a single step, which leaves nothing to interpolate between.
    Load("cockpit/gauges/analog_scene = 1\n"
         "cockpit/gauges/rpm_analog/enable = 1\n"
         "cockpit/gauges/rpm_analog/needle = rpm_needle\n"
         "cockpit/gauges/rpm_analog/axis = x\n"
         "cockpit/gauges/rpm_analog/step0value = 0\ncockpit/gauges/rpm_analog/step0angle = 0\n"
         "cockpit/gauges/rpm_analog/step1value = 6000\ncockpit/gauges/rpm_analog/step1angle = 90\n"
         "cockpit/gauges/rpm_analog/step2value = 12000\ncockpit/gauges/rpm_analog/step2angle = 270\n"
         "cockpit/gauges/speed_analog/enable = 1\n"
         "cockpit/gauges/speed_analog/needle = speed_needle\n"
         "cockpit/gauges/speed_analog/axis = y-\n"
         "cockpit/gauges/speed_analog/step0value = 0\ncockpit/gauges/speed_analog/step0angle = 0\n"
         "cockpit/gauges/speed_analog/step1value = 360\ncockpit/gauges/speed_analog/step1angle = 180\n"
         "cockpit/gauges/watertemp_analog/enable = 1\n"
         "cockpit/gauges/watertemp_analog/step0value = 50\ncockpit/gauges/watertemp_analog/step0angle = 10\n");
    EXPECT_EQ(inst_.analogModel, STEER);
    EXPECT_EQ(inst_.rpmGauge.stepCount, 3);
    EXPECT_EQ(inst_.waterGauge.stepCount, 1);
    const int needle = Material("rpm_needle");
    struct Case {
        float rpm;
        float angle;
    };
    // Between two steps the angle is linear: 9000 rpm is halfway from 6000 to 12000, so halfway
    // from 90 to 270 degrees, which is 180. Outside the steps it holds the end angle, 270 at 15000
    // and 0 at -50.
    const Case cases[] = {{3000, 45}, {9000, 180}, {15000, 270}, {-50, 0}, {0, 0}, {6000, 90}, {12000, 270}};
    for (const Case& c : cases) {
        const int from = FakeEngineCallCount();
        // The gauge takes revolutions per second while the steps in the file are in rpm, hence the
        // division by 60. A result of 0 means the needle was turned, 1 that it was left alone.
        ASSERT_EQ(BgfxGaugeAngle(&inst_, &inst_.rpmGauge, c.rpm / 60.0f), 0);
        const auto calls = Calls(EC_MDL_SET_NODE_ROTATION, from);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0]->slots[0].i, STEER);
        EXPECT_EQ(calls[0]->slots[1].i, needle);
        EXPECT_NEAR(calls[0]->slots[2].f, c.angle, 1e-3) << c.rpm;
        EXPECT_EQ(calls[0]->slots[3].f, 0.0f);
        EXPECT_EQ(calls[0]->slots[4].f, 0.0f);
    }
    // Reversed y: 90 km/h of 360 turns -45 degrees about y.
    int from = FakeEngineCallCount();
    // Speed comes in m/s and the steps are in km/h: 90 km/h is 25 m/s, a quarter of the way to 360
    // and so a quarter of 180 degrees, with the sign turned by "y-".
    ASSERT_EQ(BgfxGaugeAngle(&inst_, &inst_.speedGauge, 90.0f / 3.6f), 0);
    auto calls = Calls(EC_MDL_SET_NODE_ROTATION, from);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]->slots[2].f, 0.0f);
    EXPECT_NEAR(calls[0]->slots[3].f, -45.0f, 1e-3);
    // One step, or switched off: the needle never moves.
    from = FakeEngineCallCount();
    EXPECT_EQ(BgfxGaugeAngle(&inst_, &inst_.waterGauge, 80.0f), 1);
    inst_.rpmGauge.enable = 0;
    EXPECT_EQ(BgfxGaugeAngle(&inst_, &inst_.rpmGauge, 100.0f), 1);
    EXPECT_TRUE(Calls(EC_MDL_SET_NODE_ROTATION, from).empty());
}

TEST_F(CockpitTest, BlinkHalfPeriods)
{
    // The half period is 500 / frequency in whole milliseconds: 5 Hz gives 100, 2 Hz gives 250.
    // Above 500 Hz the division falls below 1 and becomes 0, which means no blinking. The modes
    // part at low frequencies: 0.05 Hz gives 0 in mode 1, but in mode 2 it is raised to 0.1 Hz and
    // gives 5000, as does -3 Hz.
    struct Case {
        float frequency;
        int mode;
        int halfPeriod;
    };
    const Case cases[] = {
        {5.0f, 1, 100}, {0.05f, 1, 0},  {0.05f, 2, 5000}, {0.1f, 1, 5000}, {-3.0f, 2, 5000}, {0.0f, 1, 0},
        {500.0f, 1, 1}, {501.0f, 2, 0}, {1e9f, 1, 0},     {1e9f, 2, 0},    {2.0f, 2, 250},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BgfxBlinkHalfPeriod(c.frequency, c.mode), c.halfPeriod) << c.frequency << " mode " << c.mode;
}

TEST_F(CockpitTest, ShiftLightBlinksItselfOrTheRevRow)
{
    // With min at 60000 rpm and no step, none of the three lights can reach its own threshold at
    // the revs used here. When one is lit, it is the shift light's doing.
    const std::string revs = "cockpit/gauges/rpm_lights/num = 3\ncockpit/gauges/rpm_lights/texture = rev\n"
                             "cockpit/gauges/rpm_lights/min = 60000\ncockpit/gauges/rpm_lights/step = 0\n";
    Load(revs + "cockpit/gauges/gearup_led/enable = 1\ncockpit/gauges/gearup_led/texture = shift\n"
                "cockpit/gauges/gearup_led/frequency = 5\ncockpit/gauges/gearup_led/threshold = 12000\n");
    EXPECT_EQ(inst_.shift.halfPeriod, 100);
    const int shift = Material("shift");
    struct Case {
        float rpm;
        int clock;
        int lit;
    };
    // The lamp is lit in the odd half periods of 100 ms: 150 / 100 is 1 and 1199 / 100 is 11, both
    // lit, while 50 and 250 give 0 and 2, both dark. The first case falls in a lit half period and
    // still stays dark, because the revs must be above the threshold and not just at it.
    const Case cases[] = {{12000, 150, 0}, {12100, 50, 0}, {12100, 150, 1}, {12100, 250, 0}, {12100, 1199, 1}};
    for (const Case& c : cases) {
        telemetry_.engineSpeed = c.rpm / 60.0f;
        data_.clock = c.clock;
        EXPECT_EQ(Frame(shift, Draw()), c.lit) << c.rpm << " at " << c.clock;
    }

    // Mode 2 at 0.05 Hz: the rev row blinks with 5000 ms, all together.
    Load(revs + "cockpit/gauges/gearup_led/enable = 2\ncockpit/gauges/gearup_led/frequency = 0.05\n"
                "cockpit/gauges/gearup_led/threshold = 12000\n");
    // The 0.05 Hz of the file would be a half period of 10000 ms; the lower limit of 0.1 Hz in
    // mode 2 makes it 5000.
    EXPECT_EQ(inst_.shift.halfPeriod, 5000);
    telemetry_.engineSpeed = 13000 / 60.0f;
    // The last millisecond of the dark half, the first of the lit half, and the first of the next
    // dark half: 4999, 5000 and 10000 divided by 5000 give 0, 1 and 2.
    for (int clock : {4999, 5000, 10000}) {
        data_.clock = clock;
        const int from = Draw();
        for (const char* rev : {"rev01", "rev02", "rev03"})
            EXPECT_EQ(Frame(Material(rev), from), (clock / 5000) & 1) << rev << " at " << clock;
    }
    // A frequency past 500 Hz: steady, every rev light lit.
    Load(revs + "cockpit/gauges/gearup_led/enable = 2\ncockpit/gauges/gearup_led/frequency = 2000\n"
                "cockpit/gauges/gearup_led/threshold = 12000\n");
    // 500 / 2000 truncates to a half period of 0, so the clock has no say in the result.
    data_.clock = 12345;
    EXPECT_EQ(Frame(Material("rev02"), Draw()), 1);
}

TEST_F(CockpitTest, RevLightThresholdsAndTheirLimit)
{
    Load("cockpit/gauges/rpm_lights/num = 5\ncockpit/gauges/rpm_lights/scene = 0\n"
         "cockpit/gauges/rpm_lights/texture = rev\n"
         "cockpit/gauges/rpm_lights/min = 8000\ncockpit/gauges/rpm_lights/step = 500\n");
    EXPECT_EQ(inst_.revModel, CHASSIS);
    // Light i lights above 8000 + 500 i rpm: the fourth from 9500 on.
    for (float rpm : {9500.0f, 9501.0f}) {
        telemetry_.engineSpeed = rpm / 60.0f;
        const int from = Draw();
        // The thresholds are 8000, 8500, 9000, 9500 and 10000 rpm. At exactly 9500 the fourth
        // light is still dark, one rpm more lights it, and the fifth needs more than 10000.
        const int expected[] = {1, 1, 1, rpm > 9500 ? 1 : 0, 0};
        for (int i = 0; i < 5; ++i) {
            char name[8];
            // Material names count from 1 with two digits, so light 0 is "rev01".
            std::snprintf(name, sizeof name, "rev%02d", i + 1);
            EXPECT_EQ(Frame(Material(name), from), expected[i]) << name << " at " << rpm;
        }
    }
    // More lights than room keeps twenty.
    Load("cockpit/gauges/rpm_lights/num = 64\ncockpit/gauges/rpm_lights/texture = row\n"
         "cockpit/gauges/rpm_lights/min = 1000\ncockpit/gauges/rpm_lights/step = 100\n");
    // The limit applies to the lookup as well: row20 is asked for by name and row21 never is.
    EXPECT_EQ(inst_.revCount, 20);
    EXPECT_NE(std::find(gNames.begin(), gNames.end(), "row20"), gNames.end());
    EXPECT_EQ(std::find(gNames.begin(), gNames.end(), "row21"), gNames.end());
    // Far above the highest threshold of 1000 + 19 * 100 rpm. Each of the twenty lights gets one
    // frame call per draw; dark lights get theirs too, which is why the cases above can expect 0
    // and not -1.
    telemetry_.engineSpeed = 1e6f;
    EXPECT_EQ(Calls(EC_MDL_MAT_SET_FRAME, Draw()).size(), 20u);
}

TEST_F(CockpitTest, WarningAndNeutralLights)
{
    // Both temperature lights name the texture "temp" and so get the same handle. If each wrote
    // its own state, the second would undo the first: at 30 degrees the high light is off and
    // would darken the lamp the low light had just lit.
    Load("cockpit/gauges/templow_led/enable = 1\ncockpit/gauges/templow_led/texture = temp\n"
         "cockpit/gauges/templow_led/threshold = 50\n"
         "cockpit/gauges/temphigh_led/enable = 1\ncockpit/gauges/temphigh_led/texture = temp\n"
         "cockpit/gauges/temphigh_led/threshold = 110\n"
         "cockpit/gauges/pit_limiter/enable = 1\ncockpit/gauges/pit_limiter/texture = pit\n"
         "cockpit/gauges/pit_limiter/frequency = 0\n"
         "cockpit/gauges/neutral/enable = 3\ncockpit/gauges/neutral/texture = neutral\n"
         "cockpit/gauges/neutral/frequency = 1\n");
    const int temp = Material("temp"), pit = Material("pit"), neutral = Material("neutral");
    struct Case {
        float water;
        int limiter;
        int gear;
        int clock;
        int tempLit, pitLit, neutralLit;
    };
    // The shared temperature light: lit cold and hot, dark between.
    const Case cases[] = {
        {30, 0, 0, 100, 1, 0, 0},
        {80, 1, 0, 600, 0, 1, 1},
        {120, 0, 2, 600, 1, 0, 0},
        {80, 1, 1, 1600, 0, 1, 0},
    };
    for (const Case& c : cases) {
        telemetry_.waterTemperature = c.water;
        telemetry_.pitLimiterOn = c.limiter;
        telemetry_.gear = c.gear;
        data_.clock = c.clock;
        const int from = Draw();
        EXPECT_EQ(Frame(temp, from), c.tempLit) << c.water;
        EXPECT_EQ(Frame(pit, from), c.pitLit) << c.water;
        EXPECT_EQ(Frame(neutral, from), c.neutralLit) << c.water;
    }
    // Lit lamps glow: emission 1 on the lit frame.
    telemetry_.gear = 0;
    // The first millisecond of the neutral lamp's lit half period, 500 / 500 being 1.
    data_.clock = 500;
    const int from = Draw();
    for (const FakeCall* c : Calls(EC_MDL_MAT_SET_EMISSION, from)) {
        if (c->slots[1].i == neutral) {
            EXPECT_EQ(c->slots[2].f, 1.0f);
        }
    }
}

TEST_F(CockpitTest, FixedTextPadsClearsAndFallsBack)
{
    // Mode 0, width 7, "abc": four leading cells restored, then stamped over
    // the base; mode 1 leaves the four cells.
    for (int mode : {0, 1}) {
        // Padding is 7 - 3 = 4 cells of stride 8, so the text starts at 10 + 4 * 8 = 42. Mode 1
        // moves past the padding cells just the same but makes no call for them. The return value
        // is the length of the text, without the padding.
        const int from = FakeEngineCallCount();
        EXPECT_EQ(BgfxDrawFixedText(mode, 5, 6, 10, 20, 3, 8, "abc", -1, 0, nullptr, 7, "%s", "abc"), 3);
        std::vector<std::string> got;
        for (int i = from; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            const std::string x = std::to_string(c->slots[2].i);
            if (c->opcode == EC_MDL_TEX_RESTORE_RECT)
                got.push_back("restore " + x);
            else if (c->opcode == EC_MDL_TEX_STAMP_OVER_BASE)
                got.push_back("base " + x + " cell " + std::to_string(c->slots[5].i));
            else if (c->opcode == EC_MDL_TEX_STAMP_OVER)
                got.push_back("over " + x + " cell " + std::to_string(c->slots[5].i));
        }
        const std::vector<std::string> expected =
            mode == 0 ? std::vector<std::string>{"restore 10",     "restore 18",     "restore 26",    "restore 34",
                                                 "base 42 cell 0", "base 50 cell 1", "base 58 cell 2"}
                      : std::vector<std::string>{"over 42 cell 0", "over 50 cell 1", "over 58 cell 2"};
        EXPECT_EQ(got, expected) << mode;
    }
    // The second set advances by its own stride; a character in neither set
    // is a blank cell (mode 0) or nothing (mode 1); a longer text has no
    // padding.
    for (int mode : {0, 1}) {
        const int from = FakeEngineCallCount();
        // '1' is at 0 and moves on by 8, ':' comes from the second strip at 8 and moves on by 4.
        // '?' is in neither set and takes the first stride, from 12 to 20, where '2' follows. In
        // mode 1 that gap is still left, only without a call.
        EXPECT_EQ(BgfxDrawFixedText(mode, 5, 6, 0, 0, 3, 8, "0123456789", 4, 4, ":.", 2, "1:?2"), 4);
        std::vector<std::string> got;
        for (int i = from; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            if (c->opcode == EC_MDL_TEX_RESTORE_RECT)
                got.push_back("restore " + std::to_string(c->slots[2].i));
            else if (c->opcode == EC_MDL_TEX_STAMP_OVER_BASE || c->opcode == EC_MDL_TEX_STAMP_OVER)
                got.push_back(std::to_string(c->slots[2].i) + " stamp " + std::to_string(c->slots[4].i) + " cell " +
                              std::to_string(c->slots[5].i));
        }
        std::vector<std::string> expected = {"0 stamp 3 cell 1", "8 stamp 4 cell 0"};
        if (mode == 0)
            expected.push_back("restore 12");
        expected.push_back("20 stamp 3 cell 2");
        EXPECT_EQ(got, expected) << mode;
    }
}

TEST_F(CockpitTest, FixedTextStopsWherePaddingOrStridesRunOut)
{
    // A bike's file may pad a field by millions of cells or step by strides
    // that run the cell position past the int range: a row never pads past
    // the longest text and stops at the last cell it can place.
    struct Case {
        int x, stride1, stride2, width;
        const char* text;
        std::vector<int> cells; // x of every call, in order
    };
    // The first row is cut to 255 cells: 254 of padding and the digit, all at 0 because the stride
    // is 0. In the next two, INT_MAX - 2 plus 8 no longer fits, which drops the '3' in one and the
    // only digit after two padding cells in the other. The fourth runs out downwards, as INT_MIN +
    // 6 less 10 does not fit. In the last, a second step of INT_MAX would.
    const Case cases[] = {
        {0, 0, 0, 1000000, "1", std::vector<int>(255, 0)},
        {INT_MAX - 10, 8, 0, 0, "123", {INT_MAX - 10, INT_MAX - 2}},
        {INT_MAX - 10, 8, 0, 3, "1", {INT_MAX - 10, INT_MAX - 2}},
        {INT_MIN + 5, 1, -10, 0, "1:2", {INT_MIN + 5, INT_MIN + 6}},
        {0, INT_MAX, INT_MAX, 0, "12:", {0, INT_MAX}},
    };
    for (const Case& c : cases) {
        const int from = FakeEngineCallCount();
        BgfxDrawFixedText(0, 5, 6, c.x, 0, 3, c.stride1, "0123456789", 4, c.stride2, ":", c.width, "%s", c.text);
        // In mode 0 a cell is either restored or stamped, and both calls carry x in slot 2, so the
        // opcode need not be looked at.
        std::vector<int> got;
        for (int i = from; i < FakeEngineCallCount(); ++i)
            got.push_back(FakeEngineGetCall(i)->slots[2].i);
        EXPECT_EQ(got, c.cells) << c.x << " " << c.stride1 << " " << c.width << " " << c.text;
    }
}

// A display whose fields are read back from their stamps: each field gets
// its own row y and the strips hold every character the texts use.
class CockpitDisplayTest : public CockpitTest {
protected:
    // The position of a character in the set is its cell in the strip, so Rows can turn a cell
    // number back into the character.
    static constexpr const char* kSet = "0123456789NL:+.-";
    static constexpr const char* kSet2 = "EMTCBAW"; // the field keeps 11 characters
    // Writes the same eight fields for each screen, each with two strips, which makes sixteen
    // stamps a screen. The extra lines are added at the end of the settings.
    void LoadDisplay(int screens, const std::string& extra = "")
    {
        std::string cfg = "cockpit/gauges/lcd/enable = 1\ncockpit/gauges/lcd/scene = 1\n"
                          "cockpit/gauges/lcd/texture = W_lcd\ncockpit/gauges/lcd/emission = 0.5\n";
        const char* fields[] = {"rpm", "gear", "speed", "lap", "lastlap", "bestlap", "watertemp", "ecu"};
        for (int s = 0; s < screens; ++s) {
            const std::string p = "cockpit/gauges/lcd/screen" + std::to_string(s) + "/";
            cfg += p + "enable = 1\n";
            // Starts again at 0 on each screen, so the row number names the field: 0 is rpm, 1
            // gear, 2 speed, and so on to 7 for ecu.
            int y = 0;
            for (const char* f : fields) {
                const std::string q = p + f + "/";
                // The screen's number is the rpm field's x, to tell screens apart.
                cfg += q + "enable = 1\n" + q + "font = glyphs.tga\n" + q + "spacing = 10\n" + q +
                       "fontstring = " + kSet + "\n" + q + "posx = " + std::to_string(s * 1000) + "\n" + q +
                       "posy = " + std::to_string(y++) + "\n" + q + "padding = 6\n" + q + "font2 = letters.tga\n" + q +
                       "spacing2 = 10\n" + q + "fontstring2 = " + kSet2 + "\n";
            }
        }
        Load(cfg + extra);
    }
    // The text stamped in each row since from: padding cells restored in
    // mode 0 read as '_'; characters of the second strip come from kSet2.
    std::map<int, std::string> Rows(int from, int* screenX = nullptr)
    {
        // Cells are appended in the order of the calls, which reads as text because a field is
        // drawn from left to right. Only the calls of mode 0 are looked at.
        std::map<int, std::string> rows;
        for (int i = from; i < FakeEngineCallCount(); ++i) {
            const FakeCall* c = FakeEngineGetCall(i);
            const int y = c->slots[3].i;
            if (c->opcode == EC_MDL_TEX_RESTORE_RECT) {
                rows[y] += '_';
            } else if (c->opcode == EC_MDL_TEX_STAMP_OVER_BASE) {
                const bool second = gStampFiles[c->slots[4].i].find("letters") != std::string::npos;
                const char* set = second ? kSet2 : kSet;
                // Takes x from the first glyph of the rpm row only: once the row holds something
                // other than padding, later glyphs no longer change it.
                if (screenX != nullptr && y == 0 && rows[y].find_first_not_of('_') == std::string::npos)
                    *screenX = c->slots[2].i;
                rows[y] += set[c->slots[5].i];
            }
        }
        return rows;
    }
};

TEST_F(CockpitDisplayTest, FieldTextsInEachUnitAndLapState)
{
    LoadDisplay(1);
    EXPECT_EQ(inst_.displayCount, 1);
    EXPECT_EQ(inst_.displays[0].model, STEER);
    // Eight fields with two strips each. The first one shows how the path is made from the bike's
    // folder and the font's file name, and that the spacing serves as the cell width.
    ASSERT_EQ(gStampFiles.size(), 16u);
    EXPECT_EQ(gStampFiles[0], "bikes\\b\\glyphs.tga@10");
    // No draw has happened yet, so this emission was set while loading, from the value in the
    // file.
    const auto emission = Calls(EC_MDL_MAT_SET_EMISSION);
    ASSERT_FALSE(emission.empty());
    EXPECT_EQ(emission[0]->slots[2].f, 0.5f);

    telemetry_.engineSpeed = 10234.0f / 60.0f;
    telemetry_.gear = 3;
    telemetry_.speed = 50.0f; // 180 km/h, 111 mph
    telemetry_.waterTemperature = 85.0f;
    telemetry_.ecuPage = 0;
    std::memcpy(telemetry_.engineMapShortName, "A\0\0\0", 4);
    // Before the first lap: no lap, no times.
    auto rows = Rows(Draw());
    EXPECT_EQ(rows[0], "_10234");
    EXPECT_EQ(rows[1], "_____3");
    EXPECT_EQ(rows[2], "___180");
    EXPECT_EQ(rows[3], "______");
    EXPECT_EQ(rows[4], "______");
    EXPECT_EQ(rows[5], "______");
    EXPECT_EQ(rows[6], "____85");
    EXPECT_EQ(rows[7], "_EM:A_"); // padded to five with a blank, found in neither strip

    // The same speed and temperature in the other units: 50 m/s is 111.8 mph and is cut to 111,
    // not rounded, and 85 degrees become 85 * 1.8 + 32 = 185. The lap times have seven characters
    // against a padding of 6, so they get no blank cells and are not shortened.
    data_.laps = 2;
    data_.lastLap = 92.37f;
    data_.bestLap = 91.5f;
    gProfileSettings.units = 1;
    telemetry_.gear = 0;
    telemetry_.ecuPage = 3;
    telemetry_.antiWheelingLevel = 1234;
    rows = Rows(Draw());
    EXPECT_EQ(rows[1], "_____N");
    EXPECT_EQ(rows[2], "___111");
    EXPECT_EQ(rows[3], "_____2");
    EXPECT_EQ(rows[4], "1:32.37");
    EXPECT_EQ(rows[5], "1:31.50");
    EXPECT_EQ(rows[6], "___185");
    EXPECT_EQ(rows[7], "_AW:12"); // cut at five
}

TEST_F(CockpitDisplayTest, ScreenIndexBeyondTheScreensShowsTheLast)
{
    LoadDisplay(3);
    EXPECT_EQ(inst_.displays[0].screenCount, 3);
    // 100 revolutions per second are 6000 rpm: four digits in a field padded to six, so the first
    // digit sits two cells of 10 right of posx.
    telemetry_.engineSpeed = 100.0f;
    struct Case {
        int screen;
        int x;
    };
    // Past the end the last screen is drawn, so 7 gives screen 2 at x 2000; a negative index gives
    // screen 0.
    const Case cases[] = {{0, 0}, {1, 1000}, {2, 2000}, {7, 2000}, {-4, 0}};
    for (const Case& c : cases) {
        data_.screen = c.screen;
        int x = -1;
        Rows(Draw(), &x);
        EXPECT_EQ(x, c.x + 20) << c.screen; // "6000" after two padding cells
    }
}

TEST_F(CockpitTest, EmptyOrHostileFilesLoadAndDraw)
{
    // An empty file, then a negative count and frequency, then character sets longer than the
    // field has room for together with a huge padding. All three must load and draw.
    const std::string fields[] = {
        "",
        "cockpit/gauges/rpm_lights/num = -5\ncockpit/gauges/gearup_led/enable = 2\n"
        "cockpit/gauges/gearup_led/frequency = -1\n",
        "cockpit/gauges/lcd/enable = 1\ncockpit/gauges/lcd/screen0/enable = 1\n"
        "cockpit/gauges/lcd/screen0/ecu/enable = 1\n"
        "cockpit/gauges/lcd/screen0/ecu/fontstring = " +
            std::string(300, 'x') + "\ncockpit/gauges/lcd/screen0/ecu/fontstring2 = " + std::string(300, 'y') +
            "\ncockpit/gauges/lcd/screen0/ecu/padding = 100000\n",
    };
    for (const std::string& f : fields) {
        Load(f);
        EXPECT_GE(inst_.revCount, 0);
        // The 300 characters must have been cut with room left for the terminator. The check also
        // holds where no display was loaded, since Load zeroes inst_ and the string is then empty.
        EXPECT_LT(std::strlen(inst_.displays[0].screens[0].ecu.fontString),
                  sizeof inst_.displays[0].screens[0].ecu.fontString);
        // A screen before the first one and a time before zero, so that neither an index nor a
        // blink phase may depend on positive values.
        data_.screen = -1;
        data_.clock = -7;
        Draw();
    }
    // Without a cfg at all nothing loads.
    inst_ = BgfxInstruments{};
    // A cfg handle of 0 stands for no file. The instruments stay as zeroed, and drawing them has
    // to cope with that.
    BgfxLoadCockpit(&inst_, &parts_, 0, "cockpit/", "b");
    EXPECT_EQ(inst_.displayCount, 0);
    Draw();
}

TEST_F(CockpitTest, WindshieldRainSurfaceFromTheBikeFolder)
{
    // Static because the handler captures nothing and still has to reach it; cleared because it
    // outlives a single run of the test.
    static std::string files;
    files.clear();
    // Slot 0 receives the handle of the rain surface. The 4 is arbitrary and has to turn up again
    // in windshieldRain.
    FakeEngineSetHandler(EC_RAIN_LOAD, [](const FakeCall* c) {
        files = std::string(static_cast<const char*>(c->slots[1].p)) + "|" + static_cast<const char*>(c->slots[2].p);
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 4;
        return 0;
    });
    Write("gfx.cfg", "windshield\n{\nscene = 1\nfile = shield.wss\n}\n");
    int cfg = 0;
    ASSERT_EQ(EngCfgOpen(&cfg, "gfx.cfg"), 0);
    BikeGfx gfx = {};
    BgfxLoadWindshield(&gfx, cfg, "bikes\\b");
    EngCfgClose(cfg);
    EXPECT_EQ(gfx.windshieldKind, 1);
    EXPECT_EQ(gfx.windshieldRain, 4);
    // The shield's file is taken from the bike's folder, while the raindrop texture has a fixed
    // path that the bike's file does not change.
    EXPECT_EQ(files, "bikes\\b\\shield.wss|effects\\windshield\\raindrop.tga");
}

} // namespace
