// The small tokenizer of typed command lines (the chat line's commands and
// the server consoles): every function takes a position in a zero-terminated
// text and returns the position after what it read, or null. A character is
// blank when its code is 32 or below.
#pragma once

// The first non-blank character, or the terminating zero.
const char* CmdSkipBlanks(const char* text);
// After the first non-blank character (stored in *out); null when only
// blanks remain.
const char* CmdReadChar(char* out, const char* text);
// After the decimal digits that follow the blanks (at most 79 taken, the rest
// stay); null without a digit. A number beyond int gives -1, which names
// nobody.
const char* CmdReadNumber(int* out, const char* text);
// Skips blanks and copies non-blank characters while fewer than size - 1 are
// copied; null when size is below 1. An over-long word leaves its rest in the
// text; an empty word is not a failure.
const char* CmdReadWord(char* out, int size, const char* text);
