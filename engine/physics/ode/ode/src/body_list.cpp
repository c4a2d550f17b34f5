// Our additions to the dynamics library that need its private records: its
// own list of a world's bodies, which the public interface does not give (the
// world state hash walks it), and geometries held off a body's list.
#include <ode/odeconfig.h>
#include "config.h"
#include "collision_kernel.h"
#include "objects.h"
#include "body_limits.h"

#include <ode/ode.h>

// Fills out with up to capacity bodies of the world in list order (newest
// first) and returns how many the world holds, which may be more.
int OdeWorldBodies(dWorldID world, dBodyID* out, int capacity)
{
    int n = 0;
    for (dxBody* b = world->firstbody; b; b = static_cast<dxBody*>(b->next)) {
        if (n < capacity)
            out[n] = b;
        n++;
    }
    return n;
}

// The fault numbers are the world guard's (phys_guard.h: far, fast, spin,
// turn, load).

// Written so that a NaN fails every comparison and so counts as outside.
// Before the step (loads) the position and the loads our code added: the
// velocities are as the last step's check left them. After it the position,
// velocities and rotation the solver made. A rotation's trace lies in
// [-1, 3]; the squares of the loads overflow to infinity only far past any
// force a machine makes.
static int OdeBodyFault(const dxBody* b, const OdeBodyLimits* l, int loads)
{
    const dReal* p = b->posr.pos;
    if (!(p[0] > l->lo[0] && p[0] < l->hi[0] && p[1] > l->lo[1] && p[1] < l->hi[1] && p[2] > l->lo[2] &&
          p[2] < l->hi[2]))
        return 1;
    if (loads) {
        const dReal* f = b->facc;
        const dReal* t = b->tacc;
        if (!(f[0] * f[0] + f[1] * f[1] + f[2] * f[2] < dInfinity &&
              t[0] * t[0] + t[1] * t[1] + t[2] * t[2] < dInfinity))
            return 5;
        return 0;
    }
    const dReal* v = b->lvel;
    if (!(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] < l->speed2))
        return 2;
    const dReal* w = b->avel;
    if (!(w[0] * w[0] + w[1] * w[1] + w[2] * w[2] < l->spin2))
        return 3;
    const dReal* r = b->posr.R;
    const dReal trace = r[0] + r[5] + r[10];
    if (!(trace > REAL(-1.5) && trace < REAL(3.5)))
        return 4;
    return 0;
}

dBodyID OdeWorldFindOutside(dWorldID world, const OdeBodyLimits* limits, int loads, int* fault)
{
    for (dxBody* b = world->firstbody; b; b = static_cast<dxBody*>(b->next)) {
        if (b->flags & dxBodyDisabled)
            continue;
        if (const int f = OdeBodyFault(b, limits, loads)) {
            *fault = f;
            return b;
        }
    }
    *fault = 0;
    return nullptr;
}

dGeomID OdeBodyHoldGeomsAfter(dGeomID keep)
{
    dxGeom* held = keep->body_next;
    keep->body_next = nullptr;
    return held;
}

void OdeBodyRejoinGeoms(dGeomID keep, dGeomID held)
{
    dxGeom** tail = &keep->body_next;
    while (*tail)
        tail = &(*tail)->body_next;
    *tail = held;
    for (dxGeom* g = held; g; g = g->body_next)
        dGeomMoved(g);
}

dGeomID OdeBodyHoldMovedGeomsAfter(dGeomID keep)
{
    for (dxGeom* g = keep->body_next; g; g = g->body_next) {
        for (dxGeom* s = g; s; s = s->parent_space) {
            if (!(s->gflags & GEOM_DIRTY))
                return nullptr;
        }
    }
    return OdeBodyHoldGeomsAfter(keep);
}
