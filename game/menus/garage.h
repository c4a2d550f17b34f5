// The garage (screen "setup"): a working copy of the rider's setup edited
// through a main dialog, five setting tabs, a gear graph and small setup
// dialogs, with a preview bike that takes the working setup every frame;
// its setup files and texts: the setup pull-downs and copy list, saving,
// deleting and loading setups of the profile's setup folder, committing the
// working setup to the rider, the bike, the server and "default.ini"; every
// setting as text in the rider's units with the comparison beside it; and
// the setup as an HTML page.
#pragma once

#include <cstdint>

#include "game/shell/setup_names.h"
#include "interface/bike_records.h"

// The setup the value texts compare with.
struct GarageCompare {
    BikeSetup setup;
    int32_t active;
    char name[112]; // its stored name
};

// The garage's dialogs, opened when it is entered; 0 while not open (the ecu
// tab stays 0 for a bike without electronics). Each tab holds the variant
// the bike's equipment chose.
struct GarageDialogs {
    int garage;
    int copyFrom;
    int save;
    int saveConfirm;
    int defaultSaveConfirm;
    int deleteSetup;
    int overwrite;
    int notes;
    int exportSetup;
    int shared;
    int general;
    int suspensions;
    int drivetrain;
    int others;
    int ecu;
};

extern SetupSelection gGarageSetup;        // the working copy of gLocalSetup
extern BikeSetup gGarageBaseline;          // the working setup as last loaded or saved
extern int gGarageDirty;                   // the working setup differs from the baseline
extern GarageCompare gGarageCompare;       // chosen in "ID_COMPARESETUP"
extern const BikeSetup* gGarageSaveSource; // what the next save writes
extern BikeSetupRanges gGarageSetupRanges; // of the bike for the working setup
extern GarageDialogs gGarageDialogs;

// What runs once a save confirmation has been answered.
enum GaragePendingAction {
    GARAGE_PENDING_NONE = 0,          // refill the setup pull-downs
    GARAGE_PENDING_LEAVE = 1,         // commit and go back
    GARAGE_PENDING_LOAD_CHOSEN = 2,   // load the setup chosen in "ID_CURSETUP"
    GARAGE_PENDING_COPY_FROM = 3,     // show "idd_setup_copyfrom"
    GARAGE_PENDING_COPIED = 4,        // refresh the values and pull-downs
    GARAGE_PENDING_SHARED = 5,        // show "idd_setup_shared"
    GARAGE_PENDING_SHARED_SAVED = 6,  // refresh the values and pull-downs
    GARAGE_PENDING_LEAVE_TO_INFO = 7, // commit and replace the screen by "bike_info"
};

constexpr int GAR_DIALOG_NAME_SIZE = 260; // names typed or picked in the dialogs

extern int gGarageTestMode; // 0 preview held with the rider, 1 without
extern int gGaragePending;  // a GaragePendingAction
extern int gGarageTab;      // 0 general .. 4 ecu
extern int gGarageFrontSet; // 0-based tyre sets of the live readouts
extern int gGarageRearSet;
extern BikeTelemetry gGarageTelemetry; // of the preview bike, every frame
extern int gGarageGraphFont;           // held by the drivetrain tabs with a graph
extern char gGarageOverwriteName[GAR_DIALOG_NAME_SIZE];
extern char gGarageExportName[GAR_DIALOG_NAME_SIZE];
extern int gGarageExportOverwrite; // "idd_setup_export_overwrite", the export dialog's own

// ---- Garage screen --------------------------------------------------------------

int GarSetupScreenEnter(int arg);
int GarSetupScreenUpdate();
int GarSetupScreenLeave();
int GarGarageProc(int dialog, int message, int arg, const char* item);
int GarSaveConfirmProc(int dialog, int message, int arg, const char* item);
int GarDefaultSaveConfirmProc(int dialog, int message, int arg, const char* item);
// Runs gGaragePending (cleared first); any other value acts as none. 0.
int GarRunPendingAction();
// Holds the preview bike at the origin, with the rider (0) or without (1). 0.
int GarApplyTestMode(int mode);
// 1 when the bike's electronics earn the ecu tab.
int GarHasEcuTab(const BikeSetupRanges& r);
// Shows the language text of key in the dialog's "ID_ERROR" line; a null key
// empties it. 0.
int GarShowError(int dialog, const char* key);

// ---- Setting tabs ----------------------------------------------------------------

int GarGeneralTabProc(int dialog, int message, int arg, const char* item);
int GarGeneralTab2Proc(int dialog, int message, int arg, const char* item);
int GarSuspensionTabProc(int dialog, int message, int arg, const char* item);
int GarSuspensionTab2Proc(int dialog, int message, int arg, const char* item);
int GarDrivetrainTabProc(int dialog, int message, int arg, const char* item);
int GarDrivetrainTab2Proc(int dialog, int message, int arg, const char* item);
int GarDrivetrainTab3Proc(int dialog, int message, int arg, const char* item);
int GarOthersTabProc(int dialog, int message, int arg, const char* item);
int GarOthersTab2Proc(int dialog, int message, int arg, const char* item);
int GarEcuTabProc(int dialog, int message, int arg, const char* item);
// One spin step (right 1, left 0) of an index to bound; reversed swaps the
// directions. 1 when the index moved.
int GarStepIndex(int32_t* index, int bound, int right, int reversed);
// One spin step of gear (0-based) among count gears on ratioCount ratios,
// keeping the ratio indexes strictly increasing. 1 when it moved.
int GarStepGear(int32_t* gears, int count, int ratioCount, int gear, int right);

// ---- Gear graph -------------------------------------------------------------------

// Draws the working gearing over "ID_GRAPH" in the 1600 x 900 layout. 0.
int GarDrawGearGraph();
// A line of width as a quadrilateral; 1 (nothing drawn) for points closer
// than 0.0001, else 0.
int GarDrawGraphLine(float x1, float y1, float x2, float y2, float width, int colour);

// ---- Setup dialogs ------------------------------------------------------------------

// 1 when a name typed or picked may be saved under: a plain setup name the
// pull-downs cannot misread (not "-Default-", "-None-", "--------" nor
// beginning with '<').
int GarNameUsable(const char* name);
// 1 when every index of setup lies within the bike's ranges.
int GarSetupFitsRanges(const BikeSetup& setup, const BikeSetupRanges& r);
// Saves *gGarageSaveSource under name (asking first when it exists). 0 saved;
// 1 asked to overwrite, refused (empty, unusable or too long: the save
// dialog's error line) or not written (the error line, state unchanged).
int GarSaveSetupAs(const char* name);
int GarCopySetupFrom(int dialog);
int GarTakeSharedSetup(int dialog);
int GarSetupSaveProc(int dialog, int message, int arg, const char* item);
int GarSetupOverwriteProc(int dialog, int message, int arg, const char* item);
int GarSetupDeleteProc(int dialog, int message, int arg, const char* item);
int GarSetupCopyFromProc(int dialog, int message, int arg, const char* item);
int GarSetupNotesProc(int dialog, int message, int arg, const char* item);
int GarSetupExportProc(int dialog, int message, int arg, const char* item);
int GarSetupExportOverwriteProc(int dialog, int message, int arg, const char* item);
int GarSetupSharedProc(int dialog, int message, int arg, const char* item);

// ---- Setup files --------------------------------------------------------------

// Appends the saved setups of the setup folder (each right before its
// temporary copy "*n" when that is the folder's first), then the bike's own
// as "<n>", to a pull-down. Names the stored-name rules refuse are left out.
// 0.
int GarListSetups(int pull);
// Refills and selects the six setup pull-downs of "idd_garage". 0.
int GarFillSetupCombos();
// Lists the saved setups of catalogue track row trackIndex for the local
// rider's bike in "ID_SETUPSLIST" of "idd_setup_copyfrom"; a row outside the
// catalogue lists nothing. 0.
int GarFillCopyList(int trackIndex);
// 1 when the saved setup (".stp") of that plain name exists in the setup
// folder, found as the file layer finds names (ignoring case); else 0, also
// for a name the rules refuse.
int GarSetupExists(const char* name);
// Writes *gGarageSaveSource under the stored name ("*n": the ".stt" file of
// n), making the setup folder first; a source other than the working setup
// then becomes it. 0; 1 when nothing was written (a refused or bike-folder
// name, no source, or the engine's save failed: working copy unchanged).
int GarSaveSetup(const char* name);
// Forgets the name among the race-weekend defaults and the comparison and
// removes its file. A name the rules refuse, or a setup of the bike's own
// folder, touches nothing. 0.
int GarDeleteSetup(const char* name);
// Removes every temporary copy of the setup folder. 0.
int GarDeleteTempSetups();
// Loads the setup chosen in "ID_CURSETUP" of dialog into the working copy;
// one that does not load leaves the bike's defaults under the empty name. 0.
int GarLoadSelectedSetup(int dialog);
// Hands the working copy to gLocalSetup, the bike and the server, stores the
// session defaults in the setup folder's "default.ini" (making the folder
// first) and leaves the garage: to "bike_info" for toBikeInfo 1, else back.
// 0; 1 when "default.ini" could not be written (all else is done).
int GarCommitSetup(int toBikeInfo);

// ---- Value texts ----------------------------------------------------------------

// A length in inches and 32nds ("1 3/16 in"); a negative one with a minus
// before the text of its size. out holds 32 bytes or more. 0.
int GarFormatInches(char* out, float metres);
// A damper position as clicks from the last one, with the language's words;
// "-" for a position outside the adjuster's count. out: 64 bytes. 0.
int GarFormatClicks(char* out, int index, int count);
// An adjuster position as turns from the last one (quarters as fractions),
// with the language's words; "-" outside the count. out: 64 bytes. 0.
int GarFormatTurns(char* out, int index, int count);

// The tab fill routines: every control of the tab gets the working setup's
// text and its "COMP" control the comparison's.
int GarFillGeneralValues(int dialog);
int GarFillGeneral2Values(int dialog);
int GarFillSuspensionValues(int dialog);
int GarFillSuspension2Values(int dialog);
int GarFillDrivetrainValues(int dialog);
int GarFillDrivetrain2Values(int dialog);
int GarFillDrivetrain3Values(int dialog);
int GarFillGeometryValues(int dialog);
int GarFillGeometry2Values(int dialog);
int GarFillEcuValues(int dialog);
// Fills every open tab with its variant's routine. 0.
int GarRefreshValues();

// ---- Setup page -------------------------------------------------------------------

// The English click and turn texts of the page ("2 clicks", "1-1/4 turns");
// "-" outside the count. out: 64 bytes.
int GarFormatClicksText(char* out, int index, int count);
int GarFormatTurnsText(char* out, int index, int count);
// Writes the page of setup under its stored name to path, in place of the
// old file. 0; 1 when no page was written (the old file stays).
int GarWriteSetupHtml(const BikeSetup* setup, const char* storedName, const char* path);
// Writes the page as "<user>exports\<exportName>.html", making "exports".
// 0; 1 when no page was written, also for an export name the rules refuse.
int GarExportSetup(const BikeSetup* setup, const char* storedName, const char* exportName);
