// The program's texts are single-byte (Windows code page 1252); the desktop
// and the terminal speak UTF-8. These convert between the two at the edges:
// clipboard, typed text and console lines.
#pragma once

// Writes text as UTF-8 into out (size bytes, always ended when size > 0),
// never splitting a character. 0, or 1 when out was too small.
int PlatTextToUtf8(const char* text, char* out, int size);

// Writes UTF-8 text as single-byte codes into out (size bytes, always ended
// when size > 0); a character without a code, or a malformed sequence, gives
// '?'. 0, or 1 when out was too small.
int PlatTextFromUtf8(const char* utf8, char* out, int size);

// The single-byte code of one Unicode code point, or 0 when it has none.
int PlatCodeFromUnicode(unsigned int codePoint);
