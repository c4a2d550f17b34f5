// The renderer log file.
#include "engine/render/gl_log.h"

#include <cstdarg>
#include <cstdio>

#include "engine/platform/plat_file.h"

static struct {
    FILE* file;
} sLog;

void GlLogOpen()
{
    if (sLog.file)
        std::fclose(sLog.file);
    // Locked: a second instance in this folder must not empty this one's.
    sLog.file = PlatFileOpenOwnLog("e3dlog.txt");
    GlLog("Starting log...\n");
}

void GlLog(const char* format, ...)
{
    if (!sLog.file)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(sLog.file, format, args);
    va_end(args);
    std::fflush(sLog.file);
}

int GlLogClose()
{
    if (!sLog.file)
        return 0;
    GlLog("End log...\n");
    const int status = std::fclose(sLog.file);
    sLog.file = nullptr;
    return status == 0 ? 0 : 1;
}
