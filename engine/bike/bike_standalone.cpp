// Bike data read without loading a bike, and the garage's standalone
// records.
#include "engine/bike/bike_standalone.h"

#include "engine/core/maths_inline.h"
#include "engine/vehicles/veh_cfg.h"
#include "engine/bike/bike_data.h"
#include "engine/bike/bike_db.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_pose.h"
#include "engine/bike/bike_setup.h"
#include "engine/vehicles/setting_range.h"
#include "engine/core/cfg_file.h"

#include <cstddef>
#include <cstring>

// Reads the tyre and rider ids straight from a bike data file, and keeps bike records by handle so
// that setup positions can be turned into geometry and ranges. BikeStandaloneLoad comes first: it
// makes the record, puts it on the default setup and hands out the handle that the other
// standalone functions look up. The record is their shared state: positions, tyres and travels
// written by one call stay there for the next.
int BikeReadDataIds(const char* dataPath, char* tyreId, char* riderId)
{
    int h = 0;
    if (!dataPath || CfgOpen(&h, dataPath) != 0)
        return 1;
    char id[BIKE_DATA_ID_SIZE];
    if (VehCfgReadId(h, id, sizeof(id), "tyres/id") != 1 && tyreId)
        StrCopy(tyreId, BIKE_DATA_ID_SIZE, id);
    if (riderId) {
        // Bikes without a rider entry ride with the rider set named "rider".
        if (VehCfgReadId(h, id, sizeof(id), "rider/id") == 1)
            StrCopy(id, sizeof(id), "rider");
        // The buffer still holds the tyre id until the rider read, so the fallback has to
        // overwrite it before this copy.
        StrCopy(riderId, BIKE_DATA_ID_SIZE, id);
    }
    CfgClose(h);
    return 0;
}

// ---- standalone records ------------------------------------------------------

int BikeStandaloneLoad(int* outHandle, const char* dataPath, const char* tyresPath)
{
    // Cleared before anything can fail, so each error return leaves the caller with handle 0.
    if (outHandle)
        *outHandle = 0;
    int handle = 0;
    LocalBike* bike = BikeStandaloneAdd(&handle);
    if (!bike)
        return 1;
    // The data reader frees its own arrays when it fails.
    if (!dataPath || !tyresPath || BikeLoadData(bike, dataPath, tyresPath) != 0) {
        // A null path also ends here, since the record was already added before the paths were
        // checked.
        BikeStandaloneFree(handle);
        return 1;
    }
    BikeBuildTyreSetNames(bike);
    BikeSetup setup;
    BikeDefaultSetup(bike, &setup);
    // The positions must be in the record before BikeComputeSuspension, which derives the static
    // travels read below from them.
    BikeApplySetupToRecord(bike, &setup);
    BikeComputeSuspension(bike, 0);
    bike->poseValues.frontTravel = bike->setupValues.frontStaticTravel;
    bike->poseValues.rearTravel = bike->setupValues.rearStaticTravel;
    if (outHandle)
        *outHandle = handle;
    return 0;
}

int BikeStandaloneGetSetup(int handle, BikeSetup* setup)
{
    const LocalBike* bike = BikeStandaloneFind(handle);
    if (!bike || !setup)
        return 1;
    // The defaults go into a local copy first, because BikeDefaultSetup fills fields that the
    // caller is to keep.
    BikeSetup defaults;
    BikeDefaultSetup(bike, &defaults);
    // Up to the rear compound, then the brakes, steering damper and map.
    std::memcpy(setup, &defaults, offsetof(BikeSetup, frontTyreSet));
    // Both copies rely on the field order of BikeSetup. This span runs from frontBrakeLeverage up
    // to, but not including, tcs; a field moved across either end changes what the caller
    // receives.
    const size_t from = offsetof(BikeSetup, frontBrakeLeverage), to = offsetof(BikeSetup, tcs);
    std::memcpy(reinterpret_cast<char*>(setup) + from, reinterpret_cast<const char*>(&defaults) + from, to - from);
    return 0;
}

int BikeStandaloneSetSetup(int handle, const BikeSetup* setup, float* frontRatio, float* rearRatio)
{
    if (frontRatio)
        *frontRatio = 0.0f;
    if (rearRatio)
        *rearRatio = 0.0f;
    LocalBike* bike = BikeStandaloneFind(handle);
    if (!bike || !setup)
        return 1;
    const BikeGeometry& g = bike->geometry;
    // Travel is length less preload: a length of 0.30 with a preload of 0.03 gives 0.27 and a
    // ratio of 0.9. The record's own preload positions are not changed.
    const float front = g.frontLength - VehRangeValue(&bike->frontSuspension.preload, setup->frontPreload);
    const float rear = g.rearLength - VehRangeValue(&bike->rearSuspension.preload, setup->rearPreload);
    bike->poseValues.frontTravel = front;
    bike->poseValues.rearTravel = rear;
    if (frontRatio && g.frontLength != 0.0f)
        *frontRatio = front / g.frontLength;
    if (rearRatio && g.rearLength != 0.0f)
        *rearRatio = rear / g.rearLength;
    return 0;
}

int BikeStandaloneGeometry(int handle, BikeTelemetry* out, const BikePoseInput* in, const BikeSetup* setup)
{
    LocalBike* bike = BikeStandaloneFind(handle);
    if (!bike || !out || !in || !setup)
        return 1;
    const BikeGeometry& g = bike->geometry;
    // Positions out of reach are clamped, as a placed bike's ranges clamp.
    int32_t* const current[10] = {&bike->steering.rakeCurrent,
                                  &bike->steering.offsetCurrent,
                                  &bike->steering.forkOffsetCurrent,
                                  &bike->frontSuspension.preloadCurrent,
                                  &bike->frontSuspension.rideHeightCurrent,
                                  &bike->rearSuspension.preloadCurrent,
                                  &bike->rearSuspension.rideHeightCurrent,
                                  &bike->rearSuspension.rodLengthCurrent,
                                  &bike->rearSuspension.pivotCurrent,
                                  &bike->rearSuspension.lengthCurrent};
    // The order must match the current array entry for entry, as the loop below pairs them by
    // index. Step counts are inclusive limits: with 10 rake steps, a choice of 12 becomes 10.
    const int32_t wanted[10] = {MthClamp(setup->rakeAngle, 0, g.rakeSteps),
                                setup->steerOffset,
                                setup->forkOffset,
                                setup->frontPreload,
                                setup->frontRideHeight,
                                setup->rearPreload,
                                setup->rearRideHeight,
                                setup->rodLength,
                                MthClamp(setup->swingarmPivot, 0, g.pivotSteps),
                                MthClamp(setup->swingarmLength, 0, g.swingarmSteps)};
    // The setup values (the rear linkage's solutions and ratio table among
    // them) follow from the positions alone: derived again only when one of
    // them moved, here or by another hand.
    bool same = bike->standaloneApplied != 0;
    for (int i = 0; i < 10; i++) {
        // Both tests are needed. If 3 was applied last, something else then stored 5 and 5 is now
        // wanted, the position matches but standaloneSetup does not, so the values are derived
        // again.
        same = same && *current[i] == wanted[i] && bike->standaloneSetup[i] == wanted[i];
        *current[i] = wanted[i];
    }
    const int compounds[2] = {setup->frontCompound, setup->rearCompound};
    for (int w = 0; w < 2; w++) {
        BikeWheel* wheel = &bike->wheels[w];
        // With 3 tyres a choice of 5 becomes 2; with none the index stays 0.
        wheel->currentTyre = MthClamp(compounds[w], 0, (wheel->tyreCount > 0 ? wheel->tyreCount : 1) - 1);
        BikeWheelSelectTyre(wheel);
    }
    if (!same) {
        BikeComputeSuspension(bike, 0);
        std::memcpy(bike->standaloneSetup, wanted, sizeof(wanted));
        bike->standaloneApplied = 1;
    }
    bike->poseValues.steerRatio = in->steerRatio;
    // These replace the travels left by BikeStandaloneLoad or BikeStandaloneSetSetup, and must be
    // stored before BikeComputeGeometry runs.
    bike->poseValues.frontTravel = in->frontTravelRatio * g.frontLength;
    bike->poseValues.rearTravel = in->rearTravelRatio * g.rearLength;
    BikeComputeGeometry(bike, out, in);
    return 0;
}

int BikeStandaloneGetRanges(int handle, BikeSetupRanges* ranges)
{
    const LocalBike* bike = BikeStandaloneFind(handle);
    if (!bike || !ranges)
        return 1;
    // With no setup given, the ranges follow the compounds last selected in the record.
    BikeFillSetupRanges(bike, nullptr, ranges);
    return 0;
}
