/*
 * Runs a name dialog and an overwrite question as two handlers over one SaveDialog, with control
 * names, folder and file functions taken from its SaveDialogKind. A typed or picked name goes
 * through the plain-name check, then either straight to the kind's write function or, when the
 * file exists, into pendingName while the question takes the dialog's place. Answering no, or a
 * failed write, brings the name dialog back; comebackError and comebackName carry a failure across
 * that return. The kind must be set before the first message arrives.
 */
#include "game/shell/save_dialog.h"

#include <cstring>

#include "engine/core/str.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

namespace {

bool Is(const char* item, const char* name)
{
    return item != nullptr && StrICmp1252(item, name) == 0;
}

// The key must not be null; an empty one blanks the line through plain text instead of a key
// lookup.
void ShowError(int dialog, const char* key)
{
    const int item = GamDialogItem(dialog, "ID_ERROR");
    if (key[0])
        EngGuiSetItemTextId(item, key);
    else
        EngGuiSetItemText(item, "");
}

void FillList(const SaveDialogKind& k, int dialog)
{
    const int list = GamDialogItem(dialog, "ID_LIST");
    // Emptied before the folder is opened, so a failure below leaves an empty list, not the rows
    // of the last visit.
    EngGuiListTruncate(list, 0);
    char folder[CAT_PATH_SIZE];
    if (CatFormatPath(folder, "%s%s", gGameFolders.userDir, k.folder) != 0)
        return;
    int handle = 0;
    CatListEntry entry{};
    if (EngVfsListOpen(&handle, folder, k.extension, &entry) != 0)
        return;
    // Opening already delivers the first entry, hence the test at the end.
    do {
        entry.name[sizeof entry.name - 1] = '\0';
        if (!k.offered(entry.name))
            continue;
        // Cuts at the last dot, after the filter has seen the full name: "lap.1.ext" is listed as
        // "lap.1".
        if (char* dot = std::strrchr(entry.name, '.'))
            *dot = '\0';
        int row = 0;
        EngGuiListAddRow(list, &row, entry.name);
    } while (EngVfsListNext(handle, &entry) == 0);
    EngVfsListClose(handle);
}

void AskOverwrite(SaveDialog* s, int dialog, const char* name)
{
    // The answer arrives as a later message, so the name has to outlive this call.
    StrCopy(s->pendingName, sizeof s->pendingName, name);
    EngGuiDialogHide(dialog);
    EngGuiDialogShow(s->askDialog, 1, 0);
}

void Save(SaveDialog* s, int dialog)
{
    char name[SAVE_NAME_SIZE] = "";
    EngGuiEditGetText(GamDialogItem(dialog, s->kind->nameItem), SAVE_NAME_SIZE, name);
    name[SAVE_NAME_SIZE - 1] = '\0';
    if (s->kind->emptyPassedOver && name[0] == '\0')
        return;
    // Checked before exists and write are called, so both get names that passed.
    if (!SetupPlainNameValid(name)) {
        ShowError(dialog, s->kind->errorName);
        return;
    }
    if (s->kind->exists(name)) {
        AskOverwrite(s, dialog, name);
        return;
    }
    if (s->kind->write(name) != 0) {
        ShowError(dialog, s->kind->errorWrite);
        return;
    }
    EngGuiDialogHide(dialog);
}

void Picked(SaveDialog* s, int dialog, int arg)
{
    const int list = GamDialogItem(dialog, "ID_LIST");
    int row = -1;
    EngGuiListGetSelection(list, &row);
    if (row < 0)
        return;
    char name[SAVE_NAME_SIZE] = "";
    EngGuiListGetCellText(list, row, 0, SAVE_NAME_SIZE - 1, name);
    name[SAVE_NAME_SIZE - 1] = '\0';
    // Argument 0 just copies the name into the edit control; another value goes on to the
    // overwrite question.
    if (arg == 0) {
        EngGuiSetItemText(GamDialogItem(dialog, s->kind->nameItem), name);
        return;
    }
    // A listed name exists by construction: no test of the file.
    if (!SetupPlainNameValid(name)) {
        ShowError(dialog, s->kind->errorName);
        return;
    }
    AskOverwrite(s, dialog, name);
}

} // namespace

int GamSaveDialogProc(SaveDialog* s, int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        s->dialog = dialog;
        s->askDialog = 0;
        s->comebackError = "";
        GamOpenDialog(&s->askDialog, s->kind->askLayout, s->kind->askHandler);
        return 0;
    case GUI_MSG_CLOSE:
        if (s->askDialog)
            GamCloseDialog(s->askDialog);
        s->askDialog = 0;
        s->dialog = 0;
        return 0;
    case GUI_MSG_ACTIVATE: {
        const int edit = GamDialogItem(dialog, s->kind->nameItem);
        const bool comeback = s->comebackError && s->comebackError[0];
        EngGuiSetItemText(edit, comeback ? s->comebackName : "");
        ShowError(dialog, comeback ? s->comebackError : "");
        // Used up here, so the next activation starts with an empty field unless another write
        // fails.
        s->comebackError = "";
        EngGuiSetItemState(edit, 1);
        FillList(*s->kind, dialog);
        return 1;
    }
    case GUI_MSG_EDIT:
        if (GamEscapedFromField(message, arg, item, s->kind->nameItem)) {
            EngGuiDialogHide(dialog);
            return 1;
        }
        if (!GamEnteredInField(message, arg, item, s->kind->nameItem))
            return 0;
        Save(s, dialog);
        return 1;
    case GUI_MSG_CLICK:
        if (Is(item, "ID_OK")) {
            Save(s, dialog);
            return 1;
        }
        if (Is(item, "ID_CANCEL")) {
            EngGuiDialogHide(dialog);
            return 1;
        }
        return 0;
    case GUI_MSG_ESCAPE:
        EngGuiDialogHide(dialog);
        return 1;
    case GUI_MSG_LIST_SELECT:
        if (!Is(item, "ID_LIST"))
            return 0;
        Picked(s, dialog, arg);
        return 1;
    default:
        return 0;
    }
}

int GamSaveAskProc(SaveDialog* s, int dialog, int message, const char* item)
{
    const bool yes = message == GUI_MSG_CLICK && Is(item, "ID_YES");
    const bool no = (message == GUI_MSG_CLICK && Is(item, "ID_NO")) || message == GUI_MSG_ESCAPE;
    if (!yes && !no)
        return 0;
    EngGuiDialogHide(dialog);
    // A write that succeeds ends here with both dialogs hidden.
    if (yes && s->kind->write(s->pendingName) == 0)
        return 1;
    // "No", or a write that failed: the dialog again, filled afresh as it
    // activates; after a failure with the name and the error line.
    if (yes) {
        // Set before the name dialog is shown, because its activation reads both fields and clears
        // the error.
        s->comebackError = s->kind->errorWrite;
        std::memcpy(s->comebackName, s->pendingName, sizeof s->comebackName);
    }
    EngGuiDialogShow(s->dialog, 1, 0);
    return 1;
}
