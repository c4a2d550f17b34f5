// String and path helpers. Separators are '/' and '\' alike on input; '/' is
// what we write.
#include "engine/core/str.h"

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <locale.h>

// Text, path and number helpers that work on plain char buffers. The folder and base-name
// functions return pointers into this shared block, so a caller must copy a result before asking
// for the next one of the same kind. Canonicalizing walks a path segment by segment and undoes a
// step by dropping the last one written. Formatting and float parsing share the cached locale,
// which starts null because statics are zeroed.
static struct {
    char folder[STR_PATH_SIZE];
    char baseName[STR_PATH_SIZE];
    locale_t cLocale; // made on first use, kept for the whole process
} sStr;

static bool IsSpace(unsigned char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

static bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

const char* StrTrimLeft(const char* text)
{
    while (*text && IsSpace(static_cast<unsigned char>(*text)))
        text++;
    return text;
}

char* StrTrimLeft(char* text)
{
    return const_cast<char*>(StrTrimLeft(static_cast<const char*>(text)));
}

char* StrTrimRight(char* text)
{
    // Testing n before reading text[n - 1] keeps an empty or all-blank text in bounds; the latter
    // becomes "".
    size_t n = std::strlen(text);
    while (n > 0 && IsSpace(static_cast<unsigned char>(text[n - 1])))
        n--;
    text[n] = 0;
    return text;
}

const char* StrSkipUtf8Bom(const char* text)
{
    // strncmp stops at a terminator, so texts shorter than three bytes are not read past their
    // end.
    return std::strncmp(text, "\xEF\xBB\xBF", 3) == 0 ? text + 3 : text;
}

int StrICmp1252(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    for (;; pa++, pb++) {
        const int ca = static_cast<unsigned char>(StrFoldAZ(static_cast<char>(*pa)));
        const int cb = static_cast<unsigned char>(StrFoldAZ(static_cast<char>(*pb)));
        // Equal bytes that are both 0 end the loop. A shorter text meets its 0 first and sorts
        // lower: "ab" against "abc" gives 0 - 99 = -99.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

char* StrCopy(char* dst, int size, const char* src)
{
    if (size <= 0)
        return dst;
    size_t n = std::strlen(src);
    if (n > static_cast<size_t>(size - 1))
        n = static_cast<size_t>(size - 1);
    // memmove lets src lie inside dst. With size 4, "abcdef" becomes "abc".
    std::memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

static bool FitsPath(const char* path)
{
    return std::strlen(path) < static_cast<size_t>(STR_PATH_SIZE);
}

// Index of the last separator, or -1.
static int LastSeparator(const char* path)
{
    int last = -1;
    for (int i = 0; path[i]; i++)
        if (IsSeparator(path[i]))
            last = i;
    return last;
}

const char* StrPathFolder(const char* path)
{
    sStr.folder[0] = 0;
    if (!FitsPath(path))
        return sStr.folder;
    const int sep = LastSeparator(path);
    if (sep >= 0) {
        std::memcpy(sStr.folder, path, static_cast<size_t>(sep + 1));
        sStr.folder[sep + 1] = 0;
        return sStr.folder;
    }
    const char* colon = std::strrchr(path, ':');
    if (colon) {
        // A drive prefix such as "C:" stands for that drive's current folder.
        const size_t n = static_cast<size_t>(colon - path + 1);
        // The added backslash and terminator need n + 2 bytes; a colon too far along leaves the
        // folder empty.
        if (n + 1 < sizeof(sStr.folder)) {
            std::memcpy(sStr.folder, path, n);
            sStr.folder[n] = '\\';
            sStr.folder[n + 1] = 0;
        }
    }
    return sStr.folder;
}

const char* StrPathBaseName(const char* path)
{
    sStr.baseName[0] = 0;
    if (!FitsPath(path))
        return sStr.baseName;
    const int sep = LastSeparator(path);
    const char* name = path;
    if (sep >= 0) {
        name = path + sep + 1;
    } else if (const char* colon = std::strrchr(path, ':')) {
        name = colon + 1;
    }
    StrCopy(sStr.baseName, STR_PATH_SIZE, name);
    // The folder is already gone, so dots in it do not matter. The first dot cuts here while
    // StrPathExtension takes the last: "a/track.tar.gz" gives "track" and "gz".
    if (char* dot = std::strchr(sStr.baseName, '.'))
        *dot = 0;
    return sStr.baseName;
}

const char* StrPathExtension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    return dot ? dot + 1 : path + std::strlen(path);
}

const char* StrPathNextSegment(const char* path, char* segment)
{
    segment[0] = 0;
    if (!path || !*path)
        return nullptr;
    size_t n = 0;
    while (path[n] && !IsSeparator(path[n]))
        n++;
    const bool hasSep = path[n] != 0;
    // The segment and its separator must fit the caller's path buffer.
    if (n + (hasSep ? 1 : 0) >= static_cast<size_t>(STR_PATH_SIZE))
        return nullptr;
    std::memcpy(segment, path, n);
    // One '/' replaces one separator, so n still counts the bytes consumed from path and path + n
    // lands behind it.
    if (hasSep)
        segment[n++] = '/';
    segment[n] = 0;
    return path + n;
}

int StrPathDropLastSegment(char* path)
{
    int len = static_cast<int>(std::strlen(path));
    if (len == 0 || (len == 1 && IsSeparator(path[0])))
        return 1;
    // For "a/b/" the trailing separator is passed over, then 'b', and the cut falls behind the
    // first '/', leaving "a/". Without an earlier separator i ends at -1 and the path becomes
    // empty.
    int i = len - 1;
    if (IsSeparator(path[i]))
        i--;
    while (i >= 0 && !IsSeparator(path[i]))
        i--;
    path[i + 1] = 0;
    return 0;
}

// out is cleared before path is read, so the two must not overlap. "a/./b/../c" builds "a/",
// "a/b/", back to "a/", then "a/c".
int StrPathCanonicalize(const char* path, char* out)
{
    out[0] = 0;
    if (!FitsPath(path))
        return 1;
    char segment[STR_PATH_SIZE];
    size_t outLen = 0;
    const char* p = path;
    // The length check above means every segment fits, so null here can only mean the end of the
    // path.
    while ((p = StrPathNextSegment(p, segment)) != nullptr) {
        if (std::strcmp(segment, "./") == 0)
            continue;
        if (std::strcmp(segment, "../") == 0) {
            if (outLen == 0)
                return 1;
            StrPathDropLastSegment(out);
            outLen = std::strlen(out);
            continue;
        }
        // The result never grows past the input, which fits.
        const size_t n = std::strlen(segment);
        // The terminator is copied too, because StrPathDropLastSegment measures out with strlen.
        std::memcpy(out + outLen, segment, n + 1);
        outLen += n;
    }
    return 0;
}

static locale_t StrCLocale()
{
    if (!sStr.cLocale)
        sStr.cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return sStr.cLocale;
}

int StrVPrintfC(char* dst, int size, const char* format, va_list args)
{
    if (size <= 0)
        return 0;
    // uselocale switches only the calling thread, and the previous locale must be put back before
    // returning.
    const locale_t old = uselocale(StrCLocale());
    const int n = std::vsnprintf(dst, static_cast<size_t>(size), format, args);
    uselocale(old);
    // A result of size or more is no error: it is the full length of a text that was cut to fit.
    if (n < 0)
        dst[0] = 0;
    return n;
}

int StrPrintfC(char* dst, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = StrVPrintfC(dst, size, format, args);
    va_end(args);
    return n;
}

float StrToFloatCEnd(const char* text, const char** end)
{
    *end = text;
    const char* p = StrTrimLeft(text);
    const char* digits = p;
    if (*digits == '+' || *digits == '-')
        digits++;
    const bool isDigit = *digits >= '0' && *digits <= '9';
    // Requiring a digit, or a point followed by one, turns away "inf" and "nan", which strtod
    // would accept. As *end was set first, it still points at text, before any skipped white
    // space.
    if (!isDigit && !(*digits == '.' && digits[1] >= '0' && digits[1] <= '9'))
        return 0.0f;
    // strtod would read "0x..." as hexadecimal; a decimal reader stops at the x.
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        *end = digits + 1;
        return 0.0f;
    }
    char* stop = nullptr;
    // Parsing restarts at p so that the sign is included.
    const double v = strtod_l(p, &stop, StrCLocale());
    *end = stop;
    // Clamping happens before narrowing: "1e39" fits a double but not a float and gives FLT_MAX,
    // as does the infinity strtod returns on overflow.
    if (v > FLT_MAX)
        return FLT_MAX;
    if (v < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(v);
}

float StrToFloatC(const char* text)
{
    const char* end = nullptr;
    return StrToFloatCEnd(text, &end);
}

int StrToIntEnd(const char* text, const char** end)
{
    char* stop = nullptr;
    const long v = std::strtol(text, &stop, 10);
    *end = stop;
    // strtol saturates at the range of long; where that is wider than int, "3000000000" arrives
    // whole and becomes 2147483647 here.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

int StrToInt(const char* text)
{
    const char* end = nullptr;
    return StrToIntEnd(text, &end);
}
