// Saving the replay stream, or its marked part, under a typed name:
// "idd_replay_save" asks for the name, typed or picked from the replays
// already there, and "idd_replay_overwrite" confirms a name that exists. A
// name the plain-name rules refuse, or a save that fails, keeps the save
// dialog up with its error line; the recorder replaces a file only whole.
#include <cstring>

#include "engine/core/str.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/replay_ui.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

ReplayClock gReplayClock = {0, 0, 0, 0, 0, 0, 0, -1, -1};

namespace {

constexpr int NAME_SIZE = 260;
const char* const kErrorName = "replay_error_name";
const char* const kErrorSave = "replay_error_save";

struct SaveDialogs {
    char pendingName[NAME_SIZE]; // waiting for the overwrite answer
    int saveDialog;
    int overwriteDialog;
    // What the save dialog shows when it comes back: the error line's
    // language key ("" none) and the name it had.
    const char* comebackError;
    char comebackName[NAME_SIZE];
};
SaveDialogs sSave;

int Item(int dialog, const char* name)
{
    int item = 0;
    EngGuiFindItem(dialog, name, &item);
    return item;
}

void ShowError(int dialog, const char* key)
{
    const int item = Item(dialog, "ID_ERROR");
    if (key[0])
        EngGuiSetItemTextId(item, key);
    else
        EngGuiSetItemText(item, "");
}

void FillList(int dialog)
{
    const int list = Item(dialog, "ID_LIST");
    EngGuiListTruncate(list, 0);
    char folder[CAT_PATH_SIZE];
    if (CatFormatPath(folder, "%sreplays", gGameFolders.userDir) != 0)
        return;
    int handle = 0;
    CatListEntry entry{};
    if (EngVfsListOpen(&handle, folder, "rpy", &entry) != 0)
        return;
    do {
        entry.name[sizeof entry.name - 1] = '\0';
        char path[CAT_PATH_SIZE];
        ReplaySummary s;
        if (CatFormatPath(path, "%sreplays\\%s", gGameFolders.userDir, entry.name) != 0 || RplReadHeader(path, &s) != 0)
            continue;
        if (char* dot = std::strrchr(entry.name, '.'))
            *dot = '\0';
        int row = 0;
        EngGuiListAddRow(list, &row, entry.name);
    } while (EngVfsListNext(handle, &entry) == 0);
    EngVfsListClose(handle);
}

void AskOverwrite(int dialog, const char* name)
{
    StrCopy(sSave.pendingName, sizeof sSave.pendingName, name);
    EngGuiDialogHide(dialog);
    EngGuiDialogShow(sSave.overwriteDialog, 1, 0);
}

void Save(int dialog)
{
    char name[NAME_SIZE] = "";
    EngGuiEditGetText(Item(dialog, "ID_REPLAYNAME"), NAME_SIZE, name);
    name[NAME_SIZE - 1] = '\0';
    if (!RplNameNotEmpty(name))
        return;
    if (!SetupPlainNameValid(name)) {
        ShowError(dialog, kErrorName);
        return;
    }
    if (RplFileExists(name)) {
        AskOverwrite(dialog, name);
        return;
    }
    if (RplSaveAs(name) != 0) {
        ShowError(dialog, kErrorSave);
        return;
    }
    EngGuiDialogHide(dialog);
}

void Picked(int dialog, int arg)
{
    const int list = Item(dialog, "ID_LIST");
    int row = -1;
    EngGuiListGetSelection(list, &row);
    if (row < 0)
        return;
    char name[NAME_SIZE] = "";
    EngGuiListGetCellText(list, row, 0, NAME_SIZE - 1, name);
    name[NAME_SIZE - 1] = '\0';
    if (arg == 0) {
        EngGuiSetItemText(Item(dialog, "ID_REPLAYNAME"), name);
        return;
    }
    if (!SetupPlainNameValid(name)) {
        ShowError(dialog, kErrorName);
        return;
    }
    AskOverwrite(dialog, name);
}

} // namespace

int RplSaveAs(const char* name)
{
    char folder[CAT_PATH_SIZE], path[CAT_PATH_SIZE];
    if (!SetupPlainNameValid(name) || CatFormatPath(folder, "%sreplays", gGameFolders.userDir) != 0 ||
        CatFormatPath(path, "%sreplays\\%s.rpy", gGameFolders.userDir, name) != 0)
        return 1;
    EngSysMakeDir(folder);
    return RplSave(path, gReplayClock.startMarker, gReplayClock.endMarker) == 0 ? 0 : 1;
}

int RplFileExists(const char* name)
{
    char path[CAT_PATH_SIZE];
    if (!SetupPlainNameValid(name) || CatFormatPath(path, "%sreplays\\%s.rpy", gGameFolders.userDir, name) != 0)
        return 0;
    return EngSysFileExists(path) ? 1 : 0;
}

int RplNameNotEmpty(const char* text)
{
    return text && text[0] ? 1 : 0;
}

int RplSaveDialogProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        sSave.saveDialog = dialog;
        sSave.overwriteDialog = 0;
        sSave.comebackError = "";
        GamOpenDialog(&sSave.overwriteDialog, "idd_replay_overwrite", RplConfirmOverwriteProc);
        return 0;
    case GUI_MSG_CLOSE:
        if (sSave.overwriteDialog)
            GamCloseDialog(sSave.overwriteDialog);
        sSave.overwriteDialog = 0;
        sSave.saveDialog = 0;
        return 0;
    case GUI_MSG_ACTIVATE: {
        const int edit = Item(dialog, "ID_REPLAYNAME");
        const bool comeback = sSave.comebackError && sSave.comebackError[0];
        EngGuiSetItemText(edit, comeback ? sSave.comebackName : "");
        ShowError(dialog, comeback ? sSave.comebackError : "");
        sSave.comebackError = "";
        EngGuiSetItemState(edit, 1);
        FillList(dialog);
        return 1;
    }
    case GUI_MSG_EDIT:
        if (arg != 1 || StrICmp1252(item, "ID_REPLAYNAME") != 0)
            return 0;
        Save(dialog);
        return 1;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_OK") == 0) {
            Save(dialog);
            return 1;
        }
        if (StrICmp1252(item, "ID_CANCEL") == 0) {
            EngGuiDialogHide(dialog);
            return 1;
        }
        return 0;
    case GUI_MSG_ESCAPE:
        EngGuiDialogHide(dialog);
        return 1;
    case GUI_MSG_LIST_SELECT:
        if (StrICmp1252(item, "ID_LIST") != 0)
            return 0;
        Picked(dialog, arg);
        return 1;
    default:
        return 0;
    }
}

int RplConfirmOverwriteProc(int dialog, int message, int, const char* item)
{
    const bool yes = message == GUI_MSG_CLICK && StrICmp1252(item, "ID_YES") == 0;
    const bool no = (message == GUI_MSG_CLICK && StrICmp1252(item, "ID_NO") == 0) || message == GUI_MSG_ESCAPE;
    if (!yes && !no)
        return 0;
    EngGuiDialogHide(dialog);
    if (yes && RplSaveAs(sSave.pendingName) == 0)
        return 1;
    // "No", or a save that failed: the save dialog again, filled afresh as it
    // activates; after a failure with the name and the error line.
    if (yes) {
        sSave.comebackError = kErrorSave;
        std::memcpy(sSave.comebackName, sSave.pendingName, sizeof sSave.comebackName);
    }
    EngGuiDialogShow(sSave.saveDialog, 1, 0);
    return 1;
}
