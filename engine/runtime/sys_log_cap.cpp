// Capped logs: a stream of our own over the real file, so that every writer
// (fprintf, fputs, the error tee) is counted where the bytes reach the disk.
#include "engine/runtime/sys_log_cap.h"

#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_process.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Room kept below the cap for the line that ends the log: the name and
// either reason fit in it.
constexpr int kEndLineSize = STR_PATH_SIZE + 128;

struct LogCap {
    FILE* file;
    int64_t cap;     // the bytes it may hold: its own cap, or the file-size limit below it
    bool byLimit;    // the file-size limit is the lower
    int64_t written; // bytes the file took
    int64_t whole;   // of them, up to the end of the last whole line
    bool stopped;    // the end line was written or tried: nothing more goes to the file
    char last;       // the last byte the file took
    char name[STR_PATH_SIZE];
};

// The stops not told yet, for SysTakeLogStop: each log stops once.
struct {
    char lines[4][kEndLineSize];
    int count;
} sStops;

// Writes size bytes to the file; true when it took them all. Counts what it
// took, not what was asked.
bool LogCapPut(LogCap* cap, const char* data, size_t size)
{
    errno = 0;
    const size_t n = std::fwrite(data, 1, size, cap->file);
    for (size_t i = n; i > 0; --i) {
        if (data[i - 1] == '\n') {
            cap->whole = cap->written + static_cast<int64_t>(i);
            break;
        }
    }
    cap->written += static_cast<int64_t>(n);
    if (n > 0)
        cap->last = data[n - 1];
    return n == size;
}

// A write the disk took in part leaves a line cut off: the file goes back to
// its last whole line, so that what it holds reads as lines.
void LogCapBackToWholeLine(LogCap* cap)
{
    const int fd = fileno(cap->file);
    if (cap->written == cap->whole || fd < 0)
        return;
    if (ftruncate(fd, static_cast<off_t>(cap->whole)) != 0 ||
        fseeko(cap->file, static_cast<off_t>(cap->whole), SEEK_SET) != 0)
        return;
    cap->written = cap->whole;
    cap->last = '\n';
}

// Ends the log with line, begun on a line of its own. Tried once: a file
// that could not take a write rarely takes the next one, and retrying at
// every line would hammer a full disk for nothing.
void LogCapEnd(LogCap* cap, const char* line)
{
    cap->stopped = true;
    if (sStops.count < static_cast<int>(sizeof(sStops.lines) / sizeof(sStops.lines[0]))) {
        StrCopy(sStops.lines[sStops.count], kEndLineSize, line);
        char* end = std::strchr(sStops.lines[sStops.count], '\n');
        if (end)
            *end = 0;
        ++sStops.count;
    }
    LogCapBackToWholeLine(cap);
    if (cap->written > 0 && cap->last != '\n' && !LogCapPut(cap, "\n", 1)) {
        LogCapBackToWholeLine(cap);
        return;
    }
    if (!LogCapPut(cap, line, std::strlen(line)))
        LogCapBackToWholeLine(cap);
}

ssize_t LogCapWrite(void* cookie, const char* data, size_t size)
{
    auto* cap = static_cast<LogCap*>(cookie);
    if (cap->stopped || size == 0)
        return static_cast<ssize_t>(size);
    char line[kEndLineSize];
    if (cap->written + static_cast<int64_t>(size) + kEndLineSize > cap->cap) {
        if (cap->byLimit)
            std::snprintf(line, sizeof(line),
                          "%s reached the file-size limit (ulimit -f) of %lld bytes: nothing more is written\n",
                          cap->name, static_cast<long long>(cap->cap));
        else
            std::snprintf(line, sizeof(line), "%s reached its cap of %d MB: nothing more is written\n", cap->name,
                          static_cast<int>(SYS_LOG_MAX_BYTES >> 20));
        LogCapEnd(cap, line);
    } else if (!LogCapPut(cap, data, size)) {
        const int error = errno ? errno : EIO;
        std::snprintf(line, sizeof(line), "%s could not be written (%s): nothing more is written\n", cap->name,
                      std::strerror(error));
        LogCapEnd(cap, line);
    }
    // The writers are told all went well: a log that stopped has said so,
    // and the program runs on without it.
    return static_cast<ssize_t>(size);
}

int LogCapClose(void* cookie)
{
    auto* cap = static_cast<LogCap*>(cookie);
    const int r = std::fclose(cap->file);
    delete cap;
    return r;
}

} // namespace

FILE* SysOpenCappedLog(const char* name)
{
    FILE* real = PlatFileOpenOwnLog(name);
    if (!real)
        return nullptr;
    // Unbuffered: a write the disk refuses shows at once, with the bytes it
    // took.
    std::setvbuf(real, nullptr, _IONBF, 0);
    // The limit as start-up read it: the room for the last line is kept
    // below whichever of the two comes first, or that line would be the
    // write the limit refuses.
    const int64_t limit = PlatFileSizeLimit();
    const bool byLimit = limit >= 0 && limit < SYS_LOG_MAX_BYTES;
    auto* cap = new LogCap{real, byLimit ? limit : SYS_LOG_MAX_BYTES, byLimit, 0, 0, false, '\n', ""};
    StrCopy(cap->name, sizeof(cap->name), name);
    cookie_io_functions_t io = {nullptr, LogCapWrite, nullptr, LogCapClose};
    FILE* capped = fopencookie(cap, "w", io);
    if (!capped) {
        delete cap;
        return real;
    }
    // Unbuffered: each write is counted as its writer flushes it.
    std::setvbuf(capped, nullptr, _IONBF, 0);
    return capped;
}

int SysTakeLogStop(char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    if (sStops.count == 0)
        return 0;
    StrCopy(out, size, sStops.lines[0]);
    --sStops.count;
    std::memmove(sStops.lines[0], sStops.lines[1], sizeof(sStops.lines[0]) * static_cast<size_t>(sStops.count));
    return 1;
}
