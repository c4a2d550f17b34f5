// The item blocks of the twelve kinds and the blocks they share (text, face,
// spin, slider, edit and list), each filling its per-kind record from a
// table of its keys. Which failed reads end an item, and which items end
// their dialog when they fail, is part of the format that layouts rely on.
#include "engine/gui/gui_layout_read.h"

#include "engine/gui/gui.h"

#include <cstddef>
#include <cstring>
#include <span>

namespace {

// The value picks the reader in GuiReadField and with it the C type the member must have, because
// the bare offset is cast to that type. A new value needs its case there: without one no token is
// taken, and the key's value would then be looked up as the next key.
enum FieldType {
    FIELD_INT,
    FIELD_FLOAT,
    FIELD_KEY, // language key, sprite, font or sample name
    FIELD_COLOR,
    FIELD_RECT,
    FIELD_TEXT,      // text block
    FIELD_FACE,      // face block
    FIELD_SPIN,      // spin block
    FIELD_SLIDER,    // slider block, horizontal
    FIELD_SCROLLBAR, // slider block, vertical
    FIELD_EDIT,      // edit block
    FIELD_LIST,      // list block
};

// Marks a field without a flag. It is the largest size_t and not 0, because 0 is the valid offset
// of a record's first member.
constexpr size_t NO_FLAG = ~size_t{0};

// One key of a block: where its value goes, whether a failed read ends the
// block, and an int set to 1 once the key was read.
struct Field {
    const char* key;
    FieldType type;
    // Counted from the start of the record named in the FIELD macro, so the base given to
    // GuiReadField must point to that same record type.
    size_t offset;
    bool ends = false;
    size_t flag = NO_FLAG;
};

// T is used for the offset only and is not kept in the Field. A table read with another record as
// base, or a type that does not suit the member, still compiles and writes into the wrong bytes.
#define FIELD(T, key, type, member)                                                                                    \
    Field                                                                                                              \
    {                                                                                                                  \
        key, type, offsetof(T, member)                                                                                 \
    }
// For a key the block cannot do without: when its read fails, GuiReadKeys stops and the block
// itself returns 1.
#define FIELD_ENDS(T, key, type, member)                                                                               \
    Field                                                                                                              \
    {                                                                                                                  \
        key, type, offsetof(T, member), true                                                                           \
    }
// For an optional sub-block whose owner must know whether it was written. The flag member must be
// an int, and a failed read does not end the block.
#define FIELD_FLAG(T, key, type, member, flag)                                                                         \
    Field                                                                                                              \
    {                                                                                                                  \
        key, type, offsetof(T, member), false, offsetof(T, flag)                                                       \
    }

// Declared ahead because the calls go round: GuiReadField calls the block parsers, and these call
// ReadBlockFields or GuiReadField for their own keys. The tables nest to a fixed depth, such as
// item, spin, face, rect, so the recursion ends.
int ReadBlockFields(GuiReader* r, void* base, std::span<const Field> fields);
int GuiReadField(GuiReader* r, void* base, const Field& f);

// The field of the table named key, or null.
const Field* FindField(std::span<const Field> fields, const char* key)
{
    // The first match wins, so a key entered twice in one table would only ever fill the first
    // member.
    for (const Field& f : fields)
        if (GuiIsKey(key, f.key))
            return &f;
    return nullptr;
}

// ---- Shared blocks ------------------------------------------------------------

constexpr Field kTextFields[] = {
    FIELD(TextBlock, "font", FIELD_KEY, font),
    FIELD(TextBlock, "fontsize", FIELD_FLOAT, fontSize),
};

// The callback returns 0 for every key, so a bad value does not end the block. It fails only when
// the "{" is missing or the file ends before the "}".
int GuiParseTextBlock(GuiReader* r, TextBlock* t)
{
    // Cleared before the "{" is looked for: a block that fails to open leaves zeros, and a key
    // written twice keeps nothing of its first block.
    std::memset(t, 0, sizeof(*t));
    return GuiReadBlock(r, [&](const char* key) {
        // Handled outside the table because one key takes two tokens: "pos 4 2" gives posX 4 and
        // posY 2. Each read takes the next token whatever it is, so both numbers must be written.
        if (GuiIsKey(key, "pos")) {
            GuiReadFloat(r, &t->posX);
            GuiReadFloat(r, &t->posY);
        } else if (GuiIsKey(key, "align")) {
            char word[GUI_TOKEN_SIZE];
            // The end of the file after the word is not acted on here, since the loop's next token
            // read reports it.
            int ended = 0;
            // Another word leaves the alignment as it was.
            if (GuiReadValue(r, word, &ended) == 0) {
                if (GuiIsKey(word, "left"))
                    t->align = TEXT_ALIGN_LEFT;
                else if (GuiIsKey(word, "center"))
                    t->align = TEXT_ALIGN_CENTRE;
                else if (GuiIsKey(word, "right"))
                    t->align = TEXT_ALIGN_RIGHT;
            }
        } else if (const Field* f = FindField(kTextFields, key)) {
            // Tells the two entries of kTextFields apart by type and names the members directly
            // instead of using their offsets. A third entry would need a branch of its own here.
            if (f->type == FIELD_KEY)
                GuiReadKey(r, t->font);
            else
                GuiReadFloat(r, &t->fontSize);
        }
        return 0;
    });
}

// Only the rectangle can fail a face. Sprites and samples that are not written stay empty names
// from the memset.
constexpr Field kFaceFields[] = {
    FIELD_ENDS(ButtonFace, "rect", FIELD_RECT, rect), FIELD(ButtonFace, "sprite1", FIELD_KEY, sprite1),
    FIELD(ButtonFace, "sprite2", FIELD_KEY, sprite2), FIELD(ButtonFace, "sprite3", FIELD_KEY, sprite3),
    FIELD(ButtonFace, "sample1", FIELD_KEY, sample1), FIELD(ButtonFace, "sample2", FIELD_KEY, sample2),
};

// The result matters beyond the face: the spin block ends on a failed one, while
// GuiParseSliderBlock counts the good ones to decide whether the slider has buttons.
int GuiParseButtonFace(GuiReader* r, ButtonFace* f)
{
    std::memset(f, 0, sizeof(*f));
    return ReadBlockFields(r, f, kFaceFields);
}

// Failures climb through the "ends" marks: a file that ends inside button1's rect fails the rect,
// the face and this block, then the "spin" key of item_spin, and with it the dialog.
constexpr Field kSpinFields[] = {
    FIELD(SpinBlock, "buttonssize", FIELD_FLOAT, buttonsSize),
    FIELD(SpinBlock, "type", FIELD_INT, type),
    FIELD_ENDS(SpinBlock, "button1", FIELD_FACE, button1),
    FIELD_ENDS(SpinBlock, "button2", FIELD_FACE, button2),
};

// No "{" of its own: it is skipped as a token that is no key. The record
// keeps what its owner holds.
int GuiParseSpinBlock(GuiReader* r, SpinBlock* s)
{
    // Uses the key loop without GuiOpenBlock, so a "{" reaches the callback, matches no field and
    // returns 0. Nothing is cleared here, so the zeros of unwritten keys come from the record
    // GuiParseItem allocated.
    return GuiReadKeys(r, [&](const char* key) {
        const Field* f = FindField(kSpinFields, key);
        return f != nullptr ? GuiReadField(r, s, *f) : 0;
    });
}

// button0 and button1 are missing from the table because the parser has to count the faces that
// were read well, which GuiReadField does not tell it.
constexpr Field kSliderFields[] = {
    FIELD_ENDS(SliderState, "rect", FIELD_RECT, rect),           FIELD(SliderState, "size", FIELD_FLOAT, thumbSize),
    FIELD(SliderState, "sprite1", FIELD_KEY, sprite1),           FIELD(SliderState, "sprite2", FIELD_KEY, sprite2),
    FIELD(SliderState, "buttonssize", FIELD_FLOAT, buttonsSize), FIELD(SliderState, "sample", FIELD_KEY, sample),
};

// Does not know its direction: GuiReadField sets `vertical` once this returns, from the field
// type.
int GuiParseSliderBlock(GuiReader* r, SliderState* s)
{
    std::memset(s, 0, sizeof(*s));
    // One good button0 and one good button1 make 2. A failed face adds nothing and does not end
    // the slider block.
    int faces = 0;
    const int result = GuiReadBlock(r, [&](const char* key) {
        if (GuiIsKey(key, "button0"))
            faces += GuiParseButtonFace(r, &s->button0) == 0;
        else if (GuiIsKey(key, "button1"))
            faces += GuiParseButtonFace(r, &s->button1) == 0;
        else if (const Field* f = FindField(kSliderFields, key))
            return GuiReadField(r, s, *f);
        return 0;
    });
    // Set after the loop and also when the block failed, so the flag matches the faces read up to
    // that point.
    s->hasButtons = faces >= 2 ? 1 : 0;
    return result;
}

// A failed colour ends the edit block, and the item_editbox around it, whose "editbox" key is
// marked too. In a pull item the same failure is passed over, as its "editbox" key is not marked.
constexpr Field kEditFields[] = {
    FIELD(EditState, "password", FIELD_INT, password),          FIELD(EditState, "readonly", FIELD_INT, readonly),
    FIELD(EditState, "multiline", FIELD_INT, multiline),        FIELD(EditState, "text", FIELD_TEXT, style),
    FIELD_ENDS(EditState, "color1", FIELD_COLOR, color1),       FIELD_ENDS(EditState, "color2", FIELD_COLOR, color2),
    FIELD_ENDS(EditState, "backcolor", FIELD_COLOR, backColor), FIELD(EditState, "spacing", FIELD_FLOAT, spacing),
};

int GuiParseEditBlock(GuiReader* r, EditState* e)
{
    std::memset(e, 0, sizeof(*e));
    return ReadBlockFields(r, e, kEditFields);
}

// The numbered column keys and "numcolumns" are read by GuiParseListBlock itself, as they need an
// index or a range check. Of the colours, color1 is for plain rows, color2 for the selected one
// and color3 for the one under the mouse.
constexpr Field kListFields[] = {
    FIELD_ENDS(ListState, "rect", FIELD_RECT, area),
    FIELD(ListState, "spacing", FIELD_FLOAT, spacing),
    FIELD(ListState, "selectable", FIELD_INT, selectable),
    FIELD(ListState, "text", FIELD_TEXT, cellText),
    FIELD(ListState, "color1", FIELD_COLOR, color1),
    FIELD(ListState, "color2", FIELD_COLOR, color2),
    FIELD(ListState, "color3", FIELD_COLOR, color3),
    FIELD(ListState, "backcolor", FIELD_COLOR, backColor),
    FIELD(ListState, "autosizeback", FIELD_INT, autoSizeBack),
    FIELD(ListState, "sortbar", FIELD_INT, sortBar),
    FIELD(ListState, "sortbarheight", FIELD_FLOAT, sortBarHeight),
    FIELD(ListState, "sortbartext", FIELD_TEXT, sortBarText),
    FIELD(ListState, "sortbartextcolor", FIELD_COLOR, sortBarTextColor),
    FIELD(ListState, "sortbartextcolor2", FIELD_COLOR, sortBarTextColor2),
    FIELD(ListState, "sortbartextcolor3", FIELD_COLOR, sortBarTextColor3),
    FIELD(ListState, "sortbackcolor", FIELD_COLOR, sortBackColor),
    FIELD(ListState, "sort", FIELD_INT, sort),
    FIELD(ListState, "sortsprite1", FIELD_KEY, sortSprite1),
    FIELD(ListState, "sortsprite2", FIELD_KEY, sortSprite2),
};

// Column keys may come before "numcolumns", as their index is limited by GuiIndexedKey and not by
// the count read so far.
int GuiParseListBlock(GuiReader* r, ListState* l)
{
    // Also leaves rowBytes null, which EnsureStorage takes as the sign that the row storage has
    // yet to be made.
    std::memset(l, 0, sizeof(*l));
    return GuiReadBlock(r, [&](const char* key) {
        // Assigned inside the conditions below: each stem is tried in turn, and -1 sends the key
        // on to the next.
        int column = -1;
        if (GuiIsKey(key, "numcolumns")) {
            GuiReadInt(r, &l->numColumns);
            // The list code loops over numColumns and indexes the per-column arrays with it, so
            // the count must stay within them: -3 becomes 0, and anything above GUI_MAX_COLUMNS
            // becomes that limit.
            if (l->numColumns < 0 || l->numColumns > GUI_MAX_COLUMNS) {
                GuiLog("%s: numcolumns %d is outside 0..%d", r->path, l->numColumns, GUI_MAX_COLUMNS);
                l->numColumns = l->numColumns < 0 ? 0 : GUI_MAX_COLUMNS;
            }
        } else if ((column = GuiIndexedKey(key, "columnsize")) >= 0) {
            GuiReadFloat(r, &l->columnSize[column]);
        } else if ((column = GuiIndexedKey(key, "columntype")) >= 0) {
            // A set of bits: bit 0 makes an image column, bit 1 leaves the column's background
            // unfilled, so 3 does both.
            GuiReadInt(r, &l->columnType[column]);
        } else if ((column = GuiIndexedKey(key, "columntextid")) >= 0) {
            // The 20 title keys are made at the first one.
            if (l->columnTextIds == nullptr)
                l->columnTextIds = static_cast<char(*)[GUI_KEY_SIZE]>(GuiAllocZeroed(GUI_MAX_COLUMNS * GUI_KEY_SIZE));
            // Takes the name when the allocation failed. The token must be used up either way, or
            // it would be looked up as a key.
            char scratch[GUI_KEY_SIZE];
            GuiReadKey(r, l->columnTextIds != nullptr ? l->columnTextIds[column] : scratch);
        } else if (const Field* f = FindField(kListFields, key)) {
            return GuiReadField(r, l, *f);
        }
        return 0;
    });
}

// A token that is no key returns 0, and its value is then skipped the same way. The loop stops at
// the first "}" it sees, so an unknown key with a block in braces would close this block at its
// own "}".
int ReadBlockFields(GuiReader* r, void* base, std::span<const Field> fields)
{
    return GuiReadBlock(r, [&](const char* key) {
        const Field* f = FindField(fields, key);
        return f != nullptr ? GuiReadField(r, base, *f) : 0;
    });
}

// ---- Item kinds -----------------------------------------------------------------

constexpr Field kButtonItem[] = {
    FIELD_ENDS(ButtonItem, "button", FIELD_FACE, face), FIELD(ButtonItem, "text", FIELD_TEXT, text),
    FIELD(ButtonItem, "textid", FIELD_KEY, textId),     FIELD(ButtonItem, "color1", FIELD_COLOR, color1),
    FIELD(ButtonItem, "color2", FIELD_COLOR, color2),   FIELD(ButtonItem, "color3", FIELD_COLOR, color3),
};

// No key ends a tab, so a broken rectangle or text block leaves zeros and reading goes on. The
// item then fails only on a missing "{", a failed allocation or the end of the file.
constexpr Field kTabItem[] = {
    FIELD(TabItem, "group", FIELD_INT, group),     FIELD(TabItem, "rect", FIELD_RECT, rect),
    FIELD(TabItem, "sprite1", FIELD_KEY, sprite1), FIELD(TabItem, "sprite2", FIELD_KEY, sprite2),
    FIELD(TabItem, "sample1", FIELD_KEY, sample1), FIELD(TabItem, "sample2", FIELD_KEY, sample2),
    FIELD(TabItem, "textid", FIELD_KEY, textId),   FIELD(TabItem, "text", FIELD_TEXT, text),
    FIELD(TabItem, "color1", FIELD_COLOR, color1), FIELD(TabItem, "color2", FIELD_COLOR, color2),
};

// Both marked keys lead to the end of the dialog, since item_spin is a kind whose failure ends it.
constexpr Field kSpinItem[] = {
    FIELD_ENDS(SpinItem, "rect", FIELD_RECT, rect),
    FIELD_ENDS(SpinItem, "spin", FIELD_SPIN, spin),
    FIELD(SpinItem, "text", FIELD_TEXT, text),
    FIELD(SpinItem, "color", FIELD_COLOR, color),
};

constexpr Field kSliderItem[] = {
    FIELD(SliderItem, "slider", FIELD_SLIDER, slider),
    FIELD(SliderItem, "readonly", FIELD_INT, readonly),
};

// A radio's keys; a checkbox takes all but the first.
constexpr Field kRadioItem[] = {
    FIELD(CheckItem, "group", FIELD_INT, group),
    FIELD(CheckItem, "rect", FIELD_RECT, rect),
    FIELD(CheckItem, "spriteposx", FIELD_FLOAT, spritePosX),
    FIELD(CheckItem, "spriteposy", FIELD_FLOAT, spritePosY),
    FIELD(CheckItem, "spritesizex", FIELD_FLOAT, spriteSizeX),
    FIELD(CheckItem, "spritesizey", FIELD_FLOAT, spriteSizeY),
    FIELD(CheckItem, "sprite1", FIELD_KEY, sprite1),
    FIELD(CheckItem, "sprite2", FIELD_KEY, sprite2),
    FIELD(CheckItem, "sample1", FIELD_KEY, sample1),
    FIELD(CheckItem, "sample2", FIELD_KEY, sample2),
    FIELD(CheckItem, "textid", FIELD_KEY, textId),
    FIELD(CheckItem, "text", FIELD_TEXT, text),
    FIELD(CheckItem, "color", FIELD_COLOR, color),
};

constexpr Field kEditboxItem[] = {
    FIELD_ENDS(EditboxItem, "rect", FIELD_RECT, rect),
    FIELD_ENDS(EditboxItem, "editbox", FIELD_EDIT, edit),
    FIELD_FLAG(EditboxItem, "slider", FIELD_SCROLLBAR, slider, hasSlider),
    FIELD(EditboxItem, "sliderwidth", FIELD_FLOAT, sliderWidth),
};

// The rect of the slider block has no lasting effect here: GuiListItemReset replaces it with a
// strip at the right edge of the list, "sliderwidth" wide.
constexpr Field kListItem[] = {
    FIELD(ListItem, "list", FIELD_LIST, list),
    FIELD_FLAG(ListItem, "slider", FIELD_SCROLLBAR, slider, hasSlider),
    FIELD(ListItem, "sliderwidth", FIELD_FLOAT, sliderWidth),
};

// Only the rectangle ends a pull item. hasSlider and hasSpin record which of the two optional
// blocks were written.
constexpr Field kPullItem[] = {
    FIELD_ENDS(PullItem, "rect", FIELD_RECT, rect),
    FIELD(PullItem, "noselection", FIELD_INT, noSelection),
    FIELD(PullItem, "search", FIELD_INT, search),
    FIELD(PullItem, "pullwidth", FIELD_FLOAT, pullWidth),
    FIELD(PullItem, "text", FIELD_TEXT, text),
    FIELD(PullItem, "editbox", FIELD_EDIT, edit),
    FIELD(PullItem, "textcolor", FIELD_COLOR, textColor),
    FIELD(PullItem, "backcolor", FIELD_COLOR, backColor),
    FIELD(PullItem, "spacing", FIELD_FLOAT, spacing),
    FIELD(PullItem, "visiblerows", FIELD_INT, visibleRows),
    FIELD(PullItem, "pullbackcolor", FIELD_COLOR, pullBackColor),
    FIELD(PullItem, "pulltextcolor1", FIELD_COLOR, pullTextColor1),
    FIELD(PullItem, "pulltextcolor2", FIELD_COLOR, pullTextColor2),
    FIELD(PullItem, "switchsize", FIELD_FLOAT, switchSize),
    FIELD(PullItem, "sprite1", FIELD_KEY, sprite1),
    FIELD(PullItem, "sprite2", FIELD_KEY, sprite2),
    FIELD(PullItem, "sample", FIELD_KEY, sample),
    FIELD_FLAG(PullItem, "slider", FIELD_SCROLLBAR, slider, hasSlider),
    FIELD(PullItem, "sliderwidth", FIELD_FLOAT, sliderWidth),
    FIELD_FLAG(PullItem, "spin", FIELD_SPIN, spin, hasSpin),
};

// Every key but "textid" ends the item, and item_text ends its dialog, so a text block without its
// "{" stops the reading of the whole dialog.
constexpr Field kTextItem[] = {
    FIELD_ENDS(TextItem, "rect", FIELD_RECT, rect),    FIELD_ENDS(TextItem, "text", FIELD_TEXT, text),
    FIELD_ENDS(TextItem, "color", FIELD_COLOR, color), FIELD_ENDS(TextItem, "backcolor", FIELD_COLOR, backColor),
    FIELD(TextItem, "textid", FIELD_KEY, textId),
};

constexpr Field kBitmapItem[] = {
    FIELD_ENDS(BitmapItem, "rect", FIELD_RECT, rect),
    FIELD(BitmapItem, "sprite", FIELD_KEY, sprite),
};

constexpr Field kDarkboxItem[] = {
    FIELD_ENDS(DarkboxItem, "rect", FIELD_RECT, rect),
    FIELD_ENDS(DarkboxItem, "color", FIELD_COLOR, color),
};

// One row describes a kind in full. GuiIsItemKey and GuiParseItem both go through FindKind, so a
// new row makes the kind known to both at once.
struct ItemKind {
    const char* key;
    int kind;
    // Must be the size of the record the fields' offsets were taken from: GuiReadField writes at
    // those offsets without a check, and a smaller size would let it write past the allocation.
    int size; // of the per-kind record
    // Whether the kind takes a "guide" key. Where it does not, the key and its value are skipped
    // like unknown tokens.
    bool guide;
    bool endsDialog; // a failed read ends the dialog block
    std::span<const Field> fields;
};

// Checkbox and radio share CheckItem and one table. The checkbox drops the first entry with
// subspan(1), so "group" must stay at the front of kRadioItem; in a checkbox "group 2" is just two
// skipped tokens.
constexpr ItemKind kItemKinds[] = {
    {"item_button", WIDGET_BUTTON, sizeof(ButtonItem), true, true, kButtonItem},
    {"item_tab", WIDGET_TAB, sizeof(TabItem), true, false, kTabItem},
    {"item_spin", WIDGET_SPIN, sizeof(SpinItem), false, true, kSpinItem},
    {"item_slider", WIDGET_SLIDER, sizeof(SliderItem), false, false, kSliderItem},
    {"item_checkbox", WIDGET_CHECKBOX, sizeof(CheckItem), true, false, std::span(kRadioItem).subspan(1)},
    {"item_radio", WIDGET_RADIO, sizeof(CheckItem), false, false, kRadioItem},
    {"item_editbox", WIDGET_EDITBOX, sizeof(EditboxItem), false, false, kEditboxItem},
    {"item_list", WIDGET_LIST, sizeof(ListItem), false, false, kListItem},
    {"item_pull", WIDGET_PULL, sizeof(PullItem), false, false, kPullItem},
    {"item_text", WIDGET_TEXT, sizeof(TextItem), false, true, kTextItem},
    {"item_bitmap", WIDGET_BITMAP, sizeof(BitmapItem), true, true, kBitmapItem},
    {"item_darkbox", WIDGET_DARKBOX, sizeof(DarkboxItem), false, true, kDarkboxItem},
};

// Reads the value of one key; 1 when it failed and the key's failure ends
// its block.
int GuiReadField(GuiReader* r, void* base, const Field& f)
{
    // The offset counts bytes, hence the cast to char* before adding.
    void* p = static_cast<char*>(base) + f.offset;
    int result = 0;
    switch (f.type) {
    case FIELD_INT:
        result = GuiReadInt(r, static_cast<int*>(p));
        break;
    case FIELD_FLOAT:
        result = GuiReadFloat(r, static_cast<float*>(p));
        break;
    case FIELD_KEY:
        result = GuiReadKey(r, static_cast<char*>(p));
        break;
    case FIELD_COLOR:
        result = GuiParseColor(r, static_cast<UiColor*>(p));
        break;
    case FIELD_RECT:
        result = GuiParseRect(r, static_cast<Rect*>(p));
        break;
    case FIELD_TEXT:
        result = GuiParseTextBlock(r, static_cast<TextBlock*>(p));
        break;
    case FIELD_FACE:
        result = GuiParseButtonFace(r, static_cast<ButtonFace*>(p));
        break;
    case FIELD_SPIN:
        result = GuiParseSpinBlock(r, static_cast<SpinBlock*>(p));
        break;
    case FIELD_SLIDER:
    case FIELD_SCROLLBAR:
        result = GuiParseSliderBlock(r, static_cast<SliderState*>(p));
        // Has to follow the parse, because GuiParseSliderBlock clears the whole record first. It
        // is set after a failed parse too.
        static_cast<SliderState*>(p)->vertical = f.type == FIELD_SCROLLBAR ? 1 : 0;
        break;
    case FIELD_EDIT:
        result = GuiParseEditBlock(r, static_cast<EditState*>(p));
        break;
    case FIELD_LIST:
        result = GuiParseListBlock(r, static_cast<ListState*>(p));
        break;
    }
    // Set whatever the result was: a "slider" key without its "{" still gives hasSlider 1, with a
    // slider record of zeros.
    if (f.flag != NO_FLAG)
        *reinterpret_cast<int*>(static_cast<char*>(base) + f.flag) = 1;
    // The one place where a failure is dropped or passed on. A dropped one lets the block go on
    // with the next token.
    return f.ends ? result : 0;
}

// Returns a pointer into the constant table, so it stays valid and may be compared or kept.
const ItemKind* FindKind(const char* key)
{
    for (const ItemKind& k : kItemKinds)
        if (GuiIsKey(key, k.key))
            return &k;
    return nullptr;
}

} // namespace

bool GuiIsItemKey(const char* key)
{
    return FindKind(key) != nullptr;
}

// *endsDialog is set before anything can fail, so it holds for each return of 1. It is also true
// after a good read of such a kind, so it means something only together with a failure.
int GuiParseItem(GuiReader* r, Control* c, const char* key, bool* endsDialog)
{
    const ItemKind* kind = FindKind(key);
    *endsDialog = kind != nullptr && kind->endsDialog;
    // Without "{" the item stays of kind 0, with no record.
    if (kind == nullptr || GuiOpenBlock(r))
        return 1;
    // Zero-filled so that keys the layout leaves out read as 0 or as empty names, and so that
    // pointers inside the record start as null.
    void* state = GuiAllocZeroed(kind->size);
    if (state == nullptr)
        return 1;
    // Kind and record are set together and before the keys are read. An item that fails halfway
    // therefore keeps both, with the fields read so far, and the record stays reachable through c.
    c->kind = kind->kind;
    c->state = state;
    // The keys common to the kinds are tried before the kind's table, so a table entry called
    // "name" or "tooltip" would never be reached.
    return GuiReadKeys(r, [&](const char* token) {
        if (GuiIsKey(token, "name"))
            GuiReadName(r, c->name, sizeof(c->name));
        else if (GuiIsKey(token, "tooltip"))
            GuiReadKey(r, c->tooltip);
        else if (kind->guide && GuiIsKey(token, "guide"))
            GuiReadKey(r, c->guide);
        else if (const Field* f = FindField(kind->fields, token))
            return GuiReadField(r, state, *f);
        return 0;
    });
}
