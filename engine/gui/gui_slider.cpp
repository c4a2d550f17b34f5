// Spins and sliders: the spin's two stepping buttons, the slider's thumb on
// a track with optional end buttons, the slider item and its services, and
// the slider as the scroll bar of edit boxes, lists and pull-down lists.
// A spin keeps no value (the game steps its own); a slider keeps an integer
// value of 0..steps.
#include "engine/gui/gui.h"
#include "engine/gui/gui_runtime.h"
#include "engine/gui/spr_sprite.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Null unless the handle yields a slider control with its state present; the services below turn
// that null into their return value 1.
SliderItem* SliderOf(int item)
{
    Control* c = GuiItemFromHandle(item);
    return c != nullptr && c->kind == WIDGET_SLIDER && c->state != nullptr ? static_cast<SliderItem*>(c->state)
                                                                           : nullptr;
}

// Huge step counts from the game must not overflow the conversion.
int ToInt(double v)
{
    // The bounds are tested before the cast, since converting a double outside the range of int is
    // undefined.
    return v >= static_cast<double>(INT_MAX)   ? INT_MAX
           : v <= static_cast<double>(INT_MIN) ? INT_MIN
                                               : static_cast<int>(v);
}

// Rounds the 0..1 position to the nearest step: 0.5 of 5 steps gives floor(2.5 + 0.5) = 3. Below
// one step the value is 0.
int ValueAt(const SliderState* s)
{
    return s->steps < 1 ? 0 : ToInt(std::floor(static_cast<double>(s->position) * s->steps + 0.5));
}

// Steps of a held end button: one value each, not beyond the ends.
void StepButton(SliderState* s, ButtonFace* f, int dir, SliderReport* r, int id)
{
    const int n = GuiFaceUpdate(f, true);
    r->hovered |= f->hovered;
    if (n <= 0)
        return;
    // Reported even when the value already stands at its end, so the press still counts as a
    // button step for the caller.
    r->button = id;
    for (int i = 0; i < n; i++) {
        if ((dir < 0 && s->value > 0) || (dir > 0 && s->value < s->steps))
            GuiSliderApplyValue(s, s->value + dir);
    }
}

} // namespace

// ---- Spin ------------------------------------------------------------------------

void GuiSpinReset(SpinBlock* s, const Rect& area)
{
    s->area = area;
    const float size = s->buttonsSize;
    // Rect is filled in the order x1, x2, y1, y2. With an area from x 10 to 110 and buttons of 20,
    // the first is 10..30; the second is 30..50 for type 0 and 90..110 otherwise.
    s->button1.rect = {area.x1, area.x1 + size, area.y1, area.y2};
    s->button2.rect = s->type == 0 ? Rect{area.x1 + size, area.x1 + 2.0f * size, area.y1, area.y2}
                                   : Rect{area.x2 - size, area.x2, area.y1, area.y2};
    GuiFaceReset(&s->button1);
    GuiFaceReset(&s->button2);
}

int GuiSpinUpdate(SpinBlock* s, int* downSteps, int* upSteps)
{
    *downSteps = GuiFaceUpdate(&s->button1, true);
    *upSteps = GuiFaceUpdate(&s->button2, true);
    return s->button1.hovered || s->button2.hovered;
}

void GuiSpinDraw(const SpinBlock* s, bool disabled)
{
    GuiFaceDraw(&s->button1, disabled);
    GuiFaceDraw(&s->button2, disabled);
}

void GuiSpinRelease(SpinBlock* s)
{
    GuiFaceRelease(&s->button1);
    GuiFaceRelease(&s->button2);
}

void GuiSpinItemUpdate(Control* c)
{
    SpinItem* s = static_cast<SpinItem*>(c->state);
    int down = 0, up = 0;
    c->hovered = GuiSpinUpdate(&s->spin, &down, &up);
    // One message per step, so a held button that repeats several times in a frame loses none; the
    // code is 0 for down and 1 for up.
    for (int i = 0; i < down; i++)
        GuiPostMessage(c->dialogHandle, GUI_MSG_SPIN, 0, c);
    for (int i = 0; i < up; i++)
        GuiPostMessage(c->dialogHandle, GUI_MSG_SPIN, 1, c);
}

void GuiSpinItemDraw(Control* c)
{
    const SpinItem* s = static_cast<const SpinItem*>(c->state);
    GuiSpinDraw(&s->spin, c->disabled);
    GuiDrawWidgetText(0, s->text.text, c->disabled ? GUI_GREY : s->color, &s->rect, &s->text);
}

// ---- Slider ----------------------------------------------------------------------

void GuiSliderPlace(SliderState* s, const Rect& r)
{
    s->rect = r;
    const float b = s->buttonsSize;
    // Without end buttons the track is the whole rectangle. With them it gives up one button size
    // at each end: a vertical slider over y 0..200 with buttons of 20 has its track at 20..180.
    s->trackRect = r;
    if (!s->hasButtons)
        return;
    if (s->vertical) {
        s->trackRect.y1 += b;
        s->trackRect.y2 -= b;
        s->button0.rect = {r.x1, r.x2, r.y1, r.y1 + b};
        s->button1.rect = {r.x1, r.x2, r.y2 - b, r.y2};
    } else {
        s->trackRect.x1 += b;
        s->trackRect.x2 -= b;
        s->button0.rect = {r.x1, r.x1 + b, r.y1, r.y2};
        s->button1.rect = {r.x2 - b, r.x2, r.y1, r.y2};
    }
}

void GuiSliderReset(SliderState* s)
{
    GuiLoadItemSprite(&s->sprite1Handle, s->sprite1);
    GuiLoadItemSprite(&s->sprite2Handle, s->sprite2);
    GuiSliderPlace(s, s->rect);
    if (s->hasButtons) {
        GuiFaceReset(&s->button0);
        GuiFaceReset(&s->button1);
    }
    // The start state is consistent: position and value both 0, and the range open over the full
    // 0..1.
    s->steps = 100;
    s->position = 0;
    s->value = 0;
    s->hovered = s->dragging = 0;
    s->rangeLow = 0;
    s->rangeHigh = 1;
}

// The position is what the update works on and the value is derived from it at the end. A press on
// the track starts a drag and moves the thumb to the pointer in the same frame; the frame of the
// release no longer moves it.
SliderReport GuiSliderUpdate(SliderState* s, bool readonly)
{
    SliderReport r{};
    const GuiFrameState& g = gGuiFrame;
    if (s->disabled)
        return r;
    s->hovered = GuiClaimHover(s, s->trackRect);
    r.hovered = s->hovered;
    // A readonly slider still reports hover, but neither its buttons nor a drag can change it.
    if (readonly)
        return r;
    if (s->hasButtons) {
        StepButton(s, &s->button0, -1, &r, 1);
        StepButton(s, &s->button1, 1, &r, 2);
    }
    if (s->hovered && g.mouseClick) {
        s->dragging = 1;
        GuiSamplePlay(s->sampleHandle);
    }
    // Tests the mouse button and not the hover, so a drag goes on while the pointer is off the
    // track.
    if (!g.mouseDown && s->dragging) {
        s->dragging = 0;
        r.released = 1;
    }
    if (s->dragging) {
        const Rect& t = s->trackRect;
        const float a = s->vertical ? t.y1 : t.x1;
        const float b = s->vertical ? t.y2 : t.x2;
        const float h = s->thumbSize / 2.0f;
        const float pointer = s->vertical ? g.mouseY : g.mouseX;
        // The pointer leads the middle of the thumb, which can come no nearer to an end than half
        // its size. On a track of 20..180 with a thumb of 40 the middle runs over 40..160, so a
        // pointer at 100 gives 60 / 120 = 0.5.
        const float usable = b - h - (a + h);
        // A thumb as long as its track leaves nothing to drag over.
        s->position = usable > 0 ? (std::min(std::max(pointer, a + h), b - h) - (a + h)) / usable : 0.0f;
        s->position = std::min(std::max(s->position, s->rangeLow), s->rangeHigh);
        r.moved = 1;
    }
    s->value = ValueAt(s);
    return r;
}

void GuiSliderApplyValue(SliderState* s, int v)
{
    // While the user drags, the pointer decides; a value set from elsewhere would pull the thumb
    // away from it.
    if (s->dragging)
        return;
    const double steps = s->steps;
    // The range is kept as fractions of the steps, so it is turned into values first. With 100
    // steps and a range of 0.25 to 0.5, a v of 80 becomes 50.
    v = std::max(v, ToInt(steps * s->rangeLow));
    v = std::min(v, ToInt(steps * s->rangeHigh));
    s->value = v;
    // The position must follow the value, because the next GuiSliderUpdate derives the value from
    // it again. The test avoids a division by zero.
    if (s->steps > 0)
        s->position = static_cast<float>(v / steps);
}

void GuiSliderDraw(const SliderState* s, bool disabled)
{
    if (s->disabled)
        return;
    const Rect& t = s->trackRect;
    SprDraw(s->sprite2Handle, t.x1, t.y1, t.x2, t.y2);
    // Placed by the value, not the position, so the thumb jumps from step to step even during a
    // drag. Value 3 of 4 on a track 160 long with a thumb of 40 puts it 0.75 * 120 = 90 past the
    // start.
    const float c = s->steps < 1 ? 0.0f : static_cast<float>(s->value) / static_cast<float>(s->steps);
    if (s->vertical) {
        const float y = t.y1 + c * (t.y2 - t.y1 - s->thumbSize);
        SprDraw(s->sprite1Handle, t.x1, y, t.x2, y + s->thumbSize);
    } else {
        const float x = t.x1 + c * (t.x2 - t.x1 - s->thumbSize);
        SprDraw(s->sprite1Handle, x, t.y1, x + s->thumbSize, t.y2);
    }
    if (s->hasButtons) {
        GuiFaceDraw(&s->button0, disabled);
        GuiFaceDraw(&s->button1, disabled);
    }
}

void GuiSliderRelease(SliderState* s)
{
    GuiFreeItemSprite(&s->sprite1Handle);
    GuiFreeItemSprite(&s->sprite2Handle);
    if (s->hasButtons) {
        GuiFaceRelease(&s->button0);
        GuiFaceRelease(&s->button1);
    }
}

int GuiScrollBarUpdate(SliderState* s, int count, int fit, int firstRow)
{
    if (count <= fit) {
        s->disabled = 1;
        return 0;
    }
    s->disabled = 0;
    // One step per row that can be scrolled past: 30 rows with 10 fitting give first rows 0..20.
    // This must precede GuiSliderApplyValue, which limits the row by the steps.
    s->steps = count - fit;
    // Takes over a first row the caller changed by other means; during a drag it is refused and
    // the slider's own value is returned.
    GuiSliderApplyValue(s, firstRow);
    GuiSliderUpdate(s, false);
    return s->value;
}

void GuiSliderItemUpdate(Control* c)
{
    SliderItem* s = static_cast<SliderItem*>(c->state);
    const SliderReport r = GuiSliderUpdate(&s->slider, s->readonly != 0);
    c->hovered = r.hovered;
    // At most one message a frame, a button step going before a drag and a drag before its end. A
    // held thumb posts code 1 every frame, even when the pointer rests.
    if (r.button != 0)
        GuiPostMessage(c->dialogHandle, GUI_MSG_SLIDER, 0, c);
    else if (s->slider.dragging)
        GuiPostMessage(c->dialogHandle, GUI_MSG_SLIDER, 1, c);
    else if (r.released)
        GuiPostMessage(c->dialogHandle, GUI_MSG_SLIDER, 2, c);
}

// ---- Slider services ---------------------------------------------------------------

int GuiSliderSetValue(int item, int value)
{
    SliderItem* s = SliderOf(item);
    if (s == nullptr)
        return 1;
    GuiSliderApplyValue(&s->slider, value);
    // The same message as a button step, posted even if a drag refused the value or it did not
    // change.
    GuiPostMessage(GuiItemFromHandle(item)->dialogHandle, GUI_MSG_SLIDER, 0, GuiItemFromHandle(item));
    return 0;
}

int GuiSliderGetValue(int item, int* value)
{
    if (value == nullptr)
        return 1;
    *value = 0;
    const SliderItem* s = SliderOf(item);
    if (s == nullptr)
        return 1;
    *value = s->slider.value;
    return 0;
}

int GuiSliderSetSteps(int item, int steps)
{
    SliderItem* s = SliderOf(item);
    if (s == nullptr)
        return 1;
    s->slider.steps = steps;
    // The position stays and the value is rescaled: at 0.5, going from 100 steps to 10 turns 50
    // into 5. No message is posted.
    s->slider.value = ValueAt(&s->slider);
    return 0;
}

int GuiSliderSetRange(int item, const int* range)
{
    SliderItem* s = SliderOf(item);
    if (s == nullptr || range == nullptr)
        return 1;
    SliderState& t = s->slider;
    if (t.steps < 1)
        return 0;
    const float steps = static_cast<float>(t.steps);
    // The two values become fractions limited to 0..1, so a later change of steps scales the range
    // too: 25..50 of 100 steps becomes 50..100 of 200.
    t.rangeLow = std::min(std::max(static_cast<float>(range[0]) / steps, 0.0f), 1.0f);
    t.rangeHigh = std::min(std::max(static_cast<float>(range[1]) / steps, 0.0f), 1.0f);
    t.position = static_cast<float>(t.value) / steps;
    return 0;
}
