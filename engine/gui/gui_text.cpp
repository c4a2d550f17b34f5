// The text of the item kinds: measured and drawn with an item's text block
// in its rectangle, and fitted to that rectangle (or to the room the items
// beside it leave) where the text runs past it.
#include "engine/gui/fnt_font.h"
#include "engine/gui/gui_runtime.h"

#include <algorithm>
#include <string>

namespace {

// Below six tenths of its size a text grows hard to read: it stops
// shrinking there and is cut instead.
constexpr float FIT_SMALLEST = 0.6f;
constexpr const char* CUT_MARK = "...";

// The text as it fits in room across with the block's font and size: whole,
// or cut with "..." at its end.
std::string Fit(const char* text, float room, const TextBlock* block)
{
    std::string fitted(text);
    if (GuiMeasureWidgetText(block->fontHandle, block->fontSize, text) <= room)
        return fitted;
    while (!fitted.empty()) {
        fitted.pop_back();
        if (GuiMeasureWidgetText(block->fontHandle, block->fontSize, (fitted + CUT_MARK).c_str()) <= room)
            break;
    }
    return fitted + CUT_MARK;
}

} // namespace

float GuiMeasureWidgetText(int font, float size, const char* text)
{
    float width = 0;
    FntTextWidth(&width, font, size, text);
    return width;
}

void GuiDrawWidgetText(float dy, const char* text, UiColor colour, const Rect* rect, const TextBlock* block)
{
    float x = block->posX, y = block->posY;
    if (rect != nullptr) {
        x = block->align == TEXT_ALIGN_RIGHT    ? rect->x2 - block->posX
            : block->align == TEXT_ALIGN_CENTRE ? (rect->x1 + rect->x2) / 2.0f
                                                : rect->x1 + block->posX;
        y = rect->y1 + block->posY;
    }
    if (block->align == TEXT_ALIGN_RIGHT || block->align == TEXT_ALIGN_CENTRE) {
        const float w = GuiMeasureWidgetText(block->fontHandle, block->fontSize, text);
        x -= block->align == TEXT_ALIGN_RIGHT ? w : w / 2.0f;
    }
    FntDrawText(block->fontHandle, x, y + dy, block->fontSize, colour, text);
}

void GuiDrawFittedText(const char* text, UiColor colour, const Rect& rect, const TextBlock* block)
{
    // A centred text's x position is the middle of its item (the layouts
    // give it half the item's width), not a margin.
    const float margin = block->align == TEXT_ALIGN_CENTRE ? 0.0f : block->posX;
    const float room = rect.x2 - rect.x1 - 2.0f * margin;
    // An item with no room across shows nothing: its whole text would lie
    // over its neighbours.
    if (room <= 0)
        return;
    const float width = GuiMeasureWidgetText(block->fontHandle, block->fontSize, text);
    if (width <= room) {
        GuiDrawWidgetText(0, text, colour, &rect, block);
        return;
    }
    // Smaller about the same middle line, so that it keeps its row.
    TextBlock smaller = *block;
    smaller.fontSize = block->fontSize * std::max(room / width, FIT_SMALLEST);
    const float dy = (block->fontSize - smaller.fontSize) / 2.0f;
    GuiDrawWidgetText(dy, Fit(text, room, &smaller).c_str(), colour, &rect, &smaller);
}

Rect GuiTextRoom(const Control* text, const Rect& rect)
{
    Rect room = rect;
    const Dialog* d = GuiDialogFromHandle(text->dialogHandle);
    if (d == nullptr)
        return room;
    // An item that shares less than half its height reaches in from the row
    // above or below (a pull-down's edge over a message line): the text
    // keeps its width beside that one.
    constexpr float SLACK = 0.001f;
    const float rows = (rect.y2 - rect.y1) / 2.0f;
    for (const Control* c : d->controls) {
        if (c == nullptr || c == text || c->hidden || c->kind == WIDGET_DARKBOX)
            continue;
        if (c->kind == WIDGET_TEXT && static_cast<const TextItem*>(c->state)->text.text[0] == '\0')
            continue;
        const Rect* r = GuiWidgetRect(c);
        if (r == nullptr || std::min(r->y2, rect.y2) - std::max(r->y1, rect.y1) <= std::max(rows, SLACK))
            continue;
        if (r->x1 > rect.x1 + SLACK && r->x1 < room.x2)
            room.x2 = r->x1;
    }
    return room;
}
