// Texture cache: the index, the per-source cache files and their entries.
// Files are read whole and every count and length is checked against the
// bytes there before anything is allocated; both kinds of file are written
// through a temporary so that a failed write leaves the old file.
#include "engine/render/tex_cache.h"

#include "engine/core/file_replace.h"
#include "engine/core/mem.h"
#include "engine/core/random.h"
#include "engine/core/str.h"
#include "engine/platform/plat_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// Maps a source file's name to its compressed textures, kept on disk and brought into memory piece
// by piece. TexCacheOpen reads the index into sCache; TexCacheAcquire then finds or makes an entry
// and gives its 1-based index, reading the item heads if the entry was only listed, and
// TexCacheLoadItem fetches one item's data later. TexCacheRelease writes a dirty entry and puts it
// back to listed. TexCacheWriteIndex saves the index and clears sCache, so entries must be
// released before it for their changes to reach the disk.
static struct {
    int open;
    char folder[PLAT_PATH_SIZE];
    // Count taken from the index at open; TexCacheAcquire measures its growth from it.
    int entriesRead;
    int capacity;
    TexCacheEntry* entries;
    // Set when an entry joins or leaves the index; without it TexCacheWriteIndex skips the
    // rewrite.
    int indexChanged;
} sCache;

// Copies a text field that may lack a terminator. A field as large as the buffer is cut at size -
// 1 characters: 260 bytes without a zero give 259 and the terminator. size must be at least 1.
static void CopyField(char* out, size_t size, const void* field, size_t fieldSize)
{
    const size_t n = strnlen(static_cast<const char*>(field), fieldSize < size ? fieldSize : size - 1);
    std::memcpy(out, field, n);
    out[n] = 0;
}

// Uses memcpy because the value can lie at any offset, such as the item count at byte 17 of a
// cache file. The byte order is the machine's own, as in Put32.
static int32_t Get32(const uint8_t* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Grown by resize and copied into: GCC 12 warns falsely about vector's
// range insert of a few bytes.
static void PutBytes(std::vector<uint8_t>* out, const void* p, size_t n)
{
    const size_t at = out->size();
    out->resize(at + n);
    std::memcpy(out->data() + at, p, n);
}

static void Put32(std::vector<uint8_t>* out, int32_t v)
{
    PutBytes(out, &v, 4);
}

static bool ReadWhole(const char* path, std::vector<uint8_t>* out)
{
    FILE* f = PlatFileOpen(path, "rb");
    if (!f)
        return false;
    uint8_t buffer[65536];
    size_t n;
    // A zero from fread means end of file or an error, and ferror below tells them apart. Bytes
    // are appended, so out should come in empty.
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        out->insert(out->end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

static bool WriteReplace(const char* path, const std::vector<uint8_t>& bytes)
{
    FileReplace r;
    if (FileReplaceBegin(&r, path) != 0)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), r.file);
    return FileReplaceCommit(&r) == 0;
}

// 8 characters of 0-9 and a-z: anything else would name a path outside the
// folder's own files.
static bool ValidCacheName(const char* name)
{
    if (std::strlen(name) != 8)
        return false;
    for (int i = 0; i < 8; i++) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

// TexCacheOpen has already put a separator on the folder, so plain joining is enough. A result
// longer than size - 1 is cut.
void TexCachePath(char* out, int size, const char* fileName)
{
    std::snprintf(out, static_cast<size_t>(size), "%s%s", sCache.folder, fileName);
}

int TexCacheIsOpen()
{
    return sCache.open;
}

int TexCacheCapacity()
{
    return sCache.capacity;
}

// The pointer goes into sCache.entries and holds until TexCacheAcquire grows that array or
// TexCacheWriteIndex frees it. The index survives growth.
TexCacheEntry* TexCacheGetEntry(int index)
{
    if (!sCache.open || index < 1 || index > sCache.capacity)
        return nullptr;
    return &sCache.entries[index - 1];
}

static void FreeItems(TexCacheEntry* e)
{
    for (int i = 0; i < e->itemCount; i++)
        MemFree(e->items[i].data);
    MemFree(e->items);
    e->items = nullptr;
    e->itemCount = 0;
}

// Frees first, because clearing the struct would lose the pointers. The emptied sourceName marks
// the slot as free; the cache file on disk is left alone.
static void Wipe(TexCacheEntry* e)
{
    FreeItems(e);
    *e = TexCacheEntry{};
}

// Growth may move the array, so item pointers taken earlier must not be used after this call.
TexCacheItem* TexCacheAddItem(TexCacheEntry* entry)
{
    void* grown = MemReallocArray(entry->items, sizeof(TexCacheItem) * (entry->itemCount + 1), 1);
    if (!grown)
        return nullptr;
    entry->items = static_cast<TexCacheItem*>(grown);
    TexCacheItem* item = &entry->items[entry->itemCount++];
    *item = TexCacheItem{};
    // Zero would pass for a file offset. With -1, TexCacheLoadItem fails unless data has been set.
    item->filePosition = -1;
    return item;
}

int TexCacheOpen(const char* folder)
{
    if (sCache.open)
        return 1;
    const size_t n = folder ? std::strlen(folder) : 0;
    const bool separator = n > 0 && (folder[n - 1] == '/' || folder[n - 1] == '\\');
    std::snprintf(sCache.folder, sizeof(sCache.folder), "%s%s", folder ? folder : "", n > 0 && !separator ? "/" : "");
    // Set before the index is read, so a missing or bad index still leaves an open, empty cache
    // for TexCacheAcquire to fill.
    sCache.open = 1;
    char path[PLAT_PATH_SIZE + 8];
    TexCachePath(path, sizeof(path), "main");
    std::vector<uint8_t> data;
    if (!ReadWhole(path, &data))
        return 1;
    // Comparing 4 bytes takes in the string's closing zero. The size test comes first because the
    // header reads go up to byte 11.
    if (data.size() < 12 || std::memcmp(data.data(), "CCH", 4) != 0 || Get32(&data[4]) != TEX_CACHE_VERSION)
        return 1;
    const int32_t count = Get32(&data[8]);
    // Dividing avoids an overflowing product: a file of 12 + 2 * 269 = 550 bytes admits a count of
    // 2 at most.
    if (count < 0 || static_cast<size_t>(count) > (data.size() - 12) / TEX_CACHE_INDEX_ENTRY)
        return 1;
    if (count > 0) {
        sCache.entries = static_cast<TexCacheEntry*>(MemAllocZero(static_cast<size_t>(count), sizeof(TexCacheEntry)));
        if (!sCache.entries)
            return 1;
    }
    for (int i = 0; i < count; i++) {
        TexCacheEntry& e = sCache.entries[i];
        const uint8_t* p = &data[12 + static_cast<size_t>(i) * TEX_CACHE_INDEX_ENTRY];
        CopyField(e.sourceName, sizeof(e.sourceName), p, 260);
        CopyField(e.cacheName, sizeof(e.cacheName), p + 260, 9);
        // A record with a bad cache name becomes a free slot instead of failing the open, and the
        // flag makes the next index write leave it out.
        if (!ValidCacheName(e.cacheName)) {
            e = TexCacheEntry{};
            sCache.indexChanged = 1;
        }
    }
    sCache.entriesRead = sCache.capacity = count;
    return 0;
}

// Fills the entry with item heads; the data stays on disk with its offset noted for
// TexCacheLoadItem. A bad header returns before the entry's present items are touched. Setting the
// state is left to the caller.
int TexCacheReadFile(TexCacheEntry* entry)
{
    char path[PLAT_PATH_SIZE + 16];
    TexCachePath(path, sizeof(path), entry->cacheName);
    std::vector<uint8_t> data;
    if (!ReadWhole(path, &data))
        return 1;
    if (data.size() < TEX_CACHE_FILE_HEAD || std::memcmp(data.data(), "CFL", 4) != 0 ||
        Get32(&data[4]) != TEX_CACHE_VERSION)
        return 1;
    char inner[9];
    CopyField(inner, sizeof(inner), &data[8], 9);
    // The file carries its own name, so one renamed or copied over another is caught here and
    // removed instead of serving the wrong source.
    if (strcasecmp(inner, entry->cacheName) != 0) {
        PlatRemoveFile(path);
        return 1;
    }
    const int32_t count = Get32(&data[17]);
    if (count < 0 || static_cast<size_t>(count) > (data.size() - TEX_CACHE_FILE_HEAD) / TEX_CACHE_ITEM_HEAD)
        return 1;
    FreeItems(entry);
    size_t pos = TEX_CACHE_FILE_HEAD;
    for (int i = 0; i < count; i++) {
        // pos cannot pass data.size(), since the length check below admits only data that fits, so
        // these unsigned subtractions do not wrap.
        if (data.size() - pos < TEX_CACHE_ITEM_HEAD)
            break;
        const uint8_t* p = &data[pos];
        const int32_t length = Get32(p + 132);
        if (length < 0 || static_cast<size_t>(length) > data.size() - pos - TEX_CACHE_ITEM_HEAD)
            break;
        TexCacheItem* item = TexCacheAddItem(entry);
        if (!item)
            break;
        CopyField(item->name, sizeof(item->name), p, 100);
        item->width = Get32(p + 100);
        item->height = Get32(p + 104);
        std::memcpy(item->stamp, p + 108, 16);
        item->kind = Get32(p + 124);
        item->reserved = Get32(p + 128);
        item->length = length;
        // The data follows its head: for the first item this is 21 + 136 = 157.
        item->filePosition = static_cast<int>(pos + TEX_CACHE_ITEM_HEAD);
        pos += TEX_CACHE_ITEM_HEAD + static_cast<size_t>(length);
    }
    if (entry->itemCount != count) {
        // Items that overrun the file make all of it unreadable.
        FreeItems(entry);
        return 1;
    }
    return 0;
}

int TexCacheLoadItem(TexCacheEntry* entry, TexCacheItem* item)
{
    if (item->data)
        return 0;
    if (item->filePosition < 0 || !entry->cacheName[0])
        return 1;
    char path[PLAT_PATH_SIZE + 16];
    TexCachePath(path, sizeof(path), entry->cacheName);
    FILE* f = PlatFileOpen(path, "rb");
    if (!f)
        return 1;
    // An empty item still gets one byte, so a non-null data pointer means loaded even when the
    // length is 0.
    uint8_t* data = static_cast<uint8_t*>(MemAllocArray(item->length > 0 ? static_cast<size_t>(item->length) : 1, 1));
    const bool ok = data && std::fseek(f, item->filePosition, SEEK_SET) == 0 &&
                    std::fread(data, 1, static_cast<size_t>(item->length), f) == static_cast<size_t>(item->length);
    std::fclose(f);
    if (!ok) {
        MemFree(data);
        return 1;
    }
    item->data = data;
    return 0;
}

// Draws names until one has no file in the folder. Nothing is created here, so the name is taken
// only once TexCacheWriteFile has written the file.
void TexCacheMakeName(char out[9])
{
    char path[PLAT_PATH_SIZE + 16];
    do {
        for (int i = 0; i < 8; i++) {
            const int d = static_cast<int>(MthRandomUnit() * 36.0);
            out[i] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        }
        out[8] = 0;
        TexCachePath(path, sizeof(path), out);
    } while (PlatFileExists(path));
}

// Replaces the whole file, so items still on disk must be loaded first or they would vanish from
// it. The items' file positions are not updated; TexCacheRelease drops the items afterwards and
// the next acquire reads new positions.
int TexCacheWriteFile(TexCacheEntry* entry)
{
    if (entry->cacheName[0]) {
        for (int i = 0; i < entry->itemCount; i++) {
            // Items of an old file that cannot be read are simply left out.
            TexCacheLoadItem(entry, &entry->items[i]);
        }
    } else {
        TexCacheMakeName(entry->cacheName);
    }
    // The count stands ahead of the items in the file, so those with data are counted first. With
    // none the call fails and an old file stays.
    int withData = 0;
    for (int i = 0; i < entry->itemCount; i++)
        withData += entry->items[i].data != nullptr;
    if (withData == 0)
        return 1;
    std::vector<uint8_t> out;
    PutBytes(&out, "CFL", 4);
    Put32(&out, TEX_CACHE_VERSION);
    char name[9] = {};
    std::memcpy(name, entry->cacheName, 8);
    PutBytes(&out, name, 9);
    Put32(&out, withData);
    for (int i = 0; i < entry->itemCount; i++) {
        const TexCacheItem& item = entry->items[i];
        if (!item.data)
            continue;
        char itemName[100] = {};
        std::memcpy(itemName, item.name, strnlen(item.name, 99));
        PutBytes(&out, itemName, 100);
        Put32(&out, item.width);
        Put32(&out, item.height);
        PutBytes(&out, item.stamp, 16);
        Put32(&out, item.kind);
        Put32(&out, 1);
        Put32(&out, item.length);
        PutBytes(&out, item.data, static_cast<size_t>(item.length));
    }
    char path[PLAT_PATH_SIZE + 16];
    TexCachePath(path, sizeof(path), entry->cacheName);
    return WriteReplace(path, out) ? 0 : 1;
}

// Names match without regard to case, and the first match wins. A listed entry has its file read
// now; one in another state is returned as it is.
int TexCacheAcquire(int* outIndex, const char* sourceName)
{
    if (!sCache.open || !outIndex || !sourceName)
        return 1;
    for (int i = 0; i < sCache.capacity; i++) {
        TexCacheEntry& e = sCache.entries[i];
        if (!e.sourceName[0] || strcasecmp(e.sourceName, sourceName) != 0)
            continue;
        if (e.state == TEX_CACHE_LISTED) {
            if (TexCacheReadFile(&e) == 0) {
                e.state = TEX_CACHE_READ;
            } else {
                // The cache file is missing or bad, so the entry is dropped and the code below
                // makes a new one in the first free slot, which may be this one.
                Wipe(&e);
                sCache.indexChanged = 1;
                break;
            }
        }
        *outIndex = i + 1;
        return 0;
    }
    int slot = -1;
    for (int i = 0; i < sCache.capacity && slot < 0; i++) {
        if (!sCache.entries[i].sourceName[0])
            slot = i;
    }
    if (slot < 0) {
        // The slots added to those read at open double in number: with 10 read, the capacity goes
        // 10, 11, 12, 14, 18.
        const int grown =
            sCache.capacity == sCache.entriesRead ? sCache.entriesRead + 1 : 2 * sCache.capacity - sCache.entriesRead;
        void* p = MemReallocArray(sCache.entries, sizeof(TexCacheEntry) * static_cast<size_t>(grown), 1);
        if (!p)
            return 1;
        sCache.entries = static_cast<TexCacheEntry*>(p);
        // Wipe below frees the slot's items, so new slots need a null pointer and a zero count
        // before it runs.
        for (int i = sCache.capacity; i < grown; i++)
            sCache.entries[i] = TexCacheEntry{};
        slot = sCache.capacity;
        sCache.capacity = grown;
    }
    TexCacheEntry& e = sCache.entries[slot];
    Wipe(&e);
    CopyField(e.sourceName, sizeof(e.sourceName), sourceName, std::strlen(sourceName));
    e.state = TEX_CACHE_NEW;
    *outIndex = slot + 1;
    return 0;
}

// A new entry joins the index only if it was dirty and its file was written; a clean one gives its
// slot back. A listed result has no items in memory, so the next acquire reads the file again.
int TexCacheRelease(int index)
{
    TexCacheEntry* e = TexCacheGetEntry(index);
    if (!e)
        return 1;
    const bool failed = e->dirty && TexCacheWriteFile(e) != 0;
    FreeItems(e);
    if (failed) {
        // A read entry stands in the index, so dropping it changes the index; a new one was not
        // counted there yet.
        if (e->state == TEX_CACHE_READ)
            sCache.indexChanged = 1;
        Wipe(e);
        return 1;
    }
    if (e->state == TEX_CACHE_NEW) {
        if (!e->dirty) {
            Wipe(e);
            return 0;
        }
        sCache.indexChanged = 1;
    }
    e->dirty = 0;
    e->state = TEX_CACHE_LISTED;
    return 0;
}

int TexCacheWriteIndex()
{
    if (!sCache.open)
        return 1;
    if (sCache.indexChanged) {
        char path[PLAT_PATH_SIZE + 8];
        TexCachePath(path, sizeof(path), "main");
        std::vector<uint8_t> out;
        out.insert(out.end(), {'C', 'C', 'H', 0});
        Put32(&out, TEX_CACHE_VERSION);
        // Placeholder for the count, patched at offset 8 once the used slots have been counted.
        Put32(&out, 0);
        int count = 0;
        for (int i = 0; i < sCache.capacity; i++) {
            const TexCacheEntry& e = sCache.entries[i];
            if (!e.sourceName[0])
                continue;
            uint8_t record[TEX_CACHE_INDEX_ENTRY] = {};
            std::memcpy(record, e.sourceName, strnlen(e.sourceName, 259));
            std::memcpy(record + 260, e.cacheName, strnlen(e.cacheName, 8));
            out.insert(out.end(), record, record + TEX_CACHE_INDEX_ENTRY);
            count++;
        }
        std::memcpy(&out[8], &count, 4);
        if (count > 0)
            WriteReplace(path, out);
        else
            PlatRemoveFile(path);
    }
    // Entries not released by now lose their items here without being written.
    for (int i = 0; i < sCache.capacity; i++)
        FreeItems(&sCache.entries[i]);
    MemFree(sCache.entries);
    sCache = {};
    return 0;
}
