// The simple item kinds: the push face with its auto-repeat (which spins and
// sliders reuse), buttons, tabs, checkboxes, radios, texts, bitmaps and
// darkboxes: their reset at open, release at close, frame update, draw and
// the item services that act on them.
#include "engine/core/str.h"
#include "engine/gui/fnt_font.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_runtime.h"
#include "engine/gui/spr_sprite.h"

#include <cmath>

namespace {

// Auto-repeat: steps owed t seconds after the first 120 ms of a press. The
// curve (8.333333 t)^1.2 reaches 22 steps at the knee and goes on along its
// tangent.
constexpr int REPEAT_DELAY_MS = 120;
constexpr double REPEAT_KNEE = 1.5771276;
constexpr double REPEAT_SLOPE = 16.739292;

int RepeatSteps(double t)
{
    if (t <= REPEAT_KNEE)
        return static_cast<int>(std::floor(std::pow(8.333333 * t, 1.2))) + 1;
    return static_cast<int>(std::floor(REPEAT_SLOPE * (t - REPEAT_KNEE) + 23.0));
}

template <class T> T* StateOf(Control* c)
{
    return static_cast<T*>(c->state);
}

void Post(Control* c, int code, int arg)
{
    GuiPostMessage(c->dialogHandle, code, arg, c);
}

void LoadSprite(int* handle, const char* name)
{
    GuiLoadItemSprite(handle, name);
}

void FreeSprite(int* handle)
{
    GuiFreeItemSprite(handle);
}

void LoadFont(TextBlock* t)
{
    GuiLoadItemFont(t);
}

void FreeFont(TextBlock* t)
{
    GuiFreeItemFont(t);
}

// "?????" until the key's text is found.
void LookUpText(TextBlock* t, const char* key)
{
    char text[GUI_LOOKUP_TEXT_SIZE];
    GuiTextLookup(text, key);
    StrCopy(t->text, sizeof(t->text), text);
}

UiColor TextColor(const Control* c, UiColor colour)
{
    return c->disabled ? GUI_GREY : colour;
}

// ---- Tabs and radios: groups within one dialog ----------------------------------------

template <class F> void ForEachInGroup(Control* c, int group, F&& visit)
{
    Dialog* d = GuiDialogFromHandle(c->dialogHandle);
    if (d == nullptr)
        return;
    for (Control* other : d->controls) {
        if (other == nullptr || other->kind != c->kind)
            continue;
        const int g = c->kind == WIDGET_TAB ? StateOf<TabItem>(other)->group : StateOf<CheckItem>(other)->group;
        if (g == group)
            visit(other);
    }
}

// Unselects the group's selected tabs (c itself too when self) with their
// messages, then selects c with its own.
void SelectTab(Control* c, bool self)
{
    TabItem* t = StateOf<TabItem>(c);
    ForEachInGroup(c, t->group, [&](Control* other) {
        TabItem* o = StateOf<TabItem>(other);
        if (!o->selected || (other == c && !self))
            return;
        o->selected = 0;
        SprResetAnim(o->sprite1Handle);
        Post(other, GUI_MSG_TAB, 1);
    });
    t->selected = 1;
    Post(c, GUI_MSG_TAB, 0);
}

// Unchecks and deactivates the group's active radios other than c.
void ClearRadioGroup(Control* c)
{
    ForEachInGroup(c, StateOf<CheckItem>(c)->group, [&](Control* other) {
        CheckItem* o = StateOf<CheckItem>(other);
        if (other == c || !o->active)
            return;
        o->checked = 0;
        o->active = 0;
        SprResetAnim(o->sprite1Handle);
    });
}

// Hover on a rectangle of a kind that tracks it itself: plays the entering
// sample. 1 while hovered.
int HoverWithSample(Control* c, int* hovered, const Rect& rect, int sample)
{
    const int claimed = GuiClaimHover(c->state, rect);
    if (claimed && !*hovered)
        GuiSamplePlay(sample);
    *hovered = claimed;
    c->hovered = claimed;
    return claimed;
}

void UpdateTab(Control* c)
{
    TabItem* t = StateOf<TabItem>(c);
    if (!HoverWithSample(c, &t->hovered, t->rect, t->sample1Handle) || !gGuiFrame.mouseClick || t->selected)
        return;
    GuiSamplePlay(t->sample2Handle);
    SprResetAnim(t->sprite2Handle);
    SelectTab(c, false);
}

void UpdateCheck(Control* c)
{
    CheckItem* k = StateOf<CheckItem>(c);
    if (!HoverWithSample(c, &k->hovered, k->rect, k->sample1Handle) || !gGuiFrame.mouseClick)
        return;
    if (c->kind == WIDGET_CHECKBOX) {
        k->checked = !k->checked;
        GuiSamplePlay(k->sample2Handle);
        SprResetAnim(k->checked ? k->sprite2Handle : k->sprite1Handle);
        Post(c, GUI_MSG_CHECKBOX, k->checked);
        return;
    }
    if (k->checked)
        return;
    k->checked = 1;
    GuiSamplePlay(k->sample2Handle);
    SprResetAnim(k->sprite2Handle);
    ClearRadioGroup(c);
    k->active = 1;
    Post(c, GUI_MSG_RADIO, 0);
}

void DrawCheck(const Control* c)
{
    const CheckItem* k = static_cast<const CheckItem*>(c->state);
    const float x = k->rect.x1 + k->spritePosX, y = k->rect.y1 + k->spritePosY;
    // The box keeps its look when the item is disabled; only the text greys.
    SprDrawUi(k->checked ? k->sprite2Handle : k->sprite1Handle, x, y, x + k->spriteSizeX, y + k->spriteSizeY,
              GUI_WHITE);
    GuiDrawWidgetText(0, k->text.text, TextColor(c, k->color), &k->rect, &k->text);
}

// The shown text of the kinds that take one; null for the others.
TextBlock* ShownText(Control* c)
{
    switch (c->kind) {
    case WIDGET_BUTTON:
        return &StateOf<ButtonItem>(c)->text;
    case WIDGET_SPIN:
        return &StateOf<SpinItem>(c)->text;
    case WIDGET_TEXT:
        return &StateOf<TextItem>(c)->text;
    default:
        return nullptr;
    }
}

Control* Item(int handle)
{
    Control* c = GuiItemFromHandle(handle);
    return c != nullptr && c->state != nullptr ? c : nullptr;
}

} // namespace

void GuiLoadItemSprite(int* handle, const char* name)
{
    *handle = 0;
    if (name[0] != '\0')
        GuiLoadSprite(name, handle);
}

void GuiFreeItemSprite(int* handle)
{
    if (*handle != 0)
        GuiFreeSprite(*handle);
    *handle = 0;
}

void GuiLoadItemFont(TextBlock* t)
{
    t->fontHandle = 0;
    if (t->font[0] != '\0')
        GuiLoadFont(&t->fontHandle, t->font);
}

void GuiFreeItemFont(TextBlock* t)
{
    if (t->fontHandle != 0)
        GuiFreeFont(t->fontHandle);
    t->fontHandle = 0;
}

// ---- The push face ----------------------------------------------------------------

// One frame of a face: hover, press, the click on release and, with repeat,
// the auto-repeat steps of a held press. The steps to report.
int GuiFaceUpdate(ButtonFace* f, bool repeat)
{
    const GuiFrameState& g = gGuiFrame;
    int steps = 0;
    const int claimed = GuiClaimHover(f, f->rect);
    if (claimed && !f->hovered) {
        GuiSamplePlay(f->sample1Handle);
        SprResetAnim(f->sprites[1]);
    }
    f->hovered = claimed;
    if (f->hovered) {
        if (g.mouseClick) {
            f->pressed = 1;
            f->pressTime = g.time;
            f->repeatCount = 0;
        } else if (!g.mouseDown && f->pressed) {
            f->pressed = 0;
            if (f->repeatCount == 0) {
                steps = 1;
                GuiSamplePlay(f->sample2Handle);
                SprResetAnim(f->sprites[2]);
            }
        }
    } else if (!g.mouseDown) {
        f->pressed = 0; // dragged off and released: no click
    }
    if (repeat && f->pressed && g.time - f->pressTime > REPEAT_DELAY_MS) {
        const int owed = RepeatSteps((g.time - f->pressTime - REPEAT_DELAY_MS) / 1000.0);
        steps += owed - f->repeatCount;
        f->repeatCount = owed;
    }
    return steps;
}

void GuiFaceDraw(const ButtonFace* f, bool disabled)
{
    const int sprite = f->down || (f->pressed && f->hovered) ? f->sprites[2]
                       : f->hovered || f->pressed            ? f->sprites[1]
                                                             : f->sprites[0];
    SprDrawUi(sprite, f->rect.x1, f->rect.y1, f->rect.x2, f->rect.y2, disabled ? GUI_GREY : GUI_WHITE);
}

void GuiFaceReset(ButtonFace* f)
{
    LoadSprite(&f->sprites[0], f->sprite1);
    LoadSprite(&f->sprites[1], f->sprite2);
    LoadSprite(&f->sprites[2], f->sprite3);
    f->down = f->hovered = f->pressed = 0;
}

void GuiFaceRelease(ButtonFace* f)
{
    for (int& sprite : f->sprites)
        FreeSprite(&sprite);
}

const Rect* GuiWidgetRect(const Control* c)
{
    if (c->state == nullptr)
        return nullptr;
    switch (c->kind) {
    case WIDGET_BUTTON:
        return &static_cast<const ButtonItem*>(c->state)->face.rect;
    case WIDGET_TAB:
        return &static_cast<const TabItem*>(c->state)->rect;
    case WIDGET_SPIN:
        return &static_cast<const SpinItem*>(c->state)->rect;
    case WIDGET_SLIDER:
        return &static_cast<const SliderItem*>(c->state)->slider.rect;
    case WIDGET_CHECKBOX:
    case WIDGET_RADIO:
        return &static_cast<const CheckItem*>(c->state)->rect;
    case WIDGET_EDITBOX:
        return &static_cast<const EditboxItem*>(c->state)->rect;
    case WIDGET_LIST:
        return &static_cast<const ListItem*>(c->state)->list.area;
    case WIDGET_PULL:
        return &static_cast<const PullItem*>(c->state)->rect;
    case WIDGET_TEXT:
        return &static_cast<const TextItem*>(c->state)->rect;
    case WIDGET_BITMAP:
        return &static_cast<const BitmapItem*>(c->state)->rect;
    case WIDGET_DARKBOX:
        return &static_cast<const DarkboxItem*>(c->state)->rect;
    default:
        return nullptr;
    }
}

const Rect* GuiWidgetGuideAnchor(const Control* c)
{
    switch (c->kind) {
    case WIDGET_BUTTON:
    case WIDGET_TAB:
    case WIDGET_CHECKBOX:
    case WIDGET_BITMAP:
        return GuiWidgetRect(c);
    default:
        return nullptr;
    }
}

void GuiWidgetUpdate(Control* c)
{
    c->hovered = 0;
    if (c->state == nullptr)
        return;
    switch (c->kind) {
    case WIDGET_BUTTON: {
        ButtonItem* b = StateOf<ButtonItem>(c);
        const int steps = GuiFaceUpdate(&b->face, false);
        c->hovered = b->face.hovered;
        if (steps > 0)
            Post(c, GUI_MSG_CLICK, 0);
        break;
    }
    case WIDGET_TAB:
        UpdateTab(c);
        break;
    case WIDGET_CHECKBOX:
    case WIDGET_RADIO:
        UpdateCheck(c);
        break;
    case WIDGET_TEXT:
    case WIDGET_BITMAP:
    case WIDGET_DARKBOX:
        c->hovered = GuiClaimHover(c->state, *GuiWidgetRect(c));
        break;
    case WIDGET_SPIN:
        GuiSpinItemUpdate(c);
        break;
    case WIDGET_SLIDER:
        GuiSliderItemUpdate(c);
        break;
    case WIDGET_EDITBOX:
        GuiEditItemUpdate(c);
        break;
    case WIDGET_LIST:
        GuiListItemUpdate(c);
        break;
    case WIDGET_PULL:
        GuiPullItemUpdate(c);
        break;
    default:
        break;
    }
}

void GuiWidgetDraw(Control* c)
{
    if (c->state == nullptr)
        return;
    switch (c->kind) {
    case WIDGET_BUTTON: {
        const ButtonItem* b = StateOf<ButtonItem>(c);
        const ButtonFace& f = b->face;
        GuiFaceDraw(&f, c->disabled);
        const UiColor colour = f.down || (f.pressed && f.hovered) ? b->color3
                               : f.hovered || f.pressed           ? b->color2
                                                                  : b->color1;
        GuiDrawWidgetText(0, b->text.text, TextColor(c, colour), &f.rect, &b->text);
        break;
    }
    case WIDGET_TAB: {
        const TabItem* t = StateOf<TabItem>(c);
        SprDrawUi(t->selected ? t->sprite2Handle : t->sprite1Handle, t->rect.x1, t->rect.y1, t->rect.x2, t->rect.y2,
                  GUI_WHITE);
        GuiDrawWidgetText(0, t->text.text, TextColor(c, t->selected ? t->color2 : t->color1), &t->rect, &t->text);
        break;
    }
    case WIDGET_CHECKBOX:
    case WIDGET_RADIO:
        DrawCheck(c);
        break;
    case WIDGET_TEXT: {
        // Disabled text items keep their colour.
        const TextItem* t = StateOf<TextItem>(c);
        DrwRectFilled(t->rect.x1, t->rect.y1, t->rect.x2, t->rect.y2, t->backColor);
        GuiDrawFittedText(t->text.text, t->text.color, GuiTextRoom(c, t->rect), &t->text);
        break;
    }
    case WIDGET_BITMAP: {
        const BitmapItem* b = StateOf<BitmapItem>(c);
        SprDraw(b->spriteHandle, b->rect.x1, b->rect.y1, b->rect.x2, b->rect.y2);
        break;
    }
    case WIDGET_DARKBOX: {
        const DarkboxItem* b = StateOf<DarkboxItem>(c);
        DrwRectFilled(b->rect.x1, b->rect.y1, b->rect.x2, b->rect.y2, b->color);
        break;
    }
    case WIDGET_SPIN:
        GuiSpinItemDraw(c);
        break;
    case WIDGET_SLIDER:
        GuiSliderDraw(&StateOf<SliderItem>(c)->slider, c->disabled);
        break;
    case WIDGET_EDITBOX:
        GuiEditItemDraw(c);
        break;
    case WIDGET_LIST:
        GuiListItemDraw(c);
        break;
    case WIDGET_PULL:
        GuiPullItemDraw(c);
        break;
    default:
        break;
    }
}

void GuiWidgetReset(Control* c)
{
    if (c->state == nullptr)
        return;
    switch (c->kind) {
    case WIDGET_BUTTON: {
        ButtonItem* b = StateOf<ButtonItem>(c);
        GuiFaceReset(&b->face);
        LoadFont(&b->text);
        LookUpText(&b->text, b->textId);
        break;
    }
    case WIDGET_TAB: {
        TabItem* t = StateOf<TabItem>(c);
        LoadSprite(&t->sprite1Handle, t->sprite1);
        LoadSprite(&t->sprite2Handle, t->sprite2);
        t->selected = t->hovered = 0;
        LoadFont(&t->text);
        LookUpText(&t->text, t->textId);
        break;
    }
    case WIDGET_CHECKBOX:
    case WIDGET_RADIO: {
        // A radio keeps active across opens.
        CheckItem* k = StateOf<CheckItem>(c);
        LoadSprite(&k->sprite1Handle, k->sprite1);
        LoadSprite(&k->sprite2Handle, k->sprite2);
        k->checked = k->hovered = 0;
        LoadFont(&k->text);
        LookUpText(&k->text, k->textId);
        break;
    }
    case WIDGET_TEXT: {
        TextItem* t = StateOf<TextItem>(c);
        LoadFont(&t->text);
        LookUpText(&t->text, t->textId);
        t->text.color = t->color;
        break;
    }
    case WIDGET_BITMAP: {
        BitmapItem* b = StateOf<BitmapItem>(c);
        LoadSprite(&b->spriteHandle, b->sprite);
        break;
    }
    case WIDGET_SPIN: {
        // A spin has no text key: the game writes its value.
        SpinItem* s = StateOf<SpinItem>(c);
        GuiSpinReset(&s->spin, s->rect);
        StrCopy(s->text.text, sizeof(s->text.text), "?????");
        LoadFont(&s->text);
        break;
    }
    case WIDGET_SLIDER:
        GuiSliderReset(&StateOf<SliderItem>(c)->slider);
        break;
    case WIDGET_EDITBOX:
        GuiEditItemReset(c);
        break;
    case WIDGET_LIST:
        GuiListItemReset(c);
        break;
    case WIDGET_PULL:
        GuiPullItemReset(c);
        break;
    default:
        break;
    }
}

void GuiWidgetRelease(Control* c)
{
    if (c->state == nullptr)
        return;
    switch (c->kind) {
    case WIDGET_BUTTON:
        GuiFaceRelease(&StateOf<ButtonItem>(c)->face);
        FreeFont(&StateOf<ButtonItem>(c)->text);
        break;
    case WIDGET_TAB:
        FreeSprite(&StateOf<TabItem>(c)->sprite1Handle);
        FreeSprite(&StateOf<TabItem>(c)->sprite2Handle);
        FreeFont(&StateOf<TabItem>(c)->text);
        break;
    case WIDGET_CHECKBOX:
    case WIDGET_RADIO:
        FreeSprite(&StateOf<CheckItem>(c)->sprite1Handle);
        FreeSprite(&StateOf<CheckItem>(c)->sprite2Handle);
        FreeFont(&StateOf<CheckItem>(c)->text);
        break;
    case WIDGET_TEXT:
        FreeFont(&StateOf<TextItem>(c)->text);
        break;
    case WIDGET_BITMAP:
        FreeSprite(&StateOf<BitmapItem>(c)->spriteHandle);
        break;
    case WIDGET_SPIN:
        GuiSpinRelease(&StateOf<SpinItem>(c)->spin);
        FreeFont(&StateOf<SpinItem>(c)->text);
        break;
    case WIDGET_SLIDER:
        GuiSliderRelease(&StateOf<SliderItem>(c)->slider);
        break;
    case WIDGET_EDITBOX:
        GuiEditItemRelease(c);
        break;
    case WIDGET_LIST:
        GuiListItemRelease(c);
        break;
    case WIDGET_PULL:
        GuiPullItemRelease(c);
        break;
    default:
        break;
    }
}

// ---- Item services ------------------------------------------------------------------

int GuiSetItemText(int item, const char* text)
{
    Control* c = Item(item);
    // An edit box takes the whole text.
    if (c != nullptr && c->kind == WIDGET_EDITBOX && text != nullptr) {
        GuiEditSetText(&StateOf<EditboxItem>(c)->edit, text);
        return 0;
    }
    TextBlock* t = c != nullptr ? ShownText(c) : nullptr;
    if (t == nullptr || text == nullptr)
        return 1;
    StrCopy(t->text, sizeof(t->text), text);
    return 0;
}

int GuiGetItemText(int item, char* text, int size)
{
    if (text == nullptr || size < 1)
        return 1;
    text[0] = '\0';
    Control* c = Item(item);
    if (c != nullptr && c->kind == WIDGET_EDITBOX) {
        StrCopy(text, size, GuiEditText(&StateOf<EditboxItem>(c)->edit));
        return 0;
    }
    const TextBlock* t = c != nullptr ? ShownText(c) : nullptr;
    if (t == nullptr)
        return 1;
    StrCopy(text, size, t->text);
    return 0;
}

int GuiSetItemInt(int item, int value)
{
    char text[16];
    StrPrintfC(text, sizeof(text), "%d", value);
    return GuiSetItemText(item, text);
}

int GuiSetItemTextId(int item, const char* key)
{
    Control* c = Item(item);
    char text[GUI_LOOKUP_TEXT_SIZE];
    if (c == nullptr || (ShownText(c) == nullptr && c->kind != WIDGET_EDITBOX) || key == nullptr ||
        GuiTextLookup(text, key) != 0)
        return 1;
    return GuiSetItemText(item, text);
}

int GuiTextSetColor(int item, UiColor colour)
{
    Control* c = Item(item);
    if (c == nullptr || c->kind != WIDGET_TEXT)
        return 1;
    StateOf<TextItem>(c)->text.color = colour;
    return 0;
}

int GuiSetItemState(int item, int state)
{
    Control* c = Item(item);
    if (c == nullptr)
        return 1;
    switch (c->kind) {
    case WIDGET_BUTTON:
        StateOf<ButtonItem>(c)->face.down = state != 0;
        return 0;
    case WIDGET_CHECKBOX:
        StateOf<CheckItem>(c)->checked = state != 0;
        return 0;
    case WIDGET_TAB:
        if (state == 0)
            return 1;
        SelectTab(c, true);
        return 0;
    case WIDGET_RADIO: {
        if (state == 0)
            return 1;
        CheckItem* k = StateOf<CheckItem>(c);
        ClearRadioGroup(c);
        k->checked = 1;
        k->active = 1;
        return 0;
    }
    case WIDGET_EDITBOX:
        if (state == 0)
            return 1;
        GuiEditStartTyping(&StateOf<EditboxItem>(c)->edit);
        return 0;
    default:
        return 1;
    }
}

int GuiCheckboxGetState(int item, int* state)
{
    if (state == nullptr)
        return 1;
    *state = 0;
    Control* c = Item(item);
    if (c == nullptr || c->kind != WIDGET_CHECKBOX)
        return 1;
    *state = StateOf<CheckItem>(c)->checked;
    return 0;
}

int GuiBitmapSetImage(int item, const char* image, const char* packFile)
{
    Control* c = Item(item);
    if (c == nullptr || c->kind != WIDGET_BITMAP || image == nullptr)
        return 1;
    BitmapItem* b = StateOf<BitmapItem>(c);
    FreeSprite(&b->spriteHandle);
    // The path is the caller's own, not under the UI folder. A failed load
    // leaves the bitmap empty and says so.
    return SprLoadFrom(image, packFile, &b->spriteHandle) != 0 || b->spriteHandle == 0 ? 1 : 0;
}
