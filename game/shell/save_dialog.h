// The save-under-a-name dialog pair that replays and result exports share: a
// dialog asks for the name, typed or picked from the files already in the
// folder, and a question confirms a name that exists. A name the plain-name
// rules refuse, or a write that fails, keeps the dialog up with its error line.
#pragma once

#include "game/shell/dialogs.h"

constexpr int SAVE_NAME_SIZE = 260;

// What one such dialog saves and how it speaks; the language keys are those
// of its error line.
struct SaveDialogKind {
    const char* nameItem;     // the edit control of the name
    const char* folder;       // "<user><folder>" lists the files
    const char* extension;    // of the files listed, without the '.'
    const char* errorName;    // a name the rules refuse
    const char* errorWrite;   // a write that failed
    const char* askLayout;    // the overwrite question's dialog
    DialogHandler askHandler; // its handler, which calls GamSaveAskProc
    // An empty name is passed over rather than refused.
    bool emptyPassedOver;
    // Whether a listed file (its name with the extension) is offered.
    bool (*offered)(const char* fileName);
    // 1 when the file of that plain name exists.
    int (*exists)(const char* name);
    // Writes the file of that plain name; 0 when written whole.
    int (*write)(const char* name);
};

struct SaveDialog {
    const SaveDialogKind* kind;
    char pendingName[SAVE_NAME_SIZE]; // waiting for the overwrite answer
    int dialog;
    int askDialog;
    // What the dialog shows when it comes back: the error line's language
    // key ("" or null: none) and the name it had.
    const char* comebackError;
    char comebackName[SAVE_NAME_SIZE];
};

// The name dialog's handler over its state: (state, dialog, GuiMessage,
// argument, control name); 1 when the message was consumed. It opens the
// question with itself and closes it with itself.
int GamSaveDialogProc(SaveDialog* s, int dialog, int message, int arg, const char* item);
// The overwrite question's handler over the same state.
int GamSaveAskProc(SaveDialog* s, int dialog, int message, const char* item);
