// Image files: the first byte picks the reader (TGA, BMP, JPEG, DDS), the
// rest is the file; a decoded image is copied out in every channel mode.
#include "engine/render/img_file.h"
#include "fuzz/fuzz_util.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"fuzz.tga", "fuzz.bmp", "fuzz.jpg", "fuzz.dds"};
    const char* name = kNames[data[0] & 3];
    FuzzWriteFile(name, data + 1, size - 1);
    Image img;
    if (ImgOpen(&img, name, 0) == 0) {
        if (img.width <= 0 || img.height <= 0 || img.width > IMG_MAX_SIDE || img.height > IMG_MAX_SIDE || !img.pixels)
            __builtin_trap();
        // Large pictures are copied only once, to keep runs fast.
        const size_t texels = static_cast<size_t>(img.width) * img.height;
        std::vector<uint8_t> out(texels * 4);
        for (int mode = 0; mode < (texels > 65536 ? 1 : 4); mode++) {
            if (ImgCopyAll(&img, out.data(), 0, mode, mode & 2) != 0)
                __builtin_trap();
        }
    }
    ImgClose(&img);
    return 0;
}
