// Virtual file system: open files in a handle table, read whole from the
// cache of recently closed files, a plain file or the nearest enclosing
// archive, and that cache. Streams are in vfs_stream.cpp, folder listings in
// vfs_list.cpp.
#include "engine/core/vfs.h"

#include "engine/core/debug_assert.h"
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/core/pkz.h"
#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct VfsFile {
    VfsStream stream;
    int shared;               // 1: data is a cache slot's buffer
    char name[STR_PATH_SIZE]; // the path as the opener wrote it
    int hasTime;
    int64_t lastWrite; // 100 ns since 1601, compared for equality only
    int stale;         // its name was written while it was open: never cached
};

struct VfsCacheSlot {
    int used;
    char name[STR_PATH_SIZE];
    int hasTime;
    int64_t time;
    int size;
    uint8_t* data; // owned by the slot
    int age;       // 0 for the slot admitted longest ago
};

struct {
    HandleTable* files = nullptr;
    VfsCacheSlot* cache = nullptr;
    int cacheSize = 0;
    VfsBetweenFilesHook betweenFiles = nullptr;
    void (*forgetListeners[4])(const char* path) = {};
    char lastTooLarge[STR_PATH_SIZE] = {}; // the settings file refused last, named once
} sVfs;

VfsFile* FileOf(int handle)
{
    return static_cast<VfsFile*>(HndFind(sVfs.files, handle));
}

void NormalizePath(char* path)
{
    for (; *path != 0; ++path)
        if (*path == '\\')
            *path = '/';
}

// Equal as written paths: '\' read as '/', A-Z folded.
bool SameWrittenName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        const char x = *a == '\\' ? '/' : StrFoldAZ(*a);
        const char y = *b == '\\' ? '/' : StrFoldAZ(*b);
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

// Reads the plain file at the normalised path whole. 0 and the stream; 1 when
// it does not open (the search goes on); 2 when it opened but could not be
// read whole.
// 0 with the whole plain file, 1 when there is none, 2 when it cannot be
// read, 3 when it is larger than limit bytes.
int ReadPlainFile(const char* path, VfsStream* out, int64_t limit)
{
    *out = VfsStream{};
    FILE* f = PlatFileOpen(path, "rb");
    if (f == nullptr)
        return 1;
    // One read of the whole file: a stream buffer would only be a copy.
    std::setvbuf(f, nullptr, _IONBF, 0);
    int result = 2;
    if (fseeko(f, 0, SEEK_END) == 0) {
        const off_t size = ftello(f);
        if (size > limit)
            result = 3;
        else if (size >= 0 && size <= INT32_MAX && fseeko(f, 0, SEEK_SET) == 0 &&
                 VfsStreamAlloc(out, static_cast<int>(size)) == 0) {
            if (std::fread(out->data, 1, static_cast<size_t>(size), f) == static_cast<size_t>(size))
                result = 0;
            else
                VfsStreamFree(out);
        }
    }
    std::fclose(f);
    return result;
}

// The nearest archive enclosing the normalised path that supplies it.
int OpenEnclosingArchive(VfsStream* out, const char* path)
{
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    for (;;) {
        char* cut = std::strrchr(folder, '/');
        if (cut == nullptr)
            return 1; // a path without a folder is never looked for in an archive
        *cut = 0;
        if (std::strcmp(folder, "") == 0 || std::strcmp(folder, ".") == 0 || std::strcmp(folder, "..") == 0)
            return 1;
        const char* last = std::strrchr(folder, '/');
        std::string member(last != nullptr ? last + 1 : folder);
        member += '/';
        member += path + (cut - folder) + 1;
        std::string archive(folder);
        archive += ".pkz";
        if (VfsPkzReadMember(out, archive.c_str(), member.c_str()) == 0)
            return 0;
    }
}

// Empties cache slot index. Open files reading its buffer keep their bytes:
// the first takes the buffer over, every further one gets a copy.
void CacheDrop(int index)
{
    MRV_ASSERT(index >= 0 && index < sVfs.cacheSize);
    VfsCacheSlot& slot = sVfs.cache[index];
    if (!slot.used)
        return;
    bool taken = false;
    for (int i = 0; i < HndCount(sVfs.files); ++i) {
        VfsFile* f = static_cast<VfsFile*>(HndGetAt(sVfs.files, i, nullptr));
        if (!f->shared || f->stream.data != slot.data)
            continue;
        f->shared = 0;
        if (!taken) {
            taken = true;
            continue;
        }
        uint8_t* copy = static_cast<uint8_t*>(MemAlloc(slot.size));
        if (copy != nullptr) {
            std::memcpy(copy, slot.data, static_cast<size_t>(slot.size));
            f->stream.data = copy;
        } else {
            // No memory for the copy: the file reads as ended rather than
            // from a freed buffer.
            f->stream = VfsStream{};
        }
    }
    if (!taken)
        MemFree(slot.data);
    slot = VfsCacheSlot{};
}

// Moves a closing file's buffer into the cache; false when it stays with
// the file.
bool CacheAdmit(VfsFile* f)
{
    if (sVfs.cacheSize == 0 || f->shared || f->stale)
        return false;
    int freeSlot = -1;
    int used = 0;
    for (int i = 0; i < sVfs.cacheSize; ++i) {
        const VfsCacheSlot& slot = sVfs.cache[i];
        if (!slot.used) {
            if (freeSlot < 0)
                freeSlot = i;
            continue;
        }
        if (StrICmp1252(slot.name, f->name) == 0)
            return false; // an older copy stays until it ages out
        ++used;
    }
    int target = freeSlot;
    if (target < 0) {
        for (int i = 0; i < sVfs.cacheSize; ++i)
            if (sVfs.cache[i].age == 0)
                target = i;
        // The ages of a full cache run 0..size-1: one slot is the oldest.
        MRV_ASSERT(target >= 0 && used == sVfs.cacheSize);
        CacheDrop(target);
        for (int i = 0; i < sVfs.cacheSize; ++i)
            if (sVfs.cache[i].used)
                --sVfs.cache[i].age;
        used = sVfs.cacheSize - 1;
    }
    MRV_ASSERT(used < sVfs.cacheSize);
    VfsCacheSlot& slot = sVfs.cache[target];
    slot.used = 1;
    StrCopy(slot.name, sizeof(slot.name), f->name);
    slot.hasTime = f->hasTime;
    slot.time = f->lastWrite;
    slot.size = f->stream.size;
    slot.data = f->stream.data;
    slot.age = used;
    return true;
}

VfsFile* AddFile(int* outHandle, const char* name)
{
    VfsFile* f = static_cast<VfsFile*>(HndAdd(sVfs.files, outHandle, sizeof(VfsFile)));
    if (f != nullptr)
        StrCopy(f->name, sizeof(f->name), name);
    return f;
}

// The size of a plain file on disk; -1 when it cannot be opened.
int64_t PlainFileSize(const char* path)
{
    FILE* f = PlatFileOpen(path, "rb");
    if (f == nullptr)
        return -1;
    PlatFileId id{};
    const int failed = PlatGetFileId(f, &id);
    std::fclose(f);
    return failed ? -1 : id.size;
}

// Takes the cached copy of path when one is current. 0 and the handle; 1
// when no slot serves it; 2 when the handle table cannot grow.
int OpenFromCache(int* outHandle, const char* path)
{
    for (int i = 0; i < sVfs.cacheSize; ++i) {
        const VfsCacheSlot& slot = sVfs.cache[i];
        if (!slot.used || StrICmp1252(slot.name, path) != 0)
            continue;
        int64_t now = 0;
        int hasTime = 0;
        if (slot.hasTime && PlatGetFileTime(path, &now) == 0) {
            // Changed on disk: read afresh. The size catches a rewrite
            // within one tick of the file system's clock, which can leave
            // the time as it was.
            if (now != slot.time || PlainFileSize(path) != slot.size)
                continue;
            hasTime = 1;
        }
        VfsFile* f = AddFile(outHandle, path);
        if (f == nullptr)
            return 2;
        f->stream.data = slot.data;
        f->stream.size = slot.size;
        f->shared = 1;
        f->hasTime = hasTime;
        f->lastWrite = hasTime ? now : 0;
        return 0;
    }
    return 1;
}

} // namespace

// ---- Open files -----------------------------------------------------------

void VfsSetBetweenFilesHook(VfsBetweenFilesHook hook)
{
    sVfs.betweenFiles = hook;
}

static int OpenLimited(int* outHandle, const char* path, int64_t limit);

int VfsOpen(int* outHandle, const char* path)
{
    return OpenLimited(outHandle, path, INT32_MAX);
}

int VfsOpenSettings(int* outHandle, const char* path)
{
    return OpenLimited(outHandle, path, VFS_SETTINGS_MAX_BYTES);
}

static int OpenLimited(int* outHandle, const char* path, int64_t limit)
{
    if (sVfs.betweenFiles != nullptr)
        sVfs.betweenFiles();
    if (outHandle == nullptr)
        return 1;
    *outHandle = 0;
    // A longer path cut short would name another file.
    if (path == nullptr || std::strlen(path) > STR_PATH_SIZE - 1)
        return 1;
    char normal[STR_PATH_SIZE];
    StrCopy(normal, sizeof(normal), path);
    NormalizePath(normal);

    const int cached = OpenFromCache(outHandle, path);
    if (cached != 1)
        return cached == 0 ? 0 : 1;

    VfsStream stream;
    int hasTime = 0;
    int64_t lastWrite = 0;
    const int plain = ReadPlainFile(normal, &stream, limit);
    if (plain == 3 && limit < INT32_MAX && std::strcmp(sVfs.lastTooLarge, normal) != 0) {
        StrCopy(sVfs.lastTooLarge, sizeof(sVfs.lastTooLarge), normal);
        PlatLogError("%s is larger than %d MB, more than any settings file: not read", path,
                     static_cast<int>(limit >> 20));
    }
    if (plain >= 2)
        return 1;
    if (plain == 0)
        hasTime = PlatGetFileTime(path, &lastWrite) == 0 ? 1 : 0;
    else if (OpenEnclosingArchive(&stream, normal) != 0)
        return 1;

    VfsFile* f = AddFile(outHandle, path);
    if (f == nullptr) {
        VfsStreamFree(&stream);
        return 1;
    }
    f->stream = stream;
    f->hasTime = hasTime;
    f->lastWrite = hasTime ? lastWrite : 0;
    return 0;
}

int VfsClose(int handle)
{
    VfsFile* f = FileOf(handle);
    if (f == nullptr)
        return 1;
    if (!CacheAdmit(f) && !f->shared)
        VfsStreamFree(&f->stream);
    HndRemove(sVfs.files, handle);
    return 0;
}

int VfsReadToken(int handle, char* text, int size)
{
    VfsFile* f = FileOf(handle);
    return f != nullptr ? VfsStreamReadToken(&f->stream, text, size) : 1;
}

int VfsReadInt(int handle, int* out)
{
    VfsFile* f = FileOf(handle);
    return f != nullptr ? VfsStreamReadInt(&f->stream, out) : 1;
}

int VfsReadFloat(int handle, float* out)
{
    VfsFile* f = FileOf(handle);
    return f != nullptr ? VfsStreamReadFloat(&f->stream, out) : 1;
}

int VfsReadLine(int handle, int size, char* text)
{
    VfsFile* f = FileOf(handle);
    return f != nullptr ? VfsStreamReadLine(&f->stream, size, text) : 1;
}

int VfsReadLineCut(int handle, int size, char* text)
{
    VfsFile* f = FileOf(handle);
    return f != nullptr ? VfsStreamReadLineCut(&f->stream, size, text) : 1;
}

int VfsEof(int handle)
{
    VfsFile* f = FileOf(handle);
    return f != nullptr ? VfsStreamEof(&f->stream) : 1;
}

int VfsSeek(int handle, int offset, int whence)
{
    VfsFile* f = FileOf(handle);
    return f != nullptr ? VfsStreamSeek(&f->stream, offset, whence) : 1;
}

int VfsRead(int handle, int length, void* dst)
{
    // An invalid handle reads nothing: callers count the result as bytes.
    VfsFile* f = FileOf(handle);
    return f != nullptr ? VfsStreamRead(&f->stream, length, dst) : 0;
}

int VfsTell(int handle)
{
    VfsFile* f = FileOf(handle);
    return f != nullptr ? f->stream.pos : -1;
}

// ---- Cache ----------------------------------------------------------------

int VfsCacheInit(int n)
{
    if (sVfs.cache != nullptr || n < 1)
        return 1;
    VfsCacheSlot* slots = static_cast<VfsCacheSlot*>(MemAlloc(n * static_cast<int>(sizeof(VfsCacheSlot))));
    if (slots == nullptr)
        return 1;
    for (int i = 0; i < n; ++i)
        slots[i] = VfsCacheSlot{};
    sVfs.cache = slots;
    sVfs.cacheSize = n;
    // Last-write times on Linux are too coarse to notice a quick rewrite, so
    // every engine write tells the cache directly.
    PlatFileSetChangeHook(VfsCacheForget);
    return 0;
}

int VfsCacheFree()
{
    if (sVfs.cache == nullptr)
        return 1;
    for (int i = 0; i < sVfs.cacheSize; ++i)
        CacheDrop(i);
    MemFree(sVfs.cache);
    sVfs.cache = nullptr;
    sVfs.cacheSize = 0;
    PlatFileSetChangeHook(nullptr);
    VfsPkzFlush();
    return 0;
}

int VfsCacheActive()
{
    return sVfs.cache != nullptr ? 1 : 0;
}

void VfsAddForgetListener(void (*listener)(const char* path))
{
    for (auto& slot : sVfs.forgetListeners) {
        if (slot == listener)
            return;
        if (!slot) {
            slot = listener;
            return;
        }
    }
}

int VfsSameName(const char* a, const char* b)
{
    return SameWrittenName(a, b) ? 1 : 0;
}

int VfsLastWrite(const char* path, int64_t* time)
{
    *time = 0;
    return PlatGetFileTime(path, time) == 0 ? 0 : 1;
}

void VfsCacheForget(const char* path)
{
    if (path == nullptr)
        return;
    for (auto* listener : sVfs.forgetListeners)
        if (listener)
            listener(path);
    for (int i = 0; i < sVfs.cacheSize; ++i) {
        VfsCacheSlot& slot = sVfs.cache[i];
        if (!slot.used || !SameWrittenName(slot.name, path))
            continue;
        const int age = slot.age;
        CacheDrop(i);
        for (int j = 0; j < sVfs.cacheSize; ++j)
            if (sVfs.cache[j].used && sVfs.cache[j].age > age)
                --sVfs.cache[j].age;
    }
    for (int i = 0; i < HndCount(sVfs.files); ++i) {
        VfsFile* f = static_cast<VfsFile*>(HndGetAt(sVfs.files, i, nullptr));
        if (SameWrittenName(f->name, path))
            f->stale = 1;
    }
}
