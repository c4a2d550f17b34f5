// The ranges record of a kart's setup: every item's range or choice names
// and the facts a setup screen shows beside them.
#include "engine/core/maths_inline.h"
#include "engine/core/str.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_setup.h"

#include <algorithm>

namespace {

// Fills one flat ranges record from a local kart: KartGetSetupRanges finds the kart by id, then
// KartBuildSetupRanges copies its ranges, choice names and engine facts. The tyre figures also
// depend on the setup passed in. They come from the tyres it chooses or from the fitted ones, and
// that choice is settled before the pressures, radii and widths are written. Names and list
// entries are copied in loops clamped to the arrays' capacity, while the counts go out as the kart
// holds them. The kart itself is only read.
template <int N> void CopyName(char (&dst)[N], const char* src)
{
    // Longer names (a leverage's may hold 103 characters) are cut to the
    // field, always terminated.
    StrCopy(dst, N, src);
}

template <class List> void CopyList(const List& list, int capacity, KartRangesList* out)
{
    // The count goes out unclamped, while at most capacity names are written: a list of 12 with a
    // capacity of 8 gives count 12 and 8 names, so a reader bounds its own loop. A negative count
    // writes no name.
    out->count = list.count;
    for (int i = 0; i < MthClamp<int>(list.count, 0, capacity); i++)
        CopyName(out->names[i], list.entries[i].name);
}

// The tyre of wheel w in type at the stagger choice; null when none.
const TyreParams* TypeTyre(const VehTyreSetType& type, int wheel, int stagger)
{
    // wheelTyre names the wheel's tyre directly, and -1 hands the choice to the stagger list: with
    // -1 and stagger 1 the index is stagger.tyre[1]. A stagger outside the array gives -1 again,
    // and so null.
    int t = type.wheelTyre[wheel];
    if (t == -1)
        t = stagger >= 0 && stagger < VEH_STAGGERS ? type.stagger.tyre[stagger] : -1;
    // The index must lie below both the type's own count and the array's size, since nothing here
    // bounds the count itself.
    return t >= 0 && t < type.tyreCount && t < VEH_TYRES_PER_TYPE ? &type.tyres[t] : nullptr;
}

} // namespace

int KartBuildSetupRanges(const LocalKart* kart, const KartSetup* setup, KartSetupRanges* out)
{
    const KartEngine& e = kart->engine;
    out->electric = e.electric;
    // A kart that is not electric reports 0 here, whatever its battery record holds.
    out->batteryCapacity = e.electric ? static_cast<float>(kart->batteries.totalCapacity) : 0.0f;
    out->fuel = kart->fuelTank.capacity;
    out->steeringRatioCount = kart->steerRatio.count;
    for (int i = 0; i < MthClamp<int>(kart->steerRatio.count, 0, KART_STEER_CHOICES); i++)
        CopyName(out->steeringRatioNames[i], kart->steerRatio.entries[i].name);
    out->ackermannCount = kart->ackermann.count;
    for (int i = 0; i < MthClamp<int>(kart->ackermann.count, 0, KART_STEER_CHOICES); i++)
        CopyName(out->ackermannNames[i], kart->ackermann.entries[i].name);
    for (int s = 0; s < 2; s++) {
        out->caster[s] = kart->spindles[s].casterRange;
        out->camber[s] = kart->spindles[s].camberRange;
        out->rideHeight[s] = kart->rideHeights[s];
        out->spacers[s] = kart->spacers[s];
    }
    out->toeIn = kart->toeIn;
    const KartChassis& c = kart->chassis;
    for (int h = 0; h < KART_HUBS; h++)
        CopyList(c.hubs[h], KART_BAR_ENTRIES, &out->hubs[h]);
    out->rearAxleTypeCount = kart->rearAxle.typeCount;
    for (int i = 0; i < MthClamp<int>(kart->rearAxle.typeCount, 0, KART_AXLE_TYPES); i++) {
        out->rearAxleTypes[i].diameter = kart->rearAxle.types[i].diameter;
        CopyName(out->rearAxleTypes[i].stiffness, kart->rearAxle.types[i].stiffness);
    }
    for (int b = 0; b < KART_BARS; b++)
        CopyList(c.bars[b], KART_BAR_ENTRIES, &out->bars[b]);
    out->seatHorizontal = c.seatHorizontal;
    out->seatVertical = c.seatVertical;
    out->brakingSystem = kart->brakes.brakingSystem;
    out->brakeBias = kart->brakes.bias;
    out->brakeLeverageCount = kart->brakes.leverageCount;
    for (int i = 0; i < MthClamp<int>(kart->brakes.leverageCount, 0, KART_LEVERAGES); i++)
        CopyName(out->brakeLeverageNames[i], kart->brakes.leverages[i].name);
    out->idle = e.idle;
    out->carburettor = e.carburettor;
    out->radiator = e.radiator;

    // The wheels' tyres: the setup's choice, or the fitted ones when it names
    // no type or stagger position of the kart.
    const VehTyreSets& ts = kart->tyres;
    // Starting from the fitted tyres gives every later read of tyres[w] a valid pointer, whatever
    // the setup names.
    const TyreParams* tyres[KART_WHEELS];
    for (int w = 0; w < KART_WHEELS; w++)
        tyres[w] = &kart->wheels[w].tyre;
    if (setup && setup->tyreSetType >= 0 && setup->tyreSetType < MthClamp<int>(ts.typeCount, 0, VEH_TYRE_SET_TYPES)) {
        const VehTyreSetType& type = ts.types[setup->tyreSetType];
        // An empty stagger list still accepts position 0, because max(1, 0) is 1.
        // KartValidateSetup takes the same view of an empty list.
        const bool staggerIn = setup->staggerTyre >= 0 &&
                               setup->staggerTyre < std::max(1, MthClamp<int>(type.stagger.count, 0, VEH_STAGGERS));
        const TyreParams* chosen[KART_WHEELS];
        // The setup's tyres are taken for all wheels or for none. If wheel 2 has no tyre, the loop
        // stops with chosen[3] never written, so the copy must wait for all to hold; the fitted
        // tyres then stay on every wheel.
        bool all = staggerIn;
        for (int w = 0; w < KART_WHEELS && all; w++)
            all = (chosen[w] = TypeTyre(type, w, setup->staggerTyre)) != nullptr;
        if (all)
            std::copy(chosen, chosen + KART_WHEELS, tyres);
    }
    for (int w = 0; w < KART_WHEELS; w++)
        out->pressure[w] = tyres[w]->pressure;

    out->tyreSetTypeCount = ts.typeCount;
    for (int t = 0; t < MthClamp<int>(ts.typeCount, 0, VEH_TYRE_SET_TYPES); t++) {
        const VehTyreSetType& type = ts.types[t];
        KartRangesTyreType& o = out->tyreSetTypes[t];
        CopyName(o.name, type.name);
        o.recordsPerSet = VehTyreRecordCount(&type, KART_WHEELS);
        o.staggerCount = type.stagger.count;
        for (int i = 0; i < MthClamp<int>(type.stagger.count, 0, VEH_STAGGERS); i++) {
            const int tyre = type.stagger.tyre[i];
            // A stagger position that names no tyre of the type shows a radius of 0.
            o.staggerRadius[i] =
                tyre >= 0 && tyre < type.tyreCount && tyre < VEH_TYRES_PER_TYPE ? type.tyres[tyre].radius : 0.0f;
        }
    }
    out->tyreSetCount = kart->sets.count;
    for (int s = 0; s < MthClamp<int>(kart->sets.count, 0, VEH_TYRE_SETS); s++) {
        CopyName(out->tyreSetNames[s], kart->sets.slots[s].name);
        out->tyreSetTypeOf[s] = kart->sets.slots[s].typeIndex;
    }

    const KartGearbox& gb = kart->gearbox;
    out->gearRatioCount = gb.ratioCount;
    for (int i = 0; i < MthClamp<int>(gb.ratioCount, 0, KART_GEAR_RATIOS); i++)
        out->gearRatios[i] = KartRangesRatio{gb.ratios[i].a, gb.ratios[i].b};
    const KartSprockets* sprockets[2] = {&kart->driveline.front, &kart->driveline.rear};
    int32_t* counts[2] = {&out->frontSprocketCount, &out->rearSprocketCount};
    int32_t* teeth[2] = {out->frontSprocketTeeth, out->rearSprocketTeeth};
    for (int k = 0; k < 2; k++) {
        *counts[k] = sprockets[k]->count;
        std::copy_n(sprockets[k]->teeth, MthClamp<int>(sprockets[k]->count, 0, KART_SPROCKETS), teeth[k]);
    }

    out->wingMovable = kart->wing.valid && kart->wing.movable ? 1 : 0;
    out->gearCount = gb.gearCount;
    // 2 with gears, 1 with a clutch but no gears, 0 with neither; gears decide when both are
    // there.
    out->transmissionKind = gb.gearCount != 0 ? 2 : (e.clutch.present ? 1 : 0);
    out->idleSpeed = e.electric ? 0.0f : e.idleSpeed;
    out->limiterCount = e.limiterCount;
    out->limiters[0] = e.limiters[0];
    out->limiters[1] = e.limiters[1];
    out->maxSpeed = e.maxSpeed;
    out->shiftSpeed = e.shiftSpeed;
    out->radiatorAdjustable = e.radiator.count != 0 ? 1 : 0;
    out->optTemperature = e.optTemperature;
    out->temperatureAlarmMin = e.temperatureAlarmMin;
    out->temperatureAlarmMax = e.temperatureAlarmMax;
    out->engineSpeedFactor = e.ratioInverse;
    out->frontTyreRadius = 0.5f * (tyres[0]->radius + tyres[1]->radius);
    out->rearTyreRadius = 0.5f * (tyres[2]->radius + tyres[3]->radius);
    const Vec3* pos = kart->geometry.tyrePos;
    // Outer width of the axle: the distance between the tyre centres plus half of each tyre.
    // Centres 1.0 apart with tyres 0.12 and 0.14 wide give 1.0 + 0.06 + 0.07 = 1.13. The widths
    // follow the chosen tyres, the positions the kart's geometry.
    out->frontWidth = Vec3DistanceF(&pos[0], &pos[1]) + 0.5f * tyres[0]->width + 0.5f * tyres[1]->width;
    out->rearWidth = Vec3DistanceF(&pos[2], &pos[3]) + 0.5f * tyres[2]->width + 0.5f * tyres[3]->width;
    out->seatRefDistance = c.seatRefDistToFrame;
    out->spindleLength = 0.5f * (kart->spindles[0].length + kart->spindles[1].length);
    return 0;
}

int KartGetSetupRanges(int id, const KartSetup* setup, KartSetupRanges* out)
{
    // Both pointers are checked here because KartBuildSetupRanges reads them unchecked. A null
    // setup is passed on and selects the fitted tyres.
    const LocalKart* kart = PhyWorldFindKartLocal(id);
    if (!kart || !out)
        return 1;
    return KartBuildSetupRanges(kart, setup, out);
}
