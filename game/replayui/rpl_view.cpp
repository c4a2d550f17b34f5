// The replay list "view_replay": the replays of the user folder's "replays"
// with track, length and date, sorted by any column (the choice kept in the
// profile), deleted after a question, opened in the replay screen.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/replay/rpl_stream.h"
#include "game/replayui/replay_ui.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/catalogue.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_start.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "game/shell/setup_names.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

// Set by OpenSelected just before it goes to the replay screen; empty if the path could not be
// built.
char gRplFilePath[RPL_PATH_SIZE];

namespace {

constexpr int NAME_SIZE = 260;
// In order: name, track, length, date. AddRow, ApplySort and the saved sort value all depend on
// this order.
constexpr int COLUMNS = 4;
constexpr int SORT_DEFAULT = 2; // column 0, ascending
const char* const kErrorDelete = "viewreplay_error_delete";
const char* const kDamaged = "cc_replaydamaged";

// State shared by the list dialog, the question dialog and the screen's functions. The sort choice
// is loaded and saved by the list dialog's open and close messages; the rest is reset on entry.
struct ViewState {
    int listDialog;
    int confirmDialog;
    int sortColumn; // 0 none, else column + 1
    int descending;
    int deleteFailed; // shown once the list comes back
    int damagedNamed; // the log has named this visit's damaged replays
};
ViewState sView;

int List()
{
    return GamDialogItem(sView.listDialog, "ID_REPLAYLIST");
}

// Hands the current choice to the list. With sortColumn 0 it does nothing, so the list's order is
// left as it is.
void ApplySort()
{
    if (sView.sortColumn == 0)
        return;
    const int column = sView.sortColumn - 1;
    // Length and date compare their seconds, names and tracks their texts.
    EngGuiListSetSort(List(), column, sView.descending, column >= 2 ? 1 : 0);
}

int Selected()
{
    int row = -1;
    if (EngGuiListGetSelection(List(), &row) != 0)
        return -1;
    return row;
}

// The selected row's file name without extension; false when none, or when
// the name would reach beyond the replays folder.
bool SelectedName(char* name)
{
    name[0] = '\0';
    const int row = Selected();
    if (row < 0)
        return false;
    // Column 0 holds the file name without its extension, as AddRow stored it, so the text is
    // enough to find the file again.
    EngGuiListGetCellText(List(), row, 0, NAME_SIZE - 1, name);
    name[NAME_SIZE - 1] = '\0';
    return name[0] != '\0';
}

// Shows hours only when there are some: 3725 seconds give 1:02:05, 125 give 02:05. Negative
// lengths show as 00:00.
void FormatLength(char* text, int size, int seconds)
{
    if (seconds < 0)
        seconds = 0;
    const int h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    if (h > 0)
        std::snprintf(text, static_cast<size_t>(size), "%d:%02d:%02d", h, m, s);
    else
        std::snprintf(text, static_cast<size_t>(size), "%02d:%02d", m, s);
}

// The profile's date setting picks the order: 0 month first, 1 day first, any other value year
// first.
void FormatDate(char* text, int size, int when)
{
    int year = 0, month = 0, day = 0;
    EngSysGetLocalDate(&when, &year, &month, &day);
    switch (gProfileSettings.date) {
    case 0:
        std::snprintf(text, static_cast<size_t>(size), "%d/%d/%d", month, day, year);
        break;
    case 1:
        std::snprintf(text, static_cast<size_t>(size), "%d/%d/%d", day, month, year);
        break;
    default:
        std::snprintf(text, static_cast<size_t>(size), "%d/%d/%d", year, month, day);
        break;
    }
}

// Adds one file as a row, or leaves it out if its header can't be read for a reason other than
// damage, its track isn't in the catalogue, or its name fails the plain-name rules.
void AddRow(int list, const char* file)
{
    char path[CAT_PATH_SIZE];
    if (CatFormatPath(path, "%sreplays\\%s", gGameFolders.userDir, file) != 0)
        return;
    ReplaySummary s;
    const int read = RplReadHeader(path, &s);
    // A damaged replay stays in the list under its name, marked, so that
    // it can be deleted; its length and date are not trusted.
    const bool damaged = read == REC_FILE_DAMAGED;
    if (read != 0 && !damaged)
        return;
    int track = -1;
    if (!damaged && CatFindTrack(&track, s.track, s.layout) != 0)
        return;
    char name[NAME_SIZE];
    StrCopy(name, sizeof name, file);
    // Cuts at the last dot only, so "a.b.rpy" is listed as "a.b" and gets the right path when
    // ".rpy" is added back.
    if (char* dot = std::strrchr(name, '.'))
        *dot = '\0';
    // Only a name that means this file again when opened or deleted.
    if (!SetupPlainNameValid(name))
        return;
    int row = -1;
    if (EngGuiListAddRow(list, &row, name) != 0 || row < 0)
        return;
    if (damaged) {
        // Once a visit: the list is filled again on every return to it.
        if (!sView.damagedNamed)
            RplLogDamaged(path);
        char mark[2048] = "";
        EngGuiTextLookup(kDamaged, mark);
        mark[sizeof mark - 1] = '\0';
        EngGuiListSetCellText(list, row, 1, mark);
        // Sorted by length or date, damaged replays come first.
        for (int column = 2; column < COLUMNS; ++column) {
            EngGuiListSetCellText(list, row, column, "");
            EngGuiListSetCellData(list, row, column, -1);
        }
        return;
    }
    EngGuiListSetCellText(list, row, 1, gTracks.items[track].name);
    char text[48];
    FormatLength(text, sizeof text, s.lengthSeconds);
    EngGuiListSetCellText(list, row, 2, text);
    // The raw seconds go in beside the text because ApplySort compares numbers here. As text,
    // "1:00:00" would sort before "59:59".
    EngGuiListSetCellData(list, row, 2, s.lengthSeconds);
    FormatDate(text, sizeof text, s.creationTime);
    EngGuiListSetCellText(list, row, 3, text);
    EngGuiListSetCellData(list, row, 3, s.creationTime);
}

void OpenSelected()
{
    char name[NAME_SIZE];
    // The name becomes part of a path, so the plain-name rules are checked again here, as
    // RplDeleteFile does.
    if (!SelectedName(name) || !SetupPlainNameValid(name))
        return;
    if (CatFormatPath(gRplFilePath, "%sreplays\\%s.rpy", gGameFolders.userDir, name) != 0) {
        // Emptied so that no half-built path is left for the replay screen.
        gRplFilePath[0] = '\0';
        return;
    }
    GamScreenGoTo("replay", 1);
}

void ShowDeleteError(int failed)
{
    const int item = GamDialogItem(sView.listDialog, "ID_ERROR");
    if (failed)
        EngGuiSetItemTextId(item, kErrorDelete);
    else
        EngGuiSetItemText(item, "");
}

} // namespace

// Ties both screen names to their enter, update and leave functions; OpenSelected reaches the
// replay screen by the name bound here.
int RplUiBindEntries()
{
    GamScreenBind("view_replay", RplViewScreenEnter, RplViewReplaysUpdateButtons, RplViewScreenLeave);
    GamScreenBind("replay", RplScreenEnter, RplScreenUpdate, RplScreenLeave);
    return 0;
}

// Rebuilds the list from the folder each time the list dialog is activated, so files added or
// removed meanwhile show up. If the folder can't be listed, the list stays empty.
int RplListFill()
{
    const int list = List();
    // Old rows go first, or each return to the list would double them.
    EngGuiListTruncate(list, 0);
    char folder[CAT_PATH_SIZE];
    if (CatFormatPath(folder, "%sreplays", gGameFolders.userDir) == 0) {
        int handle = 0;
        CatListEntry entry{};
        if (EngVfsListOpen(&handle, folder, "rpy", &entry) == 0) {
            // Opening the listing already delivers the first entry, so the body runs before the
            // first call for the next one.
            do {
                entry.name[sizeof entry.name - 1] = '\0';
                AddRow(list, entry.name);
            } while (EngVfsListNext(handle, &entry) == 0);
            EngVfsListClose(handle);
        }
    }
    sView.damagedNamed = 1;
    // The rows are new, so the chosen order is applied again.
    ApplySort();
    return 0;
}

// Takes the name without extension. Gives 0 when the file was removed, 1 when the name was
// refused, the path could not be built or the removal failed.
int RplDeleteFile(const char* name)
{
    char path[CAT_PATH_SIZE];
    if (!SetupPlainNameValid(name) || CatFormatPath(path, "%sreplays\\%s.rpy", gGameFolders.userDir, name) != 0)
        return 1;
    return EngSysRemoveFile(path) == 0 ? 0 : 1;
}

// Opens both dialogs but shows only the list; the question is shown when delete is clicked.
int RplViewScreenEnter(int)
{
    sView.listDialog = sView.confirmDialog = 0;
    sView.deleteFailed = 0;
    sView.damagedNamed = 0;
    GamOpenDialog(&sView.listDialog, "idd_viewreplays", RplViewReplaysProc);
    GamOpenDialog(&sView.confirmDialog, "idd_confirm_replay_delete", RplConfirmDeleteProc);
    EngGuiDialogShow(sView.listDialog, 0, 0);
    return 0;
}

// The screen's update function: delete and view are enabled only while a row is selected.
int RplViewReplaysUpdateButtons()
{
    const int enable = Selected() >= 0 ? 1 : 0;
    EngGuiEnableItem(GamDialogItem(sView.listDialog, "ID_DELETE"), enable);
    EngGuiEnableItem(GamDialogItem(sView.listDialog, "ID_VIEW"), enable);
    return 0;
}

int RplViewScreenLeave()
{
    GamCloseDialog(sView.confirmDialog);
    GamCloseDialog(sView.listDialog);
    sView.listDialog = sView.confirmDialog = 0;
    return 0;
}

// Handles the list dialog's messages, returning 1 for those it dealt with and 0 for the others.
int RplViewReplaysProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN: {
        // Must come before ApplySort, which finds the list through this handle.
        sView.listDialog = dialog;
        char path[CAT_PATH_SIZE];
        GamProfilePath(path, "profile.ini");
        int value = SORT_DEFAULT;
        // The profile keeps column and direction in one number, sortColumn * 2 + descending, valid
        // from 0 to 9. So 7 means sortColumn 3, the length, descending. A missing or out-of-range
        // value falls back to the default.
        if (EngIniReadInt(path, "ui", "viewreplay_sort", &value) != 0 || value < 0 || value >= (COLUMNS + 1) * 2)
            value = SORT_DEFAULT;
        sView.sortColumn = value / 2;
        sView.descending = value % 2;
        ApplySort();
        return 1;
    }
    case GUI_MSG_CLOSE: {
        char path[CAT_PATH_SIZE];
        GamProfilePath(path, "profile.ini");
        EngIniWriteInt(path, "ui", "viewreplay_sort", sView.sortColumn * 2 + sView.descending);
        return 1;
    }
    case GUI_MSG_ACTIVATE:
        RplListFill();
        // Shown after the fill and then cleared, so a failed delete is reported for one activation
        // only.
        ShowDeleteError(sView.deleteFailed);
        sView.deleteFailed = 0;
        return 1;
    case GUI_MSG_CLICK:
        if (StrICmp1252(item, "ID_BACK") == 0) {
            GamScreenBack();
            return 1;
        }
        if (StrICmp1252(item, "ID_DELETE") == 0) {
            EngGuiDialogShow(sView.confirmDialog, 1, 0);
            return 1;
        }
        if (StrICmp1252(item, "ID_VIEW") == 0) {
            OpenSelected();
            return 1;
        }
        return 0;
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_LIST_SELECT:
        if (StrICmp1252(item, "ID_REPLAYLIST") != 0)
            return 0;
        // Only arg 1 opens the replay; other selection messages count as handled, and the update
        // function sets the buttons.
        if (arg == 1)
            OpenSelected();
        return 1;
    case GUI_MSG_LIST_SORTBAR:
        if (StrICmp1252(item, "ID_REPLAYLIST") != 0 || arg < 0 || arg >= COLUMNS)
            return 0;
        // The sorted column again flips the direction; another column starts ascending. The range
        // check above keeps the saved value one that the open message accepts.
        if (arg + 1 == sView.sortColumn) {
            sView.descending = !sView.descending;
        } else {
            sView.sortColumn = arg + 1;
            sView.descending = 0;
        }
        ApplySort();
        return 1;
    default:
        return 0;
    }
}

// Answers the delete question. Escape counts as no, and other messages are left alone.
int RplConfirmDeleteProc(int dialog, int message, int, const char* item)
{
    const bool yes = message == GUI_MSG_CLICK && StrICmp1252(item, "ID_YES") == 0;
    const bool no = (message == GUI_MSG_CLICK && StrICmp1252(item, "ID_NO") == 0) || message == GUI_MSG_ESCAPE;
    if (!yes && !no)
        return 0;
    char name[NAME_SIZE];
    // The list keeps its selection behind the question, so the name is read from there at the
    // moment of the answer.
    if (yes && SelectedName(name)) {
        // A file that stays keeps its row, and the list says so.
        if (RplDeleteFile(name) == 0)
            EngGuiListDeleteRow(List(), Selected());
        else
            sView.deleteFailed = 1;
    }
    // Sets the error line at once, or clears an older one. deleteFailed stays set so that the
    // list's next activation shows the error again.
    ShowDeleteError(sView.deleteFailed);
    // Only hidden, so it can be shown again during this visit; RplViewScreenLeave closes it.
    EngGuiDialogHide(dialog);
    return 1;
}
