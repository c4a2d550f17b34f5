// Standalone kart records. They hold the kart's data, tyre sets and setup
// items like a kart in a world but own no dynamics objects: what they own is
// the curve points and the body parts' array.
#include "engine/vehicles/kart/kart_standalone.h"

#include "engine/core/handle_table.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_data.h"
#include "engine/vehicles/kart/kart_geometry.h"
#include "engine/vehicles/kart/kart_parts.h"
#include "engine/vehicles/kart/kart_setup.h"

#include <algorithm>
#include <cstring>

// Each standalone LocalKart lives in this table. What a record allocates for itself is not the
// table's to free, so KartReleaseData has to run on a record before its entry is removed.
static HandleTable* gKartRecords = nullptr;

LocalKart* KartStandaloneFind(int handle)
{
    return static_cast<LocalKart*>(HndFind(gKartRecords, handle));
}

// Each wheel takes its tyre of type at the type's stagger choice; a wheel
// naming no tyre keeps the one it has.
static void KartPointWheels(LocalKart* kart, int type)
{
    // The clamp keeps the array access in range whatever index the caller or the kart's data
    // supplies.
    const VehTyreSetType& t = kart->tyres.types[std::clamp(type, 0, VEH_TYRE_SET_TYPES - 1)];
    for (int w = 0; w < KART_WHEELS; w++) {
        // The tyre is copied into the wheel, so a later change of stagger.current or of the type
        // reaches the wheels only when this function runs again.
        if (const TyreParams* tyre = VehChosenTyre(&t, w, t.stagger.current))
            kart->wheels[w].tyre = *tyre;
    }
}

// The sets named, the first set of the current type fitted, the wheels on
// that type's tyres.
static void KartRecordFinish(LocalKart* kart)
{
    KartNameTyreSets(kart);
    // The type is clamped once so that the set lookup and the wheels work from the same index.
    const int type = std::clamp(kart->tyres.typeCurrent, 0, VEH_TYRE_SET_TYPES - 1);
    kart->fittedSet = VehFirstTyreSet(&kart->tyres, type);
    KartPointWheels(kart, type);
}

// Adds a record and fills it with fill; on failure frees what fill
// allocated and removes the record. The handle, or 0.
template <class Fill> static int KartRecordAdd(Fill fill)
{
    int handle = 0;
    // The record has to exist before fill runs, because fill writes straight into the table's
    // memory.
    auto* kart = static_cast<LocalKart*>(HndAdd(gKartRecords, &handle, sizeof(LocalKart)));
    if (!kart)
        return 0;
    if (fill(kart) != 0) {
        // The release comes before the removal because it reads the pointers held in the record.
        // It also runs on a record that fill left half built.
        KartReleaseData(kart);
        HndRemove(gKartRecords, handle);
        return 0;
    }
    KartRecordFinish(kart);
    return handle;
}

int KartStandaloneLoad(int* outHandle, const char* definition, const char* bodywork, const char* chassis,
                       const char* engine, const char* tyres, const char* driver, const char* frontBumper,
                       const char* sidePods, const char* rearBumper)
{
    // The lambda captures the path arguments by reference, which holds because KartRecordAdd calls
    // it before returning and does not keep it.
    const int handle = KartRecordAdd([&](LocalKart* kart) {
        return KartLoadData(kart, definition, bodywork, chassis, engine, tyres, driver, frontBumper, sidePods,
                            rearBumper);
    });
    if (handle == 0)
        return 1;
    if (outHandle)
        *outHandle = handle;
    return 0;
}

int KartCreateRecord(int* outHandle, int kart, int bodywork, int chassis, int engine, int tyreSet, int driver,
                     int frontBumper, int sidePods, int rearBumper)
{
    // Cleared before anything can fail, so a caller that ignores the result still reads handle 0.
    if (outHandle)
        *outHandle = 0;
    // The last three handles form the nested body part array, in the order front bumper, side
    // pods, rear bumper.
    const KartPartHandles handles = {
        kart, bodywork, chassis, engine, tyreSet, driver, {frontBumper, sidePods, rearBumper}};
    const int handle = KartRecordAdd([&](LocalKart* k) { return KartBuildFromEntries(k, &handles); });
    if (handle == 0)
        return 1;
    if (outHandle)
        *outHandle = handle;
    return 0;
}

int KartStandaloneGetSetup(int handle, KartSetup* out)
{
    LocalKart* kart = KartStandaloneFind(handle);
    if (!kart || !out)
        return 1;
    // KartDefaultSetup empties the notes and zeroes the reserved int, so the caller's values are
    // set aside here and put back afterwards.
    char notes[sizeof(out->notes)];
    std::memcpy(notes, out->notes, sizeof(notes));
    const int32_t reserved = out->reserved;
    KartDefaultSetup(kart, out);
    std::memcpy(out->notes, notes, sizeof(notes));
    out->reserved = reserved;
    KartPointWheels(kart, kart->tyres.typeDefault);
    return 0;
}

int KartStandaloneSetSetup(int handle, KartTelemetry* out, const KartStaticPoseInput* in, const KartSetup* setup)
{
    LocalKart* kart = KartStandaloneFind(handle);
    if (!kart || !out || !in || !setup)
        return 1;
    kart->steerRatio.current = setup->steeringRatio;
    kart->ackermann.current = setup->ackermann;
    for (int s = 0; s < 2; s++) {
        KartSpindle& sp = kart->spindles[s];
        // The setup carries indexes; the spindles need the values behind them, so each is looked
        // up in its range. Camber and caster have one index per side, while toe uses one index and
        // the kart's shared range for both.
        sp.camber = VehRangeValue(&sp.camberRange, setup->camber[s]);
        sp.caster = VehRangeValue(&sp.casterRange, setup->caster[s]);
        sp.toe = VehRangeValue(&kart->toeIn, setup->toeIn);
    }
    for (int i = 0; i < 2; i++) {
        kart->rideHeightCurrent[i] = setup->rideHeight[i];
        kart->spacerCurrent[i] = setup->spacers[i];
    }
    kart->engine.radiatorCurrent = setup->radiator;
    // The index must lie below both the record's set count and the capacity of the slots array.
    if (setup->tyreSet >= 0 && setup->tyreSet < std::min(kart->sets.count, static_cast<int>(VEH_TYRE_SETS)))
        kart->fittedSet = setup->tyreSet;
    int type = kart->tyres.typeCurrent;
    // The type follows the set now fitted, which is the earlier one if the setup's index was
    // refused just above. typeCurrent serves only when no valid set is fitted.
    if (kart->fittedSet >= 0 && kart->fittedSet < std::min(kart->sets.count, static_cast<int>(VEH_TYRE_SETS)))
        type = kart->sets.slots[kart->fittedSet].typeIndex;
    type = std::clamp(type, 0, VEH_TYRE_SET_TYPES - 1);
    // Stored before KartPointWheels, which reads stagger.current to choose the tyres that the pose
    // then uses.
    kart->tyres.types[type].stagger.current = setup->staggerTyre;
    KartPointWheels(kart, type);
    return KartStaticPose(kart, out, in);
}

int KartStandaloneGetRanges(int handle, KartSetupRanges* out)
{
    const LocalKart* kart = KartStandaloneFind(handle);
    if (!kart || !out)
        return 1;
    return KartBuildSetupRanges(kart, nullptr, out);
}

int KartStandaloneFree(int handle)
{
    LocalKart* kart = KartStandaloneFind(handle);
    if (!kart)
        return 1;
    KartReleaseData(kart);
    HndRemove(gKartRecords, handle);
    return 0;
}

void KartStandaloneFreeAll()
{
    // The loop runs over table positions, not handles, and removes nothing on the way, so the
    // count and the positions stay fixed until HndFreeAll.
    for (int i = 0; i < HndCount(gKartRecords); i++)
        KartReleaseData(static_cast<LocalKart*>(HndGetAt(gKartRecords, i, nullptr)));
    HndFreeAll(gKartRecords);
}
