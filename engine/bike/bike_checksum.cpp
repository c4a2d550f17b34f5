// File checksums of a bike's content.
#include "engine/bike/bike_checksum.h"

#include "engine/vehicles/veh_cfg.h"
#include "engine/core/cfg_file.h"
#include "engine/core/checksum.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_vehicles.h"

#include <cstdarg>

// A bike may name curve files for up to this many engine mappings.
constexpr int BIKE_SUM_MAPPINGS = 5;
constexpr int BIKE_SUM_WHEELS = 2;
constexpr int BIKE_SUM_TYRES = 10;

// Adds the sum of the file at path to both accumulators.
static void BikeSumFile(const char* path, int* all, int* part)
{
    int sum = 0;
    if (path && path[0] && SumAddFile(path, &sum) == 0) {
        *all += sum;
        *part += sum;
    }
}

// Adds the file that the formatted key of the open file h names, joined to
// folder, to both accumulators.
static void BikeSumNamedFile(int h, const char* folder, int* all, int* part, const char* keyFormat, ...)
    __attribute__((format(printf, 5, 6)));

static void BikeSumNamedFile(int h, const char* folder, int* all, int* part, const char* keyFormat, ...)
{
    char key[CFG_KEY_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const char* formatted = CfgFormatKey(key, keyFormat, args);
    va_end(args);
    char path[STR_PATH_SIZE];
    if (formatted && VehCfgReadFile(h, path, folder, "%s", formatted) == 0)
        BikeSumFile(path, all, part);
}

// 1 when the open file h holds the formatted key, whatever its value.
static bool BikeCfgHasKey(int h, const char* keyFormat, ...) __attribute__((format(printf, 2, 3)));

static bool BikeCfgHasKey(int h, const char* keyFormat, ...)
{
    char key[CFG_KEY_SIZE];
    va_list args;
    va_start(args, keyFormat);
    const char* formatted = CfgFormatKey(key, keyFormat, args);
    va_end(args);
    char value[CFG_LINE_SIZE];
    return formatted && CfgReadString(h, value, sizeof(value), "%s", formatted) == 0;
}

int BikeFilesChecksum(int* all, int* bike, int* tyres, int* rider, const char* bikePath, const char* tyrePath,
                      const char* riderPath)
{
    int h = 0;
    if (!bikePath || CfgOpen(&h, bikePath) != 0)
        return 1;
    int sumAll = 0, sumBike = 0, sumTyres = 0, sumRider = 0;
    char folder[STR_PATH_SIZE];

    BikeSumFile(bikePath, &sumAll, &sumBike);
    StrCopy(folder, sizeof(folder), StrPathFolder(bikePath));
    BikeSumNamedFile(h, folder, &sumAll, &sumBike, "geom");
    for (int m = 0; m < BIKE_SUM_MAPPINGS && BikeCfgHasKey(h, "engine/mapping%d/id", m); m++)
        BikeSumNamedFile(h, folder, &sumAll, &sumBike, "engine/mapping%d/curves", m);
    CfgClose(h);

    BikeSumFile(tyrePath, &sumAll, &sumTyres);
    if (tyrePath && CfgOpen(&h, tyrePath) == 0) {
        StrCopy(folder, sizeof(folder), StrPathFolder(tyrePath));
        for (int w = 0; w < BIKE_SUM_WHEELS; w++) {
            for (int t = 0; t < BIKE_SUM_TYRES && BikeCfgHasKey(h, "wheel%d/tyre%d/id", w, t); t++)
                BikeSumNamedFile(h, folder, &sumAll, &sumTyres, "wheel%d/tyre%d/params", w, t);
        }
        CfgClose(h);
    }

    BikeSumFile(riderPath, &sumAll, &sumRider);
    if (riderPath && CfgOpen(&h, riderPath) == 0) {
        StrCopy(folder, sizeof(folder), StrPathFolder(riderPath));
        BikeSumNamedFile(h, folder, &sumAll, &sumRider, "params");
        CfgClose(h);
    }

    if (all)
        *all = sumAll;
    if (bike)
        *bike = sumBike;
    if (tyres)
        *tyres = sumTyres;
    if (rider)
        *rider = sumRider;
    return 0;
}

// ---- state sum ------------------------------------------------------------------

int BikeStateChecksum(const LocalBike* bike)
{
    constexpr int kDecimals = 5;
    const BikeGeometry& g = bike->geometry;
    const BikeSetupValues& sv = bike->setupValues;
    int sum = 0;
    SumAddInt(g.frontKind, &sum);
    if (g.frontKind >= BIKE_FRONT_TELESCOPIC && g.frontKind <= BIKE_FRONT_TRAIL_ARM) {
        SumAddVec3(g.frontLower, kDecimals, &sum);
        SumAddVec3(g.frontUpper, kDecimals, &sum);
        if (g.frontKind != BIKE_FRONT_TELESCOPIC)
            SumAddFloat(g.frontMinLength, kDecimals, &sum);
    }
    SumAddInt(g.rearKind, &sum);
    if (g.rearKind == BIKE_REAR_CLASSIC) {
        SumAddVec3(g.shockSwingarm, kDecimals, &sum);
        SumAddVec3(g.shockChassis, kDecimals, &sum);
    }
    SumAddVec3(g.rearWheelMin, kDecimals, &sum);
    SumAddVec3(g.rearWheelMax, kDecimals, &sum);
    const float values[] = {sv.front.springRate, sv.front.rideHeight, sv.front.preload, sv.lengthFraction, sv.rakeAngle,
                            sv.steerOffset,      sv.forkOffset,       sv.steerDamperC,  sv.steerDamperK};
    for (float v : values)
        SumAddFloat(v, kDecimals, &sum);
    return sum;
}

int BikeStateChecksumOp(int id, int* out)
{
    if (out)
        *out = 0;
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    if (out)
        *out = BikeStateChecksum(bike);
    return 0;
}
