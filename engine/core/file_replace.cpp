// Temporary-then-rename writing. The temporary keeps the target's folder so the
// rename stays on one file system and is atomic.
#include "engine/core/file_replace.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/str.h"

namespace {

// The file a chain of symbolic links at path ends in, whether or not that
// file exists yet (a link to a file not written so far is written through
// like any other); 0, or 1 when path is no link or the chain is broken off
// (too long, a loop, an unreadable link).
int FollowLinks(const char* path, char* out)
{
    std::string at = path;
    for (int depth = 0; depth < 16; ++depth) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            if (depth == 0)
                return 1;
            StrCopy(out, PATH_MAX, at.c_str());
            return 0;
        }
        char target[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), target, sizeof(target) - 1);
        if (n <= 0)
            return 1;
        target[n] = 0;
        if (target[0] == '/') {
            at = target;
        } else {
            const size_t slash = at.rfind('/');
            at = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + target;
        }
        if (at.size() >= PATH_MAX)
            return 1;
    }
    return 1;
}

} // namespace

int FileReplaceBegin(FileReplace* replace, const char* path)
{
    std::memset(replace, 0, sizeof(*replace));
    if (path == nullptr || path[0] == 0 || std::strlen(path) >= sizeof(replace->target))
        return 1;
    StrCopy(replace->target, sizeof(replace->target), path);
    // A symbolic link (a profile kept elsewhere) stays a link: its target is
    // what gets replaced, the temporary beside the target.
    char real[PATH_MAX];
    char linked[PATH_MAX];
    if (PlatResolvePath(path, real, sizeof(real)) == 0 && FollowLinks(real, linked) == 0 &&
        std::strlen(linked) < sizeof(replace->target))
        StrCopy(replace->target, sizeof(replace->target), linked);
    std::snprintf(replace->temp, sizeof(replace->temp), "%s.tmp", replace->target);
    replace->file = PlatFileOpen(replace->temp, "wb");
    if (replace->file == nullptr)
        return 1;
    // A rewritten file keeps the permissions it had.
    struct stat st;
    const int fd = fileno(replace->file);
    if (fd >= 0 && PlatResolvePath(replace->target, real, sizeof(real)) == 0 && stat(real, &st) == 0 &&
        S_ISREG(st.st_mode))
        fchmod(fd, st.st_mode & 07777);
    return 0;
}

int FileReplaceCommit(FileReplace* replace)
{
    if (replace->file == nullptr)
        return 1;
    FILE* f = replace->file;
    replace->file = nullptr;
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    // Data must reach the disk before the rename makes it the file.
    const int fd = fileno(f);
    if (ok && fd >= 0 && fsync(fd) != 0)
        ok = false;
    if (std::fclose(f) != 0)
        ok = false;
    if (ok && PlatReplaceFile(replace->temp, replace->target) != 0)
        ok = false;
    if (!ok) {
        PlatRemoveFile(replace->temp);
        return 1;
    }
    return 0;
}

void FileReplaceAbort(FileReplace* replace)
{
    if (replace->file == nullptr)
        return;
    std::fclose(replace->file);
    replace->file = nullptr;
    PlatRemoveFile(replace->temp);
}
