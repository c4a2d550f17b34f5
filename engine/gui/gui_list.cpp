// The list item: a table of up to 20 text or image columns with an optional
// title bar whose titles the user clicks to sort, row selection with a
// second click within 300 ms, wheel and scroll-bar scrolling, and the item
// services the game fills it with.
//
// Rows live packed in creation order, one block each:
//   int32 block size, int32 row value, then per column:
//   int32 colour (text column) or sprite handle (image column), int32 value,
//   the text and its NUL (empty in image columns).
// A row's id is its place in creation order; `order` maps display
// positions to ids.
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/gui/drw_prim.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_runtime.h"
#include "engine/gui/spr_sprite.h"
#include "engine/render/gl_screen_ratio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// First capacities in bytes and in rows. GuiGrowDoubling doubles from there until the need is met.
constexpr int LIST_FIRST_BYTES = 100;
constexpr int LIST_FIRST_INDEX = 10;
constexpr int LIST_SECOND_CLICK_MS = 300;
// Two int32 values each, as laid out above. With its NUL an empty cell takes 9 bytes.
constexpr int ROW_HEADER = 8;
constexpr int CELL_HEADER = 8;

// Copied byte by byte because the texts between the cells have arbitrary lengths, so these
// integers may lie at any address and a direct int32 read could be misaligned.
int32_t GetInt(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void PutInt(uint8_t* p, int32_t v)
{
    std::memcpy(p, &v, sizeof(v));
}

bool IsImageColumn(const ListState* l, int column)
{
    return (l->columnType[column] & 1) != 0;
}

// The bar's height counts whether or not the bar is drawn: with y1 100 and a height of 20 the rows
// start at 120 even when sortBar is 0.
float RowsTop(const ListState* l)
{
    return l->area.y1 + l->sortBarHeight;
}

// A spacing of 0 or less counts as one row the height below the bar.
float Spacing(const ListState* l)
{
    return l->spacing > 0 ? l->spacing : l->area.y2 - RowsTop(l);
}

// The three index arrays grow together; indexCapacity is what all of them
// hold.
bool GrowIndex(ListState* l, int need)
{
    // The null test covers a list whose storage was never made or was freed.
    if (need <= l->indexCapacity && l->rowOffset != nullptr)
        return true;
    int* arrays[3] = {l->rowOffset, l->order, l->sortKeyOffset};
    int grown = 0;
    for (int*& a : arrays) {
        // Each array starts again from the old shared capacity, so all three arrive at the same
        // new one.
        int cap = l->indexCapacity;
        if (!GuiGrowDoubling(reinterpret_cast<void**>(&a), &cap, need, sizeof(int), LIST_FIRST_INDEX))
            grown = -1;
        else if (grown >= 0)
            grown = cap;
    }
    // Written back before the failure test: an array that did grow may have moved, and its old
    // pointer must not be used again. After a partial failure indexCapacity still tells the old,
    // smaller size, which all of them have.
    l->rowOffset = arrays[0];
    l->order = arrays[1];
    l->sortKeyOffset = arrays[2];
    if (grown < 0)
        return false;
    l->indexCapacity = grown;
    return true;
}

// Before the first open the storage does not exist: the services then act
// on an empty list.
bool EnsureStorage(ListState* l)
{
    // A null rowBytes alone means "no storage yet", so the counts are put back to 0 along with it.
    if (l->rowBytes == nullptr) {
        l->bytesCapacity = 0;
        l->bytesUsed = 0;
        l->rowCount = 0;
        if (!GuiGrowDoubling(reinterpret_cast<void**>(&l->rowBytes), &l->bytesCapacity, LIST_FIRST_BYTES, 1,
                             LIST_FIRST_BYTES))
            return false;
    }
    return GrowIndex(l, 1);
}

void FreeStorage(ListState* l)
{
    MemFree(l->rowBytes);
    MemFree(l->rowOffset);
    MemFree(l->order);
    MemFree(l->sortKeyOffset);
    l->rowBytes = nullptr;
    l->rowOffset = l->order = l->sortKeyOffset = nullptr;
    l->indexCapacity = l->bytesCapacity = l->bytesUsed = l->rowCount = 0;
    // selectedIndex points into `order`, which is gone now.
    l->hasSelection = 0;
}

// May move rowBytes. Pointers into it have to be taken after this call, while offsets stay good.
bool GrowBytes(ListState* l, int extra)
{
    return GuiGrowDoubling(reinterpret_cast<void**>(&l->rowBytes), &l->bytesCapacity, l->bytesUsed + extra, 1,
                           LIST_FIRST_BYTES);
}

int RowSize(const ListState* l, int id)
{
    return GetInt(l->rowBytes + l->rowOffset[id]);
}

// Cell positions are not stored: the walk starts at the row and steps over the text of every
// column before. In a row at offset 0 whose first text is "Bob", column 1 is at 8 + 8 + 3 + 1 =
// 20.
int CellOffset(const ListState* l, int id, int column)
{
    int at = l->rowOffset[id] + ROW_HEADER;
    for (int i = 0; i < column; i++)
        at += CELL_HEADER +
              static_cast<int>(std::strlen(reinterpret_cast<const char*>(l->rowBytes + at + CELL_HEADER))) + 1;
    return at;
}

const char* CellText(const ListState* l, int offset)
{
    return reinterpret_cast<const char*>(l->rowBytes + offset + CELL_HEADER);
}

// Searches `order` backwards, from id to display position, in time that grows with the row count.
int PositionOf(const ListState* l, int id)
{
    for (int p = 0; p < l->rowCount; p++)
        if (l->order[p] == id)
            return p;
    return -1;
}

int AddRow(ListState* l, const char* text)
{
    if (!EnsureStorage(l))
        return -1;
    const int n = l->numColumns;
    // The text goes into column 0 alone, and only if that is a text column. An image column keeps
    // an empty text, as CellOffset relies on a NUL in every cell.
    const int len = n > 0 && !IsImageColumn(l, 0) ? static_cast<int>(std::strlen(text)) : 0;
    // Three columns and "Bob" give 8 + 3 * 9 + 3 = 38 bytes.
    const int size = ROW_HEADER + n * (CELL_HEADER + 1) + len;
    // Both grow before anything is written, so a failure leaves the rows and the counts as they
    // were.
    if (!GrowBytes(l, size) || !GrowIndex(l, l->rowCount + 1))
        return -1;
    uint8_t* p = l->rowBytes + l->bytesUsed;
    // The bytes may still hold parts of rows deleted earlier. Zeroing gives the row value, the
    // cell values and the closing NULs at once.
    std::memset(p, 0, static_cast<size_t>(size));
    PutInt(p, size);
    uint8_t* cell = p + ROW_HEADER;
    for (int i = 0; i < n; i++) {
        PutInt(cell, IsImageColumn(l, i) ? 0 : static_cast<int32_t>(l->color1));
        if (i == 0 && len > 0)
            std::memcpy(cell + CELL_HEADER, text, static_cast<size_t>(len));
        cell += CELL_HEADER + (i == 0 ? len : 0) + 1;
    }
    const int id = l->rowCount;
    l->rowOffset[id] = l->bytesUsed;
    // The new row goes to the last display position, even in a sorted list, until GuiListSort runs
    // again.
    l->order[id] = id;
    l->bytesUsed += size;
    l->rowCount++;
    // Scrolls on only when the new row is the first one below the view: with firstRow 0 and 5 full
    // rows, id 5 moves firstRow to 1. A list the user has scrolled up does not match and stays
    // where it is.
    if (l->follow && l->firstRow + l->rowsFloor == id)
        l->firstRow++;
    return id;
}

// Ids after the deleted one drop by 1, so an id kept by a caller may name another row afterwards.
// firstRow is not adjusted here.
void DeleteRow(ListState* l, int id)
{
    // Size and offset are read first, since the move below overwrites the row's own header.
    const int size = RowSize(l, id);
    const int at = l->rowOffset[id];
    std::memmove(l->rowBytes + at, l->rowBytes + at + size, static_cast<size_t>(l->bytesUsed - at - size));
    l->bytesUsed -= size;
    for (int i = id; i + 1 < l->rowCount; i++)
        l->rowOffset[i] = l->rowOffset[i + 1] - size;
    // Looked up before `order` is closed up, as the id is no longer in it afterwards.
    const int p = PositionOf(l, id);
    for (int i = p; i + 1 < l->rowCount; i++)
        l->order[i] = l->order[i + 1];
    l->rowCount--;
    // Makes the ids dense again: deleting id 0 from the order 2, 0, 1 leaves 2, 1, which becomes
    // 1, 0.
    for (int i = 0; i < l->rowCount; i++)
        if (l->order[i] > id)
            l->order[i]--;
    // The selection is a display position, so it is compared with p and not with the id.
    if (l->hasSelection) {
        if (l->selectedIndex == p)
            l->hasSelection = 0;
        else if (l->selectedIndex > p)
            l->selectedIndex--;
    }
}

void ScrollBy(ListState* l, int wheel)
{
    // A positive wheel moves towards the top. Downwards the last full view is the limit: 12 rows,
    // 5 in view, firstRow 6 and wheel -3 give min(9, 7) = 7. The outer max keeps a list shorter
    // than its view at 0.
    if (wheel > 0)
        l->firstRow = std::max(l->firstRow - wheel, 0);
    else if (wheel < 0)
        l->firstRow = std::max(std::min(l->firstRow - wheel, l->rowCount - l->rowsFloor), 0);
}

// The clicks are flags; title is a column counted from 1, with 0 for none.
struct ListReport {
    int firstClick, secondClick, title;
};

ListReport UpdateList(ListState* l)
{
    ListReport r{};
    GuiFrameState& g = gGuiFrame;
    l->hovered = GuiClaimHover(l, l->area);
    if (l->hovered)
        ScrollBy(l, g.mouseWheel);
    const bool overBar = g.mouseY < RowsTop(l);
    // Counted from 1, so 0 can stand for no column. The same holds for pressedSortColumn and
    // sortColumn.
    l->hoveredSortColumn = 0;
    if (l->hovered && overBar) {
        // Finds the first column whose right edge lies beyond the mouse. With x1 10 and widths 50
        // and 80 the edges are 60 and 140, so a mouse at 70 is in column 2. Right of the last
        // column nothing is hovered.
        float right = l->area.x1;
        for (int i = 0; i < l->numColumns; i++) {
            right += l->columnSize[i];
            if (right > g.mouseX) {
                l->hoveredSortColumn = i + 1;
                break;
            }
        }
    }
    if (l->hoveredSortColumn != 0 && g.mouseClick)
        l->pressedSortColumn = l->hoveredSortColumn;
    // A title counts on release, and only over the column where the press began. Letting go
    // elsewhere just clears the press.
    if (!g.mouseDown && l->pressedSortColumn != 0) {
        if (l->hoveredSortColumn == l->pressedSortColumn)
            r.title = l->pressedSortColumn;
        l->pressedSortColumn = 0;
    }
    // Leaves after the title bar was handled, so a list without row selection still scrolls and
    // reports title clicks.
    if (!l->selectable)
        return r;
    l->hoveredRow = 0;
    if (l->hovered && !overBar) {
        const float spacing = Spacing(l);
        // The visible row counted from 1: with the rows starting at 120, a spacing of 16 and the
        // mouse at 150, floor(1.875) + 1 = 2. The test avoids dividing by a height of 0 when the
        // area has no room below the bar.
        l->hoveredRow = spacing > 0 ? 1 + static_cast<int>(std::floor((g.mouseY - RowsTop(l)) / spacing)) : 1;
        if (g.mouseClick) {
            const int p = l->firstRow + l->hoveredRow - 1;
            // A click below the last row keeps the selection but forgets the click before it.
            if (p >= l->rowCount || p < 0) {
                l->lastClickTime = 0;
            } else if (l->lastClickTime == 0 || !l->hasSelection || p != l->selectedIndex ||
                       g.time - l->lastClickTime > LIST_SECOND_CLICK_MS) {
                l->hasSelection = 1;
                // A first click is also one on another row or one that comes too late: after a
                // click at 1000 ms, the same row at 1300 is still a second click, at 1301 a first
                // one again.
                l->selectedIndex = p;
                l->lastClickTime = g.time;
                r.firstClick = 1;
            } else {
                r.secondClick = 1;
                // Cleared so that a third quick click starts over as a first click.
                l->lastClickTime = 0;
            }
        }
    } else if (g.mouseClick) {
        l->lastClickTime = 0;
    }
    return r;
}

ListState* ListOf(int item, int* exists)
{
    Control* c = GuiItemFromHandle(item);
    *exists = c != nullptr;
    if (c == nullptr || c->kind != WIDGET_LIST || c->state == nullptr)
        return nullptr;
    ListState* l = &static_cast<ListItem*>(c->state)->list;
    // Makes the storage on the way, so the services below can read the row arrays without testing
    // for null.
    return EnsureStorage(l) ? l : nullptr;
}

// A service on a list: 1 for a handle without an item, 0 on another kind.
#define LIST_OR_RETURN(l, item)                                                                                        \
    int exists_ = 0;                                                                                                   \
    ListState* l = ListOf(item, &exists_);                                                                             \
    if (l == nullptr)                                                                                                  \
        return exists_ ? 0 : 1;

bool GoodCell(const ListState* l, int row, int column)
{
    return row >= 0 && row < l->rowCount && column >= 0 && column < l->numColumns;
}

void DrawTitles(const ListState* l)
{
    const Rect& a = l->area;
    DrwRectFilled(a.x1, a.y1, a.x2, RowsTop(l), l->sortBackColor);
    // Null when the layout gave no title key; the bar is then just its fill.
    if (l->columnTextIds == nullptr)
        return;
    // Keeps the division below away from 0 when no aspect is set.
    const float aspect = gUi.defAspect > 0 ? gUi.defAspect : 1.0f;
    const float size = l->sortBarText.fontSize;
    float x = a.x1;
    for (int i = 0; i < l->numColumns; i++) {
        const Rect cell{x, x + l->columnSize[i], a.y1, RowsTop(l)};
        char title[GUI_LOOKUP_TEXT_SIZE];
        // A title whose lookup does not return 0 is left out together with its arrow, while x
        // still moves on so the later titles stay above their columns.
        if (GuiTextLookup(title, l->columnTextIds[i]) == 0) {
            UiColor colour = l->sortBarTextColor;
            if (l->sort && l->pressedSortColumn == i + 1)
                colour = l->sortBarTextColor3;
            else if (l->sort && l->hoveredSortColumn == i + 1)
                colour = l->sortBarTextColor2;
            // With the arrows the title stands one size lower: fitted in the
            // cell moved down as much.
            const Rect titleCell{cell.x1, cell.x2, cell.y1 + (l->sort ? size : 0.0f), cell.y2};
            GuiDrawFittedText(title, colour, titleCell, &l->sortBarText);
            // Dividing the width by the aspect makes up for the stretch of the UI coordinates: a
            // size of 12 at an aspect of 1.2 draws 10 wide and 12 high.
            if (l->sort && l->sortColumn == i + 1) {
                const float ax = x + l->sortBarText.posX, ay = a.y1 + l->sortBarText.posY;
                SprDrawUi(l->descending ? l->sortSprite2Handle : l->sortSprite1Handle, ax, ay, ax + size / aspect,
                          ay + size, GUI_WHITE);
            }
        }
        x += l->columnSize[i];
    }
}

// Runs of adjacent columns share one fill; a column with bit 1 stays
// unfilled and breaks the run. The last run reaches the right edge.
void DrawBackground(const ListState* l, float bottom)
{
    const Rect& a = l->area;
    float x = a.x1, runStart = a.x1;
    bool inRun = true;
    // With widths 50, 30 and 40 and bit 1 on the middle column, one fill covers the first 50 and a
    // second one runs from 80 to the right edge of the area.
    for (int i = 0; i < l->numColumns; i++) {
        if ((l->columnType[i] & 2) != 0) {
            // No fill of zero width when the very first column is the unfilled one.
            if (inRun && x > runStart)
                DrwRectFilled(runStart, RowsTop(l), x, bottom, l->backColor);
            inRun = false;
        } else if (!inRun) {
            runStart = x;
            inRun = true;
        }
        x += l->columnSize[i];
    }
    if (inRun)
        DrwRectFilled(runStart, RowsTop(l), a.x2, bottom, l->backColor);
}

void DrawRows(const ListState* l, bool hoveredList)
{
    const Rect& a = l->area;
    const float spacing = Spacing(l);
    // Counts with rowsCeil so that a last row only partly in view is drawn as well; the scissor
    // set in GuiListItemDraw cuts it off.
    for (int i = 0; i < l->rowsCeil && l->firstRow + i < l->rowCount; i++) {
        const int p = l->firstRow + i;
        if (p < 0)
            continue;
        // firstRow, hoveredRow and selectedIndex all speak of display positions; only the row data
        // is found by id.
        const int id = l->order[p];
        // Hovering wins over the selection. These colours are used only in a selectable list, so
        // the ones stored in the cells show only when rows cannot be selected.
        UiColor rowColour = l->color1;
        if (hoveredList && l->hoveredRow == i + 1)
            rowColour = l->color3;
        else if (l->hasSelection && l->selectedIndex == p)
            rowColour = l->color2;
        const float y = RowsTop(l) + static_cast<float>(i) * spacing;
        float x = a.x1;
        int at = l->rowOffset[id] + ROW_HEADER;
        for (int k = 0; k < l->numColumns; k++) {
            const Rect cell{x, x + l->columnSize[k], y, y + spacing};
            const int32_t head = GetInt(l->rowBytes + at);
            const char* text = CellText(l, at);
            if (IsImageColumn(l, k))
                SprDrawUi(head, cell.x1, cell.y1, cell.x2, cell.y2, GUI_WHITE);
            else
                GuiDrawFittedText(text, l->selectable ? rowColour : static_cast<UiColor>(head), cell, &l->cellText);
            // Steps along the row once instead of calling CellOffset per column, which would walk
            // the texts again from the start each time.
            at += CELL_HEADER + static_cast<int>(std::strlen(text)) + 1;
            x += l->columnSize[k];
        }
    }
}

} // namespace

// On failure *data and *capacity are left untouched. A need of 35 with a first size of 10 goes 10,
// 20, 40.
bool GuiGrowDoubling(void** data, int* capacity, int need, int elementSize, int first)
{
    if (*data != nullptr && need <= *capacity)
        return true;
    int cap = *data != nullptr && *capacity > 0 ? *capacity : first;
    while (cap < need) {
        // Checked before doubling, so cap * elementSize cannot pass 2^30 by doubling and stays
        // within an int.
        if (cap > (1 << 29) / std::max(elementSize, 1))
            return false;
        cap *= 2;
    }
    void* p = MemRealloc(*data, cap * elementSize);
    if (p == nullptr)
        return false;
    const int old = *data != nullptr ? *capacity : 0;
    // Only the new tail is cleared; what the block held before is kept.
    std::memset(static_cast<char*>(p) + old * elementSize, 0, static_cast<size_t>(cap - old) * elementSize);
    *data = p;
    *capacity = cap;
    return true;
}

// Rearranges `order` alone, so ids and row bytes stay put. Adding a row or changing a cell does
// not sort, so the order holds until such a change and the next call.
void GuiListSort(ListState* l)
{
    if (l->sortColumn < 1 || l->sortColumn > l->numColumns || l->rowBytes == nullptr)
        return;
    // The selection is kept as an id across the sort, because its position may change.
    const int remembered = l->hasSelection ? l->order[l->selectedIndex] : -1;
    const int column = l->sortColumn - 1;
    // Worked out once per row, since CellOffset walks the texts and the comparison would otherwise
    // do so each time.
    for (int id = 0; id < l->rowCount; id++)
        l->sortKeyOffset[id] = CellOffset(l, id, column);
    // Rows of equal keys keep the order they were added in, whatever the
    // order before: a list sorted every frame must not shuffle its ties.
    const auto before = [l](int x, int y) {
        const int a = l->sortKeyOffset[x], b = l->sortKeyOffset[y];
        int c = 0;
        if (l->byValue) {
            // The cell's value lies behind its 4 bytes of colour or sprite handle.
            const int32_t va = GetInt(l->rowBytes + a + 4), vb = GetInt(l->rowBytes + b + 4);
            c = va < vb ? -1 : va > vb ? 1 : 0;
        } else {
            c = StrICmp1252(CellText(l, a), CellText(l, b));
        }
        if (c != 0)
            return l->descending ? c > 0 : c < 0;
        return x < y;
    };
    std::sort(l->order, l->order + l->rowCount, before);
    if (remembered >= 0)
        l->selectedIndex = PositionOf(l, remembered);
}

// ---- The list item -------------------------------------------------------------------

void GuiListItemReset(Control* c)
{
    ListItem* item = static_cast<ListItem*>(c->state);
    ListState* l = &item->list;
    // Rows added before the reset are dropped here, and the list starts with empty storage.
    FreeStorage(l);
    EnsureStorage(l);
    l->hasSelection = l->lastClickTime = l->hoveredRow = 0;
    l->hoveredSortColumn = l->pressedSortColumn = 0;
    GuiLoadItemFont(&l->cellText);
    GuiLoadItemFont(&l->sortBarText);
    const float h = l->area.y2 - RowsTop(l);
    if (l->spacing > 0) {
        // The 0.001 absorbs float error: a height that is 5 rows but divides to 5.0000005 must not
        // count as 6 and one at 4.9999995 not as 4. At 5.5 rows this gives 6 begun and 5 full
        // ones.
        l->rowsCeil = static_cast<int>(std::ceil(h / l->spacing - 0.001f));
        l->rowsFloor = static_cast<int>(std::floor(h / l->spacing + 0.001f));
    } else {
        l->rowsCeil = l->rowsFloor = 1;
    }
    if (l->sort) {
        GuiLoadItemSprite(&l->sortSprite1Handle, l->sortSprite1);
        GuiLoadItemSprite(&l->sortSprite2Handle, l->sortSprite2);
    }
    if (item->hasSlider) {
        // Puts the bar inside the right edge of the list, starting below the title bar if there is
        // one.
        item->slider.rect = {l->area.x2 - item->sliderWidth, l->area.x2, l->sortBar ? RowsTop(l) : l->area.y1,
                             l->area.y2};
        GuiSliderReset(&item->slider);
        item->slider.disabled = 1;
    }
}

void GuiListItemRelease(Control* c)
{
    ListItem* item = static_cast<ListItem*>(c->state);
    ListState* l = &item->list;
    FreeStorage(l);
    GuiFreeItemFont(&l->cellText);
    GuiFreeItemFont(&l->sortBarText);
    // Tests the same flags as GuiListItemReset, so `sort` and hasSlider must not change between
    // the two, or loads and frees no longer pair up.
    if (l->sort) {
        GuiFreeItemSprite(&l->sortSprite1Handle);
        GuiFreeItemSprite(&l->sortSprite2Handle);
    }
    if (item->hasSlider)
        GuiSliderRelease(&item->slider);
}

void GuiListItemUpdate(Control* c)
{
    ListItem* item = static_cast<ListItem*>(c->state);
    ListState* l = &item->list;
    if (!EnsureStorage(l))
        return;
    // Runs first, so that the row under the mouse is worked out from the scrolled firstRow. It is
    // given that value as well, so it learns of wheel movement from the frame before.
    if (item->hasSlider)
        l->firstRow = GuiScrollBarUpdate(&item->slider, l->rowCount, l->rowsFloor, l->firstRow);
    const ListReport r = UpdateList(l);
    c->hovered = l->hovered;
    // At most one message goes out per update, row clicks first. A title click only reports its
    // column, now counted from 0; the rows are sorted when GuiListSetSort is called.
    if (r.firstClick)
        GuiPostMessage(c->dialogHandle, GUI_MSG_LIST_SELECT, 0, c);
    else if (r.secondClick)
        GuiPostMessage(c->dialogHandle, GUI_MSG_LIST_SELECT, 1, c);
    else if (r.title != 0)
        GuiPostMessage(c->dialogHandle, GUI_MSG_LIST_SORTBAR, r.title - 1, c);
}

void GuiListItemDraw(Control* c)
{
    ListItem* item = static_cast<ListItem*>(c->state);
    const ListState* l = &item->list;
    if (l->rowBytes == nullptr)
        return;
    const Rect& a = l->area;
    float bottom = a.y2;
    // Ends the background at the last row: 3 rows of 16 from 120 give 168. The scissor uses this
    // bottom too.
    if (l->autoSizeBack)
        bottom = RowsTop(l) + Spacing(l) * static_cast<float>(std::min(l->rowCount, l->rowsCeil));
    // Flushes on both sides of the scissor: what was queued before must not be clipped by it, and
    // the list's own drawing must go out before it is cleared.
    DrwFlush();
    GlSetScissorUi(a.x1, a.y1, a.x2, bottom);
    if (l->sortBar)
        DrawTitles(l);
    DrawBackground(l, bottom);
    DrawRows(l, l->hovered != 0);
    DrwFlush();
    GlClearScissor();
    if (item->hasSlider)
        GuiSliderDraw(&item->slider, c->disabled);
}

// ---- List services -----------------------------------------------------------------

int GuiListAddRow(int item, int* row, const char* text)
{
    // Set before the handle is looked at. 0 is also the id of the first row, so the result has to
    // be checked along with it.
    if (row != nullptr)
        *row = 0;
    LIST_OR_RETURN(l, item);
    if (row == nullptr || text == nullptr)
        return 1;
    const int id = AddRow(l, text);
    if (id < 0)
        return 1;
    *row = id;
    return 0;
}

int GuiListSetCellText(int item, int row, int column, const char* text)
{
    LIST_OR_RETURN(l, item);
    if (text == nullptr || column < 0 || column >= l->numColumns || IsImageColumn(l, column) || row < 0 ||
        row > l->rowCount)
        return 1;
    // The row just past the end is added on the spot, so a caller can fill a list without
    // GuiListAddRow. Rows further on are refused.
    if (row == l->rowCount && AddRow(l, "") < 0)
        return 1;
    const int at = CellOffset(l, row, column) + CELL_HEADER;
    const int oldLen = static_cast<int>(std::strlen(reinterpret_cast<const char*>(l->rowBytes + at)));
    const int newLen = static_cast<int>(std::strlen(text));
    const int diff = newLen - oldLen;
    // Grown before p is taken, because the bytes may move.
    if (diff > 0 && !GrowBytes(l, diff))
        return 1;
    uint8_t* p = l->rowBytes + at;
    // Moves everything behind the old text, its NUL included, so no new NUL is written. From "Bob"
    // to "Robert" the tail, the row's size and the offsets of all later rows each go up by 3.
    std::memmove(p + newLen, p + oldLen, static_cast<size_t>(l->bytesUsed - at - oldLen));
    std::memcpy(p, text, static_cast<size_t>(newLen));
    l->bytesUsed += diff;
    PutInt(l->rowBytes + l->rowOffset[row], RowSize(l, row) + diff);
    for (int id = row + 1; id < l->rowCount; id++)
        l->rowOffset[id] += diff;
    return 0;
}

int GuiListGetCellText(int item, int row, int column, int maxLength, char* text)
{
    if (text == nullptr || maxLength < 1)
        return 1;
    text[0] = '\0';
    LIST_OR_RETURN(l, item);
    if (!GoodCell(l, row, column) || IsImageColumn(l, column))
        return 1;
    StrCopy(text, maxLength, CellText(l, CellOffset(l, row, column)));
    return 0;
}

int GuiListSetRowData(int item, int row, int value)
{
    LIST_OR_RETURN(l, item);
    if (row < 0 || row >= l->rowCount)
        return 1;
    // The row value is the second int32 of the header. It moves with the row when others are
    // deleted, while the id changes.
    PutInt(l->rowBytes + l->rowOffset[row] + 4, value);
    return 0;
}

int GuiListGetRowData(int item, int row, int* value)
{
    if (value == nullptr)
        return 1;
    *value = 0;
    LIST_OR_RETURN(l, item);
    if (row < 0 || row >= l->rowCount)
        return 1;
    *value = GetInt(l->rowBytes + l->rowOffset[row] + 4);
    return 0;
}

// Works for text and image columns alike. Sorting by value reads this number.
int GuiListSetCellData(int item, int row, int column, int value)
{
    LIST_OR_RETURN(l, item);
    if (!GoodCell(l, row, column))
        return 1;
    PutInt(l->rowBytes + CellOffset(l, row, column) + 4, value);
    return 0;
}

int GuiListGetCellData(int item, int row, int column, int* value)
{
    if (value == nullptr)
        return 1;
    *value = 0;
    LIST_OR_RETURN(l, item);
    if (!GoodCell(l, row, column))
        return 1;
    *value = GetInt(l->rowBytes + CellOffset(l, row, column) + 4);
    return 0;
}

int GuiListSetCellColor(int item, int row, int column, UiColor colour)
{
    LIST_OR_RETURN(l, item);
    // Image columns are refused because the same four bytes hold their sprite handle.
    if (!GoodCell(l, row, column) || IsImageColumn(l, column))
        return 1;
    PutInt(l->rowBytes + CellOffset(l, row, column), static_cast<int32_t>(colour));
    return 0;
}

int GuiListSetCellColorIndex(int item, int row, int column, int index)
{
    LIST_OR_RETURN(l, item);
    if (!GoodCell(l, row, column) || IsImageColumn(l, column))
        return 1;
    const UiColor colours[3] = {l->color1, l->color2, l->color3};
    // An index out of range is limited: -1 takes color1 and 7 takes color3. The colour itself is
    // stored, not the index.
    PutInt(l->rowBytes + CellOffset(l, row, column), static_cast<int32_t>(colours[std::min(std::max(index, 0), 2)]));
    return 0;
}

int GuiListSetCellImage(int item, int row, int column, int sprite)
{
    LIST_OR_RETURN(l, item);
    if (column < 0 || column >= l->numColumns || !IsImageColumn(l, column) || row < 0 || row > l->rowCount)
        return 1;
    if (row == l->rowCount && AddRow(l, "") < 0)
        return 1;
    PutInt(l->rowBytes + CellOffset(l, row, column), sprite);
    return 0;
}

// Takes an id and stores its display position. A negative row clears the selection; one past the
// end returns 1 and keeps it. No message is posted.
int GuiListSetSelection(int item, int row)
{
    LIST_OR_RETURN(l, item);
    if (row < 0) {
        l->hasSelection = 0;
        return 0;
    }
    const int p = row < l->rowCount ? PositionOf(l, row) : -1;
    if (p < 0)
        return 1;
    l->hasSelection = 1;
    l->selectedIndex = p;
    return 0;
}

int GuiListGetSelection(int item, int* row)
{
    if (row == nullptr)
        return 1;
    *row = -1;
    LIST_OR_RETURN(l, item);
    // Turns the position back into an id; without a selection the row stays -1.
    if (l->hasSelection && l->selectedIndex >= 0 && l->selectedIndex < l->rowCount)
        *row = l->order[l->selectedIndex];
    return 0;
}

int GuiListDeleteRow(int item, int row)
{
    LIST_OR_RETURN(l, item);
    if (row < 0 || row >= l->rowCount)
        return 1;
    DeleteRow(l, row);
    return 0;
}

int GuiListTruncate(int item, int count)
{
    LIST_OR_RETURN(l, item);
    if (count < 0)
        return 1;
    // Removes the rows added last, wherever they are displayed. The id stays the same because
    // later ids move down: from 5 rows to 3, id 3 is deleted twice.
    while (l->rowCount > count)
        DeleteRow(l, count);
    // Brings the view back over rows that still exist, which DeleteRow leaves to its caller.
    l->firstRow = std::max(std::min(l->firstRow, l->rowCount - l->rowsFloor), 0);
    return 0;
}

int GuiListSetSort(int item, int column, int descending, int byValue)
{
    LIST_OR_RETURN(l, item);
    // A column the list does not have switches sorting off.
    l->sortColumn = column >= 0 && column < l->numColumns ? column + 1 : 0;
    l->descending = descending;
    l->byValue = byValue;
    // Sorts at once. With sorting switched off it returns early, and the rows keep the order they
    // have at that moment.
    GuiListSort(l);
    return 0;
}

int GuiListSetFlag(int item, int follow)
{
    LIST_OR_RETURN(l, item);
    // Read by AddRow to decide whether the view moves on with new rows.
    l->follow = follow;
    return 0;
}
