// Shared reading helpers of the vehicle files.
#include "engine/vehicles/veh_cfg.h"

#include "engine/core/cfg_file.h"
#include "engine/vehicles/tyre_model.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// The whole value of the formatted key into value (CFG_LINE_SIZE bytes): 0
// found, else 1 with value "".
static int VehCfgLookupV(int handle, char* value, const char* keyFormat, va_list args)
{
    value[0] = 0;
    char buffer[CFG_KEY_SIZE];
    const char* key = CfgFormatKey(buffer, keyFormat, args);
    if (!key || handle < 1)
        return 1;
    return CfgLookup(handle - 1, value, CFG_LINE_SIZE, key) != 0 ? 1 : 0;
}

int VehCfgReadId(int handle, char* id, int size, const char* keyFormat, ...)
{
    id[0] = 0;
    char value[CFG_LINE_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const int missing = VehCfgLookupV(handle, value, keyFormat, args);
    va_end(args);
    if (missing)
        return 1;
    if (static_cast<int>(std::strlen(value)) >= size)
        return 2;
    StrCopy(id, size, value);
    return 0;
}

int VehCfgReadRangeKeys(int handle, SettingRange* range, int32_t* current, const char* rangeKey, const char* settingKey)
{
    float v[3];
    CfgReadFloats(handle, v, 3, "%s", rangeKey);
    int setting = 0;
    CfgReadInt(handle, &setting, "%s", settingKey);
    VehRangeInit(range, v[0], v[1], v[2], setting);
    *current = setting;
    return 0;
}

int VehCfgReadRange(int handle, SettingRange* range, int32_t* current, const char* prefix)
{
    char rangeKey[CFG_KEY_SIZE];
    char settingKey[CFG_KEY_SIZE];
    std::snprintf(rangeKey, sizeof(rangeKey), "%s/Range", prefix);
    std::snprintf(settingKey, sizeof(settingKey), "%s/Setting", prefix);
    return VehCfgReadRangeKeys(handle, range, current, rangeKey, settingKey);
}

int VehJoinPath(char* path, const char* folder, const char* name)
{
    const int n = std::snprintf(path, STR_PATH_SIZE, "%s%s", folder, name);
    if (n < 0 || n >= STR_PATH_SIZE) {
        path[0] = 0;
        return 1;
    }
    return 0;
}

int VehCfgReadFile(int handle, char* path, const char* folder, const char* keyFormat, ...)
{
    path[0] = 0;
    char name[CFG_LINE_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const int missing = VehCfgLookupV(handle, name, keyFormat, args);
    va_end(args);
    return missing ? 1 : VehJoinPath(path, folder, name);
}

static const char* const kSurfaceWords[TYRE_READ_SURFACES] = {
    "asphalt1", "asphalt2", "asphalt3",        "concrete",  "grass",        "sand",   "kerb",
    "soil",     "paint",    "artificial turf", "soft soil", "compact soil", "gravel", "rock",
};

const char* VehSurfaceWord(int surfaceClass)
{
    return (surfaceClass >= 0 && surfaceClass < TYRE_READ_SURFACES) ? kSurfaceWords[surfaceClass] : "";
}
