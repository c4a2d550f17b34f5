// Virtual file system: open files and folder listings in handle tables, the
// cache of recently closed files, and the stream readers every loader uses.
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
#include <unordered_set>
#include <vector>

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

struct VfsList {
    int count;
    VfsListEntry* items;
    int next;
};

struct {
    HandleTable* files = nullptr;
    HandleTable* lists = nullptr;
    VfsCacheSlot* cache = nullptr;
    int cacheSize = 0;
    VfsBetweenFilesHook betweenFiles = nullptr;
    void (*forgetListeners[4])(const char* path) = {};
    char lastTooLarge[STR_PATH_SIZE] = {}; // the settings file refused last, named once
} sVfs;

constexpr int kNumberTokenSize = 64;

bool IsSeparator(uint8_t c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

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

// Only the stream functions move pos, and never past the end.
void StreamCheck(const VfsStream* s)
{
    MRV_ASSERT(s->pos >= 0 && s->pos <= s->size && (s->size == 0 || s->data != nullptr));
}

// A token cut to size - 1 bytes; the rest of it is skipped.
void ReadTokenBounded(VfsStream* s, char* text, int size)
{
    StreamCheck(s);
    while (s->pos < s->size && IsSeparator(s->data[s->pos]))
        ++s->pos;
    int n = 0;
    while (s->pos < s->size && !IsSeparator(s->data[s->pos])) {
        if (n < size - 1)
            text[n++] = static_cast<char>(s->data[s->pos]);
        ++s->pos;
    }
    text[n] = 0;
}

} // namespace

// ---- Streams --------------------------------------------------------------

int VfsStreamAlloc(VfsStream* stream, int size)
{
    stream->pos = 0;
    stream->size = 0;
    stream->data = static_cast<uint8_t*>(MemAlloc(size));
    if (stream->data == nullptr)
        return 1;
    stream->size = size;
    return 0;
}

void VfsStreamInit(VfsStream* stream, void* data, int size)
{
    stream->data = static_cast<uint8_t*>(data);
    stream->size = size;
    stream->pos = 0;
}

int VfsStreamReadToken(VfsStream* stream, char* text, int size)
{
    if (size < 1)
        return 1;
    ReadTokenBounded(stream, text, size);
    return 0;
}

int VfsStreamReadInt(VfsStream* stream, int* out)
{
    char token[kNumberTokenSize];
    ReadTokenBounded(stream, token, sizeof(token));
    *out = StrToInt(token);
    return 0;
}

int VfsStreamReadFloat(VfsStream* stream, float* out)
{
    char token[kNumberTokenSize];
    ReadTokenBounded(stream, token, sizeof(token));
    *out = StrToFloatC(token);
    return 0;
}

int VfsStreamReadLine(VfsStream* stream, int size, char* text)
{
    if (size < 1)
        return 1;
    StreamCheck(stream);
    int n = 0;
    while (n < size - 1 && stream->pos < stream->size) {
        const uint8_t c = stream->data[stream->pos++];
        if (c == '\n')
            break;
        text[n++] = static_cast<char>(c);
    }
    text[n] = 0;
    return 0;
}

int VfsStreamReadLineCut(VfsStream* stream, int size, char* text)
{
    if (size < 1)
        return 1;
    StreamCheck(stream);
    int n = 0;
    while (stream->pos < stream->size) {
        const uint8_t c = stream->data[stream->pos++];
        if (c == '\n')
            break;
        if (n < size - 1)
            text[n++] = static_cast<char>(c);
    }
    text[n] = 0;
    return 0;
}

int VfsStreamRead(VfsStream* stream, int length, void* dst)
{
    StreamCheck(stream);
    int n = stream->size - stream->pos;
    if (length < n)
        n = length;
    if (n <= 0 || dst == nullptr)
        return 0;
    std::memcpy(dst, stream->data + stream->pos, static_cast<size_t>(n));
    stream->pos += n;
    return n;
}

int VfsStreamSeek(VfsStream* stream, int offset, int whence)
{
    int64_t target;
    switch (whence) {
    case 0:
        target = offset;
        break;
    case 1:
        target = static_cast<int64_t>(stream->pos) + offset;
        break;
    case 2:
        target = static_cast<int64_t>(stream->size) + offset;
        break;
    default:
        return 1;
    }
    if (target > stream->size) {
        stream->pos = stream->size;
        return 1;
    }
    if (target < 0) {
        stream->pos = 0;
        return 1;
    }
    stream->pos = static_cast<int>(target);
    return 0;
}

int VfsStreamEof(const VfsStream* stream)
{
    return stream->pos == stream->size ? 1 : 0;
}

void VfsStreamFree(VfsStream* stream)
{
    MemFree(stream->data);
    stream->data = nullptr;
    stream->size = 0;
    stream->pos = 0;
}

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

// ---- Folder listings ------------------------------------------------------

namespace {

struct ListBuilder {
    std::vector<VfsListEntry> items;
    std::unordered_set<std::string> seen; // folded names

    void Add(const char* name, int32_t time)
    {
        std::string key(name);
        for (char& c : key)
            c = StrFoldAZ(c);
        if (!seen.insert(key).second)
            return; // the first source wins and keeps its time
        VfsListEntry e{};
        StrCopy(e.name, sizeof(e.name), name);
        e.time = time;
        items.push_back(e);
    }

    void AddArchive(const std::string& archive, const std::string& prefix, const char* extension)
    {
        VfsPkzListAll(
            archive.c_str(), prefix.c_str(), extension,
            [](void* self, const char* name, int time) { static_cast<ListBuilder*>(self)->Add(name, time); }, this);
    }
};

int32_t LowSeconds(int64_t seconds)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
}

} // namespace

int VfsListOpen(int* outList, const char* folder, const char* extension, VfsListEntry* first)
{
    if (outList == nullptr || folder == nullptr || extension == nullptr || first == nullptr)
        return 1;
    std::string dir(folder);
    if (!dir.empty() && dir.back() != '/' && dir.back() != '\\')
        dir += '/';
    if (dir.size() > STR_PATH_SIZE - 1)
        return 1;
    for (char& c : dir)
        c = c == '\\' ? '/' : c;
    const bool folders = std::strcmp(extension, "/") == 0;
    ListBuilder list;

    // Plain entries, in the platform search's fixed order. "*.*" matches every
    // name, so the extension "*" lists every plain file.
    std::string pattern = dir + (folders ? std::string("*.*") : std::string("*.") + extension);
    PlatFindEntry found;
    int search = 0;
    if (PlatFindFirst(pattern.c_str(), &search, &found) == 0) {
        do
            if ((found.isFolder != 0) == folders)
                list.Add(found.name, LowSeconds(found.time));
        while (PlatFindNext(search, &found) == 0);
        PlatFindClose(search);
    }

    // Archives inside the folder stand for sub-folders of their own.
    if (folders && PlatFindFirst((dir + "*.pkz").c_str(), &search, &found) == 0) {
        do
            if (!found.isFolder)
                list.AddArchive(dir + found.name, "", "/");
        while (PlatFindNext(search, &found) == 0);
        PlatFindClose(search);
    }

    // Enclosing archives, nearest first: for a/b/c/ the archives a/b/c/.pkz,
    // a/b/c.pkz, a/b.pkz and a.pkz with the prefixes "", c/, b/c/, a/b/c/.
    std::string w = dir;
    for (;;) {
        const size_t cut = w.find_last_of('/');
        const std::string prefix = cut == std::string::npos ? dir : dir.substr(cut + 1);
        list.AddArchive(w + ".pkz", prefix, extension);
        if (cut == std::string::npos)
            break;
        w.resize(cut);
    }

    if (list.items.empty())
        return 1;
    const int count = static_cast<int>(list.items.size());
    VfsListEntry* items = static_cast<VfsListEntry*>(MemAlloc(count * static_cast<int>(sizeof(VfsListEntry))));
    if (items == nullptr)
        return 1;
    std::memcpy(items, list.items.data(), static_cast<size_t>(count) * sizeof(VfsListEntry));
    int handle = 0;
    VfsList* l = static_cast<VfsList*>(HndAdd(sVfs.lists, &handle, sizeof(VfsList)));
    if (l == nullptr) {
        MemFree(items);
        return 1;
    }
    l->count = count;
    l->items = items;
    l->next = 1;
    *first = items[0];
    *outList = handle;
    return 0;
}

int VfsListNext(int list, VfsListEntry* entry)
{
    VfsList* l = static_cast<VfsList*>(HndFind(sVfs.lists, list));
    if (l == nullptr || entry == nullptr || l->next >= l->count)
        return 1;
    MRV_ASSERT(l->next >= 0 && l->items != nullptr);
    *entry = l->items[l->next++];
    return 0;
}

int VfsListClose(int list)
{
    VfsList* l = static_cast<VfsList*>(HndFind(sVfs.lists, list));
    if (l == nullptr)
        return 1;
    MemFree(l->items);
    HndRemove(sVfs.lists, list);
    return 0;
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
