// Refusal lines of the content readers.
#include "engine/core/cfg_refusal.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/platform/plat_log.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

static int sRefusalsNamed;

void CfgQuoteValue(char* quote, const char* text)
{
    // The quote goes to the terminal and the log: a control character is
    // shown escaped, so that a file cannot move the cursor or recolour the
    // console. The cut falls at CFG_QUOTE_CHARS shown characters, inside an
    // escape too, so that quoting a quote changes nothing.
    char shown[CFG_QUOTE_CHARS + 4];
    int n = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    for (; *p && n < CFG_QUOTE_CHARS; p++) {
        if (*p == '\t' || *p == '\n' || *p == '\r') {
            shown[n++] = '\\';
            shown[n++] = *p == '\t' ? 't' : *p == '\n' ? 'n' : 'r';
        } else if (*p < 0x20 || *p == 0x7f) {
            n += std::snprintf(shown + n, sizeof(shown) - n, "\\x%02x", *p);
        } else {
            shown[n++] = static_cast<char>(*p);
        }
    }
    const bool cut = *p || n > CFG_QUOTE_CHARS;
    n = n < CFG_QUOTE_CHARS ? n : CFG_QUOTE_CHARS;
    std::memcpy(quote, shown, n);
    quote[n] = 0;
    if (cut)
        StrCopy(quote + n, CFG_QUOTE_SIZE - n, CFG_QUOTE_CUT);
}

// One line for each refusal: a repeat is a refusal met again (a second scan,
// a second join), which whoever reads the log must find beside it.
static void CfgLogRefusal(const char* file, const char* key, const char* value, const char* why)
{
    sRefusalsNamed++;
    // A check that refuses the number read from a value not read whole (a
    // mass of 0 read from "0x1p30") names the value for what it is: the
    // number it refuses is none the file wrote.
    const CfgNumberSource& source = CfgNumberPeakSource();
    if (key && source.partial && !source.named && std::isinf(CfgNumberPeak()) && std::strcmp(source.path, file) == 0 &&
        StrICmp1252(source.key, key) == 0) {
        why = CFG_NOT_WHOLE_WHY;
        CfgNumberSource named = source;
        named.named = true;
        CfgSetNumberPeakSource(named);
    }
    char quote[CFG_QUOTE_SIZE];
    CfgQuoteValue(quote, value);
    if (key)
        PlatLogError("%s: %s = %s: %s", file, key, quote, why);
    else
        PlatLogError("%s: %s", file, why);
}

void CfgNameRefusal(const char* file, const char* key, const char* why, const char* valueFormat, ...)
{
    char value[CFG_LINE_SIZE];
    va_list args;
    va_start(args, valueFormat);
    std::vsnprintf(value, sizeof(value), valueFormat, args);
    va_end(args);
    CfgLogRefusal(file, key, value, why);
}

int CfgNameRefusedKey(int handle, const char* why, const char* keyFormat, ...)
{
    char key[CFG_KEY_SIZE];
    va_list args;
    va_start(args, keyFormat);
    std::vsnprintf(key, sizeof(key), keyFormat, args);
    va_end(args);
    char value[CFG_LINE_SIZE];
    if (handle < 1 || CfgLookup(handle - 1, value, CFG_LINE_SIZE, key) != 0)
        StrCopy(value, sizeof(value), "(missing)");
    CfgLogRefusal(CfgFilePath(handle), key, value, why);
    return 1;
}

// The whole value of key in the file at path (CFG_LINE_SIZE bytes).
static void CfgPathValue(char* value, const char* path, const char* key)
{
    int h = 0;
    if (CfgOpen(&h, path) != 0 || CfgLookup(h - 1, value, CFG_LINE_SIZE, key) != 0)
        StrCopy(value, CFG_LINE_SIZE, "(missing)");
    if (h)
        CfgClose(h);
}

void CfgQuotePathKey(char* quote, const char* path, const char* key)
{
    char value[CFG_LINE_SIZE];
    CfgPathValue(value, path, key);
    CfgQuoteValue(quote, value);
}

int CfgNameRefusedPathKey(const char* path, const char* key, const char* why)
{
    char value[CFG_LINE_SIZE];
    CfgPathValue(value, path, key);
    CfgLogRefusal(path, key, value, why);
    return 1;
}

void CfgNameRefusedFile(const char* file, const char* why)
{
    CfgLogRefusal(file, nullptr, "", why);
}

int CfgRefusalsNamed()
{
    return sRefusalsNamed;
}

int CfgCheckIndex(int handle, int index, int first, int last, const char* keyFormat, ...)
{
    if (index >= first && index <= last)
        return 0;
    char key[CFG_KEY_SIZE];
    va_list args;
    va_start(args, keyFormat);
    std::vsnprintf(key, sizeof(key), keyFormat, args);
    va_end(args);
    char why[96];
    std::snprintf(why, sizeof(why), "must lie between %d and %d; the file is refused", first, last);
    return CfgNameRefusedKey(handle, why, "%s", key);
}
