// Pit and garage state operations.
#include "engine/bike/bike_state.h"

#include "engine/bike/local_bike.h"
#include "engine/physics/phys_vehicles.h"

#include <cmath>
#include <cstring>

namespace {

// The set an argument names: the current one for 0, n - 1 for n > 0; -1
// when it names none.
int SetOf(const BikeWheel& w, int arg)
{
    // Argument 3 gives index 2. A negative argument gives a negative index and is refused, and the
    // stored current set is checked against the same limits, so a result of 0 or more can index
    // tyreSets.
    const int set = arg == 0 ? w.tyreSetCurrent : arg - 1;
    return set >= 0 && set < w.tyreSetCount && set < BIKE_MAX_TYRE_SETS ? set : -1;
}

// A non-zero argument must name a set; 0 names none here.
bool NamedOk(const BikeWheel& w, int arg)
{
    // Zero passes without a look at the current set, because the callers skip that wheel.
    return arg == 0 || (arg > 0 && SetOf(w, arg) >= 0);
}

float Wear(float v)
{
    // NaN is tested first because it fails both comparisons and would otherwise be stored
    // unchanged. 1.3 becomes 1 and -0.2 becomes 0.
    return std::isnan(v) ? 0.0f : (v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v));
}

} // namespace

int BikeGetState(int id, BikeStateInfo* info, int frontSet, int rearSet)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !info)
        return 1;
    // Both sets are resolved before info is written, so a bad rear argument cannot leave it half
    // filled.
    const int args[2] = {frontSet, rearSet};
    int sets[2];
    for (int i = 0; i < 2; i++) {
        sets[i] = args[i] < 0 ? -1 : SetOf(bike->wheels[i], args[i]);
        if (sets[i] < 0)
            return 1;
    }
    // The zero fill also leaves the map name empty when the current map index is out of range
    // below.
    std::memset(info, 0, sizeof(*info));
    const BikeRunState& run = bike->run;
    info->engineTemperature = run.engineTemperature;
    info->coolantTemperature = run.coolantTemperature;
    // The third word is the thermostat's opening, as the game reads it (the
    // testing screen prints it as a percentage); the engine's over-rev
    // damage goes out as the telemetry's engine wear.
    info->thermostat = run.thermostat;
    info->fuel = static_cast<float>(run.fuel);
    float* temps[2] = {info->frontZoneTemperatures, info->rearZoneTemperatures};
    float* wear[2] = {info->frontZoneWear, info->rearZoneWear};
    for (int i = 0; i < 2; i++) {
        const TyreSet& set = bike->wheels[i].tyreSets[sets[i]];
        for (int z = 0; z < 3; z++) {
            temps[i][z] = static_cast<float>(set.zone_temperature[z]);
            wear[i][z] = static_cast<float>(set.zone_wear[z]);
        }
        // Carcass temperature and pressure come from the running state, not from the set asked
        // for, so they stay the same whichever set is named.
        info->carcassTemperatures[i] = run.carcassTemperature[i];
        info->hotPressures[i] = run.pressure[i];
        info->soilPickups[i] = set.pickups[3];
    }
    // These are the wheels' current sets as zero-based indices, even when the arguments named
    // others: index 0 here is argument 1.
    info->frontTyreSet = bike->wheels[0].tyreSetCurrent;
    info->rearTyreSet = bike->wheels[1].tyreSetCurrent;
    const BikeElectronics& e = bike->electronics;
    info->pitLimiterOn = e.pitLimiterOn;
    info->launchControlOn = e.launchControlOn;
    info->ecuPage = e.ecuPage;
    const BikeEngine& eng = bike->engine;
    if (eng.mapCurrent >= 0 && eng.mapCurrent < eng.mapCount && eng.mapCurrent < BIKE_MAX_ENGINE_MAPS) {
        // Three characters are copied and the end is set by hand, so the source need not be
        // terminated within them.
        std::memcpy(info->engineMapShortName, eng.maps[eng.mapCurrent].shortName, 3);
        info->engineMapShortName[3] = '\0';
    }
    info->tcsLevel = e.tcsLevel;
    info->engineBrakingLevel = e.engineBrakingLevel;
    info->antiWheelingLevel = e.antiWheelingLevel;
    info->ridingStyle = bike->inputs.ridingStyle;
    info->offTrack = static_cast<float>(bike->derived.offTrackDirt);
    return 0;
}

int BikeResetTyreSets(int id, int frontSet, int rearSet)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || bike->tyreSetsLimited)
        return 1;
    const int args[2] = {frontSet, rearSet};
    // Both arguments are checked before either set is cleared; one shared loop could clear the
    // front and then fail on the rear.
    for (int i = 0; i < 2; i++) {
        if (!NamedOk(bike->wheels[i], args[i]))
            return 1;
    }
    for (int i = 0; i < 2; i++) {
        // Zero leaves the wheel alone here, whereas in BikeGetState it means the current set.
        if (args[i] == 0)
            continue;
        TyreSet& set = bike->wheels[i].tyreSets[args[i] - 1];
        std::memset(set.zone_temperature, 0, sizeof(set.zone_temperature));
        std::memset(set.zone_wear, 0, sizeof(set.zone_wear));
        std::memset(set.pickups, 0, sizeof(set.pickups));
    }
    return 0;
}

int BikeSetTyreWear(int id, int frontSet, const float* front, int rearSet, const float* rear)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    const int args[2] = {frontSet, rearSet};
    const float* values[2] = {front, rear};
    for (int i = 0; i < 2; i++) {
        // A null value array is accepted for a wheel whose argument is 0, as it is not read.
        if (!NamedOk(bike->wheels[i], args[i]) || (args[i] != 0 && !values[i]))
            return 1;
    }
    for (int i = 0; i < 2; i++) {
        if (args[i] == 0)
            continue;
        TyreSet& set = bike->wheels[i].tyreSets[args[i] - 1];
        // Only the wear changes; the set's temperatures and pickups stay as they were.
        for (int z = 0; z < 3; z++)
            set.zone_wear[z] = Wear(values[i][z]);
    }
    return 0;
}

int BikeClearOffTrack(int id)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    // BikeGetState reports this value as offTrack.
    bike->derived.offTrackDirt = 0.0;
    return 0;
}
