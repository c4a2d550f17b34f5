// Slash-key configuration reader. The file is read once at open: a walk of
// its lines keeps the names of the open blocks, and each key line is indexed
// under its block path and key joined by '/', folded to one case. A lookup
// then finds what a walk of the file for that key would find: the first key
// line at exactly the key's depth whose enclosing blocks, from the
// outermost, carry the key's segments as names (a block takes the latest
// name line before its "{").
#include "engine/core/cfg_file.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/checksum.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"

namespace {

// One indexed key line: the FNV-1a hash of its folded path, and where the
// path and the value (ended by a zero) lie in the file's text block.
struct CfgEntry {
    uint32_t hash;
    uint32_t key;
    uint32_t keyLength;
    uint32_t value;
};

struct CfgFile {
    bool inUse = false;
    char path[STR_PATH_SIZE] = "";
    // While the file cache is on, a closed slot keeps the index of the file
    // it read, with the file's last-write time: opening that file again,
    // unchanged and unwritten since, takes the index without reading it. A
    // bike's data file is opened by the catalogue, the server's and the
    // client's loads and the checksums; each had read and indexed it anew.
    char kept[STR_PATH_SIZE] = "";
    int64_t keptTime = 0;
    uint32_t keptUse = 0;       // the reader's clock at its last open
    uint32_t keptOpens = 0;     // opens the kept index served, the reading one too
    int keptSum = 0;            // the file's Fletcher-16, for the checksums
    std::vector<char> text;     // folded paths and values, one block for the file
    std::vector<CfgEntry> keys; // in file order
    std::vector<int32_t> table; // open addressing over keys; -1 is empty
    std::vector<char> file;     // the file's bytes while it is indexed
};

// A closed slot keeps its buffers up to this many bytes: loading a bike opens
// and closes the same few slots hundreds of times, and allocating them anew
// each time cost more than the index. Larger ones are given back.
constexpr size_t kCfgKeepBytes = 1 << 20;

CfgFile sFiles[CFG_FILE_COUNT];
uint32_t sClock;
double sNumberPeak;            // CfgNumberPeak
CfgNumberSource sPeakSource;   // CfgNumberPeakSource
const CfgNumberBound* sBounds; // CfgSetNumberBounds
int sBoundCount;

bool CfgIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

CfgFile* CfgGet(int handle)
{
    if (handle < 1 || handle > CFG_FILE_COUNT || !sFiles[handle - 1].inUse)
        return nullptr;
    return &sFiles[handle - 1];
}

uint32_t CfgHash(const char* text, size_t length)
{
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < length; i++)
        h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
    return h;
}

// The slot of the entry whose path is key, or of the empty one where it
// would go.
size_t CfgProbe(const CfgFile& f, const char* key, size_t length, uint32_t hash)
{
    const size_t mask = f.table.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const int32_t e = f.table[at];
        if (e < 0)
            return at;
        const CfgEntry& k = f.keys[static_cast<size_t>(e)];
        if (k.hash == hash && k.keyLength == length && std::memcmp(f.text.data() + k.key, key, length) == 0)
            return at;
    }
}

// A name or key a lookup can spell as one segment: no '/', under the
// segment size.
bool CfgIsSegment(const char* text)
{
    return std::strlen(text) < static_cast<size_t>(CFG_SEGMENT_SIZE) && !std::strchr(text, '/');
}

void CfgAppendFolded(std::vector<char>* out, const char* text)
{
    for (; *text; text++)
        out->push_back(StrFoldAZ(*text));
}

void CfgIndex(CfgFile* f, int h)
{
    // The open blocks, outermost first: their folded names, and whether a
    // key inside can be looked up (every name so far spellable as a segment).
    std::vector<std::string> blocks;
    std::vector<bool> reachable = {true};
    std::string pending;
    // The whole file at once, split into lines in place.
    VfsSeek(h, 0, 2);
    const int bytes = std::max(VfsTell(h), 0);
    VfsSeek(h, 0, 0);
    std::vector<char>& file = f->file;
    file.assign(static_cast<size_t>(bytes) + 1, 0);
    VfsRead(h, bytes, file.data());
    f->keptSum = SumFletcher16(file.data(), bytes);
    f->text.clear();
    f->keys.clear();
    // Room for the paths and values at once: growing the block costs more
    // than the index.
    f->text.reserve(static_cast<size_t>(bytes) * 2);
    f->keys.reserve(static_cast<size_t>(bytes) / 16);
    // Each piece of a line is classified as a line of its own.
    auto classify = [&](char* line) {
        if (char* semi = std::strchr(line, ';'))
            *semi = 0;
        *CfgTrimRight(line) = 0;
        char* t = CfgTrimLeft(line);
        if (std::strcmp(t, "{") == 0) {
            reachable.push_back(reachable.back() && CfgIsSegment(pending.c_str()));
            blocks.push_back(pending);
        } else if (std::strcmp(t, "}") == 0) {
            // A stray close brace at the top level is ignored.
            if (!blocks.empty()) {
                blocks.pop_back();
                reachable.pop_back();
            }
        } else if (char* eq = std::strchr(t, '=')) {
            if (blocks.size() >= static_cast<size_t>(CFG_MAX_SEGMENTS) || !reachable.back())
                return;
            *eq = 0;
            *CfgTrimRight(t) = 0;
            if (!CfgIsSegment(t))
                return;
            CfgEntry e;
            e.key = static_cast<uint32_t>(f->text.size());
            for (const std::string& b : blocks) {
                f->text.insert(f->text.end(), b.begin(), b.end());
                f->text.push_back('/');
            }
            CfgAppendFolded(&f->text, t);
            e.keyLength = static_cast<uint32_t>(f->text.size() - e.key);
            e.hash = CfgHash(f->text.data() + e.key, e.keyLength);
            e.value = static_cast<uint32_t>(f->text.size());
            const char* value = CfgTrimLeft(eq + 1);
            f->text.insert(f->text.end(), value, value + std::strlen(value) + 1);
            f->keys.push_back(e);
        } else {
            pending.clear();
            for (const char* c = t; *c; c++)
                pending.push_back(StrFoldAZ(*c));
        }
    };
    // A line longer than CFG_LINE_SIZE - 1 characters is read as pieces of
    // that many and a rest; a carriage return before the line feed belongs
    // to the line's end, so CRLF files cut where LF files do.
    char* const end = file.data() + bytes;
    char piece[CFG_LINE_SIZE];
    for (char* next = const_cast<char*>(StrSkipUtf8Bom(file.data())); next < end;) {
        char* line = next;
        char* lf = static_cast<char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        next = lf ? lf + 1 : end;
        char* cut = lf ? lf : end;
        if (lf && cut > line && cut[-1] == '\r')
            cut--;
        constexpr std::ptrdiff_t kPiece = CFG_LINE_SIZE - 1;
        for (; cut - line > kPiece; line += kPiece) {
            std::memcpy(piece, line, kPiece);
            piece[kPiece] = 0;
            classify(piece);
        }
        *cut = 0;
        classify(line);
    }
    // The table, at most half full; of equal paths the first line wins.
    size_t size = 16;
    while (size < f->keys.size() * 2)
        size *= 2;
    f->table.assign(size, -1);
    for (size_t i = 0; i < f->keys.size(); i++) {
        const CfgEntry& e = f->keys[i];
        const size_t at = CfgProbe(*f, f->text.data() + e.key, e.keyLength, e.hash);
        if (f->table[at] < 0)
            f->table[at] = static_cast<int32_t>(i);
    }
}

// Whether key breaks the limits of a formatted key (such a key names
// nothing a file can hold).
bool CfgKeyFits(const char* key)
{
    if (std::strlen(key) >= CFG_KEY_SIZE)
        return false;
    int count = 0;
    for (const char* p = key;; count++) {
        const char* slash = std::strchr(p, '/');
        const size_t n = slash ? static_cast<size_t>(slash - p) : std::strlen(p);
        if (count == CFG_MAX_SEGMENTS || n >= CFG_SEGMENT_SIZE)
            return false;
        if (!slash)
            return true;
        p = slash + 1;
    }
}

} // namespace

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

namespace {

// A written file is read afresh next time.
void CfgForget(const char* path)
{
    for (CfgFile& f : sFiles)
        if (f.kept[0] && VfsSameName(f.kept, path))
            f.kept[0] = 0;
}

// The closed slot keeping the index of path, unchanged on disk since; -1.
int CfgKeptSlot(const char* path)
{
    if (!VfsCacheActive())
        return -1;
    for (int i = 0; i < CFG_FILE_COUNT; i++) {
        const CfgFile& f = sFiles[i];
        if (f.inUse || !f.kept[0] || !VfsSameName(f.kept, path))
            continue;
        int64_t now = 0;
        return VfsLastWrite(path, &now) == 0 && now == f.keptTime ? i : -1;
    }
    return -1;
}

} // namespace

int CfgKeptSum(const char* path, int* sum)
{
    *sum = 0;
    if (!path || !VfsCacheActive())
        return 1;
    for (const CfgFile& f : sFiles) {
        if (!f.kept[0] || !VfsSameName(f.kept, path))
            continue;
        int64_t now = 0;
        if (VfsLastWrite(path, &now) != 0 || now != f.keptTime)
            return 1;
        *sum = f.keptSum;
        return 0;
    }
    return 1;
}

int CfgOpen(int* outHandle, const char* path)
{
    *outHandle = 0;
    if (!path || std::strlen(path) >= sizeof(CfgFile::path))
        return 1;
    sClock++;
    int slot = CfgKeptSlot(path);
    if (slot >= 0) {
        CfgFile* f = &sFiles[slot];
        StrCopy(f->path, sizeof(f->path), path);
        f->inUse = true;
        f->keptUse = sClock;
        f->keptOpens++;
        *outHandle = slot + 1;
        return 0;
    }
    // A free slot keeping no index first, else the one opened fewest times
    // and, among those, longest ago: a bike's data file, opened by every
    // load, outlives the dozens of sound and effect files read once between
    // the server's load and the client's.
    auto colder = [](const CfgFile& a, const CfgFile& b) {
        return a.keptOpens != b.keptOpens ? a.keptOpens < b.keptOpens : a.keptUse < b.keptUse;
    };
    for (int i = 0; i < CFG_FILE_COUNT && slot < 0; i++)
        if (!sFiles[i].inUse && !sFiles[i].kept[0])
            slot = i;
    for (int i = 0; i < CFG_FILE_COUNT; i++)
        if (!sFiles[i].inUse && sFiles[i].kept[0] && (slot < 0 || colder(sFiles[i], sFiles[slot])))
            slot = i;
    if (slot < 0)
        return 1;
    int h = 0;
    if (VfsOpenSettings(&h, path) != 0)
        return 1;
    CfgFile* f = &sFiles[slot];
    f->kept[0] = 0;
    CfgIndex(f, h);
    VfsClose(h);
    StrCopy(f->path, sizeof(f->path), path);
    f->inUse = true;
    f->keptUse = sClock;
    f->keptOpens = 1;
    if (VfsCacheActive() && VfsLastWrite(path, &f->keptTime) == 0) {
        StrCopy(f->kept, sizeof(f->kept), path);
        VfsAddForgetListener(CfgForget);
    }
    *outHandle = slot + 1;
    return 0;
}

int CfgClose(int handle)
{
    CfgFile* f = CfgGet(handle);
    if (!f)
        return 1;
    f->inUse = false;
    f->path[0] = 0;
    const size_t held = f->text.capacity() + f->file.capacity() + f->keys.capacity() * sizeof(CfgEntry) +
                        f->table.capacity() * sizeof(int32_t);
    if (held > kCfgKeepBytes) {
        f->kept[0] = 0;
        std::vector<char>().swap(f->text);
        std::vector<CfgEntry>().swap(f->keys);
        std::vector<int32_t>().swap(f->table);
        std::vector<char>().swap(f->file);
    }
    return 0;
}

int CfgLookup(int slot, char* text, int size, const char* key)
{
    if (size >= 1)
        text[0] = 0;
    if (slot < 0 || slot >= CFG_FILE_COUNT || !sFiles[slot].inUse || size < 1 || !key || !CfgKeyFits(key))
        return 1;
    char folded[CFG_KEY_SIZE];
    size_t length = 0;
    for (; key[length]; length++)
        folded[length] = StrFoldAZ(key[length]);
    const CfgFile& f = sFiles[slot];
    const int32_t e = f.table[CfgProbe(f, folded, length, CfgHash(folded, length))];
    if (e < 0)
        return 1;
    StrCopy(text, size, f.text.data() + f.keys[static_cast<size_t>(e)].value);
    return 0;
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

// The bound of its own that key is held to (CfgSetNumberBounds); infinity
// when none.
static double CfgBoundOf(const char* key)
{
    const size_t length = std::strlen(key);
    for (int i = 0; i < sBoundCount; i++) {
        const size_t tail = std::strlen(sBounds[i].key);
        if (tail <= length && (tail == length || key[length - tail - 1] == '/') &&
            StrICmp1252(key + length - tail, sBounds[i].key) == 0)
            return sBounds[i].max;
    }
    return INFINITY;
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
    // The numbers come of the first 111 characters; a source quotes the
    // whole value.
    char line[CFG_LINE_SIZE];
    if (CfgLookup(handle - 1, line, sizeof(line), key) != 0)
        return 1;
    char value[CFG_KEY_SIZE];
    StrCopy(value, sizeof(value), line);
    const double bound = CfgBoundOf(key);
    char* p = value;
    for (int i = 0; i < count; i++) {
        char* comma = std::strchr(p, ',');
        if (comma)
            *comma = 0;
        const char* end = p;
        out[i] = convert(p, &end);
        // Read whole: digits, and nothing but blanks behind them. What the
        // conversion stopped inside ("0x1p30" read as 0, "12abc" as 12) is
        // no number the file meant. A piece left empty ("Mass =", a comma at
        // the end) reads 0 as it always has: shared files carry those.
        const char* rest = end;
        while (CfgIsBlank(*rest))
            rest++;
        const char* first = p;
        while (CfgIsBlank(*first))
            first++;
        const bool whole = (end != p && *rest == 0) || *first == 0;
        const double magnitude = std::fabs(static_cast<double>(out[i]));
        const double weight = !whole || magnitude > bound ? INFINITY : magnitude;
        if (weight > sNumberPeak) {
            sNumberPeak = weight;
            StrCopy(sPeakSource.path, sizeof(sPeakSource.path), sFiles[handle - 1].path);
            StrCopy(sPeakSource.key, sizeof(sPeakSource.key), key);
            CfgQuoteValue(sPeakSource.text, line);
            sPeakSource.value = static_cast<double>(out[i]);
            sPeakSource.bound = bound;
            sPeakSource.partial = !whole;
            sPeakSource.named = false;
        }
        if (!comma)
            break;
        p = comma + 1;
    }
    return 0;
}

double CfgNumberPeak()
{
    return sNumberPeak;
}

void CfgSetNumberPeak(double peak)
{
    sNumberPeak = peak;
}

static_assert(sizeof(CfgNumberSource::path) == STR_PATH_SIZE, "a source holds any path the reader opens");

const char* CfgFilePath(int handle)
{
    const CfgFile* f = CfgGet(handle);
    return f ? f->path : "";
}

const CfgNumberSource& CfgNumberPeakSource()
{
    return sPeakSource;
}

void CfgSetNumberPeakSource(const CfgNumberSource& source)
{
    sPeakSource = source;
}

void CfgNumberBounds(const CfgNumberBound** bounds, int* count)
{
    *bounds = sBounds;
    *count = sBoundCount;
}

void CfgSetNumberBounds(const CfgNumberBound* bounds, int count)
{
    sBounds = bounds;
    sBoundCount = bounds ? count : 0;
}

int CfgReadIntsV(int handle, int* out, int count, const char* key)
{
    return CfgReadList(handle, out, count, key,
                       [](const char* piece, const char** end) { return StrToIntEnd(piece, end); });
}

int CfgReadFloatsV(int handle, float* out, int count, const char* key)
{
    return CfgReadList(handle, out, count, key,
                       [](const char* piece, const char** end) { return StrToFloatCEnd(piece, end); });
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
