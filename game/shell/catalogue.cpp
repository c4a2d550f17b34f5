/*
 * Gives the catalogues their shared services: zeroed scratch memory, folder listings, path
 * formatting, usage counters and name lists. A folder scan passes through three layers: the item
 * scan wraps its reader in a context record, the name listing wraps that again, and the entry
 * listing alone talks to the engine. Those context records live on the caller's stack, which is
 * enough because each listing finishes before its function returns.
 */
#include "game/shell/catalogue.h"

#include <cstdarg>
#include <cstdio>

#include "game/shell/game_globals.h"
#include "interface/engine_call.h"

void* CatAllocScratch(int count, int size)
{
    // The division tests the product before it is formed: with 8-byte elements, a count above
    // 2147483647 / 8 = 268435455 is refused instead of overflowing the int passed to MemAlloc.
    if (count < 0 || size <= 0 || count > INT_MAX / size)
        return nullptr;
    void* block = MemAlloc(count * size);
    if (block != nullptr)
        std::memset(block, 0, static_cast<size_t>(count) * static_cast<size_t>(size));
    return block;
}

int CatForEachListedEntry(const char* folder, const char* extension, CatVisitEntryFn visit, void* context)
{
    int list = 0;
    CatListEntry entry{};
    if (EngVfsListOpen(&list, folder, extension, &entry) != 0)
        return 1;
    // Opening the list already delivers the first entry, so visit runs before the first advance. A
    // stop by visit leaves through break, so the list is still closed and the result is still 0.
    do {
        entry.name[sizeof(entry.name) - 1] = '\0';
        if (visit(&entry, context) != 0)
            break;
    } while (EngVfsListNext(list, &entry) == 0);
    EngVfsListClose(list);
    return 0;
}

namespace {
struct NameVisit {
    CatVisitFn visit;
    void* context;
};
} // namespace

static int CatVisitEntryName(const CatListEntry* entry, void* context)
{
    const NameVisit& names = *static_cast<NameVisit*>(context);
    return names.visit(entry->name, names.context);
}

int CatForEachListed(const char* folder, const char* extension, CatVisitFn visit, void* context)
{
    NameVisit names{visit, context};
    return CatForEachListedEntry(folder, extension, CatVisitEntryName, &names);
}

int CatFileItemName(const char* file, char* name)
{
    // Only the last dot cuts: "red.v2.pnt" gives "red.v2", and a name without a dot is taken
    // whole.
    const char* dot = std::strrchr(file, '.');
    const size_t length = dot != nullptr ? static_cast<size_t>(dot - file) : std::strlen(file);
    if (length >= CAT_NAME_SIZE)
        return 1;
    std::memcpy(name, file, length);
    name[length] = '\0';
    return 0;
}

void CatScanRoots(int (*scan)(const char* root))
{
    scan("");
    if (gGameFolders.modsDir[0] != '\0')
        scan(gGameFolders.modsDir);
}

namespace {
struct FolderScan {
    const char* root;
    const char* top;
    CatReadItemFn read;
};
} // namespace

static int CatVisitFolderItem(const char* name, void* context)
{
    const FolderScan& scan = *static_cast<FolderScan*>(context);
    char ini[CAT_PATH_SIZE];
    // An item with an overlong name or path is skipped, and the 0 returned below keeps the listing
    // going for the rest.
    if (CatNameFits(name) && CatFormatPath(ini, "%s%s/%s/%s.ini", scan.root, scan.top, name, name) == 0)
        scan.read(ini, name, scan.root);
    return 0;
}

int CatScanFolderItems(const char* root, const char* top, CatReadItemFn read)
{
    char folder[CAT_PATH_SIZE];
    if (CatFormatPath(folder, "%s%s", root, top))
        return 1;
    FolderScan scan{root, top, read};
    return CatForEachListed(folder, "/", CatVisitFolderItem, &scan);
}

int CatFormatPath(char* path, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(path, CAT_PATH_SIZE, format, args);
    va_end(args);
    // vsnprintf returns the full length it wanted, without the end mark, so 259 characters fit and
    // 260 count as cut.
    return length < 0 || length >= CAT_PATH_SIZE;
}

// "usage.ini" under the cache root; 1 when the path does not fit.
static int CatUsagePath(char* path)
{
    return CatFormatPath(path, "%susage.ini", gGameFolders.cacheDir);
}

void CatReadUsage(const char* section, const char* name, int* count)
{
    *count = 0;
    char path[CAT_PATH_SIZE];
    if (gGameRun.dedicated || CatUsagePath(path))
        return;
    EngIniReadInt(path, section, name, count);
}

void CatWriteUsage(const char* section, const char* name, int count)
{
    char path[CAT_PATH_SIZE];
    if (gGameRun.dedicated || count == 0 || CatUsagePath(path))
        return;
    EngIniWriteInt(path, section, name, count);
}

int CatListContains(const char* list, const char* name)
{
    if (list[0] == '\0')
        return 0;
    int result = 1;
    // Returning true on the first match ends the walk early.
    CatListWalk(list, [&](const char* item) {
        if (StrICmp1252(item, name) == 0)
            result = 0;
        return result == 0;
    });
    return result;
}

int CatListToDisplayText(const char* list, char* text, int size)
{
    if (size < 1)
        return 0;
    text[0] = '\0';
    bool first = true;
    CatListWalk(list, [&](const char* item) {
        // The space left includes the end mark. With size 8, "ab/cdef/g" becomes "ab, cde"; after
        // that one byte is left, so later items add nothing.
        const size_t used = std::strlen(text);
        std::snprintf(text + used, static_cast<size_t>(size) - used, "%s%s", first ? "" : ", ", item);
        first = false;
        return false;
    });
    return 0;
}
