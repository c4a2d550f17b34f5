// Checks the scene's file readers share.
#include "engine/scene/scene_cfg.h"

#include "engine/core/vfs.h"

int ScnFileLength(const char* path)
{
    int file = 0;
    if (VfsOpen(&file, path) != 0)
        return -1;
    VfsSeek(file, 0, 2);
    const int length = VfsTell(file);
    VfsClose(file);
    return length;
}
