// The export by hand: "idd_export_save" asks for a name, typed or picked
// from the exports already there, and "idd_export_overwrite" confirms a name
// that exists. The document of the pending request is written only under a
// name the plain-name rules accept; a refused name or a failed write keeps
// the export dialog up with its error line.
#include <cstring>

#include "engine/core/str.h"
#include "game/results/exp_results.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

constexpr int NAME_SIZE = 260;

struct ExportDialogs {
    char pendingName[NAME_SIZE]; // waiting for the overwrite answer
    int exportDialog;
    int overwriteDialog;
    // What the export dialog shows when it comes back: the error line's
    // language key ("" none) and the name it had.
    const char* comebackError;
    char comebackName[NAME_SIZE];
};
ExportDialogs sExport;

const char* const kErrorName = "export_error_name";
const char* const kErrorWrite = "export_error_write";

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
    if (CatFormatPath(folder, "%sexports", gGameFolders.userDir) != 0)
        return;
    int handle = 0;
    CatListEntry entry{};
    if (EngVfsListOpen(&handle, folder, "html", &entry) != 0)
        return;
    do {
        entry.name[sizeof entry.name - 1] = '\0';
        char* dot = std::strrchr(entry.name, '.');
        if (dot && StrICmp1252(dot + 1, "html") == 0) {
            *dot = '\0';
            int row = 0;
            EngGuiListAddRow(list, &row, entry.name);
        }
    } while (EngVfsListNext(handle, &entry) == 0);
    EngVfsListClose(handle);
}

void AskOverwrite(int dialog, const char* name)
{
    StrCopy(sExport.pendingName, sizeof sExport.pendingName, name);
    EngGuiDialogHide(dialog);
    EngGuiDialogShow(sExport.overwriteDialog, 1, 0);
}

int Write(const char* name)
{
    const ExportRequest& r = gExportRequest;
    return ExpHtmlWrite(r.kind, r.session, name, r.units);
}

void Export(int dialog)
{
    char name[NAME_SIZE] = "";
    EngGuiEditGetText(Item(dialog, "ID_EXPORTNAME"), NAME_SIZE, name);
    if (!SetupPlainNameValid(name)) {
        ShowError(dialog, kErrorName);
        return;
    }
    if (ExpHtmlFileExists(name)) {
        AskOverwrite(dialog, name);
        return;
    }
    if (Write(name) != 0) {
        ShowError(dialog, kErrorWrite);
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
    EngGuiListGetCellText(list, row, 0, NAME_SIZE, name);
    if (arg == 0) {
        EngGuiSetItemText(Item(dialog, "ID_EXPORTNAME"), name);
        return;
    }
    // A listed name exists by construction: no test of the file.
    if (!SetupPlainNameValid(name)) {
        ShowError(dialog, kErrorName);
        return;
    }
    AskOverwrite(dialog, name);
}

} // namespace

int ExpHtmlFileExists(const char* name)
{
    char path[CAT_PATH_SIZE];
    if (!SetupPlainNameValid(name) || CatFormatPath(path, "%sexports\\%s.html", gGameFolders.userDir, name) != 0)
        return 0;
    return EngSysFileExists(path) ? 1 : 0;
}

int ExpExportDialogProc(int dialog, int message, int arg, const char* control)
{
    switch (message) {
    case GUI_MSG_OPEN:
        sExport.exportDialog = dialog;
        sExport.overwriteDialog = 0;
        sExport.comebackError = "";
        GamOpenDialog(&sExport.overwriteDialog, "idd_export_overwrite", ExpConfirmOverwriteProc);
        return 0;
    case GUI_MSG_CLOSE:
        if (sExport.overwriteDialog)
            GamCloseDialog(sExport.overwriteDialog);
        sExport.overwriteDialog = 0;
        sExport.exportDialog = 0;
        return 0;
    case GUI_MSG_ACTIVATE: {
        const int edit = Item(dialog, "ID_EXPORTNAME");
        EngGuiSetItemText(edit, sExport.comebackError[0] ? sExport.comebackName : "");
        ShowError(dialog, sExport.comebackError);
        sExport.comebackError = "";
        EngGuiSetItemState(edit, 1);
        FillList(dialog);
        return 1;
    }
    case GUI_MSG_EDIT:
        if (arg != 1 || std::strcmp(control, "ID_EXPORTNAME") != 0)
            return 0;
        Export(dialog);
        return 1;
    case GUI_MSG_CLICK:
        if (std::strcmp(control, "ID_OK") == 0) {
            Export(dialog);
            return 1;
        }
        if (std::strcmp(control, "ID_CANCEL") == 0) {
            EngGuiDialogHide(dialog);
            return 1;
        }
        return 0;
    case GUI_MSG_ESCAPE:
        EngGuiDialogHide(dialog);
        return 1;
    case GUI_MSG_LIST_SELECT:
        if (std::strcmp(control, "ID_LIST") != 0)
            return 0;
        Picked(dialog, arg);
        return 1;
    default:
        return 0;
    }
}

int ExpConfirmOverwriteProc(int dialog, int message, int, const char* control)
{
    const bool yes = message == GUI_MSG_CLICK && std::strcmp(control, "ID_YES") == 0;
    const bool no = (message == GUI_MSG_CLICK && std::strcmp(control, "ID_NO") == 0) || message == GUI_MSG_ESCAPE;
    if (!yes && !no)
        return 0;
    EngGuiDialogHide(dialog);
    if (yes && Write(sExport.pendingName) == 0)
        return 1;
    // "No", or a write that failed: the export dialog again, refilled as it
    // activates; after a failure with the name and the error line.
    if (yes) {
        sExport.comebackError = kErrorWrite;
        std::memcpy(sExport.comebackName, sExport.pendingName, sizeof sExport.comebackName);
    }
    EngGuiDialogShow(sExport.exportDialog, 1, 0);
    return 1;
}
