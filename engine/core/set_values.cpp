// The "-set" pairs of the command line.
#include "engine/core/set_values.h"

#include "engine/core/str.h"
#include "engine/platform/plat_log.h"

#include <cstdio>
#include <cstring>

namespace {

struct SysSetPair {
    char name[SYS_SET_TEXT_SIZE];
    char value[SYS_SET_TEXT_SIZE];
};

} // namespace

// The first setCount entries are in use and their names differ by more than case, since a repeated
// name overwrites its entry. Static storage starts the count at zero.
static struct {
    SysSetPair sets[SYS_MAX_SETS];
    int setCount;
} sSet;

void SysClearSetValues()
{
    // Resetting the count is enough: the old text stays in the array, but both lookups stop at
    // setCount.
    sSet.setCount = 0;
}

void SysAddSetValue(const char* name, const char* value)
{
    // A pair cut to fit would set a different setting or value: leave it out.
    if (std::strlen(name) >= SYS_SET_TEXT_SIZE || std::strlen(value) >= SYS_SET_TEXT_SIZE) {
        PlatLogError("-set %s: name or value longer than %d characters, ignored", name, SYS_SET_TEXT_SIZE - 1);
        return;
    }
    // The search comes before the capacity test so that a stored name can still change its value
    // when all the entries are taken.
    for (int i = 0; i < sSet.setCount; i++) {
        if (StrICmp1252(sSet.sets[i].name, name) == 0) {
            StrCopy(sSet.sets[i].value, SYS_SET_TEXT_SIZE, value);
            return;
        }
    }
    if (sSet.setCount >= SYS_MAX_SETS)
        return;
    StrCopy(sSet.sets[sSet.setCount].name, SYS_SET_TEXT_SIZE, name);
    StrCopy(sSet.sets[sSet.setCount].value, SYS_SET_TEXT_SIZE, value);
    sSet.setCount++;
}

int SysGetSetValue(const char* name, char* value)
{
    for (int i = 0; i < sSet.setCount; i++) {
        if (StrICmp1252(sSet.sets[i].name, name) == 0) {
            StrCopy(value, SYS_SET_TEXT_SIZE, sSet.sets[i].value);
            return 0;
        }
    }
    return 1;
}
