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

// Where the focus item's guide stands this frame, its box with the arrow to
// the item; 1 (r empty) when no guide shows.
int GuiGetGuideRect(Rect* r);

// The focus item's guide: a click on its box is the guide message to the
// item's dialog. The guide and the tooltip are drawn over the dialogs.
void GuiGuideClickTest();
void GuiDrawGuide();
void GuiDrawTooltip();
// A frame and a shadow about the items a modal dialog shows, drawn before
// them; over a page (dialogs drawn under it) the whole page is dimmed first.
void GuiDrawModalFrame(const Dialog* d, bool overPage);

// ---- The push face (buttons; the buttons of spins and sliders) ---------------------

// One frame of the face: hover, press, a click on release and, with repeat,
// the steps of a held press. The steps to report this frame.
int GuiFaceUpdate(ButtonFace* f, bool repeat);
void GuiFaceDraw(const ButtonFace* f, bool disabled);
void GuiFaceReset(ButtonFace* f);
void GuiFaceRelease(ButtonFace* f);

// Sprites and fonts an item loads at open (an empty name loads nothing) and
// frees at close; handles are 0 after a free.
void GuiLoadItemSprite(int* handle, const char* name);
void GuiFreeItemSprite(int* handle);
void GuiLoadItemFont(TextBlock* t);
void GuiFreeItemFont(TextBlock* t);

// ---- Spins and sliders (also the scroll bars of edit boxes, lists, pull-downs) ----

// Lays out the two buttons in area and resets their faces.
void GuiSpinReset(SpinBlock* s, const Rect& area);
// Both buttons with auto-repeat; their steps this frame. 1 while either is
// hovered.
int GuiSpinUpdate(SpinBlock* s, int* downSteps, int* upSteps);
void GuiSpinDraw(const SpinBlock* s, bool disabled);
void GuiSpinRelease(SpinBlock* s);

struct SliderReport {
    int hovered, moved, released;
    int button; // 1 the down end button stepped, 2 the up one
};
void GuiSliderReset(SliderState* s);
// Lays the slider out over r (track and end buttons) and nothing more: a
// pull-down's scroll bar follows its list to where it opens.
void GuiSliderPlace(SliderState* s, const Rect& r);
SliderReport GuiSliderUpdate(SliderState* s, bool readonly);
// Refused while dragging; otherwise v is kept within the range.
void GuiSliderApplyValue(SliderState* s, int v);
void GuiSliderDraw(const SliderState* s, bool disabled);
void GuiSliderRelease(SliderState* s);
// The scroll bar of a box of rows: enabled while count rows exceed the fit,
// it runs and moves the first row; otherwise it is disabled and the view is
// at the top. The first row to show.
int GuiScrollBarUpdate(SliderState* s, int count, int fit, int firstRow);

// ---- Edit fields (edit boxes and the search field of pull-downs) -----------------

struct EditReport {
    int hovered, enter, clickedOff, escape;
};
// To the empty text at open, in the area e->rect.
void GuiEditReset(EditState* e);
EditReport GuiEditUpdate(EditState* e);
void GuiEditDraw(const EditState* e);
// Ends typing, frees the buffers and the font.
void GuiEditRelease(EditState* e);
// The whole text as one paragraph.
void GuiEditSetText(EditState* e, const char* text);
void GuiEditStartTyping(EditState* e);
void GuiEditStopTyping(EditState* e);
// The first paragraph ("" before the first open).
const char* GuiEditText(const EditState* e);

// ---- Lists and pull-downs ------------------------------------------------------

// Grows an owned block of elementSize-byte elements by doubling (from first
// when it has none) until need fit; the new part is zeroed. False when out of
// memory, the block unchanged.
bool GuiGrowDoubling(void** data, int* capacity, int need, int elementSize, int first);

// Re-applies the list's sort, keeping the selected row selected.
void GuiListSort(ListState* l);
// The open pull-down list: its update before the dialogs, its draw over
// them, and its close (typing ended, the selection shown again).
void GuiPullUpdateOpen();
void GuiPullDrawOpen();
void GuiPullClose(Control* c);
// Where the open list of p stands: below or above its item, as many rows
// high as it shows.
Rect GuiPullListArea(const PullItem* p);

// Per kind: update, draw, reset at open, release at close.
void GuiSpinItemUpdate(Control* c);
void GuiSpinItemDraw(Control* c);
void GuiSliderItemUpdate(Control* c);
void GuiEditItemUpdate(Control* c);
void GuiEditItemDraw(Control* c);
void GuiEditItemReset(Control* c);
void GuiEditItemRelease(Control* c);
void GuiListItemUpdate(Control* c);
void GuiListItemDraw(Control* c);
void GuiListItemReset(Control* c);
void GuiListItemRelease(Control* c);
void GuiPullItemUpdate(Control* c);
void GuiPullItemDraw(Control* c);
void GuiPullItemReset(Control* c);
void GuiPullItemRelease(Control* c);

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
// As GuiDrawWidgetText in rect, for a text wider than the rectangle (less
// the block's x position on either side, unless centred): drawn smaller to
// fit, down to six tenths of its size, and cut at its end beyond that. A
// rectangle with no room within its margins shows nothing.
void GuiDrawFittedText(const char* text, UiColor colour, const Rect& rect, const TextBlock* block);
// The room a text item leaves its text: its rectangle, ending where the
// nearest shown item of its dialog that begins inside it on its right and
// shares more than half its height begins (a map or a list beside a long
// value). Panels and empty texts do not count.
Rect GuiTextRoom(const Control* text, const Rect& rect);

// Releases what the open of every item of an open dialog loaded (the
// shutdown's share of a close, without messages).
void GuiReleaseDialog(Dialog* d);
// Forgets the focus, the tooltip and the open pull-down, and ends running
// walks; the shutdown calls it before freeing the records.
void GuiRuntimeReset();
