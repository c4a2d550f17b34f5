// The pull-down item: one chosen entry of a list of texts, and the list it
// opens below itself to choose another. Options make it a menu button
// (no selection shown), add a search field that filters the open list while
// the user types, spin buttons that step through the entries, a scroll bar
// and sorting. The open list is updated before the dialogs and drawn over
// them; one is open at a time (gGuiFrame.openPull).
//
// Entries are packed in the order added: int32 size (text length + 5), the
// text and its NUL. `visible` holds the entries of the open list, filtered
// and sorted, as entry indices.
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/gui/drw_prim.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_runtime.h"
#include "engine/gui/gui_state.h"
#include "engine/gui/spr_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int PULL_FIRST_BYTES = 100;
constexpr int PULL_FIRST_INDEX = 10;
constexpr const char* NO_TEXT = "?????";

bool HasSearch(const PullItem* p)
{
    return p->search && !p->noSelection;
}

const char* EntryText(const PullItem* p, int index)
{
    return reinterpret_cast<const char*>(p->entryBytes + p->entryOffset[index] + 4);
}

bool GrowIndex(PullItem* p, int need)
{
    if (need <= p->indexCapacity && p->entryOffset != nullptr && p->visible != nullptr)
        return true;
    int cap1 = p->indexCapacity, cap2 = p->indexCapacity;
    const bool ok =
        GuiGrowDoubling(reinterpret_cast<void**>(&p->entryOffset), &cap1, need, sizeof(int), PULL_FIRST_INDEX) &&
        GuiGrowDoubling(reinterpret_cast<void**>(&p->visible), &cap2, need, sizeof(int), PULL_FIRST_INDEX);
    if (ok)
        p->indexCapacity = std::min(cap1, cap2);
    return ok;
}

// Before the first open the storage does not exist: the services then act
// on an empty list.
bool EnsureStorage(PullItem* p)
{
    if (p->entryBytes == nullptr) {
        p->bytesCapacity = p->bytesUsed = p->entryCount = p->visibleCount = 0;
        p->selected = p->hot = 0;
        if (!GuiGrowDoubling(reinterpret_cast<void**>(&p->entryBytes), &p->bytesCapacity, PULL_FIRST_BYTES, 1,
                             PULL_FIRST_BYTES))
            return false;
    }
    return GrowIndex(p, 1);
}

void FreeStorage(PullItem* p)
{
    MemFree(p->entryBytes);
    MemFree(p->entryOffset);
    MemFree(p->visible);
    p->entryBytes = nullptr;
    p->entryOffset = p->visible = nullptr;
    p->bytesCapacity = p->indexCapacity = 0;
    p->bytesUsed = p->entryCount = p->visibleCount = p->selected = p->hot = 0;
}

void SetShownText(PullItem* p, const char* text)
{
    if (HasSearch(p))
        GuiEditSetText(&p->edit, text);
    else
        StrCopy(p->text.text, sizeof(p->text.text), text);
}

void ShowSelection(PullItem* p)
{
    if (p->noSelection || p->selected < 1 || p->selected > p->entryCount)
        return;
    SetShownText(p, EntryText(p, p->selected - 1));
}

// Case-insensitive in code page 1252; with flags bit 0 a leading "*" counts
// for nothing.
int CompareEntries(const PullItem* p, int a, int b)
{
    const char* ta = EntryText(p, a);
    const char* tb = EntryText(p, b);
    if (p->sortFlags & 1) {
        if (*ta == '*')
            ta++;
        if (*tb == '*')
            tb++;
    }
    return StrICmp1252(ta, tb);
}

// An exchange sort, as the list's: entries with equal texts may trade places.
void SortVisible(PullItem* p)
{
    for (int j = 0; j < p->visibleCount; j++)
        for (int k = j + 1; k < p->visibleCount; k++)
            if (CompareEntries(p, p->visible[j], p->visible[k]) > 0)
                std::swap(p->visible[j], p->visible[k]);
}

int VisiblePosition(const PullItem* p, int entry)
{
    for (int i = 0; i < p->visibleCount; i++)
        if (p->visible[i] + 1 == entry)
            return i;
    return -1;
}

// The first row placed to show hot, and the scroll bar following it.
void PlaceFirstRow(PullItem* p)
{
    p->firstRow = 0;
    if (p->visibleCount > p->listRows)
        p->firstRow = std::max(std::min(p->visibleCount - p->listRows, VisiblePosition(p, p->hot)), 0);
    if (!p->hasSlider)
        return;
    SliderState* s = &p->slider;
    if (p->visibleCount > p->listRows) {
        s->disabled = 0;
        s->steps = p->visibleCount - p->listRows;
        GuiSliderApplyValue(s, p->firstRow);
    } else {
        s->disabled = 1;
    }
}

void AllVisible(PullItem* p)
{
    for (int i = 0; i < p->entryCount; i++)
        p->visible[i] = i;
    p->visibleCount = p->entryCount;
}

// Upper case as the comparisons fold: a-z only.
std::string Upper(const char* text)
{
    std::string s(text);
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - ('a' - 'A'));
    return s;
}

void Filter(PullItem* p)
{
    if (p->searchText[0] == '\0') {
        AllVisible(p);
    } else {
        const std::string needle = Upper(p->searchText);
        p->visibleCount = 0;
        for (int i = 0; i < p->entryCount; i++) {
            if (Upper(EntryText(p, i)).find(needle) != std::string::npos)
                p->visible[p->visibleCount++] = i;
        }
    }
    if (p->sorted)
        SortVisible(p);
}

// The item's top and bottom, which the open list hangs from.
float ListTop(const PullItem* p)
{
    return p->noSelection ? p->rect.y1 : p->textRect.y1;
}

float ListBottom(const PullItem* p)
{
    return p->noSelection ? p->rect.y2 : p->textRect.y2;
}

// Whole rows of the list that fit in room, at most visibleRows.
int RowsIn(const PullItem* p, float room)
{
    if (!(p->spacing > 0))
        return p->visibleRows;
    const float rows = std::floor(room / p->spacing + 1e-4f);
    return rows >= static_cast<float>(p->visibleRows) ? p->visibleRows : rows > 0 ? static_cast<int>(rows) : 0;
}

const TextBlock* RowStyle(const PullItem* p)
{
    return HasSearch(p) ? &p->edit.style : &p->text;
}

// A list without a scroll bar that holds more entries than it shows marks
// the ends that go on with a small arrow at the right of the end row, in a
// column kept free of text; as wide as high.
bool HasMarks(const PullItem* p)
{
    return !p->hasSlider && p->entryCount > p->listRows;
}

float MarkWidth(const PullItem* p)
{
    return gUi.defAspect > 0 ? p->spacing / gUi.defAspect : p->spacing;
}

// The right end of the rows' text: before the scroll bar or the marks.
float RowsRight(const PullItem* p, float listRight)
{
    return listRight - (p->hasSlider ? p->sliderWidth : HasMarks(p) ? MarkWidth(p) : 0.0f);
}

// The item's own span across, which the open list starts from.
void ItemSpan(const PullItem* p, float* x1, float* x2)
{
    *x1 = p->noSelection ? p->rect.x1 : p->textRect.x1;
    *x2 = p->noSelection ? p->rect.x1 + p->pullWidth : p->textRect.x2;
}

// Two entries that differ only at their end ("Morvale Demo 1000" beside
// "Morvale Demo 600") cut to one width would read alike: the list grows to
// the right, then to the left, as far as the window lets it, until its
// widest entry fits whole. Measured once as it opens, not every frame.
void WidenList(PullItem* p)
{
    ItemSpan(p, &p->listX1, &p->listX2);
    const TextBlock* style = RowStyle(p);
    float widest = 0.0f;
    for (int i = 0; i < p->entryCount; i++)
        widest = std::max(widest, GuiMeasureWidgetText(style->fontHandle, style->fontSize, EntryText(p, i)));
    const float need = widest + 2.0f * style->posX + (p->listX2 - RowsRight(p, p->listX2));
    if (need <= p->listX2 - p->listX1)
        return;
    const float width = std::min(need, 1.0f);
    p->listX1 = std::max(std::min(p->listX1, 1.0f - width), 0.0f);
    p->listX2 = p->listX1 + width;
}

// The window ends the list: an item near its bottom (the replay bar's) would
// open its list past the edge, out of reach. The list opens below when its
// rows fit there, else above when they fit there, else on the roomier side
// with the rows that fit, and scrolls through the rest.
void PlaceList(PullItem* p)
{
    const int below = RowsIn(p, 1.0f - ListBottom(p)), above = RowsIn(p, ListTop(p));
    const int want = std::max(std::min(p->visibleCount, p->visibleRows), 1);
    p->listAbove = want > below && (want <= above || above > below);
    p->listRows = std::min(p->visibleRows, std::max(p->listAbove ? above : below, 1));
    WidenList(p);
    if (!p->hasSlider)
        return;
    const float right = p->listX2;
    const float height = static_cast<float>(p->listRows) * p->spacing;
    const float top = p->listAbove ? ListTop(p) - height : ListBottom(p);
    GuiSliderPlace(&p->slider, {right - p->sliderWidth, right, top, top + height});
}

void OpenList(Control* c, bool startSearch)
{
    PullItem* p = static_cast<PullItem*>(c->state);
    if (!EnsureStorage(p))
        return;
    if (gGuiFrame.openPull != nullptr && gGuiFrame.openPull != c)
        GuiPullClose(gGuiFrame.openPull);
    AllVisible(p);
    if (p->sorted)
        SortVisible(p);
    p->open = 1;
    p->hot = p->selected;
    PlaceList(p);
    PlaceFirstRow(p);
    if (startSearch && HasSearch(p)) {
        p->searchText[0] = '\0';
        GuiEditSetText(&p->edit, "");
        GuiEditStartTyping(&p->edit);
    }
    gGuiFrame.openPull = c;
}

// Closes the list and takes hot as the choice: a message when it changed.
void Choose(Control* c)
{
    PullItem* p = static_cast<PullItem*>(c->state);
    GuiPullClose(c);
    // A hot row past the entries was left by a refill that shortened them.
    if (p->hot == p->selected || p->hot > p->entryCount)
        return;
    if (p->noSelection) {
        GuiPostMessage(c->dialogHandle, GUI_MSG_PULL, p->hot - 1, c);
        return;
    }
    p->selected = p->hot;
    ShowSelection(p);
    GuiPostMessage(c->dialogHandle, GUI_MSG_PULL, p->selected - 1, c);
}

void StepSpin(Control* c, int steps, int dir)
{
    PullItem* p = static_cast<PullItem*>(c->state);
    for (int i = 0; i < steps; i++) {
        const int at = VisiblePosition(p, p->selected);
        const int to = at + dir;
        if (at < 0 || to < 0 || to >= p->visibleCount)
            return;
        p->selected = p->visible[to] + 1;
        ShowSelection(p);
        GuiPostMessage(c->dialogHandle, GUI_MSG_PULL, p->selected - 1, c);
    }
}

// A service on a pull-down: 1 for a handle without an item, 0 on another
// kind.
PullItem* PullOf(int item, int* exists)
{
    Control* c = GuiItemFromHandle(item);
    *exists = c != nullptr;
    if (c == nullptr || c->kind != WIDGET_PULL || c->state == nullptr)
        return nullptr;
    PullItem* p = static_cast<PullItem*>(c->state);
    return EnsureStorage(p) ? p : nullptr;
}

#define PULL_OR_RETURN(p, item)                                                                                        \
    int exists_ = 0;                                                                                                   \
    PullItem* p = PullOf(item, &exists_);                                                                              \
    if (p == nullptr)                                                                                                  \
        return exists_ ? 0 : 1;

// An arrow pointing up in the first row while rows lie above it, one pointing
// down in the last row while rows lie below it.
void DrawMarks(const PullItem* p, const Rect& area)
{
    const int shown = std::min(p->visibleCount - p->firstRow, p->listRows);
    const float w = MarkWidth(p), x1 = area.x2 - w * 0.75f, x2 = area.x2 - w * 0.25f, xm = (x1 + x2) / 2.0f;
    const float h = p->spacing * 0.25f;
    if (p->firstRow > 0) {
        const float ym = area.y1 + p->spacing / 2.0f;
        const float up[DRW_QUAD_FLOATS] = {xm, ym - h, 0, x1, ym + h, 0, x2, ym + h, 0, xm, ym - h, 0};
        DrwPoly(up, p->pullTextColor1);
    }
    if (p->firstRow + shown < p->visibleCount) {
        const float ym = area.y1 + (static_cast<float>(shown) - 0.5f) * p->spacing;
        const float down[DRW_QUAD_FLOATS] = {x1, ym - h, 0, xm, ym + h, 0, xm, ym + h, 0, x2, ym - h, 0};
        DrwPoly(down, p->pullTextColor1);
    }
}

} // namespace

// ---- Open list -------------------------------------------------------------------------

Rect GuiPullListArea(const PullItem* p)
{
    Rect a;
    a.x1 = p->listX1;
    a.x2 = p->listX2;
    const float height = p->spacing * static_cast<float>(std::min(p->visibleCount, p->listRows));
    a.y1 = p->listAbove ? ListTop(p) - height : ListBottom(p);
    a.y2 = a.y1 + height;
    return a;
}

void GuiPullClose(Control* c)
{
    PullItem* p = static_cast<PullItem*>(c->state);
    p->open = 0;
    p->listHovered = 0;
    if (gGuiFrame.openPull == c)
        gGuiFrame.openPull = nullptr;
    if (HasSearch(p))
        GuiEditStopTyping(&p->edit);
    ShowSelection(p);
}

void GuiPullUpdateOpen()
{
    GuiFrameState& g = gGuiFrame;
    Control* c = g.openPull;
    PullItem* p = static_cast<PullItem*>(c->state);
    p->listHovered = 0;
    if (g.actionBack) {
        g.actionBack = 0;
        GuiPullClose(c);
        return;
    }
    if (g.mouseWheel > 0)
        p->firstRow = std::max(p->firstRow - g.mouseWheel, 0);
    else if (g.mouseWheel < 0)
        p->firstRow = std::max(std::min(p->firstRow - g.mouseWheel, p->visibleCount - p->listRows), 0);
    bool taken = false;
    if (p->hasSlider) {
        GuiSliderApplyValue(&p->slider, p->firstRow);
        const SliderReport r = GuiSliderUpdate(&p->slider, false);
        if (!p->slider.disabled)
            p->firstRow = p->slider.value;
        taken = r.hovered != 0;
    }
    if (!taken && HasSearch(p)) {
        const Rect& f = p->edit.rect;
        taken = f.x1 < g.mouseX && g.mouseX < f.x2 && f.y1 < g.mouseY && g.mouseY < f.y2;
    }
    if (!taken) {
        const Rect area = GuiPullListArea(p);
        if (GuiClaimHover(&p->listHovered, area)) {
            p->listHovered = 1;
            const int row = p->spacing > 0 ? static_cast<int>((g.mouseY - area.y1) / p->spacing) : 0;
            const int at = p->firstRow + row;
            if (at >= 0 && at < p->visibleCount)
                p->hot = p->visible[at] + 1;
        } else if (g.mouseClick) {
            // A click outside closes the list and goes no further.
            g.mouseClick = 0;
            GuiPullClose(c);
            return;
        }
    }
    if ((p->listHovered && g.mouseClick) || g.actionAccept) {
        g.actionAccept = 0;
        Choose(c);
    }
}

void GuiPullDrawOpen()
{
    Control* c = gGuiFrame.openPull;
    const PullItem* p = static_cast<const PullItem*>(c->state);
    const Rect area = GuiPullListArea(p);
    DrwRectFilled(area.x1, area.y1, area.x2, area.y2, p->pullBackColor);
    const TextBlock* style = RowStyle(p);
    // Rows end where the scroll bar or the marks begin.
    const float right = RowsRight(p, area.x2);
    for (int i = 0; i < p->listRows && p->firstRow + i < p->visibleCount; i++) {
        const int entry = p->visible[p->firstRow + i];
        const float y = area.y1 + static_cast<float>(i) * p->spacing;
        GuiDrawFittedText(EntryText(p, entry), entry + 1 == p->hot ? p->pullTextColor2 : p->pullTextColor1,
                          {area.x1, right, y, y + p->spacing}, style);
    }
    if (p->hasSlider)
        GuiSliderDraw(&p->slider, c->disabled);
    else if (HasMarks(p))
        DrawMarks(p, area);
}

// ---- The item -----------------------------------------------------------------------------

void GuiPullItemReset(Control* c)
{
    PullItem* p = static_cast<PullItem*>(c->state);
    const Rect& r = p->rect;
    if (p->noSelection) {
        p->textRect = {0, 0, 0, 0};
        p->switchRect = r;
    } else {
        float x1 = r.x1 + p->switchSize;
        float x2 = r.x2;
        if (p->hasSpin && p->spin.type != 0) {
            x1 += p->spin.buttonsSize;
            x2 -= p->spin.buttonsSize;
        } else if (p->hasSpin) {
            x1 += 2.0f * p->spin.buttonsSize;
        }
        p->textRect = {x1, x2, r.y1, r.y2};
        p->switchRect = {x1 - p->switchSize, x1, r.y1, r.y2};
    }
    if (HasSearch(p)) {
        p->edit.rect = p->textRect;
        GuiEditReset(&p->edit);
    } else {
        GuiLoadItemFont(&p->text);
    }
    if (!p->noSelection)
        SetShownText(p, NO_TEXT);
    GuiLoadItemSprite(&p->sprite1Handle, p->sprite1);
    GuiLoadItemSprite(&p->sprite2Handle, p->sprite2);
    FreeStorage(p);
    EnsureStorage(p);
    p->open = p->listHovered = p->firstRow = p->listAbove = 0;
    p->listRows = p->visibleRows;
    ItemSpan(p, &p->listX1, &p->listX2);
    p->searchText[0] = '\0';
    if (p->hasSlider) {
        const float top = p->noSelection ? r.y2 : p->textRect.y2;
        const float right = p->noSelection ? r.x1 + p->pullWidth : p->textRect.x2;
        p->slider.rect = {right - p->sliderWidth, right, top, top + static_cast<float>(p->visibleRows) * p->spacing};
        GuiSliderReset(&p->slider);
        p->slider.disabled = 1;
    }
    if (p->hasSpin && !p->noSelection)
        GuiSpinReset(&p->spin, r);
}

void GuiPullItemRelease(Control* c)
{
    PullItem* p = static_cast<PullItem*>(c->state);
    if (p->open || gGuiFrame.openPull == c)
        GuiPullClose(c);
    if (HasSearch(p))
        GuiEditRelease(&p->edit);
    else
        GuiFreeItemFont(&p->text);
    GuiFreeItemSprite(&p->sprite1Handle);
    GuiFreeItemSprite(&p->sprite2Handle);
    FreeStorage(p);
    if (p->hasSlider)
        GuiSliderRelease(&p->slider);
    if (p->hasSpin && !p->noSelection)
        GuiSpinRelease(&p->spin);
}

void GuiPullItemUpdate(Control* c)
{
    PullItem* p = static_cast<PullItem*>(c->state);
    const GuiFrameState& g = gGuiFrame;
    if (!EnsureStorage(p))
        return;
    if (HasSearch(p)) {
        EditState* e = &p->edit;
        const EditReport r = GuiEditUpdate(e);
        c->hovered |= r.hovered;
        if (r.enter) {
            Choose(c);
        } else if (r.escape && !r.clickedOff) {
            GuiPullClose(c);
        } else if (r.clickedOff) {
            // Typing ended by a click elsewhere: the open list sees the click.
        } else if (e->active && p->open) {
            const char* text = GuiEditText(e);
            if (std::strncmp(text, p->searchText, sizeof(p->searchText) - 1) != 0) {
                StrCopy(p->searchText, sizeof(p->searchText), text);
                Filter(p);
                PlaceFirstRow(p);
            }
        } else if (e->active) {
            p->searchText[0] = '\0';
            GuiEditSetText(e, "");
            OpenList(c, false);
        }
    }
    if (p->open)
        return;
    if (p->hasSpin && !p->noSelection) {
        int down = 0, up = 0;
        c->hovered |= GuiSpinUpdate(&p->spin, &down, &up);
        StepSpin(c, down, -1);
        StepSpin(c, up, 1);
    }
    const bool over = GuiClaimHover(&p->switchRect, p->switchRect) || GuiClaimHover(&p->textRect, p->textRect);
    if (over) {
        c->hovered = 1;
        if (g.mouseClick) {
            OpenList(c, HasSearch(p));
            GuiSamplePlay(p->sampleHandle);
        }
    }
}

void GuiPullItemDraw(Control* c)
{
    const PullItem* p = static_cast<const PullItem*>(c->state);
    if (!p->noSelection) {
        if (p->hasSpin)
            GuiSpinDraw(&p->spin, c->disabled);
        if (HasSearch(p)) {
            GuiEditDraw(&p->edit);
        } else {
            const Rect& t = p->textRect;
            DrwRectFilled(t.x1, t.y1, t.x2, t.y2, p->backColor);
            GuiDrawFittedText(p->text.text, p->textColor, t, &p->text);
        }
    }
    const Rect& s = p->switchRect;
    SprDrawUi(p->open ? p->sprite2Handle : p->sprite1Handle, s.x1, s.y1, s.x2, s.y2, GUI_WHITE);
    // A menu button shows its layout text on the button.
    if (p->noSelection)
        GuiDrawWidgetText(0, p->text.text, p->textColor, &p->rect, &p->text);
}

// ---- Services ------------------------------------------------------------------------------

int GuiPullAddItem(int item, const char* text)
{
    PULL_OR_RETURN(p, item);
    if (text == nullptr)
        return 1;
    const int len = static_cast<int>(std::strlen(text));
    const int size = len + 5;
    if (!GuiGrowDoubling(reinterpret_cast<void**>(&p->entryBytes), &p->bytesCapacity, p->bytesUsed + size, 1,
                         PULL_FIRST_BYTES) ||
        !GrowIndex(p, p->entryCount + 1))
        return 1;
    uint8_t* at = p->entryBytes + p->bytesUsed;
    const int32_t stored = size;
    std::memcpy(at, &stored, sizeof(stored));
    std::memcpy(at + 4, text, static_cast<size_t>(len) + 1);
    p->entryOffset[p->entryCount] = p->bytesUsed;
    p->bytesUsed += size;
    p->visible[p->visibleCount++] = p->entryCount;
    p->entryCount++;
    return 0;
}

int GuiPullSelectText(int item, const char* text)
{
    PULL_OR_RETURN(p, item);
    if (text == nullptr)
        return 1;
    for (int i = 0; i < p->entryCount; i++) {
        if (StrICmp1252(EntryText(p, i), text) == 0) {
            p->selected = i + 1;
            ShowSelection(p);
            return 0;
        }
    }
    return 1;
}

int GuiPullGetText(int item, char* text)
{
    if (text == nullptr)
        return 1;
    text[0] = '\0';
    PULL_OR_RETURN(p, item);
    // The service has no size: the caller's buffer holds any entry it added.
    if (p->selected >= 1 && p->selected <= p->entryCount) {
        const char* entry = EntryText(p, p->selected - 1);
        std::memcpy(text, entry, std::strlen(entry) + 1);
    }
    return 0;
}

int GuiPullClear(int item)
{
    PULL_OR_RETURN(p, item);
    p->bytesUsed = p->entryCount = p->visibleCount = p->selected = 0;
    // A list refilled while it is open (the replay bar refills its lists
    // every frame) keeps its scroll and its highlighted row: each is checked
    // against the entries where it is used.
    if (!p->open)
        p->hot = p->firstRow = 0;
    if (!p->noSelection)
        SetShownText(p, NO_TEXT);
    return 0;
}

int GuiPullSetSorted(int item, int flags)
{
    PULL_OR_RETURN(p, item);
    p->sorted = 1;
    p->sortFlags = flags;
    SortVisible(p);
    return 0;
}
