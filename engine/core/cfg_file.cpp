// Slash-key configuration reader. A lookup walks the lines keeping the block
// depth and how many of the open blocks, from the outermost, match the key's
// path; a key line counts only at exactly the key's depth inside matching
// blocks, and the first such line in the file wins.
#include "engine/core/cfg_file.h"

#include <cstdarg>
#include <cstring>

#include "engine/core/str.h"
#include "engine/core/vfs.h"

struct CfgFile {
    int in_use;
    char path[STR_PATH_SIZE];
    int vfs_handle;
};

static struct {
    CfgFile files[CFG_FILE_COUNT];
} sCfg;

static bool CfgIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char* CfgTrimLeft(char* text)
{
    if (!text)
        return nullptr;
    while (*text && CfgIsBlank(*text))
        text++;
    return text;
}

char* CfgTrimRight(char* text)
{
    if (!text)
        return nullptr;
    char* end = text + std::strlen(text);
    while (end > text && CfgIsBlank(end[-1]))
        end--;
    return end;
}

static CfgFile* CfgGet(int handle)
{
    if (handle < 1 || handle > CFG_FILE_COUNT || !sCfg.files[handle - 1].in_use)
        return nullptr;
    return &sCfg.files[handle - 1];
}

int CfgOpen(int* outHandle, const char* path)
{
    *outHandle = 0;
    if (!path || std::strlen(path) >= sizeof(CfgFile::path))
        return 1;
    int slot = 0;
    while (slot < CFG_FILE_COUNT && sCfg.files[slot].in_use)
        slot++;
    if (slot == CFG_FILE_COUNT)
        return 1;
    CfgFile* f = &sCfg.files[slot];
    if (VfsOpen(&f->vfs_handle, path) != 0) {
        std::memset(f, 0, sizeof(*f));
        return 1;
    }
    StrCopy(f->path, sizeof(f->path), path);
    f->in_use = 1;
    *outHandle = slot + 1;
    return 0;
}

int CfgClose(int handle)
{
    CfgFile* f = CfgGet(handle);
    if (!f)
        return 1;
    VfsClose(f->vfs_handle);
    std::memset(f, 0, sizeof(*f));
    return 0;
}

// Splits key at '/' into segments; their count, or 0 when the key breaks the
// limits (such a key names nothing a file can hold).
static int CfgSplitKey(const char* key, char segments[CFG_MAX_SEGMENTS][CFG_SEGMENT_SIZE])
{
    if (std::strlen(key) >= CFG_KEY_SIZE)
        return 0;
    int count = 0;
    const char* p = key;
    for (;;) {
        const char* slash = std::strchr(p, '/');
        const size_t n = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
        if (count == CFG_MAX_SEGMENTS || n >= CFG_SEGMENT_SIZE)
            return 0;
        std::memcpy(segments[count], p, n);
        segments[count][n] = 0;
        count++;
        if (!slash)
            return count;
        p = slash + 1;
    }
}

int CfgLookup(int slot, char* text, int size, const char* key)
{
    if (size >= 1)
        text[0] = 0;
    if (slot < 0 || slot >= CFG_FILE_COUNT || !sCfg.files[slot].in_use || size < 1 || !key)
        return 1;
    char segments[CFG_MAX_SEGMENTS][CFG_SEGMENT_SIZE];
    const int count = CfgSplitKey(key, segments);
    if (count == 0)
        return 1;
    const int keyDepth = count - 1;
    const char* wanted = segments[keyDepth];

    const int h = sCfg.files[slot].vfs_handle;
    VfsSeek(h, 0, 0);
    int depth = 0;
    int matched = 0;
    // The latest name line; one longer than any segment can match nothing.
    char pending[CFG_KEY_SIZE] = "";
    bool pendingTooLong = false;
    char line[CFG_LINE_SIZE];
    while (!VfsEof(h)) {
        VfsReadLineCut(h, sizeof(line), line);
        if (char* semi = std::strchr(line, ';'))
            *semi = 0;
        *CfgTrimRight(line) = 0;
        char* t = CfgTrimLeft(line);
        if (std::strcmp(t, "{") == 0) {
            if (matched == depth && depth != keyDepth && !pendingTooLong && StrICmp1252(pending, segments[depth]) == 0)
                matched++;
            depth++;
        } else if (std::strcmp(t, "}") == 0) {
            // A stray close brace at the top level is ignored.
            if (depth == 0)
                continue;
            if (matched == depth)
                matched--;
            depth--;
        } else if (char* eq = std::strchr(t, '=')) {
            if (matched != depth || depth != keyDepth)
                continue;
            *eq = 0;
            *CfgTrimRight(t) = 0;
            if (StrICmp1252(t, wanted) != 0)
                continue;
            StrCopy(text, size, CfgTrimLeft(eq + 1));
            return 0;
        } else {
            pendingTooLong = std::strlen(t) >= sizeof(pending);
            StrCopy(pending, sizeof(pending), pendingTooLong ? "" : t);
        }
    }
    return 1;
}

const char* CfgFormatKey(char* buffer, const char* keyFormat, va_list args)
{
    const int n = StrVPrintfC(buffer, CFG_KEY_SIZE, keyFormat ? keyFormat : "", args);
    return (n >= 0 && n < CFG_KEY_SIZE) ? buffer : nullptr;
}

int CfgReadString(int handle, char* text, int size, const char* keyFormat, ...)
{
    CfgFile* f = CfgGet(handle);
    if (!f || !text || size < 1)
        return 1;
    text[0] = 0;
    char buffer[CFG_KEY_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const char* key = CfgFormatKey(buffer, keyFormat, args);
    va_end(args);
    return CfgLookup(handle - 1, text, size, key);
}

// Reads the value of key into a buffer of 112 and calls convert on each
// comma-separated piece, up to count pieces; 0 when the key was found.
template <typename T, typename Convert>
static int CfgReadList(int handle, T* out, int count, const char* key, Convert convert)
{
    if (count < 1 || !out)
        return 1;
    for (int i = 0; i < count; i++)
        out[i] = 0;
    if (!CfgGet(handle) || !key)
        return 1;
    char value[CFG_KEY_SIZE];
    if (CfgLookup(handle - 1, value, sizeof(value), key) != 0)
        return 1;
    char* p = value;
    for (int i = 0; i < count; i++) {
        char* comma = std::strchr(p, ',');
        if (comma)
            *comma = 0;
        out[i] = convert(p);
        if (!comma)
            break;
        p = comma + 1;
    }
    return 0;
}

int CfgReadIntsV(int handle, int* out, int count, const char* key)
{
    return CfgReadList(handle, out, count, key, [](const char* piece) { return StrToInt(piece); });
}

int CfgReadFloatsV(int handle, float* out, int count, const char* key)
{
    return CfgReadList(handle, out, count, key, [](const char* piece) { return StrToFloatC(piece); });
}

// The formatting front ends. A key that does not fit is passed on as none:
// the outputs are cleared and nothing is found, as for a missing key.

int CfgReadInt(int handle, int* out, const char* keyFormat, ...)
{
    char buffer[CFG_KEY_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const char* key = CfgFormatKey(buffer, keyFormat, args);
    va_end(args);
    return CfgReadIntsV(handle, out, 1, key);
}

int CfgReadInts(int handle, int* out, int count, const char* keyFormat, ...)
{
    char buffer[CFG_KEY_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const char* key = CfgFormatKey(buffer, keyFormat, args);
    va_end(args);
    return CfgReadIntsV(handle, out, count, key);
}

int CfgReadFloat(int handle, float* out, const char* keyFormat, ...)
{
    char buffer[CFG_KEY_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const char* key = CfgFormatKey(buffer, keyFormat, args);
    va_end(args);
    return CfgReadFloatsV(handle, out, 1, key);
}

int CfgReadFloats(int handle, float* out, int count, const char* keyFormat, ...)
{
    char buffer[CFG_KEY_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const char* key = CfgFormatKey(buffer, keyFormat, args);
    va_end(args);
    return CfgReadFloatsV(handle, out, count, key);
}
