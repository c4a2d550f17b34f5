// The world step's guard: a handful of comparisons per body, twice a step.
// A healthy ride passes untouched, bit for bit; a vehicle outside the limits
// is stopped before the dynamics library sees its values again.
#include "engine/physics/phys_guard.h"

#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/vehicle_steps.h"
#include "engine/platform/plat_log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

static const char* const kKindNames[VEH_KIND_COUNT] = {"Car",         "Remote car", "Kart",
                                                       "Remote kart", "Bike",       "Remote bike"};

const OdeBodyLimits* PhyGuardLimitsOf(PhysWorld* w)
{
    const float* b = w->surface.bounds;
    OdeBodyLimits* out = &w->guardLimits;
    // NaN bounds never compare equal: worked out each time, to the open cube.
    if (w->guardLimitsSet && b[0] == w->guardBounds[0] && b[1] == w->guardBounds[1] && b[2] == w->guardBounds[2] &&
        b[3] == w->guardBounds[3] && b[4] == w->guardBounds[4] && b[5] == w->guardBounds[5])
        return out;
    bool outline = false;
    for (int a = 0; a < 3; a++) {
        const float lo = std::min(b[a], b[3 + a]), hi = std::max(b[a], b[3 + a]);
        out->lo[a] = lo - PHY_GUARD_REACH;
        out->hi[a] = hi + PHY_GUARD_REACH;
        outline = outline || lo != hi;
        // An outline not finite, or wider than any track, means nothing.
        if (!(hi - lo < PHY_GUARD_OPEN)) {
            outline = false;
            break;
        }
    }
    if (!outline) {
        for (int a = 0; a < 3; a++) {
            out->lo[a] = -PHY_GUARD_OPEN;
            out->hi[a] = PHY_GUARD_OPEN;
        }
    }
    out->speed2 = PHY_GUARD_SPEED * PHY_GUARD_SPEED;
    out->spin2 = PHY_GUARD_SPIN * PHY_GUARD_SPIN;
    for (int i = 0; i < 6; i++)
        w->guardBounds[i] = b[i];
    w->guardLimitsSet = 1;
    return out;
}

const char* PhyGuardFaultText(int fault)
{
    switch (fault) {
    case PHY_FAULT_FAR:
        return "a body left the track's surroundings or its position is no number";
    case PHY_FAULT_FAST:
        return "a body's speed is past any ride or no number";
    case PHY_FAULT_SPIN:
        return "a body's spin is past any ride or no number";
    case PHY_FAULT_TURN:
        return "a body's rotation is no rotation";
    case PHY_FAULT_LOAD:
        return "a force or torque on a body is no number";
    case PHY_FAULT_ENGINE_SPEED:
        return "its engine speed is no number";
    case PHY_FAULT_ENGINE_HEAT:
        return "its engine temperature is no number";
    case PHY_FAULT_COOLANT_HEAT:
        return "its coolant temperature is no number";
    case PHY_FAULT_CLUTCH:
        return "the torque through its clutch is no number";
    case PHY_FAULT_DRIVELINE:
        return "a shaft of its driveline turns at no number";
    case PHY_FAULT_WHEEL_SPIN:
        return "a wheel's spin is no number";
    default:
        return "nothing";
    }
}

// Clears what moved a broken body and makes a pose that is no pose one, so
// that nothing of its values is left for the library to meet when it is
// placed again; and disables it.
static void PhyGuardCalmBody(dBodyID b)
{
    dBodySetForce(b, 0.0f, 0.0f, 0.0f);
    dBodySetTorque(b, 0.0f, 0.0f, 0.0f);
    dBodySetLinearVel(b, 0.0f, 0.0f, 0.0f);
    dBodySetAngularVel(b, 0.0f, 0.0f, 0.0f);
    const dReal* p = dBodyGetPosition(b);
    if (!PhyPointUsable(p[0], p[1], p[2]))
        dBodySetPosition(b, 0.0f, 0.0f, 0.0f);
    if (!PhyRotationUsable(dBodyGetRotation(b))) {
        dMatrix3 identity;
        dRSetIdentity(identity);
        dBodySetRotation(b, identity);
    }
    dBodyDisable(b);
}

// Whole steps of the world in ms, at least one.
static uint32_t PhyGuardSteps(int ms)
{
    return static_cast<uint32_t>(ms / std::max(PhyStepMs(), 1));
}

// The condition of o met at step now, in the episode running unless ended.
static int PhyGuardOnceCount(PhyGuardOnce* o, uint32_t now, bool ended, int* unsaid)
{
    *unsaid = 0;
    o->lastStep = now;
    if (o->open && !ended && now - o->saidStep < PhyGuardSteps(PHY_GUARD_TELL_MS)) {
        o->repeats++;
        return 0;
    }
    *unsaid = o->repeats;
    o->open = 1;
    o->repeats = 0;
    o->saidStep = now;
    return 1;
}

int PhyGuardOnceMet(PhyGuardOnce* o, const PhysWorld* w, int* unsaid)
{
    const uint32_t now = w->stepSerial;
    return PhyGuardOnceCount(o, now, now - o->lastStep > PhyGuardSteps(PHY_GUARD_CLEAN_MS), unsaid);
}

int PhyGuardBreakdownMet(PhyGuardBreakdown* b, const PhysWorld* w, int* unsaid)
{
    const uint32_t now = w->stepSerial;
    // Every span since a placing was stepped: hiding the vehicle takes it
    // out, and only a placing shows it again.
    const bool clean = b->placed && now - b->placedStep > PhyGuardSteps(PHY_GUARD_CLEAN_MS);
    b->placed = 0;
    return PhyGuardOnceCount(&b->once, now, clean, unsaid);
}

void PhyGuardBreakdownPlaced(PhyGuardBreakdown* b, const PhysWorld* w)
{
    b->placedStep = w->stepSerial;
    b->placed = 1;
}

const char* PhyGuardKindName(int kind)
{
    return kind >= 0 && kind < VEH_KIND_COUNT ? kKindNames[kind] : "Vehicle";
}

// A local vehicle stays stopped until its owner places it again, so each of
// its stops is a breakdown of its own and named. A remote one is placed anew
// by its peer at will: its stops are counted in the episode its own record
// keeps (b), the first named and the repeats told in a later line.
static void PhyGuardNameStop(PhysWorld* w, int kind, int id, const char* name, int fault, PhyGuardBreakdown* b)
{
    int unsaid = 0;
    if (b && PhyGuardBreakdownMet(b, w, &unsaid) == 0)
        return;
    char more[64] = "";
    if (unsaid > 0)
        std::snprintf(more, sizeof(more), " (and %d times since the line before)", unsaid);
    PlatLogError("%s \"%s\" (vehicle %d of world %d) stopped: %s%s", kKindNames[kind], name ? name : "", id, w->id,
                 PhyGuardFaultText(fault), more);
}

// The vehicle of w that holds body, stopped, named and noted; 1 when no
// vehicle holds it.
static int PhyGuardStopOwner(PhysWorld* w, dBodyID body, int fault)
{
    for (int k = 0; k < VEH_KIND_COUNT; k++) {
        const PhyVehicleModel* m = PhyVehicleModelOf(k);
        HandleTable* list = w->vehicles[k];
        const int n = HndCount(list);
        if (n == 0 || !m->bodies || !m->stop)
            continue;
        for (int i = 0; i < n; i++) {
            void* v = HndGetAt(list, i, nullptr);
            dBodyID bodies[PHY_GUARD_BODIES];
            const int count = m->bodies(v, bodies, PHY_GUARD_BODIES);
            bool holds = false;
            for (int j = 0; j < count && !holds; j++)
                holds = bodies[j] == body;
            if (!holds)
                continue;
            PhyGuardStopVehicle(w, k, v, fault);
            return 0;
        }
    }
    return 1;
}

void PhyGuardStopVehicle(PhysWorld* w, int kind, void* vehicle, int fault)
{
    const PhyVehicleModel* m = PhyVehicleModelOf(kind);
    const int id = static_cast<const VehicleHead*>(vehicle)->globalId;
    // The bodies as they were found: a stop may take a body off the list.
    dBodyID bodies[PHY_GUARD_BODIES];
    const int count = m->bodies ? m->bodies(vehicle, bodies, PHY_GUARD_BODIES) : 0;
    PhyGuardNameStop(w, kind, id, m->name ? m->name(vehicle) : nullptr, fault,
                     m->breakdown ? m->breakdown(vehicle) : nullptr);
    if (m->stop)
        m->stop(vehicle);
    for (int j = 0; j < count; j++) {
        if (bodies[j])
            PhyGuardCalmBody(bodies[j]);
    }
    if (w->guardNoteCount < PHY_GUARD_NOTES) {
        w->guardNotes[w->guardNoteCount].kind = kind;
        w->guardNotes[w->guardNoteCount].globalId = id;
        w->guardNoteCount++;
    }
}

int PhyGuardFirstModelFault(const double* values, const int* faults, int n)
{
    for (int i = 0; i < n; i++) {
        if (!std::isfinite(values[i]))
            return faults[i];
    }
    return n > 0 ? faults[0] : PHY_FAULT_NONE;
}

int PhyGuardStopBody(PhysWorld* w, dBodyID body, int fault)
{
    return (w && body) ? PhyGuardStopOwner(w, body, fault) : 1;
}

// The world of ours that body is in; null for none.
static PhysWorld* PhyGuardWorldOf(dBodyID body)
{
    const dWorldID world = dBodyGetWorld(body);
    for (int i = 1; i <= PHY_WORLD_COUNT; i++) {
        PhysWorld* w = PhyWorldGet(i);
        if (w->world == world)
            return w;
    }
    return nullptr;
}

int PhyGuardRefuseBody(dBodyID body, int fault)
{
    PhysWorld* w = PhyGuardWorldOf(body);
    if (PhyGuardStopBody(w, body, fault) != 0) {
        PlatLogError("A body of world %d that no vehicle holds stopped: %s", w ? w->id : 0, PhyGuardFaultText(fault));
        PhyGuardCalmBody(body);
    }
    return 1;
}

int PhyGuardSetBodyPose(dBodyID body, const Mat4* pose, const Vec3* offset, dBodyID holder)
{
    if (PhySetBodyPose(body, pose, offset) == 0)
        return 0;
    dMatrix3 r;
    PhyRotationFromMat4(r, pose);
    return PhyGuardRefuseBody(holder ? holder : body, PhyRotationUsable(r) ? PHY_FAULT_FAR : PHY_FAULT_TURN);
}

void PhyGuardVehicles(PhysWorld* w, const OdeBodyLimits* limits, int loads)
{
    // Each round disables at least the body found, so the walk ends.
    for (;;) {
        int fault = 0;
        dBodyID b = OdeWorldFindOutside(w->world, limits, loads, &fault);
        if (!b)
            return;
        if (PhyGuardStopOwner(w, b, fault) != 0) {
            PlatLogError("A body of world %d that no vehicle holds stopped: %s", w->id, PhyGuardFaultText(fault));
            PhyGuardCalmBody(b);
        }
    }
}

int PhyRotationUsable(const dReal* r)
{
    const float n0 = r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
    const float n1 = r[4] * r[4] + r[5] * r[5] + r[6] * r[6];
    const float d = r[0] * r[4] + r[1] * r[5] + r[2] * r[6];
    return n0 > 0.5f && n0 < 2.0f && n1 > 0.5f && n1 < 2.0f && d > -0.5f && d < 0.5f;
}

int PhyPointUsable(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
}

int PhyMassUsable(const dMass* m)
{
    if (!(m->mass > 0.0f) || !std::isfinite(m->mass) || !PhyPointUsable(m->c[0], m->c[1], m->c[2]))
        return 0;
    for (int r = 0; r < 3; r++) {
        if (!PhyPointUsable(m->I[4 * r], m->I[4 * r + 1], m->I[4 * r + 2]) || !(m->I[4 * r + r] > 0.0f))
            return 0;
    }
    return 1;
}

int PhyBodySetMass(dBodyID b, const dMass* m)
{
    if (!PhyMassUsable(m))
        return 1;
    dBodySetMass(b, m);
    return 0;
}

int PhyJointSetVector(void (*set)(dJointID, dReal, dReal, dReal), dJointID j, dReal x, dReal y, dReal z)
{
    if (!PhyPointUsable(x, y, z))
        return 1;
    set(j, x, y, z);
    return 0;
}

int PhyJointSetAMotorAxis(dJointID j, int axis, int rel, dReal x, dReal y, dReal z)
{
    if (!PhyPointUsable(x, y, z))
        return 1;
    dJointSetAMotorAxis(j, axis, rel, x, y, z);
    return 0;
}
