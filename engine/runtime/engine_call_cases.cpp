// The cases of EngineCall that do more than forward and whose services are
// built.
#include "engine/runtime/engine_call_cases.h"

#include "engine/core/cfg_file.h"
#include "engine/core/html_writer.h"
#include "engine/core/random.h"
#include "engine/runtime/sys_services.h"
#include "interface/engine_call.h"

// Adapts the game module's argument layout to the engine services: results go out through the
// caller's pointers, times come in by address, and strings are passed as the argument of a fixed
// "%s" format.
static_assert(ENG_CFG_TEXT_SIZE == CFG_LINE_SIZE, "the game's room for a value is the reader's longest value");

int EcMthRandomUnit(float* out)
{
    *out = static_cast<float>(MthRandomUnit());
    return 0;
}

int EcMthRandomNext(int* out)
{
    *out = MthRandomNext();
    return 0;
}

int EcSysGetLocalDate(const int* time, int* year, int* month, int* day)
{
    // The address is read without a null test, so the caller must supply a valid time.
    return SysGetLocalDate(*time, year, month, day);
}

int EcSysGetLocalTime(const int* time, int* hour, int* minute, int* second)
{
    return SysGetLocalTime(*time, hour, minute, second);
}

int EcCfgReadString(int cfg, char* text, const char* key)
{
    // With "%s" in front, a key such as "a%d" is looked up as those three characters.
    return CfgReadString(cfg, text, ENG_CFG_TEXT_SIZE, "%s", key);
}

int EcCfgReadInt(int cfg, int* value, const char* key)
{
    return CfgReadInt(cfg, value, "%s", key);
}

int EcCfgReadFloat(int cfg, float* value, const char* key)
{
    return CfgReadFloat(cfg, value, "%s", key);
}

int EcDocAddParagraph(int document, int fontSize, int bold, const char* text)
{
    return DocAddParagraph(document, fontSize, bold, "%s", text);
}
