// Folder listings: the plain entries of a folder merged with those of the
// archives that stand for it or for its sub-folders, each name once, read
// out one entry at a time through a handle.
#include "engine/core/vfs.h"

#include "engine/core/debug_assert.h"
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/core/pkz.h"
#include "engine/core/str.h"
#include "engine/platform/plat_file.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

struct VfsList {
    int count;
    VfsListEntry* items;
    int next;
};

struct {
    HandleTable* lists = nullptr;
} sVfsLists;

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
    VfsList* l = static_cast<VfsList*>(HndAdd(sVfsLists.lists, &handle, sizeof(VfsList)));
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
    VfsList* l = static_cast<VfsList*>(HndFind(sVfsLists.lists, list));
    if (l == nullptr || entry == nullptr || l->next >= l->count)
        return 1;
    MRV_ASSERT(l->next >= 0 && l->items != nullptr);
    *entry = l->items[l->next++];
    return 0;
}

int VfsListClose(int list)
{
    VfsList* l = static_cast<VfsList*>(HndFind(sVfsLists.lists, list));
    if (l == nullptr)
        return 1;
    MemFree(l->items);
    HndRemove(sVfsLists.lists, list);
    return 0;
}
