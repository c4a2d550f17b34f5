// INI settings files: "[section]" headers and "key=value" lines. Every read
// and write names the file, section and key and works on the whole file;
// reads go through the virtual file system (plain or packed, cached), writes
// rewrite the plain file in a normal form and replace it only when complete.
// Sections and keys compare ignoring case; only the first section of a name
// counts. A save of several keys builds the new text once in an IniEdit and
// replaces the file once, so a stop mid-save leaves the old or the new file.
#pragma once

#include "engine/platform/plat_file.h"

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

// The first key of reference that path lacks: every key line of the first
// section of each name in reference (as reads find them) is looked up in
// path. A key that path holds on a last line without its line end counts as
// lacking when its value is empty or a beginning of reference's other one:
// every writer ends its lines, so that value was cut. Another value there is
// an edit by hand and counts as held. 0 with that section and key (cut to
// their sizes); 1 when
// path holds them all or reference does not open. A settings file that lacks
// a key its older copy holds was cut short.
int IniFindMissingKey(const char* path, const char* reference, char* section, int sectionSize, char* key, int keySize);

// Adds to path every key that IniFindMissingKey would name (a cut value is
// replaced), with the value a read of reference gives, replacing path once;
// 0, also when none was missing (path is then not touched). 1, path as it
// was, when either file cannot be read or path cannot be written whole. For a
// file cut short whose older copy holds what it lost; not for a held file.
int IniAddMissingKeys(const char* path, const char* reference);

// Ends path's last line when the plain file lacks its final line end (an
// edit by hand), so that no later check takes that line for one cut short.
// 0, also when there was nothing to end; 1 when the file cannot be written.
int IniEndLastLine(const char* path);

// ---- Edits: several keys of one file, replaced once -----------------------
// The new text is built in memory by the same rewrite as IniWriteString, so a
// commit leaves byte for byte what the same single writes in order would.

struct IniEdit {
    char path[PLAT_PATH_SIZE]; // the file as the caller named it
    char* text;                // the new content (MemAlloc); null before the first set
    int size;                  // bytes of text
    int open;                  // 1 from IniEditBegin to commit or abort
    int changed;               // a set took effect: commit has something to write
};

// Reads path's plain file (a missing one is an empty edit); 0. 1, with the
// edit closed, when the file exists but cannot be read whole.
int IniEditBegin(IniEdit* edit, const char* path);

// As IniWriteString, on the edit's text: 0, or 1 with the text unchanged for
// the texts IniWriteString refuses or a closed edit.
int IniEditSetString(IniEdit* edit, const char* section, const char* key, const char* value);
int IniEditSetInt(IniEdit* edit, const char* section, const char* key, int value);
int IniEditSetFloat(IniEdit* edit, const char* section, const char* key, float value);

// Writes the text beside the file, syncs it and renames it over the file; 0,
// also when nothing was set (the file is then not touched). 1 when it could
// not be written whole: the old file stays. Closes the edit either way.
int IniEditCommit(IniEdit* edit);

// Closes the edit; the file is untouched. Does nothing on a closed edit.
void IniEditAbort(IniEdit* edit);

// ---- Held file: scattered writes of one save gathered ---------------------
// For saves made of single writes from many places (the game's exit): while
// a file is held, IniWriteString, IniWriteInt and IniWriteFloat naming it (as
// the resolver finds it) go into one IniEdit, and reads of it see that edit.

// Holds path; 0. Holding the held file again nests: only the outermost
// commit writes. 1 when another file is held or path cannot be read (its
// writes then go to disk one by one as ever); only a 0 is paired with a commit.
int IniHoldBegin(const char* path);

// Ends one hold; the outermost commits the held edit: IniEditCommit's
// result. 0 for an inner hold or when nothing is held.
int IniHoldCommit();

// First character of text that is not a blank or tab; null when text is
// empty or holds nothing else.
char* IniTrimLeft(char* text);

// Position behind the last character that is not a blank, tab, CR or LF,
// where the caller ends text; null when text is empty or holds nothing else.
char* IniTrimRight(char* text);
