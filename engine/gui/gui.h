// The dialog GUI's services to the engine and, through EngineCall, to the game
// module: loading the UI definition (layout files and language), its aspect,
// the language tables, the UI loaders and samples, and the shutdown. Records
// and handles are in gui_records.h. Status 0 = done, 1 = failed.
#pragma once

#include "engine/gui/gui_state.h"

// ---- UI definition -----------------------------------------------------------

// Reads the uidef file and every menu file it names, lists the languages of
// its folder and loads the one named; query answers the four action flags
// each frame. 1 when the uidef cannot be opened (the GUI then stays empty).
// A GUI still loaded is shut down first. Op 244.
int GuiLoadUidef(const char* file, const char* language, GuiUiQuery query);
// The loaded definition's aspect; 0 while none is loaded. Op 246.
int GuiGetUiAspect(float* aspect);
// Frees every menu, dialog and item, the styles' fonts and sprites, the
// samples and the language table. Op 245.
int GuiShutdown();

// ---- Language tables ---------------------------------------------------------

int GuiScanLanguages();
int GuiLoadStringTable(const char* language);
void GuiFreeStringTable();
// text receives "?????" or the key's text (room for 2047 bytes); 1 when the
// key is missing.
int GuiTextLookup(char* text, const char* key);
int GuiLanguageCount(int* count);
int GuiLanguageName(int index, char* name);
int GuiLanguageCurrent(char* name);
int GuiSetLanguage(const char* language);
// Collects the entries whose key begins with prefix; returns their count.
int GuiCollectStrings(const char* prefix, int* count);
// 1 when nothing is collected, the index is out of range, or the table the
// collection was made from has been replaced since.
int GuiCollectedString(int index, char* text);

// ---- Loaders and UI samples ----------------------------------------------------
// Names are relative to the UI folder.

int GuiLoadSprite(const char* name, int* handle);
int GuiLoadFont(int* handle, const char* name);
int GuiFreeFont(int handle);
int GuiFreeSprite(int handle);
// 0 and a shared sample id (1..100), or 1 with 0 when all slots are taken.
int GuiSampleAcquire(int* id, const char* name);
int GuiSampleRelease(int id);
// Stops every UI voice, then plays the sample; an unknown id plays nothing.
int GuiSamplePlay(int id);
// Clamped to 0..1. Op 248.
int GuiSetSoundVolume(float volume);
// Acquires the UI samples that an item of its kind uses.
void GuiLoadControlSamples(Control* control);
// Releases them again.
void GuiReleaseControlSamples(Control* control);

// ---- Dialog runtime ------------------------------------------------------------

// The frame update: pointer, the game's back, accept and alternate actions,
// item input and dialog messages; then the tooltip's timing. Returns 0.
int GuiUpdate(int elapsedMs);
// The frame draw: draw messages, every visible dialog's items, the guide,
// the tooltip and the pointer. Returns 0.
int GuiDraw();

// Out handle, dialog name, callback; 1 when no dialog has the name or it is
// open already. The callback receives the opening message before the open
// returns, with the handle already written. Op 256.
int GuiDialogOpen(int* handle, const char* name, GuiDialogCallback callback);
// Hides the dialog if shown, sends the closing message, releases what the
// open loaded; 1 when the dialog is not open. Op 257.
int GuiDialogClose(int dialog);
// Flags bit 0 modal, bit 1 covering; topmost keeps it above later non-modal
// dialogs. 1 when not open, already shown, or 20 are shown. Op 258.
int GuiDialogShow(int dialog, int flags, int topmost);
// 1 when the dialog is not shown. Op 259.
int GuiDialogHide(int dialog);
// Input 1 lets the dialog's items take input, 0 suspends them.
int GuiSetDialogInput(int dialog, int takeInput);

// Item services: 1 when the handle names no item (or, below the runtime's
// own, an item of a kind that does not take the service).
int GuiSetItemDrawEvent(int item);       // op 260
int GuiShowItem(int item);               // op 263
int GuiHideItem(int item);               // op 264
int GuiEnableItem(int item, int enable); // op 265
int GuiSetFocusItem(int item);           // op 303
int GuiClearFocusItem(int item);         // op 304
// Pointer and mouse input on (1) or off (0). Op 247.
int GuiShowPointer(int on);
// The item's rectangle in UI pixels, each corner floor(v + 0.5).
int GuiItemPixelRect(int item, int* x1, int* x2, int* y1, int* y2);
// The rectangle snapped to the UI pixel grid, in the order x1, x2, y1, y2
// (op 261's case hands the game x1, y1, x2, y2).
int GuiGetItemRect(int item, float* x1, float* x2, float* y1, float* y2);
// Buttons and bitmaps: hovered this frame. Op 269.
int GuiItemIsHovered(int item, int* hovered);

// Widget services (texts are cut at 99 bytes; an edit box takes the whole
// text).
int GuiBitmapSetImage(int item, const char* image, const char* packFile); // op 266
int GuiSetItemState(int item, int state);                                 // op 267
int GuiCheckboxGetState(int item, int* state);                            // op 268
int GuiSetItemText(int item, const char* text);                           // op 270
int GuiSetItemInt(int item, int value);                                   // op 271
int GuiSetItemTextId(int item, const char* key);                          // op 272
int GuiTextSetColor(int item, UiColor colour);                            // op 273
// The text an item shows (an edit box its whole text) cut to size - 1; 1,
// and "", for an item without one.
int GuiGetItemText(int item, char* text, int size);

// Edit boxes: op 274 copies at most maxLength - 1 bytes of the first
// paragraph (nothing below 1); 275 sets the typing limit, 277 keep-active;
// 276 appends a coloured paragraph to a multi-line box that is not typing.
int GuiEditGetText(int item, int maxLength, char* text);             // op 274
int GuiEditSetOption(int item, int maxLength);                       // op 275
int GuiEditAddParagraph(int item, const char* text, UiColor colour); // op 276
int GuiEditSetFlag(int item);                                        // op 277

// Lists: rows named by the id each got when added (ids above a deleted row
// drop by one). Ops 278 to 293.
int GuiListAddRow(int item, int* row, const char* text);
int GuiListSetCellText(int item, int row, int column, const char* text);
int GuiListGetCellText(int item, int row, int column, int maxLength, char* text);
int GuiListSetRowData(int item, int row, int value);
int GuiListGetRowData(int item, int row, int* value);
int GuiListSetCellData(int item, int row, int column, int value);
int GuiListGetCellData(int item, int row, int column, int* value);
int GuiListSetCellColor(int item, int row, int column, UiColor colour);
int GuiListSetCellColorIndex(int item, int row, int column, int index);
int GuiListSetCellImage(int item, int row, int column, int sprite);
int GuiListSetSelection(int item, int row);
int GuiListGetSelection(int item, int* row);
int GuiListDeleteRow(int item, int row);
int GuiListTruncate(int item, int count);
// Column from 0 (-1: unsorted), descending, by the cells' values.
int GuiListSetSort(int item, int column, int descending, int byValue);
int GuiListSetFlag(int item, int follow);

// Pull-downs. Ops 294 to 298; text out of 296 is the whole entry.
int GuiPullAddItem(int item, const char* text);
int GuiPullSelectText(int item, const char* text);
int GuiPullGetText(int item, char* text);
int GuiPullClear(int item);
int GuiPullSetSorted(int item, int flags);

// Sliders. Ops 299 to 302; range is {low, high} in steps.
int GuiSliderSetValue(int item, int value);
int GuiSliderGetValue(int item, int* value);
int GuiSliderSetSteps(int item, int steps);
int GuiSliderSetRange(int item, const int* range);
