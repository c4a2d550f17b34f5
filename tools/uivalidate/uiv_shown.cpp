// What the kit shows before the game writes anything: every item that
// carries a text has a key the language table holds (else the player reads
// "?????"), every list's columns fit its box beside its scroll bar, and no
// item the player clicks lies under the frame counter's top-right corner or
// on another such item of its dialog (hidden or not, one would cover the
// other whenever the game shows both).
#include "engine/gui/gui.h"
#include "engine/gui/gui_runtime.h"
#include "engine/gui/gui_state.h"
#include "tools/uivalidate/uivalidate.h"

#include <algorithm>
#include <cstdio>

namespace {
// The text key of the kinds that look one up at open; null for the others.
const char* TextKeyOf(const Control& c)
{
    switch (c.kind) {
    case WIDGET_BUTTON:
        return static_cast<const ButtonItem*>(c.state)->textId;
    case WIDGET_TAB:
        return static_cast<const TabItem*>(c.state)->textId;
    case WIDGET_CHECKBOX:
    case WIDGET_RADIO:
        return static_cast<const CheckItem*>(c.state)->textId;
    case WIDGET_TEXT:
        return static_cast<const TextItem*>(c.state)->textId;
    default:
        return nullptr;
    }
}

// Widths are written with up to six places; a sum may gather their rounding.
constexpr float kFitSlack = 0.0005f;

// Where Ctrl+F draws the frame rate: "1000" and its margins at the top right.
constexpr Rect kFpsCorner = {0.9f, 1.0f, 0.0f, 0.03f};

bool Clickable(int kind)
{
    return kind == WIDGET_BUTTON || kind == WIDGET_TAB || kind == WIDGET_SPIN || kind == WIDGET_CHECKBOX ||
           kind == WIDGET_RADIO || kind == WIDGET_PULL || kind == WIDGET_EDITBOX;
}
} // namespace

int UivCheckShown(const std::string& uidef, std::vector<UivProblem>* problems)
{
    GuiSetResourceHooks(GuiNoResources());
    if (GuiLoadUidef(uidef.c_str(), "english", nullptr) != 0) {
        problems->push_back({uidef, "", "", "the GUI cannot open the uidef"});
        GuiSetResourceHooks(nullptr);
        return 1;
    }
    char text[GUI_LOOKUP_TEXT_SIZE];
    for (const Menu* m : gUi.menus) {
        if (m == nullptr)
            continue;
        for (const Dialog* d : m->dialogs) {
            if (d == nullptr)
                continue;
            std::vector<const Control*> placed;
            for (const Control* c : d->controls) {
                if (c == nullptr || c->state == nullptr)
                    continue;
                const auto report = [&](const std::string& why) {
                    problems->push_back({m->fileName, d->name, c->name, why});
                };
                if (const char* key = TextKeyOf(*c)) {
                    if (key[0] == '\0')
                        report("no textid: the item shows \"?????\"");
                    else if (GuiTextLookup(text, key) != 0)
                        report(std::string("textid \"") + key + "\" is not in english.str: the item shows \"?????\"");
                }
                const Rect* r = GuiWidgetRect(c);
                if (Clickable(c->kind) && r != nullptr && r->x2 > kFpsCorner.x1 && r->y1 < kFpsCorner.y2)
                    report("lies under the frame counter at the top right");
                if (Clickable(c->kind) && r != nullptr) {
                    for (const Control* o : placed) {
                        const Rect* q = GuiWidgetRect(o);
                        if (std::min(r->x2, q->x2) - std::max(r->x1, q->x1) > kFitSlack &&
                            std::min(r->y2, q->y2) - std::max(r->y1, q->y1) > kFitSlack)
                            report(std::string("shares its place with ") + o->name);
                    }
                    placed.push_back(c);
                }
                if (c->kind == WIDGET_LIST) {
                    const ListItem* l = static_cast<const ListItem*>(c->state);
                    float sum = 0;
                    for (int i = 0; i < l->list.numColumns && i < GUI_MAX_COLUMNS; ++i)
                        sum += l->list.columnSize[i];
                    const float room = l->list.area.x2 - l->list.area.x1 - (l->hasSlider ? l->sliderWidth : 0.0f);
                    if (sum > room + kFitSlack) {
                        char why[160];
                        std::snprintf(why, sizeof why, "columns %.4f wide in a box of %.4f: the last ones run out",
                                      static_cast<double>(sum), static_cast<double>(room));
                        report(why);
                    }
                }
            }
        }
    }
    GuiShutdown();
    GuiSetResourceHooks(nullptr);
    return 0;
}
