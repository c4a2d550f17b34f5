// Edit fields: the edit box item (single-line, password or multi-line with
// word wrap, a scroll bar and coloured paragraphs the game appends) and the
// search field of pull-downs. A click or op 267 starts typing: the field then
// takes the input module's typed-text queue each frame and the game's own
// keyboard reading is suspended until typing ends.
//
// The text is one or more paragraphs, each ending in a NUL; textLength
// counts every byte with the NULs. Rows are the starts of the wrapped lines.
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/gui/fnt_font.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_runtime.h"
#include "engine/input/input.h"
#include "engine/render/gl_screen_ratio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Edits a NUL-separated text in growing buffers and keeps a table of row starts in step with it,
// which the caret, the scrolling and the drawing all read. GuiEditReset prepares a field once its
// rectangle is set, and GuiEditRelease undoes that. Each frame GuiEditUpdate handles hover, wheel
// and clicks, then passes the typed codes to ApplyTyped while the field is active. Starting to
// type saves a copy of the text, which Escape puts back. The item functions add a scroll bar and
// report to the dialog, and the services at the end change the same state by handle.
constexpr int EDIT_TEXT_STEP = 100;
// In UI units; GuiEditDraw divides it by the aspect, so at an aspect of 1.6 it becomes 0.00125.
constexpr float CARET_HALF_WIDTH = 0.002f;

float AreaHeight(const EditState* e)
{
    return e->rect.y2 - e->rect.y1;
}

// A spacing of 0 or less counts as one row the area's height.
float Spacing(const EditState* e)
{
    return e->spacing > 0 ? e->spacing : AreaHeight(e);
}

// rowsCeil counts a row that is partly in view and serves the drawing; rowsFloor counts whole rows
// and serves the scrolling. A height of 4.5 spacings gives 5 and 4. The 0.001 absorbs rounding, so
// 5.0004 spacings give 5 and 5 rather than 6 and 5.
void CountRows(EditState* e)
{
    const float h = AreaHeight(e);
    if (e->spacing <= 0 || h <= 0) {
        e->rowsCeil = e->rowsFloor = 1;
        return;
    }
    e->rowsCeil = static_cast<int>(std::ceil(h / e->spacing - 0.001f));
    e->rowsFloor = static_cast<int>(std::floor(h / e->spacing + 0.001f));
}

// Grows an owned array to hold at least need elements.
template <class T> bool Reserve(T** data, int* capacity, int need, int step)
{
    if (need <= *capacity && *data != nullptr)
        return true;
    int grown = std::max(*capacity, step);
    while (grown < need)
        grown += step;
    T* p = static_cast<T*>(MemRealloc(*data, grown * static_cast<int>(sizeof(T))));
    if (p == nullptr)
        return false;
    *data = p;
    *capacity = grown;
    return true;
}

// Before the first open the buffers do not exist yet: the services then act
// on the empty text.
bool EnsureText(EditState* e)
{
    if (e->textBytes != nullptr && e->rows != nullptr)
        return true;
    if (!Reserve(&e->textBytes, &e->textCapacity, EDIT_TEXT_STEP, EDIT_TEXT_STEP) ||
        !Reserve(&e->rows, &e->rowCapacity, 1, 16))
        return false;
    e->textBytes[0] = '\0';
    // Even the empty text holds one NUL and one row, so textLength - 1 is a valid caret place and
    // rows[0] can be read without a test.
    e->textLength = 1;
    e->rows[0] = {0, static_cast<int>(e->color1)};
    e->rowCount = 1;
    e->runCount = 0;
    e->cursor = 0;
    return true;
}

UiColor ParagraphColor(const EditState* e, int k)
{
    return k < e->runCount ? e->runColors[k] : e->color1;
}

// Without memory the row is dropped and rowCount stays, so the table never counts a row it does
// not hold.
void AddRow(EditState* e, int start, UiColor colour)
{
    if (!Reserve(&e->rows, &e->rowCapacity, e->rowCount + 1, 16))
        return;
    e->rows[e->rowCount++] = {start, static_cast<int>(colour)};
}

// The piece is copied because it usually ends in the middle of the text, where no NUL stops the
// measuring.
float Width(const EditState* e, const char* text, int n)
{
    const std::string s(text, static_cast<size_t>(n));
    return GuiMeasureWidgetText(e->style.fontHandle, e->style.fontSize, s.c_str());
}

// Word wrap from byte from, whose paragraph has index k; rows before from
// stay.
void BuildRows(EditState* e, int from, int k)
{
    const char* t = e->textBytes;
    const float left = e->rect.x1 + e->style.posX;
    int pos = from;
    AddRow(e, pos, ParagraphColor(e, k));
    float x = left;
    bool holdsWord = false;
    while (pos < e->textLength) {
        if (t[pos] == '\0') {
            // The NUL that ends the whole text opens no row, but one between paragraphs does, even
            // for an empty paragraph. The bytes "a", NUL, "b", NUL give rows starting at 0 and 2.
            pos++;
            k++;
            if (pos < e->textLength) {
                AddRow(e, pos, ParagraphColor(e, k));
                x = left;
                holdsWord = false;
            }
            continue;
        }
        // A word is measured with the one space behind it, so that space can be what pushes it to
        // the next row. In a run of spaces each further one is a piece of its own.
        int end = pos;
        while (t[end] != '\0' && t[end] != ' ')
            end++;
        if (t[end] == ' ')
            end++;
        const float w = Width(e, t + pos, end - pos);
        x += w;
        // The first word of a row stays there whatever its width; without holdsWord a word wider
        // than the box would leave an empty row before it.
        if (holdsWord && x > e->rect.x2) {
            // The word starts the next row, alone if it is wider than the box.
            AddRow(e, pos, ParagraphColor(e, k));
            x = left + w;
        }
        holdsWord = true;
        pos = end;
    }
}

// A single-line field has the one row at byte 0, so the row functions work on it unchanged.
void RebuildRows(EditState* e)
{
    e->rowCount = 0;
    if (e->multiline)
        BuildRows(e, 0, 0);
    else
        AddRow(e, 0, e->color1);
}

// A byte at a row's start belongs to that row: with rows at 0, 6 and 12, byte 5 is in row 0 and
// byte 6 in row 1.
int RowOf(const EditState* e, int byte)
{
    int r = 0;
    while (r + 1 < e->rowCount && e->rows[r + 1].start <= byte)
        r++;
    return r;
}

// The last caret place of row r: before the next row's start, or before
// the final NUL.
int RowEnd(const EditState* e, int r)
{
    // The byte before the next row's start is the space or NUL that ended this row. With rows at 0
    // and 6, row 0 ends at 5, since a caret at 6 would count as row 1.
    return r + 1 < e->rowCount ? e->rows[r + 1].start - 1 : e->textLength - 1;
}

// Width of n bytes from start as shown (stars in a password box).
float ShownWidth(const EditState* e, int start, int n)
{
    if (e->password && !e->multiline) {
        const std::string stars(static_cast<size_t>(n), '*');
        return GuiMeasureWidgetText(e->style.fontHandle, e->style.fontSize, stars.c_str());
    }
    return Width(e, e->textBytes + start, n);
}

// Typed or replaced text is one colour: the paragraph colours collapse to a single run, and
// ParagraphColor answers color1 for paragraphs past it.
void SingleColour(EditState* e)
{
    if (Reserve(&e->runColors, &e->runCapacity, 1, 4)) {
        e->runColors[0] = e->color1;
        e->runCount = 1;
    }
}

// The rows are saved along with the text, so the restore needs no new wrapping. If memory runs
// out, the lengths of the earlier copy stand.
void SaveCopy(EditState* e)
{
    if (!Reserve(&e->savedTextBytes, &e->savedTextCapacity, e->textLength, EDIT_TEXT_STEP) ||
        !Reserve(&e->savedRows, &e->savedRowCapacity, e->rowCount, 16))
        return;
    std::memcpy(e->savedTextBytes, e->textBytes, static_cast<size_t>(e->textLength));
    e->savedTextLength = e->textLength;
    std::memcpy(e->savedRows, e->rows, static_cast<size_t>(e->rowCount) * sizeof(EditRow));
    e->savedRowCount = e->rowCount;
}

void RestoreCopy(EditState* e)
{
    // A saved length below 1 means that no copy was taken since the buffers were made, and the
    // text is then left alone.
    if (e->savedTextBytes == nullptr || e->savedTextLength < 1 ||
        !Reserve(&e->textBytes, &e->textCapacity, e->savedTextLength, EDIT_TEXT_STEP) ||
        !Reserve(&e->rows, &e->rowCapacity, e->savedRowCount, 16))
        return;
    std::memcpy(e->textBytes, e->savedTextBytes, static_cast<size_t>(e->savedTextLength));
    e->textLength = e->savedTextLength;
    std::memcpy(e->rows, e->savedRows, static_cast<size_t>(e->savedRowCount) * sizeof(EditRow));
    e->rowCount = e->savedRowCount;
    e->cursor = e->textLength - 1;
}

void ScrollToEnd(EditState* e)
{
    // Whole rows are counted so that the last one is fully in view: 12 rows with room for 5 start
    // at row 7.
    if (e->multiline && e->rowCount > e->rowsFloor)
        e->firstRow = e->rowCount - e->rowsFloor;
}

void Insert(EditState* e, int code)
{
    // Both the limit and textLength count the NUL. With the default of 99 the length can reach 98,
    // which is 97 typed bytes; a limit of 2 or less blocks typing.
    if (e->textLength + 1 >= e->maxLength ||
        !Reserve(&e->textBytes, &e->textCapacity, e->textLength + 1, EDIT_TEXT_STEP))
        return;
    char* t = e->textBytes;
    // The bytes moved up include the final NUL, so the text stays terminated.
    std::memmove(t + e->cursor + 1, t + e->cursor, static_cast<size_t>(e->textLength - e->cursor));
    t[e->cursor] = static_cast<char>(code);
    e->textLength++;
    e->cursor++;
    SingleColour(e);
    RebuildRows(e);
}

// The place must lie before the final NUL, which both callers see to. In a multi-line field it may
// be the NUL between two paragraphs, and these then join. The caret is the caller's to move.
void RemoveAt(EditState* e, int at)
{
    char* t = e->textBytes;
    std::memmove(t + at, t + at + 1, static_cast<size_t>(e->textLength - at - 1));
    e->textLength--;
    RebuildRows(e);
}

// Up and down: the caret keeps its x as well as the other row allows.
void MoveVertical(EditState* e, int dir)
{
    const int r = RowOf(e, e->cursor);
    const int to = r + dir;
    if (to < 0 || to >= e->rowCount)
        return;
    const int start = e->rows[to].start;
    const int room = std::max(RowEnd(e, to) - start, 0);
    const float x = Width(e, e->textBytes + e->rows[r].start, e->cursor - e->rows[r].start);
    int n = 0;
    // Going up takes the first place at or past the old x, going down the last one not past it.
    // With letters 0.01 wide and an x of 0.035, up lands after 4 letters and down after 3.
    if (dir < 0) {
        while (n < room && Width(e, e->textBytes + start, n) < x)
            n++;
        if (to < e->firstRow)
            e->firstRow--;
    } else {
        while (n < room && Width(e, e->textBytes + start, n + 1) <= x)
            n++;
        // The move is by one row, so scrolling by one brings a caret that left the view by an edge
        // back into it.
        if (to >= e->firstRow + e->rowsFloor)
            e->firstRow++;
    }
    e->cursor = start + n;
}

// The caret under the pointer after a click.
void PlaceCaret(EditState* e)
{
    const GuiFrameState& g = gGuiFrame;
    int r = 0;
    if (e->multiline) {
        const float spacing = Spacing(e);
        r = std::max(e->firstRow, 0);
        // y is the bottom edge of row r and moves down until it reaches the pointer. With the top
        // at 0.2, a spacing of 0.05 and the pointer at 0.27, it goes from 0.25 to 0.30 and picks
        // the second row in view.
        float y = e->rect.y1 + spacing;
        while (y < g.mouseY && r + 1 < e->rowCount && r < e->firstRow + e->rowsFloor && spacing > 0) {
            r++;
            y += spacing;
        }
        r = std::min(r, e->rowCount - 1);
    }
    const int start = e->rows[r].start;
    const int end = RowEnd(e, r);
    const float left = e->rect.x1 + e->style.posX;
    e->cursor = start;
    while (e->cursor < end && e->textBytes[e->cursor] != '\0') {
        const float a = left + ShownWidth(e, start, e->cursor - start);
        const float b = left + ShownWidth(e, start, e->cursor - start + 1);
        // A click left of a letter's middle puts the caret before it, otherwise after it: for a
        // letter from 0.10 to 0.12 the border is 0.11. ShownWidth makes this hold for the stars of
        // a password too.
        if ((a + b) / 2.0f > g.mouseX)
            break;
        e->cursor++;
    }
}

// How many codes of the queue it took: a field that stays active stops after
// an Enter, so that its owner takes the line before the keys typed behind it
// go in; they wait for the next frame.
int ApplyTyped(EditState* e, EditReport* report)
{
    GuiFrameState& g = gGuiFrame;
    const TypedTextQueue* q = InpTypedText();
    // Ending the typing ends the loop as well, so codes behind an Escape that closes the field are
    // not applied.
    for (int i = 0; i < q->count && e->active; i++) {
        const int code = q->codes[i];
        switch (code) {
        case 8:
            if (e->cursor > 0) {
                e->cursor--;
                RemoveAt(e, e->cursor);
            }
            break;
        case INP_CODE_DELETE:
            if (e->cursor < e->textLength - 1)
                RemoveAt(e, e->cursor);
            break;
        case 9:
        case 10:
            break;
        case INP_CODE_LEFT:
            e->cursor = std::max(e->cursor - 1, 0);
            break;
        case INP_CODE_RIGHT:
            if (e->cursor < e->textLength - 1)
                e->cursor++;
            break;
        case INP_CODE_HOME:
            e->cursor = e->rows[RowOf(e, e->cursor)].start;
            break;
        case INP_CODE_END:
            e->cursor = RowEnd(e, RowOf(e, e->cursor));
            break;
        case INP_CODE_UP:
            MoveVertical(e, -1);
            break;
        case INP_CODE_DOWN:
            MoveVertical(e, 1);
            break;
        case 13:
            report->enter = 1;
            // The accept action is cleared so that the Enter that ends a line does not also work
            // the dialog.
            g.actionAccept = 0;
            if (!e->keepActive)
                GuiEditStopTyping(e);
            return i + 1;
        case 27:
            report->escape = 1;
            if (!e->keepActive) {
                // The text goes back to the saved copy, and the back action is cleared so that
                // this Escape does not also act on the dialog.
                RestoreCopy(e);
                g.actionBack = 0;
                GuiEditStopTyping(e);
            } else if (e->textLength <= 1 && e->savedTextLength <= 1) {
                // Escape on an empty field goes on to the dialog when the
                // game lets it pass.
                if (g.actionBackPass)
                    g.actionBack = 1;
            } else {
                RestoreCopy(e);
                g.actionBack = 0;
            }
            break;
        default:
            // Codes from 256 up that have no case of their own are ignored, since a byte of the
            // text cannot hold them.
            if (code < 256) {
                // Space typed into a field is not also the alternate action.
                if (code == ' ')
                    g.actionAlternate = 0;
                Insert(e, code);
            }
            break;
        }
    }
    return q->count;
}

void FreeBuffers(EditState* e)
{
    MemFree(e->textBytes);
    MemFree(e->rows);
    MemFree(e->runColors);
    MemFree(e->savedTextBytes);
    MemFree(e->savedRows);
    e->textBytes = e->savedTextBytes = nullptr;
    e->rows = e->savedRows = nullptr;
    e->runColors = nullptr;
    // Pointers, capacities and lengths are zeroed together, because EnsureText and Reserve take a
    // null pointer as the sign to start afresh and RestoreCopy takes a zero length as no copy.
    e->textCapacity = e->rowCapacity = e->runCapacity = e->savedTextCapacity = e->savedRowCapacity = 0;
    e->textLength = e->rowCount = e->runCount = e->savedTextLength = e->savedRowCount = 0;
}

} // namespace

// ---- The field ---------------------------------------------------------------------

void GuiEditReset(EditState* e)
{
    // The buffers go first, as EnsureText leaves existing ones untouched. The rectangle and
    // spacing must be set by now, because CountRows reads them.
    FreeBuffers(e);
    e->maxLength = 99;
    e->active = e->hovered = 0;
    e->firstRow = 0;
    EnsureText(e);
    CountRows(e);
    GuiLoadItemFont(&e->style);
}

void GuiEditRelease(EditState* e)
{
    // Typing is ended first; a field released while active would otherwise leave the game's
    // keyboard suspended.
    GuiEditStopTyping(e);
    FreeBuffers(e);
    GuiFreeItemFont(&e->style);
}

// As a C string this is the first paragraph, since a NUL ends each one.
const char* GuiEditText(const EditState* e)
{
    return e->textBytes != nullptr ? e->textBytes : "";
}

// Replaces all paragraphs. The typing limit is not applied here, nor does readonly matter.
void GuiEditSetText(EditState* e, const char* text)
{
    if (!EnsureText(e))
        return;
    const int n = static_cast<int>(std::strlen(text));
    if (!Reserve(&e->textBytes, &e->textCapacity, n + 1, EDIT_TEXT_STEP))
        return;
    std::memcpy(e->textBytes, text, static_cast<size_t>(n) + 1);
    e->textLength = n + 1;
    SingleColour(e);
    RebuildRows(e);
    // A shorter text can leave the caret past its end: a caret at 8 moves to 3 when the text
    // becomes "abc".
    e->cursor = std::min(e->cursor, e->textLength - 1);
    if (e->active) {
        // Text set during typing becomes what Escape restores.
        SaveCopy(e);
        e->cursor = e->textLength - 1;
        ScrollToEnd(e);
    }
}

void GuiEditStartTyping(EditState* e)
{
    // A field already active keeps its first saved copy, so a second click in it moves the caret
    // without changing what Escape brings back.
    if (e->active || e->readonly || !EnsureText(e))
        return;
    e->active = 1;
    SaveCopy(e);
    e->cursor = e->textLength - 1;
    // Codes queued before the field was active are dropped, or they would appear in the text.
    InpTypedText()->count = 0;
    InpSuspendKeyboard(1);
}

void GuiEditStopTyping(EditState* e)
{
    // An idle field must not touch the keyboard: GuiEditRelease comes through here for inactive
    // fields too, while another one may be typing.
    if (!e->active)
        return;
    e->active = 0;
    InpSuspendKeyboard(0);
}

EditReport GuiEditUpdate(EditState* e)
{
    EditReport r{};
    GuiFrameState& g = gGuiFrame;
    if (!EnsureText(e))
        return r;
    e->hovered = GuiClaimHover(e, e->rect);
    r.hovered = e->hovered;
    if (e->hovered) {
        if (g.mouseWheel > 0)
            e->firstRow = std::max(e->firstRow - g.mouseWheel, 0);
        else if (g.mouseWheel < 0)
            e->firstRow = std::max(std::min(e->firstRow - g.mouseWheel, e->rowCount - e->rowsFloor), 0);
        if (g.mouseClick && !e->readonly) {
            GuiEditStartTyping(e);
            // This must follow the start, which sets the caret to the end of the text.
            PlaceCaret(e);
        }
    } else if (g.mouseClick && e->active) {
        // Typing ends before the queue is read, so keys of the same frame no longer go in.
        GuiEditStopTyping(e);
        r.clickedOff = 1;
    }
    if (e->active) {
        TypedTextQueue* q = InpTypedText();
        const int taken = ApplyTyped(e, &r);
        // Codes are left over here just after an Enter in a field that stays active; they move to
        // the front for the next frame. Otherwise the queue is emptied.
        if (e->active && taken < q->count) {
            std::memmove(q->codes, q->codes + taken, static_cast<size_t>(q->count - taken) * sizeof q->codes[0]);
            q->count -= taken;
        } else {
            q->count = 0;
        }
    }
    return r;
}

void GuiEditDraw(const EditState* e)
{
    if (e->textBytes == nullptr)
        return;
    const Rect& a = e->rect;
    // Earlier drawing is flushed before the scissor is set, and the field's own before it is
    // cleared, so that the clip affects this field alone.
    DrwFlush();
    GlSetScissorUi(a.x1, a.y1, a.x2, a.y2);
    DrwRectFilled(a.x1, a.y1, a.x2, a.y2, e->backColor);
    const UiColor colour = e->active ? e->color2 : e->color1;
    const float spacing = Spacing(e);
    int caretRow = 0;
    if (e->multiline) {
        for (int i = 0; i < e->rowsCeil && e->firstRow + i < e->rowCount; i++) {
            const int r = e->firstRow + i;
            const int start = e->rows[r].start;
            const int end = r + 1 < e->rowCount ? e->rows[r + 1].start : e->textLength;
            // A row stops at the next row's start or at its paragraph's NUL, whichever comes
            // first.
            const std::string row(e->textBytes + start,
                                  strnlen(e->textBytes + start, static_cast<size_t>(end - start)));
            const Rect band{a.x1, a.x2, a.y1 + static_cast<float>(i) * spacing,
                            a.y1 + static_cast<float>(i + 1) * spacing};
            // In a read-only box each row keeps its paragraph's colour; an editable one takes a
            // single colour that shows whether it is active.
            GuiDrawWidgetText(0, row.c_str(), e->readonly ? static_cast<UiColor>(e->rows[r].color) : colour, &band,
                              &e->style);
        }
        caretRow = RowOf(e, e->cursor);
    } else if (e->password) {
        const std::string stars(std::strlen(e->textBytes), '*');
        GuiDrawWidgetText(0, stars.c_str(), colour, &a, &e->style);
    } else {
        GuiDrawWidgetText(0, e->textBytes, colour, &a, &e->style);
    }
    if (e->active) {
        const int start = e->rows[caretRow].start;
        const float x = a.x1 + e->style.posX + ShownWidth(e, start, e->cursor - start);
        const float aspect = gUi.defAspect > 0 ? gUi.defAspect : 1.0f;
        float y1 = a.y1, y2 = a.y2;
        if (e->multiline) {
            // The position is relative to the first row in view, so a caret scrolled out lands
            // outside the rectangle and the scissor hides it.
            y1 = a.y1 + static_cast<float>(caretRow - e->firstRow) * spacing;
            y2 = y1 + spacing;
        }
        DrwRectFilled(x - CARET_HALF_WIDTH / aspect, y1, x + CARET_HALF_WIDTH / aspect, y2, e->color2);
    }
    DrwFlush();
    GlClearScissor();
}

// ---- The edit box item -----------------------------------------------------------

void GuiEditItemReset(Control* c)
{
    EditboxItem* b = static_cast<EditboxItem*>(c->state);
    b->edit.rect = b->rect;
    // The scroll bar takes its width from the text: with a right edge of 0.5 and a width of 0.02
    // the text ends at 0.48. This comes before GuiEditReset so that the field starts with its
    // final rectangle.
    if (b->hasSlider) {
        b->edit.rect.x2 = b->rect.x2 - b->sliderWidth;
        b->slider.rect = {b->edit.rect.x2, b->rect.x2, b->rect.y1, b->rect.y2};
        GuiSliderReset(&b->slider);
        b->slider.disabled = 1;
    }
    GuiEditReset(&b->edit);
}

void GuiEditItemRelease(Control* c)
{
    EditboxItem* b = static_cast<EditboxItem*>(c->state);
    GuiEditRelease(&b->edit);
    if (b->hasSlider)
        GuiSliderRelease(&b->slider);
}

void GuiEditItemUpdate(Control* c)
{
    EditboxItem* b = static_cast<EditboxItem*>(c->state);
    EditState* e = &b->edit;
    if (b->hasSlider)
        e->firstRow = GuiScrollBarUpdate(&b->slider, e->rowCount, e->rowsFloor, e->firstRow);
    const EditReport r = GuiEditUpdate(e);
    c->hovered = r.hovered;
    // One message a frame at most, the first that applies: 1 for Enter, 4 for a click elsewhere, 2
    // for Escape, and 3 for each other frame in which typing goes on.
    const int arg = r.enter ? 1 : r.clickedOff ? 4 : r.escape ? 2 : e->active ? 3 : 0;
    if (arg != 0)
        GuiPostMessage(c->dialogHandle, GUI_MSG_EDIT, arg, c);
}

void GuiEditItemDraw(Control* c)
{
    EditboxItem* b = static_cast<EditboxItem*>(c->state);
    GuiEditDraw(&b->edit);
    if (b->hasSlider)
        GuiSliderDraw(&b->slider, c->disabled);
}

// ---- Edit box services -------------------------------------------------------------

namespace {

// kindOk tells whether the handle names an item at all, whatever its kind, so a caller can tell a
// bad handle from an item that is no edit box.
EditState* EditOf(int item, int* kindOk = nullptr)
{
    Control* c = GuiItemFromHandle(item);
    if (kindOk != nullptr)
        *kindOk = c != nullptr;
    return c != nullptr && c->kind == WIDGET_EDITBOX && c->state != nullptr ? &static_cast<EditboxItem*>(c->state)->edit
                                                                            : nullptr;
}

} // namespace

int GuiEditGetText(int item, int maxLength, char* text)
{
    EditState* e = EditOf(item);
    if (e == nullptr || text == nullptr || maxLength < 1)
        return 1;
    StrCopy(text, maxLength, GuiEditText(e));
    return 0;
}

int GuiEditSetOption(int item, int maxLength)
{
    EditState* e = EditOf(item);
    if (e == nullptr)
        return 1;
    // Takes effect at the next typed byte and does not cut text already there. GuiEditReset sets
    // the limit back to 99.
    e->maxLength = maxLength;
    return 0;
}

int GuiEditAddParagraph(int item, const char* text, UiColor colour)
{
    int exists = 0;
    EditState* e = EditOf(item, &exists);
    if (!exists)
        return 1;
    // From here on the result is 0 even when nothing is added, because 1 is kept for a handle that
    // names no item.
    if (e == nullptr || text == nullptr || !e->multiline || e->active || !EnsureText(e))
        return 0;
    const int n = static_cast<int>(std::strlen(text));
    if (!Reserve(&e->textBytes, &e->textCapacity, e->textLength + n + 1, EDIT_TEXT_STEP))
        return 0;
    // Paragraphs that typing left without a colour take color1, so that
    // every paragraph before the new one has its own.
    int k = 0;
    // The NULs are the paragraphs, so k is also the index of the new one. An empty box counts 1:
    // adding "hi" puts it at byte 1 as paragraph 1, behind the empty first one.
    for (int i = 0; i < e->textLength; i++)
        k += e->textBytes[i] == '\0';
    if (!Reserve(&e->runColors, &e->runCapacity, k + 1, 16))
        return 0;
    while (e->runCount < k)
        e->runColors[e->runCount++] = e->color1;
    e->runColors[k] = colour;
    e->runCount = k + 1;
    const int from = e->textLength;
    std::memcpy(e->textBytes + from, text, static_cast<size_t>(n) + 1);
    e->textLength += n + 1;
    const int oldRows = e->rowCount;
    // Judged by the rows before the append, so a reader who has scrolled up is not moved. With 12
    // rows and room for 5, row 7 or later counts as the end.
    const bool atEnd = e->firstRow >= oldRows - e->rowsFloor;
    // Just the new paragraph is wrapped; the rows before it remain valid.
    BuildRows(e, from, k);
    if (atEnd)
        ScrollToEnd(e);
    return 0;
}

int GuiEditSetFlag(int item)
{
    EditState* e = EditOf(item);
    if (e == nullptr)
        return 1;
    // Enter and Escape then no longer end the typing, but a click elsewhere still does.
    e->keepActive = 1;
    return 0;
}
