// Texture cache files: with the first byte even the input is the index
// "main"; odd, it is the cache file of an index entry made here. Every entry
// is then acquired (which reads its cache file), its items loaded, released
// and the index closed.
#include "engine/render/tex_cache.h"
#include "fuzz/fuzz_util.h"

#include <sys/stat.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    if (size < 1)
        return 0;
    mkdir("cache", 0755);
    if (data[0] & 1) {
        std::vector<uint8_t> main = {'C', 'C', 'H', 0, 0, 1, 0, 0, 1, 0, 0, 0};
        std::vector<uint8_t> entry(269, 0);
        std::memcpy(entry.data(), "model.edf", 9);
        std::memcpy(&entry[260], "abcdefgh", 8);
        main.insert(main.end(), entry.begin(), entry.end());
        FuzzWriteFile("cache/main", main.data(), main.size());
        FuzzWriteFile("cache/abcdefgh", data + 1, size - 1);
    } else {
        FuzzWriteFile("cache/main", data + 1, size - 1);
    }
    TexCacheOpen("cache");
    for (int i = 1; i <= TexCacheCapacity() && i <= 16; i++) {
        TexCacheEntry* e = TexCacheGetEntry(i);
        if (!e->sourceName[0] || e->state != 0)
            continue;
        char source[260];
        std::memcpy(source, e->sourceName, sizeof(source));
        int index = 0;
        if (TexCacheAcquire(&index, source) != 0)
            __builtin_trap();
        TexCacheEntry* got = TexCacheGetEntry(index);
        for (int k = 0; k < got->itemCount && k < 8; k++)
            TexCacheLoadItem(got, &got->items[k]);
        got->dirty = 0;
        TexCacheRelease(index);
    }
    TexCacheWriteIndex();
    return 0;
}
