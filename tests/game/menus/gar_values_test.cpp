// The garage's value texts: the unit forms and formatters as tables of their
// edge cases per units setting, every tab variant's controls with and
// without a comparison, and the demo bike's top speed in each gear against
// a computation by hand from its data files.
#include "tests/game/menus/garage_fixture.h"

#include <cmath>

#include "game/menus/gar_text.h"

using namespace garage_test;

namespace {

TEST(GarFormsTest, EachFormPerUnitsSetting)
{
    struct Case {
        GarForm form;
        float value;
        const char* metric; // units 0, and 3 which reads as metric
        // Units 1, the setting that changes every form in the table.
        const char* us;
        // Units 2 is a mix: pressure and speed follow the US column, while springs, lengths and
        // fuel stay metric.
        const char* uk;
    };
    // Inputs are in SI units, except fuel in litres and pressure in kPa. Lengths round to the
    // nearest step: 0.0005 m is half a millimetre and reads 1 mm, and 0.0005 x 39.37 x 32 = 0.63
    // reads 1/32 in. Speeds are cut off instead: 50 m/s is 111.8 mph and reads 111, and 0.2 m/s is
    // 0.72 km/h and reads 0.
    const Case cases[] = {
        {GAR_FORM_SPRING, 17600.0f, "17.60 N/mm", "100 lb/in", "17.60 N/mm"},
        {GAR_FORM_SPRING, 95000.0f, "95.00 N/mm", "542 lb/in", "95.00 N/mm"},
        {GAR_FORM_LENGTH, 0.0127f, "13 mm", "1/2 in", "13 mm"},
        {GAR_FORM_LENGTH, 0.0003f, "0 mm", "0 in", "0 mm"},
        {GAR_FORM_LENGTH, 0.0005f, "1 mm", "1/32 in", "1 mm"},
        {GAR_FORM_LENGTH, -0.03f, "-30 mm", "-1 3/16 in", "-30 mm"},
        {GAR_FORM_FUEL, 18.0f, "18.0 L", "4.76 gal", "18.0 L"},
        {GAR_FORM_PRESSURE, 210.0f, "2.10 bar", "30.5 psi", "30.5 psi"},
        {GAR_FORM_SPEED, 50.0f, "[180 km/h]", "[111 mph]", "[111 mph]"},
        {GAR_FORM_SPEED, 0.2f, "[0 km/h]", "[0 mph]", "[0 mph]"},
    };
    char out[GAR_TEXT_SIZE];
    for (const Case& c : cases) {
        // Setting 3 lies past the known ones and has to fall back to metric, so the metric text is
        // expected twice.
        for (const auto& [units, expected] :
             {std::pair<int, const char*>{0, c.metric}, {1, c.us}, {2, c.uk}, {3, c.metric}}) {
            GarFormatValue(out, c.form, c.value, units);
            EXPECT_STREQ(out, expected) << "form " << c.form << " value " << c.value << " units " << units;
        }
    }
}

// Inches are rounded to whole thirty-seconds first, and the fraction is then reduced. For 0.1 m,
// 3.937 in is 125.98 thirty-seconds, so 126, which is 3 and 30/32 or 3 15/16. A zero whole part is
// left out, a zero fraction too, and the sign stands once in front of the text.
TEST(GarFormsTest, InchesInThirtySeconds)
{
    struct Case {
        float metres;
        const char* text;
    };
    // 0.0254 and 0.0508 fall just short of whole inches through 39.37.
    const Case cases[] = {{0.0127f, "1/2 in"},  {0.03f, "1 3/16 in"},  {0.001f, "1/32 in"},
                          {0.0254f, "1 in"},    {0.0508f, "2 in"},     {0.0f, "0 in"},
                          {0.1f, "3 15/16 in"}, {-0.0127f, "-1/2 in"}, {0.3f, "11 13/16 in"}};
    char out[GAR_TEXT_SIZE];
    for (const Case& c : cases) {
        GarFormatInches(out, c.metres);
        EXPECT_STREQ(out, c.text) << c.metres;
    }
}

// Positions are counted back from the last one, so the number of clicks is count - 1 - index, and
// each click is a quarter turn. Index 4 of 10 gives 5 clicks, which is 5/4 or 1-1/4 turns. The
// last position reads a bare "0" without a unit, and the plural of "turn" starts above one whole
// turn.
TEST(GarFormsTest, ClicksAndTurnsFromTheLastPosition)
{
    // This is a plain TEST without the fixture, so it starts the fake engine itself. InstallGui
    // supplies the word lookup that the language variants need for "click" and "turns".
    FakeEngineStart();
    InstallGui();
    struct Case {
        int index, count;
        const char* clicks;     // language words
        const char* clicksText; // the page's English
        const char* turns;
        const char* turnsText;
    };
    const Case cases[] = {
        {9, 10, "0", "0", "0", "0"},
        {8, 10, "1 click", "1 click", "1/4 turn", "1/4 turn"},
        {7, 10, "2 clicks", "2 clicks", "1/2 turn", "1/2 turn"},
        {6, 10, "3 clicks", "3 clicks", "3/4 turn", "3/4 turn"},
        {5, 10, "4 clicks", "4 clicks", "1 turn", "1 turn"},
        {4, 10, "5 clicks", "5 clicks", "1-1/4 turns", "1-1/4 turns"},
        {3, 10, "6 clicks", "6 clicks", "1-1/2 turns", "1-1/2 turns"},
        {2, 10, "7 clicks", "7 clicks", "1-3/4 turns", "1-3/4 turns"},
        {1, 10, "8 clicks", "8 clicks", "2 turns", "2 turns"},
        // No adjuster, or a position outside it (another rider's setup).
        {0, 0, "-", "-", "-", "-"},
        {10, 10, "-", "-", "-", "-"},
        {-1, 10, "-", "-", "-", "-"},
    };
    char out[GAR_TEXT_SIZE];
    for (const Case& c : cases) {
        GarFormatClicks(out, c.index, c.count);
        EXPECT_STREQ(out, c.clicks) << c.index;
        GarFormatClicksText(out, c.index, c.count);
        EXPECT_STREQ(out, c.clicksText) << c.index;
        GarFormatTurns(out, c.index, c.count);
        EXPECT_STREQ(out, c.turns) << c.index;
        GarFormatTurnsText(out, c.index, c.count);
        EXPECT_STREQ(out, c.turnsText) << c.index;
    }
    // Reached even when a row fails, since the EXPECT checks above don't leave the test.
    FakeEngineStop();
}

// Adds the steps the tab tests share to the loaded demo bike: opening a dialog for its handle, and
// building a comparison that differs from the working setup in every field.
class GarValuesTest : public GarageTest {
protected:
    int Open(const char* dialog)
    {
        int handle = 0;
        EngGuiDialogOpen(&handle, dialog);
        return handle;
    }
    // The comparison: every index of the working setup moved by one.
    void CompareWithAllMoved()
    {
        BikeSetup& c = gGarageCompare.setup;
        c = gGarageSetup.setup;
        // Treats the setup as a plain run of BIKE_SETUP_FIELDS 32-bit integers. A field of another
        // width, or one left out of that count, would break the walk below.
        int32_t* words = reinterpret_cast<int32_t*>(&c);
        // Moves down where it can, 5 to 4, and up only from zero or below, 0 to 1. So no index
        // that starts at zero or above turns negative, and each one is certain to differ.
        for (int i = 0; i < BIKE_SETUP_FIELDS; ++i)
            words[i] = words[i] > 0 ? words[i] - 1 : words[i] + 1;
        // The comparison texts stay empty while this is off, whatever the two setups hold.
        gGarageCompare.active = 1;
    }
};

// Every tab variant: each value control gets a text, each comparison control
// the comparison's where it differs and nothing where the setups agree.
TEST_F(GarValuesTest, EveryTabVariantFillsItsControls)
{
    // One row of the table: a dialog, the function that fills it and the controls that function
    // must reach.
    struct Tab {
        const char* dialog;
        int (*fill)(int);
        std::vector<const char*> values;   // each with a "COMP" control
        std::vector<const char*> readouts; // without one
    };
    // The names both general variants share; only the first one adds the fuel control.
    const std::vector<const char*> general = {"ID_FRONTCOMPOUND",           "ID_REARCOMPOUND",
                                              "ID_FRONTPRESSURE",           "ID_REARPRESSURE",
                                              "ID_FRONTBRAKEDISC",          "ID_FRONTBRAKEMASTERCYLINDER",
                                              "ID_REARBRAKEMASTERCYLINDER", "ID_REARBRAKEDISC",
                                              "ID_FRONTBRAKELEVERAGE"};
    std::vector<const char*> general1 = general;
    general1.push_back("ID_FUELFILLTO");
    const std::vector<const char*> suspension = {"ID_FRONTSPRINGLEFT", "ID_FRONTSPRINGRIGHT", "ID_FRONTCOMPRESSION",
                                                 "ID_FRONTREBOUND",    "ID_FRONTPRELOAD",     "ID_FRONTOIL",
                                                 "ID_REARSPRING",      "ID_REARREBOUND",      "ID_REARPRELOAD"};
    // The two suspension variants differ in the rear compression: one adjuster in the first,
    // separate slow and fast ones in the second.
    std::vector<const char*> suspension1 = suspension, suspension2 = suspension;
    suspension1.push_back("ID_REARCOMPRESSION");
    suspension2.push_back("ID_REARSLOWCOMPRESSION");
    suspension2.push_back("ID_REARFASTCOMPRESSION");
    const std::vector<const char*> drive = {"ID_PRIMARYRATIO", "ID_FRONTSPROCKET", "ID_REARSPROCKET"};
    // Only the third drivetrain variant adds the ramp angle and the pressure plate.
    std::vector<const char*> drive3 = drive;
    drive3.push_back("ID_RAMPSANGLE");
    drive3.push_back("ID_PRESSUREPLATE");
    // The first and last gear stand for the whole row. As readouts they are checked for having a
    // text, and their comparison controls are not looked at here.
    const std::vector<const char*> gearTexts = {"ID_GEAR1", "ID_GEAR6", "ID_MAXSPEED1", "ID_MAXSPEED6"};
    const std::vector<const char*> others = {"ID_RAKEANGLE",       "ID_OFFSET",         "ID_FORKOFFSET",
                                             "ID_FRONTRIDEHEIGHT", "ID_REARRIDEHEIGHT", "ID_SWINGARMPIVOT",
                                             "ID_SWINGARMLENGTH"};
    std::vector<const char*> others2 = others;
    others2.push_back("ID_STEERDAMPER");
    const std::vector<const char*> ecu = {"ID_TCS", "ID_ENGINEBRAKING", "ID_ANTIWHEELING", "ID_LAUNCHCONTROLRPM",
                                          "ID_LAUNCHCONTROLGEAR"};
    // The second drivetrain variant has a single top speed instead of one per gear, because its
    // bike has no gearbox to choose from.
    const Tab tabs[] = {
        {"idd_garage_general", GarFillGeneralValues, general1, {}},
        {"idd_garage_general2", GarFillGeneral2Values, general, {}},
        {"idd_garage_suspensions", GarFillSuspensionValues, suspension1, {"ID_FRONTSPRINGREADOUT"}},
        {"idd_garage_suspensions2", GarFillSuspension2Values, suspension2, {"ID_FRONTSPRINGREADOUT"}},
        {"idd_garage_drivetrain", GarFillDrivetrainValues, drive, gearTexts},
        {"idd_garage_drivetrain2", GarFillDrivetrain2Values, drive, {"ID_MAXSPEED"}},
        {"idd_garage_drivetrain3", GarFillDrivetrain3Values, drive3, gearTexts},
        {"idd_garage_others", GarFillGeometryValues, others, {"ID_RODLENGTH"}},
        {"idd_garage_others2", GarFillGeometry2Values, others2, {"ID_RODLENGTH"}},
        {"idd_garage_ecu", GarFillEcuValues, ecu, {}},
    };
    // The pull-downs hold the bike's names, as their tabs add them.
    const BikeSetupRanges& r = gGarageSetupRanges;
    for (const Tab& tab : tabs) {
        const int dialog = Open(tab.dialog);
        // Turns the first count rows of a fixed-width name table into strings, each read up to its
        // terminator.
        auto names = [](const char(*list)[BIKE_RANGES_NAME], int count) {
            return std::vector<std::string>(list, list + count);
        };
        // The lists are set on every dialog, whether it has such a control or not. Ctl makes a
        // missing one, and it does no harm because only the names in tab.values are checked. The
        // entries must be there before the fill, since selecting by text finds nothing in an empty
        // list.
        Ctl(tab.dialog, "ID_FRONTCOMPOUND").entries = names(r.frontCompoundNames, r.frontCompoundCount);
        Ctl(tab.dialog, "ID_REARCOMPOUND").entries = names(r.rearCompoundNames, r.rearCompoundCount);
        Ctl(tab.dialog, "ID_FRONTBRAKELEVERAGE").entries = names(r.frontLeverageNames, r.frontLeverageCount);
        Ctl(tab.dialog, "ID_FRONTBRAKEMASTERCYLINDER").entries =
            names(r.frontMasterCylinderNames, r.frontMasterCylinderCount);
        Ctl(tab.dialog, "ID_FRONTBRAKEDISC").entries = names(r.frontDiscNames, r.frontDiscCount);
        Ctl(tab.dialog, "ID_REARBRAKEMASTERCYLINDER").entries =
            names(r.rearMasterCylinderNames, r.rearMasterCylinderCount);
        Ctl(tab.dialog, "ID_REARBRAKEDISC").entries = names(r.rearDiscNames, r.rearDiscCount);
        // Not part of the ecu list above, so its selection is checked once, after the loop.
        Ctl(tab.dialog, "ID_ENGINEMAPPING").entries = {"Full (F)", "Rain (R)"};
        // The moved pass comes first and switches the comparison on. It stays on in the second
        // pass, which therefore tests equal setups and not a comparison that is off.
        for (bool moved : {true, false}) {
            if (moved)
                CompareWithAllMoved();
            else
                gGarageCompare.setup = gGarageSetup.setup;
            // With an old text in place, an empty result proves that the fill cleared the control;
            // one it skipped would still read "stale".
            for (const char* value : tab.values)
                Ctl(tab.dialog, std::string(value) + "COMP").text = "stale";
            // Fills from the globals, so it has to follow the changes to the comparison above.
            tab.fill(dialog);
            for (const char* value : tab.values) {
                // Ctl may add a control and move the whole vector, so this reference is finished
                // with before the next call, and the comparison's text below is copied.
                const Control& c = Ctl(tab.dialog, value);
                // Having entries is what marks a pull-down here. Such a control is checked for a
                // selection, the others for a text.
                if (c.entries.empty())
                    EXPECT_FALSE(c.text.empty()) << tab.dialog << " " << value;
                else
                    EXPECT_GE(c.selected, 0) << tab.dialog << " " << value;
                const std::string comp = Ctl(tab.dialog, std::string(value) + "COMP").text;
                // The front and rear pressures compare only on the same compound.
                const bool pressure = std::string(value).find("PRESSURE") != std::string::npos &&
                                      std::string(value) != "ID_PRESSUREPLATE";
                // Moving every index also moves the compounds, so the pressures have nothing to
                // compare in either pass. For the rest the text must be present when moved and
                // empty when equal.
                EXPECT_EQ(comp.empty(), !moved || pressure) << tab.dialog << " " << value << " \"" << comp << "\"";
            }
            for (const char* readout : tab.readouts)
                EXPECT_FALSE(Ctl(tab.dialog, readout).text.empty()) << tab.dialog << " " << readout;
        }
    }
    // The general tab refills the tyre sets of the setup's compound.
    EXPECT_EQ(Ctl("idd_garage_general", "ID_FRONTTYRESET").entries,
              (std::vector<std::string>{"Slick 1", "Slick 2", "Slick 3", "Slick 4"}));
    // The checks from here on read what the last fill of each dialog left behind.
    EXPECT_EQ(Selected(Ctl("idd_garage_general", "ID_FRONTTYRESET")), "Slick 1");
    EXPECT_EQ(Selected(Ctl("idd_garage_ecu", "ID_ENGINEMAPPING")), "Full (F)");
    EXPECT_EQ(Ctl("idd_garage_drivetrain", "ID_PRIMARYRATIO").text, "49/80");
    EXPECT_EQ(Ctl("idd_garage_drivetrain", "ID_FRONTSPROCKET").text, "16");
    EXPECT_EQ(Ctl("idd_garage_drivetrain", "ID_REARSPROCKET").text, "41");
    // Ratios show the tooth counts as they are listed, not reduced: 15/39 does not become 5/13,
    // nor 20/24 become 5/6.
    EXPECT_EQ(Ctl("idd_garage_drivetrain", "ID_GEAR1").text, "15/39");
    EXPECT_EQ(Ctl("idd_garage_drivetrain", "ID_GEAR6").text, "20/24");
}

// Each block changes only the ranges and indexes it needs, fills the tab again and reads the
// result. The changes stay in the globals, so later blocks run on top of the earlier ones.
TEST_F(GarValuesTest, ComparisonEdgeCases)
{
    const char* d = "idd_garage_others2";
    const int others = Open(d);
    BikeSetupRanges& r = gGarageSetupRanges;
    BikeSetup& w = gGarageSetup.setup;
    gGarageCompare.active = 1;
    // Starting from equal setups, only the fields a block changes can produce a comparison text.
    gGarageCompare.setup = w;

    // Without a rod the text is "-" and its comparison keeps what it had.
    gGarageCompare.setup.rodLength = w.rodLength + 1;
    Ctl(d, "ID_RODLENGTHCOMP").text = "kept";
    GarFillGeometry2Values(others);
    EXPECT_EQ(Ctl(d, "ID_RODLENGTH").text, "-");
    EXPECT_EQ(Ctl(d, "ID_RODLENGTHCOMP").text, "kept");
    r.rodBaseLength = 0.3f;
    // Index 5 gives 0.3 - 0.005 + 5 x 0.001 = 0.300 m, shown as 300 mm, and index 6 of the
    // comparison gives one step more, 301 mm.
    r.rodLength = SettingRange{-0.005f, 0.001f, 10, 5};
    w.rodLength = 5;
    gGarageCompare.setup.rodLength = 6;
    GarFillGeometry2Values(others);
    EXPECT_EQ(Ctl(d, "ID_RODLENGTH").text, "300 mm");
    EXPECT_EQ(Ctl(d, "ID_RODLENGTHCOMP").text, "301 mm");

    // Index 0 of the front ride height is the greatest height.
    r.frontRideHeightMinDist = 0.5f;
    // The height is counted down from the last index: 0.5 + (10 - 0) x 0.002 = 0.520 m for index
    // 0, and 0.5 + (10 - 10) x 0.002 = 0.500 m for index 10.
    r.frontRideHeight = SettingRange{0.0f, 0.002f, 10, 5};
    w.frontRideHeight = 0;
    gGarageCompare.setup.frontRideHeight = 10;
    GarFillGeometry2Values(others);
    EXPECT_EQ(Ctl(d, "ID_FRONTRIDEHEIGHT").text, "520 mm");
    EXPECT_EQ(Ctl(d, "ID_FRONTRIDEHEIGHTCOMP").text, "500 mm");

    // A bike without traction control shows "-", the comparison its index.
    const int ecu = Open("idd_garage_ecu");
    r.tcsCount = 0;
    w.tcs = 0;
    // Differs from the working index of 0, so a comparison text is due even though the bike has no
    // levels to look it up in.
    gGarageCompare.setup.tcs = 3;
    GarFillEcuValues(ecu);
    EXPECT_EQ(Ctl("idd_garage_ecu", "ID_TCS").text, "-");
    EXPECT_EQ(Ctl("idd_garage_ecu", "ID_TCSCOMP").text, "3");
    // Off, the comparison shows nothing.
    gGarageCompare.active = 0;
    GarFillEcuValues(ecu);
    EXPECT_EQ(Ctl("idd_garage_ecu", "ID_TCSCOMP").text, "");

    // A pressure compares on the same compound only.
    const int general = Open("idd_garage_general");
    gGarageCompare.active = 1;
    // Copied before the three changes below, which it would otherwise wipe out. It also brings in
    // the edits made to the working setup so far.
    gGarageCompare.setup = w;
    gGarageCompare.setup.frontPressure = w.frontPressure + 1;
    gGarageCompare.setup.rearPressure = w.rearPressure + 1;
    // One past the working compound does two things: it hides the rear pressure's comparison, and
    // it falls outside the bike's list for the check at the end.
    gGarageCompare.setup.rearCompound = w.rearCompound + 1;
    GarFillGeneralValues(general);
    EXPECT_NE(Ctl("idd_garage_general", "ID_FRONTPRESSURECOMP").text, "");
    EXPECT_EQ(Ctl("idd_garage_general", "ID_REARPRESSURECOMP").text, "");
    // The comparison's compound outside the bike's list reads "-".
    EXPECT_EQ(Ctl("idd_garage_general", "ID_REARCOMPOUNDCOMP").text, "-");
}

// Invalid positions, above or below a list, must read "-" instead of reaching outside the table,
// and a gear the bike lacks must hide its ratio, speed and comparison together.
TEST_F(GarValuesTest, FiveGearsHideTheSixthAndListsAreCheckedAgainstTheirCounts)
{
    const char* d = "idd_garage_drivetrain";
    const int dialog = Open(d);
    BikeSetupRanges& r = gGarageSetupRanges;
    r.gearCount = 5;
    // Gears are stored from zero, so element 1 is the second gear and shows in ID_GEAR2.
    gGarageSetup.setup.gearRatio[1] = 500; // a ratio beyond the list
    gGarageSetup.setup.rearSprocket = -2;
    GarFillDrivetrainValues(dialog);
    for (const char* name : {"ID_GEAR6", "ID_MAXSPEED6", "ID_GEAR6COMP"})
        EXPECT_TRUE(Ctl(d, name).hidden) << name;
    for (const char* name : {"ID_GEAR5", "ID_MAXSPEED5", "ID_GEAR5COMP"})
        EXPECT_FALSE(Ctl(d, name).hidden) << name;
    EXPECT_EQ(Ctl(d, "ID_GEAR2").text, "-");
    EXPECT_EQ(Ctl(d, "ID_REARSPROCKET").text, "-");
    // First gear's own ratio is still valid. Its speed reads "-" because the rear sprocket is not,
    // and without it there is no final drive to multiply by.
    EXPECT_EQ(Ctl(d, "ID_MAXSPEED1").text, "-");
}

// Road speed = limiter rev/s x primary x gear x final drive x 2 pi r, from
// the demo bike's files: limiter 14200 rpm, primary 49/80, gears 15/39,
// 17/34, 20/33, 20/29, 20/26 and 20/24, sprockets 16 and 41, rear tyre
// radius 0.320 m.
TEST_F(GarValuesTest, TopSpeedOfEachDemoGear)
{
    const double gears[6][2] = {{15, 39}, {17, 34}, {20, 33}, {20, 29}, {20, 26}, {20, 24}};
    // Comes to about 113.74 m/s, the speed without any gear ratio. The literals are doubles so
    // that no division drops its fraction.
    const double base = 14200.0 / 60.0 * 49.0 / 80.0 * 16.0 / 41.0 * 2.0 * 3.141592654 * 0.32;
    const char* d = "idd_garage_drivetrain3";
    const int dialog = Open(d);
    for (int units : {0, 1}) {
        // The fill reads this setting when it runs, so the same dialog can be filled again in the
        // other units.
        gProfileSettings.units = units;
        GarFillDrivetrain3Values(dialog);
        for (int g = 1; g <= 6; ++g) {
            // First gear gives 113.74 x 15/39 = 43.75 m/s, which is 157.48 km/h or 97.86 mph.
            const double v = base * gears[g - 1][0] / gears[g - 1][1];
            const double shown = units == 0 ? v * 3.6 : v * 2.23694;
            // Far enough from a whole number that single precision agrees.
            ASSERT_GT(std::fabs(shown - std::round(shown)), 0.01);
            char expected[32];
            // The cast cuts the fraction off as the speed form does, so 97.86 mph is expected as
            // 97.
            std::snprintf(expected, sizeof expected, units == 0 ? "[%d km/h]" : "[%d mph]", static_cast<int>(shown));
            EXPECT_EQ(Ctl(d, "ID_MAXSPEED" + std::to_string(g)).text, expected) << g;
        }
    }
    // The loop ends on units 1, so the dialog still holds miles per hour. The literal guards
    // against an error shared by the computed texts.
    EXPECT_EQ(Ctl(d, "ID_MAXSPEED1").text, "[97 mph]");
    // Back to metric before the next fill, whose expected text is in km/h.
    gProfileSettings.units = 0;
    EXPECT_EQ(Ctl(d, "ID_RAMPSANGLE").text.empty(), false);
    // Without a gearbox: the primary and the final drive only.
    const int two = Open("idd_garage_drivetrain2");
    GarFillDrivetrain2Values(two);
    char expected[32];
    // The base speed alone, 113.74 x 3.6 = 409.46, so 409 km/h.
    std::snprintf(expected, sizeof expected, "[%d km/h]", static_cast<int>(base * 3.6));
    EXPECT_EQ(Ctl("idd_garage_drivetrain2", "ID_MAXSPEED").text, expected);
}

// GarRefreshValues gets no arguments: it finds the dialogs in gGarageDialogs and has to choose the
// fill that suits the bike. The controls checked are mostly ones that only a single variant has,
// so a text in them shows which fill ran.
TEST_F(GarValuesTest, RefreshFillsTheVariantsTheBikeHas)
{
    GarageDialogs& d = gGarageDialogs;
    // The handles must be stored before the refresh, which has no other way to reach these
    // dialogs.
    d.general = Open("idd_garage_general");
    d.suspensions = Open("idd_garage_suspensions2");
    d.drivetrain = Open("idd_garage_drivetrain3");
    d.others = Open("idd_garage_others2");
    d.ecu = Open("idd_garage_ecu");
    GarRefreshValues();
    // The demo bike: fuel, a separate fast compression, the slipper, a
    // steering damper and electronics.
    for (const auto& [dialog, control] : {std::pair<const char*, const char*>{"idd_garage_general", "ID_FUELFILLTO"},
                                          {"idd_garage_suspensions2", "ID_REARFASTCOMPRESSION"},
                                          {"idd_garage_drivetrain3", "ID_PRESSUREPLATE"},
                                          {"idd_garage_others2", "ID_STEERDAMPER"},
                                          {"idd_garage_ecu", "ID_LAUNCHCONTROLRPM"}})
        EXPECT_TRUE(Ctl(dialog, control).textSet) << dialog << " " << control;
    // Belongs to the variant with a single rear compression. Ctl makes the control if nothing
    // asked for it, with textSet still false, so the check holds only if no fill wrote to it.
    EXPECT_FALSE(Ctl("idd_garage_suspensions2", "ID_REARCOMPRESSION").textSet);
}

} // namespace
