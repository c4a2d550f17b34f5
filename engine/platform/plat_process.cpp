// Command line, program folder, Documents folder and the file-size signal over
// POSIX.
#include "engine/platform/plat_process.h"

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Bytes are read as unsigned so that those from 0x80 up do not compare as negative and pass for
// blanks.
static bool NeedsQuotes(const char* arg)
{
    if (!*arg)
        return true;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(arg); *p; p++) {
        if (*p <= 32)
            return true;
    }
    return false;
}

// The whole text is built first and only the copy is cut, so the result does not depend on size.
// The arguments map, a b and an empty one give map "a b" "" and return 12.
int PlatJoinArguments(int argc, const char* const* argv, char* out, int size)
{
    std::string text;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            text += ' ';
        if (NeedsQuotes(argv[i])) {
            text += '"';
            text += argv[i];
            text += '"';
        } else {
            text += argv[i];
        }
    }
    if (size > 0) {
        // One byte is kept for the ending zero: with size 8 and a text of 12 bytes, 7 are copied
        // and out[7] ends them.
        const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
        std::memcpy(out, text.data(), n);
        out[n] = 0;
    }
    return text.size() > INT_MAX ? INT_MAX : static_cast<int>(text.size());
}

int PlatGetProgramFolder(char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    char path[PATH_MAX];
    // readlink writes no ending zero, so one byte is held back here and the zero is put in below.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return 1;
    path[n] = 0;
    char* slash = std::strrchr(path, '/');
    if (!slash)
        return 1;
    // Cutting after the last slash keeps it: /opt/game/bin becomes /opt/game/.
    slash[1] = 0;
    if (static_cast<int>(std::strlen(path)) >= size)
        return 1;
    std::memcpy(out, path, std::strlen(path) + 1);
    return 0;
}

int PlatEnterProgramFolder()
{
    char path[PATH_MAX];
    if (PlatGetProgramFolder(path, sizeof(path)) != 0)
        return 1;
    return chdir(path) == 0 ? 0 : 1;
}

static bool IsFolder(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int PlatGetDocumentsFolder(char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    std::string folder;
    const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
    const char* home = std::getenv("HOME");
    if (xdg && *xdg) {
        folder = xdg;
    } else if (home && *home) {
        folder = home;
        folder += "/Documents";
    } else {
        return 1;
    }
    // A lone "/" is kept, since an empty path would name no folder.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!IsFolder(folder.c_str()) || folder.size() >= static_cast<size_t>(size))
        return 1;
    std::memcpy(out, folder.c_str(), folder.size() + 1);
    return 0;
}

void PlatSetAsideFileSizeSignal()
{
    struct sigaction ign;
    std::memset(&ign, 0, sizeof(ign));
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGXFSZ, &ign, nullptr);
    PlatReadFileSizeLimit();
}

// Until read is set, bytes holds only its starting 0, which would otherwise look like a limit of
// nothing.
static struct {
    bool read;
    int64_t bytes;
} sFileSizeLimit;

int64_t PlatReadFileSizeLimit()
{
    rlimit limit{};
    sFileSizeLimit.read = true;
    sFileSizeLimit.bytes = -1;
    // A limit too large for the signed result is reported as none, like RLIM_INFINITY or a failed
    // call.
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur <= static_cast<rlim_t>(INT64_MAX))
        sFileSizeLimit.bytes = static_cast<int64_t>(limit.rlim_cur);
    return sFileSizeLimit.bytes;
}

int64_t PlatFileSizeLimit()
{
    return sFileSizeLimit.read ? sFileSizeLimit.bytes : PlatReadFileSizeLimit();
}
