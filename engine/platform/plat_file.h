// File services of the Linux platform layer: the case-insensitive path
// resolver that every reader, writer and file service goes through, opening
// files, folders, file times, the wildcard folder search and local calendar
// time. POSIX only; nothing here knows about archives or caches.
#pragma once

#include <cstdint>
#include <cstdio>

// Size of a path buffer; a path holds at most 259 characters.
constexpr int PLAT_PATH_SIZE = 260;

// ---- Resolver -------------------------------------------------------------

// Writes path as it lies on disk into out (size bytes): '\' is read as '/',
// and segment by segment the exact spelling is taken when it exists, else the
// first case-insensitive match (A-Z folded) in listing order; from the first
// missing segment on the rest stands as spelled. 0, or 1 (out "") when the
// result does not fit.
int PlatResolvePath(const char* path, char* out, int size);

// Listing order of names: A-Z folded to a-z, then unsigned bytes; names equal
// under the fold sort by their bytes so that the order is total.
int PlatNameCompare(const char* a, const char* b);

// ---- Files and folders ----------------------------------------------------

// fopen of the resolved path. Reading a folder fails (EISDIR). Opening for
// writing, appending or update first tells the change hook.
FILE* PlatFileOpen(const char* path, const char* mode);

// Opens path for writing as a log: takes an exclusive advisory lock, held
// while the file stays open, and only then empties the file, so a second
// instance in the same folder never truncates the first one's log. Null with
// errno EWOULDBLOCK when another open holds the lock.
FILE* PlatFileOpenLog(const char* path);
// PlatFileOpenLog for one of the program's own logs: when it cannot be had,
// a line on the error output says why (another instance in this folder holds
// it, or it cannot be created) and the program runs on without it.
FILE* PlatFileOpenOwnLog(const char* path);
// The lines PlatFileOpenOwnLog printed, oldest first, each once (the last
// few kept), so that a log opened later holds them as well: 1 with a line
// in out (size bytes), 0 when none is waiting.
int PlatFileTakeOwnLogRefusal(char* out, int size);

// Last-write time of a plain file in 100-nanosecond units since 1601-01-01
// UTC; 0, or 1 when the path is no readable plain file.
int PlatGetFileTime(const char* path, int64_t* outTime);

// What identifies an open file's content: when any field differs, the file was
// replaced or rewritten.
struct PlatFileId {
    uint64_t device;
    uint64_t inode;
    int64_t size;
    int64_t modified; // nanoseconds since 1970
    int64_t changed;  // nanoseconds since 1970
};

// Fills id from an open file; 0, or 1 (id zeroed) when it cannot be queried.
int PlatGetFileId(FILE* file, PlatFileId* id);

// The runtime library's folder and file calls on resolved paths: 0 on
// success, -1 on failure (errno set). An existing folder is a failure for
// PlatMakeDir. Remove and rename tell the change hook every path they touch.
int PlatMakeDir(const char* path);
int PlatRemoveDir(const char* path);
int PlatRemoveFile(const char* path);
int PlatRenameFile(const char* oldPath, const char* newPath);

// Renames oldPath over newPath even when a file holds the new name: the
// plain POSIX rename, atomic on one file system, by which writers put a
// finished temporary in place of the old file. Tells the change hook both
// paths and asks the fail hook PLAT_FILE_RENAME for both; 0, or -1 (errno set).
int PlatReplaceFile(const char* oldPath, const char* newPath);

// 1 when the path exists (file or folder), else 0.
int PlatFileExists(const char* path);

// ---- Wildcard folder search -----------------------------------------------

struct PlatFindEntry {
    char name[PLAT_PATH_SIZE]; // without any folder part
    int isFolder;              // 1 for a folder
    int64_t time;              // last-write time, seconds since 1970 UTC
};

// Searches the folder part of pattern for names matching its last segment:
// '*' any run, '?' one byte, letters A-Z compared ignoring case, and "*.*"
// every entry. Entries come in listing order (PlatNameCompare); "." and ".."
// are never given. 0 with a search handle and the first entry, or 1 (handle
// 0, entry untouched) when nothing matches.
int PlatFindFirst(const char* pattern, int* outHandle, PlatFindEntry* entry);

// 0 and the next entry; 1 at the end or for an invalid handle.
int PlatFindNext(int handle, PlatFindEntry* entry);

// 0, the search is freed; 1 for an invalid handle.
int PlatFindClose(int handle);

// ---- Time -----------------------------------------------------------------

// Seconds since 1970 UTC of a calendar time read as local time, daylight
// saving decided by the system's time-zone rules (month 1-12); -1 when the
// system cannot represent it.
int64_t PlatLocalTimeToTime(int year, int month, int day, int hour, int minute, int second);

// ---- Hooks ----------------------------------------------------------------

// Told the caller's path before a file is opened for writing, removed or
// renamed (both names), so caches of file contents can drop their copy.
typedef void (*PlatFileChangeHook)(const char* path);
void PlatFileSetChangeHook(PlatFileChangeHook hook);

enum PlatFileOp {
    PLAT_FILE_OPEN_READ = 1,
    PLAT_FILE_OPEN_WRITE,
    PLAT_FILE_WRITE, // asked at open, then at each write of a stream it picked: nonzero fails that write with ENOSPC
    PLAT_FILE_MAKE_DIR,
    PLAT_FILE_REMOVE_DIR,
    PLAT_FILE_REMOVE,
    PLAT_FILE_RENAME, // asked for the old and the new path
};

// Test hook: tests run as root, for whom permission bits never fail. The hook
// gets the operation and the resolved path; nonzero makes the operation fail
// as a read-only or full disk would. Null removes it.
typedef int (*PlatFileFailHook)(int op, const char* path);
void PlatFileSetFailHook(PlatFileFailHook hook);
