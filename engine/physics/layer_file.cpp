// Layer files. Their cells are copied as they lie in memory: the formats are
// little-endian, and so is every machine we build for (surface_reader.h).
#include "engine/physics/layer_file.h"

#include "engine/core/file_replace.h"
#include "engine/core/vfs.h"
#include "engine/physics/surface_reader.h"

#include <cstring>

int SrfCellFileOpen(SrfCellFile* file, const char* path, const char* magic, int headerCount)
{
    std::memset(file, 0, sizeof(*file));
    if (!path || headerCount < 1 || headerCount > 3 || VfsOpen(&file->handle, path))
        return 1;
    VfsSeek(file->handle, 0, 2);
    file->size = VfsTell(file->handle);
    VfsSeek(file->handle, 0, 0);
    char head[4];
    const int headerBytes = 4 * headerCount;
    if (VfsRead(file->handle, 4, head) != 4 || std::memcmp(head, magic, 4) != 0 ||
        VfsRead(file->handle, headerBytes, file->header) != headerBytes) {
        SrfCellFileClose(file);
        return 1;
    }
    return 0;
}

int SrfCellFileReadCells(SrfCellFile* file, int32_t* cells, int count)
{
    if (!file->handle || count < 0)
        return 1;
    // The whole rest, no more and no less: a cut or padded file is no grid
    // of the size its header states.
    const int left = file->size - VfsTell(file->handle);
    if (left < 0 || left / 4 != count || left % 4 != 0)
        return 1;
    return VfsRead(file->handle, left, cells) != left;
}

void SrfCellFileClose(SrfCellFile* file)
{
    if (file->handle)
        VfsClose(file->handle);
    file->handle = 0;
}

int SrfCellFileWrite(const char* path, const char* magic, const int32_t* header, int headerCount, const int32_t* cells,
                     int count)
{
    if (!path || !cells || count <= 0)
        return 1;
    FileReplace out;
    if (FileReplaceBegin(&out, path))
        return 1;
    std::fwrite(magic, 1, 4, out.file);
    std::fwrite(header, 4, static_cast<size_t>(headerCount), out.file);
    std::fwrite(cells, 4, static_cast<size_t>(count), out.file);
    // A short write leaves the stream's error set, which the commit checks.
    return FileReplaceCommit(&out);
}
