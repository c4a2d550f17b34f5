// Our additions to the dynamics library that need its private records: its
// own list of a world's bodies, which the public interface does not give (the
// world state hash walks it), and geometries held off a body's list.
#include <ode/odeconfig.h>
#include "config.h"
#include "collision_kernel.h"
#include "objects.h"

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
