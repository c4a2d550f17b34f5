// The dialog GUI's records: menus (one per layout file), their dialogs, the
// dialogs' items with the per-kind records the layout reader fills, the
// visible stack and the packed UiHandle that names a dialog or an item to the
// game module. The records live in memory from the UI definition's load until
// the GUI shuts down; the game module reaches them only through handles.
// Blocks marked owned come from MemAlloc and are freed with their item.
#pragma once

#include <cstdint>

#include "engine/gui/drw_prim.h"
#include "interface/input_records.h"

// ---- Limits ----------------------------------------------------------------

constexpr int GUI_MAX_MENUS = 50;
constexpr int GUI_MAX_DIALOGS = 25; // per menu
constexpr int GUI_MAX_ITEMS = 100;  // per dialog
constexpr int GUI_MAX_VISIBLE = 20;
constexpr int GUI_QUEUE_SIZE = 5;
constexpr int GUI_MAX_COLUMNS = 20;

constexpr int GUI_MENU_FILE_SIZE = 264;
constexpr int GUI_DIALOG_NAME_SIZE = 56;
constexpr int GUI_ITEM_NAME_SIZE = 52;
constexpr int GUI_KEY_SIZE = 32; // language keys, sprite, font and sample names
constexpr int GUI_TEXT_SIZE = 100;

// ---- UiHandle ----------------------------------------------------------------
// bits 20..27 menu slot + 1, bits 12..19 dialog slot + 1, bits 0..11 item
// slot + 1; a dialog handle has item part 0, 0 names nothing.

inline int GuiHandleMenuPart(int handle)
{
    return (handle >> 20) & 0xff;
}
inline int GuiHandleDialogPart(int handle)
{
    return (handle >> 12) & 0xff;
}
inline int GuiHandleItemPart(int handle)
{
    return handle & 0xfff;
}
inline int GuiMakeHandle(int menuSlot, int dialogSlot, int itemSlot)
{
    return (menuSlot + 1) << 20 | (dialogSlot + 1) << 12 | (itemSlot + 1);
}
inline int GuiMakeDialogHandle(int menuSlot, int dialogSlot)
{
    return (menuSlot + 1) << 20 | (dialogSlot + 1) << 12;
}

// ---- Shared sub-records of the item kinds -------------------------------------
// Coordinates are normalised UI coordinates, y growing downwards.

// Stored x1, x2, y1, y2 (left, right, top, bottom); hit tests are strict.
struct Rect {
    float x1, x2, y1, y2;
};

enum TextAlign { TEXT_ALIGN_LEFT = 0, TEXT_ALIGN_RIGHT = 1, TEXT_ALIGN_CENTRE = 2 };

struct TextBlock {
    char font[GUI_KEY_SIZE];
    int fontHandle; // loaded at open, released at close
    float fontSize;
    float posX, posY;
    int align; // TextAlign
    UiColor color;
    char text[GUI_TEXT_SIZE];
};

// A push area with three looks: normal, hovered, pressed.
struct ButtonFace {
    int down;
    int hovered;
    int pressed;
    int pressTime;
    int repeatCount;
    int sprites[3];
    char sprite1[GUI_KEY_SIZE], sprite2[GUI_KEY_SIZE], sprite3[GUI_KEY_SIZE];
    Rect rect;
    int sample1Handle, sample2Handle;
    char sample1[GUI_KEY_SIZE], sample2[GUI_KEY_SIZE]; // entering, click
};

struct SpinBlock {
    Rect area;
    float buttonsSize;
    int type; // 0 both buttons at the left end, else one at each end
    ButtonFace button1, button2;
};

struct SliderState {
    int disabled;
    Rect rect;
    int hovered;
    int dragging;
    int vertical;
    int steps;
    float rangeLow, rangeHigh;
    int value;
    float thumbSize;
    float position;
    int sprite1Handle;
    char sprite1[GUI_KEY_SIZE]; // thumb
    int sprite2Handle;
    char sprite2[GUI_KEY_SIZE]; // track
    Rect trackRect;
    int sampleHandle;
    char sample[GUI_KEY_SIZE];
    int hasButtons;
    float buttonsSize;
    ButtonFace button0, button1;
};

struct EditRow {
    int start;
    int color;
};

struct EditState {
    Rect rect;
    int password;
    int keepActive;
    int hovered;
    int active;
    int cursor;
    int readonly;
    int multiline;
    float spacing;
    int rowsCeil, rowsFloor;
    int firstRow;
    int maxLength;
    int textCapacity, textLength;
    char* textBytes; // owned
    int runCapacity, runCount;
    UiColor* runColors; // owned
    int rowCapacity, rowCount;
    EditRow* rows; // owned
    int savedTextCapacity, savedTextLength;
    char* savedTextBytes; // owned
    int savedRowCapacity, savedRowCount;
    EditRow* savedRows; // owned
    TextBlock style;
    UiColor color1, color2, backColor;
};

struct ListState {
    int hovered;
    int selectable;
    int rowCount;
    int firstRow;
    int hasSelection, selectedIndex;
    int hoveredRow;
    int lastClickTime;
    int numColumns; // 0..20
    float columnSize[GUI_MAX_COLUMNS];
    int columnType[GUI_MAX_COLUMNS];
    int rowsCeil, rowsFloor;
    float spacing;
    Rect area;
    int follow;
    int bytesUsed, bytesCapacity;
    uint8_t* rowBytes; // owned
    int indexCapacity;
    int* rowOffset;     // owned
    int* order;         // owned
    int* sortKeyOffset; // owned
    UiColor color1, color2, color3;
    UiColor backColor;
    int autoSizeBack;
    TextBlock cellText;
    int sortBar;
    char (*columnTextIds)[GUI_KEY_SIZE]; // owned, 20 keys, made at the first one
    float sortBarHeight;
    TextBlock sortBarText;
    UiColor sortBarTextColor, sortBarTextColor2, sortBarTextColor3, sortBackColor;
    int sort;
    int sortSprite1Handle, sortSprite2Handle;
    char sortSprite1[GUI_KEY_SIZE], sortSprite2[GUI_KEY_SIZE];
    int sortColumn, descending, byValue;
    int hoveredSortColumn, pressedSortColumn;
};

// ---- Per-kind records (Control.state) -----------------------------------------

enum WidgetKind {
    WIDGET_NONE = 0,
    WIDGET_BUTTON = 1,
    WIDGET_TAB = 2,
    WIDGET_SPIN = 3,
    WIDGET_SLIDER = 4,
    WIDGET_CHECKBOX = 5,
    WIDGET_RADIO = 6,
    WIDGET_EDITBOX = 7,
    WIDGET_LIST = 8,
    WIDGET_PULL = 9,
    WIDGET_TEXT = 10,
    WIDGET_BITMAP = 11,
    WIDGET_DARKBOX = 12,
};

struct ButtonItem {
    ButtonFace face;
    TextBlock text;
    char textId[GUI_KEY_SIZE];
    UiColor color1, color2, color3;
};

struct TabItem {
    int group;
    int hovered;
    int sprite1Handle, sprite2Handle;
    char sprite1[GUI_KEY_SIZE], sprite2[GUI_KEY_SIZE];
    int selected;
    Rect rect;
    int sample1Handle, sample2Handle;
    char sample1[GUI_KEY_SIZE], sample2[GUI_KEY_SIZE];
    char textId[GUI_KEY_SIZE];
    UiColor color1, color2;
    TextBlock text;
};

struct SpinItem {
    Rect rect;
    SpinBlock spin;
    UiColor color;
    TextBlock text;
};

struct SliderItem {
    SliderState slider;
    int readonly;
};

// The checkbox and the radio share one record; group and active are a
// radio's only.
struct CheckItem {
    int hovered;
    float spritePosX, spritePosY, spriteSizeX, spriteSizeY;
    int sprite1Handle, sprite2Handle;
    char sprite1[GUI_KEY_SIZE], sprite2[GUI_KEY_SIZE];
    int checked;
    Rect rect;
    int sample1Handle, sample2Handle;
    char sample1[GUI_KEY_SIZE], sample2[GUI_KEY_SIZE];
    int group;
    int active;
    char textId[GUI_KEY_SIZE];
    UiColor color;
    TextBlock text;
};

struct EditboxItem {
    Rect rect;
    EditState edit;
    int hasSlider;
    float sliderWidth;
    SliderState slider;
};

struct ListItem {
    ListState list;
    int hasSlider;
    float sliderWidth;
    SliderState slider;
};

struct PullItem {
    int listHovered;
    int open;
    Rect rect;
    int noSelection;
    float pullWidth;
    int search;
    char searchText[GUI_TEXT_SIZE];
    Rect textRect;
    EditState edit;
    TextBlock text;
    UiColor textColor, backColor;
    int visibleRows;
    float spacing;
    UiColor pullBackColor, pullTextColor1, pullTextColor2;
    float switchSize;
    Rect switchRect;
    int sprite1Handle, sprite2Handle;
    char sprite1[GUI_KEY_SIZE], sprite2[GUI_KEY_SIZE];
    int sampleHandle;
    char sample[GUI_KEY_SIZE];
    int bytesUsed, entryCount, firstRow, selected, hot, bytesCapacity;
    uint8_t* entryBytes; // owned
    int indexCapacity;
    int* entryOffset; // owned
    int visibleCount;
    int* visible; // owned
    int sorted, sortFlags;
    int hasSlider;
    float sliderWidth;
    SliderState slider;
    int hasSpin;
    SpinBlock spin;
    // Where the open list stands, chosen as it opens: below the item, or
    // above it when the window has no room below; and the rows it shows,
    // fewer than visibleRows when the window cannot hold them all.
    int listAbove;
    int listRows;
    // The open list's left and right edges, chosen as it opens: as wide as
    // its widest entry needs where the window has room, never narrower than
    // the item.
    float listX1, listX2;
};

struct TextItem {
    Rect rect;
    TextBlock text;
    char textId[GUI_KEY_SIZE];
    UiColor color;
    UiColor backColor;
};

struct BitmapItem {
    int spriteHandle;
    char sprite[GUI_KEY_SIZE];
    Rect rect;
};

struct DarkboxItem {
    Rect rect;
    UiColor color;
};

// ---- Items, dialogs, menus -----------------------------------------------------

struct Control {
    int dialogHandle; // UiHandle of the owning dialog, item part 0
    char name[GUI_ITEM_NAME_SIZE];
    int kind; // WidgetKind; 0 when the block had no "{"
    int hidden;
    int disabled;
    int hovered;
    char tooltip[GUI_KEY_SIZE];
    char guide[GUI_KEY_SIZE];
    void* state; // the per-kind record, owned; null for kind 0
    int drawEvent;
};

// A dialog's event function: (dialog handle, GuiMessage, arg, raising item's
// name or null); the result counts only for the back, accept and alternate
// actions (1 = consumed).
typedef int (*GuiDialogCallback)(int dialog, int code, int arg, const char* item);

struct GuiQueuedMessage {
    Control* control;
    int code;
    int arg;
};

struct Menu;

struct Dialog {
    Menu* menu;
    char name[GUI_DIALOG_NAME_SIZE];
    Control* controls[GUI_MAX_ITEMS];
    int busy;
    int queuedCount;
    GuiQueuedMessage queue[GUI_QUEUE_SIZE];
    GuiDialogCallback callback;
    int inputSuspended;
    int open;
};

struct Menu {
    char fileName[GUI_MENU_FILE_SIZE];
    Dialog* dialogs[GUI_MAX_DIALOGS];
};

struct VisibleDialog {
    int handle;
    int active;
    int modal;
    int covering;
    int topmost;
};

// ---- Lookups and the message queue -----------------------------------------------
// Handles come from the game module: every part is range-checked before it
// indexes a table.

// The menu of the handle's menu part, or null.
Menu* GuiMenuFromHandle(int handle);
// The dialog of the handle's menu and dialog parts (the item part ignored),
// or null.
Dialog* GuiDialogFromHandle(int handle);
// The item of a handle with all three parts, or null.
Control* GuiItemFromHandle(int handle);

// First dialog named name (ignoring case) in menu and dialog slot order; 0
// with the record and handle, else 1 with both cleared.
int GuiFindDialog(const char* name, Dialog** dialog, int* handle);
// First item of the dialog named name (ignoring case); 0 with the item
// handle, else 1 with it 0. Op 262.
int GuiFindItem(int dialog, int* item, const char* name);

// Delivers a message to the dialog's callback, or queues it while the dialog
// is busy; 1 when it was lost to a full queue or the handle names no dialog.
int GuiPostMessage(int dialog, int code, int arg, Control* control);

// A new zero-filled item in the dialog's first free slot, or null when the
// handle names no dialog or all 100 slots are taken.
Control* GuiNewControl(int dialog);
// A zero-filled block from the program's allocator, or null.
void* GuiAllocZeroed(int size);
// Releases the item's UI samples, frees its per-kind record and the item.
void GuiFreeControl(Control* control);
