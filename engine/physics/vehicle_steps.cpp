// The vehicle table and the stand-ins it starts with, which answer for the
// car and kart kinds until their models register: a local vehicle that runs
// advances its clock and asks for the solver, a remote one always asks for
// it, and the other entries do nothing. The bike models, local and remote,
// register their own entries and record sizes (engine/bike); until they
// have, no bike can be added.
#include "engine/physics/vehicle_steps.h"

#include "engine/physics/phys_world.h"

#include <cstddef>

static_assert(offsetof(CarLocalHead, globalId) == offsetof(VehicleHead, globalId) &&
              offsetof(CarLocalHead, world) == offsetof(VehicleHead, world));
static_assert(offsetof(CarRemoteHead, globalId) == offsetof(VehicleHead, globalId) &&
              offsetof(CarRemoteHead, world) == offsetof(VehicleHead, world));
static_assert(offsetof(KartLocalHead, globalId) == offsetof(VehicleHead, globalId) &&
              offsetof(KartLocalHead, world) == offsetof(VehicleHead, world));
static_assert(offsetof(KartRemoteHead, globalId) == offsetof(VehicleHead, globalId) &&
              offsetof(KartRemoteHead, world) == offsetof(VehicleHead, world));

template <class T> static int VehStandInLocalPreStep(void* vehicle, float dt)
{
    auto* v = static_cast<T*>(vehicle);
    if (!v->running)
        return 1;
    v->clock += dt;
    return 0;
}

static int VehUnregisteredPreStep(void*, float)
{
    return 1;
}

static int VehStandInRemotePreStep(void*, float)
{
    return 0;
}

static int VehStandInLoggerStep(void*)
{
    return 0;
}

static int VehStandInPostStep(void*, float)
{
    return 0;
}

static int VehStandInSetCollideMode(void*, int)
{
    return 0;
}

static void VehStandInRelease(void*) {}

static void VehStandInWheelContact(void*, int, float, const Vec3*, const Vec3*) {}

// Cars and karts weigh what their records keep (a kart's mass holds its
// driver, who never leaves it).
template <class T> static double VehStandInContactMass(const void* vehicle, int)
{
    return static_cast<const T*>(vehicle)->mass;
}

template <class T> static void VehStandInTimer(void* vehicle, VehicleTimer* out)
{
    auto* v = static_cast<T*>(vehicle);
    *out = VehicleTimer{&v->running, &v->clock, &v->lastHundredths, &v->timerReport};
}

static int VehRecordSize(size_t size)
{
    return static_cast<int>(size);
}

static PhyVehicleModel sModels[VEH_KIND_COUNT] = {
    // VEH_CAR_LOCAL
    {VehStandInLocalPreStep<CarLocalHead>, VehStandInLoggerStep, VehStandInPostStep, VehStandInSetCollideMode,
     VehStandInRelease, VehStandInWheelContact, VehRecordSize(sizeof(CarLocalHead)),
     VehStandInContactMass<CarLocalHead>, nullptr, VehStandInTimer<CarLocalHead>, nullptr},
    // VEH_CAR_REMOTE
    {VehStandInRemotePreStep, nullptr, VehStandInPostStep, VehStandInSetCollideMode, VehStandInRelease, nullptr,
     VehRecordSize(sizeof(CarRemoteHead)), VehStandInContactMass<CarRemoteHead>, nullptr, nullptr, nullptr},
    // VEH_KART_LOCAL
    {VehStandInLocalPreStep<KartLocalHead>, VehStandInLoggerStep, VehStandInPostStep, VehStandInSetCollideMode,
     VehStandInRelease, VehStandInWheelContact, VehRecordSize(sizeof(KartLocalHead)),
     VehStandInContactMass<KartLocalHead>, nullptr, VehStandInTimer<KartLocalHead>, nullptr},
    // VEH_KART_REMOTE
    {VehStandInRemotePreStep, nullptr, VehStandInPostStep, VehStandInSetCollideMode, VehStandInRelease, nullptr,
     VehRecordSize(sizeof(KartRemoteHead)), VehStandInContactMass<KartRemoteHead>, nullptr, nullptr, nullptr},
    // VEH_BIKE_LOCAL
    {VehUnregisteredPreStep, VehStandInLoggerStep, VehStandInPostStep, VehStandInSetCollideMode, VehStandInRelease,
     nullptr, 0, nullptr, nullptr, nullptr, nullptr},
    // VEH_BIKE_REMOTE
    {VehStandInRemotePreStep, nullptr, VehStandInPostStep, VehStandInSetCollideMode, VehStandInRelease, nullptr, 0,
     nullptr, nullptr, nullptr, nullptr},
};

void PhyVehicleRegister(int kind, const PhyVehicleModel* model)
{
    if (kind < 0 || kind >= VEH_KIND_COUNT || !model)
        return;
    PhyVehicleModel& m = sModels[kind];
    if (model->preStep)
        m.preStep = model->preStep;
    if (model->loggerStep)
        m.loggerStep = model->loggerStep;
    if (model->postStep)
        m.postStep = model->postStep;
    if (model->setCollideMode)
        m.setCollideMode = model->setCollideMode;
    if (model->release)
        m.release = model->release;
    if (model->wheelContact)
        m.wheelContact = model->wheelContact;
    if (model->recordSize >= static_cast<int>(sizeof(VehicleHead)))
        m.recordSize = model->recordSize;
    if (model->contactMass)
        m.contactMass = model->contactMass;
    if (model->riderFallen)
        m.riderFallen = model->riderFallen;
    if (model->timer)
        m.timer = model->timer;
    if (model->beforeCollide)
        m.beforeCollide = model->beforeCollide;
}

const PhyVehicleModel* PhyVehicleModelOf(int kind)
{
    if (kind < 0 || kind >= VEH_KIND_COUNT)
        return nullptr;
    return &sModels[kind];
}
