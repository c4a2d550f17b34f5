// Bike data file reader: the load that reads the key groups (bike_data_*.cpp)
// in the order of the file's description and frees what they allocated.
#include "engine/bike/bike_data.h"

#include "engine/vehicles/veh_cfg.h"
#include "engine/bike/bike_data_groups.h"
#include "engine/bike/bike_geometry.h"
#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_file.h"

#include <cstdio>
#include <cstring>

// A default index picks an entry of a list of count entries; an empty list
// has only the index 0.
bool BikeIndexOk(int index, int count)
{
    // With count 3 the indices 0, 1 and 2 pass, while -1 and 3 fail. With count 0 only 0 passes,
    // which is the value BikeReadIndex starts from before it reads the key.
    return count == 0 ? index == 0 : (index >= 0 && index < count);
}

// Serves the fields held as double; the float fields go through BikeRpsF. Both are applied in
// place right after the read, so a value must pass through once only.
double BikeRps(double rpm)
{
    return rpm * VEH_RPM_TO_RPS;
}

float BikeRpsF(float rpm)
{
    return static_cast<float>(rpm * VEH_RPM_TO_RPS);
}

// A pair of tooth counts: 0 found, 1 missing. A zero second count gives the
// ratio 0 rather than an infinite one.
int BikeReadToothRatio(int h, BikeToothRatio* r, const char* keyFormat, int index)
{
    // The callers number the key by index and stop at the first 1, so a gap in the numbering ends
    // the list there.
    if (CfgReadInts(h, r->teeth, 2, keyFormat, index) != 0)
        return 1;
    // The cast comes before the division, so teeth of 15 and 45 give 0.333 and not the integer
    // quotient 0.
    r->ratio = r->teeth[1] != 0 ? static_cast<double>(r->teeth[0]) / r->teeth[1] : 0.0;
    return 0;
}

// "<key>Setting"-style default index with its current copy; an index off
// the list is named.
int BikeReadIndex(int h, int32_t* defaultIndex, int32_t* current, int count, const char* key)
{
    int v = 0;
    CfgReadInt(h, &v, "%s", key);
    *defaultIndex = v;
    *current = v;
    // Both fields are already written when the check runs, so after a 1 they may hold an index
    // that must not be used.
    if (BikeIndexOk(v, count))
        return 0;
    char why[120];
    std::snprintf(why, sizeof(why),
                  "the index picks none of the %d entries listed (0 when none is listed); the bike is refused", count);
    CfgNameRefusedKey(h, why, "%s", key);
    return 1;
}

// The sense is the reverse of the group readers: 1 is good here, so callers test it with "!".
int BikeCountOk(int h, int count, int max, const char* key)
{
    if (count >= 0 && count <= max)
        return 1;
    char why[80];
    std::snprintf(why, sizeof(why), "a count must lie in 0..%d; the bike is refused", max);
    CfgNameRefusedKey(h, why, "%s", key);
    return 0;
}

// ---- the whole file ---------------------------------------------------------

int BikeReadHead(LocalBike* bike, int h, const char* folder)
{
    char type[32];
    CfgReadString(h, type, sizeof(type), "type");
    if (StrICmp1252(type, "bike") != 0) {
        CfgNameRefusal(CfgFilePath(h), "type", "a bike's data file says type = bike; the bike is refused", "%s", type);
        return 1;
    }
    // Kept local and sized like the geometry's own field, because it is only needed for the
    // comparison with the id the geometry file gives.
    char geomId[sizeof(BikeGeometry::geomId)];
    if (VehCfgReadId(h, bike->id, sizeof(bike->id), "ID") == 2 ||
        VehCfgReadId(h, geomId, sizeof(geomId), "geom_id") == 2) {
        CfgNameRefusedFile(CfgFilePath(h), "its ID or geom_id is longer than 31 characters; the bike is refused");
        return 1;
    }
    char path[STR_PATH_SIZE];
    VehCfgReadFile(h, path, folder, "geom");
    // A refusal the geometry's reader named stands for itself.
    const int named = CfgRefusalsNamed();
    // The number of named refusals is compared before and after the call. If it grew, the reader
    // has reported the cause already; if not, the general message below is given.
    const int geometry = BikeLoadGeometry(&bike->geometry, bike, path);
    if (geometry != 0 && CfgRefusalsNamed() != named)
        return 1;
    if (geometry != 0 || StrICmp1252(bike->geometry.geomId, geomId) != 0) {
        char why[STR_PATH_SIZE + 120];
        std::snprintf(why, sizeof(why),
                      "the geometry file \"%s\" does not open or its id is \"%s\"; the bike is refused", path,
                      bike->geometry.geomId);
        CfgNameRefusal(CfgFilePath(h), "geom_id", why, "%s", geomId);
        return 1;
    }
    // The counts filled here are needed later: BikeReadElectronics loops over gearCount and
    // mapCount, so the head must be read before the running gear.
    return BikeReadEngine(bike, h, folder) != 0 || BikeReadGearbox(bike, h) != 0 ? 1 : 0;
}

int BikeReadRunningGear(LocalBike* bike, int h)
{
    for (int w = 0; w < 2; w++) {
        if (BikeReadBrakes(bike, h, w) != 0)
            return 1;
    }
    // These three return nothing, so they have no refusal of their own to pass on; the suspensions
    // and the steering can refuse over a damper index.
    BikeReadChassis(bike, h);
    BikeReadElectronics(bike, h);
    BikeReadAero(bike, h);
    return BikeReadFrontSuspension(bike, h) != 0 || BikeReadRearSuspension(bike, h) != 0 ||
                   BikeReadSteering(bike, h) != 0
               ? 1
               : 0;
}

static int BikeReadData(LocalBike* bike, int h, const char* folder, const char* tyresPath)
{
    if (BikeReadHead(bike, h, folder) != 0 || BikeReadTyres(bike, h, tyresPath) != 0)
        return 1;
    for (int w = 0; w < 2; w++) {
        if (BikeReadWheelTyres(bike, h, w) != 0)
            return 1;
    }
    if (BikeReadRunningGear(bike, h) != 0)
        return 1;
    CfgReadInt(h, &bike->rider.kind, "Rider/Type");
    BikeReadAids(bike, h);
    return 0;
}

int BikeLoadData(LocalBike* bike, const char* dataPath, const char* tyresPath)
{
    int h = 0;
    if (!dataPath || CfgOpen(&h, dataPath) != 0)
        return 1;
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(dataPath));
    // The tyre list and the files the data file names are read inside.
    const int status = VehLoadBounded([&] { return BikeReadData(bike, h, folder, tyresPath); });
    // Closed before the status is looked at, so success and refusal both release the handle.
    CfgClose(h);
    if (status != 0) {
        // Engine maps read before the refusal already own curve arrays.
        BikeFreeData(bike);
        return 1;
    }
    // Writes other fields of the aids than BikeReadAids does, so the values read from the file
    // stay.
    BikeSetAidStartValues(bike);
    return 0;
}

int BikeLoadDirectSteer(LocalBike* bike, const char* dataPath)
{
    char path[STR_PATH_SIZE];
    int h = 0;
    if (!dataPath || VehJoinPath(path, StrPathFolder(dataPath), "directsteer.cfg") != 0 || CfgOpen(&h, path) != 0)
        return 1;
    BikeSteering* s = &bike->steering;
    // Gains beyond what the model bears leave the file unread: the caller
    // then sets the defaults.
    const int status = VehLoadBounded([&] {
        // The gains go straight into the steering, not through a copy, so after a non-zero status
        // the caller must set all three.
        PhyCfgReadDouble(h, &s->directAngleP, "angle/P");
        PhyCfgReadDouble(h, &s->directAngleD, "angle/D");
        PhyCfgReadDouble(h, &s->directThresholdVelocity, "torque/threshold_velocity");
        return 0;
    });
    CfgClose(h);
    if (status != 0)
        CfgNameRefusedFile(path, "set aside for the number named above: the direct steering takes its defaults");
    return status;
}

int BikeBuildTyreSetNames(LocalBike* bike)
{
    for (BikeWheel& wheel : bike->wheels) {
        // Starting again from 0 makes the call repeatable; entries past the new count keep their
        // old contents.
        wheel.tyreSetCount = 0;
        for (int j = 0; j < wheel.tyreCount && j < TYRE_MAX_KINDS; j++) {
            const TyreData& kind = wheel.tyres[j];
            // Kinds "A" with 2 sets and "B" with 1 give "A 1", "A 2" and "B 1", whose tyre indices
            // are 0, 0 and 1. Sets beyond BIKE_MAX_TYRE_SETS are left out.
            for (int k = 1; k <= kind.numSets && wheel.tyreSetCount < BIKE_MAX_TYRE_SETS; k++) {
                TyreSet* set = &wheel.tyreSets[wheel.tyreSetCount++];
                std::snprintf(set->name, sizeof(set->name), "%s %d", kind.name, k);
                set->tyre = j;
            }
        }
    }
    return 0;
}

void BikeWheelSelectTyre(BikeWheel* wheel)
{
    const int k = wheel->currentTyre >= 0 && wheel->currentTyre < TYRE_MAX_KINDS ? wheel->currentTyre : 0;
    // The pointer leads into the wheel's own array, so a copied wheel still points into its source
    // until this runs on the copy. An index off the list leaves currentTyre itself unchanged.
    wheel->tyre = &wheel->tyres[k];
}

void BikeFreeData(LocalBike* bike)
{
    // Walks every slot and not just mapCount, because a map refused for its id holds curves
    // although it was never counted.
    for (EngineMapping& map : bike->engine.maps) {
        MemFree(map.torque.points);
        MemFree(map.brake.points);
        // Clearing the pointers keeps a second call from freeing the same arrays again.
        map.torque.points = nullptr;
        map.torque.count = 0;
        map.brake.points = nullptr;
        map.brake.count = 0;
    }
}
