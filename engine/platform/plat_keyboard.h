// What a key types under the desktop's current keyboard layout, for showing a
// bound key by its character.
#pragma once

// The single-byte character of the key with that key code (letters upper
// case), or 0 when it types none or the code is outside 0..255.
int PlatKeyCharOfCode(int code);
