// Bounded model-file reading.
#include "engine/scene/mdl_file.h"

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"

#include <cstdlib>
#include <cstring>

// Reads little-endian records from one VFS handle, checking each request against the bytes between
// the current position and the size measured at opening. The integer, float, name and array
// readers go through MdlFileRead, so a short file gives false instead of a partly filled value
// that counts as read. The position lives in the handle, so callers must read fields in file
// order.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "model files are read as little-endian records");

int MdlFileOpen(MdlFile* file, const char* path)
{
    file->handle = 0;
    file->size = 0;
    file->path[0] = 0;
    if (path)
        StrCopy(file->path, sizeof file->path, path);
    if (!path || VfsOpen(&file->handle, path) != 0)
        return 1;
    // The position at the end of the file gives its size; the second seek puts reading back at
    // byte 0.
    VfsSeek(file->handle, 0, 2);
    file->size = VfsTell(file->handle);
    VfsSeek(file->handle, 0, 0);
    if (file->size < 0) {
        MdlFileClose(file);
        return 1;
    }
    return 0;
}

void MdlFileClose(MdlFile* file)
{
    if (file->handle)
        VfsClose(file->handle);
    // A zero handle makes a second close do nothing.
    file->handle = 0;
}

int MdlFileTell(const MdlFile* file)
{
    return VfsTell(file->handle);
}

int MdlFileLeft(const MdlFile* file)
{
    const int left = file->size - VfsTell(file->handle);
    return left < 0 ? 0 : left;
}

bool MdlFileSeek(MdlFile* file, int position)
{
    return position >= 0 && position <= file->size && VfsSeek(file->handle, position, 0) == 0;
}

bool MdlFileRead(MdlFile* file, void* out, int64_t n)
{
    if (n < 0 || n > MdlFileLeft(file))
        return false;
    return n == 0 || VfsRead(file->handle, static_cast<int>(n), out) == n;
}

bool MdlFileSkip(MdlFile* file, int64_t n)
{
    if (n < 0 || n > MdlFileLeft(file))
        return false;
    return VfsSeek(file->handle, static_cast<int>(n), 1) == 0;
}

bool MdlFileInt(MdlFile* file, int32_t* out)
{
    *out = 0;
    return MdlFileRead(file, out, 4);
}

bool MdlFileFloats(MdlFile* file, float* out, int count)
{
    return MdlFileRead(file, out, static_cast<int64_t>(count) * 4);
}

bool MdlFileName(MdlFile* file, char* out)
{
    if (!MdlFileRead(file, out, 100))
        return false;
    out[99] = 0;
    return true;
}

bool MdlFileCount(MdlFile* file, int32_t* out, int64_t itemBytes)
{
    // With 100 bytes left and items of 20, a count of 5 passes and 6 fails.
    if (!MdlFileInt(file, out))
        return false;
    // Divided, not multiplied: a claimed item size may itself be huge.
    return *out >= 0 && (itemBytes <= 0 || *out <= MdlFileLeft(file) / itemBytes);
}

bool MdlFileArray(MdlFile* file, void** out, int32_t count, int64_t itemBytes)
{
    *out = nullptr;
    // Checked before allocating, so a damaged count cannot ask for more memory than the file has
    // bytes left.
    if (count < 0 || itemBytes < 0 || (itemBytes > 0 && count > MdlFileLeft(file) / itemBytes))
        return false;
    const int64_t n = static_cast<int64_t>(count) * itemBytes;
    if (n == 0)
        return true;
    void* p = MemAllocZero(1, static_cast<size_t>(n));
    if (!p || !MdlFileRead(file, p, n)) {
        MemFree(p);
        return false;
    }
    *out = p;
    return true;
}

bool MdlIndicesBelow(const int32_t* v, int64_t n, int32_t limit)
{
    for (int64_t i = 0; i < n; i++)
        if (v[i] < 0 || v[i] >= limit)
            return false;
    return true;
}
