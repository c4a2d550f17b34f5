// Naming why a reader refuses a content file: "<file>: <key> = <value>: <why>",
// one line in the log for each refusal, with the value quoted as the file
// writes it, so that whoever made the file can find the line and mend it.
// Every reader of content files names its refusals here, whatever its layer.
#pragma once

// A quoted value keeps at most this many characters of the file's text; a
// longer one is cut and ends in CFG_QUOTE_CUT.
constexpr int CFG_QUOTE_CHARS = 64;
constexpr char CFG_QUOTE_CUT[] = "... (cut)";
constexpr int CFG_QUOTE_SIZE = CFG_QUOTE_CHARS + static_cast<int>(sizeof(CFG_QUOTE_CUT));

// Why a number not read whole is refused (CfgNumberSource): a refusal of
// that number's key names the value so, whatever its check found wrong with
// the part that was read.
constexpr char CFG_NOT_WHOLE_WHY[] = "not a number this reader reads whole; the file is refused";

// text into quote (CFG_QUOTE_SIZE bytes), cut as above when longer. Control
// characters are shown escaped ("\t", "\n", "\r", else "\x1b" and the
// like), each escape counting as the characters it shows; the rest stands
// as written.
void CfgQuoteValue(char* quote, const char* text);

// Names the refusal of key with a value of the caller's (formatted as printf
// does, then quoted): for values that no one key of the file holds (an id
// asked for, two keys together).
void CfgNameRefusal(const char* file, const char* key, const char* why, const char* valueFormat, ...)
    __attribute__((format(printf, 4, 5)));

// Names the refusal of the formatted key of the file open in handle, with its
// value as the file writes it ("(missing)" when the file has no such key).
// 1, the refusal a reader answers.
int CfgNameRefusedKey(int handle, const char* why, const char* keyFormat, ...) __attribute__((format(printf, 3, 4)));

// The value of key in the file at path, quoted (CFG_QUOTE_SIZE bytes) as a
// refusal quotes it; "(missing)" when the file or the key is not there. For
// a reason that names a second key beside the one refused.
void CfgQuotePathKey(char* quote, const char* path, const char* key);

// As CfgNameRefusedKey for a file read and closed before: the value is read
// again from the file at path. 1.
int CfgNameRefusedPathKey(const char* path, const char* key, const char* why);

// Names a refused file whose refusal has no key of its own: "<file>: <why>".
void CfgNameRefusedFile(const char* file, const char* why);

// How many refusals have been named so far: a caller sees whether a load it
// ran named why it failed.
int CfgRefusalsNamed();

// An index or count read from the formatted key of the file open in handle:
// 0 when it lies in first..last; else the key is named as CfgNameRefusedKey
// names it, and 1.
int CfgCheckIndex(int handle, int index, int first, int last, const char* keyFormat, ...)
    __attribute__((format(printf, 5, 6)));
