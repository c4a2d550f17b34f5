// Setups of a local car. Most items are one index into a range or a list; a
// visitor ties each setup field to the record's current and default index
// and to the indexes the car offers. The gearing set with its gears, the
// tyre-set type, the set, the stagger choice and the pressures depend on each
// other and are handled beside it.
#include "engine/vehicles/car/car_setup.h"

#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/curve_eval.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/veh_setup_file.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Holding the count to 0..CAR_MAX_AXLES keeps loops over axles, and over two wheels per axle,
// inside the record's arrays whatever number the geometry holds.
int Axles(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
}

// The gear count bounds both the loops over gear[] and the number of gear entries in a setup file,
// so reading and writing a car's file must go through the same value.
int GearCount(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->gearbox.gearCount), 0, static_cast<int>(CAR_SETUP_GEARS));
}

int TypeCount(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->tyres.typeCount), 0, static_cast<int>(VEH_TYRE_SET_TYPES));
}

int SetCount(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->sets.count), 0, static_cast<int>(VEH_TYRE_SETS));
}

// Highest index of a list of count entries held in capacity: an empty list
// still has the index 0.
int ListTop(int count, int capacity)
{
    // The smaller of count and capacity is taken first, so a count larger than the array still
    // ends at its last entry: 5 of 8 gives 4, 12 of 8 gives 7.
    return std::max(0, std::min(count, capacity) - 1);
}

bool In(int index, int lo, int hi)
{
    return index >= lo && index <= hi;
}

// One setup item: the setup's field, the record's current index, the valid
// indexes lo..hi and the default. checked is false for axles the car lacks,
// whose entries are carried as they come.
struct Item {
    // Both pointers lead into live storage, the setup and the car record, so one item can be
    // copied either way or only checked. An Item must not outlive the two objects it was built
    // from.
    int32_t* field;
    int32_t* current;
    int lo, hi;
    int def;
    bool checked;
};

// A range's count is its number of steps, so the count itself is a valid index: count 10 accepts
// 0..10, eleven positions, where a list of 10 accepts 0..9.
Item Range(int32_t* field, SettingRange& r, int32_t& current, bool checked = true)
{
    return {field, &current, 0, std::max(0, static_cast<int>(r.count)), r.defaultPos, checked};
}

Item List(int32_t* field, int count, int capacity, int32_t& current, int def, bool checked = true)
{
    return {field, &current, 0, ListTop(count, capacity), def, checked};
}

// Tells whether an angle's index counts steps of the geometry instead of positions in a setting
// range. A MacPherson side takes both angles so; a double wishbone takes caster so, and camber
// where that side has a camber setup. SideAngle and CarSideSetupValues both ask here, so an index
// is checked and evaluated by the same meaning.
bool StepSides(const CarAxleData& d, int side, bool camber)
{
    if (d.kind == CAR_SUSP_MACPHERSON)
        return true;
    if (d.kind != CAR_SUSP_DOUBLE_WISHBONE)
        return false;
    return !camber || d.sides[side].camberSetup != 0;
}

// Caster and camber of a side: a choice among the geometry's steps where the
// axle takes them so, else the side's range.
Item SideAngle(int32_t* field, LocalCar* car, int a, int i, bool camber, bool checked)
{
    CarAxleSide& sd = car->axles[a].sides[i];
    const CarAxleData& d = car->geometry.axles[a];
    if (StepSides(d, i, camber)) {
        const int steps = camber ? d.sides[i].camberSteps : d.sides[i].casterSteps;
        int32_t& current = camber ? sd.camberCurrent : sd.casterCurrent;
        // As with a range, the step count is itself a valid index: 8 steps accept 0..8, and 0
        // steps leave just the index 0.
        return {field, &current, 0, std::max(0, steps), camber ? sd.camberChoice : sd.casterChoice, checked};
    }
    return camber ? Range(field, sd.camber, sd.camberCurrent, checked)
                  : Range(field, sd.caster, sd.casterCurrent, checked);
}

// The index is the clutch count itself, so it starts at the minimum and not at 0. Taking the
// smaller bound as lo keeps lo from passing hi: a minimum of 4 with a maximum of 2 accepts 2
// alone.
Item Clutches(int32_t* field, CarDifferentialData& d)
{
    return {field, &d.clutchesCurrent, std::min(d.clutchesMin, d.clutchesMax), d.clutchesMax, d.clutchesDefault, true};
}

// Calls f for every plain item of the car against setup s.
template <class F> void ForEachItem(LocalCar* car, CarSetup* s, F f)
{
    // Reading, validating, applying and defaulting a setup all go through this one visitor, so a
    // plain item added here takes part in the four of them. The setup file has its own field list
    // in CarFileLayout, which must be extended separately.
    f(Range(&s->fuel, car->fuelTank.capacity, car->fuelTank.capacityCurrent));
    f(Range(&s->ballastLong, car->ballast.longShift, car->ballast.longShiftCurrent));
    f(Range(&s->ballastLat, car->ballast.latShift, car->ballast.latShiftCurrent));
    CarBrakeData& b = car->brakes;
    f(Range(&s->brakeBias, b.bias, b.biasCurrent));
    f(List(&s->brakeLeverage, b.leverageCount, CAR_MAX_BRAKE_CHOICES, b.leverageCurrent, b.leverageDefault));
    f(List(&s->masterCylinder, b.cylinderCount, CAR_MAX_BRAKE_CHOICES, b.cylinderCurrent, b.cylinderDefault));
    CarSteeringData& st = car->steering;
    // The one steering field means a pitman arm, a piston or a ratio position depending on the
    // car's steering kind. Just the index of that kind is tied to it; the other two are left
    // alone.
    if (st.kind == CAR_STEER_PITMAN)
        f(List(&s->steering, st.pitmanCount, CAR_MAX_STEER_CHOICES, st.pitmanCurrent, st.pitmanDefault));
    else if (st.kind == CAR_STEER_PISTONS)
        f(List(&s->steering, st.pistonCount, CAR_MAX_STEER_CHOICES, st.pistonCurrent, st.pistonDefault));
    else
        f(Range(&s->steering, st.ratio, st.ratioCurrent));
    // The loop covers the axles the car lacks too. Their fields are still copied between setup and
    // record, so a setup survives a round trip, but they are neither checked nor given defaults.
    for (int a = 0; a < CAR_MAX_AXLES; a++) {
        const bool own = a < Axles(car);
        CarAxle& axle = car->axles[a];
        for (int i = 0; i < 2; i++) {
            f(SideAngle(&s->caster[a][i], car, a, i, false, own));
            f(SideAngle(&s->camber[a][i], car, a, i, true, own));
            f(Range(&s->rideHeight[a][i], axle.sides[i].rideHeight.range, axle.sides[i].rideHeight.current, own));
        }
        f(Range(&s->toeIn[a], axle.toeIn, axle.toeInCurrent, own));
        f(Range(&s->spacers[a], axle.spacers, axle.spacerCurrent, own));
        for (int n = 0; n < 2; n++) {
            CarShock& sh = axle.shocks[n];
            int32_t* v = s->shock[a][n];
            f(Range(&v[0], sh.spring, sh.springCurrent, own));
            f(List(&v[1], sh.bumpCount, CAR_MAX_DAMPER_CHOICES, sh.bumpCurrent, sh.bumpDefault, own));
            f(List(&v[2], sh.reboundCount, CAR_MAX_DAMPER_CHOICES, sh.reboundCurrent, sh.reboundDefault, own));
            f(Range(&v[3], sh.bumpStop, sh.bumpStopCurrent, own));
            f(Range(&v[4], sh.preload, sh.preloadCurrent, own));
        }
        f(Range(&s->rollbar[a], axle.rollBar, axle.rollBarCurrent, own));
    }
    CarGearboxData& g = car->gearbox;
    f(List(&s->gearingSet, g.setCount, CAR_MAX_GEARING_SETS, g.setCurrent, g.setDefault));
    CarDrivelineData& d = car->driveline;
    f(List(&s->finalDrive, d.finalCount, CAR_MAX_FINAL_RATIOS, d.finalCurrent, d.finalDefault));
    f(List(&s->mainRamp, d.main.rampCount, CAR_MAX_RAMPS, d.main.rampCurrent, d.main.rampDefault));
    f(Clutches(&s->mainClutches, d.main));
    f(List(&s->frontRamp, d.front.rampCount, CAR_MAX_RAMPS, d.front.rampCurrent, d.front.rampDefault));
    f(Clutches(&s->frontClutches, d.front));
    f(List(&s->rearRamp, d.rear.rampCount, CAR_MAX_RAMPS, d.rear.rampCurrent, d.rear.rampDefault));
    f(Clutches(&s->rearClutches, d.rear));
    for (int w = 0; w < 2; w++)
        f(Range(&s->wingAngle[w], car->wings[w].angle, car->wings[w].angleCurrent));
}

// The set index is clamped, so the reference is valid even for an index that has not been
// validated: a negative one gives the first set, one too large gives the last.
CarGearingSet& GearingSet(LocalCar* car, int set)
{
    return car->gearbox.sets[std::clamp(set, 0, CAR_MAX_GEARING_SETS - 1)];
}

VehTyreSetType& TyreType(LocalCar* car, int type)
{
    return car->tyres.types[std::clamp(type, 0, VEH_TYRE_SET_TYPES - 1)];
}

// The type a tyre set was made for, which need not be the type currently chosen. The slot index is
// not clamped here, so callers check it against SetCount first.
const VehTyreSetType& SlotType(const LocalCar* car, int slot)
{
    return car->tyres.types[std::clamp(static_cast<int>(car->sets.slots[slot].typeIndex), 0, VEH_TYRE_SET_TYPES - 1)];
}

// ForEachItem hands out writable pointers, so callers holding a const record or setup cast it.
// Their visitors must then write to the other object alone.
LocalCar* Mutable(const LocalCar* car)
{
    return const_cast<LocalCar*>(car);
}

CarSetup* Mutable(const CarSetup* s)
{
    return const_cast<CarSetup*>(s);
}

} // namespace

// ---- record <-> setup ----------------------------------------------------------

void CarGetSetupFromRecord(const LocalCar* car, CarSetup* out)
{
    // Notes, the asymmetrical flag and gear entries past the car's gear count are not written.
    // CarApplySetup relies on this when it fills the rest from the caller's setup before
    // comparing.
    LocalCar* c = Mutable(car);
    ForEachItem(c, out, [](const Item& item) { *item.field = *item.current; });
    // Gears are kept per gearing set, and the stagger per tyre-set type, so both are read from the
    // set and the type now chosen.
    const CarGearingSet& set = GearingSet(c, car->gearbox.setCurrent);
    for (int g = 0; g < GearCount(car); g++)
        out->gear[g] = set.gearCurrent[g];
    out->tyreSetType = car->tyres.typeCurrent;
    out->tyreSet = car->fittedSet;
    out->stagger = TyreType(c, car->tyres.typeCurrent).stagger.current;
    for (int w = 0; w < CAR_MAX_WHEELS; w++)
        out->pressure[w] = car->wheels[w].pressureSetting;
}

int CarValidateSetup(const LocalCar* car, const CarSetup* setup)
{
    LocalCar* c = Mutable(car);
    bool ok = true;
    ForEachItem(c, Mutable(setup), [&](const Item& item) {
        if (item.checked && !In(*item.field, item.lo, item.hi))
            ok = false;
    });
    // The plain items must have passed before the dependent ones are looked at, since the gearing
    // set found valid here decides which ratio list the gears are checked against.
    if (!ok)
        return 1;
    // Gears are checked against the set the setup asks for, not the one the car has now: index 6
    // may exist in one set and be past the end of another.
    const CarGearingSet& set = GearingSet(c, setup->gearingSet);
    for (int g = 0; g < GearCount(car); g++) {
        if (!In(setup->gear[g], 0, ListTop(set.ratioCount, CAR_MAX_GEAR_RATIOS)))
            return 1;
    }
    // The type is checked before it is used as a plain array index below. A car with no tyre types
    // refuses every setup, while one with no tyre sets still accepts set 0.
    if (TypeCount(car) == 0 || !In(setup->tyreSetType, 0, TypeCount(car) - 1) ||
        !In(setup->tyreSet, 0, ListTop(SetCount(car), VEH_TYRE_SETS)))
        return 1;
    const VehTyreSetType& type = car->tyres.types[setup->tyreSetType];
    if (!In(setup->stagger, 0, ListTop(type.stagger.count, VEH_STAGGERS)))
        return 1;
    // Whether a pressure index is valid depends on the tyre, which follows from type, wheel and
    // stagger together. A wheel without a tyre refuses the setup, and CarApplySetup counts on that
    // when it copies the tyres. Pressures of wheels beyond the car's axles are not looked at.
    for (int w = 0; w < 2 * Axles(car); w++) {
        const TyreParams* tyre = VehChosenTyre(&type, w, setup->stagger);
        if (!tyre || VehRangeInvalid(&tyre->pressure, setup->pressure[w]))
            return 1;
    }
    return 0;
}

// Nothing is checked here, so validate the setup first. Only indexes change: values worked out
// from them, such as spring rates, fuel and pose, stay until they are recomputed.
void CarApplySetupToRecord(LocalCar* car, const CarSetup* setup)
{
    ForEachItem(car, Mutable(setup), [](const Item& item) { *item.current = *item.field; });
    // Only the chosen gearing set takes the gears; the other sets keep their own, which come back
    // when they are chosen again. The stagger of each tyre-set type behaves likewise.
    CarGearingSet& set = GearingSet(car, setup->gearingSet);
    for (int g = 0; g < GearCount(car); g++)
        set.gearCurrent[g] = setup->gear[g];
    car->tyres.typeCurrent = setup->tyreSetType;
    TyreType(car, setup->tyreSetType).stagger.current = setup->stagger;
    car->fittedSet = setup->tyreSet;
    for (int w = 0; w < CAR_MAX_WHEELS; w++)
        car->wheels[w].pressureSetting = setup->pressure[w];
}

void CarDefaultSetup(const LocalCar* car, CarSetup* out)
{
    // Clearing first gives a definite value to what nothing below fills, such as the notes, gears
    // past the gear count and pressures of wheels the car lacks.
    std::memset(out, 0, sizeof(*out));
    LocalCar* c = Mutable(car);
    // Axles the car lacks keep the zeros.
    ForEachItem(c, out, [](const Item& item) {
        if (item.checked)
            *item.field = item.def;
    });
    out->gearingSet = car->gearbox.setDefault;
    const CarGearingSet& set = GearingSet(c, car->gearbox.setDefault);
    for (int g = 0; g < GearCount(car); g++)
        out->gear[g] = set.gearDefault[g];
    // Stagger and pressures are the defaults of the default type, so the tyre fields fit each
    // other. The type at present fitted plays no part.
    const VehTyreSetType& t = TyreType(c, car->tyres.typeDefault);
    out->tyreSetType = car->tyres.typeDefault;
    out->tyreSet = VehFirstTyreSet(
        &car->tyres, std::clamp(static_cast<int>(car->tyres.typeDefault), 0, static_cast<int>(VEH_TYRE_SET_TYPES) - 1));
    out->stagger = t.stagger.defaultChoice;
    for (int w = 0; w < 2 * Axles(car); w++) {
        const TyreParams* tyre = VehChosenTyre(&t, w, t.stagger.defaultChoice);
        // A wheel for which this type and stagger offer no tyre has no range to take a default
        // from and gets index 0.
        out->pressure[w] = tyre ? tyre->pressure.defaultPos : 0;
    }
    out->asymmetrical = car->asymmetrical;
}

int CarSetupDiffers(const LocalCar* car, const CarSetup* a, const CarSetup* b)
{
    // Everything before the notes but the gear entries beyond the gear count.
    CarSetup x = *a, y = *b;
    // Those gear entries mean nothing for this car, so they are zeroed in the two copies: with 5
    // gears, setups that differ from gear[5] onwards alone count as equal.
    for (int g = GearCount(car); g < CAR_SETUP_GEARS; g++)
        x.gear[g] = y.gear[g] = 0;
    // The comparison is bytewise up to the notes, so a field that should count as a difference has
    // to stand before them in CarSetup.
    return std::memcmp(&x, &y, offsetof(CarSetup, notes)) != 0 ? 1 : 0;
}

// ---- the file ------------------------------------------------------------------
//
//    0  uint32 magic 0x89abcdef    138  int32  brake bias, leverage, cylinder
//    4  uint16 version 272         150  int32  shock[6][5] (axle by axle,
//    6  char   car id [32]                     spring, bump, rebound, bump
//   38  int32  steering                        stop, preload)
//   42  int32  caster[6]           270  int32  rollbar[3]
//   66  int32  toe-in, spacers     282  int32  gearing set
//              (by axle)           286  int32  gear[G], G the car's gear count
//   90  int32  camber, ride height      then   final drive, six differential
//              (by side)                       ints, tyre-set type, tyre set,
//                                              stagger, pressure[6], fuel,
//                                              ballast long, lat, wing[2]
//                                 370+4G int32 notes length L, 0..499
//                                              L bytes of notes, no terminator
//                                              int32  asymmetrical

static void CarFileLayout(const char* id, int gearCount, CarSetup* s, VehSetupFileLayout* l)
{
    // The layout holds pointers into s and into id, so both must live until the read or write is
    // done. The order of the put calls is the file's field order; moving one changes the format.
    std::memset(l, 0, sizeof(*l));
    l->magic = CAR_SETUP_MAGIC;
    l->version = CAR_SETUP_VERSION;
    l->id = id;
    l->notes = s->notes;
    l->trailer = &s->asymmetrical;
    int n = 0;
    auto put = [&](int32_t* p) { l->fields[n++] = p; };
    put(&s->steering);
    // The format stores six sides and three axles whatever the car has. k runs axle by axle, so k
    // = 3 is axle 1, side 1.
    for (int k = 0; k < 6; k++)
        put(&s->caster[k / 2][k % 2]);
    for (int a = 0; a < 3; a++) {
        put(&s->toeIn[a]);
        put(&s->spacers[a]);
    }
    // Camber and ride height alternate side by side, unlike caster, which is stored as one run of
    // six.
    for (int k = 0; k < 6; k++) {
        put(&s->camber[k / 2][k % 2]);
        put(&s->rideHeight[k / 2][k % 2]);
    }
    for (int32_t* p : {&s->brakeBias, &s->brakeLeverage, &s->masterCylinder})
        put(p);
    for (int k = 0; k < 6; k++)
        for (int i = 0; i < CAR_SETUP_SHOCK_ITEMS; i++)
            put(&s->shock[k / 2][k % 2][i]);
    for (int a = 0; a < 3; a++)
        put(&s->rollbar[a]);
    put(&s->gearingSet);
    // Gears are the one part whose length depends on the car, so whatever follows shifts with the
    // count. There are 83 + G fields from byte 38 on: with 6 gears, 89 fields take 356 bytes and
    // the notes length stands at byte 394, that is 370 + 4 * 6.
    for (int g = 0; g < std::clamp(gearCount, 0, static_cast<int>(CAR_SETUP_GEARS)); g++)
        put(&s->gear[g]);
    for (int32_t* p : {&s->finalDrive, &s->mainRamp, &s->mainClutches, &s->frontRamp, &s->frontClutches, &s->rearRamp,
                       &s->rearClutches, &s->tyreSetType, &s->tyreSet, &s->stagger})
        put(p);
    for (int w = 0; w < 6; w++)
        put(&s->pressure[w]);
    for (int32_t* p : {&s->fuel, &s->ballastLong, &s->ballastLat, &s->wingAngle[0], &s->wingAngle[1]})
        put(p);
    l->count = n;
}

// This form needs no car in the world, just its id and gear count. It does not check the indexes
// against what a car offers; CarValidateSetup does that.
int CarReadSetupFileFor(const char* carId, int gearCount, CarSetup* out, const char* path)
{
    if (!carId || !out)
        return 1;
    // Read into a copy: a refused file leaves out as it was.
    CarSetup copy = *out;
    VehSetupFileLayout layout;
    CarFileLayout(carId, gearCount, &copy, &layout);
    if (VehSetupFileRead(&layout, path) != 0)
        return 1;
    *out = copy;
    return 0;
}

// Supplies the id and gear count from the car's record; a null out is refused by the call it
// makes.
int CarReadSetupFile(int id, CarSetup* out, const char* path)
{
    const LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car)
        return 1;
    return CarReadSetupFileFor(car->id, GearCount(car), out, path);
}

// ---- the operations --------------------------------------------------------------

int CarLoadSetup(int id, CarSetup* out, const char* path)
{
    if (!out)
        return 1;
    // An unknown car thus leaves the setup zeroed, and gears the file does not hold read as 0
    // instead of the caller's old values.
    std::memset(out, 0, sizeof(*out));
    const LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car)
        return 1;
    // Success needs a file that can be read and indexes this car offers. If either fails, the
    // result is 1 but out still holds a usable set of defaults, so callers must not take 1 to mean
    // that out is empty.
    if (CarReadSetupFile(id, out, path) == 0 && CarValidateSetup(car, out) == 0)
        return 0;
    CarDefaultSetup(car, out);
    return 1;
}

int CarSaveSetup(int id, const CarSetup* setup, const char* path)
{
    const LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car || !setup)
        return 1;
    // The layout wants writable pointers, so it is built on a copy and the caller's setup stays
    // untouched. The setup is written as given, without validation.
    CarSetup copy = *setup;
    VehSetupFileLayout layout;
    CarFileLayout(car->id, GearCount(car), &copy, &layout);
    return VehSetupFileWrite(&layout, path);
}

// An empty list gives no damping at all. Otherwise the current index is held to the entries
// present: with 4 choices, an index of 9 takes choice 3.
CarDamperChoice CarShockDamper(const CarShock* shock, int rebound)
{
    const CarDamperChoice* list = rebound ? shock->rebound : shock->bump;
    const int count = std::min(static_cast<int>(rebound ? shock->reboundCount : shock->bumpCount),
                               static_cast<int>(CAR_MAX_DAMPER_CHOICES));
    if (count <= 0)
        return CarDamperChoice{0.0f, 0.0f};
    return list[std::clamp(static_cast<int>(rebound ? shock->reboundCurrent : shock->bumpCurrent), 0, count - 1)];
}

// Stores the indexes for later use and leaves fuel, tyres, running values and pose as they are;
// CarApplySetup carries a setup through to those as well.
int CarSetSetup(int id, const CarSetup* setup)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car || !setup || CarValidateSetup(car, setup) != 0)
        return 1;
    CarApplySetupToRecord(car, setup);
    return 0;
}

namespace {

// The shock's values from its indexes; its running length state and the
// effective rest length of the last reset stay.
void ShockValues(CarShock* sh)
{
    sh->k = VehRangeValue(&sh->spring, sh->springCurrent);
    const CarDamperChoice bump = CarShockDamper(sh, 0);
    const CarDamperChoice rebound = CarShockDamper(sh, 1);
    sh->bumpSlow = bump.slow;
    sh->bumpFast = bump.fast;
    sh->reboundSlow = rebound.slow;
    sh->reboundFast = rebound.fast;
    sh->bumpStopPos = VehRangeValue(&sh->bumpStop, sh->bumpStopCurrent);
    sh->preloadValue = VehRangeValue(&sh->preload, sh->preloadCurrent);
}

// An index past the steps (a peer's or a screen's setup, unchecked) takes
// the last step, as a range takes its maximum.
float StepValue(int index, int steps)
{
    // Turns a step index into the 0..1 fraction the linkage solve expects: 2 of 8 steps gives
    // 0.25, 12 of 8 gives 1. Without steps the fraction is 0, which also avoids a division by
    // zero.
    return steps > 0 ? static_cast<float>(std::clamp(index, 0, steps)) / static_cast<float>(steps) : 0.0f;
}

void SideValues(LocalCar* car, int a, int i)
{
    CarAxle& axle = car->axles[a];
    CarAxleSide& sd = axle.sides[i];
    // With one central shock, both sides take their travel from shock 0.
    const CarShock& sh = axle.shocks[axle.monoShock ? 0 : i];
    // This must come before the travel below, which uses the ride height value it writes.
    CarSideSetupValues(car, a, i, nullptr);
    const float x = sh.effectiveRest;
    float r = 1.0f;
    // The curve is read at the shock's length as a fraction of its rest length. A rest length of 0
    // skips the lookup and leaves the ratio at 1.
    if (sh.restLength != 0.0f)
        VehCurveEval(&sd.ratioGen, x / sh.restLength, &r);
    // A ratio the travel cannot be divided by counts as 1, as at reset.
    if (!(std::isfinite(r) && r > 0.0f))
        r = 1.0f;
    // Dividing by the ratio turns shock length into travel. With x = 0.2 and r = 0.8, a compress
    // side with ride height 0.05 gets 0.25 + 0.05 = 0.30; a side without it and with preload 0.04
    // gets 0.24 / 0.8 = 0.30.
    sd.travel = sd.rideHeight.compress ? x / r + sd.rideHeightValue : (sh.preloadValue + x) / r;
}

} // namespace

// Works out one side's values from the given setup, or from the record's own indexes when from is
// null. Either way the values land in the record's side, while its indexes stay as they were.
void CarSideSetupValues(LocalCar* car, int a, int i, const CarSetup* from)
{
    CarAxle& axle = car->axles[a];
    CarAxleSide& sd = axle.sides[i];
    const CarAxleData& d = car->geometry.axles[a];
    const int ride = from ? from->rideHeight[a][i] : sd.rideHeight.current;
    const int toe = from ? from->toeIn[a] : axle.toeInCurrent;
    const int spacer = from ? from->spacers[a] : axle.spacerCurrent;
    const int camber = from ? from->camber[a][i] : sd.camberCurrent;
    const int caster = from ? from->caster[a][i] : sd.casterCurrent;
    sd.rideHeightValue = VehRangeValue(&sd.rideHeight.range, ride);
    sd.toeValue = VehRangeValue(&axle.toeIn, toe);
    // spacerSide is 0 for both sides, else the side's number plus one: with 2, side 1 gets the
    // spacer and side 0 gets 0.
    const bool spaced = axle.spacerSide == 0 || axle.spacerSide == i + 1;
    sd.spacerValue = spaced ? VehRangeValue(&axle.spacers, spacer) : 0.0f;
    sd.camberValue =
        StepSides(d, i, true) ? StepValue(camber, d.sides[i].camberSteps) : VehRangeValue(&sd.camber, camber);
    sd.casterValue =
        StepSides(d, i, false) ? StepValue(caster, d.sides[i].casterSteps) : VehRangeValue(&sd.caster, caster);
}

int CarApplySetup(int id, const CarSetup* setup)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car || !setup)
        return 1;
    CarSetup current;
    // Starting from the caller's setup makes the fields the record cannot supply equal on both
    // sides, so that only what the car really holds can count as a difference.
    std::memcpy(&current, setup, sizeof(current));
    CarGetSetupFromRecord(car, &current);
    // An unchanged setup returns before anything is touched. This matters because the steps below
    // refill the tank and put the tyres back to their cold pressures, whichever item it was that
    // changed.
    if (CarSetupDiffers(car, &current, setup) == 0)
        return 0;
    // Validation comes before the first write, so a refused setup leaves the car as it was.
    if (CarValidateSetup(car, setup) != 0)
        return 1;
    CarApplySetupToRecord(car, setup);
    car->fuelTank.fuel = VehRangeValue(&car->fuelTank.capacity, car->fuelTank.capacityCurrent);
    const VehTyreSetType& type = TyreType(car, setup->tyreSetType);
    for (int w = 0; w < 2 * Axles(car); w++) {
        CarWheel& wheel = car->wheels[w];
        // Validated: every wheel's tyre exists.
        wheel.tyre = *VehChosenTyre(&type, w, setup->stagger);
        // The pressure index was stored by CarApplySetupToRecord above and is read against the
        // range of the tyre just fitted, so the tyre has to be copied first.
        wheel.coldPressure = wheel.pressure = VehRangeValue(&wheel.tyre.pressure, wheel.pressureSetting);
    }
    for (int a = 0; a < Axles(car); a++) {
        CarAxle& axle = car->axles[a];
        // Shocks go before sides, because SideValues reads the new preload. With a central shock,
        // the second entry is not evaluated.
        for (int n = 0; n < (axle.monoShock ? 1 : 2); n++)
            ShockValues(&axle.shocks[n]);
        for (int i = 0; i < 2; i++)
            SideValues(car, a, i);
    }
    // Poses are solved once the values of both sides of the axles are in place, and the joints are
    // placed last, when no axle still has its old pose.
    for (int a = 0; a < Axles(car); a++)
        CarAxlePose(car, a);
    CarPlaceJoints(car);
    return 0;
}

int CarGetSetup(int id, CarSetup* out)
{
    const LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car || !out)
        return 1;
    // Fields the record does not hold, such as the notes, keep whatever the caller had in them.
    CarGetSetupFromRecord(car, out);
    return 0;
}

// ---- tyre sets -------------------------------------------------------------------

int CarGetTyreState(int id, CarTyreStateReport* out, int set)
{
    const LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car || !out || set < 0 || set > SetCount(car))
        return 1;
    // Set 0 stands for the fitted set and n for slot n - 1, so 3 reads slot 2. The slot is checked
    // again below because the fitted index comes from the record, and with no sets there is
    // nothing to report.
    const int s = set == 0 ? car->fittedSet : set - 1;
    if (!In(s, 0, SetCount(car) - 1))
        return 1;
    const VehTyreSetSlot& slot = car->sets.slots[s];
    const VehTyreSetType& type = SlotType(car, s);
    const CarEngineState& e = car->drive.engine;
    out->engineTemperature = static_cast<float>(e.temperature);
    out->waterTemperature = static_cast<float>(e.waterTemperature);
    out->thermostat = e.thermostat;
    out->fuel = static_cast<float>(car->fuelTank.fuel);
    for (int w = 0; w < 4; w++) {
        // The type maps a wheel to its record in the set, and the clamp keeps that index inside
        // the slot's records. The index is reported too, so a caller can tell which record a
        // wheel's figures came from.
        const int r = std::clamp(VehTyreRecordIndex(&type, w), 0, VEH_TYRE_RECORDS - 1);
        out->tyreRecord[w] = r;
        for (int i = 0; i < 3; i++) {
            out->temperature[w][i] = static_cast<float>(slot.records[r].temperature[i]);
            out->wear[w][i] = static_cast<float>(slot.records[r].wear[i]);
        }
        // Inner temperature and pressure come from the wheels on the car, even when another set
        // was asked for; surface temperature and wear come from the slot.
        out->innerTemperature[w] = static_cast<float>(car->wheels[w].core);
        out->pressure[w] = car->wheels[w].pressure;
    }
    out->brakeBias = car->brakes.biasValue;
    out->pitLimiter = e.pitLimiterOn;
    out->fittedSet = car->fittedSet;
    out->offTrack = static_cast<float>(car->offTrack);
    return 0;
}

int CarResetTyreSet(int id, int set)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    // A locked car refuses the call even for set 0, which otherwise succeeds and changes nothing.
    // Sets from 1 up name slot set - 1, as in CarGetTyreState.
    if (!car || car->tyreSetLocked || set < 0 || set > SetCount(car))
        return 1;
    if (set == 0)
        return 0;
    return VehTyreSetReset(&car->sets.slots[set - 1], &SlotType(car, set - 1), 4);
}

int CarSetTyreState(int id, int set, const float* wear)
{
    LocalCar* car = PhyWorldFindCarLocal(id);
    if (!car || set < 0 || set > SetCount(car))
        return 1;
    if (set == 0)
        return 0;
    // The wear array is required only once a real slot is named; set 0 has already returned 0
    // without looking at it.
    if (!wear)
        return 1;
    return VehTyreSetWear(&car->sets.slots[set - 1], &SlotType(car, set - 1), 4, wear);
}
