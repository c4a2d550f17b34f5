#include "game/shell/profiles.h"

#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "engine/core/ini_file.h"
#include "engine/core/str.h"
#include "game/shell/catalogue.h"
#include "game/shell/control_actions.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_globals.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/key_codes.h"

uint8_t gRiderId[9];

ProfileScreen gProfileScreen = {{}, 0, -1, {}, 0, 0, {}, {}, 0, 0, 0};

namespace {

constexpr int PRF_FOLDER_SIZE = 256;
constexpr int PRF_DEFAULT_RACE_NUMBER = 2;
// The GUI's pull-down entries are ours: profile names, languages and race
// numbers, all well below this.
constexpr int PRF_PULL_TEXT_SIZE = 256;

// Characters a folder name must not carry: both separators, what the file
// systems we have shipped on reserve, control characters, and the blank and
// '.' that the folder names of profiles have always replaced.
bool PrfIsFolderSpecial(unsigned char c)
{
    return c < 32 || c == 127 || std::strchr("/\\:*?\"<>| .", c) != nullptr;
}

bool PrfIs(const char* text, const char* control)
{
    return StrICmp1252(text, control) == 0;
}

ProfileEntry* PrfSelectedRow()
{
    if (gProfileScreen.selected < 0 || gProfileScreen.selected >= gProfileScreen.entryCount)
        return nullptr;
    return &gProfileScreen.entries[gProfileScreen.selected];
}

// The rider id of the chosen profile as text: the game's own for the profile
// in use (or with none chosen), else the one its "profile.ini" holds, empty
// when it holds none yet (it gets one when first loaded).
void PrfChosenRiderId(char* text)
{
    const ProfileEntry* row = PrfSelectedRow();
    uint8_t id[9] = {};
    if (row == nullptr || row->loaded) {
        std::memcpy(id, gRiderId, sizeof(id));
    } else {
        char path[CAT_PATH_SIZE];
        char guid[32];
        bool asGuid = false, present = false;
        if (PrfFormatPath(path, row->folder, "profile.ini") == 0)
            PrfReadUserId(path, id, guid, &asGuid, &present);
    }
    PrfFormatGuid(text, id);
}

void PrfCopyGuidToClipboard()
{
    char text[19];
    PrfChosenRiderId(text);
    EngSysClipboardSetText(text);
}

// The race number and rider id of the chosen row.
void PrfShowChosen(int dialog, const ProfileEntry* row)
{
    char text[19] = "";
    if (row != nullptr)
        std::snprintf(text, sizeof(text), "%d", row->raceNumber);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_CURRACENUM"), text);
    PrfChosenRiderId(text);
    EngGuiSetItemText(GamDialogItem(dialog, "ID_GUID"), text);
}

// The error line of the name dialog: why an edit changed nothing.
void PrfShowEditError(int dialog, int refusal)
{
    const int item = GamDialogItem(dialog, "ID_ERROR");
    if (refusal == PRF_NAME_TAKEN)
        EngGuiSetItemTextId(item, "profile_error_taken");
    else if (refusal == PRF_NOT_WRITTEN)
        EngGuiSetItemTextId(item, "profile_error_write");
    else
        EngGuiSetItemText(item, "");
}

// The profile that holds folder, when its "profile.ini" names one.
bool PrfFolderHoldsProfile(const char* folder)
{
    char path[CAT_PATH_SIZE];
    char name[PRF_NAME_SIZE];
    return PrfFormatPath(path, folder, "profile.ini") == 0 &&
           EngIniReadString(path, "info", "name", name, sizeof(name)) == 0;
}

// Writes the edited name and race number into the folder's "profile.ini",
// and a new profile's rider id and first guide when id is given; 0, or 1
// when the name could not be written.
int PrfWriteInfo(const char* folder, const uint8_t* id)
{
    char path[CAT_PATH_SIZE];
    if (PrfFormatPath(path, folder, "profile.ini"))
        return 1;
    // A new profile's file never holds its name without its number.
    const int held = IniHoldBegin(path) == 0;
    int failed = EngIniWriteString(path, "info", "name", gProfileScreen.editName) != 0;
    if (!failed)
        EngIniWriteInt(path, "info", "race_number", gProfileScreen.editRaceNumber);
    if (!failed && id != nullptr) {
        char guid[19];
        PrfFormatGuid(guid, id);
        EngIniWriteString(path, "info", "guid", guid);
        // Made on this page, the new profile has been shown it: the home
        // page's first guide, which leads here, is done for it too.
        EngIniWriteInt(path, "guide", "profiles", 1);
    }
    if (held && IniHoldCommit() != 0)
        failed = 1;
    return failed;
}

void PrfSetRow(ProfileEntry* row, const char* folder)
{
    StrCopy(row->folder, sizeof(row->folder), folder);
    StrCopy(row->name, sizeof(row->name), gProfileScreen.editName);
    row->raceNumber = gProfileScreen.editRaceNumber;
}

int PrfListProfile(const char* folder, void*)
{
    if (gProfileScreen.entryCount >= PRF_LIST_MAX)
        return 1;
    ProfileEntry& row = gProfileScreen.entries[gProfileScreen.entryCount];
    char path[CAT_PATH_SIZE];
    if (PrfFormatPath(path, folder, "profile.ini") ||
        EngIniReadString(path, "info", "name", row.name, sizeof(row.name)) != 0)
        return 0;
    StrCopy(row.folder, sizeof(row.folder), folder);
    row.raceNumber = PRF_DEFAULT_RACE_NUMBER;
    EngIniReadInt(path, "info", "race_number", &row.raceNumber);
    gProfileScreen.entryCount++;
    return 0;
}

// Removes the selected profile and its row; with none left a new profile
// must be made at once.
void PrfRemoveSelected(int dialog)
{
    if (PrfDelete() != 0) {
        EngGuiDialogHide(dialog);
        return;
    }
    for (int i = gProfileScreen.selected; i + 1 < gProfileScreen.entryCount; i++)
        gProfileScreen.entries[i] = gProfileScreen.entries[i + 1];
    gProfileScreen.entries[gProfileScreen.entryCount - 1] = ProfileEntry{};
    gProfileScreen.entryCount--;
    if (gProfileScreen.selected >= gProfileScreen.entryCount)
        gProfileScreen.selected = gProfileScreen.entryCount - 1;
    EngGuiDialogHide(dialog);
    PrfShowCurrent();
    if (gProfileScreen.entryCount == 0)
        PrfBeginNew();
}

// Makes the chosen profile the game's current one: its settings, display,
// calibration, controls, controller profile and volumes.
void PrfMakeCurrent(const ProfileEntry& row)
{
    CtlUnregisterActions(gRidingControlIds, gReplayControlIds, gSystemControlIds);
    StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), row.folder);
    PrfLoadSettings();
    const ProfileSettings& p = gProfileSettings;
    RenderOptions options;
    PrfFillRenderOptions(&options);
    // The engine reads the record as its nineteen four-byte words.
    EngGlSetRenderOptions(reinterpret_cast<const int*>(&options));
    EngGlSetAspectMode(p.displayRatio);
    EngSysSetDisplaySettings(p.x, p.y, p.bpp, p.fullscreen, p.refresh, p.vsync, 0);
    char path[CAT_PATH_SIZE];
    if (PrfFormatPath(path, row.folder, "calib.txt") == 0)
        EngInpLoadCalibration(path);
    if (PrfFormatPath(path, row.folder, "controls.txt") != 0)
        path[0] = '\0';
    CtlRegisterActions(gRidingControlIds, gReplayControlIds, gSystemControlIds, path);
    PrfApplyControllerProfile();
    EngSndSetMasterVolume(p.masterVolume);
    EngGuiSetSoundVolume(p.uiVolume);
}

} // namespace

int PrfFolderName(char* folder, const char* name)
{
    std::memset(folder, 0, PRF_FOLDER_SIZE);
    for (int i = 0; i < PRF_FOLDER_SIZE - 1 && name[i] != '\0'; i++) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        folder[i] = PrfIsFolderSpecial(c) ? '_' : name[i];
    }
    return 0;
}

int PrfFormatGuid(char* text, const uint8_t* id)
{
    text[0] = '\0';
    int i = 8;
    while (i >= 0 && id[i] == 0)
        i--;
    char* out = text;
    for (; i >= 0; i--, out += 2)
        std::snprintf(out, 3, "%02X", static_cast<unsigned>(id[i]));
    return 0;
}

int PrfParseGuid(uint8_t* id, const char* text)
{
    std::memset(id, 0, 9);
    const size_t length = std::strlen(text);
    if (length == 0 || length % 2 != 0 || length > 18)
        return 1;
    const int pairs = static_cast<int>(length / 2);
    for (int k = 0; k < pairs; k++) {
        const unsigned char high = static_cast<unsigned char>(text[2 * k]);
        const unsigned char low = static_cast<unsigned char>(text[2 * k + 1]);
        if (!std::isxdigit(high) || !std::isxdigit(low)) {
            std::memset(id, 0, 9);
            return 1;
        }
        const char pair[3] = {static_cast<char>(high), static_cast<char>(low), 0};
        id[pairs - 1 - k] = static_cast<uint8_t>(std::strtoul(pair, nullptr, 16));
    }
    return 0;
}

int PrfFormatPath(char* path, const char* folder, const char* file)
{
    if (file[0] == '\0')
        return folder[0] == '\0' ? CatFormatPath(path, "%sprofiles", gGameFolders.userDir)
                                 : CatFormatPath(path, "%sprofiles/%s", gGameFolders.userDir, folder);
    return CatFormatPath(path, "%sprofiles/%s/%s", gGameFolders.userDir, folder, file);
}

int PrfDeleteFolder(const char* path)
{
    CatForEachListed(
        path, "/",
        [](const char* name, void* context) {
            char sub[CAT_PATH_SIZE];
            // A link to a folder is removed as a file; only a real folder is
            // entered, so nothing outside the profile is ever deleted.
            if (CatFormatPath(sub, "%s/%s", static_cast<const char*>(context), name) == 0 && EngSysRemoveFile(sub) != 0)
                PrfDeleteFolder(sub);
            return 0;
        },
        const_cast<char*>(path));
    CatForEachListed(
        path, "*",
        [](const char* name, void* context) {
            char file[CAT_PATH_SIZE];
            if (CatFormatPath(file, "%s/%s", static_cast<const char*>(context), name) == 0)
                EngSysRemoveFile(file);
            return 0;
        },
        const_cast<char*>(path));
    EngSysRemoveDir(path);
    return 0;
}

int PrfShowCurrent()
{
    const int pull = GamDialogItem(gProfileScreen.profilesDialog, "ID_CURPROFILE");
    EngGuiPullClear(pull);
    for (int i = 0; i < gProfileScreen.entryCount; i++)
        EngGuiPullAddItem(pull, gProfileScreen.entries[i].name);
    const ProfileEntry* row = PrfSelectedRow();
    EngGuiPullSelectText(pull, row != nullptr ? row->name : "");
    PrfShowChosen(gProfileScreen.profilesDialog, row);
    return 0;
}

int PrfBeginNew()
{
    // The list has no room for another row, so a 21st profile is not made.
    if (gProfileScreen.entryCount >= PRF_LIST_MAX)
        return 1;
    gProfileScreen.editName[0] = '\0';
    gProfileScreen.editRaceNumber = PRF_DEFAULT_RACE_NUMBER;
    gProfileScreen.editMode = PRF_EDIT_NEW;
    EngGuiDialogShow(gProfileScreen.modifyDialog, 1, 0);
    return 0;
}

int PrfCreate()
{
    if (gProfileScreen.editName[0] == '\0' || gProfileScreen.entryCount >= PRF_LIST_MAX)
        return PRF_REFUSED;
    char profiles[CAT_PATH_SIZE];
    char folder[PRF_FOLDER_SIZE];
    char path[CAT_PATH_SIZE];
    PrfFolderName(folder, gProfileScreen.editName);
    if (PrfFormatPath(profiles, "", "") || PrfFormatPath(path, folder, ""))
        return PRF_NOT_WRITTEN;
    // Another profile in that folder would lose its name and race number.
    if (PrfFolderHoldsProfile(folder))
        return PRF_NAME_TAKEN;
    EngSysMakeDir(profiles);
    EngSysMakeDir(path);
    // The new rider's id from the start, so that the screen shows it at once.
    uint8_t id[9] = {};
    PrfDrawRiderId(id);
    if (PrfWriteInfo(folder, id) != 0)
        return PRF_NOT_WRITTEN;
    ProfileEntry& row = gProfileScreen.entries[gProfileScreen.entryCount];
    row = ProfileEntry{};
    PrfSetRow(&row, folder);
    gProfileScreen.selected = gProfileScreen.entryCount++;
    PrfShowCurrent();
    return 0;
}

int PrfUpdate()
{
    ProfileEntry* row = PrfSelectedRow();
    if (row == nullptr || gProfileScreen.editName[0] == '\0')
        return PRF_REFUSED;
    char folder[PRF_FOLDER_SIZE];
    char oldPath[CAT_PATH_SIZE];
    char newPath[CAT_PATH_SIZE];
    PrfFolderName(folder, gProfileScreen.editName);
    const bool moved = StrICmp1252(folder, row->folder) != 0;
    if (!moved) {
        // The same folder (race number or letter case changed): it stays as
        // it lies on disk.
        StrCopy(folder, sizeof(folder), row->folder);
    } else {
        // A taken name would put two rows on one folder and overwrite the
        // other profile's name; a failed rename would leave the row on a
        // folder that does not exist.
        if (PrfFormatPath(oldPath, row->folder, "") || PrfFormatPath(newPath, folder, ""))
            return PRF_NOT_WRITTEN;
        if (EngSysFileExists(newPath) != 0)
            return PRF_NAME_TAKEN;
        if (EngSysRenameFile(oldPath, newPath) != 0)
            return PRF_NOT_WRITTEN;
    }
    if (PrfWriteInfo(folder, nullptr) != 0) {
        // The file is as it was; the folder goes back to its name. Should
        // even that fail, the row follows the folder to where it lies.
        if (moved && EngSysRenameFile(newPath, oldPath) != 0)
            StrCopy(row->folder, sizeof(row->folder), folder);
        return PRF_NOT_WRITTEN;
    }
    PrfSetRow(row, folder);
    PrfShowCurrent();
    return 0;
}

int PrfDelete()
{
    const ProfileEntry* row = PrfSelectedRow();
    char path[CAT_PATH_SIZE];
    // An empty folder name would name "profiles" itself.
    if (row == nullptr || row->folder[0] == '\0' || PrfFormatPath(path, row->folder, ""))
        return 1;
    PrfDeleteFolder(path);
    return 0;
}

int PrfEditDialogProc(int dialogId, int message, int, const char* text)
{
    switch (message) {
    case GUI_MSG_OPEN: {
        const int pull = GamDialogItem(dialogId, "ID_LANGUAGE");
        int count = 0;
        EngGuiLanguageCount(&count);
        for (int i = 0; i < count; i++) {
            char name[PRF_LANGUAGE_SIZE] = {};
            EngGuiLanguageName(i, name);
            name[sizeof(name) - 1] = '\0';
            EngGuiPullAddItem(pull, name);
        }
        EngGuiPullSelectText(pull, gProfileScreen.languageChoice);
        PrfShowChosen(dialogId, PrfSelectedRow());
        return 1;
    }
    case GUI_MSG_ESCAPE:
        GamScreenBack();
        return 1;
    case GUI_MSG_CLICK:
        if (PrfIs(text, "ID_DELETE")) {
            if (const ProfileEntry* row = PrfSelectedRow()) {
                // Deleting cannot be undone: the question names what goes.
                char ask[2048] = "", question[PRF_NAME_SIZE + 300];
                EngGuiTextLookup("profiledelete_named", ask);
                ask[sizeof ask - 1] = '\0';
                std::snprintf(question, sizeof question, "%s \"%s\"?", ask, row->name);
                EngGuiSetItemText(GamDialogItem(gProfileScreen.deleteDialog, "ID_QUESTION"), question);
                EngGuiDialogShow(gProfileScreen.deleteDialog, 1, 0);
            }
        } else if (PrfIs(text, "ID_DONE")) {
            GamScreenBack();
        } else if (PrfIs(text, "ID_MODIFY")) {
            if (const ProfileEntry* row = PrfSelectedRow()) {
                StrCopy(gProfileScreen.editName, sizeof(gProfileScreen.editName), row->name);
                gProfileScreen.editRaceNumber = row->raceNumber;
                gProfileScreen.editMode = PRF_EDIT_MODIFY;
                EngGuiDialogShow(gProfileScreen.modifyDialog, 1, 0);
            }
        } else if (PrfIs(text, "ID_NEW")) {
            PrfBeginNew();
        } else if (PrfIs(text, "ID_GUIDCOPY")) {
            PrfCopyGuidToClipboard();
        } else {
            return 0;
        }
        return 1;
    case GUI_MSG_PULL: {
        char chosen[PRF_PULL_TEXT_SIZE] = {};
        if (PrfIs(text, "ID_CURPROFILE")) {
            EngGuiPullGetText(GamDialogItem(dialogId, "ID_CURPROFILE"), chosen);
            chosen[sizeof(chosen) - 1] = '\0';
            // With equal names the last such row ends up selected.
            for (int i = 0; i < gProfileScreen.entryCount; i++) {
                if (StrICmp1252(gProfileScreen.entries[i].name, chosen) != 0)
                    continue;
                gProfileScreen.selected = i;
                PrfShowChosen(dialogId, &gProfileScreen.entries[i]);
            }
        } else if (PrfIs(text, "ID_LANGUAGE")) {
            EngGuiPullGetText(GamDialogItem(dialogId, "ID_LANGUAGE"), chosen);
            chosen[sizeof(chosen) - 1] = '\0';
            StrCopy(gProfileScreen.languageChoice, sizeof(gProfileScreen.languageChoice), chosen);
        } else {
            return 0;
        }
        return 1;
    }
    default:
        return 0;
    }
}

namespace {

// OK of the name dialog, and Enter in its name field: a refused edit keeps
// the dialog open for another name and says why. Enter (or the click on OK)
// ended typing, so the field takes the keys again for that name.
void PrfConfirmEdit(int dialogId)
{
    const int refused = gProfileScreen.editMode == PRF_EDIT_MODIFY ? PrfUpdate()
                        : gProfileScreen.editMode == PRF_EDIT_NEW  ? PrfCreate()
                                                                   : PRF_DONE;
    PrfShowEditError(dialogId, refused);
    if (refused == PRF_DONE)
        EngGuiDialogHide(dialogId);
    else
        EngGuiSetItemState(GamDialogItem(dialogId, "ID_NAME"), 1);
}

} // namespace

int PrfNewDialogProc(int dialogId, int message, int arg, const char* text)
{
    char number[16];
    switch (message) {
    case GUI_MSG_OPEN: {
        const int pull = GamDialogItem(dialogId, "ID_RACENUM");
        for (int n = 1; n <= 99; n++) {
            std::snprintf(number, sizeof(number), "%d", n);
            EngGuiPullAddItem(pull, number);
        }
        return 1;
    }
    case GUI_MSG_ACTIVATE:
        EngGuiSetItemText(GamDialogItem(dialogId, "ID_NAME"), gProfileScreen.editName);
        // The name is what this dialog is for: typing goes there at once.
        EngGuiSetItemState(GamDialogItem(dialogId, "ID_NAME"), 1);
        std::snprintf(number, sizeof(number), "%d", gProfileScreen.editRaceNumber);
        EngGuiPullSelectText(GamDialogItem(dialogId, "ID_RACENUM"), number);
        EngGuiEnableItem(GamDialogItem(dialogId, "ID_CANCEL"), gProfileScreen.entryCount >= 1 ? 1 : 0);
        PrfShowEditError(dialogId, PRF_DONE);
        return 1;
    case GUI_MSG_DRAW:
        EngGuiEnableItem(GamDialogItem(dialogId, "ID_OK"), gProfileScreen.editName[0] != '\0' ? 1 : 0);
        return 1;
    case GUI_MSG_ESCAPE:
        // With no profile left one must be made.
        if (gProfileScreen.entryCount >= 1)
            EngGuiDialogHide(dialogId);
        return 1;
    case GUI_MSG_CLICK:
        if (PrfIs(text, "ID_OK")) {
            PrfConfirmEdit(dialogId);
        } else if (PrfIs(text, "ID_CANCEL")) {
            EngGuiDialogHide(dialogId);
            PrfShowCurrent();
        } else {
            return 0;
        }
        return 1;
    case GUI_MSG_EDIT:
        if (!PrfIs(text, "ID_NAME"))
            return 0;
        if (GamEscapedFromField(message, arg, text, "ID_NAME")) {
            if (gProfileScreen.entryCount >= 1) {
                EngGuiDialogHide(dialogId);
                return 1;
            }
            // A profile must be made: the field took back its text, so the
            // name follows it and typing goes on.
            EngGuiSetItemState(GamDialogItem(dialogId, "ID_NAME"), 1);
        }
        if (arg == 1 || arg == 2 || arg == 3) {
            char name[PRF_NAME_SIZE] = {};
            EngGuiEditGetText(GamDialogItem(dialogId, "ID_NAME"), PRF_NAME_SIZE, name);
            name[sizeof(name) - 1] = '\0';
            StrCopy(gProfileScreen.editName, sizeof(gProfileScreen.editName), name);
        }
        if (GamEnteredInField(message, arg, text, "ID_NAME"))
            PrfConfirmEdit(dialogId);
        return 1;
    case GUI_MSG_PULL:
        if (PrfIs(text, "ID_RACENUM")) {
            char chosen[PRF_PULL_TEXT_SIZE] = {};
            EngGuiPullGetText(GamDialogItem(dialogId, "ID_RACENUM"), chosen);
            chosen[sizeof(chosen) - 1] = '\0';
            gProfileScreen.editRaceNumber = StrToInt(chosen);
        }
        return 0;
    default:
        return 0;
    }
}

int PrfDeleteDialogProc(int dialogId, int message, int, const char* text)
{
    if (message == GUI_MSG_ESCAPE) {
        EngGuiDialogHide(dialogId);
        return 1;
    }
    if (message != GUI_MSG_CLICK)
        return 0;
    if (PrfIs(text, "ID_NO")) {
        EngGuiDialogHide(dialogId);
        return 1;
    }
    if (PrfIs(text, "ID_YES")) {
        PrfRemoveSelected(dialogId);
        return 1;
    }
    return 0;
}

int PrfScreenEnter(int)
{
    gProfileScreen.languageAtEntry[0] = '\0';
    EngGuiLanguageCurrent(gProfileScreen.languageAtEntry);
    gProfileScreen.languageAtEntry[sizeof(gProfileScreen.languageAtEntry) - 1] = '\0';
    StrCopy(gProfileScreen.languageChoice, sizeof(gProfileScreen.languageChoice), gProfileScreen.languageAtEntry);

    for (ProfileEntry& row : gProfileScreen.entries)
        row = ProfileEntry{};
    gProfileScreen.entryCount = 0;
    char profiles[CAT_PATH_SIZE];
    if (PrfFormatPath(profiles, "", "") == 0)
        CatForEachListed(profiles, "/", PrfListProfile, nullptr);

    // Only the row of the profile in use counts as loaded: when it is not
    // listed, whichever row is chosen must be loaded on leaving.
    gProfileScreen.selected = gProfileScreen.entryCount > 0 ? 0 : -1;
    for (int i = 0; i < gProfileScreen.entryCount; i++) {
        if (StrICmp1252(gProfileScreen.entries[i].folder, gGameFolders.profileName) == 0) {
            gProfileScreen.selected = i;
            gProfileScreen.entries[i].loaded = 1;
            break;
        }
    }

    GamOpenDialog(&gProfileScreen.profilesDialog, "idd_profiles", PrfEditDialogProc);
    GamOpenDialog(&gProfileScreen.modifyDialog, "idd_profilemodify", PrfNewDialogProc);
    GamOpenDialog(&gProfileScreen.deleteDialog, "idd_profiledeleteconfirm", PrfDeleteDialogProc);
    EngGuiDialogShow(gProfileScreen.profilesDialog, 0, 0);
    PrfShowCurrent();
    return 0;
}

int PrfScreenUpdate()
{
    if ((EngInpIsKeyDown(KEY_LCTRL) || EngInpIsKeyDown(KEY_RCTRL)) && EngInpWasKeyPressed(KEY_C))
        PrfCopyGuidToClipboard();
    return 0;
}

int PrfScreenLeave()
{
    if (std::strcmp(gProfileScreen.languageChoice, gProfileScreen.languageAtEntry) != 0) {
        EngGuiSetLanguage(gProfileScreen.languageChoice);
        char path[CAT_PATH_SIZE];
        if (CatFormatPath(path, "%sglobal.ini", gGameFolders.userDir) == 0)
            EngIniWriteString(path, "ui", "language", gProfileScreen.languageChoice);
    }

    if (const ProfileEntry* row = PrfSelectedRow()) {
        if (row->loaded) {
            StrCopy(gGameFolders.profileName, sizeof(gGameFolders.profileName), row->folder);
            StrCopy(gProfileSettings.name, sizeof(gProfileSettings.name), row->name);
            gProfileSettings.raceNumber = row->raceNumber;
        } else {
            PrfMakeCurrent(*row);
        }
    }

    GamCloseDialog(gProfileScreen.profilesDialog);
    GamCloseDialog(gProfileScreen.modifyDialog);
    GamCloseDialog(gProfileScreen.deleteDialog);
    return 0;
}
