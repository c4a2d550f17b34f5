// Small text helpers shared by both modules: white-space trimming, the
// program's case-insensitive comparison, and path functions that split, join
// and clean relative paths written with either separator.
#pragma once

#include <cstdarg>

// Size of every path buffer in the program; paths hold at most 259 characters.
constexpr int STR_PATH_SIZE = 260;

// Position of the first character of text that is not white space (the end of
// the text when all are). White space is bytes 9..13 and 32 only.
const char* StrTrimLeft(const char* text);
char* StrTrimLeft(char* text);

// Ends text behind its last character that is not white space; returns text.
char* StrTrimRight(char* text);

// The fold of every case-insensitive name compare in the program: A-Z to
// a-z, every other byte as it is (no locale, no code page).
inline char StrFoldAZ(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// text past a UTF-8 byte-order mark at its start (editors put one before the
// first line); text itself when it has none.
const char* StrSkipUtf8Bom(const char* text);

// Compares with A-Z folded to a-z; every other byte compares by its unsigned
// value. 0 when equal, else the difference of the first differing bytes.
int StrICmp1252(const char* a, const char* b);

// Folder part of path up to and including its last separator ("C:" plus a
// backslash for a drive-only prefix; "" otherwise or when path is over 259
// characters). Static buffer, overwritten by the next call.
const char* StrPathFolder(const char* path);

// Name part behind the last separator (or ':'), cut at its first '.'; "" for
// paths over 259 characters. Static buffer, overwritten by the next call.
const char* StrPathBaseName(const char* path);

// Text behind the last '.' of path, pointing into path; "" when there is none.
const char* StrPathExtension(const char* path);

// Copies the next segment of path, its separator written as '/', into segment
// (STR_PATH_SIZE bytes) and returns the position behind it (the end of path for
// a last segment without separator); null, with an empty segment, when path is
// empty or the segment would not fit.
const char* StrPathNextSegment(const char* path, char* segment);

// Cuts the last segment off path in place (a trailing separator is passed
// over); 0, or 1 with path unchanged when it is empty or a lone separator.
int StrPathDropLastSegment(char* path);

// Writes path without "./" and "../" segments into out (STR_PATH_SIZE bytes);
// 0, or 1 when a ".." would climb above the start of path (out then holds the
// part built so far) or path is over 259 characters (out empty).
int StrPathCanonicalize(const char* path, char* out);

// Bounded copy that always terminates (when size > 0); returns dst.
char* StrCopy(char* dst, int size, const char* src);

// ---- Numbers in text files ------------------------------------------------
// Text files hold numbers in the "C" locale whatever the user's locale.

// vsnprintf into dst (size bytes, always terminated when size > 0) with the
// "C" locale's decimal point; returns what vsnprintf returns.
int StrVPrintfC(char* dst, int size, const char* format, va_list args);
int StrPrintfC(char* dst, int size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The decimal number at text with '.' as the point whatever the locale:
// leading white space skipped, then an optional sign, digits with an optional
// point and exponent up to the first other character. No hexadecimal, "inf"
// or "nan"; 0.0 when no number starts there; clamped to the float range.
float StrToFloatC(const char* text);
// StrToFloatC, and in *end where the reading stopped (text itself when no
// number starts there).
float StrToFloatCEnd(const char* text, const char** end);

// The decimal integer at text, read like atoi (leading white space and a sign,
// then digits up to the first other character; 0 when there are none),
// saturated to the range of int.
int StrToInt(const char* text);
// StrToInt, and in *end where the reading stopped (text itself when no
// digits start there).
int StrToIntEnd(const char* text, const char** end);
