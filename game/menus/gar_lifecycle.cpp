// The garage screen's life: entering it takes the rider's setup as the
// working copy and opens the dialogs the bike's equipment chose; each frame
// the preview bike takes the working setup and feeds the tabs' readouts;
// leaving closes every dialog and puts the preview bike away.
#include <cstring>

#include "game/menus/garage.h"
#include "game/menus/menus.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"

// Sets up, runs and takes down the garage screen. Entry copies the committed selection to the
// working one and fetches its ranges first, because they decide which variant of each tab dialog
// is opened. Each frame then applies the working setup to the preview bike and raises the dirty
// flag on a difference from the baseline. Leaving closes the dialogs whose handles entry stored
// and disables the preview bike.
int gGarageTestMode = 1;
BikeTelemetry gGarageTelemetry;

namespace {

// Read from the committed selection, which the commit overwrites with the working one, garageBike
// included.
int PreviewBike()
{
    return gLocalSetup.garageBike;
}

} // namespace

int GarApplyTestMode(int mode)
{
    EngBikeRespawnHeld(PreviewBike(), 0.0f, 0.0f, 0.0f, 0.0f, mode);
    return 0;
}

int GarSetupScreenEnter(int)
{
    char path[CAT_PATH_SIZE];
    MenuProfilePath(path);
    gGarageTestMode = 1;
    // The 1 set above stays in force unless this read replaces it.
    EngIniReadInt(path, "ui", "garage_testmode", &gGarageTestMode);
    GarApplyTestMode(gGarageTestMode);

    gGarageSetup = gLocalSetup;
    gGarageBaseline = gGarageSetup.setup;
    gGarageDirty = 0;
    gGaragePending = GARAGE_PENDING_NONE;
    // Saves write the working copy until a dialog points this at another setup.
    gGarageSaveSource = &gGarageSetup.setup;
    EngBikeGetSetupRanges(gGarageSetup.bike, &gGarageSetup.setup, &gGarageSetupRanges);
    gGarageCompare.active = 0;

    const BikeSetupRanges& r = gGarageSetupRanges;
    GarageDialogs& d = gGarageDialogs;
    // Clearing the handles first leaves 0 for a dialog that is not opened, such as the ECU tab,
    // and leaving skips those.
    d = GarageDialogs{};
    gGarageExportOverwrite = 0;
    GamOpenDialog(&d.garage, "idd_garage", GarGarageProc);
    GamOpenDialog(&d.copyFrom, "idd_setup_copyfrom", GarSetupCopyFromProc);
    GamOpenDialog(&d.save, "idd_setup_save", GarSetupSaveProc);
    GamOpenDialog(&d.saveConfirm, "idd_setup_saveconfirm", GarSaveConfirmProc);
    GamOpenDialog(&d.defaultSaveConfirm, "idd_setup_defaultsaveconfirm", GarDefaultSaveConfirmProc);
    GamOpenDialog(&d.deleteSetup, "idd_setup_delete", GarSetupDeleteProc);
    GamOpenDialog(&d.overwrite, "idd_setup_overwrite", GarSetupOverwriteProc);
    GamOpenDialog(&d.notes, "idd_setup_notes", GarSetupNotesProc);
    GamOpenDialog(&d.exportSetup, "idd_setup_export", GarSetupExportProc);
    GamOpenDialog(&d.shared, "idd_setup_shared", GarSetupSharedProc);
    if (r.electric)
        GamOpenDialog(&d.general, "idd_garage_general2", GarGeneralTab2Proc);
    else
        GamOpenDialog(&d.general, "idd_garage_general", GarGeneralTabProc);
    if (r.rearFastCompressionCount)
        GamOpenDialog(&d.suspensions, "idd_garage_suspensions2", GarSuspensionTab2Proc);
    else
        GamOpenDialog(&d.suspensions, "idd_garage_suspensions", GarSuspensionTabProc);
    // The slipper only counts on a bike with gears: both give drivetrain3, gears alone drivetrain,
    // and no gears drivetrain2.
    if (r.gearCount && r.slipper)
        GamOpenDialog(&d.drivetrain, "idd_garage_drivetrain3", GarDrivetrainTab3Proc);
    else if (r.gearCount)
        GamOpenDialog(&d.drivetrain, "idd_garage_drivetrain", GarDrivetrainTabProc);
    else
        GamOpenDialog(&d.drivetrain, "idd_garage_drivetrain2", GarDrivetrainTab2Proc);
    if (r.steerDamperCount)
        GamOpenDialog(&d.others, "idd_garage_others2", GarOthersTab2Proc);
    else
        GamOpenDialog(&d.others, "idd_garage_others", GarOthersTabProc);
    if (GarHasEcuTab(r))
        GamOpenDialog(&d.ecu, "idd_garage_ecu", GarEcuTabProc);
    // Only the main dialog is shown here; the tabs wait for GarGarageProc's tab message.
    EngGuiDialogShow(d.garage, 0, 0);
    return 0;
}

int GarSetupScreenUpdate()
{
    // Applied before the telemetry is read, so the readouts belong to this frame's values.
    EngBikeApplySetup(PreviewBike(), &gGarageSetup.setup);
    EngBikeGetTelemetry(PreviewBike(), &gGarageTelemetry, -1);
    if (std::memcmp(&gGarageSetup.setup, &gGarageBaseline, sizeof gGarageBaseline) != 0)
        gGarageDirty = 1;
    return 0;
}

int GarSetupScreenLeave()
{
    GarageDialogs& d = gGarageDialogs;
    // Walks pointers to the handles, so each can be zeroed after closing and is not closed twice.
    for (int* dialog :
         {&d.garage, &d.copyFrom, &d.save, &d.saveConfirm, &d.defaultSaveConfirm, &d.deleteSetup, &d.overwrite,
          &d.notes, &d.exportSetup, &d.shared, &d.general, &d.suspensions, &d.drivetrain, &d.others, &d.ecu}) {
        if (*dialog)
            GamCloseDialog(*dialog);
        *dialog = 0;
    }
    // The export dialog closes its own overwrite dialog; one left open goes.
    if (gGarageExportOverwrite)
        GamCloseDialog(gGarageExportOverwrite);
    gGarageExportOverwrite = 0;
    EngBikeDisable(PreviewBike());
    return 0;
}
