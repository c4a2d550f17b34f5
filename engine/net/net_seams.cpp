// Least bodies of the services named in net_seams.h, until their modules
// arrive. The "-set" values are the ones SysSeamSetValue stored.
#include "engine/net/net_seams.h"

#include <cstring>

#include "engine/core/str.h"

namespace {

struct SeamState {
    char setName[100];
    char setValue[100];
    int hasSet;
};
SeamState gSeam;

} // namespace

// Test hook standing in for the command line's "-set name value"; a null name
// forgets it.
void SysSeamSetValue(const char* name, const char* value) {
    gSeam.hasSet = name != nullptr;
    StrCopy(gSeam.setName, sizeof(gSeam.setName), name ? name : "");
    StrCopy(gSeam.setValue, sizeof(gSeam.setValue), value ? value : "");
}

int SysGetSetValue(const char* name, char* outValue) {
    if (!gSeam.hasSet || !name || !outValue || StrICmp1252(name, gSeam.setName) != 0) return 1;
    StrCopy(outValue, 100, gSeam.setValue);
    return 0;
}

int LanSetBasePort(int) { return 0; }
int LanTick(int) { return 1; }
int MstSetBasePort(int) { return 0; }
int MstTick(int) { return 1; }
int NetServerClear(int) { return 0; }
int NetServerTick(int) { return 1; }
int NetClientSetPort(int, int) { return 0; }
int NetClientTick(int) { return 1; }
