// The layout reader: the uidef (aspect, pointer, tooltip and guide styles,
// sound attenuation, the menu files) and the menu files with their dialog
// and item blocks, read token by token into the GUI's records.
//
// Layouts rely on the reader's old habits, which stay: a token that is no key
// of its block is skipped by itself (so an unknown key's value is read as a
// key in turn), colours are written alpha blue green red with negatives
// taken as 255, "rect" is written x1 y1 x2 y2 and stored x1 x2 y1 y2, a
// failed block read ends an item, a dialog or the file as each reader says,
// the file counts as ended as soon as the token just read is followed by
// nothing (so a "}" as the file's last byte is never seen), and the spin
// block has no "{" of its own.
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/gui/gui.h"

#include <cstdint>
#include <cstring>

namespace {

struct Reader {
    int file;
    const char* path;
};

bool Is(const char* token, const char* key)
{
    return StrICmp1252(token, key) == 0;
}

// Next token into tok (GUI_TOKEN_SIZE bytes): a longer one is cut to 111
// characters and its rest skipped. 1 when the file has ended: nothing is
// left after the token (or there was no token).
int ReadToken(Reader* r, char* tok)
{
    char buf[GUI_TOKEN_SIZE + 1];
    buf[0] = '\0';
    VfsReadToken(r->file, buf, sizeof(buf));
    if (std::strlen(buf) > GUI_TOKEN_SIZE - 1) {
        buf[GUI_TOKEN_SIZE - 1] = '\0';
        GuiLog("%s: a token longer than %d characters was cut: %.40s...", r->path, GUI_TOKEN_SIZE - 1, buf);
    }
    std::memcpy(tok, buf, GUI_TOKEN_SIZE);
    return VfsEof(r->file) ? 1 : 0;
}

// A value token: 1 when no token was left, else 0 with tok; *ended tells
// whether the file ended after it.
int ReadValue(Reader* r, char* tok, int* ended)
{
    *ended = ReadToken(r, tok);
    return tok[0] == '\0' ? 1 : 0;
}

// Sign and decimal digits up to the first other byte, clamped to the int
// range; a token that does not begin with a number gives 0.
int ParseInt(const char* tok)
{
    const char* p = tok;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (v <= INT32_MAX)
            v = v * 10 + (*p - '0');
    if (negative)
        v = -v;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v);
}

// n value tokens into toks; 0 when all were read, else 1 (the file ended
// before or just after the last of them).
int ReadValues(Reader* r, char (*toks)[GUI_TOKEN_SIZE], int n, int* count)
{
    *count = 0;
    for (int i = 0; i < n; i++) {
        int ended = 0;
        if (ReadValue(r, toks[i], &ended))
            return 1;
        ++*count;
        if (ended)
            return 1;
    }
    return 0;
}

int ReadInt(Reader* r, int* out)
{
    char tok[1][GUI_TOKEN_SIZE];
    int count = 0;
    const int result = ReadValues(r, tok, 1, &count);
    if (count == 1)
        *out = ParseInt(tok[0]);
    return result;
}

int ReadFloat(Reader* r, float* out)
{
    char tok[1][GUI_TOKEN_SIZE];
    int count = 0;
    const int result = ReadValues(r, tok, 1, &count);
    if (count == 1)
        *out = StrToFloatC(tok[0]);
    return result;
}

// A name into a field of size bytes; one that does not fit leaves the field
// empty, so that it never names another file or item.
int ReadName(Reader* r, char* field, int size)
{
    char tok[GUI_TOKEN_SIZE];
    int ended = 0;
    if (ReadValue(r, tok, &ended))
        return 1;
    if (static_cast<int>(std::strlen(tok)) >= size) {
        GuiLog("%s: \"%.40s...\" is longer than %d characters and is left out", r->path, tok, size - 1);
        field[0] = '\0';
    } else {
        StrCopy(field, size, tok);
    }
    return ended;
}

int ReadKey(Reader* r, char* field)
{
    return ReadName(r, field, GUI_KEY_SIZE);
}

// Each component as an unsigned value limited to 255, so -1 gives 255.
uint32_t GuiClampByte(int v)
{
    const uint32_t u = static_cast<uint32_t>(v);
    return u > 255 ? 255 : u;
}

// c1 c2 c3 c4 into c1 << 24 | c2 << 16 | c3 << 8 | c4; kept as it was when
// the file ends among the numbers.
int GuiParseColor(Reader* r, UiColor* color)
{
    char toks[4][GUI_TOKEN_SIZE];
    int count = 0;
    const int result = ReadValues(r, toks, 4, &count);
    if (count == 4)
        *color = GuiClampByte(ParseInt(toks[0])) << 24 | GuiClampByte(ParseInt(toks[1])) << 16 |
                 GuiClampByte(ParseInt(toks[2])) << 8 | GuiClampByte(ParseInt(toks[3]));
    return result;
}

// Written x1 y1 x2 y2, stored x1 x2 y1 y2; only when all four were read.
int GuiParseRect(Reader* r, Rect* rect)
{
    char toks[4][GUI_TOKEN_SIZE];
    int count = 0;
    const int result = ReadValues(r, toks, 4, &count);
    if (count == 4)
        *rect = {StrToFloatC(toks[0]), StrToFloatC(toks[2]), StrToFloatC(toks[1]), StrToFloatC(toks[3])};
    return result;
}

// "{"; 1 when the first token is anything else (it is used up) or the file
// ends after it.
int OpenBlock(Reader* r)
{
    char tok[GUI_TOKEN_SIZE];
    if (ReadToken(r, tok))
        return 1;
    return Is(tok, "{") ? 0 : 1;
}

// Keys until "}": 0 at the "}", 1 when the file ends or onKey returns 1 (a
// failing read that ends the block). Tokens that are no key are skipped.
template <class F> int ReadKeys(Reader* r, F&& onKey)
{
    char tok[GUI_TOKEN_SIZE];
    for (;;) {
        if (ReadToken(r, tok))
            return 1;
        if (Is(tok, "}"))
            return 0;
        if (onKey(tok))
            return 1;
    }
}

template <class F> int ReadBlock(Reader* r, F&& onKey)
{
    if (OpenBlock(r))
        return 1;
    return ReadKeys(r, onKey);
}

// "columnsize%d" and its like, %d from 0 to 19: the index, else -1.
int IndexedKey(const char* tok, const char* stem)
{
    const int n = static_cast<int>(std::strlen(stem));
    for (int i = 0; i < n; i++)
        if (StrFoldAZ(tok[i]) != StrFoldAZ(stem[i]))
            return -1;
    const char* digits = tok + n;
    if (digits[0] < '0' || digits[0] > '9')
        return -1;
    if (digits[1] == '\0')
        return digits[0] - '0';
    if (digits[0] == '1' && digits[1] >= '0' && digits[1] <= '9' && digits[2] == '\0')
        return 10 + digits[1] - '0';
    return -1;
}

// ---- Shared blocks ------------------------------------------------------------

int GuiParseTextBlock(Reader* r, TextBlock* t)
{
    std::memset(t, 0, sizeof(*t));
    return ReadBlock(r, [&](const char* key) {
        if (Is(key, "pos")) {
            ReadFloat(r, &t->posX);
            ReadFloat(r, &t->posY);
        } else if (Is(key, "font")) {
            ReadKey(r, t->font);
        } else if (Is(key, "fontsize")) {
            ReadFloat(r, &t->fontSize);
        } else if (Is(key, "align")) {
            char word[GUI_TOKEN_SIZE];
            int ended = 0;
            if (ReadValue(r, word, &ended) == 0) {
                if (Is(word, "left"))
                    t->align = TEXT_ALIGN_LEFT;
                else if (Is(word, "center"))
                    t->align = TEXT_ALIGN_CENTRE;
                else if (Is(word, "right"))
                    t->align = TEXT_ALIGN_RIGHT;
            }
        }
        return 0;
    });
}

int GuiParseButtonFace(Reader* r, ButtonFace* f)
{
    std::memset(f, 0, sizeof(*f));
    return ReadBlock(r, [&](const char* key) {
        if (Is(key, "rect"))
            return GuiParseRect(r, &f->rect);
        if (Is(key, "sprite1"))
            ReadKey(r, f->sprite1);
        else if (Is(key, "sprite2"))
            ReadKey(r, f->sprite2);
        else if (Is(key, "sprite3"))
            ReadKey(r, f->sprite3);
        else if (Is(key, "sample1"))
            ReadKey(r, f->sample1);
        else if (Is(key, "sample2"))
            ReadKey(r, f->sample2);
        return 0;
    });
}

// No "{" of its own: it is skipped as a token that is no key. The record
// keeps what its owner holds.
int GuiParseSpinBlock(Reader* r, SpinBlock* s)
{
    return ReadKeys(r, [&](const char* key) {
        if (Is(key, "buttonssize"))
            ReadFloat(r, &s->buttonsSize);
        else if (Is(key, "type"))
            ReadInt(r, &s->type);
        else if (Is(key, "button1"))
            return GuiParseButtonFace(r, &s->button1);
        else if (Is(key, "button2"))
            return GuiParseButtonFace(r, &s->button2);
        return 0;
    });
}

int GuiParseSliderBlock(Reader* r, SliderState* s)
{
    std::memset(s, 0, sizeof(*s));
    int faces = 0;
    const int result = ReadBlock(r, [&](const char* key) {
        if (Is(key, "rect"))
            return GuiParseRect(r, &s->rect);
        if (Is(key, "size"))
            ReadFloat(r, &s->thumbSize);
        else if (Is(key, "sprite1"))
            ReadKey(r, s->sprite1);
        else if (Is(key, "sprite2"))
            ReadKey(r, s->sprite2);
        else if (Is(key, "buttonssize"))
            ReadFloat(r, &s->buttonsSize);
        else if (Is(key, "button0"))
            faces += GuiParseButtonFace(r, &s->button0) == 0;
        else if (Is(key, "button1"))
            faces += GuiParseButtonFace(r, &s->button1) == 0;
        else if (Is(key, "sample"))
            ReadKey(r, s->sample);
        return 0;
    });
    s->hasButtons = faces >= 2 ? 1 : 0;
    return result;
}

int GuiParseEditBlock(Reader* r, EditState* e)
{
    std::memset(e, 0, sizeof(*e));
    return ReadBlock(r, [&](const char* key) {
        if (Is(key, "password"))
            ReadInt(r, &e->password);
        else if (Is(key, "readonly"))
            ReadInt(r, &e->readonly);
        else if (Is(key, "multiline"))
            ReadInt(r, &e->multiline);
        else if (Is(key, "text"))
            GuiParseTextBlock(r, &e->style);
        else if (Is(key, "color1"))
            return GuiParseColor(r, &e->color1);
        else if (Is(key, "color2"))
            return GuiParseColor(r, &e->color2);
        else if (Is(key, "backcolor"))
            return GuiParseColor(r, &e->backColor);
        else if (Is(key, "spacing"))
            ReadFloat(r, &e->spacing);
        return 0;
    });
}

int GuiParseListBlock(Reader* r, ListState* l)
{
    std::memset(l, 0, sizeof(*l));
    return ReadBlock(r, [&](const char* key) {
        int column = -1;
        if (Is(key, "rect"))
            return GuiParseRect(r, &l->area);
        if (Is(key, "spacing")) {
            ReadFloat(r, &l->spacing);
        } else if (Is(key, "numcolumns")) {
            ReadInt(r, &l->numColumns);
            if (l->numColumns < 0 || l->numColumns > GUI_MAX_COLUMNS) {
                GuiLog("%s: numcolumns %d is outside 0..%d", r->path, l->numColumns, GUI_MAX_COLUMNS);
                l->numColumns = l->numColumns < 0 ? 0 : GUI_MAX_COLUMNS;
            }
        } else if ((column = IndexedKey(key, "columnsize")) >= 0) {
            ReadFloat(r, &l->columnSize[column]);
        } else if ((column = IndexedKey(key, "columntype")) >= 0) {
            ReadInt(r, &l->columnType[column]);
        } else if (Is(key, "selectable")) {
            ReadInt(r, &l->selectable);
        } else if (Is(key, "text")) {
            GuiParseTextBlock(r, &l->cellText);
        } else if (Is(key, "color1")) {
            GuiParseColor(r, &l->color1);
        } else if (Is(key, "color2")) {
            GuiParseColor(r, &l->color2);
        } else if (Is(key, "color3")) {
            GuiParseColor(r, &l->color3);
        } else if (Is(key, "backcolor")) {
            GuiParseColor(r, &l->backColor);
        } else if (Is(key, "autosizeback")) {
            ReadInt(r, &l->autoSizeBack);
        } else if (Is(key, "sortbar")) {
            ReadInt(r, &l->sortBar);
        } else if ((column = IndexedKey(key, "columntextid")) >= 0) {
            if (l->columnTextIds == nullptr) {
                const int size = GUI_MAX_COLUMNS * GUI_KEY_SIZE;
                l->columnTextIds = static_cast<char(*)[GUI_KEY_SIZE]>(GuiAllocZeroed(size));
            }
            char scratch[GUI_KEY_SIZE];
            ReadKey(r, l->columnTextIds != nullptr ? l->columnTextIds[column] : scratch);
        } else if (Is(key, "sortbarheight")) {
            ReadFloat(r, &l->sortBarHeight);
        } else if (Is(key, "sortbartext")) {
            GuiParseTextBlock(r, &l->sortBarText);
        } else if (Is(key, "sortbartextcolor")) {
            GuiParseColor(r, &l->sortBarTextColor);
        } else if (Is(key, "sortbartextcolor2")) {
            GuiParseColor(r, &l->sortBarTextColor2);
        } else if (Is(key, "sortbartextcolor3")) {
            GuiParseColor(r, &l->sortBarTextColor3);
        } else if (Is(key, "sortbackcolor")) {
            GuiParseColor(r, &l->sortBackColor);
        } else if (Is(key, "sort")) {
            ReadInt(r, &l->sort);
        } else if (Is(key, "sortsprite1")) {
            ReadKey(r, l->sortSprite1);
        } else if (Is(key, "sortsprite2")) {
            ReadKey(r, l->sortSprite2);
        }
        return 0;
    });
}

// ---- Item readers -----------------------------------------------------------------

// "{", then the kind and its zero-filled record; keys until "}" with "name"
// and "tooltip" for every kind and "guide" where withGuide. onKey returns 1
// for the failing reads that end the item.
template <class T, class F> int ReadItem(Reader* r, Control* c, int kind, bool withGuide, F&& onKey)
{
    if (OpenBlock(r))
        return 1;
    T* state = static_cast<T*>(GuiAllocZeroed(sizeof(T)));
    if (state == nullptr)
        return 1;
    c->kind = kind;
    c->state = state;
    return ReadKeys(r, [&](const char* key) {
        if (Is(key, "name"))
            ReadName(r, c->name, sizeof(c->name));
        else if (Is(key, "tooltip"))
            ReadKey(r, c->tooltip);
        else if (withGuide && Is(key, "guide"))
            ReadKey(r, c->guide);
        else
            return onKey(state, key);
        return 0;
    });
}

int GuiParseButton(Reader* r, Control* c)
{
    return ReadItem<ButtonItem>(r, c, WIDGET_BUTTON, true, [&](ButtonItem* b, const char* key) {
        if (Is(key, "button"))
            return GuiParseButtonFace(r, &b->face);
        if (Is(key, "text"))
            GuiParseTextBlock(r, &b->text);
        else if (Is(key, "textid"))
            ReadKey(r, b->textId);
        else if (Is(key, "color1"))
            GuiParseColor(r, &b->color1);
        else if (Is(key, "color2"))
            GuiParseColor(r, &b->color2);
        else if (Is(key, "color3"))
            GuiParseColor(r, &b->color3);
        return 0;
    });
}

int GuiParseTab(Reader* r, Control* c)
{
    return ReadItem<TabItem>(r, c, WIDGET_TAB, true, [&](TabItem* t, const char* key) {
        if (Is(key, "group"))
            ReadInt(r, &t->group);
        else if (Is(key, "rect"))
            GuiParseRect(r, &t->rect);
        else if (Is(key, "sprite1"))
            ReadKey(r, t->sprite1);
        else if (Is(key, "sprite2"))
            ReadKey(r, t->sprite2);
        else if (Is(key, "sample1"))
            ReadKey(r, t->sample1);
        else if (Is(key, "sample2"))
            ReadKey(r, t->sample2);
        else if (Is(key, "textid"))
            ReadKey(r, t->textId);
        else if (Is(key, "text"))
            GuiParseTextBlock(r, &t->text);
        else if (Is(key, "color1"))
            GuiParseColor(r, &t->color1);
        else if (Is(key, "color2"))
            GuiParseColor(r, &t->color2);
        return 0;
    });
}

int GuiParseSpin(Reader* r, Control* c)
{
    return ReadItem<SpinItem>(r, c, WIDGET_SPIN, false, [&](SpinItem* s, const char* key) {
        if (Is(key, "rect"))
            return GuiParseRect(r, &s->rect);
        if (Is(key, "spin"))
            return GuiParseSpinBlock(r, &s->spin);
        if (Is(key, "text"))
            GuiParseTextBlock(r, &s->text);
        else if (Is(key, "color"))
            GuiParseColor(r, &s->color);
        return 0;
    });
}

int GuiParseSlider(Reader* r, Control* c)
{
    return ReadItem<SliderItem>(r, c, WIDGET_SLIDER, false, [&](SliderItem* s, const char* key) {
        if (Is(key, "slider"))
            GuiParseSliderBlock(r, &s->slider);
        else if (Is(key, "readonly"))
            ReadInt(r, &s->readonly);
        return 0;
    });
}

// Checkboxes and radios; group only for radios, the guide only for
// checkboxes.
int ParseCheck(Reader* r, Control* c, int kind)
{
    const bool radio = kind == WIDGET_RADIO;
    return ReadItem<CheckItem>(r, c, kind, !radio, [&](CheckItem* t, const char* key) {
        if (Is(key, "rect"))
            GuiParseRect(r, &t->rect);
        else if (Is(key, "spriteposx"))
            ReadFloat(r, &t->spritePosX);
        else if (Is(key, "spriteposy"))
            ReadFloat(r, &t->spritePosY);
        else if (Is(key, "spritesizex"))
            ReadFloat(r, &t->spriteSizeX);
        else if (Is(key, "spritesizey"))
            ReadFloat(r, &t->spriteSizeY);
        else if (Is(key, "sprite1"))
            ReadKey(r, t->sprite1);
        else if (Is(key, "sprite2"))
            ReadKey(r, t->sprite2);
        else if (Is(key, "sample1"))
            ReadKey(r, t->sample1);
        else if (Is(key, "sample2"))
            ReadKey(r, t->sample2);
        else if (Is(key, "textid"))
            ReadKey(r, t->textId);
        else if (Is(key, "text"))
            GuiParseTextBlock(r, &t->text);
        else if (Is(key, "color"))
            GuiParseColor(r, &t->color);
        else if (radio && Is(key, "group"))
            ReadInt(r, &t->group);
        return 0;
    });
}

int GuiParseCheckbox(Reader* r, Control* c)
{
    return ParseCheck(r, c, WIDGET_CHECKBOX);
}

int GuiParseRadio(Reader* r, Control* c)
{
    return ParseCheck(r, c, WIDGET_RADIO);
}

// The vertical scroll bar of edit boxes, lists and pull-downs.
void ReadScrollBar(Reader* r, SliderState* slider, int* hasSlider)
{
    GuiParseSliderBlock(r, slider);
    *hasSlider = 1;
    slider->vertical = 1;
}

int GuiParseEditbox(Reader* r, Control* c)
{
    return ReadItem<EditboxItem>(r, c, WIDGET_EDITBOX, false, [&](EditboxItem* e, const char* key) {
        if (Is(key, "rect"))
            return GuiParseRect(r, &e->rect);
        if (Is(key, "editbox"))
            return GuiParseEditBlock(r, &e->edit);
        if (Is(key, "slider"))
            ReadScrollBar(r, &e->slider, &e->hasSlider);
        else if (Is(key, "sliderwidth"))
            ReadFloat(r, &e->sliderWidth);
        return 0;
    });
}

int GuiParseList(Reader* r, Control* c)
{
    return ReadItem<ListItem>(r, c, WIDGET_LIST, false, [&](ListItem* l, const char* key) {
        if (Is(key, "list"))
            GuiParseListBlock(r, &l->list);
        else if (Is(key, "slider"))
            ReadScrollBar(r, &l->slider, &l->hasSlider);
        else if (Is(key, "sliderwidth"))
            ReadFloat(r, &l->sliderWidth);
        return 0;
    });
}

int GuiParsePull(Reader* r, Control* c)
{
    return ReadItem<PullItem>(r, c, WIDGET_PULL, false, [&](PullItem* p, const char* key) {
        if (Is(key, "rect"))
            return GuiParseRect(r, &p->rect);
        if (Is(key, "noselection"))
            ReadInt(r, &p->noSelection);
        else if (Is(key, "search"))
            ReadInt(r, &p->search);
        else if (Is(key, "pullwidth"))
            ReadFloat(r, &p->pullWidth);
        else if (Is(key, "text"))
            GuiParseTextBlock(r, &p->text);
        else if (Is(key, "editbox"))
            GuiParseEditBlock(r, &p->edit);
        else if (Is(key, "textcolor"))
            GuiParseColor(r, &p->textColor);
        else if (Is(key, "backcolor"))
            GuiParseColor(r, &p->backColor);
        else if (Is(key, "spacing"))
            ReadFloat(r, &p->spacing);
        else if (Is(key, "visiblerows"))
            ReadInt(r, &p->visibleRows);
        else if (Is(key, "pullbackcolor"))
            GuiParseColor(r, &p->pullBackColor);
        else if (Is(key, "pulltextcolor1"))
            GuiParseColor(r, &p->pullTextColor1);
        else if (Is(key, "pulltextcolor2"))
            GuiParseColor(r, &p->pullTextColor2);
        else if (Is(key, "switchsize"))
            ReadFloat(r, &p->switchSize);
        else if (Is(key, "sprite1"))
            ReadKey(r, p->sprite1);
        else if (Is(key, "sprite2"))
            ReadKey(r, p->sprite2);
        else if (Is(key, "sample"))
            ReadKey(r, p->sample);
        else if (Is(key, "slider"))
            ReadScrollBar(r, &p->slider, &p->hasSlider);
        else if (Is(key, "sliderwidth"))
            ReadFloat(r, &p->sliderWidth);
        else if (Is(key, "spin")) {
            GuiParseSpinBlock(r, &p->spin);
            p->hasSpin = 1;
        }
        return 0;
    });
}

int GuiParseText(Reader* r, Control* c)
{
    return ReadItem<TextItem>(r, c, WIDGET_TEXT, false, [&](TextItem* t, const char* key) {
        if (Is(key, "rect"))
            return GuiParseRect(r, &t->rect);
        if (Is(key, "text"))
            return GuiParseTextBlock(r, &t->text);
        if (Is(key, "color"))
            return GuiParseColor(r, &t->color);
        if (Is(key, "backcolor"))
            return GuiParseColor(r, &t->backColor);
        if (Is(key, "textid"))
            ReadKey(r, t->textId);
        return 0;
    });
}

int GuiParseBitmap(Reader* r, Control* c)
{
    return ReadItem<BitmapItem>(r, c, WIDGET_BITMAP, true, [&](BitmapItem* b, const char* key) {
        if (Is(key, "rect"))
            return GuiParseRect(r, &b->rect);
        if (Is(key, "sprite"))
            ReadKey(r, b->sprite);
        return 0;
    });
}

int GuiParseDarkbox(Reader* r, Control* c)
{
    return ReadItem<DarkboxItem>(r, c, WIDGET_DARKBOX, false, [&](DarkboxItem* d, const char* key) {
        if (Is(key, "rect"))
            return GuiParseRect(r, &d->rect);
        if (Is(key, "color"))
            return GuiParseColor(r, &d->color);
        return 0;
    });
}

struct ItemReader {
    const char* key;
    int (*read)(Reader*, Control*);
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

// ---- Dialogs and menus ----------------------------------------------------------------

// The item in the dialog's next free slot, or one that is read and not
// kept (kept false) when the dialog is full or is itself not kept.
Control* NewControl(int handle, bool* kept)
{
    Control* c = GuiNewControl(handle);
    *kept = c != nullptr;
    return c != nullptr ? c : static_cast<Control*>(GuiAllocZeroed(sizeof(Control)));
}

void FreeDialog(Dialog* d)
{
    for (Control*& c : d->controls) {
        GuiFreeControl(c);
        c = nullptr;
    }
    MemFree(d);
}

int GuiParseDialog(Reader* r, Dialog* d, int handle)
{
    if (OpenBlock(r))
        return 1;
    bool warned = false;
    char tok[GUI_TOKEN_SIZE];
    for (;;) {
        if (ReadToken(r, tok))
            return 1;
        if (Is(tok, "}"))
            return 0;
        if (Is(tok, "name")) {
            if (ReadName(r, d->name, sizeof(d->name)))
                return 1;
            continue;
        }
        for (const ItemReader& item : kItemReaders) {
            if (!Is(tok, item.key))
                continue;
            bool kept = false;
            Control* c = NewControl(handle, &kept);
            if (c == nullptr)
                return 1;
            const int result = item.read(r, c);
            // An item beyond the 100th is read so the file goes on in step.
            if (!kept) {
                if (!warned)
                    GuiLog("%s: dialog \"%s\" has more than %d items; the rest are left out", r->path, d->name,
                           GUI_MAX_ITEMS);
                warned = true;
                GuiFreeControl(c);
            }
            if (result != 0 && item.endsDialog)
                return 1;
            break;
        }
    }
}

void FreeMenu(Menu* m)
{
    for (Dialog*& d : m->dialogs) {
        if (d != nullptr)
            FreeDialog(d);
        d = nullptr;
    }
    MemFree(m);
}

// Reads a menu file into menu (handle: its menu part, 0 for a menu that is
// not kept). 1 when the file cannot be opened.
int LoadMenuFile(Menu* menu, int handle, const char* name)
{
    char path[GUI_FOLDER_SIZE + GUI_MENU_FILE_SIZE];
    int file = 0;
    if (StrPrintfC(path, sizeof(path), "%s%s", gUi.folder, name) >= static_cast<int>(sizeof(path)) ||
        VfsOpen(&file, path) != 0)
        return 1;
    StrCopy(menu->fileName, sizeof(menu->fileName), name);
    Reader r = {file, path};
    bool warned = false;
    char tok[GUI_TOKEN_SIZE];
    while (!VfsEof(file)) {
        ReadToken(&r, tok);
        if (!Is(tok, "dialog"))
            continue;
        Dialog* d = static_cast<Dialog*>(GuiAllocZeroed(sizeof(Dialog)));
        if (d == nullptr)
            break;
        d->menu = menu;
        int slot = 0;
        while (slot < GUI_MAX_DIALOGS && menu->dialogs[slot] != nullptr)
            slot++;
        const bool kept = slot < GUI_MAX_DIALOGS && handle != 0;
        const int dialogHandle = kept ? handle | (slot + 1) << 12 : 0;
        if (kept)
            menu->dialogs[slot] = d;
        const int result = GuiParseDialog(&r, d, dialogHandle);
        // A 26th dialog is read so the file goes on in step, and dropped.
        if (!kept) {
            if (!warned && handle != 0)
                GuiLog("%s: more than %d dialogs; the rest are left out", path, GUI_MAX_DIALOGS);
            warned = true;
            FreeDialog(d);
        }
        if (result != 0)
            break;
    }
    VfsClose(file);
    return 0;
}

// ---- Uidef blocks ------------------------------------------------------------------------

int GuiParseUidefMenus(Reader* r)
{
    if (OpenBlock(r))
        return 1;
    bool warned = false;
    char tok[GUI_TOKEN_SIZE];
    for (;;) {
        if (ReadToken(r, tok))
            return 1;
        if (Is(tok, "}"))
            return 0;
        if (!Is(tok, "addmenu"))
            continue;
        char name[GUI_MENU_FILE_SIZE];
        name[0] = '\0';
        if (ReadName(r, name, sizeof(name)))
            return 1;
        int slot = 0;
        while (slot < GUI_MAX_MENUS && gUi.menus[slot] != nullptr)
            slot++;
        Menu* menu = static_cast<Menu*>(GuiAllocZeroed(sizeof(Menu)));
        if (menu == nullptr)
            return 1;
        const bool kept = slot < GUI_MAX_MENUS;
        if (kept)
            gUi.menus[slot] = menu;
        else if (!warned) {
            GuiLog("%s: more than %d menu files; \"%s\" and the rest are left out", r->path, GUI_MAX_MENUS, name);
            warned = true;
        }
        // A menu file that cannot be opened leaves its menu empty; the menus
        // after it still load.
        if (LoadMenuFile(menu, kept ? (slot + 1) << 20 : 0, name) != 0)
            GuiLog("%s%s: the menu file cannot be opened; its dialogs are missing", gUi.folder, name);
        if (!kept)
            FreeMenu(menu);
    }
}

int GuiParsePointerSprite(Reader* r)
{
    UiPointer* p = &gUi.pointer;
    return ReadBlock(r, [&](const char* key) {
        if (Is(key, "sprite"))
            ReadKey(r, p->sprite);
        else if (Is(key, "shadow"))
            ReadKey(r, p->shadow);
        else if (Is(key, "sizex"))
            ReadFloat(r, &p->sizeX);
        else if (Is(key, "sizey"))
            ReadFloat(r, &p->sizeY);
        return 0;
    });
}

int GuiParsePointer(Reader* r)
{
    return ReadBlock(r, [&](const char* key) {
        if (Is(key, "normal"))
            GuiParsePointerSprite(r);
        return 0;
    });
}

constexpr const char* kArrowKeys[4] = {"arrow_tl", "arrow_tr", "arrow_bl", "arrow_br"};

int ParseStyle(Reader* r, GuiTextStyle* style, bool guide)
{
    return ReadBlock(r, [&](const char* key) {
        if (Is(key, "font")) {
            ReadKey(r, style->font);
            // A second "font" replaces the first.
            if (style->fontHandle != 0)
                GuiFreeFont(style->fontHandle);
            style->fontHandle = 0;
            if (style->font[0] != '\0')
                GuiLoadFont(&style->fontHandle, style->font);
        } else if (Is(key, "fontsize")) {
            ReadFloat(r, &style->fontSize);
        } else if (Is(key, "fontcolor")) {
            GuiParseColor(r, &style->fontColor);
        } else if (Is(key, "backcolor")) {
            GuiParseColor(r, &style->backColor);
        } else if (Is(key, "bordercolor")) {
            GuiParseColor(r, &style->borderColor);
        } else if (guide) {
            for (int i = 0; i < 4; i++) {
                if (!Is(key, kArrowKeys[i]))
                    continue;
                ReadKey(r, style->arrowNames[i]);
                if (style->arrowSprites[i] != 0)
                    GuiFreeSprite(style->arrowSprites[i]);
                style->arrowSprites[i] = 0;
                if (style->arrowNames[i][0] != '\0')
                    GuiLoadSprite(style->arrowNames[i], &style->arrowSprites[i]);
                break;
            }
        }
        return 0;
    });
}

// "W:H" with two positive integers; anything else keeps 4:3.
void ReadRatio(Reader* r)
{
    char tok[GUI_TOKEN_SIZE];
    int ended = 0;
    ReadValue(r, tok, &ended);
    const char* colon = std::strchr(tok, ':');
    const bool digits = tok[0] >= '0' && tok[0] <= '9' && colon != nullptr && colon[1] >= '0' && colon[1] <= '9';
    const int w = digits ? ParseInt(tok) : 0;
    const int h = digits ? ParseInt(colon + 1) : 0;
    if (w <= 0 || h <= 0) {
        GuiLog("%s: ratio \"%s\" is not two positive integers W:H; 4:3 is kept", r->path, tok);
        return;
    }
    gUi.ratioWidth = w;
    gUi.ratioHeight = h;
    gUi.defAspect = static_cast<float>(w) / static_cast<float>(h);
}

void LoadSamples()
{
    for (Menu* menu : gUi.menus) {
        if (menu == nullptr)
            continue;
        for (Dialog* d : menu->dialogs) {
            if (d == nullptr)
                continue;
            for (Control* c : d->controls)
                if (c != nullptr)
                    GuiLoadControlSamples(c);
        }
    }
}

} // namespace

int GuiLoadUidef(const char* file, const char* language, GuiUiQuery query)
{
    // A second load without a shutdown would lose what the first one holds.
    if (gUi.loaded)
        GuiShutdown();
    // Dialogs shown from the last definition keep their handles in the stack;
    // all of it goes.
    std::memset(&gUi, 0, sizeof(gUi));
    int handle = 0;
    if (file == nullptr || VfsOpen(&handle, file) != 0)
        return 1;
    gUi.loaded = 1;
    gUi.defAspect = 4.0f / 3.0f;
    const char* base = StrPathBaseName(file);
    const int folderLength = static_cast<int>(base - file);
    if (folderLength >= GUI_FOLDER_SIZE) {
        GuiLog("%s: the folder is longer than %d characters", file, GUI_FOLDER_SIZE - 1);
        VfsClose(handle);
        std::memset(&gUi, 0, sizeof(gUi));
        return 1;
    }
    std::memcpy(gUi.folder, file, folderLength);
    gUi.folder[folderLength] = '\0';

    Reader r = {handle, file};
    char tok[GUI_TOKEN_SIZE];
    while (!VfsEof(handle)) {
        ReadToken(&r, tok);
        int stop = 0;
        if (Is(tok, "ratio"))
            ReadRatio(&r);
        else if (Is(tok, "uidef"))
            stop = GuiParseUidefMenus(&r);
        else if (Is(tok, "pointer"))
            stop = GuiParsePointer(&r);
        else if (Is(tok, "tooltip"))
            stop = ParseStyle(&r, &gUi.tooltip, false);
        else if (Is(tok, "guide"))
            stop = ParseStyle(&r, &gUi.guide, true);
        else if (Is(tok, "volume_attenuation"))
            ReadFloat(&r, &gUi.volumeAttenuation);
        if (stop)
            break;
    }
    VfsClose(handle);

    GuiScanLanguages();
    GuiLoadStringTable(language);
    gUi.queryCallback = query;
    if (gUi.pointer.sprite[0] != '\0')
        GuiLoadSprite(gUi.pointer.sprite, &gUi.pointer.spriteHandle);
    if (gUi.pointer.shadow[0] != '\0')
        GuiLoadSprite(gUi.pointer.shadow, &gUi.pointer.shadowHandle);
    LoadSamples();
    gUi.pixelHeight = 900;
    gUi.soundVolume = 1.0f;
    gUi.pixelWidth = static_cast<int>(gUi.defAspect * 900.0f + 0.5f);
    return 0;
}
