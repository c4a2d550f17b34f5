// File checksums of a kart's content.
#include "engine/vehicles/kart/kart_checksum.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/vehicles/veh_checksum.h"

// The tyres file lists at most this many tyre-set types of this many tyres.
constexpr int KART_SUM_TYRE_TYPES = 6;
constexpr int KART_SUM_TYRES = 20;

// Sums path into *total and *group, then the file its key names beside it.
static void KartSumWithNamed(const char* path, const char* key, bool canonical, int* total, int* group)
{
    VehSumFile(path, total, group);
    int h = 0;
    // When the file cannot be opened no key can be read, so the sums keep what the line above left
    // in them and no named file is added.
    if (!path || CfgOpen(&h, path) != 0)
        return;
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    // The key travels as the argument of "%s" because the parameter is a format string; a percent
    // sign in a key would otherwise be taken for a conversion.
    VehSumNamedFile(h, folder, canonical, total, group, "%s", key);
    CfgClose(h);
}

// Sums the tyres file, then the parameter file of each tyre it lists. Numbering must run without
// gaps: with tyre0, tyre1 and tyre3 the walk ends at the missing tyre2, and tyre3 adds nothing.
static void KartSumTyres(const char* path, int* total, int* group)
{
    VehSumFile(path, total, group);
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return;
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    for (int s = 0; s < KART_SUM_TYRE_TYPES && VehCfgHasKey(h, "tyresettype%d/id", s); s++) {
        for (int t = 0; t < KART_SUM_TYRES; t++) {
            // This leaves only the inner loop; the next tyre-set type is still looked at.
            if (!VehCfgHasKey(h, "tyresettype%d/tyre%d/id", s, t) ||
                !VehCfgHasKey(h, "tyresettype%d/tyre%d/params", s, t))
                break;
            VehSumNamedFile(h, folder, true, total, group, "tyresettype%d/tyre%d/params", s, t);
        }
    }
    CfgClose(h);
}

static void KartStore(int* out, int value)
{
    if (out)
        *out = value;
}

int KartFilesChecksum(int* kartTotal, int* definitionSum, int* chassisSum, int* engineSum, int* tyresSum,
                      int* driverSum, int* bodyworkTotal, int* bodyworkSum, int* frontBumperSum, int* sidePodsSum,
                      int* rearBumperSum, const char* definition, const char* bodywork, const char* chassis,
                      const char* engine, const char* tyres, const char* driver, const char* frontBumper,
                      const char* sidePods, const char* rearBumper)
{
    // The locals are written out at the end of the block, so a group that was not asked for leaves
    // its outputs untouched; a caller that reads them must set them beforehand.
    if (kartTotal && definition) {
        int total = 0, def = 0, chs = 0, eng = 0, tyr = 0, drv = 0;
        VehSumFile(definition, &total, &def);
        // total runs on through all five families while the second sum belongs to one, so a
        // mismatch in the total can be traced to a family.
        KartSumWithNamed(chassis, "geom", true, &total, &chs);
        KartSumWithNamed(engine, "engine/curves", true, &total, &eng);
        KartSumTyres(tyres, &total, &tyr);
        VehSumFile(driver, &total, &drv);
        *kartTotal = total;
        KartStore(definitionSum, def);
        KartStore(chassisSum, chs);
        KartStore(engineSum, eng);
        KartStore(tyresSum, tyr);
        KartStore(driverSum, drv);
    }
    // Independent of the kart group: either may be asked for alone, and this total starts again
    // from 0.
    if (bodyworkTotal && bodywork) {
        int total = 0, body = 0, front = 0, pods = 0, rear = 0;
        VehSumFile(bodywork, &total, &body);
        // Only the side pods' geometry path is put in canonical form; the
        // bumpers' are summed as joined, so sums stay those peers compute.
        KartSumWithNamed(frontBumper, "geom", false, &total, &front);
        KartSumWithNamed(sidePods, "geom", true, &total, &pods);
        KartSumWithNamed(rearBumper, "geom", false, &total, &rear);
        *bodyworkTotal = total;
        KartStore(bodyworkSum, body);
        KartStore(frontBumperSum, front);
        KartStore(sidePodsSum, pods);
        KartStore(rearBumperSum, rear);
    }
    return 0;
}
