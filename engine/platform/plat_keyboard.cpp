// Key characters through SDL's keymap.
#include "engine/platform/plat_keyboard.h"

#include "engine/platform/plat_text.h"
#include "engine/platform/plat_window.h"

#include <SDL.h>

// Walks the scancodes for the first one that maps to code, then asks SDL's current layout what
// that key types.
int PlatKeyCharOfCode(int code)
{
    if (code <= 0 || code > 255)
        return 0;
    for (int sc = 0; sc < SDL_NUM_SCANCODES; sc++) {
        if (PlatKeyCodeFromScancode(sc) != code)
            continue;
        const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc));
        // Keys without a character, such as F1, have keycodes carrying this mask bit.
        if (key <= 0 || (key & SDLK_SCANCODE_MASK))
            return 0;
        if (key >= 'a' && key <= 'z')
            return key - 'a' + 'A';
        return PlatCodeFromUnicode(static_cast<unsigned int>(key));
    }
    return 0;
}
