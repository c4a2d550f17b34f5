// Clipboard text of the Linux platform layer, over SDL2. The program's text
// is single-byte; the desktop's clipboard holds UTF-8.
#pragma once

// Puts text on the clipboard; 0, or 1 when there is no display or the
// desktop refuses it.
int PlatClipboardSetText(const char* text);

// Copies the clipboard's text into out (size bytes, always ended when
// size > 0), characters without a single-byte code as '?'; 0, or 1 (out "")
// when there is no text or no display.
int PlatClipboardGetText(char* out, int size);
