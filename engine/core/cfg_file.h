// Reader of the slash-key configuration format of content files: named blocks
// in braces holding "key = value" lines, a value addressed by the block names
// and the key joined by '/' ("Steer/Damper/Setting3"). Up to 10 files are
// open at once, each read once at open into an index of its keys, so a
// lookup costs one hash of the key, not a walk of the file.
#pragma once

#include "engine/core/cfg_refusal.h"

#include <cstdarg>

constexpr int CFG_FILE_COUNT = 10;
// A formatted key holds at most 111 characters, in at most 8 segments of at
// most 99 characters each; longer keys are never found.
constexpr int CFG_KEY_SIZE = 112;
constexpr int CFG_MAX_SEGMENTS = 8;
constexpr int CFG_SEGMENT_SIZE = 100;
// Lines hold at most 1,023 characters; a longer line is read as lines of
// 1,023 characters and a rest. So a value holds at most 1,022 characters and
// fits a buffer of CFG_LINE_SIZE.
constexpr int CFG_LINE_SIZE = 1024;

// Opens path into a free slot (the lowest keeping no index, else the one
// opened longest ago); 0 and handle = slot + 1, or 1 and handle 0 when all
// slots are in use or the file cannot be opened. While the file cache is on,
// a file indexed before and unchanged since takes its kept index unread.
int CfgOpen(int* outHandle, const char* path);

// 0 with the Fletcher-16 of the whole file at path when the reader keeps its
// index (file cache on, the file unchanged since it was read); else 1.
int CfgKeptSum(const char* path, int* sum);

// Formats the key (printf rules) and copies its value, cut to size - 1
// characters, into text: 0 when found, 1 and "" when not (or the key is too
// long). Invalid handle or size below 1: 1, text untouched.
int CfgReadString(int handle, char* text, int size, const char* keyFormat, ...) __attribute__((format(printf, 4, 5)));

// Formats the key and reads one int (CfgReadIntsV with count 1).
int CfgReadInt(int handle, int* out, const char* keyFormat, ...) __attribute__((format(printf, 3, 4)));

// Formats the key and reads up to count comma-separated ints (CfgReadIntsV).
int CfgReadInts(int handle, int* out, int count, const char* keyFormat, ...) __attribute__((format(printf, 4, 5)));

// Sets count ints to 0, then fills them in order from the comma-separated
// value of key (first 111 characters), each read like atoi; 0 when the key
// was found, 1 when not or for an invalid handle. count below 1: 1, nothing
// written.
int CfgReadIntsV(int handle, int* out, int count, const char* key);

// Formats the key and reads one float (CfgReadFloatsV with count 1).
int CfgReadFloat(int handle, float* out, const char* keyFormat, ...) __attribute__((format(printf, 3, 4)));

// Formats the key and reads up to count comma-separated floats (CfgReadFloatsV).
int CfgReadFloats(int handle, float* out, int count, const char* keyFormat, ...) __attribute__((format(printf, 4, 5)));

// As CfgReadIntsV, each piece read as a decimal number in the "C" locale.
int CfgReadFloatsV(int handle, float* out, int count, const char* key);

// The path the file of handle was opened with; "" for an invalid handle.
const char* CfgFilePath(int handle);

// Closes the file and frees the slot; 0, or 1 for an invalid handle.
int CfgClose(int handle);

// The largest magnitude of the numbers the int and float readers above have
// returned since it was last set, and setting it: a loader that bounds what
// its files may hold sets it to 0 before it reads and looks at it after.
double CfgNumberPeak();
void CfgSetNumberPeak(double peak);

// A bound of its own for the numbers of the keys that end in key (whole
// segments, without regard to case): the largest magnitude they may hold.
struct CfgNumberBound {
    const char* key;
    double max;
};

// Where the number that last raised the peak was read: the file, the key,
// the value as read and as the file writes it (quoted, CfgQuoteValue), and
// the key's own bound (infinity when none). A number not read whole (no
// digits, or more than blanks behind them: "0x1p30", "12abc", "nan") raises
// the peak to infinity as one beyond its bound does, marked partial. Once
// the peak is infinite it names the first such number, so that a refused
// file can be named with what to mend; named is the loader's mark that it
// was.
struct CfgNumberSource {
    char path[260];
    char key[CFG_KEY_SIZE];
    char text[CFG_QUOTE_SIZE];
    double value;
    double bound;
    bool partial;
    bool named;
};
const CfgNumberSource& CfgNumberPeakSource();
void CfgSetNumberPeakSource(const CfgNumberSource& source);

// The bounds the readers above hold keys to while a loader reads (count
// entries; none at first), and setting them: a number beyond its key's
// bound raises the peak to infinity. A key matching no entry holds no
// bound of its own.
void CfgNumberBounds(const CfgNumberBound** bounds, int* count);
void CfgSetNumberBounds(const CfgNumberBound* bounds, int count);

// Formats keyFormat into buffer (CFG_KEY_SIZE bytes) and returns it; null
// when the key does not fit, since a cut key could find another key's value.
// For readers of their own that take a key format.
const char* CfgFormatKey(char* buffer, const char* keyFormat, va_list args);

// The lookup of one formatted key in the file of slot (0..9): 0 and the value
// cut to size - 1 characters, or 1 and "".
int CfgLookup(int slot, char* text, int size, const char* key);

// First position of text that is not a blank, tab, CR or LF; null for null.
char* CfgTrimLeft(char* text);

// Position behind the last character of text that is not a blank, tab, CR or
// LF (text itself when all are), where the caller ends it; null for null.
char* CfgTrimRight(char* text);
