// The item blocks of the twelve kinds and the blocks they share (text, face,
// spin, slider, edit and list), each filling its per-kind record. Which
// failed reads end an item, and which items end their dialog when they fail,
// is part of the format that layouts rely on.
#include "engine/gui/gui_layout_read.h"

#include "engine/gui/gui.h"

#include <cstring>

namespace {

// ---- Shared blocks ------------------------------------------------------------

int GuiParseTextBlock(GuiReader* r, TextBlock* t)
{
    std::memset(t, 0, sizeof(*t));
    return GuiReadBlock(r, [&](const char* key) {
        if (GuiIsKey(key, "pos")) {
            GuiReadFloat(r, &t->posX);
            GuiReadFloat(r, &t->posY);
        } else if (GuiIsKey(key, "font")) {
            GuiReadKey(r, t->font);
        } else if (GuiIsKey(key, "fontsize")) {
            GuiReadFloat(r, &t->fontSize);
        } else if (GuiIsKey(key, "align")) {
            char word[GUI_TOKEN_SIZE];
            int ended = 0;
            if (GuiReadValue(r, word, &ended) == 0) {
                if (GuiIsKey(word, "left"))
                    t->align = TEXT_ALIGN_LEFT;
                else if (GuiIsKey(word, "center"))
                    t->align = TEXT_ALIGN_CENTRE;
                else if (GuiIsKey(word, "right"))
                    t->align = TEXT_ALIGN_RIGHT;
            }
        }
        return 0;
    });
}

int GuiParseButtonFace(GuiReader* r, ButtonFace* f)
{
    std::memset(f, 0, sizeof(*f));
    return GuiReadBlock(r, [&](const char* key) {
        if (GuiIsKey(key, "rect"))
            return GuiParseRect(r, &f->rect);
        if (GuiIsKey(key, "sprite1"))
            GuiReadKey(r, f->sprite1);
        else if (GuiIsKey(key, "sprite2"))
            GuiReadKey(r, f->sprite2);
        else if (GuiIsKey(key, "sprite3"))
            GuiReadKey(r, f->sprite3);
        else if (GuiIsKey(key, "sample1"))
            GuiReadKey(r, f->sample1);
        else if (GuiIsKey(key, "sample2"))
            GuiReadKey(r, f->sample2);
        return 0;
    });
}

// No "{" of its own: it is skipped as a token that is no key. The record
// keeps what its owner holds.
int GuiParseSpinBlock(GuiReader* r, SpinBlock* s)
{
    return GuiReadKeys(r, [&](const char* key) {
        if (GuiIsKey(key, "buttonssize"))
            GuiReadFloat(r, &s->buttonsSize);
        else if (GuiIsKey(key, "type"))
            GuiReadInt(r, &s->type);
        else if (GuiIsKey(key, "button1"))
            return GuiParseButtonFace(r, &s->button1);
        else if (GuiIsKey(key, "button2"))
            return GuiParseButtonFace(r, &s->button2);
        return 0;
    });
}

int GuiParseSliderBlock(GuiReader* r, SliderState* s)
{
    std::memset(s, 0, sizeof(*s));
    int faces = 0;
    const int result = GuiReadBlock(r, [&](const char* key) {
        if (GuiIsKey(key, "rect"))
            return GuiParseRect(r, &s->rect);
        if (GuiIsKey(key, "size"))
            GuiReadFloat(r, &s->thumbSize);
        else if (GuiIsKey(key, "sprite1"))
            GuiReadKey(r, s->sprite1);
        else if (GuiIsKey(key, "sprite2"))
            GuiReadKey(r, s->sprite2);
        else if (GuiIsKey(key, "buttonssize"))
            GuiReadFloat(r, &s->buttonsSize);
        else if (GuiIsKey(key, "button0"))
            faces += GuiParseButtonFace(r, &s->button0) == 0;
        else if (GuiIsKey(key, "button1"))
            faces += GuiParseButtonFace(r, &s->button1) == 0;
        else if (GuiIsKey(key, "sample"))
            GuiReadKey(r, s->sample);
        return 0;
    });
    s->hasButtons = faces >= 2 ? 1 : 0;
    return result;
}

int GuiParseEditBlock(GuiReader* r, EditState* e)
{
    std::memset(e, 0, sizeof(*e));
    return GuiReadBlock(r, [&](const char* key) {
        if (GuiIsKey(key, "password"))
            GuiReadInt(r, &e->password);
        else if (GuiIsKey(key, "readonly"))
            GuiReadInt(r, &e->readonly);
        else if (GuiIsKey(key, "multiline"))
            GuiReadInt(r, &e->multiline);
        else if (GuiIsKey(key, "text"))
            GuiParseTextBlock(r, &e->style);
        else if (GuiIsKey(key, "color1"))
            return GuiParseColor(r, &e->color1);
        else if (GuiIsKey(key, "color2"))
            return GuiParseColor(r, &e->color2);
        else if (GuiIsKey(key, "backcolor"))
            return GuiParseColor(r, &e->backColor);
        else if (GuiIsKey(key, "spacing"))
            GuiReadFloat(r, &e->spacing);
        return 0;
    });
}

int GuiParseListBlock(GuiReader* r, ListState* l)
{
    std::memset(l, 0, sizeof(*l));
    return GuiReadBlock(r, [&](const char* key) {
        int column = -1;
        if (GuiIsKey(key, "rect"))
            return GuiParseRect(r, &l->area);
        if (GuiIsKey(key, "spacing")) {
            GuiReadFloat(r, &l->spacing);
        } else if (GuiIsKey(key, "numcolumns")) {
            GuiReadInt(r, &l->numColumns);
            if (l->numColumns < 0 || l->numColumns > GUI_MAX_COLUMNS) {
                GuiLog("%s: numcolumns %d is outside 0..%d", r->path, l->numColumns, GUI_MAX_COLUMNS);
                l->numColumns = l->numColumns < 0 ? 0 : GUI_MAX_COLUMNS;
            }
        } else if ((column = GuiIndexedKey(key, "columnsize")) >= 0) {
            GuiReadFloat(r, &l->columnSize[column]);
        } else if ((column = GuiIndexedKey(key, "columntype")) >= 0) {
            GuiReadInt(r, &l->columnType[column]);
        } else if (GuiIsKey(key, "selectable")) {
            GuiReadInt(r, &l->selectable);
        } else if (GuiIsKey(key, "text")) {
            GuiParseTextBlock(r, &l->cellText);
        } else if (GuiIsKey(key, "color1")) {
            GuiParseColor(r, &l->color1);
        } else if (GuiIsKey(key, "color2")) {
            GuiParseColor(r, &l->color2);
        } else if (GuiIsKey(key, "color3")) {
            GuiParseColor(r, &l->color3);
        } else if (GuiIsKey(key, "backcolor")) {
            GuiParseColor(r, &l->backColor);
        } else if (GuiIsKey(key, "autosizeback")) {
            GuiReadInt(r, &l->autoSizeBack);
        } else if (GuiIsKey(key, "sortbar")) {
            GuiReadInt(r, &l->sortBar);
        } else if ((column = GuiIndexedKey(key, "columntextid")) >= 0) {
            if (l->columnTextIds == nullptr) {
                const int size = GUI_MAX_COLUMNS * GUI_KEY_SIZE;
                l->columnTextIds = static_cast<char(*)[GUI_KEY_SIZE]>(GuiAllocZeroed(size));
            }
            char scratch[GUI_KEY_SIZE];
            GuiReadKey(r, l->columnTextIds != nullptr ? l->columnTextIds[column] : scratch);
        } else if (GuiIsKey(key, "sortbarheight")) {
            GuiReadFloat(r, &l->sortBarHeight);
        } else if (GuiIsKey(key, "sortbartext")) {
            GuiParseTextBlock(r, &l->sortBarText);
        } else if (GuiIsKey(key, "sortbartextcolor")) {
            GuiParseColor(r, &l->sortBarTextColor);
        } else if (GuiIsKey(key, "sortbartextcolor2")) {
            GuiParseColor(r, &l->sortBarTextColor2);
        } else if (GuiIsKey(key, "sortbartextcolor3")) {
            GuiParseColor(r, &l->sortBarTextColor3);
        } else if (GuiIsKey(key, "sortbackcolor")) {
            GuiParseColor(r, &l->sortBackColor);
        } else if (GuiIsKey(key, "sort")) {
            GuiReadInt(r, &l->sort);
        } else if (GuiIsKey(key, "sortsprite1")) {
            GuiReadKey(r, l->sortSprite1);
        } else if (GuiIsKey(key, "sortsprite2")) {
            GuiReadKey(r, l->sortSprite2);
        }
        return 0;
    });
}

// ---- Item readers -----------------------------------------------------------------

// "{", then the kind and its zero-filled record; keys until "}" with "name"
// and "tooltip" for every kind and "guide" where withGuide. onKey returns 1
// for the failing reads that end the item.
template <class T, class F> int ReadItem(GuiReader* r, Control* c, int kind, bool withGuide, F&& onKey)
{
    if (GuiOpenBlock(r))
        return 1;
    T* state = static_cast<T*>(GuiAllocZeroed(sizeof(T)));
    if (state == nullptr)
        return 1;
    c->kind = kind;
    c->state = state;
    return GuiReadKeys(r, [&](const char* key) {
        if (GuiIsKey(key, "name"))
            GuiReadName(r, c->name, sizeof(c->name));
        else if (GuiIsKey(key, "tooltip"))
            GuiReadKey(r, c->tooltip);
        else if (withGuide && GuiIsKey(key, "guide"))
            GuiReadKey(r, c->guide);
        else
            return onKey(state, key);
        return 0;
    });
}

int GuiParseButton(GuiReader* r, Control* c)
{
    return ReadItem<ButtonItem>(r, c, WIDGET_BUTTON, true, [&](ButtonItem* b, const char* key) {
        if (GuiIsKey(key, "button"))
            return GuiParseButtonFace(r, &b->face);
        if (GuiIsKey(key, "text"))
            GuiParseTextBlock(r, &b->text);
        else if (GuiIsKey(key, "textid"))
            GuiReadKey(r, b->textId);
        else if (GuiIsKey(key, "color1"))
            GuiParseColor(r, &b->color1);
        else if (GuiIsKey(key, "color2"))
            GuiParseColor(r, &b->color2);
        else if (GuiIsKey(key, "color3"))
            GuiParseColor(r, &b->color3);
        return 0;
    });
}

int GuiParseTab(GuiReader* r, Control* c)
{
    return ReadItem<TabItem>(r, c, WIDGET_TAB, true, [&](TabItem* t, const char* key) {
        if (GuiIsKey(key, "group"))
            GuiReadInt(r, &t->group);
        else if (GuiIsKey(key, "rect"))
            GuiParseRect(r, &t->rect);
        else if (GuiIsKey(key, "sprite1"))
            GuiReadKey(r, t->sprite1);
        else if (GuiIsKey(key, "sprite2"))
            GuiReadKey(r, t->sprite2);
        else if (GuiIsKey(key, "sample1"))
            GuiReadKey(r, t->sample1);
        else if (GuiIsKey(key, "sample2"))
            GuiReadKey(r, t->sample2);
        else if (GuiIsKey(key, "textid"))
            GuiReadKey(r, t->textId);
        else if (GuiIsKey(key, "text"))
            GuiParseTextBlock(r, &t->text);
        else if (GuiIsKey(key, "color1"))
            GuiParseColor(r, &t->color1);
        else if (GuiIsKey(key, "color2"))
            GuiParseColor(r, &t->color2);
        return 0;
    });
}

int GuiParseSpin(GuiReader* r, Control* c)
{
    return ReadItem<SpinItem>(r, c, WIDGET_SPIN, false, [&](SpinItem* s, const char* key) {
        if (GuiIsKey(key, "rect"))
            return GuiParseRect(r, &s->rect);
        if (GuiIsKey(key, "spin"))
            return GuiParseSpinBlock(r, &s->spin);
        if (GuiIsKey(key, "text"))
            GuiParseTextBlock(r, &s->text);
        else if (GuiIsKey(key, "color"))
            GuiParseColor(r, &s->color);
        return 0;
    });
}

int GuiParseSlider(GuiReader* r, Control* c)
{
    return ReadItem<SliderItem>(r, c, WIDGET_SLIDER, false, [&](SliderItem* s, const char* key) {
        if (GuiIsKey(key, "slider"))
            GuiParseSliderBlock(r, &s->slider);
        else if (GuiIsKey(key, "readonly"))
            GuiReadInt(r, &s->readonly);
        return 0;
    });
}

// Checkboxes and radios; group only for radios, the guide only for
// checkboxes.
int ParseCheck(GuiReader* r, Control* c, int kind)
{
    const bool radio = kind == WIDGET_RADIO;
    return ReadItem<CheckItem>(r, c, kind, !radio, [&](CheckItem* t, const char* key) {
        if (GuiIsKey(key, "rect"))
            GuiParseRect(r, &t->rect);
        else if (GuiIsKey(key, "spriteposx"))
            GuiReadFloat(r, &t->spritePosX);
        else if (GuiIsKey(key, "spriteposy"))
            GuiReadFloat(r, &t->spritePosY);
        else if (GuiIsKey(key, "spritesizex"))
            GuiReadFloat(r, &t->spriteSizeX);
        else if (GuiIsKey(key, "spritesizey"))
            GuiReadFloat(r, &t->spriteSizeY);
        else if (GuiIsKey(key, "sprite1"))
            GuiReadKey(r, t->sprite1);
        else if (GuiIsKey(key, "sprite2"))
            GuiReadKey(r, t->sprite2);
        else if (GuiIsKey(key, "sample1"))
            GuiReadKey(r, t->sample1);
        else if (GuiIsKey(key, "sample2"))
            GuiReadKey(r, t->sample2);
        else if (GuiIsKey(key, "textid"))
            GuiReadKey(r, t->textId);
        else if (GuiIsKey(key, "text"))
            GuiParseTextBlock(r, &t->text);
        else if (GuiIsKey(key, "color"))
            GuiParseColor(r, &t->color);
        else if (radio && GuiIsKey(key, "group"))
            GuiReadInt(r, &t->group);
        return 0;
    });
}

int GuiParseCheckbox(GuiReader* r, Control* c)
{
    return ParseCheck(r, c, WIDGET_CHECKBOX);
}

int GuiParseRadio(GuiReader* r, Control* c)
{
    return ParseCheck(r, c, WIDGET_RADIO);
}

// The vertical scroll bar of edit boxes, lists and pull-downs.
void ReadScrollBar(GuiReader* r, SliderState* slider, int* hasSlider)
{
    GuiParseSliderBlock(r, slider);
    *hasSlider = 1;
    slider->vertical = 1;
}

int GuiParseEditbox(GuiReader* r, Control* c)
{
    return ReadItem<EditboxItem>(r, c, WIDGET_EDITBOX, false, [&](EditboxItem* e, const char* key) {
        if (GuiIsKey(key, "rect"))
            return GuiParseRect(r, &e->rect);
        if (GuiIsKey(key, "editbox"))
            return GuiParseEditBlock(r, &e->edit);
        if (GuiIsKey(key, "slider"))
            ReadScrollBar(r, &e->slider, &e->hasSlider);
        else if (GuiIsKey(key, "sliderwidth"))
            GuiReadFloat(r, &e->sliderWidth);
        return 0;
    });
}

int GuiParseList(GuiReader* r, Control* c)
{
    return ReadItem<ListItem>(r, c, WIDGET_LIST, false, [&](ListItem* l, const char* key) {
        if (GuiIsKey(key, "list"))
            GuiParseListBlock(r, &l->list);
        else if (GuiIsKey(key, "slider"))
            ReadScrollBar(r, &l->slider, &l->hasSlider);
        else if (GuiIsKey(key, "sliderwidth"))
            GuiReadFloat(r, &l->sliderWidth);
        return 0;
    });
}

int GuiParsePull(GuiReader* r, Control* c)
{
    return ReadItem<PullItem>(r, c, WIDGET_PULL, false, [&](PullItem* p, const char* key) {
        if (GuiIsKey(key, "rect"))
            return GuiParseRect(r, &p->rect);
        if (GuiIsKey(key, "noselection"))
            GuiReadInt(r, &p->noSelection);
        else if (GuiIsKey(key, "search"))
            GuiReadInt(r, &p->search);
        else if (GuiIsKey(key, "pullwidth"))
            GuiReadFloat(r, &p->pullWidth);
        else if (GuiIsKey(key, "text"))
            GuiParseTextBlock(r, &p->text);
        else if (GuiIsKey(key, "editbox"))
            GuiParseEditBlock(r, &p->edit);
        else if (GuiIsKey(key, "textcolor"))
            GuiParseColor(r, &p->textColor);
        else if (GuiIsKey(key, "backcolor"))
            GuiParseColor(r, &p->backColor);
        else if (GuiIsKey(key, "spacing"))
            GuiReadFloat(r, &p->spacing);
        else if (GuiIsKey(key, "visiblerows"))
            GuiReadInt(r, &p->visibleRows);
        else if (GuiIsKey(key, "pullbackcolor"))
            GuiParseColor(r, &p->pullBackColor);
        else if (GuiIsKey(key, "pulltextcolor1"))
            GuiParseColor(r, &p->pullTextColor1);
        else if (GuiIsKey(key, "pulltextcolor2"))
            GuiParseColor(r, &p->pullTextColor2);
        else if (GuiIsKey(key, "switchsize"))
            GuiReadFloat(r, &p->switchSize);
        else if (GuiIsKey(key, "sprite1"))
            GuiReadKey(r, p->sprite1);
        else if (GuiIsKey(key, "sprite2"))
            GuiReadKey(r, p->sprite2);
        else if (GuiIsKey(key, "sample"))
            GuiReadKey(r, p->sample);
        else if (GuiIsKey(key, "slider"))
            ReadScrollBar(r, &p->slider, &p->hasSlider);
        else if (GuiIsKey(key, "sliderwidth"))
            GuiReadFloat(r, &p->sliderWidth);
        else if (GuiIsKey(key, "spin")) {
            GuiParseSpinBlock(r, &p->spin);
            p->hasSpin = 1;
        }
        return 0;
    });
}

int GuiParseText(GuiReader* r, Control* c)
{
    return ReadItem<TextItem>(r, c, WIDGET_TEXT, false, [&](TextItem* t, const char* key) {
        if (GuiIsKey(key, "rect"))
            return GuiParseRect(r, &t->rect);
        if (GuiIsKey(key, "text"))
            return GuiParseTextBlock(r, &t->text);
        if (GuiIsKey(key, "color"))
            return GuiParseColor(r, &t->color);
        if (GuiIsKey(key, "backcolor"))
            return GuiParseColor(r, &t->backColor);
        if (GuiIsKey(key, "textid"))
            GuiReadKey(r, t->textId);
        return 0;
    });
}

int GuiParseBitmap(GuiReader* r, Control* c)
{
    return ReadItem<BitmapItem>(r, c, WIDGET_BITMAP, true, [&](BitmapItem* b, const char* key) {
        if (GuiIsKey(key, "rect"))
            return GuiParseRect(r, &b->rect);
        if (GuiIsKey(key, "sprite"))
            GuiReadKey(r, b->sprite);
        return 0;
    });
}

int GuiParseDarkbox(GuiReader* r, Control* c)
{
    return ReadItem<DarkboxItem>(r, c, WIDGET_DARKBOX, false, [&](DarkboxItem* d, const char* key) {
        if (GuiIsKey(key, "rect"))
            return GuiParseRect(r, &d->rect);
        if (GuiIsKey(key, "color"))
            return GuiParseColor(r, &d->color);
        return 0;
    });
}

struct ItemReader {
    const char* key;
    GuiItemParser read;
    bool endsDialog; // a failed read ends the dialog block
};

constexpr ItemReader kItemReaders[] = {
    {"item_button", GuiParseButton, true},      {"item_tab", GuiParseTab, false},
    {"item_spin", GuiParseSpin, true},          {"item_slider", GuiParseSlider, false},
    {"item_checkbox", GuiParseCheckbox, false}, {"item_radio", GuiParseRadio, false},
    {"item_editbox", GuiParseEditbox, false},   {"item_list", GuiParseList, false},
    {"item_pull", GuiParsePull, false},         {"item_text", GuiParseText, true},
    {"item_bitmap", GuiParseBitmap, true},      {"item_darkbox", GuiParseDarkbox, true},
};

} // namespace

GuiItemParser GuiFindItemParser(const char* key, bool* endsDialog)
{
    *endsDialog = false;
    for (const ItemReader& item : kItemReaders) {
        if (GuiIsKey(key, item.key)) {
            *endsDialog = item.endsDialog;
            return item.read;
        }
    }
    return nullptr;
}
