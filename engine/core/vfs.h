// Virtual file system: read access to files named by relative path, lying as
// plain files in folders or as members of .pkz archives, each read whole into
// memory at open; folder listings merged from both sources; and a small cache
// of the last few closed files. Writers open plain files themselves.
#pragma once

#include <cstdint>

#include "interface/file_records.h"

// An in-memory byte stream; pos always lies within 0..size.
struct VfsStream {
    uint8_t* data;
    int size;
    int pos;
};

// ---- Open files -----------------------------------------------------------
// Every call given a handle that is not open does nothing and returns the
// value named for an invalid handle.

// Opens path (either separator, names matched ignoring case): from the cache,
// else the plain file, else the nearest enclosing archive. 0 and *outHandle,
// or 1 with *outHandle 0 when no source supplies it.
int VfsOpen(int* outHandle, const char* path);

// Settings files (INI and configuration files) are a few KB; one of more
// than this is no settings file and is not read into memory.
constexpr int64_t VFS_SETTINGS_MAX_BYTES = 4 << 20;

// VfsOpen for a settings file: a plain file over VFS_SETTINGS_MAX_BYTES is
// refused, after a line naming it (once while the same file is refused
// again and again, as every key's read does).
int VfsOpenSettings(int* outHandle, const char* path);

// 0; the contents go into the cache or are freed. Invalid handle: 1.
int VfsClose(int handle);

// Next token (bytes up to blank, tab, LF, VT, FF or CR) into text of size
// bytes; a longer token is cut to size - 1 and its rest skipped. "" at the
// end; 0. Invalid handle or size below 1: 1, text untouched.
int VfsReadToken(int handle, char* text, int size);

// Next token as a decimal int (sign and digits up to the first other byte,
// clamped to the int range; 0 without digits); 0. Invalid handle: 1.
int VfsReadInt(int handle, int* out);

// Next token as a decimal float with '.' as the point (0 when it is no
// number); 0. Invalid handle: 1.
int VfsReadFloat(int handle, float* out);

// Up to size - 1 bytes of the current line into text; a line feed ending it
// is consumed, not stored; a longer line goes on at the next call; "" at the
// end. 0. Invalid handle or size below 1: 1.
int VfsReadLine(int handle, int size, char* text);

// As VfsReadLine, but a line longer than size - 1 bytes is cut there and the
// rest of it skipped, so every call reads one whole line and a long line's
// tail is never taken for a line of its own. Invalid handle or size below 1: 1.
int VfsReadLineCut(int handle, int size, char* text);

// 1 at the end of the file, else 0. Invalid handle: 1.
int VfsEof(int handle);

// Moves to offset from the start (whence 0), the position (1) or the end (2);
// 0 when the target lies inside the file, 1 when it was clamped to it, for
// another whence (position kept) or an invalid handle.
int VfsSeek(int handle, int offset, int whence);

// Copies min(length, bytes left) bytes to dst, advances and returns the count.
// Invalid handle: 0, nothing copied.
int VfsRead(int handle, int length, void* dst);

// The read position. Invalid handle: -1.
int VfsTell(int handle);

// Called at the start of every VfsOpen while set: a long start-up reads
// hundreds of files, and the runtime uses the gap between two of them to
// notice a quit request. nullptr removes it.
typedef void (*VfsBetweenFilesHook)();
void VfsSetBetweenFilesHook(VfsBetweenFilesHook hook);

// ---- Folder listings ------------------------------------------------------

// Lists folder: files whose names end in "." + extension (ignoring case; "*"
// every plain file), or sub-folders for extension "/"; plain entries first,
// then archives inside the folder ("/" only), then enclosing archives nearest
// first; a name seen before (ignoring case) is dropped. 0, the list handle and
// the first entry; 1 when nothing was found (nothing written).
int VfsListOpen(int* outList, const char* folder, const char* extension, VfsListEntry* first);

// 0 and the next entry; 1 at the end or for an invalid handle.
int VfsListNext(int list, VfsListEntry* entry);

// 0, the list is freed; invalid handle: 1.
int VfsListClose(int list);

// ---- Cache of closed files ------------------------------------------------

// Makes a cache of n slots; 1 when one exists or n is below 1, else 0.
int VfsCacheInit(int n);

// Empties and removes the cache; 1 when there is none, else 0.
int VfsCacheFree();

// Drops every cached copy of path ('\' read as '/', A-Z folded), and keeps
// files open under that name from entering the cache at close. The platform
// file layer calls it for every file written, removed or renamed while a
// cache exists.
void VfsCacheForget(const char* path);

// 1 while a cache exists.
int VfsCacheActive();
// Adds a function called with every path VfsCacheForget is given, so that a
// reader keeping what it made of a file (the configuration reader's indexes,
// the last track surface file) drops it too. At most four; adding one twice
// adds it once.
void VfsAddForgetListener(void (*listener)(const char* path));
// 1 when the two paths name one file as the cache compares names ('\' read
// as '/', A-Z folded).
int VfsSameName(const char* a, const char* b);
// 0 with the last-write time of the plain file at path (compared for
// equality only); 1 when it has none (missing, or an archive member).
int VfsLastWrite(const char* path, int64_t* time);

// ---- Streams --------------------------------------------------------------

// Allocates size bytes for stream, pos 0; 1 with a null data when it fails.
int VfsStreamAlloc(VfsStream* stream, int size);

// A stream over an existing buffer, pos 0.
void VfsStreamInit(VfsStream* stream, void* data, int size);

// The file operations of the same names on a stream.
int VfsStreamReadToken(VfsStream* stream, char* text, int size);
int VfsStreamReadInt(VfsStream* stream, int* out);
int VfsStreamReadFloat(VfsStream* stream, float* out);
int VfsStreamReadLine(VfsStream* stream, int size, char* text);
int VfsStreamReadLineCut(VfsStream* stream, int size, char* text);
int VfsStreamRead(VfsStream* stream, int length, void* dst);
int VfsStreamSeek(VfsStream* stream, int offset, int whence);
int VfsStreamEof(const VfsStream* stream);

// Frees data; size and pos become 0.
void VfsStreamFree(VfsStream* stream);
