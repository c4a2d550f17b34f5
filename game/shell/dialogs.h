// The dialog registry: binds each dialog a screen opens to that screen's
// handler, and routes the messages the engine's dialog runtime parks for the
// game module to it. It also answers the GUI's question which of the back,
// accept and alternate actions are active, from the system actions.
#pragma once

#include "interface/input_records.h"

// A screen's dialog handler: (dialog id, GuiMessage, argument, control name
// or the empty text). Its result goes back to the GUI; for the back, accept
// and alternate messages 1 means handled.
typedef int (*DialogHandler)(int dialogId, int message, int arg, const char* text);

constexpr int DIALOG_SLOT_COUNT = 50;

// Opens the named dialog bound to handler; the handler already receives the
// opening message. dialogId receives the engine's handle, 0 when the dialog
// did not open (unknown, or open already), and the slot then stays free.
// 0, or 1 with nothing opened and dialogId untouched when all 50 slots are
// in use.
int GamOpenDialog(int* dialogId, const char* layoutName, DialogHandler handler);
// Closes the dialog and frees its slot. 0, or 1 when no slot holds the id.
int GamCloseDialog(int dialogId);
// GameEntry's UI event: UI_EVENT_QUERY answers the GUI's action query, any
// other kind hands the parked dialog message to the registered handler. The
// handler's result, or 0.
int GamUiEvent(int kind);
// The handle of the dialog's control of that name, 0 when the dialog has
// none (the caller then skips the control).
int GamDialogItem(int dialog, const char* name);
// A dialog whose first job is a name types into its field from the moment it
// shows, so that field takes the Escape key (it restores its text and ends
// typing) before the dialog would see it: true for the edit message of field
// that says so, which such a dialog takes as its own Escape.
bool GamEscapedFromField(int message, int arg, const char* text, const char* field);
// Enter in a dialog's name field: true for the edit message of field that
// says the line was entered, which such a dialog takes as its OK.
bool GamEnteredInField(int message, int arg, const char* text, const char* field);
