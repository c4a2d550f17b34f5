// The setup as an HTML page to keep or share: the bike, the track and the
// setup's name, then every setting in small two-column tables, in the units
// the garage shows. The engine's document writer lays it out and puts it in
// place of the old file only once it is written whole.
#include <string>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/menus/gar_text.h"
#include "game/menus/garage.h"
#include "game/multiplayer/cli_client.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/catalogue.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

namespace {

// Builds the page in one pass through an engine document. GarExportSetup checks the name and makes
// the path, then GarWriteSetupHtml opens the document, adds the heading and the tables, and writes
// it. Page carries the document handle, the current table and the next free row from call to call,
// so a Section has to come before the Rows that fill it. The setup stores mostly indices; the text
// comes from looking them up in gGarageSetupRanges, so the setup must belong to the bike those
// ranges describe.
struct Page {
    int doc;
    int table;
    int row;
    int units;
};

void Section(Page* p, const char* caption)
{
    static const int widths[2] = {150, 120};
    static const int aligns[2] = {0, 0};
    EngDocAddBreak(p->doc);
    p->table = 0;
    EngDocAddTable(&p->table, p->doc, 2, widths, aligns, 100, 100, 2);
    EngDocSetCaption(p->doc, p->table, caption, 100, 1);
    // Each table counts its rows from 0; without this the first row of a new table would follow on
    // from the last one.
    p->row = 0;
}

void Row(Page* p, const char* label, const char* value)
{
    EngDocSetCell(p->doc, p->table, p->row, 0, 0, label);
    EngDocSetCell(p->doc, p->table, p->row, 1, 0, value);
    // Label and value share one row number, so it moves on only after both cells are set.
    ++p->row;
}

void RowValue(Page* p, const char* label, GarForm form, float value)
{
    char text[GAR_TEXT_SIZE];
    GarFormatValue(text, form, value, p->units);
    Row(p, label, text);
}

void RowNumber(Page* p, const char* label, int value)
{
    char text[GAR_TEXT_SIZE];
    StrPrintfC(text, sizeof text, "%d", value);
    Row(p, label, text);
}

// "%d" of the index while the bike has the item, else "-".
void RowCounted(Page* p, const char* label, int index, bool present)
{
    // An index of 0 on a bike that has the item prints "0", which keeps it apart from the "-" of a
    // bike without it.
    if (present)
        RowNumber(p, label, index);
    else
        Row(p, label, "-");
}

void Heading(Page* p, const char* storedName)
{
    const RiderSlot* s = CliLocalSlot();
    int bike = -1, track = -1;
    // The index is used only when the lookup returned 0, so its starting -1 never reaches the
    // array. Without a local rider, or with an unknown bike, the paragraph is added with empty
    // text.
    const char* bikeName = s && CatFindBike(&bike, s->bikeId) == 0 ? gBikes.items[bike].name : "";
    const char* trackName =
        CatFindTrack(&track, gCliServerData.trackId, gCliServerData.layoutId) == 0 ? gTracks.items[track].name : "";
    EngDocAddParagraph(p->doc, 100, 0, bikeName);
    EngDocAddParagraph(p->doc, 100, 0, trackName);
    // GarNameUsable refuses -Default- as a setup name, so on the page it can only mean a setup
    // without one.
    EngDocAddParagraph(p->doc, 100, 0, storedName[0] != '\0' ? storedName : "-Default-");
}

void Body(Page* p, const BikeSetup& s, const BikeSetupRanges& r)
{
    char text[GAR_TEXT_SIZE];
    if (r.electric == 0) {
        Section(p, "Fuel");
        RowValue(p, "", GAR_FORM_FUEL, GarRangeValue(r.fuel, s.fuel));
    }
    Section(p, "Tyres");
    Row(p, "Front", GarListName(r.frontCompoundNames, r.frontCompoundCount, BIKE_RANGES_COMPOUNDS, s.frontCompound));
    Row(p, "Rear", GarListName(r.rearCompoundNames, r.rearCompoundCount, BIKE_RANGES_COMPOUNDS, s.rearCompound));

    Section(p, "Tyres Pressure");
    RowValue(p, "Front", GAR_FORM_PRESSURE, GarRangeValue(r.frontPressure, s.frontPressure));
    RowValue(p, "Rear", GAR_FORM_PRESSURE, GarRangeValue(r.rearPressure, s.rearPressure));

    Section(p, "Brakes");
    Row(p, "Front Leverage",
        GarListName(r.frontLeverageNames, r.frontLeverageCount, BIKE_RANGES_LEVERAGES, s.frontBrakeLeverage));
    Row(p, "Front Master Cylinder",
        GarListName(r.frontMasterCylinderNames, r.frontMasterCylinderCount, BIKE_RANGES_CYLINDERS,
                    s.frontMasterCylinder));
    Row(p, "Front Disc", GarListName(r.frontDiscNames, r.frontDiscCount, BIKE_RANGES_DISCS, s.frontDisc));
    Row(p, "Rear Master Cylinder",
        GarListName(r.rearMasterCylinderNames, r.rearMasterCylinderCount, BIKE_RANGES_CYLINDERS, s.rearMasterCylinder));
    Row(p, "Rear Disc", GarListName(r.rearDiscNames, r.rearDiscCount, BIKE_RANGES_DISCS, s.rearDisc));

    Section(p, "Front Suspension");
    RowValue(p, "Left Spring", GAR_FORM_SPRING, GarRangeValue(r.frontSpring, s.frontSpringLeft));
    RowValue(p, "Right Spring", GAR_FORM_SPRING, GarRangeValue(r.frontSpring, s.frontSpringRight));
    GarFormatClicksText(text, s.frontCompression, r.frontCompressionCount);
    Row(p, "Compression", text);
    GarFormatClicksText(text, s.frontRebound, r.frontReboundCount);
    Row(p, "Rebound", text);
    RowValue(p, "Preload", GAR_FORM_LENGTH, GarRangeValue(r.frontPreload, s.frontPreload));
    RowValue(p, "Oil", GAR_FORM_LENGTH, GarRangeValue(r.frontOilLevel, s.frontOil));

    Section(p, "Rear Suspension");
    RowValue(p, "Spring", GAR_FORM_SPRING, GarRangeValue(r.rearSpring, s.rearSpring));
    // Formatted before the test because both branches print it: as the low speed value where the
    // bike has a fast setting too, else as the only compression. The buffer is reused for the fast
    // setting only after its row is written.
    GarFormatClicksText(text, s.rearCompression, r.rearCompressionCount);
    if (r.rearFastCompressionCount != 0) {
        Row(p, "Low speed Compression", text);
        GarFormatTurnsText(text, s.rearFastCompression, r.rearFastCompressionCount);
        Row(p, "High speed Compression", text);
    } else {
        Row(p, "Compression", text);
    }
    GarFormatClicksText(text, s.rearRebound, r.rearReboundCount);
    Row(p, "Rebound", text);
    RowValue(p, "Preload", GAR_FORM_LENGTH, GarRangeValue(r.rearPreload, s.rearPreload));

    Section(p, "Primary Ratio");
    GarFormatRatio(text, r.primaryRatios, r.primaryRatioCount, BIKE_RANGES_PRIMARIES, s.primaryRatio);
    Row(p, "", text);

    if (r.gearCount != 0) {
        Section(p, "Gears");
        // Capped at the size of gearRatio, the same limit GarSetupFitsRanges applies.
        const int gears = r.gearCount < BIKE_SETUP_GEARS ? r.gearCount : BIKE_SETUP_GEARS;
        for (int g = 0; g < gears; ++g) {
            GarFormatRatio(text, r.gearRatios, r.gearRatioCount, BIKE_RANGES_RATIOS, s.gearRatio[g]);
            Row(p, "", text);
        }
    }

    Section(p, "Final Drive Ratio");
    GarFormatTeeth(text, r.frontSprockets, r.frontSprocketCount, BIKE_RANGES_SPROCKETS, s.frontSprocket);
    Row(p, "Front Sprocket", text);
    GarFormatTeeth(text, r.rearSprockets, r.rearSprocketCount, BIKE_RANGES_SPROCKETS, s.rearSprocket);
    Row(p, "Rear Sprocket", text);

    if (r.slipper != 0) {
        Section(p, "Slipper Clutch");
        StrPrintfC(text, sizeof text, "%.1f", static_cast<double>(GarRangeValue(r.rampsAngle, s.clutchRampsAngle)));
        Row(p, "Ramps Angle", text);
        // The value is in metres and is shown in millimetres whatever units the rider has chosen:
        // 0.0015 prints as "1.5 mm".
        StrPrintfC(text, sizeof text, "%.1f mm",
                   static_cast<double>(1000.0f * GarRangeValue(r.pressurePlate, s.clutchPressurePlate)));
        Row(p, "Pressure Plate", text);
    }

    Section(p, "Geometry");
    // The angle is the minimum plus index times step: a minimum of 22, a step of 0.5 and index 4
    // print "24.0".
    StrPrintfC(text, sizeof text, "%.1f",
               static_cast<double>(r.rakeMin + static_cast<float>(s.rakeAngle) * r.rakeStep));
    Row(p, "Rake Angle", text);
    RowValue(p, "Steer Offset", GAR_FORM_LENGTH, GarRangeValue(r.steerOffset, s.steerOffset));
    // The range is relative to a base offset, so the base is added: base 0.030, minimum -0.004,
    // step 0.002 and index 3 give 0.032.
    RowValue(p, "Fork Offset", GAR_FORM_LENGTH,
             (r.forkOffsetBase + r.forkOffset.min) + static_cast<float>(s.forkOffset) * r.forkOffset.step);
    RowValue(p, "Fork Height", GAR_FORM_LENGTH, GarFrontRideHeight(r, s.frontRideHeight));
    RowValue(p, "Rear Ride Height", GAR_FORM_LENGTH, GarRangeValue(r.rearRideHeight, s.rearRideHeight));
    RowNumber(p, "Swing Arm Pivot", s.swingarmPivot);
    RowNumber(p, "Swing Arm Length", s.swingarmLength);
    // A base length of 0.01 or less is taken as no rod, and the row is left out. Otherwise the
    // chosen value is added to the base.
    if (r.rodBaseLength > 0.01f)
        RowValue(p, "Rod Length", GAR_FORM_LENGTH, r.rodBaseLength + GarRangeValue(r.rodLength, s.rodLength));

    if (r.steerDamperCount != 0) {
        Section(p, "Steer Damper");
        GarFormatClicksText(text, s.steerDamper, r.steerDamperCount);
        Row(p, "", text);
    }

    const bool launch = r.launchRpm.count != 0;
    // The section appears if the ECU is valid and offers at least one aid, or if there is more
    // than one engine map, even without a valid ECU. A bike with two maps and no aids gets the
    // map's name and "-" in the other rows.
    if ((r.ecuValid && (r.tcsCount || r.engineBrakingCount || r.antiWheelingCount || launch)) || r.engineMapCount > 1) {
        Section(p, "ECU");
        Row(p, "Engine Mapping", GarListName(r.engineMapNames, r.engineMapCount, BIKE_RANGES_MAPS, s.engineMap));
        RowCounted(p, "TCS", s.tcs, r.tcsCount != 0);
        RowCounted(p, "Engine Braking", s.engineBraking, r.engineBrakingCount != 0);
        RowCounted(p, "Anti-wheeling", s.antiWheeling, r.antiWheelingCount != 0);
        // The speed is worked out even without launch control, but RowCounted then prints "-" and
        // ignores it.
        RowCounted(p, "LC RPM", MthRoundInt(static_cast<double>(GarRangeValue(r.launchRpm, s.launchControlRpm))),
                   launch);
        RowCounted(p, "LC Disable Gear", s.launchControlDisableGear, launch);
    }
}

} // namespace

int GarWriteSetupHtml(const BikeSetup* setup, const char* storedName, const char* path)
{
    // The units are read once, so the values formatted with them agree across the whole page.
    Page p{0, 0, 0, gProfileSettings.units};
    // A zero handle counts as a failure even if the call reported success.
    if (EngDocOpen(&p.doc, path, "bike setup") != 0 || p.doc == 0)
        return 1;
    Heading(&p, storedName);
    // The ranges come from the garage's global, not from the caller, so they have to match the
    // setup passed in.
    Body(&p, *setup, gGarageSetupRanges);
    return EngDocWriteHtml(p.doc) != 0 ? 1 : 0;
}

int GarExportSetup(const BikeSetup* setup, const char* storedName, const char* exportName)
{
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    // The name is checked before it goes into the path, and a path that cannot be formatted is
    // refused in the same way.
    if (!SetupPlainNameValid(exportName) || CatFormatPath(folder, "%sexports", gGameFolders.userDir) != 0 ||
        CatFormatPath(path, "%sexports\\%s.html", gGameFolders.userDir, exportName) != 0)
        return 1;
    // Made only after the name and both paths have passed, so a refused export creates no folder.
    EngSysMakeDir(folder);
    return GarWriteSetupHtml(setup, storedName, path);
}
