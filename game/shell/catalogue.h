// The frame every content catalogue shares: items come from the data root
// (the program folder, plain or packed) and then the mods root; each kind is
// one growable array of records addressed by 0-based index and keyed by the
// item's folder name. Here: those arrays, folder listings, the one sort that
// orders names, the usage counters of usage.ini and the "/"-separated name
// lists of settings and server configuration.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "interface/file_records.h"

constexpr int CAT_NAME_SIZE = 32;  // a folder name, the key of every find
constexpr int CAT_PATH_SIZE = 260; // a root prefix or a path below one

// A catalogue: records, their number and the records allocated. Indices
// stay valid from the end of a build until the catalogue is freed.
template <typename T> struct CatArray {
    T* items;
    int count;
    int capacity;
};

// One element of an order array: a mark that the multiplayer side sets per
// item, and the index of an item in the order the client preloads them.
struct CatOrder {
    int mark;
    int item;
};

// The engine's folder-listing entry as it copies it out to us.
using CatListEntry = VfsListEntry;

// ---- Records and arrays ---------------------------------------------------

// 1 when name fits a CAT_NAME_SIZE field with its end mark.
inline bool CatNameFits(const char* name)
{
    return std::strlen(name) < CAT_NAME_SIZE;
}

// Frees the records and leaves the catalogue empty.
template <typename T> void CatArrayFree(CatArray<T>* cat)
{
    MemFree(cat->items);
    *cat = {};
}

// Appends item; a full array grows to 2 records, then to twice its size. The
// new index, or -1 when memory ran out (the catalogue is then unchanged and
// the item is left out).
template <typename T> int CatArrayAppend(CatArray<T>* cat, const T& item)
{
    if (cat->count == cat->capacity) {
        if (cat->capacity > INT_MAX / 2 / static_cast<int>(sizeof(T)))
            return -1;
        const int capacity = cat->capacity == 0 ? 2 : cat->capacity * 2;
        T* items = static_cast<T*>(MemRealloc(cat->items, capacity * static_cast<int>(sizeof(T))));
        if (items == nullptr)
            return -1;
        cat->items = items;
        cat->capacity = capacity;
    }
    cat->items[cat->count] = item;
    return cat->count++;
}

// Index of the first record whose key field equals name case-insensitively,
// or -1.
template <typename T, size_t N> int CatArrayIndexOf(const CatArray<T>& cat, char (T::*key)[N], const char* name)
{
    for (int i = 0; i < cat.count; i++) {
        if (StrICmp1252(cat.items[i].*key, name) == 0)
            return i;
    }
    return -1;
}

// Overwrites the record with item's key in place, keeping its position, or
// appends item; the index, or -1 when memory ran out.
template <typename T, size_t N> int CatArrayReplaceOrAppend(CatArray<T>* cat, char (T::*key)[N], const T& item)
{
    const int index = CatArrayIndexOf(*cat, key, item.*key);
    if (index < 0)
        return CatArrayAppend(cat, item);
    cat->items[index] = item;
    return index;
}

// The find convention: 0 and *index of the first record whose key equals
// name case-insensitively; 1 with *index untouched when there is none.
template <typename T, size_t N>
int CatArrayFind(const CatArray<T>& cat, char (T::*key)[N], int* index, const char* name)
{
    const int found = CatArrayIndexOf(cat, key, name);
    if (found < 0)
        return 1;
    *index = found;
    return 0;
}

// The resolve convention: copies into out (CAT_NAME_SIZE bytes) the key of
// the record that equals name case-insensitively and gives 0, else the first
// record's key and 1; 2 with out untouched for an empty catalogue.
template <typename T, size_t N>
int CatArrayResolve(const CatArray<T>& cat, char (T::*key)[N], const char* name, char* out)
{
    if (cat.count == 0)
        return 2;
    const int found = CatArrayIndexOf(cat, key, name);
    StrCopy(out, CAT_NAME_SIZE, cat.items[found < 0 ? 0 : found].*key);
    return found < 0;
}

// The catalogue sort: for each pair i < j, the two whole elements are
// exchanged when greater(i, j). Equal keys are never exchanged with each
// other directly, but other exchanges may reverse them; this exact loop, not
// a stable or unstable library sort, decides where they end.
template <typename T, typename Greater> void CatSort(T* items, int count, Greater greater)
{
    for (int i = 0; i + 1 < count; i++) {
        for (int j = i + 1; j < count; j++) {
            if (greater(items[i], items[j]))
                std::swap(items[i], items[j]);
        }
    }
}

// A zero-filled array of count elements of size bytes for the scratch and
// order arrays beside a catalogue; null when memory ran out.
void* CatAllocScratch(int count, int size);

// Frees a scratch or order array and forgets it.
template <typename T> void CatFreeScratch(T** block)
{
    MemFree(*block);
    *block = nullptr;
}

// ---- Folders and item files -----------------------------------------------

// Called for each listed name; nonzero stops the listing.
typedef int (*CatVisitFn)(const char* name, void* context);

// Lists folder through the engine's file system (plain folders and archives
// alike): files ending in "." + extension, or sub-folders for "/". visit sees
// each name in listing order. 1 when the folder cannot be listed, else 0.
int CatForEachListed(const char* folder, const char* extension, CatVisitFn visit, void* context);

// Called for each listing entry, with its time; nonzero stops the listing.
typedef int (*CatVisitEntryFn)(const CatListEntry* entry, void* context);
// CatForEachListed handing over whole entries.
int CatForEachListedEntry(const char* folder, const char* extension, CatVisitEntryFn visit, void* context);

// The name of a file item (rider set, paint): the file name cut at its last
// '.', into name (CAT_NAME_SIZE bytes). 1, name untouched, when it does not
// fit.
int CatFileItemName(const char* file, char* name);

// Runs scan on the data root, then on the mods root when there is one.
void CatScanRoots(int (*scan)(const char* root));

// Reads one folder item: the path of its INI file, its folder name and the
// root that holds it.
typedef void (*CatReadItemFn)(const char* ini, const char* folder, const char* root);

// Lists the sub-folders of root + top (such as "rider/helmets") and hands
// each whose name fits a name field to read with "<top>/<name>/<name>.ini".
// 1 when the folder cannot be listed, else 0.
int CatScanFolderItems(const char* root, const char* top, CatReadItemFn read);

// Formats a path into CAT_PATH_SIZE bytes; 1 when it did not fit, so that a
// cut path never names some other file.
int CatFormatPath(char* path, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---- Usage counters -------------------------------------------------------
// How often each bike, helmet, rider model and animation set was used, kept in
// "usage.ini" under the cache root: a section per catalogue, a key per folder
// name. A dedicated server neither reads nor writes them.

// Sets *count to 0, then reads it from section under name.
void CatReadUsage(const char* section, const char* name, int* count);
// Writes count under name unless it is 0 (the file's key then keeps its old
// value).
void CatWriteUsage(const char* section, const char* name, int count);

template <typename T> void CatReadUsageAll(CatArray<T>* cat, const char* section)
{
    for (int i = 0; i < cat->count; i++)
        CatReadUsage(section, cat->items[i].folder, &cat->items[i].usage);
}

template <typename T> void CatWriteUsageAll(const CatArray<T>& cat, const char* section)
{
    for (int i = 0; i < cat.count; i++)
        CatWriteUsage(section, cat.items[i].folder, cat.items[i].usage);
}

// ---- Name lists -----------------------------------------------------------
// Lists such as "superbike/supersport": items are the texts between '/'
// separators; two in a row enclose an empty item, a trailing one adds none.
// An item longer than a name field (31 characters) names nothing and is
// passed over.

// 0 when list is empty or one of its items equals name case-insensitively;
// 1 otherwise.
int CatListContains(const char* list, const char* name);
// The items joined by ", " into text of size bytes (cut to fit); the empty
// list gives the empty text. 0.
int CatListToDisplayText(const char* list, char* text, int size);

// Walks the items of list: visit gets each item that fits a name field,
// copied out and ended; true from visit stops the walk.
template <typename Visit> void CatListWalk(const char* list, Visit visit)
{
    const char* p = list;
    while (*p != '\0') {
        const char* end = std::strchr(p, '/');
        const size_t length = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
        if (length < CAT_NAME_SIZE) {
            char item[CAT_NAME_SIZE];
            std::memcpy(item, p, length);
            item[length] = '\0';
            if (visit(item))
                return;
        }
        if (end == nullptr)
            return;
        p = end + 1;
    }
}
