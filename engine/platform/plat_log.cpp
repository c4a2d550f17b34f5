// stderr and the "-log" file behind the engine's error log.
#include "engine/platform/plat_log.h"

#include <cstdarg>

static struct {
    FILE* file;
} sLog;

void PlatLogSetFile(FILE* file)
{
    sLog.file = file;
}

void PlatLogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char line[2048];
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", line);
    if (sLog.file) {
        std::fprintf(sLog.file, "%s\n", line);
        std::fflush(sLog.file);
    }
}
