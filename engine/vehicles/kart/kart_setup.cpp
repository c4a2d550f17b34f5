// Setups of a local kart. Most items are one index into a range or a list;
// a table ties each setup field to the record's current and default index
// and to the highest index the kart offers. Gears, the tyre-set type, the
// set, the stagger choice and the pressures depend on each other and are
// handled beside the table.
#include "engine/vehicles/kart/kart_setup.h"

#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_power.h"
#include "engine/vehicles/kart/kart_wheel.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/veh_setup_file.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

namespace {

// Highest index of a list of count entries held in capacity: an empty list
// still has the index 0.
int ListTop(int count, int capacity)
{
    // 5 entries in a capacity of 3 give 2, while 0 or a negative count gives 0. An empty list
    // therefore accepts index 0, and code that reads an entry must allow for that.
    return std::max(0, std::min(count, capacity) - 1);
}

int RangeTop(const SettingRange& r)
{
    // A range's last position is its count, not one less: a count of 10 allows 0 to 10, eleven
    // positions. A negative count leaves only 0.
    return std::max(0, r.count);
}

// One row ties a setup item to the kart through four functions: where it lies in the setup, where
// the kart keeps its current index, the highest index allowed and the default. Reading,
// validating, applying and defaulting all walk the same rows, so they cannot disagree about an
// item.
struct SetupItem {
    int32_t* (*field)(KartSetup*);
    int32_t* (*current)(LocalKart*);
    int (*top)(const LocalKart*);
    int (*defaultOf)(const LocalKart*);
};

// Each macro makes a lambda without captures, which converts to a plain function pointer. The
// parameter names s and k matter, because the expressions passed in are written in terms of them.
#define SI_FIELD(expr) [](KartSetup* s) -> int32_t* { return &s->expr; }
#define SI_CUR(expr) [](LocalKart* k) -> int32_t* { return &k->expr; }
#define SI_INT(expr) [](const LocalKart* k) -> int { return (expr); }
#define SI_CONST(value) [](const LocalKart*) -> int { return (value); }
// For a range the top is RangeTop and the default is the range's defaultPos; the current position
// lies outside the range, so it is named separately.
#define SI_RANGE(setupField, range, currentField)                                                                      \
    {                                                                                                                  \
        SI_FIELD(setupField), SI_CUR(currentField), SI_INT(RangeTop(k->range)), SI_INT(k->range.defaultPos)            \
    }
// A list carries its own current and default index, so naming the list and its capacity is enough.
#define SI_LIST(setupField, list, capacity)                                                                            \
    {                                                                                                                  \
        SI_FIELD(setupField), SI_CUR(list.current), SI_INT(ListTop(k->list.count, capacity)),                          \
            SI_INT(k->list.defaultIndex)                                                                               \
    }
// A switch has just the positions 0 and 1, hence the constant top.
#define SI_SWITCH(i)                                                                                                   \
    {                                                                                                                  \
        SI_FIELD(switches[i]), SI_CUR(chassis.switches[i].current), SI_CONST(1),                                       \
            SI_INT(k->chassis.switches[i].defaultIndex)                                                                \
    }

// An item left out of this table is neither checked, copied nor defaulted by the loops below. The
// file has an order of its own in KartFileLayout, so rows may move here without touching saved
// setups.
const SetupItem kItems[] = {
    SI_RANGE(fuel, fuelTank.capacity, fuelTank.current),
    SI_RANGE(brakeBias, brakes.bias, brakes.biasCurrent),
    {SI_FIELD(brakeLeverage), SI_CUR(brakes.leverageCurrent), SI_INT(ListTop(k->brakes.leverageCount, KART_LEVERAGES)),
     SI_INT(k->brakes.leverageDefault)},
    SI_LIST(steeringRatio, steerRatio, KART_STEER_CHOICES),
    SI_LIST(ackermann, ackermann, KART_STEER_CHOICES),
    SI_RANGE(caster[0], spindles[0].casterRange, spindles[0].casterCurrent),
    SI_RANGE(caster[1], spindles[1].casterRange, spindles[1].casterCurrent),
    SI_RANGE(toeIn, toeIn, toeInCurrent),
    SI_RANGE(camber[0], spindles[0].camberRange, spindles[0].camberCurrent),
    SI_RANGE(camber[1], spindles[1].camberRange, spindles[1].camberCurrent),
    SI_RANGE(rideHeight[0], rideHeights[0], rideHeightCurrent[0]),
    SI_RANGE(rideHeight[1], rideHeights[1], rideHeightCurrent[1]),
    SI_RANGE(spacers[0], spacers[0], spacerCurrent[0]),
    SI_RANGE(spacers[1], spacers[1], spacerCurrent[1]),
    SI_LIST(frontSprocket, driveline.front, KART_SPROCKETS),
    SI_LIST(rearSprocket, driveline.rear, KART_SPROCKETS),
    SI_LIST(frontHubs, chassis.hubs[0], KART_BAR_ENTRIES),
    SI_LIST(rearHubs, chassis.hubs[1], KART_BAR_ENTRIES),
    {SI_FIELD(rearAxle), SI_CUR(rearAxle.typeCurrent), SI_INT(ListTop(k->rearAxle.typeCount, KART_AXLE_TYPES)),
     SI_INT(k->rearAxle.typeDefault)},
    SI_LIST(bars[0], chassis.bars[0], KART_BAR_ENTRIES),
    SI_LIST(bars[1], chassis.bars[1], KART_BAR_ENTRIES),
    SI_LIST(bars[2], chassis.bars[2], KART_BAR_ENTRIES),
    SI_SWITCH(0),
    SI_SWITCH(1),
    SI_SWITCH(2),
    SI_SWITCH(3),
    SI_SWITCH(4),
    SI_RANGE(seatHorizontal, chassis.seatHorizontal, chassis.seatHorizontalCurrent),
    SI_RANGE(seatVertical, chassis.seatVertical, chassis.seatVerticalCurrent),
    // The stays offer no list: any count of stays from none up.
    {SI_FIELD(seatStays), SI_CUR(chassis.seatStaysCurrent), SI_CONST(INT32_MAX), SI_INT(k->chassis.seatStaysDefault)},
    SI_RANGE(idle, engine.idle, engine.idleCurrent),
    SI_RANGE(carburettor, engine.carburettor, engine.carburettorCurrent),
    SI_RANGE(radiator, engine.radiator, engine.radiatorCurrent),
    SI_RANGE(wingAngle, wing.angle, wing.angleCurrent),
};

#undef SI_FIELD
#undef SI_CUR
#undef SI_INT
#undef SI_CONST
#undef SI_RANGE
#undef SI_LIST
#undef SI_SWITCH

int TypeCount(const LocalKart* kart)
{
    // Clamped to the array, so the result can serve as a loop limit or an index bound whatever the
    // record holds.
    return std::clamp(kart->tyres.typeCount, 0, static_cast<int>(VEH_TYRE_SET_TYPES));
}

int SetCount(const LocalKart* kart)
{
    return std::clamp(kart->sets.count, 0, static_cast<int>(VEH_TYRE_SETS));
}

bool In(int index, int top)
{
    // Inclusive at both ends. A top of -1, as from a count of 0 less one, refuses every index.
    return index >= 0 && index <= top;
}

const TyreParams* ChosenTyre(const VehTyreSetType& type, int wheel, int stagger)
{
    // Can give null, so callers test the result unless KartValidateSetup has already passed the
    // same setup.
    return VehChosenTyre(&type, wheel, stagger);
}

const VehTyreSetType& SetType(const LocalKart* kart, int set)
{
    // The slot's type index is clamped, so a slot naming no real type still yields an entry inside
    // the array.
    return kart->tyres.types[std::clamp(kart->sets.slots[set].typeIndex, 0, VEH_TYRE_SET_TYPES - 1)];
}

} // namespace

// ---- record <-> setup ----------------------------------------------------------

void KartGetSetupFromRecord(const LocalKart* kart, KartSetup* out)
{
    // The table's accessors take non-const pointers because applying a setup writes through them.
    // Here they are only read through, so the kart is not changed.
    auto* k = const_cast<LocalKart*>(kart);
    for (const SetupItem& item : kItems)
        *item.field(out) = *item.current(k);
    // Gears beyond the kart's gear count are left in out as the caller had them.
    for (int g = 0; g < KartGearCount(kart); g++)
        out->gear[g] = kart->gearbox.gearCurrent[g];
    // The clamp protects only the array read; the setup gets typeCurrent itself, even when it lies
    // outside the array.
    const int type = std::clamp(kart->tyres.typeCurrent, 0, VEH_TYRE_SET_TYPES - 1);
    out->tyreSetType = kart->tyres.typeCurrent;
    out->tyreSet = kart->fittedSet;
    out->staggerTyre = kart->tyres.types[type].stagger.current;
    for (int w = 0; w < KART_WHEELS; w++)
        out->pressure[w] = kart->wheels[w].pressureSetting;
}

int KartValidateSetup(const LocalKart* kart, const KartSetup* setup)
{
    auto* k = const_cast<LocalKart*>(kart);
    auto* s = const_cast<KartSetup*>(setup);
    // Nothing is written anywhere in this check, so a refusal at any point leaves both kart and
    // setup untouched.
    for (const SetupItem& item : kItems) {
        if (!In(*item.field(s), item.top(k)))
            return 1;
    }
    // Every gear picks from the one list of ratios, so a single top serves them all.
    const int ratioTop = ListTop(kart->gearbox.ratioCount, KART_GEAR_RATIOS);
    for (int g = 0; g < KartGearCount(kart); g++) {
        if (!In(setup->gear[g], ratioTop))
            return 1;
    }
    // The type is proved valid before it indexes the array below: with 3 types, 0 to 2 pass, and a
    // kart without types takes no setup at all. An empty list of sets still accepts set 0.
    if (TypeCount(kart) == 0 || !In(setup->tyreSetType, TypeCount(kart) - 1) ||
        !In(setup->tyreSet, ListTop(SetCount(kart), VEH_TYRE_SETS)))
        return 1;
    const VehTyreSetType& type = kart->tyres.types[setup->tyreSetType];
    if (!In(setup->staggerTyre, ListTop(type.stagger.count, VEH_STAGGERS)))
        return 1;
    // The pressure range belongs to the tyre, which depends on type, wheel and stagger, so it can
    // only be checked once those are. A combination that leaves a wheel without a tyre is refused;
    // KartApplySetup relies on this when it dereferences the tyre.
    for (int w = 0; w < KART_WHEELS; w++) {
        const TyreParams* tyre = ChosenTyre(type, w, setup->staggerTyre);
        if (!tyre || VehRangeInvalid(&tyre->pressure, setup->pressure[w]))
            return 1;
    }
    return 0;
}

void KartApplySetupToRecord(LocalKart* kart, const KartSetup* setup)
{
    auto* s = const_cast<KartSetup*>(setup);
    // Nothing is checked on the way in, so callers run KartValidateSetup first. Only indices are
    // stored; fuel, angles and tyres in use keep their values until something converts them.
    for (const SetupItem& item : kItems)
        *item.current(kart) = *item.field(s);
    for (int g = 0; g < KartGearCount(kart); g++)
        kart->gearbox.gearCurrent[g] = setup->gear[g];
    kart->tyres.typeCurrent = setup->tyreSetType;
    // The stagger choice is kept inside its type, so each type remembers its own.
    kart->tyres.types[std::clamp(setup->tyreSetType, 0, VEH_TYRE_SET_TYPES - 1)].stagger.current = setup->staggerTyre;
    kart->fittedSet = setup->tyreSet;
    for (int w = 0; w < KART_WHEELS; w++)
        kart->wheels[w].pressureSetting = setup->pressure[w];
}

void KartDefaultSetup(const LocalKart* kart, KartSetup* out)
{
    // Clears what the loops below do not set, such as the notes, the reserved field and gears
    // beyond the kart's count.
    std::memset(out, 0, sizeof(*out));
    auto* k = const_cast<LocalKart*>(kart);
    for (const SetupItem& item : kItems)
        *item.field(out) = item.defaultOf(k);
    for (int g = 0; g < KartGearCount(kart); g++)
        out->gear[g] = kart->gearbox.gearDefault[g];
    const int type = std::clamp(kart->tyres.typeDefault, 0, VEH_TYRE_SET_TYPES - 1);
    const VehTyreSetType& t = kart->tyres.types[type];
    out->tyreSetType = kart->tyres.typeDefault;
    // The default set is looked up from the default type, so the two match when the kart has a set
    // of that type.
    out->tyreSet = VehFirstTyreSet(&kart->tyres, type);
    out->staggerTyre = t.stagger.defaultChoice;
    for (int w = 0; w < KART_WHEELS; w++) {
        // Without a tyre for this wheel there is no range to take a default from, and the pressure
        // index stays 0.
        const TyreParams* tyre = ChosenTyre(t, w, t.stagger.defaultChoice);
        out->pressure[w] = tyre ? tyre->pressure.defaultPos : 0;
    }
}

// ---- the file ------------------------------------------------------------------
//
//    0  int32  magic "Lq|l"         82  int32  brake bias, brake leverage
//    4  int16  version 276          90  int32  gear[G], G the kart's gear count
//    6  char   kart id [32]        +0   int32  front, rear sprocket, tyre-set
//   38  int32  steering ratio,              type, tyre set, stagger tyre,
//              ackermann, caster[2],        pressure[4], fuel, front hubs, rear
//              toe-in, camber[2],           hubs, rear axle, bars[3],
//              ride height[2],              switches[5], seat horizontal,
//              spacers[2]                   vertical, stays, idle,
//                                           carburettor, radiator, wing angle
//                                  +116 int32  notes length L, 0..499
//                                       L bytes of notes, no terminator
//                                       int32  reserved

static void KartFileLayout(const char* id, int gearCount, KartSetup* s, VehSetupFileLayout* l)
{
    // The layout holds pointers into s and to id, not copies, so both must outlive it. Reading and
    // writing share this one function, which keeps the two in step.
    std::memset(l, 0, sizeof(*l));
    l->magic = KART_SETUP_MAGIC;
    l->version = KART_SETUP_VERSION;
    l->id = id;
    l->notes = s->notes;
    l->trailer = &s->reserved;
    int n = 0;
    // The order of these arrays is the order in the file; moving an entry makes existing files
    // load into the wrong fields.
    int32_t* head[] = {&s->steeringRatio, &s->ackermann, &s->caster[0],     &s->caster[1],     &s->toeIn,
                       &s->camber[0],     &s->camber[1], &s->rideHeight[0], &s->rideHeight[1], &s->spacers[0],
                       &s->spacers[1],    &s->brakeBias, &s->brakeLeverage};
    for (int32_t* p : head)
        l->fields[n++] = p;
    // The gears sit in the middle, so everything after them shifts with the gear count, and a file
    // has to be read with the count it was written with. Head and tail hold 13 and 28 fields: a
    // kart with 6 gears gives 13 + 6 + 28 = 47.
    for (int g = 0; g < std::clamp(gearCount, 0, static_cast<int>(KART_SETUP_GEARS)); g++)
        l->fields[n++] = &s->gear[g];
    int32_t* tail[] = {&s->frontSprocket, &s->rearSprocket,   &s->tyreSetType,  &s->tyreSet,     &s->staggerTyre,
                       &s->pressure[0],   &s->pressure[1],    &s->pressure[2],  &s->pressure[3], &s->fuel,
                       &s->frontHubs,     &s->rearHubs,       &s->rearAxle,     &s->bars[0],     &s->bars[1],
                       &s->bars[2],       &s->switches[0],    &s->switches[1],  &s->switches[2], &s->switches[3],
                       &s->switches[4],   &s->seatHorizontal, &s->seatVertical, &s->seatStays,   &s->idle,
                       &s->carburettor,   &s->radiator,       &s->wingAngle};
    for (int32_t* p : tail)
        l->fields[n++] = p;
    l->count = n;
}

int KartReadSetupFile(const char* id, int gearCount, KartSetup* out, const char* path)
{
    if (!id || !out)
        return 1;
    // Read into a copy: a refused file leaves out as it was.
    KartSetup copy = *out;
    VehSetupFileLayout layout;
    KartFileLayout(id, gearCount, &copy, &layout);
    if (VehSetupFileRead(&layout, path) != 0)
        return 1;
    *out = copy;
    return 0;
}

// ---- the operations --------------------------------------------------------------

int KartLoadSetup(int id, KartSetup* out, const char* path)
{
    if (!out)
        return 1;
    // Cleared before the kart is looked up, so an unknown id leaves zeros and not the caller's old
    // setup.
    std::memset(out, 0, sizeof(*out));
    const LocalKart* kart = PhyWorldFindKartLocal(id);
    if (!kart)
        return 1;
    // The file may be well formed and still name choices this kart lacks, so it is validated after
    // reading.
    if (KartReadSetupFile(kart->id, KartGearCount(kart), out, path) == 0 && KartValidateSetup(kart, out) == 0)
        return 0;
    // After a failed read or check the caller still gets a setup to work with, the kart's default,
    // together with the result 1.
    KartDefaultSetup(kart, out);
    return 1;
}

int KartSaveSetup(int id, const KartSetup* setup, const char* path)
{
    const LocalKart* kart = PhyWorldFindKartLocal(id);
    if (!kart || !setup)
        return 1;
    // The layout needs writable pointers, so it is built on a copy and the caller's setup stays
    // const. The setup is written as given, without validation; KartLoadSetup does that on the way
    // back.
    KartSetup copy = *setup;
    VehSetupFileLayout layout;
    KartFileLayout(kart->id, KartGearCount(kart), &copy, &layout);
    return VehSetupFileWrite(&layout, path);
}

int KartSetSetup(int id, const KartSetup* setup)
{
    LocalKart* kart = PhyWorldFindKartLocal(id);
    if (!kart || !setup || KartValidateSetup(kart, setup) != 0)
        return 1;
    // This stores the setup's own set first; the search below replaces it only when that set is of
    // another type.
    KartApplySetupToRecord(kart, setup);
    if (kart->sets.slots[kart->fittedSet].typeIndex == setup->tyreSetType)
        return 0;
    // The least-worn set of the setup's type; the first on a tie.
    float best = FLT_MAX;
    // Wear is summed over four records of three values each. Sums of 1.2, 0.6 and 0.6 pick the
    // second set, since only a strictly smaller sum replaces the best. If no set has the type,
    // fittedSet keeps the setup's choice.
    for (int s = 0; s < SetCount(kart); s++) {
        const VehTyreSetSlot& slot = kart->sets.slots[s];
        if (slot.typeIndex != setup->tyreSetType)
            continue;
        double sum = 0.0;
        for (int r = 0; r < 4; r++)
            sum += slot.records[r].wear[0] + slot.records[r].wear[1] + slot.records[r].wear[2];
        if (static_cast<float>(sum) < best) {
            best = static_cast<float>(sum);
            kart->fittedSet = s;
        }
    }
    return 0;
}

int KartApplySetup(int id, const KartSetup* setup)
{
    LocalKart* kart = PhyWorldFindKartLocal(id);
    if (!kart || !setup || KartValidateSetup(kart, setup) != 0)
        return 1;
    KartApplySetupToRecord(kart, setup);
    // Here the stored indices become live values: fuel, tyres, pressures and angles. KartSetSetup
    // stops at the record, and this call in turn leaves the set as the setup names it.
    kart->engineState.fuel = VehRangeValue(&kart->fuelTank.capacity, kart->fuelTank.current);
    const VehTyreSetType& type = kart->tyres.types[setup->tyreSetType];
    for (int w = 0; w < KART_WHEELS; w++) {
        KartWheel& wheel = kart->wheels[w];
        // Validated: every wheel's tyre exists.
        wheel.tyre = *ChosenTyre(type, w, setup->staggerTyre);
        // The range comes from the tyre just fitted, so the tyre is copied first. Cold and current
        // pressure start equal.
        wheel.coldPressure = wheel.pressure = VehRangeValue(&wheel.tyre.pressure, wheel.pressureSetting);
    }
    for (KartSpindle& s : kart->spindles) {
        s.camber = VehRangeValue(&s.camberRange, s.camberCurrent);
        s.caster = VehRangeValue(&s.casterRange, s.casterCurrent);
    }
    // Toe is one setting for both spindles, while camber and caster are set for each.
    kart->spindles[0].toe = kart->spindles[1].toe = VehRangeValue(&kart->toeIn, kart->toeInCurrent);
    return 0;
}

int KartGetSetup(int id, KartSetup* out)
{
    const LocalKart* kart = PhyWorldFindKartLocal(id);
    if (!kart || !out)
        return 1;
    KartGetSetupFromRecord(kart, out);
    return 0;
}

// ---- tyre sets -------------------------------------------------------------------

int KartGetTyreState(int id, KartTyreState* out, int set)
{
    const LocalKart* kart = PhyWorldFindKartLocal(id);
    // Set 0 means the fitted set, and 1 up to the count means slots 0 up to the count less one.
    // With 4 sets, 4 is therefore valid and reads slot 3.
    if (!kart || !out || set < 0 || set > SetCount(kart))
        return 1;
    const int s = set == 0 ? kart->fittedSet : set - 1;
    // Catches a fitted index outside the list too; a kart with no sets has a top of -1 and always
    // ends here.
    if (!In(s, SetCount(kart) - 1))
        return 1;
    const VehTyreSetSlot& slot = kart->sets.slots[s];
    const VehTyreSetType& type = SetType(kart, s);
    out->energy = static_cast<float>(kart->engine.electric ? kart->engineState.battery : kart->engineState.fuel);
    for (int w = 0; w < KART_WHEELS; w++) {
        // tyreRecord gives the record index for wheel w, while temperature and wear below are
        // copied by record number, so a reader goes through tyreRecord to find a wheel's values.
        out->tyreRecord[w] = VehTyreRecordIndex(&type, w);
        for (int i = 0; i < 3; i++) {
            out->temperature[w][i] = static_cast<float>(slot.records[w].temperature[i]);
            out->wear[w][i] = static_cast<float>(slot.records[w].wear[i]);
        }
        // Core temperature and pressure come from the wheels on the kart, even when another set
        // was asked for.
        out->coreTemperature[w] = static_cast<float>(kart->wheels[w].core);
        out->pressure[w] = kart->wheels[w].pressure;
    }
    out->brakeBias = kart->rearAxleState.brakeBias;
    out->radiator = kart->engineState.radiatorBlind;
    out->fittedSet = kart->fittedSet;
    const int ratio = std::clamp(kart->steerRatio.current, 0, KART_STEER_CHOICES - 1);
    // The lock is twice the entry's third value: 30 gives 60. The index is clamped above because
    // the record's current choice is not checked here.
    out->steeringLock = 2.0f * kart->steerRatio.entries[ratio].third;
    return 0;
}

int KartResetTyreSet(int id, int set)
{
    LocalKart* kart = PhyWorldFindKartLocal(id);
    // A locked tyre state refuses every reset, including set 0, which would otherwise succeed
    // without doing anything.
    if (!kart || kart->tyreStateLock || set < 0 || set > SetCount(kart))
        return 1;
    if (set == 0)
        return 0;
    // Sets are numbered from 1 here, so set 1 is slot 0; the type is taken from that same slot.
    return VehTyreSetReset(&kart->sets.slots[set - 1], &SetType(kart, set - 1), KART_WHEELS);
}

int KartSetTyreState(int id, int set, const float* wear)
{
    LocalKart* kart = PhyWorldFindKartLocal(id);
    if (!kart || set < 0 || set > SetCount(kart))
        return 1;
    if (set == 0)
        return 0;
    // Tested after set 0 has returned, so a null wear is accepted there and refused only when a
    // slot would be written.
    if (!wear)
        return 1;
    return VehTyreSetWear(&kart->sets.slots[set - 1], &SetType(kart, set - 1), KART_WHEELS, wear);
}
