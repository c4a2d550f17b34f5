// The vehicle table. Every kind's model (engine/bike, engine/vehicles/car,
// engine/vehicles/kart) registers its own entries and record size at
// start-up; until it has, no vehicle of the kind can be added.
#include "engine/physics/vehicle_steps.h"

#include "engine/physics/phys_world.h"

#include <cstddef>

// Until a kind's model registers, its vehicles cannot be added (no record
// size); the entries a model leaves out do nothing. A local vehicle asks for
// the solver only through a pre-step of its own, a remote one always does.
static int VehUnregisteredPreStep(void*, float)
{
    return 1;
}

static int VehRemotePreStep(void*, float)
{
    return 0;
}

static int VehUnregisteredLoggerStep(void*)
{
    return 0;
}

static int VehUnregisteredPostStep(void*, float)
{
    return 0;
}

static int VehUnregisteredSetCollideMode(void*, int)
{
    return 0;
}

static void VehUnregisteredRelease(void*) {}

// The entries are positional and must follow the field order of PhyVehicleModel: five functions, a
// null impact, a record size of 0, then ten nulls. A field added in the middle of the struct moves
// every later value here and in the remote table.
static const PhyVehicleModel kUnregisteredLocal = {VehUnregisteredPreStep,
                                                   VehUnregisteredLoggerStep,
                                                   VehUnregisteredPostStep,
                                                   VehUnregisteredSetCollideMode,
                                                   VehUnregisteredRelease,
                                                   nullptr,
                                                   0,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr};
// The logger entry is null here, unlike in the local table, so a caller must test it before
// calling. It stays null unless a registered model supplies one.
static const PhyVehicleModel kUnregisteredRemote = {VehRemotePreStep,
                                                    nullptr,
                                                    VehUnregisteredPostStep,
                                                    VehUnregisteredSetCollideMode,
                                                    VehUnregisteredRelease,
                                                    nullptr,
                                                    0,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr,
                                                    nullptr};

// In VehicleKind order: car, car remote, kart, kart remote, bike, bike remote.
static PhyVehicleModel sModels[VEH_KIND_COUNT] = {kUnregisteredLocal,  kUnregisteredRemote, kUnregisteredLocal,
                                                  kUnregisteredRemote, kUnregisteredLocal,  kUnregisteredRemote};

// Merges a model into the table entry by entry, so a null field cannot clear what an earlier call
// set, and a kind may be filled in over several calls. Nothing is locked, so registering must not
// overlap with a step that reads the table.
void PhyVehicleRegister(int kind, const PhyVehicleModel* model)
{
    if (kind < 0 || kind >= VEH_KIND_COUNT || !model)
        return;
    // A reference into the live table: pointers already handed out by PhyVehicleModelOf see the
    // new entries at once. Each kind has its own copy of the defaults, so the other kinds are
    // untouched.
    PhyVehicleModel& m = sModels[kind];
    // Skipping nulls here keeps the pre-step, post-step, collide mode and release entries callable
    // for every kind, since both default tables fill them.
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
    // Impact and the function entries after it start out null, so whoever reads them has to test
    // for null first.
    if (model->impact)
        m.impact = model->impact;
    // A size too small for the head is dropped and the old one kept. With 8-byte pointers the head
    // takes 16 bytes, so a model giving 8 leaves an unregistered kind at 0.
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
    if (model->refreshWakes)
        m.refreshWakes = model->refreshWakes;
    if (model->bodies)
        m.bodies = model->bodies;
    if (model->stop)
        m.stop = model->stop;
    if (model->name)
        m.name = model->name;
    if (model->modelFault)
        m.modelFault = model->modelFault;
    if (model->breakdown)
        m.breakdown = model->breakdown;
}

// The result points into static storage: it stays valid for the whole run, is never freed by the
// caller, and always gives the same address for the same kind. A valid kind yields a table even
// before its model registers, so a non-null result does not mean vehicles can be added; recordSize
// tells that.
const PhyVehicleModel* PhyVehicleModelOf(int kind)
{
    if (kind < 0 || kind >= VEH_KIND_COUNT)
        return nullptr;
    return &sModels[kind];
}
