// The dialog runtime's frame state and the hooks between the runtime and the
// widget kinds: the pointer and key actions of the frame, the hover claim,
// the focus and tooltip items, and each kind's update, draw, reset and
// release. Only the GUI's own sources include this.
#pragma once

#include "engine/gui/gui_records.h"

constexpr UiColor GUI_GREY = 0xff7f7f7f;
constexpr UiColor GUI_WHITE = 0xffffffff;

struct GuiFrameState {
    int time; // ms, the sum of the elapsed times given to GuiUpdate
    float mouseX, mouseY;
    int mouseDown, mouseClick, mouseRightClick, mouseWheel;
    int actionBack, actionBackPass, actionAccept, actionAlternate;
    const void* hoverClaim; // the record that took the pointer this frame
    Control* tooltipItem;   // hovered item of this frame
    Control* focusItem;     // shows its guide
    Control* openPull;      // pull-down whose list is open
    int pointerOff;
    Control* tooltipLastItem;
    int tooltipTimer;
    int tooltipShown, tooltipVisible;
    float tooltipX, tooltipY;
    // Bumped by the shutdown: a walk that sees it change stops, its records
    // being gone.
    int generation;
};

extern GuiFrameState gGuiFrame;

// 1 when the pointer lies strictly inside r and nothing claimed it earlier in
// the frame; record then holds the claim.
int GuiClaimHover(const void* record, const Rect& r);

// ---- The push face (buttons; the buttons of spins and sliders) ---------------------

// One frame of the face: hover, press, a click on release and, with repeat,
// the steps of a held press. The steps to report this frame.
int GuiFaceUpdate(ButtonFace* f, bool repeat);
void GuiFaceDraw(const ButtonFace* f, bool disabled);
void GuiFaceReset(ButtonFace* f);
void GuiFaceRelease(ButtonFace* f);

// ---- Widget kinds ---------------------------------------------------------------

// The kind's update: hover, pointer input, messages. Clears and sets
// control->hovered.
void GuiWidgetUpdate(Control* c);
void GuiWidgetDraw(Control* c);
// At open: fonts and sprites loaded, key texts looked up, state to its start.
void GuiWidgetReset(Control* c);
// At close: what the reset loaded.
void GuiWidgetRelease(Control* c);
// The item's rectangle by kind, or null for kind 0.
const Rect* GuiWidgetRect(const Control* c);
// The anchor of the item's guide box: buttons, tabs, checkboxes and bitmaps
// only; null for the others.
const Rect* GuiWidgetGuideAnchor(const Control* c);

// Draws text with the block's font, size and alignment, placed in rect (or at
// the block's position when rect is null), dy lower.
void GuiDrawWidgetText(float dy, const char* text, UiColor colour, const Rect* rect, const TextBlock* block);
float GuiMeasureWidgetText(int font, float size, const char* text);

// Releases what the open of every item of an open dialog loaded (the
// shutdown's share of a close, without messages).
void GuiReleaseDialog(Dialog* d);
// Forgets the focus, the tooltip and the open pull-down, and ends running
// walks; the shutdown calls it before freeing the records.
void GuiRuntimeReset();
