// The setting tabs and the gear graph on scripted ranges, so that every
// variant opens whatever equipment the demo bike has: every spin at both
// bounds (ranges bound by their count, lists and positions by the number
// less one, some controls reversed), the gear order rule over gaps, the
// launch gear, a compound change, the readouts and the graph's draw list.
#include "tests/game/menus/garage_screen_fixture.h"

using namespace garage_test;

namespace {

// The equipment a scripted bike has.
struct Kit {
    // gearCount is a number of gears, and 0 means a bike without a gearbox. The other fields act
    // as yes or no.
    int electric, fastCompression, gearCount, slipper, steerDamper, ecu, limiter;
};
// ScriptedRanges receives only the engine call, so the kit reaches it through this variable. It
// has to be set before Enter, which is why the tests go through EnterWith.
Kit sKit;

// A position p stands for min + step * p, so position 1 of the front spring is 8000 + 500 = 8500.
SettingRange Range(float min, float step, int count, int defaultPos)
{
    return {min, step, count, defaultPos};
}

// Scripted ranges: distinct counts so that a wrong bound shows; the rear
// pressure range and wheel radius follow the rear compound.
void Script(const BikeSetup* setup, BikeSetupRanges* r)
{
    *r = BikeSetupRanges{};
    // The rake has a number of positions instead of a SettingRange. Five positions give 0 to 4, so
    // its spin stops at 4, while a SettingRange of count 5 stops at 5.
    r->rakeMin = 22.0f;
    r->rakeStep = 0.5f;
    r->rakePositions = 5;
    r->steerOffset = Range(0.02f, 0.002f, 6, 2);
    r->forkOffset = Range(0.0f, 0.002f, 7, 3);
    r->swingarmPivotPositions = 4;
    r->swingarmLengthPositions = 3;
    r->electric = sKit.electric;
    r->batteryCapacity = 20.0f;
    r->fuel = Range(2.0f, 0.5f, 30, 10);
    r->slipper = sKit.slipper;
    r->rampsAngle = Range(30.0f, 5.0f, 4, 1);
    r->pressurePlate = Range(0.001f, 0.0005f, 5, 2);
    r->primaryRatioCount = 3;
    r->primaryRatios[0] = {60, 37};
    r->primaryRatios[1] = {62, 37};
    r->primaryRatios[2] = {64, 37};
    r->gearRatioCount = 10;
    // The ratios rise with the position, from 10/30 at 0 to 28/30 at 9. A higher gear therefore
    // needs a higher position.
    for (int i = 0; i < 10; ++i)
        r->gearRatios[i] = {10 + 2 * i, 30};
    r->frontSprocketCount = 4;
    r->rearSprocketCount = 6;
    // The loop fills six front sprockets too, but the count of 4 makes position 3 the last one a
    // spin may reach.
    for (int i = 0; i < 6; ++i) {
        r->frontSprockets[i] = 14 + i;
        r->rearSprockets[i] = 38 + i;
    }
    r->frontSpring = Range(8000.0f, 500.0f, 12, 6);
    r->frontCompressionCount = 20;
    r->frontReboundCount = 18;
    r->frontPreload = Range(0.0f, 0.001f, 15, 5);
    r->frontRideHeight = Range(0.0f, 0.001f, 16, 8);
    r->frontRideHeightMinDist = 0.05f;
    r->frontOilLevel = Range(0.08f, 0.005f, 9, 4);
    r->rearSpring = Range(80000.0f, 5000.0f, 11, 5);
    r->rearCompressionCount = 22;
    // A count of 0 is how the ranges say that a piece of equipment is absent. The steering damper
    // and the electronics below do the same.
    r->rearFastCompressionCount = sKit.fastCompression ? 12 : 0;
    r->rearReboundCount = 24;
    r->rearPreload = Range(0.0f, 0.001f, 13, 6);
    r->rearRideHeight = Range(0.0f, 0.001f, 14, 7);
    r->rodLength = Range(0.0f, 0.001f, 8, 4);
    r->rodBaseLength = 0.2f;
    r->frontCompoundCount = 1;
    StrCopy(r->frontCompoundNames[0], BIKE_RANGES_NAME, "medium");
    r->rearCompoundCount = 2;
    StrCopy(r->rearCompoundNames[0], BIKE_RANGES_NAME, "soft");
    StrCopy(r->rearCompoundNames[1], BIKE_RANGES_NAME, "hard");
    r->frontTyreSetCount = 1;
    StrCopy(r->frontTyreSetNames[0], BIKE_RANGES_NAME, "F1");
    r->rearTyreSetCount = 4;
    const char* sets[] = {"S1", "H1", "S2", "H2"};
    // Compounds alternate, so the soft sets sit at positions 0 and 2 and the hard ones at 1 and 3.
    // A position in the filtered pull-down then differs from the position in the whole list.
    for (int i = 0; i < 4; ++i) {
        StrCopy(r->rearTyreSetNames[i], BIKE_RANGES_NAME, sets[i]);
        r->rearTyreSetCompounds[i] = i % 2;
    }
    // A null setup counts as soft.
    const bool hard = setup && setup->rearCompound == 1;
    r->frontPressure = Range(150.0f, 5.0f, 10, 4);
    // Both the counts (10 and 8) and the default positions (7 and 2) differ, so a test can tell
    // whether the ranges were fetched again after a compound change.
    r->rearPressure = hard ? Range(170.0f, 5.0f, 10, 7) : Range(160.0f, 5.0f, 8, 2);
    // The radius feeds the top speeds and the gear graph: 0.33 against 0.31 makes the same gearing
    // about 6 percent faster.
    r->rearWheelRadius = hard ? 0.33f : 0.31f;
    r->frontLeverageCount = 2;
    r->frontMasterCylinderCount = 2;
    r->frontDiscCount = 3;
    r->rearMasterCylinderCount = 2;
    r->rearDiscCount = 2;
    StrCopy(r->frontDiscNames[0], BIKE_RANGES_NAME, "320 mm");
    StrCopy(r->frontDiscNames[1], BIKE_RANGES_NAME, "330 mm");
    StrCopy(r->frontDiscNames[2], BIKE_RANGES_NAME, "340 mm");
    r->steerDamperCount = sKit.steerDamper ? 10 : 0;
    r->engineMapCount = sKit.ecu ? 3 : 1;
    for (int i = 0; i < 3; ++i) {
        // The long and the short name end up in one pull-down entry, such as "map 2 (M2)". The
        // short name has room for two characters and the terminator.
        StrPrintfC(r->engineMapNames[i], BIKE_RANGES_NAME, "map %d", i);
        StrPrintfC(r->engineMapShortNames[i], 3, "M%d", i);
    }
    r->gearCount = sKit.gearCount;
    // With a limiter the gear graph ends at limiterRevs[0], without one at maxRevs. Both are in
    // revolutions per second.
    r->limiterCount = sKit.limiter ? 1 : 0;
    r->limiterRevs[0] = 150.0f;
    r->maxRevs = 200.0f;
    r->ecuValid = sKit.ecu;
    r->tcsCount = sKit.ecu ? 8 : 0;
    r->engineBrakingCount = sKit.ecu ? 4 : 0;
    r->antiWheelingCount = sKit.ecu ? 5 : 0;
    r->launchRpm = sKit.ecu ? Range(6000.0f, 500.0f, 9, 3) : Range(0, 0, 0, 0);
}

// Answers the engine's range call from the setup passed in slot 1 and writes to slot 2. The ranges
// are built anew on each call, so they follow the compound that setup holds.
int ScriptedRanges(const FakeCall* c)
{
    Script(static_cast<const BikeSetup*>(c->slots[1].p),
           static_cast<BikeSetupRanges*>(const_cast<void*>(c->slots[2].p)));
    return 0;
}

// Tests that enter the garage on a scripted bike. They change gGarageSetup directly or through the
// controls, then look at the setup and at the texts of the fake screen.
class GarTabsTest : public GarageScreenTest {
protected:
    // The handler must be in place before a test enters, because the choice of dialog variants
    // depends on the ranges.
    void SetUp() override
    {
        GarageScreenTest::SetUp();
        FakeEngineSetHandler(EC_BIKE_GET_SETUP_RANGES, ScriptedRanges);
        // Nothing of the demo bike's own setup is used: a setup in range.
        gLocalSetup.setup = BikeSetup{};
        // All other settings start at 0, but the launch gear has a lower limit of 2.
        gLocalSetup.setup.launchControlDisableGear = 2;
    }
    // Enters on a bike with this equipment. It can be called again within a test once the screen
    // has been left.
    void EnterWith(const Kit& kit)
    {
        sKit = kit;
        // Gear g takes position g, so the gears start in strictly rising order as the gear rule
        // demands. They are written on each entry because the gear count may differ from the kit
        // before.
        for (int g = 0; g < BIKE_SETUP_GEARS; ++g)
            gLocalSetup.setup.gearRatio[g] = g < kit.gearCount ? g : 0;
        Enter();
    }
};

// One spin control: the dialog variant that holds it, the setting it moves and the limits of that
// setting.
struct SpinCase {
    const char* dialog;
    const char* control;
    // A pointer to member, so that one loop can read and write whichever setting the case names.
    int32_t BikeSetup::*field;
    // The highest value the spin reaches; the lowest is 0 throughout. The front spring with a
    // count of 12 reaches 12, the 20 compression clicks reach 19.
    int bound;
    // True where the direction 1 lowers the stored value and 0 raises it.
    bool reversed;
};

// The bounds of the scripted ranges as the step rules make them.
const SpinCase kSpins[] = {
    {"idd_garage_general", "ID_FUELFILLTO", &BikeSetup::fuel, 30, false},
    {"idd_garage_general", "ID_FRONTPRESSURE", &BikeSetup::frontPressure, 10, false},
    {"idd_garage_general2", "ID_REARPRESSURE", &BikeSetup::rearPressure, 8, false},
    {"idd_garage_suspensions", "ID_FRONTSPRINGLEFT", &BikeSetup::frontSpringLeft, 12, false},
    {"idd_garage_suspensions", "ID_FRONTSPRINGRIGHT", &BikeSetup::frontSpringRight, 12, false},
    {"idd_garage_suspensions", "ID_FRONTCOMPRESSION", &BikeSetup::frontCompression, 19, true},
    {"idd_garage_suspensions", "ID_FRONTREBOUND", &BikeSetup::frontRebound, 17, true},
    {"idd_garage_suspensions", "ID_FRONTPRELOAD", &BikeSetup::frontPreload, 15, false},
    {"idd_garage_suspensions", "ID_FRONTOIL", &BikeSetup::frontOil, 9, false},
    {"idd_garage_suspensions", "ID_REARSPRING", &BikeSetup::rearSpring, 11, false},
    {"idd_garage_suspensions", "ID_REARCOMPRESSION", &BikeSetup::rearCompression, 21, true},
    {"idd_garage_suspensions2", "ID_REARSLOWCOMPRESSION", &BikeSetup::rearCompression, 21, true},
    {"idd_garage_suspensions2", "ID_REARFASTCOMPRESSION", &BikeSetup::rearFastCompression, 11, true},
    {"idd_garage_suspensions", "ID_REARREBOUND", &BikeSetup::rearRebound, 23, true},
    {"idd_garage_suspensions", "ID_REARPRELOAD", &BikeSetup::rearPreload, 13, false},
    {"idd_garage_drivetrain", "ID_PRIMARYRATIO", &BikeSetup::primaryRatio, 2, false},
    {"idd_garage_drivetrain2", "ID_FRONTSPROCKET", &BikeSetup::frontSprocket, 3, false},
    {"idd_garage_drivetrain", "ID_REARSPROCKET", &BikeSetup::rearSprocket, 5, false},
    {"idd_garage_drivetrain3", "ID_RAMPSANGLE", &BikeSetup::clutchRampsAngle, 4, false},
    {"idd_garage_drivetrain3", "ID_PRESSUREPLATE", &BikeSetup::clutchPressurePlate, 5, false},
    {"idd_garage_others", "ID_RAKEANGLE", &BikeSetup::rakeAngle, 4, false},
    {"idd_garage_others", "ID_OFFSET", &BikeSetup::steerOffset, 6, false},
    {"idd_garage_others", "ID_FORKOFFSET", &BikeSetup::forkOffset, 7, false},
    {"idd_garage_others", "ID_FRONTRIDEHEIGHT", &BikeSetup::frontRideHeight, 16, true},
    {"idd_garage_others", "ID_REARRIDEHEIGHT", &BikeSetup::rearRideHeight, 14, false},
    {"idd_garage_others", "ID_SWINGARMPIVOT", &BikeSetup::swingarmPivot, 3, false},
    {"idd_garage_others", "ID_SWINGARMLENGTH", &BikeSetup::swingarmLength, 2, false},
    {"idd_garage_others", "ID_RODLENGTH", &BikeSetup::rodLength, 8, false},
    {"idd_garage_others2", "ID_STEERDAMPER", &BikeSetup::steerDamper, 9, true},
    {"idd_garage_ecu", "ID_TCS", &BikeSetup::tcs, 8, false},
    {"idd_garage_ecu", "ID_ENGINEBRAKING", &BikeSetup::engineBraking, 4, false},
    {"idd_garage_ecu", "ID_ANTIWHEELING", &BikeSetup::antiWheeling, 5, false},
    {"idd_garage_ecu", "ID_LAUNCHCONTROLRPM", &BikeSetup::launchControlRpm, 9, false},
};

// The kit that opens a variant.
Kit KitFor(const std::string& dialog)
{
    // Six gears and nothing else, which opens the plain variants. Each test below changes the one
    // field its variant depends on.
    Kit k{0, 0, 6, 0, 0, 0, 0};
    if (dialog == "idd_garage_general2")
        k.electric = 1;
    if (dialog == "idd_garage_suspensions2")
        k.fastCompression = 1;
    if (dialog == "idd_garage_drivetrain2")
        k.gearCount = 0;
    if (dialog == "idd_garage_drivetrain3")
        k.slipper = 1;
    if (dialog == "idd_garage_others2")
        k.steerDamper = 1;
    if (dialog == "idd_garage_ecu")
        k.ecu = 1;
    return k;
}

// Each case enters afresh with the kit for its dialog, puts the setting on a limit and spins it
// outwards, where it must stay, and inwards, where it must move by one.
TEST_F(GarTabsTest, EverySpinStopsAtItsBoundsInBothDirections)
{
    for (const SpinCase& c : kSpins) {
        SCOPED_TRACE(c.control);
        EnterWith(KitFor(c.dialog));
        ASSERT_NE(Dialog(c.dialog), 0);
        // up is the direction that raises the stored value, whichever way the control runs.
        const int up = c.reversed ? 0 : 1, down = 1 - up;
        // A reference into the working copy: the assignments below place the value without a spin,
        // and the checks see what the dialog made of it.
        int32_t& v = gGarageSetup.setup.*c.field;
        v = c.bound;
        // A spin at its limit still counts as handled and returns 1. A return of 0 means the
        // dialog has no such control.
        EXPECT_EQ(SpinTo(c.dialog, c.control, up), 1);
        EXPECT_EQ(v, c.bound);
        SpinTo(c.dialog, c.control, down);
        EXPECT_EQ(v, c.bound - 1);
        v = 0;
        SpinTo(c.dialog, c.control, down);
        EXPECT_EQ(v, 0);
        SpinTo(c.dialog, c.control, up);
        EXPECT_EQ(v, 1);
        // Leaving and emptying the message queue closes this kit's dialogs, so the next case opens
        // the variants of its own kit.
        GarSetupScreenLeave();
        Pump();
    }
}

// An electric bike with no gearbox and no fast compression. The result 0 shows that the spin was
// not taken, and the settings stay at 0.
TEST_F(GarTabsTest, VariantsLackTheControlsTheirBikeLacks)
{
    EnterWith({1, 0, 0, 0, 0, 0, 0});
    // No fuel on an electric bike, no gears without a gearbox.
    EXPECT_EQ(SpinTo("idd_garage_general2", "ID_FUELFILLTO", 1), 0);
    EXPECT_EQ(SpinTo("idd_garage_drivetrain2", "ID_GEAR1", 1), 0);
    EXPECT_EQ(SpinTo("idd_garage_suspensions", "ID_REARFASTCOMPRESSION", 1), 0);
    EXPECT_EQ(gGarageSetup.setup.fuel, 0);
    EXPECT_EQ(gGarageSetup.setup.rearFastCompression, 0);
    // Without gears there is still one top speed to show, under a name without a gear number.
    EXPECT_FALSE(Ctl("idd_garage_drivetrain2", "ID_MAXSPEED").text.empty());
}

TEST_F(GarTabsTest, GearsStayInOrderOverGapsInTheirRatios)
{
    EnterWith({0, 0, 3, 0, 0, 0, 0});
    int32_t* g = gGarageSetup.setup.gearRatio;
    // Positions in the ratio list: one free place between the second and the third gear, none
    // between the first and the second.
    g[0] = 3, g[1] = 4, g[2] = 6;
    const char* dt = "idd_garage_drivetrain";
    // Position 4 belongs to the second gear, so the first gear cannot move up.
    SpinTo(dt, "ID_GEAR1", 1);
    EXPECT_EQ(g[0], 3);
    // Position 5 is free, so this step succeeds. The next one would land on the third gear's 6 and
    // is refused.
    SpinTo(dt, "ID_GEAR2", 1);
    EXPECT_EQ(g[1], 5);
    SpinTo(dt, "ID_GEAR2", 1);
    EXPECT_EQ(g[1], 5);
    // The rule holds downwards too: 5 is now taken by the second gear.
    SpinTo(dt, "ID_GEAR3", 0);
    EXPECT_EQ(g[2], 6);
    // Three steps go from 6 to 9, the last of the ten ratios; the other two change nothing.
    for (int i = 0; i < 5; ++i)
        SpinTo(dt, "ID_GEAR3", 1);
    EXPECT_EQ(g[2], 9);
    for (int i = 0; i < 5; ++i)
        SpinTo(dt, "ID_GEAR1", 0);
    EXPECT_EQ(g[0], 0);
    EXPECT_EQ(Ctl(dt, "ID_GEAR1").text, "10/30");
    EXPECT_TRUE(Ctl(dt, "ID_GEAR4").hidden);
    // The step rule alone, at the list's ends.
    int32_t one[] = {0};
    // With a single ratio there is nothing to step to, with two there is. Gear 5 lies outside an
    // array of one gear and yields 0.
    EXPECT_EQ(GarStepGear(one, 1, 1, 0, 1), 0);
    EXPECT_EQ(GarStepGear(one, 1, 2, 0, 1), 1);
    EXPECT_EQ(GarStepGear(one, 1, 2, 5, 1), 0);
}

TEST_F(GarTabsTest, TheLaunchGearStaysBetweenTwoAndOneBelowTheGearCount)
{
    // Six gears and electronics, so the launch gear may run from 2 to 5.
    EnterWith({0, 0, 6, 0, 0, 1, 0});
    int32_t& gear = gGarageSetup.setup.launchControlDisableGear;
    gear = 2;
    SpinTo("idd_garage_ecu", "ID_LAUNCHCONTROLGEAR", 0);
    EXPECT_EQ(gear, 2);
    // Three steps reach 5 and three more must leave it there.
    for (int i = 0; i < 6; ++i)
        SpinTo("idd_garage_ecu", "ID_LAUNCHCONTROLGEAR", 1);
    EXPECT_EQ(gear, 5);
    // The text shows the stored number itself, as this setting holds a gear and not a position
    // counted from 0.
    EXPECT_EQ(Ctl("idd_garage_ecu", "ID_LAUNCHCONTROLGEAR").text, "5");
    Pick("idd_garage_ecu", "ID_ENGINEMAPPING", "map 2 (M2)");
    EXPECT_EQ(gGarageSetup.setup.engineMap, 2);
}

TEST_F(GarTabsTest, ARearCompoundChangeTakesItsSetPressureAndTopSpeeds)
{
    EnterWith({0, 0, 6, 0, 0, 0, 0});
    BikeSetup& s = gGarageSetup.setup;
    // Position 1 is the default of neither compound, so the 7 expected below can only come from
    // the hard compound's range.
    s.rearPressure = 1;
    s.rearTyreSet = 0;
    const std::string before = Ctl("idd_garage_drivetrain", "ID_MAXSPEED6").text;
    Pick("idd_garage_general", "ID_REARCOMPOUND", "hard");
    EXPECT_EQ(s.rearCompound, 1);
    // H1 is the first set in the whole list with the hard compound, at position 1.
    EXPECT_EQ(s.rearTyreSet, 1);
    EXPECT_EQ(s.rearPressure, 7);
    EXPECT_EQ(gGarageSetupRanges.rearPressure.count, 10);
    // The pull-down offers only the sets of the chosen compound.
    EXPECT_EQ(Ctl("idd_garage_general", "ID_REARTYRESET").entries, (std::vector<std::string>{"H1", "H2"}));
    EXPECT_EQ(Selected(Ctl("idd_garage_general", "ID_REARTYRESET")), "H1");
    EXPECT_NE(Ctl("idd_garage_drivetrain", "ID_MAXSPEED6").text, before);
    // A set by name over the whole list; an unknown name changes nothing.
    Pick("idd_garage_general", "ID_REARTYRESET", "H2");
    // H2 is the second entry of the pull-down but position 3 of the whole list, and the setup
    // stores the latter.
    EXPECT_EQ(s.rearTyreSet, 3);
    // The entry is added to the fake control only, so it can be picked although the ranges have no
    // disc of that name.
    Ctl("idd_garage_general", "ID_FRONTBRAKEDISC").entries.push_back("999 mm");
    Pick("idd_garage_general", "ID_FRONTBRAKEDISC", "340 mm");
    Pick("idd_garage_general", "ID_FRONTBRAKEDISC", "999 mm");
    EXPECT_EQ(s.frontDisc, 2);
}

TEST_F(GarTabsTest, SpringReadoutSagsLoadsAndTheRiderCheckbox)
{
    EnterWith({0, 0, 6, 0, 0, 0, 0});
    gGarageSetup.setup.frontSpringLeft = 0;
    gGarageSetup.setup.frontSpringRight = 0;
    SpinTo("idd_garage_suspensions", "ID_FRONTSPRINGLEFT", 1);
    // The two springs are separate settings; a spin of the left one leaves the right one alone.
    EXPECT_EQ(gGarageSetup.setup.frontSpringRight, 0);
    // The readout is the mean of both legs: left 8500 and right 8000 give 8250 N/m, shown as 8.25
    // N/mm.
    EXPECT_EQ(Ctl("idd_garage_suspensions", "ID_FRONTSPRINGREADOUT").text, "8.25 N/mm");

    gGarageTelemetry = BikeTelemetry{};
    gGarageTelemetry.frontTravel = 0.0305f;
    gGarageTelemetry.rearTravel = 0.0127f;
    gGarageTelemetry.wheels[0].load = 1000.0f;
    gGarageTelemetry.wheels[1].load = 2000.0f;
    gGarageTelemetry.frontLoadPercent = 33.3f;
    Send("idd_garage_others", GUI_MSG_DRAW);
    // 0.0305 m is 30.5 mm and is rounded up to 31.
    EXPECT_EQ(Ctl("idd_garage_others", "ID_FRONTSAG").text, "31 mm");
    // The load is in newtons: 1000 divided by about 9.81 is 101.9, and the fraction is cut off,
    // not rounded. Likewise 2000 gives 203.
    EXPECT_EQ(Ctl("idd_garage_others", "ID_FRONTLOADREADOUT").text, "101 kg (33.3%)");
    EXPECT_EQ(Ctl("idd_garage_others", "ID_REARLOADREADOUT").text, "203 kg");
    gProfileSettings.units = 1;
    Send("idd_garage_suspensions", GUI_MSG_DRAW);
    // 0.0127 m is 12.7 mm, exactly half an inch. The imperial text is written as a fraction.
    EXPECT_EQ(Ctl("idd_garage_suspensions", "ID_REARSAG").text, "1/2 in");

    gGarageTestMode = 1;
    Send("idd_garage_suspensions", GUI_MSG_ACTIVATE);
    // The box is the inverse of the test mode: mode 1 is without a rider, so the box is clear.
    EXPECT_EQ(TheScreen().state[HandleOf("idd_garage_suspensions", "ID_RIDER")], 0);
    Send("idd_garage_suspensions", GUI_MSG_CHECKBOX, 0, "ID_RIDER");
    EXPECT_EQ(gGarageTestMode, 0);
    // Both tabs show the same shared mode, and the other tab picks up the change when it is
    // activated.
    Send("idd_garage_others", GUI_MSG_ACTIVATE);
    EXPECT_EQ(TheScreen().state[HandleOf("idd_garage_others", "ID_RIDER")], 1);
    // Changing the rider also respawns the held bike, and this call carries 0, the value of the
    // new mode.
    EXPECT_EQ(FakeEngineLastCall(EC_BIKE_RESPAWN_HELD)->slots[5].i, 0);
}

// ---- Gear graph ----

std::vector<DrawOp> Graph()
{
    // The fake screen collects draw calls until it is cleared. The result is a copy, so a later
    // drawing leaves it unchanged.
    TheScreen().draws.clear();
    GarDrawGearGraph();
    return TheScreen().draws;
}

// The texts in the order they were drawn: five engine speeds, then five road speeds.
std::vector<std::string> Labels(const std::vector<DrawOp>& d)
{
    std::vector<std::string> out;
    for (const DrawOp& op : d)
        if (op.kind == EC_FNT_DRAW_TEXT_JUSTIFIED)
            out.push_back(op.text);
    return out;
}

// Counts the quadrilaterals, which are the grid lines and curves. The frame's filled rectangle is
// another kind and is not included.
size_t Polys(const std::vector<DrawOp>& d)
{
    return static_cast<size_t>(
        std::count_if(d.begin(), d.end(), [](const DrawOp& op) { return op.kind == EC_DRW_POLY; }));
}

TEST_F(GarTabsTest, TheGraphLineIsAQuadrilateralWithCornersInOrder)
{
    TheScreen().draws.clear();
    // A line of no length, or of 0.00005 as in the next call, returns 1 and draws nothing.
    EXPECT_EQ(GarDrawGraphLine(100, 200, 100, 200, 2, 7), 1);
    EXPECT_EQ(GarDrawGraphLine(100, 200, 100.00005f, 200, 2, 7), 1);
    EXPECT_TRUE(TheScreen().draws.empty());
    EXPECT_EQ(GarDrawGraphLine(100, 200, 300, 200, 4, 7), 0);
    ASSERT_EQ(TheScreen().draws.size(), 1u);
    const std::vector<float>& v = TheScreen().draws[0].v;
    // The width of 4 is split into 2 on each side of the line. The first two corners lie at the
    // start and the last two at the end, an order the curve checks further down rely on.
    const float want[4][2] = {{100, 198}, {100, 202}, {300, 202}, {300, 198}};
    for (int k = 0; k < 4; ++k) {
        // Each corner takes three floats: x as a share of 1600, y as a share of 900, and a depth
        // of 0.
        EXPECT_FLOAT_EQ(v[3 * k], want[k][0] / 1600.0f) << k;
        EXPECT_FLOAT_EQ(v[3 * k + 1], want[k][1] / 900.0f) << k;
        EXPECT_EQ(v[3 * k + 2], 0.0f);
    }
}

TEST_F(GarTabsTest, TheGraphsDrawList)
{
    EnterWith({0, 0, 3, 0, 0, 0, 0});
    BikeSetup& s = gGarageSetup.setup;
    s.gearRatio[0] = 0, s.gearRatio[1] = 3, s.gearRatio[2] = 6; // 10/30, 16/30, 22/30
    s.primaryRatio = 0, s.frontSprocket = 0, s.rearSprocket = 0;
    // In single precision, as the graph multiplies.
    const float c = static_cast<float>(static_cast<double>(0.31f * 2.0f) * 3.141592654);
    // The top speed in m/s of the last gear, 22/30, about 170.7 here. The labels are cut to whole
    // numbers, so a small rounding difference could change one.
    const float top = 200.0f * (60.0f / 37.0f) * (22.0f / 30.0f) * (14.0f / 38.0f) * c;

    struct Units {
        int units;
        double factor;
    };
    // Settings 0 and 3 give km/h, 1 and 2 give mph. In km/h the top is about 614.4, so the labels
    // read 122, 245, 368, 491 and 614.
    for (const Units& u : {Units{0, 3.6}, Units{1, 2.23694}, Units{2, 2.23694}, Units{3, 3.6}}) {
        gProfileSettings.units = u.units;
        const std::vector<DrawOp> d = Graph();
        ASSERT_EQ(d.front().kind, EC_DRW_RECT_FILLED);
        // 18 grid lines, then per gear its line and (after the first) its drop.
        EXPECT_EQ(Polys(d), 18u + 5u);
        // 200 revolutions per second are 12000 per minute, split into five steps of 2400.
        std::vector<std::string> want = {"2400", "4800", "7200", "9600", "12000"};
        for (int k = 1; k <= 5; ++k)
            want.push_back(std::to_string(static_cast<int>(k * static_cast<double>(top) * u.factor / 5.0)));
        EXPECT_EQ(Labels(d), want) << u.units;
    }
    // The first gear rises from the origin to the top of the frame.
    gProfileSettings.units = 0;
    const std::vector<DrawOp> d = Graph();
    // One rectangle, 18 grid lines and 10 labels come before the curves, so the first gear's line
    // has index 29.
    const DrawOp& first = d[1 + 18 + 10];
    // The mean of two corners is the middle of the line's end. Lines are drawn from their top
    // down, so the end corners lie at the origin (820, 540).
    EXPECT_NEAR((first.v[6] + first.v[9]) / 2 * 1600, 820.0f, 0.01f);
    EXPECT_NEAR((first.v[7] + first.v[10]) / 2 * 900, 540.0f, 0.01f);
    // The frame is 200 wide and its full width is the last gear's top speed. The first gear has
    // 10/30 against 22/30, so it tops out at 10/22 of the width, about 910.9.
    EXPECT_NEAR((first.v[0] + first.v[3]) / 2 * 1600, 820.0f + 200.0f * 10 / 22, 0.01f);
    // The last gear ends at the top right corner.
    const DrawOp& last = d.back();
    // The start corners this time, as the top of the line comes first.
    EXPECT_NEAR((last.v[0] + last.v[3]) / 2 * 1600, 1020.0f, 0.01f);
    EXPECT_NEAR((last.v[1] + last.v[4]) / 2 * 900, 390.0f, 0.01f);
}

TEST_F(GarTabsTest, TheGraphOnALimiterBikeAndWithAZeroRatio)
{
    EnterWith({0, 0, 2, 0, 0, 0, 1});
    std::vector<std::string> labels = Labels(Graph());
    // The labels do not depend on the number of gears: five for each axis.
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels[4], "9000"); // the limiter's 150 rev/s, not the 200 of the engine
    // Two gears make two lines and one drop between them.
    EXPECT_EQ(Polys(Graph()), 18u + 3u);
    // A zero ratio or sprocket leaves the frame and labels, no curves.
    gGarageSetupRanges.gearRatios[gGarageSetup.setup.gearRatio[1]] = {0, 30};
    EXPECT_EQ(Polys(Graph()), 18u);
    EXPECT_EQ(Labels(Graph()).size(), 10u);
    // This time the second number of the pair is zero, the one the ratio is divided by.
    gGarageSetupRanges.gearRatios[gGarageSetup.setup.gearRatio[1]] = {12, 0};
    EXPECT_EQ(Polys(Graph()), 18u);
    gGarageSetupRanges.maxRevs = 0.0f;
    gGarageSetupRanges.limiterCount = 0;
    EXPECT_EQ(Polys(Graph()), 18u);
    // The drivetrain tab draws it over its item.
    TheScreen().draws.clear();
    Send("idd_garage_drivetrain", GUI_MSG_ITEM_DRAWN, 0, "ID_GRAPH");
    EXPECT_FALSE(TheScreen().draws.empty());
}

// The axis numbers stand outside the light frame, on the page's panel
// (24, 18, 14 in the shipped kit): they must stand out from it.
TEST_F(GarTabsTest, TheGraphsNumbersReadOnTheDarkPanel)
{
    EnterWith({0, 0, 3, 0, 0, 0, 0});
    // The usual brightness weights for red, green and blue on a colour stored as 0xAARRGGBB. The
    // panel comes to about 19.3, so a label needs more than about 139.3.
    auto luma = [](unsigned c) { return 0.299 * ((c >> 16) & 0xFF) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF); };
    const double panel = luma(0x18120Eu);
    int labels = 0;
    for (const DrawOp& op : Graph()) {
        if (op.kind != EC_FNT_DRAW_TEXT_JUSTIFIED)
            continue;
        ++labels;
        const unsigned c = static_cast<unsigned>(op.colour);
        // The text must be fully opaque, or the panel would show through and its own brightness
        // would say little.
        EXPECT_EQ(c >> 24, 0xFFu) << op.text;
        EXPECT_GT(luma(c) - panel, 120.0) << op.text;
    }
    // Without this count the loop would also pass if no label were drawn at all.
    EXPECT_EQ(labels, 10);
}

} // namespace
