// The garage's small setup dialogs: save under a name, overwrite, delete,
// copy from another track, notes, export as a page, and setups other riders
// shared. A name is refused with the dialog's error line rather than cut (a
// cut name names another file), and a save that was not written leaves the
// garage as it was, so unsaved work never looks saved.
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/menus/gar_text.h"
#include "game/menus/garage.h"
#include "game/menus/menus.h"
#include "game/multiplayer/cli_client.h"
#include "game/results/exp_results.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// Handles the messages of the garage's setup dialogs and checks names and setups before they are
// saved or taken over. Each dialog procedure returns 1 for a message it has dealt with. Saves go
// through SaveChecked, which tests the name, writes, and only then marks the working setup clean.
// When a name is already taken, the dialog hides and another one opens, so the name, the setup to
// save and the follow-up action travel in globals: gGarageOverwriteName or gGarageExportName,
// gGarageSaveSource and gGaragePending. Setups copied from a track or shared by a rider use the
// same route.
char gGarageOverwriteName[GAR_DIALOG_NAME_SIZE];
char gGarageExportName[GAR_DIALOG_NAME_SIZE];
int gGarageExportOverwrite;

namespace {

// Kept from the export dialog's open message until its close, so that a No in the overwrite prompt
// can bring the export dialog back.
int sExportDialog;
// It has static storage because gGarageSaveSource points at it after GarCopySetupFrom has
// returned, when the name was taken and the save dialog finishes the job.
BikeSetup sCopy; // a setup copied from another track, until it is saved

bool Is(const char* item, const char* name)
{
    return item && StrICmp1252(item, name) == 0;
}

bool Leaving(int message, const char* item)
{
    return message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && Is(item, "ID_CANCEL"));
}

// The same for a dialog that types into its name field from the start.
bool LeavingNamed(int message, int arg, const char* item, const char* field)
{
    return Leaving(message, item) || GamEscapedFromField(message, arg, item, field);
}

void Modal(int dialog)
{
    EngGuiDialogShow(dialog, 1, 0);
}

// The edit or list text, at most 259 characters.
void EditText(int dialog, const char* control, char* out)
{
    // Ended both before and after the call: a read that writes nothing gives an empty string, and
    // one that fills the buffer still has a terminator.
    out[0] = '\0';
    EngGuiEditGetText(GamDialogItem(dialog, control), GAR_DIALOG_NAME_SIZE, out);
    out[GAR_DIALOG_NAME_SIZE - 1] = '\0';
}

// The selected row of a list, -1 for none.
int Selection(int dialog, const char* control)
{
    int row = -1;
    if (EngGuiListGetSelection(GamDialogItem(dialog, control), &row) != 0)
        return -1;
    return row;
}

// Takes the result of Selection as it is: the -1 for no selection makes it fail with out left
// empty.
bool RowText(int dialog, const char* control, int row, char* out)
{
    out[0] = '\0';
    if (row < 0 || EngGuiListGetCellText(GamDialogItem(dialog, control), row, 0, GAR_DIALOG_NAME_SIZE, out) != 0)
        return false;
    out[GAR_DIALOG_NAME_SIZE - 1] = '\0';
    return true;
}

// Reads the number stored with a row, which is a gTracks index in the copy dialog and a
// gSharedSetups index in the shared one. A row's position is not that index, because both lists
// skip entries.
int RowData(int dialog, const char* control, int row)
{
    int value = -1;
    if (EngGuiListGetCellData(GamDialogItem(dialog, control), row, 0, &value) != 0)
        return -1;
    return value;
}

// Empties the edit box and starts editing it.
void StartEditing(int dialog, const char* control)
{
    const int edit = GamDialogItem(dialog, control);
    EngGuiSetItemText(edit, "");
    EngGuiSetItemState(edit, 1);
}

// One row per entry of folder with extension ext, showing its base name.
void ListFolder(int dialog, const char* control, const char* folder, const char* ext)
{
    const int list = GamDialogItem(dialog, control);
    // The list is cleared first, so rows from the last time the dialog was shown do not pile up.
    EngGuiListTruncate(list, 0);
    struct Visit {
        const char* ext;
        std::vector<std::string> names;
    } visit{ext, {}};
    CatForEachListed(
        folder, ext,
        [](const char* name, void* context) {
            Visit& v = *static_cast<Visit*>(context);
            // The last dot splits the name, so "wet.v2.stp" is listed as "wet.v2". A name with no
            // dot is left out.
            const char* dot = std::strrchr(name, '.');
            if (dot && StrICmp1252(dot + 1, v.ext) == 0)
                v.names.emplace_back(name, static_cast<size_t>(dot - name));
            return 0;
        },
        &visit);
    for (const std::string& name : visit.names) {
        int row = 0;
        EngGuiListAddRow(list, &row, name.c_str());
    }
}

const char* LocalBikeId()
{
    const RiderSlot* s = CliLocalSlot();
    return s ? s->bikeId : "";
}

// The saved setup is now the working one, clean, under name.
void Saved(const char* name)
{
    StrCopy(gGarageSetup.name, sizeof gGarageSetup.name, name);
    // The baseline must be taken from the working setup after the save, together with clearing the
    // dirty flag, so that the two agree on there being nothing unsaved.
    gGarageBaseline = gGarageSetup.setup;
    gGarageDirty = 0;
}

// Saves under a checked name: 0 written, 1 refused or not written, with the
// reason in the dialog's error line.
int SaveChecked(int dialog, const char* name)
{
    if (!GarNameUsable(name)) {
        GarShowError(dialog, "gar_error_name");
        return 1;
    }
    // A failed write returns before Saved runs, so the name, the baseline and the dirty flag stay
    // as they were.
    if (GarSaveSetup(name) != 0) {
        GarShowError(dialog, "gar_error_write");
        return 1;
    }
    GarShowError(dialog, nullptr);
    Saved(name);
    return 0;
}

bool SharedRowUsable(int row)
{
    // Also turns away the -1 that RowData gives for a row it could not read.
    if (row < 0 || row >= CLI_SHARED_SETUPS)
        return false;
    const SharedSetupSlot& s = gSharedSetups[row];
    // The order matters: memchr first proves that the name ends inside its array, and only then
    // may GarNameUsable read it as a string. The setup's indices must also fit the current bike's
    // ranges, because they were chosen by another rider.
    return s.inUse && memchr(s.setupName, 0, sizeof s.setupName) && GarNameUsable(s.setupName) &&
           GarSetupFitsRanges(s.setup, gGarageSetupRanges);
}

// The bound is inclusive and never drops below 0, so index 0 passes even where the bike offers
// nothing. With a count of 0 the caller passes -1, which is treated as 0: index 0 fits and index 1
// does not.
bool InRange(int index, int bound)
{
    return index >= 0 && index <= (bound > 0 ? bound : 0);
}

} // namespace

int GarNameUsable(const char* name)
{
    if (!SetupPlainNameValid(name) || name[0] == '<')
        return 0;
    // These names are refused because they would read as labels and not as setups: the exported
    // page, for one, prints -Default- for a setup without a name.
    for (const char* reserved : {"-Default-", "-None-", "--------"})
        if (StrICmp1252(name, reserved) == 0)
            return 0;
    return 1;
}

int GarSetupFitsRanges(const BikeSetup& s, const BikeSetupRanges& r)
{
    // Capped at the array's size, so a larger gear count in the ranges cannot read past gearRatio.
    const int gears = r.gearCount < BIKE_SETUP_GEARS ? r.gearCount : BIKE_SETUP_GEARS;
    for (int g = 0; g < gears; ++g)
        if (!InRange(s.gearRatio[g], r.gearRatioCount - 1))
            return 0;
    // Two kinds of bound meet here. Items picked from a list run from 0 to count - 1, so 3
    // compounds allow 0 to 2. Stepped ranges and the rider aids allow the count itself, so a
    // pressure range with count 10 allows 0 to 10. A new setting needs the right kind, or its last
    // value is refused or one too many is let in.
    const struct {
        int index, bound;
    } checks[] = {
        {s.rakeAngle, r.rakePositions - 1},
        {s.steerOffset, r.steerOffset.count},
        {s.forkOffset, r.forkOffset.count},
        {s.swingarmPivot, r.swingarmPivotPositions - 1},
        {s.swingarmLength, r.swingarmLengthPositions - 1},
        {s.fuel, r.fuel.count},
        {s.clutchRampsAngle, r.rampsAngle.count},
        {s.clutchPressurePlate, r.pressurePlate.count},
        {s.primaryRatio, r.primaryRatioCount - 1},
        {s.frontSprocket, r.frontSprocketCount - 1},
        {s.rearSprocket, r.rearSprocketCount - 1},
        {s.frontSpringLeft, r.frontSpring.count},
        {s.frontSpringRight, r.frontSpring.count},
        {s.frontCompression, r.frontCompressionCount - 1},
        {s.frontRebound, r.frontReboundCount - 1},
        {s.frontPreload, r.frontPreload.count},
        {s.frontRideHeight, r.frontRideHeight.count},
        {s.frontOil, r.frontOilLevel.count},
        {s.rearSpring, r.rearSpring.count},
        {s.rearCompression, r.rearCompressionCount - 1},
        {s.rearFastCompression, r.rearFastCompressionCount - 1},
        {s.rearRebound, r.rearReboundCount - 1},
        {s.rearPreload, r.rearPreload.count},
        {s.rearRideHeight, r.rearRideHeight.count},
        {s.rodLength, r.rodLength.count},
        {s.frontCompound, r.frontCompoundCount - 1},
        {s.rearCompound, r.rearCompoundCount - 1},
        {s.frontTyreSet, r.frontTyreSetCount - 1},
        {s.rearTyreSet, r.rearTyreSetCount - 1},
        {s.frontPressure, r.frontPressure.count},
        {s.rearPressure, r.rearPressure.count},
        {s.frontBrakeLeverage, r.frontLeverageCount - 1},
        {s.frontMasterCylinder, r.frontMasterCylinderCount - 1},
        {s.frontDisc, r.frontDiscCount - 1},
        {s.rearBrakeLeverage, r.rearLeverageCount - 1},
        {s.rearMasterCylinder, r.rearMasterCylinderCount - 1},
        {s.rearDisc, r.rearDiscCount - 1},
        {s.steerDamper, r.steerDamperCount - 1},
        {s.engineMap, r.engineMapCount - 1},
        {s.tcs, r.tcsCount},
        {s.engineBraking, r.engineBrakingCount},
        {s.antiWheeling, r.antiWheelingCount},
        {s.launchControlRpm, r.launchRpm.count},
        {s.launchControlDisableGear, r.gearCount},
    };
    for (const auto& c : checks)
        if (!InRange(c.index, c.bound))
            return 0;
    // The notes are later copied as a string, so a setup whose notes have no terminator inside the
    // array does not fit either.
    return memchr(s.notes, 0, sizeof s.notes) ? 1 : 0;
}

// Returns 0 only once the setup is written and the dialog hidden. A 1 covers an empty name, which
// shows no error, a refused name, a failed write, and a name already in use, where the overwrite
// prompt takes over.
int GarSaveSetupAs(const char* name)
{
    const int dialog = gGarageDialogs.save;
    if (name[0] == '\0')
        return 1;
    if (!GarNameUsable(name)) {
        GarShowError(dialog, "gar_error_name");
        return 1;
    }
    if (GarSetupExists(name)) {
        // The prompt has no other way to learn the name, so it is stored before the prompt is
        // shown.
        StrCopy(gGarageOverwriteName, sizeof gGarageOverwriteName, name);
        EngGuiDialogHide(dialog);
        Modal(gGarageDialogs.overwrite);
        return 1;
    }
    if (SaveChecked(dialog, name) != 0)
        return 1;
    EngGuiDialogHide(dialog);
    // What the rider was about to do when asked to save runs only after the write succeeded.
    GarRunPendingAction();
    return 0;
}

int GarSetupSaveProc(int dialog, int message, int arg, const char* item)
{
    char text[GAR_DIALOG_NAME_SIZE];
    if (message == GUI_MSG_ACTIVATE) {
        StartEditing(dialog, "ID_SETUPNAME");
        GarShowError(dialog, nullptr);
        char folder[CAT_PATH_SIZE];
        if (SetupFolderPath(folder, gCliServerData.trackId, gCliServerData.layoutId, LocalBikeId()) == 0)
            ListFolder(dialog, "ID_LIST", folder, "stp");
        else
            EngGuiListTruncate(GamDialogItem(dialog, "ID_LIST"), 0);
        return 1;
    }
    if (message == GUI_MSG_LIST_SELECT && Is(item, "ID_LIST")) {
        if (!RowText(dialog, "ID_LIST", Selection(dialog, "ID_LIST"), text))
            return 1;
        // With arg 0 the row's name is put in the edit box and nothing is saved. Any other arg
        // counts as choosing that file and goes straight to the overwrite prompt, without asking
        // whether it exists, since it was just listed.
        if (arg == 0) {
            // The name goes in unchecked here; GarSaveSetupAs checks it when the rider confirms.
            EngGuiSetItemText(GamDialogItem(dialog, "ID_SETUPNAME"), text);
        } else if (!GarNameUsable(text)) {
            GarShowError(dialog, "gar_error_name");
        } else {
            StrCopy(gGarageOverwriteName, sizeof gGarageOverwriteName, text);
            EngGuiDialogHide(dialog);
            Modal(gGarageDialogs.overwrite);
        }
        return 1;
    }
    if ((message == GUI_MSG_CLICK && Is(item, "ID_OK")) || GamEnteredInField(message, arg, item, "ID_SETUPNAME")) {
        EditText(dialog, "ID_SETUPNAME", text);
        // The result can be dropped, because GarSaveSetupAs shows the error or moves to the next
        // dialog itself.
        GarSaveSetupAs(text);
        return 1;
    }
    if (LeavingNamed(message, arg, item, "ID_SETUPNAME")) {
        EngGuiDialogHide(dialog);
        // Leaving without a save cancels the waiting action too; otherwise a later, unrelated save
        // would carry it out.
        gGaragePending = GARAGE_PENDING_NONE;
        return 1;
    }
    return 0;
}

int GarSetupOverwriteProc(int dialog, int message, int, const char* item)
{
    if (message == GUI_MSG_ESCAPE) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    if (message == GUI_MSG_ACTIVATE) {
        GarShowError(dialog, nullptr);
        return 1;
    }
    if (message != GUI_MSG_CLICK)
        return 0;
    if (Is(item, "ID_YES")) {
        char name[GAR_DIALOG_NAME_SIZE];
        StrCopy(name, sizeof name, gGarageOverwriteName);
        // On failure the prompt stays up with the reason in its own error line, and the pending
        // action does not run.
        if (SaveChecked(dialog, name) != 0)
            return 1;
        EngGuiDialogHide(dialog);
        GarRunPendingAction();
    } else if (Is(item, "ID_NO")) {
        EngGuiDialogHide(dialog);
        // No goes back to the save dialog for another name. gGaragePending is left alone, so the
        // waiting action still follows once a save succeeds.
        Modal(gGarageDialogs.save);
    } else {
        return 0;
    }
    return 1;
}

int GarSetupDeleteProc(int dialog, int message, int, const char* item)
{
    if (message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && Is(item, "ID_NO"))) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    if (message != GUI_MSG_CLICK || !Is(item, "ID_YES"))
        return 0;
    SetupSelection& g = gGarageSetup;
    char temporary[SETUP_NAME_SIZE + 2];
    // Two entries are deleted: the name with a star in front and the plain name. Both calls need
    // g.name, so it is emptied only afterwards.
    StrPrintfC(temporary, sizeof temporary, "*%s", g.name);
    GarDeleteSetup(temporary);
    GarDeleteSetup(g.name);
    g.name[0] = '\0';
    // The order counts: the ranges are asked for with the setup just loaded, and the baseline is
    // copied from it, so the garage shows no unsaved changes after a delete.
    EngBikeLoadSetup(g.bike, &g.setup, "");
    EngBikeGetSetupRanges(g.bike, &g.setup, &gGarageSetupRanges);
    gGarageBaseline = g.setup;
    gGarageDirty = 0;
    GarRefreshValues();
    EngGuiDialogHide(dialog);
    GarFillSetupCombos();
    return 1;
}

int GarCopySetupFrom(int dialog)
{
    const int setupRow = Selection(dialog, "ID_SETUPSLIST");
    const int trackRow = Selection(dialog, "ID_TRACKSLIST");
    char name[GAR_DIALOG_NAME_SIZE];
    // Without a selected track this stays -1, which the next test treats like an index past the
    // end of gTracks.
    const int track = trackRow >= 0 ? RowData(dialog, "ID_TRACKSLIST", trackRow) : -1;
    // With no setup or no track chosen there is nothing to copy, so the dialog simply closes.
    if (!RowText(dialog, "ID_SETUPSLIST", setupRow, name) || track < 0 || track >= gTracks.count) {
        EngGuiDialogHide(dialog);
        return 0;
    }
    // Checked before the name becomes part of a path.
    if (!GarNameUsable(name)) {
        GarShowError(dialog, "gar_error_name");
        return 1;
    }
    const TrackInfo& t = gTracks.items[track];
    char path[CAT_PATH_SIZE];
    // The path is built with the other track's id and layout but the local rider's bike, so the
    // setup copied is always for the same bike.
    SetupNamePath(path, name, t.id, t.layout, LocalBikeId());
    EngBikeLoadSetup(gGarageSetup.bike, &sCopy, path);
    gGarageSaveSource = &sCopy;
    if (GarSetupExists(name)) {
        EngGuiDialogHide(dialog);
        // The name is taken on this track, so the save dialog decides between a new name and
        // overwriting. The pending value records that the setup waiting to be saved is the copied
        // one.
        gGaragePending = GARAGE_PENDING_COPIED;
        Modal(gGarageDialogs.save);
        return 0;
    }
    if (SaveChecked(dialog, name) != 0)
        return 1;
    // Reached only after the write, so the garage's values and lists never show a copy that was
    // not saved.
    GarRefreshValues();
    GarFillSetupCombos();
    EngGuiDialogHide(dialog);
    return 0;
}

int GarSetupCopyFromProc(int dialog, int message, int arg, const char* item)
{
    if (message == GUI_MSG_ACTIVATE) {
        const int tracks = GamDialogItem(dialog, "ID_TRACKSLIST");
        EngGuiListTruncate(tracks, 0);
        for (int i = 0; i < gTracks.count; ++i) {
            const TrackInfo& t = gTracks.items[i];
            // The current track is left out only if both id and layout match, so another layout of
            // the same track can still be copied from.
            if (StrICmp1252(t.id, gCliServerData.trackId) == 0 && StrICmp1252(t.layout, gCliServerData.layoutId) == 0)
                continue;
            int row = 0;
            // The track's index is stored with the row, as the skip above shifts them apart: with
            // the current track at index 2, track 3 can land in row 2.
            if (EngGuiListAddRow(tracks, &row, t.name) == 0)
                EngGuiListSetCellData(tracks, row, 0, i);
        }
        // The setups belong to a selected track, and none is selected yet.
        EngGuiListTruncate(GamDialogItem(dialog, "ID_SETUPSLIST"), 0);
        GarShowError(dialog, nullptr);
        return 1;
    }
    if (message == GUI_MSG_LIST_SELECT && Is(item, "ID_TRACKSLIST")) {
        const int row = Selection(dialog, "ID_TRACKSLIST");
        if (arg == 0 && row >= 0)
            GarFillCopyList(RowData(dialog, "ID_TRACKSLIST", row));
        return 1;
    }
    // Selecting a setup with arg 1 does the same as pressing OK.
    if ((message == GUI_MSG_LIST_SELECT && Is(item, "ID_SETUPSLIST") && arg == 1) ||
        (message == GUI_MSG_CLICK && Is(item, "ID_OK"))) {
        GarCopySetupFrom(dialog);
        return 1;
    }
    if (Leaving(message, item)) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    return 0;
}

int GarSetupNotesProc(int dialog, int message, int, const char* item)
{
    const int edit = GamDialogItem(dialog, "ID_EDIT");
    switch (message) {
    case GUI_MSG_OPEN:
        // The box stops at its size less two: 499 characters, the notes'.
        EngGuiEditSetOption(edit, BIKE_SETUP_NOTES + 1);
        return 1;
    case GUI_MSG_ACTIVATE: {
        char notes[BIKE_SETUP_NOTES];
        StrCopy(notes, sizeof notes, gGarageSetup.setup.notes);
        EngGuiSetItemText(edit, notes);
        return 1;
    }
    case GUI_MSG_CLICK:
        if (Is(item, "ID_OK")) {
            // The array has one byte more than the size given to the read, so the terminator set
            // below it stays in bounds. StrCopy then cuts the text to the size of the notes field.
            char text[BIKE_SETUP_NOTES + 1] = "";
            EngGuiEditGetText(edit, BIKE_SETUP_NOTES, text);
            text[BIKE_SETUP_NOTES] = '\0';
            // OK changes the working setup in memory; no file is written here.
            StrCopy(gGarageSetup.setup.notes, sizeof gGarageSetup.setup.notes, text);
            EngGuiDialogHide(dialog);
            return 1;
        }
        break;
    default:
        break;
    }
    if (Leaving(message, item)) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    return 0;
}

namespace {

// Writes the page; 1 with the dialog's error line when it was not written.
int Export(int dialog, const char* name)
{
    if (GarExportSetup(&gGarageSetup.setup, gGarageSetup.name, name) != 0) {
        GarShowError(dialog, "gar_error_export");
        return 1;
    }
    GarShowError(dialog, nullptr);
    EngGuiDialogHide(dialog);
    return 0;
}

// Keeps the name for the prompt, which exports from gGarageExportName after this dialog is hidden.
void AskExportOverwrite(int dialog, const char* name)
{
    StrCopy(gGarageExportName, sizeof gGarageExportName, name);
    EngGuiDialogHide(dialog);
    Modal(gGarageExportOverwrite);
}

} // namespace

int GarSetupExportProc(int dialog, int message, int arg, const char* item)
{
    char text[GAR_DIALOG_NAME_SIZE];
    switch (message) {
    case GUI_MSG_OPEN:
        sExportDialog = dialog;
        // The overwrite prompt lives as long as the export dialog: opened with it here and closed
        // with it below, where a zero handle is skipped.
        gGarageExportOverwrite = 0;
        GamOpenDialog(&gGarageExportOverwrite, "idd_setup_export_overwrite", GarSetupExportOverwriteProc);
        return 0;
    case GUI_MSG_CLOSE:
        if (gGarageExportOverwrite)
            GamCloseDialog(gGarageExportOverwrite);
        gGarageExportOverwrite = 0;
        sExportDialog = 0;
        return 0;
    case GUI_MSG_ACTIVATE: {
        StartEditing(dialog, "ID_EXPORTNAME");
        GarShowError(dialog, nullptr);
        char folder[CAT_PATH_SIZE];
        if (CatFormatPath(folder, "%sexports", gGameFolders.userDir) == 0)
            ListFolder(dialog, "ID_LIST", folder, "html");
        return 1;
    }
    default:
        break;
    }
    if (message == GUI_MSG_LIST_SELECT && Is(item, "ID_LIST")) {
        if (!RowText(dialog, "ID_LIST", Selection(dialog, "ID_LIST"), text))
            return 1;
        if (arg == 0)
            EngGuiSetItemText(GamDialogItem(dialog, "ID_EXPORTNAME"), text);
        else
            AskExportOverwrite(dialog, text);
        return 1;
    }
    // The name is not checked here. If no such page exists it goes to GarExportSetup, which
    // refuses a bad one, and the rider sees gar_error_export.
    if ((message == GUI_MSG_CLICK && Is(item, "ID_OK")) || GamEnteredInField(message, arg, item, "ID_EXPORTNAME")) {
        EditText(dialog, "ID_EXPORTNAME", text);
        if (ExpHtmlFileExists(text))
            AskExportOverwrite(dialog, text);
        else
            Export(dialog, text);
        return 1;
    }
    if (LeavingNamed(message, arg, item, "ID_EXPORTNAME")) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    return 0;
}

int GarSetupExportOverwriteProc(int dialog, int message, int, const char* item)
{
    if (message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && Is(item, "ID_NO"))) {
        EngGuiDialogHide(dialog);
        // Uses the handle saved when the export dialog opened, since dialog here is the prompt
        // itself.
        Modal(sExportDialog);
        return 1;
    }
    if (message == GUI_MSG_ACTIVATE) {
        GarShowError(dialog, nullptr);
        return 1;
    }
    if (message == GUI_MSG_CLICK && Is(item, "ID_YES")) {
        Export(dialog, gGarageExportName);
        return 1;
    }
    return 0;
}

// Returns 1 when nothing was taken, and 0 when the setup was saved or handed to the save dialog
// because its name is in use.
int GarTakeSharedSetup(int dialog)
{
    const int selected = Selection(dialog, "ID_LIST");
    if (selected < 0)
        return 1;
    const int row = RowData(dialog, "ID_LIST", selected);
    // The row may have changed since it was listed: check it again.
    if (!SharedRowUsable(row))
        return 1;
    SharedSetupSlot& shared = gSharedSetups[row];
    // This points into the shared slot itself, so the slot has to keep its contents until the save
    // is done.
    gGarageSaveSource = &shared.setup;
    if (GarSetupExists(shared.setupName)) {
        EngGuiDialogHide(dialog);
        // The slot is not cleared on this path, because the save dialog has yet to write from it.
        gGaragePending = GARAGE_PENDING_SHARED_SAVED;
        Modal(gGarageDialogs.save);
        return 0;
    }
    char name[SETUP_NAME_SIZE];
    StrCopy(name, sizeof name, shared.setupName);
    if (SaveChecked(dialog, name) != 0)
        return 1;
    GarRefreshValues();
    GarFillSetupCombos();
    // The slot is emptied only after the write; a failed save returned earlier, so the rider can
    // try again.
    shared = SharedSetupSlot{};
    EngGuiDialogHide(dialog);
    return 0;
}

int GarSetupSharedProc(int dialog, int message, int arg, const char* item)
{
    if (message == GUI_MSG_ACTIVATE) {
        const int list = GamDialogItem(dialog, "ID_LIST");
        EngGuiListTruncate(list, 0);
        GarShowError(dialog, nullptr);
        int shown = 0;
        for (int i = 0; i < CLI_SHARED_SETUPS; ++i) {
            if (!SharedRowUsable(i))
                continue;
            ++shown;
            const SharedSetupSlot& s = gSharedSetups[i];
            char from[sizeof s.senderName + 1];
            // The sender's name may fill its array without a terminator. strnlen stops at the
            // array's end, and from has one byte more, so a full-length name still fits.
            StrCopy(from, sizeof from, std::string(s.senderName, strnlen(s.senderName, sizeof s.senderName)).c_str());
            int row = 0;
            if (EngGuiListAddRow(list, &row, s.setupName) == 0) {
                EngGuiListSetCellText(list, row, 1, from);
                // The slot number is stored because unusable slots are skipped: if slot 0 is
                // empty, slot 1 can be the first row.
                EngGuiListSetCellData(list, row, 0, i);
            }
        }
        // An empty box with a live Keep would look broken: say why it is empty.
        if (shown == 0)
            GarShowError(dialog, "gar_shared_none");
        EngGuiEnableItem(GamDialogItem(dialog, "ID_SAVE"), shown > 0 ? 1 : 0);
        return 1;
    }
    if ((message == GUI_MSG_CLICK && Is(item, "ID_SAVE")) ||
        (message == GUI_MSG_LIST_SELECT && Is(item, "ID_LIST") && arg == 1)) {
        GarTakeSharedSetup(dialog);
        return 1;
    }
    // Any other selection needs no action, but it is reported as handled.
    if (message == GUI_MSG_LIST_SELECT && Is(item, "ID_LIST"))
        return 1;
    if (Leaving(message, item)) {
        EngGuiDialogHide(dialog);
        return 1;
    }
    return 0;
}
