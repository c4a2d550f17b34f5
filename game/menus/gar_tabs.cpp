// The garage's five setting tabs in their variants: each spin steps one
// setting index of the working setup within the bike's ranges, each
// pull-down picks a name of a list; the suspension and chassis tabs also
// show the preview bike's readouts and switch the test mode. A tab keeps
// nothing: every value lives in the working setup, every limit in the ranges.
#include <cstdio>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/menus/gar_text.h"
#include "game/menus/garage.h"
#include "game/menus/menus.h"
#include "game/shell/settings.h"
#include "game/shell/dialogs.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// Table-driven handling of the setting tabs: a constant TabKind describes each variant, and the
// exported procedures at the end pass theirs to TabProc, which answers every GUI message from it.
// A spin or pull-down message is matched by control name to a field of gGarageSetup.setup, the
// field is changed within gGarageSetupRanges, and the variant's fill function then runs over the
// dialog. Choosing a tyre compound also reloads those ranges, so limits are read at the moment of
// use. The graph font handle here is shared by the graph variants: opening a tab loads it if it is
// zero, closing releases it.
int gGarageGraphFont;

namespace {

constexpr int UNITS_US = 1;
constexpr int PULL_TEXT_SIZE = 512;

using Bound = int (*)(const BikeSetupRanges&);

// One spin control: its setting, the largest index and the direction rule.
// A range's bound is its count (the largest index); a list's or positions'
// bound is the number less one.
struct SpinRow {
    const char* control;
    // A pointer to member, so one table serves whatever setup object Spin applies it to; the row
    // itself holds no value.
    int32_t BikeSetup::*field;
    // A function rather than a number because the ranges can be replaced while the tabs are in
    // use. For example, a range with count 10 allows indices 0 to 10, while a list of 10 entries
    // allows 0 to 9.
    Bound bound;
    // When true, the right arrow lowers the index and the left one raises it; the bounds stay the
    // same.
    bool reversed;
};

// clang-format off
const SpinRow kFuel[] = {
    {"ID_FUELFILLTO", &BikeSetup::fuel, [](const BikeSetupRanges& r) { return r.fuel.count; }, false},
};
// Kept apart from the fuel row so that the second general variant can use these rows without a
// fuel control.
const SpinRow kGeneral[] = {
    {"ID_FRONTPRESSURE", &BikeSetup::frontPressure, [](const BikeSetupRanges& r) { return r.frontPressure.count; }, false},
    {"ID_REARPRESSURE", &BikeSetup::rearPressure, [](const BikeSetupRanges& r) { return r.rearPressure.count; }, false},
};
// Both fork legs take their limit from the one frontSpring range but store separate indices. The
// damper rows are the reversed ones here, and their counts are numbers of positions, hence the
// less one.
const SpinRow kSuspension[] = {
    {"ID_FRONTSPRINGLEFT", &BikeSetup::frontSpringLeft, [](const BikeSetupRanges& r) { return r.frontSpring.count; }, false},
    {"ID_FRONTSPRINGRIGHT", &BikeSetup::frontSpringRight, [](const BikeSetupRanges& r) { return r.frontSpring.count; }, false},
    {"ID_FRONTCOMPRESSION", &BikeSetup::frontCompression, [](const BikeSetupRanges& r) { return r.frontCompressionCount - 1; }, true},
    {"ID_FRONTREBOUND", &BikeSetup::frontRebound, [](const BikeSetupRanges& r) { return r.frontReboundCount - 1; }, true},
    {"ID_FRONTPRELOAD", &BikeSetup::frontPreload, [](const BikeSetupRanges& r) { return r.frontPreload.count; }, false},
    {"ID_FRONTOIL", &BikeSetup::frontOil, [](const BikeSetupRanges& r) { return r.frontOilLevel.count; }, false},
    {"ID_REARSPRING", &BikeSetup::rearSpring, [](const BikeSetupRanges& r) { return r.rearSpring.count; }, false},
    {"ID_REARREBOUND", &BikeSetup::rearRebound, [](const BikeSetupRanges& r) { return r.rearReboundCount - 1; }, true},
    {"ID_REARPRELOAD", &BikeSetup::rearPreload, [](const BikeSetupRanges& r) { return r.rearPreload.count; }, false},
};
// The single-control form of rear compression; the form with slow and fast controls follows. Both
// write rearCompression, so a suspension variant lists one of the two tables.
const SpinRow kRearCompression[] = {
    {"ID_REARCOMPRESSION", &BikeSetup::rearCompression, [](const BikeSetupRanges& r) { return r.rearCompressionCount - 1; }, true},
};
const SpinRow kRearCompression2[] = {
    {"ID_REARSLOWCOMPRESSION", &BikeSetup::rearCompression, [](const BikeSetupRanges& r) { return r.rearCompressionCount - 1; }, true},
    {"ID_REARFASTCOMPRESSION", &BikeSetup::rearFastCompression, [](const BikeSetupRanges& r) { return r.rearFastCompressionCount - 1; }, true},
};
const SpinRow kDrivetrain[] = {
    {"ID_PRIMARYRATIO", &BikeSetup::primaryRatio, [](const BikeSetupRanges& r) { return r.primaryRatioCount - 1; }, false},
    {"ID_FRONTSPROCKET", &BikeSetup::frontSprocket, [](const BikeSetupRanges& r) { return r.frontSprocketCount - 1; }, false},
    {"ID_REARSPROCKET", &BikeSetup::rearSprocket, [](const BikeSetupRanges& r) { return r.rearSprocketCount - 1; }, false},
};
// Used by the third drivetrain variant alone, the one FillDrivetrainOpen picks for a bike that has
// both selectable gears and a slipper clutch.
const SpinRow kSlipper[] = {
    {"ID_RAMPSANGLE", &BikeSetup::clutchRampsAngle, [](const BikeSetupRanges& r) { return r.rampsAngle.count; }, false},
    {"ID_PRESSUREPLATE", &BikeSetup::clutchPressurePlate, [](const BikeSetupRanges& r) { return r.pressurePlate.count; }, false},
};
// The front ride height is the one reversed row here. Rake, pivot and swingarm length count
// positions and so need the less one; the others are ranges whose count is already the largest
// index.
const SpinRow kOthers[] = {
    {"ID_RAKEANGLE", &BikeSetup::rakeAngle, [](const BikeSetupRanges& r) { return r.rakePositions - 1; }, false},
    {"ID_OFFSET", &BikeSetup::steerOffset, [](const BikeSetupRanges& r) { return r.steerOffset.count; }, false},
    {"ID_FORKOFFSET", &BikeSetup::forkOffset, [](const BikeSetupRanges& r) { return r.forkOffset.count; }, false},
    {"ID_FRONTRIDEHEIGHT", &BikeSetup::frontRideHeight, [](const BikeSetupRanges& r) { return r.frontRideHeight.count; }, true},
    {"ID_REARRIDEHEIGHT", &BikeSetup::rearRideHeight, [](const BikeSetupRanges& r) { return r.rearRideHeight.count; }, false},
    {"ID_SWINGARMPIVOT", &BikeSetup::swingarmPivot, [](const BikeSetupRanges& r) { return r.swingarmPivotPositions - 1; }, false},
    {"ID_SWINGARMLENGTH", &BikeSetup::swingarmLength, [](const BikeSetupRanges& r) { return r.swingarmLengthPositions - 1; }, false},
    {"ID_RODLENGTH", &BikeSetup::rodLength, [](const BikeSetupRanges& r) { return r.rodLength.count; }, false},
};
const SpinRow kSteerDamper[] = {
    {"ID_STEERDAMPER", &BikeSetup::steerDamper, [](const BikeSetupRanges& r) { return r.steerDamperCount - 1; }, true},
};
// The first three counts are used as the largest index without subtracting one: a tcsCount of 5
// lets the setting run from 0 to 5.
const SpinRow kEcu[] = {
    {"ID_TCS", &BikeSetup::tcs, [](const BikeSetupRanges& r) { return r.tcsCount; }, false},
    {"ID_ENGINEBRAKING", &BikeSetup::engineBraking, [](const BikeSetupRanges& r) { return r.engineBrakingCount; }, false},
    {"ID_ANTIWHEELING", &BikeSetup::antiWheeling, [](const BikeSetupRanges& r) { return r.antiWheelingCount; }, false},
    {"ID_LAUNCHCONTROLRPM", &BikeSetup::launchControlRpm, [](const BikeSetupRanges& r) { return r.launchRpm.count; }, false},
};
// clang-format on

struct RowSet {
    const SpinRow* rows;
    // Zero for an empty set, whose rows pointer is then null; loops must go by this count and not
    // look at the pointer first.
    int count;
};

// Takes the length from the array type, so a row added to a table is picked up without a second
// number to maintain. The result points at the table, which must therefore outlive it, as the
// constants above do.
template <int N> constexpr RowSet Rows(const SpinRow (&rows)[N])
{
    return {rows, N};
}

// Besides choosing what is drawn, any value other than READ_NONE gives the tab the ID_RIDER
// checkbox and with it the test mode switch.
enum Readouts { READ_NONE, READ_SUSPENSION, READ_OTHERS };

// What sets one tab variant apart.
struct TabKind {
    // Run on opening and after every recognised spin or pull-down, even one that changed nothing.
    int (*fill)(int dialog);
    // Unused places are left as {} and have a count of zero, so Spin passes over them.
    RowSet sets[3];
    bool generalPulls;
    // Turns on the ID_GEAR1, ID_GEAR2 and further spins, which have no SpinRow because a gear's
    // limits depend on its neighbours.
    bool gears;
    // Also decides whether the tab loads and releases the graph font.
    bool graph;
    Readouts readouts;
    bool ecu;
};

// The initialisers of these variants are positional. The flags are adjacent bools, so two of them
// swapped would still compile; keep to the member order of TabKind when adding one.
const TabKind kGeneralTab = {
    GarFillGeneralValues, {Rows(kFuel), Rows(kGeneral), {}}, true, false, false, READ_NONE, false};
const TabKind kGeneral2Tab = {GarFillGeneral2Values, {Rows(kGeneral), {}, {}}, true, false, false, READ_NONE, false};
const TabKind kSuspensionTab = {GarFillSuspensionValues,
                                {Rows(kSuspension), Rows(kRearCompression), {}},
                                false,
                                false,
                                false,
                                READ_SUSPENSION,
                                false};
const TabKind kSuspension2Tab = {GarFillSuspension2Values,
                                 {Rows(kSuspension), Rows(kRearCompression2), {}},
                                 false,
                                 false,
                                 false,
                                 READ_SUSPENSION,
                                 false};
const TabKind kDrivetrainTab = {
    GarFillDrivetrainValues, {Rows(kDrivetrain), {}, {}}, false, true, true, READ_NONE, false};
// The variant for a bike whose ranges report no gears: the sprocket and primary spins remain,
// without gear spins or graph.
const TabKind kDrivetrain2Tab = {
    GarFillDrivetrain2Values, {Rows(kDrivetrain), {}, {}}, false, false, false, READ_NONE, false};
const TabKind kDrivetrain3Tab = {
    GarFillDrivetrain3Values, {Rows(kDrivetrain), Rows(kSlipper), {}}, false, true, true, READ_NONE, false};
const TabKind kOthersTab = {GarFillGeometryValues, {Rows(kOthers), {}, {}}, false, false, false, READ_OTHERS, false};
const TabKind kOthers2Tab = {
    GarFillGeometry2Values, {Rows(kOthers), Rows(kSteerDamper), {}}, false, false, false, READ_OTHERS, false};
const TabKind kEcuTab = {GarFillEcuValues, {Rows(kEcu), {}, {}}, false, false, false, READ_NONE, true};

// A null item matches nothing, so a message that carries no item name falls through to the
// unhandled result.
bool Is(const char* item, const char* name)
{
    return item && StrICmp1252(item, name) == 0;
}

int Units()
{
    return gProfileSettings.units;
}

// A control the dialog lacks is skipped, which lets variants with different controls share the
// same drawing code.
void SetText(int dialog, const char* name, const char* text)
{
    if (const int item = GamDialogItem(dialog, name))
        EngGuiSetItemText(item, text);
}

// The buffer must hold GAR_TEXT_SIZE characters, since no size is passed in. Metric lengths are
// rounded to whole millimetres: 1.4354 metres gives "1435 mm".
void FormatLength(char* out, float metres)
{
    if (Units() == UNITS_US)
        GarFormatInches(out, metres);
    else
        StrPrintfC(out, GAR_TEXT_SIZE, "%d mm", MthRoundInt(static_cast<double>(metres) * 1000.0));
}

// Converting a double that does not fit an int is undefined in C++, so values outside about two
// thousand million give 0. A NaN fails both comparisons and gives 0 as well.
int Trunc(double x)
{
    return x > -2e9 && x < 2e9 ? static_cast<int>(x) : 0;
}

void DrawSags(int dialog)
{
    char text[GAR_TEXT_SIZE];
    FormatLength(text, TelRearSag(&gGarageTelemetry));
    SetText(dialog, "ID_REARSAG", text);
    FormatLength(text, TelFrontSag(&gGarageTelemetry));
    SetText(dialog, "ID_FRONTSAG", text);
}

// Rewrites the chassis readouts from the current telemetry on each draw message, so they follow
// the preview bike without any change notice.
void DrawOthers(int dialog)
{
    const BikeTelemetry& t = gGarageTelemetry;
    char text[GAR_TEXT_SIZE], name[64];
    const char* const wheels[] = {"front", "rear"};
    for (int w = 0; w < 2; ++w) {
        // The load is in newtons and is cut, not rounded, to whole units: 1000 N shows as "101 kg"
        // or "224 lb".
        const double load = TelWheelLoadN(&t.wheels[w]);
        if (Units() == UNITS_US)
            StrPrintfC(text, sizeof text, "%d lb", Trunc(load * 0.224732));
        else
            StrPrintfC(text, sizeof text, "%d kg", Trunc(load / 9.81));
        // The front wheel's line also carries the front share of the load, appended after the
        // weight, as in "101 kg (51.5%)". The space offered to the second print is reduced by what
        // the first one used.
        if (w == 0) {
            const size_t n = std::strlen(text);
            StrPrintfC(text + n, sizeof text - n, " (%.1f%%)", static_cast<double>(TelFrontLoadShare(&t)));
        }
        StrPrintfC(name, sizeof name, "ID_%sLOADREADOUT", wheels[w]);
        SetText(dialog, name, text);
    }
    StrPrintfC(text, sizeof text, "%.1f", static_cast<double>(TelRake(&t)));
    SetText(dialog, "ID_RAKEREADOUT", text);
    FormatLength(text, TelTrail(&t));
    SetText(dialog, "ID_TRAILREADOUT", text);
    FormatLength(text, TelWheelbase(&t));
    SetText(dialog, "ID_WHEELBASEREADOUT", text);
    FormatLength(text, TelSwingarmLength(&t));
    SetText(dialog, "ID_SWINGARMLENGTHREADOUT", text);
    DrawSags(dialog);
}

// The index of the entry of a name list equal to text, -1 for none.
int MatchName(const char (*names)[BIKE_RANGES_NAME], int count, int capacity, const char* text)
{
    // The count comes from the ranges and is held to the array's capacity. An entry without a
    // terminating zero within its BIKE_RANGES_NAME bytes is passed over; memchr has to run before
    // the comparison, which would otherwise read on into the next entry. With duplicate names the
    // first index wins.
    for (int k = 0; k < count && k < capacity; ++k)
        if (memchr(names[k], 0, BIKE_RANGES_NAME) && StrICmp1252(names[k], text) == 0)
            return k;
    return -1;
}

// Replaces the whole list in index order. The pull-down later reports the chosen text and not its
// position, so MatchName has to find the same text among the same names.
void FillNames(int dialog, const char* control, const char (*names)[BIKE_RANGES_NAME], int count, int capacity)
{
    const int pull = GamDialogItem(dialog, control);
    EngGuiPullClear(pull);
    char name[BIKE_RANGES_NAME + 1];
    for (int k = 0; k < count && k < capacity; ++k) {
        StrCopy(name, sizeof name, GarListName(names, count, capacity, k));
        EngGuiPullAddItem(pull, name);
    }
}

// Picks the fill function from the ranges, because the caller is a different tab and has no
// TabKind for the drivetrain dialog. A slipper clutch counts only together with gears; without
// gears the second variant is filled.
void FillDrivetrainOpen()
{
    const BikeSetupRanges& r = gGarageSetupRanges;
    const int d = gGarageDialogs.drivetrain;
    if (r.gearCount && r.slipper)
        GarFillDrivetrain3Values(d);
    else if (r.gearCount)
        GarFillDrivetrainValues(d);
    else
        GarFillDrivetrain2Values(d);
}

// A compound chosen: the first set of that compound, the ranges of the new
// compound and its default pressure.
void ChangeCompound(bool rear, int compound)
{
    BikeSetup& s = gGarageSetup.setup;
    const BikeSetupRanges& r = gGarageSetupRanges;
    (rear ? s.rearCompound : s.frontCompound) = compound;
    const int sets = rear ? r.rearTyreSetCount : r.frontTyreSetCount;
    const int32_t* compounds = rear ? r.rearTyreSetCompounds : r.frontTyreSetCompounds;
    // With set compounds 0, 0, 1, 1, choosing compound 1 selects set 2. If no set has the
    // compound, the set index stays as it was.
    for (int k = 0; k < sets && k < BIKE_RANGES_TYRE_SETS; ++k)
        if (compounds[k] == compound) {
            (rear ? s.rearTyreSet : s.frontTyreSet) = k;
            break;
        }
    // The compound and tyre set must be stored before this call, since the setup is handed over
    // with it. The default pressure below must be read after it, or it would come from the old
    // compound's range. This overwrites the struct that r and compounds refer to, so values read
    // through them from here on are the new ones.
    EngBikeGetSetupRanges(gGarageSetup.bike, &s, &gGarageSetupRanges);
    if (rear)
        s.rearPressure = gGarageSetupRanges.rearPressure.defaultPos;
    else
        s.frontPressure = gGarageSetupRanges.frontPressure.defaultPos;
}

// Returns whether the control belongs to the general tab, not whether a value changed: a text that
// matches no name still gives true and leaves the setup alone.
bool GeneralPull(const char* item, const char* text)
{
    BikeSetup& s = gGarageSetup.setup;
    const BikeSetupRanges& r = gGarageSetupRanges;
    if (Is(item, "ID_FRONTCOMPOUND") || Is(item, "ID_REARCOMPOUND")) {
        const bool rear = Is(item, "ID_REARCOMPOUND");
        const int k = rear ? MatchName(r.rearCompoundNames, r.rearCompoundCount, BIKE_RANGES_COMPOUNDS, text)
                           : MatchName(r.frontCompoundNames, r.frontCompoundCount, BIKE_RANGES_COMPOUNDS, text);
        if (k >= 0) {
            ChangeCompound(rear, k);
            // The ranges have just been reloaded for the new rear tyre, so the drivetrain dialog
            // is filled again too; a front compound does not need this.
            if (rear)
                FillDrivetrainOpen();
        }
        return true;
    }
    // Unlike the spin tables, these rows are built afresh on each call, because they copy the list
    // counts out of the ranges, which a compound change may have replaced since the last one.
    struct NameRow {
        const char* control;
        int32_t BikeSetup::*field;
        const char (*names)[BIKE_RANGES_NAME];
        int count;
        int capacity;
    };
    const NameRow rows[] = {
        {"ID_FRONTTYRESET", &BikeSetup::frontTyreSet, r.frontTyreSetNames, r.frontTyreSetCount, BIKE_RANGES_TYRE_SETS},
        {"ID_REARTYRESET", &BikeSetup::rearTyreSet, r.rearTyreSetNames, r.rearTyreSetCount, BIKE_RANGES_TYRE_SETS},
        {"ID_FRONTBRAKELEVERAGE", &BikeSetup::frontBrakeLeverage, r.frontLeverageNames, r.frontLeverageCount,
         BIKE_RANGES_LEVERAGES},
        {"ID_FRONTBRAKEMASTERCYLINDER", &BikeSetup::frontMasterCylinder, r.frontMasterCylinderNames,
         r.frontMasterCylinderCount, BIKE_RANGES_CYLINDERS},
        {"ID_FRONTBRAKEDISC", &BikeSetup::frontDisc, r.frontDiscNames, r.frontDiscCount, BIKE_RANGES_DISCS},
        {"ID_REARBRAKEMASTERCYLINDER", &BikeSetup::rearMasterCylinder, r.rearMasterCylinderNames,
         r.rearMasterCylinderCount, BIKE_RANGES_CYLINDERS},
        {"ID_REARBRAKEDISC", &BikeSetup::rearDisc, r.rearDiscNames, r.rearDiscCount, BIKE_RANGES_DISCS},
    };
    for (const NameRow& row : rows)
        if (Is(item, row.control)) {
            const int k = MatchName(row.names, row.count, row.capacity, text);
            if (k >= 0)
                s.*row.field = k;
            return true;
        }
    return false;
}

// Engine maps are matched by formatting each one again and comparing the texts, so this loop and
// OpenEcu must both use GarFormatMapping with the same index. Two maps with equal text resolve to
// the first. As in GeneralPull, true means the control was recognised.
bool EcuPull(const char* item, const char* text)
{
    if (!Is(item, "ID_ENGINEMAPPING"))
        return false;
    const BikeSetupRanges& r = gGarageSetupRanges;
    char entry[GAR_TEXT_SIZE];
    for (int k = 0; k < r.engineMapCount && k < BIKE_RANGES_MAPS; ++k) {
        GarFormatMapping(entry, r, k);
        if (StrICmp1252(entry, text) == 0) {
            gGarageSetup.setup.engineMap = k;
            break;
        }
    }
    return true;
}

// Tries the gears, then the variant's spin rows, then the launch control gear, and stops at the
// first control name that matches. True means the control was found; a step refused at a limit
// still returns true and refills the tab.
bool Spin(const TabKind& kind, int dialog, int right, const char* item)
{
    BikeSetup& s = gGarageSetup.setup;
    const BikeSetupRanges& r = gGarageSetupRanges;
    if (kind.gears) {
        // The ranges' gear count is held to the size of the setup's gear array, as it bounds the
        // indexing in GarStepGear.
        const int count = r.gearCount < BIKE_SETUP_GEARS ? r.gearCount : BIKE_SETUP_GEARS;
        char name[32];
        for (int g = 1; g <= count; ++g) {
            StrPrintfC(name, sizeof name, "ID_GEAR%d", g);
            if (Is(item, name)) {
                // Control names count gears from 1, the array from 0: ID_GEAR3 steps gearRatio[2].
                GarStepGear(s.gearRatio, count, r.gearRatioCount, g - 1, right);
                kind.fill(dialog);
                return true;
            }
        }
    }
    for (const RowSet& set : kind.sets)
        for (int i = 0; i < set.count; ++i)
            if (Is(item, set.rows[i].control)) {
                const SpinRow& row = set.rows[i];
                // The bound is worked out here, at the click, so it reflects the ranges of the
                // compound now fitted.
                GarStepIndex(&(s.*row.field), row.bound(r), right, row.reversed ? 1 : 0);
                kind.fill(dialog);
                return true;
            }
    if (kind.ecu && Is(item, "ID_LAUNCHCONTROLGEAR")) {
        // Stepping keeps this between 2 and one below the top gear: with six gears it moves from 2
        // to 5. This lower limit of 2 is why it cannot be a SpinRow, whose indices go down to 0.
        int32_t& gear = s.launchControlDisableGear;
        if (right == 0 && gear > 2)
            --gear;
        else if (right != 0 && gear < r.gearCount - 1)
            ++gear;
        kind.fill(dialog);
        return true;
    }
    return false;
}

// These lists are filled once, on opening. Spins and pull-downs afterwards run the variant's fill
// function but do not come back here.
void OpenGeneral(int dialog)
{
    const BikeSetupRanges& r = gGarageSetupRanges;
    FillNames(dialog, "ID_FRONTCOMPOUND", r.frontCompoundNames, r.frontCompoundCount, BIKE_RANGES_COMPOUNDS);
    FillNames(dialog, "ID_REARCOMPOUND", r.rearCompoundNames, r.rearCompoundCount, BIKE_RANGES_COMPOUNDS);
    FillNames(dialog, "ID_FRONTBRAKELEVERAGE", r.frontLeverageNames, r.frontLeverageCount, BIKE_RANGES_LEVERAGES);
    FillNames(dialog, "ID_FRONTBRAKEMASTERCYLINDER", r.frontMasterCylinderNames, r.frontMasterCylinderCount,
              BIKE_RANGES_CYLINDERS);
    FillNames(dialog, "ID_FRONTBRAKEDISC", r.frontDiscNames, r.frontDiscCount, BIKE_RANGES_DISCS);
    FillNames(dialog, "ID_REARBRAKEMASTERCYLINDER", r.rearMasterCylinderNames, r.rearMasterCylinderCount,
              BIKE_RANGES_CYLINDERS);
    FillNames(dialog, "ID_REARBRAKEDISC", r.rearDiscNames, r.rearDiscCount, BIKE_RANGES_DISCS);
}

// Entries are added in map index order with the text EcuPull will later compare against.
void OpenEcu(int dialog)
{
    const BikeSetupRanges& r = gGarageSetupRanges;
    const int pull = GamDialogItem(dialog, "ID_ENGINEMAPPING");
    EngGuiPullClear(pull);
    char entry[GAR_TEXT_SIZE];
    for (int k = 0; k < r.engineMapCount && k < BIKE_RANGES_MAPS; ++k) {
        GarFormatMapping(entry, r, k);
        EngGuiPullAddItem(pull, entry);
    }
}

// Returns 1 for a message it dealt with and 0 for one it leaves alone. What arg and item hold
// depends on the message: for a spin, arg is the direction, nonzero meaning right, and item is the
// control's name.
int TabProc(const TabKind& kind, int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        if (kind.generalPulls)
            OpenGeneral(dialog);
        if (kind.ecu)
            OpenEcu(dialog);
        // Without a rod the fill leaves the comparison as it was: empty.
        if (kind.readouts == READ_OTHERS)
            SetText(dialog, "ID_RODLENGTHCOMP", "");
        kind.fill(dialog);
        if (kind.graph) {
            SetText(dialog, "ID_GRAPH", "");
            // Asks for the draw event of the graph item, which arrives below as GUI_MSG_ITEM_DRAWN
            // and is where the graph gets painted.
            EngGuiSetItemDrawEvent(GamDialogItem(dialog, "ID_GRAPH"));
            // A nonzero handle means the font is already loaded; loading again would overwrite
            // that handle and leave nothing to release the first font with.
            if (gGarageGraphFont == 0)
                EngFntLoad(&gGarageGraphFont, "misc\\misc.fnt");
        }
        return 1;
    case GUI_MSG_CLOSE:
        if (!kind.graph)
            return 0;
        if (gGarageGraphFont)
            EngFntRelease(gGarageGraphFont);
        // Zero marks the font as not loaded, so the next opening loads it again instead of using a
        // released handle.
        gGarageGraphFont = 0;
        return 1;
    case GUI_MSG_ACTIVATE:
        if (kind.readouts == READ_NONE)
            return 0;
        // The checkbox shows the opposite of the test mode: mode 0 sets it, mode 1 clears it. The
        // mode is shared by the suspension and chassis tabs, so the box is brought into line each
        // time a tab is activated.
        EngGuiSetItemState(GamDialogItem(dialog, "ID_RIDER"), gGarageTestMode == 0 ? 1 : 0);
        return 1;
    case GUI_MSG_DRAW:
        if (kind.readouts == READ_SUSPENSION)
            DrawSags(dialog);
        else if (kind.readouts == READ_OTHERS)
            DrawOthers(dialog);
        else
            return 0;
        return 1;
    case GUI_MSG_CHECKBOX:
        if (kind.readouts == READ_NONE || !Is(item, "ID_RIDER"))
            return 0;
        // Flips between 0 and 1 without asking the checkbox for its state, so the mode must hold
        // one of these two values and the box must have been set from it on activation.
        gGarageTestMode = 1 - gGarageTestMode;
        GarApplyTestMode(gGarageTestMode);
        return 1;
    case GUI_MSG_ITEM_DRAWN:
        if (!kind.graph || !Is(item, "ID_GRAPH"))
            return 0;
        GarDrawGearGraph();
        return 1;
    case GUI_MSG_SPIN:
        return Spin(kind, dialog, arg, item) ? 1 : 0;
    case GUI_MSG_PULL: {
        char text[PULL_TEXT_SIZE] = "";
        EngGuiPullGetText(GamDialogItem(dialog, item), text);
        text[sizeof text - 1] = '\0';
        // The flags are tested first, so a variant answers only for pull-downs it owns. Because
        // recognition and not change is reported, the fill also runs after a text that matched no
        // entry.
        const bool known = (kind.generalPulls && GeneralPull(item, text)) || (kind.ecu && EcuPull(item, text));
        if (!known)
            return 0;
        kind.fill(dialog);
        return 1;
    }
    default:
        return 0;
    }
}

} // namespace

// Moves the index by one and stops at 0 and at bound, which is itself allowed; there is no
// wrapping. With bound 4, an upward step takes 3 to 4 and then returns 0. An empty list has bound
// -1, so no upward step is possible. Returns 1 if the index changed.
int GarStepIndex(int32_t* index, int bound, int right, int reversed)
{
    // The two flags cancel out: right on a reversed control goes down, left on a reversed control
    // goes up.
    const bool up = (right != 0) != (reversed != 0);
    if (up && *index < bound) {
        ++*index;
        return 1;
    }
    if (!up && *index > 0) {
        --*index;
        return 1;
    }
    return 0;
}

// Steps one gear's ratio index while keeping the indices strictly rising from gear to gear, so two
// gears cannot step onto the same ratio. Returns 1 if it moved, and 0 at a limit or for a gear
// outside the count.
int GarStepGear(int32_t* gears, int count, int ratioCount, int gear, int right)
{
    if (gear < 0 || gear >= count)
        return 0;
    int32_t& g = gears[gear];
    if (right == 0) {
        // The first gear is limited by index 0 alone. For the others the new index must stay above
        // the gear below: with indices 3 and 5 the second gear can go down to 4, but not on to 3.
        if (g >= 1 && (gear == 0 || gears[gear - 1] + 1 < g)) {
            --g;
            return 1;
        }
    } else if (g < ratioCount - 1 && (gear == count - 1 || g < gears[gear + 1] - 1)) {
        ++g;
        return 1;
    }
    return 0;
}

// This and the procedures below have the same signature and differ only in the TabKind they pass
// on. A new variant needs a table entry and one such function, with no change to TabProc unless it
// behaves in a new way.
int GarGeneralTabProc(int dialog, int message, int arg, const char* item)
{
    return TabProc(kGeneralTab, dialog, message, arg, item);
}

int GarGeneralTab2Proc(int dialog, int message, int arg, const char* item)
{
    return TabProc(kGeneral2Tab, dialog, message, arg, item);
}

int GarSuspensionTabProc(int dialog, int message, int arg, const char* item)
{
    return TabProc(kSuspensionTab, dialog, message, arg, item);
}

int GarSuspensionTab2Proc(int dialog, int message, int arg, const char* item)
{
    return TabProc(kSuspension2Tab, dialog, message, arg, item);
}

int GarDrivetrainTabProc(int dialog, int message, int arg, const char* item)
{
    return TabProc(kDrivetrainTab, dialog, message, arg, item);
}

int GarDrivetrainTab2Proc(int dialog, int message, int arg, const char* item)
{
    return TabProc(kDrivetrain2Tab, dialog, message, arg, item);
}

int GarDrivetrainTab3Proc(int dialog, int message, int arg, const char* item)
{
    return TabProc(kDrivetrain3Tab, dialog, message, arg, item);
}

int GarOthersTabProc(int dialog, int message, int arg, const char* item)
{
    return TabProc(kOthersTab, dialog, message, arg, item);
}

int GarOthersTab2Proc(int dialog, int message, int arg, const char* item)
{
    return TabProc(kOthers2Tab, dialog, message, arg, item);
}

int GarEcuTabProc(int dialog, int message, int arg, const char* item)
{
    return TabProc(kEcuTab, dialog, message, arg, item);
}
