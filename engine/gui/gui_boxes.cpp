// The boxes the dialog runtime lays over the dialogs: the tooltip of the
// hovered item and the guide of the focus item, placed where they cover no
// other item the pointer works, and the frame that sets a modal dialog apart
// from the page under it.
#include "engine/gui/fnt_font.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_runtime.h"
#include "engine/gui/spr_sprite.h"

#include <algorithm>

namespace {

// The modal frame: a light line about the dialog and a soft shadow.
constexpr UiColor MODAL_LINE = 0xffa0a0a0;
constexpr UiColor MODAL_SHADOW = 0x90000000;
constexpr UiColor MODAL_DIM = 0x8c000000;

struct TextBox {
    char text[GUI_LOOKUP_TEXT_SIZE];
    int lines;
    float widest;
};

// Calls line(k, text) for each line of text ("/r" ends a line; an empty
// last piece is no line); the count.
template <class F> int ForEachLine(const char* text, F&& line)
{
    char piece[GUI_LOOKUP_TEXT_SIZE];
    int k = 0, n = 0;
    for (const char* p = text;; p++) {
        const bool end = *p == '\0';
        if (end || (p[0] == '/' && p[1] == 'r')) {
            piece[n] = '\0';
            if (!(end && n == 0))
                line(k++, piece);
            if (end)
                return k;
            p++;
            n = 0;
            continue;
        }
        if (n < GUI_LOOKUP_TEXT_SIZE - 1)
            piece[n++] = *p;
    }
}

// The key's text measured in the style; false when the key is missing.
bool MeasureBox(TextBox* box, const char* key, const GuiTextStyle& style)
{
    box->lines = 0;
    box->widest = 0;
    if (key[0] == '\0' || GuiTextLookup(box->text, key) != 0)
        return false;
    box->lines = ForEachLine(box->text, [&](int, const char* line) {
        const float w = GuiMeasureWidgetText(style.fontHandle, style.fontSize, line);
        if (w > box->widest)
            box->widest = w;
    });
    return box->lines > 0;
}

void DrawBoxText(const TextBox& box, const GuiTextStyle& style, float x, float y)
{
    ForEachLine(box.text, [&](int k, const char* line) {
        FntDrawText(style.fontHandle, x, y + static_cast<float>(k) * (style.fontSize + 0.01f), style.fontSize,
                    style.fontColor, line);
    });
}

struct GuideBox {
    TextBox text;
    Rect anchor;
    Rect box;
    bool below;
    bool aside; // on the item's row, past its edge
};

// The arrow between the box and its item: under or over the item's centre,
// or in the gap past its edge, level with its centre line, when aside.
Rect GuideArrow(const GuideBox& g)
{
    const float cx = (g.anchor.x1 + g.anchor.x2) / 2.0f;
    Rect a;
    if (g.aside) {
        const float cy = (g.anchor.y1 + g.anchor.y2) / 2.0f;
        a.x1 = cx < 0.5f ? g.anchor.x2 : g.anchor.x1 - 0.02f;
        a.y1 = cy - 0.01f;
    } else {
        a.x1 = cx < 0.5f ? cx : cx - 0.02f;
        a.y1 = g.below ? g.anchor.y2 + 0.005f : g.anchor.y1 - 0.025f;
    }
    a.x2 = a.x1 + 0.02f;
    a.y2 = a.y1 + 0.02f;
    return a;
}

// What the guide takes of the screen: its box and its arrow.
Rect GuideReach(const GuideBox& g)
{
    const Rect a = GuideArrow(g);
    return Rect{std::min(g.box.x1, a.x1), std::max(g.box.x2, a.x2), std::min(g.box.y1, a.y1), std::max(g.box.y2, a.y2)};
}

bool TakesThePointer(const Control* c)
{
    return c->kind != WIDGET_TEXT && c->kind != WIDGET_BITMAP && c->kind != WIDGET_DARKBOX;
}

// True when r lies over an item that the pointer works, other than the focus
// item, of a dialog on screen.
bool CoversAnItem(const Rect& r, const Control* focus)
{
    for (int i = 0; i < gUi.visibleCount; i++) {
        const Dialog* d = gUi.visible[i].active ? GuiDialogFromHandle(gUi.visible[i].handle) : nullptr;
        if (d == nullptr)
            continue;
        for (const Control* c : d->controls) {
            const Rect* b = c != nullptr && c != focus && !c->hidden && TakesThePointer(c) ? GuiWidgetRect(c) : nullptr;
            if (b != nullptr && b->x1 < r.x2 && r.x1 < b->x2 && b->y1 < r.y2 && r.y1 < b->y2)
                return true;
        }
    }
    return false;
}

// The guide box of the focus item; false when it has none.
bool LayGuide(GuideBox* g)
{
    const Control* c = gGuiFrame.focusItem;
    const Rect* anchor = c != nullptr ? GuiWidgetGuideAnchor(c) : nullptr;
    if (anchor == nullptr || !MeasureBox(&g->text, c->guide, gUi.guide))
        return false;
    const float aspect = gUi.defAspect;
    const int n = g->text.lines;
    const float width = g->text.widest + 0.018f;
    const float height =
        static_cast<float>(n - 1) * 0.01f + static_cast<float>(n) * gUi.guide.fontSize + 2.0f * 0.009f * aspect;
    g->anchor = *anchor;
    const float cx = (anchor->x1 + anchor->x2) / 2.0f;
    const float cy = (anchor->y1 + anchor->y2) / 2.0f;
    g->box.x1 = cx < 0.5f ? cx : cx - width;
    g->box.x2 = g->box.x1 + width;
    g->below = cy < 0.5f;
    g->box.y1 = g->below ? anchor->y2 + 0.02f + 0.005f : anchor->y1 - 0.005f - 0.02f - height;
    g->box.y2 = g->box.y1 + height;
    g->aside = false;
    // The box shields what lies under it: hung from the middle of a button
    // in a column (the main menu's first-run guides) it hid the next button
    // and took its clicks. It then stands on its item's row, past the
    // item's edge with the arrow between them, when nothing lies there: level
    // with the next button it read as that button's label.
    if (CoversAnItem(GuideReach(*g), c)) {
        GuideBox side = *g;
        side.aside = true;
        side.box.x1 = cx < 0.5f ? anchor->x2 + 0.02f : anchor->x1 - 0.02f - width;
        side.box.x2 = side.box.x1 + width;
        side.box.y1 = cy - height / 2.0f;
        side.box.y2 = side.box.y1 + height;
        const Rect reach = GuideReach(side);
        if (reach.x1 >= 0.0f && reach.x2 <= 1.0f && reach.y1 >= 0.0f && reach.y2 <= 1.0f && !CoversAnItem(reach, c))
            *g = side;
    }
    return true;
}

bool FocusTakesInput()
{
    const Control* c = gGuiFrame.focusItem;
    const Dialog* d = c != nullptr ? GuiDialogFromHandle(c->dialogHandle) : nullptr;
    return d != nullptr && !d->inputSuspended;
}

} // namespace

void GuiGuideClickTest()
{
    GuideBox g;
    if (!FocusTakesInput() || !LayGuide(&g))
        return;
    if (GuiClaimHover(&gGuiFrame.focusItem, g.box) && gGuiFrame.mouseClick) {
        Control* c = gGuiFrame.focusItem;
        Dialog* d = GuiDialogFromHandle(c->dialogHandle);
        if (d->callback != nullptr)
            d->callback(c->dialogHandle, GUI_MSG_GUIDE_CLICK, 0, c->name);
    }
}

void GuiDrawGuide()
{
    GuideBox g;
    if (!FocusTakesInput() || !LayGuide(&g))
        return;
    const float cx = (g.anchor.x1 + g.anchor.x2) / 2.0f;
    const float cy = (g.anchor.y1 + g.anchor.y2) / 2.0f;
    const int arrow = (cy < 0.5f ? 0 : 2) + (cx < 0.5f ? 0 : 1);
    const Rect a = GuideArrow(g);
    SprDrawUi(gUi.guide.arrowSprites[arrow], a.x1, a.y1, a.x2, a.y2, GUI_WHITE);
    DrwRectFilled(g.box.x1, g.box.y1, g.box.x2, g.box.y2, gUi.guide.backColor);
    DrwRectOutline(g.box.x1, g.box.y1, g.box.x2, g.box.y2, gUi.guide.borderColor);
    DrawBoxText(g.text, gUi.guide, g.box.x1 + 0.009f, g.box.y1 + 0.009f * gUi.defAspect);
}

void GuiDrawTooltip()
{
    const GuiFrameState& f = gGuiFrame;
    TextBox box;
    if (!f.tooltipVisible || f.tooltipLastItem == nullptr || !MeasureBox(&box, f.tooltipLastItem->tooltip, gUi.tooltip))
        return;
    const float aspect = gUi.defAspect;
    const int n = box.lines;
    const float width = box.widest + 0.01f;
    const float height =
        static_cast<float>(n - 1) * 0.01f + static_cast<float>(n) * gUi.tooltip.fontSize + 2.0f * 0.005f * aspect;
    float left = f.tooltipX;
    if (left + width > 0.994f)
        left = 0.994f - width;
    float top = f.tooltipY + 0.04f + 0.005f;
    if (top + height > 1.0f - 0.006f * aspect)
        top = f.tooltipY - 0.005f - height;
    DrwRectFilled(left, top, left + width, top + height, gUi.tooltip.backColor);
    DrwRectOutline(left, top, left + width, top + height, gUi.tooltip.borderColor);
    DrawBoxText(box, gUi.tooltip, left + 0.005f, top + 0.005f * aspect);
}

int GuiGetGuideRect(Rect* r)
{
    *r = Rect{};
    GuideBox g;
    if (!FocusTakesInput() || !LayGuide(&g))
        return 1;
    *r = GuideReach(g);
    return 0;
}

void GuiDrawModalFrame(const Dialog* d, bool overPage)
{
    // The page under a modal dialog takes no input: dimmed, it reads as
    // standing behind the dialog, and its items that the dialog's edges cut
    // read as covered rather than cut. The whole target, the letter-box bars
    // included.
    if (overPage)
        DrwQuadRaw(0.0f, 0.0f, 1.0f, 1.0f, MODAL_DIM);
    // The union of the shown items: a dialog drawn in its page's colours
    // would otherwise seem to cut the page's labels at its edges.
    Rect r{1.0f, 0.0f, 1.0f, 0.0f};
    for (const Control* c : d->controls) {
        const Rect* q = c != nullptr && !c->hidden ? GuiWidgetRect(c) : nullptr;
        if (q == nullptr || !(q->x1 < q->x2 && q->y1 < q->y2))
            continue;
        r = {std::min(r.x1, q->x1), std::max(r.x2, q->x2), std::min(r.y1, q->y1), std::max(r.y2, q->y2)};
    }
    if (!(r.x1 < r.x2 && r.y1 < r.y2))
        return;
    // A line of two pixels of a 720-line screen, and a shadow below and to
    // the right.
    const float ty = 0.003f, tx = gUi.defAspect > 0 ? ty / gUi.defAspect : ty;
    const float sy = 0.009f, sx = gUi.defAspect > 0 ? sy / gUi.defAspect : sy;
    const Rect f{r.x1 - tx, r.x2 + tx, r.y1 - ty, r.y2 + ty};
    DrwRectFilled(f.x2, f.y1 + sy, f.x2 + sx, f.y2 + sy, MODAL_SHADOW);
    DrwRectFilled(f.x1 + sx, f.y2, f.x2, f.y2 + sy, MODAL_SHADOW);
    DrwRectFilled(f.x1, f.y1, f.x2, r.y1, MODAL_LINE);
    DrwRectFilled(f.x1, r.y2, f.x2, f.y2, MODAL_LINE);
    DrwRectFilled(f.x1, r.y1, r.x1, r.y2, MODAL_LINE);
    DrwRectFilled(r.x2, r.y1, f.x2, r.y2, MODAL_LINE);
}
