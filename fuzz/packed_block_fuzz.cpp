// Packed texture blocks: the first two bytes give the texture's size (1..64
// each) and the third its flags; the rest is a model file of blocks, read raw,
// inflated and uploaded to nothing, then read again through a cache entry at
// the program's own compression quality.
#include "engine/core/vfs.h"
#include "engine/render/gl_front.h"
#include "engine/render/tex_cache.h"
#include "engine/render/tex_packed.h"
#include "fuzz/fuzz_util.h"

#include <cstdlib>

static void ReadBlocks(int cacheIndex, const TexRecord& record)
{
    int file = 0;
    if (VfsOpen(&file, "fuzz.edf") != 0)
        return;
    for (int i = 0; i < 4; i++) {
        int length = 0, kind = 0;
        uint8_t* out = nullptr;
        const int status = TexLoadEmbedded(file, cacheIndex, &length, &out, &kind, &record, i);
        if (out && kind == TEX_KIND_PACKED) {
            uint8_t* pixels = nullptr;
            int format = 0;
            if (TexInflate(&pixels, out, length, record.width, record.height, &format, 0) == 0) {
                int bytes = format == TEX_PACKED_RGB || format == TEX_PACKED_CUBE_RGB ? 3 : 4;
                if (format == TEX_PACKED_ALPHA || format == TEX_PACKED_BYTE)
                    bytes = 1;
                uint8_t resized[17 * 9 * 4];
                ImgResample(record.width, record.height, pixels, 17, 9, resized, bytes);
            }
            std::free(pixels);
        }
        std::free(out);
        if (status != 0 || !out)
            break;
    }
    VfsClose(file);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    if (size < 3)
        return 0;
    TexRecord record{};
    std::snprintf(record.name, sizeof(record.name), "fuzz");
    record.width = 1 + (data[0] & 63);
    record.height = 1 + (data[1] & 63);
    record.flags = data[2] & 3;
    FuzzWriteFile("fuzz.edf", data + 3, size - 3);
    ReadBlocks(0, record);
    gGlCaps.s3tc = 1;
    gRenderOptions.words[0].i = 4;
    TexCacheOpen("cache");
    int index = 0;
    if (TexCacheAcquire(&index, "fuzz.edf") == 0)
        ReadBlocks(index, record);
    // Nothing is written: the entry's items are dropped with the cache.
    if (TexCacheGetEntry(index))
        TexCacheGetEntry(index)->dirty = 0;
    TexCacheRelease(index);
    TexCacheWriteIndex();
    return 0;
}
