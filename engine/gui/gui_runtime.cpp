// The dialog runtime: opening, showing, hiding and closing dialogs, the
// frame update that turns the pointer and the game's key actions into dialog
// messages, and the frame draw of the visible stack. Callbacks may change the
// stack inside any message: the draw walks re-read the count, the update walk
// goes on at the next lower position.
#include "engine/gui/gui_runtime.h"

#include "engine/gui/gui.h"
#include "engine/gui/spr_sprite.h"
#include "engine/input/input.h"

#include <cmath>

// Keeps open dialogs on a stack in gUi.visible, lowest first, and runs them once per frame.
// GuiDialogOpen resets a dialog's items and GuiDialogShow then puts it on the stack; hiding takes
// it off again and closing releases its items. GuiUpdate walks the stack from the top down, so
// upper dialogs get the pointer and key actions first, while GuiDraw walks it upwards, so they are
// painted last. Pointer, hover, focus and tooltip state is shared through gGuiFrame. Its
// generation changes in GuiRuntimeReset, and code that has run a callback compares it before
// touching records again.
GuiFrameState gGuiFrame;

namespace {

// Stack entries hold dialog handles with item part 0, so a caller must strip the item part first
// or the search finds nothing.
int StackIndex(int handle)
{
    for (int i = 0; i < gUi.visibleCount; i++)
        if (gUi.visible[i].handle == handle)
            return i;
    return -1;
}

void Notify(Dialog* d, int handle, int code, int arg, const char* item = nullptr)
{
    if (d->callback != nullptr)
        d->callback(handle, code, arg, item);
}

// Notifies the dialog of a stack entry; false when the GUI was shut down
// inside the callback.
bool NotifyEntry(int handle, int code, int arg)
{
    Dialog* d = GuiDialogFromHandle(handle);
    if (d == nullptr)
        return true;
    // Taken before the callback, because a shutdown inside it frees the records; comparing the
    // numbers afterwards needs no pointer to them.
    const int generation = gGuiFrame.generation;
    Notify(d, handle, code, arg);
    return generation == gGuiFrame.generation;
}

void ReadMouse()
{
    GuiFrameState& f = gGuiFrame;
    f.mouseDown = f.mouseClick = f.mouseRightClick = f.mouseWheel = 0;
    // With the pointer off, the position lies outside the 0..1 UI range and the buttons stay 0, so
    // items inside the window are neither hovered nor clicked. Key actions are still read below.
    if (f.pointerOff) {
        f.mouseX = f.mouseY = -1.0f;
    } else {
        UiMouse m;
        InpGetUiMouse(&m);
        f.mouseX = m.x;
        f.mouseY = m.y;
        f.mouseDown = m.downLeft;
        f.mouseClick = m.clickLeft;
        f.mouseRightClick = m.clickRight;
        f.mouseWheel = m.wheelSteps;
    }
    f.actionBack = f.actionBackPass = f.actionAccept = f.actionAlternate = 0;
    if (gUi.queryCallback != nullptr)
        gUi.queryCallback(&f.actionBack, &f.actionBackPass, &f.actionAccept, &f.actionAlternate);
}

// Hidden and disabled items are skipped here, so they take no input and offer no tooltip. When
// several items report hover in one frame, the last one updated becomes the tooltip candidate.
void UpdateControl(Control* c)
{
    if (c == nullptr || c->hidden || c->disabled)
        return;
    GuiWidgetUpdate(c);
    // A list shows its tooltip over its titles only.
    const bool tip =
        c->kind != WIDGET_LIST || c->state == nullptr || static_cast<ListItem*>(c->state)->list.hoveredSortColumn != 0;
    if (c->hovered && tip)
        gGuiFrame.tooltipItem = c;
}

// One dialog's items, its action messages and the drain of its queue; false
// when the GUI was shut down meanwhile.
bool UpdateDialog(Dialog* d, int handle)
{
    GuiFrameState& f = gGuiFrame;
    const int generation = f.generation;
    // While busy is set, GuiPostMessage queues instead of calling back, so item updates cannot
    // have the callback change the dialog in the middle of the item walk.
    d->busy = 1;
    d->queuedCount = 0;
    // Goes from the last slot to the first, the reverse of DrawDialog: where items overlap, the
    // one painted on top gets the first try at GuiClaimHover.
    for (int i = GUI_MAX_ITEMS - 1; i >= 0; i--) {
        UpdateControl(d->controls[i]);
        if (generation != f.generation)
            return false;
    }
    if (f.actionAlternate)
        GuiPostMessage(handle, GUI_MSG_SPACE, 0, nullptr);
    if (f.actionAccept)
        GuiPostMessage(handle, GUI_MSG_ENTER, 0, nullptr);
    if (f.actionBack)
        GuiPostMessage(handle, GUI_MSG_ESCAPE, 0, nullptr);
    // Entries that callbacks add are delivered in this same drain.
    for (int k = 0; k < d->queuedCount; k++) {
        const GuiQueuedMessage m = d->queue[k];
        // A callback may close the dialog during the drain; the entries still queued are then
        // dropped.
        if (d->callback == nullptr || !d->open)
            continue;
        const int result = d->callback(handle, m.code, m.arg, m.control != nullptr ? m.control->name : nullptr);
        if (generation != f.generation)
            return false;
        // A consumed action is cleared for the dialogs further down the stack. This dialog's own
        // action messages were queued before the drain, so a result of 1 for one does not hold
        // back the others.
        if (m.code >= GUI_MSG_ESCAPE && m.code <= GUI_MSG_SPACE && result == 1)
            f.actionBack = f.actionAccept = f.actionAlternate = 0;
    }
    // Reached only when the records still exist; the early returns leave busy alone because the
    // dialog may be freed by then. From here on, messages are delivered directly again.
    d->busy = 0;
    return true;
}

// The timer starts on the second frame over the same item, since the first only records it in
// tooltipLastItem. With 16 ms frames, 62 more make 992, which is not over 1000, and the 63rd makes
// 1008 and shows the tooltip where the pointer is at that moment. Leaving the item hides it in the
// same frame. A right click shows it without waiting, and a held left button, tested last,
// overrides both and restarts the wait.
void AdvanceTooltip(int elapsed)
{
    GuiFrameState& f = gGuiFrame;
    Control* candidate = f.tooltipItem;
    const bool same = candidate != nullptr && candidate == f.tooltipLastItem;
    if (f.tooltipShown) {
        if (same) {
            f.tooltipVisible = 1;
            f.tooltipTimer = 0;
        } else {
            f.tooltipVisible = 0;
            f.tooltipTimer += elapsed;
            if (f.tooltipTimer > 0)
                f.tooltipShown = f.tooltipTimer = 0;
        }
    } else if (same) {
        f.tooltipTimer += elapsed;
        if (f.tooltipTimer > 1000) {
            f.tooltipShown = f.tooltipVisible = 1;
            f.tooltipX = f.mouseX;
            f.tooltipY = f.mouseY;
            f.tooltipTimer = 0;
        }
    } else {
        f.tooltipTimer = 0;
    }
    if (candidate != nullptr && f.mouseRightClick) {
        f.tooltipShown = f.tooltipVisible = 1;
        f.tooltipX = f.mouseX;
        f.tooltipY = f.mouseY;
    }
    f.tooltipLastItem = candidate;
    if (f.mouseDown)
        f.tooltipShown = f.tooltipVisible = f.tooltipTimer = 0;
}

// The shadow goes first so that the pointer covers it. An aspect of 0 gives no vertical shadow
// offset instead of a division by zero.
void DrawPointer()
{
    const GuiFrameState& f = gGuiFrame;
    if (f.pointerOff)
        return;
    const UiPointer& p = gUi.pointer;
    const float x = f.mouseX, y = f.mouseY;
    const float dy = gUi.defAspect > 0 ? 0.003f / gUi.defAspect : 0.0f;
    SprDrawUi(p.shadowHandle, x + 0.003f, y + dy, x + p.sizeX + 0.003f, y + p.sizeY + dy, GUI_WHITE);
    SprDrawUi(p.spriteHandle, x, y, x + p.sizeX, y + p.sizeY, GUI_WHITE);
}

void DrawDialog(Dialog* d, int handle)
{
    const int generation = gGuiFrame.generation;
    for (Control* c : d->controls) {
        if (c == nullptr || c->hidden)
            continue;
        GuiWidgetDraw(c);
        // The event comes right after the item itself, so whatever the callback draws lies over
        // this item and under the later ones.
        if (c->drawEvent) {
            Notify(d, handle, GUI_MSG_ITEM_DRAWN, 0, c->name);
            if (generation != gGuiFrame.generation)
                return;
        }
    }
}

// Runs for each item as its dialog opens, so hiding, disabling and draw events from an earlier
// opening do not carry over; set them again after GuiDialogOpen.
void ResetControl(Control* c)
{
    c->hidden = c->disabled = c->drawEvent = c->hovered = 0;
    GuiWidgetReset(c);
}

} // namespace

// The first record to ask with the pointer inside its rectangle wins, and later callers get 0
// until GuiUpdate clears the claim. The order of updates therefore decides which of two
// overlapping areas is hovered. A pointer exactly on an edge counts as outside.
int GuiClaimHover(const void* record, const Rect& r)
{
    GuiFrameState& f = gGuiFrame;
    if (!(r.x1 < f.mouseX && f.mouseX < r.x2 && r.y1 < f.mouseY && f.mouseY < r.y2) || f.hoverClaim != nullptr)
        return 0;
    f.hoverClaim = record;
    return 1;
}

// Drops the item pointers, which would dangle once the records are freed, and raises generation so
// that update, draw, show, hide and close calls still running further up the call stack stop.
void GuiRuntimeReset()
{
    GuiFrameState& f = gGuiFrame;
    f.hoverClaim = nullptr;
    f.tooltipItem = f.tooltipLastItem = f.focusItem = f.openPull = nullptr;
    f.tooltipShown = f.tooltipVisible = f.tooltipTimer = 0;
    f.generation++;
}

// Covers hidden items too. It leaves the open flag alone, so the caller must clear it to keep a
// later close from releasing the items twice.
void GuiReleaseDialog(Dialog* d)
{
    for (Control* c : d->controls)
        if (c != nullptr)
            GuiWidgetRelease(c);
}

int GuiUpdate(int elapsedMs)
{
    GuiFrameState& f = gGuiFrame;
    f.time += elapsedMs;
    ReadMouse();
    f.hoverClaim = nullptr;
    f.tooltipItem = nullptr;
    if (f.focusItem != nullptr)
        GuiGuideClickTest();
    const int generation = f.generation;
    // The open pull-down list is updated before the dialog walk, so it can claim the pointer ahead
    // of the items it lies over.
    if (f.openPull != nullptr)
        GuiPullUpdateOpen();
    for (int i = gUi.visibleCount - 1; i >= 0 && generation == f.generation; i--) {
        // Callbacks may have shortened the stack since the last step, so the index can lie past
        // its end.
        if (i >= gUi.visibleCount)
            continue;
        // Copied, because a callback that shows or hides a dialog shifts the entries.
        const VisibleDialog e = gUi.visible[i];
        if (!e.active)
            continue;
        Dialog* d = GuiDialogFromHandle(e.handle);
        if (d == nullptr)
            break;
        if (!d->inputSuspended && !UpdateDialog(d, e.handle))
            break;
    }
    AdvanceTooltip(elapsedMs);
    return 0;
}

static void DrawAll();

// The UI's primitives are gathered into runs while it draws: one primitive
// per run of one texture costs the driver far less than one per rectangle.
int GuiDraw()
{
    const int was = DrwBatchSet(1);
    DrawAll();
    DrwBatchSet(was);
    return 0;
}

// Works in three passes. Each active dialog first gets GUI_MSG_DRAW, then lists are sorted, so
// rows changed by those callbacks are in order before anything is painted, and only then are the
// dialogs drawn from the bottom up. The open pull-down list, guide, tooltip and pointer follow, so
// they lie over the whole stack.
static void DrawAll()
{
    GuiFrameState& f = gGuiFrame;
    const int generation = f.generation;
    for (int i = 0; i < gUi.visibleCount && generation == f.generation; i++) {
        const VisibleDialog e = gUi.visible[i];
        Dialog* d = GuiDialogFromHandle(e.handle);
        if (e.active && d != nullptr)
            Notify(d, e.handle, GUI_MSG_DRAW, d->inputSuspended);
    }
    for (int i = 0; i < gUi.visibleCount && generation == f.generation; i++) {
        const VisibleDialog e = gUi.visible[i];
        Dialog* d = GuiDialogFromHandle(e.handle);
        if (!e.active || d == nullptr)
            continue;
        for (Control* c : d->controls)
            if (c != nullptr && c->kind == WIDGET_LIST && c->state != nullptr)
                GuiListSort(&static_cast<ListItem*>(c->state)->list);
    }
    bool page = false; // a dialog is drawn under the next one
    for (int i = 0; i < gUi.visibleCount && generation == f.generation; i++) {
        const VisibleDialog e = gUi.visible[i];
        Dialog* d = GuiDialogFromHandle(e.handle);
        if (!e.active || d == nullptr)
            continue;
        if (e.modal)
            GuiDrawModalFrame(d, page);
        DrawDialog(d, e.handle);
        page = true;
    }
    if (generation != f.generation)
        return;
    if (f.openPull != nullptr)
        GuiPullDrawOpen();
    GuiDrawGuide();
    GuiDrawTooltip();
    DrawPointer();
}

// Opening does not show the dialog; GuiDialogShow does that. An unknown name or a dialog that is
// already open gives 1 with the handle left 0. The handle is stored before GUI_MSG_OPEN is sent,
// so the callback can already use the caller's variable.
int GuiDialogOpen(int* handle, const char* name, GuiDialogCallback callback)
{
    if (handle == nullptr)
        return 1;
    *handle = 0;
    Dialog* d = nullptr;
    int h = 0;
    if (GuiFindDialog(name, &d, &h) != 0 || d->open)
        return 1;
    for (Control* c : d->controls)
        if (c != nullptr)
            ResetControl(c);
    d->inputSuspended = d->queuedCount = d->busy = 0;
    d->open = 1;
    d->callback = callback;
    *handle = h;
    Notify(d, h, GUI_MSG_OPEN, 0);
    return 0;
}

int GuiDialogShow(int dialog, int flags, int topmost)
{
    Dialog* d = GuiDialogFromHandle(dialog);
    // Clears the item part, so an item's handle works too: 0x103005, item 5 of dialog 3 in menu 1,
    // becomes 0x103000.
    const int handle = dialog & ~0xfff;
    if (d == nullptr || !d->open || gUi.visibleCount >= GUI_MAX_VISIBLE || StackIndex(handle) >= 0)
        return 1;
    d->inputSuspended = d->queuedCount = d->busy = 0;
    // Bit 0 is modal and bit 1 covering, so flags 3 means both. Either one suspends input for the
    // dialogs below; covering also makes them inactive, and they are then not drawn.
    const int modal = flags & 1;
    const int covering = (flags >> 1) & 1;
    int at = gUi.visibleCount;
    // A plain dialog goes under the lowest topmost one: with A, B and topmost T on the stack, C
    // lands at index 2, giving A, B, C, T. Modal and topmost dialogs go to the very top.
    if (!modal && topmost == 0) {
        for (int i = 0; i < gUi.visibleCount; i++) {
            if (gUi.visible[i].topmost) {
                at = i;
                break;
            }
        }
    }
    for (int i = gUi.visibleCount; i > at; i--)
        gUi.visible[i] = gUi.visible[i - 1];
    gUi.visible[at] = {handle, 1, modal, covering, topmost};
    gUi.visibleCount++;
    // The dialogs below, as they stand now: callbacks may move them.
    int below[GUI_MAX_VISIBLE];
    const int belowCount = at;
    for (int i = 0; i < at; i++)
        below[i] = gUi.visible[i].handle;
    if (modal || covering) {
        for (int i = 0; i < belowCount; i++)
            if (Dialog* b = GuiDialogFromHandle(below[i]))
                b->inputSuspended = 1;
    }
    if (covering) {
        for (int i = 0; i < belowCount; i++) {
            // Looked up again each time, since an earlier callback may have moved or hidden this
            // dialog.
            const int k = StackIndex(below[i]);
            if (k < 0)
                continue;
            gUi.visible[k].active = 0;
            if (!NotifyEntry(below[i], GUI_MSG_DEACTIVATE, 1))
                return 0;
        }
    }
    Notify(d, handle, GUI_MSG_ACTIVATE, 0);
    return 0;
}

// The entry stays on the stack until the end, so showing the same dialog from one of the callbacks
// here fails. In the activate and deactivate messages, arg 0 means the dialog itself is shown or
// hidden, and 1 that a covering dialog above it goes or comes.
int GuiDialogHide(int dialog)
{
    Dialog* d = GuiDialogFromHandle(dialog);
    const int handle = dialog & ~0xfff;
    if (d == nullptr || StackIndex(handle) < 0)
        return 1;
    // Typing ends, and an open pull-down list closes: it must not outlive
    // its dialog's frame walk.
    for (Control* c : d->controls) {
        if (c == nullptr || c->state == nullptr)
            continue;
        if (c->kind == WIDGET_EDITBOX)
            GuiEditStopTyping(&static_cast<EditboxItem*>(c->state)->edit);
        else if (c->kind == WIDGET_PULL && static_cast<PullItem*>(c->state)->open)
            GuiPullClose(c);
        else if (c->kind == WIDGET_PULL)
            GuiEditStopTyping(&static_cast<PullItem*>(c->state)->edit);
    }
    if (gGuiFrame.focusItem != nullptr && (gGuiFrame.focusItem->dialogHandle & ~0xfff) == handle)
        gGuiFrame.focusItem = nullptr;
    if (!NotifyEntry(handle, GUI_MSG_DEACTIVATE, 0))
        return 0;
    // The deactivation may have hidden it already.
    int at = StackIndex(handle);
    if (at < 0)
        return 0;
    const VisibleDialog entry = gUi.visible[at];
    // Wakes the dialogs below, down to and including the next covering one. With A, covering B, C
    // and covering D, hiding D activates C and B, while A stays covered by B.
    if (entry.covering && entry.active) {
        for (int i = at - 1; i >= 0; i--) {
            if (i >= gUi.visibleCount)
                continue;
            const VisibleDialog below = gUi.visible[i];
            gUi.visible[i].active = 1;
            if (!NotifyEntry(below.handle, GUI_MSG_ACTIVATE, 1))
                return 0;
            if (below.covering)
                break;
        }
        at = StackIndex(handle);
        if (at < 0)
            return 0;
    }
    // If this dialog's own input is suspended, the ones below stay suspended too. Otherwise input
    // returns down to and including the next modal or covering dialog: with A, modal B and modal
    // C, hiding C frees B only.
    if ((entry.modal || entry.covering) && !d->inputSuspended) {
        for (int i = at - 1; i >= 0; i--) {
            if (Dialog* b = GuiDialogFromHandle(gUi.visible[i].handle))
                b->inputSuspended = 0;
            if (gUi.visible[i].modal || gUi.visible[i].covering)
                break;
        }
    }
    for (int i = at; i + 1 < gUi.visibleCount; i++)
        gUi.visible[i] = gUi.visible[i + 1];
    gUi.visibleCount--;
    return 0;
}

// Hides the dialog first, then sends GUI_MSG_CLOSE, and releases the items last, so the callback
// can still read them. Either step may shut the GUI down or close the dialog from within, hence
// the checks after each.
int GuiDialogClose(int dialog)
{
    Dialog* d = GuiDialogFromHandle(dialog);
    const int handle = dialog & ~0xfff;
    // Closing what is not open would release what was never loaded.
    if (d == nullptr || !d->open)
        return 1;
    const int generation = gGuiFrame.generation;
    if (StackIndex(handle) >= 0)
        GuiDialogHide(handle);
    if (generation != gGuiFrame.generation || !d->open)
        return 0;
    Notify(d, handle, GUI_MSG_CLOSE, 0);
    if (generation != gGuiFrame.generation || !d->open)
        return 0;
    // Repeated although hiding does the same: the dialog may never have been shown, or the close
    // callback may have set the focus again.
    if (gGuiFrame.focusItem != nullptr && (gGuiFrame.focusItem->dialogHandle & ~0xfff) == handle)
        gGuiFrame.focusItem = nullptr;
    GuiReleaseDialog(d);
    d->open = 0;
    return 0;
}

// Only 1 gives input back; other values suspend it. Showing or hiding a modal or covering dialog
// above can overwrite the setting.
int GuiSetDialogInput(int dialog, int takeInput)
{
    Dialog* d = GuiDialogFromHandle(dialog);
    if (d == nullptr)
        return 1;
    d->inputSuspended = takeInput == 1 ? 0 : 1;
    return 0;
}

// The event stays on until the dialog is next opened.
int GuiSetItemDrawEvent(int item)
{
    Control* c = GuiItemFromHandle(item);
    if (c == nullptr)
        return 1;
    c->drawEvent = 1;
    return 0;
}

int GuiShowItem(int item)
{
    Control* c = GuiItemFromHandle(item);
    if (c == nullptr)
        return 1;
    c->hidden = 0;
    return 0;
}

int GuiHideItem(int item)
{
    Control* c = GuiItemFromHandle(item);
    if (c == nullptr)
        return 1;
    c->hidden = 1;
    return 0;
}

// A disabled item is still drawn but no longer updated, whereas a hidden one is neither.
int GuiEnableItem(int item, int enable)
{
    Control* c = GuiItemFromHandle(item);
    if (c == nullptr)
        return 1;
    c->disabled = enable == 0 ? 1 : 0;
    return 0;
}

int GuiSetFocusItem(int item)
{
    Control* c = GuiItemFromHandle(item);
    if (c == nullptr)
        return 1;
    gGuiFrame.focusItem = c;
    return 0;
}

// Clears the focus only if this item holds it, so a late call cannot take it from another item;
// the result is 0 either way.
int GuiClearFocusItem(int item)
{
    Control* c = GuiItemFromHandle(item);
    if (c == nullptr)
        return 1;
    if (gGuiFrame.focusItem == c)
        gGuiFrame.focusItem = nullptr;
    return 0;
}

int GuiShowPointer(int on)
{
    gGuiFrame.pointerOff = on == 0 ? 1 : 0;
    return 0;
}

int GuiItemPixelRect(int item, int* x1, int* x2, int* y1, int* y2)
{
    *x1 = *x2 = *y1 = *y2 = 0;
    const Control* c = GuiItemFromHandle(item);
    const Rect* r = c != nullptr ? GuiWidgetRect(c) : nullptr;
    if (r == nullptr)
        return 1;
    // Rounds to the nearest pixel, halves upwards: 0.25 of 1366 pixels is 341.5 and becomes 342.
    // The floor keeps this the same for negative coordinates, where a plain cast would round
    // towards zero.
    auto snap = [](float v, int pixels) { return static_cast<int>(std::floor(v * static_cast<float>(pixels) + 0.5f)); };
    *x1 = snap(r->x1, gUi.pixelWidth);
    *x2 = snap(r->x2, gUi.pixelWidth);
    *y1 = snap(r->y1, gUi.pixelHeight);
    *y2 = snap(r->y2, gUi.pixelHeight);
    return 0;
}

// Goes through whole pixels, so the result is the rectangle on the pixel grid, not the layout's
// value: 0.25 at 1366 pixels comes back as 342 / 1366, about 0.2504. A window size of 0 gives 1
// instead of a division by zero.
int GuiGetItemRect(int item, float* x1, float* x2, float* y1, float* y2)
{
    *x1 = *x2 = *y1 = *y2 = 0;
    int px[4];
    if (GuiItemPixelRect(item, &px[0], &px[1], &px[2], &px[3]) != 0 || gUi.pixelWidth <= 0 || gUi.pixelHeight <= 0)
        return 1;
    *x1 = static_cast<float>(px[0]) / static_cast<float>(gUi.pixelWidth);
    *x2 = static_cast<float>(px[1]) / static_cast<float>(gUi.pixelWidth);
    *y1 = static_cast<float>(px[2]) / static_cast<float>(gUi.pixelHeight);
    *y2 = static_cast<float>(px[3]) / static_cast<float>(gUi.pixelHeight);
    return 0;
}

// Answers for buttons and bitmaps only; other kinds give 1 with hovered 0.
int GuiItemIsHovered(int item, int* hovered)
{
    *hovered = 0;
    const Control* c = GuiItemFromHandle(item);
    if (c == nullptr || (c->kind != WIDGET_BUTTON && c->kind != WIDGET_BITMAP))
        return 1;
    *hovered = c->hovered;
    return 0;
}
