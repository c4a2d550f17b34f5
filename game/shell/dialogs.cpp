#include "game/shell/dialogs.h"

#include "engine/core/str.h"
#include "game/shell/control_actions.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/key_codes.h"

namespace {

struct DialogSlot {
    int dialogId;          // the engine's dialog handle; 0: free
    DialogHandler handler; // absent in a free slot
};

} // namespace

static struct {
    DialogSlot slots[DIALOG_SLOT_COUNT];
} sDlg;

int GamOpenDialog(int* dialogId, const char* layoutName, DialogHandler handler)
{
    for (DialogSlot& slot : sDlg.slots) {
        if (slot.dialogId != 0)
            continue;
        // The handler goes in first: the runtime writes the handle into the
        // slot and then posts the opening message, before the open returns.
        slot.handler = handler;
        EngGuiDialogOpen(&slot.dialogId, layoutName);
        if (slot.dialogId == 0)
            slot.handler = nullptr;
        *dialogId = slot.dialogId;
        return 0;
    }
    return 1;
}

int GamCloseDialog(int dialogId)
{
    for (DialogSlot& slot : sDlg.slots) {
        if (slot.dialogId != dialogId)
            continue;
        // The handler stays bound while the runtime posts the closing message.
        EngGuiDialogClose(dialogId);
        slot.dialogId = 0;
        slot.handler = nullptr;
        return 0;
    }
    return 1;
}

int GamDialogItem(int dialog, const char* name)
{
    int item = 0;
    if (EngGuiFindItem(dialog, name, &item) != 0)
        return 0;
    return item;
}

// The GUI's action query. The Escape key always goes back; a SYST_ESCAPE
// bound to some other input adds that input, and one bound to Escape itself
// is not counted twice.
static int DlgAnswerUiQuery()
{
    BindingDesc escape = {};
    EngInpGetControlDesc(gSystemControlIds[SYST_ESCAPE], &escape);
    int back = 0;
    if (EngInpWasKeyPressed(KEY_ESCAPE))
        back = 1;
    else if (escape.source != INPUT_SOURCE_KEYBOARD || escape.inputs[0].number != KEY_ESCAPE)
        back = gSystemInput[SYST_ESCAPE] != 0.0f;
    const int accept = gSystemInput[SYST_ENTER] != 0.0f;
    const int alternate = gSystemInput[SYST_SPACE] != 0.0f;
    EngModSetUiQueryResult(back, 1, accept, alternate);
    return 0;
}

int GamUiEvent(int kind)
{
    if (kind == UI_EVENT_QUERY)
        return DlgAnswerUiQuery();
    int dialogId = 0;
    int message = 0;
    int arg = 0;
    char text[MOD_DIALOG_TEXT_SIZE] = {};
    EngModGetDialogEvent(&dialogId, &message, &arg, text);
    text[MOD_DIALOG_TEXT_SIZE - 1] = 0;
    for (const DialogSlot& slot : sDlg.slots) {
        if (slot.dialogId == dialogId && slot.handler)
            return slot.handler(dialogId, message, arg, text);
    }
    return 0;
}

namespace {

// What an edit message's argument says of the line.
enum EditEvent {
    EDIT_ENTERED = 1,
    EDIT_ESCAPED = 2,
};

bool EditedField(int message, int arg, int event, const char* text, const char* field)
{
    return message == GUI_MSG_EDIT && arg == event && text != nullptr && StrICmp1252(text, field) == 0;
}

} // namespace

bool GamEscapedFromField(int message, int arg, const char* text, const char* field)
{
    return EditedField(message, arg, EDIT_ESCAPED, text, field);
}

bool GamEnteredInField(int message, int arg, const char* text, const char* field)
{
    return EditedField(message, arg, EDIT_ENTERED, text, field);
}
