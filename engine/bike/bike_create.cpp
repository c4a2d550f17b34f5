// Construction and destruction of a local bike. A bike is built whole or not
// at all: every failure after the record was added tears down what was made
// and removes the record with its id, so the caller never sees half a bike.
#include "engine/bike/bike_create.h"
#include "engine/physics/phys_guard.h"

#include "engine/bike/bike_step.h"

#include "engine/bike/bike_data.h"
#include "engine/bike/bike_rider.h"
#include "engine/bike/bike_setup.h"
#include "engine/vehicles/curve_eval.h"
#include "engine/bike/remote_bike.h"
#include "engine/bike/rider_body.h"
#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/vehicle_steps.h"
#include "engine/vehicles/veh_body.h"
#include "engine/vehicles/veh_cfg.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

// Collide bits by collide mode: parts and spaces, wheels.
static constexpr unsigned kPartBitsAll = 0xF03, kWheelBitsAll = 0xF02;
// Against the masks for mode 0 these drop bits 10 and 11. In both modes the wheel mask is the part
// mask without bit 0.
static constexpr unsigned kPartBitsLocal = 0x303, kWheelBitsLocal = 0x302;

// The functions from here to BikeModelFault adapt the bike to the vehicle table, which hands
// records over as void pointers. The casts hold because the table entry is registered under
// VEH_BIKE_LOCAL, the kind PhyWorldAddBikeLocal creates.
static int BikeModelSetCollideMode(void* vehicle, int mode)
{
    return BikeSetCollideMode(static_cast<LocalBike*>(vehicle), mode);
}

static void BikeModelRelease(void* vehicle)
{
    BikeRelease(static_cast<LocalBike*>(vehicle));
}

static int BikeModelPreStep(void* vehicle, float dt)
{
    return BikePreStep(static_cast<LocalBike*>(vehicle), dt);
}

static int BikeModelLoggerStep(void* vehicle)
{
    return BikeLoggerStep(static_cast<LocalBike*>(vehicle));
}

static int BikeModelPostStep(void* vehicle, float dt)
{
    return BikePostStep(static_cast<LocalBike*>(vehicle), dt);
}

// The contact rules weigh the chassis, with the rider while aboard.
static double BikeModelContactMass(const void* vehicle, int riderAboard)
{
    const auto* bike = static_cast<const LocalBike*>(vehicle);
    return riderAboard ? bike->chassis.mass + bike->rider.bodyMass : bike->chassis.mass;
}

static int BikeModelRiderFallen(const void* vehicle)
{
    return static_cast<const LocalBike*>(vehicle)->rider.fallen;
}

// Hands out pointers into the record, not copies, so whoever holds them sees later changes and
// must drop them before the record goes.
static void BikeModelTimer(void* vehicle, VehicleTimer* out)
{
    auto* bike = static_cast<LocalBike*>(vehicle);
    *out = VehicleTimer{&bike->running, &bike->clock, &bike->lastHundredths, &bike->timerReport};
}

// Fills out in a fixed order and returns how many entries were written: a capacity of 4 gives
// chassis, steering, front and rear suspension. Entries may be null, since a rigid front or a
// hardtail has no body of its own there.
static int BikeModelBodies(void* vehicle, dBodyID* out, int capacity)
{
    auto* bike = static_cast<LocalBike*>(vehicle);
    const dBodyID bodies[7] = {bike->chassis.body,        bike->steering.body,  bike->frontSuspension.body,
                               bike->rearSuspension.body, bike->wheels[0].body, bike->wheels[1].body,
                               bike->rider.body};
    const int n = capacity < 7 ? capacity : 7;
    for (int i = 0; i < n; i++)
        out[i] = bodies[i];
    return n;
}

static void BikeModelStop(void* vehicle)
{
    BikeDisableRecord(static_cast<LocalBike*>(vehicle));
}

static const char* BikeModelName(const void* vehicle)
{
    return static_cast<const LocalBike*>(vehicle)->id;
}

// The values the bike's model carries from step to step outside its bodies:
// the engine, its heat, the clutch and the gearbox's shafts (the wheels spin
// in their bodies).
static int BikeModelFault(const void* vehicle)
{
    const LocalBike* bike = static_cast<const LocalBike*>(vehicle);
    // A bike that is not running is never reported, whatever values it still carries.
    if (!bike->running)
        return PHY_FAULT_NONE;
    const double values[] = {bike->run.engineSpeed,         bike->run.engineTemperature,
                             bike->run.coolantTemperature,  bike->drive.engine.clutchTorque,
                             bike->drive.shafts.inputSpeed, bike->drive.shafts.outputSpeed};
    // Paired with the values by index, so a new value needs its fault code at the same place. Both
    // shaft speeds report the same driveline fault.
    static const int kFaults[] = {PHY_FAULT_ENGINE_SPEED, PHY_FAULT_ENGINE_HEAT, PHY_FAULT_COOLANT_HEAT,
                                  PHY_FAULT_CLUTCH,       PHY_FAULT_DRIVELINE,   PHY_FAULT_DRIVELINE};
    static_assert(std::size(values) == std::size(kFaults));
    return PhyGuardModelFault(values, kFaults, static_cast<int>(std::size(values)));
}

// A record can also be looked at as a VehicleHead, so these two fields must sit at the same
// offsets in both types. Moving either one in LocalBike stops the build here instead of giving
// wrong ids or worlds at run time.
static_assert(offsetof(LocalBike, globalId) == offsetof(VehicleHead, globalId) &&
              offsetof(LocalBike, world) == offsetof(VehicleHead, world));

void BikeRegisterModel()
{
    // Zeroed first, so any hook not set below stays null.
    PhyVehicleModel model = {};
    model.preStep = BikeModelPreStep;
    model.loggerStep = BikeModelLoggerStep;
    model.postStep = BikeModelPostStep;
    model.setCollideMode = BikeModelSetCollideMode;
    model.release = BikeModelRelease;
    // Tells the table how large a local bike's record is; it follows the struct by itself when
    // fields are added.
    model.recordSize = static_cast<int>(sizeof(LocalBike));
    model.contactMass = BikeModelContactMass;
    model.riderFallen = BikeModelRiderFallen;
    model.timer = BikeModelTimer;
    model.bodies = BikeModelBodies;
    model.stop = BikeModelStop;
    model.name = BikeModelName;
    model.modelFault = BikeModelFault;
    PhyVehicleRegister(VEH_BIKE_LOCAL, &model);
    BikeRemoteRegisterModel();
}

// Adds a bare record for the bike and gives its id; BikeCreate fills it in, and gives up when this
// returns null.
LocalBike* PhyWorldAddBikeLocal(int* outId, int worldIndex)
{
    return static_cast<LocalBike*>(PhyWorldAddVehicle(VEH_BIKE_LOCAL, outId, worldIndex));
}

// Takes out only the record. Whatever the record holds must be freed first, through BikeRelease or
// BikeFreeData, or its handles are lost.
void PhyWorldRemoveBikeLocal(int globalId)
{
    PhyWorldRemoveVehicle(VEH_BIKE_LOCAL, globalId);
}

// Null when no local bike has this id; the operations taking an id turn that into a result of 1.
LocalBike* PhyWorldFindBikeLocal(int globalId)
{
    return static_cast<LocalBike*>(PhyWorldFindVehicle(VEH_BIKE_LOCAL, globalId));
}

// ---- checks ------------------------------------------------------------------
// Each check names what it refuses (file, key, value), so that whoever made
// the bike can mend it from the log.

// The tyre file of kind k of wheel w, as the tyre list names it; the list
// itself when it names none.
static void BikeTyreFile(char* path, const char* tyresPath, int wheel, int kind)
{
    // The list's own path goes in first, so every early way out still leaves a usable name for the
    // message.
    StrCopy(path, STR_PATH_SIZE, tyresPath ? tyresPath : "");
    int list = 0;
    if (!tyresPath || CfgOpen(&list, tyresPath) != 0)
        return;
    char file[STR_PATH_SIZE];
    if (VehCfgReadFile(list, file, StrPathFolder(tyresPath), "wheel%d/tyre%d/params", wheel, kind) == 0)
        StrCopy(path, STR_PATH_SIZE, file);
    CfgClose(list);
}

// The tyre formulas divide by these and the tyre cylinder is built of them.
static bool BikeTyreOk(const TyreData& t, const char* tyresPath, int wheel, int kind)
{
    // Each row pairs a key of the tyre file with its value and verdict, so the message can name
    // the exact key. A radius of 0.30 with a tread radius of 0.35 fails on TorusRadius, although
    // both numbers are above 0.
    const struct {
        const char* key;
        double value;
        bool ok;
    } checks[] = {
        {"Radius", t.radius, VehFinitePositive(t.radius)},
        {"TorusRadius", t.torusRadius, VehFinitePositive(t.torusRadius) && t.torusRadius < t.radius},
        {"Width", t.width, VehFinitePositive(t.width)},
        {"Fz0", t.mf.Fz0, VehFinitePositive(t.mf.Fz0)},
    };
    // Stops at the first bad value, so a tyre with several gets one message at a time.
    for (const auto& c : checks) {
        if (c.ok)
            continue;
        char path[STR_PATH_SIZE];
        BikeTyreFile(path, tyresPath, wheel, kind);
        // The tread radius may be refused for the radius it must stay below:
        // both are named.
        char radius[CFG_QUOTE_SIZE];
        CfgQuotePathKey(radius, path, "Radius");
        char why[CFG_QUOTE_SIZE + 160];
        std::snprintf(why, sizeof(why),
                      "a tyre needs a radius, a tread radius below it (Radius = %s), a width and a reference load "
                      "above 0; the bike is refused",
                      radius);
        CfgNameRefusedPathKey(path, c.key, why);
        return false;
    }
    return true;
}

// Checks the fitted tyre of both wheels and then every kind the wheel carries, so a bad tyre is
// refused even when it is not the one fitted at the start.
static bool BikeTyresOk(const LocalBike* bike, const char* tyresPath)
{
    for (int w = 0; w < 2; w++) {
        const BikeWheel& wheel = bike->wheels[w];
        if (!wheel.tyre || !BikeTyreOk(*wheel.tyre, tyresPath, w, wheel.currentTyre))
            return false;
        for (int k = 0; k < wheel.tyreCount && k < TYRE_MAX_KINDS; k++) {
            if (!BikeTyreOk(wheel.tyres[k], tyresPath, w, k))
                return false;
        }
    }
    return true;
}

// A body's mass from its total and its moments (a box's sides when box is
// set); false, with the keys named, when the dynamics library cannot take it.
static bool BikePartMass(dMass* m, bool box, double mass, const Vec3& moments, const char* dataPath, const char* part)
{
    // Both helpers fill m on success, so the check and the making of the mass are one step and
    // BikeCreateBodies can use the result as it is.
    if (box ? VehBoxMass(m, mass, moments) : VehParameterMass(m, mass, moments))
        return true;
    char key[CFG_KEY_SIZE];
    // Works out which key to blame: for the part "Steer", a mass of 0 names Steer/Mass, while a
    // good mass with a bad side names Steer/InertiaBox.
    if (!VehFinitePositive(mass)) {
        std::snprintf(key, sizeof(key), "%s/Mass", part);
        CfgNameRefusedPathKey(dataPath, key, "a mass must be above 0; the bike is refused");
    } else {
        std::snprintf(key, sizeof(key), "%s/%s", part, box ? "InertiaBox" : "Inertia");
        CfgNameRefusedPathKey(dataPath, key,
                              box ? "a body's sides must be above 0; the bike is refused"
                                  : "no body has these moments of inertia with its mass (each above 0, none larger "
                                    "than the other two together); the bike is refused");
    }
    return false;
}

// The wheel body weighs the selected brake disc and the current tyre.
static bool BikeWheelMass(dMass* m, const BikeWheel& wheel, int w, const char* dataPath, const char* tyresPath)
{
    // An index outside the disc array falls back to disc 0, so the lookup below stays inside the
    // array.
    const int d = wheel.discCurrent >= 0 && wheel.discCurrent < BIKE_MAX_DISCS ? wheel.discCurrent : 0;
    const BrakeDisc& disc = wheel.discs[d];
    const TyreData& tyre = *wheel.tyre;
    Vec3 inertia;
    // Disc and tyre turn together about the same axle, so their moments add, as their masses do in
    // the next step: a disc of 1.5 and a tyre of 5 make a wheel of 6.5.
    Vec3Add(&inertia, &disc.inertia, &tyre.inertia);
    if (VehParameterMass(m, disc.mass + tyre.mass, inertia))
        return true;
    // Any of four numbers from two files may be at fault, so the message quotes all of them: the
    // disc's mass as the refused key, the other three in the reason.
    char key[CFG_KEY_SIZE];
    std::snprintf(key, sizeof(key), "wheel%d/brake/disc%d/Inertia", w, d);
    char path[STR_PATH_SIZE];
    BikeTyreFile(path, tyresPath, w, wheel.currentTyre);
    char discInertia[CFG_QUOTE_SIZE], tyreMass[CFG_QUOTE_SIZE], tyreInertia[CFG_QUOTE_SIZE];
    CfgQuotePathKey(discInertia, dataPath, key);
    CfgQuotePathKey(tyreMass, path, "Mass");
    CfgQuotePathKey(tyreInertia, path, "Inertia");
    // The key buffer is used again for the mass, which is why the disc's inertia had to be quoted
    // before this.
    std::snprintf(key, sizeof(key), "wheel%d/brake/disc%d/Mass", w, d);
    char why[STR_PATH_SIZE + 3 * CFG_QUOTE_SIZE + 160];
    std::snprintf(why, sizeof(why),
                  "with the disc's Inertia = %s and the tyre's Mass = %s and Inertia = %s (%s) the wheel has no mass "
                  "a body can have; the bike is refused",
                  discInertia, tyreMass, tyreInertia, path);
    CfgNameRefusedPathKey(dataPath, key, why);
    return false;
}

// The masses of every body the bike will have, each checked before anything
// is built.
struct BikeMasses {
    dMass chassis, steer, wheels[2], fork, swingarm;
};

// Fills m part by part and stops at the first refusal. The fork is left unset for a rigid front
// and the swingarm for a hardtail; BikeCreateBodies makes those bodies under the same conditions,
// so the two must be changed together.
static bool BikeMassesOk(const LocalBike* bike, BikeMasses* m, const char* dataPath, const char* tyresPath)
{
    const BikeGeometry& g = bike->geometry;
    if (!BikePartMass(&m->chassis, false, bike->chassis.mass, bike->chassis.inertia, dataPath, "Chassis") ||
        !BikePartMass(&m->steer, true, bike->steering.mass, bike->steering.inertiaBox, dataPath, "Steer") ||
        !BikeWheelMass(&m->wheels[0], bike->wheels[0], 0, dataPath, tyresPath) ||
        !BikeWheelMass(&m->wheels[1], bike->wheels[1], 1, dataPath, tyresPath))
        return false;
    if (g.frontKind != BIKE_FRONT_RIGID &&
        !BikePartMass(&m->fork, true, bike->frontSuspension.mass, bike->frontSuspension.inertiaBox, dataPath,
                      "Front_Suspension"))
        return false;
    // A hardtail has no swingarm to weigh and passes at once; otherwise the swingarm's check
    // decides.
    return g.rearKind == BIKE_REAR_HARDTAIL ||
           BikePartMass(&m->swingarm, true, bike->rearSuspension.mass, bike->rearSuspension.inertiaBox, dataPath,
                        "Rear_Suspension");
}

// ---- bodies ------------------------------------------------------------------

static dSpaceID BikeSubSpace(dSpaceID parent, unsigned category, GeomTag* tag, int tagClass, LocalBike* bike, int sub)
{
    // Every part gets a space of its own inside the bike's space, with a tag that leads from the
    // space back to the bike and the part. The library keeps only the pointer to the tag, so the
    // tag lives in the record and must not move while the space exists.
    dSpaceID space = dSimpleSpaceCreate(parent);
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(space), category);
    tag->tagClass = tagClass;
    tag->owner = bike;
    tag->subIndex = sub;
    dGeomSetData(reinterpret_cast<dGeomID>(space), tag);
    return space;
}

// Makes a body with its mass set. The mass must already have passed BikeMassesOk, as nothing is
// checked here.
static dBodyID BikeBody(dWorldID world, const dMass& m)
{
    dBodyID body = dBodyCreate(world);
    PhyBodySetMass(body, &m);
    return body;
}

// Builds every dynamics-library object of the bike; on failure what was built
// stays in the record for BikeRelease. No anchor, axis or limit is set: the
// placement sets them from the setup.
static int BikeCreateBodies(LocalBike* bike, const BikeMasses& m)
{
    PhysWorld* w = bike->world;
    const BikeGeometry& g = bike->geometry;
    // These two flags decide both which bodies are made and how the joints are attached further
    // down.
    const bool fork = g.frontKind != BIKE_FRONT_RIGID;
    const bool swingarm = g.rearKind != BIKE_REAR_HARDTAIL;
    const dMass& chassisMass = m.chassis;
    const dMass& steerMass = m.steer;
    const dMass* wheelMass = m.wheels;
    const dMass& forkMass = m.fork;
    const dMass& swingarmMass = m.swingarm;

    // Everything the bike collides with hangs under this one space, so disabling or destroying it
    // reaches all the parts.
    bike->space = dSimpleSpaceCreate(w->space);
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(bike->space), COLL_CAT_BIKE_BODY | COLL_CAT_BIKE_WHEEL);

    BikeChassis* c = &bike->chassis;
    c->body = BikeBody(w->world, chassisMass);
    // The last argument numbers the part: 0 chassis, 1 front suspension, 2 rear suspension, 3
    // steering. Wheels use their own index under a different tag class.
    c->space = BikeSubSpace(bike->space, COLL_CAT_BIKE_BODY, &c->tag, GEOM_BIKE_BODY, bike, 0);
    PhyCollSetCreateGeoms(&c->collision, c->space, c->body, &g.chassisMass, COLL_CAT_BIKE_BODY);

    BikeSteering* st = &bike->steering;
    st->body = BikeBody(w->world, steerMass);
    // The steering head is a ball joint, which holds the position, paired with an angular motor
    // for the rotation. The swingarm pivot below is made the same way.
    st->headJoint = dJointCreateBall(w->world, nullptr);
    // The library writes the joint's forces into this record field at each step, so the record
    // must outlive the joint.
    dJointSetFeedback(st->headJoint, &st->headFeedback);
    st->headMotor = dJointCreateAMotor(w->world, nullptr);
    st->space = BikeSubSpace(bike->space, COLL_CAT_BIKE_BODY, &st->tag, GEOM_BIKE_BODY, bike, 3);
    PhyCollSetCreateGeoms(&st->collision, st->space, st->body, &g.steerMass, COLL_CAT_BIKE_BODY);

    // A quarter turn about y carries the z axis onto x; both wheels share the matrix.
    dMatrix3 axisX;
    dRFromAxisAndAngle(axisX, 0, 1, 0, static_cast<dReal>(MTH_PI / 2.0));
    for (int i = 0; i < 2; i++) {
        BikeWheel* wheel = &bike->wheels[i];
        wheel->body = BikeBody(w->world, wheelMass[i]);
        wheel->space = BikeSubSpace(bike->space, COLL_CAT_BIKE_WHEEL, &wheel->tag, GEOM_BIKE_WHEEL, bike, i);
        const TyreData& t = *wheel->tyre;
        // The tyre's width is an angle in degrees, measured on the circle of the tread's
        // cross-section. The cylinder reaches out to that angle: with radius 0.30, tread radius
        // 0.06 and width 60, its radius is 0.30 - 0.5 * 0.06 = 0.27 and its length 2 * 0.06 *
        // 0.866 = 0.104.
        const double width = MthDegToRad(t.width);
        const double radius = t.radius - (1.0 - std::cos(width)) * t.torusRadius;
        const double length = 2.0 * t.torusRadius * std::sin(width);
        wheel->geom = dCreateCylinder(wheel->space, static_cast<dReal>(radius), static_cast<dReal>(length));
        dGeomSetCategoryBits(wheel->geom, COLL_CAT_BIKE_WHEEL);
        // The body has to be attached before the offset below, because the library takes an offset
        // only for geometry that has a body.
        dGeomSetBody(wheel->geom, wheel->body);
        // The cylinder's axis is its z; the wheel turns about the bike's x.
        dGeomSetOffsetRotation(wheel->geom, axisX);
        wheel->hinge = dJointCreateHinge(w->world, nullptr);
        dJointSetFeedback(wheel->hinge, &wheel->hingeFeedback);
    }

    BikeFrontSuspension* f = &bike->frontSuspension;
    if (fork) {
        f->body = BikeBody(w->world, forkMass);
        // A telescopic fork slides along its axis; the other sprung fronts swing about a pivot.
        // Code that sets this joint's axis or limits must make the same distinction.
        f->joint = g.frontKind == BIKE_FRONT_TELESCOPIC ? dJointCreateSlider(w->world, nullptr)
                                                        : dJointCreateHinge(w->world, nullptr);
        f->space = BikeSubSpace(bike->space, COLL_CAT_BIKE_BODY, &f->tag, GEOM_BIKE_BODY, bike, 1);
        PhyCollSetCreateGeoms(&f->collision, f->space, f->body, &g.fsuspMass, COLL_CAT_BIKE_BODY);
    }

    BikeRearSuspension* r = &bike->rearSuspension;
    if (swingarm) {
        r->body = BikeBody(w->world, swingarmMass);
        r->pivotJoint = dJointCreateBall(w->world, nullptr);
        r->pivotMotor = dJointCreateAMotor(w->world, nullptr);
        r->space = BikeSubSpace(bike->space, COLL_CAT_BIKE_BODY, &r->tag, GEOM_BIKE_BODY, bike, 2);
        PhyCollSetCreateGeoms(&r->collision, r->space, r->body, &g.rsuspMass, COLL_CAT_BIKE_BODY);
    }

    // Comes after all the geometry is made, since it reaches only the spaces and shapes that exist
    // when it runs.
    BikeSetCollideMode(bike, w->collideMode);

    // The joints form two chains from the chassis: steering, fork and front wheel on one side,
    // swingarm and rear wheel on the other. Where the fork or swingarm is missing, the wheel hangs
    // directly on the steering or the chassis.
    dJointAttach(st->headJoint, c->body, st->body);
    dJointAttach(st->headMotor, c->body, st->body);
    if (fork)
        dJointAttach(f->joint, st->body, f->body);
    dJointAttach(bike->wheels[0].hinge, fork ? f->body : st->body, bike->wheels[0].body);
    if (swingarm) {
        dJointAttach(bike->wheels[1].hinge, r->body, bike->wheels[1].body);
        dJointAttach(r->pivotJoint, c->body, r->body);
        dJointAttach(r->pivotMotor, c->body, r->body);
    } else {
        dJointAttach(bike->wheels[1].hinge, c->body, bike->wheels[1].body);
    }

    // The rider's body is the last thing built, and its result is the result of the whole build.
    return BikeCreateRiderBody(bike);
}

// Works on whatever parts exist, so it can be called for any kind of bike. The bike's space, each
// part's space and the shapes inside are all given bits, because the library tests a space's bits
// before it looks at what the space holds.
int BikeSetCollideMode(LocalBike* bike, int mode)
{
    const unsigned parts = mode == 0 ? kPartBitsAll : kPartBitsLocal;
    const unsigned wheels = mode == 0 ? kWheelBitsAll : kWheelBitsLocal;
    if (bike->space)
        dGeomSetCollideBits(reinterpret_cast<dGeomID>(bike->space), parts);
    CollisionSet* sets[4] = {&bike->chassis.collision, &bike->steering.collision, &bike->frontSuspension.collision,
                             &bike->rearSuspension.collision};
    dSpaceID spaces[4] = {bike->chassis.space, bike->steering.space, bike->frontSuspension.space,
                          bike->rearSuspension.space};
    for (int i = 0; i < 4; i++) {
        // A missing fork or swingarm has neither space nor geometry.
        if (!spaces[i])
            continue;
        dGeomSetCollideBits(reinterpret_cast<dGeomID>(spaces[i]), parts);
        PhyCollSetSetCollideBits(sets[i], parts);
    }
    for (BikeWheel& wheel : bike->wheels) {
        if (wheel.space)
            dGeomSetCollideBits(reinterpret_cast<dGeomID>(wheel.space), wheels);
        if (wheel.geom)
            dGeomSetCollideBits(wheel.geom, wheels);
    }
    return 0;
}

// ---- derived start values ------------------------------------------------------

// Contact-patch samples: five rows along the tyre, three across, weighted by
// a Gaussian each way and normalised to sum to 1.
static_assert(static_cast<int>(BIKE_CONTACT_SAMPLES) == static_cast<int>(VEH_PROBES), "one sample per probe");
// The weights are the same for every wheel and do not depend on the tyre.
static void BikeSetSampleWeights(BikeWheel* wheel)
{
    float weights[VEH_PROBES];
    VehProbeWeights(weights);
    for (int k = 0; k < VEH_PROBES; k++)
        wheel->samples[k].weight = weights[k];
}

// Peak power of an engine map in kW over 100 engine speeds up to the maximum.
static float BikePeakPower(const EngineMapping& map, float maxSpeed)
{
    // Starting from 0 means a map with no positive torque gets a peak of 0, not a negative one.
    double peak = 0.0;
    // Starts at 1 because speed 0 gives no power whatever the torque.
    for (int k = 1; k <= 100; k++) {
        const float x = static_cast<float>(k) / 100.0f * maxSpeed;
        float torque = 0.0f;
        VehCurveEval(&map.torque, x, &torque);
        // The factor of 2 pi takes the speed as turns per second: 150 turns per second at a torque
        // of 50 make about 47124 W, which counts as 47.1 kW.
        const double power = x * MTH_PI * 2.0 * torque;
        if (power / 1000.0 > peak)
            peak = power / 1000.0;
    }
    return static_cast<float>(peak);
}

// Sets what is derived from the loaded data and not read from it. The bike's data must be loaded
// and its tyres checked before this runs.
static void BikeSetStartValues(LocalBike* bike, int tyreSetsLimited)
{
    bike->tyreSetsLimited = tyreSetsLimited;
    BikeBuildTyreSetNames(bike);
    for (BikeWheel& wheel : bike->wheels) {
        // The sets of all tyre kinds lie in one row, kind after kind, so the first set of a kind
        // is the count of sets before it. With 3 sets of kind 0 and 2 of kind 1, kind 2 starts at
        // set 5.
        int first = 0;
        for (int k = 0; k < wheel.currentTyre && k < wheel.tyreCount; k++)
            first += wheel.tyres[k].numSets;
        wheel.firstSetOfTyre = first;
        // All sets start with zero wear and zero zone temperature, including those not fitted.
        for (int k = 0; k < wheel.tyreSetCount; k++) {
            TyreSet* set = &wheel.tyreSets[k];
            std::memset(set->zone_temperature, 0, sizeof(set->zone_temperature));
            std::memset(set->zone_wear, 0, sizeof(set->zone_wear));
        }
        BikeSetSampleWeights(&wheel);
    }
    // An electric bike starts with a full battery; for any other engine the stored energy is 0.
    bike->fuel.energy = bike->engine.electric ? static_cast<double>(bike->fuel.batteryCapacity) : 0.0;
    bike->derived.offTrackDirt = 0.0;
    bike->placeSequence = 0;
    // Needs the torque curves and the engine's top speed, so it can only run on loaded data.
    for (int m = 0; m < bike->engine.mapCount && m < BIKE_MAX_ENGINE_MAPS; m++)
        bike->engine.maps[m].peakPower = BikePeakPower(bike->engine.maps[m], bike->engine.maxSpeed);
}

// ---- the operations ------------------------------------------------------------

int BikeCreate(int* outId, int world, const char* dataPath, const char* tyresPath, const char* expectedId,
               const char* riderPath, int tyreSetsLimited, int modelVariant, int timerReport)
{
    // Cleared before anything can fail, so each return of 1 leaves the caller with id 0.
    if (outId)
        *outId = 0;
    BikeRegisterModel();
    int id = 0;
    // From here on each failure must remove the record again, after freeing what it holds by then.
    LocalBike* bike = PhyWorldAddBikeLocal(&id, world);
    if (!bike)
        return 1;
    // The data reader frees its own arrays when it fails; the tyres are
    // checked before anything divides by them.
    const int named = CfgRefusalsNamed();
    // The refusal count from before the load shows whether the reader already named a cause. The
    // general message is given only when it did not, so a precise one is not followed by a vague
    // one.
    if (BikeLoadData(bike, dataPath, tyresPath) != 0) {
        if (CfgRefusalsNamed() == named)
            CfgNameRefusedFile(dataPath ? dataPath : "(no data file)",
                               "the bike's files do not load: a file it names is missing, or a list index (a "
                               "...Setting key) lies outside its list; the bike is refused");
        PhyWorldRemoveBikeLocal(id);
        return 1;
    }
    // Only reports the mismatch; the teardown follows in the next test, which repeats the
    // comparison.
    if (expectedId && StrICmp1252(bike->id, expectedId) != 0) {
        char why[160];
        std::snprintf(why, sizeof(why),
                      "the bike is asked for as \"%.40s\" (its folder), and a bike's ID names its folder; "
                      "the bike is refused",
                      expectedId);
        CfgNameRefusal(dataPath, "ID", why, "%s", bike->id);
    }
    // The id is tested first, so a bike with the wrong id does not have its tyres checked as well.
    // Data is loaded by now but nothing is built, so BikeFreeData and removing the record are
    // enough.
    if ((expectedId && StrICmp1252(bike->id, expectedId) != 0) || !BikeTyresOk(bike, tyresPath)) {
        BikeFreeData(bike);
        PhyWorldRemoveBikeLocal(id);
        return 1;
    }

    // The record has a full set of rider values before the rider file is read.
    BikeSetRiderDefaults(bike, BIKE_RIDER_BOX);
    const int rider = BikeLoadRider(bike, riderPath, 0);
    // Result 2 refuses the whole bike. Any other result except 0 is survivable and leads to the
    // default rider below.
    if (rider == 2) {
        BikeFreeData(bike);
        PhyWorldRemoveBikeLocal(id);
        return 1;
    }
    // The default rider is of another kind than the one set before loading, so its fall reference,
    // detach blend and limits are set again to suit it.
    if (rider != 0) {
        BikeSetRiderDefaults(bike, BIKE_RIDER_MASS);
        bike->rider.fallRef = Vec3{0.0f, 0.0f, 0.0f};
        bike->rider.detachBlend = 1.0f;
        BikeSetRiderLimits(bike);
    }
    // Set after both ways of getting a rider, so neither the file nor the defaults change it.
    bike->rider.bodyLength = 0.62f;
    // Without direct steering values of its own the bike takes them from spg0: a value of 200
    // gives a P of 200 and a D of 20, with a threshold velocity of 3.
    if (BikeLoadDirectSteer(bike, dataPath) != 0) {
        BikeSteering* s = &bike->steering;
        s->directAngleP = s->spg0;
        s->directAngleD = 0.1 * s->spg0;
        s->directThresholdVelocity = 3.0;
    }
    BikeSetStartValues(bike, tyreSetsLimited);
    // The bike starts on its default setup, which also fits its tyre sets
    // and pressures.
    BikeSetup setup;
    // The setup is applied to the record before the masses are worked out, because BikeWheelMass
    // reads the selected disc and the current tyre from it.
    BikeDefaultSetup(bike, &setup);
    BikeApplySetupToRecord(bike, &setup);

    bike->modelVariant = modelVariant;
    // Cleared before it is linked to the world; clearing it afterwards could wipe what the linking
    // stored.
    std::memset(&bike->wake, 0, sizeof(bike->wake));
    VehWakeLink(&bike->wake, bike->world);
    // Leaves every motion ring null and inactive, which BikeRelease relies on when a later step
    // fails.
    std::memset(bike->motion, 0, sizeof(bike->motion));
    bike->timerReport = timerReport;
    bike->logger.ring.on = 0;

    BikeMasses masses;
    // All masses are checked before the first body is made, so a bad mass costs no building. The
    // wake is linked by now and bodies may exist, so a failure needs the full BikeRelease, and it
    // must run while the record is still there.
    if (!BikeMassesOk(bike, &masses, dataPath, tyresPath) || BikeCreateBodies(bike, masses) != 0) {
        BikeRelease(bike);
        PhyWorldRemoveBikeLocal(id);
        return 1;
    }
    BikeDisableRecord(bike);
    if (outId)
        *outId = id;
    return 0;
}

// Leaves the bodies, joints and geometry in place, so the bike is only put to rest and nothing has
// to be built again. Repeating the call on a disabled bike does no harm to these.
void BikeDisableRecord(LocalBike* bike)
{
    dBodyID bodies[6] = {bike->chassis.body,        bike->steering.body,  bike->frontSuspension.body,
                         bike->rearSuspension.body, bike->wheels[0].body, bike->wheels[1].body};
    // The fork or swingarm entry is null on a rigid front or a hardtail. The rider's body is not
    // in this list; it has its own call below.
    for (dBodyID body : bodies) {
        if (body)
            dBodyDisable(body);
    }
    // Disabling the outer space is enough: the library then skips it in collision together with
    // all the spaces inside.
    if (bike->space)
        dGeomDisable(reinterpret_cast<dGeomID>(bike->space));
    BikeDisableRiderBody(bike);
    bike->wake.active = 0;
    bike->running = 0;
}

int BikeDisable(int id)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    BikeDisableRecord(bike);
    return 0;
}

// Skips a joint that was never made and nulls the handle afterwards, so a partly built bike can go
// through the same list as a whole one. BikeDestroyBody does the same for bodies.
static void BikeDestroyJoint(dJointID* joint)
{
    if (*joint)
        dJointDestroy(*joint);
    *joint = nullptr;
}

static void BikeDestroyBody(dBodyID* body)
{
    if (*body)
        dBodyDestroy(*body);
    *body = nullptr;
}

void BikeRelease(LocalBike* bike)
{
    // The rings belong to the record; each pointer is nulled once freed, so it cannot be freed
    // twice.
    for (MotionHistory& slot : bike->motion) {
        MemFree(slot.ring);
        slot.ring = nullptr;
        slot.active = 0;
    }
    // A record with no world was never linked to one, so there is nothing to unlink.
    if (bike->world)
        VehWakeUnlink(&bike->wake, bike->world);
    BikeFreeData(bike);

    // Joints go before the bodies they connect, so none is left attached to a body that no longer
    // exists.
    BikeDestroyJoint(&bike->steering.headJoint);
    BikeDestroyJoint(&bike->steering.headMotor);
    BikeDestroyJoint(&bike->frontSuspension.joint);
    BikeDestroyJoint(&bike->rearSuspension.pivotJoint);
    BikeDestroyJoint(&bike->rearSuspension.pivotMotor);
    BikeDestroyJoint(&bike->wheels[0].hinge);
    BikeDestroyJoint(&bike->wheels[1].hinge);
    BikeDestroyRiderBody(bike);
    BikeDestroyBody(&bike->chassis.body);
    BikeDestroyBody(&bike->steering.body);
    BikeDestroyBody(&bike->frontSuspension.body);
    BikeDestroyBody(&bike->rearSuspension.body);
    BikeDestroyBody(&bike->wheels[0].body);
    BikeDestroyBody(&bike->wheels[1].body);

    // The bike space takes its sub-spaces and their geometry along.
    if (bike->space)
        dSpaceDestroy(bike->space);
    // The sub-spaces went with the outer space, so the handles kept here and below now point at
    // nothing and are cleared.
    bike->space = nullptr;
    bike->chassis.space = bike->steering.space = nullptr;
    bike->frontSuspension.space = bike->rearSuspension.space = nullptr;
    CollisionSet* sets[4] = {&bike->chassis.collision, &bike->steering.collision, &bike->frontSuspension.collision,
                             &bike->rearSuspension.collision};
    // The shapes in these sets were destroyed with their spaces; a count of 0 keeps later loops
    // from touching them.
    for (CollisionSet* set : sets)
        set->geomCount = 0;
    for (BikeWheel& wheel : bike->wheels) {
        wheel.space = nullptr;
        wheel.geom = nullptr;
    }

    VehLogFree(&bike->logger.ring);
}

// The release comes before the removal, since the handles to free are stored in the record itself.
int BikeDestroy(int id)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike)
        return 1;
    BikeRelease(bike);
    PhyWorldRemoveBikeLocal(id);
    return 0;
}
