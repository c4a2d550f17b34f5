// File checksums of a bike's content.
#include "engine/bike/bike_checksum.h"

#include "engine/vehicles/veh_checksum.h"
#include "engine/core/cfg_file.h"
#include "engine/core/checksum.h"
#include "engine/core/str.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_vehicles.h"

// A bike may name curve files for up to this many engine mappings.
constexpr int BIKE_SUM_MAPPINGS = 5;
// These limits and a missing id both end the loops below. A bike with mappings 0, 1 and 3 has its
// curves summed for 0 and 1 only, because the gap at 2 stops the walk.
constexpr int BIKE_SUM_WHEELS = 2;
constexpr int BIKE_SUM_TYRES = 10;

// Each file is added to two running sums at once, the total and that of its own group, so a
// mismatch in the total can be traced to bike, tyres or rider.
int BikeFilesChecksum(int* all, int* bike, int* tyres, int* rider, const char* bikePath, const char* tyrePath,
                      const char* riderPath)
{
    int h = 0;
    // Opened before anything is summed, so a refusal leaves the outputs as they were.
    if (!bikePath || CfgOpen(&h, bikePath) != 0)
        return 1;
    int sumAll = 0, sumBike = 0, sumTyres = 0, sumRider = 0;
    char folder[STR_PATH_SIZE];

    VehSumFile(bikePath, &sumAll, &sumBike);
    // The folder is rebuilt for each data file, since the names inside are relative to that file.
    StrCopy(folder, sizeof(folder), StrPathFolder(bikePath));
    VehSumNamedFile(h, folder, false, &sumAll, &sumBike, "geom");
    for (int m = 0; m < BIKE_SUM_MAPPINGS && VehCfgHasKey(h, "engine/mapping%d/id", m); m++)
        VehSumNamedFile(h, folder, false, &sumAll, &sumBike, "engine/mapping%d/curves", m);
    CfgClose(h);

    VehSumFile(tyrePath, &sumAll, &sumTyres);
    // Unlike the bike file, a tyre or rider file that does not open is no error; the sums just go
    // on without the files it would name.
    if (tyrePath && CfgOpen(&h, tyrePath) == 0) {
        StrCopy(folder, sizeof(folder), StrPathFolder(tyrePath));
        for (int w = 0; w < BIKE_SUM_WHEELS; w++) {
            for (int t = 0; t < BIKE_SUM_TYRES && VehCfgHasKey(h, "wheel%d/tyre%d/id", w, t); t++)
                VehSumNamedFile(h, folder, false, &sumAll, &sumTyres, "wheel%d/tyre%d/params", w, t);
        }
        CfgClose(h);
    }

    VehSumFile(riderPath, &sumAll, &sumRider);
    if (riderPath && CfgOpen(&h, riderPath) == 0) {
        StrCopy(folder, sizeof(folder), StrPathFolder(riderPath));
        VehSumNamedFile(h, folder, false, &sumAll, &sumRider, "params");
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
    // Rounding to a fixed number of decimals keeps differences far below the fifth place from
    // mattering in most cases.
    constexpr int kDecimals = 5;
    const BikeGeometry& g = bike->geometry;
    const BikeSetupValues& sv = bike->setupValues;
    int sum = 0;
    // The kind goes in first; a front kind outside the telescopic to trailing arm range adds
    // nothing but its number.
    SumAddInt(g.frontKind, &sum);
    if (g.frontKind >= BIKE_FRONT_TELESCOPIC && g.frontKind <= BIKE_FRONT_TRAIL_ARM) {
        SumAddVec3(g.frontLower, kDecimals, &sum);
        SumAddVec3(g.frontUpper, kDecimals, &sum);
        // A telescopic front adds its two points but no minimum length.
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
    // The order of this list is part of the sum's definition, so both sides must keep it the same.
    const float values[] = {sv.front.springRate, sv.front.rideHeight, sv.front.preload, sv.lengthFraction, sv.rakeAngle,
                            sv.steerOffset,      sv.forkOffset,       sv.steerDamperC,  sv.steerDamperK};
    for (float v : values)
        SumAddFloat(v, kDecimals, &sum);
    return sum;
}

int BikeStateChecksumOp(int id, int* out)
{
    // Cleared first, so an unknown id leaves 0 in the output along with the result 1.
    if (out)
        *out = 0;
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    if (out)
        *out = BikeStateChecksum(bike);
    return 0;
}
