// The layout reader: the uidef (aspect, pointer, tooltip and guide styles,
// sound attenuation, the menu files) and the menu files with their dialog
// blocks, read token by token into the GUI's records.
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
#include "engine/gui/gui_layout_read.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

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

int GuiParseDialog(GuiReader* r, Dialog* d, int handle)
{
    bool warned = false;
    return GuiReadBlock(r, [&](const char* tok) {
        if (GuiIsKey(tok, "name"))
            return GuiReadName(r, d->name, sizeof(d->name));
        if (!GuiIsItemKey(tok))
            return 0;
        bool kept = false;
        Control* c = NewControl(handle, &kept);
        if (c == nullptr)
            return 1;
        bool endsDialog = false;
        const int result = GuiParseItem(r, c, tok, &endsDialog);
        // An item beyond the 100th is read so the file goes on in step.
        if (!kept) {
            if (!warned)
                GuiLog("%s: dialog \"%s\" has more than %d items; the rest are left out", r->path, d->name,
                       GUI_MAX_ITEMS);
            warned = true;
            GuiFreeControl(c);
        }
        return result != 0 && endsDialog ? 1 : 0;
    });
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
    GuiReader r = {file, path};
    bool warned = false;
    char tok[GUI_TOKEN_SIZE];
    while (!VfsEof(file)) {
        GuiReadToken(&r, tok);
        if (!GuiIsKey(tok, "dialog"))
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

int GuiParseUidefMenus(GuiReader* r)
{
    bool warned = false;
    return GuiReadBlock(r, [&](const char* tok) {
        if (!GuiIsKey(tok, "addmenu"))
            return 0;
        char name[GUI_MENU_FILE_SIZE];
        name[0] = '\0';
        if (GuiReadName(r, name, sizeof(name)))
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
        return 0;
    });
}

int GuiParsePointerSprite(GuiReader* r)
{
    UiPointer* p = &gUi.pointer;
    return GuiReadBlock(r, [&](const char* key) {
        if (GuiIsKey(key, "sprite"))
            GuiReadKey(r, p->sprite);
        else if (GuiIsKey(key, "shadow"))
            GuiReadKey(r, p->shadow);
        else if (GuiIsKey(key, "sizex"))
            GuiReadFloat(r, &p->sizeX);
        else if (GuiIsKey(key, "sizey"))
            GuiReadFloat(r, &p->sizeY);
        return 0;
    });
}

int GuiParsePointer(GuiReader* r)
{
    return GuiReadBlock(r, [&](const char* key) {
        if (GuiIsKey(key, "normal"))
            GuiParsePointerSprite(r);
        return 0;
    });
}

constexpr const char* kArrowKeys[4] = {"arrow_tl", "arrow_tr", "arrow_bl", "arrow_br"};

int ParseStyle(GuiReader* r, GuiTextStyle* style, bool guide)
{
    return GuiReadBlock(r, [&](const char* key) {
        if (GuiIsKey(key, "font")) {
            GuiReadKey(r, style->font);
            // A second "font" replaces the first.
            if (style->fontHandle != 0)
                GuiFreeFont(style->fontHandle);
            style->fontHandle = 0;
            if (style->font[0] != '\0')
                GuiLoadFont(&style->fontHandle, style->font);
        } else if (GuiIsKey(key, "fontsize")) {
            GuiReadFloat(r, &style->fontSize);
        } else if (GuiIsKey(key, "fontcolor")) {
            GuiParseColor(r, &style->fontColor);
        } else if (GuiIsKey(key, "backcolor")) {
            GuiParseColor(r, &style->backColor);
        } else if (GuiIsKey(key, "bordercolor")) {
            GuiParseColor(r, &style->borderColor);
        } else if (guide) {
            for (int i = 0; i < 4; i++) {
                if (!GuiIsKey(key, kArrowKeys[i]))
                    continue;
                GuiReadKey(r, style->arrowNames[i]);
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
void ReadRatio(GuiReader* r)
{
    char tok[GUI_TOKEN_SIZE];
    int ended = 0;
    GuiReadValue(r, tok, &ended);
    const char* colon = std::strchr(tok, ':');
    const bool digits = tok[0] >= '0' && tok[0] <= '9' && colon != nullptr && colon[1] >= '0' && colon[1] <= '9';
    const int w = digits ? GuiParseInt(tok) : 0;
    const int h = digits ? GuiParseInt(colon + 1) : 0;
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
    // Every load starts from an empty GUI: no menus, stack, styles,
    // languages or samples.
    std::memset(&gUi, 0, sizeof(gUi));
    int handle = 0;
    if (file == nullptr || VfsOpen(&handle, file) != 0)
        return 1;
    gUi.loaded = 1;
    gUi.defAspect = 4.0f / 3.0f;
    // The file opened, so its path and folder fit a path buffer.
    StrCopy(gUi.folder, sizeof(gUi.folder), StrPathFolder(file));

    GuiReader r = {handle, file};
    char tok[GUI_TOKEN_SIZE];
    while (!VfsEof(handle)) {
        GuiReadToken(&r, tok);
        int stop = 0;
        if (GuiIsKey(tok, "ratio"))
            ReadRatio(&r);
        else if (GuiIsKey(tok, "uidef"))
            stop = GuiParseUidefMenus(&r);
        else if (GuiIsKey(tok, "pointer"))
            stop = GuiParsePointer(&r);
        else if (GuiIsKey(tok, "tooltip"))
            stop = ParseStyle(&r, &gUi.tooltip, false);
        else if (GuiIsKey(tok, "guide"))
            stop = ParseStyle(&r, &gUi.guide, true);
        else if (GuiIsKey(tok, "volume_attenuation"))
            GuiReadFloat(&r, &gUi.volumeAttenuation);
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
    // A ratio such as 2000000000:1 must not overflow the grid's width.
    gUi.pixelWidth = static_cast<int>(std::min(std::floor(gUi.defAspect * 900.0 + 0.5), 1e9));
    return 0;
}
