// Bike data: suspensions, steering and the riding aids.
#include "engine/bike/bike_data.h"

#include "engine/vehicles/veh_cfg.h"
#include "engine/bike/bike_data_groups.h"
#include "engine/bike/bike_geometry.h"
#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_file.h"

#include <cstdio>
#include <cstring>

// ---- suspensions and steering ----------------------------------------------

// One damping list "<prefix>/Setting%d" of values floats per row.
template <int N>
static void BikeReadDamperRows(int h, double (*rows)[N], int32_t* count, int values, const char* prefix)
{
    // Rows are numbered from 0 and the first missing one ends the list. With no row at all, count
    // is not written and keeps the value it came in with.
    for (int i = 0; i < BIKE_MAX_DAMPER_SETTINGS; i++) {
        // The file's values are read as floats and widened into the rows one by one. The caller
        // must keep values at or below N, the size of this buffer.
        float v[N] = {};
        if (CfgReadFloats(h, v, values, "%s/Setting%d", prefix, i) != 0)
            break;
        // Only the first values entries are written: with 2, rows[i][0] and rows[i][1] are set and
        // anything behind them is left alone.
        for (int k = 0; k < values; k++)
            rows[i][k] = v[k];
        *count = i + 1;
    }
}

static void BikeReadThresholds(int h, double thresholds[2], int threeStage, const char* prefix)
{
    // Three stages need two limits between them, read from the prefix with 0 and 1 attached, as in
    // "BumpThreshold0". Two stages need one, read from the bare prefix, and the second limit stays
    // untouched.
    if (threeStage) {
        PhyCfgReadDouble(h, &thresholds[0], "%s0", prefix);
        PhyCfgReadDouble(h, &thresholds[1], "%s1", prefix);
    } else {
        PhyCfgReadDouble(h, &thresholds[0], "%s", prefix);
    }
}

// The damper of one suspension under "<base>/Damper"; the rear may set slow
// and fast bump apart.
static int BikeReadDamper(int h, BikeDamper* d, const char* base, bool rear)
{
    char key[64];
    std::snprintf(key, sizeof(key), "%s/Damper/ThreeStage", base);
    // Must be read first, since it decides how many thresholds and how many values per row the
    // rest of the damper has.
    CfgReadInt(h, &d->threeStage, "%s", key);
    // One value per stage of a row.
    const int values = d->threeStage ? 3 : 2;
    std::snprintf(key, sizeof(key), "%s/Damper/BumpThreshold", base);
    BikeReadThresholds(h, d->bumpThreshold, d->threeStage, key);
    // Only the rear damper reads this key. On a zero-filled bike the front one keeps 0, so it
    // takes the joint path in what follows.
    if (rear)
        CfgReadInt(h, &d->bumpSeparate, "%s/Damper/BumpSeparateSetting", base);
    std::snprintf(key, sizeof(key), "%s/Damper/Bump", base);
    // With separate settings the slow bump keeps one value per row and the fast bump below takes
    // the others: 1 and 2 for three stages, 1 and 1 for two. Without them a row holds all the
    // stages.
    BikeReadDamperRows(h, d->bump, &d->bumpCount, d->bumpSeparate ? 1 : values, key);
    std::snprintf(key, sizeof(key), "%s/Damper/BumpSetting", base);
    // The rows must be read before this, because their count is what the index is checked against.
    if (BikeReadIndex(h, &d->bumpDefault, &d->bumpCurrent, d->bumpCount, key) != 0)
        return 1;
    if (d->bumpSeparate) {
        std::snprintf(key, sizeof(key), "%s/Damper/FastBump", base);
        BikeReadDamperRows(h, d->fastBump, &d->fastBumpCount, d->threeStage ? 2 : 1, key);
        std::snprintf(key, sizeof(key), "%s/Damper/FastBumpSetting", base);
        if (BikeReadIndex(h, &d->fastBumpDefault, &d->fastBumpCurrent, d->fastBumpCount, key) != 0)
            return 1;
    }
    std::snprintf(key, sizeof(key), "%s/Damper/ReboundThreshold", base);
    BikeReadThresholds(h, d->reboundThreshold, d->threeStage, key);
    std::snprintf(key, sizeof(key), "%s/Damper/Rebound", base);
    // Rebound is never split, so its rows always hold the full number of stages, whatever
    // bumpSeparate says.
    BikeReadDamperRows(h, d->rebound, &d->reboundCount, values, key);
    std::snprintf(key, sizeof(key), "%s/Damper/ReboundSetting", base);
    return BikeReadIndex(h, &d->reboundDefault, &d->reboundCurrent, d->reboundCount, key);
}

int BikeReadFrontSuspension(LocalBike* bike, int h)
{
    BikeFrontSuspension* s = &bike->frontSuspension;
    PhyCfgReadDouble(h, &s->mass, "Front_Suspension/Mass");
    // Three floats are written from the address of x, so the components must be adjacent. The same
    // holds for the rear suspension and the steering.
    CfgReadFloats(h, &s->inertiaBox.x, 3, "Front_Suspension/InertiaBox");
    CfgReadInt(h, &s->monoShock, "Front_Suspension/MonoShock");
    VehCfgReadRange(h, &s->spring, &s->springCurrent[0], "Front_Suspension/Spring");
    // The range reader fills a single current value, so the second spring is set here and starts
    // equal to the first.
    s->springCurrent[1] = s->springCurrent[0];
    VehCfgReadRange(h, &s->oil, &s->oilCurrent, "Front_Suspension/Oil");
    PhyCfgReadDouble(h, &s->area, "Front_Suspension/Area");
    PhyCfgReadDouble(h, &s->airPressure, "Front_Suspension/AirPressure");
    PhyCfgReadDouble(h, &s->airLengthBase, "Front_Suspension/AirLengthBase");
    VehCfgReadRange(h, &s->preload, &s->preloadCurrent, "Front_Suspension/Preload");
    VehCfgReadRange(h, &s->rideHeight, &s->rideHeightCurrent, "Front_Suspension/RideHeight");
    CfgReadFloat(h, &s->rideHeightMinDist, "Front_Suspension/RideHeight/MinDist");
    CfgReadFloat(h, &s->topOutK, "Front_Suspension/TopOutSpring/K");
    CfgReadFloat(h, &s->topOutLength, "Front_Suspension/TopOutSpring/Length");
    // Comes last, so its result is that of the whole group: the damper's indices are the only
    // thing here that refuses the bike.
    return BikeReadDamper(h, &s->damper, "Front_Suspension", false);
}

int BikeReadRearSuspension(LocalBike* bike, int h)
{
    BikeRearSuspension* s = &bike->rearSuspension;
    PhyCfgReadDouble(h, &s->mass, "Rear_Suspension/Mass");
    CfgReadFloats(h, &s->inertiaBox.x, 3, "Rear_Suspension/InertiaBox");
    CfgReadInt(h, &s->pivotDefault, "Rear_Suspension/PivotSetting");
    // The default keeps the file's choice and the current copy is the one to change; the swingarm
    // length below is treated alike.
    s->pivotCurrent = s->pivotDefault;
    CfgReadInt(h, &s->lengthDefault, "Rear_Suspension/LengthSetting");
    s->lengthCurrent = s->lengthDefault;
    CfgReadInt(h, &s->twinShock, "Rear_Suspension/TwinShock");
    VehCfgReadRange(h, &s->spring, &s->springCurrent, "Rear_Suspension/Spring");
    VehCfgReadRange(h, &s->preload, &s->preloadCurrent, "Rear_Suspension/Preload");
    VehCfgReadRange(h, &s->rideHeight, &s->rideHeightCurrent, "Rear_Suspension/RideHeight");
    VehCfgReadRange(h, &s->rodLength, &s->rodLengthCurrent, "Rear_Suspension/RodLength");
    CfgReadFloat(h, &s->topOutK, "Rear_Suspension/TopOutSpring/K");
    CfgReadFloat(h, &s->topOutLength, "Rear_Suspension/TopOutSpring/Length");
    // A refused damper leaves the bump stop unread, which does no harm because the whole load is
    // then given up.
    if (BikeReadDamper(h, &s->damper, "Rear_Suspension", true) != 0)
        return 1;
    VehCfgReadRange(h, &s->bumpStop, &s->bumpStopCurrent, "Rear_Suspension/BumpStop");
    CfgReadFloat(h, &s->bumpStopSpringBase, "Rear_Suspension/BumpStop/SpringBase");
    CfgReadFloat(h, &s->bumpStopSpringRisingRate, "Rear_Suspension/BumpStop/SpringRisingRate");
    CfgReadFloat(h, &s->bumpStopDampingBase, "Rear_Suspension/BumpStop/DampingBase");
    CfgReadFloat(h, &s->bumpStopDampingRisingRate, "Rear_Suspension/BumpStop/DampingRisingRate");
    return 0;
}

int BikeReadSteering(LocalBike* bike, int h)
{
    BikeSteering* s = &bike->steering;
    PhyCfgReadDouble(h, &s->mass, "Steer/Mass");
    CfgReadFloats(h, &s->inertiaBox.x, 3, "Steer/InertiaBox");
    CfgReadInt(h, &s->rakeDefault, "Steer/RakeAngleSetting");
    // Same split between default and current as for the rear pivot.
    s->rakeCurrent = s->rakeDefault;
    VehCfgReadRange(h, &s->offset, &s->offsetCurrent, "Steer/Offset");
    VehCfgReadRange(h, &s->forkOffset, &s->forkOffsetCurrent, "Steer/ForkOffset");
    PhyCfgReadDouble(h, &s->lock, "Steer/Lock");
    PhyCfgReadDouble(h, &s->spg0, "Steer/spg0");
    PhyCfgReadDouble(h, &s->spg1, "Steer/spg1");
    PhyCfgReadDouble(h, &s->sdg0, "Steer/sdg0");
    PhyCfgReadDouble(h, &s->sdg1, "Steer/sdg1");
    PhyCfgReadDouble(h, &s->sig0, "Steer/sig0");
    PhyCfgReadDouble(h, &s->sig1, "Steer/sig1");
    PhyCfgReadDouble(h, &s->kB, "Steer/KB");
    PhyCfgReadDouble(h, &s->kYaw, "Steer/KYaw");
    PhyCfgReadDouble(h, &s->kDamping0, "Steer/KDamping0");
    PhyCfgReadDouble(h, &s->kDamping1, "Steer/KDamping1");
    // A single damper value replaces the list of settings.
    if (PhyCfgReadDouble(h, &s->dampers[0].coefficient, "Steer/Damper") == 0) {
        PhyCfgReadDouble(h, &s->dampers[0].power, "Steer/DamperPower");
        // The single damper is stored as a list of one with index 0, so code that uses the
        // steering damper needs no special case. "Steer/DamperSetting" is not read on this path.
        s->damperCount = 1;
        s->damperDefault = 0;
        s->damperCurrent = 0;
        return 0;
    }
    for (int i = 0; i < BIKE_MAX_DAMPER_SETTINGS; i++) {
        float v[2];
        // The pair has no start values, so it may be used only after a successful read; the first
        // missing setting ends the list.
        if (CfgReadFloats(h, v, 2, "Steer/Damper/Setting%d", i) != 0)
            break;
        // The first number of a setting is the coefficient, the second the power.
        s->dampers[i].coefficient = v[0];
        s->dampers[i].power = v[1];
        s->damperCount = i + 1;
    }
    // Checked against the settings found above; with none listed, only the index 0 is accepted.
    return BikeReadIndex(h, &s->damperDefault, &s->damperCurrent, s->damperCount, "Steer/DamperSetting");
}

// Reads the aids' tuning values only and refuses nothing. Whether an aid is on does not come from
// the file but from BikeSetAidStartValues.
void BikeReadAids(LocalBike* bike, int h)
{
    BikeAids* a = &bike->aids;
    CfgReadFloat(h, &a->autoClutchMinSpeed, "AutoClutch/MinRPM");
    CfgReadFloat(h, &a->autoClutchMaxSpeed, "AutoClutch/MaxRPM");
    // Both limits are converted together after both reads, so they can be compared with an engine
    // speed as it is held elsewhere in the bike.
    a->autoClutchMinSpeed = BikeRpsF(a->autoClutchMinSpeed);
    a->autoClutchMaxSpeed = BikeRpsF(a->autoClutchMaxSpeed);
    CfgReadFloat(h, &a->shiftDeClutchTime, "ShiftHelp/DeClutchTime");
    CfgReadFloat(h, &a->shiftReClutchTime, "ShiftHelp/ReClutchTime");
    CfgReadFloat(h, &a->shiftLiftTime, "ShiftHelp/LiftTime");
    CfgReadFloat(h, &a->shiftLiftThrottle, "ShiftHelp/LiftThrottle");
    CfgReadFloat(h, &a->shiftBlipTime, "ShiftHelp/BlipTime");
    CfgReadFloat(h, &a->shiftBlipThrottle, "ShiftHelp/BlipThrottle");
    CfgReadFloat(h, &a->wheelingMinRatio, "WheelingHelp/MinRatio");
    CfgReadFloat(h, &a->wheelingMaxRatio, "WheelingHelp/MaxRatio");
    CfgReadFloat(h, &a->wheelingThrottle, "WheelingHelp/Throttle");
}

// Every aid starts off, the steering assist shaping the lean target gently.
void BikeSetAidStartValues(LocalBike* bike)
{
    BikeAids* a = &bike->aids;
    // Plain assignments, so calling this on a bike in use puts its switches back to the start
    // state and leaves the times and ratios of BikeReadAids alone.
    a->autoClutch = 0;
    a->shiftHelp = 0;
    a->brakeHelp = 0;
    a->throttleHelp = 0;
    a->autoShift = 0;
    a->wheelingHelp = 0;
    a->steerAssistMode = 1;
    a->steerAssistStrength = 0.15f;
    // The speed and rate are set although brakeHelp is 0, so switching the aid on later finds them
    // filled.
    a->brakeHelpSpeed = 8.0f;
    a->brakeHelpRate = 6.0f;
    a->riderFlagA = 0;
    a->riderMask = 0;
    a->autoDab = 0;
    a->riderFlagB = 0;
    a->respawnResetsTyres = 0;
    a->steerMode = 0;
    // The slide assist starts with mode and strength both 0, so turning it on takes a strength as
    // well as a mode.
    a->slideAssistMode = 0;
    a->slideAssistStrength = 0.0f;
}
