// The working setup's settings as text in the garage's tab dialogs, with the
// comparison setup's beside them where it differs. A setup holds indexes
// only: each becomes a value through the bike's ranges, then a text in the
// rider's units. Setups also come from other riders and older files, so
// every list lookup checks its index and shows "-" outside the list.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/menus/gar_text.h"
#include "game/menus/garage.h"
#include "game/shell/settings.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"

namespace {

// Any other unit value is formatted as metric. US changes the text of every form, UK just pressure
// and speed, so a UK rider reads psi and mph beside N/mm, mm and litres.
constexpr int UNITS_US = 1;
constexpr int UNITS_UK = 2;

// Cuts toward zero, held inside the int range.
int Trunc(double x)
{
    // The test is negated so that NaN, which fails both comparisons, lands here too and gives 0.
    // Casting a double outside the int range is undefined, so such values have to be held before
    // the cast below.
    if (!(x > INT_MIN && x < INT_MAX))
        return x > 0 ? INT_MAX : (x < 0 ? INT_MIN : 0);
    return static_cast<int>(x);
}

// The lookup call takes no buffer size, so the text goes through a large local buffer first and is
// then cut to the caller's size.
void Lookup(const char* key, char* out, int size)
{
    char text[2048] = "";
    EngGuiTextLookup(key, text);
    // Ends the buffer whatever the lookup wrote, because StrCopy reads it as a C string.
    text[sizeof text - 1] = '\0';
    StrCopy(out, size, text);
}

// The positions from the last one, -1 for an index outside the count.
int FromLast(int index, int count)
{
    // The last position is the zero point: with a count of 20, index 19 gives 0 and index 17 gives
    // 2. An empty or negative count also gives -1, which the formatters turn into "-".
    return count > 0 && index >= 0 && index < count ? count - index - 1 : -1;
}

int Units()
{
    return gProfileSettings.units;
}

const BikeSetup& Work()
{
    return gGarageSetup.setup;
}

// A reference to the global ranges, not a copy. The text functions built below keep references
// into it, so they follow the bike's current ranges.
const BikeSetupRanges& Ranges()
{
    return gGarageSetupRanges;
}

// A control the dialog lacks is skipped.
void SetText(int dialog, const char* name, const char* text)
{
    if (const int item = GamDialogItem(dialog, name))
        EngGuiSetItemText(item, text);
}

// As SetText, but for a pull-down: the entry is chosen by its text, so the text has to match the
// entry as it was filled in.
void SelectText(int dialog, const char* name, const char* text)
{
    if (const int item = GamDialogItem(dialog, name))
        EngGuiPullSelectText(item, text);
}

// The text of a setting for one of the two setups' index.
using IndexText = std::function<void(int index, char* out)>;

// The value control X shows the working index; "XCOMP" the comparison's
// index when the comparison is on, the indexes differ and comparable holds,
// else nothing. A pull-down value control is selected instead of written.
void Put(int dialog, const char* control, int work, int compare, const IndexText& text, bool pull = false,
         bool comparable = true)
{
    char out[GAR_TEXT_SIZE];
    // The callback writes the whole text for an index, and the same callback serves both setups,
    // so the two texts cannot differ in format.
    text(work, out);
    if (pull)
        SelectText(dialog, control, out);
    else
        SetText(dialog, control, out);
    // Cleared first, because the "COMP" control is written in any case: when there is nothing to
    // compare, the empty text wipes what an earlier fill left there.
    out[0] = '\0';
    if (gGarageCompare.active && comparable && work != compare)
        text(compare, out);
    // The comparison control is written as plain text even when the value control is a pull-down.
    SetText(dialog, (std::string(control) + "COMP").c_str(), out);
}

// Builds the text function for a setting that is a range of values. It holds the range by
// reference, so r must outlive the returned function; the callers pass members of the global
// ranges. The base is added to the value before formatting, as for a rod length measured from a
// base length.
IndexText Form(const SettingRange& r, GarForm form, float base = 0.0f)
{
    return [&r, form, base](int i, char* out) { GarFormatValue(out, form, base + GarRangeValue(r, i), Units()); };
}

IndexText Clicks(int count)
{
    return [count](int i, char* out) { GarFormatClicks(out, i, count); };
}

// For adjusters counted in quarter turns: the index goes through GarFormatTurns, so one step is a
// quarter of a turn.
IndexText Turns(int count)
{
    return [count](int i, char* out) { GarFormatTurns(out, i, count); };
}

// Copies the pointer and the two bounds, not the names, so the table must outlive the function. An
// index outside the list becomes "-" in GarListName.
IndexText Names(const char (*names)[BIKE_RANGES_NAME], int count, int capacity)
{
    return [=](int i, char* out) { StrCopy(out, GAR_TEXT_SIZE, GarListName(names, count, capacity, i)); };
}

// For settings whose index is itself what the rider reads; no range is consulted.
IndexText Number()
{
    return [](int i, char* out) { StrPrintfC(out, GAR_TEXT_SIZE, "%d", i); };
}

// The tyre sets of the setup's compound, in set order, the setup's selected.
void FillTyreSets(int dialog, const char* control, const char (*names)[BIKE_RANGES_NAME], const int32_t* compounds,
                  int count, int compound, int chosen)
{
    const int pull = GamDialogItem(dialog, control);
    if (!pull)
        return;
    EngGuiPullClear(pull);
    // The count comes with the ranges and may exceed the table, so the loop stops at the table's
    // capacity before compounds[k] is read.
    const int sets = count < BIKE_RANGES_TYRE_SETS ? count : BIKE_RANGES_TYRE_SETS;
    char name[BIKE_RANGES_NAME + 1];
    for (int k = 0; k < sets; ++k) {
        // Leaving out other compounds makes a row of the pull-down differ from the set index. With
        // compounds 0, 1, 0 and compound 0 chosen, sets 0 and 2 are listed and set 2 sits in the
        // second row.
        if (compounds[k] != compound)
            continue;
        StrCopy(name, sizeof name, GarListName(names, count, BIKE_RANGES_TYRE_SETS, k));
        EngGuiPullAddItem(pull, name);
    }
    // Selected by name, since the set index does not tell the row after the filtering above.
    EngGuiPullSelectText(pull, GarListName(names, count, BIKE_RANGES_TYRE_SETS, chosen));
}

// Fills the general tab; fuel is false for an electric bike, whose tab then gets no fuel text.
// Compounds and brake parts are pull-downs and are selected, while fuel and pressures are written
// as text.
void FillGeneral(int dialog, bool fuel)
{
    const BikeSetup& w = Work();
    const BikeSetup& c = gGarageCompare.setup;
    const BikeSetupRanges& r = Ranges();
    if (fuel)
        Put(dialog, "ID_FUELFILLTO", w.fuel, c.fuel, Form(r.fuel, GAR_FORM_FUEL));
    Put(dialog, "ID_FRONTCOMPOUND", w.frontCompound, c.frontCompound,
        Names(r.frontCompoundNames, r.frontCompoundCount, BIKE_RANGES_COMPOUNDS), true);
    FillTyreSets(dialog, "ID_FRONTTYRESET", r.frontTyreSetNames, r.frontTyreSetCompounds, r.frontTyreSetCount,
                 w.frontCompound, w.frontTyreSet);
    Put(dialog, "ID_REARCOMPOUND", w.rearCompound, c.rearCompound,
        Names(r.rearCompoundNames, r.rearCompoundCount, BIKE_RANGES_COMPOUNDS), true);
    FillTyreSets(dialog, "ID_REARTYRESET", r.rearTyreSetNames, r.rearTyreSetCompounds, r.rearTyreSetCount,
                 w.rearCompound, w.rearTyreSet);
    // The pressure ranges belong to the working compound.
    Put(dialog, "ID_FRONTPRESSURE", w.frontPressure, c.frontPressure, Form(r.frontPressure, GAR_FORM_PRESSURE), false,
        w.frontCompound == c.frontCompound);
    // An index into another compound's pressure range would read as a wrong pressure here, so the
    // comparison stays empty unless both setups use the same rear compound.
    Put(dialog, "ID_REARPRESSURE", w.rearPressure, c.rearPressure, Form(r.rearPressure, GAR_FORM_PRESSURE), false,
        w.rearCompound == c.rearCompound);
    Put(dialog, "ID_FRONTBRAKELEVERAGE", w.frontBrakeLeverage, c.frontBrakeLeverage,
        Names(r.frontLeverageNames, r.frontLeverageCount, BIKE_RANGES_LEVERAGES), true);
    Put(dialog, "ID_FRONTBRAKEMASTERCYLINDER", w.frontMasterCylinder, c.frontMasterCylinder,
        Names(r.frontMasterCylinderNames, r.frontMasterCylinderCount, BIKE_RANGES_CYLINDERS), true);
    Put(dialog, "ID_FRONTBRAKEDISC", w.frontDisc, c.frontDisc,
        Names(r.frontDiscNames, r.frontDiscCount, BIKE_RANGES_DISCS), true);
    Put(dialog, "ID_REARBRAKEMASTERCYLINDER", w.rearMasterCylinder, c.rearMasterCylinder,
        Names(r.rearMasterCylinderNames, r.rearMasterCylinderCount, BIKE_RANGES_CYLINDERS), true);
    Put(dialog, "ID_REARBRAKEDISC", w.rearDisc, c.rearDisc, Names(r.rearDiscNames, r.rearDiscCount, BIKE_RANGES_DISCS),
        true);
}

// Fills the suspension tab. fastCompression tells the two variants apart: with it the rear
// compression index goes to the slow compression control and a second adjuster, counted in turns,
// is filled as well.
void FillSuspension(int dialog, bool fastCompression)
{
    const BikeSetup& w = Work();
    const BikeSetup& c = gGarageCompare.setup;
    const BikeSetupRanges& r = Ranges();
    Put(dialog, "ID_FRONTSPRINGLEFT", w.frontSpringLeft, c.frontSpringLeft, Form(r.frontSpring, GAR_FORM_SPRING));
    Put(dialog, "ID_FRONTSPRINGRIGHT", w.frontSpringRight, c.frontSpringRight, Form(r.frontSpring, GAR_FORM_SPRING));
    char text[GAR_TEXT_SIZE];
    // The two fork legs may hold different springs, so their values are averaged, not their
    // indexes. With 9000 N/m, a step of 500 and indexes 1 and 2, the mean of 9500 and 10000 is
    // 9750, shown as "9.75 N/mm" in metric units.
    const float mean =
        (GarRangeValue(r.frontSpring, w.frontSpringLeft) + GarRangeValue(r.frontSpring, w.frontSpringRight)) / 2.0f;
    GarFormatValue(text, GAR_FORM_SPRING, mean, Units());
    SetText(dialog, "ID_FRONTSPRINGREADOUT", text);
    Put(dialog, "ID_FRONTCOMPRESSION", w.frontCompression, c.frontCompression, Clicks(r.frontCompressionCount));
    Put(dialog, "ID_FRONTREBOUND", w.frontRebound, c.frontRebound, Clicks(r.frontReboundCount));
    Put(dialog, "ID_FRONTPRELOAD", w.frontPreload, c.frontPreload, Form(r.frontPreload, GAR_FORM_LENGTH));
    Put(dialog, "ID_FRONTOIL", w.frontOil, c.frontOil, Form(r.frontOilLevel, GAR_FORM_LENGTH));
    Put(dialog, "ID_REARSPRING", w.rearSpring, c.rearSpring, Form(r.rearSpring, GAR_FORM_SPRING));
    // Both variants show the same rearCompression field; just the control's name differs.
    Put(dialog, fastCompression ? "ID_REARSLOWCOMPRESSION" : "ID_REARCOMPRESSION", w.rearCompression, c.rearCompression,
        Clicks(r.rearCompressionCount));
    if (fastCompression)
        Put(dialog, "ID_REARFASTCOMPRESSION", w.rearFastCompression, c.rearFastCompression,
            Turns(r.rearFastCompressionCount));
    Put(dialog, "ID_REARREBOUND", w.rearRebound, c.rearRebound, Clicks(r.rearReboundCount));
    Put(dialog, "ID_REARPRELOAD", w.rearPreload, c.rearPreload, Form(r.rearPreload, GAR_FORM_LENGTH));
}

// Shows the working setup's top speed in one gear; gear 0 stands for a bike without a gearbox. The
// text starts as "-" and stays so when GarTopSpeed refuses the setup.
void PutTopSpeed(int dialog, const char* control, int gear)
{
    float v = 0.0f;
    char text[GAR_TEXT_SIZE] = "-";
    if (GarTopSpeed(Ranges(), Work(), gear, &v))
        GarFormatValue(text, GAR_FORM_SPEED, v, Units());
    SetText(dialog, control, text);
}

// variant 1 drivetrain (gearbox), 2 without a gearbox, 3 with the slipper.
void FillDrivetrain(int dialog, int variant)
{
    const BikeSetup& w = Work();
    const BikeSetup& c = gGarageCompare.setup;
    const BikeSetupRanges& r = Ranges();
    Put(dialog, "ID_PRIMARYRATIO", w.primaryRatio, c.primaryRatio, [&r](int i, char* out) {
        GarFormatRatio(out, r.primaryRatios, r.primaryRatioCount, BIKE_RANGES_PRIMARIES, i);
    });
    Put(dialog, "ID_FRONTSPROCKET", w.frontSprocket, c.frontSprocket, [&r](int i, char* out) {
        GarFormatTeeth(out, r.frontSprockets, r.frontSprocketCount, BIKE_RANGES_SPROCKETS, i);
    });
    Put(dialog, "ID_REARSPROCKET", w.rearSprocket, c.rearSprocket, [&r](int i, char* out) {
        GarFormatTeeth(out, r.rearSprockets, r.rearSprocketCount, BIKE_RANGES_SPROCKETS, i);
    });
    // Without a gearbox there is a single top speed, and the gear rows and the slipper controls
    // are passed over.
    if (variant == 2) {
        PutTopSpeed(dialog, "ID_MAXSPEED", 0);
        return;
    }
    // The ranges' gear count is capped at the gears a setup stores, since it bounds the index into
    // gearRatio below.
    const int gears = r.gearCount < BIKE_SETUP_GEARS ? r.gearCount : BIKE_SETUP_GEARS;
    char name[32];
    for (int g = 1; g <= gears; ++g) {
        char gear[32];
        StrPrintfC(gear, sizeof gear, "ID_GEAR%d", g);
        char text[GAR_TEXT_SIZE];
        // The gear rows are written out here instead of through Put because the name of each
        // control carries the gear number. Gears count from 1 in the names and from 0 in the
        // array.
        GarFormatRatio(text, r.gearRatios, r.gearRatioCount, BIKE_RANGES_RATIOS, w.gearRatio[g - 1]);
        SetText(dialog, gear, text);
        StrPrintfC(name, sizeof name, "ID_MAXSPEED%d", g);
        PutTopSpeed(dialog, name, g);
        // Emptied for the "COMP" control, so that the working ratio does not show there when the
        // comparison is off or has the same ratio.
        text[0] = '\0';
        if (gGarageCompare.active && c.gearRatio[g - 1] != w.gearRatio[g - 1])
            GarFormatRatio(text, r.gearRatios, r.gearRatioCount, BIKE_RANGES_RATIOS, c.gearRatio[g - 1]);
        StrPrintfC(name, sizeof name, "ID_GEAR%dCOMP", g);
        SetText(dialog, name, text);
    }
    // Hides the rows of the gears the bike does not have, up to the sixth: with four gears, rows 5
    // and 6 go. A negative count is taken as 0, so that the loop cannot start below gear 1.
    for (int g = (gears > 0 ? gears : 0) + 1; g <= 6; ++g)
        for (const char* format : {"ID_GEAR%d", "ID_MAXSPEED%d", "ID_GEAR%dCOMP"}) {
            StrPrintfC(name, sizeof name, format, g);
            if (const int item = GamDialogItem(dialog, name))
                EngGuiHideItem(item);
        }
    if (variant == 3) {
        Put(dialog, "ID_RAMPSANGLE", w.clutchRampsAngle, c.clutchRampsAngle, [&r](int i, char* out) {
            StrPrintfC(out, GAR_TEXT_SIZE, "%.1f", static_cast<double>(GarRangeValue(r.rampsAngle, i)));
        });
        // The range is in metres and the text in millimetres, in all units of the rider.
        Put(dialog, "ID_PRESSUREPLATE", w.clutchPressurePlate, c.clutchPressurePlate, [&r](int i, char* out) {
            StrPrintfC(out, GAR_TEXT_SIZE, "%.1f mm", static_cast<double>(GarRangeValue(r.pressurePlate, i) * 1000.0f));
        });
    }
}

void FillGeometry(int dialog, bool damper)
{
    const BikeSetup& w = Work();
    const BikeSetup& c = gGarageCompare.setup;
    const BikeSetupRanges& r = Ranges();
    // The rake has its minimum and step in fields of their own, not in a SettingRange, so the
    // value is worked out here instead of by GarRangeValue.
    Put(dialog, "ID_RAKEANGLE", w.rakeAngle, c.rakeAngle, [&r](int i, char* out) {
        StrPrintfC(out, GAR_TEXT_SIZE, "%.1f", static_cast<double>(r.rakeMin + static_cast<float>(i) * r.rakeStep));
    });
    Put(dialog, "ID_OFFSET", w.steerOffset, c.steerOffset, Form(r.steerOffset, GAR_FORM_LENGTH));
    // The base and the minimum are added before the step part. Form with a base would add the base
    // last, and in single precision that grouping can round differently.
    Put(dialog, "ID_FORKOFFSET", w.forkOffset, c.forkOffset, [&r](int i, char* out) {
        const float v = (r.forkOffsetBase + r.forkOffset.min) + static_cast<float>(i) * r.forkOffset.step;
        GarFormatValue(out, GAR_FORM_LENGTH, v, Units());
    });
    // Height falls as the index rises, so this cannot go through Form; GarFrontRideHeight turns
    // the index round.
    Put(dialog, "ID_FRONTRIDEHEIGHT", w.frontRideHeight, c.frontRideHeight,
        [&r](int i, char* out) { GarFormatValue(out, GAR_FORM_LENGTH, GarFrontRideHeight(r, i), Units()); });
    Put(dialog, "ID_REARRIDEHEIGHT", w.rearRideHeight, c.rearRideHeight, Form(r.rearRideHeight, GAR_FORM_LENGTH));
    Put(dialog, "ID_SWINGARMPIVOT", w.swingarmPivot, c.swingarmPivot, Number());
    Put(dialog, "ID_SWINGARMLENGTH", w.swingarmLength, c.swingarmLength, Number());
    // Without a rod the comparison keeps its last text.
    if (r.rodBaseLength > 0.01f)
        Put(dialog, "ID_RODLENGTH", w.rodLength, c.rodLength, Form(r.rodLength, GAR_FORM_LENGTH, r.rodBaseLength));
    else
        SetText(dialog, "ID_RODLENGTH", "-");
    // The damper control belongs to the second variant of the tab, used when the bike's damper
    // count is not zero.
    if (damper)
        Put(dialog, "ID_STEERDAMPER", w.steerDamper, c.steerDamper, Clicks(r.steerDamperCount));
}

// The working text "-" when the bike lacks the item; the comparison shows
// its index whatever the count.
void PutCounted(int dialog, const char* control, int work, int compare, bool present, const IndexText& text)
{
    // Put asks for the comparison's text only when its index differs from the working one, so i ==
    // work is sure to mean the working text. The lambda may hold the parameters by reference
    // because Put calls it before returning and keeps no copy.
    Put(dialog, control, work, compare, [&](int i, char* out) {
        if (i == work && !present)
            StrCopy(out, GAR_TEXT_SIZE, "-");
        else
            text(i, out);
    });
}

} // namespace

// ---- Shared texts ----------------------------------------------------------------

float GarRangeValue(const SettingRange& r, int i)
{
    return r.min + static_cast<float>(i) * r.step;
}

// Takes spring rates in N/m, lengths in metres, fuel in litres, pressures in kPa and speeds in
// m/s. A new form needs a case here, or out is left unwritten.
void GarFormatValue(char* out, GarForm form, float value, int units)
{
    const double v = value;
    const bool us = units == UNITS_US;
    const bool imperialPressure = us || units == UNITS_UK;
    switch (form) {
    case GAR_FORM_SPRING:
        // US rates are cut, not rounded: 9750 N/m is 55.67 lb/in and shows as "55 lb/in".
        if (us)
            StrPrintfC(out, GAR_TEXT_SIZE, "%d lb/in", Trunc(v / 175.126));
        else
            StrPrintfC(out, GAR_TEXT_SIZE, "%.2f N/mm", v / 1000.0);
        break;
    case GAR_FORM_LENGTH:
        // US lengths are shown as fractions of an inch; other units get whole millimetres,
        // rounded.
        if (us)
            GarFormatInches(out, value);
        else
            StrPrintfC(out, GAR_TEXT_SIZE, "%d mm", MthRoundInt(static_cast<double>(value * 1000.0f)));
        break;
    case GAR_FORM_FUEL:
        if (us)
            StrPrintfC(out, GAR_TEXT_SIZE, "%.2f gal", v * 0.26417);
        else
            StrPrintfC(out, GAR_TEXT_SIZE, "%.1f L", v);
        break;
    case GAR_FORM_PRESSURE:
        // 200 kPa gives "29.0 psi" for US and UK, and "2.00 bar" otherwise.
        if (imperialPressure)
            StrPrintfC(out, GAR_TEXT_SIZE, "%.1f psi", v * 0.145038);
        else
            StrPrintfC(out, GAR_TEXT_SIZE, "%.2f bar", v / 100.0);
        break;
    case GAR_FORM_SPEED:
        // Speeds are cut to whole units and the brackets are part of the text: 60 m/s is 134.2 mph
        // and shows as "[134 mph]".
        if (imperialPressure)
            StrPrintfC(out, GAR_TEXT_SIZE, "[%d mph]", Trunc(v * 2.23694));
        else
            StrPrintfC(out, GAR_TEXT_SIZE, "[%d km/h]", Trunc(v * 3.6));
        break;
    }
}

const char* GarListName(const char (*names)[BIKE_RANGES_NAME], int count, int capacity, int index)
{
    // The index is checked against both the stated count and the real table size before the row is
    // touched. A row without a terminator also counts as missing, since callers read the result as
    // a C string.
    if (index < 0 || index >= count || index >= capacity || memchr(names[index], 0, BIKE_RANGES_NAME) == nullptr)
        return "-";
    // Points into the ranges' own table, so the text lasts only as long as that table stays
    // unchanged.
    return names[index];
}

// Shows the pair as stored, without reducing it, and never divides, so a zero in the pair does no
// harm here.
void GarFormatRatio(char* out, const RatioPair* pairs, int count, int capacity, int index)
{
    if (index < 0 || index >= count || index >= capacity)
        StrCopy(out, GAR_TEXT_SIZE, "-");
    else
        StrPrintfC(out, GAR_TEXT_SIZE, "%d/%d", pairs[index].a, pairs[index].b);
}

void GarFormatTeeth(char* out, const int32_t* teeth, int count, int capacity, int index)
{
    if (index < 0 || index >= count || index >= capacity)
        StrCopy(out, GAR_TEXT_SIZE, "-");
    else
        StrPrintfC(out, GAR_TEXT_SIZE, "%d", teeth[index]);
}

void GarFormatMapping(char* out, const BikeSetupRanges& r, int index)
{
    const int count = r.engineMapCount;
    // Checked here as well as in GarListName, because the short name below is read straight from
    // its table.
    if (index < 0 || index >= count || index >= BIKE_RANGES_MAPS) {
        StrCopy(out, GAR_TEXT_SIZE, "-");
        return;
    }
    const char* name = GarListName(r.engineMapNames, count, BIKE_RANGES_MAPS, index);
    const char* shortName = r.engineMapShortNames[index];
    // The short name may fill its field without a terminator, so its length is bounded by the
    // field size. The long name has already been checked by GarListName and prints as "-" if it
    // was not terminated.
    StrPrintfC(out, GAR_TEXT_SIZE, "%s (%.*s)", name,
               static_cast<int>(strnlen(shortName, sizeof r.engineMapShortNames[0])), shortName);
}

float GarFrontRideHeight(const BikeSetupRanges& r, int index)
{
    // Counting from count rather than count - 1 keeps the last index one step above the minimum
    // distance. With a minimum of 0.300 m, 10 positions and a step of 0.002 m, index 0 gives 0.320
    // m and index 9 gives 0.302 m.
    return r.frontRideHeightMinDist + static_cast<float>(r.frontRideHeight.count - index) * r.frontRideHeight.step;
}

// Multiplies engine revs by the primary, gear and final drive ratios and by the wheel's
// circumference. For 200 revs, ratios of 0.5, 0.8 and 0.3 and a circumference of 2 m that is 48
// m/s; there is no division by 60, so the revs must be per second.
bool GarTopSpeed(const BikeSetupRanges& r, const BikeSetup& s, int gear, float* speed)
{
    *speed = 0.0f;
    const auto inList = [](int i, int count, int capacity) { return i >= 0 && i < count && i < capacity; };
    // Every index is tested before its table is read. Gear 0 passes, as it selects the calculation
    // without a gearbox further down.
    if (!inList(s.primaryRatio, r.primaryRatioCount, BIKE_RANGES_PRIMARIES) ||
        !inList(s.frontSprocket, r.frontSprocketCount, BIKE_RANGES_SPROCKETS) ||
        !inList(s.rearSprocket, r.rearSprocketCount, BIKE_RANGES_SPROCKETS) || gear < 0 || gear > BIKE_SETUP_GEARS)
        return false;
    const RatioPair primary = r.primaryRatios[s.primaryRatio];
    const int front = r.frontSprockets[s.frontSprocket], rear = r.rearSprockets[s.rearSprocket];
    // These two are the divisors of the primary ratio and the final drive.
    if (primary.b == 0 || rear == 0)
        return false;
    // The first limiter sets the engine speed when the bike has one; otherwise the maximum revs
    // do.
    const float e = r.limiterCount != 0 ? r.limiterRevs[0] : r.maxRevs;
    // Divided in double, as the integers alone would cut a ratio such as 1/2 to 0, then narrowed
    // to single precision for the product.
    const float p = static_cast<float>(static_cast<double>(primary.a) / primary.b);
    const float f = static_cast<float>(static_cast<double>(front) / rear);
    const float r2 = r.rearWheelRadius * 2.0f;
    const float c = static_cast<float>(static_cast<double>(r2) * MTH_PI);
    // Must come before the gear lookup, which would otherwise read gearRatio at -1.
    if (gear == 0) {
        *speed = e * p * f * c;
        return true;
    }
    const int g = s.gearRatio[gear - 1];
    // The ratio index is checked only now, because a bike without a gearbox needs none. A zero
    // second number is refused as it is the divisor below.
    if (!inList(g, r.gearRatioCount, BIKE_RANGES_RATIOS) || r.gearRatios[g].b == 0)
        return false;
    const float q = static_cast<float>(static_cast<double>(r.gearRatios[g].a) / r.gearRatios[g].b);
    *speed = e * p * q * f * c;
    return true;
}

void GarTurnsNumber(char* out, int t)
{
    // Splits the quarters into whole turns and a rest: 5 gives "1-1/4", 6 gives "1-1/2" and 4
    // gives "1".
    const int w = t / 4, q = t % 4;
    if (w != 0) {
        if (q == 0)
            StrPrintfC(out, GAR_TEXT_SIZE, "%d", w);
        else if (q == 2)
            StrPrintfC(out, GAR_TEXT_SIZE, "%d-%d/2", w, 1);
        else
            StrPrintfC(out, GAR_TEXT_SIZE, "%d-%d/4", w, q);
    } else if (q == 2) {
        // Two quarters are written as a half, both here and after whole turns.
        StrPrintfC(out, GAR_TEXT_SIZE, "%d/2", 1);
    } else {
        // A t of 0 would print "0/4"; the turn formatters write "0" themselves and do not call
        // this for it.
        StrPrintfC(out, GAR_TEXT_SIZE, "%d/4", q);
    }
}

// ---- Formatters ---------------------------------------------------------------------

int GarFormatInches(char* out, float metres)
{
    // The size is formatted as a positive length and the sign put in front, so -0.03 m reads "-1
    // 3/16 in". Without this the whole inches and the rest would each be negative. The call goes
    // one level deep, since -metres is positive.
    if (metres < 0.0f) {
        char size[GAR_TEXT_SIZE];
        GarFormatInches(size, -metres);
        StrPrintfC(out, GAR_TEXT_SIZE, "-%s", size);
        return 0;
    }
    const float x = static_cast<float>(static_cast<double>(metres) * 39.37);
    const int w = Trunc(x);
    // The part beyond the whole inches, rounded to 32nds, runs from 0 to 32 inclusive; both ends
    // need a case of their own. For 0.03 m, x is 1.181, so w is 1 and n is 6.
    int n = MthRoundInt(static_cast<double>((x - static_cast<float>(w)) * 32.0f));
    if (n == 0) {
        StrPrintfC(out, GAR_TEXT_SIZE, "%d in", w);
    } else if (n == 32) {
        // The rest rounded up to a full inch, so it is carried: 0.0254 m comes to 0.999998 in,
        // which gives w 0 and n 32 and shows as "1 in" instead of "0 32/32 in".
        StrPrintfC(out, GAR_TEXT_SIZE, "%d in", w + 1);
    } else {
        int d = 32;
        // Reduces the fraction, for example 6/32 to 3/16 and 8/32 to 1/4. The loop ends because n
        // is between 1 and 31 here; a zero n would stay even for ever.
        while (n % 2 == 0) {
            n /= 2;
            d /= 2;
        }
        if (w != 0)
            StrPrintfC(out, GAR_TEXT_SIZE, "%d %d/%d in", w, n, d);
        else
            StrPrintfC(out, GAR_TEXT_SIZE, "%d/%d in", n, d);
    }
    return 0;
}

// Counts back from the last position: with 20 positions, index 18 is one click and index 19 is
// "0", which takes no word. The return value is 0 even when the text is "-".
int GarFormatClicks(char* out, int index, int count)
{
    const int k = FromLast(index, count);
    char word[GAR_TEXT_SIZE];
    if (k < 0) {
        StrCopy(out, GAR_TEXT_SIZE, "-");
    } else if (k == 0) {
        StrCopy(out, GAR_TEXT_SIZE, "0");
    } else {
        // The language has separate entries for one click and for several.
        Lookup(k == 1 ? "cc_click" : "cc_clicks", word, sizeof word);
        StrPrintfC(out, GAR_TEXT_SIZE, "%d %s", k, word);
    }
    return 0;
}

int GarFormatTurns(char* out, int index, int count)
{
    const int t = FromLast(index, count);
    if (t < 0) {
        StrCopy(out, GAR_TEXT_SIZE, "-");
    } else if (t == 0) {
        StrCopy(out, GAR_TEXT_SIZE, "0");
    } else {
        char number[GAR_TEXT_SIZE], word[GAR_TEXT_SIZE];
        GarTurnsNumber(number, t);
        // t counts quarters, so up to 4 quarters, one full turn, takes the singular: "3/4" and "1"
        // go with the first word, "1-1/4" with the second.
        Lookup(t < 5 ? "cc_turn" : "cc_turns", word, sizeof word);
        StrPrintfC(out, GAR_TEXT_SIZE, "%s %s", number, word);
    }
    return 0;
}

// Same counting as GarFormatClicks, but with fixed English words, so the setup page does not
// depend on the rider's language.
int GarFormatClicksText(char* out, int index, int count)
{
    const int k = FromLast(index, count);
    if (k < 0)
        StrCopy(out, GAR_TEXT_SIZE, "-");
    else if (k == 0)
        StrCopy(out, GAR_TEXT_SIZE, "0");
    else
        StrPrintfC(out, GAR_TEXT_SIZE, k == 1 ? "%d click" : "%d clicks", k);
    return 0;
}

// The English counterpart of GarFormatTurns, with the same change to the plural above 4 quarters.
int GarFormatTurnsText(char* out, int index, int count)
{
    const int t = FromLast(index, count);
    if (t < 0) {
        StrCopy(out, GAR_TEXT_SIZE, "-");
    } else if (t == 0) {
        StrCopy(out, GAR_TEXT_SIZE, "0");
    } else {
        char number[GAR_TEXT_SIZE];
        GarTurnsNumber(number, t);
        StrPrintfC(out, GAR_TEXT_SIZE, t < 5 ? "%s turn" : "%s turns", number);
    }
    return 0;
}

// ---- Tabs ------------------------------------------------------------------------------

int GarFillGeneralValues(int dialog)
{
    FillGeneral(dialog, true);
    return 0;
}

// The variant for electric bikes, which leaves the fuel control alone.
int GarFillGeneral2Values(int dialog)
{
    FillGeneral(dialog, false);
    return 0;
}

int GarFillSuspensionValues(int dialog)
{
    FillSuspension(dialog, false);
    return 0;
}

// The variant for a rear shock with a separate fast compression adjuster.
int GarFillSuspension2Values(int dialog)
{
    FillSuspension(dialog, true);
    return 0;
}

int GarFillDrivetrainValues(int dialog)
{
    FillDrivetrain(dialog, 1);
    return 0;
}

// The variant for a bike without gears, with one top speed for the whole drivetrain.
int GarFillDrivetrain2Values(int dialog)
{
    FillDrivetrain(dialog, 2);
    return 0;
}

// The gearbox variant with the slipper clutch's ramp angle and pressure plate added.
int GarFillDrivetrain3Values(int dialog)
{
    FillDrivetrain(dialog, 3);
    return 0;
}

int GarFillGeometryValues(int dialog)
{
    FillGeometry(dialog, false);
    return 0;
}

int GarFillGeometry2Values(int dialog)
{
    FillGeometry(dialog, true);
    return 0;
}

// The mapping is a pull-down and is selected by its formatted text. The electronic aids show their
// bare index, or "-" for the working setup when the bike's count for that aid is 0.
int GarFillEcuValues(int dialog)
{
    const BikeSetup& w = Work();
    const BikeSetup& c = gGarageCompare.setup;
    const BikeSetupRanges& r = Ranges();
    Put(
        dialog, "ID_ENGINEMAPPING", w.engineMap, c.engineMap, [&r](int i, char* out) { GarFormatMapping(out, r, i); },
        true);
    PutCounted(dialog, "ID_TCS", w.tcs, c.tcs, r.tcsCount != 0, Number());
    PutCounted(dialog, "ID_ENGINEBRAKING", w.engineBraking, c.engineBraking, r.engineBrakingCount != 0, Number());
    PutCounted(dialog, "ID_ANTIWHEELING", w.antiWheeling, c.antiWheeling, r.antiWheelingCount != 0, Number());
    // The rpm range decides for both launch controls: without rpm steps the gear at which launch
    // control ends shows "-" too.
    const bool launch = r.launchRpm.count != 0;
    PutCounted(dialog, "ID_LAUNCHCONTROLRPM", w.launchControlRpm, c.launchControlRpm, launch, [&r](int i, char* out) {
        StrPrintfC(out, GAR_TEXT_SIZE, "%d", MthRoundInt(static_cast<double>(GarRangeValue(r.launchRpm, i))));
    });
    PutCounted(dialog, "ID_LAUNCHCONTROLGEAR", w.launchControlDisableGear, c.launchControlDisableGear, launch,
               Number());
    return 0;
}

// Picks each tab's variant from the bike's ranges alone. Call it after the working setup or the
// comparison has changed, as the fill routines read both from the globals and keep nothing between
// calls.
int GarRefreshValues()
{
    const BikeSetupRanges& r = Ranges();
    const GarageDialogs& d = gGarageDialogs;
    if (r.electric)
        GarFillGeneral2Values(d.general);
    else
        GarFillGeneralValues(d.general);
    if (r.rearFastCompressionCount)
        GarFillSuspension2Values(d.suspensions);
    else
        GarFillSuspensionValues(d.suspensions);
    // The slipper counts only together with gears; a bike without gears gets the second variant
    // even if the flag is set.
    if (r.gearCount && r.slipper)
        GarFillDrivetrain3Values(d.drivetrain);
    else if (r.gearCount)
        GarFillDrivetrainValues(d.drivetrain);
    else
        GarFillDrivetrain2Values(d.drivetrain);
    if (r.steerDamperCount)
        GarFillGeometry2Values(d.others);
    else
        GarFillGeometryValues(d.others);
    // The ecu tab is filled when valid electronics offer at least one aid, or when there is more
    // than one mapping to choose from. A single mapping does not count, as it leaves nothing to
    // choose.
    if ((r.ecuValid && (r.tcsCount || r.engineBrakingCount || r.antiWheelingCount || r.launchRpm.count)) ||
        r.engineMapCount > 1)
        GarFillEcuValues(d.ecu);
    return 0;
}
