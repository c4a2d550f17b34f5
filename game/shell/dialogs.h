// The dialog registry: binds each dialog a screen opens to that screen's
// handler, and routes the messages the engine's dialog runtime parks for the
// game module to it. It also answers the GUI's question which of the back,
// accept and alternate actions are active, from the system actions.
#pragma once

// The messages a dialog handler receives.
enum GuiMessage {
    GUI_MSG_OPEN = 1,          // once, while the dialog opens
    GUI_MSG_CLOSE = 2,
    GUI_MSG_ACTIVATE = 3,      // shown, or visible again under a hidden cover
    GUI_MSG_DEACTIVATE = 4,
    GUI_MSG_DRAW = 5,          // every frame while open
    GUI_MSG_ESCAPE = 6,        // back action
    GUI_MSG_ENTER = 7,         // accept action
    GUI_MSG_SPACE = 8,         // alternate action
    GUI_MSG_CLICK = 9,         // a button; the text is the control's name
    GUI_MSG_TAB = 10,
    GUI_MSG_SPIN = 11,
    GUI_MSG_SLIDER = 12,
    GUI_MSG_CHECKBOX = 13,
    GUI_MSG_RADIO = 14,
    GUI_MSG_LIST_SELECT = 15,
    GUI_MSG_LIST_SORTBAR = 16,
    GUI_MSG_EDIT = 17,
    GUI_MSG_PULL = 18,         // a pull-down entry chosen; the argument is its index
    GUI_MSG_ITEM_DRAWN = 19,
    GUI_MSG_GUIDE_CLICK = 20,
};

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
// GameEntry's UI event: kind 1 answers the GUI's action query, any other
// kind hands the parked dialog message to the registered handler. The
// handler's result, or 0.
int GamUiEvent(int kind);
