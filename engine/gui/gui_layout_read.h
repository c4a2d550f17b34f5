// The layout reader's tokens and values, shared by the readers of the uidef,
// the menu files and the item blocks: one token at a time with the file's
// end told apart, numbers, names that must fit their fields, colours and
// rectangles, and the block loop that skips tokens that are no key.
#pragma once

#include "engine/gui/gui_state.h"

struct GuiReader {
    int file;
    const char* path;
};

// Compares a token with a key, ignoring case.
bool GuiIsKey(const char* token, const char* key);
// Next token into tok (GUI_TOKEN_SIZE bytes): a longer one is cut to 111
// characters and its rest skipped. 1 when the file has ended: nothing is
// left after the token (or there was no token).
int GuiReadToken(GuiReader* r, char* tok);
// A value token: 1 when no token was left, else 0 with tok; *ended tells
// whether the file ended after it.
int GuiReadValue(GuiReader* r, char* tok, int* ended);
// Sign and decimal digits up to the first other byte, clamped to the int
// range; a token that does not begin with a number gives 0.
int GuiParseInt(const char* tok);
// The value readers store what they read and return 1 when the file ended
// before or just after it.
int GuiReadInt(GuiReader* r, int* out);
int GuiReadFloat(GuiReader* r, float* out);
// A name into a field of size bytes; one that does not fit leaves the field
// empty, so that it never names another file or item.
int GuiReadName(GuiReader* r, char* field, int size);
// A language key or a sprite, font or sample name (31 characters).
int GuiReadKey(GuiReader* r, char* field);
// Four integers c1 c2 c3 c4 into c1 << 24 | c2 << 16 | c3 << 8 | c4, each
// taken as unsigned and limited to 255; kept as it was when the file ends
// among them.
int GuiParseColor(GuiReader* r, UiColor* color);
// Written x1 y1 x2 y2, stored x1 x2 y1 y2; only when all four were read.
int GuiParseRect(GuiReader* r, Rect* rect);
// "{"; 1 when the first token is anything else (it is used up) or the file
// ends after it.
int GuiOpenBlock(GuiReader* r);
// Whether key opens an item block ("item_button" ...).
bool GuiIsItemKey(const char* key);
// Reads the item block that key opens into c: "{", then the kind, its
// zero-filled record and its keys up to "}"; 1 when the block failed, with
// *endsDialog telling whether that failure ends the dialog block.
int GuiParseItem(GuiReader* r, Control* c, const char* key, bool* endsDialog);

// "columnsize%d" and its like, %d from 0 to 19: the index, else -1.
int GuiIndexedKey(const char* tok, const char* stem);

// Keys until "}": 0 at the "}", 1 when the file ends or onKey returns 1 (a
// failing read that ends the block). Tokens that are no key are skipped.
template <class F> int GuiReadKeys(GuiReader* r, F&& onKey)
{
    char tok[GUI_TOKEN_SIZE];
    for (;;) {
        if (GuiReadToken(r, tok))
            return 1;
        if (GuiIsKey(tok, "}"))
            return 0;
        if (onKey(tok))
            return 1;
    }
}

template <class F> int GuiReadBlock(GuiReader* r, F&& onKey)
{
    if (GuiOpenBlock(r))
        return 1;
    return GuiReadKeys(r, onKey);
}
