/*
 * Turns entries of the engine's slash-key files into texts, numbers, vectors and axis codes for
 * the model loaders. The variadic readers format their key first; texts then go through
 * ReadKeyText, which reads into a buffer of the engine's size and copies into the caller's field.
 * Numbers are left to the Bsnd readers, and vectors are three float reads.
 */
#include "game/presentation/bgfx_cfg.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "engine/core/str.h"
#include "game/presentation/bsnd_cfg.h"
#include "interface/engine_call.h"

namespace {

// The engine formats at most 111 characters of a key.
constexpr int kKeySize = 112;

int ReadKeyText(int cfg, char* out, int size, const char* key)
{
    // Cleared before the read, so an absent key leaves an empty text and not old contents.
    if (size > 0)
        out[0] = '\0';
    // The engine fills up to its own text size whatever the field.
    char text[ENG_CFG_TEXT_SIZE] = {};
    if (EngCfgReadString(cfg, text, key) != 0)
        return 1;
    if (size > 0)
        StrCopy(out, size, text);
    return 0;
}

} // namespace

int BgfxReadText(int cfg, char* out, int size, const char* format, ...)
{
    char key[kKeySize];
    va_list args;
    va_start(args, format);
    StrVPrintfC(key, sizeof(key), format, args);
    va_end(args);
    return ReadKeyText(cfg, out, size, key);
}

int BgfxReadName(int cfg, char* out, int size, const char* format, ...)
{
    char key[kKeySize];
    va_list args;
    va_start(args, format);
    StrVPrintfC(key, sizeof(key), format, args);
    va_end(args);
    char text[ENG_CFG_TEXT_SIZE];
    const int missing = ReadKeyText(cfg, text, sizeof(text), key);
    if (size > 0)
        out[0] = '\0';
    // The terminator needs a place too: a field of 8 takes 7 characters, and a value of 8 gives
    // "".
    if (missing == 0 && size > 0 && std::strlen(text) < static_cast<size_t>(size))
        StrCopy(out, size, text);
    return missing;
}

float BgfxReadFloat(int cfg, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const float value = BsndReadFloatV(cfg, 0.0f, format, args);
    va_end(args);
    return value;
}

int BgfxReadInt(int cfg, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int value = BsndReadIntV(cfg, format, args);
    va_end(args);
    return value;
}

Vec3 BgfxReadVec3(int cfg, const char* base)
{
    Vec3 v;
    v.x = BgfxReadFloat(cfg, "%s/x", base);
    v.y = BgfxReadFloat(cfg, "%s/y", base);
    v.z = BgfxReadFloat(cfg, "%s/z", base);
    return v;
}

int BgfxReadAxis(int cfg, int missing, const char* key)
{
    // The index is the code. The gap at 3 keeps each reversed axis at its plain code plus 4, so
    // "y-" is 5.
    static const char* const kWords[] = {"x", "y", "z", nullptr, "x-", "y-", "z-"};
    char text[8];
    if (ReadKeyText(cfg, text, sizeof(text), key) != 0)
        return missing;
    for (int code = 0; code < 7; code++)
        if (kWords[code] != nullptr && StrICmp1252(text, kWords[code]) == 0)
            return code;
    return missing;
}

int BgfxReadTextureAxis(int cfg, const char* key)
{
    static const char* const kWords[] = {"u", "v", "u-", "v-"};
    char text[8];
    if (ReadKeyText(cfg, text, sizeof(text), key) != 0)
        return 0;
    for (int code = 0; code < 4; code++)
        if (StrICmp1252(text, kWords[code]) == 0)
            return code;
    return 0;
}

int BgfxLongerThan(const Vec3& v, float limit)
{
    // Compares squares to avoid the root; a limit below zero would act like its positive value.
    return v.x * v.x + v.y * v.y + v.z * v.z > limit * limit;
}
