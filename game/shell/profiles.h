// Rider profiles: a profile is one rider's named identity with a folder of
// its own under "profiles" in the user-data root. This module turns display
// names into folder names, shows the rider id, and runs the "profiles"
// screen that creates, renames, deletes and chooses profiles.
#pragma once

#include <cstdint>

// The local rider's id as servers' entry lists name it; all zero when none
// is known.
extern uint8_t gRiderId[9];

// Clears all 256 bytes of folder, then writes the folder name of a display
// name: every character that a path would read specially (the separators '/'
// and '\', ':', '*', '?', '"', '<', '>', '|', control characters and 127),
// every blank and every '.' becomes '_', the rest stays; a name longer than
// 255 characters is cut. 0.
int PrfFolderName(char* folder, const char* name);
// Upper-case hex of the 9-byte id from its last byte down, leading zero
// bytes dropped; text holds at least 19 bytes. 0.
int PrfFormatGuid(char* text, const uint8_t* id);
// The id of such a text: pairs of hex digits, the last pair byte 0, bytes
// beyond the pairs 0. 0; 1 (id all zero) when the text is empty, of odd
// length, longer than 18 digits or not hex.
int PrfParseGuid(uint8_t* id, const char* text);
// "<user dir>profiles/<folder>/<file>" into path (260 bytes), or the
// profile's folder itself when file is empty. 0, or 1 when it does not fit
// (path is then no usable path).
int PrfFormatPath(char* path, const char* folder, const char* file);
// Deletes the folder with all its files and sub-folders. A link inside it is
// removed itself, never followed. 0 whatever fails.
int PrfDeleteFolder(const char* path);

// ---- The "profiles" screen ------------------------------------------------

constexpr int PRF_LIST_MAX = 20;
constexpr int PRF_NAME_SIZE = 32;
constexpr int PRF_LANGUAGE_SIZE = 100;

// One row of the screen's list.
struct ProfileEntry {
    char folder[260];         // folder name under "profiles"
    char name[PRF_NAME_SIZE]; // display name, [info] "name"
    int raceNumber;           // [info] "race_number"; 2 when missing
    int loaded;               // 1 on the row of the profile in use at entry
};

enum ProfileEditMode {
    PRF_EDIT_MODIFY = 1, // renames the selected profile
    PRF_EDIT_NEW = 2,    // creates one
};

// What the screen holds while it is open.
struct ProfileScreen {
    // The list, rebuilt from the folders at every entry to the screen.
    ProfileEntry entries[PRF_LIST_MAX];
    int entryCount;
    int selected; // -1 when no row is selected
    // What "idd_profilemodify" edits.
    char editName[PRF_NAME_SIZE];
    int editRaceNumber;
    int editMode; // ProfileEditMode
    char languageAtEntry[PRF_LANGUAGE_SIZE];
    char languageChoice[PRF_LANGUAGE_SIZE];
    // Dialog handles.
    int profilesDialog;
    int modifyDialog;
    int deleteDialog;
};
extern ProfileScreen gProfileScreen;

// What PrfCreate and PrfUpdate did; the name dialog says why one that
// changed nothing refused.
enum ProfileEditResult {
    PRF_DONE = 0,
    PRF_REFUSED = 1,     // no name, no row chosen or no room for another
    PRF_NAME_TAKEN = 2,  // another profile holds the name's folder
    PRF_NOT_WRITTEN = 3, // the folder could not be made, renamed or written
};

// Shows the rows and the selected row's race number and rider id in
// "idd_profiles". 0.
int PrfShowCurrent();
// Empties the edit state for a new profile and shows "idd_profilemodify"
// modal. 0, or 1 when the list is full (nothing shown).
int PrfBeginNew();
// Creates the folder and "profile.ini" of the edited profile, with a new
// rider id, and appends its row, selected. PRF_DONE, or with nothing
// changed PRF_REFUSED when the name is empty or the list is full,
// PRF_NAME_TAKEN when another profile already holds its folder,
// PRF_NOT_WRITTEN when its name cannot be written.
int PrfCreate();
// Renames the selected profile's folder to the edited name's and rewrites its
// name and race number; a name of the same folder keeps the folder.
// PRF_DONE, or with nothing changed PRF_REFUSED when no row is
// selected or the name is empty, PRF_NAME_TAKEN when its folder is taken,
// PRF_NOT_WRITTEN when the rename or the new name's write fails (a folder
// already renamed is given its old name back).
int PrfUpdate();
// Deletes the selected profile's folder. 0, or 1 when no row is selected.
int PrfDelete();
// Handlers of "idd_profiles", "idd_profilemodify" and
// "idd_profiledeleteconfirm": 1 when they handled the message, else 0.
int PrfEditDialogProc(int dialogId, int message, int arg, const char* text);
int PrfNewDialogProc(int dialogId, int message, int arg, const char* text);
int PrfDeleteDialogProc(int dialogId, int message, int arg, const char* text);
// Enter, per-frame update and leave of the screen; leaving applies the
// chosen language and, when another profile was chosen, makes it current.
// Each returns 0.
int PrfScreenEnter(int arg);
int PrfScreenUpdate();
int PrfScreenLeave();
