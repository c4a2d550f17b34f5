// Terminal console over POSIX: poll/read on standard input, sigaction for the
// quit signals.
#include "engine/platform/plat_console.h"

#include "engine/platform/plat_process.h"
#include "engine/platform/plat_text.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

static volatile sig_atomic_t sQuitSignals;

static struct {
    int open;
    int inputEnded;
    struct sigaction oldInt, oldTerm, oldPipe;
    std::string pending; // bytes of the line being typed
    int dropping;        // the line being typed overran pending: drop its rest
    int outputStopped;   // the file standard output goes to took its last line
} sCon;

// Bytes of one typed line kept before the rest is dropped; the engine reads
// at most 99 characters of it anyway.
static const size_t kMaxPending = 4096;

static void OnQuitSignal(int)
{
    sQuitSignals = sQuitSignals + 1;
}

int PlatConsoleOpen()
{
    if (sCon.open)
        return 0;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof(sa));
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &sCon.oldInt);
    sigaction(SIGTERM, &sa, &sCon.oldTerm);
    struct sigaction ign;
    std::memset(&ign, 0, sizeof(ign));
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &sCon.oldPipe);
    sQuitSignals = 0;
    sCon.open = 1;
    sCon.inputEnded = 0;
    sCon.pending.clear();
    sCon.dropping = 0;
    return 0;
}

void PlatConsoleClose()
{
    if (!sCon.open)
        return;
    sigaction(SIGINT, &sCon.oldInt, nullptr);
    sigaction(SIGTERM, &sCon.oldTerm, nullptr);
    sigaction(SIGPIPE, &sCon.oldPipe, nullptr);
    sCon.open = 0;
}

int PlatConsoleTakeQuit()
{
    if (sQuitSignals == 0)
        return 0;
    sQuitSignals = sQuitSignals - 1;
    return 1;
}

int PlatConsoleQuitPending()
{
    return sQuitSignals != 0 ? 1 : 0;
}

// Hands out the first complete line of pending, if any.
static int TakePendingLine(char* out, int size)
{
    const size_t end = sCon.pending.find('\n');
    if (end == std::string::npos)
        return 0;
    std::string line = sCon.pending.substr(0, end);
    sCon.pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    PlatTextFromUtf8(line.c_str(), out, size);
    return 1;
}

// Reading a terminal from a background process group would stop the
// process (SIGTTIN): only the foreground job reads.
static bool MayRead()
{
    if (!isatty(STDIN_FILENO))
        return true;
    const pid_t fg = tcgetpgrp(STDIN_FILENO);
    return fg == getpgrp();
}

int PlatConsoleReadLine(char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    if (TakePendingLine(out, size))
        return 1;
    if (sCon.inputEnded || !MayRead())
        return 0;
    for (;;) {
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        if (poll(&pfd, 1, 0) <= 0)
            return 0;
        if (pfd.revents & POLLNVAL) {
            sCon.inputEnded = 1;
            return 0;
        }
        if (!(pfd.revents & (POLLIN | POLLHUP)))
            return 0;
        char buf[512];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof(buf));
        if (n <= 0) {
            // End of input, or an error other than a signal: stop reading,
            // but keep a last line that had no line end.
            if (n == 0 || errno != EINTR) {
                sCon.inputEnded = 1;
                if (!sCon.pending.empty() && !sCon.dropping)
                    sCon.pending += '\n';
                return TakePendingLine(out, size);
            }
            return 0;
        }
        for (ssize_t i = 0; i < n; i++) {
            if (sCon.dropping) {
                if (buf[i] == '\n')
                    sCon.dropping = 0;
                continue;
            }
            if (buf[i] != '\n' && sCon.pending.size() - (sCon.pending.rfind('\n') + 1) >= kMaxPending) {
                // An endless line: keep what we have as the line, drop the rest.
                sCon.pending += '\n';
                sCon.dropping = 1;
                continue;
            }
            sCon.pending += buf[i];
        }
        if (TakePendingLine(out, size))
            return 1;
    }
}

// Turns text into UTF-8 for the terminal with control characters shown as
// '?'; tabs stay.
static std::string TerminalText(const char* text)
{
    std::string safe(text);
    for (char& c : safe) {
        const unsigned char u = static_cast<unsigned char>(c);
        // 0x81, 0x8D, 0x8F, 0x90, 0x9D are the C1 controls of the code page.
        if ((u < 32 && u != '\t') || u == 127 || u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D)
            c = '?';
    }
    std::string utf8(safe.size() * 3 + 1, '\0');
    PlatTextToUtf8(safe.c_str(), utf8.data(), static_cast<int>(utf8.size()));
    utf8.resize(std::strlen(utf8.c_str()));
    return utf8;
}

// Writes all of data at the descriptor's end; false when the file did not
// take it whole, which is then cut back to where it was.
static bool PutWhole(int fd, off_t at, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            if (done > 0 && ftruncate(fd, at) == 0)
                lseek(fd, at, SEEK_SET);
            errno = error;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Room kept below the file-size limit for the line that ends the output.
static const off_t kEndLineRoom = 160;

// Standard output kept in a file (a server started with "> console.txt")
// takes whole lines only: below the file-size limit, room is kept for a
// last line saying it stopped, and a line the disk takes in part is taken
// back, so that what the file holds reads as the console showed it.
static void WriteToFile(int fd, const struct stat& st, const std::string& line)
{
    if (sCon.outputStopped)
        return;
    const bool appending = (fcntl(fd, F_GETFL) & O_APPEND) != 0;
    const off_t at = appending ? st.st_size : lseek(fd, 0, SEEK_CUR);
    const int64_t limit = PlatFileSizeLimit();
    char last[kEndLineRoom];
    if (limit >= 0 && at + static_cast<off_t>(line.size()) + kEndLineRoom > limit) {
        std::snprintf(last, sizeof last,
                      "The console output reached the file-size limit (ulimit -f) of %lld bytes: nothing more is "
                      "written here\n",
                      static_cast<long long>(limit));
    } else if (!PutWhole(fd, at, line)) {
        std::snprintf(last, sizeof last, "The console output could not be written (%s): nothing more is written here\n",
                      std::strerror(errno ? errno : EIO));
    } else {
        return;
    }
    // Tried once: a file that refused a write rarely takes the next one.
    sCon.outputStopped = 1;
    PutWhole(fd, at, last);
}

void PlatConsoleWrite(const char* text)
{
    const std::string line = TerminalText(text) + '\n';
    struct stat st;
    std::fflush(stdout);
    if (fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        WriteToFile(STDOUT_FILENO, st, line);
        return;
    }
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void PlatConsoleSetTitle(const char* title)
{
    if (!isatty(STDOUT_FILENO))
        return;
    const std::string safe = TerminalText(title);
    std::fprintf(stdout, "\033]0;%s\007", safe.c_str());
    std::fflush(stdout);
}
