// File checksums shared by the vehicle models.
#include "engine/vehicles/veh_checksum.h"

#include "engine/core/cfg_file.h"
#include "engine/core/checksum.h"
#include "engine/core/str.h"
#include "engine/vehicles/veh_cfg.h"

#include <cstdarg>

void VehSumFile(const char* path, int* total, int* group)
{
    int sum = 0;
    if (path && path[0] && SumAddFile(path, &sum) == 0) {
        *total += sum;
        *group += sum;
    }
}

// The value of the formatted key into value (CFG_LINE_SIZE bytes): true when
// present.
static bool VehCfgLookup(int h, char* value, const char* keyFormat, va_list args)
{
    char key[CFG_KEY_SIZE];
    const char* formatted = CfgFormatKey(key, keyFormat, args);
    return formatted && CfgReadString(h, value, CFG_LINE_SIZE, "%s", formatted) == 0;
}

void VehSumNamedFile(int h, const char* folder, bool canonical, int* total, int* group, const char* keyFormat, ...)
{
    char name[CFG_LINE_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const bool found = VehCfgLookup(h, name, keyFormat, args);
    va_end(args);
    // An empty name would leave the folder alone, which is no file.
    char path[STR_PATH_SIZE];
    if (!found || !name[0] || VehJoinPath(path, folder, name) != 0)
        return;
    if (canonical) {
        char tidy[STR_PATH_SIZE];
        if (StrPathCanonicalize(path, tidy) != 0)
            return;
        VehSumFile(tidy, total, group);
    } else {
        VehSumFile(path, total, group);
    }
}

bool VehCfgHasKey(int h, const char* keyFormat, ...)
{
    char value[CFG_LINE_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const bool found = VehCfgLookup(h, value, keyFormat, args);
    va_end(args);
    return found;
}
