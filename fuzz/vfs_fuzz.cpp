// Plain files read through the virtual file system: the first byte picks the
// sequence of token, number, line and raw reads and seeks; the rest is the
// file.
#include "engine/core/vfs.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    uint8_t ops[8];
    for (uint8_t& op : ops)
        op = FuzzTakeByte(&data, &size);
    FuzzWriteFile("fuzz.txt", data, size);
    int handle = 0;
    if (VfsOpen(&handle, "fuzz.txt"))
        return 0;
    char text[64];
    int n = 0;
    float f = 0;
    for (int round = 0; round < 64 && !VfsEof(handle); round++) {
        const uint8_t op = ops[round % 8];
        switch (op % 8) {
        case 0:
            VfsReadToken(handle, text, 1 + op / 8 % 63);
            break;
        case 1:
            VfsReadInt(handle, &n);
            break;
        case 2:
            VfsReadFloat(handle, &f);
            break;
        case 3:
            VfsReadLine(handle, 1 + op / 8 % 63, text);
            break;
        case 4:
            VfsReadLineCut(handle, 1 + op / 8 % 63, text);
            break;
        case 5:
            VfsRead(handle, op / 8, text);
            break;
        case 6:
            VfsSeek(handle, static_cast<int8_t>(op) / 8, op / 64 % 3);
            break;
        default:
            VfsTell(handle);
            break;
        }
    }
    VfsClose(handle);
    return 0;
}
