// Records and kinds that the engine's input and dialog runtimes share with
// the game module: what a control is, where a binding's inputs come from, a
// binding as the two sides exchange it, and the messages a dialog handler
// receives.
#pragma once

#include <cstdint>

// The kind of a control in the input layer.
enum ControlKind {
    CONTROL_KIND_ONE_WAY = 1, // axis 0..1
    CONTROL_KIND_TWO_WAY = 2, // axis -1..1; the first input pulls toward -1
    CONTROL_KIND_PRESS = 3,   // 1 only in the update in which it goes down
    CONTROL_KIND_HOLD = 4,    // 1 while held
};

// Where a binding's inputs come from.
enum InputSourceKind {
    INPUT_SOURCE_NONE = 0,
    INPUT_SOURCE_KEYBOARD = 1,
    INPUT_SOURCE_JOYSTICK = 2,
    INPUT_SOURCE_PLUGIN = 3,
};

// One input of a binding as the input layer exchanges it.
struct BindingInput {
    int32_t number;   // key code, axis index, button, or hat * 4 + direction
    char extra;       // the key's character, or the hat's direction flag
    char caption[23]; // caption from a controller profile, else empty
};
static_assert(sizeof(BindingInput) == 28);

// A control's binding as EngInpGetControlDesc fills it and
// EngInpSetControlDesc takes it.
struct BindingDesc {
    int32_t kind;   // the control's ControlKind
    int32_t analog; // 1 for an axis, slider or dial
    int32_t source; // InputSourceKind
    int32_t deviceIndex;
    char deviceCaption[100];
    int32_t inputType;
    int32_t sign;
    int32_t inputCount; // 0..2
    BindingInput inputs[2];
};
static_assert(sizeof(BindingDesc) == 184);

// The messages a dialog handler receives.
enum GuiMessage {
    GUI_MSG_OPEN = 1, // once, while the dialog opens
    GUI_MSG_CLOSE = 2,
    GUI_MSG_ACTIVATE = 3, // shown, or visible again under a hidden cover
    GUI_MSG_DEACTIVATE = 4,
    GUI_MSG_DRAW = 5,   // every frame while open
    GUI_MSG_ESCAPE = 6, // back action
    GUI_MSG_ENTER = 7,  // accept action
    GUI_MSG_SPACE = 8,  // alternate action
    GUI_MSG_CLICK = 9,  // a button; the text is the control's name
    GUI_MSG_TAB = 10,
    GUI_MSG_SPIN = 11,
    GUI_MSG_SLIDER = 12,
    GUI_MSG_CHECKBOX = 13,
    GUI_MSG_RADIO = 14,
    GUI_MSG_LIST_SELECT = 15,
    GUI_MSG_LIST_SORTBAR = 16,
    GUI_MSG_EDIT = 17,
    GUI_MSG_PULL = 18, // a pull-down entry chosen; the argument is its index
    GUI_MSG_ITEM_DRAWN = 19,
    GUI_MSG_GUIDE_CLICK = 20,
};
