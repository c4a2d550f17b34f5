#include "engine/runtime/sys_log_tee.h"

#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_window.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

static struct {
    bool installed;
    int hold;
} sTee;

static ssize_t TeeWrite(void*, const char* data, size_t size)
{
    if (!sTee.hold) {
        // The dedicated server's text log holds what its console shows, the
        // engine's lines among them.
        if (gTextLog) {
            std::fwrite(data, 1, size, gTextLog);
            std::fflush(gTextLog);
        }
        size_t done = 0;
        while (done < size) {
            const ssize_t n = write(STDERR_FILENO, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // a closed terminal loses the text, never the log
            done += static_cast<size_t>(n);
        }
    }
    if (gLogFile) {
        std::fwrite(data, 1, size, gLogFile);
        std::fflush(gLogFile);
    }
    return static_cast<ssize_t>(size);
}

void SysLogTeeErrors()
{
    if (sTee.installed)
        return;
    cookie_io_functions_t io = {nullptr, TeeWrite, nullptr, nullptr};
    FILE* tee = fopencookie(nullptr, "w", io);
    if (!tee)
        return; // the plain error output stays
    // Unbuffered, as stderr is: lines keep their order with standard output.
    std::setvbuf(tee, nullptr, _IONBF, 0);
    stderr = tee;
    sTee.installed = true;
}

void SysLogHoldTerminal(int hold)
{
    sTee.hold = hold;
}
