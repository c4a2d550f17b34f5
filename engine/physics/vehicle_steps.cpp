// The vehicle table and the stand-ins it starts with, which answer for the
// car and kart kinds until their models register: a local vehicle that runs
// advances its clock and asks for the solver, a remote one always asks for
// it, and the other entries do nothing. The bike models, local and remote,
// register their own steps (engine/bike); until they have, a local bike does
// nothing.
#include "engine/physics/vehicle_steps.h"

#include "engine/physics/phys_world.h"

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

static PhyVehicleModel sModels[VEH_KIND_COUNT] = {
    // VEH_CAR_LOCAL
    {VehStandInLocalPreStep<LocalCar>, VehStandInLoggerStep, VehStandInPostStep, VehStandInSetCollideMode,
     VehStandInRelease, VehStandInWheelContact},
    // VEH_CAR_REMOTE
    {VehStandInRemotePreStep, nullptr, VehStandInPostStep, VehStandInSetCollideMode, VehStandInRelease, nullptr},
    // VEH_KART_LOCAL
    {VehStandInLocalPreStep<LocalKart>, VehStandInLoggerStep, VehStandInPostStep, VehStandInSetCollideMode,
     VehStandInRelease, VehStandInWheelContact},
    // VEH_KART_REMOTE
    {VehStandInRemotePreStep, nullptr, VehStandInPostStep, VehStandInSetCollideMode, VehStandInRelease, nullptr},
    // VEH_BIKE_LOCAL
    {VehUnregisteredPreStep, VehStandInLoggerStep, VehStandInPostStep, VehStandInSetCollideMode, VehStandInRelease,
     nullptr},
    // VEH_BIKE_REMOTE
    {VehStandInRemotePreStep, nullptr, VehStandInPostStep, VehStandInSetCollideMode, VehStandInRelease, nullptr},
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
}

const PhyVehicleModel* PhyVehicleModelOf(int kind)
{
    if (kind < 0 || kind >= VEH_KIND_COUNT)
        return nullptr;
    return &sModels[kind];
}
