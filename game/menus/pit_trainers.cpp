// The trainer dialogs of the time-trial pit: the trainer tab (loaded ghosts,
// the ghost switch and lead, removal), saving the session's best lap under a
// name with the confirmation of a name that exists, and adding a trainer of
// this track from the user's or the profile's trainers. Files, ghosts and
// slots belong to the trainer code; only names pass through here.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/ini_file.h"
#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/pit.h"
#include "game/multiplayer/cli_client.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/catalogue.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "game/shell/settings.h"
#include "game/shell/setup_names.h"
#include "game/shell/time_text.h"
#include "game/trainer/trr_laps.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"
#include "interface/worlds.h"

namespace {

// Bytes including the terminator. Names fetched from an edit field or a list cell get their last
// byte set to 0 after the call, so they end within the buffer whatever was written.
constexpr int NAME_SIZE = 260;

// Text keys, not texts: ShowError has them looked up when it sets the line.
const char* const kErrorName = "trainer_error_name";
const char* const kErrorWrite = "trainer_error_write";
const char* const kErrorLoad = "trainer_error_load";

// What must survive while one dialog gives way to another. The name is stored before the overwrite
// dialog is shown and read when it is answered; the error is set after a failed overwrite and used
// up by the next activation of the save dialog.
struct TrainerDialogState {
    char pendingName[NAME_SIZE]; // waiting for the overwrite answer
    // The save dialog's error line when it comes back after a failed
    // overwrite ("" none).
    const char* comebackError;
};
TrainerDialogState sTrainer;

// An empty key clears the line. The key must not be null, as its first character is read
// unchecked.
void ShowError(int dialog, const char* key)
{
    const int item = GamDialogItem(dialog, "ID_ERROR");
    if (key[0])
        EngGuiSetItemTextId(item, key);
    else
        EngGuiSetItemText(item, "");
}

// Column 1 holds the time; column 0 is the name given when the row was added, which the dialogs
// read back later.
void LapCell(int list, int row, float seconds)
{
    char text[TXT_TIME_TEXT_SIZE];
    TxtFormatLapTime(text, seconds);
    EngGuiListSetCellText(list, row, 1, text);
}

// Keeps the lead within -1 to 1 seconds: 2.5 becomes 1. The finite test is needed because fmin(1,
// NaN) gives 1, so a NaN would otherwise turn into the full lead instead of 0.
float HeldLead(float lead)
{
    return std::isfinite(lead) ? std::fmax(-1.0f, std::fmin(1.0f, lead)) : 0.0f;
}

// The base names of the plain-named ".trn" files of folder.
std::vector<std::string> TrainerFiles(const char* folder)
{
    // The callback captures nothing, so the vector reaches it through the context pointer.
    std::vector<std::string> names;
    CatForEachListed(
        folder, "trn",
        [](const char* name, void* context) {
            // Cut at the last dot only: "a.b.trn" leaves "a.b". The ending is compared without
            // regard to case, and names that SetupPlainNameValid refuses are left out.
            std::string base(name);
            const size_t dot = base.rfind('.');
            if (dot == std::string::npos || StrICmp1252(base.c_str() + dot, ".trn") != 0)
                return 0;
            base.resize(dot);
            if (SetupPlainNameValid(base.c_str()))
                static_cast<std::vector<std::string>*>(context)->push_back(base);
            return 0;
        },
        &names);
    return names;
}

// Reads a trainer file's header when it was recorded on this event's track,
// layout and surface; its texts end within their fields.
bool HeaderOfThisTrack(const char* path, TrainerHeader* h)
{
    // Callers reuse one header for many files, so it is emptied first and nothing of the file
    // before it remains.
    std::memset(h, 0, sizeof *h);
    if (EngTrnReadHeader(path, TRR_TAG, TRR_DATA_VERSION, h, static_cast<int>(sizeof *h)) != 0)
        return false;
    // The terminators go in before the comparisons below, as the texts come straight from the file
    // and may fill their fields.
    h->track[sizeof h->track - 1] = '\0';
    h->layout[sizeof h->layout - 1] = '\0';
    h->bikeFolder[sizeof h->bikeFolder - 1] = '\0';
    // The ids alone are not enough: a track changed under the same id gives other checksums, and a
    // lap recorded on the old one is then refused.
    int checks[3] = {};
    EngPhyTrackGetChecksums(CLIENT_WORLD, &checks[0], &checks[1], &checks[2]);
    return StrICmp1252(h->track, gCliServerData.trackId) == 0 && StrICmp1252(h->layout, gCliServerData.layoutId) == 0 &&
           h->trackCheck1 == checks[0] && h->trackCheck2 == checks[1];
}

// The time is set only when the row was added. After a failure row would still be 0, and the time
// would land on the first row.
void AddTrainerRow(int list, const char* name, float seconds)
{
    int row = 0;
    if (EngGuiListAddRow(list, &row, name) == 0)
        LapCell(list, row, seconds);
}

void FillAddList(int list)
{
    // One header serves both loops; its lap time must be used before the next file is read.
    static TrainerHeader h;
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    // The user's own trainers are listed under their file names, without a mark. A path that does
    // not fit skips this part or this file only.
    if (CatFormatPath(folder, "%strainers", gGameFolders.userDir) == 0)
        for (const std::string& name : TrainerFiles(folder))
            if (CatFormatPath(path, "%s\\%s.trn", folder, name.c_str()) == 0 && HeaderOfThisTrack(path, &h))
                AddTrainerRow(list, name.c_str(), h.lapTime);
    // The profile's trainers of other categories than the local bike's: the
    // trainer code loads that one by itself.
    const RiderSlot* local = CliLocalSlot();
    // Stays empty without a local slot or a category for its bike; then no named category equals
    // it and none is held back on that account.
    char own[CAT_NAME_SIZE] = "";
    if (!local || CatGetBikeFirstCategory(local->bikeId, own) != 0)
        own[0] = '\0';
    if (CatFormatPath(folder, "%sprofiles\\%s\\trainers", gGameFolders.userDir, gGameFolders.profileName) != 0)
        return;
    for (const std::string& name : TrainerFiles(folder)) {
        // The bike comes from the file's header, not from its name. A file is passed over when it
        // is from another track, when its bike is not in the catalogue, or when its category is
        // the local bike's.
        int bike = -1;
        char category[CAT_NAME_SIZE] = "", row[NAME_SIZE], loads[CAT_PATH_SIZE * 2];
        if (CatFormatPath(path, "%s\\%s.trn", folder, name.c_str()) != 0 || !HeaderOfThisTrack(path, &h) ||
            CatFindBike(&bike, h.bikeFolder) != 0 || CatGetBikeFirstCategory(h.bikeFolder, category) != 0 ||
            StrICmp1252(category, own) == 0)
            continue;
        // Listed only when its row loads this very file: two bikes may share
        // a list name, and the first of them decides.
        std::snprintf(row, sizeof row, "* %s", gBikes.items[bike].name);
        // row + 2 steps over the "* " mark: "* X" is resolved as "X". The full text with its mark
        // is what the row shows and what AddSelected later hands to TrrLoadTrainer.
        if (TrrProfileTrainerPath(loads, sizeof loads, row + 2) != 0 || StrICmp1252(loads, path) != 0)
            continue;
        AddTrainerRow(list, row, h.lapTime);
    }
}

// Saves the best lap under name, or asks first when that file exists. 0 when
// the save dialog may go.
int SaveOrConfirm(int dialog, const char* name)
{
    // The name is stored before the question is shown, since the overwrite proc takes it from
    // sTrainer. The result is 0 here although nothing is saved yet: the save dialog gives way to
    // the question and is shown again if the answer is no.
    if (PitTrainerExists(name)) {
        StrCopy(sTrainer.pendingName, sizeof sTrainer.pendingName, name);
        EngGuiDialogShow(gPitTrainerDialogs.overwrite, 1, 0);
        return 0;
    }
    if (TrrSaveBestLap(name) != 0) {
        ShowError(dialog, kErrorWrite);
        return 1;
    }
    return 0;
}

// Serves both the OK button and Enter in the name field. A refused name or a failed write leaves
// the dialog open with its error line.
void SaveTyped(int dialog)
{
    char name[NAME_SIZE] = "";
    EngGuiEditGetText(GamDialogItem(dialog, "ID_TRAINERNAME"), NAME_SIZE, name);
    name[NAME_SIZE - 1] = '\0';
    if (!name[0] || !SetupPlainNameValid(name)) {
        ShowError(dialog, kErrorName);
        return;
    }
    if (SaveOrConfirm(dialog, name) == 0)
        EngGuiDialogHide(dialog);
}

// Gives -1 when the list has no selection, so callers test for a negative row before they use it.
int SelectedRow(int list)
{
    int row = -1;
    if (EngGuiListGetSelection(list, &row) != 0)
        return -1;
    return row;
}

void AddSelected(int dialog)
{
    const int list = GamDialogItem(dialog, "ID_LIST");
    const int row = SelectedRow(list);
    if (row < 0)
        return;
    char name[NAME_SIZE] = "";
    EngGuiListGetCellText(list, row, 0, NAME_SIZE, name);
    name[NAME_SIZE - 1] = '\0';
    int slot = -1;
    // The slot indexes gTrainerSlots below, so a reported success is not enough: it must also lie
    // from 0 to TRR_SLOTS - 1.
    if (TrrLoadTrainer(&slot, name) != 0 || slot < 0 || slot >= TRR_SLOTS) {
        ShowError(dialog, kErrorLoad);
        return;
    }
    const TrainerSlot& g = gTrainerSlots[slot];
    // The trainer tab fills its list only when it opens, so the new row is put into that other
    // dialog's list from here.
    const int trainers = GamDialogItem(gPitTrainerDialogs.tab, "ID_LIST");
    int added = 0;
    if (EngGuiListAddRow(trainers, &added, g.name) == 0) {
        LapCell(trainers, added, g.lapTime);
        // Without the slot number in the row, the tab's remove button could not tell which trainer
        // to free.
        EngGuiListSetRowData(trainers, added, slot);
    }
    EngGuiDialogHide(dialog);
}

} // namespace

// Returns 1 only for a file in the user's trainers folder, the folder the save dialog lists. A
// null or refused name and a path that does not fit count as not existing.
int PitTrainerExists(const char* name)
{
    char path[CAT_PATH_SIZE];
    if (!name || !SetupPlainNameValid(name) ||
        CatFormatPath(path, "%strainers\\%s.trn", gGameFolders.userDir, name) != 0)
        return 0;
    return EngSysFileExists(path) ? 1 : 0;
}

int PitTrainerProc(int dialog, int message, int, const char* item)
{
    ProfileSettings& p = gProfileSettings;
    const int list = GamDialogItem(dialog, "ID_LIST");
    switch (message) {
    case GUI_MSG_OPEN: {
        EngGuiSetItemState(GamDialogItem(dialog, "ID_ENABLE"), p.trainer ? 1 : 0);
        for (int i = 0; i < TRR_SLOTS; ++i) {
            const TrainerSlot& g = gTrainerSlots[i];
            if (!g.inUse)
                continue;
            int row = 0;
            if (EngGuiListAddRow(list, &row, g.name) != 0)
                continue;
            LapCell(list, row, g.lapTime);
            // Rows and slots differ: with slots 0 and 2 in use, rows 0 and 1 carry 0 and 2.
            // Removing row 0 moves the other up, but its data still says 2.
            EngGuiListSetRowData(list, row, i);
        }
        // Held in range before the slider position is worked out from it, so the position stays
        // from 0 to 200.
        p.trainerLead = HeldLead(p.trainerLead);
        const int slider = GamDialogItem(dialog, "ID_LEAD");
        EngGuiSliderSetSteps(slider, 200);
        // Each step is 0.01 s and the middle, 100, is no lead: -0.25 gives 75. Rounding keeps a
        // value that falls just short of a step from dropping to the one below.
        EngGuiSliderSetValue(slider, static_cast<int>(std::lround((1.0f + p.trainerLead) * 100.0f)));
        return 1;
    }
    case GUI_MSG_CLOSE: {
        char path[CAT_PATH_SIZE];
        MenuProfilePath(path);
        // The two writes are grouped when the hold can be started. If it cannot, they are still
        // made, but there is nothing to commit.
        const int held = IniHoldBegin(path) == 0;
        EngIniWriteInt(path, "testing", "trainer", p.trainer);
        EngIniWriteFloat(path, "testing", "trainer_lead", HeldLead(p.trainerLead));
        if (held)
            IniHoldCommit();
        return 1;
    }
    case GUI_MSG_DRAW: {
        // Asked again on each draw, so a first timed lap shows its time and enables saving while
        // the tab is open. 0 or less means no lap: empty text, button off.
        const float best = TrrBestLapTime();
        char text[TXT_TIME_TEXT_SIZE] = "";
        if (best > 0)
            TxtFormatLapTime(text, best);
        EngGuiSetItemText(GamDialogItem(dialog, "ID_TEXT"), text);
        EngGuiEnableItem(GamDialogItem(dialog, "ID_SAVE"), best > 0 ? 1 : 0);
        EngGuiEnableItem(GamDialogItem(dialog, "ID_REMOVE"), SelectedRow(list) >= 0 ? 1 : 0);
        return 1;
    }
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_SAVE") == 0) {
            // Tested again at the click instead of relying on the button's state from the last
            // draw.
            if (TrrBestLapTime() > 0)
                EngGuiDialogShow(gPitTrainerDialogs.save, 1, 0);
            return 1;
        }
        if (StrICmp1252(item, "ID_ADD") == 0) {
            EngGuiDialogShow(gPitTrainerDialogs.add, 1, 0);
            return 1;
        }
        if (StrICmp1252(item, "ID_REMOVE") == 0) {
            const int row = SelectedRow(list);
            int slot = -1;
            // With no row selected or no slot to be read, nothing is removed, but the click still
            // counts as handled.
            if (row < 0 || EngGuiListGetRowData(list, row, &slot) != 0)
                return 1;
            // The slot number is read before the row goes, because it is kept in the row.
            TrrFreeSlot(slot);
            EngGuiListDeleteRow(list, row);
            return 1;
        }
        return 0;
    case GUI_MSG_SLIDER: {
        if (StrICmp1252(item, "ID_LEAD") != 0)
            return 0;
        // The starting value is the middle, which means no lead if the call leaves it untouched.
        int position = 100;
        EngGuiSliderGetValue(GamDialogItem(dialog, "ID_LEAD"), &position);
        // The reverse of the sum made on opening: position 125 gives 1.25 - 1 = 0.25 s. The
        // setting changes at once; the file is written when the tab closes.
        p.trainerLead = HeldLead(static_cast<float>(position) / 100.0f - 1.0f);
        char seconds[64] = "", text[128];
        CliText("CC_Sec", seconds, sizeof seconds);
        std::snprintf(text, sizeof text, "%.2f %s", static_cast<double>(p.trainerLead), seconds);
        EngGuiSetItemText(GamDialogItem(dialog, "ID_LEADLABEL"), text);
        return 1;
    }
    case GUI_MSG_CHECKBOX:
        if (StrICmp1252(item, "ID_ENABLE") != 0)
            return 0;
        // Flips the setting without asking the box for its state; the box was set from this same
        // setting on opening.
        p.trainer = p.trainer ? 0 : 1;
        return 1;
    default:
        return 0;
    }
}

int PitTrainerSaveProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_ACTIVATE: {
        const int edit = GamDialogItem(dialog, "ID_TRAINERNAME");
        EngGuiSetItemText(edit, "");
        EngGuiSetItemState(edit, 1);
        // Shown once: the pointer is cleared right after, so a later visit to the dialog starts
        // without an old error.
        ShowError(dialog, sTrainer.comebackError ? sTrainer.comebackError : "");
        sTrainer.comebackError = nullptr;
        const int list = GamDialogItem(dialog, "ID_LIST");
        // Emptied before it is filled, or each activation would add the same names again.
        EngGuiListTruncate(list, 0);
        char folder[CAT_PATH_SIZE];
        if (CatFormatPath(folder, "%strainers", gGameFolders.userDir) == 0)
            for (const std::string& name : TrainerFiles(folder)) {
                int row = 0;
                EngGuiListAddRow(list, &row, name.c_str());
            }
        return 1;
    }
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_OK") == 0) {
            SaveTyped(dialog);
            return 1;
        }
        if (StrICmp1252(item, "ID_CANCEL") == 0) {
            EngGuiDialogHide(dialog);
            return 1;
        }
        return 0;
    case GUI_MSG_LIST_SELECT: {
        if (StrICmp1252(item, "ID_LIST") != 0)
            return 0;
        const int list = GamDialogItem(dialog, "ID_LIST");
        const int row = SelectedRow(list);
        if (row < 0)
            return 1;
        char name[NAME_SIZE] = "";
        EngGuiListGetCellText(list, row, 0, NAME_SIZE, name);
        name[NAME_SIZE - 1] = '\0';
        // 0 only copies the name into the field, where it can be changed before saving. Any other
        // value takes the listed name as it is.
        if (arg == 0) {
            EngGuiSetItemText(GamDialogItem(dialog, "ID_TRAINERNAME"), name);
            return 1;
        }
        // A listed name exists: straight to the confirmation.
        StrCopy(sTrainer.pendingName, sizeof sTrainer.pendingName, name);
        // The question is shown before this dialog is hidden, the same order as when a typed name
        // exists.
        EngGuiDialogShow(gPitTrainerDialogs.overwrite, 1, 0);
        EngGuiDialogHide(dialog);
        return 1;
    }
    // Escape in the name field closes the dialog and Enter saves as OK does; other edit messages
    // go back unhandled.
    case GUI_MSG_EDIT:
        if (GamEscapedFromField(message, arg, item, "ID_TRAINERNAME")) {
            EngGuiDialogHide(dialog);
            return 1;
        }
        if (!GamEnteredInField(message, arg, item, "ID_TRAINERNAME"))
            return 0;
        SaveTyped(dialog);
        return 1;
    case GUI_MSG_ESCAPE:
        EngGuiDialogHide(dialog);
        return 1;
    default:
        return 0;
    }
}

int PitTrainerOverwriteProc(int dialog, int message, int, const char* item)
{
    // Enter is not taken as yes here, unlike in the exit dialog: only a click on ID_YES replaces
    // the file.
    const bool yes = message == GUI_MSG_CLICK && StrICmp1252(item, "ID_YES") == 0;
    const bool no = (message == GUI_MSG_CLICK && StrICmp1252(item, "ID_NO") == 0) || message == GUI_MSG_ESCAPE;
    if (!yes && !no)
        return 0;
    EngGuiDialogHide(dialog);
    // The save runs only after a yes. pendingName is set at both places that show this dialog, so
    // it holds the name being asked about.
    if (yes && TrrSaveBestLap(sTrainer.pendingName) == 0)
        return 1;
    // "No", or a save that failed: the save dialog again, after a failure
    // with its error line.
    if (yes)
        sTrainer.comebackError = kErrorWrite;
    // After a no, comebackError is still null and the error line comes up empty. The save dialog
    // clears its name field on activation, so the name has to be entered again.
    EngGuiDialogShow(gPitTrainerDialogs.save, 1, 0);
    return 1;
}

int PitTrainerAddProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_ACTIVATE: {
        // The field is only emptied here; AddSelected goes by the selected row and does not read
        // it.
        const int edit = GamDialogItem(dialog, "ID_TRAINERNAME");
        EngGuiSetItemText(edit, "");
        EngGuiSetItemState(edit, 1);
        ShowError(dialog, "");
        const int list = GamDialogItem(dialog, "ID_LIST");
        EngGuiListTruncate(list, 0);
        // Built again on each activation, which reads the header of every listed trainer file and
        // so picks up files saved since.
        FillAddList(list);
        return 1;
    }
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_OK") == 0) {
            // Without a selection nothing happens and the dialog stays; a failed load also keeps
            // it open, with the error line.
            AddSelected(dialog);
            return 1;
        }
        if (StrICmp1252(item, "ID_CANCEL") == 0) {
            EngGuiDialogHide(dialog);
            return 1;
        }
        return 0;
    case GUI_MSG_LIST_SELECT:
        if (StrICmp1252(item, "ID_LIST") != 0)
            return 0;
        // 1 loads the row at once, as OK would; other values only select, and both count as
        // handled.
        if (arg == 1)
            AddSelected(dialog);
        return 1;
    case GUI_MSG_EDIT:
        // Only Escape is acted on in this field; Enter is returned unhandled, unlike in the save
        // dialog.
        if (!GamEscapedFromField(message, arg, item, "ID_TRAINERNAME"))
            return 0;
        EngGuiDialogHide(dialog);
        return 1;
    case GUI_MSG_ESCAPE:
        EngGuiDialogHide(dialog);
        return 1;
    default:
        return 0;
    }
}
