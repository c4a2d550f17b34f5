// Paint file check.
#include "engine/scene/model_paint.h"

#include "engine/core/str.h"
#include "engine/core/vfs.h"

#include <cstdint>
#include <cstring>

// An entry's name, two ints and 16 bytes come before its data size.
constexpr int MDL_PAINT_ENTRY_HEAD = MDL_PAINT_NAME_SIZE + 4 + 4 + 16;

static bool MdlReadInt32(int h, int32_t* value)
{
    uint8_t b[4];
    if (VfsRead(h, 4, b) != 4)
        return false;
    *value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                  static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
}

// Steps over length bytes; false when the file ends before them.
static bool MdlSkip(int h, int length)
{
    return VfsSeek(h, length, 1) == 0;
}

// Walks the whole file so that a paint cut short is told from a good one
// before anything uses it.
static bool MdlCheckPaint(int h, char* model)
{
    char magic[4];
    if (VfsRead(h, 4, magic) != 4 || std::memcmp(magic, "PNT", 4) != 0)
        return false;
    int32_t count = 0;
    if (VfsRead(h, MDL_PAINT_NAME_SIZE, model) != MDL_PAINT_NAME_SIZE || !MdlReadInt32(h, &count) || count < 0)
        return false;
    for (int32_t i = 0; i < count; i++) {
        int32_t size = 0;
        if (!MdlSkip(h, MDL_PAINT_ENTRY_HEAD) || !MdlReadInt32(h, &size) || size < 0 || !MdlSkip(h, size))
            return false;
    }
    return true;
}

int MdlGetPaintModel(char* name, const char* path)
{
    int h = 0;
    if (!path || VfsOpen(&h, path) != 0)
        return 1;
    char model[MDL_PAINT_NAME_SIZE];
    const bool complete = MdlCheckPaint(h, model);
    VfsClose(h);
    if (!complete)
        return 1;
    model[MDL_PAINT_NAME_SIZE - 1] = 0;
    StrCopy(name, MDL_PAINT_NAME_SIZE, model);
    return 0;
}
