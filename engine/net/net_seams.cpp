// Least bodies of the services named in net_seams.h, until their modules
// arrive. The "-set" values are the ones SysSeamSetValue stored.
#include "engine/net/net_seams.h"

#include <cmath>
#include <cstring>

#include "engine/core/str.h"

namespace {

struct SeamState {
    char setName[100];
    char setValue[100];
    int hasSet;
    unsigned int randomState = 1;
    int haveSpare;
    double spare;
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

void MthRandomSeed(int seed) {
    gSeam.randomState = static_cast<unsigned int>(seed);
    gSeam.haveSpare = 0;
}

double MthRandomUnit() {
    gSeam.randomState = gSeam.randomState * 1103515245u + 12345u;
    return (gSeam.randomState >> 1) / 2147483648.0;
}

double MthRandomGaussian(double mean, double sigma) {
    if (gSeam.haveSpare) {
        gSeam.haveSpare = 0;
        return mean + sigma * gSeam.spare;
    }
    double u, v, s;
    do {
        u = 2.0 * MthRandomUnit() - 1.0;
        v = 2.0 * MthRandomUnit() - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    double f = std::sqrt(-2.0 * std::log(s) / s);
    gSeam.spare = v * f;
    gSeam.haveSpare = 1;
    return mean + sigma * u * f;
}

int LanSetBasePort(int) { return 0; }
int LanTick(int) { return 1; }
int MstSetBasePort(int) { return 0; }
int MstTick(int) { return 1; }
int NetServerClear(int) { return 0; }
int NetServerTick(int) { return 1; }
int NetClientSetPort(int, int) { return 0; }
int NetClientTick(int) { return 1; }
