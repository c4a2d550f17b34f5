// The garage screen's main dialog ("idd_garage"): undo, save and leave on the
// working copy and its baseline, the session pull-downs, the live readouts
// and tyre-wear graph, the two save confirmations and the action that waits
// behind them. Entering and leaving the screen is gar_lifecycle.cpp's.
#include <cstring>
#include <string>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/menus/gar_text.h"
#include "game/menus/garage.h"
#include "game/menus/menus.h"
#include "game/multiplayer/cli_client.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_paints.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// Turns the garage dialog's messages into actions on the working setup, and holds an action back
// while unsaved changes stand in its way. A click or pull that would lose changes stores a code in
// gGaragePending and shows a confirmation; once the changes are saved, dropped or accepted,
// GarRunPendingAction takes the code and carries it out. Undo, "no" and Escape all restore the
// baseline and clear the dirty flag together. Drawing asks for the bike's state each time but
// rewrites the fuel and pressure panel only when its inputs changed.
int gGaragePending;
// Index into kTabItems. It can come from the profile file, so it is checked against 0 to 4 before
// it is used.
int gGarageTab;
// Both set numbers count from 0 here, while the engine calls for state and reset take them from 1.
int gGarageFrontSet;
int gGarageRearSet;

namespace {

constexpr int UNITS_US = 1;
constexpr int UNITS_UK = 2;
constexpr int PULL_TEXT_SIZE = 512;

// The order has to match the handles in TabDialog, since one index serves both.
const char* const kTabItems[] = {"ID_GENERAL_TAB", "ID_SUSPENSIONS_TAB", "ID_DRIVETRAIN_TAB", "ID_OTHERS_TAB",
                                 "ID_ECU_TAB"};

int Units()
{
    return gProfileSettings.units;
}

// False for the default setup and for the bike's own ones, neither of which can be written under
// its name. A temporary "*rain" counts as named.
bool Named(const char* name)
{
    return name[0] != '\0' && name[0] != '\\';
}

// Null for an index outside 0 to 4. The handle behind the pointer can still be 0, as for a bike
// without an ECU tab.
int* TabDialog(int tab)
{
    GarageDialogs& d = gGarageDialogs;
    int* const dialogs[] = {&d.general, &d.suspensions, &d.drivetrain, &d.others, &d.ecu};
    return tab >= 0 && tab < 5 ? dialogs[tab] : nullptr;
}

void Modal(int dialog)
{
    EngGuiDialogShow(dialog, 1, 0);
}

void ProfileIni(char* path)
{
    MenuProfilePath(path);
}

// Saves the working setup under the plain name of a named setup; a temporary
// copy's ".stt" goes only once the ".stp" is written. 0 saved, 1 not written
// (the garage's error line; nothing changed).
int SaveUnderOwnName()
{
    SetupSelection& g = gGarageSetup;
    // Pointing at the working setup itself means GarSaveSetup has nothing to copy back after the
    // write.
    gGarageSaveSource = &g.setup;
    const bool temporary = g.name[0] == '*';
    char plain[SETUP_NAME_SIZE];
    // "*rain" is saved as "rain"; any other name is used as it is.
    StrCopy(plain, sizeof plain, temporary ? g.name + 1 : g.name);
    if (GarSaveSetup(plain) != 0) {
        GarShowError(gGarageDialogs.garage, "gar_error_write");
        return 1;
    }
    // Has to run while g.name still carries the star, because the star is what leads to the
    // temporary copy's file.
    if (temporary)
        GarDeleteSetup(g.name);
    StrCopy(g.name, sizeof g.name, plain);
    gGarageBaseline = g.setup;
    gGarageDirty = 0;
    // A null key clears an error left by an earlier attempt.
    GarShowError(gGarageDialogs.garage, nullptr);
    return 0;
}

// Done or Info: leave at once when clean; keep the changes of a named setup
// as its temporary copy; ask to name an unnamed one.
void Leave(int toBikeInfo)
{
    SetupSelection& g = gGarageSetup;
    if (!gGarageDirty) {
        GarCommitSetup(toBikeInfo);
        return;
    }
    // Set before either branch, so the save that follows, here or from the save dialog, writes the
    // working setup.
    gGarageSaveSource = &g.setup;
    if (!Named(g.name)) {
        // The code stays set while the dialogs ask, and tells GarRunPendingAction later which way
        // to leave.
        gGaragePending = toBikeInfo ? GARAGE_PENDING_LEAVE_TO_INFO : GARAGE_PENDING_LEAVE;
        Modal(gGarageDialogs.defaultSaveConfirm);
        return;
    }
    // One character larger than a stored name, so that an overlong result can be seen. A plain
    // name of SETUP_NAME_SIZE - 1 characters becomes SETUP_NAME_SIZE with the star, and the check
    // below refuses it instead of letting it be cut.
    char temporary[SETUP_NAME_SIZE + 1];
    if (g.name[0] == '*') {
        StrCopy(temporary, sizeof temporary, g.name);
    } else {
        StrPrintfC(temporary, sizeof temporary, "*%s", g.name);
        if (std::strlen(temporary) >= SETUP_NAME_SIZE) {
            GarShowError(gGarageDialogs.garage, "gar_error_name");
            return;
        }
        // Older temporary copies go first, because the listing takes account of just one per
        // folder. When the name already has a star, its own file is simply written again.
        GarDeleteTempSetups();
    }
    if (GarSaveSetup(temporary) != 0) {
        GarShowError(gGarageDialogs.garage, "gar_error_write");
        return;
    }
    // The starred name is what gets committed: the session uses the changed copy while the rider's
    // \".stp\" keeps its old values.
    StrCopy(g.name, sizeof g.name, temporary);
    GarCommitSetup(toBikeInfo);
}

// False for an item it does not know, which GarGarageProc reports as an unhandled message.
bool OnClick(const char* item)
{
    SetupSelection& g = gGarageSetup;
    const GarageDialogs& d = gGarageDialogs;
    auto is = [item](const char* name) { return StrICmp1252(item, name) == 0; };
    if (is("ID_UNDO")) {
        if (gGarageDirty) {
            g.setup = gGarageBaseline;
            gGarageDirty = 0;
            GarRefreshValues();
        }
    } else if (is("ID_DONE")) {
        Leave(0);
    } else if (is("ID_INFO")) {
        Leave(1);
    } else if (is("ID_SAVE")) {
        if (Named(g.name)) {
            // The pull-downs are refilled because a successful save may have turned "*rain" back
            // into "rain".
            if (SaveUnderOwnName() == 0)
                GarFillSetupCombos();
        } else {
            gGarageSaveSource = &g.setup;
            // Clears a code left from an earlier question, so that naming the setup does not set
            // off an unrelated action.
            gGaragePending = GARAGE_PENDING_NONE;
            Modal(d.save);
        }
    } else if (is("ID_SAVEAS")) {
        gGarageSaveSource = &g.setup;
        gGaragePending = GARAGE_PENDING_NONE;
        Modal(d.save);
    } else if (is("ID_DELETE")) {
        if (Named(g.name))
            Modal(d.deleteSetup);
    } else if (is("ID_COPYFROM") || is("ID_SHARED")) {
        // Both buttons open a dialog that can replace the working setup, so they share the
        // question about unsaved changes and differ only in the code and the dialog.
        const bool copy = is("ID_COPYFROM");
        if (gGarageDirty) {
            gGarageSaveSource = &g.setup;
            gGaragePending = copy ? GARAGE_PENDING_COPY_FROM : GARAGE_PENDING_SHARED;
            Modal(d.saveConfirm);
        } else {
            Modal(copy ? d.copyFrom : d.shared);
        }
    } else if (is("ID_NOTES")) {
        Modal(d.notes);
    } else if (is("ID_EXPORT")) {
        Modal(d.exportSetup);
    } else if (is("ID_FRONTTYRESETRESET")) {
        // Sets are passed counting from 1, with 0 for the end that is not meant: index 2 at the
        // front goes out as 3 and 0.
        EngBikeResetTyreSets(g.bike, gGarageFrontSet + 1, 0);
    } else if (is("ID_REARTYRESETRESET")) {
        EngBikeResetTyreSets(g.bike, 0, gGarageRearSet + 1);
    } else {
        return false;
    }
    return true;
}

// The stored name of a session pull-down's entry.
void StoreDefault(char* stored, const char* text)
{
    // Every branch assumes that stored has room for SETUP_NAME_SIZE characters. Empty means that
    // no setup is chosen.
    if (StrICmp1252(text, "-None-") == 0) {
        stored[0] = '\0';
    } else if (text[0] == '<') {
        std::string inner(text + 1);
        // The last '>' ends the name, so "<rain>" is stored as "\rain", the form that
        // SetupNamePath and the pull-downs use for the bike's own setups.
        const size_t close = inner.rfind('>');
        if (close != std::string::npos)
            inner.resize(close);
        StrPrintfC(stored, SETUP_NAME_SIZE, "\\%s", inner.c_str());
    } else {
        StrCopy(stored, SETUP_NAME_SIZE, text);
    }
}

void ChooseCompare(const char* text)
{
    GarageCompare& c = gGarageCompare;
    if (std::strcmp(text, "--------") == 0) {
        c.active = 0;
    } else {
        // Stays empty for "-Default-", which together with active set to 1 is how the default
        // setup is marked as the one compared.
        char stored[SETUP_NAME_SIZE] = "";
        if (StrICmp1252(text, "-Default-") != 0)
            StoreDefault(stored, text);
        char path[CAT_PATH_SIZE];
        const RiderSlot* s = CliLocalSlot();
        SetupNamePath(path, stored, gCliServerData.trackId, gCliServerData.layoutId, s ? s->bikeId : "");
        c.active = 1;
        StrCopy(c.name, sizeof c.name, stored);
        EngBikeLoadSetup(gGarageSetup.bike, &c.setup, path);
    }
    GarRefreshValues();
}

// The 0-based set whose name is text, or current when none is.
int MatchSet(const char (*names)[BIKE_RANGES_NAME], int count, const char* text, int current)
{
    // A name that fills its whole field without a terminator is passed over, since comparing it
    // would read past the field. The count is also held to the array's size.
    for (int k = 0; k < count && k < BIKE_RANGES_TYRE_SETS; ++k)
        if (memchr(names[k], 0, BIKE_RANGES_NAME) && StrICmp1252(names[k], text) == 0)
            return k;
    return current;
}

// The text is read before the item is known, as nearly all branches need it. Item names that match
// none give false.
bool OnPull(int dialog, const char* item)
{
    SetupSelection& g = gGarageSetup;
    char text[PULL_TEXT_SIZE] = "";
    EngGuiPullGetText(GamDialogItem(dialog, item), text);
    text[sizeof text - 1] = '\0';
    auto is = [item](const char* name) { return StrICmp1252(item, name) == 0; };
    const BikeSetupRanges& r = gGarageSetupRanges;
    if (is("ID_CURSETUP")) {
        // The pull-down already shows the new choice while the old setup is still loaded. The load
        // is put off, and GarLoadSelectedSetup reads the choice from the control again afterwards,
        // so nothing may refill the pull-down before then.
        if (gGarageDirty) {
            gGarageSaveSource = &g.setup;
            gGaragePending = GARAGE_PENDING_LOAD_CHOSEN;
            Modal(gGarageDialogs.saveConfirm);
        } else {
            GarLoadSelectedSetup(dialog);
        }
    } else if (is("ID_DRYQUAL")) {
        StoreDefault(g.qualify, text);
    } else if (is("ID_DRYRACE")) {
        StoreDefault(g.race, text);
    } else if (is("ID_WETQUAL")) {
        StoreDefault(g.wetQualify, text);
    } else if (is("ID_WETRACE")) {
        StoreDefault(g.wetRace, text);
    } else if (is("ID_COMPARESETUP")) {
        ChooseCompare(text);
    } else if (is("ID_FRONTCURTYRESET")) {
        gGarageFrontSet = MatchSet(r.frontTyreSetNames, r.frontTyreSetCount, text, gGarageFrontSet);
    } else if (is("ID_REARCURTYRESET")) {
        gGarageRearSet = MatchSet(r.rearTyreSetNames, r.rearTyreSetCount, text, gGarageRearSet);
    } else {
        return false;
    }
    return true;
}

// Lists no more names than the array holds, whatever the count says, and selects one only when the
// current index is within both limits.
void FillSetNames(int dialog, const char* control, const char (*names)[BIKE_RANGES_NAME], int count, int current)
{
    const int pull = GamDialogItem(dialog, control);
    EngGuiPullClear(pull);
    char name[BIKE_RANGES_NAME + 1];
    for (int k = 0; k < count && k < BIKE_RANGES_TYRE_SETS; ++k) {
        StrCopy(name, sizeof name, GarListName(names, count, BIKE_RANGES_TYRE_SETS, k));
        EngGuiPullAddItem(pull, name);
    }
    if (current >= 0 && current < count && current < BIKE_RANGES_TYRE_SETS)
        EngGuiPullSelectText(pull, GarListName(names, count, BIKE_RANGES_TYRE_SETS, current));
}

void ShowBlueprint(int dialog)
{
    const RiderSlot* s = CliLocalSlot();
    int bike = -1;
    // Without a local slot or a catalogued bike the picture is left as it is.
    if (s == nullptr || CatFindBike(&bike, s->bikeId) != 0)
        return;
    const BikeInfo& b = gBikes.items[bike];
    char image[CAT_PATH_SIZE], paint[CAT_PATH_SIZE] = "";
    if (CatFormatPath(image, "%sbikes\\%s\\%s", b.root, b.folder, b.garagePic) != 0)
        return;
    // Paint files of different bikes can share a name, so the owner has to match as well. The
    // paint stays empty when none matches or its path can't be formed.
    for (int i = 0; i < gBikePaints.count; ++i) {
        const PaintInfo& p = gBikePaints.items[i];
        if (p.owner == bike && StrICmp1252(p.file, s->bikePaint) == 0) {
            if (CatFormatPath(paint, "%sbikes\\%s\\paints\\%s.pnt", p.root, b.folder, p.file) != 0)
                paint[0] = '\0';
            break;
        }
    }
    EngGuiBitmapSetImage(GamDialogItem(dialog, "ID_BLUEPRINT"), image, paint);
}

// The bike's state is all zeros until it has been out: no pressure can be
// measured on a tyre that was never fitted.
bool HasRun(const BikeStateInfo& state)
{
    // One tyre with pressure is enough.
    return state.hotPressures[0] > 0.0f || state.hotPressures[1] > 0.0f;
}

// What the side panel's fuel and pressure rows are made from: the values
// of the working setup until the bike has been out, then the bike's own.
struct LiveInputs {
    // Compared byte by byte in ShowLive. All members are ints and floats; a member that brings
    // padding or a pointer would make that comparison unreliable.
    int ran, units, electric;
    float fuel, pressures[2], batteryCapacity;
};

// The inputs of the panel as last shown: a frame that changes none of them
// formats and sets nothing.
LiveInputs sShownLive;

// Until the bike has been out, the values the working setup sets (so that
// a change in a tab shows at once), not zeros that read as an empty tank
// and flat tyres; after a run, what the bike holds: the fuel left and the
// pressures it was fitted with, until the committed setup goes out on it.
LiveInputs ReadLive(const BikeStateInfo& state)
{
    const BikeSetupRanges& r = gGarageSetupRanges;
    const BikeSetup& w = gGarageSetup.setup;
    LiveInputs in{};
    // Flags are brought to 0 or 1, so two different nonzero values don't count as a change.
    in.ran = HasRun(state) ? 1 : 0;
    in.units = Units();
    in.electric = r.electric ? 1 : 0;
    in.batteryCapacity = r.batteryCapacity;
    if (in.ran) {
        in.fuel = state.fuel;
        in.pressures[0] = state.hotPressures[0];
        in.pressures[1] = state.hotPressures[1];
    } else {
        in.fuel = GarRangeValue(r.fuel, w.fuel);
        in.pressures[0] = GarRangeValue(r.frontPressure, w.frontPressure);
        in.pressures[1] = GarRangeValue(r.rearPressure, w.rearPressure);
    }
    return in;
}

// Shows the panel when its inputs changed, or always with all set.
void ShowLive(int dialog, const BikeStateInfo& state, bool all)
{
    const LiveInputs in = ReadLive(state);
    // The forced call on opening is needed because sShownLive outlives the dialog: the same values
    // on a second visit would otherwise leave the new panel unfilled.
    if (!all && std::memcmp(&in, &sShownLive, sizeof in) == 0)
        return;
    sShownLive = in;
    char fuel[GAR_TEXT_SIZE] = "";
    char pressures[2][GAR_TEXT_SIZE];
    if (!in.ran) {
        // An electric bike that has not been out keeps an empty fuel text.
        if (!in.electric)
            GarFormatValue(fuel, GAR_FORM_FUEL, in.fuel, in.units);
        for (int w = 0; w < 2; ++w)
            GarFormatValue(pressures[w], GAR_FORM_PRESSURE, in.pressures[w], in.units);
    } else {
        const double litres = in.fuel;
        // For an electric bike the fuel figure is measured against the battery's capacity: 6 of 8
        // shows "75%". A capacity of 0 shows "0%" instead of dividing by it.
        if (in.electric)
            StrPrintfC(fuel, sizeof fuel, "%d%%",
                       in.batteryCapacity > 0.0f ? MthRoundInt(litres * 100.0 / in.batteryCapacity) : 0);
        else if (in.units == UNITS_US)
            StrPrintfC(fuel, sizeof fuel, "%.2f gal", litres * 0.26417);
        else
            StrPrintfC(fuel, sizeof fuel, "%.2f L", litres);
        for (int w = 0; w < 2; ++w) {
            // 200 kPa reads "29.0 psi" in US and UK units and "2.00 bar" otherwise. The UK setting
            // thus shares psi with the US one, but its fuel is shown in litres.
            const double kpa = in.pressures[w];
            if (in.units == UNITS_US || in.units == UNITS_UK)
                StrPrintfC(pressures[w], sizeof pressures[w], "%.1f psi", kpa * 0.145038);
            else
                StrPrintfC(pressures[w], sizeof pressures[w], "%.2f bar", kpa / 100.0);
        }
    }
    EngGuiSetItemTextId(GamDialogItem(dialog, "ID_LIVETITLE"), in.ran ? "gar_live_bike" : "gar_live_setup");
    EngGuiSetItemText(GamDialogItem(dialog, "ID_FUEL"), fuel);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_FRONTPRESSURE"), pressures[0]);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_REARPRESSURE"), pressures[1]);
}

void OnOpen(int dialog)
{
    const BikeSetupRanges& r = gGarageSetupRanges;
    BikeStateInfo state{};
    // Asked with 0 for both sets, since the fitted ones are only learnt from this answer. Later
    // calls pass the chosen sets.
    EngBikeGetState(gGarageSetup.bike, &state, 0, 0);
    gGarageFrontSet = state.frontTyreSet;
    gGarageRearSet = state.rearTyreSet;
    FillSetNames(dialog, "ID_FRONTCURTYRESET", r.frontTyreSetNames, r.frontTyreSetCount, gGarageFrontSet);
    FillSetNames(dialog, "ID_REARCURTYRESET", r.rearTyreSetNames, r.rearTyreSetCount, gGarageRearSet);

    EngGuiSetItemTextId(GamDialogItem(dialog, "ID_FUELTEXT"), r.electric ? "cc_battery" : "cc_fuel");
    // The zone temperatures are bare numbers: their label carries the unit.
    const char* temperatures = Units() == UNITS_US ? "gar_tyretemp_f" : "gar_tyretemp_c";
    EngGuiSetItemTextId(GamDialogItem(dialog, "ID_FRONTTYRETEMP_LABEL"), temperatures);
    EngGuiSetItemTextId(GamDialogItem(dialog, "ID_REARTYRETEMP_LABEL"), temperatures);
    ShowLive(dialog, state, true);
    // With limited sets the rider gets no button to renew them.
    if (gCliServerData.limitedTyreSets) {
        EngGuiHideItem(GamDialogItem(dialog, "ID_FRONTTYRESETRESET"));
        EngGuiHideItem(GamDialogItem(dialog, "ID_REARTYRESETRESET"));
    }
    ShowBlueprint(dialog);

    char path[CAT_PATH_SIZE];
    ProfileIni(path);
    gGarageTab = 0;
    EngIniReadInt(path, "ui", "garage_tab", &gGarageTab);
    if (!GarHasEcuTab(r)) {
        // The profile may remember the ECU tab from another bike. This one has no such dialog
        // open, so the first tab is taken.
        if (gGarageTab == 4)
            gGarageTab = 0;
        EngGuiHideItem(GamDialogItem(dialog, "ID_ECU_TAB"));
    }
    // Drawn over, and empty until a write fails.
    EngGuiSetItemText(GamDialogItem(dialog, "ID_TYREWEAR"), "");
    // Asks for the item-drawn message, which GarGarageProc answers with DrawTyreWear.
    EngGuiSetItemDrawEvent(GamDialogItem(dialog, "ID_TYREWEAR"));
    GarShowError(dialog, nullptr);
}

// Null zones before the first run: empty cells rather than a row of zeros.
void DrawTemperatures(int dialog, const char* list, const float* zones)
{
    const int item = GamDialogItem(dialog, list);
    char text[32];
    for (int z = 0; z < 3; ++z) {
        if (!zones) {
            EngGuiListSetCellText(item, 0, z, "");
            continue;
        }
        const double t = zones[z];
        // Fahrenheit is cut to a whole number before 32 is added: 85.5 gives 153.9, then 153, and
        // shows 185. Celsius is cut when printed, so the same tyre shows 85.
        const double shown = Units() == UNITS_US ? static_cast<double>(static_cast<long long>(t * 1.8)) + 32.0 : t;
        // A value far outside the int range prints as 0, because converting it would be undefined.
        StrPrintfC(text, sizeof text, "%d", static_cast<int>(shown > -1e9 && shown < 1e9 ? shown : 0.0));
        EngGuiListSetCellText(item, 0, z, text);
    }
}

void OnDraw(int dialog)
{
    BikeStateInfo state{};
    // Passing the chosen sets makes the readouts follow the two tyre pull-downs.
    EngBikeGetState(gGarageSetup.bike, &state, gGarageFrontSet + 1, gGarageRearSet + 1);
    const bool ran = HasRun(state);
    ShowLive(dialog, state, false);
    DrawTemperatures(dialog, "ID_FRONTTYRETEMP", ran ? state.frontZoneTemperatures : nullptr);
    DrawTemperatures(dialog, "ID_REARTYRETEMP", ran ? state.rearZoneTemperatures : nullptr);
    // The same test as in OnClick, so the button is enabled exactly when a click would open the
    // delete dialog.
    EngGuiEnableItem(GamDialogItem(dialog, "ID_DELETE"), Named(gGarageSetup.name) ? 1 : 0);
    EngGuiEnableItem(GamDialogItem(dialog, "ID_UNDO"), gGarageDirty ? 1 : 0);
}

// Front tyre at y 500, rear at 760: a light box and one dark column per zone,
// the dark part shrinking from the top as the zone wears.
void DrawTyreWear()
{
    BikeStateInfo state{};
    EngBikeGetState(gGarageSetup.bike, &state, gGarageFrontSet + 1, gGarageRearSet + 1);
    const float tops[] = {500.0f, 760.0f};
    const float* wear[] = {state.frontZoneWear, state.rearZoneWear};
    for (int w = 0; w < 2; ++w) {
        const float top = tops[w];
        EngDrwRectFilled(1160.0f / 1600.0f, top / 900.0f, 1310.0f / 1600.0f, (top + 40.0f) / 900.0f,
                         static_cast<int>(0xFFF0F0F0u));
        for (int z = 0; z < 3; ++z) {
            float v = wear[w][z];
            // Wear is held to 0 to 1 so that the column stays inside its box.
            v = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; // NaN too
            const float x = 1160.0f + 50.0f * static_cast<float>(z);
            // The top edge moves down with the wear and the bottom stays put. At 0.25 a front
            // column runs from 510 to 540, 30 of its 40 units. Coordinates are laid out in 1600 x
            // 900 and divided down to fractions of the screen.
            EngDrwRectFilled(x / 1600.0f, (top + v * 40.0f) / 900.0f, (x + 50.0f) / 1600.0f, (top + 40.0f) / 900.0f,
                             static_cast<int>(0xFF1F1F1Fu));
        }
    }
}

} // namespace

// One engine map leaves nothing to choose, so it takes at least two to count. The other settings
// count only when ecuValid is set, while the maps count without it.
int GarHasEcuTab(const BikeSetupRanges& r)
{
    return (r.ecuValid && (r.tcsCount || r.engineBrakingCount || r.antiWheelingCount || r.launchRpm.count)) ||
                   r.engineMapCount > 1
               ? 1
               : 0;
}

// A null key empties the line. The dialog passed in is expected to have an "ID_ERROR" item.
int GarShowError(int dialog, const char* key)
{
    const int item = GamDialogItem(dialog, "ID_ERROR");
    if (key)
        EngGuiSetItemTextId(item, key);
    else
        EngGuiSetItemText(item, "");
    return 0;
}

int GarRunPendingAction()
{
    // The code is taken and cleared before anything runs, so an action is carried out once and
    // can't be repeated by a later confirmation.
    const int pending = gGaragePending;
    gGaragePending = GARAGE_PENDING_NONE;
    const GarageDialogs& d = gGarageDialogs;
    switch (pending) {
    case GARAGE_PENDING_LEAVE:
        GarCommitSetup(0);
        break;
    case GARAGE_PENDING_LOAD_CHOSEN:
        // The load comes first because it reads the rider's choice from the pull-down; refilling
        // first would select the old setup's name again.
        GarLoadSelectedSetup(d.garage);
        GarFillSetupCombos();
        break;
    case GARAGE_PENDING_COPY_FROM:
        Modal(d.copyFrom);
        break;
    case GARAGE_PENDING_SHARED:
        Modal(d.shared);
        break;
    // In both cases only the display is brought up to date: the values and the pull-downs.
    case GARAGE_PENDING_COPIED:
    case GARAGE_PENDING_SHARED_SAVED:
        GarRefreshValues();
        GarFillSetupCombos();
        break;
    case GARAGE_PENDING_LEAVE_TO_INFO:
        GarCommitSetup(1);
        break;
    // Reached after a plain save with nothing waiting; the new name still has to appear in the
    // pull-downs.
    default:
        GarFillSetupCombos();
        break;
    }
    return 0;
}

// Returns 1 for a message it dealt with and 0 for the rest, including clicks and pulls on items it
// does not know.
int GarGarageProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        OnOpen(dialog);
        return 1;
    case GUI_MSG_CLOSE: {
        char path[CAT_PATH_SIZE];
        ProfileIni(path);
        // OnOpen reads this back, so the garage reopens on the tab last shown.
        EngIniWriteInt(path, "ui", "garage_tab", gGarageTab);
        return 1;
    }
    case GUI_MSG_ACTIVATE:
        GarFillSetupCombos();
        if (gGarageTab >= 0 && gGarageTab < 5)
            EngGuiSetItemState(GamDialogItem(dialog, kTabItems[gGarageTab]), 1);
        return 1;
    case GUI_MSG_DRAW:
        OnDraw(dialog);
        return 1;
    case GUI_MSG_TAB:
        for (int t = 0; t < 5; ++t)
            if (StrICmp1252(item, kTabItems[t]) == 0) {
                const int* tab = TabDialog(t);
                // An arg of 0 means the tab is being shown, anything else that it is being hidden.
                // Only showing records the index, so the order of the two messages does not
                // matter.
                if (arg == 0) {
                    EngGuiDialogShow(*tab, 0, 0);
                    gGarageTab = t;
                } else {
                    EngGuiDialogHide(*tab);
                }
                return 1;
            }
        return 0;
    case GUI_MSG_ESCAPE:
        // Escape drops the changes and commits the baseline. ID_DONE, by contrast, keeps them in a
        // temporary copy.
        if (gGarageDirty) {
            gGarageSetup.setup = gGarageBaseline;
            gGarageDirty = 0;
            GarRefreshValues();
        }
        GarCommitSetup(0);
        return 1;
    case GUI_MSG_CLICK:
        return OnClick(item) ? 1 : 0;
    case GUI_MSG_PULL:
        return OnPull(dialog, item) ? 1 : 0;
    case GUI_MSG_ITEM_DRAWN:
        if (StrICmp1252(item, "ID_TYREWEAR") != 0)
            return 0;
        DrawTyreWear();
        return 1;
    default:
        return 0;
    }
}

int GarSaveConfirmProc(int dialog, int message, int, const char* item)
{
    if (message != GUI_MSG_CLICK)
        return 0;
    SetupSelection& g = gGarageSetup;
    if (StrICmp1252(item, "ID_YES") == 0) {
        EngGuiDialogHide(dialog);
        // A setup without a name of its own can't be saved directly. The pending code is left set
        // while the save dialog asks for one.
        if (!Named(g.name)) {
            Modal(gGarageDialogs.save);
            return 1;
        }
        if (SaveUnderOwnName() != 0)
            return 1; // the pending action waits for a save that happened
        // Nothing has refilled the pull-downs since the question came up, so a waiting load still
        // finds the rider's choice.
        GarRunPendingAction();
    } else if (StrICmp1252(item, "ID_NO") == 0) {
        EngGuiDialogHide(dialog);
        // Restored before the pending action runs, so that what follows starts from the unchanged
        // setup.
        g.setup = gGarageBaseline;
        gGarageDirty = 0;
        GarRefreshValues();
        GarRunPendingAction();
    } else if (StrICmp1252(item, "ID_CANCEL") == 0) {
        // Puts the pull-down back on the setup that is still loaded, after a choice that is not
        // carried out.
        GarFillSetupCombos();
        EngGuiDialogHide(dialog);
    } else {
        return 0;
    }
    return 1;
}

// Escape is Cancel: the garage stays with its changes. "Unnamed" leaves with
// them as they are, the setup keeping its empty or bike-folder name.
int GarDefaultSaveConfirmProc(int dialog, int message, int, const char* item)
{
    if (message == GUI_MSG_ESCAPE) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    if (message != GUI_MSG_CLICK)
        return 0;
    if (StrICmp1252(item, "ID_OK") == 0) {
        EngGuiDialogHide(dialog);
        // The pending code stays set, so the way of leaving is not lost while the rider types a
        // name.
        Modal(gGarageDialogs.save);
    } else if (StrICmp1252(item, "ID_NO") == 0) {
        EngGuiDialogHide(dialog);
        // GarCommitSetup does not look at the dirty flag, so the changed values are committed
        // without a file being written for them.
        GarRunPendingAction();
    } else if (StrICmp1252(item, "ID_CANCEL") == 0) {
        EngGuiDialogHide(dialog);
    } else {
        return 0;
    }
    return 1;
}
