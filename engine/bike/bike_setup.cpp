// Setups of a local bike. Most items are one index each into a range, a list
// or a level; they are handled through one table that ties the setup's field
// to the record's current and default position and to the highest index the
// bike offers. Gears, compounds, tyre sets and pressures depend on other
// fields and are handled beside the table.
#include "engine/bike/bike_setup.h"

#include "engine/bike/bike_data.h"
#include "engine/core/str.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/vehicles/veh_setup_file.h"

#include <algorithm>
#include <cstring>

// Highest index of a list of count entries in a record of capacity: an empty
// list still has the index 0.
static int ListTop(int count, int capacity)
{
    // The cap keeps the index inside the record's array even when count is larger: 12 entries in a
    // record of 8 give 7. A count of 0 gives -1, which is raised to 0.
    return std::max(0, std::min(count, capacity) - 1);
}

// Highest position of a range. Its count is a number of steps, not of entries, so the top is count
// itself and not count - 1: a range of 10 steps has the positions 0 to 10.
static int RangeTop(const SettingRange& r)
{
    return std::max(0, r.count);
}

// One row of the table. The member pointer picks the setup's field and the three functions reach
// the matching values of whichever bike they are given. current returns an address rather than a
// value, so the same row serves to read the record and to write it.
struct SetupField {
    int32_t BikeSetup::*field;
    int32_t* (*current)(LocalBike*);
    int (*top)(const LocalBike*);
    int (*defaultOf)(const LocalBike*);
};

// The lambdas capture nothing, which lets them convert to the plain function pointers of
// SetupField. An expression handed to these macros must therefore reach its data through the
// parameter b.
#define SF_CUR(expr) [](LocalBike* b) -> int32_t* { return &(expr); }
#define SF_INT(expr) [](const LocalBike* b) -> int { return (expr); }
// The current position is named apart from the range because it isn't always one to one: the left
// and right front springs share one range but keep a position each.
#define SF_RANGE(setupField, range, currentField)                                                                      \
    {                                                                                                                  \
        &BikeSetup::setupField, SF_CUR(b->currentField), SF_INT(RangeTop(b->range)), SF_INT(b->range.defaultPos)       \
    }
// count is a field read from the bike at each call, while capacity is the size of the array it
// counts; ListTop takes the smaller of the two.
#define SF_LIST(setupField, count, capacity, currentField, defaultField)                                               \
    {                                                                                                                  \
        &BikeSetup::setupField, SF_CUR(b->currentField), SF_INT(ListTop(b->count, capacity)), SF_INT(b->defaultField)  \
    }

// Default, validate, apply and get all walk this table, so a row added here is covered by all
// four; the file order and the list in BikeSetupDiffers are kept separately and need their own
// entry. Rows written out in full have a top that is neither a SettingRange nor a list: geometry
// steps and electronics levels run from 0 to the count itself, so a tcsCount of 3 allows 0 to 3.
// The launch control gear runs from 0 to the number of gears.
static const SetupField kFields[] = {
    {&BikeSetup::rakeAngle, SF_CUR(b->steering.rakeCurrent), SF_INT(std::max(0, b->geometry.rakeSteps)),
     SF_INT(b->steering.rakeDefault)},
    SF_RANGE(steerOffset, steering.offset, steering.offsetCurrent),
    SF_RANGE(forkOffset, steering.forkOffset, steering.forkOffsetCurrent),
    {&BikeSetup::swingarmPivot, SF_CUR(b->rearSuspension.pivotCurrent), SF_INT(std::max(0, b->geometry.pivotSteps)),
     SF_INT(b->rearSuspension.pivotDefault)},
    {&BikeSetup::swingarmLength, SF_CUR(b->rearSuspension.lengthCurrent),
     SF_INT(std::max(0, b->geometry.swingarmSteps)), SF_INT(b->rearSuspension.lengthDefault)},
    SF_RANGE(fuel, fuel.tank, fuel.tankCurrent),
    SF_RANGE(clutchRampsAngle, engine.rampsAngle, engine.rampsAngleCurrent),
    SF_RANGE(clutchPressurePlate, engine.pressurePlate, engine.pressurePlateCurrent),
    SF_LIST(primaryRatio, engine.primaryCount, BIKE_MAX_PRIMARY_RATIOS, engine.primaryCurrent, engine.primaryDefault),
    SF_LIST(frontSprocket, gearbox.frontSprocketCount, BIKE_MAX_SPROCKETS, gearbox.frontSprocketCurrent,
            gearbox.frontSprocketDefault),
    SF_LIST(rearSprocket, gearbox.rearSprocketCount, BIKE_MAX_SPROCKETS, gearbox.rearSprocketCurrent,
            gearbox.rearSprocketDefault),
    SF_RANGE(frontSpringLeft, frontSuspension.spring, frontSuspension.springCurrent[0]),
    SF_RANGE(frontSpringRight, frontSuspension.spring, frontSuspension.springCurrent[1]),
    SF_LIST(frontCompression, frontSuspension.damper.bumpCount, BIKE_MAX_DAMPER_SETTINGS,
            frontSuspension.damper.bumpCurrent, frontSuspension.damper.bumpDefault),
    SF_LIST(frontRebound, frontSuspension.damper.reboundCount, BIKE_MAX_DAMPER_SETTINGS,
            frontSuspension.damper.reboundCurrent, frontSuspension.damper.reboundDefault),
    SF_RANGE(frontPreload, frontSuspension.preload, frontSuspension.preloadCurrent),
    SF_RANGE(frontRideHeight, frontSuspension.rideHeight, frontSuspension.rideHeightCurrent),
    SF_RANGE(frontOil, frontSuspension.oil, frontSuspension.oilCurrent),
    SF_RANGE(rearSpring, rearSuspension.spring, rearSuspension.springCurrent),
    SF_LIST(rearCompression, rearSuspension.damper.bumpCount, BIKE_MAX_DAMPER_SETTINGS,
            rearSuspension.damper.bumpCurrent, rearSuspension.damper.bumpDefault),
    SF_LIST(rearFastCompression, rearSuspension.damper.fastBumpCount, BIKE_MAX_DAMPER_SETTINGS,
            rearSuspension.damper.fastBumpCurrent, rearSuspension.damper.fastBumpDefault),
    SF_LIST(rearRebound, rearSuspension.damper.reboundCount, BIKE_MAX_DAMPER_SETTINGS,
            rearSuspension.damper.reboundCurrent, rearSuspension.damper.reboundDefault),
    SF_RANGE(rearPreload, rearSuspension.preload, rearSuspension.preloadCurrent),
    SF_RANGE(rearRideHeight, rearSuspension.rideHeight, rearSuspension.rideHeightCurrent),
    SF_RANGE(rodLength, rearSuspension.rodLength, rearSuspension.rodLengthCurrent),
    SF_LIST(frontBrakeLeverage, wheels[0].leverageCount, BIKE_MAX_LEVERAGES, wheels[0].leverageCurrent,
            wheels[0].leverageDefault),
    SF_LIST(frontMasterCylinder, wheels[0].masterCylinderCount, BIKE_MAX_MASTER_CYLINDERS,
            wheels[0].masterCylinderCurrent, wheels[0].masterCylinderDefault),
    SF_LIST(frontDisc, wheels[0].discCount, BIKE_MAX_DISCS, wheels[0].discCurrent, wheels[0].discDefault),
    SF_LIST(rearBrakeLeverage, wheels[1].leverageCount, BIKE_MAX_LEVERAGES, wheels[1].leverageCurrent,
            wheels[1].leverageDefault),
    SF_LIST(rearMasterCylinder, wheels[1].masterCylinderCount, BIKE_MAX_MASTER_CYLINDERS,
            wheels[1].masterCylinderCurrent, wheels[1].masterCylinderDefault),
    SF_LIST(rearDisc, wheels[1].discCount, BIKE_MAX_DISCS, wheels[1].discCurrent, wheels[1].discDefault),
    SF_LIST(steerDamper, steering.damperCount, BIKE_MAX_DAMPER_SETTINGS, steering.damperCurrent,
            steering.damperDefault),
    SF_LIST(engineMap, engine.mapCount, BIKE_MAX_ENGINE_MAPS, engine.mapSetting, engine.mapDefault),
    {&BikeSetup::tcs, SF_CUR(b->electronics.tcsSetting), SF_INT(std::max(0, b->electronics.tcsCount)),
     SF_INT(b->electronics.tcsDefault)},
    {&BikeSetup::engineBraking, SF_CUR(b->electronics.engineBrakingSetting),
     SF_INT(std::max(0, b->electronics.engineBrakingCount)), SF_INT(b->electronics.engineBrakingDefault)},
    {&BikeSetup::antiWheeling, SF_CUR(b->electronics.antiWheelingSetting),
     SF_INT(std::max(0, b->electronics.antiWheelingCount)), SF_INT(b->electronics.antiWheelingDefault)},
    SF_RANGE(launchControlRpm, electronics.launchRpm, electronics.launchRpmCurrent),
    {&BikeSetup::launchControlDisableGear, SF_CUR(b->electronics.launchDisableGear),
     SF_INT(std::clamp(b->gearbox.gearCount, 0, static_cast<int>(BIKE_MAX_GEARS))),
     SF_INT(b->electronics.launchDisableGearDefault)},
};

#undef SF_CUR
#undef SF_INT
#undef SF_RANGE
#undef SF_LIST

// Gears in use, held to the size of the gear arrays. It bounds the loops that index gears and also
// decides how many ratios a setup file holds, so reading and writing must both go through it.
static int BikeGearCount(const LocalBike* bike)
{
    return std::clamp(bike->gearbox.gearCount, 0, static_cast<int>(BIKE_MAX_GEARS));
}

// Setup fields by wheel, 0 front and 1 rear, in the order of LocalBike's wheels, so that one loop
// body handles both ends of the bike.
static int32_t BikeSetup::*const kCompound[2] = {&BikeSetup::frontCompound, &BikeSetup::rearCompound};
static int32_t BikeSetup::*const kTyreSet[2] = {&BikeSetup::frontTyreSet, &BikeSetup::rearTyreSet};
static int32_t BikeSetup::*const kPressure[2] = {&BikeSetup::frontPressure, &BikeSetup::rearPressure};

// Index of the first set of tyre kind in the wheel's list of sets.
static int BikeFirstSetOf(const BikeWheel& wheel, int kind)
{
    int first = 0;
    // Sets are numbered through the whole wheel, kind after kind. With 2, 3 and 1 sets in kinds 0,
    // 1 and 2, kind 2 starts at 2 + 3 = 5 and kind 0 at 0. The two extra bounds stop the sum at
    // the last kind the wheel has, so a larger kind gives the total.
    for (int k = 0; k < kind && k < wheel.tyreCount && k < TYRE_MAX_KINDS; k++)
        first += wheel.tyres[k].numSets;
    return first;
}

// Both ends are inclusive, so top is the last index allowed and not a count. With a top of 0, as
// an empty list gives, 0 alone passes.
static bool BikeIndexIn(int index, int top)
{
    return index >= 0 && index <= top;
}

// ---- record <-> setup --------------------------------------------------------

void BikeDefaultSetup(const LocalBike* bike, BikeSetup* setup)
{
    // Gear ratios past the bike's last gear stay 0 and the notes are empty; the loops below don't
    // touch either.
    std::memset(setup, 0, sizeof(*setup));
    auto* b = const_cast<LocalBike*>(bike);
    for (const SetupField& f : kFields)
        setup->*f.field = f.defaultOf(b);
    for (int g = 0; g < BikeGearCount(bike); g++)
        setup->gearRatio[g] = bike->gearbox.gears[g].ratioDefault;
    for (int w = 0; w < 2; w++) {
        const BikeWheel& wheel = bike->wheels[w];
        // The clamp protects the array reads below. The compound field itself takes the record's
        // number unclamped, so a default outside the list is still caught by BikeValidateSetup.
        const int kind = std::clamp(wheel.defaultTyre, 0, TYRE_MAX_KINDS - 1);
        setup->*kCompound[w] = wheel.defaultTyre;
        setup->*kTyreSet[w] = BikeFirstSetOf(wheel, kind);
        // The default compound's own range: with the current compound's the
        // default setup could fail its own validation.
        setup->*kPressure[w] = wheel.tyres[kind].pressure.defaultPos;
    }
}

// Returns 0 when the checked indexes lie within what this bike offers, 1 at the first that
// doesn't. Neither the bike nor the setup is changed. Ratios of gears the bike lacks are not
// looked at.
int BikeValidateSetup(const LocalBike* bike, const BikeSetup* setup)
{
    auto* b = const_cast<LocalBike*>(bike);
    for (const SetupField& f : kFields) {
        if (!BikeIndexIn(setup->*f.field, f.top(b)))
            return 1;
    }
    // The gears all choose from one shared list of ratios, so a single top serves for each of
    // them.
    const int gearTop = ListTop(bike->gearbox.ratioCount, BIKE_MAX_GEAR_RATIOS);
    for (int g = 0; g < BikeGearCount(bike); g++) {
        if (!BikeIndexIn(setup->gearRatio[g], gearTop))
            return 1;
    }
    for (int w = 0; w < 2; w++) {
        const BikeWheel& wheel = bike->wheels[w];
        const int compound = setup->*kCompound[w];
        // The compound must be tested first: the pressure test uses it to index the wheel's tyres,
        // and || stops before that when the compound is out of range. The pressure is held to the
        // range of the setup's own compound, not of the one now fitted.
        if (!BikeIndexIn(compound, ListTop(wheel.tyreCount, TYRE_MAX_KINDS)) ||
            !BikeIndexIn(setup->*kTyreSet[w], ListTop(wheel.tyreSetCount, BIKE_MAX_TYRE_SETS)) ||
            !BikeIndexIn(setup->*kPressure[w], RangeTop(wheel.tyres[compound].pressure)))
            return 1;
    }
    return 0;
}

// Copies the positions without checking them, so the setup must have passed BikeValidateSetup for
// this same bike; BikeSetSetup does that before calling.
void BikeApplySetupToRecord(LocalBike* bike, const BikeSetup* setup)
{
    for (const SetupField& f : kFields)
        *f.current(bike) = setup->*f.field;
    for (int g = 0; g < BikeGearCount(bike); g++)
        bike->gearbox.gears[g].ratioCurrent = setup->gearRatio[g];
    for (int w = 0; w < 2; w++) {
        BikeWheel* wheel = &bike->wheels[w];
        wheel->currentTyre = setup->*kCompound[w];
        wheel->tyreSetCurrent = setup->*kTyreSet[w];
        wheel->pressureCurrent = setup->*kPressure[w];
        // The call is given nothing but the wheel, so the new compound, set and pressure have to
        // be stored in it beforehand.
        BikeWheelSelectTyre(wheel);
        // Depends on currentTyre, which was replaced above, and so has to be worked out again
        // whenever the compound changes.
        wheel->firstSetOfTyre = BikeFirstSetOf(*wheel, wheel->currentTyre);
    }
}

// The reverse of BikeApplySetupToRecord. The notes are left as the caller had them, since nothing
// is read for them from the record.
void BikeGetSetupFromRecord(const LocalBike* bike, BikeSetup* setup)
{
    // current wants a bike it may hand out writable addresses into. They are only read through
    // here, so the const record stays unchanged.
    auto* b = const_cast<LocalBike*>(bike);
    for (const SetupField& f : kFields)
        setup->*f.field = *f.current(b);
    // Runs over the full array, not just the bike's gears, so that the unused entries become 0
    // instead of keeping what the caller's setup held.
    for (int g = 0; g < BIKE_MAX_GEARS; g++)
        setup->gearRatio[g] = g < BikeGearCount(bike) ? bike->gearbox.gears[g].ratioCurrent : 0;
    for (int w = 0; w < 2; w++) {
        setup->*kCompound[w] = bike->wheels[w].currentTyre;
        setup->*kTyreSet[w] = bike->wheels[w].tyreSetCurrent;
        setup->*kPressure[w] = bike->wheels[w].pressureCurrent;
    }
}

// Returns 1 when the two setups differ in a listed field, else 0. A change confined to other
// fields, such as gear ratios, sprockets, damper settings, brakes, tyre sets or notes, counts as
// no difference.
int BikeSetupDiffers(const BikeSetup* a, const BikeSetup* b)
{
    // A setup field that should make two setups count as different has to be added here by hand;
    // the list is not derived from kFields.
    static int32_t BikeSetup::*const kRebuild[] = {
        &BikeSetup::rakeAngle,       &BikeSetup::steerOffset,      &BikeSetup::forkOffset,
        &BikeSetup::swingarmPivot,   &BikeSetup::swingarmLength,   &BikeSetup::fuel,
        &BikeSetup::frontSpringLeft, &BikeSetup::frontSpringRight, &BikeSetup::frontPreload,
        &BikeSetup::frontRideHeight, &BikeSetup::frontOil,         &BikeSetup::rearSpring,
        &BikeSetup::rearPreload,     &BikeSetup::rearRideHeight,   &BikeSetup::rodLength,
        &BikeSetup::frontCompound,   &BikeSetup::rearCompound,     &BikeSetup::frontPressure,
        &BikeSetup::rearPressure,
    };
    for (auto field : kRebuild) {
        if (a->*field != b->*field)
            return 1;
    }
    return 0;
}

// ---- the file ----------------------------------------------------------------
//
//   0   int32  magic 0x459353c8
//   4   int16  version 277
//   6   char   bike id [32], zero-padded
//  38   int32  rake angle, steer offset, fork offset, swingarm pivot, swingarm length
//  58   int32  front spring left .. rod length (14, in record order)
// 114   int32  primary ratio, then one ratio per gear of the bike (G + 1)
//       int32  front sprocket, rear sprocket
//       int32  front compound .. rear pressure (6)
//       int32  fuel, clutch ramps angle, clutch pressure plate
//       int32  front brake leverage .. launch control disable gear (13)
//       int32  notes length n, 0..499
//       n bytes of notes, no terminator
// The file has no gear count of its own: it is read with the bike's.

static void BikeSetupFileOrder(BikeSetup* s, int gears, int32_t* order[], int* count)
{
    // Lists the addresses of the setup's fields in file order. Reader and writer both use this
    // list, so the two can't drift apart, but any change of order here makes existing files read
    // into the wrong fields. The caller's array must hold 44 entries plus one for each gear: a
    // bike with 6 gears needs 50.
    int n = 0;
    int32_t* first[] = {&s->rakeAngle, &s->steerOffset, &s->forkOffset, &s->swingarmPivot, &s->swingarmLength};
    for (int32_t* p : first)
        order[n++] = p;
    // Walks the struct itself from one field to the other, so the int32 fields between them must
    // stay next to each other and in this order in BikeSetup. A field declared in between would
    // silently enter the file and shift the rest. The two walks further down rest on the same
    // rule.
    for (int32_t* p = &s->frontSpringLeft; p <= &s->rodLength; p++)
        order[n++] = p;
    order[n++] = &s->primaryRatio;
    // From here on the offsets depend on the bike. The ratios start at 118, so with 6 gears the
    // front sprocket sits at 118 + 6 * 4 = 142, with 5 gears at 138.
    for (int g = 0; g < gears; g++)
        order[n++] = &s->gearRatio[g];
    order[n++] = &s->frontSprocket;
    order[n++] = &s->rearSprocket;
    for (int32_t* p = &s->frontCompound; p <= &s->rearPressure; p++)
        order[n++] = p;
    // Fuel and clutch follow the tyres in the file although kFields has them earlier; the table's
    // order has no bearing on the file.
    order[n++] = &s->fuel;
    order[n++] = &s->clutchRampsAngle;
    order[n++] = &s->clutchPressurePlate;
    for (int32_t* p = &s->frontBrakeLeverage; p <= &s->launchControlDisableGear; p++)
        order[n++] = p;
    *count = n;
}

// The file's layout over setup; id is the bike's id zero-padded to its field.
static void BikeFileLayout(const LocalBike* bike, BikeSetup* setup, char (&id)[VEH_SETUP_ID_SIZE],
                           VehSetupFileLayout* layout)
{
    // The layout holds pointers into setup and id instead of copies. Both must outlive it, which
    // is why id is a buffer of the caller's and not a local here.
    std::memset(layout, 0, sizeof(*layout));
    std::memset(id, 0, sizeof(id));
    // strnlen stops at the end of the bike's id field even if no terminator is found there. The
    // bytes not copied keep the zeros written above and form the padding.
    std::memcpy(id, bike->id, strnlen(bike->id, sizeof(bike->id)));
    layout->magic = BIKE_SETUP_MAGIC;
    layout->version = BIKE_SETUP_VERSION;
    layout->id = id;
    layout->notes = setup->notes;
    BikeSetupFileOrder(setup, BikeGearCount(bike), layout->fields, &layout->count);
}

// Leaves a usable setup either way: the file's own with 0, or the bike's default setup with 1 when
// the file can't be read or holds an index this bike doesn't offer.
int BikeReadSetupFile(const LocalBike* bike, BikeSetup* setup, const char* path)
{
    // The file has no ratios for gears the bike lacks, so those entries keep the 0 written here.
    std::memset(setup, 0, sizeof(*setup));
    char id[VEH_SETUP_ID_SIZE];
    VehSetupFileLayout layout;
    BikeFileLayout(bike, setup, id, &layout);
    // The read stores straight into setup through the layout's pointers, and validation follows
    // only if it succeeded. On failure BikeDefaultSetup clears the whole setup first, so nothing
    // of a rejected file remains, its notes included.
    if (VehSetupFileRead(&layout, path) != 0 || BikeValidateSetup(bike, setup) != 0) {
        BikeDefaultSetup(bike, setup);
        return 1;
    }
    return 0;
}

int BikeWriteSetupFile(const LocalBike* bike, const BikeSetup* setup, const char* path)
{
    // The layout needs writable pointers because reading shares it. Working on a copy keeps the
    // caller's setup const without a cast. The indexes are written as they are, with no validation
    // here.
    BikeSetup copy = *setup;
    char id[VEH_SETUP_ID_SIZE];
    VehSetupFileLayout layout;
    BikeFileLayout(bike, &copy, id, &layout);
    return VehSetupFileWrite(&layout, path);
}

// ---- ranges ------------------------------------------------------------------

static void BikeCopyName(char (*dst)[BIKE_RANGES_NAME], const char* src)
{
    // Taking a pointer to the whole array fixes its length at compile time: a name buffer of
    // another size won't compile, so the capacity given to StrCopy is the real one.
    StrCopy(*dst, BIKE_RANGES_NAME, src);
}

void BikeFillSetupRanges(const LocalBike* bike, const BikeSetup* setup, BikeSetupRanges* r)
{
    std::memset(r, 0, sizeof(*r));
    const BikeGeometry& g = bike->geometry;
    r->rakeMin = g.rakeMin;
    // Angle per position: 20 to 26 degrees in 12 steps gives 0.5. A bike without rake steps has
    // one position, and the test avoids dividing by 0.
    r->rakeStep = g.rakeSteps != 0 ? (g.rakeMax - g.rakeMin) / static_cast<float>(g.rakeSteps) : 0.0f;
    // One more than the steps, as both ends count: 12 steps give 13 positions, 0 to 12, which
    // matches the top index in kFields.
    r->rakePositions = g.rakeSteps + 1;
    r->steerOffset = bike->steering.offset;
    r->forkOffset = bike->steering.forkOffset;
    // Measured along z alone, from the steering joint to the upper fork point, so it is negative
    // when the fork point has the smaller z.
    r->forkOffsetBase = g.frontUpper.z - g.steerJoint.z;
    r->swingarmPivotPositions = g.pivotSteps + 1;
    r->swingarmLengthPositions = g.swingarmSteps + 1;
    r->electric = bike->engine.electric;
    r->batteryCapacity = bike->fuel.batteryCapacity;
    r->fuel = bike->fuel.tank;
    r->slipper = bike->engine.slipper;
    r->rampsAngle = bike->engine.rampsAngle;
    r->pressurePlate = bike->engine.pressurePlate;

    // Counts that come with a list are clamped before they are stored, since the same number
    // bounds the copy below and tells the reader of the ranges how many entries are filled.
    // Entries past it stay 0 from the memset.
    r->primaryRatioCount = std::clamp(bike->engine.primaryCount, 0, static_cast<int>(BIKE_MAX_PRIMARY_RATIOS));
    for (int i = 0; i < r->primaryRatioCount; i++)
        r->primaryRatios[i] = RatioPair{bike->engine.primaries[i].teeth[0], bike->engine.primaries[i].teeth[1]};
    const BikeGearbox& gb = bike->gearbox;
    r->gearRatioCount = std::clamp(gb.ratioCount, 0, static_cast<int>(BIKE_MAX_GEAR_RATIOS));
    for (int i = 0; i < r->gearRatioCount; i++)
        r->gearRatios[i] = RatioPair{gb.ratios[i].teeth[0], gb.ratios[i].teeth[1]};
    r->frontSprocketCount = std::clamp(gb.frontSprocketCount, 0, static_cast<int>(BIKE_MAX_SPROCKETS));
    std::copy_n(gb.frontSprockets, r->frontSprocketCount, r->frontSprockets);
    r->rearSprocketCount = std::clamp(gb.rearSprocketCount, 0, static_cast<int>(BIKE_MAX_SPROCKETS));
    std::copy_n(gb.rearSprockets, r->rearSprocketCount, r->rearSprockets);

    const BikeFrontSuspension& f = bike->frontSuspension;
    r->frontLength = g.frontLength;
    r->frontSpring = f.spring;
    // Damper settings go out as bare counts. They have no names or values to copy, so nothing is
    // indexed by them here.
    r->frontCompressionCount = f.damper.bumpCount;
    r->frontReboundCount = f.damper.reboundCount;
    r->frontPreload = f.preload;
    r->frontRideHeight = f.rideHeight;
    r->frontRideHeightMinDist = f.rideHeightMinDist;
    r->frontOilLevel = f.oil;
    const BikeRearSuspension& rs = bike->rearSuspension;
    r->rearLength = g.rearLength;
    r->rearSpring = rs.spring;
    r->rearCompressionCount = rs.damper.bumpCount;
    r->rearFastCompressionCount = rs.damper.fastBumpCount;
    r->rearReboundCount = rs.damper.reboundCount;
    r->rearPreload = rs.preload;
    r->rearRideHeight = rs.rideHeight;
    r->rodLength = rs.rodLength;
    r->rodBaseLength = g.rodLength;

    // The outputs of one wheel as pointers into r, so that a single loop can fill the separately
    // named front and rear fields. It owns nothing; writing through it writes the caller's ranges.
    // counts and names run in parallel: 0 leverage, 1 master cylinder, 2 disc.
    struct WheelRanges {
        int32_t* compoundCount;
        char (*compoundNames)[BIKE_RANGES_NAME];
        int32_t* setCount;
        char (*setNames)[BIKE_RANGES_NAME];
        int32_t* setCompounds;
        SettingRange* pressure;
        int32_t* counts[3];
        char (*names[3])[BIKE_RANGES_NAME];
    } wheels[2] = {
        {&r->frontCompoundCount,
         r->frontCompoundNames,
         &r->frontTyreSetCount,
         r->frontTyreSetNames,
         r->frontTyreSetCompounds,
         &r->frontPressure,
         {&r->frontLeverageCount, &r->frontMasterCylinderCount, &r->frontDiscCount},
         {r->frontLeverageNames, r->frontMasterCylinderNames, r->frontDiscNames}},
        {&r->rearCompoundCount,
         r->rearCompoundNames,
         &r->rearTyreSetCount,
         r->rearTyreSetNames,
         r->rearTyreSetCompounds,
         &r->rearPressure,
         {&r->rearLeverageCount, &r->rearMasterCylinderCount, &r->rearDiscCount},
         {r->rearLeverageNames, r->rearMasterCylinderNames, r->rearDiscNames}},
    };
    for (int w = 0; w < 2; w++) {
        const BikeWheel& wheel = bike->wheels[w];
        WheelRanges& out = wheels[w];
        *out.compoundCount = std::clamp(wheel.tyreCount, 0, static_cast<int>(TYRE_MAX_KINDS));
        for (int k = 0; k < *out.compoundCount; k++)
            BikeCopyName(&out.compoundNames[k], wheel.tyres[k].name);
        *out.setCount = std::clamp(wheel.tyreSetCount, 0, static_cast<int>(BIKE_MAX_TYRE_SETS));
        for (int k = 0; k < *out.setCount; k++) {
            BikeCopyName(&out.setNames[k], wheel.tyreSets[k].name);
            // The compound each set belongs to, which lets a reader of the ranges match sets to a
            // compound without knowing how they are numbered.
            out.setCompounds[k] = wheel.tyreSets[k].tyre;
        }
        // The pressures of the setup's compound when it names one of the
        // wheel's, else of the current one.
        int compound = wheel.currentTyre;
        // setup may be null, which also selects the current compound. An index outside the wheel's
        // list is passed over without an error.
        if (setup && BikeIndexIn(setup->*kCompound[w], ListTop(wheel.tyreCount, TYRE_MAX_KINDS)))
            compound = setup->*kCompound[w];
        // The record's currentTyre has not been checked on this path, so it is bounded before it
        // indexes the tyres.
        compound = std::clamp(compound, 0, TYRE_MAX_KINDS - 1);
        *out.pressure = wheel.tyres[compound].pressure;
        // Only the rear radius is given out. It belongs to the compound chosen above and can
        // therefore change with the setup passed in.
        if (w == 1)
            r->rearWheelRadius = static_cast<float>(wheel.tyres[compound].radius);

        // Same order as counts and names in WheelRanges and as the choice of name below; all three
        // have to change together.
        const int counts[3] = {std::clamp(wheel.leverageCount, 0, static_cast<int>(BIKE_MAX_LEVERAGES)),
                               std::clamp(wheel.masterCylinderCount, 0, static_cast<int>(BIKE_MAX_MASTER_CYLINDERS)),
                               std::clamp(wheel.discCount, 0, static_cast<int>(BIKE_MAX_DISCS))};
        for (int i = 0; i < 3; i++) {
            *out.counts[i] = counts[i];
            for (int k = 0; k < counts[i]; k++) {
                const char* name =
                    i == 0 ? wheel.leverages[k].name : (i == 1 ? wheel.masterCylinders[k].name : wheel.discs[k].name);
                BikeCopyName(&out.names[i][k], name);
            }
        }
    }

    r->steerDamperCount = bike->steering.damperCount;
    r->engineMapCount = std::clamp(bike->engine.mapCount, 0, static_cast<int>(BIKE_MAX_ENGINE_MAPS));
    for (int m = 0; m < r->engineMapCount; m++) {
        BikeCopyName(&r->engineMapNames[m], bike->engine.maps[m].name);
        StrCopy(r->engineMapShortNames[m], sizeof(r->engineMapShortNames[m]), bike->engine.maps[m].shortName);
    }
    const BikeEngine& e = bike->engine;
    r->steerLock = static_cast<float>(bike->steering.lock);
    r->gearCount = gb.gearCount;
    // The count is passed on as it is, and both limiter speeds are copied whatever it says.
    r->limiterCount = e.limiterCount;
    r->limiterRevs[0] = static_cast<float>(e.limiters[0]);
    r->limiterRevs[1] = static_cast<float>(e.limiters[1]);
    r->maxRevs = e.maxSpeed;
    r->shiftRevs = e.shiftSpeed;
    r->optTemperature = e.optTemperature;
    r->temperatureAlarmMin = e.temperatureAlarmMin;
    r->temperatureAlarmMax = e.temperatureAlarmMax;
    const BikeElectronics& ecu = bike->electronics;
    r->ecuValid = ecu.valid;
    r->tcsCount = ecu.tcsCount;
    r->engineBrakingCount = ecu.engineBrakingCount;
    r->antiWheelingCount = ecu.antiWheelingCount;
    r->launchRpm = ecu.launchRpm;
    r->pitLimiter = ecu.pitLimiter;
    r->riderType = bike->rider.kind;
}

// ---- the operations ------------------------------------------------------------

int BikeLoadSetup(int id, BikeSetup* setup, const char* path)
{
    // Cleared before the bike is looked up, so an unknown id leaves zeros, while a file that fails
    // leaves the bike's defaults. Both return 1, and the caller can't tell them apart by the
    // result.
    if (setup)
        std::memset(setup, 0, sizeof(*setup));
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || !setup)
        return 1;
    return BikeReadSetupFile(bike, setup, path);
}

int BikeSaveSetup(int id, const BikeSetup* setup, const char* path)
{
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    // Checked before the path is used, so with an unknown id or a null setup no file is written or
    // replaced.
    if (!bike || !setup)
        return 1;
    return BikeWriteSetupFile(bike, setup, path);
}

int BikeSetSetup(int id, const BikeSetup* setup)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    // The whole setup is validated before the first field is applied: a single index out of range
    // returns 1 and leaves the bike exactly as it was.
    if (!bike || !setup || BikeValidateSetup(bike, setup) != 0)
        return 1;
    BikeApplySetupToRecord(bike, setup);
    return 0;
}

int BikeGetSetup(int id, BikeSetup* setup)
{
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    // Unlike BikeLoadSetup, a failure here leaves the caller's setup untouched.
    if (!bike || !setup)
        return 1;
    BikeGetSetupFromRecord(bike, setup);
    return 0;
}

int BikeGetSetupRanges(int id, const BikeSetup* setup, BikeSetupRanges* ranges)
{
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    // A null setup is no error: the pressures and rear radius are then those of the current
    // compounds. Ranges are left as they were when 1 is returned.
    if (!bike || !ranges)
        return 1;
    BikeFillSetupRanges(bike, setup, ranges);
    return 0;
}
