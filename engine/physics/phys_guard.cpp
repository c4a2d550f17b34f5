// The world step's guard: a handful of comparisons per body, twice a step.
// A healthy ride passes untouched, bit for bit; a vehicle outside the limits
// is stopped before the dynamics library sees its values again.
#include "engine/physics/phys_guard.h"

#include "engine/physics/phys_world.h"
#include "engine/physics/vehicle_steps.h"
#include "engine/platform/plat_log.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

static const char* const kKindNames[VEH_KIND_COUNT] = {"Car",         "Remote car", "Kart",
                                                       "Remote kart", "Bike",       "Remote bike"};

void PhyGuardBoxOf(const PhysWorld* w, PhyGuardBox* out)
{
    const float* b = w->surface.bounds;
    bool outline = false;
    for (int a = 0; a < 3; a++) {
        const float lo = std::min(b[a], b[3 + a]), hi = std::max(b[a], b[3 + a]);
        out->lo[a] = lo - PHY_GUARD_REACH;
        out->hi[a] = hi + PHY_GUARD_REACH;
        outline = outline || lo != hi;
        // An outline not finite, or wider than a track is, means nothing.
        if (!(hi - lo < PHY_GUARD_OPEN))
            outline = false, a = 3;
    }
    if (!outline) {
        for (int a = 0; a < 3; a++) {
            out->lo[a] = -PHY_GUARD_OPEN;
            out->hi[a] = PHY_GUARD_OPEN;
        }
    }
}

// Written so that a NaN fails every comparison and so counts as outside.
int PhyGuardBody(dBodyID b, const PhyGuardBox* box, int loads)
{
    const dReal* p = dBodyGetPosition(b);
    if (!(p[0] > box->lo[0] && p[0] < box->hi[0] && p[1] > box->lo[1] && p[1] < box->hi[1] && p[2] > box->lo[2] &&
          p[2] < box->hi[2]))
        return PHY_FAULT_FAR;
    const dReal* v = dBodyGetLinearVel(b);
    if (!(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < PHY_GUARD_SPEED * PHY_GUARD_SPEED))
        return PHY_FAULT_FAST;
    const dReal* w = dBodyGetAngularVel(b);
    if (!(w[0] * w[0] + w[1] * w[1] + w[2] * w[2] < PHY_GUARD_SPIN * PHY_GUARD_SPIN))
        return PHY_FAULT_SPIN;
    // A rotation's trace lies in [-1, 3].
    const dReal* r = dBodyGetRotation(b);
    const dReal trace = r[0] + r[5] + r[10];
    if (!(trace > -1.5f && trace < 3.5f))
        return PHY_FAULT_TURN;
    if (loads) {
        // Any finite load is the solver's to bear; the squares overflow to
        // infinity only far past any force a machine makes.
        const dReal* f = dBodyGetForce(b);
        const dReal* t = dBodyGetTorque(b);
        if (!(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] < FLT_MAX && t[0] * t[0] + t[1] * t[1] + t[2] * t[2] < FLT_MAX))
            return PHY_FAULT_LOAD;
    }
    return PHY_FAULT_NONE;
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
    default:
        return "nothing";
    }
}

static void PhyGuardStop(PhysWorld* w, int kind, const PhyVehicleModel* m, void* v, int fault)
{
    const int id = static_cast<const VehicleHead*>(v)->globalId;
    const char* name = m->name ? m->name(v) : nullptr;
    PlatLogError("%s \"%s\" (vehicle %d of world %d) stopped: %s", kKindNames[kind], name ? name : "", id, w->id,
                 PhyGuardFaultText(fault));
    m->stop(v);
    // Nothing of the broken values is left for the library to meet when the
    // vehicle is placed again: what moved it is cleared, and a pose that is
    // no pose becomes one.
    dBodyID bodies[PHY_GUARD_BODIES];
    const int count = m->bodies(v, bodies, PHY_GUARD_BODIES);
    for (int j = 0; j < count; j++) {
        dBodyID b = bodies[j];
        if (!b)
            continue;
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
    }
    if (w->guardNoteCount < PHY_GUARD_NOTES) {
        w->guardNotes[w->guardNoteCount].kind = kind;
        w->guardNotes[w->guardNoteCount].globalId = id;
        w->guardNoteCount++;
    }
}

void PhyGuardVehicles(PhysWorld* w, int loads)
{
    PhyGuardBox box;
    bool boxed = false;
    for (int k = 0; k < VEH_KIND_COUNT; k++) {
        const PhyVehicleModel* m = PhyVehicleModelOf(k);
        HandleTable* list = w->vehicles[k];
        const int n = HndCount(list);
        if (n == 0 || !m->bodies || !m->stop)
            continue;
        if (!boxed) {
            PhyGuardBoxOf(w, &box);
            boxed = true;
        }
        for (int i = 0; i < n; i++) {
            void* v = HndGetAt(list, i, nullptr);
            dBodyID bodies[PHY_GUARD_BODIES];
            const int count = m->bodies(v, bodies, PHY_GUARD_BODIES);
            for (int j = 0; j < count; j++) {
                // A disabled body is not stepped: a stopped vehicle's, or
                // one not placed yet.
                if (!bodies[j] || !dBodyIsEnabled(bodies[j]))
                    continue;
                if (const int fault = PhyGuardBody(bodies[j], &box, loads)) {
                    PhyGuardStop(w, k, m, v, fault);
                    break;
                }
            }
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
