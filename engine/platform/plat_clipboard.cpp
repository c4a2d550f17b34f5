/*
 * Passes text between the program and SDL's clipboard, converting it on the way; both directions
 * fail unless the video side is open.
 */
#include "engine/platform/plat_clipboard.h"

#include "engine/platform/plat_text.h"
#include "engine/platform/plat_window.h"

#include <SDL.h>

#include <cstring>
#include <vector>

int PlatClipboardSetText(const char* text)
{
    if (!PlatVideoIsOpen())
        return 1;
    // Every single-byte code takes at most three bytes in UTF-8.
    std::vector<char> utf8(std::strlen(text) * 3 + 1);
    // Three characters get 10 bytes: nine plus the terminator.
    PlatTextToUtf8(text, utf8.data(), static_cast<int>(utf8.size()));
    return SDL_SetClipboardText(utf8.data()) == 0 ? 0 : 1;
}

int PlatClipboardGetText(char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    if (!PlatVideoIsOpen() || !SDL_HasClipboardText())
        return 1;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8)
        return 1;
    PlatTextFromUtf8(utf8, out, size);
    // SDL allocated this string, so SDL_free releases it, after the conversion has read it.
    SDL_free(utf8);
    return 0;
}
