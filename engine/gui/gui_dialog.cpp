// The GUI's records by handle: resolving UiHandles, finding dialogs and items
// by name, delivering messages to a dialog's callback, making and freeing
// items, and the shutdown that frees everything a UI definition load made.
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_runtime.h"
#include "engine/platform/plat_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Holds the loaded UI definition as a tree of menus, dialogs and items in fixed slot tables, and
// turns packed handles into pointers into it. Each handle part is a slot index plus one, so a part
// of 0 names nothing; an item is resolved through its dialog and a dialog through its menu. A
// message goes to the dialog's callback at once, or into its queue while the dialog is busy. The
// shutdown walks the same tree after the runtime reset and empties the slots it frees.
UiDefinition gUi;

namespace {

struct {
    GuiLogSink sink;
} s;

// The edit state sits inside its item's record, so just its buffers are freed here. The pointers
// are not cleared, as GuiFreeControl frees the whole record straight after.
void FreeEdit(EditState* e)
{
    MemFree(e->textBytes);
    MemFree(e->runColors);
    MemFree(e->rows);
    MemFree(e->savedTextBytes);
    MemFree(e->savedRows);
}

// Frees what a per-kind record owns besides itself.
void FreeKindState(int kind, void* state)
{
    switch (kind) {
    case WIDGET_EDITBOX:
        FreeEdit(&static_cast<EditboxItem*>(state)->edit);
        break;
    case WIDGET_LIST: {
        ListState* l = &static_cast<ListItem*>(state)->list;
        MemFree(l->rowBytes);
        MemFree(l->rowOffset);
        MemFree(l->order);
        MemFree(l->sortKeyOffset);
        MemFree(l->columnTextIds);
        break;
    }
    case WIDGET_PULL: {
        PullItem* p = static_cast<PullItem*>(state);
        FreeEdit(&p->edit);
        MemFree(p->entryBytes);
        MemFree(p->entryOffset);
        MemFree(p->visible);
        break;
    }
    default:
        break;
    }
}

} // namespace

void GuiSetLogSink(GuiLogSink sink)
{
    s.sink = sink;
}

// A line longer than 511 bytes is cut. The sink gets the bare line, the platform log one with a
// prefix.
void GuiLog(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (s.sink != nullptr)
        s.sink(line);
    else
        PlatLogError("ui: %s", line);
}

void* GuiAllocZeroed(int size)
{
    void* block = MemAlloc(size);
    if (block != nullptr)
        std::memset(block, 0, static_cast<size_t>(size));
    return block;
}

Menu* GuiMenuFromHandle(int handle)
{
    const int m = GuiHandleMenuPart(handle);
    if (m < 1 || m > GUI_MAX_MENUS)
        return nullptr;
    // An empty slot gives null too, so one null test covers a part out of range and a menu that is
    // not there.
    return gUi.menus[m - 1];
}

Dialog* GuiDialogFromHandle(int handle)
{
    const Menu* menu = GuiMenuFromHandle(handle);
    const int d = GuiHandleDialogPart(handle);
    if (menu == nullptr || d < 1 || d > GUI_MAX_DIALOGS)
        return nullptr;
    return menu->dialogs[d - 1];
}

Control* GuiItemFromHandle(int handle)
{
    const Dialog* dialog = GuiDialogFromHandle(handle);
    const int i = GuiHandleItemPart(handle);
    if (dialog == nullptr || i < 1 || i > GUI_MAX_ITEMS)
        return nullptr;
    return dialog->controls[i - 1];
}

// Both outputs are optional and are cleared before the search, so a failed call leaves null and 0.
// The first match in slot order wins.
int GuiFindDialog(const char* name, Dialog** dialog, int* handle)
{
    if (dialog != nullptr)
        *dialog = nullptr;
    if (handle != nullptr)
        *handle = 0;
    if (name == nullptr)
        return 1;
    for (int m = 0; m < GUI_MAX_MENUS; m++) {
        const Menu* menu = gUi.menus[m];
        if (menu == nullptr)
            continue;
        for (int d = 0; d < GUI_MAX_DIALOGS; d++) {
            Dialog* found = menu->dialogs[d];
            if (found == nullptr || StrICmp1252(found->name, name) != 0)
                continue;
            if (dialog != nullptr)
                *dialog = found;
            if (handle != nullptr)
                *handle = GuiMakeDialogHandle(m, d);
            return 0;
        }
    }
    return 1;
}

int GuiFindItem(int dialog, int* item, const char* name)
{
    if (item == nullptr)
        return 1;
    *item = 0;
    const Dialog* d = GuiDialogFromHandle(dialog);
    if (d == nullptr || name == nullptr)
        return 1;
    for (int i = 0; i < GUI_MAX_ITEMS; i++) {
        const Control* c = d->controls[i];
        // The item part is the low 12 bits and is replaced here, so the handle of another item of
        // the dialog serves as well as the dialog's own. A match in slot 4 gives low bits of 5.
        if (c != nullptr && StrICmp1252(c->name, name) == 0) {
            *item = (dialog & ~0xfff) | (i + 1);
            return 0;
        }
    }
    return 1;
}

int GuiPostMessage(int dialog, int code, int arg, Control* control)
{
    Dialog* d = GuiDialogFromHandle(dialog);
    if (d == nullptr)
        return 1;
    // Messages for a busy dialog wait in the order sent, and one that finds the queue full is
    // refused with 1. The queue keeps the Control pointer, so the item must outlive its waiting
    // messages.
    if (d->busy) {
        if (d->queuedCount >= GUI_QUEUE_SIZE)
            return 1;
        d->queue[d->queuedCount++] = {control, code, arg};
        return 0;
    }
    // A dialog without a callback still counts as delivered. The name is null when the message
    // comes from no item.
    if (d->callback != nullptr)
        d->callback(dialog & ~0xfff, code, arg, control != nullptr ? control->name : nullptr);
    return 0;
}

// The new item takes the lowest free slot, which settles its handle.
Control* GuiNewControl(int dialog)
{
    Dialog* d = GuiDialogFromHandle(dialog);
    if (d == nullptr)
        return nullptr;
    for (int i = 0; i < GUI_MAX_ITEMS; i++) {
        if (d->controls[i] != nullptr)
            continue;
        Control* c = static_cast<Control*>(GuiAllocZeroed(sizeof(Control)));
        if (c == nullptr)
            return nullptr;
        c->dialogHandle = dialog & ~0xfff;
        d->controls[i] = c;
        return c;
    }
    return nullptr;
}

void GuiFreeControl(Control* control)
{
    if (control == nullptr)
        return;
    // The samples are released while the item's kind and state can still be read; then go the
    // arrays the state owns, the state and the item. The caller must clear the dialog's slot, as
    // GuiShutdown does.
    GuiReleaseControlSamples(control);
    if (control->state != nullptr)
        FreeKindState(control->kind, control->state);
    MemFree(control->state);
    MemFree(control);
}

int GuiGetUiAspect(float* aspect)
{
    if (aspect == nullptr)
        return 1;
    *aspect = gUi.defAspect;
    return 0;
}

int GuiShutdown()
{
    // The frame state points at items, the focus item among them, so the runtime is reset before
    // any item is freed.
    GuiRuntimeReset();
    for (Menu*& menu : gUi.menus) {
        if (menu == nullptr)
            continue;
        for (Dialog*& dialog : menu->dialogs) {
            if (dialog == nullptr)
                continue;
            // What the open of a dialog still open loaded goes back first.
            if (dialog->open)
                GuiReleaseDialog(dialog);
            for (Control*& c : dialog->controls) {
                GuiFreeControl(c);
                c = nullptr;
            }
            MemFree(dialog);
            dialog = nullptr;
        }
        MemFree(menu);
        menu = nullptr;
    }
    gUi.visibleCount = 0;
    for (GuiTextStyle* style : {&gUi.tooltip, &gUi.guide}) {
        if (style->fontHandle != 0)
            GuiFreeFont(style->fontHandle);
        // Zeroed handles keep a second shutdown from freeing the same font again.
        style->fontHandle = 0;
    }
    for (int& arrow : gUi.guide.arrowSprites) {
        if (arrow != 0)
            GuiFreeSprite(arrow);
        arrow = 0;
    }
    GuiFreeStringTable();
    for (int* sprite : {&gUi.pointer.spriteHandle, &gUi.pointer.shadowHandle}) {
        if (*sprite != 0)
            GuiFreeSprite(*sprite);
        *sprite = 0;
    }
    // Samples still held (by items the layout reader dropped) go with the GUI.
    for (UiSample*& sample : gUi.samples) {
        if (sample == nullptr)
            continue;
        // With the count set to 1, a single release stands for all the holders left. Sample ids
        // are the slot index plus one.
        sample->refCount = 1;
        GuiSampleRelease(static_cast<int>(&sample - gUi.samples) + 1);
    }
    gUi.loaded = 0;
    return 0;
}
