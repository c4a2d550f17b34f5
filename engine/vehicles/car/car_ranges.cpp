// The car's setup ranges export, field by field in the record's order.
#include "engine/vehicles/car/car_ranges.h"

#include "engine/core/str.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/setting_range.h"

#include <algorithm>

namespace {

// The clamp keeps a loaded axle count inside the fixed arrays: a negative count gives no axles,
// one above CAR_MAX_AXLES gives CAR_MAX_AXLES. Twice the result bounds the wheel loops, since each
// axle has two wheels.
int Axles(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
}

// Bounds a list length by the array that holds it, on the car's side or the record's. Count(-1,
// 10) is 0 and Count(14, 10) is 10, so an overlong list loses its tail.
int Count(int count, int capacity)
{
    return std::clamp(count, 0, capacity);
}

// Both sizes are deduced from the array types, so StrCopy gets the destination's own size and a
// bare pointer does not compile.
template <size_t N, size_t M> void CopyName(char (&to)[N], const char (&from)[M])
{
    StrCopy(to, N, from);
}

// The tyres of the wheels under setup's tyre-set type and stagger choice;
// false when setup names a type, choice or tyre the car lacks.
bool SetupTyres(const LocalCar* car, const CarSetup* setup, const TyreParams* tyres[CAR_MAX_WHEELS])
{
    // The type index is tested before it is used on the array. A car with no types refuses index 0
    // too, since 0 >= 0.
    if (!setup || setup->tyreSetType < 0 || setup->tyreSetType >= Count(car->tyres.typeCount, VEH_TYRE_SET_TYPES))
        return false;
    const VehTyreSetType& type = car->tyres.types[setup->tyreSetType];
    // A type with no stagger list still accepts choice 0, because max(0, 0 - 1) is 0; with three
    // choices, 0 to 2 pass.
    if (setup->stagger < 0 || setup->stagger > std::max(0, Count(type.stagger.count, VEH_STAGGERS) - 1))
        return false;
    for (int w = 0; w < 2 * Axles(car); w++) {
        // A missing tyre stops the loop with earlier entries already written, so after a false
        // return the caller must refill the whole array.
        tyres[w] = VehChosenTyre(&type, w, setup->stagger);
        if (!tyres[w])
            return false;
    }
    return true;
}

void ExportDiff(const CarDifferentialData& d, CarRangesDiff* out)
{
    out->rampCount = Count(d.rampCount, CAR_MAX_RAMPS);
    for (int i = 0; i < out->rampCount; i++)
        out->ramps[i] = {d.ramps[i].first, d.ramps[i].second};
    out->clutchesMin = d.clutchesMin;
    out->clutchesMax = d.clutchesMax;
}

// A wing that is fitted but has an angle count of zero counts as fixed.
bool WingAdjustable(const CarWingData& w)
{
    return w.valid && w.angle.count != 0;
}

} // namespace

// car and out are used without a null test, so the caller must have checked them; setup alone may
// be null.
int CarExportSetupRanges(const LocalCar* car, const CarSetup* setup, CarSetupRanges* out)
{
    out->fuel = car->fuelTank.capacity;
    out->ballast = car->ballast.valid;
    // Without valid ballast both shifts keep the caller's bytes, so a reader must look at the flag
    // first.
    if (car->ballast.valid) {
        out->ballastLong = car->ballast.longShift;
        out->ballastLat = car->ballast.latShift;
    }
    const CarSteeringData& st = car->steering;
    out->steeringKind = st.kind;
    // Each branch fills only its own fields: a rack has ranges for ratio and lock, the other kinds
    // a column rotation and a list of locks. steeringKind tells the reader which are filled.
    if (st.kind == CAR_STEER_RACK) {
        out->steeringRatio = st.ratio;
        out->steeringLock = st.lock;
    } else {
        out->steeringRotation = st.columnRotation;
        // Any kind that is neither rack nor pitman takes its choices from the pistons.
        const bool pitman = st.kind == CAR_STEER_PITMAN;
        out->steeringChoiceCount = Count(pitman ? st.pitmanCount : st.pistonCount, CAR_MAX_STEER_CHOICES);
        for (int i = 0; i < out->steeringChoiceCount; i++)
            out->steeringChoiceLock[i] = pitman ? st.pitmanArms[i].lock : st.pistons[i].lock;
    }
    const int axles = Axles(car);
    out->axleCount = axles;
    for (int a = 0; a < axles; a++) {
        const CarAxle& axle = car->axles[a];
        const CarAxleData& d = car->geometry.axles[a];
        const bool rigid = d.kind == CAR_SUSP_BEAM || d.kind == CAR_SUSP_SOLID;
        for (int i = 0; i < 2; i++) {
            const CarAxleSide& sd = axle.sides[i];
            // Beam and solid axles take the caster count from the car's axle record, the other
            // kinds from the geometry data.
            out->casterSteps[a][i] = rigid ? sd.caster.count : d.sides[i].casterSteps;
            // The geometry's camber steps apply to every MacPherson side, but to a double wishbone
            // only where that side has a camber setup. All else uses the count in the axle record.
            const bool camberSteps =
                d.kind == CAR_SUSP_MACPHERSON || (d.kind == CAR_SUSP_DOUBLE_WISHBONE && d.sides[i].camberSetup);
            out->camberSteps[a][i] = camberSteps ? d.sides[i].camberSteps : sd.camber.count;
            out->rideHeight[a][i] = sd.rideHeight.range;
        }
        out->toeIn[a] = axle.toeIn;
        out->spacers[a] = axle.spacers;
    }
    const TyreParams* tyres[CAR_MAX_WHEELS] = {};
    // Refilling every wheel drops a partly chosen set. From here each wheel of the car has a tyre,
    // which the pressure loop and the driven-wheel radius below rely on.
    if (!SetupTyres(car, setup, tyres)) {
        for (int w = 0; w < 2 * axles; w++)
            tyres[w] = &car->wheels[w].tyre;
    }
    for (int w = 0; w < 2 * axles; w++)
        out->pressure[w] = tyres[w]->pressure;

    const CarBrakeData& b = car->brakes;
    out->brakeBias = b.bias;
    out->brakeBiasAdjustable = b.biasAdjustable;
    out->brakeLeverageCount = Count(b.leverageCount, CAR_MAX_BRAKE_CHOICES);
    for (int i = 0; i < out->brakeLeverageCount; i++)
        StrCopy(out->brakeLeverageNames[i], sizeof(out->brakeLeverageNames[i]), b.leverages[i].name);
    out->masterCylinderCount = Count(b.cylinderCount, CAR_MAX_BRAKE_CHOICES);
    for (int i = 0; i < out->masterCylinderCount; i++)
        StrCopy(out->masterCylinderNames[i], sizeof(out->masterCylinderNames[i]), b.cylinders[i].name);

    for (int a = 0; a < axles; a++) {
        const CarAxle& axle = car->axles[a];
        out->suspensionKind[a] = car->geometry.axles[a].kind;
        out->monoShock[a] = axle.monoShock;
        for (int n = 0; n < 2; n++) {
            const CarShock& sh = axle.shocks[n];
            CarRangesShock& o = out->shocks[a][n];
            o.spring = sh.spring;
            o.bumpCount = sh.bumpCount;
            o.reboundCount = sh.reboundCount;
            o.bumpStop = sh.bumpStop;
            o.preload = sh.preload;
        }
        out->rollbar[a] = axle.rollBar;
    }

    out->tyreSetTypeCount = Count(car->tyres.typeCount, VEH_TYRE_SET_TYPES);
    for (int t = 0; t < out->tyreSetTypeCount; t++) {
        const VehTyreSetType& type = car->tyres.types[t];
        CarRangesTyreType& o = out->tyreSetTypes[t];
        CopyName(o.name, type.name);
        o.recordsPerSet = VehTyreRecordCount(&type, 4);
        o.staggerCount = Count(type.stagger.count, VEH_STAGGERS);
        for (int k = 0; k < o.staggerCount; k++) {
            const int tyre = type.stagger.tyre[k];
            // A choice naming a tyre outside the type's list stays in place with radius 0, so the
            // later choices keep the index that a setup's stagger uses.
            o.staggerRadius[k] =
                tyre >= 0 && tyre < Count(type.tyreCount, VEH_TYRES_PER_TYPE) ? type.tyres[tyre].radius : 0.0f;
        }
    }
    out->tyreSetCount = Count(car->sets.count, VEH_TYRE_SETS);
    for (int s = 0; s < out->tyreSetCount; s++) {
        CopyName(out->tyreSetNames[s], car->sets.slots[s].name);
        out->tyreSetTypeOf[s] = car->sets.slots[s].typeIndex;
    }

    const CarGearboxData& g = car->gearbox;
    out->gearingSetCount = Count(g.setCount, CAR_MAX_GEARING_SETS);
    for (int s = 0; s < out->gearingSetCount; s++) {
        CarRangesGearing& o = out->gearingSets[s];
        CopyName(o.name, g.sets[s].name);
        o.ratioCount = Count(g.sets[s].ratioCount, CAR_MAX_GEAR_RATIOS);
        for (int i = 0; i < o.ratioCount; i++)
            o.ratios[i] = {g.sets[s].ratios[i].first, g.sets[s].ratios[i].second};
    }
    // The car keeps up to 20 final ratios; the record has room for ten.
    const CarDrivelineData& dl = car->driveline;
    out->finalCount = Count(dl.finalCount, 10);
    for (int i = 0; i < out->finalCount; i++)
        out->finals[i] = {dl.finalRatios[i].first, dl.finalRatios[i].second};
    ExportDiff(dl.main, &out->main);
    // Only the main differential's ramps decide the layout: all-wheel drive gives 2, or 3 with
    // ramps, and other drive trains 0 or 1. The axle differentials are written for all-wheel drive
    // alone.
    const bool ramps = dl.main.rampCount > 0;
    if (dl.driveTrain == CAR_DRIVE_AWD) {
        out->diffLayout = ramps ? 3 : 2;
        ExportDiff(dl.front, &out->axleDiffs[0]);
        ExportDiff(dl.rear, &out->axleDiffs[1]);
    } else {
        out->diffLayout = ramps ? 1 : 0;
    }

    // Layout 2 means both wings adjust, 1 only the second. If just the first adjusts the layout is
    // 0, as with none, and no angle is written.
    if (WingAdjustable(car->wings[0]) && WingAdjustable(car->wings[1])) {
        out->wingLayout = 2;
        out->wingAngle[0] = car->wings[0].angle;
        out->wingAngle[1] = car->wings[1].angle;
    } else if (WingAdjustable(car->wings[1])) {
        out->wingLayout = 1;
        out->wingAngle[1] = car->wings[1].angle;
    } else {
        out->wingLayout = 0;
    }
    // This depends on the second wing being valid, not on its angle, so a wing of fixed angle can
    // still be movable.
    out->wingMovable = car->wings[1].valid ? car->wings[1].movable : 0;

    const CarEngineData& e = car->engine;
    out->closedCockpit = car->closedCockpit;
    out->gearboxType = g.type;
    out->gearCount = g.gearCount;
    // A rack's rotation is worked out from its current ratio setting; other kinds hand over the
    // stored value.
    out->columnRotation = st.kind == CAR_STEER_RACK ? VehRangeValue(&st.ratio, st.ratioCurrent) : st.columnRotation;
    out->starterType = e.starter.type;
    out->pitLimiter = car->pitLimiter.present;
    // A plain idle has no band: reported as none.
    out->idleSpeed = e.electronicIdle ? (e.idleMinSpeed + e.idleMaxSpeed) * 0.5f : 0.0f;
    out->limiterCount = e.limiterCount;
    for (int i = 0; i < 2; i++)
        out->limiters[i] = e.limiterSpeed[i];
    out->maxSpeed = e.maxSpeed;
    out->shiftSpeed = e.shiftSpeed;
    out->optTemperature = e.optTemperature;
    out->temperatureAlarmMin = e.tempAlarmMin;
    out->temperatureAlarmMax = e.tempAlarmMax;
    out->engineSpeedFactor = e.inverseRatio;
    // A wheel beyond the car's axles counts as radius 0 instead of reading an unset tyre pointer.
    const auto radius = [&](int w) { return w < 2 * axles ? tyres[w]->radius : 0.0f; };
    // The mean runs over the driven wheels: with all four driven, radii of 0.30, 0.30, 0.32 and
    // 0.32 give 0.25 * 1.24 = 0.31. A drive train of no listed kind leaves the field untouched.
    if (dl.driveTrain == CAR_DRIVE_RWD)
        out->drivenWheelRadius = 0.5f * (radius(2) + radius(3));
    else if (dl.driveTrain == CAR_DRIVE_FWD)
        out->drivenWheelRadius = 0.5f * (radius(0) + radius(1));
    else if (dl.driveTrain == CAR_DRIVE_AWD)
        out->drivenWheelRadius = 0.25f * (radius(0) + radius(1) + radius(2) + radius(3));
    return 0;
}

int CarGetSetupRanges(int id, const CarSetup* setup, CarSetupRanges* out)
{
    const LocalCar* car = PhyWorldFindCarLocal(id);
    // A null out is refused like an unknown id, which covers the pointers the export uses
    // unchecked; a null setup passes through and selects the fitted tyres.
    if (!car || !out)
        return 1;
    return CarExportSetupRanges(car, setup, out);
}
