// Axle, shock, side and differential keys of the car data file.
#include "engine/vehicles/car/car_axles.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/physics/coll_set.h"
#include "engine/physics/detach_parts.h"
#include "engine/physics/phys_file.h"
#include "engine/vehicles/car/car_files.h"
#include "engine/vehicles/veh_cfg.h"

#include <cstdio>

// Fills one axle, or one differential, of the car record from the open data file. CarLoadAxle runs
// the shock reader and then the side reader, and each passes a refusal up as 1, so loading stops
// at the first key refused and leaves the fields read so far in place. The suspension kind and
// steering link from the geometry decide which keys are read, so the geometry must be loaded
// first. Settings are stored as a default with a running current value, and list choices are
// checked against the number of entries found.
int CarChoiceInvalid(int choice, int count)
{
    // With a count of 3 the choices 0 to 2 pass and 3 fails. A count of zero or below puts the
    // upper limit at 0.
    return (choice < 0 || choice > (count > 0 ? count - 1 : 0)) ? 1 : 0;
}

int CarNameOutside(int h, const char* key, int max)
{
    // The key goes through "%s" below and not as the format itself, so a percent sign in it is
    // printed as it stands.
    char why[96];
    std::snprintf(why, sizeof(why), "must lie between 0 and %d; the car is refused", max);
    return CfgNameRefusedKey(h, why, "%s", key);
}

// A damper list "<prefix>/<dir>/Setting%d" {slow, fast} and its default
// "<prefix>/<dir>Setting".
static int CarReadDamperList(int h, CarDamperChoice* list, int32_t* count, int32_t* def, int32_t* current,
                             const char* prefix, const char* dir)
{
    *count = 0;
    // The list ends at the first index that can't be read, so entries must be numbered without a
    // gap: with Setting0, Setting1 and Setting3 in the file the count is 2 and the last is
    // ignored.
    for (int i = 0; i < CAR_MAX_DAMPER_CHOICES; i++) {
        float v[2];
        if (CfgReadFloats(h, v, 2, "%s/%s/Setting%d", prefix, dir, i) != 0)
            break;
        list[i].slow = v[0];
        list[i].fast = v[1];
        *count = i + 1;
    }
    // Zero passes the check below even when the list is empty.
    int setting = 0;
    CfgReadInt(h, &setting, "%s/%sSetting", prefix, dir);
    *def = setting;
    *current = setting;
    if (!CarChoiceInvalid(setting, *count))
        return 0;
    char key[CFG_KEY_SIZE];
    std::snprintf(key, sizeof(key), "%s/%sSetting", prefix, dir);
    // The limit is held at 0 for an empty list, so the message never names a negative maximum.
    return CarNameOutside(h, key, *count > 0 ? *count - 1 : 0);
}

// Reads one shock. It returns 1 when an air spring lacks a usable diameter or when a damper
// default lies outside its list; the other keys are read without looking at the result.
static int CarReadShock(int h, CarShock* s, int a, int si)
{
    char p[32];
    char key[CFG_KEY_SIZE];
    std::snprintf(p, sizeof(p), "axle%d/shock%d", a, si);
    CfgReadFloat(h, &s->restLength, "%s/RestLength", p);
    CfgReadInt(h, &s->airSpring, "%s/Spring/Air", p);
    // An air spring and a coil spring use different keys. Only the chosen kind is read, so the
    // fields of the other stay untouched.
    if (s->airSpring) {
        CfgReadFloat(h, &s->airDiameter, "%s/Spring/Diameter", p);
        CfgReadFloat(h, &s->airExtraLength, "%s/Spring/ExtraLength", p);
        CfgReadFloat(h, &s->airPressure, "%s/Spring/AirPressure", p);
        // The air spring's rate is its pressure over its area.
        if (!(s->airDiameter > 0)) {
            // The negated comparison above also brings a diameter that is not a number here. The
            // text quotes the Air key because that switch is what makes the diameter necessary.
            char why[CFG_KEY_SIZE + 96];
            std::snprintf(why, sizeof(why),
                          "an air spring (%s/Spring/Air = %d) needs a diameter above 0; the car is refused", p,
                          static_cast<int>(s->airSpring));
            return CfgNameRefusedKey(h, why, "%s/Spring/Diameter", p);
        }
    } else {
        std::snprintf(key, sizeof(key), "axle%d/shock%d/Spring", a, si);
        VehCfgReadRange(h, &s->spring, &s->springCurrent, key);
        // The keeper spring is optional. Its rate key decides whether it exists, and the length is
        // read only then.
        if (CfgReadFloat(h, &s->keeperRate, "%s/KeeperSpring/K", p) == 0) {
            s->keeperValid = 1;
            CfgReadFloat(h, &s->keeperLength, "%s/KeeperSpring/Length", p);
        }
    }
    CfgReadFloat(h, &s->bumpThreshold, "%s/Damper/BumpThreshold", p);
    std::snprintf(key, sizeof(key), "axle%d/shock%d/Damper", a, si);
    // With key "axle0/shock1/Damper" the entries come from axle0/shock1/Damper/Bump/Setting0
    // onwards and the default from axle0/shock1/Damper/BumpSetting.
    if (CarReadDamperList(h, s->bump, &s->bumpCount, &s->bumpDefault, &s->bumpCurrent, key, "Bump") != 0)
        return 1;
    CfgReadFloat(h, &s->reboundThreshold, "%s/Damper/ReboundThreshold", p);
    if (CarReadDamperList(h, s->rebound, &s->reboundCount, &s->reboundDefault, &s->reboundCurrent, key, "Rebound") != 0)
        return 1;
    // The buffer is reused here, so this must come after both damper lists, which still need the
    // Damper prefix.
    std::snprintf(key, sizeof(key), "axle%d/shock%d/BumpStop", a, si);
    VehCfgReadRange(h, &s->bumpStop, &s->bumpStopCurrent, key);
    CfgReadFloat(h, &s->bumpStopSpringBase, "%s/BumpStop/SpringBase", p);
    CfgReadFloat(h, &s->bumpStopSpringRise, "%s/BumpStop/SpringRisingRate", p);
    CfgReadFloat(h, &s->bumpStopDampingBase, "%s/BumpStop/DampingBase", p);
    CfgReadFloat(h, &s->bumpStopDampingRise, "%s/BumpStop/DampingRisingRate", p);
    std::snprintf(key, sizeof(key), "axle%d/shock%d/preload", a, si);
    VehCfgReadRange(h, &s->preload, &s->preloadCurrent, key);
    return 0;
}

// The part name is joined straight to the key: "Lower" reads axle0/side1/LowerMass and
// axle0/side1/LowerInertiaBox. Values are not judged here; CarBuildable tests the masses of the
// bodies it will build.
static void CarReadMass(int h, float* mass, float* box, int a, int s, const char* part)
{
    CfgReadFloat(h, mass, "axle%d/side%d/%sMass", a, s, part);
    CfgReadFloats(h, box, 3, "axle%d/side%d/%sInertiaBox", a, s, part);
}

static int CarReadSide(int h, CarAxleSide* side, const CarAxleData* data, int a, int s)
{
    if (PhyCfgReadCurve(&side->motionRatio, h, "axle%d/side%d/Ratio", a, s) != 0)
        return 1;
    // The file gives travel in millimetres.
    for (int i = 0; i < side->motionRatio.count; i++)
        side->motionRatio.points[i].x /= 1000.0f;
    // The reference height is scaled like the curve's x values, so the two can be compared: 250 in
    // the file becomes 0.25 m.
    CfgReadFloat(h, &side->motionRatioRefHeight, "axle%d/side%d/Ratio/RefHeight", a, s);
    side->motionRatioRefHeight /= 1000.0f;

    // An axle without a steering link gets no caster, and on a beam or solid axle no spindle
    // geometry either.
    const int steered = data->steerLink != CAR_LINK_NONE;
    char key[CFG_KEY_SIZE];
    // These kinds have no arms of their own, so the branch returns after the spindle mass. Camber
    // is a plain range here, not a table step.
    if (data->kind == CAR_SUSP_BEAM || data->kind == CAR_SUSP_SOLID) {
        std::snprintf(key, sizeof(key), "axle%d/side%d/camber", a, s);
        VehCfgReadRange(h, &side->camber, &side->camberCurrent, key);
        if (steered) {
            std::snprintf(key, sizeof(key), "axle%d/side%d/caster", a, s);
            VehCfgReadRange(h, &side->caster, &side->casterCurrent, key);
            CfgReadFloat(h, &side->spindleLength, "axle%d/side%d/SpindleLength", a, s);
            CfgReadFloat(h, &side->kingpinInclination, "axle%d/side%d/KingpinInclination", a, s);
            CfgReadFloat(h, &side->casterOffset, "axle%d/side%d/CasterOffset", a, s);
        }
        CarReadMass(h, &side->spindleMass, side->spindleInertiaBox, a, s, "Spindle");
        return 0;
    }
    // Double wishbone and MacPherson: camber and caster as steps between the
    // geometry's table points, except a wishbone side without camber steps.
    if (data->kind == CAR_SUSP_MACPHERSON || data->sides[s].camberSetup) {
        // The current camber holds a step number in this branch, while the range branch below has
        // it filled by VehCfgReadRange. Code that uses it must make the same distinction.
        CfgReadInt(h, &side->camberChoice, "axle%d/side%d/cambersetting", a, s);
        side->camberCurrent = side->camberChoice;
    } else {
        std::snprintf(key, sizeof(key), "axle%d/side%d/camber", a, s);
        VehCfgReadRange(h, &side->camber, &side->camberCurrent, key);
    }
    if (steered) {
        CfgReadInt(h, &side->casterChoice, "axle%d/side%d/castersetting", a, s);
        side->casterCurrent = side->casterChoice;
    }
    CarReadMass(h, &side->spindleMass, side->spindleInertiaBox, a, s, "Spindle");
    CarReadMass(h, &side->lowerMass, side->lowerInertiaBox, a, s, "Lower");
    CarReadMass(h, &side->upperMass, side->upperInertiaBox, a, s, "Upper");
    return 0;
}

// On 1 the axle is only partly filled, so the caller has to drop the car.
int CarLoadAxle(LocalCar* car, int h, int a)
{
    CarAxle* axle = &car->axles[a];
    const CarAxleData* data = &car->geometry.axles[a];
    // A solid axle has no spring travel, so the rest length and reference height are not demanded
    // of it.
    const int sprung = data->kind != CAR_SUSP_SOLID;
    CfgReadInt(h, &axle->monoShock, "axle%d/MonoShock", a);
    // With a mono shock only shocks[0] is read and checked; shocks[1] keeps what it held.
    const int shocks = axle->monoShock ? 1 : 2;
    for (int s = 0; s < shocks; s++) {
        if (CarReadShock(h, &axle->shocks[s], a, s) != 0)
            return 1;
        // The spring and damper laws divide by the rest length.
        if (sprung && !(axle->shocks[s].restLength > 0))
            return CfgNameRefusedKey(h, "a sprung axle's shock needs a rest length above 0; the car is refused",
                                     "axle%d/shock%d/RestLength", a, s);
    }
    char key[CFG_KEY_SIZE];
    int rollSetting = 0;
    // The value read here is only a test that the car has a roll bar. Without the key the range
    // and damping are left alone.
    if (CfgReadInt(h, &rollSetting, "axle%d/rollbar/Setting", a) == 0) {
        std::snprintf(key, sizeof(key), "axle%d/rollbar", a);
        VehCfgReadRange(h, &axle->rollBar, &axle->rollBarCurrent, key);
        CfgReadFloat(h, &axle->rollBarDamping, "axle%d/rollbar/Damping", a);
    }
    if (data->kind == CAR_SUSP_BEAM) {
        CfgReadFloat(h, &axle->beamMass, "axle%d/Mass", a);
        CfgReadFloats(h, axle->beamInertiaBox, 3, "axle%d/InertiaBox", a);
    }
    // Both sides are read even when the axle has a single shock.
    for (int s = 0; s < 2; s++) {
        if (CarReadSide(h, &axle->sides[s], data, a, s) != 0)
            return 1;
        // The motion-ratio law measures heights against this one.
        if (sprung && !(axle->sides[s].motionRatioRefHeight > 0))
            return CfgNameRefusedKey(h, "a sprung axle's side needs it above 0; the car is refused",
                                     "axle%d/side%d/Ratio/RefHeight", a, s);
    }
    // These keys hang on the axle and not on a side: axle0/RideHeight1 belongs to sides[1].
    for (int r = 0; r < 2; r++) {
        CarRideHeight* ride = &axle->sides[r].rideHeight;
        std::snprintf(key, sizeof(key), "axle%d/RideHeight%d", a, r);
        VehCfgReadRange(h, &ride->range, &ride->current, key);
        CfgReadInt(h, &ride->compress, "axle%d/RideHeight%d/Compress", a, r);
    }
    std::snprintf(key, sizeof(key), "axle%d/toein", a);
    VehCfgReadRange(h, &axle->toeIn, &axle->toeInCurrent, key);
    CfgReadInt(h, &axle->spacerSide, "axle%d/spacers/side", a);
    std::snprintf(key, sizeof(key), "axle%d/spacers", a);
    VehCfgReadRange(h, &axle->spacers, &axle->spacerCurrent, key);
    return 0;
}

int CarLoadDifferential(CarDifferentialData* d, int h, const char* prefix)
{
    CfgReadInt(h, &d->axle, "%s/axle", prefix);
    char word[16];
    CfgReadString(h, word, sizeof(word), "%s/type", prefix);
    // A type that is neither ramp nor spool becomes an open differential and is not refused. Open
    // and spool return at once, with the clutch and ramp fields untouched.
    d->kind = StrICmp1252(word, "ramp") == 0 ? DIFF_RAMP : StrICmp1252(word, "spool") == 0 ? DIFF_SPOOL : DIFF_OPEN;
    if (d->kind != DIFF_RAMP)
        return 0;
    CfgReadInt(h, &d->clutchesMin, "%s/LSD/Clutches/Min", prefix);
    CfgReadInt(h, &d->clutchesMax, "%s/LSD/Clutches/Max", prefix);
    CfgReadInt(h, &d->clutchesDefault, "%s/LSD/Clutches/Setting", prefix);
    d->clutchesCurrent = d->clutchesDefault;
    CfgReadFloat(h, &d->clutchMaxTorque, "%s/LSD/ClutchMaxTorque", prefix);
    CfgReadFloat(h, &d->preload, "%s/LSD/Preload", prefix);
    d->rampCount = 0;
    // As with the dampers, the first index that can't be read ends the list.
    for (int i = 0; i < CAR_MAX_RAMPS; i++) {
        int v[2];
        if (CfgReadInts(h, v, 2, "%s/LSD/ramp%d", prefix, i) != 0)
            break;
        d->ramps[i].first = v[0];
        d->ramps[i].second = v[1];
        d->rampCount = i + 1;
    }
    CfgReadInt(h, &d->rampDefault, "%s/LSD/rampSetting", prefix);
    d->rampCurrent = d->rampDefault;
    // Both ends are allowed: with 2 and 8 a setting of 8 passes and 9 is refused. A minimum above
    // the maximum refuses every setting.
    if (d->clutchesDefault < d->clutchesMin || d->clutchesDefault > d->clutchesMax) {
        // The limits are read again as text so that the message quotes them as written in the
        // file.
        char min[32] = "", max[32] = "";
        CfgReadString(h, min, sizeof(min), "%s/LSD/Clutches/Min", prefix);
        CfgReadString(h, max, sizeof(max), "%s/LSD/Clutches/Max", prefix);
        char why[160];
        std::snprintf(why, sizeof(why), "must lie between %s/LSD/Clutches/Min = %s and Max = %s; the car is refused",
                      prefix, min, max);
        return CfgNameRefusedKey(h, why, "%s/LSD/Clutches/Setting", prefix);
    }
    if (CarChoiceInvalid(d->rampDefault, d->rampCount)) {
        char key[CFG_KEY_SIZE];
        std::snprintf(key, sizeof(key), "%s/LSD/rampSetting", prefix);
        return CarNameOutside(h, key, d->rampCount > 0 ? d->rampCount - 1 : 0);
    }
    return 0;
}
