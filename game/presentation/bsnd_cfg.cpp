/*
 * Formats a printf-style key, asks the engine for its value and turns a missing or unusable one
 * into a fallback. The variadic number readers open the argument list and hand it to the V
 * readers, so the fallback rules sit in one place.
 */
#include "game/presentation/bsnd_cfg.h"

#include <cmath>
#include <cstdarg>

#include "engine/core/str.h"
#include "interface/engine_call.h"

namespace {

// The engine formats at most 111 characters of a key.
constexpr int kKeySize = 112;

} // namespace

float BsndReadFloatV(int cfg, float missing, const char* format, va_list args)
{
    char key[kKeySize];
    StrVPrintfC(key, sizeof(key), format, args);
    float value = 0;
    // NaN and infinity fall back as well, so a bad number in a file does not spread through the
    // callers' arithmetic.
    if (EngCfgReadFloat(cfg, &value, key) != 0 || !std::isfinite(value))
        return missing;
    return value;
}

int BsndReadIntV(int cfg, const char* format, va_list args)
{
    char key[kKeySize];
    StrVPrintfC(key, sizeof(key), format, args);
    int value = 0;
    if (EngCfgReadInt(cfg, &value, key) != 0)
        return 0;
    return value;
}

float BsndReadFloat(int cfg, float missing, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const float value = BsndReadFloatV(cfg, missing, format, args);
    va_end(args);
    return value;
}

int BsndReadInt(int cfg, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int value = BsndReadIntV(cfg, format, args);
    va_end(args);
    return value;
}

int BsndReadText(int cfg, char* out, int size, const char* format, ...)
{
    // Emptied before the lookup, so a return of 1 leaves "" in out; a size of 0 writes nothing
    // here.
    if (size > 0)
        out[0] = '\0';
    char key[kKeySize];
    va_list args;
    va_start(args, format);
    StrVPrintfC(key, sizeof(key), format, args);
    va_end(args);
    // The engine fills up to its own text size whatever the field.
    char text[ENG_CFG_TEXT_SIZE] = {};
    if (EngCfgReadString(cfg, text, key) != 0 || text[0] == '\0')
        return 1;
    StrCopy(out, size, text);
    return 0;
}
