// Construction and destruction of a local kart. A kart is built whole or not
// at all: every failure after the record was added frees what the loaders
// and the build made and removes the record with its id. Three chassis
// bodies joined by two hinges let the frame twist; the wheels are cylinders
// on the front and rear bodies; the driver is a body of his own.
#include "engine/vehicles/kart/kart_create.h"
#include "engine/physics/phys_guard.h"

#include "engine/core/str.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/vehicle_steps.h"
#include "engine/vehicles/kart/kart_data.h"
#include "engine/vehicles/kart/kart_driver.h"
#include "engine/vehicles/kart/kart_logger.h"
#include "engine/vehicles/kart/kart_step.h"
#include "engine/vehicles/kart/kart_wheel.h"
#include "engine/vehicles/veh_body.h"
#include "engine/vehicles/veh_cfg.h"
#include "engine/vehicles/veh_model.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

// Category and collide bits of the kart's geometry.
static constexpr unsigned kKartSpaceCategory = 768, kKartBodyCategory = 256, kKartWheelCategory = 512;
// 3843 and 3842 differ in the lowest bit alone, which wheels leave out. The space category 768 is
// 256 + 512, the union of the body and wheel categories.
static constexpr unsigned kKartBodyCollide = 3843, kKartWheelCollide = 3842;

static_assert(offsetof(LocalKart, globalId) == offsetof(VehicleHead, globalId) &&
                  offsetof(LocalKart, world) == offsetof(VehicleHead, world),
              "the kart record starts with the head the world reads");

// The kart's parts ride on its front, central and rear chassis bodies.
static const Mat4* KartPartPoses(const LocalKart* kart)
{
    return kart->bodyPoses;
}

// The guard's view of a kart: its three chassis bodies, the driver and the
// parts that came off.
static int KartModelBodies(void* vehicle, dBodyID* out, int capacity)
{
    // VehPutBody is called 4 + parts.count times, so a kart with five parts offers nine handles;
    // capacity goes along with each to bound the writes to out.
    const LocalKart* kart = static_cast<const LocalKart*>(vehicle);
    int n = 0;
    for (dBodyID b : kart->bodies)
        VehPutBody(b, out, capacity, &n);
    VehPutBody(kart->driverBody, out, capacity, &n);
    for (int p = 0; p < kart->parts.count; p++)
        VehPutBody(kart->parts.parts[p].detachedBody, out, capacity, &n);
    return n;
}

static void KartModelStop(void* vehicle)
{
    // Goes through the id, so KartDisable looks the record up again, and its result is dropped.
    KartDisable(static_cast<LocalKart*>(vehicle)->globalId);
}

void KartRegisterModel()
{
    // Zero-filled first, so a hook that is not set below stays null. KartCreate runs this for each
    // kart it makes, registering the same table again.
    PhyVehicleModel model = {};
    model.preStep = VehStepEntry<LocalKart, KartPreStep>;
    model.loggerStep = VehLoggerEntry<LocalKart, KartLoggerStep>;
    model.postStep = VehStepEntry<LocalKart, KartPostStep>;
    model.release = VehReleaseEntry<LocalKart, KartRelease>;
    model.impact = VehImpactEntry<LocalKart, KartPartPoses, KartWheelContact, true>;
    model.contactMass = VehContactMassEntry<LocalKart>;
    model.timer = VehTimerEntry<LocalKart>;
    model.bodies = KartModelBodies;
    model.stop = KartModelStop;
    model.name = VehNameEntry<LocalKart>;
    model.modelFault = VehModelFaultEntry<LocalKart, KartModelFault>;
    VehRegisterModel<LocalKart>(VEH_KART_LOCAL, model);
}

LocalKart* PhyWorldAddKartLocal(int* outId, int worldIndex)
{
    // Null when the record cannot be added; KartCreate then has nothing to release.
    return VehWorldAdd<LocalKart>(VEH_KART_LOCAL, outId, worldIndex);
}

void PhyWorldRemoveKartLocal(int globalId)
{
    PhyWorldRemoveVehicle(VEH_KART_LOCAL, globalId);
}

LocalKart* PhyWorldFindKartLocal(int globalId)
{
    return VehWorldFind<LocalKart>(VEH_KART_LOCAL, globalId);
}

// ---- tyres and masses ---------------------------------------------------------

int KartNameTyreSets(LocalKart* kart)
{
    // The definition reader refuses more sets than the list holds.
    CarBuildTyreSetSlots(&kart->tyres, &kart->sets);
    return 0;
}

// The tyre a type puts on a wheel, or null when the index is negative or beyond the list. Both
// callers handle null: the mass sum counts 0 and KartWheelTyres leaves the wheel alone.
static const TyreParams* KartTypeTyre(const VehTyreSetType* type, int wheel)
{
    const int t = VehWheelTyre(type, wheel);
    // Checked against the array size as well as tyreCount, so a count larger than the array cannot
    // lead past its end.
    if (t < 0 || t >= type->tyreCount || t >= VEH_TYRES_PER_TYPE)
        return nullptr;
    return &type->tyres[t];
}

// A type's four tyres; a stagger wheel counts the lightest stagger tyre.
static float KartTypeTyreMass(const VehTyreSetType* type)
{
    // With fixed tyres of 2.0, 2.0 and 3.0 and a stagger wheel that may take 3.5 or 3.2, the
    // result is 2.0 + 2.0 + 3.0 + 3.2 = 10.2.
    float sum = 0.0f;
    for (int w = 0; w < KART_WHEELS; w++) {
        // -1 marks a stagger wheel, whose tyre is one of several choices and so has no single
        // index here.
        if (type->wheelTyre[w] != -1) {
            const TyreParams* t = KartTypeTyre(type, w);
            sum += t ? t->mass : 0.0f;
            continue;
        }
        float lightest = FLT_MAX;
        // The lower bound of 1 means the first choice is looked at even when the count is 0; the
        // upper bound keeps c inside the array.
        const int n = std::clamp(type->stagger.count, 1, static_cast<int>(VEH_STAGGERS));
        for (int c = 0; c < n; c++) {
            const int t = type->stagger.tyre[c];
            if (t >= 0 && t < type->tyreCount && t < VEH_TYRES_PER_TYPE)
                lightest = std::min(lightest, type->tyres[t].mass);
        }
        // FLT_MAX still standing means no choice named a usable tyre; it must not reach the sum,
        // where it would swamp the other wheels.
        sum += lightest == FLT_MAX ? 0.0f : lightest;
    }
    return sum;
}

// The kart's mass with its driver and lightest tyres. Ballast is left out because
// KartUpdateBallast derives it from this sum, and fuel is not counted either.
float KartBaseMass(const LocalKart* kart)
{
    float m = 0.0f;
    for (int p = 0; p < kart->parts.count; p++)
        m += kart->parts.parts[p].mass;
    m += kart->chassis.frontMass + kart->chassis.centralMass + kart->chassis.rearMass;
    m += kart->engine.mass;
    for (int b = 0; b < std::clamp(kart->batteries.count, 0, static_cast<int>(KART_BATTERY_PACKS)); b++)
        m += kart->batteries.mass[b];
    m += kart->driver.mass;
    float tyres = FLT_MAX;
    // The lightest type counts, not the fitted one, so ballast does not change with the tyre
    // choice. With types of 11.0 and 10.2 the sum takes 10.2, and a kart on the heavier type
    // weighs 0.8 more than this sum says.
    for (int t = 0; t < std::min(kart->tyres.typeCount, static_cast<int>(VEH_TYRE_SET_TYPES)); t++)
        tyres = std::min(tyres, KartTypeTyreMass(&kart->tyres.types[t]));
    return m + (tyres == FLT_MAX ? 0.0f : tyres);
}

int KartUpdateBallast(LocalKart* kart)
{
    // A minimum of 160 with a base mass of 152.5 gives 7.5 of ballast; a base mass of 165 gives 0,
    // since ballast cannot make a kart lighter.
    kart->ballast.mass = std::max(0.0f, kart->minimumMass - KartBaseMass(kart));
    return 0;
}

int KartWheelTyres(LocalKart* kart)
{
    const int type = std::clamp(kart->tyres.typeCurrent, 0, VEH_TYRE_SET_TYPES - 1);
    for (int w = 0; w < KART_WHEELS; w++) {
        // The parameters are copied into the wheel, so later edits to the type's list do not reach
        // it until this runs again. A wheel with no valid tyre keeps the one it had.
        const TyreParams* t = KartTypeTyre(&kart->tyres.types[type], w);
        if (t)
            kart->wheels[w].tyre = *t;
    }
    return 0;
}

int KartFitTyres(LocalKart* kart)
{
    const int type = std::clamp(kart->tyres.typeCurrent, 0, VEH_TYRE_SET_TYPES - 1);
    kart->fittedSet = VehFirstTyreSet(&kart->tyres, type);
    // Must come before the loop, which takes each pressure setting from the tyre just copied into
    // the wheel.
    KartWheelTyres(kart);
    for (KartWheel& wheel : kart->wheels) {
        wheel.pressureSetting = wheel.tyre.pressure.defaultPos;
        wheel.pressure = 0.0f;
    }
    return 0;
}

// ---- checks and bodies --------------------------------------------------------

// Every mass and wheel size checked before anything is built, each refusal
// named with its file, key and value; the bodies' own masses are set at
// placing.
static bool KartBuildable(const LocalKart* kart, dMass* driverMass, const char* chassis, const char* tyres,
                          const char* driver)
{
    // KartStartValues must have run, because the last check reads the tyres it fitted to the
    // wheels. The first failure ends the checks, so one refusal is named at a time.
    const KartChassis& c = kart->chassis;
    const struct {
        const char* part;
        float mass;
        Vec3 inertia;
    } parts[] = {{"Front", c.frontMass, c.frontInertia},
                 {"Central", c.centralMass, c.centralInertia},
                 {"Rear", c.rearMass, c.rearInertia}};
    // Scratch for the chassis checks; the driver's mass is the one result handed on, through
    // driverMass, to KartCreateBodies.
    dMass m;
    for (const auto& p : parts) {
        if (VehParameterMass(&m, p.mass, p.inertia))
            continue;
        char massKey[48], inertiaKey[48], inertia[CFG_QUOTE_SIZE];
        // For the rear part the keys become Chassis/RearMass and Chassis/RearInertia. The refusal
        // is filed under the mass key, with the inertia quoted in the reason because either may be
        // at fault.
        std::snprintf(massKey, sizeof(massKey), "Chassis/%sMass", p.part);
        std::snprintf(inertiaKey, sizeof(inertiaKey), "Chassis/%sInertia", p.part);
        CfgQuotePathKey(inertia, chassis, inertiaKey);
        char why[CFG_QUOTE_SIZE + 120];
        std::snprintf(why, sizeof(why), "no body has this mass with %s = %s (each above 0); the kart is refused",
                      inertiaKey, inertia);
        CfgNameRefusedPathKey(chassis, massKey, why);
        return false;
    }
    const float* box = kart->driver.inertiaBox;
    // Besides checking, this fills driverMass, which must be valid before the driver's body is
    // made.
    if (!VehBoxMass(driverMass, kart->driver.mass, Vec3{box[0], box[1], box[2]})) {
        char sides[CFG_QUOTE_SIZE];
        CfgQuotePathKey(sides, driver, "inertiabox");
        char why[CFG_QUOTE_SIZE + 120];
        std::snprintf(why, sizeof(why),
                      "a driver's mass and sides (inertiabox = %s) must be above 0; the kart is refused", sides);
        CfgNameRefusedPathKey(driver, "mass", why);
        return false;
    }
    if (!KartSeatHolds(kart->driver.mass)) {
        CfgNameRefusedPathKey(driver, "mass",
                              "the seat's springs cannot hold a driver this heavy; the kart is refused");
        return false;
    }
    for (const KartWheel& w : kart->wheels) {
        // These two values become the wheel cylinder's radius and length in KartCreateBodies.
        if (!VehFinitePositive(w.tyre.radius) || !VehFinitePositive(w.tyre.width)) {
            CfgNameRefusal(tyres, "radius and width", "a tyre's radius and width must be above 0; the kart is refused",
                           "%g; %g", w.tyre.radius, w.tyre.width);
            return false;
        }
    }
    return true;
}

static void KartCreateBodies(LocalKart* kart, const dMass& driverMass)
{
    PhysWorld* w = kart->world;
    // Index 0 is the front, 1 the central and 2 the rear body. A new ODE body has a default mass
    // of its own, so these three are not ready to simulate until theirs are set.
    for (dBodyID& b : kart->bodies)
        b = dBodyCreate(w->world);
    // The central body is the first body of both hinges; the second is the front for h = 0 and the
    // rear for h = 1. Anchors and axes are not set here.
    for (int h = 0; h < 2; h++) {
        kart->hinges[h] = dJointCreateHinge(w->world, nullptr);
        dJointAttach(kart->hinges[h], kart->bodies[1], kart->bodies[h == 0 ? 0 : 2]);
    }
    // Made before the parts and wheels, which are created inside it. Its category covers bodies
    // and wheels because ODE tests a space's bits before looking at what it holds; a narrower mask
    // would hide contents that should collide.
    kart->space = VehTaggedSpace(w->space, kKartSpaceCategory, kKartBodyCollide, &kart->tag, GEOM_KART_BODY, kart, 0);
    // The chassis shapes all go on the central body, so they follow its pose and not the twist of
    // the front or rear.
    PhyCollSetCreateGeoms(&kart->chassis.coll, kart->space, kart->bodies[1], nullptr, kKartBodyCategory);
    PhyCollSetSetCollideBits(&kart->chassis.coll, kKartBodyCollide);
    PhyPartsCreate(&kart->parts, w, kart->space, kKartBodyCategory, GEOM_KART_BODY, kart, kart->bodies, 3);
    PhyPartsSetCollideBits(&kart->parts, kKartBodyCollide);
    for (int i = 0; i < KART_WHEELS; i++) {
        // A space and tag per wheel, with the wheel's index in the tag, let a contact be traced to
        // the wheel it belongs to.
        kart->wheelSpaces[i] = VehTaggedSpace(kart->space, kKartWheelCategory, kKartWheelCollide, &kart->wheelTags[i],
                                              GEOM_KART_WHEEL, kart, i);
        const TyreParams& t = kart->wheels[i].tyre;
        // ODE lays a cylinder along its local z axis, with the width as its length. No offset is
        // given here, so the wheel sits at its body's origin until one is set.
        dGeomID g = dCreateCylinder(kart->wheelSpaces[i], t.radius, t.width);
        dGeomSetCategoryBits(g, kKartWheelCategory);
        dGeomSetCollideBits(g, kKartWheelCollide);
        // Wheels 0 and 1 ride on the front body, the others on the rear; none is on the central
        // body.
        dGeomSetBody(g, kart->bodies[i < 2 ? 0 : 2]);
        kart->wheelGeoms[i] = g;
    }
    kart->driverBody = dBodyCreate(w->world);
    PhyBodySetMass(kart->driverBody, &driverMass);
}

// ---- the operations ------------------------------------------------------------

static void KartStartValues(LocalKart* kart, int tyreStateLock)
{
    kart->tyreStateLock = tyreStateLock;
    // Builds the slots whose records the loop below clears, so it has to come first.
    KartNameTyreSets(kart);
    for (int s = 0; s < kart->sets.count; s++)
        std::memset(kart->sets.slots[s].records, 0, sizeof(kart->sets.slots[s].records));
    // Gives the wheels the tyre sizes that KartBuildable checks and KartCreateBodies builds from.
    KartFitTyres(kart);
    KartUpdateBallast(kart);
    KartEngineState* es = &kart->engineState;
    es->cylinderTemperature = es->waterTemperature = 0.0;
    es->thermostat = 0.0f;
    es->fuel = es->battery = 0.0;
    float weights[VEH_PROBES];
    VehProbeWeights(weights);
    for (KartWheel& w : kart->wheels)
        std::copy(weights, weights + VEH_PROBES, w.probeWeight);
    // What the contact rules weigh until the mass update runs.
    kart->mass = KartBaseMass(kart) + kart->ballast.mass;
}

int KartCreate(int* outId, int world, const char* definition, const char* bodywork, const char* chassis,
               const char* engine, const char* tyres, const char* driver, const char* frontBumper, const char* sidePods,
               const char* rearBumper, const char* expectedId, int tyreStateLock, int timerReport)
{
    // Cleared at once and set again as the last step, so a caller sees a nonzero id only for a
    // finished kart.
    if (outId)
        *outId = 0;
    KartRegisterModel();
    int id = 0;
    LocalKart* kart = PhyWorldAddKartLocal(&id, world);
    if (!kart)
        return 1;
    // The count of refusals before loading. If it is unchanged after a failure, the loader named
    // no cause and the general message is given; if it went from 3 to 4, the specific one stands
    // alone.
    const int named = CfgRefusalsNamed();
    if (KartLoadData(kart, definition, bodywork, chassis, engine, tyres, driver, frontBumper, sidePods, rearBumper) !=
        0) {
        if (CfgRefusalsNamed() == named)
            CfgNameRefusedFile(definition ? definition : "(no kart file)",
                               "the kart's files do not load: a file it names is missing or its id differs; the kart "
                               "is refused");
        // The release needs the record, so it comes before the removal; kart must not be used
        // after that.
        KartRelease(kart);
        PhyWorldRemoveKartLocal(id);
        return 1;
    }
    // A null expectedId accepts whatever id the definition carries, and letter case does not
    // matter.
    if (expectedId && StrICmp1252(kart->id, expectedId) != 0) {
        CfgNameRefusal(definition, "id", "the kart is asked for by another id; the kart is refused", "%s", kart->id);
        KartRelease(kart);
        PhyWorldRemoveKartLocal(id);
        return 1;
    }
    KartStartValues(kart, tyreStateLock);
    dMass driverMass;
    if (!KartBuildable(kart, &driverMass, chassis, tyres, driver)) {
        KartRelease(kart);
        PhyWorldRemoveKartLocal(id);
        return 1;
    }
    KartCreateBodies(kart, driverMass);
    kart->timerReport = timerReport;
    // Cleared before linking, since clearing afterwards would wipe out what the link stored in it.
    std::memset(&kart->wake, 0, sizeof(kart->wake));
    VehWakeLink(&kart->wake, kart->world);
    // A new kart starts at rest and out of collision, because its bodies have not been placed yet.
    // The record is found by id, which works as it was added above.
    KartDisable(id);
    if (outId)
        *outId = id;
    return 0;
}

// Takes the kart out of the simulation without freeing anything. Returns 1 when no kart has this
// id; the null checks let it run on a kart whose bodies or space do not exist.
int KartDisable(int globalId)
{
    LocalKart* kart = PhyWorldFindKartLocal(globalId);
    if (!kart)
        return 1;
    // An ODE space is itself a geometry, so disabling it takes the chassis, parts and wheels
    // inside out of collision in one call.
    if (kart->space)
        dGeomDisable(reinterpret_cast<dGeomID>(kart->space));
    for (dBodyID b : kart->bodies) {
        if (b)
            dBodyDisable(b);
    }
    // A part that came off has a body of its own and would go on moving after the chassis bodies
    // stop.
    for (int p = 0; p < kart->parts.count; p++) {
        if (kart->parts.parts[p].detachedBody)
            dBodyDisable(kart->parts.parts[p].detachedBody);
    }
    if (kart->driverBody)
        dBodyDisable(kart->driverBody);
    kart->wake.active = 0;
    kart->running = 0;
    return 0;
}

// Frees what the kart owns at whatever stage its creation ended, but leaves the record to the
// caller, who removes it by id afterwards. Joint, body and space handles are set to null, so a
// second call skips them.
void KartRelease(LocalKart* kart)
{
    for (MotionHistory& m : kart->motion)
        VehMotionFree(&m);
    VehLogFree(&kart->logger);
    if (kart->world)
        VehWakeUnlink(&kart->wake, kart->world);
    // The parts' spaces and bodies go before the kart space holding them.
    PhyPartsDestroy(&kart->parts);
    KartReleaseData(kart);
    // Destroying a body in ODE does not destroy the joints attached to it, so the hinges have to
    // be destroyed themselves.
    for (dJointID& j : kart->hinges) {
        if (j)
            dJointDestroy(j);
        j = nullptr;
    }
    // ODE detaches the geometries of a body it destroys, so those still in the kart space hold no
    // dead body when the space goes next.
    for (dBodyID* b : {&kart->bodies[0], &kart->bodies[1], &kart->bodies[2], &kart->driverBody}) {
        if (*b)
            dBodyDestroy(*b);
        *b = nullptr;
    }
    // The kart space takes the wheel spaces and every geometry along.
    if (kart->space)
        dSpaceDestroy(kart->space);
    kart->space = nullptr;
    // The collision set's geometries went with the space; a count of 0 keeps later code from
    // walking over dead handles. The wheel handles are cleared for the same reason.
    kart->chassis.coll.geomCount = 0;
    for (int i = 0; i < KART_WHEELS; i++) {
        kart->wheelSpaces[i] = nullptr;
        kart->wheelGeoms[i] = nullptr;
    }
}
