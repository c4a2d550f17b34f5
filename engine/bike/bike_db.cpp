// The bike databases and what is built from them. A bike entry is read by
// the data file's own group readers into a record of its own, so an entry
// and a bike read from the files cannot drift apart; building from it is a
// copy with every owned array duplicated and every inner pointer re-aimed.
#include "engine/bike/bike_db.h"

#include "engine/vehicles/veh_cfg.h"
#include "engine/bike/bike_data.h"
#include "engine/bike/bike_data_groups.h"
#include "engine/bike/bike_rider.h"
#include "engine/bike/remote_bike.h"
#include "engine/core/cfg_file.h"
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/physics/phys_vehicles.h"

#include <cmath>
#include <cstring>

static struct {
    HandleTable* bikes;
    HandleTable* tyreSets;
    HandleTable* riders;
    HandleTable* standalone;
} s;

// ---- bike entries --------------------------------------------------------------

// The data file in the order of its reader, without the tyre list: the
// wheels keep the kinds' ids, names and set counts the data file gives.
static int BikeReadInfo(BikeData* entry, int h, const char* folder)
{
    LocalBike* bike = &entry->data;
    if (BikeReadHead(bike, h, folder) != 0 ||
        VehCfgReadId(h, bike->tyreListId, sizeof(bike->tyreListId), "tyres/id") == 2)
        return 1;
    for (int w = 0; w < 2; w++) {
        if (BikeReadWheelTyres(bike, h, w) != 0)
            return 1;
        // Starting values of the aids' reference slips until the setup's
        // rebuild computes them from the tyres.
        const float slips[4] = {-0.18f, 0.18f, 0.18f, 16.0f};
        std::memcpy(bike->setupValues.aidSlips[w], slips, sizeof(slips));
    }
    if (BikeReadRunningGear(bike, h) != 0)
        return 1;
    // An id too long for its field names no rider set rather than a cut one.
    const int rider = VehCfgReadId(h, entry->riderId, sizeof(entry->riderId), "Rider/id");
    if (rider == 1)
        StrCopy(entry->riderId, sizeof(entry->riderId), "rider");
    CfgReadInt(h, &bike->rider.kind, "Rider/Type");
    BikeReadAids(bike, h);
    // What an entry keeps nothing of.
    bike->engine.reactionTorqueScale = 0.0f;
    bike->frontSuspension.rideHeightMinDist = 0.0f;
    bike->electronics.tyreTemperatureSensor = 0;
    return 0;
}

int BikeInfoLoad(int* outHandle, const char* dataPath)
{
    if (outHandle)
        *outHandle = 0;
    int h = 0;
    if (!dataPath || CfgOpen(&h, dataPath) != 0)
        return 1;
    int handle = 0;
    auto* entry = static_cast<BikeData*>(HndAdd(s.bikes, &handle, sizeof(BikeData)));
    if (!entry) {
        CfgClose(h);
        return 1;
    }
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(dataPath));
    const int status = VehLoadBounded([&] { return BikeReadInfo(entry, h, folder); });
    CfgClose(h);
    if (status != 0) {
        BikeFreeData(&entry->data);
        HndRemove(s.bikes, handle);
        return 1;
    }
    if (outHandle)
        *outHandle = handle;
    return 0;
}

int BikeInfoFree(int handle)
{
    auto* entry = static_cast<BikeData*>(HndFind(s.bikes, handle));
    if (!entry)
        return 1;
    BikeFreeData(&entry->data);
    HndRemove(s.bikes, handle);
    return 0;
}

int BikeGetNames(int bikeHandle, char* tyresId, char* riderId)
{
    const auto* entry = static_cast<const BikeData*>(HndFind(s.bikes, bikeHandle));
    if (!entry)
        return 0;
    if (tyresId)
        StrCopy(tyresId, sizeof(entry->data.tyreListId), entry->data.tyreListId);
    if (riderId)
        StrCopy(riderId, sizeof(entry->riderId), entry->riderId);
    return 0;
}

// ---- tyre sets and riders --------------------------------------------------------

int BikeTyreSetLoad(int* outHandle, const char* tyresPath)
{
    if (outHandle)
        *outHandle = 0;
    int h = 0;
    if (!tyresPath || CfgOpen(&h, tyresPath) != 0)
        return 1;
    int handle = 0;
    auto* entry = static_cast<TyreSetData*>(HndAdd(s.tyreSets, &handle, sizeof(TyreSetData)));
    if (!entry) {
        CfgClose(h);
        return 1;
    }
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(tyresPath));
    // An id that does not fit refuses the list, as the data reader does, and
    // so do numbers beyond what the model bears in any of its tyre files.
    const int status = VehLoadBounded([&] {
        int refused = VehCfgReadId(h, entry->id, sizeof(entry->id), "id") == 2 ? 1 : 0;
        for (int w = 0; w < 2 && refused == 0; w++) {
            int count = 0;
            refused = BikeReadTyreList(h, folder, w, entry->tyres[w], &count);
            entry->count[w] = count;
        }
        return refused;
    });
    CfgClose(h);
    if (status != 0) {
        HndRemove(s.tyreSets, handle);
        return 1;
    }
    if (outHandle)
        *outHandle = handle;
    return 0;
}

int BikeTyreSetFree(int handle)
{
    HndRemove(s.tyreSets, handle);
    return 0;
}

int BikeRiderInfoLoad(int* outHandle, const char* riderPath)
{
    if (outHandle)
        *outHandle = 0;
    int h = 0;
    if (!riderPath || CfgOpen(&h, riderPath) != 0)
        return 1;
    int handle = 0;
    auto* entry = static_cast<RiderData*>(HndAdd(s.riders, &handle, sizeof(RiderData)));
    // A mass beyond what the model bears refuses the entry: remote bikes then
    // carry the default rider.
    const int refused = !entry || VehLoadBounded([&] {
        CfgReadFloat(h, &entry->mass, "mass");
        return 0;
    });
    CfgClose(h);
    if (refused) {
        if (entry)
            HndRemove(s.riders, handle);
        return 1;
    }
    if (outHandle)
        *outHandle = handle;
    return 0;
}

int BikeRiderInfoFree(int handle)
{
    HndRemove(s.riders, handle);
    return 0;
}

// ---- copies ------------------------------------------------------------------------

static int BikeCopyCurve(CurveTable* dst, const CurveTable& src)
{
    *dst = src;
    dst->points = nullptr;
    if (!src.points || src.count <= 0) {
        dst->count = 0;
        return 0;
    }
    const int bytes = src.count * static_cast<int>(sizeof(CurvePoint));
    dst->points = static_cast<CurvePoint*>(MemAlloc(bytes));
    if (!dst->points) {
        dst->count = 0;
        return 1;
    }
    std::memcpy(dst->points, src.points, bytes);
    return 0;
}

int BikeCopyTyreSet(LocalBike* bike, int tyreSetHandle)
{
    const auto* set = static_cast<const TyreSetData*>(HndFind(s.tyreSets, tyreSetHandle));
    if (!set)
        return 1;
    StrCopy(bike->tyreListId, sizeof(bike->tyreListId), set->id);
    for (int w = 0; w < 2; w++) {
        BikeWheel* wheel = &bike->wheels[w];
        const int count = set->count[w] < 0 ? 0 : (set->count[w] > TYRE_MAX_KINDS ? TYRE_MAX_KINDS : set->count[w]);
        wheel->tyreCount = count;
        std::memcpy(wheel->tyres, set->tyres[w], sizeof(TyreData) * count);
        BikeWheelSelectTyre(wheel);
    }
    return 0;
}

int BikeCopyInfo(LocalBike* bike, int bikeHandle, int tyreSetHandle)
{
    const auto* entry = static_cast<const BikeData*>(HndFind(s.bikes, bikeHandle));
    if (!entry)
        return 1;
    const LocalBike& src = entry->data;
    // The record's head and what the world gives it stay as they were.
    const int32_t globalId = bike->globalId;
    PhysWorld* world = bike->world;
    std::memcpy(bike, &src, sizeof(LocalBike));
    bike->globalId = globalId;
    bike->world = world;
    // Nothing of the entry's arrays is shared, even when a copy fails.
    for (EngineMapping& map : bike->engine.maps)
        map.torque.points = map.brake.points = nullptr;
    for (int m = 0; m < BIKE_MAX_ENGINE_MAPS; m++) {
        EngineMapping* map = &bike->engine.maps[m];
        if (BikeCopyCurve(&map->torque, src.engine.maps[m].torque) != 0 ||
            BikeCopyCurve(&map->brake, src.engine.maps[m].brake) != 0) {
            BikeFreeData(bike);
            return 1;
        }
    }

    BikeCopyTyreSet(bike, tyreSetHandle);
    for (int w = 0; w < 2; w++) {
        BikeWheel* wheel = &bike->wheels[w];
        const BikeWheel& from = src.wheels[w];
        wheel->tyreCount = from.tyreCount;
        for (int k = 0; k < from.tyreCount && k < TYRE_MAX_KINDS; k++) {
            StrCopy(wheel->tyres[k].id, sizeof(wheel->tyres[k].id), from.tyres[k].id);
            StrCopy(wheel->tyres[k].name, sizeof(wheel->tyres[k].name), from.tyres[k].name);
            wheel->tyres[k].numSets = from.tyres[k].numSets;
        }
        wheel->currentTyre = wheel->defaultTyre;
        BikeWheelSelectTyre(wheel);
    }
    BikeSetAidStartValues(bike);
    return 0;
}

// Reference mass of a rider kind's body box; none for kinds outside the model.
static double BikeRiderReference(int kind)
{
    return kind == RIDER_KIND_SEATED ? 75.0 : (BikeRiderStandingKind(kind) ? 80.0 : 0.0);
}

int BikeApplyRiderInfo(LocalBike* bike, int riderHandle)
{
    const auto* entry = static_cast<const RiderData*>(HndFind(s.riders, riderHandle));
    if (!entry)
        return 1;
    BikeRider* r = &bike->rider;
    r->bodyMass = entry->mass;
    // The rider's mass must be positive to be simulated, as in his file.
    if (!(std::isfinite(r->bodyMass) && r->bodyMass > 0.0))
        BikeSetRiderDefaults(bike, BIKE_RIDER_MASS);
    const double reference = BikeRiderReference(r->kind);
    if (reference > 0.0)
        Vec3Scale(&r->bodyBox, &r->bodyBox, static_cast<float>(std::cbrt(r->bodyMass / reference)));
    return 0;
}

// ---- standalone records --------------------------------------------------------------

LocalBike* BikeStandaloneAdd(int* outHandle)
{
    return static_cast<LocalBike*>(HndAdd(s.standalone, outHandle, sizeof(LocalBike)));
}

LocalBike* BikeStandaloneFind(int handle)
{
    return static_cast<LocalBike*>(HndFind(s.standalone, handle));
}

int BikeStandaloneFree(int handle)
{
    LocalBike* bike = BikeStandaloneFind(handle);
    if (!bike)
        return 1;
    BikeFreeData(bike);
    HndRemove(s.standalone, handle);
    return 0;
}

int BikeCreateRecord(int* outHandle, int bikeHandle, int tyreSetHandle)
{
    if (outHandle)
        *outHandle = 0;
    int handle = 0;
    LocalBike* bike = BikeStandaloneAdd(&handle);
    if (!bike)
        return 1;
    if (BikeCopyInfo(bike, bikeHandle, tyreSetHandle) != 0) {
        HndRemove(s.standalone, handle);
        return 1;
    }
    BikeBuildTyreSetNames(bike);
    if (outHandle)
        *outHandle = handle;
    return 0;
}

int BikeCreateRemote(int* outId, int world, int bikeHandle, int tyreSetHandle, int riderHandle, const char* expectedId)
{
    if (outId)
        *outId = 0;
    BikeRemoteRegisterModel();
    int id = 0;
    RemoteBike* remote = PhyWorldAddBikeRemote(&id, world);
    if (!remote)
        return 1;
    LocalBike* bike = &remote->bike;
    bike->world = remote->world;
    if (BikeCopyInfo(bike, bikeHandle, tyreSetHandle) != 0) {
        PhyWorldRemoveBikeRemote(id);
        return 1;
    }
    BikeSetRiderDefaults(bike, BIKE_RIDER_BOX);
    if (BikeApplyRiderInfo(bike, riderHandle) != 0)
        BikeSetRiderDefaults(bike, BIKE_RIDER_MASS);
    return BikeRemoteFinish(remote, expectedId, outId);
}

void BikeDatabasesFreeAll()
{
    for (int i = 0; i < HndCount(s.bikes); i++) {
        auto* entry = static_cast<BikeData*>(HndGetAt(s.bikes, i, nullptr));
        BikeFreeData(&entry->data);
    }
    for (int i = 0; i < HndCount(s.standalone); i++)
        BikeFreeData(static_cast<LocalBike*>(HndGetAt(s.standalone, i, nullptr)));
    HndFreeAll(s.bikes);
    HndFreeAll(s.tyreSets);
    HndFreeAll(s.riders);
    HndFreeAll(s.standalone);
}
