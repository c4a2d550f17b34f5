// INI settings files: "[section]" headers and "key=value" lines. Every read
// and write names the file, section and key and works on the whole file;
// reads go through the virtual file system (plain or packed, cached), writes
// rewrite the plain file in a normal form and replace it only when complete.
// Sections and keys compare ignoring case; only the first section of a name
// counts.
#pragma once

// Lines hold at most 299 characters for reading (the rest of a longer line is
// skipped); values read are at most 299 characters.
constexpr int INI_LINE_SIZE = 300;
// A section name holds at most 109 characters.
constexpr int INI_SECTION_MAX = 109;

// Copies the value of key in the first matching section, cut to size - 1
// characters, into text; 0. 1, text untouched, when the file does not open,
// the section or key is absent, or size is below 1.
int IniReadString(const char* path, const char* section, const char* key, char* text, int size);

// Reads the value as a decimal int (as atoi); 0. 1 as IniReadString, *out
// untouched: callers store their default first.
int IniReadInt(const char* path, const char* section, const char* key, int* out);

// Reads the value as a decimal number in the "C" locale; 0. 1 as IniReadInt.
int IniReadFloat(const char* path, const char* section, const char* key, float* out);

// Sets key in section to value and rewrites the file (created when missing);
// 0. 1, with the old file intact, when it cannot be read or written whole, or
// when the section, key or value holds a line break, the key holds '=' or
// starts with '[', or the section is too long: such texts would make other
// keys or sections.
int IniWriteString(const char* path, const char* section, const char* key, const char* value);

// Writes value formatted "%d" through IniWriteString.
int IniWriteInt(const char* path, const char* section, const char* key, int value);

// Writes value formatted "%f" in the "C" locale (0.500000) through IniWriteString.
int IniWriteFloat(const char* path, const char* section, const char* key, float value);

// First character of text that is not a blank or tab; null when text is
// empty or holds nothing else.
char* IniTrimLeft(char* text);

// Position behind the last character that is not a blank, tab, CR or LF,
// where the caller ends text; null when text is empty or holds nothing else.
char* IniTrimRight(char* text);
