// File services over POSIX. Names in this program are case-insensitive while
// Linux file systems are not, so every path is resolved segment by segment
// against what lies on disk before the system call sees it.
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Working buffers hold any path the system can take; the 259-character limit
// of the program's own records is the callers' business.
constexpr int kRealPathSize = PATH_MAX;

struct FindSearch {
    std::vector<PlatFindEntry> entries;
    size_t next = 0;
};

struct {
    PlatFileChangeHook changeHook = nullptr;
    PlatFileFailHook failHook = nullptr;
    std::vector<FindSearch*> searches; // handle = index + 1; null = free
} s;

int FoldByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

bool NamesEqualFolded(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (FoldByte(static_cast<unsigned char>(*a)) != FoldByte(static_cast<unsigned char>(*b)))
            return false;
        if (*a == 0)
            return true;
    }
}

int Fail(int op, const char* realPath)
{
    return s.failHook != nullptr && s.failHook(op, realPath) != 0;
}

void TellChange(const char* path)
{
    if (s.changeHook != nullptr)
        s.changeHook(path);
}

// The entry of folder dir ("" for the current folder) equal to name ignoring
// case that comes first in listing order; 0 and its name, else 1.
int FindFoldedEntry(const std::string& dir, const std::string& name, std::string& found)
{
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr)
        return 1;
    bool have = false;
    while (dirent* e = readdir(d)) {
        if (!NamesEqualFolded(e->d_name, name.c_str()))
            continue;
        if (!have || PlatNameCompare(e->d_name, found.c_str()) < 0) {
            found = e->d_name;
            have = true;
        }
    }
    closedir(d);
    return have ? 0 : 1;
}

// Wildcard match of name against pattern: '*' any run, '?' one byte, letters
// A-Z folded.
bool GlobMatch(const char* pattern, const char* name)
{
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*name != 0) {
        if (*pattern == '*') {
            starP = ++pattern;
            starN = name;
        } else if (*pattern == '?' || (*pattern != 0 && FoldByte(static_cast<unsigned char>(*pattern)) ==
                                                            FoldByte(static_cast<unsigned char>(*name)))) {
            ++pattern;
            ++name;
        } else if (starP != nullptr) {
            pattern = starP;
            name = ++starN;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

FindSearch* SearchOf(int handle)
{
    if (handle < 1 || handle > static_cast<int>(s.searches.size()))
        return nullptr;
    return s.searches[handle - 1];
}

// A stream of a file the fail hook picked at open: each write asks the hook
// again and fails as on a full disk while it says so, so that a test can
// free the disk again; reads, seeks and the close go to the real file.
struct FullDisk {
    FILE* file;
    std::string path;
};

ssize_t FullDiskWrite(void* cookie, const char* buf, size_t size)
{
    FullDisk* d = static_cast<FullDisk*>(cookie);
    if (Fail(PLAT_FILE_WRITE, d->path.c_str())) {
        errno = ENOSPC;
        return 0;
    }
    const size_t n = fwrite(buf, 1, size, d->file);
    return fflush(d->file) != 0 ? -1 : static_cast<ssize_t>(n);
}

ssize_t FullDiskRead(void* cookie, char* buf, size_t size)
{
    FILE* f = static_cast<FullDisk*>(cookie)->file;
    size_t n = fread(buf, 1, size, f);
    return (n == 0 && ferror(f)) ? -1 : static_cast<ssize_t>(n);
}

int FullDiskSeek(void* cookie, off64_t* offset, int whence)
{
    FILE* f = static_cast<FullDisk*>(cookie)->file;
    if (fseeko(f, *offset, whence) != 0)
        return -1;
    *offset = ftello(f);
    return 0;
}

int FullDiskClose(void* cookie)
{
    FullDisk* d = static_cast<FullDisk*>(cookie);
    const int r = fclose(d->file);
    delete d;
    return r;
}

// f opened for writing at realPath, behind the full-disk stream when the
// fail hook asks for it; null (f closed) when that stream cannot be made.
FILE* WithFailingWrites(FILE* f, const char* realPath, const char* mode)
{
    if (!Fail(PLAT_FILE_WRITE, realPath))
        return f;
    FullDisk* d = new FullDisk{f, realPath};
    cookie_io_functions_t io = {FullDiskRead, FullDiskWrite, FullDiskSeek, FullDiskClose};
    FILE* full = fopencookie(d, mode, io);
    if (full == nullptr) {
        fclose(f);
        delete d;
    }
    return full;
}

int Resolve(const char* path, char* out)
{
    return PlatResolvePath(path, out, kRealPathSize);
}

// Resolves path for a folder or file call; 0, or -1 with errno set when the
// path is too long or the fail hook refuses the operation.
int Prepare(int op, const char* path, char* real)
{
    if (path == nullptr || Resolve(path, real) != 0) {
        errno = path == nullptr ? EINVAL : ENAMETOOLONG;
        return -1;
    }
    if (Fail(op, real)) {
        errno = EACCES;
        return -1;
    }
    return 0;
}

// Tells the change hook both names of a rename and prepares both paths; 0,
// or -1 with errno set.
int PrepareRename(const char* oldPath, const char* newPath, char* realOld, char* realNew)
{
    if (oldPath == nullptr || newPath == nullptr) {
        errno = EINVAL;
        return -1;
    }
    TellChange(oldPath);
    TellChange(newPath);
    if (Prepare(PLAT_FILE_RENAME, oldPath, realOld) != 0 || Prepare(PLAT_FILE_RENAME, newPath, realNew) != 0)
        return -1;
    return 0;
}

} // namespace

int PlatNameCompare(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0;; ++i) {
        int d = FoldByte(pa[i]) - FoldByte(pb[i]);
        if (d != 0)
            return d;
        if (pa[i] == 0)
            break;
    }
    return std::strcmp(a, b);
}

int PlatResolvePath(const char* path, char* out, int size)
{
    if (out == nullptr || size < 1)
        return 1;
    out[0] = 0;
    if (path == nullptr)
        return 1;
    std::string in(path);
    std::replace(in.begin(), in.end(), '\\', '/');

    std::string res;
    std::string found;
    bool missing = false;
    size_t i = 0;
    while (i < in.size()) {
        size_t j = in.find('/', i);
        std::string seg = in.substr(i, j == std::string::npos ? std::string::npos : j - i);
        if (!seg.empty() && !missing && seg != "." && seg != "..") {
            std::string cand = res + seg;
            struct stat st;
            if (lstat(cand.c_str(), &st) == 0) {
                res = cand;
            } else if (FindFoldedEntry(res, seg, found) == 0) {
                res += found;
            } else {
                // Nothing below a missing folder can exist: the rest stands as
                // spelled, which is also how writers create it.
                missing = true;
                res += seg;
            }
        } else {
            res += seg;
        }
        if (j == std::string::npos)
            break;
        res += '/';
        i = j + 1;
    }
    if (static_cast<int>(res.size()) >= size)
        return 1;
    std::memcpy(out, res.c_str(), res.size() + 1);
    return 0;
}

FILE* PlatFileOpenLog(const char* path)
{
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    TellChange(path);
    char real[kRealPathSize];
    if (Resolve(path, real) != 0) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    if (Fail(PLAT_FILE_OPEN_WRITE, real)) {
        errno = EACCES;
        return nullptr;
    }
    const int fd = open(real, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno == EWOULDBLOCK ? EWOULDBLOCK : errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    FILE* f = ftruncate(fd, 0) == 0 ? fdopen(fd, "w") : nullptr;
    if (f == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
        return nullptr;
    }
    return WithFailingWrites(f, real, "w");
}

// What PlatFileOpenOwnLog said, for the server's log that opens after
// log.txt was refused at start.
static struct {
    char lines[4][kRealPathSize + 80];
    int count;
} sOwnLogRefusals;

FILE* PlatFileOpenOwnLog(const char* path)
{
    FILE* f = PlatFileOpenLog(path);
    if (f)
        return f;
    char line[sizeof(sOwnLogRefusals.lines[0])];
    if (errno == EWOULDBLOCK)
        std::snprintf(line, sizeof line, "%s is in use by another instance in this folder: running without it",
                      path ? path : "");
    else
        std::snprintf(line, sizeof line, "Cannot create %s: running without it", path ? path : "");
    PlatLogError("%s", line);
    const int kept = static_cast<int>(sizeof(sOwnLogRefusals.lines) / sizeof(sOwnLogRefusals.lines[0]));
    if (sOwnLogRefusals.count == kept) {
        std::memmove(sOwnLogRefusals.lines[0], sOwnLogRefusals.lines[1], sizeof(sOwnLogRefusals.lines[0]) * (kept - 1));
        --sOwnLogRefusals.count;
    }
    std::memcpy(sOwnLogRefusals.lines[sOwnLogRefusals.count++], line, sizeof line);
    return nullptr;
}

int PlatFileTakeOwnLogRefusal(char* out, int size)
{
    if (size > 0)
        out[0] = 0;
    if (sOwnLogRefusals.count == 0)
        return 0;
    std::snprintf(out, static_cast<size_t>(size > 0 ? size : 0), "%s", sOwnLogRefusals.lines[0]);
    --sOwnLogRefusals.count;
    std::memmove(sOwnLogRefusals.lines[0], sOwnLogRefusals.lines[1],
                 sizeof(sOwnLogRefusals.lines[0]) * static_cast<size_t>(sOwnLogRefusals.count));
    return 1;
}

FILE* PlatFileOpen(const char* path, const char* mode)
{
    if (path == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    bool writing = std::strpbrk(mode, "wa+") != nullptr;
    if (writing)
        TellChange(path);
    char real[kRealPathSize];
    if (Resolve(path, real) != 0) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    if (Fail(writing ? PLAT_FILE_OPEN_WRITE : PLAT_FILE_OPEN_READ, real)) {
        errno = EACCES;
        return nullptr;
    }
    FILE* f = std::fopen(real, mode);
    if (f == nullptr)
        return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    return writing ? WithFailingWrites(f, real, mode) : f;
}

int PlatGetFileTime(const char* path, int64_t* outTime)
{
    if (outTime == nullptr)
        return 1;
    *outTime = 0;
    char real[kRealPathSize];
    struct stat st;
    if (path == nullptr || Resolve(path, real) != 0 || Fail(PLAT_FILE_OPEN_READ, real) || stat(real, &st) != 0 ||
        !S_ISREG(st.st_mode) || access(real, R_OK) != 0)
        return 1;
    // Seconds from 1601-01-01 to 1970-01-01.
    constexpr int64_t kEpochDelta = 11644473600LL;
    *outTime = (static_cast<int64_t>(st.st_mtim.tv_sec) + kEpochDelta) * 10000000LL + st.st_mtim.tv_nsec / 100;
    return 0;
}

int PlatGetFileId(FILE* file, PlatFileId* id)
{
    if (id == nullptr)
        return 1;
    *id = PlatFileId{};
    struct stat st;
    if (file == nullptr || fstat(fileno(file), &st) != 0)
        return 1;
    id->device = st.st_dev;
    id->inode = st.st_ino;
    id->size = st.st_size;
    id->modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id->changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000LL + st.st_ctim.tv_nsec;
    return 0;
}

int PlatMakeDir(const char* path)
{
    char real[kRealPathSize];
    if (Prepare(PLAT_FILE_MAKE_DIR, path, real) != 0)
        return -1;
    return mkdir(real, 0777) == 0 ? 0 : -1;
}

int PlatRemoveDir(const char* path)
{
    char real[kRealPathSize];
    if (Prepare(PLAT_FILE_REMOVE_DIR, path, real) != 0)
        return -1;
    return rmdir(real) == 0 ? 0 : -1;
}

int PlatRemoveFile(const char* path)
{
    if (path != nullptr)
        TellChange(path);
    char real[kRealPathSize];
    if (Prepare(PLAT_FILE_REMOVE, path, real) != 0)
        return -1;
    // Files only, as the runtime's remove call of the original platform.
    return unlink(real) == 0 ? 0 : -1;
}

int PlatRenameFile(const char* oldPath, const char* newPath)
{
    char realOld[kRealPathSize];
    char realNew[kRealPathSize];
    if (PrepareRename(oldPath, newPath, realOld, realNew) != 0)
        return -1;
    struct stat so;
    struct stat sn;
    if (lstat(realOld, &so) != 0)
        return -1;
    if (lstat(realNew, &sn) == 0) {
        // The new name resolved onto the old entry: only the case of the
        // last segment changes, which needs the name as the caller spelled it.
        if (so.st_dev == sn.st_dev && so.st_ino == sn.st_ino) {
            std::string spelled(newPath);
            std::replace(spelled.begin(), spelled.end(), '\\', '/');
            size_t cut = spelled.find_last_of('/');
            std::string target(realNew);
            size_t realCut = target.find_last_of('/');
            std::string last = cut == std::string::npos ? spelled : spelled.substr(cut + 1);
            target = (realCut == std::string::npos ? std::string() : target.substr(0, realCut + 1)) + last;
            if (target == realOld)
                return 0;
            return rename(realOld, target.c_str()) == 0 ? 0 : -1;
        }
        // The runtime's rename never replaces an existing file; callers
        // count on a taken name failing rather than losing what holds it.
        errno = EEXIST;
        return -1;
    }
    return rename(realOld, realNew) == 0 ? 0 : -1;
}

int PlatReplaceFile(const char* oldPath, const char* newPath)
{
    char realOld[kRealPathSize];
    char realNew[kRealPathSize];
    if (PrepareRename(oldPath, newPath, realOld, realNew) != 0)
        return -1;
    return rename(realOld, realNew) == 0 ? 0 : -1;
}

int PlatFileExists(const char* path)
{
    char real[kRealPathSize];
    if (path == nullptr || Resolve(path, real) != 0)
        return 0;
    return access(real, F_OK) == 0 ? 1 : 0;
}

int PlatFindFirst(const char* pattern, int* outHandle, PlatFindEntry* entry)
{
    if (outHandle != nullptr)
        *outHandle = 0;
    if (pattern == nullptr || outHandle == nullptr || entry == nullptr)
        return 1;
    std::string pat(pattern);
    std::replace(pat.begin(), pat.end(), '\\', '/');
    size_t cut = pat.find_last_of('/');
    std::string folder = cut == std::string::npos ? std::string() : pat.substr(0, cut + 1);
    std::string glob = cut == std::string::npos ? pat : pat.substr(cut + 1);
    bool all = glob == "*.*"; // the runtime's pattern for every entry, dotted or not

    char real[kRealPathSize];
    if (Resolve(folder.c_str(), real) != 0)
        return 1;
    std::string dir(real);
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr)
        return 1;
    FindSearch* search = new FindSearch;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        if (!all && !GlobMatch(glob.c_str(), e->d_name))
            continue;
        size_t len = std::strlen(e->d_name);
        if (len >= sizeof(PlatFindEntry::name))
            continue;
        struct stat st;
        if (stat((dir + e->d_name).c_str(), &st) != 0)
            continue; // a dangling link names nothing that could be opened
        PlatFindEntry item{};
        std::memcpy(item.name, e->d_name, len + 1);
        item.isFolder = S_ISDIR(st.st_mode) ? 1 : 0;
        item.time = static_cast<int64_t>(st.st_mtim.tv_sec);
        search->entries.push_back(item);
    }
    closedir(d);
    if (search->entries.empty()) {
        delete search;
        return 1;
    }
    // Directory order differs between machines and file systems; a fixed
    // order keeps scans and first matches the same everywhere.
    std::sort(search->entries.begin(), search->entries.end(),
              [](const PlatFindEntry& a, const PlatFindEntry& b) { return PlatNameCompare(a.name, b.name) < 0; });
    size_t slot = 0;
    while (slot < s.searches.size() && s.searches[slot] != nullptr)
        ++slot;
    if (slot == s.searches.size())
        s.searches.push_back(nullptr);
    s.searches[slot] = search;
    *entry = search->entries[0];
    search->next = 1;
    *outHandle = static_cast<int>(slot) + 1;
    return 0;
}

int PlatFindNext(int handle, PlatFindEntry* entry)
{
    FindSearch* search = SearchOf(handle);
    if (search == nullptr || entry == nullptr || search->next >= search->entries.size())
        return 1;
    *entry = search->entries[search->next++];
    return 0;
}

int PlatFindClose(int handle)
{
    FindSearch* search = SearchOf(handle);
    if (search == nullptr)
        return 1;
    delete search;
    s.searches[handle - 1] = nullptr;
    return 0;
}

int64_t PlatLocalTimeToTime(int year, int month, int day, int hour, int minute, int second)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    time_t r = mktime(&t);
    return r == static_cast<time_t>(-1) ? -1 : static_cast<int64_t>(r);
}

void PlatFileSetChangeHook(PlatFileChangeHook hook)
{
    s.changeHook = hook;
}

void PlatFileSetFailHook(PlatFileFailHook hook)
{
    s.failHook = hook;
}
